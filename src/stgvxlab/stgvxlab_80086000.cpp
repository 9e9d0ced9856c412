// The lab's party exchange screen.
#include "src/stgvxlab/stgvxlab_80086000.h"

#include <initializer_list>

#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/stgvxlab/stgvxlab_80085000.h"
#include "src/stgvxlab/stgvxlab_80087000.h"

namespace {

// Runs the exchange as a task: its first state gathers the candidates and opens the windows, its
// second steps the panel animations, runs one substate and draws. The substates open the panels in
// turn up to LAB_PARTY_CHOOSING, where choosing() records the player's decision in the task's
// step. The panels then close, and substate 8 acts on that step: it ends the screen, writes the
// party place and ends, or opens a skill view with the creature panel moved up. Closing the view
// leads back to substate 0 with the same candidate list and cursor. The record's position shifts
// windows and drawn boxes alike.
enum : int32_t {
    GLYPHS_TEXT = 1,
    STEP_CANCEL = 0,
    STEP_EXCHANGE = 1,
    STEP_VIEW = 2,
    ENTRY_TITLE = 29,
    ENTRY_HELP = 20,
    PALETTE_UNAVAILABLE = 7,
};

// Indexed by the panel enum, so the order is Z, P, Q, R, S. Where a substate starts several panels
// together, the wait that follows tests one with the largest count of its group: Q for P and Q, R
// for the others. Changing a count can mean changing which panel is waited for.
const int32_t panel_frames[LAB_PARTY_PANELS] = {10, 8, 10, 10, 8};

// The panels' boxes (Z the candidate's creature panel and S its picture, both at the panel's
// position; P the party's idle animations, as on the lab menu; Q the title; R the help), places
// of this port's choosing: the lab's own are not known.
enum : int32_t { IDLE_X = 172, IDLE_Y = 104, IDLE_STEP = 48, IDLE_TIME = 12, CANDIDATE_X = 164, CANDIDATE_Y = 26 };
const screen_box panel_boxes[LAB_PARTY_PANELS] = {
    {40, 18, 112, 52}, {156, 96, 148, 44}, {166, 17, 140, 18}, {8, 200, 150, 18},
    {CANDIDATE_X - 8, CANDIDATE_Y - 6, 40, 44},
};
const int32_t candidate_place = LAB_PARTY_PLACES; // the candidate's idle animation, after the party's

void open(lab_party_screen_record* s, int32_t panel) { window_anim_start(&s->panels[panel], 1); }
void close(lab_party_screen_record* s, int32_t panel) { window_anim_start(&s->panels[panel], 0); }
bool done(const lab_party_screen_record* s, int32_t panel) { return !s->panels[panel].running; }

// Stops before the view's place, because that one holds a child task and not a window.
void hide_all(lab_party_screen_record* s) {
    for (int32_t n = 0; n < LAB_PARTY_PLACE_VIEW; n++) lab_window_hide(&s->task, n);
}

// An empty list gives LAB_EMPTY_ENTRY too, since cursor 0 is not below count 0. A caller that must
// tell "no entry at all" from the entry that empties the place has to look at count as well, as
// choosing() does.
int32_t candidate(const lab_party_screen_record* s) {
    return s->cursor < s->count ? s->candidates[s->cursor] : LAB_EMPTY_ENTRY;
}

// The creature shown by idle animation k: the party places', then the candidate's.
int32_t idle_creature(const lab_party_screen_record* s, int32_t k) {
    return k == candidate_place ? candidate(s) : gamestate_data.funcs.gamestate_party_member_kind(k);
}

// Each idle animation steps to its next frame once more than 12 clock units have passed.
void idle_advance(lab_party_screen_record* s) {
    const int32_t now = gfx_module.gfx_clock();
    for (int32_t k = 0; k <= candidate_place; k++) {
        if (now - s->idle_mark[k] <= IDLE_TIME) continue;
        // The mark takes the present clock, not the old mark plus 12, so a late call advances one
        // frame and does not catch up. With the mark at 100 and the clock at 150 there is one
        // step, and the next comes at 163.
        s->idle_mark[k] = now;
        s->idle_frame[k] = lab_idle_next(idle_creature(s, k), s->idle_frame[k]);
    }
}

// The party's idle animations on P, the candidate's on S, then the panels, each linked after
// what it lies over.
void draw(lab_party_screen_record* s) {
    idle_advance(s);
    // At position 1 the shift is 122: the picture goes from y 26 to 148 and its box from y 20 to
    // 142. Position 0 leaves both at the places in the table.
    const int32_t depth = s->ot_base, shift = LAB_PARTY_PANEL_STEP * s->position;
    if (s->panels[LAB_P].value > 0)
        for (int32_t k = 0; k < LAB_PARTY_PLACES; k++)
            lab_idle_draw(idle_creature(s, k), s->idle_frame[k], IDLE_X + IDLE_STEP * k, IDLE_Y, depth);
    if (s->panels[LAB_S].value > 0)
        lab_idle_draw(idle_creature(s, candidate_place), s->idle_frame[candidate_place], CANDIDATE_X,
                      CANDIDATE_Y + shift, depth);
    for (int32_t p : {LAB_S, LAB_Z, LAB_P, LAB_Q, LAB_R}) {
        screen_box box = panel_boxes[p];
        if (p == LAB_S || p == LAB_Z) box.y += shift;
        lab_panel_draw(s->panels[p], box, depth);
    }
}

// A cursor move uses up the call, so a button pressed at the same moment is not read. The list
// wraps both ways: with four entries, Right on entry 3 goes to 0.
void choosing(lab_party_screen_record* s) {
    task_object* task = &s->task;
    if (s->count > 1) {
        int32_t cursor = s->cursor, last = s->count - 1;
        if (pad_action_moved(LAB_ACTION_LEFT)) cursor = cursor > 0 ? cursor - 1 : last;
        else if (pad_action_moved(LAB_ACTION_RIGHT)) cursor = cursor < last ? cursor + 1 : 0;
        if (cursor != s->cursor) {
            s->cursor = cursor;
            sound_module.sound_play(LAB_SOUND_LIST_MOVE);
            lab_party_show_candidate(s);
            return;
        }
    }
    int32_t step = -1;
    if (pad_action_pressed(LAB_ACTION_TRIANGLE) && candidate(s) != LAB_EMPTY_ENTRY) {
        sound_module.sound_play(LAB_SOUND_LIST_CONFIRM);
        step = STEP_VIEW;
    } else if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        // Putting the empty entry into a place that is already empty would change nothing, so it
        // is refused with the cancel sound.
        bool place_empty = gamestate_data.funcs.gamestate_party_member(s->lab->selected_place) < 0;
        // Changed from the console: with no entry at all (a party of one and no creature at the
        // lab) Circle is refused too, instead of emptying the last member's place.
        if ((place_empty && candidate(s) == LAB_EMPTY_ENTRY) || s->count == 0) {
            sound_module.sound_play(LAB_SOUND_CANCEL);
            return;
        }
        sound_module.sound_play(LAB_SOUND_LIST_CONFIRM);
        step = STEP_EXCHANGE;
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        step = STEP_CANCEL;
    }
    if (step < 0) return;
    task->next_substate(task);
    // The step must last through substates 5 to 7 until substate 8 reads it; those advance with
    // lab_next_substate.
    task->set_step(task, step);
}

} // namespace

