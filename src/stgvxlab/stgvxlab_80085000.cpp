// The lab menu: the three choices, the creature picker with its panel, and the hand-over to the
// lab's main task for the chosen screen; the creature panel and the lab's window helpers.
#include "src/stgvxlab/stgvxlab_80085000.h"

#include <initializer_list>

#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/stgvxlab/stgvxlab_80087000.h"
#include "src/ststatus/status_windows.h"

namespace {

// The STEP_ values carry a decision from the sub-state that reads the buttons to the later ones
// that close the panels and act on it. Their sense depends on who set them: STEP_SCREEN from
// choosing ends the menu, from picking it asks for the chosen screen. lab_menu_reopen and
// lab_menu_close use them once more to tell STATE_PANEL whether to fill the creature panel.
enum : int32_t {
    GLYPHS_TEXT = 1,
    GLYPHS_LABEL = 3,
    LINE_STEP = 14,
    CURSOR_X = 154,
    CHOICE_X = 167,
    CHOICE_Y = 49,
    CHOICES = 3,
    STEP_OPEN = 0, // also: back to the choices
    STEP_SCREEN = 1,
    STEP_VIEW = 2,
    STATE_RUN = 1,
    STATE_PANEL = 2,
    ENTRY_TITLE = 1,
    ENTRY_CHOICES = 2,
    ENTRY_HELP = 5,
    ENTRY_PICK_HELP = 6,
    ENTRY_EMPTY_FIRST = 28,
    ENTRY_EMPTY_OTHERS = 18,
    ENTRY_EMPTY_NAME = 27,
    ENTRY_EXCHANGE_HINT = 20,
    ENTRY_PICK_TITLE = 24,
    PALETTE_UNAVAILABLE = 7,
};

// In the order of m->panels, like panel_boxes; state 0 of lab_menu_task copies them into the
// animations.
const int32_t panel_frames[LAB_MENU_PANELS] = {10, 10, 8, 10, 10, 10, 10, 8, 8};

// The panels' boxes, round the windows each opens (A the title bar, which stays open under the
// screens' own titles, B the choices, C the help bar, D the creature panel, E the picker's help,
// F the party's idle animations, G the picker's title, H the selection, I the exchange hint); the
// party's pictures stand in a row on F, H round the selected one. Places of this port's
// choosing: the lab's own are not known.
enum : int32_t { IDLE_X = 172, IDLE_Y = 104, IDLE_STEP = 48, SELECTION_ROW = 1 };
// The box of H is that of place 0; menu_draw moves it 48 to the right per place, so place 2 has x
// 164 + 96 = 260.
const screen_box panel_boxes[LAB_MENU_PANELS] = {
    {154, 17, 158, 20}, {146, 44, 166, 50}, {203, 200, 110, 18}, {40, 18, 112, 52}, {153, 19, 159, 18},
    {156, 96, 148, 44}, {166, 69, 140, 18}, {IDLE_X - 8, IDLE_Y - 4, 40, 40},     {8, 81, 140, 18},
};

// The party's idle animations on panel F, the selection round the picker's place, then the
// panels, each linked after what it lies over.
void menu_draw(lab_menu_record* m) {
    const int32_t depth = m->ot_base;
    // F's value is above 0 while the panel is at least partly open, so the animations are not
    // drawn over a closed one.
    if (m->panels[LAB_F].value > 0)
        for (int32_t k = 0; k < LAB_PARTY_PLACES; k++)
            lab_idle_draw(gamestate_data.funcs.gamestate_party_member_kind(k), m->idle_frame[k], IDLE_X + IDLE_STEP * k,
                          IDLE_Y, depth);
    // A copy is moved, so the offset does not build up in panel_boxes from frame to frame.
    screen_box selection = panel_boxes[LAB_H];
    selection.x += IDLE_STEP * m->lab->selected_place;
    lab_panel_draw(m->panels[LAB_H], selection, depth, SELECTION_ROW);
    // These panels share one depth, so the order of the list matters and is not that of the
    // letters.
    for (int32_t p : {LAB_I, LAB_G, LAB_E, LAB_F, LAB_D, LAB_C, LAB_B, LAB_A})
        lab_panel_draw(m->panels[p], panel_boxes[p], depth);
}

void open(lab_menu_record* m, int32_t panel) { window_anim_start(&m->panels[panel], 1); }
void close(lab_menu_record* m, int32_t panel) { window_anim_start(&m->panels[panel], 0); }
// Tells only that no animation is running, not which way the last one went; the caller must know
// whether it opened or closed the panel.
bool done(const lab_menu_record* m, int32_t panel) { return !m->panels[panel].running; }

// end is not included.
void hide_range(task_object* task, int32_t first, int32_t end) {
    for (int32_t n = first; n < end; n++) lab_window_hide(task, n);
}

// With the marks at 0 a member steps again as soon as the clock is past 11.
void idle_reset(lab_menu_record* m) {
    for (int32_t k = 0; k < LAB_PARTY_PLACES; k++) {
        m->idle_mark[k] = 0;
        m->idle_frame[k] = 0;
    }
}

// Each member's idle animation steps to its next frame once more than 11 clock units have
// passed since its last step.
void idle_advance(lab_menu_record* m) {
    int32_t now = gfx_module.gfx_clock();
    for (int32_t k = 0; k < LAB_PARTY_PLACES; k++) {
        int32_t creature = gamestate_data.funcs.gamestate_party_member_kind(k);
        // An empty party place has a negative kind and is left alone.
        if (creature < 0 || now - m->idle_mark[k] <= LAB_IDLE_TIME) continue;
        // The mark becomes the present time and not the old mark plus the interval, so a long
        // pause costs one step and is not caught up. With mark 100, nothing happens at 111; at 130
        // one step is made and the mark is 130.
        m->idle_mark[k] = now;
        m->idle_frame[k] = lab_idle_next(creature, m->idle_frame[k]);
    }
}

// Creates the windows and the cursor once, in state 0; the sub-states then reach them by place
// number. Title and help serve both the choices and the picker, which is why they are moved before
// they are shown.
void windows_open(lab_menu_record* m) {
    task_object* task = &m->task;
    lab_window_open(task, LAB_MENU_PLACE_TITLE, GLYPHS_TEXT, 174, 21);
    for (int32_t k = 0; k < CHOICES; k++)
        lab_window_open(task, LAB_MENU_PLACE_CHOICES + k, GLYPHS_TEXT, CHOICE_X, CHOICE_Y + LINE_STEP * k);
    lab_window_open(task, LAB_MENU_PLACE_HELP, GLYPHS_TEXT, 211, 204);
    lab_panel_open(task, LAB_MENU_PLACE_PANEL);
    lab_window_open(task, LAB_MENU_PLACE_HINT, GLYPHS_TEXT, 15, 85);
    lab_cursor_open(task, LAB_MENU_PLACE_CURSOR, CURSOR_X, CHOICE_Y);
}

// Stops at the first and last choice, without wrapping. Both buttons lead to sub-state 4, which
// closes the panels; the step set here must last until sub-state 5 reads it, where STEP_OPEN goes
// on to the picker and STEP_SCREEN ends the task.
void choosing(lab_menu_record* m) {
    task_object* task = &m->task;
    int32_t choice = m->choice;
    if (pad_action_moved(LAB_ACTION_UP) && choice > 0) choice--;
    else if (pad_action_moved(LAB_ACTION_DOWN) && choice < CHOICES - 1) choice++;
    // A move uses up the frame: a button pressed along with it is not looked at.
    if (choice != m->choice) {
        m->choice = choice;
        sound_module.sound_play(LAB_SOUND_CURSOR);
        lab_cursor_place(task, LAB_MENU_PLACE_CURSOR, CURSOR_X, CHOICE_Y + LINE_STEP * choice, 1);
        return;
    }
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_CONFIRM);
        task->next_substate(task);
        task->set_step(task, STEP_OPEN);
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        m->lab->lab_leave(m->lab);
        task->next_substate(task);
        task->set_step(task, STEP_SCREEN);
    }
}

