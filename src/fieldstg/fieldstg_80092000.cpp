// The field's actors: the player under pad control (walking, running, climbing, drops, doors,
// flying and talk), the partners on the player's trail, the map's characters with their talk
// lists and scripted walks, and the movement and collision routines of the field's tables.
#include "src/fieldstg/fieldstg_80092000.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_8008B770.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/main/cdload.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

// Runs one task per actor of a field map. On a frame the task calls the actor's controller (pad,
// flight, trail, script walk or hanging), which picks a sub-state and a facing; run_substate then
// moves the actor and sets its animation, and the pixel position is worked out after that. Outside
// callers work through the method table, which swaps controllers and sub-states. Climbs, drops,
// talks, digs and slides raise the shared flag field_stage_info.special_move, and their ends must
// lower it. Partners replay positions recorded from the player, and collision reads character
// boxes cached per frame.
GAME_DATA(fieldstg) int32_t field_walk_rows[FIELD_WALK_ROWS][FIELD_FACINGS][2] = {
    {{0, 2048}, {-2896, 1448}, {-4096, 0}, {-2896, -1448}, {0, -2048}, {2896, -1448}, {4096, 0}, {2896, 1448}},
};
// The upper 16 bits of an entry are the file that must be loaded before the actor starts; an entry
// of 0 means the actor has no sprite.
GAME_BSS(fieldstg) int32_t field_actor_sprite_entries[FIELD_ACTOR_KINDS];
GAME_BSS(fieldstg) uint8_t field_actor_sizes[FIELD_ACTOR_KINDS];
// One bit per ground type already reported, so that field_walk_vector logs a type without a walk
// row once and not on every step.
GAME_BSS(fieldstg) uint16_t field_grounds_logged;
// A sheet table with its own record count, used as the bound when the sheets do not lie in a
// loaded file.
GAME_BSS(fieldstg) field_sheet_table field_counted_sheets;

// Indexed by the direction bits up 1, right 2, down 4, left 8. Facings run from 0 (down) through 2
// (left), 4 (up) and 6 (right), odd ones being diagonals: up and right give index 3, facing 5.
// Opposite directions held together fall to 0.
const uint8_t field_pad_facings[16] = {0, 4, 6, 5, 0, 0, 7, 0, 2, 3, 0, 0, 1, 0, 0, 0};
// Pixel offsets to the point about 16 pixels ahead, where talk and digging look; a diagonal uses
// 11 on both axes to keep nearly the same distance.
const int8_t field_facing_points[FIELD_FACINGS][2] = {{0, 16},  {-11, 11}, {-16, 0}, {-11, -11},
                                                      {0, -16}, {11, -11}, {16, 0},  {11, 11}};
// Pixel offset from the actor, then the side on which the probe lies. The push is subtracted from
// the position, so a blocked probe on the left (-1) moves the actor right.
const field_probe field_probes[FIELD_PROBES] = {
    {-6, -8, 0, -1}, {6, -8, 0, -1}, {8, -6, 1, 0},  {8, 6, 1, 0},   {6, 8, 0, 1},  {-6, 8, 0, 1},
    {-8, 6, -1, 0},  {-8, -6, -1, 0}, {0, -8, 0, -1}, {8, 0, 1, 0},   {0, 8, 0, 1},  {-8, 0, -1, 0},
    {8, -8, 1, -1},  {8, 8, 1, 1},   {-8, 8, -1, 1}, {-8, -8, -1, -1},
};
// The probe straight ahead comes first, then its neighbours on both sides. Facing 0 (down) tests
// probe 10 at (0, 8), then 5, 4, 6 and 3 along the lower edge and corners. Nothing behind the
// actor is tested.
const uint8_t field_probes_by_facing[FIELD_FACINGS][FIELD_PROBES_PER_FACING] = {
    {10, 5, 4, 6, 3}, {14, 6, 5, 7, 4}, {11, 7, 6, 0, 5}, {15, 7, 0, 6, 1},
    {8, 0, 1, 7, 2},  {12, 2, 1, 3, 0}, {9, 2, 3, 1, 4},  {13, 3, 4, 2, 5},
};

