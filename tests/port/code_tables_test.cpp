// Following planted code to the tables it addresses, and the named failures where it cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "port/code_tables.h"
#include "support/mips_assembler.h"

namespace { namespace QLM_UNIT {

using namespace mips;

// Each planted program starts here, and the cases spell the address out in their failure texts:
// the word at index 1 is 0x80010004. Moving it means changing those strings as well. The tables
// the cases address lie from 0x80040000 up, beyond the end of even the longest program here, so
// following the code yields their addresses while the image holds no contents for them.
constexpr uint32_t code_address = 0x80010000;
// The $gp-relative case rests on this value: 0x80058000 - 0x7FF0 = 0x80050010. The start-up test
// also expects it back wherever the code itself sets no $gp in time.
constexpr uint32_t header_gp = 0x80058000;

// Three fields of a code_table_ref, enough to write an expectation as plain numbers. An access of
// 0 stands for an address that was formed without a load or store through it; otherwise it is the
// width in bytes. A stride of 0 means that no index or step was found.
struct ref {
    uint32_t address, stride, access;
    bool operator==(const ref&) const = default;
};

// The code as an image at code_address whose header gives header_gp.
boot_executable planted(const std::vector<uint32_t>& code) {
    // Members not set below keep their default values. pc is one of them, so a test that starts
    // from the executable's entry has to set it itself.
    boot_executable exe{};
    exe.address = code_address;
    exe.gp = header_gp;
    exe.bytes = bytes(code);
    // The size is exactly that of the words given, so running off the last one leaves the
    // executable: two nops end at 0x80010008, which is the address the case for that failure
    // names.
    exe.size = (uint32_t)exe.bytes.size();
    return exe;
}

// The fixed eight digits make these texts sort in the order of the addresses. With the prefix and
// the terminator they take 11 of the 16 characters.
std::string hex(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Keeps the order in which the follower recorded the references and drops none, so a comparison
// with this result checks order and duplicates too. Use sorted_refs where the order is not part of
// the expectation.
std::vector<ref> refs_of(const code_follow_result& r) {
    std::vector<ref> out;
    for (const code_table_ref& t : r.refs) out.push_back({t.address, t.stride, t.access});
    return out;
}

struct follow_case {
    const char* name;
    std::vector<uint32_t> code;
    // In the order the follower records them; not looked at when a failure is expected.
    std::vector<ref> refs;
    const char* failure; // nullptr when the code is followed to its end
};

TEST(CodeTables, FollowsTheCodeToTheAddressesItBuilds) {
    // A branch offset counts words from the delay slot, so a beq at word 1 with offset 2 goes to
    // word 4. Strides come from the arithmetic on the index: for x * 88 the steps give 2x, 3x,
    // 12x, 11x and 88x. Where a branch chooses 1 or 2, the scaling by 9 * 4 gives 36 or 72, hence
    // 0x80050124 and 0x80050148 rather than a stride.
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
         {{0x80060006, 88, 1}},
         nullptr},
        {"an index times a record size from mult",
         {addiu(t0, zero, 88), mult(a0, t0), mflo(v0), lui(v1, 0x8006), addu(v0, v0, v1), lw(v0, 4, v0), jr(ra),
          nop()},
         {{0x80060004, 88, 4}},
         nullptr},
        {"a pointer stepped in a loop walks a table by its step",
         {lui(v0, 0x8006), addiu(v0, v0, 0x100), lhu(v1, 0, v0), addiu(v0, v0, 88), bne(v1, a0, -3), nop(), jr(ra),
          nop()},
         {{0x80060100, 0, 0}, {0x80060100, 88, 2}},
         nullptr},
        {"a loop whose exit test sits above its body, entered by a jump",
         {lui(v0, 0x8006), j(code_address + 20), addiu(v0, v0, 0x200), lbu(t0, 2, v0), addiu(v0, v0, 3),
          lbu(v1, 0, v0), bne(v1, a0, -4), nop(), jr(ra), nop()},
         {{0x80060200, 0, 0}, {0x80060200, 3, 1}, {0x80060202, 3, 1}},
         nullptr},
        {"a call's result is unknown",
         {lui(a0, 0x8005), jal(0x80020000), nop(), lw(v0, 0, a0), jr(ra), nop()},
         {},
         nullptr},
        {"a forward jump is followed, the code it skips is not",
         {j(code_address + 12), nop(), lui(v0, 0x8007), lui(v0, 0x8005), lw(v0, 8, v0), jr(ra), nop()},
         {{0x80050008, 0, 4}},
         nullptr},
        {"a base set differently on the two sides of a branch addresses both",
         {beq(a0, zero, 2), lui(v1, 0x8005), lui(v1, 0x8006), lw(v0, 0, v1), jr(ra), nop()},
         {{0x80050000, 0, 4}, {0x80060000, 0, 4}},
         nullptr},
        {"a constant chosen by a branch and scaled stays two constants",
         {addiu(v0, zero, 1), bne(a0, zero, 2), nop(), addiu(v0, zero, 2), sll(t0, v0, 3), addu(t0, t0, v0),
          sll(t0, t0, 2), lui(t1, 0x8005), addu(t0, t0, t1), lw(v1, 0x100, t0), jr(ra), nop()},
         {{0x80050124, 0, 4}, {0x80050148, 0, 4}},
         nullptr},
        {"an unconditional b skips what follows it",
         {beq(zero, zero, 2), nop(), lui(v0, 0x8007), lui(v0, 0x8005), lw(v0, 8, v0), jr(ra), nop()},
         {{0x80050008, 0, 4}},
         nullptr},
        {"a jump through a loaded register ends the path as a tail call", {lw(t0, 0, a0), jr(t0), nop()}, {},
         nullptr},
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
        const boot_executable exe = planted(c.code);
        code_follow_result r;
        bool followed = code_follow(exe, code_address, &r);
        EXPECT_EQ(followed, c.failure == nullptr) << r.failure;
        if (c.failure) {
            // Compares just as many characters as the case gives, so a case can leave out the end
            // of a message, such as the executable's range. A message shorter than that fails the
            // comparison.
            EXPECT_EQ(std::string(r.failure).substr(0, strlen(c.failure)), c.failure);
            continue;
        }
        EXPECT_EQ(refs_of(r), c.refs);
    }
}

// Each case has one load at 0x80040100, and the expectations describe what becomes of its value. A
// move through addu with $zero keeps the link to the load, while a shift before the slt breaks it,
// so that case expects no use at all.
TEST(CodeTables, SaysWhatTheCodeDoesWithTheValuesItLoads) {
    const struct {
        const char* name;
        std::vector<uint32_t> code; // loads the value at 0x80040100
        // CODE_USE_ bits; 0 when the loaded value is not seen in one of those uses unchanged.
        uint8_t uses;
        // The width of the load that supplied the index: 1 for an lbu. Scaling the index by a
        // shift and adding the base keep it, but an andi on the loaded byte makes it 0.
        uint8_t index_access;
        // True for lh. The lhu and lw cases expect false.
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
        const boot_executable exe = planted(c.code);
        code_follow_result r;
        ASSERT_TRUE(code_follow(exe, code_address, &r)) << r.failure;
        // Stays null when the follower missed the load. The search asks for a nonzero access as
        // well as the address, because a reference can also stand for an address merely formed,
        // and the indexed cases load from 0x80040010 too.
        const code_table_ref* load = nullptr;
        for (const code_table_ref& t : r.refs)
            if (t.address == 0x80040100 && t.access) load = &t;
        // Has to be an ASSERT: it leaves the test before the lines below go through a null
        // pointer.
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->uses, c.uses);
        EXPECT_EQ(load->index_access, c.index_access);
        EXPECT_EQ(load->sign_extends, c.sign_extends);
    }
}

