// Opens the files a user names without waiting on a FIFO or a device, and words a path that
// names no file.
#include "runtime/core/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Whatever is none of the four tested types, such as a character or block device, counts as
// USER_FILE_DEVICE. Emptiness is not looked at here.
user_file_kind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return USER_FILE_REGULAR;
    if (S_ISDIR(mode)) return USER_FILE_FOLDER;
    if (S_ISFIFO(mode)) return USER_FILE_FIFO;
    if (S_ISSOCK(mode)) return USER_FILE_SOCKET;
    return USER_FILE_DEVICE;
}

// A socket cannot be opened at all (ENXIO): its kind comes from the path.
user_file_kind kind_of_unopened(const char* path) {
    // The stat may overwrite the errno of the failed open, which the caller of a USER_FILE_NO_OPEN
    // result reads.
    const int saved = errno;
    struct stat st;
    const bool socket = stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
    errno = saved;
    return socket ? USER_FILE_SOCKET : USER_FILE_NO_OPEN;
}

// Non-blocking mode serves the open only. F_SETFL replaces the status flags as a whole, so the
// others are read first and kept.
bool set_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

user_file refused(int fd, user_file_kind kind) {
    // Like stat above, close may change errno.
    const int saved = errno;
    if (fd >= 0) close(fd);
    errno = saved;
    return user_file{-1, kind, {}};
}

} // namespace

user_file user_file_open_read(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refused(-1, kind_of_unopened(path));
    struct stat st;
    // The descriptor is asked, not the path, so the kind belongs to the file that was opened even
    // if the name changes meanwhile.
    if (fstat(fd, &st) != 0) return refused(fd, USER_FILE_NO_OPEN);
    const user_file_kind kind = kind_of(st.st_mode);
    if (kind != USER_FILE_REGULAR) return refused(fd, kind);
    user_file f{fd, kind, {}};
    if (!set_blocking(fd) || sys_file_stat(fd, &f.st) != 0) return refused(fd, USER_FILE_NO_OPEN);
    // An empty file keeps its open descriptor, so the caller has to close it; fd, not kind, tells
    // whether there is one.
    if (f.st.size == 0) f.kind = USER_FILE_EMPTY;
    return f;
}

user_file user_file_open_write_special(const char* path) {
    struct stat named;
    if (stat(path, &named) != 0) return refused(-1, USER_FILE_NO_OPEN);
    const user_file_kind kind = kind_of(named.st_mode);
    // Sorted out before the open, which would fail on a folder and lose its kind.
    if (kind == USER_FILE_FOLDER) return refused(-1, kind);
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // A socket's open fails with ENXIO too, so the kind from the stat tells the two apart.
    if (fd < 0 && errno == ENXIO && kind == USER_FILE_FIFO) return refused(-1, USER_FILE_FIFO_NO_READER);
    if (fd < 0) return refused(-1, kind_of_unopened(path));
    if (!set_blocking(fd)) return refused(fd, USER_FILE_NO_OPEN);
    return user_file{fd, kind, {}};
}

bool user_file_refusal(user_file_kind kind, const char* wanted, char* out, size_t size) {
    const char* what = nullptr;
    switch (kind) {
    case USER_FILE_REGULAR:
    case USER_FILE_NO_OPEN: return false;
    case USER_FILE_EMPTY: snprintf(out, size, "the file is empty: give %s", wanted); return true;
    case USER_FILE_FIFO_NO_READER:
        snprintf(out, size, "a FIFO (a named pipe) that no program reads: give %s, or start its reader first", wanted);
        return true;
    case USER_FILE_FOLDER: what = "a folder"; break;
    case USER_FILE_FIFO: what = "a FIFO (a named pipe)"; break;
    case USER_FILE_DEVICE: what = "a device"; break;
    case USER_FILE_SOCKET: what = "a socket"; break;
    }
    snprintf(out, size, "%s, not a file: give %s", what, wanted);
    return true;
}
