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

#define MEMCARD_FIELD(address, member) {address, sizeof memcard_state.member, &memcard_state.member, sizeof memcard_state.member, nullptr}
#define MEMCARD_WORD(address, member, i) {address, 4, &memcard_state.member[i], 4, nullptr}
#define FIELD_VAR(address, member) {address, sizeof fieldstg_vars.member, &fieldstg_vars.member, sizeof fieldstg_vars.member, "FIELDSTG"}

const game_field game_fields[] = {
    MEMCARD_FIELD(0x80048750, status), MEMCARD_FIELD(0x80048754, slot), MEMCARD_FIELD(0x80048758, block),
    MEMCARD_FIELD(0x80048760, title),
    MEMCARD_WORD(0x800487E0, directory, 0), MEMCARD_WORD(0x800487E4, directory, 1),
    MEMCARD_WORD(0x800487E8, directory, 2), MEMCARD_WORD(0x800487EC, directory, 3),
    MEMCARD_WORD(0x800487F0, directory, 4), MEMCARD_WORD(0x800487F4, directory, 5),
    MEMCARD_WORD(0x80048A50, results, 0), MEMCARD_WORD(0x80048A54, results, 1),
    MEMCARD_WORD(0x80048A58, results, 2), MEMCARD_WORD(0x80048A5C, results, 3),
    MEMCARD_WORD(0x80048A60, results, 4), MEMCARD_WORD(0x80048A64, results, 5),
    FIELD_VAR(0x80099D80, v80), FIELD_VAR(0x80099D88, v88), FIELD_VAR(0x80099D8C, v8c),
    FIELD_VAR(0x80099D98, v98), FIELD_VAR(0x80099D9C, v9c), FIELD_VAR(0x80099DAC, vac),
    FIELD_VAR(0x80099DB4, vb4), FIELD_VAR(0x80099DB8, vb8), FIELD_VAR(0x80099DBC, vbc),
    FIELD_VAR(0x80099DC0, vc0), FIELD_VAR(0x80099DC4, vc4), FIELD_VAR(0x80099DC8, vc8),
    FIELD_VAR(0x80099DD0, vd0), FIELD_VAR(0x80099DD4, vd4), FIELD_VAR(0x80099DD8, field_busy),
    FIELD_VAR(0x80099DDC, vdc), FIELD_VAR(0x80099DE0, ve0), FIELD_VAR(0x80099DE4, ve4),
    FIELD_VAR(0x80099DEC, vec),
};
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
