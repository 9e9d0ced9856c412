// The sound library's upper half: SsInit and the other set-up entries, the tick, and the
// sequencer that reads SEQ/SEP events and turns them into voice operations (libspu).
#include "runtime/psyq/libsnd_seq.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/psyq/libspu.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"
#include "runtime/spu/spu_core.h"

// Plays SEQ and SEP music by turning timed events into the snd_seq_ voice calls, with all state in
// snd_lib. An open call takes a free access number and seq_load parses the headers into a slot; a
// play call sets its flags; each tick then walks the open rows, and read_events consumes events
// until the tick's time is used up. Times are held in tenths of a unit. SsInit clears the mask
// that SsSetTableSize marks, so it must come first, and the tick rate must be set before opening,
// since the step is worked out from it there.
snd_state snd_lib;

namespace {

snd_log_sink log_sink;

// What an event tells the reader to do next.
enum event_action { READ_DELTA, RESTART, STOP_READING, LOOP_BACK, LOOP_BACK_AT_ONCE, PAST_THE_DATA };

enum : int32_t {
    DELTA_BYTES_MAX = 4,           // the longest variable-length number of a MIDI file
    DELTA_TENTHS_MAX = 0x3FFFFFFF, // two of them still add up in 32 bits
    STEP_MAX = INT16_MAX,
};

// The access number sits in the low byte and the sequence above it: access 2, sequence 3 gives
// 0x302. Voice calls use this value to tell whose voices they act on.
int32_t owner_of(int32_t access, int32_t sequence) { return access | sequence << 8; }

int32_t be16(const uint8_t* p) { return p[0] << 8 | p[1]; }
int32_t be24(const uint8_t* p) { return p[0] << 16 | p[1] << 8 | p[2]; }

// A delta time in tenths of a unit, read from *p up to end; false when it runs past end or
// past the four bytes a delta time has. Longer times than any sequence needs are clamped.
bool read_delta(const uint8_t** p, const uint8_t* end, int32_t* tenths) {
    // Each byte gives seven bits, and a clear top bit ends the number: 0x81 0x48 is 1 * 128 + 72 =
    // 200 units, stored as 2000 tenths. Four bytes reach 0x0FFFFFFF, which times ten no longer
    // fits 32 bits, hence the wide sum and the clamp.
    int64_t v = 0;
    for (int32_t n = 0; n < DELTA_BYTES_MAX && *p < end; n++) {
        const uint8_t b = *(*p)++;
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            *tenths = (int32_t)std::min<int64_t>(v * 10, DELTA_TENTHS_MAX);
            return true;
        }
    }
    return false;
}

const uint8_t* data_end(const snd_sequence* s) { return s->data_start + s->data_bytes; }

// Tests the first byte alone, so the caller must know that at least one byte is there.
bool magic(const uint8_t* d) { return d[0] == 'p' || d[0] == 'S'; }

// The step (time units a tick covers) and countdown (ticks a unit takes) for a tempo. In 64
// bits: a fast tempo at a fine resolution passes 32; the step is kept to what an int16 holds.
void set_step(snd_sequence* s, int32_t bpm, bool set_countdown_when_fast) {
    const int64_t units = (int64_t)s->resolution * bpm;
    const int64_t r = units * 10;
    const int64_t t = (int64_t)snd_lib.tick_rate * 60;
    if (r < t) {
        s->step = (int16_t)std::min<int64_t>((int64_t)snd_lib.tick_rate * 600 / units, STEP_MAX);
        s->countdown = s->step;
    } else {
        // Tenths of a unit per tick, rounded to nearest. Resolution 480 at 120 beats a minute and
        // 60 ticks a second gives r = 576000 and t = 3600, so a step of 160: 16 units each tick.
        const int64_t step = r / t + (r % t > (int64_t)snd_lib.tick_rate * 30 ? 1 : 0);
        s->step = (int16_t)std::min<int64_t>(step, STEP_MAX);
        if (set_countdown_when_fast) s->countdown = -1;
    }
}

void clear_slot_channels(snd_sequence* s) {
    for (int32_t c = 0; c < 16; c++) {
        s->channel_pan[c] = 64;
        // Until a program change arrives, each channel plays the program of its own number.
        s->channel_program[c] = (uint8_t)c;
        s->channel_volume[c] = 127;
    }
}

