# The start-up the console jumps to: $gp from the linker's _gp (the PS-X EXE header's gp is 0),
# the stack at the top of RAM, both zero-filled ranges (__bss_start to __bss_end and
# __sbss_start to __sbss_end, which the image's linker script defines) cleared, then the game's
# entry.
    .section .text.start, "ax", @progbits
    .globl _start
    .ent _start
    .set noreorder
_start:
    lui $gp, %hi(_gp)
    addiu $gp, $gp, %lo(_gp)
    lui $sp, 0x801F
    ori $sp, $sp, 0xFFF0
    lui $a0, %hi(__bss_start)
    addiu $a0, $a0, %lo(__bss_start)
    lui $a1, %hi(__bss_end)
    jal clear
    addiu $a1, $a1, %lo(__bss_end)
    lui $a0, %hi(__sbss_start)
    addiu $a0, $a0, %lo(__sbss_start)
    lui $a1, %hi(__sbss_end)
    jal clear
    addiu $a1, $a1, %lo(__sbss_end)
    jal game_main
    nop
1:  b 1b
    nop
    .end _start

# Zeroes the words from $a0 up to $a1.
    .ent clear
clear:
    beq $a0, $a1, 2f
    nop
1:  sw $zero, 0($a0)
    addiu $a0, $a0, 4
    bne $a0, $a1, 1b
    nop
2:  jr $ra
    nop
    .end clear
