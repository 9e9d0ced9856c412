// The game-mode-45 stage scripts of maps 0x28A to 0x29F (WSTAG938 to WSTAG959), checked against
// their table as it is written: what each init writes, the event tables and their completions,
// stage tasks that start no event (event 9000 of maps 0x295 and 0x299 above all), WSTAG949's layer
// of distant sprites and WSTAG954's animator of its type-1 pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_far_sprites.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_piece_lists.h"
#include "src/wstag/wstag_registry.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// overlay | map | `texture_file` | `tiles_file` | map file; slots | start | bank, `music` | tint |
// n | stage task (work places) | events; encounters. `sprites_entry` is entry 0 of the map file,
// `text_file` records_language + n, facing 0; T1 = 0x54, 0x67, 0x96, 0; T2 = 0x80, 0x80, 0x80, 0.
const char* const table[] = {
    "| WSTAG938 | 0x28a | 0x902 | 0x2a3 | 0x903; 0 = 2, 7 = 3, 4 = 1 | (623, 495) | 6, 0x60180000 | T1 | 0xfd | idle (0) | none; yes |",
    "| WSTAG939 | 0x28b | 0x904 | 0x764 | 0x905; 0 = 1, 7 = 2 | (245, 378) | 43, 0x60ac0000 | 0 | 0xfd | idle (1) | none; no |",
    "| WSTAG940 | 0x28c | 0x906 | 0x1b4 | 0x907; 0 = 2, 7 = 3, 4 = 1 | (900, 1000) | 9, 0x60240000 | T2 | 0x104 | idle (1) | none; yes |",
    "| WSTAG941 | 0x28d | 0x908 | 0x1b6 | 0x909; 0 = 2, 7 = 3, 4 = 1 | (312, 625) | 9, 0x60240000 | 0 | 0x104 | idle (0) | none; yes |",
    "| WSTAG942 | 0x28e | 0x90a | 0x3a1 | 0x90b; 0 = 2, 7 = 3, 4 = 1 | (775, 154) | 54, 0x60d80000 | T1 | 0x104 | idle (0) | none; yes |",
    "| WSTAG943 | 0x28f | 0x90c | 0x3a5 | 0x90d; 0 = 2, 7 = 3, 4 = 1 | (110, 182) | 54, 0x60d80000 | T1 | 0x104 | idle (0) | none; yes |",
    "| WSTAG944 | 0x290 | 0x90e | 0x1b8 | 0x90f; 0 = 2, 7 = 3, 4 = 1 | (726, 128) | 45, 0x60b40000 | 0 | 0x104 | idle (0) | none; yes |",
    "| WSTAG945 | 0x291 | 0x910 | 0x1ba | 0x911; 0 = 2, 7 = 3, 4 = 1 | (312, 625) | 45, 0x60b40000 | 0 | 0x104 | idle (0) | none; yes |",
    "| WSTAG946 | 0x292 | 0x912 | 0x21e | 0x913; 0 = 1, 7 = 2 | (403, 328) | 7, 0x601c0000 | 0 | 0xfd | idle (0) | 1648 (script, text entry 16; handler sets flag 0x7c0d; talk: kind 21); no |",
    "| WSTAG947 | 0x293 | 0x915 | 0x239 | 0x914; 0 = 1, 7 = 2 | (183, 211) | 49, 0x60c40000 | 0 | 0xfd | idle (0) | none; no |",
    "| WSTAG948 | 0x294 | 0x916 | 0x1bc | 0x917; 0 = 2, 7 = 3, 4 = 1 | (411, 565) | 50, 0x60c80000 | 0 | 0x104 | idle (0) | none; yes |",
    "| WSTAG949 | 0x295 | 0x918 | 0x1be | 0x919; 0 = 2, 1 = 3, 7 = 4, 4 = 1 | (431, 948) | 11, 0x602c0000 | T2 | 0x104 | far layer (2), below | 9000 (`field_battle_five`); yes |",
    "| WSTAG950 | 0x296 | 0x91a | 0x2ba | 0x91b; 0 = 2, 7 = 3, 4 = 1 | (317, 832) | 9, 0x60240000 | T1 | 0x104 | idle (0) | none; yes |",
    "| WSTAG951 | 0x297 | 0x91c | 0x513 | 0x91d; 0 = 1, 7 = 2 | (965, 978) | 10, 0x60280000 | T1 | 0x104 | idle (1) | 1620, 1622, 1624, 1626, 1628 (scripts, text entries 10 to 14, no handlers; talk: kinds 403 to 399, below); no |",
    "| WSTAG952 | 0x298 | 0x91e | 0x21a | 0x91f; 0 = 2, 7 = 3, 4 = 1 | (770, 565) | 46, 0x60b80000 | 0 | 0x104 | idle (1) | none; yes |",
    "| WSTAG953 | 0x299 | 0x920 | 0x409 | 0x921; 0 = 2, 7 = 3, 4 = 1 | (300, 300) | 45, 0x60b40000 | T1 | 0x104 | idle (1) | 9000 (`field_battle_five`); yes |",
    "| WSTAG954 | 0x29a | 0x922 | 0x256 | 0x923; 0 = 2, 7 = 3, 4 = 1 | (363, 1092) | 47, 0x60bc0000 | 0 | 0x104 | piece animator (2), below | none; yes |",
    "| WSTAG955 | 0x29b | 0x924 | 0x39c | 0x925; 0 = 1, 7 = 2 | (623, 168) | 14, 0x60380000 | T2 | 0x104 | idle (0) | none; no |",
    "| WSTAG956 | 0x29c | 0x926 | 0x783 | 0x927; 0 = 1, 7 = 2 | (465, 502) | 12, 0x60300000 | 0 | 0xfd | idle (1) | none; yes |",
    "| WSTAG957 | 0x29d | 0x928 | 0x24c | 0x929; 0 = 1, 7 = 2 | (418, 378) | 7, 0x601c0000 | 0 | 0xfd | idle (0) | none; no |",
    "| WSTAG958 | 0x29e | 0x92a | 0x221 | 0x92b; 0 = 1, 7 = 2 | (387, 486) | 7, 0x601c0000 | 0 | 0xfd | idle (0) | 1646 (script, text entry 15; handler sets flag 0x7c0e; talk: kind 21); no |",
    "| WSTAG959 | 0x29f | 0x92c | 0x1c0 | 0x92d; 0 = 1, 7 = 2 | (337, 392) | 7, 0x601c0000 | 0 | 0xfd | idle (0) | none; no |",
};

