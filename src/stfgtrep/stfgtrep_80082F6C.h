// STFGTREP, the battle report: its entry and scene, the report task that hands out the battle's
// experience, money and dropped item and walks the member panels through their growth, the
// overlay's files and its table of screen routines.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/message.h"
#include "src/main/task.h"
#include "src/screens/slide.h"
#include "src/stfgtrep/stfgtrep_80088000.h"

enum : int32_t {
    FIGHT_REPORT_LAYER_KEY = 0x1000,
    FIGHT_REPORT_BASE_SLOT = 7,
    FIGHT_REPORT_PLACES = 7,
    FIGHT_REPORT_PLACE_EXP_NUMBER = 0,
    FIGHT_REPORT_PLACE_EXP_LABEL = 1,
    FIGHT_REPORT_PLACE_DIALOG = 2,
    FIGHT_REPORT_PLACE_PANELS = 3, // + party slot
    FIGHT_REPORT_PLACE_FADE = 6,
    FIGHT_REPORT_TEXT_FILE = 85,         // + records_language
    FIGHT_REPORT_SPECIES_NAME_FILE = 78, // + records_language
    FIGHT_REPORT_ITEM_NAME_FILE = 106,   // + records_language
    FIGHT_REPORT_TECHNIQUE_NAME_FILE = 162, // + records_language
    FIGHT_REPORT_SHEET_FILE = 0x79F,     // entry 0: the sprite description of the report's frames
    FIGHT_REPORT_PICTURE_FILE = 0x7A0,   // entry 0: their picture, at (640, 0)
    FIGHT_REPORT_SHEET_X = 640,
    FIGHT_REPORT_SHEET_Y = 0,
    FIGHT_REPORT_CURSOR_FILE = 646,      // entry 0: the continue cursor, its picture at (320, 0)
    FIGHT_REPORT_EXPERIENCE_ITEM = 321,  // worn: a fifth more experience
    FIGHT_REPORT_MONEY_ITEM = 322,       // worn: a fifth more money
    FIGHT_REPORT_MONEY_MOST = 9999999,
    FIGHT_REPORT_ITEM_COUNT_MOST = 99,
    FIGHT_REPORT_LIST_CONFIRM_SOUND = 0x4001C,
    FIGHT_REPORT_CONFIRM_ACTION = 13,
};

// The battle's results as the battle leaves them (records_battle_results).
enum : int32_t {
    RESULTS_REWARD = 0,
    RESULTS_ITEM = 2,
    RESULTS_MONEY_SLOT = 4,
    RESULTS_MEMBERS = 6, // + 4 x slot: took part; + 1 + k: fought in set skill k
};

struct fight_report_record {
    task_object task;
    int32_t layer_key;
    int32_t base_slot;
    int32_t background; // 0 to 95
    int32_t half_rate;
    int32_t member_count;
    int32_t experience[3];
    int32_t skills_used;
    int32_t continue_cursor;
    int32_t cursor_stamp;
    int32_t cursor_palette; // 0 to 4
    window_anim header;
    window_anim bottom;
};
static_assert(offsetof(fight_report_record, layer_key) == sizeof(task_object));

// The overlay's table of its screen routines, in slot order.
struct stfgtrep_screen_funcs_record {
    void (*fight_report_load)();
    int32_t (*fight_report_loading)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
    int32_t (*fight_report_add_experience)(int32_t creature, int32_t gain);
    int32_t (*fight_report_new_skill)(int32_t creature);
    int32_t (*fight_report_skill_experience)(int32_t creature, int32_t skill, int32_t experience);
    int32_t (*fight_report_skill_techniques)(int32_t creature, int32_t skill);
    int32_t (*fight_report_skill_marks)(int32_t creature, int32_t skill);
    int32_t (*fight_report_skill_gain)(int32_t creature, int32_t skill, int32_t base, int32_t used);
};
extern stfgtrep_screen_funcs_record stfgtrep_screen_funcs;

task_object* stfgtrep_entry();
void stfgtrep_scene(task_object* task, void* work);
task_object* fight_report_new(int32_t layer_key, int32_t base_slot);
void fight_report_task(task_object* task, void* work);
void fight_report_load();
int32_t fight_report_loading();
void fight_report_step(fight_report_record* r);
void fight_report_draw(fight_report_record* r);

// The battle's results, read as the battle left them.
int32_t fight_report_results_i16(int32_t offset);
int32_t fight_report_took_part(int32_t slot);
int32_t fight_report_fought_in(int32_t slot, int32_t k);
// The battle's reward at the index, or a reward of zeros for an index outside the table.
fight_report_reward fight_report_reward_at(int32_t index);
// The loaded file of the language's files that begin at base.
const uint8_t* fight_report_file(int32_t base);
// The report's text file, loaded.
const uint8_t* fight_report_texts();
// The message window in place n of the task.
message_window* fight_report_window(task_object* task, int32_t n);
// Draws a frame of the sprite bank, whose picture lies at the image place, in the ordering slot
// of the layer with the key; nothing without the bank, the layer or a frame.
void fight_report_draw_sheet(int32_t layer_key, const uint8_t* bank, int32_t image_x, int32_t image_y, int32_t frame,
                             int32_t x, int32_t y, int32_t slot, int32_t palette, int32_t scale_x, int32_t scale_y,
                             int32_t pivot_x, int32_t pivot_y);
// A dialog that is not finished: a new press of confirm completes a printing page, or plays the
// list sound at a page's end, where the report's continue cursor otherwise shows.
void fight_report_dialog(fight_report_record* r, message_window* dialog);
