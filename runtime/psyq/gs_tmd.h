// The 3-D library's TMD primitive handlers, which a program stores in GsFCALL4: each projects,
// clips, lights and links the packets of one run. Not the walk over the runs (gs_sort.cpp).
#pragma once
#include <cstdint>

#include "runtime/psyq/libgs.h"

// Each sorts count primitives of a run of the record layout it is named for and returns the
// packet pointer past the packets it wrote.
// Triangles: lit flat, lit gouraud (records with normals).
uint8_t* gs_tmd_f3_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_g3_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
// Textured triangles with a normal: lit from a grey base, or unlit grey.
uint8_t* gs_tmd_ft3_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_ft3_flat(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_gt3_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
// Textured triangles without normals: raw texture, or the record's colours.
uint8_t* gs_tmd_ft3_raw(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_ft3_colour(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_gt3_colour(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
// Quads: lit flat; the record's colour from a record with a normal (colour) or without (colour2).
uint8_t* gs_tmd_f4_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_f4_colour(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_f4_colour2(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_g4_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
// Textured quads, as the textured triangles.
uint8_t* gs_tmd_ft4_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_ft4_flat(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_gt4_lit(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_ft4_raw(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_ft4_colour(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
uint8_t* gs_tmd_gt4_colour(uint32_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t, gs_ot*, uint32_t*);
