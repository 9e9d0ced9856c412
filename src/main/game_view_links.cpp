// What the runtime's game view reads of the translated game: the records with a readable
// prefix, the readable fields outside the symbol table, the game state's function slots, the
// registry and a registered task's view.
#include <cstddef>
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

namespace {

// The runtime's table names FIELDSTG's fields by their console offsets; the view gives those
// names to the stage info's scalar fields (start_x with start_y, and entry_x with entry_y, are
// read as pairs; event_running is the runtime's field_busy).
struct field_stage_view {
    int32_t &v80, &v88, &v8c, &v98, &v9c;
    int32_t (&vac)[2];
    int32_t& vb4;
    uint8_t (&vb8)[4];
    int32_t &vbc, &vc0, &vc4, &vc8, &vd0, &vd4, &field_busy, &vdc, &ve0;
    int32_t (&ve4)[2];
    int32_t& vec;
};
static_assert(offsetof(field_stage_info_record, start_y) == offsetof(field_stage_info_record, start_x) + 4);
static_assert(offsetof(field_stage_info_record, entry_y) == offsetof(field_stage_info_record, entry_x) + 4);

int32_t (&pair_at(int32_t& first))[2] { return *(int32_t (*)[2]) & first; }

field_stage_info_record& info = field_stage_info;
const field_stage_view field_view = {
    info.script_file,  info.tiles_file,  info.sprites_entry,       info.texture_entry,
    info.texture_file, pair_at(info.start_x), info.start_dir,      info.tint,
    info.sound_bank,   info.music,       info.text_file,           info.event_text,
    info.screen_open,  info.transition_running, info.event_running, info.battle_pending,
    info.special_move, pair_at(info.entry_x), info.entry_dir,
};

} // namespace

const game_field game_fields[] = {GAME_FIELD_TABLE(memcard_state, field_view)};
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
