// The audio output: per-vsync mixing into a WAV file and an audio stream, the stream queue's
// pacing (rate nudges, drops and silence refills), mute, pause and the run's statistics.
#include "runtime/spu/audio_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/output_file.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"
#include "runtime/spu/spu_core.h"

#include <SDL3/SDL.h>

// How the WAV's lines at its opening begin, its path for %s.
#define WAV_HEAD "audio: --wav %s: cannot open"

namespace {

// The default values describe an output that has not started; audio_finish assigns a fresh record
// to return to them.
struct audio_output {
    const audio_stream_ops* ops;
    void* stream;
    // Set by audio_open_device whether or not the device opens, so that unmuting does not try a
    // failed device again.
    bool attempted;
    bool paused;
    int64_t rate = 50; // vsyncs a second; a vsync before audio_wav_open mixes as at 50 Hz
    int64_t vsyncs;
    // Queue levels in frames, worked out by audio_attach_stream.
    int32_t target, band_low, band_high, drop_above;
    double smoothed;
    // True once a vsync has been fed since the stream was attached or its mute state last changed.
    bool primed;
    // -1 slows playback, 0 is normal speed and 1 speeds it up.
    int32_t ratio_state;
    bool fast_forward, settings_mute, muted;
    output_file wav_file;
    FILE* wav; // wav_file's stream while the WAV is open
    uint64_t wav_bytes; // whole frames in the file, which its header names
    bool wav_full_warned;
    bool wav_failed; // a write failed: the run ends on that fatal error
    // window restarts after about ten seconds of samples; run covers the whole run.
    audio_queue_stats window, run;
    int64_t ratio_changes, refills, silence_frames, drops, dropped_frames, muted_vsyncs;
};

audio_output out;
int16_t mix_buffer[2 * AUDIO_MAX_VSYNC_FRAMES];
// Four bytes a stereo frame. The WAV and the stream share this buffer, and each converts the mix
// again before using it.
uint8_t staging[4 * AUDIO_MAX_VSYNC_FRAMES];
const uint8_t silence[4 * AUDIO_SILENCE_PIECE] = {};

double frames_ms(double frames) { return frames * 1000.0 / AUDIO_RATE_HZ; }

void put_le32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

void put_le16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// One fault is one fatal error: the exit that follows finishes the header of the frames that
// were written and says nothing more of the fault.
[[noreturn]] void wav_write_failed(int error) {
    // Set before the fatal exit, so finish_wav still closes the file but logs nothing more.
    out.wav_failed = true;
    port_fatal("audio: --wav %s: cannot write: %s", out.wav_file.path, strerror(error ? error : EIO));
}

// The header of the frames written so far, in place; false with errno set.
bool rewrite_header() {
    uint8_t header[44];
    audio_wav_header(header, (uint32_t)out.wav_bytes);
    errno = 0;
    // pwrite leaves the file position alone, so the next fwrite still appends after the samples.
    return pwrite(fileno(out.wav), header, 44, 0) == 44;
}

void write_wav(int32_t n) {
    // Once one vsync has not fitted, no later one is written either; a shorter one that still
    // fitted would leave a gap in the sound.
    if (!out.wav || out.wav_failed || out.wav_full_warned) return;
    if (!audio_wav_fits(out.wav_bytes, n)) {
        port_log("audio: --wav %s: a WAV holds at most 4 GB (6.7 hours); the rest is not written", out.wav_file.path);
        out.wav_full_warned = true;
        return;
    }
    for (int32_t i = 0; i < 2 * n; i++) put_le16(&staging[2 * i], (uint16_t)mix_buffer[i]);
    const size_t bytes = 4 * (size_t)n;
    errno = 0;
    const size_t written = fwrite(staging, 1, bytes, out.wav);
    // Only whole frames count: if 10 bytes were written, 8 are added. This comes before the error
    // check, so the header written at exit covers a partial write too.
    out.wav_bytes += written - written % 4;
    if (written != bytes) wav_write_failed(errno);
    if (output_file_rewritable(&out.wav_file) && !rewrite_header()) wav_write_failed(errno);
}

void queue(const void* data, int32_t bytes) {
    if (!out.ops->put(out.stream, data, bytes)) port_log("audio: SDL_PutAudioStreamData: %s", out.ops->error());
}

void queue_silence(int32_t frames) {
    while (frames > 0) {
        // The silence array holds only AUDIO_SILENCE_PIECE frames, so longer stretches go out in
        // pieces.
        int32_t piece = frames < AUDIO_SILENCE_PIECE ? frames : AUDIO_SILENCE_PIECE;
        queue(silence, 4 * piece);
        frames -= piece;
    }
}

void add_sample(audio_queue_stats* s, int32_t q) {
    // The first sample sets both limits, so clearing count and sum is enough to restart a record.
    if (s->count == 0 || q < s->min) s->min = q;
    if (s->count == 0 || q > s->max) s->max = q;
    s->count++;
    s->sum += q;
}

void drop(int32_t n) {
    out.drops++;
    out.dropped_frames += n;
}

// Queues this vsync's frames, dropping them when the queue runs long and refilling with
// silence when it ran dry; returns the level to smooth and the state the decision starts from.
void feed_stream(int32_t n, int32_t* q, int32_t* decision_state) {
    // The first feed after attaching or a mute change is left out, because the queue is empty then
    // by design and would pull the minimum to zero.
    if (out.primed) {
        add_sample(&out.window, *q);
        add_sample(&out.run, *q);
    }
    // A whole vsync is discarded and nothing is queued, so the device can play the excess down.
    if (*q > out.drop_above) {
        drop(n);
        return;
    }
    if (*q == 0) {
        // The initial fill queues silence as well, but it is not counted as a refill.
        if (out.primed) {
            out.refills++;
            out.silence_frames += out.target;
        }
        queue_silence(out.target);
        out.smoothed = out.target;
        *decision_state = 0;
    }
    for (int32_t i = 0; i < 2 * n; i++) put_le16(&staging[2 * i], (uint16_t)mix_buffer[i]);
    queue(staging, 4 * n);
}

void steer_ratio(int32_t q, int32_t previous) {
    out.primed = true;
    // Each vsync moves the average by 1/32 of the difference, so a level 320 frames above it
    // raises it by 10. Single jumps in the queue thus hardly affect the ratio.
    out.smoothed += (q - out.smoothed) * 0.03125;
    int32_t state = 0;
    if (out.smoothed > out.band_high) {
        state = 1;
    } else if (out.smoothed < out.band_low) {
        state = -1;
    } else if (previous == 1 && out.smoothed > out.target) {
        state = 1;
    } else if (previous == -1 && out.smoothed < out.target) {
        state = -1;
    }
    // The stream is told of a new ratio only when the state changes.
    if (state == out.ratio_state) return;
    out.ratio_changes++;
    out.ratio_state = state;
    // 1.002 drains a long queue faster, 0.998 lets a short one grow.
    out.ops->set_ratio(out.stream, 1.0f + 0.002f * (float)state);
}

void set_muted() {
    // Either source mutes, so ending fast-forward leaves the sound off while the settings still
    // mute.
    bool muted = out.fast_forward || out.settings_mute;
    if (muted == out.muted) return;
    out.muted = muted;
    if (!out.stream) return;
    // Clearing on both changes stops queued sound at once when muting and starts from an empty
    // queue when unmuting. The next feed then fills it up to the target.
    out.ops->clear(out.stream);
    out.primed = false;
    out.smoothed = out.target;
}

const char* ratio_text(int32_t state) { return state > 0 ? "1.002" : (state < 0 ? "0.998" : "1"); }

// At the exit: a fault here is one line of the run's end, not a second fatal error, that says
// which step failed. A pipe's header cannot be rewritten, and needs not be: it named the largest
// size.
void finish_wav() {
    if (!out.wav) return;
    int header_error = 0;
    // The header must be rewritten while the file is still open. The error is kept and logged only
    // after the close.
    if (output_file_rewritable(&out.wav_file) && !rewrite_header()) header_error = errno ? errno : EIO;
    out.wav = nullptr;
    const int closed = output_file_close(&out.wav_file);
    if (out.wav_failed) return;
    if (header_error) {
        port_log("audio: --wav %s: cannot finish the header: %s", out.wav_file.path, strerror(header_error));
        return;
    }
    if (closed) {
        port_log("audio: --wav %s: %s: %s", out.wav_file.path,
                 out.wav_file.at_close ? "cannot close it" : "cannot write its last bytes", strerror(closed));
        return;
    }
    port_log("audio: --wav %s: %lld vsyncs, %llu frames (%.2f s)", out.wav_file.path, (long long)out.vsyncs,
             (unsigned long long)(out.wav_bytes / 4), (double)(out.wav_bytes / 4) / AUDIO_RATE_HZ);
}

SDL_AudioStream* sdl(void* stream) { return (SDL_AudioStream*)stream; }

int32_t sdl_queued(void* s) { return SDL_GetAudioStreamQueued(sdl(s)); }
int32_t sdl_put(void* s, const void* data, int32_t bytes) {
    return SDL_PutAudioStreamData(sdl(s), data, bytes) ? 1 : 0;
}
void sdl_clear(void* s) { SDL_ClearAudioStream(sdl(s)); }
void sdl_ratio(void* s, float ratio) { SDL_SetAudioStreamFrequencyRatio(sdl(s), ratio); }
void sdl_pause(void* s, int32_t paused) {
    if (paused) {
        SDL_PauseAudioStreamDevice(sdl(s));
    } else {
        SDL_ResumeAudioStreamDevice(sdl(s));
    }
}
void sdl_destroy(void* s) { SDL_DestroyAudioStream(sdl(s)); }
const char* sdl_error() { return SDL_GetError(); }

// The entries follow the field order of audio_stream_ops and must change with it.
const audio_stream_ops sdl_ops = {sdl_queued, sdl_put, sdl_clear, sdl_ratio, sdl_pause, sdl_destroy, sdl_error};

// A failure here is only logged. out.stream stays null, and audio_on_vsync goes on mixing and
// writing the WAV.
void open_sdl_device() {
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        port_log("audio: no audio (SDL_InitSubSystem: %s); the run goes on silent", SDL_GetError());
        return;
    }
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, AUDIO_RATE_HZ};
    SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (!stream) {
        port_log("audio: no audio device (%s); the run goes on silent", SDL_GetError());
        return;
    }
    SDL_AudioSpec device = {};
    int frames = 0;
    int32_t period = 1024;
    if (SDL_GetAudioDeviceFormat(SDL_GetAudioStreamDevice(stream), &device, &frames) && frames > 0) {
        // The device's period is converted to frames at the output rate and rounded up: 1024
        // frames at 48000 Hz are 941 at 44100 Hz.
        period = device.freq > 0 ? (int32_t)((int64_t)frames * AUDIO_RATE_HZ / device.freq + 1) : frames;
    } else {
        device = {};
        frames = 1024;
    }
    audio_attach_stream(&sdl_ops, stream, period);
    port_log("audio: SDL audio driver %s, device %d Hz %d channels, %d frames a period; queue target %.1f ms (band "
             "%.1f..%.1f, drop above %.1f)",
             SDL_GetCurrentAudioDriver(), device.freq, device.channels, frames, frames_ms(out.target),
             frames_ms(out.band_low), frames_ms(out.band_high), frames_ms(out.drop_above));
    // SDL opens the stream's device paused, so it must be resumed, unless audio_pause has already
    // asked for a pause.
    if (!out.paused) SDL_ResumeAudioStreamDevice(stream);
}

} // namespace

