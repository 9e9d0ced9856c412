// Fibers: execution contexts with stacks of their own on the one thread, switched only at
// explicit calls and at the end of a tick. Not the game stack itself (state_file.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct state_stream;

enum : uint32_t {
    PORT_FIBER_MAX = 64, // created fibers alive at once; slot 0 is the main fiber
    PORT_FIBER_STACK_SIZE = 262144,
};

using port_fiber_entry = void (*)(void* user);

// Slot i (1 to 64) always runs on static stack i - 1; slot 0's stack is the game stack
// once save states are on, else none.
struct port_fiber {
    uint64_t saved_sp; // where the context switch left the fiber's stack, or 0
    port_fiber_entry entry;
    void* user;
    uint8_t* stack;
    size_t stack_size;
    uint32_t alive;
    uint32_t id;
};

port_fiber* port_fiber_create(port_fiber_entry entry, void* user);
void port_fiber_switch(port_fiber* target);
[[noreturn]] void port_fiber_exit(port_fiber* target);
void port_fiber_destroy(port_fiber* fiber);
// Makes the target pending; the end of the next tick switches to it.
void port_fiber_preempt(port_fiber* target);
void port_fiber_run_pending();

port_fiber* port_fiber_main();
port_fiber* port_fiber_self();
int port_fiber_id(const port_fiber* fiber);
int port_fiber_on_task();
// 0 on the main fiber; else 1 with the running fiber's stack.
int port_fiber_stack(uint8_t** start, size_t* size);
void port_fiber_set_main_stack(uint8_t* start, size_t size);
// Before a long jump back to main: a created fiber that runs is left without a switch and
// the main fiber becomes the running one (1); 0 when the main fiber runs already.
int port_fiber_leave();
void port_fiber_reset();
void port_fiber_state(state_stream* s);
// Under the address sanitizer: clears the marks that frames left in a stack region, so a
// suspended or loaded stack can be copied whole (its frames lose their red zones).
void port_stack_unpoison(void* start, size_t size);
// Under the address sanitizer, the moves between the main thread's stack and the game stack
// (the start on the game stack, the long jumps of a reset or a state load back to main, the
// resume of a loaded state) are announced to it, so that it knows which stack the code runs
// on (else a call that does not return, on the game stack, makes it warn of false reports).
// Before the move: the stack that comes next (bottom none: the main thread's own) and, for a
// context that will be resumed, where its fake-stack record is kept (none: the stack left is
// not returned to). After the move, on the new stack: the record of the context that now
// runs again (none: a fresh start).
void port_stack_move_begin(void** fake_stack, const uint8_t* bottom, size_t size);
void port_stack_move_end(void* fake_stack);
// Switches performed since start.
uint64_t port_fiber_switches();

// The routines of stack_switch.S.
extern "C" void port_stack_switch(uint64_t* save_sp, uint64_t target_sp);
extern "C" [[noreturn]] void port_stack_call(void* stack_pointer, void (*function)());