TEST(CodeTables, RecordsTheConstantsEachStoreWrites) {
    struct store {
        // The constant stored when known is set, or the constant added to the loaded word when
        // from is set; otherwise 0. Storing the word at 0x8005CCA8 plus 232 is therefore 232 with
        // known false.
        uint32_t address, value;
        bool known;
        uint32_t from = 0; // the word the value was loaded from, a constant added
        bool operator==(const store&) const = default;
    };
    const struct {
        const char* name;
        // The low half is joined with ori because 0x9D80 has its top bit set: addiu would
        // sign-extend it and give 0x80089D80. The stores at offsets 0x3C and 0x44 then go to
        // 0x80099DBC and 0x80099DC4.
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
        const boot_executable exe = planted(c.code);
        code_follow_result r;
        ASSERT_TRUE(code_follow(exe, code_address, &r)) << r.failure;
        // A store of a value that is neither a constant nor traced to a word is entered with value
        // 0, whatever its stored field holds, so the cases do not depend on that field there. A
        // word read through an index has no single address, and so has from 0 as well.
        std::vector<store> stores;
        for (const code_table_ref& t : r.refs)
            if (t.store)
                stores.push_back({t.address, t.stored_known || t.stored_from ? t.stored : 0, t.stored_known,
                                  t.stored_from});
        EXPECT_EQ(stores, c.stores);
    }
}

}} // namespace

