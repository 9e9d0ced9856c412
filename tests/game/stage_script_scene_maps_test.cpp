// The stage scripts of maps 0x22D, 0x236 and 0x2AE, checked against their tables as they are
// written (init values, events and what their completions do, what each stage task starts), and
// map 0x22D's staged scene: the backdrop's scroll and glide, the falling object's bounces and
// sounds, and the debris' flights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_staged_scene.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

struct init_row {
    const char* overlay;
    int32_t map, disc_file;
    int32_t tiles_file, sprites_entry, texture_file, text_base;
    int32_t start_x, start_y;
    int32_t sound_bank, music;
    bool map_objects, encounters;
    std::vector<std::pair<int32_t, int32_t>> slots;
    int32_t places;
};
const init_row init_table[] = {
    // Map 0x22D sets no map-data slot and leaves tiles_file at 0.
    {"WSTAG415", 0x22d, 1259, 0, 0x75e0000, 0x75f, 0xef, 277, 341, 13, 0x60340000, false, true, {}, 3},
    {"WSTAG460", 0x236, 868, 0x362, 0x3630000, 0x45f, 0xef, 194, 421, 16, 0x60400000, true, false,
     {{0, 0x3630001}, {7, 0x3630002}}, 1},
    {"WSTAG526", 0x2ae, 1390, 0x6b7, 0x6b80000, 0x6b6, 0xf6, 317, 901, 55, 0x60dc0000, true, true,
     {{0, 0x6b80001}, {7, 0x6b80002}, {4, 0x6b80003}}, 1},
};

struct event_row {
    int32_t id, text_file;
    std::vector<int32_t> flags;
    int32_t game_mode;
};
const struct {
    const char* overlay;
    std::vector<event_row> events;
} event_table[] = {
    {"WSTAG415", {{150, 0x135, {0x4018, 0x7400}, -1}, {151, 0x135, {}, -1}}},
    {"WSTAG460", {{370, 0x135, {0x8010}, 15}}},
    {"WSTAG526", {{760, 0x13c, {0x8011}, 30}}},
};

// The stage task's first frame: in that game mode with those flags set (all others clear), the
// event it starts into its place (-1: none, and map 0x22D's three places stay empty); the other
// two maps start none.
const stage_start_case start_cases[] = {
    {"WSTAG415", 6, {}, 150, 1},       {"WSTAG415", 6, {0x4018}, 151, 1}, {"WSTAG415", 5, {}, -1, 1},
    {"WSTAG415", 7, {}, -1, 1},        {"WSTAG415", 0, {0x4018}, -1, 1},  {"WSTAG415", 45, {}, -1, 1},
    {"WSTAG460", 0, {}, -1, 0},        {"WSTAG460", 14, {}, -1, 0},       {"WSTAG460", 15, {}, -1, 0},
    {"WSTAG526", 0, {}, -1, 0},        {"WSTAG526", 30, {}, -1, 0},
};

class SceneMaps : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        sound_recorder_install();
        gamestate_data.game_mode = 0;
        owner = field_owner_new(2);
    }
    void TearDown() override { field_power_on(); }

    void run(task_object* task, int32_t frames = 1) {
        for (int32_t f = 0; f < frames; f++) {
            gfx_module.frame_ticks = 1;
            heap_objects.task_run(task);
        }
    }

    task_object* owner = nullptr;
};

TEST_F(SceneMaps, EachOverlayIsItsMapsOverlayAndHasItsDiscFile) {
    for (const init_row& r : init_table) expect_stage_script_of_map(r.overlay, r.disc_file, r.map);
}

TEST_F(SceneMaps, EachInitWritesItsTableForEveryLanguage) {
    for (const init_row& r : init_table) {
        for (int32_t language : {0, 4}) {
            stage_init_expectation want{r.places,  r.tiles_file, r.sprites_entry, r.texture_file,
                                        r.text_base, r.start_x,  r.start_y,       0};
            stage_init_tables_of(want, r);
            want.calls = stage_map_data_calls(r.slots);
            expect_stage_init(r.overlay, language, want);
            EXPECT_NE(field_stage_info.events, nullptr) << r.overlay;
        }
    }
}

