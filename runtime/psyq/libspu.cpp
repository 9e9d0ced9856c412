// The sound library's banks and voices: VAB opening and body transfer, voice allocation and
// key-on, pitch and volume, the per-tick flush to the SPU, reverb presets and SPU set-up.
#include "runtime/psyq/libspu.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/spu/spu_core.h"

// Keeps the sound banks and the 24 voices, and turns key-ons from the game and from the sequencer
// into SPU register writes. A bank is opened from its header, its samples are then copied to sound
// RAM, and only after that will snd_select_program accept it for a key-on. Key-ons, volume changes
// and bends do not touch the SPU: they fill snd_lib.voices, mark snd_lib.voice_regs dirty and set
// bits in snd_lib.masks, and snd_voice_flush writes the lot out. Reverb, main and CD volume,
// transfers and the Spu calls write their registers at once. sspu_lib holds the transfer progress
// that opening, sending and polling a bank share.
sspu_state sspu_lib;
// SsVabOpenHeadSticky sets this to 64 or 128 from the header it opens, and snd_select_program
// applies the one value to all banks.
int32_t snd_max_progs = 128;

namespace {

// Entry m is 32768 x 2^(m/12), so one octave runs from 32768 to just under 65536.
constexpr uint16_t semitone_table[12] = {32768, 34716, 36780, 38967, 41285, 43740,
                                         46340, 49096, 52015, 55108, 58385, 61857};
// Entry r is 32768 x 2^(r/1536), one 128th of a semitone per step. The largest product with
// semitone_table, 61857 x 34700, still fits a signed 32-bit integer, which snd_note_pitch relies
// on.
constexpr uint16_t fine_table[128] = {
    32768, 32782, 32797, 32812, 32827, 32842, 32856, 32871, 32886, 32901, 32916, 32931, 32945, 32960, 32975, 32990,
    33005, 33020, 33035, 33050, 33065, 33080, 33094, 33109, 33124, 33139, 33154, 33169, 33184, 33199, 33214, 33229,
    33244, 33259, 33274, 33289, 33304, 33319, 33334, 33349, 33364, 33379, 33394, 33410, 33425, 33440, 33455, 33470,
    33485, 33500, 33515, 33530, 33546, 33561, 33576, 33591, 33606, 33621, 33636, 33652, 33667, 33682, 33697, 33712,
    33728, 33743, 33758, 33773, 33789, 33804, 33819, 33834, 33850, 33865, 33880, 33896, 33911, 33926, 33941, 33957,
    33972, 33987, 34003, 34018, 34033, 34049, 34064, 34080, 34095, 34110, 34126, 34141, 34157, 34172, 34187, 34203,
    34218, 34234, 34249, 34265, 34280, 34296, 34311, 34327, 34342, 34358, 34373, 34389, 34404, 34420, 34435, 34451,
    34466, 34482, 34497, 34513, 34528, 34544, 34560, 34575, 34591, 34606, 34622, 34638, 34653, 34669, 34685, 34700};

// The base counts units of 8 bytes: 0xFB28 is byte 0x7D940, and the work area runs from there to
// the end of the 512 KB of sound RAM. The registers stand in the order in which they are written
// from SPU_REVERB_SET on.
struct reverb_preset {
    uint16_t base;
    uint16_t regs[32];
};

// Indexed by reverb type, 0 to 9. Types 7 and 8 share a base and differ only in the eighth
// register.
const reverb_preset presets[10] = {
    {0xFFFE, {}},
    {0xFB28, {0x007D, 0x005B, 0x6D80, 0x54B8, 0xBED0, 0x0000, 0x0000, 0xBA80, 0x5800, 0x5300, 0x04D6,
              0x0333, 0x03F0, 0x0227, 0x0374, 0x01EF, 0x0334, 0x01B5, 0x0000, 0x0000, 0x0000, 0x0000,
              0x0000, 0x0000, 0x0000, 0x0000, 0x01B4, 0x0136, 0x00B8, 0x005C, 0x8000, 0x8000}},
    {0xFC18, {0x0033, 0x0025, 0x70F0, 0x4FA8, 0xBCE0, 0x4410, 0xC0F0, 0x9C00, 0x5280, 0x4EC0, 0x03E4,
              0x031B, 0x03A4, 0x02AF, 0x0372, 0x0266, 0x031C, 0x025D, 0x025C, 0x018E, 0x022F, 0x0135,
              0x01D2, 0x00B7, 0x018F, 0x00B5, 0x00B4, 0x0080, 0x004C, 0x0026, 0x8000, 0x8000}},
    {0xF6F8, {0x00B1, 0x007F, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0, 0x5280, 0x4EC0, 0x0904,
              0x076B, 0x0824, 0x065F, 0x07A2, 0x0616, 0x076C, 0x05ED, 0x05EC, 0x042E, 0x050F, 0x0305,
              0x0462, 0x02B7, 0x042F, 0x0265, 0x0264, 0x01B2, 0x0100, 0x0080, 0x8000, 0x8000}},
    {0xF204, {0x00E3, 0x00A9, 0x6F60, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xA680, 0x5680, 0x52C0, 0x0DFB,
              0x0B58, 0x0D09, 0x0A3C, 0x0BD9, 0x0973, 0x0B59, 0x08DA, 0x08D9, 0x05E9, 0x07EC, 0x04B0,
              0x06EF, 0x03D2, 0x05EA, 0x031D, 0x031C, 0x0238, 0x0154, 0x00AA, 0x8000, 0x8000}},
    {0xEA44, {0x01A5, 0x0139, 0x6000, 0x5000, 0x4C00, 0xB800, 0xBC00, 0xC000, 0x6000, 0x5C00, 0x15BA,
              0x11BB, 0x14C2, 0x10BD, 0x11BC, 0x0DC1, 0x11C0, 0x0DC3, 0x0DC0, 0x09C1, 0x0BC4, 0x07C1,
              0x0A00, 0x06CD, 0x09C2, 0x05C1, 0x05C0, 0x041A, 0x0274, 0x013A, 0x8000, 0x8000}},
    {0xE128, {0x033D, 0x0231, 0x7E00, 0x5000, 0xB400, 0xB000, 0x4C00, 0xB000, 0x6000, 0x5400, 0x1ED6,
              0x1A31, 0x1D14, 0x183B, 0x1BC2, 0x16B2, 0x1A32, 0x15EF, 0x15EE, 0x1055, 0x1334, 0x0F2D,
              0x11F6, 0x0C5D, 0x1056, 0x0AE1, 0x0AE0, 0x07A2, 0x0464, 0x0232, 0x8000, 0x8000}},
    {0xCFF8, {0x0001, 0x0001, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x8100, 0x0000, 0x0000, 0x1FFF,
              0x0FFF, 0x1005, 0x0005, 0x0000, 0x0000, 0x1005, 0x0005, 0x0000, 0x0000, 0x0000, 0x0000,
              0x0000, 0x0000, 0x0000, 0x0000, 0x1004, 0x1002, 0x0004, 0x0002, 0x8000, 0x8000}},
    {0xCFF8, {0x0001, 0x0001, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x1FFF,
              0x0FFF, 0x1005, 0x0005, 0x0000, 0x0000, 0x1005, 0x0005, 0x0000, 0x0000, 0x0000, 0x0000,
              0x0000, 0x0000, 0x0000, 0x0000, 0x1004, 0x1002, 0x0004, 0x0002, 0x8000, 0x8000}},
    {0xF880, {0x0017, 0x0013, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0x8500, 0x5F80, 0x54C0, 0x0371,
              0x02AF, 0x02E5, 0x01DF, 0x02B0, 0x01D7, 0x0358, 0x026A, 0x01D6, 0x011E, 0x012D, 0x00B1,
              0x011F, 0x0059, 0x01A0, 0x00E3, 0x0058, 0x0040, 0x0028, 0x0014, 0x8000, 0x8000}},
};

// The largest body a transfer takes, padded to 64 bytes.
constexpr int32_t max_body = 0x7EFF0;
// Holds 0x7F000 bytes, which is max_body rounded up to 64, so the zero padding added by
// snd_transfer_body fits even for the largest body.
uint16_t staging[(max_body + 63) / 64 * 32];
// 1024 bytes, the largest piece that snd_clear_reverb_area writes in one go.
const uint16_t zeros[512] = {};

// A VAB as the game's memory holds it (little-endian fields).
constexpr int64_t VAB_HEADER_BYTES = 32;
// This count gives the length of the tone table: 16 tones of 32 bytes, so 512 bytes, for each
// program.
int32_t vab_programs(const uint8_t* h) { return le16(h + 18); }
// One byte, so at most 255. The size table has one entry more than this, and loops over it run up
// to and including the count.
int32_t vab_vags(const uint8_t* h) { return h[22]; }
int32_t vab_master_volume(const uint8_t* h) { return h[24]; }
uint32_t vab_version(const uint8_t* h) { return le32(h + 4); }

// The bytes from the header's start to the end of its last table that the library reads (the
// program table, the tone attributes of each program, the sample sizes); only the 32-byte header
// itself when fewer bytes are given than that.
int64_t vab_tables_bytes(const uint8_t* h, uint32_t bytes) {
    // Returns before any header byte is read. The result is larger than bytes, so the caller's
    // comparison refuses the bank.
    if (bytes < VAB_HEADER_BYTES) return VAB_HEADER_BYTES;
    // SsVabOpenHeadSticky makes the same choice for its table pointers; the two must agree, or the
    // length checked here would not be the length read there.
    const int64_t table = h[0] == 'p' && vab_version(h) > 4 ? 128 : 64;
    // With 128 rows, 10 programs and 20 samples: 32 + 2048 + 5120 + 42 = 7242 bytes.
    return VAB_HEADER_BYTES + 16 * table + 512 * (int64_t)vab_programs(h) + 2 * ((int64_t)vab_vags(h) + 1);
}

// A bank refused for its sizes is said in the log as well as in the trace; the same refusal
// again (the same bank loaded anew) adds no line.
char refusal_said[256];
void say_refusal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say_refusal(const char* fmt, ...) {
    // The same size as the remembered text, so a long message is cut at the same place both times
    // and still compares equal.
    char text[sizeof refusal_said];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // Only the latest message is remembered: two banks refused in turn are logged each time.
    if (strcmp(text, refusal_said) == 0) return;
    memcpy(refusal_said, text, sizeof text);
    port_log("%s", text);
}

// Does no range check; the id must already be known to lie in 0 to SND_VABS - 1.
const snd_vab_record* vab(int32_t id) { return &snd_lib.vabs[id]; }

// Rows are 16 bytes. The code here uses byte 0 as the number of tones, byte 1 as the volume and
// byte 4 as the pan.
const uint8_t* program_of(const snd_vab_record* v, int32_t program) { return v->programs + 16 * (program & 0x7F); }

// A tone by (tone block x 16 + tone), clamped to the last tone of the table.
const uint8_t* tone_of(const snd_vab_record* v, int32_t block, int32_t tone) {
    // Block 2, tone 3 is index 35, at byte 1120 of the table. In a bank of two programs the last
    // index is 31, so that request gives tone 31.
    int32_t index = block * 16 + tone;
    int32_t last = vab_programs(v->header) * 16 - 1;
    if (index > last) index = last;
    // Has to follow the upper limit: with no programs last is -1, and this brings the index back
    // to 0.
    if (index < 0) index = 0;
    return v->tones + 32 * index;
}

// Byte offsets inside a 32-byte tone. The two ADSR words and the VAG number are little-endian
// 16-bit values; the others are single bytes.
enum : int32_t { TONE_PRIORITY = 0, TONE_MODE = 1, TONE_VOLUME = 2, TONE_PAN = 3, TONE_CENTRE = 4, TONE_FINE = 5,
                 TONE_MIN = 6, TONE_MAX = 7, TONE_BEND_DOWN = 12, TONE_BEND_UP = 13, TONE_ADSR1 = 16,
                 TONE_ADSR2 = 18, TONE_VAG = 22 };

void write_reg(uint32_t offset, uint16_t value) { spu_write_register(offset, value); }

// Replaces only bits 4 and 5 of the control register, so the enable, reverb and CD bits survive.
// Mode 0 stops transfers, 1 sends the FIFO and 2 is a DMA write.
void set_transfer_mode(uint32_t mode) {
    write_reg(SPU_SPUCNT, (uint16_t)((spu_read_register(SPU_SPUCNT) & ~0x30u) | mode << 4));
}

// The register counts units of 8 bytes and the division rounds down, so a caller that needs
// rounding up adds 7 first.
void set_transfer_address(uint32_t address) {
    sspu_lib.transfer_address = (uint16_t)(address / 8);
    write_reg(SPU_XFER_ADDR, sspu_lib.transfer_address);
}

// Each mask is a pair of 16-bit words and which names the first of them. Voice 18 is bit 2 of the
// second word.
void set_mask(int32_t which, int32_t voice) { snd_lib.masks[which + (voice >> 4)] |= (uint16_t)(1u << (voice & 15)); }
void clear_mask(int32_t which, int32_t voice) {
    snd_lib.masks[which + (voice >> 4)] &= (uint16_t)~(1u << (voice & 15));
}

// Key-on bits lose every voice that a later key-off names, and the reverse: the later wins.
void drop_key_on_bits_of_key_offs() {
    snd_lib.masks[SND_MASK_KEY_ON] &= (uint16_t)~snd_lib.masks[SND_MASK_KEY_OFF];
    snd_lib.masks[SND_MASK_KEY_ON + 1] &= (uint16_t)~snd_lib.masks[SND_MASK_KEY_OFF + 1];
}

// Writes straight to the SPU, past the dirty flags. Pitch 0x1000 is the normal 44.1 kHz rate, and
// address 0x200 is byte 0x1000, where snd_spu_init puts a small block.
void write_voice_defaults(int32_t k) {
    uint32_t base = (uint32_t)k * 16;
    write_reg(base + SPU_VOICE_VOL_L, 0);
    write_reg(base + SPU_VOICE_VOL_R, 0);
    write_reg(base + SPU_VOICE_PITCH, 0x1000);
    write_reg(base + SPU_VOICE_ADDR, 0x200);
    write_reg(base + SPU_VOICE_ADSR_LO, 0x80FF);
    write_reg(base + SPU_VOICE_ADSR_HI, 0x4000);
}

// Only queues the key-off; the SPU sees it at the next snd_voice_flush. The envelope is left as it
// was, so voice_alloc does not take the voice for free while its release still sounds.
void key_off_voice(int32_t k) {
    snd_voice* v = &snd_lib.voices[k];
    v->keyed = 0;
    v->pitch = 0;
    v->vag = 0;
    set_mask(SND_MASK_KEY_OFF, k);
    drop_key_on_bits_of_key_offs();
}

// Voices with VAG 255 get the normal bookkeeping in snd_lib.voices, but their key-on and key-off
// only reach this log line.
void trace_noise(int32_t k, const char* what) { snd_log("libsnd: noise voice %d %s (not modelled)", k, what); }

// 63 and 64 both leave the two sides at full level. Pan 0 silences the right and 127 the left; pan
// 32 turns a right level of 1000 into 507. A pan byte above 127 makes the left negative, which is
// why the result is limited later.
void pan_stage(int32_t pan, int64_t* left, int64_t* right) {
    if (pan < 64) {
        *right = *right * pan / 63;
    } else {
        *left = *left * (127 - pan) / 63;
    }
}

// The range of a fixed volume register: bit 14 is the sign once the SPU doubles the value.
int32_t fixed_volume(int64_t v) { return (int32_t)(v < -0x4000 ? -0x4000 : (v > 0x3FFF ? 0x3FFF : v)); }

// Pan stages (tone, program, voice), mono, and the sequence's square law. Changed from the
// console, which overflowed 32 bits for bank or note bytes above 127: 64 bits, and the result
// limited to what the volume register holds.
void shape_volume(const uint8_t* tone, const uint8_t* program, int32_t voice_pan, bool sequence, int64_t left,
                  int64_t right, int32_t* left_out, int32_t* right_out) {
    // For pans from 0 to 127 each stage can only lower a side, so the three stages multiply
    // together.
    pan_stage(tone[TONE_PAN], &left, &right);
    pan_stage(program[4], &left, &right);
    pan_stage(voice_pan, &left, &right);
    // Both sides take the louder one after panning, so a sound panned hard to one side keeps its
    // level in mono.
    if (snd_lib.mono) left = right = left > right ? left : right;
    if (sequence) {
        // Full level 16383 stays as it is, while half level 8192 drops to 4096. Effects skip this,
        // so the same input is louder as an effect than as a note.
        left = left * left / 16383;
        right = right * right / 16383;
    }
    *left_out = fixed_volume(left);
    *right_out = fixed_volume(right);
}

// 16129 is 127 x 127. Volume and bank volume at 127 give 16383; a tone volume of 64 with a program
// volume of 127 then brings that to 8256.
int64_t scaled_volume(int32_t volume, const snd_vab_record* v, const uint8_t* tone, const uint8_t* program) {
    int64_t x = (int64_t)volume * vab_master_volume(v->header) * 16383 / 16129;
    return x * (tone[TONE_VOLUME] * program[1]) / 16129;
}

// Nothing is heard until snd_voice_flush finds the dirty bit. Two changes before the same flush
// leave only the later one.
void set_pending_volume(int32_t k, int32_t left, int32_t right) {
    snd_lib.voice_regs[k].left = (int16_t)left;
    snd_lib.voice_regs[k].right = (int16_t)right;
    snd_lib.voice_regs[k].dirty |= SND_DIRTY_VOLUME;
}

// Reads voice->vag to find the sample, so callers must store the VAG number in the voice before
// they call this.
void voice_setup(int32_t k, const snd_vab_record* v, const uint8_t* tone) {
    snd_voice* voice = &snd_lib.voices[k];
    voice->envelope = 0x7FFF; // counts as sounding until the next tick reads the SPU
    // Forgets the silence recorded for the voice's previous sound. With old bits left in, the next
    // flush could find the voice silent in every word and clear keyed before the new sound has
    // begun.
    for (uint32_t& word : snd_lib.silence) word &= ~(1u << k);
    snd_voice_regs* r = &snd_lib.voice_regs[k];
    // VAG numbers start at 1, so VAG 1 uses entry 0. VAG 0, which a sequence note can carry here,
    // uses entry 1 instead of indexing at -1.
    r->address = v->vag_address[voice->vag ? voice->vag - 1 : 1];
    r->adsr1 = le16(tone + TONE_ADSR1);
    uint16_t adsr2 = le16(tone + TONE_ADSR2);
    // The release rate has five bits, so the sum is held at 31: a rate of 20 with an offset of 15
    // would be 35 and spill into the sustain bits.
    int32_t release = (adsr2 & 0x1F) + snd_lib.release_offset;
    r->adsr2 = (uint16_t)((adsr2 & ~0x1F) | (release > 31 ? 31 : release));
    r->dirty |= SND_DIRTY_ADDRESS | SND_DIRTY_ADSR;
}

// Needs the owner, volume and pan already stored in the voice. It queues pitch, volume and key-on;
// address and envelope come from voice_setup.
void voice_start(int32_t k, const snd_vab_record* v, const uint8_t* tone, const uint8_t* program, uint16_t pitch) {
    snd_voice* voice = &snd_lib.voices[k];
    int64_t x = scaled_volume(voice->volume, v, tone, program);
    int64_t left = x;
    int64_t right = x;
    bool sequence = voice->owner != SND_EFFECT_OWNER;
    // The owner packs the access number in the low byte and the sequence in the high byte: 0x0203
    // is access 3, sequence 2.
    const snd_sequence* slot = sequence ? snd_seq_slot(voice->owner & 0xFF, voice->owner >> 8) : nullptr;
    // Without a slot the voice starts at the unscaled level on both sides.
    if (slot) {
        left = x * slot->volume_left / 127;
        right = x * slot->volume_right / 127;
    }
    int32_t shaped_left;
    int32_t shaped_right;
    shape_volume(tone, program, voice->pan, sequence, left, right, &shaped_left, &shaped_right);
    voice->pitch = pitch;
    snd_lib.voice_regs[k].pitch = pitch;
    snd_lib.voice_regs[k].dirty |= SND_DIRTY_PITCH;
    set_pending_volume(k, shaped_left, shaped_right);
    // Bit 2 of the tone's mode sends the voice through the reverb. The other branch is needed
    // because the reverb mask outlives a flush and may still hold the bit of an earlier sound.
    if (tone[TONE_MODE] & 4) {
        set_mask(SND_MASK_REVERB, k);
    } else {
        clear_mask(SND_MASK_REVERB, k);
    }
    set_mask(SND_MASK_KEY_ON, k);
    // Withdraws a key-off queued earlier in the same tick. If it stayed, snd_voice_flush would let
    // it cancel this key-on and the note would be lost.
    snd_lib.masks[SND_MASK_KEY_OFF] &= (uint16_t)~snd_lib.masks[SND_MASK_KEY_ON];
    snd_lib.masks[SND_MASK_KEY_OFF + 1] &= (uint16_t)~snd_lib.masks[SND_MASK_KEY_ON + 1];
    clear_mask(SND_MASK_NOISE, k);
}

// VAG numbers past the bank's count would index past its address table: refused.
bool vag_known(const snd_vab_record* v, int32_t vag) { return vag == 255 || vag <= vab_vags(v->header); }

// Age counts the allocations since a voice was last started. voice_alloc uses it to break ties,
// and compares the priority stored here with later requests.
void age_all_but(int32_t chosen, int32_t priority) {
    for (int32_t i = 0; i < snd_lib.voice_count; i++) snd_lib.voices[i].age++;
    snd_lib.voices[chosen].age = 0;
    snd_lib.voices[chosen].priority = (int16_t)priority;
}

// Takes the first voice that is neither keyed nor sounding, and otherwise steals one whose
// priority is not above the request. When all the voices outrank the request it returns
// voice_count, which callers must test for.
int32_t voice_alloc(int32_t priority) {
    int32_t chosen = -1;
    for (int32_t i = 0; i < snd_lib.voice_count && chosen < 0; i++)
        if (!snd_lib.voices[i].keyed && snd_lib.voices[i].envelope == 0) chosen = i;
    if (chosen < 0) {
        // The bar sinks during the scan, so the lowest priority wins. For a request of 5 against
        // priorities 7, 5 and 3, voice 0 is passed over, voice 1 is picked, then voice 2 replaces
        // it.
        int32_t bar = priority;
        for (int32_t i = 0; i < snd_lib.voice_count; i++) {
            const snd_voice* v = &snd_lib.voices[i];
            if (v->priority > bar) continue;
            if (v->priority < bar || chosen < 0) {
                chosen = i;
                bar = v->priority;
                continue;
            }
            const snd_voice* best = &snd_lib.voices[chosen];
            // Among equal priorities the quietest voice is taken, and among equally quiet ones the
            // oldest.
            if (v->envelope < best->envelope || (v->envelope == best->envelope && v->age > best->age)) chosen = i;
        }
    }
    if (chosen < 0) return snd_lib.voice_count;
    age_all_but(chosen, priority);
    return chosen;
}

// The key-on of SsUtKeyOn and SsUtKeyOnV; voice -1 allocates one.
int32_t voice_key_on(int32_t voice, int32_t vab_id, int32_t program, int32_t tone, int32_t note, int32_t fine,
                     int32_t left, int32_t right) {
    // A set busy flag makes this call and both single key-off calls return -1. A voice of -1
    // passes the range test and is allocated further down.
    if (snd_lib.busy || voice >= snd_lib.voice_count) return -1;
    snd_lib.busy = 1;
    int32_t result = -1;
    // A program past the bank's tone blocks would read past its tone table: refused.
    if (snd_select_program(vab_id, program) == 0 &&
        snd_lib.key_on.tone_block < vab_programs(snd_lib.current_vab->header)) {
        // The scratch record is filled in even when the VAG number is refused below; only the
        // voice itself stays untouched then.
        snd_key_on_scratch* s = &snd_lib.key_on;
        const snd_vab_record* v = snd_lib.current_vab;
        int32_t volume = left;
        int32_t pan = 64;
        // The two levels become one volume and a pan. Left 100 and right 50 give volume 100, pan
        // 32; left 50 and right 100 give volume 100, pan 95; equal levels give pan 64.
        if (left > right) {
            pan = left ? right * 64 / left : 64;
        } else if (left < right) {
            volume = right;
            pan = right ? 127 - left * 64 / right : 64; // negative volumes from bad data: no division by 0
        }
        const uint8_t* p = program_of(v, program);
        const uint8_t* t = tone_of(v, s->tone_block, tone);
        int32_t vag = le16(t + TONE_VAG);
        s->owner = SND_EFFECT_OWNER;
        s->note = (uint8_t)note;
        s->fine = (uint8_t)fine;
        s->volume = (uint8_t)volume;
        s->pan = (uint8_t)pan;
        s->tone = (uint8_t)tone;
        s->tone_count = p[0];
        s->program_volume = p[1];
        s->program_pan = p[4];
        s->tone_priority = (int8_t)t[TONE_PRIORITY];
        s->tone_volume = t[TONE_VOLUME];
        s->tone_pan = t[TONE_PAN];
        s->tone_centre = t[TONE_CENTRE];
        s->tone_fine = t[TONE_FINE];
        s->tone_mode = t[TONE_MODE];
        s->vag = (uint16_t)vag;
        // A VAG number of 0 means there is nothing to play: the result stays -1 and no voice is
        // taken.
        if (vag != 0 && vag_known(v, vag)) {
            int32_t k = voice;
            if (k < 0) {
                // The priority byte is read as signed, so 0xFF counts as -1 and ranks below 0.
                k = voice_alloc((int8_t)t[TONE_PRIORITY]);
            } else {
                // A voice named by the caller is taken whatever it is playing and whatever its
                // priority.
                age_all_but(k, (int8_t)t[TONE_PRIORITY]);
            }
            if (k < snd_lib.voice_count) {
                s->voice = (uint16_t)k;
                snd_voice* sv = &snd_lib.voices[k];
                // The fields are stored before voice_setup and voice_start run, since those read
                // the VAG number, owner, volume and pan back from the voice.
                sv->vag = (uint16_t)vag;
                sv->owner = SND_EFFECT_OWNER;
                sv->tone_block = s->tone_block;
                sv->program = (int16_t)program;
                sv->tone = (int16_t)tone;
                sv->vab_id = (int16_t)vab_id;
                sv->volume = (int16_t)volume;
                sv->note = (int16_t)note;
                sv->keyed = 1;
                sv->age = 0;
                sv->pan = (uint8_t)pan;
                voice_setup(k, v, t);
                if (vag == 255) {
                    trace_noise(k, "on");
                } else {
                    voice_start(k, v, t, p, snd_note_pitch(note, fine, t[TONE_CENTRE], t[TONE_FINE]));
                }
                // A noise voice also returns its number, although no key-on is queued for it.
                result = k;
            }
        }
    }
    // Every path after the flag was set comes through here. An early return added above would
    // leave busy set and block later key-ons and key-offs.
    snd_lib.busy = 0;
    return result;
}

// The sequence voices of owner (and, when given, of that VAB and program).
bool voice_matches(const snd_voice* v, int32_t owner, int32_t vab_id, int32_t program) {
    // A negative bank or program matches any; the owner always has to be equal.
    return v->owner == owner && (vab_id < 0 || v->vab_id == vab_id) && (program < 0 || v->program == program);
}

// Recomputes a voice's level from the tone it was started with, so a volume change does not build
// on the rounded result of the one before.
void apply_voice_volume(int32_t k, int32_t channel_volume, int32_t pan, int32_t left, int32_t right) {
    const snd_voice* voice = &snd_lib.voices[k];
    // Voices that have never been started, or whose bank record was wiped, can still match an
    // owner, hence this test and the one for a null header.
    if ((uint32_t)voice->vab_id >= SND_VABS) return;
    const snd_vab_record* v = vab(voice->vab_id);
    if (!v->header) return;
    const uint8_t* p = program_of(v, voice->program);
    const uint8_t* t = tone_of(v, voice->tone_block, voice->tone);
    // The channel volume is scaled by the note's own velocity first: 100 with velocity 64 gives
    // 50.
    int64_t x = scaled_volume(channel_volume * voice->velocity / 127, v, t, p);
    int32_t l;
    int32_t r;
    shape_volume(t, p, pan, true, x * left / 127, x * right / 127, &l, &r);
    set_pending_volume(k, l, r);
}

// Leaves complete alone: it ends the transfer on the SPU side, and each caller decides when that
// is reported.
void finish_transfer() {
    sspu_lib.transfer_state = 0;
    set_transfer_mode(0);
}

// The type must already be checked to lie in 0 to 9.
void write_reverb_registers(int32_t type) {
    for (uint32_t i = 0; i < 32; i++) write_reg(SPU_REVERB_SET + 2 * i, presets[type].regs[i]);
}

} // namespace

