// The arena object, the battle's sounds and the motions: the fade-in of an arena's tint and
// background with its ambient sound and lights, the change to another arena, the arena ids the
// table does not hold, the random arena; the sound table, the music effects and the timed sound;
// the motion table, the enemy's leap and the way home, a paused clock, and the glide.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/core/log.h"
#include "runtime/psyq/vsync.h"
#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8008AAF0.h"
#include "src/fightstg/fightstg_8009B4EC.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

// MODEL_FILE fills the high half of a 32-bit word in an arena record, with the entry number in the
// low half, so entry 3 of file 1600 is 1600 << 16 | 3.
enum : int32_t { MODEL_FILE = 1600, LIGHTS_LAYER = 0x1001 };

// The sound hooks are plain function pointers with no context argument, so what they record has to
// live at namespace scope. SetUp clears all three lists, which keeps one test's sounds out of the
// next.
std::vector<uint32_t> played;
std::vector<std::pair<uint32_t, int32_t>> stopped;
std::vector<uint32_t> stopped_sequences;

int32_t play(uint32_t id) {
    played.push_back(id);
    // The id is pushed before the size is read, so the first sound of a test gets handle 41 and
    // the second 42. The tests that expect a stop with 41 rely on this.
    return 40 + (int32_t)played.size(); // the handle
}
void stop(uint32_t id, int32_t handle) { stopped.push_back({id, handle}); }
void stop_sequence(uint32_t id) { stopped_sequences.push_back(id); }

// An arena record: its model (entry 0 of MODEL_FILE), the ambient index, the background colour,
// the parts switched on and the first light's x at byte 24.
std::vector<uint8_t> arena(int32_t ambient, uint8_t r, uint8_t g, uint8_t b, int16_t sequences_file = 0,
                           int32_t light_x = 0) {
    // The vector starts zeroed, so any byte not written below reads as 0.
    std::vector<uint8_t> record(BATTLE_ARENA_RECORD_BYTES);
    uint32_t model = (uint32_t)MODEL_FILE << 16;
    uint32_t sequences = (uint32_t)MODEL_FILE << 16 | 3;
    std::memcpy(&record[0], &model, 4);
    std::memcpy(&record[4], &sequences, 4);
    // This must follow the copy to byte 4, because it replaces the upper two bytes of that word on
    // a little-endian machine. With 1234 the word becomes 1234 << 16 | 3; with the default 0 its
    // file number is 0 and the entry is still 3.
    std::memcpy(&record[6], &sequences_file, 2);
    std::memcpy(&record[8], &ambient, 4);
    record[12] = r, record[13] = g, record[14] = b;
    // A single entry, 1, in the list of parts; the first test finds the effect of it as
    // always_draw on the model's part.
    record[16] = 1;
    std::memcpy(&record[24], &light_x, 4);
    return record;
}

class BattleArena : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        // The whole record of function pointers is copied before three of them are replaced, so
        // that TearDown can put back every one with a single assignment.
        kept_sound = sound_module;
        sound_module.sound_play = play;
        sound_module.sound_stop = stop;
        sound_module.sound_stop_sequence = stop_sequence;
        played.clear();
        stopped.clear();
        stopped_sequences.clear();
        vram_rect screen = {0, 0, 320, 240};
        background = gfx_module.gfx_add_layer(&screen, 4, BATTLE_BACKGROUND_LAYER);
        gfx_module.gfx_add_layer(&screen, 12, BATTLE_ARENA_LAYER);
        // Each record from arena() points at this file, so it has to be served before an arena
        // object runs. The disc test uses another number on purpose, to avoid this copy.
        battle_file_serve(MODEL_FILE, battle_cube_model_file({}));
        // With one tick to a frame, the count given to frames() is also the number of fade steps,
        // and the tests' frame arithmetic depends on that.
        gfx_module.frame_ticks = 1;
    }
    void TearDown() override {
        // The tasks are killed while the recording hooks are still installed, so a sound call made
        // during the kill lands in the lists. A test that kills root itself must set it to null,
        // or it would be killed a second time here.
        if (root) heap_objects.task_kill(root);
        sound_module = kept_sound;
        battle_power_on();
    }
    // The arena goes in place 0 of an idle root with two places; place 1 stays free for a test's
    // own object. Nothing runs until frames() is called, so a test can still add to the tree after
    // this returns.
    battle_arena* start(int32_t id, int32_t fade_in) {
        root = battle_idle_task(2);
        place(root, 0) = battle_object_new(id, fade_in);
        return (battle_arena*)place(root, 0);
    }
    void frames(int32_t n) {
        for (int32_t i = 0; i < n; i++) battle_menu_frame(root);
    }
    std::vector<int32_t> background_colour() const {
        return {background->env.r0, background->env.g0, background->env.b0};
    }
    // Looked up afresh on each call, since a change of arena empties this place when the old model
    // ends and fills it with a new model a frame later. Null means that no model is there at the
    // moment.
    const battle_model* model(const battle_arena* a) { return (const battle_model*)place((task_object*)&a->task, 0); }

    sound_module_record kept_sound;
    gfx_layer* background = nullptr;
    task_object* root = nullptr;
};

