// BIOS file services and the card library on the card file system. Synchronous transfers
// are done at once; asynchronous ones and the card commands share one pending operation that
// card_event_tick completes at the next vsync and reports as a software or hardware event.
#include "runtime/psyq/bios_files.h"

#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/psyq/events.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"

// Indexed by descriptor. An entry with in_use 0 is free, and open_file is the check that keeps
// out-of-range or closed descriptors away from the table.
card_file psyq_card_files[CARD_FILE_DESCRIPTORS];
// The single slot for deferred work. Only command tells whether it is busy: card_event_tick clears
// that field alone, so the others may still hold the last operation's values.
card_op psyq_card_op;

namespace {

constexpr int32_t unit = 128;
constexpr int first_descriptor = 2;

uint32_t last_channel;
uint32_t started;
// One search shared by firstfile and nextfile, so a new firstfile replaces the one in progress.
card_search search = {-1, 0, {}, {}};

const char* text(const char* s) { return s ? s : "(null)"; }

// Path numbers are read as hexadecimal, so "bu00" gives slot 0 and "bu10" gives 0x10, slot 1.
// Anything else becomes -1, no card.
int slot_of_number(uint32_t number) { return number == 0x00 ? 0 : number == 0x10 ? 1 : -1; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The caller must have checked is_hex first. Setting 0x20 folds upper case: 'B' becomes 'b', which
// gives 11.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// file points into the caller's path, so this must not outlive that string.
struct resolved_path {
    uint8_t* image;
    int slot;
    const char* file;
};

// The card image, slot and file part of a path for open, firstfile and erase.
bool card_resolve_path(const char* op, const char* path, resolved_path* out) {
    card_device_path d;
    if (!path || !card_parse_device(path, &d)) {
        PSYQ_TRACE("%s \"%s\": no device", op, text(path));
        return false;
    }
    if (strcmp(d.device, "cdrom") == 0) port_unimplemented("the BIOS's cdrom: device (open/firstfile on the disc)");
    if (strcmp(d.device, "bu") != 0) {
        PSYQ_TRACE("%s \"%s\": no device %s", op, path, d.device);
        return false;
    }
    int slot = slot_of_number(d.number);
    uint8_t* image = cardfs_card(slot);
    if (!image || !cardfs_is_formatted(image)) {
        PSYQ_TRACE("%s \"%s\": %s", op, path, !image ? "no card" : "the card is not formatted");
        return false;
    }
    *out = resolved_path{image, slot, d.file};
    return true;
}

card_file* open_file(int32_t fd) {
    if (fd < first_descriptor || fd >= CARD_FILE_DESCRIPTORS || !psyq_card_files[fd].in_use) return nullptr;
    return &psyq_card_files[fd];
}

// A transfer in whole 128-byte frames inside the file.
bool transfer_fits(int64_t offset, int64_t count, uint32_t size) {
    // The 64-bit sum cannot overflow for 32-bit inputs. With size 8192, offset 8064 and count 128
    // end exactly at 8192 and fit; count 256 would end at 8320 and is refused.
    return count >= 1 && offset >= 0 && offset % unit == 0 && count % unit == 0 && offset + count <= (int64_t)size;
}

// Common body of read and write. In a file opened with BIOS_OPEN_ASYNC the count is returned
// before any byte has moved, so buffer must stay valid until card_event_tick completes the
// operation; its real outcome comes as an event.
int32_t transfer(const char* op, int32_t fd, void* buffer, int32_t count, bool write) {
    card_file* f = open_file(fd);
    PSYQ_TRACE("%s %d %u bytes 0x%X", op, fd, (uint32_t)(uintptr_t)buffer, (uint32_t)count);
    if (!f || !transfer_fits(f->position, count, f->size)) {
        PSYQ_TRACE("%s %d: refused (position 0x%X)", op, fd, f ? (uint32_t)f->position : 0u);
        return -1;
    }
    uint32_t command = write ? CARD_OP_WRITE : CARD_OP_READ;
    if (f->mode & BIOS_OPEN_ASYNC) {
        if (psyq_card_op.command != CARD_OP_NONE) {
            PSYQ_TRACE("card: command %u refused, %u running", command, psyq_card_op.command);
            return -1;
        }
        // The channel is the inverse of the slot mapping: slot 1 gives 0x10. The offset is taken
        // here, before the position moves on below.
        psyq_card_op = card_op{command, (uint32_t)f->slot * 16, f->slot, fd, buffer, f->position, count};
    } else {
        uint8_t* image = cardfs_card(f->slot);
        if (!image || cardfs_rw(image, f->first_block, f->position, buffer, count, write) != 0) return -1;
        if (write) {
            // The card is not settled here: several writes form one sequence, which close ends.
            if (!cardfs_card_written(f->slot)) return -1;
            cardfs_set_present(f->slot, 0);
        }
    }
    // Reached only when the transfer was done or queued, so a refused call can be repeated from
    // the same position.
    f->position += count;
    return count;
}

// Resumes at search.next_frame and returns the next match. Running out of frames, a missing card
// or a null entry closes the search, and later calls return null until firstfile opens another.
card_dir_entry* card_search_next(card_dir_entry* entry) {
    if (search.slot < 0) return nullptr;
    const uint8_t* image = cardfs_card(search.slot);
    while (image && entry && search.next_frame <= CARD_DATA_BLOCKS) {
        // Advanced before the match is tested, so that the next call starts after the entry
        // returned now.
        int32_t frame = search.next_frame++;
        char name[CARD_NAME_MAX + 1];
        uint32_t size, state;
        if (cardfs_dir_entry(image, frame, name, &size, &state) && card_name_match(search.pattern, name)) {
            cardfs_fill_entry(image, frame, entry);
            return entry;
        }
    }
    search.slot = -1;
    return nullptr;
}

// Formats the slot's card and writes it back at once: 1, or 0 without a card or when the card
// refused the change.
int32_t format_card(int slot) {
    uint8_t* image = cardfs_card(slot);
    if (!image) return 0;
    cardfs_format_image(image);
    // The change must be accepted before the sequence is ended; a format is not followed by a
    // close that would do it.
    if (!cardfs_card_written(slot) || !cardfs_card_settled(slot)) return 0;
    cardfs_set_present(slot, 0);
    return 1;
}

// Returns 1 when the command is accepted, which says nothing about its result. An unknown channel
// is still queued, with slot -1, and is judged at completion.
int32_t queue(uint32_t command, int32_t channel) {
    if (psyq_card_op.command != CARD_OP_NONE) {
        PSYQ_TRACE("card: command %u refused, %u running", command, psyq_card_op.command);
        return 0;
    }
    int slot = channel == 0x00 ? 0 : channel == 0x10 ? 1 : -1;
    psyq_card_op = card_op{command, (uint32_t)channel, slot, 0, nullptr, 0, 0};
    return 1;
}

struct card_event {
    uint32_t event_class;
    uint32_t spec;
};

// Runs the transfer queued earlier. The descriptor is looked up and the range tested again because
// the game may have closed the file since; that reports an error event.
card_event complete_transfer(const card_op& op, uint8_t* image) {
    card_event error{EVENT_CLASS_SW_CARD, EVENT_SPEC_ERROR};
    card_file* f = open_file(op.descriptor);
    if (!f || !transfer_fits(op.offset, op.count, f->size)) return error;
    bool write = op.command == CARD_OP_WRITE;
    if (cardfs_rw(image, f->first_block, op.offset, op.buffer, op.count, write) != 0) return error;
    if (write) {
        if (!cardfs_card_written(op.slot)) return error;
        cardfs_set_present(op.slot, 0);
    }
    return {EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE};
}

// Turns an operation into the event that reports it. CARD_OP_CLEAR reports in the hardware class
// and the others in the software class, so a game waiting on the wrong class would miss the
// result.
card_event complete(const card_op& op) {
    uint8_t* image = cardfs_card(op.slot);
    uint32_t event_class = op.command == CARD_OP_CLEAR ? EVENT_CLASS_HW_CARD : EVENT_CLASS_SW_CARD;
    if (!image) return {event_class, EVENT_SPEC_NO_CARD};
    switch (op.command) {
    // Info reports a new card while cardfs_card_present is nonzero; load, below, reports the same
    // spec for a card that is not formatted.
    case CARD_OP_INFO: return {event_class, cardfs_card_present(op.slot) ? EVENT_SPEC_NEW_CARD : EVENT_SPEC_DONE};
    case CARD_OP_LOAD: return {event_class, cardfs_is_formatted(image) ? EVENT_SPEC_DONE : EVENT_SPEC_NEW_CARD};
    case CARD_OP_CLEAR: cardfs_set_present(op.slot, 0); return {event_class, EVENT_SPEC_DONE};
    default: return complete_transfer(op, image);
    }
}

} // namespace

// Splits "bu10:SAVE" into device "bu", number 0x10 and file "SAVE". Without digits, as in "bu:",
// the number is 0. A path with no colon fails at its terminating zero, which is no hex digit, and
// *out is then left untouched.
bool card_parse_device(const char* path, card_device_path* out) {
    card_device_path d{};
    const char* at = path;
    // Stopping at seven letters keeps the eighth byte of device as the terminator. An eighth
    // letter falls to the hex loop below.
    for (int n = 0; n < 7 && is_letter(*at); n++, at++) d.device[n] = (char)(*at | 0x20);
    for (; *at != ':'; at++) {
        if (!is_hex(*at)) return false;
        // Saturates instead of wrapping. Nine digits such as "100000010" would otherwise wrap to
        // 0x10 and pass for slot 1.
        d.number = d.number > 0x0FFFFFFF ? 0xFFFFFFFF : d.number * 16 + (uint32_t)hex_value(*at);
    }
    d.file = at + 1;
    *out = d;
    return true;
}

// Returns a descriptor from 2 up, or -1. The descriptor is chosen before a file is created, so a
// full table leaves no new file on the card.
int32_t bios::open(const char* path, uint32_t mode) {
    PSYQ_TRACE("open \"%s\" mode %X", text(path), mode);
    resolved_path r;
    if (!card_resolve_path("open", path, &r)) return -1;
    size_t length = strlen(r.file);
    if (length < 1 || length > CARD_NAME_MAX) return -1;
    int32_t fd = first_descriptor;
    while (fd < CARD_FILE_DESCRIPTORS && psyq_card_files[fd].in_use) fd++;
    if (fd == CARD_FILE_DESCRIPTORS) {
        PSYQ_TRACE("open \"%s\": no free file descriptor", path);
        return -1;
    }
    if (mode & BIOS_OPEN_CREATE) {
        // Mode 0x00010200 asks for a new file of one block: 0x200 is the create flag and the upper
        // half is 1.
        int32_t blocks = (int32_t)(mode >> 16);
        int32_t code = cardfs_create_file(r.image, r.file, blocks);
        if (code != MCRD_DONE) {
            PSYQ_TRACE("open \"%s\": cannot create %d block(s) (%d)", path, blocks, code);
            return -1;
        }
        if (!cardfs_card_written(r.slot)) {
            PSYQ_TRACE("open \"%s\": the card refused the new file", path);
            return -1;
        }
    }
    // A file just created is looked up like an existing one, so both take their size and name from
    // the directory.
    int32_t frame = cardfs_find_file(r.image, r.file);
    if (!frame) {
        PSYQ_TRACE("open \"%s\": no such file", path);
        return -1;
    }
    char name[CARD_NAME_MAX + 1];
    uint32_t size, state;
    cardfs_dir_entry(r.image, frame, name, &size, &state);
    card_file& f = psyq_card_files[fd];
    f = card_file{1, r.slot, frame, size, 0, mode, {}, 0};
    // Copies exactly CARD_NAME_MAX bytes, so a name of full length has no terminator in the
    // descriptor.
    memcpy(f.name, name, CARD_NAME_MAX);
    PSYQ_TRACE("open \"%s\" = %d (block %d, %d bytes)", path, fd, frame, (int32_t)size);
    return fd;
}

int32_t bios::read(int32_t fd, void* destination, int32_t count) {
    return transfer("read", fd, destination, count, false);
}

int32_t bios::write(int32_t fd, const void* source, int32_t count) {
    return transfer("write", fd, (void*)source, count, true);
}

// whence 0 counts from the start and 1 from the current position. From 0x80, an offset of -0x100
// gives -0x80 and is refused with the position unchanged. The end of the file is allowed, as is a
// position between frames, but a transfer from either is refused.
int32_t bios::lseek(int32_t fd, int32_t offset, int32_t whence) {
    PSYQ_TRACE("lseek %d 0x%X %d", fd, (uint32_t)offset, whence);
    card_file* f = open_file(fd);
    if (!f || (whence != 0 && whence != 1)) return -1;
    int64_t position = (whence == 0 ? 0 : (int64_t)f->position) + offset;
    if (position < 0 || position > (int64_t)f->size) return -1;
    f->position = (int32_t)position;
    return f->position;
}

int32_t bios::close(int32_t fd) {
    PSYQ_TRACE("close %d", fd);
    card_file* f = open_file(fd);
    if (!f) return -1;
    // Kept because the descriptor is cleared next. It is free again even when settling fails and
    // -1 is returned.
    const int32_t slot = f->slot;
    *f = card_file{};
    // Closing a file ends the game's sequence of changes: the card is written back now.
    return cardfs_card_settled(slot) ? fd : -1;
}

card_dir_entry* bios::firstfile(const char* path, card_dir_entry* entry) {
    // Closed before the path is resolved, so after a failed firstfile, nextfile finds nothing.
    search.slot = -1;
    resolved_path r;
    if (!card_resolve_path("firstfile", path, &r)) return nullptr;
    search.slot = r.slot;
    search.next_frame = 1;
    memset(search.pattern, 0, sizeof search.pattern);
    // The cleared pattern is one byte longer than the copy limit and so stays terminated. A bare
    // device such as "bu00:" lists every file.
    strncpy(search.pattern, r.file[0] ? r.file : "*", CARD_NAME_MAX);
    card_dir_entry* found = card_search_next(entry);
    PSYQ_TRACE("firstfile \"%s\" = %.20s", path, found ? found->name : "none");
    return found;
}

card_dir_entry* bios::nextfile(card_dir_entry* entry) {
    card_dir_entry* found = card_search_next(entry);
    PSYQ_TRACE("nextfile = %.20s", found ? found->name : "none");
    return found;
}

// Returns 1 or 0, unlike the descriptor calls with their -1. The chain is freed in the image
// first, then the change is accepted and settled at once.
int32_t bios::erase(const char* path) {
    PSYQ_TRACE("erase \"%s\"", text(path));
    resolved_path r;
    if (!card_resolve_path("erase", path, &r)) return 0;
    int32_t frame = cardfs_find_file(r.image, r.file);
    if (!frame) return 0;
    cardfs_free_chain(r.image, frame);
    if (!cardfs_card_written(r.slot) || !cardfs_card_settled(r.slot)) return 0;
    cardfs_set_present(r.slot, 0);
    return 1;
}

int32_t bios::format(const char* path) {
    PSYQ_TRACE("format \"%s\"", text(path));
    card_device_path d;
    // Does not go through card_resolve_path, which refuses an unformatted card.
    if (!path || !card_parse_device(path, &d) || strcmp(d.device, "bu") != 0) return 0;
    PSYQ_TRACE("_card_format %02X", d.number);
    int slot = slot_of_number(d.number);
    return format_card(slot);
}

void InitCARD(int32_t value) {
    PSYQ_TRACE("InitCARD %d", value);
    // A pending operation is dropped without delivering its event.
    psyq_card_op = card_op{};
    started = 0;
}

int32_t StartCARD() {
    PSYQ_TRACE("StartCARD");
    started = 1;
    return 1;
}

int32_t StopCARD() {
    PSYQ_TRACE("StopCARD");
    started = 0;
    return 1;
}

void _bu_init() { PSYQ_TRACE("_bu_init"); }

int32_t _card_info(int32_t channel) {
    PSYQ_TRACE("_card_info %02X", (uint32_t)channel);
    return queue(CARD_OP_INFO, channel);
}

int32_t _card_load(int32_t channel) {
    PSYQ_TRACE("_card_load %02X", (uint32_t)channel);
    return queue(CARD_OP_LOAD, channel);
}

int32_t _card_clear(int32_t channel) {
    PSYQ_TRACE("_card_clear %02X", (uint32_t)channel);
    return queue(CARD_OP_CLEAR, channel);
}

int32_t _card_format(int32_t channel) {
    PSYQ_TRACE("_card_format %02X", (uint32_t)channel);
    int slot = channel == 0x00 ? 0 : channel == 0x10 ? 1 : -1;
    return format_card(slot);
}

int32_t psyq_card_status() { return psyq_card_op.command != CARD_OP_NONE ? 17 : 1; }

// Runs vsync steps until the pending operation completes. It returns 1 whatever the outcome, which
// only the event tells.
int32_t psyq_card_wait() {
    while (psyq_card_op.command != CARD_OP_NONE) vsync_tick();
    return 1;
}

uint32_t psyq_card_last_channel() { return last_channel; }

void card_event_tick() {
    if (psyq_card_op.command == CARD_OP_NONE) return;
    card_op op = psyq_card_op;
    // The operation is copied and the slot freed before completion and delivery, so a command
    // queued while the event is delivered is accepted and not overwritten.
    psyq_card_op.command = CARD_OP_NONE;
    last_channel = op.channel;
    card_event e = complete(op);
    PSYQ_TRACE("card: command %u on %02X done: %s %04X", op.command, op.channel,
               e.event_class == EVENT_CLASS_HW_CARD ? "HwCARD" : "SwCARD", e.spec);
    psyq_event_deliver(e.event_class, e.spec);
}

void psyq_card_reset() {
    for (card_file& f : psyq_card_files) f = card_file{};
    psyq_card_op = card_op{};
    last_channel = 0;
    started = 0;
    search = card_search{-1, 0, {}, {}};
}

// The structs are registered as raw bytes, so changing their fields changes the saved layout.
void psyq_card_state_register(state_stream* s) {
    state_block(s, "psyq_card_files", psyq_card_files, sizeof psyq_card_files);
    state_block(s, "psyq_card_op", &psyq_card_op, sizeof psyq_card_op);
    state_block(s, "psyq_card_last_chan", &last_channel, 4);
    state_block(s, "psyq_card_started", &started, 4);
    state_block(s, "psyq_card_search", &search, sizeof search);
}
