// The stand-in game's sound: the real game's sound set-up order, one small bank built in the
// game's data, a looping effect keyed on, and the library tick from the vsync callback; later
// a note into the reverb that ends by itself, and the looping effect keyed off.
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/libspu.h"
#include "standin_game.h"

namespace {

// VAB: header (32), 128 programs (2048), one program's 16 tones (512), VAG sizes (3 x u16).
constexpr int bank_size = 32 + 2048 + 512 + 6;
GAME_BSS(main) uint8_t bank[bank_size];
GAME_BSS(main) uint8_t body[64];
GAME_BSS(main) uint8_t table[1024];
GAME_BSS(main) int32_t sound_started;

void build_bank() {
    memcpy(bank, "pBAV", 4);
    bank[4] = 7;    // version: 128 programs, sizes in 8-byte units
    bank[18] = 1;   // programs
    bank[22] = 2;   // VAGs
    bank[24] = 127; // master volume
    uint8_t* program = bank + 32;
    program[0] = 2;
    program[1] = 127;
    program[4] = 64;
    uint8_t* tone = bank + 32 + 2048;
    // Priority, mode, volume, pan, centre note, fine tune, note range, bend ranges, ADSR, VAG 1.
    const uint8_t attributes[24] = {5, 0, 127, 64, 60, 0, 0, 127, 0, 0, 0, 0,
                                    2, 2, 0, 0, 0xFF, 0x80, 0xC0, 0x5F, 0, 0, 1, 0};
    memcpy(tone, attributes, sizeof attributes);
    // Tone 1: the same into the reverb (mode bit 2) on VAG 2, a note a fifth up.
    memcpy(tone + 32, attributes, sizeof attributes);
    tone[32 + 1] = 4;
    tone[32 + 22] = 2;
    bank[32 + 2048 + 512 + 2] = 4; // VAG 1: 32 bytes
    bank[32 + 2048 + 512 + 4] = 4; // VAG 2: 32 bytes
    // VAG 1: two ADPCM blocks of a square wave; the second ends and repeats from the first.
    // VAG 2: the same wave once, its second block ending without a repeat.
    for (int b = 0; b < 4; b++) {
        uint8_t* block = body + 16 * b;
        block[0] = 0x02; // shift 2, filter 0
        const uint8_t flags[4] = {4, 3, 0, 1};
        block[1] = flags[b];
        for (int i = 2; i < 16; i++) block[i] = i < 9 ? 0x33 : 0xDD;
    }
}

} // namespace

void standin_sound(int32_t what) {
    if (sound_started) {
        if (what == STANDIN_SOUND_REVERB_NOTE) {
            SsUtSetReverbDepth(64, 64);
            SsUtKeyOn(0, 0, 1, 67, 0, 127, 127);
        }
        if (what == STANDIN_SOUND_KEY_OFF) SsUtKeyOffV(0);
        return;
    }
    build_bank();
    SsInit();
    SsSetTableSize(table, 6, 16);
    SsSetTickMode(0x1000);
    SsStart2();
    SsSetMVol(127, 127);
    SsSetSerialAttr(0, 0, 1);
    SsSetSerialVol(0, 127, 127);
    SsUtSetReverbType(3);
    SsUtSetReverbDepth(0, 0);
    SsUtReverbOn();
    int32_t id = SsVabOpenHeadSticky(bank, -1, 0x1010, sizeof bank);
    SsVabTransBody(body, id, sizeof body);
    while (!SsVabTransCompleted(1)) {
    }
    SsUtKeyOn(id, 0, 0, 60, 0, 127, 127);
    sound_started = 1;
}

void standin_sound_tick() {
    if (sound_started) snd_tick();
}
