// GP0 fixtures the GPU tests share with the hardware renderer's tests (which draw them through
// both renderers): the triangle pixel-rule cases, a whole scene, and random primitive batches.
#pragma once
#include <algorithm>
#include <random>

#include "gpu_fixture.h"

// Supplies GPU tests with GP0 word lists from three sources: a table of small triangle cases, one
// fixed scene as text, and a seeded generator. A table case carries its own starting pixels, the
// words to feed and the few pixels worth checking afterwards. The generator gives a starting
// picture, then environment() words that set the drawing state, then primitives appended to the
// same list, which inherit that state. Everything in the generator draws from one random sequence,
// so the seed together with the order of calls decides the batch.
struct vram_pixel {
    int x, y;
    uint16_t value;
};

// A 15-bit texture page at x 512 (page 8): the draw-mode attribute 0x108 plus semi mode bits.
inline constexpr uint32_t page15 = 0x108;
// The mode belongs in bits 5 and 6, so it must be 0 to 3: mode 3 gives 0x168, while a 4 would
// spill into the depth bits above.
inline uint32_t page15_semi(int mode) { return page15 | (uint32_t)mode << 5; }

struct pipeline_case {
    const char* shows;
    std::vector<vram_pixel> before;   // pixels set first (texture at x 512, destinations)
    std::vector<uint32_t> words; // GP0 list
    std::vector<vram_pixel> expect;
};

// The expected values follow from 8-bit colours cut to 5 bits and a modulation of texel * colour /
// 128. At colour 255 texel 31 becomes 61, and half of it over black is 30; clamping to 31 first
// would give 15. Mode 3 at colour 200 depends on the order: 31 * 200 / 128 = 48, quartered to 12,
// against 31 / 4 = 7, modulated to 10. In textured triangles the first texture word holds the CLUT
// and the second the page, so the page's semi mode replaces the one in E1.
inline std::vector<pipeline_case> triangle_pipeline_cases() {
    return {
        {"plane value 127.5 at (1, 0) rounds half up to red 128",
         {},
         {0x30000000, xy(0, 0), 0x0000FF, xy(2, 0), 0x000000, xy(0, 2)},
         {{1, 0, 16}, {0, 0, 0}}},
        {"modulated texel 31 at colour 255 clamps to 31 when opaque",
         {{512, 0, 0x001F}},
         {0x24FFFFFF, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, page15), xy(0, 8), uv(0, 0)},
         {{1, 1, 0x001F}}},
        {"modulated 61 is not clamped before semi mode 0: 30 over black",
         {{512, 0, 0x801F}},
         {0x26FFFFFF, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, page15_semi(0)), xy(0, 8), uv(0, 0)},
         {{1, 1, 0x801E}}},
        {"mode 3 on a gouraud triangle quarters after modulating: adds 12",
         {{512, 0, 0x801F}},
         {0x360000C8, xy(0, 0), uv(0, 0), 0xC8, xy(8, 0), uv(0, 0, page15_semi(3)), 0xC8, xy(0, 8), uv(0, 0)},
         {{1, 1, 0x800C}}},
        {"mode 3 on a flat triangle quarters before modulating: adds 10",
         {{512, 0, 0x801F}},
         {0x260000C8, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, page15_semi(3)), xy(0, 8), uv(0, 0)},
         {{1, 1, 0x800A}}},
        {"mode 3 untextured adds (c >> 3) >> 2",
         {{1, 1, 0x0001}},
         {0xE1000060, 0x220000FF, xy(0, 0), xy(8, 0), xy(0, 8)},
         {{1, 1, 0x0008}}},
        {"mode 2 subtracts and stops at 0",
         {{1, 1, 0x0005}, {2, 1, 0x001F}},
         {0xE1000040, 0x22000040, xy(0, 0), xy(8, 0), xy(0, 8)},
         {{1, 1, 0x0000}, {2, 1, 0x0017}}},
        {"dithered gouraud colour 8: (8 - 4) >> 3 = 0 at (0, 0), 1 at (1, 0)",
         {},
         {0xE1000200, 0x30000008, xy(0, 0), 0x08, xy(8, 0), 0x08, xy(0, 8)},
         {{0, 0, 0x0000}, {1, 0, 0x0001}, {2, 0, 0x0000}, {0, 1, 0x0001}}},
        {"a flat triangle is not dithered while the dither flag is on",
         {},
         {0xE1000200, 0x20000008, xy(0, 0), xy(8, 0), xy(0, 8)},
         {{0, 0, 0x0001}, {2, 0, 0x0001}}},
        {"texel 0x0000 leaves the destination, even semi-transparent",
         {{512, 0, 0x0000}, {1, 1, 0x1234}},
         {0x26808080, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, page15_semi(1)), xy(0, 8), uv(0, 0)},
         {{1, 1, 0x1234}}},
        {"texel 0x8000 writes black with bit 15",
         {{512, 0, 0x8000}, {1, 1, 0x1234}},
         {0x25000000, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, page15), xy(0, 8), uv(0, 0)},
         {{1, 1, 0x8000}}},
        {"a texel without bit 15 is opaque in a semi-transparent triangle",
         {{512, 0, 0x0010}, {1, 1, 0x0010}},
         {0x27000000, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, page15_semi(1)), xy(0, 8), uv(0, 0)},
         {{1, 1, 0x0010}}},
        {"4-bit texel through its CLUT; bit 15 of the CLUT entry is kept",
         {{512, 0, 0x0030}, {0, 480, 0x1111}, {3, 480, 0x8421}},
         {0x25000000, xy(0, 0), uv(1, 0, 480 << 6), xy(8, 0), uv(1, 0, 0x008), xy(0, 8), uv(1, 0)},
         {{1, 1, 0x8421}}},
        {"mask set stamps bit 15 on untextured pixels",
         {},
         {0xE6000001, 0x20FFFFFF, xy(0, 0), xy(8, 0), xy(0, 8)},
         {{1, 1, 0xFFFF}}},
        {"mask check keeps a pixel with bit 15 and draws its neighbour",
         {{1, 1, 0x8001}},
         {0xE6000002, 0x20FFFFFF, xy(0, 0), xy(8, 0), xy(0, 8)},
         {{1, 1, 0x8001}, {2, 1, 0x7FFF}}},
    };
}

