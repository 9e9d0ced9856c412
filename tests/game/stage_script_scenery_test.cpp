// The scenery of the stage scripts with sprite tasks: the sprite records and the sprite task's
// palette cycle, flame, on-screen test and drawing, the burst and object 838, the prop actors of
// map 0x219, the image animator and the all-of-type animator, the stage tasks that start them,
// and the field's transport playing a real sprite task on map 0x26A.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_80097C00.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_mechanism.h"
#include "src/wstag/wstag_piece_animators.h"
#include "src/wstag/wstag_prop_actor.h"
#include "src/wstag/wstag_roles.h"
#include "src/wstag/wstag_sprite_task.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// FRAME_LIMIT caps the loops that wait for a task to leave a state, so a task that never leaves it
// fails the comparison after the loop instead of hanging the run.
enum : int32_t { BANK_IMAGES = 64, FRAME_LIMIT = 600 };
// Object 838, the burst and the transport's sprite move are each expected to request this sound.
// Those tests compare the whole recorded list with this single value, so a second request fails
// them too.
enum : uint32_t { SPRITE_SOUND = 0x4001D };

// Sprite n of the test bank is one part of 8 x (n + 1) pixels, so a rectangle's height names it.
std::vector<uint8_t> numbered_bank() { return stage_script_numbered_bank(BANK_IMAGES, 8); }

// The flame: nothing for 3 units, image + 1 for 2, image + 2 for 2, then its end.
const frame_list_entry flame[] = {{WSTAG_SPRITE_NO_IMAGE, 3}, {1, 2}, {2, 2}, {FRAME_LIST_END, 999}};
// The end entry's second value decides what follows: 0 starts the list again, 999 ends it. The
// palette list therefore alternates 3, 4, 3, 4 for as long as the burst lives, while the burst's
// flame list runs through its 3 units once and then ends.
const frame_list_entry burst_palette[] = {{3, 1}, {4, 1}, {FRAME_LIST_END, 0}};
const frame_list_entry burst_flame[] = {{5, 2}, {6, 1}, {FRAME_LIST_END, 999}};
// The image animator's lists of piece types 1 to 4.
const frame_list_entry tiles[4][3] = {{{51, 1}, {52, 1}, {FRAME_LIST_END, 0}},
                                      {{58, 2}, {59, 2}, {FRAME_LIST_END, 0}},
                                      {{64, 1}, {65, 3}, {FRAME_LIST_END, 0}},
                                      {{69, 4}, {70, 4}, {FRAME_LIST_END, 0}}};
// Each prop's opening of slots 0 and 1, closing of slots 0 and 1, steady rows of slots 2 and 3.
const frame_list_entry prop_a[6][4] = {{{21, 2}, {22, 2}, {FRAME_LIST_END, 999}},
                                       {{23, 1}, {FRAME_LIST_END, 999}},
                                       {{33, 2}, {34, 1}, {35, 2}, {FRAME_LIST_END, 999}},
                                       {{31, 2}, {32, 1}, {FRAME_LIST_END, 999}},
                                       {{1, 1}, {2, 1}, {FRAME_LIST_END, 0}},
                                       {{3, 2}, {FRAME_LIST_END, 0}}};
// Same six rows as prop_a, in the same order, but with other numbers, so a prop that read the
// other prop's lists would show a wrong image or palette row. The two steady rows are one-entry
// loops and so hold 5 and 6 constantly.
const frame_list_entry prop_b[6][4] = {{{41, 1}, {FRAME_LIST_END, 999}},
                                       {{43, 1}, {FRAME_LIST_END, 999}},
                                       {{91, 1}, {FRAME_LIST_END, 999}},
                                       {{44, 1}, {FRAME_LIST_END, 999}},
                                       {{5, 1}, {FRAME_LIST_END, 0}},
                                       {{6, 1}, {FRAME_LIST_END, 0}}};

