// STGMCARD, the memory-card screen: saves the game into, or loads it from, one of the three
// slots of the game's file on card 1 or 2. The entry and scene, the screen task with its
// scrolling backdrop and leaving, the panel whose step runs the card operations and
// questions, the slot chooser, the slot list and the spinning card model. The file's layout
// is save_file.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"
#include "src/stgmcard/save_file.h"

struct message_window;
struct message_cursor;

enum : int32_t {
    STGMCARD_LAYER_KEY = 0x1000,
    STGMCARD_SPRITE_FILE = 669, // entry 0: the screen's sprite description
    STGMCARD_IMAGE_FILE = 670,  // entry 0: the picture strips
    STGMCARD_MESSAGE_FILE = 120, // + records_language
    STGMCARD_AREA_FILE = 169,
    STGMCARD_PLACE_FILE = 148,
    STGMCARD_SOUND_BANK = 32,
    STGMCARD_MUSIC = 0x60800000,
    STGMCARD_SCREEN_PLACES = 16,
    STGMCARD_PANEL_PLACES = 80,
    STGMCARD_CHOOSER_PLACES = 8,
    STGMCARD_LIST_PLACES = 152,
    STGMCARD_LIST_LABELS = 19,
};

// The panel's child places.
enum : int32_t {
    PANEL_TITLE = 0,
    PANEL_STATUS = 1,
    PANEL_PROMPT = 2,
    PANEL_LINE_1 = 3,
    PANEL_LINE_2 = 4,
    PANEL_CARD = 5,
    PANEL_CURSOR = 6,
    PANEL_MODEL = 7,
    PANEL_CHOOSER = 8,
    PANEL_LIST = 9,
};

// The panel's step states; a stored next state goes with some of them.
enum : int32_t {
    SAVE_STEP_TITLE = 0,
    SAVE_STEP_SLIDE = 1,
    SAVE_STEP_CARD_CHOICE = 2,
    SAVE_STEP_ACCEPT = 10,
    SAVE_STEP_DIRECTORY = 11,
    SAVE_STEP_CHECKED = 12,
    SAVE_STEP_READ_BLOCK_START = 20,
    SAVE_STEP_READ_BLOCK = 21,
    SAVE_STEP_BLOCK_READ = 22,
    SAVE_STEP_CHOOSER_OPEN = 30,
    SAVE_STEP_CHOOSER_OPENING = 31,
    SAVE_STEP_CHOOSER_READY = 32,
    SAVE_STEP_SLOT_CHOICE = 33,
    SAVE_STEP_OVERWRITE = 40,
    SAVE_STEP_SAVE = 50,
    SAVE_STEP_BUILD = 51,
    SAVE_STEP_WRITE_SLOT = 52,
    SAVE_STEP_WRITE_BLOCK = 53,
    SAVE_STEP_LOAD = 70,
    SAVE_STEP_READ_SLOT = 71,
    SAVE_STEP_CHOOSER_CLOSE = 90,
    SAVE_STEP_ERROR = 100,
    SAVE_STEP_ERROR_SHOWN = 101,
    SAVE_STEP_FORMAT = 110,
    SAVE_STEP_FORMATTED = 111,
    SAVE_STEP_CREATE_START = 120,
    SAVE_STEP_CREATE = 121,
    SAVE_STEP_HEADER = 122,
    SAVE_STEP_ICON = 123,
    SAVE_STEP_FRESH_BLOCK = 124,
    SAVE_STEP_CREATED = 125,
    SAVE_STEP_PRESENCE = 400,
    SAVE_STEP_PRESENCE_DONE = 401,
    SAVE_STEP_DONE = 500,
    SAVE_STEP_ACKNOWLEDGE = 501,
    SAVE_STEP_LEAVE = 600,
    SAVE_STEP_CLOSE = 601,
};

// Error codes the panel shows: a card result r as r - 1, and the screen's own.
enum : int32_t {
    SAVE_ERROR_NO_CARD = 1,
    SAVE_ERROR_UNFORMATTED = 4,
    SAVE_ERROR_NO_FILE = 5,
    SAVE_ERROR_CARD_FULL = 7,
    SAVE_ERROR_DAMAGED = 8,
    SAVE_ERROR_HEADER = 9,
    SAVE_ERROR_ICON = 10,
};

// The overlay's shared routines, in their slot order.
struct stgmcard_funcs_record {
    void (*stgmcard_load)();
    int32_t (*stgmcard_files_pending)();
    void (*stgmcard_free_buffers)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
};

