// The scene of map 0x2D7 besides its floor: the flames of the flames' game mode and the animator
// of the two flame pieces, the posing figures of object 800 with their flyers, and the swelling
// sprite of object 802.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_figure_scene.h"
#include "src/wstag/wstag_flames.h"
#include "src/wstag/wstag_swelling_sprite.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

enum : int32_t { BANK_IMAGES = 96 };

// Lists and the flame table of the overlay's data, as the tests give them: four flames share a
// list of images 53 and 54, two one of 50 and 51.
const frame_list_entry near_flame[] = {{53, 4}, {54, 4}, {FRAME_LIST_END, 0}};
const frame_list_entry far_flame[] = {{50, 4}, {51, 4}, {FRAME_LIST_END, 0}};
const wstag_flame_record flame_table[WSTAG780_FLAMES] = {
    {near_flame, 20, 130}, {near_flame, 80, 180}, {near_flame, 120, 230},
    {near_flame, 170, 280}, {far_flame, 350, 210}, {far_flame, 300, 240},
};
const frame_list_entry type_1_images[] = {{7, 2}, {8, 2}, {FRAME_LIST_END, 0}};
const frame_list_entry type_2_images[] = {{9, 3}, {FRAME_LIST_END, 0}};

map_piece piece(uint8_t type) { return {0, type, 1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0}; }

// Map 0x2D7 without sprite records, its bank (file 0x1C5's entry 0) the numbered one.
class FloorScene : public ::testing::Test, public stage_scenery_map {
protected:
    void SetUp() override {
        field_power_on();
        layer = stage_script_map_layer();
        sound_recorder_install();
        gamestate_data.game_mode = 0;
        const wstag_desc* d = load("WSTAG780", {}, nullptr, {stage_script_numbered_bank(BANK_IMAGES, 4)});
        ASSERT_NE(d, nullptr);
        wstag_tables& t = *d->data;
        t.flame_records = flame_table;
        t.flame_record_count = WSTAG780_FLAMES;
        t.frame_lists[WSTAG780_LIST_PIECE_TYPE_1] = type_1_images;
        t.frame_lists[WSTAG780_LIST_PIECE_TYPE_2] = type_2_images;
    }
    void TearDown() override { field_power_on(); }
    // One frame of `ticks` units: the task and its children, then the layer's call list.
    task_object* run(task_object* task, int32_t ticks = 1) {
        gfx_module.frame_ticks = ticks;
        layer->clear_ot(layer);
        task = heap_objects.task_run(task);
        layer->list_run(layer);
        return task;
    }
    std::vector<stage_sprite_drawn> drawn(int32_t entry) const { return stage_script_sprites_drawn(layer, entry); }

    gfx_layer* layer = nullptr;
};

// The flames' container stands in place 2 only when the map is entered in game mode 27.
TEST_F(FloorScene, OnlyTheFlamesModeStartsTheFlames) {
    const struct {
        int32_t game_mode;
        bool flames;
    } cases[] = {{27, true}, {0, false}, {23, false}, {26, false}, {28, false}, {32, false}, {39, false}, {43, false}};
    for (const auto& c : cases) {
        task_object* stage = enter(c.game_mode);
        EXPECT_EQ(field_place(stage, 2) != nullptr, c.flames) << "game mode " << c.game_mode;
        EXPECT_EQ(field_place(stage, 1)->cls, 801) << "the floor in every mode";
    }
}

TEST_F(FloorScene, TheContainerStartsSixFlamesAndThePieceAnimator) {
    task_object* container = wstag780_flame_container_new();
    run(container);
    for (int32_t n = 0; n < 6; n++) {
        task_object* f = field_place(container, n);
        ASSERT_NE(f, nullptr) << n;
        EXPECT_EQ(f->main_fn, wstag780_flame_task);
        EXPECT_EQ(f->kind, n);
    }
    ASSERT_NE(field_place(container, 6), nullptr);
    EXPECT_EQ(field_place(container, 6)->main_fn, wstag780_piece_animator_task);
}

