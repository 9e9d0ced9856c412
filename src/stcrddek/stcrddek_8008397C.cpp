// The deck list screen: its windows, the deck-side and list-side card information, the list
// rows, the free counts, its sprites and its state machine over the grid and the list.
#include "src/stcrddek/stcrddek_8008397C.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/card_info.h"
#include "src/screens/scroll_bar.h"
#include "src/stcrddek/stcrddek_800835D8.h"
#include "src/stcrddek/stcrddek_80088B34.h"

namespace {

// Runs the editing of one deck as a state machine. deck_list_task sets up the windows and
// animation lengths first, then each frame lets deck_list_step act on the current substate and
// deck_list_draw paint from the same record. The player picks a cell in the grid, then a
// replacement from a list of cards with free copies, and the choice is written straight into the
// saved deck. deck_list_rebuild must run before the list or its free counts are read. Texts go up
// once their window has opened and come down as it starts to close.
enum : int32_t {
    DEPTH_GRID_CURSOR = 4,
    DEPTH_MESSAGE = 3,
    GRID_ROWS = 5,
    GRID_LAST_ROW_COLUMNS = 4,
    LIST_CURSOR_X = 137,
    LIST_CURSOR_Y = 39,
    LIST_ROW_STEP = 14,
    PAGE_STEP = 7,
    CURSOR_CHOSEN_COLOUR = 7,
    HELP_PERIOD = 120,
    HELP_ALTERNATE_AFTER = 59,
    BLINK_TIME = 4,
    BLINK_PHASES = 6,
    ENTRY_TITLE = 4,
    ENTRY_LABEL_5 = 8,
    ENTRY_LABEL_1 = 17,
    ENTRY_LABEL_2 = 18,
    ENTRY_HELP_CLOSED = 28,
    ENTRY_HELP_OPEN = 29,
    ENTRY_REFUSED = 30,
    ENTRY_HELP_ALTERNATE = 31,
    STEP_INFO_OPENING = 0,
    STEP_INFO_CLOSING = 1,
};

// The frames of the overlay's sprite sheet the screen draws.
enum : int32_t {
    FRAME_LIST_PANEL = 10,
    FRAME_DESCRIPTION_BOX = 11,
    FRAME_NUMBERS_BOX = 12,
    FRAME_CARD_BOX = 13,
    FRAME_CLASS = 17,        // plus the picture class 1 or 2
    FRAME_KIND = 19,         // plus the kind, for class 0
    FRAME_MESSAGE = 54,
    FRAME_LIST_WINDOW = 63,
    FRAME_DECK_WINDOW = 64,
    FRAME_GRID_CURSOR = 67,
};

// The grid cursor's palette rows, one per blink phase.
GAME_DATA(stcrddek) int32_t deck_list_blink_rows[BLINK_PHASES] = {0, 1, 2, 3, 2, 1};

// Returns the place by reference, so it can be filled as well as read. The casts below are
// unchecked and rely on deck_list_text and substates 1 and 23 having put the right kind of task
// there.
task_object*& place(deck_list_record* l, int32_t n) { return task_places(&l->task)[n]; }
message_window* window_of(deck_list_record* l, int32_t n) { return (message_window*)place(l, n); }
message_cursor* cursor_of(deck_list_record* l) { return (message_cursor*)place(l, DECK_LIST_PLACE_CURSOR); }
scrollbar* bar_of(deck_list_record* l) { return (scrollbar*)place(l, DECK_LIST_PLACE_SCROLLBAR); }
window_anim* anim(deck_list_record* l, int32_t n) { return &l->anims[n]; }

// The language is added to the file number, so a file constant stands for a run of files, one per
// language.
const uint8_t* text_file(int32_t file) { return cdload_module.cdload_load_file(records_language + file); }

void open(deck_list_record* l, int32_t n) { stcrddek_screen_funcs.window_anim_start(anim(l, n), 1); }
void close(deck_list_record* l, int32_t n) { stcrddek_screen_funcs.window_anim_start(anim(l, n), 0); }
// Each call also steps the animation, so it is to be called once a frame for an animation that is
// running, and not as a mere test.
bool done(deck_list_record* l, int32_t n) { return stcrddek_screen_funcs.window_anim_step(anim(l, n)) != 0; }

void show_entry(deck_list_record* l, int32_t n, int32_t file, int32_t entry) {
    message_window* w = window_of(l, n);
    w->message_set_entry(w, text_file(file), entry);
    w->message_set_visible(w, 1);
}

void show_number(deck_list_record* l, int32_t n, int32_t value) {
    message_window* w = window_of(l, n);
    w->message_set_number(w, 0, value);
    w->message_set_visible(w, 1);
}

void hide(deck_list_record* l, int32_t n) {
    message_window* w = window_of(l, n);
    w->message_set_visible(w, 0);
}

void hide_range(deck_list_record* l, int32_t first, int32_t count) {
    for (int32_t n = first; n < first + count; n++) hide(l, n);
}

// The card's information in the eight windows from first: the name, then by its picture class
// the byte-5 number with bytes 1 and 2 or the description. With numbers 0 only the name shows;
// a number that is no card number shows nothing.
void show_card(deck_list_record* l, int32_t first, int32_t number, bool numbers) {
    if (!card_is_number(number)) {
        hide_range(l, first, CARD_INFO_WINDOWS);
        return;
    }
    show_entry(l, first + CARD_INFO_NAME, DECK_EDIT_CARD_NAME_FILE, number);
    card_facts f = card_facts_of(number);
    // A card whose data is missing from the card files shows its name only.
    if (!numbers || !f.record) {
        // The name is the first of the eight windows, so the other seven run from the byte-5 label
        // to the end.
        hide_range(l, first + CARD_INFO_LABEL_5, CARD_INFO_WINDOWS - 1);
        return;
    }
    // The windows keep what they showed for the card before, so each branch also hides those it
    // does not use; otherwise an old description could stay up among the new numbers.
    if (f.picture_class != 0) {
        hide_range(l, first + CARD_INFO_LABEL_5, CARD_INFO_DESCRIPTION - CARD_INFO_LABEL_5);
        show_entry(l, first + CARD_INFO_DESCRIPTION, DECK_EDIT_CARD_TEXT_FILE, number);
        return;
    }
    show_entry(l, first + CARD_INFO_LABEL_5, DECK_EDIT_TEXT_FILE, ENTRY_LABEL_5);
    show_number(l, first + CARD_INFO_BYTE_5, f.record[5]);
    if (card_shows_description(number)) {
        show_entry(l, first + CARD_INFO_DESCRIPTION, DECK_EDIT_CARD_TEXT_FILE, number);
        // These four are the labels and numbers of bytes 1 and 2; the byte-5 pair stays up with
        // the description.
        hide_range(l, first + CARD_INFO_LABEL_1, 4);
        return;
    }
    hide(l, first + CARD_INFO_DESCRIPTION);
    show_entry(l, first + CARD_INFO_LABEL_1, DECK_EDIT_TEXT_FILE, ENTRY_LABEL_1);
    show_number(l, first + CARD_INFO_BYTE_1, f.record[1]);
    show_entry(l, first + CARD_INFO_LABEL_2, DECK_EDIT_TEXT_FILE, ENTRY_LABEL_2);
    show_number(l, first + CARD_INFO_BYTE_2, f.record[2]);
}

// Gives 0 for a position past the last listed card, because deck_list_rebuild clears the whole
// list before filling it from the front.
int32_t list_entry(const deck_list_record* l) { return l->list[l->list_top + l->list_row]; }

// The dealt pictures show the deck as it was, so the grid is ended before the deck can change or
// the screen closes. Substate 1 creates a new one.
void end_grid(deck_list_record* l) {
    task_object* grid = place(l, DECK_LIST_PLACE_GRID);
    if (grid) grid->set_state(grid, TASK_STATE_END);
}

// Drops the information panel without a closing animation: with the value at 0 it is no longer
// drawn, and with the flag cleared its texts stay hidden when the deck side comes back.
void close_info_at_once(deck_list_record* l) {
    anim(l, DECK_LIST_ANIM_INFO)->value = 0;
    l->info_shown = 0;
}

void grid_input(deck_list_record* l) {
    task_object* task = &l->task;
    int32_t old_slot = DECK_LIST_GRID_COLUMNS * l->grid_row + l->grid_column;
    // Forty cards fill four rows of nine and four cells of a fifth, so row 4 ends at column 3.
    int32_t last_column = l->grid_row == GRID_ROWS - 1 ? GRID_LAST_ROW_COLUMNS - 1 : DECK_LIST_GRID_COLUMNS - 1;
    if (pad_action_moved(DECK_EDIT_ACTION_LEFT)) {
        if (l->grid_column > 0) l->grid_column--;
    } else if (pad_action_moved(DECK_EDIT_ACTION_RIGHT)) {
        if (l->grid_column < last_column) l->grid_column++;
    }
    // Worked out after the column has moved, so that two directions in one frame cannot reach a
    // missing cell: right and down from row 3, column 3 gives column 4, whose last row is 3, and
    // the cursor only moves right.
    int32_t last_row = l->grid_column < GRID_LAST_ROW_COLUMNS ? GRID_ROWS - 1 : GRID_ROWS - 2;
    if (pad_action_moved(DECK_EDIT_ACTION_UP)) {
        if (l->grid_row > 0) l->grid_row--;
    } else if (pad_action_moved(DECK_EDIT_ACTION_DOWN)) {
        if (l->grid_row < last_row) l->grid_row++;
    }
    // Called on every pass and not just after a move, because the help line changes with
    // help_clock.
    deck_list_deck_info(l, 1);
    // A move uses up the frame: a button pressed together with it is not acted on.
    if (DECK_LIST_GRID_COLUMNS * l->grid_row + l->grid_column != old_slot) {
        sound_module.sound_play(DECK_EDIT_SOUND_MOVE);
        return;
    }
    if (pad_action_pressed(DECK_EDIT_ACTION_PAGE_DOWN) && !pad_action_held(DECK_EDIT_ACTION_PAGE_UP)) {
        sound_module.sound_play(DECK_EDIT_SOUND_MOVE);
        task->set_substate(task, 10);
    } else if (pad_action_pressed(DECK_EDIT_ACTION_CONFIRM)) {
        // With no free card to offer, confirm does nothing, since the list substates need at least
        // one entry. The count is the one worked out before the grid was dealt.
        if (l->list_count != 0) {
            sound_module.sound_play(DECK_EDIT_SOUND_CONFIRM);
            task->set_substate(task, 20);
        }
    } else if (pad_action_pressed(DECK_EDIT_ACTION_CANCEL)) {
        sound_module.sound_play(DECK_EDIT_SOUND_CANCEL);
        task->set_substate(task, 50);
    } else if (pad_action_pressed(DECK_EDIT_ACTION_SORT)) {
        sound_module.sound_play(DECK_EDIT_SOUND_CANCEL);
        task->set_substate(task, 30);
    }
}

// Brings the cursor, the rows and the card panel back in line with list_top and list_row. The
// scroll bar is left to the caller, which knows whether the top has moved.
void list_moved(deck_list_record* l) {
    sound_module.sound_play(DECK_EDIT_SOUND_ITEM_MOVE);
    cursor_of(l)->cursor_set_position(cursor_of(l), LIST_CURSOR_X, LIST_CURSOR_Y + LIST_ROW_STEP * l->list_row);
    deck_list_rows_show(l, 1);
    deck_list_card_info(l, 1);
}

// Paging comes first and shifts the list under the cursor, leaving list_row alone. Up and down
// move the row until it meets the edge and then scroll the list by one. Either kind of move ends
// the pass before the buttons are read.
void list_input(deck_list_record* l) {
    task_object* task = &l->task;
    int32_t old_index = l->list_top + l->list_row;
    int32_t old_top = l->list_top;
    scrollbar* bar = bar_of(l);
    if (l->list_count > DECK_LIST_ROWS) {
        if (pad_action_moved(DECK_EDIT_ACTION_PAGE_UP) && !pad_action_held(DECK_EDIT_ACTION_PAGE_DOWN)) {
            // Paging up from top 3 gives -4, which is raised to 0.
            l->list_top -= PAGE_STEP;
            if (l->list_top < 0) l->list_top = 0;
        } else if (pad_action_moved(DECK_EDIT_ACTION_PAGE_DOWN) && !pad_action_held(DECK_EDIT_ACTION_PAGE_UP)) {
            l->list_top += PAGE_STEP;
            // The top stops where the last row shows the last card, so a full page of rows stays
            // filled.
            if (l->list_top > l->list_count - DECK_LIST_ROWS) l->list_top = l->list_count - DECK_LIST_ROWS;
        }
        // At either end of the list the page keys change nothing, and the other keys still get
        // their turn.
        if (l->list_top + l->list_row != old_index) {
            if (bar && l->list_top != old_top) bar->scrollbar_set_pos(bar, l->list_top);
            list_moved(l);
            return;
        }
    }
    if (pad_action_moved(DECK_EDIT_ACTION_UP)) {
        if (l->list_row > 0) l->list_row--;
        else if (l->list_top > 0) l->list_top--;
    } else if (pad_action_moved(DECK_EDIT_ACTION_DOWN)) {
        // A list shorter than the rows stops the cursor at its last card, so it does not come to
        // stand on an empty row.
        if (l->list_count <= DECK_LIST_ROWS) {
            if (l->list_row < l->list_count - 1) l->list_row++;
        } else if (l->list_row < DECK_LIST_ROWS - 1) {
            l->list_row++;
        } else if (l->list_top < l->list_count - DECK_LIST_ROWS) {
            l->list_top++;
        }
    }
    // A list that fits in the rows has no bar, hence the test before it is told the new top.
    if (l->list_top != old_top && bar) bar->scrollbar_set_pos(bar, l->list_top);
    if (l->list_top + l->list_row != old_index) {
        list_moved(l);
        return;
    }
    if (pad_action_pressed(DECK_EDIT_ACTION_CONFIRM)) {
        sound_module.sound_play(DECK_EDIT_SOUND_ITEM_CONFIRM);
        int16_t chosen = (int16_t)list_entry(l);
        // A reference into the saved game: assigning to it changes the deck itself, and there is
        // no copy to go back to.
        int16_t& slot = gamestate_data.decks[l->deck].cards[DECK_LIST_GRID_COLUMNS * l->grid_row + l->grid_column];
        // Listed numbers are card numbers with a free count of 1 or more, so no free count of
        // theirs was held at its floor: the copies in the deck are the owned ones not free.
        int32_t in_deck = gamestate_data.cards[chosen] - l->free[chosen];
        // Putting a card over itself adds no copy, so it passes even at the limit. Otherwise
        // owning 5 with 2 free means 3 are in the deck, and that number has to be below the limit.
        if (chosen == slot || in_deck < DECK_LIST_MAX_COPIES) {
            slot = chosen;
            // The deck side shows the parent's kind counts, so they are recounted after the slot
            // has been written, not before.
            l->parent->recount(l->parent);
            task->set_substate(task, 25);
        } else {
            task->set_substate(task, 60);
        }
    } else if (pad_action_pressed(DECK_EDIT_ACTION_CANCEL)) {
        sound_module.sound_play(DECK_EDIT_SOUND_CANCEL);
        task->set_substate(task, 25);
    }
}

// Sorts the saved deck in place by card number, swapping whenever a later entry is smaller: 7, 3,
// 5 becomes 3, 7, 5 and then 3, 5, 7. Entries of 0 or below end up in front.
void deck_sort(deck_list_record* l) {
    int16_t* cards = gamestate_data.decks[l->deck].cards;
    const auto n = (int32_t)GAMESTATE_DECK_CARDS;
    for (int32_t i = 0; i < n - 1; i++)
        for (int32_t j = i + 1; j < n; j++)
            if (cards[i] > cards[j]) {
                int16_t t = cards[i];
                cards[i] = cards[j];
                cards[j] = t;
            }
}

// The card panel of one side: the card's class or kind (not for a number without card data),
// its box, then the numbers' box or the description's.
void draw_card_panel(deck_list_record* l, int32_t number, int32_t value, int32_t pivot_y, int32_t class_y,
                     int32_t box_y, int32_t text_y) {
    card_facts f = card_facts_of(number);
    // The pieces share one scale and one pivot at x 320, the right edge of the screen, so they
    // grow and shrink together as a single panel.
    auto draw = [&](int32_t frame, int32_t x, int32_t y) {
        deck_edit_sheet_draw(frame, x, y, l->depth, 0, value, DRAW_SCALE_ONE, 320, pivot_y);
    };
    bool numbers = card_shows_numbers(number, f);
    if (f.record) draw(f.picture_class != 0 ? FRAME_CLASS + f.picture_class : FRAME_KIND + f.record[0], 259, class_y);
    draw(FRAME_CARD_BOX, 252, box_y);
    if (numbers) draw(FRAME_NUMBERS_BOX, 199, text_y);
    else draw(FRAME_DESCRIPTION_BOX, 74, text_y);
}

} // namespace

