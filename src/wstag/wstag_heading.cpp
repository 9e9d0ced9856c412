// The wandering scenes' direction of a vector, from its quadrant and the tangent of its smaller
// side over its larger.
#include "src/wstag/wstag_heading.h"

#include <cstdlib>

namespace {

// Takes a quarter turn from the signs of a and b, then finds the table interval that holds the
// ratio of the smaller side to the larger. The interval's index is the offset within the quarter,
// counted from whichever axis is nearer.
enum : int32_t {
    QUARTER = 64,
    EIGHTH = 32,
    RATIO_ONE = 65535,
    LAST_INTERVAL = WSTAG_TANGENTS - 2,
};

} // namespace

const uint16_t wstag526_tangents[WSTAG_TANGENTS] = {
    0,     1608,  3219,  4834,  6454,  8082,  9631,  11371, 13035, 14791, 16415, 18135,
    19879, 21649, 23448, 25279, 27145, 29049, 30995, 32987, 34997, 37125, 39280, 41499,
    43789, 46154, 48604, 51144, 53783, 56530, 59397, 62394, 65534, 65535,
};

int32_t wstag_heading(const uint16_t* tangents, int32_t a, int32_t b) {
    int32_t base;
    if (b >= 0 && a <= 0)
        base = 0;
    else if (a > 0 && b >= 0)
        base = QUARTER;
    else if (a >= 0)
        base = 2 * QUARTER;
    else
        base = 3 * QUARTER;
    const int32_t big_a = std::abs(a), big_b = std::abs(b);
    // Also answers (0, 0), with 32, before the division by larger.
    if (big_a == big_b) return base + EIGHTH;
    const int32_t smaller = big_a < big_b ? big_a : big_b, larger = big_a < big_b ? big_b : big_a;
    // 64 bits, since a side above 32768 times 65535 overflows 32.
    const int32_t r = (int32_t)((int64_t)smaller * RATIO_ONE / larger);
    for (int32_t i = 0; i <= LAST_INTERVAL; i++) {
        if (tangents[i] > r || r > tangents[i + 1]) continue;
        const bool odd_quadrant = base == QUARTER || base == 3 * QUARTER;
        // (-100, 50) has ratio 32767 in interval 18 and gives 18; (-50, 100) gives 64 - 18 = 46.
        const bool from_far_side = odd_quadrant ? big_b < big_a : big_b >= big_a;
        return base + (from_far_side ? QUARTER - i : i);
    }
    return WSTAG_HEADING_NONE;
}
