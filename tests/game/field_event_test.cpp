// Field events: scripts of command words run by the event task against standing actors and the
// running field main task, constructor events, script objects, and what an event leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/core/log.h"
#include "runtime/psyq/vsync.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_80092000.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/actor_anim_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// An actor an event holds walks by its script.
int32_t paused(const field_actor* a) { return a->controller == field_script_walk ? 1 : 0; }

// Indices into the owner's table of child tasks, with EVENT_ID as the odd one out: it is the id
// most tests give their event. Tests that put several actors count up from ACTOR_PLACE, so 31
// actors fill places 2 to 32 and still stay clear of PLAYER_PLACE and CAMERA_PLACE.
enum : int32_t {
    OWNER_PLACES = 40,
    EVENT_PLACE = 0,
    MAIN_PLACE = 1,
    ACTOR_PLACE = 2,
    PLAYER_PLACE = 38,
    CAMERA_PLACE = 39,
    EVENT_ID = 120,
};

// The event table that field_stage_info points into. Each record borrows its script, so the array
// behind a script has to live as long as the event runs.
std::vector<field_event_record> events;

// Call this after the last record is pushed and before an event is started. It closes the table
// with a record of id -1 and then takes the address of the data; a push after that could move the
// vector and leave field_stage_info.events pointing at freed memory.
void use_events() {
    events.push_back({-1, 0, nullptr, 0, 0, nullptr, nullptr});
    field_stage_info.events = events.data();
}

int32_t completions;
// The end handler given to event records. SetUp zeroes the count, so a test reads how often an
// event of its own case reached its handler.
void count_completion() { completions++; }

// Shared ground for the event tests: an owner task whose frames the tests run, with a running
// field main task already in it. Tests with a table of cases call SetUp again at the top of each
// pass, which clears the events and builds a new owner, so pointers from an earlier pass must not
// be used.
class FieldEvents : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        events.clear();
        completions = 0;
        owner = field_owner_new(OWNER_PLACES);
        main = field_main_running(3);
        field_place(owner, MAIN_PLACE) = &main->task;
    }
    void TearDown() override { field_power_on(); }

    // The event of that id started into the owner's event place.
    field_event* start(int32_t id) {
        // No frame is run here. Whatever a test checks straight after start() was done by the
        // creation of the event alone, before its first frame.
        field_event* ev = field_event_new(id);
        field_place(owner, EVENT_PLACE) = &ev->task;
        return ev;
    }
    // The state of the event in its place after the frames; -1 once the place is empty.
    int32_t state_after(int32_t frames) {
        battle_run_frames(owner, frames);
        // The state is read through the place and not through the pointer start() returned,
        // because the place is emptied when the event goes away and the old pointer is then no
        // longer usable.
        task_object* t = field_place(owner, EVENT_PLACE);
        return t ? t->state : -1;
    }

    // The player at (x, y) and the camera centred on it: the camera scrolls the map layer by
    // (x - 160, y - 140), as on a running map.
    void camera_on_player_at(int32_t x, int32_t y) {
        field_actor_put(owner, PLAYER_PLACE, 2, 0, x, y);
        field_place(owner, CAMERA_PLACE) = field_camera_new();
        battle_run_frames(owner, 2);
    }

    task_object* owner = nullptr;
    field_main* main = nullptr;
};

// A script event: frame 1 takes the actors, state 1 begins in frame 2.
TEST_F(FieldEvents, ScriptsEndInTheFrameTheirEndWordIsReached) {
    // The states seen here are 0 while the event waits to begin, 1 while it runs its script and 3
    // once it has ended. A wait of n frames passes in the nth frame of state 1, which is frame n +
    // 1 overall: a wait of 3 is still in state 1 after 3 frames and in state 3 after 4.
    struct {
        const char* name;
        // The high byte of a command word is its major number and the low byte its minor one,
        // followed by the operands. Where a word should end the script, the words behind it are a
        // wait that would hold, such as 0x0300 with 0 frames, so state 3 shows that they were not
        // run.
        std::vector<int16_t> script;
        int32_t walking; // of actor 5
        int32_t frames;  // to run
        int32_t state;   // of the event after them
    } cases[] = {
        {"a walk wait on a standing actor passes at once", {0x0302, 5, 0x0000}, 0, 2, 3},
        {"a walk wait holds while the actor walks", {0x0302, 5, 0x0000}, 1, 5, 1},
        {"a walk wait on an actor not in the table passes", {0x0302, 6, 0x0000}, 1, 2, 3},
        {"a walk wait on a number above 799 passes", {0x0302, 805, 0x0000}, 1, 2, 3},
        {"3 frames: still waiting in the second frame of state 1", {0x0300, 3, 0x0000}, 0, 3, 1},
        {"3 frames: the end word in the third frame of state 1", {0x0300, 3, 0x0000}, 0, 4, 3},
        {"1 frame goes on at once", {0x0300, 1, 0x0000}, 0, 2, 3},
        {"0 frames never end", {0x0300, 0, 0x0000}, 0, 40, 1},
        {"major 4 ends like major 0", {0x0405, 0x0302, 5, 0x0300, 0}, 1, 2, 3},
        {"a negative major ends", {(int16_t)0x8001, 0x0300, 0}, 0, 2, 3},
        {"major 5 ends", {0x0500, 0x0300, 0}, 0, 2, 3},
        {"an object without a record: nothing, and the script goes on", {0x0101, 900, 4, 5, 0x0000}, 0, 2, 3},
        {"a pose for an actor not in the table goes on", {0x0101, 77, 4, 5, 0x0000}, 0, 2, 3},
        {"a walk of an unknown actor goes on", {0x0102, 77, 1, 2, 3, 0x0000}, 0, 2, 3},
        {"camera commands go on", {0x0601, 0, 10, 20, 0x0600, 1, 5, 0x0000}, 0, 2, 3},
    };
    for (const auto& c : cases) {
        // The framework has already called SetUp once for the test; this call gives each case its
        // own owner, actors and empty event table.
        SetUp();
        field_actor* five = field_actor_put(owner, ACTOR_PLACE, 5, 1);
        five->walking = c.walking;
        five->target_x = five->target_y = 200; // far off: the walk lasts
        // The record points into the case's own vector. The loop takes cases by reference and the
        // array lives to the end of the test, so the script stays valid while the event reads it.
        events.push_back({EVENT_ID, 0, c.script.data(), 0, 0, nullptr, nullptr});
        use_events();
        start(EVENT_ID);
        EXPECT_EQ(state_after(c.frames), c.state) << c.name;
    }
}