namespace {

enum : int32_t {
    ACTOR_ALIVE = 1, // the task's state while the actor lives
    SPEED_60HZ = 1024,
    // 1228 is 1024 * 60 / 50 rounded down, so an actor covers nearly the same distance per second
    // at either rate. The flying speeds 512 and 614 are paired the same way.
    SPEED_50HZ = 1228,
    FLY_TOP_SPEED_60HZ = 512,
    FLY_TOP_SPEED_50HZ = 614,
    FLY_ACCELERATION = 8,
    DRAW_LEVEL_DEFAULT = 4,
    NEW_MAP_FLYING_HEIGHT = 0x3000,
    BALLOON_PLACE = 3,
    COMPANION_LAST_MAP = 0x2D6,
    // Positions, heights of walls and climb offsets are kept in 1/256 pixel; the pixel_x and
    // pixel_y fields are whole pixels.
    PIXEL = 256,
    SIDE_STEP = 16 * PIXEL,
    CLIMB_CLEARANCE = 24 * PIXEL,
    DROP_FALL = 3 * PIXEL,
    // First read places in the trail ring, whose writing starts at 0. A lower start means a longer
    // delay, so the partners follow nine recorded steps apart.
    TRAIL_PARTNER_1 = 55,
    TRAIL_PARTNER_2 = 46,
    TRAIL_PARTNER_3 = 37,
    SPOT_REACH = FIELD_SPOT_REACH,
    PICK_UP_TICKS = 20,
    SLIDE_END_TICKS = 30,
    BOX_CHARACTERS = 30,
    PAD_CONFIRM = PAD_CIRCLE,
    // story flags
    FLAG_TALK_REQUEST = 0x12,
    FLAG_TALK_ONLY = 0x8004,
    // flying
    FLY_RISE_STEP = 4,
    FLY_RISE_MAX = 128,
    FLY_SINK_MAX = -192,
    FLY_LOW = 0x1800,
    FLY_HIGH = 0x7000,
    FLY_TALK_BELOW = 0x2000,
};

// Animation numbers.
enum : int32_t {
    ANIM_STAND = 1,
    ANIM_WALK = 4,
    ANIM_RUN = 5,
    ANIM_STOP = 6,
    ANIM_DIG = 8,
    ANIM_DROP = 22,
    ANIM_DROP_LAND = 23,
    ANIM_DROP_FALL = 24,
    ANIM_DROP_DOWN = 25,
    ANIM_CLIMB_UP = 26,
    ANIM_CLIMB_DOWN = 27,
    ANIM_GRAB = 28,
    ANIM_GET_OFF_TOP = 29,
    ANIM_SWING = 30,
    ANIM_GET_OFF_FOOT = 31,
    ANIM_HANG = 32,
    ANIM_ANSWER = 65,
    ANIM_TALK_POSE = 69,
    ANIM_PICK_UP = 84,
};

constexpr uint32_t STEP_SOUND = 0x8004583C;
constexpr uint32_t SLOW_STEP_SOUND = 0x80045FCB;
constexpr uint32_t CLIMB_DOWN_SOUND = 0x800458BD;
constexpr uint32_t LANDING_SOUND = 0x8004593E;
constexpr uint32_t ANSWER_SOUND = 0x80045DC7;
constexpr uint32_t PICK_UP_SOUND = 0x800446C9;
constexpr uint32_t SLIDE_SOUND = 0xA064683C;
constexpr uint32_t FLY_SOUND = 0xA0045F4A;

const int32_t partner_ids[] = {ACTOR_ID_PARTNER_1, ACTOR_ID_PARTNER_2, ACTOR_ID_PARTNER_3};

// A character talked to and the kind that answers for it.
struct answerer_pair {
    // The kind on the right answers if such an actor is on the map; otherwise the character itself
    // does.
    int16_t kind, answerer;
};
const answerer_pair answerer_pairs[] = {
    {112, 32},  {113, 36},  {219, 20},  {220, 206}, {221, 41},  {222, 40},  {223, 42},  {224, 25},
    {225, 51},  {256, 52},  {268, 267}, {270, 157}, {271, 158}, {284, 75},  {288, 12},
};

bool is_partner(const field_actor* a) {
    return a->task.id == ACTOR_ID_PARTNER_1 || a->task.id == ACTOR_ID_PARTNER_2 || a->task.id == ACTOR_ID_PARTNER_3;
}
bool is_player(const field_actor* a) { return a->task.id == ACTOR_ID_PLAYER; }

bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Characters that answer with animation 65 at the player and end after the talk.
bool answers_at_player(int32_t kind) {
    return kind == 33 || in_range(kind, 77, 87) || in_range(kind, 340, 344) || kind == 347;
}
bool never_talked_to(int32_t kind) { return in_range(kind, 384, 386); }
bool is_pick_up(int32_t kind) { return kind == 328 || kind == 351 || kind == 352; }
bool has_no_shadow(int32_t kind) { return kind == 130 || kind == 131 || kind == 287; }
bool does_not_turn(int32_t kind) { return kind == 40 || kind == 41 || kind == 42 || kind == 62 || kind == 282; }

int32_t ticks() { return gfx_module.gfx_frame_ticks(); }
uint16_t held() { return pad_state.pad_held(0); }
uint16_t pressed() { return pad_state.pad_pressed(0); }

field_actor* find_actor(int32_t id) {
    return (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, id);
}

void set_sub(field_actor* a, int32_t sub) { a->task.set_substate(&a->task, sub); }
// Moves into the sub-state unless the actor is already in it.
void enter(field_actor* a, int32_t sub) {
    // Controllers ask for the same sub-state frame after frame while a button is held; setting it
    // again each time would restart its animation.
    if (a->task.substate != sub) set_sub(a, sub);
}
// A new facing: the animation takes its image again.
void set_facing(field_actor* a, int32_t facing) {
    if (a->facing != facing) a->refresh = 1;
    a->facing = facing;
}
void set_anim(field_actor* a, int32_t anim) {
    a->anim = anim;
    a->frame_index = 0;
    a->frame_timer = 0;
    // Must be cleared with the new number: many sub-states wait on this flag and would end at once
    // on the last animation's finish.
    a->anim_finished = 0;
}
// The first frame of a sub-state: its animation and shadow (1 on, 0 off, -1 kept).
bool entering(field_actor* a, int32_t anim, int32_t shadow) {
    // Step 0 marks a sub-state that has just been set. The next_step below leaves it, so the setup
    // runs once, and callers use the true result for their own one-time work.
    if (a->task.step != 0) return false;
    if (anim >= 0) set_anim(a, anim);
    if (shadow == 1) field_actor_shadow_on(a);
    if (shadow == 0) a->shadow = 0;
    a->task.next_step(&a->task);
    return true;
}

void stop_loop(field_actor* a) {
    if (a->sound == -1) return;
    // Stopping needs the id the loop was started with, and the field keeps just the handle, so the
    // id is worked out from whether the actor flies.
    sound_module.sound_stop(a->flying ? FLY_SOUND : SLIDE_SOUND, a->sound);
    a->sound = -1;
}
void start_loop(field_actor* a, uint32_t id) {
    // An actor holds one loop at a time. While one is playing a further call does nothing, so
    // field_fly_control may ask on every frame.
    if (a->sound == -1) a->sound = (int16_t)sound_module.sound_play(id);
}

void give_partners(field_actor_controller controller) {
    // Partners that are not on the map are skipped.
    for (int32_t id : partner_ids)
        if (field_actor* p = find_actor(id)) p->controller = controller;
}

void stand_with_pad(field_actor* a) {
    set_sub(a, ACTOR_STAND);
    a->controller = field_pad_control;
    a->climb_offset = 0;
}

void step(field_actor* a, int32_t speed) {
    // The ground is sampled at the pixel position of the last update, before this step moves the
    // actor.
    const int32_t point[2] = {a->pixel_x, a->pixel_y};
    int32_t v[2];
    field_walk_vector(point, speed, a->facing, v);
    a->x += v[0];
    a->y += v[1];
}

bool collides_here() {
    return gamestate_data.funcs.gamestate_current_map() != FIELD_NO_COLLISION_MAP;
}

// The step sound and encounter step of a running or flying player, on every 8th frame.
void running_steps(field_actor* a, bool encounters) {
    int32_t n = a->task.counter;
    // The slow kind has its own sound at a quarter of the usual rate. A flyer makes no step sound,
    // yet still counts for encounters below.
    if (a->task.kind == FIELD_KIND_SLOW) {
        if (n % 32 == 0) sound_module.sound_play(SLOW_STEP_SOUND);
    } else if (a->task.kind != FIELD_KIND_FLYING && n % 8 == 0) {
        sound_module.sound_play(STEP_SOUND);
    }
    if (encounters && n % 8 == 0) field_encounter_funcs.field_encounter_step();
}

void fly_move(field_actor* a) {
    int32_t v[2];
    // Flight takes the flat vector and ignores the ground type, so slopes and stopping ground do
    // not bend or hold a flyer.
    field_dir_vector(a->speed, a->facing, v);
    a->x += v[0];
    a->y += v[1];
    // Tested on every map: the exception of map 0x22D belongs to the running step alone.
    field_player_collide(a);
}

// Partners are placed by their controller; only the player and characters move themselves.
bool moves_itself(const field_actor* a) { return !is_partner(a); }

void sub_walk(field_actor* a) {
    entering(a, ANIM_WALK, 1);
    // A quarter of the running speed: 1024 / 4 = 256, one pixel sideways per call on flat ground.
    // Script walks use this sub-state too, and no collision test or encounter step is made here.
    if (moves_itself(a)) step(a, a->speed / 4);
    if (is_player(a) && a->task.counter % 32 == 0) sound_module.sound_play(STEP_SOUND);
    a->task.count(&a->task);
}

void sub_run(field_actor* a) {
    entering(a, ANIM_RUN, 1);
    if (moves_itself(a)) step(a, a->speed);
    if (is_player(a)) {
        running_steps(a, true);
        // Collision comes after the step because it works by pushing the actor back out of what it
        // has just entered.
        if (collides_here()) field_player_collide(a);
    }
    a->task.count(&a->task);
}

void sub_door(field_actor* a) {
    // A flyer keeps its present animation (-1); others run.
    entering(a, a->flying ? -1 : ANIM_RUN, -1);
    field_stage_info.special_move = 1;
    // No collision test follows, so the actor can pass through the doorway, and the steps below
    // are told not to count for encounters.
    if (moves_itself(a)) step(a, a->speed);
    if (is_player(a)) running_steps(a, false);
    a->task.count(&a->task);
}

// The actor moves to the wall's foot; the climb offset, the wall's height since the climb
// began, keeps it drawn at the wall's top, where it hangs once the swing has played.
void sub_swing_over(field_actor* a) {
    if (entering(a, ANIM_SWING, 0)) {
        a->x += a->climb_side == 0 ? -SIDE_STEP : SIDE_STEP;
        // With a wall of 40 pixels, y grows by 64 while climb_offset is already 40, so the actor
        // is drawn 24 pixels below where it stood. sub_get_off_top takes back exactly these two
        // moves.
        a->y += a->wall_height + CLIMB_CLEARANCE;
        field_camera_follow(0, FIELD_KIND_PLAYER);
    }
    if (a->anim_finished) {
        set_sub(a, ACTOR_HANG);
        field_actor_shadow_on(a);
    }
}

// While the player hangs or climbs: up held climbs up, else down held climbs down, else it
// hangs still. Getting off is left to its own sub-state.
void hang_control(field_actor* a) {
    // The controller stays in place while the player gets off, so without this test a held button
    // would pull it back from the get-off animation onto the wall. It relies on the hang and climb
    // sub-states being neighbours in number.
    if (!in_range(a->task.substate, ACTOR_HANG, ACTOR_CLIMB_DOWN)) return;
    const uint16_t h = held();
    enter(a, h & PAD_UP ? ACTOR_CLIMB_UP : h & PAD_DOWN ? ACTOR_CLIMB_DOWN : ACTOR_HANG);
}

void sub_hang(field_actor* a) {
    // special_move_start left the player without a controller; from here the pad works again, but
    // for climbing alone.
    if (entering(a, ANIM_HANG, -1)) a->controller = hang_control;
}

void sub_climb_up(field_actor* a) {
    entering(a, ANIM_CLIMB_UP, -1);
    a->climb_offset += PIXEL;
    if (a->climb_offset >= a->wall_height) {
        // Cut to the exact wall height, which sub_get_off_top subtracts from y when it drops the
        // offset; an overshoot would show as a jump.
        a->climb_offset = a->wall_height;
        set_sub(a, ACTOR_GET_OFF_TOP);
    }
}

void sub_climb_down(field_actor* a) {
    entering(a, ANIM_CLIMB_DOWN, -1);
    // Tested before the count, so the sound comes on the first call and then once per 16 counts.
    if (a->task.counter % 16 == 0) sound_module.sound_play(CLIMB_DOWN_SOUND);
    a->task.count(&a->task);
    a->climb_offset -= PIXEL;
    if (a->climb_offset <= 0) {
        a->climb_offset = 0;
        set_sub(a, ACTOR_GET_OFF_FOOT);
    }
}

void climb_ended(field_actor* a) {
    // Undoes special_move_start: the pad for the player, the trail for the partners, and the flag
    // lowered. It also zeroes climb_offset, so y must be the true place on the ground around this
    // call.
    stand_with_pad(a);
    give_partners(field_follow);
    field_stage_info.special_move = 0;
}

void sub_get_off_top(field_actor* a) {
    entering(a, ANIM_GET_OFF_TOP, 0);
    if (!a->anim_finished) return;
    // The actor's real place has been the wall's foot all along. Now it moves to the top, in the
    // direction opposite to the swing.
    a->x += a->climb_side == 0 ? SIDE_STEP : -SIDE_STEP;
    a->y -= CLIMB_CLEARANCE + a->wall_height;
    climb_ended(a);
    field_actor_shadow_on(a);
    field_camera_follow(0, FIELD_KIND_PLAYER);
}

void sub_get_off_foot(field_actor* a) {
    entering(a, ANIM_GET_OFF_FOOT, -1);
    if (!a->anim_finished) return;
    climb_ended(a);
    a->facing = 0;
}

void sub_drop(field_actor* a) {
    switch (a->task.step) {
    case 0:
        entering(a, ANIM_DROP, 0);
        // entering has already moved on to step 1, so this shift happens once.
        a->x += a->climb_side == 0 ? -SIDE_STEP : SIDE_STEP;
        // y goes down by the whole depth while climb_offset still equals it, so the drawn height
        // stays the same and the fall comes from shrinking the offset.
        a->y += a->wall_height;
        break;
    case 1:
        if (!a->anim_finished) break;
        set_anim(a, ANIM_DROP_LAND);
        field_actor_shadow_on(a);
        a->task.next_step(&a->task);
        break;
    case 2:
        // Three pixels per call. A 60-pixel drop lands on the 20th call; the falling animation
        // starts on the 9th, when 27 pixels are behind it and the limit of 24 is passed.
        a->climb_offset -= DROP_FALL;
        if (a->climb_offset <= 0) {
            a->climb_offset = 0;
            set_anim(a, ANIM_DROP_DOWN);
            sound_module.sound_play(LANDING_SOUND);
            // The landing waits in step 4; there is no case 3.
            a->task.set_step(&a->task, 4);
        } else if (a->anim != ANIM_DROP_FALL && a->wall_height - a->climb_offset > CLIMB_CLEARANCE) {
            set_anim(a, ANIM_DROP_FALL);
        }
        break;
    case 4:
        // Landed: the player walks on once the landing has played.
        if (a->anim_finished) climb_ended(a);
        break;
    default: break;
    }
}

// The balloon's style from the anchor's screen position and facing.
int32_t balloon_style(const field_actor* anchor) {
    int32_t x, y;
    field_screen_position(anchor, &x, &y);
    // An anchor that faces up (3 to 5) counts as low on the screen only below 171. At x 200 and y
    // 150 it gets style 1 when facing up, but style 0 when facing down.
    int32_t threshold = (anchor->facing >= 3 && anchor->facing <= 5) ? 171 : 120;
    if (x > 159) return y > threshold ? 0 : 1;
    return y > threshold ? 2 : 3;
}

// Changed from the console, which read on until a null condition list: a list without one
// within FIELD_TALK_ENTRIES_MAX entries gives no entry.
const field_talk_entry* talk_entry_of(const field_actor* a) {
    const field_talk_entry* e = a->placement ? a->placement->talk : nullptr;
    if (!e) return nullptr;
    // The first entry whose conditions hold wins, so the order of the list is its priority. An
    // entry without conditions fits in any case and ends the search.
    for (int32_t n = 0; n < FIELD_TALK_ENTRIES_MAX; n++, e++)
        if (!e->conditions || gamestate_flags.gamestate_flag_test_list(e->conditions)) return e;
    port_log("field: actor kind %d: talk list without an end in %d entries: no talk", a->task.kind,
             (int32_t)FIELD_TALK_ENTRIES_MAX);
    return nullptr;
}

void sub_talking(field_actor* a) {
    // The character runs this sub-state, and talk_partner is the player who spoke to it.
    field_actor* partner = a->talk_partner;
    if (a->task.step == 0) {
        const field_talk_entry* entry = talk_entry_of(a);
        // The flags of the chosen entry are kept now and set only when the balloon has gone, so
        // they cannot change which text this talk shows.
        a->talk_result = entry ? entry->flags : nullptr;
        field_actor* anchor = a;
        if (answers_at_player(a->task.kind)) {
            set_anim(a, ANIM_ANSWER);
            sound_module.sound_play(ANSWER_SOUND);
            anchor = partner;
        } else {
            // Turns to face the speaker: a player facing 2 (left) makes the character face 6
            // (right).
            if (!a->no_turn && partner) set_facing(a, (partner->facing + 4) % 8);
            // A character without a sprite has nothing to hang a balloon on, so it goes to the
            // player.
            if (a->anim_entry == 0) anchor = partner;
        }
        if (entry && anchor) {
            const uint8_t* texts = cdload_module.cdload_load_file(field_stage_info.text_file);
            // The balloon sits in a child place of the character's task, and that place is what
            // the following frames watch.
            field_place(&a->task, BALLOON_PLACE) = field_balloon_new(anchor, texts, entry->message, balloon_style(anchor));
        }
        a->task.next_step(&a->task);
        return;
    }
    // The talk lasts as long as the place is taken. If no entry was found nothing was put there,
    // and the talk ends on the next run, giving control back.
    if (field_place(&a->task, BALLOON_PLACE)) return;
    if (answers_at_player(a->task.kind))
        a->task.set_state(&a->task, TASK_STATE_END);
    else
        set_sub(a, ACTOR_STAND);
    if (partner) {
        if (partner->flying) {
            // field_talk took the controller away; the player gets back the one that suits how it
            // moves.
            partner->controller = field_fly_control;
        } else {
            partner->controller = field_pad_control;
            partner->climb_offset = 0;
        }
    }
    if (a->talk_result) gamestate_flags.gamestate_flag_set_list(a->talk_result);
    field_stage_info.special_move = 0;
}

void sub_talk_pose(field_actor* a) {
    // The player's half of a pick-up. Control is off until the pose has played, while the thing
    // picked up runs sub_pick_up by itself.
    if (entering(a, ANIM_TALK_POSE, -1)) {
        field_stage_info.special_move = 1;
        a->controller = nullptr;
    }
    if (!a->anim_finished) return;
    stand_with_pad(a);
    field_stage_info.special_move = 0;
}

void sub_pick_up(field_actor* a) {
    if (a->task.step == 0) {
        // Waits for 20 ticks of elapsed time, not 20 calls, before the thing reacts to the
        // player's pose.
        a->task.counter += ticks();
        if (a->task.counter < PICK_UP_TICKS) return;
        set_anim(a, ANIM_PICK_UP);
        sound_module.sound_play(PICK_UP_SOUND);
        // Kinds 328, 351 and 352 set flags 8, 9 and 10; is_pick_up must stay in step with this
        // choice, as any other kind would set 10.
        int32_t flag = a->task.kind == 328 ? 8 : a->task.kind == 351 ? 9 : 10;
        gamestate_flags.gamestate_flag_set(flag, 1);
        a->task.next_step(&a->task);
        return;
    }
    if (a->anim_finished) a->task.set_state(&a->task, TASK_STATE_END);
}

int32_t fly_top_speed() { return records_60hz ? FLY_TOP_SPEED_60HZ : FLY_TOP_SPEED_50HZ; }

void sub_fly(field_actor* a) {
    // Speed starts from 0 each time flight is entered, also out of a glide. At 8 per call the 60
    // Hz top speed of 512 is reached after 64 calls.
    if (entering(a, ANIM_WALK, 1)) a->speed = 0;
    a->speed = std::min(a->speed + FLY_ACCELERATION, fly_top_speed());
    fly_move(a);
    running_steps(a, true);
    a->task.count(&a->task);
}

void sub_glide(field_actor* a) {
    entering(a, ANIM_STAND, 1);
    // Loses 8 per call and stops at 0, so a released flyer drifts on for a while. Gliding makes no
    // encounter steps.
    a->speed = std::max(a->speed - FLY_ACCELERATION, 0);
    fly_move(a);
}

void sub_slide(field_actor* a) {
    // The loop is started once on entry and runs until sub_slide_end stops it.
    if (entering(a, ANIM_STAND, -1)) start_loop(a, SLIDE_SOUND);
    field_stage_info.special_move = 1;
    if (moves_itself(a)) step(a, a->speed);
}

void sub_slide_end(field_actor* a) {
    // Runs on each call of the wait, but after the first the handle is -1 and nothing happens.
    stop_loop(a);
    a->task.counter += ticks();
    if (a->task.counter < SLIDE_END_TICKS) return;
    stand_with_pad(a);
    // The slide is over: a flag left set would keep the menu and the encounters off.
    field_stage_info.special_move = 0;
}

void run_substate(field_actor* a) {
    switch (a->task.substate) {
    case ACTOR_STAND: entering(a, ANIM_STAND, 1); break;
    case ACTOR_WALK: sub_walk(a); break;
    case ACTOR_RUN: sub_run(a); break;
    case ACTOR_STOP: entering(a, ANIM_STOP, -1); break;
    case ACTOR_DOOR_WALK: sub_door(a); break;
    case ACTOR_HANG: sub_hang(a); break;
    case ACTOR_CLIMB_UP: sub_climb_up(a); break;
    case ACTOR_CLIMB_DOWN: sub_climb_down(a); break;
    case ACTOR_GRAB_FROM_FOOT:
        entering(a, ANIM_GRAB, -1);
        if (a->anim_finished) set_sub(a, ACTOR_HANG);
        break;
    case ACTOR_SWING_OVER: sub_swing_over(a); break;
    case ACTOR_GET_OFF_TOP: sub_get_off_top(a); break;
    case ACTOR_GET_OFF_FOOT: sub_get_off_foot(a); break;
    case ACTOR_DROP: sub_drop(a); break;
    // Nothing moves or animates the actor here, and gauge_game has taken its controller away.
    case ACTOR_GAUGE_GAME: break;
    case ACTOR_DIG: entering(a, ANIM_DIG, -1); break;
    case ACTOR_TALKING: sub_talking(a); break;
    case ACTOR_FLY: sub_fly(a); break;
    case ACTOR_GLIDE: sub_glide(a); break;
    case ACTOR_TALK_POSE: sub_talk_pose(a); break;
    case ACTOR_PICK_UP: sub_pick_up(a); break;
    case ACTOR_SLIDE: sub_slide(a); break;
    case ACTOR_SLIDE_END: sub_slide_end(a); break;
    default:
        // set_pose parks an actor in ACTOR_NOTHING. No entering call is made for it, so the
        // animation chosen there is not replaced by a sub-state's own.
        if (a->task.substate == ACTOR_NOTHING || in_range(a->task.substate, 6, 63)) field_actor_shadow_on(a);
        break;
    }
}

// Map characters' boxes, cached once per frame for the collision probes; emptied when an actor
// is created, so that a new map's first frame does not see the last map's boxes.
struct character_box {
    int32_t x, y, half_w, half_h;
};
struct box_cache {
    // Needed besides the clock, since a clock of 0 could otherwise match an empty cache.
    int32_t filled; // 0 until the first frame's boxes are taken
    int32_t clock;
    int32_t count;
    character_box boxes[BOX_CHARACTERS];
};
GAME_BSS(fieldstg) box_cache field_boxes;

bool in_box(const character_box& b, const int32_t* p) {
    // The edges count as inside, so a box of half size 0 still holds its own centre point.
    return p[0] >= b.x - b.half_w && p[0] <= b.x + b.half_w && p[1] >= b.y - b.half_h && p[1] <= b.y + b.half_h;
}

void cache_boxes() {
    int32_t clock = gfx_module.gfx_frame_clock();
    // The first probe of a frame fills the cache and the later ones share it. A character that
    // moves afterwards in the same frame is seen at its new place on the next.
    if (field_boxes.filled && field_boxes.clock == clock) return;
    field_boxes.filled = 1;
    field_boxes.clock = clock;
    field_boxes.count = 0;
    // The search for the next object takes no argument and goes on from this one, so no other
    // search may be started inside the loop. Characters beyond the first 30 live ones get no box
    // here.
    for (auto* t = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, ACTOR_ID_CHARACTER);
         t && field_boxes.count < BOX_CHARACTERS;
         t = (field_actor*)heap_objects.heap_objects_next()) {
        // A character that has ended (a pick-up, an answerer after its talk) blocks no more.
        if (t->task.state != ACTOR_ALIVE) continue;
        // Boxes are half as high as they are wide: a half size of 12 reaches 12 pixels to the
        // sides and 6 up and down.
        field_boxes.boxes[field_boxes.count++] = {t->pixel_x, t->pixel_y, t->half_size, t->half_size / 2};
    }
}

