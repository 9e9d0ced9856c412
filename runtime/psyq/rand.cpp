// The runtime library's linear congruential generator, with the console's constants.
#include "runtime/psyq/rand.h"

#include "runtime/core/state_stream.h"
#include "runtime/psyq/psyq_trace.h"

namespace {
uint32_t rand_state;
}

void psyq::srand(uint32_t seed) {
    PSYQ_TRACE("srand %u", seed);
    rand_state = seed;
}

int32_t psyq_rand() {
    // Unsigned arithmetic wraps modulo 2 to the 32nd, as the generator needs. From state 0 the
    // next state is 12345, whose upper half is clear, so the first number is 0.
    rand_state = rand_state * 1103515245u + 12345u;
    return (int32_t)((rand_state >> 16) & 0x7FFF);
}

uint32_t rand_state_get() { return rand_state; }

void psyq_rand_reset() { rand_state = 0; }

void psyq_rand_state_register(state_stream* s) { state_block(s, "psyq_rand_state", &rand_state, 4); }
