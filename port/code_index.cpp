// The image's functions followed as a whole, and the candidates of a function's tables.
#include "port/code_index.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "port/mips_decode.h"
#include "runtime/core/bytes.h"

namespace {

// A function's entry: a word of the image at a multiple of 4 that is an instruction.
bool is_code_address(const boot_executable& image, uint32_t address) {
    const uint8_t* at = (address & 3) ? nullptr : boot_executable_at(image, address, 4);
    return at && mips_decode(le32(at)).op != MIPS_UNKNOWN;
}

void insert_sorted(std::vector<uint32_t>& v, uint32_t x) {
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it == v.end() || *it != x) v.insert(it, x);
}

code_function follow_one(const code_index& index, uint32_t entry) {
    code_function f;
    code_follow_context context{&index.starts};
    f.followed = code_follow(*index.image, entry, &f.code, context);
    if (!f.followed) {
        snprintf(f.failure, sizeof f.failure, "%s", f.code.failure);
        f.code.refs.clear();
        f.code.calls.clear();
    }
    return f;
}

// The image's functions a call leads to: its target, or the word of the slot it loads.
uint32_t call_target(const boot_executable& image, const code_call& c) {
    if (c.target) return c.target;
    const uint8_t* word = c.slot ? boot_executable_at(image, c.slot, 4) : nullptr;
    return word ? le32(word) : 0;
}

} // namespace

void code_index_build(code_index* index, const boot_executable& image, const std::vector<uint32_t>& seeds) {
    *index = {};
    index->image = &image;
    std::vector<uint32_t> work;
    for (uint32_t s : seeds)
        if (is_code_address(image, s)) insert_sorted(index->starts, s), work.push_back(s);
    // Every call leads to a function of its own.
    std::set<uint32_t> followed;
    while (!work.empty()) {
        uint32_t entry = work.back();
        work.pop_back();
        if (!followed.insert(entry).second) continue;
        code_function f = follow_one(*index, entry);
        for (const code_call& c : f.code.calls) {
            uint32_t to = call_target(image, c);
            if (!is_code_address(image, to) || std::binary_search(index->starts.begin(), index->starts.end(), to))
                continue;
            insert_sorted(index->starts, to);
            work.push_back(to);
        }
    }
    // Again with every entry known: a jump into another function is a tail call, not its code.
    std::vector<uint32_t> visited;
    for (uint32_t entry : index->starts) {
        code_function& f = index->functions[entry] = follow_one(*index, entry);
        visited.insert(visited.end(), f.code.visited.begin(), f.code.visited.end());
        for (const code_table_ref& r : f.code.refs) index->addresses.push_back(r.address);
    }
    std::sort(visited.begin(), visited.end());
    for (uint32_t at : visited) {
        if (!index->code.empty() && at <= index->code.back().second) {
            index->code.back().second = std::max(index->code.back().second, at + 4);
            continue;
        }
        index->code.push_back({at, at + 4});
    }
    std::sort(index->addresses.begin(), index->addresses.end());
    index->addresses.erase(std::unique(index->addresses.begin(), index->addresses.end()), index->addresses.end());
}

const code_function& code_index_function(code_index& index, uint32_t entry) {
    auto it = index.functions.find(entry);
    if (it != index.functions.end()) return it->second;
    return index.functions[entry] = follow_one(index, entry);
}

bool code_index_is_code(const code_index& index, uint32_t address, uint32_t size) {
    const uint64_t end = (uint64_t)address + size;
    auto it = std::upper_bound(index.code.begin(), index.code.end(), std::make_pair(address, UINT32_MAX));
    if (it != index.code.begin() && std::prev(it)->second > address) return true;
    return it != index.code.end() && it->first < end;
}

uint32_t code_index_next_address(const code_index& index, uint32_t address) {
    auto it = std::upper_bound(index.addresses.begin(), index.addresses.end(), address);
    const uint32_t end = index.image->address + index.image->size;
    return it == index.addresses.end() || *it > end ? end : *it;
}

bool code_index_candidates(code_index& index, uint32_t entry, uint32_t depth, bool routines,
                           std::vector<code_candidate>* out, char* failure, size_t failure_size) {
    out->clear();
    const boot_executable& image = *index.image;
    std::set<uint32_t> seen = {entry};
    std::vector<uint32_t> level = {entry};
    for (uint32_t d = 0; d <= depth && !level.empty(); d++) {
        std::vector<uint32_t> next;
        for (uint32_t function : level) {
            const code_function& f = code_index_function(index, function);
            if (!f.followed) {
                if (function == entry) {
                    snprintf(failure, failure_size, "the function 0x%08X: %s", entry, f.failure);
                    return false;
                }
                continue; // a callee that cannot be followed offers nothing
            }
            for (const code_table_ref& r : f.code.refs) out->push_back({r, function, d});
            auto reach = [&](uint32_t to) {
                if (is_code_address(image, to) && seen.insert(to).second) next.push_back(to);
            };
            for (const code_call& c : f.code.calls) {
                reach(call_target(image, c));
                if (routines)
                    for (int a = 0; a < 4; a++)
                        if (c.args_known & (1 << a)) reach(c.args[a]);
            }
        }
        level = std::move(next);
    }
    return true;
}