// Taking the difference of two rounded-down totals keeps the sum exact over time. At 44100 Hz and
// 64 vsyncs a second most vsyncs get 689 frames, but vsync 15 gets 690 (11025 - 10335).
int32_t audio_vsync_frames(int64_t v, int64_t rate) {
    return (int32_t)((v + 1) * AUDIO_RATE_HZ / rate - v * AUDIO_RATE_HZ / rate);
}

int audio_wav_fits(uint64_t bytes_written, int32_t frames) {
    return bytes_written + 4 * (uint64_t)frames <= AUDIO_WAV_MAX_DATA;
}

void audio_wav_header(uint8_t h[44], uint32_t data_size) {
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 make 36.
    put_le32(h + 4, data_size + 36);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);
    put_le16(h + 22, 2);
    put_le32(h + 24, AUDIO_RATE_HZ);
    put_le32(h + 28, 4 * AUDIO_RATE_HZ);
    put_le16(h + 32, 4);
    put_le16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put_le32(h + 40, data_size);
}

// Only the queue levels come from s. The ratio changes, refills and drops are totals of the whole
// run, even on a window's line.
void audio_log_stats(const char* label, const audio_queue_stats* s) {
    double mean = s->count ? (double)s->sum / (double)s->count : 0.0;
    port_log("audio: %s: queue min %.1f ms, max %.1f ms, mean %.1f ms over %lld vsyncs (band %.1f..%.1f ms, target "
             "%.1f); ratio %s, %ld ratio changes, %ld refills (%.1f ms of silence), %ld drops (%.1f ms)",
             label, frames_ms(s->count ? s->min : 0), frames_ms(s->count ? s->max : 0), frames_ms(mean),
             (long long)s->count, frames_ms(out.band_low), frames_ms(out.band_high), frames_ms(out.target),
             ratio_text(out.ratio_state), (long)out.ratio_changes, (long)out.refills,
             frames_ms((double)out.silence_frames), (long)out.drops, frames_ms((double)out.dropped_frames));
}