// Fills in just what the creator knows. The candidates are worked out when the task first runs,
// from the place selected in the lab at that time.
task_object* lab_party_screen_new(lab_task_record* lab) {
    auto* s = (lab_party_screen_record*)task_create(lab_party_screen_task, (int32_t)sizeof(lab_party_screen_record),
                                                    LAB_PARTY_SCREEN_PLACES * (int32_t)TASK_PLACE_SIZE);
    s->lab = lab;
    s->layer_key = LAB_LAYER_KEY;
    s->ot_base = 2;
    return &s->task;
}

void lab_party_screen_task(task_object* task, void*) {
    auto* s = (lab_party_screen_record*)task;
    switch (task->state) {
    case 0:
        s->count = lab_exchange_candidates(s->lab->selected_place, s->lab->party_count, s->candidates);
        for (int32_t p = 0; p < LAB_PARTY_PANELS; p++) s->panels[p].frames = panel_frames[p];
        s->position = 1;
        lab_window_open(task, LAB_PARTY_PLACE_TITLE, GLYPHS_TEXT, 174, 21);
        lab_panel_open(task, LAB_PARTY_PLACE_PANEL);
        lab_window_open(task, LAB_PARTY_PLACE_HELP, GLYPHS_TEXT, 15, 204);
        task->next_state(task);
        return;
    case 1:
        for (window_anim& a : s->panels) stgvxlab_screen_funcs.window_anim_step(&a);
        lab_party_screen_step(s);
        // The step may have ended the task, and then nothing more is drawn.
        if (task->state == 1) draw(s);
        return;
    default: return;
    }
}

