// The card album's screen: its windows, the page and card texts, its sprites, the pages and the
// cursor, the leaving fade; then the overlay's file loading.
#include "src/stcrdabm/stcrdabm_80083BFC.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/card_info.h"
#include "src/screens/sheet.h"
#include "src/stcrdabm/stcrdabm_80083008.h"
#include "src/stcrdabm/stcrdabm_8008304C.h"
#include "src/stcrdabm/stcrdabm_80084BC8.h"

// Runs the card album as a task that loads its files, opens its windows, and then on each run
// takes one step and draws the screen from the album record. The steps are substates: the page
// window opens (1), the info panel moves (10, 11), the page view is awaited (15) and input is
// taken (4). A page turn goes back to 10 or 15, and a cancel goes to 50, which waits for the fade
// before the task ends and asks for the previous map. Text windows, page view and fade are tasks
// held in the album's places and reached by index.
GAME_DATA(stcrdabm) stcrdabm_screen_funcs_record stcrdabm_screen_funcs = {
    stcrdabm_load_files, stcrdabm_files_pending, window_anim_start, window_anim_step, slide_start, slide_step,
};

namespace {

// Six phases cover four palette rows: the table climbs to row 3 and comes back to row 1, and the
// wrap to 0 closes the swing without showing a row twice running.
enum : int32_t { CURSOR_PHASES = 6 };

// The cursor's palette rows, one per phase.
GAME_DATA(stcrdabm) int32_t card_album_blink_rows[CURSOR_PHASES] = {0, 1, 2, 3, 2, 1};
GAME_BSS(stcrdabm) sprite_object card_album_sprite;
const screen_sheet card_album_sheet = {CARD_ALBUM_SHEET_FILE, CARD_ALBUM_FRAMES_FILE, CARD_ALBUM_LAYER_KEY,
                                       CARD_ALBUM_SHEET_X, CARD_ALBUM_SHEET_Y};

// A lower depth lies nearer the front: the background at 7 is behind the view's cards at 6, then
// come the frames at 5 and the texts at 4.
enum : int32_t {
    DEPTH_BACKGROUND = 7,
    DEPTH_FRAMES = 5,
    DEPTH_TEXTS = 4,
    CARD_NAME_FILE = 22,        // plus the language
    CARD_DESCRIPTION_FILE = 29, // plus the language
    FADE_FRAMES = 10,
    SCROLL_PERIOD = 96,
    BLINK_TIME = 16, // clock units between steps of the arrows' and the cursor's blinking
    STEP_CLOSE_INFO = 0,
    STEP_OPEN_INFO = 1,
};

// Entries of the album's text file.
enum : int32_t {
    ENTRY_TITLE = 1, // and 2
    ENTRY_EARLIER = 3,
    ENTRY_LATER = 4,
    ENTRY_SEPARATOR = 5,
    ENTRY_LABEL_1 = 6,
    ENTRY_LABEL_2 = 7,
    ENTRY_LABEL_COUNT = 8,
};

// Pad actions.
enum : int32_t {
    ACTION_UP = 4,
    ACTION_RIGHT = 5,
    ACTION_DOWN = 6,
    ACTION_LEFT = 7,
    ACTION_PREVIOUS = 10,
    ACTION_NEXT = 11,
    ACTION_CANCEL = 14,
};

enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_CANCEL = 0x800450BD };

// The frames of the album's sheet.
enum : int32_t {
    // The two sums share one run of frames: classes 1 and 2 give 18 and 19, and kind 1 gives 20. A
    // kind has to stay within 1 to 6, as 7 would give 26, the earlier-page arrow.
    FRAME_CURSOR = 7,
    FRAME_BACKGROUND = 8,
    FRAME_TITLE = 9,
    FRAME_NAME_BOX = 10,
    FRAME_DESCRIPTION_BOX = 11,
    FRAME_NUMBERS_BOX = 12,
    FRAME_CARD_BOX = 13,
    FRAME_PAGE_BOX = 14,
    FRAME_TITLE_RIGHT = 15,
    FRAME_OWNED_BOX = 16,
    FRAME_CLASS = 17, // plus the picture class 1 or 2
    FRAME_KIND = 19,  // plus the kind, for class 0
    FRAME_EARLIER = 26,
    FRAME_LATER = 27,
};

