// The graphics library's saved state: its reset to power-on and its state blocks.
#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/libgpu_types.h"

// Holds the graphics library's one state record, which starts out with the values that a reset
// gives it again and is saved field by field in named blocks.
psyq_gpu_lib psyq_gpu = {PRIM_HASH_BASIS, 0, OT_END, {}, {}, nullptr};

void psyq_gpu_reset() {
    psyq_gpu.hash = PRIM_HASH_BASIS;
    psyq_gpu.count = 0;
    psyq_gpu.terminator = OT_END;
    // The GPU model is reset along with the library, so the two cannot disagree afterwards.
    gpu_reset();
    memset(&psyq_gpu.disp, 0, sizeof psyq_gpu.disp);
    memset(&psyq_gpu.dispenv, 0, sizeof psyq_gpu.dispenv);
    psyq_gpu.tim_cursor = nullptr;
}

void psyq_gpu_state_register(state_stream* s) {
    state_block(s, "psyq_gpu_hash", &psyq_gpu.hash, 4);
    state_block(s, "psyq_gpu_count", &psyq_gpu.count, 4);
    state_block(s, "psyq_gpu_terminator", &psyq_gpu.terminator, 4);
    state_block(s, "psyq_gpu_disp", &psyq_gpu.disp, sizeof psyq_gpu.disp);
    state_block(s, "psyq_gpu_dispenv", &psyq_gpu.dispenv, sizeof psyq_gpu.dispenv);
    // The block has a fixed size of 8 bytes, so a build with 32-bit pointers stops here.
    static_assert(sizeof psyq_gpu.tim_cursor == 8, "the TIM cursor block is pointer-sized");
    state_block(s, "psyq_gpu_tim", &psyq_gpu.tim_cursor, 8);
}