// Each flame stands at its place with a list of its own pair of images; it starts on entry 0 or
// 1 with 2 to 4 units left, and then shows each image for 4 units in turn.
TEST_F(FloorScene, EachFlameLoopsItsImagesAtItsPlaceThroughTheLayersList) {
    const struct {
        int32_t x, y, first, second;
    } places[6] = {{20, 130, 53, 54}, {80, 180, 53, 54}, {120, 230, 53, 54},
                   {170, 280, 53, 54}, {350, 210, 50, 51}, {300, 240, 50, 51}};
    task_object* container = wstag780_flame_container_new();
    run(container);
    for (int32_t n = 0; n < 6; n++) {
        auto* f = (wstag780_flame*)field_place(container, n);
        EXPECT_EQ(f->x, places[n].x);
        EXPECT_EQ(f->y, places[n].y);
        EXPECT_TRUE(f->state.index == 0 || f->state.index == 1) << n;
        EXPECT_TRUE(f->state.remaining >= 2 && f->state.remaining <= 4) << n;
    }
    // Over 16 one-unit frames each image shows 8 times, never in runs longer than 4.
    std::vector<std::vector<int32_t>> images(6);
    for (int32_t frame = 0; frame < 16; frame++) {
        run(container);
        std::vector<stage_sprite_drawn> d = drawn(4);
        ASSERT_EQ(d.size(), 6u) << "frame " << frame;
        for (int32_t n = 0; n < 6; n++) {
            auto* f = (wstag780_flame*)field_place(container, n);
            images[(size_t)n].push_back(f->image);
            bool seen = false;
            for (const stage_sprite_drawn& s : d) seen |= s == stage_sprite_drawn{f->image, places[n].x, places[n].y};
            EXPECT_TRUE(seen) << "flame " << n << " frame " << frame;
        }
    }
    for (int32_t n = 0; n < 6; n++) {
        int32_t first = 0, run_length = 0, longest = 0;
        for (size_t i = 0; i < images[(size_t)n].size(); i++) {
            const int32_t image = images[(size_t)n][i];
            ASSERT_TRUE(image == places[n].first || image == places[n].second) << "flame " << n << ": " << image;
            first += image == places[n].first;
            run_length = i && image == images[(size_t)n][i - 1] ? run_length + 1 : 1;
            longest = std::max(longest, run_length);
        }
        EXPECT_EQ(first, 8) << "flame " << n;
        EXPECT_LE(longest, 4) << "flame " << n;
    }
}

// Without the flame table the flames run but draw nothing, and the table is named once in the log.
TEST_F(FloorScene, FlamesWithoutTheirTableDrawNothing) {
    wstag_current()->data->flame_records = nullptr;
    const int32_t logged = log_lines_with("WSTAG780 has no flame table");
    task_object* container = wstag780_flame_container_new();
    for (int32_t frame = 0; frame < 4; frame++) run(container);
    EXPECT_TRUE(drawn(4).empty());
    EXPECT_EQ(field_place(container, 0)->state, 1);
    EXPECT_EQ(log_lines_with("WSTAG780 has no flame table"), logged + 1);
}

// A table of fewer records than flames leaves the flames past its end undrawn.
TEST_F(FloorScene, AFlamePastTheTablesRecordsDrawsNothing) {
    wstag_current()->data->flame_record_count = 4;
    task_object* container = wstag780_flame_container_new();
    run(container);
    run(container);
    EXPECT_EQ(drawn(4).size(), 4u) << "the four flames with records";
}

