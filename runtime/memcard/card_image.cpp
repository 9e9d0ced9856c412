// The card image files: reading and checking them at start-up, creating a formatted card for
// a missing file, and the atomic write-back after each change.
#include "runtime/memcard/card_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/durable_file.h"
#include "runtime/core/host.h"
#include "runtime/core/log.h"
#include "runtime/memcard/card_fs.h"

namespace {

// Allocated on the first open of its slot and kept for the whole run.
struct card_holder {
    uint8_t image[CARD_IMAGE_SIZE];
    char* path; // owned; none for a card kept in memory
};
card_holder* holders[CARD_SLOTS];

// Reads the whole file into the image: false unless it holds exactly 131,072 bytes.
bool read_image(int fd, uint8_t* image, int* error) {
    size_t got = 0;
    uint8_t extra;
    for (;;) {
        uint8_t* to = got < CARD_IMAGE_SIZE ? image + got : &extra;
        size_t want = got < CARD_IMAGE_SIZE ? CARD_IMAGE_SIZE - got : 1;
        ssize_t n = read(fd, to, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            return false;
        }
        if (n == 0) return got == CARD_IMAGE_SIZE;
        got += (size_t)n;
        if (got > CARD_IMAGE_SIZE) return false;
    }
}

// The folder that holds path: "." for a bare name.
void folder_of(const char* path, char* out, size_t size) {
    const char* slash = sys_path_last_separator(path);
    if (!slash) {
        snprintf(out, size, ".");
        return;
    }
    size_t length = slash == path ? 1 : (size_t)(slash - path);
    snprintf(out, size, "%.*s", (int)length, path);
}

bool same_folder_and_name(const char* a, const char* b) {
    char folder_a[4096], folder_b[4096];
    folder_of(a, folder_a, sizeof folder_a);
    folder_of(b, folder_b, sizeof folder_b);
    const char* slash_a = sys_path_last_separator(a);
    const char* slash_b = sys_path_last_separator(b);
    if (strcmp(slash_a ? slash_a + 1 : a, slash_b ? slash_b + 1 : b) != 0) return false;
    struct stat sa, sb;
    if (stat(folder_a, &sa) != 0 || stat(folder_b, &sb) != 0) return strcmp(folder_a, folder_b) == 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    return same_folder_and_name(a, b);
}

} // namespace

void memcard_open(int slot, const char* path) {
    if (slot < 0 || slot >= CARD_SLOTS) port_fatal("memcard: no slot %d", slot);
    card_holder* h = holders[slot];
    if (!h) {
        h = holders[slot] = (card_holder*)calloc(1, sizeof(card_holder));
        if (!h) port_fatal("memcard: out of memory");
    }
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
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            int error = 0;
            bool whole = read_image(fd, h->image, &error);
            close(fd);
            if (error) port_fatal("memcard %d: cannot open %s: %s", shown, path, strerror(error));
            if (!whole) port_fatal("memcard %d: %s is not a raw 128 KB card image (.mcd)", shown, path);
            port_log("memcard %d: %s", shown, path);
        } else if (errno != ENOENT) {
            port_fatal("memcard %d: cannot open %s: %s", shown, path, strerror(errno));
        } else {
            cardfs_format_image(h->image);
            memcard_write_back(slot);
            port_log("memcard %d: %s: a new formatted card", shown, path);
        }
    }
    cardfs_attach_card(slot, h->image, memcard_write_back);
}

void memcard_write_back(int slot) {
    if (slot < 0 || slot >= CARD_SLOTS || !holders[slot] || !holders[slot]->path) return;
    const card_holder* h = holders[slot];
    int shown = slot + 1;
    durable_file f;
    switch (durable_write(&f, h->path, h->image, CARD_IMAGE_SIZE, 0644)) {
    case DURABLE_OK: break;
    case DURABLE_NO_TEMP:
    case DURABLE_NO_WRITE: port_fatal("memcard %d: cannot write %s: %s", shown, f.temp, strerror(f.error));
    case DURABLE_NO_RENAME:
        port_fatal("memcard %d: cannot rename %s to %s: %s", shown, f.temp, f.path, strerror(f.error));
    case DURABLE_NO_FOLDER:
        port_log("memcard %d: cannot flush the folder of %s: %s", shown, f.path, strerror(f.error));
        break;
    }
}

bool memcard_paths_clash(const char* path1, const char* path2) {
    char temp1[DURABLE_PATH_SIZE + 32], temp2[DURABLE_PATH_SIZE + 32];
    if (!durable_temp_path(path1, temp1, sizeof temp1) || !durable_temp_path(path2, temp2, sizeof temp2))
        return same_file(path1, path2);
    return same_file(path1, path2) || same_file(temp1, path2) || same_file(path1, temp2);
}
