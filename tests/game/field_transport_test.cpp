// The transport of map objects of kinds 13 and 14: which of the stage script's sprite tasks it
// takes, the walk to it, the sprite's turn, the glide to the record's point and its length,
// the end with and without a sprite task, and the stage script's routine that maps 0x26C and
// 0x2D4 call first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/fieldstg/fieldstg_80097C00.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// The owner has places 0 to 11. SetUp fills 0 to 3 with actors and sprite() hands out places from
// 4 on, so a test can make at most eight sprite tasks. The map object test puts its own task in
// place 11, so it would collide with an eighth sprite.
enum : int32_t { PLACES = 12, SPRITE_PLAY_FRAMES = 5, WSTAG200_FILE = 466 };
// Frames a test waits at most for a step of the transport or its sprite to end.
enum : int32_t { FRAME_LIMIT = 600 };
enum : uint32_t { SPRITE_SOUND = 0x4001D };

// The defaulted comparison lets a whole vector of calls be checked with one EXPECT_EQ, which
// proves the number and order of the walks as well as their arguments.
struct walk_call {
    int32_t x, y, dir;
    bool operator==(const walk_call&) const = default;
};
std::vector<walk_call> walks;
int32_t resumes;

// Stands in for the actor's walk method. It notes the request and raises walking but never moves
// the actor, so a walk lasts until the test itself clears walking, and a test that cares about the
// position at arrival must set it too.
void record_walk(field_actor* a, int32_t x, int32_t y, int32_t dir) {
    walks.push_back({x, y, dir});
    a->walking = 1;
}
int32_t is_walking(field_actor* a) { return a->walking; }
void record_resume(field_actor*) { resumes++; }

// A stage script's sprite task: in state 2 it plays for a few frames, then goes back to 1.
void sprite_task(task_object* t, void*) {
    if (t->state != FIELD_SPRITE_TASK_ACTIVE) return;
    // The counter advances only while the sprite is active. Dropping back to state 1 is the sign
    // of a finished turn that the transport waits for.
    t->count(t);
    if (t->counter >= SPRITE_PLAY_FRAMES) t->set_state(t, 1);
}

// The hook's calls, with what the move had done when it came.
struct hook_call {
    // Both values are read at the moment of the call. If the move had already begun, event_running
    // would be 1 and the actor would have a controller.
    int32_t event_running;
    bool controller_set;
};
// SetUp does not clear this list as it does walks and resumes, so each test that installs the hook
// clears it itself.
std::vector<hook_call> hook_calls;
// The hook reads this actor without a check, so a test must set it before a move that may call the
// hook.
field_actor* hooked_actor;
// A stage script's routine, as the hook is.
task_object* stage_hook(task_object*) {
    hook_calls.push_back({field_stage_info.event_running, hooked_actor->controller != nullptr});
    return nullptr;
}
// The table pairs an address with a host function, and the null row marks its end. The cast only
// fits the row's common function type.
const host_fn hook_rows[] = {{FIELD_TRANSPORT_HOOK, (void (*)())stage_hook}, {0, nullptr}};

