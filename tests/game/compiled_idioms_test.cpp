// Following compiled code: each idiom of tests/compiled/idioms/ is a small function in every
// variant of the matrix, loaded as the console would boot it (header gp 0, $gp set by the
// start-up), and the code follower must see the tables it reads, each starting at its symbol
// with its record size (or a multiple, a loop unrolled) as its stride (or the very records a
// constant index chooses), none of its fields taken for a table of its own, and the calls it
// makes, tail calls included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "port/boot_executable.h"
#include "port/code_index.h"
#include "port/code_tables.h"
#include "support/compiled_disc.h"

namespace { namespace QLM_UNIT {

struct table_read {
    const char* symbol;
    uint32_t stride; // the record's size
    uint8_t width;   // of the value the function loads or stores
    // The records a constant index chooses, each accessed where it lies; none: an index the
    // code does not know, scaled by the stride.
    std::vector<uint32_t> records = {};
    uint32_t count = 0; // the records of a table the code walks downward
    bool whole = false; // a loop of a fixed count, which a compiler may unroll whole: constant places
};

struct idiom {
    const char* name;
    const char* function;
    std::vector<table_read> tables; // read by the function or by its callee
    const char* callee = nullptr;   // called by the function, by name
    const char* slot = nullptr;     // a record whose word at slot_offset the function calls through
    uint32_t slot_offset = 0;
    const char* unread = nullptr; // a table of the next function, which the follower must not reach
    // Tables of an anchored file read only at constant places past the anchor: which table such a
    // place lies in only the layout tells, so none of them is taken for a table of the code
    // (unless it lies at the anchor, where the code formed its address).
    std::vector<const char*> unresolved = {};
};

// The tables of tests/compiled/idioms/anchored.c; the lowest lies at the anchor.
const char* const anchored_tables[] = {"idiom_anchored_lead", "idiom_anchored_records", "idiom_anchored_words",
                                       "idiom_anchored_bytes"};

const idiom idioms[] = {
    {"JumpTable", "idiom_jump_table", {{"idiom_switch_table", 8, 4}}},
    {"PointerWalkSearch", "idiom_pointer_walk", {{"idiom_search_table", 3, 1}}},
    {"TableInCallee", "idiom_table_in_callee", {{"idiom_callee_table", 6, 2}}, "idiom_callee"},
    {"LoopTestAboveBody", "idiom_loop_test_above", {{"idiom_loop_table", 2, 2}}},
    {"GotoIntoLoop", "idiom_goto_into_loop", {{"idiom_goto_table", 4, 4}}},
    {"UnconditionalBranch", "idiom_unconditional_b", {{"idiom_forever_table", 2, 2}}, nullptr, nullptr, 0,
     "idiom_decoy_table"},
    {"TailCallByJump", "idiom_tail_call_j", {}, "idiom_tail_target"},
    {"TailCallThroughRegister", "idiom_tail_call_register", {}, nullptr, "idiom_module", 4},
    {"GpRelativeTable", "idiom_gp_relative", {{"idiom_gp_table", 2, 2}}},
    {"BranchChosenScaledConstant", "idiom_branch_constant", {{"idiom_slot_table", 36, 4, {1, 2}}}},
    {"TwoTablesOfOneShape", "idiom_same_shape", {{"idiom_shape_a", 2, 2}, {"idiom_shape_b", 2, 2}}},
    {"RotatedSearchAboveAnotherTable", "idiom_rotated_search", {{"idiom_rotated_table", 3, 1}, {"idiom_pair_table", 2, 1}}},
    {"CountDownByIndex", "idiom_count_down_index", {{"idiom_down_index_table", 2, 2, {}, 16, true}}},
    {"CountDownByPointer", "idiom_count_down_pointer", {{"idiom_down_pointer_table", 4, 4, {}, 10, true}}},
    {"DoWhileSearch", "idiom_do_while_search", {{"idiom_do_while_table", 3, 1}}},
    {"DoWhileFromOneRecordBelow", "idiom_step_first_search", {{"idiom_step_first_table", 3, 1}}},
    {"SparseSwitch", "idiom_sparse_switch", {{"idiom_sparse_table", 2, 2}}},
    {"UnrolledLoop", "idiom_unrolled_sum", {{"idiom_unrolled_table", 2, 2, {}, 0, true}}},
    {"AnchoredTablesByIndex", "idiom_anchored_pair", {{"idiom_anchored_lead", 2, 2}, {"idiom_anchored_records", 6, 2}}},
    {"AnchoredTablesPastTheAnchor", "idiom_anchored_beyond",
     {{"idiom_anchored_words", 4, 4}, {"idiom_anchored_bytes", 1, 1}}},
    {"AnchoredLoop", "idiom_anchored_walk", {{"idiom_anchored_records", 6, 2}}},
    {"AnchoredConstantPlaces", "idiom_anchored_places",
     {{"idiom_anchored_words", 4, 4, {3}}, {"idiom_anchored_records", 6, 2, {2}}}, nullptr, nullptr, 0, nullptr,
     {"idiom_anchored_words", "idiom_anchored_records"}},
};

// The image as the console boots it and the import reads it: the PS-X EXE header's gp is 0, the
// start-up code sets $gp.
boot_executable boot_of(const elf_image& image) {
    boot_executable exe{};
    snprintf(exe.path, sizeof exe.path, "\\IDIOMS.EXE;1");
    exe.pc = image.entry;
    exe.gp = 0;
    exe.address = elf_image_start(image);
    exe.size = elf_image_end(image) - exe.address;
    exe.bytes = elf_image_bytes(image, exe.address, exe.address + exe.size);
    exe.gp = code_entry_gp(exe);
    return exe;
}

std::string hex(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Each reference as address, stride, access width ("st" for a store) and the start of its table.
std::string refs_text(const std::vector<code_table_ref>& refs) {
    std::string text;
    for (const code_table_ref& r : refs)
        text += " " + hex(r.address) + "/s" + std::to_string(r.stride) + (r.store ? "/st" : "/w") +
                std::to_string(r.access) + " in " + hex(r.table) + (r.table_descends ? " down" : "");
    return text.empty() ? " none" : text;
}

// An access of the table's values: of their width, by the records' size or a multiple of it (or
// at a constant place, a loop unrolled whole), in the table the code's lineage gives it, which
// starts at the table.
bool reads_table(const code_table_ref& r, const table_read& t, uint32_t table) {
    return r.access == t.width && (r.stride ? r.stride % t.stride == 0 : t.whole) &&
           code_table_start(r, t.stride, t.count) == table;
}

std::string calls_text(const std::vector<code_call>& calls) {
    std::string text;
    for (const code_call& c : calls) text += " " + hex(c.target) + (c.slot ? "@" + hex(c.slot) : "");
    return text.empty() ? " none" : text;
}

using idiom_param = std::tuple<std::string, size_t>;

class CompiledIdioms : public testing::TestWithParam<idiom_param> {};

TEST_P(CompiledIdioms, TheFollowerSeesTheTablesAndCalls) {
    const auto& [variant, which] = GetParam();
    const idiom& i = idioms[which];
    elf_image image;
    std::string error;
    ASSERT_TRUE(elf_image_read(std::string(QLM_COMPILED_DIR) + "/" + variant + "/idioms.elf", &image, &error)) << error;
    const boot_executable exe = boot_of(image);
    // Followed as the import follows an image's functions: knowing the others' entries, which the
    // image's entry reaches through its calls, wherever the linker put them.
    code_index index;
    code_index_build(&index, exe, {exe.pc});
    const code_function& function = code_index_function(index, elf_symbol_of(image, i.function).address);
    ASSERT_TRUE(function.followed) << i.function << ": " << function.failure;
    const code_follow_result& followed = function.code;
    // The references of the function and of its callee.
    std::vector<code_table_ref> refs = followed.refs;
    if (i.callee) {
        const uint32_t target = elf_symbol_of(image, i.callee).address;
        EXPECT_TRUE(std::any_of(followed.calls.begin(), followed.calls.end(),
                                [&](const code_call& c) { return c.target == target; }))
            << "no call of " << i.callee << " at " << hex(target) << " among the calls:" << calls_text(followed.calls);
        const code_function& callee = code_index_function(index, target);
        EXPECT_TRUE(callee.followed) << i.callee << ": " << callee.failure;
        refs.insert(refs.end(), callee.code.refs.begin(), callee.code.refs.end());
    }
    for (const table_read& t : i.tables) {
        const uint32_t address = elf_symbol_of(image, t.symbol).address;
        if (t.records.empty()) {
            EXPECT_TRUE(std::any_of(refs.begin(), refs.end(), [&](const code_table_ref& r) { return reads_table(r, t, address); }))
                << t.symbol << " at " << hex(address) << ": no access of " << (int)t.width << " bytes with stride "
                << t.stride << " among the references:" << refs_text(refs);
            continue;
        }
        for (uint32_t k : t.records) {
            const uint32_t record = address + k * t.stride;
            EXPECT_TRUE(std::any_of(refs.begin(), refs.end(),
                                    [&](const code_table_ref& r) { return r.address == record && r.access == t.width; }))
                << t.symbol << "'s record " << k << " at " << hex(record) << ": no access of " << (int)t.width
                << " bytes among the references:" << refs_text(refs);
        }
        EXPECT_FALSE(std::any_of(refs.begin(), refs.end(), [&](const code_table_ref& r) {
            return r.address >= address && r.address < address + 3 * t.stride && r.stride % t.stride;
        })) << t.symbol << " is taken for a table of another stride:" << refs_text(refs);
    }
    // No field of a table's first record is a table of its own.
    for (const table_read& t : i.tables) {
        if (!t.records.empty()) continue;
        const uint32_t address = elf_symbol_of(image, t.symbol).address;
        EXPECT_FALSE(std::any_of(refs.begin(), refs.end(), [&](const code_table_ref& r) {
            return r.table > address && r.table < address + t.stride;
        })) << "a field of " << t.symbol << "'s first record is taken for a table:" << refs_text(refs);
    }
    if (i.slot) {
        const uint32_t slot = elf_symbol_of(image, i.slot).address + i.slot_offset;
        EXPECT_TRUE(std::any_of(followed.calls.begin(), followed.calls.end(),
                                [&](const code_call& c) { return c.slot == slot; }))
            << "no call through the slot at " << hex(slot) << " among the calls:" << calls_text(followed.calls);
    }
    if (!i.unresolved.empty()) {
        uint32_t anchor = UINT32_MAX;
        for (const char* t : anchored_tables) anchor = std::min(anchor, elf_symbol_of(image, t).address);
        for (const char* t : i.unresolved) {
            const uint32_t address = elf_symbol_of(image, t).address;
            if (address == anchor) continue;
            EXPECT_FALSE(std::any_of(refs.begin(), refs.end(), [&](const code_table_ref& r) { return r.table == address; }))
                << t << " at " << hex(address) << " is taken for a table of the code, which reads it only at constant "
                << "places past the anchor at " << hex(anchor) << ":" << refs_text(refs);
        }
    }
    if (i.unread) {
        // Not even without knowing where the next function starts.
        code_follow_result alone{};
        ASSERT_TRUE(code_follow(exe, elf_symbol_of(image, i.function).address, &alone)) << alone.failure;
        const uint32_t address = elf_symbol_of(image, i.unread).address;
        EXPECT_FALSE(std::any_of(alone.refs.begin(), alone.refs.end(),
                                 [&](const code_table_ref& r) { return r.address == address; }))
            << "the follower ran on into the next function, which reads " << i.unread;
    }
}

std::string idiom_name(const testing::TestParamInfo<idiom_param>& info) {
    std::string variant = std::get<0>(info.param);
    std::replace(variant.begin(), variant.end(), '-', '_');
    return variant + "_" + idioms[std::get<1>(info.param)].name;
}

std::vector<size_t> every_idiom() {
    std::vector<size_t> all;
    for (size_t i = 0; i < std::size(idioms); i++) all.push_back(i);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Variants, CompiledIdioms,
                         testing::Combine(testing::ValuesIn(compiled_variants()), testing::ValuesIn(every_idiom())),
                         idiom_name);

}} // namespace