TEST_F(SceneMaps, EachEventHasItsTextAndItsCompletionDoesWhatItsTableSays) {
    for (const auto& o : event_table) {
        SetUp();
        ASSERT_NE(stage_script_enter(o.overlay, 99), nullptr);
        size_t n = 0;
        for (const field_event_record* e = field_stage_info.events; e && e->id != -1; e++, n++) {
            SCOPED_TRACE(std::string(o.overlay) + " event " + std::to_string(e->id));
            ASSERT_LT(n, o.events.size());
            EXPECT_EQ(e->id, o.events[n].id);
            EXPECT_EQ(e->constructor, nullptr);
            EXPECT_NE(e->script, nullptr) << "the imported script";
            EXPECT_EQ(e->text_entry, (uint32_t)o.events[n].text_file << 16 | (uint32_t)(STAGE_SCRIPT_TEXT_ENTRY + n));
        }
        EXPECT_EQ(n, o.events.size()) << o.overlay;
        expect_stage_completions(o.overlay, o.events);
    }
}

TEST_F(SceneMaps, EachStageTaskStartsTheEventOfItsModeAndFlags) {
    for (const stage_start_case& c : start_cases) {
        SCOPED_TRACE(stage_start_case_name(c));
        task_object* stage = expect_stage_start(c);
        if (stage && c.event < 0 && std::string(c.overlay) == "WSTAG415") {
            for (int32_t p = 0; p < 3; p++) EXPECT_EQ(field_place(stage, p), nullptr) << "place " << p;
        }
    }
}

// In game mode 6 the backdrop goes into place 0: kind 0 on the first scene, kind 1 (standing
// still) with the fallen object of kind 1 in place 2 once flag 0x4018 is set.
TEST_F(SceneMaps, Map22DStartsItsBackdropAndOnceSeenItsFallenObject) {
    for (bool seen : {false, true}) {
        SCOPED_TRACE(seen ? "seen" : "first visit");
        task_object* stage = stage_script_enter_with_flags("WSTAG415", 6, seen ? std::vector<int32_t>{0x4018} : std::vector<int32_t>{});
        ASSERT_NE(stage, nullptr);
        stage_task(stage, stage->work);
        task_object* backdrop = field_place(stage, 0);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->cls, 812);
        EXPECT_EQ(backdrop->kind, seen ? 1 : 0);
        task_object* drop = field_place(stage, 2);
        if (!seen) {
            EXPECT_EQ(drop, nullptr);
            continue;
        }
        ASSERT_NE(drop, nullptr);
        EXPECT_EQ(drop->cls, 811);
        EXPECT_EQ(drop->kind, 1);
    }
}

// The backdrop's pictures: 8-bit images of 2 x 1 units with their palettes.
const tim_spec upper_tim = {1, true, 2, 1, 16, 3}, lower_tim = {1, true, 2, 1, 16, 4};

// The backdrop's images are bank entries of the map's file; a sprite bank serves them all.
class StagedBackdrop : public SceneMaps {
protected:
    void SetUp() override {
        SceneMaps::SetUp();
        layer = stage_script_map_layer();
        // The upper image's bank draws 8 pixels wide, the lower's 16.
        const std::vector<uint8_t> upper = stage_script_numbered_bank(2, 8), lower = stage_script_numbered_bank(2, 16);
        battle_file_serve(0x75E, entry_file({upper, upper, upper, lower, lower}));
        battle_file_serve(1897, entry_file({tim_build(upper_tim)}));
        battle_file_serve(1898, entry_file({tim_build(lower_tim)}));
        ASSERT_NE(stage_script_load("WSTAG415"), nullptr);
        backdrop = (wstag415_scroll_task*)wstag415_backdrop_new(0);
        // Its uploads are past: it scrolls from the first frame of state 1.
        backdrop->task.set_state(&backdrop->task, 1);
    }
    void frame() {
        layer->clear_ot(layer);
        run(&backdrop->task);
    }
    gfx_layer* layer = nullptr;
    wstag415_scroll_task* backdrop = nullptr;
};

