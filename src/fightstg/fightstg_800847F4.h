// The steps of drawing a battle model part: the visibility test, the projection and the lighting
// of its lists, and the writing of one face of its command stream as a shaded or a flat
// textured primitive.
#pragma once
#include <cstdint>

#include "runtime/psyq/ordering_table.h"
#include "src/fightstg/battle_model.h"
#include "src/main/gfx.h"

// What the commands before a face have set.
struct battle_model_stream_state {
    int32_t quads, textured, normals, shaded, semi, semi_mode;
    uint16_t tpage, clut;
    uint8_t u, v;
    uint32_t colour[4];
};

// One face as read from the stream.
struct battle_model_face {
    int32_t corners;
    uint8_t vertex[4];
    uint8_t normal[4];
    uint8_t uv[4][2];
};

// Whether any of the part's nine bounding points falls within the layer's drawing area
// widened by a margin (always, for a part drawn whatever its bounds).
bool battle_model_visible(const battle_model_part* part, const gfx_layer* layer);
// Fills the part's screen positions and ordering-table depths from its vertices.
void battle_model_project(battle_model_part* part, const gfx_layer* layer);
// Fills the part's lit colours from its normals.
void battle_model_light(battle_model_part* part);
// Writes one face at packet, linked into entry; → the packet past it.
uint8_t* battle_model_emit_shaded(uint8_t* packet, const battle_model_part* part, const battle_model_stream_state& st,
                                  const battle_model_face& f, ot_tag* entry);
uint8_t* battle_model_emit_flat(uint8_t* packet, const battle_model_part* part, const battle_model_stream_state& st,
                                const battle_model_face& f, ot_tag* entry);
