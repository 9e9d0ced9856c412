// Drawing objects: the sprite (one frame of a sprite bank, optionally rotated and scaled, drawn
// into a layer), the TIM image (uploads of plain and "RLEN"-packed TIM entries into video
// memory) and the card picture (the 32 x 32 card pictures). Every method works on its module's
// current record, which the init and make-current functions set; the text object is message.h's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgpu_types.h"

struct gfx_layer;
struct sprite_object;
struct tim_object;
struct card_object;
struct font_object;

enum : int32_t {
    DRAW_SCALE_ONE = 4096,
    DRAW_NEUTRAL_COLOUR = 0x808080,
    SPRITE_PART_BYTES = 14,
    SPRITE_FRAME_HEADER_BYTES = 6,
    SPRITE_FRAME_PART_BYTES = 6,
    TIM_WORK_SIZE = 43008,
    TIM_PAGE_STEP = 64, // each entry of a file lands one texture page to the right
    CARD_FILE_FIRST = 2038,
    CARD_FILES = 5,
    CARD_PICTURES_PER_FILE = 64,
    CARD_PICTURE_BYTES = 1580,
    CARD_DATA_BYTES = 12, // the card data in front of the picture's TIM
    CARD_CLASS_BYTE = 3,
    CARD_CLASSES = 15,
    CARD_CLASS_NUMBERED = 16, // the class byte of a numbered card, which has no entry in the class table
    CARD_SIDE = 32,
    CARD_PALETTE_STEP = 8,
};

// The console's packets as the drawing objects build them in the primitive buffer.
struct sprt_packet { // textured rectangle, 0x64 (0x66 semi-transparent)
    ot_tag tag;
    uint8_t r, g, b, code;
    int16_t x, y;
    uint8_t u, v;
    uint16_t clut;
    int16_t w, h;
};
static_assert(sizeof(sprt_packet) == 20);

struct poly_f4_packet { // flat quadrilateral, 0x28 (0x2A semi-transparent)
    ot_tag tag;
    uint8_t r, g, b, code;
    int16_t xy[8];
};
static_assert(sizeof(poly_f4_packet) == 24);

struct poly_g3_packet { // gouraud triangle, 0x30
    ot_tag tag;
    uint8_t r0, g0, b0, code;
    int16_t x0, y0;
    uint8_t r1, g1, b1, pad1;
    int16_t x1, y1;
    uint8_t r2, g2, b2, pad2;
    int16_t x2, y2;
};
static_assert(sizeof(poly_g3_packet) == 28);

struct poly_g4_packet { // gouraud quadrilateral, 0x38
    ot_tag tag;
    uint8_t r0, g0, b0, code;
    int16_t x0, y0;
    uint8_t r1, g1, b1, pad1;
    int16_t x1, y1;
    uint8_t r2, g2, b2, pad2;
    int16_t x2, y2;
    uint8_t r3, g3, b3, pad3;
    int16_t x3, y3;
};
static_assert(sizeof(poly_g4_packet) == 36);

struct poly_ft4_packet { // textured quadrilateral, 0x2C (0x2E semi-transparent)
    ot_tag tag;
    uint8_t r, g, b, code;
    int16_t x0, y0;
    uint8_t u0, v0;
    uint16_t clut;
    int16_t x1, y1;
    uint8_t u1, v1;
    uint16_t tpage;
    int16_t x2, y2;
    uint8_t u2, v2;
    uint16_t pad2;
    int16_t x3, y3;
    uint8_t u3, v3;
    uint16_t pad3;
};
static_assert(sizeof(poly_ft4_packet) == 40);

struct draw_mode_packet { // 0xE1 texture page and dithering
    ot_tag tag;
    uint32_t code;
};
static_assert(sizeof(draw_mode_packet) == 8);

struct sprite_object {
    gfx_layer* layer;
    ot_tag* ot_entry;
    int32_t texture_x, texture_y;
    int32_t palette4_x, palette4_y;
    int32_t palette8_x, palette8_y;
    int32_t palette_row;
    int32_t follow_scroll; // 1: positions are relative to the layer's position
    uint32_t colour;       // r, g, b in the low three bytes
    int32_t matrix_dirty;
    int32_t pivot_x, pivot_y;
    int32_t scale_x, scale_y, scale_z;
    int16_t rot_x, rot_y, rot_z;
    gte_matrix matrix;
    void (*sprite_make_current)(sprite_object* record);
    void (*sprite_set_texture)(int32_t x, int32_t y);
    void (*sprite_set_palette8)(int32_t x, int32_t y);
    void (*sprite_bind_layer)(int32_t key, int32_t n);
    void (*sprite_bind_layer_object)(gfx_layer* layer, int32_t n);
    void (*sprite_draw)(const uint8_t* bank, int32_t id, int32_t x, int32_t y);
    void (*sprite_set_palette_row)(int32_t n);
    void (*sprite_set_scale)(int32_t sx, int32_t sy, int32_t sz);
    void (*sprite_set_rotation)(int32_t rx, int32_t ry, int32_t rz);
    void (*sprite_set_pivot)(int32_t x, int32_t y);
    void (*sprite_set_follow_scroll)(int32_t flag);
    void (*sprite_set_colour)(const uint32_t* colour);
};

