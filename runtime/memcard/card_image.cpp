// The card image files: reading and checking them at start-up, creating a formatted card for
// a missing file, and the write-back of a sequence of changes as one durable replacement. A
// card that cannot be written keeps its last saved file, and the game's change fails as a card
// error does on the console. A card file is locked by the game that opened it until its end.
#include "runtime/memcard/card_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/clock.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/file_lock.h"
#include "runtime/core/host.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/user_file.h"
#include "runtime/memcard/card_fs.h"

namespace {

enum : int { REASON_SIZE = 256 };

// How long a missing card waits for its folder's lock. Another game holds it only while it
// creates a card there, a moment; one that holds it longer is stopped (Ctrl+Z) or hung.
constexpr int folder_lock_wait_seconds = 5;
constexpr int folder_lock_poll_ms = 20;

// Allocated on the first open of its slot and kept for the whole run.
struct card_holder {
    uint8_t image[CARD_IMAGE_SIZE]; // the game's card: the file's bytes and the changes held
    char* path;                     // owned; none for a card kept in memory
    // The replacement of the file, open from the first change of a sequence to its end; its
    // room is taken at the start, so that a full disk refuses the first change, not the end.
    durable_file out;
    bool holding;
    char refused[REASON_SIZE]; // the reason last logged; empty after a write-back
    // The card file open and locked for the whole run, and the replacement's lock while a
    // sequence is held; -1 for none.
    int lock;
    int next_lock;
};
card_holder* holders[CARD_SLOTS];

// Reads the whole file into the image: false unless it holds exactly 131,072 bytes. *got is
// the count read, which stops one byte past the image's.
bool read_image(int fd, uint8_t* image, size_t* got, int* error) {
    *got = 0;
    uint8_t extra;
    for (;;) {
        uint8_t* to = *got < CARD_IMAGE_SIZE ? image + *got : &extra;
        size_t want = *got < CARD_IMAGE_SIZE ? CARD_IMAGE_SIZE - *got : 1;
        ssize_t n = read(fd, to, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            return false;
        }
        if (n == 0) return *got == CARD_IMAGE_SIZE;
        *got += (size_t)n;
        if (*got > CARD_IMAGE_SIZE) return false;
    }
}

// What a file that is no card image holds instead, for its line: "the file is empty" or its size.
void describe_size(int fd, size_t got, char* out, size_t size) {
    struct stat st;
    if (got == 0)
        snprintf(out, size, "the file is empty");
    else if (got < CARD_IMAGE_SIZE)
        snprintf(out, size, "%zu bytes, not %d", got, CARD_IMAGE_SIZE);
    else if (fstat(fd, &st) == 0 && st.st_size > CARD_IMAGE_SIZE)
        snprintf(out, size, "%lld bytes, not %d", (long long)st.st_size, CARD_IMAGE_SIZE);
    else
        snprintf(out, size, "more than %d bytes", CARD_IMAGE_SIZE);
}

enum card_open : int { CARD_OPENED, CARD_MISSING, CARD_BUSY, CARD_NOT_A_FILE };

// Opens the card file and locks it. The lock is checked against the name afterwards: a game
// that saved in between renamed a new file over the one opened, and holds that one. A path
// that names no file (a FIFO, a device, a folder) is the user's mistake, told in one line.
card_open open_locked(int shown, const char* path, int* fd_out) {
    for (;;) {
        const user_file card = user_file_open_read(path);
        if (card.kind == USER_FILE_NO_OPEN && errno == ENOENT) return CARD_MISSING;
        if (card.kind == USER_FILE_NO_OPEN) port_fatal("memcard %d: cannot open %s: %s", shown, path, strerror(errno));
        char refusal[256];
        if (card.fd < 0 && user_file_refusal(card.kind, "the path of a .mcd card image", refusal, sizeof refusal)) {
            port_log("memcard %d: %s: %s", shown, path, refusal);
            return CARD_NOT_A_FILE;
        }
        const int fd = card.fd;
        int locked = file_lock_try(fd);
        if (locked == EWOULDBLOCK) {
            close(fd);
            return CARD_BUSY;
        }
        if (locked != 0)
            port_log("memcard %d: %s: the file cannot be locked (%s): another game could use it at the same time",
                     shown, path, strerror(locked));
        if (locked != 0 || file_is_named(fd, path)) {
            *fd_out = fd;
            return CARD_OPENED;
        }
        close(fd);
    }
}

// The lock of a card's new file, taken before the file takes the card's name so that the card
// stays locked across the rename. Read-only: a descriptor open for writing would keep its file
// system from being made read-only.
int lock_new_file(const durable_file& f) {
    const int fd = open(f.temp, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) file_lock_try(fd);
    return fd;
}

// A sequence's replacement file is locked from its start; the old file's lock goes once the
// new one has taken the card's name.
void lock_replacement(card_holder* h) { h->next_lock = lock_new_file(h->out); }

void end_replacement(card_holder* h, bool replaced) {
    if (h->next_lock < 0) return;
    if (replaced) {
        if (h->lock >= 0) close(h->lock);
        h->lock = h->next_lock;
    } else {
        close(h->next_lock);
    }
    h->next_lock = -1;
}

// Why the replacement failed, in words. The line that gives it names the card's path already,
// so the reason names none: a long path would push the reason past the log's line limit, and
// the temporary file means nothing to the user.
void describe(const durable_file& f, durable_result result, char* out, size_t size) {
    switch (result) {
    case DURABLE_READ_ONLY: snprintf(out, size, "the file is read-only"); break;
    case DURABLE_NO_RENAME: snprintf(out, size, "cannot rename the new file over it: %s", strerror(f.error)); break;
    case DURABLE_NO_TEMP:
        if (f.error == ENOENT) {
            snprintf(out, size, "its folder does not exist");
            break;
        }
        [[fallthrough]];
    default: snprintf(out, size, "cannot write the new file beside it: %s", strerror(f.error)); break;
    }
}

// The folder's lock, waited for at most folder_lock_wait_seconds; the wait is said at once.
// False when another program still holds it then. A file system without locks goes on without.
bool lock_folder(int folder_fd, int shown, const char* path, const char* folder) {
    if (file_lock_try(folder_fd) != EWOULDBLOCK) return true;
    port_log("memcard %d: %s is missing: waiting up to %d seconds for the lock of its folder %s, which another "
             "program holds, to create it",
             shown, path, folder_lock_wait_seconds, folder);
    const int64_t deadline = clock_ns() + folder_lock_wait_seconds * 1000000000LL;
    while (clock_ns() < deadline) {
        sys_sleep_ms(folder_lock_poll_ms);
        if (file_lock_try(folder_fd) != EWOULDBLOCK) return true;
    }
    port_log("memcard %d: %s: another program still holds the lock of its folder %s after %d seconds: the card "
             "cannot be created",
             shown, path, folder, folder_lock_wait_seconds);
    return false;
}

enum card_made : int { CARD_MADE, CARD_FOUND, CARD_FOLDER_HELD };

// A missing card, created formatted and locked before it takes its name. The folder is locked
// meanwhile, so that two games that create one card at once do not each make a file of their
// own: the second finds the first one's (CARD_FOUND).
card_made create_locked(card_holder* h, int shown, const char* path) {
    char final_path[DURABLE_PATH_SIZE], folder[DURABLE_PATH_SIZE];
    sys_path_folder(durable_final_path(path, final_path, sizeof final_path) ? final_path : path, folder, sizeof folder);
    const int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0 && !lock_folder(folder_fd, shown, path, folder)) {
        close(folder_fd);
        return CARD_FOLDER_HELD;
    }
    struct stat st;
    if (stat(path, &st) == 0) {
        if (folder_fd >= 0) close(folder_fd);
        return CARD_FOUND;
    }
    cardfs_format_image(h->image);
    durable_file f;
    durable_result written = durable_open(&f, path, 0644);
    if (written == DURABLE_OK && fwrite(h->image, 1, CARD_IMAGE_SIZE, f.out) != CARD_IMAGE_SIZE) {
        f.error = errno;
        durable_discard(&f);
        written = DURABLE_NO_WRITE;
    }
    if (written == DURABLE_OK) {
        h->lock = lock_new_file(f);
        written = durable_commit(&f);
    }
    if (folder_fd >= 0) close(folder_fd);
    char reason[REASON_SIZE];
    describe(f, written, reason, sizeof reason);
    if (written != DURABLE_OK && written != DURABLE_NO_FOLDER)
        port_fatal("memcard %d: cannot create %s: %s", shown, path, reason);
    return CARD_MADE;
}

