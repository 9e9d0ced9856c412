// The textured floor of map 0x2D7.
#include "src/wstag/wstag_quad_floor.h"

#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fieldstg/field.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_list_forms.h"

namespace {

// Keeps two animation channels for the floor and rebuilds the floor's quadrilaterals while the
// task is in state 1. The start state sets the channels up; after that each update steps both
// through their frame lists and then draws, so a frame uses freshly stepped texture records. The
// command handler writes only the channels' sequence numbers, and the next step notices the change
// and restarts them. The lists, corners and textures come from the current overlay's tables.
enum : int32_t {
    CHANNEL_SIZE_0 = 40, // texture size of channel 0's kind, and of every record kind
    CHANNEL_SIZE_1 = 20,
    SEMI_KIND_FIRST = 9,
    COLOUR = 128,
    TEXTURE_4BIT = 0,
    START_SEQUENCES_0 = 1,
    START_SEQUENCES_1 = 4,
    COMMAND_SEQUENCE_0 = 2,
    COMMAND_SEQUENCE_1 = 5,
};
enum : uint32_t { COMMAND_SOUND = 0xA40006 };

void step(wstag780_floor_channel& c, const wstag_tables& t) {
    // The -1 that the start state puts in last differs from the first sequence, so the first step
    // takes this path too.
    if (c.sequence != c.last) {
        c.last = c.sequence;
        c.index = c.frame = c.remaining = 0;
    }
    // With no list for the sequence, frame stays 0 after a change, so the channel shows texture
    // record 0.
    if (c.sequence < 0 || c.sequence >= WSTAG_PAIR_LISTS_MOST || !t.pair_lists[c.sequence]) return;
    frame_list_state s = {(int16_t)c.index, (int16_t)c.remaining};
    c.frame = frame_list_step_pairs(&s, t.pair_lists[c.sequence], t.pair_list_counts[c.sequence]);
    c.index = s.index;
    c.remaining = s.remaining;
}

void draw(const wstag780_floor* f, const wstag_tables& t) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer || !t.floor_quads || !t.floor_textures) return;
    ot_tag* entry = layer->ot_entry(layer, WSTAG780_FLOOR_OT_ENTRY);
    int32_t pos[2];
    layer->get_pos(layer, pos);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* q = (poly_ft4_packet*)packet;
    // q also advances past a skipped quadrilateral, so quadrilateral n is built in packet slot n.
    for (int32_t n = 0; n < t.floor_quad_count && n < WSTAG780_FLOOR_QUADS; n++, q++) {
        const wstag_floor_quad& quad = t.floor_quads[n];
        const int32_t k = quad.kind;
        const bool channel = k >= 0 && k < WSTAG_FLOOR_CHANNEL_KINDS;
        // Kinds below the channel count take the channel's current frame as their record; other
        // kinds are record numbers themselves.
        const int32_t record = channel ? f->channels[k].frame : k;
        const int32_t size = k == 1 ? CHANNEL_SIZE_1 : CHANNEL_SIZE_0;
        if (record < 0 || record >= t.floor_texture_count) continue;
        const wstag_floor_texture& tex = t.floor_textures[record];
        prim_set_poly_ft4(q);
        prim_set_semitrans(q, k >= SEMI_KIND_FIRST);
        q->r = q->g = q->b = COLOUR;
        int16_t* corners[4][2] = {{&q->x0, &q->y0}, {&q->x1, &q->y1}, {&q->x2, &q->y2}, {&q->x3, &q->y3}};
        for (int32_t c = 0; c < 4; c++) {
            *corners[c][0] = (int16_t)(quad.corners[c][0] - pos[0]);
            *corners[c][1] = (int16_t)(quad.corners[c][1] - pos[1]);
        }
        // Texture corners are bytes: a sum past 255 wraps.
        q->u0 = q->u2 = (uint8_t)tex.u;
        q->u1 = q->u3 = (uint8_t)(tex.u + size);
        q->v0 = q->v1 = (uint8_t)tex.v;
        q->v2 = q->v3 = (uint8_t)(tex.v + size);
        q->tpage = gpu_tpage_word(TEXTURE_4BIT, 0, tex.image_x, tex.image_y);
        q->clut = gpu_clut_word(tex.palette_x, tex.palette_y);
        ot_add_prim(entry, q);
    }
    // Reserves all 40 packets, however many were built.
    gfx_module.gfx_set_packet_ptr(packet + WSTAG780_FLOOR_QUADS * sizeof(poly_ft4_packet));
}

} // namespace

void wstag780_floor_task(task_object* task, void*) {
    auto* f = (wstag780_floor*)task;
    const wstag_tables& t = *wstag_current()->data;
    switch (task->state) {
    case TASK_STATE_START:
        // Assigns the channels whole, so a command handled before this state is overwritten.
        f->channels[0] = {START_SEQUENCES_0, -1, 0, 0, 0};
        f->channels[1] = {START_SEQUENCES_1, -1, 0, 0, 0};
        task->next_state(task);
        break;
    case 1:
        for (wstag780_floor_channel& c : f->channels) step(c, t);
        draw(f, t);
        break;
    default: break;
    }
}

task_object* wstag780_floor_new(int32_t id) {
    return task_create_registered(wstag780_floor_task, WSTAG780_FLOOR_BYTES, 0, id);
}

void wstag780_floor_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG780_FLOOR_CODE) return;
    auto* f = (wstag780_floor*)task;
    // Repeating the command replays the sound, but channels already on these sequences run on
    // without a restart.
    f->channels[0].sequence = COMMAND_SEQUENCE_0;
    f->channels[1].sequence = COMMAND_SEQUENCE_1;
    sound_module.sound_play(COMMAND_SOUND);
}
