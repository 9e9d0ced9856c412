// The status screens through the screen harness on synthetic files and tables: the page the
// field menu's choice opens and the field menu coming back when it ends, the option and card
// pages, the party order, using items, techniques, the region map with fast travel, and the
// party page with its equipment and skill pages; and pictures of the region map and of the
// equipment page with a preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/menu_screen_names.h"
#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "runtime/psyq/vram_images.h"
#include "src/main/field_screens.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/scroll_bar.h"
#include "src/ststatus/status_windows.h"
#include "src/ststatus/ststatus_80083654.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80087000.h"
#include "src/ststatus/ststatus_8008D000.h"
#include "src/ststatus/ststatus_80090000.h"
#include "src/ststatus/ststatus_80093000.h"
#include "src/ststatus/ststatus_80095000.h"
#include "src/ststatus/ststatus_80097000.h"
#include "src/ststatus/ststatus_80098000.h"
#include "support/picture_builder.h"
#include "support/status_map_tables.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

enum : uint32_t { SOUND_USED = 0x40014, SOUND_OPENS = 0x40019, SOUND_CLOSES = 0x4001A };
enum : int32_t { STATUS_MAP = 0x1000, FIELD_MAP = 0x0203 };

// The region map's pictures: the map (frame 0) on the picture at (640, 0), the area icons
// (12 x 12) on the one at (896, 256), the markers and cursors (6 x 6) on the one at (768, 256),
// all three with their palette at (320, 256).
struct map_pictures {
    screen_picture_set map, icons, marks;
    map_pictures() {
        map.image_x = 640, map.image_y = 0, map.palette_x = 320, map.palette_y = 256;
        map.frames = {{0, 250, 120}};
        icons.image_x = 896, icons.image_y = 256, icons.palette_x = 320, icons.palette_y = 256, icons.first_v = 128;
        for (uint8_t f = 0; f <= 37; f++) icons.frames.push_back({f, 12, 12});
        marks.image_x = 768, marks.image_y = 256, marks.palette_x = 320, marks.palette_y = 256, marks.first_v = 176;
        for (uint8_t f = 0; f <= 62; f++) marks.frames.push_back({f, 6, 6});
        marks.frames[59].w = 64; // the name box
        marks.frames[59].h = 12;
    }
    std::vector<uint8_t> data_file() { return entry_file({map.description(), icons.description(), marks.description()}); }
    std::vector<uint8_t> picture_file() const { return entry_file({map.tim(), icons.tim(), marks.tim()}); }
};

// Three creatures in the party: creature n has HP 40 + n of 100, MP 20 of 30, level 5 + n.
void party_of(int32_t members) {
    for (int32_t n = 0; n < 3; n++) {
        vexling_record& v = gamestate_data.creatures[n].vexling;
        memset(&v, 0, sizeof v);
        v.name[0] = (char)(0x41 + n);
        v.stats[0] = (int16_t)(5 + n);
        v.stats[2] = (int16_t)(40 + n);
        v.stats[3] = 100;
        v.stats[4] = 20;
        v.stats[5] = 30;
        gamestate_data.party[n] = n < members ? n : -1;
    }
}

// A number as the game's text holds it: digit d is d + 4.
std::string number(int32_t value) {
    std::string digits = std::to_string(value);
    for (char& c : digits) c = (char)(c - '0' + 4);
    return digits;
}

// Technique 185 in the first technique slot of creature 0's only set skill, with its cost,
// target kind and power; cleared by the destructor.
struct creature0_technique {
    uint8_t* record = records_techniques + (185 - 1) * STATUS_TECHNIQUE_BYTES;
    creature0_technique(int32_t cost, int32_t target, int32_t power) {
        vexling_record& v = gamestate_data.creatures[0].vexling;
        v.skills[0].id = 400;
        v.set_skills[0] = 400;
        v.set_skills[1] = v.set_skills[2] = -1;
        v.skills[0].state[5] = 185; // the first technique slot
        memset(record, 0, STATUS_TECHNIQUE_BYTES);
        record[0] = (uint8_t)cost;
        record[5] = (uint8_t)target;
        record[12] = (uint8_t)power;
    }
    ~creature0_technique() { memset(record, 0, STATUS_TECHNIQUE_BYTES); }
};

// The frames the party and equipment pages draw, at a size to see: the sheet's text box, stats
// panel, slot panel, item header, top frame, list row and scroll marks.
const screen_picture_frame sheet_panels[] = {{32, 256, 40}, {33, 120, 100}, {42, 100, 90}, {43, 100, 14},
                                             {44, 150, 20}, {49, 140, 12},  {50, 10, 8},   {51, 10, 8}};

// The pages' own pictures: the sheet (file 1028's description on file 1029's picture at
// (640, 256)) and the window frames (file 646 on the picture at (320, 0)), their palettes at
// (0, 496) and (16, 496). By default the sheet's frames are dots in the picture's last rows and
// file 646's frames all one part, leaving the rest of the picture to the region map's sets. For
// a picture to see, the walking portraits, the sheet's panels, file 646's title box and its
// prompt box's halves (9, and 8 160 pixels right of it, 160 x 56 each: the stand-in frame of the
// panels whose frames are not known) get their sizes, file 646's picture starts higher to hold
// them (below the tiny font's rows) and the region map's sets go unnamed, since they would share
// the sheet's texture places.
struct page_pictures {
    screen_picture_set sheet, windows;
    explicit page_pictures(bool to_see) {
        sheet.image_x = 640, sheet.image_y = 256, sheet.palette_x = 0, sheet.palette_y = 496;
        sheet.first_v = to_see ? 0 : 224;
        windows.image_x = 320, windows.image_y = 0, windows.palette_x = 16, windows.palette_y = 496;
        windows.first_v = to_see ? 112 : 208;
        for (uint8_t f = 0; f <= 60; f++) {
            screen_picture_frame frame = {f, 4, 4};
            if (to_see && f <= 28) frame = {f, 16, 16};
            for (const screen_picture_frame& panel : sheet_panels)
                if (to_see && panel.id == f) frame = panel;
            sheet.frames.push_back(frame);
            screen_picture_frame window = {f, 4, 4};
            if (to_see && f == 24) window = {f, 110, 20}; // the title box
            if (to_see && f == 9) window = {f, 160, 56};
            if (to_see && f == 8) window = {f, 160, 56, 160, 0};
            windows.frames.push_back(window);
        }
    }
};

struct status_run {
    map_pictures pictures;
    page_pictures pages;
    screen_harness h;

    // Opened for the choice and row from the map, with the party's first members. The overlay's
    // tables are filled once its first frame has loaded it (which restores its data). With
    // pictures_to_see the pages' frames get sizes to see (page_pictures).
    status_run(int32_t choice, int32_t row, int32_t from = FIELD_MAP, int32_t members = 3, bool pictures_to_see = false,
               bool numbered_labels = false)
        : pages(pictures_to_see), h(STATUS_MAP) {
        records_language = 0;
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        party_of(members);
        gamestate_data.return_map = from;
        records_field_menu_choice[0] = choice;
        records_field_menu_choice[1] = row;
        patches.fast_travel_active = 0;
        patches.tr_images = -1;
        // The labels, item names, technique names and descriptions, the regions' area names.
        const std::pair<int32_t, char> text_files[] = {{176, 'L'}, {106, 'I'}, {99, 'X'}, {78, 'X'}, {71, 'X'},
                                                       {162, 'T'}, {155, 'D'}, {120, 'X'}, {8, 'R'},  {1, 'S'}};
        for (const auto& [file, letter] : text_files)
            h.serve(file, numbered_labels && file == 176 ? screen_numbered_texts() : screen_lettered_texts(letter));
        if (pictures_to_see) {
            h.serve(646, entry_file({pages.windows.description()}));
            h.name_frames(pages.windows);
        } else {
            std::vector<sprite_frame> window_frames;
            for (uint8_t id = 0; id <= 60; id++) window_frames.push_back({id, 0, -1, {{0, 0, 0}}});
            h.serve(646, entry_file({sprite_bank_build({{0, 0, 8, 8, 0, 0, 0}}, window_frames)}));
        }
        h.serve(1028, entry_file({pages.sheet.description()}));
        h.name_frames(pages.sheet);
        h.serve(1029, entry_file({pages.sheet.tim()}));
        for (int32_t file : {1945, 1946, 1947, 1948}) // each region's data and pictures
            h.serve(file, file % 2 ? pictures.data_file() : pictures.picture_file());
        if (!pictures_to_see) {
            h.name_frames(pictures.map);
            h.name_frames(pictures.icons);
            h.name_frames(pictures.marks);
        }
        h.frame();
        status_map_tables_fill();
    }

    status_task_record* status() const {
        return h.scene() ? (status_task_record*)screen_place(h.scene(), 0) : nullptr;
    }
    task_object* page() const { return status() ? screen_place(&status()->task, STATUS_PLACE_PAGE) : nullptr; }
    task_object* menu() const { return status() ? screen_place(&status()->task, STATUS_PLACE_MENU) : nullptr; }
    template <typename T> T* page_as() const { return (T*)page(); }

