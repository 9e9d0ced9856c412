// The deck editor's top screen: its windows, its sprites, the kind counts of the three decks,
// the deck choice and sub-menu, the sub-screens and the leaving fade; then the overlay's file
// loading. The deck list screen and the keyboard copy are elsewhere.
#include "src/stcrddek/stcrddek_80088B34.h"

#include <cstring>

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
#include "src/screens/keyboard.h"
#include "src/screens/sheet.h"
#include "src/screens/slide.h"
#include "src/stcrddek/stcrddek_800831F0.h"
#include "src/stcrddek/stcrddek_8008397C.h"

// Runs the deck editor as a task: state 0 requests the files and waits for them, state 1 runs the
// substates of deck_edit_step, state 2 waits for a sub-screen, and the end state sets the next
// map. The substates start and step window animations, and deck_edit_draw reads the animation
// values to scale the frames. The texts are separate windows in the task's child places, shown
// once their frame has opened and hidden when it starts to close. The step word tells substate 54
// whether to open a sub-screen or to leave.
GAME_DATA(stcrddek) stcrddek_screen_funcs_record stcrddek_screen_funcs = {
    stcrddek_load_files,
    stcrddek_files_pending,
    window_anim_start,
    window_anim_step,
    slide_start,
    slide_step,
};

