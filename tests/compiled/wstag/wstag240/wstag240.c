/* WSTAG240, map 0x20C (with shape.c): no events; its data before its code. */
#include "../stage.h"

/* Describes a map with one placed actor and has stage_init point field_stage_info at its tables;
   shape.c's stage_entry calls it after creating the task. */
__attribute__((section(".rodata.early"))) const int16_t wstag240_sheets[3 * 8] = {768, 256, 768, 256, 0, 0, 0, 480};
uint8_t wstag240_pieces[2 * 18] = {1, 2, 8, 2, 0, 1, 0, 3, 6, 0, 60, 0, 80, 0, 0, 0, 0, 0};
uint8_t wstag240_objects[24];
static const struct actor_placement guard = {0, 0, 30, 0, 150, 200, 4, {0, 0, 0}};
/* The null pointer follows the last placement, so a new actor goes before it. */
const void* const wstag240_actors[2] = {&guard, 0};

void stage_init(void) {
    struct field_stage_info_record* s = &field_stage_info;
    s->tiles_file = 420;
    s->sprites_entry = 0x1A50000;
    s->texture_file = 706;
    s->map_sprites = wstag240_pieces;
    s->map_objects = wstag240_objects;
    s->sprite_sheets = wstag240_sheets;
    s->actors = wstag240_actors;
    s->text_file = records_language + 232;
    /* Start positions carry 8 fraction bits: 179 * 256 is the 179 << 8 form the other stages use. */
    s->start_x = 179 * 256;
    s->start_y = 255 * 256;
    s->start_dir = 0;
    s->tint[0] = s->tint[1] = s->tint[2] = s->tint[3] = 0;
    s->sound_bank = 7;
    s->music = 0x601C0000;
    field_map_funcs.set_map_data(0, 0x1A50001);
    field_map_funcs.set_map_data(7, 0x1A50002);
    field_map_funcs.map_is_new(0);
}
