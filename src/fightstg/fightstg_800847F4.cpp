// The battle models' parts and their two renderers: the textured renderer lights the part's
// normals, projects its vertices and walks its face command stream into shaded or flat textured
// triangles and quads; the outline renderer draws every face as a green closed line. Each part
// queues a renderer on its layer's call list, which runs it at the frame's end with the layer's
// view and lights.
#include <cstring>
#include <initializer_list>

#include "runtime/core/bytes.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/fightstg_800847F4.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

namespace {

enum : int32_t {
    SUB_VERTICES = 0,
    SUB_NORMALS = 1,
    SUB_STREAM = 2,
    SUB_BOUNDS = 5,
    LIST_HEADER = 6, // a vertex or normal list: i16 count and 4 bytes
    BOUNDING_POINTS = 9,
    VIEW_MARGIN = 64,
    CACHE_TAG = 2,
    STREAM_END = 0xFF,
    // Command bytes that walk reads from a part's stream. The state commands, whose high digit is
    // 0x8 to 0xE, have no names here: walk decodes them by their two hex digits.
    FACE = 0x00,
    TEXTURE = 0x01,
    COLOUR_FIRST = 0x02,
    COLOUR_LAST = 0x05,
    POLYLINE_END = 0x55555555,
    // Flat codes and their Gouraud partners differ by 0x10, triangles and quads by 0x08. face_code
    // adds SEMI_BIT to whichever it picks, so a semi-transparent Gouraud quad is 0x3C | 0x02 =
    // 0x3E.
    CODE_FT3 = 0x24,
    CODE_FT4 = 0x2C,
    CODE_GT3 = 0x34,
    CODE_GT4 = 0x3C,
    CODE_OUTLINE = 0x4C,
    SEMI_BIT = 0x02,
    OUTLINE_GREEN = 0x00FF00,
    LIT_BASE = 128,
};

// A vertex or normal list's count, kept within its file.
int32_t list_count(const uint8_t* list) {
    uint32_t room = cdload_bytes_from(list);
    if (room < LIST_HEADER) return 0;
    int32_t count = (int16_t)le16(list);
    // A negative count is taken as an empty list, so the loops and index checks that use the count
    // never see one below zero.
    if (count < 0) return 0;
    // Six bytes per entry after the header: a list claiming 10 entries with 40 bytes left needs
    // 66, so it is cut to (40 - 6) / 6 = 5.
    if ((uint64_t)count * 6 + LIST_HEADER > room) count = (int32_t)((room - LIST_HEADER) / 6);
    return count;
}

// Entry n as three signed 16-bit numbers. There is no range check here: n must be below the count
// that list_count gave for the same list.
gte_svector point(const uint8_t* list, int32_t n) {
    const uint8_t* p = list + LIST_HEADER + 6 * n;
    return {(int16_t)le16(p), (int16_t)le16(p + 2), (int16_t)le16(p + 4), 0};
}

// Leaves the part's screen transform loaded in the geometry engine, where battle_model_visible and
// battle_model_project expect it. Without lit the light matrix stays as it was, which the outline
// renderer can afford because it computes no lighting.
void set_matrices(battle_model_part* part, bool lit) {
    // The products run on the geometry engine's rotation register: the light matrix first.
    if (lit) {
        gte_matrix light;
        gte_mul_matrix0(&GsLIGHTWSMATRIX, &part->scene, &light);
        gte_set_light_matrix(&light);
    }
    gte_matrix screen;
    gte_comp_matrix(&GsWSMATRIX, &part->scene, &screen);
    gte_set_rot_matrix(&screen);
    gte_set_trans_matrix(&screen);
}

} // namespace

