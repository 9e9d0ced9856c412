// Decoding of the console CPU's instruction words by their opcode, function and rt fields.
#include "port/mips_decode.h"

namespace {

// Turns an instruction word into an operation and its operand fields, and answers questions about
// the operation. mips_decode picks by the top six bits: most opcodes index primary_ops, opcode 0
// indexes this table by the low six bits, and three others go to small functions that look at
// further fields. Encodings not listed become MIPS_UNKNOWN instead of an error. The queries that
// follow work on the decoded operation alone, except mips_destination, which also needs the
// register fields.
constexpr mips_op special_ops[64] = {
    MIPS_SLL,     MIPS_UNKNOWN, MIPS_SRL,     MIPS_SRA,     MIPS_SLLV,    MIPS_UNKNOWN, MIPS_SRLV,    MIPS_SRAV,
    MIPS_JR,      MIPS_JALR,    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_SYSCALL, MIPS_BREAK,   MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_MFHI,    MIPS_MTHI,    MIPS_MFLO,    MIPS_MTLO,    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_MULT,    MIPS_MULTU,   MIPS_DIV,     MIPS_DIVU,    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_ADD,     MIPS_ADDU,    MIPS_SUB,     MIPS_SUBU,    MIPS_AND,     MIPS_OR,      MIPS_XOR,     MIPS_NOR,
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_SLT,     MIPS_SLTU,    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
};

// Opcodes 0 (SPECIAL), 1 (REGIMM), 16 (COP0) and 18 (COP2) are decoded further.
constexpr mips_op primary_ops[64] = {
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_J,       MIPS_JAL,     MIPS_BEQ,     MIPS_BNE,     MIPS_BLEZ,    MIPS_BGTZ,
    MIPS_ADDI,    MIPS_ADDIU,   MIPS_SLTI,    MIPS_SLTIU,   MIPS_ANDI,    MIPS_ORI,     MIPS_XORI,    MIPS_LUI,
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_LB,      MIPS_LH,      MIPS_LWL,     MIPS_LW,      MIPS_LBU,     MIPS_LHU,     MIPS_LWR,     MIPS_UNKNOWN,
    MIPS_SB,      MIPS_SH,      MIPS_SWL,     MIPS_SW,      MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_SWR,     MIPS_UNKNOWN,
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_LWC2,    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_SWC2,    MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN, MIPS_UNKNOWN,
};

// Indexed by the mips_op value, so the names must stay in the order of that enumeration; an
// operation added in the middle there needs its name at the same place here.
constexpr const char* op_names[MIPS_OP_COUNT] = {
    "unknown", "sll",  "srl",   "sra",   "sllv",   "srlv",   "srav", "jr",   "jalr", "syscall", "break", "mfhi",
    "mthi",    "mflo", "mtlo",  "mult",  "multu",  "div",    "divu", "add",  "addu", "sub",     "subu",  "and",
    "or",      "xor",  "nor",   "slt",   "sltu",   "bltz",   "bgez", "bltzal", "bgezal", "j",   "jal",   "beq",
    "bne",     "blez", "bgtz",  "addi",  "addiu",  "slti",   "sltiu", "andi", "ori", "xori",    "lui",   "mfc0",
    "mtc0",    "rfe",  "mfc2",  "cfc2",  "mtc2",   "ctc2",   "cop2", "lb",   "lh",   "lwl",     "lw",    "lbu",
    "lhu",     "lwr",  "sb",    "sh",    "swl",    "sw",     "swr",  "lwc2", "swc2",
};

// For opcode 1 the rt field selects the branch and names no register.
mips_op regimm_op(uint32_t rt) {
    switch (rt) {
    case 0: return MIPS_BLTZ;
    case 1: return MIPS_BGEZ;
    case 16: return MIPS_BLTZAL;
    case 17: return MIPS_BGEZAL;
    default: return MIPS_UNKNOWN;
    }
}

mips_op cop0_op(uint32_t word) {
    uint32_t rs = (word >> 21) & 31;
    if (rs == 0) return MIPS_MFC0;
    if (rs == 4) return MIPS_MTC0;
    // The rs field alone does not settle this one; the low six bits must be 16 as well, as in
    // 0x42000010.
    if (rs == 16 && (word & 63) == 16) return MIPS_RFE;
    return MIPS_UNKNOWN;
}

mips_op cop2_op(uint32_t word) {
    // Bit 25 is the top bit of the rs field, so it is tested before the moves: with it set the
    // word is a coprocessor command whose lower bits are not a register move.
    if (word & (1u << 25)) return MIPS_COP2;
    switch ((word >> 21) & 31) {
    case 0: return MIPS_MFC2;
    case 2: return MIPS_CFC2;
    case 4: return MIPS_MTC2;
    case 6: return MIPS_CTC2;
    default: return MIPS_UNKNOWN;
    }
}

} // namespace