// The text files, each plus the language, in the order they are requested and waited for.
const int32_t text_files[] = {CARD_NAME_FILE, CARD_DESCRIPTION_FILE, CARD_ALBUM_TEXT_FILE};

struct window_place {
    int32_t x, y;
};
// A row's index is also the window's place, and hide works on runs of neighbours, such as the
// description and the four windows after it. Rows can't be reordered without changing the place
// constants to match.
const window_place windows[CARD_ALBUM_WINDOWS] = {
    {16, 25},   {208, 25},                                 // titles
    {52, 158},  {53, 158},  {74, 158},                     // page number, separator, page count
    {18, 108},  {289, 108},                                // hints
    {136, 161},                                            // name
    {277, 161}, {294, 161},                                // label and byte 5
    {277, 199}, {300, 199},                                // label and owned count
    {80, 184},                                             // description
    {206, 184}, {240, 184}, {206, 197}, {240, 197},        // labels and bytes 1 and 2
};

// Returns a reference, so a new task can be stored through it as well as read.
task_object*& place(card_album_record* a, int32_t n) { return task_places(&a->task)[n]; }
// The cast holds for the places card_album_text fills; the view and the fade are other types in
// places of their own.
message_window* window_of(card_album_record* a, int32_t n) { return (message_window*)place(a, n); }
card_album_view* view_of(card_album_record* a) { return (card_album_view*)place(a, CARD_ALBUM_PLACE_VIEW); }

// Needs the file to be loaded: the album task opens no window before stcrdabm_files_pending
// returns 0.
const uint8_t* text_file(int32_t file) { return cdload_module.cdload_load_file(records_language + file); }

void show_entry(card_album_record* a, int32_t n, int32_t file, int32_t entry) {
    message_window* w = window_of(a, n);
    w->message_set_entry(w, text_file(file), entry);
    w->message_set_visible(w, 1);
}

void show_number(card_album_record* a, int32_t n, int32_t value) {
    message_window* w = window_of(a, n);
    w->message_set_number(w, 0, value);
    w->message_set_visible(w, 1);
}

void hide(card_album_record* a, int32_t first, int32_t count = 1) {
    for (int32_t n = first; n < first + count; n++) {
        message_window* w = window_of(a, n);
        w->message_set_visible(w, 0);
    }
}

// open and close only start the movement. done moves it on by a step with each call, so it belongs
// once in a run, until it returns true.
void open(window_anim* w) { stcrdabm_screen_funcs.window_anim_start(w, 1); }
void close(window_anim* w) { stcrdabm_screen_funcs.window_anim_start(w, 0); }
// Steps the animation; true once it is done.
bool done(window_anim* w) { return stcrdabm_screen_funcs.window_anim_step(w) != 0; }

void show_page(card_album_record* a, int32_t first_id) {
    card_album_view* view = view_of(a);
    view->card_album_view_show(view, first_id);
}

// The page keys; true when the page changed.
bool turn_page(card_album_record* a) {
    task_object* task = &a->task;
    int32_t page = card_album_turn_page(a->page, {pad_action_moved(ACTION_PREVIOUS), pad_action_held(ACTION_PREVIOUS),
                                                  pad_action_moved(ACTION_NEXT), pad_action_held(ACTION_NEXT)});
    // An unchanged page leaves the run free for the cursor, see input.
    if (page == a->page) return false;
    a->page = page;
    sound_module.sound_play(SOUND_MOVE);
    // Takes the arrows away, and makes card_album_page_text leave the hints alone until the new
    // page is in.
    a->view_ready = 0;
    // Substate 15 looks for the first card from the cursor on, so it has to start at slot 0.
    a->cursor = 0;
    // Has to come before page_has_card is read below, which must speak for the new page.
    card_album_page_flags(a);
    card_album_page_text(a, 1);
    int32_t first = card_album_first_id(page);
    // Four cases: an open panel stays open if the new page has a card and closes if not; a closed
    // panel opens if there is a card and otherwise stays closed. Substate 10 reads the step to
    // know which way to move the panel, while 15 goes straight to waiting for the view.
    if (a->info_window.value != 0) {
        show_page(a, first);
        if (a->page_has_card) {
            task->set_substate(task, 15);
        } else {
            task->set_substate(task, 10);
            task->set_step(task, STEP_CLOSE_INFO);
        }
    } else if (a->page_has_card) {
        task->set_substate(task, 10);
        task->set_step(task, STEP_OPEN_INFO);
        show_page(a, first);
    } else {
        // The view shows only empty slots already: it keeps its page.
        task->set_substate(task, 15);
    }
    return true;
}