    // Frames until the page is in the sub-state; whether it got there.
    bool run_to(int32_t substate, int32_t limit = 120) {
        for (int32_t n = 0; n < limit; n++) {
            if (page() && page()->state == 1 && page()->substate == substate) return true;
            h.frame();
        }
        return false;
    }
    // Circle on the using-items page's category: frames until its item list has opened; the
    // list, or null when none opened.
    task_object* open_item_list() {
        press(CIRCLE);
        for (int32_t n = 0; n < 40 && !screen_place(page(), STATUS_ITEMS_PLACE_LIST); n++) h.frame();
        task_object* list = screen_place(page(), STATUS_ITEMS_PLACE_LIST);
        for (int32_t n = 0; n < 20 && list && list->substate == 0; n++) h.frame();
        return list && list->substate != 0 ? list : nullptr;
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
    // Two frames pictured with the pages' palettes loaded, the picture's path (empty when it
    // could not be written). The stage's scrolling background (frame 29, a dot here) does not
    // cover the screen as the disc's does: the two draw buffers start black.
    std::string picture(const std::string& name) {
        screen_harness::load_palette(pages.sheet);
        screen_harness::load_palette(pages.windows);
        const vram_rect buffers = {0, 0, 320, 480};
        ClearImage(&buffers, 0, 0, 0);
        h.frames(2);
        const std::string path = make_scratch_dir() + "/" + name + ".ppm";
        return h.write_picture(path) ? path : std::string();
    }
    bool shown_since(size_t first, const std::string& text) const {
        for (size_t r = first; r < h.records.size(); r++)
            for (const auto& t : h.records[r].texts)
                if (t.text == text) return true;
        return false;
    }
};

// The items, categories and species a test put in the records, cleared: the category lists a
// test set point at its own arrays.
void records_tables_clear() {
    for (auto& list : records_categories) list = nullptr;
    memset(records_items, 0, sizeof records_items);
    records_item_count = 0;
    memset(records_species, 0, sizeof records_species);
    records_species_count = 0;
}

// Each test's game state and records are reset however it ends, a failed assertion too.
class StatusScreen : public ::testing::Test {
protected:
    void TearDown() override {
        records_tables_clear();
        memset(records_techniques, 0, sizeof records_techniques);
        memset(status_map_area_table, 0, sizeof status_map_area_table);
        memset(status_map_area_of_map, 0, sizeof status_map_area_of_map);
        memset(status_map_marker_positions, 0, sizeof status_map_marker_positions);
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        patches.fast_travel_active = 0;
        records_field_menu_choice[0] = records_field_menu_choice[1] = 0;
    }
};

TEST_F(StatusScreen, TheMenuChoiceOpensItsPage) {
    const struct {
        int32_t choice, row;
        task_main_fn page;
        const char* shows;
    } cases[] = {
        {6, 0, status_items_page_task, "row 0 choice 6: no page, using items"},
        {0, 0, status_items_page_task, "choice 0: using items"},
        {1, 1, status_order_page_task, "choice 1: the party order"},
        {2, 0, status_map_page_task, "choice 2: the region map"},
        {3, 1, status_techniques_page_task, "choice 3: techniques"},
        {5, 0, status_option_page_task, "row 0 choice 5: the option page"},
        {5, 1, status_cards_page_task, "row 1 choice 5: the card page"},
        {6, 1, status_option_page_task, "row 1 choice 6: the option page"},
    };
    for (const auto& c : cases) {
        status_run run(c.choice, c.row);
        for (int32_t n = 0; n < 30 && !run.page(); n++) run.h.frame();

        ASSERT_NE(run.page(), nullptr) << c.shows;
        EXPECT_EQ(run.page()->main_fn, c.page) << c.shows;
        EXPECT_EQ(run.menu(), nullptr) << c.shows;
    }
}

TEST_F(StatusScreen, CancellingThePartyPagesChooserEndsItAndTheFieldMenuComesBack) {
    status_run run(4, 0);
    ASSERT_TRUE(run.run_to(STATUS_PARTY_CHOOSING));
    EXPECT_EQ(run.page()->main_fn, status_party_page_task);
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    for (int32_t n = 0; n < 60 && !run.menu(); n++) run.h.frame();
    ASSERT_NE(run.menu(), nullptr);
    EXPECT_EQ(((fieldmenu_record*)run.menu())->cursor, 4) << "the field menu opens on the same choice";
    EXPECT_TRUE(screen_maps(run.h.records).empty());
}

TEST_F(StatusScreen, AnEndedPageBringsTheFieldMenuBackWithTheSameChoiceThenItsNextPage) {
    status_run run(5, 1); // the card page, which the field menu's sixth option opens
    gamestate_data.bag[FIELDMENU_EXTRA_ITEM] = 1;
    ASSERT_TRUE(run.run_to(STATUS_MENU_CHOOSING));
    run.press(CROSS);
    for (int32_t n = 0; n < 60 && !run.menu(); n++) run.h.frame();
    ASSERT_NE(run.menu(), nullptr);
    EXPECT_EQ(run.page(), nullptr);
    EXPECT_EQ(((fieldmenu_record*)run.menu())->cursor, 5);
    // The field menu takes its choice, ends, and the status screen opens that page.
    for (int32_t n = 0; n < 60 && run.menu()->substate != 3; n++) run.h.frame();
    run.press(UP);
    run.press(UP);
    run.press(CIRCLE);
    for (int32_t n = 0; n < 60 && !run.page(); n++) run.h.frame();
    ASSERT_NE(run.page(), nullptr);
    EXPECT_EQ(records_field_menu_choice[0], 3);
    EXPECT_EQ(run.page()->main_fn, status_techniques_page_task);
    EXPECT_TRUE(screen_maps(run.h.records).empty()) << "the status screen asks for no map itself";
}

TEST_F(StatusScreen, TheOptionPageStartsOffTheStoredValueAndStoresTheConfirmedOne) {
    const struct {
        const char* shows;
        uint8_t stored;
        std::vector<uint16_t> presses;
        int32_t start, after;
    } cases[] = {
        {"stored 1: the cursor starts on choice 0; confirming it stores 1", 1, {CIRCLE}, 0, 1},
        {"stored 0: the cursor starts on choice 1; confirming it stores 0", 0, {CIRCLE}, 1, 0},
        {"choice 0 from stored 0 stores 1", 0, {UP, CIRCLE}, 1, 1},
        {"choice 1 from stored 1 stores 0", 1, {DOWN, CIRCLE}, 0, 0},
        {"cancelling stores nothing", 1, {DOWN, CROSS}, 0, 1},
        {"cancelling stores nothing either way", 0, {UP, CROSS}, 1, 0},
    };
    for (const auto& c : cases) {
        status_run run(5, 0);
        gamestate_data.started = c.stored;
        ASSERT_TRUE(run.run_to(STATUS_MENU_CHOOSING)) << c.shows;
        EXPECT_EQ(run.page_as<status_menu_page>()->choice, c.start) << c.shows;
        for (uint16_t b : c.presses) run.press(b);
        for (int32_t n = 0; n < 60 && run.page(); n++) run.h.frame();
        EXPECT_EQ(run.page(), nullptr) << c.shows << ": the page ends";
        EXPECT_EQ(gamestate_data.started, c.after) << c.shows;
    }
}

// On screen, from the frame the menu fills on: the choice whose number is the stored byte is
// drawn in palette row 1, the other in row 0, so the cursor starts on the plain one (choice =
// 1 - byte); the rows stay where they are while the cursor moves. Entries 71 and 72 read "71"
// and "72": each choice's first glyph is code 11 ("7"), one pixel right of its window's place.
TEST_F(StatusScreen, TheOptionPageMarksTheChoiceNumberedByTheStoredByte) {
    const struct {
        const char* name;
        uint8_t stored;
        int32_t cursor;                  // where it starts
        std::array<int32_t, 2> rows;     // choices 0 and 1
    } cases[] = {
        {"status_option_page_stored_1", 1, 0, {0, 1}},
        {"status_option_page_stored_0", 0, 1, {1, 0}},
    };
    for (const auto& c : cases) {
        status_run run(5, 0, FIELD_MAP, 3, true, true);
        screen_font_show();
        gamestate_data.started = c.stored;
        ASSERT_TRUE(run.run_to(STATUS_MENU_CHOOSING)) << c.name;
        auto expect_choices = [&](const std::string& name, int32_t cursor) {
            const std::string path = run.picture(name);
            ASSERT_NE(path, "") << name;
            std::fprintf(stderr, "picture: %s\n", path.c_str());
            std::vector<screen_pixel> pixels;
            for (int32_t k = 0; k < 2; k++) {
                const std::vector<int> glyph = screen_glyph_rgb(11, c.rows[(size_t)k]);
                pixels.push_back({k ? "choice 1's first glyph" : "choice 0's first glyph", 198, 62 + 14 * k, glyph[0],
                                  glyph[1], glyph[2]});
            }
            const std::vector<int> mark = screen_glyph_rgb(4, 0);
            pixels.push_back({"the cursor", 185, 62 + 14 * cursor, mark[0], mark[1], mark[2]});
            screen_expect_pixels(path, pixels);
        };
        expect_choices(c.name, c.cursor);
        run.h.frames(20);
        run.press(c.cursor ? UP : DOWN);
        run.h.frames(10);
        expect_choices(std::string(c.name) + "_moved", 1 - c.cursor);
    }
}

// The status pages' windows open over their 10 frames under every fast-transitions setting:
// the option page's menu fills as late with fast or instant transitions as without.
TEST_F(StatusScreen, ThePagesWindowsOpenOverTheirFramesWhateverTheFastTransitionsSetting) {
    auto frames_to_menu = [](int32_t setting) {
        status_run run(5, 0, FIELD_MAP, 1);
        patches.fast_transitions_speed = setting;
        for (int32_t n = 0; n < 30 && !run.page(); n++) run.h.frame();
        int32_t frames = 0;
        while (frames < 120 && !(run.page() && run.page()->substate == STATUS_MENU_CHOOSING)) {
            run.h.frame();
            frames++;
        }
        patches.fast_transitions_speed = 0;
        return frames;
    };
    const int32_t normal = frames_to_menu(0);
    EXPECT_GE(normal, 11) << "an opening of 10 frames ends on its eleventh step";
    EXPECT_EQ(frames_to_menu(1), normal) << "fast";
    EXPECT_EQ(frames_to_menu(2), normal) << "instant";
}

TEST_F(StatusScreen, HoldingDownRepeatsOnTheCardPageButNotOnTheOptionPage) {
    const struct {
        const char* shows;
        int32_t choice, row;
        uint8_t stored;
        int32_t after;
        size_t cursor_sounds;
    } cases[] = {
        {"the card page moves on the repeat pulse", 5, 1, 0, 1, 1},
        {"the option page takes new presses only", 5, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        status_run run(c.choice, c.row);
        gamestate_data.started = c.stored;
        // Down is held from before the menu is ready: never a new press there.
        for (int32_t n = 0; n < 40; n++) run.h.frame({DOWN});
        ASSERT_TRUE(run.page() && run.page()->substate == STATUS_MENU_CHOOSING) << c.shows;
        for (int32_t n = 0; n < 60; n++) run.h.frame({DOWN});
        EXPECT_EQ(run.page_as<status_menu_page>()->choice, c.after) << c.shows;
        size_t moves = 0;
        for (const auto& r : run.h.records) moves += (size_t)std::count(r.sounds.begin(), r.sounds.end(), SOUND_CURSOR);
        EXPECT_EQ(moves, c.cursor_sounds) << c.shows;
    }
}

TEST_F(StatusScreen, TheCardPageRequestsTheAlbumOrTheDeckEditorAfterAFadeOrEndsOnCancel) {
    const struct {
        const char* shows;
        std::vector<uint16_t> presses;
        std::vector<screen_map_request> maps;
    } cases[] = {
        {"choice 0: the card album", {CIRCLE}, {{0x1200, 0}}},
        {"choice 1: the deck editor", {DOWN, CIRCLE}, {{0x0400, 0}}},
        {"cancel: no map change", {CROSS}, {}},
    };
    for (const auto& c : cases) {
        status_run run(5, 1);
        ASSERT_TRUE(run.run_to(STATUS_MENU_CHOOSING)) << c.shows;
        size_t first = run.h.records.size();
        for (uint16_t b : c.presses) run.press(b);
        int32_t frames = 0;
        for (; frames < 60 && screen_maps(run.h.records).empty() && run.page(); frames++) run.h.frame();
        EXPECT_EQ(screen_maps(run.h.records), c.maps) << c.shows;
        std::vector<screen_fade> fades;
        for (size_t r = first; r < run.h.records.size(); r++)
            fades.insert(fades.end(), run.h.records[r].fades.begin(), run.h.records[r].fades.end());
        if (c.maps.empty()) {
            EXPECT_TRUE(fades.empty()) << c.shows;
            EXPECT_EQ(run.page(), nullptr) << c.shows << ": the page ended";
        } else {
            ASSERT_EQ(fades.size(), 1u) << c.shows;
            EXPECT_EQ(fades[0].direction, 0) << c.shows << ": a fade-out";
            EXPECT_EQ(fades[0].step, 0xFF00 / 10) << c.shows << ": over 10 frames";
            EXPECT_GE(frames, 10) << c.shows << ": the map waits for the fade";
        }
    }
}

TEST_F(StatusScreen, PartyOrderExchangesTwoChosenSlots) {
    const struct {
        const char* shows;
        int32_t members;
        std::vector<uint16_t> presses;
        std::vector<int32_t> party;
        bool ends;
    } cases[] = {
        {"slots 0 and 2", 3, {CIRCLE, DOWN, CIRCLE}, {2, 1, 0}, false},
        {"slots 0 and 1: the second cursor starts after the first", 3, {CIRCLE, CIRCLE}, {1, 0, 2}, false},
        {"the first cursor wraps upwards; the second wraps past the end", 3, {UP, CIRCLE, DOWN, CIRCLE}, {0, 2, 1}, false},
        {"two members: the second cursor has one place", 2, {CIRCLE, DOWN, DOWN, UP, CIRCLE}, {1, 0, -1}, false},
        {"cancelling the second choice changes nothing", 3, {CIRCLE, DOWN, CROSS}, {0, 1, 2}, false},
        {"one member: Circle does nothing", 1, {CIRCLE, DOWN, CIRCLE}, {0, -1, -1}, false},
        {"one member: Cross closes the page", 1, {CIRCLE, CROSS}, {0, -1, -1}, true},
        {"Cross closes the page", 3, {CROSS}, {0, 1, 2}, true},
    };
    for (const auto& c : cases) {
        status_run run(1, 0, FIELD_MAP, c.members);
        int32_t ready = c.members > 1 ? STATUS_ORDER_FIRST : STATUS_ORDER_ALONE;
        ASSERT_TRUE(run.run_to(ready)) << c.shows;
        for (uint16_t b : c.presses) run.press(b);
        for (int32_t n = 0; n < 30; n++) run.h.frame();
        EXPECT_EQ(std::vector<int32_t>(gamestate_data.party, gamestate_data.party + 3), c.party) << c.shows;
        EXPECT_EQ(run.page() == nullptr, c.ends) << c.shows;
    }
}

// The party order page on screen, with the labels in digits and the font made to show: the
// hint (entry 17, then 18 for the second choice, 17 again) and the message (entry 15); each
// row's name (creature n's is glyph 6 + 2n) and walking portrait; while the rows of slots 0
// and 2 slide into each other's place their windows are blank and their portraits move; after
// it both rows show their new creatures.
TEST_F(StatusScreen, ThePartyOrderPagesTextsRowsAndSlideOnScreen) {
    status_run run(1, 0, FIELD_MAP, 3, true, true);
    screen_font_show();
    for (int32_t n = 0; n < 3; n++) {
        vexling_record& v = gamestate_data.creatures[n].vexling;
        memset(v.name, 0, sizeof v.name);
        v.name[0] = (char)(6 + 2 * n);
    }
    ASSERT_TRUE(run.run_to(STATUS_ORDER_FIRST));
    screen_harness::load_palette(run.pages.sheet);
    screen_harness::load_palette(run.pages.windows);
    auto* p = run.page_as<status_order_page>();
    // The picture of the next frame, drawn into cleared buffers (nothing moving leaves a trail).
    auto picture = [&](const std::string& name, const std::function<void()>& after_drawing = nullptr) {
        const vram_rect buffers = {0, 0, 320, 480};
        ClearImage(&buffers, 0, 0, 0);
        run.h.frame();
        if (after_drawing) after_drawing();
        run.h.frame();
        const std::string path = make_scratch_dir() + "/" + name + ".ppm";
        EXPECT_TRUE(run.h.write_picture(path)) << path;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        return path;
    };
    // A text's second glyph: the first (code 5, "1") is 3 wide, and a glyph stands one pixel
    // right of the pen, which moves by 4.
    auto second_digit = [](const char* what, int32_t x, int32_t y, int32_t digit) {
        const std::vector<int> c = screen_glyph_rgb(4 + digit, 0);
        return screen_pixel{what, x + 6, y + 4, c[0], c[1], c[2]};
    };
    auto name = [](int32_t row, int32_t creature) {
        const std::vector<int> c = screen_glyph_rgb(6 + 2 * creature, 0);
        return screen_pixel{"a row's name", 56, 23 + STATUS_ROW_STEP * row, c[0], c[1], c[2]};
    };
    auto blank = [](int32_t row) {
        return screen_pixel{"a blank row's name", 56, 23 + STATUS_ROW_STEP * row, 0, 0, 0};
    };
    // The portraits (16 x 16 at (107, 19 + 46 x row)): creature 0 walks through frames 7 to
    // 10, creature 2 through 11 to 13, each filled with index frame % 14 + 1 of palette row 0.
    auto portrait_of = [&](const std::string& path, int32_t y) {
        const std::vector<int> c = read_ppm(path).at(115, y + 8);
        for (int32_t f = 7; f <= 13; f++) {
            const int32_t i = f % 14 + 1;
            if (c == std::vector<int>{i & 1 ? 255 : 82, i & 2 ? 255 : 57, i & 4 ? 255 : 123}) return f <= 10 ? 0 : 2;
        }
        return -1;
    };

    std::string path = picture("party_order_first_choice");
    screen_expect_pixels(path, {second_digit("the hint, entry 17", 20, 198, 7),
                                second_digit("the message, entry 15", 20, 212, 5), name(0, 0), name(1, 1), name(2, 2)});
    EXPECT_EQ(portrait_of(path, 19), 0);
    EXPECT_EQ(portrait_of(path, 19 + 2 * STATUS_ROW_STEP), 2);

    run.press(CIRCLE);
    run.press(DOWN);
    ASSERT_EQ(p->task.substate, STATUS_ORDER_SECOND);
    ASSERT_EQ(p->second, 2);
    path = picture("party_order_second_choice");
    screen_expect_pixels(path, {second_digit("the hint, entry 18", 20, 198, 8), name(0, 0), name(2, 2)});

    std::vector<uint32_t> sounds = run.press(CIRCLE);
    EXPECT_EQ(sounds, (std::vector<uint32_t>{STATUS_SOUND_LIST_CONFIRM, 0x40019})) << "the slide starts with its sound";
    ASSERT_EQ(p->task.substate, STATUS_ORDER_SLIDING);
    while (p->task.substate == STATUS_ORDER_SLIDING && p->slide.value < 1024) run.h.frame();
    int32_t value = 0;
    path = picture("party_order_sliding", [&] { value = p->slide.value; });
    ASSERT_GT(value, 0);
    ASSERT_LT(value, 4096);
    const int32_t shift = 2 * STATUS_ROW_STEP * value / 4096;
    screen_expect_pixels(path, {second_digit("the hint, entry 17 again", 20, 198, 7), blank(0), name(1, 1), blank(2)});
    EXPECT_EQ(portrait_of(path, 19 + shift), 0) << "slot 0's portrait moves down by " << shift;
    EXPECT_EQ(portrait_of(path, 19 + 2 * STATUS_ROW_STEP - shift), 2) << "slot 2's portrait moves up by " << shift;
    EXPECT_EQ(portrait_of(path, 19), -1) << "slot 0's place left";

    for (int32_t n = 0; n < 20 && p->task.substate != STATUS_ORDER_FIRST; n++) run.h.frame();
    ASSERT_EQ(p->task.substate, STATUS_ORDER_FIRST);
    EXPECT_EQ(std::vector<int32_t>(gamestate_data.party, gamestate_data.party + 3), (std::vector<int32_t>{2, 1, 0}));
    path = picture("party_order_exchanged");
    screen_expect_pixels(path, {second_digit("the hint, entry 17", 20, 198, 7), name(0, 2), name(1, 1), name(2, 0)});
    EXPECT_EQ(portrait_of(path, 19), 2) << "slot 0 walks as creature 2";
    EXPECT_EQ(portrait_of(path, 19 + 2 * STATUS_ROW_STEP), 0) << "slot 2 walks as creature 0";
}

TEST_F(StatusScreen, UsingItemsOnTheParty) {
    static uint8_t potion[8] = {1, 1, 30, 0, 0};  // kind 1: 30 HP
    static uint8_t tonic[8] = {1, 4, 5, 0, 0};    // kind 4: stat 6 up by 1 to 5
    static uint16_t list1[] = {60, 61, 0}, empty[] = {0};
    const struct {
        const char* shows;
        int32_t members;
        int32_t owned;
        std::vector<uint16_t> presses;
        std::vector<std::string> seen; // texts shown, in order
        int32_t hp_member0, hp_member1, owned_after;
        int32_t substate;
        int16_t hp_member1_before = 41;
        std::string number = ""; // the message's, when it shows one
    } cases[] = {
        {"a category without items shows entry 100 + cursor and keeps the cursor", 3, 1, {DOWN, CIRCLE},
         {"L28", "L101"}, 40, 41, 1, STATUS_ITEMS_CATEGORY},
        {"the potion on member 1", 3, 2, {CIRCLE, CIRCLE, DOWN, CIRCLE}, {"L83"}, 40, 71, 1, STATUS_ITEMS_RESULT},
        {"after the last one, Circle returns to the category choice", 3, 1, {CIRCLE, CIRCLE, CIRCLE, CIRCLE},
         {"L83"}, 70, 41, 0, STATUS_ITEMS_CATEGORY},
        {"with one member the member cursor cannot move", 1, 2, {CIRCLE, CIRCLE, DOWN, DOWN, CIRCLE}, {"L83"}, 70, 41, 1,
         STATUS_ITEMS_RESULT},
        {"the potion bringing member 1 exactly to its max HP: entry 83 with the amount", 3, 2,
         {CIRCLE, CIRCLE, DOWN, CIRCLE}, {"L83"}, 40, 100, 1, STATUS_ITEMS_RESULT, 70, number(30)},
    };
    for (const auto& c : cases) {
        status_run run(0, 0, FIELD_MAP, c.members);
        records_item_count = RECORDS_ITEMS;
        records_items[60 - 1] = {potion, 0, 0, 1, 1};
        records_items[61 - 1] = {tonic, 0, 0, 1, 1};
        records_categories[0] = empty;
        records_categories[1] = list1;
        for (int32_t n = 2; n < 5; n++) records_categories[n] = empty;
        gamestate_data.bag[60] = (uint8_t)c.owned;
        gamestate_data.creatures[1].vexling.stats[2] = c.hp_member1_before;
        ASSERT_TRUE(run.run_to(STATUS_ITEMS_CATEGORY)) << c.shows;
        size_t first = run.h.records.size();
        // Frames after each press for the rows to open again, one after another.
        for (uint16_t b : c.presses) {
            run.press(b);
            for (int32_t n = 0; n < 40; n++) run.h.frame();
        }
        size_t at = first;
        for (const std::string& t : c.seen) {
            bool found = false;
            for (; at < run.h.records.size() && !found; at++)
                for (const auto& r : run.h.records[at].texts) found = found || r.text == t;
            EXPECT_TRUE(found) << c.shows << ": " << t;
        }
        EXPECT_EQ(gamestate_data.creatures[0].vexling.stats[2], c.hp_member0) << c.shows;
        EXPECT_EQ(gamestate_data.creatures[1].vexling.stats[2], c.hp_member1) << c.shows;
        EXPECT_EQ(gamestate_data.bag[60], c.owned_after) << c.shows;
        ASSERT_NE(run.page(), nullptr) << c.shows;
        EXPECT_EQ(run.page()->substate, c.substate) << c.shows;
        if (c.number.empty()) continue;
        const screen_text* message = screen_last_text(run.h, run.page(), STATUS_ITEMS_PLACE_MESSAGE);
        ASSERT_NE(message, nullptr) << c.shows;
        ASSERT_FALSE(message->inserts.empty()) << c.shows;
        EXPECT_EQ(message->inserts[0], c.number) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, run.page(), STATUS_ITEMS_PLACE_ROWS + (int32_t)STATUS_ROW_WINDOWS + 7),
                  number(c.hp_member1))
            << c.shows << ": row 1's HP";
    }
}