bool near_spot(const int32_t* p, int32_t reach) {
    // Any spot within reach on both axes counts, so the area is a square. A map without a spots
    // object has none.
    auto* s = (field_spots*)heap_objects.heap_objects_find(FIELD_SPOTS_CLASS, -1, -1);
    if (!s) return false;
    for (int32_t n = 0; n < s->count; n++)
        if (std::abs(p[0] - s->spots[n].x) <= reach && std::abs(p[1] - s->spots[n].y) <= reach) return true;
    return false;
}

void facing_point_of(const field_actor* a, int32_t* out) {
    out[0] = a->pixel_x + field_facing_points[a->facing & 7][0];
    out[1] = a->pixel_y + field_facing_points[a->facing & 7][1];
}

// The first map character in state 1 whose box holds the point.
field_actor* character_at(const int32_t* point) {
    for (auto* t = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, ACTOR_ID_CHARACTER); t;
         t = (field_actor*)heap_objects.heap_objects_next()) {
        // Reads the characters' present positions and not the cached boxes, so talk is not bound
        // by the 30-box limit.
        if (t->task.state != ACTOR_ALIVE) continue;
        if (in_box({t->pixel_x, t->pixel_y, t->half_size, t->half_size / 2}, point)) return t;
    }
    return nullptr;
}

