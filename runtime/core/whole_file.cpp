// Reads a whole host file through the host services' positional reads.
#include "runtime/core/whole_file.h"

#include <cstdlib>

whole_file_result whole_file_read(const char* path, size_t max_size, char** data, size_t* size,
                                  user_file_kind* kind) {
    *data = nullptr;
    *size = 0;
    user_file f = user_file_open_read(path);
    if (kind) *kind = f.kind;
    if (f.kind == USER_FILE_NO_OPEN) return WHOLE_FILE_NO_OPEN;
    // An empty file passes, since it has a descriptor; its loop below runs zero times and the
    // result is one NUL.
    if (f.fd < 0) return WHOLE_FILE_NOT_A_FILE;
    const int fd = f.fd;
    const sys_stat& st = f.st;
    if (st.size > max_size) {
        sys_close(fd);
        return WHOLE_FILE_TOO_LARGE;
    }
    // The extra byte holds the NUL and keeps the request above 0 bytes for an empty file.
    char* bytes = (char*)malloc((size_t)st.size + 1);
    if (!bytes) {
        sys_close(fd);
        return WHOLE_FILE_NO_MEMORY;
    }
    size_t done = 0;
    while (done < st.size) {
        int64_t got = sys_pread(fd, bytes + done, (size_t)st.size - done, (int64_t)done);
        // A failed read and an early end, as when the file shrank since its size was taken, both
        // leave done below the size.
        if (got <= 0) break;
        done += (size_t)got;
    }
    sys_close(fd);
    if (done != st.size) {
        free(bytes);
        return WHOLE_FILE_SHORT;
    }
    bytes[done] = '\0';
    *data = bytes;
    *size = done;
    return WHOLE_FILE_OK;
}