// Its first frame uploads file 1897 to (640, 0) with its palette at (0, 240) and file 1898 to
// (640, 256) with its palette at (0, 248); a kind 1 backdrop then stands still.
TEST_F(StagedBackdrop, ItUploadsItsPicturesAndOfKind1StandsStill) {
    for (int32_t kind : {0, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        memset(gpu_vram, 0, sizeof gpu_vram);
        recorded_sounds().clear();
        auto* b = (wstag415_scroll_task*)wstag415_backdrop_new(kind);
        field_place(owner, 1) = &b->task;
        run(owner);
        const std::vector<uint16_t> upper = tim_pixel_units(upper_tim), lower = tim_pixel_units(lower_tim);
        EXPECT_EQ(gpu_vram[640], upper[0]);
        EXPECT_EQ(gpu_vram[641], upper[1]);
        EXPECT_EQ(gpu_vram[256 * GPU_VRAM_WIDTH + 640], lower[0]);
        EXPECT_EQ(gpu_vram[256 * GPU_VRAM_WIDTH + 641], lower[1]);
        EXPECT_EQ(gpu_vram[240 * GPU_VRAM_WIDTH], tim_palette_units(upper_tim)[0]);
        EXPECT_EQ(gpu_vram[248 * GPU_VRAM_WIDTH + 15], tim_palette_units(lower_tim)[15]);
        EXPECT_EQ(b->task.state, 1);
        EXPECT_EQ(b->task.substate, kind);
        for (int32_t f = 0; f < 10; f++) {
            layer->clear_ot(layer);
            run(owner);
        }
        EXPECT_EQ(b->x, kind ? 0 : 10 * 2048);
        EXPECT_EQ(b->y, kind ? 0 : -10 * 1024);
        EXPECT_TRUE(recorded_sounds().empty());
        field_place(owner, 1) = nullptr;
        heap_objects.task_kill(&b->task);
    }
}

TEST_F(StagedBackdrop, ItScrollsUntil822AndThenGlidesToRestIn128FramesWithOneSound) {
    frame();
    frame();
    EXPECT_EQ(backdrop->speed_x, 2048);
    EXPECT_EQ(backdrop->speed_y, 1024);
    EXPECT_EQ(backdrop->x, 2 * 2048);
    EXPECT_EQ(backdrop->y, -2 * 1024);
    wstag415_backdrop_command(&backdrop->task, 821, 0);
    wstag415_backdrop_command(nullptr, 822, 0);
    EXPECT_EQ(backdrop->task.substate, 0) << "other commands and a null task do nothing";
    wstag415_backdrop_command(&backdrop->task, 822, 0);
    std::vector<int32_t> speeds;
    for (int32_t f = 0; f < 130; f++) {
        frame();
        speeds.push_back(backdrop->speed_x);
        EXPECT_EQ(backdrop->speed_y, backdrop->speed_x / 2);
    }
    EXPECT_EQ(speeds[0], 2032);
    EXPECT_EQ(speeds[1], 2016);
    EXPECT_EQ(speeds[126], 16);
    EXPECT_EQ(speeds[127], 0) << "at rest after 128 frames";
    EXPECT_EQ(speeds[129], 0);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x340003}) << "once, on its first gliding frame";
    const int32_t x = backdrop->x, y = backdrop->y;
    for (int32_t f = 0; f < 10; f++) frame();
    EXPECT_EQ(backdrop->x, x) << "it stays still";
    EXPECT_EQ(backdrop->y, y);
}

// Each frame the four images go into entry 7 of the map layer: the upper at (X, Y + 256) and
// (X - 512, Y + 512), the lower at (X + 256, Y + 256) and (X - 256, Y + 512).
TEST_F(StagedBackdrop, ItDrawsItsTwoImagesTwiceEachAtItsPosition) {
    backdrop->x = 100 * 256 - 2048;
    backdrop->y = 20 * 256 + 1024;
    frame();
    std::vector<std::vector<int32_t>> drawn; // width, x, y
    for (const auto& w : linked_packets(layer->ot_entry(layer, 7), layer->ot_current(layer), (uint32_t)layer->length))
        if (w.size() == 4 && (w[0] >> 24 & 0xFC) == 0x64)
            drawn.push_back({(int32_t)(w[3] & 0xFFFF), (int16_t)(w[1] & 0xFFFF), (int16_t)(w[1] >> 16)});
    std::sort(drawn.begin(), drawn.end());
    const std::vector<std::vector<int32_t>> expected = {{8, -412, 532}, {8, 100, 276}, {16, -156, 532}, {16, 356, 276}};
    EXPECT_EQ(drawn, expected);
}

