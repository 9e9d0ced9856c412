// The audio output: once per vsync the SPU core's 44.1 kHz stereo frames go to an optional
// WAV file and to an audio stream whose queue is kept near a target. Not the mixing itself.
#pragma once
#include <cstdint>

struct state_stream;

// The stream calls the output makes; the SDL audio stream in the program, a fake in tests.
struct audio_stream_ops {
    int32_t (*queued_bytes)(void* stream);
    int32_t (*put)(void* stream, const void* data, int32_t bytes); // 1 on success
    void (*clear)(void* stream);
    void (*set_ratio)(void* stream, float ratio);
    void (*pause)(void* stream, int32_t paused);
    void (*destroy)(void* stream);
    const char* (*error)();
};

// Queue levels of the whole run or of the current statistics window, in frames.
struct audio_queue_stats {
    int64_t count;
    int32_t min;
    int32_t max;
    int64_t sum;
};

constexpr int32_t AUDIO_RATE_HZ = 44100;
constexpr int32_t AUDIO_MAX_VSYNC_FRAMES = 44160; // the largest vsync is 44100 frames
constexpr int32_t AUDIO_SILENCE_PIECE = 2048;
// The RIFF size field holds data size + 36 in 32 bits.
constexpr uint64_t AUDIO_WAV_MAX_DATA = 4294967259ull;

// Checks the WAV's path as the frame log's is checked (output_file.h), changing nothing at it.
// False when it cannot be written, after the line on stderr ("port: audio: --wav PATH: cannot
// open: its folder does not exist").
bool audio_wav_check(const char* wav_path);
// Right before the first frame: opens the checked WAV, if any, at its path and holds it against
// the files the run reads or keeps (output_file.h), not emptied yet. False after the line on
// stderr when it cannot be opened now, or names such a file.
bool audio_wav_hold();
// Once every output is held: sets the rate; empties the checked WAV, if any (held first when it
// is not yet), and writes its header; with open_device, opens the device. A WAV in a regular file
// has its header rewritten with the frames written after every vsync, so that whatever ends
// the run the file is a WAV of what was written; a pipe's header names the largest size (its
// reader takes the data to its end). False after the line on stderr when the WAV cannot be
// opened now.
bool audio_wav_open(int open_device);
void audio_open_device();
void audio_on_vsync();
void audio_set_fast_forward(int on);
void audio_apply_settings(int mute);
void audio_pause(int paused);
void audio_finish();
void audio_state_register(state_stream* s);

// The 44-byte WAV header for data_size bytes of 16-bit stereo at 44.1 kHz.
void audio_wav_header(uint8_t out[44], uint32_t data_size);
void audio_log_stats(const char* label, const audio_queue_stats* stats);
// Frames of vsync v (0-based) at rate vsyncs a second: the totals stay floor(v x 44100 / rate).
int32_t audio_vsync_frames(int64_t v, int64_t rate);
// 1 when frames more frames still fit in a WAV that holds bytes_written bytes of data.
int audio_wav_fits(uint64_t bytes_written, int32_t frames);

// Uses a stream of these operations as the opened device (the device opening does this
// with SDL's stream); period_frames is the device's period in 44.1 kHz frames.
void audio_attach_stream(const audio_stream_ops* ops, void* stream, int32_t period_frames);
int64_t audio_vsync_count();
int32_t audio_ratio_state(); // -1, 0 or +1

struct audio_counts {
    int64_t ratio_changes, refills, silence_frames, drops, dropped_frames, muted_vsyncs;
    int32_t target, drop_above; // queue levels in frames
};
void audio_run_counts(audio_counts* c);
