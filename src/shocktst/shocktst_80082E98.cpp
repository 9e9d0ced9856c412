// SHOCKTST, the vibration test: the scene, the tool's task (the host files, the conversion)
// and the pattern editor that plays the patterns on the motors of port 0.
#include "src/shocktst/shocktst_80082E98.h"

#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/bios_files.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/screens/screen_scene.h"

namespace {

// Lets the user try and change vibration patterns on controller port 0. The scene sets up the
// display once and starts the tool's task, which reads a text table from the host, converts it,
// writes the binary form back and starts the editor. The editor works on its own copy of the times
// and powers, so changes made there reach neither table nor file. Its substates lead from the menu
// to editing, playing or a card check, and each of these returns to the menu. Ending the tool
// frees the buffers and asks for the exit map.
enum : int32_t {
    LAYER_KEY = 0x1000,
    HEAP_TAG = 2,
    ACTION_START = 3,
    ACTION_UP = 4,
    ACTION_RIGHT = 5,
    ACTION_DOWN = 6,
    ACTION_LEFT = 7,
    ACTION_L1 = 10,
    ACTION_TRIANGLE = 12,
    ACTION_CIRCLE = 13,
    ACTION_CROSS = 14,
    PLACE_EDITOR = 3,
    EDITOR_PLACE_PATTERN = 0,
    EDITOR_PLACE_PLAY = 8,
    ROW_PATTERN = 0,
    ROW_TIME = 1,
    ROW_POWER = 2,
    ROW_PLAY = 3,
    SUB_MENU = 0,
    SUB_EDIT = 1,
    SUB_PLAY_ALL = 2,
    SUB_PLAY_ONE = 3,
    SUB_CARD = 4,
    PALETTE_PLAIN = 0,
    PALETTE_CURSOR = 1,
    PALETTE_EDITING = 3,
};

const char text_path[] = "sim:C:\\DEVELOP\\DLSKDATA.TXT";
const char table_path[] = "sim:C:\\DEVELOP\\DLSKDATA.BIN";

const char title_text[] = "\x82\xB5\x82\xF1\x82\xC7\x82\xA4\x83\x65\x83\x58\x83\x67";           // しんどうテスト
const char stop_text[] = "\x81\x7E\x81\x46\x82\xB6\x82\xC1\x82\xB1\x82\xA4\x82\xC4\x82\xA2\x82\xB5"; // ×：じっこうていし
const char back_text[] = "\x82\x72\x82\x73\x82\x60\x82\x71\x82\x73\x81\x46\x82\xE0\x82\xC7\x82\xE9"; // ＳＴＡＲＴ：もどる
const char play_text[] = "\x83\x70\x83\x5E\x81\x5B\x83\x93\x82\xB6\x82\xC1\x82\xB1\x82\xA4";     // パターンじっこう
const char* const column_titles[VIB_GRID_COLUMNS] = {
    "\x82\xB1\x82\xA4\x82\xBB\x82\xAD", // こうそく
    "\x82\xC4\x82\xA2\x82\xBB\x82\xAD", // ていそく
};

const screen_layer_spec layers[] = {{1, LAYER_KEY}};
const screen_display_spec display = {0x5000, layers, 1, 0, 0, 0};

// Returns a reference, so callers can store a task in the place as well as read it.
task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }
// Valid only for places filled by open_text: the cast takes the stored task pointer for the start
// of its window.
message_window* window(task_object* task, int32_t n) { return (message_window*)place(task, n); }

message_window* open_text(task_object* task, int32_t n, int32_t set, int32_t x, int32_t y, const char* text) {
    message_window* w = message_open(LAYER_KEY, set, x, y);
    place(task, n) = &w->task;
    if (text) w->message_set_text(w, (const uint8_t*)text);
    return w;
}

// Writes the low byte first, one byte at a time, so neither the host's byte order nor the
// alignment matters: 272 becomes 16, 1, 0, 0.
void put_i32(uint8_t* at, int32_t v) {
    for (int32_t i = 0; i < 4; i++) at[i] = (uint8_t)((uint32_t)v >> (8 * i));
}