// A piece of debris draws its image from the map's sprite bank at its pixel position, sorted by
// its y; image 0 draws nothing. Its stepper starts zeroed, so its first step shows the list's
// second entry for what is left of it (image 0, for one frame), its second the third entry.
const frame_list_entry drawn_list[] = {{1, 2}, {0, 2}, {1, 8}, {FRAME_LIST_END, 0}};
const wstag_debris_kind drawn_kinds[] = {{drawn_list, 0, 230, 450, 512, 72, 4, {0, 0}}};

TEST_F(StagedBackdrop, DebrisDrawsItsImageFromTheMapsBankAtItsPixelPosition) {
    wstag_tables& t = *wstag_current()->data;
    t.debris_kinds = drawn_kinds;
    t.debris_kind_count = 1;
    field_stage_info.sprites_entry = 0x75E0000;
    field_place(owner, 1) = wstag415_debris_new(816);
    std::vector<int32_t> keys[3];
    std::vector<std::vector<int32_t>> drawn[3]; // height, x, y
    for (int32_t f = 0; f < 3; f++) {
        layer->clear_ot(layer);
        run(owner);
        for (gfx_call_node* n = layer->nodes[0].next; n; n = n->next) keys[f].push_back(n->key);
        layer->list_run(layer);
        for (const auto& w : linked_packets(layer->ot_entry(layer, 4), layer->ot_current(layer), (uint32_t)layer->length))
            if (w.size() == 4 && (w[0] >> 24 & 0xFC) == 0x64)
                drawn[f].push_back({(int32_t)(w[3] >> 16), (int16_t)(w[1] & 0xFFFF), (int16_t)(w[1] >> 16)});
    }
    EXPECT_TRUE(keys[0].empty()) << "its first frame places it";
    EXPECT_TRUE(keys[1].empty()) << "image 0, the list's second entry";
    EXPECT_TRUE(drawn[1].empty()) << "image 0, the list's second entry";
    EXPECT_EQ(keys[2], std::vector<int32_t>{230});
    EXPECT_EQ(drawn[2], (std::vector<std::vector<int32_t>>{{2, 4, 230}})) << "image 1, the list's third entry, at (4, 230)";
}

TEST_F(StagedBackdrop, CrossingX512MovesItBack512AcrossAnd256Down) {
    const struct {
        int32_t x, y, x_after, y_after;
    } cases[] = {
        {0x1FC00, 0x5000, 0x400, 0x5000 - 1024 + 0x10000},
        {0x1F7FF, 0x5000, 0x1FFFF, 0x5000 - 1024},
        {0x1F800, 0x5000, 0, 0x5000 - 1024 + 0x10000},
    };
    for (const auto& c : cases) {
        backdrop->x = c.x;
        backdrop->y = c.y;
        frame();
        EXPECT_EQ(backdrop->x, c.x_after) << std::hex << c.x;
        EXPECT_EQ(backdrop->y, c.y_after) << std::hex << c.x;
    }
}

map_piece piece(uint8_t type, int16_t x = 0, int16_t y = 0) { return {0, type, 1, 0, 0, 0, 0, 0, 0, 0, x, y, 0, 0}; }

class FallingObject : public SceneMaps {
protected:
    void SetUp() override {
        SceneMaps::SetUp();
        d = stage_script_load("WSTAG415");
        ASSERT_NE(d, nullptr);
        pieces = map_pieces_build({piece(2, 7, 7), piece(1, 9, 9), piece(1, 11, 11)});
        field_stage_info.map_sprites = pieces.data();
        drop = (wstag415_drop_actor*)wstag415_drop_construct(811);
        field_place(owner, 1) = &drop->task;
        run(&drop->task);
    }
    map_piece* at(int32_t n) { return (map_piece*)pieces.data() + n; }
    const wstag_desc* d = nullptr;
    std::vector<uint8_t> pieces;
    wstag415_drop_actor* drop = nullptr;
};