// A case that breaks moves on to the next substate at the bottom; one that returns is still
// waiting or has chosen its own successor.
void lab_party_screen_step(lab_party_screen_record* s) {
    task_object* task = &s->task;
    task_object** places = task_places(task);
    lab_task_record* lab = s->lab;
    switch (task->substate) {
    case 0:
        open(s, LAB_P);
        open(s, LAB_Q);
        break;
    case 1:
        if (!done(s, LAB_Q)) return;
        open(s, LAB_Z);
        open(s, LAB_R);
        lab_window_show(task, LAB_PARTY_PLACE_TITLE, lab_texts(), ENTRY_TITLE);
        lab_window_show(task, LAB_PARTY_PLACE_HELP, lab_texts(), ENTRY_HELP, s->count == 0 ? PALETTE_UNAVAILABLE : 0);
        break;
    case 2:
        if (!done(s, LAB_R)) return;
        open(s, LAB_S);
        lab_party_show_candidate(s);
        break;
    case 3:
        if (!done(s, LAB_S)) return;
        break;
    case LAB_PARTY_CHOOSING: choosing(s); return;
    case 5:
        close(s, LAB_S);
        lab_next_substate(task);
        return;
    case 6:
        if (!done(s, LAB_S)) return;
        hide_all(s);
        close(s, LAB_Z);
        close(s, LAB_P);
        close(s, LAB_Q);
        close(s, LAB_R);
        // The lab menu closes alongside this screen's panels for an exchange or a view, and stays
        // open on Cancel. Substate 7 waits for both.
        if (task->step != STEP_CANCEL) lab->lab_menu_call_close(lab);
        lab_next_substate(task);
        return;
    case 7:
        if (!done(s, LAB_R) || !lab->lab_menu_idle(lab)) return;
        lab_next_substate(task);
        return;
    case 8:
        if (task->step == STEP_VIEW) {
            // The panel must go up first: in the lower position its box covers y 140 to 192 and
            // would lie across the skill details, which take y 100 to 224.
            s->position = 0;
            open(s, LAB_Z);
            places[LAB_PARTY_PLACE_VIEW] = lab_skill_view_new(candidate(s), 1, 1);
            break;
        }
        if (task->step == STEP_EXCHANGE) {
            gamestate_data.party[lab->selected_place] = candidate(s);
            lab->lab_party_compact(lab);
        }
        task->set_state(task, TASK_STATE_END);
        return;
    case 9:
        if (!done(s, LAB_Z)) return;
        lab_party_show_candidate(s);
        break;
    case 10: {
        task_object* view = places[LAB_PARTY_PLACE_VIEW];
        // The view closes itself on the same Cancel press. Accepting any substate above 1 makes
        // this work whether the view has already handled the press and moved to 3 or is still
        // browsing at 2.
        if (view && (view->state != 1 || view->substate <= 1)) return;
        if (!pad_action_pressed(LAB_ACTION_CANCEL)) return;
        close(s, LAB_Z);
        hide_all(s);
        break;
    }
    case 11:
        // The place reads as empty once the view's task has ended, so the screen does not reopen
        // over a view that is still closing.
        if (!done(s, LAB_Z) || places[LAB_PARTY_PLACE_VIEW]) return;
        if (lab->lab_menu_idle(lab)) lab->lab_menu_call_reopen(lab);
        s->position = 1;
        task->set_substate(task, 0);
        return;
    default: return;
    }
    task->next_substate(task);
}

void lab_party_show_candidate(lab_party_screen_record* s) {
    lab_panel_fill(&s->task, LAB_PARTY_PLACE_PANEL, candidate(s), LAB_PARTY_PANEL_STEP * s->position);
}