// Frame and palette row start at 0 and the piece starts hidden unless told otherwise, so a piece
// that no task has written reads back as {0, 0, 0}.
map_piece piece(uint8_t type, uint8_t visible = 0) { return {visible, type, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// One textured rectangle decoded from a drawing packet. clut_row is the VRAM line of its palette,
// so palette row 2 of a sprite reads as 258. The defaulted comparison lets a test compare a whole
// rectangle at once.
struct drawn {
    int32_t image, x, y, clut_row;
    bool operator==(const drawn&) const = default;
};

// Fixture for the tests that run single tasks and read back both the calls they queue on the map
// layer and the rectangles those calls draw. The static view stands in for the camera rectangle,
// so a test can move the visible area without any camera code running.
class StageScenery : public ::testing::Test, protected stage_scenery_map {
protected:
    void SetUp() override {
        // Resetting comes first, because the layer, the sound recorder and the game mode set below
        // would otherwise be set on state that the reset then wipes.
        field_power_on();
        layer = stage_script_map_layer();
        layer->get_rect = fixed_rect;
        // Large enough that the sprites of most tests lie inside it; the tests of the on-screen
        // limits and of the burst set a smaller one. It is set again here because the rectangle is
        // static and would otherwise carry over from the test before.
        view = {0, 0, 1200, 900};
        sound_recorder_install();
        gamestate_data.game_mode = 0;
    }
    void TearDown() override { field_power_on(); }
    // A row of a table test starts as a test does.
    void fresh() {
        // The rows of a table share one fixture object, so GoogleTest does not reset anything
        // between them. Calling both by hand keeps flags, tasks and recorded sounds of one row out
        // of the next.
        TearDown();
        SetUp();
    }

    // Loads the overlay with the test's lists and sprite records, and the bank as its sprites.
    const wstag_desc* load(const char* name, const std::vector<wstag_sprite_record>& records = {}) {
        // The base class receives only the sprite flame and the image bank; the other lists are
        // written into the table afterwards. A null result means that the overlay could not be
        // loaded, which callers check with ASSERT before going on.
        const wstag_desc* d = stage_scenery_map::load(name, records, flame, {numbered_bank()});
        if (!d) return nullptr;
        wstag_tables& t = *d->data;
        t.frame_lists[WSTAG_LIST_BURST_PALETTE] = burst_palette;
        t.frame_lists[WSTAG_LIST_BURST_FLAME] = burst_flame;
        // List WSTAG_LIST_TILES + n belongs to piece type n + 1. The tests that remove lists rely
        // on this: clearing WSTAG_LIST_TILES + 1 takes the list from type 2 and leaves types 1, 3
        // and 4 theirs.
        for (int32_t n = 0; n < 4; n++) t.frame_lists[WSTAG_LIST_TILES + n] = tiles[n];
        // Each prop owns six lists in a row from its own first index, in the order of the rows of
        // prop_a and prop_b. One loop can fill both because the two arrays have the same number of
        // rows.
        for (int32_t n = 0; n < (int32_t)std::size(prop_a); n++) {
            t.frame_lists[WSTAG_LIST_PROP_831 + n] = prop_a[n];
            t.frame_lists[WSTAG_LIST_PROP_832 + n] = prop_b[n];
        }
        // The overlay's own data names no pieces, so a test that needs some puts its own table in
        // place after loading.
        t.map_sprites = nullptr;
        return d;
    }

    // One frame of ticks units: the task runs, then the map layer runs its call list; the sprites
    // it drew, in drawing order.
    std::vector<drawn> frame(task_object* task, int32_t ticks = 1) {
        // The lists count in these units, not in calls: a call with 4 ticks takes four units off
        // the running entry, as if the game had dropped to a slower frame rate.
        gfx_module.frame_ticks = ticks;
        // Without clearing, the rectangles of the frame before would still be linked in the
        // ordering table and would be counted again below.
        layer->clear_ot(layer);
        heap_objects.task_run(task);
        // Taken between the two runs: by now the task has queued its calls, and the layer has not
        // yet worked through them. Tests read the member nodes after the call to check the sort
        // keys.
        nodes = listed_nodes();
        layer->list_run(layer);
        std::vector<drawn> out;
        // Picks out the textured rectangles of variable size: code 0x64, with the mask dropping
        // the two low option bits. Word 1 holds y above x, word 2 has the palette's line from bit
        // 22, and word 3 has the height in its upper half. A height of 29 thus reads as image 28.
        for (int32_t entry : {6, 4})
            for (const auto& w : linked_packets(layer->ot_entry(layer, entry), layer->ot_current(layer), (uint32_t)layer->length))
                if (w.size() == 4 && (w[0] >> 24 & 0xFC) == 0x64)
                    out.push_back({(int32_t)(w[3] >> 16) - 1, (int16_t)(w[1] & 0xFFFF), (int16_t)(w[1] >> 16),
                                   (int32_t)(w[2] >> 22 & 0x1FF)});
        return out;
    }

    // A call as queued on the layer. The key is its sort position; the argument tells a sprite's
    // two drawings apart, 1 for the sprite itself and 2 for its flame.
    struct node_seen {
        int32_t key, argument;
        bool operator==(const node_seen&) const = default;
    };
    std::vector<node_seen> listed_nodes() const {
        std::vector<node_seen> out;
        // Node 0 is the head of the list and not a call itself, so the walk starts at the one
        // after it and yields the calls in their sorted order.
        for (gfx_call_node* n = layer->nodes[0].next; n; n = n->next) out.push_back({n->key, n->argument});
        return out;
    }

    // Has to be static, and view with it, because the layer calls it through a plain function
    // pointer that has no fixture to refer to.
    static void fixed_rect(gfx_layer*, vram_rect* out) { *out = view; }

    gfx_layer* layer = nullptr;
    std::vector<node_seen> nodes;
    static vram_rect view;
};
vram_rect StageScenery::view;

// A record's presence value decides whether its sprite is made: 0 makes one here, 2 does not in
// game mode 0. The skipped record still owns its place, so place 1 stays empty and is not filled
// by a later one.
TEST_F(StageScenery, TwoRecordsWithPresenceZeroAndTwoCreateOneTaskInTheFirstPlace) {
    ASSERT_NE(load("WSTAG735", {{20, 0, 300, 200}, {28, 2, 500, 400}}), nullptr);
    task_object* stage = enter(0);
    task_object* first = field_place(stage, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(field_place(stage, 1), nullptr) << "the second record's place stays empty";
    EXPECT_EQ(first->cls, WSTAG_SPRITE_CLASS);
    // The constructor alone does not publish the position. The first run, in state 0, copies x and
    // y to kind and id and moves to state 1; only then can the sprite be found on the heap by its
    // coordinates.
    frame(first);
    EXPECT_EQ(first->kind, 300) << "state 0 puts x in kind";
    EXPECT_EQ(first->id, 200) << "and y in id";
    EXPECT_EQ(first->state, 1);
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG_SPRITE_CLASS, 300, 200), first);
}

TEST_F(StageScenery, MoreRecordsThanPlacesStopBeforeTheEventsPlaceAndAreLoggedOnce) {
    // WSTAG735 has 11 places: records 0 to 9 and the event's place 10.
    std::vector<wstag_sprite_record> records;
    for (int32_t n = 0; n < 13; n++) records.push_back({(int16_t)(20 + n), 0, 100 + 10 * n, 300});
    testing::internal::CaptureStderr();
    // Both visits lie inside one stderr capture, with the overlay loaded afresh each time. Finding
    // the line a single time therefore shows that the message is held back across loads, not just
    // within one visit.
    for (int32_t visit = 0; visit < 2; visit++) {
        ASSERT_NE(load("WSTAG735", records), nullptr);
        task_object* stage = enter(0);
        ASSERT_EQ(stage->places, 11);
        for (int32_t n = 0; n < 10; n++) {
            ASSERT_NE(field_place(stage, n), nullptr) << "visit " << visit << ", record " << n;
            EXPECT_EQ(((wstag310_sprite*)field_place(stage, n))->base_image, 20 + n);
        }
        // With no bound on the loop, record 10, whose image is 30, would land here and take the
        // place that the stage task keeps for its event.
        EXPECT_EQ(field_place(stage, 10), nullptr) << "the event's place is not a record's";
    }
    std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "WSTAG735 has 13 sprite records, room for 10";
    size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "logged once\n" << err;
}

// The count alone must not make the stage task read the table: it says 5, but the pointer is null,
// so each place is expected to stay empty.
TEST_F(StageScenery, ANullRecordTableWithACountCreatesNothing) {
    const wstag_desc* d = load("WSTAG735");
    ASSERT_NE(d, nullptr);
    d->data->sprite_records = nullptr;
    d->data->sprite_record_count = 5;
    task_object* stage = enter(0);
    for (int32_t n = 0; n < stage->places; n++) EXPECT_EQ(field_place(stage, n), nullptr) << n;
}

// The third record has presence 2, which needs a game mode of 40 or more. The map's sprites start
// at place 3, after the image animator and two places that stay empty here, so record n lands in
// place 3 + n and the third in place 5.
TEST_F(StageScenery, WSTAG311CreatesItsThirdSpriteOnlyAboveMode39) {
    struct {
        int32_t game_mode;
        bool third;
    } cases[] = {{39, false}, {40, true}, {41, true}, {37, false}};
    for (const auto& c : cases) {
        fresh();
        ASSERT_NE(load("WSTAG311", {{20, 0, 492, 188}, {20, 0, 620, 252}, {42, 2, 271, 411}}), nullptr);
        task_object* stage = enter(c.game_mode);
        EXPECT_EQ(stage->places, 7);
        EXPECT_NE(field_place(stage, 0), nullptr) << "the image animator";
        EXPECT_EQ(field_place(stage, 1), nullptr);
        EXPECT_EQ(field_place(stage, 2), nullptr);
        ASSERT_NE(field_place(stage, 3), nullptr);
        ASSERT_NE(field_place(stage, 4), nullptr);
        task_object* third = field_place(stage, 5);
        EXPECT_EQ(third != nullptr, c.third) << "mode " << c.game_mode;
        if (!third) continue;
        EXPECT_EQ(third->cls, WSTAG_SPRITE_CLASS);
        // One run is needed before kind and id can be compared, since state 0 fills them from the
        // record's position.
        frame(third);
        EXPECT_EQ(third->kind, 271);
        EXPECT_EQ(third->id, 411);
        EXPECT_EQ(((wstag310_sprite*)third)->base_image, 42);
    }
}

// The same records as on WSTAG311 give tasks of class 0 here. They occupy their places and exist
// like the others, but a search of the heap by the sprite class does not find them.
TEST_F(StageScenery, WSTAG310CreatesPlainSpriteTasksForItsRecords) {
    ASSERT_NE(load("WSTAG310", {{20, 0, 492, 188}, {20, 0, 620, 252}}), nullptr);
    task_object* stage = enter(0);
    EXPECT_EQ(stage->places, 6);
    for (int32_t place : {3, 4}) {
        ASSERT_NE(field_place(stage, place), nullptr);
        EXPECT_EQ(field_place(stage, place)->cls, 0) << "not registered on this map";
    }
    EXPECT_EQ(heap_objects.heap_objects_find(WSTAG_SPRITE_CLASS, -1, -1), nullptr);
}

TEST_F(StageScenery, TheSpriteCyclesItsPaletteAndIsDrawnByItsY) {
    ASSERT_NE(load("WSTAG735"), nullptr);
    wstag310_sprite* s = wstag310_sprite_new(WSTAG_SPRITE_CLASS, 28, 100, 60);
    // Runs state 0, whose drawing is not looked at. The frames counted below begin with the second
    // run, which is why the first palette entry shows one frame less than its units.
    frame(&s->task);
    std::vector<int32_t> rows;
    // The sum is one whole pass and a little more: 5 frames left of row 0, then 6, 68 and 4, then
    // 10 of row 0 across the wrap, and 1 of row 1. Ending inside the second pass proves that the
    // list starts again.
    for (int32_t n = 0; n < 5 + 6 + 68 + 4 + 10 + 1; n++) {
        std::vector<drawn> d = frame(&s->task);
        ASSERT_EQ(d.size(), 1u) << "frame " << n;
        EXPECT_EQ(d[0].image, 28);
        EXPECT_EQ(d[0].x, 100);
        EXPECT_EQ(d[0].y, 60);
        EXPECT_EQ(d[0].clut_row, 256 + s->palette1) << "the palette row it drew with";
        EXPECT_EQ(nodes, (std::vector<node_seen>{{60, 1}})) << "keyed by its y";
        rows.push_back(s->palette1);
    }
    // Rows 0, 1, 2, 1, 0 for 6, 6, 68, 4, 4 units; the first call has spent one unit of row 0, and
    // the last 0 runs on into the next pass's first.
    const std::pair<int32_t, int32_t> runs[] = {{0, 5}, {1, 6}, {2, 68}, {1, 4}, {0, 4 + 6}, {1, 1}};
    std::vector<int32_t> expected;
    // Turns the runs into one row number per frame, so {0, 5} becomes five zeros and the whole
    // history compares in one step, 94 values in all.
    for (auto [row, units] : runs) expected.insert(expected.end(), (size_t)units, row);
    EXPECT_EQ(rows, expected);
}

// State 2 is the playing state that the transport later waits on. The flame steps its own one-shot
// list beside the palette cycle, and the end of that list returns the sprite to state 1 without
// outside help.
TEST_F(StageScenery, StateTwoPlaysTheFlameOnceAboveTheSprite) {
    ASSERT_NE(load("WSTAG735"), nullptr);
    wstag310_sprite* s = wstag310_sprite_new(WSTAG_SPRITE_CLASS, 28, 100, 60);
    frame(&s->task);
    s->task.set_state(&s->task, WSTAG_SPRITE_PLAYING);
    std::vector<int32_t> flames;
    std::vector<std::vector<node_seen>> orders;
    int32_t n = 0;
    for (; n < FRAME_LIMIT && s->task.state == WSTAG_SPRITE_PLAYING; n++) {
        std::vector<drawn> d = frame(&s->task);
        flames.push_back(s->image2);
        orders.push_back(nodes);
        // The flame's call has the higher key and is listed first, 60 + 18 = 78 against 60, yet
        // its rectangle comes second in drawing order. That is what puts it on top of the sprite.
        if (s->image2) {
            ASSERT_EQ(d.size(), 2u);
            EXPECT_EQ(d[1], (drawn{s->image2, 100, 60 - 32, 256})) << "32 higher, palette row 0";
        }
    }
    // The blank entry has 3 units but shows for two frames: the first run takes 3 to 2, the second
    // 2 to 1, and the third reaches 0 and moves on to image 28 + 1. The seventh frame meets the
    // end and clears the image.
    EXPECT_EQ(flames, (std::vector<int32_t>{0, 0, 29, 29, 30, 30, 0})) << "300 shows nothing, then base + frame";
    EXPECT_EQ(orders[2], (std::vector<node_seen>{{78, 2}, {60, 1}})) << "the flame sorts 18 below, listed first";
    EXPECT_EQ(orders[6], (std::vector<node_seen>{{60, 1}}));
    EXPECT_EQ(s->task.state, 1) << "back to looping once the flame answered 255";
    // One more run in state 1 guards against the list wrapping round or being bound again.
    frame(&s->task);
    EXPECT_EQ(s->image2, 0) << "the flame is not stepped again";
}

// The cases fix the limits at both sides of each edge. The sprite shows for x from 68 to 300 and y
// from 68 to 200. The flame shares the x limits and the upper y limit, but since it is drawn 32
// higher its lower limit is 232.
TEST_F(StageScenery, TheOnScreenTestOfEachSprite) {
    // The view is (100, 100, 200, 100); the sprite stands at (sx, sy).
    struct {
        const char* shows;
        int32_t sx, sy;
        bool first, second;
    } cases[] = {
        {"inside", 200, 150, true, true},
        {"32 left of the view", 68, 150, true, true},
        {"33 left", 67, 150, false, false},
        {"at the right edge", 300, 150, true, true},
        {"one past it", 301, 150, false, false},
        {"32 above", 200, 68, true, true},
        {"33 above", 200, 67, false, false},
        {"at the bottom edge", 200, 200, true, true},
        {"one below: the flame 32 higher still shows", 200, 201, false, true},
        {"32 below", 200, 232, false, true},
        {"33 below", 200, 233, false, false},
    };
    ASSERT_NE(load("WSTAG735"), nullptr);
    for (const auto& c : cases) {
        view = {100, 100, 200, 100};
        wstag310_sprite* s = wstag310_sprite_new(WSTAG_SPRITE_CLASS, 28, c.sx, c.sy);
        frame(&s->task);
        s->task.set_state(&s->task, WSTAG_SPRITE_PLAYING);
        frame(&s->task, 4); // the flame's image shows from the second frame
        frame(&s->task, 1);
        ASSERT_NE(s->image2, 0) << c.shows;
        std::vector<int32_t> arguments;
        for (const node_seen& k : nodes) arguments.push_back(k.argument);
        std::vector<int32_t> expected;
        // The flame is pushed first because its larger key puts it first in the layer's list, not
        // because it is made or drawn first.
        if (c.second) expected.push_back(2);
        if (c.first) expected.push_back(1);
        EXPECT_EQ(arguments, expected) << c.shows;
        // The cases share one loaded overlay without a reset between them, so each sprite is
        // removed before the next one is made.
        task_kill(&s->task);
    }
}

// The object carries its own image and position, 42 at (271, 411), the same values the third
// WSTAG311 record has in the test above. It needs no record and no presence check, and skips
// states 0 and 1.
TEST_F(StageScenery, Object838StartsPlayingWithItsSound) {
    const wstag_desc* d = load("WSTAG311");
    ASSERT_NE(d, nullptr);
    // Routines are stored under one general function type and looked up by role name, so the
    // caller must cast to the real signature. The object's number is passed in and becomes the
    // class of the new task.
    auto constructor = (task_object * (*)(int32_t)) wstag_routine_of(d, "object 838 constructor");
    ASSERT_NE(constructor, nullptr);
    task_object* t = constructor(838);
    EXPECT_EQ(t->cls, 838);
    EXPECT_EQ(t->state, WSTAG_SPRITE_PLAYING) << "straight into state 2";
    auto* s = (wstag310_sprite*)t;
    EXPECT_EQ(s->base_image, 42);
    EXPECT_EQ(s->x, 271);
    EXPECT_EQ(s->y, 411);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SPRITE_SOUND});
    int32_t n = 0;
    while (n < FRAME_LIMIT && t->state == WSTAG_SPRITE_PLAYING) {
        frame(t);
        n++;
    }
    // Seven frames are the 3 + 2 + 2 units of the flame list. The object starts in the playing
    // state with its list ready, so no extra frame is spent on state 0.
    EXPECT_EQ(n, 7) << "its flame once";
    EXPECT_EQ(t->state, 1);
}