// Wraps round at both ends: with three entries, left from 0 goes to 2 and right from 2 to 0. With
// one entry the place stays the same, so no sound is played and the buttons are still read. For
// the exchange an empty place can be confirmed too; the skill view, by contrast, needs a creature
// there.
void picking(lab_menu_record* m) {
    task_object* task = &m->task;
    lab_task_record* lab = m->lab;
    int32_t place = lab->selected_place;
    int32_t last = m->picker_entries - 1;
    if (pad_action_moved(LAB_ACTION_LEFT)) place = place > 0 ? place - 1 : last;
    else if (pad_action_moved(LAB_ACTION_RIGHT)) place = place < last ? place + 1 : 0;
    if (place != lab->selected_place) {
        lab->selected_place = place;
        sound_module.sound_play(LAB_SOUND_LIST_MOVE);
        lab_menu_show_member(m);
        return;
    }
    // -1 stands for no button, as 0 is already STEP_OPEN.
    int32_t step = -1;
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_LIST_CONFIRM);
        step = STEP_SCREEN;
    } else if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        step = STEP_OPEN;
    } else if (pad_action_pressed(LAB_ACTION_TRIANGLE) && m->choice == 0 &&
               gamestate_data.funcs.gamestate_party_member(place) >= 0) {
        sound_module.sound_play(LAB_SOUND_LIST_CONFIRM);
        step = STEP_VIEW;
    }
    if (step < 0) return;
    task->next_substate(task);
    task->set_step(task, step);
}

