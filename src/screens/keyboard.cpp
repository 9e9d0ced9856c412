// The on-screen keyboard: its task, input, windows, drawing and methods, and the deck editor's
// copy of it.
#include "src/screens/keyboard.h"

#include <cstring>

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

// The character grids are the disc's (the import's item "stcrddek_keyboard_grids").
GAME_DATA(stcrddek) keyboard_grids stcrddek_keyboard_grids;
// Holds the page count and first page, which keyboard_task sets from the language on its first
// run. Keyboards made from the same copy share it.
GAME_BSS(stcrddek) keyboard_pages stcrddek_keyboard_pages;

// The deck editor's copy takes ten characters in every language and uses LAYOUT_PLAIN. The picture
// and frames ids carry a file number in the upper 16 bits and entry 0 below.
const keyboard_copy stcrddek_keyboard = {
    .max_length_language0 = 10,
    .max_length_other = 10,
    .layout = 2,
    .anim_fade_steps = 1,
    .picture = 1905u << 16,
    .frames = 1904u << 16,
    .image_x = 640,
    .image_y = 256,
    .grids = &stcrddek_keyboard_grids,
    .pages = &stcrddek_keyboard_pages,
    .layer_key = 0x1000,
    .depth = 3,
    .suspends = 0,
};

namespace {

// The naming grids as written: a character's text code, or one of these marks.
enum : int32_t {
    E = -1, // empty
    K = -2, // a function key starts
    C = -3, // continues the key to its left
};
using grid_rows = int32_t[KEYBOARD_ROWS][KEYBOARD_COLUMNS];

// press_key finds function keys by position, so the K marks must stay where the key numbers expect
// them: row 4, column 10 is 4 x 15 + 10 = 70, KEY_DELETE, and the last row's marks at 10, 11 and
// 13 give 100, 101 and 103.
constexpr grid_rows name_page0 = {
    {0x43, 0x45, 0x47, 0x49, 0x4B, 0x85, E, 0x87, E, 0x89, 0x72, 0x75, 0x78, 0x7B, 0x7E},
    {0x4C, 0x4E, 0x50, 0x52, 0x54, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x42, 0x44, 0x46, 0x48, 0x4A},
    {0x56, 0x58, 0x5A, 0x5C, 0x5E, 0x90, E, 0x91, E, 0x92, 0x84, 0x86, 0x88, 0x64, E},
    {0x60, 0x62, 0x65, 0x67, 0x69, 0x4D, 0x4F, 0x51, 0x53, 0x55, E, E, E, E, E},
    {0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x57, 0x59, 0x5B, 0x5D, 0x5F, K, C, C, C, C},
    {0x70, 0x73, 0x76, 0x79, 0x7C, 0x61, 0x63, 0x66, 0x68, 0x6A, K, C, C, C, C},
    {0x7F, 0x80, 0x81, 0x82, 0x83, 0x71, 0x74, 0x77, 0x7A, 0x7D, K, K, C, K, C},
};
// The function keys stand in the same cells as on page 0, because their key numbers do not depend
// on the page.
constexpr grid_rows name_page1 = {
    {0x94, 0x96, 0x98, 0x9A, 0x9C, 0xD6, E, 0xD8, E, 0xDA, 0xC3, 0xC6, 0xC9, 0xCC, 0xCF},
    {0x9D, 0x9F, 0xA1, 0xA3, 0xA5, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0x93, 0x95, 0x97, 0x99, 0x9B},
    {0xA7, 0xA9, 0xAB, 0xAD, 0xAF, 0xE1, E, 0xE2, E, 0xE3, 0xD5, 0xD7, 0xD9, 0xB5, 0xE4},
    {0xB1, 0xB3, 0xB6, 0xB8, 0xBA, 0x9E, 0xA0, 0xA2, 0xA4, 0xA6, E, E, E, E, E},
    {0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xA8, 0xAA, 0xAC, 0xAE, 0xB0, K, C, C, C, C},
    {0xC1, 0xC4, 0xC7, 0xCA, 0xCD, 0xB2, 0xB4, 0xB7, 0xB9, 0xBB, K, C, C, C, C},
    {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xC2, 0xC5, 0xC8, 0xCB, 0xCE, K, K, C, K, C},
};
// Also the one page of the other languages.
constexpr grid_rows name_page2 = {
    {0x0E, 0x0F, 0x10, 0x11, 0x12, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x04, 0x05, 0x06, 0x07, 0x08},
    {0x13, 0x14, 0x15, 0x16, 0x17, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x09, 0x0A, 0x0B, 0x0C, 0x0D},
    {0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x32, 0x33, 0x34, 0x35, 0x36, 0xE8, 0xE9, 0xE5, 0xE6, 0xE7},
    {0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x37, 0x38, 0x39, 0x3A, 0x3B, E, E, E, E, E},
    {0x22, 0x23, 0x24, 0x25, 0x26, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, K, C, C, C, C},
    {0x27, E, E, E, E, 0x41, E, E, E, E, K, C, C, C, C},
    {E, E, E, E, E, E, E, E, E, E, K, K, C, K, C},
};

// The grids in the keyboard's cells: a continuation counts back to its key's first cell.
constexpr keyboard_grids build_name_grids() {
    keyboard_grids g{};
    const grid_rows* pages[KEYBOARD_PAGES] = {&name_page0, &name_page1, &name_page2};
    for (int32_t p = 0; p < KEYBOARD_PAGES; p++) {
        for (int32_t r = 0; r < KEYBOARD_ROWS; r++) {
            // Reset for each row, so a continuation counts back within its own row.
            int32_t start = 0;
            for (int32_t c = 0; c < KEYBOARD_COLUMNS; c++) {
                const int32_t v = (*pages[p])[r][c];
                keyboard_cell& out = g.cells[p][r][c];
                if (v == E) {
                    out = {0, 0};
                } else if (v == C) {
                    // The distance is zero or negative: with a key start at column 10, columns 11
                    // to 14 get -1 to -4, which key_start adds to the column.
                    out = {(int8_t)(start - c), 0};
                } else {
                    start = c;
                    // Function keys get type 1 like characters, but code 0. press_key tells them
                    // apart by key number and does not look up their code.
                    out = {1, (uint8_t)(v == K ? 0 : v)};
                }
            }
        }
    }
    return g;
}

} // namespace

