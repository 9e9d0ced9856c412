/* Movement vectors by facing and ground. */
#include "field.h"

/* Facing n becomes (8 - n) modulo 8, so 0 and 4 stay as they are. */
static const uint8_t mirrored[8] = {0, 7, 6, 5, 4, 3, 2, 1};

void field_walk_vector(const int32_t* point, int32_t speed, int32_t facing, int32_t* out) {
    int32_t ground = field_load_map_data(gamestate_data.walk_slot, point);
    /* The low four bits count rows from 1, and 0 also means row 0. Ground 0x13 uses row 2
       mirrored: facing 1 reads the vector of facing 7, and its x is negated below. */
    int32_t row = (ground & 15) ? (ground & 15) - 1 : 0;
    const int32_t* v;
    if (ground & 16) facing = mirrored[facing];
    v = field_walk_rows[row][facing];
    /* Vectors are fixed point with 4096 as one: 2048 at speed 6 moves 3. */
    out[0] = v[0] * speed / 4096;
    out[1] = v[1] * speed / 4096;
    if (ground & 16) out[0] = -out[0];
}

void field_dir_vector(int32_t speed, int32_t facing, int32_t* out) {
    out[0] = field_walk_rows[0][facing][0] * speed / 4096;
    out[1] = field_walk_rows[0][facing][1] * speed / 4096;
}

/* Returns 0 when an actor or the ground blocks the point, nonzero when it is free. */
int32_t field_npc_collision(const int32_t* point) {
    struct task_object* actor;
    int32_t half;
    for (actor = heap_objects.heap_objects_find(ACTOR_CLASS, -1, 1); actor; actor = heap_objects.heap_objects_next()) {
        const int32_t* pixel = (const int32_t*)((uint8_t*)actor + 136);
        /* The box is half as high as it is wide: size 32 reaches 16 pixels sideways and 8 up and
           down, edges excluded. */
        half = field_actor_size(actor->kind) / 2;
        if (point[0] > pixel[0] - half && point[0] < pixel[0] + half && point[1] > pixel[1] - half / 2 &&
            point[1] < pixel[1] + half / 2)
            return 0;
    }
    return field_load_map_data(gamestate_data.walk_slot, point) != 0;
}
