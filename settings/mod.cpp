// mod_read and the option check: one pass over mod.json that stops at the first problem
// and keeps what it read before it, so the pages can list an unusable mod by name.
#include "settings/mod.h"

#include <cmath>

#include "settings/bindings.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Turns a mod directory into a Mod record by parsing its description file and passing the JSON
// tree down through nested readers. mod_read fills in the directory-based fields first, then
// read_description checks schema and identity before handing over to options, presets and
// textures. Each reader returns false at its first problem with the message already composed, and
// the fields filled until then stay in the record. The order matters: presets are checked against
// the options already in the Mod, and the texture reader looks at both lists. mod_option_check is
// shared, judging defaults and preset values here and stored settings elsewhere.
constexpr const char* MOD_FILE = "mod.json";
// From this size on a double has no fraction bits left, so mod_option_check can accept it as whole
// without comparing it with its floor.
constexpr double WHOLE_FROM = 4503599627370496.0;  // 2^52: every double this large is whole
// Upper limit handed to json_as_int for schema and requires_port; 2^30 fits an int32_t, the type
// of Mod::requires_port.
constexpr int MOD_INT_MAX = 1 << 30;

// Empty is accepted because an absent optional key leaves the caller's string empty; the callers
// then get restart == false, the same as for "live".
bool applies_known(const std::string& applies) { return applies.empty() || applies == "live" || applies == "restart"; }

// The position in the table becomes the enum value, so the names must stay in the order of
// ModOptionType: "enum" is found at index 3, which is MOD_OPTION_ENUM. On failure type is left as
// it was.
bool type_from_text(const std::string& text, ModOptionType& type) {
    static const char* const names[] = {"bool", "int", "float", "enum", "binding"};
    for (uint32_t i = 0; i < 5; i++) {
        if (text == names[i]) {
            type = (ModOptionType)i;
            return true;
        }
    }
    return false;
}

// The reasons of one option entry, each placed after "mod.json: options[<id>].".
bool read_limits(const JsonValue& entry, ModOption& option, std::string& reason) {
    // Each row points into the option itself, so one loop can fill all four limits. step has no
    // presence flag, hence the null, and an absent step simply stays 0.
    struct Limit {
        const char* key;
        double* value;
        bool* has;
    } limits[] = {
        {"min", &option.min, &option.has_min},
        {"max", &option.max, &option.has_max},
        {"step", &option.step, nullptr},
        {"slider_max", &option.slider_max, &option.has_slider_max},
    };
    for (const Limit& limit : limits) {
        const JsonValue* v = json_find_const(entry, limit.key);
        if (!v) continue;
        if (v->type != JSON_NUMBER) {
            reason = std::string(limit.key) + ": expected a number";
            return false;
        }
        *limit.value = v->number;
        if (limit.has) *limit.has = true;
    }
    // Compared after the loop, when both limits are known whatever their order in the file. Equal
    // limits pass and leave a single allowed value.
    if (option.has_min && option.has_max && option.max < option.min) {
        reason = "min is above max";
        return false;
    }
    return true;
}

// Checks only how the slider keys relate to each other and to the limits, so read_limits and the
// reading of input_toggle must come first. Whether the toggle names a real bool option is settled
// later, in read_options.
bool check_slider(const ModOption& option, std::string& reason) {
    // Both sides are "is it given" flags, so they differ when exactly one key is present:
    // slider_max 100 with no toggle gives true != false and is refused.
    if (option.has_slider_max != !option.input_toggle.empty()) {
        reason = "slider_max and input_toggle go together";
        return false;
    }
    // With min 0 and max 200, a slider_max of 100 or 200 passes, while 0 fails because the slider
    // would have no travel and 201 fails because it lies above max.
    if (option.has_slider_max &&
        !(option.has_min && option.has_max && option.min < option.slider_max && option.slider_max <= option.max)) {
        reason = "slider_max: needs min and max, above min and at most max";
        return false;
    }
    return true;
}

