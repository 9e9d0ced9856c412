// The "mods" member of the settings document: readers treat wrong types as absent,
// writers replace them and drop what says nothing (defaults, a bare "off", empty objects).
#include "settings/mod_values.h"

namespace kestrune {

namespace {

// Stores each mod's state in the settings document as mods -> mod id -> {"enabled": flag, option
// id: value}. Reads go through mod_entry_find and fall back to the option's default when a value
// is absent or fails mod_option_check; writes create the path with mod_entry_make and tidy it with
// mod_entry_prune. Values above a slider's top are stored as they are and limited only when read
// as effective, which is also the form presets are compared with. Pointers returned from lookups
// lead into the document and do not outlive a change to it.
constexpr const char* MODS_KEY = "mods";
constexpr const char* ENABLED_KEY = "enabled";

bool is_false(const JsonValue& v) { return v.type == JSON_BOOLEAN && !v.boolean; }

}  // namespace

const JsonValue* mod_entry_find(const JsonValue& document, const std::string& mod_id) {
    const JsonValue* mods = json_find_const(document, MODS_KEY);
    const JsonValue* entry = mods ? json_find_const(*mods, mod_id) : nullptr;
    return entry && entry->type == JSON_OBJECT ? entry : nullptr;
}

// Reuses the const lookup; casting the const away is sound because the document was passed in as
// non-const.
JsonValue* mod_entry_find(JsonValue& document, const std::string& mod_id) {
    return const_cast<JsonValue*>(mod_entry_find(static_cast<const JsonValue&>(document), mod_id));
}

// The reference points into the member list of "mods", so adding or erasing another mod's entry
// can invalidate it.
JsonValue& mod_entry_make(JsonValue& document, const std::string& mod_id) {
    return json_object_member(json_object_member(document, MODS_KEY), mod_id);
}

// Works from the inside out, so removing the last entry also removes "mods" in the same call. The
// entry pointer is dead after the first erase.
void mod_entry_prune(JsonValue& document, const std::string& mod_id) {
    JsonValue* mods = json_find(document, MODS_KEY);
    if (!mods) return;
    const JsonValue* entry = json_find_const(*mods, mod_id);
    if (entry && entry->type == JSON_OBJECT && entry->members.empty()) json_erase(*mods, mod_id);
    if (mods->type == JSON_OBJECT && mods->members.empty()) json_erase(document, MODS_KEY);
}

bool mod_enabled_read(const JsonValue& document, const std::string& mod_id) {
    const JsonValue* entry = mod_entry_find(document, mod_id);
    const JsonValue* enabled = entry ? json_find_const(*entry, ENABLED_KEY) : nullptr;
    return enabled && enabled->type == JSON_BOOLEAN && enabled->boolean;
}

void mod_enabled_write(JsonValue& document, const std::string& mod_id, bool on) {
    JsonValue& entry = mod_entry_make(document, mod_id);
    if (on) {
        json_set(entry, ENABLED_KEY, json_bool(true));
        return;
    }
    // Erased first so that an empty entry means no options are left. {"enabled": true, "speed": 3}
    // becomes {"speed": 3, "enabled": false}, while {"enabled": true} becomes empty and is pruned,
    // as is an entry just made above.
    json_erase(entry, ENABLED_KEY);
    // Options stay when the mod goes off, and the entry then says that it is off.
    if (!entry.members.empty()) json_set(entry, ENABLED_KEY, json_bool(false));
    mod_entry_prune(document, mod_id);
}

// Tells presence only: a stored value that fails mod_option_check counts here, though readers then
// show the default.
bool mod_option_has_value(const JsonValue& document, const std::string& mod_id, const ModOption& option) {
    const JsonValue* entry = mod_entry_find(document, mod_id);
    return entry && json_find_const(*entry, option.id);
}

// Null covers both an absent and an unsuitable value. warning is written only for the unsuitable
// one and is not cleared otherwise, so the caller should start with it empty.
const JsonValue* mod_option_stored_value(const JsonValue& document, const Mod& mod, const ModOption& option,
                                         std::string* warning) {
    const JsonValue* entry = mod_entry_find(document, mod.id);
    const JsonValue* stored = entry ? json_find_const(*entry, option.id) : nullptr;
    if (!stored) return nullptr;
    std::string reason;
    if (mod_option_check(option, *stored, reason)) return stored;
    if (warning) *warning = "mods." + mod.id + "." + option.id + ": " + reason + "; the default is shown";
    return nullptr;
}

JsonValue mod_option_value(const JsonValue& document, const Mod& mod, const ModOption& option) {
    const JsonValue* stored = mod_option_stored_value(document, mod, option, nullptr);
    return stored ? *stored : option.default_value;
}

// Uses the toggle's default when nothing valid is stored for it, so a toggle that defaults to true
// lifts the limit in an untouched document.
bool mod_option_toggle_state(const JsonValue& document, const Mod& mod, const ModOption& option) {
    if (option.input_toggle.empty()) return false;
    const ModOption* toggle = mod.find_option(option.input_toggle);
    if (!toggle) return false;
    JsonValue value = mod_option_value(document, mod, *toggle);
    return value.type == JSON_BOOLEAN && value.boolean;
}

JsonValue mod_option_effective(const JsonValue& document, const Mod& mod, const ModOption& option) {
    JsonValue v = mod_option_value(document, mod, option);
    if (!option.has_slider_max) return v;
    if (!option.input_toggle.empty() && mod_option_toggle_state(document, mod, option)) return v;
    double x = v.type == JSON_NUMBER ? v.number : 0;
    // With slider_max 100 and 150 stored, the result is 100 while the toggle is off and 150 again
    // once it is on, since the document is not changed.
    return x > option.slider_max ? json_number(option.slider_max) : v;
}

Binding mod_option_binding(const JsonValue& document, const Mod& mod, const ModOption& option) {
    Binding binding;
    std::string error;
    if (!binding_parse(mod_option_value(document, mod, option), binding, error)) {
        binding_parse(option.default_value, binding, error);
    }
    return binding;
}

// Does not check the value: one that fails mod_option_check would be stored and then read back as
// the default. Storing the default itself removes the key.
void mod_option_store(JsonValue& document, const Mod& mod, const ModOption& option, const JsonValue& value) {
    if (json_equal(value, option.default_value)) {
        mod_option_clear(document, mod.id, option);
        return;
    }
    // Copied first: the value may live in the document that making the entry changes.
    JsonValue copy = value;
    json_set(mod_entry_make(document, mod.id), option.id, std::move(copy));
}

void mod_option_clear(JsonValue& document, const std::string& mod_id, const ModOption& option) {
    JsonValue* entry = mod_entry_find(document, mod_id);
    if (!entry) return;
    json_erase(*entry, option.id);
    // An entry that would say only "off" says nothing the absent entry does not.
    if (entry->members.size() == 1 && entry->members[0].key == ENABLED_KEY && is_false(entry->members[0].value)) {
        json_erase(*entry, ENABLED_KEY);
    }
    mod_entry_prune(document, mod_id);
}

// Options the preset does not name are ignored, and so is whether the mod is enabled.
bool mod_preset_matches(const JsonValue& document, const Mod& mod, const ModPreset& preset) {
    for (const ModPresetValue& pair : preset.values) {
        const ModOption* option = mod.find_option(pair.option_id);
        if (!option || !json_equal(mod_option_effective(document, mod, *option), pair.value)) return false;
    }
    return true;
}

// Options outside the preset keep their values. The order of the pairs does not matter, because
// storing a number above slider_max does not look at its toggle.
void mod_preset_apply(JsonValue& document, const Mod& mod, const ModPreset& preset) {
    for (const ModPresetValue& pair : preset.values) {
        const ModOption* option = mod.find_option(pair.option_id);
        if (option) mod_option_store(document, mod, *option, pair.value);
    }
}

}  // namespace kestrune
