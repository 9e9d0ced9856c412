// The status pages' party rows and the card and option pages: the rows' windows, texts,
// walking portraits and frames, and the two pages' two-choice menus with their text box.
#include "src/ststatus/ststatus_80085000.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/ststatus/status_windows.h"
#include "src/screens/keyboard.h"
#include "src/ststatus/ststatus_80083654.h"

// Keeps each page as a task whose trailing places hold its windows and cursor, with the sub-state
// carrying it from opening through choosing to closing or, on the card page, to a fade. After a
// set-up call, each call steps the window animations first, lets the sub-state act on what is
// still running, then draws the frames scaled by the animation values. Texts are filled in once a
// frame has opened and hidden before it closes, so they do not stand over a half-open box. The
// first eleven entries of this table place one row's windows; lower rows reuse them with a
// vertical offset.
GAME_DATA(ststatus) const status_row_layout_record status_row_layout[STATUS_ROW_LAYOUTS] = {
    {12, 55, 19}, {1, 16, 28},   {2, 16, 37},   {4, 61, 37},  {3, 16, 46},  {4, 61, 46},
    {13, 44, 28}, {14, 59, 37},  {14, 94, 37},  {14, 59, 46}, {14, 94, 46}, {14, 152, 19},
    {14, 20, 198}, {3, 265, 212}, {14, 300, 212}, {22, 189, 49},
};

namespace {

// One sprite object serves the drawing here. draw_frame sets it up afresh for each frame, so
// texture, scale and pivot are not carried over from the previous one.
GAME_BSS(ststatus) sprite_object status_page_sprite;

// The LAYOUT values index both status_row_layout and a row's eleven windows, so the two must keep
// the same order. Label k sits at 1 + k and its number at 6 + k.
enum : int32_t {
    LAYOUT_NAME = 0,
    LAYOUT_LABELS = 1,  // to 5
    LAYOUT_NUMBERS = 6, // to 10
    PORTRAIT_X = 107,
    PORTRAIT_Y = 19,
    PORTRAIT_PIVOT_X = 124,
    PORTRAIT_PIVOT_Y = 39,
    FRAME_ROW_LOW = 21,  // at (0, 37)
    FRAME_ROW_RIGHT = 22, // at (103, 37)
    FRAME_ROW_TOP = 23,  // at (0, 17)
    FRAME_MEMBER_CURSOR = 30, // at (0, 17), over the row's upper bar
    FRAME_TEXT_BOX = 32,
    FRAME_MENU_BOX = 58,
    SHEET_FILE = 0x404,
    WINDOW_FILE = 646,
    WINDOW_X = 320,
    WINDOW_Y = 0,
    ENTRY_CARD_HINT = 76,
    ENTRY_OPTION_HINT = 73,
    ENTRY_HINT_2 = 21,
    ENTRY_CARD_TITLE = 11,
    ENTRY_CARD_CHOICES = 74, // and 75
    ENTRY_OPTION_TITLE = 70,
    ENTRY_OPTION_CHOICES = 71, // and 72
    MENU_CURSOR_X = 184,
    MENU_CURSOR_Y = 58,
    MENU_STEP = 14,
    MENU_CURSOR_DEPTH = 5,
    FADE_FRAMES = 10,
    STATE_DONE = 58, // the card page has asked for its map
};

// The totals the rows' numbers show: level, HP, max HP, MP, max MP.
const int32_t row_totals[STATUS_ROW_VALUES] = {0, 2, 3, 4, 5};

// The cast is unchecked: place n must already hold a message window, so the rows have to be opened
// before they are filled or hidden.
message_window* window(task_object** windows, int32_t n) { return (message_window*)windows[n]; }

// Draws nothing when the sprite description is null or the layer does not exist. The scales and
// pivot are what make a frame grow or shrink with its window animation.
void draw_frame(const uint8_t* bank, int32_t image_x, int32_t image_y, int32_t frame, int32_t x, int32_t y,
                int32_t layer_key, int32_t depth, int32_t scale_x, int32_t scale_y, int32_t pivot_x, int32_t pivot_y) {
    gfx_layer* layer = gfx_module.gfx_find_layer(layer_key);
    if (!bank || !layer) return;
    // The sprite that was current is remembered here and made current again after the draw, so a
    // caller in the middle of using its own sprite can carry on with it.
    sprite_object* previous = sprite_current;
    sprite_init(&status_page_sprite);
    sprite_set_texture(image_x, image_y);
    sprite_bind_layer_object(layer, depth);
    sprite_set_scale(scale_x, scale_y, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, frame, x, y);
    sprite_make_current(previous);
}

} // namespace

