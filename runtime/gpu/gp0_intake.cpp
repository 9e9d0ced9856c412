// GP0 intake and command execution. Priority for each word: an open transfer, then an open
// poly-line, then a command being collected, then a new command. Nothing is rejected.
#include "runtime/gpu/gp0_intake.h"

#include <cstring>

#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/rasterise_line.h"
#include "runtime/gpu/rasterise_rect.h"
#include "runtime/gpu/rasterise_triangle.h"
#include "runtime/gte/subpixel_store.h"
#include "runtime/gpu/vram_transfer.h"

// Gathers words in gpu_core.words, beside the address each was read from, until the length set by
// the first word is reached; the top three bits of that word then choose the handler. Polygons and
// lines become vertices and a raster context for the rasterisers, while environment commands only
// change fields of gpu_core that later commands read, so order matters. Since a half-collected
// command, poly-line or transfer also lives in gpu_core, it can go on in a later call.
static const uint32_t* word_address; // the memory word being fed, null when fed singly

// A gouraud polygon carries its first colour in the command word, so that word counts as part of
// vertex 0: a flat triangle takes 1 + 1 x 3 = 4 words, a gouraud textured quad 3 x 4 = 12. That is
// the longest result, which keeps store_word inside the 16-word buffer.
uint32_t gpu_command_length(uint32_t word) {
    const uint32_t code = word >> 24;
    const uint32_t gouraud = (word >> 28) & 1, textured = (word >> 26) & 1, quad = (word >> 27) & 1;
    switch (code >> 5) {
    case 0: return code == 0x02 ? 3 : 1;
    case 1: return (gouraud ? 0 : 1) + (1 + textured + gouraud) * (quad ? 4 : 3);
    case 2: return gouraud ? 4 : 3;
    case 3: return 2 + textured + (((word >> 27) & 3) == 0 ? 1 : 0);
    case 4: return 4;
    case 5:
    case 6: return 3;
    default: return 1;
    }
}

static void store_word(uint32_t w) {
    gpu_state& g = gpu_core;
    g.words[g.word_count] = w;
    g.word_addrs[g.word_count] = (uint64_t)(uintptr_t)word_address;
    g.word_count++;
}

// The sum with the offset wraps at 11 bits instead of clamping: x 1000 with offset 100 gives 1100,
// which becomes -948.
static gpu_vertex position(uint32_t word) {
    gpu_vertex v;
    std::memset(&v, 0, sizeof v);
    v.x = gpu_sign_extend_11((word & 0x7FF) + (uint32_t)gpu_core.offset_x);
    v.y = gpu_sign_extend_11(((word >> 16) & 0x7FF) + (uint32_t)gpu_core.offset_y);
    v.sub_x = v.sub_y = -1;
    return v;
}

static void set_colour(gpu_vertex* v, uint32_t word) {
    v->r = (int32_t)(word & 0xFF);
    v->g = (int32_t)((word >> 8) & 0xFF);
    v->b = (int32_t)((word >> 16) & 0xFF);
}

static void exec_polygon() {
    gpu_state& g = gpu_core;
    const uint32_t w0 = g.words[0];
    const bool gouraud = (w0 >> 28) & 1, textured = (w0 >> 26) & 1;
    const bool raw = textured && ((w0 >> 24) & 1);
    const int count = (w0 >> 27) & 1 ? 4 : 3;
    gpu_raster_ctx c;
    std::memset(&c, 0, sizeof c);
    gpu_vertex v[4];
    int k = 1;
    for (int i = 0; i < count; i++) {
        // Vertex 0 takes its colour from the command word; in a gouraud polygon each later vertex
        // has a colour word before its position, so k must advance in exactly this order.
        const uint32_t colour = gouraud && i > 0 ? g.words[k++] : w0;
        const uint32_t word = g.words[k];
        const uint64_t address = g.word_addrs[k++];
        v[i] = position(word);
        // 128 is the neutral colour: modulation computes (t * 128) >> 7, which gives the texel
        // back.
        if (raw) v[i].r = v[i].g = v[i].b = 128;
        else set_colour(&v[i], colour);
        uint16_t sx, sy, sz;
        // The lookup needs both the address and the value of the position word; when it finds
        // nothing, the -1 set by position stays.
        if (subpixel_tracking_mode() && subpixel_lookup_vertex((const void*)(uintptr_t)address, word, &sx, &sy, &sz)) {
            v[i].sub_x = sx;
            v[i].sub_y = sy;
            v[i].sub_z = sz;
        }
        if (!textured) continue;
        const uint32_t tex = g.words[k++];
        v[i].u = (int32_t)(tex & 0xFF);
        v[i].v = (int32_t)((tex >> 8) & 0xFF);
        const uint32_t attr = tex >> 16;
        if (i == 0) {
            c.clut_x = (int32_t)(attr & 0x3F) * 16;
            c.clut_y = (int32_t)((attr >> 6) & (gpu_height - 1));
        } else if (i == 1) {
            // The page stays in the draw mode for later primitives.
            g.draw_mode = (g.draw_mode & ~gpu_page_mask) | (attr & gpu_page_mask);
        }
    }
    c.semi_transparent = (w0 >> 25) & 1;
    c.raw_texture = raw;
    // Only a flag here: gpu_decode_texpage replaces a non-zero value with the real depth. It reads
    // the draw mode, so it has to run after the loop has stored the page of vertex 1.
    c.tex_depth = textured ? 1 : 0;
    gpu_decode_texpage(&c);
    c.gouraud = gouraud;
    c.dither = g.dither && gouraud;
    // A quad is two triangles sharing the edge from vertex 1 to vertex 2, the one with the last
    // vertex drawn first.
    if (count == 4) gpu_draw_triangle(&c, &v[1], &v[2], &v[3], gouraud);
    gpu_draw_triangle(&c, &v[0], &v[1], &v[2], gouraud);
}

