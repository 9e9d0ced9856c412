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

char* temp_path_of(const char* path) {
    size_t length = strlen(path);
    auto* temp = (char*)malloc(length + 5);
    if (!temp) port_fatal("memcard: out of memory");
    memcpy(temp, path, length);
    memcpy(temp + length, ".tmp", 5);
    return temp;
}

bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= (size_t)n;
    }
    return true;
}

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

// Flushes the folder so that the rename itself survives a power loss.
void flush_folder(int slot, const char* path) {
    char folder[4096];
    folder_of(path, folder, sizeof folder);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) port_log("memcard %d: cannot flush the folder of %s: %s", slot + 1, path, strerror(errno));
    if (fd >= 0) close(fd);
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
    char* temp = temp_path_of(h->path);
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) port_fatal("memcard %d: cannot write %s: %s", shown, temp, strerror(errno));
    bool written = write_all(fd, h->image, CARD_IMAGE_SIZE) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temp);
        port_fatal("memcard %d: cannot write %s: %s", shown, temp, strerror(error));
    }
    if (rename(temp, h->path) != 0) {
        error = errno;
        unlink(temp);
        port_fatal("memcard %d: cannot rename %s to %s: %s", shown, temp, h->path, strerror(error));
    }
    free(temp);
    flush_folder(slot, h->path);
}

bool memcard_paths_clash(const char* path1, const char* path2) {
    char* temp1 = temp_path_of(path1);
    char* temp2 = temp_path_of(path2);
    bool clash = same_file(path1, path2) || same_file(temp1, path2) || same_file(path1, temp2);
    free(temp1);
    free(temp2);
    return clash;
}
