// The files a run writes to paths the user names: checked and opened without waiting, written
// whole under a temporary name when they are regular files, and closed with the reason of a
// failed write.
#include "runtime/core/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/user_file.h"

namespace {

// A path that exists and is no regular file (its links followed).
bool names_special_file(const char* path, struct stat* st) { return stat(path, st) == 0 && !S_ISREG(st->st_mode); }

// The temporary file of a regular or new file; false with the reason in why.
bool open_durable(durable_file* f, const char* path, char* why, size_t size) {
    const durable_result opened = durable_open(f, path, 0666);
    if (opened == DURABLE_OK) return true;
    if (opened == DURABLE_READ_ONLY)
        snprintf(why, size, "the file is read-only");
    else if (f->error == ENOENT)
        snprintf(why, size, "its folder does not exist");
    else
        snprintf(why, size, "cannot write in its folder: %s", strerror(f->error));
    return false;
}

} // namespace

bool output_file_open(output_file* o, const char* path, const char* wanted, char* why, size_t size) {
    o->path = path;
    o->stream = nullptr;
    o->error = 0;
    struct stat st;
    if (names_special_file(path, &st)) {
        const user_file special = user_file_open_write_special(path);
        if (special.fd < 0 && user_file_refusal(special.kind, wanted, why, size)) return false;
        o->durable = false;
        o->stream = special.fd < 0 ? nullptr : fdopen(special.fd, "w");
        if (!o->stream) {
            snprintf(why, size, "cannot open: %s", strerror(errno));
            if (special.fd >= 0) close(special.fd);
        }
        return o->stream != nullptr;
    }
    o->durable = true;
    if (!open_durable(&o->file, path, why, size)) return false;
    o->stream = o->file.out;
    return true;
}

bool output_file_check(const char* path, const char* wanted, char* why, size_t size) {
    struct stat st;
    if (names_special_file(path, &st)) {
        if (!S_ISDIR(st.st_mode)) return true;
        user_file_refusal(USER_FILE_FOLDER, wanted, why, size);
        return false;
    }
    durable_file f;
    if (!open_durable(&f, path, why, size)) return false;
    durable_discard(&f);
    return true;
}

void output_file_failed(output_file* o) {
    if (!o->error) o->error = errno ? errno : EIO;
}

void output_file_keep_when_abandoned(output_file* o) {
    if (o->stream && o->durable) durable_keep_when_abandoned(&o->file);
}

int output_file_close(output_file* o) {
    FILE* f = o->stream;
    if (!f) return o->error;
    o->stream = nullptr;
    if (fflush(f) != 0)
        output_file_failed(o);
    else if (ferror(f) && !o->error)
        o->error = EIO; // a failed write that its writer did not note: its errno is gone
    if (!o->durable) {
        if (fclose(f) != 0) output_file_failed(o);
        return o->error;
    }
    if (o->error) {
        durable_discard(&o->file);
        return o->error;
    }
    const durable_result closed = durable_commit(&o->file);
    // A folder that could not be flushed holds the whole file all the same.
    return closed == DURABLE_OK || closed == DURABLE_NO_FOLDER ? 0 : o->file.error;
}

void output_file_discard(output_file* o) {
    if (!o->stream) return;
    if (o->durable)
        durable_discard(&o->file);
    else
        fclose(o->stream);
    o->stream = nullptr;
}
