// Input bindings: names, the pad map, actions with triggers and chords, loading them from the
// settings and evaluating them over down flags. SDL is used only for its scancode names.
#include "runtime/input/bindings.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "runtime/core/hooks.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/input/default_bindings.h"

// Turns names from the settings into numeric input ids, keeps them in input_binds as a pad map and
// a list of actions, and on a poll turns down flags into fired actions and a pad word. A load
// writes the default map, replaces the buttons the settings name, then adds the hotkeys; a check
// takes the same steps on a scratch copy. input_actions_evaluate has to run before input_pad_word,
// because it fills the consumed flags that keep a fired trigger's inputs out of the word. The name
// lookups return 0 for an unknown name, which is no valid id.
const char* const input_pad_input_names[INPUT_PAD_INPUTS] = {
    "south",     "east",         "west",    "north",    "back",          "guide",   "start",   "leftstick",
    "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown",     "dpleft",  "dpright", "misc1",
    "paddle1",   "paddle2",      "paddle3", "paddle4",  "touchpad",      "lefttrigger", "righttrigger",
    "leftx-",    "leftx+",       "lefty-",  "lefty+",   "rightx-",       "rightx+", "righty-", "righty+",
};

// Indexed by n - 21, in step with the names above and the signs below: "lefty-" is n 25, so entry
// 4 gives the left Y axis and sign -1, and its id is 512 + 25 = 537. Reordering one of the three
// tables means reordering all of them.
const int32_t input_pad_axis[INPUT_PAD_INPUTS - INPUT_PAD_BUTTONS] = {
    SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_GAMEPAD_AXIS_LEFTX, SDL_GAMEPAD_AXIS_LEFTX,
    SDL_GAMEPAD_AXIS_LEFTY,        SDL_GAMEPAD_AXIS_LEFTY,         SDL_GAMEPAD_AXIS_RIGHTX, SDL_GAMEPAD_AXIS_RIGHTX,
    SDL_GAMEPAD_AXIS_RIGHTY,       SDL_GAMEPAD_AXIS_RIGHTY,
};
const int32_t input_pad_axis_sign[INPUT_PAD_INPUTS - INPUT_PAD_BUTTONS] = {1, 1, -1, 1, -1, 1, -1, 1, -1, 1};

const char* const input_player2_names[3] = {"off", "first", "second"};

// Each entry has exactly one bit, and none is 0, so button_bit can return 0 for an unknown name.
const pad_button_name pad_button_names[PAD_BUTTON_NAMES] = {
    {"select", 0x0001}, {"start", 0x0008}, {"up", 0x0010},     {"right", 0x0020},    {"down", 0x0040},
    {"left", 0x0080},   {"l2", 0x0100},    {"r2", 0x0200},     {"l1", 0x0400},       {"r1", 0x0800},
    {"triangle", 0x1000}, {"circle", 0x2000}, {"cross", 0x4000}, {"square", 0x8000},
};

input_bindings input_binds;
int32_t input_hold;
// An index of -1 fails the range test in pressed_ok, so a hotkey asked about before the first load
// reads as not pressed.
int32_t input_hotkey_pause = -1;
int32_t input_hotkey_fullscreen = -1;
int32_t input_hotkey_save_state = -1;
int32_t input_hotkey_load_state = -1;
int32_t input_hotkey_menu = -1;