TEST_F(FieldEvents, ActorCommandsMoveTurnAndWaitOnTheActors) {
    field_actor* five = field_actor_put(owner, ACTOR_PLACE, 5, 1, 40, 50);
    // The wait on the animation (0x0303) tests this field, so it has to be 0 before the event
    // starts or the script would run to its end without stopping.
    five->anim_finished = 0;
    // Five commands for actor 5 and the end word: put it at (12, 34), give it animation 7 and
    // facing 6, wait for the animation, walk it to (100, 110) to end with facing 2. The first
    // three are reached in one frame, and the wait is what splits the script in two.
    const int16_t script[] = {0x0100, 5, 12, 34, 0x0101, 5, 7, 6, 0x0303, 5, 0x0102, 5, 100, 110, 2, 0x0000};
    events.push_back({EVENT_ID, 0, script, 0, 0, nullptr, nullptr});
    use_events();
    start(EVENT_ID);
    EXPECT_EQ(state_after(2), 1) << "waits for the animation";
    // Positions are kept in 256ths while scripts give whole units, so the operand 12 becomes 12 *
    // 256 = 3072.
    EXPECT_EQ(five->x, 12 * 256);
    EXPECT_EQ(five->y, 34 * 256);
    EXPECT_EQ(five->anim, 7);
    EXPECT_EQ(five->facing, 6);
    EXPECT_EQ(paused(five), 1);
    // Set by hand to release the wait. The next frame then passes it, starts the walk and reads
    // the end word, so the event is in state 3 while the actor has only just been sent off.
    five->anim_finished = 1;
    EXPECT_EQ(state_after(1), 3);
    EXPECT_EQ(five->walking, 1) << "sent to (100, 110)";
    EXPECT_EQ(state_after(1), -1);
    // The walk outlasts the event, so the frames go on without it. The limit of 400 keeps a walk
    // that never arrives from hanging the test; the position checks below fail instead.
    for (int32_t frame = 0; frame < 400 && five->walking; frame++) battle_run_frames(owner, 1);
    EXPECT_EQ(five->x, 100 * 256) << "walked to (100, 110)";
    EXPECT_EQ(five->y, 110 * 256);
    EXPECT_EQ(five->facing, 2);
    EXPECT_EQ(paused(five), 0) << "given back once it has arrived after the event";
}

TEST_F(FieldEvents, TheEventWaitsForTheRunningFieldBeforeTakingTheActors) {
    field_actor* five = field_actor_put(owner, ACTOR_PLACE, 5, 1);
    const int16_t script[] = {0x0000};
    events.push_back({EVENT_ID, 0, script, 0, 0, nullptr, nullptr});
    use_events();
    // State 2 of the main task stands for a field that is not running. The event stays in state 0
    // for as long as that lasts, and the actor keeps its own controller.
    main->task.set_state(&main->task, 2);
    start(EVENT_ID);
    EXPECT_EQ(state_after(3), 0);
    EXPECT_EQ(paused(five), 0);
    // With the main task back in state 1 a single frame is enough: the event takes the actors and
    // goes to state 1 in that same frame.
    main->task.set_state(&main->task, 1);
    EXPECT_EQ(state_after(1), 1);
    EXPECT_EQ(paused(five), 1);
}

