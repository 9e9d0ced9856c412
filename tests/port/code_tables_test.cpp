// Following planted code to the tables it addresses, and the named failures where it cannot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/code_tables.h"
#include "support/mips_assembler.h"

namespace {

using namespace mips;

constexpr uint32_t code_address = 0x80010000;
constexpr uint32_t header_gp = 0x80058000;

struct ref {
    uint32_t address, stride, access;
    bool operator==(const ref&) const = default;
};

std::vector<ref> refs_of(const code_follow_result& r) {
    std::vector<ref> out;
    for (const code_table_ref& t : r.refs) out.push_back({t.address, t.stride, t.access});
    return out;
}

struct follow_case {
    const char* name;
    std::vector<uint32_t> code;
    std::vector<ref> refs;
    const char* failure; // nullptr when the code is followed to its end
};

TEST(CodeTables, FollowsTheCodeToTheAddressesItBuilds) {
    const follow_case cases[] = {
        {"lui with addiu", {lui(v0, 0x8005), addiu(v0, v0, -0x1234), jr(ra), nop()}, {{0x8004EDCC, 0, 0}}, nullptr},
        {"the addiu in jr's delay slot", {lui(v0, 0x8005), jr(ra), addiu(v0, v0, -0x1234)}, {{0x8004EDCC, 0, 0}},
         nullptr},
        {"the addiu in a branch's delay slot, seen once by both sides",
         {lui(v0, 0x8005), beq(a0, zero, 2), addiu(v0, v0, -0x1234), sw(zero, 0, a1), jr(ra), nop()},
         {{0x8004EDCC, 0, 0}},
         nullptr},
        {"lui with ori", {lui(a0, 0x8006), ori(a0, a0, 0x1000), jr(ra), nop()}, {{0x80061000, 0, 0}}, nullptr},
        {"a base plus offset load", {lui(v1, 0x8005), lw(v0, 0x10, v1), jr(ra), nop()}, {{0x80050010, 0, 4}},
         nullptr},
        {"a $gp-relative load", {lhu(v0, -0x7FF0, gp), jr(ra), nop()}, {{0x80050010, 0, 2}}, nullptr},
        {"an index scaled by a shift",
         {sll(v0, a0, 1), lui(v1, 0x8004), addiu(v1, v1, 0x100), addu(v0, v0, v1), lhu(v0, 0, v0), jr(ra), nop()},
         {{0x80040100, 0, 0}, {0x80040100, 2, 0}, {0x80040100, 2, 2}},
         nullptr},
        {"an index times a record size from shifts and adds (x * 88)",
         {sll(v0, a0, 1), addu(v0, v0, a0), sll(v1, v0, 2), subu(v1, v1, a0), sll(v1, v1, 3), lui(t0, 0x8006),
          addu(v1, v1, t0), lbu(v0, 6, v1), jr(ra), nop()},
         {{0x80060000, 88, 0}, {0x80060006, 88, 1}},
         nullptr},
        {"an index times a record size from mult",
         {addiu(t0, zero, 88), mult(a0, t0), mflo(v0), lui(v1, 0x8006), addu(v0, v0, v1), lw(v0, 4, v0), jr(ra),
          nop()},
         {{0x80060000, 88, 0}, {0x80060004, 88, 4}},
         nullptr},
        {"a backward branch is not taken", {addiu(a0, a0, 1), bne(a0, a1, -2), nop(), jr(ra), nop()}, {}, nullptr},
        {"a call's result is unknown",
         {lui(a0, 0x8005), jal(0x80020000), nop(), lw(v0, 0, a0), jr(ra), nop()},
         {},
         nullptr},
        {"a forward jump is followed, the code it skips is not",
         {j(code_address + 12), nop(), lui(v0, 0x8007), lui(v0, 0x8005), lw(v0, 8, v0), jr(ra), nop()},
         {{0x80050008, 0, 4}},
         nullptr},
        {"a base set differently on the two sides of a branch",
         {beq(a0, zero, 2), lui(v1, 0x8005), lui(v1, 0x8006), lw(v0, 0, v1), jr(ra), nop()},
         {},
         "the base $v1 of the lw at 0x8001000C has two values (0x80050000 and 0x80060000) where paths meet"},
        {"a jump through a loaded register",
         {lw(t0, 0, a0), jr(t0), nop()},
         {},
         "cannot follow the jump through $t0 at 0x80010004 (a value the code does not hold)"},
        {"a branch in a delay slot",
         {beq(a0, zero, 2), bne(a1, zero, 2), nop(), jr(ra), nop()},
         {},
         "the bne at 0x80010004 sits in the delay slot of the beq at 0x80010000"},
        {"paths that agree keep their value",
         {beq(a0, zero, 2), lui(v1, 0x8005), lui(v1, 0x8005), lw(v0, 0x20, v1), jr(ra), nop()},
         {{0x80050020, 0, 4}},
         nullptr},
        {"code past the executable's end", {nop(), nop()}, {}, "the code at 0x80010008 is outside the executable"},
        {"a word of no instruction", {0xFC000000}, {}, "the word 0xFC000000 at 0x80010000 is no instruction"},
    };
    for (const follow_case& c : cases) {
        SCOPED_TRACE(c.name);
        boot_executable exe{};
        exe.address = code_address;
        exe.gp = header_gp;
        exe.bytes = bytes(c.code);
        exe.size = (uint32_t)exe.bytes.size();
        code_follow_result r;
        bool followed = code_follow(exe, code_address, &r);
        EXPECT_EQ(followed, c.failure == nullptr) << r.failure;
        if (c.failure) {
            EXPECT_EQ(std::string(r.failure).substr(0, strlen(c.failure)), c.failure);
            continue;
        }
        EXPECT_EQ(refs_of(r), c.refs);
    }
}

TEST(CodeTables, SaysWhatTheCodeDoesWithTheValuesItLoads) {
    const struct {
        const char* name;
        std::vector<uint32_t> code; // loads the value at 0x80040100
        uint8_t uses;
        uint8_t index_access;
        bool sign_extends;
    } cases[] = {
        {"compared", {lui(v1, 0x8004), lw(v0, 0x100, v1), nop(), slt(v0, a0, v0), jr(ra), nop()}, CODE_USE_COMPARED, 0,
         false},
        {"compared with a constant", {lui(v1, 0x8004), lh(v0, 0x100, v1), nop(), jr(ra), slti(v0, v0, 10)},
         CODE_USE_COMPARED, 0, true},
        {"added after a move",
         {lui(v1, 0x8004), lhu(v0, 0x100, v1), addu(t0, v0, zero), addu(a1, a1, t0), jr(ra), nop()}, CODE_USE_ADDED, 0,
         false},
        {"subtracted", {lui(v1, 0x8004), lw(v0, 0x100, v1), nop(), subu(a1, a1, v0), jr(ra), nop()},
         CODE_USE_SUBTRACTED, 0, false},
        {"changed before it is compared",
         {lui(v1, 0x8004), lw(v0, 0x100, v1), sll(v0, v0, 1), slt(v0, a0, v0), jr(ra), nop()}, 0, 0, false},
        {"indexed by a loaded byte",
         {lui(v1, 0x8004), lbu(t0, 0x10, v1), sll(t0, t0, 2), addu(t0, t0, v1), lw(v0, 0x100, t0), jr(ra), nop()}, 0,
         1, false},
        {"indexed by a byte changed after its load",
         {lui(v1, 0x8004), lbu(t0, 0x10, v1), andi(t0, t0, 0x7F), sll(t0, t0, 2), addu(t0, t0, v1), lw(v0, 0x100, t0),
          jr(ra), nop()},
         0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot_executable exe{};
        exe.address = code_address;
        exe.gp = header_gp;
        exe.bytes = bytes(c.code);
        exe.size = (uint32_t)exe.bytes.size();
        code_follow_result r;
        ASSERT_TRUE(code_follow(exe, code_address, &r)) << r.failure;
        const code_table_ref* load = nullptr;
        for (const code_table_ref& t : r.refs)
            if (t.address == 0x80040100 && t.access) load = &t;
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->uses, c.uses);
        EXPECT_EQ(load->index_access, c.index_access);
        EXPECT_EQ(load->sign_extends, c.sign_extends);
    }
}

TEST(CodeTables, RecordsTheConstantsEachStoreWrites) {
    struct store {
        uint32_t address, value;
        bool known;
        uint32_t from = 0; // the word the value was loaded from, a constant added
        bool operator==(const store&) const = default;
    };
    const struct {
        const char* name;
        std::vector<uint32_t> code; // $s0 holds 0x80099D80
        std::vector<store> stores;
    } cases[] = {
        {"a constant", {lui(s0, 0x8009), ori(s0, s0, 0x9D80), addiu(v0, zero, 4), sw(v0, 0x3C, s0), jr(ra), nop()},
         {{0x80099DBC, 4, true}}},
        {"a value loaded", {lui(s0, 0x8009), ori(s0, s0, 0x9D80), lw(v0, 0, a0), nop(), sw(v0, 0x3C, s0), jr(ra), nop()},
         {{0x80099DBC, 0, false}}},
        {"a value chosen by a branch: both, in code order",
         {lui(s0, 0x8009), ori(s0, s0, 0x9D80), addiu(v0, zero, 4), beq(a0, zero, 2), nop(), addiu(v0, zero, 31),
          sw(v0, 0x3C, s0), jr(ra), nop()},
         {{0x80099DBC, 4, true}, {0x80099DBC, 31, true}}},
        {"a word of a constant address, 232 added",
         {lui(s0, 0x8009), ori(s0, s0, 0x9D80), lui(t1, 0x8006), lw(t1, -0x3358, t1), nop(), addiu(t1, t1, 232),
          sw(t1, 0x44, s0), jr(ra), nop()},
         {{0x80099DC4, 232, false, 0x8005CCA8}}},
        {"a word of a table by an index, 232 added",
         {lui(s0, 0x8009), ori(s0, s0, 0x9D80), sll(t0, a0, 2), lui(t1, 0x8006), addu(t1, t1, t0),
          lw(t1, -0x3358, t1), nop(), addiu(t1, t1, 232), sw(t1, 0x44, s0), jr(ra), nop()},
         {{0x80099DC4, 0, false, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot_executable exe{};
        exe.address = code_address;
        exe.gp = header_gp;
        exe.bytes = bytes(c.code);
        exe.size = (uint32_t)exe.bytes.size();
        code_follow_result r;
        ASSERT_TRUE(code_follow(exe, code_address, &r)) << r.failure;
        std::vector<store> stores;
        for (const code_table_ref& t : r.refs)
            if (t.store)
                stores.push_back({t.address, t.stored_known || t.stored_from ? t.stored : 0, t.stored_known,
                                  t.stored_from});
        EXPECT_EQ(stores, c.stores);
    }
}

} // namespace
