// The code follower: every register holds a constant, or a constant plus a scaled unknown
// (an index, a pointer, a call's result), or two constants where paths met. Paths are taken in
// address order; since only forward edges are followed, every path into an address has
// arrived before it runs.
#include "port/code_tables.h"

#include <cstdarg>
#include <cstdio>
#include <map>

#include "port/mips_decode.h"
#include "runtime/core/bytes.h"

namespace {

constexpr uint32_t most_steps = 4096;
constexpr int hi_reg = 32, lo_reg = 33, registers = 34;

const char* const register_names[registers] = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "s0",
    "s1",   "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra", "hi", "lo",
};

// value + scale * unknown number `unknown`; unknown 0 is none (a constant). two: the paths
// that met here gave the constants value and other.
struct reg_value {
    uint32_t value = 0;
    uint32_t scale = 0;
    uint32_t unknown = 0;
    uint32_t other = 0;
    bool two = false;
    bool operator==(const reg_value&) const = default;
    bool constant() const { return !unknown && !two; }
};

struct path_state {
    reg_value r[registers];
};

struct follower {
    const boot_executable& exe;
    code_follow_result& out;
    std::map<uint32_t, path_state> pending;
    std::map<uint32_t, size_t> loaded; // an unknown a load gave: the load's ref
    uint32_t next_unknown = 1;
    bool failed = false;

    reg_value fresh() { return reg_value{0, 1, next_unknown++, 0, false}; }
    static reg_value konst(uint32_t v) { return reg_value{v, 0, 0, 0, false}; }

    __attribute__((format(printf, 2, 3))) bool fail(const char* format, ...) {
        va_list args;
        va_start(args, format);
        vsnprintf(out.failure, sizeof out.failure, format, args);
        va_end(args);
        failed = true;
        return false;
    }

    bool word_at(uint32_t address, uint32_t* word) {
        const uint8_t* at = boot_executable_at(exe, address, 4);
        if (!at || (address & 3))
            return fail("the code at 0x%08X is outside the executable (0x%08X..0x%08X)", address, exe.address,
                        exe.address + exe.size);
        *word = le32(at);
        return true;
    }

    void arrive(uint32_t address, const path_state& s) {
        auto [it, inserted] = pending.try_emplace(address, s);
        if (inserted) return;
        for (int i = 0; i < registers; i++) {
            reg_value& mine = it->second.r[i];
            const reg_value& theirs = s.r[i];
            if (mine == theirs) continue;
            if (mine.constant() && theirs.constant()) mine = reg_value{mine.value, 0, 0, theirs.value, true};
            else mine = fresh();
        }
    }

    static bool address_like(uint32_t v) { return v >= CONSOLE_RAM_START && v < CONSOLE_RAM_END; }

    // The load whose value the register holds, unchanged; null for any other value.
    code_table_ref* load_of(const reg_value& v) {
        if (v.two || !v.unknown || v.value || v.scale != 1) return nullptr;
        auto it = loaded.find(v.unknown);
        return it == loaded.end() ? nullptr : &out.refs[it->second];
    }

    void use(const reg_value& v, uint8_t how) {
        if (code_table_ref* load = load_of(v)) load->uses |= how;
    }

    bool note(uint32_t at, const reg_value& v, uint8_t access, bool store, bool sign_extends = false) {
        if (v.two || !address_like(v.value)) return false;
        auto index = v.unknown ? loaded.find(v.unknown) : loaded.end();
        uint8_t index_access = index == loaded.end() ? 0 : out.refs[index->second].access;
        out.refs.push_back({at, v.value, v.unknown ? v.scale : 0, access, store, sign_extends, 0, index_access, false, 0});
        return true;
    }

