// Ordering tables: clearing, linking and merging primitives, and the walk that feeds each
// packet to the GP0 intake and folds it into the frame's primitive hash. Not environments.
#pragma once
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"

void ot_clear(ot_tag* table, int32_t n);
void ot_clear_reverse(ot_tag* table, int32_t n);
void ot_add_prim(ot_tag* entry, void* prim);
// Returns -1 when the merged packet would exceed 16 words.
int32_t prim_merge(void* a, void* b);

void DrawOTag(const ot_tag* first);
void ContinueDraw(const ot_tag* chain, const ot_tag* second);
int32_t DrawSync(int32_t mode);
int32_t IsIdleGPU(int32_t n);
void* BreakDraw();
int32_t SetGraphDebug(int32_t level);
int32_t ResetGraph(int32_t mode);

// Walks the chain from first, executing every packet; name heads the trace lines.
void gpu_walk_ot(const ot_tag* first, const char* name);
// Tags become byte offsets from base and every packet must stay inside base..base + size;
// a null base returns to the tag window.
void gpu_set_walk_window(const void* base, uint32_t size);
// Ends the frame's hash: returns it (and the primitive count), then restarts both.
uint32_t gpu_take_prim_hash(uint32_t* count);
// The links a walk follows before it calls the chain a cycle.
enum : uint32_t { OT_MAX_LINKS = 0x400000 };
