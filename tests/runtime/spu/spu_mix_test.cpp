// The mixer's shortcuts (silent voices stepped without being mixed, an idle reverb) against the
// general frame loop: each scenario runs from the same start once through spu_mix_reference
// and once through spu_mix, and every mix gives the same frames and leaves the same SPU record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/sha.h"
#include "runtime/psyq/snd_fixture.h"
#include "runtime/spu/spu_core.h"

namespace { namespace QLM_UNIT {

using mix_function = void (*)(int16_t* out, int32_t n);

// A scenario: its set-up, then for each step what happens before the step's mix and the
// frames mixed.
struct scenario {
    const char* what;
    int32_t steps;
    std::function<void()> set_up;
    std::function<int32_t(int32_t step)> step; // returns the frames to mix
};

struct mix_record {
    std::vector<std::vector<int16_t>> frames; // each mix's output
    std::vector<std::string> digests;         // the SPU record after each mix
    std::unique_ptr<spu_state> last;          // and the whole record after the last
};

std::string record_digest() {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, &spu_core, sizeof spu_core);
    uint8_t digest[20];
    sha1_final(&ctx, digest);
    char hex[41];
    sha1_hex(digest, hex);
    return hex;
}

mix_record play(const scenario& s, mix_function mix) {
    mix_record r;
    s.set_up();
    for (int32_t i = 0; i < s.steps; i++) {
        const int32_t n = s.step(i);
        std::vector<int16_t> out((size_t)(2 * n));
        mix(out.data(), n);
        r.frames.push_back(std::move(out));
        r.digests.push_back(record_digest());
    }
    r.last = std::make_unique<spu_state>(spu_core);
    spu_set_write_hook(nullptr);
    return r;
}

void expect_same_mix(const scenario& s) {
    const mix_record full = play(s, spu_mix_reference);
    const mix_record quick = play(s, spu_mix);
    for (int32_t i = 0; i < s.steps; i++) {
        ASSERT_EQ(quick.frames[(size_t)i], full.frames[(size_t)i]) << s.what << ": the frames of mix " << i;
        ASSERT_EQ(quick.digests[(size_t)i], full.digests[(size_t)i]) << s.what << ": the SPU record after mix " << i;
    }
    const uint8_t* a = (const uint8_t*)full.last.get();
    const uint8_t* b = (const uint8_t*)quick.last.get();
    for (size_t at = 0; at < sizeof(spu_state); at++) ASSERT_EQ(a[at], b[at]) << s.what << ": record byte " << at;
}

// ---- A sound bank played through the sound library, reverb on.

// Program 0: a tone into the reverb; program 1: a plain tone, panned left. The body's bytes
// (i x 7) make blocks of every filter, shift and flag: voices loop, end and walk on.
vab_builder reverb_bank() {
    tone_desc into_reverb;
    into_reverb.mode = 4;
    into_reverb.adsr2 = 0x5FC4; // a quick release
    tone_desc plain;
    plain.pan = 20;
    plain.vag = 2;
    return vab_builder({{into_reverb}, {plain}}, {0, 40, 24});
}

// A SEQ of notes on channels 0 (program 0) and 1 (program 1), each ended by a note off, then
// played again: at 120 bpm and 480 units a beat, 0x78 units are 15 ticks.
const std::vector<uint8_t> notes = {
    'p', 'Q', 'E', 'S', 0, 0, 0, 1, 0x01, 0xE0, 0x07, 0xA1, 0x20, 4, 2, // header: 480 units, 500000 us
    0x00, 0xC1, 1, 0x00, 0x90, 60, 100, 0x78, 0x91, 64, 90, 0x78, 0x90, 60, 0, 0x00, 0x90, 67, 127, 0x81, 0x70,
    0x91, 64, 0, 0x00, 0x90, 67, 0, 0x83, 0x60, 0x90, 72, 80, 0x78, 0x90, 72, 0, 0x00, 0xFF, 0x2F, 0x00};

// ---- Random register writes, sound RAM blocks and mix lengths, from a seed.

// Block addresses a voice starts at: a block that ends and repeats on itself, zeroed RAM, the
// capture buffers, blocks of random bytes and flags, and the reverb's work area.
const uint32_t start_addresses[] = {0x1000, 0x20000, 0x0800, 0x0C00, 0x3000, 0x3100, 0x3200, 0x7F000, 0x7FFF0};

struct random_spu {
    std::mt19937 rng;
    explicit random_spu(uint32_t seed) : rng(seed) {}
    uint32_t below(uint32_t n) { return (uint32_t)(rng() % n); }
    bool one_in(uint32_t n) { return below(n) == 0; }

