// The geometry library's vertex helpers: rotation and translation, perspective, back-face
// clipping and average depth of vertices, and the lighting of normals, all through the GTE.
// Screen words and colours are stored with SWC2, so the sub-pixel store sees them.
#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"

namespace {

// Each helper loads its vertices or normals into the GTE's input registers, issues a command and
// reads the results out of the registers that command leaves behind. The matrices, offsets and
// scale factors must already be in the GTE's control registers. Screen words, depths and colours
// sit in short FIFOs, and each command rewrites FLAG. So the order of stores, flag reads and
// further commands matters throughout.
enum : uint32_t {
    RTPS = 0x180001,
    RTPT = 0x280030,
    NCLIP = 0x1400006,
    AVSZ3 = 0x158002D,
    AVSZ4 = 0x168002E,
    MVMVA_RT_V0_TR = 0x480012, // sf = 1: RT x V0 + TR
    NCCS = 0x108041B,
    NCCT = 0x118043F, // sf = 1, lm = 1
};

// Slots 0 to 2 fill data registers 0 to 5, two to a vertex. The casts to uint16_t stop a negative
// x from smearing its sign over y: x = -1, y = 2 packs as 0x0002FFFF.
void load(uint32_t slot, const gte_svector* v) {
    gte_mtc2(2 * slot, (uint32_t)(uint16_t)v->x | (uint32_t)(uint16_t)v->y << 16);
    gte_mtc2(2 * slot + 1, (uint32_t)v->z);
}

// The top byte is no colour, but the GTE carries it unchanged into the result, so it must be
// packed too.
uint32_t colour_word(const gte_cvector* c) {
    return c->r | (uint32_t)c->g << 8 | (uint32_t)c->b << 16 | (uint32_t)c->cd << 24;
}

// Bit 31 of FLAG sums up the error bits, so a negative value means that the last command hit an
// error.
int32_t flag() { return (int32_t)gte_cfc2(GTE_FLAG); }

// SZ3 holds the depth of the vertex projected last, 0 to 65535, so the result is 0 to 16383.
int32_t sz3_quarter() { return (int32_t)(gte_mfc2(GTE_SZ3) >> 2); }

void rtpt(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2) {
    load(0, v0);
    load(1, v1);
    load(2, v2);
    gte_command(RTPT);
}

// Must run before another RTPS, which would push the first vertex out of the FIFO.
void store_three(int32_t* sxy0, int32_t* sxy1, int32_t* sxy2) {
    gte_swc2(sxy0, GTE_SXY0);
    gte_swc2(sxy1, GTE_SXY1);
    gte_swc2(sxy2, GTE_SXY2);
}

// After a front-facing RTPT: the fourth vertex's RTPS, its screen word and depth cue, and its
// FLAG added to the caller's.
void project_fourth(const gte_svector* v3, int32_t* sxy3, int32_t* p, int32_t* f) {
    // RTPS reads only V0, hence slot 0. Its push leaves the depths of all four vertices in SZ0 to
    // SZ3, as AVSZ4 needs.
    load(0, v3);
    gte_command(RTPS);
    gte_swc2(sxy3, GTE_SXY2);
    gte_swc2(p, GTE_IR0);
    *f |= flag();
}

} // namespace

gte_lvector* gte_rot_trans(const gte_svector* v, gte_lvector* out, int32_t* f) {
    load(0, v);
    gte_command(MVMVA_RT_V0_TR);
    // MAC1 to MAC3 are read instead of IR1 to IR3, which saturate at 16 bits and would clip
    // distant points.
    out->x = (int32_t)gte_mfc2(GTE_MAC1);
    out->y = (int32_t)gte_mfc2(GTE_MAC2);
    out->z = (int32_t)gte_mfc2(GTE_MAC3);
    *f = flag();
    return out;
}

int32_t gte_rot_trans_pers(const gte_svector* v, int32_t* sxy, int32_t* p, int32_t* f) {
    load(0, v);
    gte_command(RTPS);
    gte_swc2(sxy, GTE_SXY2);
    gte_swc2(p, GTE_IR0);
    *f = flag();
    return sz3_quarter();
}

int32_t gte_rot_trans_pers3(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* sxy0,
                            int32_t* sxy1, int32_t* sxy2, int32_t* p, int32_t* f) {
    rtpt(v0, v1, v2);
    store_three(sxy0, sxy1, sxy2);
    // IR0 holds the depth cue of the third vertex alone, while FLAG covers all three.
    gte_swc2(p, GTE_IR0);
    *f = flag();
    return sz3_quarter();
}

void gte_rtp4_core(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, const gte_svector* v3,
                   int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3, int32_t* p, int32_t* f) {
    rtpt(v0, v1, v2);
    store_three(sxy0, sxy1, sxy2);
    *f = flag();
    // This ORs into *f, so *f must already hold the flags of the first three.
    project_fourth(v3, sxy3, p, f);
}