// Starting an event raises event_running, and for some ids also forces the player's substate to 1.
// Both are checked before any frame has run, so they belong to the creation of the event and not
// to its script.
TEST_F(FieldEvents, EventRunningAndThePlayerBySortOfEvent) {
    struct {
        const char* name;
        int32_t id;
        bool in_table;
        int32_t running_before;
        int32_t running_after_start;
        int32_t player_substate;
    } cases[] = {
        {"an event that stops the player", 120, true, 0, 1, 1},
        {"event 8500 leaves the player as it was", 8500, true, 0, 1, 5},
        {"event 8000 does not stop the player", 8000, true, 0, 1, 5},
        {"event 9000 stops the player", 9000, true, 0, 1, 1},
        {"an unknown id touches nothing", 121, false, 0, 0, 5},
        {"an unknown id keeps a running flag", 121, false, 1, 1, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        field_actor* player = field_actor_put(owner, ACTOR_PLACE, 2, 0);
        // A value other than the 1 that a stopping event writes, so a player left alone can be
        // told from one that was stopped.
        player->task.substate = 5;
        const int16_t script[] = {0x0300, 0};
        // For the unknown id the table holds only its closing record, so the search runs to the
        // end and finds nothing.
        if (c.in_table) events.push_back({c.id, 0, script, 0, 0, nullptr, count_completion});
        use_events();
        field_stage_info.event_running = c.running_before;
        field_event* ev = start(c.id);
        EXPECT_EQ(field_stage_info.event_running, c.running_after_start) << c.name;
        EXPECT_EQ(player->task.substate, c.player_substate) << c.name;
        if (!c.in_table) {
            // An event whose id is not found is created already in state 3. It leaves its place in
            // the next frame, without taking actors or clearing a flag that another event may have
            // raised.
            EXPECT_EQ(ev->task.state, 3) << c.name;
            EXPECT_EQ(state_after(1), -1) << c.name;
            EXPECT_EQ(field_stage_info.event_running, c.running_before) << c.name << ": flags untouched";
            EXPECT_EQ(paused(player), 0) << c.name;
        }
    }
}

// An event remembers at most 30 actors. This test holds 31 to show that the limit applies both
// when they are paused and when they are resumed, and follows the three frames of the shortest
// event: actors taken, end word read, event gone.
TEST_F(FieldEvents, TheEndResumesTheActorsClearsTheFlagAndCallsTheHandler) {
    const int16_t script[] = {0x0000};
    events.push_back({EVENT_ID, 0, script, 0, 0, nullptr, count_completion});
    use_events();
    std::vector<field_actor*> actors;
    for (int32_t n = 0; n < 31; n++) actors.push_back(field_actor_put(owner, ACTOR_PLACE + n, 10 + n, 1));
    field_event* ev = start(EVENT_ID);
    EXPECT_EQ(state_after(1), 1);
    int32_t held = 0;
    for (field_actor* a : actors) held += paused(a);
    EXPECT_EQ(held, 30);
    // Index 29 is the last of the 30 remembered actors, so this shows the list filled up to its
    // end.
    EXPECT_EQ(paused(ev->actors[29].actor), 1);
    EXPECT_EQ(field_stage_info.event_running, 1);
    EXPECT_EQ(paused(actors[30]), 0) << "the 31st actor is not paused";
    // The 31st actor is given the script controller by hand. If the end of the event resumed
    // whatever walks by script, instead of only the actors it remembered, this one would lose the
    // controller and the check below would fail.
    actors[30]->controller = field_script_walk;
    EXPECT_EQ(state_after(1), 3);
    EXPECT_EQ(completions, 0) << "the handler runs in the last frame";
    EXPECT_EQ(state_after(1), -1);
    EXPECT_EQ(paused(actors[30]), 1) << "the 31st actor is not resumed";
    // Drops the 31st actor, which is still held, so that the loop covers just the 30 the event
    // gave back.
    actors.pop_back();
    for (field_actor* a : actors) EXPECT_EQ(paused(a), 0);
    EXPECT_EQ(field_stage_info.event_running, 0);
    EXPECT_EQ(completions, 1);
}

// event_running is one value and not a count of events. With two events started, the end of the
// short one clears it although the long one is still in its place.
TEST_F(FieldEvents, WhicheverEventEndsFirstClearsTheFlag) {
    const int16_t short_script[] = {0x0000};
    const int16_t long_script[] = {0x0300, 0};
    events.push_back({EVENT_ID, 0, short_script, 0, 0, nullptr, nullptr});
    events.push_back({EVENT_ID + 1, 0, long_script, 0, 0, nullptr, nullptr});
    use_events();
    start(EVENT_ID);
    // ACTOR_PLACE serves here as any free place of the owner; no actors are put in this test.
    field_place(owner, ACTOR_PLACE) = &field_event_new(EVENT_ID + 1)->task;
    // Three frames are the whole life of the short event: it takes the actors, reads its end word,
    // and leaves its place. The other script is a wait of 0 frames, which never passes.
    battle_run_frames(owner, 3);
    EXPECT_EQ(field_place(owner, EVENT_PLACE), nullptr);
    EXPECT_NE(field_place(owner, ACTOR_PLACE), nullptr) << "the second event still runs";
    EXPECT_EQ(field_stage_info.event_running, 0);
}

// Script objects: a constructor and a handler that record what they were given.
struct object_call {
    int32_t id;
    task_object* object;
    int32_t a, b;
};
std::vector<object_call> handled;
int32_t constructed;

void object_idle(task_object*, void*) {}
// The id is passed on as the class of the new task, so the tests can read it back as cls and tell
// which object was created.
task_object* object_new(int32_t id) {
    constructed++;
    return task_create_registered(object_idle, sizeof(task_object), 0, id);
}
task_object* object_new_fails(int32_t) {
    constructed++;
    return nullptr;
}
// The recorded id comes from the object and not from the script, so a match with the case's id
// proves that the handler was given the right object.
void object_handle(task_object* object, int32_t a, int32_t b) { handled.push_back({object->cls, object, a, b}); }

// The object records keep their functions as 64-bit numbers, so a pointer goes through uintptr_t
// first to be widened without a change of value.
uint64_t native(void* f) { return (uint64_t)(uintptr_t)f; }

// The word 0x0101 poses an actor for small numbers but addresses a script object for numbers such
// as 801. The object is looked for first; if there is none, the record's constructor makes it, and
// the handler is then called with the two operands. New objects go into places 4 to 13 of the
// event.
TEST_F(FieldEvents, ScriptObjectsAreCreatedInTheFirstFreePlaceAndHandled) {
    struct {
        const char* name;
        int32_t id;
        int32_t taken;    // places 4 onward already taken
        bool constructor; // the record names one
        bool fails;       // the constructor answers null
        bool exists;      // the object exists before the command
        int32_t place;    // where it is created; -1: nowhere
        int32_t calls;    // of the handler
        bool stage = false; // the map's stage task runs (holding other objects)
    } cases[] = {
        {"created in place 4", 801, 0, true, false, false, 4, 1},
        {"created in the first free place", 801, 3, true, false, false, 7, 1},
        {"all ten places taken: nothing", 801, 10, true, false, false, -1, 0},
        {"an existing object is handled only", 802, 0, true, false, true, -1, 1},
        {"an existing object without a constructor is handled", 802, 0, false, false, true, -1, 1},
        {"no constructor and no object: nothing", 802, 0, false, false, false, -1, 0},
        {"a constructor that fails: no handler", 801, 0, true, true, false, 4, 0},
        {"an id without a record: nothing", 899, 0, true, false, false, -1, 0},
        {"created in place 4 beside the map's stage task, which keeps only its own", 801, 0, true, false, false, 4, 1,
         true},
    };
    for (const auto& c : cases) {
        SetUp();
        handled.clear();
        constructed = 0;
        // For id 899 the table is filled with a record for 801 instead, so it holds records but
        // none that matches the command.
        int32_t record_id = c.id == 899 ? 801 : c.id;
        // A working record for another id stands in front of the case's own. A search that took
        // the first record without comparing ids would create an object where a case expects none,
        // or one of class 800.
        field_script_objects[0] = {800, 0, native((void*)object_new), native((void*)object_handle)};
        field_script_objects[1] = {record_id, 0,
                                   c.constructor ? native(c.fails ? (void*)object_new_fails : (void*)object_new) : 0,
                                   native((void*)object_handle)};
        task_object* existing = c.exists ? object_new(c.id) : nullptr;
        // The existing object is put under the owner and not under the event, so the command has
        // to find it outside the event's own places.
        if (existing) field_place(owner, ACTOR_PLACE) = existing;
        constructed = 0;
        // 7 and 9 are the operands the handler must receive. The wait of 0 frames behind the
        // command never passes, so the event stays in its place and its children can be examined.
        const int16_t script[] = {0x0101, (int16_t)c.id, 7, 9, 0x0300, 0};
        events.push_back({EVENT_ID, 0, script, 0, 0, nullptr, nullptr});
        use_events();
        field_event* ev = start(EVENT_ID);
        // The places are filled after the event is created but before its first frame, so the
        // command finds them taken. With 3 taken, places 4, 5 and 6 are full and the object goes
        // to 7; with 10 taken, 4 to 13 are full and nothing is created.
        for (int32_t n = 0; n < c.taken; n++) field_place(&ev->task, 4 + n) = field_owner_new(0);
        if (c.stage) {
            // The stage task has only its place 1 filled. Its free places must not attract the new
            // object, which still belongs in place 4 of the event.
            task_object* stage = field_owner_new(3);
            field_place(stage, 1) = field_owner_new(0);
            field_place(&main->task, FIELD_PLACE_STAGE) = stage;
        }
        battle_run_frames(owner, 2);
        for (int32_t place = 4; place < 14; place++) {
            bool created = place == c.place && !c.fails;
            // Places filled by the test itself are skipped: they hold a task whatever the command
            // did, and would fail the check for an empty place.
            if (place < 4 + c.taken) continue;
            EXPECT_EQ(field_place(&ev->task, place) != nullptr, created) << c.name << ", place " << place;
        }
        if (c.place >= 0 && !c.fails) {
            EXPECT_EQ(field_place(&ev->task, c.place)->cls, c.id) << c.name;
        }
        // This has to be a fatal check, because the lines below read handled[0] and the vector may
        // be empty. A failure leaves the whole test, not just this case.
        ASSERT_EQ((int32_t)handled.size(), c.calls) << c.name;
        if (c.calls) {
            EXPECT_EQ(handled[0].id, c.id) << c.name;
            EXPECT_EQ(handled[0].a, 7) << c.name;
            EXPECT_EQ(handled[0].b, 9) << c.name;
            if (existing) {
                EXPECT_EQ(handled[0].object, existing) << c.name;
            }
        }
        EXPECT_EQ(ev->task.state, 1) << c.name << ": the script goes on to its wait";
    }
}

task_object* constructed_task;
task_object* event_constructor(task_object*) {
    constructed++;
    // The task is kept as well as returned, so the test can end it from outside and see how the
    // event reacts.
    return constructed_task = field_owner_new(0);
}
task_object* null_constructor(task_object*) {
    constructed++;
    return nullptr;
}

// A record without a script but with a constructor makes an event that lives as long as the task
// it created. The constructor is called once, in the second frame, and its task sits in place 0 of
// the event; the event ends when it finds that place empty.
TEST_F(FieldEvents, AConstructorEventEndsWhenItsTaskIsGone) {
    events.push_back({EVENT_ID, 0, nullptr, 0, 0, event_constructor, count_completion});
    events.push_back({EVENT_ID + 1, 0, nullptr, 0, 0, null_constructor, count_completion});
    use_events();
    constructed = 0;
    field_event* ev = start(EVENT_ID);
    EXPECT_EQ(state_after(2), 1);
    EXPECT_EQ(constructed, 1);
    EXPECT_EQ(field_place(&ev->task, 0), constructed_task);
    EXPECT_EQ(state_after(3), 1) << "called once";
    EXPECT_EQ(constructed, 1);
    // From here three frames are needed. In the first the event still sees its child, which ends
    // afterwards; in the second it finds the place empty and goes to state 3; in the third it
    // leaves and calls the handler.
    constructed_task->set_state(constructed_task, TASK_STATE_END);
    EXPECT_EQ(state_after(1), 1) << "the child ends after the event's own frame";
    EXPECT_EQ(state_after(1), 3) << "the emptied place is seen in the next frame";
    EXPECT_EQ(state_after(1), -1);
    EXPECT_EQ(completions, 1);

    // The first event has left EVENT_PLACE by now, so the place can be used again. A constructor
    // that returns null leaves place 0 empty from the start, which ends the event at once in frame
    // 2.
    start(EVENT_ID + 1);
    EXPECT_EQ(state_after(2), 3) << "a null task ends the event in the frame of the call";
}

TEST_F(FieldEvents, AMapChangeLeavesWithParameterMinusOneAndIdles) {
    // The operands of the map change are the map 0x215, the entry position (10, 20) in whole units
    // and the entry direction 3. The end word behind them is not reached.
    const int16_t script[] = {0x0304, 0x215, 10, 20, 3, 0x0000};
    events.push_back({EVENT_ID, 0, script, 0, 0, nullptr, nullptr});
    use_events();
    field_event* ev = start(EVENT_ID);
    EXPECT_EQ(state_after(2), 2);
    EXPECT_EQ(ev->cursor, script) << "the cursor stays on the command";
    EXPECT_EQ(main->next_map, 0x215);
    EXPECT_EQ(main->scene_param, -1);
    EXPECT_EQ(main->leave_delay, 0);
    // State 2 takes the main task out of its running state, the same state that keeps a new event
    // from beginning in an earlier test.
    EXPECT_EQ(main->task.state, 2);
    EXPECT_EQ(field_stage_info.entry_x, 10 * 256);
    EXPECT_EQ(field_stage_info.entry_y, 20 * 256);
    EXPECT_EQ(field_stage_info.entry_dir, 3);
    // State 2 of the event is a resting state: more frames neither read on in the script nor end
    // the event.
    EXPECT_EQ(state_after(5), 2);
}

// Message slot n belongs to place n + 1 of the event, so valid slots are 0 to 12. Slot 13 would
// fall behind the last place, 13, and slot -1 would hit place 0, which holds a constructor's task;
// both are logged and open nothing.
TEST_F(FieldEvents, BrokenEventDataIsLoggedAndSkipped) {
    struct {
        const char* name;
        std::vector<int16_t> script;
        bool null_script;
        const char* log;
        int32_t state; // after two frames
    } cases[] = {
        {"a message slot above 12 is ignored and the script goes on", {0x0200, 13, 1, 5, 4, 0x0000}, false,
         "field: event 120: message slot 13 beyond the 13 balloon places", 3},
        {"a negative message slot too", {0x0200, -1, 1, 5, 4, 0x0000}, false,
         "field: event 120: message slot -1 beyond the 13 balloon places", 3},
        {"an event with neither script nor constructor ends at once", {}, true,
         "field: event 120 has no script and no constructor", -1},
    };
    for (const auto& c : cases) {
        SetUp();
        events.push_back({EVENT_ID, 0, c.null_script ? nullptr : c.script.data(), 0, 0, nullptr, count_completion});
        use_events();
        // The capture begins before start() so that it covers messages logged while the event is
        // created as well as those from its two frames.
        testing::internal::CaptureStderr();
        field_event* ev = start(EVENT_ID);
        int32_t state = state_after(2);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(state, c.state) << c.name;
        // An event with nothing to run is gone after two frames. It leaves event_running clear
        // and, unlike an event that ran to its end, does not call its handler. Its pointer is not
        // read here, since the event no longer exists.
        if (c.null_script) {
            EXPECT_EQ(field_stage_info.event_running, 0) << c.name;
            EXPECT_EQ(completions, 0) << c.name;
        } else {
            // After two frames this event is in state 3 but still in its place, so its children
            // can be read.
            for (int32_t place = 1; place < 14; place++) EXPECT_EQ(field_place(&ev->task, place), nullptr) << c.name;
        }
    }
}

TEST_F(FieldEvents, AFlagOfGroup72StartsItsEventAsTheFourthChild) {
    const int16_t script[] = {0x0300, 0};
    events.push_back({1602, 0, script, 0, 0, nullptr, nullptr});
    use_events();
    // The argument of field_event_by_id is an index into this table and not an event id: index
    // 0x6D leads to event 1602. The new event is put under the main task and not into the owner's
    // event place.
    field_event_ids[0x6D] = 1602;
    field_event_by_id(0x6D);
    auto* ev = (field_event*)field_place(&main->task, FIELD_PLACE_EVENT);
    ASSERT_NE(ev, nullptr);
    battle_run_frames(owner, 2);
    EXPECT_EQ(ev->id, 1602);
    EXPECT_EQ(ev->task.state, 1);
}

// The event's texts in the base numbering (file 1000, entry 0), served as the file of language
// 1: a table of one text.
enum : int32_t { TEXT_FILE = 1000, TEXT_LANGUAGE = 1 };
void drive_tick() { cd_tick(); }

// The window files on a disc that the drive reads while the balloons load their sprites.
struct window_disc {
    // While this object lives, each vertical sync also advances the drive, so file reads make
    // progress during the frames a test runs.
    window_disc() {
        vsync_set_post_hook(drive_tick);
        game_disc_insert(game_disc_build(game_disc_window_files()));
    }
    // As a destructor this also runs when a fatal check leaves the test early, so the hook and the
    // disc do not carry over into the next test.
    ~window_disc() {
        vsync_set_post_hook(nullptr);
        game_disc_eject();
    }
};

std::vector<uint8_t> event_texts() {
    // Building the texts also switches the language, so this function has to be called before the
    // event starts: the start picks the text file by base number plus language, 1000 + 1 = 1001.
    records_language = TEXT_LANGUAGE;
    std::vector<uint8_t> table = {1, 0, 0, 0, 8, 0, 0, 0, 4, 5, 6, 0};
    return entry_file({table});
}

// The actor at (100, 80) under a scroll of (10, 20) stands at (90, 60) on the screen. The balloon
// opens 11 to the right or left of that and 19 or 7 above it: style 0 gives (90 + 11, 60 - 19) =
// (101, 41), style 3 gives (90 - 11, 60 - 7) = (79, 53).
TEST_F(FieldEvents, ABalloonOpensAtItsActorFollowsItAndHoldsTheScriptUntilItCloses) {
    struct {
        const char* name;
        int16_t style;
        int32_t x, y; // where the balloon opens for the actor at (100, 80) under a scroll of (10, 20)
    } cases[] = {
        {"style 0: right and 19 up", 0, 101, 41},
        {"style 1: right and 7 up", 1, 101, 53},
        {"style 2: left and 19 up", 2, 79, 41},
        {"style 3: left and 7 up", 3, 79, 53},
    };
    for (const auto& c : cases) {
        SetUp();
        // Declared inside the loop, so the disc is ejected and the hook removed at the end of each
        // pass, before the next SetUp.
        window_disc disc;
        battle_file_serve(TEXT_FILE + TEXT_LANGUAGE, event_texts());
        gfx_module.gfx_create_buffers(0x6400);
        const vram_rect screen = {0, 0, 320, 240};
        gfx_module.gfx_add_layer(&screen, 1, FIELD_LAYER_MAP);
        gfx_module.gfx_add_layer(&screen, 1, FIELD_LAYER_WINDOWS);
        // With the player at (170, 160) the scroll is (170 - 160, 160 - 140) = (10, 20). The
        // player stays where it is, so moving actor 5 later does not move the map.
        camera_on_player_at(170, 160);
        field_actor* five = field_actor_put(owner, ACTOR_PLACE, 5, 1, 100, 80);
        // The message command names slot 0, actor 5 and the case's style. The word 0x0301 then
        // holds the script until the balloon is gone.
        const int16_t script[] = {0x0200, 0, 0, 5, c.style, 0x0301, 0x0000};
        // A text reference carries the file number in its upper 16 bits and the entry in the lower
        // ones; the start of the event replaces the base number with that of the language.
        events.push_back({EVENT_ID, 0, script, (uint32_t)TEXT_FILE << 16, 0, nullptr, nullptr});
        use_events();
        field_event* ev = start(EVENT_ID);
        EXPECT_EQ(field_stage_info.event_text, (TEXT_FILE + TEXT_LANGUAGE) << 16) << c.name << ": the language's file";
        EXPECT_EQ(state_after(2), 1) << c.name << ": waits while the balloon is open";
        // Slot 0 is place 1 of the event. That place does not hold the balloon itself but a holder
        // task, with the balloon in the holder's place 0.
        task_object* holder = field_place(&ev->task, 1);
        ASSERT_NE(holder, nullptr) << c.name;
        auto* balloon = (message_balloon*)field_place(holder, 0);
        ASSERT_NE(balloon, nullptr) << c.name;
        EXPECT_EQ(balloon->task.main_fn, message_balloon_task) << c.name;
        EXPECT_EQ(balloon->layer_key, FIELD_LAYER_WINDOWS) << c.name;
        EXPECT_EQ(balloon->x, c.x) << c.name;
        EXPECT_EQ(balloon->y, c.y) << c.name;
        // Moves the actor by 30 whole units without a script or a walk. The balloon takes its
        // position from the actor anew while it is open, so it has to shift by the same 30.
        five->x += 30 * 256;
        EXPECT_EQ(state_after(2), 1) << c.name;
        EXPECT_EQ(balloon->x, c.x + 30) << c.name << ": the balloon follows its actor";
        // Ends the balloon directly instead of reading the text through. The place is empty after
        // three frames, and the wait notices that only in the frame after, which is why the script
        // is still in state 1 at first.
        balloon->task.set_state(&balloon->task, TASK_STATE_END);
        EXPECT_EQ(state_after(3), 1) << c.name << ": the balloon's task ends after its window";
        EXPECT_EQ(field_place(&ev->task, 1), nullptr) << c.name;
        EXPECT_EQ(state_after(1), 3) << c.name << ": the script goes on";
    }
}

TEST_F(FieldEvents, StyleFourIsAPlainWindowAndAnUnknownActorOpensNothing) {
    window_disc disc;
    battle_file_serve(TEXT_FILE + TEXT_LANGUAGE, event_texts());
    gfx_module.gfx_create_buffers(0x6400);
    const vram_rect screen = {0, 0, 320, 240};
    gfx_module.gfx_add_layer(&screen, 1, FIELD_LAYER_WINDOWS);
    // Both messages name actor 77, which does not exist. Style 4 needs no actor and opens a plain
    // window from slot 2 in place 3; style 1 must anchor to an actor, so slot 3 leaves place 4
    // empty. The wait of 0 frames keeps the event in place for the checks.
    const int16_t script[] = {0x0200, 2, 0, 77, 4, 0x0200, 3, 0, 77, 1, 0x0300, 0};
    events.push_back({EVENT_ID, 0, script, (uint32_t)TEXT_FILE << 16, 0, nullptr, nullptr});
    use_events();
    field_event* ev = start(EVENT_ID);
    battle_run_frames(owner, 2);
    task_object* plain = field_place(&ev->task, 3);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(field_place(plain, 0), nullptr);
    EXPECT_EQ(field_place(plain, 0)->main_fn, message_box_task);
    EXPECT_EQ(field_place(&ev->task, 4), nullptr) << "actor 77 is not in the table";
}

// Talking to the map's characters: a character of the kind at (100, 130) with a talk list of one
// entry that sets flag 0x400 when its balloon closes.
class FieldTalk : public FieldEvents {
protected:
    void SetUp() override {
        FieldEvents::SetUp();
        battle_file_serve(TALK_FILE, talk_texts());
        // Characters take their texts from the map's text file, which is separate from the
        // event_text that an event sets.
        field_stage_info.text_file = TALK_FILE;
        gfx_module.gfx_create_buffers(0x6400);
        const vram_rect screen = {0, 0, 320, 240};
        gfx_module.gfx_add_layer(&screen, 1, FIELD_LAYER_MAP);
        gfx_module.gfx_add_layer(&screen, 1, FIELD_LAYER_WINDOWS);
    }
    // The player facing the point (100, 130) from below (facing up) or above (facing down).
    field_actor* player_facing(int32_t facing) {
        // The player stands 16 away from the point (100, 130): at y 146 when facing up (4), at y
        // 114 when facing down (0). The facing has to match the side, or the player would look
        // away from the character.
        field_actor* p = field_actor_put(owner, ACTOR_PLACE, 2, 0, 100, facing == 4 ? 146 : 114);
        p->facing = facing;
        return p;
    }
    field_actor* character(int32_t kind, int32_t place = 1, int32_t x = 100, int32_t y = 130) {
        field_actor_sizes[kind] = 16;
        // The actor keeps reading its record through a pointer into this vector, so a push that
        // makes the vector grow invalidates the records of characters made earlier in the same
        // case. Tests reserve room first; the pointer used here is taken after the push, so the
        // newest character has a valid one.
        placements.push_back({nullptr, talk, (int16_t)kind, 0, (int16_t)x, (int16_t)y, 0, {}});
        field_actor* c = field_player_new(kind, 1, 0, &placements.back());
        c->task.set_state(&c->task, 1);
        // The first character goes to place ACTOR_PLACE + 1, next to the player in ACTOR_PLACE.
        // Tests look into that place again to see whether the character has ended.
        field_place(owner, ACTOR_PLACE + place) = &c->task;
        return c;
    }
    void confirm() { battle_run_frames(owner, 1, {CONFIRM_BUTTON}); }
    static std::vector<uint8_t> talk_texts() { return {1, 0, 0, 0, 8, 0, 0, 0, 4, 5, 6, 0}; }

    enum : int32_t { TALK_FILE = 1010, CONFIRM_BUTTON = 1 << 13 };
    // A flag list is made of pairs of flag and value closed by 0xFFFF; this one sets flag 0x400 to
    // 1.
    const uint16_t flags[3] = {0x400, 1, 0xFFFF};
    // The null condition list makes this entry apply without any condition, and it also marks the
    // end of the list.
    const field_talk_entry talk[1] = {{nullptr, flags, 0, {}}};
    std::vector<field_actor_placement> placements = std::vector<field_actor_placement>(0);
};

// The style depends on the screen height of the anchor, 120 being the threshold when it faces down
// and 171 when it faces up. At y 130 facing down, 130 is past 120 and gives style 2: (100 - 11,
// 130 - 19) = (89, 111). Facing up, 130 is short of 171 and gives style 3: (89, 130 - 7) = (89,
// 123).
TEST_F(FieldTalk, TheBalloonsStyleFollowsTheCharactersScreenPlaceAndFacing) {
    struct {
        const char* name;
        int32_t player_facing;
        bool drawn; // a character that is not drawn anchors the balloon at the player
        int32_t character_facing;
        int32_t x, y; // where its balloon opens
        int32_t scroll_y = 0; // the camera's scroll of the map
    } cases[] = {
        {"facing down (threshold 120): style 2, left and 19 up", 4, true, 0, 89, 111},
        {"facing up (threshold 171): style 3, left and 7 up", 0, true, 4, 89, 123},
        {"not drawn: at the player (100, 146) facing up: style 3", 4, false, 0, 89, 139},
        {"not drawn: at the player (100, 114) facing down: style 3", 0, false, 4, 89, 107},
        {"facing down, the map scrolled by 20: at screen (100, 110): style 3", 4, true, 0, 89, 103, 20},
    };
    for (const auto& c : cases) {
        SetUp();
        window_disc disc;
        placements.reserve(4);
        field_actor* p = player_facing(c.player_facing);
        if (c.scroll_y) {
            field_place(owner, CAMERA_PLACE) = field_camera_new();
            battle_run_frames(owner, 1);
            // Pointing the camera at (160, 160) scrolls the map by (0, 20). The character's screen
            // height falls from 130 to 110, below the threshold of 120, so the balloon changes to
            // style 3 and opens at 110 - 7 = 103.
            field_camera_point(1, 160, 140 + c.scroll_y);
            battle_run_frames(owner, 1);
        }
        field_actor* five = character(5);
        // Without animation data the character counts as not drawn. The still file is served as
        // file 1, which is the number in the upper half of anim_entry.
        if (c.drawn) {
            battle_file_serve(1, actor_anim_still_file());
            five->anim_entry = 0x10001;
            five->anim = 1;
        }
        // The one frame with the button starts the talk: the character goes to its talking
        // substate and the player loses its controller. Turning to the player and opening the
        // balloon take the frames after it.
        confirm();
        EXPECT_EQ(five->task.substate, ACTOR_TALKING) << c.name;
        EXPECT_EQ(p->controller, nullptr) << c.name << ": the player waits";
        EXPECT_EQ(field_stage_info.special_move, 1) << c.name;
        battle_run_frames(owner, 2);
        EXPECT_EQ(five->facing, c.character_facing) << c.name << ": turned to the player";
        // A talking character keeps its balloon in its own place 3, again with a holder task in
        // between.
        task_object* holder = field_place(&five->task, 3);
        ASSERT_NE(holder, nullptr) << c.name;
        auto* balloon = (message_balloon*)field_place(holder, 0);
        ASSERT_NE(balloon, nullptr) << c.name;
        EXPECT_EQ(balloon->x, c.x) << c.name;
        EXPECT_EQ(balloon->y, c.y) << c.name;
        TearDown();
    }
}

TEST_F(FieldTalk, TheEntrysFlagsAreSetWhenItsBalloonClosesAndKind80EndsThen) {
    struct {
        int32_t kind;
        bool ends;
    } cases[] = {{5, false}, {80, true}};
    for (const auto& c : cases) {
        SetUp();
        window_disc disc;
        placements.reserve(4);
        field_actor* p = player_facing(4);
        field_actor* talker = character(c.kind);
        // A value to recognise later. The end of a talk must not overwrite the stored flying
        // height when the player is a walking one.
        gamestate_data.flying_height = 0x4400;
        confirm();
        battle_run_frames(owner, 2);
        task_object* holder = field_place(&talker->task, 3);
        ASSERT_NE(holder, nullptr) << c.kind;
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x400, 1), 0) << c.kind << ": not while it is open";
        auto* balloon = (message_balloon*)field_place(holder, 0);
        ASSERT_NE(balloon, nullptr) << c.kind;
        balloon->task.set_state(&balloon->task, TASK_STATE_END);
        // Six frames leave time for the balloon and its holder to end and for the character to
        // finish the talk afterwards.
        battle_run_frames(owner, 6);
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x400, 1), 1) << c.kind << ": set once it has closed";
        EXPECT_EQ(p->controller, field_pad_control) << c.kind;
        EXPECT_EQ(field_stage_info.special_move, 0) << c.kind;
        EXPECT_EQ(gamestate_data.flying_height, 0x4400) << c.kind << ": only the player keeps its height";
        // A character of kind 80 has left its place by now, so its pointer may no longer be read;
        // only the other kind is checked through talker.
        if (c.ends) {
            EXPECT_EQ(field_place(owner, ACTOR_PLACE + 1), nullptr) << c.kind << ": ended";
        } else {
            EXPECT_EQ(talker->task.substate, ACTOR_STAND) << c.kind;
        }
        TearDown();
    }
}