// The item list's cursor stands at (30 + 131 x (i mod 2), 37 + 14 x ((i mod 16) / 2)) for the
// item of index i: its glyph (the font's first, code 4's colour in the font made to show) one
// pixel right of that place.
TEST_F(StatusScreen, TheItemListsCursorStandsAtTheIndexsPlace) {
    static uint8_t potion[8] = {1, 1, 30, 0, 0};
    static uint16_t list1[] = {60, 61, 62, 0}, empty[] = {0};
    status_run run(0, 0, FIELD_MAP, 3, true);
    records_item_count = RECORDS_ITEMS;
    for (int32_t id = 60; id <= 62; id++) {
        records_items[id - 1] = {potion, 0, 0, 1, 1};
        gamestate_data.bag[id] = 1;
    }
    for (auto& cat : records_categories) cat = empty;
    records_categories[1] = list1;
    screen_font_show();
    ASSERT_TRUE(run.run_to(STATUS_ITEMS_CATEGORY));
    task_object* list = run.open_item_list();
    ASSERT_NE(list, nullptr);
    const std::vector<int> cursor = screen_glyph_rgb(4, 0);
    const struct {
        const char* name;
        std::vector<uint16_t> presses;
        int32_t x, y;
    } places[] = {{"item_list_cursor_0", {}, 30, 37}, {"item_list_cursor_1", {RIGHT}, 161, 37},
                  {"item_list_cursor_2", {LEFT, DOWN}, 30, 51}};
    for (const auto& at : places) {
        for (uint16_t b : at.presses) run.press(b);
        const std::string path = run.picture(at.name);
        ASSERT_NE(path, "");
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        screen_expect_pixels(path, {{"the cursor", at.x + 1, at.y + 4, cursor[0], cursor[1], cursor[2]}});
    }
}

TEST_F(StatusScreen, ATechniqueBeyondTheUsersMpIsNotUsedAndOpensNoTargetPrompt) {
    status_run run(3, 0);
    const vexling_record& v = gamestate_data.creatures[0].vexling;
    creature0_technique technique(21, STATUS_TARGET_ONE, 2); // cost 21 > MP 20
    ASSERT_TRUE(run.run_to(STATUS_TECH_USER));
    run.press(CIRCLE);
    ASSERT_TRUE(run.run_to(STATUS_TECH_CHOICE, 5));
    size_t first = run.h.records.size();
    run.press(CIRCLE);
    EXPECT_EQ(run.page()->substate, STATUS_TECH_SHORT) << "no target prompt";
    EXPECT_TRUE(run.shown_since(first, "L105"));
    EXPECT_FALSE(run.shown_since(first, "L43"));
    EXPECT_EQ(v.stats[4], 20);
    run.press(CIRCLE);
    EXPECT_EQ(run.page()->substate, STATUS_TECH_CHOICE) << "Circle clears the message";
}

// Where the player's marker (frames 53 to 55 with the cursor left of it, 59 to 61 right of it)
// is drawn in the frame the page drew last. Frame 59 is also the name box, at x 16, and the
// last of the hover cursor's frames 56 to 59, drawn on the hovered area's centre.
std::vector<std::pair<int32_t, int32_t>> player_markers(const screen_frame_record& r, const status_map_task* m) {
    std::vector<screen_draw> draws = r.draws;
    if (m->hovered) {
        const status_map_area& a = status_map_area_table[m->hovered];
        const int32_t x = a.x + 12 + m->offset_x, y = a.y + 12 + m->offset_y;
        auto hover = std::find_if(draws.begin(), draws.end(), [&](const screen_draw& d) {
            return d.frame == 56 + m->cursor_step && d.x == x && d.y == y;
        });
        if (hover != draws.end()) draws.erase(hover);
    }
    std::vector<std::pair<int32_t, int32_t>> at;
    for (const screen_draw& d : draws)
        if ((d.frame >= 53 && d.frame <= 55) || (d.frame >= 59 && d.frame <= 61 && d.x != 16)) at.push_back({d.x, d.y});
    return at;
}

TEST_F(StatusScreen, ARegionMapOpenedFromAboveTheRegionsShowsRegionOneWithoutAPlayerMarker) {
    // Region 1's map 0x270 (area 1) and region 0's 0x203 (area 4) are visited.
    status_run run(2, 0, 0x02E0);
    gamestate_flags.gamestate_flag_set(0x2000 | 0x70, 1);
    gamestate_flags.gamestate_flag_set(0x2000 | 0x03, 1);
    ASSERT_TRUE(run.run_to(0));
    run.h.frame();
    auto* m = run.page_as<status_map_task>();
    EXPECT_EQ(m->region, 1);
    EXPECT_EQ(m->picture_file, 1948);
    EXPECT_EQ(m->data_file, 1947);
    EXPECT_EQ(m->marker_region, -1) << "no player marker";
    std::vector<int32_t> visited;
    for (int32_t i = 1; i <= STATUS_MAP_LAST_AREA; i++)
        if (m->visited[i]) visited.push_back(i);
    EXPECT_EQ(visited, std::vector<int32_t>{1}) << "the flags of 0x270 to 0x2D6";
    run.h.frame();
    EXPECT_TRUE(player_markers(run.h.records.back(), m).empty()) << "no player marker is drawn";
}

// From area 4's centre (186, 91), the cursor at the middle: 17 presses right scroll the map
// 34 pixels and 9 up move the cursor 18, to (220, 73) on the map, inside area 5 at (208, 61);
// then Circle.
std::vector<uint16_t> to_area5() {
    std::vector<uint16_t> presses(17, RIGHT);
    presses.insert(presses.end(), 9, UP);
    presses.push_back(CIRCLE);
    return presses;
}

// Square to region 1, where the cursor stays at (220, 73) on the map after the presses to area
// 5; Circle travels there; then the squares.
std::vector<uint16_t> in_region1_to_area5_then(int32_t squares) {
    std::vector<uint16_t> presses{SQUARE};
    for (uint16_t b : to_area5()) presses.push_back(b);
    presses.insert(presses.end(), (size_t)squares, SQUARE);
    return presses;
}
std::vector<uint16_t> to_area5_then_square_twice() {
    std::vector<uint16_t> presses = to_area5();
    presses.insert(presses.end(), {SQUARE, SQUARE});
    return presses;
}


TEST_F(StatusScreen, FastTravelWithAndWithoutTheMod) {
    const struct {
        const char* shows;
        int32_t mod;
        std::vector<uint16_t> presses;
        int32_t region, marker_region, marker_x;
        bool travelled, ends;
        int32_t resume_map = 0x262; // the hook's resume map of area 4 in region 0
    } cases[] = {
        {"without the mod Circle does nothing", 0, {CIRCLE}, 0, 0, 186, false, false},
        {"without the mod Square does nothing", 0, {SQUARE}, 0, 0, 186, false, false},
        {"without the mod Cross ends the page", 0, {CROSS}, 0, 0, 186, false, true},
        {"with the mod Cross ends the page", 1, {CROSS}, 0, 0, 186, false, true},
        {"with the mod Circle on the hovered area travels there", 1, {CIRCLE}, 0, 0, 186, true, false},
        {"Circle on another visited area moves the marker there", 1, to_area5(), 0, 0, 220, true, false, 0x264},
        {"Square switches to the other region without the marker", 1, {SQUARE}, 1, 0, 186, false, false},
        {"Square twice brings the first region and its marker back", 1, {SQUARE, SQUARE}, 0, 0, 186, false, false},
        {"after travelling, Square twice brings the marker back to the opened-from area", 1,
         to_area5_then_square_twice(), 0, 0, 186, true, false, 0x264},
        {"travelling in the other region shows no marker there", 1, in_region1_to_area5_then(0), 1, 0, 220, true,
         false, 0x2CC},
        {"after travelling in the other region Square shows the marker on the opened-from area", 1,
         in_region1_to_area5_then(1), 0, 0, 186, true, false, 0x2CC},
    };
    for (const auto& c : cases) {
        status_run run(2, 0, FIELD_MAP); // area 4 at (174, 79): the marker at (186, 91)
        patches.fast_travel_active = c.mod;
        gamestate_flags.gamestate_flag_set(0x2000 | 0x03, 1);
        gamestate_flags.gamestate_flag_set(0x2000 | 0x04, 1); // area 5
        gamestate_flags.gamestate_flag_set(0x2000 | 0x71, 1); // region 1's area 2
        gamestate_flags.gamestate_flag_set(0x2000 | 0x74, 1); // region 1's area 5
        ASSERT_TRUE(run.run_to(0));
        run.h.frame();
        auto* m = run.page_as<status_map_task>();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->hovered, 4) << c.shows << ": the cursor starts on the opened-from area";
        EXPECT_TRUE(run.shown_since(0, "R4")) << c.shows << ": its name from region 0's text file";
        std::vector<uint32_t> sounds;
        for (uint16_t b : c.presses) {
            std::vector<uint32_t> s = run.press(b);
            sounds.insert(sounds.end(), s.begin(), s.end());
        }
        run.h.frame();
        EXPECT_EQ(run.page() == nullptr, c.ends) << c.shows;
        if (c.ends) {
            EXPECT_EQ(sounds, std::vector<uint32_t>{SOUND_CANCEL}) << c.shows;
            continue;
        }
        EXPECT_EQ(m->region, c.region) << c.shows;
        EXPECT_EQ(m->marker_region, c.marker_region) << c.shows;
        EXPECT_EQ(m->marker_x, c.marker_x) << c.shows;
        // Drawn on the opened-from region only; area 4's centre is (186, 91), area 5's (220, 73).
        const int32_t marker_y = c.marker_x == 186 ? 91 : 73;
        using places = std::vector<std::pair<int32_t, int32_t>>;
        places marker;
        if (c.region == c.marker_region) marker.push_back({c.marker_x + m->offset_x, marker_y + m->offset_y});
        EXPECT_EQ(player_markers(run.h.records.back(), m), marker) << c.shows;
        std::vector<int32_t> visited;
        for (int32_t i = 1; i <= STATUS_MAP_LAST_AREA; i++)
            if (m->visited[i]) visited.push_back(i);
        const std::vector<int32_t> expected = c.region == 0 ? std::vector<int32_t>{4, 5} : std::vector<int32_t>{2, 5};
        EXPECT_EQ(visited, expected) << c.shows;
        bool travel_sound = std::count(sounds.begin(), sounds.end(), SOUND_CONFIRM) == 1;
        EXPECT_EQ(travel_sound, c.travelled) << c.shows;
        EXPECT_EQ(gamestate_data.return_map, c.travelled ? c.resume_map : FIELD_MAP) << c.shows;
    }
}

TEST_F(StatusScreen, TheRegionMapPicture) {
    status_run run(2, 0, FIELD_MAP);
    gamestate_data.game_mode = 7; // stage 1: markers 1 to 5 and 7 to 12
    for (int32_t low : {0x00, 0x01, 0x03, 0x08}) gamestate_flags.gamestate_flag_set(0x2000 | low, 1);
    ASSERT_TRUE(run.run_to(0));
    for (int32_t n = 0; n < 8; n++) run.h.frame({LEFT});
    run.h.frame();
    run.h.frame();
    const std::string path = make_scratch_dir() + "/status_region_map.ppm";
    ASSERT_TRUE(run.h.write_picture(path));
    const screen_frame_record& r = run.h.records[run.h.records.size() - 2];
    std::vector<int32_t> icons, marks;
    for (const auto& d : r.draws) {
        if (d.w == 12) icons.push_back(d.frame);
        if (d.w == 6) marks.push_back(d.frame);
    }
    std::sort(icons.begin(), icons.end());
    EXPECT_EQ(icons, (std::vector<int32_t>{1, 2, 4, 8})) << "the visited areas' icons (areas 1, 2, 4 and 9)";
    for (int32_t marker : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11})
        EXPECT_NE(std::find(marks.begin(), marks.end(), marker), marks.end()) << "stage 1's marker " << marker + 1;
}

// The party page's member: creature 1 in party slot 1, with two set skills (12 and 14, 14
// active), stat 6 reduced, item 40 worn in slot 0 and items 41 (wearable) and 42
// (another creature's) owned for it; stat 8 above 999; experience 1234.
struct party_page_fixture {
    std::array<uint8_t, 16> data[3] = {};
    uint16_t slot0_list[4] = {41, 42, 40, 0};
    uint16_t empty[1] = {0};
    std::array<uint8_t, 16> wearable = {};
    uint16_t long_list[12] = {};

