// The frame module: the game's clocks, the two primitive buffers, up to 30 drawing layers in
// drawing order, the frame end that runs the layers' call lists and submits their ordering
// tables after the flip, and the vsync callback that flips a finished frame. What a layer
// draws is its owner's.
#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/arena.h"
#include "runtime/core/game_sections.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vsync.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"

// Owners queue calls on layers; gfx_end_frame runs them, and what they draw goes into the packet
// buffer and each layer's current ordering table. Once the previous drawing has ended,
// gfx_end_frame raises gfx_frame_pending and waits for gfx_vsync_callback to flip the display and
// lower it. The tables are then submitted and drawing_index changes, so the next frame is built in
// the other buffer and tables while the GPU reads these. The vsync callback must be installed
// before the first frame end, since that wait depends on it.
GAME_DATA(main) gfx_module_record gfx_module = {
    nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, {}, 0, 0, 0, {}, {}, {},
    gfx_reset, gfx_create_buffers, gfx_packet_ptr, gfx_set_packet_ptr, gfx_free_buffers,
    gfx_install_vsync_callback, gfx_end_frame, gfx_add_layer, gfx_remove_layer, gfx_init_display,
    gfx_set_display_area, gfx_find_layer, gfx_move_layer, gfx_frame_clock, gfx_clock, gfx_frame_ticks,
};
GAME_BSS(main) int32_t gfx_initialized;
GAME_BSS(main) int32_t gfx_frame_pending;

