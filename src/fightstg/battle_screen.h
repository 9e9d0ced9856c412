// The battle's screen and images, which the battle and the battle viewer set up alike: the
// display with its seven drawing layers, and the images that go into video memory.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"

enum : int32_t {
    BATTLE_SCREEN_BUFFER_BYTES = 102400,
    BATTLE_LAYER_FIRST = 0x1000,
    BATTLE_LAYERS = 7,
    BATTLE_IMAGES = 5, // the image file's image and palette, then four sheets
};

// The display and the layers 0x1000 to 0x1006; the last one's call list holds top_list calls.
void battle_screen_build(int32_t top_list);
// The file of image n (0 to BATTLE_IMAGES - 1).
int32_t battle_image_file(int32_t n);
// Uploads image n through tim from its loaded file; the current TIM object is kept.
void battle_image_upload(tim_object* tim, int32_t n);
// Frees the files of the images.
void battle_images_free();
