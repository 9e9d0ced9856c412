// The code of one image as a whole: its functions, found from known entries by following every
// call, the addresses each forms, and where the image's code lies. The locators take their
// candidates from it and refuse a table that lies in code. Not the choice among candidates
// (port/game_data.cpp runs the items' checks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "port/boot_executable.h"
#include "port/code_tables.h"

struct code_function {
    bool followed = false;
    char failure[192] = "";
    code_follow_result code;
};

struct code_index {
    const boot_executable* image = nullptr;
    std::vector<uint32_t> starts;                  // every function entry known, ascending
    std::vector<uint32_t> seeds;                   // the entries known without reading the code
    std::map<uint32_t, code_function> functions;   // by entry
    // Spans [from, to) of the instructions followed in the functions known to be code (the seeds
    // and what they call or jump to, directly or through a slot; the routines passed as arguments
    // that this code does not read as tables), ascending.
    std::vector<std::pair<uint32_t, uint32_t>> code;
    std::vector<uint32_t> addresses; // where each table of that code starts, ascending, each once
    std::map<uint32_t, uint64_t> written;          // registers a function and its calls write, by entry
    std::vector<uint32_t> writing;                 // the functions whose registers are being summed up
};

// Follows the image's functions from the seeds (entries known without reading the code) and
// every function they call or pass as an argument (a task's routine) whose code can be followed,
// transitively; then each again knowing all the entries, so that a jump to another function is a
// tail call. A function that cannot be followed is kept with its failure and has no refs. The
// seeds and the functions calls and jumps reach from them are code; an address only passed as
// an argument is code unless that code reads it as a table (a table handed to a routine).
void code_index_build(code_index* index, const boot_executable& image, const std::vector<uint32_t>& seeds);

// Adds the seeds the index does not know yet, and the functions they call, as the build does.
void code_index_extend(code_index* index, const std::vector<uint32_t>& seeds);

// The function at entry, followed now when the index does not hold it yet.
const code_function& code_index_function(code_index& index, uint32_t entry);

// The registers the function at entry and the functions it calls write (bit n: register n, 32
// hi, 33 lo); CODE_CALL_CHANGES when its code or a call's target is not known.
uint64_t code_index_written(code_index& index, uint32_t entry);

// Whether any of size bytes from address lies in followed code.
bool code_index_is_code(const code_index& index, uint32_t address, uint32_t size);

// The lowest start of a table of the code above `address`, or the image's end.
uint32_t code_index_next_address(const code_index& index, uint32_t address);

// An address a function forms, as a place where an item's table may lie.
struct code_candidate {
    code_table_ref ref;
    uint32_t function; // the function that forms it
    uint32_t depth;    // calls between the function asked for and that one
};

// The addresses the function at entry forms, and those of the functions it calls or jumps to
// (directly, or through a slot the image holds) up to depth calls away; with routines, also
// those of the image's routines it passes as constant arguments (tasks it creates). False with
// the failure when the function itself cannot be followed.
bool code_index_candidates(code_index& index, uint32_t entry, uint32_t depth, bool routines,
                           std::vector<code_candidate>* out, char* failure, size_t failure_size);
