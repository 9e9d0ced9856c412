// The memory-card library: one queued command completed by polling MemCardSync, and the
// immediate create, format, unformat and listing calls, on the card file system.
#pragma once
#include <cstdint>

#include "runtime/memcard/card_fs.h"

struct state_stream;

void MemCardInit(int32_t value);
void MemCardStart();
int32_t MemCardExist(int32_t channel);
int32_t MemCardAccept(int32_t channel);
int32_t MemCardReadFile(int32_t channel, const char* name, void* destination, int32_t offset, int32_t bytes);
int32_t MemCardWriteFile(int32_t channel, const char* name, const void* source, int32_t offset, int32_t bytes);
// -1 when nothing is pending, 0 while busy, 1 when done (command and result stored when asked).
int32_t MemCardSync(int32_t mode, int32_t* command, int32_t* result);
int32_t MemCardCreateFile(int32_t channel, const char* name, int32_t blocks);
int32_t MemCardFormat(int32_t channel);
int32_t MemCardUnformat(int32_t channel);
int32_t MemCardGetDirentry(int32_t channel, const char* pattern, card_dir_entry* entries, int32_t* count,
                           int32_t skip, int32_t max);

// Not the console's: the game's save on the channel's card is complete, and the changes the
// card holds since it began are written back now (card_fs.h), before the game says it is saved.
// MCRD_DONE; MCRD_NO_CARD for a channel without a card; MCRD_BAD_REQUEST when they could not be
// written (the card is back at its last saved state).
int32_t psyq_mcrd_commit(int32_t channel);
// Not the console's: the game's save on the channel's card failed part way, and the changes the
// card holds since it began are undone (card_fs.h): the old save stays whole.
void psyq_mcrd_discard(int32_t channel);
// Also undoes the changes each card holds: a save that a reset cut short is not kept.
void psyq_mcrd_reset();
void psyq_mcrd_state_register(state_stream* s);

enum : uint32_t { MCRD_EXIST = 1, MCRD_ACCEPT = 2, MCRD_READ = 3, MCRD_WRITE = 4 };

struct mcrd_command {
    uint32_t active;
    uint32_t command; // MCRD_EXIST ... MCRD_WRITE
    int32_t slot;     // -1: the channel names no card
    // The name as asked for, cut after the card's name field: one character more than a card's
    // name holds, so that a longer name is not taken for its first 20.
    char name[CARD_NAME_FIELD];
    uint8_t reserved[7];
    void* buffer;
    int32_t offset;
    int32_t count;
    int32_t polls;
    int32_t polls_needed;
};
static_assert(sizeof(mcrd_command) == 64, "saved as it is");

extern mcrd_command psyq_mcrd_cmd;