namespace {

GAME_BSS(stcrddek) sprite_object deck_edit_sprite;
const screen_sheet deck_edit_sheet = {DECK_EDIT_SHEET_FILE, DECK_EDIT_FRAMES_FILE, DECK_EDIT_LAYER_KEY,
                                      DECK_EDIT_SHEET_X, DECK_EDIT_SHEET_Y};

enum : int32_t {
    DEPTH_BACKGROUND = 7,
    FADE_FRAMES = 10,
    ENTRY_HELP = 25,
    ENTRY_ITEMS = 26, // and 27
    CURSOR_X = 154,
    CURSOR_Y = 35,
    CURSOR_STEP = 14,
    CURSOR_CHOSEN_COLOUR = 7,
    ROW_Y = 100, // the count windows of deck 0; each deck 45 lower
    ROW_STEP = 45,
    SCROLL_PERIOD = 96,
    BLINK_ROWS = 16,
    BLINK_TIME = 4, // clock units between blink steps
    KEYBOARD_TEXT_FILE = 134,
    KEYBOARD_PICTURE_FILE = 1905,
    SCENE_STEP_LEAVE = 0,
    SCENE_STEP_SUBSCREEN = 1,
};

// The frames of the sprite sheet the screen draws.
enum : int32_t {
    FRAME_BACKGROUND = 8,
    FRAME_MENU = 45,
    FRAME_HELP = 48,
    FRAME_ROW = 65,
    FRAME_HIGHLIGHT = 66,
    FRAME_HIGHLIGHT_CHOSEN = 68,
};

// The text files, each plus the language, in the order they are requested and waited for.
const int32_t text_files[] = {DECK_EDIT_CARD_NAME_FILE, DECK_EDIT_CARD_TEXT_FILE, DECK_EDIT_TEXT_FILE, KEYBOARD_TEXT_FILE};

task_object*& place(deck_edit_record* e, int32_t n) { return task_places(&e->task)[n]; }
// The places hold the address of each window's task member, so the cast back works only while that
// member stays first in the window's struct.
message_window* window_of(deck_edit_record* e, int32_t n) { return (message_window*)place(e, n); }
message_cursor* cursor_of(deck_edit_record* e) { return (message_cursor*)place(e, DECK_EDIT_PLACE_CURSOR); }
window_anim* anim(deck_edit_record* e, int32_t n) { return &e->anims[n]; }

// The language is added to the base file number, the same sum that stcrddek_load_files requests,
// so this must not run before that file has arrived.
const uint8_t* texts() { return cdload_module.cdload_load_file(records_language + DECK_EDIT_TEXT_FILE); }

// Only starts the animation towards open (1) or, in close, towards shut (0). Its value moves on
// when done() is called, so each started animation needs a substate that keeps stepping it.
void open(deck_edit_record* e, int32_t n) { stcrddek_screen_funcs.window_anim_start(anim(e, n), 1); }
void close(deck_edit_record* e, int32_t n) { stcrddek_screen_funcs.window_anim_start(anim(e, n), 0); }
// Steps the animation; true once it is done.
bool done(deck_edit_record* e, int32_t n) { return stcrddek_screen_funcs.window_anim_step(anim(e, n)) != 0; }

void show_entry(deck_edit_record* e, int32_t n, int32_t entry) {
    message_window* w = window_of(e, n);
    w->message_set_entry(w, texts(), entry);
    w->message_set_visible(w, 1);
}

void hide(deck_edit_record* e, int32_t n) {
    message_window* w = window_of(e, n);
    w->message_set_visible(w, 0);
}

void show_items(deck_edit_record* e, int32_t show) {
    for (int32_t i = 0; i < 2; i++) {
        if (show) show_entry(e, DECK_EDIT_PLACE_ITEMS + i, ENTRY_ITEMS + i);
        else hide(e, DECK_EDIT_PLACE_ITEMS + i);
    }
}

// The next sub-state, the step word kept: the choice made in the sub-menu (step 1) or the
// leaving fade (step 0) rides on it through the closing of the rows.
void next(task_object* task) { task->substate++; }

// A move is handled before the buttons and returns at once, so confirm or cancel in the same frame
// as a move is not acted on. At either end the cursor stays put without a sound and the buttons
// are still checked.
void choose_deck(deck_edit_record* e) {
    task_object* task = &e->task;
    int32_t cursor = e->deck_cursor;
    if (pad_action_moved(DECK_EDIT_ACTION_UP)) {
        if (cursor > 0) cursor--;
    } else if (pad_action_moved(DECK_EDIT_ACTION_DOWN)) {
        if (cursor < DECK_EDIT_DECKS - 1) cursor++;
    }
    if (cursor != e->deck_cursor) {
        e->deck_cursor = cursor;
        sound_module.sound_play(DECK_EDIT_SOUND_MOVE);
        return;
    }
    if (pad_action_pressed(DECK_EDIT_ACTION_CONFIRM)) {
        sound_module.sound_play(DECK_EDIT_SOUND_CONFIRM);
        task->set_substate(task, 10);
    } else if (pad_action_pressed(DECK_EDIT_ACTION_CANCEL)) {
        sound_module.sound_play(DECK_EDIT_SOUND_CANCEL);
        task->set_substate(task, 100);
    }
}

void choose_item(deck_edit_record* e) {
    task_object* task = &e->task;
    int32_t choice = e->choice;
    // Up and down pick an item outright instead of stepping, so there is no wrapping: up on item 0
    // changes nothing and falls through to the buttons.
    if (pad_action_pressed(DECK_EDIT_ACTION_UP)) choice = 0;
    else if (pad_action_pressed(DECK_EDIT_ACTION_DOWN)) choice = 1;
    if (choice != e->choice) {
        e->choice = choice;
        sound_module.sound_play(DECK_EDIT_SOUND_ITEM_MOVE);
        // Item 1 gives 35 + 14 * 1 = 49, the y at which deck_edit_text opens the second item's
        // window; the two must be changed together.
        cursor_of(e)->cursor_set_position(cursor_of(e), CURSOR_X, CURSOR_Y + CURSOR_STEP * choice);
        return;
    }
    if (pad_action_pressed(DECK_EDIT_ACTION_CONFIRM)) {
        sound_module.sound_play(DECK_EDIT_SOUND_ITEM_CONFIRM);
        task->set_substate(task, 50);
        // Set after the substate and then carried from 50 to 54 by next(), which leaves the step
        // word alone. open_subscreen reads it at the end of that run.
        task->set_step(task, SCENE_STEP_SUBSCREEN);
    } else if (pad_action_pressed(DECK_EDIT_ACTION_CANCEL)) {
        sound_module.sound_play(DECK_EDIT_SOUND_CANCEL);
        task->set_substate(task, 15);
    }
}

// Last substate of both ways out of state 1. With the leaving step it ends the task; otherwise it
// creates the deck list or the keyboard in the sub-screen place and moves to state 2, which tells
// the two apart by the same choice field.
void open_subscreen(deck_edit_record* e) {
    task_object* task = &e->task;
    if (task->step == SCENE_STEP_LEAVE) {
        task->set_state(task, TASK_STATE_END);
        return;
    }
    if (e->choice == 0) {
        place(e, DECK_EDIT_PLACE_SUBSCREEN) = deck_list_new(task, e->deck_cursor);
    } else {
        deck_edit_name name = deck_edit_read_name(e->deck_cursor);
        place(e, DECK_EDIT_PLACE_SUBSCREEN) = stcrddek_keyboard_new(name.bytes);
    }
    task->set_state(task, 2);
}

// Draws the frame scaled horizontally by an animation about the pivot, while it is not closed.
void draw_opening(int32_t frame, int32_t x, int32_t y, int32_t value, int32_t pivot_x, int32_t pivot_y) {
    if (value == 0) return;
    deck_edit_sheet_draw(frame, x, y, DECK_EDIT_DEPTH_FRAMES, 0, value, DRAW_SCALE_ONE, pivot_x, pivot_y);
}

} // namespace


