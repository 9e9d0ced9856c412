// The disc file table: a data file's first sector and its length in sectors, by file id, and
// the CD position of one of its sectors. The table itself is the game's data; until it is
// filled, every file has no sectors.
#include "runtime/cd/cd_drive.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/cdload.h"

GAME_BSS(main) int32_t filetable_lba[FILETABLE_FILES];
GAME_BSS(main) uint16_t filetable_sectors[FILETABLE_FILES];
GAME_DATA(main) filetable_funcs_record filetable_funcs = {filetable_exists, filetable_sectors_of, filetable_lba_of,
                                                         filetable_locate};

namespace {

// File ids also come from the disc's data (packed entry ids); one outside the table ends the
// run instead of reading past it.
uint32_t table_index(int32_t file) {
    if (file < 0 || file >= (int32_t)FILETABLE_FILES)
        port_fatal("filetable: file %d is outside the disc file table (0 to %u)", file, FILETABLE_FILES - 1);
    return (uint32_t)file;
}

} // namespace

int32_t filetable_exists(int32_t file) { return filetable_lba[table_index(file)] != 0 ? 1 : 0; }

uint16_t filetable_sectors_of(int32_t file) { return filetable_sectors[table_index(file)]; }

int32_t filetable_lba_of(int32_t file) { return filetable_lba[table_index(file)]; }

void filetable_locate(int32_t file, int32_t offset, uint8_t* loc) {
    cd_sector_to_msf((uint32_t)(filetable_lba[table_index(file)] + offset), loc);
}