void move_cursor(card_album_record* a) {
    int32_t cursor = card_album_move_cursor(a->page, a->cursor, a->slot_flags,
                                            {pad_action_pressed(ACTION_UP), pad_action_pressed(ACTION_DOWN),
                                             pad_action_moved(ACTION_LEFT), pad_action_moved(ACTION_RIGHT)});
    // A cursor that stays put plays no sound and leaves the texts as they are.
    if (cursor == a->cursor) return;
    a->cursor = cursor;
    card_album_card_text(a, 1);
    sound_module.sound_play(SOUND_MOVE);
}

void leave(card_album_record* a) {
    task_object* task = &a->task;
    sound_module.sound_play(SOUND_CANCEL);
    task->set_substate(task, 50);
    a->view_ready = 0;
    task_object* fade = stcrdabm_fade_new();
    // Kept in its place because substate 50 watches the fade's state from there.
    place(a, CARD_ALBUM_PLACE_FADE) = fade;
    // The windows stay open: the fade covers them.
    ((fade_task_record*)fade)->fade_start(fade, 0, FADE_FRAMES);
}

void input(card_album_record* a) {
    if (!turn_page(a)) move_cursor(a);
    // Checked last, so a cancel pressed together with a page key wins: leave puts substate 50 over
    // the one the page turn has set.
    if (pad_action_pressed(ACTION_CANCEL)) leave(a);
}

// The frame scaled horizontally by an animation's value about the pivot.
void draw_scaled(int32_t frame, int32_t x, int32_t y, int32_t value, int32_t pivot_x, int32_t pivot_y) {
    card_album_sheet_draw(frame, x, y, DEPTH_FRAMES, 0, value, pivot_x, pivot_y);
}

// The titles open from their left edges, the page box about a point of its own.
void draw_page_window(const card_album_record* a) {
    int32_t value = a->page_window.value;
    // A value of 0 is a closed window, which draws nothing.
    if (value == 0) return;
    draw_scaled(FRAME_TITLE, 0, 21, value, 0, 21);
    draw_scaled(FRAME_TITLE_RIGHT, 200, 21, value, 200, 21);
    draw_scaled(FRAME_PAGE_BOX, 34, 154, value, 58, 165);
}

// Whether more than the blink time has passed since the clock; the clock restarts when it has.
bool blink_due(int32_t& clock) {
    int32_t now = gfx_module.gfx_clock();
    // With the clock at 100, 116 is not due and 117 is. The clock then restarts from 117, so a
    // late call is not made up for by a faster blink.
    if (now - clock <= BLINK_TIME) return false;
    clock = now;
    return true;
}

void draw_arrows(card_album_record* a) {
    // The arrow clock stands still while the arrows are away, since blink_due is not reached.
    if (!a->view_ready || a->page_count <= 1) return;
    if (blink_due(a->arrow_clock)) a->arrow_blink ^= 1;
    if (!a->arrow_blink) return;
    if (a->page > 0) card_album_sheet_draw(FRAME_EARLIER, 14, 90, DEPTH_FRAMES);
    if (a->page < a->page_count - 1) card_album_sheet_draw(FRAME_LATER, 289, 90, DEPTH_FRAMES);
}

void draw_cursor(card_album_record* a) {
    if (!a->page_has_card) return;
    if (blink_due(a->cursor_clock)) a->cursor_phase = (a->cursor_phase + 1) % CURSOR_PHASES;
    // The steps of 42 and 54 are those of the page view's slots and must change with them; the
    // cursor sits one pixel right of the slot frame.
    int32_t column = a->cursor % CARD_ALBUM_COLUMNS, row = a->cursor / CARD_ALBUM_COLUMNS;
    card_album_sheet_draw(FRAME_CURSOR, 36 + 42 * column, 50 + 54 * row, DEPTH_FRAMES,
                          card_album_blink_rows[a->cursor_phase]);
}

