// The field's own script objects: the marks over actors (objects 803 to 806, and the map
// objects' marks of class 6), the map effects object 813 (sounds, map pieces, the player's
// effect companion, the camera shake) and the lift 826 of map 0x210.
#include <algorithm>
#include <initializer_list>

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/fieldstg/fieldstg_80097400.h"
#include "src/main/flags.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"

namespace {

// Gives event scripts and map code their marks over actors, their sounds and map-piece switches,
// and a moving lift. Each object is a registered task that a script finds by number, and its
// command routine turns a code into a state change or a direct effect. The task then does the
// timed part: a mark looks up its actor, appears and cycles its pictures, while the lift waits,
// shakes, travels and shakes again. Lift and piece commands act on the stage's shared map pieces,
// which the tasks look up by type.
enum : int32_t {
    // Marks.
    MARK_APPEAR = 1,
    MARK_LIST_END = 0xFF,
    MARK_ENTRY = 0x1600000,
    MARK_OT_ENTRY = 1,
    MARK_RISE = 27, // pixels above the target's feet, beside its height
    MARK_SUB_START = 0,
    MARK_SUB_APPEARING = 1,
    MARK_SUB_SHOWN = 2,
    MARK_STYLE_QUIET = 1, // appears without the sound
    MARK_PLAYER = -1,
    CODE_MARK = 805,
    CODE_MARK_QUIET = 807,
    CODE_MARK_GONE = 806,
    // Map effects.
    CODE_CLOSE_FOLLOW = 823,
    CODE_COMPANION_1 = 824,
    CODE_COMPANION_2 = 825,
    CODE_COMPANION_3 = 842,
    CODE_HIDE_FIRST = 845,
    CODE_HIDE_LAST = 850,
    CODE_SHOW_FIRST = 851,
    CODE_SHOW_LAST = 856,
    CODE_SHAKE_ON = 882,
    CODE_SHAKE_OFF = 883,
    CODE_DIG_FAR = 886,
    DIG_FAR_DIGGER_KIND = 283, // the actor whose dig the map effects' command plays
    HIDE_TYPE_OFFSET = 745,
    SHOW_TYPE_OFFSET = 751,
    EFFECTS_GATHER = 1, // sub-state: the partners close up in the next frame
    // The lift.
    CODE_LIFT_UP = 840,
    CODE_LIFT_DOWN = 841,
    LIFT_IDLE = 1,
    LIFT_RUNNING = 2,
    LIFT_TOP_TYPE = 3,
    LIFT_CAGE_TYPE = 2,
    LIFT_WAIT = 30,
    LIFT_FRAMES = 254,
    LIFT_SHAKE_END = 1000,
};

enum : uint32_t {
    MARK_SOUND = 0x40007,
    LIFT_START_SOUND = 0x8004103C,
    LIFT_MOVE_SOUND = 0x1080001,
};

// Each style's (sprite frame, ticks) pairs, ended by 0xFF; the list then starts again.
const uint8_t mark_styles[FIELD_MARK_STYLES][9] = {
    {0, 60, 0xFF},          {1, 10, 2, 10, 0xFF},   {3, 22, 4, 22, 0xFF},          {5, 4, 6, 5, 7, 4, 53, 60, 0xFF},
    {8, 22, 9, 22, 0xFF},   {10, 22, 11, 22, 0xFF}, {16, 22, 17, 22, 0xFF},        {14, 22, 15, 22, 0xFF},
    {12, 22, 13, 22, 0xFF}, {18, 22, 19, 22, 0xFF}, {69, 22, 70, 22, 0xFF},
};
// The first row serves marks of kind 0, the second all others. The values are the start, the end
// of appearing and the end of disappearing, in ticks; divided by 4 they give pictures, so the
// first row runs from 50 through 53 to 55.
const int32_t mark_thresholds[2][3] = {{200, 212, 220}, {260, 268, 276}};

// Sounds of the map effects: single plays, and the looping ones with the code that stops each.
struct effect_sound {
    int32_t code;
    uint32_t id;
};
const effect_sound one_shots[] = {
    {869, 0xB80001},     {872, 0x80E8383C}, {873, 0x60040002}, {874, 0xA40006},   {875, 0x805458BD},
    {876, 0x800410BD},   {877, 0x803C503C}, {878, 0x1100000},  {879, 0x1100002},  {884, 0x700001},
    {885, 0x40015},      {887, 0x8004113E}, {888, 0x8110303C}, {889, 0x81103240}, {890, 0x4001D},
    {892, 0x440001},     {893, 0x340004},   {894, 0x40013},    {895, 0x800429BF}, {896, 0x800430BD},
    {897, 0x80042DC7},   {899, 0x8004103C},
};
// Stopping needs the id as well as the handle that the start returned, so both codes share one
// record.
struct looping_sound {
    int32_t start, stop;
    uint32_t id;
};
const looping_sound loops[] = {
    {870, 871, 0xA10C703C},
    {880, 881, 0xA0045EC9},
    {898, 902, 0xA054583C},
    {900, 901, 0xA0042FCB},
};

// Offsets from the saved height, not steps to add up. The last one before the end mark is 0, which
// leaves the pieces exactly where they were.
const int16_t lift_shake[] = {1, 2, 1, 0, -1, -2, -1, 0, LIFT_SHAKE_END};

// The looping sound's handle: one for all of them.
GAME_BSS(fieldstg) int32_t effects_loop_handle;

field_actor* player() { return (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, 0); }

// Sets the mark back to its start so that it looks for its target again. The style is kept in the
// task's id and indexes mark_styles, so it must be below FIELD_MARK_STYLES.
void mark_start(field_mark* m, int32_t style, int32_t wanted_kind) {
    m->task.id = style;
    m->wanted_kind = wanted_kind;
    m->target = nullptr;
    m->list_index = 0;
    m->duration = (int16_t)mark_styles[style][1];
    m->task.set_state(&m->task, TASK_STATE_START);
}

field_mark* mark_create(int32_t cls, int32_t style) {
    auto* m = (field_mark*)task_create_registered(field_mark_task, FIELD_MARK_BYTES, 0, cls);
    static_assert(sizeof(field_mark) <= FIELD_MARK_BYTES);
    // Kind 0 selects the first row of mark_thresholds; a creator that wants the second row has to
    // change it before the first step.
    m->task.kind = 0;
    mark_start(m, style, MARK_PLAYER);
    return m;
}

// Moves to the next pair when the time falls below 0, not at 0: at one tick a frame, a 10-tick
// picture changes on the eleventh step. Time left over is not carried into the next picture.
void mark_step_list(field_mark* m) {
    const uint8_t* list = mark_styles[m->task.id];
    m->duration = (int16_t)(m->duration - gfx_module.gfx_frame_ticks());
    if (m->duration >= 0) return;
    m->list_index = (int16_t)(m->list_index + 2);
    // Style 1 shows frames 1 and 2 in turn; index 4 holds the end mark and leads back to 0. A
    // style with one pair just starts again.
    if (list[m->list_index] == MARK_LIST_END) m->list_index = 0;
    m->duration = (int16_t)list[m->list_index + 1];
}

void mark_draw(const field_mark* m) {
    const field_actor* t = m->target;
    if (!t) return;
    // The height is in 1/256 pixels. Feet at y 100 and a height of 2560 put the mark at 100 - 27 -
    // 10 = 63.
    const int32_t y = t->pixel_y - MARK_RISE - t->height / 256;
    if (m->task.substate == MARK_SUB_SHOWN)
        field_draw_sprite(MARK_ENTRY, mark_styles[m->task.id][m->list_index], t->pixel_x, y, MARK_OT_ENTRY, 0, 1);
    // Drawn in the shown sub-state too, together with the style's picture. The ticks then rest at
    // the end of appearing, which gives a steady picture, 53 for kind 0.
    field_draw_sprite(MARK_ENTRY, m->ticks / 4, t->pixel_x, y, MARK_OT_ENTRY, 0, 1);
}

// Goes through the whole list, since several pieces can share a type. A margin of 0 ends the list,
// and a null list changes nothing.
void set_piece_types(int32_t type, uint8_t visible) {
    for (auto* p = (map_piece*)field_stage_info.map_sprites; p && p->margin; p++)
        if (p->type == type) p->visible = visible;
}

// Hands each partner that is present to field_gather; absent ones are skipped.
void partners_close_up() {
    for (int32_t id : {ACTOR_ID_PARTNER_1, ACTOR_ID_PARTNER_2, ACTOR_ID_PARTNER_3})
        if (auto* p = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, id))
            p->controller = field_gather;
}

