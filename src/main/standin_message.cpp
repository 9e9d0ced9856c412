// Stand-in of the message windows: the matrices the windows scale with are the real ones; the
// font is not prepared, no window opens, and the cursor frames and balloon layouts hold what
// the disc import puts there. The message text is real (main_8001C000.cpp on).
#include "runtime/core/game_sections.h"
#include "src/main/message.h"
#include "src/main/standin_calls.h"

GAME_BSS(main) uint8_t message_zero_vector[16];
// 3 x 3 matrices of i16 with 4096 = 1.0, as the geometry library lays them out.
GAME_DATA(main) uint8_t message_identity_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_x_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_y_matrix[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_DATA(main) uint8_t message_double_xy_matrix[32] = {0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0x10};
GAME_BSS(main) const uint8_t* message_cursor_frames[5];
GAME_BSS(main) uint8_t message_dialog_layouts[128];

void message_init() { standin_call("message_init"); }
