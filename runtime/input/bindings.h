// Input bindings: input ids and names, the pad map (input -> PS1 button), the named actions
// with their triggers and chords, loading them from the settings' "input" object, and their
// evaluation over down flags. Not SDL's event queue nor the pad words' hand-over (input.h).
#pragma once
#include <cstdint>

struct json_node;

enum : int32_t {
    INPUT_KEYS = 512,          // ids 1..511: SDL scancodes
    INPUT_PAD_BASE = 512,      // 512 + n: gamepad input n
    INPUT_PAD_BUTTONS = 21,    // n 0..20: SDL gamepad buttons
    INPUT_PAD_INPUTS = 31,     // n 21..30: trigger axes and halves of the stick axes
    INPUT_IDS = INPUT_PAD_BASE + INPUT_PAD_INPUTS,
    INPUT_ACTIONS_MAX = 32,
    INPUT_TRIGGERS_MAX = 8,
    INPUT_CHORD_MAX = 4,
    INPUT_PAD_MAP_MAX = 128,
    INPUT_ACTION_NAME_SIZE = 128,
    INPUT_AXIS_THRESHOLD = 16384,
};

enum input_player2_mode : int32_t { PLAYER2_OFF = 0, PLAYER2_FIRST = 1, PLAYER2_SECOND = 2 };

// The gamepad inputs' names ("south" ... "righty+"), indexed by n.
extern const char* const input_pad_input_names[INPUT_PAD_INPUTS];
// For the axis inputs n 21..30: the SDL gamepad axis each reads, and its direction
// (1: above the threshold, -1: below minus the threshold; the triggers count as 1).
extern const int32_t input_pad_axis[INPUT_PAD_INPUTS - INPUT_PAD_BUTTONS];
extern const int32_t input_pad_axis_sign[INPUT_PAD_INPUTS - INPUT_PAD_BUTTONS];
extern const char* const input_player2_names[3]; // "off", "first", "second"

struct pad_button_name {
    const char* name; // "select" ... "square"
    uint16_t bit;
};
enum : int32_t { PAD_BUTTON_NAMES = 14 };
extern const pad_button_name pad_button_names[PAD_BUTTON_NAMES];

struct pad_map_entry {
    int32_t input;
    uint16_t bit; // one PS1 button bit
};

struct input_trigger {
    int32_t count; // 1..4; a chord above 1
    int32_t inputs[INPUT_CHORD_MAX];
    int32_t down;    // every input was down at the last poll
    int32_t latched; // fired, and some of its inputs are still down
};

struct input_action {
    char name[INPUT_ACTION_NAME_SIZE];
    input_trigger triggers[INPUT_TRIGGERS_MAX];
    int32_t trigger_count; // 0: unbound
    int32_t held;
    int32_t pressed;
};

struct input_bindings {
    pad_map_entry pad_map[INPUT_PAD_MAP_MAX];
    int32_t pad_map_count;
    input_action actions[INPUT_ACTIONS_MAX];
    int32_t action_count;
    int32_t player2; // input_player2_mode
};

// The bindings of this process.
extern input_bindings input_binds;
// While set, actions report nothing and the fullscreen hotkey does nothing (the input test's
// first parts); triggers still fire and hold their inputs back.
extern int32_t input_hold;

// The hotkeys' action indices, -1 until the first load.
extern int32_t input_hotkey_pause;
extern int32_t input_hotkey_fullscreen;
extern int32_t input_hotkey_save_state;
extern int32_t input_hotkey_load_state;
extern int32_t input_hotkey_menu;

// Rebuilds the pad map, the five hotkeys and the player-2 mode from the settings' "input"
// object (nullptr: the defaults) and drops every other action. Problems go to
// runtime_settings_error.
void input_load_bindings(const json_node* input_section);
// Reads the section as input_load_bindings would, without logging or changing anything: the
// settings' protected re-read calls it so that a bad binding keeps the previous values.
void input_check_bindings(const json_node* input_section);
// Appends an action bound to binding, or to default_text (JSON) when binding is nullptr;
// returns its index. The name is copied.
int input_action_add(const char* name, const json_node* binding, const char* context, const char* default_text);
// Parses a binding as an action would and discards it.
void input_binding_check(const json_node* binding, const char* context);
// 1 when the action fired on this poll / while some trigger of it is down; 0 for an index
// outside the actions or while input_hold is set.
int input_action_pressed(int action);
int input_action_held(int action);

// The input id of a name: "pad:NAME" for a gamepad input, else an SDL scancode name.
int32_t input_parse_name(const char* name, const char* context);
// Appends one trigger (an input name, or a chord as a list of 1 to 4 names) to the action;
// an empty name adds nothing.
void input_parse_trigger(int action, const json_node* node, const char* context);
// input_parse_trigger under each hotkey's context name.
void input_parse_hotkey_pause(int action, const json_node* node);
void input_parse_hotkey_fullscreen(int action, const json_node* node);
void input_parse_hotkey_save_state(int action, const json_node* node);
void input_parse_hotkey_load_state(int action, const json_node* node);
void input_parse_hotkey_menu(int action, const json_node* node);

// One poll of every action over port 0's down flags (INPUT_IDS each): held, pressed and the
// triggers' states; consumed receives the inputs that fired triggers hold back.
void input_actions_evaluate(const uint8_t* down, uint8_t* consumed);
// The pad word of down flags: the bits of every pad map entry whose input is down and not
// consumed (consumed may be nullptr).
uint16_t input_pad_word(const uint8_t* down, const uint8_t* consumed);
// The OR of the bits the pad map gives these inputs.
uint16_t input_pad_bits(const int32_t* inputs, int32_t count);
// 1 when some action has the input as a trigger of its own (a single-input trigger).
int input_is_single_trigger(int32_t input);
