// A sound bank as the game loads and plays it: the head file (its entry table, the VAB header
// and two SEP files) and the body file read from a synthetic disc through the file cache by the
// game's sound module, every sequence and a few effects started, and a SEQ opened beside them;
// then a few hundred ticks of the sequencer. Input: the head file's length (4 bytes), the head
// file, the body file's length, the body file, the SEQ.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/vsync.h"
#include "runtime/spu/spu_core.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "support/game_disc.h"

namespace {

enum : int32_t { BANK = 1, HEAD_FILE = 371, BODY_FILE = 384, TICKS = 300, SEPS = 2 };

// The next length-prefixed part of the input.
std::vector<uint8_t> take(const uint8_t*& data, size_t& size) {
    uint32_t length = 0;
    if (size >= 4) {
        memcpy(&length, data, 4);
        data += 4;
        size -= 4;
    }
    const size_t n = length < size ? length : size;
    std::vector<uint8_t> part(data, data + n);
    data += n;
    size -= n;
    // A file of no sectors stays queued for ever, as on the console (the program's watchdog
    // ends such a run): each file holds a sector at least.
    if (part.empty()) part.push_back(0);
    return part;
}

uint32_t sequence_id(int32_t sep, int32_t sequence) {
    return (uint32_t)BANK << 18 | (uint32_t)sep << 8 | (uint32_t)sequence;
}

sound_bank_descriptor descriptor = {BODY_FILE, HEAD_FILE, (uint32_t)HEAD_FILE << 16, (uint32_t)BODY_FILE << 16,
                                    {(uint32_t)HEAD_FILE << 16 | 1, (uint32_t)HEAD_FILE << 16 | 2, 0, 0}};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_allow_refusals();
    overlay_snapshot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> head = take(data, size);
    const std::vector<uint8_t> body = take(data, size);
    const std::vector<uint8_t> seq(data, data + size);

    game_power_on();
    // The game's vsync callback ticks the sound library, as it does before the start-up's load.
    gfx_module.gfx_install_vsync_callback();
    vsync_set_post_hook([] { cd_tick(); });
    spu_reset();
    snd_reset();
    SsInit();
    sound_bank_table[BANK] = &descriptor;
    game_disc_insert(game_disc_build({{HEAD_FILE, head}, {BODY_FILE, body}}));
    fuzz_refusable([&] {
        // The start-up's load of bank 1, served frame by frame as the main loop does.
        sound_module.sound_init();
        for (int32_t sep = 0; sep < SEPS; sep++)
            for (int32_t sequence = 0; sequence < 4; sequence++) sound_module.sound_play(sequence_id(sep, sequence));
        for (uint32_t note = 0; note < 4; note++) sound_module.sound_play(SOUND_EFFECT | BANK << 18 | note << 11 | 60);
        const int32_t access = SsSeqOpen(seq.data(), 0, (uint32_t)seq.size());
        if (access >= 0) SsSeqPlay(access, 1, 0);
        for (int32_t t = 0; t < TICKS; t++) snd_tick();
        if (access >= 0) SsSeqClose(access);
        sound_module.sound_stop_all();
    });
    vsync_set_post_hook(nullptr);
    game_disc_eject();
    snd_reset();
    return 0;
}