mips_insn mips_decode(uint32_t word) {
    // All fields are filled whatever the operation, so a reader must use only those its format
    // has; in a jump, for example, rs and rt are just bits of the target.
    mips_insn in{};
    in.word = word;
    uint32_t opcode = word >> 26;
    in.rs = (uint8_t)((word >> 21) & 31);
    in.rt = (uint8_t)((word >> 16) & 31);
    in.rd = (uint8_t)((word >> 11) & 31);
    in.shamt = (uint8_t)((word >> 6) & 31);
    // Sign-extended by default: 0x2402FFFF decodes to addiu with rt 2 and imm -1.
    in.imm = (int16_t)(word & 0xFFFF);
    // The raw 26-bit field, not an address: it counts words, and the upper address bits come from
    // the place of the jump.
    in.target = word & 0x3FFFFFF;
    switch (opcode) {
    case 0: in.op = special_ops[word & 63]; break;
    case 1: in.op = regimm_op(in.rt); break;
    case 16: in.op = cop0_op(word); break;
    case 18: in.op = cop2_op(word); break;
    default: in.op = primary_ops[opcode]; break;
    }
    // The logical immediates are zero-extended by the CPU, so the sign extension above is undone
    // for them: 0x3402FFFF is ori with imm 65535, not -1. This has to follow the switch, which
    // sets op.
    if (in.op == MIPS_ANDI || in.op == MIPS_ORI || in.op == MIPS_XORI) in.imm = (int32_t)(word & 0xFFFF);
    return in;
}

// A value past the table gives "unknown" instead of a read beyond its end.
const char* mips_op_name(mips_op op) { return op < MIPS_OP_COUNT ? op_names[op] : op_names[0]; }

// Gives the general register written, MIPS_HI_LO for the multiply and divide results, or
// MIPS_NO_REGISTER. Stores, plain branches and moves to a coprocessor fall to the default, as they
// write no general register.
int mips_destination(const mips_insn& in) {
    int reg = MIPS_NO_REGISTER;
    switch (in.op) {
    case MIPS_SLL: case MIPS_SRL: case MIPS_SRA: case MIPS_SLLV: case MIPS_SRLV: case MIPS_SRAV: case MIPS_JALR:
    case MIPS_MFHI: case MIPS_MFLO: case MIPS_ADD: case MIPS_ADDU: case MIPS_SUB: case MIPS_SUBU: case MIPS_AND:
    case MIPS_OR: case MIPS_XOR: case MIPS_NOR: case MIPS_SLT: case MIPS_SLTU:
        reg = in.rd;
        break;
    case MIPS_MTHI: case MIPS_MTLO: case MIPS_MULT: case MIPS_MULTU: case MIPS_DIV: case MIPS_DIVU:
        // One answer stands for the pair, so mthi and mtlo are not told apart here.
        return MIPS_HI_LO;
    case MIPS_BLTZAL: case MIPS_BGEZAL: case MIPS_JAL:
        // The linking branches write the return address whether or not they are taken, so they
        // count as writers in both cases.
        return MIPS_RA;
    case MIPS_ADDI: case MIPS_ADDIU: case MIPS_SLTI: case MIPS_SLTIU: case MIPS_ANDI: case MIPS_ORI: case MIPS_XORI:
    case MIPS_LUI: case MIPS_MFC0: case MIPS_MFC2: case MIPS_CFC2: case MIPS_LB: case MIPS_LH: case MIPS_LWL:
    case MIPS_LW: case MIPS_LBU: case MIPS_LHU: case MIPS_LWR:
        reg = in.rt;
        break;
    default: break;
    }
    // Register 0 is hardwired to zero and a write to it is lost. The word 0, the usual nop,
    // decodes to sll with rd 0 and so reports no destination.
    return reg == 0 ? MIPS_NO_REGISTER : reg;
}

// Only the conditional forms with a relative offset; beq of a register with itself counts too,
// though it is always taken.
bool mips_is_branch(mips_op op) {
    switch (op) {
    case MIPS_BEQ: case MIPS_BNE: case MIPS_BLEZ: case MIPS_BGTZ: case MIPS_BLTZ: case MIPS_BGEZ: case MIPS_BLTZAL:
    case MIPS_BGEZAL:
        return true;
    default: return false;
    }
}

bool mips_is_jump(mips_op op) { return op == MIPS_J || op == MIPS_JAL || op == MIPS_JR || op == MIPS_JALR; }

// A range test, which relies on the loads standing together in the enumeration from MIPS_LB to
// MIPS_LWR; an operation put between them would count as a load.
bool mips_is_load(mips_op op) { return op >= MIPS_LB && op <= MIPS_LWR; }

// Relies on the enumeration's order in the same way, from MIPS_SB to MIPS_SWR.
bool mips_is_store(mips_op op) { return op >= MIPS_SB && op <= MIPS_SWR; }

uint32_t mips_access_bytes(mips_op op) {
    switch (op) {
    case MIPS_LB: case MIPS_LBU: case MIPS_SB: return 1;
    case MIPS_LH: case MIPS_LHU: case MIPS_SH: return 2;
    // The unaligned forms lwl, lwr, swl and swr report 4, the size of the word they work on,
    // though one of them may touch fewer bytes. An operation that is neither load nor store by the
    // tests above gives 0.
    default: return mips_is_load(op) || mips_is_store(op) ? 4 : 0;
    }
}
