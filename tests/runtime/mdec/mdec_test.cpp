// The motion decoder: bitstream to run-level words and their end with the frame's bytes or
// its frame in the stream ring, block dequantisation, a DC-only macroblock decoded to flat
// pixels in 15- and 24-bit packing, one whose blocks differ decoded to their quadrants, and
// the output callback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/cd/cd_drive.h"
#include "runtime/mdec/libpress.h"
#include "runtime/mdec/mdec.h"
#include "runtime/psyq/cd_stream.h"
#include "support/disc_builder.h"

namespace { namespace QLM_UNIT {

// Run-level words: a command word then halfwords (padded to whole words).
std::vector<uint32_t> words_of(uint32_t command_bits, const std::vector<uint16_t>& halfwords) {
    std::vector<uint32_t> w(1 + (halfwords.size() + 1) / 2, 0);
    w[0] = command_bits | (uint32_t)(w.size() - 1);
    memcpy(w.data() + 1, halfwords.data(), halfwords.size() * 2);
    if (halfwords.size() % 2) reinterpret_cast<uint16_t*>(w.data() + 1)[halfwords.size()] = 0xFE00;
    return w;
}

uint16_t dc(int q, int v) { return (uint16_t)(q << 10 | (v & 0x3FF)); }

// One macroblock whose blocks carry only DC values: Cr, Cb, then four equal Y blocks.
std::vector<uint16_t> dc_macroblock(int cr, int cb, int y) {
    std::vector<uint16_t> h = {dc(1, cr), 0xFE00, dc(1, cb), 0xFE00};
    for (int i = 0; i < 4; i++) h.insert(h.end(), {dc(1, y), 0xFE00});
    return h;
}

enum : uint32_t { DEPTH24 = 2u << 27, DEPTH15 = 3u << 27, SIGNED = 1u << 26, BIT15 = 1u << 25 };

TEST(Mdec, DcOnlyMacroblockIsFlat) {
    struct row {
        const char* shows;
        uint32_t command;
        int cr, y;
        std::vector<uint8_t> pixel; // the bytes of every pixel
    };
    std::vector<row> rows = {
        {"15-bit grey", DEPTH15, 0, 100, {0x73, 0x4E}},
        {"15-bit with bit 15 set", DEPTH15 | BIT15, 0, 100, {0x73, 0xCE}},
        {"24-bit grey", DEPTH24, 0, 100, {153, 153, 153}},
        {"24-bit signed output", DEPTH24 | SIGNED, 0, 100, {25, 25, 25}},
        {"24-bit with red chroma", DEPTH24, 50, 100, {170, 144, 153}},
        {"24-bit clamped white", DEPTH24, 0, 511, {255, 255, 255}},
    };
    for (const row& r : rows) {
        mdec_reset();
        std::vector<uint32_t> in = words_of(r.command, dc_macroblock(r.cr, 0, r.y));
        mdec_set_input(in.data());
        size_t bytes = r.pixel.size() * 256;
        std::vector<uint32_t> out(bytes / 4 + 1, 0xDEADBEEF);
        EXPECT_EQ(mdec_read_output(out.data(), (uint32_t)out.size()), bytes / 4) << r.shows;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(out.data());
        for (size_t px = 0; px < 256; px++)
            ASSERT_EQ(std::vector<uint8_t>(p + px * r.pixel.size(), p + (px + 1) * r.pixel.size()), r.pixel) << r.shows << " pixel " << px;
        EXPECT_EQ(out.back(), 0xDEADBEEF) << r.shows;
    }
}

TEST(Mdec, LumaBlocksFillTheirQuadrantsAndBothChromasColourEveryPixel) {
    // Cr, Cb, then Y1 top left, Y2 top right, Y3 bottom left, Y4 bottom right, each DC only:
    // after the transform Cr -7, Cb 12 and Y 25, -25, 0, 75.
    mdec_reset();
    std::vector<uint32_t> in = words_of(DEPTH24, {dc(1, -30), 0xFE00, dc(1, 50), 0xFE00, dc(1, 100), 0xFE00,
                                                  dc(1, -100), 0xFE00, dc(1, 0), 0xFE00, dc(1, 300), 0xFE00});
    mdec_set_input(in.data());
    std::vector<uint8_t> out(768);
    ASSERT_EQ(mdec_read_output(reinterpret_cast<uint32_t*>(out.data()), 192), 192u);
    const std::vector<uint8_t> quadrant[2][2] = {{{143, 154, 174}, {93, 104, 124}}, {{118, 129, 149}, {193, 204, 224}}};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const uint8_t* p = out.data() + (y * 16 + x) * 3;
            ASSERT_EQ(std::vector<uint8_t>(p, p + 3), quadrant[y / 8][x / 8]) << "pixel (" << x << ", " << y << ")";
        }
}

TEST(Mdec, BlockDequantisation) {
    struct row {
        const char* shows;
        std::vector<uint16_t> halfwords;
        std::vector<std::pair<int, int32_t>> coefficients; // index, value; all others 0
    };
    std::vector<row> rows = {
        {"scale 0: DC x 2 and levels x 2 in raster order", {dc(0, 5), 2 << 10 | 3, 0xFE00}, {{0, 10}, {3, 6}}},
        {"scale 2: matrix and zig-zag", {dc(2, 5), 2 << 10 | 3, 0xFE00}, {{0, 10}, {16, 14}}},
        {"negative level", {dc(1, -4), 0 << 10 | (0x3FF & -8), 0xFE00}, {{0, -8}, {1, (-8 * 1 * 16 + 4) >> 3}}},
        {"leading end codes skipped", {0xFE00, 0xFE00, dc(1, 3), 0xFE00}, {{0, 6}}},
        {"levels clamped", {dc(63, 1), 511, 0xFE00}, {{0, 2}, {1, 1023}}},
        {"a run past 63 ends the block", {dc(1, 1), 62 << 10 | 1, 1 << 10 | 1, 0xFE00}, {{0, 2}, {63, (83 + 4) >> 3}}},
    };
    for (const row& r : rows) {
        mdec_reset();
        std::vector<uint32_t> in = words_of(DEPTH15, r.halfwords);
        mdec_set_input(in.data());
        int32_t c[64];
        ASSERT_TRUE(mdec_decode_block(mdec.luma_matrix, c)) << r.shows;
        int32_t want[64] = {};
        for (auto [i, v] : r.coefficients) want[i] = v;
        for (int i = 0; i < 64; i++) EXPECT_EQ(c[i], want[i]) << r.shows << " coefficient " << i;
    }
    std::vector<uint32_t> ends = words_of(DEPTH15, {0xFE00, 0xFE00});
    mdec_set_input(ends.data());
    int32_t c[64];
    EXPECT_FALSE(mdec_decode_block(mdec.luma_matrix, c)) << "input that runs out fails";
}

TEST(Mdec, ABlockEndsAtPosition63) {
    struct row {
        const char* shows;
        std::vector<uint16_t> halfwords;
        std::vector<std::pair<int, int32_t>> first, second; // index, value; all others 0
    };
    std::vector<row> rows = {
        {"recorded on a console: the halfword after position 63 is the next block's DC",
         {0x07F1, 0x0BFF, 0x03FF, 0xE800, 0x0411, 0xFE00},
         {{0, -30}, {16, (-19 + 4) >> 3}, {9, (-16 + 4) >> 3}},
         {{0, 34}}},
        {"an end code after position 63 is skipped as before",
         {dc(1, 1), 62 << 10 | 1, 0xFE00, dc(1, 3), 0xFE00},
         {{0, 2}, {63, (83 + 4) >> 3}},
         {{0, 6}}},
        {"a block that ends early with its end code", {dc(1, 1), 0 << 10 | 1, 0xFE00, dc(1, 2), 0xFE00},
         {{0, 2}, {1, (16 + 4) >> 3}},
         {{0, 4}}},
    };
    for (const row& r : rows) {
        mdec_reset();
        std::vector<uint32_t> in = words_of(DEPTH15, r.halfwords);
        mdec_set_input(in.data());
        for (const auto* block : {&r.first, &r.second}) {
            int32_t c[64];
            ASSERT_TRUE(mdec_decode_block(mdec.luma_matrix, c)) << r.shows;
            int32_t want[64] = {};
            for (auto [i, v] : *block) want[i] = v;
            for (int i = 0; i < 64; i++)
                EXPECT_EQ(c[i], want[i]) << r.shows << (block == &r.first ? ": first" : ": second") << " block, coefficient " << i;
        }
    }
}

// Bits written most significant first into little-endian halfwords.
struct bit_writer {
    std::vector<uint16_t> words;
    int used = 16;
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; i--) {
            if (used == 16) {
                words.push_back(0);
                used = 0;
            }
            if ((value >> i) & 1) words.back() |= (uint16_t)(0x8000 >> used);
            used++;
        }
    }
};

