// The two screens the executable opens over the field map: the field menu that START opens (its
// options beside the three party panels; the status stage shows it again) and the inn, where
// the party rests for a price. Not the status screens themselves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/main/task.h"

// The pad actions and sounds both screens answer with.
enum : int32_t {
    FIELDSCREEN_ACTION_UP = 4,
    FIELDSCREEN_ACTION_DOWN = 6,
    FIELDSCREEN_ACTION_CONFIRM = 13,
    FIELDSCREEN_ACTION_CANCEL = 14,
    FIELDSCREEN_SOUND_CURSOR = (int32_t)0x8004513E,
    FIELDSCREEN_SOUND_CONFIRM = (int32_t)0x8004503C,
    FIELDSCREEN_SOUND_CANCEL = (int32_t)0x800450BD,
};

enum : int32_t {
    FIELDMENU_PLACES = 44,
    FIELDMENU_PLACE_TITLE = 0,
    FIELDMENU_PLACE_MONEY_LABEL = 1,
    FIELDMENU_PLACE_MONEY = 2,
    FIELDMENU_PLACE_OPTIONS = 3, // to 9
    FIELDMENU_PLACE_CURSOR = 10,
    FIELDMENU_PLACE_PANELS = 11, // 11 windows per party panel
    FIELDMENU_PANEL_WINDOWS = 11,
    FIELDMENU_PANEL_VALUES = 5,
    FIELDMENU_OPTIONS_MAX = 7,
    FIELDMENU_STATUS_MAP = 0x1000, // the status stage, where the menu is shown again
    FIELDMENU_LAST_FULL_MAP = 0x2D6, // above it option 2 is greyed
    FIELDMENU_EXTRA_ITEM = 402,  // held in the bag, it adds the sixth option
    FIELDMENU_LEAVING = 2,       // the state that darkens the backdrop and changes the scene
    FIELDMENU_TEXT_FILE = 176,   // + records_language
    FIELDMENU_SAVE_TEXT_FILE = 120, // + records_language: the global-save option's text
    FIELDSCREEN_PLACES = 8,
    FIELDSCREEN_PLACE_FADE = 0,
    FIELDSCREEN_PLACE_CURSOR = 7,
    FIELDSCREEN_INNS = 22, // 21 rows and the end record
    FIELDSCREEN_TEXT_FILE = 92, // + records_language
    FIELDSCREEN_DARK_TIME = 240, // clock units the screen stays dark from the payment
};

// The field menu. The three animations open the party panels, the option list and the title.
struct fieldmenu_record {
    task_object task;
    int32_t layer_key;
    int32_t ot_entry;
    int32_t cursor;
    int32_t option_count;
    int32_t extra_option; // the bag holds item 402
    int32_t option2_enabled;
    int32_t fade_step; // the palette row step of the darkening backdrop sprite
    int32_t clock_mark;
    window_anim anims[3];
    int32_t anim_running[3];
    int32_t ends_here;   // noted on closing: the menu ends instead of changing the scene
    int32_t save_option; // 1 when the global-save option is offered (the last one)
    const uint8_t* bank; // the window graphics
    sprite_object sprite;
};
static_assert(offsetof(fieldmenu_record, layer_key) == sizeof(task_object));
static_assert(offsetof(fieldmenu_record, anims) == sizeof(task_object) + 32);

// A row of the inn table: map 0 ends the table and serves every map not in it.
struct fieldscreen_inn {
    int32_t map;
    int16_t name_entry;
    int16_t price; // per creature
};
static_assert(sizeof(fieldscreen_inn) == 8);

// The inn. Animation A opens the name and money panel, B the question, C the message panel.
struct fieldscreen_record {
    task_object task;
    int32_t layer_key;
    int32_t ot_entry;
    int32_t inn; // the row of the inn table
    int32_t cursor; // 0 yes, 1 no
    int32_t party_count;
    window_anim anims[3];
    int32_t clock_mark;
    int32_t shortage;    // the question closes for the shortage message, not for good
    uint32_t kept_sound; // the music playing when the payment began
    const uint8_t* bank;
    sprite_object sprite;
};
static_assert(offsetof(fieldscreen_record, anims) == sizeof(task_object) + 20);

extern const fieldscreen_inn fieldscreen_inns[FIELDSCREEN_INNS];

struct message_window;
// Makes the screen's sprite current, bound to its layer's entry, palette row 0; false while
// the window graphics or the layer are missing (nothing to draw with).
bool fieldscreen_begin_drawing(sprite_object* sprite, const uint8_t* bank, int32_t layer_key, int32_t ot_entry);
// Shows the party's money right-aligned in the window.
void fieldscreen_show_money(message_window* money);

task_object* fieldmenu_open(int32_t layer_key, int32_t cursor);
void fieldmenu_task(task_object* task, void* work);
// Fills party panel slot (0 to 2) from the party member in that slot.
void fieldmenu_party_panel(fieldmenu_record* menu, int32_t slot);

task_object* fieldscreen_open(int32_t layer_key);
void fieldscreen_main(task_object* task, void* work);
void fieldscreen_task(fieldscreen_record* inn);
// The row of the inn table for the map: its own, else the end record.
int32_t fieldscreen_find_inn(int32_t map);
