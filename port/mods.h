// The built-in mods' registry: their records, reading and checking their settings, starting,
// ticking and live changes, binding actions, printing; fast-forward and fast loading. The
// game's own mods and what they change live in port/game.
#pragma once
#include <cstdint>
#include <cstdio>

struct json_node;

enum builtin_option_type : int32_t {
    MOD_OPTION_BOOL,
    MOD_OPTION_INT,
    MOD_OPTION_FLOAT,
    MOD_OPTION_ENUM,
    MOD_OPTION_BINDING,
};

enum : int {
    BUILTIN_MOD_OPTIONS_MAX = 8,
    BUILTIN_MODS_MAX = 32,
    BUILTIN_GAME_MODS_MAX = 30,
    BUILTIN_MODS_INTERFACE = 1, // the mod interface ("requires_port") the built-in mods are written for
};

struct builtin_mod_option {
    const char* id;
    int32_t type;             // builtin_option_type
    const char* default_text; // JSON text: true, 50, "4x", "Tab"
    double min, max, step;    // int and float
    double slider_max;        // with input_toggle
    const char* input_toggle; // a bool option of the same mod, or nullptr
    const char* const* values; // enum names, ending with nullptr
    const char* applies;      // "live" or "restart"
    // What the settings pages show of it (the mod's generated mod.json): its name, a help text
    // (or nullptr), and for an enum the values' labels in the order of values.
    const char* name;
    const char* description;
    const char* const* labels;
};

// A set of option values the settings pages offer as one button.
struct builtin_mod_preset {
    const char* id;
    const char* name;
    const char* description; // or nullptr
    const char* values;      // a JSON object: option id -> value
};

struct builtin_mod_slot {
    double value;       // bool 0/1, int, float, enum index
    json_node* binding; // binding options: the mod's own copy of the settings' node, or nullptr
    int32_t action;     // input action index, -1 for none
};

struct builtin_mod {
    const char* id;
    const char* version;
    const builtin_mod_option* options;
    int32_t option_count;
    void (*on_start)(builtin_mod* m);
    void (*on_tick)(builtin_mod* m);
    const char* (*describe)(builtin_mod* m);
    int32_t enabled;
    builtin_mod_slot slots[BUILTIN_MOD_OPTIONS_MAX];
    const char* applies; // "live", "restart", or nullptr: implied by the callbacks
    void (*on_stop)(builtin_mod* m);
    // What the settings pages show of it (its generated mod.json).
    const char* name;
    const char* description;
    const builtin_mod_preset* presets;
    int32_t preset_count;
};

// The game's mods, in registry order after fast_forward and fast_loading (port/game).
extern const int32_t builtin_mods_count;
extern builtin_mod* const builtin_mods_table[];

// Reads the settings' "mods" object (nullptr: every mod off with its defaults).
void mods_load_settings(const json_node* mods);
// Checks a "mods" object as mods_load_settings would, without keeping or logging anything;
// problems go to port_settings_error. The menu's re-read calls it before taking a file.
void mods_check_settings(const json_node* mods);
// At start: on = 0 switches every mod off, on = 1 starts every enabled mod.
void mods_start(int32_t on);
// Once per vsync from the port tick.
void mods_tick();
// The settings' new "mods" object after the in-game menu saved them.
void mods_apply_changes(const json_node* mods);
// "--print-mods".
void mods_print_registry(FILE* out);
// The "mods" member of "--print-settings" at level n.
void port_settings_print_mods(FILE* out, int32_t level);

// The registry, built on first use: fast_forward, fast_loading, then the game's mods.
int32_t mods_registry_count();
builtin_mod* mods_registry_at(int32_t index);
builtin_mod* mods_find(const char* id);
// "live" or "restart" after the implied rule.
const char* mods_applies(const builtin_mod* m);
// "bool", "int", "float", "enum" or "binding".
const char* mods_option_type_name(int32_t type);

// skip_dialogues' request that fast-forward run during an event's waits.
void skip_dialogues_set(int32_t on);
// After the mods' ticks: fast-forward applied or removed, the window title's suffix.
void fast_forward_set();
void fast_forward_title();
// The current suffix (for tests and the menu).
const char* fast_forward_suffix();
