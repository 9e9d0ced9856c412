/* What every translation unit of the compiled images shares: the console's integer types and
   the mark that places a record at the address config/symbol_addrs.txt gives it. */
#ifndef CONSOLE_H
#define CONSOLE_H
#include <stddef.h>
#include <stdint.h>

/* A record in its own section, which the linker script puts at the record's console address.
   Declarations carry the mark as well as the definition, so that no variant reaches a pinned
   record through $gp (it lies outside the small-data window). */
#define PINNED(name) __attribute__((section(".pinned." #name)))

/* A routine in its own section, which an overlay's linker script puts at the address other code
   calls it by; its callers call it there, never a copy inlined into them. */
#define PINNED_CODE(name) __attribute__((section(".text.pinned." #name), noinline))

#define COUNT_OF(array) (sizeof(array) / sizeof((array)[0]))

#endif