// The nine bounding points: is any inside the layer's drawing area widened by the margin?
bool battle_model_visible(const battle_model_part* part, const gfx_layer* layer) {
    // Tested before the bounds, so a part marked this way is drawn even when its mesh has no
    // bounding points.
    if (part->always_draw) return true;
    if (!part->bounds || cdload_bytes_from(part->bounds) < BOUNDING_POINTS * 6) return false;
    const draw_env& env = layer->env;
    for (int32_t n = 0; n < BOUNDING_POINTS; n++) {
        const uint8_t* p = part->bounds + 6 * n;
        gte_svector v = {(int16_t)le16(p), (int16_t)le16(p + 2), (int16_t)le16(p + 4), 0};
        int32_t sxy = 0, depth_cue = 0, flag = 0;
        gte_rot_trans_pers(&v, &sxy, &depth_cue, &flag);
        // The projected point packs x in the low half and y in the high half, both signed and
        // relative to the layer's drawing offset. With a clip of x 0 and width 320, x from -64 to
        // 383 passes; one point inside on both axes is enough.
        int32_t x = env.ofs[0] + (int16_t)sxy, y = env.ofs[1] + (int16_t)(sxy >> 16);
        if (x >= env.clip.x - VIEW_MARGIN && x < env.clip.x + env.clip.w + VIEW_MARGIN &&
            y >= env.clip.y - VIEW_MARGIN && y < env.clip.y + env.clip.h + VIEW_MARGIN)
            return true;
    }
    return false;
}

namespace {

// Allocates the part's three work arrays on its first rendering; they are then reused every frame
// until the task ends. The screen pointer alone tells whether all three exist, so they must be
// made and released together. A count of zero still gets one element, so no allocation has size
// zero.
void make_caches(battle_model_part* part) {
    if (part->screen) return;
    int32_t vertices = part->vertex_count > 0 ? part->vertex_count : 1;
    int32_t normals = part->normal_count > 0 ? part->normal_count : 1;
    part->screen = (uint32_t*)heap_funcs.heap_alloc_tagged((uint32_t)vertices * 4, CACHE_TAG);
    part->depth = (int32_t*)heap_funcs.heap_alloc_tagged((uint32_t)vertices * 4, CACHE_TAG);
    part->colours = (uint32_t*)heap_funcs.heap_alloc_tagged((uint32_t)normals * 4, CACHE_TAG);
}

} // namespace

// Fills the screen and depth arrays, one element per vertex, so that faces sharing a vertex don't
// project it again. Needs make_caches and set_matrices to have run for this part.
void battle_model_project(battle_model_part* part, const gfx_layer* layer) {
    // The projection returns a quarter of the screen depth, which is scaled to the layer's
    // ordering table. With cls 12 the shift is 2 and a depth of 1000 becomes 250; a cls above 14
    // shifts left instead. The result is not clamped here, but per face in battle_model_render.
    int32_t shift = 14 - layer->cls;
    for (int32_t n = 0; n < part->vertex_count; n++) {
        gte_svector v = point(part->vertices, n);
        int32_t sxy = 0, depth_cue = 0, flag = 0;
        int32_t quarter = gte_rot_trans_pers(&v, &sxy, &depth_cue, &flag);
        part->screen[n] = (uint32_t)sxy;
        part->depth[n] = shift >= 0 ? quarter >> shift : quarter << -shift;
    }
}

// Lights one colour per normal from an equal grey, using the light matrix that set_matrices loads
// when lit is true. Red goes in the low byte, as in the primitives' colour words, so corner_colour
// can use the value directly.
void battle_model_light(battle_model_part* part) {
    const gte_cvector base = {LIT_BASE, LIT_BASE, LIT_BASE, 0};
    for (int32_t n = 0; n < part->normal_count; n++) {
        gte_svector v = point(part->normals, n);
        gte_cvector lit = {};
        gte_normal_color_col(&v, &base, &lit);
        part->colours[n] = (uint32_t)lit.r | (uint32_t)lit.g << 8 | (uint32_t)lit.b << 16;
    }
}

