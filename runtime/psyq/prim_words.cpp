// Primitive initialisers and GP0 word builders of the graphics library: each initialiser sets
// the tag's length byte and the code byte (the primitive's eighth byte) and nothing else
// unless its extra words are part of the primitive.
#include "runtime/psyq/prim_words.h"

namespace {

// The void pointer is viewed as 32-bit words, so word 0 is the tag and word 1 begins the GP0 data.
uint32_t* words(void* p) { return (uint32_t*)p; }

// Byte 3 is the top byte of the tag on a little-endian host. The low 24 bits, which link to the
// next primitive, stay as they are.
void set_length(void* p, uint32_t length) { ((uint8_t*)p)[3] = (uint8_t)length; }

// The length counts the words after the tag, so the tag itself is not included.
void set_prim(void* p, uint32_t length, uint8_t code) {
    set_length(p, length);
    ((uint8_t*)p)[7] = code;
}

// A poly-line ends at the word after its last vertex.
constexpr uint32_t polyline_end = 0x55555555;

// Values below zero become zero, which keeps a negative coordinate from spilling into the
// neighbouring fields of a packed word.
int32_t limit(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }

} // namespace

// Four words: the colour word with the code, then three vertices. Texturing adds a word per vertex
// (1 + 3 * 2 = 7), and Gouraud shading a colour for each further vertex (3 + 3 = 6).
void prim_set_poly_f3(void* p) { set_prim(p, 4, 0x20); }
void prim_set_poly_ft3(void* p) { set_prim(p, 7, 0x24); }
void prim_set_poly_g3(void* p) { set_prim(p, 6, 0x30); }
void prim_set_poly_gt3(void* p) { set_prim(p, 9, 0x34); }
void prim_set_poly_f4(void* p) { set_prim(p, 5, 0x28); }
void prim_set_poly_ft4(void* p) { set_prim(p, 9, 0x2C); }
void prim_set_poly_g4(void* p) { set_prim(p, 8, 0x38); }
void prim_set_poly_gt4(void* p) { set_prim(p, 12, 0x3C); }
void prim_set_line_f2(void* p) { set_prim(p, 3, 0x40); }
void prim_set_line_g2(void* p) { set_prim(p, 4, 0x50); }

void prim_set_line_f3(void* p) {
    // The length includes the end mark: colour, three vertices and the mark make 5, so the mark is
    // the word at index 5.
    set_prim(p, 5, 0x48);
    words(p)[5] = polyline_end;
}

void prim_set_line_f4(void* p) {
    set_prim(p, 6, 0x4C);
    words(p)[6] = polyline_end;
}

void prim_set_line_g3(void* p) {
    set_prim(p, 7, 0x58);
    words(p)[7] = polyline_end;
}

void prim_set_line_g4(void* p) {
    set_prim(p, 9, 0x5C);
    words(p)[9] = polyline_end;
}

void prim_set_tile(void* p) { set_prim(p, 3, 0x60); }
// The fixed sizes carry no width and height word, hence one word less than prim_set_tile.
void prim_set_tile1(void* p) { set_prim(p, 2, 0x68); }
void prim_set_tile8(void* p) { set_prim(p, 2, 0x70); }
void prim_set_tile16(void* p) { set_prim(p, 2, 0x78); }
void prim_set_sprt(void* p) { set_prim(p, 4, 0x64); }
void prim_set_sprt8(void* p) { set_prim(p, 3, 0x74); }
void prim_set_sprt16(void* p) { set_prim(p, 3, 0x7C); }

// This changes the code byte in place, for example 0x20 to 0x22, so it must follow the
// initialiser, which overwrites that byte.
void prim_set_semitrans(void* p, int32_t on) {
    uint8_t& code = ((uint8_t*)p)[7];
    code = on ? code | 2 : code & ~2;
}

void prim_set_shade_tex(void* p, int32_t on) {
    uint8_t& code = ((uint8_t*)p)[7];
    code = on ? code | 1 : code & ~1;
}

