// The disc's boot executable found the console's way: the forms of SYSTEM.CNF's BOOT line and
// the PS-X EXE header's words, read from a synthetic disc in the test process.
#include <gtest/gtest.h>

#include <string>

#include "port/boot_executable.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

TEST(BootExecutable, TheBootLineInItsForms) {
    // Each row is a SYSTEM.CNF text and the path expected from it. The three ways of writing the
    // name, with one backslash, two or none, all give \TEST.EXE;1, so the reader supplies a
    // missing backslash and a missing version.
    struct {
        const char* shows;
        std::string system_cnf;
        std::string path; // empty: no BOOT line naming a file
    } cases[] = {
        {"the usual line", "BOOT = cdrom:\\TEST.EXE;1\r\nTCB = 4\r\n", "\\TEST.EXE;1"},
        {"lower case, no backslash, no version", "tcb=4\nboot=cdrom:TEST.EXE\n", "\\TEST.EXE;1"},
        {"tabs and an argument after the name", "BOOT\t=\tcdrom:\\\\TEST.EXE;1 arg\n", "\\TEST.EXE;1"},
        {"a longer key is another key", "BOOT2 = cdrom:\\TEST.EXE;1\n", ""},
        {"a BOOT line without a name", "BOOT = \r\n", ""},
        {"no line end at the end", "BOOT = cdrom:\\TEST.EXE;1", "\\TEST.EXE;1"},
    };
    for (const auto& c : cases) {
        game_disc_recipe recipe;
        recipe.system_cnf = c.system_cnf;
        // The four bytes lie at the start of the body, so the last of them is found at
        // exe.bytes[3] below.
        recipe.exe_plants.push_back({0x80010000, {1, 2, 3, 4}});
        game_disc disc = game_disc_build_bootable(recipe);
        game_disc_insert(disc);
        boot_executable exe;
        const char* failure = boot_executable_read(&exe);
        if (c.path.empty()) {
            EXPECT_STREQ(failure, "SYSTEM.CNF has no BOOT line naming a file") << c.shows;
        } else {
            // The message is built just when the check fails, and then failure is not null, so
            // streaming it is valid.
            EXPECT_EQ(failure, nullptr) << c.shows << ": " << failure;
            EXPECT_EQ(std::string(exe.path), c.path) << c.shows;
            EXPECT_EQ(exe.address, 0x80010000u) << c.shows;
            EXPECT_EQ(exe.size, recipe.exe_size) << c.shows;
            EXPECT_EQ(exe.pc, 0x80010000u) << c.shows;
            // An assertion and not an expectation, since the next line indexes the bytes.
            ASSERT_EQ(exe.bytes.size(), recipe.exe_size) << c.shows;
            EXPECT_EQ(exe.bytes[3], 4) << c.shows << ": the body follows the 2,048-byte header";
        }
        game_disc_eject();
    }
}

// The body covers 0x80010000 up to, but not including, 0x80010010. In the wrapping case 0x80010008
// + 0xFFFFFFFC comes to 0x80010004 in 32 bits, which lies inside the body, so comparing the end
// address alone would accept it.
TEST(BootExecutable, BytesByConsoleAddressOnlyWhereTheExecutableCoversThem) {
    boot_executable exe{};
    exe.address = 0x80010000;
    exe.size = 16;
    exe.bytes.assign(16, 7);
    struct {
        const char* shows;
        uint32_t address, size;
        bool covered;
    } cases[] = {
        {"the whole body", 0x80010000, 16, true},
        {"the last byte", 0x8001000F, 1, true},
        {"nothing at the end", 0x80010010, 0, true},
        {"one byte past the end", 0x8001000F, 2, false},
        {"before the start", 0x8000FFFF, 1, false},
        {"a size that wraps", 0x80010008, 0xFFFFFFFC, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boot_executable_at(exe, c.address, c.size) != nullptr, c.covered) << c.shows;
}

}} // namespace
