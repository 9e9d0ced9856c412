// The opponent's set-up: its deck, deck order, plan and counter list, banner value and reward,
// read from its record of the opponent file.
#include "src/cardgame/cardgame_8009D6E0.h"

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/cdload.h"

GAME_DATA(cardgame) int16_t card_reward_items[CARD_REWARD_ROWS] = {
    91,  91,  361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376,
    377, 378, 379, 380, 381, 382, 383, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 394,
};
GAME_DATA(cardgame) int16_t card_growing_cards[CARD_GROWING_CARDS] = {68, 111, 154, 197, 240};
GAME_DATA(cardgame) int16_t card_default_deck[CARD_DECK_CARDS] = {
    312, 42, 43, 310, 310, 310, 33, 33, 80, 41, 49, 49, 49, 49, 49, 49, 49, 49, 49, 49,
    9,   9,  9,  9,   9,   9,   9,  9,  9,  9,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,
};

namespace {

// The priority base of each plan group; group 0 has no priority.
GAME_DATA(cardgame) int16_t card_plan_bases[CARD_PLAN_GROUPS] = {0, 400, 300, 500, 200, 600, 100, 700};
// The counter cards that every opponent answers, after its own list.
GAME_DATA(cardgame) uint8_t card_fixed_counters[14] = {7, 8, 24, 31, 32, 0, 6, 12, 18, 27, 30, 33, 37, 38};

enum : uint8_t { COUNTER_LIST_END = 255 };
enum : uint16_t { CARD_NUMBER_MASK = 0xFFF, PLAN_FLAG = 0x8000 };

} // namespace

// Changed from the console, which trusted the disc: an opponent number past the file, a reward
// index outside the table, a card number outside 1 to 320 and a counter list without its end
// are each replaced (record 0, row 0, card number 1, 20 entries) with a log line.
void card_opponent_setup(card_battle_state* state) {
    uint8_t* file = cdload_module.cdload_load_file(CARD_OPPONENT_FILE);
    state->opponent_file = file;
    uint32_t records = file ? cdload_file_bytes(CARD_OPPONENT_FILE) / CARD_OPPONENT_BYTES : 0;
    if (records == 0) {
        port_log("cardgame: opponent file %d is not loaded: no opponent", (int)CARD_OPPONENT_FILE);
        return;
    }
    int32_t number = state->opponent_number;
    if (number < 1 || (uint32_t)number > records) {
        port_log("cardgame: opponent %d is not in file %d (%u records): record 0 taken", number,
                 (int)CARD_OPPONENT_FILE, records);
        number = 1;
    }
    const uint8_t* record = file + (number - 1) * CARD_OPPONENT_BYTES;
    state->banner_value = record[CARD_OPPONENT_BANNER];
    int32_t reward = (int32_t)le32(record + CARD_OPPONENT_REWARD);
    if (reward < 0 || reward >= CARD_REWARD_ROWS) {
        port_log("cardgame: opponent %d has reward index %d: row 0 taken", number, reward);
        reward = 0;
    }
    state->reward_item = card_reward_items[reward];
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) {
        const uint8_t* entry = record + 4 * i;
        uint16_t word = le16(entry);
        int32_t card = word & CARD_NUMBER_MASK;
        if (card == 0 || card > CARD_NUMBER_LAST) {
            port_log("cardgame: opponent %d deck entry %d holds card number %d: card 1 taken", number, i, card);
            card = 1;
        }
        uint8_t group = entry[3];
        state->deck_order[i] = {(uint8_t)i, entry[2]};
        int16_t priority = group > 0 && group < CARD_PLAN_GROUPS ? (int16_t)(card_plan_bases[group] + i) : 0;
        state->plan[i] = {group, (uint8_t)((word & PLAN_FLAG) ? 1 : 0), priority};
        state->opponent_deck[i] = (int16_t)(card - 1);
    }
    int32_t n = 0;
    for (; n < CARD_OPPONENT_COUNTERS; n++) {
        uint16_t card = le16(record + 160 + 2 * n);
        if (card == 0) break;
        state->counter_list[n] = (uint8_t)(card - 1);
    }
    if (n == CARD_OPPONENT_COUNTERS) port_log("cardgame: opponent %d's counter list has no end: 20 entries taken", number);
    for (uint8_t fixed : card_fixed_counters) state->counter_list[n++] = fixed;
    state->counter_list[n] = COUNTER_LIST_END;
}
