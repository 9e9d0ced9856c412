/* A loop of a fixed count, which compilers unroll (and today's may peel whole). */
#include "idioms.h"

int32_t idiom_unrolled_sum(void) {
    int32_t i, sum = 0;
    for (i = 0; i < 24; i++) sum += idiom_unrolled_table[i] ^ i;
    return sum;
}
