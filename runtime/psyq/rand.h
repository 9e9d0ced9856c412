// The console runtime library's random numbers. srand keeps its published name inside
// namespace psyq, so that it never replaces the host C library's srand.
#pragma once
#include <cstdint>

struct state_stream;

namespace psyq {
void srand(uint32_t seed);
}

// 0 to 32767: bits 16 to 30 of the next state.
int32_t psyq_rand();
// The state, for the frame log.
uint32_t rand_state_get();
void psyq_rand_reset();
void psyq_rand_state_register(state_stream* s);
