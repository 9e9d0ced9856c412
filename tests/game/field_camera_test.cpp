// The field camera: how it glides or jumps to the player, an actor or a point, keeps the view
// inside the map with and without the widescreen columns, takes the map's size from the tiles,
// shakes with its rumble sound, and scrolls the map layer.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "port/game/patches.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/fieldstg/fieldstg_80096000.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

namespace { namespace QLM_UNIT {

// Steps the field camera's task by hand, one call to a frame, and compares its point (x, y) and
// the scroll it gives the map layer with worked values. The player and other actors are put into
// an owner's places, and a tiles task reports the map's size. Follow, point and shake orders are
// given without a camera handle, so a test keeps one camera alive at a time and destroys it before
// making the next. The scroll is the point less (160, 140), then held inside the map, then moved
// by the shake.
enum : int32_t { ACTOR_PLACES = 4, ANY_KIND = 12 };
enum : uint32_t { RUMBLE = 0xA00431BF };

using point = std::pair<int32_t, int32_t>;

// The tiles task needs a routine to be created, but the tests read it through its state and its
// map_size, so this one has nothing to do.
void idle(task_object*, void*) {}

// At file scope because map_size is a plain function pointer and can carry no state. Every tiles
// task reports these same two numbers, and a test may change them after the task is made.
int32_t tiles_size[2];
const int32_t* tiles_map_size(field_tiles*) { return tiles_size; }

class FieldCamera : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        layer = field_map_layer_new();
        // The margin is process-wide state that the widescreen cases change, so it is put back
        // both here and in TearDown.
        patches.port_field_wide = 0;
        gamestate_data.current_map = 0x200;
        sound_recorder_install();
        owner = field_owner_new(ACTOR_PLACES);
    }
    void TearDown() override {
        patches.port_field_wide = 0;
        field_power_on();
    }

    // The one player, at the pixel position.
    field_actor* player_at(int32_t x, int32_t y) {
        // The loops call this once per case with the same place, so the actor already there is
        // destroyed first and one player remains.
        if (task_object* old = field_place(owner, 0)) task_destroy(old);
        return field_actor_put(owner, 0, ANY_KIND, 0, x, y);
    }

    // A camera that follows the player and has taken its first frame at the player's place.
    field_camera* camera_on_player() {
        // Two frames are needed: the first finds the player and moves the task to state 1, the
        // second jumps to the player. Put the player down before calling this, or the camera is
        // still waiting on return.
        auto* c = (field_camera*)field_camera_new();
        frame(c);
        frame(c);
        return c;
    }

    // The tiles task, in state 1 once it has its map size.
    field_tiles* tiles(int32_t width, int32_t height, bool read = true) {
        tiles_size[0] = width;
        tiles_size[1] = height;
        auto* t = (field_tiles*)task_create_registered(idle, sizeof(field_tiles), 0, FIELD_TILES_CLASS);
        t->map_size = tiles_map_size;
        // With read false the task stays in its first state, in which the camera does not take the
        // size yet.
        if (read) t->task.set_state(&t->task, TASK_STATE_HELD);
        return t;
    }

    // Calls the routine directly, so one call is exactly one camera step and no other task moves
    // in between.
    void frame(field_camera* c) { field_camera_task(&c->task, c->task.work); }

    point scroll() const { return {layer->pos[0] / 256, layer->pos[1] / 256}; }

    gfx_layer* layer = nullptr;
    task_object* owner = nullptr;
};

TEST_F(FieldCamera, WaitsForThePlayerThenJumpsToIt) {
    auto* c = (field_camera*)field_camera_new();
    frame(c);
    EXPECT_EQ(c->task.state, 0) << "no player yet";
    player_at(500, 400);
    frame(c);
    ASSERT_EQ(c->task.state, 1);
    EXPECT_NE(c->mode, FIELD_CAMERA_GLIDE);
    frame(c);
    EXPECT_EQ(point(c->x, c->y), point(500, 400)) << "the first frame jumps";
    EXPECT_EQ(scroll(), point(340, 260)) << "the point sits at (160, 140) of the screen";
    EXPECT_EQ(layer->pos[0], 340 * 256) << "the layer's position is in 1/256 pixels";
}

