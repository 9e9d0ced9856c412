// Message windows and message text: the module record, the glyph sets and maps, the text
// records of a window, the character classifier, the control codes, the text setters, the
// text object that measures and converts texts, the window task that prints and draws, and
// the cursor, prompt box and speech balloon built on windows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/psyq/gte_lib.h"
#include "src/main/draw_objects.h"
#include "src/main/task.h"

struct vexling_record;

enum : int32_t {
    MESSAGE_CODES = 10,
    MESSAGE_TEXTS = 6, // record 0 is shown, 1 to 5 are inserted by control code 5
    GLYPH_SETS = 4,
    GLYPH_MAIN_FIRST = 4, // one-byte codes below it are escapes
    GLYPH_MAIN_COUNT = 230,
    GLYPH_MAIN_BOUND = 234,
    GLYPH_EXT_COUNT = 114,
    GLYPH_MAP_MAIN_RECORDS = 235, // 234 and the end mark
    GLYPH_MAP_EXT_RECORDS = 116,  // 115 and the end mark
    GLYPH_MAP_END = 0xFFFF,
    GLYPH_MAIN_CODE_FIRST = 0x824F, // two-byte codes looked up in the main map
    GLYPH_MAIN_CODE_LAST = 0x8394,
    MESSAGE_NUMBER_DIGITS = 15,
};

// The classifier's classes (bits 8 to 15 of its word; the value in bits 0 to 7).
enum : int32_t { CHAR_MAIN = 0, CHAR_EXT = 1, CHAR_CONTROL = 2, CHAR_UNKNOWN = 3, CHAR_END = 4 };

// A handler's result: bit 15 advances the read position by the code's length; the low bits
// tell the drawing loop what to do.
enum : int32_t {
    STEP_ADVANCE = 0x8000,
    STEP_STOP = 0,
    STEP_DRAW = 1,
    STEP_DRAW_UNCOUNTED = 2,
    STEP_GO_ON = 3,
    STEP_COUNT_ONLY = 4,
};

// The window task's printing states.
enum : int32_t { MESSAGE_PRINTING = 1, MESSAGE_WAITING = 2, MESSAGE_ENDING = 3 };

enum : int32_t {
    MESSAGE_FONT_X = 320, // the font image and the window graphics share video memory from here
    MESSAGE_FONT_Y = 0,
    MESSAGE_FONT_FILE = 647,
    MESSAGE_GRAPHICS_FILE = 646, // entry 0: the window sprite bank
    MESSAGE_WINDOW_PLACES = 6,
    MESSAGE_WAIT_KINDS = 5,
    MESSAGE_CURSOR_FRAMES = 5,
    MESSAGE_DIALOG_LAYOUTS = 4,
    MESSAGE_SOUND_OPEN = 0x40019,
    MESSAGE_SOUND_CLOSE = 0x4001A,
    MESSAGE_BALLOON_NAME_BYTES = 32,
};

struct font_glyph {
    uint8_t page; // in 64-unit pages from the font image's x; 255: no glyph
    uint8_t u, v;
    uint8_t palette_x, palette_row;
    uint8_t width, height;
    int8_t x_offset, y_offset;
    uint8_t advance; // the pen moves by x_offset + advance
    uint8_t unused;
};
static_assert(sizeof(font_glyph) == 11);

struct glyph_map_record {
    uint16_t code; // first byte in the high half
    uint8_t glyph;
    uint8_t zero;
};
static_assert(sizeof(glyph_map_record) == 4);

struct glyph_set {
    uint8_t blend; // 255: opaque
    int8_t line_height;
    const font_glyph* glyphs;     // main glyphs of codes 4 to 233
    const font_glyph* ext_glyphs; // extension glyphs of codes 1 to 114
    const glyph_map_record* map_main;
    const glyph_map_record* map_ext;
    int16_t main_bound;
    int16_t ext_count;
};

struct message_text {
    uint8_t* data; // owned, heap tag 2, always zero-terminated
    int16_t capacity, length;
    int16_t read; // reset to the page start at every draw
    uint8_t two_byte; // 1: Shift-JIS, 0: the game's one-byte text
    uint8_t bad_code_logged;
};

