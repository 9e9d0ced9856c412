// The memory-card library. The work of a queued command is done inside the MemCardSync that
// completes it; a polling sync takes as many calls as a real card needs transfers.
#include "runtime/psyq/libmcrd.h"

#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/psyq/psyq_trace.h"

// Keeps a single pending command in psyq_mcrd_cmd: queue fills it, MemCardSync counts polls on it,
// and complete and transfer carry it out on the slot's card image. The create, format, unformat
// and listing calls bypass that record and work on the image at once, without the new-card answer
// that complete gives. Changes are reported through cardfs_card_written, then kept by
// cardfs_card_settled or dropped by cardfs_card_discard, so a save made of several writes can be
// kept or undone as a whole.
mcrd_command psyq_mcrd_cmd;

namespace {

constexpr int32_t unit = 128; // the card transfers 128-byte frames

const char* text(const char* s) { return s ? s : "(null)"; }

// 0x00 is slot 0, 0x10 slot 1; anything else names no card.
int32_t slot_of_channel(int32_t channel) {
    // Channel 0x10 passes and gives 16 >> 4 = 1; 0x01 fails on its low four bits and 0x20 on the
    // range. The -1 is stored by queue like a slot, so a bad channel is still accepted there and
    // answered at the sync.
    if (channel < 0 || channel > 31 || (channel & 0x0F) != 0) return -1;
    return channel >> 4;
}

uint8_t* card_of_channel(int32_t channel) { return cardfs_card(slot_of_channel(channel)); }

int32_t queue(uint32_t command, int32_t channel, const char* name, void* buffer, int32_t offset, int32_t bytes) {
    // One command at a time: a second request returns 0 and leaves the pending one untouched, so
    // the caller has to sync it to its end first.
    if (psyq_mcrd_cmd.active) {
        PSYQ_TRACE("MemCard: command %u refused, %u pending", command, psyq_mcrd_cmd.command);
        return 0;
    }
    mcrd_command& c = psyq_mcrd_cmd;
    c = mcrd_command{};
    c.active = 1;
    c.command = command;
    c.slot = slot_of_channel(channel);
    if (command == MCRD_READ || command == MCRD_WRITE) {
        // The record was just zeroed, so a short name stays padded with zeros. A name that fills
        // the field has no terminator, which is why transfer copies it into a buffer one byte
        // longer.
        if (name) memcpy(c.name, name, strnlen(name, CARD_NAME_FIELD));
        // Only the pointer is kept. The data moves inside the completing sync, so the caller's
        // buffer must stay valid until then.
        c.buffer = buffer;
        c.offset = offset;
        c.count = bytes;
    }
    // A read of 256 bytes needs 256 / 128 + 1 = 3 polls; the extra one makes even a request below
    // one frame take a poll.
    c.polls_needed = command == MCRD_EXIST ? 2 : command == MCRD_ACCEPT ? 4 : bytes / unit + 1;
    return 1;
}

int32_t transfer(const mcrd_command& c, uint8_t* image) {
    char name[CARD_NAME_FIELD + 1] = {};
    memcpy(name, c.name, CARD_NAME_FIELD);
    int32_t frame = cardfs_find_file(image, name);
    if (!frame) return MCRD_NO_FILE;
    char found[CARD_NAME_MAX + 1];
    uint32_t size, state;
    cardfs_dir_entry(image, frame, found, &size, &state);
    // Offset and count must be whole frames inside the file, and the sum is taken in 64 bits so
    // that it cannot wrap. In a file of 8192 bytes, offset 8064 with count 128 ends exactly at
    // 8192 and passes; count 256 is refused.
    if (c.offset < 0 || c.count < 1 || c.offset % unit || c.count % unit ||
        (int64_t)c.offset + c.count > (int64_t)size)
        return MCRD_BAD_REQUEST;
    bool write = c.command == MCRD_WRITE;
    if (cardfs_rw(image, frame, c.offset, c.buffer, c.count, write) != 0) return MCRD_BAD_REQUEST;
    // A card that cannot keep the change answers as a card error does.
    if (write && !cardfs_card_written(c.slot)) return MCRD_BAD_REQUEST;
    return MCRD_DONE;
}

// A format or unformat ends the game's sequence of changes: the card is written back at once.
int32_t written_back(int32_t slot) {
    // The order matters: the change is reported first, and the card is settled only when that
    // succeeded.
    return cardfs_card_written(slot) && cardfs_card_settled(slot) ? MCRD_DONE : MCRD_BAD_REQUEST;
}

int32_t complete(const mcrd_command& c) {
    uint8_t* image = cardfs_card(c.slot);
    if (!image) return MCRD_NO_CARD;
    // A card new to the game answers "new card" once; the command itself is not carried out.
    if (cardfs_card_present(c.slot)) {
        cardfs_set_present(c.slot, 0);
        return MCRD_NEW_CARD;
    }
    // An exist query needs just a card, so it is answered before the format test; accept also
    // needs a formatted one, and only reads and writes go on to transfer.
    if (c.command == MCRD_EXIST) return MCRD_DONE;
    if (!cardfs_is_formatted(image)) return MCRD_UNFORMATTED;
    if (c.command == MCRD_ACCEPT) return MCRD_DONE;
    return transfer(c, image);
}

} // namespace

