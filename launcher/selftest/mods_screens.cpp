// The self-test's Mods screens: a launcher whose game has the mod fixtures beside it and whose
// settings folder holds two data mods; a mod's key bound through the page's "Press an input"
// prompt, and the pictures of the page with each kind of mod.
#include <SDL3/SDL.h>

#include <memory>
#include <string>

#include "launcher/app.h"
#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "menu/page_mods.h"
#include "menu/pages_capture.h"
#include "settings/json_value.h"
#include "settings/mod_values.h"
#include "settings/paths.h"

namespace kestrune {

void selftest_mods_ui(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder) {
    const std::string screens = path_join(self_test_folder, "screens");
    const std::string settings_dir = path_join(self_test_folder, "modsui");
    AppOptions options;
    options.check_updates = false;
    options.game = selftest_mod_fixtures(path_join(self_test_folder, "modsui-game"));
    const std::string data_mods = path_join(settings_dir, "mods");
    selftest_write_manifest(data_mods, "hd_pack",
                            "{\"schema\": 1, \"id\": \"hd_pack\", \"name\": \"HD pack\", \"version\": \"1.0\", "
                            "\"kind\": \"data\",\n                  \"description\": \"A texture pack in the "
                            "settings directory.\", \"textures\": {}}");
    selftest_write_manifest(data_mods, "hd_pack_2",
                            R"({"schema": 1, "id": "hd_pack_2", "name": "Second pack", "kind": "data", "textures": {}})");

    auto app = std::make_unique<App>(window, renderer, SettingsDir{settings_dir, SETTINGS_DIR_CONFIG_DIR, ""}, options);
    SettingsPages& pages = app->pages;
    selftest_check(pages.mods.size() == 9 && pages.builtin_mods_dir == path_join(path_dir(options.game), "mods") &&
                       pages.data_mods_dir == data_mods && data_mod_ids(pages).size() == 2,
                   "the launcher finds the mods beside the game and the data mods in the settings directory");

    const auto picture = [&](const char* name) {
        selftest_run_frames(*app);
        app->frame(path_join(screens, name).c_str());
    };
    app->page = PAGE_MODS;
    pages_select_mod(pages, "fast_forward");
    picture("10-Mods-fast_forward.png");

    pages_capture_mod_binding(pages, "fast_forward", "toggle");
    selftest_pump_frame(*app);
    selftest_key_down(window, SDL_SCANCODE_X, SDL_KMOD_NONE);
    selftest_pump_frame(*app);
    selftest_key_up(window, SDL_SCANCODE_X, SDL_KMOD_NONE);
    selftest_run_frames(*app);
    const JsonValue saved = json_from_text(selftest_read_text(path_join(settings_dir, "settings.json")), nullptr);
    const JsonValue* mods = json_find_const(saved, "mods");
    const JsonValue* ff = mods != nullptr ? json_find_const(*mods, "fast_forward") : nullptr;
    const JsonValue* toggle = ff != nullptr ? json_find_const(*ff, "toggle") : nullptr;
    selftest_check(toggle != nullptr && json_equal(*toggle, json_string("X")) &&
                       json_find_const(*ff, "enabled") == nullptr,
                   "a mod's binding through the prompt is saved (and the mod stays off)");
    // X is also a default key of the pad's cross button: the page marks the binding as shared.
    selftest_two_frames(*app);
    app->frame(path_join(screens, "11-Mods-binding-conflict.png").c_str());

    pages_select_mod(pages, "every_type");
    picture("12-Mods-every-type.png");
    pages_select_mod(pages, "broken");
    picture("13-Mods-broken.png");
    pages_select_mod(pages, "presets");
    picture("14-Mods-presets.png");
    // The typed value above the slider's top, set without the page.
    const Mod* presets = pages_find_mod(pages, "presets");
    if (presets != nullptr && presets->presets.size() == 2)
        mod_preset_apply(pages.file.document, *presets, presets->presets[1]);
    picture("15-Mods-presets-typed.png");
    pages_select_mod(pages, "hd_pack_2");
    picture("16-Mods-data.png");

    selftest_check(app->status_message().empty(),
                   [&] { return "no error in the status bar: " + app->status_message(); });
}

}  // namespace kestrune
