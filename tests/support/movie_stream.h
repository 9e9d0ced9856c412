// Movie stream files for tests: frames of a flat colour each, encoded as the game's decoder
// reads them, over stream sectors.
#pragma once
#include <cstdint>
#include <vector>

// One frame of a stream: its number, size and flat colour (the DC levels of its blocks), or a
// header that claims another height, run-level word count or width than its body holds.
struct movie_frame {
    uint32_t number;
    uint16_t w = 320, h = 240;
    int16_t y = 0, cb = 0, cr = 0;
    int32_t claimed_h = -1;     // -1: h
    uint16_t claimed_words = 0; // 0: what the body decodes to
    int32_t claimed_w = -1;     // -1: w
};

// A stream file: each frame's bitstream (the run-level word count, 0x3800, the scale 1 and
// version 2, then per macroblock the blocks Cr, Cb and four Y, each its DC level and the end of
// block) over stream sectors, as their 2,048 data bytes.
std::vector<uint8_t> stream_file(const std::vector<movie_frame>& frames);
