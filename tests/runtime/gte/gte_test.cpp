// The geometry engine as tables: register write and read rules, every command with its
// results and FLAG bits, MVMVA with each matrix, vector and translation, and gte-run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/state_stream.h"
#include "runtime/gte/gte.h"
#include "runtime/gte/subpixel_store.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// One register and a value, used both as a write to make and as a result to expect, so setup and
// expectation share the same tables.
struct reg_value {
    char bank; // 'd' data, 'c' control
    uint32_t reg;
    uint32_t value;
};

using regs = std::vector<reg_value>;

// Writes go through the move functions in list order, so their side effects count: SXYP pushes the
// FIFO, IRGB overwrites IR1-IR3, and a later write to the same register wins.
void write_regs(const regs& writes) {
    for (const reg_value& w : writes) {
        if (w.bank == 'd') gte_mtc2(w.reg, w.value);
        else gte_ctc2(w.reg, w.value);
    }
}

// Reads through the move functions too, so an expected value is what a program would see, with
// sign extension, the computed LZCR and ORGB, and the error bit of FLAG applied.
uint32_t read_reg(const reg_value& r) { return r.bank == 'd' ? gte_mfc2(r.reg) : gte_cfc2(r.reg); }

// Each half is cut to 16 bits before widening. Without that, a negative lo would spill its sign
// bits into hi: half(-5, 1) must be 0x0001FFFB, not 0xFFFFFFFB.
uint32_t half(int32_t lo, int32_t hi) { return (uint32_t)(uint16_t)lo | (uint32_t)(uint16_t)hi << 16; }

// The five control words of a 3 x 3 matrix packed from base.
regs matrix(uint32_t base, std::vector<int32_t> m) {
    // m holds nine elements row by row, and the pairs run across row ends: the second word carries
    // m[2] of row 0 and m[3] of row 1. The ninth element has a word to itself and is written with
    // its sign extended.
    return {{'c', base, half(m[0], m[1])},     {'c', base + 1, half(m[2], m[3])}, {'c', base + 2, half(m[4], m[5])},
            {'c', base + 3, half(m[6], m[7])}, {'c', base + 4, (uint32_t)m[8]}};
}

