// The map's own tasks that the field main task creates: the map loader, the map pieces and
// map objects, the map tiles and the gate effects, and the map-data slots of the field's
// function table.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t { FIELD_TILES_CLASS = 4 };

task_object* field_map_loader_new();
task_object* field_map_pieces_new(const uint8_t* map_sprites, int32_t sprites_entry);
task_object* field_map_objects_new(int32_t sprites_entry);
uint8_t field_load_map_data(int32_t slot, const int32_t* point);
const uint8_t* field_find_entry(const uint8_t* table, int32_t key);
// The attribute of the open map-data entry at a pixel position; 0 outside the map.
uint8_t field_map_attribute(int32_t x, int32_t y);
// The first map piece of the type, or null.
uint8_t* field_find_type(int32_t type);
// The hidden-spot task (class 11) of a map whose pieces hold spots.
task_object* field_spots_new();
// The gauge game, drawn at the pixel position.
task_object* field_gauge_new(int32_t x, int32_t y);

// The map tiles task (fieldstg_8008F000.h) reaches state 1 once it has read its file's header.
task_object* field_tiles_new(int32_t tiles_file);
// The gate effect at the player's pixel position, which ends once played, and the arrival
// effect, in state 2 once played (fieldstg_80091800.h).
task_object* gate_effect_new(int32_t x, int32_t y, int32_t kind);
task_object* arrival_effect_new(int32_t kind);