// Gives 0x1000 when the note equals the tone's centre, and twice that an octave higher. One
// semitone below, m is 11 and k is 3: 61857 x 32768 >> 16 is 30928, plus 4 for rounding, shifted
// right by 3, gives 3866.
uint16_t snd_note_pitch(int32_t note, int32_t fine, int32_t centre, int32_t tone_fine) {
    int32_t f = tone_fine + fine;
    int32_t semitones = note - centre + f / 128;
    int32_t r = f - 128 * (f / 128);
    // Division in C++ rounds towards zero, so a negative sum leaves a negative remainder. A fine
    // value of -10 becomes 118 in the semitone below.
    if (r < 0) {
        r += 128;
        semitones--;
    }
    int32_t octave = semitones / 12;
    int32_t m = semitones - 12 * octave;
    int32_t k = 2 - octave;
    // The same correction for the octave: -1 semitone becomes step 11 of the octave below, which
    // takes one more shift.
    if (m < 0) {
        m += 12;
        k++;
    }
    // Two octaves or more above the centre there is no shift left to do, so the pitch stops at
    // 0x3FFF.
    if (k <= 0) return 0x3FFF;
    if (k > 31) k = 31; // bad data: a shift of 32 or more is undefined; the note is silent anyway
    // Half of the divisor is added before the shift, so the result is rounded to the nearest
    // value.
    return (uint16_t)((((int32_t)semitone_table[m] * fine_table[r] >> 16) + (1 << (k - 1))) >> k);
}

