// Sound requests: sound ids played from three bank slots that load through the file cache.
// A recorded stand-in until the sound module is built: no bank loads and nothing plays.
#pragma once
#include <cstdint>

struct sound_module_record {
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