GAME_DATA(stvxname) keyboard_grids stvxname_keyboard_grids = build_name_grids();
GAME_BSS(stvxname) keyboard_pages stvxname_keyboard_pages;

// Uses the same picture and frame files as stplnmet_keyboard, but at another image position and on
// another layer.
const keyboard_copy stvxname_keyboard = {
    .max_length_language0 = 5,
    .max_length_other = 8,
    .layout = 1,
    .anim_fade_steps = 0,
    .picture = 0x0771u << 16,
    .frames = 0x0770u << 16,
    .image_x = 640,
    .image_y = 256,
    .grids = &stvxname_keyboard_grids,
    .pages = &stvxname_keyboard_pages,
    .layer_key = 0x1000,
    .depth = 3,
    .suspends = 0,
};

GAME_DATA(stplnmet) keyboard_grids stplnmet_keyboard_grids = build_name_grids();
GAME_BSS(stplnmet) keyboard_pages stplnmet_keyboard_pages;

// The one copy here with suspends set, so keyboard_new also fills its keyboard_suspend slot.
const keyboard_copy stplnmet_keyboard = {
    .max_length_language0 = 5,
    .max_length_other = 8,
    .layout = 0,
    .anim_fade_steps = 0,
    .picture = 0x0771u << 16,
    .frames = 0x0770u << 16,
    .image_x = 320,
    .image_y = 256,
    .grids = &stplnmet_keyboard_grids,
    .pages = &stplnmet_keyboard_pages,
    .layer_key = 0x1001,
    .depth = 6,
    .suspends = 1,
};

// Each row is one looping animation, and -1 marks where it starts again. Row 0 plays 7, 8, 9, 10,
// 9, 8 and returns to 7.
GAME_DATA(ststatus) const int8_t keyboard_icons[KEYBOARD_ICON_ROWS][KEYBOARD_ICON_FRAMES] = {
    {7, 8, 9, 10, 9, 8, -1},      {14, 15, 16, 15, -1, -1, -1}, {11, 12, 13, 12, -1, -1, -1},
    {3, 4, 5, 6, 5, 4, -1},       {25, 26, 27, 28, 27, 26, -1}, {0, 1, 2, 1, -1, -1, -1},
    {17, 18, 19, 20, 19, 18, -1}, {21, 22, 23, 24, 23, 22, -1},
};

// A row or index outside the table gives the same -1 as an end mark, so callers need one test for
// both.
int32_t keyboard_icon_frame(int32_t row, int32_t index) {
    if (row < 0 || row >= KEYBOARD_ICON_ROWS || index < 0 || index >= KEYBOARD_ICON_FRAMES) return -1;
    return keyboard_icons[row][index];
}

// Looks one step ahead and starts over at an end mark. In row 1, index 3 is followed by -1, so the
// result is 0.
int32_t keyboard_icon_next(int32_t row, int32_t index) {
    const int32_t next = index + 1;
    return keyboard_icon_frame(row, next) < 0 ? 0 : next;
}

bool keyboard_icon_due(int32_t* clock) {
    constexpr int32_t ICON_INTERVAL = 12;
    const int32_t now = gfx_module.gfx_clock();
    // The step comes once more than 12 ticks have passed. The clock is then set to the present
    // time, so a long pause gives one step and not a burst of them.
    if (now - *clock <= ICON_INTERVAL) return false;
    *clock = now;
    return true;
}