TEST_F(FallingObject, ItBindsTheFirstPieceOfType1AndFallsToLandAtPixel430) {
    EXPECT_EQ(drop->task.cls, 811);
    EXPECT_EQ(drop->task.kind, 0);
    EXPECT_EQ(drop->piece, at(1)) << "the first piece of type 1";
    EXPECT_EQ(at(1)->x, 0) << "kind 0 leaves its pixel position at (0, 0)";
    EXPECT_EQ(at(1)->y, 0);
    run(&drop->task);
    EXPECT_EQ(at(1)->frame, 50);
    EXPECT_EQ(at(1)->visible, 1);
    wstag415_drop_command(&drop->task, 817, 0);
    // 48 more per frame from (150, 230): past 110079 on frame 46 at speed 2208, above 512.
    run(&drop->task, 45);
    EXPECT_EQ(drop->speed_y, 48 * 45);
    EXPECT_TRUE(recorded_sounds().empty());
    run(&drop->task);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x8004474A}) << "a loud landing";
    EXPECT_EQ(drop->speed_y, -368) << "-(2208 / 6)";
    EXPECT_EQ(drop->y, 110080);
    EXPECT_EQ(at(1)->x, 150);
    EXPECT_EQ(at(1)->y, 430);
    EXPECT_EQ(at(2)->y, 11) << "the second piece of type 1 is left alone";
    // Up and down again: it lands on the 15th frame at speed 352, no more than 512: no sound.
    run(&drop->task, 14);
    EXPECT_EQ(drop->speed_y, 304);
    run(&drop->task);
    EXPECT_EQ(drop->speed_y, -58) << "-(352 / 6)";
    EXPECT_EQ(at(1)->y, 430);
    EXPECT_EQ(recorded_sounds().size(), 1u) << "a quiet landing";
}

// A later visit's fallen object (kind 1) stands on the floor at (150, 430) from its first frame.
TEST_F(FallingObject, AFallenObjectStandsOnTheFloorFromItsFirstFrame) {
    auto* fallen = (wstag415_drop_actor*)wstag415_drop_new(1);
    field_place(owner, 1) = &fallen->task;
    run(&fallen->task);
    EXPECT_EQ(at(1)->x, 150);
    EXPECT_EQ(at(1)->y, 430);
    run(&fallen->task, 5);
    EXPECT_EQ(fallen->y, 430 * 256);
    EXPECT_EQ(at(1)->y, 430);
    EXPECT_EQ(at(1)->frame, 50);
}

const frame_list_entry mode_2_list[] = {{51, 4}, {53, 4}, {59, 4}, {53, 4}, {59, 4}, {FRAME_LIST_END, 0}};
const frame_list_entry mode_3_list[] = {{60, 4}, {61, 4}, {FRAME_LIST_END, 0}};
const frame_list_entry mode_4_list[] = {{2, 4}, {32, 4}, {42, 4}, {7, 200}, {FRAME_LIST_END, 0}};

TEST_F(FallingObject, ItsModesPlayTheirListsAndTheirSoundsOnce) {
    d->data->frame_lists[WSTAG_LIST_DROP] = mode_2_list;
    d->data->frame_lists[WSTAG_LIST_DROP + 1] = mode_3_list;
    d->data->frame_lists[WSTAG_LIST_DROP + 2] = mode_4_list;
    wstag415_drop_command(&drop->task, 818, 0);
    std::vector<int32_t> images;
    for (int32_t f = 0; f < 40; f++) {
        run(&drop->task);
        images.push_back(at(1)->frame);
    }
    EXPECT_EQ(images[0], 51);
    EXPECT_EQ(images[4], 53);
    EXPECT_EQ(images[8], 59);
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{0x800442C1, 0x80044648, 0x340001}))
        << "the command's, image 53's once, then image 59's once";
    recorded_sounds().clear();
    wstag415_drop_command(&drop->task, 819, 0);
    run(&drop->task);
    EXPECT_EQ(at(1)->frame, 60);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x80044648});
    recorded_sounds().clear();
    wstag415_drop_command(&drop->task, 816, 0);
    wstag415_drop_command(nullptr, 820, 0);
    run(&drop->task, 4);
    EXPECT_EQ(at(1)->frame, 61) << "other commands change nothing";
    wstag415_drop_command(&drop->task, 820, 0);
    std::vector<std::pair<int32_t, uint32_t>> heard; // (frame, sound)
    for (int32_t f = 0; f < 120; f++) {
        recorded_sounds().clear();
        run(&drop->task);
        for (uint32_t s : recorded_sounds()) heard.push_back({f, s});
    }
    // Image 2 on frame 0, 32 on frame 3, 42 on frame 7; then every 32nd frame, twice.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {0, 0x340002}, {3, 0x40012}, {7, 0x40012}, {39, 0x40012}, {71, 0x40012}};
    EXPECT_EQ(heard, expected);
}

