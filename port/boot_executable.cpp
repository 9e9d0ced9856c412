// Reads the disc's boot executable the console's way: SYSTEM.CNF, its BOOT line, the PS-X EXE.
#include "port/boot_executable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/bytes.h"
#include "runtime/psyq/libcd.h"

namespace {

// Goes from a fixed file name to a loaded program: SYSTEM.CNF is looked up and read, its BOOT line
// gives a path, and that file's header is checked before its body is read. File positions come
// from CdSearchFile, while contents are copied out of raw sectors by disc_data_read. A step that
// fails ends the read with a message in one shared buffer. Once loaded, boot_executable_at answers
// from memory without touching the disc.
constexpr uint32_t sector_data = 2048;
// 12 bytes of sync, 4 of header and two 4-byte subheader copies make 24.
constexpr uint32_t form1_data_offset = 24; // sync, header and the two subheader copies
constexpr uint32_t system_cnf_most = 16 * sector_data;

char failure[160];

// Formats into the shared buffer, cutting at 159 characters, and returns it so that a caller can
// fail in one statement.
__attribute__((format(printf, 1, 2))) const char* failed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(failure, sizeof failure, format, args);
    va_end(args);
    return failure;
}

// Finds a file by its disc path; its first sector and size in bytes.
enum find_result { FOUND, MISSING, NO_VOLUME };
// Writes lba and size only when it answers FOUND.
find_result find_file(const char* path, uint32_t* lba, uint32_t* size) {
    cd_file file;
    cd_file* found = CdSearchFile(&file, path);
    // The search has a failure value apart from null, which keeps an unreadable directory distinct
    // from an absent file.
    if (found == CD_SEARCH_FAILED) return NO_VOLUME;
    if (!found) return MISSING;
    const uint8_t msf[3] = {file.minute, file.second, file.sector};
    *lba = cd_msf_to_sector(msf);
    *size = file.size;
    return FOUND;
}

// The BOOT line's file as a disc path: "cdrom:" and leading backslashes dropped, the name up to
// the first blank, ";1" added without a version. False without a BOOT line or a name that fits.
bool boot_path(const char* text, char* path, size_t capacity) {
    for (const char* line = text; line && *line; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : nullptr) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (strncasecmp(p, "BOOT", 4) != 0) continue;
        p += 4;
        while (*p == ' ' || *p == '\t') p++;
        // Requiring the equals sign here passes over longer keys: "BOOT2 = x" stops at the 2 and
        // the next line is tried.
        if (*p != '=') continue;
        p++;
        while (*p == ' ' || *p == '\t') p++;
        if (strncasecmp(p, "cdrom:", 6) == 0) p += 6;
        while (*p == '\\') p++;
        // Arguments after a blank are left out: "BOOT = cdrom:TEST.EXE abc" gives "\TEST.EXE;1".
        size_t n = strcspn(p, " \t\r\n");
        if (n == 0) return false;
        bool versioned = memchr(p, ';', n) != nullptr;
        int written = snprintf(path, capacity, "\\%.*s%s", (int)n, p, versioned ? "" : ";1");
        // snprintf returns the length it needed, so a result of capacity or more means the path
        // was cut.
        return written > 0 && (size_t)written < capacity;
    }
    return false;
}

} // namespace

// Each sector yields up to 2048 bytes: 3000 bytes take 2048 from lba and 952 from the next. Zero
// bytes read nothing and succeed. After a failure, out may already hold the earlier sectors.
bool disc_data_read(uint32_t lba, uint8_t* out, uint32_t bytes) {
    static uint8_t raw[CD_RAW_SECTOR];
    for (uint32_t done = 0; done < bytes; done += sector_data, lba++) {
        if (!cd_read_raw(lba, raw)) return false;
        uint32_t n = bytes - done < sector_data ? bytes - done : sector_data;
        memcpy(out + done, raw + form1_data_offset, n);
    }
    return true;
}

// Fields are filled as the steps succeed, so out is complete only when this returns nullptr.
const char* boot_executable_read(boot_executable* out) {
    uint32_t lba, size;
    switch (find_file("\\SYSTEM.CNF;1", &lba, &size)) {
    case NO_VOLUME: return failed("the disc has no ISO 9660 volume, or its directory cannot be read");
    case MISSING: return failed("no SYSTEM.CNF on the disc");
    case FOUND: break;
    }
    // One byte more than the most that is read, for the zero that boot_path's string functions
    // stop at. A longer file is read only up to that limit.
    static char text[system_cnf_most + 1];
    uint32_t length = size < system_cnf_most ? size : system_cnf_most;
    if (!disc_data_read(lba, (uint8_t*)text, length)) return failed("SYSTEM.CNF: a sector from %u cannot be read", lba);
    text[length] = '\0';
    if (!boot_path(text, out->path, sizeof out->path)) return failed("SYSTEM.CNF has no BOOT line naming a file");
    switch (find_file(out->path, &lba, &size)) {
    case NO_VOLUME: return failed("%s: the disc's directory cannot be read", out->path);
    case MISSING: return failed("SYSTEM.CNF's BOOT line names %s, which is not on the disc", out->path);
    case FOUND: break;
    }
    uint8_t header[PSX_EXE_HEADER];
    // Also keeps the later subtractions of the header's size from wrapping below zero.
    if (size < PSX_EXE_HEADER)
        return failed("%s: %u bytes are shorter than a PS-X EXE header", out->path, size);
    if (!disc_data_read(lba, header, PSX_EXE_HEADER)) return failed("%s: sector %u cannot be read", out->path, lba);
    if (memcmp(header, "PS-X EXE", 8) != 0) return failed("%s is not a PS-X EXE (no \"PS-X EXE\" at its start)", out->path);
    out->pc = le32(header + PSX_EXE_PC);
    out->gp = le32(header + PSX_EXE_GP);
    out->address = le32(header + PSX_EXE_ADDRESS);
    out->size = le32(header + PSX_EXE_SIZE);
    if (out->size > size - PSX_EXE_HEADER)
        return failed("%s: its size field (%u bytes) runs past the file (%u bytes after the header)", out->path,
                      out->size, size - PSX_EXE_HEADER);
    // The address is checked first, so the room above it cannot wrap. Comparing the size with that
    // room avoids a sum that could overflow: at 0x801FF000, at most 0x1000 bytes fit.
    if (out->address < CONSOLE_RAM_START || out->address >= CONSOLE_RAM_END ||
        out->size > CONSOLE_RAM_END - out->address)
        return failed("%s: its load address 0x%08X and size %u run outside the console's 2 MB of RAM", out->path,
                      out->address, out->size);
    // The buffer gets its full size before the read, which writes straight into it.
    out->bytes.assign(out->size, 0);
    // The body starts at the file's second sector: the header is one whole sector.
    if (!disc_data_read(lba + PSX_EXE_HEADER / sector_data, out->bytes.data(), out->size))
        return failed("%s: a sector from %u cannot be read", out->path, lba + 1);
    return nullptr;
}

const uint8_t* boot_executable_at(const boot_executable& exe, uint32_t address, uint32_t size) {
    // Compares offsets instead of end addresses, so a large size cannot wrap. With 0x1000 bytes at
    // 0x80010000, address 0x80010FFC has 4 left: size 4 passes and size 8 gives nullptr. Size 0
    // exactly at the end passes, with a pointer that must not be read.
    if (address < exe.address || address - exe.address > exe.size || size > exe.size - (address - exe.address))
        return nullptr;
    return exe.bytes.data() + (address - exe.address);
}
