// What the card battle's stand-in handlers do: a per-frame stand-in records the action code
// that runs and finishes at once with the result set for that code (1 unless a test sets
// another), optionally leaving a set selection result. Each group's file is replaced whole when
// it is built.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

enum : uint32_t { CARD_STANDIN_LOG = 256 };

struct card_standin_record {
    int32_t results[CARD_ACTION_LAST + 1];
    int32_t selections[CARD_ACTION_LAST + 1];
    uint8_t sets_selection[CARD_ACTION_LAST + 1];
    uint8_t codes[CARD_STANDIN_LOG]; // the codes whose per-frame stand-in ran, in order
    uint32_t code_count;
    int32_t open_args[2];    // the arguments of the last entry stand-in
    // Set by tests: run by every entry stand-in, and by every per-frame stand-in before it
    // finishes, to act as the handler would.
    void (*on_open)(card_battle_state* state);
    void (*on_step)(card_battle_state* state);
};
extern card_standin_record card_standin;

// The entry stand-in of the starting action code, with its arguments.
void card_standin_open(card_battle_state* state, int32_t a, int32_t b);
// The per-frame stand-in of the running action code.
int32_t card_standin_step(card_battle_state* state);