    party_page_fixture() {
        vexling_record& v = gamestate_data.creatures[1].vexling;
        v.stats[1] = 77;
        v.stats[6] = 100;
        v.stats[8] = 1500;
        v.stats[7] = 50;
        v.reductions[0] = 1; // stat 6 is drawn reduced
        v.skills[0].id = 12;
        v.skills[0].learned = 4;
        v.skills[1].id = 14;
        v.skills[1].learned = 9;
        // Skill 12's technique slots: 5 in slot 1 and 7 in slot 4.
        v.skills[0].state[7] = 5; // the slots begin 5 bytes into state
        v.skills[0].state[13] = 7;
        v.set_skills[0] = 12;
        v.set_skills[1] = 14;
        v.set_skills[2] = -1;
        v.equipped[0] = 40;
        v.experience = 1234;
        gamestate_data.creatures[1].active_skill = 14;
        const uint8_t users[3] = {0xFF, 0xFF, 0x01};
        const int16_t bonus[3] = {5, 20, 1}; // to stat 6
        for (int32_t k = 0; k < 3; k++) {
            data[k][ITEM_DATA_CATEGORY] = 4;
            data[k][ITEM_DATA_USERS] = users[k];
            data[k][10] = (uint8_t)bonus[k];
            records_items[40 + k - 1] = {data[k].data(), 0, 0, 3, 2};
        }
        records_item_count = RECORDS_ITEMS;
        for (auto& list : records_categories) list = empty;
        records_categories[2] = slot0_list;
        gamestate_data.bag[41] = 2;
        gamestate_data.bag[42] = 1;
        gamestate_data.equipped[40] = 1;
        // Species: the base species of creature 1 at position 1 (name 7); skills 12 and 14.
        memset(records_species, 0, sizeof records_species);
        records_species_count = 12;
        for (uint32_t k = 0; k < records_species_count; k++) records_species[k][SPECIES_ID] = (uint8_t)(100 + k);
        records_species[1][SPECIES_NAME_TEXT] = 7;
        records_species[1][30 + 10] = 9; // its sixth technique
        records_species[10][SPECIES_ID] = 12;
        records_species[10][SPECIES_NAME_TEXT] = 5;
        records_species[11][SPECIES_ID] = 14;
        records_species[11][SPECIES_NAME_TEXT] = 6;
    }
    // Slot 0's list becomes count wearable items (50 on, owned once each), for a list of count
    // + 1 entries with the take-off entry.
    void slot0_items(int32_t count) {
        wearable[ITEM_DATA_CATEGORY] = 4;
        wearable[ITEM_DATA_USERS] = 0xFF;
        for (int32_t k = 0; k < count; k++) {
            long_list[k] = (uint16_t)(50 + k);
            records_items[50 + k - 1] = {wearable.data(), 0, 0, 3, 2};
            gamestate_data.bag[50 + k] = 1;
        }
        records_categories[2] = long_list;
    }
    ~party_page_fixture() { records_tables_clear(); }
};

// What a window of a page shows last: its text in a palette row.
struct window_case {
    int32_t place;
    std::string text;
    int32_t palette;
    const char* shows;
};
void expect_windows(const screen_harness& h, task_object* task, const std::vector<window_case>& cases) {
    for (const window_case& c : cases) {
        EXPECT_EQ(screen_text_at(h, task, c.place), c.text) << c.shows;
        EXPECT_EQ(screen_palette_at(h, task, c.place), c.palette) << c.shows;
    }
}

// The party page opened on member 1's details.
// The fixture's state goes in after the run has set up its game state.
struct party_details_run : status_run, party_page_fixture {
    explicit party_details_run(bool pictures_to_see = false)
        : status_run(4, 0, FIELD_MAP, 3, pictures_to_see), party_page_fixture() {}
    status_party_page* party() const { return page_as<status_party_page>(); }
    bool to_details() {
        if (!run_to(STATUS_PARTY_CHOOSING)) return false;
        press(DOWN);
        press(CIRCLE);
        return details_waiting();
    }
    bool details_waiting(int32_t limit = 120) {
        for (int32_t n = 0; n < limit; n++) {
            if (page() && page()->substate == STATUS_PARTY_DETAILS && page()->step == STATUS_PARTY_DETAILS_WAITING)
                return true;
            h.frame();
        }
        return false;
    }
    // From the member chooser, the equipment page browsing slot 0's list.
    bool to_equipment_list() {
        if (!to_details()) return false;
        press(DOWN);
        press(CIRCLE);
        if (!sub_page_at(STATUS_EQUIP_CHOOSING_SLOT)) return false;
        press(CIRCLE);
        return sub_page_at(STATUS_EQUIP_BROWSING);
    }
    // From the member chooser, the skill page's view of the first set skill's techniques.
    bool to_skill_techniques() {
        if (!to_details()) return false;
        press(CIRCLE);
        if (!sub_page_at(STATUS_SKILL_BROWSING)) return false;
        press(RIGHT);
        press(CIRCLE);
        if (!sub_page_at(STATUS_SKILL_MENU)) return false;
        press(DOWN);
        press(CIRCLE);
        return sub_page_at(STATUS_SKILL_TECHNIQUE_VIEW);
    }
    task_object* sub_page() const { return screen_place(page(), STATUS_PARTY_PLACE_SUB_PAGE); }
    bool sub_page_at(int32_t substate, int32_t limit = 120) {
        for (int32_t n = 0; n < limit; n++) {
            if (sub_page() && sub_page()->state == 1 && sub_page()->substate == substate) return true;
            h.frame();
        }
        return false;
    }
};

TEST_F(StatusScreen, ThePartyPageDetailsShowTheMembersValues) {
    party_details_run run;
    ASSERT_TRUE(run.to_details());
    task_object* p = run.page();
    EXPECT_EQ(run.party()->selected, 1);
    expect_windows(run.h, p, {
        {STATUS_PARTY_PLACE_ACTIONS, "L45", 0, "the skills action"},
        {STATUS_PARTY_PLACE_ACTIONS + 1, "L46", 0, "the equipment action"},
        {STATUS_PARTY_PLACE_SKILLS_LABEL, "L52", 0, "the skills label"},
        {STATUS_PARTY_PLACE_SKILLS, "X5", 0, "set skill 12's name"},
        {STATUS_PARTY_PLACE_SKILLS + 1, "X6", 1, "the active skill 14 is marked"},
        {STATUS_PARTY_PLACE_EXPERIENCE, number(1234), 0, "the experience"},
        {STATUS_PARTY_PLACE_EQUIPMENT_LABEL, "L32", 0, "the equipment label"},
        {STATUS_PARTY_PLACE_EQUIPMENT, "I40", 0, "the worn item"},
        {STATUS_PARTY_PLACE_EQUIPMENT + 1, "L66", 0, "empty slot 1's label"},
        {STATUS_PARTY_PLACE_EQUIPMENT + 2, "L67", 0, "empty slot 2's label"},
        {STATUS_PARTY_PLACE_EQUIPMENT + 3, "L77", 0, "empty slot 3's label"},
        {STATUS_PARTY_PLACE_EQUIPMENT + 5, "L68", 0, "empty slot 5's label"},
        {STATUS_PARTY_PLACE_STATS, number(104), 6, "stat 6 with item 40 (+5) less its reduction, flagged"},
        {STATUS_PARTY_PLACE_STATS + 2, number(999), 0, "stat 8 above 999 shows 999"},
        {STATUS_PARTY_PLACE_STATS + 1, number(50), 0, "stat 7"},
        {STATUS_PARTY_PLACE_STAT1, number(77), 0, "stat 1"},
        {STATUS_PARTY_PLACE_STAT1_LABEL, "L78", 0, "stat 1's label"},
    });
    // Stat 1's number (77) lies in ordering slot 5 of the layer, the other numbers in slot 0.
    screen_font_show();
    run.h.frame();
    std::vector<int32_t> stat1_slots, stat6_slots;
    for (const screen_draw& d : run.h.records.back().draws) {
        if (d.kind != 's' || d.y < 203 || d.y > 210 || d.x < 40 || d.x > 70) continue;
        stat1_slots.push_back(d.slot);
    }
    for (const screen_draw& d : run.h.records.back().draws)
        if (d.kind == 's' && d.y >= 91 && d.y < 99 && d.x > 50 && d.x < 70) stat6_slots.push_back(d.slot);
    EXPECT_EQ(stat1_slots, (std::vector<int32_t>{5, 5})) << "stat 1's two digits";
    EXPECT_EQ(stat6_slots, (std::vector<int32_t>{0, 0, 0})) << "stat 6's three digits";
}

TEST_F(StatusScreen, TheRowsNumbersTheExperienceAndStat1ArePlacedByTheirWidth) {
    party_details_run run;
    // Every digit (codes 4 to 13) some pixels wide: the tiny font's widest glyph.
    tiny_font_install();
    for (font_glyph* glyphs : {font_glyphs_14, font_glyphs_11, font_glyphs_9})
        for (int32_t c = TINY_FONT_MAIN_LAST + 1; c < 14; c++)
            glyphs[c - GLYPH_MAIN_FIRST] = glyphs[(int32_t)TINY_FONT_MAIN_LAST - (int32_t)GLYPH_MAIN_FIRST];
    ASSERT_TRUE(run.to_details());
    task_object* p = run.page();
    auto window = [&](int32_t place) { return (message_window*)screen_place(p, place); };
    auto width = [&](int32_t place) { return font_text_width(&window(place)->texts[0], window(place)->glyph_set, 0); };
    const int32_t row = STATUS_PARTY_PLACE_ROWS + (int32_t)STATUS_ROW_WINDOWS * run.party()->selected;
    std::vector<int32_t> centred = {STATUS_PARTY_PLACE_EXPERIENCE, STATUS_PARTY_PLACE_STAT1};
    for (int32_t k = 0; k < STATUS_ROW_VALUES; k++) centred.push_back(row + 1 + STATUS_ROW_VALUES + k);
    for (int32_t place : centred) {
        EXPECT_GT(width(place), 0) << "place " << place;
        EXPECT_EQ(window(place)->align_width, width(place)) << "place " << place;
    }
    EXPECT_EQ(window(STATUS_PARTY_PLACE_STATS)->align_width, 0) << "the stats stand where they are placed";
}

TEST_F(StatusScreen, AFullLengthNameStopsBeforeTheExperience) {
    party_details_run run;
    vexling_record& v = gamestate_data.creatures[1].vexling;
    memset(v.name, 'N', sizeof v.name); // no terminator in the field
    v.experience = 0x414141;            // "AAA" were its bytes read as the name's
    ASSERT_TRUE(run.to_details());
    EXPECT_EQ(screen_text_at(run.h, run.page(), STATUS_PARTY_PLACE_ROWS + (int32_t)STATUS_ROW_WINDOWS),
              std::string(24, 'N'))
        << "the member's row shows the 24 bytes of the name only";
    EXPECT_EQ(screen_text_at(run.h, run.page(), STATUS_PARTY_PLACE_EXPERIENCE), number(0x414141));
    EXPECT_EQ(v.experience, 0x414141) << "showing the name leaves the experience alone";
}

TEST_F(StatusScreen, CancellingTheDetailsReturnsToTheMemberChooserWithTheRowsOpen) {
    party_details_run run;
    ASSERT_TRUE(run.to_details());
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    ASSERT_TRUE(run.run_to(STATUS_PARTY_CHOOSING));
    for (int32_t n = 0; n < 12; n++) run.h.frame();
    for (int32_t r = 0; r < 3; r++) EXPECT_EQ(run.party()->anims[r].value, 4096) << "row " << r << " is open";
    EXPECT_EQ(run.party()->selected, 1) << "the chooser keeps the member";
    EXPECT_EQ(screen_text_at(run.h, run.page(), STATUS_PARTY_PLACE_ROWS + STATUS_ROW_WINDOWS * 2), "C")
        << "the third row shows its creature again";
}

TEST_F(StatusScreen, TheEquipmentPageListsPreviewsAndWears) {
    party_details_run run;
    ASSERT_TRUE(run.to_details());
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT));
    task_object* e = run.sub_page();
    EXPECT_EQ(e->main_fn, status_equipment_page_task);
    EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_CONFIRM}) << "slot 0 chosen";
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_BROWSING));
    run.h.frame();
    auto* page = (status_equipment_page*)e;
    EXPECT_EQ(std::vector<int16_t>(page->candidates, page->candidates + page->count), (std::vector<int16_t>{-1, 41, 42}))
        << "the take-off entry, the wearable item, then the other creature's (item 40 is worn, none owned)";
    EXPECT_EQ(screen_place(e, STATUS_EQUIP_PLACE_SCROLLBAR), nullptr) << "no scrollbar with 8 entries or fewer";
    expect_windows(run.h, e, {
        {STATUS_EQUIP_PLACE_HEADER, "I40", 0, "the slot's item in the header"},
        {STATUS_EQUIP_PLACE_LIST, "L69", 0, "the take-off entry"},
        {STATUS_EQUIP_PLACE_LIST + 3, "I41", 0, "a wearable item"},
        {STATUS_EQUIP_PLACE_LIST + 5, number(2), 0, "its owned count"},
        {STATUS_EQUIP_PLACE_LIST + 6, "I42", 7, "an item the creature may not wear"},
        {STATUS_EQUIP_PLACE_TEXT, "L81", 0, "the take-off entry's text"},
    });
    task_object* p = run.page();
    // The preview: stat 6 is 100 + 5 - 1 with item 40; item 41 instead gives + 20.
    const struct {
        uint16_t press;
        std::string stat6, description;
        int32_t palette;
        const char* shows;
    } browse[] = {
        {DOWN, number(119), "X41", 1, "item 41 instead of item 40 raises stat 6"},
        {DOWN, number(104), "X42", 6, "an item it may not wear restores the plain totals"},
        {R1, number(104), "X42", 6, "R1 does nothing with three entries"},
    };
    for (const auto& c : browse) {
        run.press(c.press);
        EXPECT_EQ(screen_text_at(run.h, p, STATUS_PARTY_PLACE_STATS), c.stat6) << c.shows;
        EXPECT_EQ(screen_palette_at(run.h, p, STATUS_PARTY_PLACE_STATS), c.palette) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, e, STATUS_EQUIP_PLACE_TEXT), c.description) << c.shows;
    }
    EXPECT_EQ(page->row, 2);
    EXPECT_TRUE(run.press(CIRCLE).empty()) << "an item it may not wear cannot be chosen";
    EXPECT_EQ(e->substate, STATUS_EQUIP_BROWSING);
    run.press(UP);
    EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_CONFIRM});
    EXPECT_EQ(gamestate_data.creatures[1].vexling.equipped[0], 41);
    EXPECT_EQ(gamestate_data.bag[40], 1) << "the former item back into the bag";
    EXPECT_EQ(gamestate_data.bag[41], 1);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT));
    EXPECT_EQ(screen_text_at(run.h, e, STATUS_EQUIP_PLACE_SLOTS), "I41") << "the slot shows the new item";
    run.press(CROSS);
    ASSERT_TRUE(run.details_waiting());
    EXPECT_EQ(run.sub_page(), nullptr);
    EXPECT_EQ(screen_text_at(run.h, p, STATUS_PARTY_PLACE_EQUIPMENT), "I41") << "the details show the new equipment";
}

TEST_F(StatusScreen, TheEquipmentPreviewsPalettes) {
    party_details_run run;
    ASSERT_TRUE(run.to_details());
    task_object* p = run.page();
    auto* party = run.party();
    EXPECT_EQ(screen_text_at(run.h, p, STATUS_PARTY_PLACE_STATS), number(104)) << "100 + 5 - 1";
    const struct {
        int32_t slot, item;
        std::string stat6;
        int32_t palette;
        const char* shows;
    } cases[] = {
        {0, 41, number(119), 1, "a rising value"},
        {0, 0, number(99), 5, "a falling value"},
        {0, 40, number(104), 6, "an equal stat 6 under its flag"},
        {-1, 0, number(104), 6, "slot -1 restores the plain totals"},
    };
    for (const auto& c : cases) {
        party->status_equipment_preview(party, c.slot, c.item);
        run.h.frame();
        EXPECT_EQ(screen_text_at(run.h, p, STATUS_PARTY_PLACE_STATS), c.stat6) << c.shows;
        EXPECT_EQ(screen_palette_at(run.h, p, STATUS_PARTY_PLACE_STATS), c.palette) << c.shows;
        EXPECT_EQ(screen_palette_at(run.h, p, STATUS_PARTY_PLACE_STATS + 1), 0) << c.shows << ": stat 7 unchanged";
    }
    EXPECT_EQ(gamestate_data.creatures[1].vexling.equipped[0], 40) << "the preview wears nothing";
}

