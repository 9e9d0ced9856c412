// The field's actors on fixture walk maps: facings from the pad, walk vectors, scripted walks,
// the collision probes and their pushes, running steps, partners on the trail and flying.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_80092000.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "runtime/core/log.h"
#include "support/actor_anim_builder.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// START_X and START_Y are pixels, while an actor's x and y hold 256 units to the pixel, so every
// comparison with a position multiplies by 256. SPEED is in those units per frame: 1024 moves an
// actor four pixels a frame to the right or left.
enum : int32_t {
    WALK_SLOT = 3,
    MAP_FILE = 700,
    MAP_BLOCKS_WIDE = 4, // 512 x 128 pixels
    START_X = 64,
    START_Y = 64,
    SPEED = 1024,
    CHARACTER_KIND = 90,
};

// Stands in for the encounter step of the field. SetUp installs the counting function and sets the
// count to 0, so a test reads how many steps were counted since its own start or its last SetUp
// call.
int32_t encounter_steps = 0;
void count_encounter_step() { encounter_steps++; }

// A walk map of MAP_BLOCKS_WIDE x 1 blocks of the attribute, with the given pixels changed.
struct pixel {
    int32_t x, y;
    uint8_t value;
};
// Builds the map with one attribute byte per pixel, row after row, and makes it the current walk
// map. The changed pixels are not range checked: x must lie in 0 to 511 and y in 0 to 127.
// Attribute 0 is a wall to a walking actor and 1 is flat ground. A test may call this again to
// change the ground in the middle of its run.
void serve_walk_map(uint8_t attribute, const std::vector<pixel>& set = {}) {
    const int32_t width = MAP_BLOCKS_WIDE * 128;
    std::vector<uint8_t> b((size_t)width * 128, attribute);
    for (const pixel& p : set) b[(size_t)p.y * width + p.x] = p.value;
    // A new file each time: the file cache keeps what it has read.
    static int32_t file = MAP_FILE;
    // The counter is static and goes up before its first use, so the first map is file 701 and no
    // two calls in one program run share a number.
    file++;
    // The file gets two entries: a dummy as entry 0 and the map as entry 1, which is the entry
    // number put in the low half of the word below.
    battle_file_serve(file, entry_file({{0}, map_data_entry_build(MAP_BLOCKS_WIDE, 1, b)}));
    // The file number goes in the upper 16 bits and the entry number in the lower 16. Animation
    // entries in the tests below are written the same way.
    field_map_data[WALK_SLOT] = file << 16 | 1;
    // Forgets the map opened before; without this a second call in one test could go on reading
    // the first map's pixels.
    memset(&field_map_data_open, 0, sizeof field_map_data_open);
    gamestate_data.walk_slot = WALK_SLOT;
}

class FieldActors : public ::testing::Test {
protected:
    // Powers the field on first and then sets what the tests rely on, so that nothing set here is
    // wiped again. Tests with a table of cases also call this and TearDown by hand around each
    // case; their first case then runs it twice in a row, which does no harm because the walk rows
    // are unchanged in between.
    void SetUp() override {
        field_power_on();
        records_60hz = 1;
        gamestate_data.current_map = 0x200;
        encounter_steps = 0;
        field_encounter_funcs.field_encounter_step = count_encounter_step;
        sound_recorder_install();
        owner = field_owner_new(8);
        memcpy(walk_rows, field_walk_rows, sizeof walk_rows);
    }
    void TearDown() override {
        // The walk table is the overlay's data: a test's slope rows must not reach the next test.
        memcpy(field_walk_rows, walk_rows, sizeof walk_rows);
        field_power_on();
    }
    // Puts an actor at a pixel position in one of the owner's places. A test that reuses a place
    // must kill the old actor's task and empty the place first, as the loops below do, or the
    // owner would still hold a pointer to a dead task.
    field_actor* put(int32_t kind, int32_t id, int32_t x = START_X, int32_t y = START_Y, int32_t place = 0) {
        return field_actor_put(owner, place, kind, id, x, y);
    }
    // Runs whole frames with one pad word per frame. When the list is shorter than the run its
    // last word stays held, so run(7, {PAD_RIGHT}) holds right for seven frames and run(2,
    // {PAD_RIGHT, 0}) lets go in the second. No list means nothing is pressed.
    void run(int32_t frames, const std::vector<uint16_t>& pads = {}) { battle_run_frames(owner, frames, pads); }
    // The player on a walk map of attribute 1, and partner 1 on its trail.
    struct leader_and_partner {
        field_actor *player, *partner;
    };
    // The player takes place 0 and the partner place 1. The partner starts at 0, 0, which the
    // tests read as not yet on the trail.
    leader_and_partner put_with_partner() {
        serve_walk_map(1);
        field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
        return {p, put(20, ACTOR_ID_PARTNER_1, 0, 0, 1)};
    }
    int32_t count_sounds(uint32_t id) {
        int32_t n = 0;
        for (uint32_t s : recorded_sounds()) n += s == id;
        return n;
    }

    task_object* owner = nullptr;
    // The table as SetUp found it, for TearDown to put back.
    int32_t walk_rows[FIELD_WALK_ROWS][FIELD_FACINGS][2];
};

// The log lines since the last "test mark" that hold the text.
int32_t logged_since_mark(const char* text) {
    int32_t n = 0;
    for (int i = log_ring_count() - 1; i >= 0; i--) {
        if (strcmp(log_ring_line(i), "test mark") == 0) break;
        n += strstr(log_ring_line(i), text) != nullptr;
    }
    return n;
}

// Facings count clockwise on the screen from 0, down: 2 is left, 4 is up, 6 is right, and the odd
// numbers are the diagonals between them. Opposite directions held together give 0.
TEST_F(FieldActors, HeldDirectionsGiveTheFacing) {
    serve_walk_map(1);
    struct {
        const char* name;
        uint16_t pad;
        int32_t facing;
    } cases[] = {
        {"up", PAD_UP, 4},
        {"right", PAD_RIGHT, 6},
        {"down", PAD_DOWN, 0},
        {"left", PAD_LEFT, 2},
        {"up and right", PAD_UP | PAD_RIGHT, 5},
        {"down and right", PAD_DOWN | PAD_RIGHT, 7},
        {"down and left", PAD_DOWN | PAD_LEFT, 1},
        {"up and left", PAD_UP | PAD_LEFT, 3},
        {"up and down", PAD_UP | PAD_DOWN, 0},
        {"left and right", PAD_LEFT | PAD_RIGHT, 0},
    };
    for (const auto& c : cases) {
        field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
        // Starts from a facing that only the "up and left" case expects, so in the other cases a
        // pad word that changed nothing would show.
        p->facing = 3;
        run(1, {c.pad});
        EXPECT_EQ(p->facing, c.facing) << c.name;
        EXPECT_EQ(p->task.substate, ACTOR_RUN) << c.name;
        heap_objects.task_kill(&p->task);
        field_place(owner, 0) = nullptr;
    }
}

