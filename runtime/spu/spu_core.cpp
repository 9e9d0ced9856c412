// The SPU core: register file, sound RAM transfers, voice decoding, envelopes and the
// per-frame mixer. The reverb core and its resampler live in spu_reverb.cpp.
#include "runtime/spu/spu_core.h"

#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/spu/spu_reverb.h"
#include "runtime/spu/spu_tables.h"

spu_state spu_core;

namespace {

spu_write_hook write_hook;

int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

uint16_t reg(uint32_t offset) { return spu_core.regs[offset >> 1]; }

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

void fetch_block(spu_voice* v) {
    uint8_t block[16];
    for (int32_t i = 0; i < 16; i++) block[i] = spu_core.ram[(uint32_t)(v->address + i) & (SPU_RAM_SIZE - 1)];
    v->window[0] = v->window[28];
    v->window[1] = v->window[29];
    v->window[2] = v->window[30];
    v->flags = block[1];
    if (v->flags & 4) v->repeat_address = v->address;
    decode_adpcm(v, block);
}

void key_on(int32_t n) {
    spu_voice* v = &spu_core.voices[n];
    v->pitch_counter = 0;
    memset(v->window, 0, sizeof v->window);
    v->history1 = 0;
    v->history2 = 0;
    v->address = (int32_t)reg(n * 16 + SPU_VOICE_ADDR) * 8;
    fetch_block(v);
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

void advance_pitch(spu_voice* v, int32_t n, int32_t previous_output) {
    uint32_t step = reg(n * 16 + SPU_VOICE_PITCH);
    uint32_t pmon = reg(SPU_PMON_LO) | (uint32_t)reg(SPU_PMON_HI) << 16;
    if (n > 0 && (pmon & (1u << n))) step = (uint32_t)(((int16_t)step * (previous_output + 0x8000)) >> 15) & 0xFFFF;
    if (step > 0x4000) step = 0x4000;
    v->pitch_counter += (int32_t)step;
    while (v->pitch_counter >= 0x1C000) {
        v->pitch_counter -= 0x1C000;
        if (v->flags & 1) {
            block_end(v, n);
        } else {
            v->address = (v->address + 16) & (SPU_RAM_SIZE - 1);
        }
        fetch_block(v);
    }
}

struct frame_sums {
    int32_t dry_left, dry_right, reverb_left, reverb_right;
};

void mix_voices(frame_sums* sums) {
    uint32_t noise_on = reg(SPU_NON_LO) | (uint32_t)reg(SPU_NON_HI) << 16;
    uint32_t reverb_on = reg(SPU_EON_LO) | (uint32_t)reg(SPU_EON_HI) << 16;
    int32_t previous_output = 0;
    for (int32_t n = 0; n < (int32_t)SPU_VOICES; n++) {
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
        advance_pitch(v, n, previous_output);
        previous_output = out;
        sums->dry_left += left;
        sums->dry_right += right;
        if (reverb_on & (1u << n)) {
            sums->reverb_left += left;
            sums->reverb_right += right;
        }
        if (n == 1) ram_write16(0x800 + 2 * spu_core.capture_position, (int16_t)out);
        if (n == 3) ram_write16(0xC00 + 2 * spu_core.capture_position, (int16_t)out);
    }
}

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

void mix_frame(int16_t* out) {
    step_noise();
    frame_sums sums = {0, 0, 0, 0};
    mix_voices(&sums);
    int32_t cd_left;
    int32_t cd_right;
    mix_cd(&sums, &cd_left, &cd_right);
    int32_t up_left;
    int32_t up_right;
    spu_reverb_resample(sums.reverb_left, sums.reverb_right, &up_left, &up_right);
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

void clear_state() {
    memset(&spu_core, 0, sizeof spu_core);
    for (spu_voice& v : spu_core.voices) v.phase = SPU_RELEASE;
}

} // namespace

void spu_envelope_step(spu_envelope* e, int32_t rate, bool exponential, bool decreasing, bool negative_phase) {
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
        step = (step * e->level) >> 15;
    } else if (!decreasing && exponential && e->level > 0x6000) {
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
    e->counter += increment;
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

void spu_init() { clear_state(); }
void spu_reset() { clear_state(); }

void spu_mix(int16_t* out, int32_t n) {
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
