// The training animation task.
#include "src/stgtrain/stgtrain_80088000.h"

#include "src/stgtrain/stgtrain_80084000.h"
#include "src/stgtrain/stgtrain_80086000.h"
#include "src/stgtrain/stgtrain_80087000.h"

namespace {

// Runs a creature and its apparatus through a training: scaling in and out, the trial and its
// ending. The task waits in state 0 until the animation file is loaded and the picture and palette
// positions are set, then gives each usable record a sprite player in its own place. From then on
// each run in state 1 advances the current mode; the trial and the ending move on when both
// players have finished. Each mode ends in idle, the only one in which the trial's result can be
// read.
enum : int32_t { ANIM_ATTEMPT = 1, ANIM_SUCCESS = 2, ANIM_FAILURE = 3, ANIM_END_SUCCESS = 4, ANIM_END_FAILURE = 5 };

training_anim_task_record* anim(task_object* task) { return (training_anim_task_record*)task; }

training_player_record* player_in(task_object* task, int32_t place) {
    return (training_player_record*)task_places(task)[place];
}

void set_picture_pos(task_object* task, int32_t x, int32_t y) {
    anim(task)->picture_x = x;
    anim(task)->picture_y = y;
    anim(task)->picture_set = 1;
}

void set_palette_pos(task_object* task, int32_t x, int32_t y) {
    anim(task)->palette_x = x;
    anim(task)->palette_y = y;
    anim(task)->palette_set = 1;
}

void set_chance(task_object* task, int32_t n) { anim(task)->chance = n; }

void start_scale(task_object* task, int32_t value, int32_t step) {
    anim(task)->mode = TRAINING_MODE_SCALE;
    anim(task)->scale_value = value;
    anim(task)->scale_step = step;
}

void intro(task_object* task) { start_scale(task, 0, TRAINING_INTRO_STEP); }
void outro(task_object* task) { start_scale(task, TRAINING_SCALE_ONE, TRAINING_OUTRO_STEP); }

// The flag is kept on the task as well, so that set_up_player can pass it on to a player made
// later.
void pause_all(task_object* task, int32_t on) {
    anim(task)->paused = on;
    for (int32_t place = 0; place < 2; place++)
        if (training_player_record* p = player_in(task, place)) p->pause(&p->task, on);
}

void play_trial(task_object* task) {
    pause_all(task, 0);
    anim(task)->mode = TRAINING_MODE_TRIAL;
}

void pause_players(task_object* task) { pause_all(task, 1); }

// Held until a run in state 1, so it may be set before the players exist; a negative value counts
// as nothing pending.
void set_scale(task_object* task, int32_t n) { anim(task)->pending_scale = n; }

// -1 means still busy or no trial yet; at idle, 0 is a failed trial and 1 a successful one.
int32_t trial_result(task_object* task) { return anim(task)->mode & TRAINING_MODE_IDLE ? anim(task)->result : -1; }

void finish(task_object* task) {
    anim(task)->mode = TRAINING_MODE_ENDING;
    anim(task)->substep = 0;
}

void scale_players(task_object* task, int32_t x, int32_t y) {
    for (int32_t place = 0; place < 2; place++)
        if (training_player_record* p = player_in(task, place)) p->set_scale(&p->task, x, y, TRAINING_SCALE_ONE);
}

// Every player present plays animation n of its record.
void play_all(task_object* task, int32_t n) {
    training_anim_task_record* a = anim(task);
    for (int32_t place = 0; place < 2; place++)
        if (training_player_record* p = player_in(task, place))
            p->play(&p->task, a->records[place] ? training_anim_animation(a->records[place], n) : nullptr);
}

// Empty places count as finished, so without players the trial and the ending still run through to
// rest.
bool all_finished(task_object* task) {
    for (int32_t place = 0; place < 2; place++) {
        training_player_record* p = player_in(task, place);
        if (p && !p->finished(&p->task)) return false;
    }
    return true;
}

bool all_have(task_object* task, int32_t n) {
    training_anim_task_record* a = anim(task);
    for (int32_t place = 0; place < 2; place++)
        if (player_in(task, place) && (!a->records[place] || !training_anim_animation(a->records[place], n))) return false;
    return true;
}

// Leaves the players frozen on the frame they show and does not restart the idle animation.
// Animation 0 and substep 0 are what step_trial starts from.
void rest(task_object* task) {
    training_anim_task_record* a = anim(task);
    pause_all(task, 1);
    a->animation = 0;
    a->substep = 0;
    a->mode = TRAINING_MODE_IDLE;
}

// Makes or reuses the player of a place for a parsed record. Both players read their pictures
// from the task's picture position: the apparatus's parts name the texture pages its pictures
// were uploaded to, beyond the creature's.
void set_up_player(task_object* task, int32_t place, training_anim_record* record, int32_t slot) {
    training_anim_task_record* a = anim(task);
    task_object** places = task_places(task);
    if (!places[place]) places[place] = training_sprite_player_new();
    auto* p = (training_player_record*)places[place];
    // Packed as y << 16 | x: 0x00500064 puts the player at (100, 80).
    int32_t origin = training_anim_origin_of(a->training);
    p->set_animation_set(&p->task, training_anim_cell_set(record), training_anim_parameter(record));
    p->play(&p->task, training_anim_animation(record, a->animation));
    p->set_position(&p->task, origin & 0xFFFF, origin >> 16);
    p->set_picture_pos(&p->task, a->picture_x, a->picture_y);
    p->set_palette_pos(&p->task, a->palette_x, a->palette_y);
    p->set_layer(&p->task, a->layer_key, slot);
    // Has to follow play, which clears the pause bit.
    p->pause(&p->task, a->paused);
}

void end_place(task_object* task, int32_t place) {
    task_object* t = task_places(task)[place];
    if (t) t->set_state(t, TASK_STATE_END);
}

void set_up(task_object* task) {
    training_anim_task_record* a = anim(task);
    // Nothing here starts the load; the task tries again on each run until the file and both
    // positions are there.
    if (!training_anim_loaded() || !a->picture_set || !a->palette_set) return;
    a->records[0] = training_anim_parse(a->creature);
    // A record that is absent, or whose pictures fail to upload, leaves a null entry and ends any
    // player in that place; the other place goes on alone.
    if (a->records[0] && training_anim_upload(a->records[0], a->picture_x, a->picture_y, a->palette_x, a->palette_y))
        set_up_player(task, TRAINING_PLACE_CREATURE, a->records[0], a->slot);
    else
        a->records[0] = nullptr, end_place(task, TRAINING_PLACE_CREATURE);
    int32_t apparatus_x = a->picture_x + TRAINING_APPARATUS_OFFSET;
    a->records[1] = training_anim_parse(TRAINING_ANIM_APPARATUS);
    // Drawn behind, the apparatus shares the creature's slot; otherwise it takes slot - 1.
    if (a->records[1] && training_anim_upload(a->records[1], apparatus_x, a->picture_y, a->palette_x, a->palette_y))
        set_up_player(task, TRAINING_PLACE_APPARATUS, a->records[1],
                      training_anim_behind_of(a->training) ? a->slot : a->slot - 1);
    else
        a->records[1] = nullptr, end_place(task, TRAINING_PLACE_APPARATUS);
    a->result = -1;
    task->next_state(task);
}

void step_scale(task_object* task) {
    training_anim_task_record* a = anim(task);
    a->scale_value += a->scale_step;
    // Passing an end stops the scaling, reaching it does not: from 0 with a step of 256, run 16
    // gives 4096 and run 17 gives 4352, which is clamped to 4096 and sets idle.
    if (a->scale_value > TRAINING_SCALE_ONE || a->scale_value < 0) {
        a->scale_value = a->scale_value < 0 ? 0 : TRAINING_SCALE_ONE;
        a->scale_step = 0;
        a->mode = TRAINING_MODE_IDLE;
    }
    for (int32_t place = 0; place < 2; place++)
        if (training_player_record* p = player_in(task, place)) p->set_pivot(&p->task, TRAINING_PIVOT_X, TRAINING_PIVOT_Y);
    scale_players(task, a->scale_value, a->scale_value);
}

// Each time the players finish, the trial moves on: from animation 0 to the attempt, then to the
// outcome, then to rest. After an earlier trial the players still report finished, so the next
// attempt starts on the first run.
void step_trial(task_object* task) {
    training_anim_task_record* a = anim(task);
    if (!all_finished(task)) return;
    if (a->substep == 1) {
        rest(task);
        return;
    }
    a->animation++;
    if (a->animation == ANIM_ATTEMPT) {
        play_all(task, ANIM_ATTEMPT);
        a->result = -1;
        return;
    }
    // The outcome is drawn once, when the attempt has ended. The animation counter is 2 here for a
    // failure too; result and the animation played tell the two apart.
    if (!training_draw_succeeds(a->chance)) {
        play_all(task, ANIM_FAILURE);
        a->result = 0;
    } else {
        play_all(task, ANIM_SUCCESS);
        a->result = 1;
    }
    a->substep = 1;
}

void step_ending(task_object* task) {
    training_anim_task_record* a = anim(task);
    if (a->substep == 0) {
        // A result of -1, with no trial played, takes the failure ending.
        a->animation = a->result == 1 ? ANIM_END_SUCCESS : ANIM_END_FAILURE;
        // If one player's record lacks the ending, neither plays it and the task rests at once.
        if (!all_have(task, a->animation)) {
            rest(task);
            return;
        }
        pause_all(task, 0);
        play_all(task, a->animation);
        a->substep = 1;
        return;
    }
    if (all_finished(task)) rest(task);
}

} // namespace