void companion_to(int32_t substate) {
    if (task_object* c = heap_objects.heap_objects_find(FIELD_COMPANION_CLASS, -1, -1)) c->set_substate(c, substate);
}

// A shake step: the list's offset on the saved y; true at the list's end.
bool lift_shake_step(field_lift* l) {
    // The step does not move past the end mark, so a finished shake keeps reporting true until the
    // caller sets the step back to 0.
    const int16_t offset = lift_shake[l->step];
    if (offset == LIFT_SHAKE_END) return true;
    for (int32_t n = 0; n < 2; n++) l->pieces[n]->y = (int16_t)(l->saved_y[n] + offset);
    l->step++;
    return false;
}

// Takes the present heights as the base for the next shake or run, and notes whether there is a
// player to carry along.
void lift_save(field_lift* l, field_actor* p) {
    for (int32_t n = 0; n < 2; n++) l->saved_y[n] = l->pieces[n]->y;
    l->player_saved = p ? 1 : 0;
    l->player_saved_y = p ? p->y : 0;
}

// Changed from the console, which also moved a player that appeared after the run started and
// put it at 127 pixels from y 0: such a player is left where it is.
void lift_move(field_lift* l) {
    // Looked up again in each step and not kept, because the actor may go away during the run.
    field_actor* p = l->player_saved ? player() : nullptr;
    const int32_t sign = l->direction == 1 ? 1 : -1;
    // Counts steps, not elapsed ticks. One pixel on every second step makes 127 pixels in the 254
    // steps of the run; direction 1 adds to y and so goes down.
    l->ticks++;
    if (l->ticks % 2 == 0) {
        for (int32_t n = 0; n < 2; n++) l->pieces[n]->y = (int16_t)(l->pieces[n]->y + sign);
        if (p) p->y += sign * 256;
    }
    if (l->ticks < LIFT_FRAMES) return;
    for (int32_t n = 0; n < 2; n++)
        l->pieces[n]->y = (int16_t)(l->direction == 1 ? l->rest_y[n] : l->rest_y[n] - FIELD_LIFT_RISE);
    // The end is computed from the saved height, so the player finishes exactly one rise away,
    // whatever the single steps added up to.
    if (p) p->y = l->player_saved_y + sign * FIELD_LIFT_RISE * 256;
    // The second shake must swing around the new heights; with the old ones it would throw the
    // pieces back to where the run began.
    lift_save(l, p);
    l->step = 0;
    l->task.next_substate(&l->task);
}