// Each overlay's events in table order, "id: completion" ("-" none, "constructed" for the field's
// fixed battle), as the events column gives them; the overlays not listed have no event table.
const std::pair<const char*, const char*> event_table[] = {
    {"WSTAG946", "1648: sets flag 0x7c0d"},
    {"WSTAG949", "9000: constructed"},
    {"WSTAG951", "1620: -; 1622: -; 1624: -; 1626: -; 1628: -"},
    {"WSTAG953", "9000: constructed"},
    {"WSTAG958", "1646: sets flag 0x7c0e"},
};
enum : uint32_t { TEXTS = 0x158 };

struct init_row {
    std::string overlay;
    int32_t map, texture, tiles, file, x, y, bank, music, text_base, places;
    uint8_t tint[4];
    std::vector<std::pair<int32_t, int32_t>> slots; // packed entries of the map file
    bool encounters;
};

std::vector<init_row> rows() {
    std::vector<init_row> out;
    for (const char* line : table) {
        const std::vector<std::string> c = stage_table_cells(line);
        init_row r{};
        r.overlay = c[0];
        r.map = stage_table_number(c[1]);
        r.texture = stage_table_number(c[2]);
        r.tiles = stage_table_number(c[3]);
        const size_t semicolon = c[4].find(';');
        r.file = stage_table_number(c[4].substr(0, semicolon));
        for (auto [slot, entry] : stage_table_slots(c[4].substr(semicolon + 1)))
            r.slots.push_back({slot, r.file << 16 | entry});
        const stage_table_start_point start = stage_table_start(c[5] + ", 0");
        r.x = start.x;
        r.y = start.y;
        std::tie(r.bank, r.music) = stage_table_sound(c[6]);
        stage_table_tint(c[7] == "T1" ? "84, 103, 150, 0" : c[7] == "T2" ? "128, 128, 128, 0" : "0, 0, 0, 0", r.tint);
        r.text_base = stage_table_number(c[8]);
        r.places = stage_table_number(c[9].substr(c[9].find('(') + 1));
        r.encounters = c[10].substr(c[10].rfind("; ") + 2) == "yes";
        out.push_back(r);
    }
    return out;
}

std::vector<std::pair<int32_t, std::string>> events_of(const std::string& overlay) {
    for (const auto& [name, events] : event_table)
        if (overlay == name) return stage_table_events(events);
    return {};
}