struct message_char_info {
    int32_t cls;             // the classifier's word
    const font_glyph* glyph; // what to draw
};

struct message_window;
using message_handler = int32_t (*)(message_window* window, message_text* text, message_char_info* info, int32_t read,
                                    uint8_t* bytes);

struct message_window {
    task_object task;
    const struct glyph_set* glyph_set;
    int32_t layer_key;
    int32_t ot_entry;
    message_text texts[MESSAGE_TEXTS];
    int16_t reveal; // how far record 0 is shown
    int16_t page_start;
    int16_t frame_count;
    int16_t speed; // frames per character minus one; 0: the whole page at once
    int16_t font_x, font_y;
    int16_t x, y;
    int16_t fixed_advance, line_height;
    int16_t pen_x, line_y;
    int16_t align_width;
    uint8_t blend;
    uint8_t lines;
    uint8_t palette_row;
    uint8_t visible;
    uint8_t fixed_spacing;
    uint8_t end_reached;
    uint8_t spare_flag;
    int32_t type_sound;
    int32_t matrix_dirty;
    int32_t scale_x, scale_y, scale_z;
    int32_t pivot_x, pivot_y;
    int16_t rotation[3];
    gte_matrix matrix;
    void (*message_set_text)(message_window* window, const uint8_t* string);
    void (*message_set_entry)(message_window* window, const uint8_t* table, int32_t k);
    void (*message_set_number)(message_window* window, int32_t n, int32_t value);
    void (*message_set_insert)(message_window* window, const uint8_t* string, int32_t n);
    void (*message_set_record_entry)(message_window* window, const uint8_t* table, int32_t k, int32_t n);
    void (*message_draw)(message_window* window);
    void (*message_reveal_page)(message_window* window);
    void (*message_set_glyph_set)(message_window* window, int32_t set);
    void (*message_set_speed)(message_window* window, int32_t speed);
    void (*message_set_position)(message_window* window, int32_t x, int32_t y);
    void (*message_set_palette_row)(message_window* window, int32_t n);
    void (*message_set_blend)(message_window* window, int32_t blend);
    void (*message_set_spacing)(message_window* window, int32_t advance, int32_t height);
    void (*message_set_visible)(message_window* window, int32_t flag);
    void (*message_set_align)(message_window* window, int32_t flag);
    void (*message_fill_names)(message_window* window);
    void (*message_set_type_sound)(message_window* window, int32_t id);
    void (*message_set_scale)(message_window* window, int32_t sx, int32_t sy);
    void (*message_set_pivot)(message_window* window, int32_t x, int32_t y);
    void (*message_set_ot_entry)(message_window* window, int32_t n);
    void (*message_set_lines)(message_window* window, int32_t n);
    void (*message_set_flag)(message_window* window, int32_t b);
    int32_t (*message_end_reached)(message_window* window);
    int32_t (*message_is_visible)(message_window* window);
    int32_t (*message_is_waiting)(message_window* window);
    // The state of one draw: its newlines so far and the page start its first one remembered.
    int16_t draw_lines, draw_next_page;
};

struct message_module_record {
    const glyph_set* glyph_sets;
    const int32_t* code_lengths;
    void (*message_init)();
    int32_t (*message_char_class)(const uint8_t* bytes, int32_t two_byte, const glyph_set* set);
};

// The text object.
struct font_object {
    const uint8_t* (*font_table_entry)(const uint8_t* table, int32_t k);
    int32_t (*font_text_width)(const message_text* text, const glyph_set* set, int32_t fixed_advance);
    void (*font_convert)(uint8_t* out, const uint8_t* string, int32_t mode);
};

extern message_module_record message_module;
extern const int32_t message_code_lengths[MESSAGE_CODES];
extern message_handler message_control_handlers[11]; // the last slot stays empty
extern glyph_set message_glyph_sets[GLYPH_SETS];
extern glyph_map_record glyph_map_main[GLYPH_MAP_MAIN_RECORDS];
extern glyph_map_record glyph_map_ext[GLYPH_MAP_EXT_RECORDS];
extern font_glyph font_glyphs_14[GLYPH_MAIN_COUNT];
extern font_glyph font_glyphs_14_ext[GLYPH_EXT_COUNT];
extern font_glyph font_glyphs_11[GLYPH_MAIN_COUNT];
extern font_glyph font_glyphs_11_ext[GLYPH_EXT_COUNT];
extern font_glyph font_glyphs_9[GLYPH_MAIN_COUNT];
extern font_glyph font_glyphs_9_ext[GLYPH_EXT_COUNT];
extern font_object* font_module;

