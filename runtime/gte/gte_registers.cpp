// The GTE's two register banks: the hardware's read and write extension rules, the division
// table, reset and the state blocks. The commands live in gte_commands.cpp.
#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/gte/gte.h"
#include "runtime/gte/subpixel_store.h"

// The power-on state is gte_reset's: every register 0 but LZCR, which counts the 32 equal
// leading bits of LZCS = 0.
static_assert(GTE_LZCR == 31);
uint32_t gte_d[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32};
uint32_t gte_c[32];

namespace {

// 257 entries, because divide's index for a normalised divisor reaches 256.
uint8_t division_table[257];
bool division_table_built;

uint32_t sign_extend_16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)v; }

// Leading bits equal to bit 31, 1..32.
uint32_t leading_sign_bits(uint32_t v) {
    // The XOR turns leading ones into leading zeros, so one count serves both signs: 0xFFFF0000
    // becomes 0x0000FFFF and gives 16. Both 0 and 0xFFFFFFFF become 0, handled apart because
    // __builtin_clz(0) is undefined.
    const uint32_t x = v ^ (uint32_t)((int32_t)v >> 31);
    return x == 0 ? 32 : (uint32_t)__builtin_clz(x);
}

// Drops seven fraction bits and clamps to 0..31, without raising a GTE flag. It reverses the << 7
// in gte_mtc2's IRGB case.
uint32_t colour_5(uint32_t ir) {
    const int32_t v = (int32_t)ir;
    if (v < 0) return 0;
    if (v > 0xFFF) return 31;
    return (uint32_t)v >> 7;
}

uint32_t orgb() {
    return colour_5(gte_d[GTE_IR3]) << 10 | colour_5(gte_d[GTE_IR2]) << 5 | colour_5(gte_d[GTE_IR1]);
}

} // namespace

const uint8_t* gte_division_table() {
    // Built on first use. Each entry is a rounded reciprocal less 0x101, which divide adds back;
    // entry 0 is 255, and entry 256 would be -1, so it is clamped to 0.
    if (!division_table_built) {
        for (int i = 0; i <= 256; i++) {
            const int v = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
            division_table[i] = (uint8_t)(v > 0 ? v : 0);
        }
        division_table_built = true;
    }
    return division_table;
}

void gte_mtc2(uint32_t reg, uint32_t value) {
    reg &= 31;
    // Tells the shadow FIFO about the write, so that a position from an earlier perspective result
    // is not taken for this value.
    if (reg >= GTE_SXY0 && reg <= GTE_SXYP && subpixel_tracking_mode()) subpixel_fifo_on_write(reg);
    switch (reg) {
    case GTE_VZ0: case GTE_VZ1: case GTE_VZ2:
    case GTE_IR0: case GTE_IR1: case GTE_IR2: case GTE_IR3:
        gte_d[reg] = sign_extend_16(value);
        break;
    case GTE_OTZ: case GTE_SZ0: case GTE_SZ1: case GTE_SZ2: case GTE_SZ3:
        gte_d[reg] = value & 0xFFFF;
        break;
    // A write here pushes the screen queue instead of filling a register of its own.
    case GTE_SXYP:
        gte_d[GTE_SXY0] = gte_d[GTE_SXY1];
        gte_d[GTE_SXY1] = gte_d[GTE_SXY2];
        gte_d[GTE_SXY2] = value;
        break;
    case GTE_IRGB:
        // Writing IRGB only spreads its three 5-bit fields over IR1 to IR3; reads rebuild the
        // packed value from them.
        gte_d[GTE_IR1] = (value & 0x1F) << 7;
        gte_d[GTE_IR2] = ((value >> 5) & 0x1F) << 7;
        gte_d[GTE_IR3] = ((value >> 10) & 0x1F) << 7;
        break;
    case GTE_ORGB:
    case GTE_LZCR:
        break;
    case GTE_LZCS:
        gte_d[GTE_LZCS] = value;
        // The count is kept current at the write, so gte_mfc2 can return LZCR straight from the
        // array.
        gte_d[GTE_LZCR] = leading_sign_bits(value);
        break;
    default:
        gte_d[reg] = value;
    }
}

uint32_t gte_mfc2(uint32_t reg) {
    reg &= 31;
    switch (reg) {
    case GTE_SXYP: return gte_d[GTE_SXY2];
    case GTE_IRGB:
    case GTE_ORGB: return orgb();
    default: return gte_d[reg];
    }
}

void gte_swc2(void* destination, uint32_t reg) {
    reg &= 31;
    const uint32_t value = gte_mfc2(reg);
    // memcpy puts no alignment demand on the destination.
    memcpy(destination, &value, sizeof value);
    if (reg >= GTE_SXY0 && reg <= GTE_SXYP && subpixel_tracking_mode())
        subpixel_record_store(destination, value, reg);
}

void gte_ctc2(uint32_t reg, uint32_t value) {
    reg &= 31;
    switch (reg) {
    case 4: case 12: case 20: case GTE_DQA: case GTE_ZSF3: case GTE_ZSF4:
        gte_c[reg] = sign_extend_16(value);
        break;
    case GTE_H: gte_c[reg] = value & 0xFFFF; break;
    case GTE_FLAG: gte_c[reg] = value & GTE_FLAG_STORED; break;
    default: gte_c[reg] = value;
    }
}

uint32_t gte_cfc2(uint32_t reg) {
    reg &= 31;
    switch (reg) {
    // The hardware reads H through a signed 16-bit path.
    case GTE_H: return sign_extend_16(gte_c[GTE_H]);
    case GTE_FLAG: {
        // The summary bit is derived on each read from the stored bits.
        const uint32_t f = gte_c[GTE_FLAG];
        return (f & GTE_FLAG_ERROR_BITS) ? f | GTE_FLAG_ERROR : f;
    }
    default: return gte_c[reg];
    }
}

void gte_reset() {
    memset(gte_d, 0, sizeof gte_d);
    memset(gte_c, 0, sizeof gte_c);
    // Restores the count that matches the LZCS just zeroed.
    gte_d[GTE_LZCR] = 32;
    subpixel_fifo_clear();
}

void gte_state_register(state_stream* s) {
    state_block(s, "gte_d", gte_d, sizeof gte_d);
    state_block(s, "gte_c", gte_c, sizeof gte_c);
    // The sub-pixel data is not part of the state blocks, so after a load it would describe the
    // memory from before.
    if (state_is_loading(s)) subpixel_reset();
}