// The search for a talk entry looks at 64 entries at most. Index 63 is the 64th and still counts;
// without an end among those the talk opens no balloon, logs one line and gives the player back.
TEST_F(FieldTalk, ATalkListWithoutAnEndInSixtyFourEntriesOpensNoBalloon) {
    const uint16_t fails[3] = {0x401, 1, 0xFFFF}; // flag 0x401 is clear
    const uint16_t marks[3] = {0x402, 1, 0xFFFF};
    struct {
        const char* name;
        int32_t end; // the entry with the null condition list; -1: none within the list
        bool balloon;
    } cases[] = {
        {"the 64th entry ends the list and is taken", 63, true},
        {"no end in 64 entries: no talk entry", -1, false},
    };
    for (const auto& c : cases) {
        SetUp();
        window_disc disc;
        std::vector<field_talk_entry> list(80, field_talk_entry{fails, nullptr, 0, {}});
        if (c.end >= 0) list[(size_t)c.end] = {nullptr, marks, 0, {}};
        // Entry 70 would apply and set flag 0x402 if the search went on beyond its limit, so the
        // clear flag at the end shows that it did not.
        list[70] = {nullptr, marks, 0, {}}; // past the bound: never read as the end
        placements.reserve(4);
        field_actor* p = player_facing(4);
        field_actor* talker = character(5);
        // The character's record is changed after the character is made. This works because the
        // list is looked up through the record when the talk starts.
        placements.back().talk = list.data();
        port_log("test mark");
        confirm();
        battle_run_frames(owner, 2);
        task_object* holder = field_place(&talker->task, 3);
        EXPECT_EQ(holder != nullptr, c.balloon) << c.name;
        int32_t logged = 0;
        // Reads the log from the newest line back to the mark, so lines from earlier cases are not
        // counted. The test for i >= 0 ends the loop even if the mark is no longer in the ring.
        for (int i = log_ring_count() - 1; i >= 0 && strcmp(log_ring_line(i), "test mark") != 0; i--)
            logged += strstr(log_ring_line(i), "talk list without an end in 64 entries") != nullptr;
        EXPECT_EQ(logged, c.balloon ? 0 : 1) << c.name;
        // Where a balloon was opened, its holder is ended so the talk can finish. Where none was,
        // the same six frames must be enough for the talk to end by itself.
        if (holder) holder->set_state(holder, TASK_STATE_END);
        battle_run_frames(owner, 6);
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x402, 1), c.balloon ? 1 : 0) << c.name;
        EXPECT_EQ(talker->task.substate, ACTOR_STAND) << c.name;
        EXPECT_EQ(p->controller, field_pad_control) << c.name << ": the player is given back";
        EXPECT_EQ(field_stage_info.special_move, 0) << c.name;
        TearDown();
    }
}