extern uint8_t message_zero_vector[16];
extern uint8_t message_identity_matrix[32];
extern uint8_t message_double_x_matrix[32];
extern uint8_t message_double_y_matrix[32];
extern uint8_t message_double_xy_matrix[32];
extern const uint8_t* message_cursor_frames[5];
extern uint8_t message_dialog_layouts[128];

void message_init();
int32_t message_char_class(const uint8_t* bytes, int32_t two_byte, const glyph_set* set);
// Steps the classified character at read in the text; sets the text's read position.
int32_t message_step_char(message_window* window, message_text* text, message_char_info* info, int32_t read);
void message_page_end(message_window* window);
// One character of a text, for the walks that measure and scan texts without drawing them.
struct message_char_walk {
    int32_t cls, value;
    int32_t code; // of a control: a line feed is 1, a code of 10 or above 0
    int32_t next; // the position after it: a control by its length, a line feed by 1
    bool line_feed;
};
message_char_walk message_walk_char(const message_text* text, int32_t p, const glyph_set* set);
// The record of a two-byte code in a map, walked from record first up to the end mark, or null.
const glyph_map_record* glyph_map_find(const glyph_map_record* map, int32_t first, int32_t records, uint16_t code);

void message_set_text_record(message_window* window, int32_t n, const uint8_t* string);
void message_set_text(message_window* window, const uint8_t* string);
void message_set_insert(message_window* window, const uint8_t* string, int32_t n);
void message_set_entry(message_window* window, const uint8_t* table, int32_t k);
void message_set_record_entry(message_window* window, const uint8_t* table, int32_t k, int32_t n);
void message_set_number(message_window* window, int32_t n, int32_t value);
void message_fill_names(message_window* window);
// Record n becomes the player's name as one-byte text.
void message_copy_name(message_window* window, int32_t n);
// Record n becomes the creature's name as its record holds it, in the game's one-byte codes: its
// 24-byte field need not end with a 0. No creature: an empty text.
void message_set_creature_name(message_window* window, const vexling_record* v, int32_t n);

void font_init(font_object* record);
void font_make_current(font_object* record);
// Entry k of a text table (an i32 count, then i32 offsets from the table's start), or null.
const uint8_t* font_table_entry(const uint8_t* table, int32_t k);
// The widest line of the text, which is record 0 of a window's six (code 5 measures record n).
int32_t font_text_width(const message_text* text, const glyph_set* set, int32_t fixed_advance);
void font_convert(uint8_t* out, const uint8_t* string, int32_t mode);

// One placement of a speech balloon, as the executable's table lays it out: offsets from the
// balloon's anchor (layouts 0 and 1 open to the anchor's left, 2 and 3 to its right).
struct message_dialog_layout {
    int32_t tail_sprite;
    int16_t tail[2];
    int16_t left_edge[2]; // also the outline's corner
    int16_t body[2];
    int16_t right_edge[2];
    int16_t name[2];
    int16_t text[2];
    int16_t arrow[2];
};
static_assert(sizeof(message_dialog_layout) == 32);

struct message_cursor {
    task_object task; // child place 0 holds its window
    int32_t layer_key, ot_entry;
    int32_t x, y;
    int32_t palette_row;
    int32_t visible;
    int32_t changed;
    int32_t frame; // 0 to 4
    int32_t clock_mark;
    int32_t rest_time, frame_time; // in clock units
    int32_t hold;
    void (*cursor_set_visible)(message_cursor* cursor, int32_t flag);
    void (*cursor_set_position)(message_cursor* cursor, int32_t x, int32_t y);
    void (*cursor_set_palette_row)(message_cursor* cursor, int32_t n);
    void (*cursor_set_rest_time)(message_cursor* cursor, int32_t units);
    void (*cursor_set_frame_time)(message_cursor* cursor, int32_t units);
    void (*cursor_set_hold)(message_cursor* cursor, int32_t flag);
};