namespace {

enum : int32_t {
    DRAWING_BUFFER_LINES = 256, // the two drawing buffers lie one above the other in video memory
};

// Units are 1/256 of a clock tick: the accumulators are shifted right by 8 to give whole ticks.
int32_t vsync_units() { return records_60hz ? GFX_VSYNC_UNITS_60HZ : GFX_VSYNC_UNITS_50HZ; }

int32_t place_of(int32_t key) {
    for (int32_t p = 0; p < (int32_t)GFX_LAYERS; p++)
        if (gfx_module.layers[p] && gfx_module.keys[p] == key) return p;
    return -1;
}

int32_t first_empty_place() {
    for (int32_t p = 0; p < (int32_t)GFX_LAYERS; p++)
        if (!gfx_module.layers[p]) return p;
    return -1;
}

// Takes the layer out of place p; the later places move up and the last becomes empty.
void close_place(int32_t p) {
    for (int32_t q = p; q < (int32_t)GFX_LAYERS - 1; q++) {
        gfx_module.layers[q] = gfx_module.layers[q + 1];
        gfx_module.keys[q] = gfx_module.keys[q + 1];
    }
    gfx_module.layers[GFX_LAYERS - 1] = nullptr;
    gfx_module.keys[GFX_LAYERS - 1] = 0;
}

// Moves places p and later down by one (the last one's layer drops out) and fills place p.
void open_place(int32_t p, gfx_layer* layer, int32_t key) {
    // Runs from the end, so that each place is copied before it is overwritten.
    for (int32_t q = (int32_t)GFX_LAYERS - 1; q > p; q--) {
        gfx_module.layers[q] = gfx_module.layers[q - 1];
        gfx_module.keys[q] = gfx_module.keys[q - 1];
    }
    gfx_module.layers[p] = layer;
    gfx_module.keys[p] = key;
}

// Layer methods.

// The clip rectangle and the drawing offset are set apart: a layer drawn around a centre keeps
// clipping to its own rectangle, and a clip that closes in does not move what it shows.
void layer_set_clip_pos(gfx_layer* l, int32_t x, int32_t y) {
    l->env.clip.x = (int16_t)x;
    l->env.clip.y = (int16_t)y;
}

void layer_set_clip_size(gfx_layer* l, int32_t w, int32_t h) {
    l->env.clip.w = (int16_t)w;
    l->env.clip.h = (int16_t)h;
}

void layer_set_draw_offset(gfx_layer* l, int32_t x, int32_t y) {
    l->env.ofs[0] = (int16_t)x;
    l->env.ofs[1] = (int16_t)y;
}

void layer_set_scroll(gfx_layer* l, int32_t x, int32_t y) {
    l->scroll[0] = (int16_t)x;
    l->scroll[1] = (int16_t)y;
}

// Positions are kept in 1/256 pixels: a stored 0x180 reads back as 1, and -128 as -1, since the
// shift rounds down.
void layer_get_pos(gfx_layer* l, int32_t* out) {
    out[0] = l->pos[0] >> 8;
    out[1] = l->pos[1] >> 8;
}

void layer_set_pos(gfx_layer* l, int32_t x, int32_t y) {
    l->pos[0] = x;
    l->pos[1] = y;
}

void layer_add_pos(gfx_layer* l, int32_t dx, int32_t dy) {
    l->pos[0] += dx;
    l->pos[1] += dy;
}

// The rectangle takes in the columns the widescreen mod shows beside the screen, so that what is
// drawn there is not culled.
void layer_get_rect(gfx_layer* l, vram_rect* out) {
    // With a margin of 50, a clip at x 0 of width 320, a position of 16 pixels and no scroll, the
    // rectangle starts at -34 and is 420 wide.
    const int32_t margin = patches.port_field_wide;
    out->x = (int16_t)(l->env.clip.x + (l->pos[0] >> 8) - l->scroll[0] - margin);
    out->y = (int16_t)(l->env.clip.y + (l->pos[1] >> 8) - l->scroll[1]);
    out->w = (int16_t)(l->env.clip.w + 2 * margin);
    out->h = l->env.clip.h;
}

void layer_set_background(gfx_layer* l, int32_t r, int32_t g, int32_t b) {
    l->env.r0 = (uint8_t)r;
    l->env.g0 = (uint8_t)g;
    l->env.b0 = (uint8_t)b;
    // Black switches the background fill off, so such a layer leaves what was drawn before it in
    // place.
    l->env.isbg = (r | g | b) != 0;
}

ot_tag* layer_ot_current(gfx_layer* l) { return l->tables[gfx_module.drawing_index]; }

// Every entry that only links to the entry below it is made to link to the next entry below
// that holds primitives, so the walk skips runs of empty entries.
void bridge_empty_entries(ot_tag* table, int32_t length) {
    // bridge is the link an empty entry should carry. With 4 entries and primitives only in entry
    // 1, entry 2 keeps its link to 1, and entry 3 is turned from 2 to 1. The bits outside the link
    // are kept.
    uint32_t bridge = table[0] == OT_END ? OT_END : PTR_TO_U32(&table[0]) & OT_LINK_MASK;
    for (int32_t i = 1; i < length; i++) {
        if ((table[i] & OT_LINK_MASK) == (PTR_TO_U32(&table[i - 1]) & OT_LINK_MASK))
            table[i] = (table[i] & ~OT_LINK_MASK) | bridge;
        else
            bridge = PTR_TO_U32(&table[i]) & OT_LINK_MASK;
    }
}

void layer_draw(gfx_layer* l) {
    // The shift to the second buffer goes into a copy; added to l->env it would push the layer
    // further down each time.
    draw_env env;
    memcpy(&env, &l->env, sizeof env);
    if (gfx_module.drawing_index == 1) {
        env.clip.y = (int16_t)(env.clip.y + DRAWING_BUFFER_LINES);
        env.ofs[1] = (int16_t)(env.ofs[1] + DRAWING_BUFFER_LINES);
    }
    ot_tag* table = layer_ot_current(l);
    bridge_empty_entries(table, l->length);
    auto* packet = (draw_env_packet*)gfx_module.packet;
    SetDrawEnv(packet, &env);
    // The walk starts at the last entry and the packet goes in front of what that entry holds, so
    // the clip and offset are set before the layer's primitives are drawn.
    ot_add_prim(&table[l->length - 1], packet);
    gfx_module.packet += sizeof(draw_env_packet);
    DrawOTag(&table[l->length - 1]);
}

void layer_clear_ot(gfx_layer* l) { ot_clear_reverse(layer_ot_current(l), l->length); }

ot_tag* layer_ot_entry(gfx_layer* l, int32_t index) { return &layer_ot_current(l)[index]; }

// Maps a 16-bit depth onto the table: with class 10, z 0x4000 is shifted by 6 and gives entry 256
// of 1024. z must lie within 0 to 0xFFFF.
ot_tag* layer_ot_entry_z(gfx_layer* l, int32_t z) { return &layer_ot_current(l)[z >> (16 - l->cls)]; }

int32_t layer_get_class(gfx_layer* l) { return l->cls; }

void reset_list_head(gfx_layer* l) {
    // Node 0 is a head without a function: insert and append always have a node to link after, and
    // the run passes over it.
    gfx_call_node* head = &l->nodes[0];
    memset(head, 0, sizeof *head);
    head->key = GFX_LIST_HEAD_KEY;
    l->list_count = 1;
}

void layer_list_create(gfx_layer* l, int32_t n) {
    l->nodes = (gfx_call_node*)heap_funcs.heap_alloc((uint32_t)n * sizeof(gfx_call_node), HEAP_TAG_SCENE);
    // The head takes one of the n nodes, so n - 1 calls fit and n must be at least 1. Calls beyond
    // that are dropped without notice.
    l->list_capacity = n;
    reset_list_head(l);
}

gfx_call_node* next_free_node(gfx_layer* l, gfx_call function, void* object, int32_t key, int32_t argument) {
    if (l->list_count >= l->list_capacity) return nullptr;
    gfx_call_node* node = &l->nodes[l->list_count++];
    node->key = key;
    node->argument = argument;
    node->function = function;
    node->object = object;
    node->next = nullptr;
    return node;
}

// After the last node whose key is at least this one's: descending keys, equal keys in
// insertion order.
void layer_list_insert(gfx_layer* l, gfx_call function, void* object, int32_t key, int32_t argument) {
    gfx_call_node* node = next_free_node(l, function, object, key, argument);
    if (!node) return;
    gfx_call_node* after = &l->nodes[0];
    while (after->next && after->next->key >= key) after = after->next;
    node->next = after->next;
    after->next = node;
}

void layer_list_append(gfx_layer* l, gfx_call function, void* object) {
    gfx_call_node* node = next_free_node(l, function, object, 0, 0);
    if (!node) return;
    // Nodes are handed out in order, so this is the call added last, not necessarily the end of
    // the list: after an insert into the middle, the new call runs right behind that one.
    gfx_call_node* before = node - 1;
    node->next = before->next;
    before->next = node;
}

// Changed from the console, which walked a null list: a layer without a call list runs nothing.
void layer_list_run(gfx_layer* l) {
    if (!l->nodes) return;
    // next is read after the function returns, so a call queued behind the running one still runs
    // in this pass.
    for (gfx_call_node* node = &l->nodes[0]; node; node = node->next)
        if (node->function) node->function(node->object, l, node->argument);
    // Calls last for one run; owners must queue them again for the next frame.
    reset_list_head(l);
}

void layer_apply_view(gfx_layer* l) {
    GsSetProjection(l->projection);
    GsWSMATRIX = l->view[gfx_module.drawing_index];
}

// Each drawing buffer has its own matrix, while projection is shared. gfx_end_frame puts a saved
// view back before running the list; after a save with flag 0 the list runs with whatever view was
// set last.
void layer_save_view(gfx_layer* l, int32_t flag, int32_t distance) {
    l->view_saved = flag;
    if (!flag) return;
    l->projection = distance;
    l->view[gfx_module.drawing_index] = GsWSMATRIX;
}

void layer_apply_light(gfx_layer* l) { GsLIGHTWSMATRIX = l->light[gfx_module.drawing_index]; }

void layer_save_light(gfx_layer* l, int32_t flag) {
    l->light_saved = flag;
    if (flag) l->light[gfx_module.drawing_index] = GsLIGHTWSMATRIX;
}

void layer_destroy(gfx_layer* l) {
    // The GPU may still be walking these tables, so drawing must end before they are freed. The
    // layer's own block is freed by gfx_remove_layer.
    DrawSync(0);
    heap_funcs.heap_free(l->tables[0]);
    heap_funcs.heap_free(l->tables[1]);
    if (l->nodes) heap_funcs.heap_free(l->nodes);
}

gfx_layer* layer_new(const draw_env* env, int32_t cls) {
    auto* l = (gfx_layer*)heap_funcs.heap_alloc(sizeof(gfx_layer), HEAP_TAG_SCENE);
    // Zeroing leaves the layer without a call list and with a capacity of 0, so insert and append
    // drop their calls until list_create has run.
    memset(l, 0, sizeof *l);
    memcpy(&l->env, env, sizeof l->env);
    l->cls = cls;
    // Class 10 gives 1024 entries; layer_ot_entry_z relies on this power of two.
    l->length = 1 << cls;
    for (ot_tag*& table : l->tables) {
        table = (ot_tag*)heap_funcs.heap_alloc_tagged((uint32_t)l->length * sizeof(ot_tag), HEAP_TAG_SCENE);
        ot_clear_reverse(table, l->length);
    }
    l->set_clip_pos = layer_set_clip_pos;
    l->set_clip_size = layer_set_clip_size;
    l->set_draw_offset = layer_set_draw_offset;
    l->set_scroll = layer_set_scroll;
    l->get_pos = layer_get_pos;
    l->set_pos = layer_set_pos;
    l->add_pos = layer_add_pos;
    l->get_rect = layer_get_rect;
    l->set_background = layer_set_background;
    l->draw = layer_draw;
    l->clear_ot = layer_clear_ot;
    l->ot_entry = layer_ot_entry;
    l->ot_entry_z = layer_ot_entry_z;
    l->ot_current = layer_ot_current;
    l->get_class = layer_get_class;
    l->list_create = layer_list_create;
    l->list_insert = layer_list_insert;
    l->list_append = layer_list_append;
    l->list_run = layer_list_run;
    l->apply_view = layer_apply_view;
    l->save_view = layer_save_view;
    l->apply_light = layer_apply_light;
    l->save_light = layer_save_light;
    l->destroy = layer_destroy;
    return l;
}

} // namespace

