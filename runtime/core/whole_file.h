// Reading a whole host file into memory: the settings, mod.json files, the text pack, input
// scripts, save states and the texture index. Not for the disc image or card images, which
// are read in place.
#pragma once
#include <cstddef>

#include "runtime/core/user_file.h"

enum whole_file_result : int {
    WHOLE_FILE_OK,
    WHOLE_FILE_NO_OPEN,    // cannot be opened or measured; errno says why
    WHOLE_FILE_NOT_A_FILE, // a folder, FIFO, device or socket: *kind says which
    WHOLE_FILE_TOO_LARGE,  // above the caller's limit
    WHOLE_FILE_SHORT,      // a read failed or ended early
    WHOLE_FILE_NO_MEMORY,
};

// The file's bytes in *data (malloc'd, one NUL after them so text can be parsed as it is)
// and their count in *size. On any failure *data is nullptr. Nothing waits on a FIFO or a
// device. kind, when given, receives what the path names (USER_FILE_EMPTY for a file of 0
// bytes, which reads as WHOLE_FILE_OK).
whole_file_result whole_file_read(const char* path, size_t max_size, char** data, size_t* size,
                                  user_file_kind* kind = nullptr);