// error is the complete message on failure.
bool read_enum_values(const JsonValue& entry, const std::string& prefix, ModOption& option, std::string& error) {
    const JsonValue* values = json_find_const(entry, "values");
    if (!values || values->type != JSON_ARRAY || values->elements.empty()) {
        error = "mod.json: " + prefix + "values: an enum needs a list of {id, label}";
        return false;
    }
    for (const JsonValue& v : values->elements) {
        if (v.type != JSON_OBJECT) {
            error = "mod.json: " + prefix + "values: an entry is not an object";
            return false;
        }
        ModEnumValue value;
        std::string reason;
        // The prefix already names the option and "values.", so a missing id reads
        // "options[mode].values.id: missing" and only "mod.json: " is put in front below.
        if (!mod_json_read_string(v, "id", true, value.id, reason, prefix + "values.") ||
            !mod_json_read_string(v, "label", false, value.label, reason, prefix + "values.")) {
            error = "mod.json: " + reason;
            return false;
        }
        if (value.label.empty()) value.label = value.id;
        option.values.push_back(std::move(value));
    }
    return true;
}

// Reads an entry in dependency order: the type decides which further keys are read, and the
// default comes last because mod_option_check needs the type, limits and enum values in place.
// Limits and input_toggle on a bool, enum or binding option are ignored, not refused.
bool read_option(const JsonValue& entry, ModOption& option, std::string& error) {
    if (entry.type != JSON_OBJECT) {
        error = "mod.json: options: an entry is not an object";
        return false;
    }
    // Looked up ahead of the real check so that every later message can name the option. An entry
    // without a text id is shown as "options[?].id: missing".
    const JsonValue* id = json_find_const(entry, "id");
    std::string prefix = "options[" + (id && id->type == JSON_STRING ? id->string : std::string("?")) + "].";
    std::string type_text;
    std::string applies;
    std::string reason;
    if (!mod_json_read_string(entry, "id", true, option.id, reason, prefix) ||
        !mod_json_read_string(entry, "name", true, option.name, reason, prefix) ||
        !mod_json_read_string(entry, "description", false, option.description, reason, prefix) ||
        !mod_json_read_string(entry, "group", false, option.group, reason, prefix) ||
        !mod_json_read_string(entry, "type", true, type_text, reason, prefix) ||
        !mod_json_read_string(entry, "applies", false, applies, reason, prefix)) {
        error = "mod.json: " + reason;
        return false;
    }
    if (!type_from_text(type_text, option.type)) {
        error = "mod.json: " + prefix + "type: \"" + type_text + "\" is not bool, int, float, enum or binding";
        return false;
    }
    if (!applies_known(applies)) {
        error = "mod.json: " + prefix + "applies: live or restart";
        return false;
    }
    option.restart = applies == "restart";
    if (option.type == MOD_OPTION_INT || option.type == MOD_OPTION_FLOAT) {
        if (!read_limits(entry, option, reason)) {
            error = "mod.json: " + prefix + reason;
            return false;
        }
        if (!mod_json_read_string(entry, "input_toggle", false, option.input_toggle, reason, prefix)) {
            // This reason already carries the prefix, put there by mod_json_read_string; the
            // reasons from read_limits and check_slider do not, so those two branches add it.
            error = "mod.json: " + reason;
            return false;
        }
        if (!check_slider(option, reason)) {
            error = "mod.json: " + prefix + reason;
            return false;
        }
    }
    if (option.type == MOD_OPTION_ENUM && !read_enum_values(entry, prefix, option, error)) return false;
    const JsonValue* default_value = json_find_const(entry, "default");
    if (!default_value) {
        error = "mod.json: " + prefix + "default: missing";
        return false;
    }
    // This is what lets the settings side fall back to default_value without checking it again.
    if (!mod_option_check(option, *default_value, reason)) {
        error = "mod.json: " + prefix + "default: " + reason;
        return false;
    }
    option.default_value = *default_value;
    return true;
}

