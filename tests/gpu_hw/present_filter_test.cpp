// The presentation pass and the picture filters on a software Vulkan device (lavapipe): each
// picture drawn on the GPU is compared, pixel by pixel within 1/255, with a CPU reference of
// the same formulas written here; the pictures are written as PPM files to look at.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "gpu_shaders.h"
#include "runtime/core/log.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/gpu_hw/filters.h"
#include "runtime/video/ppm.h"
#include "runtime/video/video_options.h"
#include "support/lavapipe.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using rgb = std::array<int, 3>;

// ---- CPU reference of the presentation formulas ----

struct ref_pass {
    // For a target picture these are the picture's console size times the scale, except for the
    // smooth filter, which works on console pixels and gets the unscaled size together with a
    // source_step.
    int src_w, src_h;   // picture size in texels as the pass sees it
    int wrap_w, wrap_h; // the target's size in texels
    // The origin is in console pixels and is multiplied by step to reach texels. source_step is
    // the distance in texels between neighbouring picture positions; 0 counts as 1.
    int origin_x, origin_y, step, source_step; // step 0: a CPU picture
    int tex_w;
    // Row by row, tex_w entries to a row.
    std::vector<rgb> tex; // the source texture's channels
    int dx, dy, dw, dh;   // destination rectangle
    // Stays 0 for an unfiltered picture, whose formulas do not read it; ref_lines turns 0 into 1
    // so that nothing divides by it.
    int lines;            // picture height in lines
    // Fractions from 0 to 1, where the filter sets hold percentages.
    double scanlines, mask, curvature;

    // Clamps to the picture first and wraps around the target afterwards. The order matters: a
    // read past the picture's edge must repeat its border texel and not reach what lies beside it
    // in the target. With origin 50, step 1 and a target 92 wide, cx = 63 reads column 113 % 92 =
    // 21.
    rgb texel(int cx, int cy) const {
        cx = std::clamp(cx, 0, src_w - 1);
        cy = std::clamp(cy, 0, src_h - 1);
        if (step == 0) return tex[(size_t)cy * tex_w + cx];
        int s = std::max(source_step, 1);
        int tx = (origin_x * step + cx * s) % wrap_w;
        int ty = (origin_y * step + cy * s) % wrap_h;
        rgb v = tex[(size_t)ty * tex_w + tx];
        // Stretches 5-bit colours held as multiples of 8 to the full range: 248 + 248 / 32 = 255,
        // and 128 becomes 132. Full 8-bit values above 248 would overshoot, as 250 + 7 = 257,
        // hence the cap.
        for (int& c : v) c = std::min(c + c / 32, 255);
        return v;
    }
};

// Rounds towards minus infinity, where C++ division rounds towards zero. Samples left of or above
// the picture need this: floor_div(-1, 2) is -1, while -1 / 2 would be 0 and put the sample in the
// wrong texel.
int floor_div(int a, int k) {
    return a >= 0 ? a / k : -((k - 1 - a) / k);
}

using rgbf = std::array<double, 3>;

rgbf to_f(rgb c) {
    return {(double)c[0], (double)c[1], (double)c[2]};
}

