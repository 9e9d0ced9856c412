/* A function that never returns, then one that reads another table: a follower that takes the
   first one's closing branch as conditional runs on into the second. */
#include "idioms.h"

volatile int32_t idiom_sink;

void idiom_unconditional_b(void) {
    int32_t i = 0;
    for (;;) {
        idiom_sink = idiom_forever_table[i];
        i = (i + 1) % 12;
    }
}

int32_t idiom_decoy(int32_t i) { return idiom_decoy_table[i] * 5; }