// Both functions must agree on flat ground. At speed 1024 a straight horizontal step is 1024 and a
// vertical one half of that, 512. A diagonal takes about 0.707 of each: 724 across and 362 down or
// up.
TEST_F(FieldActors, TheWalkVectorOnFlatGroundHalvesTheVerticalRate) {
    serve_walk_map(1);
    const int32_t want[8][2] = {{0, 512},    {-724, 362}, {-1024, 0}, {-724, -362},
                                {0, -512},   {724, -362}, {1024, 0},  {724, 362}};
    const int32_t point[2] = {START_X, START_Y};
    for (int32_t f = 0; f < 8; f++) {
        int32_t out[2];
        field_walk_vector(point, SPEED, f, out);
        EXPECT_EQ(out[0], want[f][0]) << "facing " << f;
        EXPECT_EQ(out[1], want[f][1]) << "facing " << f;
        field_dir_vector(SPEED, f, out);
        EXPECT_EQ(out[0], want[f][0]) << "direction vector, facing " << f;
        EXPECT_EQ(out[1], want[f][1]) << "direction vector, facing " << f;
    }
}

// Ground type g, the low four bits of the attribute, reads row g - 1 of the walk table, and bit 4
// (0x10) mirrors it: facing f reads facing (8 - f) & 7 and negates x. Each facing of row 1 gets
// its own numbers, so the result tells which one was read. Ground 2 mirrored with facing 1 reads
// facing 7, which holds 800 and 80, and gives -800 and 80.
TEST_F(FieldActors, GroundBitFourMirrorsTheSlopeRowAndGroundEightStops) {
    for (int32_t f = 0; f < 8; f++) {
        field_walk_rows[1][f][0] = 100 * (f + 1);
        field_walk_rows[1][f][1] = 10 * (f + 1);
    }
    struct {
        const char* name;
        uint8_t attribute;
        int32_t facing;
        int32_t x, y;
    } cases[] = {
        {"ground 2: row 1 as it is", 2, 1, 200, 20},
        {"ground 2 mirrored: facing 1 reads facing 7, x negated", 0x12, 1, -800, 80},
        {"ground 2 mirrored: facing 0 stays", 0x12, 0, -100, 10},
        {"ground 2 mirrored: facing 6 reads facing 2", 0x12, 6, -300, 30},
        {"ground 8: no way", 8, 6, 0, 0},
        {"ground 0: flat", 0x20, 6, 4096, 0},
    };
    for (const auto& c : cases) {
        serve_walk_map(c.attribute);
        const int32_t point[2] = {START_X, START_Y};
        int32_t out[2];
        // At speed 4096 a table value comes back unscaled, so the expected numbers are the table's
        // own.
        field_walk_vector(point, 4096, c.facing, out);
        EXPECT_EQ(out[0], c.x) << c.name;
        EXPECT_EQ(out[1], c.y) << c.name;
    }
}

// Row 0 and the last row get values that would show if a ground type past the table fell back to
// flat ground (4096) or was held to the last slope (777). Only 0, 0 is right for types 9, 12 and
// 15.
TEST_F(FieldActors, GroundTypesPastTheWalkTableStopTheActorWithOneLogLineEach) {
    for (int32_t r = 0; r < FIELD_WALK_ROWS; r++)
        for (int32_t f = 0; f < 8; f++) field_walk_rows[r][f][0] = field_walk_rows[r][f][1] = 0;
    field_walk_rows[0][6][0] = 4096;
    for (int32_t f = 0; f < 8; f++) field_walk_rows[6][f][0] = 777; // the last slope, ground 7
    // Each ground type is logged once and then remembered here. Clearing it makes the line counts
    // below independent of which grounds earlier tests have walked on.
    field_grounds_logged = 0;
    port_log("test mark");
    const int32_t point[2] = {START_X, START_Y};
    for (uint8_t attribute : {9, 12, 15, 0x1F}) {
        serve_walk_map(attribute);
        // The second call on the same ground checks that the vector is 0 again and that the log
        // gets no second line. The output starts as 1, 1 to prove that zeros are written, not just
        // left alone.
        for (int32_t n = 0; n < 2; n++) {
            int32_t out[2] = {1, 1};
            field_walk_vector(point, 4096, 6, out);
            EXPECT_EQ(out[0], 0) << "ground " << (attribute & 15);
            EXPECT_EQ(out[1], 0) << "ground " << (attribute & 15);
        }
    }
    EXPECT_EQ(logged_since_mark("ground type 9 has no walk row"), 1);
    EXPECT_EQ(logged_since_mark("ground type 12 has no walk row"), 1);
    EXPECT_EQ(logged_since_mark("ground type 15 has no walk row"), 1) << "mirrored or not, one line";
    serve_walk_map(7);
    int32_t out[2];
    field_walk_vector(point, 4096, 6, out);
    EXPECT_EQ(out[0], 777) << "ground 7 still reads its slope row";
    // Three lines in all, for types 9, 12 and 15. 0x1F is type 15 with the mirror bit and adds
    // none, and neither does type 7.
    EXPECT_EQ(logged_since_mark("no walk row"), 3);
}

// Arrival is tested on pixel positions divided by two: 100 and 101 both give 50, and 50 and 51
// both give 25, so those walks end in their first frame. 103 gives 51, so the actor has to reach
// 102 or 103 first. In each case the end puts the actor on the exact target, which is why a walk
// of one pixel still arrives.
TEST_F(FieldActors, AScriptedWalkEndsWhenThePixelPositionHalvedMeetsTheTarget) {
    serve_walk_map(1);
    struct {
        const char* name;
        int32_t x, y;
        int32_t frames; // after which the walk has ended
    } cases[] = {
        {"(101, 50) from (100, 50): at once", 101, 50, 1},
        {"(100, 51) from (100, 50): at once", 100, 51, 1},
        {"(103, 50) from (100, 50): takes steps", 103, 50, 3},
    };
    for (const auto& c : cases) {
        field_actor* a = put(CHARACTER_KIND, ACTOR_ID_CHARACTER, 100, 50);
        a->methods.actor_walk_to(a, c.x, c.y, 3);
        // The walk counts as going on until a frame has run, even when the target is already met.
        EXPECT_EQ(a->methods.actor_is_walking(a), 1) << c.name;
        for (int32_t frame = 0; frame < c.frames - 1; frame++) {
            run(1);
            EXPECT_EQ(a->walking, 1) << c.name << ", frame " << frame + 1;
        }
        run(1);
        EXPECT_EQ(a->walking, 0) << c.name;
        EXPECT_EQ(a->x, c.x * 256) << c.name << ": put on the target";
        EXPECT_EQ(a->y, c.y * 256) << c.name;
        EXPECT_EQ(a->facing, 3) << c.name << ": the final facing";
        EXPECT_EQ(a->task.substate, ACTOR_STAND) << c.name;
        heap_objects.task_kill(&a->task);
        field_place(owner, 0) = nullptr;
    }
}

