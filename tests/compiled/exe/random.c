/* The random numbers: the next value of the table each call. */
#include "pad.h"

#ifndef CODE_WRITTEN_OTHERWISE
static void pad_random_seed(int32_t n) { pad_random.index = n & 0xFFF; }
#else
/* The sum of count halfwords from values, a routine the table is handed to as an argument. */
static __attribute__((noipa)) uint32_t halfwords_sum(const uint16_t *values, int32_t count) {
    uint32_t sum = 0;
    while (count-- > 0) sum += *values++;
    return sum;
}

/* The seed moves on by the table's sum: a table passed to a routine is no routine. */
static void pad_random_seed(int32_t n) {
    pad_random.index = (n + halfwords_sum(pad_random_table, PAD_RANDOM_VALUES)) & 0xFFF;
}
#endif

static uint16_t pad_random_next(void) {
    pad_random.index = (pad_random.index + 1) & 0xFFF;
    return pad_random_table[pad_random.index];
}

struct pad_random_record pad_random PINNED(pad_random) = {0, pad_random_seed, pad_random_next};
