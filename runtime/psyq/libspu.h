// The sound library's lower half and the SPU-library entries the game links: VAB banks and
// their transfer into sound RAM, the 24 voice records, voice allocation, pitch and volume,
// the once-per-tick register flush, reverb presets and the SPU set-up. Not the sequencer.
#pragma once
#include <cstdint>

#include "runtime/psyq/snd_state.h"

struct state_stream;

// SpuSetVoiceAttr's record, as the game fills it.
struct spu_voice_attr {
    uint32_t voices; // bit n = voice n
    uint32_t mask;
    int16_t volume_left, volume_right;
    int16_t volume_mode_left, volume_mode_right;
    int16_t volume_x_left, volume_x_right;
    uint16_t pitch;
    uint16_t note;
    uint16_t sample_note;
    int16_t envelope_x;
    uint32_t address;
    uint32_t loop_address;
    int32_t attack_mode, sustain_mode, release_mode;
    uint16_t attack_rate, decay_rate, sustain_rate, release_rate, sustain_level;
    uint16_t adsr1, adsr2;
};

struct spu_extern_attr {
    int16_t volume_left, volume_right;
    int32_t reverb;
    int32_t mix;
};

// SpuSetCommonAttr's record.
struct spu_common_attr {
    uint32_t mask;
    int16_t volume_left, volume_right;
    int16_t volume_mode_left, volume_mode_right;
    int16_t volume_x_left, volume_x_right;
    spu_extern_attr cd;
    spu_extern_attr ext;
};

// Published entry points.
// Changed from the console, which read the header's tables wherever they ended: bytes is how
// much of the head file the caller holds from header on; a header whose tables reach past it is
// refused.
int32_t SsVabOpenHeadSticky(const void* header, int32_t vab_id, uint32_t address, uint32_t bytes);
// Changed from the console, which copied as many bytes as the header claims: bytes is how much
// body the caller holds there; a bank whose header claims more is refused and closed.
int32_t SsVabTransBody(const void* body, int32_t vab_id, uint32_t bytes);
int32_t SsVabTransCompleted(int32_t mode);
void SsVabClose(int32_t vab_id);
int32_t SsUtKeyOn(int32_t vab, int32_t program, int32_t tone, int32_t note, int32_t fine, int32_t left, int32_t right);
int32_t SsUtKeyOnV(int32_t voice, int32_t vab, int32_t program, int32_t tone, int32_t note, int32_t fine, int32_t left,
                   int32_t right);
int32_t SsUtKeyOff(int32_t voice, int32_t vab, int32_t program, int32_t tone, int32_t note);
int32_t SsUtKeyOffV(int32_t voice);
void SsUtAllKeyOff(int32_t mode);
int32_t SsUtSetReverbType(int32_t type);
void SsUtSetReverbDepth(int32_t left, int32_t right);
void SsUtReverbOn();
void SsUtReverbOff();
void SpuSetVoiceAttr(const spu_voice_attr* attr);
void SpuSetCommonAttr(const spu_common_attr* attr);
int32_t SpuClearReverbWorkArea(int32_t mode);
void sspu_state_register(state_stream* s);

// Port functions for the sequencer.
int32_t snd_select_program(int32_t vab, int32_t program);
int32_t snd_seq_note_on(int32_t owner, int32_t vab, int32_t program, int32_t note, int32_t velocity, int32_t pan);
int32_t snd_seq_note_off(int32_t owner, int32_t vab, int32_t program, int32_t note);
int32_t snd_seq_pitch_bend(int32_t owner, int32_t vab, int32_t program, int32_t value);
int32_t snd_seq_channel_volume(int32_t owner, int32_t vab, int32_t program, int32_t volume, int32_t pan);
void snd_seq_apply_volume(int32_t id, int32_t left, int32_t right);
void snd_seq_voices_off(int32_t owner);
void snd_voice_flush();
void snd_voice_init(int32_t count);
void snd_spu_init();
void snd_transfer_tick();
int32_t snd_reverb_preset(int32_t type, int32_t clear_area);
void snd_clear_reverb_area(int32_t type);
void snd_reverb_volume(int32_t left, int32_t right);
void snd_reverb_enable(int32_t on);
void snd_set_main_volume(uint16_t left, uint16_t right);
void snd_set_cd_volume(uint16_t left, uint16_t right);
void snd_set_cd_on(int32_t on);
// The SPU pitch of a note: 0x1000 at the centre note, 0x2000 an octave up; 0x3FFF at most.
uint16_t snd_note_pitch(int32_t note, int32_t fine, int32_t centre, int32_t tone_fine);
// The 32 registers 0x1C0..0x1FE of reverb preset t (0..9) and its `rev.base`.
const uint16_t* snd_reverb_preset_registers(int32_t type);
uint16_t snd_reverb_preset_base(int32_t type);
