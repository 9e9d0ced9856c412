// Reads a whole host file through the host services' positional reads.
#include "runtime/core/whole_file.h"

#include <cerrno>
#include <cstdlib>

#include "runtime/core/host.h"

whole_file_result whole_file_read(const char* path, size_t max_size, char** data, size_t* size) {
    *data = nullptr;
    *size = 0;
    int fd = sys_open_read(path);
    if (fd < 0) return WHOLE_FILE_NO_OPEN;
    sys_stat st;
    if (sys_file_stat(fd, &st) != 0) {
        int saved = errno;
        sys_close(fd);
        errno = saved;
        return WHOLE_FILE_NO_OPEN;
    }
    if (st.size > max_size) {
        sys_close(fd);
        return WHOLE_FILE_TOO_LARGE;
    }
    char* bytes = (char*)malloc((size_t)st.size + 1);
    if (!bytes) {
        sys_close(fd);
        return WHOLE_FILE_NO_MEMORY;
    }
    size_t done = 0;
    while (done < st.size) {
        int64_t got = sys_pread(fd, bytes + done, (size_t)st.size - done, (int64_t)done);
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