// Loads one SEQ, or one sequence of a SEP (file_header: the SEP's first, after its magic)
// from data, of which bytes are there; false when refused. *span: the bytes a SEP sequence
// spans.
bool seq_load(int32_t access, int32_t sequence, int32_t vab_id, const uint8_t* data, uint32_t bytes, bool sep,
              bool file_header, bool with_id, uint32_t* span) {
    // The slot is filled as parsing goes on, so a refused load leaves it partly changed. The
    // callers then leave or make the access number free, which keeps the tick away from it.
    snd_sequence* s = snd_seq_slot(access, sequence);
    if (!s) return false;
    s->vab_id = (int8_t)vab_id;
    s->sounding = s->loop_active = s->running_status = s->channel = 0;
    s->nrpn_state = s->nrpn_attribute = s->last_99 = 0;
    s->loop_marker = s->loop_count = s->times_played = 0;
    s->play_count = 1;
    clear_slot_channels(s);
    s->mute_mask = 0;
    s->elapsed = s->first_delta = 0;
    // The headers: the file's magic and version, a SEP sequence's id, then resolution, tempo
    // and rhythm, and a SEP sequence's length.
    const bool has_file_header = bytes > 0 && file_header && magic(data);
    const uint32_t file_bytes = has_file_header ? (sep ? 6 : 8) : 0;
    // A SEP's first sequence needs 6 + 2 + 11 = 19 bytes, a later one with an id 13, a SEQ with
    // its file header 15. Checking the sum here covers the fixed header reads below.
    const uint32_t header_bytes = file_bytes + (sep && with_id ? 2 : 0) + (sep ? 11 : 7);
    if (bytes < header_bytes) {
        snd_log("libsnd: SEP %d:%d: %u bytes hold no header", access, sequence, bytes);
        return false;
    }
    const uint8_t* h = data;
    if (has_file_header) {
        if (data[5] != 0) {
            snd_log("libsnd: SEP %d:%d: version %d", access, 0, data[5]);
            return false;
        }
        h = data + file_bytes;
    }
    if (sep && with_id) h += 2;
    int32_t resolution = be16(h);
    int32_t tempo = be24(h + 2);
    const uint8_t* events = h + 7;
    uint32_t length = bytes - (uint32_t)(events - data);
    if (sep) {
        length = (uint32_t)h[7] << 24 | h[8] << 16 | h[9] << 8 | h[10];
        events = h + 11;
        // Changed from the console, which moved on by any length: a sequence ends within the data.
        const uint32_t left = bytes - (uint32_t)(events - data);
        if (length > left) {
            snd_log("libsnd: SEP %d:%d: a length of %u past the %u bytes left", access, sequence, length, left);
            return false;
        }
    }
    // Microseconds per beat become beats per minute, rounded to nearest: 500000 gives 120, and
    // 700000 gives 85 with 500000 left over, more than half of 700000, so 86.
    int32_t bpm = tempo > 0 ? 60000000 / tempo + (60000000 % tempo > (tempo >> 1) ? 1 : 0) : 0;
    // Bad data would divide by zero in the step: refused like a wrong version.
    if (resolution <= 0 || resolution > INT16_MAX || bpm <= 0 || snd_lib.tick_rate <= 0) {
        snd_log("libsnd: SEP %d:%d: tempo %d, resolution %d refused", access, sequence, tempo, resolution);
        return false;
    }
    s->resolution = (int16_t)resolution;
    // The opening tempo and step are kept apart, because tempo events overwrite the working ones
    // and seq_stop has to bring the originals back.
    s->tempo = s->open_tempo = bpm;
    const uint8_t* p = events;
    int32_t first = 0;
    if (!read_delta(&p, events + length, &first)) {
        snd_log("libsnd: SEP %d:%d: no first delta time", access, sequence);
        return false;
    }
    s->first_delta = s->elapsed = s->remaining = first;
    // The data starts after the first delta time, which lives on in first_delta. Rewinding to
    // data_start therefore lands on an event, never on a delta time.
    s->data_start = s->loop_start = s->read = p;
    s->data_bytes = (uint32_t)(events + length - p);
    set_step(s, bpm, true);
    s->open_step = s->step;
    *span = (uint32_t)(events - data) + length;
    return true;
}