// Every primitive family over one frame, the environment set as a game would.
inline const char* const gpu_replay_scene = R"(
E1000200   # dither on
E3000000
E407FFFF
E5000000
02402010   # fill: dark blue background
00000000
01E003C0   # 960 x 480 (a height of 512 would wrap to 0)
# a 16-colour CLUT and a 4-bit checker texture uploaded to page 8
A0000000
01E00000   # x 0, y 480
00010010   # 16 x 1
001F0000
03E0001F
7C0003FF
7FFF7C1F
00000000
00000000
00000000
00000000
A0000000
00000200   # x 512, y 0
00100004   # 4 x 16 words = 16 x 16 texels
10101010
10101010
10101010
10101010
10101010
10101010
10101010
10101010
01010101
01010101
01010101
01010101
01010101
01010101
01010101
01010101
23232323
23232323
23232323
23232323
23232323
23232323
23232323
23232323
32323232
32323232
32323232
32323232
32323232
32323232
32323232
32323232
20FF4020   # flat triangle
00200020
00400180
01400040
380000FF   # dithered gouraud quad
00300200
0000FF00
003003C0
00FF0000
01200220
00FFFFFF
01000380
3C808080   # textured gouraud quad over the 4-bit page
01600040
78000000   # CLUT at y 480
00C08080
016001C0
0008000F   # page 8, 4-bit
80808080
01F00040
00000F00
FF808080
01F001C0
00000F0F
E1000228   # semi mode 1, page 8 4-bit again
6280C0FF   # variable-size semi-transparent rectangle
00800100
00800180
7C808080   # 16 x 16 sprites along a row
01A00200
78000000
7C808080
01A00210
78000004
7C808080
01A00220
78000008
48FFFF00   # flat poly-line
01000300
01400340
01000380
013003C0
55555555
5000FF00   # gouraud line
01C00240
00FF00FF
01F003F0
)";