namespace {

enum : int32_t { CONTEXT_SIZE = 64, JSON_ERROR_SIZE = 256 };

// The hotkeys in the order of their actions; their default bindings are default_bindings.h's.
struct hotkey_entry {
    const char* action;
    const char* context;
    int32_t* index;
    // Takes no context argument, so each parser supplies its own; it reaches the action through
    // loading, not through a pointer.
    void (*parse)(int action, const json_node* node);
};

const hotkey_entry hotkeys[] = {
    {"pause", "input.hotkeys.pause", &input_hotkey_pause, input_parse_hotkey_pause},
    {"fullscreen", "input.hotkeys.fullscreen", &input_hotkey_fullscreen, input_parse_hotkey_fullscreen},
    {"save_state", "input.hotkeys.save_state", &input_hotkey_save_state, input_parse_hotkey_save_state},
    {"load_state", "input.hotkeys.load_state", &input_hotkey_load_state, input_parse_hotkey_load_state},
    {"menu", "input.hotkeys.menu", &input_hotkey_menu, input_parse_hotkey_menu},
};

const char* const input_members[] = {"keyboard", "gamepad", "hotkeys", "player2"};

// The record a load fills (the hotkey parsers append to it): the process's bindings, or a
// scratch copy while the settings' re-read checks a section. Every load and every added
// action sets it anew, so an error that jumps out of a check leaves nothing behind.
input_bindings check_scratch;
input_bindings* loading = &input_binds;
// Silences the notes about ignored keys during a check; errors are still raised. Both load and
// check set it on entry, because an error can leave a check before it is reset.
bool quiet;
// Port 0's down flags at the last evaluation (none down before the first).
uint8_t last_down[INPUT_IDS];

const char* const key_name_hint = "\"%s\": not a key name (SDL3's scancode names, e.g. \"Tab\", \"F2\")";
const char* const pad_name_hint = "\"%s\": not a gamepad input (docs/LAUNCHER.md \"Input bindings\")";

int32_t scancode_of(const char* name) {
    // SDL answers 0 for a name it doesn't know, so 0 serves as "not found" here too. The upper
    // bound keeps key ids below INPUT_PAD_BASE, where the gamepad ids start.
    int32_t code = (int32_t)SDL_GetScancodeFromName(name);
    return code >= 1 && code < INPUT_KEYS ? code : 0;
}

int32_t pad_input_of(const char* name) {
    // The match is exact, including case. "south" gives 512 and "righty+" gives 542.
    for (int32_t n = 0; n < INPUT_PAD_INPUTS; n++)
        if (strcmp(input_pad_input_names[n], name) == 0) return INPUT_PAD_BASE + n;
    return 0;
}

void map_add(input_bindings* b, int32_t input, uint16_t bit, const char* context) {
    // The append below relies on runtime_settings_error not returning: with 128 entries present it
    // would write past the array. Duplicate entries are accepted, since the pad word only ORs
    // their bits.
    if (b->pad_map_count >= INPUT_PAD_MAP_MAX)
        runtime_settings_error(context, "more than %d pad map entries", (int)INPUT_PAD_MAP_MAX);
    b->pad_map[b->pad_map_count++] = {input, bit};
}

// Removes the entries of one button whose inputs are keys (pads 0) or gamepad inputs (pads 1).
void map_remove(input_bindings* b, uint16_t bit, int pads) {
    // Compacts in place and keeps the order; kept never passes i, so no entry is overwritten
    // before it has been read. With the default map, the start bit and pads 0 remove Return and
    // Keypad Enter but leave the gamepad's "start" entry.
    int32_t kept = 0;
    for (int32_t i = 0; i < b->pad_map_count; i++) {
        const pad_map_entry& e = b->pad_map[i];
        bool of_kind = pads ? e.input >= INPUT_PAD_BASE : e.input < INPUT_PAD_BASE;
        if (e.bit == bit && of_kind) continue;
        b->pad_map[kept++] = e;
    }
    b->pad_map_count = kept;
}

int32_t button_bit(const char* name) {
    for (const pad_button_name& p : pad_button_names)
        if (strcmp(p.name, name) == 0) return p.bit;
    return 0;
}

void default_map(input_bindings* b) {
    b->pad_map_count = 0;
    for (const default_pad_entry& d : default_pad_keys) {
        int32_t code = scancode_of(d.input);
        // Fatal and not a settings error, because the name comes from the program's own table and
        // no change to the settings could cure it.
        if (!code) port_fatal("input: the default key %s is unknown to SDL", d.input);
        map_add(b, code, (uint16_t)button_bit(d.button), "input");
    }
    for (const default_pad_entry& d : default_pad_inputs)
        map_add(b, pad_input_of(d.input), (uint16_t)button_bit(d.button), "input");
}

void parse_trigger(input_action* a, const json_node* node, const char* context) {
    // An empty name is how the settings unbind an action: the default is not used and no trigger
    // is added. It is tested before the limit, so it doesn't count towards the 8 triggers.
    if (node->kind == JSON_STRING && node->string[0] == 0) return;
    if (a->trigger_count >= INPUT_TRIGGERS_MAX)
        runtime_settings_error(context, "at most %d triggers", (int)INPUT_TRIGGERS_MAX);
    // Built aside and appended at the end, so a trigger with a bad name never gets into the action
    // half filled.
    input_trigger t = {};
    if (node->kind == JSON_STRING) {
        t.count = 1;
        t.inputs[0] = input_parse_name(node->string, context);
    } else {
        if (node->kind != JSON_ARRAY || node->count < 1 || node->count > INPUT_CHORD_MAX)
            runtime_settings_error(context, "a trigger is an input name or a chord (a list of 1 to %d names)",
                                (int)INPUT_CHORD_MAX);
        // All the kinds are checked before a name is looked up, so string is read only from string
        // nodes.
        for (size_t i = 0; i < node->count; i++)
            if (node->children[i].kind != JSON_STRING) runtime_settings_error(context, "a chord is a list of input names");
        t.count = (int32_t)node->count;
        for (int32_t i = 0; i < t.count; i++) t.inputs[i] = input_parse_name(node->children[i].string, context);
    }
    a->triggers[a->trigger_count++] = t;
}

// Hands every trigger of a binding to parse: a string is one trigger, a list one per element.
template <typename Parse> void each_trigger(const json_node* node, const char* context, Parse parse) {
    // Only the outer list is split here. ["A", "B"] is two triggers, either of which fires; a
    // chord needs a list of its own, as in [["A", "B"]]. An empty outer list leaves the action
    // unbound.
    if (node->kind == JSON_STRING) {
        parse(node);
    } else if (node->kind == JSON_ARRAY) {
        for (size_t i = 0; i < node->count; i++) parse(&node->children[i]);
    } else {
        runtime_settings_error(context, "a binding is a string or a list, not %s", port_json_kind_name(node->kind));
    }
}

// A trigger made while all its inputs are held counts as fired already: a press that was
// under way when the bindings were re-read (the menu closed by its hotkey, which re-applies
// the settings) neither fires again nor reaches the game.
void settle_triggers(input_action* a) {
    for (int32_t k = 0; k < a->trigger_count; k++) {
        input_trigger& t = a->triggers[k];
        bool all = true;
        // Relies on count being at least 1, as parse_trigger ensures; with no inputs, all would
        // stay true and the trigger would count as held. Setting latched along with down makes the
        // next evaluation keep these inputs from the pad word.
        for (int32_t n = 0; n < t.count; n++) all = all && last_down[t.inputs[n]];
        t.down = t.latched = all;
    }
}

// A new action named name; its triggers come from the binding, or from default_text.
template <typename Parse>
int32_t add_action(input_bindings* b, const char* name, const json_node* binding, const char* context,
                   const char* default_text, Parse parse) {
    if (b->action_count >= INPUT_ACTIONS_MAX) port_fatal("input: more than %d actions", (int)INPUT_ACTIONS_MAX);
    // The slot is counted and cleared before parsing, because the parsers find the action by this
    // index and input_parse_trigger refuses an index that is not below action_count.
    int32_t index = b->action_count++;
    input_action* a = &b->actions[index];
    *a = input_action{};
    snprintf(a->name, sizeof a->name, "%s", name);
    if (binding) {
        each_trigger(binding, context, [&](const json_node* t) { parse(index, t); });
    } else {
        char err[JSON_ERROR_SIZE];
        json_node* parsed = port_json_parse(default_text, strlen(default_text), err, sizeof err);
        if (!parsed) port_fatal("input: %s: the default binding %s: %s", name, default_text, err);
        each_trigger(parsed, context, [&](const json_node* t) { parse(index, t); });
        // The tree can go now: the triggers hold input ids and no pointers into the JSON.
        port_json_free(parsed);
    }
    // Scratch bindings are never evaluated, so only the live ones need to be matched against the
    // last poll.
    if (b == &input_binds) settle_triggers(a);
    return index;
}

// The entries of every button that a "keyboard" (pads 0) or "gamepad" (pads 1) object names
// go before any is added, so that the pad map's limit is the limit of the map the file
// describes, whatever the order of its buttons.
void drop_named_buttons(input_bindings* b, const json_node* section, int pads) {
    // A section of the wrong kind is passed over here because read_button_map, which runs later,
    // reports it.
    if (section->kind != JSON_OBJECT) return;
    for (size_t i = 0; i < section->count; i++)
        if (uint16_t bit = (uint16_t)button_bit(section->keys[i])) map_remove(b, bit, pads);
}

// "keyboard" (pads 0) or "gamepad" (pads 1): PS1 button -> a name or a list of names.
void read_button_map(input_bindings* b, const json_node* section, int pads) {
    // Names in these sections carry no "pad:" prefix; the section itself decides whether a name is
    // a key or a gamepad input.
    const char* prefix = pads ? "input.gamepad" : "input.keyboard";
    if (section->kind != JSON_OBJECT)
        runtime_settings_error(prefix, "an object (a PS1 button -> a name or a list of names)");
    for (size_t i = 0; i < section->count; i++) {
        char context[CONTEXT_SIZE];
        snprintf(context, sizeof context, "%s.%s", prefix, section->keys[i]);
        uint16_t bit = (uint16_t)button_bit(section->keys[i]);
        if (!bit) {
            if (!quiet) port_log("settings: %s: unknown PS1 button, ignored", context);
            continue;
        }
        const json_node* value = &section->children[i];
        bool is_list = value->kind == JSON_ARRAY;
        // A single string is handled as a list of one, with value itself as the element.
        size_t count = is_list ? value->count : 1;
        if (!is_list && value->kind != JSON_STRING)
            runtime_settings_error(context, "a %s name or a list of them", pads ? "gamepad input" : "key");
        for (size_t k = 0; k < count; k++) {
            const json_node* name = is_list ? &value->children[k] : value;
            if (name->kind != JSON_STRING)
                runtime_settings_error(context, "a %s name or a list of them", pads ? "gamepad input" : "key");
            // The button's earlier entries of this kind are already gone, so "cross": "" under
            // "keyboard" leaves cross with no key while its gamepad entries stay.
            if (name->string[0] == 0) continue;
            int32_t input = pads ? pad_input_of(name->string) : scancode_of(name->string);
            if (!input) {
                if (pads) runtime_settings_error(context, pad_name_hint, name->string);
                runtime_settings_error(context, "\"%s\": not a key name (SDL3's scancode names)", name->string);
            }
            map_add(b, input, bit, context);
        }
    }
}

void read_player2(input_bindings* b, const json_node* section) {
    char key[16], context[CONTEXT_SIZE];
    snprintf(key, sizeof key, "player%d", 2);
    snprintf(context, sizeof context, "input.%s", key);
    const json_node* v = port_json_get(section, key);
    // Without the key, the PLAYER2_OFF that load has set stands.
    if (!v) return;
    // The position in input_player2_names is the mode's value, so "second" stores 2. A value that
    // is no string, or an unknown one, falls through to the error.
    if (v->kind == JSON_STRING)
        for (int32_t m = 0; m < 3; m++)
            if (strcmp(v->string, input_player2_names[m]) == 0) {
                b->player2 = m;
                return;
            }
    runtime_settings_error(context, "\"off\", \"first\" or \"second\" (the gamepad by connection order)");
}

void read_hotkeys(input_bindings* b, const json_node* section) {
    const json_node* given = port_json_get(section, "hotkeys");
    if (given) {
        if (given->kind != JSON_OBJECT) runtime_settings_error("input.hotkeys", "an object (an action -> a binding)");
        for (size_t i = 0; i < given->count && !quiet; i++) {
            bool known = false;
            for (const hotkey_entry& h : hotkeys) known = known || strcmp(h.action, given->keys[i]) == 0;
            if (!known) port_log("settings: input.hotkeys.%s: unknown action, ignored", given->keys[i]);
        }
    }
    // Every hotkey is added, whether the settings name it or not. load has just emptied the list,
    // so they take indices 0 to 4 in table order, pause first and menu last.
    for (const hotkey_entry& h : hotkeys) {
        int32_t index = add_action(b, h.action, port_json_get(given, h.action), h.context,
                                   default_hotkey_binding_of(h.action), h.parse);
        // A check must not touch the global indices, since its actions live in the scratch copy.
        if (b == &input_binds) *h.index = index;
    }
}

void load(input_bindings* b, const json_node* section) {
    // Comes first because the hotkey parsers append to whatever loading points at.
    loading = b;
    default_map(b);
    // This forgets the actions added by input_action_add too. They have to be added again after a
    // load, and an index kept from before it may be out of range or name another action.
    b->action_count = 0;
    b->player2 = PLAYER2_OFF;
    if (section) {
        for (size_t i = 0; i < section->count && !quiet; i++) {
            bool known = false;
            for (const char* m : input_members) known = known || strcmp(m, section->keys[i]) == 0;
            if (!known) port_log("settings: input.%s: unknown key, ignored", section->keys[i]);
        }
        const json_node* keyboard = port_json_get(section, "keyboard");
        const json_node* gamepad = port_json_get(section, "gamepad");
        // Both sections are dropped before either is read, because keys and gamepad inputs share
        // the one limit of 128 entries.
        if (keyboard) drop_named_buttons(b, keyboard, 0);
        if (gamepad) drop_named_buttons(b, gamepad, 1);
        if (keyboard) read_button_map(b, keyboard, 0);
        if (gamepad) read_button_map(b, gamepad, 1);
        read_player2(b, section);
    }
    read_hotkeys(b, section);
}

// While the menu owns the input the triggers still follow their inputs but report nothing, so
// a chord still held when a capture ends does not fire.
bool pressed_ok(int action) {
    return !input_hold && !game_menu().takes_input() && action >= 0 && action < input_binds.action_count;
}

} // namespace

