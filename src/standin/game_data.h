// The stand-in game's data symbols: the names and PS1 sizes of config/symbol_addrs.txt, with
// native layouts that hold pointers where the real game's records do.
#pragma once
#include <cstdint>

#include "runtime/core/game_view.h"

// Records that hold native pointers or function slots (not readable through the game view).
struct standin_record_104 { void* slots[13]; };
struct gamestate_record {
    uint8_t data[9980];
    void (*funcs[24])();
};
struct overlay_module_record {
    int32_t stage;       // the current stage number
    int32_t tier2_file;  // the current tier-2 file id, -1 for none
    void* entry;         // native: the current stage's entry
};
struct pad_random_record {
    int32_t index;       // into the game's random-number table
    void* table;
};
struct memcard_state_record {
    uint32_t status, slot, block;    // 0x80048750, 0x80048754, 0x80048758
    uint32_t pad0;
    uint8_t title[128];              // 0x80048760
    uint32_t directory[6];           // 0x800487E0 .. 0x800487F4
    void* callbacks[4];              // native pointers: the layout differs from here on
    uint8_t work[560];
    uint32_t results[6];             // 0x80048A50 .. 0x80048A64
};
struct standin_task {
    int32_t cls;
    int32_t id;
    int32_t x, y; // the first two own fields: the player's position in 1/256 units
};

extern standin_record_104 records_state;
extern uint8_t records_battle_results[20];
extern void* records_funcs[2];
extern uint8_t records_techniques[7974];
extern void* cdload_reader[6];
extern void* cdload_module[134];
extern uint8_t filetable_lba[9528];
// Sizes in 2,048-byte sectors by disc file id; the stand-in's own files are filled in.
struct filetable_sectors_record {
    uint16_t sectors[2382];
    constexpr filetable_sectors_record();
};
extern filetable_sectors_record filetable_sectors;
extern game_file_sectors_fn* filetable_funcs[2]; // slot 1: filetable_sectors_of
extern memcard_state_record memcard_state;
extern void* memcard_funcs[7];
extern void* gamestate_flags[4];
extern gamestate_record gamestate_data;
extern void* heap_funcs[7];
extern standin_task* heap_objects[100];
extern void* pad_state[132];
extern pad_random_record pad_random;
extern uint8_t message_zero_vector[16];
extern uint8_t message_identity_matrix[32];
extern uint8_t message_double_x_matrix[32];
extern uint8_t message_double_y_matrix[32];
extern uint8_t message_double_xy_matrix[32];
extern void* message_control_handlers[11];
extern void* message_cursor_frames[5];
extern uint8_t message_dialog_layouts[128];
extern void* message_module[2];
extern void* gfx_module[50];
extern uint8_t font_glyphs_14[2530];
extern uint8_t font_glyphs_14_ext[1254];
extern uint8_t font_glyphs_11[2530];
extern uint8_t font_glyphs_11_ext[1254];
extern uint8_t font_glyphs_9[2530];
extern uint8_t font_glyphs_9_ext[1254];
extern void* sound_module[2129];
extern overlay_module_record overlay_module;
extern void* records_get_vexling_func;
extern int32_t records_language;
extern int32_t records_60hz;
extern int32_t main_screen_pos;
extern int32_t gfx_initialized;
extern int32_t records_field_menu_choice[2];
extern uint8_t cdload_mode;
extern int32_t gfx_frame_pending;
extern void* card_module;
extern void* sprite_current;
extern void* font_module;
extern void* tim_module;
extern uint8_t cdload_sector_header[12];
