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
// slti, sltiu), adds it (add, addu; not a move through $zero) or subtracts it (sub, subu).
enum code_use : uint8_t {
    CODE_USE_COMPARED = 1,
    CODE_USE_ADDED = 2,
    CODE_USE_SUBTRACTED = 4,
};

// An address the code uses: a load or store (access = its width) or an address it computes
// (access 0). stride is the scale of the unknown index added to it (a loop's step, an index
// times a record size); 0 for none.
struct code_table_ref {
    uint32_t at; // the instruction's address
    uint32_t address;
    uint32_t stride;
    uint8_t access;
    bool store;
    bool sign_extends;    // a load of lb or lh
    uint8_t uses;         // a load: the code_use bits of its value
    uint8_t index_access; // the width of the load whose value is the index; 0: no loaded value
    bool stored_known;    // a store of a constant: stored holds it
    uint32_t stored;
    // A store of a word loaded from a constant address plus a constant: the word's address
    // (stored holds the constant); 0: none.
    uint32_t stored_from = 0;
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
};

struct code_follow_result {
    std::vector<code_table_ref> refs; // in the order the code was followed, each once
    std::vector<code_call> calls;     // in the order the code was followed, one per call site
    std::vector<uint32_t> visited;    // the addresses of the instructions followed, ascending
    char failure[192];                // set when false was returned
};

// What the follower may know of the image beyond the function: the sorted entries of its other
// functions (a jump to one is a tail call, and a jump table's cases end before the next).
struct code_follow_context {
    const std::vector<uint32_t>* function_starts = nullptr;
};

// Follows the code from entry: every block reachable through branches (backward ones too, to a
// fixed point), jumps, jump tables (the cases a bound check or the function's extent allows)
// and the delay slots before them; calls as calls (their results unknown), to every return or
// tail call. beq/bne of a register with itself and the branches on $zero that always or never
// go are taken as such. A register on which meeting paths disagree holds up to a few constants
// (a load through it addresses each); in a loop, a value that steps by a constant becomes a
// base plus a scaled unknown. A word loaded from a constant address that the image holds as an
// address of the image stands for that address where it is used as a pointer or a call target.
// $gp starts as the image's gp. An undecodable word, code outside the image or a branch in a
// delay slot is a failure.
bool code_follow(const boot_executable& exe, uint32_t entry, code_follow_result* out,
                 const code_follow_context& context = {});

// The gp the executable's start-up code sets ($gp from lui with addiu or ori before its first
// call or jump), or the header's when it sets none.
uint32_t code_entry_gp(const boot_executable& exe);