TEST_F(StageScenery, TheBurstPlaysOnceAndEndsItself) {
    const wstag_desc* d = load("WSTAG310");
    ASSERT_NE(d, nullptr);
    auto constructor = (task_object * (*)(int32_t)) wstag_routine_of(d, "object 852 constructor");
    ASSERT_NE(constructor, nullptr);
    task_object* t = constructor(852);
    EXPECT_EQ(t->cls, 852);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SPRITE_SOUND});
    auto* s = (wstag310_sprite*)t;
    EXPECT_EQ(s->base_image, 20);
    EXPECT_EQ(s->x, 620);
    EXPECT_EQ(s->y, 252);
    // Covers x from 500 to 820 and y from 200 to 440, which contains the burst at (620, 252) and
    // its flame. Both must be on screen for the count of two rectangles below to hold.
    view = {500, 200, 320, 240};
    frame(t);
    std::vector<int32_t> images, rows;
    int32_t n = 0;
    // Steps until the burst leaves state 1. The frame on which its flame ends is still recorded,
    // with image 0, but it is left out of the rectangle count because the task has already ended
    // by then.
    for (; n < FRAME_LIMIT && t->state == 1; n++) {
        std::vector<drawn> d2 = frame(t);
        images.push_back(s->image2);
        rows.push_back(s->palette1);
        if (t->state == 1) {
            EXPECT_EQ(d2.size(), 2u) << "frame " << n;
        }
    }
    // Base image 20 plus the list's 5 and 6. Entry 5 has 2 units and shows once, since the next
    // step brings it to 0 and moves on to 6. The palette row changes each frame because both of
    // its entries last one unit.
    EXPECT_EQ(images, (std::vector<int32_t>{25, 26, 0}));
    EXPECT_EQ(rows, (std::vector<int32_t>{4, 3, 4})) << "its own palette list";
    EXPECT_EQ(t->state, TASK_STATE_END) << "it ends itself";
    std::vector<drawn> after = frame(t);
    EXPECT_TRUE(after.empty()) << "nothing drawn once it ends";
}

// Counts the places where the text occurs, moving on one character after each hit. The log tests
// use it to tell a message printed once from one repeated each frame.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST_F(StageScenery, AMapWithoutItsListsRunsAndNamesEachMissingListOnce) {
    const wstag_desc* d = load("WSTAG311", {{20, 0, 492, 188}, {20, 0, 620, 252}});
    ASSERT_NE(d, nullptr);
    // The loop variable is a reference to the pointer, so the assignment empties the table itself
    // and not a copy.
    for (const frame_list_entry*& list : d->data->frame_lists) list = nullptr;
    map_piece* p = put_pieces({piece(1), piece(2), piece(9)});
    // Values that no list here contains, so any write by the animator would be seen. Types 1 and 2
    // have lists on a complete map; type 9 has none in any case.
    p[0].frame = 7;
    p[1].frame = 8;
    testing::internal::CaptureStderr();
    task_object* stage = enter(0);
    // Ten frames of the animator and both sprites give a message that is printed at each step, or
    // by each of the two sprites, the chance to appear more than once.
    for (int32_t n = 0; n < 10; n++)
        for (int32_t place : {0, 3, 4}) frame(field_place(stage, place));
    auto* sprite = (wstag310_sprite*)field_place(stage, 3);
    sprite->task.set_state(&sprite->task, WSTAG_SPRITE_PLAYING);
    frame(&sprite->task);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sprite->task.state, 1) << "a missing flame ends at once, so a move waiting on it goes on";
    EXPECT_EQ(sprite->image2, 0);
    EXPECT_EQ(p[0].frame, 7) << "a piece type without its list is left alone";
    EXPECT_EQ(p[1].frame, 8);
    // Lists 3 to 6 belong to piece types 1 to 4. All four are expected in the log although the map
    // has no piece of type 3 or 4, so the report does not depend on a matching piece. The colon in
    // the line keeps a number from matching the start of a longer one.
    for (int32_t n : {0, 3, 4, 5, 6}) {
        std::string line = "WSTAG311 has no frame list " + std::to_string(n) + ":";
        EXPECT_EQ(count_of(err, line), 1u) << line << "\n" << err;
    }
}

