// The assembler's encodings: opcode in bits 26-31, then rs, rt, rd, shift amount and function,
// or a 16-bit immediate, or a 26-bit jump index.
#include "support/mips_assembler.h"

namespace mips {
namespace {

// The fields are joined without masks, so the opcode must be below 64 and a register below 32. The
// 16-bit unsigned imm keeps a negative value from spreading its sign over rs and rt: addiu(sp, sp,
// -8) gives 0x27BDFFF8.
uint32_t immediate(uint32_t opcode, reg rs, reg rt, uint16_t imm) {
    return opcode << 26 | (uint32_t)rs << 21 | (uint32_t)rt << 16 | imm;
}
// The opcode bits stay 0 and the function number picks the operation. The shift is cut to five
// bits so that it can't run into rd; a shift of 32 encodes as 0. addu(v0, a0, a1) gives
// 0x00851021.
uint32_t special(uint32_t function, reg rs, reg rt, reg rd, uint8_t shift) {
    return (uint32_t)rs << 21 | (uint32_t)rt << 16 | (uint32_t)rd << 11 | (uint32_t)(shift & 31) << 6 | function;
}
// The index counts words, so the target's low two bits are dropped, and so are its top four, which
// the CPU takes from the delay slot's address. jal(0x80010000) gives 0x0C004000.
uint32_t jump(uint32_t opcode, uint32_t target) { return opcode << 26 | ((target >> 2) & 0x3FFFFFF); }

} // namespace

uint32_t lui(reg rt, uint16_t imm) { return immediate(15, zero, rt, imm); }
uint32_t ori(reg rt, reg rs, uint16_t imm) { return immediate(13, rs, rt, imm); }
uint32_t andi(reg rt, reg rs, uint16_t imm) { return immediate(12, rs, rt, imm); }
uint32_t addiu(reg rt, reg rs, int16_t imm) { return immediate(9, rs, rt, (uint16_t)imm); }
uint32_t slti(reg rt, reg rs, int16_t imm) { return immediate(10, rs, rt, (uint16_t)imm); }
// The CPU sign-extends the immediate before it compares unsigned, so -1 stands for 0xFFFFFFFF.
uint32_t sltiu(reg rt, reg rs, int16_t imm) { return immediate(11, rs, rt, (uint16_t)imm); }
uint32_t addu(reg rd, reg rs, reg rt) { return special(0x21, rs, rt, rd, 0); }
uint32_t subu(reg rd, reg rs, reg rt) { return special(0x23, rs, rt, rd, 0); }
uint32_t slt(reg rd, reg rs, reg rt) { return special(0x2A, rs, rt, rd, 0); }
// The register to be shifted goes into rt, and rs stays 0.
uint32_t sll(reg rd, reg rt, uint8_t shift) { return special(0x00, zero, rt, rd, shift); }
uint32_t srl(reg rd, reg rt, uint8_t shift) { return special(0x02, zero, rt, rd, shift); }
uint32_t sra(reg rd, reg rt, uint8_t shift) { return special(0x03, zero, rt, rd, shift); }
uint32_t mult(reg rs, reg rt) { return special(0x18, rs, rt, zero, 0); }
uint32_t mflo(reg rd) { return special(0x12, zero, zero, rd, 0); }
// Loads and stores take their arguments in the order of assembly text, offset(base); the base is
// encoded in rs.
uint32_t lb(reg rt, int16_t offset, reg base) { return immediate(0x20, base, rt, (uint16_t)offset); }
uint32_t lh(reg rt, int16_t offset, reg base) { return immediate(0x21, base, rt, (uint16_t)offset); }
uint32_t lw(reg rt, int16_t offset, reg base) { return immediate(0x23, base, rt, (uint16_t)offset); }
uint32_t lbu(reg rt, int16_t offset, reg base) { return immediate(0x24, base, rt, (uint16_t)offset); }
uint32_t lhu(reg rt, int16_t offset, reg base) { return immediate(0x25, base, rt, (uint16_t)offset); }
uint32_t sb(reg rt, int16_t offset, reg base) { return immediate(0x28, base, rt, (uint16_t)offset); }
uint32_t sh(reg rt, int16_t offset, reg base) { return immediate(0x29, base, rt, (uint16_t)offset); }
uint32_t sw(reg rt, int16_t offset, reg base) { return immediate(0x2B, base, rt, (uint16_t)offset); }
// An offset of -1 branches to the branch itself, and 0 goes to its delay slot.
uint32_t beq(reg rs, reg rt, int16_t offset) { return immediate(4, rs, rt, (uint16_t)offset); }
uint32_t bne(reg rs, reg rt, int16_t offset) { return immediate(5, rs, rt, (uint16_t)offset); }
uint32_t blez(reg rs, int16_t offset) { return immediate(6, rs, zero, (uint16_t)offset); }
uint32_t bgtz(reg rs, int16_t offset) { return immediate(7, rs, zero, (uint16_t)offset); }
uint32_t bltz(reg rs, int16_t offset) { return immediate(1, rs, zero, (uint16_t)offset); }
// bltz and bgez share opcode 1, and the rt field tells them apart: 0 for bltz, 1 for bgez. The 1
// is that selector, not the register at.
uint32_t bgez(reg rs, int16_t offset) { return immediate(1, rs, (reg)1, (uint16_t)offset); }
uint32_t j(uint32_t target) { return jump(2, target); }
uint32_t jal(uint32_t target) { return jump(3, target); }
uint32_t jr(reg rs) { return special(0x08, rs, zero, zero, 0); }
uint32_t jalr(reg rd, reg rs) { return special(0x09, rs, zero, rd, 0); }
// The all-zero word is sll(zero, zero, 0), which changes nothing.
uint32_t nop() { return 0; }

// Adding 0x8000 carries one into the upper half when lo will be negative. For 0x80018000, hi is
// 0x8002 and lo is -32768, which add up to the address again.
uint16_t hi(uint32_t address) { return (uint16_t)((address + 0x8000) >> 16); }
int16_t lo(uint32_t address) { return (int16_t)(uint16_t)address; }

std::vector<uint8_t> bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> out;
    // Shifting each byte out, lowest first, gives the same order on a host of either endianness:
    // 0x27BDFFF8 becomes F8 FF BD 27.
    for (uint32_t w : words)
        for (int i = 0; i < 4; i++) out.push_back((uint8_t)(w >> (8 * i)));
    return out;
}

} // namespace mips