// The animator shows the last piece of type 1 and of type 2 with the frames of their lists and
// palette row 0; other pieces are left alone.
TEST_F(FloorScene, ThePieceAnimatorDrivesTheLastPieceOfTypes1And2) {
    map_piece* p = put_pieces({piece(1), piece(2), piece(1), piece(3)});
    task_object* container = wstag780_flame_container_new();
    run(container); // the container's first frame creates the animator, which binds in this frame
    const int32_t type_1[] = {7, 8, 8, 7, 7, 8};
    for (int32_t frame : type_1) {
        run(container);
        EXPECT_EQ(p[2].visible, 1);
        EXPECT_EQ(p[2].frame, frame);
        EXPECT_EQ(p[2].palette_row, 0);
        EXPECT_EQ(p[1].visible, 1);
        EXPECT_EQ(p[1].frame, 9);
        EXPECT_EQ(p[1].palette_row, 0);
    }
    EXPECT_EQ(p[0].visible, 0) << "not the first piece of type 1";
    EXPECT_EQ(p[0].palette_row, 5);
    EXPECT_EQ(p[3].visible, 0);
}

TEST_F(FloorScene, APieceTheMapLacksIsLeftOut) {
    map_piece* p = put_pieces({piece(2)});
    task_object* container = wstag780_flame_container_new();
    run(container);
    run(container);
    EXPECT_EQ(p[0].frame, 9);
}

struct figure_look {
    int32_t pose_a, pose_b, spawn_1, spawn_2;
    bool operator==(const figure_look&) const = default;
};
void PrintTo(const figure_look& l, std::ostream* out) {
    *out << "{" << l.pose_a << ", " << l.pose_b << ", " << l.spawn_1 << ", " << l.spawn_2 << "}";
}
figure_look look(task_object* task) {
    auto* s = (wstag780_figures*)task;
    return {s->pose_a, s->pose_b, s->spawn_1, s->spawn_2};
}

// The figures' images, one by pose: figure 3's from 0x41, figures 1 and 2's from 0x44 to 0x46.
enum : int32_t { FIRST_FIGURE_IMAGE = 0x41, LAST_FIGURE_IMAGE = 0x46 };
bool is_figure_image(int32_t image) { return image >= FIRST_FIGURE_IMAGE && image <= LAST_FIGURE_IMAGE; }

// The figures' images and places by pose (figures 1 and 2 by pose A, figure 3 by pose B).
std::vector<stage_sprite_drawn> figures(int32_t pose_a, int32_t pose_b) {
    const int32_t y12[3] = {179, 188, 196}, y2[3] = {251, 260, 268};
    return {{0x44 + pose_a, 198, y12[pose_a]}, {0x44 + pose_a, 342, y2[pose_a]}, {0x41 + pose_b, 234, y12[pose_b]}};
}
std::vector<stage_sprite_drawn> figures_drawn(const std::vector<stage_sprite_drawn>& all) {
    std::vector<stage_sprite_drawn> out;
    for (const stage_sprite_drawn& s : all)
        if (is_figure_image(s.image)) out.push_back(s);
    std::reverse(out.begin(), out.end()); // linked at the entry's head: the last drawn comes first
    return out;
}

TEST_F(FloorScene, TheFiguresPoseByTheScriptsCodes) {
    task_object* scene = wstag780_figures_new(800);
    EXPECT_EQ(scene->cls, 800);
    run(scene);
    EXPECT_EQ(look(scene), (figure_look{2, 0, 1, 0})) << "state 0 goes on into state 1 at once";
    EXPECT_EQ(figures_drawn(drawn(2)), figures(2, 0));
    wstag780_figures_command(scene, 801, 0);
    wstag780_figures_command(nullptr, 800, 0);
    run(scene);
    EXPECT_EQ(look(scene), (figure_look{2, 0, 1, 0})) << "other codes and a null task do nothing";
    wstag780_figures_command(scene, 800, 0);
    run(scene, 4);
    EXPECT_EQ(look(scene), (figure_look{1, 0, 0, 0})) << "the pose change: both spawn sets off";
    EXPECT_EQ(figures_drawn(drawn(2)), figures(1, 0));
    // 120 units of the change hold the poses; above 120 they move on and spawn set 2 starts.
    for (int32_t units = 4; units < 120; units += 4) run(scene, 4);
    EXPECT_EQ(look(scene), (figure_look{1, 0, 0, 0}));
    run(scene, 4);
    EXPECT_EQ(look(scene).pose_a, 0);
    EXPECT_EQ(look(scene).pose_b, 2);
    run(scene);
    EXPECT_EQ(look(scene), (figure_look{0, 2, 0, 1}));
    EXPECT_EQ(figures_drawn(drawn(2)), figures(0, 2));
    wstag780_figures_command(scene, 804, 0);
    run(scene);
    EXPECT_EQ(look(scene), (figure_look{2, 0, 1, 0})) << "code 804 starts over";
}