// The language number is added to the base file: language 2 would load file 178.
const uint8_t* status_labels() { return cdload_module.cdload_load_file(records_language + STATUS_LABEL_FILE); }

// Callers use the count as a bound and read slots 0 to count - 1, which fits only while the
// party's creatures fill the slots from 0 without a gap.
int32_t status_party_count() {
    int32_t n = 0;
    for (int32_t slot = 0; slot < STATUS_PARTY_ROWS; slot++)
        if (gamestate_data.funcs.gamestate_party_member(slot) >= 0) n++;
    return n;
}

// Opens windows for all three rows whatever the member count, so the place numbers stay fixed.
// With first 0, row 2's HP number (k 7) goes to place 11 * 2 + 7 = 29, at x 59 and y 37 + 46 * 2 =
// 129.
void status_party_rows_open(task_object* task, int32_t first, int32_t layer_key) {
    for (int32_t r = 0; r < STATUS_PARTY_ROWS; r++) {
        for (int32_t k = 0; k < STATUS_ROW_WINDOWS; k++) {
            const status_row_layout_record& l = status_row_layout[k];
            status_window_open(task, first + STATUS_ROW_WINDOWS * r + k, layer_key, k == LAYOUT_NAME ? 1 : 3, l.x,
                               l.y + STATUS_ROW_STEP * r);
        }
    }
}

// Looks up the creature in the party slot and writes its name, labels and totals into the row's
// windows, making them visible. The row's windows must be open already.
void status_party_row_fill(task_object** windows, int32_t slot) {
    const uint8_t* table = status_labels();
    task_object** row = windows + STATUS_ROW_WINDOWS * slot;
    int32_t creature = gamestate_data.funcs.gamestate_party_member(slot);
    const vexling_record* v = creature < 0 ? nullptr : gamestate_data.funcs.gamestate_creature(creature);
    // An empty slot or a creature without a record hides the row. The call back into
    // status_party_row_show ends there, because flag 0 only hides and does not fill again.
    if (!v) {
        status_party_row_show(windows, slot, 0);
        return;
    }
    message_window* name = window(row, LAYOUT_NAME);
    message_set_creature_name(name, v, 0);
    name->message_set_visible(name, 1);
    for (int32_t k = 0; k < STATUS_ROW_VALUES; k++) {
        message_window* w = window(row, LAYOUT_LABELS + k);
        w->message_set_entry(w, table, status_row_layout[LAYOUT_LABELS + k].value);
        w->message_set_visible(w, 1);
    }
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, totals);
    for (int32_t k = 0; k < STATUS_ROW_VALUES; k++) {
        // row_totals turns the row's order into the totals' order, passing over total 1. The
        // second number (k 1) therefore shows totals[2], the HP.
        status_number_show_aligned(window(row, LAYOUT_NUMBERS + k), totals[row_totals[k]], 0);
    }
}

void status_party_row_show(task_object** windows, int32_t slot, int32_t flag) {
    if (flag) {
        status_party_row_fill(windows, slot);
        return;
    }
    for (int32_t k = 0; k < STATUS_ROW_WINDOWS; k++) {
        message_window* w = window(windows + STATUS_ROW_WINDOWS * slot, k);
        w->message_set_visible(w, 0);
    }
}

// The sub-state is the row number, so it must start at 0, and at most one row is filled per call.
// Once it reaches the member count it rests there and each further call returns true, which lets a
// page wait for its other animations. The caller has to step the animations.
bool status_party_rows_fill_opened(task_object* task, const status_rows* rows, const window_anim* anims,
                                   task_object** windows) {
    int32_t r = task->substate;
    if (r >= rows->member_count) return true;
    if (!anims[r].running) {
        status_party_row_fill(windows, r);
        task->next_substate(task);
    }
    return false;
}

bool status_party_rows_open_in_turn(task_object* task, const status_rows* rows, window_anim* anims,
                                    task_object** windows) {
    const int32_t r = task->substate;
    const bool filled = status_party_rows_fill_opened(task, rows, anims, windows);
    // A changed sub-state means row r was filled in this call, so the next row's animation is
    // started exactly once. The last row has no successor to start.
    if (task->substate != r && r + 1 < rows->member_count) window_anim_start(&anims[r + 1], 1);
    return filled;
}