void input_load_bindings(const json_node* input_section) {
    // The live bindings are rebuilt in place, so an error midway would leave them partly new.
    // Running input_check_bindings on the section first raises the same errors without touching
    // them.
    quiet = false;
    load(&input_binds, input_section);
}

void input_check_bindings(const json_node* input_section) {
    quiet = true;
    load(&check_scratch, input_section);
    quiet = false;
    loading = &input_binds;
}

int input_action_add(const char* name, const json_node* binding, const char* context, const char* default_text) {
    // Points loading back at the live bindings, in case an error left an earlier check before it
    // could do so.
    loading = &input_binds;
    return add_action(&input_binds, name, binding, context, default_text,
                      [&](int32_t index, const json_node* t) { parse_trigger(&input_binds.actions[index], t, context); });
}

void input_binding_check(const json_node* binding, const char* context) {
    // One scratch action takes all the triggers of the binding, so the limit of 8 applies as it
    // would to a real action. It is cleared on entry, not on exit, because an error may have cut
    // the previous call short.
    static input_action scratch;
    scratch = input_action{};
    each_trigger(binding, context, [&](const json_node* t) { parse_trigger(&scratch, t, context); });
}

// Reading doesn't clear the flag: all callers between two evaluations see the same press.
int input_action_pressed(int action) { return pressed_ok(action) && input_binds.actions[action].pressed; }
int input_action_held(int action) { return pressed_ok(action) && input_binds.actions[action].held; }