rgbf mixf(rgbf a, rgbf b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// The GPU computes in single precision: a value that lands on a half may round either way.
// The reference is evaluated twice, with halves nudged down and up, and both are accepted.
double tie_bias = 0.0;

// Does not clamp, so callers pass values already within 0 to 255. With tie_bias at -1e-4 the value
// 127.5 gives 127, with +1e-4 it gives 128.
rgb round8(rgbf c) {
    return {(int)std::floor(c[0] + 0.5 + tie_bias), (int)std::floor(c[1] + 0.5 + tie_bias),
            (int)std::floor(c[2] + 0.5 + tie_bias)};
}

// Texels floor((2qS + D - 1) / 2D) up to max(floor(((2q + 2)S + D - 1) / 2D), first + 1), at most 8.
void box_range(int q, int s, int d, int* a, int* b) {
    *a = (2 * q * s + d - 1) / (2 * d);
    *b = std::min(std::max(((2 * q + 2) * s + d - 1) / (2 * d), *a + 1), *a + 8);
}

// Averages whole texels without fractional weights. For 640 texels into 600 pixels, pixel 6 covers
// texel 6 alone, while pixel 7 covers texels 7 and 8. An axis that is not made smaller still gets
// one texel, as box_range ends at least one after its start.
rgb ref_box(const ref_pass& r, int qx, int qy) {
    int ax, bx, ay, by;
    box_range(qx, r.src_w, r.dw, &ax, &bx);
    box_range(qy, r.src_h, r.dh, &ay, &by);
    rgbf sum = {0, 0, 0};
    for (int y = ay; y < by; y++)
        for (int x = ax; x < bx; x++)
            for (int c = 0; c < 3; c++) sum[c] += r.texel(x, y)[c];
    // At least 1, since neither range can be empty.
    double n = (double)(bx - ax) * (by - ay);
    return round8({sum[0] / n, sum[1] / n, sum[2] / n});
}

rgb ref_nearest(const ref_pass& r, int qx, int qy) {
    // The texel under the pixel's centre, (q + 0.5) * S / D, doubled on both sides to stay in
    // integers. For 64 texels into 160 pixels, pixel 3 gives 7 * 64 / 320 = 1. No rounding tie can
    // arise here.
    return r.texel((2 * qx + 1) * r.src_w / (2 * r.dw), (2 * qy + 1) * r.src_h / (2 * r.dh));
}

// The sharp sample at destination position (px, py) (pixel centres at q + 0.5).
rgb ref_sharp(const ref_pass& r, double px, double py) {
    // The whole-number part of the enlargement, taken for each axis by itself: 160 pixels over 64
    // texels give 2, not 2.5.
    int kx = std::max(r.dw / r.src_w, 1), ky = std::max(r.dh / r.src_h, 1);
    // Positions in a grid where each texel is repeated kx by ky times; bilinear blending on that
    // grid softens just the borders between texels. With 64 texels into 160 pixels, pixel 1 lands
    // at 0.7, between two copies of texel 0, and stays pure. Pixel 2 lands at 1.5, halfway between
    // texels 0 and 1, and mixes them equally.
    double tx = px * r.src_w / r.dw * kx - 0.5, ty = py * r.src_h / r.dh * ky - 0.5;
    int ix = (int)std::floor(tx), iy = (int)std::floor(ty);
    double fx = tx - ix, fy = ty - iy;
    // Inside a texel both indices are the same, so the mix has no effect. At the left border ix
    // may be -1, which becomes texel -1 and is clamped by texel().
    int x0 = floor_div(ix, kx), x1 = floor_div(ix + 1, kx), y0 = floor_div(iy, ky), y1 = floor_div(iy + 1, ky);
    rgbf top = mixf(to_f(r.texel(x0, y0)), to_f(r.texel(x1, y0)), fx);
    rgbf bottom = mixf(to_f(r.texel(x0, y1)), to_f(r.texel(x1, y1)), fx);
    // Rounds once, after both mixes; rounding the two rows first would add an error of its own.
    return round8(mixf(top, bottom, fy));
}

// One smaller axis is enough: the box average then serves both axes, even if the other one is
// enlarged.
bool ref_minifying(const ref_pass& r) {
    return r.dw < r.src_w || r.dh < r.src_h;
}

double ref_lines(const ref_pass& r) {
    // Pictures of more than 288 lines count half of them: 480 becomes 240, while 288 stays 288.
    return std::max(r.lines > 288 ? r.lines / 2 : r.lines, 1);
}

double ref_strength(const ref_pass& r) {
    // Scanlines need room to be seen, so the strength grows from nothing at one destination row
    // per line to its full value at two. With 240 lines, 360 rows give half the strength, and 200
    // rows clamp to 0.
    return r.scanlines * std::clamp(r.dh / ref_lines(r) - 1.0, 0.0, 1.0);
}

// Takes the same colour as the sharp filter and darkens it by the row's place within its line.
rgb ref_scanlines(const ref_pass& r, int qx, int qy) {
    rgb c = ref_minifying(r) ? ref_box(r, qx, qy) : ref_sharp(r, qx + 0.5, qy + 0.5);
    double lines = ref_lines(r), strength = ref_strength(r);
    // The place of the row's centre within its line: 0 at the line's upper edge, 0.5 in its
    // middle.
    double phase = (qy + 0.5) * lines / r.dh;
    phase -= std::floor(phase);
    // Darkest on the edges between lines and untouched in their middle. The gain of 1 + strength /
    // 2 applied below makes up for part of the loss. At full strength with two rows per line the
    // phases are 0.25 and 0.75, so dark is 0.5 for both and grey 128 becomes 128 * 0.5 * 1.5 = 96.
    double dark = strength * (0.5 + 0.5 * std::cos(2.0 * M_PI * phase));
    rgb out;
    for (int i = 0; i < 3; i++)
        out[i] = std::min((int)std::floor(c[i] * (1.0 - dark) * (1.0 + 0.5 * strength) + 0.5 + tie_bias), 255);
    return out;
}

// The crt filter's colour along x on source row y.
rgbf ref_row(const ref_pass& r, double x, int y) {
    // When the picture is made narrower, a box average along x replaces the sharp blend. Unlike in
    // ref_minifying, the height plays no part, as ref_crt handles the rows itself.
    if (r.dw < r.src_w) {
        int a, b;
        // x may be fractional after bending, while box_range wants a whole destination pixel. It
        // is never negative here, because ref_crt returns black before it samples outside the
        // rectangle.
        box_range((int)std::floor(x), r.src_w, r.dw, &a, &b);
        rgbf sum = {0, 0, 0};
        for (int i = a; i < b; i++)
            for (int c = 0; c < 3; c++) sum[c] += r.texel(i, y)[c];
        return to_f(round8({sum[0] / (b - a), sum[1] / (b - a), sum[2] / (b - a)}));
    }
    // The sharp formula along one axis. The result is rounded to 8 bits before ref_crt goes on
    // with it, so tie_bias acts here as well as on the final colour.
    int k = std::max(r.dw / r.src_w, 1);
    double t = x * r.src_w / r.dw * k - 0.5;
    int i = (int)std::floor(t);
    double f = t - i;
    return to_f(round8(mixf(to_f(r.texel(floor_div(i, k), y)), to_f(r.texel(floor_div(i + 1, k), y)), f)));
}

// px is the column in the whole output and sets the phase of the mask; qx and qy count from the
// rectangle's corner and place the sample. With a rectangle at x = 8 the two differ.
rgb ref_crt(const ref_pass& r, int px, int qx, int qy) {
    double dw = r.dw, dh = r.dh;
    double posx = qx + 0.5, posy = qy + 0.5, vignette = 1.0;
    // Without curvature the vignette must stay 1: border pixels have their centres half a pixel
    // from the edge, and the fade below would halve them.
    if (r.curvature > 0) {
        double ux = 2 * posx / dw - 1, uy = 2 * posy / dh - 1;
        // Each axis is pushed outwards by the square of the other, so the middle lines stay
        // straight and the corners move the most. At full curvature the corner pixel of a 64 x 48
        // rectangle samples at about x = -3, outside the picture.
        double cx = ux * (1 + uy * uy * 0.12 * r.curvature), cy = uy * (1 + ux * ux * 0.12 * r.curvature);
        posx = (cx * 0.5 + 0.5) * dw;
        posy = (cy * 0.5 + 0.5) * dh;
        // Distance to the nearest edge, cut to 0..1: the picture fades out over its last pixel
        // instead of ending in a hard step.
        double ex = std::clamp(std::min(posx, dw - posx), 0.0, 1.0);
        double ey = std::clamp(std::min(posy, dh - posy), 0.0, 1.0);
        vignette = ex * ey;
        // Besides giving black, this return keeps the positions used below inside the rectangle.
        if (vignette <= 0) return {0, 0, 0};
    }
    double lines = ref_lines(r), strength = ref_strength(r);
    // Position in lines, measured between line centres: row is the line whose centre lies at or
    // above the sample, and f is the distance below that centre.
    double y = posy * lines / dh - 0.5, row = std::floor(y), f = y - row;
    // Texel rows that make up one line: 2 for a 480-row picture counted as 240 lines, and 2 for 48
    // lines of a target at scale 2.
    int line_rows = std::max(r.src_h / (int)lines, 1);
    rgbf sum = {0, 0, 0};
    // Sums the light of four lines, two on each side of the sample, since a bright line's beam
    // reaches beyond its direct neighbours.
    for (int n = -1; n <= 2; n++) {
        // Beyond the top and bottom the outermost line is repeated, so the picture does not darken
        // there.
        int line = std::clamp((int)row + n, 0, (int)lines - 1);
        int start = line * line_rows;
        // Two rows stand for the line, at a quarter and three quarters of its height: rows 0 and 1
        // of two, rows 1 and 3 of four, and the same row twice when there is just one.
        rgbf a = ref_row(r, posx, start + line_rows / 4), b = ref_row(r, posx, start + 3 * line_rows / 4);
        double d = f - n;
        for (int c = 0; c < 3; c++) {
            // Light adds up in linear values, so the average is taken out of gamma 2.2 here and
            // put back after the sum.
            double linear = std::pow((a[c] + b[c]) / 2 / 255.0, 2.2);
            // Brighter channels get a wider beam, from 0.22 of a line for black to 0.45 for full
            // brightness. The width is found for each channel separately.
            double w = 0.22 + (0.45 - 0.22) * std::sqrt(linear);
            // A bell curve divided by its own width, so a wide beam is lower and carries the same
            // amount of light as a narrow one.
            double beam = std::exp(-d * d / (2 * w * w)) / (w * 2.5066283);
            // Blends plain interpolation with the beam by strength. At strength 0 the weights are
            // those of the two nearest lines, such as 0.75 and 0.25 for f = 0.25. They add up to 1
            // and leave a flat picture unchanged.
            double weight = std::clamp(1 - std::fabs(d), 0.0, 1.0) * (1 - strength) + beam * strength;
            sum[c] += weight * linear;
        }
    }
    rgb out;
    for (int c = 0; c < 3; c++) {
        // Each column favours one channel in turn and the divisor keeps the average over three
        // columns at 1. With mask 0.4 the favoured channel gets 1 / 0.8 = 1.25 and the other two
        // 0.7 / 0.8 = 0.875.
        double m = (c == px % 3 ? 1.0 : 1.0 - 0.75 * r.mask) / (1.0 - 0.5 * r.mask);
        // Clamped before the power, because the mask's gain and overlapping beams can push the sum
        // above 1.
        double v = std::pow(std::clamp(sum[c] * m * vignette, 0.0, 1.0), 1 / 2.2);
        out[c] = (int)std::floor(v * 255 + 0.5 + tie_bias);
    }
    return out;
}

// xBR level 2 edge codes of one picture texel.
int ref_yuv_dist(rgb a, rgb b) {
    // Luma and two colour differences in thousandths, kept in integers so comparisons are exact.
    // The weights of the second and third add up to 0, so greys differ in the first alone.
    auto yuv = [](rgb c) {
        return std::array<int, 3>{299 * c[0] + 587 * c[1] + 114 * c[2], -169 * c[0] - 331 * c[1] + 500 * c[2],
                                  500 * c[0] - 419 * c[1] - 81 * c[2]};
    };
    auto ya = yuv(a), yb = yuv(b);
    // Luma counts most. A distance stays below 16 million, so the sums of eight distances in
    // ref_edges fit an int.
    return 48 * std::abs(ya[0] - yb[0]) + 7 * std::abs(ya[1] - yb[1]) + 6 * std::abs(ya[2] - yb[2]);
}

// Returns four bits for each corner, corner 0 in the lowest. One set of rules written for the
// lower right corner serves all four, because the neighbours are read through mirrored offsets.
int ref_edges(const ref_pass& r, int cx, int cy) {
    int code = 0;
    for (int corner = 0; corner < 4; corner++) {
        // Bit 0 of the corner mirrors x and bit 1 mirrors y: 0 is lower right, 1 lower left, 2
        // upper right and 3 upper left.
        int sx = corner & 1 ? -1 : 1, sy = corner & 2 ? -1 : 1;
        auto at = [&](int x, int y) { return r.texel(cx + x * sx, cy + y * sy); };
        auto d = [](rgb a, rgb b) { return ref_yuv_dist(a, b); };
        // One step of grey counts as different, at 48 * 1000 = 48000, but one step of blue does
        // not, at 5472 + 3500 + 486 = 9458.
        auto differ = [](rgb a, rgb b) { return ref_yuv_dist(a, b) >= 15000; };
        rgb E = at(0, 0), F = at(1, 0), H = at(0, 1), I = at(1, 1), B = at(0, -1), D = at(-1, 0), C = at(1, -1),
            G = at(-1, 1), F4 = at(2, 0), I4 = at(2, 1), H5 = at(0, 2), I5 = at(1, 2);
        // An edge cuts the corner when colours change less along the diagonal from H to F than
        // along the one from E to I, and both F and H differ from E. The comparison is strict, so
        // a flat area, 0 against 0, has no edge.
        bool edge = d(E, C) + d(E, G) + d(I, H5) + d(I, F4) + 4 * d(H, F) <
                        d(H, D) + d(H, I5) + d(F, I4) + d(F, B) + 4 * d(E, I) &&
                    differ(E, F) && differ(E, H);
        if (!edge) continue;
        // Bit 1 marks an edge. Bit 2 blends towards H instead of F, whichever is closer to E, with
        // F taken on a tie. Bits 4 and 8 add a shallow and a steep line to the diagonal one.
        // ref_smooth reads the same layout.
        int bits = 1;
        if (d(E, F) > d(E, H)) bits |= 2;
        // Where F matches G much better than H matches C, the edge runs on towards G at a shallow
        // slope; the next test is its steep counterpart towards C. Both can hold at once, as when
        // both distances are 0.
        if (2 * d(F, G) <= d(H, C) && differ(E, G) && differ(D, G)) bits |= 4;
        if (d(F, G) >= 2 * d(H, C) && differ(E, C) && differ(B, C)) bits |= 8;
        code |= bits << (4 * corner);
    }
    return code;
}

// Divides each texel into kx by ky cells, colours the cells with the edge rules and then blends
// four neighbouring cells, as ref_sharp does with its repeated texels.
rgb ref_smooth(const ref_pass& r, int qx, int qy) {
    if (ref_minifying(r)) return ref_box(r, qx, qy);
    int kx = std::max(r.dw / r.src_w, 1), ky = std::max(r.dh / r.src_h, 1);
    double kmax = std::max(kx, ky);
    // Colour of one cell, found from its place within its texel. Cells outside the picture are
    // allowed and take the border texel.
    auto point = [&](int gx, int gy) {
        int cx = floor_div(gx, kx), cy = floor_div(gy, ky);
        // The cell's centre within the texel, 0.25 or 0.75 when kx is 2. This must come before the
        // clamp: cell -1 belongs to texel -1 at 0.75, but measured from the clamped texel 0 it
        // would be -0.25.
        double X = (gx - cx * kx + 0.5) / kx, Y = (gy - cy * ky + 0.5) / ky;
        cx = std::clamp(cx, 0, r.src_w - 1);
        cy = std::clamp(cy, 0, r.src_h - 1);
        int code = ref_edges(r, cx, cy);
        rgbf c = to_f(r.texel(cx, cy));
        for (int corner = 0; corner < 4; corner++) {
            int bits = code >> (4 * corner) & 15;
            if (!(bits & 1)) continue;
            // Mirrors as in ref_edges, so that x and y grow towards the corner at hand and one set
            // of lines serves all four.
            int sx = corner & 1 ? -1 : 1, sy = corner & 2 ? -1 : 1;
            double x = sx > 0 ? X : 1 - X, y = sy > 0 ? Y : 1 - Y;
            // Share of the cell beyond the line x + y = 1.5. The factor 0.7071068 makes the sum a
            // distance from the line, and kmax measures it in cells, so the ramp is one cell wide.
            // With 2 cells per axis the corner cell at (0.75, 0.75) is covered by exactly half and
            // the other three not at all.
            double a = std::clamp((x + y - 1.5) * 0.7071068 * kmax + 0.5, 0.0, 1.0);
            // The shallow line runs from (0, 1) to (1, 0.5) and the steep one below from (1, 0) to
            // (0.5, 1). The largest cover wins, so overlapping lines do not add up.
            if (bits & 4) a = std::max(a, std::clamp((0.5 * x + y - 1) * 0.8944272 * kmax + 0.5, 0.0, 1.0));
            if (bits & 8) a = std::max(a, std::clamp((x + 0.5 * y - 1) * 0.8944272 * kmax + 0.5, 0.0, 1.0));
            rgb towards = bits & 2 ? r.texel(cx, cy + sy) : r.texel(cx + sx, cy);
            // Corners are blended one over the other in the order 0 to 3, so changing the loop's
            // order could change cells that two corners reach.
            c = mixf(c, to_f(towards), a);
        }
        return c;
    };
    double tx = (qx + 0.5) * r.src_w / r.dw * kx - 0.5, ty = (qy + 0.5) * r.src_h / r.dh * ky - 0.5;
    int gx = (int)std::floor(tx), gy = (int)std::floor(ty);
    double fx = tx - gx, fy = ty - gy;
    rgbf top = mixf(point(gx, gy), point(gx + 1, gy), fx);
    rgbf bottom = mixf(point(gx, gy + 1), point(gx + 1, gy + 1), fx);
    return round8(mixf(top, bottom, fy));
}

// The expected colour of destination pixel p (inside the rectangle) for filter kind.
rgb ref_pixel(const ref_pass& r, int kind, int px, int py) {
    // The formulas count from the rectangle's corner, but the crt mask needs the output column, so
    // px is passed on as well.
    int qx = px - r.dx, qy = py - r.dy;
    switch (kind) {
    case GPU_FILTER_SHARP: return ref_minifying(r) ? ref_box(r, qx, qy) : ref_sharp(r, qx + 0.5, qy + 0.5);
    case GPU_FILTER_SCANLINES: return ref_scanlines(r, qx, qy);
    case GPU_FILTER_CRT: return ref_crt(r, px, qx, qy);
    case GPU_FILTER_SMOOTH: return ref_smooth(r, qx, qy);
    default:
        // Unfiltered: the target shader averages when made smaller above scale 1.
        return r.step > 1 && ref_minifying(r) ? ref_box(r, qx, qy) : ref_nearest(r, qx, qy);
    }
}

// ---- the test picture ----

// Gradients, a disc, a staircase and a checker block: edges in every direction.
rgb pattern(int x, int y) {
    // The first matching shape wins, so the disc covers what lies under it. The gradients repeat
    // after 64 columns, which keeps the colours valid for the larger positions make_source asks
    // for.
    int dx = x - 40, dy = y - 24;
    if (dx * dx + dy * dy < 144) return {250, 240, 40};
    if (x < 28 && x - y >= 4 && x - y < 7) return {20, 20, 200};
    if (x >= 4 && x < 12 && y >= 36 && y < 44) return (x + y) & 1 ? rgb{255, 255, 255} : rgb{0, 0, 0};
    return {(x * 4) & 255, (y * 5) & 255, 96};
}

// ---- the device ----

struct device_set {
    // Shared by the helpers and tests of PresentFilter, and filled once by SetUpTestSuite. The
    // FilterSelect tests use the renderer's own device instead.
    SDL_GPUDevice* device = nullptr;
    SDL_GPUShader* vertex = nullptr;
    SDL_GPUShader* image_shader = nullptr;
    SDL_GPUShader* target_shader = nullptr;
    SDL_GPUGraphicsPipeline* image = nullptr;
    SDL_GPUGraphicsPipeline* target = nullptr;
    SDL_GPUSampler* nearest = nullptr;
    bool video = false;
    // Names the step that failed; while it is empty and there is a device, the tests can run.
    std::string reason;
};

device_set gpu;

// The caller owns the texture and must release it before the device is destroyed.
SDL_GPUTexture* make_texture(SDL_GPUTextureFormat format, int w, int h, SDL_GPUTextureUsageFlags usage) {
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = usage;
    info.width = (Uint32)w;
    info.height = (Uint32)h;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    return SDL_CreateGPUTexture(gpu.device, &info);
}

// Waits until the GPU has finished, so that present() can map its download buffer and read
// complete pixels. It returns void because ASSERT_NE leaves the function by a plain return.
void submit_and_wait(SDL_GPUCommandBuffer* commands) {
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
    ASSERT_NE(fence, nullptr) << SDL_GetError();
    SDL_WaitForGPUFences(gpu.device, true, &fence, 1);
    SDL_ReleaseGPUFence(gpu.device, fence);
}

// Four bytes per texel, rows packed.
void upload(SDL_GPUTexture* texture, int w, int h, const std::vector<uint32_t>& words) {
    SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, (Uint32)(w * h * 4), 0};
    SDL_GPUTransferBuffer* buffer = SDL_CreateGPUTransferBuffer(gpu.device, &info);
    void* mapped = SDL_MapGPUTransferBuffer(gpu.device, buffer, false);
    // Reads w * h words, so the vector must hold at least that many.
    memcpy(mapped, words.data(), (size_t)w * h * 4);
    SDL_UnmapGPUTransferBuffer(gpu.device, buffer);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(gpu.device);
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureTransferInfo from = {buffer, 0, (Uint32)w, (Uint32)h};
    SDL_GPUTextureRegion to = {};
    to.texture = texture;
    to.w = (Uint32)w;
    to.h = (Uint32)h;
    to.d = 1;
    SDL_UploadToGPUTexture(pass, &from, &to, false);
    SDL_EndGPUCopyPass(pass);
    submit_and_wait(commands);
    SDL_ReleaseGPUTransferBuffer(gpu.device, buffer);
}

