// What the tests of the settings pages build their pages from: files in a scratch folder, a
// settings directory, mods with options written in the test, and the pages drawn headless.
#pragma once
#include <string>

#include "menu/settings_pages.h"
#include "settings/json_value.h"
#include "settings/mod.h"
#include "settings/settings_dir.h"

namespace kestrune {

// Writes a file, making its folders.
void put_file(const std::string& path, const std::string& text);
// A settings directory chosen by --config-dir.
SettingsDir settings_dir_at(const std::string& dir);
// A new scratch settings directory holding settings.json with the text ("": none).
SettingsDir settings_dir_with(const std::string& settings_json);
// A mod.json of schema 1 named "Mod <id>"; a data mod gets its textures.
std::string mod_json(const std::string& id, const std::string& kind);

ModOption mod_option(const std::string& id, const std::string& name, ModOptionType type, JsonValue default_value);
Mod test_mod(const std::string& id, const std::string& name, const std::string& kind, const std::string& error = "");

}  // namespace kestrune
