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

// The console library's csqrt and catan: their symbols are "csqrt" and "catan", exported in
// the program's dynamic symbol table (C++ names differ from the C library's complex functions).
// Square root of a 20.12 value, in 20.12.
int32_t gte_csqrt(int32_t v) __asm__("csqrt") __attribute__((visibility("default")));
// Arctangent of a 4.12 value, in 4096 units per turn.
int32_t gte_catan(int32_t v) __asm__("catan") __attribute__((visibility("default")));