void gfx_reset() {
    // The first call only sets the indices, as there are no layers to remove yet.
    if (!gfx_initialized) {
        gfx_initialized = 1;
        gfx_module.display_index = 0;
        gfx_module.drawing_index = 1;
        return;
    }
    // Removal moves the later layers up, so place p is emptied repeatedly before p advances.
    for (uint32_t p = 0; p < GFX_LAYERS; p++)
        while (gfx_module.layers[p]) gfx_module.gfx_remove_layer(gfx_module.keys[p]);
    // The buffers are only forgotten here; gfx_free_buffers gives their memory back and has to run
    // earlier if they are still allocated.
    gfx_module.packet = nullptr;
    gfx_module.buffers[0] = gfx_module.buffers[1] = nullptr;
    gfx_module.buffer_size = 0;
    gfx_module.display_index = 0;
    gfx_module.drawing_index = 0;
}

void gfx_create_buffers(int32_t size) {
    gfx_module.buffer_size = size;
    for (uint8_t*& buffer : gfx_module.buffers)
        buffer = (uint8_t*)heap_funcs.heap_alloc_top((uint32_t)size, HEAP_TAG_SCENE);
    gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
}

uint8_t* gfx_packet_ptr() { return gfx_module.packet; }

void gfx_set_packet_ptr(uint8_t* packet) { gfx_module.packet = packet; }

