// The field's actors as the field main task, events and stage scripts use them: the actor
// record's leading fields and its method slots, the placements of a map, and the camera's
// operations. Their code is a stand-in (field_actors_standin.cpp) until the actors are built.
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct field_actor;

// The method slots in their order; slot 6 is empty.
struct field_actor_methods {
    void (*actor_door_move)(field_actor* a, int32_t facing);
    void (*actor_climb_from_foot)(field_actor* a, int32_t facing, int32_t x, int32_t y, int32_t height);
    void (*actor_climb_from_top)(field_actor* a, int32_t side, int32_t x, int32_t y, int32_t height);
    void (*actor_drop_move)(field_actor* a, int32_t facing, int32_t unused, int32_t depth);
    void (*actor_gauge_game)(field_actor* a, int32_t facing, int32_t offset);
    void (*actor_enter_gate)(field_actor* a, const int16_t* record, int32_t effect);
    void (*empty)();
    void (*actor_pause)(field_actor* a);
    void (*actor_resume)(field_actor* a);
    void (*actor_set_facing)(field_actor* a, int32_t facing);
    int32_t (*actor_anim_done)(field_actor* a);
    void (*actor_walk_to)(field_actor* a, int32_t x, int32_t y, int32_t dir);
    int32_t (*actor_is_walking)(field_actor* a);
    void (*actor_set_anim)(field_actor* a, int32_t anim);
    void (*actor_set_pose)(field_actor* a, int32_t anim, int32_t dir);
    void (*actor_facing_point)(field_actor* a, int32_t* out);
    void (*actor_slide_start)(field_actor* a, int32_t facing);
    void (*actor_slide_stop)(field_actor* a);
    void (*actor_record_move)(field_actor* a, const void* record);
};

// An actor: a task of class 5 (kind: the character number; id: 0 the player, 1 a map
// character, 2, 4 and 8 the partners).
struct field_actor {
    task_object task;
    int32_t x, y;             // pixels x 256
    int32_t pixel_x, pixel_y; // pixels
    int32_t facing;           // 0 to 7
    int32_t anim;
    int32_t anim_finished;
    int32_t walking;
    int32_t paused; // 1 while an event holds it
    const struct field_actor_placement* placement;
    field_actor_methods methods;
};

// A character of a map (32 bytes of the stage data).
struct field_actor_placement {
    const uint16_t* conditions; // story flags that must hold; null: always
    const void* talk;
    int16_t kind, sheet;
    int16_t x, y; // pixels
    int16_t facing;
    uint8_t zero[6];
};
static_assert(sizeof(field_actor_placement) == 32);

field_actor* field_player_new(int32_t kind, int32_t id, int32_t sheet, const field_actor_placement* placement);
void field_actor_task(task_object* task, void* work);

task_object* field_camera_new();
void field_camera_follow(int32_t mode, int32_t kind);
void field_camera_point(int32_t mode, int32_t x, int32_t y);

// The actors' and movement slots of the field's function table.
void field_walk_vector(const int32_t* point, int32_t speed, int32_t facing, int32_t* out);
void field_dir_vector(int32_t speed, int32_t facing, int32_t* out);
int32_t field_npc_collision(const int32_t* point);
int32_t field_actor_sprite_entry(int32_t kind);
int32_t field_actor_size(int32_t kind);
