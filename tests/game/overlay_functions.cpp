/*
 * Holds a list of address and function pairs against the overlay current in a tier, first through
 * overlay_resolve, then against the overlay's own function table.
 */
#include "game/overlay_functions.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/core/overlay.h"

void expect_overlay_functions(uint32_t tier, const char* name, const overlay_function* list, size_t count) {
    const overlay_desc* d = overlay_current(tier);
    // Both ASSERTs leave this function at once, so a null d is not read; the calling test goes on.
    ASSERT_NE(d, nullptr);
    ASSERT_STREQ(d->name, name);
    std::set<uint32_t> seen;
    for (size_t i = 0; i < count; i++) {
        EXPECT_TRUE(seen.insert(list[i].address).second) << std::hex << list[i].address << " is listed twice";
        EXPECT_EQ(overlay_resolve(tier, list[i].address), list[i].function) << std::hex << list[i].address;
    }
    std::set<uint64_t> table;
    for (uint64_t i = 0; i < d->function_count; i++)
        EXPECT_TRUE(table.insert(d->functions[i].ps1_address).second) << "one address, one function";
    for (size_t i = 0; i < count; i++) EXPECT_EQ(table.count(list[i].address), 1u) << std::hex << list[i].address;
}
