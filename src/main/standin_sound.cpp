// Stand-in of the sound module: no bank loads and nothing plays.
#include "runtime/core/game_sections.h"
#include "src/main/sound.h"
#include "src/main/standin_calls.h"

// Fills the sound table with functions that log their arguments and return at once. The play,
// key-on and busy calls answer 0, so game code that starts a sound and waits for it runs on
// without delay.
GAME_DATA(main) sound_module_record sound_module = {
    sound_init,    sound_play,   sound_key_on,   sound_stop,          sound_load_bank, sound_load_bank_into,
    sound_service, sound_busy,   sound_stop_all, sound_stop_sequence, sound_music_fade,
};

void sound_init() { standin_call("sound_init"); }

// The answer is 0 for every id, so a caller cannot tell two sounds apart by it.
int32_t sound_play(uint32_t id) {
    standin_call("sound_play", "0x%X", id);
    return 0;
}

int32_t sound_key_on(int32_t slot, int32_t program, int32_t note) {
    standin_call("sound_key_on", "%d, %d, %d", slot, program, note);
    return 0;
}

void sound_stop(uint32_t id, int32_t voice) { standin_call("sound_stop", "0x%X, %d", id, voice); }
void sound_load_bank(int32_t bank) { standin_call("sound_load_bank", "%d", bank); }
void sound_load_bank_into(int32_t slot, int32_t bank) { standin_call("sound_load_bank_into", "%d, %d", slot, bank); }
void sound_service() { standin_call("sound_service"); }

// 0 lets a loop that waits while sound is busy end at its first test.
int32_t sound_busy() {
    standin_call("sound_busy");
    return 0;
}

void sound_stop_all() { standin_call("sound_stop_all"); }
void sound_stop_sequence(uint32_t id) { standin_call("sound_stop_sequence", "0x%X", id); }
void sound_music_fade(uint32_t id) { standin_call("sound_music_fade", "0x%X", id); }
