// Pictures of the settings pages drawn by SDL's software renderer, written to a scratch folder
// of the test for a person to open (QLM_TEST_KEEP=1 keeps them): the Video page in the game, the Controls page with the
// capture dialog over it, and the Mods page narrow and wide.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "menu/page_controls.h"
#include "menu/page_mods.h"
#include "menu/page_video.h"
#include "menu/pages_capture.h"
#include "menu/ui_style.h"
#include "settings/json_value.h"
#include "support/page_picture.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

constexpr int FRAMES = 4;  // tables and the dialog take their sizes in the first frames

std::string picture_path(const char* name) { return make_scratch_dir() + "/" + name; }

// The mods of the Mods page's pictures: a built-in mod with presets and grouped options, one
// that cannot be used, and three texture packs.
void picture_mods(SettingsPages& pages) {
    Mod tune = test_mod("battle_pace", "Battle pace", "builtin");
    tune.version = "1.2";
    tune.description = "Shortens the waits of the battles and lets them run faster.";
    tune.requires_port = 2;
    ModOption speed = mod_option("speed", "Speed", MOD_OPTION_INT, json_number(3));
    speed.has_min = speed.has_max = true;
    speed.min = 1;
    speed.max = 10;
    speed.group = "Speed";
    ModOption turbo = mod_option("turbo", "Turbo", MOD_OPTION_BOOL, json_bool(false));
    turbo.group = "Speed";
    turbo.restart = true;
    ModOption mode = mod_option("mode", "Camera", MOD_OPTION_ENUM, json_string("calm"));
    mode.values = {{"calm", "Calm"}, {"wild", "Wild"}};
    ModOption keys = mod_option("keys", "Fast forward", MOD_OPTION_BINDING, json_string("F2"));
    tune.options = {mode, speed, turbo, keys};
    tune.presets = {{"fast", "Fast", "Speed 9 with turbo", {{"speed", json_number(9)}, {"turbo", json_bool(true)}}},
                    {"calm", "As it was", "", {{"speed", json_number(3)}}}};
    Mod broken = test_mod("broken_pack", "Broken pack", "data", "mod.json: line 3 column 1: expected a value");
    broken.dir = "/home/player/.config/quillmoor/mods/broken_pack";
    pages.mods = {tune, broken};
    for (const char* id : {"hd_sprites", "hd_fonts", "clean_menus"}) {
        Mod pack = test_mod(id, std::string("HD ") + id, "data");
        pack.dir = std::string("/home/player/.config/quillmoor/mods/") + id;
        pages.mods.push_back(pack);
    }
    pages.data_mods_dir = "/home/player/.config/quillmoor/mods";
    pages.selected_mod = "battle_pace";
    std::string error;
    pages.file.document = json_from_text(R"({"mods": {"battle_pace": {"enabled": true, "speed": 9, "turbo": true,
        "keys": ["F2", "P"]}, "hd_fonts": {"enabled": true}}, "mod_order": ["hd_fonts"]})", &error);
    ASSERT_EQ(error, "");
}

TEST(PagePictures, VideoPageInTheGame) {
    SettingsPages pages;
    pages_load(pages, settings_dir_with(""), "", "", true);
    pages.in_game = true;
    pages.on_screen_filter = ON_SCREEN_FILTER_2D;
    Settings::Video& video = pages.file.settings.video;
    video.renderer = "gpu";
    video.internal_scale = 3;
    video.refresh = 60;
    video.filter.filter = "crt";
    pages.file.settings.memcard2.inserted = false;

    PagePicture host(900, 1350, 1.0f);
    ASSERT_TRUE(host.ok()) << host.error();
    ASSERT_TRUE(host.write(picture_path("page_video.png"), [&] { page_video(pages); }, FRAMES)) << host.error();
    EXPECT_GT(host.count(UI_ACCENT), 0) << "the note, the headings and the on-screen mark";
}

TEST(PagePictures, ControlsPageWithTheCaptureDialog) {
    SettingsPages pages;
    // Pause's P is Triangle's too: its chip in the conflict colour, dimmed behind the dialog.
    pages.file.settings.input.keyboard["triangle"] = {"S", "P"};
    pages.controls_tab = "hotkeys";
    pages_capture_binding(pages, CAPTURE_TARGET_HOTKEY, "pause");
    pages_capture_event(pages, key_event(SDL_SCANCODE_LCTRL, true));
    pages_capture_event(pages, key_event(SDL_SCANCODE_P, true));

    constexpr int WIDTH = 900, HEIGHT = 620;
    PagePicture host(WIDTH, HEIGHT, 1.0f);
    ASSERT_TRUE(host.ok()) << host.error();
    ASSERT_TRUE(host.write(picture_path("page_controls_capture.png"), [&] { page_controls(pages); }, FRAMES))
        << host.error();
    EXPECT_GT(host.count(UI_ACCENT), 0) << "the chord held in the dialog, the chosen tab's line";
    // A corner of the page far from the dialog: its background under the modal's dim (black at
    // 0.45 once the dim has faded in).
    const ImVec4 page = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    const uint8_t* corner = &host.rgba()[(static_cast<size_t>(HEIGHT - 10) * WIDTH + WIDTH - 10) * 4];
    const float page_rgb[3] = {page.x, page.y, page.z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(corner[i], page_rgb[i] * 255.0f * 0.55f, 1.5f) << "the page is dimmed behind the dialog";
    }
}

TEST(PagePictures, ModsPageNarrowAndWide) {
    struct Case {
        const char* file;
        int width;
    } cases[] = {{"page_mods_narrow.png", 600}, {"page_mods_wide.png", 1100}};
    for (const Case& c : cases) {
        SettingsPages pages;
        picture_mods(pages);
        PagePicture host(c.width, 720, 1.0f);
        ASSERT_TRUE(host.ok()) << host.error();
        ASSERT_TRUE(host.write(picture_path(c.file), [&] { page_mods(pages); }, FRAMES)) << host.error();
        EXPECT_GT(host.count(UI_ACCENT), 0) << c.file;
    }
}

}}  // namespace
}  // namespace kestrune