namespace {

enum : int32_t {
    ANIM_FRAMES = 10,
    TEXT_FILE = 134, // plus records_language
    // Every window's glyph set: the executable's 14-pixel glyphs. In the naming keyboards the
    // name and grid windows draw with a glyph layout of their overlay's own, whose tables and
    // hand-over to the windows are not known (src/README.md): they keep this set.
    GLYPH_SET = 1,
    // Sub-states of the input.
    OPEN = 0,
    // OPEN, CLOSE and the warning steps hand over to their successors through next_substate, so
    // these values have to stay consecutive.
    OPENING = 1,
    INPUT = 2,
    CLOSE = KEYBOARD_CLOSING,
    CLOSING = 11,
    WARN = 20,
    WARNING_OPENING = 21,
    WARNING_SHOWN = 22,
    WARNING_CLOSING = 23,
    // Child places.
    TITLE_WINDOW = 0,
    NAME_WINDOW = 1,
    GRID_WINDOW = 2, // three
    LEGEND_WINDOW = 8, // two
    HINT_WINDOW = 10,  // two
    WARNING_WINDOW = 12,
    // Key numbers (row x 15 + the key's first column).
    KEY_DELETE = 70,
    KEY_SPACE = 85,
    KEY_LEFT = 100,
    KEY_RIGHT = 101,
    KEY_END = 103,
    // The end key's cell, where the cursor is sent on Start and after the last character. It must
    // agree with KEY_END: 6 x 15 + 13 = 103.
    END_COLUMN = 13,
    END_ROW = 6,
    FUNCTION_COLUMN = 10, // function keys lie from here in rows 3 and below
    FUNCTION_ROW = 3,
    // Pad actions.
    ACTION_START = 3,
    ACTION_UP = 4,
    ACTION_RIGHT = 5,
    ACTION_DOWN = 6,
    ACTION_LEFT = 7,
    ACTION_L1 = 10,
    ACTION_R1 = 11,
    ACTION_CIRCLE = 13,
    ACTION_CROSS = 14,
    // Text entries of the keyboard's text file.
    ENTRY_TITLE = 1,
    ENTRY_GRID = 2, // three per grid page
    ENTRY_LEGEND = 13,
    ENTRY_HINT = 16,
    ENTRY_WARNING = 18,
    // Frames of the keyboard's sprite table.
    FRAME_PANEL = 29,
    FRAME_NAME_BACK = 30,
    FRAME_NAME_FRONT = 31,
    FRAME_GRID = 37,
    FRAME_WARNING = 38,
    FRAME_GRID_CURSOR = 39,
    FRAME_NAME_CURSOR = 40,
    FRAME_LEFT_KEY = 44,
    FRAME_RIGHT_KEY = 45,
    FRAME_ARROW_LEFT = 50,
    FRAME_ARROW_RIGHT = 51,
    FRAME_NAME_FIELD_LANGUAGE0 = 52,
    FRAME_NAME_FIELD_PLAIN = 53,
    FRAME_PICTURE = 54,
    FRAME_NAME_FIELD = 55,
    // The three bases lie 8 apart, so languages 0 to 7 each get frames of their own.
    FRAME_DELETE_KEY = 60, // plus records_language, as the space and end keys
    FRAME_SPACE_KEY = 68,
    FRAME_END_KEY = 76,
    LAYOUT_PLAIN = 2,
    FUNCTION_PALETTE = 4,
};

enum : uint32_t {
    SOUND_MOVE = 0x4001B,
    SOUND_CONFIRM = 0x4001C,
    SOUND_CANCEL = 0x800450BD,
};

// The rows rise and fall again over six steps. arrow_blink indexes this table, so the period given
// to blink for it must not exceed the six entries.
const int32_t arrow_palette_rows[6] = {0, 1, 2, 3, 2, 1};

// A function key's frame and place; its frame number is raised by the language where marked.
const struct {
    // by_language is a factor of 0 or 1: with records_language 2 the delete key draws frame 62,
    // while the left key stays at 44.
    int32_t key, frame, by_language, x, y;
} function_keys[] = {
    {KEY_DELETE, FRAME_DELETE_KEY, 1, 203, 153}, {KEY_SPACE, FRAME_SPACE_KEY, 1, 203, 174},
    {KEY_LEFT, FRAME_LEFT_KEY, 0, 203, 195},     {KEY_RIGHT, FRAME_RIGHT_KEY, 0, 222, 195},
    {KEY_END, FRAME_END_KEY, 1, 246, 195},
};

// The cast holds because the task object is the start of the keyboard: keyboard_new creates the
// whole block through task_create and hands out its task.
keyboard* keyboard_of(task_object* task) { return (keyboard*)task; }

// The places hold task pointers. keyboard_text stores each window's task there, and the cast turns
// it back into the window.
message_window* window(keyboard* k, int32_t place) { return (message_window*)task_places(&k->task)[place]; }

// A name place is two bytes, high byte first, the order in which Shift-JIS text is stored: 0x82,
// 0x60 reads as 0x8260.
uint16_t code_at(const keyboard* k, int32_t place) { return (uint16_t)(k->name[place][0] << 8 | k->name[place][1]); }

// Changes the stored name alone; the window shows the new character after show_name.
void put_code(keyboard* k, int32_t place, uint16_t code) {
    k->name[place][0] = (uint8_t)(code >> 8);
    k->name[place][1] = (uint8_t)code;
}

const keyboard_cell& cell(const keyboard* k, int32_t column, int32_t row) {
    // k->page counts from the copy's first page. In language 0 page 1 reads grid 1, and in the
    // other languages page 0 reads grid 2.
    return k->copy->grids->cells[k->copy->pages->first + k->page][row][column];
}

// The first column of the key under (column, row).
int32_t key_start(const keyboard* k, int32_t column, int32_t row) {
    // Empty cells and key starts are their own start. A cell of type -2 at column 12 belongs to
    // the key at column 10.
    int32_t type = cell(k, column, row).type;
    // A continuation that points outside the row is the disc's fault: the cell stands for itself.
    if (type < 0 && column + type >= 0) return column + type;
    return column;
}

// The deck editor's copy shortens its windows' animations with the fast-transitions setting.
void anim_start(keyboard* k, window_anim* anim, int32_t open) {
    if (k->copy->anim_fade_steps) window_anim_start_fade_steps(anim, open);
    else window_anim_start(anim, open);
}

const uint8_t* text_file() { return cdload_module.cdload_load_file(TEXT_FILE + records_language); }

void show_name(keyboard* k) {
    message_window* w = window(k, NAME_WINDOW);
    if (!w) return;
    // The two spare bytes stay zero, so a name that fills every place still ends with a
    // terminator.
    uint8_t shown[2 * KEYBOARD_NAME_PLACES + 2] = {};
    memcpy(shown, k->name, 2 * (size_t)k->max_length);
    w->message_set_text(w, shown);
}

// The Shift-JIS code of a character's text code: the record the code indexes in the main map of
// the name window's glyph set (the executable's map, which the result's conversion reads too).
uint16_t character_code(keyboard* k, uint8_t code) {
    const message_window* w = window(k, NAME_WINDOW);
    const glyph_map_record* map = w && w->glyph_set ? w->glyph_set->map_main : nullptr;
    // With no window, glyph set or map, or with a code past the map's end, the key types a space
    // and nothing is read outside the map.
    if (!map || code >= GLYPH_MAP_MAIN_RECORDS) return KEYBOARD_SPACE;
    return map[code].code;
}

// The current font object's convert; the executable's own while no screen has made one current.
void convert(uint8_t* out, const uint8_t* text, int32_t direction) {
    if (font_module) font_module->font_convert(out, text, direction);
    else font_convert(out, text, direction);
}

bool name_is_empty(const keyboard* k) {
    for (int32_t i = 0; i < k->max_length; i++) {
        uint16_t c = code_at(k, i);
        // Zero counts as blank as well, because keyboard_take_text turns trailing spaces of the
        // stored name into zeros.
        if (c != KEYBOARD_SPACE && c != 0) return false;
    }
    return true;
}

void delete_character(keyboard* k) {
    // On a blank place the cursor steps back first, so repeated presses eat the name from the
    // right. With characters in places 0 and 1 and the cursor at 2, the first press clears place 1
    // and rests there, and the second clears place 0.
    if (code_at(k, k->name_cursor) == KEYBOARD_SPACE && k->name_cursor > 0) k->name_cursor--;
    put_code(k, k->name_cursor, KEYBOARD_SPACE);
    show_name(k);
}

void cursor_forward(keyboard* k) {
    // Stops at the last place, so the cursor does not run past the maximum length.
    if (k->name_cursor < k->max_length - 1) k->name_cursor++;
}

void press_key(keyboard* k) {
    // Each cell of a wide key counts as the key itself: column 12 of row 4 resolves to column 10
    // and gives key 70, the delete key.
    const int32_t first = key_start(k, k->grid_column, k->grid_row);
    const keyboard_cell& c = cell(k, first, k->grid_row);
    // Empty cells end here, as do continuations that key_start could not resolve.
    if (c.type != 1) return;
    switch (k->grid_row * KEYBOARD_COLUMNS + first) {
    case KEY_DELETE: delete_character(k); break;
    case KEY_SPACE:
        put_code(k, k->name_cursor, KEYBOARD_SPACE);
        cursor_forward(k);
        show_name(k);
        break;
    case KEY_LEFT:
        if (k->name_cursor > 0) k->name_cursor--;
        break;
    case KEY_RIGHT: cursor_forward(k); break;
    // A name of blanks alone leads to the warning, anything else to KEYBOARD_FINISHED. The casts
    // bring the two enumerators to one type for the conditional.
    case KEY_END: k->task.set_substate(&k->task, name_is_empty(k) ? (int32_t)WARN : (int32_t)KEYBOARD_FINISHED); break;
    default:
        // Overwrites the place under the cursor; the characters to its right do not shift.
        put_code(k, k->name_cursor, character_code(k, c.code));
        show_name(k);
        if (k->name_cursor < k->max_length - 1) {
            k->name_cursor++;
        } else {
            // The last place is now filled, so the grid cursor jumps to the end key. With a
            // maximum of 5 this follows typing in place 4, and name_cursor stays at 4.
            k->grid_column = END_COLUMN;
            k->grid_row = END_ROW;
        }
        break;
    }
}

// Moves the grid cursor by dx to the next key start of its row, wrapping; a row without one
// (only a damaged grid) leaves it where it is.
void move_column(keyboard* k, int32_t dx) {
    // Starts from the key's first cell, so a move left leaves a wide key. From column 12 of the
    // last row it starts at 11 and reaches 10; starting at 12 it would stop at 11, the same key.
    int32_t column = key_start(k, k->grid_column, k->grid_row);
    for (int32_t n = 0; n < KEYBOARD_COLUMNS; n++) {
        // Adding the column count keeps the remainder from going negative: column 0 with dx = -1
        // gives 14.
        column = (column + dx + KEYBOARD_COLUMNS) % KEYBOARD_COLUMNS;
        if (cell(k, column, k->grid_row).type == 1) {
            k->grid_column = column;
            return;
        }
    }
}

// Moves the grid cursor by dy to the next non-empty cell of its column, wrapping.
void move_row(keyboard* k, int32_t dy) {
    int32_t row = k->grid_row;
    for (int32_t n = 0; n < KEYBOARD_ROWS; n++) {
        row = (row + dy + KEYBOARD_ROWS) % KEYBOARD_ROWS;
        // Continuations count as well, so the cursor keeps its column on a wide key. On page 0,
        // moving down from row 2, column 12 skips the empty row 3 and stops on the delete key in
        // row 4.
        if (cell(k, k->grid_column, row).type != 0) {
            k->grid_row = row;
            return;
        }
    }
}

void change_page(keyboard* k, int32_t page) {
    // Set before keyboard_windows, which picks the grid texts by it, and before the cell tests
    // below, which read the new page.
    k->page = page;
    sound_module.sound_play(SOUND_MOVE);
    keyboard_windows(k, 1);
    if (records_language != 0) return;
    // The new page may have no key start under the cursor. On pages 0 and 1 the search goes left
    // with wrapping: coming from page 2 at row 0, column 6, page 0 is empty there and the cursor
    // moves to column 5.
    if (k->page <= 1 && cell(k, k->grid_column, k->grid_row).type != 1) {
        for (int32_t n = 1; n <= KEYBOARD_COLUMNS; n++) {
            const int32_t column = (k->grid_column - n + KEYBOARD_COLUMNS) % KEYBOARD_COLUMNS;
            if (cell(k, column, k->grid_row).type != 1) continue;
            k->grid_column = column;
            break;
        }
    } else if (k->page == 2 && cell(k, k->grid_column, k->grid_row).type == 0) {
        // Page 2 has gaps in its lower rows, so the cursor climbs to a filled cell: from row 6,
        // column 3 it passes the empty row 5 and stops in row 4.
        move_row(k, -1);
    }
}

void input(keyboard* k) {
    const uint16_t down = pad_state.pad_pressed(0);
    const uint16_t held = pad_state.pad_held(0);
    const uint16_t repeat = pad_state.pad_repeat(0);
    if (pad_action(down, ACTION_START)) {
        sound_module.sound_play(SOUND_MOVE);
        k->grid_column = END_COLUMN;
        k->grid_row = END_ROW;
        // Leaving at once keeps a circle press in the same frame from acting on the end key the
        // cursor has just reached.
        return;
    }
    const int32_t pages = k->copy->pages->count;
    if (pages > 1) {
        // A shoulder button does nothing while the other is held. Page numbers wrap both ways:
        // with three pages, L1 on page 0 gives (0 + 3 - 1) % 3 = 2.
        if (pad_action(down, ACTION_R1) && !pad_action(held, ACTION_L1)) change_page(k, (k->page + 1) % pages);
        else if (pad_action(down, ACTION_L1) && !pad_action(held, ACTION_R1)) change_page(k, (k->page + pages - 1) % pages);
    }
    // Directions also act on the repeat signal, while typing, deleting and paging need a fresh
    // press. Left and right are tested apart from up and down, so a diagonal moves the cursor on
    // both axes in one frame.
    if (pad_action(down | repeat, ACTION_LEFT)) {
        move_column(k, -1);
        sound_module.sound_play(SOUND_MOVE);
    } else if (pad_action(down | repeat, ACTION_RIGHT)) {
        move_column(k, 1);
        sound_module.sound_play(SOUND_MOVE);
    }
    if (pad_action(down | repeat, ACTION_UP)) {
        move_row(k, -1);
        sound_module.sound_play(SOUND_MOVE);
    } else if (pad_action(down | repeat, ACTION_DOWN)) {
        move_row(k, 1);
        sound_module.sound_play(SOUND_MOVE);
    }
    // Comes after the moves, so circle presses the key the cursor has reached in this frame. When
    // circle and cross arrive together, circle wins.
    if (pad_action(down, ACTION_CIRCLE)) {
        sound_module.sound_play(SOUND_CONFIRM);
        press_key(k);
    } else if (pad_action(down, ACTION_CROSS)) {
        sound_module.sound_play(SOUND_CANCEL);
        delete_character(k);
    }
}

// Advances a blink counter when the clock has moved more than interval since its last step.
void blink(int32_t* counter, int32_t* clock, int32_t interval, int32_t period) {
    const int32_t now = gfx_module.gfx_clock();
    if (now - *clock <= interval) return;
    *clock = now;
    *counter = (*counter + 1) % period;
}

} // namespace