    // A load's or store's base: two values there is a table the code cannot name alone. A
    // load's value from a table is an unknown of its own, so that its uses are seen.
    bool access(uint32_t at, const mips_insn& in, const reg_value& base, reg_value* value) {
        if (base.two)
            return fail("the base $%s of the %s at 0x%08X has two values (0x%08X and 0x%08X) where paths meet",
                        register_names[in.rs], mips_op_name(in.op), at, base.value + (uint32_t)in.imm,
                        base.other + (uint32_t)in.imm);
        reg_value a = base;
        a.value += (uint32_t)in.imm;
        *value = fresh();
        if (note(at, a, (uint8_t)mips_access_bytes(in.op), mips_is_store(in.op), in.op == MIPS_LB || in.op == MIPS_LH) &&
            mips_is_load(in.op))
            loaded[value->unknown] = out.refs.size() - 1;
        return true;
    }

    static bool is_zero(const reg_value& v) { return v.constant() && v.value == 0; }

    reg_value add(const reg_value& a, const reg_value& b) {
        if (a.two || b.two) return fresh();
        if (!a.unknown) return reg_value{a.value + b.value, b.scale, b.unknown, 0, false};
        if (!b.unknown) return reg_value{a.value + b.value, a.scale, a.unknown, 0, false};
        if (a.unknown == b.unknown) return reg_value{a.value + b.value, a.scale + b.scale, a.unknown, 0, false};
        return fresh();
    }

    reg_value subtract(const reg_value& a, const reg_value& b) {
        if (a.two || b.two) return fresh();
        if (!b.unknown) return reg_value{a.value - b.value, a.scale, a.unknown, 0, false};
        if (a.unknown == b.unknown) {
            uint32_t scale = a.scale - b.scale;
            return reg_value{a.value - b.value, scale, scale ? a.unknown : 0, 0, false};
        }
        return fresh();
    }

    reg_value scaled(const reg_value& a, uint32_t factor) {
        if (a.two) return fresh();
        return reg_value{a.value * factor, a.scale * factor, a.unknown, 0, false};
    }

    // The constant result of op on two constants, or an unknown.
    reg_value both_constant(const reg_value& a, const reg_value& b, uint32_t (*op)(uint32_t, uint32_t)) {
        return a.constant() && b.constant() ? konst(op(a.value, b.value)) : fresh();
    }

    // The call's target and the constant arguments it is given (the delay slot has run).
    void note_call(uint32_t at, const mips_insn& in, const reg_value& jump_register, const path_state& s) {
        code_call c{at, 0, 0, {0, 0, 0, 0}, 0};
        if (in.op == MIPS_JAL) {
            c.target = ((at + 4) & 0xF0000000) | in.target << 2;
        } else if (in.op == MIPS_JALR) {
            if (jump_register.constant()) c.target = jump_register.value;
            else if (const code_table_ref* load = load_of(jump_register); load && !load->stride) c.slot = load->address;
        }
        for (int a = 0; a < 4; a++)
            if (s.r[4 + a].constant()) {
                c.args[a] = s.r[4 + a].value;
                c.args_known |= (uint8_t)(1 << a);
            }
        out.calls.push_back(c);
    }

    void call(path_state& s) {
        // The registers a call may change: at, v0-v1, a0-a3, t0-t9, ra, hi and lo.
        static constexpr int clobbered[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 31, 32, 33};
        for (int reg : clobbered) s.r[reg] = fresh();
    }