TEST(Mdec, BitstreamToRunLevelWords) {
    bit_writer b;
    b.put(0, 10);                        // Cr: DC 0
    b.put(0x3, 2), b.put(1, 1);          // "11" run 0 level 1, negative
    b.put(0x3, 3), b.put(0, 1);          // "011" run 1 level 1
    b.put(0x1, 6), b.put(0x1234, 16);    // escape
    b.put(0x4, 4), b.put(1, 1);          // "0100" run 0 level 2, negative
    b.put(0x1f, 16), b.put(0, 1);        // 16-bit code: run 27 level 1
    b.put(0x2, 2);                       // end of block
    b.put(7, 10);                        // Cb: DC 7
    b.put(0x2, 2);
    b.put(0x1FF, 10);                    // the frame's data ends
    std::vector<uint16_t> frame = {8, 0x3800, 3, 2};
    frame.insert(frame.end(), b.words.begin(), b.words.end());
    frame.resize(frame.size() + 4, 0);
    std::vector<uint32_t> out(9, 0);
    mdec_vlc_decode(frame.data(), (uint32_t)frame.size() * 2, out.data());
    EXPECT_EQ(out[0], 0x38000008u);
    const uint16_t* h = reinterpret_cast<const uint16_t*>(out.data() + 1);
    std::vector<uint16_t> got(h, h + 16);
    std::vector<uint16_t> want = {3 << 10, 0x3FF, 0x0401, 0x1234, 0x3FE, 27 << 10 | 1, 0xFE00, 3 << 10 | 7, 0xFE00,
                                  0xFE00, 0xFE00, 0xFE00, 0xFE00, 0xFE00, 0xFE00, 0xFE00};
    EXPECT_EQ(got, want);
}