int32_t input_parse_name(const char* name, const char* context) {
    // The prefix keeps the two sets of names apart: "pad:south" gives 512, while a name without it
    // goes to SDL's key names.
    if (strncmp(name, "pad:", 4) == 0) {
        int32_t input = pad_input_of(name + 4);
        if (!input) runtime_settings_error(context, pad_name_hint, name);
        return input;
    }
    int32_t code = scancode_of(name);
    if (!code) runtime_settings_error(context, key_name_hint, name);
    return code;
}

void input_parse_trigger(int action, const json_node* node, const char* context) {
    // Checked against loading, not input_binds, because during a check the index belongs to the
    // scratch copy.
    if (action < 0 || action >= loading->action_count) port_fatal("input: no action %d", action);
    parse_trigger(&loading->actions[action], node, context);
}

// This and the four parsers below exist to give the hotkeys table a function of one signature,
// each fixing the context that its errors are reported under.
void input_parse_hotkey_pause(int action, const json_node* node) {
    input_parse_trigger(action, node, "input.hotkeys.pause");
}
void input_parse_hotkey_fullscreen(int action, const json_node* node) {
    input_parse_trigger(action, node, "input.hotkeys.fullscreen");
}
void input_parse_hotkey_save_state(int action, const json_node* node) {
    input_parse_trigger(action, node, "input.hotkeys.save_state");
}
void input_parse_hotkey_load_state(int action, const json_node* node) {
    input_parse_trigger(action, node, "input.hotkeys.load_state");
}
void input_parse_hotkey_menu(int action, const json_node* node) {
    input_parse_trigger(action, node, "input.hotkeys.menu");
}

