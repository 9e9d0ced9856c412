// The console CPU's (R3000A) instruction words as the disc import reads them: each word's
// operation, fields and the register it writes. Not a CPU: nothing here runs code.
#pragma once
#include <cstdint>

enum mips_op : uint8_t {
    MIPS_UNKNOWN,
    // SPECIAL
    MIPS_SLL, MIPS_SRL, MIPS_SRA, MIPS_SLLV, MIPS_SRLV, MIPS_SRAV, MIPS_JR, MIPS_JALR, MIPS_SYSCALL, MIPS_BREAK,
    MIPS_MFHI, MIPS_MTHI, MIPS_MFLO, MIPS_MTLO, MIPS_MULT, MIPS_MULTU, MIPS_DIV, MIPS_DIVU, MIPS_ADD, MIPS_ADDU,
    MIPS_SUB, MIPS_SUBU, MIPS_AND, MIPS_OR, MIPS_XOR, MIPS_NOR, MIPS_SLT, MIPS_SLTU,
    // REGIMM
    MIPS_BLTZ, MIPS_BGEZ, MIPS_BLTZAL, MIPS_BGEZAL,
    // jumps, branches and immediates
    MIPS_J, MIPS_JAL, MIPS_BEQ, MIPS_BNE, MIPS_BLEZ, MIPS_BGTZ, MIPS_ADDI, MIPS_ADDIU, MIPS_SLTI, MIPS_SLTIU,
    MIPS_ANDI, MIPS_ORI, MIPS_XORI, MIPS_LUI,
    // coprocessors 0 and 2
    MIPS_MFC0, MIPS_MTC0, MIPS_RFE, MIPS_MFC2, MIPS_CFC2, MIPS_MTC2, MIPS_CTC2, MIPS_COP2,
    // loads and stores
    MIPS_LB, MIPS_LH, MIPS_LWL, MIPS_LW, MIPS_LBU, MIPS_LHU, MIPS_LWR, MIPS_SB, MIPS_SH, MIPS_SWL, MIPS_SW, MIPS_SWR,
    MIPS_LWC2, MIPS_SWC2,
    MIPS_OP_COUNT,
};

enum : int {
    MIPS_NO_REGISTER = -1,
    MIPS_HI_LO = 32, // what mult, div, mthi and mtlo write
    MIPS_GP = 28,
    MIPS_SP = 29,
    MIPS_FP = 30,
    MIPS_RA = 31,
};

struct mips_insn {
    uint32_t word;
    mips_op op;
    uint8_t rs, rt, rd, shamt;
    int32_t imm;     // the 16-bit immediate, sign-extended (zero-extended for andi, ori, xori)
    uint32_t target; // j and jal: the 26-bit instruction index
};

mips_insn mips_decode(uint32_t word);
// "lui", "addiu"; "unknown" for a word no R3000A instruction has.
const char* mips_op_name(mips_op op);
// The register an instruction writes: 1 to 31, MIPS_HI_LO, or MIPS_NO_REGISTER (writes to
// $zero count as none).
int mips_destination(const mips_insn& insn);
bool mips_is_branch(mips_op op);    // conditional, relative to the delay slot
bool mips_is_jump(mips_op op);      // j, jal, jr, jalr
bool mips_is_load(mips_op op);      // lb .. lwr (not lwc2)
bool mips_is_store(mips_op op);     // sb .. swr (not swc2)
uint32_t mips_access_bytes(mips_op op); // a load's or store's width; lwl/lwr/swl/swr count 4