TEST(Mdec, BitstreamStopsAtTheWordCount) {
    bit_writer b;
    for (int i = 0; i < 10; i++) b.put(5, 10), b.put(0x2, 2);
    std::vector<uint16_t> frame = {2, 0x3800, 1, 2};
    frame.insert(frame.end(), b.words.begin(), b.words.end());
    std::vector<uint32_t> out(4, 0xAAAAAAAA);
    mdec_vlc_decode(frame.data(), (uint32_t)frame.size() * 2, out.data());
    EXPECT_EQ(out[3], 0xAAAAAAAAu) << "only 2 words follow the command word";
    EXPECT_EQ(out[2], (uint32_t)(0xFE00u << 16 | (1 << 10 | 5)));
}

TEST(Mdec, BitstreamEndsWithItsBytes) {
    bit_writer b;
    b.put(5, 10);                     // DC 5
    b.put(0x1, 6), b.put(0x1234, 16); // escape: 0x1234
    b.put(0x1, 6), b.put(0xABCD, 16); // an escape whose last 6 bits lie past the end
    std::vector<uint16_t> frame = {6, 0x3800, 1, 2};
    frame.insert(frame.end(), b.words.begin(), b.words.end());
    const uint32_t bytes = (uint32_t)frame.size() * 2 - 2; // the frame's bytes end inside its last halfword
    frame.resize(frame.size() + 16, 0xFFFF); // ones past the end: "11" codes if they were read
    std::vector<uint32_t> out(7, 0);
    mdec_vlc_decode(frame.data(), bytes, out.data());
    EXPECT_EQ(out[0], 0x38000006u);
    const uint16_t* h = reinterpret_cast<const uint16_t*>(out.data() + 1);
    std::vector<uint16_t> got(h, h + 12);
    std::vector<uint16_t> want = {1 << 10 | 5, 0x1234, 0xABC0, 0xFE00, 0xFE00, 0xFE00,
                                  0xFE00,      0xFE00, 0xFE00, 0xFE00, 0xFE00, 0xFE00};
    EXPECT_EQ(got, want) << "zeros past the end, then end codes";
}

TEST(Mdec, ABadCodeEndsItsBlockAndTheNextBlockStartsOneBitOn) {
    cd_reset(); // no stream ring: the frame outside it is read by its word count
    bit_writer b;
    b.put(5, 10);                     // DC 5
    b.put(0, 1);                      // with the next DC 0 and the escape's zeros: no code
    b.put(0, 10);                     // DC 0, read from the bad code's second bit
    b.put(0x1, 6), b.put(0x1234, 16); // escape
    b.put(0x2, 2);                    // end of block
    b.put(0x1FF, 10);                 // the frame's data ends
    std::vector<uint16_t> frame = {4, 0x3800, 1, 2};
    frame.insert(frame.end(), b.words.begin(), b.words.end());
    std::vector<uint32_t> out(5, 0);
    DecDCTvlc2(reinterpret_cast<uint32_t*>(frame.data()), out.data(), nullptr);
    EXPECT_EQ(out[0], 0x38000004u);
    const uint16_t* h = reinterpret_cast<const uint16_t*>(out.data() + 1);
    std::vector<uint16_t> got(h, h + 8);
    std::vector<uint16_t> want = {1 << 10 | 5, 0xFE00, 1 << 10, 0x1234, 0xFE00, 0xFE00, 0xFE00, 0xFE00};
    EXPECT_EQ(got, want);
}