namespace {

// Reads the stream; calls emit for every face. A face's index past its list, a byte that is no
// command, or the stream's end without 0xFF ends the walk: nothing past the stream is read.
template <typename Emit>
void walk(battle_model_part* part, bool tint, Emit emit) {
    const uint8_t* s = part->stream;
    uint32_t room = part->stream_bytes;
    uint32_t at = 0;
    // The state starts as flat, untextured triangles without normals, and each change lasts for
    // all following faces until another command replaces it.
    battle_model_stream_state st = {};
    while (at < room) {
        uint8_t command = s[at];
        if (command == STREAM_END) return;
        // The high digit picks the setting and the low digit its value: 0x81 turns quads on, 0x90
        // turns texturing off, and 0xE3 turns semi-transparency on with mode 2. 0xA and 0xB are
        // stepped over without effect.
        uint8_t high = command >> 4, n = command & 0xF;
        if (high >= 0x8 && high <= 0xE) {
            if (high == 0x8) st.quads = n != 0;
            if (high == 0x9) st.textured = n != 0;
            if (high == 0xC) st.normals = n != 0;
            if (high == 0xD) st.shaded = n != 0;
            if (high == 0xE) st.semi = n != 0, st.semi_mode = n ? n - 1 : 0;
            at++;
            continue;
        }
        if (command == TEXTURE) {
            if (at + 7 > room) return;
            const uint8_t* b = s + at + 1;
            st.u = b[0];
            st.v = b[2];
            // The page word is built now, from the current semi-transparency state. A 0xE command
            // therefore has to come before the texture command to set the page's blend mode;
            // coming later it changes only the primitive code. The page's x counts in steps of 64:
            // b[1] = 2 with texture_x 320 gives 448.
            st.tpage = gpu_tpage_word(b[5], st.semi ? st.semi_mode : 0, b[1] * 64 + part->texture_x, part->texture_y);
            st.clut = gpu_clut_word(b[3] + part->texture_x, b[4] + part->texture_y);
            at += 7;
            continue;
        }
        if (command >= COLOUR_FIRST && command <= COLOUR_LAST) {
            if (at + 4 > room) return;
            // A tint replaces the colour's value but not its place in the stream, so the walk
            // still steps over the three bytes.
            const uint8_t* rgb = tint ? part->tint : s + at + 1;
            st.colour[command - COLOUR_FIRST] = (uint32_t)rgb[0] | (uint32_t)rgb[1] << 8 | (uint32_t)rgb[2] << 16;
            at += 4;
            continue;
        }
        if (command != FACE) return;
        while (at < room && s[at] == FACE) {
            battle_model_face f = {};
            f.corners = st.quads ? 4 : 3;
            // One command byte, then for each corner a vertex index, an optional normal index and
            // an optional texture pair. A textured quad with normals takes 1 + 4 * 4 = 17 bytes, a
            // bare triangle 4. The size is checked before any of the face is read.
            uint32_t bytes = 1 + (uint32_t)f.corners * (1 + (st.normals ? 1 : 0) + (st.textured ? 2 : 0));
            if (at + bytes > room) return;
            const uint8_t* p = s + at + 1;
            for (int32_t c = 0; c < f.corners; c++) {
                f.vertex[c] = *p++;
                // The indices later address the screen, depth and colour arrays, which are only as
                // long as these counts, so this check is what keeps the renderers inside them.
                if (f.vertex[c] >= part->vertex_count) return;
            }
            if (st.normals) {
                for (int32_t c = 0; c < f.corners; c++) {
                    f.normal[c] = *p++;
                    if (f.normal[c] >= part->normal_count) return;
                }
            }
            if (st.textured) {
                for (int32_t c = 0; c < f.corners; c++) {
                    f.uv[c][0] = *p++;
                    f.uv[c][1] = *p++;
                }
            }
            // Advanced before emit is called, so a renderer that drops a face by returning early
            // only skips that face and the walk goes on.
            at += bytes;
            emit(st, f);
        }
    }
}

// The screen-space normal of three screen words, as the geometry engine's clip test gives it.
int64_t facing(uint32_t a, uint32_t b, uint32_t c) {
    // Twice the triangle's signed area: (0,0), (10,0), (0,10) gives 100, and swapping two points
    // gives -100. The sum is 64-bit because points at the ends of the 16-bit range can exceed 32
    // bits.
    int64_t ax = (int16_t)a, ay = (int16_t)(a >> 16), bx = (int16_t)b, by = (int16_t)(b >> 16);
    int64_t cx = (int16_t)c, cy = (int16_t)(c >> 16);
    return ax * by + bx * cy + cx * ay - ax * cy - bx * ay - cx * by;
}

uint32_t face_code(const battle_model_stream_state& st, const battle_model_face& f, uint32_t triangle,
                   uint32_t quad) {
    uint32_t code = f.corners == 4 ? quad : triangle;
    return st.semi ? code | SEMI_BIT : code;
}

uint32_t corner_colour(const battle_model_part* part, const battle_model_stream_state& st, const battle_model_face& f,
                       int32_t c) {
    // With normals on, the corner takes its lit colour; otherwise all corners share the stream's
    // first colour. A tint therefore shows only on faces drawn without normals. The mask keeps the
    // top byte free for the primitive code.
    return (st.normals ? part->colours[f.normal[c]] : st.colour[0]) & 0xFFFFFF;
}

// A corner's screen point and texture point; the first corner's texture word carries the
// palette, the second's the texture page.
uint32_t* put_corner(uint32_t* w, const battle_model_part* part, const battle_model_stream_state& st,
                     const battle_model_face& f, int32_t c) {
    *w++ = part->screen[f.vertex[c]];
    // Each sum wraps within its byte, so an offset of 200 and a corner value of 100 give 44 and do
    // not spill into the neighbouring coordinate.
    uint32_t uv = (uint32_t)(uint8_t)(f.uv[c][0] + st.u) | (uint32_t)(uint8_t)(f.uv[c][1] + st.v) << 8;
    if (c == 0) uv |= (uint32_t)st.clut << 16;
    if (c == 1) uv |= (uint32_t)st.tpage << 16;
    *w++ = uv;
    return w;
}

// Gives the primitive from words to end its length and links it into entry; → the next packet.
uint8_t* close_prim(uint32_t* words, uint32_t* end, ot_tag* entry) {
    // The length leaves out the tag word itself: a Gouraud triangle fills 1 + 3 * 3 = 10 words and
    // stores 9. It is written before linking because this assignment replaces the whole tag, link
    // included.
    words[0] = (uint32_t)(end - words - 1) << 24;
    ot_add_prim(entry, words);
    return (uint8_t*)end;
}

} // namespace