    // Runs one instruction that is neither a branch nor a jump.
    bool execute(uint32_t at, const mips_insn& in, path_state& s) {
        reg_value* r = s.r;
        const reg_value& rs = r[in.rs];
        const reg_value& rt = r[in.rt];
        uint32_t imm = (uint32_t)in.imm;
        reg_value result;
        bool computed = true;
        switch (in.op) {
        case MIPS_UNKNOWN: return fail("the word 0x%08X at 0x%08X is no instruction", in.word, at);
        case MIPS_LUI: result = konst(imm << 16); break;
        case MIPS_ADDI:
        case MIPS_ADDIU:
            result = rs.two ? reg_value{rs.value + imm, 0, 0, rs.other + imm, true} : add(rs, konst(imm));
            note(at, result, 0, false);
            break;
        case MIPS_ORI:
            result = rs.two ? reg_value{rs.value | imm, 0, 0, rs.other | imm, true}
                            : rs.constant() ? konst(rs.value | imm) : fresh();
            note(at, result, 0, false);
            break;
        case MIPS_ANDI: result = rs.constant() ? konst(rs.value & imm) : fresh(); break;
        case MIPS_XORI: result = rs.constant() ? konst(rs.value ^ imm) : fresh(); break;
        case MIPS_SLTI:
            use(rs, CODE_USE_COMPARED);
            result = rs.constant() ? konst((int32_t)rs.value < (int32_t)imm) : fresh();
            break;
        case MIPS_SLTIU:
            use(rs, CODE_USE_COMPARED);
            result = rs.constant() ? konst(rs.value < imm) : fresh();
            break;
        case MIPS_ADD:
        case MIPS_ADDU:
            if (is_zero(rt) || is_zero(rs)) {
                result = is_zero(rt) ? rs : rt; // a move keeps the value it moves
            } else {
                use(rs, CODE_USE_ADDED);
                use(rt, CODE_USE_ADDED);
                result = add(rs, rt);
            }
            note(at, result, 0, false);
            break;
        case MIPS_SUB:
        case MIPS_SUBU:
            use(rs, CODE_USE_SUBTRACTED);
            use(rt, CODE_USE_SUBTRACTED);
            result = subtract(rs, rt);
            break;
        case MIPS_OR:
            if (rt.constant() && rt.value == 0) result = rs;
            else if (rs.constant() && rs.value == 0) result = rt;
            else result = both_constant(rs, rt, [](uint32_t a, uint32_t b) { return a | b; });
            break;
        case MIPS_AND: result = both_constant(rs, rt, [](uint32_t a, uint32_t b) { return a & b; }); break;
        case MIPS_XOR: result = both_constant(rs, rt, [](uint32_t a, uint32_t b) { return a ^ b; }); break;
        case MIPS_NOR: result = both_constant(rs, rt, [](uint32_t a, uint32_t b) { return ~(a | b); }); break;
        case MIPS_SLT:
            use(rs, CODE_USE_COMPARED);
            use(rt, CODE_USE_COMPARED);
            result = both_constant(rs, rt, [](uint32_t a, uint32_t b) { return (uint32_t)((int32_t)a < (int32_t)b); });
            break;
        case MIPS_SLTU:
            use(rs, CODE_USE_COMPARED);
            use(rt, CODE_USE_COMPARED);
            result = both_constant(rs, rt, [](uint32_t a, uint32_t b) { return (uint32_t)(a < b); });
            break;
        case MIPS_SLL: result = scaled(rt, 1u << in.shamt); break;
        case MIPS_SRL: result = rt.constant() ? konst(rt.value >> in.shamt) : fresh(); break;
        case MIPS_SRA: result = rt.constant() ? konst((uint32_t)((int32_t)rt.value >> in.shamt)) : fresh(); break;
        case MIPS_SLLV: result = both_constant(rt, rs, [](uint32_t a, uint32_t b) { return a << (b & 31); }); break;
        case MIPS_SRLV: result = both_constant(rt, rs, [](uint32_t a, uint32_t b) { return a >> (b & 31); }); break;
        case MIPS_SRAV:
            result = both_constant(rt, rs, [](uint32_t a, uint32_t b) { return (uint32_t)((int32_t)a >> (b & 31)); });
            break;
        case MIPS_MULT:
        case MIPS_MULTU:
            // An index times a record size is the usual way to a record; the high word is not
            // an address.
            if (rs.constant() && !rt.two) r[lo_reg] = scaled(rt, rs.value);
            else if (rt.constant() && !rs.two) r[lo_reg] = scaled(rs, rt.value);
            else r[lo_reg] = fresh();
            r[hi_reg] = fresh();
            return true;
        case MIPS_DIV:
        case MIPS_DIVU:
            r[lo_reg] = fresh();
            r[hi_reg] = fresh();
            return true;
        case MIPS_MTHI: r[hi_reg] = rs; return true;
        case MIPS_MTLO: r[lo_reg] = rs; return true;
        case MIPS_MFHI: result = r[hi_reg]; break;
        case MIPS_MFLO: result = r[lo_reg]; break;
        default:
            computed = mips_is_load(in.op);
            if (mips_is_load(in.op) || mips_is_store(in.op)) {
                size_t before = out.refs.size();
                if (!access(at, in, rs, &result)) return false;
                // A value chosen by a branch before the store is two stores, in the order the
                // paths that met gave them.
                if (mips_is_store(in.op) && out.refs.size() > before && (rt.constant() || rt.two)) {
                    out.refs.back().stored_known = true;
                    out.refs.back().stored = rt.value;
                    if (rt.two) {
                        out.refs.push_back(out.refs.back());
                        out.refs.back().stored = rt.other;
                    }
                } else if (mips_is_store(in.op) && out.refs.size() > before) {
                    // A word of a constant address with a constant added (a base the game
                    // keeps in a variable): where it was loaded from.
                    const code_table_ref* load = load_of(reg_value{0, rt.scale, rt.unknown, 0, false});
                    if (load && !load->stride && !load->store) {
                        out.refs.back().stored_from = load->address;
                        out.refs.back().stored = rt.value;
                    }
                }
            }
            break;
        }
        int d = mips_destination(in);
        if (d != MIPS_NO_REGISTER && d != MIPS_HI_LO) r[d] = computed ? result : fresh();
        return true;
    }

