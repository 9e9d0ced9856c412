// The texture animation of a fighter's model: the eyes' blink and the cycling parts of its
// texture, copied within video memory; and the target decoder of a model command.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_model.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_TEXTURE_SLOTS = 16, // slots 0 and 1 are the eyes
    BATTLE_TEXTURE_ENTRY_BYTES = 10,
    BATTLE_TEXTURE_LAYER = 0x1000,
    BATTLE_TEXTURE_FRAMES = 3,
    BATTLE_TEXTURE_FRAME_UNITS = 6, // the other slots show each frame for six time units
};

// One entry of the key's block: the destination and size, the source of each frame, all
// relative to the model's texture base, and the frame it shows.
struct battle_texture_slot {
    uint8_t x, y, w, h; // w 0: unused
    uint8_t source[BATTLE_TEXTURE_FRAMES][2];
    int32_t shown;
    int32_t skipped; // 1 once a copy left video memory (logged once)
};

struct battle_texture_anim {
    task_object task;
    battle_model* model;
    int32_t count; // slots read
    battle_texture_slot slots[BATTLE_TEXTURE_SLOTS];
    int32_t blink; // time units until the eyes blink
    int32_t time;  // battle clock steps since the start
};

// The frame the eyes show now (0 to 2), drawing a new blink time when one is over.
int32_t fightstg_8008B118(battle_texture_anim* anim);
// Copies a slot's frame f to its place when the slot shows another frame.
void fightstg_8008B160(battle_texture_anim* anim, int32_t slot, int32_t f);
void fightstg_8008B200(task_object* task, void* work);
// The texture animation of a model from its key's block of file 460; null for key 0.
battle_texture_anim* fightstg_8008B508(battle_model* model, int32_t key);
// A model command's target word as a key: 1 to 3 the party's 0 to 2, 4 to 6 the enemy's 16 to
// 18, anything else the own side.
int32_t fightstg_8008B630(int32_t target, int32_t own_side);