void input_actions_evaluate(const uint8_t* down, uint8_t* consumed) {
    // Kept for settle_triggers, which needs to know what is held when bindings are rebuilt between
    // polls.
    memcpy(last_down, down, INPUT_IDS);
    memset(consumed, 0, INPUT_IDS);
    for (int32_t i = 0; i < input_binds.action_count; i++) {
        input_action& a = input_binds.actions[i];
        a.held = 0;
        a.pressed = 0;
        for (int32_t k = 0; k < a.trigger_count; k++) {
            input_trigger& t = a.triggers[k];
            bool all = true, any = false;
            for (int32_t n = 0; n < t.count; n++) {
                all = all && down[t.inputs[n]];
                any = any || down[t.inputs[n]];
            }
            // Fires on the change from not all down to all down, for each trigger by itself:
            // pressing a second trigger of an action while the first is held fires the action
            // again.
            if (all && !t.down) {
                a.pressed = 1;
                t.latched = 1;
            }
            t.down = all;
            a.held |= all;
            // Example with the chord back + start: back alone is not latched, so it still reaches
            // the game. Once start joins, the chord fires and both are consumed. When start is let
            // go, held drops but back stays consumed, so the game sees no stray press. Only with
            // both up does the latch clear.
            if (!any) {
                t.latched = 0;
            } else if (t.latched) {
                for (int32_t n = 0; n < t.count; n++) consumed[t.inputs[n]] = 1;
            }
        }
    }
}