// The probes: their offsets from the feet and the push each gives at speed 1024.
struct probe_case {
    int32_t x, y;
    int32_t dx, dy; // the position's change
};
// The push points away from the probe, half the speed across (512) and a quarter up or down (256).
// Probes 0 to 7 lie in pairs beside the four sides, 8 to 11 straight ahead in the four main
// directions, and 12 to 15 at the corners, which push along both axes. The index is the probe
// number used in the table below.
const probe_case probes[16] = {
    {-6, -8, 0, 256}, {6, -8, 0, 256}, {8, -6, -512, 0}, {8, 6, -512, 0},    {6, 8, 0, -256},   {-6, 8, 0, -256},
    {-8, 6, 512, 0},  {-8, -6, 512, 0}, {0, -8, 0, 256}, {8, 0, -512, 0},    {0, 8, 0, -256},   {-8, 0, 512, 0},
    {8, -8, -512, 256}, {8, 8, -512, -256}, {-8, 8, 512, -256}, {-8, -8, 512, 256},
};
// For each facing, the probe straight ahead comes first and then the four nearest side probes.
// Facing 0, down, has probe 10 at (0, 8), then 5, 4, 6 and 3.
const int32_t probes_by_facing[8][5] = {
    {10, 5, 4, 6, 3}, {14, 6, 5, 7, 4}, {11, 7, 6, 0, 5}, {15, 7, 0, 6, 1},
    {8, 0, 1, 7, 2},  {12, 2, 1, 3, 0}, {9, 2, 3, 1, 4},  {13, 3, 4, 2, 5},
};

TEST_F(FieldActors, AWallUnderEachProbeOfTheFacingPushesThePlayerBack) {
    for (int32_t f = 0; f < 8; f++) {
        for (int32_t probe : probes_by_facing[f]) {
            const probe_case& c = probes[probe];
            // One wall pixel at a time. No two probes share an offset, so just one probe can hit
            // it and the push measured is that probe's alone.
            serve_walk_map(1, {{START_X + c.x, START_Y + c.y, 0}});
            field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
            p->facing = f;
            // Called directly and not through a frame, so the actor takes no step and the whole
            // change of position is the push.
            field_player_collide(p);
            EXPECT_EQ(p->x - START_X * 256, c.dx) << "facing " << f << ", probe " << probe;
            EXPECT_EQ(p->y - START_Y * 256, c.dy) << "facing " << f << ", probe " << probe;
            heap_objects.task_kill(&p->task);
            field_place(owner, 0) = nullptr;
        }
    }
}

TEST_F(FieldActors, AWallUnderAProbeOfAnotherFacingDoesNotPush) {
    // Probe 8 (straight up) is not among facing 0's probes.
    serve_walk_map(1, {{START_X, START_Y - 8, 0}});
    field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
    p->facing = 0;
    field_player_collide(p);
    EXPECT_EQ(p->x, START_X * 256);
    EXPECT_EQ(p->y, START_Y * 256);
}

TEST_F(FieldActors, AMapCharactersBoxBlocksLikeAWall) {
    serve_walk_map(1);
    field_actor_sizes[CHARACTER_KIND] = 8; // box x +-4, y +-2
    field_actor* c = put(CHARACTER_KIND, ACTOR_ID_CHARACTER, START_X + 12, START_Y, 1);
    EXPECT_EQ(c->half_size, 4);
    run(1);
    struct {
        int32_t x, y;
        int32_t free;
    } points[] = {
        {START_X + 12, START_Y, 0},     {START_X + 8, START_Y + 2, 0}, {START_X + 16, START_Y - 2, 0},
        {START_X + 7, START_Y, 1},      {START_X + 17, START_Y, 1},    {START_X + 12, START_Y + 3, 1},
    };
    // field_npc_collision gives 0 for a blocked point and 1 for a free one. The box edges belong
    // to the box: with the centre at START_X + 12 and a half width of 4, START_X + 8 is blocked
    // and START_X + 7 is free; downwards, 2 is blocked and 3 is free.
    for (const auto& pt : points) {
        const int32_t point[2] = {pt.x, pt.y};
        EXPECT_EQ(field_npc_collision(point), pt.free) << pt.x << ", " << pt.y;
    }
    // Facing right the player's probe 9 (8, 0) lies in the box: pushed back by speed / 2.
    field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER, START_X + 2, START_Y);
    // The player stands at x 66, so probe 9 is at 74, inside the box from 72 to 80. The other
    // probes of facing 6 lie at least 6 pixels above or below the middle line, outside the box's
    // 2, so only one push comes and y stays as it was.
    p->facing = 6;
    field_player_collide(p);
    EXPECT_EQ(p->x, (START_X + 2) * 256 - 512);
    EXPECT_EQ(p->y, START_Y * 256);
}

TEST_F(FieldActors, AnEndedCharacterNoLongerBlocks) {
    serve_walk_map(1);
    field_actor_sizes[CHARACTER_KIND] = 8;
    field_actor* c = put(CHARACTER_KIND, ACTOR_ID_CHARACTER, START_X + 12, START_Y, 1);
    const int32_t point[2] = {START_X + 12, START_Y};
    EXPECT_EQ(field_npc_collision(point), 0) << "running: blocks";
    // It ends in this frame (a talk's answerer, a pick-up) and is still registered when the
    // next frame's boxes are taken.
    c->task.set_state(&c->task, TASK_STATE_END);
    // Moves the clock by hand so that the boxes are taken anew. Running a real frame would also
    // let the ended task be removed, and then the test would not show that a still registered one
    // is skipped.
    gfx_module.frame_clock++;
    EXPECT_EQ(field_npc_collision(point), 1) << "ended: free";
    const int32_t probe[2] = {point[0], point[1]};
    // The sense is the reverse of field_npc_collision: here 0 means not blocked.
    EXPECT_EQ(field_point_blocked(probe, 0), 0) << "the player's probes pass it too";
}