// Draws the segment held in the words; a poly-line then keeps its last vertex as the next start.
static void exec_line() {
    gpu_state& g = gpu_core;
    const uint32_t w0 = g.words[0];
    const bool gouraud = (w0 >> 28) & 1;
    gpu_raster_ctx c;
    std::memset(&c, 0, sizeof c);
    c.semi_transparent = (w0 >> 25) & 1;
    gpu_decode_texpage(&c);
    gpu_vertex a = position(g.words[1]);
    set_colour(&a, w0);
    gpu_vertex b = position(g.words[gouraud ? 3 : 2]);
    set_colour(&b, gouraud ? g.words[2] : w0);
    gpu_draw_line(&c, &a, &b, gouraud);
    if (!((w0 >> 27) & 1)) return;
    g.polyline = 1;
    if (gouraud) {
        // The end colour moves into the low 24 bits of word 0, where the next segment looks for
        // its start colour; the top byte keeps the gouraud and poly-line bits.
        g.words[0] = (w0 & 0xFF000000u) | (g.words[2] & 0xFFFFFF);
        g.words[1] = g.words[3];
        g.word_addrs[1] = g.word_addrs[3];
    } else {
        g.words[1] = g.words[2];
        g.word_addrs[1] = g.word_addrs[2];
    }
    // The command word and start vertex count as already collected, so a flat line draws again
    // after one more word, a gouraud one after two.
    g.word_count = 2;
}

static void exec_environment(uint32_t w) {
    gpu_state& g = gpu_core;
    switch (w >> 24) {
    case 0xE1:
        g.draw_mode = w & gpu_page_mask;
        g.dither = (w >> 9) & 1;
        g.draw_to_display = (w >> 10) & 1;
        break;
    case 0xE2:
        // The window fields count in steps of 8 pixels, so the largest value is 31 * 8 = 248.
        g.win_mask_x = (w & 0x1F) * 8;
        g.win_mask_y = ((w >> 5) & 0x1F) * 8;
        g.win_offset_x = ((w >> 10) & 0x1F) * 8;
        g.win_offset_y = ((w >> 15) & 0x1F) * 8;
        break;
    case 0xE3:
        g.area_left = w & 0x3FF;
        g.area_top = (w >> 10) & 0x1FF;
        break;
    case 0xE4:
        g.area_right = w & 0x3FF;
        g.area_bottom = (w >> 10) & 0x1FF;
        break;
    case 0xE5:
        g.offset_x = gpu_sign_extend_11(w);
        g.offset_y = gpu_sign_extend_11(w >> 11);
        break;
    case 0xE6:
        g.mask_set = (uint16_t)((w & 1) * 0x8000);
        g.mask_check = (w >> 1) & 1;
        break;
    default: break;
    }
}

void gpu_exec_command() {
    const gpu_state& g = gpu_core;
    const uint32_t w0 = g.words[0];
    switch (w0 >> 29) {
    case 0:
        if ((w0 >> 24) == 0x02) gpu_fill(w0, g.words[1], g.words[2]);
        break;
    case 1: exec_polygon(); break;
    case 2: exec_line(); break;
    case 3: gpu_draw_rect(); break;
    case 4: gpu_copy(g.words[1], g.words[2], g.words[3]); break;
    case 5: gpu_begin_transfer(g.words[1], g.words[2]); break;
    case 6: break; // read back through gpu_vram_ptr instead
    default: exec_environment(w0); break;
    }
}

// Between words the count is 2, or 3 when a gouraud line has its next colour and waits for the
// vertex.
static void polyline_word(uint32_t w) {
    gpu_state& g = gpu_core;
    const bool gouraud = (g.words[0] >> 28) & 1;
    // In a gouraud line that expects a vertex, a terminator pattern is taken as that vertex.
    if ((w & 0xF000F000u) == 0x50005000u && (!gouraud || g.word_count == 2)) {
        g.polyline = 0;
        g.word_count = 0;
        return;
    }
    store_word(w);
    if (g.word_count == (gouraud ? 4u : 3u)) exec_line();
}

static void take_word(uint32_t w) {
    gpu_state& g = gpu_core;
    if (g.xfer_remaining) {
        gpu_upload_pixel((uint16_t)w);
        // The low half is the first pixel. Checking again drops the spare high half when the pixel
        // count is odd: 3 pixels take two words.
        if (g.xfer_remaining) gpu_upload_pixel((uint16_t)(w >> 16));
        return;
    }
    if (g.polyline) {
        polyline_word(w);
        return;
    }
    if (g.word_count == 0) g.word_capacity = gpu_command_length(w);
    store_word(w);
    if (g.word_count < g.word_capacity) return;
    // Cleared before the command runs, because exec_line sets the count to 2 when it opens a
    // poly-line; clearing it afterwards would lose the start vertex.
    g.word_count = 0;
    gpu_exec_command();
}

void gpu_write_gp0_block(const uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; i++) {
        word_address = words + i;
        take_word(words[i]);
    }
    // Words fed singly later must be stored with address 0, not with the last address of this
    // block.
    word_address = nullptr;
}

void gpu_write_gp0(uint32_t word) { take_word(word); }