// rows_to_close must start at the member count. With three members the calls start rows 2, 1 and 0
// in turn, leaving the counter at 2, 1 and 0, and later calls return true. Row 0 may still be
// moving then, so the caller must also check that no animation runs.
bool status_party_rows_close_next(const status_rows* rows, window_anim* anims, task_object** windows,
                                  int32_t* rows_to_close) {
    int32_t r = *rows_to_close - 1;
    if (r < 0) return true;
    // The last row has no row after it to wait for. A row's texts are hidden before its animation
    // starts, so they are gone while its frame shrinks.
    if (r + 1 >= rows->member_count || !anims[r + 1].running) {
        status_party_row_show(windows, r, 0);
        window_anim_start(&anims[r], 0);
        *rows_to_close = r;
    }
    return false;
}

void status_sheet_draw(int32_t frame, int32_t x, int32_t y, int32_t layer_key, int32_t depth, int32_t scale_x,
                       int32_t scale_y, int32_t pivot_x, int32_t pivot_y) {
    // The file number goes in the upper half of the key and entry 0 in the lower: 0x404, file
    // 1028, gives 0x04040000.
    draw_frame(cdload_module.cdload_get_entry(SHEET_FILE << 16), STATUS_SHEET_X, STATUS_SHEET_Y, frame, x, y, layer_key,
               depth, scale_x, scale_y, pivot_x, pivot_y);
}

void status_window_frame_draw(int32_t frame, int32_t x, int32_t y, int32_t layer_key, int32_t depth, int32_t scale_x,
                              int32_t pivot_x, int32_t pivot_y) {
    draw_frame(cdload_module.cdload_get_entry(WINDOW_FILE << 16), WINDOW_X, WINDOW_Y, frame, x, y, layer_key, depth,
               scale_x, DRAW_SCALE_ONE, pivot_x, pivot_y);
}

void status_stand_in_draw(const screen_box& box, int32_t layer_key, int32_t depth, int32_t value) {
    window_frame_draw_opening(&status_page_sprite, layer_key, depth, box, value, box.x + box.w / 2);
}

void status_member_cursor_draw(int32_t slot, int32_t layer_key, int32_t depth) {
    status_sheet_draw(FRAME_MEMBER_CURSOR, 0, 17 + STATUS_ROW_STEP * slot, layer_key, depth);
}

// Draws up to member_count rows, each from its own animation value, and moves the walking
// portraits on. It changes rows, so it should run once per frame for a page.
void status_party_rows_draw(status_rows* rows, const window_anim* anims, int32_t layer_key, int32_t depth,
                            const int32_t* y_shift) {
    int32_t now = gfx_module.gfx_clock();
    // One time stamp serves the three rows, so their portraits step together. The step is taken
    // when more than 12 clock units have passed: a difference of 12 still waits, 13 advances.
    bool advance = now - rows->walk_stamp > STATUS_WALK_TIME;
    if (advance) rows->walk_stamp = now;
    for (int32_t r = 0; r < rows->member_count && r < STATUS_PARTY_ROWS; r++) {
        int32_t creature = gamestate_data.funcs.gamestate_party_member(r);
        // A slot without a creature, or a creature number beyond the icon table, falls back to
        // icon row 0 so that the table is not read out of range.
        int32_t walk_row = creature >= 0 && creature < KEYBOARD_ICON_ROWS ? creature : 0;
        if (advance) rows->walk_index[r] = keyboard_icon_next(walk_row, rows->walk_index[r]);
        int32_t value = anims[r].value;
        // The test comes after the walking step, so the portrait of a closed row keeps its place
        // in the cycle in step with the others.
        if (value == 0) continue;
        int32_t dy = STATUS_ROW_STEP * r + (y_shift ? y_shift[r] : 0);
        int32_t frame = keyboard_icon_frame(walk_row, rows->walk_index[r]);
        // A negative frame leaves out the portrait but not the row's frames. The vertical pivot
        // moves down with the row, so each portrait scales about its own middle; row 1 uses 39 +
        // 46 = 85.
        if (frame >= 0)
            status_sheet_draw(frame, PORTRAIT_X, PORTRAIT_Y + dy, layer_key, depth, value, value, PORTRAIT_PIVOT_X,
                              PORTRAIT_PIVOT_Y + dy);
        // The three row frames scale only horizontally about x 0, so the row opens from the left
        // edge of the screen.
        status_window_frame_draw(FRAME_ROW_LOW, 0, 37 + dy, layer_key, depth, value);
        status_window_frame_draw(FRAME_ROW_RIGHT, 103, 37 + dy, layer_key, depth, value);
        status_window_frame_draw(FRAME_ROW_TOP, 0, 17 + dy, layer_key, depth, value);
    }
}

