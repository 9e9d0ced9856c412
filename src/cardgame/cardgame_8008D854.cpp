// A category point: every card of categories 1 to 5 that a side draws raises that category's
// counter by one.
#include "src/cardgame/cardgame_8008D854.h"

#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80085F38.h"

// Made safe: a category outside 1 to 5 raises nothing; the console counted only those of 6 and
// above out, so a category of 0 wrote before the counters.
int32_t card_add_category_point(card_battle_state* state, card_screen* screen, int32_t side, int32_t slot) {
    int32_t category = card_slot_data_byte(state, slot, CARD_DATA_CATEGORY);
    if (category < 1 || category > CARD_COUNTERS) return 0;
    uint8_t& counter = state->players[side].counters[category - 1];
    if (counter < CARD_COUNTER_MAX) counter++;
    screen->card_screen_set_panel_value(screen, side, category - 1, counter);
    return 1;
}
