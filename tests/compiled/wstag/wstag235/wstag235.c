/* WSTAG235, map 0x20A (with shape.c): an init that ends in field_map_is_new, a stage task
   that starts nothing, one event without a handler (a map object starts it). */
#include "../stage.h"

static const int16_t script_1200[] = {0x0300, 20, 0x0000};
const struct field_event_record wstag235_events[2] = {{1200, script_1200, 0x1120010, 0, 0}, {-1, 0, 0, 0, 0}};
uint8_t wstag235_pieces[18];
uint8_t wstag235_objects[24];
const int16_t wstag235_sheets[3 * 8] = {768, 256, 768, 256, 0, 0, 0, 480};
const void* const wstag235_actors[1];

void stage_init(void) {
    field_stage_info.tiles_file = 418;
    field_stage_info.sprites_entry = 0x1A30000;
    field_stage_info.texture_file = 974;
    field_stage_info.map_sprites = wstag235_pieces;
    field_stage_info.map_objects = wstag235_objects;
    field_stage_info.sprite_sheets = wstag235_sheets;
    field_stage_info.actors = wstag235_actors;
    field_stage_info.events = wstag235_events;
    field_stage_info.text_file = records_language + 232;
    field_stage_info.start_x = 188 << 8;
    field_stage_info.start_y = 182 << 8;
    field_stage_info.start_dir = 0;
    *(uint32_t*)field_stage_info.tint = 0;
    field_stage_info.sound_bank = 7;
    field_stage_info.music = 0x601C0000;
    field_map_funcs.set_map_data(0, 0x1A30002);
    field_map_funcs.set_map_data(7, 0x1A30001);
    field_map_funcs.map_is_new(0);
}