deck_edit_name deck_edit_read_name(int32_t deck) {
    deck_edit_name name{};
    const char* saved = gamestate_data.decks[deck].name;
    // Stops at the first zero byte or after DECK_EDIT_NAME_BYTES, so a saved name without a
    // terminator is cut there. The bytes not reached stay zero from the initialisation.
    for (int32_t i = 0; i < DECK_EDIT_NAME_BYTES && saved[i] != 0; i++) name.bytes[i] = (uint8_t)saved[i];
    return name;
}

void deck_edit_sheet_draw(int32_t n, int32_t x, int32_t y, int32_t depth, int32_t palette_row, int32_t scale_x,
                          int32_t scale_y, int32_t pivot_x, int32_t pivot_y) {
    screen_sheet_draw(deck_edit_sheet, &deck_edit_sprite, n, x, y, depth, palette_row, scale_x, scale_y, pivot_x,
                      pivot_y);
}

void deck_edit_text(deck_edit_record* e) {
    place(e, DECK_EDIT_PLACE_HELP) = &message_open(e->layer_key, 1, 151, 34)->task;
    for (int32_t d = 0; d < DECK_EDIT_DECKS; d++) {
        int32_t y = ROW_Y + ROW_STEP * d;
        // Each deck owns a run of places: the name first, then one count for each kind. For deck
        // 1, y is 100 + 45 = 145, so its name sits at y 128 and its first two counts at x 59 and
        // 94.
        int32_t first = DECK_EDIT_PLACE_ROWS + DECK_EDIT_ROW_PLACES * d;
        place(e, first) = &message_open(e->layer_key, 1, 28, y - 17)->task;
        for (int32_t i = 0; i < DECK_EDIT_KINDS; i++) place(e, first + 1 + i) = &message_open(e->layer_key, 1, 59 + 35 * i, y)->task;
    }
    place(e, DECK_EDIT_PLACE_ITEMS) = &message_open(e->layer_key, 1, 167, 35)->task;
    place(e, DECK_EDIT_PLACE_ITEMS + 1) = &message_open(e->layer_key, 1, 167, 49)->task;
    message_cursor* cursor = message_cursor_new(e->layer_key, DECK_EDIT_DEPTH_TEXTS, CURSOR_X, CURSOR_Y);
    cursor->cursor_set_visible(cursor, 0);
    place(e, DECK_EDIT_PLACE_CURSOR) = &cursor->task;
    // Relies on every place from the help text up to the cursor holding a window by now. The
    // cursor is left out because it got its depth when it was created.
    for (int32_t n = DECK_EDIT_PLACE_HELP; n < DECK_EDIT_PLACE_CURSOR; n++) {
        message_window* w = window_of(e, n);
        w->message_set_ot_entry(w, DECK_EDIT_DEPTH_TEXTS);
    }
}

// Showing a row copies the name and counts into the windows at that moment; a later change to
// either appears only when the row is shown again. The counts must therefore have been recounted
// first.
void deck_edit_show_row(deck_edit_record* e, int32_t deck, int32_t show) {
    int32_t first = DECK_EDIT_PLACE_ROWS + DECK_EDIT_ROW_PLACES * deck;
    if (!show) {
        for (int32_t n = first; n < first + DECK_EDIT_ROW_PLACES; n++) hide(e, n);
        return;
    }
    message_window* name = window_of(e, first);
    name->message_set_text(name, deck_edit_read_name(deck).bytes);
    name->message_set_visible(name, 1);
    for (int32_t i = 0; i < DECK_EDIT_KINDS; i++) {
        message_window* count = window_of(e, first + 1 + i);
        count->message_set_number(count, 0, e->kind_counts[deck][i]);
        count->message_set_align(count, 1);
        count->message_set_visible(count, 1);
    }
}