// A Gouraud-shaded face: each corner's colour, screen point and texture point.
uint8_t* battle_model_emit_shaded(uint8_t* packet, const battle_model_part* part, const battle_model_stream_state& st, const battle_model_face& f,
                                  ot_tag* entry) {
    auto* words = (uint32_t*)packet;
    uint32_t* w = words + 1;
    // Only the first colour word carries the primitive code; the other corners' top bytes stay
    // zero.
    for (int32_t c = 0; c < f.corners; c++) {
        *w++ = corner_colour(part, st, f, c) | (c == 0 ? face_code(st, f, CODE_GT3, CODE_GT4) << 24 : 0);
        w = put_corner(w, part, st, f, c);
    }
    return close_prim(words, w, entry);
}

// A flat face: the first corner's colour, then each corner's screen point and texture point.
uint8_t* battle_model_emit_flat(uint8_t* packet, const battle_model_part* part, const battle_model_stream_state& st, const battle_model_face& f,
                                ot_tag* entry) {
    auto* words = (uint32_t*)packet;
    uint32_t* w = words + 1;
    *w++ = corner_colour(part, st, f, 0) | face_code(st, f, CODE_FT3, CODE_FT4) << 24;
    for (int32_t c = 0; c < f.corners; c++) w = put_corner(w, part, st, f, c);
    return close_prim(words, w, entry);
}