TEST_F(FieldActors, ActorsCreatedInTheSameFrameClockReplaceTheCachedBoxes) {
    serve_walk_map(1);
    field_actor_sizes[CHARACTER_KIND] = 8;
    field_actor* old_map = put(CHARACTER_KIND, ACTOR_ID_CHARACTER, START_X + 12, START_Y, 1);
    const int32_t old_point[2] = {START_X + 12, START_Y};
    const int32_t new_point[2] = {START_X + 60, START_Y};
    // These two calls fill the box cache at the present clock value. The clock does not move again
    // in this test, so a cache that goes by the clock alone would give the same answers after the
    // change of characters.
    EXPECT_EQ(field_npc_collision(old_point), 0);
    EXPECT_EQ(field_npc_collision(new_point), 1);
    // The frame clock stands still: the old character leaves and a new one comes.
    field_place(owner, 1) = nullptr;
    heap_objects.task_kill(&old_map->task);
    put(CHARACTER_KIND, ACTOR_ID_CHARACTER, START_X + 60, START_Y, 2);
    EXPECT_EQ(field_npc_collision(new_point), 0) << "the new character blocks";
    EXPECT_EQ(field_npc_collision(old_point), 1) << "the old one is gone";
}

TEST_F(FieldActors, RunningIntoAWallSlidesBackExceptOnTheSceneMap) {
    struct {
        const char* name;
        int32_t map;
        int32_t dx; // after one running frame to the right
    } cases[] = {
        {"a wall at probe 9 pushes back half a step", 0x200, 512},
        {"map 0x22D has no collision", 0x22D, 1024},
    };
    for (const auto& c : cases) {
        gamestate_data.current_map = c.map;
        // The wall right of where the player arrives (64 + 4 + 8).
        serve_walk_map(1, {{START_X + 12, START_Y, 0}});
        field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
        // The step comes before the probes. The player moves from 64 to 68, where probe 9 at 76
        // meets the wall, and is pushed back 512 of its 1024. Before the step the probe is at 72
        // and touches nothing.
        run(1, {PAD_RIGHT});
        EXPECT_EQ(p->x - START_X * 256, c.dx) << c.name;
        heap_objects.task_kill(&p->task);
        field_place(owner, 0) = nullptr;
    }
}

TEST_F(FieldActors, RunningStepsOnTheFirstFrameAndEveryEighth) {
    serve_walk_map(1);
    put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
    run(1, {PAD_RIGHT});
    EXPECT_EQ(count_sounds(0x8004583C), 1) << "the first frame of running";
    EXPECT_EQ(encounter_steps, 1);
    // Steps fall on frames 1, 9, 17 and so on of one unbroken run, so the seven frames after the
    // first stay silent.
    run(7, {PAD_RIGHT});
    EXPECT_EQ(count_sounds(0x8004583C), 1) << "frames 2 to 8";
    EXPECT_EQ(encounter_steps, 1);
    run(1, {PAD_RIGHT});
    EXPECT_EQ(count_sounds(0x8004583C), 2) << "frame 9";
    EXPECT_EQ(encounter_steps, 2);
    // The first of these two frames is the tenth of the run and the second lets go of the pad.
    run(2, {PAD_RIGHT, 0});
    EXPECT_EQ(encounter_steps, 2) << "stopped";
    // The frame count starts over with each run; had it carried on, no step would be due in this
    // frame.
    run(1, {PAD_RIGHT});
    EXPECT_EQ(count_sounds(0x8004583C), 3) << "a new run counts a step at once";
    EXPECT_EQ(encounter_steps, 3);
}

// The slow kind's sound comes every 32 frames, but encounter steps still come every 8. They go by
// frames and not by distance, so at half the speed the same ground costs twice as many steps.
TEST_F(FieldActors, TheSlowKindPlaysItsOwnStepEveryThirtySecondFrame) {
    serve_walk_map(1);
    field_actor* p = put(FIELD_KIND_SLOW, ACTOR_ID_PLAYER);
    EXPECT_EQ(p->speed, 512);
    run(33, {PAD_RIGHT});
    EXPECT_EQ(count_sounds(0x80045FCB), 2) << "frames 1 and 33";
    EXPECT_EQ(count_sounds(0x8004583C), 0);
    EXPECT_EQ(encounter_steps, 5) << "frames 1, 9, 17, 25 and 33";
    EXPECT_EQ(p->x, START_X * 256 + 33 * 512);
}

TEST_F(FieldActors, PartnersAppearNineEighteenAndTwentySevenStepsBehind) {
    struct {
        int32_t id;
        int32_t behind;
    } cases[] = {{ACTOR_ID_PARTNER_1, 9}, {ACTOR_ID_PARTNER_2, 18}, {ACTOR_ID_PARTNER_3, 27}};
    for (const auto& c : cases) {
        // Each partner gets a fresh field, since a trail left by the case before would let the
        // partner appear too early.
        SetUp();
        serve_walk_map(1);
        field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
        field_actor* partner = put(20, c.id, 0, 0, 1);
        ASSERT_NE(partner->trail, nullptr);
        // The trail holds the player's position after each step. Partner 1 reads it nine steps
        // late: nothing for nine frames, then in the tenth the entry of the first step, at START_X
        // * 256 + SPEED.
        run(c.behind, {PAD_RIGHT});
        EXPECT_EQ(partner->pixel_x + partner->pixel_y, 0) << "partner " << c.id << ": not yet on the trail";
        run(1, {PAD_RIGHT});
        EXPECT_EQ(partner->x, START_X * 256 + SPEED) << "partner " << c.id << ": the player's first step";
        EXPECT_EQ(partner->y, START_Y * 256) << "partner " << c.id;
        EXPECT_EQ(partner->facing, 6) << "partner " << c.id;
        EXPECT_EQ(partner->task.substate, ACTOR_RUN) << "partner " << c.id;
        run(3, {PAD_RIGHT});
        EXPECT_EQ(p->x - partner->x, c.behind * SPEED) << "partner " << c.id << ": steps behind";
        // The partner stops in the same frame as the player although its trail entry was made
        // while running, so its state follows the player's present one.
        run(1, {0});
        EXPECT_EQ(partner->task.substate, ACTOR_STOP) << "partner " << c.id << ": stops with the player";
        TearDown();
    }
}