// Sub-state 18: the panels from D (back to the choices) or E (on to a screen) that have closed.
int32_t panels_closed(const lab_menu_record* m, int32_t step) {
    int32_t closed = 0;
    for (int32_t p = step == STEP_OPEN ? LAB_D : LAB_E; p <= LAB_I; p++)
        if (done(m, p)) closed++;
    return closed;
}

} // namespace

message_window* lab_window_open(task_object* task, int32_t n, int32_t set, int32_t x, int32_t y, int32_t depth) {
    message_window* w = status_window_open(task, n, LAB_LAYER_KEY, set, x, y);
    w->message_set_ot_entry(w, depth);
    return w;
}

// The palette row is set at each show, so a row left by an earlier text does not stay: the name
// window goes from 7 for an empty place back to 0 for a creature.
void lab_window_show(task_object* task, int32_t n, const uint8_t* table, int32_t entry, int32_t palette_row) {
    message_window* w = status_window(task, n);
    w->message_set_palette_row(w, palette_row);
    status_window_show(w, table, entry);
}

void lab_window_number(task_object* task, int32_t n, int32_t value, int32_t palette_row) {
    message_window* w = status_window(task, n);
    w->message_set_palette_row(w, palette_row);
    w->message_set_number(w, 0, value);
    w->message_set_visible(w, 1);
}

void lab_window_move(task_object* task, int32_t n, int32_t x, int32_t y) {
    message_window* w = status_window(task, n);
    w->message_set_position(w, x, y);
}

void lab_window_hide(task_object* task, int32_t n) { status_window_hide(task, n); }

// The cursor starts out hidden and appears with the first lab_cursor_place that asks for it. Its
// task is kept in place n, where the owner finds it again.
message_cursor* lab_cursor_open(task_object* task, int32_t n, int32_t x, int32_t y, int32_t depth) {
    message_cursor* c = message_cursor_new(LAB_LAYER_KEY, depth, x, y);
    c->cursor_set_visible(c, 0);
    task_places(task)[n] = &c->task;
    return c;
}

void lab_cursor_place(task_object* task, int32_t n, int32_t x, int32_t y, int32_t visible) {
    // The cast is right only for a place filled by lab_cursor_open, and nothing checks for an
    // empty one.
    auto* c = (message_cursor*)task_places(task)[n];
    c->cursor_set_position(c, x, y);
    c->cursor_set_visible(c, visible);
}