// One run has six sub-states: prepare, wait, shake, move, shake, finish. Piece 1 is visible only
// from the first to the last of them.
void lift_run(field_lift* l) {
    task_object* task = &l->task;
    switch (task->substate) {
    case 0:
        l->pieces[1]->visible = 1;
        lift_save(l, player());
        sound_module.sound_play(LIFT_START_SOUND);
        l->ticks = 0;
        task->next_substate(task);
        break;
    case 1:
        // This wait counts real frame ticks, so it lasts equally long at a lower frame rate,
        // unlike the travel in lift_move.
        l->ticks = (int16_t)(l->ticks + gfx_module.gfx_frame_ticks());
        if (l->ticks < LIFT_WAIT) return;
        sound_module.sound_play(LIFT_MOVE_SOUND);
        l->step = 0;
        task->next_substate(task);
        break;
    case 2:
        if (lift_shake_step(l)) {
            l->ticks = 0;
            task->next_substate(task);
        }
        break;
    case 3: lift_move(l); break;
    case 4:
        if (lift_shake_step(l)) task->next_substate(task);
        break;
    case 5:
        l->pieces[1]->visible = 0;
        l->direction = (int16_t)(l->direction ^ 1);
        task->set_state(task, LIFT_IDLE);
        break;
    default: break;
    }
}

} // namespace