TEST_F(StatusScreen, TheEquipmentPageKeepsOnlyTheStatsOfTheDetailsOpen) {
    party_details_run run;
    ASSERT_TRUE(run.to_details());
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT));
    auto visible = [&run](int32_t place) {
        return (int32_t)((message_window*)screen_place(run.page(), place))->visible;
    };
    const struct {
        int32_t first, end; // places
        int32_t on_the_equipment_page, back_on_the_details;
        const char* shows;
    } cases[] = {
        {STATUS_PARTY_PLACE_STATS, STATUS_PARTY_PLACE_STATS + 13, 1, 1, "the stats panel's stats 6 to 18"},
        {STATUS_PARTY_PLACE_STAT1, STATUS_PARTY_PLACE_STAT1 + 1, 0, 1, "stat 1, across the page's text lines"},
        {STATUS_PARTY_PLACE_STAT1_LABEL, STATUS_PARTY_PLACE_STAT1_LABEL + 1, 0, 1, "stat 1's label"},
        {STATUS_PARTY_PLACE_EXPERIENCE, STATUS_PARTY_PLACE_EXPERIENCE + 1, 0, 1, "the experience"},
        {STATUS_PARTY_PLACE_EXPERIENCE_LABEL, STATUS_PARTY_PLACE_EXPERIENCE_LABEL + 1, 0, 1, "the experience's label"},
        {STATUS_PARTY_PLACE_ACTIONS, STATUS_PARTY_PLACE_ACTIONS + 2, 0, 1, "the two actions"},
        {STATUS_PARTY_PLACE_EQUIPMENT, STATUS_PARTY_PLACE_EQUIPMENT + 6, 0, 1, "the six equipment slots"},
    };
    for (const auto& c : cases)
        for (int32_t n = c.first; n < c.end; n++)
            EXPECT_EQ(visible(n), c.on_the_equipment_page) << c.shows << ", place " << n;
    run.press(CROSS);
    ASSERT_TRUE(run.details_waiting());
    for (const auto& c : cases)
        for (int32_t n = c.first; n < c.end; n++)
            EXPECT_EQ(visible(n), c.back_on_the_details) << c.shows << ", place " << n << " back on the details";
    EXPECT_EQ(screen_text_at(run.h, run.page(), STATUS_PARTY_PLACE_STAT1), number(77)) << "stat 1 shown again";
    EXPECT_EQ(screen_text_at(run.h, run.page(), STATUS_PARTY_PLACE_EXPERIENCE), number(1234))
        << "the experience shown again";
}

// The equipment page browsing slot 0's list on the party page's stats panel, its palettes loaded:
// the title box (frame 24 of file 646) at (34, 13), the item header (frame 43) at (119, 57), the
// eight list rows (frame 49) at x 145, the scroll marks (frames 50 and 51) at (294, 69) and
// (294, 179) only with more than 8 entries.
TEST_F(StatusScreen, TheEquipmentPagePicture) {
    const struct {
        int32_t items; // wearable items in slot 0's list, after the take-off entry
        bool marks;
        const char* name;
    } cases[] = {
        {7, false, "eight_entries"},
        {8, true, "nine_entries"},
    };
    using places = std::vector<std::pair<int32_t, int32_t>>;
    const places rows = {{145, 73}, {145, 87}, {145, 101}, {145, 115}, {145, 129}, {145, 143}, {145, 157}, {145, 171}};
    for (const auto& c : cases) {
        party_details_run run(true);
        run.slot0_items(c.items);
        ASSERT_TRUE(run.to_details()) << c.name;
        run.press(DOWN);
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT)) << c.name;
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_BROWSING)) << c.name;
        EXPECT_EQ(((status_equipment_page*)run.sub_page())->count, c.items + 1) << c.name;
        run.press(DOWN);
        const std::string path = run.picture(std::string("status_equipment_page_") + c.name);
        ASSERT_NE(path, "") << c.name;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        EXPECT_EQ(screen_palette_at(run.h, run.page(), STATUS_PARTY_PLACE_STATS), 5)
            << c.name << ": item 50 in place of item 40 lowers stat 6 in the preview";
        const screen_frame_record& r = run.h.records[run.h.records.size() - 2];
        auto places_of = [&r](int32_t frame) {
            places at;
            for (const screen_draw& d : r.draws)
                if (d.frame == frame) at.push_back({d.x, d.y});
            std::sort(at.begin(), at.end());
            return at;
        };
        const places none;
        EXPECT_EQ(places_of(24), (places{{34, 13}})) << c.name << ": the title box";
        EXPECT_EQ(places_of(43), (places{{119, 57}})) << c.name << ": the item header";
        EXPECT_EQ(places_of(49), rows) << c.name << ": the list rows";
        EXPECT_EQ(places_of(50), (c.marks ? places{{294, 69}} : none)) << c.name << ": the upper scroll mark";
        EXPECT_EQ(places_of(51), (c.marks ? places{{294, 179}} : none)) << c.name << ": the lower scroll mark";
        // The fills are palette row 0 widened from five bits to eight: frame 24 of file 646 index
        // 11 (31, 31, 15), the sheet's frame 43 index 2 (10, 31, 15), 49 index 8 (10, 7, 15) and
        // 50 index 9 (31, 7, 15); the borders' index 15 is white.
        const screen_pixel mark = c.marks ? screen_pixel{"the upper scroll mark", 298, 72, 255, 57, 123}
                                          : screen_pixel{"no upper scroll mark", 298, 72, 0, 0, 0};
        screen_expect_pixels(path, {{"the title box's corner", 34, 13, 255, 255, 255},
                                    {"the title box", 60, 25, 255, 255, 123},
                                    {"the item header", 150, 62, 82, 255, 123},
                                    {"the first list row", 200, 79, 82, 57, 123},
                                    {"the last list row", 200, 177, 82, 57, 123},
                                    mark});
    }
}

// The member cursors (the sheet's frame 30) of the party order, item, technique and party pages
// at (0, 17 + 46 x slot), over the upper bars of the rows (frame 23 of file 646) that lie at the
// same places: the order page's cursor on the first choice, then both on the second; the member
// an item is for; a technique's user, then its user and target; the member the party page's
// chooser highlights, where it opens and after a move. Both frames are 4 x 4 here,
// filled with palette row 0's index 3 (31, 31, 15) and index 10 (10, 31, 15) in a white border.
TEST_F(StatusScreen, TheMemberCursorsShowOverTheRows) {
    static uint8_t potion[8] = {1, 1, 30, 0, 0}; // kind 1: 30 HP
    static uint16_t potions[] = {60, 0}, empty[] = {0};
    const struct {
        const char* name;
        int32_t choice; // the field menu's, which opens the page
        int32_t ready;  // the page's sub-state where the presses begin
        std::vector<uint16_t> presses;
        int32_t substate; // the one they lead to
        std::array<bool, STATUS_PARTY_ROWS> cursor;
    } cases[] = {
        {"order_first_choice", 1, STATUS_ORDER_FIRST, {}, STATUS_ORDER_FIRST, {true, false, false}},
        {"order_first_choice_moved", 1, STATUS_ORDER_FIRST, {DOWN}, STATUS_ORDER_FIRST, {false, true, false}},
        {"order_second_choice", 1, STATUS_ORDER_FIRST, {DOWN, CIRCLE}, STATUS_ORDER_SECOND, {false, true, true}},
        {"item_member", 0, STATUS_ITEMS_CATEGORY, {CIRCLE, CIRCLE, DOWN}, STATUS_ITEMS_MEMBER, {false, true, false}},
        {"technique_user", 3, STATUS_TECH_USER, {DOWN}, STATUS_TECH_USER, {false, true, false}},
        {"technique_target", 3, STATUS_TECH_USER, {CIRCLE, CIRCLE, DOWN, DOWN}, STATUS_TECH_TARGET,
         {true, false, true}},
        {"party_member", 4, STATUS_PARTY_CHOOSING, {}, STATUS_PARTY_CHOOSING, {true, false, false}},
        {"party_member_moved", 4, STATUS_PARTY_CHOOSING, {DOWN, DOWN}, STATUS_PARTY_CHOOSING, {false, false, true}},
    };
    // Potions in the second category; technique 185 (cost 5, for one member) set for creature 0.
    for (const auto& c : cases) {
        status_run run(c.choice, 0, FIELD_MAP, 3, true);
        records_item_count = RECORDS_ITEMS;
        records_items[60 - 1] = {potion, 0, 0, 1, 1};
        for (auto& list : records_categories) list = empty;
        records_categories[1] = potions;
        gamestate_data.bag[60] = 1;
        creature0_technique technique(5, STATUS_TARGET_ONE, 0);
        ASSERT_TRUE(run.run_to(c.ready)) << c.name;
        // Frames after each press for the rows to open again, one after another.
        for (uint16_t b : c.presses) {
            run.press(b);
            run.h.frames(40);
        }
        ASSERT_EQ(run.page()->substate, c.substate) << c.name;
        const std::string path = run.picture(std::string("status_member_cursors_") + c.name);
        ASSERT_NE(path, "") << c.name;
        std::vector<screen_pixel> pixels;
        for (int32_t slot = 0; slot < STATUS_PARTY_ROWS; slot++) {
            const int32_t y = 18 + STATUS_ROW_STEP * slot;
            pixels.push_back(c.cursor[(size_t)slot] ? screen_pixel{"a cursor", 1, y, 255, 255, 123}
                                                    : screen_pixel{"a row's upper bar", 1, y, 82, 255, 123});
        }
        screen_expect_pixels(path, pixels);
    }
}

TEST_F(StatusScreen, TheSkillPagesChoices) {
    const struct {
        int32_t active;
        uint16_t menu_press; // on the first set skill's menu
        int32_t active_after;
        std::string message;
        const char* shows;
    } cases[] = {
        {14, CIRCLE, 12, "L60", "choice 0 on another skill makes it active"},
        {12, CIRCLE, 0, "L61", "choice 0 on the active skill clears it"},
        {14, CROSS, 14, "", "cancelling the menu changes nothing"},
    };
    for (const auto& c : cases) {
        party_details_run run;
        gamestate_data.creatures[1].active_skill = c.active;
        ASSERT_TRUE(run.to_details()) << c.shows;
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING)) << c.shows;
        task_object* k = run.sub_page();
        EXPECT_EQ(k->main_fn, status_skill_page_task) << c.shows;
        run.press(RIGHT);
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_MENU), c.active == 12 ? "L58" : "L57") << c.shows;
        run.press(c.menu_press);
        EXPECT_EQ(gamestate_data.creatures[1].active_skill, c.active_after) << c.shows;
        if (c.message.empty()) {
            ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING)) << c.shows;
            continue;
        }
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MESSAGE)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_TEXT), c.message) << c.shows;
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING)) << c.shows << ": the page opens again";
        EXPECT_EQ(((status_skill_page*)k)->on_list, 0) << c.shows << ": on the base species entry";
        run.press(CROSS);
        ASSERT_TRUE(run.details_waiting()) << c.shows;
        int32_t marked = c.active_after == 12 ? 0 : c.active_after == 14 ? 1 : -1;
        for (int32_t s = 0; s < 2; s++)
            EXPECT_EQ(screen_palette_at(run.h, run.page(), STATUS_PARTY_PLACE_SKILLS + s), s == marked ? 1 : 0)
                << c.shows << ": the details mark the active skill";
    }
}

TEST_F(StatusScreen, TheSkillPagesTechniqueViews) {
    party_details_run run;
    ASSERT_TRUE(run.to_details());
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING));
    task_object* k = run.sub_page();
    auto* page = (status_skill_page*)k;
    // Skill 12's techniques: slots 1 and 4.
    run.press(RIGHT);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU));
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_TECHNIQUE_VIEW));
    EXPECT_EQ(page->technique_count, 2);
    const int32_t rows[][2] = {{UP, 1}, {DOWN, 4}, {DOWN, 4}, {UP, 1}};
    EXPECT_EQ(page->technique_row, 1) << "the first slot with a technique";
    for (const auto& r : rows) {
        run.press((uint16_t)r[0]);
        EXPECT_EQ(page->technique_row, r[1]);
    }
    EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_TEXT), "D5") << "technique 5's description";
    run.press(CROSS);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU));
    run.press(CROSS);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING));
    // Skill 14 has no technique: entry 62.
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU));
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_TECHNIQUE_VIEW));
    EXPECT_EQ(page->technique_count, 0);
    EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_TEXT), "L62");
    run.press(DOWN);
    EXPECT_EQ(k->substate, STATUS_SKILL_TECHNIQUE_VIEW) << "only confirm or cancel act";
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU));
    run.press(CROSS);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING));
    // The base species entry: its sixth technique.
    run.press(LEFT);
    EXPECT_EQ(page->on_list, 0);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BASE_VIEW));
    EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_TEXT), "D9");
}

TEST_F(StatusScreen, ACreatureWithoutSetSkillsKeepsTheSkillCursorOnItsBaseSpecies) {
    party_details_run run;
    gamestate_data.creatures[1].vexling.set_skills[0] = gamestate_data.creatures[1].vexling.set_skills[1] = -1;
    ASSERT_TRUE(run.to_details());
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING));
    auto* page = (status_skill_page*)run.sub_page();
    EXPECT_EQ(page->count, 0);
    EXPECT_TRUE(run.press(RIGHT).empty());
    EXPECT_EQ(page->on_list, 0);
    EXPECT_EQ(screen_text_at(run.h, run.sub_page(), STATUS_SKILL_PLACE_BASE), "X7") << "the base species' name";
}

// Confirm or cancel in the base species' technique view: the detail panel slides back, the
// technique box closes and the list opens again, with the list's title, the set skills' names
// and the cursor on the base species entry, and the technique's texts and cursor gone. Cancel on
// the list then ends the page, and the party page's details come back.
TEST_F(StatusScreen, TheBaseSpeciesTechniqueViewGoesBackToTheListAndCancelOnTheListEndsThePage) {
    const struct {
        uint16_t press;
        uint32_t sound;
    } cases[] = {{CIRCLE, SOUND_CONFIRM}, {CROSS, SOUND_CANCEL}};
    for (const auto& c : cases) {
        party_details_run run;
        ASSERT_TRUE(run.to_details()) << c.sound;
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING)) << c.sound;
        task_object* k = run.sub_page();
        auto* page = (status_skill_page*)k;
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BASE_VIEW)) << c.sound;
        EXPECT_EQ(page->slide.value, STATUS_SKILL_SLIDE) << c.sound;
        std::vector<uint32_t> sounds = run.press(c.press);
        for (int32_t n = 0; n < 80 && k->substate != STATUS_SKILL_BROWSING; n++) {
            const std::vector<uint32_t>& heard = run.h.frame().sounds;
            sounds.insert(sounds.end(), heard.begin(), heard.end());
        }
        ASSERT_EQ(k->substate, STATUS_SKILL_BROWSING) << c.sound;
        EXPECT_EQ(sounds, (std::vector<uint32_t>{c.sound, SOUND_OPENS, SOUND_CLOSES, SOUND_OPENS}))
            << c.sound << ": the slide back, the technique box closing, the list opening";
        run.h.frame();
        EXPECT_EQ(page->slide.value, 0) << c.sound;
        EXPECT_EQ(page->on_list, 0) << c.sound;
        auto visible = [k](int32_t place) { return (int32_t)((message_window*)screen_place(k, place))->visible; };
        for (int32_t place : {STATUS_SKILL_PLACE_TEXT, STATUS_SKILL_PLACE_LABEL, STATUS_SKILL_PLACE_NUMBER})
            EXPECT_EQ(visible(place), 0) << c.sound << ": place " << place;
        EXPECT_EQ(((message_cursor*)screen_place(k, STATUS_SKILL_PLACE_TECHNIQUE_CURSOR))->visible, 0) << c.sound;
        auto* cursor = (message_cursor*)screen_place(k, STATUS_SKILL_PLACE_CURSOR);
        EXPECT_EQ(cursor->visible, 1) << c.sound;
        EXPECT_EQ(std::make_pair(cursor->x, cursor->y), std::make_pair(80, 77)) << c.sound;
        EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_TITLE), "L55") << c.sound;
        EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_NAMES), "X5") << c.sound << ": set skill 12";
        EXPECT_EQ(visible(STATUS_SKILL_PLACE_NAMES), 1) << c.sound;
        EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_BASE), "X7") << c.sound << ": the base species";

        run.press(RIGHT);
        ASSERT_EQ(page->on_list, 1) << c.sound;
        EXPECT_EQ(run.press(CROSS).front(), SOUND_CANCEL) << c.sound;
        ASSERT_TRUE(run.details_waiting()) << c.sound;
        EXPECT_EQ(run.sub_page(), nullptr) << c.sound << ": the skill page has ended";
        EXPECT_EQ(gamestate_data.creatures[1].active_skill, 14) << c.sound << ": the active skill as it was";
    }
}

