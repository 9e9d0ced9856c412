// The SPU core: ADPCM decoding, interpolation, envelopes, noise, pitch modulation, block
// flags, key on/off, registers, capture buffers, the CD input and the main mix.
#include "runtime/spu/spu_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace { namespace QLM_UNIT {

// Checks the sound core by writing its registers and RAM, mixing a chosen number of frames and
// comparing the global spu_core record with values worked out by hand. The helpers build one ADPCM
// block and start a voice on it; tests that need a particular signal or level then poke the record
// directly, after key on, because key on decodes the block into the voice's window. As all state
// is global, the fixture resets it before each test, and the table-driven tests that need a fresh
// core reset it again for each row.
constexpr uint32_t block_address = 0x1000;

// A 16-byte ADPCM block: header byte (shift, filter), flag byte, then 28 nibbles.
void put_block(uint32_t address, int shift, int filter, uint8_t flags, const std::vector<int>& nibbles) {
    // The address is in bytes and the whole 16-byte block must lie inside sound RAM, as nothing
    // here wraps it. Clearing the block first matters: the nibbles are ORed in, and those not
    // given must decode as 0.
    uint8_t* b = &spu_core.ram[address];
    memset(b, 0, 16);
    b[0] = (uint8_t)(shift | filter << 4);
    b[1] = flags;
    // The even nibble goes into the low half of a byte and the odd one into the high half, so {1,
    // 7} gives 0x71. The mask lets callers pass negative values, and entries past the 28th are
    // ignored.
    for (size_t i = 0; i < nibbles.size() && i < 28; i++)
        b[2 + i / 2] |= (uint8_t)((nibbles[i] & 0xF) << ((i & 1) * 4));
}

// Each voice has 16 bytes of registers, so voice 3 starts at offset 0x30.
void voice_reg(int n, uint32_t r, uint16_t value) { spu_write_register(n * 16 + r, value); }

// Voices 0 to 15 are bits of the low register and the rest are bits of the high one: voice 17 is
// bit 1 of SPU_KON_HI. Only the one bit is set, so voices started earlier play on.
void key_on(int n) {
    if (n < 16) {
        spu_write_register(SPU_KON_LO, (uint16_t)(1u << n));
    } else {
        spu_write_register(SPU_KON_HI, (uint16_t)(1u << (n - 16)));
    }
}

// A voice on the block at block_address with a frozen attack (rate 0x7F) at level -0x8000,
// so that its output is exactly minus the raw sample.
void start_frozen_voice(int n, uint16_t pitch) {
    voice_reg(n, SPU_VOICE_ADDR, block_address / 8);
    voice_reg(n, SPU_VOICE_PITCH, pitch);
    voice_reg(n, SPU_VOICE_ADSR_LO, 0x7F00);
    key_on(n);
    // Written after key on, so that nothing key on does to the level can replace it. The level is
    // read as signed, and (s x -0x8000) >> 15 is exactly -s, with no rounding to allow for in the
    // expected values.
    voice_reg(n, SPU_VOICE_ADSR_VOL, 0x8000);
}

class SpuCore : public ::testing::Test {
protected:
    void SetUp() override {
        // A hook left by another test must not see this one's writes.
        spu_set_write_hook(nullptr);
        spu_reset();
    }
};

TEST_F(SpuCore, ResetClearsTheRecordAndReleasesEveryVoice) {
    // SetUp has already reset the record, so it is made dirty here; otherwise the second reset
    // would have nothing to clear.
    spu_core.regs[5] = 7;
    spu_core.ram[100] = 1;
    spu_reset();
    EXPECT_EQ(spu_core.regs[5], 0);
    EXPECT_EQ(spu_core.ram[100], 0);
    for (const spu_voice& v : spu_core.voices) EXPECT_EQ(v.phase, SPU_RELEASE);
}

struct adpcm_case {
    const char* what;
    int shift, filter;
    std::vector<int> nibbles;
    std::vector<int16_t> expected;
};

