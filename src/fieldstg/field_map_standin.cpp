// Stand-in of the map data: the loader ends in its first frame, the map pieces and objects
// idle, and the map-data reads find nothing.
#include "src/fieldstg/field_map_tasks.h"

#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

void loader_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START) task->set_state(task, TASK_STATE_END);
}

void idle_task(task_object*, void*) {}

} // namespace

task_object* field_map_loader_new() {
    standin_call("field_map_loader_new");
    return task_create(loader_task, sizeof(task_object), 0);
}

task_object* field_map_pieces_new(const uint8_t*, int32_t sprites_entry) {
    standin_call("field_map_pieces_new", "0x%X", (uint32_t)sprites_entry);
    return task_create(idle_task, sizeof(task_object), 0);
}

task_object* field_map_objects_new(int32_t sprites_entry) {
    standin_call("field_map_objects_new", "0x%X", (uint32_t)sprites_entry);
    return task_create(idle_task, sizeof(task_object), 0);
}

uint8_t field_load_map_data(int32_t slot, const int32_t*) {
    standin_call("field_load_map_data", "%d", slot);
    return 0;
}

const uint8_t* field_find_entry(const uint8_t*, int32_t key) {
    standin_call("field_find_entry", "%d", key);
    return nullptr;
}