class FieldTransport : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        gfx_module.gfx_reset();
        sound_recorder_install();
        // On map 0x200 the move does not call the stage script's routine, so tests that install no
        // hook can use it.
        gamestate_data.current_map = 0x200;
        field_stage_info.event_running = 0;
        walks.clear();
        resumes = 0;
        owner = field_owner_new(PLACES);
        next_place = 4;
        actor = field_actor_put(owner, 0, 12, 0, 100, 100);
        actor->methods.actor_walk_to = record_walk;
        actor->methods.actor_is_walking = is_walking;
        actor->methods.actor_resume = record_resume;
        actor->controller = nullptr;
        actor->shadow = 1;
        // Starts as a value other than 0 so that the move's reset of the facing can be seen.
        actor->facing = 3;
        partners[0] = field_actor_put(owner, 1, 13, ACTOR_ID_PARTNER_1, 80, 100);
        partners[1] = field_actor_put(owner, 2, 14, ACTOR_ID_PARTNER_2, 60, 100);
        character = field_actor_put(owner, 3, 15, ACTOR_ID_CHARACTER, 40, 100);
        // The map character gets the same controller as the partners, so a transport that gathered
        // more than the two partners would show up on it.
        for (field_actor* a : {partners[0], partners[1], character}) a->controller = field_follow;
    }
    void TearDown() override { field_power_on(); }

    task_object* sprite(int32_t x, int32_t y) {
        task_object* s = task_create_registered(sprite_task, sizeof(task_object), 0, FIELD_SPRITE_TASK_CLASS);
        // A sprite task keeps its position in kind and id: the transport reads x from the one and
        // y from the other.
        s->kind = x;
        s->id = y;
        s->set_state(s, 1);
        field_place(owner, next_place++) = s;
        return s;
    }

    // The transport hangs from the actor's own task, not from the owner. The result is null once
    // the task has ended, so fetch it again after a frame instead of keeping the pointer.
    field_transport* transport() { return (field_transport*)field_place(&actor->task, FIELD_TRANSPORT_PLACE); }

    // One frame of ticks clock units: the transport, then the sprite tasks.
    void frame(int32_t ticks = 1) {
        gfx_module.frame_ticks = ticks;
        // The clock moves before the transport runs, because the spin is taken from it and the
        // tests compare the facing with the same clock value after the frame.
        gfx_module.clock += ticks;
        task_object*& t = field_place(&actor->task, FIELD_TRANSPORT_PLACE);
        // What task_run returns is stored back in the place. This is how the place becomes null
        // after the transport's last run.
        t = heap_objects.task_run(t);
        // Sprites run after the transport. A sprite activated by it therefore plays in the same
        // frame, but the transport notices the end of the turn only one frame later.
        for (int32_t p = 4; p < next_place; p++) heap_objects.task_run(field_place(owner, p));
    }

    bool partners_have(field_actor_controller c) const {
        return partners[0]->controller == c && partners[1]->controller == c;
    }

    // Entries 1 and 2 are the x and y of the glide's end point. A repeated SetUp does not restore
    // changes made here.
    uint16_t record[7] = {0, 400, 300, 0, 0, 0, 0};
    task_object* owner = nullptr;
    field_actor* actor = nullptr;
    field_actor* partners[2] = {};
    field_actor* character = nullptr;
    int32_t next_place = 4;
};

TEST_F(FieldTransport, TheMoveHandsTheActorToTheScriptWalkAndStartsTheTransport) {
    sprite(200, 100);
    // Running is set first so that the change to standing below is the move's doing.
    actor->task.set_substate(&actor->task, ACTOR_RUN);
    actor_record_move(actor, record);
    EXPECT_EQ(actor->controller, field_script_walk);
    EXPECT_EQ(actor->task.substate, ACTOR_STAND);
    EXPECT_EQ(actor->facing, 0);
    EXPECT_EQ(field_stage_info.event_running, 1);
    ASSERT_NE(transport(), nullptr);
    EXPECT_EQ(transport()->actor, actor);
    EXPECT_EQ(transport()->task.cls, 0) << "not registered";
}