class Mode45Late : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

TEST_F(Mode45Late, TheTwentyTwoOverlaysAreTheMapsOverlaysInGameMode45) {
    std::set<std::string> seen;
    for (const init_row& r : rows()) {
        seen.insert(r.overlay);
        expect_stage_script_in_registry(r.overlay, r.map, 45);
    }
    EXPECT_EQ(seen.size(), 22u);
}

TEST_F(Mode45Late, EachInitWritesItsRow) {
    for (const init_row& r : rows()) {
        for (int32_t language : {0, 4}) {
            stage_init_expectation want{};
            want.places = r.places;
            want.tiles_file = r.tiles;
            want.sprites_entry = r.file << 16;
            want.texture_file = r.texture;
            want.text_base = r.text_base;
            want.start_x = r.x;
            want.start_y = r.y;
            want.start_dir = 0;
            memcpy(want.tint, r.tint, 4);
            want.sound_checked = true;
            want.sound_bank = r.bank;
            want.music = r.music;
            want.map_objects = stage_script_map_objects;
            want.actors = stage_script_actors;
            want.encounter_areas = r.encounters ? stage_script_encounters : nullptr;
            want.calls = stage_map_data_calls(r.slots);
            expect_stage_init(r.overlay.c_str(), language, want);
        }
    }
}

TEST_F(Mode45Late, TheSoundIsTheRowsInEveryGameMode) {
    for (const init_row& r : rows()) {
        for (const stage_sound_case& c : stage_sound_cases("-")) {
            SCOPED_TRACE(r.overlay + " game mode " + std::to_string(c.game_mode) + (c.flag_1a0a ? " flag set" : ""));
            const std::vector<int32_t> flags_set = c.flag_1a0a ? std::vector<int32_t>{0x1A0A} : std::vector<int32_t>{};
            ASSERT_NE(stage_script_enter_with_flags(r.overlay.c_str(), c.game_mode, flags_set), nullptr);
            EXPECT_EQ(field_stage_info.sound_bank, r.bank);
            EXPECT_EQ(field_stage_info.music, r.music);
        }
    }
}

TEST_F(Mode45Late, EachEventTableListsItsEventsWithTheirTextsAndConstructors) {
    for (const init_row& r : rows()) {
        SCOPED_TRACE(r.overlay);
        ASSERT_NE(stage_script_enter_with_flags(r.overlay.c_str(), 45, {}), nullptr);
        const auto events = events_of(r.overlay);
        if (events.empty()) {
            EXPECT_EQ(field_stage_info.events, nullptr);
            continue;
        }
        ASSERT_NE(field_stage_info.events, nullptr);
        size_t n = 0;
        for (const field_event_record* e = field_stage_info.events; e->id != -1; e++, n++) {
            ASSERT_LT(n, events.size());
            EXPECT_EQ(e->id, events[n].first);
            if (events[n].second == "constructed") {
                // The field's fixed battle: no text.
                EXPECT_EQ(e->constructor, field_battle_five) << e->id;
                EXPECT_EQ(e->text_entry, 0u) << e->id;
            } else {
                EXPECT_EQ(e->constructor, nullptr) << e->id;
                EXPECT_NE(e->script, nullptr) << e->id;
                EXPECT_EQ(e->text_entry, (TEXTS << 16 | STAGE_SCRIPT_TEXT_ENTRY) + n) << e->id;
            }
        }
        EXPECT_EQ(n, events.size());
    }
}

TEST_F(Mode45Late, EachCompletionSetsItsFlagOrNothing) {
    for (const auto& [overlay, text] : event_table)
        for (const auto& [id, completion] : stage_table_events(text)) {
            SCOPED_TRACE(std::string(overlay) + " event " + std::to_string(id) + ": " + completion);
            expect_stage_completion(overlay, id, completion);
        }
}

// Game modes and flags set to enter with: none, the flag the fixed battle sets when it has run, and
// the flag with which map 0x226's script of the first table starts its event.
const std::pair<int32_t, std::vector<int32_t>> entry_states[] = {
    {45, {}}, {45, {0x0F}}, {45, {0x4053}}, {0, {}}, {44, {}}, {46, {0x4053, 0x0F}},
};

