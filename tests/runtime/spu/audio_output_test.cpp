// The audio output: frames per vsync, the WAV file and its size cap, and the pacing of the
// stream queue against a fake stream.
#include "runtime/spu/audio_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/tick.h"
#include "runtime/spu/spu_core.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

struct rate_case {
    const char* what;
    int64_t rate;
    std::vector<int32_t> first;
};

TEST(AudioOutput, EachVsyncYieldsItsShareOf44100Frames) {
    const std::vector<rate_case> cases = {
        {"50 Hz: 882 every vsync", 50, {882, 882, 882}},
        {"60 Hz: 735 every vsync", 60, {735, 735, 735}},
        {"59 Hz alternates", 59, {747, 747, 748, 747}},
        {"1 Hz: the whole second", 1, {44100}},
    };
    for (const rate_case& c : cases) {
        int64_t total = 0;
        for (size_t v = 0; v < c.first.size(); v++) {
            EXPECT_EQ(audio_vsync_frames((int64_t)v, c.rate), c.first[v]) << c.what << " vsync " << v;
            total += audio_vsync_frames((int64_t)v, c.rate);
        }
        EXPECT_EQ(total, (int64_t)c.first.size() * 44100 / c.rate) << c.what;
    }
    int64_t total = 0;
    for (int64_t v = 0; v < 1000; v++) total += audio_vsync_frames(v, 59);
    EXPECT_EQ(total, 1000 * 44100 / 59);
}

TEST(AudioOutput, WavHeaderHoldsTheFormatAndSizes) {
    uint8_t h[44];
    audio_wav_header(h, 0x01020304);
    const uint8_t expected[44] = {'R', 'I', 'F', 'F', 0x28, 0x03, 0x02, 0x01, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16,  0,   0,   0,   1,    0,    2,    0,    0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                                  4,   0,   16,  0,   'd',  'a',  't',  'a',  4,    3,    2, 1};
    EXPECT_EQ(std::vector<uint8_t>(h, h + 44), std::vector<uint8_t>(expected, expected + 44));
}

TEST(AudioOutput, WavSizeStopsAtThe32BitLimit) {
    EXPECT_TRUE(audio_wav_fits(0, 882));
    EXPECT_TRUE(audio_wav_fits(AUDIO_WAV_MAX_DATA - 4 * 882, 882));
    EXPECT_FALSE(audio_wav_fits(AUDIO_WAV_MAX_DATA - 4 * 882 + 1, 882));
    EXPECT_FALSE(audio_wav_fits(AUDIO_WAV_MAX_DATA, 1));
}

// A CD frame pattern that makes the SPU's output non-zero and known.
void feed_cd() {
    spu_reset();
    spu_write_register(SPU_CDVOL_L, 0x7FFF);
    spu_write_register(SPU_CDVOL_R, 0x4000);
    spu_write_register(SPU_MVOL_L, 0x3FFF);
    spu_write_register(SPU_MVOL_R, 0x3FFF);
    spu_write_register(SPU_SPUCNT, 0xC001);
    std::vector<int16_t> cd(2 * 3000);
    for (size_t i = 0; i < cd.size(); i++) cd[i] = (int16_t)(i * 97);
    spu_cd_audio_push(cd.data(), 3000);
}

