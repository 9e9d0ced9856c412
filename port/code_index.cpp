// The image's functions followed as a whole, and the candidates of a function's tables.
#include "port/code_index.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "port/mips_decode.h"
#include "runtime/core/bytes.h"

namespace {

// How deep the sums of the registers functions write may nest, each walking its function's code
// inside the walk of its caller's.
constexpr size_t written_nesting_most = 64;

// A function's entry: a word of the image at a multiple of 4 that is an instruction.
bool is_code_address(const boot_executable& image, uint32_t address) {
    const uint8_t* at = (address & 3) ? nullptr : boot_executable_at(image, address, 4);
    return at && mips_decode(le32(at)).op != MIPS_UNKNOWN;
}

void insert_sorted(std::vector<uint32_t>& v, uint32_t x) {
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it == v.end() || *it != x) v.insert(it, x);
}

uint64_t written_by(const void* owner, uint32_t function) {
    return code_index_written(*const_cast<code_index*>(static_cast<const code_index*>(owner)), function);
}

code_function follow_one(const code_index& index, uint32_t entry) {
    code_function f;
    code_follow_context context{&index.starts, written_by, &index};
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
    code_index_extend(index, seeds);
}

void code_index_extend(code_index* index, const std::vector<uint32_t>& seeds) {
    const boot_executable& image = *index->image;
    for (uint32_t s : seeds)
        if (is_code_address(image, s)) insert_sorted(index->seeds, s);
    // Every call leads to a function of its own.
    std::vector<uint32_t> work, found;
    for (uint32_t s : seeds)
        if (is_code_address(image, s) && !std::binary_search(index->starts.begin(), index->starts.end(), s))
            insert_sorted(index->starts, s), work.push_back(s), found.push_back(s);
    while (!work.empty()) {
        uint32_t entry = work.back();
        work.pop_back();
        code_function f = follow_one(*index, entry);
        // A call's target is a function; so is a routine of the image it passes (a task's
        // routine given to the task's creation), when its code can be followed.
        auto add = [&](uint32_t to, bool routine) {
            if (!is_code_address(image, to) || std::binary_search(index->starts.begin(), index->starts.end(), to))
                return;
            if (routine && !follow_one(*index, to).followed) return;
            insert_sorted(index->starts, to);
            work.push_back(to);
            found.push_back(to);
        };
        for (const code_call& c : f.code.calls) {
            add(call_target(image, c), false);
            for (int a = 0; a < 4; a++)
                if (c.args_known & (1 << a)) add(c.args[a], true);
        }
    }
    if (found.empty()) return;
    // Again with every entry known: a jump into another function is a tail call, not its code.
    for (uint32_t entry : found) index->functions[entry] = follow_one(*index, entry);
    // The code: the seeds and every function their calls and jumps reach; then a routine only
    // passed as an argument (a task's), and what it calls, unless that code reads its words as
    // a table (a table handed to a routine whose words happen to read as code).
    std::set<uint32_t> code;
    auto reach = [&](std::vector<uint32_t> from) {
        while (!from.empty()) {
            const uint32_t entry = from.back();
            from.pop_back();
            auto f = index->functions.find(entry);
            if (f == index->functions.end() || !code.insert(entry).second) continue;
            for (const code_call& c : f->second.code.calls) from.push_back(call_target(image, c));
        }
    };
    reach(index->seeds);
    std::set<uint32_t> read;
    for (uint32_t entry : code)
        for (const code_table_ref& r : index->functions.at(entry).code.refs)
            if (r.access) read.insert(r.table), read.insert(r.address);
    std::vector<uint32_t> routines;
    for (const auto& [entry, f] : index->functions)
        if (!code.count(entry) && !read.count(entry)) routines.push_back(entry);
    reach(routines);
    std::vector<uint32_t> visited;
    index->addresses.clear();
    for (uint32_t entry : code) {
        const code_function& f = index->functions.at(entry);
        visited.insert(visited.end(), f.code.visited.begin(), f.code.visited.end());
        for (const code_table_ref& r : f.code.refs) index->addresses.push_back(r.table);
    }
    std::sort(visited.begin(), visited.end());
    index->code.clear();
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

uint64_t code_index_written(code_index& index, uint32_t entry) {
    if (auto it = index.written.find(entry); it != index.written.end()) return it->second;
    // Not the image's code, a call back into a sum under way, or a call nested deeper than a
    // program's calls go (each sum walks the callee's code inside the caller's walk, on the
    // stack): what any callee may change.
    if (!is_code_address(*index.image, entry) || index.writing.size() >= written_nesting_most ||
        std::find(index.writing.begin(), index.writing.end(), entry) != index.writing.end())
        return CODE_CALL_CHANGES;
    index.writing.push_back(entry);
    const code_function& f = code_index_function(index, entry);
    uint64_t mask = f.followed ? 0 : CODE_CALL_CHANGES;
    for (uint32_t at : f.code.visited) {
        const mips_insn in = mips_decode(le32(boot_executable_at(*index.image, at, 4)));
        int d = mips_destination(in);
        if (d == MIPS_HI_LO) mask |= 3ull << 32;
        else if (d != MIPS_NO_REGISTER) mask |= 1ull << d;
    }
    for (const code_call& c : f.code.calls) {
        const uint32_t to = call_target(*index.image, c);
        mask |= to ? code_index_written(index, to) : CODE_CALL_CHANGES;
    }
    index.writing.pop_back();
    // The registers a callee must give back as it got them (s0-s7, gp, sp, fp) are restored.
    return index.written[entry] = mask & CODE_CALL_CHANGES;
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
    // A function reached through a call, with the widths of the loads whose values the call
    // passed as its arguments: an index that is such an argument is a loaded value there too.
    struct reached {
        uint32_t function;
        uint8_t args_loaded[4];
    };
    std::set<uint32_t> seen = {entry};
    std::vector<reached> level = {{entry, {}}};
    for (uint32_t d = 0; d <= depth && !level.empty(); d++) {
        std::vector<reached> next;
        for (const reached& at : level) {
            const code_function& f = code_index_function(index, at.function);
            if (!f.followed) {
                if (at.function == entry) {
                    snprintf(failure, failure_size, "the function 0x%08X: %s", entry, f.failure);
                    return false;
                }
                continue; // a callee that cannot be followed offers nothing
            }
            for (code_table_ref r : f.code.refs) {
                if (r.index_argument && !r.index_access) r.index_access = at.args_loaded[r.index_argument - 1];
                out->push_back({r, at.function, d});
            }
            auto reach = [&](uint32_t to, const uint8_t* args_loaded) {
                if (!is_code_address(image, to) || !seen.insert(to).second) return;
                next.push_back({to, {}});
                if (args_loaded) std::copy(args_loaded, args_loaded + 4, next.back().args_loaded);
            };
            for (const code_call& c : f.code.calls) {
                reach(call_target(image, c), c.args_loaded);
                if (routines)
                    for (int a = 0; a < 4; a++)
                        if (c.args_known & (1 << a)) reach(c.args[a], nullptr);
            }
        }
        level = std::move(next);
    }
    return true;
}
