// The scene task every menu and system screen overlay starts with: its creation by the
// overlay's entry and the display set-up its state 0 does once per visit (primitive buffers,
// the 320 x 240 display, the layers and the first layer's clear colour). Not the screens'
// own tasks, which each overlay keeps. And the look-up of the scene's picture files.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    SCREEN_W = 320,
    SCREEN_H = 240,
    SCREEN_SCENE_BYTES = (int32_t)sizeof(task_object),
};

// One drawing layer: its ordering-table size class (2^cls entries) and key.
struct screen_layer_spec {
    int32_t cls;
    int32_t key;
};

// A scene's display: the bytes of each primitive buffer, the layers in draw order over the
// screen, and the first layer's clear colour (black: no clearing).
struct screen_display_spec {
    int32_t buffer_bytes;
    const screen_layer_spec* layers;
    int32_t layer_count;
    uint8_t clear_r, clear_g, clear_b;
};

// The scene task with its child places (place 0 keeps the main task).
task_object* screen_scene_new(task_main_fn scene_main, int32_t places);
// gfx_reset, the buffers, the display and the layers. The layers are added right after the
// reset, when every place is free, so their creation is not tested.
void screen_display_setup(const screen_display_spec& spec);
// Entry (file << 16 | n) of the file cache. One that cannot be read answers null and logs one
// line as the overlay's, saying what is left undone.
const uint8_t* screen_entry(const char* overlay, int32_t entry, const char* undone);