void seq_control(snd_sequence* s, int32_t owner, int32_t c, int32_t v, bool* loop_start_after_delta,
                 event_action* action) {
    int32_t program = s->channel_program[s->channel];
    switch (c) {
    case 0: s->vab_id = (int8_t)v; break;
    case 6:
        // The sequence names its own bank through controller 0, so the number is checked against
        // the table before it is used as an index.
        if ((uint32_t)s->vab_id < SND_VABS && snd_lib.vabs[s->vab_id].state == SND_VAB_READY)
            snd_select_program(s->vab_id, program);
        // After a loop start, the data entry is the loop's count. If that event lies inside the
        // loop it is read again on each pass, and loop_active keeps it from refilling the count.
        if (s->loop_marker == 1 && !s->loop_active) {
            s->loop_count = (uint8_t)v;
            s->loop_marker = 0;
            s->loop_active = 1;
        } else if (s->nrpn_state == 2) {
            if (s->nrpn_attribute == 15) {
                if (v <= 9) {
                    if (v == 0) snd_reverb_enable(0);
                    snd_reverb_preset(v, 0);
                }
            } else if (s->nrpn_attribute == 16) {
                // Scales 0 to 127 onto 0 to 32767: 64 gives 64 * 32767 / 127 = 16512.
                snd_reverb_volume(v * 32767 / 127, v * 32767 / 127);
            } else {
                snd_log("libsnd: NRPN attribute %d = %d (not modelled)", s->nrpn_attribute, v);
            }
            s->nrpn_state = 0;
        }
        break;
    case 7:
        snd_seq_channel_volume(owner, s->vab_id, program, v, s->channel_pan[s->channel]);
        s->channel_volume[s->channel] = (uint16_t)v;
        break;
    case 10:
        snd_seq_channel_volume(owner, s->vab_id, program, s->channel_volume[s->channel], v);
        s->channel_pan[s->channel] = (uint8_t)v;
        break;
    case 98:
        // Controller 98 right after a loop mark belongs to the mark, so it must not count as half
        // of a parameter number.
        if (s->last_99 == 20 || s->last_99 == 30 || s->last_99 == 40) break;
        s->loop_marker = 0;
        s->nrpn_state++;
        s->nrpn_attribute = (uint8_t)v;
        break;
    case 99:
        // The loop start cannot be stored yet: the read position is still before this event's
        // delta time. read_events stores it once that has been read, so that a jump back lands on
        // an event.
        if (v == 20) {
            s->last_99 = 20;
            s->loop_marker = 1;
            *loop_start_after_delta = true;
        } else if (v == 30) {
            s->last_99 = 30;
            // The count is the total number of passes: with 3, the mark is met at 2 and at 1 with
            // a jump back, and at 0 it falls through. A count above 126 is never lowered and loops
            // without end.
            if (s->loop_count == 0) {
                s->loop_active = 0;
            } else if (s->loop_count > 126) {
                *action = LOOP_BACK_AT_ONCE;
            } else if (--s->loop_count == 0) {
                s->loop_active = 0;
            } else {
                *action = LOOP_BACK;
            }
        } else {
            // State 2 means both halves, controllers 99 and 98, have been seen; the data entry
            // that uses them sets it back to 0.
            s->nrpn_state++;
            s->last_99 = (uint8_t)v;
        }
        break;
    default: break;
    }
}

event_action end_of_track(snd_sequence* s, int32_t owner) {
    s->times_played++;
    // A play count of 0 repeats for ever. With 2, the first end gives 2 > 1 and restarts, the
    // second gives 2 > 2, which fails, and the sequence stops.
    if (s->play_count == 0 || s->play_count > s->times_played) {
        s->elapsed = 0;
        s->loop_marker = 0;
        s->remaining = 0;
        if (s->play_count != 0) s->loop_start = s->data_start;
        s->read = s->data_start;
        return RESTART;
    }
    s->sounding = 0;
    s->loop_start = s->data_start;
    // STOP is acted on later in the same tick: seq_tick_slot sees it and calls seq_stop, which
    // rewinds the slot for the next play.
    s->flags = (s->flags & ~(SND_SEQ_PLAYING | SND_SEQ_PAUSE)) | SND_SEQ_STOP | SND_SEQ_ENDED;
    snd_seq_voices_off(owner);
    return STOP_READING;
}

void tempo_change(snd_sequence* s, int32_t t) {
    if (t <= 0) {
        snd_log("libsnd: tempo 0 ignored");
        return;
    }
    // The 24-bit tempo is at most 16777215, so the quotient is at least 3; with the resolution
    // checked at load, set_step cannot divide by zero.
    s->tempo = 60000000 / t;
    set_step(s, s->tempo, false);
}

// The bytes each status's event reads after its status byte (0xFn: its type byte, then a
// tempo's three unless the type ends the track).
int32_t event_bytes(uint8_t status) {
    switch (status & 0xF0) {
    case 0x90:
    case 0xB0:
    case 0xE0: return 2;
    case 0xC0:
    case 0xF0: return 1;
    default: return 0;
    }
}

