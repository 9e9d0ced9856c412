// The training run.
#include "src/stgtrain/stgtrain_80089000.h"

#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/screens/window_frame.h"
#include "src/stgtrain/stgtrain_80083AC0.h"
#include "src/stgtrain/stgtrain_80088000.h"

namespace {

// Plays one paid training from its entrance animation to the closing summary. The constructor sets
// up the record and the animation task; the task function opens the windows in state 0, then in
// state 1 steps the four frame animations, lets the substate machine act, and draws. Trials are
// polled: the machine starts one on the animation task and waits for a result of 0 or more, which
// is stored, applied to the creature and shown before the next step is chosen. That step is
// another trial, a bonus trial (put as a question first for advanced trainings) or the finish,
// where both routes meet before the summary.
enum : int32_t {
    ANIM_FRAMES = 10,
    W_MAIN = 0,
    W_SECOND = 1,
    W_QUESTION = 2,
    W_YES = 3,
    W_NO = 4,
    W_CURSOR = 5,
    CURSOR_X = 148,
    CURSOR_Y = 145,
    ANSWER_STEP = 16,
    ENTRY_FAILED = 70,
    ENTRY_QUESTION = 17,
    ENTRY_YES = 12,
    ENTRY_NO = 13,
    SUMMARY_SPEED = 6,
    COLOUR_PLAIN = 0,
    COLOUR_RISE = 1,
    COLOUR_FALL = 5,
    // Substates are chained with next_substate, so the numbers must stay in sequence: 1 leads on
    // to TRIALS at 2, and QUESTION at 11 runs through 12 and 13 to ANSWER at 14, which is followed
    // by 15 and 16.
    TRIALS = 2,
    FINISHING = 3,
    BONUS = 10,
    QUESTION = 11,
    ANSWER = 14,
    BONUS_TRIAL = 20,
    ENDING = 50,
};

// The run's frames, drawn as the training screen's others are: the two message frames round
// the message windows' lines, in the training layer; the question's frames in the layer of its
// windows, over the screen: the first round the question and over the course screen's answers
// and cursor it lies on, the second round the answers and the cursor.
const screen_box message_boxes[2] = {{108, 186, 204, 18}, {108, 202, 204, 18}};
const screen_box question_boxes[2] = {{144, 96, 164, 34}, {144, 141, 164, 34}};

training_run_record* run_of(task_object* task) { return (training_run_record*)task; }

// This place is filled by training_run_new, unlike the windows and the cursor, which state 0 of
// the task creates, so the animation task is there before the first substate runs.
training_anim_task_record* anim_of(training_run_record* r) {
    return (training_anim_task_record*)task_places(&r->task)[TRAINING_RUN_ANIM];
}

message_window* window(training_run_record* r, int32_t n) { return (message_window*)task_places(&r->task)[n]; }

message_cursor* cursor_of(training_run_record* r) { return (message_cursor*)task_places(&r->task)[W_CURSOR]; }

vexling_record* creature_of(training_run_record* r) { return gamestate_data.funcs.gamestate_creature(r->creature); }

// Entry k with record 1 the insert entry and number 2 the amount, in a colour.
void show_amount(training_run_record* r, int32_t n, int32_t k, int32_t insert, int32_t amount, int32_t colour) {
    message_window* w = window(r, n);
    const uint8_t* texts = training_texts();
    // Without the texts the window keeps its former content and visibility; the caller still
    // records the gain.
    if (!texts) return;
    w->message_set_entry(w, texts, k);
    w->message_set_record_entry(w, texts, insert, 1);
    w->message_set_number(w, 2, amount);
    w->message_set_palette_row(w, colour);
    w->message_set_visible(w, 1);
}

void play_trial(training_run_record* r) {
    training_anim_task_record* a = anim_of(r);
    a->play_trial(&a->task);
}

// Starts the bonus trial and its jingle. The value returned by sound_play is kept because the
// BONUS_TRIAL substate passes it to sound_stop once the result is in.
void start_bonus(training_run_record* r, int32_t chance) {
    training_anim_task_record* a = anim_of(r);
    r->task.set_substate(&r->task, BONUS_TRIAL);
    r->bonus_shown = 1;
    play_trial(r);
    r->jingle = sound_module.sound_play(TRAINING_SOUND_JINGLE);
    a->set_chance(&a->task, chance);
}

// Polled once a frame during TRIALS. A negative result means that the trial is still playing, and
// nothing changes until it ends.
void after_trial(training_run_record* r) {
    training_anim_task_record* a = anim_of(r);
    int32_t result = a->trial_result(&a->task);
    if (result < 0) return;
    // The result has to be stored before training_trial_result, which reads it back from the array
    // by trial index.
    r->results[r->trial] = result;
    sound_module.sound_play(result == 1 ? TRAINING_SOUND_SUCCESS : TRAINING_SOUND_FAILURE);
    training_trial_result(r, r->trial);
    r->trial++;
    // The trial counter has already moved on, so the finished index is passed as trial - 1: after
    // the third trial the counter is 3 and the index passed is 2, equal to the initial last_trial.
    // The two cases that play again leave the substate at TRIALS.
    switch (training_after_trial(r->trial - 1, r->last_trial, r->results, training_is_advanced(r->training))) {
    case TRAINING_NEXT_TRIAL: play_trial(r); return;
    case TRAINING_NEXT_FINISH: r->task.set_substate(&r->task, FINISHING); return;
    case TRAINING_NEXT_BONUS: r->task.set_substate(&r->task, BONUS); return;
    case TRAINING_NEXT_EXTEND:
        // Index 4 as the last trial makes a run of five, counted from 0.
        r->last_trial = 4;
        play_trial(r);
        return;
    }
}

// Adds up the changes of the run and has training_summary choose the text from the totals and the
// snapshot taken before the first trial. With no menu entry or no texts the main window is left as
// it is.
void show_summary(training_run_record* r) {
    int32_t primary = 0, secondary = 0;
    for (int32_t n = 0; n < TRAINING_TRIALS; n++) {
        primary += r->gains[n];
        secondary += r->secondary[n];
    }
    const training_menu_entry_record* e = training_menu_entry(r->place_row, r->training);
    const uint8_t* texts = training_texts();
    if (!e || !texts) return;
    training_summary_text s = training_summary(*e, primary, secondary, r->snapshot);
    message_window* w = window(r, W_MAIN);
    w->message_set_entry(w, texts, s.entry);
    // A negative number marks one that is not to be set, while 0 is a real value and is passed on.
    if (s.number1 >= 0) w->message_set_number(w, 1, s.number1);
    if (s.number2 >= 0) w->message_set_number(w, 2, s.number2);
    w->message_set_palette_row(w, COLOUR_PLAIN);
    w->message_set_speed(w, SUMMARY_SPEED);
    w->message_set_visible(w, 1);
}

void summary_wait(training_run_record* r) {
    task_object* task = &r->task;
    message_window* w = window(r, W_MAIN);
    training_task_record* parent = (training_task_record*)r->parent;
    bool circle = pad_action_pressed(TRAINING_ACTION_CONFIRM);
    // The end of the message is tested first and needs no press: the run moves to ENDING on that
    // frame, and the parent's result stats get a null snapshot in place of the one given when the
    // summary began.
    if (w->message_end_reached(w)) {
        r->press_mark = 0;
        sound_module.sound_play(TRAINING_SOUND_LIST_CONFIRM);
        task->set_substate(task, ENDING);
        parent->training_show_result_stats(&parent->task, nullptr);
        return;
    }
    if (!w->message_is_waiting(w)) {
        r->press_mark = 1;
        if (circle) {
            sound_module.sound_play(TRAINING_SOUND_LIST_CONFIRM);
            r->press_mark = 0;
        }
        return;
    }
    if (circle) w->message_reveal_page(w);
}

// Handles one frame of the yes/no question. A move that changes the choice returns at once, so a
// confirm on the same frame is not taken; a move towards the answer already chosen falls through
// to the confirm and cancel checks.
void answer(training_run_record* r) {
    task_object* task = &r->task;
    int32_t choice = r->bonus_choice;
    if (pad_action_moved(TRAINING_ACTION_UP)) choice = 0;
    else if (pad_action_moved(TRAINING_ACTION_DOWN)) choice = 1;
    if (choice != r->bonus_choice) {
        r->bonus_choice = choice;
        sound_module.sound_play(TRAINING_SOUND_CURSOR);
        message_cursor* c = cursor_of(r);
        // The cursor stands on the line of the chosen answer: 145 + 16 * 0 = 145 for yes and 145 +
        // 16 * 1 = 161 for no, the same heights at which training_run opens the two answer
        // windows.
        c->cursor_set_position(c, CURSOR_X, CURSOR_Y + ANSWER_STEP * choice);
        return;
    }
    if (pad_action_pressed(TRAINING_ACTION_CONFIRM)) {
        sound_module.sound_play(TRAINING_SOUND_CONFIRM);
        // last_trial also carries the answer to ANSWER + 2: 0 means take the bonus trial, 4 means
        // play on to the fifth trial. Cancel stores 4 whichever answer the cursor is on.
        r->last_trial = r->bonus_choice == 0 ? 0 : 4;
        task->next_substate(task);
    } else if (pad_action_pressed(TRAINING_ACTION_CANCEL)) {
        sound_module.sound_play(TRAINING_SOUND_CANCEL);
        r->last_trial = 4;
        task->next_substate(task);
    }
}

// The first two animations belong to the message frames and the last two to the question's. The
// question frames open about their middle, here 144 + 164 / 2 = 226.
void run_draw(const training_run_record* r) {
    for (int32_t n = 0; n < 2; n++) training_frame_draw(r->anims[n], message_boxes[n]);
    for (int32_t n = 0; n < 2; n++) {
        sprite_object sprite;
        const screen_box& box = question_boxes[n];
        window_frame_draw_opening(&sprite, TRAINING_TOP_LAYER, TRAINING_SLOT, box, r->anims[2 + n].value,
                                  box.x + box.w / 2);
    }
}

void run_step(training_run_record* r) {
    task_object* task = &r->task;
    training_anim_task_record* a = anim_of(r);
    window_anim* w = r->anims;
    switch (task->substate) {
    case 1:
        // The first trial waits for both message frames to settle and for the animation task to
        // return to idle after the intro.
        if (!training_anims_idle(w, {0, 1}) || !(a->mode & TRAINING_MODE_IDLE)) return;
        r->last_trial = 2;
        r->trial = 0;
        play_trial(r);
        a->set_chance(&a->task, training_trial_chance(creature_of(r)));
        task->next_substate(task);
        return;
    case TRIALS: after_trial(r); return;
    case FINISHING:
        a->finish(&a->task);
        task->next_substate(task);
        return;
    case FINISHING + 1:
        // The animation task must have ended its finishing work before the summary may be asked
        // for.
        if (!(a->mode & TRAINING_MODE_IDLE)) return;
        r->press_mark = 1;
        task->set_substate(task, TRAINING_RUN_SUMMARY);
        return;
    case TRAINING_RUN_SUMMARY: {
        if (!pad_action_pressed(TRAINING_ACTION_CONFIRM)) return;
        sound_module.sound_play(TRAINING_SOUND_LIST_CONFIRM);
        r->press_mark = 0;
        show_summary(r);
        message_window* second = window(r, W_SECOND);
        second->message_set_visible(second, 0);
        task->next_substate(task);
        training_task_record* parent = (training_task_record*)r->parent;
        parent->training_show_result_stats(&parent->task, r->snapshot);
        return;
    }
    case TRAINING_RUN_SUMMARY + 1: summary_wait(r); return;
    case BONUS:
        if (training_is_advanced(r->training)) task->set_substate(task, QUESTION);
        else start_bonus(r, training_basic_bonus_chance(creature_of(r)));
        return;
    case QUESTION:
        window_anim_start(&w[2], 1);
        task->next_substate(task);
        return;
    case QUESTION + 1: {
        // The question opens in stages: its text appears once its own frame is open, and only then
        // does the answers' frame start, with the answers and cursor following in the next
        // substate.
        if (!training_anims_idle(w, {2})) return;
        const uint8_t* texts = training_texts();
        message_window* q = window(r, W_QUESTION);
        if (texts) q->message_set_entry(q, texts, ENTRY_QUESTION);
        q->message_set_visible(q, 1);
        window_anim_start(&w[3], 1);
        task->next_substate(task);
        return;
    }
    case QUESTION + 2: {
        if (!training_anims_idle(w, {3})) return;
        const uint8_t* texts = training_texts();
        message_window* yes = window(r, W_YES);
        message_window* no = window(r, W_NO);
        if (texts) {
            yes->message_set_entry(yes, texts, ENTRY_YES);
            no->message_set_entry(no, texts, ENTRY_NO);
        }
        yes->message_set_visible(yes, 1);
        no->message_set_visible(no, 1);
        message_cursor* c = cursor_of(r);
        c->cursor_set_position(c, CURSOR_X, CURSOR_Y + ANSWER_STEP * r->bonus_choice);
        c->cursor_set_visible(c, 1);
        task->next_substate(task);
        return;
    }
    case ANSWER: answer(r); return;
    case ANSWER + 1: {
        window_anim_start(&w[2], 0);
        window_anim_start(&w[3], 0);
        for (int32_t n : {W_QUESTION, W_YES, W_NO}) {
            message_window* m = window(r, n);
            m->message_set_visible(m, 0);
        }
        message_cursor* c = cursor_of(r);
        c->cursor_set_visible(c, 0);
        task->next_substate(task);
        return;
    }
    case ANSWER + 2:
        // Both question frames have to be closed before play resumes. On a no, after_trial has
        // already advanced the counter, so the next trial continues the run rather than repeating
        // the last.
        if (!training_anims_idle(w, {2, 3})) return;
        if (r->last_trial == 4) {
            play_trial(r);
            task->set_substate(task, TRIALS);
        } else {
            start_bonus(r, training_advanced_bonus_chance(creature_of(r), r->training));
        }
        return;
    case BONUS_TRIAL: {
        int32_t result = a->trial_result(&a->task);
        if (result < 0) return;
        r->results[TRAINING_BONUS_TRIAL] = result;
        if (vexling_record* v = creature_of(r)) training_store_bonus_mark(v, r->training, result == 1);
        // This must be set before training_trial_result below, which passes it on to
        // training_apply_success.
        r->bonus_rows = 1;
        sound_module.sound_play(result == 1 ? TRAINING_SOUND_SUCCESS : TRAINING_SOUND_FAILURE);
        sound_module.sound_stop(TRAINING_SOUND_JINGLE, r->jingle);
        training_trial_result(r, TRAINING_BONUS_TRIAL);
        r->press_mark = 1;
        r->bonus_shown = 0;
        task->set_substate(task, FINISHING);
        return;
    }
    case ENDING: task->set_state(task, TASK_STATE_END); return;
    // Substate 0 enters here to open the message frames and start the intro. A substate number
    // without its own case would also land here and start the entrance again.
    default:
        window_anim_start(&w[0], 1);
        window_anim_start(&w[1], 1);
        a->intro(&a->task);
        task->set_substate(task, 1);
        return;
    }
}

} // namespace