TEST_F(BattleArena, AnArenaFadesInItsTintAndBackgroundWithItsSoundAndLights) {
    // Arena 0 is only a filler, so that the arena under test has id 1 and a lookup that ignored
    // the id would give black, no sound and no light.
    battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({arena(-1, 0, 0, 0), arena(2, 40, 80, 120, 0, 777)}));
    auto* lights = (battle_lights*)battle_lights_new(LIGHTS_LAYER);
    battle_arena* a = start(1, 4);
    // Hung under root before the first frame, so that the lights are already in the tree when the
    // arena asks for its setting.
    place(root, 1) = &lights->task;
    frames(2); // the object starts; the model is made, the sound played, the lights asked
    ASSERT_NE(model(a), nullptr);
    EXPECT_EQ(model(a)->task.main_fn, battle_model_task);
    EXPECT_EQ(model(a)->control, &a->control);
    EXPECT_EQ(model(a)->texture_x, 640);
    EXPECT_EQ(a->control.pass_a.on, 1);
    EXPECT_EQ(a->control.pass_a.layer, 4098);
    EXPECT_EQ(a->control.pass_a.style, 0);
    EXPECT_EQ(played, std::vector<uint32_t>{0xA004E13E}) << "ambient sound 2";
    EXPECT_EQ(lights->to.lights[0].vx, 777) << "the arena's light setting";
    // A full change is 4096 units, so a fade-in of 4 frames gives a step of 1024.
    EXPECT_EQ(lights->step, 4096 / 4) << "over the fade-in";
    frames(1); // the model is up: parts on, dark
    // The record's colour is 40, 80, 120, but nothing of it shows before the fade moves: a dark
    // background reads as 1, 1, 1 and not as zeros.
    EXPECT_EQ(background_colour(), (std::vector<int32_t>{1, 1, 1}));
    const auto* part = (const battle_model_part*)place((task_object*)&model(a)->task, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->always_draw, 1) << "part 1 is listed";
    EXPECT_EQ(part->tint_on, 1);
    EXPECT_EQ(part->tint[0], 0) << "dark";
    frames(1); // the fade is set up
    struct {
        int16_t tint;
        std::vector<int32_t> background;
    } steps[] = {{32, {10, 20, 30}}, {64, {20, 40, 60}}, {96, {30, 60, 90}}, {128, {40, 80, 120}}};
    // Progress grows by 1024 a frame and scales both values. After one frame the tint is 128 x
    // 1024 / 4096 = 32 and the background 40, 80, 120 becomes 10, 20, 30; after four frames both
    // are at their full values.
    for (const auto& s : steps) {
        frames(1);
        EXPECT_EQ(a->tint[0], s.tint);
        EXPECT_EQ(part->tint[1], s.tint) << "the model takes the tint";
        EXPECT_EQ(background_colour(), s.background);
    }
    EXPECT_EQ(a->progress, 4096);
    // Extra frames after progress has reached 4096 show that the fade stops there and does not run
    // past 128.
    frames(3);
    EXPECT_EQ(a->tint[2], 128) << "at rest";
    EXPECT_TRUE(stopped.empty());
}