uint16_t input_pad_word(const uint8_t* down, const uint8_t* consumed) {
    uint16_t word = 0;
    for (int32_t i = 0; i < input_binds.pad_map_count; i++) {
        const pad_map_entry& e = input_binds.pad_map[i];
        // Several inputs may press one button, and their bits are ORed. With the default keys, Up
        // and X down give 0x0010 | 0x4000 = 0x4010. Player 2's word is made without consumed,
        // since actions look at port 0 only.
        if (down[e.input] && !(consumed && consumed[e.input])) word |= e.bit;
    }
    return word;
}

// Looks only at the map, not at what is down or consumed. Inputs without an entry add nothing: by
// default, Return and E give 0x0008 | 0x0800 = 0x0808.
uint16_t input_pad_bits(const int32_t* inputs, int32_t count) {
    uint16_t word = 0;
    for (int32_t i = 0; i < input_binds.pad_map_count; i++)
        for (int32_t n = 0; n < count; n++)
            if (input_binds.pad_map[i].input == inputs[n]) word |= input_binds.pad_map[i].bit;
    return word;
}

int input_is_single_trigger(int32_t input) {
    for (int32_t i = 0; i < input_binds.action_count; i++)
        for (int32_t k = 0; k < input_binds.actions[i].trigger_count; k++) {
            const input_trigger& t = input_binds.actions[i].triggers[k];
            // Inputs of a longer chord don't count: with the default menu binding, Escape gives 1
            // but pad:back gives 0.
            if (t.count == 1 && t.inputs[0] == input) return 1;
        }
    return 0;
}