void draw_info_panel(const card_album_record* a) {
    int32_t value = a->info_window.value;
    if (value == 0) return;
    // Without a record there is no kind byte to read, so the kind frame is left out and the boxes
    // are drawn alone. Class 1 draws frame 18, and class 0 with kind 3 draws frame 22. The pivots
    // at x = 320 lie to the right of each box's origin, so the panel opens leftwards.
    card_facts f = card_facts_of(a->card);
    if (f.record)
        draw_scaled(f.picture_class != 0 ? FRAME_CLASS + f.picture_class : FRAME_KIND + f.record[0], 259, 159, value,
                    320, 168);
    draw_scaled(FRAME_CARD_BOX, 252, 157, value, 320, 168);
    draw_scaled(FRAME_NAME_BOX, 130, 157, value, 320, 168);
    draw_scaled(FRAME_OWNED_BOX, 259, 197, value, 320, 208);
    draw_scaled(FRAME_CARD_BOX, 252, 195, value, 320, 208);
    if (card_shows_numbers(a->card, f)) draw_scaled(FRAME_NUMBERS_BOX, 199, 179, value, 320, 198);
    else draw_scaled(FRAME_DESCRIPTION_BOX, 74, 179, value, 320, 198);
}

} // namespace

// Vertical scale is fixed at DRAW_SCALE_ONE, so scale_x can only widen or narrow a frame. The page
// view draws through this function too and shares the one sprite object.
void card_album_sheet_draw(int32_t n, int32_t x, int32_t y, int32_t depth, int32_t palette_row, int32_t scale_x,
                           int32_t pivot_x, int32_t pivot_y) {
    screen_sheet_draw(card_album_sheet, &card_album_sprite, n, x, y, depth, palette_row, scale_x, DRAW_SCALE_ONE,
                      pivot_x, pivot_y);
}

// Has to run before the show and hide helpers, which use the window in a place without checking
// that there is one.
void card_album_text(card_album_record* a) {
    for (int32_t n = 0; n < CARD_ALBUM_WINDOWS; n++) {
        message_window* w = message_open(a->layer_key, 1, windows[n].x, windows[n].y);
        w->message_set_ot_entry(w, DEPTH_TEXTS);
        place(a, n) = &w->task;
    }
}

void card_album_page_text(card_album_record* a, int32_t show) {
    if (!show) {
        // The name's place serves as the count because the titles begin at place 0: the seven
        // windows before the name are hidden.
        hide(a, CARD_ALBUM_PLACE_TITLES, CARD_ALBUM_PLACE_NAME);
        return;
    }
    show_entry(a, CARD_ALBUM_PLACE_TITLES, CARD_ALBUM_TEXT_FILE, ENTRY_TITLE);
    show_entry(a, CARD_ALBUM_PLACE_TITLES + 1, CARD_ALBUM_TEXT_FILE, ENTRY_TITLE + 1);
    show_number(a, CARD_ALBUM_PLACE_PAGE, a->page + 1);
    show_entry(a, CARD_ALBUM_PLACE_PAGE + 1, CARD_ALBUM_TEXT_FILE, ENTRY_SEPARATOR);
    show_number(a, CARD_ALBUM_PLACE_PAGE + 2, a->page_count);
    // On a page turn this runs twice: first with view_ready at 0, for the new page number, then
    // from substate 15, when the hints may follow.
    if (!a->view_ready) return;
    if (a->page > 0) show_entry(a, CARD_ALBUM_PLACE_HINTS, CARD_ALBUM_TEXT_FILE, ENTRY_EARLIER);
    else hide(a, CARD_ALBUM_PLACE_HINTS);
    if (a->page < a->page_count - 1) show_entry(a, CARD_ALBUM_PLACE_HINTS + 1, CARD_ALBUM_TEXT_FILE, ENTRY_LATER);
    else hide(a, CARD_ALBUM_PLACE_HINTS + 1);
}

