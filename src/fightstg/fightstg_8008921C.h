// The battle's sprite sets, key-frame sprites and effect models, and the three tables of the
// battle overlay's data that name them (the import takes them from the disc).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_SPRITE_ROWS = 148, // the last holds the end key
    BATTLE_SPRITE_END = -1,
    BATTLE_IMAGE_SETS = 52,
    BATTLE_EFFECT_ROWS = 85, // the last holds the end key
    BATTLE_EFFECT_END = 0,
    BATTLE_SPRITE_TRACKS = 30, // of a sprite set at most
    BATTLE_SPRITE_VALUES = 9,
    BATTLE_SPRITE_HEADER_WORDS = 3 + BATTLE_SPRITE_VALUES,
    BATTLE_EFFECT_TEXTURE_X = 640,
    BATTLE_EFFECT_TEXTURE_Y = 256,
};

// A sprite key's image set and the packed entry id (file << 16 | entry) of its animation data.
struct battle_sprite_row {
    int16_t key;
    int16_t image_set;
    uint32_t entry;
};
static_assert(sizeof(battle_sprite_row) == 8);

// Where a set's image (0: none) and its second part, the sprites' frame table, go in video memory.
struct battle_image_set {
    uint32_t image;
    uint32_t second;
    int32_t x, y;
};
static_assert(sizeof(battle_image_set) == 16);

// An effect key's model and the base (its sequence table) the model plays.
struct battle_effect_row {
    int32_t key;
    uint32_t model;
    uint32_t base;
};
static_assert(sizeof(battle_effect_row) == 12);

extern battle_sprite_row battle_sprite_table[BATTLE_SPRITE_ROWS];
extern battle_image_set battle_image_sets[BATTLE_IMAGE_SETS];
extern battle_effect_row battle_effect_table[BATTLE_EFFECT_ROWS];

// A sprite set: one key-frame sprite per track of its animation data, in child places 0 on.
struct battle_sprite_set {
    task_object task;
    int32_t key;
    int32_t image_set; // -1 for a key missing from the table
    uint32_t entry;
    int16_t anchor[4]; // x, y, z of the scene and a pad word
    int32_t sprites;
};

// A key-frame sprite: a track of its set's animation data played on the battle clock.
struct battle_keyframe_sprite {
    task_object task;
    const uint8_t* track;
    uint32_t track_bytes; // of its entry
    uint32_t second;      // the image set's frame table
    int32_t image_x, image_y;
    int16_t anchor[4];
    int32_t layer;
    int32_t flags;
    int32_t stride; // words per frame record
    int32_t frames;
    int32_t frame;
    int16_t values[BATTLE_SPRITE_VALUES];
};

// An effect model: a small model of the effect table played once at a place.
struct battle_effect_model {
    task_object task;
    int32_t key;
    uint32_t model;
    uint32_t base;
    int16_t position[3];
    int16_t rotation[3];
    int32_t texture_x, texture_y;
    battle_model_control control;
};

// Draws a key-frame sprite's current values at its anchor.
void fightstg_8008921C(battle_keyframe_sprite* sprite);
void fightstg_800893DC(task_object* task, void* work);
// A key-frame sprite of a track (of track_bytes) with the image set's frame table and position
// (x, y), an anchor (three i16) and a drawing layer.
task_object* fightstg_8008966C(const uint8_t* track, uint32_t track_bytes, uint32_t second,
                               const int32_t* image_position, const int16_t* anchor, int32_t layer);
void fightstg_8008970C(task_object* task, void* work);
void fightstg_80089A24(task_object* task, void* work);