TEST_F(StageScenery, ATileTypeWithoutItsListIsLeftAloneWhileTheOthersStep) {
    const wstag_desc* d = load("WSTAG310");
    ASSERT_NE(d, nullptr);
    // Only the list of type 2 is taken away. After one frame to start and one step, type 1 has
    // gone from 51 to 52 and type 3 from 64 to 65, so one gap in the table does not stop the loop
    // over the types behind it.
    d->data->frame_lists[WSTAG_LIST_TILES + 1] = nullptr;
    map_piece* p = put_pieces({piece(1), piece(2), piece(3)});
    p[1].frame = 9;
    testing::internal::CaptureStderr();
    task_object* t = wstag310_tile_new();
    frame(t);
    frame(t);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p[0].frame, 52);
    EXPECT_EQ(p[1].frame, 9);
    EXPECT_EQ(p[2].frame, 65);
}

TEST_F(StageScenery, ABurstWithoutItsListsEndsItselfAtOnce) {
    const wstag_desc* d = load("WSTAG310");
    ASSERT_NE(d, nullptr);
    // The palette list stays in place, so the test shows that the flame list alone decides how
    // long the burst lives. A missing one counts as already ended, and the task reaches its end
    // state on the second run.
    d->data->frame_lists[WSTAG_LIST_BURST_FLAME] = nullptr;
    testing::internal::CaptureStderr();
    task_object* t = wstag310_burst_new(WSTAG_BURST_OBJECT);
    frame(t);
    std::vector<drawn> drawn_then = frame(t);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(t->state, TASK_STATE_END);
    EXPECT_TRUE(drawn_then.empty());
    EXPECT_EQ(count_of(err, "WSTAG310 has no frame list 2:"), 1u) << err;
}

TEST_F(StageScenery, AMissingStartPointOfALaterMapIsLogged) {
    struct {
        const char* shows;
        bool known;
        size_t lines;
    } cases[] = {{"imported: no line", true, 0}, {"missing: named", false, 1}};
    for (const auto& c : cases) {
        const wstag_desc* d = load("WSTAG735");
        ASSERT_NE(d, nullptr);
        // Set after loading and before entering, because the message is printed while the stage is
        // entered.
        d->data->start_known = c.known;
        testing::internal::CaptureStderr();
        enter(0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_of(err, "WSTAG735 has no start point in its data"), c.lines) << c.shows << "\n" << err;
    }
}

// The pieces of both props: types 5 to 16, one each, with a second piece of type 7 first.
std::vector<map_piece> prop_pieces() {
    // Entry 0 is a visible decoy of type 7; behind it, the piece of type t stands at index t - 4.
    // A prop that took the first piece of type 7 instead of the last would write to the decoy, and
    // the tests would see it.
    std::vector<map_piece> out = {piece(7, 1)};
    for (uint8_t type = 5; type <= 16; type++) out.push_back(piece(type));
    return out;
}

struct piece_look {
    int32_t visible, frame, row;
    bool operator==(const piece_look&) const = default;
};

// The six pieces of one prop in slot order: type_from 5 gives indices 1 to 6 for object 831, and
// 11 gives 7 to 12 for object 832. It is valid only for a table laid out by prop_pieces, with its
// decoy at index 0.
std::vector<piece_look> looks(const map_piece* first, int32_t type_from) {
    std::vector<piece_look> out;
    for (int32_t n = 0; n < 6; n++) {
        const map_piece& p = first[1 + type_from - 5 + n];
        out.push_back({p.visible, p.frame, p.palette_row});
    }
    return out;
}

TEST_F(StageScenery, WSTAG310InMode23StartsItsEventAndTheSteadyPropsInOneFrame) {
    struct {
        const char* shows;
        int32_t game_mode;
        std::vector<int32_t> set_flags;
        int32_t event;
        bool props;
    } cases[] = {
        {"0x404E set, 0x404F clear: 681 and both props", 23, {0x404E}, 681, true},
        {"0x404E clear: 680", 23, {}, 680, false},
        {"0x404F set: 682", 23, {0x404E, 0x404F}, 682, false},
        {"mode 38: 961", 38, {}, 961, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        fresh();
        ASSERT_NE(load("WSTAG310"), nullptr);
        put_pieces(prop_pieces());
        // The flags are set before entering because the stage task reads them when it picks the
        // event. In mode 23, 0x404E chooses 681 over 680, and 0x404F takes precedence over it and
        // gives 682.
        for (int32_t f : c.set_flags) gamestate_flags.gamestate_flag_set(f, 1);
        task_object* stage = enter(c.game_mode);
        ASSERT_NE(field_place(stage, 5), nullptr);
        EXPECT_EQ(((field_event*)field_place(stage, 5))->id, c.event);
        EXPECT_NE(field_place(stage, 0), nullptr) << "the image animator";
        // Places 1 and 2 belong to the props and are filled only together with event 681. In the
        // other rows they must stay empty, though the map has the pieces for both.
        for (int32_t place : {1, 2}) {
            task_object* prop = field_place(stage, place);
            EXPECT_EQ(prop != nullptr, c.props) << "place " << place;
            if (!prop) continue;
            EXPECT_EQ(prop->cls, place == 1 ? WSTAG_PROP_A : WSTAG_PROP_B);
            EXPECT_EQ(((wstag310_prop*)prop)->mode, WSTAG_PROP_STEADY);
            EXPECT_EQ(heap_objects.heap_objects_find(prop->cls, -1, -1), prop);
        }
    }
}

// Two sprite records that make sprite tasks, for the maps whose stage tasks create them.
const wstag_sprite_record two_records[] = {{20, 0, 100, 120}, {28, 0, 140, 160}};
// Passed to the entering helper, which applies it to the descriptor. The descriptor keeps the
// pointer, so the records have to be static and not local to this function. Both have presence 0
// and so do not depend on the game mode.
void with_two_records(const wstag_desc* d) {
    d->data->sprite_records = two_records;
    d->data->sprite_record_count = 2;
}

// A stage task's first frame creates its event and its own tasks in its script's order (the heap
// hands out their blocks in that order): the tasks its script creates after the event come after
// it.
TEST(StageScriptFirstFrames, EachStageTaskCreatesItsEventAndItsTasksInItsScriptsOrder) {
    const struct {
        const char* overlay;
        int32_t game_mode;
        std::vector<int32_t> flags_set;
        std::vector<int32_t> places; // in the order created
    } cases[] = {
        {"WSTAG305", 13, {}, {0, 1}},                     // event 350, then the piece runner
        {"WSTAG306", 37, {}, {1, 0}},                     // event 930, then the piece runner
        {"WSTAG310", 23, {0x404E}, {0, 3, 4, 5, 1, 2}},   // animator, sprites, event 681, the two props
        {"WSTAG750", 32, {}, {0, 2, 1}},                  // sprite, event 860, the prop
        {"WSTAG780", 27, {}, {1, 0, 2}},                  // floor, event 742, the flames
        {"WSTAG800", 0, {0x4044}, {0, 1, 2, 7, 5}},       // countdown, sprites, event 871, the switch
        {"WSTAG745", 0, {0x4041}, {20, 0, 1, 21}},        // darkness, sprites, event 811
        {"WSTAG795", 32, {}, {0, 1, 2}},                  // countdown, switch, event 830
        {"WSTAG480", 7, {0x4000}, {1, 0}},                // sub-list animator, event 171
        {"WSTAG415", 6, {0x4018}, {0, 2, 1}},             // backdrop, falling object, event 151
        {"WSTAG785", 1, {}, {0, 1}},                      // event 3, then the lit light
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        // Each overlay gets the two records, also those without sprites of their own. For WSTAG305
        // and WSTAG306 the expected places name just the event and the piece runner, so the
        // records must make nothing there.
        task_object* stage =
            stage_script_enter_with_flags(c.overlay, c.game_mode, c.flags_set, 0, with_two_records);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage_first_frame_order(stage), c.places);
    }
    // These tests use no fixture, so nothing cleans up behind them; without this reset, the last
    // overlay's stage would still be there for the next test.
    field_power_on();
}