// A missing list is fine and leaves the mod without options. An entry that fails is not appended,
// but the ones before it stay in mod.options.
bool read_options(const JsonValue& file, Mod& mod) {
    const JsonValue* options = json_find_const(file, "options");
    if (!options) return true;
    if (options->type != JSON_ARRAY) {
        mod.error = "mod.json: options: expected a list";
        return false;
    }
    for (const JsonValue& entry : options->elements) {
        ModOption option;
        if (!read_option(entry, option, mod.error)) return false;
        // The option is not in the list yet, so find_option sees only earlier entries. "enabled"
        // is reserved because the settings keep a mod's on/off flag under that key, beside its
        // option values.
        if (option.id == "enabled" || mod.find_option(option.id)) {
            mod.error = "mod.json: option id \"" + option.id + "\" is used twice (or is \"enabled\")";
            return false;
        }
        mod.options.push_back(std::move(option));
    }
    // A second pass, since a toggle may be listed after the option that refers to it. Only int and
    // float options carry an input_toggle and the target must be bool, so an option cannot be its
    // own toggle.
    for (const ModOption& option : mod.options) {
        if (option.input_toggle.empty()) continue;
        const ModOption* toggle = mod.find_option(option.input_toggle);
        if (!toggle || toggle->type != MOD_OPTION_BOOL) {
            mod.error = "mod.json: options[" + option.id + "].input_toggle: \"" + option.input_toggle +
                        "\" is not a bool option";
            return false;
        }
    }
    return true;
}

// False also when the preset does not mention the option, whatever that option's default is.
bool preset_sets_true(const ModPreset& preset, const std::string& option_id) {
    for (const ModPresetValue& pair : preset.values) {
        if (pair.option_id == option_id) return pair.value.type == JSON_BOOLEAN && pair.value.boolean;
    }
    return false;
}

// Needs mod.options complete, as each value is checked against its option. The preset is not yet
// in mod.presets, so the search for a used id compares it with earlier ones only.
bool read_preset(const JsonValue& entry, const Mod& mod, ModPreset& preset, std::string& error) {
    std::string reason;
    if (entry.type != JSON_OBJECT) {
        error = "mod.json: presets: an entry is not an object";
        return false;
    }
    if (!mod_json_read_string(entry, "id", true, preset.id, reason, "presets[].") ||
        !mod_json_read_string(entry, "name", true, preset.name, reason, "presets[].") ||
        !mod_json_read_string(entry, "description", false, preset.description, reason, "presets[].")) {
        error = "mod.json: " + reason;
        return false;
    }
    // Unlike the prefix in read_option, this one includes "mod.json: ", so the messages below must
    // not add it again.
    std::string prefix = "mod.json: presets[" + preset.id + "].";
    const JsonValue* values = json_find_const(entry, "values");
    if (!values || values->type != JSON_OBJECT || values->members.empty()) {
        error = prefix + "values: expected an object of option values";
        return false;
    }
    for (const ModPreset& earlier : mod.presets) {
        if (earlier.id == preset.id) {
            error = prefix + "id: used twice";
            return false;
        }
    }
    for (const JsonMember& member : values->members) {
        const ModOption* option = mod.find_option(member.key);
        if (!option || option->type == MOD_OPTION_BINDING) {
            error = prefix + "values." + member.key + ": not an option (bindings cannot be preset)";
            return false;
        }
        if (!mod_option_check(*option, member.value, reason)) {
            error = prefix + "values." + member.key + ": " + reason;
            return false;
        }
        preset.values.push_back(ModPresetValue{member.key, member.value});
    }
    // Runs after all values are collected, since the toggle may follow the number it unlocks. With
    // slider_max 100, a preset value of 150 needs the toggle set to true in the same preset;
    // otherwise mod_option_effective could cut it to 100 and mod_preset_matches would not
    // recognise the preset. The option pointer cannot be null here, as the loop above refused
    // unknown ids.
    for (const ModPresetValue& pair : preset.values) {
        const ModOption* option = mod.find_option(pair.option_id);
        double x = pair.value.type == JSON_NUMBER ? pair.value.number : 0;
        if (option->has_slider_max && x > option->slider_max && !preset_sets_true(preset, option->input_toggle)) {
            error = prefix + "values." + pair.option_id + ": above slider_max without " + option->input_toggle + ": true";
            return false;
        }
    }
    return true;
}

