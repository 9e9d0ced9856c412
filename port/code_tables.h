// Following a function's code without running it to find the tables it addresses: the bases
// built from constant pairs (lui with addiu or ori), $gp-relative addresses and base plus
// offset loads and stores, with the index scaling applied to them. Not the choice among them
// (the locators' checks decide that).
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
// (access 0). stride is the scale of the unknown index added to it; 0 for none.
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
// address (a function table's slot), with the argument registers $a0 to $a3 that hold constants.
struct code_call {
    uint32_t at;     // the jump's address
    uint32_t target; // 0: no constant
    uint32_t slot;   // the address the target was loaded from; 0: none
    uint32_t args[4];
    uint8_t args_known; // bit n: args[n] is a constant
};

struct code_follow_result {
    std::vector<code_table_ref> refs; // in the order the code was followed
    std::vector<code_call> calls;     // in the order the code was followed
    char failure[192];                // set when false was returned
};

// Follows the code from entry: both sides of every forward branch (each branch's delay slot
// first), never a backward one, calls as calls (their results unknown), to every jr $ra.
// A register on which meeting paths disagree has two values; using it as an address, a jump
// through a register, an undecodable word or code outside the executable is a failure. $gp
// starts as the executable header's.
bool code_follow(const boot_executable& exe, uint32_t entry, code_follow_result* out);
