// The import items' shared checks.
#include "src/main/import_checks.h"

#include <algorithm>
#include <cstdarg>

// Helpers for checking imported data: a linear symbol lookup that ends in port_fatal when no name
// matches, a condition marker, a zero test and a failure formatter.
const game_symbol& symbol_named(const char* name) {
    for (uint32_t i = 0; i < game_symbol_count; i++)
        if (!strcmp(game_symbols[i].name, name)) return game_symbols[i];
    port_fatal("game data: %s is not a data symbol of config/symbol_addrs.txt", name);
}

void condition_named(uint32_t flag, bool named[FLAGS_CONDITIONS]) {
    // Flag 28677 splits into group 56 and index 5; the range test keeps the write inside the
    // array.
    if (flag >> 9 == CONDITION_FLAG_GROUP && (flag & 0x1FF) < FLAGS_CONDITIONS) named[flag & 0x1FF] = true;
}

bool all_zero(const uint8_t* bytes, uint32_t size) {
    // An empty range counts as all zero.
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

bool check_failure(char* failure, size_t failure_size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(failure, failure_size, format, args);
    va_end(args);
    return false;
}
