// What the user chose for the mods, kept in the settings document under "mods": on/off,
// option values with their checks, the slider's top and presets. Writers keep it minimal.
#pragma once
#include <string>

#include "settings/bindings.h"
#include "settings/json_value.h"
#include "settings/mod.h"

namespace kestrune {

// The mod's entry object, or nullptr when "mods" or the entry is absent or no object.
JsonValue* mod_entry_find(JsonValue& document, const std::string& mod_id);
const JsonValue* mod_entry_find(const JsonValue& document, const std::string& mod_id);
// The entry, made (and "mods" with it) when absent or of another type.
JsonValue& mod_entry_make(JsonValue& document, const std::string& mod_id);
// Removes an empty entry, then an empty "mods".
void mod_entry_prune(JsonValue& document, const std::string& mod_id);

bool mod_enabled_read(const JsonValue& document, const std::string& mod_id);
void mod_enabled_write(JsonValue& document, const std::string& mod_id, bool on);

bool mod_option_has_value(const JsonValue& document, const std::string& mod_id, const ModOption& option);
// The stored value when it passes the option's check, else nullptr; a failing stored
// value sets *warning to "mods.<mod>.<option>: <reason>; the default is shown".
const JsonValue* mod_option_stored_value(const JsonValue& document, const Mod& mod, const ModOption& option,
                                         std::string* warning);
JsonValue mod_option_value(const JsonValue& document, const Mod& mod, const ModOption& option);
bool mod_option_toggle_state(const JsonValue& document, const Mod& mod, const ModOption& option);
// The value in effect: capped at slider_max unless the option's toggle is on.
JsonValue mod_option_effective(const JsonValue& document, const Mod& mod, const ModOption& option);
Binding mod_option_binding(const JsonValue& document, const Mod& mod, const ModOption& option);
// Stores a value; one equal to the default clears the option instead.
void mod_option_store(JsonValue& document, const Mod& mod, const ModOption& option, const JsonValue& value);
void mod_option_clear(JsonValue& document, const std::string& mod_id, const ModOption& option);

bool mod_preset_matches(const JsonValue& document, const Mod& mod, const ModPreset& preset);
void mod_preset_apply(JsonValue& document, const Mod& mod, const ModPreset& preset);

}  // namespace kestrune