TEST_F(FieldActors, APartnerReadingAnEmptyEntryDuringASpecialMoveDisappearsUntilTheTrailFills) {
    auto [p, partner] = put_with_partner();
    // After twelve frames partner 1 has used three trail entries and nine lie ahead of it.
    run(12, {PAD_RIGHT});
    ASSERT_NE(partner->x, 0);
    p->methods.actor_drop_move(p, 0, 0, 60);
    EXPECT_EQ(partner->controller, field_gather);
    EXPECT_EQ(field_stage_info.special_move, 1);
    int32_t frames = 0;
    // The gathering partner takes two entries a frame: eight in four frames, then in the fifth the
    // ninth and the empty one, which puts it at 0, 0. The limit of 20 keeps a failure from looping
    // for ever.
    while (partner->x != 0 && frames < 20) {
        run(1);
        frames++;
    }
    EXPECT_EQ(frames, 5) << "nine entries, two a frame, then the empty one";
    EXPECT_EQ(partner->y, 0);
    EXPECT_EQ(partner->controller, nullptr);
    // No animation is played here, so the flag is set before each frame to let the drop go on to
    // its next part. The limit of 100 ends the loop if it never finishes.
    while (field_stage_info.special_move && frames < 100) {
        p->anim_finished = 1; // each of the drop's animations has played
        run(1);
        frames++;
    }
    ASSERT_EQ(field_stage_info.special_move, 0) << "the drop has ended";
    EXPECT_EQ(partner->controller, field_follow);
    // The trail starts from empty again, so the partner needs the same nine frames as on a new map
    // and is back in the tenth.
    run(9, {PAD_RIGHT});
    EXPECT_EQ(partner->x, 0) << "the emptied trail fills first";
    run(1, {PAD_RIGHT});
    EXPECT_NE(partner->x, 0) << "back on the trail";
}

