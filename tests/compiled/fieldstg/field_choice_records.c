/* The prompts of the built-in stage's scenes: text entry and the events of the two answers. */
#include "field.h"

struct field_choice_record {
    uint32_t text_entry;
    int16_t events[2];
};

#define PROMPT(k) {0x1190000 + ((k) ? 4 * (k) + 1 : 2), {1333 + 5 * (k), 1334 + 5 * (k)}}
const struct field_choice_record field_choice_records[16] = {
    PROMPT(0), PROMPT(1), PROMPT(2),  PROMPT(3),  PROMPT(4),  PROMPT(5),  PROMPT(6),  PROMPT(7),
    PROMPT(8), PROMPT(9), PROMPT(10), PROMPT(11), PROMPT(12), PROMPT(13), PROMPT(14), PROMPT(15),
};