// Runs the presentation pass into a w x h picture of format (B8G8R8A8 or R8G8B8A8) and reads it
// back (0xAARRGGBB).
std::vector<uint32_t> present(const gpu_present_source& source, gpu_rect rect, int w, int h,
                              SDL_GPUGraphicsPipeline* unfiltered, int filters_allowed,
                              SDL_GPUTextureFormat format = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM) {
    // The format has to be the one the unfiltered pipeline was made for; the two are passed
    // separately and must be kept in step.
    SDL_GPUTexture* colour =
        make_texture(format, w, h, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER);
    SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, (Uint32)(w * h * 4), 0};
    SDL_GPUTransferBuffer* buffer = SDL_CreateGPUTransferBuffer(gpu.device, &info);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(gpu.device);
    gpu_present_pass(commands, colour, unfiltered, &source, rect, filters_allowed);
    // The copy is recorded in the same command buffer after the drawing, so it picks up the
    // finished picture.
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureRegion from = {};
    from.texture = colour;
    from.w = (Uint32)w;
    from.h = (Uint32)h;
    from.d = 1;
    SDL_GPUTextureTransferInfo to = {buffer, 0, (Uint32)w, (Uint32)h};
    SDL_DownloadFromGPUTexture(pass, &from, &to);
    SDL_EndGPUCopyPass(pass);
    submit_and_wait(commands);
    std::vector<uint32_t> out((size_t)w * h);
    void* mapped = SDL_MapGPUTransferBuffer(gpu.device, buffer, false);
    memcpy(out.data(), mapped, out.size() * 4);
    // Such a word reads as 0xAABBGGRR, so red and blue are swapped to let compare() use a single
    // layout: 0xFF3264C8 becomes 0xFFC86432.
    if (format == SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM)
        for (uint32_t& p : out) p = (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
    SDL_UnmapGPUTransferBuffer(gpu.device, buffer);
    SDL_ReleaseGPUTransferBuffer(gpu.device, buffer);
    SDL_ReleaseGPUTexture(gpu.device, colour);
    return out;
}

