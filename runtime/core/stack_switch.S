// x86-64 (System V) stack switching for fibers and the game stack: the context switch, a
// fiber's first frame, and a call on another stack. Not the save-state resume (stack_resume.S).
//
// A suspended context is this frame, from its saved stack pointer upwards:
//   +0  MXCSR (4 bytes), x87 control word (2 bytes), 2 bytes unused
//   +8  r15, r14, r13, r12, rbx, rbp (8 bytes each)
//   +56 return address
// Only what the calling convention makes the callee keep is saved; vector and other
// caller-saved registers are the caller's business.

        .text

// void port_stack_switch(uint64_t* save_sp, uint64_t target_sp)
// Suspends the running context into *save_sp and continues the one saved at target_sp.
        .globl  port_stack_switch
        .type   port_stack_switch, @function
port_stack_switch:
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        stmxcsr (%rsp)
        fnstcw  4(%rsp)
        movq    %rsp, (%rdi)
        movq    %rsi, %rsp
        ldmxcsr (%rsp)
        fldcw   4(%rsp)
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .size   port_stack_switch, .-port_stack_switch

// The first return address of a new fiber. The switch into it popped six zero registers;
// the stack is re-aligned to 16 bytes and the fiber's body runs (it never returns).
        .globl  port_fiber_trampoline
        .type   port_fiber_trampoline, @function
port_fiber_trampoline:
        xorl    %ebp, %ebp
        andq    $-16, %rsp
        call    port_fiber_run_entry
        ud2
        .size   port_fiber_trampoline, .-port_fiber_trampoline

// [[noreturn]] void port_stack_call(void* stack_pointer, void (*function)())
// Moves to another stack (frame pointer 0, so unwinders stop there) and calls function,
// which must not return.
        .globl  port_stack_call
        .type   port_stack_call, @function
port_stack_call:
        movq    %rdi, %rsp
        andq    $-16, %rsp
        xorl    %ebp, %ebp
        call    *%rsi
        ud2
        .size   port_stack_call, .-port_stack_call

        .section .note.GNU-stack,"",@progbits
