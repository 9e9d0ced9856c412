/* The heap's first-fit blocks, the object registry and the task runner. */
#include "heap.h"

#include "library.h"

/* Hands out memory from one fixed range, keeps a table of objects to search by key, and runs trees
   of tasks built on both. Blocks form a list in address order, each with a header before its data,
   and a tag of 0 marks a block as free. A task is allocated here, may be registered, and is run by
   its parent, which keeps it in a child place; when its state is 3 after a run it destroys its
   children, leaves the registry and frees its memory. The registry holds one search at a time,
   because key and cursor are shared. */
enum { HEAP_START = 0x800AB800, HEAP_END = 0x801F0000, TAG_PINNED = 4 };

/* Makes the whole range one free block, forgetting whatever was allocated, so it must run before
   the first allocation. */
static void heap_init(void) {
    struct heap_block *first = (struct heap_block *)HEAP_START;
    first->next = 0;
    first->size = HEAP_END - HEAP_START - (int32_t)sizeof *first;
    first->tag = 0;
    heap_funcs.first = first;
    heap_funcs.end = (uint8_t *)HEAP_END;
    heap_funcs.size = first->size;
}

static struct heap_block *block_of(void *data) { return (struct heap_block *)data - 1; }

/* Only marks the block as free and accepts null. Neighbouring free blocks are not joined, so a
   split lasts until the next heap_init. */
static void heap_free(void *data) {
    if (data) block_of(data)->tag = 0;
}

/* Releases every block with this tag at once; pointers into them become stale. Blocks pinned under
   TAG_PINNED survive a call for tag 2. */
static void heap_free_tag(int32_t tag) {
    struct heap_block *b;
    for (b = heap_funcs.first; b; b = b->next)
        if (b->tag == tag) b->tag = 0;
}

/* Takes the front of the block and splits off the rest only if more than 16 bytes remain after a
   new header. With 12-byte headers, 100 bytes from a block of 200 leave a free block of 88, while
   100 from 120 hand over the whole block. The tag must not be 0, or the block would still count as
   free. */
static void *heap_take(struct heap_block *b, int32_t size, int32_t tag) {
    int32_t rest = b->size - size - (int32_t)sizeof *b;
    if (rest > 16) {
        struct heap_block *split = (struct heap_block *)((uint8_t *)(b + 1) + size);
        split->next = b->next;
        split->size = rest;
        split->tag = 0;
        b->next = split;
        b->size = size;
    }
    b->tag = tag;
    return b + 1;
}

static void *heap_alloc_tagged(int32_t size, int32_t tag) {
    struct heap_block *b;
    /* Rounds up to a multiple of 4, so 10 becomes 12 and the next header stays aligned. */
    size = (size + 3) & ~3;
    for (b = heap_funcs.first; b; b = b->next)
        if (!b->tag && b->size >= size) return heap_take(b, size, tag);
    return 0;
}

/* Chooses the last free block that fits instead of the first, which keeps long-lived buffers away
   from the small blocks at the start. Returns 0 when none fits. */
static void *heap_alloc_top(int32_t size, int32_t tag) {
    struct heap_block *b, *last = 0;
    size = (size + 3) & ~3;
    for (b = heap_funcs.first; b; b = b->next)
        if (!b->tag && b->size >= size) last = b;
    return last ? heap_take(last, size, tag) : 0;
}

/* The only allocator here that clears its memory; task_create relies on that for null places and
   state 0. */
static void *heap_alloc(int32_t size, int32_t tag) {
    void *data = heap_alloc_tagged(size, tag);
    if (data) memset(data, 0, (size_t)size);
    return data;
}

static void heap_zero(void *data, int32_t size) { memset(data, 0, (size_t)size); }

static void heap_fill(void *data, int32_t size, int32_t value) { memset(data, value, (size_t)size); }

/* The cache's body buffer is pinned while the sound library transfers it. */
static void heap_set_tag(void *data, int32_t pinned) { block_of(data)->tag = pinned ? TAG_PINNED : 2; }

static void heap_nop(void) {}

static void heap_objects_clear(void) {
    int32_t i;
    for (i = 0; i < HEAP_PLACES; i++) heap_objects.places[i] = 0;
    heap_objects.cursor = 0;
}

/* Takes the first empty place and writes the key into the object only when there is one; -1 means
   the table is full. The table does not own its objects. */
static int32_t heap_objects_add(struct task_object *object, int32_t class_, int32_t kind, int32_t id) {
    int32_t i;
    for (i = 0; i < HEAP_PLACES; i++)
        if (!heap_objects.places[i]) {
            object->class_ = class_;
            object->kind = kind;
            object->id = id;
            heap_objects.places[i] = object;
            return i;
        }
    return -1;
}

static void heap_objects_remove(struct task_object *object) {
    struct task_object **place;
    for (place = heap_objects.places; place < heap_objects.places + HEAP_PLACES; place++)
        if (*place == object) *place = 0;
}

/* Searching from the cursor on: a key of -1 matches any kind or id. */
static struct task_object *heap_objects_next(void) {
    while (heap_objects.cursor < HEAP_PLACES) {
        /* The cursor moves past the object before it is tested, so the next call goes on after a
           match. */
        struct task_object *o = heap_objects.places[heap_objects.cursor++];
        if (!o || o->class_ != heap_objects.key_class) continue;
        if (heap_objects.key_kind != -1 && o->kind != heap_objects.key_kind) continue;
        if (heap_objects.key_id != -1 && o->id != heap_objects.key_id) continue;
        return o;
    }
    return 0;
}