// Logs a refused save once: the same reason again (the game tries a change three times, and
// each save again) adds no line.
void refuse(card_holder* h, int slot, const durable_file& f, durable_result result) {
    char reason[REASON_SIZE];
    describe(f, result, reason, sizeof reason);
    if (strcmp(reason, h->refused) == 0) return;
    snprintf(h->refused, sizeof h->refused, "%s", reason);
    port_log("memcard %d: cannot save to %s: %s; the card keeps its last saved state", slot + 1, h->path, reason);
}

// The first change of a sequence: the temporary file made, with room for the whole image.
bool begin_sequence(card_holder* h, int slot) {
    durable_result opened = durable_open(&h->out, h->path, 0644);
    if (opened == DURABLE_OK) opened = durable_reserve(&h->out, CARD_IMAGE_SIZE);
    if (opened == DURABLE_OK) {
        h->holding = true;
        lock_replacement(h);
        return true;
    }
    refuse(h, slot, h->out, opened);
    return false;
}

// A held sequence given up: its temporary file goes, and the card file stays as it was.
void give_up(card_holder* h) {
    if (!h->holding) return;
    durable_discard(&h->out);
    end_replacement(h, false);
    h->holding = false;
}

// The held image written into the temporary file, which then takes the file's place.
durable_result write_sequence(card_holder* h) {
    h->holding = false;
    if (fwrite(h->image, 1, CARD_IMAGE_SIZE, h->out.out) != CARD_IMAGE_SIZE) {
        h->out.error = errno;
        durable_discard(&h->out);
        end_replacement(h, false);
        return DURABLE_NO_WRITE;
    }
    const durable_result written = durable_commit(&h->out);
    end_replacement(h, written == DURABLE_OK || written == DURABLE_NO_FOLDER);
    return written;
}