// Creates the task and takes its settings from the copy; the picture and the windows wait for the
// first run of keyboard_task. mode is a row of keyboard_icons or KEYBOARD_NO_PICTURE.
task_object* keyboard_new(const keyboard_copy* copy, const uint8_t* text, int32_t mode) {
    auto* k =
        (keyboard*)task_create(keyboard_task, (int32_t)sizeof(keyboard), KEYBOARD_PLACES * (int32_t)TASK_PLACE_SIZE);
    k->copy = copy;
    k->layout = copy->layout;
    k->layer_key = copy->layer_key;
    k->depth = copy->depth;
    k->image_x = copy->image_x;
    k->image_y = copy->image_y;
    k->mode = mode;
    // Must be set before keyboard_set_text, which cuts the text to this length.
    k->max_length = records_language == 0 ? copy->max_length_language0 : copy->max_length_other;
    keyboard_set_text(k, text);
    k->keyboard_take_text = ::keyboard_take_text;
    k->keyboard_finish = ::keyboard_finish;
    // For the other copies the slot stays as task_create left it, so callers must not go through
    // it there.
    if (copy->suspends) k->keyboard_suspend = ::keyboard_suspend;
    return &k->task;
}

// The icon row is passed as the mode, which keyboard_draw uses to pick the animation.
task_object* stvxname_keyboard_new(const uint8_t* text, int32_t icon_row) {
    return keyboard_new(&stvxname_keyboard, text, icon_row);
}

