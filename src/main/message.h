// Message windows and message text: the module record, the control-code handlers, the
// window layouts, matrices and the three glyph sets. A recorded stand-in until message
// windows are built: the font is not prepared and no window opens; the text lookup is real.
#pragma once
#include <cstdint>

struct message_module_record {
    const uint8_t* glyph_sets;
    const uint8_t* code_lengths;
    void (*message_init)();
    int32_t (*message_char_class)(int32_t code);
};

extern message_module_record message_module;
extern uint8_t message_zero_vector[16];
extern uint8_t message_identity_matrix[32];
extern uint8_t message_double_x_matrix[32];
extern uint8_t message_double_y_matrix[32];
extern uint8_t message_double_xy_matrix[32];
extern void (*message_control_handlers[11])();
extern const uint8_t* message_cursor_frames[5];
extern uint8_t message_dialog_layouts[128];
extern uint8_t font_glyphs_14[2530];
extern uint8_t font_glyphs_14_ext[1254];
extern uint8_t font_glyphs_11[2530];
extern uint8_t font_glyphs_11_ext[1254];
extern uint8_t font_glyphs_9[2530];
extern uint8_t font_glyphs_9_ext[1254];

void message_init();
int32_t message_char_class(int32_t code);
// Entry k of a text table (an i32 count, then i32 offsets from the table's start), or null.
const uint8_t* font_table_entry(const uint8_t* table, int32_t k);
