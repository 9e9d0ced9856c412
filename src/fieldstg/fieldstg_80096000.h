// The field camera: the task that scrolls the map layer so that the player, an actor or a
// point an event chose sits at the screen's centre inside the map, gliding or jumping to it,
// with the widescreen side margin and the shake. Its operations are declared in field_actor.h.
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct field_actor;

enum : int32_t {
    FIELD_CAMERA_CLASS = 16,
    FIELD_CAMERA_BYTES = 200,
    FIELD_CAMERA_FOLLOW = 0, // sub-states
    FIELD_CAMERA_POINT = 1,
    FIELD_CAMERA_GLIDE = 0,  // mode; any other value jumps
    FIELD_CAMERA_SHAKE_PHASES = 4,
};

struct field_camera {
    task_object task;
    field_actor* target;
    int32_t x, y; // pixels: the point shown at the screen centre
    int32_t shake;
    int32_t shake_phase;
    int16_t rumble; // -1: not playing
    int32_t glide_x, glide_y;
    int32_t bounds_known;
    int32_t map_width, map_height; // pixels
    int32_t mode;
    int32_t target_kind;
    int32_t point_x, point_y; // pixels
};
static_assert(sizeof(field_camera) <= FIELD_CAMERA_BYTES);

void field_camera_task(task_object* task, void* work);