TEST_F(StatusScreen, ALongEquipmentListHasAScrollbarAndTurnsByEightWithL1AndR1) {
    party_details_run run;
    run.slot0_items(10); // eleven entries with the take-off entry
    ASSERT_TRUE(run.to_details());
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT));
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_BROWSING));
    task_object* e = run.sub_page();
    auto* page = (status_equipment_page*)e;
    EXPECT_EQ(page->count, 11);
    auto* bar = (scrollbar*)screen_place(e, STATUS_EQUIP_PLACE_SCROLLBAR);
    ASSERT_NE(bar, nullptr) << "a scrollbar with more than 8 entries";
    EXPECT_EQ(bar->total, 11);
    const struct {
        uint16_t press;
        int32_t top, row;
        std::string first_row;
        const char* shows;
    } cases[] = {
        {R1, 3, 0, "I52", "R1 moves down by 8, at most to count - 8"},
        {R1, 3, 0, "I52", "R1 at the end does nothing"},
        {L1, 0, 0, "L69", "L1 moves back up"},
        {UP, 0, 0, "L69", "up at the top does nothing"},
    };
    for (const auto& c : cases) {
        run.press(c.press);
        EXPECT_EQ(page->top, c.top) << c.shows;
        EXPECT_EQ(page->row, c.row) << c.shows;
        EXPECT_EQ(bar->position, c.top) << c.shows << ": the scrollbar follows";
        EXPECT_EQ(screen_text_at(run.h, e, STATUS_EQUIP_PLACE_LIST), c.first_row) << c.shows;
    }
    for (int32_t n = 0; n < 8; n++) run.press(DOWN);
    EXPECT_EQ(page->row, 7);
    EXPECT_EQ(page->top, 1) << "down at row 7 moves the list";
    run.press(CROSS);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT));
    EXPECT_EQ(screen_place(e, STATUS_EQUIP_PLACE_SCROLLBAR), nullptr) << "the scrollbar ends with the list";
}

}} // namespace

namespace { namespace QLM_UNIT {

TEST_F(StatusScreen, EachPartyRowWalksThroughItsCreaturesPortraitFramesAndStartsAgain) {
    status_run run(5, 1); // the card page shows the party rows
    ASSERT_TRUE(run.run_to(STATUS_MENU_CHOOSING));
    // The portraits lie at (107, 19) and 46 pixels lower per row; creatures 0, 1 and 2 walk.
    std::vector<int32_t> walked[3];
    for (int32_t n = 0; n < 200; n++) {
        const screen_frame_record& r = run.h.frame();
        for (const screen_draw& d : r.draws)
            for (int32_t row = 0; row < 3; row++)
                if (d.frame >= 0 && d.frame <= 28 && d.x == 107 && d.y == 19 + 46 * row &&
                    (walked[row].empty() || walked[row].back() != d.frame))
                    walked[row].push_back(d.frame);
    }
    // Each creature's walk, which starts again after its last frame; the rows may be anywhere
    // in it when the recording starts.
    const std::vector<int32_t> walks[3] = {{7, 8, 9, 10, 9, 8}, {14, 15, 16, 15}, {11, 12, 13, 12}};
    for (int32_t row = 0; row < 3; row++) {
        const std::vector<int32_t>& walk = walks[row];
        ASSERT_GT(walked[row].size(), 2 * walk.size()) << "row " << row << ": twice through its walk";
        bool follows = false;
        for (size_t start = 0; start < walk.size() && !follows; start++) {
            follows = true;
            for (size_t i = 0; i < walked[row].size(); i++)
                if (walked[row][i] != walk[(start + i) % walk.size()]) follows = false;
        }
        EXPECT_TRUE(follows) << "row " << row << ": " << testing::PrintToString(walked[row]);
    }
}

}} // namespace

namespace { namespace QLM_UNIT {

// The stand-in frame's colours in palette row 0: the prompt box's left half (frame 9 of file
// 646, index 10) and its right half (frame 8, index 9), widened from five bits to eight.
const std::vector<int> FRAME_LEFT = {82, 255, 123}, FRAME_RIGHT = {255, 57, 123}, BLACK = {0, 0, 0};

screen_pixel pixel_of(const char* what, int32_t x, int32_t y, const std::vector<int>& c) {
    return {what, x, y, c[0], c[1], c[2]};
}
// The message cursor's glyph (the font's first, code 4, in the font made to show) one pixel
// right of and four below the cursor's place.
screen_pixel cursor_at(const char* what, int32_t x, int32_t y) {
    return pixel_of(what, x + 1, y + 4, screen_glyph_rgb(4, 0));
}

// The using-items page's panels on screen: the category panel's frame round the category
// cursor's rows (168, 40, 144 x 86) and round the description's line (8, 192, 304 x 40), in
// front of them the cursor; the item list's frame round its places (8, 28, 304 x 130), covering
// the category panel, and round the item's info (8, 178, 304 x 54), the list's cursor in front
// of it; once the list has given back, its frames are gone and the category panel shows again,
// until the page closes and the field menu comes back.
TEST_F(StatusScreen, TheUsingItemsPanelsFramesStandRoundTheirTexts) {
    static uint8_t potion[8] = {1, 1, 30, 0, 0};
    static uint16_t list1[] = {60, 0}, empty[] = {0};
    status_run run(0, 0, FIELD_MAP, 3, true);
    records_item_count = RECORDS_ITEMS;
    records_items[60 - 1] = {potion, 0, 0, 1, 1};
    gamestate_data.bag[60] = 1;
    for (auto& cat : records_categories) cat = empty;
    records_categories[2] = list1; // category 1's
    screen_font_show();
    ASSERT_TRUE(run.run_to(STATUS_ITEMS_CATEGORY));
    run.press(DOWN);
    const std::vector<screen_pixel> category_panel = {
        pixel_of("the category panel's left half", 200, 80, FRAME_LEFT),
        pixel_of("the category panel's right half", 290, 80, FRAME_RIGHT),
        pixel_of("the description's box", 250, 220, FRAME_RIGHT),
        cursor_at("the category cursor on category 1", 176, 63),
    };
    std::string path = run.picture("status_items_category_panel");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    screen_expect_pixels(path, category_panel);

    task_object* list = run.open_item_list();
    ASSERT_NE(list, nullptr);
    path = run.picture("status_items_list_window");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    screen_expect_pixels(path, {pixel_of("the list's left half", 100, 120, FRAME_LEFT),
                                pixel_of("the list's right half over the category panel", 200, 80, FRAME_RIGHT),
                                pixel_of("the item's info box above the description's", 150, 186, FRAME_LEFT),
                                cursor_at("the list's cursor on item 0", 30, 37)});

    run.press(CROSS);
    ASSERT_TRUE(run.run_to(STATUS_ITEMS_CATEGORY));
    path = run.picture("status_items_category_panel_again");
    ASSERT_NE(path, "");
    std::vector<screen_pixel> again = category_panel;
    again.push_back(pixel_of("no list left of the category panel", 100, 120, BLACK));
    screen_expect_pixels(path, again);

    std::vector<uint32_t> sounds = run.press(CROSS);
    for (int32_t n = 0; n < 120 && run.page(); n++) {
        const std::vector<uint32_t>& heard = run.h.frame().sounds;
        sounds.insert(sounds.end(), heard.begin(), heard.end());
    }
    EXPECT_EQ(run.page(), nullptr) << "the page ends after its closing";
    for (int32_t n = 0; n < 10 && !run.menu(); n++) run.h.frame();
    EXPECT_NE(run.menu(), nullptr) << "the field menu comes back";
    EXPECT_EQ(sounds, (std::vector<uint32_t>{SOUND_CANCEL, SOUND_CLOSES, SOUND_CLOSES, SOUND_CLOSES, SOUND_CLOSES}))
        << "the category panel and the three rows close";
    path = run.picture("status_items_closed");
    ASSERT_NE(path, "");
    screen_expect_pixels(path, {pixel_of("the category panel closed", 200, 80, BLACK),
                                pixel_of("the description's box closed", 250, 220, BLACK)});
}

// Twenty items list on two pages: R1 shows the second page's four names with the other twelve
// places empty and the cursor on its first item, R1 on the last page and L1 on the first do
// nothing, L1 comes back; Cross gives nothing back and the page returns to the category choice
// with the bag as it was.
TEST_F(StatusScreen, TheItemListTurnsItsPagesAndCrossLeavesIt) {
    static uint8_t potion[8] = {1, 1, 30, 0, 0};
    static uint16_t list1[21] = {}, empty[] = {0};
    status_run run(0, 0);
    records_item_count = RECORDS_ITEMS;
    for (int32_t k = 0; k < 20; k++) {
        list1[k] = (uint16_t)(60 + k);
        records_items[60 + k - 1] = {potion, 0, 0, 1, 1};
        gamestate_data.bag[60 + k] = 1;
    }
    for (auto& cat : records_categories) cat = empty;
    records_categories[1] = list1;
    ASSERT_TRUE(run.run_to(STATUS_ITEMS_CATEGORY));
    task_object* list = run.open_item_list();
    ASSERT_NE(list, nullptr);
    auto* l = (status_item_list*)list;
    auto visible = [list](int32_t place) { return (int32_t)((message_window*)screen_place(list, place))->visible; };
    const struct {
        uint16_t press;
        std::vector<uint32_t> sounds;
        int32_t index, first_item, names;
        const char* shows;
    } cases[] = {
        {0, {}, 0, 60, 16, "the first page: sixteen names"},
        {L1, {}, 0, 60, 16, "L1 on the first page does nothing"},
        {R1, {SOUND_CURSOR}, 16, 76, 4, "R1: the second page's four names, the cursor on its first"},
        {R1, {}, 16, 76, 4, "R1 on the last page does nothing"},
        {L1, {SOUND_CURSOR}, 0, 60, 16, "L1 comes back to the first page"},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> sounds = c.press ? run.press(c.press) : std::vector<uint32_t>{};
        EXPECT_EQ(sounds, c.sounds) << c.shows;
        EXPECT_EQ(l->index, c.index) << c.shows;
        for (int32_t k = 0; k < STATUS_ITEM_PAGE_ITEMS; k++) {
            EXPECT_EQ(visible(k), k < c.names ? 1 : 0) << c.shows << ", place " << k;
            if (k < c.names) {
                EXPECT_EQ(screen_text_at(run.h, list, k), "I" + std::to_string(c.first_item + k)) << c.shows;
            }
        }
        EXPECT_EQ(screen_text_at(run.h, list, 16), "I" + std::to_string(c.first_item))
            << c.shows << ": the item's info";
    }
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    ASSERT_TRUE(run.run_to(STATUS_ITEMS_CATEGORY));
    EXPECT_EQ(screen_place(run.page(), STATUS_ITEMS_PLACE_LIST), nullptr) << "the list has ended";
    EXPECT_EQ(run.page_as<status_items_page>()->list_result, -1);
    for (int32_t k = 0; k < 20; k++) EXPECT_EQ(gamestate_data.bag[60 + k], 1) << "item " << 60 + k;
}

// The techniques page's panels on screen: the prompt panel's frame round the prompt's lines and
// the message above them (8, 178, 304 x 54); the technique panel's round its title, names,
// description and cost (160, 36, 152 x 138), the technique cursor in front of it; each frame
// gone once its panel has closed, and the field menu back once the page has ended.
TEST_F(StatusScreen, TheTechniquePanelsFramesStandRoundTheirTextsAndCloseWithThem) {
    status_run run(3, 0, FIELD_MAP, 3, true);
    creature0_technique technique(5, STATUS_TARGET_ONE, 1);
    screen_font_show();
    ASSERT_TRUE(run.run_to(STATUS_TECH_USER));
    const screen_pixel prompt = pixel_of("the prompt panel", 250, 215, FRAME_RIGHT);
    const struct {
        const char* name;
        uint16_t press;
        int32_t substate;
        std::vector<screen_pixel> pixels;
    } steps[] = {
        {"status_techniques_user", 0, STATUS_TECH_USER, {prompt, pixel_of("no technique panel", 300, 100, BLACK)}},
        {"status_techniques_panel",
         CIRCLE,
         STATUS_TECH_CHOICE,
         {prompt, pixel_of("the technique panel's left half", 200, 100, FRAME_LEFT),
          pixel_of("the technique panel's right half", 300, 100, FRAME_RIGHT),
          cursor_at("the technique cursor", 166, 65)}},
        {"status_techniques_panel_closed", CROSS, STATUS_TECH_USER,
         {prompt, pixel_of("the technique panel closed", 300, 100, BLACK)}},
    };
    for (const auto& s : steps) {
        if (s.press) run.press(s.press);
        run.h.frames(12);
        ASSERT_EQ(run.page()->substate, s.substate) << s.name;
        const std::string path = run.picture(s.name);
        ASSERT_NE(path, "") << s.name;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        screen_expect_pixels(path, s.pixels);
    }
    run.press(CROSS);
    for (int32_t n = 0; n < 120 && !run.menu(); n++) run.h.frame();
    EXPECT_EQ(run.page(), nullptr) << "the page ends after its closing";
    EXPECT_NE(run.menu(), nullptr) << "the field menu comes back";
    const std::string path = run.picture("status_techniques_closed");
    ASSERT_NE(path, "");
    screen_expect_pixels(path, {pixel_of("the prompt panel closed", 250, 215, BLACK)});
}

// The party order's panels on screen, with the labels in digits: the hint panel's frame round
// the hint's line at (20, 198) (8, 192, 304 x 20) and the message panel's round the message's
// line below it (8, 212, 304 x 20), the texts in front; both stay while the hint changes for the
// second choice, and once the page has closed and the field menu is back they are gone.
TEST_F(StatusScreen, ThePartyOrderPanelsFramesStandRoundTheirTextsAndCloseWithThem) {
    status_run run(1, 0, FIELD_MAP, 3, true, true);
    screen_font_show();
    ASSERT_TRUE(run.run_to(STATUS_ORDER_FIRST));
    // A text's second glyph (a digit), as the party order's other picture finds it.
    auto second_digit = [](const char* what, int32_t y, int32_t digit) {
        return pixel_of(what, 26, y + 4, screen_glyph_rgb(4 + digit, 0));
    };
    const std::vector<screen_pixel> panels = {
        pixel_of("the hint panel's left half", 100, 194, FRAME_LEFT),
        pixel_of("the hint panel's right half", 250, 194, FRAME_RIGHT),
        pixel_of("the message panel's left half", 100, 229, FRAME_LEFT),
        pixel_of("the message panel's right half", 250, 229, FRAME_RIGHT),
        pixel_of("nothing above the hint panel", 250, 189, BLACK),
        pixel_of("nothing below the message panel", 250, 234, BLACK),
        pixel_of("nothing left of the panels", 4, 210, BLACK),
        pixel_of("nothing right of the panels", 315, 210, BLACK),
        second_digit("the message, entry 15, in front of its panel", 212, 5),
    };
    const struct {
        const char* name;
        uint16_t press;
        int32_t substate;
        int32_t hint_digit; // the hint's entry 17 or 18
    } steps[] = {
        {"party_order_panels_first_choice", 0, STATUS_ORDER_FIRST, 7},
        {"party_order_panels_second_choice", CIRCLE, STATUS_ORDER_SECOND, 8},
    };
    for (const auto& s : steps) {
        if (s.press) run.press(s.press);
        ASSERT_EQ(run.page()->substate, s.substate) << s.name;
        const std::string path = run.picture(s.name);
        ASSERT_NE(path, "") << s.name;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        std::vector<screen_pixel> pixels = panels;
        pixels.push_back(second_digit("the hint in front of its panel", 198, s.hint_digit));
        screen_expect_pixels(path, pixels);
    }
    run.press(CROSS); // back to the first choice
    run.press(CROSS); // the page closes
    for (int32_t n = 0; n < 120 && !run.menu(); n++) run.h.frame();
    EXPECT_EQ(run.page(), nullptr) << "the page ends after its closing";
    EXPECT_NE(run.menu(), nullptr) << "the field menu comes back";
    const std::string path = run.picture("party_order_panels_closed");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    // Below y 224 the field menu draws its own bar.
    screen_expect_pixels(path, {pixel_of("the hint panel closed", 250, 194, BLACK),
                                pixel_of("the message panel closed", 250, 216, BLACK)});
}

// The party order's rows, portraits and member cursors all lie in the page's ordering slot 2;
// the cursors are entered first, so they are drawn last, over the rows' upper bars.
TEST_F(StatusScreen, ThePartyOrderDrawsInOrderingSlot2WithTheCursorsOverTheRows) {
    status_run run(1, 0, FIELD_MAP, 3, true);
    ASSERT_TRUE(run.run_to(STATUS_ORDER_FIRST));
    run.press(CIRCLE);
    ASSERT_EQ(run.page()->substate, STATUS_ORDER_SECOND);
    const screen_frame_record& r = run.h.frame();
    std::vector<int32_t> slots;
    int32_t last_bar = -1, first_cursor = -1;
    for (size_t k = 0; k < r.draws.size(); k++) {
        const screen_draw& d = r.draws[k];
        bool bar = d.x == 0 && (d.y - 17) % STATUS_ROW_STEP == 0 && d.y < 17 + 3 * STATUS_ROW_STEP;
        bool low = (d.x == 0 || d.x == 103) && (d.y - 37) % STATUS_ROW_STEP == 0 && d.y < 37 + 3 * STATUS_ROW_STEP;
        bool portrait = d.x == 107 && (d.y - 19) % STATUS_ROW_STEP == 0 && d.y < 19 + 3 * STATUS_ROW_STEP;
        if (!bar && !low && !portrait) continue;
        slots.push_back(d.slot);
        if (bar && d.frame == 23) last_bar = (int32_t)k;
        if (bar && d.frame == 30 && first_cursor < 0) first_cursor = (int32_t)k;
    }
    EXPECT_EQ(slots.size(), 3u * 4 + 2) << "three rows of four pieces and two cursors";
    EXPECT_EQ(std::count(slots.begin(), slots.end(), 2), (long)slots.size()) << testing::PrintToString(slots);
    ASSERT_GE(first_cursor, 0);
    EXPECT_GT(first_cursor, last_bar) << "the cursors are drawn after the rows' upper bars";
}

// Leaving the equipment page's item list, by wearing an item or by cancelling: the list and the
// header close, then the page opens again from its start (the slot panel, the text box, the
// slot panel anew, each with its sound), and once it has, the slot panel, the slots read anew
// and the slot cursor are on screen.
TEST_F(StatusScreen, LeavingTheEquipmentListOpensThePageAgain) {
    const struct {
        const char* name;
        std::vector<uint16_t> presses; // in the list
        uint32_t first_sound;
        int32_t worn;
    } cases[] = {
        {"worn", {DOWN, CIRCLE}, SOUND_CONFIRM, 41},
        {"cancelled", {DOWN, CROSS}, SOUND_CANCEL, 40},
    };
    for (const auto& c : cases) {
        party_details_run run(true);
        screen_font_show();
        ASSERT_TRUE(run.to_equipment_list()) << c.name;
        std::vector<uint32_t> sounds;
        for (size_t k = 0; k < c.presses.size(); k++) {
            const std::vector<uint32_t> heard = run.press(c.presses[k]);
            if (k + 1 == c.presses.size()) sounds = heard;
        }
        task_object* e = run.sub_page();
        for (int32_t n = 0; n < 80 && e->substate != STATUS_EQUIP_CHOOSING_SLOT; n++) {
            const std::vector<uint32_t>& heard = run.h.frame().sounds;
            sounds.insert(sounds.end(), heard.begin(), heard.end());
        }
        ASSERT_EQ(e->substate, STATUS_EQUIP_CHOOSING_SLOT) << c.name;
        EXPECT_EQ(sounds, (std::vector<uint32_t>{c.first_sound, SOUND_CLOSES, SOUND_CLOSES, SOUND_OPENS, SOUND_OPENS,
                                                 SOUND_OPENS}))
            << c.name;
        EXPECT_EQ(gamestate_data.creatures[1].vexling.equipped[0], c.worn) << c.name;
        EXPECT_EQ(screen_text_at(run.h, e, STATUS_EQUIP_PLACE_SLOTS), "I" + std::to_string(c.worn))
            << c.name << ": the slot read anew";
        run.h.frames(20);
        const std::string path = run.picture(std::string("status_equipment_list_left_") + c.name);
        ASSERT_NE(path, "") << c.name;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        // The slot panel (the sheet's frame 42, index 1) at (157, 40).
        screen_expect_pixels(path, {{"the slot panel", 250, 44, 255, 57, 123},
                                    cursor_at("the slot cursor on slot 0", 165, 49)});
        const screen_frame_record& r = run.h.records[run.h.records.size() - 2];
        bool slot_panel = false;
        for (const screen_draw& d : r.draws)
            slot_panel = slot_panel || (d.frame == 42 && d.x == 157 && d.y == 40 && d.kind == 's');
        EXPECT_TRUE(slot_panel) << c.name << ": the slot panel open and unscaled";
    }
}

// The equipment page's slot cursor moves within the six slots, each move with its sound, and
// stands at (165, 49 + 14 x slot); the chosen slot's list follows it. Browsing slot 2's list,
// the text box's second line names the item's category (status entries 82 + category - 1), and
// is hidden for the take-off entry and in slot 0's list.
TEST_F(StatusScreen, TheEquipmentSlotCursorMovesAndSlotTwoNamesTheItemsCategory) {
    party_details_run run(true);
    screen_font_show();
    static std::array<uint8_t, 16> sword = {}, shield = {};
    sword[ITEM_DATA_CATEGORY] = 1;
    shield[ITEM_DATA_CATEGORY] = 3;
    sword[ITEM_DATA_USERS] = shield[ITEM_DATA_USERS] = 0xFF;
    records_items[45 - 1] = {sword.data(), 0, 0, 3, 2};
    records_items[46 - 1] = {shield.data(), 0, 0, 3, 2};
    static uint16_t slot2_list[] = {45, 46, 0};
    records_categories[3] = slot2_list;
    gamestate_data.bag[45] = gamestate_data.bag[46] = 1;
    ASSERT_TRUE(run.to_details());
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT));
    task_object* e = run.sub_page();
    auto* page = (status_equipment_page*)e;
    const struct {
        uint16_t press;
        std::vector<uint32_t> sounds;
        int32_t slot;
        const char* name;
    } moves[] = {
        {UP, {}, 0, "status_equipment_slot_up_at_0"},
        {DOWN, {SOUND_CURSOR}, 1, "status_equipment_slot_1"},
        {DOWN, {SOUND_CURSOR}, 2, "status_equipment_slot_2"},
    };
    for (const auto& m : moves) {
        EXPECT_EQ(run.press(m.press), m.sounds) << m.name;
        EXPECT_EQ(page->slot, m.slot) << m.name;
        const std::string path = run.picture(m.name);
        ASSERT_NE(path, "") << m.name;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        screen_expect_pixels(path, {cursor_at("the slot cursor", 165, 49 + 14 * m.slot)});
    }
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_BROWSING));
    run.h.frame();
    EXPECT_EQ(std::vector<int16_t>(page->candidates, page->candidates + page->count), (std::vector<int16_t>{-1, 45, 46}))
        << "slot 2 lists its own kind";
    auto second_line = [&run, e]() {
        auto* w = (message_window*)screen_place(e, STATUS_EQUIP_PLACE_TEXT + 1);
        return w->visible ? screen_text_at(run.h, e, STATUS_EQUIP_PLACE_TEXT + 1) : std::string();
    };
    const struct {
        uint16_t press;
        std::string description, category;
        const char* shows;
    } entries[] = {
        {0, "L81", "", "the take-off entry names no category"},
        {DOWN, "X45", "L82", "category 1"},
        {DOWN, "X46", "L84", "category 3"},
    };
    for (const auto& c : entries) {
        if (c.press) run.press(c.press);
        EXPECT_EQ(screen_text_at(run.h, e, STATUS_EQUIP_PLACE_TEXT), c.description) << c.shows;
        EXPECT_EQ(second_line(), c.category) << c.shows;
    }
    run.press(CROSS);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_CHOOSING_SLOT));
    run.press(UP);
    run.press(UP);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_EQUIP_BROWSING));
    run.press(DOWN);
    EXPECT_EQ(screen_text_at(run.h, e, STATUS_EQUIP_PLACE_TEXT), "X41");
    EXPECT_EQ(second_line(), "") << "slot 0 names no category";
}

