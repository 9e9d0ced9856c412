// Fibers on the one thread: the table of 65 contexts, their static stacks, switching,
// exit, preemption at the end of a tick, and their save-state blocks.
#include "runtime/core/fibers.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/sanitizer.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"

#if defined(QLM_ADDRESS_SANITIZER)
#include <pthread.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The first frame in numbers: the zeroed range runs from 261824 to 262080 and holds both the stack
// pointer at 262008 and the return address at 262064. The gap between those two is 56 bytes, one
// 8-byte word of control words plus six 8-byte registers, so the return address is the last word
// of a 64-byte switch frame.
enum : uint32_t {
    FIBER_SLOTS = PORT_FIBER_MAX + 1,
    // A new fiber's first frame: 256 zeroed bytes near the top, the saved stack pointer and
    // the return address into the trampoline inside them.
    FIRST_FRAME_ZEROED = 261824,
    FIRST_FRAME_ZEROED_SIZE = 256,
    FIRST_FRAME_SP = 262008,
    FIRST_FRAME_RETURN = 262064,
    SWITCH_FRAME_SIZE = 64, // control words, six registers, the return address
};

// The stack pointer is kept relative to the fiber's stack, but entry and user are raw addresses
// cast straight back on load, so they hold only where code and data lie at the same addresses.
struct fiber_entry_record { // one entry of the "fibers" block
    int64_t sp_offset;
    int64_t entry;
    int64_t user;
    int32_t alive;
    int32_t zero;
};
// Three 8-byte and two 4-byte fields leave no padding, so the block's bytes are fully determined.
static_assert(sizeof(fiber_entry_record) == 32);

// Slot n uses stack n - 1, because slot 0, the main fiber, has no stack here.
alignas(64) uint8_t fiber_stacks[PORT_FIBER_MAX][PORT_FIBER_STACK_SIZE];
port_fiber table[FIBER_SLOTS];
port_fiber* running = &table[0];
// One request at most: a later port_fiber_preempt replaces an earlier one.
port_fiber* pending;
uint64_t switches;

// The remainder test refuses a pointer into the middle of an entry, which the range test alone
// would let through.
bool in_table(const port_fiber* f) {
    return f >= table && f < table + FIBER_SLOTS && (size_t)((const char*)f - (const char*)table) % sizeof *f == 0;
}

// The main fiber always exists; a created one only while alive.
bool exists(const port_fiber* f) { return in_table(f) && (f == &table[0] || f->alive); }

void check_target(const port_fiber* f, const char* what) {
    if (!exists(f)) port_fatal("fiber: %s to a fiber that does not exist", what);
}

// All bookkeeping comes before the stack switch, since what follows it runs only once something
// switches back to this fiber. The target's saved pointer is used up here: a running fiber has 0.
void switch_to(port_fiber* target, const char* note) {
    port_fiber* from = running;
    switches++;
    if (port_trace) port_log("fiber: switch %u -> %u%s", from->id, target->id, note);
    running = target;
    uint64_t target_sp = target->saved_sp;
    target->saved_sp = 0;
    port_stack_switch(&from->saved_sp, target_sp);
}

// MXCSR fills the low 32 bits and the x87 control word starts at bit 32: the usual defaults 0x1F80
// and 0x037F give 0x0000037F00001F80.
uint64_t float_control_words() {
    uint32_t mxcsr = __builtin_ia32_stmxcsr();
    uint16_t x87;
    asm volatile("fnstcw %0" : "=m"(x87));
    return mxcsr | (uint64_t)x87 << 32;
}

// 0 means there is no suspended stack to store. A created fiber that has not run yet gives 262008.
int64_t sp_offset_of(const port_fiber* f) {
    if (f == running || !f->saved_sp || !f->stack) return 0;
    return (int64_t)(f->saved_sp - (uint64_t)(uintptr_t)f->stack);
}

// Both ids index the table after this check; -1 is allowed only for the pending one, where it
// means none.
void check_loaded_ids(state_stream* s, int32_t current, int32_t pending_id) {
    // Negative ids are refused too: they would index before the table.
    if (current < 0 || current > (int32_t)PORT_FIBER_MAX || pending_id < -1 || pending_id > (int32_t)PORT_FIBER_MAX)
        state_fail(s, "the fiber table is not this build's");
}