task_object* field_mark_new(int32_t style) { return &mark_create(FIELD_MARK_CLASS, style)->task; }

// Makes the mark follow the player again, even if it was attached to another actor before.
void field_mark_restart(task_object* mark, int32_t style) { mark_start((field_mark*)mark, style, MARK_PLAYER); }

void field_mark_disappear(task_object* mark) { mark->set_state(mark, FIELD_MARK_DISAPPEAR); }

// A mark looks for its target, appears, cycles its pictures until told to go, and then plays the
// disappearing pictures.
void field_mark_task(task_object* task, void*) {
    auto* m = (field_mark*)task;
    switch (task->state) {
    case TASK_STATE_START:
        // A mark attached to a kind that no actor has keeps no target and draws nothing.
        m->target = m->wanted_kind == MARK_PLAYER
                        ? player()
                        : (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, m->wanted_kind, -1);
        // Without a player the mark stays in its start state and looks again in the next step.
        if (!m->target && m->wanted_kind == MARK_PLAYER) return;
        for (int32_t n = 0; n < 3; n++) m->thresholds[n] = mark_thresholds[task->kind == 0 ? 0 : 1][n];
        if (task->id != MARK_STYLE_QUIET) sound_module.sound_play(MARK_SOUND);
        task->set_state(task, MARK_APPEAR);
        break;
    case MARK_APPEAR:
        // An open screen hides the mark and stops its time, so it goes on afterwards from the same
        // picture.
        if (field_stage_info.screen_open) return;
        switch (task->substate) {
        case MARK_SUB_START:
            m->ticks = m->thresholds[0];
            task->set_substate(task, MARK_SUB_APPEARING);
            break;
        case MARK_SUB_APPEARING:
            m->ticks += gfx_module.gfx_frame_ticks();
            if (m->ticks >= m->thresholds[1]) {
                // Held at the limit, because a long frame could overshoot it and the resting
                // picture comes from this count.
                m->ticks = m->thresholds[1];
                task->set_substate(task, MARK_SUB_SHOWN);
            }
            break;
        case MARK_SUB_SHOWN: mark_step_list(m); break;
        default: break;
        }
        mark_draw(m);
        break;
    case FIELD_MARK_DISAPPEAR:
        // The last picture (the disappear end / 4) is drawn in the frame that reaches the end;
        // the mark ends after it.
        m->ticks = std::min(m->ticks + gfx_module.gfx_frame_ticks(), m->thresholds[2]);
        mark_draw(m);
        // The count is limited to this value, so the equality is reached however many ticks a
        // frame has.
        if (m->ticks == m->thresholds[2]) task->set_state(task, TASK_STATE_END);
        break;
    default: break;
    }
}

// Registers the mark under the script object's own number, by which event commands find it again.
// It starts over the player in style 0 until a command names another actor.
task_object* field_mark_object_new(int32_t id) { return &mark_create(id, 0)->task; }

// For the two codes that attach a mark, the argument is the kind of the wanted actor, with -1 for
// the player. The mark starts from the beginning, even if it is already shown.
void field_mark_object_command(task_object* object, int32_t code, int32_t argument) {
    auto* m = (field_mark*)object;
    if (code == CODE_MARK) mark_start(m, 0, argument);
    if (code == CODE_MARK_QUIET) mark_start(m, MARK_STYLE_QUIET, argument);
    if (code == CODE_MARK_GONE) field_mark_disappear(object);
}

task_object* field_effects_new(int32_t id) {
    return task_create_registered(field_effects_task, FIELD_EFFECTS_BYTES, 0, id);
}

