// STQLTITL, the title stage: the entry and the scene that picks the sub-scene by the map's low
// byte (0x00 the title, 0x0D the notice, the others the movies), the title with its logo
// build-up, backdrop, press-start prompt, two-entry menu and fade, and the notice screen.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"
#include "src/screens/slide.h"

enum : int32_t {
    TITLE_LAYER_KEY = 0x1000,
    TITLE_SOUND_BANK = 71,
    TITLE_MUSIC = 0x611C0000,
    TITLE_LANGUAGES = 7,
    TITLE_SCRIPTS = 8,
    TITLE_SCRIPT_PAIRS = 64, // room for each backdrop script, its end marker included
    TITLE_SCRIPT_END = 255,
    TITLE_SCRIPT_NOTHING = 300, // a frame that draws nothing
    TITLE_BACKDROP_FILE = 0x0887,
    TITLE_FIELD_FILE = 358,
    TITLE_MOVIES = 14,
    NOTICE_FILE = 0x08A6,
    NOTICE_LAYER_KEY = 0x100,
    MAP_TITLE = 0x0E00,
    MAP_INTRO_JAPANESE = 0x0E01,
    MAP_INTRO = 0x0E02,
    MAP_NOTICE = 0x0E0D,
    MAP_NEW_GAME = 0x02D7,
    MAP_MEMORY_CARD = 0x0C00,
    TITLE_RESULT_NEW_GAME = 1,
    TITLE_RESULT_CONTINUE = 2,
    TITLE_RESULT_TIME_OUT = 3,
};

// The overlay's shared routines: the title calls only slot 0.
struct stqltitl_screen_funcs_record {
    void (*title_images_load)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
};

// One pair of an animation script.
struct title_script_pair {
    uint16_t frame;
    uint16_t duration;
};
static_assert(sizeof(title_script_pair) == 4);

struct title_script_cursor {
    int16_t index;
    int16_t left;
};

// A language's logo: its picture strips and sprite description entries.
struct title_logo_entries {
    int32_t strips;
    int32_t description;
};

struct title_load_record {
    task_object task;
    int32_t layer_key;
    int32_t slot;
};

struct title_task_record {
    task_object task;
    task_object* parent;
    int32_t ticks;
    int32_t result;
    int32_t layer_key;
    int32_t slot;
};

struct title_menu_record {
    task_object task;
    int16_t start_shown;
    int16_t result; // TITLE_RESULT_*, 0 none
    int16_t counter;
    int16_t split;
    uint8_t highlight_shown;
    uint8_t blink;
    int16_t cursor; // 0 new game, 1 continue, 2 press start
    int32_t item_x[2], item_y[2];
    int32_t layer_key;
    int32_t slot;
    void (*start)(task_object* task);
    void (*show_now)(task_object* task);
    int32_t (*get_result)(task_object* task);
};

// A slide or a glow of the logo.
struct title_sprite_record {
    task_object task;
    int32_t start_shown;
    int32_t counter;
    int32_t a; // x of a slide, palette row of a glow
    int32_t b; // y of a slide, shown flag of a glow
    int32_t layer_key;
    int32_t slot;
    void (*start)(task_object* task);
};

struct title_row_cursor {
    int16_t index;
    int16_t row;
    int32_t done;
};

struct title_shine_record {
    task_object task;
    int32_t start_shown;
    int32_t visible;
    title_row_cursor rows[2];
    int32_t layer_key;
    int32_t slot;
    void (*start)(task_object* task);
};

struct title_backdrop_record {
    task_object task;
    int32_t argument;
    title_script_cursor cursors[TITLE_SCRIPTS];
    int16_t positions[2][2]; // the two random places, x and y
    int32_t layer_key;
    int32_t slot;
    void (*start)(task_object* task);
};

struct title_fade_record {
    task_object task;
    int32_t done;
    int16_t level;
    int16_t counter;
    void (*start)(task_object* task);
    int32_t (*is_done)(task_object* task);
};

struct notice_record {
    task_object task;
    int16_t darkness; // the palette row
    int16_t timer;
};

extern stqltitl_screen_funcs_record stqltitl_screen_funcs;
// The eight backdrop scripts, each ended by a pair of frame 255; the game's data.
extern title_script_pair title_backdrop_scripts[TITLE_SCRIPTS][TITLE_SCRIPT_PAIRS];
extern title_logo_entries title_logo_table[TITLE_LANGUAGES];
// The logo description of the language, set by title_images_load.
extern int32_t title_logo_description;

task_object* stqltitl_entry();
void stqltitl_scene(task_object* task, void* work);
void title_images_load();
task_object* title_load_new();
task_object* title_task_new(task_object* parent);
task_object* title_menu_new(int32_t start_shown);
int32_t title_sequence(title_task_record* title);
int32_t title_start_game(title_task_record* title, task_object** places);
void title_menu_draw(title_menu_record* menu);
int32_t anim_script_step(title_script_cursor* cursor, const title_script_pair* script);
int32_t title_fade_level(int32_t n);
void title_fade_draw(int32_t level);
// The fade's routine: state 1 sub-state 1 darkens along title_fade_level for 30 frames.
void title_fade_task(task_object* task, void* work);
task_object* title_fade_new();
task_object* notice_scene_new();