// The type indexes the table directly and must be 0 to 9.
const uint16_t* snd_reverb_preset_registers(int32_t type) { return presets[type].regs; }
uint16_t snd_reverb_preset_base(int32_t type) { return presets[type].base; }

// On success the bank and the program's tone block stay in snd_lib for the caller to pick up. On
// failure the previous selection is left unchanged.
int32_t snd_select_program(int32_t vab_id, int32_t program) {
    if ((uint32_t)vab_id >= SND_VABS) return -1;
    snd_vab_record* v = &snd_lib.vabs[vab_id];
    // A bank whose header is open but whose samples have not been sent is refused here.
    if (v->state != SND_VAB_READY || program < 0 || program >= snd_max_progs) return -1;
    snd_lib.current_vab = v;
    snd_lib.key_on.vab_id = (uint8_t)vab_id;
    snd_lib.key_on.program = (uint8_t)program;
    // A program without tones still gets a block number, possibly one past the last; callers
    // compare it with the program count.
    snd_lib.key_on.tone_block = v->tone_block[program & 0x7F];
    return 0;
}

// Stores pointers into the caller's header and copies none of its tables, so that memory must stay
// in place as long as the bank is played. Returns the bank's id, or -1.
int32_t SsVabOpenHeadSticky(const void* header, int32_t vab_id, uint32_t address, uint32_t bytes) {
    snd_log("SsVabOpenHeadSticky(%d, 0x%x)", vab_id, address);
    // One bank at a time: complete stays 0 after a successful open, and further opens are refused
    // until SsVabTransCompleted reports the body as done or the bank is closed.
    if (!sspu_lib.complete) return -1;
    sspu_lib.complete = 0;
    int32_t id = vab_id;
    if (id == -1) {
        // Picks the first free slot. With none free the id ends at SND_VABS and the next test
        // refuses it.
        id = 0;
        while (id < SND_VABS && snd_lib.vabs[id].state != SND_VAB_FREE) id++;
    }
    if (id < 0 || id >= SND_VABS || snd_lib.vabs[id].state != SND_VAB_FREE) {
        sspu_lib.complete = 1;
        return -1;
    }
    snd_vab_record* v = &snd_lib.vabs[id];
    // Claims the slot. The state becomes SND_VAB_HEADER_OPEN at the end, or the whole record is
    // wiped on refusal.
    v->state = SND_VAB_READY;
    snd_lib.vab_count++;
    const uint8_t* h = (const uint8_t*)header;
    const int64_t tables = vab_tables_bytes(h, bytes);
    const bool whole = tables <= bytes;
    if (!whole) {
        snd_log("libsnd: VAB %d: tables of %lld bytes past the %u bytes given: refused", id, (long long)tables, bytes);
        say_refusal("audio: VAB %d: the header's tables take %lld bytes, but the head file holds %u from the header "
                    "on; the sound bank is refused and stays silent",
                    id, (long long)tables, bytes);
    }
    // whole is tested first so that no field of a header that is too short gets read.
    int32_t table = whole && h[0] == 'p' && vab_version(h) > 4 ? 128 : 64;
    bool ok = whole && h[1] == 0x42 && h[2] == 0x41 && h[3] == 0x56;
    if (ok) {
        snd_max_progs = table;
        ok = vab_programs(h) <= table;
    }
    if (ok) {
        int32_t programs = vab_programs(h);
        v->header = h;
        v->programs = h + 32;
        v->tones = h + 32 + 16 * table;
        v->program_table_size = table;
        int32_t block = 0;
        for (int32_t k = 0; k < 128; k++) {
            // Only programs with tones own a block in the tone table, so each program stores how
            // many such programs come before it. If programs 0 and 2 have tones and 1 has none,
            // their blocks are 0, 1 and 1.
            v->tone_block[k] = (uint8_t)block;
            if (k < table && v->programs[16 * k] != 0) block++;
        }
        const uint8_t* sizes = v->tones + 512 * programs;
        // Sample sizes are stored in units of 8 bytes from version 5 on, and of 4 bytes before.
        int32_t unit = vab_version(h) >= 5 ? 8 : 4;
        int64_t sum = 0;
        // The running sum includes entry i, so vag_address[i] is the start of sample i + 1. From
        // address 0x1010, sizes 0 and 0x100 in 8-byte units give 0x202 and 0x302.
        for (int32_t i = 0; i <= vab_vags(h); i++) {
            sum += (int64_t)le16(sizes + 2 * i) * unit;
            v->vag_address[i] = (uint16_t)(((int64_t)address + sum) / 8);
        }
        // The 16-bit addresses above would wrap past the end of sound RAM, so a body that does not
        // fit once rounded up to 64 bytes is refused. The sum is kept in 64 bits for this.
        ok = ((int64_t)address + sum + 63) / 64 * 64 <= (int64_t)SPU_RAM_SIZE;
        v->address = (int32_t)address;
        v->body_size = (int32_t)sum;
    }
    if (!ok) {
        // Undoes the claim on the slot, and sets complete again so that another bank can be
        // opened.
        snd_lib.vab_count--;
        *v = snd_vab_record{};
        sspu_lib.complete = 1;
        return -1;
    }
    v->state = SND_VAB_HEADER_OPEN;
    return id;
}