// The text's reader: decimal numbers and the separators between them, never past its end.
struct text_reader {
    const uint8_t* p;
    const uint8_t* end;
    bool at_end() const { return p >= end; }
    void skip_line() {
        while (p < end && *p != '\n') p++;
        if (p < end) p++;
    }
    // Stops at a line end without passing it, so a row with too few fields does not eat into the
    // next one.
    void skip_field() {
        while (p < end && *p != '\t' && *p != '\n' && *p != '\r') p++;
        if (p < end && *p == '\t') p++;
    }
    // Passes line ends too, unlike skip_field, so a row's values may continue on the following
    // line.
    void skip_separators() {
        while (p < end && (*p == '\t' || *p == '\r' || *p == '\n')) p++;
    }
    // Without a digit the result is 0 and, a minus sign aside, nothing is consumed. The sum is
    // unsigned, so too long a number wraps instead of overflowing a signed value.
    int32_t number() {
        bool negative = false;
        if (p < end && *p == '-') {
            negative = true;
            p++;
        }
        uint32_t v = 0;
        while (p < end && *p >= '0' && *p <= '9') v = v * 10 + (uint32_t)(*p++ - '0');
        return negative ? (int32_t)(0u - v) : (int32_t)v;
    }
};

} // namespace

// Cells the cursor may enter. The pattern and play rows have one cell, in column 0; the time and
// power rows have one for each actuator.
GAME_DATA(shocktst) int32_t vib_grid_enabled[VIB_GRID_ROWS][VIB_GRID_COLUMNS] = {{1, 0}, {1, 1}, {1, 1}, {1, 0}};
GAME_DATA(shocktst) vib_editor_label vib_editor_labels[VIB_LABELS] = {};

// Converts the text into a table of 8 * n + 16 bytes, which the buffer must have room for, and
// returns n, or -1 when the text is refused. The first line holds the count; rows follow until a
// line that starts with a slash.
int32_t vib_table_convert(const uint8_t* text, int32_t text_bytes, uint8_t* table) {
    text_reader r = {text, text + (text_bytes > 0 ? text_bytes : 0)};
    const int32_t n = r.number();
    r.skip_line();
    if (n < 0 || n > VIB_PATTERNS_MOST) {
        port_log("shocktst: the vibration table's count %d is outside 0..%d, nothing written", n, VIB_PATTERNS_MOST);
        return -1;
    }
    // The rows are gathered first, so that a refused table leaves the buffer as it was.
    uint8_t rows[VIB_PATTERNS_MOST][4];
    int32_t used = 0;
    bool ended = false;
    while (!r.at_end()) {
        if (*r.p == '/') {
            ended = true;
            break;
        }
        r.skip_field();
        r.skip_field();
        // The third field marks a row as used: with anything but 1 the row is skipped and does not
        // count towards n.
        if (r.number() != 1) {
            r.skip_line();
            continue;
        }
        uint8_t values[4];
        for (uint8_t& v : values) {
            r.skip_separators();
            // Keeps the low 8 bits only: 300 is stored as 44 and -1 as 255.
            v = (uint8_t)r.number();
        }
        // Tested before the copy, which also keeps the index inside rows, as n is at most
        // VIB_PATTERNS_MOST.
        if (used >= n) {
            port_log("shocktst: the vibration table has more used rows than its count %d, nothing written", n);
            return -1;
        }
        memcpy(rows[used++], values, 4);
        r.skip_line();
    }
    // Text cut short, by a failed read or a full buffer, has no closing line and is refused here
    // rather than converted in part.
    if (!ended) {
        port_log("shocktst: the vibration table has no \"/\" line within its %d bytes, nothing written", text_bytes);
        return -1;
    }
    // Fewer used rows than n are accepted: the remaining patterns stay zero, and n is still the
    // count written and returned.
    memset(table, 0, (size_t)(8 * n + 16));
    // The header is the count and the offsets of three arrays: marks, times and powers. For n = 2
    // they start at 16, 24 and 28, and the table ends at 32.
    put_i32(table, n);
    put_i32(table + 4, 16);
    put_i32(table + 8, 4 * n + 16);
    put_i32(table + 12, 6 * n + 16);
    for (int32_t k = 0; k < used; k++) {
        put_i32(table + 16 + 4 * k, 1);
        // A row lists time and power of actuator 0, then of actuator 1, while the table keeps
        // times and powers apart. The row 10, 1, 20, 128 gives times 10, 20 and powers 1, 128.
        table[4 * n + 16 + 2 * k] = rows[k][0];
        table[4 * n + 16 + 2 * k + 1] = rows[k][2];
        table[6 * n + 16 + 2 * k] = rows[k][1];
        table[6 * n + 16 + 2 * k + 1] = rows[k][3];
    }
    return n;
}

