// Drawing and display environments. An environment becomes a packet of GP0 state words
// (area, offset, mode, window, mask, and optionally a clearing primitive) walked at once.
#include "runtime/psyq/draw_env.h"

#include <cstring>

#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "runtime/psyq/psyq_trace.h"

namespace {

// Turns drawing environments into GP0 packets and keeps the display state that readers copy out.
// SetDrawEnv only builds a packet in the caller's storage, while PutDrawEnv builds it in the
// environment's own dr_env, ends the chain there and walks it at once. The display side issues no
// GP0 words: PutDispEnv and SetDispMask write psyq_gpu, and the getters return copies of it.
int32_t limit(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }

// Builds the packet's words and length; use_fill lets an aligned clear use the fast fill.
void build_env_packet(draw_env_packet* packet, const draw_env* e, bool use_fill) {
    uint32_t* w = packet->code;
    w[0] = gpu_area_top_left(e->clip.x, e->clip.y);
    w[1] = gpu_area_bottom_right(e->clip.x, e->clip.y, e->clip.w, e->clip.h);
    // Two signed offsets in 11-bit fields, y from bit 11. The masks keep a negative x out of the y
    // field: -1 becomes 0x7FF.
    w[2] = 0xE5000000u | (((uint32_t)e->ofs[1] << 11) & 0x3FF800) | ((uint32_t)e->ofs[0] & 0x7FF);
    w[3] = gpu_draw_mode_word(e->dfe, e->dtd, e->tpage);
    w[4] = e->tw.w == 0 && e->tw.h == 0 ? 0xE2000000u : gpu_tex_window_word(&e->tw);
    w[5] = 0xE6000000u;
    uint32_t length = 6;
    if (e->isbg) {
        const uint32_t colour = (uint32_t)e->b0 << 16 | (uint32_t)e->g0 << 8 | e->r0;
        const int32_t w_limited = limit(e->clip.w, 1023);
        const uint32_t size = (uint32_t)limit(e->clip.h, 511) << 16 | (uint32_t)w_limited;
        // The fill ignores the drawing offset and works in coarse horizontal steps, so only
        // aligned areas take it. Width 320 at x 320 qualifies; width 1024 is limited to 1023 and
        // goes to the rectangle.
        if (use_fill && e->clip.x % 64 == 0 && w_limited % 64 == 0) {
            w[6] = 0x02000000u | colour;
            w[7] = (uint32_t)(uint16_t)e->clip.y << 16 | (uint16_t)e->clip.x;
        } else {
            w[6] = 0x60000000u | colour;
            // The GPU adds the offset set by w[2] to a rectangle, so it is taken off first: clip x
            // 320 with offset 320 gives 0.
            w[7] = (uint32_t)(uint16_t)(e->clip.y - e->ofs[1]) << 16 | (uint16_t)(e->clip.x - e->ofs[0]);
        }
        w[8] = size;
        length = 9;
    }
    // The length, 6 or 9, leaves out the tag itself. The link bits survive, so rebuilding a packet
    // does not unhook it from a list.
    packet->tag = (packet->tag & OT_LINK_MASK) | length << 24;
}

} // namespace

disp_env* SetDefDispEnv(disp_env* env, int32_t x, int32_t y, int32_t w, int32_t h) {
    PSYQ_TRACE("SetDefDispEnv %d,%d %dx%d", x, y, w, h);
    memset(env, 0, sizeof *env);
    env->disp = vram_rect{(int16_t)x, (int16_t)y, (int16_t)w, (int16_t)h};
    return env;
}

// The offset equals the clip corner, so primitives count from the area's top left. Unlike
// SetDefDispEnv there is no memset here.
draw_env* SetDefDrawEnv(draw_env* env, int32_t x, int32_t y, int32_t w, int32_t h) {
    PSYQ_TRACE("SetDefDrawEnv %d,%d %dx%d", x, y, w, h);
    env->clip = vram_rect{(int16_t)x, (int16_t)y, (int16_t)w, (int16_t)h};
    env->ofs[0] = (int16_t)x;
    env->ofs[1] = (int16_t)y;
    env->tw = vram_rect{0, 0, 0, 0};
    env->tpage = 0x0A;
    env->dtd = 1;
    env->dfe = h <= 288 ? 1 : 0;
    env->isbg = env->r0 = env->g0 = env->b0 = 0;
    return env;
}

void SetDrawEnv(draw_env_packet* packet, const draw_env* e) {
    PSYQ_TRACE("SetDrawEnv clip %d,%d %dx%d ofs %d,%d tpage %x isbg %d", e->clip.x, e->clip.y, e->clip.w, e->clip.h,
               e->ofs[0], e->ofs[1], e->tpage, e->isbg);
    build_env_packet(packet, e, false);
}

draw_env* PutDrawEnv(draw_env* e) {
    PSYQ_TRACE("PutDrawEnv clip %d,%d %dx%d ofs %d,%d tpage %x isbg %d", e->clip.x, e->clip.y, e->clip.w, e->clip.h,
               e->ofs[0], e->ofs[1], e->tpage, e->isbg);
    build_env_packet(&e->dr_env, e, true);
    // Must follow the build, which keeps the old link bits; the end mark goes over them so the
    // walk stops after this packet.
    e->dr_env.tag |= OT_END;
    gpu_walk_ot(&e->dr_env.tag, "PutDrawEnv");
    return e;
}

disp_env* PutDispEnv(disp_env* env) {
    PSYQ_TRACE("PutDispEnv disp %d,%d %dx%d inter %d", env->disp.x, env->disp.y, env->disp.w, env->disp.h,
               env->isinter);
    // The enabled flag is left alone, so a new environment does not turn the display on.
    gpu_disp_state& d = psyq_gpu.disp;
    d.x = env->disp.x;
    d.y = env->disp.y;
    d.w = env->disp.w;
    d.h = env->disp.h;
    d.isrgb24 = env->isrgb24;
    d.isinter = env->isinter;
    memcpy(&psyq_gpu.dispenv, env, sizeof psyq_gpu.dispenv);
    return env;
}

void SetDispMask(int32_t mask) {
    PSYQ_TRACE("SetDispMask %d", mask);
    psyq_gpu.disp.enabled = mask != 0;
    // Until the next PutDispEnv, gpu_get_dispenv returns all ones; the rectangle in psyq_gpu.disp
    // stays.
    if (!mask) memset(&psyq_gpu.dispenv, 0xFF, sizeof psyq_gpu.dispenv);
}

void gpu_get_disp_state(gpu_disp_state* out) { *out = psyq_gpu.disp; }

void gpu_get_dispenv(disp_env* out) { *out = psyq_gpu.dispenv; }

uint16_t* gpu_vram_ptr2() { return gpu_vram_ptr(); }
