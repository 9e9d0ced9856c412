/* The heap (blocks with a tag each), the registry of objects by class, kind and id, and the task
   objects that run once a frame from the root task. */
#ifndef HEAP_H
#define HEAP_H
#include "console.h"

struct task_object;
typedef void (*task_main)(struct task_object *task, void *work);

/* A task: its registry key, its three levels of state with a counter and a hold word, its
   work area (whose first places words are child places), eight state methods, its frame
   routine and its destroy routine; the creator's own fields follow. */
struct task_object {
    int32_t class_, kind, id;
    int32_t state, substate, step, counter, hold;
    int32_t places, work_size;
    void *work;
    void (*set_state)(struct task_object *task, int32_t state);
    void (*set_substate)(struct task_object *task, int32_t substate);
    void (*set_step)(struct task_object *task, int32_t step);
    void (*set_counter)(struct task_object *task, int32_t counter);
    void (*next_state)(struct task_object *task);
    void (*next_substate)(struct task_object *task);
    void (*next_step)(struct task_object *task);
    void (*count)(struct task_object *task);
    task_main main_fn;
    void (*destroy)(struct task_object *task);
};

/* The child places of a task's work area. */
#define TASK_PLACES(task) ((struct task_object **)(task)->work)

struct heap_block {
    struct heap_block *next;
    int32_t size;
    int32_t tag;
};

struct heap_funcs_record {
    int32_t size;
    struct heap_block *first;
    uint8_t *end;
    void (*heap_init)(void);
    void (*heap_free)(void *block);
    void (*heap_free_tag)(int32_t tag);
    void *(*heap_alloc_tagged)(int32_t size, int32_t tag);
    void *(*heap_alloc_top)(int32_t size, int32_t tag);
    void *(*heap_alloc)(int32_t size, int32_t tag);
    void (*heap_zero)(void *block, int32_t size);
    void (*heap_fill)(void *block, int32_t size, int32_t value);
    void (*heap_set_tag)(void *block, int32_t pinned);
    void (*heap_nop)(void);
};

enum { HEAP_PLACES = 100 };

struct heap_objects_record {
    struct task_object *places[HEAP_PLACES];
    int32_t key_class, key_kind, key_id;
    int32_t cursor;
    void (*heap_objects_clear)(void);
    int32_t (*heap_objects_add)(struct task_object *object, int32_t class_, int32_t kind, int32_t id);
    void (*heap_objects_remove)(struct task_object *object);
    struct task_object *(*heap_objects_find)(int32_t class_, int32_t kind, int32_t id);
    struct task_object *(*heap_objects_next)(void);
    void (*task_run_children)(struct task_object *task);
    struct task_object *(*task_run)(struct task_object *task);
    void (*task_kill)(struct task_object *task);
};

extern struct heap_funcs_record heap_funcs PINNED(heap_funcs);
extern struct heap_objects_record heap_objects PINNED(heap_objects);

/* A task object of size bytes (the header included) with its main function and a work area of
   work_size bytes, work_size / 8 of them child places; registered under class_ when not 0. */
struct task_object *task_create(task_main main_fn, int32_t size, int32_t work_size);
struct task_object *task_create_registered(task_main main_fn, int32_t size, int32_t work_size, int32_t class_);

#endif
