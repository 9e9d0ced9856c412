// Image transfers of the graphics library (load, store, move, clear) and TIM reading.
// Not the GP0 transfer machinery itself (runtime/gpu/vram_transfer.h).
#pragma once
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"

int32_t LoadImage(const vram_rect* rect, const void* source);
int32_t load_image_alt(const vram_rect* rect, const void* source);
int32_t StoreImage(const vram_rect* rect, void* destination);
int32_t store_image_alt(const vram_rect* rect, void* destination);
// Returns -1 for a zero width or height.
int32_t MoveImage(const vram_rect* rect, int32_t x, int32_t y);
int32_t move_image_alt(const vram_rect* rect, int32_t x, int32_t y);
int32_t ClearImage(const vram_rect* rect, uint32_t r, uint32_t g, uint32_t b);
int32_t ClearImage2(const vram_rect* rect, uint32_t r, uint32_t g, uint32_t b);
int32_t tim_cursor_set(const void* address);
// Describes the TIM at the cursor and moves past it; null when the cursor holds no TIM.
tim_image* ReadTIM(tim_image* out);