// Windows 0 to 4 are the stat labels, 5 to 9 their values and 10 the creature's name.
// lab_panel_fill relies on this layout and on the same first.
void lab_panel_open(task_object* task, int32_t first) {
    for (int32_t k = 0; k < LAB_PANEL_WINDOWS; k++) {
        const lab_stat_label& at = lab_stat_labels[k < 10 ? k : 10];
        lab_window_open(task, first + k, k < 5 ? GLYPHS_LABEL : GLYPHS_TEXT, at.x, at.y);
    }
}

// Sets positions and texts anew at each call. The offset is added to the table's places, not to
// where the windows stand, so repeated calls do not shift the panel further.
void lab_panel_fill(task_object* task, int32_t first, int32_t creature, int32_t y_offset) {
    const uint8_t* texts = lab_texts();
    for (int32_t k = 0; k < LAB_PANEL_WINDOWS; k++) {
        const lab_stat_label& at = lab_stat_labels[k];
        lab_window_move(task, first + k, at.x, at.y + y_offset);
    }
    for (int32_t k = 0; k < 5; k++) lab_window_show(task, first + k, texts, lab_stat_labels[k].entry);
    int32_t name = first + 10;
    // A negative number and a creature without a record both end in the empty panel: entry 28 in
    // the first value window, 18 in the other four and a greyed name text.
    vexling_record* v = creature < 0 ? nullptr : gamestate_data.funcs.gamestate_creature(creature);
    if (!v) {
        for (int32_t k = 0; k < 5; k++)
            lab_window_show(task, first + 5 + k, texts, k == 0 ? ENTRY_EMPTY_FIRST : ENTRY_EMPTY_OTHERS);
        lab_window_show(task, name, texts, ENTRY_EMPTY_NAME, PALETTE_UNAVAILABLE);
        return;
    }
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, totals);
    // lab_stat_order picks which total goes in which row, so the rows need not follow the order of
    // the totals.
    for (int32_t k = 0; k < 5; k++) lab_window_number(task, first + 5 + k, totals[lab_stat_order[k]]);
    message_window* w = status_window(task, name);
    // The same window may still have the row of the empty name, so it is put back to 0 before the
    // name is written.
    w->message_set_palette_row(w, 0);
    message_set_creature_name(w, v, 0);
    w->message_set_visible(w, 1);
}

