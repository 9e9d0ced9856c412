// The sound library's sequencer: SEQ and SEP data driven tick by tick, with the key events,
// play counts, loops, tempo, volume, decrescendo, reverb controllers and refusals they give.
#include "runtime/psyq/libsnd_seq.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/psyq/vsync.h"
#include "snd_fixture.h"

namespace { namespace QLM_UNIT {

using bytes = std::vector<uint8_t>;

// A SEQ file: magic, version (byte 5 = version_byte), resolution, tempo, rhythm, events.
bytes seq_file(int resolution, int tempo, const bytes& events, uint8_t version_byte = 0) {
    // The header takes 15 bytes with its numbers high byte first, so the events start at offset
    // 15. Nothing is checked here: a resolution of 0x8000 or a tempo of 0 goes in as given, which
    // the refusal cases rely on.
    bytes b = {'p', 'Q', 'E', 'S', 0, version_byte, 0, 1};
    b.push_back((uint8_t)(resolution >> 8));
    b.push_back((uint8_t)resolution);
    // The tempo is in microseconds a beat and keeps its low 24 bits: 500000 is stored as 07 A1 20
    // and means 60000000 / 500000 = 120 beats a minute.
    b.push_back((uint8_t)(tempo >> 16));
    b.push_back((uint8_t)(tempo >> 8));
    b.push_back((uint8_t)tempo);
    b.push_back(4);
    b.push_back(2);
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

// Note on at once, off after a quarter note (480 units: 30 ticks at 120 bpm and 60 Hz).
const bytes quarter_note = {0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x00, 0xFF, 0x2F, 0x00};

// Starts the library and opens a bank of one program with one tone as VAB 0, so the first note of
// a sequence sounds on voice 0. Tests call the tick themselves, which lets them name the exact
// tick at which something must happen.
class SndSeq : public ::testing::Test {
protected:
    // VAG sizes count 8-byte units, so VAG 1 is 512 bytes. The bank is a member because the
    // library goes on using its header for as long as the test runs.
    vab_builder vab = vab_builder({{tone_desc{}}}, {0, 64});
    std::vector<uint8_t> body;
    // The library has to be started before the bank is opened. A failed ASSERT_EQ in SetUp keeps
    // the test body from running, so the tests can take VAB 0 as open.
    void SetUp() override {
        start_library();
        ASSERT_EQ(open_bank(vab, &body), 0);
    }
    // The hook that record_spu_writes() sets belongs to the SPU and not to the fixture, so it has
    // to be taken out before the next test.
    void TearDown() override { spu_set_write_hook(nullptr); }

    // Ticks until the given count, returning the ticks (1-based) at which voice 0 was keyed on
    // and off in the SPU.
    void run(int ticks, std::vector<int>* on, std::vector<int>* off) {
        for (int t = 1; t <= ticks; t++) {
            // Starting a new record before every tick makes last_write() answer for this tick
            // alone; one record for the whole run would report the first key-on again and again.
            record_spu_writes();
            snd_tick();
            // last_write() gives -1 for a register that was not written, and -1 has bit 0 set.
            // Without the test for above 0, a tick with no write would count as a key event.
            if (last_write(SPU_KON_LO) > 0 && (last_write(SPU_KON_LO) & 1)) on->push_back(t);
            if (last_write(SPU_KOFF_LO) > 0 && (last_write(SPU_KOFF_LO) & 1)) off->push_back(t);
        }
    }
};

// A tick sends the pending register writes before it reads events, so an event shows in the SPU
// one tick later. The step is 480 x 120 x 10 / 3600 = 160 tenths of a unit, and the quarter note
// is 4800 tenths. Tick 1 already counts towards it, so the note-off is read in tick 30 and written
// in tick 31.
TEST_F(SndSeq, ANoteReachesTheSpuOneTickAfterItIsReadAndEndsOnTime) {
    bytes seq = seq_file(480, 500000, quarter_note);
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    ASSERT_EQ(access, 0);
    SsSeqPlay(access, 1, 1);
    std::vector<int> on, off;
    run(40, &on, &off);
    EXPECT_EQ(on, std::vector<int>({2}));
    EXPECT_EQ(off, std::vector<int>({31}));
    // The second argument is the sequence's number within the access number; a SEQ holds one
    // sequence, number 0.
    const snd_sequence* s = snd_seq_slot(access, 0);
    EXPECT_EQ(s->flags, 0u); // played once, then rewound by the stop request
    EXPECT_EQ(s->read, s->data_start);
    EXPECT_EQ(s->tempo, 120);
    EXPECT_EQ(s->step, 160);
}

// The bank's and the note's loudness bytes, with the value expected in both the left and the right
// volume register of voice 0.
struct loudness_case {
    const char* what;
    uint8_t master, tone_volume, velocity;
    int64_t volume;
};

// A note's volume follows the square law of its velocity and the bank's volumes, within the
// register's range however loud the bytes.
TEST_F(SndSeq, NoteVolumesFollowTheSquareLawWithinTheRegister) {
    const std::vector<loudness_case> cases = {
        {"full velocity", 127, 127, 127, 0x3FFF},
        {"velocity 64: 8256 squared / 16383", 127, 127, 64, 4160},
        {"velocity 255: the largest volume", 127, 127, 255, 0x3FFF},
        {"velocity, master and tone volume 255: the largest volume", 255, 255, 255, 0x3FFF},
    };
    for (const loudness_case& c : cases) {
        // Every case needs a bank of its own, so the library starts afresh and the bank from SetUp
        // is dropped. That also makes VAB 0, access number 0 and voice 0 the ones in use each
        // time.
        start_library();
        tone_desc tone;
        tone.volume = c.tone_volume;
        const vab_builder bank({{tone}}, {0, 64}, c.master); // the library keeps its header
        ASSERT_EQ(open_bank(bank, &body), 0) << c.what;
        bytes events = quarter_note;
        // Byte 3 of the events is the note-on's velocity, after the delta time, the status byte
        // and the note.
        events[3] = c.velocity;
        const bytes seq = seq_file(480, 500000, events);
        const int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
        ASSERT_EQ(access, 0) << c.what;
        SsSeqPlay(access, 1, 1);
        record_spu_writes();
        // Two ticks: the first reads the note-on, the second writes its volume to the voice
        // registers.
        snd_tick();
        snd_tick();
        EXPECT_EQ(last_write(SPU_VOICE_VOL_L), c.volume) << c.what;
        EXPECT_EQ(last_write(SPU_VOICE_VOL_R), c.volume) << c.what;
        spu_set_write_hook(nullptr);
        snd_reset(); // the library lets go of the bank before it goes
    }
}

// key_ons lists the ticks, counted from 1, at which voice 0 is keyed on in the SPU.
struct count_case {
    const char* what;
    int play_count;
    std::vector<int> key_ons;
};

TEST_F(SndSeq, PlayCountRepeatsTheSequenceThenRewindsIt) {
    const std::vector<count_case> cases = {
        {"once", 1, {2}},
        {"twice, the second start in the tick of the end", 2, {2, 31}},
        {"0 loops for ever; later passes carry the end tick's leftover", 0, {2, 31, 61}},
    };
    // With count 0 the end of track is read in tick 30 and the next pass starts in that same tick,
    // so its key-on is written in tick 31. No time is left over then, so the 4800 tenths last
    // until tick 60 and the third key-on is written in tick 61.
    for (const count_case& c : cases) {
        start_library();
        ASSERT_EQ(open_bank(vab, &body), 0);
        bytes seq = seq_file(480, 500000, quarter_note);
        int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
        SsSeqPlay(access, 1, c.play_count);
        std::vector<int> on, off;
        // 85 ticks take in the third start at 61 and stop short of a fourth, which would come at
        // 91.
        run(85, &on, &off);
        EXPECT_EQ(on, c.key_ons) << c.what;
    }
}

// header_tempo is in microseconds a beat, expected_bpm in whole beats a minute.
struct tempo_case {
    const char* what;
    int header_tempo;
    int expected_bpm;
};

TEST_F(SndSeq, HeaderTempoRoundsAndTempoEventsTruncate) {
    const std::vector<tempo_case> cases = {
        {"60000000 / 700000 = 85.7 rounds up", 700000, 86},
        {"60000000 / 800000 = 75 exactly", 800000, 75},
        {"60000000 / 460000 = 130.4 rounds down", 460000, 130},
    };
    for (const tempo_case& c : cases) {
        bytes seq = seq_file(480, c.header_tempo, quarter_note);
        int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
        ASSERT_GE(access, 0);
        EXPECT_EQ(snd_seq_slot(access, 0)->tempo, c.expected_bpm) << c.what;
        // The library is not restarted between these cases, so the access number is given back
        // here.
        SsSeqClose(access);
    }
    // A tempo event of 700000 us: 85 beats, truncated; the step follows: 480 x 85 x 10 / 3600.
    bytes seq = seq_file(480, 500000, {0x00, 0xFF, 0x51, 0x0A, 0xAE, 0x60, 0x8F, 0x00, 0xFF, 0x2F, 0x00});
    // In this format the three tempo bytes (0A AE 60 = 700000) follow 0xFF 0x51 directly, with no
    // length byte as in a MIDI file. The delta time 8F 00 after them is 15 x 128 = 1920 units,
    // which keeps the end of track out of the one tick run here.
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 0);
    snd_tick();
    EXPECT_EQ(snd_seq_slot(access, 0)->tempo, 85);
    EXPECT_EQ(snd_seq_slot(access, 0)->step, 113); // 408000 / 3600, remainder 1200 not above 60 x 30
}

// A whole SEQ file with a single fault; the rest of its header is valid, so the refusal can come
// only from that fault.
struct refusal_case {
    const char* what;
    bytes data;
};

TEST_F(SndSeq, BadSequencesAreRefused) {
    // 0x8000 is 32768, one above the largest int16. In a delta time bit 7 means that another byte
    // follows, so 81 80 has no last byte, and four bytes is the longest form allowed.
    const std::vector<refusal_case> cases = {
        {"a version byte other than 0", seq_file(480, 500000, quarter_note, 1)},
        {"tempo 0", seq_file(480, 0, quarter_note)},
        {"resolution 0", seq_file(0, 500000, quarter_note)},
        {"a resolution past an int16", seq_file(0x8000, 500000, quarter_note)},
        {"no first delta time", seq_file(480, 500000, {})},
        {"a first delta time cut short", seq_file(480, 500000, {0x81, 0x80})},
        {"a first delta time of five bytes", seq_file(480, 500000, {0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F})},
    };
    for (const refusal_case& c : cases) {
        EXPECT_EQ(SsSeqOpen(c.data.data(), 0, (uint32_t)c.data.size()), -1) << c.what;
        // Bit 0 of open_mask is access number 0. It has to stay clear, or each refused file would
        // use up a row of the table.
        EXPECT_EQ(snd_lib.open_mask & 1u, 0u) << c.what;
    }
}

// A SEP: magic, version, then each sequence with id, resolution (480), tempo (500000), rhythm and
// length (the events' bytes unless given).
struct sep_builder {
    bytes data = {'p', 'Q', 'E', 'S', 0, 0};
    // The length is written as given and need not match the events, so a test can make a header
    // that claims more or less than the data holds.
    void add(uint16_t id, const bytes& events, uint32_t length) {
        bytes h = {(uint8_t)(id >> 8), (uint8_t)id, 0x01, 0xE0, 0x07, 0xA1, 0x20, 4, 2,
                   (uint8_t)(length >> 24), (uint8_t)(length >> 16), (uint8_t)(length >> 8), (uint8_t)length};
        data.insert(data.end(), h.begin(), h.end());
        data.insert(data.end(), events.begin(), events.end());
    }
    void add(uint16_t id, const bytes& events) { add(id, events, (uint32_t)events.size()); }
};

// Sequence 0 holds only an end of track, so a note can be heard only if the opening steps over it
// by its length and finds the header of sequence 1.
TEST_F(SndSeq, SepHoldsSequencesOneAfterAnother) {
    sep_builder builder;
    builder.add(0, {0x00, 0xFF, 0x2F, 0x00});
    builder.add(1, quarter_note);
    const bytes& sep = builder.data;
    int access = SsSepOpen(sep.data(), 0, 2, (uint32_t)sep.size());
    ASSERT_EQ(access, 0);
    // Plays sequence 1 of the access number, once; sequence 0 is left alone.
    SsSepPlay(access, 1, 1, 1);
    std::vector<int> on, off;
    run(32, &on, &off);
    EXPECT_EQ(on, std::vector<int>({2}));
    EXPECT_EQ(off, std::vector<int>({31}));
    EXPECT_EQ(snd_lib.voices[0].owner, 0 | 1 << 8); // sequence 1 of access 0; a key-off keeps the owner
}

// Both headers and both event lists make 40 bytes, and the last sequence may not claim more than
// the four left for it. The huge lengths matter because offset + 0xFFFFFFFF wraps in 32 bits to
// offset - 1, which a comparison of sums would let through. A length of 3 still holds the delta
// time and 0xFF 0x2F.
TEST_F(SndSeq, ASepSequenceEndsWithinTheBytesGiven) {
    const bytes end = {0x00, 0xFF, 0x2F, 0x00};
    struct {
        const char* shows;
        uint32_t second_length; // of the last sequence, whose four event bytes end the data
        bool opens;
    } cases[] = {
        {"a length of 0x10000000", 0x10000000, false},
        {"a length of 0x7FFFFFF0", 0x7FFFFFF0, false},
        {"a length of 0xFFFFFFFF", 0xFFFFFFFF, false},
        {"one byte past the end", 5, false},
        {"the exact end", 4, true},
        {"short of the end", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        start_library();
        ASSERT_EQ(open_bank(vab, &body), 0);
        sep_builder builder;
        builder.add(0, end);
        builder.add(1, end, c.second_length);
        const int access = SsSepOpen(builder.data.data(), 0, 2, (uint32_t)builder.data.size());
        EXPECT_EQ(access, c.opens ? 0 : -1);
        EXPECT_EQ(snd_lib.open_mask & 1u, c.opens ? 1u : 0u) << "a refused SEP holds no access number";
        if (c.opens) {
            SsSepPlay(access, 1, 1, 1);
            for (int t = 0; t < 3; t++) snd_tick();
            EXPECT_EQ(snd_seq_slot(access, 1)->flags, 0u) << "played to its end of track";
        }
    }
    // A SEP cut inside the first sequence's header, and one with no bytes at all.
    sep_builder builder;
    builder.add(0, end);
    // The first sequence's header ends at 6 + 13 = 19 bytes. So 6 leaves no sequence header, 8
    // leaves only the id, and 18 is a single byte short.
    for (uint32_t bytes : {0u, 6u, 8u, 18u}) {
        start_library();
        ASSERT_EQ(open_bank(vab, &body), 0);
        EXPECT_EQ(SsSepOpen(builder.data.data(), 0, 1, bytes), -1) << bytes << " bytes";
    }
}

// A sequence whose data runs out is treated as stopped: its flags are cleared and it is rewound,
// even with an endless play count. In the running-status case 61 is below 0x80, so it is taken as
// a note under the earlier 0x90 and its velocity is missing.
TEST_F(SndSeq, ASequenceThatRunsPastItsDataStops) {
    struct {
        const char* shows;
        bytes events; // after the first delta time
    } cases[] = {
        {"no end of track", {0x90, 60, 100, 0x00}},
        {"cut inside a note", {0x90, 60, 100, 0x00, 0x90, 61}},
        {"cut inside a running-status note", {0x90, 60, 100, 0x00, 61}},
        {"cut inside a delta time", {0x90, 60, 100, 0x81}},
        {"cut inside a tempo event", {0xFF, 0x51, 0x07, 0xA1}},
        {"a delta time of five bytes", {0x90, 60, 100, 0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        start_library();
        ASSERT_EQ(open_bank(vab, &body), 0);
        // A valid first delta time goes in front because SsSeqOpen() checks that one itself; the
        // fault behind it is then met only while playing.
        bytes events = {0x00};
        events.insert(events.end(), c.events.begin(), c.events.end());
        const bytes seq = seq_file(480, 500000, events);
        const int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
        ASSERT_EQ(access, 0);
        SsSeqPlay(access, 1, 0); // endless: only the data's end stops it
        for (int t = 0; t < 5; t++) snd_tick();
        const snd_sequence* s = snd_seq_slot(access, 0);
        EXPECT_EQ(s->flags, 0u) << "stopped";
        EXPECT_EQ(s->read, s->data_start) << "and rewound";
    }
}

TEST_F(SndSeq, FastTemposAndLongDeltaTimesStayInRange) {
    // Tempo 12 us a beat is 5,000,000 beats a minute: at resolution 512 the step would be 7.1
    // million units a tick; it is kept to 32767.
    const bytes seq = seq_file(512, 12, {0x00, 0x90, 60, 100, 0x8F, 0x00, 0xFF, 0x2F, 0x00});
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    ASSERT_EQ(access, 0);
    EXPECT_EQ(snd_seq_slot(access, 0)->tempo, 5000000);
    EXPECT_EQ(snd_seq_slot(access, 0)->step, 32767);
    SsSeqPlay(access, 1, 0);
    // The delta time 8F 00 is 19200 tenths, less than the step of 32767, so a single tick covers
    // more than one pass. The sequence has to get through several starts in a tick and still be
    // playing after 300.
    for (int t = 0; t < 300; t++) snd_tick();
    EXPECT_EQ(snd_seq_slot(access, 0)->flags & SND_SEQ_PLAYING, SND_SEQ_PLAYING);
    SsSeqClose(access);

    // The same tempo from a tempo event (12 us) at resolution 0x7FFF.
    const bytes event = seq_file(0x7FFF, 500000, {0x00, 0xFF, 0x51, 0x00, 0x00, 0x0C, 0x8F, 0x00, 0xFF, 0x2F, 0x00});
    // Resolution times tempo is 32767 x 5000000 = 163,835,000,000, more than 32 bits hold; a
    // 32-bit product would wrap before the limit of 32767 could be applied.
    access = SsSeqOpen(event.data(), 0, (uint32_t)event.size());
    ASSERT_GE(access, 0);
    SsSeqPlay(access, 1, 0);
    snd_tick();
    EXPECT_EQ(snd_seq_slot(access, 0)->tempo, 5000000);
    EXPECT_EQ(snd_seq_slot(access, 0)->step, 32767);
    SsSeqClose(access);

    // Delta times are kept in tenths of a unit, so a long one could overflow an int32. The longest
    // is 0x0FFFFFFF = 268435455 units, whose tenths pass 2147483647, and it is held at 0x3FFFFFFF
    // = 1073741823. The last exact value is 107374182 units, as one unit more would give
    // 1073741830.
    struct {
        const char* shows;
        bytes first_delta;
        int32_t tenths;
    } cases[] = {
        {"the longest delta time, clamped", {0xFF, 0xFF, 0xFF, 0x7F}, 0x3FFFFFFF},
        {"three bytes, exact", {0xFF, 0xFF, 0x7F}, 0x1FFFFF * 10},
        {"the last one that is exact", {0xB3, 0x99, 0xCC, 0x66}, 107374182 * 10},
    };
    for (const auto& c : cases) {
        bytes events = c.first_delta;
        events.insert(events.end(), {0xFF, 0x2F, 0x00});
        const bytes long_delta = seq_file(480, 500000, events);
        access = SsSeqOpen(long_delta.data(), 0, (uint32_t)long_delta.size());
        ASSERT_GE(access, 0) << c.shows;
        EXPECT_EQ(snd_seq_slot(access, 0)->first_delta, c.tenths) << c.shows;
        SsSeqClose(access);
    }
}

// The same data may be opened more than once, each time under the lowest free number. With the
// table full an open is refused, and closing 1 frees just that number while 0 and 2 stay open.
TEST_F(SndSeq, ATableOfThreeRowsHasThreeAccessNumbers) {
    SsSetTableSize(nullptr, 3, 4);
    bytes seq = seq_file(480, 500000, quarter_note);
    for (int i = 0; i < 3; i++) EXPECT_EQ(SsSeqOpen(seq.data(), 0, (uint32_t)seq.size()), i);
    EXPECT_EQ(SsSeqOpen(seq.data(), 0, (uint32_t)seq.size()), -1);
    SsSeqClose(1);
    EXPECT_EQ(SsSeqOpen(seq.data(), 0, (uint32_t)seq.size()), 1);
}

// A fall of 20 over 4 ticks is 5 a tick, so 127 goes to 122, 117, 112 and 107 and then stays
// there. The note's delta time of 1920 units lasts 120 ticks, so the sequence plays throughout.
TEST_F(SndSeq, DecrescendoLowersTheVolumeInWholeSteps) {
    bytes seq = seq_file(480, 500000, {0x00, 0x90, 60, 100, 0x8F, 0x00, 0xFF, 0x2F, 0x00});
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 1);
    snd_tick();
    SsSepSetDecrescendo(access, 0, 20, 4);
    std::vector<int> volumes;
    for (int i = 0; i < 6; i++) {
        snd_tick();
        int l, r;
        snd_seq_get_volume(access, 0, &l, &r);
        volumes.push_back(l);
    }
    EXPECT_EQ(volumes, std::vector<int>({122, 117, 112, 107, 107, 107}));
}

TEST_F(SndSeq, SetVolumeReachesVoicesAtOnceOnlyWhilePlainlyPlaying) {
    bytes seq = seq_file(480, 500000, {0x00, 0x90, 60, 100, 0x8F, 0x00, 0xFF, 0x2F, 0x00});
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 1);
    snd_tick();
    snd_tick();
    // Clearing the flags after the key-on has gone out means that a volume flag seen below can
    // only come from SsSeqSetVol().
    snd_lib.voice_regs[0].dirty = 0;
    SsSeqSetVol(access, 64, 64);
    EXPECT_EQ(snd_lib.voice_regs[0].dirty & SND_DIRTY_VOLUME, SND_DIRTY_VOLUME);
    // velocity 100 at channel volume 127: 100; x master, tone and program volumes of 127: 12900;
    // x 64 / 127 = 6500; squared / 16383 = 2578.
    EXPECT_EQ(snd_lib.voice_regs[0].left, 2578);

    SsSepSetDecrescendo(access, 0, 0, 0); // sets the decrescendo flag: no longer plainly playing
    snd_lib.voice_regs[0].dirty = 0;
    SsSeqSetVol(access, 100, 100);
    // The voice's registers are left alone although the sequence takes the new volume, as the
    // check for 100 below shows.
    EXPECT_EQ(snd_lib.voice_regs[0].dirty, 0);
    int l, r;
    snd_seq_get_volume(access, 0, &l, &r);
    EXPECT_EQ(l, 100);
}

TEST_F(SndSeq, ControllersSetReverbTypeAndDepth) {
    // NRPN 15 = 3 (reverb type), NRPN 16 = 64 (depth), each as CC 99, CC 98, CC 6.
    bytes seq = seq_file(480, 500000, {0x00, 0xB0, 99, 0, 0x00, 98, 15, 0x00, 6, 3, 0x00, 99, 0, 0x00, 98, 16,
                                       0x00, 6, 64, 0x8F, 0x00, 0xFF, 0x2F, 0x00});
    // After the one 0xB0 the controllers run on without a status byte, and their delta times are
    // all 0, so a single tick reads the six of them.
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 1);
    snd_tick();
    EXPECT_EQ(spu_read_register(SPU_REV_BASE), 0xF6F8);
    EXPECT_EQ(spu_read_register(SPU_REVERB_SET), 0x00B1);
    // 64 x 32767 / 127 = 16512: depth 127 gives the register's full 32767.
    EXPECT_EQ(spu_read_register(SPU_RVOL_L), 64 * 32767 / 127);
    EXPECT_EQ(spu_read_register(SPU_RVOL_R), 64 * 32767 / 127);
    EXPECT_EQ(snd_seq_slot(access, 0)->nrpn_state, 0);
}

TEST_F(SndSeq, LoopControllersRepeatTheMarkedPart) {
    // Loop start (CC 99 = 20), count 2 (CC 6), a note, loop end (CC 99 = 30) after 10 units.
    bytes seq = seq_file(480, 500000, {0x00, 0xB0, 99, 20, 0x00, 6, 2, 0x00, 0x90, 60, 100, 0x0A, 0xB0, 99, 30,
                                       0x00, 0xFF, 0x2F, 0x00});
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 1);
    const snd_sequence* s = snd_seq_slot(access, 0);
    // The step of 160 tenths outlasts the 100 between the note and the loop end. The first loop
    // end is passed with 60 tenths to spare, so reading jumps back, keys the note again and then
    // waits 40 tenths for the second loop end.
    snd_tick();
    EXPECT_EQ(s->loop_active, 1);
    EXPECT_EQ(s->loop_count, 1); // one pass back already in the first tick
    EXPECT_EQ(snd_lib.voices[0].owner, access);
    EXPECT_EQ(snd_lib.voices[1].owner, access); // the note came twice: two voices
    snd_tick();
    EXPECT_EQ(s->flags, 0u); // the second loop end fell through to the end of the track
    EXPECT_EQ(s->loop_active, 0);
}

TEST_F(SndSeq, EndlessLoopCountJumpsBackAtOnce) {
    // Loop count 127: at the loop end reading goes straight back to the loop start.
    bytes seq = seq_file(480, 500000, {0x00, 0xB0, 99, 20, 0x00, 6, 127, 0x00, 0x90, 60, 100, 0x8F, 0x00, 0xB0,
                                       99, 30, 0x05, 0xFF, 0x2F, 0x00});
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 1);
    // The loop end comes 1920 units after the note, which is 120 ticks, so 200 ticks cross it
    // once. If the jump failed, the end of track 5 units later would stop the sequence; the count
    // stays 127 because an endless loop is not counted down.
    for (int t = 0; t < 200; t++) snd_tick();
    const snd_sequence* s = snd_seq_slot(access, 0);
    EXPECT_EQ(s->flags & SND_SEQ_PLAYING, SND_SEQ_PLAYING); // never reaches the end
    EXPECT_EQ(s->loop_count, 127);
}

