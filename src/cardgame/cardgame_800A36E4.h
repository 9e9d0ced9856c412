// The computer's card choice in the choice phases: whether a play code has something to act on,
// the score of a side's table, the target of a card played on an empty stack or against the top
// card, and the selection routines they share. card_check_hand (card_actions.h) drives them.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

// The opponent plan's group and plan flag of a side-1 card slot (0 for any other slot), and the
// computer's key of the card in a slot (its card data's signed word at byte 8).
int32_t card_plan_group(const card_battle_state* state, int32_t slot);
int32_t card_plan_flag(const card_battle_state* state, int32_t slot);
int32_t card_computer_key(const card_battle_state* state, int32_t slot);

// Whether the play code of a side-1 card has something to act on; the eligibility tests leave
// the choice flags of what they found for the target routines.
int32_t card_code_usable(card_battle_state* state, card_screen* screen, int32_t play_code);

// Selection routines over a side's flagged play records (choice flags side * 6 + place); the
// chosen value they write is that of the stack entry being prepared.
// Keeps flagged only the record whose loss leaves the side's score lowest (the later of equals);
// → its place, -1 when none is flagged.
int32_t cardgame_800A3D90(card_battle_state* state, int32_t side);
// The first flagged record's serial becomes the chosen value; → 1, or 0 when none is flagged.
int32_t cardgame_800A3E9C(card_battle_state* state, int32_t side);
// Unflags the records whose card is not of category 3 (4), then as cardgame_800A3E9C.
int32_t cardgame_800A3F48(card_battle_state* state, int32_t side);
int32_t cardgame_800A4078(card_battle_state* state, int32_t side);
// Whether place's choice flag is set and value is at least its record's second value.
int32_t cardgame_800A41A8(const card_battle_state* state, int32_t side, int32_t place, int32_t value);
// Unflags the records whose second value is above limit; when none stays flagged, the last one
// that was flagged is flagged again. → 1 when any stayed flagged.
int32_t cardgame_800A41F8(card_battle_state* state, int32_t side, int32_t limit);
// Side 1's flagged hand card with the smallest computer's key becomes the chosen value (its
// slot); → 1, or 0 when none is flagged.
int32_t cardgame_800A4328(card_battle_state* state);
// The computer's strength of a card index (0 outside cards 18 to 56).
int32_t cardgame_800A4440(int32_t card_index);
// The computer's counter value of a card index (0 for a card that has none).
int32_t card_ai_counter_value(int32_t card_index);
// Whether side 1 plays the card of card_index on an empty stack, its target chosen.
int32_t card_ai_target(card_battle_state* state, card_screen* screen, int32_t card_index);
// Whether the candidate card answers the top card (mode 0: by the candidate's strength, mode 1:
// by the top card's, less the candidate's counter value), its target chosen. Both are card
// indices.
int32_t card_ai_counter(card_battle_state* state, int32_t top_index, int32_t candidate_index, int32_t mode);
// The first position of side 1's hand whose card has the plan group; the hand count when none.
int32_t cardgame_800A4924(const card_battle_state* state, int32_t group);