TEST(Mdec, ResetWithAModeDropsTheInputAndTheDecodedMacroblock) {
    psyq_press_reset();
    std::vector<uint32_t> in = words_of(DEPTH15, dc_macroblock(0, 0, 100));
    DecDCTin(in.data(), 0);
    std::vector<uint32_t> out(128, 0);
    ASSERT_EQ(mdec_read_output(out.data(), 64), 64u) << "half of the macroblock";
    DecDCTReset(1);
    EXPECT_EQ(mdec_read_output(out.data(), 64), 0u) << "nothing is left to copy out";
    psyq_press_reset();
}

TEST(Mdec, AFrameAtTheRingsEndIsReadOnlyToItsSlotsEnd) {
    cd_reset();
    // A ring of two sectors, and bytes of ones after it.
    std::vector<uint32_t> ring(2 * 2048 / 4 + 256, 0xFFFFFFFF);
    StSetRing(ring.data(), 2);
    // The second frame fills the ring's second half: a DC level, then escape codes to the end
    // of its one sector, while its header claims 1,000 words.
    bit_writer b;
    b.put(5, 10);
    while (b.words.size() * 2 < DISC_STREAM_DATA) b.put(0x1, 6), b.put(0x1234, 16);
    std::vector<uint16_t> second = {1000, 0x3800, 1, 2};
    second.insert(second.end(), b.words.begin(), b.words.end());
    uint8_t first_data[DISC_STREAM_DATA] = {}, second_data[DISC_STREAM_DATA];
    memcpy(second_data, second.data(), DISC_STREAM_DATA);
    uint8_t raw[DISC_RAW_SECTOR];
    disc_make_stream_sector(raw, 100, 0, 1, 1, first_data);
    st_gather(&cd_drive.stream, raw, 100);
    disc_make_stream_sector(raw, 101, 0, 1, 2, second_data);
    st_gather(&cd_drive.stream, raw, 101);
    uint32_t *data = nullptr, *header = nullptr;
    ASSERT_EQ(StGetNext(&data, &header), 0u);
    ASSERT_EQ(StGetNext(&data, &header), 0u);
    ASSERT_EQ(header[2], 2u);
    ASSERT_EQ((uint8_t*)data + DISC_STREAM_DATA, (uint8_t*)(ring.data() + 2 * 2048 / 4)) << "it ends the ring";
    std::vector<uint32_t> out(1001, 0);
    DecDCTvlc2(data, out.data(), nullptr);
    // 2,008 bytes after the frame's own header: the DC level and 729 escapes of 22 bits, then
    // 16 bits of the next escape, whose last 6 bits read as zeros.
    const uint16_t* h = reinterpret_cast<const uint16_t*>(out.data() + 1);
    EXPECT_EQ(h[0], 1 << 10 | 5);
    for (int i = 1; i <= 729; i++) ASSERT_EQ(h[i], 0x1234) << i;
    EXPECT_EQ(h[730], 0x1200);
    for (int i = 731; i < 2000; i++) ASSERT_EQ(h[i], 0xFE00) << i << ": read past the ring";
    cd_reset();
}

int callbacks;
std::vector<uint32_t> pixels;
void next_piece() {
    if (++callbacks == 1) DecDCTout(pixels.data() + 128, 128);
}

TEST(Mdec, OutputCallbackAsksForTheNextPieceWithoutNesting) {
    psyq_press_reset();
    std::vector<uint16_t> two = dc_macroblock(0, 0, 100);
    std::vector<uint16_t> second = dc_macroblock(0, 0, 0);
    two.insert(two.end(), second.begin(), second.end());
    std::vector<uint32_t> in = words_of(DEPTH15, two);
    pixels.assign(300, 0);
    callbacks = 0;
    DecDCToutCallback(next_piece);
    DecDCTin(in.data(), 0);
    DecDCTout(pixels.data(), 128);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(pixels[0], 0x4E734E73u);
    EXPECT_EQ(pixels[128], 0x42104210u) << "Y 0 gives 128: 16 in each component";
    EXPECT_EQ(press_output.in_handler, 0u);
    psyq_press_reset();
}

TEST(Mdec, InModeSelectsDepthAndBit15) {
    psyq_press_reset();
    std::vector<uint32_t> in = words_of(DEPTH15, dc_macroblock(0, 0, 100));
    DecDCTin(in.data(), 1);
    EXPECT_EQ((in[0] >> 27) & 3, 2u);
    std::vector<uint32_t> out(200);
    EXPECT_EQ(mdec_read_output(out.data(), 200), 192u) << "one 24-bit macroblock, then the input ends";
    in = words_of(DEPTH15, dc_macroblock(0, 0, 100));
    DecDCTin(in.data(), 2);
    EXPECT_EQ(mdec_read_output(out.data(), 200), 128u);
    EXPECT_EQ(out[0], 0xCE73CE73u);
    psyq_press_reset();
}

}} // namespace
