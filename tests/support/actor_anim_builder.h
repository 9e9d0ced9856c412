// The field actors' animation files for tests: an animation table and frame lists as entries
// of a file (entry_file of picture_builder.h), next to the 4-bit TIM images they name. An
// index in a record or quad is an entry index of the same file.
#pragma once
#include <cstdint>
#include <vector>

// An animation: its number and the frame-list entries of facings 0 to 4.
struct actor_anim_record {
    int16_t number;
    int16_t lists[5];
};
// A frame: its ticks (-1 ends the animation, 0 starts the list again), image entry and offsets.
struct actor_anim_quad {
    int32_t duration, image, x, y;
};

// The records, then the end record (number 0).
std::vector<uint8_t> actor_anim_table(const std::vector<actor_anim_record>& records);
// The quads as they are: a list ends with the caller's -1 or 0 quad.
std::vector<uint8_t> actor_anim_frames(const std::vector<actor_anim_quad>& quads);
// A file whose entry 1 is a one-record animation table: every animation number, in every
// facing, shows image entry 0 (a 4-bit TIM 8 pixels wide and 8 high) for 4 ticks again and again.
std::vector<uint8_t> actor_anim_still_file();
// A sprite sheet record: page, image position, u and v, palette position (16 bytes).
std::vector<uint8_t> actor_sheet_record(int16_t page_x, int16_t page_y, int16_t image_x, int16_t image_y, int16_t u,
                                        int16_t v, int16_t palette_x, int16_t palette_y);