// The frame of a prompt box or speech balloon: the window sprite bank drawn into a layer.
struct message_frame {
    task_object task;
    int32_t layer_key;
    int32_t size; // 4096 = fully open
    int32_t fade;
    int32_t arrow; // 1: the arrow is asked for
    int32_t arrow_row;
    int32_t clock_mark;
    const uint8_t* bank;
    struct message_balloon* balloon; // null for the prompt box's frame
    sprite_object sprite;
};

// The prompt box: child place 0 its window, 1 its frame.
struct message_box {
    task_object task;
};

// The speech balloon: child places 0 to 2 its outlines, 3 the name window, 4 the text window,
// 5 its frame.
struct message_balloon {
    task_object task;
    int32_t layer_key;
    int32_t x, y;
    int32_t layout;
    int32_t width, height;
    char name[MESSAGE_BALLOON_NAME_BYTES];
    void (*balloon_move)(message_balloon* balloon, int32_t x, int32_t y);
};

struct message_outline {
    task_object task;
    message_balloon* balloon;
    int32_t size;    // 4096 = full size
    int32_t closing; // shrinks instead of growing
    int32_t done;    // reached full size
};

enum : int32_t {
    BOX_OPENING = 0,
    BOX_SHOWING = 1,
    BOX_CLOSING = 2,
    BALLOON_CHILD_NAME = 3,
    BALLOON_CHILD_TEXT = 4,
    BALLOON_CHILD_FRAME = 5,
};

void message_window_task(task_object* task, void* work);
message_window* message_open(int32_t layer_key, int32_t set, int32_t x, int32_t y);
void message_draw(message_window* window);
void message_reveal_page(message_window* window);
void message_set_glyph_set(message_window* window, int32_t set);
void message_set_speed(message_window* window, int32_t speed);
void message_set_position(message_window* window, int32_t x, int32_t y);
void message_set_palette_row(message_window* window, int32_t n);
void message_set_blend(message_window* window, int32_t blend);
void message_set_spacing(message_window* window, int32_t advance, int32_t height);
void message_set_visible(message_window* window, int32_t flag);
void message_set_align(message_window* window, int32_t flag);
void message_set_type_sound(message_window* window, int32_t id);
void message_set_scale(message_window* window, int32_t sx, int32_t sy);
void message_set_pivot(message_window* window, int32_t x, int32_t y);
void message_set_ot_entry(message_window* window, int32_t n);
void message_set_lines(message_window* window, int32_t n);
void message_set_flag(message_window* window, int32_t b);
int32_t message_end_reached(message_window* window);
int32_t message_is_visible(message_window* window);
int32_t message_is_waiting(message_window* window);

message_cursor* message_cursor_new(int32_t layer_key, int32_t ot_entry, int32_t x, int32_t y);
void message_cursor_task(task_object* task, void* work);
void cursor_set_visible(message_cursor* cursor, int32_t flag);
void cursor_set_position(message_cursor* cursor, int32_t x, int32_t y);
void cursor_set_palette_row(message_cursor* cursor, int32_t n);
void cursor_set_rest_time(message_cursor* cursor, int32_t units);
void cursor_set_frame_time(message_cursor* cursor, int32_t units);
void cursor_set_hold(message_cursor* cursor, int32_t flag);

message_box* message_box_open(int32_t layer_key, const uint8_t* table, int32_t entry);
void message_box_task(task_object* task, void* work);
void message_box_frame_task(task_object* task, void* work);

message_balloon* message_balloon_open(int32_t layer_key, int32_t x, int32_t y, const uint8_t* table, int32_t entry,
                                      int32_t layout);
void message_balloon_task(task_object* task, void* work);
void message_outline_task(task_object* task, void* work);
void message_balloon_frame_task(task_object* task, void* work);
void balloon_move(message_balloon* balloon, int32_t x, int32_t y);
// Layout n of message_dialog_layouts (n outside 0 to 3 reads layout 0).
message_dialog_layout message_layout(int32_t n);