namespace {

task_object** row_windows(status_menu_page* p) { return task_places(&p->task) + STATUS_MENU_PLACE_ROWS; }
message_cursor* cursor_of(status_menu_page* p) {
    return (message_cursor*)task_places(&p->task)[STATUS_MENU_PLACE_CURSOR];
}

// A label in the palette row that marks it (0 plain).
void show_entry(status_menu_page* p, int32_t n, int32_t entry, int32_t palette_row = 0) {
    // The palette row is set on each call, including 0 for plain, so a mark from an earlier call
    // does not stay on the window.
    message_window* w = status_window(&p->task, n);
    w->message_set_palette_row(w, palette_row);
    status_label_show(&p->task, n, entry);
}

// Fills places 0 to 38 of the page: 33 row windows, two text windows, the title, two choices and
// the cursor. The cursor is created hidden and menu_fill shows it once the menu box is open.
void menu_windows(status_menu_page* p) {
    task_object* task = &p->task;
    status_party_rows_open(task, STATUS_MENU_PLACE_ROWS, p->layer_key);
    message_window* text = status_window_open(task, STATUS_MENU_PLACE_TEXT, p->layer_key, 1, 20, 198);
    text->message_set_lines(text, 2);
    status_window_open(task, STATUS_MENU_PLACE_TEXT + 1, p->layer_key, 1, 20, 212);
    status_window_open(task, STATUS_MENU_PLACE_TITLE, p->layer_key, 1, 178, 42);
    status_window_open(task, STATUS_MENU_PLACE_CHOICES, p->layer_key, 1, 197, 58);
    status_window_open(task, STATUS_MENU_PLACE_CHOICES + 1, p->layer_key, 1, 197, 72);
    message_cursor* c = message_cursor_new(p->layer_key, MENU_CURSOR_DEPTH, MENU_CURSOR_X, MENU_CURSOR_Y);
    c->cursor_set_visible(c, 0);
    task_places(task)[STATUS_MENU_PLACE_CURSOR] = &c->task;
}

void place_cursor(status_menu_page* p) {
    // Gives y 58 for choice 0 and 72 for choice 1, the same heights as the two choice windows.
    cursor_of(p)->cursor_set_position(cursor_of(p), MENU_CURSOR_X, MENU_CURSOR_Y + MENU_STEP * p->choice);
}

void menu_fill(status_menu_page* p) {
    if (p->card_page) {
        show_entry(p, STATUS_MENU_PLACE_TITLE, ENTRY_CARD_TITLE);
        show_entry(p, STATUS_MENU_PLACE_CHOICES, ENTRY_CARD_CHOICES);
        show_entry(p, STATUS_MENU_PLACE_CHOICES + 1, ENTRY_CARD_CHOICES + 1);
    } else {
        int32_t stored = gamestate_data.started;
        // This mirrors the confirm step, which stores 1 for choice 0 and 0 for choice 1, so
        // confirming without moving the cursor keeps the stored value. The stored value has to be
        // 0 or 1, since the cursor's height is worked out from the result.
        p->choice = 1 - stored;
        show_entry(p, STATUS_MENU_PLACE_TITLE, ENTRY_OPTION_TITLE);
        // The choice whose number is the stored value is marked: the one the cursor does not
        // start on.
        show_entry(p, STATUS_MENU_PLACE_CHOICES, ENTRY_OPTION_CHOICES, stored == 0 ? 1 : 0);
        show_entry(p, STATUS_MENU_PLACE_CHOICES + 1, ENTRY_OPTION_CHOICES + 1, stored == 1 ? 1 : 0);
        place_cursor(p);
    }
    cursor_of(p)->cursor_set_visible(cursor_of(p), 1);
}

// Runs once, in state 0, and moves the task to state 1. The rows that have a member and both boxes
// start opening together; the spare animation gets a length but is not started.
void setup(status_menu_page* p) {
    task_object* task = &p->task;
    task->next_state(task);
    p->rows.member_count = status_party_count();
    for (int32_t n = 0; n < STATUS_MENU_ANIMS; n++) p->anims[n].frames = STATUS_ANIM_FRAMES;
    for (int32_t r = 0; r < p->rows.member_count; r++) window_anim_start(&p->anims[r], 1);
    window_anim_start(&p->anims[STATUS_MENU_ANIM_TEXT], 1);
    window_anim_start(&p->anims[STATUS_MENU_ANIM_MENU], 1);
    menu_windows(p);
}

// Steps each animation, without stopping at the first unfinished one. The page steps call it for
// this effect and ignore the result.
bool anims_done(status_menu_page* p) {
    bool done = true;
    for (int32_t n = 0; n < STATUS_MENU_ANIMS; n++)
        if (!ststatus_screen_funcs.window_anim_step(&p->anims[n])) done = false;
    return done;
}

// Sub-states 0 to member count - 1 fill each row once its animation is done; then the texts.
void opening(status_menu_page* p) {
    task_object* task = &p->task;
    if (!status_party_rows_fill_opened(task, &p->rows, p->anims, row_windows(p))) return;
    // The sub-state stays at the member count until both boxes are open; only then are the texts
    // and the cursor shown and the sub-state jumps to choosing.
    if (p->anims[STATUS_MENU_ANIM_TEXT].running || p->anims[STATUS_MENU_ANIM_MENU].running) return;
    show_entry(p, STATUS_MENU_PLACE_TEXT, p->card_page ? ENTRY_CARD_HINT : ENTRY_OPTION_HINT);
    show_entry(p, STATUS_MENU_PLACE_TEXT + 1, ENTRY_HINT_2);
    menu_fill(p);
    task->set_substate(task, STATUS_MENU_CHOOSING);
}

// The first sub-state hides the texts and starts the boxes closing, then moves on so that this
// happens once. The following calls close the rows from the last upwards.
void closing(status_menu_page* p) {
    task_object* task = &p->task;
    if (task->substate == STATUS_MENU_CLOSING) {
        // The loop stops before the cursor's place because the cursor is not a message window and
        // is hidden through its own function.
        for (int32_t n = STATUS_MENU_PLACE_TEXT; n < STATUS_MENU_PLACE_CURSOR; n++) status_window_hide(task, n);
        cursor_of(p)->cursor_set_visible(cursor_of(p), 0);
        window_anim_start(&p->anims[STATUS_MENU_ANIM_TEXT], 0);
        window_anim_start(&p->anims[STATUS_MENU_ANIM_MENU], 0);
        p->rows_to_close = p->rows.member_count; // rows still to close
        task->next_substate(task);
        return;
    }
    // Both conditions are needed: the rows report done as soon as row 0 has begun to close, while
    // its frame and the boxes may still be moving.
    if (status_party_rows_close_next(&p->rows, p->anims, row_windows(p), &p->rows_to_close) &&
        !status_anims_running(p->anims, STATUS_MENU_ANIMS))
        task->set_substate(task, STATUS_MENU_LEAVING);
}

void draw(status_menu_page* p) {
    status_party_rows_draw(&p->rows, p->anims, p->layer_key, p->ot_slot);
    int32_t text = p->anims[STATUS_MENU_ANIM_TEXT].value;
    // The text box scales about x 0 and the menu box about x 320, so they open from opposite
    // sides. A value of 0 draws nothing.
    if (text) status_sheet_draw(FRAME_TEXT_BOX, 0, 194, p->layer_key, p->ot_slot, text, DRAW_SCALE_ONE, 0, 211);
    int32_t menu = p->anims[STATUS_MENU_ANIM_MENU].value;
    if (menu) status_sheet_draw(FRAME_MENU_BOX, 168, 40, p->layer_key, p->ot_slot, menu, DRAW_SCALE_ONE, 320, 64);
}

// The set-up call returns before stepping or drawing. The step runs before the drawing so that the
// frames show this call's animation values, and states other than 0 and 1 do nothing.
void page_task(status_menu_page* p, void (*step)(status_menu_page*)) {
    task_object* task = &p->task;
    if (task->state == 0) {
        setup(p);
        return;
    }
    if (task->state != 1) return;
    step(p);
    draw(p);
}

// The places lie behind the page record in the same task, so places_count must cover the highest
// place the page uses.
task_object* page_new(task_main_fn main, int32_t argument, int32_t places_count, int32_t card_page) {
    auto* p = (status_menu_page*)task_create(main, (int32_t)sizeof(status_menu_page), places_count * (int32_t)TASK_PLACE_SIZE);
    p->argument = argument;
    p->layer_key = STATUS_LAYER_KEY;
    p->ot_slot = STATUS_PAGE_DEPTH;
    p->card_page = card_page;
    return &p->task;
}

// Up and down set the choice; the card page takes repeats, the option page new presses only.
bool choose(status_menu_page* p, bool repeats) {
    auto moved = [repeats](int32_t action) { return repeats ? pad_action_moved(action) : pad_action_pressed(action); };
    int32_t choice = p->choice;
    if (moved(STATUS_ACTION_UP)) choice = 0;
    else if (moved(STATUS_ACTION_DOWN)) choice = 1;
    // Pressing up on the upper choice or down on the lower one changes nothing: there is no wrap
    // and no sound, and false lets the caller go on to test confirm and cancel in the same call.
    if (choice == p->choice) return false;
    p->choice = choice;
    sound_module.sound_play(STATUS_SOUND_CURSOR);
    place_cursor(p);
    return true;
}

} // namespace