field_actor* answerer_of(field_actor* c) {
    for (const answerer_pair& p : answerer_pairs) {
        if (p.kind != c->task.kind) continue;
        auto* t = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, p.answerer, -1);
        // With the answerer absent from the map, the character that was spoken to answers itself.
        return t ? t : c;
    }
    return c;
}

void place(field_actor* a, int32_t x, int32_t y) {
    a->x = x * PIXEL;
    a->y = y * PIXEL;
}

void special_move_start(field_actor* a, int32_t sub) {
    // Without a controller the pad cannot break into the move. The partners run up and vanish
    // meanwhile; climb_ended brings everything back.
    a->controller = nullptr;
    give_partners(field_gather);
    field_stage_info.special_move = 1;
    set_sub(a, sub);
}

// Methods.
void door_move(field_actor* a, int32_t facing) {
    a->facing = facing;
    a->controller = nullptr;
    // The partners stay on field_follow, which treats this sub-state as walking, so they come
    // along behind the player.
    set_sub(a, ACTOR_DOOR_WALK);
}
// A climb begun facing 5 is on side 0, any other on side 1.
int32_t climb_side_of(int32_t facing) { return facing == 5 ? 0 : 1; }
void climb_from_foot(field_actor* a, int32_t facing, int32_t x, int32_t y, int32_t height) {
    a->facing = facing;
    a->climb_side = climb_side_of(facing);
    // At the foot the offset is 0 and the position is the real one; sub_climb_up raises the offset
    // towards wall_height.
    a->climb_offset = 0;
    a->wall_height = height * PIXEL;
    place(a, x, y);
    special_move_start(a, ACTOR_GRAB_FROM_FOOT);
}
// The map object gives the facing the climb begins with (5 or 3), as from the foot.
void climb_from_top(field_actor* a, int32_t facing, int32_t x, int32_t y, int32_t height) {
    a->climb_side = climb_side_of(facing);
    // Starts at full height, so that sub_swing_over can put the real position at the foot while
    // the actor stays drawn near the top.
    a->climb_offset = height * PIXEL;
    a->wall_height = height * PIXEL;
    a->shadow = 0;
    place(a, x, y);
    special_move_start(a, ACTOR_SWING_OVER);
}
void drop_move(field_actor* a, int32_t facing, int32_t, int32_t depth) {
    a->facing = facing;
    // Facing 7 (down and right) shifts the drop 16 pixels to the right, any other facing to the
    // left.
    a->climb_side = facing == 7 ? 1 : 0;
    // Offset and wall height start equal; sub_drop measures the distance fallen as their
    // difference.
    a->climb_offset = depth * PIXEL;
    a->wall_height = depth * PIXEL;
    a->shadow = 0;
    special_move_start(a, ACTOR_DROP);
}
void gauge_game(field_actor* a, int32_t facing, int32_t) {
    a->facing = facing;
    a->controller = nullptr;
    set_sub(a, ACTOR_GAUGE_GAME);
}
void enter_gate(field_actor* a, const int16_t* record, int32_t effect) {
    field_enter_gate(effect, a->pixel_x, a->pixel_y, record);
}
void empty_slot() {}
field_actor_controller role_controller(const field_actor* a) {
    if (is_partner(a)) return field_follow;
    if (is_player(a)) return a->flying ? field_fly_control : field_pad_control;
    return nullptr;
}
// field_script_walk does nothing while no walk is set, so this holds the actor still and is also
// ready for a walk_to.
void pause(field_actor* a) { a->controller = field_script_walk; }
// A walk an event started must finish after the event ends: a walker keeps the script walk.
void resume(field_actor* a) {
    if (!a->walking) a->controller = role_controller(a);
}
int32_t anim_done(field_actor* a) { return a->anim_finished; }
void walk_to(field_actor* a, int32_t x, int32_t y, int32_t dir) {
    // Targets are whole pixels, unlike the actor's own x and y.
    a->target_x = x;
    a->target_y = y;
    a->final_facing = dir;
    a->walking = 1;
    a->controller = field_script_walk;
}
int32_t is_walking(field_actor* a) { return a->walking; }
void set_anim_method(field_actor* a, int32_t anim) { set_anim(a, anim); }
void set_pose(field_actor* a, int32_t anim, int32_t dir) {
    a->walking = 0;
    // Set before the animation, and to a sub-state without one, so that the pose stays until
    // something else moves the actor.
    set_sub(a, ACTOR_NOTHING);
    set_anim(a, anim);
    set_facing(a, dir);
}
void slide_start(field_actor* a, int32_t facing) {
    // A repeated call during a slide is ignored, which keeps the facing and does not restart the
    // sub-state.
    if (a->task.substate == ACTOR_SLIDE) return;
    a->facing = facing;
    a->controller = nullptr;
    set_sub(a, ACTOR_SLIDE);
}
void slide_stop(field_actor* a) {
    // Does nothing unless a slide is running, so a late call cannot disturb a talk or a climb.
    if (a->task.substate == ACTOR_SLIDE) set_sub(a, ACTOR_SLIDE_END);
}

