/* The functions the idioms call: the callee that reads a table, the loops' condition, the
   targets of the tail calls and the module record whose slot one of them calls through. */
#include "idioms.h"

int32_t idiom_callee(int32_t i) { return idiom_callee_table[i].b - idiom_callee_table[i].c; }

int32_t idiom_more(int32_t i, int32_t n) { return i < n && idiom_sink != i; }

int32_t idiom_tail_target(int32_t x) { return x * x; }

void idiom_handler(int32_t x) { idiom_sink = x; }

struct idiom_module_record idiom_module = {1, idiom_handler};
