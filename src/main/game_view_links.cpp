// What the runtime's game view reads of the translated game: the records with a readable
// prefix, the readable fields outside the symbol table, the game state's function slots, the
// registry and a registered task's view.
#include <cstring>

#include "runtime/core/game_view.h"
#include "src/fieldstg/fieldstg_80087580.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/memcard.h"
#include "src/main/pad.h"
#include "src/main/stage.h"
#include "src/main/task.h"

const game_prefix game_prefixes[GAME_PREFIX_COUNT] = {
    {&overlay_module, 8},
    {&gamestate_data, GAMESTATE_DATA_BYTES},
    {&pad_random, 4},
};

const game_field game_fields[] = {GAME_FIELD_TABLE(memcard_state, fieldstg_vars)};
const uint32_t game_field_count = sizeof game_fields / sizeof game_fields[0];

void (*const* const game_gamestate_funcs)() = (void (*const*)())&gamestate_data.funcs;
void* const* const game_heap_objects = (void* const*)heap_objects.places;

// The first two own fields follow the bare task object (the player's x and y).
void game_task_view_of(const void* task, game_task_view* out) {
    auto* t = (const task_object*)task;
    int32_t own[2];
    memcpy(own, (const uint8_t*)task + sizeof(task_object), sizeof own);
    *out = {t->cls, t->id, own[0], own[1]};
}