// Reads and carries out one event at the read position; an event that runs past the data
// reads nothing.
event_action seq_event(snd_sequence* s, int32_t owner, bool* loop_start_after_delta, bool* repeat_delta) {
    // A reference to the slot's own position: each advance below moves the sequence itself.
    const uint8_t*& p = s->read;
    const uint8_t* end = data_end(s);
    if (p >= end) return PAST_THE_DATA;
    uint8_t status = *p;
    if (status < 0x80 && s->running_status == 0) {
        p++; // a data byte with no running status yet: skipped
        *repeat_delta = true;
        return READ_DELTA;
    }
    const int32_t status_byte = status < 0x80 ? 0 : 1;
    // A data byte in place of a status repeats the last status on the last channel. Its own byte
    // is not consumed, so status_byte is 0 and the length tests count from it.
    if (status < 0x80) status = (uint8_t)(s->running_status == 0xFF ? 0xFF : s->running_status | s->channel);
    // Lengths are tested before anything is consumed, so a cut-off event has no effect and the
    // reads below stay within the data.
    if (end - p < status_byte + event_bytes(status)) return PAST_THE_DATA;
    if ((status & 0xF0) == 0xF0 && p[status_byte] != 0x2F && end - p < status_byte + 4) return PAST_THE_DATA;
    if (status_byte) {
        p++;
        s->channel = status & 0xF;
    }
    event_action action = READ_DELTA;
    switch (status & 0xF0) {
    case 0x90: {
        s->running_status = 0x90;
        int32_t note = p[0];
        int32_t velocity = p[1];
        p += 2;
        int32_t program = s->channel_program[s->channel];
        // Velocity 0 is a note-off and is passed on even for a muted channel, so that a note begun
        // before the mute can still end.
        if (velocity == 0) {
            snd_seq_note_off(owner, s->vab_id, program, note);
        } else if (!(s->mute_mask & (1u << s->channel))) {
            snd_seq_note_on(owner, s->vab_id, program, note, velocity, s->channel_pan[s->channel]);
        }
        break;
    }
    case 0xB0:
        s->running_status = 0xB0;
        seq_control(s, owner, p[0], p[1], loop_start_after_delta, &action);
        p += 2;
        break;
    case 0xC0:
        s->running_status = 0xC0;
        s->channel_program[s->channel] = *p++;
        break;
    case 0xE0:
        s->running_status = 0xE0;
        // Only the second data byte, the high seven bits of the bend, is used.
        snd_seq_pitch_bend(owner, s->vab_id, s->channel_program[s->channel], p[1]);
        p += 2;
        break;
    case 0xF0: {
        s->running_status = 0xFF;
        uint8_t type = *p++;
        if (type == 0x2F) return end_of_track(s, owner);
        // Any type but 0x2F is taken as a tempo whose three bytes follow at once, with no length
        // byte between.
        tempo_change(s, be24(p));
        p += 3;
        break;
    }
    default: *repeat_delta = true; break; // 0x8n, 0xAn, 0xDn: the status byte alone
    }
    return action;
}

void read_events(snd_sequence* s, int32_t owner) {
    // Starts from the time still owed before the next event. With a step of 160, 100 owed and a
    // delta of 200 read after the event, the sum is 300, so this tick ends with 140 owed.
    int32_t acc = s->remaining;
    // Kept across the loop: an event that sets repeat_delta reads no time of its own and counts
    // the last one again, or 0 if this call has read none.
    int32_t delta = 0;
    for (int32_t guard = 0; guard < 100000; guard++) {
        bool loop_start_after_delta = false;
        bool repeat_delta = false;
        event_action action = seq_event(s, owner, &loop_start_after_delta, &repeat_delta);
        if (action == STOP_READING) return;
        // A restarted track stands on an event, not on a delta time, so none is read here.
        if (action == RESTART) continue;
        if (action != PAST_THE_DATA && !repeat_delta && !read_delta(&s->read, data_end(s), &delta))
            action = PAST_THE_DATA;
        // Changed from the console, which read on past the sequence: its end stops it.
        if (action == PAST_THE_DATA) {
            snd_log("libsnd: a sequence ran past its data: stopped");
            s->flags |= SND_SEQ_STOP;
            return;
        }
        s->elapsed = (int32_t)((uint32_t)s->elapsed + (uint32_t)delta); // a running count: wraps
        if (loop_start_after_delta) s->loop_start = s->read;
        if (action == LOOP_BACK_AT_ONCE) {
            // The delta just read is dropped: an endless loop goes straight to its first event. A
            // counted loop instead waits it out before the jump takes effect.
            s->remaining = 0;
            s->read = s->loop_start;
            continue;
        }
        s->remaining = delta;
        if (action == LOOP_BACK) s->read = s->loop_start;
        // Events at the same moment are all carried out within one tick.
        if (delta == 0) continue;
        acc += delta;
        if (acc >= s->step) {
            s->remaining = acc - s->step;
            return;
        }
    }
    // A sequence whose events never take time would hold the tick for ever: stop it.
    snd_log("libsnd: a sequence without time between events stopped");
    s->flags |= SND_SEQ_STOP;
}

