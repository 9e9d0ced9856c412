// What the runtime's game view reads of the translated game: the records with a readable
// prefix, the readable fields outside the symbol table, the game state's function slots, the
// registry and a registered task's view.
#include <cstring>

#include "runtime/core/game_view.h"
#include "src/fieldstg/field.h"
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

// The field's stage info under its console offsets; its pointer fields are not mapped.
#define FIELD_AT(address, member) GAME_FIELD_AT(address, field_stage_info, member, "FIELDSTG")
const game_field game_fields[] = {
    GAME_FIELD_AT(0x80048750, memcard_state, status, nullptr),
    GAME_FIELD_AT(0x80048754, memcard_state, slot, nullptr),
    GAME_FIELD_AT(0x80048758, memcard_state, block, nullptr),
    GAME_FIELD_AT(0x80048760, memcard_state, title, nullptr),
    GAME_FIELD_WORD(0x800487E0, memcard_state, directory, 0),
    GAME_FIELD_WORD(0x800487E4, memcard_state, directory, 1),
    GAME_FIELD_WORD(0x800487E8, memcard_state, directory, 2),
    GAME_FIELD_WORD(0x800487EC, memcard_state, directory, 3),
    GAME_FIELD_WORD(0x800487F0, memcard_state, directory, 4),
    GAME_FIELD_WORD(0x800487F4, memcard_state, directory, 5),
    GAME_FIELD_WORD(0x80048A50, memcard_state, results, 0),
    GAME_FIELD_WORD(0x80048A54, memcard_state, results, 1),
    GAME_FIELD_WORD(0x80048A58, memcard_state, results, 2),
    GAME_FIELD_WORD(0x80048A5C, memcard_state, results, 3),
    GAME_FIELD_WORD(0x80048A60, memcard_state, results, 4),
    GAME_FIELD_WORD(0x80048A64, memcard_state, results, 5),
    FIELD_AT(0x80099D80, script_file),
    FIELD_AT(0x80099D88, tiles_file),
    FIELD_AT(0x80099D8C, sprites_entry),
    FIELD_AT(0x80099D98, texture_entry),
    FIELD_AT(0x80099D9C, texture_file),
    {0x80099DAC, 8, &field_stage_info.start_x, 8, "FIELDSTG"}, // start_x and start_y
    FIELD_AT(0x80099DB4, start_dir),
    FIELD_AT(0x80099DB8, tint),
    FIELD_AT(0x80099DBC, sound_bank),
    FIELD_AT(0x80099DC0, music),
    FIELD_AT(0x80099DC4, text_file),
    FIELD_AT(0x80099DC8, event_text),
    FIELD_AT(0x80099DD0, screen_open),
    FIELD_AT(0x80099DD4, transition_running),
    FIELD_AT(0x80099DD8, event_running), // the runtime's field_busy
    FIELD_AT(0x80099DDC, battle_pending),
    FIELD_AT(0x80099DE0, special_move),
    {0x80099DE4, 8, &field_stage_info.entry_x, 8, "FIELDSTG"}, // entry_x and entry_y
    FIELD_AT(0x80099DEC, entry_dir),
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