TEST(StageSceneryItems, WhatEachOverlayDescribesOfItsData) {
    // What one descriptor should say about its overlay's data. The members with defaults let the
    // rows of most overlays stop after the first three values.
    struct expected {
        std::vector<int32_t> lists;
        int32_t records;
        bool start;
        int32_t far_sprites = 0;
        std::vector<int32_t> sub_lists = {}; // piece type - 1 of each
        std::vector<std::pair<int32_t, int32_t>> tables = {}; // the tables of records and the scenes' bytes: form, count
        bool exit_variants = false;
    };
    // The overlays whose doors the gate values patch: maps 0x258, 0x259, 0x2C1, 0x2C2 and the mazes.
    std::vector<std::string> exit_overlays = {"WSTAG635", "WSTAG636", "WSTAG640", "WSTAG641"};
    // The first loop gives WSTAG825 to WSTAG895 in steps of five, the second WSTAG960 to WSTAG974,
    // fifteen names each. With the four above, 34 overlays must have exit variants and the others
    // must not.
    for (int32_t n = 825; n <= 895; n += 5) exit_overlays.push_back("WSTAG" + std::to_string(n));
    for (int32_t n = 960; n <= 974; n++) exit_overlays.push_back("WSTAG" + std::to_string(n));
    std::vector<int32_t> wstag310_lists;
    for (int32_t n = 0; n <= 18; n++) wstag310_lists.push_back(n);
    const expected later = {{}, 0, true};
    const std::pair<const char*, expected> cases[] = {
        {"WSTAG310", {wstag310_lists, 2, false}}, {"WSTAG311", {{0, 3, 4, 5, 6}, 3, false}},
        {"WSTAG735", {{0}, 10, true}},            {"WSTAG736", {{0}, 10, true}},
        {"WSTAG710", later}, {"WSTAG711", later}, {"WSTAG715", later}, {"WSTAG716", later}, {"WSTAG720", later},
        {"WSTAG721", later}, {"WSTAG725", later}, {"WSTAG726", later}, {"WSTAG730", later}, {"WSTAG731", later},
        {"WSTAG755", later}, {"WSTAG756", later}, {"WSTAG760", later}, {"WSTAG761", later},
        {"WSTAG212", {{21, 22, 23}, 0, false}}, {"WSTAG225", {{21, 22, 23}, 0, false}},
        {"WSTAG232", {{19, 20}, 0, false}},     {"WSTAG233", {{19, 20}, 0, false}},
        {"WSTAG780", {{3, 4}, 0, true, 0, {}, {{WSTAG_ITEM_PAIR_LISTS, 0}, {WSTAG_ITEM_FLOOR_QUADS, 40},
                                                {WSTAG_ITEM_FLOOR_TEXTURES, 0}, {WSTAG_ITEM_FLAME_RECORDS, 6}}}},
        {"WSTAG415", {{34, 35, 36}, 0, false, 0, {}, {{WSTAG_ITEM_DEBRIS_KINDS, 10}}}},
        {"WSTAG460", {{26, 27, 28, 29, 30, 31, 32, 33}, 0, false, 0, {}, {{WSTAG_ITEM_SCENE_IMAGES, 4}, {WSTAG_ITEM_TANGENTS, 34}}}},
        {"WSTAG805", {{WSTAG805_LIST_MECHANISM_ROWS}, 0, true, 0, {}, {{WSTAG_ITEM_PLACED_RECORDS, 27}}}},
        {"WSTAG810", {{0}, 62, false}}, {"WSTAG815", {{0}, 5, false}}, {"WSTAG820", {{0}, 4, false}},
        {"WSTAG375", {{}, 0, false, 36}},          {"WSTAG405", {{24}, 0, false}},
        {"WSTAG406", {{24}, 0, false}},            {"WSTAG455", {{25}, 0, false}},
        {"WSTAG480", {{}, 0, false, 0, {0, 1, 2, 3, 4}}}, {"WSTAG481", {{}, 0, false, 0, {0, 1, 2, 3, 4}}},
        {"WSTAG740", later}, {"WSTAG741", later}, {"WSTAG745", {{0}, 20, true}}, {"WSTAG746", {{0}, 20, true}},
        {"WSTAG750", {{0, 21, 22, 23}, 1, true}}, {"WSTAG785", later}, {"WSTAG790", later}, {"WSTAG795", later},
        {"WSTAG800", {{0, 1, 2}, 4, true}},
        {"WSTAG949", {{}, 0, false, 36}}, {"WSTAG954", {{24}, 0, false}},
    };
    for (int32_t i = 0; i < wstag_desc_total(); i++) {
        const wstag_desc& d = wstag_desc_at(i);
        // An overlay without a row in the table is expected to describe nothing. A new item in a
        // descriptor therefore fails here until its row is added, and so does an item that has
        // been dropped.
        expected want = {{}, 0, false};
        for (const auto& [name, e] : cases)
            if (std::string(name) == d.name) want = e;
        want.exit_variants = std::find(exit_overlays.begin(), exit_overlays.end(), d.name) != exit_overlays.end();
        expected got = {{}, 0, false};
        for (int32_t k = 0; k < d.item_count; k++) {
            const wstag_item& item = d.items[k];
            std::string role = item.role;
            // stage_init and stage_task are roles of the framework, so they are exempt from the
            // lookup. Any other role named by an item must be one that the overlay binds to a
            // routine, or its data would belong to nothing.
            bool framework = role == "stage_init" || role == "stage_task";
            EXPECT_TRUE(framework || wstag_routine_of(&d, item.role)) << d.name << ": " << role << " is no role it binds";
            switch (item.form) {
            case WSTAG_ITEM_START:
                EXPECT_EQ(role, "stage_init") << d.name;
                got.start = true;
                break;
            case WSTAG_ITEM_SPRITE_RECORDS:
                // The records' places lie before the event's, the stage task's last.
                EXPECT_LE(item.count, d.places - 1) << d.name;
                got.records = item.count;
                break;
            case WSTAG_ITEM_FAR_SPRITES: got.far_sprites = item.count; break;
            case WSTAG_ITEM_SUB_LISTS: got.sub_lists.push_back(item.slot); break;
            case WSTAG_ITEM_EXIT_VARIANTS: got.exit_variants = true; break;
            case WSTAG_ITEM_PLACED_RECORDS:
            case WSTAG_ITEM_FLOOR_QUADS:
            case WSTAG_ITEM_FLOOR_TEXTURES:
            case WSTAG_ITEM_PAIR_LISTS:
            case WSTAG_ITEM_SCENE_IMAGES:
            case WSTAG_ITEM_DEBRIS_KINDS:
            case WSTAG_ITEM_FLAME_RECORDS:
            case WSTAG_ITEM_TANGENTS: got.tables.push_back({item.form, item.count}); break;
            // One item stands for a run of lists: a slot of 21 with a count of 3 adds 21, 22 and
            // 23, just as three single items would.
            case WSTAG_ITEM_LIST_POINTERS:
                for (int32_t n = 0; n < item.count; n++) got.lists.push_back(item.slot + n);
                break;
            default: got.lists.push_back(item.slot); break;
            }
        }
        // The order of the lists within a descriptor carries no meaning for this test, so they are
        // sorted first. The sub-lists and the tables are compared in the order in which the
        // descriptor gives them.
        std::sort(got.lists.begin(), got.lists.end());
        EXPECT_EQ(got.lists, want.lists) << d.name;
        EXPECT_EQ(got.records, want.records) << d.name;
        EXPECT_EQ(got.start, want.start) << d.name;
        EXPECT_EQ(got.far_sprites, want.far_sprites) << d.name;
        EXPECT_EQ(got.sub_lists, want.sub_lists) << d.name;
        EXPECT_EQ(got.exit_variants, want.exit_variants) << d.name;
        EXPECT_EQ(got.tables, want.tables) << d.name;
    }
}

// Runs every routine of the overlay that steps a list of its data: the scenery its stage task
// starts (with the props), a sprite task's flame, the objects it serves and the props' closing.
void run_scenery(const wstag_desc* d, int32_t first_sprite) {
    std::vector<map_piece> pieces = prop_pieces();
    // Types 1 to 4 are added for the image animator; the twelve types of the two props come from
    // prop_pieces. With one piece for each list-driven type, no list goes unused for want of a
    // piece.
    for (uint8_t type = 1; type <= 4; type++) pieces.push_back(piece(type));
    field_stage_info.map_sprites = nullptr;
    std::vector<uint8_t> bytes = map_pieces_build(pieces);
    d->data->map_sprites = bytes.data();
    // Flag 0x404E in mode 23 is the combination that makes WSTAG310 start both props along with
    // its event, so their lists are stepped as well.
    gamestate_flags.gamestate_flag_set(0x404E, 1);
    gamestate_data.game_mode = 23;
    task_object* stage = stage_entry(field_owner_new(1));
    // Set again after the entry and before the stage task runs, so that the tasks started there
    // find the test's pieces.
    field_stage_info.map_sprites = bytes.data();
    stage_task(stage, stage->work);
    std::vector<task_object*> tasks;
    for (int32_t n = 0; n < stage->places; n++)
        if (field_place(stage, n)) tasks.push_back(field_place(stage, n));
    for (int32_t r = 0; r < d->routine_count; r++) {
        std::string role = d->routines[r].role;
        // The number is read out of the role name: for "object 831 constructor", the text from
        // position 7 is "831 constructor", and stoi stops at the space and gives 831, which the
        // constructor takes as the class.
        if (role.ends_with("constructor"))
            tasks.push_back(((task_object * (*)(int32_t)) d->routines[r].function)(std::stoi(role.substr(7))));
    }
    // Runs the tasks directly, without the layer, since only the stepping of the lists matters
    // here. The first eight frames bring the tasks past their starting state; the second eight
    // play what is triggered in between.
    auto run = [&] {
        for (int32_t n = 0; n < 8; n++)
            for (task_object* t : tasks) heap_objects.task_run(t);
    };
    run();
    task_object* sprite = first_sprite >= 0 ? field_place(stage, first_sprite) : nullptr;
    if (sprite) sprite->set_state(sprite, WSTAG_SPRITE_PLAYING);
    // A prop steps its closing lists only after the command, so without it those lists would not
    // be asked for. The loop covers the props from the stage task and those made through the
    // constructors.
    for (task_object* t : tasks)
        if (t->cls == WSTAG_PROP_A || t->cls == WSTAG_PROP_B) wstag310_prop_command(t, WSTAG_PROP_CLOSE, 0);
    run();
}