const frame_list_entry debris_list[] = {{70, 8}, {71, 8}, {72, 8}, {73, 8}, {FRAME_LIST_END, 0}};
const wstag_debris_kind debris_kinds[] = {
    {debris_list, -32, 230, 450, 384, 88, 0, {0, 0}},
    {debris_list, 0, 230, 450, 512, 72, 4, {0, 0}},
};

struct flight {
    std::vector<int32_t> y;       // pixel y each frame while it lasts
    std::vector<int32_t> speed_x; // the same
    int32_t bounce_frame = -1;
};

TEST_F(SceneMaps, DebrisOfKind1BouncesOnceAndKind0FallsThroughItsFloor) {
    const wstag_desc* d = stage_script_load("WSTAG415");
    ASSERT_NE(d, nullptr);
    d->data->debris_kinds = debris_kinds;
    d->data->debris_kind_count = 2;
    flight flights[2];
    for (int32_t kind = 0; kind < 2; kind++) {
        recorded_sounds().clear();
        task_object* debris = wstag415_debris_new(816 + kind);
        ASSERT_EQ(debris->cls, 816 + kind);
        ASSERT_EQ(debris->kind, kind);
        field_place(owner, 1) = debris;
        for (int32_t f = 0; f < 200 && field_place(owner, 1); f++) {
            const int32_t heard = (int32_t)recorded_sounds().size();
            run(owner);
            auto* p = (wstag415_debris_task*)field_place(owner, 1);
            if (!p || p->task.state == TASK_STATE_END) {
                if (p) flights[kind].y.push_back(p->pixel_y);
                continue;
            }
            if (f == 0) continue; // its first frame places it
            flights[kind].y.push_back(p->pixel_y);
            flights[kind].speed_x.push_back(p->speed_x);
            if ((int32_t)recorded_sounds().size() > heard) flights[kind].bounce_frame = f;
        }
        EXPECT_EQ(field_place(owner, 1), nullptr) << "kind " << kind << " ends";
        EXPECT_GT(flights[kind].y.back(), 580) << "kind " << kind << " ends below 580";
    }
    EXPECT_EQ(flights[0].bounce_frame, -1) << "no divisor: no bounce";
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x40012}) << "kind 1 bounced once";
    // Kind 1 reaches 450 on its 40th frame of flight: 230 + 72 x 40 x 41 / 2 / 256.
    EXPECT_EQ(flights[1].bounce_frame, 40);
    EXPECT_EQ(flights[1].y[39], 450);
    EXPECT_EQ(flights[1].speed_x[38], 512);
    EXPECT_EQ(flights[1].speed_x[39], 1536) << "triple speed after the bounce";
    EXPECT_LT(flights[1].y[40], 450) << "it goes up again";
    bool below_floor = false;
    for (int32_t y : flights[0].y) below_floor = below_floor || (y > 450 && y < 580);
    EXPECT_TRUE(below_floor) << "kind 0 passes its floor";
}

// A block of one colour on screen: its top-left pixel and its height.
struct block_seen {
    int32_t x, y, height;
    bool operator==(const block_seen&) const = default;
};
void PrintTo(const block_seen& b, std::ostream* out) { *out << "(" << b.x << ", " << b.y << ") height " << b.height; }