// The data is in sound RAM when this returns. transfer_state only keeps the transfer looking busy
// until a poll or snd_transfer_tick ends it.
void snd_transfer_body(const void* body, int32_t size, int32_t address) {
    int32_t n = size < max_body ? size : max_body;
    // Transfers go in blocks of 64 bytes: a body of 100 bytes is sent as 128, the last 28 being
    // zero.
    int32_t padded = (n + 63) / 64 * 64;
    memcpy(staging, body, (size_t)n);
    memset((uint8_t*)staging + n, 0, (size_t)(padded - n));
    // Adding 7 rounds up to the next unit of 8 bytes: 0x1011 goes to 0x1018, while 0x1010 stays.
    set_transfer_address((uint32_t)address + 7);
    set_transfer_mode(2);
    spu_write_ram(staging, padded / 2);
    sspu_lib.complete = 0;
    sspu_lib.just_finished = 0;
    // State 1 lets a non-waiting poll end the transfer; state 2 holds until snd_transfer_tick or a
    // poll with mode 1.
    sspu_lib.transfer_state = padded < 0x30040 ? 1 : 2;
}

int32_t SsVabTransBody(const void* body, int32_t vab_id, uint32_t bytes) {
    snd_log("SsVabTransBody(%d)", vab_id);
    snd_vab_record* v = (uint32_t)vab_id < SND_VABS ? &snd_lib.vabs[vab_id] : nullptr;
    // Accepts only a bank fresh from SsVabOpenHeadSticky, so a body cannot be sent twice. The
    // lower bound keeps samples off the first 0x1010 bytes, which include the block that
    // snd_spu_init writes at 0x1000.
    if (!v || v->state != SND_VAB_HEADER_OPEN || v->address < 0x1010 || v->address > 0x7FFF8) {
        sspu_lib.complete = 1;
        return -1;
    }
    if ((uint32_t)v->body_size > bytes) {
        snd_log("libsnd: VAB %d: a body of %d bytes past the %u bytes given: refused", vab_id, v->body_size, bytes);
        say_refusal("audio: VAB %d: the header claims %d bytes of samples, but the body holds %u; the sound bank is "
                    "refused and stays silent",
                    vab_id, v->body_size, bytes);
        // Frees the slot and sets complete, so the refused bank does not stop the next one from
        // being opened.
        SsVabClose(vab_id);
        return -1;
    }
    snd_transfer_body(body, v->body_size, v->address);
    // From here on key-ons accept the bank, even before a poll has reported the transfer as
    // complete.
    v->state = SND_VAB_READY;
    return vab_id;
}

