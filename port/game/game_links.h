// The game's data and functions that the game patches and the text pack use, found by name
// in the game view's symbol table. Not a general view of the game (runtime/core/game_view).
#pragma once
#include <cstdint>

enum : uint32_t {
    GAMESTATE_PLAYER_MAP = 0x34, // 32-bit word holding the 16-bit map id
    GAMESTATE_PLAYER_X = 0x38,   // 1/256 units
    GAMESTATE_PLAYER_Y = 0x3C,
    GAMESTATE_MAP_STATE = 0x26DC, // eight words: its map, then layer, a word, depth, two words, height, a word
    FIELD_WALK_SLOTS = 8,         // the field's map-data slots that the layer word (the walk slot) picks
    VEXLING_RECORD_SIZE = 988,
    FIELD_BUSY_ADDRESS = 0x80099DD8,
};

// The first 9,980 bytes of gamestate_data.
uint8_t* game_gamestate();
// Story flag group 0 (28 bytes).
uint8_t* game_story_flags();
int32_t* game_records_60hz();
// Where a creature's i16 stats[19] start inside gamestate_data (stats[0] is the level).
int16_t* game_creature_stats(int32_t creature);
// gamestate_data's function slots 8 and 5: the party member of a slot (-1 for none), and
// a scene change request.
int32_t game_party_member(int32_t slot);
void game_set_pending_map(int32_t map_id, int32_t parameter);
// filetable_funcs slot 2: a disc file's size in 2,048-byte sectors.
uint32_t game_file_sectors(uint32_t file_id);
// FIELDSTG's busy word, 0 while FIELDSTG is not the current tier-1 overlay.
int32_t game_field_busy();

int32_t game_read_i32(const uint8_t* at);
void game_write_i32(uint8_t* at, int32_t value);
