// mod-manifests DIR: writes DIR/<id>/mod.json for every built-in mod of the game's registry,
// the manifests the settings pages read (in the game's menu and in the launcher), and reads
// each back with the pages' own reader. Run at build time, so the manifests always describe
// the registry the game was built with; a manifest the pages would refuse fails the build.
#include <cstdio>
#include <string>

#include "port/mods.h"
#include "settings/json_value.h"
#include "settings/mod.h"
#include "settings/paths.h"

namespace {

using namespace kestrune;

// A JSON text of the registry (a default or a preset's values); false with the reason.
bool parse(const char* text, JsonValue& value, std::string& error) {
    // Success is judged by error alone, so it has to be empty on entry; main makes a new one for
    // each mod and stops at the first failure.
    value = json_from_text(text, &error);
    return error.empty();
}

// Builds one entry of the options list. On false the entry has no default yet, so the caller drops
// it and passes on the reason in error.
bool option_manifest(const builtin_mod_option& o, JsonValue& option, std::string& error) {
    option = json_object();
    json_set(option, "id", json_string(o.id));
    json_set(option, "name", json_string(o.name));
    if (o.description) json_set(option, "description", json_string(o.description));
    json_set(option, "type", json_string(mods_option_type_name(o.type)));
    json_set(option, "applies", json_string(o.applies));
    if (o.type == ::MOD_OPTION_INT || o.type == ::MOD_OPTION_FLOAT) {
        json_set(option, "min", json_number(o.min));
        json_set(option, "max", json_number(o.max));
        // A step of zero or less means that no step key is written.
        if (o.step > 0) json_set(option, "step", json_number(o.step));
        // slider_max is written only together with input_toggle; a null input_toggle leaves out
        // both.
        if (o.input_toggle) {
            json_set(option, "slider_max", json_number(o.slider_max));
            json_set(option, "input_toggle", json_string(o.input_toggle));
        }
    }
    if (o.type == ::MOD_OPTION_ENUM) {
        JsonValue values = json_array();
        // The values list ends with a null pointer. Labels, when present, run parallel to it and
        // need an entry for each value; without them the id serves as the label.
        for (int32_t i = 0; o.values[i]; i++) {
            JsonValue value = json_object();
            json_set(value, "id", json_string(o.values[i]));
            json_set(value, "label", json_string(o.labels ? o.labels[i] : o.values[i]));
            json_push(values, std::move(value));
        }
        json_set(option, "values", std::move(values));
    }
    JsonValue default_value;
    // The default is JSON text, parsed so that its type survives: the text 5 becomes a number, not
    // a string.
    if (!parse(o.default_text, default_value, error)) return false;
    json_set(option, "default", std::move(default_value));
    return true;
}

bool mod_manifest(const builtin_mod& m, JsonValue& manifest, std::string& error) {
    manifest = json_object();
    json_set(manifest, "schema", json_number(1));
    json_set(manifest, "id", json_string(m.id));
    json_set(manifest, "name", json_string(m.name));
    json_set(manifest, "version", json_string(m.version));
    json_set(manifest, "description", json_string(m.description));
    json_set(manifest, "kind", json_string("builtin"));
    json_set(manifest, "requires_port", json_number(BUILTIN_MODS_INTERFACE));
    json_set(manifest, "applies", json_string(mods_applies(&m)));
    JsonValue options = json_array();
    for (int32_t k = 0; k < m.option_count; k++) {
        JsonValue option;
        if (!option_manifest(m.options[k], option, error)) {
            // Each level puts its own place in front of the parser's message: the option's id
            // here, then the mod's id in main.
            error = std::string("options[") + m.options[k].id + "]: " + error;
            return false;
        }
        json_push(options, std::move(option));
    }
    json_set(manifest, "options", std::move(options));
    // The options key is written even when its list is empty, but a mod without presets gets no
    // presets key at all.
    if (m.preset_count == 0) return true;
    JsonValue presets = json_array();
    for (int32_t k = 0; k < m.preset_count; k++) {
        const builtin_mod_preset& p = m.presets[k];
        JsonValue preset = json_object();
        json_set(preset, "id", json_string(p.id));
        json_set(preset, "name", json_string(p.name));
        if (p.description) json_set(preset, "description", json_string(p.description));
        JsonValue values;
        // One JSON text holds the preset's whole set of values; parsing it nests the values as
        // JSON instead of a quoted string.
        if (!parse(p.values, values, error)) {
            error = std::string("presets[") + p.id + "]: " + error;
            return false;
        }
        json_set(preset, "values", std::move(values));
        json_push(presets, std::move(preset));
    }
    json_set(manifest, "presets", std::move(presets));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 64;
    }
    const std::string root = argv[1];
    // The first failure ends the run with 1, and manifests written before it stay on disk.
    for (int32_t i = 0; i < mods_registry_count(); i++) {
        const builtin_mod& m = *mods_registry_at(i);
        const std::string dir = path_join(root, m.id);
        JsonValue manifest;
        std::string error;
        // The order matters: a registry text that does not parse is reported before this mod's
        // folder is made, and the folder has to exist before the file is written. All three steps
        // give their reason through the same error.
        if (!mod_manifest(m, manifest, error) || !create_directories(dir, &error) ||
            !write_file_atomic(path_join(dir, "mod.json"), json_dump(manifest), &error)) {
            std::fprintf(stderr, "mod-manifests: %s: %s\n", m.id, error.c_str());
            return 1;
        }
        // Reads from the folder and not from the value in memory, so the check covers the file as
        // written.
        const Mod read = mod_read(dir);
        if (!read.error.empty()) {
            std::fprintf(stderr, "mod-manifests: %s: the settings pages refuse it: %s\n", m.id, read.error.c_str());
            return 1;
        }
    }
    return 0;
}
