// The geometry library's tables and roots: the sine table, the square root and the vector
// normaliser through the GTE's leading-zero count, and the CORDIC square root and
// arctangents. Tables are built once.
#include <cmath>

#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"

namespace {

int16_t sine_table[4096];
bool sine_built;
uint16_t root_table[192];
int16_t inverse_root_table[192];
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

// Entry n - 64 for n = 64..255: the largest d below 4096 with d² x n <= 2^30.
void build_inverse_roots() {
    for (uint32_t n = 64; n < 256; n++) {
        uint64_t d = 4095;
        while (d * d * n > (1ull << 30)) d--;
        inverse_root_table[n - 64] = (int16_t)d;
    }
}

// Hyperbolic CORDIC repeats the steps of shift 4, 13 and 40 so that it converges.
int steps_at(int shift) { return shift == 4 || shift == 13 || shift == 40 ? 2 : 1; }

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

void gte_normalize_vector(gte_lvector* v) {
    if (inverse_root_table[0] == 0) build_inverse_roots();
    gte_mtc2(GTE_IR1, (uint32_t)v->x);
    gte_mtc2(GTE_IR2, (uint32_t)v->y);
    gte_mtc2(GTE_IR3, (uint32_t)v->z);
    gte_command(0xA00428); // SQR, sf = 0
    const uint32_t sum = gte_mfc2(GTE_MAC1) + gte_mfc2(GTE_MAC2) + gte_mfc2(GTE_MAC3);
    gte_mtc2(GTE_LZCS, sum);
    const int32_t e = (int32_t)gte_mfc2(GTE_LZCR) & ~1;
    // The sum brought to 64..255; a zero or overflowed sum stays inside the table.
    const int32_t n = e >= 24 ? (int32_t)(sum << (e - 24)) : (int32_t)sum >> (24 - e);
    gte_mtc2(GTE_IR0, (uint32_t)inverse_root_table[((n - 64) % 192 + 192) % 192]);
    gte_mtc2(GTE_IR1, (uint32_t)v->x);
    gte_mtc2(GTE_IR2, (uint32_t)v->y);
    gte_mtc2(GTE_IR3, (uint32_t)v->z);
    gte_command(0x190003D); // GPF, sf = 0
    const int32_t shift = (31 - e) / 2;
    v->x = (int32_t)gte_mfc2(GTE_MAC1) >> shift;
    v->y = (int32_t)gte_mfc2(GTE_MAC2) >> shift;
    v->z = (int32_t)gte_mfc2(GTE_MAC3) >> shift;
}

gte_lvector* gte_vector_normal(const gte_lvector* v, gte_lvector* out) {
    gte_lvector w = *v;
    gte_normalize_vector(&w);
    *out = w;
    return out;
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
    // Hyperbolic CORDIC: the rotations multiply x² - y² by the product of (1 - 4^-i), so the
    // input is scaled by its inverse first (a 22-bit fraction) and x then converges to the root.
    static int64_t gain;
    if (gain == 0) {
        double product = 1;
        for (int i = 1; i <= 60; i++)
            for (int k = steps_at(i); k > 0; k--) product *= 1 - std::ldexp(1.0, -2 * i);
        gain = (int64_t)(4194304 / product);
    }
    if (v <= 0) return 0;
    // An even shift brings v to a 40-bit mantissa m of 0.25..1, so that v x 4096 = m x 2^(52 - s).
    gte_mtc2(GTE_LZCS, (uint32_t)v);
    const int s = ((int)gte_mfc2(GTE_LZCR) + 8) & ~1;
    const int64_t m = (((int64_t)v << s) * gain) >> 22;
    int64_t x = m + (1ll << 38), y = m - (1ll << 38);
    for (int i = 1; i <= 40; i++)
        for (int k = steps_at(i); k > 0; k--) {
            const int64_t dx = y >> i, dy = x >> i;
            if (y < 0) x += dx, y += dy;
            else x -= dx, y -= dy;
        }
    // x is the root of m with 40 fraction bits; the last step settles the truncated root exactly.
    const uint64_t target = (uint64_t)v << 12;
    uint64_t r = (uint64_t)x >> (14 + s / 2);
    while (r * r > target) r--;
    while ((r + 1) * (r + 1) <= target) r++;
    return (int32_t)r;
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