    void write_block(uint32_t address, uint8_t flags) {
        uint16_t block[8];
        for (uint16_t& h : block) h = (uint16_t)rng();
        block[0] = (uint16_t)((block[0] & 0xFF00) >> 8 | flags << 8); // shift and filter, then the flags
        spu_write_register(SPU_XFER_ADDR, (uint16_t)(address / 8));
        spu_write_ram(block, 8);
    }

    void set_up() {
        spu_reset();
        // The library's set-up block at 0x1000 ends and repeats on itself; random blocks at
        // 0x3000 on and at 0x7F000, inside the work area of reverb preset 3.
        spu_write_register(SPU_XFER_ADDR, 0x1000 / 8);
        for (int i = 0; i < 8; i++) spu_write_register(SPU_XFER_FIFO, 0x0707);
        spu_write_register(SPU_SPUCNT, 0x10);
        for (uint32_t a = 0x3000; a < 0x3400; a += 16) write_block(a, (uint8_t)below(8));
        for (uint32_t a = 0x7F000; a < 0x7F100; a += 16) write_block(a, (uint8_t)below(8));
        const uint16_t preset3[32] = {0x00B1, 0x007F, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0,
                                      0x5280, 0x4EC0, 0x0904, 0x076B, 0x0824, 0x065F, 0x07A2, 0x0616,
                                      0x076C, 0x05ED, 0x05EC, 0x042E, 0x050F, 0x0305, 0x0462, 0x02B7,
                                      0x042F, 0x0265, 0x0264, 0x01B2, 0x0100, 0x0080, 0x8000, 0x8000};
        for (uint32_t i = 0; i < 32; i++) spu_write_register(SPU_REVERB_SET + 2 * i, preset3[i]);
        spu_write_register(SPU_REV_BASE, 0xF6F8);
        spu_write_register(SPU_RVOL_L, 0x3000);
        spu_write_register(SPU_RVOL_R, 0x2000);
        spu_write_register(SPU_MVOL_L, 0x3FFF);
        spu_write_register(SPU_MVOL_R, 0x3FFF);
        spu_write_register(SPU_CDVOL_L, 0x3000);
        spu_write_register(SPU_CDVOL_R, 0x3000);
        spu_write_register(SPU_SPUCNT, 0xC080);
    }

    void voice_registers(uint32_t n) {
        const uint32_t base = n * 16;
        spu_write_register(base + SPU_VOICE_ADDR, (uint16_t)(start_addresses[below(9)] / 8));
        spu_write_register(base + SPU_VOICE_PITCH, (uint16_t)(one_in(8) ? 0 : below(0x5000)));
        spu_write_register(base + SPU_VOICE_ADSR_LO, (uint16_t)(below(0x10000)));
        // Mostly a quick release, so that keyed-off voices fall silent within a mix or two.
        spu_write_register(base + SPU_VOICE_ADSR_HI, (uint16_t)((rng() & 0xFFE0) | (one_in(4) ? below(32) : below(4))));
        for (uint32_t side : {SPU_VOICE_VOL_L, SPU_VOICE_VOL_R}) {
            uint16_t v = (uint16_t)below(0x8000);
            if (one_in(6)) v = (uint16_t)(0x8000 | (rng() & 0x707F)); // a sweep
            spu_write_register(base + side, v);
        }
        if (one_in(6)) spu_write_register(base + SPU_VOICE_LOOP, (uint16_t)(start_addresses[below(9)] / 8));
    }