void gfx_free_buffers() {
    for (uint8_t*& buffer : gfx_module.buffers) {
        if (buffer) heap_funcs.heap_free(buffer);
        buffer = nullptr;
    }
}

void gfx_install_vsync_callback() { VSyncCallback(gfx_vsync_callback); }

void gfx_end_frame(int32_t run) {
    if (run) {
        for (gfx_layer* l : gfx_module.layers) {
            if (!l) continue;
            if (l->view_saved) l->apply_view(l);
            if (l->light_saved) l->apply_light(l);
            l->list_run(l);
        }
    }
    // The tables submitted by the previous call must be fully drawn before the flip shows their
    // picture.
    DrawSync(0);
    gfx_frame_pending = 1;
    while (gfx_frame_pending) port_wait();
    // Without packet buffers nothing is submitted, but the flip and the clocks go on.
    if (gfx_module.packet) {
        for (gfx_layer* l : gfx_module.layers)
            if (l) l->draw(l);
    }
    gfx_module.drawing_index = gfx_module.drawing_index == 0 ? 1 : 0;
    // frame_clock gains one vsync's units per frame however long the frame took, while clock gains
    // them at each vsync: a frame of 3 vsyncs moves clock three times as far.
    gfx_module.frame_clock_accumulator += vsync_units();
    gfx_module.frame_clock = gfx_module.frame_clock_accumulator >> 8;
    gfx_module.clock = gfx_module.clock_accumulator >> 8;
    gfx_module.frame_ticks = gfx_module.frame_ticks_accumulator >> 8;
    // The fraction is carried over: 600 units give 2 ticks and leave 88 for the next frame.
    gfx_module.frame_ticks_accumulator &= 255;
    gamestate_data.funcs.gamestate_play_time_tick();
    gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
    for (gfx_layer* l : gfx_module.layers)
        if (l) l->clear_ot(l);
}

