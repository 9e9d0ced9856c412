// The training menu and the course screen.
#include "src/stgtrain/stgtrain_80085000.h"

#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/screens/window_frame.h"
#include "src/stgtrain/stgtrain_80083AC0.h"

namespace {

// Runs the two choosing screens of a training as tasks: one picks a training from a paged grid,
// the other picks a course and takes its cost. State 0 opens the message windows; in state 1 a
// frame steps the window animations, runs one substate and then draws, so a substate tests
// animations already stepped for that frame. The substates form chains that start an animation and
// wait until it is idle before they fill its window. Choices go into the parent training task's
// record, and a screen ends with TASK_STATE_END when it is done or rests in state 2 when it was
// cancelled.
enum : int32_t {
    ANIM_FRAMES = 10,
    MENU_PROMPT = 0,
    MENU_PAGE_MARK = 1,
    MENU_NAME = 2,
    MENU_TEXT = 3,
    ENTRY_MENU_PROMPT = 7,
    ENTRY_PAGE_BACK = 68, // shown on page 1
    ENTRY_PAGE_ON = 69,   // shown on page 0
    // A substate, not a window: closing runs through 50 to 52, clear of the opening's 1 to 4 and
    // the input's 10.
    MENU_CLOSING = 50,
    PAGE_TRAININGS = 5, // more than this many make two pages
    // Places of the course screen's task: 0 to 8 are message windows and index course_windows, 9
    // holds the cursor.
    COURSE_PROMPT = 0,
    COURSE_TRAINING = 1,
    COURSE_CHOSEN = 2,
    COURSE_NAMES = 3, // 3-5
    COURSE_MESSAGE = 6,
    COURSE_YES = 7,
    COURSE_NO = 8,
    COURSE_CURSOR = 9,
    COURSE_CURSOR_SLOT = 5,
    COURSE_CURSOR_X = 148,
    COURSE_CURSOR_Y = 100,
    COURSE_ANSWER_STEP = 16,
    COURSE_MESSAGE_FRAME = 7,
    ENTRY_COURSE_PROMPT = 8,
    ENTRY_CONFIRM = 9,
    ENTRY_YES = 10,
    ENTRY_NO = 11,
    ENTRY_COURSE_NAMES = 14,
    ENTRY_SHORT = 18,
    // First substates of the course screen's side chains: 10 to 13 show the shortage message, 15
    // to 17 lead to the answer at 18, 25 and 26 to the rest at 35, and 50 and 51 cancel. A step
    // added to one chain must not run into the numbers of the next.
    COURSE_SHORT = 10,
    COURSE_CONFIRMING = 15,
    COURSE_PAYING = 25,
    COURSE_CANCELLING = 50,
};

// The course screen's windows; the places of 1 to 8 are not known and are laid out in a column
// beside the prompt, the chosen course below the answers it is shown with.
const int16_t course_windows[TRAINING_COURSE_PLACES - 1][2] = {
    {162, 73}, {162, 87}, {162, 132}, {162, 115}, {162, 129}, {162, 143}, {162, 157}, {162, 100}, {162, 116},
};

// The menu's and the course's frames, cells and cursors are drawn with the game's message-window
// frame (the cursors in palette row 1) round the windows each frame opens: their own frames in
// file 0x28C entry 3 are not known. A frame that opens no window lies round the view (the
// picture layer's rectangle); the menu's cells lie in a grid over it.
enum : int32_t {
    CURSOR_ROW = 1,
    CELL_X = 131,
    CELL_Y = 90,
    CELL_STEP_X = 40,
    CELL_STEP_Y = 33,
    // Smaller than the steps, so neighbouring cells stand 4 pixels apart across and 3 pixels apart
    // down.
    CELL_W = 36,
    CELL_H = 30,
    // 131 + (120 + 36) / 2 = 209, halfway between the left edge of column 0 and the right edge of
    // column 3 at 287.
    GRID_MIDDLE = CELL_X + (3 * CELL_STEP_X + CELL_W) / 2,
    MENU_GRID_FRAME = 2,
    PAGE_MARK_Y = 156,
    PAGE_MARK_W = 64,
    COURSE_LINE_H = 16,
    COURSE_BOX_X = 154,
    COURSE_BOX_W = 150,
};
// One ordering slot in front of the training screen's frames they lie over.
constexpr int32_t FRAMES_FORWARD = -1;
const screen_box view_box = {119, 81, 176, 92};
// The menu's frames 0, 1 and 3: the prompt, the view and the training's name and description
// (frame 2 is the grid's cells).
const screen_box menu_boxes[TRAINING_MENU_ANIMS] = {{166, 69, 138, 16}, view_box, {}, {108, 186, 204, 36}};
// The course's frames 0 to 7: the training's name, the view, the prompt, round the prompt and the
// name, the course names, the chosen course, the answers and the message.
const screen_box course_boxes[TRAINING_COURSE_ANIMS] = {
    {COURSE_BOX_X, 84, COURSE_BOX_W, COURSE_LINE_H},  view_box, {COURSE_BOX_X, 69, COURSE_BOX_W, COURSE_LINE_H},
    {150, 66, 158, 38},                               {COURSE_BOX_X, 111, COURSE_BOX_W, 46},
    {COURSE_BOX_X, 128, COURSE_BOX_W, COURSE_LINE_H}, {COURSE_BOX_X, 96, COURSE_BOX_W, 34},
    {COURSE_BOX_X, 153, COURSE_BOX_W, COURSE_LINE_H},
};
// The durations of the course's window animations: frames 0-4, 5 and 6, the message frame.
const int32_t course_anim_frames[TRAINING_COURSE_ANIMS] = {10, 10, 10, 10, 10, 6, 6, 8};

// The cast holds only when the parent is the training task, whose record must begin with its
// task_object. Both screens read and write the chosen training and course through it.
training_task_record* parent_of(task_object* parent) { return (training_task_record*)parent; }

// The menu.

int32_t cell_of(const training_menu_record* m) { return training_menu_cell(m->page, m->row, m->column); }

// An empty cell holds -1, for which training_info answers null, so the name and text shown before
// stay in place.
void show_training_texts(training_menu_record* m) {
    const training_info_record* info = training_info(m->cells[cell_of(m)]);
    if (!info) return;
    training_window_entry(&m->task, MENU_NAME, (int32_t)info->name_entry);
    training_window_entry(&m->task, MENU_TEXT, (int32_t)info->text_entry);
}

// The mark stands at the left on page 1 and at the right on page 0, on the side of the page it
// leads to.
void show_page_mark(training_menu_record* m) {
    message_window* w = (message_window*)task_places(&m->task)[MENU_PAGE_MARK];
    // These x positions are repeated in menu_draw, which puts the mark's frame 6 pixels to their
    // left; change both together.
    if (m->page == 1) w->message_set_position(w, 163, 160);
    else w->message_set_position(w, 228, 160);
    training_window_entry(&m->task, MENU_PAGE_MARK, m->page == 1 ? ENTRY_PAGE_BACK : ENTRY_PAGE_ON);
    m->page_mark_shown = 1;
}

// The inverse of training_menu_cell: cell 13 gives page 1, row 13 / 4 % 2 = 1 and column 1, and 8
// + 4 + 1 is 13 again.
void set_cursor_cell(training_menu_record* m, int32_t cell) {
    m->page = cell / 8;
    m->row = cell / 4 % 2;
    m->column = cell % 4;
}

// Returns true when the page has changed, which makes menu_input drop the rest of the frame's
// input. With 5 trainings or fewer there is one page and the shoulder buttons do nothing.
bool page_change(training_menu_record* m) {
    if (m->count <= PAGE_TRAININGS) return false;
    int32_t page = m->page;
    // A press counts only while the other shoulder button is not held, so holding both leaves the
    // page alone.
    if (pad_action_pressed(TRAINING_ACTION_L1) && !pad_action_held(TRAINING_ACTION_R1)) page = 0;
    else if (pad_action_pressed(TRAINING_ACTION_R1) && !pad_action_held(TRAINING_ACTION_L1)) page = 1;
    // L1 on page 0 or R1 on page 1 changes nothing and answers false, so the other buttons are
    // still read in this frame.
    if (page == m->page) return false;
    sound_module.sound_play(TRAINING_SOUND_LIST_MOVE);
    m->page = page;
    show_page_mark(m);
    // The old row and column may be empty on the new page, so the cursor goes to the first filled
    // cell, upper row first and from left to right.
    for (int32_t cell = 8 * page; cell < 8 * page + 8; cell++)
        if (m->cells[cell] > 0) {
            set_cursor_cell(m, cell);
            break;
        }
    show_training_texts(m);
    return true;
}

// Reads one frame of input in a fixed order: page, then movement, then confirm or cancel. A
// movement that finds no filled cell is dropped, and the confirm and cancel buttons are still
// looked at.
void menu_input(training_menu_record* m) {
    task_object* task = &m->task;
    if (page_change(m)) return;
    int32_t column = m->column, row = m->row;
    if (pad_action_moved(TRAINING_ACTION_LEFT)) {
        // Left skips gaps: with columns 0 and 3 filled it goes from 3 straight to 0. If nothing to
        // the left is filled, column 0 is either the present one or empty, and the test below
        // refuses the move.
        column = 0;
        for (int32_t c = m->column - 1; c >= 0; c--)
            if (m->cells[training_menu_cell(m->page, m->row, c)] > 0) {
                column = c;
                break;
            }
    } else if (pad_action_moved(TRAINING_ACTION_RIGHT)) {
        // The mirror of the left search, with column 3 as the value that the test below refuses
        // when nothing to the right is filled.
        column = 3;
        for (int32_t c = m->column + 1; c <= 3; c++)
            if (m->cells[training_menu_cell(m->page, m->row, c)] > 0) {
                column = c;
                break;
            }
    } else if (pad_action_moved(TRAINING_ACTION_UP)) {
        // Up and down keep the column and do not search: if the cell in the other row is empty,
        // the cursor stays.
        row = 0;
    } else if (pad_action_moved(TRAINING_ACTION_DOWN)) {
        row = 1;
    }
    // A single test covers the four directions: the target must differ from the present cell and
    // hold a training.
    if ((column != m->column || row != m->row) && m->cells[training_menu_cell(m->page, row, column)] > 0) {
        sound_module.sound_play(TRAINING_SOUND_LIST_MOVE);
        m->column = column;
        m->row = row;
        show_training_texts(m);
        return;
    }
    if (pad_action_pressed(TRAINING_ACTION_CONFIRM)) {
        sound_module.sound_play(TRAINING_SOUND_LIST_MOVE);
        int32_t id = m->cells[cell_of(m)];
        parent_of(m->parent)->training = id;
        // An empty cell gives no id above 0, so confirming on it leaves the menu open.
        if (id > 0) task->set_substate(task, MENU_CLOSING);
    } else if (pad_action_pressed(TRAINING_ACTION_CANCEL)) {
        sound_module.sound_play(TRAINING_SOUND_CANCEL);
        // Read at the end of the closing chain, where it decides between state 2 and the task's
        // end.
        m->cancelled = 1;
        task->set_substate(task, MENU_CLOSING);
    }
}

// Row 1, column 2 gives x = 131 + 80 = 211 and y = 90 + 33 = 123.
screen_box cell_box(int32_t row, int32_t column) {
    return {CELL_X + CELL_STEP_X * column, CELL_Y + CELL_STEP_Y * row, CELL_W, CELL_H};
}

// The cursor's frame over its cell, the page mark's, the page's cells and the menu's frames,
// each linked after what it lies over.
void menu_draw(training_menu_record* m) {
    sprite_object sprite;
    const int32_t depth = m->slot + FRAMES_FORWARD;
    // Within one ordering slot what is linked later is drawn underneath, so the calls run from top
    // to bottom and the cursor has to come first.
    if (m->cursor_shown) window_frame_draw(&sprite, m->layer_key, depth, cell_box(m->row, m->column), CURSOR_ROW);
    if (m->page_mark_shown)
        window_frame_draw(&sprite, m->layer_key, depth, {(m->page == 1 ? 163 : 228) - 6, PAGE_MARK_Y, PAGE_MARK_W, 16});
    // Only filled cells of the present page get a frame, and they open together from the value of
    // animation 2 and the grid's middle x.
    for (int32_t row = 0; row < 2; row++)
        for (int32_t column = 0; column < 4; column++)
            if (m->cells[training_menu_cell(m->page, row, column)] > 0)
                window_frame_draw_opening(&sprite, m->layer_key, depth, cell_box(row, column),
                                          m->anims[MENU_GRID_FRAME].value, GRID_MIDDLE);
    // Number 2 is left out because its box is empty: the cells above stand for it. The view comes
    // last, as it lies behind the rest.
    for (int32_t n : {0, 3, 1}) training_frame_draw(m->anims[n], menu_boxes[n], depth);
}

// Opening goes 0, 1 to 4, then 10 for input; closing goes 50 to 52. Several substates return early
// until their animations are idle, so one of them may last many frames.
void menu_step(training_menu_record* m) {
    task_object* task = &m->task;
    window_anim* a = m->anims;
    switch (task->substate) {
    case 1:
        // Text goes into a window only once the frame round it has finished opening; the later
        // steps keep the same rule.
        if (!training_anims_idle(a, {0})) return;
        training_window_entry(task, MENU_PROMPT, ENTRY_MENU_PROMPT);
        window_anim_start(&a[1], 1);
        task->next_substate(task);
        return;
    case 2:
        if (!training_anims_idle(a, {1})) return;
        window_anim_start(&a[2], 1);
        task->next_substate(task);
        return;
    case 3:
        if (!training_anims_idle(a, {2})) return;
        // The same limit as in page_change, so the mark appears exactly when the page can be
        // changed.
        if (m->count > PAGE_TRAININGS) show_page_mark(m);
        window_anim_start(&a[3], 1);
        task->next_substate(task);
        return;
    case 4:
        if (!training_anims_idle(a, {3})) return;
        show_training_texts(m);
        // The cursor appears in the frame that hands over to input, not while the frames are still
        // opening.
        m->cursor_shown = 1;
        task->set_substate(task, TRAINING_MENU_INPUT);
        return;
    case TRAINING_MENU_INPUT: menu_input(m); return;
    case MENU_CLOSING:
        // The cursor and the mark are drawn from these flags, so they must be cleared before the
        // grid beneath them starts to close.
        m->cursor_shown = 0;
        m->page_mark_shown = 0;
        training_window_hide(task, MENU_PAGE_MARK);
        training_window_hide(task, MENU_PROMPT);
        window_anim_start(&a[2], 0);
        task->next_substate(task);
        return;
    case MENU_CLOSING + 1:
        if (!training_anims_idle(a, {2})) return;
        training_window_hide(task, MENU_NAME);
        training_window_hide(task, MENU_TEXT);
        training_window_hide(task, MENU_PROMPT);
        // The remaining frames close only after the grid has, since they lie round or behind it.
        window_anim_start(&a[0], 0);
        window_anim_start(&a[1], 0);
        window_anim_start(&a[3], 0);
        task->next_substate(task);
        return;
    case MENU_CLOSING + 2:
        // A choice ends the task. A cancel leaves it in state 2, where training_menu_task neither
        // steps nor draws, so the two outcomes can be told apart from the state.
        if (training_anims_idle(a, {0, 1, 2, 3})) task->set_state(task, m->cancelled ? 2 : TASK_STATE_END);
        return;
    default:
        // Substate 0 arrives here and starts the opening. So would a number without a case, which
        // would open the menu over again.
        window_anim_start(&a[0], 1);
        task->set_substate(task, 1);
        return;
    }
}

// The course screen.

int32_t points_of(const training_course_record* c) {
    int16_t totals[VEXLING_TOTALS];
    gamestate_data.funcs.gamestate_creature_totals(training_creature(parent_of(c->parent)), totals);
    return totals[TRAINING_STAT_POINTS];
}

// Place 9 is filled in state 0 of training_course_task, so this may be used only from state 1 on.
message_cursor* course_cursor(training_course_record* c) {
    return (message_cursor*)task_places(&c->task)[COURSE_CURSOR];
}

// Moving, confirming and cancelling exclude one another within a frame: a move returns before the
// buttons are read.
void course_choice(training_course_record* c) {
    task_object* task = &c->task;
    int32_t course = c->course;
    // The course stops at 0 and at 2 and does not wrap round. Left and right move it although the
    // names stand one below the other.
    if (pad_action_moved(TRAINING_ACTION_LEFT) && course > 0) course--;
    else if (pad_action_moved(TRAINING_ACTION_RIGHT) && course < TRAINING_COURSES - 1) course++;
    if (course != c->course) {
        c->course = course;
        sound_module.sound_play(TRAINING_SOUND_LIST_MOVE);
        return;
    }
    if (pad_action_pressed(TRAINING_ACTION_CONFIRM)) {
        sound_module.sound_play(TRAINING_SOUND_LIST_CONFIRM);
        // Points equal to the cost are enough. Too few lead through the message and back to this
        // choice, with nothing stored in the parent.
        if (points_of(c) < training_course_cost(c->course)) {
            task->set_substate(task, COURSE_SHORT);
        } else {
            // The parent gets the course before the question is answered, and a No does not take
            // it back; the cost is not taken until confirm_choice.
            parent_of(c->parent)->course = c->course;
            task->set_substate(task, COURSE_CONFIRMING);
        }
    } else if (pad_action_pressed(TRAINING_ACTION_CANCEL)) {
        sound_module.sound_play(TRAINING_SOUND_CANCEL);
        c->cancelled = 1;
        task->set_substate(task, COURSE_CANCELLING);
    }
}

// Up stands for Yes and down for No, without wrapping. Cancel has the same effect as No: both go
// on to substate 19, which closes the answers and returns to the courses.
void confirm_choice(training_course_record* c) {
    task_object* task = &c->task;
    int32_t choice = c->choice;
    if (pad_action_moved(TRAINING_ACTION_UP)) choice = 0;
    else if (pad_action_moved(TRAINING_ACTION_DOWN)) choice = 1;
    if (choice != c->choice) {
        c->choice = choice;
        sound_module.sound_play(TRAINING_SOUND_CURSOR);
        message_cursor* cursor = course_cursor(c);
        // Gives y = 100 for Yes and 116 for No, the heights of the two answer windows in
        // course_windows.
        cursor->cursor_set_position(cursor, COURSE_CURSOR_X, COURSE_CURSOR_Y + COURSE_ANSWER_STEP * choice);
        return;
    }
    if (pad_action_pressed(TRAINING_ACTION_CONFIRM)) {
        sound_module.sound_play(TRAINING_SOUND_CONFIRM);
        if (c->choice == 0) {
            // Leaving substate 18 in the same frame as the payment makes sure that one
            // confirmation takes the cost once.
            task->set_substate(task, COURSE_PAYING);
            vexling_record* v = gamestate_data.funcs.gamestate_creature(training_creature(parent_of(c->parent)));
            // A creature that cannot be found pays nothing, and the screen still goes on to the
            // paid state.
            if (v) v->stats[TRAINING_STAT_POINTS] = (int16_t)(v->stats[TRAINING_STAT_POINTS] - training_course_cost(c->course));
        } else {
            task->next_substate(task);
        }
    } else if (pad_action_pressed(TRAINING_ACTION_CANCEL)) {
        sound_module.sound_play(TRAINING_SOUND_CANCEL);
        task->next_substate(task);
    }
}

// The course cursor's frame round the course's name, then the frames, each linked after what it
// lies over.
void course_draw(training_course_record* c) {
    if (c->cursor_shown) {
        sprite_object sprite;
        // The frame starts 4 pixels above the course's name: course 1 has its window at y 129, so
        // its frame runs from 125 to 141.
        window_frame_draw(&sprite, c->layer_key, c->slot + FRAMES_FORWARD,
                          {COURSE_BOX_X, course_windows[COURSE_NAMES + c->course][1] - 4, COURSE_BOX_W, COURSE_LINE_H},
                          CURSOR_ROW);
    }
    // From front to back: frame 3 runs round the name and the prompt, from y 66 to 104, so it
    // follows frames 0 and 2, and the view comes last.
    for (int32_t n : {0, 2, 5, 6, 7, 4, 3, 1})
        training_frame_draw(c->anims[n], course_boxes[n], c->slot + FRAMES_FORWARD);
}

// The main path is 0 to 6 (choose), 15 to 18 (confirm), 25 and 26 (pay) and 35 (rest). Side paths
// go from 6 through 10 to 13 and back, from 18 through 19 and 20 back to 3, and from 6 to 50 for a
// cancel. The training task sets 30 from outside to close the screen.
void course_step(training_course_record* c) {
    task_object* task = &c->task;
    window_anim* a = c->anims;
    message_cursor* cursor = course_cursor(c);
    int32_t id = parent_of(c->parent)->training;
    const training_info_record* info = training_info(id);
    switch (task->substate) {
    case 1:
        if (!training_anims_idle(a, {0})) return;
        if (info) training_window_entry(task, COURSE_TRAINING, (int32_t)info->name_entry);
        window_anim_start(&a[1], 1);
        task->next_substate(task);
        return;
    case 2:
        if (!training_anims_idle(a, {1})) return;
        window_anim_start(&a[2], 1);
        task->next_substate(task);
        return;
    case 3:
        if (!training_anims_idle(a, {2})) return;
        // Reached on opening and again after a No, so it must put the course prompt back in place
        // of the question.
        training_window_entry(task, COURSE_PROMPT, ENTRY_COURSE_PROMPT);
        window_anim_start(&a[3], 1);
        task->next_substate(task);
        return;
    case 4:
        if (!training_anims_idle(a, {3})) return;
        window_anim_start(&a[4], 1);
        task->next_substate(task);
        return;
    case 5:
        if (!training_anims_idle(a, {4})) return;
        // Place 3 + k shows entry 14 + k, so course 2 is entry 16 in window 5.
        for (int32_t k = 0; k < TRAINING_COURSES; k++) training_window_entry(task, COURSE_NAMES + k, ENTRY_COURSE_NAMES + k);
        c->cursor_shown = 1;
        task->next_substate(task);
        return;
    case TRAINING_COURSE_CHOICE: course_choice(c); return;
    case COURSE_SHORT:
        c->cursor_shown = 0;
        window_anim_start(&a[COURSE_MESSAGE_FRAME], 1);
        task->next_substate(task);
        return;
    case COURSE_SHORT + 1:
        if (!training_anims_idle(a, {COURSE_MESSAGE_FRAME})) return;
        training_window_entry(task, COURSE_MESSAGE, ENTRY_SHORT);
        task->next_substate(task);
        return;
    case COURSE_SHORT + 2:
        if (!pad_action_pressed(TRAINING_ACTION_CONFIRM)) return;
        sound_module.sound_play(TRAINING_SOUND_LIST_CONFIRM);
        training_window_hide(task, COURSE_MESSAGE);
        window_anim_start(&a[COURSE_MESSAGE_FRAME], 0);
        task->next_substate(task);
        return;
    case COURSE_SHORT + 3:
        if (!training_anims_idle(a, {COURSE_MESSAGE_FRAME})) return;
        // The names stayed open behind the message, so it is enough to show the cursor again and
        // go back to choosing.
        c->cursor_shown = 1;
        task->set_substate(task, TRAINING_COURSE_CHOICE);
        return;
    case COURSE_CONFIRMING:
        c->cursor_shown = 0;
        training_window_hide(task, COURSE_PROMPT);
        for (int32_t k = 0; k < TRAINING_COURSES; k++) training_window_hide(task, COURSE_NAMES + k);
        // The list closes to make room for the answers. The prompt's frame closes too, and opens
        // again in the next step for the question.
        window_anim_start(&a[4], 0);
        window_anim_start(&a[2], 0);
        task->next_substate(task);
        return;
    case COURSE_CONFIRMING + 1:
        // Frame 2 must have finished closing before it is started the other way.
        if (!training_anims_idle(a, {4, 2})) return;
        window_anim_start(&a[2], 1);
        window_anim_start(&a[5], 1);
        window_anim_start(&a[6], 1);
        task->next_substate(task);
        return;
    case COURSE_CONFIRMING + 2:
        if (!training_anims_idle(a, {2, 5, 6})) return;
        // The window shows the chosen course by the same entry that named it in the list.
        training_window_entry(task, COURSE_CHOSEN, ENTRY_COURSE_NAMES + c->course);
        training_window_entry(task, COURSE_PROMPT, ENTRY_CONFIRM);
        training_window_entry(task, COURSE_YES, ENTRY_YES);
        training_window_entry(task, COURSE_NO, ENTRY_NO);
        // An earlier question may have ended on No with the cursor at y 116, so the choice and the
        // position are both set back to Yes.
        c->choice = 0;
        cursor->cursor_set_position(cursor, COURSE_CURSOR_X, COURSE_CURSOR_Y);
        cursor->cursor_set_visible(cursor, 1);
        task->next_substate(task);
        return;
    case TRAINING_COURSE_CONFIRM: confirm_choice(c); return;
    case TRAINING_COURSE_CONFIRM + 1:
        window_anim_start(&a[2], 0);
        window_anim_start(&a[5], 0);
        window_anim_start(&a[6], 0);
        for (int32_t n : {COURSE_CHOSEN, COURSE_PROMPT, COURSE_YES, COURSE_NO}) training_window_hide(task, n);
        cursor->cursor_set_visible(cursor, 0);
        task->next_substate(task);
        return;
    case TRAINING_COURSE_CONFIRM + 2:
        if (!training_anims_idle(a, {2, 5, 6})) return;
        window_anim_start(&a[2], 1);
        // Goes back to 3 and not to 1: the training's name and the view are still open, and only
        // the prompt and the list have to return. The course stays as it was, so the cursor comes
        // back to it.
        task->set_substate(task, 3);
        return;
    case COURSE_PAYING:
        // The chosen course's name, the answers and the cursor stay through the run: the screen
        // hides the names when the training task sends it to close, and the rest ends with it.
        window_anim_start(&a[2], 0);
        training_window_hide(task, COURSE_PROMPT);
        window_anim_start(&a[5], 0);
        task->next_substate(task);
        return;
    case COURSE_PAYING + 1:
        // Jumps to 35 because the next numbers after 26 do not lead there; the parent can take 35
        // as the sign that the cost is dealt with.
        if (training_anims_idle(a, {2, 5})) task->set_substate(task, TRAINING_COURSE_PAID);
        return;
    case TRAINING_COURSE_CLOSE:
        training_window_hide(task, COURSE_TRAINING);
        training_window_hide(task, COURSE_CHOSEN);
        // The view and the answers shut at once: value 0 with running cleared leaves nothing to
        // animate, and only the name's frame closes gradually.
        a[1].value = a[6].value = 0;
        a[1].running = a[6].running = 0;
        window_anim_start(&a[0], 0);
        task->next_substate(task);
        return;
    case TRAINING_COURSE_CLOSE + 1:
        if (training_anims_idle(a, {0})) task->set_state(task, TASK_STATE_END);
        return;
    // Needs a case of its own, since the default would start the opening again in the middle of
    // the run.
    case TRAINING_COURSE_PAID: return;
    case COURSE_CANCELLING:
        c->cursor_shown = 0;
        training_window_hide(task, COURSE_PROMPT);
        for (int32_t k = 0; k < TRAINING_COURSES; k++) training_window_hide(task, COURSE_NAMES + k);
        training_window_hide(task, COURSE_TRAINING);
        // Choosing is the one place that leads here, and then frames 5 to 7 are closed already, so
        // 0 to 4 are enough.
        for (int32_t n = 0; n <= 4; n++) window_anim_start(&a[n], 0);
        task->next_substate(task);
        return;
    case COURSE_CANCELLING + 1:
        // State 2 marks the cancel, as in the menu; a finished run ends the task through substate
        // 31 instead.
        if (training_anims_idle(a, {0, 1, 2, 3, 4}) && c->cancelled) task->set_state(task, 2);
        return;
    default:
        window_anim_start(&a[0], 1);
        task->set_substate(task, 1);
        return;
    }
}

} // namespace