    bool step(uint32_t at, path_state s) {
        uint32_t word = 0;
        if (!word_at(at, &word)) return false;
        mips_insn in = mips_decode(word);
        if (!mips_is_branch(in.op) && !mips_is_jump(in.op)) {
            if (!execute(at, in, s)) return false;
            arrive(at + 4, s);
            return true;
        }
        // The delay slot runs before the branch or jump takes effect (its register was read
        // before, which does not matter here: no condition is evaluated).
        uint32_t slot_word = 0;
        if (!word_at(at + 4, &slot_word)) return false;
        mips_insn slot = mips_decode(slot_word);
        if (mips_is_branch(slot.op) || mips_is_jump(slot.op))
            return fail("the %s at 0x%08X sits in the delay slot of the %s at 0x%08X", mips_op_name(slot.op), at + 4,
                        mips_op_name(in.op), at);
        const reg_value jump_register = s.r[in.rs];
        if (!execute(at + 4, slot, s)) return false;
        uint32_t after = at + 8;
        switch (in.op) {
        case MIPS_J: {
            uint32_t target = (after & 0xF0000000) | in.target << 2;
            if (target > at) arrive(target, s);
            return true;
        }
        case MIPS_JR:
            if (in.rs == MIPS_RA) return true;
            return fail("cannot follow the jump through $%s at 0x%08X%s", register_names[in.rs], at,
                        jump_register.constant() ? "" : " (a value the code does not hold)");
        case MIPS_JAL:
        case MIPS_JALR:
        case MIPS_BLTZAL:
        case MIPS_BGEZAL:
            note_call(at, in, jump_register, s);
            call(s);
            arrive(after, s);
            return true;
        default: {
            uint32_t target = at + 4 + ((uint32_t)in.imm << 2);
            arrive(after, s);
            if (target > at) arrive(target, s);
            return true;
        }
        }
    }

    bool run(uint32_t entry) {
        path_state start;
        for (int i = 1; i < registers; i++) start.r[i] = fresh();
        start.r[0] = konst(0);
        start.r[MIPS_GP] = konst(exe.gp);
        pending.emplace(entry, start);
        for (uint32_t steps = 0; !pending.empty(); steps++) {
            if (steps == most_steps)
                return fail("the code from 0x%08X runs on past %u instructions", entry, most_steps);
            auto first = pending.begin();
            uint32_t at = first->first;
            path_state s = first->second;
            pending.erase(first);
            if (!step(at, s)) return false;
        }
        return true;
    }
};

} // namespace

bool code_follow(const boot_executable& exe, uint32_t entry, code_follow_result* out) {
    out->refs.clear();
    out->calls.clear();
    out->failure[0] = 0;
    follower f{exe, *out, {}, {}, 1, false};
    return f.run(entry);
}
