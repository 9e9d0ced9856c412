// The card shop's windows and pictures, shared by its screens: opening, showing and hiding the
// message windows in a task's places, the overlay's sprite sheet, and the ten windows of a
// card's information with what they show.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/message.h"
#include "src/main/task.h"

enum : int32_t {
    CARD_SHOP_LAYER_KEY = 4096,
    CARD_SHOP_TEXT_FILE = 50,      // plus the language: the shop's messages
    CARD_SHOP_GREETING_FILE = 148, // plus the language
    CARD_SHOP_ITEM_FILE = 106,     // plus the language: item names
    CARD_SHOP_CARD_NAME_FILE = 22, // plus the language
    CARD_SHOP_CARD_TEXT_FILE = 29, // plus the language: the cards' descriptions
    CARD_SHOP_SHEET_FILE = 1602,   // entry 0: the picture of the shop's frames
    CARD_SHOP_SHEET_X = 640,
    CARD_SHOP_SHEET_Y = 0,
    CARD_SHOP_FRAMES_FILE = 1598, // entry 0: the frames on that picture
    CARD_SHOP_ANIM_FRAMES = 10,
    CARD_SHOP_ENTRY_LABEL = 8, // the label before a count or byte 5
    CARD_SHOP_ENTRY_LABEL_1 = 17,
    CARD_SHOP_ENTRY_LABEL_2 = 18,
};

// The shop's sounds and pad actions.
enum : uint32_t {
    CARD_SHOP_SOUND_MOVE = 0x4001B,
    CARD_SHOP_SOUND_CONFIRM = 0x4001C,
    CARD_SHOP_SOUND_CANCEL = 0x800450BD,
    CARD_SHOP_SOUND_ITEM_MOVE = 0x8004513E,
    CARD_SHOP_SOUND_ITEM_CONFIRM = 0x8004503C,
};
enum : int32_t {
    CARD_SHOP_ACTION_UP = 4,
    CARD_SHOP_ACTION_RIGHT = 5,
    CARD_SHOP_ACTION_DOWN = 6,
    CARD_SHOP_ACTION_LEFT = 7,
    CARD_SHOP_ACTION_PAGE_BACK = 10,
    CARD_SHOP_ACTION_PAGE_ON = 11,
    CARD_SHOP_ACTION_CONFIRM = 13,
    CARD_SHOP_ACTION_CANCEL = 14,
};

// The windows of a card's information, from its first place.
enum : int32_t {
    CARD_TEXT_NAME = 0,
    CARD_TEXT_LABEL_5 = 1,
    CARD_TEXT_BYTE_5 = 2,
    CARD_TEXT_LABEL_OWNED = 3,
    CARD_TEXT_OWNED = 4,
    CARD_TEXT_DESCRIPTION = 5,
    CARD_TEXT_LABEL_1 = 6,
    CARD_TEXT_BYTE_1 = 7,
    CARD_TEXT_LABEL_2 = 8,
    CARD_TEXT_BYTE_2 = 9,
    CARD_TEXTS = 10,
};

message_window* card_shop_window(task_object* task, int32_t n);
message_cursor* card_shop_cursor(task_object* task, int32_t n);
void card_shop_window_open(task_object* task, int32_t n, int32_t glyph_set, int32_t x, int32_t y);
// A cursor at the depth, hidden.
void card_shop_cursor_open(task_object* task, int32_t n, int32_t depth, int32_t x, int32_t y);
// Entry of the text file (plus the language), shown.
void card_shop_entry_show(task_object* task, int32_t n, int32_t file, int32_t entry);
void card_shop_number_show(task_object* task, int32_t n, int32_t value);
void card_shop_window_hide(task_object* task, int32_t n);
void card_shop_windows_hide(task_object* task, int32_t first, int32_t count);
void card_shop_cursor_show(task_object* task, int32_t n, int32_t show);
// On a confirm press, plays its sound and moves the task to substate 10; on a cancel press,
// plays its sound and moves it to substate 50.
void card_shop_confirm_or_cancel(task_object* task);

// The sprite object the shop draws its sheet's frames and the pack icons with.
extern sprite_object card_shop_sprite;

// Draws frame n of the sheet on the shop's layer at the depth, with the palette row, scaled
// about the pivot.
void card_shop_sheet_draw(int32_t n, int32_t x, int32_t y, int32_t depth, int32_t palette_row = 0,
                          int32_t scale_x = 4096, int32_t scale_y = 4096, int32_t pivot_x = 0, int32_t pivot_y = 0);

// The ten windows of a card's information from place first.
void card_shop_card_windows(task_object* task, int32_t first);
// Shows the card's name, owned count, and byte 5 with the values or the description by its
// class; a number that is no card number hides them all, a card without data shows its name
// and owned count only. show 0 hides them.
void card_shop_card_texts(task_object* task, int32_t first, int32_t card, int32_t show);
// The frames around a card's information: its type icon and boxes, values or description.
void card_shop_card_frames(int32_t card, int32_t depth);