void card_album_card_text(card_album_record* a, int32_t show) {
    // Cards count from 1: page 2 (the third) with the cursor on slot 3 gives 12 * 2 + 3 + 1 = 28.
    // When hiding, the old card is kept, so the closing panel goes on drawing the boxes that
    // belong to it.
    if (show) a->card = CARD_ALBUM_SLOTS * a->page + a->cursor + 1;
    if (!show || !card_album_shows(a->card)) {
        hide(a, CARD_ALBUM_PLACE_NAME, CARD_ALBUM_WINDOWS - CARD_ALBUM_PLACE_NAME);
        return;
    }
    show_entry(a, CARD_ALBUM_PLACE_NAME, CARD_NAME_FILE, a->card);
    show_entry(a, CARD_ALBUM_PLACE_OWNED_LABEL, CARD_ALBUM_TEXT_FILE, ENTRY_LABEL_COUNT);
    show_number(a, CARD_ALBUM_PLACE_OWNED, gamestate_data.cards[a->card]);
    card_facts f = card_facts_of(a->card);
    // A card whose data is missing from the card files shows its name and owned count only.
    if (!f.record) {
        hide(a, CARD_ALBUM_PLACE_COST_LABEL, 2);
        hide(a, CARD_ALBUM_PLACE_DESCRIPTION, 5);
        return;
    }
    // Cards of a class other than 0 have no cost to show, so both windows of the pair are hidden.
    if (f.picture_class != 0) {
        hide(a, CARD_ALBUM_PLACE_COST_LABEL, 2);
    } else {
        show_entry(a, CARD_ALBUM_PLACE_COST_LABEL, CARD_ALBUM_TEXT_FILE, ENTRY_LABEL_COUNT);
        show_number(a, CARD_ALBUM_PLACE_COST, f.record[5]);
    }
    // Description and numbers share the same area, so showing one hides the other. draw_info_panel
    // makes the same test to choose the box, and the two have to agree.
    if (!card_shows_numbers(a->card, f)) {
        show_entry(a, CARD_ALBUM_PLACE_DESCRIPTION, CARD_DESCRIPTION_FILE, a->card);
        hide(a, CARD_ALBUM_PLACE_NUMBERS, 4);
        return;
    }
    hide(a, CARD_ALBUM_PLACE_DESCRIPTION);
    show_entry(a, CARD_ALBUM_PLACE_NUMBERS, CARD_ALBUM_TEXT_FILE, ENTRY_LABEL_1);
    show_number(a, CARD_ALBUM_PLACE_NUMBERS + 1, f.record[1]);
    show_entry(a, CARD_ALBUM_PLACE_NUMBERS + 2, CARD_ALBUM_TEXT_FILE, ENTRY_LABEL_2);
    show_number(a, CARD_ALBUM_PLACE_NUMBERS + 3, f.record[2]);
}

void card_album_draw(card_album_record* a) {
    // The background moves on every second call, by one pixel both across and down, and starts
    // over after 96 steps, which is 192 calls.
    if (a->half_step) {
        a->half_step = 0;
        a->scroll = (a->scroll + 1) % SCROLL_PERIOD;
    } else {
        a->half_step = 1;
    }
    card_album_sheet_draw(FRAME_BACKGROUND, a->scroll, a->scroll, a->depth);
    draw_page_window(a);
    draw_arrows(a);
    draw_cursor(a);
    draw_info_panel(a);
}

