// The battle's import items and their checks.
#include "src/fightstg/battle_import.h"

#include <cstddef>
#include <cstdio>

#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8008921C.h"
#include "src/main/import_checks.h"

namespace {

enum : uint32_t {
    // The battle's sprite sets look their keys up in the sprite table, the image sets are read
    // by the look-up of a key's image set, and the effect models look up the effect table.
    FIGHTSTG_SPRITE_SET_NEW_ADDRESS = 0x80089BE4,
    FIGHTSTG_IMAGE_SET_ADDRESS = 0x80089978,
    FIGHTSTG_EFFECT_NEW_ADDRESS = 0x80089844,
};

// A battle table's last row, and only it, holds the end key.
template <typename Row, size_t N>
bool ends_in_last_row(const Row (&rows)[N], int32_t end, char* failure, size_t failure_size) {
    for (size_t k = 0; k < N; k++) {
        bool last = k == N - 1;
        if ((rows[k].key == end) == last) continue;
        snprintf(failure, failure_size, last ? "row %d is key %d, not the end %d" : "row %d ends the table early",
                 (int)k, rows[k].key, end);
        return false;
    }
    return true;
}

bool battle_sprite_table_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    battle_sprite_row rows[BATTLE_SPRITE_ROWS];
    return copy_exact(bytes, size, rows, failure, failure_size) &&
           ends_in_last_row(rows, BATTLE_SPRITE_END, failure, failure_size);
}

// The image sets go to places of video memory.
bool battle_image_sets_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    battle_image_set sets[BATTLE_IMAGE_SETS];
    if (!copy_exact(bytes, size, sets, failure, failure_size)) return false;
    for (int32_t k = 0; k < BATTLE_IMAGE_SETS; k++) {
        if (sets[k].x >= 0 && sets[k].x < BATTLE_VRAM_WIDTH && sets[k].y >= 0 && sets[k].y < BATTLE_VRAM_HEIGHT) continue;
        snprintf(failure, failure_size, "set %d is at (%d, %d), outside video memory", k, sets[k].x, sets[k].y);
        return false;
    }
    return true;
}

// The battle's effect table: its last row, and only it, holds the end key; key 39 plays entry
// 26 of file 2061 on entry 0.
bool battle_effect_table_check(const boot_executable&, const uint8_t* bytes, uint32_t, uint32_t size, char* failure, size_t failure_size) {
    enum : uint32_t { KNOWN_KEY = 39, KNOWN_MODEL = 2061u << 16 | 26, KNOWN_BASE = 2061u << 16 };
    battle_effect_row rows[BATTLE_EFFECT_ROWS];
    if (!copy_exact(bytes, size, rows, failure, failure_size) ||
        !ends_in_last_row(rows, BATTLE_EFFECT_END, failure, failure_size))
        return false;
    const battle_effect_row* known = nullptr;
    for (const battle_effect_row& row : rows)
        if (row.key == (int32_t)KNOWN_KEY) known = &row; // a key that occurs twice takes the last row
    if (!known) {
        snprintf(failure, failure_size, "no row of key %u", KNOWN_KEY);
        return false;
    }
    if (known->model != KNOWN_MODEL || known->base != KNOWN_BASE) {
        snprintf(failure, failure_size, "key %u plays 0x%08X on 0x%08X, not 0x%08X on 0x%08X", KNOWN_KEY, known->model,
                 known->base, (uint32_t)KNOWN_MODEL, (uint32_t)KNOWN_BASE);
        return false;
    }
    return true;
}


} // namespace

const game_data_item battle_import_items[] = {
    // The battle's sprite table, image sets and effect table lie in FIGHTSTG's initial data,
    // reached through the code of the functions that read them by a scaled index.
    {.name = "battle_sprite_table", .owner = "fightstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIGHTSTG_SPRITE_SET_NEW_ADDRESS, .size = sizeof battle_sprite_table, .count = BATTLE_SPRITE_ROWS,
     .destination = battle_sprite_table, .code_access = 2, .code_stride = sizeof(battle_sprite_row),
     .code_at_function = true, .in_overlay = "FIGHTSTG", .check = battle_sprite_table_check},
    {.name = "battle_image_sets", .owner = "fightstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIGHTSTG_IMAGE_SET_ADDRESS, .size = sizeof battle_image_sets, .count = BATTLE_IMAGE_SETS,
     .destination = battle_image_sets, .code_stride = sizeof(battle_image_set),
     .code_at_function = true, .in_overlay = "FIGHTSTG", .check = battle_image_sets_check},
    {.name = "battle_effect_table", .owner = "fightstg", .locator = GAME_DATA_CODE_IN_EXECUTABLE,
     .address = FIGHTSTG_EFFECT_NEW_ADDRESS, .size = sizeof battle_effect_table, .count = BATTLE_EFFECT_ROWS,
     .destination = battle_effect_table, .code_access = 4, .code_stride = sizeof(battle_effect_row),
     .code_at_function = true, .in_overlay = "FIGHTSTG", .check = battle_effect_table_check},
};
const uint32_t battle_import_item_count = sizeof battle_import_items / sizeof battle_import_items[0];