struct tim_object {
    int16_t loaded_w, loaded_h; // of the last pixel block uploaded
    int32_t image_x, image_y;
    int32_t palette_x, palette_y;
    int32_t work_size;
    void (*tim_make_current)(tim_object* record);
    int32_t (*tim_upload)(const uint8_t* tim);
    void (*tim_set_image_pos)(int32_t x, int32_t y);
    void (*tim_set_palette_pos)(int32_t x, int32_t y);
    void (*tim_upload_file)(const uint8_t* buffer);
    void (*tim_set_work_size)(int32_t n);
};

struct card_object {
    const uint8_t* picture; // the selected card picture record; null: none
    int32_t image_x, image_y;
    int32_t palette_x, palette_y;
    int32_t slot_col, slot_row;
    int32_t palette_step; // palette rows per slot column
    int32_t blend;
    gfx_layer* layer;
    ot_tag* ot_entry;
    void (*card_select_picture)(int32_t n);
    void (*card_upload_picture)();
    void (*card_draw)(int32_t x, int32_t y);
    void (*card_bind_layer)(int32_t key, int32_t n);
    void (*card_set_image_base)(int32_t x, int32_t y);
    void (*card_set_palette_base)(int32_t x, int32_t y);
    void (*card_set_slot)(int32_t col, int32_t row);
    void (*card_set_palette_step)(int32_t n);
    void (*card_set_blend)(int32_t flag);
    int32_t (*card_picture_class)();
};

// The corners of a w x h rectangle at (x0, y0), relative to a pivot, turned by the matrix and
// moved to (to_x, to_y); and its texture corners from (u, v), the last texel of each side.
void poly_ft4_turn(poly_ft4_packet* q, const gte_matrix* m, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t to_x,
                   int32_t to_y);
void poly_ft4_texture(poly_ft4_packet* q, uint8_t u, uint8_t v, int32_t w, int32_t h);
// A semi-transparent flat quad of colour (r, g, b) over the area, put into the entry with the
// draw-mode packet (dithering flag and texture page word) that selects its blend.
void draw_flat_quad(ot_tag* entry, uint8_t r, uint8_t g, uint8_t b, const vram_rect& area, int32_t dither,
                    int32_t tpage);

extern sprite_object* sprite_current;
extern tim_object* tim_module;
extern card_object* card_module;
extern font_object* font_module;
extern const int32_t card_picture_classes[CARD_CLASSES];

void sprite_init(sprite_object* record);
void sprite_make_current(sprite_object* record);
void sprite_set_texture(int32_t x, int32_t y);
void sprite_set_palette8(int32_t x, int32_t y);
void sprite_bind_layer(int32_t key, int32_t n);
void sprite_bind_layer_object(gfx_layer* layer, int32_t n);
void sprite_draw(const uint8_t* bank, int32_t id, int32_t x, int32_t y);
// The width and height of the rectangle that frame id's parts cover; 0 (both set to 0) when the
// bank has no such frame or its parts cover nothing.
int32_t sprite_frame_size(const uint8_t* bank, int32_t id, int32_t* w, int32_t* h);
void sprite_set_palette_row(int32_t n);
void sprite_set_scale(int32_t sx, int32_t sy, int32_t sz);
void sprite_set_rotation(int32_t rx, int32_t ry, int32_t rz);
void sprite_set_pivot(int32_t x, int32_t y);
void sprite_set_follow_scroll(int32_t flag);
void sprite_set_colour(const uint32_t* colour);

void tim_init(tim_object* record);
void tim_make_current(tim_object* record);
// 1 when the TIM was uploaded, 0 when it was refused (its blocks do not fit its bytes).
int32_t tim_upload(const uint8_t* tim);
// The width (in 16-bit units of video memory) and height of a TIM's pixel block, without
// uploading it; 0 when its blocks do not fit its bytes.
int32_t tim_image_size(const uint8_t* tim, int32_t* w, int32_t* h);
void tim_set_image_pos(int32_t x, int32_t y);
void tim_set_palette_pos(int32_t x, int32_t y);
void tim_upload_file(const uint8_t* buffer);
void tim_set_work_size(int32_t n);
// Unpacks an "RLEN" stream (the bytes after the magic and the size word) of at most in_size
// bytes into out, writing at most out_size bytes; the bytes written, or -1 when the output
// would pass out_size or the stream runs past in_size before its end byte.
int32_t rlen_unpack(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);

void card_init(card_object* record);
void card_make_current(card_object* record);
void card_select_picture(int32_t n);
void card_upload_picture();
void card_draw(int32_t x, int32_t y);
void card_bind_layer(int32_t key, int32_t n);
void card_set_image_base(int32_t x, int32_t y);
void card_set_palette_base(int32_t x, int32_t y);
void card_set_slot(int32_t col, int32_t row);
void card_set_palette_step(int32_t n);
void card_set_blend(int32_t flag);
int32_t card_picture_class();
