/* A function whose table is read by the function it calls. */
#include "idioms.h"

int32_t idiom_table_in_callee(int32_t i) { return idiom_callee(i) + idiom_callee(i + 1) * 2; }
