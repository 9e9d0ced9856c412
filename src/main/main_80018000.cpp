// Memory-card access: every operation is polled once a frame and does at most one library
// step a call; a failing command is tried three times before its error is answered.
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/libmcrd.h"
#include "src/main/memcard.h"
#include "src/main/records.h"

GAME_BSS(main) memcard_state_record memcard_state;
GAME_DATA(main) memcard_funcs_record memcard_funcs = {
    memcard_init,   memcard_save_prefix, memcard_make_header, memcard_exist,  memcard_accept,
    memcard_read,   memcard_write,       memcard_directory,   memcard_create, memcard_format,
    memcard_two,    memcard_checksum_ok, memcard_checksum,
};

namespace {

enum : int32_t {
    SYNC_BUSY = 0,
    SYNC_NOTHING_PENDING = -1,
    REFUSED = -1, // of the immediate create, format and listing calls
};

memcard_state_record& card = memcard_state;

int32_t library_channel(int32_t channel) { return channel * 16; }

// Moves a library result up by one, so 0 is answered as 1; a comparison with an answer must use
// the same shift.
int32_t answer(int32_t result) { return result + 1; }

// The step at the transfer's progress: a whole 128 bytes, the last part of the length through
// the record's step buffer.
int32_t step_bytes() { return card.length - card.progress < MEMCARD_STEP ? card.length - card.progress : MEMCARD_STEP; }

int32_t start_step() {
    int32_t offset = card.base + card.progress, channel = library_channel(card.channel);
    bool whole = step_bytes() == MEMCARD_STEP;
    // The library moves a full step even for the tail, so a short read lands in card.step and
    // transfer copies out only the wanted bytes; reading straight into the caller's buffer would
    // overrun it.
    if (card.status == MEMCARD_READING)
        return MemCardReadFile(channel, card.name, whole ? card.buffer + card.progress : card.step, offset, MEMCARD_STEP);
    if (!whole) {
        // The room after the tail goes to the card as zeros: with length 300 the third step
        // carries 44 bytes and 84 zeros.
        memset(card.step, 0, sizeof card.step);
        memcpy(card.step, card.buffer + card.progress, (size_t)step_bytes());
    }
    return MemCardWriteFile(channel, card.name, whole ? card.buffer + card.progress : card.step, offset, MEMCARD_STEP);
}

int32_t start_command(int32_t operation, int32_t channel) {
    switch (operation) {
    case MEMCARD_EXISTING: return MemCardExist(library_channel(channel));
    case MEMCARD_ACCEPTING: return MemCardAccept(library_channel(channel));
    default: return start_step();
    }
}

// While the library still holds an earlier command, its result is collected first.
void start(int32_t operation, int32_t channel) {
    // Set before the command starts, because start_step takes the direction of the transfer from
    // it.
    card.status = operation;
    while (!start_command(operation, channel)) {
        int32_t command, result;
        if (MemCardSync(1, &command, &result) != 1) continue;
        if (result == 2 || result >= 4)
            card.retries++;
        else
            card.retries = 0;
    }
}

// Tries the operation again; a transfer starts again from its first byte.
void restart(int32_t channel) {
    if (card.status == MEMCARD_READING || card.status == MEMCARD_WRITING) card.progress = 0;
    start(card.status, channel);
}

int32_t finish(int32_t result) {
    // Back to idle, so the next call of the same operation starts a new command instead of polling
    // this finished one.
    card.status = MEMCARD_IDLE;
    return answer(result);
}

// One poll of a started command: POLL_RUNNING while it runs or is tried again, else its
// library result. A library with nothing pending ends the operation with the last result.
enum : int32_t { POLL_RUNNING = -100 };

int32_t poll(int32_t channel, bool* vanished) {
    int32_t command, result;
    int32_t sync = MemCardSync(1, &command, &result);
    *vanished = sync == SYNC_NOTHING_PENDING;
    if (sync == SYNC_BUSY) return POLL_RUNNING;
    if (*vanished) return card.last_result;
    card.last_command = command;
    card.last_result = result;
    // A missing or new card is an answer about the card, not a failure, so the command is not
    // tried again.
    if (result == MCRD_DONE || result == MCRD_NO_CARD || result == MCRD_NEW_CARD) {
        card.retries = 0;
        return result;
    }
    // With a limit of 3, the first and second failures restart the command and the third is
    // answered.
    if (++card.retries < card.retry_limit) {
        restart(channel);
        return POLL_RUNNING;
    }
    card.retries = 0;
    return result;
}

int32_t simple(int32_t operation, int32_t channel) {
    if (card.status != operation) {
        start(operation, channel);
        return MEMCARD_RUNNING;
    }
    bool vanished;
    int32_t result = poll(channel, &vanished);
    return result == POLL_RUNNING ? MEMCARD_RUNNING : finish(result);
}

// The file holds the header, 128 bytes per icon frame, the system part and then two slots: with 2
// frames the system part starts 256 bytes after the header. Part 0 and unknown parts start at 0.
int32_t part_offset(int32_t part) {
    int32_t icons = card.frames * MEMCARD_STEP;
    switch (part) {
    case 1: return MEMCARD_HEADER_BYTES + icons;
    case 2: return MEMCARD_HEADER_BYTES + icons + MEMCARD_SYSTEM_BYTES;
    case 3: return MEMCARD_HEADER_BYTES + icons + MEMCARD_SYSTEM_BYTES + MEMCARD_SLOT_BYTES;
    case 4: return MEMCARD_HEADER_BYTES + icons + MEMCARD_SYSTEM_BYTES + 2 * MEMCARD_SLOT_BYTES;
    default: return 0;
    }
}

// Changed from the console, which answered "done" with nothing transferred: a transfer
// without a buffer or before the header is refused.
int32_t transfer(const char* what, int32_t operation, int32_t channel, uint8_t* buffer, int32_t length,
                 int32_t offset) {
    if (length <= 0) return MEMCARD_DONE;
    if (!buffer) {
        port_log("memcard: %s without a buffer", what);
        return MEMCARD_REFUSED;
    }
    if (card.frames < 1 || card.frames > MEMCARD_FRAMES_MAX) {
        port_log("memcard: %s before a header was made", what);
        return MEMCARD_REFUSED;
    }
    // Taken anew on each call, unlike channel and offset, which are kept from the start: the
    // caller must pass the same buffer and length until the transfer ends.
    card.buffer = buffer;
    card.length = length;
    if (card.status != operation) {
        // Calls come through here until the exist check is done; the one that sees it done also
        // starts the first step.
        int32_t found = memcard_exist(channel);
        if (found != MEMCARD_DONE) return found;
        card.channel = channel;
        card.progress = 0;
        card.base = offset;
        start(operation, channel);
        return MEMCARD_RUNNING;
    }
    bool vanished;
    int32_t result = poll(channel, &vanished);
    if (result == POLL_RUNNING) return MEMCARD_RUNNING;
    if (vanished || result != MCRD_DONE) return finish(result);
    if (operation == MEMCARD_READING && step_bytes() < MEMCARD_STEP)
        memcpy(card.buffer + card.progress, card.step, (size_t)step_bytes());
    // Progress moves by full steps and may pass the length: 300 bytes go 128, 256, 384 and end
    // there.
    card.progress += MEMCARD_STEP;
    if (card.progress >= card.length) return finish(MCRD_DONE);
    start(operation, channel);
    return MEMCARD_RUNNING;
}

// Accept first; then, in the next call, the immediate library call.
int32_t after_accept(int32_t channel, int32_t wanted, int32_t (*call)(int32_t channel)) {
    if (card.status == MEMCARD_ACCEPTED) {
        card.status = MEMCARD_IDLE;
        memset(card.entries, 0, sizeof card.entries);
        card.entry_count = 0;
        int32_t result = call(library_channel(channel));
        // REFUSED is caught before answer, which would turn its -1 into 0.
        return result == REFUSED ? MEMCARD_REFUSED : answer(result);
    }
    int32_t accepted = memcard_accept(channel);
    if (accepted == MEMCARD_RUNNING) return MEMCARD_RUNNING;
    // wanted is the accept result that lets the call go ahead; another result is answered
    // unchanged and the call is not made.
    if (accepted != answer(wanted)) return accepted;
    card.status = MEMCARD_ACCEPTED;
    return MEMCARD_RUNNING;
}

int32_t create_file(int32_t channel) { return MemCardCreateFile(channel, card.name, MEMCARD_FILE_BLOCKS); }

int32_t list_directory(int32_t channel) {
    return MemCardGetDirentry(channel, "*", card.entries, &card.entry_count, 0, MEMCARD_DIRECTORY);
}

} // namespace

