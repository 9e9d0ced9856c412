// Synthetic training animation files: nine records (the eight creatures and the apparatus),
// each with its cell set, up to six animations of timed frames and its pictures, and 4-bit
// TIM pictures of a checker of two palette colours, plain or "RLEN"-packed.
#pragma once
#include <cstdint>
#include <vector>

struct training_part_spec {
    uint8_t u, v, x, y;
    uint16_t palette_word, page_word;
    uint16_t w, h;
};
struct training_frame_spec {
    int16_t cell;
    uint8_t hold;
    int16_t x, y;
};
struct training_record_spec {
    bool present = false; // false: n = 0
    std::vector<std::vector<training_part_spec>> cells;
    std::vector<std::vector<training_frame_spec>> animations; // up to 6; an empty list has offset 0
    std::vector<std::vector<uint8_t>> pictures;
    uint32_t unread = 0;
};

// Where the builder put things, for tests that break a bound.
struct training_anim_layout {
    std::vector<uint8_t> bytes;
    uint32_t records[9];           // each record's offset
    uint32_t animations[9][6];     // each animation's offset, 0 for none
};
training_anim_layout training_anim_build(const std::vector<training_record_spec>& records);

// A 4-bit TIM of w x h pixels (w a multiple of 4), palette colours 1 and 2 (15-bit words) in a
// checker of 8-pixel squares, its palette block at (palette_x, 0).
std::vector<uint8_t> training_picture(uint16_t w, uint16_t h, uint16_t colour1, uint16_t colour2, uint16_t palette_x = 0);
