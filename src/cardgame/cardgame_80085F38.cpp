// The usability test of a card under the command in progress (with and without the counters of
// command state 6), and the counter that pays a card's cost.
#include "src/cardgame/cardgame_80085F38.h"

#include "src/cardgame/cardgame_80083F48.h"
#include "src/main/draw_objects.h"
#include "runtime/core/game_sections.h"

namespace {

enum : uint8_t { COMMAND_FIRST_CHOICE = 5, COMMAND_SET = 6, COMMAND_SECOND_CHOICE = 7 };
enum : int32_t { CLASS_NONE = 0, CLASS_BOTH_PHASES = 2 };

GAME_BSS(cardgame) card_object card_usable_card;

// The class (0, 1 or 2) the card object gives the picture of the card in a slot.
int32_t slot_class(const card_battle_state* state, int32_t slot) {
    if (slot < 0 || slot >= CARD_MATCH_SLOTS) return CLASS_NONE;
    card_object* previous = card_module;
    if (!card_usable_card.card_select_picture) card_init(&card_usable_card);
    card_make_current(&card_usable_card);
    card_select_picture(state->slot_map[slot] + 1);
    int32_t c = card_picture_class();
    card_make_current(previous);
    return c;
}

int32_t usable(const card_battle_state* state, const card_battle_player* block, int32_t slot) {
    uint8_t command = state->current_command;
    if (command == COMMAND_SET) {
        if (!block) return 0;
        if (card_slot_data_byte(state, slot, CARD_CLASS_BYTE) != CARD_CLASS_NUMBERED) return 0;
        int32_t category = card_slot_data_byte(state, slot, CARD_DATA_CATEGORY);
        int32_t cost = card_slot_data_byte(state, slot, CARD_DATA_COST);
        // The console read the byte after the five counters for category 6: the side number.
        int32_t covered = category >= 1 && category <= CARD_COUNTERS ? block->counters[category - 1]
                          : category == CARD_CATEGORY_SIDE          ? block->side
                                                                    : -1;
        return covered >= cost;
    }
    int32_t c = slot_class(state, slot);
    if (c == CLASS_NONE) return 0;
    return command == COMMAND_SECOND_CHOICE || (command == COMMAND_FIRST_CHOICE && c == CLASS_BOTH_PHASES);
}

} // namespace

int32_t cardgame_80085F38(const card_battle_state* state, int32_t slot) { return usable(state, nullptr, slot); }

int32_t cardgame_80085FD0(const card_battle_state* state, const card_battle_player* block, int32_t slot) {
    return usable(state, block, slot);
}

uint8_t* card_cost_counter(const card_battle_state* state, card_battle_player* block, int32_t slot) {
    int32_t category = card_slot_data_byte(state, slot, CARD_DATA_CATEGORY);
    return category >= 1 && category <= CARD_COUNTERS ? &block->counters[category - 1] : nullptr;
}
