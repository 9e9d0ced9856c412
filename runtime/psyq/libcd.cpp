// The CD library's entry points over the drive model, and CdSearchFile's ISO 9660 walk.
#include "runtime/psyq/libcd.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"
#include "runtime/spu/spu_core.h"

namespace {

// Commands either run at once or are posted in cd_drive.pending, and reads are only started here.
// The sync calls then tick the vertical blank until the drive state shows completion, or merely
// poll it. Nearly all state is shared through cd_drive, so starting a read or posting a command
// replaces what was there before. The file search works apart from this, reading raw sectors
// directly and following a path from the root directory down.
constexpr uint32_t iso_sector = 2048;

// Callers may pass null. Otherwise eight bytes must be writable, of which only the first carries
// information.
void fill_result(uint8_t* result) {
    if (!result) return;
    memset(result, 0, 8);
    result[0] = cd_drive.status;
}

void trace_command(const char* name, uint8_t code, const uint8_t* param) {
    if (!psyq_tracing()) return;
    char bytes[64] = "";
    int n = cd_command_param_count(code);
    if (param && n > 0) {
        size_t at = (size_t)snprintf(bytes, sizeof bytes, " param");
        // Each parameter takes three characters after the six of the prefix, so 19 of them fill
        // the 64 bytes including the terminator.
        for (int i = 0; i < n; i++) at += (size_t)snprintf(bytes + at, sizeof bytes - at, " %02x", param[i]);
    }
    psyq_log("%s %02x%s", name, code, bytes);
}

// The command has run by the time the status is taken, and the answer is 1 whatever came of it.
int32_t control_now(const char* name, uint8_t code, const uint8_t* param, uint8_t* result) {
    trace_command(name, code, param);
    cd_command_run(code, param);
    fill_result(result);
    return 1;
}


// Kept as three outcomes because the caller answers null for a missing name but CD_SEARCH_FAILED
// for a bad read.
enum search_result { FOUND, NOT_FOUND, UNREADABLE };

// Looks for one component in the directory at extent/size; on a match extent, size and
// the record's name (for the last component) are replaced.
search_result search_directory(const char* path, const char* name, size_t length, bool directory, uint32_t* extent,
                               uint32_t* size, char* found_name) {
    static uint8_t raw[CD_RAW_SECTOR];
    // Rounds up, so 2049 bytes take two sectors; a size of zero reads nothing and ends as
    // NOT_FOUND.
    uint32_t sectors = (*size + iso_sector - 1) / iso_sector;
    for (uint32_t s = 0; s < sectors; s++) {
        if (!cd_read_raw(*extent + s, raw)) {
            PSYQ_TRACE("CdSearchFile %s: a directory sector cannot be read", path);
            return UNREADABLE;
        }
        // The user data of a raw mode 2 sector follows 12 sync, 4 header and 8 subheader bytes.
        const uint8_t* data = raw + 24;
        for (uint32_t at = 0; at + 33 <= iso_sector;) {
            uint32_t record = data[at], name_length = data[at + 32];
            // Records do not cross sectors, and a zero length marks the unused tail. The break
            // therefore leaves only this sector, and the search goes on with the next.
            if (record == 0 || record < name_length + 33 || at + record > iso_sector) break;
            bool is_dir = (data[at + 25] & 0x02) != 0;
            // The match is exact in case and length, so a version suffix such as ;1 on the disc
            // must be in the path as well.
            if (name_length == length && memcmp(data + at + 33, name, length) == 0 && is_dir == directory) {
                *extent = le32(data + at + 2);
                *size = le32(data + at + 10);
                // found_name has 16 bytes, so a longer name is cut to 15 and the terminator.
                size_t keep = name_length < 15 ? name_length : 15;
                memcpy(found_name, data + at + 33, keep);
                found_name[keep] = '\0';
                return FOUND;
            }
            at += record;
            // The last start let through is 2014, which leaves 34 bytes, the least that a record
            // with a one-byte name takes.
            if (at + 33 > iso_sector - 1) break;
        }
    }
    return NOT_FOUND;
}

} // namespace

// This and CdControlB both finish the command before returning and differ only in the name traced.
int32_t CdControl(uint8_t code, const uint8_t* param, uint8_t* result) { return control_now("CdControl", code, param, result); }
int32_t CdControlB(uint8_t code, const uint8_t* param, uint8_t* result) { return control_now("CdControlB", code, param, result); }

int32_t CdControlF(uint8_t code, const uint8_t* param) {
    trace_command("CdControlF", code, param);
    if (cd_drive.pending) PSYQ_TRACE("CdControlF: command %02x replaces the pending %02x", code, (unsigned)cd_drive.pending);
    // Cleared first so that no bytes of an earlier, longer command remain behind the new ones.
    memset(cd_drive.param, 0, sizeof cd_drive.param);
    if (param) memcpy(cd_drive.param, param, (size_t)cd_command_param_count(code));
    // Nonzero means a command is waiting, and cd_sync_wait watches this field.
    cd_drive.pending = code;
    return 1;
}

// Mode 0 waits and any other mode polls. The answer is 2 once nothing is pending and 0 before
// that.
int32_t cd_sync_wait(int32_t mode, uint8_t* result) {
    if (mode == 0)
        while (cd_drive.pending) vsync_tick();
    fill_result(result);
    return cd_drive.pending ? 0 : 2;
}

// Hands back the replaced handler so that the caller can restore it later.
cd_handler CdReadyCallback(cd_handler handler) {
    PSYQ_TRACE("CdReadyCallback %u", (uint32_t)(uintptr_t)handler);
    cd_handler previous = cd_drive.ready_handler;
    cd_drive.ready_handler = handler;
    return previous;
}

