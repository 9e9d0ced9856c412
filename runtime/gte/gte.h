// The geometry engine (the console's GTE): two banks of 32 registers and its commands, in exact
// integer hardware arithmetic. Not the library functions built on it (runtime/psyq/gte_lib.h).
#pragma once
#include <cstdint>

struct state_stream;

// Writes data register reg (modulo 32) by the hardware's extension rules.
void gte_mtc2(uint32_t reg, uint32_t value);
// Reads data register reg (IRGB and ORGB packed from IR1-IR3, SXYP as SXY2).
uint32_t gte_mfc2(uint32_t reg);
// Stores data register reg at destination (a console SWC2).
void gte_swc2(void* destination, uint32_t reg);
void gte_ctc2(uint32_t reg, uint32_t value);
// Reads control register reg (H sign-extended, FLAG with its summary bit 31).
uint32_t gte_cfc2(uint32_t reg);
// Runs the command of a COP2 instruction's 25-bit command word.
void gte_command(uint32_t command);
void gte_reset();
void gte_state_register(state_stream* s);

enum gte_data_reg : uint32_t {
    GTE_VXY0 = 0, GTE_VZ0 = 1, GTE_VXY1 = 2, GTE_VZ1 = 3, GTE_VXY2 = 4, GTE_VZ2 = 5,
    GTE_RGBC = 6, GTE_OTZ = 7, GTE_IR0 = 8, GTE_IR1 = 9, GTE_IR2 = 10, GTE_IR3 = 11,
    GTE_SXY0 = 12, GTE_SXY1 = 13, GTE_SXY2 = 14, GTE_SXYP = 15,
    GTE_SZ0 = 16, GTE_SZ1 = 17, GTE_SZ2 = 18, GTE_SZ3 = 19,
    GTE_RGB0 = 20, GTE_RGB1 = 21, GTE_RGB2 = 22, GTE_RES1 = 23,
    GTE_MAC0 = 24, GTE_MAC1 = 25, GTE_MAC2 = 26, GTE_MAC3 = 27,
    GTE_IRGB = 28, GTE_ORGB = 29, GTE_LZCS = 30, GTE_LZCR = 31,
};

enum gte_control_reg : uint32_t {
    GTE_RT = 0, GTE_TRX = 5, GTE_TRY = 6, GTE_TRZ = 7,
    GTE_LLM = 8, GTE_RBK = 13, GTE_GBK = 14, GTE_BBK = 15,
    GTE_LCM = 16, GTE_RFC = 21, GTE_GFC = 22, GTE_BFC = 23,
    GTE_OFX = 24, GTE_OFY = 25, GTE_H = 26, GTE_DQA = 27, GTE_DQB = 28,
    GTE_ZSF3 = 29, GTE_ZSF4 = 30, GTE_FLAG = 31,
};

// FLAG bits.
enum : uint32_t {
    GTE_FLAG_IR0 = 1u << 12,
    GTE_FLAG_SY2 = 1u << 13,
    GTE_FLAG_SX2 = 1u << 14,
    GTE_FLAG_MAC0_NEG = 1u << 15,
    GTE_FLAG_MAC0_POS = 1u << 16,
    GTE_FLAG_DIVIDE = 1u << 17,
    GTE_FLAG_SZ3_OTZ = 1u << 18,
    GTE_FLAG_ERROR = 1u << 31,
    GTE_FLAG_ERROR_BITS = 0x7F87E000,
    GTE_FLAG_STORED = 0x7FFFF000,
};
// Per-vector-component FLAG bits, n = 1..3.
constexpr uint32_t gte_flag_mac_pos(int n) { return 1u << (31 - n); }
constexpr uint32_t gte_flag_mac_neg(int n) { return 1u << (28 - n); }
constexpr uint32_t gte_flag_ir(int n) { return 1u << (25 - n); }
constexpr uint32_t gte_flag_colour(int n) { return 1u << (22 - n); }

// Command word fields.
enum : uint32_t {
    GTE_SF = 1u << 19,
    GTE_LM = 1u << 10,
};

// The two banks as saved ("gte_d", "gte_c").
extern uint32_t gte_d[32];
extern uint32_t gte_c[32];

// The unsigned Newton-Raphson reciprocal table of the perspective division (257 entries).
const uint8_t* gte_division_table();
