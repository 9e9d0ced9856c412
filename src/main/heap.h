// The game's heap (first-fit blocks with an owner tag in the upper part of the arena) and its
// object registry (100 places that find tasks by class, kind and id). Game code reaches both
// through the slots of their module records.
#pragma once
#include <cstddef>
#include <cstdint>

struct task_object;

enum : int32_t {
    HEAP_TAG_FREE = 0,
    HEAP_TAG_END = 1,    // the sentinel at the end of the area
    HEAP_TAG_SCENE = 2,  // freed wholesale when a scene ends
    HEAP_TAG_FILE = 3,   // the file cache's buffers; the only ones the heap reclaims
    HEAP_TAG_SOUND = 4,  // a sound-bank body while its transfer runs
};

enum : uint32_t {
    HEAP_PS1_START = 0x800AB800,
    HEAP_PS1_END = 0x804AB800,
    HEAP_SPLIT_SLACK = 32, // a free block keeps at most this much spare instead of a new header
    HEAP_OBJECT_PLACES = 100,
};

// The header in front of every block's payload.
struct heap_block {
    heap_block* previous; // the first block's points at itself
    heap_block* next;     // the span of a block runs to its next header
    int32_t tag;
    int32_t pad;
};
static_assert(sizeof(heap_block) == 24);
static_assert(offsetof(heap_block, next) == 8); // the text pack reads it 16 bytes before the data

struct heap_record {
    int32_t size;
    heap_block* first;
    uint8_t* end; // the end of the area: the sentinel's next
    void (*heap_init)();
    void (*heap_free)(void* ptr);
    void (*heap_free_tag)(int32_t tag);
    void* (*heap_alloc_tagged)(uint32_t size, int32_t tag);
    void* (*heap_alloc_top)(uint32_t size, int32_t tag);
    void* (*heap_alloc)(uint32_t size, int32_t tag);
    void (*heap_zero)(void* ptr, int32_t n);
    void (*heap_fill)(void* ptr, uint8_t value, int32_t n);
    void (*heap_set_tag)(void* ptr, int32_t flag);
    void (*heap_nop)();
};

struct heap_objects_record {
    task_object* places[HEAP_OBJECT_PLACES]; // null: a free place
    int32_t key_class, key_kind, key_id;     // the remembered search; -1 matches anything
    int32_t cursor;                          // the place after the last match
    void (*heap_objects_clear)();
    int32_t (*heap_objects_add)(task_object* task);
    int32_t (*heap_objects_remove)(task_object* task);
    task_object* (*heap_objects_find)(int32_t cls, int32_t kind, int32_t id);
    task_object* (*heap_objects_next)();
    void (*task_run_children)(task_object* task);
    task_object* (*task_run)(task_object* task);
    void (*task_kill)(task_object* task);
};
static_assert(offsetof(heap_objects_record, places) == 0); // the game view reads the places

extern heap_record heap_funcs;
extern heap_objects_record heap_objects;

void heap_init();
void heap_free(void* ptr);
void heap_free_tag(int32_t tag);
void* heap_alloc_tagged(uint32_t size, int32_t tag);
void* heap_alloc_top(uint32_t size, int32_t tag);
void* heap_alloc(uint32_t size, int32_t tag);
// Entries of the module beside its slots, which nothing in the game calls: the first-fit
// allocations from the bottom and from the top, null when nothing fits instead of evicting.
void* heap_alloc_tagged_or_null(uint32_t size, int32_t tag);
void* heap_alloc_top_or_null(uint32_t size, int32_t tag);
void heap_zero(void* ptr, int32_t n);
void heap_fill(void* ptr, uint8_t value, int32_t n);
void heap_set_tag(void* ptr, int32_t flag);
void heap_nop();

void heap_objects_clear();
int32_t heap_objects_add(task_object* task);
int32_t heap_objects_remove(task_object* task);
task_object* heap_objects_find(int32_t cls, int32_t kind, int32_t id);
task_object* heap_objects_next();