// For some kinds another character on the map speaks in place of the one addressed. If that one is
// not placed, the addressed character speaks itself, and for a few kinds the button does nothing
// at all.
TEST_F(FieldTalk, AnswerersSpeakForTheirKindAndSomeKindsAreNeverTalkedTo) {
    struct {
        const char* name;
        int32_t kind, answerer; // answerer 0: none placed
        bool talks;
    } cases[] = {
        {"112 is answered by 32", 112, 32, true},
        {"288 is answered by 12", 288, 12, true},
        {"an answerer missing: the character itself", 113, 0, true},
        {"384 is never talked to", 384, 0, false},
        {"386 is never talked to", 386, 0, false},
        {"387 talks", 387, 0, true},
    };
    for (const auto& c : cases) {
        SetUp();
        window_disc disc;
        placements.reserve(4);
        field_actor* p = player_facing(4);
        field_actor* talked = character(c.kind);
        // The answerer stands at (200, 60), away from the player, so it can only be chosen by its
        // kind and not by its position.
        field_actor* answerer = c.answerer ? character(c.answerer, 2, 200, 60) : nullptr;
        confirm();
        field_actor* speaker = answerer ? answerer : talked;
        EXPECT_EQ(speaker->task.substate == ACTOR_TALKING, c.talks) << c.name;
        if (answerer) {
            EXPECT_NE(talked->task.substate, ACTOR_TALKING) << c.name;
        }
        // The player loses its controller only if a talk begins; with a kind that is never talked
        // to it must keep walking freely.
        EXPECT_EQ(p->controller == field_pad_control, !c.talks) << c.name;
        TearDown();
    }
}