// With this mode keyboard_draw shows the fixed FRAME_PICTURE in place of an animated icon.
task_object* stplnmet_keyboard_new(const uint8_t* text) {
    return keyboard_new(&stplnmet_keyboard, text, KEYBOARD_NO_PICTURE);
}

task_object* stcrddek_keyboard_new(const uint8_t* text) {
    return keyboard_new(&stcrddek_keyboard, text, KEYBOARD_NO_PICTURE);
}

// The first run prepares the picture, pages and windows. Later runs in state 1 take input before
// they draw, so a key press shows in the same frame. In other states the task does nothing.
void keyboard_task(task_object* task, void*) {
    keyboard* k = keyboard_of(task);
    switch (task->state) {
    case TASK_STATE_START: {
        task->next_state(task);
        const uint8_t* picture = cdload_module.cdload_get_entry((int32_t)k->copy->picture);
        // A missing picture skips the upload alone; the pages and windows are still set up.
        if (picture) {
            tim_object tim;
            tim_object* previous = tim_module;
            tim_init(&tim);
            tim_set_image_pos(k->image_x, k->image_y);
            tim_upload_file(picture);
            // The local tim object ends with this block, so the earlier one has to be current
            // again before that.
            tim_make_current(previous);
        }
        k->open_anim.frames = ANIM_FRAMES;
        k->warning_anim.frames = ANIM_FRAMES;
        keyboard_pages* pages = k->copy->pages;
        // Language 0 gets the whole set starting at page 0. The other languages get one page, the
        // last of the set, and with a count of 1 the page buttons and arrows drop out.
        pages->count = records_language == 0 ? KEYBOARD_PAGES : 1;
        pages->first = records_language == 0 ? 0 : KEYBOARD_PAGES - 1;
        keyboard_text(k);
        break;
    }
    case 1:
        keyboard_input(k);
        keyboard_draw(k);
        break;
    default: break;
    }
}