void deck_edit_draw(deck_edit_record* e) {
    // The scroll moves on every second draw, so its 96 positions take 192 draws. The same value
    // serves as x and y, which makes the background drift diagonally.
    if (e->half_step) {
        e->half_step = 0;
        e->scroll = (e->scroll + 1) % SCROLL_PERIOD;
    } else {
        e->half_step = 1;
    }
    deck_edit_sheet_draw(FRAME_BACKGROUND, e->scroll, e->scroll, e->depth);

    // The help and menu frames use pivot x 320, to the right of their own x, and so grow
    // leftwards. The rows pivot on their own x of 23 and grow to the right.
    draw_opening(FRAME_HELP, 123, 28, anim(e, DECK_EDIT_ANIM_HELP)->value, 320, 34);
    for (int32_t d = 0; d < DECK_EDIT_DECKS; d++) {
        int32_t y = 80 + ROW_STEP * d;
        draw_opening(FRAME_ROW, 23, y, anim(e, DECK_EDIT_ANIM_ROW0 + d)->value, 23, y + 19);
    }
    draw_opening(FRAME_MENU, 146, 28, anim(e, DECK_EDIT_ANIM_MENU)->value, 320, 55);

    int32_t value = anim(e, DECK_EDIT_ANIM_HIGHLIGHT)->value;
    if (value == 0) return;
    int32_t y = 80 + ROW_STEP * e->deck_cursor;
    if (e->in_submenu) {
        deck_edit_sheet_draw(FRAME_HIGHLIGHT_CHOSEN, 23, y, DECK_EDIT_DEPTH_TEXTS, 0, DRAW_SCALE_ONE, value, 23, y + 19);
        return;
    }
    int32_t now = gfx_module.gfx_clock();
    // The test is strict, so a step needs at least 5 clock units. After a pause the blink moves on
    // by one step only, since the clock is set to now instead of catching up. The step, 0 to 15,
    // is used as the palette row.
    if (now - e->blink_clock > BLINK_TIME) {
        e->blink_clock = now;
        e->blink_step = (e->blink_step + 1) % BLINK_ROWS;
    }
    deck_edit_sheet_draw(FRAME_HIGHLIGHT, 23, y, DECK_EDIT_DEPTH_TEXTS, e->blink_step, DRAW_SCALE_ONE, value, 23, y + 19);
}

// A deck entry that is no card number (save data) and a card whose kind byte is outside 1 to 6 are
// left out of the counts; the deck itself is not touched.
void deck_count_kinds(deck_edit_record* e) {
    card_object* previous = card_module;
    card_object card;
    card_init(&card);
    for (int32_t d = 0; d < DECK_EDIT_DECKS; d++) {
        int32_t* counts = e->kind_counts[d];
        for (int32_t i = 0; i < DECK_EDIT_KINDS; i++) counts[i] = 0;
        for (int16_t number : gamestate_data.decks[d].cards) {
            if (!card_is_number(number)) continue;
            card_select_picture(number);
            if (!card.picture) continue;
            int32_t kind = card.picture[0];
            if (kind >= 1 && kind <= DECK_EDIT_KINDS) counts[kind - 1]++;
        }
    }
    card_make_current(previous);
}

