// The direction the wandering scenes of maps 0x236 and 0x2AE steer by: the direction of a vector
// in 256ths of a turn, looked up in a table of tangents. Not the steering itself
// (wstag_wander_scene.h).
#pragma once
#include <cstdint>

enum : int32_t {
    WSTAG_TANGENTS = 34,
    WSTAG_HEADING_NONE = 255, // no interval of the table holds the ratio
};

// WSTAG526's table: entry i is about 65535 x tan(i / 256 turn); entries 6, 9 and 20 lie off that
// rule and are used as they stand. WSTAG460 has a table of its own, the game's data.
extern const uint16_t wstag526_tangents[WSTAG_TANGENTS];

// The direction of (a, b) in 256ths of a turn by a table of WSTAG_TANGENTS tangents: 0 along -a,
// 64 along +b, 128 along +a, 192 along -b; (dir - 64) x 16 is the heading in 4096ths of a turn
// whose sine and cosine step a and b.
int32_t wstag_heading(const uint16_t* tangents, int32_t a, int32_t b);
