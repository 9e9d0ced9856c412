// The SPU core: register file, sound RAM transfers, voice decoding, envelopes and the
// per-frame mixer, with the mixer's exact shortcuts for silent voices and a silent reverb
// beside the general frame loop they must equal. The reverb core and its resampler live in
// spu_reverb.cpp.
#include "runtime/spu/spu_core.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "runtime/core/state_stream.h"
#include "runtime/spu/spu_reverb.h"
#include "runtime/spu/spu_tables.h"

spu_state spu_core;

namespace {

spu_write_hook write_hook;
bool full_mix; // every frame through the general loop (QLM_PORT_SPU_FULL_MIX)

int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

uint16_t reg(uint32_t offset) { return spu_core.regs[offset >> 1]; }

// One envelope frame's level step and counter increment.
struct envelope_rate {
    int32_t step, increment;
};

envelope_rate rate_of(int32_t rate, bool exponential, bool decreasing, bool negative_phase, int32_t level) {
    int32_t shift = rate >> 2;
    int32_t code = rate & 3;
    int32_t step = decreasing == negative_phase ? 7 - code : code - 8;
    int32_t increment;
    if (shift <= 10) {
        step <<= 11 - shift;
        increment = 0x8000;
    } else {
        increment = 0x8000 >> (shift - 11);
    }
    if (decreasing && exponential) {
        step = (step * level) >> 15;
    } else if (!decreasing && exponential && level > 0x6000) {
        if (shift < 10) {
            step >>= 2;
        } else if (shift == 10) {
            step >>= 1;
            increment >>= 1;
        } else {
            increment >>= 2;
        }
    }
    if (rate != 0x7F && increment == 0) increment = 1;
    return {step, increment};
}

uint32_t transfer_mode() { return (reg(SPU_SPUCNT) >> 4) & 3; }

void ram_write16(uint32_t address, int16_t value) {
    address &= SPU_RAM_SIZE - 2;
    spu_core.ram[address] = (uint8_t)value;
    spu_core.ram[address + 1] = (uint8_t)((uint16_t)value >> 8);
}

void decode_adpcm(spu_voice* v, const uint8_t block[16]) {
    int32_t shift = block[0] & 0xF;
    if (shift > 12) shift = 9; // shift values 13..15 behave as 9
    const int32_t* filter = spu_adpcm_filter[(block[0] >> 4) & 7];
    for (int32_t i = 0; i < 28; i++) {
        int32_t nibble = (block[2 + i / 2] >> ((i & 1) * 4)) & 0xF;
        int32_t s = (int16_t)(uint16_t)(nibble << 12) >> shift;
        s += (v->history1 * filter[0] + v->history2 * filter[1] + 32) >> 6;
        s = clamp16(s);
        v->history2 = v->history1;
        v->history1 = s;
        v->window[3 + i] = (int16_t)s;
    }
}

void read_block(int32_t address, uint8_t block[16]) {
    for (int32_t i = 0; i < 16; i++) block[i] = spu_core.ram[(uint32_t)(address + i) & (SPU_RAM_SIZE - 1)];
}

// The block at the voice's address becomes its current one: the window keeps the last three
// samples, the flags are taken and a loop start marks the repeat address.
void enter_block(spu_voice* v, uint8_t block[16]) {
    read_block(v->address, block);
    v->window[0] = v->window[28];
    v->window[1] = v->window[29];
    v->window[2] = v->window[30];
    v->flags = block[1];
    if (v->flags & 4) v->repeat_address = v->address;
}

void fetch_block(spu_voice* v, int32_t) {
    uint8_t block[16];
    enter_block(v, block);
    decode_adpcm(v, block);
}

// The last block each voice decoded: decoding depends on the block and the two history samples
// only, so a block met again with the same history is copied, not decoded (a silent voice
// walks the same block or zeroed RAM over and over).
struct decoded_block {
    bool valid;
    uint8_t block[16];
    int32_t history1, history2; // before decoding
    int16_t samples[28];
};
decoded_block last_decoded[SPU_VOICES];

// The decoding that leaves the window and history unchanged: the block a voice loops on, met
// again with the history it left.
bool decodes_to_itself(const spu_voice* v, const decoded_block* d) {
    return d->valid && d->history1 == v->history1 && d->history2 == v->history2 && d->samples[27] == v->history1 &&
           d->samples[26] == v->history2 && memcmp(v->window + 3, d->samples, sizeof d->samples) == 0 &&
           memcmp(v->window, v->window + 28, 3 * sizeof v->window[0]) == 0;
}

void fetch_block_remembered(spu_voice* v, int32_t n) {
    uint8_t block[16];
    enter_block(v, block);
    decoded_block* d = &last_decoded[n];
    if (d->valid && d->history1 == v->history1 && d->history2 == v->history2 && memcmp(d->block, block, 16) == 0) {
        memcpy(v->window + 3, d->samples, sizeof d->samples);
        v->history1 = d->samples[27];
        v->history2 = d->samples[26];
        return;
    }
    d->valid = true;
    memcpy(d->block, block, 16);
    d->history1 = v->history1;
    d->history2 = v->history2;
    decode_adpcm(v, block);
    memcpy(d->samples, v->window + 3, sizeof d->samples);
}

using block_fetch = void (*)(spu_voice* v, int32_t n);

void key_on(int32_t n) {
    spu_voice* v = &spu_core.voices[n];
    v->pitch_counter = 0;
    memset(v->window, 0, sizeof v->window);
    v->history1 = 0;
    v->history2 = 0;
    v->address = (int32_t)reg(n * 16 + SPU_VOICE_ADDR) * 8;
    fetch_block(v, n);
    v->adsr = {0, 0};
    v->key_on_count++;
    spu_core.end_flags &= ~(1u << n);
    v->phase = SPU_ATTACK;
}

void key_off(int32_t n) {
    spu_core.voices[n].adsr.counter = 0;
    spu_core.voices[n].phase = SPU_RELEASE;
}

void key_voices(uint32_t mask, int32_t first, void (*action)(int32_t)) {
    for (int32_t i = 0; i < 16 && first + i < (int32_t)SPU_VOICES; i++)
        if (mask & (1u << i)) action(first + i);
}

// A volume register without bit 15 sets the level at once (the value doubled in 16 bits);
// with bit 15 it is a sweep that the mixer steps.
void set_volume(spu_envelope* e, uint16_t value) {
    if (value & 0x8000) return;
    e->level = (int16_t)(uint16_t)(value << 1);
    e->counter = 0;
}

void sweep(spu_envelope* e, uint16_t value) {
    if (!(value & 0x8000)) return;
    spu_envelope_step(e, value & 0x7F, value & 0x4000, value & 0x2000, value & 0x1000);
}

void flush_fifo() {
    for (int32_t i = 0; i < spu_core.fifo_count; i++) {
        ram_write16(spu_core.transfer_address, (int16_t)spu_core.fifo[i]);
        spu_core.transfer_address = (spu_core.transfer_address + 2) & (SPU_RAM_SIZE - 1);
    }
    spu_core.fifo_count = 0;
}

void write_voice_register(uint32_t offset, uint16_t value) {
    spu_voice* v = &spu_core.voices[offset >> 4];
    switch (offset & 0xF) {
    case SPU_VOICE_VOL_L: set_volume(&v->volume_left, value); break;
    case SPU_VOICE_VOL_R: set_volume(&v->volume_right, value); break;
    case SPU_VOICE_ADSR_VOL: v->adsr.level = (int16_t)value; break;
    case SPU_VOICE_LOOP: v->repeat_address = (int32_t)value * 8; break;
    default: break;
    }
}

void write_control_register(uint32_t offset, uint16_t value) {
    switch (offset) {
    case SPU_MVOL_L: set_volume(&spu_core.main_left, value); break;
    case SPU_MVOL_R: set_volume(&spu_core.main_right, value); break;
    case SPU_KON_LO: key_voices(value, 0, key_on); break;
    case SPU_KON_HI: key_voices(value & 0xFF, 16, key_on); break;
    case SPU_KOFF_LO: key_voices(value, 0, key_off); break;
    case SPU_KOFF_HI: key_voices(value & 0xFF, 16, key_off); break;
    case SPU_REV_BASE: spu_core.reverb_address = (int32_t)value * 8; break;
    case SPU_XFER_ADDR: spu_core.transfer_address = (uint32_t)value * 8; break;
    case SPU_XFER_FIFO:
        if (spu_core.fifo_count < 32) spu_core.fifo[spu_core.fifo_count++] = value;
        if (transfer_mode() == 1) flush_fifo();
        break;
    case SPU_SPUCNT:
        if (((value >> 4) & 3) == 1) flush_fifo();
        break;
    default: break;
    }
}

bool register_ignored(uint32_t offset) {
    return offset == SPU_ENDX_LO || offset == SPU_ENDX_HI || offset == SPU_SPUSTAT || offset == SPU_CURVOL_L ||
           offset == SPU_CURVOL_R;
}

uint16_t spustat() {
    uint16_t cnt = reg(SPU_SPUCNT);
    uint32_t mode = (cnt >> 4) & 3;
    uint16_t s = cnt & 0x3F;
    if (cnt & 0x20) s |= 0x80;
    if (mode == 2) s |= 0x100;
    if (mode == 3) s |= 0x200;
    if (spu_core.capture_position & 0x100) s |= 0x800;
    return s;
}

void step_noise() {
    uint16_t cnt = reg(SPU_SPUCNT);
    spu_core.noise_timer -= 4 + ((cnt >> 8) & 3);
    if (spu_core.noise_timer >= 0) return;
    uint32_t l = spu_core.noise_level;
    uint32_t bit = 1 ^ ((l >> 15) & 1) ^ ((l >> 12) & 1) ^ ((l >> 11) & 1) ^ ((l >> 10) & 1);
    spu_core.noise_level = (uint16_t)((l << 1) | bit);
    int32_t period = 0x20000 >> ((cnt >> 10) & 0xF);
    spu_core.noise_timer += period;
    if (spu_core.noise_timer < 0) spu_core.noise_timer += period;
}

int32_t interpolate(const spu_voice* v) {
    int32_t i = v->pitch_counter >> 12;
    int32_t f = (v->pitch_counter >> 4) & 0xFF;
    const int16_t* w = v->window + i;
    return ((w[0] * spu_gauss[255 - f]) >> 15) + ((w[1] * spu_gauss[511 - f]) >> 15) +
           ((w[2] * spu_gauss[256 + f]) >> 15) + ((w[3] * spu_gauss[f]) >> 15);
}

void step_adsr(spu_voice* v, uint16_t adsr1, uint16_t adsr2) {
    switch (v->phase) {
    case SPU_ATTACK:
        spu_envelope_step(&v->adsr, (adsr1 >> 8) & 0x7F, adsr1 & 0x8000, false, false);
        if (v->adsr.level > 0x7FFE) {
            v->phase = SPU_DECAY;
            v->adsr.counter = 0;
        }
        break;
    case SPU_DECAY:
        spu_envelope_step(&v->adsr, ((adsr1 >> 4) & 0xF) * 4, true, true, false);
        if (v->adsr.level <= ((adsr1 & 0xF) + 1) * 0x800) {
            v->phase = SPU_SUSTAIN;
            v->adsr.counter = 0;
        }
        break;
    case SPU_SUSTAIN: spu_envelope_step(&v->adsr, (adsr2 >> 6) & 0x7F, adsr2 & 0x8000, adsr2 & 0x4000, false); break;
    default: spu_envelope_step(&v->adsr, (adsr2 & 0x1F) * 4, adsr2 & 0x20, true, false); break;
    }
}

void block_end(spu_voice* v, int32_t n) {
    spu_core.end_flags |= 1u << n;
    v->address = v->repeat_address;
    if (v->flags & 2) {
        v->loop_count++;
    } else {
        v->end_count++;
        v->adsr = {0, 0};
        v->phase = SPU_RELEASE;
    }
}

// Voice n's pitch step this frame, given voice n - 1's output in it.
uint32_t pitch_step(int32_t n, int32_t previous_output) {
    uint32_t step = reg(n * 16 + SPU_VOICE_PITCH);
    uint32_t pmon = reg(SPU_PMON_LO) | (uint32_t)reg(SPU_PMON_HI) << 16;
    if (n > 0 && (pmon & (1u << n))) step = (uint32_t)(((int16_t)step * (previous_output + 0x8000)) >> 15) & 0xFFFF;
    return step > 0x4000 ? 0x4000 : step;
}

// The block boundary: the next block, or the repeat address at an end flag.
template <block_fetch fetch>
void next_block(spu_voice* v, int32_t n) {
    if (v->flags & 1) {
        block_end(v, n);
    } else {
        v->address = (v->address + 16) & (SPU_RAM_SIZE - 1);
    }
    fetch(v, n);
}

template <block_fetch fetch>
void advance_pitch(spu_voice* v, int32_t n, int32_t previous_output) {
    v->pitch_counter += (int32_t)pitch_step(n, previous_output);
    while (v->pitch_counter >= 0x1C000) {
        v->pitch_counter -= 0x1C000;
        next_block<fetch>(v, n);
    }
}

struct frame_sums {
    int32_t dry_left, dry_right, reverb_left, reverb_right;
};

// One frame of voice n, after voice n - 1's.
template <block_fetch fetch>
void mix_voice(int32_t n, uint32_t noise_on, uint32_t reverb_on, frame_sums* sums) {
    spu_voice* v = &spu_core.voices[n];
    const uint16_t* r = &spu_core.regs[n * 8];
    int32_t out = 0;
    if (v->adsr.level != 0) {
        int32_t raw = (noise_on & (1u << n)) ? (int16_t)spu_core.noise_level : interpolate(v);
        out = clamp16((v->adsr.level * raw) >> 15);
    }
    v->output = out;
    int32_t left = (v->volume_left.level * out) >> 15;
    int32_t right = (v->volume_right.level * out) >> 15;
    step_adsr(v, r[SPU_VOICE_ADSR_LO >> 1], r[SPU_VOICE_ADSR_HI >> 1]);
    sweep(&v->volume_left, r[SPU_VOICE_VOL_L >> 1]);
    sweep(&v->volume_right, r[SPU_VOICE_VOL_R >> 1]);
    advance_pitch<fetch>(v, n, n > 0 ? spu_core.voices[n - 1].output : 0);
    sums->dry_left += left;
    sums->dry_right += right;
    if (reverb_on & (1u << n)) {
        sums->reverb_left += left;
        sums->reverb_right += right;
    }
}

// Voices 1 and 3 go to their capture buffers as they are mixed.
void capture_voice(int32_t n) {
    if (n == 1) ram_write16(0x800 + 2 * spu_core.capture_position, (int16_t)spu_core.voices[1].output);
    if (n == 3) ram_write16(0xC00 + 2 * spu_core.capture_position, (int16_t)spu_core.voices[3].output);
}

uint32_t voice_bits(uint32_t lo) { return reg(lo) | (uint32_t)reg(lo + 2) << 16; }

// The CD input: one frame from the ring into the capture buffers and, scaled, into the mix.
void mix_cd(frame_sums* sums, int32_t* cd_left, int32_t* cd_right) {
    int32_t l = 0;
    int32_t r = 0;
    if (spu_core.cd_count > 0) {
        l = spu_core.cd_ring[spu_core.cd_read][0];
        r = spu_core.cd_ring[spu_core.cd_read][1];
        spu_core.cd_read = (spu_core.cd_read + 1) % (int32_t)SPU_CD_RING_FRAMES;
        spu_core.cd_count--;
    }
    ram_write16(2 * spu_core.capture_position, (int16_t)l);
    ram_write16(0x400 + 2 * spu_core.capture_position, (int16_t)r);
    spu_core.capture_position = (spu_core.capture_position + 1) % 512;
    uint16_t cnt = reg(SPU_SPUCNT);
    *cd_left = (l * (int16_t)reg(SPU_CDVOL_L)) >> 15;
    *cd_right = (r * (int16_t)reg(SPU_CDVOL_R)) >> 15;
    if (cnt & 4) {
        sums->reverb_left += *cd_left;
        sums->reverb_right += *cd_right;
    }
    if (!(cnt & 1)) {
        *cd_left = 0;
        *cd_right = 0;
    }
}

int32_t final_side(int32_t dry, int32_t cd, int32_t reverb, spu_envelope* main, uint16_t mvol, bool on) {
    int32_t mix = on ? clamp16(clamp16(dry) + cd + clamp16(reverb >> 14)) : clamp16(cd);
    mix = clamp16((mix * main->level) >> 15);
    sweep(main, mvol);
    return mix;
}

// The frame's output through the main volume; up is the reverb's upsampled output.
void put_frame(const frame_sums& sums, int32_t cd_left, int32_t cd_right, int32_t up_left, int32_t up_right,
               int16_t* out) {
    uint16_t cnt = reg(SPU_SPUCNT);
    bool on = (cnt & 0xC000) == 0xC000; // unmuted and switched on
    int32_t left = final_side(sums.dry_left, cd_left, up_left, &spu_core.main_left, reg(SPU_MVOL_L), on);
    int32_t right = final_side(sums.dry_right, cd_right, up_right, &spu_core.main_right, reg(SPU_MVOL_R), on);
    if (out) {
        out[0] = (int16_t)left;
        out[1] = (int16_t)right;
    }
    spu_core.frames_mixed++;
}

// The general frame: every voice, the CD input and the reverb.
void mix_frame(int16_t* out) {
    step_noise();
    frame_sums sums = {0, 0, 0, 0};
    uint32_t noise_on = voice_bits(SPU_NON_LO);
    uint32_t reverb_on = voice_bits(SPU_EON_LO);
    for (int32_t n = 0; n < (int32_t)SPU_VOICES; n++) {
        mix_voice<fetch_block>(n, noise_on, reverb_on, &sums);
        capture_voice(n);
    }
    int32_t cd_left;
    int32_t cd_right;
    mix_cd(&sums, &cd_left, &cd_right);
    int32_t up_left;
    int32_t up_right;
    spu_reverb_resample(sums.reverb_left, sums.reverb_right, &up_left, &up_right);
    put_frame(sums, cd_left, cd_right, up_left, up_right, out);
}

// ---- The shortcuts. A voice whose envelope is off (level 0 in release) stays silent until its
// next key on, and no register changes within a mix: over the frames of a mix it is stepped in
// runs, not mixed. A reverb whose rings and work area hold only zeros gives silence and writes
// zeros while its input is silent: only its positions move.

bool silent_voice(const spu_voice* v) {
    return v->adsr.level == 0 && v->phase != SPU_ATTACK && v->phase != SPU_DECAY && v->phase != SPU_SUSTAIN;
}

// The sound RAM that the mix itself writes: the capture buffers, and the reverb's work area
// while the reverb may write there. A silent voice walks only blocks outside it in runs.
struct written_ram {
    uint32_t reverb_start; // SPU_RAM_SIZE: the reverb writes nothing
    bool holds_block(int32_t address) const {
        uint32_t a = (uint32_t)address & (SPU_RAM_SIZE - 1);
        return a < 0x1000 || a + 16 > SPU_RAM_SIZE || a + 16 > reverb_start;
    }
};

// frames steps of a release envelope at level 0: only its counter moves.
void step_silent_release(spu_envelope* e, uint16_t adsr2, int64_t frames) {
    int32_t rate = (adsr2 & 0x1F) * 4;
    bool exponential = adsr2 & 0x20;
    if (e->counter < 0 || e->counter >= 0x8000) {
        for (int64_t i = 0; i < frames; i++) spu_envelope_step(e, rate, exponential, true, false);
        return;
    }
    // Each step adds the increment and takes 0x8000 off at 0x8000; the level stays 0.
    int64_t increment = rate_of(rate, exponential, true, false, 0).increment;
    e->counter = (int32_t)((e->counter + increment * frames) % 0x8000);
}

void step_sweeps(spu_voice* v, const uint16_t* r, int64_t frames) {
    for (int32_t side = 0; side < 2; side++) {
        uint16_t value = r[(side ? SPU_VOICE_VOL_R : SPU_VOICE_VOL_L) >> 1];
        spu_envelope* e = side ? &v->volume_right : &v->volume_left;
        if (value & 0x8000)
            for (int64_t i = 0; i < frames; i++) sweep(e, value);
    }
}

// The voice sits on a block that ends and repeats at itself, and fetching it again leaves
// window, history and flags as they are: each block end then changes only the end flag and
// the counts.
bool loops_on_itself(const spu_voice* v, int32_t n) {
    if (!(v->flags & 1) || v->repeat_address != v->address) return false;
    uint8_t block[16];
    read_block(v->address, block);
    const decoded_block* d = &last_decoded[n];
    return block[1] == v->flags && memcmp(block, d->block, 16) == 0 && decodes_to_itself(v, d);
}

// The rest of the frames of a silent voice that loops on itself: their block ends at once.
void skip_self_loop(spu_voice* v, int32_t n, const uint16_t* r, uint32_t step, int32_t frames,
                    int32_t unstepped) {
    int64_t start = v->pitch_counter;
    int64_t total = start + (int64_t)frames * step;
    uint32_t ends = (uint32_t)(total / 0x1C000);
    v->pitch_counter = (int32_t)(total % 0x1C000);
    spu_core.end_flags |= 1u << n;
    step_sweeps(v, r, unstepped + frames);
    uint16_t adsr2 = r[SPU_VOICE_ADSR_HI >> 1];
    if (v->flags & 2) {
        v->loop_count += ends;
        step_silent_release(&v->adsr, adsr2, unstepped + frames);
        return;
    }
    // Each end stops the voice afresh: the envelope counts from the frame of the last one.
    v->end_count += ends;
    v->adsr = {0, 0};
    v->phase = SPU_RELEASE;
    int64_t last_end = ((int64_t)ends * 0x1C000 - start + step - 1) / step;
    step_silent_release(&v->adsr, adsr2, frames - last_end);
}

// Steps silent voice n over frames as the frame loop would, without mixing it: envelope
// counter, sweeps, pitch counter and block walk, its output 0. Returns the frames stepped,
// fewer than asked when a block it is to fetch lies in RAM that the mix writes: from that
// frame on it is mixed frame by frame.
int32_t skip_silent_voice(int32_t n, int32_t frames, uint32_t step, const written_ram& written) {
    spu_voice* v = &spu_core.voices[n];
    const uint16_t* r = &spu_core.regs[n * 8];
    if (v->pitch_counter < 0 || v->pitch_counter >= 0x1C000) return 0; // no counter a frame leaves
    int32_t done = 0;
    int32_t unstepped = 0; // frames whose envelopes are still to be stepped
    while (done < frames) {
        int32_t left = frames - done;
        int64_t to_end = step ? (0x1C000 - v->pitch_counter + step - 1) / step : INT64_MAX;
        if (to_end > left) {
            v->pitch_counter += left * (int32_t)step;
            unstepped += left;
            done = frames;
            break;
        }
        if (written.holds_block((v->flags & 1) ? v->repeat_address : v->address + 16)) {
            v->pitch_counter += (int32_t)(to_end - 1) * (int32_t)step;
            unstepped += (int32_t)to_end - 1;
            done += (int32_t)to_end - 1;
            break;
        }
        if (loops_on_itself(v, n)) {
            skip_self_loop(v, n, r, step, left, unstepped);
            v->output = 0;
            return frames;
        }
        step_silent_release(&v->adsr, r[SPU_VOICE_ADSR_HI >> 1], unstepped + to_end);
        step_sweeps(v, r, unstepped + to_end);
        unstepped = 0;
        v->pitch_counter += (int32_t)(to_end * step) - 0x1C000;
        next_block<fetch_block_remembered>(v, n);
        done += (int32_t)to_end;
    }
    step_silent_release(&v->adsr, r[SPU_VOICE_ADSR_HI >> 1], unstepped);
    step_sweeps(v, r, unstepped);
    if (done > 0) v->output = 0;
    return done;
}

void capture_silence(uint32_t buffer, int32_t frames) {
    for (int32_t done = 0; done < frames;) {
        int32_t at = (spu_core.capture_position + done) % 512;
        int32_t run = frames - done < 512 - at ? frames - done : 512 - at;
        memset(spu_core.ram + buffer + 2 * at, 0, 2 * (size_t)run);
        done += run;
    }
}

// Frames in which nothing sounds: no voice is mixed, no CD audio is queued and the reverb is
// idle. The capture buffers take zeros, the main volumes their sweeps.
void silent_frames(int16_t* out, int32_t frames) {
    for (int32_t f = 0; f < frames; f++) step_noise();
    for (uint32_t buffer : {0x000u, 0x400u, 0x800u, 0xC00u}) capture_silence(buffer, frames > 512 ? 512 : frames);
    spu_core.capture_position = (spu_core.capture_position + frames) % 512;
    spu_reverb_idle(frames);
    for (int32_t side = 0; side < 2; side++) {
        uint16_t mvol = reg(side ? SPU_MVOL_R : SPU_MVOL_L);
        spu_envelope* main = side ? &spu_core.main_right : &spu_core.main_left;
        if (mvol & 0x8000)
            for (int32_t f = 0; f < frames; f++) sweep(main, mvol);
    }
    if (out) memset(out, 0, 4 * (size_t)frames);
    spu_core.frames_mixed += frames;
}

// The mix with its shortcuts: silent voices stepped in runs (each from the frame it must be
// mixed again, if any), the others mixed frame by frame with the reverb idle while it can only
// give silence.
void mix_with_shortcuts(int16_t* out, int32_t frames) {
    uint32_t noise_on = voice_bits(SPU_NON_LO);
    uint32_t reverb_on = voice_bits(SPU_EON_LO);
    uint32_t pmon = voice_bits(SPU_PMON_LO);
    uint16_t cnt = reg(SPU_SPUCNT);
    uint32_t silent = 0;
    for (int32_t n = 0; n < (int32_t)SPU_VOICES; n++)
        if (silent_voice(&spu_core.voices[n])) silent |= 1u << n;
    bool reverb_idle = spu_reverb_silent();
    bool reverb_input_silent = !(reverb_on & ~silent) && !((cnt & 4) && spu_core.cd_count > 0);
    written_ram written = {SPU_RAM_SIZE};
    if ((cnt & 0x80) && !(reverb_idle && reverb_input_silent)) written.reverb_start = (uint32_t)reg(SPU_REV_BASE) * 8;

    int32_t mixed_from[SPU_VOICES];
    uint32_t mixed = 0;
    int32_t next_join = frames;
    for (int32_t n = 0; n < (int32_t)SPU_VOICES; n++) {
        mixed_from[n] = 0;
        // A modulated pitch follows the voice below, which only a silent one keeps constant.
        if ((silent >> n & 1) && !(n > 0 && (pmon >> n & 1) && !(silent >> (n - 1) & 1)))
            mixed_from[n] = skip_silent_voice(n, frames, pitch_step(n, 0), written);
        if (mixed_from[n] == 0) mixed |= 1u << n;
        if (mixed_from[n] > 0 && mixed_from[n] < next_join) next_join = mixed_from[n];
    }
    for (int32_t f = 0; f < frames; f++) {
        if (f == next_join) {
            next_join = frames;
            for (int32_t n = 0; n < (int32_t)SPU_VOICES; n++) {
                if (mixed_from[n] == f) mixed |= 1u << n;
                if (mixed_from[n] > f && mixed_from[n] < next_join) next_join = mixed_from[n];
            }
        }
        if (!mixed && reverb_idle && spu_core.cd_count == 0) {
            silent_frames(out ? out + 2 * f : nullptr, next_join - f);
            f = next_join - 1;
            continue;
        }
        step_noise();
        frame_sums sums = {0, 0, 0, 0};
        for (uint32_t rest = mixed | 1u << 1 | 1u << 3; rest; rest &= rest - 1) {
            int32_t n = __builtin_ctz(rest);
            if (mixed >> n & 1) mix_voice<fetch_block_remembered>(n, noise_on, reverb_on, &sums);
            capture_voice(n);
        }
        int32_t cd_left;
        int32_t cd_right;
        mix_cd(&sums, &cd_left, &cd_right);
        int32_t up_left = 0;
        int32_t up_right = 0;
        if (reverb_idle && sums.reverb_left == 0 && sums.reverb_right == 0) {
            spu_reverb_idle(1);
        } else {
            reverb_idle = false;
            spu_reverb_resample(sums.reverb_left, sums.reverb_right, &up_left, &up_right);
        }
        put_frame(sums, cd_left, cd_right, up_left, up_right, out ? out + 2 * f : nullptr);
    }
}

void clear_state() {
    memset(&spu_core, 0, sizeof spu_core);
    for (spu_voice& v : spu_core.voices) v.phase = SPU_RELEASE;
}

} // namespace

