// A small assembler for the console CPU, for tests that plant code in synthetic executables:
// each function gives one instruction word. Branch offsets count instructions from the delay
// slot, as the CPU does; jump targets are console addresses.
#pragma once
#include <cstdint>
#include <vector>

namespace mips {

enum reg : uint8_t {
    zero, at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
    s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp, ra,
};

uint32_t lui(reg rt, uint16_t imm);
uint32_t ori(reg rt, reg rs, uint16_t imm);
uint32_t andi(reg rt, reg rs, uint16_t imm);
uint32_t addiu(reg rt, reg rs, int16_t imm);
uint32_t slti(reg rt, reg rs, int16_t imm);
uint32_t sltiu(reg rt, reg rs, int16_t imm);
uint32_t addu(reg rd, reg rs, reg rt);
uint32_t subu(reg rd, reg rs, reg rt);
uint32_t slt(reg rd, reg rs, reg rt);
uint32_t sll(reg rd, reg rt, uint8_t shift);
uint32_t srl(reg rd, reg rt, uint8_t shift);
uint32_t sra(reg rd, reg rt, uint8_t shift);
uint32_t mult(reg rs, reg rt);
uint32_t mflo(reg rd);
uint32_t lb(reg rt, int16_t offset, reg base);
uint32_t lbu(reg rt, int16_t offset, reg base);
uint32_t lh(reg rt, int16_t offset, reg base);
uint32_t lhu(reg rt, int16_t offset, reg base);
uint32_t lw(reg rt, int16_t offset, reg base);
uint32_t sb(reg rt, int16_t offset, reg base);
uint32_t sh(reg rt, int16_t offset, reg base);
uint32_t sw(reg rt, int16_t offset, reg base);
uint32_t beq(reg rs, reg rt, int16_t offset);
uint32_t bne(reg rs, reg rt, int16_t offset);
uint32_t blez(reg rs, int16_t offset);
uint32_t bgtz(reg rs, int16_t offset);
uint32_t bltz(reg rs, int16_t offset);
uint32_t bgez(reg rs, int16_t offset);
uint32_t j(uint32_t target);
uint32_t jal(uint32_t target);
uint32_t jr(reg rs);
uint32_t jalr(reg rd, reg rs);
uint32_t nop();

// The halves of an address for lui and a signed 16-bit offset: hi(x) << 16 plus lo(x) is x.
uint16_t hi(uint32_t address);
int16_t lo(uint32_t address);

// The words as the little-endian bytes of an executable.
std::vector<uint8_t> bytes(const std::vector<uint32_t>& words);

} // namespace mips
