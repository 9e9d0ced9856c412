// What the game's import items share: small checks of found bytes and the logging of a table
// the game holds itself whose disc copy differs. Not the items (src/main/game_import.cpp and
// each overlay's import file) nor the import (port/game_data.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/core/game_view.h"
#include "runtime/core/log.h"
#include "src/main/flags.h"

// Writes the failure as printf does and answers false: a check's refusal.
bool check_failure(char* failure, size_t failure_size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Whether every byte is 0.
bool all_zero(const uint8_t* bytes, uint32_t size);

// The data symbol of config/symbol_addrs.txt of that name; fatal when there is none.
const game_symbol& symbol_named(const char* name);

// The story flags whose index b names condition record b: flag ids (56 << 9) + b.
enum : uint32_t { CONDITION_FLAG_GROUP = 56 };
// Marks the condition record a story flag names: named[b] for a flag of the condition group
// whose index b a record's id byte can hold (below FLAGS_CONDITIONS); other flags name none.
void condition_named(uint32_t flag, bool named[FLAGS_CONDITIONS]);

// An item's bytes copied into a record of its exact size; false (with the failure) on any other size.
template <typename Record>
bool copy_exact(const uint8_t* bytes, uint32_t size, Record& record, char* failure, size_t failure_size) {
    if (size != sizeof record) {
        snprintf(failure, failure_size, "%u bytes, not %u", size, (unsigned)sizeof record);
        return false;
    }
    memcpy(&record, bytes, sizeof record);
    return true;
}

// A table the code holds is compiled in; the disc's copy only shows a disc that differs.
template <typename T>
void compare_given(const char* name, const uint8_t* disc, const T* here, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        T on_disc;
        memcpy(&on_disc, disc + i * sizeof(T), sizeof(T));
        if (on_disc != here[i])
            port_log("game data: %s: value %u is %lld on the disc, %lld here: the game keeps %lld", name, i,
                     (long long)on_disc, (long long)here[i], (long long)here[i]);
    }
}
