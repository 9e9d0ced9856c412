// Video memory as a checkable picture: its CRC-32 and a PPM image of the 512 drawn lines.
// For tests and the gp0-replay tool; not the display path.
#pragma once
#include <cstdint>

// CRC-32 (the zip polynomial) of lines 0-511 as little-endian 16-bit words, row by row.
uint32_t gpu_vram_crc32();
// Writes lines 0-511 as a binary PPM (P6), each 5-bit channel c widened as (c << 3) | (c >> 2).
// Returns 0 on success, -1 when the file cannot be written.
int gpu_write_vram_ppm(const char* path);
