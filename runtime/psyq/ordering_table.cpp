// Ordering tables and their walk. Every packet a link leads to is checked whole against the
// walkable window before it is read, so a bad link stops the walk instead of reading past the
// window; so is a first tag inside the window.
#include "runtime/psyq/ordering_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/psyq_trace.h"

namespace {

struct walk_window {
    const uint8_t* base;
    uint32_t size;
    int shift; // 2: links are word indices (the tag window); 0: byte offsets
};

const uint8_t* set_window_base;
uint32_t set_window_size;
uint32_t hash_frame = 1;
long dump_frame = -1;
bool dump_frame_read;

walk_window current_window() {
    if (set_window_base) return {set_window_base, set_window_size, 0};
    return {port_tag_window_start(), port_tag_window_size(), 2};
}

bool in_window(const walk_window& w, uintptr_t address) {
    return w.base && address >= (uintptr_t)w.base && address - (uintptr_t)w.base < w.size;
}

// The packet at address (tag and length words) when it lies wholly inside the window.
const uint32_t* packet_in_window(const walk_window& w, uintptr_t address) {
    const auto base = (uintptr_t)w.base;
    if (!in_window(w, address) || w.size - (address - base) < 4) return nullptr;
    const auto* tag = (const uint32_t*)address;
    const uintptr_t bytes = 4 + 4 * (uintptr_t)(*tag >> 24);
    return w.size - (address - base) >= bytes ? tag : nullptr;
}

uint32_t address_u32(const void* p) { return (uint32_t)(uintptr_t)p; }

void hash_words(const uint32_t* words, uint32_t count) {
    uint32_t h = psyq_gpu.hash;
    for (uint32_t i = 0; i < count; i++)
        for (int b = 0; b < 4; b++) h = (h ^ ((words[i] >> (8 * b)) & 0xFF)) * PRIM_HASH_PRIME;
    psyq_gpu.hash = h;
}

bool dump_due() {
    if (!dump_frame_read) {
        dump_frame_read = true;
        const char* v = getenv("QLM_PORT_PRIM_DUMP");
        dump_frame = v ? strtol(v, nullptr, 0) : 0;
    }
    return dump_frame == (long)hash_frame;
}

// Folds a packet into the hash; textured polygons first lose the bits that never reach the
// picture (the unused halves of later texture words, a direct texture's palette).
void hash_packet(const uint32_t* words, uint32_t length) {
    uint32_t copy[16];
    const uint32_t* hashed = words;
    const uint32_t code = words[0] >> 24;
    if (code >= 0x20 && code <= 0x3F && (words[0] & (1u << 26)) && length <= 16) {
        const uint32_t s = (code & 0x10) ? 3 : 2;
        const bool quad = code & 0x08;
        const uint32_t needed = quad ? (s == 3 ? 12 : 9) : (s == 3 ? 9 : 7);
        if (length >= needed) {
            memcpy(copy, words, 4 * length);
            copy[2 + 2 * s] &= 0xFFFF;
            if (quad) copy[2 + 3 * s] &= 0xFFFF;
            if (copy[2 + s] & (1u << 24)) copy[2] &= 0xFFFF;
            hashed = copy;
        }
    }
    hash_words(hashed, length);
    if (dump_due()) {
        fprintf(stderr, "prim frame %ld:", (long)hash_frame);
        for (uint32_t i = 0; i < length; i++) fprintf(stderr, " %08x", hashed[i]);
        fputc('\n', stderr);
    }
}

} // namespace

void ot_clear(ot_tag* table, int32_t n) {
    if (n <= 0) return;
    for (int32_t i = 0; i < n - 1; i++) table[i] = PTR_TO_U32(&table[i + 1]) & OT_LINK_MASK;
    table[n - 1] = OT_END;
}

void ot_clear_reverse(ot_tag* table, int32_t n) {
    if (n <= 0) return;
    // The links are consecutive word indices: with the first and the last entry converted in the
    // window, so is every entry between, and only the packet watch is left to each.
    const uintptr_t first = (uintptr_t)table - (uintptr_t)port_tag_window.start;
    if (n == 1 || !port_tag_offset_valid(first) || !port_tag_offset_valid(first + 4 * (uintptr_t)(n - 2))) {
        for (int32_t i = 0; i < n - 1; i++) table[i + 1] = PTR_TO_U32(&table[i]) & OT_LINK_MASK;
    } else {
        for (int32_t i = 0; i < n - 1; i++) {
            port_watch_packet(&table[i], first + 4 * (uintptr_t)i);
            table[i + 1] = (uint32_t)(first / 4 + (uintptr_t)i) & OT_LINK_MASK;
        }
    }
    table[0] = OT_END;
}

