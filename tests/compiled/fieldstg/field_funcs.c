/* The field's function table, the stage overlays' and the flag code's way into the field: four
   groups one after the other (the linker script keeps their sections in order). */
#include "field.h"

#define GROUP(n) __attribute__((section(".rodata.field_funcs." #n)))

GROUP(1) const struct field_map_funcs_table field_map_funcs = {
    field_set_map_data, field_load_map_data, field_walk_vector, field_dir_vector,
    field_map_is_new,   field_set_walk_slot, field_npc_collision,
};

GROUP(2) const struct field_encounter_funcs_table field_funcs = {
    {2000, 3, 4, 6, 9, 18}, field_encounter_start, field_battle_start, field_encounter_step,
};

GROUP(3) const struct field_lookup_funcs_table field_lookup_funcs = {
    field_stage_of_map, field_actor_sprite_entry, field_actor_size, field_find_entry,
};

GROUP(4) const struct field_builtin_funcs_table field_builtin_funcs = {
    field_builtin_init, window_anim_start, window_anim_step,
};