task_object* shocktst_entry() { return screen_scene_new(shocktst_scene, 1); }

void shocktst_scene(task_object* task, void* work) {
    (void)work;
    // The set-up runs once; next_state below moves the scene on and later calls return here.
    if (task->state != 0) return;
    screen_display_setup(display);
    place(task, 0) = task_create(vib_test_task, 152, VIB_TEST_PLACES * (int32_t)TASK_PLACE_SIZE);
    task->next_state(task);
}

namespace {

// The text table read and converted, the binary table written back and the editor made with
// its patterns; false when the text table cannot be read or is refused.
bool vib_test_load(vib_test_record* t) {
    const int32_t fd = bios::open(text_path, 1);
    if (fd == -1) return false;
    const int32_t got = bios::read(fd, t->text, VIB_BUFFER_BYTES);
    bios::close(fd);
    // A failed read counts as 0 bytes, which the conversion refuses for want of its closing line.
    const int32_t n = vib_table_convert(t->text, got > 0 ? got : 0, t->table);
    if (n < 0) return false;
    const int32_t out = bios::open(table_path, BIOS_OPEN_CREATE);
    // Failing to write the binary file is no error: the editor opens all the same.
    if (out != -1) {
        bios::write(out, t->table, 8 * n + 16);
        bios::close(out);
    }
    vib_pattern_record* editor = vib_pattern_new(n);
    place(&t->task, PLACE_EDITOR) = &editor->task;
    const uint8_t* times = t->table + 4 * n + 16;
    const uint8_t* powers = t->table + 6 * n + 16;
    for (int32_t k = 0; k < n; k++) {
        for (int32_t a = 0; a < 2; a++) {
            // The table groups by pattern, the editor by actuator with time and power side by
            // side. Pattern 2 of actuator 1 moves from times[5] to arrays[1][4].
            editor->arrays[a][2 * k] = times[2 * k + a];
            editor->arrays[a][2 * k + 1] = powers[2 * k + a];
        }
    }
    return true;
}

} // namespace

void vib_test_task(task_object* task, void* work) {
    (void)work;
    auto* t = (vib_test_record*)task;
    switch (task->state) {
    case 0: {
        // Moves on before the loading, so that the end state set on a failure below is not
        // overwritten.
        task->next_state(task);
        open_text(task, 0, 0, 20, 30, title_text);
        open_text(task, 1, 1, 220, 180, stop_text);
        open_text(task, 2, 1, 220, 200, back_text);
        t->table = (uint8_t*)heap_funcs.heap_alloc(VIB_BUFFER_BYTES, HEAP_TAG);
        t->text = (uint8_t*)heap_funcs.heap_alloc(VIB_BUFFER_BYTES, HEAP_TAG);
        if (t->table) memset(t->table, 0, VIB_BUFFER_BYTES);
        if (t->text) memset(t->text, 0, VIB_BUFFER_BYTES);
        if (!t->table || !t->text || !vib_test_load(t)) task->set_state(task, TASK_STATE_END);
        return;
    }
    case 1:
        if (pad_action_pressed(ACTION_START)) task->set_state(task, TASK_STATE_END);
        return;
    case TASK_STATE_END:
        // Either buffer can be null here, when its allocation failed in state 0. The editor has
        // its own arrays and does not need these two any more.
        if (t->table) heap_funcs.heap_free(t->table);
        if (t->text) heap_funcs.heap_free(t->text);
        t->table = t->text = nullptr;
        // Also reached when loading failed, so the tool then leaves by the same way as with START.
        gamestate_data.funcs.gamestate_set_pending_map(VIB_EXIT_MAP, 0);
        return;
    default:
        return;
    }
}

