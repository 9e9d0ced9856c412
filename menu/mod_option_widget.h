// One option of a built-in mod on the Mods page: a checkbox, slider or number field, combo
// or binding row that edits the value kept in the settings document, with its "Default".
#pragma once
#include <vector>

#include "menu/pages_capture.h"
#include "menu/settings_pages.h"
#include "settings/json_value.h"
#include "settings/mod.h"

namespace kestrune {

// Draws the option as a row of an open three-column table (name, value, "Default"), or
// stacked (the name's line, then the value at full width). owners: binding_owners, built once
// for the mod. True when the stored value changed this frame.
bool mod_option_widget(SettingsPages& pages, const Mod& mod, const ModOption& option, JsonValue& document,
                       const std::vector<BindingOwner>& owners, bool stacked);

}  // namespace kestrune
