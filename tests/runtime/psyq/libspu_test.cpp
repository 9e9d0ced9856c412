// Sound banks, voices and the SPU library: bank opening and transfer, the register writes a
// key-on becomes at the next tick, pitch, volume and pan, voice stealing, reverb presets.
#include "runtime/psyq/libspu.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <vector>

#include "runtime/spu/spu_reverb.h"
#include "snd_fixture.h"

namespace {

using write_list = std::vector<std::pair<uint32_t, uint32_t>>;

// Program 0: one tone on VAG 1; program 1: a low-priority tone; program 2: a reverb tone
// panned hard left; program 3: a tone naming VAG 9 of a bank with 2.
vab_builder test_bank() {
    // The sizes are in 8-byte units, so VAG 1 is 512 bytes and VAG 2 is 256, and the body is 768
    // bytes in all. Tests choose a behaviour by program number, so the order of the programs
    // matters.
    tone_desc plain;
    tone_desc low;
    low.priority = 3;
    tone_desc reverb_left;
    // Mode 4 is what makes a tone ask for reverb: a key-on of this program sets the voice's bit in
    // the reverb register.
    reverb_left.mode = 4;
    reverb_left.pan = 0;
    tone_desc bad_vag;
    bad_vag.vag = 9;
    return vab_builder({{plain}, {low}, {reverb_left}, {bad_vag}}, {0, 64, 32});
}

// Opens the four-program bank as VAB 0 and keeps its header and body for the length of the test.
// Tests that open another bank find id 0 taken and get 1, unless they close this one first.
class SndBank : public ::testing::Test {
protected:
    vab_builder vab = test_bank();
    std::vector<uint8_t> body;
    int id = -1;
    void SetUp() override {
        start_library();
        id = open_bank(vab, &body);
        ASSERT_EQ(id, 0);
    }
    void TearDown() override { spu_set_write_hook(nullptr); }
};

// fine is the fine tuning of the key-on and tone_fine that of the tone; the pitch comes from the
// note's distance to centre together with both.
struct pitch_case {
    const char* what;
    int note, fine, centre, tone_fine;
    uint16_t expected;
};

TEST(SndPitch, NotesBecomeSpuPitches) {
    // 0x1000 is the rate of one sample a frame, and every 12 semitones double or halve it. Two
    // octaves up would be 0x4000, one above the ceiling of 0x3FFF. Note -2000 lies about 172
    // octaves down, and in C++ a shift of a 32-bit value by 32 or more is undefined, so the shift
    // has to be limited.
    const std::vector<pitch_case> cases = {
        {"the centre note plays at one sample a frame", 60, 0, 60, 0, 0x1000},
        {"an octave up doubles", 72, 0, 60, 0, 0x2000},
        {"an octave down halves", 48, 0, 60, 0, 0x0800},
        {"a semitone up: (34716 x 32768 >> 16 + 2) >> 2", 61, 0, 60, 0, 4340},
        {"two octaves up is the ceiling", 84, 0, 60, 0, 0x3FFF},
        {"128 fine steps make a semitone", 60, 128, 60, 0, 4340},
        {"negative fine borrows a semitone", 61, -128, 60, 0, 0x1000},
        {"absurdly low notes shift by at most 31, giving 0", -2000, 0, 60, 0, 0},
    };
    for (const pitch_case& c : cases)
        EXPECT_EQ(snd_note_pitch(c.note, c.fine, c.centre, c.tone_fine), c.expected) << c.what;
}

TEST_F(SndBank, BodyLandsInSoundRamAfterTheHeader) {
    EXPECT_EQ(snd_lib.vabs[0].state, SND_VAB_READY);
    // Addresses are kept in 8-byte units, as the voice registers take them. Entry 0 is where VAG 1
    // starts, 0x1010 / 8 = 0x202; each later entry lies beyond the sizes before it, 512 bytes and
    // then 512 + 256 = 768.
    EXPECT_EQ(snd_lib.vabs[0].vag_address[0], 0x1010 / 8);
    EXPECT_EQ(snd_lib.vabs[0].vag_address[1], (0x1010 + 512) / 8);
    EXPECT_EQ(snd_lib.vabs[0].vag_address[2], (0x1010 + 768) / 8);
    EXPECT_EQ(memcmp(spu_ram() + 0x1010, body.data(), body.size()), 0);
}

// A key-on only notes what has to be written; the tick sends it. The voice's pitch, volume,
// address and envelope go out before its key-on bit, so that the voice starts with the new values,
// and key-off goes before key-on.
TEST_F(SndBank, AKeyOnReachesTheSpuAtTheNextTickInFlushOrder) {
    record_spu_writes();
    int voice = SsUtKeyOn(id, 0, 0, 60, 0, 127, 127);
    ASSERT_EQ(voice, 0);
    EXPECT_TRUE(spu_writes().empty()); // nothing before the tick
    snd_tick();
    // The whole list is compared, so an extra, missing or moved write fails the test. 0x202 is the
    // start of VAG 1 in 8-byte units.
    const write_list expected = {
        {SPU_VOICE_PITCH, 0x1000}, {SPU_VOICE_VOL_L, 0x3FFF}, {SPU_VOICE_VOL_R, 0x3FFF},
        {SPU_VOICE_ADDR, 0x202},   {SPU_VOICE_ADSR_LO, 0x80FF}, {SPU_VOICE_ADSR_HI, 0x5FC0},
        {SPU_KOFF_LO, 0},          {SPU_KOFF_HI, 0},          {SPU_KON_LO, 1},
        {SPU_KON_HI, 0},           {SPU_EON_LO, 0},           {SPU_EON_HI, 0},
        {SPU_NON_LO, 0},           {SPU_NON_HI, 0},
    };
    EXPECT_EQ(spu_writes(), expected);
}

// left and right are the volumes passed to the key-on. eon is the reverb bit as it would be for
// voice 0, moved to the voice actually used when it is checked.
struct key_on_case {
    const char* what;
    int program, note, left, right;
    int64_t pitch, vol_l, vol_r, eon;
};

TEST_F(SndBank, KeyOnTurnsNoteVolumeAndPanIntoRegisters) {
    const std::vector<key_on_case> cases = {
        {"centre note, full volume", 0, 60, 127, 127, 0x1000, 0x3FFF, 0x3FFF, 0},
        {"an octave up", 0, 72, 127, 127, 0x2000, 0x3FFF, 0x3FFF, 0},
        {"left louder: pan from the ratio (0 = hard left)", 0, 60, 127, 0, 0x1000, 0x3FFF, 0, 0},
        {"half volume both sides", 0, 60, 64, 64, 0x1000, 64 * 16383 / 127, 64 * 16383 / 127, 0},
        {"a tone panned left with reverb", 2, 60, 127, 127, 0x1000, 0x3FFF, 0, 1},
    };
    for (const key_on_case& c : cases) {
        // The voices of the case before are keyed off and that is flushed by a tick before
        // recording starts, so the record holds only the writes of this case's key-on.
        SsUtAllKeyOff(0);
        snd_tick();
        record_spu_writes();
        int voice = SsUtKeyOn(id, c.program, 0, c.note, 0, c.left, c.right);
        ASSERT_GE(voice, 0) << c.what;
        snd_tick();
        // Each voice has a block of 16 bytes of registers, so the offsets named for voice 0 serve
        // any voice once 16 times its number is added.
        uint32_t base = (uint32_t)voice * 16;
        EXPECT_EQ(last_write(base + SPU_VOICE_PITCH), c.pitch) << c.what;
        EXPECT_EQ(last_write(base + SPU_VOICE_VOL_L), c.vol_l) << c.what;
        EXPECT_EQ(last_write(base + SPU_VOICE_VOL_R), c.vol_r) << c.what;
        EXPECT_EQ(last_write(SPU_EON_LO), c.eon << voice) << c.what;
    }
}

// The order is strict: a tone of lower priority gets no voice at all, among equals the quietest
// voice goes, and only between equal levels does age decide.
TEST_F(SndBank, VoicesAreStolenByPriorityThenLevelThenAge) {
    // With free voices left they are handed out in order, so voice i is the i-th oldest once all
    // 24 are taken.
    for (int i = 0; i < 24; i++) ASSERT_EQ(SsUtKeyOn(id, 0, 0, 60, 0, 127, 127), i);
    // Nothing is mixed in this test, so after the tick the level of every voice reads 0 and the
    // next steal between equal priorities is left to age.
    snd_tick();
    // A lower-priority tone finds no voice.
    EXPECT_EQ(SsUtKeyOn(id, 1, 0, 60, 0, 127, 127), -1);
    // Same priority, same level: the oldest (voice 0) goes.
    EXPECT_EQ(SsUtKeyOn(id, 0, 0, 60, 0, 127, 127), 0);
    // A quieter voice goes before an older one.
    for (snd_voice& v : snd_lib.voices) v.envelope = 100;
    // Voice 1 is the oldest by now, since voice 0 has just been keyed again; taking 7 therefore
    // shows that the level comes before the age.
    snd_lib.voices[7].envelope = 50;
    EXPECT_EQ(SsUtKeyOn(id, 0, 0, 60, 0, 127, 127), 7);
}

// Key-on and key-off of a voice are both pending until the tick, and each has to cancel the other.
// If both bits went out, the result would not depend on which call came last.
TEST_F(SndBank, TheLaterOfKeyOnAndKeyOffInOneTickWins) {
    int voice = SsUtKeyOn(id, 0, 0, 60, 0, 127, 127);
    record_spu_writes();
    SsUtKeyOffV(voice);
    snd_tick();
    EXPECT_EQ(last_write(SPU_KOFF_LO), 1 << voice);
    // The register is still written, with the bit cleared: 0 here differs from the -1 that
    // last_write() gives for no write.
    EXPECT_EQ(last_write(SPU_KON_LO), 0);

    SsUtKeyOffV(voice);
    // SsUtKeyOnV() takes the voice from the caller instead of looking for one, so the key-on lands
    // on the voice that has a key-off pending.
    EXPECT_EQ(SsUtKeyOnV(voice, id, 0, 0, 60, 0, 127, 127), voice);
    record_spu_writes();
    snd_tick();
    EXPECT_EQ(last_write(SPU_KOFF_LO), 0);
    EXPECT_EQ(last_write(SPU_KON_LO), 1 << voice);
}

// Each bad argument gives -1 without keying anything. The voices are numbered 0 to 23, so 24 is
// the first one out of range.
TEST_F(SndBank, KeyOnRefusals) {
    EXPECT_EQ(SsUtKeyOn(id, 3, 0, 60, 0, 127, 127), -1) << "a VAG above the bank's count";
    EXPECT_EQ(SsUtKeyOn(5, 0, 0, 60, 0, 127, 127), -1) << "a VAB that is not open";
    EXPECT_EQ(SsUtKeyOn(id, 200, 0, 60, 0, 127, 127), -1) << "a program past the table";
    EXPECT_EQ(SsUtKeyOnV(-1, id, 0, 0, 60, 0, 127, 127), -1) << "a negative voice";
    EXPECT_EQ(SsUtKeyOffV(24), -1);
    // The refusals leave early, and each of those ways out has to leave the busy flag at 0.
    EXPECT_EQ(snd_lib.busy, 0);
}

TEST_F(SndBank, OpeningRefusesBadBanks) {
    // The fixture's bank has to go first, so that the VAB count can be checked against 0 and the
    // good open at the end gets id 0.
    SsVabClose(id);
    // A copy, because its magic is spoilt below while the untouched header is still needed for the
    // open that succeeds.
    std::vector<uint8_t> h = vab.bytes;
    // The body is 512 + 256 = 768 bytes, so from 0x7FF00 it would end at 0x80200, beyond the
    // 0x80000 bytes of sound RAM.
    EXPECT_EQ(SsVabOpenHeadSticky(h.data(), -1, 0x7FF00, (uint32_t)h.size()), -1) << "the body would pass the end of sound RAM";
    EXPECT_EQ(sspu_lib.complete, 1);
    EXPECT_EQ(snd_lib.vab_count, 0);
    h[2] = 'X';
    EXPECT_EQ(SsVabOpenHeadSticky(h.data(), -1, 0x1010, (uint32_t)h.size()), -1) << "not a VAB";
    EXPECT_EQ(SsVabOpenHeadSticky(vab.bytes.data(), 16, 0x1010, head_bytes(vab)), -1) << "an id past 15";
    EXPECT_EQ(SsVabOpenHeadSticky(vab.bytes.data(), -1, 0x1010, head_bytes(vab)), 0) << "and a good one still opens";
    // An open header waits for its body, and until that has been sent no second header is taken,
    // even with ids free.
    EXPECT_EQ(SsVabOpenHeadSticky(vab.bytes.data(), -1, 0x1010, head_bytes(vab)), -1) << "while its body is in flight";
}

TEST_F(SndBank, SmallBodiesCompleteOnTheSecondPollLargeOnesAfterATick) {
    SsVabClose(id);
    ASSERT_EQ(SsVabOpenHeadSticky(vab.bytes.data(), 0, 0x1010, head_bytes(vab)), 0);
    ASSERT_EQ(SsVabTransBody(body.data(), 0, (uint32_t)body.size()), 0);
    // Each call with 0 asks once without waiting. The small body is reported as in flight the
    // first time and as done the second, with no tick between.
    EXPECT_EQ(SsVabTransCompleted(0), 0);
    EXPECT_EQ(SsVabTransCompleted(0), 1);

    // 0x6200 units of 8 bytes are 0x31000 bytes. For a body of this size repeated polling is not
    // enough; only a tick lets it complete.
    vab_builder big({{tone_desc{}}}, {0, 0x6200});
    std::vector<uint8_t> big_body(0x31000, 1);
    // Address 0x2000 lies above the first bank, whose 768 bytes from 0x1010 end at 0x1310, so the
    // two bodies do not overlap.
    ASSERT_EQ(SsVabOpenHeadSticky(big.bytes.data(), 1, 0x2000, head_bytes(big)), 1);
    ASSERT_EQ(SsVabTransBody(big_body.data(), 1, (uint32_t)big_body.size()), 1);
    EXPECT_EQ(spu_read_register(SPU_SPUSTAT) & 0x100, 0x100); // transfer mode 2 while in flight
    EXPECT_EQ(SsVabTransCompleted(0), 0);
    EXPECT_EQ(SsVabTransCompleted(0), 0);
    snd_tick();
    EXPECT_EQ(SsVabTransCompleted(0), 1);
    EXPECT_EQ(spu_read_register(SPU_SPUSTAT) & 0x100, 0);
}

// The header opens only when the bytes given hold its tables; a cut copy of exactly those bytes
// shows that nothing past them is read.
TEST_F(SndBank, AHeaderWhoseTablesPassTheBytesGivenIsRefused) {
    // The 1024 bytes are 512 for each of the two programs, and the last 6 are the three sizes of
    // two bytes.
    const vab_builder bank({{tone_desc{}}, {tone_desc{}}}, {0, 4, 4}); // 32 + 2048 + 1024 + 6 bytes
    // The cases below give their cuts as fixed byte counts, so a change in what the builder makes
    // has to fail here first.
    ASSERT_EQ(bank.bytes.size(), 3110u);
    const struct {
        const char* what;
        size_t given;
        int expected; // the VAB id, or -1
    } cases[] = {
        {"the header and its tables whole", 3110, 1},
        {"a byte short of the last sample size", 3109, -1},
        {"the tone attributes cut", 32 + 2048 + 600, -1},
        {"the program table cut", 32 + 100, -1},
        {"a header cut short", 31, -1},
        {"nothing", 0, -1},
    };
    for (const auto& c : cases) {
        // With 0 bytes the vector is empty and data() may be a null pointer, so that case also
        // covers a null header of size 0.
        const std::vector<uint8_t> cut(bank.bytes.begin(), bank.bytes.begin() + (std::ptrdiff_t)c.given);
        EXPECT_EQ(SsVabOpenHeadSticky(cut.data(), -1, 0x1010, (uint32_t)c.given), c.expected) << c.what;
        // One of the VABs counted is the fixture's bank at id 0, which is why a refusal leaves 1
        // and a success gives 2.
        EXPECT_EQ(snd_lib.vab_count, c.expected < 0 ? 1 : 2) << c.what;
        EXPECT_EQ(snd_lib.vabs[1].state, c.expected < 0 ? SND_VAB_FREE : SND_VAB_HEADER_OPEN) << c.what;
        EXPECT_EQ(sspu_lib.complete, c.expected < 0 ? 1 : 0) << c.what << ": a refused header lets the next open go on";
        // Gives id 1 back; otherwise the refused cases after it would find the slot in use and the
        // count at 2.
        if (c.expected >= 0) SsVabClose(1);
    }
}

struct body_case {
    const char* what;
    uint16_t claimed; // VAG 1's size in 8-byte units
    size_t held;      // the body's bytes
    int expected;     // the VAB id, or -1
};

// The bank's body goes to sound RAM only when it holds all the bytes its header claims.
TEST_F(SndBank, ABodyThatHoldsLessThanItsHeaderClaimsIsRefusedAndClosed) {
    // 0xE000 units are 0x70000 bytes, which from 0x1010 end at 0x71010, still inside sound RAM.
    // The header therefore opens, and it is the short body that is refused. In the other cases 4
    // units are 32 bytes.
    const std::vector<body_case> cases = {
        {"2 KB under a header that claims 0x70000 bytes", 0xE000, 2048, -1},
        {"a byte short", 4, 31, -1},
        {"the bytes claimed", 4, 32, 1},
        {"more than claimed: the claimed bytes are sent", 4, 2048, 1},
    };
    for (const body_case& c : cases) {
        vab_builder bank({{tone_desc{}}}, {0, c.claimed});
        std::vector<uint8_t> held(c.held, 0x5A);
        ASSERT_EQ(SsVabOpenHeadSticky(bank.bytes.data(), -1, 0x1010, head_bytes(bank)), 1) << c.what;
        record_spu_writes();
        // A refused body also closes the bank: the slot is free again and the count is back to 1,
        // so the caller has no half-open VAB to close.
        EXPECT_EQ(SsVabTransBody(held.data(), 1, (uint32_t)held.size()), c.expected) << c.what;
        // The transfer is recorded at 0xFFFF with its byte count: 32 claimed bytes go out as one
        // block of 64. Holding 2048 bytes changes nothing, as the header's claim sets the size,
        // and a refusal records no transfer at all.
        EXPECT_EQ(last_write(0xFFFF), c.expected < 0 ? -1 : 64) << c.what << ": the bytes sent, padded to 64";
        EXPECT_EQ(snd_lib.vabs[1].state, c.expected < 0 ? SND_VAB_FREE : SND_VAB_READY) << c.what;
        EXPECT_EQ(snd_lib.vab_count, c.expected < 0 ? 1 : 2) << c.what;
        // Polls until nothing is in flight. This ends after a refusal too, because no transfer has
        // been started then.
        while (!SsVabTransCompleted(1)) {
        }
        EXPECT_EQ(SsUtKeyOn(1, 0, 0, 60, 0, 127, 127) >= 0, c.expected >= 0) << c.what;
        SsVabClose(1);
    }
}

// left and right are the volumes given to the key-on; vol_l and vol_r are what the voice registers
// must then hold.
struct loudness_case {
    const char* what;
    uint8_t master, tone_volume;
    int left, right;
    int64_t vol_l, vol_r;
};

// A sound effect's volume is linear in its bytes and stays within the register's range.
TEST(SndVolume, EffectVolumesStayWithinTheRegister) {
    // 64 of 127 gives 64 x 16383 / 127 = 8256. Volumes above 127, whether from the bank or from
    // the caller, end at 0x3FFF instead of running into the bits above it.
    const std::vector<loudness_case> cases = {
        {"full volume", 127, 127, 127, 127, 0x3FFF, 0x3FFF},
        {"half", 127, 127, 64, 64, 64 * 16383 / 127, 64 * 16383 / 127},
        {"master and tone volume bytes of 255: the largest volume", 255, 255, 127, 127, 0x3FFF, 0x3FFF},
        {"a volume of 32767 from the game", 127, 127, 32767, 32767, 0x3FFF, 0x3FFF},
    };
    for (const loudness_case& c : cases) {
        // Every case has its own bank, and a fresh start makes it VAB 0 and its note voice 0, as
        // the checks below expect.
        start_library();
        tone_desc tone;
        tone.volume = c.tone_volume;
        const vab_builder bank({{tone}}, {0, 4}, c.master); // the library keeps its header
        std::vector<uint8_t> body;
        ASSERT_EQ(open_bank(bank, &body), 0) << c.what;
        record_spu_writes();
        ASSERT_EQ(SsUtKeyOn(0, 0, 0, 60, 0, c.left, c.right), 0) << c.what;
        snd_tick();
        EXPECT_EQ(last_write(SPU_VOICE_VOL_L), c.vol_l) << c.what;
        EXPECT_EQ(last_write(SPU_VOICE_VOL_R), c.vol_r) << c.what;
        spu_set_write_hook(nullptr);
        snd_reset(); // the library lets go of the bank before it goes
    }
}

// The sign of the type only asks for the clearing; the preset set and returned is its absolute
// value.
TEST_F(SndBank, ReverbTypeMinus3LoadsPreset3AndClearsItsWorkArea) {
    record_spu_writes();
    EXPECT_EQ(SsUtSetReverbType(-3), 3);
    int64_t cleared = 0;
    for (auto& w : spu_writes())
        if (w.first == 0xFFFF) cleared += w.second;
    // Preset 3 starts at 0xF6F8 x 8 = 0x7B7C0, and 0x80000 - 0x7B7C0 = 0x4840: the area runs to
    // the end of sound RAM.
    EXPECT_EQ(cleared, 0x4840);
    EXPECT_EQ(spu_read_register(SPU_REV_BASE), 0xF6F8);
    EXPECT_EQ(spu_read_register(SPU_REVERB_SET), 0x00B1);
    // 0x3E is the offset of the last of the 32 reverb registers, so the whole block has been
    // written.
    EXPECT_EQ(spu_read_register(SPU_REVERB_SET + 0x3E), 0x8000);
    // The presets are 0 to 9, so 10 is the first type refused.
    EXPECT_EQ(SsUtSetReverbType(10), -1);
    // Depths go from 0 to 127 and are scaled to the register: 64 gives 64 x 32767 / 127 = 16512,
    // and 127 exactly 32767.
    SsUtSetReverbDepth(64, 127);
    EXPECT_EQ(spu_read_register(SPU_RVOL_L), 64 * 32767 / 127);
    EXPECT_EQ(spu_read_register(SPU_RVOL_R), 32767);
    SsUtReverbOn();
    EXPECT_EQ(spu_read_register(SPU_SPUCNT) & 0x80, 0x80);
    SsUtReverbOff();
    EXPECT_EQ(spu_read_register(SPU_SPUCNT) & 0x80, 0);
    // Switching reverb off also sets the depth to 0; the 64 given above is not kept in the
    // register.
    EXPECT_EQ(spu_read_register(SPU_RVOL_L), 0);
}

TEST_F(SndBank, SixteenSilentTicksReleaseAVoice) {
    int voice = SsUtKeyOn(id, 0, 0, 60, 0, 127, 127);
    // Nothing is mixed, so the SPU's level reads 0 at every tick, the first included.
    for (int i = 0; i < 15; i++) snd_tick();
    // The first tick counts as silent as well, so after 15 the voice is still held and the 16th
    // lets it go. One tick with a level above 0 is not tried here.
    EXPECT_EQ(snd_lib.voices[voice].keyed, 1);
    snd_tick();
    EXPECT_EQ(snd_lib.voices[voice].keyed, 0);
}

// The attributes are written to the registers at once, without the library's tick, so no bank or
// started library is needed.
TEST(SndSpuAttr, VoiceAttributesBuildTheAdsrWords) {
    spu_reset();
    spu_voice_attr a = {};
    // voices is a mask with one bit a voice; bit 3 is voice 3, whose registers start at 3 x 16 =
    // 48.
    a.voices = 1u << 3;
    // The mask names the fields to be applied. The right volume is not among them and is not set
    // here.
    a.mask = 0x1 | 0x10 | 0x80 | 0x100 | 0x800 | 0x1000 | 0x8000 | 0x200 | 0x2000 | 0x400 | 0x4000 | 0x10000;
    a.volume_left = 0x7FFF;
    a.pitch = 0x0800;
    a.address = 0x2000;
    a.loop_address = 0x2010;
    a.attack_mode = 5;
    a.attack_rate = 0x7F;
    a.decay_rate = 0xA;
    a.sustain_level = 0x3;
    a.sustain_mode = 7;
    a.sustain_rate = 0x55;
    a.release_mode = 7;
    a.release_rate = 0x11;
    SpuSetVoiceAttr(&a);
    EXPECT_EQ(spu_read_register(3 * 16 + SPU_VOICE_VOL_L), 0x7FFF);
    EXPECT_EQ(spu_read_register(3 * 16 + SPU_VOICE_PITCH), 0x0800);
    EXPECT_EQ(spu_read_register(3 * 16 + SPU_VOICE_ADDR), 0x2000 / 8);
    // Attack mode 5 sets the top bit, the attack rate 0x7F fills bits 8 to 14, the decay rate 0xA
    // bits 4 to 7 and the sustain level the low four: 0xFFA3 together.
    EXPECT_EQ(spu_read_register(3 * 16 + SPU_VOICE_ADSR_LO), 0x8000 | 0x7F00 | 0xA0 | 0x3);
    // Sustain mode 7 gives the two top bits and release mode 7 gives 0x20. The sustain rate 0x55
    // moves up six bits to 0x1540 and the release rate stays at the bottom, which makes 0xD571.
    EXPECT_EQ(spu_read_register(3 * 16 + SPU_VOICE_ADSR_HI), 0xC000 | 0x55 << 6 | 0x20 | 0x11);
    EXPECT_EQ(spu_read_register(3 * 16 + SPU_VOICE_LOOP), 0x2010 / 8);

    spu_common_attr c = {};
    c.mask = 0x1 | 0x2 | 0x40 | 0x80 | 0x100 | 0x200;
    c.volume_left = (int16_t)0x8123; // bit 15 is dropped: no sweep
    c.volume_right = 0x1000;
    // The CD input's left and right volume, then its reverb and mix switches. The switches land in
    // the control register as bits 2 and 0, hence the 0x5 below, while the two bits of the
    // external input stay 0.
    c.cd = {0x2000, 0x3000, 1, 1};
    SpuSetCommonAttr(&c);
    EXPECT_EQ(spu_read_register(SPU_MVOL_L), 0x0123);
    EXPECT_EQ(spu_read_register(SPU_CDVOL_R), 0x3000);
    EXPECT_EQ(spu_read_register(SPU_SPUCNT) & 0xF, 0x5);
    EXPECT_EQ(SpuClearReverbWorkArea(10), -1);
    EXPECT_EQ(SpuClearReverbWorkArea(0), 0);
}

// The reverb with one comb tap of 0.5 on a stored 0x4000, both all-pass factors at 0x7FFF and
// no writes: the core's single output 8189 on frame 0 (0x2000 through the all-pass chain:
// a2 = 32767 x 8192 >> 15 = 8191, then 32767 x 8191 >> 15 = 8190, x rvol 0x7FFF = 8189)
// comes back through the 39-tap filter: frame n = 8189 x filter[38 - n] >> 14, then the main
// volume (0x7FFE).
TEST(SndReverb, OneTapImpulseMatchesTheHandComputedSamples) {
    // Starts from a reset SPU so that every register not set here is 0. Only one comb tap and the
    // left volumes are given, so a sample can come from a single path.
    spu_reset();
    spu_write_register(SPU_REV_BASE, 0xF000);
    spu_write_register(SPU_REVERB_SET + 2 * 3, 0x4000);  // vCOMB1
    spu_write_register(SPU_REVERB_SET + 2 * 8, 0x7FFF);  // vAPF1
    spu_write_register(SPU_REVERB_SET + 2 * 9, 0x7FFF);  // vAPF2
    spu_write_register(SPU_REVERB_SET + 2 * 12, 1);      // mLCOMB1: 8 bytes on
    spu_write_register(SPU_RVOL_L, 0x7FFF);
    spu_write_register(SPU_MVOL_L, 0x3FFF);
    // Bits 15 and 14 enable the SPU and unmute it; bit 7 stays clear, so the reverb reads its work
    // area but does not write to it.
    spu_write_register(SPU_SPUCNT, 0xC000);
    // The tap is one unit of 8 bytes into the work area, so the test sample has to lie at that
    // offset from the current position. It is stored low byte first: 00 40 is 0x4000.
    int32_t a = spu_reverb_address(8);
    spu_core.ram[a] = 0x00;
    spu_core.ram[a + 1] = 0x40;
    // Left and right samples alternate, so frame n has its left sample at 2n and its right one at
    // 2n + 1.
    std::vector<int16_t> out(2 * 40);
    spu_mix(out.data(), 40);
    // The shift rounds towards minus infinity, so the small negative product gives -1 and not 0.
    EXPECT_EQ(out[2 * 0], -1);    // filter[38] = -1: -8189 >> 14
    EXPECT_EQ(out[2 * 16], -1480); // filter[22] = -2960
    EXPECT_EQ(out[2 * 17], 0);     // filter[21] = 0
    // 8189 x 10246 >> 14 = 5121, and the main volume of 0x7FFE / 0x8000 brings it down to 5120.
    EXPECT_EQ(out[2 * 18], 5120);  // filter[20] = 10246
    EXPECT_EQ(out[2 * 19], 8188);  // filter[19] = 16384
    EXPECT_EQ(out[2 * 20], 5120);
    // The 39 taps cover frames 0 to 38, so by frame 39 the single impulse has left the filter.
    EXPECT_EQ(out[2 * 39], 0);
    for (int i = 0; i < 40; i++) EXPECT_EQ(out[2 * i + 1], 0) << "right side, frame " << i;
}

// Each preset as the sound library sets it: rev.base, the 32 registers from 0x1C0 (dAPF1 to
// vRIN), and its whole work area cleared and nothing below it.
TEST(SndReverb, EachPresetSetsItsRegistersAndClearsItsWorkArea) {
    // base is in 8-byte units and size in bytes. For presets 1 to 9 they meet at the end of sound
    // RAM: for preset 1, 0xFB28 x 8 + 0x26C0 = 0x80000.
    struct row {
        int preset;
        uint16_t base;
        uint32_t size; // bytes of the work area
        const char* registers;
    };
    const row rows[] = {
        {0, 0xFFFE, 0x10, "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 "
                          "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000"},
        {1, 0xFB28, 0x26C0, "007D 005B 6D80 54B8 BED0 0000 0000 BA80 5800 5300 04D6 0333 03F0 0227 0374 01EF "
                            "0334 01B5 0000 0000 0000 0000 0000 0000 0000 0000 01B4 0136 00B8 005C 8000 8000"},
        {2, 0xFC18, 0x1F40, "0033 0025 70F0 4FA8 BCE0 4410 C0F0 9C00 5280 4EC0 03E4 031B 03A4 02AF 0372 0266 "
                            "031C 025D 025C 018E 022F 0135 01D2 00B7 018F 00B5 00B4 0080 004C 0026 8000 8000"},
        {3, 0xF6F8, 0x4840, "00B1 007F 70F0 4FA8 BCE0 4510 BEF0 B4C0 5280 4EC0 0904 076B 0824 065F 07A2 0616 "
                            "076C 05ED 05EC 042E 050F 0305 0462 02B7 042F 0265 0264 01B2 0100 0080 8000 8000"},
        {4, 0xF204, 0x6FE0, "00E3 00A9 6F60 4FA8 BCE0 4510 BEF0 A680 5680 52C0 0DFB 0B58 0D09 0A3C 0BD9 0973 "
                            "0B59 08DA 08D9 05E9 07EC 04B0 06EF 03D2 05EA 031D 031C 0238 0154 00AA 8000 8000"},
        {5, 0xEA44, 0xADE0, "01A5 0139 6000 5000 4C00 B800 BC00 C000 6000 5C00 15BA 11BB 14C2 10BD 11BC 0DC1 "
                            "11C0 0DC3 0DC0 09C1 0BC4 07C1 0A00 06CD 09C2 05C1 05C0 041A 0274 013A 8000 8000"},
        {6, 0xE128, 0xF6C0, "033D 0231 7E00 5000 B400 B000 4C00 B000 6000 5400 1ED6 1A31 1D14 183B 1BC2 16B2 "
                            "1A32 15EF 15EE 1055 1334 0F2D 11F6 0C5D 1056 0AE1 0AE0 07A2 0464 0232 8000 8000"},
        {7, 0xCFF8, 0x18040, "0001 0001 7FFF 7FFF 0000 0000 0000 8100 0000 0000 1FFF 0FFF 1005 0005 0000 0000 "
                             "1005 0005 0000 0000 0000 0000 0000 0000 0000 0000 1004 1002 0004 0002 8000 8000"},
        // Preset 7 but vWALL, the eighth register, 0.
        {8, 0xCFF8, 0x18040, "0001 0001 7FFF 7FFF 0000 0000 0000 0000 0000 0000 1FFF 0FFF 1005 0005 0000 0000 "
                             "1005 0005 0000 0000 0000 0000 0000 0000 0000 0000 1004 1002 0004 0002 8000 8000"},
        {9, 0xF880, 0x3C00, "0017 0013 70F0 4FA8 BCE0 4510 BEF0 8500 5F80 54C0 0371 02AF 02E5 01DF 02B0 01D7 "
                            "0358 026A 01D6 011E 012D 00B1 011F 0059 01A0 00E3 0058 0040 0028 0014 8000 8000"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.preset);
        start_library();
        // The fill has to come after the library's start and before the preset. It is not 0, so a
        // zero found afterwards was written by the clearing.
        memset(spu_core.ram, 0xA5, sizeof spu_core.ram);
        // A negative type clears the area; -0 is 0, whose area the SPU library's call clears.
        ASSERT_EQ(SsUtSetReverbType(-r.preset), r.preset);
        if (r.preset == 0) {
            ASSERT_EQ(SpuClearReverbWorkArea(0), 0);
        }
        EXPECT_EQ(spu_read_register(SPU_REV_BASE), r.base);
        std::vector<uint16_t> expected;
        std::istringstream words(r.registers);
        for (unsigned word; words >> std::hex >> word;) expected.push_back((uint16_t)word);
        // Catches a word too many or too few in the table before the loop below indexes 32 of
        // them.
        ASSERT_EQ(expected.size(), 32u);
        for (uint32_t i = 0; i < 32; i++)
            EXPECT_EQ(spu_read_register(SPU_REVERB_SET + 2 * i), expected[i]) << "register 0x" << std::hex << 0x1C0 + 2 * i;
        // Preset 0's tiny area is not where its base points: the last 128 bytes are cleared.
        const uint32_t start = r.preset == 0 ? 0x7FF80 : (uint32_t)r.base * 8;
        const uint32_t size = r.preset == 0 ? 128 : r.size;
        if (r.preset != 0) {
            EXPECT_EQ(start + size, (uint32_t)SPU_RAM_SIZE) << "the area reaches the end of sound RAM";
        }
        // Together with the count below this fixes the area's lower edge: clearing that began one
        // byte early would spoil this byte, and clearing that began late would leave the count
        // short.
        EXPECT_EQ(spu_core.ram[start - 1], 0xA5) << "the byte below the area";
        uint32_t cleared = 0;
        for (uint32_t a = start; a < start + size; a++) cleared += spu_core.ram[a] == 0;
        EXPECT_EQ(cleared, size);
    }
}

} // namespace