void training_anim_task(task_object* task, void*) {
    training_anim_task_record* a = anim(task);
    if (task->state == 0) {
        set_up(task);
        return;
    }
    if (task->state != 1) return;
    // Applied before the mode's step, so during an intro or outro step_scale overwrites it in the
    // same run.
    if (a->pending_scale >= 0) {
        scale_players(task, a->pending_scale, a->pending_scale);
        a->pending_scale = -1;
    }
    if (a->mode & TRAINING_MODE_SCALE) step_scale(task);
    else if (a->mode & TRAINING_MODE_TRIAL) step_trial(task);
    else if (a->mode & TRAINING_MODE_ENDING) step_ending(task);
}

task_object* training_anim_new(int32_t creature, int32_t training, int32_t layer_key, int32_t slot) {
    auto* a = (training_anim_task_record*)task_create(training_anim_task, (int32_t)sizeof(training_anim_task_record),
                                                      TRAINING_ANIM_PLACES * (int32_t)TASK_PLACE_SIZE);
    a->set_picture_pos = set_picture_pos;
    a->set_palette_pos = set_palette_pos;
    a->set_chance = set_chance;
    a->intro = intro;
    a->outro = outro;
    a->play_trial = play_trial;
    a->pause_players = pause_players;
    a->set_scale = set_scale;
    a->trial_result = trial_result;
    a->finish = finish;
    a->mode = TRAINING_MODE_IDLE;
    a->creature = creature;
    a->training = training;
    a->result = -1;
    a->layer_key = layer_key;
    a->slot = slot;
    // 0 would be a real scale that hides the players, so -1 stands for none.
    a->pending_scale = -1;
    return &a->task;
}