// Keeps the order of the parts, so a later part can override an earlier one. The MVMVA table uses
// this to replace RFC 1 in its common setup with RFC 8.
regs join(std::vector<regs> parts) {
    regs all;
    for (const regs& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Vector i sits in data registers 2i (x and y packed) and 2i + 1 (z), for i from 0 to 2.
regs vec(int i, int16_t x, int16_t y, int16_t z) { return {{'d', 2u * i, half(x, y)}, {'d', 2u * i + 1, (uint32_t)z}}; }

regs ir_regs(int32_t a, int32_t b, int32_t c) {
    return {{'d', GTE_IR1, (uint32_t)a}, {'d', GTE_IR2, (uint32_t)b}, {'d', GTE_IR3, (uint32_t)c}};
}

// Matrix elements have 12 fractional bits, so 0x1000 is 1.0. With sf = 1 the product is shifted
// right by 12 and a vector comes through unchanged.
const std::vector<int32_t> identity = {0x1000, 0, 0, 0, 0x1000, 0, 0, 0, 0x1000};

constexpr uint32_t SF = GTE_SF, LM = GTE_LM;

// Builds the command word for opcode 0x12. mx picks RT, LLM, LCM or the garbage matrix; v picks
// V0, V1, V2 or IR; t picks TR, BK, the far colour or no translation, each numbered from 0 to 3.
// For example, mvmva(2, 0, 3, 0) is 0x46012: LCM times V0 with nothing added.
uint32_t mvmva(uint32_t mx, uint32_t v, uint32_t t, uint32_t flags) {
    return 0x12 | mx << 17 | v << 15 | t << 13 | flags;
}

// One command with the registers it needs and the results it must leave. Registers missing from
// expect are not compared, so a row should list FLAG whenever its flags matter.
struct command_case {
    const char* shows;
    regs setup;
    uint32_t command;
    regs expect;
};

// Resets before each row, so no row depends on the one before it, and a register left out of setup
// holds its reset value. Several rows rely on this, such as those that set only TRZ and expect the
// other terms to be 0.
void run_cases(const std::vector<command_case>& cases) {
    for (const command_case& c : cases) {
        gte_reset();
        write_regs(c.setup);
        gte_command(c.command);
        for (const reg_value& e : c.expect)
            EXPECT_EQ(read_reg(e), e.value) << c.shows << ": " << (e.bank == 'd' ? "data " : "control ") << e.reg;
    }
}

TEST(Gte, DataRegisterWriteAndReadRules) {
    struct rule_case {
        const char* shows;
        regs writes;
        regs expect;
    };
    // The colour rows use 5 bits per component and a shift of 7. IRGB 0x0C21 holds 1, 1 and 3,
    // giving IR values 1 << 7, 1 << 7 and 3 << 7. In the other direction ORGB takes IR >> 7
    // limited to 0-31: -5 gives 0, 5000 gives 39 and is cut to 31, and 0x180 gives 3. LZCR counts
    // the leading bits equal to the sign bit, so 0 and -1 both count 32.
    const std::vector<rule_case> cases = {
        {"VZ, IR0-IR3 sign-extend 16 bits",
         {{'d', GTE_VZ0, 0x00018000}, {'d', GTE_IR0, 0x12345678}, {'d', GTE_IR1, 0xFFFF7FFF}, {'d', GTE_IR3, 0x8000}},
         {{'d', GTE_VZ0, 0xFFFF8000}, {'d', GTE_IR0, 0x5678}, {'d', GTE_IR1, 0x7FFF}, {'d', GTE_IR3, 0xFFFF8000}}},
        {"OTZ and SZ0-SZ3 zero-extend 16 bits",
         {{'d', GTE_OTZ, 0xFFFF8000}, {'d', GTE_SZ0, 0x12345}, {'d', GTE_SZ3, 0xFFFFFFFF}},
         {{'d', GTE_OTZ, 0x8000}, {'d', GTE_SZ0, 0x2345}, {'d', GTE_SZ3, 0xFFFF}}},
        {"SXYP pushes the screen FIFO and reads SXY2",
         {{'d', GTE_SXY0, 1}, {'d', GTE_SXY1, 2}, {'d', GTE_SXY2, 3}, {'d', GTE_SXYP, 4}},
         {{'d', GTE_SXY0, 2}, {'d', GTE_SXY1, 3}, {'d', GTE_SXY2, 4}, {'d', GTE_SXYP, 4}}},
        {"IRGB unpacks into IR1-IR3 and reads back as ORGB",
         {{'d', GTE_IRGB, 0x7FFF}},
         {{'d', GTE_IR1, 0xF80}, {'d', GTE_IR2, 0xF80}, {'d', GTE_IR3, 0xF80}, {'d', GTE_IRGB, 0x7FFF}, {'d', GTE_ORGB, 0x7FFF}}},
        {"IRGB components unpack separately",
         {{'d', GTE_IRGB, 0x0C21}},
         {{'d', GTE_IR1, 1 << 7}, {'d', GTE_IR2, 1 << 7}, {'d', GTE_IR3, 3 << 7}}},
        {"ORGB limits negative IR to 0 and large IR to 31",
         {{'d', GTE_IR1, (uint32_t)-5}, {'d', GTE_IR2, 5000}, {'d', GTE_IR3, 0x180}},
         {{'d', GTE_ORGB, 3 << 10 | 31 << 5 | 0}}},
        {"ORGB and LZCR ignore writes",
         {{'d', GTE_ORGB, 0x1234}, {'d', GTE_LZCR, 7}},
         {{'d', GTE_ORGB, 0}, {'d', GTE_LZCR, 32}}},
        {"LZCS 0 counts 32", {{'d', GTE_LZCS, 0}}, {{'d', GTE_LZCR, 32}, {'d', GTE_LZCS, 0}}},
        {"LZCS -1 counts 32", {{'d', GTE_LZCS, 0xFFFFFFFF}}, {{'d', GTE_LZCR, 32}}},
        {"LZCS 1 counts 31", {{'d', GTE_LZCS, 1}}, {{'d', GTE_LZCR, 31}}},
        {"LZCS 0x40000000 counts 1", {{'d', GTE_LZCS, 0x40000000}}, {{'d', GTE_LZCR, 1}}},
        {"LZCS 0x80000000 counts 1", {{'d', GTE_LZCS, 0x80000000}}, {{'d', GTE_LZCR, 1}}},
        {"LZCS 0xFFFF0000 counts its leading ones", {{'d', GTE_LZCS, 0xFFFF0000}}, {{'d', GTE_LZCR, 16}}},
        {"other registers keep all 32 bits",
         {{'d', GTE_VXY0, 0x80017FFF}, {'d', GTE_RGBC, 0x89ABCDEF}, {'d', GTE_RES1, 0xDEADBEEF}, {'d', GTE_MAC0, 0x80000000}},
         {{'d', GTE_VXY0, 0x80017FFF}, {'d', GTE_RGBC, 0x89ABCDEF}, {'d', GTE_RES1, 0xDEADBEEF}, {'d', GTE_MAC0, 0x80000000}}},
        {"register numbers wrap modulo 32", {{'d', 32 + GTE_IR0, 0x18000}}, {{'d', GTE_IR0, 0xFFFF8000}}},
    };
    for (const rule_case& c : cases) {
        // The reset matters for the rows on ignored writes: ORGB must still read 0 from the zero
        // IR registers, and LZCR 32 from a zero LZCS.
        gte_reset();
        write_regs(c.writes);
        for (const reg_value& e : c.expect) EXPECT_EQ(read_reg(e), e.value) << c.shows << ": register " << e.reg;
    }
}

TEST(Gte, ControlRegisterWriteAndReadRules) {
    struct rule_case {
        const char* shows;
        // stored is the word kept in gte_c and read is what gte_cfc2 returns. They are separate
        // columns because H and FLAG change on the way out.
        uint32_t reg, written, stored, read;
    };
    // H 0x8000 stays 0x8000 in storage but reads as 0xFFFF8000. FLAG stores bits 12-30 only, and
    // bit 31 is worked out on reading: bit 13 raises it, while bits 12 and 19 alone do not.
    const std::vector<rule_case> cases = {
        {"RT33 sign-extends", 4, 0x12348000, 0xFFFF8000, 0xFFFF8000},
        {"L33 sign-extends", 12, 0x0000FFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {"LB3 sign-extends", 20, 0x00017FFF, 0x7FFF, 0x7FFF},
        {"DQA sign-extends", GTE_DQA, 0xEF9E, 0xFFFFEF9E, 0xFFFFEF9E},
        {"ZSF3 sign-extends", GTE_ZSF3, 0x18000, 0xFFFF8000, 0xFFFF8000},
        {"ZSF4 sign-extends", GTE_ZSF4, 0x100, 0x100, 0x100},
        {"H is stored unsigned and read signed", GTE_H, 0x8000, 0x8000, 0xFFFF8000},
        {"H drops the high half", GTE_H, 0x123403E8, 0x3E8, 0x3E8},
        {"FLAG keeps bits 12-30 and reads bit 31", GTE_FLAG, 0xFFFFFFFF, 0x7FFFF000, 0xFFFFF000},
        {"FLAG bit 12 alone reads no error bit", GTE_FLAG, 0x1000, 0x1000, 0x1000},
        {"FLAG bit 19 alone reads no error bit", GTE_FLAG, 0x80000, 0x80000, 0x80000},
        {"FLAG bit 13 reads the error bit", GTE_FLAG, 0x2000, 0x2000, 0x80002000},
        {"translation keeps 32 bits", GTE_TRX, 0x80000001, 0x80000001, 0x80000001},
        {"RT11/RT12 keep both halves", 0, 0x8000FFFF, 0x8000FFFF, 0x8000FFFF},
    };
    for (const rule_case& c : cases) {
        gte_reset();
        gte_ctc2(c.reg, c.written);
        // Looks at the array directly, since gte_cfc2 would hide the difference between the stored
        // and the read form.
        EXPECT_EQ(gte_c[c.reg], c.stored) << c.shows;
        EXPECT_EQ(gte_cfc2(c.reg), c.read) << c.shows;
    }
}

// RT identity, TRZ, H 1000 and the screen centre (160, 120) of a 320 x 240 view.
regs camera(int32_t trz, uint32_t h = 1000) {
    // With the identity rotation, x and y pass through and the depth is z + trz. When the depth
    // equals h the quotient is 1.0, so the vertex (100, -50) lands on (160 + 100, 120 - 50) =
    // (260, 70). OFX and OFY have 16 fractional bits, hence the shifts.
    return join({matrix(GTE_RT, identity),
                 {{'c', GTE_TRZ, (uint32_t)trz}, {'c', GTE_H, h}, {'c', GTE_OFX, 160u << 16}, {'c', GTE_OFY, 120u << 16}}});
}

TEST(Gte, PerspectiveTransforms) {
    // DQA sign-extends to -4194. At a quotient of 0x10000 the cue is 0xEF9E0000 + 0x01400000 =
    // 0xF0DE0000, which is negative, so IR0 is limited to 0 and its flag is set.
    const regs depth_cue = {{'c', GTE_DQA, 0xEF9E}, {'c', GTE_DQB, 0x1400000}};
    // Rows with DQA 1 and DQB 0 make MAC0 equal to the quotient H / SZ3 with 16 fractional bits,
    // the only place it can be read. 199 / 100 gives 130417, while 200 / 100 reaches 2.0 and is
    // held at 0x1FFFF with the division flag. In the RTPT depth row, V2 gives 100 / 4000, or 1638,
    // and DQA 0x1000 carries it to IR0 unchanged. The IR3 rows show that its flag tests the sum >>
    // 12 even with sf = 0: TRZ 16 limits IR3 at 0x7FFF yet raises no flag.
    run_cases({
        {"RTPS at z = H gives the vertex plus the offset, the depth cue below 0 limited",
         join({camera(1000), depth_cue, vec(0, 100, -50, 0)}), 0x180001,
         {{'d', GTE_MAC1, 100}, {'d', GTE_MAC2, (uint32_t)-50}, {'d', GTE_MAC3, 1000}, {'d', GTE_IR1, 100},
          {'d', GTE_IR2, (uint32_t)-50}, {'d', GTE_IR3, 1000}, {'d', GTE_SZ3, 1000}, {'d', GTE_SXY2, half(260, 70)},
          {'d', GTE_IR0, 0}, {'d', GTE_MAC0, 0xF0DE0000}, {'c', GTE_FLAG, GTE_FLAG_IR0}}},
        {"RTPS with SZ3 0 gives the quotient 0x1FFFF and the division flag",
         join({camera(0), {{'c', GTE_DQA, 1}}}), 0x180001,
         {{'d', GTE_SZ3, 0}, {'d', GTE_MAC0, 0x1FFFF}, {'d', GTE_IR0, 0x1F}, {'c', GTE_FLAG, 0x80020000}}},
        {"RTPS with H = 2 x SZ3 overflows", join({camera(100, 200), {{'c', GTE_DQA, 1}}}), 0x180001,
         {{'d', GTE_MAC0, 0x1FFFF}, {'c', GTE_FLAG, 0x80020000}}},
        {"RTPS whose table quotient rounds up to 0x20000 is limited to 0x1FFFF with the division flag",
         join({camera(0x71C2, 0xE383), {{'c', GTE_DQA, 1}}}), 0x180001,
         {{'d', GTE_MAC0, 0x1FFFF}, {'c', GTE_FLAG, 0x80020000}}},
        {"RTPS with H just below 2 x SZ3 divides by the table", join({camera(100, 199), {{'c', GTE_DQA, 1}}}), 0x180001,
         {{'d', GTE_MAC0, 130417}, {'c', GTE_FLAG, 0}}},
        {"sf = 0: a row-3 sum of 0x10000 limits IR3 without its flag", {{'c', GTE_TRZ, 16}}, 0x000001,
         {{'d', GTE_MAC3, 0x10000}, {'d', GTE_IR3, 0x7FFF}, {'d', GTE_SZ3, 16}, {'c', GTE_FLAG, 0}}},
        {"sf = 1: a row-3 sum >> 12 above 0x7FFF sets the IR3 flag", {{'c', GTE_TRZ, 0x8000}}, 0x180001,
         {{'d', GTE_MAC3, 0x8000}, {'d', GTE_IR3, 0x7FFF}, {'d', GTE_SZ3, 0x8000}, {'c', GTE_FLAG, 0x00400000}}},
        {"sf = 0: a row-3 sum >> 12 above 0x7FFF sets the IR3 flag", {{'c', GTE_TRZ, 0x8000}}, 0x000001,
         {{'d', GTE_IR3, 0x7FFF}, {'c', GTE_FLAG, 0x00400000}}},
        {"a negative depth limits SZ3 to 0", join({camera(-5), {{'c', GTE_H, 0}}}), 0x180001,
         {{'d', GTE_SZ3, 0}, {'d', GTE_MAC3, (uint32_t)-5}, {'c', GTE_FLAG, 0x80060000}}},
        {"SX beyond 0x3FF is limited with its flag", join({camera(1000), vec(0, 2000, -2000, 0)}), 0x180001,
         {{'d', GTE_SXY2, half(0x3FF, -0x400)}, {'c', GTE_FLAG, 0x80006000}}},
        {"RTPT moves the FIFOs and cues depth from V2 only",
         join({camera(0, 100), {{'c', GTE_DQA, 0x1000}, {'c', GTE_OFX, 0}, {'c', GTE_OFY, 0}},
               vec(0, 0, 0, 60), vec(1, 0, 0, 1000), vec(2, 0, 0, 4000)}),
         0x280030,
         {{'d', GTE_SZ1, 60}, {'d', GTE_SZ2, 1000}, {'d', GTE_SZ3, 4000}, {'d', GTE_IR0, 1638},
          {'d', GTE_MAC0, 1638 * 4096}, {'c', GTE_FLAG, 0}}},
        {"RTPT pushes three screen words",
         join({camera(1000), vec(0, 1, 2, 0), vec(1, 3, 4, 0), vec(2, 5, 6, 0)}), 0x280030,
         {{'d', GTE_SXY0, half(161, 122)}, {'d', GTE_SXY1, half(163, 124)}, {'d', GTE_SXY2, half(165, 126)}}},
    });
}

TEST(Gte, ClippingAndAverages) {
    // NCLIP gives twice the signed area, so the 10 by 10 right triangle yields 100. Its overflow
    // row sums to 3221094401, which keeps its low 32 bits as 0xBFFE0001 and flags MAC0. AVSZ3
    // computes ZSF3 * (SZ1 + SZ2 + SZ3) and takes OTZ from the result >> 12: 0x155 * 0x9000 gives
    // 0xBFD. The limit rows separate the two flags: 0x1000 * 0x2FFFD still fits MAC0 and flags OTZ
    // alone, while 0x7FFF * 0x2FFFD passes both limits.
    run_cases({
        {"NCLIP of an anticlockwise triangle is positive",
         {{'d', GTE_SXY0, half(0, 0)}, {'d', GTE_SXY1, half(10, 0)}, {'d', GTE_SXY2, half(0, 10)}}, 0x1400006,
         {{'d', GTE_MAC0, 100}, {'c', GTE_FLAG, 0}}},
        {"NCLIP of the reversed triangle is negative",
         {{'d', GTE_SXY0, half(0, 0)}, {'d', GTE_SXY1, half(0, 10)}, {'d', GTE_SXY2, half(10, 0)}}, 0x1400006,
         {{'d', GTE_MAC0, (uint32_t)-100}, {'c', GTE_FLAG, 0}}},
        {"NCLIP of a degenerate triangle is 0",
         {{'d', GTE_SXY0, half(0, 0)}, {'d', GTE_SXY1, half(5, 5)}, {'d', GTE_SXY2, half(10, 10)}}, 0x1400006,
         {{'d', GTE_MAC0, 0}}},
        {"NCLIP above 31 bits flags MAC0",
         {{'d', GTE_SXY0, half(32767, 0)}, {'d', GTE_SXY1, half(0, 32767)}, {'d', GTE_SXY2, half(-32768, -32768)}},
         0x1400006, {{'d', GTE_MAC0, 0xBFFE0001}, {'c', GTE_FLAG, 0x80010000}}},
        {"AVSZ3 scales the sum of SZ1-SZ3",
         {{'c', GTE_ZSF3, 0x155}, {'d', GTE_SZ1, 0x3000}, {'d', GTE_SZ2, 0x3000}, {'d', GTE_SZ3, 0x3000}}, 0x158002D,
         {{'d', GTE_OTZ, 0xBFD}, {'d', GTE_MAC0, 0x155 * 0x9000}, {'c', GTE_FLAG, 0}}},
        {"AVSZ3 above 31 bits gives 0xFFFF with the MAC0 and OTZ flags",
         {{'c', GTE_ZSF3, 0x7FFF}, {'d', GTE_SZ1, 0xFFFF}, {'d', GTE_SZ2, 0xFFFF}, {'d', GTE_SZ3, 0xFFFF}}, 0x158002D,
         {{'d', GTE_OTZ, 0xFFFF}, {'d', GTE_MAC0, (uint32_t)(0x7FFFll * 3 * 0xFFFF)}, {'c', GTE_FLAG, 0x80050000}}},
        {"AVSZ3 past 0xFFFF in range of MAC0 flags OTZ only",
         {{'c', GTE_ZSF3, 0x1000}, {'d', GTE_SZ1, 0xFFFF}, {'d', GTE_SZ2, 0xFFFF}, {'d', GTE_SZ3, 0xFFFF}}, 0x158002D,
         {{'d', GTE_OTZ, 0xFFFF}, {'c', GTE_FLAG, 0x80040000}}},
        {"AVSZ3 below 0 gives 0 and the OTZ flag",
         {{'c', GTE_ZSF3, 0xFFFF}, {'d', GTE_SZ1, 1}, {'d', GTE_SZ2, 1}, {'d', GTE_SZ3, 1}}, 0x158002D,
         {{'d', GTE_OTZ, 0}, {'d', GTE_MAC0, (uint32_t)-3}, {'c', GTE_FLAG, 0x80040000}}},
        {"AVSZ3 below 31 bits negative flags MAC0 too",
         {{'c', GTE_ZSF3, 0x8000}, {'d', GTE_SZ1, 0xFFFF}, {'d', GTE_SZ2, 0xFFFF}, {'d', GTE_SZ3, 0xFFFF}}, 0x158002D,
         {{'d', GTE_OTZ, 0}, {'c', GTE_FLAG, 0x80048000}}},
        {"AVSZ4 includes SZ0",
         {{'c', GTE_ZSF4, 0x100}, {'d', GTE_SZ0, 0x1000}, {'d', GTE_SZ1, 0x1000}, {'d', GTE_SZ2, 0x1000},
          {'d', GTE_SZ3, 0x1000}},
         0x168002E, {{'d', GTE_OTZ, 0x400}, {'c', GTE_FLAG, 0}}},
    });
}

TEST(Gte, MvmvaChoosesMatrixVectorAndTranslation) {
    // The sources all differ, so choosing a wrong matrix, vector or translation changes the sums.
    // IR of (100, 10, 1) even spells out the rows of RT as 123, 456 and 789. The garbage matrix
    // has the rows (-32, 32, 5), (3, 3, 3) and (5, 5, 5), from red 2 << 4, IR0, RT13 and RT22;
    // times (1, 2, 3) it gives 47, 18 and 30.
    const regs setup = join({matrix(GTE_RT, {1, 2, 3, 4, 5, 6, 7, 8, 9}), matrix(GTE_LLM, {10, 11, 12, 13, 14, 15, 16, 17, 18}),
                             matrix(GTE_LCM, {-1, -2, -3, -4, -5, -6, -7, -8, -9}), vec(0, 1, 2, 3), vec(1, 4, 5, 6),
                             vec(2, -1, -1, -1), ir_regs(100, 10, 1),
                             {{'d', GTE_IR0, 5}, {'d', GTE_RGBC, 0x00000002}, {'c', GTE_TRX, 1}, {'c', GTE_TRY, 2},
                              {'c', GTE_TRZ, 3}, {'c', GTE_RBK, 10}, {'c', GTE_GBK, 20}, {'c', GTE_BBK, 30},
                              {'c', GTE_RFC, 1}}});
    // Expects IR to equal MAC and FLAG to be 0, which holds only for results within 16 signed bits
    // and without lm limiting negatives. Rows that saturate list their registers in full.
    auto macs = [](int32_t a, int32_t b, int32_t c) {
        return regs{{'d', GTE_MAC1, (uint32_t)a}, {'d', GTE_MAC2, (uint32_t)b}, {'d', GTE_MAC3, (uint32_t)c},
                    {'d', GTE_IR1, (uint32_t)a}, {'d', GTE_IR2, (uint32_t)b}, {'d', GTE_IR3, (uint32_t)c},
                    {'c', GTE_FLAG, 0}};
    };
    // The translation is added shifted left by 12, so TRX 1 contributes 4096. With the far colour
    // only columns two and three reach the result: 2 * 2 + 3 * 3 = 13. The dropped part is still
    // checked: RFC 8 makes it 8 * 4096 + 1 = 32769, above 0x7FFF, so the IR1 flag is set although
    // IR1 is 13. In the positive overflow row the sum is 2^43 + 0x3FFEF001, and MAC1 keeps the low
    // 32 bits.
    run_cases({
        {"RT x V0", setup, mvmva(0, 0, 3, 0), macs(14, 32, 50)},
        {"RT x V1", setup, mvmva(0, 1, 3, 0), macs(32, 77, 122)},
        {"RT x V2", setup, mvmva(0, 2, 3, 0), macs(-6, -15, -24)},
        {"RT x IR", setup, mvmva(0, 3, 3, 0), macs(123, 456, 789)},
        {"LLM x V0", setup, mvmva(1, 0, 3, 0), macs(68, 86, 104)},
        {"LCM x V0", setup, mvmva(2, 0, 3, 0), macs(-14, -32, -50)},
        {"the garbage matrix: red << 4, IR0, RT13 and RT22", setup, mvmva(3, 0, 3, 0), macs(47, 18, 30)},
        {"RT x V0 + TR", setup, mvmva(0, 0, 0, 0), macs(4096 + 14, 8192 + 32, 12288 + 50)},
        {"RT x V0 + BK, sf = 1", setup, mvmva(0, 0, 1, SF), macs(10, 20, 30)},
        {"the far-colour translation drops the first column and the colour", setup, mvmva(0, 0, 2, 0), macs(13, 28, 43)},
        {"the far-colour translation checks the dropped partial sum",
         join({setup, {{'c', GTE_RFC, 8}}}), mvmva(0, 0, 2, 0),
         {{'d', GTE_MAC1, 13}, {'d', GTE_IR1, 13}, {'c', GTE_FLAG, 0x81000000}}},
        {"lm limits negative IR to 0 with flags", setup, mvmva(2, 0, 3, LM),
         {{'d', GTE_MAC1, (uint32_t)-14}, {'d', GTE_IR1, 0}, {'d', GTE_IR2, 0}, {'d', GTE_IR3, 0},
          {'c', GTE_FLAG, 0x81C00000}}},
        {"a 44-bit positive overflow flags MAC1 and cuts the sum",
         join({matrix(GTE_RT, {0x7FFF, 0, 0, 0, 0, 0, 0, 0, 0}), vec(0, 0x7FFF, 0, 0), {{'c', GTE_TRX, 0x7FFFFFFF}}}),
         mvmva(0, 0, 0, 0), {{'d', GTE_MAC1, 0x3FFEF001}, {'d', GTE_IR1, 0x7FFF}, {'c', GTE_FLAG, 0xC1000000}}},
        {"a 44-bit negative overflow flags MAC1 negative",
         join({matrix(GTE_RT, {-0x8000, 0, 0, 0, 0, 0, 0, 0, 0}), vec(0, 0x7FFF, 0, 0), {{'c', GTE_TRX, 0x80000000}}}),
         mvmva(0, 0, 0, 0), {{'d', GTE_MAC1, 0xC0008000}, {'d', GTE_IR1, 0xFFFF8000}, {'c', GTE_FLAG, 0x89000000}}},
    });
}

TEST(Gte, VectorAndColourCommands) {
    // With both matrices the identity, a normal passes straight through as its light colour, and
    // BBK adds 0x10 to blue. V0 gives (0x800, 0x400, 0x10), and >> 4 turns that into the bytes
    // 0x80, 0x40 and 0x01. The three normals differ so that the triple commands show which vertex
    // went to which FIFO entry.
    const regs lights = join({matrix(GTE_LLM, identity), matrix(GTE_LCM, identity), {{'c', GTE_BBK, 0x10}},
                              vec(0, 0x800, 0x400, 0), vec(1, 0x400, 0, 0), vec(2, 0, 0x400, 0)});
    // A component of 0x80 halves the light, so NCCS turns 0x80 and 0x40 into 0x40 and 0x20. The
    // top byte 0x34 is the code, which must come through to each pushed colour.
    const regs grey = {{'d', GTE_RGBC, 0x34808080}};
    // The far colour shows up as the bytes 0x10, 0x20 and 0x30 when IR0 is 0x1000, and has no
    // effect when IR0 is 0.
    const regs far = {{'c', GTE_RFC, 0x100}, {'c', GTE_GFC, 0x200}, {'c', GTE_BFC, 0x300}};
    // Each pushed colour byte is MAC >> 4 limited to 0-255. In the GPF row green reaches 0x100 and
    // becomes 0xFF, and blue is negative and becomes 0; both set their flags, which do not raise
    // the error bit. OP multiplies crosswise, so its MAC1 is 7 * 3 - 6 * 4 = -3. DPCT takes the
    // three colours from the FIFO but the code byte from RGBC, hence 0x2C on all of its results.
    run_cases({
        {"SQR squares IR, sf = 0", ir_regs(3, -4, 0x7FFF), 0x28,
         {{'d', GTE_MAC1, 9}, {'d', GTE_MAC2, 16}, {'d', GTE_MAC3, 0x3FFF0001}, {'d', GTE_IR3, 0x7FFF},
          {'c', GTE_FLAG, 0x00400000}}},
        {"SQR with sf = 1", ir_regs(0x1000, -0x800, 0), 0x28 | SF,
         {{'d', GTE_MAC1, 0x1000}, {'d', GTE_MAC2, 0x400}, {'c', GTE_FLAG, 0}}},
        {"OP crosses the RT diagonal with IR", join({matrix(GTE_RT, {2, 0, 0, 0, 3, 0, 0, 0, 4}), ir_regs(5, 6, 7)}), 0x0C,
         {{'d', GTE_MAC1, (uint32_t)-3}, {'d', GTE_MAC2, 6}, {'d', GTE_MAC3, (uint32_t)-3}, {'c', GTE_FLAG, 0}}},
        {"GPF pushes a colour, limiting each byte with its flag",
         join({ir_regs(0x1000, 0x2000, -0x1000), {{'d', GTE_IR0, 0x800}, {'d', GTE_RGBC, 0x30000000}}}), 0x3D | SF,
         {{'d', GTE_MAC1, 0x800}, {'d', GTE_MAC2, 0x1000}, {'d', GTE_MAC3, (uint32_t)-0x800}, {'d', GTE_RGB2, 0x3000FF80},
          {'c', GTE_FLAG, 0x00180000}}},
        {"GPL adds to MAC",
         join({ir_regs(0x1000, 0x1000, 0x1000),
               {{'d', GTE_IR0, 0x800}, {'d', GTE_MAC1, 0x100}, {'d', GTE_MAC2, 0x100}, {'d', GTE_MAC3, 0x100}}}),
         0x3E | SF, {{'d', GTE_MAC1, 0x900}, {'d', GTE_MAC3, 0x900}, {'d', GTE_RGB2, 0x00909090}}},
        {"DPCS with IR0 0 keeps the colour", join({far, {{'d', GTE_RGBC, 0x20204080}}}), 0x10 | SF,
         {{'d', GTE_RGB2, 0x20204080}, {'c', GTE_FLAG, 0}}},
        {"DPCS with IR0 1.0 gives the far colour", join({far, {{'d', GTE_RGBC, 0x20204080}, {'d', GTE_IR0, 0x1000}}}),
         0x10 | SF, {{'d', GTE_RGB2, 0x20302010}, {'d', GTE_IR1, 0x100}}},
        {"DPCS with sf = 0 saturates IR from the 32-bit MAC (recorded on a console)",
         {{'d', GTE_RGBC, 0x000023C6}, {'d', GTE_IR0, 0x1000}, {'c', GTE_RFC, 0x625896E9}, {'c', GTE_GFC, 0x7FFFFFFF},
          {'c', GTE_BFC, 0x000046F2}},
         0x10 | LM,
         {{'d', GTE_MAC1, 0xF8C60000}, {'d', GTE_MAC2, 0xF8230000}, {'d', GTE_MAC3, 0x07FFF000}, {'d', GTE_IR1, 0},
          {'d', GTE_IR2, 0}, {'d', GTE_IR3, 0x7FFF}}},
        {"INTPL interpolates IR", ir_regs(0x100, 0x200, 0x300), 0x11 | SF, {{'d', GTE_RGB2, 0x00302010}}},
        {"NCS lights V0 with the background colour", join({lights, grey}), 0xC8041E,
         {{'d', GTE_MAC1, 0x800}, {'d', GTE_MAC3, 0x10}, {'d', GTE_RGB2, 0x34014080}, {'c', GTE_FLAG, 0}}},
        {"NCT lights three vertices", join({lights, grey}), 0xD80420,
         {{'d', GTE_RGB0, 0x34014080}, {'d', GTE_RGB1, 0x34010040}, {'d', GTE_RGB2, 0x34014000}}},
        {"NCCS multiplies by the colour", join({lights, grey}), 0x108041B, {{'d', GTE_RGB2, 0x34002040}}},
        {"NCCT three vertices", join({lights, grey}), 0x118043F,
         {{'d', GTE_RGB0, 0x34002040}, {'d', GTE_RGB1, 0x34000020}, {'d', GTE_RGB2, 0x34002000}}},
        {"NCDS with IR0 0 equals NCCS", join({lights, grey}), 0xE80413, {{'d', GTE_RGB2, 0x34002040}}},
        {"NCDT three vertices", join({lights, grey}), 0xF80416,
         {{'d', GTE_RGB0, 0x34002040}, {'d', GTE_RGB1, 0x34000020}, {'d', GTE_RGB2, 0x34002000}}},
        {"CC lights IR", join({lights, grey, ir_regs(0x800, 0x400, 0)}), 0x138041C, {{'d', GTE_RGB2, 0x34002040}}},
        {"CDP lights IR and cues depth", join({lights, grey, far, ir_regs(0x800, 0x400, 0), {{'d', GTE_IR0, 0x1000}}}),
         0x1280414, {{'d', GTE_RGB2, 0x34302010}}},
        {"DCPL multiplies IR by the colour", join({grey, ir_regs(0x800, 0x400, 0x10)}), 0x680029,
         {{'d', GTE_RGB2, 0x34002040}}},
        {"DPCT cues the three FIFO colours",
         {{'d', GTE_RGBC, 0x2C000000}, {'d', GTE_RGB0, 0x00102030}, {'d', GTE_RGB1, 0x00405060}, {'d', GTE_RGB2, 0x00708090}},
         0xF8002A, {{'d', GTE_RGB0, 0x2C102030}, {'d', GTE_RGB1, 0x2C405060}, {'d', GTE_RGB2, 0x2C708090}}},
    });
}

TEST(Gte, UndefinedOpcodesOnlyClearFlag) {
    for (uint32_t opcode : {0x00u, 0x02u, 0x0Fu, 0x3Bu}) {
        gte_reset();
        for (uint32_t r = 0; r < 32; r++) {
            // Fills the registers with distinct non-zero patterns, so a stray write or a swap
            // would show.
            gte_mtc2(r, 0x1111 * (r + 1));
            gte_ctc2(r, 0x2222 * (r + 1));
        }
        // Sets all the stored FLAG bits, so the final check for 0 proves that the command cleared
        // them.
        gte_ctc2(GTE_FLAG, 0x7FFFF000);
        uint32_t d[32], c[32];
        // Takes the values by reading rather than from the patterns written, because write rules
        // alter them: SXYP shifts the screen FIFO, and IRGB replaces IR1-IR3.
        for (uint32_t r = 0; r < 32; r++) d[r] = gte_mfc2(r), c[r] = gte_cfc2(r);
        // The bits above the opcode include sf, so an opcode that wrongly ran a calculation would
        // run with ordinary options.
        gte_command(0x1F80000 | opcode);
        for (uint32_t r = 0; r < 32; r++) EXPECT_EQ(gte_mfc2(r), d[r]) << "opcode " << opcode << " data " << r;
        // Stops before register 31, which is FLAG and is expected to change.
        for (uint32_t r = 0; r < 31; r++) EXPECT_EQ(gte_cfc2(r), c[r]) << "opcode " << opcode << " control " << r;
        EXPECT_EQ(gte_cfc2(GTE_FLAG), 0u) << "opcode " << opcode;
    }
}

// The registers that differ from the reset state, each named on stderr; resets the engine.
int registers_not_as_after_reset() {
    // The copy has to come before gte_reset, which wipes the state under test. The values after
    // the reset are then the reference.
    uint32_t d[32], c[32];
    for (uint32_t r = 0; r < 32; r++) {
        d[r] = gte_mfc2(r);
        c[r] = gte_cfc2(r);
    }
    gte_reset();
    int differing = 0;
    for (uint32_t r = 0; r < 32; r++) {
        if (gte_mfc2(r) != d[r]) {
            fprintf(stderr, "data %u: %08X\n", r, d[r]);
            differing++;
        }
        if (gte_cfc2(r) != c[r]) {
            fprintf(stderr, "control %u: %08X\n", r, c[r]);
            differing++;
        }
    }
    return differing;
}

TEST(Gte, PowerOnStateIsTheResetState) {
    // A re-executed child process sees the registers as the program starts with them.
    scoped_death_test_style run_anew("threadsafe");
    // The count becomes 0 or 1 for the exit status, and _exit ends the child without running exit
    // handlers. The names printed on stderr tell which registers differed.
    EXPECT_EXIT(_exit(registers_not_as_after_reset() ? 1 : 0), testing::ExitedWithCode(0), "");
}

TEST(Gte, DivisionTableIsTheReciprocalTable) {
    // Samples both ends and two entries between. Index 256 is valid, so the table needs at least
    // 257 entries.
    const uint8_t* t = gte_division_table();
    EXPECT_EQ(t[0], 0xFF);
    EXPECT_EQ(t[144], 71);
    EXPECT_EQ(t[244], 5);
    EXPECT_EQ(t[256], 0);
}

TEST(Gte, StateRoundTripClearsTheSubpixelShadow) {
    gte_reset();
    // Turns the shadow on, so that the transform below leaves an exact entry for the load to
    // clear.
    subpixel_set_mode(1);
    write_regs(join({camera(1000), vec(0, 10, 20, 0)}));
    gte_command(0x180001);
    // Entry 2 is the newest, matching SXY2. Checking it here proves there was something to clear;
    // otherwise the zero checks at the end would pass without showing anything.
    EXPECT_EQ(subpixel_fifo_entry(2)->exact, 1);
    uint32_t d[32], c[32];
    // Copies the raw arrays rather than the read values, so that H and FLAG are compared in their
    // stored form.
    for (uint32_t r = 0; r < 32; r++) d[r] = gte_d[r], c[r] = gte_c[r];

    state_stream save = {};
    gte_state_register(&save);
    // Each block carries 32 registers of 4 bytes, 128 in all, one block for data and one for
    // control. The length leaves no room for the subpixel shadow, so a change to the layout of the
    // saved state fails here.
    ASSERT_EQ(save.length, 2u * (1 + 5 + 8 + 128)); // two blocks: length byte, tag, size, bytes
    // Clears the registers first, so that matching values afterwards can only have come from the
    // stream.
    gte_reset();
    // The copy reuses the bytes just saved. Loading needs the flag set and the cursor back at the
    // start.
    state_stream load = save;
    load.loading = 1;
    load.cursor = 0;
    gte_state_register(&load);
    for (uint32_t r = 0; r < 32; r++) EXPECT_EQ(gte_d[r], d[r]) << "data " << r;
    for (uint32_t r = 0; r < 32; r++) EXPECT_EQ(gte_c[r], c[r]) << "control " << r;
    // The saved bytes hold only whole-pixel registers, so an entry left from before the load must
    // no longer count as exact.
    EXPECT_EQ(subpixel_fifo_entry(2)->exact, 0);
    EXPECT_EQ(subpixel_fifo_entry(2)->x, 0);
    // The mode is a setting outside the registers, so it is put back for the tests that follow.
    subpixel_set_mode(0);
    free(save.data);
}

// gte-run lands beside the programs in the build folder.
std::string gte_run_path() {
    // Keeps everything up to the last slash. If there is none, rfind returns npos, adding 1 wraps
    // to 0, and the bare name gte-run is left.
    const std::string program = QLM_STANDIN_BINARY;
    return program.substr(0, program.rfind('/') + 1) + "gte-run";
}

TEST(Gte, RunToolExecutesLinesAndKeepsRegisters) {
    std::string zeros;
    for (int i = 0; i < 64; i++) zeros += "0 ";
    std::string ir_line;
    // IRGB is written after IR1-IR3, so it sets them: 0xF80 each.
    for (int i = 0; i < 64; i++) ir_line += i == GTE_IRGB ? "7FFF " : "0 ";
    // A line is 64 hexadecimal register words, 32 data then 32 control, followed by a command or
    // by - for none. 80028 is opcode 0x28 (SQR) with the sf bit.
    const std::string input = ir_line + "80028\n" + zeros + "-\n";
    const std::string dir = make_scratch_dir();
    FILE* f = fopen((dir + "/in.txt").c_str(), "w");
    ASSERT_TRUE(f);
    fputs(input.c_str(), f);
    fclose(f);
    // The shell is there to redirect standard input from the file. The paths are passed as $1 and
    // $2 and quoted, so spaces in them do no harm; the argument sh only fills $0.
    const program_run r = run_program("/bin/sh", {"-c", "\"$1\" < \"$2\"", "sh", gte_run_path(), dir + "/in.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < r.out.size()) {
        const size_t end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 2u);
    // SQR (sf = 1) of 0xF80; then the all-zero line is written with no command.
    EXPECT_EQ(lines[0].substr(25 * 9, 26), "00000F04 00000F04 00000F04");
    // Register 31 is LZCR, which reads 32 for a zero LZCS even though 0 was written to it. MAC1 is
    // 0 again because the second line set it, replacing the result of the first.
    EXPECT_EQ(lines[1].substr(31 * 9, 8), "00000020");
    EXPECT_EQ(lines[1].substr(25 * 9, 8), "00000000");

    // Three words are too few for a line, so the tool must exit with 1 and name the line on
    // stderr.
    const program_run bad = run_program("/bin/sh", {"-c", "echo 1 2 3 | \"$1\"", "sh", gte_run_path()});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_NE(bad.err.find("gte-run: line 1: expected 64 register words and a command"), std::string::npos);
}

}} // namespace