// The distance is |dx| + 2|dy| from the actor at (100, 100) to the sprite's own position, without
// the offset of the start point. In the first case 25 beats 2 * 13 = 26, in the second 2 * 14 = 28
// beats 30, and in the third all three give 20, so the first made wins. The search starts from a
// limit of 32768 that a sprite must stay below: 2 * 16384 just reaches it and is refused, while
// 32767 is accepted.
TEST_F(FieldTransport, ItTakesTheNearestSpriteTaskByXPlusTwiceY) {
    struct {
        const char* shows;
        std::vector<std::pair<int32_t, int32_t>> sprites;
        int32_t chosen; // index, -1 none
    } cases[] = {
        {"y counts twice: 13 down is farther than 25 across", {{125, 100}, {100, 113}}, 0},
        {"and 14 down nearer than 30 across", {{130, 100}, {100, 114}}, 1},
        {"the first of equal ones", {{110, 105}, {120, 100}, {90, 95}}, 0},
        {"left and up as well", {{140, 100}, {80, 95}}, 1},
        {"only below 32768", {{100 + 32768, 100}, {100, 100 + 16384}}, -1},
        {"just below", {{100 + 32767, 100}}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        // Each case needs a new owner and actor and the place counter back at 4, or sprites of
        // earlier cases would compete.
        SetUp();
        std::vector<task_object*> made;
        for (const auto& s : k.sprites) made.push_back(sprite(s.first, s.second));
        actor_record_move(actor, record);
        field_transport* t = transport();
        frame();
        if (k.chosen < 0) {
            EXPECT_EQ(field_stage_info.event_running, 0) << "no sprite task: the transport ends at once";
            continue;
        }
        EXPECT_EQ(t->sprite, made[(size_t)k.chosen]);
        // The actor is sent to a point 20 to the right of and 13 below the sprite's position, and
        // the glide starts from there.
        EXPECT_EQ(t->start_x, k.sprites[(size_t)k.chosen].first + 20);
        EXPECT_EQ(t->start_y, k.sprites[(size_t)k.chosen].second + 13);
    }
}

TEST_F(FieldTransport, ItWalksToTheSpriteLetsItPlayAndGlidesTo86FramesAtTwoTicks) {
    task_object* s = sprite(180, 87); // the start point (200, 100)
    actor_record_move(actor, record);
    frame(2);
    frame(2);
    // Two frames have run but the walk was asked for only once; repeating the request every frame
    // would fail here.
    EXPECT_EQ(walks, (std::vector<walk_call>{{200, 100, 0}}));
    EXPECT_TRUE(partners_have(field_gather));
    EXPECT_EQ(character->controller, field_follow) << "a map character is no partner";
    frame(2);
    frame(2);
    EXPECT_EQ(s->state, 1) << "still walking";
    actor->walking = 0;
    // The recorded walk did not move the actor, so its arrival is set by hand. x and y hold 256ths
    // of a pixel and must agree with the pixel fields.
    actor->x = 200 * 256;
    actor->y = 100 * 256;
    actor->pixel_x = 200;
    actor->pixel_y = 100;
    frame(2);
    frame(2);
    EXPECT_EQ(s->state, FIELD_SPRITE_TASK_ACTIVE);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{SPRITE_SOUND});
    for (int32_t n = 0; n < FRAME_LIMIT && s->state == FIELD_SPRITE_TASK_ACTIVE; n++) frame(2);
    ASSERT_NE(s->state, FIELD_SPRITE_TASK_ACTIVE) << "the sprite ends within the frame limit";
    frame(2); // the transport sees the sprite done
    // The substates run 0 for the walk, 1 for the sprite's turn, 2 for the glide and 3 for the
    // end.
    ASSERT_EQ(transport()->task.substate, 2);
    std::vector<int32_t> xs;
    for (int32_t n = 1; n <= 86; n++) {
        frame(2);
        xs.push_back(actor->pixel_x);
        EXPECT_EQ(transport()->task.substate, n < 86 ? 2 : 3) << "the glide ends in its 86th frame, not before: " << n;
        if (n < 86) {
            EXPECT_EQ(actor->shadow, 0) << "frame " << n;
            // The division comes before the mask, so a clock of 18 gives 9 & 7 = 1. At two ticks a
            // frame the actor turns by one of eight directions each frame.
            EXPECT_EQ(actor->facing, gfx_module.clock / 2 & 7) << "it spins with the clock";
            EXPECT_EQ(actor->x, actor->pixel_x * 256);
            EXPECT_EQ(actor->y, actor->pixel_y * 256);
        }
    }
    EXPECT_EQ(actor->pixel_x, 400);
    EXPECT_EQ(actor->pixel_y, 300);
    EXPECT_EQ(actor->x, 400 * 256);
    EXPECT_EQ(actor->y, 300 * 256);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    // xs[42] is the position after 43 of the 86 frames. An even glide would be at 300 there, so
    // the value must lie beyond that.
    EXPECT_GT(xs[42] - 200, (400 - 200) / 2) << "fast at first, slowing down";
    // With whole pixels this means that the step of frame 85 may equal the step of frame 2 but not
    // exceed it.
    EXPECT_LT(xs[84] - xs[83], xs[1] - xs[0] + 1);
    EXPECT_EQ(field_stage_info.event_running, 1);
    EXPECT_EQ(resumes, 0);
    // Arrival and clean-up are separate frames: this one ends the event, resumes the actor and
    // frees the partners, and the next one removes the task. The resume must not happen twice.
    frame(2);
    EXPECT_EQ(field_stage_info.event_running, 0);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(actor->facing, 0);
    EXPECT_EQ(actor->shadow, 1);
    EXPECT_TRUE(partners_have(field_follow));
    frame(2);
    EXPECT_EQ(transport(), nullptr) << "the task has ended";
    EXPECT_EQ(resumes, 1);
}

