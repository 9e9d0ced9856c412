// PPM (P6) pictures from 32-bit pixels: every screenshot writer of the window uses it.
// Not for reading pictures.
#pragma once
#include <cstdint>

// Rows top to bottom, each pixel's R, G, B from the word 0x..RRGGBB (the top byte is
// ignored). 1, or 0 when the file cannot be opened, written or closed.
int ppm_write(const char* path, const uint32_t* pixels, int width, int height);
