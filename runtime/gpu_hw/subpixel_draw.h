// The renderer's sub-pixel option: triangles drawn at the precise screen positions the
// sub-pixel vertex store keeps, optionally perspective-correct. Not the store (runtime/gte/).
#pragma once
#include <cstdint>

#include "runtime/gpu_hw/hw_shared.h"

// Keeps the mode (0 off, 1 on, 2 perspective-correct) clamped to 0..2; switching on or off
// takes effect when the targets are created, 1 <-> 2 at the next triangle.
void gpu_subpixel_mode(int mode);
// 1 while triangles are drawn with planes (a mode above 0 at a scale above 1).
int gpu_subpixel_active();
