// Direct video-memory operations of GP0: fills, VRAM-to-VRAM copies and CPU-to-VRAM
// transfers. Not for drawing primitives; the drawing area and offset play no part here.
#pragma once
#include <cstdint>

// GP0 0x02 with its two parameter words; ignores the drawing area and both mask bits.
void gpu_fill(uint32_t colour_word, uint32_t pos_word, uint32_t size_word);
// GP0 0x80-0x9F: pixel by pixel, so an overlapping copy reads pixels it has just written.
void gpu_copy(uint32_t src_word, uint32_t dst_word, uint32_t size_word);
// GP0 0xA0-0xBF: opens a transfer of the decoded rectangle.
void gpu_begin_transfer(uint32_t pos_word, uint32_t size_word);
// Stores the next pixel of the open transfer (one must be open).
void gpu_upload_pixel(uint16_t pixel);
// LoadImage: uploads width x height pixels. Reads at most width x height elements of pixels,
// whatever the decoded rectangle (a width of 0 decodes to 1024).
void gpu_load_image(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint16_t* pixels);
