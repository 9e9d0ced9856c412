// Stand-in for the CD drive, SPU and audio, pads, memory cards, events and sound
// libraries: what start-up, the tick, the exit and the reset call of them.
#pragma once
#include <cstdint>

struct state_stream;

// Per vsync step.
void pad_poll();
void snd_vsync_tick();
void card_event_tick();
void psyq_rcnt_vsync_tick();
void audio_on_vsync();
int cd_tick(); // 1 when the CD handler ran

// Start-up.
void spu_init();
void cd_set_refresh(int hz);
int cd_speed_set(const char* speed); // 0 for an unknown speed
void disc_open(const char* path, int check);
void memcard_open(int slot, const char* path);
void spu_trace_open(const char* path);
void audio_wav_open(int open_device, const char* wav_path);
void audio_apply_settings(int mute);

// Pause and exit.
void audio_pause(int paused);
void audio_finish();
void spu_trace_close();

// Host pad state, read by crash reports and tools.
uint16_t pad_host_buttons(int port);
int pad_host_connected(int port);

// Reset to power-on.
void spu_reset();
void cd_reset();
void psyq_pad_reset();
void psyq_press_reset();
void snd_reset();
void psyq_mcrd_reset();
void psyq_events_reset();
void psyq_card_reset();
void psyq_rand_reset();

// State blocks.
void cd_state_register(state_stream* s);
void psyq_pad_state_register(state_stream* s);
void psyq_press_state_register(state_stream* s);
void mdec_state_register(state_stream* s);
void snd_state_register(state_stream* s);
void sspu_state_register(state_stream* s);
void psyq_mcrd_state_register(state_stream* s);
void psyq_events_state_register(state_stream* s);
void psyq_card_state_register(state_stream* s);
void psyq_rand_state_register(state_stream* s);