// Substates 1 to 3 open the rows from the top down and 4 waits for a deck. 10 to 13 swap the help
// for the menu and wait for an item, and 15 to 17 swap back. 50 to 54 close everything for a
// sub-screen, and 100 and 101 fade out to leave.
void deck_edit_step(deck_edit_record* e) {
    task_object* task = &e->task;
    switch (task->substate) {
    default:
        // Runs on each entry into state 1, also after a sub-screen has ended, so the rows show the
        // counts of the deck as just edited. It has to come before the first deck_edit_show_row.
        e->recount(e);
        open(e, DECK_EDIT_ANIM_HELP);
        open(e, DECK_EDIT_ANIM_ROW0);
        e->in_submenu = 0;
        task->set_substate(task, 1);
        break;
    case 1:
        // The result is ignored: the call is there to step the help animation. It was started
        // together with row 0 and has the same number of frames, so waiting for the row is enough.
        done(e, DECK_EDIT_ANIM_HELP);
        if (!done(e, DECK_EDIT_ANIM_ROW0)) break;
        show_entry(e, DECK_EDIT_PLACE_HELP, ENTRY_HELP);
        deck_edit_show_row(e, 0, 1);
        open(e, DECK_EDIT_ANIM_ROW0 + 1);
        next(task);
        break;
    case 2:
        if (!done(e, DECK_EDIT_ANIM_ROW0 + 1)) break;
        deck_edit_show_row(e, 1, 1);
        open(e, DECK_EDIT_ANIM_ROW0 + 2);
        open(e, DECK_EDIT_ANIM_HIGHLIGHT);
        next(task);
        break;
    case 3:
        done(e, DECK_EDIT_ANIM_HIGHLIGHT);
        if (!done(e, DECK_EDIT_ANIM_ROW0 + 2)) break;
        deck_edit_show_row(e, 2, 1);
        next(task);
        break;
    case 4: choose_deck(e); break;
    case 10:
        e->in_submenu = 1;
        // The text goes before its frame starts to shrink, as it is a separate window that does
        // not scale with the frame. Opening works the other way round, with the text shown after
        // done().
        hide(e, DECK_EDIT_PLACE_HELP);
        close(e, DECK_EDIT_ANIM_HELP);
        next(task);
        break;
    case 11:
        if (!done(e, DECK_EDIT_ANIM_HELP)) break;
        open(e, DECK_EDIT_ANIM_MENU);
        next(task);
        break;
    case 12:
        if (!done(e, DECK_EDIT_ANIM_MENU)) break;
        // The menu starts on the first item each time, so the choice and the cursor position are
        // reset together.
        e->choice = 0;
        cursor_of(e)->cursor_set_position(cursor_of(e), CURSOR_X, CURSOR_Y);
        cursor_of(e)->cursor_set_visible(cursor_of(e), 1);
        show_items(e, 1);
        next(task);
        break;
    case 13: choose_item(e); break;
    case 15:
        cursor_of(e)->cursor_set_visible(cursor_of(e), 0);
        show_items(e, 0);
        close(e, DECK_EDIT_ANIM_MENU);
        next(task);
        break;
    case 16:
        if (!done(e, DECK_EDIT_ANIM_MENU)) break;
        open(e, DECK_EDIT_ANIM_HELP);
        next(task);
        break;
    case 17:
        if (!done(e, DECK_EDIT_ANIM_HELP)) break;
        show_entry(e, DECK_EDIT_PLACE_HELP, ENTRY_HELP);
        // Cleared only after the help has reopened, so the chosen highlight stays until the deck
        // choice takes input again.
        e->in_submenu = 0;
        task->set_substate(task, 4);
        break;
    case 50:
        cursor_of(e)->cursor_set_palette_row(cursor_of(e), CURSOR_CHOSEN_COLOUR);
        cursor_of(e)->cursor_set_hold(cursor_of(e), 1);
        close(e, DECK_EDIT_ANIM_HIGHLIGHT);
        close(e, DECK_EDIT_ANIM_ROW0 + 2);
        // Rows close from the bottom up, the reverse of the opening, and each row's texts are
        // hidden as its frame starts to close.
        deck_edit_show_row(e, 2, 0);
        next(task);
        break;
    case 51:
        done(e, DECK_EDIT_ANIM_HIGHLIGHT);
        if (!done(e, DECK_EDIT_ANIM_ROW0 + 2)) break;
        close(e, DECK_EDIT_ANIM_ROW0 + 1);
        deck_edit_show_row(e, 1, 0);
        next(task);
        break;
    case 52:
        if (!done(e, DECK_EDIT_ANIM_ROW0 + 1)) break;
        // Undoes the hold and colour set in substate 50. Substate 12 sets only position and
        // visibility, so the next menu would otherwise show the cursor still held and in the
        // chosen colour.
        cursor_of(e)->cursor_set_hold(cursor_of(e), 0);
        cursor_of(e)->cursor_set_palette_row(cursor_of(e), 0);
        cursor_of(e)->cursor_set_visible(cursor_of(e), 0);
        show_items(e, 0);
        close(e, DECK_EDIT_ANIM_MENU);
        close(e, DECK_EDIT_ANIM_ROW0);
        deck_edit_show_row(e, 0, 0);
        next(task);
        break;
    case 53:
        done(e, DECK_EDIT_ANIM_MENU);
        if (!done(e, DECK_EDIT_ANIM_ROW0)) break;
        next(task);
        break;
    case 54: open_subscreen(e); break;
    case 100: {
        task_object* fade = stcrddek_fade_new();
        place(e, DECK_EDIT_PLACE_FADE) = fade;
        ((fade_task_record*)fade)->fade_start(fade, 0, FADE_FRAMES);
        next(task);
        break;
    }
    case 101: {
        task_object* fade = place(e, DECK_EDIT_PLACE_FADE);
        // Jumps straight to 54 without closing the rows. The step word is not set to the
        // sub-screen value on this path, so open_subscreen ends the task.
        if (fade && fade->state == FADE_DONE) task->set_substate(task, 54);
        break;
    }
    }
}