// Checks both directions. With every described list present, nothing may be reported missing, so
// the routines ask for no list outside the descriptor. With one left out, that one must be
// reported, so the descriptor names no list that goes unused.
TEST_F(StageScenery, TheListsTheRoutinesAskForAreTheOnesTheDescriptorNames) {
    const std::pair<const char*, int32_t> overlays[] = {
        {"WSTAG310", 3}, {"WSTAG311", 3}, {"WSTAG735", 0}, {"WSTAG736", 0}, {"WSTAG730", -1}};
    for (const auto& [name, first_sprite] : overlays) {
        const wstag_desc* d = wstag_desc_named(name);
        ASSERT_NE(d, nullptr);
        std::vector<int32_t> described;
        // The second value of each pair above is the place of the overlay's first sprite, or -1
        // where it has none. From the items, only the single looping and one-shot lists are
        // collected, since these are what the routines of the five overlays step.
        for (int32_t k = 0; k < d->item_count; k++)
            if (d->items[k].form == WSTAG_ITEM_LOOPING_LIST || d->items[k].form == WSTAG_ITEM_ONE_SHOT_LIST)
                described.push_back(d->items[k].slot);
        // With every described list, then with each one left out.
        for (int32_t left_out = -1; left_out < (int32_t)described.size(); left_out++) {
            SCOPED_TRACE(std::string(name) + " without list " + std::to_string(left_out < 0 ? -1 : described[left_out]));
            fresh();
            std::vector<wstag_sprite_record> records;
            // Makes as many sprites as the descriptor has records, 20 apart and with presence 0,
            // so that the stage task creates each of them whatever the mode.
            if (const wstag_item* r = wstag_item_of(d, WSTAG_ITEM_SPRITE_RECORDS))
                for (int32_t n = 0; n < r->count; n++) records.push_back({28, 0, 100 + 20 * n, 100});
            ASSERT_NE(load(name, records), nullptr);
            for (const frame_list_entry*& list : d->data->frame_lists) list = nullptr;
            for (int32_t k = 0; k < d->item_count; k++) {
                const wstag_item& item = d->items[k];
                if (item.form != WSTAG_ITEM_LOOPING_LIST && item.form != WSTAG_ITEM_ONE_SHOT_LIST) continue;
                if (left_out >= 0 && item.slot == described[left_out]) continue;
                d->data->frame_lists[item.slot] = item.form == WSTAG_ITEM_LOOPING_LIST ? tiles[0] : flame;
            }
            testing::internal::CaptureStderr();
            run_scenery(d, first_sprite);
            std::string err = testing::internal::GetCapturedStderr();
            if (left_out < 0) {
                EXPECT_EQ(err.find("has no frame list"), std::string::npos) << err;
            } else {
                std::string line = std::string(name) + " has no frame list " + std::to_string(described[left_out]) + ":";
                EXPECT_NE(err.find(line), std::string::npos) << "the list is one a routine steps\n" << err;
            }
        }
    }
}

TEST_F(StageScenery, SteadyPropsShowTheirFourStandingPieces) {
    ASSERT_NE(load("WSTAG310"), nullptr);
    map_piece* p = put_pieces(prop_pieces());
    task_object* a = wstag310_prop_new(WSTAG_PROP_A);
    task_object* b = wstag310_prop_new(WSTAG_PROP_B);
    // The first run of each prop only binds its pieces and lists; the second steps them. That
    // single step takes slot 2 of object 831 from palette row 1 to row 2, while slot 3, whose
    // entry lasts 2 units, stays at 3.
    frame(a);
    frame(b);
    frame(a, 1);
    frame(b, 1);
    // Slots 0 and 1 are the swinging pieces and stay hidden while the prop is steady. Slots 2 to 5
    // show fixed images, 40, 2, 3 and 4 for object 831, and only slots 2 and 3 take their palette
    // row from a list.
    EXPECT_EQ(looks(p, 5), (std::vector<piece_look>{{0, 0, 0}, {0, 0, 0}, {1, 40, 2}, {1, 2, 3}, {1, 3, 0}, {1, 4, 0}}));
    EXPECT_EQ(looks(p, 11), (std::vector<piece_look>{{0, 0, 0}, {0, 0, 0}, {1, 41, 5}, {1, 17, 6}, {1, 18, 0}, {1, 19, 0}}));
    EXPECT_EQ(p[0].visible, 1) << "the first piece of type 7 is not the one bound";
    EXPECT_EQ(p[0].frame, 0);
}

