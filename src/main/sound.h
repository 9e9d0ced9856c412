// Sound requests: sounds named by one 32-bit sound id, played from three bank slots (slot 0
// holds bank 1 for the whole game, slots 1 and 2 take turns) whose banks load through the file
// cache, one step a frame.
#pragma once
#include <cstddef>
#include <cstdint>

// A sound id: bit 31 effect (else sequence), bit 30 exclusive, bits 18-24 the bank; an effect's
// program in bits 11-17, tone in 7-10 and note in 0-6; a sequence's SEP index in bits 8-15
// and sequence in 0-7.
enum : uint32_t {
    SOUND_EFFECT = 1u << 31,
    SOUND_EXCLUSIVE = 1u << 30,
};

enum : int32_t {
    SOUND_BANKS = 72, // bank ids 1 to 71; entry 0 is null
    SOUND_SLOTS = 3,
    SOUND_SLOT_SEPS = 4,
    SOUND_SEP_SEQUENCES = 16,
    SOUND_TABLE_SEPS = 6,
    SOUND_WORK_TABLE_BYTES = 176 * SOUND_TABLE_SEPS * SOUND_SEP_SEQUENCES, // the sequencer's table
    SOUND_HEAD_BYTES_SLOT0 = 57344, // bank 1's head file has 28 sectors
    SOUND_HEAD_BYTES = 40960,       // no other head file exceeds 20 sectors
};

enum : uint16_t { SOUND_LOAD_IDLE = 0, SOUND_LOAD_HEAD = 1, SOUND_LOAD_BODY = 2, SOUND_LOAD_TRANSFER = 3 };

// A bank: its VAB body file and head file (the VAB header and the SEP files), as entry ids
// (file << 16 | entry).
struct sound_bank_descriptor {
    int32_t body_file;
    int32_t head_file;
    uint32_t header_entry;
    uint32_t body_entry;
    uint32_t sep_entries[SOUND_SLOT_SEPS]; // ended by 0
};
static_assert(sizeof(sound_bank_descriptor) == 32);

struct sound_slot {
    int32_t bank; // 0: none
    int16_t vab;  // -1: none
    int16_t sep_count;
    int16_t sep_ids[SOUND_SLOT_SEPS];
    uint8_t* head_buffer;
    int32_t spu_address;
};

struct sound_module_record {
    uint8_t work_table[SOUND_WORK_TABLE_BYTES];
    sound_slot slots[SOUND_SLOTS];
    uint32_t exclusive;                        // the exclusive sound playing, 0: none
    int32_t last_slot;                         // 1 or 2: the slot played or loaded last
    const sound_bank_descriptor* load_descriptor;
    uint16_t load_state;
    int16_t load_slot;
    void (*sound_init)();
    int32_t (*sound_play)(uint32_t id);
    int32_t (*sound_key_on)(int32_t slot, int32_t program, int32_t note);
    void (*sound_stop)(uint32_t id, int32_t voice);
    void (*sound_load_bank)(int32_t bank);
    void (*sound_load_bank_into)(int32_t slot, int32_t bank);
    void (*sound_service)();
    int32_t (*sound_busy)();
    void (*sound_stop_all)();
    void (*sound_stop_sequence)(uint32_t id);
    void (*sound_music_fade)(uint32_t id);
};

extern sound_module_record sound_module;
// The executable's bank table, which the disc import fills with pointers into the descriptors.
extern const sound_bank_descriptor* sound_bank_table[SOUND_BANKS];
extern sound_bank_descriptor sound_bank_descriptors[SOUND_BANKS];

// The slot (0 to 2) that holds the bank, or -1.
int32_t sound_slot_of_bank(int32_t bank);

void sound_init();
int32_t sound_play(uint32_t id);
int32_t sound_key_on(int32_t slot, int32_t program, int32_t note);
void sound_stop(uint32_t id, int32_t voice);
void sound_load_bank(int32_t bank);
void sound_load_bank_into(int32_t slot, int32_t bank);
void sound_service();
int32_t sound_busy();
void sound_stop_all();
void sound_stop_sequence(uint32_t id);
void sound_music_fade(uint32_t id);
