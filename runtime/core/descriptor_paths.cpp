// Which paths name this process's descriptors, found where their links lead, and which
// descriptors the program was started with.
#include "runtime/core/descriptor_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/host.h"

namespace {

enum : int { NOTED_MAX = 1024, LINK_HOPS_MAX = 40 };

uint64_t inherited[NOTED_MAX / 64];

// This process's folder of descriptors as realpath gives it: /proc/PID/fd, or a thread's
// /proc/PID/task/TID/fd (/dev/fd and /proc/self lead there).
bool is_own_descriptor_folder(const char* real) {
    char own[48];
    const int length = snprintf(own, sizeof own, "/proc/%ld/", (long)getpid());
    if (strncmp(real, own, (size_t)length) != 0) return false;
    const char* rest = real + length;
    if (strcmp(rest, "fd") == 0) return true;
    if (strncmp(rest, "task/", 5) != 0) return false;
    const size_t digits = strspn(rest + 5, "0123456789");
    return digits > 0 && strcmp(rest + 5 + digits, "/fd") == 0;
}

// The descriptor whose entry path is, without following path itself: its name a number as the
// kernel writes it (no leading zero), in this process's folder of descriptors.
int descriptor_entry(const char* path) {
    const char* slash = sys_path_last_separator(path);
    const char* name = slash ? slash + 1 : path;
    const size_t length = strlen(name);
    if (length == 0 || length > 9 || strspn(name, "0123456789") != length || (name[0] == '0' && length > 1))
        return -1;
    char folder[PATH_MAX], real[PATH_MAX];
    sys_path_folder(path, folder, sizeof folder);
    if (!realpath(folder, real) || !is_own_descriptor_folder(real)) return -1;
    return atoi(name);
}

} // namespace

void descriptors_note_inherited() {
    memset(inherited, 0, sizeof inherited);
    for (int fd = 0; fd < NOTED_MAX; fd++)
        if (fcntl(fd, F_GETFD) != -1) inherited[fd / 64] |= 1ull << (fd % 64);
}

// One link at a time, as the kernel would follow them, stopping at an entry of the descriptor
// folder: reading that link gives the name of the file behind the descriptor, which a pipe's
// or a deleted file's is not.
int descriptor_named(const char* path) {
    char at[PATH_MAX];
    if (snprintf(at, sizeof at, "%s", path) >= (int)sizeof at) return -1;
    for (int hops = 0; hops < LINK_HOPS_MAX; hops++) {
        const int fd = descriptor_entry(at);
        if (fd >= 0) return fd;
        struct stat st;
        if (lstat(at, &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
        char link[PATH_MAX];
        const ssize_t n = readlink(at, link, sizeof link - 1);
        if (n < 0) return -1;
        link[n] = 0;
        // A relative link names a file beside the link.
        const char* slash = link[0] == '/' ? nullptr : sys_path_last_separator(at);
        const size_t kept = slash ? (size_t)(slash - at) + 1 : 0;
        if (kept + (size_t)n + 1 > sizeof at) return -1;
        memmove(at + kept, link, (size_t)n + 1);
    }
    return -1;
}

bool descriptor_inherited(int fd) { return fd >= 0 && fd < NOTED_MAX && (inherited[fd / 64] >> (fd % 64) & 1); }

bool names_inherited_descriptor(const char* path) { return descriptor_inherited(descriptor_named(path)); }