// Runs one sub-state per call. Opening leads to INPUT, an empty name goes through the warning
// steps and back to INPUT, and keyboard_finish enters at CLOSE. input_active follows along and
// tells keyboard_draw whether to show the cursors.
void keyboard_input(keyboard* k) {
    task_object* task = &k->task;
    switch (task->substate) {
    case OPEN:
        anim_start(k, &k->open_anim, 1);
        task->next_substate(task);
        break;
    case OPENING:
        if (!window_anim_step(&k->open_anim)) break;
        // The texts appear once the panel has finished opening, not while it is still being
        // scaled.
        keyboard_windows(k, 1);
        task->next_substate(task);
        k->input_active = 1;
        break;
    case INPUT: input(k); break;
    case CLOSE:
        // The reverse of opening: the texts go first, then the panel shrinks without them.
        keyboard_windows(k, 0);
        anim_start(k, &k->open_anim, 0);
        k->input_active = 0;
        task->next_substate(task);
        break;
    case CLOSING:
        if (window_anim_step(&k->open_anim)) task->set_state(task, KEYBOARD_CLOSED);
        break;
    case WARN:
        // Hides the cursors while the warning is up. Typing has stopped already, because input
        // runs in the INPUT sub-state alone.
        k->input_active = 0;
        anim_start(k, &k->warning_anim, 1);
        task->next_substate(task);
        break;
    case WARNING_OPENING:
        if (!window_anim_step(&k->warning_anim)) break;
        window(k, WARNING_WINDOW)->message_set_entry(window(k, WARNING_WINDOW), text_file(), ENTRY_WARNING);
        task->next_substate(task);
        break;
    case WARNING_SHOWN:
        // This press is used up by the warning. Input resumes after the closing animation, so the
        // same press does not also act on the grid.
        if (!pad_action(pad_state.pad_pressed(0), ACTION_CIRCLE)) break;
        window(k, WARNING_WINDOW)->message_set_visible(window(k, WARNING_WINDOW), 0);
        anim_start(k, &k->warning_anim, 0);
        task->next_substate(task);
        break;
    case WARNING_CLOSING:
        if (!window_anim_step(&k->warning_anim)) break;
        k->input_active = 1;
        // Goes straight to INPUT; passing through OPEN would play the panel's opening again.
        task->set_substate(task, INPUT);
        break;
    default: break;
    }
}

// Opens the windows and stores each in its child place. They get their texts later, from
// keyboard_windows and the warning sub-state.
void keyboard_text(keyboard* k) {
    struct place {
        int32_t place, x, y;
    };
    // The three grid windows lie 78 pixels apart: five columns of 14 and a gap of 8, the same
    // steps that keyboard_draw uses for the grid cursor.
    const place places[] = {
        {TITLE_WINDOW, 32, 26},  {NAME_WINDOW, 75, 64},     {GRID_WINDOW, 47, 91},      {GRID_WINDOW + 1, 125, 91},
        {GRID_WINDOW + 2, 203, 91}, {LEGEND_WINDOW, 206, 198}, {LEGEND_WINDOW + 1, 225, 198}, {HINT_WINDOW, 19, 98},
        {HINT_WINDOW + 1, 291, 98}, {WARNING_WINDOW, 62, 114},
    };
    for (const place& p : places) {
        message_window* w = message_open(k->layer_key, GLYPH_SET, p.x, p.y);
        task_places(&k->task)[p.place] = &w->task;
        if (p.place == TITLE_WINDOW) w->message_set_palette_row(w, 4);
        // The spacing of 19 has to match the step of the name cursor in keyboard_draw.
        if (p.place == NAME_WINDOW) w->message_set_spacing(w, 19, 0);
        if (p.place >= GRID_WINDOW && p.place < GRID_WINDOW + 3) {
            w->message_set_ot_entry(w, k->depth - 1);
            w->message_set_lines(w, KEYBOARD_ROWS);
            // 14 by 18 is the cell size that the grid cursor moves by; a change to one needs the
            // same change to the other.
            w->message_set_spacing(w, 14, 18);
        }
        if (p.place == HINT_WINDOW || p.place == HINT_WINDOW + 1) w->message_set_ot_entry(w, k->depth - 1);
    }
}

