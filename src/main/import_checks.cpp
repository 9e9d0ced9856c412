// The import items' shared checks.
#include "src/main/import_checks.h"

#include <algorithm>

const game_symbol& symbol_named(const char* name) {
    for (uint32_t i = 0; i < game_symbol_count; i++)
        if (!strcmp(game_symbols[i].name, name)) return game_symbols[i];
    port_fatal("game data: %s is not a data symbol of config/symbol_addrs.txt", name);
}

bool all_zero(const uint8_t* bytes, uint32_t size) {
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}