void spu_envelope_step(spu_envelope* e, int32_t rate, bool exponential, bool decreasing, bool negative_phase) {
    envelope_rate r = rate_of(rate, exponential, decreasing, negative_phase, e->level);
    int32_t step = r.step;
    e->counter += r.increment;
    if (e->counter < 0x8000) return;
    e->counter -= 0x8000;
    int32_t next = e->level + step;
    if (decreasing && negative_phase) {
        e->level = next < -0x8000 ? -0x8000 : (next > 0 ? 0 : next);
    } else if (decreasing) {
        e->level = next < 0 ? 0 : next;
    } else {
        e->level = clamp16(next);
    }
}

void spu_init() {
    clear_state();
    // Set, not empty and not exactly "0".
    const char* v = getenv("QLM_PORT_SPU_FULL_MIX");
    full_mix = v && v[0] && !(v[0] == '0' && v[1] == 0);
}

void spu_reset() { clear_state(); }

void spu_mix(int16_t* out, int32_t n) {
    if (full_mix) {
        spu_mix_reference(out, n);
    } else if (n > 0) {
        mix_with_shortcuts(out, n);
    }
}

void spu_mix_reference(int16_t* out, int32_t n) {
    for (int32_t i = 0; i < n; i++) mix_frame(out ? out + 2 * i : nullptr);
}

