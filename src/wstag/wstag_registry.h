// The registry of the stage scripts: which overlay and disc file each field map leads to, in
// the field's first map table and in the table of game mode 45. Not the field's own tables
// (field.h), which the import fills with the entries' console addresses.
#pragma once
#include <cstdint>

enum : int32_t {
    WSTAG_REGISTRY_MAPS = 239,    // map ids 0x200 to 0x2EE, one row each
    WSTAG_REGISTRY_MAPS_45 = 55,  // the table of game mode 45
};

struct wstag_map_row {
    int32_t map;
    const char* overlay; // null: the field's built-in stage entry
    int32_t file;
    int32_t table; // 0, or 45 for the table of game mode 45
};

extern const wstag_map_row wstag_registry[WSTAG_REGISTRY_MAPS + WSTAG_REGISTRY_MAPS_45];

// The row that map leads to in game_mode: only the table of mode 45 in that mode, only the
// first table otherwise; null when the table has no row for it.
const wstag_map_row* wstag_registry_find(int32_t map, int32_t game_mode);