// A floor attribute n lies at n * 0x1000 and a flyer rests 12 above it, so 3 gives 0x300C. The
// sinking speed grows by 4 a frame, which makes the first step from 0x3000 end at 0x2FFC, below
// the floor. From 0x2000 the fall adds up to 2n(n + 1) after n frames and passes the 0x800 down to
// 0x1800 in frame 32, well within the 40 and 80 run.
TEST_F(FieldActors, AFlyerSinkingOntoAFloorRestsOnIt) {
    struct {
        const char* name;
        uint8_t attribute;
        int32_t height, frames;
        int32_t want_height, want_speed;
    } cases[] = {
        {"attribute 3: 0x2FFC is put at 0x300C", 3, 0x3000, 1, 0x300C, 0},
        {"attribute 0: sinks to 0x1800", 0, 0x2000, 40, 0x1800, 0},
        {"attribute 0: and stays there", 0, 0x2000, 80, 0x1800, 0},
        {"attribute 1: the same low bound", 1, 0x1900, 60, 0x1800, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        serve_walk_map(c.attribute);
        field_actor* p = put(FIELD_KIND_FLYING, ACTOR_ID_PLAYER);
        EXPECT_EQ(p->flying, 1) << c.name;
        EXPECT_EQ(p->controller, field_fly_control) << c.name;
        p->height = c.height;
        p->vspeed = 0;
        run(c.frames);
        EXPECT_EQ(p->height, c.want_height) << c.name;
        EXPECT_EQ(p->vspeed, c.want_speed) << c.name;
        TearDown();
    }
}

// The top speed of 512 falls by 8 a frame, so it is 504 after the first frame without the cross
// and 0 after 63 more. Of the 70 frames flown, 1, 9, 17 and on to 65 count an encounter step,
// which makes nine.
TEST_F(FieldActors, AFlyerReleasingTheCrossGlidesOnAndStopsWithin64Frames) {
    serve_walk_map(1);
    field_actor* p = put(FIELD_KIND_FLYING, ACTOR_ID_PLAYER);
    p->facing = 6;
    run(70, {PAD_CROSS});
    EXPECT_EQ(p->task.substate, ACTOR_FLY);
    EXPECT_EQ(p->speed, 512) << "the top speed";
    run(1, {0});
    EXPECT_EQ(p->task.substate, ACTOR_GLIDE);
    EXPECT_EQ(p->speed, 504) << "slowing by 8";
    const int32_t x = p->x;
    run(63);
    EXPECT_EQ(p->speed, 0);
    EXPECT_GT(p->x, x) << "it glided on";
    const int32_t stopped = p->x;
    run(3);
    EXPECT_EQ(p->x, stopped) << "and stays";
    EXPECT_EQ(encounter_steps, 9) << "every 8th frame of flying forward, none while gliding";
}

// A new map gives draw level 4 and stores it, and any other map takes over the stored one. In
// these cases scene_param 0 picks the start point and -1 the entry point. At 50 Hz the speed is
// six fifths of the 60 Hz value, rounded down: 1024 becomes 1228 and 512 becomes 614. A flyer
// begins at 0x3000 on a new map and otherwise at the stored height. The partner takes neither
// point and waits at 0, 0.
TEST_F(FieldActors, CreationTakesStartOrArrivalPointDrawLevelSpeedAndHeightByRoleAndMap) {
    struct {
        const char* name;
        int32_t kind, id;
        int32_t hz60, new_map, scene_param;
        int32_t x, y, facing; // pixels
        int32_t speed, draw_level, stored_level, height;
    } cases[] = {
        {"player at the start, 60 Hz, new map", 2, 0, 1, 1, 0, 30, 40, 2, 1024, 4, 4, 0},
        {"player at the arrival point, 50 Hz", 2, 0, 0, 0, -1, 70, 80, 5, 1228, 9, 9, 0},
        {"the slow kind", 326, 0, 1, 0, 0, 30, 40, 2, 512, 9, 9, 0},
        {"the slow kind at 50 Hz", 326, 0, 0, 0, 0, 30, 40, 2, 614, 9, 9, 0},
        {"the flyer on a new map", 327, 0, 1, 1, 0, 30, 40, 2, 1024, 4, 4, 0x3000},
        {"the flyer keeps its height", 327, 0, 1, 0, 0, 30, 40, 2, 1024, 9, 9, 0x4400},
        {"a partner on a map seen before", 20, 4, 1, 0, 0, 0, 0, 0, 1024, 9, 9, 0},
    };
    for (const auto& c : cases) {
        // All of this has to be set before the actor is made, because creation is what reads it.
        // The stored level 9 and the two points differ from each other's values, so a wrong source
        // shows.
        records_60hz = c.hz60;
        gamestate_data.new_map = c.new_map;
        gamestate_data.scene_param = c.scene_param;
        gamestate_data.draw_level = 9;
        gamestate_data.flying_height = 0x4400;
        field_stage_info.start_x = 30 * 256;
        field_stage_info.start_y = 40 * 256;
        field_stage_info.start_dir = 2;
        field_stage_info.entry_x = 70 * 256;
        field_stage_info.entry_y = 80 * 256;
        field_stage_info.entry_dir = 5;
        field_actor* a = field_player_new(c.kind, c.id, 0, nullptr);
        EXPECT_EQ(a->x, c.x * 256) << c.name;
        EXPECT_EQ(a->y, c.y * 256) << c.name;
        EXPECT_EQ(a->facing, c.facing) << c.name;
        EXPECT_EQ(a->speed, c.speed) << c.name;
        EXPECT_EQ(a->draw_level, c.draw_level) << c.name;
        EXPECT_EQ(gamestate_data.draw_level, c.stored_level) << c.name;
        EXPECT_EQ(a->height, c.height) << c.name;
        heap_objects.task_kill(&a->task);
    }
}

TEST_F(FieldActors, MapCharactersTakeTheirPlacementShadowAndTurning) {
    struct {
        int32_t kind;
        int32_t shadow, no_turn;
    } cases[] = {{90, 1, 0}, {130, 0, 0}, {131, 0, 0}, {287, 0, 0}, {40, 1, 1}, {62, 1, 1}, {282, 1, 1}, {43, 1, 0}};
    for (const auto& c : cases) {
        // The actor keeps a pointer to its placement, so the placement must live as long as the
        // actor; here both end within one turn of the loop.
        const field_actor_placement placement = {nullptr, nullptr, (int16_t)c.kind, 0, 120, 90, 7, {}};
        field_actor* a = field_player_new(c.kind, ACTOR_ID_CHARACTER, 0, &placement);
        EXPECT_EQ(a->x, 120 * 256) << c.kind;
        EXPECT_EQ(a->y, 90 * 256) << c.kind;
        EXPECT_EQ(a->facing, 7) << c.kind;
        EXPECT_EQ(a->shadow, c.shadow) << c.kind;
        EXPECT_EQ(a->no_turn, c.no_turn) << c.kind;
        EXPECT_EQ(a->placement, &placement) << c.kind;
        EXPECT_EQ(a->controller, nullptr) << c.kind;
        heap_objects.task_kill(&a->task);
    }
}

// Sheet number n picks record n + 2. Numbers -1 and -2 would still fall on records 1 and 0 of the
// table, yet they are refused like every other negative one. In the cached table, 125 gives the
// last record, 127, and 126 would be one past its end. The cases past the end use the cached table
// only.
TEST_F(FieldActors, APlacementsSheetNumberPicksItsRecordAndOneOutsideTheTableGivesNone) {
    field_sprite_sheet sheets[8] = {};
    // A sheet table that fills a cached file of one sector: 128 records, the last number 125.
    enum : int32_t { SHEET_FILE = 0x101 };
    battle_file_serve(SHEET_FILE, std::vector<uint8_t>(2048, 0));
    // The table's address has to be the one the file cache hands out, not the vector's, since the
    // end of the table is found from the cached file.
    const auto* cached = (const field_sprite_sheet*)cdload_module.cdload_load_file(SHEET_FILE);
    ASSERT_NE(cached, nullptr);
    struct {
        const field_sprite_sheet* table;
        int16_t sheet;
        const field_sprite_sheet* want;
        int32_t logged;
    } cases[] = {
        {sheets, 0, &sheets[2], 0},  {sheets, 5, &sheets[7], 0},      {sheets, -1, nullptr, 1},
        {sheets, -2, nullptr, 1},    {sheets, -300, nullptr, 1},      {cached, 0, cached + 2, 0},
        {cached, 125, cached + 127, 0}, {cached, 126, nullptr, 1},    {cached, 300, nullptr, 1},
        {cached, -1, nullptr, 1},
    };
    for (const auto& c : cases) {
        field_stage_info.sprite_sheets = (const uint8_t*)c.table;
        port_log("test mark");
        const field_actor_placement placement = {nullptr, nullptr, 90, c.sheet, 120, 90, 0, {}};
        field_actor* a = field_player_new(90, ACTOR_ID_CHARACTER, c.sheet, &placement);
        EXPECT_EQ(a->sheet, c.want) << "sheet " << c.sheet;
        // The table pointer is kept even when the number finds no record in it.
        EXPECT_EQ(a->sheets, c.table) << "sheet " << c.sheet;
        EXPECT_EQ(logged_since_mark("is not in the sheet table: not drawn"), c.logged) << "sheet " << c.sheet;
        heap_objects.task_kill(&a->task);
    }
}

std::vector<void*> linked_actors;
// Takes the place of the layer's list insertion and notes only the object, so nothing is sorted or
// linked for real.
void record_link(gfx_layer*, gfx_call, void* object, int32_t, int32_t) { linked_actors.push_back(object); }

// A fresh map layer whose sorted list records the actors linked into it.
void recording_map_layer() {
    gfx_layer* layer = field_map_layer_new();
    layer->list_insert = record_link;
    linked_actors.clear();
}

TEST_F(FieldActors, AnActorWithoutASheetIsNotLinkedForDrawing) {
    recording_map_layer();
    field_sprite_sheet sheets[4] = {};
    field_stage_info.sprite_sheets = (const uint8_t*)sheets;
    battle_file_serve(0x100, actor_anim_still_file());
    field_actor* actors[2];
    const int16_t numbers[2] = {1, -1};
    for (int32_t n = 0; n < 2; n++) {
        const field_actor_placement placement = {nullptr, nullptr, 90, numbers[n], (int16_t)(100 + 40 * n), 90, 0, {}};
        actors[n] = field_player_new(90, ACTOR_ID_CHARACTER, numbers[n], &placement);
        // File 0x100 in the upper half and entry 1 in the lower, the still animation served above.
        // Both actors get it, so the sheet number is all that can make a difference in drawing.
        actors[n]->anim_entry = 0x01000001;
        actors[n]->anim = 1;
        // These actors need a placement, which put does not take, so they are moved to their
        // running state and given to the owner by hand.
        actors[n]->task.set_state(&actors[n]->task, 1);
        field_place(owner, n) = &actors[n]->task;
    }
    run(1);
    EXPECT_EQ(linked_actors, std::vector<void*>{actors[0]}) << "sheet 1 linked, sheet -1 left out";
}

TEST_F(FieldActors, AnActorWithAnimationEntry0IsNeitherAnimatedNorDrawn) {
    recording_map_layer();
    field_sprite_sheet sheets[4] = {};
    field_stage_info.sprite_sheets = (const uint8_t*)sheets;
    const field_actor_placement placement = {nullptr, nullptr, 90, 1, 100, 90, 0, {}};
    field_actor* a = field_player_new(90, ACTOR_ID_CHARACTER, 1, &placement);
    a->anim_entry = 0;
    a->anim = 1;
    // With both at -1, an upload would show as a change of image_shown.
    a->image = a->image_shown = -1;
    a->task.set_state(&a->task, 1);
    field_place(owner, 0) = &a->task;
    run(2);
    ASSERT_NE(a->sheet, nullptr) << "sheet 1 is in the table: only the entry keeps it from being drawn";
    EXPECT_EQ(a->anim_active, 0) << "no animation started";
    EXPECT_EQ(a->image_shown, -1) << "nothing uploaded";
    EXPECT_TRUE(linked_actors.empty()) << "nothing linked";
}

TEST_F(FieldActors, AClimbFromTheFootHangsClimbsAndGetsOffAtTheTop) {
    auto [p, partner] = put_with_partner();
    // The arguments are the facing, the foot of the wall in pixels and the wall's height in
    // pixels. The height is kept in position units, so 3 becomes 768.
    p->methods.actor_climb_from_foot(p, 5, 100, 90, 3);
    EXPECT_EQ(p->x, 100 * 256);
    EXPECT_EQ(p->y, 90 * 256);
    EXPECT_EQ(p->climb_side, 0) << "begun facing 5";
    EXPECT_EQ(p->wall_height, 3 * 256);
    EXPECT_EQ(p->controller, nullptr);
    EXPECT_EQ(partner->controller, field_gather);
    EXPECT_EQ(field_stage_info.special_move, 1);
    EXPECT_EQ(p->task.substate, ACTOR_GRAB_FROM_FOOT);
    run(1);
    EXPECT_EQ(p->anim, 28);
    // Grabbing waits for its animation to end. None is played in this test, so the flag is set by
    // hand, here and before the other changes of state that wait for it.
    p->anim_finished = 1;
    run(1);
    EXPECT_EQ(p->task.substate, ACTOR_HANG);
    run(2);
    EXPECT_EQ(p->task.substate, ACTOR_HANG) << "nothing held";
    EXPECT_EQ(p->anim, 32);
    run(1, {PAD_UP});
    EXPECT_EQ(p->task.substate, ACTOR_CLIMB_UP);
    EXPECT_EQ(p->climb_offset, 256) << "the hang controller runs first: the climb begins in the frame up is held";
    run(1, {PAD_UP});
    EXPECT_EQ(p->climb_offset, 2 * 256) << "a pixel a frame";
    EXPECT_EQ(p->pixel_y, 88) << "drawn higher by the climb";
    // The third frame of climbing brings the offset to 3 * 256, the wall's height, which ends the
    // climb.
    run(1, {PAD_UP});
    EXPECT_EQ(p->task.substate, ACTOR_GET_OFF_TOP) << "the wall's height reached";
    run(1);
    EXPECT_EQ(p->anim, 29);
    p->anim_finished = 1;
    run(1);
    EXPECT_EQ(p->task.substate, ACTOR_STAND);
    EXPECT_EQ(p->x, 116 * 256) << "16 pixels right for side 0";
    EXPECT_EQ(p->y, (90 - 24 - 3) * 256) << "up by 24 pixels and the wall";
    EXPECT_EQ(p->climb_offset, 0);
    EXPECT_EQ(p->controller, field_pad_control);
    EXPECT_EQ(partner->controller, field_follow);
    EXPECT_EQ(field_stage_info.special_move, 0);
}

TEST_F(FieldActors, AClimbFromTheTopSwingsOverToItsSideAndClimbsDownOnlyWhileDownIsHeld) {
    struct {
        const char* name;
        int32_t side; // as the map object gives it: the facing the climb begins with
        int32_t x;    // after the swing
    } cases[] = {
        {"begun facing 5: side 0 swings left", 5, 84},
        {"begun facing 3: side 1 swings right", 3, 116},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto [p, partner] = put_with_partner();
        // The player is put at the foot at once, y 60 + 3 + 24 = 87, with a climb offset of the
        // full 3 pixels. It is drawn at y less the offset, so 84 at first and 87 when the offset
        // has run down to 0.
        p->methods.actor_climb_from_top(p, c.side, 100, 60, 3);
        EXPECT_EQ(p->shadow, 0);
        EXPECT_EQ(partner->controller, field_gather);
        run(1);
        EXPECT_EQ(p->task.substate, ACTOR_SWING_OVER);
        EXPECT_EQ(p->anim, 30);
        EXPECT_EQ(p->pixel_x, c.x) << "16 pixels to its side";
        EXPECT_EQ(p->y, (60 + 3 + 24) * 256) << "at the wall's foot";
        EXPECT_EQ(p->pixel_y, 60 + 24) << "drawn at the wall's top, the wall's height above its foot";
        p->anim_finished = 1;
        run(1);
        EXPECT_EQ(p->task.substate, ACTOR_HANG);
        EXPECT_EQ(p->shadow, 1) << "the shadow again once it hangs";
        run(1);
        EXPECT_EQ(p->anim, 32);
        EXPECT_EQ(p->pixel_y, 84) << "hanging where the swing left it";
        run(1, {PAD_DOWN});
        EXPECT_EQ(p->task.substate, ACTOR_CLIMB_DOWN);
        EXPECT_EQ(p->pixel_y, 85) << "a pixel down";
        run(1);
        EXPECT_EQ(p->task.substate, ACTOR_HANG) << "down released: it hangs where it is";
        EXPECT_EQ(p->pixel_y, 85);
        // One pixel was climbed down before, so the two left take two frames: drawn at 86, then at
        // 87 with an offset of 0.
        run(2, {PAD_DOWN});
        EXPECT_EQ(p->task.substate, ACTOR_GET_OFF_FOOT) << "the climb offset reached 0";
        run(1, {PAD_UP});
        EXPECT_EQ(p->anim, 31) << "getting off is not turned back by the pad";
        p->anim_finished = 1;
        run(1);
        EXPECT_EQ(p->task.substate, ACTOR_STAND);
        EXPECT_EQ(p->pixel_x, c.x);
        EXPECT_EQ(p->pixel_y, 87) << "standing at the wall's foot";
        EXPECT_EQ(p->facing, 0);
        EXPECT_EQ(p->controller, field_pad_control);
        EXPECT_EQ(partner->controller, field_follow);
        EXPECT_EQ(field_stage_info.special_move, 0);
        TearDown();
    }
}

TEST_F(FieldActors, ADoorWalkRunsStraightThroughWallsWithoutEncounterSteps) {
    serve_walk_map(0); // walls everywhere
    field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
    // The door walk takes over from the pad and skips the probes. Nine frames cover 36 pixels and
    // sound the step in frames 1 and 9, but neither is passed on as an encounter step.
    p->methods.actor_door_move(p, 6);
    run(9);
    EXPECT_EQ(p->task.substate, ACTOR_DOOR_WALK);
    EXPECT_EQ(p->x, START_X * 256 + 9 * SPEED) << "full speed, no pushes";
    EXPECT_EQ(field_stage_info.special_move, 1);
    EXPECT_EQ(count_sounds(0x8004583C), 2) << "the running step sounds";
    EXPECT_EQ(encounter_steps, 0);
}

TEST_F(FieldActors, AnEndingPlayerKeepsItsHeightForTheNextMap) {
    serve_walk_map(1);
    field_actor* p = put(FIELD_KIND_FLYING, ACTOR_ID_PLAYER);
    p->height = 0x5200;
    // The height is stored while the task ends, in the next frame run, and a flyer made later on a
    // map that is not new starts from it. Killing the task directly is not what this test covers.
    p->task.set_state(&p->task, TASK_STATE_END);
    run(1);
    EXPECT_EQ(field_place(owner, 0), nullptr);
    EXPECT_EQ(gamestate_data.flying_height, 0x5200);
}

TEST_F(FieldActors, ASlideRunsThroughWallsWithItsLoopingSoundUntilItsEndStandsThePlayer) {
    serve_walk_map(0); // walls everywhere
    field_actor* p = put(FIELD_KIND_PLAYER, ACTOR_ID_PLAYER);
    p->methods.actor_slide_start(p, 0);
    EXPECT_EQ(p->controller, nullptr);
    run(4);
    EXPECT_EQ(p->task.substate, ACTOR_SLIDE);
    EXPECT_EQ(p->y, START_Y * 256 + 4 * 512) << "down at full speed, half rate vertically, no pushes";
    EXPECT_EQ(field_stage_info.special_move, 1);
    EXPECT_EQ(count_sounds(0xA064683C), 1) << "the loop starts once";
    // The second call asks for another facing, so a restart would show as facing 6.
    p->methods.actor_slide_start(p, 6);
    EXPECT_EQ(p->facing, 0) << "a slide is not started again";
    p->methods.actor_slide_stop(p);
    EXPECT_EQ(p->task.substate, ACTOR_SLIDE_END);
    // 20 frames are fewer than the 30 ticks of the slide's end and 15 more go past them, so the
    // checks fall on either side of it.
    run(20);
    EXPECT_EQ(p->task.substate, ACTOR_SLIDE_END) << "30 ticks";
    EXPECT_EQ(p->sound, -1) << "the loop stopped";
    run(15);
    EXPECT_EQ(p->task.substate, ACTOR_STAND);
    EXPECT_EQ(p->controller, field_pad_control);
    EXPECT_EQ(field_stage_info.special_move, 0) << "the menu and encounters are back";
}

// Holding the cross adds 4 to the vertical speed before the step and not holding it takes 4 away.
// Ceiling attribute 16 + n lies at n * 0x1000: from 0x3FF0 a speed of 104 reaches 0x4058, and
// there the speed becomes 0 while the height is not pulled back. The bounds 0x1800 and 0x7000 do
// set the height. The speed is held to 128 up and 192 down, so 126 + 4 gives 128.
TEST_F(FieldActors, AFlyersHeightKeepsToCeilingsFloorsAndTheBounds) {
    struct {
        const char* name;
        uint8_t attribute;
        bool cross;
        int32_t height, vspeed;
        int32_t want_height, want_vspeed;
    } cases[] = {
        {"rising past ceiling 20 (0x4000) stops", 20, true, 0x3FF0, 100, 0x4058, 0},
        {"rising under ceiling 20 goes on", 20, true, 0x2000, 100, 0x2068, 104},
        {"under ceiling 20 it keeps 0x1800", 20, true, 0x1000, 100, 0x1800, 0},
        {"sinking onto floor 4 rests at 0x400C", 4, false, 0x3FF8, 0, 0x400C, 0},
        {"sinking above floor 4 goes on", 4, false, 0x5000, 0, 0x4FFC, -4},
        {"rising past 0x7000 stops there", 1, true, 0x6FF0, 100, 0x7000, 0},
        {"the rise is at most 128", 1, true, 0x2000, 126, 0x2080, 128},
        {"the sink is at most 192", 1, false, 0x4000, -190, 0x4000 - 192, -192},
    };
    for (const auto& c : cases) {
        SetUp();
        serve_walk_map(c.attribute);
        field_actor* p = put(FIELD_KIND_FLYING, ACTOR_ID_PLAYER);
        p->height = c.height;
        p->vspeed = c.vspeed;
        // Both sides are cast so that the choice stays a uint16_t; an int in the braces would be a
        // narrowing conversion that the list does not accept.
        run(1, {c.cross ? (uint16_t)PAD_CROSS : (uint16_t)0});
        EXPECT_EQ(p->height, c.want_height) << c.name;
        EXPECT_EQ(p->vspeed, c.want_vspeed) << c.name;
        TearDown();
    }
}

// Sixteen frames hold two turns. Facings wrap at 8, so two steps left from 0 end at 6.
TEST_F(FieldActors, AFlyerTurnsOnceInEveryEighthFrameWhileRightOrLeftIsHeld) {
    struct {
        const char* name;
        uint16_t pad;
        int32_t facing; // after 16 frames from facing 0
    } cases[] = {
        {"right: + 1", PAD_RIGHT, 2},
        {"left: - 1", PAD_LEFT, 6},
        {"both: right wins", PAD_RIGHT | PAD_LEFT, 2},
        {"neither", PAD_UP, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        serve_walk_map(1);
        field_actor* p = put(FIELD_KIND_FLYING, ACTOR_ID_PLAYER);
        p->facing = 0;
        run(16, {c.pad});
        EXPECT_EQ(p->facing, c.facing) << c.name;
        run(1, {0});
        EXPECT_EQ(p->facing, c.facing) << c.name << ": released";
        TearDown();
    }
}

TEST_F(FieldActors, APartnerStandsOnTheLeadersTrailWhileTheLeaderSlides) {
    auto [p, partner] = put_with_partner();
    run(12, {PAD_RIGHT});
    ASSERT_EQ(partner->task.substate, ACTOR_RUN);
    p->methods.actor_slide_start(p, 0);
    const int32_t x = partner->x;
    // During a slide the partner takes one trail entry a frame, not two as when it gathers for a
    // drop. The entries it takes were made by the run before, so it moves three full steps while
    // its state is standing.
    run(3);
    EXPECT_EQ(partner->task.substate, ACTOR_STAND);
    EXPECT_EQ(partner->x, x + 3 * SPEED) << "it still takes the trail: the player's run";
    p->methods.actor_slide_stop(p);
    run(40);
    EXPECT_EQ(p->task.substate, ACTOR_STAND);
    EXPECT_EQ(partner->task.substate, ACTOR_STAND) << "a standing partner stays";
    run(1, {PAD_RIGHT});
    EXPECT_EQ(partner->task.substate, ACTOR_RUN) << "and runs again with the player";
}

}} // namespace
