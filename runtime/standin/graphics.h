// Stand-in for the GPU, geometry engine and graphics libraries: what start-up, the tick
// and the reset call of them. Replaced whole by the real graphics code.
#pragma once
#include <cstdint>

struct state_stream;

void subpixel_frame();
int subpixel_store_active();
void subpixel_prim_lookup(void* prim);
// Non-zero while the store tracks precise vertex positions.
uint32_t subpixel_tracking_mode();
// Looks up the vertex word `word` read from `address`; 1 and the fractions and depth on a
// hit, 0 on a miss.
int subpixel_lookup_vertex(const void* address, uint32_t word, uint16_t* sub_x, uint16_t* sub_y, uint16_t* sub_z);
void psyq_gpu_reset();
void psyq_gs_reset();
void psyq_gte_reset();
void psyq_gpu_state_register(state_stream* s);
void psyq_gs_state_register(state_stream* s);
void gte_state_register(state_stream* s);
void psyq_gte_state_register(state_stream* s);