bool read_presets(const JsonValue& file, Mod& mod) {
    const JsonValue* presets = json_find_const(file, "presets");
    if (!presets) return true;
    if (presets->type != JSON_ARRAY) {
        mod.error = "mod.json: presets: expected a list";
        return false;
    }
    for (const JsonValue& entry : presets->elements) {
        ModPreset preset;
        if (!read_preset(entry, mod, preset, mod.error)) return false;
        mod.presets.push_back(std::move(preset));
    }
    return true;
}

// The texture folder is joined to the mod's directory, so it must stay inside it.
bool textures_dir_inside(const std::string& dir) {
    // The test for ".." looks at the text and not at path parts, so a plain folder name such as
    // "a..b" is refused as well.
    return !path_is_absolute(dir) && dir.find("..") == std::string::npos && dir.find('\\') == std::string::npos;
}

// Relies on read_options and read_presets having run. It tests the resulting lists and not the
// keys, so an empty "options" list is accepted in a data mod.
bool read_textures(const JsonValue& file, Mod& mod) {
    if (!mod.options.empty() || !mod.presets.empty()) {
        mod.error = "mod.json: a data mod has no options or presets";
        return false;
    }
    const JsonValue* textures = json_find_const(file, "textures");
    if (!textures || textures->type != JSON_OBJECT) {
        mod.error = "mod.json: textures: expected an object (a data mod is a texture pack so far)";
        return false;
    }
    std::string reason;
    // Absent keys leave the Mod's initial "textures" and "linear" in place, because
    // mod_json_read_string does not touch its output then.
    if (!mod_json_read_string(*textures, "dir", false, mod.textures_dir, reason, "textures.") ||
        !mod_json_read_string(*textures, "filter", false, mod.textures_filter, reason, "textures.")) {
        mod.error = "mod.json: " + reason;
        return false;
    }
    if (mod.textures_filter != "linear" && mod.textures_filter != "nearest") {
        mod.error = "mod.json: textures.filter: \"linear\" or \"nearest\"";
        return false;
    }
    if (!textures_dir_inside(mod.textures_dir)) {
        mod.error = "mod.json: textures.dir: a folder inside the mod (not absolute, without \"..\" or a backslash)";
        return false;
    }
    // Set only once every check has passed. After a failure textures_dir and textures_filter may
    // hold a refused value, so this flag must be tested before they are used.
    mod.textures_ok = true;
    return true;
}

// Everything after the file was parsed into an object; false with mod.error set.
bool read_description(const JsonValue& file, Mod& mod) {
    const JsonValue* schema = json_find_const(file, "schema");
    // The fallback -1 lies outside the accepted range, so text, 1.5 or a negative number all end
    // up different from 1 and are refused.
    if (!schema || json_as_int(*schema, -1, 0, MOD_INT_MAX) != 1) {
        std::string shown = schema ? json_dump(*schema).substr(0, 8) : std::string("missing");
        mod.error = "mod.json: schema " + shown + " (this launcher reads schema 1)";
        return false;
    }
    // Read into a local because mod.id already holds the directory's name, which stays the mod's
    // identity even when the file disagrees.
    std::string id;
    std::string reason;
    if (!mod_json_read_string(file, "id", true, id, reason, "") ||
        !mod_json_read_string(file, "name", true, mod.name, reason, "") ||
        !mod_json_read_string(file, "version", false, mod.version, reason, "") ||
        !mod_json_read_string(file, "description", false, mod.description, reason, "") ||
        !mod_json_read_string(file, "kind", true, mod.kind, reason, "")) {
        mod.error = "mod.json: " + reason;
        return false;
    }
    if (id != mod.id) {
        mod.error = "mod.json: id \"" + id + "\" is not its directory's name (" + mod.id + ")";
        return false;
    }
    std::string applies;
    if (!mod_json_read_string(file, "applies", false, applies, reason, "")) {
        mod.error = "mod.json: " + reason;
        return false;
    }
    if (!applies_known(applies)) {
        mod.error = "mod.json: applies: live or restart";
        return false;
    }
    mod.restart = applies == "restart";
    // An absent key keeps 0. A fraction, a negative number or one above the limit becomes -1,
    // which is then reported.
    if (const JsonValue* requires_port = json_find_const(file, "requires_port")) {
        mod.requires_port = json_as_int(*requires_port, -1, 0, MOD_INT_MAX);
        if (mod.requires_port < 0) {
            mod.error = "mod.json: requires_port: expected a whole number";
            return false;
        }
    }
    // Options go first because presets refer to them. The kind is judged after both, so a mod of
    // unknown kind with a broken option reports the option.
    if (!read_options(file, mod) || !read_presets(file, mod)) return false;
    if (mod.kind == "data") return read_textures(file, mod);
    if (mod.kind == "builtin") return true;
    mod.error = "kind \"" + mod.kind + "\": not a kind this launcher knows (builtin, data)";
    return false;
}

}  // namespace

