// Following a function's code without running it to find the tables it addresses: the bases
// built from constant pairs (lui with addiu or ori), $gp-relative addresses and base plus
// offset loads and stores, with the index scaling applied to them. Not the choice among them
// (the locators' checks decide that).
#pragma once
#include <cstdint>
#include <vector>

#include "port/boot_executable.h"

// An address the code uses: a load or store (access = its width) or an address it computes
// (access 0). stride is the scale of the unknown index added to it; 0 for none.
struct code_table_ref {
    uint32_t at; // the instruction's address
    uint32_t address;
    uint32_t stride;
    uint8_t access;
    bool store;
};

struct code_follow_result {
    std::vector<code_table_ref> refs; // in the order the code was followed
    char failure[192];                // set when false was returned
};

// Follows the code from entry: both sides of every forward branch (each branch's delay slot
// first), never a backward one, calls as calls (their results unknown), to every jr $ra.
// A register on which meeting paths disagree has two values; using it as an address, a jump
// through a register, an undecodable word or code outside the executable is a failure. $gp
// starts as the executable header's.
bool code_follow(const boot_executable& exe, uint32_t entry, code_follow_result* out);