void facing_point(field_actor* a, int32_t* out) { facing_point_of(a, out); }

void take_entry(field_actor* a, const field_trail_entry& e) {
    a->x = e.x;
    a->y = e.y;
    set_facing(a, e.facing);
}

} // namespace

int32_t field_point_blocked(const int32_t* point, int32_t height) {
    cache_boxes();
    for (int32_t n = 0; n < field_boxes.count; n++)
        if (in_box(field_boxes.boxes[n], point)) return 1;
    // Dig spots block like characters do.
    if (near_spot(point, SPOT_REACH)) return 1;
    int32_t a = field_map_funcs.field_load_map_data(gamestate_data.walk_slot, point);
    // A height of 0 means on foot: here only value 0 blocks. Other ground that holds a walker does
    // so through its walk vector.
    if (height == 0) return a == 0;
    if (a == 0) return 1;
    // High ground for a flyer: value 3 blocks heights up to 0x1FFF and lets 0x2000 pass.
    if (in_range(a, 2, 6)) return height <= (a - 1) * 0x1000 - 1;
    // A ceiling: value 20 gives 0x6000 - 0x2000 = 0x4000 and blocks what is above it.
    if (in_range(a, 18, 22)) return height > (0x6000 - (a - 18) * 0x1000);
    return 0;
}

