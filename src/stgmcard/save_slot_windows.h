// The memory-card screen's slot chooser, slot list and card model, and what the screen's
// tasks share: its text and sprite files, its drawing slots and its sounds.
#pragma once
#include <cstdint>

#include "src/stgmcard/stgmcard_80082DC8.h"

struct sprite_object;
struct message_window;

enum : int32_t {
    SAVE_IMAGE_X = 640,
    SAVE_IMAGE_Y = 0,
    // Ordering-table slots of the screen's layer: higher slots are drawn first.
    SAVE_SLOT_BACKDROP = 3,
    SAVE_SLOT_PANEL = 2,
    SAVE_SLOT_WINDOWS = 1,
};

enum : uint32_t {
    SAVE_SOUND_CURSOR = 0x8004513E,
    SAVE_SOUND_CONFIRM = 0x8004503C,
    SAVE_SOUND_BACK = 0x800450BD,
    SAVE_SOUND_ACKNOWLEDGE = 0x4001C,
    SAVE_SOUND_SLOT = 0x4001B,
};

// The message file of the language, and the sprite description of file 669 (null when the
// file cache cannot read it).
const uint8_t* save_messages();
const uint8_t* save_sprites();
// A sprite object on the screen's layer at slot, on the screen's picture.
void save_sprite_begin(sprite_object* s, int32_t slot);
// A window's text emptied and hidden; a text in the game's codes shown (none: nothing), or an
// entry of a text table (one the table lacks shows nothing).
void save_text_clear(message_window* w);
void save_text_show(message_window* w, const uint8_t* text);
void save_text_entry(message_window* w, const uint8_t* table, int32_t entry);

// The chooser: busy while one of its parts moves.
bool save_window_busy(const save_window_record* c);
// Starts a new opening (its mark back to none); the panel then opens the title bar and the
// boxes in turn.
void save_window_open(save_window_record* c);
void save_window_open_title(save_window_record* c);
void save_window_open_boxes(save_window_record* c);
void save_window_close(save_window_record* c);
void save_window_set_cursor(save_window_record* c, int32_t slot);
void save_window_set_input(save_window_record* c, int32_t on);
// The portrait frame of a party member's code (3 to 10), -1 for any other code.
int32_t save_portrait_frame(int32_t code);
