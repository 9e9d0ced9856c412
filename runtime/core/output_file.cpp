// The files a run writes to paths the user names: checked before the run without changing
// anything, opened without waiting, written at their path as they go or whole under a
// temporary name, and closed with the reason of a failed write.
#include "runtime/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/host.h"
#include "runtime/core/user_file.h"

namespace {

// A path that exists and is no regular file (its links followed).
bool names_special_file(const char* path, struct stat* st) { return stat(path, st) == 0 && !S_ISREG(st->st_mode); }

// A missing folder is the one the file would land in: a link's target's.
void say_missing_folder(const char* path, char* why, size_t size) {
    char target[DURABLE_PATH_SIZE];
    if (durable_final_path(path, target, sizeof target) && strcmp(target, path) != 0)
        snprintf(why, size, "it links to %s, whose folder does not exist", target);
    else
        snprintf(why, size, "its folder does not exist");
}

// The temporary file of a regular or new file; false with the reason in why.
bool open_durable(durable_file* f, const char* path, char* why, size_t size) {
    const durable_result opened = durable_open(f, path, 0666);
    if (opened == DURABLE_OK) return true;
    if (opened == DURABLE_READ_ONLY)
        snprintf(why, size, "the file is read-only");
    else if (f->error == ENOENT)
        say_missing_folder(path, why, size);
    else
        snprintf(why, size, "cannot write in its folder: %s", strerror(f->error));
    return false;
}

// A file written as it goes is opened in place: an existing one needs its own permission, a new
// one a folder it can be made in (where a link leads). Nothing is made to find out.
bool check_in_place(const char* path, char* why, size_t size) {
    if (access(path, F_OK) == 0) {
        // Root writes any file: the mode itself says that the user keeps it, as for a replacement.
        if (durable_read_only(path)) {
            snprintf(why, size, "the file is read-only");
            return false;
        }
        if (access(path, W_OK) == 0) return true;
        snprintf(why, size, "the file cannot be written: %s", strerror(errno));
        return false;
    }
    char target[DURABLE_PATH_SIZE], folder[DURABLE_PATH_SIZE];
    sys_path_folder(durable_final_path(path, target, sizeof target) ? target : path, folder, sizeof folder);
    if (access(folder, W_OK | X_OK) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR)
        say_missing_folder(path, why, size);
    else
        snprintf(why, size, "cannot write in its folder: %s", strerror(errno));
    return false;
}

// A regular file, or the place of a new one: what its opening will need, changing nothing at
// path. A file replaced whole needs its folder: a temporary file made there and removed.
bool check_regular(const char* path, output_write how, char* why, size_t size) {
    if (how == OUTPUT_AS_IT_GOES) return check_in_place(path, why, size);
    durable_file f;
    if (!open_durable(&f, path, why, size)) return false;
    durable_discard(&f);
    return true;
}

// At its path, emptied now; without waiting should a FIFO have taken the file's place.
FILE* open_in_place(const char* path, char* why, size_t size) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENOENT)
            say_missing_folder(path, why, size);
        else
            snprintf(why, size, "cannot open: %s", strerror(errno));
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    FILE* f = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        snprintf(why, size, "cannot open: %s", strerror(errno));
        close(fd);
    }
    return f;
}

} // namespace

bool output_file_prepare(output_file* o, const char* path, output_write how, const char* wanted, char* why,
                         size_t size) {
    *o = output_file{};
    o->path = path;
    o->how = how;
    struct stat st;
    if (!names_special_file(path, &st)) return check_regular(path, how, why, size);
    const user_file special = user_file_open_write_special(path);
    if (special.fd < 0 && user_file_refusal(special.kind, wanted, why, size)) return false;
    o->special = true;
    o->stream = special.fd < 0 ? nullptr : fdopen(special.fd, "w");
    if (!o->stream) {
        snprintf(why, size, "cannot open: %s", strerror(errno));
        if (special.fd >= 0) close(special.fd);
    }
    return o->stream != nullptr;
}

bool output_file_open(output_file* o, char* why, size_t size) {
    o->error = 0;
    if (o->special) return o->stream != nullptr;
    if (o->how == OUTPUT_AS_IT_GOES) {
        o->stream = open_in_place(o->path, why, size);
        return o->stream != nullptr;
    }
    if (!open_durable(&o->file, o->path, why, size)) return false;
    o->stream = o->file.out;
    return true;
}

bool output_file_check(const char* path, output_write how, const char* wanted, char* why, size_t size) {
    struct stat st;
    if (!names_special_file(path, &st)) return check_regular(path, how, why, size);
    if (!S_ISDIR(st.st_mode)) return true;
    user_file_refusal(USER_FILE_FOLDER, wanted, why, size);
    return false;
}

bool output_file_rewritable(const output_file* o) { return o->stream && !o->special && o->how == OUTPUT_AS_IT_GOES; }

void output_file_failed(output_file* o) {
    if (!o->error) o->error = errno ? errno : EIO;
}

int output_file_close(output_file* o) {
    FILE* f = o->stream;
    if (!f) return o->error;
    o->stream = nullptr;
    if (fflush(f) != 0)
        output_file_failed(o);
    else if (ferror(f) && !o->error)
        o->error = EIO; // a failed write that its writer did not note: its errno is gone
    if (o->special || o->how == OUTPUT_AS_IT_GOES) {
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
