// mod.json as both programs read it (the settings model's description, the game's data-mod
// scan and texture-pack loader), and the mod's values in a settings document as the pages
// change them: every default passes its own check, and a preset matches once applied.
#include <sys/stat.h>

#include <string>

#include "fuzz_support.h"
#include "port/data_mods.h"
#include "runtime/textures/texture_packs.h"
#include "settings/mod.h"
#include "settings/mod_values.h"
#include "settings/mods_dir.h"

using namespace kestrune;

namespace {

void change_values(const Mod& mod) {
    JsonValue document = json_object();
    mod_enabled_write(document, mod.id, true);
    FUZZ_CHECK(mod_enabled_read(document, mod.id));
    for (const ModOption& option : mod.options) {
        std::string reason;
        FUZZ_CHECK(mod_option_check(option, option.default_value, reason));
        FUZZ_CHECK(json_equal(mod_option_value(document, mod, option), option.default_value));
        mod_option_effective(document, mod, option);
        mod_option_toggle_state(document, mod, option);
        if (option.type == MOD_OPTION_BINDING) mod_option_binding(document, mod, option);
    }
    for (const ModPreset& preset : mod.presets) {
        mod_preset_apply(document, mod, preset);
        FUZZ_CHECK(mod_preset_matches(document, mod, preset));
    }
    for (const ModOption& option : mod.options) mod_option_clear(document, mod.id, option);
    mod_enabled_write(document, mod.id, false);
    FUZZ_CHECK(!json_find_const(document, "mods"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mkdir((fuzz_scratch_dir() + "/mods").c_str(), 0700);
    mkdir((fuzz_scratch_dir() + "/mods/fuzzed").c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file("mods/fuzzed/mod.json", data, size);
    const std::string mods = fuzz_scratch_dir() + "/mods";
    const Mod mod = mod_read(mods + "/fuzzed");
    if (mod.error.empty()) change_values(mod);
    mods_scan(mods, true);
    data_mods_scan(mods.c_str());
    data_mods_clear();
    texture_packs_load((mods + "/fuzzed").c_str());
    texture_packs_clear();
    return 0;
}