gfx_layer* gfx_add_layer(const vram_rect* rect, int32_t cls, int32_t key) {
    int32_t p = first_empty_place();
    // Null when every place is taken. Key 0 is accepted, but gfx_move_layer cannot name such a
    // layer, and of two equal keys the lookups find the earlier place.
    if (p < 0) return nullptr;
    draw_env env;
    SetDefDrawEnv(&env, rect->x, rect->y, rect->w, rect->h);
    gfx_module.keys[p] = key;
    gfx_module.layers[p] = layer_new(&env, cls);
    return gfx_module.layers[p];
}

int32_t gfx_remove_layer(int32_t key) {
    int32_t p = place_of(key);
    if (p < 0) return 0;
    gfx_layer* l = gfx_module.layers[p];
    l->destroy(l);
    heap_funcs.heap_free(l);
    close_place(p);
    return 1;
}

void gfx_init_display(int32_t w, int32_t h, int32_t double_buffer, int32_t rgb24) {
    disp_env* d = gfx_module.display;
    if (!double_buffer) {
        SetDefDispEnv(&d[0], 0, 0, w, h);
        SetDefDispEnv(&d[1], 0, DRAWING_BUFFER_LINES, w, h);
    } else if (!rgb24) {
        SetDefDispEnv(&d[0], 0, 0, w, h);
        SetDefDispEnv(&d[1], w, 0, w, h);
    } else {
        // A 24-bit pixel takes one and a half 16-bit columns of video memory, so 320 pixels fill
        // 480 columns and the second area starts there. w and h are not used in this mode.
        SetDefDispEnv(&d[0], 0, 0, 320, 480);
        SetDefDispEnv(&d[1], 480, 0, 320, 480);
        for (int i = 0; i < 2; i++) d[i].isinter = d[i].isrgb24 = 1;
    }
    // Comes after SetDefDispEnv, which fills in the screen position and would overwrite this one.
    if (main_screen_pos)
        for (int i = 0; i < 2; i++) d[i].screen.y = 24;
    GsInit3D();
    SetGeomOffset(0, 0);
}

void gfx_set_display_area(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Both environments get the same area, so a flip keeps showing the same picture.
    for (disp_env& d : gfx_module.display) SetDefDispEnv(&d, x, y, w, h);
}

gfx_layer* gfx_find_layer(int32_t key) {
    int32_t p = place_of(key);
    return p < 0 ? nullptr : gfx_module.layers[p];
}

// Key 0 names the first empty place.
void gfx_move_layer(int32_t key, int32_t target, int32_t offset) {
    int32_t from = key ? place_of(key) : first_empty_place();
    // The target is looked up before the layer is taken out. With A, B, C, moving A to C at offset
    // 0 uses place 2 and gives B, C, A, behind the target; moving C to A uses place 0 and gives C,
    // A, B, in front of it.
    int32_t to = target ? place_of(target) : first_empty_place();
    if (from < 0 || to < 0) return;
    gfx_layer* layer = gfx_module.layers[from];
    int32_t moved_key = gfx_module.keys[from];
    close_place(from);
    int32_t place = to + offset < 0 ? 0 : to + offset;
    if (place >= (int32_t)GFX_LAYERS) place = GFX_LAYERS - 1;
    open_place(place, layer, moved_key);
}

int32_t gfx_frame_clock() { return gfx_module.frame_clock; }
// Renewed at the frame end, not at each vsync, so the time stays the same while a frame is being
// built.
int32_t gfx_clock() { return gfx_module.clock; }
int32_t gfx_frame_ticks() { return gfx_module.frame_ticks; }

void gfx_vsync_callback() {
    int32_t units = vsync_units();
    gfx_module.clock_accumulator += units;
    gfx_module.frame_ticks_accumulator += units;
    gamestate_data.play_accumulator += units;
    if (gfx_module.vsync_hook) gfx_module.vsync_hook(gfx_module.vsync_hook_argument);
    // The clocks advance at every vsync, but the display changes only for a finished frame; a late
    // one leaves the old picture up.
    if (gfx_frame_pending) {
        gfx_module.display_index = gfx_module.display_index == 0 ? 1 : 0;
        PutDispEnv(&gfx_module.display[gfx_module.display_index]);
    }
    snd_tick();
    // Lowered last, so gfx_end_frame goes on only after the flip is done.
    gfx_frame_pending = 0;
}
