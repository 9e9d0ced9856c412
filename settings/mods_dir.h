// The mods of one directory (built-in descriptions or the user's data mods) and the
// data mods' order of priority kept as "mod_order" in the settings document.
#pragma once
#include <string>
#include <vector>

#include "settings/json_value.h"
#include "settings/mod.h"

namespace kestrune {

// Every subdirectory with a regular mod.json, read with mod_read and sorted by name
// without regard to case; data is true for the data-mods directory.
std::vector<Mod> mods_scan(const std::string& directory, bool data);

// The available ids in priority order: those "mod_order" lists first, then the rest by id.
std::vector<std::string> mod_order_get(const JsonValue& document, const std::vector<std::string>& available);
// Moves a mod one place earlier (step < 0) or later and rewrites "mod_order"; a move
// that is not possible changes nothing.
void mod_order_move(JsonValue& document, const std::vector<std::string>& available, const std::string& mod_id,
                    int step);

}  // namespace kestrune
