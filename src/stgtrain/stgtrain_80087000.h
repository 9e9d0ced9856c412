// The training's sprite-animation player: steps a frame list in clock time and draws the
// frame's cell from an animation record's cell set, as sprites or, scaled and turned about a
// pivot, as quadrilaterals; and the texture-page and palette words of a cell's part.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : uint32_t { TRAINING_PLAYER_PAUSED = 0x80000000u };
enum : int32_t { TRAINING_SCALE_ONE = 4096 };

struct training_player_record {
    task_object task;
    void (*set_animation_set)(task_object* task, const uint8_t* cell_set, int32_t parameter);
    void (*play)(task_object* task, const uint8_t* frames);
    void (*set_position)(task_object* task, int32_t x, int32_t y);
    void (*set_picture_pos)(task_object* task, int32_t x, int32_t y);
    void (*set_layer)(task_object* task, int32_t key, int32_t slot);
    void (*set_palette_pos)(task_object* task, int32_t x, int32_t y);
    void (*set_scale)(task_object* task, int32_t x, int32_t y, int32_t z);
    void (*set_pivot)(task_object* task, int32_t x, int32_t y);
    void (*set_rotation)(task_object* task, int16_t x, int16_t y, int16_t z);
    int32_t (*finished)(task_object* task);
    void (*pause)(task_object* task, int32_t on);
    int32_t layer_key, slot;
    int32_t x, y;
    int32_t picture_x, picture_y;
    int32_t palette_x, palette_y;
    uint32_t done; // bit 0 finished, bit 31 paused
    const uint8_t* cell_set;
    int32_t parameter;
    const uint8_t* frames; // null: nothing to play
    int32_t frame, frame_count;
    int32_t frame_began; // gfx_clock
    int32_t transform;
    int32_t pivot_x, pivot_y;
    int32_t scale[3];
    int16_t angles[3];
};

// The texture page of a part's page word for pictures at (px, py).
uint16_t training_part_tpage(uint16_t page_word, int32_t px, int32_t py);
// The palette of a part's palette and page words for palettes at (cx, cy).
uint16_t training_part_clut(uint16_t palette_word, uint16_t page_word, int32_t cx, int32_t cy);

task_object* training_sprite_player_new();
void training_sprite_player_task(task_object* task, void* work);