// Random environments and primitives of every family (no transfers, fills or copies).
struct batch_maker {
    // The one source of randomness: adding, dropping or reordering a draw anywhere changes
    // everything generated after it for the same seed.
    std::mt19937 rng;
    explicit batch_maker(uint32_t seed) : rng(seed) {}
    // n must stay below 32, since shifting a 32-bit one by 32 is undefined; bits(5) gives 0 to 31.
    uint32_t bits(int n) { return (uint32_t)rng() & ((1u << n) - 1); }
    // Both ends are included, and lo must not exceed hi. The standard leaves the distribution's
    // algorithm open, so a seed may give other numbers with another standard library.
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return range(0, 99) < percent; }

    // Video memory of mostly small values, some with bit 15, and some zero texels.
    std::vector<uint16_t> picture() {
        std::vector<uint16_t> p(1024 * 512);
        for (uint16_t& v : p) {
            const uint32_t r = rng();
            // One value in eight is zero, which as a texel is not drawn. The others take bits 8 to
            // 23, clear of the three bits just tested, so the choice does not skew them.
            v = (r & 7) == 0 ? 0 : (uint16_t)(r >> 8);
        }
        return p;
    }

    // 0x80 in each channel is the neutral modulation colour (texel * 128 / 128), which random
    // 24-bit values would hardly ever hit.
    uint32_t colour() { return chance(20) ? 0x808080 : bits(24); }
    uint32_t vertex(int cx, int cy, int spread) {
        // Coordinates past the signed 11-bit range wrap in xy(): a centre of 1040 plus 511 is
        // 1551, which is read back as -497.
        return xy(cx + range(-spread, spread), cy + range(-spread, spread));
    }
    uint32_t page_attr() { return bits(9); }
    // Often a CLUT on the lines and columns being drawn, which must be read pixel by pixel.
    uint32_t clut_attr(int cx, int cy) {
        if (chance(60)) return bits(6) | (uint32_t)range(0, 511) << 6;
        // Clamping keeps the position inside 1024 x 512; a negative x or y would otherwise set
        // high bits across the whole attribute. The column is then rounded down to a multiple of
        // 16: x 500 becomes 31, that is column 496.
        const int x = std::clamp(cx + range(-30, 30), 0, 1023), y = std::clamp(cy + range(-30, 30), 0, 511);
        return (uint32_t)(x >> 4) | (uint32_t)y << 6;
    }

    std::vector<uint32_t> environment() {
        std::vector<uint32_t> w;
        w.push_back(0xE1000000 | bits(10));
        w.push_back(chance(50) ? 0xE2000000 : 0xE2000000 | bits(20));
        if (chance(50)) {
            w.push_back(0xE3000000);
            w.push_back(0xE407FFFF);
        } else {
            const int l = range(0, 600), t = range(0, 300);
            w.push_back(0xE3000000 | l | t << 10);
            // The right and bottom edges are drawn from the left and top ones upwards, so the area
            // holds at least one pixel and is never inverted.
            w.push_back(0xE4000000 | range(l, 1023) | range(t, 511) << 10);
        }
        // Each offset is cut to 11 bits before it is placed: -40 becomes 0x7D8. Left signed, its
        // upper bits would overwrite the y field and the command byte.
        w.push_back(0xE5000000 | (range(-40, 40) & 0x7FF) | (range(-40, 40) & 0x7FF) << 11);
        // Bit 1, the mask check, is on in only about one environment in eight, because it stops
        // drawing over the many starting pixels that have bit 15.
        w.push_back(0xE6000000 | (chance(25) ? bits(2) : bits(1)));
        return w;
    }

    void primitive(std::vector<uint32_t>& w) {
        const int kind = range(0, 9);
        // The centre may lie outside video memory so that clipping is exercised; the larger
        // spreads are rarer, at about 18% for 300 and 12% for 511.
        const int cx = range(-20, 1040), cy = range(-20, 530), spread = chance(70) ? 40 : chance(60) ? 300 : 511;
        if (kind < 5) { // polygon
            const uint32_t code = 0x20 | bits(5);
            const bool gouraud = code & 0x10, textured = code & 0x04, quad = code & 0x08;
            w.push_back(code << 24 | colour());
            for (int i = 0; i < (quad ? 4 : 3); i++) {
                // The first vertex takes its colour from the command word, so only later ones get
                // a word of their own. The count must fit the code exactly: a textured gouraud
                // quad is 4 colours, 4 vertices and 4 texture words, and one too few would make
                // the next command be read as data.
                if (gouraud && i > 0) w.push_back(colour());
                w.push_back(vertex(cx, cy, spread));
                if (textured) w.push_back(uv(range(0, 255), range(0, 255), i == 0 ? clut_attr(cx, cy) : page_attr()));
            }
        } else if (kind < 8) { // rectangle or sprite
            const uint32_t code = 0x60 | bits(5);
            const bool textured = code & 0x04;
            w.push_back(code << 24 | colour());
            w.push_back(vertex(cx, cy, 10));
            // A rectangle has no page attribute and uses the page left by the last E1 word or
            // textured polygon.
            if (textured) w.push_back(uv(range(0, 255), range(0, 255), clut_attr(cx, cy)));
            // Only size field 0 is followed by a size word; the others imply a fixed size, as 0x7C
            // (field 3) does with 16 x 16. Width and height may be 0.
            if (((code >> 3) & 3) == 0)
                w.push_back((uint32_t)range(0, chance(80) ? 80 : 400) | (uint32_t)range(0, 100) << 16);
        } else { // line or poly-line
            // 0x1A keeps the gouraud, poly-line and semi-transparent bits and clears the two that
            // mean texturing in the other families.
            const uint32_t code = 0x40 | (bits(5) & 0x1A);
            const bool gouraud = code & 0x10, poly = code & 0x08;
            w.push_back(code << 24 | colour());
            w.push_back(vertex(cx, cy, spread));
            const int more = poly ? range(1, 4) : 1;
            for (int i = 0; i < more; i++) {
                if (gouraud) w.push_back(colour());
                w.push_back(vertex(cx, cy, spread));
            }
            // Without this end word the GPU would take the following commands as more vertices. No
            // colour (24 bits) or vertex (11 bits in each half) generated above can be mistaken
            // for it.
            if (poly) w.push_back(0x55555555);
        }
    }
};