// The pattern editor.
namespace {

// Sends both actuators of port 0 a time and a power of 0.
void stop_motors() {
    pad_state.pad_set_actuator(0, 0, 0, 0);
    pad_state.pad_set_actuator(0, 1, 0, 0);
}

// Needs at least one pattern and a pattern index below count. Callers test the count first, since
// an empty editor's arrays hold a single byte.
uint8_t& time_of(vib_pattern_record* e, int32_t a) { return e->arrays[a][2 * e->pattern]; }
uint8_t& power_of(vib_pattern_record* e, int32_t a) { return e->arrays[a][2 * e->pattern + 1]; }

// Each column has three places in a row, title, time and power, after the pattern number in place
// 0. Column 1 has its title in 4, time in 5 and power in 6.
int32_t time_window(int32_t column) { return 1 + 3 * column + 1; }
int32_t power_window(int32_t column) { return 1 + 3 * column + 2; }

bool has_label(int32_t label) { return vib_editor_labels[label].text[0] != 0; }

// A window of a label and a number: the label in record 0, which inserts its number where it
// names; a window whose number is never shown stays without its label.
void open_value(task_object* task, int32_t n, int32_t x, int32_t y, int32_t label, bool shown) {
    message_window* w = open_text(task, n, 1, x, y, nullptr);
    if (shown && has_label(label)) w->message_set_entry(w, vib_editor_labels[label].text, -1);
}

// The number in the record its label inserts, or alone in record 0 without a label.
void show_number(task_object* task, int32_t n, int32_t label, int32_t value) {
    message_window* w = window(task, n);
    w->message_set_number(w, has_label(label) ? vib_editor_labels[label].number_record : 0, value);
}

void show_values(vib_pattern_record* e) {
    task_object* task = &e->task;
    show_number(task, EDITOR_PLACE_PATTERN, VIB_LABEL_ROW, e->pattern);
    // The pattern number is shown even for an empty table; times and powers do not exist then and
    // must not be read.
    if (e->count == 0) return;
    for (int32_t c = 0; c < VIB_GRID_COLUMNS; c++) {
        show_number(task, time_window(c), VIB_LABEL_TIME, time_of(e, c));
        show_number(task, power_window(c), VIB_LABEL_POWER, power_of(e, c));
    }
}

// The window of a cell: the pattern number, a column's time or power, the play line.
int32_t cell_window(int32_t row, int32_t column) {
    switch (row) {
    case ROW_PATTERN: return EDITOR_PLACE_PATTERN;
    case ROW_TIME: return time_window(column);
    case ROW_POWER: return power_window(column);
    default: return EDITOR_PLACE_PLAY;
    }
}

// The cell under the cursor in its palette row, the others plain.
void show_cursor(vib_pattern_record* e, bool editing) {
    task_object* task = &e->task;
    for (int32_t row = 0; row < VIB_GRID_ROWS; row++) {
        for (int32_t c = 0; c < VIB_GRID_COLUMNS; c++) {
            // The skip matters for the highlight: both columns of the pattern row, and of the play
            // row, map to one window, so the disabled second cell would set it back to plain.
            if (!vib_grid_enabled[row][c]) continue;
            message_window* w = window(task, cell_window(row, c));
            const bool here = row == e->row && c == e->column;
            w->message_set_palette_row(w, !here ? PALETTE_PLAIN : editing ? PALETTE_EDITING : PALETTE_CURSOR);
        }
    }
}

bool moved(int32_t action) { return pad_action_moved(action); }
bool pressed(int32_t action) { return pad_action_pressed(action); }
bool repeating(int32_t action) { return pad_action(pad_state.pad_repeat(0), action); }

void menu(vib_pattern_record* e) {
    task_object* task = &e->task;
    if (moved(ACTION_LEFT) || moved(ACTION_RIGHT)) {
        // Works for two columns only. A move to a disabled cell is ignored, so the cursor stays
        // put in the pattern and play rows.
        const int32_t other = 1 - e->column;
        if (vib_grid_enabled[e->row][other]) e->column = other;
    } else if (moved(ACTION_UP) || moved(ACTION_DOWN)) {
        const int32_t direction = moved(ACTION_UP) ? -1 : 1;
        int32_t row = e->row;
        for (int32_t tries = 0; tries < VIB_GRID_ROWS; tries++) {
            // Adding the row count keeps the remainder from going negative: up from row 0 gives 3.
            // In column 1, down from row 2 passes the disabled rows 3 and 0 and stops at 1. The
            // bounded loop ends even in a column without an enabled cell, back on the starting
            // row.
            row = (row + direction + VIB_GRID_ROWS) % VIB_GRID_ROWS;
            if (vib_grid_enabled[row][e->column]) break;
        }
        e->row = row;
    } else if (pressed(ACTION_CIRCLE)) {
        if (e->row != ROW_PLAY) {
            task->set_substate(task, SUB_EDIT);
        } else {
            e->running[0] = e->running[1] = 0;
            // Holding L1 while starting plays all patterns from the first; otherwise only the
            // chosen one plays.
            if (pad_action_held(ACTION_L1)) {
                e->pattern = 0;
                task->set_substate(task, SUB_PLAY_ALL);
            } else {
                task->set_substate(task, SUB_PLAY_ONE);
            }
        }
    } else if (pressed(ACTION_TRIANGLE)) {
        task->set_substate(task, SUB_CARD);
    }
    // The substate is read after the input has been handled, so the cursor's colour follows a
    // change to editing.
    show_cursor(e, task->substate == SUB_EDIT);
}

// Up +1 (repeating +10), Down -1 (repeating -10), in 8 bits.
void step_byte(uint8_t& value) {
    // A fresh press is tested before the repeat, so a frame that reports both steps by 1. Values
    // wrap: 255 + 1 gives 0, 250 + 10 gives 4 and 0 - 1 gives 255.
    if (pressed(ACTION_UP)) value = (uint8_t)(value + 1);
    else if (repeating(ACTION_UP)) value = (uint8_t)(value + 10);
    else if (pressed(ACTION_DOWN)) value = (uint8_t)(value - 1);
    else if (repeating(ACTION_DOWN)) value = (uint8_t)(value - 10);
}

void edit(vib_pattern_record* e) {
    task_object* task = &e->task;
    // Both buttons leave with the changes kept; there is no way back to the earlier value.
    if (pressed(ACTION_CIRCLE) || pressed(ACTION_CROSS)) {
        task->set_substate(task, SUB_MENU);
        show_cursor(e, false);
        return;
    }
    if (e->row == ROW_PATTERN) {
        // Holds pattern within 0 to count - 1, as time_of and power_of require. With a count of 0
        // neither test passes and it stays 0.
        if (moved(ACTION_UP) && e->pattern < e->count - 1) e->pattern++;
        else if (moved(ACTION_DOWN) && e->pattern > 0) e->pattern--;
    } else if (e->count > 0 && e->row == ROW_TIME) {
        step_byte(time_of(e, e->column));
    } else if (e->count > 0 && e->row == ROW_POWER) {
        // Actuator 0 is switched between 0 and 1: a loaded power of 5 turns to 0 first, then to 1.
        // Actuator 1 takes the full byte.
        if (e->column == 1) step_byte(power_of(e, 1));
        else if (moved(ACTION_UP) || moved(ACTION_DOWN)) power_of(e, 0) = power_of(e, 0) ? 0 : 1;
    }
    show_values(e);
}

// The current pattern's actuators started: those with a time and a power play for that many
// frames, the others stay idle.
void play_start(vib_pattern_record* e) {
    for (int32_t a = 0; a < 2; a++) {
        // Cleared before the tests, so an actuator skipped below does not keep the running mark of
        // an earlier pattern.
        e->running[a] = 0;
        if (e->count == 0) continue;
        const uint8_t time = time_of(e, a), power = power_of(e, a);
        if (time == 0 || power == 0) continue;
        pad_state.pad_set_actuator(0, a, time, power);
        e->counters[a] = time;
        e->running[a] = 1;
    }
}

// One frame of a playing pattern; true once both actuators are idle.
bool play_step(vib_pattern_record* e) {
    // An idle actuator's counter is left alone. A counter of 2 goes to 1, 0 and -1, so its
    // actuator turns idle on the third step.
    for (int32_t a = 0; a < 2; a++)
        if (e->running[a] && --e->counters[a] < 0) e->running[a] = 0;
    return !e->running[0] && !e->running[1];
}

void play(vib_pattern_record* e, bool all) {
    task_object* task = &e->task;
    // Step 0 starts the pattern and step 1 counts it down, so a play substate has to be entered
    // with step 0 or nothing is started.
    if (task->step == 0) {
        play_start(e);
        show_values(e);
        task->set_step(task, 1);
        return;
    }
    const bool stopped = pressed(ACTION_CROSS);
    // The countdown runs before the stop button is considered, and a pattern with both actuators
    // idle ends at its first step.
    if (!play_step(e) && !stopped) return;
    // Going back to step 0 starts the next pattern on the following call. After the last one, or
    // with an empty table, control falls through to the stop, and pattern stays where playing
    // ended.
    if (all && !stopped && e->pattern < e->count - 1) {
        e->pattern++;
        task->set_step(task, 0);
        return;
    }
    // Needed above all when CROSS interrupts a pattern whose actuators still have time left.
    stop_motors();
    task->set_substate(task, SUB_MENU);
}

} // namespace