// Returns the saved entry as it is, so a caller has to be ready for a value that is no card
// number. Row 2, column 5 is entry 23.
int16_t deck_list_grid_card(const deck_list_record* l) {
    return gamestate_data.decks[l->deck].cards[DECK_LIST_GRID_COLUMNS * l->grid_row + l->grid_column];
}

// Opens the windows once, into fixed places; afterwards the other methods just change their
// contents and visibility. A list row takes three places in a run: the name, a label and the free
// count.
void deck_list_text(deck_list_record* l) {
    struct at {
        int32_t x, y;
    };
    // The deck side's information windows; the list side's sit the same but lower.
    const at card_info[CARD_INFO_WINDOWS] = {{150, 189}, {277, 38}, {294, 38}, {206, 23},
                                             {240, 23},  {206, 36}, {240, 36}, {80, 23}};
    const at list_info[CARD_INFO_WINDOWS] = {{136, 161}, {277, 161}, {294, 161}, {206, 184},
                                             {240, 184}, {206, 197}, {240, 197}, {80, 184}};
    auto open_at = [&](int32_t n, int32_t x, int32_t y) { place(l, n) = &message_open(l->layer_key, 1, x, y)->task; };
    open_at(DECK_LIST_PLACE_TITLE, 193, 23);
    open_at(DECK_LIST_PLACE_HELP, 150, 204);
    open_at(DECK_LIST_PLACE_DECK_NAME, 21, 24);
    for (int32_t i = 0; i < DECK_EDIT_KINDS; i++) open_at(DECK_LIST_PLACE_KINDS + i, 52 + 35 * i, 41);
    for (int32_t i = 0; i < CARD_INFO_WINDOWS; i++) {
        open_at(DECK_LIST_PLACE_DECK_CARD + i, card_info[i].x, card_info[i].y);
        open_at(DECK_LIST_PLACE_LIST_CARD + i, list_info[i].x, list_info[i].y);
    }
    for (int32_t r = 0; r < DECK_LIST_ROWS; r++) {
        int32_t y = 39 + LIST_ROW_STEP * r;
        open_at(DECK_LIST_PLACE_ROWS + 3 * r, 163, y);
        open_at(DECK_LIST_PLACE_ROWS + 3 * r + 1, 273, y);
        open_at(DECK_LIST_PLACE_ROWS + 3 * r + 2, 288, y);
    }
    message_cursor* cursor = message_cursor_new(l->layer_key, DECK_EDIT_DEPTH_TEXTS, LIST_CURSOR_X, LIST_CURSOR_Y);
    cursor->cursor_set_visible(cursor, 0);
    place(l, DECK_LIST_PLACE_CURSOR) = &cursor->task;
    open_at(DECK_LIST_PLACE_MESSAGE, 62, 107);
    // Apart from the cursor's, each place in this run must hold a window by now, since window_of
    // does not check what it casts.
    for (int32_t n = DECK_LIST_PLACE_TITLE; n <= DECK_LIST_PLACE_MESSAGE; n++) {
        // The cursor is no message window, and it was given its depth when it was created.
        if (n == DECK_LIST_PLACE_CURSOR) continue;
        message_window* w = window_of(l, n);
        w->message_set_ot_entry(w, DECK_EDIT_DEPTH_TEXTS);
    }
}