void write_ppm(const std::string& name, const std::vector<uint32_t>& pixels, int w, int h) {
    std::string path = make_scratch_dir() + "/" + name + ".ppm";
    ASSERT_EQ(ppm_write(path.c_str(), pixels.data(), w, h), 1) << path;
}

// A picture source and its reference. scale 0: a CPU picture (full 8-bit channels); else the
// target at that scale, a texture of wrap size whose texels vary inside each console pixel.
struct source_fixture {
    // source and ref describe the same texture to the GPU and to the reference, and a change to
    // one needs the same change in the other. The test releases the texture itself.
    gpu_present_source source;
    ref_pass ref;
    SDL_GPUTexture* texture;
};

// Leaves the destination rectangle, the line count and the strengths at 0; the test fills them in
// before it calls compare(). colours must accept positions beyond the picture, because a target
// texture can be larger than the picture on it: 92 x 64 for 64 x 48 at scale 1.
source_fixture make_source(int scale, int pic_w, int pic_h, const std::function<rgb(int, int)>& colours) {
    source_fixture s = {};
    s.ref.step = scale;
    if (scale == 0) {
        s.ref.src_w = s.ref.tex_w = pic_w;
        s.ref.src_h = pic_h;
        std::vector<uint32_t> words;
        for (int y = 0; y < pic_h; y++)
            for (int x = 0; x < pic_w; x++) {
                rgb c = colours(x, y);
                s.ref.tex.push_back(c);
                // As a little-endian word this is blue, green, red, alpha in memory, matching the
                // texture's format. The target below stores red first and so builds its words the
                // other way round.
                words.push_back(0xFF000000u | (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | (uint32_t)c[2]);
            }
        s.texture = make_texture(SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM, pic_w, pic_h, SDL_GPU_TEXTUREUSAGE_SAMPLER);
        upload(s.texture, pic_w, pic_h, words);
        s.source = {s.texture, gpu.nearest, pic_w, pic_h, 0, 0, 0, 0, 0};
        return s;
    }
    // The picture sits at console origin (50, 30) of a target smaller than the picture's
    // reach, so reads wrap on both axes.
    int wrap_w = (pic_w / 2 + 60) * scale, wrap_h = (pic_h / 2 + 40) * scale;
    s.ref.src_w = pic_w * scale;
    s.ref.src_h = pic_h * scale;
    s.ref.wrap_w = s.ref.tex_w = wrap_w;
    s.ref.wrap_h = wrap_h;
    s.ref.origin_x = 50;
    s.ref.origin_y = 30;
    s.ref.tex.assign((size_t)wrap_w * wrap_h, rgb{0, 0, 0});
    for (int ty = 0; ty < wrap_h; ty++)
        for (int tx = 0; tx < wrap_w; tx++) {
            // The inverse of ref_pass::texel: which console pixel a target texel shows. The second
            // modulo is needed because % keeps the sign: at scale 1 and width 92, column 21 gives
            // -29, then 63. A picture wider than the target shows its beginning again, as with 640
            // columns on 380.
            int cx = ((tx - 50 * scale) % wrap_w + wrap_w) % wrap_w / scale;
            int cy = ((ty - 30 * scale) % wrap_h + wrap_h) % wrap_h / scale;
            rgb c = colours(cx, cy);
            // Makes the texels inside one console pixel differ, by up to 24 at scale 4, so that
            // averaging and picking a single texel give different results. At scale 1 it is 0.
            int sub = (tx % scale) * 5 + (ty % scale) * 3;
            // Scale 1 holds the console's 5-bit colours times 8; above, full 8-bit values.
            for (int& v : c) v = scale == 1 ? (v >> 3) << 3 : std::min(v + sub, 255);
            s.ref.tex[(size_t)ty * wrap_w + tx] = c;
        }
    std::vector<uint32_t> words;
    for (const rgb& c : s.ref.tex)
        words.push_back(0xFF000000u | (uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | (uint32_t)c[0]);
    s.texture = make_texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, wrap_w, wrap_h, SDL_GPU_TEXTUREUSAGE_SAMPLER);
    upload(s.texture, wrap_w, wrap_h, words);
    // The origin is in console pixels but the wrap size in texels, the same units as in ref.
    s.source = {s.texture, gpu.nearest, pic_w, pic_h, 50, 30, scale, wrap_w, wrap_h};
    return s;
}

// The filters of one case: the same set for 3D and 2D scenes.
void select_filter(int kind, int scanlines, int mask, int curvature) {
    // Strengths are percentages here and fractions in the reference.
    filter_params set = {kind, scanlines, mask, curvature};
    int available[2];
    char err[256] = "";
    gpu_filter_pipelines(gpu.device, gpu.vertex, SDL_GPU_TEXTUREFORMAT_INVALID, &set, &set, available, err,
                         sizeof err);
    // A fatal assertion ends this helper, not the test that called it.
    ASSERT_EQ(available[0], 1) << err;
    ASSERT_EQ(available[1], 1) << err;
    gpu_filter_scene(0);
}

// Compares a GPU picture with the reference: inside the rectangle within 1, outside opaque
// black. Returns the number of differing pixels (and reports the first few).
int compare(const std::string& name, const std::vector<uint32_t>& got, int w, int h, const ref_pass& ref,
            int kind) {
    int bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = got[(size_t)y * w + x];
            bool inside = x >= ref.dx && x < ref.dx + ref.dw && y >= ref.dy && y < ref.dy + ref.dh;
            rgb have = {(int)(p >> 16 & 255), (int)(p >> 8 & 255), (int)(p & 255)};
            rgb want = {0, 0, 0}, up = {0, 0, 0};
            if (inside) {
                // The bias is a global that round8 and the filters' final rounding read, so it has
                // to go back to 0 after the two evaluations.
                tie_bias = -1e-4;
                want = ref_pixel(ref, kind, x, y);
                tie_bias = 1e-4;
                up = ref_pixel(ref, kind, x, y);
                tie_bias = 0.0;
            }
            // Alpha must be 255 everywhere, inside the rectangle and outside.
            bool ok = (p >> 24) == 255;
            // Each channel may match either evaluation by itself, as one channel can round up
            // while another rounds down.
            for (int c = 0; c < 3; c++)
                ok = ok && (std::abs(have[c] - want[c]) <= 1 || std::abs(have[c] - up[c]) <= 1);
            // bad++ runs for failing pixels alone, so all of them are counted but just the first
            // five are printed.
            if (!ok && bad++ < 5)
                ADD_FAILURE() << name << ": pixel " << x << "," << y << " is " << have[0] << "," << have[1] << ","
                              << have[2] << " (alpha " << (p >> 24) << "), expected " << want[0] << "," << want[1]
                              << "," << want[2];
        }
    return bad;
}