// Command 857 closes the prop once, each swing slot through its own closing list, and leaves all
// six pieces hidden. On screen, as the field's pieces task draws the pieces each frame (image n of
// the numbered bank a block n + 1 lines high): slot 0's closing images 33 for 2 units, 34 for 1
// and 35 for 2, slot 1's 31 for 2 and 32 for 1, and none of the four standing pieces.
TEST_F(StageScenery, Command857ClosesEachSwingSlotThroughItsOwnImagesOnScreen) {
    ASSERT_NE(load("WSTAG310"), nullptr);
    std::vector<map_piece> pieces = prop_pieces();
    pieces[0].x = 300, pieces[0].y = 200; // the unbound piece of type 7, out of the way
    // Spreads the bound pieces 20 apart on one line, so the 8-pixel blocks cannot touch. The piece
    // of slot k has index k + 1 and starts at x = 20 * (k + 1); the reading code below depends on
    // this spacing.
    for (size_t n = 1; n < pieces.size(); n++) pieces[n].x = (int16_t)(20 * n), pieces[n].y = 40;
    map_piece* p = put_pieces(pieces);
    // The bank's images on the map's texture place as 4-bit index 1, green in every palette row.
    const vram_rect texels = {320, 256, 2, BANK_IMAGES};
    // Each 16-bit word 0x1111 holds four texels of index 1, so two words cover the 8 pixels of an
    // image's width, and 64 lines cover the tallest image of the bank.
    const std::vector<uint16_t> ones((size_t)2 * BANK_IMAGES, 0x1111);
    LoadImage(&texels, ones.data());
    const vram_rect rows = {0, 496, 16, 8};
    std::vector<uint16_t> palettes(16 * 8, 0);
    // Entry 1 of each 16-colour row is made green and the rest stay 0. Since every texel has index
    // 1, a block comes out plain green whichever palette row its piece uses.
    for (int32_t row = 0; row < 8; row++) palettes[(size_t)(16 * row + 1)] = 0x03E0;
    LoadImage(&rows, palettes.data());
    const wstag_desc* d = wstag_current();
    auto command = (void (*)(task_object*, int32_t, int32_t))wstag_routine_of(d, "object 831 command");
    ASSERT_NE(command, nullptr);
    task_object* a = wstag310_prop_new(WSTAG_PROP_A);
    task_object* drawer = field_map_pieces_new(field_stage_info.map_sprites, field_stage_info.sprites_entry);
    const std::string dir = make_scratch_dir();
    // One frame: the prop, then the pieces drawn onto the cleared drawing buffer (the second
    // buffer lies 256 lines below the first), written as NAME.ppm; the height of the block each
    // of slots 0 to 5 shows (0 for none).
    auto screen_frame = [&](const std::string& name) {
        // The prop must run before the drawer, so that the picture shows what the prop wrote in
        // this same frame. The value returned is the first VRAM line of the buffer drawn to, and
        // the pixel reads below are offset by it.
        const int32_t top = stage_script_screen_frame(layer, {a, drawer});
        const std::string path = dir + "/" + name + ".ppm";
        EXPECT_TRUE(gpu_vram_picture_write(0, top, 320, 240, path));
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        std::vector<int32_t> heights;
        for (int32_t slot = 0; slot < WSTAG_PROP_SLOTS; slot++) {
            // Reads one column two pixels inside the block and counts green lines down from y =
            // 40. The mask 0x7FFF drops the top bit of the pixel, which is not part of its colour.
            // Image 33 gives a height of 34, and a hidden piece gives 0.
            const int32_t x = 20 * (slot + 1) + 2;
            int32_t h = 0;
            while (40 + h < 240 && (gpu_vram[(top + 40 + h) * GPU_VRAM_WIDTH + x] & 0x7FFF) == 0x03E0) h++;
            heights.push_back(h);
        }
        return heights;
    };
    // The first run only binds the pieces, so its picture is written but not compared.
    screen_frame("prop_start");
    EXPECT_EQ(screen_frame("prop_steady"), (std::vector<int32_t>{0, 0, 41, 3, 4, 5}))
        << "steady: the standing images 40, 2, 3 and 4";
    command(a, WSTAG_PROP_CLOSE, 0);
    EXPECT_EQ(((wstag310_prop*)a)->mode, WSTAG_PROP_CLOSING);
    std::vector<std::vector<int32_t>> closing;
    // Five frames, the 2 + 1 + 2 units of slot 0. Image 33 shows for one frame, as the second step
    // already uses up its 2 units and moves to 34; 35 then shows for two. Slot 1 ends after three
    // frames and stays hidden while slot 0 goes on.
    for (int32_t n = 0; n < FRAME_LIMIT && ((wstag310_prop*)a)->mode == WSTAG_PROP_CLOSING; n++)
        closing.push_back(screen_frame("prop_closing_" + std::to_string(n)));
    EXPECT_EQ(closing, (std::vector<std::vector<int32_t>>{{34, 32, 0, 0, 0, 0},
                                                         {35, 33, 0, 0, 0, 0},
                                                         {36, 0, 0, 0, 0, 0},
                                                         {36, 0, 0, 0, 0, 0},
                                                         {0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(((wstag310_prop*)a)->mode, WSTAG_PROP_OFF);
    // Far more frames than the closing took, so a list that wrapped round or a mode that fell back
    // to steady would show up in the checks that follow.
    for (int32_t k = 0; k < 20; k++) frame(a);
    EXPECT_EQ(((wstag310_prop*)a)->mode, WSTAG_PROP_OFF) << "the closing ran once";
    EXPECT_EQ(screen_frame("prop_closed"), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
    for (const piece_look& l : looks(p, 5)) EXPECT_EQ(l.visible, 0);
    task_destroy(drawer);
}

TEST_F(StageScenery, OtherCommandsAndANullTaskDoNothing) {
    ASSERT_NE(load("WSTAG310"), nullptr);
    put_pieces(prop_pieces());
    task_object* a = wstag310_prop_new(WSTAG_PROP_A);
    frame(a);
    for (int32_t code : {0, 856, 858, 831}) {
        // The third argument is the number of the closing command on purpose: only the second one
        // may choose what happens. 831 is the prop's own class and 856 and 858 are the neighbours
        // of the real command.
        wstag310_prop_command(a, code, 857);
        EXPECT_EQ(((wstag310_prop*)a)->mode, WSTAG_PROP_STEADY) << code;
    }
    wstag310_prop_command(nullptr, WSTAG_PROP_CLOSE, 0);
}

TEST_F(StageScenery, AnOpeningPropTurnsSteadyWhenBothSwingSlotsHaveEnded) {
    ASSERT_NE(load("WSTAG310"), nullptr);
    map_piece* p = put_pieces(prop_pieces());
    task_object* a = wstag310_prop_new(WSTAG_PROP_A);
    frame(a);
    ((wstag310_prop*)a)->mode = WSTAG_PROP_OPENING;
    // Slot 0: 21 for 2, 22 for 2; slot 1: 23 for 1.
    std::vector<std::pair<piece_look, piece_look>> seen;
    std::vector<int32_t> modes;
    // Slot 0 shows 21 for one frame and 22 for two, and ends on the fourth. Slot 1 has a single
    // unit, used up by the first step, so its image 23 is not seen at all. The mode waits for the
    // slower slot and only then goes from 1 to 2.
    for (int32_t n = 0; n < 5; n++) {
        frame(a);
        seen.push_back({looks(p, 5)[0], looks(p, 5)[1]});
        modes.push_back(((wstag310_prop*)a)->mode);
    }
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 1, 1, 2, 2}));
    EXPECT_EQ(seen[0], (std::pair{piece_look{1, 21, 0}, piece_look{0, 0, 0}}));
    EXPECT_EQ(seen[1], (std::pair{piece_look{1, 22, 0}, piece_look{0, 0, 0}}));
    EXPECT_EQ(seen[2], (std::pair{piece_look{1, 22, 0}, piece_look{0, 0, 0}}));
    EXPECT_EQ(seen[3], (std::pair{piece_look{0, 0, 0}, piece_look{0, 0, 0}}));
}

TEST_F(StageScenery, APropWhosePieceTypeIsMissingSkipsThatSlotAndLogsOnce) {
    ASSERT_NE(load("WSTAG310"), nullptr);
    std::vector<map_piece> pieces;
    // Type 5, the piece of slot 0, is left out, and there is no decoy, so p[0] to p[4] hold types
    // 6 to 10 and p[5] is the end record that closes the table.
    for (uint8_t type = 6; type <= 10; type++) pieces.push_back(piece(type));
    map_piece* p = put_pieces(pieces);
    task_object* a = wstag310_prop_new(WSTAG_PROP_A);
    testing::internal::CaptureStderr();
    for (int32_t n = 0; n < 5; n++) frame(a);
    wstag310_prop_command(a, WSTAG_PROP_CLOSE, 0);
    for (int32_t n = 0; n < 10; n++) frame(a);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "object 831: the map has no piece of type 5";
    size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "logged once\n" << err;
    // The slot without a piece must not hold up the closing, which would otherwise wait for it for
    // good. Ten frames are more than enough for the lists of both swing slots, 5 and 3 units long.
    EXPECT_EQ(((wstag310_prop*)a)->mode, WSTAG_PROP_OFF) << "the closing still ends";
    for (int32_t n = 0; n < 5; n++) EXPECT_EQ(p[n].visible, 0) << "type " << n + 6;
    EXPECT_EQ(p[5].margin, 0) << "the end record is untouched";
}

TEST_F(StageScenery, TheImageAnimatorStepsEachTypesListOncePerPiece) {
    ASSERT_NE(load("WSTAG310"), nullptr);
    // Two pieces of type 1 make the effect of sharing visible: the list has one position per type,
    // and each piece of that type moves it on. The first always receives 52 and the second 51.
    // Type 9 has no list and keeps frame 0.
    map_piece* p = put_pieces({piece(1), piece(1), piece(2), piece(3), piece(4), piece(9)});
    task_object* t = wstag310_tile_new();
    frame(t);
    std::vector<std::vector<int32_t>> seen;
    for (int32_t n = 0; n < 4; n++) {
        frame(t);
        seen.push_back({p[0].frame, p[1].frame, p[2].frame, p[3].frame, p[4].frame, p[5].frame});
    }
    // Type 1's list (51, 52 one unit each) moves twice a frame; the others once.
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{52, 51, 58, 65, 69, 0},
                                                       {52, 51, 59, 65, 69, 0},
                                                       {52, 51, 59, 65, 69, 0},
                                                       {52, 51, 58, 64, 70, 0}}));
}

// Unlike the image animator above, this one steps its list once a frame and gives the same image
// to each piece of its type, so the three pieces of type 1 stay equal. Its images do not come from
// the test's lists, as the descriptor of WSTAG730 names none.
TEST_F(StageScenery, TheAllOfTypeAnimatorWritesEveryTypeOnePiece) {
    ASSERT_NE(load("WSTAG730"), nullptr);
    map_piece* p = put_pieces({piece(1), piece(2), piece(1), piece(1)});
    task_object* stage = enter(0);
    task_object* t = field_place(stage, 0);
    ASSERT_NE(t, nullptr);
    frame(t);
    std::vector<int32_t> shown;
    // One pass lasts 8 + 8 + 8 + 4 + 40 + 8 = 76 units. The loop runs one frame longer, which
    // together with the unit already spent shows the first image of the next pass for two frames.
    for (int32_t n = 0; n < 8 + 8 + 8 + 4 + 40 + 8 + 1; n++) {
        frame(t);
        EXPECT_EQ(p[2].frame, p[0].frame);
        EXPECT_EQ(p[3].frame, p[0].frame);
        EXPECT_EQ(p[1].frame, 0) << "a type-2 piece is left alone";
        shown.push_back(p[0].frame);
    }
    // The first call has spent one unit of 53, and 58 runs into the next pass's 53.
    const std::pair<int32_t, int32_t> runs[] = {{53, 7}, {54, 8}, {55, 8}, {56, 4}, {57, 40}, {58, 8}, {53, 2}};
    std::vector<int32_t> expected;
    for (auto [image, units] : runs) expected.insert(expected.end(), (size_t)units, image);
    EXPECT_EQ(shown, expected);
}

TEST_F(StageScenery, AChannelBindsTheLastPieceOfItsTypeBeforeTheEndRecord) {
    ASSERT_NE(load("WSTAG310"), nullptr);
    std::vector<map_piece> pieces = {piece(3), piece(4), piece(3), piece(5)};
    map_piece* p = put_pieces(pieces);
    // A record of type 3 after the end record is not part of the table.
    std::vector<uint8_t> with_tail((uint8_t*)p, (uint8_t*)(p + 5));
    map_piece tail = piece(3);
    with_tail.insert(with_tail.end(), (uint8_t*)&tail, (uint8_t*)(&tail + 1));
    // Binding looks through this table, so the copy with the extra record has to replace the one
    // from put_pieces. The search must stop at the end record: the match expected is index 2, not
    // the record of type 3 at index 5.
    field_stage_info.map_sprites = with_tail.data();
    auto* q = (map_piece*)with_tail.data();
    wstag_channel c{};
    wstag_channel_bind(&c, 3, tiles[0]);
    EXPECT_EQ(c.piece, &q[2]);
    EXPECT_EQ(c.state.index, 0);
    EXPECT_EQ(c.state.remaining, 1);
    // Binding the same channel again to a type the map lacks must clear the piece found before;
    // otherwise the channel would go on writing to a piece of type 3.
    wstag_channel_bind(&c, 6, tiles[0]);
    EXPECT_EQ(c.piece, nullptr);
}

