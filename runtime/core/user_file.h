// The files a user names (the settings, the disc and its .cue, the cards, an input script, the
// game data manifest, the frame log and run record): opened without waiting, and the one
// wording for a path that names something else than a file. Not the reading itself.
#pragma once
#include <cstddef>

#include "runtime/core/host.h"

enum user_file_kind : int {
    USER_FILE_REGULAR,
    USER_FILE_EMPTY,           // a regular file of 0 bytes
    USER_FILE_NO_OPEN,         // cannot be opened (a missing file, no permission): errno says why
    USER_FILE_FOLDER,
    USER_FILE_FIFO,
    USER_FILE_FIFO_NO_READER,  // a FIFO opened for writing that no program reads
    USER_FILE_DEVICE,
    USER_FILE_SOCKET,
};

struct user_file {
    int fd;              // a regular file's descriptor (blocking, close-on-exec), else -1
    user_file_kind kind;
    sys_stat st;         // a regular file's status
};

// Read-only. A FIFO's open would wait for a writer and a device's read may never end, so the
// path is opened without blocking and looked at before anything is read: anything but a
// regular file is closed again and only named by its kind.
user_file user_file_open_read(const char* path);
// For writing to a path that exists and is no regular file: a terminal, a device or a FIFO
// that a program reads are written as they are (fd >= 0, kind as it is); a folder, or a FIFO
// that no program reads (whose open would wait for one), gives -1 with the kind. Regular and
// new files are the caller's (durable_file).
user_file user_file_open_write_special(const char* path);

// "a FIFO (a named pipe), not a file: give WANTED", "the file is empty: give WANTED" and so
// on, for a kind that is no usable file; false for USER_FILE_REGULAR and USER_FILE_NO_OPEN,
// whose lines are the caller's.
bool user_file_refusal(user_file_kind kind, const char* wanted, char* out, size_t size);
