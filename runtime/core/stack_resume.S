// x86-64 (System V) save-state resume: the point in the vsync tick where a state is taken
// and where a loaded state continues, the jump into it, and the raw stack copy.
// Not the fiber switch (stack_switch.S).
//
// The save point keeps the tick's callee-saved registers and floating-point control words
// on the stack, below the tick's frame, so the stack copy holds them: a loaded state puts
// them back exactly as a return from the save point would, whatever the compiler kept in
// them. The context record (40 bytes) is: frame pointer, resume address, shadow-stack
// pointer (0: shadow stacks are off in this build), stack pointer, zero.

        .text

// int port_savestate_point(void (*work)())
// Records the resume context in port_savestate_ctx, runs work (the state step) and returns
// 0; a state loaded later returns from here a second time, with 1.
        .globl  port_savestate_point
        .type   port_savestate_point, @function
port_savestate_point:
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp                // 16-byte aligned from here on
        stmxcsr (%rsp)
        fnstcw  4(%rsp)
        leaq    port_savestate_ctx(%rip), %rax
        movq    %rbp, 0(%rax)
        leaq    port_savestate_resume_point(%rip), %rcx
        movq    %rcx, 8(%rax)
        movq    $0, 16(%rax)
        movq    %rsp, 24(%rax)
        movq    $0, 32(%rax)
        call    *%rdi
        xorl    %eax, %eax
        jmp     1f
        .globl  port_savestate_resume_point
port_savestate_resume_point:
        movl    $1, %eax
1:      ldmxcsr (%rsp)
        fldcw   4(%rsp)
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .size   port_savestate_point, .-port_savestate_point

// [[noreturn]] void port_savestate_resume(const uint64_t ctx[5], uint64_t guard)
// Sets the thread's stack-protector guard (glibc keeps it at %fs:0x28) to the saved one, so
// the restored frames' guards hold, then continues at the saved resume point.
        .globl  port_savestate_resume
        .type   port_savestate_resume, @function
port_savestate_resume:
        movq    %rsi, %fs:0x28
        movq    0(%rdi), %rbp
        movq    24(%rdi), %rsp
        jmp     *8(%rdi)
        .size   port_savestate_resume, .-port_savestate_resume

// uint64_t port_stack_guard()
        .globl  port_stack_guard
        .type   port_stack_guard, @function
port_stack_guard:
        movq    %fs:0x28, %rax
        ret
        .size   port_stack_guard, .-port_stack_guard

// void port_stack_copy(void* to, const void* from, size_t size)
// A plain byte copy of live stack memory: out of sight of the address sanitizer, whose
// red zones between the frames' variables are part of what a state must copy.
        .globl  port_stack_copy
        .type   port_stack_copy, @function
port_stack_copy:
        movq    %rdx, %rcx
        rep movsb
        ret
        .size   port_stack_copy, .-port_stack_copy

        .section .note.GNU-stack,"",@progbits
