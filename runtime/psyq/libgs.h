// The 3-D library: graphics set-up, projection, flat lights, the view, coordinate systems,
// TIM headers, and the sorting of TMD models into ordering tables through GsFCALL4.
#pragma once
#include <cstdint>

#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgpu_types.h"

struct state_stream;

// A coordinate system; flg 0 marks it changed, else the counter value of its workm.
struct gs_coordinate {
    uint32_t flg;
    gte_matrix coord; // local to the parent
    gte_matrix workm; // local to the scene
    void* param;
    gs_coordinate* super;
    gs_coordinate* sub;
};

struct gs_ref_view {
    int32_t vpx, vpy, vpz;
    int32_t vrx, vry, vrz;
    int32_t rz;
    gs_coordinate* super;
};

struct gs_flat_light {
    int32_t vx, vy, vz;
    uint8_t r, g, b;
};

struct gs_image {
    uint32_t pmode;
    int16_t px, py;
    uint16_t pw, ph;
    uint32_t* pixel;
    int16_t cx, cy;
    uint16_t cw, ch;
    uint32_t* clut;
};

// An object record of a TMD model: offsets count from the record once mapped.
struct tmd_object {
    uint32_t vert_top, n_vert, normal_top, n_normal, primitive_top, n_primitive;
    int32_t scale;
};

struct gs_object {
    uint32_t attribute;
    gs_coordinate* coord;
    tmd_object* model;
    uint32_t id;
};

// An ordering table as the 3-D library sees it.
struct gs_ot {
    uint32_t length;
    ot_tag* org;
    uint32_t offset;
    uint32_t point;
    ot_tag* tag;
};

// A TMD primitive handler (gs_tmd.h): sorts count primitives of one run, returns the next packet.
typedef uint8_t* (*gs_tmd_handler)(uint32_t* run, const int16_t* vertices, const int16_t* normals, uint8_t* packet,
                                   int32_t count, int32_t shift, gs_ot* ot, uint32_t* scratch);

enum : uint32_t {
    GS_FCALL4_ENTRIES = 76,
    GS_COORD_CHAIN = 100,
    GS_ATTR_DISPLAY_OFF = 1u << 31,
    GS_ATTR_SEMI = 1u << 30,
    GS_ATTR_LIGHT_OFF = 1u << 6,
    GS_ATTR_OWN_FOG = 1u << 5,
    GS_ATTR_FOG = 1u << 3,
};

// The library record, saved as "psyq_gs".
struct psyq_gs_record {
    uint32_t projection;
    uint32_t light_mode;
    uint16_t res_x, res_y, interlace, dither;
    uint16_t vram_mode;
    uint16_t pad0;
    uint32_t pad1;
    gs_coordinate* coord_chain[GS_COORD_CHAIN];
    disp_env disp;
    draw_env draw;
    uint16_t res_copy[2];
    uint16_t centre_x, centre_y;
    uint16_t origin_x[2], origin_y[2];
    uint16_t buffer;
    uint16_t offset_mode;   // interlace bit 2: the GPU applies the drawing offset
    uint32_t geom_offset;   // x | y << 16 given to SetGeomOffset
    uint32_t sort_semi;     // the sorted object's semi-transparency (attribute bit 30)
    uint8_t sort_work[36];
};
static_assert(sizeof(psyq_gs_record) == 1000, "the psyq_gs block is 1000 bytes");

extern gte_matrix GsIDMATRIX, GsWSMATRIX, GsLIGHTWSMATRIX;
extern gte_matrix gs_light_colour;  // "D_80081318"
extern gte_matrix gs_view_copy;     // "D_80081338"
extern gte_matrix gs_aspect;        // "D_80081398"
extern uint32_t gs_coord_counter;   // "D_800812D8"
extern uint8_t* GsOUT_PACKET_P;
extern gs_tmd_handler GsFCALL4[GS_FCALL4_ENTRIES];
extern psyq_gs_record psyq_gs;

void GsInitGraph(uint16_t x, uint16_t y, uint16_t intl, uint16_t dither, uint16_t vram);
void GsInit3D();
void GsSetProjection(int32_t h);
int32_t GsSetFlatLight(int32_t id, const gs_flat_light* light);
void GsSetLightMode(int32_t mode);
int32_t GsSetRefView2(const gs_ref_view* view);
void GsGetTimInfo(const uint32_t* tim, gs_image* out);
void GsSetAmbient(int32_t r, int32_t g, int32_t b);
void GsInitCoordinate2(gs_coordinate* super, gs_coordinate* base);
void gs_get_lw(gs_coordinate* coord, gte_matrix* out);
void gs_get_ls(gs_coordinate* coord, gte_matrix* out);
void gs_get_lws(gs_coordinate* coord, gte_matrix* scene, gte_matrix* screen);
void gs_mul_coord(gte_matrix* m, const gte_matrix* other);
void gs_set_ls_matrix(const gte_matrix* m);
void gs_set_light_matrix(const gte_matrix* m);
void gs_set_work_base(void* base);
void* gs_get_work_base();
void GsMapModelingData(uint32_t* model);
void GsSwapDispBuff();
void GsLinkObject4(uint32_t* model_table, gs_object* object, int32_t n);
// Returns null when the object was left for a primitive it cannot sort.
uint8_t* GsSortObject4(gs_object* object, gs_ot* table, int32_t shift, uint32_t* scratch);
void psyq_gs_reset();
void psyq_gs_state_register(state_stream* s);

// Subdivision handlers: the run ends as an unimplemented part.
void GsTMDdivTF3NL();
void GsTMDdivTG3NL();
void GsTMDdivTF4L();
void GsTMDdivTF4NL();
void GsTMDdivTG4NL();
void GsTMDdivTNF3();
void GsTMDdivTNG3();
void GsTMDdivTNF4();
void GsTMDdivTNG4();