TEST_F(BattleArena, ABlackBackgroundIsSentAsOneAndNoAmbientPlaysNothing) {
    battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({arena(-1, 0, 0, 0), arena(-1, 9, 9, 9)}));
    battle_arena* a = start(0, 2);
    // Four frames bring the arena up to the start of its fade and two more complete it, so eight
    // leave it at rest.
    frames(8);
    EXPECT_EQ(a->progress, 4096);
    EXPECT_EQ(background_colour(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(background->env.isbg, 1) << "still cleared";
    // The arguments after the arena id are the fade-out and then the fade-in, both in frames.
    battle_set_change(&a->task, 1, 2, 2);
    frames(12);
    EXPECT_EQ(a->arena_id, 1);
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(stopped.empty()) << "no ambient sound to stop";
}

TEST_F(BattleArena, AChangeFadesOutEndsTheModelStopsTheSoundAndLoadsTheNewArena) {
    battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({arena(5, 50, 50, 50), arena(7, 8, 8, 8)}));
    battle_arena* a = start(0, 1);
    // Four frames of starting up and one of fading, since the fade-in is a single frame. The
    // change below has to begin from a full tint for its halfway values to hold.
    frames(5);
    ASSERT_EQ(a->progress, 4096);
    // This pointer is good only until the fade-out ends. It is read once more after the first
    // frame of the change, and from then on the test goes through model(a) again.
    const battle_model* old_model = model(a);
    ASSERT_NE(old_model, nullptr);
    battle_set_change(&a->task, 0, 3, 3);
    EXPECT_EQ(a->task.state, 1) << "the arena shown: nothing to do";
    battle_set_change(&a->task, 1, 2, 4);
    EXPECT_EQ(a->task.state, BATTLE_ARENA_CHANGING);
    EXPECT_EQ(a->old_arena_id, 0);
    frames(1);
    // A fade-out of 2 frames moves 2048 units a frame, so after one frame half is left: 128
    // becomes 64 and the background 50 becomes 25.
    EXPECT_EQ(a->tint[0], 64) << "halfway out";
    EXPECT_EQ(background_colour(), (std::vector<int32_t>{25, 25, 25}));
    EXPECT_EQ(old_model->task.state, 1);
    frames(1);
    EXPECT_EQ(a->tint[0], 0);
    EXPECT_EQ(background_colour(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(stopped, (std::vector<std::pair<uint32_t, int32_t>>{{0xA004E2C1, 41}})) << "the old sound by its handle";
    EXPECT_EQ(model(a), nullptr) << "the old model has ended";
    frames(1);
    ASSERT_NE(model(a), nullptr) << "the new arena's model";
    EXPECT_EQ(played, (std::vector<uint32_t>{0xA004E2C1, 0xA004E3C3}));
    // One frame for the model to come up, one to set up the fade and four to fade, the same
    // sequence as after a first start.
    frames(6);
    EXPECT_EQ(background_colour(), (std::vector<int32_t>{8, 8, 8})) << "faded in over 4 frames";
}

TEST_F(BattleArena, ArenasTheTableDoesNotHoldAndFadesOfNoTime) {
    battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({arena(-1, 1, 2, 3), arena(-1, 4, 5, 6)}));
    battle_arena* a = start(0, 1);
    frames(4);
    // An id the table lacks is refused before any state changes, so no fade begins and the arena
    // shown remains. The negative id below covers the lower end.
    battle_set_change(&a->task, 100, 2, 2);
    EXPECT_EQ(a->arena_id, 0) << "arena 100 is past file 459: the arena stays";
    EXPECT_EQ(a->task.state, 1);
    battle_set_change(&a->task, -5, 2, 2);
    EXPECT_EQ(a->arena_id, 0);
    // Zero and negative times are both raised to 1, which also keeps them from becoming a divisor
    // of 4096.
    battle_set_change(&a->task, 1, 0, -3);
    EXPECT_EQ(a->fade_out, 1) << "a fade of no time takes a frame";
    EXPECT_EQ(a->fade_in, 1);
    frames(1);
    EXPECT_EQ(a->task.state, 1) << "faded out in one frame";
}

// The battle's set-up creates the arena object before anything has asked for its files: the
// table (file 459) and the arena's model file, both on the disc, are loaded then and there in the
// object's first running frame, so the arena is up, fading in, under the opening camera sweep.
TEST_F(BattleArena, AnArenaOnTheDiscIsLoadedInTheObjectsFirstRunningFrame) {
    // SetUp has already served MODEL_FILE, so a model under that number would prove nothing about
    // loading. The next number can come only from the disc built below.
    enum : int32_t { DISC_MODEL_FILE = MODEL_FILE + 1 };
    std::vector<uint8_t> record = arena(-1, 40, 80, 120);
    const uint32_t entries[2] = {(uint32_t)DISC_MODEL_FILE << 16, (uint32_t)DISC_MODEL_FILE << 16 | 3};
    // Replaces the first two words that arena() wrote, at bytes 0 and 4, so that both the model
    // and the sequences name the file on the disc.
    std::memcpy(&record[0], entries, sizeof entries);
    game_disc_insert(game_disc_build({{BATTLE_ARENA_FILE, arena_table_file({{}, record})},
                                      {DISC_MODEL_FILE, battle_cube_model_file({})}}));
    // The load waits inside the object's frame, so frames() cannot return to move the disc along.
    // The vsync hook does it during the wait; without it the load would not finish.
    vsync_set_post_hook(game_disc_drive_tick);
    battle_arena* a = start(1, 60);
    frames(2); // started, then running
    // From here to the eject there are only EXPECT checks, which do not return on failure, so
    // neither the hook nor the disc is left behind for the next test.
    vsync_set_post_hook(nullptr);
    EXPECT_NE(cdload_file_bytes(BATTLE_ARENA_FILE), 0u) << "the table is in";
    EXPECT_NE(cdload_file_bytes(DISC_MODEL_FILE), 0u) << "the model's file is in";
    game_disc_eject();
    EXPECT_NE(model(a), nullptr) << "with the arena's model";
    EXPECT_EQ(a->task.substate, 1) << "waiting for its model to come up";
}

// A disc without the arena table (it would never be read: a wait for it would last for ever)
// shows no arena and says why, once.
TEST_F(BattleArena, ADiscWithoutTheArenaTableShowsNoArena) {
    game_disc_insert(game_disc_build({{MODEL_FILE + 1, battle_cube_model_file({})}}));
    // Lines from earlier tests would otherwise be counted by the loop below.
    log_ring_clear();
    battle_arena* a = start(1, 60);
    // Several frames are run so that a message repeated on each frame would give a count above 1.
    frames(4);
    game_disc_eject();
    EXPECT_EQ(model(a), nullptr);
    int said = 0;
    for (int i = 0; i < log_ring_count(); i++)
        said += std::string(log_ring_line(i)) ==
                "battle: the arena table (file 459) is not on the disc: no arena is shown";
    EXPECT_EQ(said, 1);
}

TEST_F(BattleArena, LongFadesMoveAtLeastOneStepATickAndEnd) {
    // In whole numbers 4096 / 5000 and 4096 / 32767 are both 0, which would leave a fade standing
    // still for ever. The speed is held at 1 or more, so both fades take 4096 frames, fewer than
    // were asked for.
    for (int32_t fade : {5000, 32767}) {
        battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({arena(-1, 40, 80, 120), arena(-1, 8, 8, 8)}));
        battle_arena* a = start(0, fade);
        frames(4); // started, the model made, the model up, the fade set up
        EXPECT_EQ(a->speed, 1) << fade;
        frames(4095);
        EXPECT_EQ(a->progress, 4095) << fade << ": one step a tick";
        frames(1);
        EXPECT_EQ(a->progress, 4096) << fade;
        EXPECT_EQ(background_colour(), (std::vector<int32_t>{40, 80, 120})) << fade << ": faded in";
        // The same lower limit is tested on the way out: 4095 frames are not enough and the 4096th
        // ends the fade.
        battle_set_change(&a->task, 1, fade, 2);
        frames(4095);
        EXPECT_EQ(a->task.state, BATTLE_ARENA_CHANGING) << fade << ": still fading out";
        frames(1);
        EXPECT_EQ(background_colour(), (std::vector<int32_t>{1, 1, 1})) << fade << ": faded out";
        EXPECT_EQ(a->task.state, 1) << fade;
        // Each pass starts an arena of its own, so the old tree is killed first; the null keeps
        // TearDown from killing it again after the last pass.
        heap_objects.task_kill(root);
        root = nullptr;
    }
}

