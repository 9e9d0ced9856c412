/* The battle's sprite, image-set and effect tables and the tasks that play them. */
#ifndef BATTLE_H
#define BATTLE_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "objects.h"
#include "sound.h"

enum { BATTLE_SPRITE_ROWS = 148, BATTLE_IMAGE_SETS = 52, BATTLE_EFFECT_ROWS = 85, BATTLE_SPRITE_END = -1 };

struct battle_sprite_row {
    int16_t key, image_set;
    uint32_t entry; /* the sprite's animation data */
};
struct battle_image_set {
    uint32_t image, second;
    int32_t x, y;
};
struct battle_effect_row {
    int32_t key; /* 0 ends the table */
    uint32_t model, base;
};
extern const struct battle_sprite_row battle_sprite_table[BATTLE_SPRITE_ROWS];
extern const struct battle_image_set battle_image_sets[BATTLE_IMAGE_SETS];
extern const struct battle_effect_row battle_effect_table[BATTLE_EFFECT_ROWS];

/* A point of the scene: x, y, z and a pad word. */
struct battle_point {
    int16_t x, y, z, pad;
};

struct task_object* fightstg_80089BE4(int32_t key, const struct battle_point* position);
int32_t fightstg_80089978(int32_t key, uint32_t* image, uint32_t* second, int32_t* position);
struct task_object* fightstg_80089844(int32_t key, const struct battle_point* position, const struct battle_point* rotation);
int32_t fightstg_800897F8(int32_t key);
struct task_object* battle_model_new(uint32_t model, uint32_t base, int32_t texture_x, int32_t texture_y, int32_t* finished);

#endif
