// The files a run writes to paths the user names: checked before the run without changing
// anything, opened without waiting and held against the files the run keeps before anything is
// written, written at their path as they go, whole under a temporary name or through a
// descriptor the shell set up, and closed with the reason of a failed write.
#include "runtime/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/descriptor_paths.h"
#include "runtime/core/host.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/user_file.h"

namespace {

bool is_whole(output_write how) { return how != OUTPUT_AS_IT_GOES; }

kept_kind kind_of(const output_file* o) {
    if (o->how == OUTPUT_STATE) return KEPT_STATE;
    return o->inherited ? KEPT_STREAM : KEPT_OUTPUT;
}

// A descriptor is written through only when the shell opened it for writing; any other is one
// the program holds or will hold, its own files (the disc, a card) among them.
bool check_descriptor(int fd, char* why, size_t size) {
    if (!descriptor_inherited(fd)) {
        snprintf(why, size,
                 "descriptor %d was not open when the game started, so it would be one of the game's own files: give "
                 "the path of a file, or open descriptor %d in the shell (%d>FILE)",
                 fd, fd, fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        snprintf(why, size,
                 "descriptor %d is open for reading only: open it for writing in the shell (%d>FILE or %d>>FILE)", fd,
                 fd, fd);
        return false;
    }
    return true;
}

// A copy of the descriptor, so that the output's close leaves the shell's stream open: the
// copy shares its file and its offset, and its O_APPEND as the shell set it.
bool open_descriptor(output_file* o, int fd, char* why, size_t size) {
    if (!check_descriptor(fd, why, size)) return false;
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    o->stream = copy < 0 ? nullptr : fdopen(copy, "w");
    if (!o->stream) {
        snprintf(why, size, "cannot write through descriptor %d: %s", fd, strerror(errno));
        if (copy >= 0) close(copy);
        return false;
    }
    o->inherited = true;
    return true;
}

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

// The temporary file of a regular or new file; false with the reason in why. A state's is its
// owner's alone.
bool open_durable(durable_file* f, const char* path, output_write how, char* why, size_t size) {
    const durable_result opened = durable_open(f, path, how == OUTPUT_STATE ? 0600 : 0666);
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
    if (!open_durable(&f, path, how, why, size)) return false;
    durable_discard(&f);
    return true;
}

// The file o's stream or descriptor is open on, held against the files the run reads or keeps
// and the outputs opened before: false with the reason when it is one of them. A file written
// as it goes is kept itself from now on. A terminal or /dev/null is written by many.
bool hold(output_file* o, int fd, char* why, size_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        snprintf(why, size, "cannot open: %s", strerror(errno));
        return false;
    }
    if (S_ISCHR(st.st_mode)) return true;
    o->shared = kept_files_shared((uint64_t)st.st_dev, (uint64_t)st.st_ino, kind_of(o));
    if (o->shared) {
        output_file_reason(o, EEXIST, why, size);
        return false;
    }
    if (is_whole(o->how)) return true;
    char label[DURABLE_PATH_SIZE + 64];
    snprintf(label, sizeof label, "%s %s", o->option, o->path);
    kept_files_name(o->path, label);
    kept_files_add_open((uint64_t)st.st_dev, (uint64_t)st.st_ino, kind_of(o), o->path, nullptr);
    o->kept = true;
    o->kept_device = (uint64_t)st.st_dev;
    o->kept_inode = (uint64_t)st.st_ino;
    return true;
}

// At its path, without waiting should a FIFO have taken the file's place, and not emptied: a
// file the run keeps that the path names now (a link made since the check) loses nothing.
FILE* open_in_place(output_file* o, char* why, size_t size) {
    const int fd = open(o->path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENOENT)
            say_missing_folder(o->path, why, size);
        else
            snprintf(why, size, "cannot open: %s", strerror(errno));
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    const bool ready = hold(o, fd, why, size);
    FILE* f = ready && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        if (ready) snprintf(why, size, "cannot open: %s", strerror(errno));
        close(fd);
    }
    return f;
}

// The line of a refusal at the opening: the clash's, or the output's own head and why.
__attribute__((format(printf, 2, 0))) void say_refusal(const output_file* o, const char* head, const char* why) {
    if (o->shared) {
        port_log("%s %s and %s name one file: give %s another path", o->option, o->path, o->shared, o->option);
        return;
    }
    char line[DURABLE_PATH_SIZE + 64];
    snprintf(line, sizeof line, head, o->path);
    port_log("%s: %s", line, why);
}

