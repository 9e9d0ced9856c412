// Stand-in for the graphics side: no sub-pixel store (every vertex lookup misses), libraries
// with nothing to reset or save.
#include "runtime/standin/graphics.h"

void subpixel_frame() {}
int subpixel_store_active() { return 0; }
void subpixel_prim_lookup(void*) {}
uint32_t subpixel_tracking_mode() { return 0; }
int subpixel_lookup_vertex(const void*, uint32_t, uint16_t*, uint16_t*, uint16_t*) { return 0; }
void psyq_gpu_reset() {}
void psyq_gs_reset() {}
void psyq_gte_reset() {}
void psyq_gpu_state_register(state_stream*) {}
void psyq_gs_state_register(state_stream*) {}
void gte_state_register(state_stream*) {}
void psyq_gte_state_register(state_stream*) {}
