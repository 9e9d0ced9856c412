// The console's motion decoder (MDEC): bitstream to run-level words, dequantisation, the
// 8 x 8 inverse DCT and YCbCr to 15- or 24-bit RGB, with the console's tables and rounding.
// Not the movie library's calls (runtime/mdec/libpress.h).
#pragma once
#include <cstdint>

struct state_stream;

// Saved as the block "mdec" (1056 bytes).
struct mdec_state {
    uint8_t luma_matrix[64];   // zig-zag order
    uint8_t chroma_matrix[64]; // zig-zag order
    int16_t idct[64];          // row k (frequency) of 8 columns x
    uint32_t command;          // command word of the current input
    uint32_t zero0;
    const uint16_t* input;     // next input halfword, null = none
    uint32_t input_left;       // halfwords
    uint8_t block[768];        // the decoded macroblock
    uint32_t block_bytes;      // 512 (15-bit), 768 (24-bit), 0 = none
    uint32_t block_copied;
    uint32_t zero1;
};
static_assert(sizeof(mdec_state) == 1056);

extern mdec_state mdec;

// Drops the input and the decoded macroblock; loads the default matrices and table.
void mdec_reset();
// words: the command word then the run-level halfwords; null drops the input.
void mdec_set_input(const uint32_t* words);
// Copies up to count words of pixels, decoding macroblocks as needed; returns words copied.
uint32_t mdec_read_output(uint32_t* destination, uint32_t count);
// One 8 x 8 block of the input into 64 coefficients (raster order); false when it fails.
bool mdec_decode_block(const uint8_t* matrix, int32_t* coefficients);
// The next macroblock into mdec.block; false when the input ends or a block fails.
bool mdec_decode_macroblock();
// A frame's bitstream of frame_bytes (its header included) to the command word and its
// run-level halfwords; when the bytes end before the word count is reached, the rest are end
// codes.
void mdec_vlc_decode(const uint16_t* frame, uint32_t frame_bytes, uint32_t* out);
void mdec_state_register(state_stream* s);
