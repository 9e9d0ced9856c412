// Task objects: creation, the per-frame run of a task and its children, killing, the default
// destroy that ends the live child tasks it finds in the work area, and the state methods.
#include <cstring>

#include "runtime/core/arena.h"
#include "src/main/heap.h"
#include "src/main/task.h"

namespace {

// One rule for a task and for each child: a held task skips its frame; a task that was
// ending runs main_fn once more and is destroyed; children run only when it is not held
// after main_fn.
task_object* run_one(task_object* task) {
    int32_t state = task->state;
    if (state == TASK_STATE_HELD) {
        if (task->hold > 0) {
            task->hold = -1;
            return task;
        }
        if (task->hold < 0) return task;
        task->main_fn(task, task->work);
    } else {
        task->main_fn(task, task->work);
        if (state == TASK_STATE_END) {
            task->destroy_fn(task);
            return nullptr;
        }
    }
    if (task->state == TASK_STATE_HELD && task->hold != 0) return task;
    heap_objects.task_run_children(task);
    return task;
}

// A word of a work area names a live task only if it points at a heap payload whose block is
// owned, long enough for a task, properly linked, and that has the default set-state and
// destroy methods. Every read stays inside the heap, whatever the word holds.
bool is_default_task(uintptr_t candidate) {
    auto* first_payload = (uint8_t*)(heap_funcs.first + 1);
    auto* last = (heap_block*)heap_funcs.end - 1;
    if (candidate % 4 != 0 || candidate < (uintptr_t)first_payload || candidate >= (uintptr_t)last) return false;
    auto* block = (heap_block*)candidate - 1;
    if (block->tag <= HEAP_TAG_END) return false;
    uintptr_t next = (uintptr_t)block->next;
    if (next < candidate + sizeof(task_object) || next > (uintptr_t)last) return false;
    if (block->next->previous != block) return false;
    auto* task = (task_object*)candidate;
    return task->set_state == task_set_state && task->destroy_fn == task_destroy;
}

// A 32-bit word is a PS1 address when it lies in the heap's range, else a low address.
uintptr_t word_target(uint32_t word) {
    if (word >= HEAP_PS1_START && word < HEAP_PS1_END) return (uintptr_t)S32_TO_PTR(word);
    return word;
}

void kill_children_in(uint8_t* work, int32_t work_size) {
    for (int32_t at = 0; at + 4 <= work_size;) {
        if (at % 8 == 0 && at + 8 <= work_size) {
            uintptr_t pointer;
            memcpy(&pointer, work + at, sizeof pointer);
            if (pointer && is_default_task(pointer)) {
                heap_objects.task_kill((task_object*)pointer);
                at += 8;
                continue;
            }
        }
        uint32_t word;
        memcpy(&word, work + at, 4);
        if (word) {
            uintptr_t target = word_target(word);
            if (is_default_task(target)) heap_objects.task_kill((task_object*)target);
        }
        at += 4;
    }
}

} // namespace

task_object* task_create(task_main_fn main, int32_t size, int32_t work_size) {
    auto* task = (task_object*)heap_funcs.heap_alloc((uint32_t)size, HEAP_TAG_SCENE);
    if (work_size) {
        task->work = heap_funcs.heap_alloc((uint32_t)work_size, HEAP_TAG_SCENE);
        task->work_size = work_size;
        task->places = work_size / (int32_t)TASK_PLACE_SIZE;
    }
    task->set_state = task_set_state;
    task->set_substate = task_set_substate;
    task->set_step = task_set_step;
    task->set_counter = task_set_counter;
    task->next_state = task_next_state;
    task->next_substate = task_next_substate;
    task->next_step = task_next_step;
    task->count = task_count;
    task->main_fn = main;
    task->destroy_fn = task_destroy;
    return task;
}

task_object* task_create_registered(task_main_fn main, int32_t size, int32_t work_size, int32_t cls) {
    task_object* task = task_create(main, size, work_size);
    if (cls) {
        task->cls = cls;
        heap_objects.heap_objects_add(task);
    }
    return task;
}

task_object* task_run(task_object* task) {
    if (!task) return nullptr;
    return run_one(task);
}

void task_run_children(task_object* task) {
    auto** places = (task_object**)task->work;
    for (int32_t i = 0; i < task->places; i++) {
        if (!places[i]) continue;
        places[i] = run_one(places[i]);
    }
}

void task_kill(task_object* task) {
    if (!task) return;
    task->set_state(task, TASK_STATE_END);
    heap_objects.task_run(task);
}

void task_destroy(task_object* task) {
    if (task->work_size) {
        kill_children_in((uint8_t*)task->work, task->work_size);
        heap_funcs.heap_free(task->work);
    }
    heap_objects.heap_objects_remove(task);
    heap_funcs.heap_free(task);
}

void task_set_state(task_object* task, int32_t value) {
    task->state = value;
    task->substate = 0;
    task->step = 0;
    task->counter = 0;
}

void task_set_substate(task_object* task, int32_t value) {
    task->substate = value;
    task->step = 0;
    task->counter = 0;
}

void task_set_step(task_object* task, int32_t value) {
    task->step = value;
    task->counter = 0;
}

void task_set_counter(task_object* task, int32_t value) { task->counter = value; }

void task_next_state(task_object* task) {
    task->state++;
    task->substate = 0;
    task->step = 0;
    task->counter = 0;
}

void task_next_substate(task_object* task) {
    task->substate++;
    task->step = 0;
    task->counter = 0;
}

void task_next_step(task_object* task) {
    task->step++;
    task->counter = 0;
}

void task_count(task_object* task) { task->counter++; }
