// The sound library's upper half as the game uses it: set-up, the per-vsync tick and the
// sequencer for SEQ and SEP data. Banks, voices and the SPU library are in libspu.h.
#pragma once
#include <cstdint>

#include "runtime/psyq/snd_state.h"

struct state_stream;

using snd_log_sink = void (*)(const char* line);

// Published entry points.
void SsInit();
void SsSetTableSize(void* table, int32_t rows, int32_t columns);
void SsSetTickMode(int32_t mode);
int32_t SsStart();
int32_t SsStart2();
void SsSetMono();
void SsSetStereo();
void SsSetMVol(int32_t left, int32_t right);
void SsSetSerialAttr(int32_t input, int32_t attribute, int32_t mode);
void SsSetSerialVol(int32_t input, int32_t left, int32_t right);
// Changed from the console, which trusted the data's lengths: bytes is how much data the
// caller holds there; a sequence whose header or events reach past it is refused.
int32_t SsSepOpen(const void* data, int32_t vab_id, int32_t count, uint32_t bytes);
int32_t SsSeqOpen(const void* data, int32_t vab_id, uint32_t bytes);
void SsSepPlay(int32_t access, int32_t sequence, int32_t mode, int32_t count);
void SsSeqPlay(int32_t access, int32_t mode, int32_t count);
void SsSepStop(int32_t access, int32_t sequence);
void SsSeqStop(int32_t access);
void SsSepClose(int32_t access);
void SsSeqClose(int32_t access);
void SsSepSetVol(int32_t access, int32_t sequence, int32_t left, int32_t right);
void SsSeqSetVol(int32_t access, int32_t left, int32_t right);
void SsSepSetDecrescendo(int32_t access, int32_t sequence, int32_t depth, int32_t ticks);

// Port side.
void snd_reset();
void snd_vsync_tick(); // the vsync step's call: only while SsStart's vsync tick runs
void snd_tick();       // the game's own call from its vsync callback
int32_t snd_in_tick();
void snd_set_log_sink(snd_log_sink sink);
void snd_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
snd_sequence* snd_seq_slot(int32_t access, int32_t sequence);
void snd_seq_get_volume(int32_t access, int32_t sequence, int32_t* left, int32_t* right);
void snd_state_register(state_stream* s);