int32_t gte_rot_trans_pers4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2,
                            const gte_svector* v3, int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3,
                            int32_t* p, int32_t* f) {
    gte_rtp4_core(v0, v1, v2, v3, sxy0, sxy1, sxy2, sxy3, p, f);
    return sz3_quarter();
}

int32_t gte_rot_average4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, const gte_svector* v3,
                         int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3, int32_t* p, int32_t* f) {
    gte_rtp4_core(v0, v1, v2, v3, sxy0, sxy1, sxy2, sxy3, p, f);
    // Scales the sum of the four depths by ZSF4 / 4096: with ZSF4 = 256, four depths of 1000 give
    // 250. *f was read earlier and leaves this step out.
    gte_command(AVSZ4);
    return (int32_t)gte_mfc2(GTE_OTZ);
}

int32_t gte_rtpt_nclip_core(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* f) {
    rtpt(v0, v1, v2);
    *f = flag();
    gte_command(NCLIP);
    // NCLIP sets FLAG to its own bits: the perspective step's are kept beside them.
    *f |= flag();
    // Twice the signed area of the screen triangle: (0,0), (10,0), (0,10) gives 100, and swapping
    // two vertices gives -100. NCLIP pushes nothing, so callers can still store the screen words
    // afterwards.
    return (int32_t)gte_mfc2(GTE_MAC0);
}

int32_t gte_rot_nclip3(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* sxy0,
                       int32_t* sxy1, int32_t* sxy2, int32_t* p, int32_t* otz, int32_t* f) {
    const int32_t mac0 = gte_rtpt_nclip_core(v0, v1, v2, f);
    // For a back-facing or edge-on triangle only *f has been written; the other outputs keep their
    // old contents.
    if (mac0 <= 0) return mac0;
    store_three(sxy0, sxy1, sxy2);
    gte_swc2(p, GTE_IR0);
    *otz = sz3_quarter();
    return mac0;
}

int32_t gte_rot_average_nclip3(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* sxy0,
                               int32_t* sxy1, int32_t* sxy2, int32_t* p, int32_t* otz, int32_t* f) {
    const int32_t mac0 = gte_rtpt_nclip_core(v0, v1, v2, f);
    if (mac0 <= 0) return mac0;
    store_three(sxy0, sxy1, sxy2);
    gte_swc2(p, GTE_IR0);
    gte_command(AVSZ3);
    *otz = (int32_t)gte_mfc2(GTE_OTZ);
    return mac0;
}

int32_t gte_rot_nclip4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, const gte_svector* v3,
                       int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3, int32_t* p, int32_t* otz,
                       int32_t* f) {
    const int32_t mac0 = gte_rtpt_nclip_core(v0, v1, v2, f);
    // The first three vertices alone decide the facing, and the fourth is not projected when they
    // fail.
    if (mac0 <= 0) return mac0;
    store_three(sxy0, sxy1, sxy2);
    project_fourth(v3, sxy3, p, f);
    *otz = sz3_quarter();
    return mac0;
}

int32_t gte_rot_average_nclip4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2,
                               const gte_svector* v3, int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3,
                               int32_t* p, int32_t* otz, int32_t* f) {
    const int32_t mac0 = gte_rtpt_nclip_core(v0, v1, v2, f);
    if (mac0 <= 0) return mac0;
    store_three(sxy0, sxy1, sxy2);
    project_fourth(v3, sxy3, p, f);
    // Has to follow project_fourth, or SZ0 to SZ3 would not yet hold the four vertices' depths.
    gte_command(AVSZ4);
    *otz = (int32_t)gte_mfc2(GTE_OTZ);
    return mac0;
}

void gte_normal_color_col(const gte_svector* normal, const gte_cvector* colour, gte_cvector* out) {
    load(0, normal);
    gte_mtc2(GTE_RGBC, colour_word(colour));
    gte_command(NCCS);
    // Stores all four bytes, so out->cd receives the cd of the input colour.
    gte_swc2(out, GTE_RGB2);
}

void gte_normal_color_col3(const gte_svector* n0, const gte_svector* n1, const gte_svector* n2,
                           const gte_cvector* colour, gte_cvector* out0, gte_cvector* out1, gte_cvector* out2) {
    load(0, n0);
    load(1, n1);
    load(2, n2);
    // One colour serves all three normals; the results queue in their order, RGB0 for n0 up to
    // RGB2 for n2.
    gte_mtc2(GTE_RGBC, colour_word(colour));
    gte_command(NCCT);
    gte_swc2(out0, GTE_RGB0);
    gte_swc2(out1, GTE_RGB1);
    gte_swc2(out2, GTE_RGB2);
}