// A suspended fiber's stack from its saved stack pointer to its end, as "fiber%d".
void suspended_stack_block(state_stream* s, uint32_t slot, int64_t offset) {
    port_fiber& f = table[slot];
    // The negative test must come before the cast to unsigned. The sum makes sure that a whole
    // switch frame fits between the offset and the stack's end.
    if (!f.stack || offset < 0 || (uint64_t)offset + SWITCH_FRAME_SIZE > f.stack_size)
        state_fail(s, "fiber %u: its saved stack pointer is outside its stack", slot);
    char tag[16];
    snprintf(tag, sizeof tag, "fiber%u", slot);
    // The suspended frames may have marked parts of their stack for the address sanitizer, and the
    // block covers those bytes too.
    port_stack_unpoison(f.stack + offset, f.stack_size - (size_t)offset);
    state_block(s, tag, f.stack + offset, f.stack_size - (size_t)offset);
    // Changes nothing on a save; on a load the entry was rebuilt with 0, and this makes the fiber
    // resumable.
    f.saved_sp = (uint64_t)(uintptr_t)(f.stack + offset);
}

} // namespace

// Called by the trampoline on a new fiber's stack.
extern "C" [[noreturn]] void port_fiber_run_entry() {
    // switch_to set running before it changed stacks, so it already names the new fiber here.
    port_fiber* self = running;
    self->entry(self->user);
    port_fatal("fiber %u: its entry returned (a task ends with port_fiber_exit)", self->id);
}

extern "C" void port_fiber_trampoline();

port_fiber* port_fiber_create(port_fiber_entry entry, void* user) {
    uint32_t slot = 1;
    while (slot < FIBER_SLOTS && table[slot].alive) slot++;
    if (slot == FIBER_SLOTS) port_fatal("fiber: more than %d fibers alive (PORT_FIBER_MAX)", (int)PORT_FIBER_MAX);
    port_fiber& f = table[slot];
    f = port_fiber{};
    f.entry = entry;
    f.user = user;
    f.id = slot;
    f.alive = 1;
    f.stack = fiber_stacks[slot - 1];
    f.stack_size = PORT_FIBER_STACK_SIZE;
    port_stack_unpoison(f.stack, f.stack_size); // an earlier fiber's frames may have marked it
    // Registers restored by the first switch start as zero; the rest of the stack keeps whatever
    // an earlier fiber left.
    memset(f.stack + FIRST_FRAME_ZEROED, 0, FIRST_FRAME_ZEROED_SIZE);
    uint64_t trampoline = (uint64_t)(uintptr_t)port_fiber_trampoline;
    memcpy(f.stack + FIRST_FRAME_RETURN, &trampoline, 8);
    // The new fiber starts with its creator's rounding and exception settings.
    uint64_t words = float_control_words();
    memcpy(f.stack + FIRST_FRAME_SP, &words, 8);
    f.saved_sp = (uint64_t)(uintptr_t)(f.stack + FIRST_FRAME_SP);
    if (port_trace) port_log("fiber: create %u (entry %p)", slot, (void*)entry);
    return &f;
}

void port_fiber_switch(port_fiber* target) {
    check_target(target, "switch");
    // The running fiber's saved stack pointer is 0, so a switch to itself would load a null stack.
    if (target == running) return;
    switch_to(target, "");
}

void port_fiber_exit(port_fiber* target) {
    check_target(target, "exit");
    if (running == &table[0]) port_fatal("fiber: the main fiber cannot exit (game_main returns instead)");
    if (target == running) port_fatal("fiber: exit into the exiting fiber %u", target->id);
    if (port_trace) port_log("fiber: exit %u", running->id);
    running->alive = 0;
    // The slot can be reused at once, and a request left here would then preempt to an unrelated
    // new fiber.
    if (pending == running) pending = nullptr;
    switch_to(target, " (the first ends)");
    port_fatal("fiber: an exited fiber resumed");
}

// Null, the main fiber and a fiber already ended are ignored. The stack is simply abandoned:
// nothing on it is unwound and no destructors run.
void port_fiber_destroy(port_fiber* fiber) {
    if (!in_table(fiber) || fiber == &table[0] || !fiber->alive) return;
    if (fiber == running) port_fatal("fiber: destroy of the running fiber %u (port_fiber_exit ends it)", fiber->id);
    if (port_trace) port_log("fiber: destroy %u", fiber->id);
    if (pending == fiber) pending = nullptr;
    fiber->alive = 0;
    fiber->saved_sp = 0;
}

// Only records the request; the switch happens in port_fiber_run_pending.
void port_fiber_preempt(port_fiber* target) {
    check_target(target, "preempt");
    pending = target;
}

void port_fiber_run_pending() {
    port_fiber* target = pending;
    // Cleared before the switch, which returns only when this fiber is resumed; clearing it
    // afterwards could drop a newer request.
    pending = nullptr;
    if (!target || !exists(target) || target == running) return;
    switch_to(target, "");
}

port_fiber* port_fiber_main() { return &table[0]; }
port_fiber* port_fiber_self() { return running; }
int port_fiber_id(const port_fiber* fiber) { return (int)fiber->id; }
int port_fiber_on_task() { return running != &table[0]; }

