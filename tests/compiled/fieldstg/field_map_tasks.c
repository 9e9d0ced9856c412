/* The map's tiles task and map objects task. */
#include "field.h"

/* Keeps two map tasks going: one passes the camera position to the tile selection, and the other
   reacts to the map object under the player. The objects task looks up the player's spot in map
   layer 7 and uses the result to pick a record, which may set a walk slot, start the gauge or
   start an event. */
struct field_tiles {
    struct task_object task;
    int32_t file;
    int32_t camera_x, camera_y;
    int32_t columns, rows;
    uint8_t wanted[32];
};

static void field_tiles_task(struct task_object* task, void* work) {
    struct field_tiles* t = (struct field_tiles*)task;
    const int32_t* layer;
    (void)work;
    /* The first run only moves to state 1; the camera is read from the next run on. */
    if (task->state != 1) {
        task->set_state(task, 1);
        return;
    }
    layer = (const int32_t*)gfx_module.gfx_find_layer(0x1002);
    /* Layer positions have eight fraction bits, which the tile code doesn't take. */
    t->camera_x = layer[4] >> 8;
    t->camera_y = layer[5] >> 8;
    field_tiles_wanted(task, t->camera_x, t->camera_y, t->columns, t->rows, t->wanted);
}

struct task_object* field_tiles_new(int32_t file) {
    struct field_tiles* t =
        (struct field_tiles*)task_create_registered(field_tiles_task, sizeof *t, 31 * 8, TILES_CLASS);
    t->file = file;
    return &t->task;
}

struct field_objects {
    struct task_object task;
    const uint16_t* table;
    struct task_object* player;
    int32_t index, facing_class;
};

static void field_objects_task(struct task_object* task, void* work) {
    struct field_objects* o = (struct field_objects*)task;
    struct task_object** places = work;
    const uint16_t* record;
    int32_t attribute;
    o->table = (const uint16_t*)field_stage_info.map_objects;
    if (task->state == 0) {
        o->player = heap_objects.heap_objects_find(ACTOR_CLASS, -1, 0);
        /* Without a player the task stays in state 0 and looks again. */
        if (o->player) task->next_state(task);
        return;
    }
    /* Also holds off a second gauge, since field_gauge_new sets event_running. */
    if (field_stage_info.event_running || field_stage_info.transition_running) return;
    attribute = field_load_map_data(7, (const int32_t*)((uint8_t*)o->player + 136));
    if (!attribute) return;
    /* The low five bits are the record's index, and 12 halfwords make a 24-byte record. Attribute
       3 gives halfword 36. */
    record = o->table + (attribute & 31) * 12;
    switch (record[4]) {
    case 6: field_set_walk_slot(record[5]); break;
    case 7:
        if (pad_state.pad_pressed(0) & 0x2000) places[1] = field_gauge_new(o->player);
        break;
    case 8:
        /* The slot test prevents a new event while the last one is still there. */
        if (!places[1]) places[1] = field_event_new(record[5]);
        break;
    }
}

struct task_object* field_objects_new(void) { return task_create(field_objects_task, sizeof(struct field_objects), 2 * 8); }