void MemCardInit(int32_t value) {
    PSYQ_TRACE("MemCardInit %ld", (long)value);
    psyq_mcrd_cmd = mcrd_command{};
}

void MemCardStart() { PSYQ_TRACE("MemCardStart"); }

int32_t MemCardExist(int32_t channel) {
    PSYQ_TRACE("MemCardExist chan %x", channel);
    return queue(MCRD_EXIST, channel, nullptr, nullptr, 0, 0);
}

int32_t MemCardAccept(int32_t channel) {
    PSYQ_TRACE("MemCardAccept chan %x", channel);
    return queue(MCRD_ACCEPT, channel, nullptr, nullptr, 0, 0);
}

int32_t MemCardReadFile(int32_t channel, const char* name, void* destination, int32_t offset, int32_t bytes) {
    PSYQ_TRACE("MemCardReadFile chan %x %s ofs 0x%X bytes 0x%X to %u", channel, text(name), (uint32_t)offset,
               (uint32_t)bytes, (uint32_t)(uintptr_t)destination);
    return queue(MCRD_READ, channel, name, destination, offset, bytes);
}

int32_t MemCardWriteFile(int32_t channel, const char* name, const void* source, int32_t offset, int32_t bytes) {
    PSYQ_TRACE("MemCardWriteFile chan %x %s ofs 0x%X bytes 0x%X from %u", channel, text(name), (uint32_t)offset,
               (uint32_t)bytes, (uint32_t)(uintptr_t)source);
    return queue(MCRD_WRITE, channel, name, (void*)source, offset, bytes);
}

int32_t MemCardSync(int32_t mode, int32_t* command, int32_t* result) {
    mcrd_command& c = psyq_mcrd_cmd;
    if (!c.active) return -1;
    // Mode 0 skips the count and completes at once. Otherwise, with 3 polls needed, two calls
    // return 0 and the third does the work.
    if (mode != 0 && ++c.polls < c.polls_needed) return 0;
    int32_t outcome = complete(c);
    // The command ends whatever its outcome: a failure also returns 1 and shows only in the
    // result. The other fields stay readable until the next queue call clears them.
    c.active = 0;
    if (command) *command = (int32_t)c.command;
    if (result) *result = outcome;
    PSYQ_TRACE("MemCardSync: command %u done, result %d", c.command, outcome);
    return 1;
}