void ot_add_prim(ot_tag* entry, void* prim) {
    auto* tag = (ot_tag*)prim;
    *tag = (*tag & ~OT_LINK_MASK) | (*entry & OT_LINK_MASK);
    *entry = (*entry & ~OT_LINK_MASK) | (PTR_TO_U32(prim) & OT_LINK_MASK);
}

int32_t prim_merge(void* a, void* b) {
    auto* ta = (ot_tag*)a;
    auto* tb = (ot_tag*)b;
    const uint32_t length = (*ta >> 24) + (*tb >> 24) + 1;
    if (length > 16) return -1;
    *ta = (*ta & OT_LINK_MASK) | length << 24;
    *tb = 0;
    return 0;
}

void gpu_walk_ot(const ot_tag* first, const char* name) {
    const walk_window w = current_window();
    uint32_t primitives = 0;
    uint32_t links = 0;
    // The caller hands the first tag over as a pointer: a table in the window is held to it as
    // every link is, a record outside it (the library's terminator, the 3-D library's drawing
    // environment) is read where it lies.
    const uint32_t* tag = !first || in_window(w, (uintptr_t)first) ? packet_in_window(w, (uintptr_t)first) : first;
    const void* from = first;
    uint32_t link = w.base ? (uint32_t)(((uintptr_t)first - (uintptr_t)w.base) >> w.shift) & OT_LINK_MASK : OT_END;
    while (true) {
        if (!tag) {
            PSYQ_TRACE("%s: tag %06x at %u points outside the walkable window; stopped", name, link,
                       address_u32(from));
            break;
        }
        const uint32_t length = *tag >> 24;
        if (length) {
            hash_packet(tag + 1, length);
            gpu_write_gp0_block(tag + 1, length);
            primitives++;
        }
        link = *tag & OT_LINK_MASK;
        if (link == OT_END) break;
        if (++links > OT_MAX_LINKS) {
            PSYQ_TRACE("%s: more than 4M links from %u; a cycle? stopped", name, address_u32(tag));
            break;
        }
        from = tag;
        tag = packet_in_window(w, (uintptr_t)w.base + ((uintptr_t)link << w.shift));
    }
    psyq_gpu.count += primitives;
    PSYQ_TRACE("%s %u: %u primitives, hash %08x", name, address_u32(first), primitives, psyq_gpu.hash);
}

void gpu_set_walk_window(const void* base, uint32_t size) {
    set_window_base = (const uint8_t*)base;
    set_window_size = base ? size : 0;
}

uint32_t gpu_take_prim_hash(uint32_t* count) {
    hash_frame++;
    const uint32_t hash = psyq_gpu.hash;
    if (count) *count = psyq_gpu.count;
    psyq_gpu.hash = PRIM_HASH_BASIS;
    psyq_gpu.count = 0;
    return hash;
}

void DrawOTag(const ot_tag* first) { gpu_walk_ot(first, "DrawOTag"); }

void ContinueDraw(const ot_tag* chain, const ot_tag* second) {
    gpu_walk_ot(chain, "ContinueDraw");
    if (second && second != &psyq_gpu.terminator) gpu_walk_ot(second, "ContinueDraw (resumed)");
}

int32_t DrawSync(int32_t mode) {
    PSYQ_TRACE("DrawSync %d", mode);
    return 0;
}

int32_t IsIdleGPU(int32_t n) {
    PSYQ_TRACE("IsIdleGPU %d", n);
    return 0;
}

void* BreakDraw() {
    PSYQ_TRACE("BreakDraw");
    return nullptr;
}

int32_t SetGraphDebug(int32_t level) {
    PSYQ_TRACE("SetGraphDebug %d", level);
    return 0;
}

int32_t ResetGraph(int32_t mode) {
    PSYQ_TRACE("ResetGraph %d", mode);
    if (mode == 0 || mode == 3) {
        gpu_reset_draw_state();
        memset(&psyq_gpu.dispenv, 0xFF, sizeof psyq_gpu.dispenv);
    }
    if (mode == 0) psyq_gpu.disp.enabled = 0;
    return 0;
}
