// Stand-in for the settings reader, the built-in and data mods and the game patches.
#pragma once
#include <cstdint>

struct json_node;

void port_settings_load(const char* path);
void data_mods_scan(const char* dir);
void mods_load_settings(const json_node* mods_section);
void data_mods_order(const json_node* mods, const json_node* mod_order);
void mods_print_registry();
void mods_start(int enabled);
void data_mods_apply(int enabled);
void mods_tick();
void game_apply_rate(int64_t rate);