TEST_F(StageScenery, WSTAG735AfterItsEntryEventCreatesTenSpritesAndStartsNothing) {
    std::vector<wstag_sprite_record> records;
    for (int32_t n = 0; n < 10; n++) records.push_back({(int16_t)(20 + n), 0, 100 + 40 * n, 300});
    ASSERT_NE(load("WSTAG735", records), nullptr);
    gamestate_flags.gamestate_flag_set(0x400E, 1);
    task_object* first = enter(0);
    ASSERT_NE(field_place(first, 10), nullptr);
    auto* event = (field_event*)field_place(first, 10);
    EXPECT_EQ(event->id, 791);
    ASSERT_NE(event->completion, nullptr);
    // Called by hand in place of playing the event to its end. It sets flag 0x4019, which is what
    // keeps the event from starting on the second visit.
    event->completion();
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x4019, 1), 1);

    // Loaded again without fresh(), because the flags of the first visit have to survive. The
    // running mark is cleared by the test itself, so finding it still 0 at the end shows that the
    // second entry started no event.
    ASSERT_NE(load("WSTAG735", records), nullptr);
    field_stage_info.event_running = 0;
    task_object* later = enter(0);
    EXPECT_EQ(later->places, 11);
    for (int32_t n = 0; n < 10; n++) {
        task_object* s = field_place(later, n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_EQ(s->cls, WSTAG_SPRITE_CLASS);
        EXPECT_EQ(((wstag310_sprite*)s)->base_image, 20 + n);
    }
    EXPECT_EQ(field_place(later, 10), nullptr) << "no event";
    EXPECT_EQ(field_stage_info.event_running, 0);
}

TEST_F(StageScenery, TheEntrySoundAndEventsOfTheLaterMaps) {
    struct {
        const char* shows;
        const char* overlay;
        int32_t game_mode;
        std::vector<int32_t> set_flags;
        int32_t bank, music, event;
    } cases[] = {
        {"WSTAG761 in mode 38 with 0x1A0A clear: bank 31", "WSTAG761", 38, {}, 31, 0x607C0000, 0},
        {"... with 0x1A0A set: bank 26", "WSTAG761", 38, {0x1A0A}, 26, 0x60680000, 0},
        {"WSTAG755 in mode 30 with 0x4001 clear starts nothing", "WSTAG755", 30, {}, 47, 0x60BC0000, 0},
        {"... with 0x4001 set starts 781", "WSTAG755", 30, {0x4001}, 47, 0x60BC0000, 781},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        fresh();
        ASSERT_NE(load(c.overlay), nullptr);
        for (int32_t f : c.set_flags) gamestate_flags.gamestate_flag_set(f, 1);
        field_stage_info.event_running = 0;
        task_object* stage = enter(c.game_mode);
        EXPECT_EQ(field_stage_info.sound_bank, c.bank);
        EXPECT_EQ(field_stage_info.music, c.music);
        // An overlay's stage task may have no places at all, and then there is no place 0 to look
        // at. Such a stage counts as having started no event, the same as one whose place is
        // empty.
        task_object* event = stage->places ? field_place(stage, 0) : nullptr;
        EXPECT_EQ(event ? ((field_event*)event)->id : 0, c.event);
    }
}

// The transport on map 0x26A with the stage script's own sprite tasks.
struct walk_call {
    int32_t x, y;
    bool operator==(const walk_call&) const = default;
};
std::vector<walk_call> walks;
// Replaces the actor's walk: it notes the target and marks the actor as walking, but does not move
// it. The test decides when the walk is over by clearing the mark, so the transport's waiting can
// be checked frame by frame.
void record_walk(field_actor* a, int32_t x, int32_t y, int32_t) {
    walks.push_back({x, y});
    a->walking = 1;
}
int32_t is_walking(field_actor* a) { return a->walking; }
void no_resume(field_actor*) {}

// The numbers fit a distance of across plus twice down: 60 + 2 * 10 = 80 beats 20 + 2 * 40 = 100,
// although the straight lines are about 61 and 45. The third sprite, at (100, 100), is far off at
// 300 + 2 * 200 = 700.
TEST_F(StageScenery, TheTransportPlaysTheNearestSpriteTaskOfMap26A) {
    // From the actor at (400, 300): 60 across and 10 down is 80, 20 across and 40 up is 100, so
    // the first is taken though the second is nearer in a straight line.
    ASSERT_NE(load("WSTAG735", {{28, 0, 460, 310}, {28, 0, 420, 260}, {36, 0, 100, 100}}), nullptr);
    gamestate_data.current_map = 0x26A;
    task_object* stage = enter(0);
    // The sprites need one run before the transport starts, so that they have published their
    // positions and reached state 1.
    for (int32_t n = 0; n < 3; n++) frame(field_place(stage, n));
    task_object* owner = field_owner_new(4);
    field_actor* actor = field_actor_put(owner, 0, 12, 0, 400, 300);
    actor->methods.actor_walk_to = record_walk;
    actor->methods.actor_is_walking = is_walking;
    actor->methods.actor_resume = no_resume;
    walks.clear();
    const uint16_t record[7] = {0, 700, 500, 0, 0, 0, 0};
    actor_record_move(actor, record);
    // The transport runs before the sprites, and the order matters for the counts below: it sees a
    // sprite's state as the frame before left it. The place is bound by reference so that whatever
    // task_run returns is stored back as the current task.
    auto run_frame = [&] {
        gfx_module.frame_ticks = 1;
        gfx_module.clock += 1;
        task_object*& t = field_place(&actor->task, FIELD_TRANSPORT_PLACE);
        t = heap_objects.task_run(t);
        for (int32_t n = 0; n < 3; n++) frame(field_place(stage, n));
    };
    auto transport = [&] { return (field_transport*)field_place(&actor->task, FIELD_TRANSPORT_PLACE); };
    run_frame();
    run_frame();
    auto* chosen = (wstag310_sprite*)field_place(stage, 0);
    EXPECT_EQ(walks, (std::vector<walk_call>{{480, 323}})) << "20 right of and 13 below the sprite";
    // Ends the walk. The transport notices this in the following frames and puts the chosen sprite
    // into its playing state.
    actor->walking = 0;
    run_frame();
    run_frame();
    ASSERT_EQ(chosen->task.state, WSTAG_SPRITE_PLAYING);
    EXPECT_EQ(chosen->image2, 0) << "its first flame frame shows nothing";
    EXPECT_EQ(field_place(stage, 1)->state, 1) << "the other sprites stay";
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SPRITE_SOUND});
    std::vector<int32_t> flames;
    int32_t n = 0;
    // Six images and not seven, because the first blank frame has already been run above. In the
    // last round the transport runs while the sprite is still playing and the sprite ends after
    // it, so the move still stands at substate 1.
    for (; n < FRAME_LIMIT && chosen->task.state == WSTAG_SPRITE_PLAYING; n++) {
        run_frame();
        flames.push_back(chosen->image2);
        EXPECT_EQ(transport()->task.substate, 1) << "the move waits while the sprite plays";
    }
    EXPECT_EQ(flames, (std::vector<int32_t>{0, 29, 29, 30, 30, 0})) << "the flame once above the sprite";
    // The first frame in which the transport sees the sprite back in state 1, and so the one in
    // which it moves on to substate 2.
    run_frame();
    EXPECT_EQ(transport()->task.substate, 2) << "the glide starts once the sprite left state 2";
    EXPECT_EQ(chosen->task.state, 1);
}

}} // namespace

namespace { namespace QLM_UNIT {

TEST(StageSceneryRoles, TheObjectRoutinesResolveByTheirAddressesOnMap219) {
    overlay_desc* o = overlay_named("WSTAG310");
    ASSERT_NE(o, nullptr);
    // Binding replaces the overlay's function table with one built from the test's addresses. The
    // old table and its count are kept here and put back at the end, as other tests use the same
    // descriptor. The checks in between are EXPECTs, which do not leave the function early.
    const host_fn* functions = o->functions;
    uint64_t count = o->function_count;
    // Addresses of a test's own choosing.
    const wstag_role_address pairs[] = {
        {"stage_entry", 0x800A6000}, {"object 831 constructor", 0x800A6100}, {"object 831 command", 0x800A6180},
        {"object 832 constructor", 0x800A6200}, {"object 832 command", 0x800A6280},
        {"object 852 constructor", 0x800A6300},
    };
    testing::internal::CaptureStderr();
    wstag_bind("WSTAG310", pairs, 6);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("has no role"), std::string::npos) << log;
    field_power_on();
    overlay_load(2, 836, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    // Objects 831 and 832 share one constructor and one command routine, so two addresses resolve
    // to the same function. What tells the props apart is the class number given to the
    // constructor, not the code that is reached.
    EXPECT_EQ(overlay_resolve(2, 0x800A6100), (void (*)())wstag310_prop_new);
    EXPECT_EQ(overlay_resolve(2, 0x800A6200), (void (*)())wstag310_prop_new);
    EXPECT_EQ(overlay_resolve(2, 0x800A6180), (void (*)())wstag310_prop_command);
    EXPECT_EQ(overlay_resolve(2, 0x800A6280), (void (*)())wstag310_prop_command);
    EXPECT_EQ(overlay_resolve(2, 0x800A6300), (void (*)())wstag310_burst_new);
    o->functions = functions;
    o->function_count = count;
    field_power_on();
}

}} // namespace