void spu_cd_audio_push(const int16_t* frames, int32_t count) {
    for (int32_t i = 0; i < count && spu_core.cd_count < (int32_t)SPU_CD_RING_FRAMES; i++) {
        int32_t at = (spu_core.cd_read + spu_core.cd_count) % (int32_t)SPU_CD_RING_FRAMES;
        spu_core.cd_ring[at][0] = frames[2 * i];
        spu_core.cd_ring[at][1] = frames[2 * i + 1];
        spu_core.cd_count++;
    }
}

void spu_write_ram(const uint16_t* data, int32_t count) {
    if (write_hook) write_hook(spu_core.transfer_address, 0, data, count);
    for (int32_t i = 0; i < count; i++) {
        ram_write16(spu_core.transfer_address, (int16_t)data[i]);
        spu_core.transfer_address = (spu_core.transfer_address + 2) & (SPU_RAM_SIZE - 1);
    }
}

uint16_t spu_read_register(uint32_t offset) {
    offset = (offset % 0x200) & ~1u;
    if (offset < 0x180) {
        const spu_voice* v = &spu_core.voices[offset >> 4];
        if ((offset & 0xF) == SPU_VOICE_ADSR_VOL) return (uint16_t)v->adsr.level;
        if ((offset & 0xF) == SPU_VOICE_LOOP) return (uint16_t)(v->repeat_address / 8);
        return reg(offset);
    }
    switch (offset) {
    case SPU_ENDX_LO: return (uint16_t)spu_core.end_flags;
    case SPU_ENDX_HI: return (uint16_t)(spu_core.end_flags >> 16);
    case SPU_SPUSTAT: return spustat();
    case SPU_CURVOL_L: return (uint16_t)spu_core.main_left.level;
    case SPU_CURVOL_R: return (uint16_t)spu_core.main_right.level;
    default: return reg(offset);
    }
}

