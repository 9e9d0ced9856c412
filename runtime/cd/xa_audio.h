// CD-ROM XA audio: ADPCM sound groups decoded, resampled from 37.8 kHz to 44.1 kHz stereo,
// queued in a FIFO and handed to the SPU's CD input once per vsync. Not the drive (cd_drive.h).
#pragma once
#include <cstdint>

enum : uint32_t {
    XA_FIFO_FRAMES = 16384,
    XA_SECTOR_MAX_FRAMES = 9408, // mono 18.9 kHz: 4032 samples, fed twice, times 7/6
    XA_GROUP_BYTES = 128,
    XA_GROUPS = 18,
};

// Saved byte for byte as "psyq_xa".
struct xa_decoder {
    int32_t last[2];        // last decoded sample, left (or mono) and right
    int32_t before[2];      // the sample before that
    int16_t history[2][32]; // resampler input, left and right
    uint32_t counter;       // history slot = counter mod 32
    int32_t countdown = 6;  // inputs until the next 7 outputs
};
static_assert(sizeof(xa_decoder) == 152);

// The decoder with its FIFO of 44.1 kHz stereo frames and the bookkeeping of a run.
struct xa_player {
    xa_decoder decoder;
    int16_t fifo[XA_FIFO_FRAMES * 2];
    uint32_t head;    // read index
    uint32_t count;   // frames held
    uint32_t state;   // 0 idle, 1 a run started in this tick, 2 playing
    uint32_t sectors; // decoded in the run
    uint32_t dropped; // frames that did not fit in the run
};

void xa_decoder_reset(xa_decoder* d);
// One sound unit of 28 samples into out; channel 0 left (or mono), 1 right.
void xa_decode_group(xa_decoder* d, const uint8_t* group, int unit, int eight_bit, int channel, int16_t* out);
// All units of one group; returns the samples per channel (mono all go to left).
int xa_decode_sound_group(xa_decoder* d, uint8_t coding, const uint8_t* group, int16_t* left, int16_t* right);
// The 18 groups of a sector's 2304 bytes, without resampling; samples per channel.
int xa_decode_sector_raw(xa_decoder* d, uint8_t coding, const uint8_t* groups, int16_t* left, int16_t* right);
// Pushes one input frame; returns 0, or 7 when 7 stereo frames were written to out.
int xa_resample(xa_decoder* d, int16_t left, int16_t right, int16_t* out);
// A raw sector's audio as interleaved 44.1 kHz stereo frames; returns their number.
int xa_decode_sector(xa_decoder* d, const uint8_t* raw, int16_t* out);

// The drive's steps: a delivered audio sector, the once-per-vsync output, a flush.
void xa_fifo_fill(xa_player* p, const uint8_t* raw, uint32_t lba);
void xa_output_step(xa_player* p, const uint8_t mix[4], int32_t rate);
void xa_flush(xa_player* p, const char* reason);
