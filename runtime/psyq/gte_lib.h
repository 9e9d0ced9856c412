// The geometry library: sine table, rotation matrices, matrix products and square roots,
// the GTE's control-register setters and the 20-entry matrix stack. Works through the GTE
// (runtime/gte/gte.h), whose registers change as a side effect as on the console.
#pragma once
#include <cstdint>

struct state_stream;

// 3 x 3 rotation in 4.12 fixed point, then a translation; 32 bytes as the game lays it out.
struct gte_matrix {
    int16_t m[3][3];
    int16_t pad;
    int32_t t[3];
};
static_assert(sizeof(gte_matrix) == 32, "gte_matrix is 32 bytes");

struct gte_svector {
    int16_t x, y, z, pad;
};

struct gte_lvector {
    int32_t x, y, z;
};

// A colour and the primitive code byte, as RGBC holds them.
struct gte_cvector {
    uint8_t r, g, b, cd;
};

enum : uint32_t { GTE_MATRIX_STACK_DEPTH = 20 };

void InitGeom();
void SetGeomOffset(int32_t x, int32_t y);
void SetGeomScreen(int32_t h);
void SetBackColor(int32_t r, int32_t g, int32_t b);
void SetFarColor(int32_t r, int32_t g, int32_t b);
void SetColorMatrix(const gte_matrix* m);
void gte_set_rot_matrix(const gte_matrix* m);
void gte_set_light_matrix(const gte_matrix* m);
void gte_set_trans_matrix(const gte_matrix* m);
gte_matrix* gte_trans_matrix(gte_matrix* m, const gte_lvector* v);

void PushMatrix();
void PopMatrix();
void psyq_gte_reset();
void psyq_gte_state_register(state_stream* s);

int32_t gte_sin(int32_t angle);
int32_t gte_cos(int32_t angle);
int32_t gte_square_root(int32_t v);
// Angle in 4096 units per turn, -2048..2048, of the vector (x, y); 0 for (0, 0).
int32_t gte_atan2(int32_t y, int32_t x);

gte_matrix* gte_rot_matrix(const gte_svector* angles, gte_matrix* out);
gte_matrix* gte_rot_matrix_alt(const gte_svector* angles, gte_matrix* out);
gte_matrix* gte_scale_matrix(gte_matrix* m, const gte_lvector* v);
gte_svector* gte_apply_rot_vector(const gte_matrix* m, const gte_svector* v, gte_svector* out);
gte_matrix* gte_mul_matrix(gte_matrix* a, const gte_matrix* b);
gte_matrix* gte_mul_matrix_left(const gte_matrix* a, gte_matrix* b);
gte_matrix* gte_mul_matrix0(const gte_matrix* a, const gte_matrix* b, gte_matrix* out);
gte_matrix* gte_comp_matrix(const gte_matrix* a, const gte_matrix* b, gte_matrix* out);
gte_lvector* gte_apply_matrix_lv(const gte_matrix* m, const gte_lvector* v, gte_lvector* out);
gte_matrix* gte_transpose_matrix(const gte_matrix* a, gte_matrix* out);
// Rx x Ry x Rz and Ry x Rx x Rz in plain integer products (>> 12); no GTE register changes.
gte_matrix* gte_rot_matrix_xyz(const gte_svector* angles, gte_matrix* out);
gte_matrix* gte_rot_matrix_yxz_int(const gte_svector* angles, gte_matrix* out);
// Normalises v in place to length 4096; its components are taken as 16-bit, as IR holds them.
void gte_normalize_vector(gte_lvector* v);
gte_lvector* gte_vector_normal(const gte_lvector* v, gte_lvector* out);
// out's rotation = m's rows made orthonormal: row 0 kept in direction, row 2 = row 0 x row 1,
// row 1 = row 2 x row 0. Changes RT (its diagonal holds the outer products' left side).
gte_matrix* gte_matrix_normal(const gte_matrix* m, gte_matrix* out);

// Vertex helpers (the GTE's RT, TR, H and offsets as set). Screen words, depth cues (IR0) and
// colours are stored with SWC2; f receives FLAG (with bit 31); the perspective functions
// return SZ3 >> 2, the average functions OTZ, the clipping functions MAC0 (> 0: facing the
// viewer; only then are their screen words, depth cue and depth stored).
gte_lvector* gte_rot_trans(const gte_svector* v, gte_lvector* out, int32_t* f);
int32_t gte_rot_trans_pers(const gte_svector* v, int32_t* sxy, int32_t* p, int32_t* f);
int32_t gte_rot_trans_pers3(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* sxy0,
                            int32_t* sxy1, int32_t* sxy2, int32_t* p, int32_t* f);
// RTPT of v0-v2 and RTPS of v3: four screen words, v3's depth cue, FLAG of both.
void gte_rtp4_core(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, const gte_svector* v3,
                   int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3, int32_t* p, int32_t* f);
int32_t gte_rot_trans_pers4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2,
                            const gte_svector* v3, int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3,
                            int32_t* p, int32_t* f);
int32_t gte_rot_average4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, const gte_svector* v3,
                         int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3, int32_t* p, int32_t* f);
// RTPT and NCLIP; f gets the perspective step's FLAG and then NCLIP's bits as well.
int32_t gte_rtpt_nclip_core(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* f);
int32_t gte_rot_nclip3(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* sxy0,
                       int32_t* sxy1, int32_t* sxy2, int32_t* p, int32_t* otz, int32_t* f);
int32_t gte_rot_average_nclip3(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, int32_t* sxy0,
                               int32_t* sxy1, int32_t* sxy2, int32_t* p, int32_t* otz, int32_t* f);
int32_t gte_rot_nclip4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2, const gte_svector* v3,
                       int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3, int32_t* p, int32_t* otz,
                       int32_t* f);
int32_t gte_rot_average_nclip4(const gte_svector* v0, const gte_svector* v1, const gte_svector* v2,
                               const gte_svector* v3, int32_t* sxy0, int32_t* sxy1, int32_t* sxy2, int32_t* sxy3,
                               int32_t* p, int32_t* otz, int32_t* f);
// NCCS of one normal, NCCT of three, with the GTE's light matrices; out = the lit colours.
void gte_normal_color_col(const gte_svector* normal, const gte_cvector* colour, gte_cvector* out);
void gte_normal_color_col3(const gte_svector* n0, const gte_svector* n1, const gte_svector* n2,
                           const gte_cvector* colour, gte_cvector* out0, gte_cvector* out1, gte_cvector* out2);

// The console library's csqrt and catan: their symbols are "csqrt" and "catan", exported in
// the program's dynamic symbol table (C++ names differ from the C library's complex functions).
// Square root of a 20.12 value, in 20.12, truncated: the largest r with r² <= v x 4096
// (0 for v <= 0).
int32_t gte_csqrt(int32_t v) __asm__("csqrt") __attribute__((visibility("default")));
// Arctangent of a 4.12 value, in 4096 units per turn.
int32_t gte_catan(int32_t v) __asm__("catan") __attribute__((visibility("default")));
