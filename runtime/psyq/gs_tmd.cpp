// The 3-D library's TMD primitive handlers: one loop projects, clips, lights and links every
// kind of polygon, told by a small record of where the TMD record keeps its parts and how
// the packet is coloured. Not the walk over the runs (gs_sort.cpp).
#include "runtime/psyq/gs_tmd.h"

#include "runtime/core/arena.h"
#include "runtime/gte/gte.h"

namespace {

enum : uint32_t {
    RTPT = 0x280030,
    RTPS = 0x180001,
    NCLIP = 0x1400006,
    AVSZ3 = 0x158002D,
    AVSZ4 = 0x168002E,
    NCCS = 0x108041B,
    NCCT = 0x118043F, // sf = 1, lm = 1
    NEUTRAL = 0x808080,
    CODE_SEMI = 2,
};

// How the packet gets its colours.
enum tmd_colour : uint8_t {
    LIGHT_FACE,     // NCCS of the face normal
    LIGHT_VERTICES, // NCCT of the first three normals, NCCS of a fourth
    RECORD_COLOURS, // the record's colour (one, or one per vertex when gouraud)
    NEUTRAL_GREY,   // 0x808080
};

// One handler: where its TMD record keeps its parts, counted in 16-bit halves from the
// header word (a word w is halves 2w, low, and 2w + 1, high), and the packet it builds.
struct tmd_kind {
    uint8_t record_words;
    uint8_t uv_word;     // first texture word, one per vertex; 0 when untextured
    uint8_t colour_word; // first colour word; 0 when the record has none
    uint8_t normal[4];   // halves of the normal indices (one for a face normal)
    uint8_t vertex[4];   // halves of the vertex indices
    tmd_colour colour;
    uint8_t code; // the packet's GP0 code: vertex count, texture and gouraud bits
};

// Record layouts: F3, G3, FT3, GT3 with normals, FT3 and GT3 without; F4, G4, FT4, GT4 with
// normals, F4, FT4 and GT4 without.
constexpr tmd_kind f3_lit = {4, 0, 1, {4}, {5, 6, 7}, LIGHT_FACE, 0x20};
constexpr tmd_kind g3_lit = {5, 0, 1, {4, 6, 8}, {5, 7, 9}, LIGHT_VERTICES, 0x30};
constexpr tmd_kind ft3_lit = {6, 1, 0, {8}, {9, 10, 11}, LIGHT_FACE, 0x24};
constexpr tmd_kind ft3_flat = {6, 1, 0, {}, {9, 10, 11}, NEUTRAL_GREY, 0x24};
constexpr tmd_kind gt3_lit = {7, 1, 0, {8, 10, 12}, {9, 11, 13}, LIGHT_VERTICES, 0x34};
constexpr tmd_kind ft3_raw = {7, 1, 4, {}, {10, 11, 12}, NEUTRAL_GREY, 0x25};
constexpr tmd_kind ft3_colour = {7, 1, 4, {}, {10, 11, 12}, RECORD_COLOURS, 0x24};
constexpr tmd_kind gt3_colour = {9, 1, 4, {}, {14, 15, 16}, RECORD_COLOURS, 0x34};
constexpr tmd_kind f4_lit = {5, 0, 1, {4}, {5, 6, 7, 8}, LIGHT_FACE, 0x28};
constexpr tmd_kind f4_colour = {5, 0, 1, {}, {5, 6, 7, 8}, RECORD_COLOURS, 0x28};
constexpr tmd_kind f4_colour2 = {4, 0, 1, {}, {4, 5, 6, 7}, RECORD_COLOURS, 0x28};
constexpr tmd_kind g4_lit = {6, 0, 1, {4, 6, 8, 10}, {5, 7, 9, 11}, LIGHT_VERTICES, 0x38};
constexpr tmd_kind ft4_lit = {8, 1, 0, {10}, {11, 12, 13, 14}, LIGHT_FACE, 0x2C};
constexpr tmd_kind ft4_flat = {8, 1, 0, {}, {11, 12, 13, 14}, NEUTRAL_GREY, 0x2C};
constexpr tmd_kind gt4_lit = {9, 1, 0, {10, 12, 14, 16}, {11, 13, 15, 17}, LIGHT_VERTICES, 0x3C};
constexpr tmd_kind ft4_raw = {8, 1, 5, {}, {12, 13, 14, 15}, NEUTRAL_GREY, 0x2D};
constexpr tmd_kind ft4_colour = {8, 1, 5, {}, {12, 13, 14, 15}, RECORD_COLOURS, 0x2C};
constexpr tmd_kind gt4_colour = {11, 1, 5, {}, {18, 19, 20, 21}, RECORD_COLOURS, 0x3C};

// The packet's shape: a colour word, then per vertex its XY word, its texture word when
// textured, and before every vertex but the first its colour word when gouraud.
struct packet_shape {
    uint32_t vertices, stride, words;
    uint32_t xy(uint32_t k) const { return 2 + k * stride; }
    uint32_t uv(uint32_t k) const { return 3 + k * stride; }
    uint32_t colour(uint32_t k) const { return 1 + k * stride; }
};

packet_shape shape_of(uint8_t code) {
    const uint32_t vertices = code & 8 ? 4 : 3;
    const uint32_t textured = (code >> 2) & 1, gouraud = (code >> 4) & 1;
    return {vertices, 1 + textured + gouraud, 2 + vertices * (1 + textured) + gouraud * (vertices - 1)};
}

uint32_t half(const uint32_t* run, uint32_t at) { return (run[at >> 1] >> (at & 1) * 16) & 0xFFFF; }

void load_vertex(uint32_t slot, const int16_t* array, uint32_t index) {
    const int16_t* v = array + 4 * index;
    gte_mtc2(2 * slot, (uint32_t)(uint16_t)v[0] | (uint32_t)(uint16_t)v[1] << 16);
    gte_mtc2(2 * slot + 1, (uint32_t)v[2]);
}

bool flag_error() { return (int32_t)gte_cfc2(GTE_FLAG) < 0; }

// Links a packet of length words into the table entry of the current OTZ.
void link_packet(uint32_t* packet, uint32_t length, gs_ot* ot, int32_t shift) {
    const uint16_t index = (uint16_t)((gte_mfc2(GTE_OTZ) - ot->offset) >> shift);
    ot_tag* entry = &ot->org[index];
    *packet = length << 24 | (*entry & OT_LINK_MASK);
    *entry = (*entry & ~OT_LINK_MASK) | (PTR_TO_U32(packet) & OT_LINK_MASK);
}

// Projects the primitive's vertices into the packet's XY words and leaves its average Z in
// OTZ: false when a vertex fails the perspective step or the polygon faces away.
bool project(const tmd_kind& k, const packet_shape& s, const uint32_t* run, const int16_t* vertices,
             uint32_t* w) {
    for (uint32_t i = 0; i < 3; i++) load_vertex(i, vertices, half(run, k.vertex[i]));
    gte_command(RTPT);
    if (flag_error()) return false;
    gte_command(NCLIP);
    if ((int32_t)gte_mfc2(GTE_MAC0) <= 0) return false;
    if (s.vertices == 3) {
        for (uint32_t i = 0; i < 3; i++) gte_swc2(&w[s.xy(i)], GTE_SXY0 + i);
        gte_command(AVSZ3);
        return true;
    }
    gte_swc2(&w[s.xy(0)], GTE_SXY0);
    load_vertex(0, vertices, half(run, k.vertex[3]));
    gte_command(RTPS);
    if (flag_error()) return false;
    // RTPS moved the screen FIFO: vertices 1 to 3 are now SXY0 to SXY2.
    for (uint32_t i = 0; i < 3; i++) gte_swc2(&w[s.xy(1 + i)], GTE_SXY0 + i);
    gte_command(AVSZ4);
    return true;
}

void light(const tmd_kind& k, const packet_shape& s, const uint32_t* run, const int16_t* normals, uint32_t base,
           uint32_t* w) {
    gte_mtc2(GTE_RGBC, base);
    if (k.colour == LIGHT_FACE) {
        load_vertex(0, normals, half(run, k.normal[0]));
        gte_command(NCCS);
        gte_swc2(&w[s.colour(0)], GTE_RGB2);
        return;
    }
    for (uint32_t i = 0; i < 3; i++) load_vertex(i, normals, half(run, k.normal[i]));
    gte_command(NCCT);
    for (uint32_t i = 0; i < 3; i++) gte_swc2(&w[s.colour(i)], GTE_RGB0 + i);
    if (s.vertices == 4) {
        load_vertex(0, normals, half(run, k.normal[3]));
        gte_command(NCCS);
        gte_swc2(&w[s.colour(3)], GTE_RGB2);
    }
}

// The colour words: the code byte carries the record's semi-transparency bit and the object's.
void colour(const tmd_kind& k, const packet_shape& s, const uint32_t* run, const int16_t* normals, uint32_t* w) {
    const uint32_t semi = ((run[0] >> 24) | psyq_gs.sort_semi << 1) & CODE_SEMI;
    const uint32_t code = (uint32_t)(k.code | semi) << 24;
    const uint32_t first = k.colour_word ? run[k.colour_word] & 0xFFFFFF : NEUTRAL;
    switch (k.colour) {
    case LIGHT_FACE:
    case LIGHT_VERTICES: light(k, s, run, normals, first | code, w); break;
    case NEUTRAL_GREY: w[s.colour(0)] = NEUTRAL | code; break;
    case RECORD_COLOURS: {
        const uint32_t n = k.code & 0x10 ? s.vertices : 1;
        for (uint32_t i = 0; i < n; i++) w[s.colour(i)] = (run[k.colour_word + i] & 0xFFFFFF) | code;
        break;
    }
    }
}

uint8_t* sort_run(const tmd_kind& k, uint32_t* run, const int16_t* vertices, const int16_t* normals,
                  uint8_t* packet, int32_t count, int32_t shift, gs_ot* ot) {
    const packet_shape s = shape_of(k.code);
    for (int32_t i = 0; i < count; i++, run += k.record_words) {
        auto* w = (uint32_t*)packet;
        if (!project(k, s, run, vertices, w)) continue;
        if (k.uv_word)
            for (uint32_t v = 0; v < s.vertices; v++) w[s.uv(v)] = run[k.uv_word + v];
        colour(k, s, run, normals, w);
        link_packet(w, s.words - 1, ot, shift);
        packet += 4 * s.words;
    }
    return packet;
}

} // namespace