void keyboard_windows(keyboard* k, int32_t show) {
    // The warning window is left out, because the warning sub-states show and hide it themselves.
    const int32_t shown[] = {TITLE_WINDOW, NAME_WINDOW, GRID_WINDOW, GRID_WINDOW + 1, GRID_WINDOW + 2, LEGEND_WINDOW,
                             LEGEND_WINDOW + 1, HINT_WINDOW, HINT_WINDOW + 1};
    if (!show) {
        for (int32_t place : shown)
            window(k, place)->message_set_visible(window(k, place), 0);
        return;
    }
    const uint8_t* texts = text_file();
    // Each grid page has three consecutive text entries, one per grid window: grid page 1 takes 2
    // + 3 x 1 = 5 to 7, and grid page 2 takes 8 to 10.
    const int32_t grid_page = k->copy->pages->first + k->page;
    for (int32_t place : shown) {
        message_window* w = window(k, place);
        if (place == TITLE_WINDOW) w->message_set_entry(w, texts, ENTRY_TITLE);
        else if (place == NAME_WINDOW) show_name(k);
        else if (place < LEGEND_WINDOW) w->message_set_entry(w, texts, ENTRY_GRID + 3 * grid_page + place - GRID_WINDOW);
        else if (place < HINT_WINDOW) w->message_set_entry(w, texts, ENTRY_LEGEND + place - LEGEND_WINDOW);
        else if (k->copy->pages->count > 1) w->message_set_entry(w, texts, ENTRY_HINT + place - HINT_WINDOW);
        else continue;
        // Reached by the windows filled above; the hint windows of a keyboard with one page have
        // left through continue.
        w->message_set_palette_row(w, 1);
    }
}