TEST_F(Mode45Late, NoStageTaskStartsAnEvent) {
    for (const init_row& r : rows()) {
        for (const auto& [game_mode, flags_set] : entry_states) {
            SCOPED_TRACE(stage_start_case_name({r.overlay.c_str(), game_mode, flags_set, 0, 0}));
            task_object* stage = stage_script_enter_with_flags(r.overlay.c_str(), game_mode, flags_set);
            ASSERT_NE(stage, nullptr);
            for (int32_t frame = 0; frame < 3; frame++) {
                stage_task(stage, stage->work);
                EXPECT_FALSE(stage_script_any_event(stage)) << "frame " << frame;
                EXPECT_EQ(stage->state, 1) << "decided once";
            }
        }
    }
}

// Maps 0x295 and 0x299 entered through the second map table hold event 9000 (the field's fixed
// battle), and nothing there starts it.
TEST_F(Mode45Late, EnteringMaps295And299InGameMode45NeverStartsEvent9000) {
    for (int32_t map : {0x295, 0x299}) {
        const wstag_map_row* row = wstag_registry_find(map, 45);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->overlay, nullptr);
        for (const auto& [game_mode, flags_set] : entry_states) {
            if (game_mode != 45) continue;
            SCOPED_TRACE(stage_start_case_name({row->overlay, game_mode, flags_set, 0, 0}));
            task_object* stage = stage_script_enter_with_flags(row->overlay, 45, flags_set);
            ASSERT_NE(stage, nullptr);
            const field_event_record* e = field_stage_info.events;
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e[0].id, 9000) << "the map has the event";
            EXPECT_EQ(e[1].id, -1);
            const bool battle_flag_clear = gamestate_flags.gamestate_flag_test(0x0F, 1) == 0;
            stage_task(stage, stage->work);
            stage_task(stage, stage->work);
            EXPECT_FALSE(stage_script_any_event(stage));
            for (int32_t p = 0; p < stage->places; p++)
                if (field_place(stage, p)) heap_objects.task_run(field_place(stage, p));
            EXPECT_FALSE(stage_script_any_event(stage));
            if (battle_flag_clear) {
                EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x0F, 1), 0) << "no battle was asked for";
            }
        }
    }
}

enum : int16_t { MAP_BANK_WIDTH = 16, OTHER_BANK_WIDTH = 24 };

// WSTAG949's far layer on a map layer whose position the test sets.
class Mode45FarLayer : public Mode45Late {
protected:
    void SetUp() override {
        Mode45Late::SetUp();
        layer = stage_script_fixed_map_layer();
    }
    // Enters map 0x295 with these places in its far-sprite table, serves the map's own bank and
    // map 0x226's (which this map must not draw from), each with an image 0 whose width names it,
    // and runs the stage task and then the far layer it starts once.
    task_object* start_far_layer(const std::vector<wstag_far_sprite>& places) {
        task_object* stage = stage_script_enter("WSTAG949", 45);
        if (!stage) return nullptr;
        wstag_tables& t = *wstag_current()->data;
        t.far_sprites = places.data();
        t.far_sprite_count = (int32_t)places.size();
        battle_file_serve(0x919, entry_file({stage_script_numbered_bank(1, MAP_BANK_WIDTH)}));
        battle_file_serve(WSTAG_FAR_BANK >> 16, entry_file({stage_script_numbered_bank(1, OTHER_BANK_WIDTH)}));
        stage_task(stage, stage->work);
        task_object* far = field_place(stage, 0);
        if (!far) return nullptr;
        EXPECT_EQ(far->main_fn, wstag949_far_layer);
        EXPECT_EQ(field_place(stage, 1), nullptr);
        heap_objects.task_run(far);
        return far;
    }
    // The far layer's frame with the layer at (x, y): the sprites it draws.
    std::vector<stage_drawn_sprite> frame_at(task_object* far, int32_t x, int32_t y) {
        stage_script_layer_position[0] = x;
        stage_script_layer_position[1] = y;
        layer->clear_ot(layer);
        heap_objects.task_run(far);
        return stage_script_drawn_far_sprites(layer);
    }
    gfx_layer* layer = nullptr;
};