TEST_F(FieldTransport, AGlideToTheLeftAndUpMovesByTheDistancesBack) {
    sprite(380, 287); // the start point (400, 300)
    record[1] = 100;
    record[2] = 50;
    actor_record_move(actor, record);
    frame(4);
    frame(4);
    actor->walking = 0;
    frame(4);
    frame(4);
    for (int32_t n = 0; n < FRAME_LIMIT && transport()->task.substate == 1; n++) frame(4);
    ASSERT_NE(transport()->task.substate, 1) << "the sprite's turn ends within the frame limit";
    // The distances are kept positive with the direction in separate flags: 400 - 100 = 300 and
    // 300 - 50 = 250. They count from the start point, although this test never moves the actor
    // there from (100, 100).
    EXPECT_EQ(transport()->distance_x, 300);
    EXPECT_EQ(transport()->distance_y, 250);
    EXPECT_EQ(transport()->negative_x, 1);
    EXPECT_EQ(transport()->negative_y, 1);
    frame(4);
    EXPECT_LT(actor->pixel_x, 400);
    EXPECT_LT(actor->pixel_y, 300);
    for (int32_t n = 0; n < FRAME_LIMIT && transport()->task.substate == 2; n++) frame(4);
    ASSERT_NE(transport()->task.substate, 2) << "the glide ends within the frame limit";
    EXPECT_EQ(actor->pixel_x, 100);
    EXPECT_EQ(actor->pixel_y, 50);
}

TEST_F(FieldTransport, ASpriteTaskThatEndsDuringTheWalkIsLeftAloneAndTheGlideFollows) {
    task_object* s = sprite(180, 87);
    actor_record_move(actor, record);
    frame(2);
    frame(2);
    ASSERT_EQ(transport()->task.substate, 0) << "walking";
    task_destroy(s);
    // frame() runs whatever is in the sprite places, so the destroyed task must be taken out by
    // hand.
    field_place(owner, 4) = nullptr;
    actor->walking = 0;
    recorded_sounds().clear();
    for (int32_t n = 0; n < FRAME_LIMIT && transport()->task.substate < 3; n++) frame(2);
    ASSERT_EQ(transport()->task.substate, 3) << "the glide ends within the frame limit";
    EXPECT_TRUE(recorded_sounds().empty()) << "no sprite plays";
    frame(2);
    EXPECT_EQ(field_stage_info.event_running, 0) << "the transport finished";
    EXPECT_EQ(actor->pixel_x, record[1]);
    EXPECT_EQ(actor->pixel_y, record[2]);
    EXPECT_EQ(resumes, 1);
}

