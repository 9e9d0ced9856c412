// The game patches: the hooks the translated game calls where a game mod changes its
// behaviour, the patch state the mods set and the game reads, and the state blocks. Not the
// mods' settings (port/mods, port/game/game_mods).
#pragma once
#include <cstdint>

struct state_stream;

enum : int32_t {
    PATCH_FIELD_SLOTS_BYTES = 36, // three extra 12-byte drawing slots of the field
    FAST_TRAVEL_AREAS = 46,
    GLOBAL_SAVE_RECORD_BYTES = 40,
    SAVE_SLOT_GAMESTATE_BYTES = 9924, // the record sits right after them in a slot image
    BATTLE_SCRIPT_SCAN_MAX = 4096,
};

// Set by the mods' callbacks, cleared by their on_stop; the game reads some flags directly.
struct patch_state {
    int32_t battle_animations_active;
    int32_t hit_reaction;
    int32_t global_save_active;
    int32_t restore_map_state;
    int32_t gs_opened_from; // the map the save screen was opened from, 0 for none
    int32_t party_xp_active;
    int32_t party_xp_share; // percent
    int32_t party_xp_knocked_out;
    int32_t party_xp_catch_up;
    int32_t px_ko[3]; // knocked-out flags of the party slots
    int32_t xp_boost_active;
    int32_t xb_tenths[3]; // experience, form experience, bits
    int32_t level_up_recover_active;
    int32_t encounters_off;
    int32_t fast_transitions_speed; // 0 normal, 1 fast, 2 instant
    int32_t fast_travel_active;
    int32_t tr_images; // the region whose map images are loaded, -1 for none
    int32_t training_success_active;
    int32_t training_bonus_round; // 0 game, 1 always, 2 repeat
    int32_t preset_language_active;
    int32_t preset_language_number;
    int32_t skip_dialogues_on;
    int32_t port_field_wide; // the field's extra columns (widescreen)
    uint8_t port_field_slots[PATCH_FIELD_SLOTS_BYTES];
};
extern patch_state patches;

struct battle_script_scan_result {
    int32_t ended;
    int32_t length; // words
    int32_t has_reaction;
    int32_t multi_hit;
    int32_t sound;
    int32_t sound_argument;
};

// Power-on values of the patch state.
void patches_clear();
// At start, once the rate is settled: 60 Hz sets the game's records_60hz.
void game_apply_rate(int64_t rate);

void battle_script_scan(const int16_t* script, int32_t count, int32_t caller, battle_script_scan_result* out);
int32_t patch_battle_animations(const int16_t* script, int32_t caller, const int32_t attack[4], int32_t default_sound,
                                int32_t* out_sound, int32_t* out_sound_argument);

void patch_global_save_screen();
int32_t patch_global_save_allowed(int32_t allowed);
void patch_global_save_store(uint8_t* slot_image);
void patch_global_save_restore(const uint8_t* slot_image);

void patch_party_xp_note(int32_t slot, int32_t knocked_out);
int32_t patch_party_xp(int32_t slot, int32_t took_part, int32_t experience);
int32_t patch_xp_boost(int32_t kind, int32_t amount);
void patch_level_up_recover(int32_t creature);
void patch_encounter_skipped(int32_t map_id, int32_t area);

int32_t patch_fade_steps(int32_t n);
int32_t patch_fade_delay(int32_t remaining, int32_t step);
int32_t patch_fade_speed(int32_t n);
int32_t patch_fade_limit(int32_t n);

int32_t patch_fast_travel(int32_t region, int32_t area);
void patch_fast_travel_set(int32_t region);
int32_t patch_fast_travel_get();

int32_t patch_training_success(int32_t chance, int32_t kind);

void patches_state(state_stream* s);
