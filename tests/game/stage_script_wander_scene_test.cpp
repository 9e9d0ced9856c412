// The living scenes of maps 0x236 (props and flyers) and 0x2AE (props and walkers with shadows):
// the direction they steer by, when the stage task creates the controller, the commands, the
// wanderers' phases and re-aims, the order in which everything leaves, and a flyer on screen as
// the field's pieces task draws it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_heading.h"
#include "src/wstag/wstag_wander_scene.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// direction(a, b) in 256ths of a turn, as the tangent table gives it.
const struct {
    // Direction 0 points along -a, 64 along +b, 128 along +a and 192 along -b. A wanderer's
    // heading counts from +b in 4096ths, so it is (direction - 64) x 16 modulo 4096: direction 96
    // gives 512, and direction 0 gives 3072.
    int32_t a, b, direction;
    const char* shows;
} heading_cases[] = {
    {0, 5, 64, "straight along +b (heading 0, down)"},
    {5, 5, 96, "the diagonal +a +b (heading 512)"},
    {5, 0, 128, "straight along +a"},
    {5, -5, 160, "the diagonal +a -b"},
    {0, -5, 192, "straight along -b"},
    {-5, -5, 224, "the diagonal -a -b"},
    {-5, 0, 0, "straight along -a"},
    {-5, 5, 32, "the diagonal -a +b"},
    {0, 0, 32, "no vector: equal sides"},
    {1, 5, 72, "ratio 13107 between entries 8 and 9"},
    {4, 27, 70, "ratio 9708 above entry 6 as it stands (9631), below its rule's 9721"},
    {9, 40, 72, "ratio 14745 below entry 9 as it stands (14791), above its rule's 14717"},
    {-27, -4, 250, "the far side of the last quadrant"},
    {27, -4, 134, "the near side of the third quadrant"},
    {-4, 27, 58, "the far side of the first quadrant"},
    {100000, 1, 128, "a long vector: the ratio rounds to 0"},
};

// The ratio is the shorter side x 65535 over the longer one, and the table turns it into an offset
// from the nearest axis. For (4, 27) it is 9708, offset 6, so the result is 64 + 6 = 70; the
// mirrored (-4, 27) subtracts the same offset and gives 58.
TEST(WanderHeading, TheDirectionOfEachOctantAndBetweenTableEntries) {
    for (const auto& c : heading_cases)
        EXPECT_EQ(wstag_heading(wstag526_tangents, c.a, c.b), c.direction) << "(" << c.a << ", " << c.b << "): " << c.shows;
}

// The bytes of a task's record: the span of its heap block up to the next block's header.
int32_t record_bytes(const void* record) {
    // The heap keeps its header directly in front of the memory it hands out, so stepping back one
    // heap_block from a record reaches the header. The pointer must therefore be the start of a
    // record, not an address inside it.
    const heap_block* block = (const heap_block*)record - 1;
    return (int32_t)((const uint8_t*)block->next - (const uint8_t*)record);
}

// The values are positional, so they depend on the order of map_piece's fields. The 7 is the
// palette row; it differs from 0 so that a test can tell a row that was left alone from one that
// was written.
map_piece piece(uint8_t type, int16_t x, int16_t y) { return {1, type, 1, 0, 9, 0, 0, 0, 0, 7, x, y, 0, 0}; }

