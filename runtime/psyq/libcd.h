// The CD library as the game calls it: commands, callbacks, reads into memory, the sector
// view, CdMix and the ISO 9660 file lookup. The drive itself is runtime/cd/cd_drive.h.
#pragma once
#include <cstdint>

#include "runtime/cd/cd_drive.h"

// The library's file record.
struct cd_file {
    uint8_t minute, second, sector; // BCD position of the first sector
    uint8_t track;                  // left unchanged
    uint32_t size;                  // bytes
    char name[16];
};

// CdSearchFile's answer when there is no volume or a sector cannot be read.
inline cd_file* const CD_SEARCH_FAILED = reinterpret_cast<cd_file*>(static_cast<intptr_t>(-1));

int32_t CdControl(uint8_t code, const uint8_t* param, uint8_t* result);
int32_t CdControlB(uint8_t code, const uint8_t* param, uint8_t* result);
int32_t CdControlF(uint8_t code, const uint8_t* param);
int32_t cd_sync_wait(int32_t mode, uint8_t* result);
cd_handler CdReadyCallback(cd_handler handler);
cd_handler CdSyncCallback(cd_handler handler);
int32_t CdInit();
int32_t CdSetDebug(int32_t level);
int32_t CdMix(const uint8_t* attenuation);
int32_t CdRead(int32_t sectors, uint32_t* destination, int32_t mode);
int32_t cd_read_sync(int32_t mode, uint8_t* result);
int32_t CdRead2(uint32_t mode);
int32_t cd_get_sector_words(uint32_t* destination, int32_t words);
cd_file* CdSearchFile(cd_file* file, const char* path);