// Ends a transfer of either size, but sets only just_finished; complete follows when
// SsVabTransCompleted is next polled.
void snd_transfer_tick() {
    if (sspu_lib.transfer_state == 0) return;
    finish_transfer();
    sspu_lib.just_finished = 1;
}

// Mode 1 ends a running transfer on the spot and returns 1; other modes only ask. For a small body
// the first such poll returns 0 and ends the transfer, and the second returns 1.
int32_t SsVabTransCompleted(int32_t mode) {
    int32_t result;
    if (sspu_lib.complete) {
        result = 1;
    } else if (mode == 1 && sspu_lib.transfer_state != 0) {
        finish_transfer();
        sspu_lib.complete = 1;
        result = 1;
    } else {
        // just_finished is used up by the poll that reads it; from then on complete carries the
        // answer.
        result = sspu_lib.just_finished;
        sspu_lib.just_finished = 0;
        if (result) sspu_lib.complete = 1;
        // A small body completes on the next immediate poll.
        if (mode != 1 && sspu_lib.transfer_state == 1) {
            finish_transfer();
            sspu_lib.just_finished = 1;
        }
    }
    snd_log("SsVabTransCompleted(%d) = %d", mode, result);
    return result;
}

// Voices already playing from the bank are not keyed off, and the record keeps its header pointers
// until the slot is opened again.
void SsVabClose(int32_t vab_id) {
    snd_log("SsVabClose(%d)", vab_id);
    if ((uint32_t)vab_id >= SND_VABS) return;
    snd_vab_record* v = &snd_lib.vabs[vab_id];
    if (v->state != SND_VAB_READY && v->state != SND_VAB_HEADER_OPEN) return;
    snd_lib.vab_count--;
    v->state = SND_VAB_FREE;
    sspu_lib.complete = 1;
}

int32_t SsUtKeyOn(int32_t vab_id, int32_t program, int32_t tone, int32_t note, int32_t fine, int32_t left,
                  int32_t right) {
    snd_log("SsUtKeyOn(%d, %d, %d, %d, %d, %d, %d)", vab_id, program, tone, note, fine, left, right);
    return voice_key_on(-1, vab_id, program, tone, note, fine, left, right);
}

int32_t SsUtKeyOnV(int32_t voice, int32_t vab_id, int32_t program, int32_t tone, int32_t note, int32_t fine,
                   int32_t left, int32_t right) {
    snd_log("SsUtKeyOnV(%d, %d, %d, %d, %d, %d, %d, %d)", voice, vab_id, program, tone, note, fine, left, right);
    // voice_key_on would take a negative number as a request to allocate a voice, so it is turned
    // away here.
    if (voice < 0) return -1;
    return voice_key_on(voice, vab_id, program, tone, note, fine, left, right);
}

int32_t SsUtKeyOff(int32_t voice, int32_t vab_id, int32_t program, int32_t tone, int32_t note) {
    snd_log("SsUtKeyOff(%d, %d, %d, %d, %d)", voice, vab_id, program, tone, note);
    if (snd_lib.busy || voice < 0 || voice > 23) return -1;
    const snd_voice* v = &snd_lib.voices[voice];
    // The bank, program, tone and note matter only for a noise voice, which is just logged. In any
    // other case the voice is released, whatever it is playing.
    if (v->vag == 255 && v->vab_id == vab_id && v->program == program && v->tone == tone && v->note == note) {
        trace_noise(voice, "off");
    } else {
        key_off_voice(voice);
    }
    return 0;
}

int32_t SsUtKeyOffV(int32_t voice) {
    snd_log("SsUtKeyOffV(%d)", voice);
    if (snd_lib.busy || voice < 0 || voice >= snd_lib.voice_count) return -1;
    key_off_voice(voice);
    return 0;
}

// Takes in all the voices, also those beyond voice_count. The defaults reach the SPU at once and
// the key-offs with the next flush, while the cleared keyed and envelope let voice_alloc hand the
// voices out immediately.
void SsUtAllKeyOff(int32_t mode) {
    snd_log("SsUtAllKeyOff(%d)", mode);
    for (int32_t k = 0; k < SND_VOICES; k++) {
        snd_voice* v = &snd_lib.voices[k];
        v->vag = 0;
        v->age = 24;
        v->pitch = 0;
        v->envelope = 0;
        v->volume = 0;
        v->owner = 255;
        v->tone = 255;
        v->keyed = 0;
        write_voice_defaults(k);
        set_mask(SND_MASK_KEY_OFF, k);
    }
}