// WSTAG460's lists as its data might hold them.
const frame_list_entry single_idle[] = {{5, 6}, {6, 6}, {FRAME_LIST_END, 0}};
// Entries are an image and its duration in ticks. The idle lists, which repeat, end with 0 beside
// FRAME_LIST_END; the closing and vanishing lists, which run once, end with 999. The hidden entry
// in the middle makes the piece disappear and come back before the real end.
const frame_list_entry single_closing[] = {{1, 4}, {WSTAG_SCENE_HIDDEN_IMAGE, 4}, {2, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry pair_a_idle[] = {{7, 6}, {FRAME_LIST_END, 0}};
const frame_list_entry pair_b_idle[] = {{8, 6}, {FRAME_LIST_END, 0}};
// One image for the first piece against two for the second: this list runs out first, which lets
// the closing test see what becomes of the partner whose list still has an image left.
const frame_list_entry pair_a_closing[] = {{11, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry pair_b_closing[] = {{12, 4}, {13, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry flyer_idle[] = {{0, 4}, {1, 4}, {FRAME_LIST_END, 0}};
// Eleven images of 2 ticks each, so a flyer's vanishing takes about 22 frames at one tick a frame.
const frame_list_entry flyer_vanishing[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2},
                                            {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {FRAME_LIST_END, 999}};
const uint8_t pair_images[] = {70, 71, 80, 81}; // A idle, A closing, B idle, B closing
// Its tangents: 2000 i, the last 65535 (WSTAG526's own are about 1608 i at first).
const uint16_t flyer_tangents[WSTAG_TANGENTS] = {
    0,     2000,  4000,  6000,  8000,  10000, 12000, 14000, 16000, 18000, 20000, 22000,
    24000, 26000, 28000, 30000, 32000, 34000, 36000, 38000, 40000, 42000, 44000, 46000,
    48000, 50000, 52000, 54000, 56000, 58000, 60000, 62000, 64000, 65535,
};

// Fixture for both maps. The order is load, then enter, then run: load installs the lists and
// builds the piece buffer, enter runs the stage task once and returns its controller, and run
// advances the controller together with its children. Wanderers keep pointers into the piece
// buffer, so it must not be rebuilt while they are still running.
class WanderScenes : public ::testing::Test {
protected:
    // Tests that loop over cases call this again for each case, so it has to rebuild everything a
    // previous case could have changed: the field, the game mode, the random values and the owner.
    void SetUp() override {
        field_power_on();
        gamestate_data.game_mode = 0;
        // A fixed table in place of real random values makes every run repeatable; tests that
        // depend on particular draws overwrite entries afterwards.
        for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) pad_random_table[i] = (uint16_t)(i * 37 + 11);
        pad_random.index = 0;
        // Made after the power-on reset, with a single place, which enter fills with the stage
        // task.
        owner = field_owner_new(1);
    }
    // Returns the shared globals to their power-on state, so that the next test does not inherit
    // tasks whose pieces went away with this fixture.
    void TearDown() override { field_power_on(); }

    // Returns null when the overlay cannot be loaded, leaving the piece buffer as it was; callers
    // assert on the result before they go on. The lists are installed whichever overlay is named.
    const wstag_desc* load(const char* name, const std::vector<map_piece>& list) {
        const wstag_desc* d = stage_script_load(name);
        if (!d) return nullptr;
        // The order is the layout of the scene's list numbers: single idle and closing, then idle
        // for both pieces of the pair, closing for both, and last the flyer's idle (+6) and
        // vanishing (+7). Two tests replace +6 or +7 by that offset, so moving an entry here
        // breaks them.
        const frame_list_entry* lists[] = {single_idle, single_closing, pair_a_idle,   pair_b_idle,
                                           pair_a_closing, pair_b_closing, flyer_idle, flyer_vanishing};
        for (int32_t n = 0; n < 8; n++) d->data->frame_lists[WSTAG_LIST_SCENE_SINGLE + n] = lists[n];
        d->data->scene_images = pair_images;
        d->data->tangents = flyer_tangents;
        pieces = map_pieces_build(list);
        return d;
    }
    // Counts by position in the list, not by piece type. The two agree on the walker map, but the
    // flyer map has no type 7, so its types 8 to 10 stand at positions 7 to 9.
    map_piece* at(int32_t n) { return (map_piece*)pieces.data() + n; }
    // stage_entry and the stage task's first frame; the controller, if any.
    task_object* enter(int32_t game_mode) {
        // The mode has to be set before the stage task's first frame, because that frame decides
        // from it whether a controller is made.
        gamestate_data.game_mode = game_mode;
        task_object* stage = stage_entry(owner);
        // The stage task is hung under the owner, and the controller in turn is found in the stage
        // task's own first place; that place stays null when the game mode is too high.
        field_place(owner, 0) = stage;
        // Points the field at the test's own pieces before the frame runs, as the wanderers and
        // props look theirs up by type once the controller starts them.
        field_stage_info.map_sprites = pieces.data();
        stage_task(stage, stage->work);
        return field_place(stage, 0);
    }
    // With the default of one tick a frame, list durations and frame counts can be compared
    // directly, which the expected frame numbers in the tests below rely on.
    void run(task_object* task, int32_t frames = 1, int32_t ticks = 1) {
        for (int32_t f = 0; f < frames; f++) {
            gfx_module.frame_ticks = ticks;
            heap_objects.task_run(task);
        }
    }
    // The cast is unchecked: n must be a prop's place, 0 or 1 on map 0x236 and 0 to 2 on map
    // 0x2AE. The wanderers follow in the places after them.
    static wstag_scene_prop* prop(task_object* controller, int32_t n) { return (wstag_scene_prop*)field_place(controller, n); }
    static wstag_scene_wanderer* wanderer(task_object* controller, int32_t n) {
        return (wstag_scene_wanderer*)field_place(controller, n);
    }
    // The mode and state of child n: the props come first (two on map 0x236, three on 0x2AE).
    static std::pair<int32_t, int32_t> child(task_object* controller, int32_t n) {
        // The number of places tells the maps apart: 9 is two props and seven flyers, 12 is three
        // props and nine walkers. A change to either count has to be carried over here, or a
        // wanderer would be read as a prop.
        const int32_t props = controller->places == 9 ? 2 : 3;
        if (n < props) return {prop(controller, n)->mode, prop(controller, n)->task.state};
        return {wanderer(controller, n)->mode, wanderer(controller, n)->task.state};
    }

    task_object* owner = nullptr;
    // The raw bytes of the map's piece list. Both the field's map_sprites and the tasks point into
    // this storage, so it must live as long as they run.
    std::vector<uint8_t> pieces;
};

// Map 0x2AE: walker bodies 1 to 9, their shadows 10 to 18 at the same places, the props 19 to 22.
std::vector<map_piece> walker_map() {
    // The type 0 piece in front makes every later piece's position equal to its type. It also
    // serves as a bystander that the scene must not touch.
    std::vector<map_piece> list = {piece(0, 5, 5)};
    // Each type gets its own place, type 1 at (120, 210) up to type 9 at (280, 290), so that a
    // walker bound to the wrong piece shows up as a wrong home.
    for (uint8_t t = 1; t <= 9; t++) list.push_back(piece(t, (int16_t)(100 + 20 * t), (int16_t)(200 + 10 * t)));
    // Type t repeats the place of type t - 9: the shadow of type 10 lies at (120, 210), just under
    // walker 1.
    for (uint8_t t = 10; t <= 18; t++) list.push_back(piece(t, (int16_t)(100 + 20 * (t - 9)), (int16_t)(200 + 10 * (t - 9))));
    for (uint8_t t = 19; t <= 22; t++) list.push_back(piece(t, 50, 60));
    return list;
}
enum : int32_t { WALKER_BODY_0 = 1, WALKER_SHADOW_0 = 10, PIECE_19 = 19, PIECE_20 = 20, PIECE_21 = 21, PIECE_22 = 22 };

// Map 0x236: flyers of types 1 to 6 (none of type 7), the pair 8 and 9, the single prop 10.
std::vector<map_piece> flyer_map() {
    std::vector<map_piece> list = {piece(0, 5, 5)};
    // Leaving out type 7 is deliberate: there are seven flyers, and the last one has to cope
    // without a piece on the map.
    for (uint8_t t = 1; t <= 6; t++) list.push_back(piece(t, (int16_t)(300 + 10 * t), 400));
    for (uint8_t t = 8; t <= 10; t++) list.push_back(piece(t, 40, 50));
    return list;
}
// Positions in the list, each one lower than the piece's type because type 7 is absent: PAIR_A is
// the piece of type 8.
enum : int32_t { PAIR_A = 7, PAIR_B = 8, SINGLE = 9 };

// The limits are exclusive. WSTAG460 still makes its controller in mode 14 but not in 15, WSTAG526
// in 29 but not in 30.
TEST_F(WanderScenes, TheControllerIsCreatedOnlyBelowItsGameMode) {
    const struct {
        const char* overlay;
        int32_t game_mode;
        int32_t object; // 0: none
    } cases[] = {
        {"WSTAG460", 0, 830}, {"WSTAG460", 14, 830}, {"WSTAG460", 15, 0}, {"WSTAG460", 40, 0},
        {"WSTAG526", 0, 829}, {"WSTAG526", 29, 829}, {"WSTAG526", 30, 0}, {"WSTAG526", 45, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " in game mode " + std::to_string(c.game_mode));
        SetUp();
        // An empty piece list is enough, since only the stage task's first frame runs and the
        // controller has not yet made any children.
        ASSERT_NE(load(c.overlay, {}), nullptr);
        task_object* controller = enter(c.game_mode);
        if (!c.object) {
            EXPECT_EQ(controller, nullptr);
            // Both object numbers are searched for, so a controller that was made but not stored
            // in the stage task's place would also be caught.
            EXPECT_EQ(heap_objects.heap_objects_find(829, -1, -1), nullptr);
            EXPECT_EQ(heap_objects.heap_objects_find(830, -1, -1), nullptr);
            continue;
        }
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->cls, c.object);
        EXPECT_EQ(heap_objects.heap_objects_find(c.object, -1, -1), controller);
    }
}

TEST_F(WanderScenes, TheControllerMakesItsPropsAndWanderersWithTheirTypesGroupsAndPhases) {
    ASSERT_NE(load("WSTAG526", walker_map()), nullptr);
    task_object* controller = enter(0);
    // One frame is enough for the controller to make its children and for these to bind their
    // pieces and take their homes.
    run(controller);
    ASSERT_EQ(controller->places, 12);
    // The speed follows the group: 96, 80, 72 and 64 for groups 0 to 3. The phase is independent
    // of it, as group 1 holds walkers of phase 0 and of phase 5.
    const struct {
        int32_t type, group, phase, speed;
    } walkers[] = {{1, 0, 0, 96}, {2, 0, 5, 96}, {3, 1, 0, 80}, {4, 1, 5, 80}, {5, 1, 0, 80},
                   {6, 2, 0, 72}, {7, 2, 2, 72}, {8, 3, 5, 64}, {9, 3, 3, 64}};
    for (int32_t n = 0; n < 9; n++) {
        // The walkers start at place 3, behind the three props.
        wstag_scene_wanderer* w = wanderer(controller, 3 + n);
        ASSERT_NE(w, nullptr) << "walker " << n;
        EXPECT_EQ(w->type, walkers[n].type) << "walker " << n;
        EXPECT_EQ(w->group, walkers[n].group) << "walker " << n;
        EXPECT_EQ(w->phase, walkers[n].phase) << "walker " << n;
        EXPECT_EQ(w->speed, walkers[n].speed) << "walker " << n;
        EXPECT_EQ(w->body.piece, at(walkers[n].type)) << "walker " << n;
        EXPECT_EQ(w->shadow.piece, at(9 + walkers[n].type)) << "walker " << n << ": the piece of type + 9";
        // Home is wherever the body's piece stood when the walker started, so these are the
        // coordinates that walker_map gave it.
        EXPECT_EQ(w->home_x, 100 + 20 * walkers[n].type);
        EXPECT_EQ(w->home_y, 200 + 10 * walkers[n].type);
    }
    for (int32_t n = 0; n < 3; n++) EXPECT_EQ(prop(controller, n)->mode, WSTAG_SCENE_IDLE) << "prop " << n;

    SetUp();
    ASSERT_NE(load("WSTAG460", flyer_map()), nullptr);
    controller = enter(0);
    run(controller);
    ASSERT_EQ(controller->places, 9);
    for (int32_t n = 0; n < 7; n++) {
        wstag_scene_wanderer* w = wanderer(controller, 2 + n);
        EXPECT_EQ(w->type, n + 1) << "flyer " << n;
        EXPECT_EQ(w->speed, n < 3 ? 96 : 80) << "flyer " << n << ": words 1 to 3 variant 0, 260 to 263 variant 1";
        EXPECT_EQ(w->phase, 0) << "flyer " << n;
        EXPECT_EQ(record_bytes(w), WSTAG_SCENE_FLYER_BYTES) << "flyer " << n << ": no shadow in its record";
    }
}

// The sizes show what each record carries: the pair's is 16 bytes larger than the single prop's
// for its second part, and a walker's is 16 larger than a flyer's for its shadow.
TEST_F(WanderScenes, EachTaskRunsItsOwnRoutineInARecordOfItsSize) {
    using main_fn = void (*)(task_object*, void*);
    const struct {
        const char* overlay;
        int32_t place; // -1: the controller
        main_fn task;
        int32_t bytes;
    } cases[] = {
        {"WSTAG460", -1, wstag460_scene_task, 128},   {"WSTAG460", 0, wstag460_single_prop, 152},
        {"WSTAG460", 1, wstag460_pair_prop, 168},     {"WSTAG460", 2, wstag460_flyer_task, 184},
        {"WSTAG460", 8, wstag460_flyer_task, 184},    {"WSTAG526", -1, wstag526_scene_controller, 128},
        {"WSTAG526", 0, wstag526_piece21_task, 152},  {"WSTAG526", 1, wstag526_piece19_task, 168},
        {"WSTAG526", 2, wstag526_piece22_task, 152},  {"WSTAG526", 3, wstag526_walker, 200},
        {"WSTAG526", 11, wstag526_walker, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " place " + std::to_string(c.place));
        SetUp();
        ASSERT_NE(load(c.overlay, std::string(c.overlay) == "WSTAG526" ? walker_map() : flyer_map()), nullptr);
        task_object* controller = enter(0);
        ASSERT_NE(controller, nullptr);
        // The first frame creates and starts the children; the second lets them run once before
        // their routines are read.
        run(controller, 2);
        task_object* task = c.place < 0 ? controller : field_place(controller, c.place);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->main_fn, c.task);
        EXPECT_EQ(record_bytes(task), c.bytes);
    }
}

// A phase is a starting index into the idle list. Walkers with the same phase therefore show the
// same row in every frame, whatever their speeds.
TEST_F(WanderScenes, WalkersOfEqualPhaseStepTogetherAndTheirPhasesOffsetTheOthers) {
    ASSERT_NE(load("WSTAG526", walker_map()), nullptr);
    task_object* controller = enter(0);
    run(controller); // the children start
    // The idle list is 0, 1, 2, 3, 4, 5, 4, 3, 2, 1 at 4 units each; a walker starts at its phase.
    const int32_t after_1[] = {0, 5, 0, 5, 0, 0, 2, 5, 3};
    // After 4 units each walker has moved on one entry: phase 0 shows row 1, phase 2 row 3 and
    // phase 3 row 4, while phase 5 has passed the peak and is back at row 4.
    const int32_t after_4[] = {1, 4, 1, 4, 1, 1, 3, 4, 4};
    run(controller);
    for (int32_t n = 0; n < 9; n++) {
        EXPECT_EQ(at(WALKER_BODY_0 + n)->palette_row, after_1[n]) << "walker " << n << " after 1 unit";
        EXPECT_EQ(at(WALKER_SHADOW_0 + n)->palette_row, after_1[n]) << "shadow " << n << " after 1 unit";
    }
    // Three more frames, which with the one above make the 4 units of the list's first step.
    run(controller, 3);
    for (int32_t n = 0; n < 9; n++) {
        EXPECT_EQ(at(WALKER_BODY_0 + n)->palette_row, after_4[n]) << "walker " << n << " after 4 units";
        EXPECT_EQ(at(WALKER_SHADOW_0 + n)->palette_row, after_4[n]) << "shadow " << n << " after 4 units";
        EXPECT_EQ(at(WALKER_SHADOW_0 + n)->x, at(WALKER_BODY_0 + n)->x) << "the shadow goes with its walker";
        EXPECT_EQ(at(WALKER_SHADOW_0 + n)->y, at(WALKER_BODY_0 + n)->y) << "the shadow goes with its walker";
    }
}

// A wanderer at home (100, 100) re-aims with its timer at the period: within 30 pixels (summed)
// of home it draws a heading (random value 0x37: heading 0x370), beyond it heads home.
TEST_F(WanderScenes, AWandererWithin30PixelsOfHomeTurnsAtRandomAndBeyondItHeadsHome) {
    // The distance is |dx| + |dy|: (130, 100) is 30 away and still draws at random, (131, 100) is
    // 31 away and turns back. At (116, 116) neither axis exceeds 16, but the sum of 32 does. That
    // case moves 96 x cos 45 degrees, or 67 on each axis after dropping the fraction.
    const struct {
        const char* overlay;
        // Place 3 is the first walker and place 2 the first flyer, both of speed 96; place 5 is
        // the fourth flyer, of speed 80, hence its step of 80.
        int32_t place;
        int32_t x, y; // pixels
        int32_t heading, randoms;
        int32_t moved_x, moved_y; // 1/256 pixel this frame
    } cases[] = {
        {"WSTAG526", 3, 100, 70, 0x370, 2, 0, 0},
        {"WSTAG526", 3, 130, 100, 0x370, 2, 0, 0},
        {"WSTAG526", 3, 131, 100, 3072, 1, -96, 0},
        {"WSTAG526", 3, 100, 69, 0, 1, 0, 96},
        {"WSTAG526", 3, 116, 116, 2048 + 512, 1, -67, -67},
        {"WSTAG460", 2, 100, 70, 0x370, 2, 0, 0},
        {"WSTAG460", 2, 131, 100, 3072, 1, -96, 0},
        {"WSTAG460", 5, 100, 131, 2048, 1, 0, -80},
        // Home lies (40, 2) away: 65535 x 2 / 40 = 3276 lies between its own entries 1 and 2
        // (WSTAG526's 2 and 3): direction 64 + 63, not 64 + 62.
        {"WSTAG460", 2, 60, 98, 63 * 16, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        SetUp();
        ASSERT_NE(load(c.overlay, std::string(c.overlay) == "WSTAG526" ? walker_map() : flyer_map()), nullptr);
        task_object* controller = enter(0);
        run(controller, 2);
        wstag_scene_wanderer* w = wanderer(controller, c.place);
        // The position is kept twice, in whole pixels and in 256ths of a pixel. Both are set here
        // so that the distance check and the movement start from the same point.
        w->home_x = 100;
        w->home_y = 100;
        w->current_x = (int16_t)c.x;
        w->current_y = (int16_t)c.y;
        w->x = c.x * 256;
        w->y = c.y * 256;
        // With the timer already at its period, the very next frame re-aims, so a single frame is
        // enough for each case.
        w->timer = w->period;
        // The values drawn: the heading's when it draws one (0x37), then the timer's change (9 - 7).
        pad_random.index = 10;
        // The index moves on before a value is read, so with index 10 the first draw takes entry
        // 11. When a heading is drawn, 0x37 x 16 = 0x370 comes from this entry and the timer uses
        // the next; otherwise this entry is already the timer's.
        pad_random_table[11] = c.randoms == 2 ? 0x1237 : 0x19;
        pad_random_table[12] = 0x19;
        // Running just this wanderer keeps the others from drawing random values, which would
        // upset both the prepared entries and the count checked below.
        run(&w->task);
        EXPECT_EQ(w->heading, c.heading);
        EXPECT_EQ(pad_random.index, 10 + c.randoms);
        EXPECT_EQ(w->timer, 3) << "one unit past the period, then 2 more";
        // Rows with a movement of 0, 0 do not state that the wanderer stood still; they leave the
        // movement unchecked.
        if (c.moved_x || c.moved_y) {
            EXPECT_EQ(w->x - c.x * 256, c.moved_x);
            EXPECT_EQ(w->y - c.y * 256, c.moved_y);
        }
    }
}

// The props wait 40, 90 and 150 frames. The walkers wait 60 and then lose 4 units of speed a frame
// until they reach 16, so the slower ones are gone first.
TEST_F(WanderScenes, AfterCommand843ThePropsAndWalkersLeaveInTheirOrder) {
    ASSERT_NE(load("WSTAG526", walker_map()), nullptr);
    task_object* controller = enter(0);
    run(controller, 5);
    wstag526_controller_command(controller, 843, 0);
    // State 2 lasts for one controller frame, in which it passes the order on to its children;
    // afterwards it is back in state 1.
    EXPECT_EQ(controller->state, 2);
    // Zero means not seen yet, which is why the frames below are counted from 1.
    int32_t leaving_at[3] = {0, 0, 0}, slowing_at = 0, walker_gone_at[2] = {0, 0};
    std::vector<int32_t> speeds;
    for (int32_t frame = 1; frame <= 400; frame++) {
        run(controller);
        for (int32_t n = 0; n < 3; n++)
            if (!leaving_at[n] && prop(controller, n)->task.state == 2) leaving_at[n] = frame;
        wstag_scene_wanderer* first = wanderer(controller, 3);
        if (!slowing_at && first->mode == WSTAG_SCENE_SLOWING) slowing_at = frame;
        // Speeds are collected from frame 60 to frame 79, twenty values from 96 down to 20. On the
        // next frame the walker reaches 16 and switches to state 2, so 16 does not appear in the
        // list.
        if (slowing_at && first->task.state == 1 && first->mode == WSTAG_SCENE_SLOWING) speeds.push_back(first->speed);
        // Place 10 holds walker type 8, whose speed is 64: (64 - 16) / 4 = 12 frames of slowing,
        // against (96 - 16) / 4 = 20 for the first walker.
        for (int32_t k = 0; k < 2; k++)
            if (!walker_gone_at[k] && wanderer(controller, k ? 10 : 3)->task.state == 2) walker_gone_at[k] = frame;
    }
    EXPECT_EQ(controller->state, 1);
    EXPECT_EQ(leaving_at[2], 40) << "piece 22";
    EXPECT_EQ(leaving_at[1], 90) << "pieces 19 and 20";
    EXPECT_EQ(leaving_at[0], 150) << "piece 21";
    EXPECT_EQ(slowing_at, 60) << "the walkers slow from 60 frames";
    const std::vector<int32_t> slowing = {96, 92, 88, 84, 80, 76, 72, 68, 64, 60, 56, 52, 48, 44, 40, 36, 32, 28, 24, 20};
    EXPECT_EQ(speeds, slowing) << "4 a frame";
    EXPECT_EQ(walker_gone_at[0], 80) << "speed 96 reaches 16 after 20 frames";
    EXPECT_EQ(walker_gone_at[1], 72) << "speed 64 reaches 16 after 12 frames";
    for (int32_t n = 0; n < 12; n++) EXPECT_EQ(child(controller, n).first, WSTAG_SCENE_GONE) << "child " << n;
    // Types 10 to 18 are the shadows, so this also checks that a walker takes its shadow along
    // when it goes.
    for (int32_t t = 1; t <= 22; t++) EXPECT_EQ(at(t)->visible, 0) << "piece type " << t << " is hidden at the end";
    EXPECT_EQ(at(0)->visible, 1) << "a piece of type 0 is left alone";
}

// Counted from the command, the checks fall on frames 40, 41, 45, 91, 151 and 163. Each leaving
// image shows one frame after the delay of 40, 90 or 150 has run out, as the frame that ends the
// delay still draws the idle image.
TEST_F(WanderScenes, ThePropsOfMap2AEShowTheirIdleAndLeavingImages) {
    ASSERT_NE(load("WSTAG526", walker_map()), nullptr);
    task_object* controller = enter(0);
    run(controller, 2);
    // Idle: piece 21 image 2 with its list as the palette row; 19 and 20 their list as the image;
    // 22 image 33.
    EXPECT_EQ(at(PIECE_21)->frame, 2);
    EXPECT_EQ(at(PIECE_21)->palette_row, 0);
    EXPECT_EQ(at(PIECE_19)->frame, 37);
    EXPECT_EQ(at(PIECE_19)->palette_row, 0);
    EXPECT_EQ(at(PIECE_20)->frame, 91);
    EXPECT_EQ(at(PIECE_22)->frame, 33);
    EXPECT_EQ(at(PIECE_22)->palette_row, 7) << "piece 22's row is left alone";
    run(controller, 12);
    EXPECT_EQ(at(PIECE_21)->palette_row, 1);
    EXPECT_EQ(at(PIECE_19)->frame, 38);
    EXPECT_EQ(at(PIECE_20)->frame, 92);
    wstag526_controller_command(controller, 843, 0);
    run(controller, 40);
    EXPECT_EQ(at(PIECE_22)->frame, 33) << "piece 22's delay has just ended";
    run(controller);
    EXPECT_EQ(at(PIECE_22)->frame, 33) << "its leaving list's first image";
    run(controller, 4);
    EXPECT_EQ(at(PIECE_22)->frame, 34);
    run(controller, 46);
    EXPECT_EQ(at(PIECE_19)->frame, 3) << "pieces 19 and 20 leave";
    EXPECT_EQ(at(PIECE_20)->frame, 8);
    run(controller, 60);
    EXPECT_EQ(at(PIECE_21)->frame, 2) << "piece 21 leaves with image 2 and the leaving list as its row";
    EXPECT_EQ(at(PIECE_21)->palette_row, 0);
    run(controller, 12);
    EXPECT_EQ(at(PIECE_21)->palette_row, 1);
}

// Place 1 steers two pieces with a list each. The test pins down that both disappear in the same
// frame as the one in which the prop is marked gone.
TEST_F(WanderScenes, Pieces19And20HideInTheFrameTheirLeavingListsEnd) {
    ASSERT_NE(load("WSTAG526", walker_map()), nullptr);
    task_object* controller = enter(0);
    run(controller, 2);
    wstag526_controller_command(controller, 843, 0);
    int32_t hidden_at[2] = {0, 0};
    int32_t gone_at = 0;
    for (int32_t frame = 1; frame <= 200; frame++) {
        run(controller);
        for (int32_t k = 0; k < 2; k++)
            if (!hidden_at[k] && !at(PIECE_19 + k)->visible) hidden_at[k] = frame;
        if (!gone_at && prop(controller, 1)->mode == WSTAG_SCENE_GONE) gone_at = frame;
    }
    // Leaving from frame 91, five images of 4 ticks each, the first counted from its reset: the
    // end is read on frame 110.
    EXPECT_EQ(hidden_at[0], 110) << "piece 19";
    EXPECT_EQ(hidden_at[1], 110) << "piece 20: its list is stepped in the same frame, and its end hides it";
    EXPECT_EQ(gone_at, 110);
}

TEST_F(WanderScenes, CommandsOtherThanTheScenesChangeNothing) {
    const struct {
        const char* overlay;
        void (*command)(task_object*, int32_t, int32_t);
        int32_t own, wrong;
    } cases[] = {
        {"WSTAG526", wstag526_controller_command, 843, 844},
        {"WSTAG526", wstag526_controller_command, 843, 0},
        {"WSTAG526", wstag526_controller_command, 843, 842},
        {"WSTAG460", wstag460_controller_command, 844, 843},
        {"WSTAG460", wstag460_controller_command, 844, 845},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + " command " + std::to_string(c.wrong));
        SetUp();
        ASSERT_NE(load(c.overlay, std::string(c.overlay) == "WSTAG526" ? walker_map() : flyer_map()), nullptr);
        task_object* controller = enter(0);
        run(controller, 3);
        // The overlay's own command is passed as the last argument, so a routine that looked at
        // the wrong parameter would be caught.
        c.command(controller, c.wrong, c.own);
        // A null controller with the right command must be accepted and do nothing.
        c.command(nullptr, c.own, 0);
        EXPECT_EQ(controller->state, 1);
        // 200 frames is longer than the props' longest delay of 150, so a departure started by
        // mistake would have become visible by now.
        run(controller, 200);
        for (int32_t n = 0; n < controller->places; n++)
            EXPECT_EQ(child(controller, n), std::make_pair((int32_t)WSTAG_SCENE_IDLE, 1)) << "child " << n;
    }
}

// The script's command 1/1 naming the object while no controller exists: the field creates one
// through the constructor and hands it the command at once.
TEST_F(WanderScenes, AControllerCreatedByTheCommandItselfLeavesAtOnceWithoutChildren) {
    for (const char* overlay : {"WSTAG526", "WSTAG460"}) {
        SCOPED_TRACE(overlay);
        SetUp();
        const wstag_desc* d = load(overlay, std::string(overlay) == "WSTAG526" ? walker_map() : flyer_map());
        ASSERT_NE(d, nullptr);
        // Mode 40 lies above both limits, so the stage task makes no controller and the one below
        // is the only one.
        ASSERT_EQ(enter(40), nullptr);
        const bool walkers = std::string(overlay) == "WSTAG526";
        const int32_t object = walkers ? 829 : 830;
        // The routines are looked up by name in the overlay's description and cast to their
        // signatures by hand, so neither the strings nor the signatures are checked by the
        // compiler; the asserts below catch a wrong name.
        auto construct = (task_object * (*)(int32_t)) wstag_routine_of(d, walkers ? "object 829 constructor" : "object 830 constructor");
        auto command = (void (*)(task_object*, int32_t, int32_t))wstag_routine_of(d, walkers ? "object 829 command" : "object 830 command");
        ASSERT_NE(construct, nullptr);
        ASSERT_NE(command, nullptr);
        task_object* controller = construct(object);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->cls, object);
        // The command arrives before the controller has had its first frame. It puts the state at
        // 2, and the frame that would have made the children is passed over, which leaves every
        // place empty for good.
        command(controller, walkers ? 843 : 844, 0);
        EXPECT_EQ(controller->state, 2);
        run(controller);
        EXPECT_EQ(controller->state, 1);
        run(controller, 10);
        for (int32_t n = 0; n < controller->places; n++) EXPECT_EQ(field_place(controller, n), nullptr) << "place " << n;
    }
}

// Flyer 7 finds no piece of its type and is bound to the overlay's spare piece, with home at (0,
// 0). It then moves like any other flyer, but that piece is not in the map's list.
TEST_F(WanderScenes, AFlyerWhosePieceTypeIsMissingMovesTheSparePieceAndShowsNothing) {
    ASSERT_NE(load("WSTAG460", flyer_map()), nullptr);
    const std::vector<uint8_t> before = pieces;
    task_object* controller = enter(0);
    run(controller, 41);
    wstag_scene_wanderer* last = wanderer(controller, 8);
    ASSERT_EQ(last->type, 7);
    EXPECT_EQ(last->body.piece, &wstag460_spare_piece);
    EXPECT_EQ(last->home_x, 0);
    EXPECT_EQ(last->home_y, 0);
    EXPECT_NE(std::abs(wstag460_spare_piece.x) + std::abs(wstag460_spare_piece.y), 0) << "the spare piece moves";
    EXPECT_EQ(wstag460_spare_piece.x, last->current_x);
    EXPECT_EQ(wstag460_spare_piece.y, last->current_y);
    // Compares the bytes of the first piece, the one of type 0, with a copy taken before the
    // controller ran.
    EXPECT_EQ(std::vector<uint8_t>(pieces.begin(), pieces.begin() + sizeof(map_piece)),
              std::vector<uint8_t>(before.begin(), before.begin() + sizeof(map_piece)))
        << "no piece of the map stands for it";
}

// For the single prop the lists supply the palette row while the image is fixed, 60 at idle and 61
// when closing. The pair works the same way, with its images taken from pair_images.
TEST_F(WanderScenes, TheSingleAndPairedPropsOfMap236ShowTheirImagesAndClose) {
    ASSERT_NE(load("WSTAG460", flyer_map()), nullptr);
    task_object* controller = enter(0);
    run(controller, 2);
    map_piece* single = at(SINGLE);
    map_piece* a = at(PAIR_A);
    map_piece* b = at(PAIR_B);
    EXPECT_EQ(single->frame, 60);
    EXPECT_EQ(single->palette_row, 5);
    EXPECT_EQ(a->frame, 70);
    EXPECT_EQ(a->palette_row, 7);
    EXPECT_EQ(b->frame, 80);
    EXPECT_EQ(b->palette_row, 8);
    wstag460_controller_command(controller, 844, 0);
    run(controller, 20);
    ASSERT_EQ(prop(controller, 0)->task.state, 2) << "the single prop closes after 20 frames";
    // Closing list (1, 4), (300, 4), (2, 4): image 61 with rows 1 and 2, hidden on 300 and at the end.
    std::vector<std::pair<int32_t, int32_t>> seen; // (visible, row)
    // These 14 frames follow the 20 of the delay. The first entry shows for 3 frames rather than
    // 4, since its count began with the reset on the frame before; the others last their full 4.
    for (int32_t f = 0; f < 14; f++) {
        run(controller);
        EXPECT_EQ(single->frame, 61) << "frame " << f;
        // The row is not compared while the piece is hidden, so -1 stands in for it.
        seen.push_back({single->visible, single->visible ? single->palette_row : -1});
    }
    const std::vector<std::pair<int32_t, int32_t>> closing = {{1, 1}, {1, 1}, {1, 1}, {0, -1}, {0, -1}, {0, -1}, {0, -1},
                                                              {1, 2}, {1, 2}, {1, 2}, {1, 2}, {0, -1}, {0, -1}, {0, -1}};
    EXPECT_EQ(seen, closing);
    EXPECT_EQ(prop(controller, 0)->mode, WSTAG_SCENE_GONE);
    // 20 + 14 + 116 = 150 frames since the command, the length of the pair's delay.
    run(controller, 116);
    ASSERT_EQ(prop(controller, 1)->task.state, 2) << "the pair closes after 150 frames";
    run(controller);
    EXPECT_EQ(a->frame, 71);
    EXPECT_EQ(a->palette_row, 11);
    EXPECT_EQ(b->frame, 81);
    EXPECT_EQ(b->palette_row, 12);
    run(controller, 3);
    // The first list to end hides its piece and ends the closing of both that frame: the second
    // piece keeps its image and its list does not step on.
    EXPECT_EQ(a->visible, 0);
    EXPECT_EQ(b->visible, 1);
    EXPECT_EQ(b->palette_row, 12) << "not its next image 13";
    EXPECT_EQ(prop(controller, 1)->parts[1].state.index, 0) << "its list stays at its first image";
    EXPECT_EQ(prop(controller, 1)->mode, WSTAG_SCENE_GONE);
    EXPECT_EQ(prop(controller, 1)->task.state, 1);
    // The partner is hidden one frame later, by the prop's normal running after it is marked gone,
    // not by its own list.
    run(controller);
    EXPECT_EQ(b->visible, 0);
}

// A vanishing list of the data may hold image 300: the flyer's piece hides for that entry and
// shows again with the next, at the flyer's place.
TEST_F(WanderScenes, AFlyerHidesItsPieceForAVanishingEntryOf300) {
    const wstag_desc* d = load("WSTAG460", flyer_map());
    ASSERT_NE(d, nullptr);
    const frame_list_entry vanishing[] = {{4, 2}, {WSTAG_SCENE_HIDDEN_IMAGE, 2}, {6, 2}, {FRAME_LIST_END, 999}};
    // Replaces the flyer's vanishing list before the controller exists. The array is local, so it
    // has to outlive every frame run below.
    d->data->frame_lists[WSTAG_LIST_SCENE_SINGLE + 7] = vanishing;
    task_object* controller = enter(0);
    run(controller, 3);
    wstag460_controller_command(controller, 844, 0);
    wstag_scene_wanderer* flyer = wanderer(controller, 2);
    // Waits for the change of state rather than a fixed frame, with 400 frames as the limit so
    // that a flyer that stays ends the test instead of hanging it.
    for (int32_t f = 0; f < 400 && flyer->task.state != 2; f++) run(controller);
    ASSERT_EQ(flyer->task.state, 2) << "the first flyer vanishes";
    map_piece* body = at(1);
    std::vector<std::pair<int32_t, int32_t>> seen; // (visible, row)
    // As with the props, the first entry loses one frame to the reset: 4 shows once, the hidden
    // entry and 6 take two frames each, and after that the list has ended.
    for (int32_t f = 0; f < 8; f++) {
        run(controller);
        seen.push_back({body->visible, body->visible ? body->palette_row : -1});
        if (body->visible) {
            EXPECT_EQ(body->x, flyer->current_x) << "frame " << f;
            EXPECT_EQ(body->y, flyer->current_y) << "frame " << f;
        }
    }
    const std::vector<std::pair<int32_t, int32_t>> vanish = {{1, 4}, {0, -1}, {0, -1}, {1, 6},
                                                             {1, 6}, {0, -1}, {0, -1}, {0, -1}};
    EXPECT_EQ(seen, vanish);
    EXPECT_EQ(flyer->mode, WSTAG_SCENE_GONE);
}

TEST_F(WanderScenes, ASecondCommandSendsEveryActorAwayAgainEvenTheHiddenOnes) {
    ASSERT_NE(load("WSTAG460", flyer_map()), nullptr);
    task_object* controller = enter(0);
    run(controller, 3);
    wstag460_controller_command(controller, 844, 0);
    run(controller, 300);
    // An assertion, not an expectation: the second command proves something only if every child
    // had really gone before it.
    for (int32_t n = 0; n < 9; n++) ASSERT_EQ(child(controller, n).first, WSTAG_SCENE_GONE) << "child " << n << " has gone";
    for (int32_t n = 1; n <= 9; n++) EXPECT_EQ(at(n)->visible, 0) << "piece " << n << " is hidden";
    wstag460_controller_command(controller, 844, 0);
    // One frame after the second command each child is back at the start of its delay in state 1,
    // including the seventh flyer, which has no piece on the map.
    run(controller);
    for (int32_t n = 0; n < 9; n++)
        EXPECT_EQ(child(controller, n), std::make_pair((int32_t)WSTAG_SCENE_DELAY, 1)) << "child " << n;
    EXPECT_EQ(at(SINGLE)->visible, 1) << "the single prop shows its idle animation again";
    EXPECT_EQ(at(SINGLE)->frame, 60);
    EXPECT_EQ(at(1)->visible, 1) << "the first flyer shows again";
    run(controller, 300);
    for (int32_t n = 0; n < 9; n++) EXPECT_EQ(child(controller, n).first, WSTAG_SCENE_GONE) << "child " << n << " has gone again";
    EXPECT_EQ(at(SINGLE)->visible, 0);
}

// A block of one colour on screen: its top-left pixel, the palette row its colour names, its height.
struct block_seen {
    // The row is -1 and the height 0 when no block was found.
    int32_t x, y, row, height;
    // EXPECT_EQ needs this to compare two blocks as a whole.
    bool operator==(const block_seen&) const = default;
};
// googletest finds this by argument lookup, so it has to stay in the same namespace as block_seen;
// without it a failed comparison would print raw bytes.
void PrintTo(const block_seen& b, std::ostream* out) {
    *out << "(" << b.x << ", " << b.y << ") row " << b.row << " height " << b.height;
}

// On screen, as the field's pieces task draws the map's pieces each frame: the first flyer's piece
// (image 7 of a bank whose image n is 8 x (n + 1) pixels, its palette row a colour of its own)
// shows its idle list (2, 3), (5, 2) from the list's second entry on, since its stepper starts as
// its record was made, with nothing left on the first entry: 5, then 2, 2, 2, 5, 5 again and
// again. Every value drawn being 0 (heading 0), it drifts straight down from home (100, 80) at 96
// of 1/256 pixel a frame, re-aiming at its 41st frame to the same heading, still within 30 pixels.
TEST_F(WanderScenes, AFlyerOnScreenStartsItsIdleListAtItsSecondEntryAndDriftsFromHome) {
    enum : int32_t { HOME_X = 100, HOME_Y = 80, IMAGE = 7, ROWS = 8, FRAMES = 80 };
    // The map holds this one piece, so the other actors have nothing in it to show and any
    // coloured block on screen is the first flyer.
    map_piece flyer = piece(1, HOME_X, HOME_Y);
    flyer.frame = IMAGE;
    flyer.margin = 16;
    const wstag_desc* d = load("WSTAG460", {flyer});
    ASSERT_NE(d, nullptr);
    const frame_list_entry idle[] = {{2, 3}, {5, 2}, {FRAME_LIST_END, 0}};
    d->data->frame_lists[WSTAG_LIST_SCENE_SINGLE + 6] = idle;
    // Every entry is the same, so the result does not depend on how many values the seven flyers
    // draw or in which order. 0x100 x 16 is a whole turn, hence heading 0.
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) pad_random_table[i] = 0x100;
    gfx_layer* layer = stage_script_map_layer();
    // The bank's images as 4-bit index 1 on the map's texture place; palette row r colour r + 1
    // in each channel.
    const vram_rect texels = {320, 256, 2, IMAGE + 1};
    const std::vector<uint16_t> ones((size_t)2 * (IMAGE + 1), 0x1111);
    LoadImage(&texels, ones.data());
    const vram_rect rows = {0, 496, 16, ROWS};
    std::vector<uint16_t> palettes(16 * ROWS, 0);
    // 0x0421 is 1 in each of the three 5-bit channels, so row 5 becomes 6 x 0x0421. Starting at 1
    // rather than 0 keeps row 0 distinct from the cleared background. Index 1 of each row is set,
    // as the texels use no other.
    for (int32_t row = 0; row < ROWS; row++) palettes[(size_t)(16 * row + 1)] = (uint16_t)((row + 1) * 0x0421);
    LoadImage(&rows, palettes.data());
    task_object* controller = enter(0);
    ASSERT_NE(controller, nullptr);
    // The upper half of sprites_entry is the number of the file; a made-up bank is served under it
    // before the drawing task is created.
    battle_file_serve(field_stage_info.sprites_entry >> 16, entry_file({stage_script_numbered_bank(IMAGE + 1, 8)}));
    task_object* drawer = field_map_pieces_new(field_stage_info.map_sprites, field_stage_info.sprites_entry);
    run(controller); // the flyers bind their pieces
    const std::string dir = make_scratch_dir();
    // One frame: the scene, then the pieces drawn onto the cleared drawing buffer; the top-left
    // pixel of the colour of a row, that row and the block's height.
    auto screen_frame = [&](int32_t n) {
        // The scene runs before the drawer, so the picture shows the position and row set in this
        // same frame. The result is the first VRAM line of the buffer drawn to.
        const int32_t top = stage_script_screen_frame(layer, {controller, drawer});
        if (n == 1 || n == FRAMES) {
            EXPECT_TRUE(gpu_vram_picture_write(0, top, 320, 240, dir + "/flyer_" + std::to_string(n) + ".ppm"));
        }
        // The scan goes line by line from the top left, so the first matching pixel is the block's
        // top-left corner.
        for (int32_t y = 0; y < 240; y++)
            for (int32_t x = 0; x < 320; x++) {
                // Bit 15 is not part of the colour and is masked off before comparing.
                const uint16_t c = gpu_vram[(top + y) * GPU_VRAM_WIDTH + x] & 0x7FFF;
                // Accepts just the eight greys prepared above: a multiple of 0x0421 from 1 to ROWS
                // times. Dividing and subtracting 1 then gives back the palette row.
                if (c == 0 || c % 0x0421 || c / 0x0421 > ROWS) continue;
                int32_t height = 0;
                while (y + height < 240 && (gpu_vram[(top + y + height) * GPU_VRAM_WIDTH + x] & 0x7FFF) == c) height++;
                return block_seen{x, y, c / 0x0421 - 1, height};
            }
        return block_seen{-1, -1, -1, 0};
    };
    // The repeating part begins on frame 2: three frames of row 2, then two of row 5. Frame 1
    // shows row 5 on its own.
    const int32_t cycle[] = {2, 2, 2, 5, 5};
    // The expected y drops the fraction: frame 41 gives 80 + 15, and frame 80 gives 80 + 30 = 110,
    // which is still within the 30 pixels that allow a random heading.
    for (int32_t n = 1; n <= FRAMES; n++) {
        // The piece keeps its image: a block IMAGE + 1 lines high.
        const block_seen want = {HOME_X, HOME_Y + 96 * n / 256, n == 1 ? 5 : cycle[(n - 2) % 5], IMAGE + 1};
        EXPECT_EQ(screen_frame(n), want) << "frame " << n;
    }
    // The drawer was made by the test itself and not placed under the owner, so the test also
    // destroys it.
    task_destroy(drawer);
}

}} // namespace