    int32_t step(int32_t) {
        const uint32_t actions = 1 + below(4);
        for (uint32_t a = 0; a < actions; a++) {
            switch (below(10)) {
            case 0:
            case 1: voice_registers(below(SPU_VOICES)); break;
            case 2: spu_write_register(below(2) ? SPU_KON_HI : SPU_KON_LO, (uint16_t)(rng() & rng())); break;
            case 3: spu_write_register(below(2) ? SPU_KOFF_HI : SPU_KOFF_LO, (uint16_t)rng()); break;
            case 4: {
                const uint32_t r[] = {SPU_PMON_LO, SPU_PMON_HI, SPU_NON_LO, SPU_NON_HI, SPU_EON_LO, SPU_EON_HI};
                spu_write_register(r[below(6)], (uint16_t)(rng() & rng()));
                break;
            }
            case 5: {
                // Reverb writes, CD into the reverb, CD on, noise rate; mostly switched on.
                uint16_t cnt = (uint16_t)((rng() & 0x3F85) | (one_in(5) ? 0 : 0xC000));
                spu_write_register(SPU_SPUCNT, cnt);
                break;
            }
            case 6: {
                const uint16_t bases[] = {0xF6F8, 0xFFFE, 0xE000, 0x0100};
                spu_write_register(SPU_REV_BASE, bases[below(4)]);
                break;
            }
            case 7: {
                const uint32_t at = one_in(2) ? 0x3000 + 16 * below(64) : start_addresses[below(9)];
                if (one_in(3)) {
                    const std::vector<uint16_t> zeros(8 * (1 + below(64)), 0);
                    spu_write_register(SPU_XFER_ADDR, (uint16_t)(at / 8));
                    spu_write_ram(zeros.data(), (int32_t)zeros.size());
                } else {
                    write_block(at, (uint8_t)below(8));
                }
                break;
            }
            case 8: {
                std::vector<int16_t> cd(2 * (size_t)below(2000));
                const bool silent = one_in(2);
                for (int16_t& s : cd) s = silent ? 0 : (int16_t)rng();
                spu_cd_audio_push(cd.data(), (int32_t)cd.size() / 2);
                break;
            }
            default: {
                const uint32_t side = below(2) ? SPU_MVOL_L : SPU_MVOL_R;
                spu_write_register(side, (uint16_t)(one_in(3) ? 0x8000 | (rng() & 0x707F) : below(0x8000)));
                break;
            }
            }
        }
        const int32_t lengths[] = {1, 2, 37, 735, 882, 882, 882, 1500};
        return lengths[below(8)];
    }
};

TEST(SpuMix, ABanksNotesWithReverbMixAsTheGeneralLoopDoes) {
    const vab_builder bank = reverb_bank();
    std::vector<uint8_t> body;
    scenario s = {"a bank's notes starting and ending, reverb on", 400,
                  [&] {
                      start_library();
                      SsUtSetReverbType(-3);
                      SsUtSetReverbDepth(80, 60);
                      SsUtReverbOn();
                      ASSERT_EQ(open_bank(bank, &body), 0);
                      const int access = SsSeqOpen(notes.data(), 0, (uint32_t)notes.size());
                      ASSERT_EQ(access, 0);
                      SsSeqPlay(access, 1, 3);
                  },
                  [](int32_t step) {
                      // Effects on top of the sequence: one into the reverb, one keyed off again.
                      if (step == 5 || step == 90) SsUtKeyOn(0, 0, 0, 48, 0, 127, 100);
                      if (step == 20) SsUtKeyOn(0, 1, 0, 55, 0, 90, 127);
                      if (step == 60) SsUtKeyOffV(0);
                      snd_tick();
                      return 882;
                  }};
    expect_same_mix(s);
    snd_reset(); // the library lets go of the bank before it goes
}

TEST(SpuMix, RandomRegistersRamAndMixLengthsMixAsTheGeneralLoopDoes) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        random_spu random(seed);
        scenario s = {"random writes", 300,
                      [&] {
                          random = random_spu(seed);
                          random.set_up();
                      },
                      [&](int32_t step) { return random.step(step); }};
        SCOPED_TRACE("seed " + std::to_string(seed));
        expect_same_mix(s);
    }
}