TEST_F(SndSeq, StopKeysVoicesOffAndRewinds) {
    bytes seq = seq_file(480, 500000, {0x00, 0xC0, 0, 0x00, 0x90, 60, 100, 0x8F, 0x00, 0xFF, 0x2F, 0x00});
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 1);
    snd_tick();
    snd_tick();
    // Recording starts once the key-on has been written, so the key-off seen below belongs to the
    // stop.
    record_spu_writes();
    SsSeqStop(access);
    // The stop is a request that the next tick carries out: it writes the key-off for voice 0,
    // clears the flags and sets the position and the wait back to the first delta time.
    snd_tick();
    EXPECT_EQ(last_write(SPU_KOFF_LO), 1);
    const snd_sequence* s = snd_seq_slot(access, 0);
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(s->read, s->data_start);
    EXPECT_EQ(s->remaining, s->first_delta);
}

TEST_F(SndSeq, TickModesAndStart) {
    SsSetTickMode(4);
    EXPECT_EQ(snd_lib.tick_rate, 50);
    EXPECT_EQ(snd_lib.no_tick, 0);
    EXPECT_EQ(SsStart(), 1);
    // The 0x1000 bit selects no ticking at the vertical blank and leaves the rate to the low bits,
    // here 240.
    SsSetTickMode(0x1000 | 2);
    EXPECT_EQ(snd_lib.tick_rate, 240);
    EXPECT_EQ(SsStart2(), 0);
    // Mode 0 takes its rate from the video mode, so the video mode has to be set first.
    SetVideoMode(1);
    SsSetTickMode(0);
    EXPECT_EQ(snd_lib.tick_rate, 50); // the video mode: PAL
    SetVideoMode(0);
    SsSetTickMode(5);
    EXPECT_EQ(snd_lib.tick_rate, 60);
    SetVideoMode(1);
}