namespace { namespace QLM_UNIT {

// A code_call cut down to what the cases state. slot is the address of the image's word through
// which the target was loaded, and 0 for a target written in the instruction itself.
struct call {
    uint32_t target, slot;
    bool tail;
    // One bit for each argument register whose value is known at the call, bit 0 for $a0.
    uint8_t args_known;
    // Compared even when bit 0 of args_known is clear, so the cases without a known $a0 also
    // require a 0 here.
    uint32_t a0;
    bool operator==(const call&) const = default;
};

// The code at code_address, its words the case's, followed from entry.
struct program {
    std::vector<uint32_t> code;
    // An entry past the first word leaves code in front of the function: with at(2), a jump to
    // word 0 goes back before the entry and counts as a tail call.
    uint32_t entry = code_address;
    std::vector<uint32_t> starts = {}; // the image's other functions, when the follower is told them
};

code_follow_result follow_program(const program& p) {
    const boot_executable exe = planted(p.code);
    code_follow_result r;
    // An empty list is passed as a null pointer, meaning that the follower is told of no other
    // functions, and a forward jump then stays within the function. The context points into p,
    // which must outlive the call below.
    code_follow_context context{p.starts.empty() ? nullptr : &p.starts};
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns a result. After a failure the caller still compares whatever was
    // collected.
    EXPECT_TRUE(code_follow(exe, p.entry, &r, context)) << r.failure;
    return r;
}

std::vector<call> calls_of(const code_follow_result& r) {
    std::vector<call> out;
    for (const code_call& c : r.calls) out.push_back({c.target, c.slot, c.tail, c.args_known, c.args[0]});
    return out;
}

// Orders by address, then stride, then access, so that the expected lists can be written in
// ascending order, whichever path the follower took first.
std::vector<ref> sorted_refs(const code_follow_result& r) {
    std::vector<ref> out = refs_of(r);
    std::sort(out.begin(), out.end(), [](const ref& a, const ref& b) {
        return std::tie(a.address, a.stride, a.access) < std::tie(b.address, b.stride, b.access);
    });
    return out;
}

// The address of a word of the planted code by its index, delay slots and data words counted:
// at(8) is 0x80010020. Within this namespace the name hides the assembler's register of the same
// name.
constexpr uint32_t at(uint32_t word) { return code_address + 4 * word; }

TEST(CodeTables, CallsAreNotedAndTailCallsEndThePath) {
    // The last case depends on this index: its ninth word is the slot and holds at(6). A word
    // added or removed in front of it would leave the lui and lw reading something else.
    const uint32_t slot = at(8); // a word of the image holding a function's address
    // A delay slot runs before the callee does, so an $a0 set there is an argument of the call: 7
    // in the first case. The two cases with the same eight words differ only in the list of
    // starts. With at(4) listed, the jump there ends the path and the load from 0x80050000 is not
    // found; without it, the load belongs to this function.
    const struct {
        const char* name;
        program p;
        std::vector<call> calls;
        std::vector<ref> refs;
    } cases[] = {
        {"a jal is a call, and the path goes on after it",
         {{jal(0x80020000), addiu(a0, zero, 7), lui(v0, 0x8005), lw(v0, 0, v0), jr(ra), nop()}},
         {{0x80020000, 0, false, 0x01, 7}},
         {{0x80050000, 0, 4}}},
        {"a jump back before the entry is a tail call",
         {{jr(ra), nop(), lui(v0, 0x8005), j(code_address), lw(v0, 0, v0)}, at(2)},
         {{code_address, 0, true, 0, 0}},
         {{0x80050000, 0, 4}}},
        {"a jump to another function's entry is a tail call, not its code",
         {{j(at(4)), nop(), jr(ra), nop(), lui(v0, 0x8005), lw(v0, 0, v0), jr(ra), nop()}, code_address,
          {code_address, at(4)}},
         {{at(4), 0, true, 0, 0}},
         {}},
        {"a jump to code no entry names is the function's own",
         {{j(at(4)), nop(), jr(ra), nop(), lui(v0, 0x8005), lw(v0, 0, v0), jr(ra), nop()}},
         {},
         {{0x80050000, 0, 4}}},
        {"a call through a slot's word as the last statement is a tail call of that function",
         {{lui(t9, hi(slot)), lw(t9, lo(slot), t9), jr(t9), addiu(a0, zero, 0), nop(), nop(), nop(), nop(), at(6),
           jr(ra), nop()}},
         {{at(6), slot, true, 0x01, 0}},
         {{slot, 0, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        code_follow_result r = follow_program(c.p);
        std::vector<call> calls = calls_of(r);
        for (call& k : calls) k.args_known &= 0x01; // only $a0 is asked for
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(sorted_refs(r), c.refs);
    }
}

// A switch: the index bound by sltiu, its table of case addresses read by index x 4, one load per
// case at offset 4k of 0x80050000; the table's fourth word is a fourth case the bound leaves out.
std::vector<uint32_t> switch_code(bool bounded, uint32_t table) {
    // Unbounded, the sltiu tests $a1 and not the $a0 that indexes the table, so it says nothing
    // about the number of cases. The branch at word 1 reaches 1 + 1 + 16 = 18. The word numbers at
    // the right are used by the branch, by the table's entries and by the caller, which passes
    // at(23), so inserting a word means renumbering all of them.
    return {bounded ? sltiu(t0, a0, 3) : sltiu(t0, a1, 30), // 0
            beq(t0, zero, 16),                              // 1: to the default at 18
            sll(t1, a0, 2),                                 // 2
            lui(t2, hi(table)),                             // 3
            addiu(t2, t2, lo(table)),                       // 4
            addu(t1, t1, t2),                               // 5
            lw(t1, 0, t1),                                  // 6
            jr(t1),                                         // 7
            nop(),                                          // 8
            lui(v0, 0x8005), jr(ra), lw(v0, 0, v0),         // 9: case 0
            lui(v0, 0x8005), jr(ra), lw(v0, 4, v0),         // 12: case 1
            lui(v0, 0x8005), jr(ra), lw(v0, 8, v0),         // 15: case 2
            jr(ra), nop(),                                  // 18: the default
            lui(v0, 0x8005), jr(ra), lw(v0, 12, v0),        // 20: a case of the next function
            at(9), at(12), at(15), at(20)};                 // 23: the table
}

// Two ways to find the table's end. With the bound, the index is 0 to 2 and three entries are
// taken. Without it, at(20) is given as another function's start: at(9), at(12) and at(15) lie
// before it and are followed, and the fourth entry, at(20) itself, is not.
TEST(CodeTables, AJumpTablesCasesAreFollowed) {
    const uint32_t table = at(23);
    // Following the fourth entry as well would add a load from 0x8005000C, so its absence here is
    // what shows that the walk stopped in time.
    const std::vector<ref> cases_read = {{0x80050000, 0, 4}, {0x80050004, 0, 4}, {0x80050008, 0, 4}};
    const struct {
        const char* name;
        program p;
    } cases[] = {
        {"as many as its bound check allows", {switch_code(true, table)}},
        {"without a bound, those that lie before the next function", {switch_code(false, table), code_address,
                                                                      {code_address, at(20)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        code_follow_result r = follow_program(c.p);
        // Keeps the loads made by the cases and drops the references to the jump table, which lies
        // inside the image at 0x8001005C.
        std::vector<ref> read;
        for (const ref& x : sorted_refs(r))
            if (x.address >= 0x80050000 && x.address < 0x80060000) read.push_back(x);
        EXPECT_EQ(read, cases_read);
        // The jr goes through a loaded word, as a tail call through a slot does, but a switch's
        // cases are code of the function and must not be noted as calls.
        EXPECT_TRUE(r.calls.empty());
    }
}

// The table each access belongs to, as its base register was formed and stepped, whatever
// lies next to it; and loops that step down settle.
TEST(CodeTables, EachAccessBelongsToTheTableItsBaseSteps) {
    constexpr uint32_t T = 0x80060100; // the table read; its first word
    struct access {
        // The address is that of the first access, before any step: a loop that steps by 88 from T
        // would be T with stride 88, and one that walks down starts at its highest address.
        uint32_t address, stride;
        uint8_t width;
        uint32_t table; // the start code_table_start gives for `records` records of `record` bytes
        bool descends;
    };
    // For a table walked downwards the start follows from the count: the last of 40 words is read
    // at T + 39 * 4 = T + 156, and the start expected is T. In the frame case with the large
    // constant, $sp moves from -16 to 0x7FFFFFE0 against its entry value, and the store at 0x1C
    // more hits 0x7FFFFFFC, far from the slot at -8 that must keep its value.
    const struct {
        const char* name;
        std::vector<uint32_t> code;
        // Handed to code_table_start, with records 0 where a case gives no count. They help decide
        // whether a neighbouring access is a table of its own: with one record of 2 bytes, T + 2
        // starts another table, while in the unrolled loop over 24 such records T + 2, T + 4 and T
        // + 6 all belong to T.
        uint32_t record, records;
        std::vector<access> accesses; // each load of the code (a ref with a width)
    } cases[] = {
        {"a rotated search reads the first record's id in front of its loop, pairs of another table "
         "stepping just below it",
         {lui(v1, 0x8006), lbu(v0, 0x100, v1), addiu(a1, zero, 0xFF), beq(v0, a1, 17), addiu(v1, v1, 0x100),
          beq(zero, zero, 5), nop(),
          lbu(v0, 3, v1), nop(), beq(v0, a1, 11), addiu(v1, v1, 3), // 7: the next record's id
          bne(v0, a0, -5), nop(),                                   // 11
          lbu(t0, 2, v1), lui(t1, 0x8006), addiu(t1, t1, 0xF8), sll(t0, t0, 1), addu(t0, t0, t1), lbu(v0, 0, t0), jr(ra),
          lbu(v1, 1, t0),
          jr(ra), addu(v0, zero, zero)}, // 21: none found
         3, 0,
         {{T, 0, 1, T, false}, {T + 3, 3, 1, T, false}, {T + 2, 3, 1, T, false}, {T - 8, 2, 1, T - 8, false},
          {T - 7, 2, 1, T - 8, false}}},
        {"a pointer stepping down from the last of 40 words",
         {lui(v0, 0x8006), addiu(v0, v0, 0x19C), lui(v1, 0x8006), addiu(v1, v1, 0x100), lw(a0, 0, v0),
          bne(v0, v1, -2), addiu(v0, v0, -4), jr(ra), nop()},
         4, 40,
         {{T + 156, 4, 4, T, true}}},
        {"an index counting down over 40 halfwords, the pointer formed at the table",
         {lui(v1, 0x8006), addiu(v1, v1, 0x100), addiu(a1, v1, -80), lh(a0, 78, v1), addiu(v1, v1, -2),
          bne(v1, a1, -3), addu(v0, v0, a0), jr(ra), nop()},
         2, 40,
         {{T + 78, 2, 2, T, true}}},
        {"a counter counting down from 40 beside a pointer counting up",
         {lui(v0, 0x8006), addiu(v0, v0, 0x100), addiu(a1, zero, 40), lh(t0, 0, v0), addiu(v0, v0, 2),
          addiu(a1, a1, -1), bne(a1, zero, -4), addu(v1, v1, t0), jr(ra), nop()},
         2, 40,
         {{T, 2, 2, T, false}}},
        {"an unrolled loop reading four halfwords a step",
         {lui(v0, 0x8006), addiu(v0, v0, 0x100), addiu(a1, v0, 48), lh(t0, 0, v0), lh(t1, 2, v0), lh(t2, 4, v0),
          lh(t3, 6, v0), addiu(v0, v0, 8), bne(v0, a1, -6), nop(), jr(ra), nop()},
         2, 24,
         {{T, 8, 2, T, false}, {T + 2, 8, 2, T, false}, {T + 4, 8, 2, T, false}, {T + 6, 8, 2, T, false}}},
        {"a table's first record read through the lui's half, the others through the address formed",
         {lui(a1, 0x8006), addiu(v1, a1, 0x100), lw(t0, 8, v1), lw(t1, 4, v1), lw(t2, 0x100, a1), jr(ra), nop()},
         4, 3,
         {{T + 8, 0, 4, T, false}, {T + 4, 0, 4, T, false}, {T, 0, 4, T, false}}},
        {"a do-while search steps to a record before it reads it: the address formed is a record below the table",
         {lui(v1, 0x8006), addiu(v1, v1, 0xFD), addiu(a1, zero, 0xFF),
          lbu(v0, 3, v1), beq(v0, a1, 3), addiu(v1, v1, 3), bne(v0, a0, -4), nop(), // 3: the next record's id
          jr(ra), nop()},
         3, 0,
         {{T, 3, 1, T, false}}},
        {"unoptimised code keeps the table's address and the index in its frame",
         {addiu(sp, sp, -16), lui(v0, 0x8006), addiu(v0, v0, 0x100), sw(v0, 8, sp), sw(a0, 4, sp), lw(v1, 4, sp), nop(),
          sll(v1, v1, 1), lw(v0, 8, sp), nop(), addu(v0, v0, v1), lhu(v0, 0, v0), jr(ra), addiu(sp, sp, 16)},
         2, 0,
         {{T, 2, 2, T, false}}},
        {"unoptimised code counts its loop in a slot of its frame",
         {addiu(sp, sp, -16), sw(zero, 4, sp),
          lw(v0, 4, sp), nop(), sll(v1, v0, 1), lui(v0, 0x8006), addiu(v0, v0, 0x100), addu(v0, v1, v0), lh(v0, 0, v0), // 2
          lw(v0, 4, sp), nop(), addiu(v0, v0, 1), sw(v0, 4, sp), slti(v0, v0, 40), bne(v0, zero, -13), nop(),
          jr(ra), addiu(sp, sp, 16)},
         2, 40,
         {{T, 2, 2, T, false}}},
        {"a store at the far end of the offsets the stack pointer's constants reach leaves the frame's slots",
         {addiu(sp, sp, -16), lui(v0, 0x8006), addiu(v0, v0, 0x100), sw(v0, 8, sp), lui(t0, 0x7FFF), ori(t0, t0, 0xFFF0),
          addu(sp, sp, t0), sw(zero, 0x1C, sp), subu(sp, sp, t0), lw(v0, 8, sp), nop(), lhu(v0, 0, v0), jr(ra),
          addiu(sp, sp, 16)},
         2, 0,
         {{T, 0, 2, T, false}}},
        {"a local's address handed to a callee: what the frame held may have changed",
         {addiu(sp, sp, -24), sw(ra, 20, sp), lui(v0, 0x8006), addiu(v0, v0, 0x100), sw(v0, 16, sp), jal(0x80090000),
          addiu(a0, sp, 16), lw(v0, 16, sp), nop(), lhu(v0, 0, v0), lw(ra, 20, sp), jr(ra), addiu(sp, sp, 24)},
         2, 0,
         {}},
        {"two tables indexed from one anchor, the second at its offset from the first",
         {lui(v0, 0x8006), addiu(v0, v0, 0x100), sll(a0, a0, 1), sll(a1, a1, 3), addu(a0, v0, a0), addu(a1, v0, a1),
          lh(v1, 0, a0), lw(a1, 44, a1), jr(ra), addu(v0, v1, a1)},
         2, 0,
         {{T, 2, 2, T, false}, {T + 44, 8, 4, T + 44, false}}},
        {"a loop over records of 6 bytes from an anchor 40 bytes below them",
         {lui(a1, 0x8006), addiu(a1, a1, 0x100), addiu(v1, a1, 40), addiu(a1, a1, 88),
          lh(a0, 0, v1), addiu(v1, v1, 6), bne(v1, a1, -3), addu(v0, v0, a0), // 4: the loop
          jr(ra), nop()},
         6, 0,
         {{T + 40, 6, 2, T + 40, false}}},
        {"constant places past an anchor stay with the address formed: only the layout tells their tables",
         {lui(v1, 0x8006), addiu(v1, v1, 0x100), lh(a0, 52, v1), lw(v0, 100, v1), jr(ra), addu(v0, a0, v0)},
         4, 0,
         {{T + 52, 0, 2, T, false}, {T + 100, 0, 4, T, false}}},
        {"two tables indexed alike, a stride apart",
         {sll(t0, a0, 1), lui(t1, 0x8006), addu(t0, t0, t1), lhu(v0, 0x100, t0), lhu(v1, 0x102, t0), jr(ra), nop()},
         2, 1,
         {{T, 2, 2, T, false}, {T + 2, 2, 2, T + 2, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const boot_executable exe = planted(c.code);
        code_follow_result r;
        ASSERT_TRUE(code_follow(exe, code_address, &r)) << r.failure;
        // Both lists are turned into text so that a mismatch prints addresses, strides and widths
        // in readable form. They are sorted before the comparison, so the order of the accesses is
        // free, but a load reported twice would still fail.
        std::vector<std::string> got, want;
        for (const code_table_ref& t : r.refs)
            if (t.access)
                got.push_back(hex(t.address) + "/s" + std::to_string(t.stride) + "/w" + std::to_string(t.access) +
                              " in " + hex(code_table_start(t, c.record, c.records)) + (t.table_descends ? " down" : ""));
        for (const access& a : c.accesses)
            want.push_back(hex(a.address) + "/s" + std::to_string(a.stride) + "/w" + std::to_string(a.width) + " in " +
                           hex(a.table) + (a.descends ? " down" : ""));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// A walk that runs past the limit names the loop it went round.
TEST(CodeTables, AWalkPastTheLimitNamesItsLoop) {
    // One round takes 20000 additions, the bne and its delay slot, 20002 instructions in all. That
    // stays below the limit of 32768, and the second round crosses it, which is why the message
    // reports the loop as joined once.
    std::vector<uint32_t> code(20000, addiu(t0, t0, 1));
    // The size is read before the push, so it is the branch's own index, 20000. The offset is then
    // -20001, and 20000 + 1 - 20001 = 0 is the first word. Without the cast the negation would be
    // done in an unsigned type.
    code.push_back(bne(t0, a0, -(int)code.size() - 1));
    code.push_back(nop());
    code.push_back(jr(ra));
    code.push_back(nop());
    const boot_executable exe = planted(code);
    code_follow_result r;
    EXPECT_FALSE(code_follow(exe, code_address, &r));
    EXPECT_EQ(std::string(r.failure),
              "the code from 0x80010000 runs on past 32768 instructions, in the loop at 0x80010000 (joined 1 times)");
}

TEST(CodeTables, TheStartUpCodeSetsGp) {
    const struct {
        const char* name;
        std::vector<uint32_t> code;
        // Either the value the code builds, as in 0x80060000 - 0x7000 = 0x80059000, or header_gp.
        // A lui into $gp that comes after the first jal does not count.
        uint32_t gp;
    } cases[] = {
        {"lui and addiu before the first call", {lui(sp, 0x801F), lui(gp, 0x8006), addiu(gp, gp, -0x7000), jal(0x80020000), nop()},
         0x80059000},
        {"lui and ori", {lui(gp, 0x8006), ori(gp, gp, 0x1234), jr(ra), nop()}, 0x80061234},
        {"set only after a call: the header's", {jal(0x80020000), nop(), lui(gp, 0x8006), jr(ra), nop()}, header_gp},
        {"never set: the header's", {jr(ra), nop()}, header_gp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot_executable exe = planted(c.code);
        // code_entry_gp takes no address of its own, and planted leaves pc unset, so the entry has
        // to be filled in before the call.
        exe.pc = code_address;
        EXPECT_EQ(code_entry_gp(exe), c.gp);
    }
}

}} // namespace
