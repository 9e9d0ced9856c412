// The advisory lock of a whole file (flock) that running games hold against each other.
#include "runtime/core/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

int (*file_lock_call)(int fd, int operation) = flock;

int file_lock_try(int fd) {
    while (file_lock_call(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
    return 0;
}

bool file_is_named(int fd, const char* path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
