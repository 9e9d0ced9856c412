// Random numbers: an index into the executable's table of 4,096 values (a permutation of 0 to
// 4,095 that the disc import fills), stepped once per frame by the main loop and whenever the
// game wants a number, so the sequence depends on frame timing.
#include "runtime/core/game_sections.h"
#include "src/main/pad.h"

GAME_DATA(main) pad_random_record pad_random = {0, pad_random_seed, pad_random_next};
GAME_BSS(main) uint16_t pad_random_table[PAD_RANDOM_VALUES];

void pad_random_seed(int32_t n) { pad_random.index = n & (PAD_RANDOM_VALUES - 1); }

uint16_t pad_random_next() {
    pad_random.index = (pad_random.index + 1) & (PAD_RANDOM_VALUES - 1);
    return pad_random_table[pad_random.index];
}