uint8_t* gs_tmd_f3_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                       gs_ot* ot, uint32_t*) {
    return sort_run(f3_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_g3_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                       gs_ot* ot, uint32_t*) {
    return sort_run(g3_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft3_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                        gs_ot* ot, uint32_t*) {
    return sort_run(ft3_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft3_flat(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                         gs_ot* ot, uint32_t*) {
    return sort_run(ft3_flat, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_gt3_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                        gs_ot* ot, uint32_t*) {
    return sort_run(gt3_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft3_raw(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                        gs_ot* ot, uint32_t*) {
    return sort_run(ft3_raw, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft3_colour(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count,
                           int32_t shift, gs_ot* ot, uint32_t*) {
    return sort_run(ft3_colour, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_gt3_colour(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count,
                           int32_t shift, gs_ot* ot, uint32_t*) {
    return sort_run(gt3_colour, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_f4_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                       gs_ot* ot, uint32_t*) {
    return sort_run(f4_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_f4_colour(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count,
                          int32_t shift, gs_ot* ot, uint32_t*) {
    return sort_run(f4_colour, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_f4_colour2(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count,
                           int32_t shift, gs_ot* ot, uint32_t*) {
    return sort_run(f4_colour2, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_g4_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                       gs_ot* ot, uint32_t*) {
    return sort_run(g4_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft4_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                        gs_ot* ot, uint32_t*) {
    return sort_run(ft4_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft4_flat(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                         gs_ot* ot, uint32_t*) {
    return sort_run(ft4_flat, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_gt4_lit(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                        gs_ot* ot, uint32_t*) {
    return sort_run(gt4_lit, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft4_raw(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count, int32_t shift,
                        gs_ot* ot, uint32_t*) {
    return sort_run(ft4_raw, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_ft4_colour(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count,
                           int32_t shift, gs_ot* ot, uint32_t*) {
    return sort_run(ft4_colour, run, v, n, p, count, shift, ot);
}

uint8_t* gs_tmd_gt4_colour(uint32_t* run, const int16_t* v, const int16_t* n, uint8_t* p, int32_t count,
                           int32_t shift, gs_ot* ot, uint32_t*) {
    return sort_run(gt4_colour, run, v, n, p, count, shift, ot);
}
