// The object registry: 100 places of registered tasks, searched by class, kind and id with a
// remembered key and cursor.
#include "runtime/core/game_sections.h"
#include "src/main/heap.h"
#include "src/main/task.h"

// Keeps task pointers in a fixed table and finds them by a three-part key. A find stores the key
// and rewinds the cursor; each next call resumes the same search from there, so a new find
// replaces the walk in progress. The table does not own the tasks: clearing or removing only nulls
// places.
GAME_DATA(main) heap_objects_record heap_objects = {
    {},         -1, -1, -1, 0, heap_objects_clear, heap_objects_add, heap_objects_remove, heap_objects_find,
    heap_objects_next, task_run_children, task_run, task_kill,
};

namespace {

bool key_matches(const task_object* task) {
    return (heap_objects.key_class == -1 || heap_objects.key_class == task->cls) &&
           (heap_objects.key_kind == -1 || heap_objects.key_kind == task->kind) &&
           (heap_objects.key_id == -1 || heap_objects.key_id == task->id);
}

// The first match at or after the cursor; the cursor moves after it.
task_object* search_from_cursor() {
    for (int32_t i = heap_objects.cursor; i < (int32_t)HEAP_OBJECT_PLACES; i++) {
        task_object* task = heap_objects.places[i];
        if (task && key_matches(task)) {
            // A match in place 99 leaves the cursor at 100, which ends the walk.
            heap_objects.cursor = i + 1;
            return task;
        }
    }
    return nullptr;
}

} // namespace

void heap_objects_clear() {
    // The remembered key and cursor stay as they were.
    for (task_object*& place : heap_objects.places) place = nullptr;
}

int32_t heap_objects_add(task_object* task) {
    int32_t i = 0;
    while (i < (int32_t)HEAP_OBJECT_PLACES && heap_objects.places[i]) i++;
    if (i < (int32_t)HEAP_OBJECT_PLACES) heap_objects.places[i] = task;
    // A full table returns 100 and the task is not stored.
    return i;
}

int32_t heap_objects_remove(task_object* task) {
    // Stops at the first match, so a task added twice keeps its second place.
    int32_t i = 0;
    while (i < (int32_t)HEAP_OBJECT_PLACES && heap_objects.places[i] != task) i++;
    if (i < (int32_t)HEAP_OBJECT_PLACES) heap_objects.places[i] = nullptr;
    return i;
}

task_object* heap_objects_find(int32_t cls, int32_t kind, int32_t id) {
    heap_objects.key_class = cls;
    heap_objects.key_kind = kind;
    heap_objects.key_id = id;
    heap_objects.cursor = 0;
    return search_from_cursor();
}

task_object* heap_objects_next() {
    if (heap_objects.cursor > (int32_t)HEAP_OBJECT_PLACES - 1) return nullptr;
    return search_from_cursor();
}
