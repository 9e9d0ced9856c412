// The file cache's CD reader: one read at a time of whole sectors of a data file, located,
// switched to double speed and whole sectors, then taken sector by sector through the CD
// library's callbacks. A wrong sector or a disk error reads the file again from its first
// sector, without limit.
#include "runtime/cd/cd_drive.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/libcd.h"
#include "src/main/cdload.h"

GAME_DATA(main) cdload_reader_record cdload_reader = {
    CDLOAD_IDLE, 0, 0, 0, nullptr, nullptr, {}, 0, 0, nullptr, 0, cdload_busy, cdload_read,
};
GAME_BSS(main) uint8_t cdload_mode;
alignas(4) GAME_BSS(main) uint8_t cdload_sector_header[12];

namespace {

enum : uint8_t { CD_STATUS_DISK_ERROR = 5 };
enum : int32_t { HEADER_WORDS = 3, DATA_WORDS = CDLOAD_SECTOR_BYTES / 4 };

void cdload_sync_callback(uint8_t status, uint8_t* result);

// From the request's first sector, with the position of step one.
void start_from_first_sector() {
    cdload_reader.state = CDLOAD_LOCATING;
    cdload_reader.expected = cdload_reader.start;
    cdload_reader.remaining = cdload_reader.count;
    cdload_reader.write = cdload_reader.destination;
    CdSyncCallback(cdload_sync_callback);
    CdControlF(CD_CMD_SETLOC, cdload_reader.location);
}

// The last sector, or a wrong one: the pause's completion ends or restarts the read.
void stop_sectors() {
    CdReadyCallback(nullptr);
    CdControlF(CD_CMD_PAUSE, nullptr);
}

void cdload_ready_callback(uint8_t status, uint8_t*) {
    if (status == CD_INTR_READY) {
        cd_get_sector_words((uint32_t*)cdload_sector_header, HEADER_WORDS);
        if ((int32_t)cd_msf_to_sector(cdload_sector_header) == cdload_reader.expected) {
            cdload_reader.expected++;
            cd_get_sector_words((uint32_t*)cdload_reader.write, DATA_WORDS);
            cdload_reader.write += CDLOAD_SECTOR_BYTES;
            if (--cdload_reader.remaining == 0) stop_sectors();
            return;
        }
    }
    cdload_reader.remaining = -1;
    stop_sectors();
}

void cdload_sync_callback(uint8_t status, uint8_t*) {
    if (status == CD_INTR_COMPLETE) {
        switch (cdload_reader.state) {
        case CDLOAD_LOCATING:
            cdload_mode = CD_MODE_DOUBLE | CD_MODE_2340; // the 12-byte header comes before the data
            CdControlF(CD_CMD_SETMODE, &cdload_mode);
            cdload_reader.state = CDLOAD_SETTING_MODE;
            break;
        case CDLOAD_SETTING_MODE:
            CdReadyCallback(cdload_ready_callback);
            CdControlF(CD_CMD_READN, nullptr);
            cdload_reader.state = CDLOAD_STARTING;
            break;
        case CDLOAD_STARTING: cdload_reader.state = CDLOAD_READING_SECTORS; break;
        case CDLOAD_READING_SECTORS: // the pause that ends the read
            CdSyncCallback(nullptr);
            if (cdload_reader.remaining != 0) {
                start_from_first_sector();
                break;
            }
            cdload_reader.state = CDLOAD_IDLE;
            if (cdload_reader.done) *cdload_reader.done = 1;
            break;
        default: break;
        }
    } else if (status == CD_STATUS_DISK_ERROR) {
        if (cdload_reader.state == CDLOAD_READING_SECTORS)
            CdControlF(CD_CMD_PAUSE, nullptr);
        else
            start_from_first_sector();
    }
}

} // namespace

int32_t cdload_busy() { return cdload_reader.state != CDLOAD_IDLE ? 1 : 0; }

void cdload_read(int32_t file, int32_t offset, int32_t count, uint8_t* destination, int32_t* done) {
    if (cdload_reader.state != CDLOAD_IDLE) return;
    if (count == 0) count = filetable_funcs.filetable_sectors_of(file);
    if (done) *done = 0;
    // The console counted a read of no sectors down past 0, copying sector after sector: such
    // a read is not started, and its done flag stays 0.
    if (count <= 0 || !filetable_funcs.filetable_exists(file)) {
        port_log("cdload: file 0x%X: no sectors to read (from sector %d, count %d): the read is not started", file,
                 offset, count);
        return;
    }
    cdload_reader.file = file;
    cdload_reader.offset = offset;
    cdload_reader.count = count;
    cdload_reader.destination = destination;
    cdload_reader.done = done;
    filetable_funcs.filetable_locate(file, offset, cdload_reader.location);
    cdload_reader.start = filetable_funcs.filetable_lba_of(file) + offset;
    start_from_first_sector();
}
