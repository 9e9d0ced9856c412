// The settings pages' test inputs.
#include "support/pages_fixture.h"

#include <gtest/gtest.h>

#include "settings/paths.h"
#include "support/test_support.h"

namespace kestrune {

void put_file(const std::string& path, const std::string& text) {
    ASSERT_TRUE(create_directories(path_dir(path), nullptr)) << path;
    ASSERT_TRUE(write_file_atomic(path, text, nullptr)) << path;
}

SettingsDir settings_dir_at(const std::string& dir) {
    SettingsDir d;
    d.dir = dir;
    d.source = SETTINGS_DIR_CONFIG_DIR;
    return d;
}

SettingsDir settings_dir_with(const std::string& settings_json) {
    const std::string dir = make_scratch_dir();
    if (!settings_json.empty()) put_file(path_join(dir, "settings.json"), settings_json);
    return settings_dir_at(dir);
}

std::string mod_json(const std::string& id, const std::string& kind) {
    const std::string data = kind == "data" ? R"(, "textures": {})" : "";
    return R"({"schema": 1, "id": ")" + id + R"(", "name": "Mod )" + id + R"(", "kind": ")" + kind + "\"" + data + "}";
}

ModOption mod_option(const std::string& id, const std::string& name, ModOptionType type, JsonValue default_value) {
    ModOption o;
    o.id = id;
    o.name = name;
    o.type = type;
    o.default_value = std::move(default_value);
    return o;
}

Mod test_mod(const std::string& id, const std::string& name, const std::string& kind, const std::string& error) {
    Mod m;
    m.id = id;
    m.name = name;
    m.kind = kind;
    m.error = error;
    return m;
}

}  // namespace kestrune
