/* Calls as the last statement: by name (a jump with today's sibling calls) and through a
   module record's slot (a jump through a register). */
#include "idioms.h"

int32_t idiom_tail_call_j(int32_t x) { return idiom_tail_target(x + 1); }

void idiom_tail_call_register(int32_t x) { idiom_module.handler(x * 3); }