static struct task_object *heap_objects_find(int32_t class_, int32_t kind, int32_t id) {
    heap_objects.key_class = class_;
    heap_objects.key_kind = kind;
    heap_objects.key_id = id;
    heap_objects.cursor = 0;
    return heap_objects_next();
}

static struct task_object *task_run(struct task_object *task);

/* Ends the task at once: state 3, then its last run. */
static void task_kill(struct task_object *task) {
    if (!task) return;
    /* Set before the run so that main_fn sees state 3 and can clean up; a hold cannot block it, as
       that is tested only in state 1. */
    task->set_state(task, 3);
    task_run(task);
}

/* Children go first, while the work area that lists them still exists, and the task itself last,
   because its work pointer is read from it. Each child is ended the same way, down the tree. */
static void task_destroy(struct task_object *task) {
    int32_t i;
    for (i = 0; i < task->places; i++) task_kill(TASK_PLACES(task)[i]);
    heap_objects_remove(task);
    heap_free(task->work);
    heap_free(task);
}

static void task_run_children(struct task_object *task) {
    int32_t i;
    /* Storing the result empties the place of a child that ended, so its freed memory is not run
       again. */
    for (i = 0; i < task->places; i++)
        if (TASK_PLACES(task)[i]) TASK_PLACES(task)[i] = task_run(TASK_PLACES(task)[i]);
}

/* Runs the task and its children; in state 1 a held task skips its frames. A task in state 3
   ends after its call. */
static struct task_object *task_run(struct task_object *task) {
    if (!task) return 0;
    if (task->state == 1 && task->hold) {
        /* A positive hold turns to -1 after its first skipped frame and stays there, so the task,
           children included, waits until hold is set to 0. */
        if (task->hold > 0) task->hold = -1;
        return task;
    }
    task->main_fn(task, task->work);
    /* Tested after the call, so main_fn can end its own task by setting state 3. The 0 returned
       tells the caller to drop its pointer. */
    if (task->state == 3) {
        task->destroy(task);
        return 0;
    }
    task_run_children(task);
    return task;
}

/* Each level resets those below it, so a new state starts at substate, step and counter 0. */
static void task_set_state(struct task_object *task, int32_t state) {
    task->state = state;
    task->substate = task->step = task->counter = 0;
}

static void task_set_substate(struct task_object *task, int32_t substate) {
    task->substate = substate;
    task->step = task->counter = 0;
}

static void task_set_step(struct task_object *task, int32_t step) {
    task->step = step;
    task->counter = 0;
}

static void task_set_counter(struct task_object *task, int32_t counter) { task->counter = counter; }

static void task_next_state(struct task_object *task) { task_set_state(task, task->state + 1); }

static void task_next_substate(struct task_object *task) { task_set_substate(task, task->substate + 1); }

static void task_next_step(struct task_object *task) { task_set_step(task, task->step + 1); }

static void task_count(struct task_object *task) { task->counter++; }

struct task_object *task_create(task_main main_fn, int32_t size, int32_t work_size) {
    struct task_object *task = heap_alloc(size, 2);
    if (!task) return 0;
    if (work_size) {
        task->work = heap_alloc(work_size, 2);
        task->work_size = work_size;
        /* Half the area is child places with 4-byte pointers: 64 bytes give 8 places in the first
           32, and the rest is free for main_fn. */
        task->places = work_size / 8;
    }
    task->set_state = task_set_state;
    task->set_substate = task_set_substate;
    task->set_step = task_set_step;
    task->set_counter = task_set_counter;
    task->next_state = task_next_state;
    task->next_substate = task_next_substate;
    task->next_step = task_next_step;
    task->count = task_count;
    task->main_fn = main_fn;
    task->destroy = task_destroy;
    return task;
}

struct task_object *task_create_registered(task_main main_fn, int32_t size, int32_t work_size, int32_t class_) {
    struct task_object *task = task_create(main_fn, size, work_size);
    /* The object was just cleared, so kind and id are registered as 0. When the table is full the
       task is still returned, only unregistered. */
    if (task && class_) heap_objects_add(task, class_, task->kind, task->id);
    return task;
}

/* Filled by position, so the order must match heap_funcs_record; the three zeros are size, first
   and end until heap_init sets them. */
struct heap_funcs_record heap_funcs PINNED(heap_funcs) = {
    0, 0, 0, heap_init, heap_free, heap_free_tag, heap_alloc_tagged, heap_alloc_top, heap_alloc, heap_zero, heap_fill,
    heap_set_tag, heap_nop,
};

struct heap_objects_record heap_objects PINNED(heap_objects) = {
    .heap_objects_clear = heap_objects_clear,
    .heap_objects_add = heap_objects_add,
    .heap_objects_remove = heap_objects_remove,
    .heap_objects_find = heap_objects_find,
    .heap_objects_next = heap_objects_next,
    .task_run_children = task_run_children,
    .task_run = task_run,
    .task_kill = task_kill,
};