namespace {

// The steps both renderers share, in the order they depend on: arrays before projection, matrices
// before the visibility test, which itself projects points. Null means that there is nothing to
// draw, either for lack of a mesh or because the part is out of view.
battle_model_part* prepared(void* object, gfx_layer* layer, bool lit) {
    auto* part = (battle_model_part*)object;
    if (!part->stream || part->vertex_count <= 0) return nullptr;
    make_caches(part);
    set_matrices(part, lit);
    if (!battle_model_visible(part, layer)) return nullptr;
    battle_model_project(part, layer);
    return part;
}

void queue(battle_model_part* part, int32_t key, const gte_matrix* matrix, gfx_call renderer) {
    gfx_layer* layer = gfx_module.gfx_find_layer(key);
    if (!layer) return;
    // The matrix is copied because the renderer runs only at the frame's end. The part holds a
    // single copy, so queuing it on two layers in one frame draws both with the matrix given last.
    part->scene = *matrix;
    layer->list_append(layer, renderer, part);
}

} // namespace

void battle_model_render(void* object, gfx_layer* layer, int32_t) {
    battle_model_part* part = prepared(object, layer, true);
    if (!part) return;
    // Without normals the colour array stays unfilled, but then normal_count is 0 and walk stops
    // at any face that asks for a normal, so it is not read.
    if (part->normals) battle_model_light(part);
    int32_t last = layer->length - 1;
    // The lambda moves this pointer on for each primitive, and it is handed back once after the
    // walk. Nothing else may take packet memory in between.
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    walk(part, part->tint_on != 0, [&](const battle_model_stream_state& st, const battle_model_face& f) {
        const uint32_t* s = part->screen;
        uint32_t s0 = s[f.vertex[0]], s1 = s[f.vertex[1]], s2 = s[f.vertex[2]];
        // Two equal points among the first three make their area zero, which the facing test alone
        // would reject.
        bool repeat = s0 == s1 || s1 == s2 || s0 == s2;
        int64_t toward;
        if (!repeat) {
            // The points are passed as 0, 2, 1, so a face is drawn when its corners run
            // counter-clockwise on screen: (0,0), (0,10), (10,0) gives 100. A quad's second half,
            // corners 1, 2, 3, winds the other way and is passed unswapped below.
            toward = facing(s0, s2, s1);
        } else {
            // A quad folded at one of its first corners still shows its other half.
            if (f.corners != 4) return;
            uint32_t s3 = s[f.vertex[3]];
            if (s3 == s0 || s3 == s1 || s3 == s2) return;
            toward = facing(s1, s2, s3);
        }
        if (toward <= 0) return;
        int32_t depth = 0;
        for (int32_t c = 0; c < f.corners; c++) depth += part->depth[f.vertex[c]];
        // The whole face is sorted by its corners' mean depth: 10, 12 and 14 go to entry 12. Means
        // outside the table are clamped to its first or last entry, so the face is still drawn.
        depth /= f.corners;
        if (depth < 0) depth = 0;
        if (depth > last) depth = last;
        ot_tag* entry = layer->ot_entry(layer, depth);
        packet = st.shaded ? battle_model_emit_shaded(packet, part, st, f, entry)
                           : battle_model_emit_flat(packet, part, st, f, entry);
    });
    gfx_module.gfx_set_packet_ptr(packet);
}