// Cancelling runs through the closing sub-states and ends the task. Confirming skips them: the
// page stays open behind the fade and goes from there to leaving, where the result picks the map.
void status_cards_page_step(status_menu_page* p) {
    task_object* task = &p->task;
    anims_done(p);
    int32_t s = task->substate;
    if (s < STATUS_MENU_CHOOSING) {
        opening(p);
    } else if (s == STATUS_MENU_CHOOSING) {
        if (choose(p, true)) return;
        if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
            sound_module.sound_play(STATUS_SOUND_CONFIRM);
            p->result = p->choice == 0 ? 1 : 2;
            task->set_substate(task, STATUS_MENU_FADING);
        } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
            sound_module.sound_play(STATUS_SOUND_CANCEL);
            p->result = 0;
            task->set_substate(task, STATUS_MENU_CLOSING);
        }
    } else if (s >= STATUS_MENU_CLOSING && s < STATUS_MENU_LEAVING) {
        closing(p);
    } else if (s == STATUS_MENU_LEAVING) {
        if (p->result == 0) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        int32_t map = p->result == 1 ? STATUS_CARD_ALBUM_MAP : STATUS_DECK_EDITOR_MAP;
        gamestate_data.funcs.gamestate_set_pending_map(map, 0);
        // No branch handles this sub-state, so the map is requested once and the page only goes on
        // drawing.
        task->set_substate(task, STATE_DONE);
    } else if (s == STATUS_MENU_FADING) {
        task_object* fade = ststatus_fade_new();
        task_places(task)[STATUS_MENU_PLACE_FADE] = fade;
        ((fade_task_record*)fade)->fade_start(fade, 0, FADE_FRAMES);
        task->next_substate(task);
    } else if (s == STATUS_MENU_FADING + 1) {
        task_object* fade = task_places(task)[STATUS_MENU_PLACE_FADE];
        // The page waits for the fade to finish before it leaves, so the map is not requested
        // while the screen is still fading.
        if (fade && fade->state == FADE_DONE) task->set_substate(task, STATUS_MENU_LEAVING);
    }
}