// The figures blink between two palette rows: row 1 while bit 1 of the clock is set, so each
// row shows for two units of the clock.
TEST_F(FloorScene, TheFiguresBlinkBetweenTwoPaletteRowsByTheClock) {
    const auto figure_rows = [&]() {
        std::vector<int32_t> rows;
        for (const stage_drawn_sprite& d : stage_script_drawn_sprites(layer, 2))
            if (is_figure_image(d.height - 1)) rows.push_back(d.clut_y); // a bank sprite's height is its image + 1
        return rows;
    };
    task_object* scene = wstag780_figures_new(800);
    gfx_module.clock = 0;
    run(scene);
    const std::vector<int32_t> row_0 = figure_rows();
    ASSERT_EQ(row_0.size(), 3u);
    const struct {
        int32_t clock, row;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {1024, 0}, {1026, 1}, {0x7FFFFFFF, 1}};
    for (const auto& c : cases) {
        gfx_module.clock = c.clock;
        run(scene);
        std::vector<int32_t> want = row_0;
        for (int32_t& y : want) y += c.row;
        EXPECT_EQ(figure_rows(), want) << "clock " << c.clock;
    }
}

struct flyer_look {
    int32_t x, y, rising, mirrored, held, variant;
    bool operator==(const flyer_look&) const = default;
};
void PrintTo(const flyer_look& l, std::ostream* out) {
    *out << "{" << l.x << ", " << l.y << ", " << l.rising << ", " << l.mirrored << ", " << l.held << ", " << l.variant << "}";
}
flyer_look flyer_at(task_object* scene, int32_t place) {
    auto* f = (wstag780_flyer*)field_place(scene, place);
    if (!f) return {-1, -1, -1, -1, -1, -1};
    return {f->x, f->y, f->rising, f->mirrored, f->held, f->variant};
}

// Set 1 fills places 0 and 3; set 2 places 0 to 3; an empty place is filled only while a set is
// on. Flyers start at their places in 1/256 pixel (a random variant shows as -2 here).
TEST_F(FloorScene, TheSceneRefillsEmptyPlacesOnlyWhileASpawnSetIsOn) {
    task_object* scene = wstag780_figures_new(800);
    run(scene);
    auto fixed = [](int32_t x, int32_t y, int32_t rising, int32_t mirrored, int32_t held, int32_t variant) {
        return flyer_look{x * 256, y * 256, rising, mirrored, held, variant};
    };
    auto any_variant = [&](flyer_look l) {
        if (l.variant == 0 || l.variant == 1) l.variant = -2;
        return l;
    };
    // Set 1's flyers stand at their starts: they move from their next frame on.
    EXPECT_EQ(any_variant(flyer_at(scene, 0)), fixed(640, 72, 0, 0, 0, -2)) << "left and down";
    EXPECT_EQ(flyer_at(scene, 3), fixed(112, 392, 1, 1, 0, 0)) << "right and up";
    EXPECT_EQ(field_place(scene, 1), nullptr);
    EXPECT_EQ(field_place(scene, 2), nullptr);

    // During the pose change no set is on: an ended flyer's place stays empty.
    wstag780_figures_command(scene, 800, 0);
    run(scene);
    field_place(scene, 0)->set_state(field_place(scene, 0), TASK_STATE_END);
    for (int32_t f = 0; f < 3; f++) run(scene);
    EXPECT_EQ(field_place(scene, 0), nullptr);
    EXPECT_NE(field_place(scene, 3), nullptr);

    // Set 2 fills the empty places 0, 1 and 2; place 3 keeps its flyer. The change has run 4
    // units; 30 frames of 4 take it above 120.
    const int32_t right_up_x = flyer_at(scene, 3).x;
    for (int32_t f = 0; f < 30; f++) run(scene, 4);
    ASSERT_EQ(scene->substate, 2);
    ASSERT_EQ(look(scene).spawn_2, 0) << "set 2 starts with the next frame";
    run(scene);
    EXPECT_EQ(flyer_at(scene, 0), fixed(432, 176, 0, 0, 1, 0)) << "held";
    EXPECT_EQ(flyer_at(scene, 1), fixed(448, 392, 1, 0, 0, 0)) << "left and up";
    EXPECT_EQ(any_variant(flyer_at(scene, 2)), fixed(0, 224, 0, 1, 0, -2)) << "right and down";
    EXPECT_EQ(flyer_at(scene, 3).mirrored, 1);
    EXPECT_GT(flyer_at(scene, 3).x, right_up_x) << "the old flyer kept flying";
    field_place(scene, 3)->set_state(field_place(scene, 3), TASK_STATE_END);
    run(scene);
    run(scene);
    EXPECT_EQ(flyer_at(scene, 3), fixed(482, 151, 0, 0, 1, 1)) << "the held flyer of variant 1";
}