// A result other than 1 is shown as a failure and changes neither the creature nor the gains. A
// success is applied to the creature first, and the change that comes back is both shown and kept
// for the summary.
void training_trial_result(training_run_record* r, int32_t trial) {
    message_window* second = window(r, W_SECOND);
    if (r->results[trial] != 1) {
        message_window* w = window(r, W_MAIN);
        if (const uint8_t* texts = training_texts()) w->message_set_entry(w, texts, ENTRY_FAILED);
        w->message_set_palette_row(w, COLOUR_PLAIN);
        w->message_set_visible(w, 1);
        // The second line may still show the previous trial's secondary change, so it is hidden
        // here and also when a success has no second entry.
        second->message_set_visible(second, 0);
        return;
    }
    const training_menu_entry_record* e = training_menu_entry(r->place_row, r->training);
    if (!e) return;
    int32_t course = ((training_task_record*)r->parent)->course;
    training_trial_change c = training_apply_success(r->creature, *e, course, r->bonus_rows);
    show_amount(r, W_MAIN, c.entry0, c.insert0, c.gain, COLOUR_RISE);
    if (c.entry1) show_amount(r, W_SECOND, c.entry1, c.insert1, c.secondary, c.secondary_loss ? COLOUR_FALL : COLOUR_RISE);
    else second->message_set_visible(second, 0);
    r->gains[trial] = c.gain;
    r->secondary[trial] = c.secondary;
}