// The item and the player act together: the item sets its flag after a delay, the player holds a
// pose, and both are released only once their animations have finished. Each of the three kinds
// sets a flag of its own.
TEST_F(FieldTalk, APickUpSetsItsFlagAfterTwentyTicksAndEndsWhenItsAnimationHasPlayed) {
    struct {
        int32_t kind, flag;
    } cases[] = {{328, 8}, {351, 9}, {352, 10}};
    for (const auto& c : cases) {
        SetUp();
        sound_recorder_install();
        field_actor* p = player_facing(4);
        placements.reserve(4);
        field_actor* item = character(c.kind);
        confirm();
        EXPECT_EQ(item->task.substate, ACTOR_PICK_UP) << c.kind;
        EXPECT_EQ(p->task.substate, ACTOR_TALK_POSE) << c.kind;
        int32_t frames = 0;
        // Counts the frames after the button press until the flag is set. The limit of 60 ends the
        // loop if that never happens, and the upper bound below then reports it.
        while (!gamestate_flags.gamestate_flag_test(c.flag, 1) && frames < 60) {
            battle_run_frames(owner, 1);
            frames++;
        }
        EXPECT_GE(frames, 15) << c.kind << ": not before the twenty ticks";
        EXPECT_LE(frames, 21) << c.kind;
        EXPECT_EQ(item->anim, 84) << c.kind;
        EXPECT_EQ(std::count(recorded_sounds().begin(), recorded_sounds().end(), 0x800446C9u), 1) << c.kind;
        EXPECT_EQ(p->anim, 69) << c.kind;
        EXPECT_EQ(field_stage_info.special_move, 1) << c.kind;
        // Both animations are marked as finished by hand. Until then special_move stays 1 and the
        // item remains in its place, although its flag is already set.
        item->anim_finished = 1;
        p->anim_finished = 1;
        battle_run_frames(owner, 2);
        EXPECT_EQ(field_place(owner, ACTOR_PLACE + 1), nullptr) << c.kind << ": the item has ended";
        EXPECT_EQ(p->task.substate, ACTOR_STAND) << c.kind;
        EXPECT_EQ(p->controller, field_pad_control) << c.kind;
        EXPECT_EQ(field_stage_info.special_move, 0) << c.kind;
        TearDown();
    }
}