TEST(AudioOutput, WavFileHoldsEveryMixedFrame) {
    std::string path = make_scratch_dir() + "/out.wav";
    port_rate = 60;
    feed_cd();
    ASSERT_TRUE(audio_wav_check(path.c_str()));
    ASSERT_TRUE(audio_wav_open(0));
    for (uint32_t i = 1; i <= 3; i++) {
        audio_on_vsync();
        // Written at its path as it goes: after every vsync the file is a WAV of what it holds.
        const std::vector<uint8_t> so_far = read_file_bytes(path);
        ASSERT_EQ(so_far.size(), 44 + i * 735 * 4);
        uint8_t header[44];
        audio_wav_header(header, i * 735 * 4);
        EXPECT_EQ(std::vector<uint8_t>(so_far.begin(), so_far.begin() + 44), std::vector<uint8_t>(header, header + 44));
    }
    EXPECT_EQ(audio_vsync_count(), 3);
    audio_finish();
    port_rate = 50;

    std::vector<uint8_t> wav = read_file_bytes(path);
    const uint32_t data = 3 * 735 * 4;
    ASSERT_EQ(wav.size(), 44 + data);
    uint8_t header[44];
    audio_wav_header(header, data);
    EXPECT_EQ(std::vector<uint8_t>(wav.begin(), wav.begin() + 44), std::vector<uint8_t>(header, header + 44));

    feed_cd();
    std::vector<int16_t> expected(2 * 3 * 735);
    spu_mix(expected.data(), 3 * 735);
    for (size_t i = 0; i < expected.size(); i++) {
        int16_t got = (int16_t)(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
        ASSERT_EQ(got, expected[i]) << "sample " << i;
    }
    EXPECT_NE(expected[2 * 100], 0);
}

struct fake_stream {
    int32_t queued;          // bytes the device has not played yet
    int64_t put_bytes;       // bytes queued in all
    int32_t puts;
    int32_t clears;
    std::vector<float> ratios;
    int32_t paused;
};

const audio_stream_ops fake_ops = {
    [](void* s) { return ((fake_stream*)s)->queued; },
    [](void* s, const void*, int32_t bytes) {
        fake_stream* f = (fake_stream*)s;
        f->put_bytes += bytes;
        f->queued += bytes;
        f->puts++;
        return 1;
    },
    [](void* s) {
        ((fake_stream*)s)->queued = 0;
        ((fake_stream*)s)->clears++;
    },
    [](void* s, float ratio) { ((fake_stream*)s)->ratios.push_back(ratio); },
    [](void* s, int32_t paused) { ((fake_stream*)s)->paused = paused; },
    [](void*) {},
    []() { return "fake"; },
};

class AudioPacing : public ::testing::Test {
protected:
    fake_stream fake = {};
    void SetUp() override {
        // The output as at start-up: an earlier test may have left it muted (the settings' mute,
        // the fast-forward mod) or counting.
        audio_finish();
        port_rate = 50;
        spu_reset();
        audio_wav_open(0);
        audio_attach_stream(&fake_ops, &fake, 1024);
    }
    void TearDown() override { audio_finish(); }
    // One vsync with the device queue at q frames before it.
    void vsync_at(int32_t q) {
        fake.queued = 4 * q;
        audio_on_vsync();
    }
    audio_counts counts() {
        audio_counts c;
        audio_run_counts(&c);
        return c;
    }
};

TEST_F(AudioPacing, LevelsFollowThePeriodAndTheVsyncShare) {
    audio_counts c = counts();
    EXPECT_EQ(c.target, 1024 + 2 * 882);
    EXPECT_EQ(c.drop_above, 1024 + 5 * 882);
}

TEST_F(AudioPacing, AnEmptyQueueAtTheStartGetsTheTargetOfSilenceUncounted) {
    vsync_at(0);
    EXPECT_EQ(fake.put_bytes, 4 * (2788 + 882));
    EXPECT_EQ(fake.puts, 2 + 1); // 2788 frames of silence in pieces of at most 2048, then the frames
    EXPECT_EQ(counts().refills, 0);
}

TEST_F(AudioPacing, ADryQueueLaterIsRefilledAndCounted) {
    vsync_at(2788);
    vsync_at(0);
    audio_counts c = counts();
    EXPECT_EQ(c.refills, 1);
    EXPECT_EQ(c.silence_frames, 2788);
    EXPECT_EQ(fake.put_bytes, 4 * (882 + 2788 + 882));
}

TEST_F(AudioPacing, ALongQueueDropsTheVsyncsFrames) {
    vsync_at(2788);
    vsync_at(1024 + 5 * 882 + 1);
    audio_counts c = counts();
    EXPECT_EQ(c.drops, 1);
    EXPECT_EQ(c.dropped_frames, 882);
    EXPECT_EQ(fake.put_bytes, 4 * 882);
}

TEST_F(AudioPacing, RatioSpeedsUpAboveTheBandAndRelaxesBelowTheTarget) {
    int vsyncs = 0;
    while (audio_ratio_state() != 1 && vsyncs < 500) {
        vsync_at(5000); // above band high (3670), below the drop threshold
        vsyncs++;
    }
    ASSERT_EQ(audio_ratio_state(), 1);
    ASSERT_FALSE(fake.ratios.empty());
    EXPECT_FLOAT_EQ(fake.ratios.back(), 1.002f);
    // Back inside the band but above the target: the faster rate holds.
    vsync_at(3000);
    EXPECT_EQ(audio_ratio_state(), 1);
    while (audio_ratio_state() == 1 && vsyncs < 1000) {
        vsync_at(2000); // below the target, above band low
        vsyncs++;
    }
    EXPECT_EQ(audio_ratio_state(), 0);
    EXPECT_FLOAT_EQ(fake.ratios.back(), 1.0f);
    EXPECT_EQ(counts().ratio_changes, 2);
}

TEST_F(AudioPacing, MutedVsyncsQueueNothingAndUnmutingStartsWithSilence) {
    vsync_at(2788);
    audio_set_fast_forward(1);
    EXPECT_EQ(fake.clears, 1);
    int64_t before = fake.put_bytes;
    vsync_at(0);
    vsync_at(0);
    EXPECT_EQ(fake.put_bytes, before);
    EXPECT_EQ(counts().muted_vsyncs, 2);
    audio_set_fast_forward(0);
    EXPECT_EQ(fake.clears, 2);
    vsync_at(0);
    EXPECT_EQ(fake.put_bytes, before + 4 * (2788 + 882));
    EXPECT_EQ(counts().refills, 0); // not primed again yet: uncounted
}

TEST(AudioDevice, SdlsDummyDriverServesTheStream) {
    scoped_env driver("SDL_AUDIO_DRIVER", "dummy");
    const int64_t rate = port_rate;
    port_rate = 50;
    spu_reset();
    audio_wav_open(1);
    audio_counts c;
    audio_run_counts(&c);
    EXPECT_GT(c.target, 2 * 882); // a device period plus two vsyncs
    for (int i = 0; i < 5; i++) audio_on_vsync();
    EXPECT_EQ(audio_vsync_count(), 5);
    audio_finish();
    port_rate = rate;
}

// A window started with --mute opens no device; unmuting in the menu opens it, also while the
// fast-forward mute is on: muted until fast-forward ends, then heard.
TEST(AudioDevice, UnmutingDuringFastForwardOpensTheDeviceHeardWhenItEnds) {
    scoped_env driver("SDL_AUDIO_DRIVER", "dummy");
    const int64_t rate = port_rate;
    const int window = port_window_open;
    port_rate = 50;
    port_window_open = 1;
    spu_reset();
    audio_finish();
    ASSERT_TRUE(audio_wav_open(0));
    audio_apply_settings(1);
    audio_set_fast_forward(1);
    audio_apply_settings(0);
    audio_counts c;
    audio_run_counts(&c);
    EXPECT_GT(c.target, 2 * 882) << "the device opened";
    audio_on_vsync();
    audio_set_fast_forward(0);
    for (int i = 0; i < 3; i++) audio_on_vsync();
    audio_run_counts(&c);
    EXPECT_EQ(c.muted_vsyncs, 1) << "muted while fast-forward ran, heard after it";
    audio_finish();
    port_window_open = window;
    port_rate = rate;
}

TEST(AudioProgram, HeadlessRunWritesTheWavAndTheSpuTrace) {
    std::string dir = make_scratch_dir();
    program_run run = run_program(QLM_STANDIN_BINARY, {"--max-frames", "10", "--wav", dir + "/run.wav", "--spu-trace",
                                                       dir + "/run.trace"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_file_bytes(dir + "/run.wav").size(), 44u + 10u * 882u * 4u);
    std::string summary = "port: audio: --wav " + dir + "/run.wav: 10 vsyncs, 8820 frames (0.20 s)";
    EXPECT_EQ(count_lines_containing(run.err, summary), 1);
    std::vector<uint8_t> trace = read_file_bytes(dir + "/run.trace");
    std::string text(trace.begin(), trace.end());
    EXPECT_EQ(text.rfind("# quilmo spu trace v1\n# the PC port (port/), its frame as the tick\n", 0), 0u);
    EXPECT_NE(text.find("# ticks 10, writes "), std::string::npos);
}

TEST(AudioProgram, TheGamesSoundReachesTheWavAndTheTrace) {
    std::string dir = make_scratch_dir();
    program_run run = run_program(QLM_STANDIN_BINARY,
                                  {"--max-frames", "12", "--wav", dir + "/run.wav", "--spu-trace", dir + "/run.trace"},
                                  {"QLM_STANDIN_PLAN=2:sound"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<uint8_t> wav = read_file_bytes(dir + "/run.wav");
    ASSERT_EQ(wav.size(), 44u + 12u * 882u * 4u);
    int32_t peak = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
        int32_t v = (int16_t)(wav[i] | wav[i + 1] << 8);
        peak = v > peak ? v : (-v > peak ? -v : peak);
    }
    EXPECT_GT(peak, 1000); // the looping effect is heard
    std::vector<uint8_t> trace = read_file_bytes(dir + "/run.trace");
    std::string text(trace.begin(), trace.end());
    EXPECT_NE(text.find(" call SsInit()\n"), std::string::npos);
    EXPECT_NE(text.find(" call SsUtKeyOn(0, 0, 0, 60, 0, 127, 127)\n"), std::string::npos);
    EXPECT_NE(text.find(" d88 kon.lo 0001\n"), std::string::npos);
    EXPECT_NE(text.find(" c04 v00.pitch 1000\n"), std::string::npos);
}

// The block of that tag in a state file's bytes; empty when there is none.
std::vector<uint8_t> state_block_of(const std::vector<uint8_t>& file, const std::string& tag) {
    for (size_t at = 0; at < file.size();) {
        const size_t length = file[at];
        if (at + 1 + length + 8 > file.size()) break;
        const std::string name(file.begin() + (long)at + 1, file.begin() + (long)(at + 1 + length));
        uint64_t size;
        memcpy(&size, &file[at + 1 + length], 8);
        const size_t data = at + 1 + length + 8;
        if (size > file.size() - data) break;
        if (name == tag) return std::vector<uint8_t>(file.begin() + (long)data, file.begin() + (long)(data + size));
        at = data + size;
    }
    return {};
}

// The stand-in's sound: the looping effect from frame 2, a note into the reverb (its depth
// raised) that ends by itself at 30, the effect keyed off at 80, the note again at 120. The
// run with the mixer's shortcuts writes the WAV and the sound's state blocks of the run that
// mixes every voice and the reverb frame by frame.
TEST(AudioProgram, TheMixersShortcutsWriteTheWavAndStateOfTheFullMix) {
    struct outputs {
        std::vector<uint8_t> wav, state;
    };
    auto play = [](const char* full_mix) {
        const std::string dir = make_scratch_dir();
        const program_run run =
            run_program(QLM_STANDIN_BINARY,
                        {"--max-frames", "200", "--wav", dir + "/run.wav", "--save-state", "160:" + dir + "/run.state"},
                        {"QLM_STANDIN_PLAN=2:sound,30:sound:1,80:sound:2,120:sound:1",
                         std::string("QLM_PORT_SPU_FULL_MIX=") + full_mix});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        return outputs{read_file_bytes(dir + "/run.wav"), read_file_bytes(dir + "/run.state")};
    };
    const outputs full = play("1");
    const outputs quick = play("0");
    ASSERT_EQ(full.wav.size(), 44u + 200u * 882u * 4u);
    EXPECT_TRUE(quick.wav == full.wav) << "the WAV";
    for (const char* tag : {"spu", "snd", "sspu", "audio_vsync"}) {
        const std::vector<uint8_t> block = state_block_of(full.state, tag);
        ASSERT_FALSE(block.empty()) << tag;
        EXPECT_TRUE(state_block_of(quick.state, tag) == block) << "the state's block " << tag;
    }
    // What the run played: sound, two notes that ended, a reverb that wrote its work area.
    int32_t peak = 0;
    for (size_t i = 44; i + 1 < full.wav.size(); i += 2)
        peak = std::max(peak, std::abs((int16_t)(full.wav[i] | full.wav[i + 1] << 8)));
    EXPECT_GT(peak, 1000);
    const std::vector<uint8_t> spu = state_block_of(full.state, "spu");
    ASSERT_EQ(spu.size(), sizeof(spu_state));
    auto core = std::make_unique<spu_state>();
    memcpy((void*)core.get(), spu.data(), sizeof(spu_state));
    uint32_t ends = 0;
    for (const spu_voice& v : core->voices) ends += v.end_count;
    EXPECT_EQ(ends, 2u);
    const uint32_t work_area = 0xF6F8 * 8; // reverb type 3's
    EXPECT_NE(std::count(core->ram + work_area, core->ram + SPU_RAM_SIZE, 0), (long)(SPU_RAM_SIZE - work_area));
}

TEST_F(AudioPacing, PauseReachesTheStream) {
    audio_pause(1);
    EXPECT_EQ(fake.paused, 1);
    audio_pause(0);
    EXPECT_EQ(fake.paused, 0);
}

}} // namespace
