/* The random numbers: the next value of the table each call. */
#include "pad.h"

static void pad_random_seed(int32_t n) { pad_random.index = n & 0xFFF; }

static uint16_t pad_random_next(void) {
    pad_random.index = (pad_random.index + 1) & 0xFFF;
    return pad_random_table[pad_random.index];
}

struct pad_random_record pad_random PINNED(pad_random) = {0, pad_random_seed, pad_random_next};