bool audio_wav_check(const char* wav_path) {
    char why[256];
    if (output_file_prepare(&out.wav_file, "--wav", wav_path, OUTPUT_AS_IT_GOES,
                            "the path of a file to write the WAV to", why, sizeof why))
        return true;
    port_log(WAV_HEAD ": %s", wav_path, why);
    return false;
}

// Without a WAV path there is nothing to hold, and that counts as success.
bool audio_wav_hold() { return !out.wav_file.path || output_file_hold(&out.wav_file, WAV_HEAD); }

bool audio_wav_open(int open_device) {
    // The lower case avoids a division by zero in the frame count; the upper limit leaves at least
    // one frame for each vsync.
    out.rate = port_rate <= 0 ? 50 : (port_rate > AUDIO_RATE_HZ ? AUDIO_RATE_HZ : port_rate);
    if (out.wav_file.path) {
        if (!output_file_start(&out.wav_file, WAV_HEAD)) return false;
        out.wav = out.wav_file.stream;
        // Unbuffered: the frames counted are the frames in the file, which its header names.
        setvbuf(out.wav, nullptr, _IONBF, 0);
        uint8_t header[44];
        // A rewritable file starts with a size of 0, which write_wav updates after each vsync.
        audio_wav_header(header, output_file_rewritable(&out.wav_file) ? 0 : (uint32_t)AUDIO_WAV_MAX_DATA);
        errno = 0;
        if (fwrite(header, 1, 44, out.wav) != 44) wav_write_failed(errno);
    }
    if (open_device) audio_open_device();
    return true;
}

