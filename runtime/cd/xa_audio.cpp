// XA ADPCM decoding with the console's filters and 6-to-7 interpolation, the FIFO between
// the drive and the SPU's CD input, and the CdMix matrix applied on the way out.
#include "runtime/cd/xa_audio.h"

#include "runtime/psyq/psyq_trace.h"
#include "runtime/spu/spu_core.h"

namespace {

// Predictor weights in 64ths for the previous sample (k0) and the one before it (k1): 60 stands
// for 60/64.
const int32_t filter_k0[4] = {0, 60, 115, 98};
const int32_t filter_k1[4] = {0, 0, -52, -55};

// One row per output of a batch of seven, one column per past input, newest first, in units of
// 1/32768. The largest weight moves from column 16 in row 0 to column 11 in row 6, so later rows
// lean on newer inputs and the rows must be output in order.
const int16_t interpolation[7][29] = {
    {0, 0, 0, 0, 0, -2, 10, -34, 65, -84, 52, 9, -266, 1024, -2680, 9036, 26516, -6016, 3021, -1571, 848, -365, 107, 10, -16, 17, -8, 3, -1},
    {0, 0, 0, -2, 0, 3, -19, 60, -75, 162, -227, 306, -67, -615, 3229, 29883, -4532, 2488, -1471, 882, -424, 166, -27, 5, 6, -8, 3, -1, 0},
    {0, 0, -1, 3, -2, -5, 31, -74, 179, -402, 689, -926, 1272, -1446, 31033, -1446, 1272, -926, 689, -402, 179, -74, 31, -5, -2, 3, -1, 0, 0},
    {0, -1, 3, -8, 6, 5, -27, 166, -424, 882, -1471, 2488, -4532, 29883, 3229, -615, -67, 306, -227, 162, -75, 60, -19, 3, 0, -2, 0, 0, 0},
    {-1, 3, -8, 17, -16, 10, 107, -365, 848, -1571, 3021, -6016, 26516, 9036, -2680, 1024, -266, 9, 52, -84, 65, -34, 10, -1, 0, 1, 0, 0, 0},
    {2, -8, 16, -35, 43, 26, -235, 635, -1352, 2810, -5882, 21472, 15367, -4681, 2062, -839, 347, -68, -23, 70, -35, 17, -5, 0, 0, 0, 0, 0, 0},
    {-5, 17, -35, 70, -23, -68, 347, -839, 2062, -4681, 15367, 21472, -5882, 2810, -1352, 635, -235, 26, 43, -35, 16, -8, 2, 0, 0, 0, 0, 0, 0},
};

// One sector's output, sized for the worst case; and its samples before resampling.
int16_t scratch[XA_SECTOR_MAX_FRAMES * 2];
// Mono 4-bit fills this: 8 units of 28 samples make 224 per group, 4032 over 18 groups.
int16_t raw_left[XA_GROUPS * 224];
int16_t raw_right[XA_GROUPS * 224];

int16_t clamp16(int32_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The coding byte holds three two-bit fields; a value other than 1 reads as mono, full rate or
// 4-bit.
bool is_stereo(uint8_t coding) { return (coding & 0x03) == 1; }
bool is_half_rate(uint8_t coding) { return ((coding >> 2) & 0x03) == 1; }
bool is_eight_bit(uint8_t coding) { return ((coding >> 4) & 0x03) == 1; }

// The counter has already moved past the newest input, hence the -1. Masking with 31 stays right
// when the counter wraps. Each product is shifted before it is summed, so shifting the total
// instead would change the low bits.
int32_t interpolate(const int16_t* history, uint32_t counter, int t) {
    int32_t sum = 0;
    for (int k = 0; k < 29; k++) sum += (interpolation[t][k] * history[(counter - 1 - (uint32_t)k) & 31]) >> 15;
    return sum;
}

} // namespace

// Assigning a fresh decoder also restores countdown to 6; zeroed memory would make the first input
// release a batch at once.
void xa_decoder_reset(xa_decoder* d) { *d = xa_decoder{}; }

void xa_decode_group(xa_decoder* d, const uint8_t* group, int unit, int eight_bit, int channel, int16_t* out) {
    uint8_t param = group[4 + unit];
    int filter = (param >> 4) & 3;
    int shift = param & 0x0F;
    // Shifts 13 to 15 decode as 9.
    if (shift > 12) shift = 9;
    int32_t s1 = d->last[channel], s2 = d->before[channel];
    for (int i = 0; i < 28; i++) {
        int32_t raw;
        if (eight_bit) {
            // Both sample sizes are scaled to the top of 16 bits, so the same shift serves them.
            raw = (int32_t)(int8_t)group[16 + 4 * i + unit] * 256;
        } else {
            // Two 4-bit units share a byte, the odd one in the high nibble. Unit 5, sample 2 is
            // the high nibble of byte 16 + 8 + 2 = 26; a nibble of 15 is -1, scaled to -4096.
            uint8_t byte = group[16 + 4 * i + unit / 2];
            int32_t nibble = (unit & 1) ? byte >> 4 : byte & 0x0F;
            raw = (nibble >= 8 ? nibble - 16 : nibble) * 4096;
        }
        // The 32 rounds the prediction: with filter 1, s1 = 100 and s2 = 0, it is 6032 >> 6 = 94.
        int32_t sample = (raw >> shift) + ((filter_k0[filter] * s1 + filter_k1[filter] * s2 + 32) >> 6);
        int16_t clamped = clamp16(sample);
        out[i] = clamped;
        s2 = s1;
        // The clamped value, not the raw sum, feeds the next prediction.
        s1 = clamped;
    }
    // The next unit of this channel predicts from these two, so units must be decoded in stream
    // order.
    d->last[channel] = s1;
    d->before[channel] = s2;
}

int xa_decode_sound_group(xa_decoder* d, uint8_t coding, const uint8_t* group, int16_t* left, int16_t* right) {
    int eight_bit = is_eight_bit(coding);
    int units = eight_bit ? 4 : 8;
    if (is_stereo(coding)) {
        // Even units are left and odd ones right, each channel with its own predictor history.
        for (int u = 0; u < units; u += 2) {
            xa_decode_group(d, group, u, eight_bit, 0, left + 28 * (u / 2));
            xa_decode_group(d, group, u + 1, eight_bit, 1, right + 28 * (u / 2));
        }
        return units / 2 * 28;
    }
    // Mono runs on channel 0's history alone and leaves right unwritten.
    for (int u = 0; u < units; u++) xa_decode_group(d, group, u, eight_bit, 0, left + 28 * u);
    return units * 28;
}

int xa_decode_sector_raw(xa_decoder* d, uint8_t coding, const uint8_t* groups, int16_t* left, int16_t* right) {
    int total = 0;
    for (uint32_t g = 0; g < XA_GROUPS; g++)
        total += xa_decode_sound_group(d, coding, groups + g * XA_GROUP_BYTES, left + total, right + total);
    return total;
}

int xa_resample(xa_decoder* d, int16_t left, int16_t right, int16_t* out) {
    // The input is stored before the counter advances, as interpolate expects.
    uint32_t slot = d->counter & 31;
    d->history[0][slot] = left;
    d->history[1][slot] = right;
    d->counter++;
    // Six inputs give seven outputs, which turns 37.8 kHz into 44.1 kHz. The countdown lives in
    // the decoder, so a batch may span calls.
    if (--d->countdown > 0) return 0;
    d->countdown = 6;
    for (int t = 0; t < 7; t++) {
        out[2 * t] = clamp16(interpolate(d->history[0], d->counter, t));
        out[2 * t + 1] = clamp16(interpolate(d->history[1], d->counter, t));
    }
    return 7;
}

int xa_decode_sector(xa_decoder* d, const uint8_t* raw, int16_t* out) {
    uint8_t coding = raw[19];
    int samples = xa_decode_sector_raw(d, coding, raw + 24, raw_left, raw_right);
    // Mono plays the left samples on both sides, since raw_right may still hold an earlier stereo
    // sector.
    const int16_t* right = is_stereo(coding) ? raw_right : raw_left;
    // Half-rate samples are fed twice to reach the resampler's 37.8 kHz.
    int feeds = is_half_rate(coding) ? 2 : 1;
    int frames = 0;
    for (int i = 0; i < samples; i++)
        for (int f = 0; f < feeds; f++) frames += xa_resample(d, raw_left[i], right[i], out + 2 * frames);
    return frames;
}

void xa_fifo_fill(xa_player* p, const uint8_t* raw, uint32_t lba) {
    uint32_t frames = (uint32_t)xa_decode_sector(&p->decoder, raw, scratch);
    if (p->state == 0) {
        PSYQ_TRACE("xa: sector %u (file %u, channel %u, coding %02x) starts a run, %d frames; plays from the next tick", lba,
                   raw[16], raw[17], raw[19], (int)frames);
        // State 1 makes the next xa_output_step only arm playback, so the sound begins one step
        // later.
        p->state = 1;
    }
    p->sectors++;
    // When space runs short the newest frames are lost; those already queued stay.
    uint32_t fit = XA_FIFO_FRAMES - p->count;
    if (fit > frames) fit = frames;
    for (uint32_t i = 0; i < fit; i++) {
        // With head 16000 and count 500, the first new frame lands at 16500 mod 16384 = 116.
        uint32_t at = (p->head + p->count + i) % XA_FIFO_FRAMES;
        p->fifo[2 * at] = scratch[2 * i];
        p->fifo[2 * at + 1] = scratch[2 * i + 1];
    }
    p->count += fit;
    if (fit < frames) {
        if (p->dropped == 0) PSYQ_TRACE("xa: the FIFO is full at sector %u: frames dropped", lba);
        p->dropped += frames - fit;
    }
}

void xa_output_step(xa_player* p, const uint8_t mix[4], int32_t rate) {
    if (p->state == 1) {
        p->state = 2;
        return;
    }
    if (p->state != 2) return;
    // A rate of 60 asks for 735 frames, 50 for 882; the rate must not be zero.
    uint32_t n = (uint32_t)(44100 / rate);
    if (n > p->count) n = p->count;
    // 0x80 is a gain of 1 under the shift by 7, so this matrix would leave the frames unchanged.
    bool unity = mix[0] == 0x80 && mix[1] == 0 && mix[2] == 0x80 && mix[3] == 0;
    while (n > 0) {
        // The SPU takes a contiguous run, so frames that wrap past the FIFO's end go out in two
        // pieces.
        uint32_t piece = XA_FIFO_FRAMES - p->head;
        if (piece > n) piece = n;
        int16_t* frames = p->fifo + 2 * p->head;
        if (!unity)
            for (uint32_t i = 0; i < piece; i++) {
                // Both inputs are read first because the mix overwrites them in place.
                int32_t l = frames[2 * i], r = frames[2 * i + 1];
                frames[2 * i] = clamp16((l * mix[0] + r * mix[3]) >> 7);
                frames[2 * i + 1] = clamp16((l * mix[1] + r * mix[2]) >> 7);
            }
        spu_cd_audio_push(frames, (int32_t)piece);
        p->head = (p->head + piece) % XA_FIFO_FRAMES;
        p->count -= piece;
        n -= piece;
    }
    // An emptied FIFO ends the run, and the next sector starts another with its one-step delay.
    // The decoder keeps its history here, unlike in xa_flush.
    if (p->count == 0) {
        PSYQ_TRACE("xa: ran dry after %u sector(s), %u frame(s) dropped", p->sectors, p->dropped);
        p->state = 0;
        p->sectors = 0;
        p->dropped = 0;
    }
}

void xa_flush(xa_player* p, const char* reason) {
    // Traced before the counters it prints are cleared.
    if (p->count > 0 || p->state != 0)
        PSYQ_TRACE("xa: flushed (%s) after %u sector(s): %u frame(s) unplayed, %u dropped", reason, p->sectors, p->count,
                   p->dropped);
    xa_decoder_reset(&p->decoder);
    // The old frames stay in the buffer but are out of reach once count is 0.
    p->head = 0;
    p->count = 0;
    p->state = 0;
    p->sectors = 0;
    p->dropped = 0;
}