TEST_F(SpuCore, DecodesAdpcmWithEachFilterAndShift) {
    // The filter rows start from zero history. Filter 2, for example, gives 2 << 12 = 8192, then
    // (8192 x 115 + 32) >> 6 = 14720, then (14720 x 115 - 8192 x 52 + 32) >> 6 = 19794. In the
    // filter 4 row the prediction from 28672 would be 54656, hence the clamp.
    const std::vector<adpcm_case> cases = {
        {"shift 12 filter 0: nibbles as signed 4-bit", 12, 0, {1, 7, 8, 15}, {1, 7, -8, -1}},
        {"shift 0: the nibble fills the top of 16 bits", 0, 0, {8, 4}, {-32768, 16384}},
        {"shift 13 acts as 9", 13, 0, {1}, {8}},
        {"shift 15 acts as 9", 15, 0, {15}, {-8}},
        {"filter 1 carries 60/64 of the last sample", 0, 1, {4, 0, 0}, {16384, 15360, 14400}},
        {"filter 2 uses both history samples", 0, 2, {2, 0, 0}, {8192, 14720, 19794}},
        {"filter 3", 0, 3, {2, 0, 0}, {8192, 12544, 12168}},
        {"filter 4 prediction clamps at 32767", 0, 4, {7, 0}, {28672, 32767}},
        {"filters 5..7 predict nothing", 0, 5, {4, 0}, {16384, 0}},
    };
    for (const adpcm_case& c : cases) {
        // Without this the last samples of one row would feed the prediction of the next.
        spu_reset();
        put_block(block_address, c.shift, c.filter, 0, c.nibbles);
        voice_reg(0, SPU_VOICE_ADDR, block_address / 8);
        key_on(0);
        // No mix is needed, because key on decodes the first block at once. Its samples start at
        // window[3]; the three entries before them hold the end of the previous block for the
        // interpolation.
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(spu_core.voices[0].window[3 + i], c.expected[i]) << c.what << ", sample " << i;
    }
}

TEST_F(SpuCore, AdpcmHistoryAndWindowCarryIntoTheNextBlock) {
    std::vector<int> first(28, 0);
    first[27] = 4; // last sample 16384 at shift 0
    put_block(block_address, 0, 0, 0, first);
    put_block(block_address + 16, 0, 1, 0, {0});
    start_frozen_voice(0, 0x4000);
    // The counter has 12 fraction bits, so 0x1C000 is 28 samples, which brings in the second
    // block. The envelope plays no part, as the window holds samples before the level is applied.
    spu_mix(nullptr, 7); // 7 x 0x4000 = 0x1C000: one whole block
    const spu_voice& v = spu_core.voices[0];
    EXPECT_EQ(v.address, (int32_t)block_address + 16);
    EXPECT_EQ(v.window[2], 16384);            // previous block's last sample kept
    EXPECT_EQ(v.window[3], (16384 * 60 + 32) >> 6); // filter 1 from the carried history
}

// The four samples are in window order, the fraction is 0 to 255, and the expected value is the
// interpolated sample before the envelope negates it.
struct gauss_case {
    const char* what;
    int16_t w[4];
    int fraction;
    int32_t expected;
};

TEST_F(SpuCore, InterpolatesWithTheGaussianTable) {
    // Expected values by hand from the table: e.g. 10000 x (G[255] + G[511] + G[256] + G[0])
    // term by term >> 15 = 1466 + 7007 + 1486 - 1.
    const std::vector<gauss_case> cases = {
        {"flat signal, fraction 0", {10000, 10000, 10000, 10000}, 0, 9958},
        {"flat signal, fraction 128", {10000, 10000, 10000, 10000}, 128, 9958},
        {"impulse on the second tap at fraction 0 (G[511])", {0, 32767, 0, 0}, 0, 22962},
        {"impulse on the second tap at fraction 64", {0, 32767, 0, 0}, 64, 20943},
        {"impulse on the second tap at fraction 255", {0, 32767, 0, 0}, 255, 4870},
        {"negative impulse on the third tap at fraction 128", {0, 0, -20000, 0}, 128, -9734},
        {"mixed signs at fraction 255", {100, -200, 300, -400}, 255, 120},
    };
    for (const gauss_case& c : cases) {
        spu_reset();
        put_block(block_address, 0, 0, 0, {});
        start_frozen_voice(0, 0);
        spu_voice& v = spu_core.voices[0];
        // Must follow key on, which would overwrite these entries with the decoded block.
        memcpy(&v.window[5], c.w, sizeof c.w);
        // The bits from 12 up choose the first of the four window entries, here 5, and bits 4 to
        // 11 are the fraction: fraction 128 gives 0x5800. With pitch 0 the counter stays where it
        // is put.
        v.pitch_counter = (5 << 12) | (c.fraction << 4);
        spu_mix(nullptr, 1);
        EXPECT_EQ(v.output, -c.expected) << c.what;
    }
}