class PresentFilter : public ::testing::Test {
protected:
    // Stops at the first failure and leaves the reason; SetUp then reports it for each test. The
    // video has to be up before the device is created.
    static void SetUpTestSuite() {
        gpu.video = lavapipe_video_start();
        if (!gpu.video) {
            gpu.reason = std::string("SDL's video: ") + SDL_GetError();
            return;
        }
        gpu.device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
        if (!gpu.device) {
            gpu.reason = std::string("the device: ") + SDL_GetError();
            return;
        }
        gpu.vertex = gpu_shader_create(gpu.device, shader_present_vert, shader_present_vert_size,
                                       SDL_GPU_SHADERSTAGE_VERTEX, 0);
        gpu.image_shader = gpu_shader_create(gpu.device, shader_present_image_frag, shader_present_image_frag_size,
                                             SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
        gpu.target_shader = gpu_shader_create(gpu.device, shader_present_target_frag,
                                              shader_present_target_frag_size, SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
        // Both pipelines are made for the default format of present(); a test that draws in
        // another format must bring its own.
        gpu.image = gpu_pipeline_create(gpu.device, gpu.vertex, gpu.image_shader, SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM);
        gpu.target =
            gpu_pipeline_create(gpu.device, gpu.vertex, gpu.target_shader, SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM);
        SDL_GPUSamplerCreateInfo sampler = {};
        // Nearest sampling returns texels unblended, so the blending that is compared comes from
        // the shaders.
        sampler.min_filter = SDL_GPU_FILTER_NEAREST;
        sampler.mag_filter = SDL_GPU_FILTER_NEAREST;
        sampler.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
        sampler.address_mode_u = sampler.address_mode_v = sampler.address_mode_w =
            SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        gpu.nearest = SDL_CreateGPUSampler(gpu.device, &sampler);
        if (!gpu.image || !gpu.target || !gpu.nearest) gpu.reason = std::string("the pipelines: ") + SDL_GetError();
    }
    static void TearDownTestSuite() {
        // The filters' pipelines and the other objects belong to this device, so they go before
        // it, and the video stops last.
        if (gpu.device) {
            gpu_filters_release();
            SDL_ReleaseGPUGraphicsPipeline(gpu.device, gpu.image);
            SDL_ReleaseGPUGraphicsPipeline(gpu.device, gpu.target);
            SDL_ReleaseGPUShader(gpu.device, gpu.image_shader);
            SDL_ReleaseGPUShader(gpu.device, gpu.target_shader);
            SDL_ReleaseGPUShader(gpu.device, gpu.vertex);
            SDL_ReleaseGPUSampler(gpu.device, gpu.nearest);
            SDL_DestroyGPUDevice(gpu.device);
        }
        if (gpu.video) lavapipe_video_stop();
        gpu = {};
    }
    void SetUp() override {
        if (!gpu.device || !gpu.reason.empty()) GPU_UNAVAILABLE(gpu.reason);
    }
    // No test leaves its filters to the next: one for another format draws nothing else.
    void TearDown() override {
        // Runs even when SetUp gave up, so it has to cope with having no device.
        if (!gpu.device) return;
        gpu_filter_scene(0);
        gpu_filters_release();
    }
};

TEST_F(PresentFilter, EachFilterMatchesItsFormulas) {
    struct row {
        const char* name;
        int kind, scanlines, mask, curvature;
        int scale; // 0: CPU picture
        int pic_w, pic_h;
        gpu_rect rect;
        int out_w, out_h;
    };
    // Rectangles set off from the corner also check the black border. 64 to 160 is a fractional
    // enlargement of 2.5, 64 to 192 a whole one of 3, and 640 to 600 makes the picture smaller.
    // Scales 1 and 4 differ on purpose when unfiltered: the first picks the nearest texel, the
    // second averages.
    const row rows[] = {
        {"none_cpu_64x48_to_160x120", 0, 0, 0, 0, 0, 64, 48, {8, 4, 160, 120}, 176, 128},
        {"sharp_cpu_64x48_to_160x120", 1, 0, 0, 0, 0, 64, 48, {8, 4, 160, 120}, 176, 128},
        {"scanlines_cpu_64x48_to_160x120", 2, 60, 0, 0, 0, 64, 48, {8, 4, 160, 120}, 176, 128},
        {"crt_cpu_64x48_to_160x120", 3, 70, 40, 50, 0, 64, 48, {8, 4, 160, 120}, 176, 128},
        {"smooth_cpu_64x48_to_160x120", 4, 0, 0, 0, 0, 64, 48, {8, 4, 160, 120}, 176, 128},
        {"smooth_cpu_64x48_to_192x144", 4, 0, 0, 0, 0, 64, 48, {0, 0, 192, 144}, 192, 144},
        {"none_cpu_640_to_600", 0, 0, 0, 0, 0, 640, 48, {0, 0, 600, 45}, 600, 45},
        {"sharp_cpu_640_to_600", 1, 0, 0, 0, 0, 640, 48, {0, 0, 600, 45}, 600, 45},
        {"scanlines_cpu_640_to_600", 2, 100, 0, 0, 0, 640, 48, {0, 0, 600, 45}, 600, 45},
        {"crt_cpu_640_to_600", 3, 50, 30, 20, 0, 640, 48, {0, 0, 600, 45}, 600, 45},
        {"smooth_cpu_640_to_600", 4, 0, 0, 0, 0, 640, 48, {0, 0, 600, 45}, 600, 45},
        {"none_target_scale1_nearest", 0, 0, 0, 0, 1, 64, 48, {4, 4, 160, 120}, 168, 128},
        {"none_target_scale1_640_to_600_nearest", 0, 0, 0, 0, 1, 640, 16, {0, 0, 600, 15}, 600, 15},
        {"none_target_scale4_640_to_600_averages", 0, 0, 0, 0, 4, 640, 16, {0, 0, 600, 15}, 600, 15},
        {"sharp_target_scale4_640_to_600_averages", 1, 0, 0, 0, 4, 640, 16, {0, 0, 600, 15}, 600, 15},
        {"sharp_target_scale2", 1, 0, 0, 0, 2, 64, 48, {0, 0, 160, 120}, 160, 120},
        {"crt_target_scale2", 3, 80, 50, 30, 2, 64, 48, {0, 0, 160, 120}, 160, 120},
        {"smooth_target_scale2", 4, 0, 0, 0, 2, 64, 48, {0, 0, 160, 120}, 160, 120},
    };
    for (const row& r : rows) {
        select_filter(r.kind, r.scanlines, r.mask, r.curvature);
        // Squeezes wide pictures back to the pattern's 64 columns, so column 320 of 640 shows
        // column 32. Heights up to 48 are not stretched: a 16-row picture shows the pattern's top
        // 16 rows.
        auto colours = [&](int x, int y) { return pattern(x * 64 / r.pic_w, y * 48 / std::max(r.pic_h, 48)); };
        source_fixture s = make_source(r.scale, r.pic_w, r.pic_h, colours);
        s.ref.dx = r.rect.x;
        s.ref.dy = r.rect.y;
        s.ref.dw = r.rect.w;
        s.ref.dh = r.rect.h;
        if (r.kind != 0) {
            s.ref.lines = r.pic_h;
            s.ref.scanlines = r.scanlines / 100.0;
            s.ref.mask = r.mask / 100.0;
            s.ref.curvature = r.curvature / 100.0;
        }
        // The smooth filter looks for edges between console pixels, not between the finer texels
        // of a scaled target. The reference therefore takes the unscaled size and reads the first
        // texel of each console pixel; at scale 2 this makes kx 160 / 64 = 2 instead of 1.
        if (r.kind == GPU_FILTER_SMOOTH && r.scale > 0) {
            s.ref.src_w = r.pic_w;
            s.ref.src_h = r.pic_h;
            s.ref.source_step = r.scale;
        }
        std::vector<uint32_t> got =
            present(s.source, r.rect, r.out_w, r.out_h, r.scale ? gpu.target : gpu.image, 1);
        // Written before the comparison, so the picture is there to look at when it fails.
        write_ppm(r.name, got, r.out_w, r.out_h);
        EXPECT_EQ(compare(r.name, got, r.out_w, r.out_h, s.ref, r.kind), 0) << r.name;
        SDL_ReleaseGPUTexture(gpu.device, s.texture);
    }
}

TEST_F(PresentFilter, FiltersOffShowThePictureUnfiltered) {
    // A crt filter at full strength is in place, so the picture can match the unfiltered reference
    // only if the 0 passed to present() turns it off.
    select_filter(GPU_FILTER_CRT, 100, 100, 100);
    source_fixture s = make_source(0, 64, 48, pattern);
    s.ref.dw = 128;
    s.ref.dh = 96;
    std::vector<uint32_t> got = present(s.source, {0, 0, 128, 96}, 128, 96, gpu.image, 0);
    EXPECT_EQ(compare("filters_off", got, 128, 96, s.ref, GPU_FILTER_NONE), 0);
    SDL_ReleaseGPUTexture(gpu.device, s.texture);
}

TEST_F(PresentFilter, SameKindBuiltOnceAndSceneSwitching) {
    filter_params crt = {GPU_FILTER_CRT, 70, 40, 50};
    filter_params smooth = {GPU_FILTER_SMOOTH, 0, 0, 0};
    int available[2];
    char err[256] = "";
    gpu_filter_pipelines(gpu.device, gpu.vertex, SDL_GPU_TEXTUREFORMAT_INVALID, &crt, &crt, available, err,
                         sizeof err);
    EXPECT_EQ(available[0] + available[1], 2) << err;
    // Starts at 1, because kind 0 is the unfiltered picture and has nothing to build.
    for (int kind = 1; kind < GPU_FILTER_KINDS; kind++)
        EXPECT_EQ(gpu_filter_kind_built(kind), kind == GPU_FILTER_CRT) << gpu_filter_name(kind);
    EXPECT_EQ(gpu_filter_record_of(0)->kind, GPU_FILTER_CRT);
    EXPECT_EQ(gpu_filter_record_of(1)->kind, GPU_FILTER_CRT);
    // The record holds fractions: 40 percent is 0.4.
    EXPECT_FLOAT_EQ(gpu_filter_record_of(1)->mask, 0.4f);

    // Changes the 2D set alone; crt is still wanted for 3D and must stay built next to smooth.
    gpu_filter_pipelines(gpu.device, gpu.vertex, SDL_GPU_TEXTUREFORMAT_INVALID, &crt, &smooth, available, err,
                         sizeof err);
    ASSERT_EQ(available[0] + available[1], 2) << err;
    EXPECT_EQ(gpu_filter_kind_built(GPU_FILTER_CRT), 1);
    EXPECT_EQ(gpu_filter_kind_built(GPU_FILTER_SMOOTH), 1);
    struct row {
        const char* name;
        int scene_2d;
        int kind;
    };
    // Goes back to the first scene at the end, to show that drawing with the other set leaves it
    // intact. No pipelines are requested between the rows.
    const row rows[] = {
        {"scene_3d_crt", 0, GPU_FILTER_CRT},
        {"scene_2d_smooth", 1, GPU_FILTER_SMOOTH},
        {"scene_3d_again_crt", 0, GPU_FILTER_CRT},
    };
    source_fixture s = make_source(0, 64, 48, pattern);
    s.ref.dw = 160;
    s.ref.dh = 120;
    s.ref.lines = 48;
    for (const row& r : rows) {
        gpu_filter_scene(r.scene_2d);
        EXPECT_EQ(gpu_filter_is_smooth(), r.kind == GPU_FILTER_SMOOTH) << r.name;
        // The reference has to follow the set in use, since only the crt set carries strengths.
        s.ref.scanlines = r.kind == GPU_FILTER_CRT ? 0.7 : 0.0;
        s.ref.mask = r.kind == GPU_FILTER_CRT ? 0.4 : 0.0;
        s.ref.curvature = r.kind == GPU_FILTER_CRT ? 0.5 : 0.0;
        std::vector<uint32_t> got = present(s.source, {0, 0, 160, 120}, 160, 120, gpu.image, 1);
        write_ppm(r.name, got, 160, 120);
        EXPECT_EQ(compare(r.name, got, 160, 120, s.ref, r.kind), 0) << r.name;
    }
    SDL_ReleaseGPUTexture(gpu.device, s.texture);
}

// A flat grey picture comes out unchanged exactly when the scanline strength is 0.
// A swapchain of another format than B8G8R8A8_UNORM: through change after change of filters,
// each making and releasing pipelines, the filters keep drawing into a picture of that format
// with their pipelines for it.
TEST_F(PresentFilter, AnotherSwapchainFormatThroughManyFilterChanges) {
    const SDL_GPUTextureFormat format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    // gpu.image is made for B8G8R8A8, so the unfiltered pass needs a pipeline of its own for this
    // format.
    SDL_GPUGraphicsPipeline* unfiltered = gpu_pipeline_create(gpu.device, gpu.vertex, gpu.image_shader, format);
    ASSERT_NE(unfiltered, nullptr) << SDL_GetError();
    // Each change replaces both kinds of the one before, except the fifth, which keeps crt for 2D.
    // Kinds dropped earlier come back later and have to be made again.
    const int changes[][2] = {
        {GPU_FILTER_SHARP, GPU_FILTER_SCANLINES}, {GPU_FILTER_CRT, GPU_FILTER_SMOOTH},
        {GPU_FILTER_SCANLINES, GPU_FILTER_SHARP}, {GPU_FILTER_SMOOTH, GPU_FILTER_CRT},
        {GPU_FILTER_SHARP, GPU_FILTER_CRT},       {GPU_FILTER_SCANLINES, GPU_FILTER_SMOOTH},
    };
    source_fixture s = make_source(0, 64, 48, pattern);
    s.ref.dw = 160;
    s.ref.dh = 120;
    s.ref.lines = 48;
    // One reference serves all kinds: sharp and smooth do not read these values.
    s.ref.scanlines = 0.7;
    s.ref.mask = 0.4;
    s.ref.curvature = 0.5;
    int change = 0;
    for (const auto& kinds : changes) {
        change++;
        const filter_params set3d = {kinds[0], 70, 40, 50}, set2d = {kinds[1], 70, 40, 50};
        int available[2];
        char err[256] = "";
        gpu_filter_pipelines(gpu.device, gpu.vertex, format, &set3d, &set2d, available, err, sizeof err);
        ASSERT_EQ(available[0] + available[1], 2) << err;
        for (int scene = 0; scene < 2; scene++) {
            // Number, filter and scene make the name unique, so no picture overwrites another.
            const std::string name = "swapchain_change" + std::to_string(change) + "_" +
                                     gpu_filter_name(kinds[scene]) + (scene ? "_2d" : "_3d");
            gpu_filter_scene(scene);
            std::vector<uint32_t> got = present(s.source, {0, 0, 160, 120}, 160, 120, unfiltered, 1, format);
            write_ppm(name, got, 160, 120);
            EXPECT_EQ(compare(name, got, 160, 120, s.ref, kinds[scene]), 0) << name;
        }
    }
    SDL_ReleaseGPUGraphicsPipeline(gpu.device, unfiltered);
    SDL_ReleaseGPUTexture(gpu.device, s.texture);
}

TEST_F(PresentFilter, ScanlineStrengthFollowsTheLineCount) {
    struct row {
        const char* name;
        int pic_h, dst_h;
        bool darkened;
    };
    const row rows[] = {
        {"240 lines into 240 rows: none", 240, 240, false},
        {"240 lines into 200 rows: none", 240, 200, false},
        {"240 lines into 480 rows: full", 240, 480, true},
        {"240 lines into 360 rows: half", 240, 360, true},
        {"480 lines count as 240: full into 480 rows", 480, 480, true},
        {"288 lines are not halved: none into 288 rows", 288, 288, false},
    };
    select_filter(GPU_FILTER_SCANLINES, 100, 0, 0);
    for (const row& r : rows) {
        // A flat picture, so a row that differs from 128 can have been changed by the scanlines
        // alone.
        source_fixture s = make_source(0, 4, r.pic_h, [](int, int) { return rgb{128, 128, 128}; });
        s.ref.dw = 8;
        s.ref.dh = r.dst_h;
        s.ref.lines = r.pic_h;
        s.ref.scanlines = 1.0;
        std::vector<uint32_t> got = present(s.source, {0, 0, 8, r.dst_h}, 8, r.dst_h, gpu.image, 1);
        EXPECT_EQ(compare(r.name, got, 8, r.dst_h, s.ref, GPU_FILTER_SCANLINES), 0) << r.name;
        uint32_t lo = 255, hi = 0;
        for (int y = 0; y < r.dst_h; y++) {
            // One column of green is enough, as the picture is grey and the scanlines do not vary
            // along x.
            uint32_t g = got[(size_t)y * 8] >> 8 & 255;
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
        // Checks for any change, not for contrast between rows. 240 lines into 480 rows turn all
        // rows into the same 96, so lo equals hi there; 360 rows range from 80 to 140.
        EXPECT_EQ(lo != 128 || hi != 128, r.darkened) << r.name << ": rows from " << lo << " to " << hi;
        SDL_ReleaseGPUTexture(gpu.device, s.texture);
    }
}

TEST_F(PresentFilter, CrtCurvatureBendsAndVignettes) {
    struct row {
        const char* name;
        int curvature;
        bool corner_black;
    };
    const row rows[] = {
        {"curvature 0: neither bends nor vignettes", 0, false},
        {"curvature 100: the corners fall outside", 100, true},
    };
    for (const row& r : rows) {
        select_filter(GPU_FILTER_CRT, 0, 0, r.curvature);
        source_fixture s = make_source(0, 32, 24, [](int, int) { return rgb{200, 100, 50}; });
        s.ref.dw = 64;
        s.ref.dh = 48;
        s.ref.lines = 24;
        s.ref.curvature = r.curvature / 100.0;
        std::vector<uint32_t> got = present(s.source, {0, 0, 64, 48}, 64, 48, gpu.image, 1);
        write_ppm(std::string("crt_curvature_") + std::to_string(r.curvature), got, 64, 48);
        EXPECT_EQ(compare(r.name, got, 64, 48, s.ref, GPU_FILTER_CRT), 0) << r.name;
        // got[0] is the upper left corner pixel, which samples outside the picture at full
        // curvature.
        EXPECT_EQ(got[0] == 0xFF000000u, r.corner_black) << r.name;
        if (!r.corner_black) {
            // A flat picture without strength, mask or curvature comes out unchanged everywhere.
            for (uint32_t p : got) {
                ASSERT_NEAR((int)(p >> 16 & 255), 200, 1) << r.name;
                ASSERT_NEAR((int)(p >> 8 & 255), 100, 1) << r.name;
                ASSERT_NEAR((int)(p & 255), 50, 1) << r.name;
            }
        }
        SDL_ReleaseGPUTexture(gpu.device, s.texture);
    }
}

TEST_F(PresentFilter, AnEmptyRectangleLeavesOpaqueBlack) {
    select_filter(GPU_FILTER_SMOOTH, 0, 0, 0);
    source_fixture s = make_source(0, 16, 16, pattern);
    // The rectangle has a height but no width, with a filter selected, and must still leave the
    // whole picture cleared.
    std::vector<uint32_t> got = present(s.source, {4, 4, 0, 10}, 16, 16, gpu.image, 1);
    for (uint32_t p : got) ASSERT_EQ(p, 0xFF000000u);
    SDL_ReleaseGPUTexture(gpu.device, s.texture);
}

// Selecting through the renderer's own device: what is built and logged.
class FilterSelect : public ::testing::Test {
protected:
    // Starts just the video; each test opens the renderer's device itself.
    static void SetUpTestSuite() {
        video = lavapipe_video_start();
    }
    static void TearDownTestSuite() {
        if (video) lavapipe_video_stop();
    }
    // Closes the device after each test, so the next one starts without pipelines left over. It
    // also runs when none was opened or the test has already shut it down.
    void TearDown() override { gpu_shutdown(); }
    static inline bool video = false;
};

TEST_F(FilterSelect, BuildsBothSetsAndLogsTheOutcome) {
    filter_params crt = {GPU_FILTER_CRT, 70, 40, 50};
    filter_params smooth = {GPU_FILTER_SMOOTH, 0, 0, 0};
    // Without a device nothing is built or logged.
    port_log("marker");
    gpu_filter_select(&crt, &smooth);
    // The marker is still the last line, which shows that nothing was logged after it. The rows
    // below use the same trick.
    EXPECT_STREQ(log_ring_line(log_ring_count() - 1), "marker");
    EXPECT_EQ(gpu_filter_kind_built(GPU_FILTER_CRT), 0);

    char err[256] = "";
    // Checked after the part above, which needs neither video nor a device.
    if (!video) GPU_UNAVAILABLE(std::string("SDL's video: ") + SDL_GetError());
    if (!gpu_device_open(nullptr, err, sizeof err)) GPU_UNAVAILABLE(std::string("the device: ") + err);
    struct row {
        const char* name;
        filter_params set3d, set2d;
        const char* line; // the last line logged
    };
    const filter_params none = {GPU_FILTER_NONE, 0, 0, 0};
    const filter_params sharp = {GPU_FILTER_SHARP, 0, 0, 0};
    // Each row starts from the filters the previous one left, so the order also tests dropping and
    // keeping kinds. Kind 9 is out of range and must be treated as none without disturbing the
    // other set.
    const row rows[] = {
        {"crt for 3D, smooth for 2D", crt, smooth, "renderer: gpu: filter crt (3d), smooth (2d)"},
        {"one set filtered", none, sharp, "renderer: gpu: filter none (3d), sharp (2d)"},
        {"no filter: nothing logged", none, none, "marker"},
        {"an unknown kind is shown unfiltered", filter_params{9, 0, 0, 0}, sharp,
         "renderer: gpu: filter none (3d), sharp (2d)"},
    };
    for (const row& r : rows) {
        port_log("marker");
        gpu_filter_select(&r.set3d, &r.set2d);
        EXPECT_STREQ(log_ring_line(log_ring_count() - 1), r.line) << r.name;
        for (int set = 0; set < 2; set++) {
            int kind = (set ? r.set2d : r.set3d).filter;
            // Maps an unknown kind to 0, as the selection is expected to do, before the record is
            // checked. Kind 0 must never count as built.
            if (kind < 0 || kind >= GPU_FILTER_KINDS) kind = 0;
            EXPECT_EQ(gpu_filter_record_of(set)->kind, kind) << r.name;
            EXPECT_EQ(gpu_filter_kind_built(kind), kind != 0) << r.name;
        }
    }
    // Shutting the device down releases them.
    gpu_shutdown();
    EXPECT_EQ(gpu_filter_kind_built(GPU_FILTER_SHARP), 0);
    EXPECT_EQ(gpu_filter_record_of(1)->kind, 0);
}

// The renderer's own device with a swapchain of another format (R8G8B8A8_UNORM): however many
// changes of filters made and released pipelines before, a pass into a picture of the
// swapchain's format takes the filter's pipeline for that format, the read-back picture the
// B8G8R8A8_UNORM one.
TEST_F(FilterSelect, AnotherSwapchainFormatKeepsItsPipelinesThroughManyChanges) {
    char err[256] = "";
    if (!video) GPU_UNAVAILABLE(std::string("SDL's video: ") + SDL_GetError());
    if (!gpu_device_open(nullptr, err, sizeof err)) GPU_UNAVAILABLE(std::string("the device: ") + err);
    std::vector<uint32_t> picture(64 * 48, 0xFF808080u), out(64 * 48);
    ASSERT_EQ(gpu_readback(picture.data(), 64, 48, nullptr, 64, 48, nullptr, out.data()), 1);
    // Borrowed from the renderer and not released here, unlike the texture created below.
    SDL_GPUTexture* readback = gpu_readback_texture();
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    info.width = 64;
    info.height = 48;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    // An ordinary colour target in the swapchain's format, so the test needs no window.
    SDL_GPUTexture* swapchain = SDL_CreateGPUTexture(gpu_device(), &info);
    ASSERT_NE(swapchain, nullptr) << SDL_GetError();
    const int changes[][2] = {
        {GPU_FILTER_SHARP, GPU_FILTER_SCANLINES}, {GPU_FILTER_CRT, GPU_FILTER_SMOOTH},
        {GPU_FILTER_SCANLINES, GPU_FILTER_SHARP}, {GPU_FILTER_SMOOTH, GPU_FILTER_CRT},
        {GPU_FILTER_SHARP, GPU_FILTER_CRT},       {GPU_FILTER_SCANLINES, GPU_FILTER_SMOOTH},
    };
    int change = 0;
    for (const auto& kinds : changes) {
        change++;
        const filter_params set3d = {kinds[0], 0, 0, 0}, set2d = {kinds[1], 0, 0, 0};
        int available[2];
        gpu_filter_pipelines(gpu_device(), gpu_present_vertex_shader(), SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, &set3d,
                             &set2d, available, err, sizeof err);
        ASSERT_EQ(available[0] + available[1], 2) << err;
        for (int scene = 0; scene < 2; scene++) {
            gpu_filter_scene(scene);
            // The pipeline is chosen by the texture that is drawn into. Both must exist after each
            // change and differ, as the two textures have different formats. This test draws no
            // filtered picture and compares just the pipelines.
            SDL_GPUGraphicsPipeline* into_swapchain = gpu_filter_pipeline(swapchain);
            SDL_GPUGraphicsPipeline* into_readback = gpu_filter_pipeline(readback);
            EXPECT_NE(into_swapchain, nullptr) << "change " << change << ", scene " << scene;
            EXPECT_NE(into_readback, nullptr) << "change " << change << ", scene " << scene;
            EXPECT_NE(into_swapchain, into_readback) << "change " << change << ", scene " << scene;
        }
    }
    // Returns to the 3D set and releases the texture while the device is still open; TearDown
    // closes it.
    gpu_filter_scene(0);
    SDL_ReleaseGPUTexture(gpu_device(), swapchain);
}

}} // namespace