bool card_changed(int slot) {
    card_holder* h = holders[slot];
    return h->holding || begin_sequence(h, slot);
}

bool card_settled(int slot) {
    card_holder* h = holders[slot];
    if (!h->holding) return true;
    durable_result written = write_sequence(h);
    if (written == DURABLE_NO_FOLDER)
        port_log("memcard %d: cannot flush the folder of %s: %s", slot + 1, h->path, strerror(h->out.error));
    if (written == DURABLE_OK || written == DURABLE_NO_FOLDER) {
        h->refused[0] = 0;
        return true;
    }
    refuse(h, slot, h->out, written);
    return false;
}

void card_given_up(int slot) { give_up(holders[slot]); }

const card_writer file_writer = {card_changed, card_settled, card_given_up};

} // namespace

bool memcard_open(int slot, const char* path) {
    if (slot < 0 || slot >= CARD_SLOTS) port_fatal("memcard: no slot %d", slot);
    card_holder* h = holders[slot];
    if (!h) {
        h = holders[slot] = (card_holder*)calloc(1, sizeof(card_holder));
        if (!h) port_fatal("memcard: out of memory");
        h->lock = h->next_lock = -1;
    }
    give_up(h);
    if (h->lock >= 0) close(h->lock);
    h->lock = -1;
    h->refused[0] = 0;
    free(h->path);
    h->path = nullptr;
    memset(h->image, 0, CARD_IMAGE_SIZE);
    int shown = slot + 1;
    if (!path) {
        cardfs_format_image(h->image);
        port_log("memcard %d: a new formatted card (in memory)", shown);
    } else {
        h->path = strdup(path);
        if (!h->path) port_fatal("memcard: out of memory");
        int fd = -1;
        card_open opened;
        card_made made = CARD_FOUND;
        while ((opened = open_locked(shown, path, &fd)) == CARD_MISSING &&
               (made = create_locked(h, shown, path)) == CARD_FOUND) {
        }
        if (made == CARD_FOLDER_HELD) {
            cardfs_attach_card(slot, nullptr, nullptr);
            return false;
        }
        if (opened == CARD_BUSY) port_log("memcard %d: %s: another running game uses this card file", shown, path);
        if (opened == CARD_BUSY || opened == CARD_NOT_A_FILE) {
            cardfs_attach_card(slot, nullptr, nullptr);
            return false;
        }
        // A file the run keeps, at its path whatever file each save puts there: no output of
        // the run replaces it.
        char role[32];
        snprintf(role, sizeof role, "memory card %d", shown);
        kept_files_add(path, KEPT_READ, role);
        if (opened == CARD_OPENED) {
            h->lock = fd;
            int error = 0;
            size_t got;
            bool whole = read_image(fd, h->image, &got, &error);
            if (error) port_fatal("memcard %d: cannot open %s: %s", shown, path, strerror(error));
            if (!whole) {
                char found[64];
                describe_size(fd, got, found, sizeof found);
                port_fatal("memcard %d: %s is not a raw 128 KB card image (.mcd): %s", shown, path, found);
            }
            // Left by a run of this card that was killed during a save.
            durable_remove_stale_temps(path);
            if (durable_read_only(path))
                port_log("memcard %d: %s (the file is read-only: the game reads it, and saves to it fail)", shown, path);
            else
                port_log("memcard %d: %s", shown, path);
        } else {
            port_log("memcard %d: %s: a new formatted card", shown, path);
        }
    }
    cardfs_attach_card(slot, h->image, h->path ? &file_writer : nullptr);
    return true;
}

// The game's save may be half written (a slot's frames written, its summary not yet): keeping
// the card as it was before the sequence keeps the old save whole.
void memcard_finish() {
    for (int slot = 0; slot < CARD_SLOTS; slot++) {
        card_holder* h = holders[slot];
        if (!h || !h->holding) continue;
        cardfs_card_discard(slot);
        port_log("memcard %d: the run ended during a save to %s: the save being written is not kept; the card "
                 "keeps its last saved state",
                 slot + 1, h->path);
    }
}
