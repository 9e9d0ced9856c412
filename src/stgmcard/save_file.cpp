// The save file's layout and checks over byte buffers.
#include "src/stgmcard/save_file.h"

#include <cstring>

#include "src/main/gamestate.h"
#include "src/main/memcard.h"
#include "src/main/stage.h"

namespace {

const uint8_t save_magic[4] = {'Q', 'L', 'M', 'V'};

constexpr int32_t CHECK_FROM = 4; // the check byte covers a block from its byte 4

enum : int32_t {
    SLOT_VERSION_AT = 2,
    PARTY_AT = 0x70,
    RESUME_MAP_AT = 0x34,
    CREATURES_AT = 0x760,
    EQUIPPED_IN_BLOCK = 8 + 960,
    MESSAGE_OF_UNKNOWN_CODE = 1,
};

const int32_t error_messages[] = {1, 10, 27, 10, 11, 12, 28, 13, 38, 36, 37};

int32_t le32(const uint8_t* p) { return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24); }
int32_t le16(const uint8_t* p) { return (int16_t)((uint16_t)p[0] | (uint16_t)(p[1] << 8)); }

// A Shift-JIS lead byte: the character is two bytes long.
bool lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

} // namespace

uint8_t save_system_check_byte(const save_system_block* block) {
    return (uint8_t)memcard_checksum((const uint8_t*)block + CHECK_FROM, SAVE_SYSTEM_BYTES - CHECK_FROM);
}

uint8_t save_slot_check_byte(const uint8_t* slot) {
    return (uint8_t)memcard_checksum(slot + CHECK_FROM, SAVE_SLOT_IMAGE_BYTES - CHECK_FROM);
}

void save_system_fresh(save_system_block* block) {
    memset(block, 0, sizeof *block);
    memcpy(block->magic, save_magic, sizeof save_magic);
    block->version = SAVE_VERSION;
    block->check = save_system_check_byte(block);
}

save_block_result save_system_accept(save_system_block* block) {
    if (memcmp(block->magic, save_magic, sizeof save_magic) != 0) {
        memset(block, 0, SAVE_FRESH_CLEARED);
        memcpy(block->magic, save_magic, sizeof save_magic);
        block->version = SAVE_VERSION;
        return SAVE_BLOCK_FRESH;
    }
    // The block's version is not tested: every version keeps the same summaries.
    return save_system_check_byte(block) == block->check ? SAVE_BLOCK_OK : SAVE_BLOCK_DAMAGED;
}

void save_system_store(save_system_block* block, int32_t slot, const gamestate_record& state, uint32_t area,
                       uint32_t place) {
    save_slot_summary& s = block->summaries[slot];
    memcpy(s.name, state.name, sizeof s.name);
    s.area = area;
    s.place = place;
    s.money = state.money;
    s.play_fraction = state.play_accumulator;
    s.hours = state.hours;
    s.minutes = state.minutes;
    s.seconds_word = (uint32_t)state.seconds | (uint32_t)state.play_stopped << 16;
    for (int32_t k = 0; k < 3; k++) {
        const int32_t member = state.party[k];
        // An empty party place has no creature block: its code and level are 0.
        const bool known = member >= 0 && member < (int32_t)GAMESTATE_CREATURES;
        s.party_codes[k] = known ? state.creatures[member].code : 0;
        s.party_levels[k] = known ? state.creatures[member].vexling.stats[0] : (int16_t)0;
    }
    block->last_slot = (uint8_t)slot;
    block->check = save_system_check_byte(block);
}

void save_slot_build(uint8_t* slot, const gamestate_record& state) {
    memcpy(slot, &state, SAVE_SLOT_IMAGE_BYTES);
    slot[0] = save_slot_check_byte(slot);
    slot[SLOT_VERSION_AT] = SAVE_VERSION;
}

// Changed from the console, which took any slot whose check byte and version were right: a
// crafted or damaged slot with an index out of range would have corrupted the running game.
save_block_result save_slot_accept(const uint8_t* slot) {
    if (save_slot_check_byte(slot) != slot[0] || slot[SLOT_VERSION_AT] != SAVE_VERSION) return SAVE_BLOCK_DAMAGED;
    for (int32_t k = 0; k < 3; k++) {
        const int32_t member = le32(slot + PARTY_AT + 4 * k);
        if (member < -1 || member >= (int32_t)GAMESTATE_CREATURES) return SAVE_BLOCK_DAMAGED;
    }
    for (int32_t i = 0; i < (int32_t)GAMESTATE_CREATURES; i++) {
        const uint8_t* block = slot + CREATURES_AT + i * (int32_t)sizeof(gamestate_creature_block);
        const int32_t code = le32(block);
        if (code < 0 || code > SAVE_CODE_LAST) return SAVE_BLOCK_DAMAGED;
        for (int32_t e = 0; e < (int32_t)VEXLING_EQUIPPED; e++) {
            const int32_t item = le16(block + EQUIPPED_IN_BLOCK + 2 * e);
            if (item < 0 || item > SAVE_ITEM_LAST) return SAVE_BLOCK_DAMAGED;
        }
    }
    const uint32_t stage = (uint32_t)le32(slot + RESUME_MAP_AT) >> 8;
    if (stage >= (uint32_t)STAGE_COUNT || overlay_stage_files[stage] == 0) return SAVE_BLOCK_DAMAGED;
    return SAVE_BLOCK_OK;
}

int32_t save_card_used_blocks(const card_dir_entry* entries, int32_t count) {
    int32_t used = 0;
    for (int32_t i = 0; i < count; i++) used += (int32_t)(entries[i].size / (uint32_t)CARD_BLOCK_SIZE);
    return used;
}

bool save_card_has_room(const card_dir_entry* entries, int32_t count) {
    return save_card_used_blocks(entries, count) + SAVE_FILE_BLOCKS <= SAVE_CARD_BLOCKS;
}

uint32_t save_map_area(const save_map_area_row* table, int32_t rows, int32_t map) {
    uint32_t area = 0;
    for (int32_t i = 0; i < rows && table[i].map != 0; i++)
        if (table[i].map == map) area = table[i].area;
    return area;
}

// Changed from the console, which handed a longer title to the header maker: it then made no
// header, and every later transfer answered as done without touching the card.
int32_t save_title_cut(uint8_t* title) {
    int32_t at = 0;
    while (title[at]) {
        const int32_t width = lead_byte(title[at]) && title[at + 1] ? 2 : 1;
        if (at + width > SAVE_TITLE_BYTES) break;
        at += width;
    }
    title[at] = 0;
    return at;
}

int32_t save_error_message(int32_t code) {
    if (code < 0 || code >= (int32_t)(sizeof error_messages / sizeof error_messages[0])) return MESSAGE_OF_UNKNOWN_CODE;
    return error_messages[code];
}

int32_t save_summary_name_length(const save_slot_summary* summary) {
    int32_t n = 0;
    while (n < SAVE_NAME_BYTES && summary->name[n]) n++;
    return n;
}
