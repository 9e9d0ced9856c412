// The sound library's state record, shared by its sequencer (libsnd_seq) and its bank and
// voice half (libspu): saved whole as the state blocks "snd" and "sspu". Records only.
#pragma once
#include <cstdint>

enum : int32_t {
    SND_SLOTS = 512,
    SND_ACCESS_NUMBERS = 32,
    SND_VABS = 16,
    SND_VOICES = 24,
    SND_EFFECT_OWNER = 33, // owner of a voice keyed by SsUtKeyOn
};

// Sequence flags.
enum : uint32_t {
    SND_SEQ_PLAYING = 1u << 0,
    SND_SEQ_PAUSE = 1u << 1,
    SND_SEQ_STOP = 1u << 2,
    SND_SEQ_DECRESCENDO = 1u << 5,
    SND_SEQ_ENDED = 1u << 9,
};

struct snd_sequence {
    const uint8_t* read;       // next event
    const uint8_t* data_start; // first event, after the first delta time
    const uint8_t* loop_start;
    uint32_t flags;
    uint8_t sounding;
    uint8_t loop_active;
    uint8_t running_status;
    uint8_t channel;
    uint8_t zero0;
    uint8_t nrpn_state;
    uint8_t nrpn_attribute;
    uint8_t last_99; // last controller 99 value
    uint8_t loop_marker;
    uint8_t loop_count;
    uint8_t play_count; // 0 = endless
    uint8_t times_played;
    int8_t vab_id;
    uint8_t channel_pan[16];
    uint8_t channel_program[16];
    uint8_t zero1;
    uint16_t channel_volume[16];
    uint16_t mute_mask;
    int16_t resolution;
    int16_t countdown;
    int16_t step;
    int16_t open_step;
    uint16_t volume_left;
    uint16_t volume_right;
    uint16_t applied_left;
    uint16_t applied_right;
    int32_t first_delta; // times in tenths of a delta-time unit
    int32_t elapsed;
    int32_t tempo; // beats per minute
    int32_t open_tempo;
    int32_t remaining;
    int16_t fade_depth;
    int16_t fade_applied;
    int32_t fade_duration;
    int32_t fade_elapsed;
    uint32_t data_bytes; // from data_start to the end of the sequence's events
};
static_assert(sizeof(snd_sequence) == 160);

enum : uint8_t { SND_VAB_FREE = 0, SND_VAB_READY = 1, SND_VAB_HEADER_OPEN = 2 };

struct snd_vab_record {
    uint8_t state;
    uint8_t zero0[7];
    const uint8_t* header;
    const uint8_t* programs;
    const uint8_t* tones;
    int32_t program_table_size; // 64 or 128
    int32_t address;            // SPU address of the body
    int32_t body_size;
    uint8_t tone_block[128];
    uint16_t vag_address[256]; // 8-byte units
    uint8_t zero1[4];
};
static_assert(sizeof(snd_vab_record) == 688);

struct snd_voice {
    uint16_t vag; // 0 = released, 255 = noise
    uint16_t age;
    uint16_t pitch;
    uint16_t envelope; // level read at the last tick
    int16_t velocity;
    uint8_t pan;
    uint8_t zero0;
    int16_t channel;
    int16_t note;
    int16_t owner; // access | sequence << 8, or SND_EFFECT_OWNER
    int16_t tone_block;
    int16_t program;
    int16_t tone;
    int16_t vab_id;
    int16_t priority;
    uint8_t keyed;
    uint8_t zero1;
    int16_t volume;
};
static_assert(sizeof(snd_voice) == 32);

enum : uint8_t { SND_DIRTY_VOLUME = 1, SND_DIRTY_PITCH = 2, SND_DIRTY_ADDRESS = 4, SND_DIRTY_ADSR = 8 };

struct snd_voice_regs {
    int16_t left;
    int16_t right;
    uint16_t pitch;
    uint16_t address; // 8-byte units
    uint16_t adsr1;
    uint16_t adsr2;
    uint8_t dirty;
    uint8_t zero;
};
static_assert(sizeof(snd_voice_regs) == 14);

// Pending key masks, each as a low (voices 0-15) and a high (16-23) half.
enum : int32_t { SND_MASK_KEY_ON = 0, SND_MASK_KEY_OFF = 2, SND_MASK_REVERB = 4, SND_MASK_NOISE = 6 };

struct snd_key_on_scratch {
    uint8_t vab_id;
    uint8_t program;
    uint8_t tone_block;
    uint8_t tone_count;
    uint8_t program_volume;
    uint8_t program_pan;
    uint16_t owner;
    uint8_t note;
    uint8_t fine;
    uint8_t volume;
    uint8_t pan;
    uint8_t tone;
    uint8_t tone_volume;
    uint8_t tone_pan;
    int8_t tone_priority;
    uint8_t tone_centre;
    uint8_t tone_fine;
    uint8_t tone_mode;
    uint8_t zero;
    uint16_t vag;
    uint16_t voice;
};
static_assert(sizeof(snd_key_on_scratch) == 24);

struct snd_state {
    int32_t busy;
    int32_t in_tick;
    uint32_t open_mask;
    int32_t rows;
    int32_t columns;
    int32_t tick_rate;
    int32_t no_tick;
    int32_t vsync_tick;
    snd_sequence slots[SND_SLOTS];
    snd_vab_record vabs[SND_VABS];
    int32_t vab_count;
    int32_t voice_count;
    snd_voice voices[SND_VOICES];
    snd_voice_regs voice_regs[SND_VOICES];
    uint16_t masks[8];
    uint32_t silence[16];
    int32_t silence_index;
    int32_t release_offset;
    int32_t mono;
    int32_t zero0;
    snd_vab_record* current_vab;
    snd_key_on_scratch key_on;
};
static_assert(sizeof(snd_state) == 94200);

// The SPU library's transfer and reverb bookkeeping: the state block "sspu".
struct sspu_state {
    uint16_t transfer_address; // 8-byte units
    uint16_t zero0;
    int32_t complete; // 1 = nothing in flight
    int32_t just_finished;
    int32_t transfer_state; // 0 none, 1 small, 2 large
    uint16_t reverb_base;   // `rev.base` of the current preset
    uint16_t zero1;
};
static_assert(sizeof(sspu_state) == 20);

extern snd_state snd_lib;
extern sspu_state sspu_lib;
extern int32_t snd_max_progs;