// The commit's look at the path right before the rename.
bool held_at_rename(const char* path, void* context) {
    output_file* o = (output_file*)context;
    o->shared = kept_files_shared_at(path, kind_of(o));
    return o->shared != nullptr;
}

} // namespace

bool output_file_prepare(output_file* o, const char* option, const char* path, output_write how, const char* wanted,
                         char* why, size_t size) {
    *o = output_file{};
    o->option = option;
    o->path = path;
    o->how = how;
    const int fd = descriptor_named(path);
    if (fd >= 0) return open_descriptor(o, fd, why, size);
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
    o->at_close = false;
    o->shared = nullptr;
    if (o->special || o->inherited) {
        if (!o->stream) return false;
        // The program's own lines share the stream, as may other outputs: whole lines each.
        if (o->inherited) stream_set_buffer(o->stream);
        o->opened = hold(o, fileno(o->stream), why, size);
        if (o->opened) return true;
        fclose(o->stream);
        o->stream = nullptr;
        return false;
    }
    if (o->how == OUTPUT_AS_IT_GOES) {
        o->stream = open_in_place(o, why, size);
    } else if (open_durable(&o->file, o->path, o->how, why, size)) {
        o->stream = o->file.out;
    }
    o->opened = o->stream != nullptr;
    return o->opened;
}

bool output_file_hold(output_file* o, const char* head) {
    char why[DURABLE_PATH_SIZE + 128];
    if (o->opened || output_file_open(o, why, sizeof why)) return true;
    say_refusal(o, head, why);
    return false;
}

bool output_file_start(output_file* o, const char* head) {
    if (!output_file_hold(o, head)) return false;
    struct stat st;
    if (o->special || o->inherited || o->how != OUTPUT_AS_IT_GOES) return true;
    if (fstat(fileno(o->stream), &st) == 0 && (!S_ISREG(st.st_mode) || ftruncate(fileno(o->stream), 0) == 0))
        return true;
    char why[128];
    snprintf(why, sizeof why, "cannot empty it: %s", strerror(errno));
    say_refusal(o, head, why);
    return false;
}

bool output_file_check(const char* path, output_write how, const char* wanted, char* why, size_t size) {
    const int fd = descriptor_named(path);
    if (fd >= 0) return check_descriptor(fd, why, size);
    struct stat st;
    if (!names_special_file(path, &st)) return check_regular(path, how, why, size);
    if (!S_ISDIR(st.st_mode)) return true;
    user_file_refusal(USER_FILE_FOLDER, wanted, why, size);
    return false;
}

bool output_file_rewritable(const output_file* o) {
    return o->stream && !o->special && !o->inherited && o->how == OUTPUT_AS_IT_GOES;
}

void output_file_failed(output_file* o) {
    if (!o->error) o->error = errno ? errno : EIO;
}

int output_file_close(output_file* o) {
    FILE* f = o->stream;
    if (!f) return o->error;
    o->stream = nullptr;
    o->opened = false;
    if (fflush(f) != 0)
        output_file_failed(o);
    else if (ferror(f) && !o->error)
        o->error = EIO; // a failed write that its writer did not note: its errno is gone
    if (o->special || o->inherited || o->how == OUTPUT_AS_IT_GOES) {
        if (fclose(f) != 0 && !o->error) {
            o->at_close = true;
            output_file_failed(o);
        }
        if (o->kept) kept_files_closed(o->kept_device, o->kept_inode, o->path);
        o->kept = false;
        return o->error;
    }
    if (o->error) {
        durable_discard(&o->file);
        return o->error;
    }
    const durable_result closed = durable_commit_held(&o->file, held_at_rename, o);
    // A folder that could not be flushed holds the whole file all the same.
    return closed == DURABLE_OK || closed == DURABLE_NO_FOLDER ? 0 : o->file.error;
}

void output_file_reason(const output_file* o, int error, char* out, size_t size) {
    if (o->shared)
        snprintf(out, size, "it names the same file as %s: that file is kept as it was", o->shared);
    else
        snprintf(out, size, "%s", strerror(error));
}