// The count is the number of one-frame mixes until the voice leaves the attack phase.
struct attack_case {
    const char* what;
    uint16_t adsr1;
    int frames;
};

TEST_F(SpuCore, AttackReachesTheTopInTheFramesItsRateGives) {
    // The counts are steps to 32767, rounded up: 32767 / 14 gives 2341, and 32767 / 7 gives 4681
    // steps, two frames apart, so 9362. In the exponential row, 1756 is 0x6000 / 14 rounded up,
    // and 2338 frames cover the rest.
    const std::vector<attack_case> cases = {
        {"linear rate 0: 14336 a frame", 0x0000, 3},
        {"linear rate 0x28: 14 a frame", 0x2800, 2341},
        {"linear rate 0x30: 7 every second frame", 0x3000, 9362},
        {"exponential rate 0x28: half speed above 0x6000", 0xA800, 1756 + 2338},
    };
    for (const attack_case& c : cases) {
        spu_reset();
        put_block(block_address, 0, 0, 2, {});
        // The pitch is left at the 0 that reset gives it, so the voice stays within its block
        // however many frames the attack takes.
        voice_reg(0, SPU_VOICE_ADDR, block_address / 8);
        voice_reg(0, SPU_VOICE_ADSR_LO, c.adsr1);
        key_on(0);
        int frames = 0;
        // The limit is well above the longest expected count; an attack that never ended would
        // fail the comparison below instead of hanging the test.
        while (spu_core.voices[0].phase == SPU_ATTACK && frames < 20000) {
            spu_mix(nullptr, 1);
            frames++;
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(spu_core.voices[0].phase, SPU_DECAY) << c.what;
        EXPECT_EQ(spu_core.voices[0].adsr.level, 32767) << c.what;
    }
}

TEST_F(SpuCore, DecayStopsAtTheSustainLevelAndReleaseFallsToZero) {
    put_block(block_address, 0, 0, 2, {});
    voice_reg(0, SPU_VOICE_ADDR, block_address / 8);
    voice_reg(0, SPU_VOICE_ADSR_LO, 0x0007); // attack rate 0, decay rate 0, sustain level 7
    voice_reg(0, SPU_VOICE_ADSR_HI, 0x1FC0 | 0x00); // sustain frozen (0x7F), release rate 0 linear
    key_on(0);
    // At 14336 a frame the level goes 14336, 28672, then is limited to 32767, which ends the
    // attack on the third frame.
    spu_mix(nullptr, 3);
    EXPECT_EQ(spu_core.voices[0].phase, SPU_DECAY);
    spu_mix(nullptr, 1); // 32767 - 16384: at or below (7 + 1) x 0x800
    EXPECT_EQ(spu_core.voices[0].adsr.level, 16383);
    EXPECT_EQ(spu_core.voices[0].phase, SPU_SUSTAIN);
    spu_mix(nullptr, 100);
    EXPECT_EQ(spu_core.voices[0].adsr.level, 16383); // sustain rate 0x7F never steps
    // Key off takes effect on the write itself: the phase is checked before another frame is
    // mixed.
    spu_write_register(SPU_KOFF_LO, 1);
    EXPECT_EQ(spu_core.voices[0].phase, SPU_RELEASE);
    EXPECT_EQ(spu_core.voices[0].adsr.level, 16383); // key off keeps the level
    spu_mix(nullptr, 1); // release rate 0, linear: -16384 a frame, limited at 0
    EXPECT_EQ(spu_core.voices[0].adsr.level, 0);
}

// The start level is put straight into the record, and the register value then sets the sweep
// going from it.
struct sweep_case {
    const char* what;
    int32_t start;
    uint16_t reg;
    int frames;
    int32_t expected;
};

TEST_F(SpuCore, VolumeSweepsStepByTheirRate) {
    const std::vector<sweep_case> cases = {
        {"linear increase, rate 0x28: 14 a frame", 0, 0x8000 | 0x28, 100, 1400},
        {"linear decrease, rate 0x28: 16 a frame", 5000, 0x8000 | 0x2000 | 0x28, 100, 3400},
        {"decrease stops at 0", 100, 0x8000 | 0x2000 | 0x28, 100, 0},
        {"rate 0x7F never steps", 1234, 0x8000 | 0x7F, 40000, 1234},
        {"rate 0x6C (shift 27) steps once in 32768 frames", 0, 0x8000 | 0x6C, 32768, 7},
        {"negative phase decreasing moves up towards 0", -20000, 0x8000 | 0x3000 | 0x28, 10, -19860},
    };
    for (const sweep_case& c : cases) {
        spu_reset();
        // Set before the register write: with bit 15 set the write starts a sweep from the level
        // it finds, whereas a fixed volume would replace it. The voice is never keyed on, since
        // its volume sweeps regardless.
        spu_core.voices[0].volume_left.level = c.start;
        spu_write_register(SPU_VOICE_VOL_L, c.reg);
        spu_mix(nullptr, c.frames);
        EXPECT_EQ(spu_core.voices[0].volume_left.level, c.expected) << c.what;
    }
}

TEST_F(SpuCore, NoiseFollowsItsShiftRegister) {
    spu_write_register(SPU_SPUCNT, 0x3C00); // noise shift 15, step 0: a new value every frame
    // Each frame shifts the level left and brings in a new low bit, the inverted parity of bits
    // 15, 12, 11 and 10. From 0 that bit is 1 until bit 10 is set: 2047 gives 4094, then two set
    // bits give 8189 and three give 16378.
    const std::vector<uint16_t> expected = {1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4094, 8189, 16378};
    for (uint16_t e : expected) {
        spu_mix(nullptr, 1);
        EXPECT_EQ(spu_core.noise_level, e);
    }
    // A noise voice plays the level as a signed sample.
    put_block(block_address, 0, 0, 2, {});
    spu_write_register(SPU_NON_LO, 1);
    start_frozen_voice(0, 0);
    spu_mix(nullptr, 1);
    // The level moves on during this mix too, so the two agree only if a frame steps the noise
    // before its voices use it.
    EXPECT_EQ(spu_core.voices[0].output, -(int16_t)spu_core.noise_level);
}

TEST_F(SpuCore, PitchModulationScalesByThePreviousVoicesOutput) {
    put_block(block_address, 0, 0, 2, {});
    start_frozen_voice(0, 0);
    for (int16_t& s : spu_core.voices[0].window) s = -16384;
    start_frozen_voice(1, 0x1000);
    // Bit 1 modulates voice 1 by voice 0. Voice 0 had no output before this mix, so the expected
    // counter also shows that voices run in order and that the output of the same frame is used.
    spu_write_register(SPU_PMON_LO, 2);
    spu_mix(nullptr, 1);
    // A flat -16384 interpolates to -16322 (term by term: -2404 - 11482 - 2436 + 0).
    EXPECT_EQ(spu_core.voices[0].output, 16322);
    // 0x1000 x (16322 + 0x8000) >> 15
    EXPECT_EQ(spu_core.voices[1].pitch_counter, 6136);
}

TEST_F(SpuCore, PitchAbove0x4000PlaysAt0x4000) {
    put_block(block_address, 0, 0, 2, {});
    start_frozen_voice(0, 0xFFFF);
    spu_mix(nullptr, 1);
    EXPECT_EQ(spu_core.voices[0].pitch_counter, 0x4000);
}

TEST_F(SpuCore, EndWithoutRepeatSilencesTheVoiceAndCountsAnEnd) {
    // Flag bit 0 is the end, bit 1 repeat and bit 2 the loop start. The loop start makes this
    // block its own repeat address, which is where the voice is found after the end.
    put_block(block_address, 0, 0, 1 | 4, {1}); // end, loop start here
    start_frozen_voice(5, 0x1000);
    spu_mix(nullptr, 27);
    EXPECT_NE(spu_core.voices[5].adsr.level, 0);
    spu_mix(nullptr, 1); // 28 samples at 0x1000: the block ends
    spu_voice_snapshot info;
    spu_voice_info(5, &info);
    EXPECT_EQ(info.envelope, 0);
    EXPECT_EQ(info.phase, SPU_RELEASE);
    EXPECT_EQ(info.end_count, 1u);
    EXPECT_EQ(info.loop_count, 0u);
    EXPECT_EQ(info.address, (int32_t)block_address); // fetched again from the repeat address
    EXPECT_EQ(spu_read_register(SPU_ENDX_LO), 1 << 5);
    key_on(5);
    EXPECT_EQ(spu_read_register(SPU_ENDX_LO), 0); // key on clears the end flag
}

TEST_F(SpuCore, EndWithRepeatLoopsToTheLoopStart) {
    put_block(block_address, 0, 0, 4, {1});      // loop start
    put_block(block_address + 16, 0, 0, 3, {2}); // end + repeat
    start_frozen_voice(0, 0x4000);
    // At 0x4000 a block lasts 7 frames, so the second block ends exactly on the last frame. The
    // end flag is raised for a loop as well; only the counts tell a loop from a final end.
    spu_mix(nullptr, 14); // two blocks
    spu_voice_snapshot info;
    spu_voice_info(0, &info);
    EXPECT_EQ(info.loop_count, 1u);
    EXPECT_EQ(info.end_count, 0u);
    EXPECT_EQ(info.address, (int32_t)block_address);
    EXPECT_EQ(info.envelope, -32768); // still sounding
    EXPECT_EQ(spu_read_register(SPU_ENDX_LO), 1);
}

TEST_F(SpuCore, KeyOnAndKeyOffRegisters) {
    put_block(block_address, 0, 0, 0, {});
    voice_reg(17, SPU_VOICE_ADDR, block_address / 8);
    // Voice 17 is bit 1 of the high register. The set bits above the last voice must be ignored,
    // and voice 16, checked at the end, must stay untouched.
    spu_write_register(SPU_KON_HI, 0xFF02); // voice 17; bits 8..15 name no voice
    EXPECT_EQ(spu_core.voices[17].phase, SPU_ATTACK);
    EXPECT_EQ(spu_core.voices[17].key_on_count, 1u);
    EXPECT_EQ(spu_core.voices[17].address, (int32_t)block_address);
    spu_write_register(SPU_KOFF_HI, 0xFF02);
    EXPECT_EQ(spu_core.voices[17].phase, SPU_RELEASE);
    EXPECT_EQ(spu_core.voices[16].key_on_count, 0u);
}

// Each row writes one value and reads the same offset back; the two differ where the register does
// not simply store what it is given.
struct register_case {
    const char* what;
    uint32_t offset;
    uint16_t written;
    uint16_t read;
};

TEST_F(SpuCore, RegistersReadBackAsTheHardwareShowsThem) {
    const std::vector<register_case> cases = {
        {"adsr.vol sets the live level", 3 * 16 + SPU_VOICE_ADSR_VOL, 0x8123, 0x8123},
        {"loop reads the repeat address / 8", 2 * 16 + SPU_VOICE_LOOP, 0x0456, 0x0456},
        {"pitch is stored", SPU_VOICE_PITCH, 0x1234, 0x1234},
        {"endx ignores writes", SPU_ENDX_LO, 0xFFFF, 0},
        {"spucnt is stored", SPU_SPUCNT, 0xC020, 0xC020},
        {"mvol is stored", SPU_MVOL_L, 0x2000, 0x2000},
        {"offset is taken modulo 0x200", 0x200 + SPU_CDVOL_L, 0x1111, 0},
    };
    for (const register_case& c : cases) {
        spu_reset();
        spu_write_register(c.offset, c.written);
        EXPECT_EQ(spu_read_register(c.offset), c.read) << c.what;
    }
    spu_reset();
    spu_write_register(SPU_SPUCNT, 0xC020);
    // Bit 5 of the control value comes back in the status with bits 7 and 8 set beside it, while
    // bits 14 and 15 do not show.
    EXPECT_EQ(spu_read_register(SPU_SPUSTAT), 0x20 | 0x80 | 0x100);
    spu_write_register(SPU_MVOL_L, 0x2000);
    // The current volume is the doubled level, and it can be read without mixing a frame first.
    EXPECT_EQ(spu_read_register(SPU_CURVOL_L), 0x4000);
}

TEST_F(SpuCore, FixedVolumeIsDoubledIn16Bits) {
    // Twice 0x4000 is 0x8000, which as a signed 16-bit level is -0x8000: the largest setting
    // inverts the signal.
    spu_write_register(SPU_VOICE_VOL_L, 0x4000);
    EXPECT_EQ(spu_core.voices[0].volume_left.level, -0x8000);
    spu_write_register(SPU_VOICE_VOL_R, 0x1000);
    EXPECT_EQ(spu_core.voices[0].volume_right.level, 0x2000);
}

TEST_F(SpuCore, FifoAndRamTransfersWrapAndDropPastCapacity) {
    spu_write_register(SPU_XFER_ADDR, 0x1000 / 8);
    // The queue holds 32 halfwords and the last 8 of these 40 are lost. Nothing reaches RAM until
    // the transfer mode is set.
    for (int i = 0; i < 40; i++) spu_write_register(SPU_XFER_FIFO, (uint16_t)(0x100 + i));
    EXPECT_EQ(spu_core.fifo_count, 32);
    spu_write_register(SPU_SPUCNT, 0x10); // mode 1 flushes the queue
    EXPECT_EQ(spu_core.fifo_count, 0);
    EXPECT_EQ(spu_ram()[0x1000], 0x00);
    EXPECT_EQ(spu_ram()[0x1001], 0x01);
    // Entry 31 is 0x11F, stored low byte first at byte 62, so 31 is read here. A 33rd entry would
    // have put 0x20 at byte 64.
    EXPECT_EQ(spu_ram()[0x1000 + 62], 31); // the 33rd write was dropped
    EXPECT_EQ(spu_ram()[0x1000 + 64], 0);

    // The register counts in units of 8 bytes, so this is 0x7FFF8, with room for four halfwords
    // before the end of RAM. The fifth lands at 0 and the sixth at 2, leaving the address at 4.
    spu_write_register(SPU_XFER_ADDR, 0xFFFF);
    const uint16_t data[6] = {1, 2, 3, 4, 5, 6};
    spu_write_ram(data, 6);
    EXPECT_EQ(spu_ram()[0x7FFF8], 1);
    EXPECT_EQ(spu_ram()[0], 5); // wrapped at 512 KB
    EXPECT_EQ(spu_core.transfer_address, 4u);
}

TEST_F(SpuCore, CapturesVoicesOneAndThreeAndTheCdInput) {
    put_block(block_address, 0, 0, 2, {});
    start_frozen_voice(1, 0);
    start_frozen_voice(3, 0);
    spu_core.voices[1].window[3] = 1000;
    spu_core.voices[3].window[3] = -2000;
    spu_core.voices[1].pitch_counter = spu_core.voices[3].pitch_counter = 0; // w[0..3]: only w[3] at G[0]
    const int16_t cd[4] = {111, -222, 333, -444};
    // Control and CD volume are both still 0 after reset, so the values found below show that the
    // capture takes the input before either is applied.
    spu_cd_audio_push(cd, 2);
    // The first captured halfword is compared with the output after the second frame; pitch 0 and
    // the frozen envelope keep the two equal.
    spu_mix(nullptr, 2);
    auto at = [](uint32_t a) { return (int16_t)(spu_ram()[a] | spu_ram()[a + 1] << 8); };
    EXPECT_EQ(at(0x800), spu_core.voices[1].output);
    EXPECT_EQ(at(0xC00), spu_core.voices[3].output);
    EXPECT_EQ(at(0x000), 111);
    EXPECT_EQ(at(0x400), -222);
    EXPECT_EQ(at(0x002), 333);
    EXPECT_EQ(at(0x402), -444);
    // The position counts frames, not bytes: two frames have filled 4 bytes of each buffer.
    EXPECT_EQ(spu_core.capture_position, 2);
}

// The count is in stereo frames, hence two samples for each of the 20000. Zero and negative counts
// must leave the ring as it is.
TEST_F(SpuCore, CdRingDropsWhatDoesNotFit) {
    std::vector<int16_t> frames(2 * 20000, 7);
    spu_cd_audio_push(frames.data(), 20000);
    EXPECT_EQ(spu_core.cd_count, (int32_t)SPU_CD_RING_FRAMES);
    spu_cd_audio_push(frames.data(), 0);
    spu_cd_audio_push(frames.data(), -5);
    EXPECT_EQ(spu_core.cd_count, (int32_t)SPU_CD_RING_FRAMES);
}

struct cd_mix_case {
    const char* what;
    uint16_t spucnt;
    int16_t expected_left, expected_right;
};

TEST_F(SpuCore, CdAudioPassesAMutedSpuAndStopsWithoutCdOn) {
    // Left: sample 20000 at CD volume 0x4000 (half) and main volume 0x2000 (level 0x4000, half).
    // Right: sample -8000 at CD volume 0x2000 (a quarter) and main volume 0x1000 (a quarter).
    const std::vector<cd_mix_case> cases = {
        {"muted SPU with CD on: CD alone, scaled", 0x0001, 5000, -500},
        {"switched on but muted (bit 14 clear): CD alone", 0x8001, 5000, -500},
        {"CD off and muted: silence", 0x0000, 0, 0},
        {"SPU on and unmuted with CD on", 0xC001, 5000, -500},
    };
    // No voice is keyed on, so the CD is the only source. The divisions come out even: 20000 / 2 /
    // 2 = 5000 and -8000 / 4 / 4 = -500.
    for (const cd_mix_case& c : cases) {
        spu_reset();
        spu_write_register(SPU_CDVOL_L, 0x4000);
        spu_write_register(SPU_CDVOL_R, 0x2000);
        spu_write_register(SPU_MVOL_L, 0x2000);
        spu_write_register(SPU_MVOL_R, 0x1000);
        spu_write_register(SPU_SPUCNT, c.spucnt);
        const int16_t cd[2] = {20000, -8000};
        spu_cd_audio_push(cd, 1);
        int16_t out[2];
        spu_mix(out, 1);
        EXPECT_EQ(out[0], c.expected_left) << c.what;
        EXPECT_EQ(out[1], c.expected_right) << c.what;
    }
}

TEST_F(SpuCore, DryVoicesReachTheOutputThroughVolumes) {
    put_block(block_address, 0, 0, 2, {});
    start_frozen_voice(0, 0);
    // With the whole window flat the interpolated value does not depend on which entries the
    // counter picks.
    for (int16_t& s : spu_core.voices[0].window) s = 10000; // output -9958
    voice_reg(0, SPU_VOICE_VOL_L, 0x3FFF); // level 0x7FFE
    voice_reg(0, SPU_VOICE_VOL_R, 0x2000); // level 0x4000
    spu_write_register(SPU_MVOL_L, 0x3FFF);
    spu_write_register(SPU_MVOL_R, 0x3FFF);
    spu_write_register(SPU_SPUCNT, 0xC000);
    int16_t out[2];
    spu_mix(out, 1);
    // The volumes are applied one after the other and each shift rounds down, so the expected
    // values must do the same. On the left -9957.39 becomes -9958 twice; on the right -4979 stays
    // -4979.
    int32_t left = (0x7FFE * -9958) >> 15;
    int32_t right = (0x4000 * -9958) >> 15;
    EXPECT_EQ(out[0], (left * 0x7FFE) >> 15);
    EXPECT_EQ(out[1], (right * 0x7FFE) >> 15);
    EXPECT_EQ(spu_frames_mixed(), 1);
}

TEST_F(SpuCore, WriteHookSeesEveryWriteAndTransfer) {
    // Static storage lets the lambda use the vector without a capture; it also outlives the test,
    // hence the clear.
    static std::vector<uint32_t> seen;
    seen.clear();
    spu_set_write_hook([](uint32_t a, uint16_t v, const uint16_t* d, int32_t n) {
        seen.push_back(a);
        seen.push_back(v);
        // A register write comes without data and is recorded with 0xFFFFFFFF in place of a count,
        // which tells it from a RAM transfer.
        seen.push_back(d ? (uint32_t)n : 0xFFFFFFFFu);
    });
    spu_write_register(0x300, 5); // beyond the file: the hook still sees it
    spu_write_register(SPU_XFER_ADDR, 0x20);
    const uint16_t data[3] = {1, 2, 3};
    spu_write_ram(data, 3);
    spu_set_write_hook(nullptr);
    // Three values for each call. The transfer is reported once, with its byte address 0x20 x 8 =
    // 0x100, value 0 and 3 halfwords.
    const std::vector<uint32_t> expected = {0x300, 5, 0xFFFFFFFFu, SPU_XFER_ADDR, 0x20, 0xFFFFFFFFu, 0x100, 0, 3};
    EXPECT_EQ(seen, expected);
}

}} // namespace
