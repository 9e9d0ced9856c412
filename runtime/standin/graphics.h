// Stand-in for the GPU, geometry engine and graphics libraries: what start-up, the tick
// and the reset call of them. Replaced whole by the real graphics code.
#pragma once

struct state_stream;

void subpixel_frame();
int subpixel_store_active();
void subpixel_prim_lookup(void* prim);
void psyq_gpu_reset();
void psyq_gs_reset();
void psyq_gte_reset();
void psyq_gpu_state_register(state_stream* s);
void gpu_state_register(state_stream* s);
void psyq_gs_state_register(state_stream* s);
void gte_state_register(state_stream* s);
void psyq_gte_state_register(state_stream* s);
