// Following a function's code without running it to find the tables it addresses and the calls
// it makes: a control-flow walk over the function's blocks, loops followed to a fixed point,
// jump tables decoded, tail calls told from jumps, with each register's value as a constant, a
// few constants chosen by branches, or a constant plus a scaled unknown. Not the choice among the
// tables found (port/game_locate.h and the items' checks decide that).
#pragma once
#include <cstdint>
#include <vector>

#include "port/boot_executable.h"

// What the code does with a value it loaded, before it changes it: compares it (slt, sltu,
// slti, sltiu, or a branch on it), adds it (add, addu; not a move through $zero) or subtracts it
// (sub, subu).
enum code_use : uint8_t {
    CODE_USE_COMPARED = 1,
    CODE_USE_ADDED = 2,
    CODE_USE_SUBTRACTED = 4,
};

// An address the code uses: a load or store (access = its width) or an address it computes
// (access 0). stride is the scale of the unknown index added to it (a loop's step, an index
// times a record size); 0 for none.
//
// Each ref belongs to one table of the code, told by its base's lineage: the instruction that
// formed the address (a pointer stepped by constants stays the one it was formed as; its indexed
// or stepped accesses a stride or more apart are tables of their own, as a compiler reaches a
// file's tables from one anchor), or else the unknown index and stride it steps by (its reads
// within a stride of each other), with the constant reads of a loop's first pass and the read
// hoisted in front of a rotated loop (whose value meets the loop's read of the same field of the
// next record where the loop joins). The table starts at the lowest place its accesses reach
// (constant ones, a loop's from its first pass on) or where its address was formed when that lies
// less than a record below (two for a loop's, which may step before it reads; further below, it
// is the anchor of other tables); a table walked downward (every step going down) is walked from
// its top, its highest such access. One read only by an index that does not start at a constant
// (an argument, a loaded value) starts where its address was formed when that lies less than a
// record below, and its index counts from `indexed` (its least value where a bound check gives
// one): which of them folded a bias in, only what the index means tells.
struct code_table_ref {
    uint32_t at; // the instruction's address
    uint32_t address;
    uint32_t stride;
    uint8_t access;
    bool store;
    bool sign_extends;    // a load of lb or lh
    uint8_t uses;         // a load: the code_use bits of its value
    uint8_t index_access; // the width of the load whose value is the index; 0: no loaded value
    uint8_t index_argument; // n + 1 when the index is argument register $an as the function got it; 0: none
    bool stored_known;    // a store of a constant: stored holds it
    uint32_t stored;
    // A store of a word loaded from a constant address plus a constant: the word's address
    // (stored holds the constant); 0: none.
    uint32_t stored_from = 0;
    bool descends = false; // its index steps downward
    uint32_t table = 0;    // the start of the table it belongs to
    uint32_t top = 0;      // the table's highest access
    uint32_t indexed = 0;  // where the table's index counts from; 0: none
    bool table_descends = false; // the table is walked downward only
};

// A call the code makes: to a constant address, or through a word it loaded from a constant
// address (a function table's slot), with the argument registers $a0 to $a3 that hold
// constants. A tail call (a jump out of the function, or through a register that is not the
// return address) is a call after which the function's path ends.
struct code_call {
    uint32_t at;     // the jump's address
    uint32_t target; // 0: no constant (a slot's word is its target when the image holds one)
    uint32_t slot;   // the address the target was loaded from; 0: none
    uint32_t args[4];
    uint8_t args_known; // bit n: args[n] is a constant
    bool tail = false;
    uint8_t args_loaded[4] = {}; // the width of the load whose value $a0..$a3 hold; 0: none
};

struct code_follow_result {
    std::vector<code_table_ref> refs; // in the order the code was followed, each once
    std::vector<code_call> calls;     // in the order the code was followed, one per call site
    std::vector<uint32_t> visited;    // the addresses of the instructions followed, ascending
    char failure[192];                // set when false was returned
};

// The registers a call may change: at, v0-v1, a0-a3, t0-t9, ra, hi and lo (bit n: register n,
// 32 hi, 33 lo), as the calling convention lets any callee.
constexpr uint64_t CODE_CALL_CHANGES = 0x3'8300'FFFEull;

// What the follower may know of the image beyond the function: the sorted entries of its other
// functions (a jump to one, or past the next, is a tail call, and a jump table's cases end
// before the next), and
// the registers a function of the image and its calls write (a compiler that sees a callee's
// code keeps values in the registers it leaves alone); CODE_CALL_CHANGES where that is unknown.
struct code_follow_context {
    const std::vector<uint32_t>* function_starts = nullptr;
    uint64_t (*written)(const void* owner, uint32_t function) = nullptr;
    const void* owner = nullptr;
};

// Follows the code from entry: every block reachable through branches (backward ones too, to a
// fixed point), jumps, jump tables (the cases a bound check or the function's extent allows)
// and the delay slots before them; calls as calls (their results unknown), to every return or
// tail call. beq/bne of a register with itself or of two constants and the branches on $zero
// that always or never go are taken as such; where beq/bne finds a register equal to a constant,
// that path goes on with the constant in it. A register on which meeting paths disagree holds up
// to a few constants (a load through it addresses each); in a loop, a value that steps by a
// constant, up or down, becomes its first value plus a scaled unknown. A walk that does not end
// within its limit fails naming the loop it went round most. A word loaded from a constant address that the image holds as an
// address of the image stands for that address where it is used as a pointer or a call target.
// $gp starts as the image's gp. An undecodable word, code outside the image or a branch in a
// delay slot is a failure.
bool code_follow(const boot_executable& exe, uint32_t entry, code_follow_result* out,
                 const code_follow_context& context = {});

// Where the table a ref belongs to starts when it holds count records of record bytes: its
// lowest access, or for a table walked downward, count - 1 records below the record of its top.
uint32_t code_table_start(const code_table_ref& ref, uint32_t record, uint32_t count);

// The gp the executable's start-up code sets ($gp from lui with addiu or ori before its first
// call or jump), or the header's when it sets none.
uint32_t code_entry_gp(const boot_executable& exe);
