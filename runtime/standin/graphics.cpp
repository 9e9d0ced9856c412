// Stand-in for the graphics side: no sub-pixel store, libraries with nothing to reset or save.
#include "runtime/standin/graphics.h"

void subpixel_frame() {}
int subpixel_store_active() { return 0; }
void subpixel_prim_lookup(void*) {}
void psyq_gpu_reset() {}
void psyq_gs_reset() {}
void psyq_gte_reset() {}
void psyq_gpu_state_register(state_stream*) {}
void gpu_state_register(state_stream*) {}
void psyq_gs_state_register(state_stream*) {}
void gte_state_register(state_stream*) {}
void psyq_gte_state_register(state_stream*) {}