void audio_open_device() {
    out.attempted = true;
    open_sdl_device();
}

// All levels build on the device period plus whole vsyncs. At 44100 Hz, 50 vsyncs a second and a
// period of 1024, per is 882: target 2788, band 1906 to 3670, drop above 5434.
void audio_attach_stream(const audio_stream_ops* ops, void* stream, int32_t period) {
    // Rounded up, so a vsync's frames never exceed per.
    int32_t per = (int32_t)((AUDIO_RATE_HZ + out.rate - 1) / out.rate);
    out.ops = ops;
    out.stream = stream;
    out.target = period + 2 * per;
    out.band_low = period + per;
    out.band_high = period + 3 * per;
    out.drop_above = period + 5 * per;
    out.smoothed = out.target;
    out.primed = false;
}

// The mix and the WAV come before the stream and mute checks, so the WAV keeps its sound while the
// output is muted or has no device.
void audio_on_vsync() {
    int32_t n = audio_vsync_frames(out.vsyncs, out.rate);
    spu_mix(mix_buffer, n);
    out.vsyncs++;
    write_wav(n);
    if (!out.stream) return;
    if (out.muted) {
        out.muted_vsyncs++;
        return;
    }
    int32_t q = out.ops->queued_bytes(out.stream) / 4;
    // SDL reports a failed query as a negative number; the level is kept at zero or above.
    if (q < 0) q = 0;
    int32_t decision_state = out.ratio_state;
    feed_stream(n, &q, &decision_state);
    steer_ratio(q, decision_state);
    // That is ten seconds of counted vsyncs; muted ones do not count.
    if (out.window.count >= 10 * out.rate) {
        char label[40];
        snprintf(label, sizeof label, "vsync %lld", (long long)out.vsyncs);
        audio_log_stats(label, &out.window);
        out.window.count = 0;
        out.window.sum = 0;
    }
}

void audio_set_fast_forward(int on) {
    out.fast_forward = on != 0;
    set_muted();
}

// The device that --mute kept shut opens when the settings unmute, also while fast-forward
// mutes: it is then muted until fast-forward ends, as an open one is.
void audio_apply_settings(int mute) {
    const bool unmuted = out.settings_mute && mute == 0;
    out.settings_mute = mute != 0;
    set_muted();
    if (unmuted && !out.stream && port_window_open && !out.attempted) {
        port_log("audio: unmuted: the device opens");
        audio_open_device();
    }
}

void audio_pause(int paused) {
    // The wish is kept even without a stream, so a device opened later stays paused.
    out.paused = paused != 0;
    if (out.stream) out.ops->pause(out.stream, out.paused);
}

void audio_finish() {
    if (out.stream) {
        audio_log_stats("end", &out.run);
        if (out.muted_vsyncs) port_log("audio: %lld vsyncs muted (fast-forward)", (long long)out.muted_vsyncs);
        out.ops->destroy(out.stream);
    }
    finish_wav();
    // The reset comes last because finish_wav still needs the counts and the path. It also clears
    // the stream pointer, so a second call finds nothing to destroy.
    out = audio_output{};
}

// The count alone decides how many frames the next vsync gets, so restoring it continues the same
// sequence. The queue, mute state and statistics are not part of the state.
void audio_state_register(state_stream* s) { state_block(s, "audio_vsync", &out.vsyncs, sizeof out.vsyncs); }

int64_t audio_vsync_count() { return out.vsyncs; }
int32_t audio_ratio_state() { return out.ratio_state; }

void audio_run_counts(audio_counts* c) {
    c->ratio_changes = out.ratio_changes;
    c->refills = out.refills;
    c->silence_frames = out.silence_frames;
    c->drops = out.drops;
    c->dropped_frames = out.dropped_frames;
    c->muted_vsyncs = out.muted_vsyncs;
    c->target = out.target;
    c->drop_above = out.drop_above;
}