void spu_write_register(uint32_t offset, uint16_t value) {
    if (write_hook) write_hook(offset, value, nullptr, 0);
    if (offset > 0x1FF) return;
    offset &= ~1u;
    if (register_ignored(offset)) return;
    spu_core.regs[offset >> 1] = value;
    if (offset < 0x180) {
        write_voice_register(offset, value);
    } else {
        write_control_register(offset, value);
    }
}

void spu_state_register(state_stream* s) { state_block(s, "spu", &spu_core, sizeof spu_core); }

void spu_set_write_hook(spu_write_hook hook) { write_hook = hook; }

const uint8_t* spu_ram() { return spu_core.ram; }
int64_t spu_frames_mixed() { return spu_core.frames_mixed; }
int32_t spu_reverb_position() { return spu_core.reverb_address; }

void spu_voice_info(int32_t voice, spu_voice_snapshot* out) {
    const spu_voice* v = &spu_core.voices[voice];
    out->address = v->address;
    out->repeat_address = v->repeat_address;
    out->pitch_counter = v->pitch_counter;
    out->envelope = (int16_t)v->adsr.level;
    out->output = (int16_t)v->output;
    out->phase = v->phase;
    out->volume_left = (int16_t)v->volume_left.level;
    out->volume_right = (int16_t)v->volume_right.level;
    out->key_on_count = v->key_on_count;
    out->loop_count = v->loop_count;
    out->end_count = v->end_count;
}
