// The battle's captions: a task with two message windows at the bottom of the screen that tells
// one event, by caption kind and up to three argument words, page by page until CIRCLE (or the
// skip-dialogues mod) lets it go on. Its code is in fightstg_80098924.cpp.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_CAPTION_PLACES = 2, // 0 the upper window, 1 the lower one
    BATTLE_CAPTION_ARGS = 3,
    BATTLE_CAPTION_PAGES = 9,
    BATTLE_CAPTION_KINDS = 22, // kinds 1 to 22; 0 and any other compose nothing
    BATTLE_CAPTION_LAYER = 0x1005,
    BATTLE_CAPTION_OPEN_DELAY = 3, // clock units between the openings of the two windows
    BATTLE_CAPTION_TIMED = 20,     // a timed page closes once more units than this have passed
    BATTLE_CAPTION_CONFIRM = 0x2000,
    BATTLE_CAPTION_SOUND = 0x4001C,
    // Text files, each + records_language.
    BATTLE_CAPTION_MESSAGES = 127,
    BATTLE_CAPTION_SPECIES_NAMES = 78,
    BATTLE_CAPTION_TECHNIQUE_NAMES = 162,
    BATTLE_CAPTION_ITEM_NAMES = 106,
};

// The caption's sub-states.
enum : int32_t {
    CAPTION_WAIT_START = 0,
    CAPTION_OPEN = 1,
    CAPTION_OPENING = 2,
    CAPTION_PROMPT = 3,
    CAPTION_TIMED = 4,
};

struct battle_caption;
using battle_caption_start_fn = void (*)(battle_caption* caption, int32_t kind, const int32_t* args);
using battle_caption_timed_fn = void (*)(battle_caption* caption);

struct battle_caption {
    task_object task;
    battle_caption_start_fn start;
    battle_caption_timed_fn show_timed; // the page closes by itself
    // The kind of each page after the first: the page index advances as a page is finished and
    // 0 there ends the caption; kinds 10 and 20 write their follow-up kind and its words here.
    int32_t pages[BATTLE_CAPTION_PAGES];
    int32_t started;
    int32_t window_index; // being opened
    int32_t window_count; // of the current page, 1 or 2
    int32_t open_delay;
    int32_t open_time; // gfx_clock when the current window was opened
    int32_t page_index;
    int32_t prompt_frame; // 0 to 4
    int32_t prompt_time;  // gfx_clock of the last frame change
    int32_t prompt_shown; // the page waits for the button and the arrow is drawn
    int32_t names[3];     // kind 9: the fighters named
    int32_t name_count;
    sprite_object sprite;
};

// A caption task with its two method slots filled.
battle_caption* battle_caption_new();
// A new caption put in a task place and started at once with a kind and its argument words.
void battle_caption_show(task_object** place, int32_t kind, const int32_t* args);
// The same with the three argument words a, b, c written first into args, the caller's own
// words, which the caption keeps reading while it shows.
inline void battle_caption_show_words(task_object** place, int32_t kind, int32_t* args, int32_t a, int32_t b, int32_t c) {
    args[0] = a;
    args[1] = b;
    args[2] = c;
    battle_caption_show(place, kind, args);
}
void battle_caption_task(task_object* task, void* work);
// The same steps without the drawing; nothing creates it.
void battle_caption_task2(task_object* task, void* work);
// Composes the page of a kind from the argument words and arms the caption.
void battle_caption_start(battle_caption* caption, int32_t kind, const int32_t* args);
// The page closes by itself after its time, or at a new press of CIRCLE.
void battle_caption_show_timed(battle_caption* caption);
void battle_caption_draw(battle_caption* caption);
// The prompt arrow at the bottom right on the current sprite object and layer, its frame (0 to 4)
// stepped every few clock units; the palette row is 0 again afterwards.
void battle_caption_prompt(int32_t* frame, int32_t* time);
// Writes the name of a side's fighter into the upper window as its text parameter 1.
void battle_caption_name(battle_caption* caption, int32_t side, int32_t index);
// Kind 9: keeps the fighters of a side that meet a condition, in slot order, with their count.
void battle_caption_select(battle_caption* caption, int32_t side, int32_t condition);
// Kind 9: the collected names and the condition's text.
void battle_caption_list(battle_caption* caption, int32_t side, int32_t condition, int32_t number);