// Silent voices on a block that ends and repeats on itself, with and without its repeat flag,
// and on zeroed RAM; the reverb's rings and work area all zero: mix after mix of silence, which
// also overwrites what the capture buffers held from CD audio before.
TEST(SpuMix, SilentVoicesAndAnIdleReverbStepAsTheGeneralLoopDoes) {
    struct row {
        const char* what;
        uint8_t flags;       // of the block at 0x2000
        uint16_t adsr2;      // release rate and mode
        uint16_t volume;     // left and right, bit 15 a sweep
        uint16_t pmon;       // of voices 0 to 15
        uint16_t main_volume; // bit 15 a sweep
        int32_t cd_frames;   // of CD audio queued at the start
    };
    const row rows[] = {
        {"a block that loops on itself", 7, 0x0005, 0x3FFF, 0, 0x3FFF, 0},
        {"a block that ends without its repeat flag, at itself", 5, 0x0025, 0x2000, 0, 0x3FFF, 0},
        {"zeroed RAM walked block by block", 0, 0x000F, 0x1000, 0, 0x3FFF, 0},
        {"volume sweeps and modulated pitch", 7, 0x0000, 0xC045, 0xAAAA, 0x3FFF, 0},
        {"CD audio, then silence; main volume sweeps", 7, 0x0005, 0x3FFF, 0, 0xC03F, 3000},
    };
    for (const row& r : rows) {
        scenario s = {r.what, 40,
                      [&] {
                          spu_reset();
                          const uint16_t block[8] = {(uint16_t)(0x24 | r.flags << 8), 0x1234, 0x5678, 0x9ABC,
                                                     0xDEF0, 0x1357, 0x2468, 0x369C};
                          spu_write_register(SPU_XFER_ADDR, 0x2000 / 8);
                          spu_write_ram(block, 8);
                          spu_write_register(SPU_REV_BASE, 0xF6F8);
                          spu_write_register(SPU_REVERB_SET + 2 * 30, 0x8000);
                          spu_write_register(SPU_REVERB_SET + 2 * 31, 0x8000);
                          spu_write_register(SPU_SPUCNT, 0xC081);
                          spu_write_register(SPU_EON_LO, 0xFFFF);
                          spu_write_register(SPU_PMON_LO, r.pmon);
                          for (uint32_t n = 0; n < SPU_VOICES; n++) {
                              spu_write_register(n * 16 + SPU_VOICE_ADDR, (uint16_t)((r.flags ? 0x2000 : 0x20000) / 8));
                              spu_write_register(n * 16 + SPU_VOICE_PITCH, (uint16_t)(0x400 + 0x2A0 * n));
                              spu_write_register(n * 16 + SPU_VOICE_ADSR_LO, 0x7F00);
                              spu_write_register(n * 16 + SPU_VOICE_ADSR_HI, r.adsr2);
                              spu_write_register(n * 16 + SPU_VOICE_VOL_L, r.volume);
                              spu_write_register(n * 16 + SPU_VOICE_VOL_R, r.volume);
                          }
                          spu_write_register(SPU_KON_LO, 0xFFFF);
                          spu_write_register(SPU_KON_HI, 0xFF);
                          spu_write_register(SPU_MVOL_L, r.main_volume);
                          spu_write_register(SPU_MVOL_R, r.main_volume);
                          spu_write_register(SPU_CDVOL_L, 0x4000);
                          spu_write_register(SPU_CDVOL_R, 0x4000);
                          std::vector<int16_t> cd(2 * (size_t)r.cd_frames);
                          for (size_t i = 0; i < cd.size(); i++) cd[i] = (int16_t)(i * 7919);
                          spu_cd_audio_push(cd.data(), r.cd_frames);
                      },
                      [](int32_t step) {
                          if (step == 2) {
                              spu_write_register(SPU_KOFF_LO, 0xFFFF);
                              spu_write_register(SPU_KOFF_HI, 0xFF);
                          }
                          return step % 3 ? 882 : 735;
                      }};
        expect_same_mix(s);
    }
}

}} // namespace