// Hiding covers the run of places from the title up to the list side's first card window, so a
// place added within that run must hold a window too.
void deck_list_deck_info(deck_list_record* l, int32_t show) {
    if (!show) {
        hide_range(l, DECK_LIST_PLACE_TITLE, DECK_LIST_PLACE_LIST_CARD - DECK_LIST_PLACE_TITLE);
        return;
    }
    show_entry(l, DECK_LIST_PLACE_TITLE, DECK_EDIT_TEXT_FILE, ENTRY_TITLE);
    message_window* name = window_of(l, DECK_LIST_PLACE_DECK_NAME);
    name->message_set_text(name, deck_edit_read_name(l->deck).bytes);
    name->message_set_visible(name, 1);
    for (int32_t i = 0; i < DECK_EDIT_KINDS; i++) {
        message_window* count = window_of(l, DECK_LIST_PLACE_KINDS + i);
        count->message_set_number(count, 0, l->parent->kind_counts[l->deck][i]);
        count->message_set_align(count, 1);
        count->message_set_visible(count, 1);
    }
    // Up to clock 59 the line follows the state of the information panel; from 60 on the alternate
    // text takes its turn, whether the panel is open or not.
    int32_t help = l->help_clock > HELP_ALTERNATE_AFTER ? ENTRY_HELP_ALTERNATE
                   : l->info_shown                      ? ENTRY_HELP_OPEN
                                                        : ENTRY_HELP_CLOSED;
    show_entry(l, DECK_LIST_PLACE_HELP, DECK_EDIT_TEXT_FILE, help);
    show_card(l, DECK_LIST_PLACE_DECK_CARD, deck_list_grid_card(l), l->info_shown != 0);
}

