// Every instruction of the test assembler decodes back to its operation, fields and the
// register it writes.
#include <gtest/gtest.h>

#include "port/mips_decode.h"
#include "support/mips_assembler.h"

namespace { namespace QLM_UNIT {

using namespace mips;

// Decodes instruction words and checks the operation name, the fields and the register written.
// The first two tests feed in words built by the assembler helpers, so encoder and decoder are
// held against each other. The next uses mostly raw words, for encodings picked out by secondary
// fields and for words that are no instruction. The last checks the width and direction of memory
// accesses.
struct round_trip {
    uint32_t word;
    const char* op;
    int rs, rt, rd, shamt;
    int32_t imm;
    int destination;
};

// Immediates follow each operation's own extension: lui of 0x8005 is expected as -32763, while ori
// of 0xFFFF stays 65535. Branch offsets come back as the instruction counts given to the
// assembler, not as bytes. Stores and branches only read their registers, so they have no
// destination, and mult writes the HI/LO pair instead of a general register.
TEST(MipsDecode, EveryAssemblerInstructionDecodesToWhatItWasBuiltFrom) {
    const round_trip cases[] = {
        {lui(v0, 0x8005), "lui", 0, v0, -1, -1, 0x8005 - 0x10000, v0},
        {ori(a0, v0, 0xFFFF), "ori", v0, a0, -1, -1, 0xFFFF, a0},
        {andi(t0, t1, 0x8000), "andi", t1, t0, -1, -1, 0x8000, t0},
        {addiu(v0, v0, -0x1234), "addiu", v0, v0, -1, -1, -0x1234, v0},
        {slti(s0, a1, -1), "slti", a1, s0, -1, -1, -1, s0},
        {sltiu(s1, a2, 100), "sltiu", a2, s1, -1, -1, 100, s1},
        {addu(v1, a0, a1), "addu", a0, a1, v1, 0, -1, v1},
        {subu(t9, t8, s7), "subu", t8, s7, t9, 0, -1, t9},
        {slt(v0, s0, s3), "slt", s0, s3, v0, 0, -1, v0},
        {sll(v0, a0, 3), "sll", 0, a0, v0, 3, -1, v0},
        {srl(v0, a0, 31), "srl", 0, a0, v0, 31, -1, v0},
        {sra(k0, k1, 16), "sra", 0, k1, k0, 16, -1, k0},
        {mult(a0, v1), "mult", a0, v1, 0, 0, -1, MIPS_HI_LO},
        {mflo(t2), "mflo", 0, 0, t2, 0, -1, t2},
        {lb(t3, -4, sp), "lb", sp, t3, -1, -1, -4, t3},
        {lbu(t4, 7, a0), "lbu", a0, t4, -1, -1, 7, t4},
        {lh(t5, 0x7FFE, gp), "lh", gp, t5, -1, -1, 0x7FFE, t5},
        {lhu(t6, -0x8000, gp), "lhu", gp, t6, -1, -1, -0x8000, t6},
        {lw(ra, 20, sp), "lw", sp, ra, -1, -1, 20, ra},
        {sb(a3, 1, v0), "sb", v0, a3, -1, -1, 1, MIPS_NO_REGISTER},
        {sh(a2, 2, v0), "sh", v0, a2, -1, -1, 2, MIPS_NO_REGISTER},
        {sw(s0, 16, sp), "sw", sp, s0, -1, -1, 16, MIPS_NO_REGISTER},
        {beq(a0, zero, 5), "beq", a0, 0, -1, -1, 5, MIPS_NO_REGISTER},
        {bne(a0, a1, -3), "bne", a0, a1, -1, -1, -3, MIPS_NO_REGISTER},
        {blez(v0, 2), "blez", v0, 0, -1, -1, 2, MIPS_NO_REGISTER},
        {bgtz(v1, 9), "bgtz", v1, 0, -1, -1, 9, MIPS_NO_REGISTER},
        {bltz(t0, -1), "bltz", t0, 0, -1, -1, -1, MIPS_NO_REGISTER},
        {bgez(t1, 4), "bgez", t1, 1, -1, -1, 4, MIPS_NO_REGISTER},
        {jr(ra), "jr", ra, 0, 0, 0, -1, MIPS_NO_REGISTER},
        {jalr(ra, t9), "jalr", t9, 0, ra, 0, -1, ra},
        {nop(), "sll", 0, 0, 0, 0, -1, MIPS_NO_REGISTER}, // writes $zero: nothing
        {addu(zero, a0, a1), "addu", a0, a1, 0, 0, -1, MIPS_NO_REGISTER},
    };
    for (const round_trip& c : cases) {
        SCOPED_TRACE(c.op);
        mips_insn in = mips_decode(c.word);
        EXPECT_STREQ(mips_op_name(in.op), c.op);
        EXPECT_EQ(in.rs, c.rs);
        // For bgez this field is no register: its value 1 is what tells the instruction from bltz,
        // which has 0.
        EXPECT_EQ(in.rt, c.rt);
        // An rd of -1 marks a row in immediate form. The choice rests on rd and not on imm,
        // because -1 is also a genuine immediate, as in the slti row.
        if (c.rd >= 0) {
            EXPECT_EQ(in.rd, c.rd);
            EXPECT_EQ(in.shamt, c.shamt);
        } else {
            EXPECT_EQ(in.imm, c.imm);
        }
        EXPECT_EQ(mips_destination(in), c.destination);
    }
}

// A jump holds 26 bits of word index, so the top four address bits are lost. 0x80012340 is stored
// as 0x48D0, and shifting that left by 2 gives 0x00012340.
TEST(MipsDecode, JumpsKeepTheirTargetIndex) {
    const struct {
        uint32_t word;
        const char* op;
        uint32_t target;
        int destination;
    } cases[] = {
        {j(0x80012340), "j", 0x80012340, MIPS_NO_REGISTER},
        {jal(0x8004EDCC), "jal", 0x8004EDCC, MIPS_RA},
    };
    for (const auto& c : cases) {
        mips_insn in = mips_decode(c.word);
        EXPECT_STREQ(mips_op_name(in.op), c.op);
        // The mask drops the four bits that the processor takes from the program counter, not from
        // the instruction.
        EXPECT_EQ(in.target << 2, c.target & 0x0FFFFFFF);
        EXPECT_TRUE(mips_is_jump(in.op));
        EXPECT_EQ(mips_destination(in), c.destination);
    }
}

// The register written depends on the encoding. 0x00A4302A names register 6 in rd, 0x3882FFFF
// names register 2 in rt, and bgezal links to the return address register though no field names
// it. The rt of lwc2 is a coprocessor register, so no general register is reported.
TEST(MipsDecode, WordsOfNoInstructionAndTheOtherEncodingsDecodeByTheirFields) {
    const struct {
        uint32_t word;
        const char* op;
        int destination;
    } cases[] = {
        {0xFC000000, "unknown", MIPS_NO_REGISTER},         // opcode 63
        {0x00000001, "unknown", MIPS_NO_REGISTER},         // SPECIAL function 1
        {0x04020000, "unknown", MIPS_NO_REGISTER},         // REGIMM rt 2
        {0x04110004, "bgezal", MIPS_RA},                    // REGIMM rt 17
        {0x40026000, "mfc0", 2},                            // mfc0 v0, $12
        {0x42000010, "rfe", MIPS_NO_REGISTER},
        {0x48034800, "mfc2", 3},                            // mfc2 v1, $9
        {0x4A180001, "cop2", MIPS_NO_REGISTER},             // a geometry command
        {0xF0000000, "unknown", MIPS_NO_REGISTER},          // opcode 60
        {0xC8820004, "lwc2", MIPS_NO_REGISTER},
        {0x0085001A, "div", MIPS_HI_LO},
        {0x00A4302A, "slt", 6},
        {0x3882FFFF, "xori", 2},
    };
    for (const auto& c : cases) {
        // The trace shows the word in decimal: 0xF0000000 appears as 4026531840.
        SCOPED_TRACE(c.word);
        mips_insn in = mips_decode(c.word);
        EXPECT_STREQ(mips_op_name(in.op), c.op);
        EXPECT_EQ(mips_destination(in), c.destination);
    }
}

// Signed and unsigned loads share a width, so lb and lbu both give 1. An operation that does not
// touch memory, such as addiu, gives width 0 and is neither load nor store.
TEST(MipsDecode, AccessWidthsOfLoadsAndStores) {
    const struct {
        uint32_t word;
        uint32_t bytes;
        bool load, store;
    } cases[] = {
        {lb(v0, 0, a0), 1, true, false}, {lbu(v0, 0, a0), 1, true, false}, {lh(v0, 0, a0), 2, true, false},
        {lhu(v0, 0, a0), 2, true, false}, {lw(v0, 0, a0), 4, true, false},  {sb(v0, 0, a0), 1, false, true},
        {sh(v0, 0, a0), 2, false, true},  {sw(v0, 0, a0), 4, false, true},  {addiu(v0, a0, 4), 0, false, false},
    };
    for (const auto& c : cases) {
        // Only the operation is kept, as width and direction do not depend on the registers or the
        // offset.
        mips_op op = mips_decode(c.word).op;
        SCOPED_TRACE(mips_op_name(op));
        EXPECT_EQ(mips_access_bytes(op), c.bytes);
        EXPECT_EQ(mips_is_load(op), c.load);
        EXPECT_EQ(mips_is_store(op), c.store);
    }
}

}} // namespace
