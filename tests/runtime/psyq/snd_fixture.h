// A synthetic VAB sound bank and a recorder of SPU register writes, for the sound library's
// tests: banks, voices and the sequencer.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/libspu.h"
#include "runtime/spu/spu_core.h"

struct tone_desc {
    uint8_t priority = 5, mode = 0, volume = 127, pan = 64, centre = 60, fine = 0, min = 0, max = 127;
    uint8_t bend_down = 2, bend_up = 2;
    uint16_t adsr1 = 0x80FF, adsr2 = 0x5FC0, vag = 1;
};

// A VAB with a 128-program table; program p has the given tones; VAG k is sizes[k] x 8 bytes.
struct vab_builder {
    std::vector<uint8_t> bytes;
    int programs;

    vab_builder(const std::vector<std::vector<tone_desc>>& tones, const std::vector<uint16_t>& sizes,
                uint8_t master = 127) {
        programs = (int)tones.size();
        bytes.assign(32 + 128 * 16 + programs * 512 + sizes.size() * 2, 0);
        memcpy(bytes.data(), "pBAV", 4);
        bytes[4] = 7; // version 7: 128 programs, sizes in 8-byte units
        bytes[18] = (uint8_t)programs;
        bytes[22] = (uint8_t)(sizes.size() - 1);
        bytes[24] = master;
        for (int p = 0; p < programs; p++) {
            uint8_t* prog = &bytes[32 + 16 * p];
            prog[0] = (uint8_t)tones[p].size();
            prog[1] = 127;
            prog[4] = 64;
            for (size_t t = 0; t < tones[p].size(); t++) {
                const tone_desc& d = tones[p][t];
                uint8_t* tone = &bytes[32 + 128 * 16 + (p * 16 + t) * 32];
                tone[0] = d.priority;
                tone[1] = d.mode;
                tone[2] = d.volume;
                tone[3] = d.pan;
                tone[4] = d.centre;
                tone[5] = d.fine;
                tone[6] = d.min;
                tone[7] = d.max;
                tone[12] = d.bend_down;
                tone[13] = d.bend_up;
                tone[16] = (uint8_t)d.adsr1;
                tone[17] = (uint8_t)(d.adsr1 >> 8);
                tone[18] = (uint8_t)d.adsr2;
                tone[19] = (uint8_t)(d.adsr2 >> 8);
                tone[22] = (uint8_t)d.vag;
            }
        }
        uint8_t* table = &bytes[32 + 128 * 16 + programs * 512];
        for (size_t i = 0; i < sizes.size(); i++) {
            table[2 * i] = (uint8_t)sizes[i];
            table[2 * i + 1] = (uint8_t)(sizes[i] >> 8);
        }
    }
};

// The bytes a caller holds of a whole bank's head: the header and all of its tables.
inline uint32_t head_bytes(const vab_builder& vab) { return (uint32_t)vab.bytes.size(); }

// Register writes (offset, value) seen by the SPU hook; transfers are kept as (0xFFFF, bytes).
inline std::vector<std::pair<uint32_t, uint32_t>>& spu_writes() {
    static std::vector<std::pair<uint32_t, uint32_t>> writes;
    return writes;
}

inline void record_spu_writes() {
    spu_writes().clear();
    spu_set_write_hook([](uint32_t a, uint16_t v, const uint16_t* d, int32_t n) {
        spu_writes().push_back(d ? std::make_pair(0xFFFFu, (uint32_t)(2 * n)) : std::make_pair(a, (uint32_t)v));
    });
}

// The value last written to a register since recording began, or -1.
inline int64_t last_write(uint32_t offset) {
    int64_t v = -1;
    for (auto& w : spu_writes())
        if (w.first == offset) v = w.second;
    return v;
}

// The sound library after SsInit, a 4 x 4 table, the game's own tick (no vsync tick), and a
// bank loaded as VAB 0 at 0x1010.
inline int open_bank(const vab_builder& vab, std::vector<uint8_t>* body) {
    body->assign(0, 0);
    const uint8_t* h = vab.bytes.data();
    int vags = h[22];
    size_t size = 0;
    const uint8_t* table = h + 32 + 128 * 16 + vab.programs * 512;
    for (int i = 0; i <= vags; i++) size += (size_t)(table[2 * i] | table[2 * i + 1] << 8) * 8;
    for (size_t i = 0; i < size; i++) body->push_back((uint8_t)(i * 7));
    int id = SsVabOpenHeadSticky(h, -1, 0x1010, (uint32_t)vab.bytes.size());
    if (id < 0) return id;
    if (SsVabTransBody(body->data(), id, (uint32_t)body->size()) != id) return -1;
    while (!SsVabTransCompleted(1)) {
    }
    return id;
}

inline void start_library() {
    spu_set_write_hook(nullptr);
    spu_reset();
    snd_reset();
    SsInit();
    SsSetTableSize(nullptr, 4, 4);
    SsSetTickMode(0x1000 | 60);
    SsStart();
}