// Rows past the end of a short list find a 0 and are hidden, which also clears a card they showed
// earlier.
void deck_list_rows(deck_list_record* l) {
    for (int32_t r = 0; r < DECK_LIST_ROWS; r++) {
        int32_t first = DECK_LIST_PLACE_ROWS + 3 * r;
        int32_t number = l->list[l->list_top + r];
        if (number == 0) {
            hide_range(l, first, 3);
            continue;
        }
        show_entry(l, first, DECK_EDIT_CARD_NAME_FILE, number);
        show_entry(l, first + 1, DECK_EDIT_TEXT_FILE, ENTRY_LABEL_5);
        show_number(l, first + 2, l->free[number]);
    }
}

void deck_list_rows_show(deck_list_record* l, int32_t show) {
    if (show) deck_list_rows(l);
    else hide_range(l, DECK_LIST_PLACE_ROWS, 3 * DECK_LIST_ROWS);
}

void deck_list_card_info(deck_list_record* l, int32_t show) {
    if (show) show_card(l, DECK_LIST_PLACE_LIST_CARD, list_entry(l), true);
    else hide_range(l, DECK_LIST_PLACE_LIST_CARD, CARD_INFO_WINDOWS);
}

// A deck entry that is no card number (save data) is left out of the free counts; the deck is
// not touched. A free count stops at -128 instead of wrapping round to a positive count (an owned
// count from save data may be as low as -128). Number 0 is no card, so only card numbers with a
// free count of 1 or more are listed.
void deck_list_rebuild(deck_list_record* l) {
    // The owned counts are copied, then one is taken off for each copy in this deck: owning 3 with
    // 2 in the deck leaves 1 free, while owning 1 with 2 in it leaves -1, which is not listed.
    for (int32_t id = 0; id < DECK_LIST_IDS; id++) {
        l->free[id] = gamestate_data.cards[id];
        l->list[id] = 0;
    }
    for (int16_t number : gamestate_data.decks[l->deck].cards)
        if (card_is_number(number) && l->free[number] > INT8_MIN) l->free[number]--;
    // Going through the ids upwards leaves the list sorted by card number.
    l->list_count = 0;
    for (int32_t id = 0; id < DECK_LIST_IDS; id++)
        if (card_is_number(id) && l->free[id] > 0) l->list[l->list_count++] = (int16_t)id;
}