// Unlike the card page, confirming and cancelling both leave through the closing sub-states and
// end the task. Only confirming writes the option.
void status_option_page_step(status_menu_page* p) {
    task_object* task = &p->task;
    anims_done(p);
    int32_t s = task->substate;
    if (s < STATUS_MENU_CHOOSING) {
        opening(p);
    } else if (s == STATUS_MENU_CHOOSING) {
        if (choose(p, false)) return;
        if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
            sound_module.sound_play(STATUS_SOUND_CONFIRM);
            gamestate_data.started = p->choice == 0 ? 1 : 0;
            task->set_substate(task, STATUS_MENU_CLOSING);
        } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
            sound_module.sound_play(STATUS_SOUND_CANCEL);
            task->set_substate(task, STATUS_MENU_CLOSING);
        }
    } else if (s < STATUS_MENU_LEAVING) {
        closing(p);
    } else if (s == STATUS_MENU_LEAVING) {
        task->set_state(task, TASK_STATE_END);
    }
}

void status_cards_page_task(task_object* task, void*) {
    page_task((status_menu_page*)task, status_cards_page_step);
}

void status_option_page_task(task_object* task, void*) {
    page_task((status_menu_page*)task, status_option_page_step);
}

// The card page needs 40 places because its fade sits in place 39. The option page has 39, ending
// with the cursor in place 38, and must not use the fade's place.
task_object* status_cards_page_new(int32_t argument) { return page_new(status_cards_page_task, argument, 40, 1); }

task_object* status_option_page_new(int32_t argument) { return page_new(status_option_page_task, argument, 39, 0); }
