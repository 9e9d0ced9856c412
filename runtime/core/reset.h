// Reset to power-on: the check that the game's data and the arena are as at start-up, the
// jump back to main's reset point, and the reset itself.
#pragma once
#include <csetjmp>

// Set by main; a long jump with 1 means reset, with 2 a state load.
extern jmp_buf port_reset_point;
enum : int { RESET_JUMP_RESET = 1, RESET_JUMP_STATE_LOAD = 2 };

void port_reset_check(const char* label);
[[noreturn]] void port_reset_jump();
void port_reset();