// While the equipment page lies over the details, stat 1 and its label stay hidden, also when
// the item under the cursor is one the creature may not wear and after the list is cancelled,
// where the preview shows the plain totals: nothing is drawn where they stand (ordering slot 5,
// across the page's text box), which shows its own colour there.
TEST_F(StatusScreen, TheEquipmentPreviewsKeepStat1Hidden) {
    party_details_run run(true);
    screen_font_show();
    ASSERT_TRUE(run.to_equipment_list());
    const struct {
        const char* name;
        std::vector<uint16_t> presses;
        int32_t substate;
    } cases[] = {
        {"an_item_it_may_not_wear", {DOWN, DOWN}, STATUS_EQUIP_BROWSING},
        {"the_list_cancelled", {CROSS}, STATUS_EQUIP_CHOOSING_SLOT},
    };
    for (const auto& c : cases) {
        for (uint16_t b : c.presses) run.press(b);
        ASSERT_TRUE(run.sub_page_at(c.substate)) << c.name;
        EXPECT_EQ(screen_palette_at(run.h, run.page(), STATUS_PARTY_PLACE_STATS), 6)
            << c.name << ": stat 6 shows its plain total";
        for (int32_t place : {STATUS_PARTY_PLACE_STAT1, STATUS_PARTY_PLACE_STAT1_LABEL})
            EXPECT_FALSE(((message_window*)screen_place(run.page(), place))->visible) << c.name << ", place " << place;
        const std::string path = run.picture(std::string("status_equipment_stat1_hidden_") + c.name);
        ASSERT_NE(path, "") << c.name;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        int32_t drawn = 0;
        for (const screen_draw& d : run.h.records[run.h.records.size() - 2].draws)
            if (d.slot == STATUS_CURSOR_DEPTH && d.y >= 200 && d.y < 214 && d.x < 60) drawn++;
        EXPECT_EQ(drawn, 0) << c.name << ": nothing drawn at stat 1 or its label";
        // The text box (the sheet's frame 32, index 5) where stat 1's digits would stand.
        screen_expect_pixels(path, {{"the text box at stat 1's place", 40, 206, 255, 57, 255}});
    }
}

// The technique number of the skill page's technique view (window 35 at (300, 212)) is placed
// by its width, so that it ends at x 300 whatever its digits.
TEST_F(StatusScreen, TheSkillPagesTechniqueNumberIsPlacedByItsWidth) {
    party_details_run run(true);
    screen_font_show();
    uint8_t* technique5 = records_techniques + (5 - 1) * STATUS_TECHNIQUE_BYTES;
    technique5[0] = 123;
    ASSERT_TRUE(run.to_skill_techniques());
    EXPECT_EQ(screen_text_at(run.h, run.sub_page(), STATUS_SKILL_PLACE_NUMBER), number(123));
    const std::string path = run.picture("status_skill_technique_number");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    int32_t left = 320, right = 0;
    for (const screen_draw& d : run.h.records[run.h.records.size() - 2].draws)
        if (d.slot == 0 && d.y >= 210 && d.y < 222 && d.x >= 240) {
            left = std::min(left, d.x);
            right = std::max(right, d.x + d.w);
        }
    EXPECT_LT(left, 300) << "the digits begin left of x 300";
    EXPECT_LE(right, 301) << "and end at it";
    EXPECT_GE(right, 298);
}

// The techniques page's ways between its choices: each key's sound, the step it leads to and the
// text it leaves in the prompt or the message window. Creature 0 carries a one-member technique
// (cost 15 of its 20 MP) and, where named, a second one; creature 1 carries none.
TEST_F(StatusScreen, TheTechniquesPagesWaysBetweenItsChoices) {
    struct key {
        uint16_t button;
        uint32_t sound;
        int32_t substate;
        int32_t place;
        const char* text;
    };
    const int32_t PROMPT = STATUS_TECH_PLACE_PROMPT, MESSAGE = STATUS_TECH_PLACE_MESSAGE;
    const key to_choice = {CIRCLE, SOUND_LIST_CONFIRM, STATUS_TECH_CHOICE, MESSAGE, "L42"};
    const key to_target = {CIRCLE, SOUND_CONFIRM, STATUS_TECH_TARGET, MESSAGE, "L43"};
    const struct {
        const char* shows;
        bool second_technique;
        std::vector<key> keys;
    } cases[] = {
        {"a member without field techniques gets entry 41 until Circle",
         false,
         {{DOWN, SOUND_LIST_MOVE, STATUS_TECH_USER, PROMPT, "L40"},
          {CIRCLE, SOUND_LIST_CONFIRM, STATUS_TECH_NONE, PROMPT, "L41"},
          {CIRCLE, SOUND_LIST_CONFIRM, STATUS_TECH_USER, PROMPT, "L40"}}},
        {"Cross in the technique choice closes the panel with entry 39",
         false,
         {to_choice, {CROSS, SOUND_CANCEL, STATUS_TECH_USER, MESSAGE, "L39"}}},
        {"Cross in the target choice returns to the technique choice",
         false,
         {to_choice, to_target, {CROSS, SOUND_CANCEL, STATUS_TECH_CHOICE, MESSAGE, "L42"}}},
        {"MP spent on one target falls short for the next: entry 105 until Circle",
         false,
         {to_choice, to_target, {CIRCLE, SOUND_USED, STATUS_TECH_RESULT, MESSAGE, "L83"},
          {CIRCLE, SOUND_LIST_CONFIRM, STATUS_TECH_TARGET, MESSAGE, "L43"},
          {CIRCLE, SOUND_LIST_CONFIRM, STATUS_TECH_TARGET_SHORT, MESSAGE, "L105"},
          {CIRCLE, SOUND_LIST_CONFIRM, STATUS_TECH_CHOICE, MESSAGE, "L42"}}},
        {"Down and Up move through the techniques and stop at the last",
         true,
         {to_choice, {DOWN, SOUND_CURSOR, STATUS_TECH_CHOICE, MESSAGE, "L42"}, {DOWN, 0, STATUS_TECH_CHOICE, MESSAGE, "L42"},
          {UP, SOUND_CURSOR, STATUS_TECH_CHOICE, MESSAGE, "L42"}}},
    };
    for (const auto& c : cases) {
        status_run run(3, 0);
        creature0_technique technique(15, STATUS_TARGET_ONE, 1);
        gamestate_data.creatures[0].vexling.stats[2] = 10; // room to heal
        gamestate_data.creatures[0].vexling.stats[3] = 200;
        if (c.second_technique) gamestate_data.creatures[0].vexling.skills[0].state[7] = 186; // the second slot
        ASSERT_TRUE(run.run_to(STATUS_TECH_USER)) << c.shows;
        for (const key& k : c.keys) {
            // The key's own sound first; a panel's opening or closing sound may follow it.
            std::vector<uint32_t> sounds = run.press(k.button);
            EXPECT_EQ(sounds.empty() ? 0u : sounds[0], k.sound) << c.shows << ": " << k.text;
            run.h.frames(5);
            EXPECT_EQ(run.page()->substate, k.substate) << c.shows << ": " << k.text;
            EXPECT_EQ(screen_text_at(run.h, run.page(), k.place), k.text) << c.shows;
        }
    }
}