// A flyer moves a fixed step each frame whatever its units, its image follows its direction,
// variant and a timer of 8 units, and it ends at the screen's side it flies to.
TEST_F(FloorScene, FlyersMoveShowTheirImagesAndEndAtTheSide) {
    const struct {
        const char* what;
        int32_t rising, mirrored, held, variant, x, y;
        std::vector<int32_t> images; // frames of 2 units
        int32_t end_frame;           // the frame in which it ends (0: not within the images)
    } cases[] = {
        {"left and down", 0, 0, 0, 0, 12, 100, {50, 52, 52}, 3},
        {"left and up, variant 1", 1, 0, 0, 1, 300, 100, {56, 57, 57, 56, 56}, 0},
        {"right and down, variant 1", 0, 1, 0, 1, 630, 100, {56, 57}, 2},
        {"right and up", 1, 1, 0, 0, 100, 100, {53, 55, 55, 53}, 0},
        {"held, variant 0", 0, 0, 1, 0, 432, 176, {50, 52, 52, 50}, 0},
        {"held, variant 1", 0, 0, 1, 1, 482, 151, {59, 59, 59}, 0},
    };
    for (const auto& c : cases) {
        auto* f = (wstag780_flyer*)task_create(wstag780_flyer_task, WSTAG780_FLYER_BYTES, 0);
        f->rising = c.rising;
        f->mirrored = c.mirrored;
        f->held = c.held;
        f->variant = c.variant;
        f->x = c.x << 8;
        f->y = c.y << 8;
        task_object* task = run(&f->task); // state 0
        int32_t x = c.x << 8, y = c.y << 8;
        for (size_t n = 0; n < c.images.size(); n++) {
            ASSERT_NE(task, nullptr) << c.what << " frame " << n;
            run(task, 2);
            if (!c.held) {
                x += c.mirrored ? 0x500 : -0x500;
                y += c.rising ? -0x280 : 0x280;
            }
            EXPECT_EQ(f->x, x) << c.what;
            EXPECT_EQ(f->y, y) << c.what;
            EXPECT_EQ(f->image, c.images[n]) << c.what << " frame " << n;
            EXPECT_EQ(task->state == TASK_STATE_END, (int32_t)n + 1 == c.end_frame) << c.what << " frame " << n;
            if (task->state == TASK_STATE_END) break;
        }
        if (c.end_frame) {
            EXPECT_EQ(run(task), nullptr) << c.what << " ends";
        } else {
            task_kill(task);
        }
    }
}

