// The lab's stage: its entry and scene, the lab's main task that opens the lab menu and the
// screen chosen in it over the scrolling background, the overlay's files and table of screen
// routines, its tables (base species, panel labels, idle frames, species pictures) and the
// party's compaction. Not the menu and the screens themselves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"
#include "src/screens/window_frame.h"

enum : int32_t {
    LAB_LAYER_KEY = 0x1000,
    LAB_CREATURES = 8,
    LAB_PARTY_PLACES = 3,
    LAB_PLACE_MENU = 0,
    LAB_PLACE_SCREEN = 1,
    LAB_PLACE_FADE = 2,
    LAB_PLACES = 3,
    LAB_TEXT_FILES = 5,
    LAB_TEXT_FILE = 57,             // + records_language: the lab's texts
    LAB_SPECIES_NAME_FILE = 78,     // + records_language
    LAB_SPECIES_TEXT_FILE = 71,     // + records_language
    LAB_TECHNIQUE_NAME_FILE = 162,  // + records_language
    LAB_TECHNIQUE_TEXT_FILE = 155,  // + records_language
    LAB_SHEET_FILE = 0x2C5,         // entry 0: the frames, entry 1: the species pictures
    LAB_IMAGE_FILE = 0x2C6,         // entries 0 and 2: the pictures' strips
    LAB_WINDOW_FILE = 646,          // entry 0: the technique icons
    LAB_SHEET_X = 640,
    LAB_SHEET_Y = 256,
    LAB_BACKGROUND_FRAME = 55,
    LAB_BACKGROUND_PERIOD = 96,
    LAB_SPECIES = 52,
    LAB_STAT_LABELS = 11,
    LAB_IDLE_FRAMES = 7,
    LAB_SCREENS = 3,
    LAB_FADE_FRAMES = 30,
    LAB_FADE_DEPTH = 6,
};

// The lab's pad actions and sounds.
enum : int32_t {
    LAB_ACTION_UP = 4,
    LAB_ACTION_RIGHT = 5,
    LAB_ACTION_DOWN = 6,
    LAB_ACTION_LEFT = 7,
    LAB_ACTION_L1 = 10,
    LAB_ACTION_R1 = 11,
    LAB_ACTION_TRIANGLE = 12,
    LAB_ACTION_CONFIRM = 13,
    LAB_ACTION_CANCEL = 14,
};
enum : uint32_t {
    LAB_SOUND_CURSOR = 0x8004513E,
    LAB_SOUND_CONFIRM = 0x8004503C,
    LAB_SOUND_CANCEL = 0x800450BD,
    LAB_SOUND_LIST_MOVE = 0x4001B,
    LAB_SOUND_LIST_CONFIRM = 0x4001C,
};

struct lab_task_record {
    task_object task;
    int32_t layer_key;
    int32_t background_offset; // 0 to 95
    int32_t frame_toggle;      // the background moves every second frame
    int32_t party_places;      // 3
    int32_t party_count;
    int32_t selected_place; // the lab menu picker's party place, 0 to 2
    // For the screens: 1 when the lab menu was in its running state and took the call.
    int32_t (*lab_menu_call_reopen)(lab_task_record* lab);
    int32_t (*lab_menu_call_close)(lab_task_record* lab);
    int32_t (*lab_menu_idle)(lab_task_record* lab);
    void (*lab_party_compact)(lab_task_record* lab);
    void (*lab_leave)(lab_task_record* lab);
};
static_assert(offsetof(lab_task_record, layer_key) == sizeof(task_object));
static_assert(offsetof(lab_task_record, selected_place) == sizeof(task_object) + 20);

using lab_screen_new_fn = task_object* (*)(lab_task_record* lab);

// A row of the species table: the picture's frame in entry 1 of file 0x2C5 and the value that
// only lab_species_value returns come from the disc.
struct lab_species_row {
    int16_t species, picture, value;
};
static_assert(sizeof(lab_species_row) == 6);

// A place of the creature panels: a text entry (-1 none) and where it stands.
struct lab_stat_label {
    int32_t entry, x, y;
};
static_assert(sizeof(lab_stat_label) == 12);

struct stgvxlab_screen_funcs_record {
    void (*lab_load_files)();
    int32_t (*lab_files_pending)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
    int32_t (*lab_species_picture)(int32_t species);
    int32_t (*lab_species_value)(int32_t species);
};
extern stgvxlab_screen_funcs_record stgvxlab_screen_funcs;

extern int32_t lab_base_species[LAB_CREATURES];
extern int32_t lab_stat_order[8];
extern lab_species_row lab_species_table[LAB_SPECIES + 1];
extern lab_stat_label lab_stat_labels[LAB_STAT_LABELS];
extern int32_t lab_idle_frames[LAB_CREATURES][LAB_IDLE_FRAMES];
extern lab_screen_new_fn lab_screen_table[LAB_SCREENS];

task_object* stgvxlab_entry();
void stgvxlab_scene(task_object* task, void* work);
task_object* lab_task_new();
void lab_task(task_object* task, void* work);
void lab_load_files();
int32_t lab_files_pending();
int32_t lab_species_picture(int32_t species);
int32_t lab_species_value(int32_t species);
// The lab's fade: always on the lab's layer at depth 6.
task_object* lab_fade_new();

// The party's members moved to the front in their order, the emptied places -1; the count of
// members goes to the lab task.
void lab_party_compact(lab_task_record* lab);
int32_t lab_menu_call_reopen(lab_task_record* lab);
int32_t lab_menu_call_close(lab_task_record* lab);
int32_t lab_menu_idle(lab_task_record* lab);
void lab_leave(lab_task_record* lab);

// The next frame of the creature's idle animation after frame index k (back to 0 after its
// last frame), and the frame at index k.
int32_t lab_idle_next(int32_t creature, int32_t k);
int32_t lab_idle_frame(int32_t creature, int32_t k);

// A frame of entry 0 (the frames) or 1 (the species pictures) of file 0x2C5 on the lab's layer.
void lab_frame_draw(int32_t entry, int32_t frame, int32_t x, int32_t y, int32_t depth);
// A panel's frame: the game's message-window frame round the box on the lab's layer at depth, in
// the palette row, as the panel's animation opens it (narrowed about the box's middle). The lab's
// own frames of its panels are not known.
void lab_panel_draw(const window_anim& panel, const screen_box& box, int32_t depth, int32_t palette_row = 0);
// The creature's idle animation frame at index k, at (x, y); nothing for a creature outside 0 to 7.
void lab_idle_draw(int32_t creature, int32_t k, int32_t x, int32_t y, int32_t depth);

// Sub-state changes that keep the task's step, which the lab's screens carry from the
// sub-state that chose to the ones that act on the choice.
void lab_next_substate(task_object* task);
void lab_go(task_object* task, int32_t substate);

// The lab's text files, each loaded or null.
const uint8_t* lab_texts();
const uint8_t* lab_species_names();
const uint8_t* lab_species_texts();
const uint8_t* lab_technique_names();
const uint8_t* lab_technique_texts();