// A field technique of creature 0 (cost 5, power 1: 64 HP) used from the page: what the player
// sees of it (the message with its number, the rows' HP and MP, the sound) and where Circle
// leads after the message (the target choice or the technique choice it was used from).
TEST_F(StatusScreen, AFieldTechniqueUsedFromThePage) {
    const int32_t PARTY_KIND = 0;
    const struct {
        const char* shows;
        int32_t target_kind;
        std::array<int16_t, 3> hp, max_hp; // before
        std::array<int16_t, 3> hp_after;
        std::string message, number;
        int32_t mp_after;
        bool used;
        int32_t back_to;
        std::string prompt_after;
    } cases[] = {
        {"one member: the target gains the amount, entry 83 with it", STATUS_TARGET_ONE, {40, 41, 42}, {100, 200, 100},
         {40, 105, 42}, "L83", number(64), 15, true, STATUS_TECH_TARGET, "L43"},
        {"one member filled up: entry 82", STATUS_TARGET_ONE, {40, 41, 42}, {100, 100, 100}, {40, 100, 42}, "L82", "",
         15, true, STATUS_TECH_TARGET, "L43"},
        {"one member brought exactly to its max HP: entry 83 with the amount", STATUS_TARGET_ONE, {40, 36, 42},
         {100, 100, 100}, {40, 100, 42}, "L83", number(64), 15, true, STATUS_TECH_TARGET, "L43"},
        {"one member already full: nothing spent, entry 106", STATUS_TARGET_ONE, {40, 100, 42}, {100, 100, 100},
         {40, 100, 42}, "L106", "", 20, false, STATUS_TECH_TARGET, "L43"},
        {"the party: each member gains, entry 83 with the amount", PARTY_KIND, {40, 41, 100}, {200, 200, 100},
         {104, 105, 100}, "L83", number(64), 15, true, STATUS_TECH_CHOICE, "L42"},
        {"the party all filled up: entry 82", PARTY_KIND, {40, 41, 42}, {100, 100, 100}, {100, 100, 100}, "L82", "", 15,
         true, STATUS_TECH_CHOICE, "L42"},
        {"the party already full: nothing spent, entry 106", PARTY_KIND, {100, 100, 100}, {100, 100, 100},
         {100, 100, 100}, "L106", "", 20, false, STATUS_TECH_CHOICE, "L42"},
    };
    for (const auto& c : cases) {
        status_run run(3, 0);
        creature0_technique technique(5, c.target_kind, 1);
        for (int32_t n = 0; n < 3; n++) {
            gamestate_data.creatures[n].vexling.stats[2] = c.hp[(size_t)n];
            gamestate_data.creatures[n].vexling.stats[3] = c.max_hp[(size_t)n];
        }
        ASSERT_TRUE(run.run_to(STATUS_TECH_USER)) << c.shows;
        run.press(CIRCLE);
        std::vector<uint32_t> sounds = run.press(CIRCLE);
        if (c.target_kind == STATUS_TARGET_ONE) {
            ASSERT_EQ(run.page()->substate, STATUS_TECH_TARGET) << c.shows;
            run.press(DOWN);
            sounds = run.press(CIRCLE);
        } else {
            ASSERT_FALSE(sounds.empty()) << c.shows;
            EXPECT_EQ(sounds[0], SOUND_CONFIRM) << c.shows;
            sounds.erase(sounds.begin());
        }
        ASSERT_EQ(run.page()->substate, STATUS_TECH_RESULT) << c.shows;
        EXPECT_EQ(sounds, c.used ? std::vector<uint32_t>{SOUND_USED} : std::vector<uint32_t>{}) << c.shows;
        run.h.frame();
        task_object* p = run.page();
        const screen_text* message = screen_last_text(run.h, p, STATUS_TECH_PLACE_MESSAGE);
        ASSERT_NE(message, nullptr) << c.shows;
        EXPECT_EQ(message->text, c.message) << c.shows;
        if (!c.number.empty()) {
            ASSERT_FALSE(message->inserts.empty()) << c.shows;
            EXPECT_EQ(message->inserts[0], c.number) << c.shows;
        }
        EXPECT_EQ(gamestate_data.creatures[0].vexling.stats[4], c.mp_after) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, p, STATUS_TECH_PLACE_ROWS + 9), number(c.mp_after))
            << c.shows << ": the user's MP";
        for (int32_t slot = 0; slot < 3; slot++) {
            EXPECT_EQ(gamestate_data.creatures[slot].vexling.stats[2], c.hp_after[(size_t)slot]) << c.shows;
            EXPECT_EQ(screen_text_at(run.h, p, STATUS_TECH_PLACE_ROWS + (int32_t)STATUS_ROW_WINDOWS * slot + 7),
                      number(c.hp_after[(size_t)slot]))
                << c.shows << ": row " << slot << "'s HP";
        }
        EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_LIST_CONFIRM}) << c.shows;
        run.h.frames(5);
        EXPECT_EQ(run.page()->substate, c.back_to) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, run.page(), STATUS_TECH_PLACE_MESSAGE), c.prompt_after) << c.shows;
    }
}


// The skill page's menu opens again on the choice it had when it closed, whether Cross closed it
// or the technique view gave it back: its cursor stands on the techniques and Circle opens them
// without touching the active skill. After the second set skill is made active the page opens
// again on the base species entry, and Right goes back to the second row: the cursor stands there,
// the details show that skill, and Circle opens the menu on it.
TEST_F(StatusScreen, TheSkillPagesMenuAndListOpenAgainWhereTheyWere) {
    struct key {
        uint16_t button;
        int32_t substate; // the one it leads to
    };
    const struct {
        const char* name;
        std::vector<key> keys; // from the menu on the first set skill with choice 1 taken
    } menus[] = {
        {"status_skill_menu_again_after_cross", {{CROSS, STATUS_SKILL_BROWSING}}},
        {"status_skill_menu_again_after_techniques",
         {{CIRCLE, STATUS_SKILL_TECHNIQUE_VIEW}, {CROSS, STATUS_SKILL_MENU}, {CROSS, STATUS_SKILL_BROWSING}}},
    };
    for (const auto& c : menus) {
        party_details_run run(true);
        screen_font_show();
        ASSERT_TRUE(run.to_details()) << c.name;
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING)) << c.name;
        task_object* k = run.sub_page();
        run.press(RIGHT);
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU)) << c.name;
        run.press(DOWN);
        for (const key& step : c.keys) {
            run.press(step.button);
            ASSERT_TRUE(run.sub_page_at(step.substate)) << c.name << ": to " << step.substate;
        }
        run.press(CIRCLE);
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU)) << c.name;
        run.h.frames(20);
        const std::string path = run.picture(c.name);
        ASSERT_NE(path, "") << c.name;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        screen_expect_pixels(path, {cursor_at("the menu cursor on the techniques", 180, 72)});
        EXPECT_NE(read_ppm(path).at(181, 62), screen_glyph_rgb(4, 0)) << c.name << ": no cursor on the first choice";
        const std::vector<uint32_t> heard = run.press(CIRCLE);
        ASSERT_FALSE(heard.empty()) << c.name;
        EXPECT_EQ(heard[0], SOUND_CONFIRM) << c.name;
        ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_TECHNIQUE_VIEW)) << c.name << ": Circle opens the techniques";
        run.h.frames(20);
        EXPECT_EQ(k->substate, STATUS_SKILL_TECHNIQUE_VIEW) << c.name;
        EXPECT_EQ(gamestate_data.creatures[1].active_skill, 14) << c.name << ": the active skill as it was";
    }

    party_details_run run(true);
    screen_font_show();
    gamestate_data.creatures[1].active_skill = 12;
    ASSERT_TRUE(run.to_details());
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING));
    task_object* k = run.sub_page();
    run.press(RIGHT);
    run.press(DOWN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU));
    run.press(CIRCLE);
    EXPECT_EQ(gamestate_data.creatures[1].active_skill, 14) << "the second set skill made active";
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MESSAGE));
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_BROWSING)) << "the page opens again";
    run.h.frames(20);
    std::string path = run.picture("status_skill_list_again_on_base_species");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    screen_expect_pixels(path, {cursor_at("the list cursor on the base species", 80, 77)});
    EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{SOUND_CURSOR});
    run.h.frames(20);
    path = run.picture("status_skill_list_again_on_row_1");
    ASSERT_NE(path, "");
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    screen_expect_pixels(path, {cursor_at("the list cursor on the second row", 176, 63)});
    EXPECT_NE(read_ppm(path).at(177, 53), screen_glyph_rgb(4, 0)) << "no cursor on the first row";
    EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_DETAIL_NAME), "X6") << "the details of skill 14";
    run.press(CIRCLE);
    ASSERT_TRUE(run.sub_page_at(STATUS_SKILL_MENU));
    run.h.frames(5);
    EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_MENU_TITLE), "X6") << "the menu on skill 14";
    EXPECT_EQ(screen_text_at(run.h, k, STATUS_SKILL_PLACE_MENU), "L58") << "which is the active one";
}

// What a picture shows of the party row r: its portrait whole (the pixel by its top-left corner,
// reached only once the portrait's scaling has ended), anything of the portrait or the row's
// right frame, and its name (creature n's name is glyph 6 + 2n, one pixel right of the window).
struct row_seen {
    bool open, drawn, named;
};
row_seen row_on(const ppm_picture& p, int32_t r) {
    const int32_t dy = STATUS_ROW_STEP * r;
    const std::vector<int> black = {0, 0, 0};
    bool drawn = false;
    // Right of x 100, which the background's dot does not reach.
    for (int32_t y = 17 + dy; y < 57 + dy && !drawn; y++)
        for (int32_t x = 101; x < 141 && !drawn; x++) drawn = p.at(x, y) != black;
    const int32_t creature = gamestate_data.party[r];
    return {p.at(108, 20 + dy) != black, drawn, p.at(56, 23 + dy) == screen_glyph_rgb(6 + 2 * creature, 0)};
}

// The party rows open one after another: each row's window (its portrait and frames) begins
// opening once the row before it has opened, and its texts show once its own has. The first
// opens with the page's panels: the using-items page's category panel, the party order's hint
// panel. So do the using-items page's rows when the item list gives nothing back.
TEST_F(StatusScreen, ThePartyRowsOpenOneAfterAnotherEachFilledOnceOpen) {
    static uint8_t potion[8] = {1, 1, 30, 0, 0};
    static uint16_t list1[] = {60, 0}, empty[] = {0};
    const struct {
        const char* name;
        int32_t choice;
        bool back_from_list;
        int32_t ready;      // the sub-state the page reaches once open
        screen_pixel panel; // open with the first row; none when its what is null
    } cases[] = {
        {"status_rows_using_items", 0, false, STATUS_ITEMS_CATEGORY,
         pixel_of("the category panel", 200, 80, FRAME_LEFT)},
        {"status_rows_back_from_the_list", 0, true, STATUS_ITEMS_CATEGORY, {}},
        {"status_rows_party_order", 1, false, STATUS_ORDER_FIRST,
         pixel_of("the hint panel", 100, 194, FRAME_LEFT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status_run run(c.choice, 0, FIELD_MAP, 3, true);
        records_item_count = RECORDS_ITEMS;
        records_items[60 - 1] = {potion, 0, 0, 1, 1};
        gamestate_data.bag[60] = 1;
        for (auto& cat : records_categories) cat = empty;
        records_categories[1] = list1;
        for (int32_t n = 0; n < 3; n++) {
            vexling_record& v = gamestate_data.creatures[n].vexling;
            memset(v.name, 0, sizeof v.name);
            v.name[0] = (char)(6 + 2 * n);
        }
        screen_font_show();
        for (int32_t n = 0; n < 20 && !run.page(); n++) run.h.frame();
        ASSERT_NE(run.page(), nullptr);
        if (c.back_from_list) {
            ASSERT_TRUE(run.run_to(c.ready));
            ASSERT_NE(run.open_item_list(), nullptr);
            run.press(CROSS);
        }
        // Pictures every second frame, each of a frame drawn into cleared buffers, until the page
        // is open and a while after.
        const std::string dir = make_scratch_dir();
        std::vector<std::array<row_seen, 3>> seen;
        std::vector<std::string> paths;
        for (int32_t k = 0, after = 0; k < 40 && after < 3; k++) {
            screen_harness::load_palette(run.pages.sheet);
            screen_harness::load_palette(run.pages.windows);
            const vram_rect buffers = {0, 0, 320, 480};
            ClearImage(&buffers, 0, 0, 0);
            run.h.frames(2);
            const std::string path = dir + "/" + c.name + "_" + std::to_string(k) + ".ppm";
            ASSERT_TRUE(run.h.write_picture(path)) << path;
            const ppm_picture p = read_ppm(path);
            seen.push_back({row_on(p, 0), row_on(p, 1), row_on(p, 2)});
            paths.push_back(path);
            if (run.page()->substate == c.ready) after++;
        }
        std::fprintf(stderr, "pictures: %s\n", dir.c_str());
        int32_t first_open[3];
        for (int32_t r = 0; r < 3; r++) {
            first_open[r] = -1;
            for (size_t k = 0; k < seen.size() && first_open[r] < 0; k++)
                if (seen[k][r].open) first_open[r] = (int32_t)k;
            ASSERT_GE(first_open[r], 0) << "row " << r << " opens";
            EXPECT_TRUE(seen.back()[r].named) << "row " << r << " filled, " << paths.back();
            for (size_t k = 0; k < seen.size(); k++) {
                if (seen[k][r].named) {
                    EXPECT_TRUE(seen[k][r].open) << "row " << r << " filled before open, " << paths[k];
                }
            }
        }
        if (c.panel.what) screen_expect_pixels(paths[(size_t)first_open[0]], {c.panel});
        for (int32_t r = 0; r + 1 < 3; r++) {
            EXPECT_LT(first_open[r], first_open[r + 1]) << "row " << r << " before row " << r + 1;
            EXPECT_FALSE(seen[first_open[r]][r + 1].drawn)
                << "row " << r + 1 << " has not begun when row " << r << " is open, " << paths[first_open[r]];
        }
    }
}

}} // namespace