// A negative type also clears the work area: -3 loads preset 3 over zeroed memory and returns 3. A
// type from 0 to 9 leaves the old contents there.
int32_t SsUtSetReverbType(int32_t type) {
    snd_log("SsUtSetReverbType(%d)", type);
    if (type > 9 || type < -9) return -1;
    if (type >= 0) {
        // Switched off first, so snd_reverb_preset finds the enable bit clear and does not turn it
        // back on.
        if (type == 0) snd_reverb_enable(0);
        snd_reverb_preset(type, 0);
        return type;
    }
    snd_reverb_preset(-type, 1);
    return -type;
}

// Scales 0 to 127 onto 0 to 32767: a depth of 64 gives 16512.
void SsUtSetReverbDepth(int32_t left, int32_t right) {
    snd_log("SsUtSetReverbDepth(%d, %d)", left, right);
    snd_reverb_volume(left * 32767 / 127, right * 32767 / 127);
}

void SsUtReverbOn() {
    snd_log("SsUtReverbOn()");
    snd_reverb_enable(1);
}

void SsUtReverbOff() {
    snd_log("SsUtReverbOff()");
    snd_reverb_enable(0);
}

int32_t snd_reverb_preset(int32_t type, int32_t clear_area) {
    if (type < 0 || type > 9) return -1;
    sspu_lib.reverb_base = presets[type].base;
    uint16_t cnt = spu_read_register(SPU_SPUCNT);
    // The reverb unit is stopped while its registers and memory change, since it would otherwise
    // go on writing to sound RAM with half-changed settings.
    if (cnt & 0x80) write_reg(SPU_SPUCNT, cnt & ~0x80);
    // The volume is not restored afterwards, so the depth has to be set again after each change of
    // type.
    write_reg(SPU_RVOL_L, 0);
    write_reg(SPU_RVOL_R, 0);
    write_reverb_registers(type);
    if (clear_area) snd_clear_reverb_area(type);
    write_reg(SPU_REV_BASE, presets[type].base);
    // Reads the register anew instead of writing cnt back, because clearing the area changes its
    // transfer bits.
    if (cnt & 0x80) write_reg(SPU_SPUCNT, spu_read_register(SPU_SPUCNT) | 0x80);
    return 0;
}

void snd_clear_reverb_area(int32_t type) {
    // Type 0 has no real work area, so just the last 128 bytes of sound RAM are cleared. For type
    // 1 the size is 0x4D8 x 8 = 9920 bytes: nine pieces of 1024 and one of 704.
    uint32_t start = type == 0 ? 0x7FF80 : (uint32_t)presets[type].base * 8;
    uint32_t size = type == 0 ? 128 : (0x10000u - presets[type].base) * 8;
    for (uint32_t done = 0; done < size; done += 1024) {
        uint32_t bytes = size - done < 1024 ? (size - done + 63) / 64 * 64 : 1024;
        set_transfer_address(start + done);
        set_transfer_mode(2);
        spu_write_ram(zeros, (int32_t)bytes / 2);
        // Returns to mode 0 after each piece, so the next address is set while no transfer is
        // selected.
        set_transfer_mode(0);
        sspu_lib.just_finished = 0;
    }
}

void snd_reverb_volume(int32_t left, int32_t right) {
    write_reg(SPU_RVOL_L, (uint16_t)left);
    write_reg(SPU_RVOL_R, (uint16_t)right);
}

// Switching off also sets the reverb volume to 0 and switching on does not bring it back, so the
// depth must be set again to hear the effect.
void snd_reverb_enable(int32_t on) {
    uint16_t cnt = spu_read_register(SPU_SPUCNT);
    if (on) {
        write_reg(SPU_SPUCNT, cnt | 0x80);
        return;
    }
    write_reg(SPU_SPUCNT, cnt & ~0x80);
    snd_reverb_volume(0, 0);
}

void snd_set_main_volume(uint16_t left, uint16_t right) {
    write_reg(SPU_MVOL_L, left);
    write_reg(SPU_MVOL_R, right);
}

void snd_set_cd_volume(uint16_t left, uint16_t right) {
    write_reg(SPU_CDVOL_L, left);
    write_reg(SPU_CDVOL_R, right);
}

void snd_set_cd_on(int32_t on) {
    uint16_t cnt = spu_read_register(SPU_SPUCNT);
    // Bit 0 of the control register lets CD audio into the mix; the CD volume is separate.
    write_reg(SPU_SPUCNT, on ? (cnt | 1) : (cnt & ~1));
}

// Returns a bit mask of the voices started, so 0 means that no tone covers the note, and -1 when
// the note or one of its tones was refused. The channel volume comes from slot->channel, which
// must be set before the call.
int32_t snd_seq_note_on(int32_t owner, int32_t vab_id, int32_t program, int32_t note, int32_t velocity, int32_t pan) {
    snd_sequence* slot = snd_seq_slot(owner & 0xFF, owner >> 8);
    if (!slot || snd_select_program(vab_id, program) != 0) return -1;
    const snd_vab_record* v = snd_lib.current_vab;
    int32_t block = snd_lib.key_on.tone_block;
    if (block >= vab_programs(v->header)) return -1;
    // Velocity 0 is a note-off, as in MIDI, and returns the number of voices released instead of a
    // mask.
    if (velocity == 0) return snd_seq_note_off(owner, vab_id, program, note);
    int32_t volume = velocity * slot->channel_volume[slot->channel] / 127;
    const uint8_t* p = program_of(v, program);
    // A tone block holds 16 tones; a larger count in the bank would run on into the next program's
    // block.
    int32_t tones = p[0] < 16 ? p[0] : 16;
    int32_t result = 0;
    bool failed = false;
    // Each tone whose range includes the note gets a voice of its own, so one note can sound
    // several layers.
    for (int32_t i = 0; i < tones; i++) {
        const uint8_t* t = tone_of(v, block, i);
        if (note < t[TONE_MIN] || note > t[TONE_MAX]) continue;
        int32_t vag = le16(t + TONE_VAG);
        // An unknown VAG number is given the same value as a failed allocation, so one test covers
        // both.
        int32_t k = vag_known(v, vag) ? voice_alloc((int8_t)t[TONE_PRIORITY]) : snd_lib.voice_count;
        if (k >= snd_lib.voice_count) {
            // The remaining tones are still tried. The call then returns -1 even though some
            // voices may have started.
            failed = true;
            continue;
        }
        snd_voice* sv = &snd_lib.voices[k];
        sv->vag = (uint16_t)vag;
        sv->owner = (int16_t)owner;
        sv->age = 0;
        sv->program = (int16_t)program;
        sv->vab_id = (int16_t)vab_id;
        sv->velocity = (int16_t)velocity;
        sv->keyed = 1;
        sv->tone_block = (int16_t)block;
        // Kept so that snd_seq_apply_volume can look up the right channel's volume while the voice
        // sounds.
        sv->channel = slot->channel;
        sv->pan = (uint8_t)pan;
        sv->volume = (int16_t)volume;
        sv->note = (int16_t)note;
        sv->tone = (int16_t)i;
        sv->priority = (int8_t)t[TONE_PRIORITY];
        voice_setup(k, v, t);
        if (vag == 255) {
            trace_noise(k, "on");
        } else {
            int32_t fine = t[TONE_FINE] < 127 ? t[TONE_FINE] : 127;
            voice_start(k, v, t, p, snd_note_pitch(note, 0, t[TONE_CENTRE], fine));
        }
        result |= 1 << k;
    }
    return failed ? -1 : result;
}

// Releases all the layers of the note. The channel is not compared, so the same note and program
// on two channels of one sequence end together.
int32_t snd_seq_note_off(int32_t owner, int32_t vab_id, int32_t program, int32_t note) {
    int32_t count = 0;
    for (int32_t k = 0; k < snd_lib.voice_count; k++) {
        const snd_voice* v = &snd_lib.voices[k];
        if (v->note != note || !voice_matches(v, owner, vab_id, program)) continue;
        count++;
        if (v->vag == 255) {
            trace_noise(k, "off");
        } else {
            key_off_voice(k);
        }
    }
    return count;
}

void snd_seq_voices_off(int32_t owner) {
    for (int32_t k = 0; k < snd_lib.voice_count; k++)
        if (snd_lib.voices[k].owner == owner) key_off_voice(k);
}

