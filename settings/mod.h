// A mod as its mod.json (schema 1) describes it: records, the reader with its exact
// messages, and the check of a value against an option. Not the values chosen (mod_values).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "settings/json_value.h"

namespace kestrune {

enum ModOptionType : uint32_t {
    MOD_OPTION_BOOL = 0,
    MOD_OPTION_INT = 1,
    MOD_OPTION_FLOAT = 2,
    MOD_OPTION_ENUM = 3,
    MOD_OPTION_BINDING = 4,
};

struct ModEnumValue {
    std::string id;     // the value stored in the settings
    std::string label;  // the id when the file gives none
};

struct ModOption {
    std::string id;
    std::string name;
    std::string description;
    std::string group;
    ModOptionType type = MOD_OPTION_BOOL;
    bool restart = false;
    JsonValue default_value;  // always passes mod_option_check
    bool has_min = false;
    bool has_max = false;
    double min = 0;
    double max = 0;
    double step = 0;
    bool has_slider_max = false;
    double slider_max = 0;
    std::string input_toggle;  // a bool option that lifts the slider's top; "" for none
    std::vector<ModEnumValue> values;
};

struct ModPresetValue {
    std::string option_id;
    JsonValue value;
};

struct ModPreset {
    std::string id;
    std::string name;
    std::string description;
    std::vector<ModPresetValue> values;  // in the order of the file's "values" members
};

struct Mod {
    std::string dir;
    std::string id;  // the directory's name
    std::string name;
    std::string version;
    std::string description;
    std::string kind;  // "builtin" or "data"
    bool textures_ok = false;
    std::string textures_dir = "textures";
    std::string textures_filter = "linear";
    int32_t requires_port = 0;
    bool restart = false;
    std::vector<ModOption> options;
    std::vector<ModPreset> presets;
    std::string error;  // empty when usable; else the first problem found

    const ModOption* find_option(const std::string& option_id) const;
};

// Reads dir/mod.json; never fails: problems end in the record's error.
Mod mod_read(const std::string& dir);
// Whether the value suits the option; else message gets the reason.
bool mod_option_check(const ModOption& option, const JsonValue& value, std::string& message);
// Reads one text key: present and a string, or absent and not required; else error is
// prefix + key + ": expected a string" or ": missing".
bool mod_json_read_string(const JsonValue& object, const std::string& key, bool required, std::string& out,
                          std::string& error, const std::string& prefix);

}  // namespace kestrune
