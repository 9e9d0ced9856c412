// settings.json through both readers: the game program's (as the in-game menu re-reads it,
// which checks what start-up checks and returns where start-up would end with status 64) and
// the settings model's. A file the model takes without a word the game reads too, and what
// the game then prints reads back into the model's same settings.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/mods.h"
#include "port/settings_reader.h"
#include "settings/mod_values.h"
#include "settings/settings_file.h"

using namespace kestrune;

namespace {

std::string dir, printed_dir;
std::vector<Mod> builtin;

// The game's built-in mods as the model describes mods, for the model's checks of their values.
std::vector<Mod> describe_builtin_mods() {
    std::vector<Mod> mods;
    for (int32_t i = 0; i < mods_registry_count(); i++) {
        const builtin_mod* m = mods_registry_at(i);
        Mod mod;
        mod.id = m->id;
        mod.kind = "builtin";
        for (int32_t k = 0; k < m->option_count; k++) {
            const builtin_mod_option& o = m->options[k];
            ModOption option;
            option.id = o.id;
            option.type = (ModOptionType)o.type;
            option.default_value = json_from_text(o.default_text, nullptr);
            option.has_min = option.has_max = option.type == kestrune::MOD_OPTION_INT || option.type == kestrune::MOD_OPTION_FLOAT;
            option.min = o.min;
            option.max = o.max;
            for (int v = 0; o.values && o.values[v]; v++) option.values.push_back({o.values[v], o.values[v]});
            mod.options.push_back(option);
        }
        mods.push_back(mod);
    }
    return mods;
}

// The model's verdict as the launcher shows it: the load's messages and the warnings of the
// built-in mods' stored values.
bool model_accepts(const SettingsFile& file) {
    if (file.state != SETTINGS_READ || !file.messages.empty()) return false;
    for (const Mod& mod : builtin)
        for (const ModOption& option : mod.options) {
            std::string warning;
            mod_option_stored_value(file.document, mod, option, &warning);
            if (!warning.empty()) return false;
        }
    return true;
}

std::string printed_settings() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    FUZZ_CHECK(out);
    port_settings_print(out, port_settings_get());
    fclose(out);
    std::string result(text, size);
    free(text);
    return result;
}

std::string dump_of(const Settings& settings) {
    JsonValue document = json_object();
    settings.to_json(document);
    return json_dump(document);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dir = fuzz_scratch_dir() + "/settings";
    printed_dir = fuzz_scratch_dir() + "/printed";
    mkdir(dir.c_str(), 0700);
    mkdir(printed_dir.c_str(), 0700);
    const char minimal[] = "{\"schema\": 1}";
    port_settings_load(fuzz_write_file("settings/settings.json", (const uint8_t*)minimal, sizeof minimal - 1).c_str());
    builtin = describe_builtin_mods();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file("settings/settings.json", data, size);
    SettingsFile file;
    file.load(dir);
    const bool accepted = model_accepts(file);
    const bool read = port_settings_reread() == 1;
    if (accepted) FUZZ_CHECK(read);
    if (!read) return 0;

    const std::string printed = printed_settings();
    fuzz_write_file("printed/settings.json", (const uint8_t*)printed.data(), printed.size());
    SettingsFile back;
    back.load(printed_dir);
    FUZZ_CHECK(back.state == SETTINGS_READ);
    if (!accepted) return 0;
    FUZZ_CHECK(back.messages.empty());
    // The game prints its paths made absolute against the settings file's folder, by its own
    // rule: only a leading "/" makes a path absolute on Linux, where the model, which also
    // serves other systems, takes a leading backslash or drive root as absolute too.
    Settings loaded = file.settings;
    auto as_the_game_resolves = [&](const std::string& path) { return path[0] == '/' ? path : dir + "/" + path; };
    if (!loaded.disc.path.empty()) loaded.disc.path = as_the_game_resolves(loaded.disc.path);
    for (MemoryCardSetting* card : {&loaded.memcard1, &loaded.memcard2})
        if (card->inserted) card->file = as_the_game_resolves(card->file);
    FUZZ_CHECK(dump_of(back.settings) == dump_of(loaded));
    return 0;
}