void battle_model_render_outline(void* object, gfx_layer* layer, int32_t) {
    battle_model_part* part = prepared(object, layer, false);
    if (!part) return;
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    // Every outline goes into entry 0, with no depth sorting and no facing test, so faces turned
    // away are drawn too.
    ot_tag* entry = layer->ot_entry(layer, 0);
    walk(part, false, [&](const battle_model_stream_state&, const battle_model_face& f) {
        // A quad's corners are stored in strip order, so its border runs 0, 1, 3, 2 and back to 0;
        // going 2, 3 would cross the middle. The triangle's fifth number is only padding, as
        // points is then 4.
        static const int32_t around[2][5] = {{0, 1, 2, 0, 0}, {0, 1, 3, 2, 0}};
        const int32_t* order = around[f.corners == 4];
        int32_t points = f.corners + 1;
        auto* words = (uint32_t*)packet;
        words[1] = OUTLINE_GREEN | (uint32_t)CODE_OUTLINE << 24;
        for (int32_t n = 0; n < points; n++) words[2 + n] = part->screen[f.vertex[order[n]]];
        words[2 + points] = POLYLINE_END;
        // The length counts the colour word, the points and the end mark: 6 for a triangle, 7 for
        // a quad. With the tag the packet takes 28 or 32 bytes, which is the step below.
        words[0] = (uint32_t)(points + 2) << 24;
        ot_add_prim(entry, words);
        packet += 4 * (3 + points);
    });
    gfx_module.gfx_set_packet_ptr(packet);
}

void battle_model_queue_textured(battle_model_part* part, int32_t layer, const gte_matrix* matrix) {
    queue(part, layer, matrix, battle_model_render);
}

void battle_model_queue_outline(battle_model_part* part, int32_t layer, const gte_matrix* matrix) {
    queue(part, layer, matrix, battle_model_render_outline);
}

// Acts only in the end state, where it releases the work arrays. The vertex, normal and stream
// pointers lead into the loaded file and are not the part's to free.
void battle_model_part_task(task_object* task, void*) {
    if (task->state != TASK_STATE_END) return;
    auto* part = (battle_model_part*)task;
    for (void* cache : {(void*)part->screen, (void*)part->depth, (void*)part->colours})
        if (cache) heap_funcs.heap_free(cache);
    part->screen = nullptr, part->depth = nullptr, part->colours = nullptr;
}

battle_model_part* battle_model_part_new(uint32_t mesh_entry, int32_t texture_x) {
    auto* part = (battle_model_part*)task_create(battle_model_part_task, (int32_t)sizeof(battle_model_part), 0);
    part->texture_x = texture_x;
    // The mesh is looked up only if its file is already loaded; it is neither requested nor waited
    // for. Otherwise the part is returned without a mesh.
    uint8_t* mesh = cdload_file_bytes((int32_t)(mesh_entry >> 16)) ? cdload_module.cdload_get_entry((int32_t)mesh_entry)
                                                                     : nullptr;
    part->mesh = mesh;
    if (!mesh) return part;
    part->vertices = cdload_module.cdload_buffer_entry(SUB_VERTICES, mesh);
    part->normals = cdload_module.cdload_buffer_entry(SUB_NORMALS, mesh);
    part->stream = cdload_module.cdload_buffer_entry(SUB_STREAM, mesh);
    part->bounds = cdload_module.cdload_buffer_entry(SUB_BOUNDS, mesh);
    part->vertex_count = part->vertices ? list_count(part->vertices) : 0;
    part->normal_count = part->normals ? list_count(part->normals) : 0;
    // A null list is what makes battle_model_render skip the lighting step.
    if (part->normal_count == 0) part->normals = nullptr;
    // The stream ends where the mesh's next sub-entry begins.
    part->stream_bytes = cdload_bytes_from(part->stream);
    // Looks for the nearest sub-entry that starts after the stream, whatever order they lie in.
    // With 1000 bytes left in the file and the next sub-entry 60 bytes on, stream_bytes becomes
    // 60. Null entries and the stream itself fail the comparison.
    for (int32_t n = 0; n <= SUB_BOUNDS && part->stream; n++) {
        const uint8_t* other = cdload_module.cdload_buffer_entry(n, mesh);
        if (other > part->stream && (uint32_t)(other - part->stream) < part->stream_bytes)
            part->stream_bytes = (uint32_t)(other - part->stream);
    }
    return part;
}