TEST_F(FieldTransport, WithoutASpriteTaskItEndsAtOnceWhereTheActorStands) {
    actor_record_move(actor, record);
    ASSERT_EQ(field_stage_info.event_running, 1);
    frame();
    EXPECT_EQ(field_stage_info.event_running, 0);
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(walks.empty());
    EXPECT_EQ(actor->pixel_x, 100);
    EXPECT_EQ(actor->pixel_y, 100);
    EXPECT_EQ(actor->shadow, 1);
    EXPECT_TRUE(partners_have(field_follow));
    frame();
    EXPECT_EQ(transport(), nullptr);
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(recorded_sounds().empty());
}

TEST_F(FieldTransport, Maps26CAnd2D4CallTheStageScriptsRoutineFirst) {
    overlay_load(2, WSTAG200_FILE, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    overlay_rows rows{"WSTAG200", hook_rows};
    hooked_actor = actor;
    struct {
        int32_t map;
        size_t calls;
    } cases[] = {{0x26C, 1}, {0x2D4, 1}, {0x26D, 0}, {0x2D3, 0}, {0x200, 0}};
    // The neighbouring maps 0x26D and 0x2D3 show that the two map numbers are matched exactly and
    // not as a range.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.map);
        hook_calls.clear();
        gamestate_data.current_map = k.map;
        field_stage_info.event_running = 0;
        actor->controller = nullptr;
        actor_record_move(actor, record);
        ASSERT_EQ(hook_calls.size(), k.calls);
        if (k.calls) {
            EXPECT_EQ(hook_calls[0].event_running, 0) << "before the move";
            EXPECT_FALSE(hook_calls[0].controller_set);
        }
        // With no sprite task the transport finishes in the first frame and leaves its place in
        // the second, so the next case starts with none running.
        frame();
        frame();
    }
}

TEST_F(FieldTransport, AMapObjectOfKind13UnderThePlayerStartsItAndOnMap26CCallsTheRoutine) {
    enum : int32_t { MAP_FILE = 700 };
    overlay_load(2, WSTAG200_FILE, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    overlay_rows rows{"WSTAG200", hook_rows};
    hooked_actor = actor;
    hook_calls.clear();
    gamestate_data.current_map = 0x26C;
    memset(&field_map_data_open, 0, sizeof field_map_data_open);
    // Attribute 1 around the player: object 1 of the table.
    std::vector<uint8_t> pixels(128 * 128);
    // The marked square covers 96 to 103 both ways and so contains the actor's position (100,
    // 100).
    for (int32_t y = 96; y < 104; y++)
        for (int32_t x = 96; x < 104; x++) pixels[(size_t)(y * 128 + x)] = 1;
    battle_file_serve(MAP_FILE, entry_file({{0}, map_data_entry_build(1, 1, pixels)}));
    // The file number goes in the upper 16 bits and the entry within the file in the lower ones.
    // Entry 0 of the served file is a filler, and the map data is entry 1.
    field_map_data[MAP_OBJECT_SLOT] = MAP_FILE << 16 | 1;
    map_object none{}, move{};
    none.flag_a = none.flag_b = move.flag_a = move.flag_b = MAP_OBJECT_NO_FLAG;
    none.kind = 5;
    move.kind = 13;
    move.p[1] = 400;
    move.p[2] = 300;
    // field_stage_info only points into this vector, so it must stay alive and unchanged while the
    // frames run.
    std::vector<uint8_t> objects = map_objects_build({none, move});
    field_stage_info.map_objects = objects.data();
    field_place(owner, 11) = field_map_objects_new(0);
    battle_run_frames(owner, 2);
    ASSERT_NE(transport(), nullptr);
    EXPECT_EQ(transport()->record[1], 400);
    EXPECT_EQ(transport()->record[2], 300);
    // There is no sprite task here, so the transport's own first run would already set this back
    // to 0. The value 1 shows it started but has not yet run.
    EXPECT_EQ(field_stage_info.event_running, 1);
    EXPECT_EQ(hook_calls.size(), 1u);
}

}} // namespace
