// The stage scripts' sprite tasks: looping sprites on the map layer that stand where a sprite
// record puts them (the field's transport finds the class-23 ones by position and plays their
// flame), the one-shot burst of object 852 and the sprite of object 838.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"

enum : int32_t {
    WSTAG_SPRITE_TASK_BYTES = 160,
    WSTAG_SPRITE_CLASS = 23,   // registered sprite tasks: kind and id hold x and y
    WSTAG_SPRITE_PLAYING = 2,  // the state whose flame plays once
    WSTAG_SPRITE_NO_IMAGE = 300, // a flame frame that shows nothing
    WSTAG_BURST_OBJECT = 852,
};

struct wstag310_sprite {
    task_object task;
    int32_t base_image;
    int32_t x, y; // map pixels
    frame_list_state palette, flame;
    // What is drawn this frame; image 0 is not drawn, and the second palette row stays 0.
    int16_t image1, palette1, image2, palette2;
};
static_assert(sizeof(wstag310_sprite) <= WSTAG_SPRITE_TASK_BYTES);

// The palette rows every sprite task cycles through.
extern const frame_list_entry wstag310_palette_list[];

void wstag310_sprite_task(task_object* task, void* work);
void wstag310_burst_task(task_object* task, void* work);
// A sprite task with its base image at (x, y): registered under cls, or plain when cls is 0.
wstag310_sprite* wstag310_sprite_new(int32_t cls, int32_t base_image, int32_t x, int32_t y);

// How a record's presence word is read: 0 always creates, and with late records 2 creates when
// game_mode is above 39.
enum wstag_presence : uint8_t { WSTAG_PRESENT_AT_0, WSTAG_PRESENT_LATE_AT_2 };
// A sprite task for each record of the current overlay's table that is present, into the stage
// task's child place first_place + the record's number; the place of another record stays empty.
// The records fill at most the places before the stage task's last (its event's); more are left
// out and logged. A table that is null creates nothing.
void wstag_sprite_records_create(task_object* stage, int32_t first_place, int32_t cls, wstag_presence presence);
// The same with the records' places ending before end_place (the first place of the stage task's
// other children).
void wstag_sprite_records_create_before(task_object* stage, int32_t first_place, int32_t end_place, int32_t cls,
                                        wstag_presence presence);

// The constructors of script objects 852 (the burst at (620, 252)) and 838 (a sprite at
// (271, 411) playing at once); both play sound 0x4001D.
task_object* wstag310_burst_new(int32_t id);
task_object* wstag311_object_838_new(int32_t id);