TEST_F(BattleArena, AnAmbientIndexOutsideTheTablePlaysNothing) {
    // 8 is one past index 7, which does play a sound in the test of a change, and -2 lies below
    // the -1 that the other records use for no ambient sound.
    for (int32_t ambient : {8, -2}) {
        // The two passes need different tables under one file number, so the copy from the pass
        // before is released before the new one is served.
        cdload_module.cdload_free(BATTLE_ARENA_FILE);
        battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({arena(ambient, 1, 2, 3)}));
        battle_arena* a = start(0, 1);
        frames(6);
        EXPECT_EQ(a->progress, 4096) << ambient << ": the arena is shown";
        EXPECT_TRUE(played.empty()) << ambient;
        heap_objects.task_kill(root);
        root = nullptr;
    }
}

TEST_F(BattleArena, TheRandomArenaAndTheSequenceFile) {
    struct {
        uint16_t random;
        int32_t arena;
    } cases[] = {{0, 1}, {26, 27}, {27, 1}, {4095, 19}};
    for (const auto& c : cases) {
        battle_random_table({c.random});
        battle_run_frames(battle_idle_task(0), 0);
        EXPECT_EQ(battle_set_random(), c.arena) << c.random;
    }
    battle_file_serve(BATTLE_ARENA_FILE, arena_table_file({arena(-1, 0, 0, 0), arena(-1, 0, 0, 0, 1234)}));
    // 1234 is the value arena() put at byte 6, the upper half of the record's second word.
    EXPECT_EQ(battle_set_field6(1), 1234);
    EXPECT_EQ(battle_set_field6(500), 0) << "no such arena: no file to wait for";
}