// Page 1, row 0, column 3 is cell 8 + 0 + 3 = 11. There is no range check, so callers keep to
// pages 0-1, rows 0-1 and columns 0-3.
int32_t training_menu_cell(int32_t page, int32_t row, int32_t column) { return page * 8 + row * 4 + column; }

// State 0 spends a frame opening the four windows without drawing. States other than 0 and 1 do
// nothing, which keeps a cancelled menu idle.
void training_menu_task(task_object* task, void*) {
    auto* m = (training_menu_record*)task;
    if (task->state == 0) {
        training_window_open(task, MENU_PROMPT, m->layer_key, 1, 174, 73);
        training_window_open(task, MENU_PAGE_MARK, m->layer_key, 1, 228, 160);
        training_window_open(task, MENU_NAME, m->layer_key, 1, 116, 192);
        training_window_open(task, MENU_TEXT, m->layer_key, 1, 116, 206);
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    // Stepping comes before menu_step, whose idle tests rely on it, and drawing comes last so that
    // flags changed by the step show in the same frame.
    for (window_anim& a : m->anims) window_anim_step(&a);
    menu_step(m);
    menu_draw(m);
}

task_object* training_menu_new(task_object* training) {
    auto* m = (training_menu_record*)task_create(training_menu_task, (int32_t)sizeof(training_menu_record),
                                                 TRAINING_MENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    m->parent = training;
    m->layer_key = TRAINING_LAYER;
    m->slot = TRAINING_SLOT;
    for (window_anim& a : m->anims) a.frames = ANIM_FRAMES;
    int32_t row = training_row_of_param(gamestate_data.funcs.gamestate_scene_param());
    // Called for the count alone, which decides whether there is a second page; the cells are laid
    // out by the next call.
    training_menu_row(row, &m->count);
    training_menu_cells(row, m->cells);
    int32_t current = parent_of(training)->training;
    // Puts the cursor on the training the parent already holds, on whichever page it lies; the
    // first match wins. With none chosen the search does nothing.
    for (int32_t cell = 0; cell < TRAINING_MENU_CELLS; cell++)
        if (current > 0 && m->cells[cell] == current) {
            set_cursor_cell(m, cell);
            break;
        }
    return &m->task;
}

// Lives through the whole run, unlike the menu: it rests at substate 35, still stepping and
// drawing its frames, until it is told to close.
void training_course_task(task_object* task, void*) {
    auto* c = (training_course_record*)task;
    if (task->state == 0) {
        // One place fewer than the task has: the last is kept for the cursor, which is no message
        // window.
        for (int32_t n = 0; n < TRAINING_COURSE_PLACES - 1; n++)
            training_window_open(task, n, c->layer_key, 1, course_windows[n][0], course_windows[n][1]);
        // The cursor lies one slot in front of the course's frames, which stand a slot forward
        // themselves: in their slot it would be linked after them and drawn under them.
        message_cursor* cursor = message_cursor_new(c->layer_key, COURSE_CURSOR_SLOT + FRAMES_FORWARD, COURSE_CURSOR_X,
                                                    COURSE_CURSOR_Y);
        cursor->cursor_set_visible(cursor, 0);
        // Puts the cursor among the task's places, where course_cursor looks for it.
        task_places(task)[COURSE_CURSOR] = &cursor->task;
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    for (window_anim& a : c->anims) window_anim_step(&a);
    course_step(c);
    course_draw(c);
}

task_object* training_course_new(task_object* training) {
    auto* c = (training_course_record*)task_create(training_course_task, (int32_t)sizeof(training_course_record),
                                                   TRAINING_COURSE_PLACES * (int32_t)TASK_PLACE_SIZE);
    c->parent = training;
    c->layer_key = TRAINING_LAYER;
    c->slot = TRAINING_SLOT;
    // Starts on the course the parent holds, so the one confirmed last is selected again when the
    // screen comes back.
    c->course = parent_of(training)->course;
    for (int32_t n = 0; n < TRAINING_COURSE_ANIMS; n++) c->anims[n].frames = course_anim_frames[n];
    return &c->task;
}