void seq_fade_step(snd_sequence* s, int32_t owner) {
    s->fade_elapsed++;
    // Past the duration nothing more happens. This test also keeps a duration of 0 from reaching
    // the division, since the count is already 1.
    if (s->fade_elapsed > s->fade_duration) return;
    int32_t target = s->fade_depth * s->fade_elapsed / s->fade_duration;
    // Only the change since the last step is passed on. A depth of -60 over 120 ticks gives -60 *
    // 1 / 120 = 0 on the first tick, so no call is made, and -1 on the second.
    int32_t d = target - s->fade_applied;
    if (d == 0) return;
    s->fade_applied = (int16_t)target;
    auto limit = [](int32_t v) { return v < 0 ? 0 : (v > 127 ? 127 : v); };
    snd_seq_apply_volume(owner, limit(s->volume_left + d), limit(s->volume_right + d));
}

void seq_stop(snd_sequence* s, int32_t owner) {
    // Outside a tick this leaves STOP set; the next tick then stops the slot once more and clears
    // the flags, unless a play call removes STOP first.
    s->flags = (s->flags & ~(SND_SEQ_PLAYING | SND_SEQ_PAUSE)) | SND_SEQ_STOP;
    snd_seq_voices_off(owner);
    snd_lib.release_offset = 0;
    s->loop_marker = s->loop_count = 0;
    clear_slot_channels(s);
    s->applied_left = s->applied_right = 127;
    // Matches the rewind to data_start, which lies just after the first delta time; without it the
    // first event would come too early or too late.
    s->remaining = s->first_delta;
    s->tempo = s->open_tempo;
    s->step = s->open_step;
    s->elapsed = 0;
    s->times_played = 0;
    s->sounding = s->loop_active = s->running_status = s->channel = 0;
    s->nrpn_state = s->nrpn_attribute = s->last_99 = 0;
    s->read = s->loop_start = s->data_start;
}

void seq_tick_slot(snd_sequence* s, int32_t owner) {
    if (s->flags & SND_SEQ_PLAYING) {
        int32_t rem = s->remaining;
        int32_t step = s->step;
        // With 800 tenths owed and a step of 160, four ticks bring it to 160; the fifth finds
        // nothing left beyond its step and reads events. That is the case of a negative countdown,
        // where each tick takes off a whole step.
        if (rem - step > 0) {
            if (s->countdown > 0) {
                s->countdown--;
            } else if (s->countdown == 0) {
                s->remaining = rem - 1;
                s->countdown = (int16_t)step;
            } else {
                s->remaining = rem - step;
            }
        } else {
            read_events(s, owner);
        }
        if (s->flags & SND_SEQ_DECRESCENDO) seq_fade_step(s, owner);
    }
    // PAUSE acts once: the voices are silenced and the flag is dropped. STOP comes last, so that a
    // stop raised while reading events is finished within the same tick.
    if (s->flags & SND_SEQ_PAUSE) {
        snd_seq_voices_off(owner);
        s->sounding = 0;
        s->flags &= ~SND_SEQ_PAUSE;
    }
    if (s->flags & SND_SEQ_STOP) {
        seq_stop(s, owner);
        s->flags = 0;
    }
}

void seq_tick() {
    for (int32_t a = 0; a < snd_lib.rows && a < SND_ACCESS_NUMBERS; a++) {
        if (!(snd_lib.open_mask & (1u << a))) continue;
        for (int32_t c = 0; c < snd_lib.columns; c++) {
            snd_sequence* s = snd_seq_slot(a, c);
            if (s) seq_tick_slot(s, owner_of(a, c));
        }
    }
}

void set_table(int32_t rows, int32_t columns) {
    snd_lib.rows = rows;
    snd_lib.columns = columns;
    // Numbers beyond the table are marked as taken, so free_access_number never hands out one
    // without slots.
    for (int32_t a = rows; a < SND_ACCESS_NUMBERS; a++) snd_lib.open_mask |= 1u << a;
    for (int32_t i = 0; i < rows * columns; i++) {
        snd_sequence* s = &snd_lib.slots[i];
        s->flags = 0;
        s->fade_depth = s->fade_applied = 0;
        s->fade_duration = s->fade_elapsed = 0;
        s->volume_left = s->volume_right = s->applied_left = s->applied_right = 127;
    }
}