// Inherits the recording sound hooks under a suite name of its own. Its tests start no arena, so
// root stays null and TearDown has nothing to kill.
class BattleSounds : public BattleArena {};

TEST_F(BattleSounds, EffectsPlayTheirTableIds) {
    // Effect 90 has no fixed id: it plays whatever is stored here, so the value is set before the
    // table is walked.
    records_state.battle_music = 0x60040099;
    struct {
        int32_t effect;
        std::vector<uint32_t> played;
        std::vector<uint32_t> stopped;
    } cases[] = {
        {0, {0x6004001E}, {}},
        {40, {0xA00431BF}, {}},
        {66, {0x41180000}, {}},
        {89, {0x20040006}, {}},
        {90, {0x60040099}, {}},
        {91, {}, {0x20040006}},
        {92, {}, {}},
        {-1, {}, {}},
    };
    for (const auto& c : cases) {
        played.clear();
        stopped_sequences.clear();
        // With 0 frames no timer is made and the result is null, even when the sound was played. A
        // null return is therefore no sign of failure. Effect 91 plays nothing and stops the
        // sequence that effect 89 starts; 92 and -1 lie outside the effects and do neither.
        EXPECT_EQ(battle_sound_new(c.effect, 0), nullptr) << c.effect;
        EXPECT_EQ(played, c.played) << c.effect;
        EXPECT_EQ(stopped_sequences, c.stopped) << c.effect;
    }
}

TEST_F(BattleSounds, ASoundWithFramesIsStoppedByItsTimer) {
    battle_clock_set_mode(BATTLE_CLOCK_NORMAL);
    auto* timer = (battle_sound_timer*)battle_sound_new(12, 3);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->task.main_fn, battle_sound_timer_task);
    EXPECT_EQ(played, std::vector<uint32_t>{0x4000F});
    task_object* task = &timer->task;
    // Two runs at a step of 1 use up two of the three frames, so the sound must still be playing.
    // The third run, below, stops it with the id and the handle that the play returned.
    for (int32_t n = 0; n < 2; n++) {
        battle_frame_step = 1;
        task = heap_objects.task_run(task);
    }
    EXPECT_TRUE(stopped.empty());
    battle_frame_step = 1;
    heap_objects.task_run(task);
    EXPECT_EQ(stopped, (std::vector<std::pair<uint32_t, int32_t>>{{0x4000F, 41}}));
    EXPECT_EQ(battle_sound_new(91, 5), nullptr) << "the music's end has no timer";
}

