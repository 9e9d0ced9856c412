// Stand-in for the system, CD and sound side: no disc, no sound, pad 1 connected and idle,
// cards in memory and events that never fire; outputs it cannot write end the run clearly.
#include "runtime/standin/system.h"

#include <cstring>

#include "runtime/core/log.h"

// Gives fixed answers for the devices and does no work per step, at reset or when state is
// registered. Nothing is stored between calls, so resets may come in any order and the state
// streams are left untouched. Requests for card images, a trace or WAV output go to
// port_unimplemented, while a disc path is only logged.
void pad_poll() {}
void snd_vsync_tick() {}
void card_event_tick() {}
void psyq_rcnt_vsync_tick() {}
void audio_on_vsync() {}
int cd_tick() { return 0; }

void spu_init() {}
void cd_set_refresh(int) {}

int cd_speed_set(const char* speed) {
    static const char* const known[] = {"realistic", "instant"};
    // The match is exact and case-sensitive. A known speed is accepted but not stored, so both
    // names have the same effect here.
    for (const char* name : known)
        if (strcmp(speed, name) == 0) return 1;
    return 0;
}

void disc_open(const char* path, int) { port_log("disc: %s: disc images are not read by this build yet", path); }
void memcard_open(int, const char* path) {
    // A null path means no image was requested, so start-up can make this call unconditionally.
    if (path) port_unimplemented("memory-card image files are not built yet");
}
void spu_trace_open(const char*) { port_unimplemented("the SPU trace (--spu-trace) is not built yet"); }
void audio_wav_open(int, const char* wav_path) {
    if (wav_path) port_unimplemented("WAV output (--wav) is not built yet");
}
void audio_apply_settings(int) {}

void audio_pause(int) {}
void audio_finish() {}
void spu_trace_close() {}

uint16_t pad_host_buttons(int) { return 0; }
// Ports count from 0: port 0 gives 1 and any other number gives 0.
int pad_host_connected(int port) { return port == 0; }

void spu_reset() {}
void cd_reset() {}
void psyq_pad_reset() {}
void psyq_press_reset() {}
void snd_reset() {}
void psyq_mcrd_reset() {}
void psyq_events_reset() {}
void psyq_card_reset() {}
void psyq_rand_reset() {}

void cd_state_register(state_stream*) {}
void psyq_pad_state_register(state_stream*) {}
void psyq_press_state_register(state_stream*) {}
void mdec_state_register(state_stream*) {}
void snd_state_register(state_stream*) {}
void sspu_state_register(state_stream*) {}
void psyq_mcrd_state_register(state_stream*) {}
void psyq_events_state_register(state_stream*) {}
void psyq_card_state_register(state_stream*) {}
void psyq_rand_state_register(state_stream*) {}