cd_handler CdSyncCallback(cd_handler handler) {
    PSYQ_TRACE("CdSyncCallback %u", (uint32_t)(uintptr_t)handler);
    cd_handler previous = cd_drive.sync_handler;
    cd_drive.sync_handler = handler;
    return previous;
}

int32_t CdInit() {
    PSYQ_TRACE("CdInit");
    spu_write_register(0x180, 0x3FFF);
    spu_write_register(0x182, 0x3FFF);
    spu_write_register(0x1B0, 0x3FFF);
    spu_write_register(0x1B2, 0x3FFF);
    spu_write_register(0x1AA, 0xC001);
    // Drops a posted command and both callbacks, so handlers must be installed again after this
    // call.
    cd_drive.pending = 0;
    cd_drive.kind = CD_IDLE;
    cd_drive.dma_state = 0;
    cd_drive.sync_handler = nullptr;
    cd_drive.ready_handler = nullptr;
    xa_flush(&cd_drive.xa, "CdInit");
    return 1;
}

int32_t CdSetDebug(int32_t level) {
    PSYQ_TRACE("CdSetDebug %d", level);
    return 0;
}

int32_t CdMix(const uint8_t* attenuation) {
    PSYQ_TRACE("CdMix %02x %02x %02x %02x", attenuation[0], attenuation[1], attenuation[2], attenuation[3]);
    memcpy(cd_drive.mix, attenuation, 4);
    return 1;
}

int32_t CdRead(int32_t sectors, uint32_t* destination, int32_t mode) {
    PSYQ_TRACE("CdRead %d sector(s) to %u mode %02x", sectors, (uint32_t)(uintptr_t)destination, (unsigned)(mode & 0xFF));
    // Refused before any drive state is touched, so a read already under way continues.
    if (sectors <= 0) return 0;
    cd_drive.mode = (uint8_t)mode;
    cd_read_start(CD_READ_TRANSFER);
    cd_drive.dma_left = sectors;
    cd_drive.dma_buf = reinterpret_cast<uint8_t*>(destination);
    // State 1 means the transfer is running. The destination must stay valid until cd_read_sync
    // stops reporting sectors left.
    cd_drive.dma_state = 1;
    return 1;
}

int32_t cd_read_sync(int32_t mode, uint8_t* result) {
    if (mode == 0)
        while (cd_drive.dma_state == 1) vsync_tick();
    fill_result(result);
    // While the transfer runs this is the number of sectors left, afterwards the final state.
    return cd_drive.dma_state == 1 ? cd_drive.dma_left : cd_drive.dma_state;
}

int32_t CdRead2(uint32_t mode) {
    PSYQ_TRACE("CdRead2 %lx", (unsigned long)mode);
    cd_drive.mode = (uint8_t)mode;
    // A command posted by CdControlF and not yet run is discarded in favour of the stream.
    cd_drive.pending = 0;
    cd_read_start(CD_READ_STREAM);
    return 1;
}

// Successive calls continue at the cursor. With 2048 bytes in view and the cursor at 2040, asking
// for 4 words copies 8 bytes, zeroes the other 8 and returns 1; the next call gets only zeros and
// returns 0.
int32_t cd_get_sector_words(uint32_t* destination, int32_t words) {
    uint32_t want = words > 0 ? (uint32_t)words * 4 : 0;
    uint32_t copied = 0;
    if (cd_drive.have_sector) {
        uint32_t left = cd_drive.view_len > cd_drive.cursor ? cd_drive.view_len - cd_drive.cursor : 0;
        copied = want < left ? want : left;
        memcpy(destination, cd_drive.raw + cd_drive.view_ofs + cd_drive.cursor, copied);
        cd_drive.cursor += copied;
    }
    memset(reinterpret_cast<uint8_t*>(destination) + copied, 0, want - copied);
    return cd_drive.have_sector && copied > 0 ? 1 : 0;
}

cd_file* CdSearchFile(cd_file* file, const char* path) {
    static uint8_t raw[CD_RAW_SECTOR];
    const uint8_t* pvd = raw + 24;
    // Sector 16 must hold the primary volume descriptor: type 1, the standard's identifier,
    // version 1.
    if (!cd_read_raw(16, raw) || pvd[0] != 1 || memcmp(pvd + 1, "CD001", 5) != 0 || pvd[6] != 1) {
        PSYQ_TRACE("CdSearchFile %s: no ISO 9660 volume", path);
        return CD_SEARCH_FAILED;
    }
    // The root directory's record starts at byte 156 of the descriptor, with its extent 2 bytes in
    // and its size 10 bytes in.
    uint32_t extent = le32(pvd + 158), size = le32(pvd + 166);
    char name[16] = "";
    const char* p = path;
    while (*p == '\\') p++;
    do {
        const char* end = strchr(p, '\\');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length == 0) {
            PSYQ_TRACE("CdSearchFile %s: an empty name", path);
            return nullptr;
        }
        // A component followed by a backslash must be a directory and the last one a file. Each
        // match replaces extent and size, which makes it the place searched next.
        switch (search_directory(path, p, length, end != nullptr, &extent, &size, name)) {
        case UNREADABLE: return CD_SEARCH_FAILED;
        case NOT_FOUND: PSYQ_TRACE("CdSearchFile %s: not found", path); return nullptr;
        case FOUND: break;
        }
        p = end ? end + 1 : nullptr;
    } while (p);
    uint8_t msf[3];
    cd_sector_to_msf(extent, msf);
    file->minute = msf[0];
    file->second = msf[1];
    file->sector = msf[2];
    file->size = size;
    memset(file->name, 0, sizeof file->name);
    memcpy(file->name, name, strlen(name));
    PSYQ_TRACE("CdSearchFile %s: sector %u, %u bytes", path, extent, size);
    return file;
}