std::vector<uint32_t> stopped_sounds;
void record_stop(uint32_t id, int32_t) { stopped_sounds.push_back(id); }

// A flyer can start a talk only while its height is below 0x2000, so 0x1FFF talks and 0x2000 does
// not. A talk takes the controller away, stops the flying sound and holds the flyer in the air;
// the controller comes back when the balloon has closed.
TEST_F(FieldTalk, AFlyerTalksOnlyBelow0x2000AndFliesOnWhenTheBalloonCloses) {
    enum : uint32_t { FLY_SOUND = 0xA0045F4A };
    struct {
        const char* name;
        int32_t height;
        bool talks;
    } cases[] = {
        {"just below 0x2000: talks", 0x1FFF, true},
        {"at 0x2000: flies on", 0x2000, false},
    };
    for (const auto& c : cases) {
        SetUp();
        window_disc disc;
        sound_recorder_install();
        stopped_sounds.clear();
        // Set after the recorder is installed, so that this function is the one in place when the
        // flyer's sound is stopped.
        sound_module.sound_stop = record_stop;
        placements.reserve(4);
        field_actor* p = field_actor_put(owner, ACTOR_PLACE, FIELD_KIND_FLYING, 0, 100, 146);
        p->facing = 4;
        field_actor* talker = character(5);
        battle_run_frames(owner, 1, {PAD_CROSS});
        ASSERT_NE(p->sound, -1) << c.name << ": the flying sound loops";
        // The height is set after the frame that started the sound, because flying changes it;
        // this way the button press is judged at exactly the case's height.
        p->height = c.height;
        // The cross button stays down along with the confirm button. A flyer that does not talk
        // therefore keeps rising in this frame, which the height check below relies on.
        battle_run_frames(owner, 1, {(uint16_t)(CONFIRM_BUTTON | (int32_t)PAD_CROSS)});
        EXPECT_EQ(talker->task.substate == ACTOR_TALKING, c.talks) << c.name;
        if (!c.talks) {
            EXPECT_EQ(p->task.substate, ACTOR_FLY) << c.name;
            EXPECT_EQ(p->controller, field_fly_control) << c.name;
            EXPECT_TRUE(stopped_sounds.empty()) << c.name;
            EXPECT_GT(p->height, c.height) << c.name << ": rising";
            TearDown();
            continue;
        }
        EXPECT_EQ(p->task.substate, ACTOR_GLIDE) << c.name << ": the flyer stands in the air";
        EXPECT_EQ(p->controller, nullptr) << c.name;
        EXPECT_EQ(p->vspeed, 0) << c.name;
        EXPECT_EQ(p->speed, 0) << c.name;
        // Comparing the whole vector shows that the flying sound was stopped exactly once and that
        // nothing else was.
        EXPECT_EQ(stopped_sounds, std::vector<uint32_t>{FLY_SOUND}) << c.name;
        EXPECT_EQ(field_stage_info.special_move, 1) << c.name;
        const int32_t x = p->x, y = p->y;
        // Cross is held during the talk as well. Without a controller the player must not react to
        // it, so height and position stay as they were.
        battle_run_frames(owner, 2, {PAD_CROSS});
        EXPECT_EQ(p->height, c.height) << c.name << ": held in the air while it talks";
        EXPECT_EQ(p->x, x) << c.name;
        EXPECT_EQ(p->y, y) << c.name;
        task_object* holder = field_place(&talker->task, 3);
        ASSERT_NE(holder, nullptr) << c.name;
        auto* balloon = (message_balloon*)field_place(holder, 0);
        ASSERT_NE(balloon, nullptr) << c.name;
        balloon->task.set_state(&balloon->task, TASK_STATE_END);
        battle_run_frames(owner, 6);
        EXPECT_EQ(p->controller, field_fly_control) << c.name << ": the flyer has its controller back";
        EXPECT_EQ(field_stage_info.special_move, 0) << c.name;
        EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x400, 1), 1) << c.name;
        battle_run_frames(owner, 1, {PAD_CROSS});
        EXPECT_EQ(p->task.substate, ACTOR_FLY) << c.name << ": and flies on";
        EXPECT_NE(p->sound, -1) << c.name;
        TearDown();
    }
}

}} // namespace