TEST_F(SndSeq, VsyncTickRunsOnlyAfterSsStartWithoutTheNoTickFlag) {
    bytes seq = seq_file(480, 500000, quarter_note);
    int access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
    SsSeqPlay(access, 1, 1);
    // Nothing is read while the no-tick flag is set, even though the sequence has been told to
    // play. The tests' own snd_tick() calls do not pass through this check.
    snd_vsync_tick(); // no-tick mode from the fixture: nothing happens
    EXPECT_EQ(snd_seq_slot(access, 0)->read, snd_seq_slot(access, 0)->data_start);
    SsSetTickMode(1);
    SsStart();
    snd_vsync_tick();
    EXPECT_NE(snd_seq_slot(access, 0)->read, snd_seq_slot(access, 0)->data_start);
}

// Uses no fixture, because the set-up itself is under test. Recording starts after both resets, so
// the first entries in the list are the first writes of SsInit(): the volume and the control
// register go to 0 before anything is set.
TEST(SndSeqSetup, SsInitWritesTheSpuSetUp) {
    spu_reset();
    snd_reset();
    record_spu_writes();
    SsInit();
    spu_set_write_hook(nullptr);
    EXPECT_EQ(spu_read_register(SPU_MVOL_L), 0x3FFF);
    EXPECT_EQ(spu_read_register(SPU_SPUCNT), 0xC000);
    EXPECT_EQ(spu_read_register(SPU_REV_BASE), 0xFFFE);
    EXPECT_EQ(snd_lib.voice_count, 24);
    EXPECT_EQ(snd_lib.tick_rate, 60);
    EXPECT_EQ(spu_ram()[0x1000], 0x07); // the FIFO's eight words of 0x0707
    EXPECT_EQ(spu_ram()[0x100F], 0x07);
    const auto& w = spu_writes();
    // The fatal check keeps the indexing up to w[5] within the list.
    ASSERT_GE(w.size(), 6u);
    EXPECT_EQ(w[0], std::make_pair((uint32_t)SPU_MVOL_L, 0u));
    EXPECT_EQ(w[2], std::make_pair((uint32_t)SPU_SPUCNT, 0u));
    EXPECT_EQ(w[5], std::make_pair((uint32_t)SPU_XFER_CTRL, 4u));
    // An entry at 0xFFFF is no register but a block sent to sound RAM, with its byte count as the
    // value; the sum is therefore the number of bytes cleared.
    int64_t cleared = 0;
    for (auto& x : w)
        if (x.first == 0xFFFF) cleared += x.second;
    EXPECT_EQ(cleared, 0x18040); // the work area of reverb preset 7
}

}} // namespace
