// The stand-in game's data symbols in the executable's sections, and what the game view
// needs to find its records natively.
#include "game_data.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/game_view.h"
#include "standin_game.h"

GAME_BSS(main) standin_record_104 records_state;
GAME_BSS(main) uint8_t records_battle_results[20];
GAME_BSS(main) void* records_funcs[2];
GAME_BSS(main) uint8_t records_techniques[7974];
GAME_BSS(main) void* cdload_reader[6];
GAME_BSS(main) void* cdload_module[134];
GAME_BSS(main) uint8_t filetable_lba[9528];
// Clears the whole table, then sets three sizes. load_overlay_and_enter multiplies a size by
// 2,048, so 70 sectors load 143,360 bytes; an id left at 0 gives a zero-byte load.
constexpr filetable_sectors_record::filetable_sectors_record() : sectors{} {
    sectors[STANDIN_FILE_FIELDSTG] = 70;
    sectors[STANDIN_FILE_FIGHTSTG] = 52;
    sectors[STANDIN_FILE_WSTAG200] = 11;
}
GAME_DATA(main) filetable_sectors_record filetable_sectors;
GAME_DATA(main) game_file_sectors_fn* filetable_funcs[2] = {nullptr, filetable_sectors_of};
GAME_BSS(main) memcard_state_record memcard_state;
GAME_BSS(main) void* memcard_funcs[7];
GAME_BSS(main) void* gamestate_flags[4];
// Slots 4 and 7 are filled, the other 22 are null. The casts drop the real signatures, so a caller
// must cast a slot back before calling it.
GAME_DATA(main) gamestate_record gamestate_data = {
    {}, {nullptr, nullptr, nullptr, nullptr, (void (*)())gamestate_set_pending_map, nullptr, nullptr,
         (void (*)())gamestate_party_member}};
GAME_BSS(main) void* heap_funcs[7];
GAME_BSS(main) standin_task* heap_objects[100];
GAME_BSS(main) void* pad_state[132];
GAME_BSS(main) pad_random_record pad_random;
GAME_BSS(main) uint8_t message_zero_vector[16];
// Little-endian 16-bit elements, row by row: bytes 0, 8 and 16 start elements 0, 4 and 8, the
// diagonal, each 0x1000.
GAME_DATA(main) uint8_t message_identity_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_x_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_y_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_xy_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_BSS(main) void* message_control_handlers[11];
GAME_BSS(main) void* message_cursor_frames[5];
GAME_BSS(main) uint8_t message_dialog_layouts[128];
GAME_BSS(main) void* message_module[2];
GAME_BSS(main) void* gfx_module[50];
GAME_BSS(main) uint8_t font_glyphs_14[2530];
GAME_BSS(main) uint8_t font_glyphs_14_ext[1254];
GAME_BSS(main) uint8_t font_glyphs_11[2530];
GAME_BSS(main) uint8_t font_glyphs_11_ext[1254];
GAME_BSS(main) uint8_t font_glyphs_9[2530];
GAME_BSS(main) uint8_t font_glyphs_9_ext[1254];
GAME_BSS(main) void* sound_module[2129];
GAME_DATA(main) overlay_module_record overlay_module = {0, -1, nullptr};
GAME_BSS(main) void* records_get_vexling_func;
GAME_BSS(main) int32_t records_language;
GAME_BSS(main) int32_t records_60hz;
GAME_BSS(main) int32_t main_screen_pos;
GAME_BSS(main) int32_t gfx_initialized;
GAME_BSS(main) int32_t records_field_menu_choice[2];
GAME_BSS(main) uint8_t cdload_mode;
GAME_BSS(main) int32_t gfx_frame_pending;
GAME_BSS(main) void* card_module;
GAME_BSS(main) void* sprite_current;
GAME_BSS(main) void* font_module;
GAME_BSS(main) void* tim_module;
GAME_BSS(main) uint8_t cdload_sector_header[12];

// Each length stops before the record's native pointers: 8 bytes cover stage and tier2_file but
// not entry, 4 cover index but not table.
const game_prefix game_prefixes[GAME_PREFIX_COUNT] = {
    {&overlay_module, 8},
    {&gamestate_data, GAMESTATE_DATA_BYTES},
    {&pad_random, 4},
};

const game_field game_fields[] = {GAME_FIELD_TABLE(memcard_state, fieldstg_vars)};
const uint32_t game_field_count = sizeof game_fields / sizeof game_fields[0];

// Points at the live slots, so a later change to one shows here.
void (*const* const game_gamestate_funcs)() = gamestate_data.funcs;
void* const* const game_heap_objects = (void* const*)heap_objects;

// Copies the four values out, so the view does not follow the task afterwards; task must not be
// null.
void game_task_view_of(const void* task, game_task_view* out) {
    auto* t = (const standin_task*)task;
    *out = {t->cls, t->id, t->x, t->y};
}
