// Primitive initialisers and the GP0 words the graphics library builds: draw mode, texture
// window, drawing area, mask, texture page and palette. They never trace.
#pragma once
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"

void prim_set_poly_f3(void* p);
void prim_set_poly_ft3(void* p);
void prim_set_poly_g3(void* p);
void prim_set_poly_gt3(void* p);
void prim_set_poly_f4(void* p);
void prim_set_poly_ft4(void* p);
void prim_set_poly_g4(void* p);
void prim_set_poly_gt4(void* p);
void prim_set_line_f2(void* p);
void prim_set_line_g2(void* p);
void prim_set_line_f3(void* p);
void prim_set_line_f4(void* p);
void prim_set_line_g3(void* p);
void prim_set_line_g4(void* p);
void prim_set_tile(void* p);
void prim_set_tile1(void* p);
void prim_set_tile8(void* p);
void prim_set_tile16(void* p);
void prim_set_sprt(void* p);
void prim_set_sprt8(void* p);
void prim_set_sprt16(void* p);
void prim_set_semitrans(void* p, int32_t on);
void prim_set_shade_tex(void* p, int32_t on);
void prim_set_draw_mode(void* p, int32_t dfe, int32_t dtd, int32_t tpage, const vram_rect* window);
void prim_set_draw_mode_tw(void* p, int32_t dfe, int32_t dtd, int32_t tpage, const vram_rect* window);
void prim_set_tex_window(void* p, const vram_rect* window);
void prim_set_draw_area(void* p, const vram_rect* area);
void prim_set_mask_bit(void* p, int32_t on);
void prim_set_draw_move(void* p, const vram_rect* rect, int32_t x, int32_t y);

uint16_t gpu_tpage_word(int32_t depth, int32_t semi, int32_t x, int32_t y);
uint16_t gpu_clut_word(int32_t x, int32_t y);
uint32_t gpu_draw_mode_word(int32_t dfe, int32_t dtd, int32_t tpage);
uint32_t gpu_tex_window_word(const vram_rect* window);
// 0xE3 (top left) and 0xE4 (bottom right) words of an area, limited to video memory.
uint32_t gpu_area_top_left(int32_t x, int32_t y);
uint32_t gpu_area_bottom_right(int32_t x, int32_t y, int32_t w, int32_t h);