// On the main fiber it returns 0 and leaves both outputs untouched.
int port_fiber_stack(uint8_t** start, size_t* size) {
    if (running == &table[0]) return 0;
    *start = running->stack;
    *size = running->stack_size;
    return 1;
}

// Until this is called the main fiber's offset is saved as 0, and its stack gets no block.
void port_fiber_set_main_stack(uint8_t* start, size_t size) {
    table[0].stack = start;
    table[0].stack_size = size;
}

// Changes the bookkeeping only: the processor is still on the fiber's stack on return, and 1 tells
// the caller that it was on one.
int port_fiber_leave() {
    if (running == &table[0]) return 0;
    if (port_trace) port_log("fiber: leaving fiber %u for the main thread's stack", running->id);
    running = &table[0];
    table[0].saved_sp = 0;
    return 1;
}

// Stacks and the switch count stay as they are; port_fiber_create rebuilds an entry when it takes
// the slot.
void port_fiber_reset() {
    for (uint32_t i = 1; i < FIBER_SLOTS; i++) {
        table[i].alive = 0;
        table[i].saved_sp = 0;
    }
    pending = nullptr;
    running = &table[0];
    table[0].saved_sp = 0;
}

uint64_t port_fiber_switches() { return switches; }

void port_stack_unpoison(void* start, size_t size) {
#if defined(QLM_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(start, size);
#else
    (void)start;
    (void)size;
#endif
}

#if defined(QLM_ADDRESS_SANITIZER)
namespace {

bool moving; // a move was announced and has not ended yet

// Asks about the calling thread once and keeps the answer, so the first call must come from the
// main thread.
void main_thread_stack(const uint8_t** bottom, size_t* size) {
    static void* base;
    static size_t length;
    if (!base) {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0 || pthread_attr_getstack(&attr, &base, &length) != 0)
            port_fatal("fiber: the main thread's stack cannot be found");
        pthread_attr_destroy(&attr);
    }
    *bottom = (const uint8_t*)base;
    *size = length;
}

} // namespace

// A null bottom stands for the main thread's stack.
void port_stack_move_begin(void** fake_stack, const uint8_t* bottom, size_t size) {
    if (!bottom) main_thread_stack(&bottom, &size);
    moving = true;
    __sanitizer_start_switch_fiber(fake_stack, bottom, size);
}

void port_stack_move_end(void* fake_stack) {
    if (!moving) return;
    moving = false;
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
}
#else
void port_stack_move_begin(void**, const uint8_t*, size_t) {}
void port_stack_move_end(void*) {}
#endif

// Saving and loading share this path: the records are filled from the live table, and on a load
// state_block replaces them with the stored ones.
void port_fiber_state(state_stream* s) {
    fiber_entry_record entries[FIBER_SLOTS] = {};
    for (uint32_t i = 0; i < FIBER_SLOTS; i++) {
        const port_fiber& f = table[i];
        entries[i] = {sp_offset_of(&f), (int64_t)(uintptr_t)f.entry, (int64_t)(uintptr_t)f.user,
                      i == 0 ? 1 : (int32_t)f.alive, 0};
    }
    int32_t current = (int32_t)running->id;
    int32_t pending_id = pending ? (int32_t)pending->id : -1;
    state_block(s, "fibers", entries, sizeof entries);
    state_block(s, "current", &current, 4);
    state_block(s, "pending", &pending_id, 4);
    // Entries are rebuilt with no saved stack pointer; the loop below restores it for each
    // suspended fiber along with its stack bytes.
    if (state_is_loading(s)) {
        check_loaded_ids(s, current, pending_id);
        for (uint32_t i = 1; i < FIBER_SLOTS; i++) {
            port_fiber& f = table[i];
            f = port_fiber{};
            f.alive = entries[i].alive != 0;
            f.id = i;
            f.entry = (port_fiber_entry)(uintptr_t)entries[i].entry;
            f.user = (void*)(uintptr_t)entries[i].user;
            f.stack = fiber_stacks[i - 1];
            f.stack_size = PORT_FIBER_STACK_SIZE;
        }
        table[0].saved_sp = 0;
        running = &table[current];
        pending = pending_id >= 0 ? &table[pending_id] : nullptr;
    }
    // Runs on loads as well, choosing slots by the records just read, so the blocks come in the
    // order they were saved. The current fiber has no stack block.
    for (uint32_t i = 0; i < FIBER_SLOTS; i++)
        if (entries[i].alive && (int32_t)i != current && entries[i].sp_offset != 0)
            suspended_stack_block(s, i, entries[i].sp_offset);
}