vib_pattern_record* vib_pattern_new(int32_t n) {
    auto* e = (vib_pattern_record*)task_create(vib_pattern_task, 200, VIB_EDITOR_PLACES * (int32_t)TASK_PLACE_SIZE);
    e->layer_key = LAYER_KEY;
    e->count = n;
    for (uint8_t*& a : e->arrays) {
        // Two bytes for each pattern, time and power. An empty table still gets one byte, so the
        // allocation is never for 0 bytes. The editor owns both arrays and frees them in its end
        // state.
        a = (uint8_t*)heap_funcs.heap_alloc((uint32_t)(2 * n > 0 ? 2 * n : 1), HEAP_TAG);
        memset(a, 0, (size_t)(2 * n > 0 ? 2 * n : 1));
    }
    return e;
}

void vib_pattern_task(task_object* task, void* work) {
    (void)work;
    auto* e = (vib_pattern_record*)task;
    switch (task->state) {
    case 0:
        e->file = cdload_module.cdload_load_file(VIB_EDITOR_FILE);
        open_value(task, EDITOR_PLACE_PATTERN, 40, 60, VIB_LABEL_ROW, true);
        for (int32_t c = 0; c < VIB_GRID_COLUMNS; c++) {
            // Column 0 stands at x 60 and column 1 at 160, with title, time and power below one
            // another.
            const int32_t x = 60 + 100 * c;
            open_text(task, 1 + 3 * c, 1, x, 80, column_titles[c]);
            // Without patterns there is no time or power to show (show_values).
            open_value(task, time_window(c), x, 100, VIB_LABEL_TIME, e->count > 0);
            open_value(task, power_window(c), x, 120, VIB_LABEL_POWER, e->count > 0);
        }
        open_text(task, EDITOR_PLACE_PLAY, 1, 40, 140, play_text);
        show_values(e);
        show_cursor(e, false);
        task->next_state(task);
        return;
    case 1:
        switch (task->substate) {
        case SUB_MENU: menu(e); return;
        case SUB_EDIT: edit(e); return;
        case SUB_PLAY_ALL: play(e, true); return;
        case SUB_PLAY_ONE: play(e, false); return;
        case SUB_CARD:
            // Asks again on each call until the check is no longer running, then returns to the
            // menu whatever the result was.
            if (memcard_funcs.memcard_exist(0) != MEMCARD_RUNNING) task->set_substate(task, SUB_MENU);
            return;
        default: return;
        }
    case TASK_STATE_END:
        for (uint8_t*& a : e->arrays) {
            heap_funcs.heap_free(a);
            a = nullptr;
        }
        // The editor can end in the middle of a pattern, so the motors are stopped here as well.
        stop_motors();
        return;
    default:
        return;
    }
}
