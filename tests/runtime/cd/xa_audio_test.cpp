// XA audio: exact ADPCM samples of known nibbles, the 6-to-7 resampler, frames per sector,
// the FIFO's run, overflow and flush with their trace lines, and the CdMix matrix on the way
// to the SPU.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cd/xa_audio.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/spu/spu_core.h"
#include "support/disc_builder.h"

namespace { namespace QLM_UNIT {

// One 4-bit group whose unit 0 holds the given nibbles under one parameter byte.
void group_with_unit0(uint8_t group[128], uint8_t param, const std::vector<int8_t>& nibbles) {
    // The other seven parameter bytes and all nibbles not given are zero. At most 28 nibbles fit a
    // unit.
    uint8_t params[8] = {param};
    int8_t n[8][28] = {};
    for (size_t i = 0; i < nibbles.size(); i++) n[0][i] = nibbles[i];
    disc_xa_group_4bit(group, params, n);
}

// A nibble is scaled by 4096 and shifted right by the range: 7 at range 12 gives 7, -8 at range 0
// gives -32768, and 1 at range 9 gives 8. Filter 2 adds (115 * last - 52 * the one before + 32) /
// 64, so after 64 and 115 comes (13225 - 3328 + 32) / 64 = 155. In the filter 3 row the second sum
// passes 32767 and is clamped.
TEST(XaDecode, KnownNibblesGiveExactSamples) {
    struct row {
        const char* shows;
        uint8_t param; // range | filter << 4
        std::vector<int8_t> nibbles;
        std::vector<int16_t> samples;
    };
    std::vector<row> rows = {
        {"filter 0 shifts the nibble", 0x0C, {7, -8, 1}, {7, -8, 1}},
        {"range 0 is full scale", 0x00, {-8, 7}, {-32768, 28672}},
        {"range 15 counts as 9", 0x0F, {1, -1}, {8, -8}},
        {"range 13 counts as 9", 0x0D, {2}, {16}},
        {"filter 1 keeps the last sample", 0x1C, {4, 0, 0}, {4, 4, 4}},
        {"filter 2 uses both samples", 0x28, {4, 0, 0, 0}, {64, 115, 155, 185}},
        {"filter 3 clamps", 0x30, {7, 7}, {28672, 32767}},
    };
    for (const row& r : rows) {
        xa_decoder d;
        // Filters 1 to 3 build on earlier samples, so every row has to start from an empty
        // history.
        xa_decoder_reset(&d);
        uint8_t group[128];
        group_with_unit0(group, r.param, r.nibbles);
        int16_t out[28];
        xa_decode_group(&d, group, 0, 0, 0, out);
        // Only as many samples as the row lists are compared, not all 28.
        std::vector<int16_t> got(out, out + r.samples.size());
        EXPECT_EQ(got, r.samples) << r.shows;
    }
}

// In stereo the units alternate, 0 and 2 left, 1 and 3 right. Bytes are scaled by 256 before the
// range shift, so 100 at range 8 stays 100 and -128 at range 0 becomes -32768.
TEST(XaDecode, EightBitUnitsAndChannelHistory) {
    uint8_t params[4] = {0x08, 0x00, 0x08, 0x00};
    int8_t bytes[4][28] = {};
    bytes[0][0] = 100;
    bytes[1][0] = -128;
    bytes[2][0] = -3;
    uint8_t group[128];
    disc_xa_group_8bit(group, params, bytes);
    xa_decoder d;
    xa_decoder_reset(&d);
    int16_t left[112], right[112];
    EXPECT_EQ(xa_decode_sound_group(&d, 0x11, group, left, right), 56) << "8-bit stereo";
    EXPECT_EQ(left[0], 100);
    EXPECT_EQ(right[0], -32768);
    EXPECT_EQ(left[28], -3) << "unit 2 is the left channel's second unit";
    // Unit 3, the last one for the right channel, is all zeros under filter 0, so the history ends
    // at 0 and not at the -32768 of unit 1.
    EXPECT_EQ(d.last[1], 0) << "right history runs on from its own samples";
    struct row {
        uint8_t coding;
        int samples;
    };
    // An 8-bit group has 4 units of 28 samples, 112 in all, and a 4-bit group has 8, or 224.
    // Stereo shares them between two channels, which halves the count.
    for (const row& r : std::vector<row>{{0x01, 112}, {0x11, 56}, {0x00, 224}, {0x10, 112}}) {
        int16_t l[224], rr[224];
        EXPECT_EQ(xa_decode_sound_group(&d, r.coding, group, l, rr), r.samples) << (int)r.coding;
    }
}

TEST(XaResample, SixInputsGiveSevenFramesOfTheTable) {
    xa_decoder d;
    xa_decoder_reset(&d);
    int16_t out[14];
    // Inputs only collect until the sixth, which releases seven frames at once. That ratio turns
    // 37800 Hz into 44100 Hz.
    for (int i = 0; i < 5; i++) EXPECT_EQ(xa_resample(&d, 0, 0, out), 0);
    ASSERT_EQ(xa_resample(&d, 32767, -32768, out), 7);
    // Only the newest input (tap 0) is non-zero: each output is tap 0 of its phase.
    const int16_t left[7] = {0, 0, 0, 0, -1, 1, -5};
    // Products are scaled down by 15 bits and rounded down, so the sides are not exact mirrors: a
    // tap of 2 gives 1 from 32767 but -2 from -32768, and a tap of -1 gives -1 and 1.
    const int16_t right[7] = {0, 0, 0, 0, 1, -2, 5};
    for (int t = 0; t < 7; t++) {
        EXPECT_EQ(out[2 * t], left[t]) << t;
        EXPECT_EQ(out[2 * t + 1], right[t]) << t;
    }
    // The count starts over after each output, so the next frames again need six inputs.
    for (int i = 0; i < 5; i++) EXPECT_EQ(xa_resample(&d, 0, 0, out), 0);
    EXPECT_EQ(xa_resample(&d, 0, 0, out), 7);
}

// A sector has 18 sound groups. 4-bit stereo gives 18 * 112 = 2016 samples a channel, and 2016 * 7
// / 6 = 2352 frames. At 18.9 kHz the count doubles: mono gives 18 * 224 * 2 * 7 / 6 = 9408.
TEST(XaResample, FramesPerSector) {
    struct row {
        const char* shows;
        uint8_t coding;
        int frames;
    };
    std::vector<row> rows = {
        {"4-bit stereo 37.8 kHz", 0x01, 2352},
        {"4-bit mono 18.9 kHz", 0x04, 9408},
        {"4-bit mono 37.8 kHz", 0x00, 4704},
        {"8-bit stereo 37.8 kHz", 0x11, 1176},
        {"8-bit stereo 18.9 kHz", 0x15, 2352},
    };
    uint8_t groups[18 * 128] = {};
    std::vector<uint8_t> raw(DISC_RAW_SECTOR);
    static int16_t out[XA_SECTOR_MAX_FRAMES * 2];
    for (const row& r : rows) {
        disc_make_xa_sector(raw.data(), 0, 1, 1, r.coding, groups);
        xa_decoder d;
        xa_decoder_reset(&d);
        EXPECT_EQ(xa_decode_sector(&d, raw.data(), out), r.frames) << r.shows;
    }
}

// Each test starts with an empty player, a reset SPU and one ready-made stereo sector of 2352
// frames. Sectors go in through xa_fifo_fill, and xa_output_step moves frames on to the SPU's CD
// ring, where the tests count or read them.
class XaFifo : public ::testing::Test {
protected:
    void SetUp() override {
        spu_reset();
        // player is static and shared by the tests, so it has to be emptied here.
        player = xa_player{};
        // A stereo sector of a steady tone: filter 0, range 0, nibbles 1 left and -1 right.
        uint8_t params[8];
        int8_t n[8][28];
        for (int u = 0; u < 8; u++) {
            params[u] = 0x00;
            for (int i = 0; i < 28; i++) n[u][i] = (u & 1) ? -1 : 1;
        }
        uint8_t groups[18 * 128];
        for (int g = 0; g < 18; g++) disc_xa_group_4bit(groups + g * 128, params, n);
        raw.resize(DISC_RAW_SECTOR);
        disc_make_xa_sector(raw.data(), 20, 1, 1, 0x01, groups);
    }
    void TearDown() override {
        // Tracing is switched off before the file is closed, so no later trace line goes to a
        // closed stream.
        psyq_set_trace(0, nullptr);
        if (trace_file) fclose(trace_file);
    }
    // Resetting the SPU after reading makes each call return only the frames pushed since the one
    // before.
    uint32_t pushed() {
        uint32_t n = (uint32_t)spu_core.cd_count;
        spu_reset();
        return n;
    }
    void start_trace() {
        trace_file = tmpfile();
        psyq_set_trace(1, trace_file);
    }
    std::string trace() {
        std::string text(4096, 0);
        // Besides going back to the start, rewind makes the switch from writing to reading this
        // stream valid.
        rewind(trace_file);
        text.resize(fread(text.data(), 1, text.size(), trace_file));
        return text;
    }
    static xa_player player;
    FILE* trace_file = nullptr;
    std::vector<uint8_t> raw;
};
xa_player XaFifo::player;

// The first step only arms the run. At 50 Hz a tick takes 44100 / 50 = 882 frames, so 2352 frames
// last for 882, 882 and 588, and the short tick ends the run.
TEST_F(XaFifo, ARunPlaysFromTheNextTickUntilDry) {
    const uint8_t unity[4] = {0x80, 0, 0x80, 0};
    start_trace();
    xa_fifo_fill(&player, raw.data(), 20);
    EXPECT_EQ(player.count, 2352u);
    std::vector<uint32_t> at50;
    for (int i = 0; i < 4; i++) {
        xa_output_step(&player, unity, 50);
        at50.push_back(pushed());
    }
    EXPECT_EQ(at50, (std::vector<uint32_t>{0, 882, 882, 588}));
    EXPECT_EQ(player.state, 0u) << "ran dry in the third playing tick";
    EXPECT_EQ(trace(), "psyq: xa: sector 20 (file 1, channel 1, coding 01) starts a run, 2352 frames; plays from "
                       "the next tick\n"
                       "psyq: xa: ran dry after 1 sector(s), 0 frame(s) dropped\n");

    // After running dry, a new sector starts a new run with its own silent first step, so two
    // steps at 60 Hz push only 44100 / 60 = 735 frames.
    xa_fifo_fill(&player, raw.data(), 21);
    xa_output_step(&player, unity, 60);
    xa_output_step(&player, unity, 60);
    EXPECT_EQ(pushed(), 735u);
}

// The FIFO has room for 16384 - 16000 = 384 more frames, so 2352 - 384 = 1968 of the sector are
// dropped. A flush also returns the resampler to the start of its six-input cycle.
TEST_F(XaFifo, OverflowIsCountedAndFlushClears) {
    player.count = 16000;
    player.state = 2;
    start_trace();
    xa_fifo_fill(&player, raw.data(), 20);
    EXPECT_EQ(player.count, 16384u);
    EXPECT_EQ(player.dropped, 1968u);
    xa_flush(&player, "Pause");
    xa_flush(&player, "StUnSetRing");
    EXPECT_EQ(trace(), "psyq: xa: the FIFO is full at sector 20: frames dropped\n"
                       "psyq: xa: flushed (Pause) after 1 sector(s): 16384 frame(s) unplayed, 1968 dropped\n")
        << "a flush of nothing says nothing";
    EXPECT_EQ(player.count, 0u);
    EXPECT_EQ(player.dropped, 0u);
    EXPECT_EQ(player.decoder.countdown, 6);
}

// Gains are in 128ths, with 0x80 as unity: left is (L * mix[0] + R * mix[3]) / 128 and right is (R
// * mix[2] + L * mix[1]) / 128. With all gains at 0x40, 1001 and -3000 give -999.5, which comes
// out as -1000.
TEST_F(XaFifo, CdMixMatrix) {
    struct row {
        const char* shows;
        uint8_t mix[4];
        int16_t left, right, want_left, want_right;
    };
    std::vector<row> rows = {
        {"unity passes samples unchanged", {0x80, 0, 0x80, 0}, 1000, -3000, 1000, -3000},
        {"half of both mixes to the clamped half sum", {0x40, 0x40, 0x40, 0x40}, 1001, -3000, -1000, -1000},
        {"swap", {0, 0x80, 0, 0x80}, 5, 7, 7, 5},
        {"the second byte sends left to the right output", {0x80, 0x80, 0, 0}, 100, 7, 100, 100},
        {"the fourth byte sends right to the left output", {0, 0, 0x80, 0x80}, 100, 7, 7, 7},
        {"gain clamps", {0xFF, 0, 0xFF, 0}, 30000, -30000, 32767, -32768},
    };
    for (const row& r : rows) {
        player = xa_player{};
        player.fifo[0] = r.left;
        player.fifo[1] = r.right;
        player.count = 1;
        // State 2 is a run already playing, so the first step delivers the frame instead of
        // arming.
        player.state = 2;
        spu_reset();
        xa_output_step(&player, r.mix, 50);
        ASSERT_EQ(spu_core.cd_count, 1) << r.shows;
        EXPECT_EQ(spu_core.cd_ring[spu_core.cd_read][0], r.want_left) << r.shows;
        EXPECT_EQ(spu_core.cd_ring[spu_core.cd_read][1], r.want_right) << r.shows;
    }
}

// Two frames lie at the end of the FIFO and two at its start. They must come out in order, with
// head wrapping round to 2.
TEST_F(XaFifo, PlaysAcrossTheFifosEnd) {
    const uint8_t unity[4] = {0x80, 0, 0x80, 0};
    player.head = XA_FIFO_FRAMES - 2;
    for (uint32_t i = 0; i < 4; i++) player.fifo[2 * ((player.head + i) % XA_FIFO_FRAMES)] = (int16_t)(i + 1);
    player.count = 4;
    player.state = 2;
    xa_output_step(&player, unity, 50);
    ASSERT_EQ(spu_core.cd_count, 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(spu_core.cd_ring[(spu_core.cd_read + i) % SPU_CD_RING_FRAMES][0], i + 1);
    EXPECT_EQ(player.head, 2u);
}

}} // namespace