void memcard_init() {
    MemCardInit(0);
    MemCardStart();
    memset(&card, 0, sizeof card);
    // The settings follow the memset, which would wipe them. A frame count of -1 makes transfer
    // refuse until a header is made.
    card.retry_limit = MEMCARD_RETRIES;
    card.frames = -1;
    memcard_save_prefix();
    card.slot_size = MEMCARD_SLOT_BYTES;
    card.system_size = MEMCARD_SYSTEM_BYTES;
}

const char* memcard_save_prefix() {
    // Languages 2 to 6 share one name. The name is chosen when this runs, so a change of
    // records_language needs another call.
    switch (records_language) {
    case 1: card.name = "BASLUS-09395QLMV-USA"; break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: card.name = "BESLES-09284QLMV-EUR"; break;
    default: card.name = "BISLPS-09173QLMV-JPN"; break;
    }
    return card.name;
}

void memcard_make_header(const uint8_t* title, const uint8_t* palette, int32_t frames, const uint8_t* const* images) {
    // Looks at most one byte past the longest title allowed, enough to notice one that is too
    // long. Bad input leaves the earlier header in place.
    size_t title_bytes = strnlen((const char*)title, MEMCARD_TITLE_MAX + 1);
    if (frames < 1 || frames > MEMCARD_FRAMES_MAX || title_bytes > MEMCARD_TITLE_MAX) return;
    card.frames = frames;
    memset(card.title, 0, sizeof card.title);
    card.title[0] = 'S';
    card.title[1] = 'C';
    card.title[2] = (uint8_t)(0x10 | frames);
    card.title[3] = MEMCARD_FILE_BLOCKS;
    memcpy(card.title + 4, title, title_bytes);
    memcpy(card.title + MEMCARD_PALETTE, palette, MEMCARD_HEADER_BYTES - MEMCARD_PALETTE);
    // Only the pointers are kept, so the images must stay in memory for as long as the header is
    // used.
    for (int32_t i = 0; i < MEMCARD_FRAMES_MAX; i++) card.images[i] = i < frames ? images[i] : nullptr;
}