void field_effects_task(task_object* task, void*) {
    // The command only leaves a request, and the partners are changed in this task's own step. The
    // sub-state then returns to 0, so each request acts once.
    if (task->substate != EFFECTS_GATHER) return;
    partners_close_up();
    task->set_substate(task, 0);
}

void field_effects_command(task_object* object, int32_t code, int32_t) {
    if (code == CODE_CLOSE_FOLLOW) object->set_substate(object, EFFECTS_GATHER);
    if (code == CODE_COMPANION_1) companion_to(1);
    if (code == CODE_COMPANION_2) companion_to(2);
    if (code == CODE_COMPANION_3) companion_to(3);
    // Both ranges lead to the same piece types, 100 to 105: code 847 hides type 102 and code 853
    // shows it again.
    if (code >= CODE_HIDE_FIRST && code <= CODE_HIDE_LAST) set_piece_types(code - HIDE_TYPE_OFFSET, 0);
    if (code >= CODE_SHOW_FIRST && code <= CODE_SHOW_LAST) set_piece_types(code - SHOW_TYPE_OFFSET, 1);
    if (code == CODE_SHAKE_ON) field_camera_shake(1);
    if (code == CODE_SHAKE_OFF) field_camera_shake(0);
    if (code == CODE_DIG_FAR)
        field_spots_dig_far((field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, DIG_FAR_DIGGER_KIND, -1));
    for (const looping_sound& s : loops) {
        // A new loop replaces the stored handle, so scripts have to stop one loop before they
        // start the next.
        if (code == s.start) effects_loop_handle = sound_module.sound_play(s.id);
        if (code == s.stop) sound_module.sound_stop(s.id, effects_loop_handle);
    }
    for (const effect_sound& s : one_shots)
        if (code == s.code) sound_module.sound_play(s.id);
}

task_object* field_lift_new(int32_t id) {
    auto* l = (field_lift*)task_create_registered(field_lift_task, FIELD_LIFT_BYTES, 0, id);
    static_assert(sizeof(field_lift) <= FIELD_LIFT_BYTES);
    // Read once at creation; the task's first step uses it to place the pieces.
    l->up = (int16_t)gamestate_flags.gamestate_flag_test(FIELD_LIFT_UP_FLAG, 1);
    return &l->task;
}

// The first step finds the pieces and places them, and after that the task works only while a run
// is on.
void field_lift_task(task_object* task, void*) {
    auto* l = (field_lift*)task;
    switch (task->state) {
    case TASK_STATE_START: {
        l->pieces[0] = (map_piece*)field_find_type(LIFT_TOP_TYPE);
        l->pieces[1] = (map_piece*)field_find_type(LIFT_CAGE_TYPE);
        // A map without both pieces has no lift to move.
        if (!l->pieces[0] || !l->pieces[1]) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        for (int32_t n = 0; n < 2; n++) {
            // The rest height is read before the piece is raised, so it is the lower position in
            // both cases and lift_move can use it for either end.
            l->rest_y[n] = l->pieces[n]->y;
            if (l->up) l->pieces[n]->y = (int16_t)(l->pieces[n]->y - FIELD_LIFT_RISE);
        }
        l->pieces[0]->visible = 1;
        l->pieces[1]->visible = 0;
        l->direction = 0;
        task->set_state(task, LIFT_IDLE);
        break;
    }
    case LIFT_RUNNING: lift_run(l); break;
    default: break;
    }
}

// Starts a run and sets its direction: 1 ends at the rest heights, 0 ends FIELD_LIFT_RISE above
// them. Other codes change nothing.
void field_lift_command(task_object* object, int32_t code, int32_t) {
    auto* l = (field_lift*)object;
    if (code != CODE_LIFT_UP && code != CODE_LIFT_DOWN) return;
    // Before its first frame the lift has not found its pieces yet.
    if (!l->pieces[0]) return;
    l->direction = code == CODE_LIFT_DOWN ? 1 : 0;
    object->set_state(object, LIFT_RUNNING);
}
