// The card table of the card battle's rules and its one reader.
#pragma once
#include <cstdint>

enum : int32_t { CARD_TABLE_CARDS = 60, CARD_SCRIPT_BYTES = 40 };

// Fields of card_table_field.
enum : int32_t {
    CARD_FIELD_PLAY_CODE = 0,
    CARD_FIELD_FAIL_TEST = 1,
    CARD_FIELD_FAIL_MESSAGE = 2,
    CARD_FIELD_KIND = 3,
    CARD_FIELD_SCRIPT = 4,
};

struct card_table_record {
    uint8_t play_code;    // the action that runs when a player chooses the card
    uint8_t fail_test;    // condition tested before the script; 0 never fails
    uint8_t fail_message; // shown when it holds
    uint8_t kind;         // copied into the play-stack entry: the target rule
    uint8_t script[CARD_SCRIPT_BYTES]; // action codes, ended by 0
};
static_assert(sizeof(card_table_record) == 44);

extern card_table_record card_table[CARD_TABLE_CARDS];

// Byte n of the script for CARD_FIELD_SCRIPT; 0 for any other field, an index outside 0 to 59
// and a script byte outside 0 to 39.
int32_t card_table_field(int32_t index, int32_t field, int32_t n);
