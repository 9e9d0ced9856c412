// The code follower: an abstract run over a function's blocks. Every register holds a constant,
// up to a few constants where branches chose between them, or a constant plus a scaled unknown
// (an index, a pointer, a call's result). An unknown is named by the instruction that made it,
// so a loop run twice gives the same names and its blocks settle.
#include "port/code_tables.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "port/mips_decode.h"
#include "runtime/core/bytes.h"

namespace {

constexpr uint32_t most_steps = 1u << 15;
constexpr uint32_t most_nops = 8;
constexpr uint32_t joins_before_widening = 12;
constexpr uint32_t most_cases = 1024;
constexpr int hi_reg = 32, lo_reg = 33, registers = 34;
constexpr int set_most = 6;

// A base plus scale * unknown `unknown` (0: none, a constant). The base is value, or one of the
// count bases of set (count > 1): the alternatives of the choice `id` (0: of several choices) in
// the order the choice gives them, so that values derived from one choice keep its alternatives
// side by side. An address keeps the name of the instruction that formed it (origin) through
// the constants added to it, the indices scaled into it and the joins of its steps.
struct reg_value {
    uint32_t value = 0;
    uint32_t scale = 0;
    uint32_t unknown = 0;
    uint32_t count = 1;
    uint32_t id = 0;
    uint32_t set[set_most] = {};
    uint32_t origin = 0;
    bool operator==(const reg_value&) const = default;
    bool constant() const { return !unknown && count == 1; }
    bool choice() const { return count > 1; } // of constants, or of bases
    bool known() const { return !unknown; }   // one constant or a choice of them
    uint32_t member(uint32_t i) const { return count > 1 ? set[i] : value; }
    uint32_t members() const { return count; }
};

reg_value konst(uint32_t v) { return reg_value{v, 0, 0, 1, 0, {}}; }
reg_value affine(uint32_t value, uint32_t scale, uint32_t unknown) {
    return scale && unknown ? reg_value{value, scale, unknown, 1, 0, {}} : konst(value);
}

// The bases two values combine into: at most every pair of theirs (no allocation: the follower
// makes one for nearly every instruction).
struct base_list {
    uint32_t v[set_most * set_most];
    uint32_t n = 0;
    void add(uint32_t x) { v[n++] = x; }
    void add_new(uint32_t x) {
        if (std::find(v, v + n, x) == v + n) add(x);
    }
};

// The alternatives of a choice of bases, each with scale times unknown added (none: constants);
// one base is no choice, more than set_most none. Without an id the bases are taken each once.
bool choice_of(base_list& values, uint32_t id, reg_value* out, uint32_t scale = 0, uint32_t unknown = 0) {
    if (!id) {
        std::sort(values.v, values.v + values.n);
        values.n = (uint32_t)(std::unique(values.v, values.v + values.n) - values.v);
    }
    if (!values.n || values.n > (uint32_t)set_most) return false;
    if (!scale || !unknown) scale = unknown = 0;
    if (std::all_of(values.v, values.v + values.n, [&](uint32_t v) { return v == values.v[0]; })) {
        *out = reg_value{values.v[0], scale, unknown, 1, 0, {}};
        return true;
    }
    *out = reg_value{values.v[0], scale, unknown, values.n, id, {}};
    std::copy(values.v, values.v + values.n, out->set);
    return true;
}

// A word or part of one the function stored in its stack frame: its offset from the stack
// pointer the function was entered with, its width and the value stored.
struct stack_slot {
    int32_t offset = 0;
    uint8_t width = 0;
    reg_value value;
    bool operator==(const stack_slot&) const = default;
};
constexpr uint32_t slots_most = 24;

struct path_state {
    reg_value r[registers];
    // The frame's slots that hold a known value, by offset (unoptimised code keeps every
    // variable there between statements).
    stack_slot slot[slots_most];
    uint32_t slots = 0;
    bool operator==(const path_state& o) const {
        return std::equal(r, r + registers, o.r) && slots == o.slots && std::equal(slot, slot + slots, o.slot);
    }
};

struct block {
    path_state in;
    bool run = false; // followed at least once
    uint32_t joins = 0;
};

uint32_t magnitude(uint32_t step) { return (int32_t)step < 0 ? 0 - step : step; }

// The greatest common step of two steps, either of which may go down.
uint32_t gcd(uint32_t a, uint32_t b) {
    a = magnitude(a);
    b = magnitude(b);
    while (b) {
        uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

struct follower {
    const boot_executable& exe;
    const code_follow_context& context;
    code_follow_result& out;
    const uint32_t entry;
    uint32_t extent = 0; // the next function's entry, or the image's end
    std::map<uint32_t, block> blocks;
    std::set<uint32_t> queue;
    // The block whose run followed an instruction, plus one (0: none): by the instruction's word
    // from the entry on, and the few before it (a branch back past the entry) aside.
    std::vector<uint32_t> run_of;
    std::map<uint32_t, uint32_t> run_before;
    std::unordered_map<uint32_t, std::vector<size_t>> loaded; // an unknown a load gave: its refs
    std::unordered_map<uint32_t, uint8_t> load_widths;        // an unknown a load gave: the load's width
    std::unordered_map<uint32_t, uint32_t> pointee;           // an unknown a word of the image gave: that word
    std::unordered_map<uint32_t, std::pair<int32_t, uint32_t>> bounds; // an unknown: its least value and count
    std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint8_t, bool, bool, uint32_t, uint32_t>, size_t> ref_index;
    std::map<uint32_t, size_t> call_index;
    std::unordered_map<size_t, uint32_t> index_of; // a ref of an indexed access: the unknown of its index
    std::vector<uint32_t> origins;                 // each ref's address's origin (0: none)
    std::set<uint32_t> stepping;                   // the instructions that step a pointer by whole records
    // A join's unknown: the loads whose values met there, by the unknowns they gave.
    std::unordered_map<uint32_t, std::vector<uint32_t>> join_loads;
    std::set<uint32_t> counted; // the loops' unknowns that step from a constant (a place, a count)
    // The function handed an address of its frame on (a local's address taken): its slots may
    // change behind its back, so none is followed from then on.
    bool frame_escaped = false;
    uint32_t steps = 0;

    follower(const boot_executable& e, const code_follow_context& c, code_follow_result& o, uint32_t from)
        : exe(e), context(c), out(o), entry(from) {}

    // The unknown an instruction (or a join, or the entry) makes for a register: one name per
    // place and kind, whatever path reaches it.
    uint32_t name(uint32_t at, uint32_t kind) const {
        return (((at - exe.address) >> 2) << 8 | kind) + 1; // each place of the image has its own
    }
    reg_value unknown_at(uint32_t at, uint32_t kind) { return affine(0, 1, name(at, kind)); }

    __attribute__((format(printf, 2, 3))) bool fail(const char* format, ...) {
        va_list args;
        va_start(args, format);
        vsnprintf(out.failure, sizeof out.failure, format, args);
        va_end(args);
        return false;
    }

    bool in_image(uint32_t address) const { return boot_executable_at(exe, address, 4) != nullptr; }

    bool word_at(uint32_t address, uint32_t* word) {
        const uint8_t* at = boot_executable_at(exe, address, 4);
        if (!at || (address & 3))
            return fail("the code at 0x%08X is outside the executable (0x%08X..0x%08X)", address, exe.address,
                        exe.address + exe.size);
        *word = le32(at);
        return true;
    }

    static bool address_like(uint32_t v) { return v >= CONSOLE_RAM_START && v < CONSOLE_RAM_END; }

    bool is_function_start(uint32_t address) const {
        return context.function_starts &&
               std::binary_search(context.function_starts->begin(), context.function_starts->end(), address);
    }

    // The refs of the load whose value the register holds, unchanged; null for any other value.
    const std::vector<size_t>* load_of(const reg_value& v) const {
        if (v.choice() || !v.unknown || v.value || v.scale != 1) return nullptr;
        auto it = loaded.find(v.unknown);
        return it == loaded.end() ? nullptr : &it->second;
    }

    // The offset from the entry's stack pointer of base plus imm; false when that is no place
    // of the frame.
    bool frame_offset(const reg_value& base, int32_t imm, int32_t* offset) const {
        if (base.choice() || base.unknown != name(entry, 128 + MIPS_SP) || base.scale != 1) return false;
        *offset = (int32_t)(base.value + (uint32_t)imm);
        return true;
    }

    // A register the function saves on entry and restores before it returns: its slot holds
    // the caller's value, nothing the function computes.
    bool saved_on_entry(const reg_value& v) const {
        if (v.choice() || v.value || v.scale != 1) return false;
        for (int reg : {16, 17, 18, 19, 20, 21, 22, 23, (int)MIPS_GP, (int)MIPS_FP, (int)MIPS_RA})
            if (v.unknown == name(entry, 128 + (uint32_t)reg)) return true;
        return false;
    }

    // A store to the frame: the slots it overlaps are forgotten, its value kept (while the
    // frame's addresses stay the function's own and a slot is free). Ends are summed wide: an
    // offset may lie at the end of the range the stack pointer's constants give.
    void slot_store(path_state& s, int32_t offset, uint8_t width, const reg_value& value) const {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < s.slots; i++)
            if (s.slot[i].offset >= (int64_t)offset + width ||
                offset >= (int64_t)s.slot[i].offset + s.slot[i].width)
                s.slot[kept++] = s.slot[i];
        std::fill(s.slot + kept, s.slot + s.slots, stack_slot{});
        s.slots = kept;
        if (frame_escaped || s.slots == slots_most || saved_on_entry(value)) return;
        uint32_t at = 0;
        while (at < s.slots && s.slot[at].offset < offset) at++;
        std::move_backward(s.slot + at, s.slot + s.slots, s.slot + s.slots + 1);
        s.slot[at] = {offset, width, value};
        s.slots++;
    }

    // A load from the frame of a slot stored with the same width: the value stored, a constant
    // cut to the width and extended as the load does.
    static bool slot_load(const path_state& s, int32_t offset, const mips_insn& in, reg_value* value) {
        const uint32_t width = mips_access_bytes(in.op);
        for (uint32_t i = 0; i < s.slots; i++) {
            const stack_slot& x = s.slot[i];
            if (x.offset != offset || x.width != width) continue;
            *value = x.value;
            if (!value->constant() || width == 4) return true;
            const uint32_t v = value->value;
            switch (in.op) {
            case MIPS_LB: *value = konst((uint32_t)(int32_t)(int8_t)v); break;
            case MIPS_LBU: *value = konst(v & 0xFF); break;
            case MIPS_LH: *value = konst((uint32_t)(int32_t)(int16_t)v); break;
            case MIPS_LHU: *value = konst(v & 0xFFFF); break;
            default: return false;
            }
            return true;
        }
        return false;
    }

    // The address a register holding a word of the image stands for; 0 for none.
    uint32_t pointer_of(const reg_value& v) const {
        if (v.choice() || !v.unknown || v.scale != 1) return 0;
        auto it = pointee.find(v.unknown);
        return it == pointee.end() ? 0 : it->second + v.value;
    }

    void use(const reg_value& v, uint8_t how) {
        if (const std::vector<size_t>* refs = load_of(v))
            for (size_t i : *refs) out.refs[i].uses |= how;
    }

    size_t note_one(code_table_ref r, uint32_t origin) {
        auto key = std::make_tuple(r.at, r.address, r.stride, r.access, r.store, r.stored_known, r.stored, r.stored_from);
        auto [it, inserted] = ref_index.try_emplace(key, out.refs.size());
        if (inserted) {
            out.refs.push_back(r);
            origins.push_back(origin);
        } else {
            code_table_ref& old = out.refs[it->second];
            old.index_access = std::max(old.index_access, r.index_access);
            old.index_argument = old.index_argument ? old.index_argument : r.index_argument;
            old.descends &= r.descends;
            if (!origins[it->second]) origins[it->second] = origin;
        }
        return it->second;
    }

    // The refs of an access at v: one per constant of a choice. Their indices in out.refs.
    std::vector<size_t> note(uint32_t at, const reg_value& v, uint8_t access, bool store, bool sign_extends = false) {
        std::vector<size_t> noted;
        uint8_t index_access = 0, index_argument = 0;
        if (v.unknown) {
            if (auto it = load_widths.find(v.unknown); it != load_widths.end()) index_access = it->second;
            for (uint32_t a = 0; a < 4; a++)
                if (v.unknown == name(entry, 128 + 4 + a)) index_argument = (uint8_t)(a + 1);
        }
        for (uint32_t i = 0; i < v.members(); i++) {
            uint32_t address = v.member(i);
            if (!address_like(address)) continue;
            // A step down a table is a stride all the same.
            uint32_t stride = v.unknown ? magnitude(v.scale) : 0;
            code_table_ref r{at, address, stride, access, store, sign_extends, 0, index_access, index_argument, false, 0};
            r.descends = stride && (int32_t)v.scale < 0;
            noted.push_back(note_one(r, v.origin));
            if (v.unknown) index_of[noted.back()] = v.unknown;
        }
        return noted;
    }

    static bool addresses(const reg_value& v) {
        for (uint32_t i = 0; i < v.members(); i++)
            if (address_like(v.member(i))) return true;
        return false;
    }

    // An address formed at `at` from a base (rs) and a constant: a pointer stepped keeps the origin
    // it was formed with; an address first formed here (a lui's half or $gp plus an offset) is
    // named by this instruction.
    reg_value formed(uint32_t at, reg_value r, const reg_value& from, uint32_t constant) {
        r.origin = from.origin ? from.origin : constant && addresses(r) ? name(at, 3) : 0;
        return r;
    }

    // The origin of a sum or difference: the one its operands hold.
    static reg_value combined(reg_value r, const reg_value& a, const reg_value& b) {
        r.origin = a.origin && !b.origin ? a.origin : !a.origin && b.origin ? b.origin : 0;
        return r;
    }

    // A load's or store's address; a load's value is an unknown of its own, so that its uses are
    // seen, standing for the word the image holds where that is an address of the image.
    void access(uint32_t at, const mips_insn& in, const reg_value& base, const reg_value& stored, reg_value* value) {
        reg_value a = base;
        for (uint32_t i = 0; i < a.members(); i++) (a.count > 1 ? a.set[i] : a.value) += (uint32_t)in.imm;
        if (uint32_t p = pointer_of(base)) {
            a = konst(p + (uint32_t)in.imm); // a field of what a pointer points at, which the loaded word names
            a.origin = base.unknown;
        }
        const bool store = mips_is_store(in.op);
        const uint8_t width = (uint8_t)mips_access_bytes(in.op);
        std::vector<size_t> noted = note(at, a, width, store, in.op == MIPS_LB || in.op == MIPS_LH);
        *value = unknown_at(at, 0);
        if (!store) {
            // A word the function spilled to its stack and reads back is no table's value.
            if (!(base.unknown == name(entry, 128 + MIPS_SP) && base.scale == 1)) load_widths[value->unknown] = width;
            if (!noted.empty()) loaded[value->unknown] = noted;
            if (width == 4 && a.constant())
                if (const uint8_t* word = boot_executable_at(exe, a.value, 4); word && in_image(le32(word) & ~3u))
                    pointee[value->unknown] = le32(word);
            return;
        }
        if (noted.empty()) return;
        // A value chosen by a branch before the store is one store per constant, in order.
        if (stored.known()) {
            code_table_ref first = out.refs[noted.front()];
            for (size_t n : noted) out.refs[n].stored_known = true, out.refs[n].stored = stored.member(0);
            for (uint32_t i = 1; i < stored.members(); i++) {
                code_table_ref more = first;
                more.stored_known = true;
                more.stored = stored.member(i);
                note_one(more, origins[noted.front()]);
            }
            // The first member's key was the unset one: keep it findable as the stored constant.
            for (size_t n : noted) {
                const code_table_ref& r = out.refs[n];
                ref_index[std::make_tuple(r.at, r.address, r.stride, r.access, r.store, true, r.stored, 0u)] = n;
            }
            return;
        }
        // A word of a constant address with a constant added (a base the game keeps in a
        // variable): where it was loaded from.
        if (const std::vector<size_t>* load = load_of(affine(0, 1, stored.unknown)); load && stored.unknown) {
            const code_table_ref& from = out.refs[load->front()];
            if (!from.stride && !from.store && load->size() == 1)
                for (size_t n : noted) out.refs[n].stored_from = from.address, out.refs[n].stored = stored.value;
        }
    }

    // op applied to the bases of two values: alternative by alternative for values of one choice
    // (or a choice and one base), else to every pair; false when too many.
    template <typename Op>
    bool bases(const reg_value& a, const reg_value& b, Op op, base_list* values, uint32_t* id) {
        values->n = 0;
        if (a.choice() && b.choice() && a.id && a.id == b.id && a.count == b.count) {
            *id = a.id;
            for (uint32_t i = 0; i < a.count; i++) values->add(op(a.set[i], b.set[i]));
        } else {
            *id = a.choice() && !b.choice() ? a.id : !a.choice() && b.choice() ? b.id : 0;
            for (uint32_t i = 0; i < a.members(); i++)
                for (uint32_t j = 0; j < b.members(); j++) values->add(op(a.member(i), b.member(j)));
        }
        return true;
    }

    // op applied to constants and choices of them; false for any other value, or too many.
    template <typename Op>
    bool pairwise(const reg_value& a, const reg_value& b, Op op, reg_value* out_value) {
        base_list values;
        uint32_t id = 0;
        return a.known() && b.known() && bases(a, b, op, &values, &id) && choice_of(values, id, out_value);
    }

    reg_value add(uint32_t at, const reg_value& a, const reg_value& b) {
        reg_value r;
        if (pairwise(a, b, [](uint32_t x, uint32_t y) { return x + y; }, &r)) return r;
        // One unknown, or the same one on both sides: the bases add, the scales too.
        base_list values;
        uint32_t id = 0;
        const auto plus = [](uint32_t x, uint32_t y) { return x + y; };
        if (!a.unknown || !b.unknown || a.unknown == b.unknown) {
            const uint32_t unknown = a.unknown ? a.unknown : b.unknown;
            const uint32_t scale = (a.unknown ? a.scale : 0) + (b.unknown ? b.scale : 0);
            if (bases(a, b, plus, &values, &id) && choice_of(values, id, &r, scale, unknown)) return r;
            return unknown_at(at, 0);
        }
        // An index plus a loop's counter that counts up from a constant, in finer steps
        // (unoptimised code recomputes a record's field from both): the counter's first place in
        // the record the index chooses.
        if (!a.choice() && !b.choice()) {
            if (counted.count(b.unknown) && (int32_t)b.scale > 0 && magnitude(b.scale) < magnitude(a.scale))
                return add(at, a, konst(b.value));
            if (counted.count(a.unknown) && (int32_t)a.scale > 0 && magnitude(a.scale) < magnitude(b.scale))
                return add(at, konst(a.value), b);
        }
        // A pointer from a word of the image plus an index: the index into what it points at.
        if (uint32_t p = pointer_of(a)) return add(at, konst(p), b);
        if (uint32_t p = pointer_of(b)) return add(at, a, konst(p));
        return unknown_at(at, 0);
    }

    reg_value subtract(uint32_t at, const reg_value& a, const reg_value& b) {
        reg_value r;
        if (pairwise(a, b, [](uint32_t x, uint32_t y) { return x - y; }, &r)) return r;
        base_list values;
        uint32_t id = 0;
        const auto minus = [](uint32_t x, uint32_t y) { return x - y; };
        if (!b.unknown || a.unknown == b.unknown) {
            const uint32_t scale = a.scale - (b.unknown ? b.scale : 0);
            if (bases(a, b, minus, &values, &id) && choice_of(values, id, &r, scale, a.unknown)) return r;
        }
        return unknown_at(at, 0);
    }

    reg_value scaled(uint32_t at, const reg_value& a, uint32_t factor) {
        reg_value r;
        base_list values;
        uint32_t id = 0;
        if (bases(a, konst(factor), [](uint32_t x, uint32_t y) { return x * y; }, &values, &id) &&
            choice_of(values, id, &r, a.scale * factor, a.unknown))
            return r;
        return unknown_at(at, 0);
    }

    template <typename Op>
    reg_value both_known(uint32_t at, const reg_value& a, const reg_value& b, Op op) {
        reg_value r;
        return pairwise(a, b, op, &r) ? r : unknown_at(at, 0);
    }

    // A bound check (x < n, unsigned) on an index plus a constant: the index's least value and
    // how many it takes, for a jump table indexed by it.
    void bound(const reg_value& x, uint32_t n) {
        if (x.choice() || !x.unknown || x.scale != 1 || !n || n > most_cases) return;
        bounds[x.unknown] = {(int32_t)(0 - x.value), n};
    }

    // A shift right of a bounded index: a bounded index of its own.
    void shifted_bound(const reg_value& x, uint32_t shift, const reg_value& result) {
        if (x.choice() || !x.unknown || x.scale != 1 || !result.unknown) return;
        auto it = bounds.find(x.unknown);
        if (it == bounds.end()) return;
        int64_t least = (int64_t)it->second.first + (int32_t)x.value;
        if (least < 0) return;
        uint32_t last = (uint32_t)(least + it->second.second - 1);
        bounds[result.unknown] = {(int32_t)((uint32_t)least >> shift), (last >> shift) - ((uint32_t)least >> shift) + 1};
    }

    // The call's target and the constant arguments it is given (the delay slot has run).
    void note_call(uint32_t at, uint32_t target, const reg_value& through, const path_state& s, bool tail) {
        code_call c{at, target, 0, {0, 0, 0, 0}, 0, tail};
        if (!target) {
            if (through.constant()) c.target = through.value;
            else if (uint32_t p = pointer_of(through)) c.target = p;
            if (const std::vector<size_t>* load = load_of(through); load && load->size() == 1) {
                const code_table_ref& from = out.refs[load->front()];
                if (!from.stride) c.slot = from.address;
            }
        }
        for (int a = 0; a < 4; a++) {
            if (s.r[4 + a].constant()) {
                c.args[a] = s.r[4 + a].value;
                c.args_known |= (uint8_t)(1 << a);
            }
            const reg_value& arg = s.r[4 + a];
            if (!arg.choice() && arg.unknown && !arg.value && arg.scale == 1)
                if (auto it = load_widths.find(arg.unknown); it != load_widths.end()) c.args_loaded[a] = it->second;
        }
        auto [it, inserted] = call_index.try_emplace(at, out.calls.size());
        if (inserted) out.calls.push_back(c);
        else out.calls[it->second] = c; // the latest pass holds what every path gives
    }

    // The registers a call to target (0: not known) may have changed when it returns.
    void clobber(uint32_t at, uint32_t target, path_state& s) {
        uint64_t changed = target && context.written ? context.written(context.owner, target) : CODE_CALL_CHANGES;
        changed |= 1ull << MIPS_RA;
        for (int reg = 1; reg < registers; reg++)
            if (changed & (1ull << reg)) s.r[reg] = unknown_at(at, 16 + (uint32_t)reg);
        // The callee may keep its arguments in the four words at the stack pointer.
        int32_t below = 0;
        if (!frame_offset(s.r[MIPS_SP], 16, &below)) return;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < s.slots; i++)
            if (s.slot[i].offset >= below) s.slot[kept++] = s.slot[i];
        std::fill(s.slot + kept, s.slot + s.slots, stack_slot{});
        s.slots = kept;
    }

    // Runs one instruction that is neither a branch nor a jump.
    bool execute(uint32_t at, const mips_insn& in, path_state& s) {
        reg_value* r = s.r;
        const reg_value rs = r[in.rs];
        const reg_value rt = r[in.rt];
        uint32_t imm = (uint32_t)in.imm;
        reg_value result;
        bool computed = true;
        switch (in.op) {
        case MIPS_UNKNOWN: return fail("the word 0x%08X at 0x%08X is no instruction", in.word, at);
        case MIPS_LUI: result = konst(imm << 16); break;
        case MIPS_ADDI:
        case MIPS_ADDIU:
            result = formed(at, add(at, rs, konst(imm)), rs, imm);
            // A pointer stepped by whole records names no place of its own (nor does its first
            // step, from the constant it starts at).
            if (rs.unknown && rs.scale && imm && magnitude(imm) % magnitude(rs.scale) == 0) stepping.insert(at);
            else note(at, result, 0, false);
            break;
        case MIPS_ORI:
            result = formed(at, both_known(at, rs, konst(imm), [](uint32_t a, uint32_t b) { return a | b; }), rs, imm);
            note(at, result, 0, false);
            break;
        case MIPS_ANDI:
            // A loaded value cut to its own width (unoptimised code's arithmetic on halfwords and
            // bytes) is still that value, used as the code goes on to use it.
            if (load_of(rs) && (imm == 0xFF || imm == 0xFFFF) && load_widths.count(rs.unknown) &&
                load_widths.at(rs.unknown) <= (imm == 0xFF ? 1u : 2u)) {
                result = rs;
                break;
            }
            result = both_known(at, rs, konst(imm), [](uint32_t a, uint32_t b) { return a & b; });
            if (result.unknown) bounds[result.unknown] = {0, std::min<uint32_t>(imm + 1, most_cases)};
            break;
        case MIPS_XORI: result = both_known(at, rs, konst(imm), [](uint32_t a, uint32_t b) { return a ^ b; }); break;
        case MIPS_SLTI:
            use(rs, CODE_USE_COMPARED);
            result = both_known(at, rs, konst(imm), [](uint32_t a, uint32_t b) { return (uint32_t)((int32_t)a < (int32_t)b); });
            break;
        case MIPS_SLTIU:
            use(rs, CODE_USE_COMPARED);
            bound(rs, imm);
            result = both_known(at, rs, konst(imm), [](uint32_t a, uint32_t b) { return (uint32_t)(a < b); });
            break;
        case MIPS_ADD:
        case MIPS_ADDU:
            if (rt.constant() && rt.value == 0) {
                result = rs; // a move keeps the value it moves
            } else if (rs.constant() && rs.value == 0) {
                result = rt;
            } else {
                use(rs, CODE_USE_ADDED);
                use(rt, CODE_USE_ADDED);
                result = combined(add(at, rs, rt), rs, rt);
            }
            // A lui's half plus an index is no address yet: the load or addiu after it adds the
            // low half.
            if (!(rs.constant() && !(rs.value & 0xFFFF)) && !(rt.constant() && !(rt.value & 0xFFFF)))
                note(at, result, 0, false);
            break;
        case MIPS_SUB:
        case MIPS_SUBU:
            use(rs, CODE_USE_SUBTRACTED);
            use(rt, CODE_USE_SUBTRACTED);
            result = subtract(at, rs, rt);
            if (!rt.origin) result.origin = rs.origin;
            break;
        case MIPS_OR:
            if (rt.constant() && rt.value == 0) result = rs;
            else if (rs.constant() && rs.value == 0) result = rt;
            else result = both_known(at, rs, rt, [](uint32_t a, uint32_t b) { return a | b; });
            break;
        case MIPS_AND: result = both_known(at, rs, rt, [](uint32_t a, uint32_t b) { return a & b; }); break;
        case MIPS_XOR: result = both_known(at, rs, rt, [](uint32_t a, uint32_t b) { return a ^ b; }); break;
        case MIPS_NOR: result = both_known(at, rs, rt, [](uint32_t a, uint32_t b) { return ~(a | b); }); break;
        case MIPS_SLT:
            use(rs, CODE_USE_COMPARED);
            use(rt, CODE_USE_COMPARED);
            result = both_known(at, rs, rt, [](uint32_t a, uint32_t b) { return (uint32_t)((int32_t)a < (int32_t)b); });
            break;
        case MIPS_SLTU:
            use(rs, CODE_USE_COMPARED);
            use(rt, CODE_USE_COMPARED);
            if (rt.constant()) bound(rs, rt.value);
            result = both_known(at, rs, rt, [](uint32_t a, uint32_t b) { return (uint32_t)(a < b); });
            break;
        case MIPS_SLL: result = scaled(at, rt, 1u << in.shamt); break;
        case MIPS_SRL:
            result = both_known(at, rt, konst(in.shamt), [](uint32_t a, uint32_t b) { return a >> b; });
            shifted_bound(rt, in.shamt, result);
            break;
        case MIPS_SRA:
            result = both_known(at, rt, konst(in.shamt), [](uint32_t a, uint32_t b) { return (uint32_t)((int32_t)a >> b); });
            break;
        case MIPS_SLLV: result = both_known(at, rt, rs, [](uint32_t a, uint32_t b) { return a << (b & 31); }); break;
        case MIPS_SRLV: result = both_known(at, rt, rs, [](uint32_t a, uint32_t b) { return a >> (b & 31); }); break;
        case MIPS_SRAV:
            result = both_known(at, rt, rs, [](uint32_t a, uint32_t b) { return (uint32_t)((int32_t)a >> (b & 31)); });
            break;
        case MIPS_MULT:
        case MIPS_MULTU:
            // An index times a record size is the usual way to a record; the high word is not
            // an address.
            if (rs.constant()) r[lo_reg] = scaled(at, rt, rs.value);
            else if (rt.constant()) r[lo_reg] = scaled(at, rs, rt.value);
            else r[lo_reg] = unknown_at(at, 1);
            r[hi_reg] = unknown_at(at, 2);
            return true;
        case MIPS_DIV:
        case MIPS_DIVU:
            r[lo_reg] = unknown_at(at, 1);
            r[hi_reg] = unknown_at(at, 2);
            return true;
        case MIPS_MTHI: r[hi_reg] = rs; return true;
        case MIPS_MTLO: r[lo_reg] = rs; return true;
        case MIPS_MFHI: result = r[hi_reg]; break;
        case MIPS_MFLO: result = r[lo_reg]; break;
        default:
            computed = mips_is_load(in.op);
            if (mips_is_load(in.op) || mips_is_store(in.op)) {
                access(at, in, rs, rt, &result);
                // A value kept in the frame's slot is the value loaded back from it.
                int32_t offset = 0;
                const bool whole = in.op != MIPS_LWL && in.op != MIPS_LWR && in.op != MIPS_SWL && in.op != MIPS_SWR;
                if (whole && frame_offset(rs, in.imm, &offset)) {
                    if (mips_is_store(in.op)) slot_store(s, offset, (uint8_t)mips_access_bytes(in.op), rt);
                    else slot_load(s, offset, in, &result);
                }
            }
            break;
        }
        int d = mips_destination(in);
        if (d != MIPS_NO_REGISTER && d != MIPS_HI_LO) {
            r[d] = computed ? result : unknown_at(at, 0);
            // An address of the frame in any other register than the stack and frame pointers
            // is a local's address handed on.
            int32_t offset = 0;
            if (d != MIPS_SP && d != MIPS_FP && frame_offset(r[d], 0, &offset) && !frame_escaped) {
                frame_escaped = true;
                std::fill(s.slot, s.slot + s.slots, stack_slot{});
                s.slots = 0;
            }
        }
        return true;
    }

    // One register where two paths meet. Constants (or bases of one index) met on the way into a
    // block become a choice; met again after the block was followed (a loop), or too many, they
    // become the first path's base plus the greatest common step times the loop's unknown (a
    // pointer stepping through a table, up or down: the step keeps the direction the loop takes),
    // a choice of bases stepped alike staying a choice; anything else becomes the loop's unknown.
    // A step of the loop's own unknown leaves the value as it is, so the loop settles. The loads
    // whose values meet are noted: the read hoisted in front of a rotated loop meets the loop's.
    reg_value join_one(uint32_t where, int reg, const reg_value& mine, const reg_value& theirs, bool again, bool widen) {
        if (mine == theirs) return mine;
        const uint32_t loop = name(where, 64 + (uint32_t)reg);
        const uint32_t origin = mine.origin == theirs.origin ? mine.origin : 0;
        for (const reg_value* v : {&mine, &theirs})
            if (load_of(*v)) {
                std::vector<uint32_t>& met = join_loads[loop];
                if (std::find(met.begin(), met.end(), v->unknown) == met.end()) met.push_back(v->unknown);
            }
        reg_value r;
        if (mine.origin != theirs.origin) {
            reg_value a = mine, b = theirs;
            a.origin = b.origin = 0;
            if (a == b) return a;
        }
        if (!widen && !again && mine.known() && theirs.known()) {
            // The join's own choice: the paths' values, each once, in the order they came.
            base_list values;
            for (uint32_t i = 0; i < mine.members(); i++) values.add(mine.member(i));
            for (uint32_t i = 0; i < theirs.members(); i++) values.add_new(theirs.member(i));
            if (choice_of(values, loop, &r)) return r.origin = origin, r;
        }
        // One index on two bases (a table chosen by a branch): the bases become a choice.
        if (!widen && !again && mine.unknown && mine.unknown == theirs.unknown && mine.scale == theirs.scale) {
            base_list values;
            for (uint32_t i = 0; i < mine.members(); i++) values.add(mine.member(i));
            for (uint32_t i = 0; i < theirs.members(); i++) values.add_new(theirs.member(i));
            if (choice_of(values, loop, &r, mine.scale, mine.unknown)) return r.origin = origin, r;
        }
        if (!widen || mine.unknown == theirs.unknown) {
            // The steps: the scales there are and what the paths' bases differ by.
            uint32_t step = 0, direction = 0;
            for (const reg_value* v : {&mine, &theirs})
                if (v->unknown) step = gcd(step, v->scale), direction = direction ? direction : v->scale;
            // A choice stepped alike: every base by the same amount; not the choice a loop's
            // first steps made of their own places (each a step after the one before).
            const uint32_t by = theirs.member(0) - mine.member(0);
            bool steps = by != 0;
            for (uint32_t i = 1; i < mine.members(); i++) steps &= mine.member(i) - mine.member(i - 1) == by;
            const bool alike = mine.count == theirs.count && mine.id && mine.id == theirs.id && !steps;
            if (!direction) direction = by;
            // Places a loop's first steps made in turn go the way it steps.
            for (const reg_value* v : {&mine, &theirs})
                if (!direction && v->members() > 1) direction = v->member(1) - v->member(0);
            if (alike) {
                bool same = true;
                for (uint32_t i = 0; i < mine.members(); i++) same &= theirs.member(i) - mine.member(i) == by;
                if (same && (step = gcd(step, by))) {
                    r = mine;
                    r.scale = (int32_t)direction < 0 ? 0 - step : step;
                    r.unknown = loop;
                    r.origin = origin;
                    if (again && !mine.unknown) counted.insert(loop);
                    return r;
                }
            }
            const uint32_t base = mine.member(0);
            for (const reg_value* v : {&mine, &theirs})
                for (uint32_t i = 0; i < v->members(); i++) step = gcd(step, v->member(i) - base);
            if (step) {
                r = affine(base, (int32_t)direction < 0 ? 0 - step : step, loop);
                r.origin = origin;
                if (again && mine.known()) counted.insert(loop);
                return r;
            }
        }
        return affine(0, 1, loop);
    }

    void arrive(uint32_t target, const path_state& s) {
        auto it = blocks.find(target);
        if (it == blocks.end()) {
            if (uint32_t run = run_at(target)) {
                // A branch into the middle of a run already followed: the run's state there
                // starts a block of its own, which meets this path for the first time.
                path_state there;
                if (!state_within(run - 1, target, &there)) return;
                it = blocks.emplace(target, block{there, false, 0}).first;
            } else {
                blocks.emplace(target, block{s, false, 0});
                queue.insert(target);
                return;
            }
        }
        block& b = it->second;
        path_state joined = b.in;
        const bool widen = ++b.joins > joins_before_widening;
        for (int i = 0; i < registers; i++) joined.r[i] = join_one(target, i, b.in.r[i], s.r[i], b.run, widen);
        // A slot both paths hold alike in place and width meets as a register does (named
        // apart from the registers by its offset); any other is forgotten.
        joined.slots = 0;
        for (uint32_t i = 0, j = 0; i < b.in.slots; i++) {
            const stack_slot& mine = b.in.slot[i];
            while (j < s.slots && s.slot[j].offset < mine.offset) j++;
            if (j == s.slots || s.slot[j].offset != mine.offset || s.slot[j].width != mine.width) continue;
            const int kind = registers + 64 + ((mine.offset >> 2) & 63);
            joined.slot[joined.slots++] = {mine.offset, mine.width,
                                           join_one(target, kind, mine.value, s.slot[j].value, b.run, widen)};
        }
        std::fill(joined.slot + joined.slots, joined.slot + slots_most, stack_slot{});
        if (joined == b.in && b.run) return;
        b.in = joined;
        queue.insert(target);
    }

    // The state at address inside the run of the block at start, followed again from its start.
    bool state_within(uint32_t start, uint32_t address, path_state* s) {
        *s = blocks.at(start).in;
        for (uint32_t at = start; at != address; at += 4) {
            uint32_t word = 0;
            if (!word_at(at, &word)) return false;
            if (!execute(at, mips_decode(word), *s)) return false;
        }
        return true;
    }

    bool inside(uint32_t address) const { return address >= entry && address < extent; }

    // The failure of a walk that runs on, naming the loop it went round most often.
    bool unsettled() {
        auto most = std::max_element(blocks.begin(), blocks.end(),
                                     [](const auto& a, const auto& b) { return a.second.joins < b.second.joins; });
        if (most == blocks.end() || !most->second.joins)
            return fail("the code from 0x%08X runs on past %u instructions", entry, most_steps);
        return fail("the code from 0x%08X runs on past %u instructions, in the loop at 0x%08X (joined %u times)", entry,
                    most_steps, most->first, most->second.joins);
    }

    // The run that followed an instruction (its start plus one; 0: none), and marking it.
    uint32_t run_at(uint32_t at) const {
        if (at < entry) {
            auto it = run_before.find(at);
            return it == run_before.end() ? 0 : it->second;
        }
        uint32_t i = (at - entry) >> 2;
        return i < run_of.size() ? run_of[i] : 0;
    }
    void mark_run(uint32_t at, uint32_t start) {
        if (at < entry) {
            run_before[at] = start + 1;
            return;
        }
        uint32_t i = (at - entry) >> 2;
        if (i >= run_of.size()) run_of.resize(std::max<size_t>(i + 1, run_of.size() * 2));
        run_of[i] = start + 1;
    }

    // The cases of a jump through a table: the words of the table that its bound check allows,
    // or else those from its start that lie in this function.
    bool jump_table(const reg_value& target, const path_state& s) {
        const std::vector<size_t>* load = load_of(target);
        if (!load) return false;
        for (size_t i : *load) {
            const code_table_ref& t = out.refs[i];
            if (t.access != 4 || t.stride != 4) continue;
            uint32_t first = t.address, count = most_cases;
            bool bounded = false;
            auto index = index_of.find(i);
            if (index != index_of.end()) {
                auto b = bounds.find(index->second);
                if (b != bounds.end()) {
                    first = t.address + 4 * (uint32_t)b->second.first;
                    count = b->second.second;
                    bounded = true;
                }
            }
            uint32_t cases = 0;
            for (uint32_t k = 0; k < count; k++) {
                const uint8_t* word = boot_executable_at(exe, first + 4 * k, 4);
                uint32_t to = word ? le32(word) : 0;
                if (!word || (to & 3) || !inside(to)) {
                    if (bounded) continue;
                    break;
                }
                arrive(to, s);
                cases++;
            }
            if (cases) return true;
        }
        return false;
    }

    bool step(uint32_t start, path_state s) {
        uint32_t zeros = 0;
        for (uint32_t at = start;; at += 4) {
            if (at != start && blocks.count(at)) {
                arrive(at, s);
                return true;
            }
            if (++steps > most_steps) return unsettled();
            uint32_t word = 0;
            if (!word_at(at, &word)) return false;
            // A compiler puts no long run of nops in a function: that is zero-filled data.
            if (!word && ++zeros == most_nops) return fail("the code at 0x%08X runs into zeros", at - 4 * (most_nops - 1));
            if (word) zeros = 0;
            mark_run(at, start);
            mips_insn in = mips_decode(word);
            if (!mips_is_branch(in.op) && !mips_is_jump(in.op)) {
                if (!execute(at, in, s)) return false;
                continue;
            }
            return transfer(at, in, s);
        }
    }

    // A branch or jump at `at`, its delay slot first.
    bool transfer(uint32_t at, const mips_insn& in, path_state& s) {
        uint32_t slot_word = 0;
        if (!word_at(at + 4, &slot_word)) return false;
        mips_insn slot = mips_decode(slot_word);
        if (mips_is_branch(slot.op) || mips_is_jump(slot.op))
            return fail("the %s at 0x%08X sits in the delay slot of the %s at 0x%08X", mips_op_name(slot.op), at + 4,
                        mips_op_name(in.op), at);
        const reg_value through = s.r[in.rs];
        const reg_value branch_rt = s.r[in.rt];
        mark_run(at + 4, run_at(at) - 1);
        // Where beq or bne finds a register equal to a constant (a loop's pointer at the bound it
        // stops at), that path goes on with the constant in it.
        path_state equal = s;
        const bool compares = (in.op == MIPS_BEQ || in.op == MIPS_BNE) && in.rs != in.rt &&
                              through.constant() != branch_rt.constant();
        if (compares) {
            equal.r[through.constant() ? in.rt : in.rs] = through.constant() ? through : branch_rt;
            if (!execute(at + 4, slot, equal)) return false;
        }
        if (!execute(at + 4, slot, s)) return false;
        const uint32_t after = at + 8;
        const uint32_t branch_target = at + 4 + ((uint32_t)in.imm << 2);
        switch (in.op) {
        case MIPS_J: {
            uint32_t target = (after & 0xF0000000) | in.target << 2;
            if (target != entry && (is_function_start(target) || !inside(target))) {
                note_call(at, target, through, s, true);
                return true;
            }
            arrive(target, s);
            return true;
        }
        case MIPS_JR: {
            if (in.rs == MIPS_RA) return true;
            if (jump_table(through, s)) return true;
            // A constant in this function is a jump; a word of the image (a slot) is a call.
            uint32_t target = through.constant() ? through.value : 0;
            if (target && inside(target) && target != entry && !is_function_start(target)) {
                arrive(target, s);
                return true;
            }
            note_call(at, 0, through, s, true);
            return true;
        }
        case MIPS_JAL:
            note_call(at, (after & 0xF0000000) | in.target << 2, through, s, false);
            clobber(at, (after & 0xF0000000) | in.target << 2, s);
            arrive(after, s);
            return true;
        case MIPS_JALR:
            note_call(at, 0, through, s, false);
            clobber(at, out.calls[call_index.at(at)].target, s);
            arrive(after, s);
            return true;
        case MIPS_BLTZAL:
        case MIPS_BGEZAL:
            if (in.rs == 0 && in.op == MIPS_BLTZAL) {
                arrive(after, s); // never taken, and not a call
                return true;
            }
            note_call(at, branch_target, through, s, false);
            clobber(at, branch_target, s);
            arrive(after, s);
            return true;
        default: {
            use(through, CODE_USE_COMPARED);
            if (in.op == MIPS_BEQ || in.op == MIPS_BNE) use(branch_rt, CODE_USE_COMPARED);
            // beq/bne of a register with itself or of two constants, and the branches on $zero,
            // go one way only.
            bool always = false, never = false;
            const bool same = in.rs == in.rt || (through.constant() && branch_rt.constant() && through.value == branch_rt.value);
            const bool differ = through.constant() && branch_rt.constant() && through.value != branch_rt.value;
            switch (in.op) {
            case MIPS_BEQ: always = same, never = differ; break;
            case MIPS_BNE: never = same, always = differ; break;
            case MIPS_BGEZ:
            case MIPS_BLEZ: always = in.rs == 0; break;
            case MIPS_BLTZ:
            case MIPS_BGTZ: never = in.rs == 0; break;
            default: break;
            }
            if (!always) arrive(after, compares && in.op == MIPS_BNE ? equal : s);
            if (!never) arrive(branch_target, compares && in.op == MIPS_BEQ ? equal : s);
            return true;
        }
        }
    }

    bool run() {
        extent = exe.address + exe.size;
        if (context.function_starts) {
            auto next = std::upper_bound(context.function_starts->begin(), context.function_starts->end(), entry);
            if (next != context.function_starts->end()) extent = *next;
        }
        path_state start;
        for (int i = 1; i < registers; i++) start.r[i] = unknown_at(entry, 128 + (uint32_t)i);
        start.r[0] = konst(0);
        start.r[MIPS_GP] = konst(exe.gp);
        blocks.emplace(entry, block{start, false, 0});
        queue.insert(entry);
        while (!queue.empty()) {
            uint32_t at = *queue.begin();
            queue.erase(queue.begin());
            block& b = blocks.at(at);
            b.run = true;
            if (!step(at, b.in)) return false;
        }
        group_tables();
        for (const auto& [at, run] : run_before) out.visited.push_back(at);
        for (uint32_t i = 0; i < run_of.size(); i++)
            if (run_of[i]) out.visited.push_back(entry + 4 * i);
        return true;
    }

    // The lineage of each ref's address: the instruction that formed it, else the unknown it
    // steps by with its stride; 0 for a constant of its own. The loads of a loop's first pass
    // and its first step (an instruction that later steps or reads by the loop's unknown) are the
    // loop's and are left out: their places are the loop's.
    struct lineage {
        uint32_t kind; // 0: its own, 1: origin, 2: unknown and stride
        uint32_t id, stride;
        auto operator<=>(const lineage&) const = default;
    };

    void group_tables() {
        const size_t n = out.refs.size();
        std::vector<lineage> of(n);
        std::vector<bool> dropped(n, false);
        auto index_unknown = [&](size_t i) {
            auto it = index_of.find(i);
            return it == index_of.end() ? 0u : it->second;
        };
        // The place an access reaches at its index's least value, where a bound check gives one.
        auto least = [&](size_t i) {
            const code_table_ref& r = out.refs[i];
            auto b = bounds.find(index_unknown(i));
            if (b == bounds.end() || !r.stride) return r.address;
            return r.address + (uint32_t)b->second.first * (r.descends ? 0 - r.stride : r.stride);
        };
        std::set<uint32_t> stepped_at; // the instructions with a ref by an unknown
        for (size_t i = 0; i < n; i++) {
            const code_table_ref& r = out.refs[i];
            if (origins[i]) of[i] = {1, origins[i], 0};
            else if (r.stride) of[i] = {2, index_unknown(i), r.stride};
            else of[i] = {0, (uint32_t)i, 0};
            if (r.stride) stepped_at.insert(r.at);
        }
        for (size_t i = 0; i < n; i++) {
            const code_table_ref& r = out.refs[i];
            if (r.stride) continue;
            dropped[i] = stepped_at.count(r.at) || (!r.access && stepping.count(r.at));
        }
        // An access at a place the code reaches: a constant one, or one of a loop that starts from
        // a constant. An index the code does not know from the start (an argument, a loaded value,
        // a loop from one) reaches places on either side of its address.
        std::vector<bool> reached(n, false);
        for (size_t i = 0; i < n; i++) {
            const code_table_ref& r = out.refs[i];
            reached[i] = r.access && (!r.stride || counted.count(index_unknown(i)));
        }
        // The read in front of a rotated loop: its value meets, where the loop joins, the value
        // the loop reads from the same field of the next record.
        for (const auto& [join, met] : join_loads)
            for (uint32_t from : met) {
                auto hoisted = loaded.find(from);
                if (hoisted == loaded.end()) continue;
                for (size_t i : hoisted->second) {
                    if (out.refs[i].stride || of[i].kind || dropped[i]) continue;
                    for (uint32_t other : met) {
                        auto in_loop = loaded.find(other);
                        if (other == from || in_loop == loaded.end()) continue;
                        // The loop's read of the field: the same record's, or the next one's.
                        for (size_t j : in_loop->second) {
                            const code_table_ref& t = out.refs[j];
                            const int64_t ahead = (int64_t)t.address - out.refs[i].address;
                            if (t.stride && counted.count(index_unknown(j)) && (ahead == 0 || ahead == t.stride))
                                of[i] = of[j];
                        }
                    }
                }
            }
        // The tables: the refs of one lineage, those of an unknown split where they lie a stride
        // or more apart (parallel tables indexed alike). So are the refs of one address formed
        // where an indexed or stepped access lies a stride or more above the places indexed
        // before it: a compiler that addresses a section's tables from one anchor reaches each at
        // its offset from it, and an access belongs to the table its address falls in, not to the
        // anchor's. The places between them that no index steps (an end, a constant read) go with
        // the table they lie in; an address computed, not accessed, splits none (a loop's reads
        // may lie a step below where its index was added).
        std::vector<size_t> order;
        for (size_t i = 0; i < n; i++)
            if (!dropped[i]) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return of[a] != of[b] ? of[a] < of[b] : out.refs[a].address < out.refs[b].address;
        });
        for (size_t from = 0; from < order.size();) {
            size_t to = from + 1;
            size_t stepped = out.refs[order[from]].stride ? from : SIZE_MAX; // the last indexed or stepped ref
            while (to < order.size() && of[order[to]] == of[order[from]]) {
                const code_table_ref& r = out.refs[order[to]];
                if (of[order[to]].kind == 2 && r.address - out.refs[order[to - 1]].address >= of[order[to]].stride)
                    break;
                if (of[order[to]].kind == 1 && r.stride && r.access && stepped != SIZE_MAX) {
                    const code_table_ref& last = out.refs[order[stepped]];
                    if (r.address - last.address >= std::max(last.stride, r.stride)) {
                        while (to - 1 > stepped && out.refs[order[to - 1]].address >= last.address + last.stride) to--;
                        break;
                    }
                }
                if (r.stride) stepped = to;
                to++;
            }
            // The table spans the places its accesses reach and where its address was formed (a
            // first record read through the lui's half alone); the places derived from the address
            // formed (an end, a pointer a loop steps) are not where it starts, nor is the formed
            // address its top. Read only by an index the code does not know from the start, it
            // starts where its address was formed, the index counting from its own place.
            uint32_t low = UINT32_MAX, high = 0, formed_at = UINT32_MAX, zero = UINT32_MAX, zero_high = 0,
                     computed = UINT32_MAX;
            bool up = false, down = false;
            for (size_t k = from; k < to; k++) {
                const size_t i = order[k];
                const code_table_ref& r = out.refs[i];
                if (reached[i]) low = std::min(low, r.address), high = std::max(high, r.address);
                else if (origins[i] && origins[i] == name(r.at, 3) && !r.stride) formed_at = std::min(formed_at, r.address);
                else if (r.access || r.stride) zero = std::min(zero, least(i)), zero_high = std::max(zero_high, least(i));
                else computed = std::min(computed, r.address);
                if (r.stride) (r.descends ? down : up) = true;
            }
            // An address formed a record below every place the first pass reads (a search that
            // steps to a record before it reads it) is not the table's: the table starts where
            // the reads do, its fields' offsets each within one record. One formed two records or
            // more below them, or a record or more below an index's places, is another object's
            // (the anchor the table was reached from): the table starts at its own places. A table
            // walked downward starts below its top whatever was formed.
            uint32_t record = 0;
            for (size_t k = from; k < to; k++) record = gcd(record, out.refs[order[k]].stride);
            const bool downward = down && !up;
            if (low != UINT32_MAX && formed_at < low && record && low - formed_at >= record)
                formed_at = low - formed_at >= 2 * record && !downward
                                ? UINT32_MAX
                                : formed_at + (low - formed_at) / record * record;
            if (low == UINT32_MAX && zero != UINT32_MAX && formed_at < zero && record && zero - formed_at >= record &&
                !downward)
                formed_at = UINT32_MAX;
            uint32_t indexed = 0;
            if (low != UINT32_MAX) low = std::min(low, formed_at);
            else if (formed_at != UINT32_MAX) low = high = formed_at, indexed = zero != UINT32_MAX ? zero : 0;
            else if (zero != UINT32_MAX) low = indexed = zero, high = zero_high;
            else low = high = computed;
            for (size_t k = from; k < to; k++) {
                code_table_ref& r = out.refs[order[k]];
                r.table = low;
                r.top = high;
                r.indexed = indexed;
                r.table_descends = downward;
            }
            from = to;
        }
        std::vector<code_table_ref> kept;
        for (size_t i = 0; i < n; i++)
            if (!dropped[i]) kept.push_back(out.refs[i]);
        out.refs = std::move(kept);
    }
};

} // namespace

