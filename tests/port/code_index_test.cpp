// An image's code as a whole on a small synthetic executable: the functions found from a seed
// by their calls, the places each forms, where code lies, and the candidates of a function's
// tables to a depth of calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "port/code_index.h"
#include "support/mips_assembler.h"

namespace { namespace QLM_UNIT {

using namespace mips;

constexpr uint32_t base = 0x80010000;
constexpr uint32_t f = base, g = base + 0x40, h = base + 0x80, routine = base + 0xC0, slot = base + 0x100;
constexpr uint32_t table_f = 0x80010200, table_g = 0x80010300, table_h = 0x80010400, table_r = 0x80010500;

// f reads table_f, calls g (which reads table_g), passes `routine` (which reads table_r) to a
// function outside the image, then leaves by a tail call through `slot`, which holds h (which
// reads table_h).
boot_executable image() {
    boot_executable exe{};
    exe.address = base;
    exe.size = 0x600;
    exe.bytes.assign(exe.size, 0);
    auto plant = [&](uint32_t at, const std::vector<uint32_t>& words) {
        std::vector<uint8_t> b = bytes(words);
        std::copy(b.begin(), b.end(), exe.bytes.begin() + (at - base));
    };
    auto reader = [](uint32_t table) {
        return std::vector<uint32_t>{lui(v0, hi(table)), jr(ra), lw(v0, lo(table), v0)};
    };
    plant(f, {lui(t0, hi(table_f)), lw(t0, lo(table_f), t0), jal(g), nop(), lui(a0, hi(routine)),
              jal(0x80090000), addiu(a0, a0, lo(routine)), lui(t9, hi(slot)), lw(t9, lo(slot), t9), jr(t9), nop()});
    plant(g, reader(table_g));
    plant(h, reader(table_h));
    plant(routine, reader(table_r));
    plant(slot, {h});
    return exe;
}

std::vector<uint32_t> places(const std::vector<code_candidate>& candidates) {
    std::vector<uint32_t> out;
    for (const code_candidate& c : candidates)
        if (c.ref.access == 4 && c.ref.address >= table_f) out.push_back(c.ref.address);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CodeIndex, FunctionsAreFoundThroughTheirCallsAndTheirCodeIsKnown) {
    boot_executable exe = image();
    code_index index;
    code_index_build(&index, exe, {f});
    EXPECT_EQ(index.starts, (std::vector<uint32_t>{f, g, h, routine})) << "called, tail-called and passed";
    for (uint32_t at : {f, f + 40, g + 8, h, routine})
        EXPECT_TRUE(code_index_is_code(index, at, 4)) << std::hex << at;
    for (uint32_t at : {f + 44, table_f, slot})
        EXPECT_FALSE(code_index_is_code(index, at, 4)) << std::hex << at;
    EXPECT_TRUE(code_index_is_code(index, g - 4, 8)) << "a span that reaches into code";
    EXPECT_EQ(code_index_next_address(index, table_f), table_g);
    EXPECT_EQ(code_index_next_address(index, table_h), table_r);
    EXPECT_EQ(code_index_next_address(index, table_r), base + 0x600) << "the image's end";
}

TEST(CodeIndex, ATableHandedToARoutineIsNoCode) {
    // f reads a table whose words read as code (jr ra, and a shift into $zero) and hands it to a
    // routine: followed for the candidates of its caller, but no code, since the code reads it.
    boot_executable exe = image();
    const std::vector<uint8_t> words = bytes({jr(ra), sll(zero, at, 0)});
    std::copy(words.begin(), words.end(), exe.bytes.begin() + (table_r - base));
    const std::vector<uint8_t> code = bytes({lui(a0, hi(table_r)), lw(t0, lo(table_r), a0), jal(0x80090000),
                                             addiu(a0, a0, lo(table_r)), nop(), nop(), jr(ra), nop()});
    std::copy(code.begin(), code.end(), exe.bytes.begin() + (f - base));
    code_index index;
    code_index_build(&index, exe, {f});
    EXPECT_EQ(index.starts, (std::vector<uint32_t>{f, table_r}));
    EXPECT_FALSE(code_index_is_code(index, table_r, 4));

    const std::vector<uint8_t> call = bytes({jal(table_r), nop()});
    std::copy(call.begin(), call.end(), exe.bytes.begin() + (f + 16 - base));
    code_index_build(&index, exe, {f});
    EXPECT_TRUE(code_index_is_code(index, table_r, 4)) << "called as well";
}

TEST(CodeIndex, AnArgumentThatIsNoCodeIsNoFunction) {
    // f passes the address of a run of zeros and of a table of small numbers: data, not routines.
    boot_executable exe = image();
    const std::vector<uint8_t> code = bytes({lui(a0, hi(table_g)), addiu(a0, a0, lo(table_g)), lui(a1, hi(table_h)),
                                             jal(0x80090000), addiu(a1, a1, lo(table_h)), jr(ra), nop()});
    std::copy(code.begin(), code.end(), exe.bytes.begin() + (f - base));
    for (uint32_t i = 0; i < 16; i++) exe.bytes[table_h - base + 4 * i] = (uint8_t)(i + 1);
    code_index index;
    code_index_build(&index, exe, {f});
    EXPECT_EQ(index.starts, (std::vector<uint32_t>{f}));
    EXPECT_FALSE(code_index_is_code(index, table_g, 4));
}

TEST(CodeIndex, ACandidateComesFromTheFunctionOrWhatItCallsUpToTheDepth) {
    const struct {
        const char* name;
        uint32_t depth;
        bool routines;
        std::vector<uint32_t> tables;
    } cases[] = {
        {"the function alone", 0, false, {table_f}},
        {"and its calls, the tail call through the slot among them", 1, false, {table_f, table_g, table_h}},
        {"and the routine it passes", 1, true, {table_f, table_g, table_h, table_r}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot_executable exe = image();
        code_index index;
        code_index_build(&index, exe, {f});
        std::vector<code_candidate> candidates;
        char failure[192];
        ASSERT_TRUE(code_index_candidates(index, f, c.depth, c.routines, &candidates, failure, sizeof failure)) << failure;
        EXPECT_EQ(places(candidates), c.tables);
    }
}

TEST(CodeIndex, AChainOfCallsDeeperThanTheStackHoldsIsFollowedWhole) {
    // Each of the functions calls the next; the last returns. Summing up what a call writes walks
    // the callee's code inside the caller's walk: a chain this long once ran the stack out.
    constexpr uint32_t functions = 5000, bytes_each = 16;
    std::vector<uint32_t> code;
    for (uint32_t i = 1; i < functions; i++)
        for (uint32_t word : {jal(base + bytes_each * i), nop(), jr(ra), nop()}) code.push_back(word);
    for (uint32_t word : {jr(ra), nop()}) code.push_back(word);
    boot_executable exe{};
    exe.address = base;
    exe.bytes = bytes(code);
    exe.size = (uint32_t)exe.bytes.size();
    code_index index;
    code_index_build(&index, exe, {base});
    ASSERT_EQ(index.starts.size(), functions);
    EXPECT_TRUE(std::all_of(index.functions.begin(), index.functions.end(),
                            [](const auto& f) { return f.second.followed; }));
    EXPECT_EQ(index.code, (std::vector<std::pair<uint32_t, uint32_t>>{{base, base + exe.size}}));
    EXPECT_EQ(code_index_written(index, base + bytes_each * (functions - 1)), 0u) << "the last writes nothing";
}

TEST(CodeIndex, AFunctionThatCannotBeFollowedFailsByName) {
    boot_executable exe = image();
    code_index index;
    code_index_build(&index, exe, {f});
    std::vector<code_candidate> candidates;
    char failure[192];
    EXPECT_FALSE(code_index_candidates(index, base + 0x5FC, 1, false, &candidates, failure, sizeof failure));
    EXPECT_STREQ(failure, "the function 0x800105FC: the code at 0x80010600 is outside the executable "
                          "(0x80010000..0x80010600)");
}

}} // namespace