TEST_F(Mode45FarLayer, ItsImagesStandAtTheirPlacesAtTheOriginAndMoveOneMapPixelPerEightOfTheLayer) {
    // The first position is the map's; the others spread over the map.
    std::vector<wstag_far_sprite> places = {{596, 399}};
    for (int32_t i = 1; i < WSTAG_FAR_SPRITES; i++) places.push_back({40 + 37 * i, 1100 - 33 * i});
    task_object* far = start_far_layer(places);
    ASSERT_NE(far, nullptr);
    // Layer positions and where on the map each image then stands, from its listed place: at the
    // origin (704, 640) the listed place; 8 pixels of the layer move it 1 pixel (arithmetic
    // shifts round toward minus infinity).
    const struct {
        int32_t px, py, map_dx, map_dy;
    } cases[] = {
        {704, 640, 0, 0},   {712, 640, 1, 0},   {704, 648, 0, 1},    {711, 647, 0, 0},
        {703, 639, -1, -1}, {696, 632, -1, -1}, {720, 600, 2, -5},   {0, 0, -88, -80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("layer at " + std::to_string(c.px) + ", " + std::to_string(c.py));
        const std::vector<stage_drawn_sprite> seen = frame_at(far, c.px, c.py);
        // Linked at the entry's head, the last image comes first; the screen is the map less the
        // layer's position; image 0 of the map's bank, one pixel high.
        ASSERT_EQ(seen.size(), (size_t)WSTAG_FAR_SPRITES);
        for (int32_t i = 0; i < WSTAG_FAR_SPRITES; i++) {
            const wstag_far_sprite& at = places[(size_t)(WSTAG_FAR_SPRITES - 1 - i)];
            const stage_drawn_sprite& s = seen[(size_t)i];
            EXPECT_EQ(s.x, at.x + c.map_dx - c.px) << "image " << i;
            EXPECT_EQ(s.y, at.y + c.map_dy - c.py) << "image " << i;
            EXPECT_EQ(s.width, MAP_BANK_WIDTH) << "image " << i;
            EXPECT_EQ(s.height, 1) << "image " << i;
        }
    }
}

TEST_F(Mode45FarLayer, MovingTheLayerEightPixelsRightMovesEachImageSevenPixelsLeftOnTheScreen) {
    std::vector<wstag_far_sprite> places;
    for (int32_t i = 0; i < WSTAG_FAR_SPRITES; i++) places.push_back({596 + 30 * i, 399 + 20 * i});
    task_object* far = start_far_layer(places);
    ASSERT_NE(far, nullptr);
    std::vector<std::vector<stage_drawn_sprite>> frames;
    for (int32_t px : {704, 712, 720}) {
        frames.push_back(frame_at(far, px, 640));
        ASSERT_EQ(frames.back().size(), (size_t)WSTAG_FAR_SPRITES);
    }
    for (size_t f = 1; f < frames.size(); f++)
        for (size_t i = 0; i < frames[f].size(); i++) {
            EXPECT_EQ(frames[f][i].x, frames[f - 1][i].x - 7) << "step " << f << " image " << i;
            EXPECT_EQ(frames[f][i].y, frames[f - 1][i].y) << "step " << f << " image " << i;
        }
}

map_piece piece(uint8_t type) { return {0, type, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

TEST_F(Mode45Late, WSTAG954sAnimatorStepsItsTypeOnePiecesThroughItsLoopingList) {
    // A list of the map's kind: images from 50 on, 4 or 8 units each, looping.
    const frame_list_entry list[] = {{50, 4}, {51, 8}, {52, 4}, {FRAME_LIST_END, 0}};
    task_object* stage = stage_script_enter("WSTAG954", 45);
    ASSERT_NE(stage, nullptr);
    wstag_current()->data->frame_lists[WSTAG_LIST_PIECE_IMAGES] = list;
    std::vector<uint8_t> pieces = map_pieces_build({piece(1), piece(2), piece(0), piece(1)});
    field_stage_info.map_sprites = pieces.data();
    map_piece* p = (map_piece*)pieces.data();
    p[1].frame = 7;
    p[2].frame = 9;
    stage_task(stage, stage->work);
    EXPECT_EQ(field_place(stage, 0), nullptr);
    task_object* animator = field_place(stage, 1);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->main_fn, wstag405_image_task);
    gfx_module.frame_ticks = 4;
    heap_objects.task_run(animator); // resets its stepper
    // Each frame takes 4 units off for the first type-1 piece and 4 more for the second: the
    // stepper moves on once per piece.
    const std::pair<int32_t, int32_t> expected[] = {{51, 51}, {52, 50}, {51, 51}, {52, 50}};
    for (const auto& [first, second] : expected) {
        heap_objects.task_run(animator);
        EXPECT_EQ(p[0].frame, first);
        EXPECT_EQ(p[3].frame, second);
        EXPECT_EQ(p[1].frame, 7) << "other types are untouched";
        EXPECT_EQ(p[2].frame, 9) << "other types are untouched";
    }
}

}} // namespace