bool code_follow(const boot_executable& exe, uint32_t entry, code_follow_result* out,
                 const code_follow_context& context) {
    out->refs.clear();
    out->calls.clear();
    out->visited.clear();
    out->failure[0] = 0;
    return follower(exe, context, *out, entry).run();
}

uint32_t code_entry_gp(const boot_executable& exe) {
    constexpr uint32_t most_words = 64;
    uint32_t hi = 0, gp = 0;
    bool has_hi = false, set = false;
    for (uint32_t k = 0; k < most_words; k++) {
        const uint8_t* at = boot_executable_at(exe, exe.pc + 4 * k, 4);
        if (!at) break;
        mips_insn in = mips_decode(le32(at));
        if (mips_is_jump(in.op) || mips_is_branch(in.op)) break;
        if (in.op == MIPS_LUI && in.rt == MIPS_GP) {
            hi = (uint32_t)in.imm << 16;
            has_hi = true;
            gp = hi;
            set = true;
        } else if ((in.op == MIPS_ADDIU || in.op == MIPS_ADDI) && in.rt == MIPS_GP && in.rs == MIPS_GP && has_hi) {
            gp = hi + (uint32_t)in.imm;
        } else if (in.op == MIPS_ORI && in.rt == MIPS_GP && in.rs == MIPS_GP && has_hi) {
            gp = hi | (uint32_t)in.imm;
        }
    }
    return set ? gp : exe.gp;
}

uint32_t code_table_start(const code_table_ref& ref, uint32_t record, uint32_t count) {
    if (!ref.table_descends || !record || !count) return ref.table;
    return ref.top - (ref.top - ref.table) % record - (count - 1) * record;
}
