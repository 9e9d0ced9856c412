// Stand-in for the settings reader and the mods: no settings file is read yet, so asking for
// one ends with the settings' status rather than silently running on defaults.
#include "runtime/standin/settings_mods.h"

#include <cstdio>
#include <cstdlib>

void port_settings_load(const char* path) {
    fprintf(stderr, "port: settings: %s: settings files are not read by this build yet\n", path);
    exit(64);
}

void data_mods_scan(const char*) {}
void mods_load_settings(const json_node*) {}
void data_mods_order(const json_node*, const json_node*) {}
void mods_print_registry() {}
void mods_start(int) {}
void data_mods_apply(int) {}
void mods_tick() {}
void game_apply_rate(int64_t) {}
