// Host services over the Linux system calls; every caller shares their path and error rules.
// Not a portability layer: the runtime runs on Linux only.
#include "runtime/core/host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t path_capacity = 4096;  // PATH_MAX, with the terminating NUL

// Copies text to out when it fits with its NUL; otherwise out becomes empty.
bool copy_fitting(const char* text, char* out, size_t size) {
    const size_t length = strlen(text);
    if (length >= size) {
        if (size != 0) out[0] = '\0';
        return false;
    }
    memcpy(out, text, length + 1);
    return true;
}

bool is_directory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool path_is_separator(char c) { return c == '/'; }

bool sys_path_is_absolute(const char* path) { return path_is_separator(path[0]); }

const char* sys_path_last_separator(const char* path) { return strrchr(path, '/'); }

void sys_path_folder(const char* path, char* out, size_t size) {
    const char* slash = sys_path_last_separator(path);
    if (!slash) {
        snprintf(out, size, ".");
        return;
    }
    const size_t length = slash == path ? 1 : (size_t)(slash - path);
    snprintf(out, size, "%.*s", (int)length, path);
}

bool sys_realpath(const char* path, char* out, size_t size) {
    char resolved[path_capacity];
    if (realpath(path, resolved) == nullptr) {
        if (size != 0) out[0] = '\0';
        return false;
    }
    return copy_fitting(resolved, out, size);
}

bool cache_dir(char* out, size_t size) {
    if (size != 0) out[0] = '\0';
    const char* xdg = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    int n;
    if (xdg != nullptr && sys_path_is_absolute(xdg))
        n = snprintf(out, size, "%s/quilmo-port", xdg);
    else if (home != nullptr && sys_path_is_absolute(home))
        n = snprintf(out, size, "%s/.cache/quilmo-port", home);
    else
        return false;
    if (n < 0 || static_cast<size_t>(n) >= size) {
        // A cut path would name some other folder: give nothing rather than that.
        if (size != 0) out[0] = '\0';
        return false;
    }
    return true;
}

int sys_make_dirs(const char* path) {
    const size_t length = strlen(path);
    if (length >= path_capacity) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char partial[path_capacity];
    memcpy(partial, path, length + 1);
    // Parents one "/" at a time, errors ignored: most already exist, and a real problem
    // (a parent that is a file, no permission) shows again at the final mkdir.
    for (size_t i = 1; i < length; ++i) {
        if (!path_is_separator(partial[i])) continue;
        partial[i] = '\0';
        mkdir(partial, 0755);
        partial[i] = '/';
    }
    if (mkdir(path, 0755) == 0) return 0;
    if (errno != EEXIST) return -1;
    // An existing regular file (or anything but a directory) is not success: callers go on
    // to create files inside the path.
    if (is_directory(path)) return 0;
    errno = EEXIST;
    return -1;
}

int sys_rename(const char* from, const char* to) { return rename(from, to); }

int64_t sys_getpid() { return getpid(); }

bool sys_exe_path(char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    const ssize_t n = readlink("/proc/self/exe", out, size);
    // readlink does not add a NUL and silently truncates: a path that fills the whole
    // buffer may have been cut.
    if (n <= 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    out[n] = '\0';
    return true;
}

int sys_open_read(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

int sys_file_stat(int fd, sys_stat* out) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    out->size = static_cast<uint64_t>(st.st_size);
    out->is_regular = S_ISREG(st.st_mode) ? 1 : 0;
    out->mtime_sec = st.st_mtim.tv_sec;
    out->mtime_nsec = st.st_mtim.tv_nsec;
    out->inode = st.st_ino;
    out->device = st.st_dev;
    return 0;
}

int64_t sys_pread(int fd, void* buffer, size_t size, int64_t offset) {
    ssize_t n;
    do {
        n = pread(fd, buffer, size, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Linux releases the descriptor even when close reports EINTR, so it is never retried.
void sys_close(int fd) { close(fd); }

void stream_set_buffer(FILE* stream) { setvbuf(stream, nullptr, _IOLBF, BUFSIZ); }