struct save_screen_record {
    task_object task; // its step word is the leave reason: 0 finished, 1 cancelled
    int32_t mode;     // 1 load, 0 save
    uint32_t area;
    uint32_t place;
    int32_t depth;
    int32_t frame_counter;
    int32_t toggle;
    int32_t scroll; // the backdrop's offset, 0 to 95
};
static_assert(offsetof(save_screen_record, mode) == sizeof(task_object));

enum : int32_t { SAVE_MODE_SAVE = 0, SAVE_MODE_LOAD = 1, SAVE_LEAVE_FINISHED = 0, SAVE_LEAVE_CANCELLED = 1 };

// Its sub-state is the step's state and its step word the stored next state, written together.
struct save_panel_record {
    task_object task;
    save_screen_record* screen;
    int32_t channel; // 0 card 1, 1 card 2
    int32_t result;  // the last card result, or the error code being shown
    save_system_block block;
    int32_t choice; // of the two lines
    slide_record slide;
    int32_t card_icon, button_prompt, empty_shown;
    int32_t title_cleared;
    int32_t prompt_frame, prompt_mark;
    int32_t icon_frame; // the icon frame being written while the file is made
    void (*panel_refresh_list)(save_panel_record* panel);
    void (*panel_close)(save_panel_record* panel);
};

// The slot chooser: three boxes with the first member's portrait, the frame around the
// selected one and its caption; opened and closed in two parts, each leaving a mark.
enum : int32_t {
    CHOOSER_MARK_NONE = 0,
    CHOOSER_MARK_TITLE_OPENED = 1,
    CHOOSER_MARK_BOXES_OPENED = 2,
    CHOOSER_MARK_BOXES_CLOSED = 3,
};
struct save_window_record {
    task_object task;
    save_panel_record* panel;
    int32_t mark;
    int32_t input; // 1 while Left and Right move the cursor
    slide_record title_slide, boxes_slide, frame_slide;
    int32_t closing; // 1 title bar then, 2 boxes first
    int32_t caption_slot; // the slot the caption names, -1 for none
    int32_t arrow_offset, arrow_step, arrow_clock; // the arrow beside the selection: 0 to 10 and back
};

// The selected slot's summary, or the fixed labels while the slot is empty.
struct save_slot_list_record {
    task_object task;
    save_panel_record* panel;
    int32_t active;
    int32_t shown_slot; // -1 until drawn
};

enum : int32_t { MODEL_IDLE = 0, MODEL_SPIN = 1, MODEL_SETTLE = 2, MODEL_SETTLE_FRAMES = 20 };
// The card model: a thin card turning about its upright axis, its face in colour set 0, its back
// in set 1 and its edges darker.
struct save_model_record {
    task_object task;
    int32_t mode;
    int32_t frames, counter;
    int32_t settled;
    int32_t shown;
    int32_t angle, speed;
    int32_t x, y;
    uint8_t colours[2][3];
    void (*model_start)(save_model_record* model, int32_t mode, int32_t frames);
    void (*model_reset)(save_model_record* model);
};

extern stgmcard_funcs_record stgmcard_screen_funcs;
// The disc's tables: the field maps' areas and the card icon's frames and palette.
extern save_map_area_row save_map_area_table[SAVE_MAP_AREA_ROWS];
extern save_icon_data save_icon_frames;
// The icon frames the card header announces (1 to 3).
extern int32_t save_icon_frame_count;
extern uint32_t save_place_table[SAVE_PLACES];
// The screen-wide words: the selected, previous and last-saved slots and the two buffers.
extern int32_t save_selected_slot, save_previous_slot, save_last_slot;
extern uint8_t* save_system_buffer;
extern uint8_t* save_slot_buffer;

task_object* stgmcard_entry();
void stgmcard_scene(task_object* task, void* work);
task_object* save_screen_new();
void save_screen_task(task_object* task, void* work);
void stgmcard_load();
int32_t stgmcard_files_pending();
void stgmcard_free_buffers();
// The slide whose frame count follows the fast-transitions setting.
void stgmcard_slide_start(slide_record* slide, int32_t from, int32_t to, int32_t frames);
task_object* save_panel_new(save_screen_record* screen);
void save_panel_task(task_object* task, void* work);
void save_panel_step(save_panel_record* panel);
task_object* save_window_new(save_panel_record* panel);
void save_window_task(task_object* task, void* work);
task_object* save_slot_list_new(save_panel_record* panel);
void save_slot_list_task(task_object* task, void* work);
task_object* save_model_new();
void save_model_task(task_object* task, void* work);