TEST_F(FloorScene, AnUnmirroredFlyerIsDrawnAtItsPlace) {
    auto* f = (wstag780_flyer*)task_create(wstag780_flyer_task, WSTAG780_FLYER_BYTES, 0);
    f->held = 1;
    f->x = 100 << 8;
    f->y = 120 << 8;
    run(&f->task);
    run(&f->task);
    EXPECT_EQ(drawn(2), (std::vector<stage_sprite_drawn>{{50, 100, 120}}));
}

// A mirrored flyer turns about its place: image 50 (4 x 51 pixels) is drawn as a quadrilateral
// reaching left of x = 100 instead of right, and no rectangle is drawn.
TEST_F(FloorScene, AMirroredFlyerIsDrawnTurnedAboutItsPlace) {
    auto* f = (wstag780_flyer*)task_create(wstag780_flyer_task, WSTAG780_FLYER_BYTES, 0);
    f->held = 1;
    f->mirrored = 1;
    f->x = 100 << 8;
    f->y = 120 << 8;
    run(&f->task);
    run(&f->task);
    std::vector<std::vector<int32_t>> corners;
    for (const auto& w : linked_packets(layer->ot_entry(layer, 2), layer->ot_current(layer), (uint32_t)layer->length))
        if (w.size() == 9 && (w[0] >> 24 & 0xFC) == 0x2C) {
            std::vector<int32_t> xy;
            for (int32_t c : {1, 3, 5, 7}) {
                xy.push_back((int16_t)(w[c] & 0xFFFF));
                xy.push_back((int16_t)(w[c] >> 16));
            }
            corners.push_back(xy);
        }
    EXPECT_EQ(corners, (std::vector<std::vector<int32_t>>{{100, 120, 96, 120, 100, 171, 96, 171}}));
    EXPECT_TRUE(drawn(2).empty());
}

// The sprite grows from 12 to 28 units, holds for 140, shrinks back to 12 and ends; it shows
// image size / 4 at (218, 71) every frame.
TEST_F(FloorScene, TheSwellingSpriteGrowsHoldsShrinksAndEnds) {
    const struct {
        int32_t game_mode;
        uint32_t sound;
    } sounds[] = {{39, 0x80A4203C}, {27, 0xA40004}, {0, 0xA40004}};
    for (const auto& c : sounds) {
        gamestate_data.game_mode = c.game_mode;
        recorded_sounds().clear();
        task_object* task = wstag780_swell_new(802);
        EXPECT_EQ(task->cls, 802);
        run(task);
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{c.sound}) << "game mode " << c.game_mode;
        task_kill(task);
    }
    task_object* task = wstag780_swell_new(802);
    run(task);
    std::vector<int32_t> sizes, images;
    int32_t frames = 0;
    while (task && frames < 100) {
        task = run(task, 4);
        frames++;
        if (!task) break;
        sizes.push_back(((wstag780_swell*)task)->size);
        std::vector<stage_sprite_drawn> d = drawn(7);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].x, 218);
        EXPECT_EQ(d[0].y, 71);
        images.push_back(d[0].image);
    }
    // Growing: 16, 20, 24, 28 (above 27); holding 35 frames of 4 (above 139 after the 35th);
    // shrinking 24, 20, 16, 12 (ends).
    std::vector<int32_t> want = {16, 20, 24, 28};
    want.insert(want.end(), 35, 28);
    for (int32_t s : {24, 20, 16, 12}) want.push_back(s);
    EXPECT_EQ(sizes, want);
    std::vector<int32_t> want_images = {4, 5, 6, 7};
    want_images.insert(want_images.end(), 35, 7);
    for (int32_t image : {6, 5, 4, 3}) want_images.push_back(image);
    EXPECT_EQ(images, want_images);
    EXPECT_EQ(task, nullptr) << "it ended";
    EXPECT_EQ(frames, (int32_t)want.size() + 1);
}

}} // namespace