TEST_F(FieldCamera, GlidesAQuarterOfTheWayAFrameAndJumpsOnceAnAxisIsReached) {
    // Worked for x from 0 to 40: a quarter of 40 is 10, of 30 is 7, of 23 is 5, fractions dropped.
    // y is 4 short at 16, so it takes half, 2, to 18, then single pixels to 20 in frame 10. In
    // frame 11 y is already there, so x jumps from 36 to 40.
    struct {
        const char* shows;
        point from, to;
        std::vector<point> frames;
    } cases[] = {
        {"an axis already there: a jump", {100, 100}, {200, 100}, {{200, 100}}},
        {"a quarter, a half at 3 or 4, else 1, until an axis is there",
         {0, 0},
         {40, 20},
         {{10, 5}, {17, 8}, {22, 11}, {26, 13}, {29, 14}, {31, 15}, {33, 16}, {34, 18}, {35, 19}, {36, 20}, {40, 20},
          {40, 20}}},
        {"leftward and upward likewise", {40, 20}, {0, 0}, {{30, 15}, {23, 12}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        player_at(k.from.first, k.from.second);
        field_camera* c = camera_on_player();
        ASSERT_EQ(point(c->x, c->y), k.from);
        field_camera_point(FIELD_CAMERA_GLIDE, k.to.first, k.to.second);
        for (size_t n = 0; n < k.frames.size(); n++) {
            frame(c);
            EXPECT_EQ(point(c->x, c->y), k.frames[n]) << "frame " << n + 1;
        }
        // field_camera_point names no camera, so the old one must be gone before the next case
        // gives its order.
        task_destroy(&c->task);
    }
}

TEST_F(FieldCamera, FollowsAnActorOfAKindRaisedByItsHeightOrStaysWhenNoneHasIt) {
    player_at(300, 300);
    field_actor* other = field_actor_put(owner, 1, 77, 1, 600, 500);
    other->height = 0x1880; // 24.5 pixels: 24 whole ones
    field_camera* c = camera_on_player();
    field_camera_follow(1, 77);
    frame(c);
    EXPECT_EQ(point(c->x, c->y), point(600, 476));
    // The actor's own task does not run here, so the position in 1/256 pixels and the whole-pixel
    // one are moved together by hand.
    other->x += 10 * 256;
    other->pixel_x += 10;
    frame(c);
    EXPECT_EQ(point(c->x, c->y), point(610, 476)) << "it keeps following";
    field_camera_follow(1, 78);
    frame(c);
    EXPECT_EQ(point(c->x, c->y), point(610, 476)) << "no actor of kind 78: the view stays";
    field_camera_follow(FIELD_CAMERA_GLIDE, ANY_KIND);
    frame(c);
    // The player is at (300, 300): the way is -310 and -176, a quarter of which is -77 (the half
    // dropped) and -44.
    EXPECT_EQ(point(c->x, c->y), point(610 - 77, 476 - 44)) << "a glide back to the player";
}

TEST_F(FieldCamera, KeepsTheViewInsideTheMapWithTheWidescreenColumns) {
    // With margin m the scroll runs from m to width - 320 - m: 1000 - 320 - 32 is 648. A 360-pixel
    // map is under 320 + 64, so it is centred at (360 - 320) / 2 = 20. At 200 pixels the margin is
    // dropped and the far edge wins: 200 - 320 is -120.
    struct {
        const char* shows;
        int32_t margin, width, height;
        point player, scroll;
    } cases[] = {
        {"inside a large map", 0, 1000, 800, {400, 300}, {240, 160}},
        {"the left and top edges", 0, 1000, 800, {10, 10}, {0, 0}},
        {"the right and bottom edges", 0, 1000, 800, {990, 790}, {680, 560}},
        {"a margin keeps the columns inside on the left", 32, 1000, 800, {100, 300}, {32, 160}},
        {"and on the right", 32, 1000, 800, {990, 300}, {648, 160}},
        {"a margin changes nothing away from the edges", 32, 1000, 800, {400, 300}, {240, 160}},
        {"a map narrower than the screen and both columns is centred", 32, 360, 800, {0, 300}, {20, 160}},
        {"wherever the player is", 32, 360, 800, {360, 300}, {20, 160}},
        {"a map of the screen's size", 0, 320, 240, {300, 200}, {0, 0}},
        {"with a margin too", 32, 320, 240, {0, 0}, {0, 0}},
        {"a map smaller than the screen scrolls back", 0, 200, 100, {100, 50}, {-120, -140}},
        {"a margin over a map narrower than the screen is not applied", 32, 200, 100, {100, 50}, {-120, -140}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        patches.port_field_wide = k.margin;
        field_tiles* t = tiles(k.width, k.height);
        player_at(k.player.first, k.player.second);
        field_camera* c = camera_on_player();
        EXPECT_EQ(scroll(), k.scroll);
        EXPECT_EQ(point(c->x, c->y), k.player) << "the camera's point itself is not clamped";
        task_destroy(&c->task);
        task_destroy(&t->task);
    }
}

TEST_F(FieldCamera, TakesTheMapSizeFromTheTilesOnceTheyAreRead) {
    player_at(5000, 5000);
    {
        SCOPED_TRACE("no tiles task: almost unbounded");
        field_camera* c = camera_on_player();
        EXPECT_EQ(scroll(), point(4840, 4860));
        task_destroy(&c->task);
    }
    {
        SCOPED_TRACE("no tiles task on map 0x2DE: 1280 x 1024");
        gamestate_data.current_map = 0x2DE;
        field_camera* c = camera_on_player();
        // The far edges decide: 1280 - 320 is 960 and 1024 - 240 is 784.
        EXPECT_EQ(scroll(), point(960, 784));
        task_destroy(&c->task);
        gamestate_data.current_map = 0x200;
    }
    field_tiles* t = tiles(640, 480, false);
    field_camera* c = camera_on_player();
    EXPECT_EQ(scroll(), point(-320, -240)) << "tiles not read yet: the size known so far, none";
    EXPECT_EQ(c->bounds_known, 0);
    t->task.set_state(&t->task, TASK_STATE_HELD);
    frame(c);
    EXPECT_EQ(scroll(), point(320, 240));
    EXPECT_EQ(c->bounds_known, 1);
    // Asked again, the wider map would let the scroll go to 2000 - 320 = 1680; staying at 320
    // shows that the first answer is kept.
    tiles_size[0] = 2000;
    frame(c);
    EXPECT_EQ(scroll(), point(320, 240)) << "the size is asked once";
}

TEST_F(FieldCamera, ShakesThroughItsFourOffsetsWithTheRumbleSound) {
    tiles(1000, 800);
    player_at(400, 300);
    field_camera* c = camera_on_player();
    ASSERT_EQ(scroll(), point(240, 160));
    field_camera_shake(1);
    // Four offsets and the first again, so the fifth frame shows the wrap. The phase then stands
    // at the second, {1, -1}, which is why the shake started later gives (241, 159).
    const point offsets[] = {{-1, 1}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    for (const point& o : offsets) {
        frame(c);
        EXPECT_EQ(scroll(), point(240 + o.first, 160 + o.second));
    }
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{RUMBLE}) << "started once and kept";
    EXPECT_NE(c->rumble, -1);
    field_camera_shake(0);
    frame(c);
    EXPECT_EQ(scroll(), point(240, 160));
    EXPECT_EQ(c->rumble, -1) << "stopped";
    field_camera_shake(1);
    frame(c);
    EXPECT_EQ(scroll(), point(241, 159)) << "the phase goes on from where it stopped";
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{RUMBLE, RUMBLE}));
    c->task.set_state(&c->task, TASK_STATE_END);
    frame(c);
    EXPECT_EQ(c->rumble, -1) << "the end stops the rumble";
}

TEST_F(FieldCamera, OperationsWithoutACameraDoNothing) {
    field_camera_follow(1, ANY_KIND);
    field_camera_point(1, 10, 10);
    field_camera_shake(1);
    // The orders must also not create a camera of their own to act on.
    EXPECT_EQ(heap_objects.heap_objects_find(FIELD_CAMERA_CLASS, -1, -1), nullptr);
    EXPECT_EQ(scroll(), point(0, 0));
}

}} // namespace
