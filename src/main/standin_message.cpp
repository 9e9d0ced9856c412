// Stand-in of the message windows and message text: the matrices the windows scale with are
// the real ones; the font is not prepared and the glyph sets hold what the disc import puts
// there. The text lookup is the real one.
#include <cstring>

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/message.h"
#include "src/main/standin_calls.h"

GAME_DATA(main) message_module_record message_module = {nullptr, nullptr, message_init, message_char_class};
GAME_BSS(main) uint8_t message_zero_vector[16];
// 3 x 3 matrices of i16 with 4096 = 1.0, as the geometry library lays them out.
GAME_DATA(main) uint8_t message_identity_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_x_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_y_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_xy_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_BSS(main) void (*message_control_handlers[11])();
GAME_BSS(main) const uint8_t* message_cursor_frames[5];
GAME_BSS(main) uint8_t message_dialog_layouts[128];
GAME_BSS(main) uint8_t font_glyphs_14[2530];
GAME_BSS(main) uint8_t font_glyphs_14_ext[1254];
GAME_BSS(main) uint8_t font_glyphs_11[2530];
GAME_BSS(main) uint8_t font_glyphs_11_ext[1254];
GAME_BSS(main) uint8_t font_glyphs_9[2530];
GAME_BSS(main) uint8_t font_glyphs_9_ext[1254];

void message_init() { standin_call("message_init"); }

int32_t message_char_class(int32_t code) {
    standin_call("message_char_class", "%d", code);
    return 0;
}

// Changed from the console, which also answered k = count (one past the offsets) and trusted
// the offset: the entry goes through the file cache's checked lookup, so in a cached file an
// offset outside the file answers null. Entry k's offset is the word after the count.
const uint8_t* font_table_entry(const uint8_t* table, int32_t k) {
    if (!table) return nullptr;
    int32_t count;
    memcpy(&count, table, 4);
    if (k < 0 || k >= count || k >= 0xFFFF) return nullptr;
    return cdload_module.cdload_buffer_entry(k + 1, (uint8_t*)table);
}