void keyboard_draw(keyboard* k) {
    // A value of 0 means the panel is fully closed. This return and the next come before the
    // sprite switch, so there is nothing to restore.
    if (k->open_anim.value == 0) return;
    const uint8_t* bank = cdload_module.cdload_get_entry((int32_t)k->copy->frames);
    if (!bank) return;
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_set_texture(k->image_x, k->image_y);
    // The cursors are drawn before a scale is set, so the opening animation does not stretch them.
    if (k->input_active) {
        blink(&k->grid_blink_row, &k->grid_blink_clock, 4, 4);
        sprite_bind_layer(k->layer_key, k->depth - 1);
        sprite_set_palette_row(k->grid_blink_row);
        const int32_t first = key_start(k, k->grid_column, k->grid_row);
        const int32_t key = k->grid_row * KEYBOARD_COLUMNS + first;
        if (first < FUNCTION_COLUMN || k->grid_row < FUNCTION_ROW) {
            // A cell is 14 by 18 pixels, with 8 more after each five columns. Column 7, row 2 lies
            // at 7 x 14 + 8 + 47 = 153 and 2 x 18 + 90 = 126.
            sprite_draw(bank, FRAME_GRID_CURSOR, first * 14 + first / 5 * 8 + 47, k->grid_row * 18 + 90);
        } else {
            // The cursor on a function key is the key's own frame in the blinking palette row. An
            // empty cell in this region matches no key and gets no cursor.
            for (const auto& f : function_keys)
                if (f.key == key) sprite_draw(bank, f.frame + f.by_language * records_language, f.x, f.y);
        }
        sprite_draw(bank, FRAME_NAME_CURSOR, k->name_cursor * 19 + 75, 64);
        // Without this the panel would take on the cursor's blinking palette row.
        sprite_set_palette_row(0);
    }
    sprite_bind_layer(k->layer_key, k->depth);
    // The panel widens in x alone, from its pivot. Once the animation stops, no scale is set here
    // and the one from sprite_init stays.
    if (k->open_anim.running) {
        sprite_set_scale(k->open_anim.value, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
        sprite_set_pivot(24, 32);
    }
    sprite_draw(bank, FRAME_PANEL, 24, 21);
    if (k->mode == KEYBOARD_NO_PICTURE) {
        sprite_draw(bank, FRAME_PICTURE, 32, 46);
    } else if (k->layout != LAYOUT_PLAIN) {
        // The frame number is read after the step, so a new frame shows at once.
        if (keyboard_icon_due(&k->icon_clock)) k->icon_frame = keyboard_icon_next(k->mode, k->icon_frame);
        const int32_t frame = keyboard_icon_frame(k->mode, k->icon_frame);
        // A mode outside the icon table gives -1 and draws no icon.
        if (frame >= 0) sprite_draw(bank, frame, 34, 48);
    }
    // The name field opens around a pivot of its own; the panel's pivot is set again below for the
    // parts that follow.
    if (k->open_anim.running) sprite_set_pivot(32, k->layout == LAYOUT_PLAIN ? 73 : 63);
    if (k->layout == LAYOUT_PLAIN) {
        sprite_draw(bank, FRAME_NAME_FIELD_PLAIN, 75, 64);
    } else {
        blink(&k->name_blink_row, &k->name_blink_clock, 4, 14);
        // The front part goes one depth entry lower with the blinking row. Depth and palette row
        // are then set back for the parts behind it.
        sprite_bind_layer(k->layer_key, k->depth - 1);
        sprite_set_palette_row(k->name_blink_row);
        sprite_draw(bank, FRAME_NAME_FRONT, 32, 46);
        sprite_bind_layer(k->layer_key, k->depth);
        sprite_set_palette_row(0);
        sprite_draw(bank, FRAME_NAME_BACK, 32, 46);
        sprite_draw(bank, records_language == 0 ? FRAME_NAME_FIELD_LANGUAGE0 : FRAME_NAME_FIELD, 75, 64);
    }
    if (k->open_anim.running) sprite_set_pivot(24, 32);
    if (k->copy->pages->count > 1) {
        blink(&k->arrow_blink, &k->arrow_clock, 6, 6);
        sprite_set_palette_row(arrow_palette_rows[k->arrow_blink]);
        sprite_draw(bank, FRAME_ARROW_LEFT, 10, 94);
        sprite_draw(bank, FRAME_ARROW_RIGHT, 281, 94);
    }
    // Draws the whole set of function keys at the panel's depth. The one under the cursor has been
    // drawn above already, at depth - 1 in its blinking row.
    sprite_set_palette_row(FUNCTION_PALETTE);
    for (const auto& f : function_keys) sprite_draw(bank, f.frame + f.by_language * records_language, f.x, f.y);
    sprite_set_palette_row(0);
    sprite_draw(bank, FRAME_GRID, 29, 84);
    if (k->warning_anim.value != 0) {
        sprite_set_scale(DRAW_SCALE_ONE, k->warning_anim.value, DRAW_SCALE_ONE);
        sprite_set_pivot(0, 120);
        sprite_draw(bank, FRAME_WARNING, 0, 100);
    }
    // sprite is a local object, so the earlier one must be current again before this function
    // returns.
    sprite_make_current(previous);
}

// The icon index carries over into the new row. Index 5 kept from row 0 is an end mark in row 1,
// so no icon shows until the next step returns it to 0.
void keyboard_set_mode(keyboard* k, int32_t mode) { k->mode = mode; }

void keyboard_set_text(keyboard* k, const uint8_t* text) {
    // The text is taken up to its end or as many bytes as the maximum's characters can fill,
    // and at most the maximum's characters are kept: a longer text never runs past the name.
    uint8_t bounded[2 * KEYBOARD_NAME_PLACES + 1] = {};
    // A null text gives an empty name. The length limit leaves at least one zero byte at the end
    // of bounded, so the conversion meets a terminator.
    if (text) memcpy(bounded, text, strnlen((const char*)text, 2 * (size_t)k->max_length));
    // Twice the room of the input, since a one-byte character can widen to two bytes, and two more
    // for the end.
    uint8_t converted[4 * KEYBOARD_NAME_PLACES + 2] = {};
    convert(converted, bounded, 0);
    int32_t n = 0;
    // A zero high byte ends the text; otherwise two converted bytes fill one place.
    for (; n < k->max_length && converted[2 * n]; n++) put_code(k, n, (uint16_t)(converted[2 * n] << 8 | converted[2 * n + 1]));
    // The spaces run to the end of the array, not just to the maximum length, so no place keeps an
    // old code.
    for (; n < KEYBOARD_NAME_PLACES; n++) put_code(k, n, KEYBOARD_SPACE);
}

// Writes 2 x max_length bytes, so out must have room for that many. Spaces at both ends are
// dropped. The trailing ones also become zeros in the stored name, so the call changes the
// keyboard as well.
void keyboard_take_text(task_object* task, uint8_t* out) {
    keyboard* k = keyboard_of(task);
    memset(out, 0, 2 * (size_t)k->max_length);
    int32_t end = k->max_length;
    while (end > 0 && code_at(k, end - 1) == KEYBOARD_SPACE) put_code(k, --end, 0);
    int32_t first = 0;
    while (first < end && code_at(k, first) == KEYBOARD_SPACE) first++;
    uint8_t kept[2 * KEYBOARD_NAME_PLACES + 2] = {};
    // With a space, two characters and two spaces in five places, end is 3 and first is 1, so 4
    // bytes are copied. A blank name gives end 0 and copies nothing.
    memcpy(kept, k->name[first], 2 * (size_t)(end - first));
    // Each kept character converts to one or two bytes: the cleared bytes hold them all.
    uint8_t converted[2 * KEYBOARD_NAME_PLACES + 2] = {};
    convert(converted, kept, 1);
    // A name that still fills all the bytes after conversion leaves no zero at the end of out, so
    // the reader has to go by the length.
    memcpy(out, converted, 2 * (size_t)k->max_length);
}

// Starts the closing steps and returns; keyboard_input plays them over the following runs.
void keyboard_finish(task_object* task) { task->set_substate(task, KEYBOARD_CLOSING); }

// Flag 0 resumes and any other value suspends. The task and its windows are kept in between, so
// the name survives.
void keyboard_suspend(task_object* task, int32_t flag) {
    keyboard* k = keyboard_of(task);
    if (flag == 0) {
        task->set_state(task, 1);
        // Resuming skips the opening steps, since the panel's animation was not wound back on
        // suspending.
        task->set_substate(task, INPUT);
        keyboard_windows(k, 1);
        return;
    }
    task->set_state(task, KEYBOARD_CLOSED);
    keyboard_windows(k, 0);
    int32_t end = k->max_length;
    while (end > 0 && code_at(k, end - 1) == KEYBOARD_SPACE) end--;
    // The cursor goes just after the last character and stays within the name: with a maximum of
    // 5, three characters give 3 and five give 4.
    k->name_cursor = end < k->max_length ? end : k->max_length - 1;
}

// The position serves both the upload in the first run of keyboard_task and the texture in
// keyboard_draw. A call after that run changes where drawing looks, but does not move the uploaded
// picture.
void keyboard_set_image_pos(keyboard* k, int32_t x, int32_t y) {
    k->image_x = x;
    k->image_y = y;
}
