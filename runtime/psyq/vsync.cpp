// The library side of the vertical blank. Time passes only here: the game's VSync calls,
// its PLATFORM_WAIT hooks (port_wait) and the libraries that wait for the console.
#include "runtime/psyq/vsync.h"

#include "runtime/core/state_stream.h"
#include "runtime/memcard/card_fs.h"
#include "runtime/psyq/bios_files.h"
#include "runtime/psyq/events.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/pads.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/gte/subpixel_store.h"

vsync_handler psyq_vsync_handler;
int32_t psyq_vsync_count;
int32_t psyq_video_mode = 1;

namespace {
vsync_hook pre_hook;
vsync_hook post_hook;
} // namespace

// The order matters: the count goes up and the pads are polled before the game's handler runs, so
// the handler sees this blank's count and buttons. The post hook comes last, after the libraries'
// work.
void vsync_tick() {
    psyq_vsync_count++;
    subpixel_frame();
    pad_poll();
    if (pre_hook) pre_hook();
    if (psyq_vsync_handler) psyq_vsync_handler();
    snd_vsync_tick();
    card_event_tick();
    cardfs_vsync();
    psyq_rcnt_vsync_tick();
    if (post_hook) post_hook();
}

void port_wait() { vsync_tick(); }

int32_t VSync(int32_t count) {
    PSYQ_TRACE("VSync %d", count);
    // VSync(1) and negative counts return 0 and let no time pass. VSync(0) runs one step and
    // VSync(3) runs three.
    if (count == 1 || count < 0) return 0;
    int32_t steps = count == 0 ? 1 : count;
    for (int32_t i = 0; i < steps; i++) vsync_tick();
    return psyq_vsync_count;
}

int32_t VSyncCallback(vsync_handler handler) {
    PSYQ_TRACE("VSyncCallback %u", (uint32_t)(uintptr_t)handler);
    // The return value carries only the low 32 bits of the old handler's address.
    uint32_t previous = (uint32_t)(uintptr_t)psyq_vsync_handler;
    psyq_vsync_handler = handler;
    return (int32_t)previous;
}

int32_t ResetCallback() {
    PSYQ_TRACE("ResetCallback");
    return 0;
}

int32_t SetVideoMode(int32_t mode) {
    PSYQ_TRACE("SetVideoMode %d", mode);
    int32_t previous = psyq_video_mode;
    psyq_video_mode = mode;
    return previous;
}

void vsync_set_pre_hook(vsync_hook hook) { pre_hook = hook; }
void vsync_set_post_hook(vsync_hook hook) { post_hook = hook; }

// The pre and post hooks are left in place: they belong to the port, not to the console's power-on
// state.
void vsync_reset() {
    psyq_vsync_handler = nullptr;
    psyq_vsync_count = 0;
    psyq_video_mode = 1;
}

void vsync_state_register(state_stream* s) {
    // The size of 8 is that of a pointer on a 64-bit host.
    state_block(s, "psyq_vsync_handler", &psyq_vsync_handler, 8);
    state_block(s, "psyq_vsync_count", &psyq_vsync_count, 4);
    state_block(s, "psyq_video_mode", &psyq_video_mode, 4);
}