// The task is created with extra room for its LAB_MENU_PLACES places, where windows, cursor and
// skill view are kept. Panels and windows are not set up here but in state 0 of lab_menu_task.
task_object* lab_menu_new(lab_task_record* lab) {
    auto* m = (lab_menu_record*)task_create(lab_menu_task, (int32_t)sizeof(lab_menu_record),
                                            LAB_MENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    m->lab = lab;
    m->layer_key = LAB_LAYER_KEY;
    // menu_draw takes this as the depth of all it draws.
    m->ot_base = 2;
    // Kept in the record so that its holder can call them through the menu itself.
    m->lab_menu_reopen = ::lab_menu_reopen;
    m->lab_menu_close = ::lab_menu_close;
    return &m->task;
}

// Leaves the sub-state as it is: STATE_PANEL runs the opening of D and then goes back to the step
// machine where it stood. STEP_OPEN makes it fill the panel at the end.
void lab_menu_reopen(lab_menu_record* m) {
    m->task.state = STATE_PANEL;
    m->task.step = STEP_OPEN;
    open(m, LAB_D);
}

// The counterpart of lab_menu_reopen: STEP_SCREEN keeps STATE_PANEL from filling the panel once D
// has closed. The texts are hidden at once, so they do not stand over the shrinking panel.
void lab_menu_close(lab_menu_record* m) {
    m->task.state = STATE_PANEL;
    m->task.step = STEP_SCREEN;
    close(m, LAB_D);
    hide_range(&m->task, LAB_MENU_PLACE_PANEL, LAB_MENU_PLACE_PANEL + LAB_PANEL_WINDOWS);
    idle_reset(m);
}

// An empty place gives a negative creature, which lab_panel_fill turns into the empty panel.
void lab_menu_show_member(lab_menu_record* m) {
    int32_t creature = gamestate_data.funcs.gamestate_party_member(m->lab->selected_place);
    lab_panel_fill(&m->task, LAB_MENU_PLACE_PANEL, creature, 0);
}

void lab_menu_task(task_object* task, void*) {
    auto* m = (lab_menu_record*)task;
    switch (task->state) {
    case 0:
        // The frames must be set before lab_menu_step starts the first animation, which happens in
        // the next state.
        for (int32_t p = 0; p < LAB_MENU_PANELS; p++) m->panels[p].frames = panel_frames[p];
        windows_open(m);
        task->next_state(task);
        return;
    case STATE_RUN:
        // The animations step before lab_menu_step, so its done() tests see this frame's state;
        // drawing comes last and shows what both have changed.
        for (window_anim& a : m->panels) stgvxlab_screen_funcs.window_anim_step(&a);
        lab_menu_step(m);
        idle_advance(m);
        menu_draw(m);
        return;
    case STATE_PANEL:
        // Only D moves in this state and lab_menu_step is not called, so no button is read until
        // the animation reports its end.
        if (stgvxlab_screen_funcs.window_anim_step(&m->panels[LAB_D])) {
            // Back to the running state in the sub-state it was in.
            task->state = STATE_RUN;
            if (task->step == STEP_OPEN) lab_menu_show_member(m);
        }
        idle_advance(m);
        menu_draw(m);
        return;
    default: return;
    }
}

// One sub-state per call. A break moves on to the next sub-state at the bottom; a return either
// waits in the same one or has already chosen another. 0 to 2 open the choices, 4 and 5 close
// them, 10 to 14 open the picker, 16 to 18 close it, and 30 starts the skill view.
void lab_menu_step(lab_menu_record* m) {
    task_object* task = &m->task;
    task_object** places = task_places(task);
    lab_task_record* lab = m->lab;
    const uint8_t* texts = lab_texts();
    switch (task->substate) {
    case 0:
        open(m, LAB_A);
        open(m, LAB_C);
        break;
    case 1:
        if (done(m, LAB_A)) {
            // Sub-state 12 moves this window to the picker's title, so it has to be put back here
            // when the player returns.
            lab_window_move(task, LAB_MENU_PLACE_TITLE, 174, 21);
            lab_window_show(task, LAB_MENU_PLACE_TITLE, texts, ENTRY_TITLE);
        }
        if (!done(m, LAB_C)) return;
        lab_window_move(task, LAB_MENU_PLACE_HELP, 211, 204);
        lab_window_show(task, LAB_MENU_PLACE_HELP, texts, ENTRY_HELP);
        // The help text may come before the title; B waits for both A and C.
        if (!done(m, LAB_A)) return;
        open(m, LAB_B);
        break;
    case 2:
        if (!done(m, LAB_B)) return;
        for (int32_t k = 0; k < CHOICES; k++) lab_window_show(task, LAB_MENU_PLACE_CHOICES + k, texts, ENTRY_CHOICES + k);
        lab_cursor_place(task, LAB_MENU_PLACE_CURSOR, CURSOR_X, CHOICE_Y + LINE_STEP * m->choice, 1);
        break;
    case LAB_MENU_CHOOSING: choosing(m); return;
    case 4:
        // The range ends before the cursor, which is no text window and is hidden by its own call
        // below.
        hide_range(task, LAB_MENU_PLACE_TITLE, LAB_MENU_PLACE_CURSOR);
        lab_cursor_place(task, LAB_MENU_PLACE_CURSOR, CURSOR_X, CHOICE_Y + LINE_STEP * m->choice, 0);
        close(m, LAB_A);
        close(m, LAB_B);
        close(m, LAB_C);
        lab_next_substate(task);
        return;
    case 5:
        if (!done(m, LAB_A) || !done(m, LAB_B) || !done(m, LAB_C)) return;
        // STEP_OPEN means a choice was confirmed; otherwise choosing was cancelled and the menu
        // ends.
        if (task->step == STEP_OPEN) {
            task->set_substate(task, 10);
            open(m, LAB_D);
            // The place is reset on this way in only. Coming back from a screen or the skill view
            // starts at sub-state 10, so the selection is kept.
            lab->selected_place = 0;
            // The exchange offers each party place, empty ones too, so that they can be filled;
            // the other choices offer places 0 to party_count - 1.
            m->picker_entries = m->choice == 0 ? LAB_PARTY_PLACES : lab->party_count;
        } else {
            task->set_state(task, TASK_STATE_END);
        }
        return;
    case 10:
        open(m, LAB_E);
        open(m, LAB_F);
        open(m, LAB_G);
        open(m, LAB_H);
        if (m->choice == 0) open(m, LAB_I);
        break;
    case 11:
        if (!done(m, LAB_E)) return;
        lab_menu_show_member(m);
        lab_window_move(task, LAB_MENU_PLACE_HELP, 161, 23);
        lab_window_show(task, LAB_MENU_PLACE_HELP, texts, ENTRY_PICK_HELP);
        break;
    case 12:
        if (m->choice == 0 && done(m, LAB_I)) lab_window_show(task, LAB_MENU_PLACE_HINT, texts, ENTRY_EXCHANGE_HINT);
        if (!done(m, LAB_G)) return;
        lab_window_move(task, LAB_MENU_PLACE_TITLE, 174, 73);
        // Entries 24, 25 and 26 are the titles for choices 0, 1 and 2.
        lab_window_show(task, LAB_MENU_PLACE_TITLE, texts, ENTRY_PICK_TITLE + m->choice);
        break;
    case 13:
        open(m, LAB_A);
        open(m, LAB_C);
        break;
    case 14:
        // Buttons are read only once the selection box is fully open.
        if (!done(m, LAB_H)) return;
        break;
    case LAB_MENU_PICKING: picking(m); return;
    case 16:
        close(m, LAB_H);
        lab_next_substate(task);
        return;
    case 17:
        if (!done(m, LAB_H)) return;
        // D closes here only on the way back to the choices. For the skill view it stays open, and
        // for a screen lab_menu_close closes it.
        if (task->step == STEP_OPEN) {
            close(m, LAB_D);
            hide_range(task, LAB_MENU_PLACE_PANEL, LAB_MENU_PLACE_PANEL + LAB_PANEL_WINDOWS);
        }
        close(m, LAB_E);
        close(m, LAB_F);
        close(m, LAB_G);
        if (m->choice == 0) close(m, LAB_I);
        lab_window_hide(task, LAB_MENU_PLACE_TITLE);
        lab_window_hide(task, LAB_MENU_PLACE_HELP);
        lab_window_hide(task, LAB_MENU_PLACE_HINT);
        lab_next_substate(task);
        return;
    case 18: {
        int32_t closed = panels_closed(m, task->step);
        if (task->step == STEP_SCREEN && closed == 5) {
            // The menu only sets this request and then waits in LAB_MENU_WAITING until it is
            // cleared from outside.
            m->screen_requested = 1;
            lab_next_substate(task);
        } else if (task->step == STEP_VIEW && closed == 5) {
            task->set_substate(task, 30);
        } else if (task->step == STEP_OPEN && closed == 6) {
            task->set_substate(task, 0);
        }
        return;
    }
    case LAB_MENU_WAITING:
        if (m->screen_requested) return;
        task->set_substate(task, 10);
        // D is opened only if its value is 0, so one that lab_menu_reopen has already brought back
        // is not started a second time.
        if (m->panels[LAB_D].value == 0) open(m, LAB_D);
        return;
    case 30:
        // The view's task is kept in its place, and LAB_MENU_VIEWING waits until that place is
        // null before the picker's panels open again.
        places[LAB_MENU_PLACE_VIEW] =
            lab_skill_view_new(gamestate_data.funcs.gamestate_party_member(lab->selected_place), 1, 1);
        break;
    case LAB_MENU_VIEWING:
        if (places[LAB_MENU_PLACE_VIEW]) return;
        task->set_substate(task, 10);
        return;
    default: return;
    }
    // Reached by break only, so a sub-state that picks its own successor must return.
    task->next_substate(task);
}