// On screen, as the map layer draws it each frame: a piece of debris of a kind that stays where it
// starts, (100, 50), with the looping list (1, 3), (2, 2) of a bank whose image n is 8 x (n + 1)
// pixels. Its stepper starts as its record was made, with nothing left of the first entry: its
// first frame of flight shows image 2, then 1, 1, 1, 2, 2 again and again.
TEST_F(SceneMaps, DebrisOnScreenStartsItsListAtItsSecondEntry) {
    enum : int32_t { X = 100, Y = 50, IMAGES = 3, FRAMES = 16, COLOUR = 0x7C1F };
    const wstag_desc* d = stage_script_load("WSTAG415");
    ASSERT_NE(d, nullptr);
    const frame_list_entry list[] = {{1, 3}, {2, 2}, {FRAME_LIST_END, 0}};
    const wstag_debris_kind still[] = {{list, X, Y, 450, 0, 0, 0, {0, 0}}};
    d->data->debris_kinds = still;
    d->data->debris_kind_count = 1;
    gfx_layer* layer = stage_script_map_layer();
    field_stage_info.sprites_entry = 0x75E0000;
    // Image n is one 4-bit part of 8 x (n + 1) pixels at the debris' texture place, all of index 1,
    // its palette at (0, 496).
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> images;
    for (int16_t n = 0; n < IMAGES; n++) {
        parts.push_back({0, 0, 8, (int16_t)(n + 1), -320, 240, 0});
        images.push_back({(uint8_t)n, 0, -1, {{n, 0, 0}}});
    }
    battle_file_serve(0x75E, entry_file({sprite_bank_build(parts, images)}));
    const vram_rect texels = {320, 256, 2, IMAGES};
    const std::vector<uint16_t> ones((size_t)2 * IMAGES, 0x1111);
    LoadImage(&texels, ones.data());
    const vram_rect palette = {0, 496, 16, 1};
    std::vector<uint16_t> colours(16, 0);
    colours[1] = COLOUR;
    LoadImage(&palette, colours.data());
    field_place(owner, 1) = wstag415_debris_new(816);
    const std::string dir = make_scratch_dir();
    // One frame: the piece runs and queues its draw, the layer's call list draws it, and the
    // layer is drawn onto its cleared buffer.
    auto seen = [&](int32_t n) {
        gfx_module.frame_ticks = 1;
        gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
        layer->clear_ot(layer);
        run(owner);
        layer->list_run(layer);
        const int16_t top = gfx_module.drawing_index ? 256 : 0;
        const vram_rect screen = {0, top, 320, 240};
        ClearImage(&screen, 0, 0, 0);
        layer->draw(layer);
        DrawSync(0);
        if (n == 1 || n == 2) {
            EXPECT_TRUE(gpu_vram_picture_write(0, top, 320, 240, dir + "/debris_" + std::to_string(n) + ".ppm"));
        }
        for (int32_t y = 0; y < 240; y++)
            for (int32_t x = 0; x < 320; x++) {
                if ((gpu_vram[(top + y) * GPU_VRAM_WIDTH + x] & 0x7FFF) != COLOUR) continue;
                int32_t height = 0;
                while (y + height < 240 && (gpu_vram[(top + y + height) * GPU_VRAM_WIDTH + x] & 0x7FFF) == COLOUR) height++;
                return block_seen{x, y, height};
            }
        return block_seen{-1, -1, 0};
    };
    EXPECT_EQ(seen(0), (block_seen{-1, -1, 0})) << "its first frame places it";
    const int32_t cycle[] = {1, 1, 1, 2, 2};
    for (int32_t n = 1; n <= FRAMES; n++) {
        const int32_t image = n == 1 ? 2 : cycle[(n - 2) % 5];
        EXPECT_EQ(seen(n), (block_seen{X, Y, image + 1})) << "frame " << n << " of flight";
    }
}

// A constructor id below or beyond the kind table names no kind: the piece ends without reading
// outside the table.
TEST_F(SceneMaps, DebrisOfAnIdOutsideItsKindsEndsAtOnce) {
    const wstag_desc* d = stage_script_load("WSTAG415");
    ASSERT_NE(d, nullptr);
    d->data->debris_kinds = debris_kinds;
    d->data->debris_kind_count = 2;
    for (int32_t id : {815, 800, 818}) {
        SCOPED_TRACE("id " + std::to_string(id));
        task_object* debris = wstag415_debris_new(id);
        ASSERT_EQ(debris->kind, id - 816);
        run(debris);
        EXPECT_EQ(debris->state, TASK_STATE_END);
        EXPECT_EQ(((wstag415_debris_task*)debris)->pixel_y, 0) << "it never placed itself";
        task_kill(debris);
    }
}

}} // namespace