int32_t free_access_number() {
    for (int32_t a = 0; a < SND_ACCESS_NUMBERS; a++)
        if (!(snd_lib.open_mask & (1u << a))) return a;
    return -1;
}

void tick() {
    snd_lib.in_tick = 1;
    // Runs before the busy test, so transfers move on even in a tick that has to leave the
    // sequencer alone.
    snd_transfer_tick();
    if (snd_lib.busy) {
        snd_lib.in_tick = 0;
        return;
    }
    snd_lib.busy = 1;
    // Comes before the sequencer, so voice work asked for by this tick's events is not part of
    // this flush.
    snd_voice_flush();
    seq_tick();
    snd_lib.busy = 0;
    snd_lib.in_tick = 0;
}

void seq_play(int32_t access, int32_t sequence, int32_t mode, int32_t count) {
    snd_sequence* s = snd_seq_slot(access, sequence);
    if (!s) return;
    // Kept in eight bits: 0 repeats for ever, and so would 256.
    s->play_count = (uint8_t)count;
    // Removes a STOP left by an earlier stop call; otherwise the next tick would end the sequence
    // just started.
    s->flags &= ~(SND_SEQ_STOP | SND_SEQ_ENDED);
    s->read = s->loop_start = s->data_start;
    if (mode == 1) {
        s->flags |= SND_SEQ_PLAYING;
        s->sounding = 1;
        s->times_played = 0;
        snd_seq_apply_volume(owner_of(access, sequence), s->volume_left, s->volume_right);
    } else if (mode == 0) {
        s->flags |= SND_SEQ_PAUSE;
    }
}

void seq_stop_call(int32_t access, int32_t sequence) {
    snd_sequence* s = snd_seq_slot(access, sequence);
    if (s) seq_stop(s, owner_of(access, sequence));
}

void seq_close(int32_t access) {
    // Checked before the shift below, which is undefined for a negative or too large number.
    if (access < 0 || access >= SND_ACCESS_NUMBERS) return;
    int32_t owner = owner_of(access, 0);
    snd_seq_apply_volume(owner, 0, 0);
    snd_seq_voices_off(owner);
    snd_lib.open_mask &= ~(1u << access);
    for (int32_t c = 0; c < snd_lib.columns; c++) {
        snd_sequence* s = snd_seq_slot(access, c);
        if (!s) continue;
        s->volume_left = s->volume_right = 127;
        s->flags = 0;
        s->fade_depth = s->fade_applied = 0;
        s->fade_duration = s->fade_elapsed = 0;
    }
}

void seq_set_volume(int32_t access, int32_t sequence, int32_t left, int32_t right) {
    snd_sequence* s = snd_seq_slot(access, sequence);
    if (!s) return;
    // The test is for PLAYING alone. In any other state, a fade included, the values are only
    // stored, for the next play call or fade step to pick up.
    if (s->flags == SND_SEQ_PLAYING) {
        snd_seq_apply_volume(owner_of(access, sequence), left, right);
    } else {
        s->volume_left = (uint16_t)left;
        s->volume_right = (uint16_t)right;
    }
}

int32_t tick_rate_of(int32_t m) {
    if (m > 5) return m;
    switch (m) {
    case 1: return 60;
    case 2: return 240;
    case 3: return 120;
    case 4: return 50;
    case 0:
    case 5: {
        // SetVideoMode returns the mode that was set before, so this pair reads the current mode
        // and puts it back. Mode 1 is PAL, with 50 frames a second.
        int32_t mode = SetVideoMode(psyq_video_mode);
        SetVideoMode(mode);
        return mode == 1 ? 50 : 60;
    }
    default: return 60; // negative
    }
}

int32_t start(const char* name) {
    if (!snd_lib.no_tick && snd_lib.tick_rate != 50 && snd_lib.tick_rate != 60)
        port_unimplemented("SsStart: a sequencer tick faster than the vsync (SS_TICK120/240, a rate per second)");
    // Without the library's own tick, snd_vsync_tick does nothing and the sequencer moves only
    // when snd_tick is called.
    snd_lib.vsync_tick = !snd_lib.no_tick;
    snd_log("%s()", name);
    return snd_lib.vsync_tick;
}

} // namespace

int32_t snd_in_tick() { return snd_lib.in_tick; }

void snd_set_log_sink(snd_log_sink sink) { log_sink = sink; }