int32_t MemCardCreateFile(int32_t channel, const char* name, int32_t blocks) {
    PSYQ_TRACE("MemCardCreateFile chan %x %s blocks %d", channel, text(name), blocks);
    uint8_t* image = card_of_channel(channel);
    if (!image) return MCRD_NO_CARD;
    if (!cardfs_is_formatted(image)) return MCRD_UNFORMATTED;
    int32_t outcome = cardfs_create_file(image, name, blocks);
    if (outcome == MCRD_DONE && !cardfs_card_written(slot_of_channel(channel))) return MCRD_BAD_REQUEST;
    return outcome;
}

int32_t MemCardFormat(int32_t channel) {
    PSYQ_TRACE("MemCardFormat chan %x", channel);
    uint8_t* image = card_of_channel(channel);
    if (!image) return MCRD_NO_CARD;
    cardfs_format_image(image);
    return written_back(slot_of_channel(channel));
}

int32_t MemCardUnformat(int32_t channel) {
    PSYQ_TRACE("MemCardUnformat chan %x", channel);
    uint8_t* image = card_of_channel(channel);
    if (!image) return MCRD_NO_CARD;
    // Just the first frame is cleared; the rest of the image keeps its bytes.
    memset(image, 0, CARD_FRAME_SIZE);
    return written_back(slot_of_channel(channel));
}

int32_t MemCardGetDirentry(int32_t channel, const char* pattern, card_dir_entry* entries, int32_t* count,
                           int32_t skip, int32_t max) {
    uint8_t* image = card_of_channel(channel);
    int32_t outcome = !image ? MCRD_NO_CARD : !cardfs_is_formatted(image) ? MCRD_UNFORMATTED : MCRD_DONE;
    PSYQ_TRACE("MemCardGetDirentry chan %x %s ofs %d max %d", channel, text(pattern), skip, max);
    // Set before the early return, so a refused listing reports no entries instead of leaving the
    // caller's old count.
    if (count) *count = 0;
    if (outcome != MCRD_DONE || max < 1 || !entries) return outcome;
    int32_t filled = 0, matched = 0;
    for (int32_t frame = 1; frame <= CARD_DATA_BLOCKS && filled < max; frame++) {
        char name[CARD_NAME_MAX + 1];
        uint32_t size, state;
        if (!cardfs_dir_entry(image, frame, name, &size, &state) || !card_name_match(pattern ? pattern : "", name))
            continue;
        // Skip counts matching files, not directory frames: with six matches, skip 2 and max 3
        // give the third to the fifth.
        if (matched++ < skip) continue;
        cardfs_fill_entry(image, frame, &entries[filled++]);
    }
    if (count) *count = filled;
    return outcome;
}

int32_t psyq_mcrd_commit(int32_t channel) {
    PSYQ_TRACE("psyq_mcrd_commit chan %x", channel);
    const int32_t slot = slot_of_channel(channel);
    if (!cardfs_card(slot)) return MCRD_NO_CARD;
    return cardfs_card_settled(slot) ? MCRD_DONE : MCRD_BAD_REQUEST;
}

void psyq_mcrd_discard(int32_t channel) {
    PSYQ_TRACE("psyq_mcrd_discard chan %x", channel);
    cardfs_card_discard(slot_of_channel(channel));
}

void psyq_mcrd_reset() {
    psyq_mcrd_cmd = mcrd_command{};
    for (int slot = 0; slot < CARD_SLOTS; slot++) {
        cardfs_card_discard(slot);
        // A slot that holds a card is marked as new again, so the first command completed on it
        // after a reset answers MCRD_NEW_CARD.
        cardfs_set_present(slot, cardfs_card(slot) ? 1 : 0);
    }
}

void psyq_mcrd_state_register(state_stream* s) {
    state_block(s, "psyq_mcrd_cmd", &psyq_mcrd_cmd, sizeof psyq_mcrd_cmd);
    state_block(s, "psyq_mcrd_cards[0].fresh", &psyq_mcrd_cards[0].fresh, 4);
    state_block(s, "psyq_mcrd_cards[1].fresh", &psyq_mcrd_cards[1].fresh, 4);
}
