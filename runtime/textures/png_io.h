// PNG files of the texture dump and texture packs through libpng: RGBA and indexed writing,
// reading any PNG as RGBA within size limits. Not the GPU upload or the dump's file names.
#pragma once
#include <cstddef>
#include <cstdint>

// Decoded pixels, 4 bytes a pixel (R, G, B, A), rows top to bottom; free with png_pixels_free.
struct png_pixels {
    uint8_t* rgba;
    int32_t width, height;
};

enum : int32_t {
    PNG_LIMIT_SIDE = 8192, // no image wider or taller is read, whatever the caller allows
};

// Each writes a new file (replacing one); 1, or 0 with the reason in err.
int png_write_rgba(const char* path, const uint8_t* rgba, int32_t width, int32_t height, char* err,
                   size_t err_size);
// An 8-bit indexed image; palette: colours x 4 bytes (R, G, B, A), alpha through a tRNS chunk.
int png_write_indexed(const char* path, const uint8_t* indices, int32_t width, int32_t height,
                      const uint8_t* palette_rgba, int32_t colours, char* err, size_t err_size);

// Reads the header first and refuses an image wider than max_width or taller than max_height
// (each also capped by PNG_LIMIT_SIDE) before decoding anything. 1 with out filled, or 0 with
// the reason in err and out cleared.
int png_read_rgba(const char* path, int32_t max_width, int32_t max_height, png_pixels* out, char* err,
                  size_t err_size);
void png_pixels_free(png_pixels* image);