void snd_log(const char* fmt, ...) {
    char line[160];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (psyq_tracing()) psyq_log("%s", line);
    // Lines with the 8-character prefix are the library's own notes: they go to the trace but not
    // to the sink, which receives the other lines, such as the calls made.
    if (log_sink && strncmp(line, "libsnd: ", 8) != 0) log_sink(line);
}

snd_sequence* snd_seq_slot(int32_t access, int32_t sequence) {
    if (access < 0 || sequence < 0) return nullptr;
    // Rows are access numbers: with 8 columns, access 2 and sequence 3 is slot 19. Before a table
    // is set, rows and columns are 0 and every lookup gives null.
    int32_t index = access * snd_lib.columns + sequence;
    if (index >= snd_lib.rows * snd_lib.columns || index >= SND_SLOTS) return nullptr;
    return &snd_lib.slots[index];
}

void snd_seq_get_volume(int32_t access, int32_t sequence, int32_t* left, int32_t* right) {
    const snd_sequence* s = snd_seq_slot(access, sequence);
    *left = s ? s->volume_left : 0;
    *right = s ? s->volume_right : 0;
}

void snd_reset() {
    snd_log("reset()");
    memset(&snd_lib, 0, sizeof snd_lib);
    // Lives outside snd_lib, so the clear above does not reach it and it has a state block of its
    // own.
    snd_max_progs = 128;
    memset(&sspu_lib, 0, sizeof sspu_lib);
}

void snd_vsync_tick() {
    if (snd_lib.vsync_tick) tick();
}

void snd_tick() { tick(); }

void snd_state_register(state_stream* s) {
    state_block(s, "snd", &snd_lib, sizeof snd_lib);
    state_block(s, "snd_max_progs", &snd_max_progs, sizeof snd_max_progs);
}

void SsInit() {
    snd_log("SsInit()");
    snd_spu_init();
    snd_clear_reverb_area(7);
    // The registers are 16 bits wide, hence the step of 2. The two main volumes get 0x3FFF, and
    // the rest up to the end of the range get 0.
    for (uint32_t r = SPU_MVOL_L; r <= SPU_ENDX_HI; r += 2) spu_write_register(r, r <= SPU_MVOL_R ? 0x3FFF : 0);
    snd_voice_init(SND_VOICES);
    snd_lib.tick_rate = 60;
    snd_lib.open_mask = 0;
    snd_lib.busy = 0;
    snd_lib.vsync_tick = 0;
}

void SsSetTableSize(void*, int32_t rows, int32_t columns) {
    if (rows * columns > SND_SLOTS || rows > SND_ACCESS_NUMBERS)
        port_unimplemented("SsSetTableSize: a table larger than the port's");
    set_table(rows, columns);
    snd_log("SsSetTableSize(%d, %d)", rows, columns);
}

void SsSetTickMode(int32_t mode) {
    snd_lib.no_tick = (mode >> 12) & 1;
    // Bit 12 turns the library's tick off, and the low twelve bits still choose the rate: 0x1003
    // means no tick and 120 a second.
    snd_lib.tick_rate = tick_rate_of(snd_lib.no_tick ? mode & 0xFFF : mode);
    snd_log("SsSetTickMode(0x%x)", mode);
}

int32_t SsStart() { return start("SsStart"); }
int32_t SsStart2() { return start("SsStart2"); }

void SsSetMono() {
    snd_lib.mono = 1;
    snd_log("SsSetMono()");
}

void SsSetStereo() {
    snd_lib.mono = 0;
    snd_log("SsSetStereo()");
}

void SsSetMVol(int32_t left, int32_t right) {
    snd_log("SsSetMVol(%d, %d)", left, right);
    // Multiplying by 129 spreads seven bits over fourteen: 127 gives 16383, or 0x3FFF, the value
    // SsInit sets.
    snd_set_main_volume((uint16_t)((left * 129) & 0x7FFF), (uint16_t)((right * 129) & 0x7FFF));
}

void SsSetSerialAttr(int32_t input, int32_t attribute, int32_t mode) {
    snd_log("SsSetSerialAttr(%d, %d, %d)", input, attribute, mode);
    if (input == 0 && attribute == 0) {
        snd_set_cd_on(mode != 0);
    } else {
        snd_log("libsnd: SsSetSerialAttr %d %d not modelled", input, attribute);
    }
}

