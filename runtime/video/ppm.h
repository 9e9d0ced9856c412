// PPM (P6) pictures from 32-bit pixels: every screenshot writer of the window uses it.
// Not for reading pictures.
#pragma once
#include <cstddef>
#include <cstdint>

// Rows top to bottom, each pixel's R, G, B from the word 0x..RRGGBB (the top byte is
// ignored). Written whole as every picture the user names is (output_file.h): a FIFO that no
// program reads is refused at once, and a regular file takes its place whole. 1, or 0 when the
// file cannot be opened, written or put in place, with the reason in why when it is given
// ("its folder does not exist", "No space left on device").
int ppm_write(const char* path, const uint32_t* pixels, int width, int height, char* why = nullptr,
              size_t why_size = 0);
// The checks of ppm_write for a picture written later in the run (output_file_check): 1, or 0
// with the reason in why.
int ppm_path_check(const char* path, char* why, size_t why_size);