void field_player_collide(field_actor* a) {
    // Taken from the position just after the step. The probes below all start from this one place,
    // even when an earlier probe has pushed the actor.
    a->pixel_x = a->x / PIXEL;
    a->pixel_y = (a->y - a->climb_offset) / PIXEL;
    for (uint8_t n : field_probes_by_facing[a->facing & 7]) {
        const field_probe& p = field_probes[n];
        const int32_t point[2] = {a->pixel_x + p.x, a->pixel_y + p.y};
        if (!field_point_blocked(point, a->height)) continue;
        // At speed 1024 a sideways step is 1024 and one push is 512. Running straight into a wall
        // blocks three front probes, 1536 in all, so the actor ends up 512 (two pixels) back from
        // where it began. The vertical push is halved because vertical steps are.
        a->x -= p.push_x * (a->speed / 2);
        a->y -= p.push_y * (a->speed / 4);
    }
}

void field_actor_shadow_on(field_actor* a) {
    // Callers may ask for any actor; characters of the kinds without a shadow stay at 0.
    a->shadow = a->task.id == ACTOR_ID_CHARACTER && has_no_shadow(a->task.kind) ? 0 : 1;
}

// The registry's places are compared with the pointer: the block of an ended actor is not read.
field_actor* field_actor_live(field_actor* a) {
    if (!a) return nullptr;
    for (task_object* t : heap_objects.places)
        if (t == &a->task && t->cls == FIELD_ACTOR_CLASS) return a;
    return nullptr;
}

// Creates the player, the partners and the map's characters alike; the id decides which part of
// the setup below applies. The actor is returned standing and does not run until its sprite file
// has been loaded.
field_actor* field_player_new(int32_t kind, int32_t id, int32_t sheet, const field_actor_placement* placement) {
    auto* a = (field_actor*)task_create_registered(field_actor_task, FIELD_ACTOR_TASK_BYTES,
                                                   FIELD_ACTOR_CHILD_PLACES * (int32_t)TASK_PLACE_SIZE,
                                                   FIELD_ACTOR_CLASS);
    a->task.kind = kind;
    a->task.id = id;
    // A new actor may come with a new map, so the boxes are taken afresh at the next probe.
    field_boxes.filled = 0;
    a->methods = {door_move,  climb_from_foot, climb_from_top,  drop_move,    gauge_game,  enter_gate,
                  empty_slot, pause,           resume,          set_facing,   anim_done,   walk_to,
                  is_walking, set_anim_method, set_pose,        facing_point, slide_start, slide_stop,
                  actor_record_move};
    a->anim_entry = field_lookup_funcs.field_actor_sprite_entry(kind);
    a->half_size = field_lookup_funcs.field_actor_size(kind) / 2;
    // Asks for the file only; field_actor_task holds the actor back until it is no longer pending.
    if (a->anim_entry) cdload_module.cdload_request(a->anim_entry >> 16);
    a->sheets = (const field_sprite_sheet*)field_stage_info.sprite_sheets;
    // A sheet number outside the table (before it, or past the end of the file that holds it or
    // of its counted records) gives no sheet, and the actor is not drawn.
    uint32_t sheet_bytes = 0;
    bool bounded = a->sheets && cdload_file_holding(a->sheets, &sheet_bytes);
    if (!bounded && a->sheets && (const uint8_t*)a->sheets == field_counted_sheets.sheets) {
        sheet_bytes = field_counted_sheets.records * (uint32_t)sizeof(field_sprite_sheet);
        bounded = true;
    }
    // The record used is number sheet + 2, so sheet + 3 records must fit: sheet 0 needs three.
    // Where no size is known, just a negative number is refused.
    if (a->sheets && (sheet < 0 || (bounded && (uint32_t)(sheet + 3) * sizeof(field_sprite_sheet) > sheet_bytes))) {
        port_log("field: actor kind %d: sheet %d is not in the sheet table: not drawn", kind, sheet);
        a->sheet = nullptr;
    } else {
        a->sheet = a->sheets ? a->sheets + sheet + 2 : nullptr;
    }
    if (kind == FIELD_KIND_SLOW)
        a->speed = records_60hz ? SPEED_60HZ / 2 : SPEED_50HZ / 2;
    else
        a->speed = records_60hz ? SPEED_60HZ : SPEED_50HZ;
    // -1 stands for no loop playing; 0 may be a real handle.
    a->sound = -1;
    a->image_shown = -1;
    a->draw_level = DRAW_LEVEL_DEFAULT;
    bool new_map = gamestate_data.new_map != 0;
    // The draw level survives a return to the same map through gamestate_data, while a new map
    // sets it back to the default for the player and the partners.
    if (id == ACTOR_ID_PLAYER || is_partner(a)) {
        if (new_map)
            gamestate_data.draw_level = DRAW_LEVEL_DEFAULT;
        else
            a->draw_level = gamestate_data.draw_level;
    }
    if (is_partner(a)) {
        a->trail = (field_trail*)heap_funcs.heap_alloc(sizeof(field_trail), HEAP_TAG_SCENE);
        // Zeroed entries matter: field_follow puts a partner at (0, 0), where it is not drawn,
        // until recorded steps reach its read place, and field_gather takes x 0 as the end of the
        // trail.
        memset(a->trail, 0, sizeof(field_trail));
        a->trail->read_index = id == ACTOR_ID_PARTNER_1 ? TRAIL_PARTNER_1
                               : id == ACTOR_ID_PARTNER_2 ? TRAIL_PARTNER_2 : TRAIL_PARTNER_3;
        a->controller = field_follow;
    } else if (id == ACTOR_ID_PLAYER) {
        if (kind == FIELD_KIND_FLYING) {
            a->flying = 1;
            a->height = new_map ? NEW_MAP_FLYING_HEIGHT : gamestate_data.flying_height;
            a->controller = field_fly_control;
        } else {
            a->controller = field_pad_control;
        }
        const field_stage_info_record& info = field_stage_info;
        bool arrival = gamestate_data.scene_param == -1;
        // The entry and start places are taken as they are, already in 1/256 pixel, whereas a
        // placement's are in pixels and are scaled.
        a->x = arrival ? info.entry_x : info.start_x;
        a->y = arrival ? info.entry_y : info.start_y;
        a->facing = arrival ? info.entry_dir : info.start_dir;
    } else if (placement) {
        a->placement = placement;
        a->x = placement->x * PIXEL;
        a->y = placement->y * PIXEL;
        a->facing = placement->facing;
        field_actor_shadow_on(a);
        a->no_turn = does_not_turn(kind) ? 1 : 0;
    }
    // Set here because ground samples and character boxes read the pixel position, possibly before
    // the actor's first run.
    a->pixel_x = a->x / PIXEL;
    a->pixel_y = a->y / PIXEL;
    a->task.set_substate(&a->task, ACTOR_STAND);
    return a;
}