class BattleMotion : public ::testing::Test {
protected:
    void SetUp() override { battle_power_on(); }
    void TearDown() override { battle_power_on(); }
};

// Runs a task at a frame step until it ends or frames pass; → the frames it ran.
int32_t run_until_end(task_object* task, int32_t step, int32_t frames = 400) {
    // Counts runs of the task, including the last one, in which it ends and task_run returns null.
    // The limit stops the loop for a task that never ends, so a caller that expects more than 400
    // runs has to pass its own.
    int32_t n = 0;
    for (; task && n < frames; n++) {
        battle_frame_step = step;
        task = heap_objects.task_run(task);
    }
    return n;
}

TEST_F(BattleMotion, TheMotionTable) {
    // Row kind - 1 holds the amplitude and the speed in progress units a frame. Progress runs to
    // 4096, so a speed of 64 takes 64 steps and a speed of 136 about 30.
    const int32_t rows[6][2] = {{640, 136}, {1280, 102}, {1920, 81}, {2560, 64}, {1280, 64}, {0, 42}};
    for (int32_t kind = 1; kind <= 6; kind++) {
        battle_model_control place = {};
        auto* m = (battle_motion*)battle_motion_new(&place, kind, 0);
        ASSERT_NE(m, nullptr) << kind;
        EXPECT_EQ(m->amplitude, rows[kind - 1][0]) << kind;
        EXPECT_EQ(m->speed, rows[kind - 1][1]) << kind;
        // The motion was given the address of place, which goes out of scope with this pass, so it
        // must not outlive it.
        heap_objects.task_kill(&m->task);
    }
    battle_model_control place = {};
    for (int32_t kind : {7, 0, -1}) {
        EXPECT_EQ(battle_motion_new(&place, kind, 0), nullptr) << "no such kind " << kind;
        // An empty ring would make the index -1, so it is checked first; the search below then
        // fails with an ordinary message.
        std::string line = log_ring_count() > 0 ? log_ring_line(log_ring_count() - 1) : "";
        EXPECT_NE(line.find("motion kind " + std::to_string(kind) + " is not in"), std::string::npos) << line;
    }
}

TEST_F(BattleMotion, TheEnemyLeapsTowardsSmallerZAndAFollowingMotionBringsItHome) {
    battle_model_control enemy = {};
    // The key decides the direction: with 16 the leap goes towards smaller z, while the control
    // left at 0 in the next test goes towards larger z.
    enemy.key = 16;
    enemy.home_position[1] = -300;
    enemy.home_position[2] = 6000;
    enemy.position[1] = -300;
    enemy.position[2] = 6000;
    int32_t frames = run_until_end(battle_motion_new(&enemy, 4, 100), 1);
    EXPECT_EQ(frames, 63 + 2) << "4096 / 64 steps, the first in the frame of creation, the landing and the end";
    // The last argument of battle_motion_new adds to the distance: 100 + 10240 = 10340, so the
    // enemy lands at 6000 - 10340 = -4340.
    EXPECT_EQ(enemy.position[2], 6000 - 10340) << "value + 10240 towards the party";
    EXPECT_EQ(enemy.position[1], -300) << "back on its feet";
    // Kind 5 starts from wherever the leap ended and finishes at home_position, which is why the
    // home was filled in as well as the position.
    run_until_end(battle_motion_new(&enemy, 5, 0), 1);
    EXPECT_EQ(enemy.position[2], 6000) << "home";
    EXPECT_EQ(enemy.position[1], -300);
}

