/* Sound requests: sounds named by a 32-bit id, played from three bank slots whose banks load
   through the file cache, one step a frame. */
#ifndef SOUND_H
#define SOUND_H
#include "console.h"

enum { SOUND_BANKS = 72, SOUND_SLOTS = 3, SOUND_SLOT_SEPS = 4, SOUND_WORK_BYTES = 176 * 6 * 16 };

struct sound_bank_descriptor {
    int32_t body_file;
    int32_t head_file;
    uint32_t header_entry;
    uint32_t body_entry;
    uint32_t sep_entries[SOUND_SLOT_SEPS]; /* ended by 0 */
};

struct sound_slot {
    int32_t bank; /* 0: none */
    int16_t vab;  /* -1: none */
    int16_t sep_count;
    int16_t seps[SOUND_SLOT_SEPS];
    uint8_t *head_buffer;
    uint32_t spu_address;
};

struct sound_module_record {
    uint8_t work[SOUND_WORK_BYTES];
    struct sound_slot slots[SOUND_SLOTS];
    uint32_t exclusive;
    int32_t last_slot;
    const struct sound_bank_descriptor *load_descriptor;
    uint16_t load_state;
    int16_t load_slot;
    void (*sound_init)(void);
    int32_t (*sound_play)(uint32_t id);
    int32_t (*sound_key_on)(int32_t slot, int32_t program, int32_t note);
    void (*sound_stop)(uint32_t id, int32_t voice);
    void (*sound_load_bank)(int32_t bank);
    void (*sound_load_bank_into)(int32_t slot, int32_t bank);
    void (*sound_service)(void);
    int32_t (*sound_busy)(void);
    void (*sound_stop_all)(void);
    void (*sound_stop_sequence)(uint32_t id);
    void (*sound_music_fade)(uint32_t id);
};

extern struct sound_module_record sound_module PINNED(sound_module);
extern const struct sound_bank_descriptor *const sound_bank_table[SOUND_BANKS];
extern const struct sound_bank_descriptor sound_bank_descriptors[2];

/* The slot (0 to 2) that holds the bank, or -1. */
int32_t sound_slot_of_bank(int32_t bank);

#endif