void deck_list_draw(deck_list_record* l) {
    if (l->grid_cursor_shown) {
        int32_t now = gfx_module.gfx_clock();
        // The phase moves on once 5 clock units have passed, and by one phase per call, so a long
        // frame delays the blinking but skips no palette row.
        if (now - l->blink_clock > BLINK_TIME) {
            l->blink_clock = now;
            l->blink_phase = (l->blink_phase + 1) % BLINK_PHASES;
        }
        deck_edit_sheet_draw(FRAME_GRID_CURSOR, DECK_LIST_GRID_X + DECK_LIST_GRID_STEP * l->grid_column,
                             DECK_LIST_GRID_Y + DECK_LIST_GRID_STEP * l->grid_row, DEPTH_GRID_CURSOR,
                             deck_list_blink_rows[l->blink_phase]);
    }
    // A value of 0 means closed, and the sprite is left out. Any other value is also the scale, so
    // a window is seen partly open while its animation runs.
    int32_t value = anim(l, DECK_LIST_ANIM_INFO)->value;
    if (value != 0) draw_card_panel(l, deck_list_grid_card(l), value, 37, 36, 34, 18);
    value = anim(l, DECK_LIST_ANIM_DECK)->value;
    if (value != 0)
        deck_edit_sheet_draw(FRAME_DECK_WINDOW, 16, 21, DECK_EDIT_DEPTH_FRAMES, 0, DRAW_SCALE_ONE, value, 160, 116);
    value = anim(l, DECK_LIST_ANIM_LIST)->value;
    if (value != 0) deck_edit_sheet_draw(FRAME_LIST_WINDOW, 129, 30, l->depth, 0, value, DRAW_SCALE_ONE, 320, 92);
    value = anim(l, DECK_LIST_ANIM_LIST_INFO)->value;
    if (value != 0) {
        // The entry is looked up again on each draw, so the panel follows the list cursor without
        // being told of a move.
        draw_card_panel(l, list_entry(l), value, 168, 159, 157, 179);
        deck_edit_sheet_draw(FRAME_LIST_PANEL, 130, 157, l->depth, 0, value, DRAW_SCALE_ONE, 320, 168);
    }
    value = anim(l, DECK_LIST_ANIM_MESSAGE)->value;
    if (value != 0) deck_edit_sheet_draw(FRAME_MESSAGE, 0, 100, DEPTH_MESSAGE, 0, DRAW_SCALE_ONE, value, 0, 120);
}

