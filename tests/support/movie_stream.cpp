// Movie stream files for tests.
#include "support/movie_stream.h"

#include <algorithm>
#include <cstring>

#include "support/disc_builder.h"

namespace {

// Bits most significant first into halfwords, as the decoder reads them.
struct bit_writer {
    std::vector<uint16_t> halfwords;
    int used = 16;
    void put(uint32_t value, int bits) {
        for (int b = bits - 1; b >= 0; b--) {
            if (used == 16) {
                halfwords.push_back(0);
                used = 0;
            }
            if (value >> b & 1) halfwords.back() |= (uint16_t)(0x8000 >> used);
            used++;
        }
    }
};

// The frame's bitstream: the run-level word count, 0x3800, the scale 1 and version 2, then per
// macroblock (in columns of 16 pixels, top to bottom) the blocks Cr, Cb and four Y, each its
// DC level and the end of block.
std::vector<uint8_t> frame_bits(const movie_frame& f) {
    const uint32_t macroblocks = (uint32_t)(f.w / 16) * (uint32_t)(f.h / 16);
    const uint32_t words = macroblocks * 6; // six blocks of two halfwords
    bit_writer bits;
    bits.halfwords = {(uint16_t)(f.claimed_words ? f.claimed_words : words), 0x3800, 1, 2};
    for (uint32_t m = 0; m < macroblocks; m++) {
        const int16_t levels[6] = {f.cr, f.cb, f.y, f.y, f.y, f.y};
        for (int16_t level : levels) {
            bits.put((uint32_t)level & 0x3FF, 10);
            bits.put(2, 2); // end of block
        }
    }
    bits.halfwords.push_back(0);
    bits.halfwords.push_back(0);
    std::vector<uint8_t> bytes(bits.halfwords.size() * 2);
    memcpy(bytes.data(), bits.halfwords.data(), bytes.size());
    return bytes;
}

} // namespace

std::vector<uint8_t> stream_file(const std::vector<movie_frame>& frames) {
    std::vector<uint8_t> file;
    for (const movie_frame& f : frames) {
        const std::vector<uint8_t> bits = frame_bits(f);
        const uint16_t sectors = (uint16_t)((bits.size() + DISC_STREAM_DATA - 1) / DISC_STREAM_DATA);
        for (uint16_t i = 0; i < sectors; i++) {
            uint8_t data[DISC_STREAM_DATA] = {};
            const size_t at = (size_t)i * DISC_STREAM_DATA;
            memcpy(data, bits.data() + at, std::min<size_t>(DISC_STREAM_DATA, bits.size() - at));
            uint8_t raw[DISC_RAW_SECTOR];
            disc_make_stream_sector(raw, 0, i, sectors, f.number, data, f.claimed_w >= 0 ? (uint16_t)f.claimed_w : f.w,
                                    f.claimed_h >= 0 ? (uint16_t)f.claimed_h : f.h,
                                    (uint32_t)bits.size());
            file.insert(file.end(), raw + 24, raw + 24 + DISC_FORM1_DATA);
        }
    }
    return file;
}