// Stores the new level in the slot for notes to come, then updates the voices already playing.
void snd_seq_apply_volume(int32_t id, int32_t left, int32_t right) {
    snd_sequence* slot = snd_seq_slot(id & 0xFF, id >> 8);
    if (!slot) return;
    slot->volume_left = (uint16_t)(left > 127 ? 127 : left);
    slot->volume_right = (uint16_t)(right > 127 ? 127 : right);
    for (int32_t k = 0; k < snd_lib.voice_count; k++) {
        const snd_voice* v = &snd_lib.voices[k];
        if (!voice_matches(v, id, slot->vab_id, -1)) continue;
        // The mask keeps the index within 16 channels.
        apply_voice_volume(k, slot->channel_volume[v->channel & 15], v->pan, slot->volume_left, slot->volume_right);
    }
}

int32_t snd_seq_channel_volume(int32_t owner, int32_t vab_id, int32_t program, int32_t volume, int32_t pan) {
    snd_sequence* slot = snd_seq_slot(owner & 0xFF, owner >> 8);
    int32_t count = 0;
    for (int32_t k = 0; k < snd_lib.voice_count; k++) {
        if (!voice_matches(&snd_lib.voices[k], owner, vab_id, program)) continue;
        count++;
        // Without a slot the voices are only counted. A volume or pan of 0 is taken as 1.
        if (slot)
            apply_voice_volume(k, volume ? volume : 1, pan ? pan : 1, slot->volume_left, slot->volume_right);
    }
    return count;
}

// 64 is the centre and the tone gives the range in semitones. With a range of 2, value 96 gives m
// = 64, so one semitone up and fine 2.
int32_t snd_seq_pitch_bend(int32_t owner, int32_t vab_id, int32_t program, int32_t value) {
    int32_t d = value - 64;
    int32_t count = 0;
    for (int32_t k = 0; k < snd_lib.voice_count; k++) {
        const snd_voice* voice = &snd_lib.voices[k];
        // Unlike the other sequence calls, this one finds no voices for a negative bank number,
        // because the bank is needed to read the bend range.
        if (!voice_matches(voice, owner, vab_id, program) || (uint32_t)vab_id >= SND_VABS) continue;
        const snd_vab_record* v = vab(vab_id);
        if (!v->header) continue;
        const uint8_t* t = tone_of(v, voice->tone_block, voice->tone);
        // Starts from the note as played, so successive bends do not add up.
        int32_t note = voice->note;
        int32_t fine = 0;
        if (d > 0) {
            int32_t m = d * t[TONE_BEND_UP];
            note += m / 63;
            fine = (m % 63) * 2;
        } else if (d < 0) {
            int32_t m = d * t[TONE_BEND_DOWN];
            int32_t q = m / 64;
            // Goes one semitone too low and makes up for it with a fine value near 127. With a
            // range of 2, value 32 gives m = -64 and q = -1: two semitones down plus 127/128 of
            // one up.
            note += q - 1;
            fine = (m - 64 * q) * 2 + 127;
        }
        snd_lib.voice_regs[k].pitch = snd_note_pitch(note, fine, t[TONE_CENTRE], t[TONE_FINE]);
        snd_lib.voice_regs[k].dirty |= SND_DIRTY_PITCH;
        count++;
    }
    return count;
}

// The only place where queued voice changes reach the SPU. It first reads the envelopes back, then
// writes the voice registers, and the key bits after them.
void snd_voice_flush() {
    // Each flush overwrites the oldest of 16 words, so the ring holds one bit per voice for each
    // of the last 16 flushes.
    snd_lib.silence_index = (snd_lib.silence_index + 1) % 16;
    uint32_t* word = &snd_lib.silence[snd_lib.silence_index];
    *word = 0;
    for (int32_t k = 0; k < snd_lib.voice_count; k++) {
        snd_lib.voices[k].envelope = spu_read_register((uint32_t)k * 16 + SPU_VOICE_ADSR_VOL);
        if (snd_lib.voices[k].envelope == 0) *word |= 1u << k;
    }
    // A voice loses keyed only if it was silent in every word. A single silent reading is not
    // enough, since a voice just keyed on still reads 0 until the SPU has started it.
    uint32_t silent = 0xFFFFFFFFu;
    for (uint32_t w : snd_lib.silence) silent &= w;
    for (int32_t k = 0; k < snd_lib.voice_count; k++)
        if (silent & (1u << k)) snd_lib.voices[k].keyed = 0;
    drop_key_on_bits_of_key_offs();
    for (int32_t k = 0; k < SND_VOICES; k++) {
        snd_voice_regs* r = &snd_lib.voice_regs[k];
        uint32_t base = (uint32_t)k * 16;
        if (r->dirty & SND_DIRTY_PITCH) write_reg(base + SPU_VOICE_PITCH, r->pitch);
        if (r->dirty & SND_DIRTY_VOLUME) {
            // Bit 15 would select a volume sweep; with it clear the value is taken as a fixed
            // volume.
            write_reg(base + SPU_VOICE_VOL_L, (uint16_t)r->left & 0x7FFF);
            write_reg(base + SPU_VOICE_VOL_R, (uint16_t)r->right & 0x7FFF);
        }
        if (r->dirty & SND_DIRTY_ADDRESS) write_reg(base + SPU_VOICE_ADDR, r->address);
        if (r->dirty & SND_DIRTY_ADSR) {
            write_reg(base + SPU_VOICE_ADSR_LO, r->adsr1);
            write_reg(base + SPU_VOICE_ADSR_HI, r->adsr2);
        }
        r->dirty = 0;
    }
    uint16_t* m = snd_lib.masks;
    // Written after the address, pitch and envelope, because the SPU starts a voice from the
    // registers as they stand at key-on.
    write_reg(SPU_KOFF_LO, m[SND_MASK_KEY_OFF]);
    write_reg(SPU_KOFF_HI, m[SND_MASK_KEY_OFF + 1] & 0xFF);
    write_reg(SPU_KON_LO, m[SND_MASK_KEY_ON]);
    write_reg(SPU_KON_HI, m[SND_MASK_KEY_ON + 1]);
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. With 24 voices the
    // result is 0xFFFFFF: 0xFFFF for the low register and 0xFF for the high one.
    uint32_t in_use = snd_lib.voice_count >= 32 ? 0xFFFFFFFFu : (1u << snd_lib.voice_count) - 1;
    uint16_t use_lo = (uint16_t)in_use;
    uint16_t use_hi = (uint16_t)(in_use >> 16);
    // Takes the bits of the voices in use from the mask and keeps the register's own bits for the
    // others.
    auto merge = [](uint32_t reg, uint16_t mask, uint16_t use) {
        return (uint16_t)((spu_read_register(reg) & ~use) | (mask & use));
    };
    write_reg(SPU_EON_LO, merge(SPU_EON_LO, m[SND_MASK_REVERB], use_lo));
    write_reg(SPU_EON_HI, merge(SPU_EON_HI, m[SND_MASK_REVERB + 1], use_hi));
    write_reg(SPU_NON_LO, merge(SPU_NON_LO, m[SND_MASK_NOISE], use_lo));
    write_reg(SPU_NON_HI, merge(SPU_NON_HI, m[SND_MASK_NOISE + 1], use_hi));
    // Key and noise bits count for one flush only. The reverb mask is kept, as it describes voices
    // that are still playing.
    m[SND_MASK_KEY_ON] = m[SND_MASK_KEY_ON + 1] = 0;
    m[SND_MASK_KEY_OFF] = m[SND_MASK_KEY_OFF + 1] = 0;
    m[SND_MASK_NOISE] = m[SND_MASK_NOISE + 1] = 0;
}

// Forgets all open banks along with the voices, so banks must be opened again afterwards.
void snd_voice_init(int32_t count) {
    sspu_lib.complete = 1;
    memset(snd_lib.voice_regs, 0, sizeof snd_lib.voice_regs);
    snd_lib.release_offset = 0;
    memset(snd_lib.vabs, 0, sizeof snd_lib.vabs);
    snd_lib.vab_count = 0;
    snd_lib.voice_count = count < SND_VOICES ? count : SND_VOICES;
    for (int32_t k = 0; k < snd_lib.voice_count; k++) {
        snd_voice* v = &snd_lib.voices[k];
        *v = snd_voice{};
        v->age = 24;
        v->pan = 64;
        v->owner = -1;
        v->tone = 255;
        write_voice_defaults(k);
    }
    // Cleared before the flush below, so that no key-on or key-off left from earlier is sent.
    memset(snd_lib.masks, 0, sizeof snd_lib.masks);
    snd_lib.mono = 0;
    snd_voice_flush();
}

