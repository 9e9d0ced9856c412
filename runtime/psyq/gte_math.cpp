// The geometry library's tables and roots: the sine table, the square root through the GTE's
// leading-zero count, and the CORDIC square root and arctangents. Tables are built once.
#include <cmath>

#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"

namespace {

int16_t sine_table[4096];
bool sine_built;
uint16_t root_table[192];
int32_t atan_steps[12];
bool atan_steps_built;
int16_t atan2_table[1025];
bool atan2_built;

constexpr double pi = 3.14159265358979323846;

// Taylor series of sine, 14 terms (powers 1 to 27), summed from the first term up.
double series_sin(double x) {
    double term = x, sum = x;
    for (int k = 2; k <= 26; k += 2) {
        term *= -x * x / (k * (k + 1));
        sum += term;
    }
    return sum;
}

// Arctangent by its series after halving the angle twice (so the series converges fast).
double series_atan(double t) {
    for (int i = 0; i < 2; i++) t = t / (1 + std::sqrt(1 + t * t));
    double term = t, sum = t;
    for (int k = 1; k < 30; k++) {
        term *= -t * t;
        sum += term / (2 * k + 1);
    }
    return 4 * sum;
}

void build_sine() {
    for (int i = 0; i <= 1024; i++) {
        int v = (int)(series_sin(i * 2 * pi / 4096) * 4096 + 0.5);
        if (v > 4096) v = 4096;
        sine_table[i] = sine_table[2048 - i] = (int16_t)v;
        sine_table[2048 + i] = sine_table[(4096 - i) & 4095] = (int16_t)-v;
    }
    sine_built = true;
}

void build_roots() {
    for (uint32_t k = 0; k < 192; k++) {
        const uint64_t n = 0x1000000ull + k * 0x40000ull;
        uint64_t r = (uint64_t)std::sqrt((double)n);
        while (r * r > n) r--;
        while ((r + 1) * (r + 1) <= n) r++;
        root_table[k] = (uint16_t)r;
    }
}

int32_t to_turn_units(double radians) { return (int32_t)std::lround(radians * 4096 / (2 * pi)); }

} // namespace

int32_t gte_sin(int32_t angle) {
    if (!sine_built) build_sine();
    return sine_table[angle & 0xFFF];
}

int32_t gte_cos(int32_t angle) { return gte_sin(angle + 1024); }

int32_t gte_square_root(int32_t v) {
    if (root_table[0] == 0) build_roots();
    gte_mtc2(GTE_LZCS, (uint32_t)v);
    const int32_t z = (int32_t)gte_mfc2(GTE_LZCR);
    if (z == 32) return 0;
    const int32_t e = z & ~1;
    const int32_t s = (31 - e) >> 1;
    // Brings v to 64..255: the table's range.
    const int32_t n = e >= 24 ? (int32_t)((uint32_t)v << (e - 24)) : v >> (24 - e);
    const int32_t index = ((n - 64) % 192 + 192) % 192;
    return (int32_t)(((uint32_t)root_table[index] << s) >> 12);
}

int32_t gte_atan2(int32_t y, int32_t x) {
    if (!atan2_built) {
        for (int i = 0; i <= 1024; i++) atan2_table[i] = (int16_t)to_turn_units(series_atan((i + 0.375) / 1024));
        atan2_built = true;
    }
    if (x == 0 && y == 0) return 0;
    const int64_t ax = x < 0 ? -(int64_t)x : x, ay = y < 0 ? -(int64_t)y : y;
    const bool steep = ay > ax;
    int64_t ratio = steep ? ax * 1024 / ay : ay * 1024 / ax;
    if (ratio > 1024) ratio = 1024;
    int32_t angle = atan2_table[ratio];
    if (steep) angle = 1024 - angle;
    if (x < 0) angle = 2048 - angle;
    return y < 0 ? -angle : angle;
}

int32_t gte_csqrt(int32_t v) {
    // Hyperbolic CORDIC on the mantissa m in 0.25..1 (Q30) of v x 4096 = m x 4^e:
    // x0 = m + 1/4, y0 = m - 1/4 converges to gain x sqrt(m).
    static const int shifts[] = {1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    static double gain;
    if (gain == 0) {
        gain = 1;
        for (int s : shifts) gain *= std::sqrt(1 - std::ldexp(1.0, -2 * s));
    }
    if (v <= 0) return 0;
    uint64_t w = (uint64_t)v << 12;
    int e = 0;
    while (w >= (1ull << 30)) w >>= 2, e++;
    while (w < (1ull << 28)) w <<= 2, e--;
    int64_t x = (int64_t)w + (1 << 28), y = (int64_t)w - (1 << 28);
    for (int s : shifts) {
        const int64_t dx = y >> s, dy = x >> s;
        if (y < 0) x += dx, y += dy;
        else x -= dx, y -= dy;
    }
    const double root = (double)x / gain; // sqrt(m) in Q30
    return (int32_t)std::lround(std::ldexp(root, e - 15));
}

int32_t gte_catan(int32_t v) {
    if (!atan_steps_built) {
        for (int i = 0; i < 12; i++) atan_steps[i] = to_turn_units(series_atan(std::ldexp(1.0, -i)));
        atan_steps_built = true;
    }
    // Circular CORDIC in vectoring mode: turns (1, v) onto the x axis, summing the steps.
    int64_t x = 4096, y = v;
    int32_t z = 0;
    for (int i = 0; i < 12; i++) {
        const int64_t dx = y >> i, dy = x >> i;
        if (y > 0) x += dx, y -= dy, z += atan_steps[i];
        else x -= dx, y += dy, z -= atan_steps[i];
    }
    return z;
}
