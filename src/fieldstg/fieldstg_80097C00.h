// The transport of map objects of kinds 13 and 14: the actor walks to the nearest sprite task
// of a stage script (class 23), which plays its animation, and then glides to the record's
// point, spinning.
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct field_actor;

enum : int32_t {
    FIELD_SPRITE_TASK_CLASS = 23, // a stage script's sprite task: kind and id hold its x and y
    FIELD_SPRITE_TASK_ACTIVE = 2, // the state the transport sets and waits out
    FIELD_TRANSPORT_BYTES = 176,
    FIELD_TRANSPORT_PLACE = 2,    // the actor's child place
    FIELD_TRANSPORT_REACH = 32768, // |dx| + 2|dy| of the farthest sprite task taken, excluded
    FIELD_TRANSPORT_PHASE_END = 4096,
    FIELD_TRANSPORT_PHASE_STEP = 24, // per clock unit
};
enum : uint32_t { FIELD_TRANSPORT_HOOK = 0x800A6024 }; // the stage script's routine on maps 0x26C and 0x2D4

struct field_transport {
    task_object task;
    field_actor* actor;
    const uint16_t* record; // the map object's p0 to p6; (p1, p2) the point of arrival
    task_object* sprite;
    int32_t start_x, start_y; // pixels
    int32_t distance_x, distance_y;
    int32_t negative_x, negative_y;
};
static_assert(sizeof(field_transport) <= FIELD_TRANSPORT_BYTES);

void field_transport_task(task_object* task, void* work);