void snd_spu_init() {
    static const uint32_t first[] = {SPU_MVOL_L,  SPU_MVOL_R,  SPU_SPUCNT,  SPU_MVOL_L,  SPU_MVOL_R,
                                     SPU_XFER_CTRL, SPU_RVOL_L, SPU_RVOL_R, SPU_KOFF_LO, SPU_KOFF_HI,
                                     SPU_EON_LO,  SPU_EON_HI,  SPU_PMON_LO, SPU_PMON_HI, SPU_NON_LO,
                                     SPU_NON_HI,  SPU_CDVOL_L, SPU_CDVOL_R, SPU_EXTVOL_L, SPU_EXTVOL_R};
    // Paired with the register list above by position; the two arrays must stay the same length.
    static const uint16_t values[] = {0, 0, 0, 0, 0, 4, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < sizeof first / sizeof first[0]; i++) write_reg(first[i], values[i]);
    // Eight halfwords make one 16-byte sample block at byte 0x1000, the place that voice address
    // 0x200 points to.
    set_transfer_address(0x200 * 8);
    for (int32_t i = 0; i < 8; i++) write_reg(SPU_XFER_FIFO, 0x0707);
    set_transfer_mode(1); // the FIFO goes to sound RAM at 0x1000
    set_transfer_mode(0);
    for (uint32_t k = 0; k < SND_VOICES; k++) {
        write_reg(k * 16 + SPU_VOICE_VOL_L, 0);
        write_reg(k * 16 + SPU_VOICE_VOL_R, 0);
        write_reg(k * 16 + SPU_VOICE_PITCH, 0x3FFF);
        write_reg(k * 16 + SPU_VOICE_ADDR, 0x200);
        write_reg(k * 16 + SPU_VOICE_ADSR_LO, 0);
        write_reg(k * 16 + SPU_VOICE_ADSR_HI, 0);
    }
    // Comes after the loop, so that each voice starts on the block just written; the key-offs
    // follow at once.
    write_reg(SPU_KON_LO, 0xFFFF);
    write_reg(SPU_KON_HI, 0xFF);
    write_reg(SPU_KOFF_LO, 0xFFFF);
    write_reg(SPU_KOFF_HI, 0xFF);
    // Bit 15 enables the SPU and bit 14 unmutes it; reverb, CD input and transfers stay off.
    write_reg(SPU_SPUCNT, 0xC000);
    sspu_lib.reverb_base = 0xFFFE;
    sspu_lib.complete = 1;
    sspu_lib.just_finished = 0;
    sspu_lib.transfer_state = 0;
    write_reg(SPU_REV_BASE, 0xFFFE);
}

// Writes the chosen voices directly, without going through voice_regs, so a change still queued
// there for the same voice overwrites it at the next flush.
void SpuSetVoiceAttr(const spu_voice_attr* a) {
    PSYQ_TRACE("SpuSetVoiceAttr voices %06X mask %05X", a->voices, a->mask);
    uint32_t mask = a->mask;
    if (mask & 0x60) port_unimplemented("SpuSetVoiceAttr: a pitch from a note (SPU_VOICE_NOTE, SPU_VOICE_SAMPLE_NOTE)");
    if (((mask & 0x4) && a->volume_mode_left) || ((mask & 0x8) && a->volume_mode_right))
        port_unimplemented("SpuSetVoiceAttr: a volume sweep (volmode)");
    for (uint32_t k = 0; k < SND_VOICES; k++) {
        if (!(a->voices & (1u << k))) continue;
        uint32_t base = k * 16;
        if (mask & 0x1) write_reg(base + SPU_VOICE_VOL_L, (uint16_t)a->volume_left & 0x7FFF);
        if (mask & 0x2) write_reg(base + SPU_VOICE_VOL_R, (uint16_t)a->volume_right & 0x7FFF);
        if (mask & 0x10) write_reg(base + SPU_VOICE_PITCH, a->pitch);
        if (mask & 0x80) write_reg(base + SPU_VOICE_ADDR, (uint16_t)(a->address / 8));
        // Starts from the caller's full word if one is given and from the current register
        // otherwise. The single fields are then laid over it, so both kinds can be combined in one
        // call.
        uint16_t adsr1 = mask & 0x20000 ? a->adsr1 : spu_read_register(base + SPU_VOICE_ADSR_LO);
        uint16_t adsr2 = mask & 0x40000 ? a->adsr2 : spu_read_register(base + SPU_VOICE_ADSR_HI);
        // Modes 5 to 7 are the exponential ones and set bit 15.
        if (mask & 0x100) adsr1 = (uint16_t)((adsr1 & 0x7FFF) | (a->attack_mode >= 5 && a->attack_mode <= 7) << 15);
        if (mask & 0x800) adsr1 = (uint16_t)((adsr1 & ~0x7F00) | (a->attack_rate & 0x7F) << 8);
        if (mask & 0x1000) adsr1 = (uint16_t)((adsr1 & ~0xF0) | (a->decay_rate & 0xF) << 4);
        if (mask & 0x8000) adsr1 = (uint16_t)((adsr1 & ~0xF) | (a->sustain_level & 0xF));
        if (mask & 0x200) {
            int32_t s = a->sustain_mode;
            // Bit 14 makes the sustain fall and bit 15 makes it exponential: mode 3 gives 0x4000,
            // 5 gives 0x8000 and 7 gives both.
            adsr2 = (uint16_t)((adsr2 & 0x3FFF) | (s == 3 || s == 4 || s == 7) << 14 | (s >= 5 && s <= 7) << 15);
        }
        if (mask & 0x2000) adsr2 = (uint16_t)((adsr2 & ~0x1FC0) | (a->sustain_rate & 0x7F) << 6);
        if (mask & 0x400) adsr2 = (uint16_t)((adsr2 & ~0x20) | (a->release_mode >= 5 && a->release_mode <= 7) << 5);
        if (mask & 0x4000) adsr2 = (uint16_t)((adsr2 & ~0x1F) | (a->release_rate & 0x1F));
        // 0x29900 joins the mask bits that touch the first ADSR word, and 0x46600 below those for
        // the second. A new field must be added to its constant or it would be worked out and not
        // written.
        if (mask & 0x29900) write_reg(base + SPU_VOICE_ADSR_LO, adsr1);
        if (mask & 0x46600) write_reg(base + SPU_VOICE_ADSR_HI, adsr2);
        if (mask & 0x10000) write_reg(base + SPU_VOICE_LOOP, (uint16_t)(a->loop_address / 8));
    }
}

void SpuSetCommonAttr(const spu_common_attr* a) {
    PSYQ_TRACE("SpuSetCommonAttr mask %04X", a->mask);
    uint32_t mask = a->mask;
    if (((mask & 0x4) && a->volume_mode_left) || ((mask & 0x8) && a->volume_mode_right))
        port_unimplemented("SpuSetCommonAttr: a main volume sweep (mvolmode)");
    if (mask & 0x1) write_reg(SPU_MVOL_L, (uint16_t)a->volume_left & 0x7FFF);
    if (mask & 0x2) write_reg(SPU_MVOL_R, (uint16_t)a->volume_right & 0x7FFF);
    if (mask & 0x40) write_reg(SPU_CDVOL_L, (uint16_t)a->cd.volume_left);
    if (mask & 0x80) write_reg(SPU_CDVOL_R, (uint16_t)a->cd.volume_right);
    if (mask & 0x400) write_reg(SPU_EXTVOL_L, (uint16_t)a->ext.volume_left);
    if (mask & 0x800) write_reg(SPU_EXTVOL_R, (uint16_t)a->ext.volume_right);
    // None of the four switches in the control register is asked for, so it is left alone.
    if (!(mask & 0x3300)) return;
    uint16_t cnt = spu_read_register(SPU_SPUCNT);
    // Works on the local copy, so the switches take effect together in the single write at the
    // end.
    auto set_bit = [&cnt](uint32_t bit, bool on) { cnt = (uint16_t)(on ? (cnt | bit) : (cnt & ~bit)); };
    if (mask & 0x200) set_bit(1, a->cd.mix != 0);
    if (mask & 0x2000) set_bit(2, a->ext.mix != 0);
    if (mask & 0x100) set_bit(4, a->cd.reverb != 0);
    if (mask & 0x1000) set_bit(8, a->ext.reverb != 0);
    write_reg(SPU_SPUCNT, cnt);
}

int32_t SpuClearReverbWorkArea(int32_t mode) {
    PSYQ_TRACE("SpuClearReverbWorkArea %d", mode);
    // As an unsigned number a negative mode becomes very large, so one comparison refuses both
    // ends.
    if ((uint32_t)mode > 9) return -1;
    snd_clear_reverb_area(mode);
    return 0;
}

// Registers the transfer state as one raw block; the banks and voices in snd_lib are not part of
// it.
void sspu_state_register(state_stream* s) { state_block(s, "sspu", &sspu_lib, sizeof sspu_lib); }
