// The arena's address conversions at their boundaries, and the fatal texts of bad input.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"

namespace { namespace QLM_UNIT {

// Checks the arithmetic that turns arena pointers into 32-bit addresses, BIOS pointers and word
// tags, and back. The arena runs from 0x80082CB0 up to, but not including, 0x804AB800, so the
// tables probe the last valid value and the first invalid one on each side. Conversions that must
// succeed run in the test process, while fatal ones and the power-on bytes run in child processes,
// because the first end the process and the second would change the arena for later tests.
uint8_t* arena_end() { return port_arena_base() + ARENA_SIZE; }

TEST(Arena, PointerToAddressAtTheBoundaries) {
    struct row {
        const char* shows;
        const void* pointer;
        uint32_t address;
    } rows[] = {
        {"none gives 0", nullptr, 0},
        {"the first byte", port_arena_base(), 0x80082CB0},
        {"the heap", port_arena_base() + (ARENA_HEAP - ARENA_PS1_START), 0x800AB800},
        {"one past the last byte", arena_end(), 0x804AB800},
    };
    for (const auto& r : rows) EXPECT_EQ(PTR_TO_S32(r.pointer), r.address) << r.shows;
}

// The two directions differ at the end: PTR_TO_S32 accepts the one-past-the-end pointer and gives
// 0x804AB800, but S32_TO_PTR refuses that address, so the highest address tried here is the last
// byte.
TEST(Arena, AddressToPointerAtTheBoundaries) {
    EXPECT_EQ(S32_TO_PTR(0), nullptr);
    EXPECT_EQ(S32_TO_PTR(0x80082CB0), port_arena_base());
    EXPECT_EQ(S32_TO_PTR(0x804AB7FF), arena_end() - 1);
}

// A bad range gives null here instead of ending the process. The end of the access decides:
// 0x804AB7FE + 2 is exactly 0x804AB800 and passes, while 0x804AB7FE + 4 is 0x804AB802 and fails.
TEST(Arena, Ps1PointerRefusesAccessesPastTheEnd) {
    struct row {
        const char* shows;
        uint32_t address, size;
        bool found;
    } rows[] = {
        {"4 bytes reaching past the end", 0x804AB7FE, 4, false},
        {"2 bytes ending at the end", 0x804AB7FE, 2, true},
        {"below the arena and no symbol", 0x80082CAF, 1, false},
        {"a large block inside", 0x80082CB0, ARENA_SIZE, true},
        {"a large block one byte too long", 0x80082CB0, ARENA_SIZE + 1, false},
        {"the first byte after", 0x804AB800, 1, false},
    };
    for (const auto& r : rows) EXPECT_EQ(port_ps1_ptr(r.address, r.size) != nullptr, r.found) << r.shows;
}

TEST(Arena, ContainsChecksPointerAndLength) {
    EXPECT_TRUE(port_arena_contains(port_arena_base(), ARENA_SIZE));
    EXPECT_FALSE(port_arena_contains(port_arena_base() + 1, ARENA_SIZE));
    EXPECT_TRUE(port_arena_contains(arena_end(), 0));
    EXPECT_FALSE(port_arena_contains(port_arena_base() - 1, 1));
    // Adding SIZE_MAX to the base would wrap round to one byte below it, so a check that compared
    // only the sum with the end would accept this length.
    EXPECT_FALSE(port_arena_contains(port_arena_base(), SIZE_MAX));
}

TEST(Arena, BiosRegionHoldsTheIdentifier) {
    port_arena_init();
    EXPECT_STREQ((const char*)BIOS_PTR(0x1FC0012C), "PC-PORT-M1");
    EXPECT_EQ(BIOS_PTR(0x1FC00FFF), (uint8_t*)BIOS_PTR(0x1FC00000) + 0xFFF);
}

TEST(Arena, TagIsTheWordIndexInTheWindow) {
    overlay_snapshot();
    uint8_t* start = port_tag_window_start();
    EXPECT_EQ(PTR_TO_U32(start), 0u);
    // Tags count words, not bytes: 4000 bytes past the window's start is word 1000.
    EXPECT_EQ(PTR_TO_U32(start + 4 * 1000), 1000u);
    EXPECT_EQ(PTR_TO_U32(port_arena_base()), (uint32_t)((port_arena_base() - start) / 4));
}

using ArenaDeathTest = ::testing::Test;

// Each message is a regular expression matched against the child's stderr, hence the escaped
// brackets. The too-long window is a boundary as well: 0x3FFFFFC bytes are 0xFFFFFF words, the
// largest 24-bit value, and that length is already refused.
TEST(ArenaDeathTest, BadConversionsAreFatalWithTheirTexts) {
    struct row {
        const char* shows;
        void (*convert)();
        const char* message;
    } rows[] = {
        {"a pointer one byte past the end", [] { PTR_TO_S32(arena_end() + 1); }, "PTR_TO_S32\\(0x[0-9a-f]+\\): not an arena pointer"},
        {"an address at the end", [] { S32_TO_PTR(0x804AB800); }, "S32_TO_PTR\\(0x804AB800\\): not an arena address"},
        {"an address below the arena", [] { S32_TO_PTR(0x80082CAF); }, "S32_TO_PTR\\(0x80082CAF\\): not an arena address"},
        {"the end of the BIOS region", [] { BIOS_PTR(0x1FC01000); },
         "BIOS_PTR\\(0x1FC01000\\): outside the stand-in BIOS region \\(0x1FC00000..0x1FC01000\\)"},
        {"a pointer two bytes into a word", [] { overlay_snapshot(); PTR_TO_U32(port_arena_base() + 2); },
         "not word-aligned \\(an ordering-table entry or a primitive always is\\)"},
        {"a pointer outside the window", [] { overlay_snapshot(); PTR_TO_U32(port_tag_window_start() - 4); },
         "not in the tag window"},
        {"a window longer than a 24-bit tag reaches", [] { port_tag_window_set(port_arena_base(), port_arena_base() + 0x3FFFFFC); },
         "does not fit a 24-bit ordering-table tag of words"},
        {"a window that runs backwards", [] { port_tag_window_set(port_arena_base() + 4, port_arena_base()); },
         "does not fit a 24-bit ordering-table tag"},
    };
    for (const auto& r : rows)
        EXPECT_EXIT(r.convert(), ::testing::ExitedWithCode(1), std::string("port: fatal: .*") + r.message) << r.shows;
}

// The power-on content lives for the whole process, so each case runs in a child: the exit
// status names the first step that went wrong (0: none).
int power_on_round_trip() {
    const uint8_t picture[] = {0x10, 0, 0, 0, 2, 0, 0, 0};
    uint8_t* at = port_arena_base() + (ARENA_TIER2_SLOT - ARENA_PS1_START);
    port_arena_set_power_on(ARENA_TIER2_SLOT, picture, sizeof picture);
    // No clear has happened yet, so this shows that setting the power-on bytes also writes them
    // into the arena at once.
    if (memcmp(at, picture, sizeof picture) != 0) return 1;
    if (port_arena_power_on_differences() != 0 || !port_arena_has_power_on_bytes()) return 2;
    at[0] = 0;                   // a power-on byte changed
    port_arena_base()[7] = 1;    // a zero byte changed
    at[sizeof picture] = 3;      // the first byte past the picture
    // The count is of single bytes over the arena, not only inside the picture: one from the
    // picture, one near the base and one just after the picture make 3.
    if (port_arena_power_on_differences() != 3) return 3;
    port_arena_clear();
    // A clear must put the picture back and also zero the two bytes changed outside it, or the
    // count would not return to 0.
    if (memcmp(at, picture, sizeof picture) != 0 || port_arena_power_on_differences() != 0) return 4;
    return 0;
}

// The child's exit status carries the number of the failed step. The two refused ranges miss by
// little: four bytes from 0x804AB7FE pass the end by two, and 0x80082CAF is one byte below the
// start.
TEST(ArenaDeathTest, PowerOnBytesComeBackAtEveryClear) {
    EXPECT_EXIT(exit(power_on_round_trip()), testing::ExitedWithCode(0), "");
    const uint8_t four[4] = {};
    EXPECT_EXIT(port_arena_set_power_on(0x804AB7FE, four, 4), testing::ExitedWithCode(1),
                "arena: power-on bytes 0x804AB7FE \\(4 bytes\\) are outside the arena");
    EXPECT_EXIT(port_arena_set_power_on(0x80082CAF, four, 4), testing::ExitedWithCode(1),
                "arena: power-on bytes 0x80082CAF \\(4 bytes\\) are outside the arena");
}

}} // namespace