int32_t memcard_exist(int32_t channel) { return simple(MEMCARD_EXISTING, channel); }
int32_t memcard_accept(int32_t channel) { return simple(MEMCARD_ACCEPTING, channel); }

int32_t memcard_read(int32_t channel, uint8_t* buffer, int32_t length, int32_t part) {
    return transfer("memcard_read", MEMCARD_READING, channel, buffer, length, part_offset(part));
}

// A part above 4 names its offset in its upper bits.
int32_t memcard_write(int32_t channel, const uint8_t* buffer, int32_t length, int32_t part) {
    // For example, part 0x8000 writes at byte 128 of the file.
    int32_t offset = part > 4 ? part >> 8 : part_offset(part);
    return transfer("memcard_write", MEMCARD_WRITING, channel, (uint8_t*)buffer, length, offset);
}

int32_t memcard_directory(int32_t channel) { return after_accept(channel, MCRD_DONE, list_directory); }
int32_t memcard_create(int32_t channel) { return after_accept(channel, MCRD_DONE, create_file); }
// Only a card that reports itself unformatted is formatted.
int32_t memcard_format(int32_t channel) { return after_accept(channel, MCRD_UNFORMATTED, MemCardFormat); }

int32_t memcard_two() { return 2; }

int32_t memcard_checksum_ok(const uint8_t* data, int32_t n, int32_t check) {
    return memcard_checksum(data, n) == check ? 1 : 0;
}

// The XOR of the bytes, so it stays within 0 to 255 and is 0 for no bytes: 0x12 and 0x34 give
// 0x26.
int32_t memcard_checksum(const uint8_t* data, int32_t n) {
    int32_t x = 0;
    for (int32_t i = 0; i < n; i++) x ^= data[i];
    return x;
}

int32_t memcard_commit(int32_t channel) { return answer(psyq_mcrd_commit(library_channel(channel))); }
void memcard_discard(int32_t channel) { psyq_mcrd_discard(library_channel(channel)); }
