// The training stage: its entry and scene, the training task with its step machine (the member
// choice, the training menu, the course, the run and leaving), the status panel's texts, the
// drawing, and the overlay's table of screen routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"
#include "src/screens/window_frame.h"

struct training_anim_record;
struct training_menu_entry_record;

enum : int32_t {
    TRAINING_LAYER = 0x1000,
    TRAINING_VIEW_LAYER = 0x1001, // the picture window over the view
    TRAINING_TOP_LAYER = 0x1002,  // the run's questions
    TRAINING_SLOT = 6,
    TRAINING_PLACES = 32,
    TRAINING_PLACE_TITLE = 26,
    TRAINING_PLACE_MESSAGE = 27,
    TRAINING_PLACE_MENU = 28,
    TRAINING_PLACE_COURSE = 29,
    TRAINING_PLACE_RUN = 30,
    TRAINING_PLACE_FADE = 31,
    TRAINING_PANEL_WINDOWS = 26,
    TRAINING_ANIMS = 7,
    TRAINING_MEMBERS = 3,
    TRAINING_PACKET_BYTES = 0x14000, // each of the screen's two primitive buffers
    TRAINING_TEXT_FILE = 267, // + records_language
    TRAINING_PICTURE_FILE = 0x28D,
    TRAINING_SHEET_FILE = 0x28C, // entry 3: the frames of the screen
    TRAINING_ICON_FILE = 646,
    TRAINING_SOUND_BANK = 33,
    TRAINING_MUSIC = 0x60840002,
    TRAINING_MAP_STAGE = 0x0A00,
};

// The training screen's sounds and pad actions.
enum : uint32_t {
    TRAINING_SOUND_CURSOR = 0x8004513E,
    TRAINING_SOUND_CONFIRM = 0x8004503C,
    TRAINING_SOUND_CANCEL = 0x800450BD,
    TRAINING_SOUND_LIST_MOVE = 0x4001B,
    TRAINING_SOUND_LIST_CONFIRM = 0x4001C,
};
enum : int32_t {
    TRAINING_ACTION_UP = 4,
    TRAINING_ACTION_RIGHT = 5,
    TRAINING_ACTION_DOWN = 6,
    TRAINING_ACTION_LEFT = 7,
    TRAINING_ACTION_L1 = 10,
    TRAINING_ACTION_R1 = 11,
    TRAINING_ACTION_CONFIRM = 13,
    TRAINING_ACTION_CANCEL = 14,
};

struct training_task_record {
    task_object task;
    void (*training_show_result_stats)(task_object* task, const int16_t* snapshot);
    int32_t layer_key, slot;
    int32_t background_frame;
    int32_t scroll, scroll_toggle;
    int32_t member_count, member;
    int32_t marker_shown;
    int32_t training;
    int32_t course;
    int32_t icon_index[TRAINING_MEMBERS], icon_clock[TRAINING_MEMBERS]; // each member's walking icon
    int32_t marker_frame, marker_clock; // the marker's palette row, 0 to 3
    window_anim anims[TRAINING_ANIMS];
};
static_assert(offsetof(training_task_record, training_show_result_stats) == sizeof(task_object));

// The overlay's table of its screen routines, in slot order.
struct stgtrain_screen_funcs_record {
    void (*training_load)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
    void (*training_anim_load)(int32_t id);
    const uint8_t* (*training_anim_loaded)();
    int32_t (*training_anim_load_state)();
    training_anim_record* (*training_anim_parse)(int32_t r);
    int32_t (*training_anim_upload)(training_anim_record* record, int32_t x, int32_t y, int32_t clut_x, int32_t clut_y);
    int32_t (*training_anim_file_of)(int32_t id);
    int32_t (*training_anim_origin_of)(int32_t id);
    int32_t (*training_anim_behind_of)(int32_t id);
    const uint8_t* (*training_anim_cell_set)(const training_anim_record* record);
    int32_t (*training_anim_parameter)(const training_anim_record* record);
    uint32_t (*training_anim_unread)(const training_anim_record* record);
    const uint8_t* (*training_anim_animation)(const training_anim_record* record, int32_t n);
    const training_menu_entry_record* (*training_menu_row)(int32_t row, int32_t* count);
    const training_menu_entry_record* (*training_menu_entry)(int32_t row, int32_t id);
};
extern stgtrain_screen_funcs_record stgtrain_screen_funcs;

task_object* stgtrain_entry();
void stgtrain_scene(task_object* task, void* work);
task_object* training_task_new();
void training_task(task_object* task, void* work);
void training_load();
// The background frame of file 0x28C entry 3 for the map the screen was opened from.
int32_t training_background_frame(int32_t previous_map);

// The training text file, or null while it is not loaded.
const uint8_t* training_texts();
// The creature of the chosen party slot.
int32_t training_creature(const training_task_record* t);
void training_show_header(training_task_record* t);
void training_show_stats(training_task_record* t);
void training_show_points(training_task_record* t);
void training_show_result_stats(task_object* task, const int16_t* snapshot);
// Opens a hidden message window of the glyph set at (x, y) into the task's place n.
task_object* training_window_open(task_object* task, int32_t n, int32_t layer_key, int32_t set, int32_t x, int32_t y);
// Shows entry k of the training texts in the window of place n; hides it.
void training_window_entry(task_object* task, int32_t n, int32_t k);
void training_window_hide(task_object* task, int32_t n);
// Whether none of the listed window animations still runs.
bool training_anims_idle(const window_anim* anims, std::initializer_list<int32_t> ns);
// Draws the game's message-window frame round the box in the training layer at depth, as its
// window animation opens it (narrowed about the box's middle); the screens' window frames, whose
// own frames in file 0x28C entry 3 are not known.
void training_frame_draw(const window_anim& anim, const screen_box& box, int32_t depth = TRAINING_SLOT);
// Draws frame n of the window sprite bank (file 646 entry 0, on the picture at (320, 0)) in the
// training layer at depth, with the palette row.
void training_icon_draw(int32_t frame, int32_t x, int32_t y, int32_t palette_row = 0, int32_t depth = TRAINING_SLOT);