void field_actor_task(task_object* task, void*) {
    auto* a = (field_actor*)task;
    switch (task->state) {
    case TASK_STATE_START:
        if (a->anim_entry && cdload_module.cdload_pending(a->anim_entry >> 16)) return;
        if (is_player(a) && gamestate_data.funcs.gamestate_current_map() <= COMPANION_LAST_MAP)
            field_place(task, 0) = field_effect_companion_new(a);
        task->state = ACTOR_ALIVE; // keeps the sub-state set at creation
        [[fallthrough]];
    case ACTOR_ALIVE: {
        // During a transition the player and the characters get no control, but their sub-states
        // go on, and partners still follow.
        bool controlled = is_partner(a) || !field_stage_info.transition_running;
        if (controlled && a->controller) a->controller(a);
        // A controller may have ended the actor; it must not move or be drawn after that.
        if (task->state != ACTOR_ALIVE) return;
        run_substate(a);
        a->pixel_x = a->x / PIXEL;
        // The climb offset lifts the drawn place alone. With y at 100 pixels and an offset of 40
        // the actor appears at 60 while its real place stays at the foot.
        a->pixel_y = (a->y - a->climb_offset) / PIXEL;
        // An actor without a sprite has moved and talked by now, but its animations do not
        // advance.
        if (a->anim_entry == 0) return;
        field_actor_animate(a);
        // (0, 0) is the place of a partner that is gathered in or has not yet come out of the
        // trail, so nothing is drawn there.
        if (a->pixel_x + a->pixel_y == 0 || !a->sheet) return;
        if (gfx_layer* map = gfx_module.gfx_find_layer(FIELD_LAYER_MAP))
            map->list_insert(map, field_actor_draw, a, a->pixel_y, 0);
        break;
    }
    case TASK_STATE_END:
        // The player's height is the flyer's start height on the next map; a character that
        // ends after a talk leaves it alone.
        if (is_player(a)) gamestate_data.flying_height = a->height;
        // Without this a flying or sliding sound would play on after its actor.
        stop_loop(a);
        if (a->trail) heap_funcs.heap_free(a->trail);
        a->trail = nullptr;
        break;
    default: break;
    }
}

void field_pad_control(field_actor* a) {
    const field_stage_info_record& info = field_stage_info;
    if (info.screen_open || info.event_running) return;
    bool request = gamestate_flags.gamestate_flag_test(FLAG_TALK_REQUEST, 1);
    if ((pressed() & PAD_CONFIRM) || request) {
        int32_t point[2];
        facing_point_of(a, point);
        // With the flag at 1 a dig spot in front is tried first and talk is the fallback. A
        // request goes straight to talk, and is cleared only once a talk has begun, so it is tried
        // again on later frames.
        if (!gamestate_flags.gamestate_flag_test(FLAG_TALK_ONLY, 1) || request) {
            if (field_talk(a, point) && request) gamestate_flags.gamestate_flag_set(FLAG_TALK_REQUEST, 0);
        } else if (field_spots_investigate(a, point)) {
            field_stage_info.special_move = 1;
            set_sub(a, ACTOR_DIG);
        } else {
            field_talk(a, point);
        }
        // A confirm press uses up the frame, even if nothing was found: no steering until the
        // next.
        return;
    }
    // Moves the four direction bits of the pad down to an index for field_pad_facings.
    int32_t dirs = held() >> 4 & 15;
    if (dirs) {
        // Walking off ends the dig pose; a flag left set would keep the menu and the
        // encounters off.
        if (a->task.substate == ACTOR_DIG) field_stage_info.special_move = 0;
        set_facing(a, field_pad_facings[dirs]);
        enter(a, a->walk_flag ? ACTOR_WALK : ACTOR_RUN);
    } else if (a->task.substate == ACTOR_WALK) {
        set_sub(a, ACTOR_STAND);
    } else if (a->task.substate == ACTOR_RUN) {
        // Running ends with a stopping animation, walking goes straight to standing. Other
        // sub-states are left alone when nothing is held.
        set_sub(a, ACTOR_STOP);
    }
}

int32_t field_talk(field_actor* player, const int32_t* point) {
    field_actor* c = character_at(point);
    // 0 tells the caller that nothing began, so it may go on with its own control.
    if (!c || never_talked_to(c->task.kind)) return 0;
    c = answerer_of(c);
    if (is_pick_up(c->task.kind)) {
        // Both sides run on their own: the thing sets its flag and ends, the player plays the
        // pose. No balloon is opened.
        set_sub(c, ACTOR_PICK_UP);
        set_sub(player, ACTOR_TALK_POSE);
        return 1;
    }
    set_sub(c, ACTOR_TALKING);
    c->talk_partner = player;
    // The listener is stilled and loses its controller until sub_talking returns it; a flyer
    // glides because standing would change how it is moved.
    set_sub(player, player->flying ? ACTOR_GLIDE : ACTOR_STAND);
    player->controller = nullptr;
    field_stage_info.special_move = 1;
    return 1;
}

void field_fly_control(field_actor* a) {
    const field_stage_info_record& info = field_stage_info;
    if (info.screen_open || info.event_running || info.battle_pending) return;
    // Flight keeps to 0x1800 or more over open ground, so talk works only in the lowest part of
    // the range.
    if ((pressed() & PAD_CONFIRM) && a->height < FLY_TALK_BELOW) {
        int32_t point[2];
        facing_point_of(a, point);
        if (field_talk(a, point)) {
            a->vspeed = 0;
            a->speed = 0;
            stop_loop(a);
            return;
        }
    }
    uint16_t h = held();
    if (h & PAD_CROSS) {
        enter(a, ACTOR_FLY);
        start_loop(a, FLY_SOUND);
    } else {
        if (a->task.substate == ACTOR_FLY) set_sub(a, ACTOR_GLIDE);
        stop_loop(a);
    }
    // Turns by one eighth at most once per 8 clock steps while held. Adding 7 and keeping three
    // bits is the same as one step back: facing 0 becomes 7.
    if (gfx_module.gfx_frame_clock() % 8 == 0) {
        if (h & PAD_RIGHT)
            set_facing(a, (a->facing + 1) & 7);
        else if (h & PAD_LEFT)
            set_facing(a, (a->facing + 7) & 7);
    }
    // Thrust raises the climb rate by 4 per call up to 128, reached from rest in 32 calls; without
    // it the rate falls by 4 down to -192.
    if (a->task.substate == ACTOR_FLY)
        a->vspeed = std::min(a->vspeed + FLY_RISE_STEP, (int32_t)FLY_RISE_MAX);
    else
        a->vspeed = std::max(a->vspeed - FLY_RISE_STEP, (int32_t)FLY_SINK_MAX);
    a->height += a->vspeed;
    const int32_t point[2] = {a->pixel_x, a->pixel_y};
    int32_t attr = field_map_funcs.field_load_map_data(gamestate_data.walk_slot, point);
    auto keep_within = [a](int32_t lo, int32_t hi) {
        if (a->height < lo || a->height > hi) {
            // The rate is cleared only when the height had to be cut, so that the flyer does not
            // push on against the limit.
            a->height = std::min(std::max(a->height, lo), hi);
            a->vspeed = 0;
        }
    };
    if (a->vspeed > FLY_RISE_STEP && in_range(attr, 18, 22)) {
        // For value 20 the ceiling is 0x4000. A flyer already above it loses its rate but is not
        // pulled down to it; its height is cut at FLY_HIGH alone.
        int32_t ceiling = 0x6000 - (attr - 18) * 0x1000;
        if (a->height > ceiling) {
            a->vspeed = 0;
            a->height = std::min(a->height, (int32_t)FLY_HIGH);
        } else {
            keep_within(FLY_LOW, ceiling);
        }
    } else if (a->vspeed <= FLY_RISE_STEP && in_range(attr, 2, 6)) {
        if (a->height <= attr * 0x1000 - 1) {
            // Over value 3 a height of 0x2FFF or less is lifted to 0x300C, a little above the
            // ground's top.
            a->height = attr * 0x1000 + 12;
            a->vspeed = 0;
        } else {
            // The present height serves as the lower limit, so in effect just the upper one is
            // applied.
            keep_within(a->height, FLY_HIGH);
        }
    } else {
        keep_within(FLY_LOW, FLY_HIGH);
    }
}

