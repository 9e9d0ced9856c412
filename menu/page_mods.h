// The Mods page of both programs: the built-in mods and the data mods (texture packs) that
// were found, each switched on or off, with its presets and options, and the texture packs'
// priority order. It changes the settings document and marks the pages changed.
#pragma once
#include <string>
#include <vector>

#include "menu/settings_pages.h"
#include "settings/json_value.h"
#include "settings/mod.h"

namespace kestrune {

// The list of mods (a side list, or the "Mod" combo on a narrow page) and the chosen mod's
// panel, then the capture dialog; a sentence saying where mods go when there are none.
void page_mods(SettingsPages& pages);

// A mod's name, version and description, then its switch, presets and options; for a mod that
// cannot be used its error and its mod.json instead.
void mod_panel(SettingsPages& pages, const Mod& mod);
// A texture pack's textures, its place in the priority order with "Earlier" and "Later", its folder.
void data_mod_order_panel(SettingsPages& pages, const Mod& mod, JsonValue& document);
// The usable data mods' ids in the order of pages.mods.
std::vector<std::string> data_mod_ids(const SettingsPages& pages);

}  // namespace kestrune