void SsSetSerialVol(int32_t input, int32_t left, int32_t right) {
    snd_log("SsSetSerialVol(%d, %d, %d)", input, left, right);
    if (input != 0) return;
    // Levels above 127 are capped first: 127 * 258 = 32766 just stays below the largest 16-bit
    // signed value.
    snd_set_cd_volume((uint16_t)((left < 127 ? left : 127) * 258), (uint16_t)((right < 127 ? right : 127) * 258));
}

int32_t SsSepOpen(const void* data, int32_t vab_id, int32_t count, uint32_t bytes) {
    const uint8_t* d = (const uint8_t*)data;
    const uint8_t* head = (uint32_t)vab_id < SND_VABS ? snd_lib.vabs[vab_id].header : nullptr;
    // Used in the log line alone: the position of the data relative to the bank's header.
    long offset = head ? (long)(d - head) : 0;
    int32_t access = free_access_number();
    if (access >= 0) {
        snd_lib.open_mask |= 1u << access;
        // The file's first byte decides for all its sequences whether each carries a two-byte id,
        // while the file header itself is looked for only at sequence 0.
        bool with_id = bytes > 0 && magic(d);
        uint32_t at = 0;
        for (int32_t i = 0; i < count; i++) {
            uint32_t span = 0;
            if (!seq_load(access, i, vab_id, d + at, bytes - at, true, i == 0, with_id, &span)) {
                // One refused sequence refuses the whole file. Slots loaded before it keep their
                // contents, but with the bit cleared the tick passes them by.
                snd_lib.open_mask &= ~(1u << access);
                access = -1;
                break;
            }
            // The span is headers plus events: 19 header bytes and a length of 100 put the next
            // sequence at 119. seq_load has checked it against the bytes left, so bytes - at
            // cannot wrap.
            at += span;
        }
    }
    snd_log("SsSepOpen(head+%ld, %d, %d) = %d", offset, vab_id, count, access);
    return access;
}

int32_t SsSeqOpen(const void* data, int32_t vab_id, uint32_t bytes) {
    int32_t access = free_access_number();
    uint32_t span = 0;
    if (access >= 0 && seq_load(access, 0, vab_id, (const uint8_t*)data, bytes, false, true, false, &span)) {
        // Marked only after a successful load, so a refused file leaves the number free without
        // further work.
        snd_lib.open_mask |= 1u << access;
    } else {
        access = -1;
    }
    snd_log("SsSeqOpen(%d) = %d", vab_id, access);
    return access;
}

void SsSepPlay(int32_t access, int32_t sequence, int32_t mode, int32_t count) {
    snd_log("SsSepPlay(%d, %d, %d, %d)", access, sequence, mode, count);
    seq_play(access, sequence, mode, count);
}

void SsSeqPlay(int32_t access, int32_t mode, int32_t count) {
    snd_log("SsSeqPlay(%d, %d, %d)", access, mode, count);
    seq_play(access, 0, mode, count);
}

void SsSepStop(int32_t access, int32_t sequence) {
    snd_log("SsSepStop(%d, %d)", access, sequence);
    seq_stop_call(access, sequence);
}

void SsSeqStop(int32_t access) {
    snd_log("SsSeqStop(%d)", access);
    seq_stop_call(access, 0);
}

void SsSepClose(int32_t access) {
    snd_log("SsSepClose(%d)", access);
    seq_close(access);
}

void SsSeqClose(int32_t access) {
    snd_log("SsSeqClose(%d)", access);
    seq_close(access);
}

void SsSepSetVol(int32_t access, int32_t sequence, int32_t left, int32_t right) {
    snd_log("SsSepSetVol(%d, %d, %d, %d)", access, sequence, left, right);
    seq_set_volume(access, sequence, left, right);
}

void SsSeqSetVol(int32_t access, int32_t left, int32_t right) {
    snd_log("SsSeqSetVol(%d, %d, %d)", access, left, right);
    seq_set_volume(access, 0, left, right);
}

void SsSepSetDecrescendo(int32_t access, int32_t sequence, int32_t depth, int32_t ticks) {
    snd_log("SsSepSetDecrescendo(%d, %d, %d, %d)", access, sequence, depth, ticks);
    snd_sequence* s = snd_seq_slot(access, sequence);
    if (!s) return;
    if (!(s->flags & SND_SEQ_STOP) && depth != 0) {
        // A positive depth is stored as negative, so seq_fade_step lowers the volume by it over
        // the given ticks. With depth 0 or a pending stop, the old fade values stay and only the
        // flag is set.
        s->fade_depth = (int16_t)-depth;
        s->fade_duration = ticks;
        s->fade_elapsed = 0;
        s->fade_applied = 0;
    }
    s->flags |= SND_SEQ_DECRESCENDO;
}