void card_album_step(card_album_record* a) {
    task_object* task = &a->task;
    switch (task->substate) {
    // Taken on the first run, with substate 0. The view is created here, so it is already bringing
    // its slots in while the page window opens.
    default:
        open(&a->page_window);
        card_album_page_flags(a);
        place(a, CARD_ALBUM_PLACE_VIEW) = card_album_view_new(a);
        task->set_substate(task, 1);
        break;
    case 1:
        if (!done(&a->page_window)) break;
        card_album_page_text(a, 1);
        // A page without cards leaves the panel closed.
        if (a->page_has_card) open(&a->info_window);
        task->set_substate(task, 11);
        break;
    case 3:
        a->view_ready = 1;
        task->set_substate(task, 4);
        break;
    case 4: input(a); break;
    case 10:
        if (task->step == STEP_CLOSE_INFO) {
            card_album_card_text(a, 0);
            close(&a->info_window);
        } else {
            open(&a->info_window);
        }
        task->set_substate(task, 11);
        break;
    case 11:
        if (!done(&a->info_window)) break;
        task->set_substate(task, 15);
        break;
    case 15: {
        task_object* view = place(a, CARD_ALBUM_PLACE_VIEW);
        // card_album_view_show has put the view back into its coming in, so this holds the album
        // until the new page's flash is over and the cards are drawn.
        if (!view || view->state != CARD_ALBUM_VIEW_READY) break;
        a->view_ready = 1;
        card_album_page_text(a, 1);
        if (a->info_window.value != 0) {
            // Puts the cursor on the first flagged slot from its place on: with slots 0 and 1
            // empty and 2 flagged it becomes 2. With none flagged it stays.
            for (int32_t k = a->cursor; k < CARD_ALBUM_SLOTS; k++) {
                if (!a->slot_flags[k]) continue;
                a->cursor = k;
                break;
            }
            card_album_card_text(a, 1);
        }
        task->set_substate(task, 3);
        break;
    }
    case 50: {
        task_object* fade = place(a, CARD_ALBUM_PLACE_FADE);
        // Drawing goes on during the wait, so the screen stays there under the fade.
        if (fade && fade->state == FADE_DONE) task->set_state(task, TASK_STATE_END);
        break;
    }
    }
}

void card_album_task(task_object* task, void*) {
    auto* a = (card_album_record*)task;
    switch (task->state) {
    case 0:
        // The first run requests the files and moves to substate 1; later runs come back here
        // until nothing is pending, and only then go on to the windows, whose texts need those
        // files.
        if (task->substate != 1) {
            stcrdabm_screen_funcs.stcrdabm_load_files();
            task->next_substate(task);
            break;
        }
        if (stcrdabm_screen_funcs.stcrdabm_files_pending()) break;
        card_album_text(a);
        a->page_window.frames = CARD_ALBUM_ANIM_FRAMES;
        a->info_window.frames = CARD_ALBUM_ANIM_FRAMES;
        a->page_count = CARD_ALBUM_PAGES;
        // The panel is drawn while it first opens, before substate 15 picks the card under the
        // cursor, so it needs a valid card id from the start.
        a->card = 1;
        task->next_state(task);
        break;
    case 1:
        // Stepping before drawing lets the screen show this run's values. The run that sets the
        // end state still draws once.
        card_album_step(a);
        card_album_draw(a);
        break;
    case TASK_STATE_END:
        // The album hands no scene parameter on, whatever it was opened with.
        gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.funcs.gamestate_previous_map(), 0);
        break;
    default: break;
    }
}

// The places are asked for as extra bytes behind the record, so CARD_ALBUM_PLACES must cover each
// index used, the view and fade included.
task_object* card_album_new() {
    auto* a = (card_album_record*)task_create(card_album_task, (int32_t)sizeof(card_album_record),
                                              CARD_ALBUM_PLACES * (int32_t)TASK_PLACE_SIZE);
    a->layer_key = CARD_ALBUM_LAYER_KEY;
    a->depth = DEPTH_BACKGROUND;
    return &a->task;
}

// stcrdabm_files_pending walks the same two lists, so a file requested here has to be waited for
// there. The sheet is uploaded apart from them and is not part of that wait.
void stcrdabm_load_files() {
    screen_sheet_upload(card_album_sheet);
    for (int32_t k = 0; k < CARD_FILES; k++) cdload_module.cdload_request(CARD_FILE_FIRST + k);
    for (int32_t file : text_files) cdload_module.cdload_request(records_language + file);
}

// One pending file is enough to return 1; 0 means that all the requested card and text files are
// in.
int32_t stcrdabm_files_pending() {
    for (int32_t k = 0; k < CARD_FILES; k++)
        if (cdload_module.cdload_pending(CARD_FILE_FIRST + k)) return 1;
    for (int32_t file : text_files)
        if (cdload_module.cdload_pending(records_language + file)) return 1;
    return 0;
}