// The pointer leads into the options vector, so it is valid only until that vector changes. Ids
// are unique once read_options has succeeded; the first match is returned.
const ModOption* Mod::find_option(const std::string& option_id) const {
    for (const ModOption& option : options) {
        if (option.id == option_id) return &option;
    }
    return nullptr;
}

// An absent optional key succeeds without touching out, which lets callers preset a default there.
// An empty string counts as present, even for a required key.
bool mod_json_read_string(const JsonValue& object, const std::string& key, bool required, std::string& out,
                          std::string& error, const std::string& prefix) {
    const JsonValue* v = json_find_const(object, key);
    if (!v) {
        if (!required) return true;
        error = prefix + key + ": missing";
        return false;
    }
    if (v->type != JSON_STRING) {
        error = prefix + key + ": expected a string";
        return false;
    }
    out = v->string;
    return true;
}

bool mod_option_check(const ModOption& option, const JsonValue& value, std::string& message) {
    switch (option.type) {
    case MOD_OPTION_BOOL:
        if (value.type == JSON_BOOLEAN) return true;
        message = "expected true or false";
        return false;
    case MOD_OPTION_INT:
    case MOD_OPTION_FLOAT: {
        bool is_int = option.type == MOD_OPTION_INT;
        // For an int, 3.0 passes and 3.5 fails; a NaN fails both comparisons and is refused too.
        // The type test must come first, since number means nothing for other types.
        if (value.type != JSON_NUMBER ||
            (is_int && !(std::floor(value.number) == value.number || std::fabs(value.number) >= WHOLE_FROM))) {
            message = is_int ? "expected a whole number" : "expected a number";
            return false;
        }
        // Both limits are inclusive: with min 0 and max 10, 10 passes and 10.5 does not.
        // slider_max is left out on purpose of this check, as a larger value is legal while its
        // toggle is on.
        if ((option.has_min && value.number < option.min) || (option.has_max && value.number > option.max)) {
            message = "out of range";
            return false;
        }
        return true;
    }
    case MOD_OPTION_ENUM:
        if (value.type == JSON_STRING) {
            for (const ModEnumValue& v : option.values) {
                if (v.id == value.string) return true;
            }
        }
        message = "not one of the option's values";
        return false;
    case MOD_OPTION_BINDING: {
        // The parsed binding is thrown away; only the verdict and the message are wanted.
        Binding binding;
        return binding_parse(value, binding, message);
    }
    }
    // Reached only when type holds a number outside the five enumerators.
    message = "expected true or false";
    return false;
}

Mod mod_read(const std::string& dir) {
    Mod mod;
    mod.dir = dir;
    mod.id = path_base(dir);
    // Set before the file is opened, so a mod whose file cannot be read or parsed still has a name
    // to show.
    mod.name = mod.id;
    std::string text;
    if (!read_text_file(path_join(dir, MOD_FILE), text, &mod.error)) return mod;
    std::string parse_error;
    JsonValue file = json_from_text(text, &parse_error);
    if (file.type != JSON_OBJECT) {
        // An empty parse_error means the text was valid JSON of another type, such as a list, so a
        // message of our own is needed.
        mod.error = "mod.json: " + (parse_error.empty() ? std::string("not a JSON object") : parse_error);
        return mod;
    }
    // The result can be ignored because every failure inside has already set mod.error, which is
    // what callers test.
    read_description(file, mod);
    return mod;
}

}  // namespace kestrune
