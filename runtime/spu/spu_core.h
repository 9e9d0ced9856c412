// The console's sound processor: sound RAM, the register file, 24 ADPCM voices, envelopes,
// noise, reverb, capture buffers and the CD-audio input. Not the sound libraries or the device.
#pragma once
#include <cstdint>

struct state_stream;

enum : uint32_t {
    SPU_RAM_SIZE = 0x80000,
    SPU_VOICES = 24,
    SPU_CD_RING_FRAMES = 16384,
    SPU_REVERB_TAPS = 39,
};

// Register offsets (hardware address minus the SPU base).
enum : uint32_t {
    SPU_VOICE_VOL_L = 0x0,
    SPU_VOICE_VOL_R = 0x2,
    SPU_VOICE_PITCH = 0x4,
    SPU_VOICE_ADDR = 0x6,
    SPU_VOICE_ADSR_LO = 0x8,
    SPU_VOICE_ADSR_HI = 0xA,
    SPU_VOICE_ADSR_VOL = 0xC,
    SPU_VOICE_LOOP = 0xE,
    SPU_MVOL_L = 0x180,
    SPU_MVOL_R = 0x182,
    SPU_RVOL_L = 0x184,
    SPU_RVOL_R = 0x186,
    SPU_KON_LO = 0x188,
    SPU_KON_HI = 0x18A,
    SPU_KOFF_LO = 0x18C,
    SPU_KOFF_HI = 0x18E,
    SPU_PMON_LO = 0x190,
    SPU_PMON_HI = 0x192,
    SPU_NON_LO = 0x194,
    SPU_NON_HI = 0x196,
    SPU_EON_LO = 0x198,
    SPU_EON_HI = 0x19A,
    SPU_ENDX_LO = 0x19C,
    SPU_ENDX_HI = 0x19E,
    SPU_REV_BASE = 0x1A2,
    SPU_XFER_ADDR = 0x1A6,
    SPU_XFER_FIFO = 0x1A8,
    SPU_SPUCNT = 0x1AA,
    SPU_XFER_CTRL = 0x1AC,
    SPU_SPUSTAT = 0x1AE,
    SPU_CDVOL_L = 0x1B0,
    SPU_CDVOL_R = 0x1B2,
    SPU_EXTVOL_L = 0x1B4,
    SPU_EXTVOL_R = 0x1B6,
    SPU_CURVOL_L = 0x1B8,
    SPU_CURVOL_R = 0x1BA,
    SPU_REVERB_SET = 0x1C0,
};

struct spu_envelope {
    int32_t level;
    int32_t counter;
};

enum : int32_t { SPU_ATTACK = 0, SPU_DECAY = 1, SPU_SUSTAIN = 2, SPU_RELEASE = 3 };

struct spu_voice {
    spu_envelope adsr;
    int32_t phase;
    spu_envelope volume_left;
    spu_envelope volume_right;
    int32_t address;        // byte address of the current 16-byte block
    int32_t repeat_address; // byte address
    int32_t pitch_counter;  // bits 12+ sample index, bits 4..11 interpolation fraction
    uint8_t flags;          // flag byte of the current block
    uint8_t zero0[3];
    int32_t history1;
    int32_t history2;
    int16_t window[31]; // [0..2] end of the previous block, [3..30] the current block
    uint16_t zero1;
    int32_t output;
    uint32_t key_on_count;
    uint32_t loop_count;
    uint32_t end_count;
};
static_assert(sizeof(spu_voice) == 132);

// The whole core, saved byte for byte as the state block "spu".
struct spu_state {
    uint8_t ram[SPU_RAM_SIZE];
    uint16_t regs[256];
    spu_voice voices[SPU_VOICES];
    spu_envelope main_left;
    spu_envelope main_right;
    uint32_t end_flags;
    uint32_t transfer_address;
    uint16_t fifo[32];
    int32_t fifo_count;
    uint16_t noise_level;
    uint16_t zero0;
    int32_t noise_timer;
    int32_t reverb_address;
    int16_t reverb_in_left[2 * SPU_REVERB_TAPS];
    int16_t reverb_in_right[2 * SPU_REVERB_TAPS];
    int16_t reverb_out_left[2 * SPU_REVERB_TAPS];
    int16_t reverb_out_right[2 * SPU_REVERB_TAPS];
    int32_t ring_index;
    int32_t capture_position;
    int16_t cd_ring[SPU_CD_RING_FRAMES][2];
    int32_t cd_read;
    int32_t cd_count;
    int64_t frames_mixed;
};
static_assert(sizeof(spu_state) == 594256);

extern spu_state spu_core;

// Called with (register offset, value, none, 0) before each register write, and with
// (transfer address, 0, data, count) before each RAM transfer.
using spu_write_hook = void (*)(uint32_t address, uint16_t value, const uint16_t* data, int32_t count);

struct spu_voice_snapshot {
    int32_t address;
    int32_t repeat_address;
    int32_t pitch_counter;
    int16_t envelope;
    int16_t output;
    int32_t phase;
    int16_t volume_left;
    int16_t volume_right;
    uint32_t key_on_count;
    uint32_t loop_count;
    uint32_t end_count;
};

void spu_init();
void spu_reset();
// Mixes n frames of 44.1 kHz stereo into out (interleaved left, right); out may be null.
// Voices whose envelope is off and a reverb that can only give silence are stepped without
// being mixed, to exactly what spu_mix_reference leaves; QLM_PORT_SPU_FULL_MIX set (and not
// "0") at spu_init makes spu_mix that loop.
void spu_mix(int16_t* out, int32_t n);
// The general mix: every voice, the CD input and the reverb, frame by frame.
void spu_mix_reference(int16_t* out, int32_t n);
void spu_cd_audio_push(const int16_t* frames, int32_t count);
void spu_write_ram(const uint16_t* data, int32_t count);
uint16_t spu_read_register(uint32_t offset);
void spu_write_register(uint32_t offset, uint16_t value);
void spu_state_register(state_stream* s);
void spu_set_write_hook(spu_write_hook hook);

const uint8_t* spu_ram();
int64_t spu_frames_mixed();
int32_t spu_reverb_position(); // the current reverb address
void spu_voice_info(int32_t voice, spu_voice_snapshot* out);

// One output frame of an envelope (ADSR phases, volume sweeps); rate is 7 bits.
void spu_envelope_step(spu_envelope* e, int32_t rate, bool exponential, bool decreasing, bool negative_phase);