void field_follow(field_actor* a) {
    field_trail* t = a->trail;
    if (!t) return;
    // The player may be created after the partner, so it is looked up on first use and then kept.
    if (!t->leader) t->leader = find_actor(ACTOR_ID_PLAYER);
    field_actor* leader = t->leader;
    if (!leader) return;
    int32_t s = leader->task.substate;
    // The ring advances only while the leader moves. Both indexes go on together, so the distance
    // stays the same when the player stands still.
    if (s == ACTOR_WALK || s == ACTOR_RUN || s == ACTOR_DOOR_WALK || s == ACTOR_SLIDE || s == ACTOR_SLIDE_END) {
        // The leader's place is stored before the partner's own entry is read, one of each per
        // call, which makes the delay a fixed number of steps.
        t->entries[t->write_index] = {leader->x, leader->y, leader->facing};
        t->write_index = (t->write_index + 1) % FIELD_TRAIL_ENTRIES;
        take_entry(a, t->entries[t->read_index]);
        t->read_index = (t->read_index + 1) % FIELD_TRAIL_ENTRIES;
    }
    if (s == ACTOR_WALK || s == ACTOR_RUN || s == ACTOR_DOOR_WALK)
        enter(a, ACTOR_RUN);
    else if (s == ACTOR_SLIDE)
        enter(a, ACTOR_STAND);
    else if (a->task.substate == ACTOR_RUN)
        set_sub(a, ACTOR_STOP);
    // Keeps a partner on the same level as the player, also when the trail stands still.
    a->draw_level = leader->draw_level;
}

void field_gather(field_actor* a) {
    field_trail* t = a->trail;
    if (!t) return;
    // Two entries per call, twice the pace of field_follow, so the partner catches up with the
    // player who has stopped.
    for (int32_t n = 0; n < 2; n++) {
        // Blank entries are written behind the last real step; reading one of them means the
        // partner has arrived.
        t->entries[t->write_index].x = 0;
        t->write_index = (t->write_index + 1) % FIELD_TRAIL_ENTRIES;
        const field_trail_entry& e = t->entries[t->read_index];
        t->read_index = (t->read_index + 1) % FIELD_TRAIL_ENTRIES;
        if (e.x == 0) {
            // Old steps must go, or the partner would replay them once following starts again. The
            // indexes are kept, and with them the spacing of the partners.
            memset(t->entries, 0, sizeof t->entries);
            a->controller = nullptr;
            // The place (0, 0) hides the partner until field_follow brings it out again.
            a->x = a->y = 0;
            return;
        }
        take_entry(a, e);
    }
    enter(a, ACTOR_RUN);
}

void field_script_walk(field_actor* a) {
    if (!a->walking) return;
    // Compared in pairs of pixels, since a step can pass over a single one: at 50 Hz it is 1228 /
    // 4 = 307, more than a pixel. A target of 101 is reached at 100, and the lines below then set
    // the exact place.
    if (a->pixel_x / 2 == a->target_x / 2 && a->pixel_y / 2 == a->target_y / 2) {
        a->x = a->target_x * PIXEL;
        a->y = a->target_y * PIXEL;
        a->walking = 0;
        set_facing(a, a->final_facing);
        set_sub(a, ACTOR_STAND);
        // A walk that outlived its event ends here: the actor goes back to its role's controller.
        if (!field_stage_info.event_running) a->controller = role_controller(a);
        return;
    }
    if (!field_stage_info.screen_open) {
        // The same bits as the pad's. The walk goes diagonally until one axis matches the target,
        // then straight; opposite bits cannot occur together.
        int32_t dirs = 0;
        if (a->target_y < a->pixel_y) dirs |= 1;
        if (a->target_x > a->pixel_x) dirs |= 2;
        if (a->target_y > a->pixel_y) dirs |= 4;
        if (a->target_x < a->pixel_x) dirs |= 8;
        set_facing(a, field_pad_facings[dirs]);
    }
    enter(a, ACTOR_WALK);
}

void field_walk_vector(const int32_t* point, int32_t speed, int32_t facing, int32_t* out) {
    int32_t g = field_map_funcs.field_load_map_data(gamestate_data.walk_slot, point);
    int32_t ground = g & 15;
    // Types 0 and 1 share the flat row; type 2 uses row 1, and so on.
    int32_t row = ground == 0 ? 0 : ground - 1;
    // Changed from the console, which read past the table for ground types 9 to 15: they stop
    // the actor as the last row does.
    if (row >= FIELD_WALK_ROWS) {
        if (!(field_grounds_logged & 1 << ground))
            port_log("field: ground type %d has no walk row: the actor does not move", ground);
        field_grounds_logged |= (uint16_t)(1 << ground);
        row = FIELD_WALK_ROW_BLOCKED;
    }
    int32_t f = facing & 7;
    bool mirrored = g & 16;
    // One row serves a slope in both directions: facing 1 is looked up as 7 and the x part is
    // negated. Facings 0 and 4 map to themselves.
    if (mirrored) f = (8 - f) & 7;
    // Table values are in 1/4096, so 4096 is the full speed sideways and 2048 half of it
    // vertically: speed 1024 gives 4 pixels left or 2 pixels down per call.
    out[0] = field_walk_rows[row][f][0] * speed / 4096;
    out[1] = field_walk_rows[row][f][1] * speed / 4096;
    if (mirrored) out[0] = -out[0];
}

void field_dir_vector(int32_t speed, int32_t facing, int32_t* out) {
    // Row 0 is the flat row; field_walk_vector gives the same for ground types 0 and 1.
    out[0] = field_walk_rows[0][facing & 7][0] * speed / 4096;
    out[1] = field_walk_rows[0][facing & 7][1] * speed / 4096;
}

int32_t field_npc_collision(const int32_t* point) {
    cache_boxes();
    for (int32_t n = 0; n < field_boxes.count; n++)
        if (in_box(field_boxes.boxes[n], point)) return 0;
    return 1;
}

int32_t field_actor_sprite_entry(int32_t kind) {
    // An unknown kind gives 0, which the rest of the code takes as an actor without a sprite.
    return kind >= 0 && kind < FIELD_ACTOR_KINDS ? field_actor_sprite_entries[kind] : 0;
}

int32_t field_actor_size(int32_t kind) {
    // The full width in pixels; field_player_new halves it, and 0 for an unknown kind leaves a box
    // of a single point.
    return kind >= 0 && kind < FIELD_ACTOR_KINDS ? field_actor_sizes[kind] : 0;
}
