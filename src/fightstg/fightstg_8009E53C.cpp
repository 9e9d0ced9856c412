// The battle overlay's screen services: point projection through the scene's view and the
// shaded and dark quads that the battle's effects lay over a layer.
#include "src/fightstg/fightstg_8009E53C.h"

#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/message.h"

namespace {

// Projects scene points for the battle's effects and draws their quads, both reached through
// battle_clock_funcs. A projection loads the view matrix into the geometry engine and scales the
// depth to the layer's table. A quad is built at the frame's packet pointer, linked into the
// layer's first entry, and the pointer is then moved past it.
enum : int32_t {
    DEPTH_BITS = 16, // the projected depth's range, as a layer of 16 bits would take it whole
    SUBTRACT = 2,    // semi-transparency: background minus foreground
    MODE_PAGE_X = 320,
};

} // namespace

GAME_DATA(fightstg) battle_clock_funcs_record battle_clock_funcs = {
    battle_clock_tick, battle_clock_set_mode, battle_project_point, battle_draw_shaded_quad, battle_draw_dark_quad,
};

void battle_project_point(gfx_layer* layer, const int16_t* point, int16_t* out) {
    int32_t bits = layer->get_class(layer);
    gte_matrix local;
    gte_matrix identity;
    memcpy(&identity, message_identity_matrix, sizeof identity);
    // Composing with the identity leaves the view transform alone, so the point is taken in scene
    // coordinates.
    gte_comp_matrix(&GsWSMATRIX, &identity, &local);
    gte_set_rot_matrix(&local);
    gte_set_trans_matrix(&local);
    gte_svector v = {point[0], point[1], point[2], 0};
    int32_t sxy = 0;
    int32_t interpolation = 0;
    int32_t flag = 0;
    int32_t quarter_depth = gte_rot_trans_pers(&v, &sxy, &interpolation, &flag);
    out[0] = (int16_t)sxy;
    out[1] = (int16_t)(sxy >> 16);
    // The call returns a quarter of the screen depth. A layer of 14 bits shifts it by 2, so 4000
    // becomes 1000.
    out[2] = (int16_t)(quarter_depth >> (DEPTH_BITS - bits));
}

void battle_draw_quad(int32_t key, int32_t, const int16_t* corners, const uint32_t* colours, int32_t dark) {
    gfx_layer* layer = gfx_module.gfx_find_layer(key);
    // Leaves before any packet memory is taken.
    if (!layer) return;
    ot_tag* entry = &layer->ot_current(layer)[0];
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* quad = (poly_g4_packet*)packet;
    prim_set_poly_g4(quad);
    prim_set_semitrans(quad, dark);
    uint32_t* words = (uint32_t*)quad;
    for (int32_t n = 0; n < 4; n++) {
        uint32_t colour = colours[n];
        // The top byte of the first colour word is the packet's command code, so the caller's byte
        // there is replaced. The code is read after prim_set_semitrans, which changes it.
        if (n == 0) colour = (colour & 0xFFFFFF) | (uint32_t)quad->code << 24;
        words[1 + 2 * n] = colour;
        memcpy(&words[2 + 2 * n], &corners[2 * n], 4);
    }
    ot_add_prim(entry, quad);
    packet += BATTLE_QUAD_BYTES;
    if (dark) {
        // Linked after the quad, so the walk meets the mode first.
        auto* mode = (draw_mode_packet*)packet;
        // An untextured quad carries no blending mode of its own, so this packet has to set
        // subtraction.
        prim_set_draw_mode(mode, 0, 1, gpu_tpage_word(0, SUBTRACT, MODE_PAGE_X, 0), nullptr);
        ot_add_prim(entry, mode);
        packet += sizeof(draw_mode_packet);
    }
    // Stored last, so the next packet starts behind both primitives.
    gfx_module.gfx_set_packet_ptr(packet);
}

void battle_draw_shaded_quad(int32_t key, int32_t depth, const int16_t* corners, const uint32_t* colours) {
    battle_draw_quad(key, depth, corners, colours, 0);
}

void battle_draw_dark_quad(int32_t key, int32_t depth, const int16_t* corners, const uint32_t* colours) {
    battle_draw_quad(key, depth, corners, colours, 1);
}