void deck_edit_task(task_object* task, void*) {
    auto* e = (deck_edit_record*)task;
    switch (task->state) {
    case 0:
        // The first run only requests the files; later runs poll until none is pending. The
        // windows are opened after that, and the frame counts are set before state 1 starts an
        // animation.
        if (task->substate != 1) {
            stcrddek_screen_funcs.stcrddek_load_files();
            task->next_substate(task);
            break;
        }
        if (stcrddek_screen_funcs.stcrddek_files_pending()) break;
        deck_edit_text(e);
        for (window_anim& a : e->anims) a.frames = DECK_EDIT_ANIM_FRAMES;
        task->next_state(task);
        break;
    case 1:
        deck_edit_step(e);
        deck_edit_draw(e);
        break;
    case 2:
        if (e->choice == 0) {
            // An empty place means that the deck list has ended; state 1 then starts over and
            // opens the rows again.
            if (!place(e, DECK_EDIT_PLACE_SUBSCREEN)) task->set_state(task, 1);
        } else {
            auto* k = (keyboard*)place(e, DECK_EDIT_PLACE_SUBSCREEN);
            // The keyboard takes two phases. Once it reports finished, its text is stored and it
            // is told to close; substate 1 then waits for the closed state before ending it, so
            // the text is taken just once.
            if (task->substate == 0) {
                if (k && k->task.substate == KEYBOARD_FINISHED) {
                    // Take-text clears the keyboard's 20 bytes only: the whole 22-byte name is
                    // cleared first so that none of the old name's last bytes stays behind.
                    gamestate_deck& deck = gamestate_data.decks[e->deck_cursor];
                    memset(deck.name, 0, sizeof deck.name);
                    k->keyboard_take_text(&k->task, (uint8_t*)deck.name);
                    k->keyboard_finish(&k->task);
                    task->next_substate(task);
                }
            } else if (k && k->task.state == KEYBOARD_CLOSED) {
                k->task.set_state(&k->task, TASK_STATE_END);
                task->set_state(task, 1);
            }
        }
        // Every frame was closed before the sub-screen opened, so this draws just the moving
        // background behind it.
        deck_edit_draw(e);
        break;
    case TASK_STATE_END:
        gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.funcs.gamestate_previous_map(),
                                                       gamestate_data.funcs.gamestate_scene_param());
        break;
    default: break;
    }
}

task_object* deck_edit_new() {
    auto* e = (deck_edit_record*)task_create(deck_edit_task, (int32_t)sizeof(deck_edit_record),
                                             DECK_EDIT_PLACES * (int32_t)TASK_PLACE_SIZE);
    e->layer_key = DECK_EDIT_LAYER_KEY;
    e->depth = DEPTH_BACKGROUND;
    // Kept as a pointer in the record so that a sub-screen holding this record as its parent can
    // have the counts redone after changing a deck.
    e->recount = deck_count_kinds;
    return &e->task;
}

void stcrddek_load_files() {
    screen_sheet_upload(deck_edit_sheet);
    for (int32_t k = 0; k < CARD_FILES; k++) cdload_module.cdload_request(CARD_FILE_FIRST + k);
    // stcrddek_files_pending walks the same table with the same language offset, so a text file
    // added there is both requested and waited for.
    for (int32_t file : text_files)
        cdload_module.cdload_request(records_language + file);
    cdload_module.cdload_request(KEYBOARD_PICTURE_FILE);
}

int32_t stcrddek_files_pending() {
    for (int32_t file : text_files)
        if (cdload_module.cdload_pending(records_language + file)) return 1;
    return cdload_module.cdload_pending(KEYBOARD_PICTURE_FILE) ? 1 : 0;
}