TEST_F(BattleMotion, TheLeapRisesHalfwayAndAHopLandsAtZero) {
    battle_model_control party = {};
    party.home_position[2] = -6000;
    party.position[2] = -6000;
    task_object* leap = battle_motion_new(&party, 4, 0);
    std::vector<int16_t> y, z;
    // Stops exactly half way: 32 runs at a speed of 64 make 2048 of 4096. Height follows half a
    // sine wave and is at its peak there, with up being negative y, while z follows a quarter wave
    // and is already about 71% of the way.
    for (int32_t n = 0; n < 32; n++) {
        battle_frame_step = 1;
        leap = heap_objects.task_run(leap);
    }
    EXPECT_EQ(party.position[1], -2560) << "the arc's top at half way (progress 64 x 32)";
    EXPECT_EQ(party.position[2], -6000 + 7240) << "z half way along a sine quarter: 10240 x sin 45";
    run_until_end(leap, 1);
    EXPECT_EQ(party.position[2], -6000 + 10240) << "the party leaps towards larger z";
    battle_model_control hopper = {};
    hopper.position[1] = -500;
    // The speed of kind 2 is 102, which does not divide 4096, so the last step goes past the end.
    // The height must still come out as exactly 0 and not as a point slightly off the arc.
    run_until_end(battle_motion_new(&hopper, 2, 0), 2);
    EXPECT_EQ(hopper.position[1], 0) << "a hop lands at y 0";
}

TEST_F(BattleMotion, APausedClockHoldsAMotion) {
    battle_model_control enemy = {};
    enemy.key = 16;
    enemy.position[2] = 100;
    enemy.home_position[2] = 100;
    task_object* task = battle_motion_new(&enemy, 4, 0);
    // A step of 0 is a paused clock. The motion may be run any number of times without moving or
    // ending, and must not take the lack of progress for its end.
    for (int32_t n = 0; n < 50; n++) {
        battle_frame_step = 0;
        task = heap_objects.task_run(task);
    }
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->state, 1) << "still under way";
    EXPECT_EQ(((battle_motion*)task)->progress, 0);
    EXPECT_EQ(enemy.position[2], 100);
    // It would never end by itself at this step, and it works on a local control, so it is killed
    // before the test returns.
    heap_objects.task_kill(task);
}

TEST_F(BattleMotion, AGlideMovesFromThePlaceToTheTarget) {
    battle_model_control place = {};
    place.position[0] = 100;
    const int16_t target[3] = {500, -40, 8};
    auto* glide = (battle_glide*)battle_glide_new(&place, target, 4);
    ASSERT_NE(glide, nullptr);
    // 4096 / 4 frames. The starting point is copied when the glide is made, as the next check
    // shows, and the glide moves between that copy and the target.
    EXPECT_EQ(glide->speed, 1024);
    EXPECT_EQ(glide->from[0], 100);
    // The glide ends in the same run that reaches the target, unlike the leap above, which needs
    // one more run to end.
    EXPECT_EQ(run_until_end(&glide->task, 1), 4);
    EXPECT_EQ(std::vector<int16_t>(place.position, place.position + 3), (std::vector<int16_t>{500, -40, 8}));
    const int16_t elsewhere[3] = {1, 2, 3};
    // Null here means that the move is already complete, so a caller must not treat it as a
    // failure or wait for a task.
    EXPECT_EQ(battle_glide_new(&place, elsewhere, -2), nullptr) << "a glide of no time";
    EXPECT_EQ(std::vector<int16_t>(place.position, place.position + 3), (std::vector<int16_t>{1, 2, 3}))
        << "is applied at once";
}

TEST_F(BattleMotion, ALongGlideMovesAtLeastOneStepAFrameAndEnds) {
    // As with the arena's fades, the whole-number quotient would be 0, so the speed is held at 1
    // and both glides end after 4096 runs.
    for (int32_t frames : {5000, 32767}) {
        battle_model_control place = {};
        const int16_t target[3] = {4096, -4096, 8};
        auto* glide = (battle_glide*)battle_glide_new(&place, target, frames);
        ASSERT_NE(glide, nullptr) << frames;
        EXPECT_EQ(glide->speed, 1) << frames;
        // The limit is raised to 5000 because the default of 400 would cut the glide off long
        // before its end.
        EXPECT_EQ(run_until_end(&glide->task, 1, 5000), 4096) << frames;
        EXPECT_EQ(std::vector<int16_t>(place.position, place.position + 3), (std::vector<int16_t>{4096, -4096, 8}))
            << frames;
    }
}

}} // namespace
