// The game's save file on a memory card, byte by byte: the system block with the three slots'
// summaries, the slot image of the game state, their check bytes, the title cut to the card
// header's field and the free-space test. Pure functions over byte buffers; the card
// operations themselves are the memory-card module's (src/main/memcard.h).
//
// The file (4 blocks): the header frame at 0, the icon frames at 128, 256 and 384, the system
// block at 512 (a transfer of 256 bytes), slot s at 768 + 9,984 x s; bytes 30,720 on are never
// written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/memcard/card_fs.h"

struct gamestate_record;

enum : int32_t {
    SAVE_FILE_BYTES = 32768,
    SAVE_FILE_BLOCKS = 4,
    SAVE_CARD_BLOCKS = 15,
    SAVE_ICON_FRAMES = 3,
    SAVE_ICON_BYTES = 128, // 16 x 16 pixels, 4 bits each
    SAVE_PALETTE_BYTES = 32,
    SAVE_TITLE_BYTES = 64, // the header's title field
    SAVE_SYSTEM_BYTES = 212,
    SAVE_SLOT_IMAGE_BYTES = 9924,
    SAVE_SLOT_STORED = 9984,
    SAVE_SLOTS = 3,
    SAVE_VERSION = 4,
    SAVE_NAME_BYTES = 24,
    SAVE_SYSTEM_BUFFER_BYTES = 384,
    SAVE_SLOT_BUFFER_BYTES = 10112,
    SAVE_MAP_AREA_ROWS = 240,
    SAVE_PLACES = 26,
    SAVE_FRESH_CLEARED = 68, // a block without its magic loses bytes 0 to 67 (slot 1's summary)
    SAVE_ITEM_LAST = 402,
    SAVE_CODE_LAST = 10,
};

// What the slot list shows of a slot without reading it.
struct save_slot_summary {
    uint8_t name[SAVE_NAME_BYTES]; // the game's text; a first byte of 0: the slot is empty
    uint32_t area;                 // of the map the screen was opened from
    uint32_t place;                // the save point's place entry
    int32_t money;
    int32_t play_fraction;
    uint16_t hours, minutes;
    uint32_t seconds_word; // the seconds and the word after them
    int32_t party_codes[3];
    int16_t party_levels[3];
    uint8_t unused[2];
};
static_assert(sizeof(save_slot_summary) == 68);
static_assert(offsetof(save_slot_summary, area) == 24);
static_assert(offsetof(save_slot_summary, seconds_word) == 44);
static_assert(offsetof(save_slot_summary, party_codes) == 48);
static_assert(offsetof(save_slot_summary, party_levels) == 60);

struct save_system_block {
    uint8_t check;     // XOR of bytes 4 to 211
    uint8_t last_slot; // 0 to 2, where the slot chooser starts
    uint8_t version;
    uint8_t zero;
    uint8_t magic[4];
    save_slot_summary summaries[SAVE_SLOTS];
};
static_assert(sizeof(save_system_block) == SAVE_SYSTEM_BYTES);
static_assert(offsetof(save_system_block, summaries) == 8);

// The icon's three frames and its palette, as the overlay keeps them; the file holds the
// frames in reverse order.
struct save_icon_data {
    uint8_t frames[SAVE_ICON_FRAMES][SAVE_ICON_BYTES];
    uint8_t palette[SAVE_PALETTE_BYTES];
};
static_assert(sizeof(save_icon_data) == 416);

// A field map's area; the row with map 0 ends the table.
struct save_map_area_row {
    uint8_t area; // 1 to 21
    uint8_t name_entry;
    uint16_t map;
};
static_assert(sizeof(save_map_area_row) == 4);

enum save_block_result : int32_t {
    SAVE_BLOCK_OK = 0,
    SAVE_BLOCK_FRESH = 1,   // no magic: the file's block was never written
    SAVE_BLOCK_DAMAGED = 2, // its check byte, version or an index it holds is wrong
};

// XOR of the bytes a block's check byte covers.
uint8_t save_system_check_byte(const save_system_block* block);
uint8_t save_slot_check_byte(const uint8_t* slot);
// A block as a new file holds it: zeros, the magic, the version and its check byte.
void save_system_fresh(save_system_block* block);
// A block read from the card: its magic missing makes it fresh (bytes 0 to 67 cleared, the
// magic and version set, the check byte left); a wrong check byte refuses it.
save_block_result save_system_accept(save_system_block* block);
// Slot s's summary of the game state, the slot chooser's start at s, and the check byte.
void save_system_store(save_system_block* block, int32_t slot, const gamestate_record& state, uint32_t area,
                       uint32_t place);
// The slot's image of the game state's first 9,924 bytes, with its check byte and version.
void save_slot_build(uint8_t* slot, const gamestate_record& state);
// A slot read from the card: its check byte and version, and every index the game uses from
// it (party slots, creature codes, equipped items, the resume map's stage).
save_block_result save_slot_accept(const uint8_t* slot);
// Blocks the card's files use (each file's size in whole blocks) and whether the save file's
// four more fit on the card.
int32_t save_card_used_blocks(const card_dir_entry* entries, int32_t count);
bool save_card_has_room(const card_dir_entry* entries, int32_t count);
// The area of the last row naming map, 0 when none does; the table ends at a row with map 0.
uint32_t save_map_area(const save_map_area_row* table, int32_t rows, int32_t map);
// Cuts a zero-terminated Shift-JIS title to the header's 64 bytes, never inside a two-byte
// character; the title's length afterwards.
int32_t save_title_cut(uint8_t* title);
// The message entry that shows an error code (0 to 10); entry 1 for any other.
int32_t save_error_message(int32_t code);
// A summary's name as drawn: at most 24 bytes, stopping at a zero.
int32_t save_summary_name_length(const save_slot_summary* summary);
