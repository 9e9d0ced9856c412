// The SPU's reverb through the mixer: CD audio into the reverb, its first stage, combs and
// all-pass stages on a small work area, and the samples that come out, against values worked
// out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/spu/spu_core.h"

namespace { namespace QLM_UNIT {

void put_cell(int32_t address, int16_t value) {
    spu_core.ram[address] = (uint8_t)value;
    spu_core.ram[address + 1] = (uint8_t)((uint16_t)value >> 8);
}

int16_t cell(int32_t address) { return (int16_t)(spu_ram()[address] | spu_ram()[address + 1] << 8); }

// Offsets in 8-byte units, factors in 1.15 (0x4000 = 0.5, 0xC000 = -0.5). The left side's
// cells lie near the start of the work area, the right side's 0x800 bytes further on.
const uint16_t reverb_set[32] = {
    2,      4,      // dAPF1, dAPF2
    0x4000,         // vIIR
    0x4000, 0xC000, 0x2000, 0x6000, // vCOMB1..4
    0x2000,         // vWALL
    0x4000, 0x2000, // vAPF1, vAPF2
    4,      260,    // mLSAME, mRSAME
    4,      276,    // mLCOMB1 (where SAME is written), mRCOMB1
    12,     280,    // mLCOMB2 (where DIFF is written), mRCOMB2
    8,      264,    // dLSAME, dRSAME
    12,     268,    // mLDIFF, mRDIFF
    20,     284,    // mLCOMB3, mRCOMB3
    24,     288,    // mLCOMB4, mRCOMB4
    272,    16,     // dLDIFF, dRDIFF
    32,     292,    // mLAPF1, mRAPF1
    40,     296,    // mLAPF2, mRAPF2
    0x4000, 0x4000, // vLIN, vRIN
};

// The reverb set above on the work area 0x7F000..0x7FFFF (from its start), reverb volumes 0.5
// and -1, main volumes 0x4000 (level -0x8000), CD volumes 0.5, and the CD frames (0, 0) and
// (32000, 0) queued.
void start_reverb(uint16_t spucnt) {
    spu_set_write_hook(nullptr);
    spu_reset();
    for (int i = 0; i < 32; i++) spu_write_register(SPU_REVERB_SET + 2 * i, reverb_set[i]);
    spu_write_register(SPU_REV_BASE, 0xFE00);
    spu_write_register(SPU_RVOL_L, 0x4000);
    spu_write_register(SPU_RVOL_R, 0x8000);
    spu_write_register(SPU_MVOL_L, 0x4000);
    spu_write_register(SPU_MVOL_R, 0x4000);
    spu_write_register(SPU_CDVOL_L, 0x4000);
    spu_write_register(SPU_CDVOL_R, 0x4000);
    spu_write_register(SPU_SPUCNT, spucnt);
    const int16_t cd[4] = {0, 0, 32000, 0};
    spu_cd_audio_push(cd, 2);
}

// One CD sample of 32000 on the left at frame 1 goes into the reverb halved by the CD volume
// (16000). The resampler's taps at odd distances are 0 but the middle one (16384, 19 frames),
// so the core, which runs on even frames, sees it once: at frame 20 (its eleventh run, at
// address A = 0x7F000 + 10 x 2), as in = 16000 x 16384 >> 15 = 8000. Likewise each odd output
// frame f is the core's output of frame f - 19 alone: up = 16384 x out, up >> 14 = out; the
// main volume 0x4000 (level -0x8000) negates it exactly.
//
// The cells the eleventh run reads are written after the first 20 frames, so that the runs
// before it (all zero) do not overwrite them. Left, run at frame 20 (offsets from A, bytes):
//   SAME: s = [30] = 1000; in x vLIN = 4000; vWALL x [dLSAME = 64] = 0.25 x 4000 = 1000;
//         [32] = 1000 + 0.5 x (5000 - 1000) = 3000; c1 = 0.5 x [32] = 1500
//   DIFF: d = [94] = -1000; 4000 + 0.25 x [dRDIFF = 128] (-8000) = 2000;
//         [96] = -1000 + 0.5 x (2000 + 1000) = 500
//   acc = 1500 + (-0.5 x [96] = -250) + 0.25 x [160] (6000) + 0.75 x [192] (4000)
//       = 1500 - 250 + 1500 + 3000 = 5750
//   p1 = [256 - 16] = 2000, p2 = [320 - 32] = -3000
//   a1 = 5750 - 0.5 x 2000 = 4750 -> [256]
//   a2 = (2000 + 0.5 x 4750 = 4375) - 0.25 x -3000 = 5125 -> [320]
//   out = (-3000 + 8192 x 5125 >> 15 (1281)) x 0.5 = -1719 x 16384 >> 15 = -860 (floored)
//   sample at frame 39: 860.
// Right, everything 0 but p1 = [2336 - 16] = p2 = [2368 - 32] = -32768 (the second all-pass
// reads where the first writes: both are read first):
//   a1 = 0 - 0.5 x -32768 = 16384 -> [2336]
//   a2 = clamp(-32768 + 0.5 x 16384 = -24576) + 8192 = -16384 -> [2368]
//   out = clamp(-32768 + 0.25 x -16384 = -36864) = -32768 x rvol.r -32768 >> 15 = 32768,
//         limited to 32767; sample at frame 39: -32767.
// Left, run at frame 22 (A + 2), input 0, the cells at the new address 0 but those run 10 wrote:
//   SAME: s = 3000 (run 10's); [34] = 3000 + 0.5 x (0 - 3000) = 1500; c1 = 750
//   DIFF: d = 500; [98] = 500 + 0.5 x -500 = 250; comb2 = -0.5 x 250 = -125
//   acc = 625; p1 = p2 = 0; a1 = 625 -> [258]; a2 = 0.5 x 625 = 312 (floored) -> [322]
//   out = (0.25 x 312 = 78) x 0.5 = 39; sample at frame 41: -39. Right: 0.
TEST(SpuReverb, AnInputThroughTheFirstStageCombsAndAllPassesGivesTheHandWorkedSamples) {
    start_reverb(0xC084); // on, unmuted, reverb writes, CD into the reverb only

    int16_t before[20 * 2];
    spu_mix(before, 20);
    for (int f = 0; f < 20; f++) {
        EXPECT_EQ(before[2 * f], 0) << "frame " << f;
        EXPECT_EQ(before[2 * f + 1], 0) << "frame " << f;
    }

    const int32_t a = 0x7F000 + 20;
    const struct {
        int32_t offset;
        int16_t value;
    } seeded[] = {
        {30, 1000}, {64, 4000}, {94, -1000}, {128, -8000}, {160, 6000}, {192, 4000}, {240, 2000}, {288, -3000},
        {2320, -32768}, {2336, -32768},
    };
    for (const auto& s : seeded) put_cell(a + s.offset, s.value);

    int16_t after[22 * 2];
    spu_mix(after, 22);
    struct frame_case {
        int frame;
        int16_t left, right;
    };
    std::vector<frame_case> odd_frames;
    for (int f = 21; f < 39; f += 2) odd_frames.push_back({f, 0, 0}); // the zero runs before
    odd_frames.push_back({39, 860, -32767});
    odd_frames.push_back({41, -39, 0});
    for (const frame_case& c : odd_frames) {
        EXPECT_EQ(after[2 * (c.frame - 20)], c.left) << "frame " << c.frame;
        EXPECT_EQ(after[2 * (c.frame - 20) + 1], c.right) << "frame " << c.frame;
    }

    const struct {
        int32_t offset;
        int16_t value;
        const char* what;
    } written[] = {
        {32, 3000, "left SAME"},   {96, 500, "left DIFF"},     {256, 4750, "left first all-pass"},
        {320, 5125, "left second all-pass"}, {2336, 16384, "right first all-pass"},
        {2368, -16384, "right second all-pass"}, {34, 1500, "left SAME, next run"},
        {98, 250, "left DIFF, next run"}, {258, 625, "left first all-pass, next run"},
        {322, 312, "left second all-pass, next run"},
    };
    for (const auto& w : written) EXPECT_EQ(cell(a + w.offset), w.value) << w.what;
}

// Without the reverb's write enable the same run reads the same cells and writes nothing:
// SAME and DIFF are skipped (c1 and comb2 read the seeded 0s), so acc = 1500 + 3000 = 4500,
// a1 = 4500 - 1000 = 3500, a2 = (2000 + 1750) + 750 = 4500,
// out = (-3000 + 8192 x 4500 >> 15 (1125)) x 0.5 = -1875 x 16384 >> 15 = -938 (floored).
TEST(SpuReverb, WithoutTheWriteEnableTheCoreOnlyReads) {
    start_reverb(0xC004);
    spu_mix(nullptr, 20);
    const int32_t a = 0x7F000 + 20;
    const struct {
        int32_t offset;
        int16_t value;
    } seeded[] = {{160, 6000}, {192, 4000}, {240, 2000}, {288, -3000}};
    for (const auto& s : seeded) put_cell(a + s.offset, s.value);
    std::vector<uint8_t> area(spu_ram() + 0x7F000, spu_ram() + 0x80000);
    int16_t after[20 * 2];
    spu_mix(after, 20);
    EXPECT_EQ(after[2 * 19], 938) << "frame 39";
    EXPECT_EQ(memcmp(area.data(), spu_ram() + 0x7F000, area.size()), 0) << "the work area is untouched";
}

}} // namespace
