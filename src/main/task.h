// Task objects: the game's unit of work, a heap object with state methods, a per-frame
// routine and a work area whose first places hold its child tasks. The registry record's
// slots run and kill them (heap.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct task_object;
using task_main_fn = void (*)(task_object* task, void* work);
using task_set_fn = void (*)(task_object* task, int32_t value);
using task_step_fn = void (*)(task_object* task);
using task_destroy_fn = void (*)(task_object* task);

enum : int32_t {
    TASK_STATE_START = 0,
    TASK_STATE_HELD = 1, // the state in which the hold word acts
    TASK_STATE_END = 3,  // one more main_fn call, then the task is destroyed
};

struct task_object {
    int32_t cls; // registry class; 0 for an unregistered task
    int32_t kind;
    int32_t id;
    int32_t state;
    int32_t substate;
    int32_t step;
    int32_t counter;
    int32_t hold; // in the held state: positive skips one frame and becomes -1, negative keeps skipping
    int32_t places;
    int32_t work_size;
    void* work;
    task_set_fn set_state;
    task_set_fn set_substate;
    task_set_fn set_step;
    task_set_fn set_counter;
    task_step_fn next_state;
    task_step_fn next_substate;
    task_step_fn next_step;
    task_step_fn count;
    task_main_fn main_fn;
    task_destroy_fn destroy_fn;
    // the creator's own fields follow
};
static_assert(offsetof(task_object, work) == 40);
static_assert(offsetof(task_object, set_state) == 48);
static_assert(offsetof(task_object, main_fn) == 112);
static_assert(sizeof(task_object) == 128);
enum : uint32_t { TASK_PLACE_SIZE = sizeof(task_object*) }; // a child place of a work area
// The child places at the start of the task's work area.
inline task_object** task_places(task_object* task) { return (task_object**)task->work; }

task_object* task_create(task_main_fn main, int32_t size, int32_t work_size);
task_object* task_create_registered(task_main_fn main, int32_t size, int32_t work_size, int32_t cls);
task_object* task_run(task_object* task);
void task_run_children(task_object* task);
void task_kill(task_object* task);
void task_destroy(task_object* task);

void task_set_state(task_object* task, int32_t value);
void task_set_substate(task_object* task, int32_t value);
void task_set_step(task_object* task, int32_t value);
void task_set_counter(task_object* task, int32_t value);
void task_next_state(task_object* task);
void task_next_substate(task_object* task);
void task_next_step(task_object* task);
void task_count(task_object* task);
