// Data mods: folders with a mod.json in the directory given by --mods-dir, switched on and
// ordered by the settings, handed to the texture packs. Not the built-in mods (port/mods).
#pragma once
#include <cstdint>

struct json_node;

enum : int {
    DATA_MODS_MAX = 64,
    DATA_MOD_ID_SIZE = 64,
    DATA_MOD_PATH_SIZE = 1200, // "<directory>/<id>/mod.json" must fit
};

struct data_mod {
    char id[DATA_MOD_ID_SIZE];
    char* directory; // the scanned directory (ending with "/") followed by the id
    int32_t has_textures;
    int32_t enabled;
    int32_t order; // position in "mod_order", or DATA_MODS_MAX when not listed
};

// Lists the directory and fills the table; 1 when it could be listed.
int32_t data_mods_scan(const char* dir);
// Whether the scan found a data mod with this id.
int32_t data_mods_known(const char* id);
// Sets enabled and order from the settings' "mods" and "mod_order" (either may be nullptr)
// and sorts the table.
void data_mods_order(const json_node* mods, const json_node* mod_order);
// With on set, hands every enabled mod with textures to the texture packs, in order.
void data_mods_apply(int32_t on);
// The directory given to the scan, or nullptr.
const char* mods_dir();
int32_t data_mods_count();
const data_mod* data_mods_at(int32_t index);
// Empties the table (a new scan, tests).
void data_mods_clear();
