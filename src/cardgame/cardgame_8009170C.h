// Play records entering the table from the card scripts: a token summoned, the chosen hand card
// played, a marked record copied; each card grows in the middle of the screen, glows and moves
// to the end of its row.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// Sets the play-stack markers (icons A to C) of a new record's card sprite: for each entry below
// the top, whether that entry's target rule covers the record.
void card_field_target_marks(card_battle_state* state, card_screen* screen, int32_t side, int32_t sprite);