uint32_t gpu_draw_mode_word(int32_t dfe, int32_t dtd, int32_t tpage) {
    // The mask 0x9FF keeps bits 0 to 8 and bit 11 of tpage. Bits 9 and 10 therefore come from dtd
    // and dfe alone, whatever tpage holds there.
    return 0xE1000000u | (dtd ? 0x200u : 0) | (dfe ? 0x400u : 0) | ((uint32_t)tpage & 0x9FF);
}

uint32_t gpu_tex_window_word(const vram_rect* r) {
    // All four fields are in 8-pixel units. Negating the size yields the mask: a width of 64 gives
    // 24, and a width of 256 gives 0, which masks nothing.
    return 0xE2000000u | (((uint32_t)r->y >> 3) & 0x1F) << 15 | (((uint32_t)r->x >> 3) & 0x1F) << 10 |
           (((uint32_t)-r->h >> 3) & 0x1F) << 5 | (((uint32_t)-r->w >> 3) & 0x1F);
}

uint32_t gpu_area_top_left(int32_t x, int32_t y) {
    return 0xE3000000u | (uint32_t)limit(y, 511) << 10 | (uint32_t)limit(x, 1023);
}

uint32_t gpu_area_bottom_right(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The corner is inclusive: x 0 and w 320 give 319. An empty area at the origin would give -1
    // and is limited to 0.
    return 0xE4000000u | (uint32_t)limit(y + h - 1, 511) << 10 | (uint32_t)limit(x + w - 1, 1023);
}

void prim_set_draw_mode(void* p, int32_t dfe, int32_t dtd, int32_t tpage, const vram_rect*) {
    set_length(p, 1);
    words(p)[1] = gpu_draw_mode_word(dfe, dtd, tpage);
}

void prim_set_draw_mode_tw(void* p, int32_t dfe, int32_t dtd, int32_t tpage, const vram_rect* window) {
    set_length(p, 2);
    words(p)[1] = gpu_draw_mode_word(dfe, dtd, tpage);
    // Without a window the word is 0, a GP0 no-operation, so the length can stay 2.
    words(p)[2] = window ? gpu_tex_window_word(window) : 0;
}

void prim_set_tex_window(void* p, const vram_rect* window) {
    set_length(p, 2);
    words(p)[1] = window ? gpu_tex_window_word(window) : 0;
    words(p)[2] = 0;
}

void prim_set_draw_area(void* p, const vram_rect* a) {
    set_length(p, 2);
    words(p)[1] = gpu_area_top_left(a->x, a->y);
    words(p)[2] = gpu_area_bottom_right(a->x, a->y, a->w, a->h);
}

void prim_set_mask_bit(void* p, int32_t on) {
    set_length(p, 2);
    words(p)[1] = 0xE6000000u | (on ? 1u : 0u);
    words(p)[2] = 0;
}

void prim_set_draw_move(void* p, const vram_rect* r, int32_t x, int32_t y) {
    set_length(p, 5);
    uint32_t* w = words(p);
    w[1] = 0x01000000;
    w[2] = 0x80000000;
    w[3] = (uint32_t)(uint16_t)r->y << 16 | (uint16_t)r->x;
    // Both halves are cut to 16 bits, so a negative x cannot set bits in the y half.
    w[4] = (uint32_t)(uint16_t)y << 16 | ((uint32_t)x & 0xFFFF);
    w[5] = (uint32_t)(uint16_t)r->h << 16 | (uint16_t)r->w;
}

// Depth 1, semi 0, x 640, y 256 give 0x80 | 0x10 | 10 = 0x9A. x counts in steps of 64 and loses
// its remainder.
uint16_t gpu_tpage_word(int32_t depth, int32_t semi, int32_t x, int32_t y) {
    // y of 512 and above sets bit 11, the extended video memory's page bit.
    return (uint16_t)(((depth & 3) << 7) | ((semi & 3) << 5) | ((y & 0x100) >> 4) | ((x & 0x3FF) >> 6) |
                      ((y & 0x200) << 2));
}

// x counts in steps of 16: x 320, y 480 give 0x7800 | 20 = 0x7814.
uint16_t gpu_clut_word(int32_t x, int32_t y) { return (uint16_t)((y << 6) | ((x >> 4) & 0x3F)); }
