// The disc's boot executable as the console finds it: SYSTEM.CNF's BOOT line, the file it
// names and its PS-X EXE header, read synchronously from the disc image's sectors.
// Not what the game takes from it (port/game_data.h).
#pragma once
#include <cstdint>
#include <vector>

enum : uint32_t {
    PSX_EXE_HEADER = 2048,
    PSX_EXE_PC = 0x10,
    PSX_EXE_GP = 0x14,
    PSX_EXE_ADDRESS = 0x18,
    PSX_EXE_SIZE = 0x1C,
    CONSOLE_RAM_START = 0x80000000,
    CONSOLE_RAM_END = 0x80200000,
};

// The executable's body, read-only, addressed by console address.
struct boot_executable {
    char path[64]; // as searched, e.g. "\TEST.EXE;1"
    uint32_t pc, gp, address, size;
    std::vector<uint8_t> bytes; // size bytes loaded at address
};

// Finds SYSTEM.CNF, takes the file its BOOT line names (";1" added when the line has no
// version) and reads it; nullptr, or what failed (a text that lives until the next call).
const char* boot_executable_read(boot_executable* out);
// The bytes from address on, when the executable covers all size of them; else nullptr.
const uint8_t* boot_executable_at(const boot_executable& exe, uint32_t address, uint32_t size);

// Reads bytes from the user data of the disc's Form 1 sectors from lba on; false when a sector
// cannot be read.
bool disc_data_read(uint32_t lba, uint8_t* out, uint32_t bytes);