// The substates come in groups: 0 to 2 open the deck side and deal the grid, 5 reads the grid's
// input, 10 and 11 turn the information panel on or off, 20 to 24 open and run the list, 25 and 26
// close it, 30 to 32 sort, 50 and 51 leave, and 60 to 63 show the refusal. After the list or a
// sort the screen starts again from 0, so the grid is dealt from the deck as it now stands.
void deck_list_step(deck_list_record* l) {
    task_object* task = &l->task;
    switch (task->substate) {
    default:
        open(l, DECK_LIST_ANIM_DECK);
        task->set_substate(task, 1);
        break;
    case 1:
        if (!done(l, DECK_LIST_ANIM_DECK)) break;
        l->help_clock = 0;
        deck_list_deck_info(l, 1);
        // Needed this early because grid_input looks at list_count before it lets the player into
        // the list.
        deck_list_rebuild(l);
        place(l, DECK_LIST_PLACE_GRID) = deck_card_new(l);
        task->next_substate(task);
        break;
    case 2: {
        task_object* grid = place(l, DECK_LIST_PLACE_GRID);
        // The grid takes no input until all its cards are dealt.
        if (!grid || grid->state != DECK_CARD_STATE_DEALT) break;
        l->grid_cursor_shown = 1;
        task->set_substate(task, 5);
        break;
    }
    case 5: grid_input(l); break;
    case 10:
        l->grid_cursor_shown = 0;
        l->info_shown = !l->info_shown;
        // When closing, the texts are taken down before the panel shrinks; when opening, they wait
        // until substate 11 finds the panel fully open. The step tells substate 11 which of the
        // two it is finishing.
        if (!l->info_shown) {
            deck_list_deck_info(l, 1);
            close(l, DECK_LIST_ANIM_INFO);
            task->set_substate(task, 11);
            task->set_step(task, STEP_INFO_CLOSING);
        } else {
            open(l, DECK_LIST_ANIM_INFO);
            task->set_substate(task, 11);
            task->set_step(task, STEP_INFO_OPENING);
        }
        break;
    case 11:
        if (!done(l, DECK_LIST_ANIM_INFO)) break;
        if (task->step == STEP_INFO_OPENING) deck_list_deck_info(l, 1);
        l->grid_cursor_shown = 1;
        task->set_substate(task, 5);
        break;
    case 20:
        end_grid(l);
        deck_list_rebuild(l);
        // Started here but first stepped in substate 22, after the deck window has finished
        // closing.
        open(l, DECK_LIST_ANIM_LIST);
        // The list's top and row come back onto a listed card; the walk ends at the first entry.
        while (list_entry(l) == 0 && l->list_top + l->list_row > 0) {
            if (l->list_top > 0) l->list_top--;
            else if (l->list_row > 0) l->list_row--;
        }
        l->grid_cursor_shown = 0;
        close(l, DECK_LIST_ANIM_DECK);
        if (l->info_shown) close_info_at_once(l);
        deck_list_deck_info(l, 0);
        task->next_substate(task);
        break;
    case 21:
        if (!done(l, DECK_LIST_ANIM_DECK)) break;
        task->next_substate(task);
        break;
    case 22:
        if (!done(l, DECK_LIST_ANIM_LIST)) break;
        deck_list_rows_show(l, 1);
        open(l, DECK_LIST_ANIM_LIST_INFO);
        task->next_substate(task);
        break;
    case 23: {
        if (!done(l, DECK_LIST_ANIM_LIST_INFO)) break;
        // Substate 63 comes back here after a refusal, so a bar is created only when the place is
        // empty; a second one would replace the first in its place.
        if (l->list_count > DECK_LIST_ROWS && !bar_of(l)) {
            task_object* created = stcrddek_scrollbar_new();
            place(l, DECK_LIST_PLACE_SCROLLBAR) = created;
            scrollbar* bar = (scrollbar*)created;
            bar->scrollbar_set_frame(bar, 293, 12);
            bar->scrollbar_set_range(bar, 42, 143);
            bar->scrollbar_set_count(bar, DECK_LIST_ROWS, l->list_count);
            bar->scrollbar_set_pos(bar, l->list_top);
        }
        message_cursor* cursor = cursor_of(l);
        cursor->cursor_set_position(cursor, LIST_CURSOR_X, LIST_CURSOR_Y + LIST_ROW_STEP * l->list_row);
        cursor->cursor_set_visible(cursor, 1);
        deck_list_card_info(l, 1);
        task->next_substate(task);
        break;
    }
    case 24: list_input(l); break;
    case 25: {
        close(l, DECK_LIST_ANIM_LIST);
        deck_list_rows_show(l, 0);
        close(l, DECK_LIST_ANIM_LIST_INFO);
        deck_list_card_info(l, 0);
        cursor_of(l)->cursor_set_visible(cursor_of(l), 0);
        scrollbar* bar = bar_of(l);
        if (bar) bar->task.set_state(&bar->task, TASK_STATE_END);
        task->next_substate(task);
        break;
    }
    case 26:
        // Both animations were started together in substate 25 with the same number of frames, so
        // they are stepped side by side and the wait tests just one of them.
        done(l, DECK_LIST_ANIM_LIST);
        if (!done(l, DECK_LIST_ANIM_LIST_INFO)) break;
        // The next visit to the list begins at its first card, whichever cell of the grid it is
        // opened for.
        l->list_row = 0;
        l->list_top = 0;
        task->set_substate(task, 0);
        break;
    case 30:
        end_grid(l);
        deck_list_rebuild(l);
        l->grid_cursor_shown = 0;
        close(l, DECK_LIST_ANIM_DECK);
        close_info_at_once(l);
        deck_list_deck_info(l, 0);
        task->next_substate(task);
        break;
    case 31:
        if (!done(l, DECK_LIST_ANIM_LIST_INFO)) break;
        task->next_substate(task);
        break;
    case 32:
        // The old grid was ended in substate 30, so no dealt picture is left to disagree with the
        // new order.
        deck_sort(l);
        task->set_substate(task, 0);
        break;
    case 50:
        end_grid(l);
        l->grid_cursor_shown = 0;
        close(l, DECK_LIST_ANIM_DECK);
        close_info_at_once(l);
        deck_list_deck_info(l, 0);
        task->next_substate(task);
        break;
    case 51:
        if (!done(l, DECK_LIST_ANIM_DECK)) break;
        task->set_state(task, TASK_STATE_END);
        break;
    case 60:
        // The list stays up behind the message, with the cursor held and recoloured on the refused
        // card. No list input is read until substate 63 has undone both.
        cursor_of(l)->cursor_set_palette_row(cursor_of(l), CURSOR_CHOSEN_COLOUR);
        cursor_of(l)->cursor_set_hold(cursor_of(l), 1);
        open(l, DECK_LIST_ANIM_MESSAGE);
        task->next_substate(task);
        break;
    case 61:
        if (!done(l, DECK_LIST_ANIM_MESSAGE)) break;
        show_entry(l, DECK_LIST_PLACE_MESSAGE, DECK_EDIT_TEXT_FILE, ENTRY_REFUSED);
        task->next_substate(task);
        break;
    case 62:
        // Only confirm closes the message; the cancel button is not looked at here.
        if (!pad_action_pressed(DECK_EDIT_ACTION_CONFIRM)) break;
        sound_module.sound_play(DECK_EDIT_SOUND_CONFIRM);
        hide(l, DECK_LIST_PLACE_MESSAGE);
        close(l, DECK_LIST_ANIM_MESSAGE);
        task->next_substate(task);
        break;
    case 63:
        if (!done(l, DECK_LIST_ANIM_MESSAGE)) break;
        cursor_of(l)->cursor_set_hold(cursor_of(l), 0);
        cursor_of(l)->cursor_set_palette_row(cursor_of(l), 0);
        task->set_substate(task, 23);
        break;
    }
    // Taking the period off, instead of setting 0, keeps the surplus ticks: 119 plus 3 gives 122,
    // which becomes 2.
    l->help_clock += gfx_module.gfx_frame_ticks();
    if (l->help_clock > HELP_PERIOD) l->help_clock -= HELP_PERIOD;
}

void deck_list_task(task_object* task, void*) {
    auto* l = (deck_list_record*)task;
    switch (task->state) {
    case 0:
        task->next_state(task);
        deck_list_text(l);
        // The lengths must be in place before substate 0 starts the first animation, which happens
        // in state 1.
        for (window_anim& a : l->anims) a.frames = DECK_EDIT_ANIM_FRAMES;
        break;
    case 1:
        // Stepping before drawing lets a move or a window change show in the same frame.
        deck_list_step(l);
        deck_list_draw(l);
        break;
    default: break;
    }
}

// The parent must be a deck_edit_record and has to outlive this screen, which reads its kind
// counts and calls its recount. The grid position, the list position and the shown flags are not
// set here; the screen counts on them being 0 in a new record.
task_object* deck_list_new(task_object* parent, int32_t deck) {
    auto* l = (deck_list_record*)task_create(deck_list_task, (int32_t)sizeof(deck_list_record),
                                             DECK_LIST_PLACES * (int32_t)TASK_PLACE_SIZE);
    l->parent = (deck_edit_record*)parent;
    l->layer_key = DECK_EDIT_LAYER_KEY;
    l->depth = DECK_EDIT_DEPTH_FRAMES;
    l->deck = deck;
    return &l->task;
}