void training_run(task_object* task, void*) {
    training_run_record* r = run_of(task);
    if (task->state == 0) {
        message_window* summary = (message_window*)training_window_open(task, W_MAIN, r->layer_key, 1, 116, 192);
        summary->message_set_lines(summary, 2);
        training_window_open(task, W_SECOND, r->layer_key, 1, 116, 206);
        training_window_open(task, W_QUESTION, TRAINING_TOP_LAYER, 1, 162, 117);
        training_window_open(task, W_YES, TRAINING_TOP_LAYER, 1, 162, 145);
        training_window_open(task, W_NO, TRAINING_TOP_LAYER, 1, 162, 161);
        message_cursor* c = message_cursor_new(TRAINING_TOP_LAYER, 5, CURSOR_X, CURSOR_Y);
        c->cursor_set_visible(c, 0);
        task_places(task)[W_CURSOR] = &c->task;
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    // The animations are stepped before run_step so that its idle checks see this frame's values.
    // Drawing comes last and also happens on the frame that sets the end state.
    for (window_anim& a : r->anims) window_anim_step(&a);
    run_step(r);
    run_draw(r);
}

task_object* training_run_new(task_object* training, int32_t creature, int32_t id) {
    auto* r = (training_run_record*)task_create(training_run, (int32_t)sizeof(training_run_record),
                                                TRAINING_RUN_PLACES * (int32_t)TASK_PLACE_SIZE);
    r->parent = training;
    r->layer_key = TRAINING_LAYER;
    r->slot = TRAINING_SLOT;
    r->creature = creature;
    r->training = id;
    for (int32_t n = 0; n < TRAINING_TRIALS; n++) r->results[n] = -1;
    r->place_row = training_row_of_param(gamestate_data.funcs.gamestate_scene_param());
    // The totals must be taken before a trial can alter the creature, because the summary and the
    // result stats use them as the values before the training.
    gamestate_data.funcs.gamestate_creature_totals(creature, r->snapshot);
    for (window_anim& a : r->anims) a.frames = ANIM_FRAMES;
    task_object* anim = training_anim_new(creature, id, TRAINING_LAYER, TRAINING_RUN_ANIM_SLOT);
    auto* a = (training_anim_task_record*)anim;
    a->set_picture_pos(anim, TRAINING_RUN_PICTURE_X, TRAINING_RUN_PICTURE_Y);
    a->set_palette_pos(anim, TRAINING_RUN_PALETTE_X, TRAINING_RUN_PALETTE_Y);
    // The apparatus and creature start paused at scale 0; the intro, started from substate 0 of
    // the run, is what brings them in.
    a->pause_players(anim);
    a->set_scale(anim, 0);
    task_places(&r->task)[TRAINING_RUN_ANIM] = anim;
    return &r->task;
}
