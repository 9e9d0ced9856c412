// The one way a file is replaced whole: temporary file, flush, rename, folder flush.
#include "runtime/core/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <atomic>

#include "runtime/core/host.h"

int (*durable_step_hook)(durable_step step, const durable_file* f);

namespace {

enum : int { LINK_HOPS_MAX = 40 };

// Follows symbolic links from path to the name they end at, so that the replacement lands
// on the link's target and the link stays.
bool follow_links(const char* path, char* out, size_t size) {
    if (snprintf(out, size, "%s", path) >= (int)size) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (int hops = 0; hops < LINK_HOPS_MAX; hops++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[DURABLE_PATH_SIZE];
        ssize_t n = readlink(out, link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = 0;
        if (link[0] == '/') {
            memcpy(out, link, (size_t)n + 1);
            continue;
        }
        // A relative link names a file beside the link.
        char* slash = strrchr(out, '/');
        size_t dir_length = slash ? (size_t)(slash - out) + 1 : 0;
        if (dir_length + (size_t)n + 1 > size) {
            errno = ENAMETOOLONG;
            return false;
        }
        memcpy(out + dir_length, link, (size_t)n + 1);
    }
    errno = ELOOP;
    return false;
}

// The folder that holds path, and the name in it.
void split_path(const char* path, char* dir, size_t dir_size, const char** name) {
    const char* slash = strrchr(path, '/');
    if (!slash) {
        snprintf(dir, dir_size, ".");
        *name = path;
        return;
    }
    const size_t length = slash == path ? 1 : (size_t)(slash - path);
    snprintf(dir, dir_size, "%.*s", (int)length, path);
    *name = slash + 1;
}

// Removes "NAME.tmpPID" beside path when no process PID runs: a writer killed between its
// write and its rename. A process that runs (or that this one may not signal) keeps its file.
void remove_stale_temps(const char* path) {
    char dir[DURABLE_PATH_SIZE];
    const char* name;
    split_path(path, dir, sizeof dir, &name);
    DIR* d = opendir(dir);
    if (!d) return;
    const size_t name_length = strlen(name);
    while (const dirent* e = readdir(d)) {
        if (strncmp(e->d_name, name, name_length) != 0 || strncmp(e->d_name + name_length, ".tmp", 4) != 0) continue;
        const char* digits = e->d_name + name_length + 4;
        char* end;
        errno = 0;
        const long pid = strtol(digits, &end, 10);
        if (end == digits || *end || errno || pid <= 0 || pid > INT_MAX || !isdigit((unsigned char)*digits)) continue;
        if (pid == (long)sys_getpid() || kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// The files opened and not yet committed or discarded, for an end that skips their owners.
// Lock-free, so that a signal handler may read them while the main thread changes them.
enum : int { OPEN_FILES_MAX = 16 };
std::atomic<durable_file*> open_files[OPEN_FILES_MAX];
static_assert(std::atomic<durable_file*>::is_always_lock_free);

// A table that is full leaves the file out: its temporary file stays after an abrupt end,
// and the next writer of its path removes it.
void remember(durable_file* f) {
    for (std::atomic<durable_file*>& slot : open_files) {
        durable_file* empty = nullptr;
        if (slot.compare_exchange_strong(empty, f)) return;
    }
}

void forget(durable_file* f) {
    for (std::atomic<durable_file*>& slot : open_files) {
        durable_file* known = f;
        if (slot.compare_exchange_strong(known, nullptr)) return;
    }
}

// The error a test's stand-in disk gives the step, or 0.
int step_fault(durable_step step, const durable_file* f) { return durable_step_hook ? durable_step_hook(step, f) : 0; }

durable_result fail(durable_file* f, durable_result result) {
    f->error = errno;
    if (f->out) fclose(f->out);
    f->out = nullptr;
    unlink(f->temp);
    forget(f);
    return result;
}

} // namespace

bool durable_sync_file(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

// File systems that cannot flush a folder say EINVAL, which loses nothing.
bool durable_sync_folder(const char* path) {
    char dir[DURABLE_PATH_SIZE];
    const char* name;
    split_path(path, dir, sizeof dir, &name);
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

bool durable_read_only(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && (st.st_mode & 0222) == 0;
}

bool durable_temp_path(const char* path, char* out, size_t size) {
    return snprintf(out, size, "%s.tmp%ld", path, (long)sys_getpid()) < (int)size;
}

bool durable_final_path(const char* path, char* out, size_t size) { return follow_links(path, out, size); }

void durable_remove_stale_temps(const char* path) {
    char final_path[DURABLE_PATH_SIZE];
    if (follow_links(path, final_path, sizeof final_path)) remove_stale_temps(final_path);
}

// An unlink is safe in a signal handler; the streams are left alone.
void durable_abandon_open_files() {
    for (std::atomic<durable_file*>& slot : open_files) {
        durable_file* f = slot.exchange(nullptr);
        if (f) unlink(f->temp);
    }
}

durable_result durable_open(durable_file* f, const char* path, mode_t new_mode) {
    f->out = nullptr;
    f->error = 0;
    f->temp[0] = 0;
    if (!follow_links(path, f->path, sizeof f->path)) {
        f->error = errno;
        if (!durable_temp_path(path, f->temp, sizeof f->temp)) f->temp[0] = 0;
        return DURABLE_NO_TEMP;
    }
    if (!durable_temp_path(f->path, f->temp, sizeof f->temp)) {
        f->error = ENAMETOOLONG;
        return DURABLE_NO_TEMP;
    }
    if (durable_read_only(f->path)) {
        f->error = EACCES;
        return DURABLE_READ_ONLY;
    }
    remove_stale_temps(f->path);
    struct stat old;
    const bool replacing = stat(f->path, &old) == 0;
    // Known before it exists: an abrupt end at any moment from its creation on removes it.
    remember(f);
    if (int error = step_fault(DURABLE_STEP_CREATE, f)) {
        errno = error;
        return fail(f, DURABLE_NO_TEMP);
    }
    // Owner-only until the mode is settled, so the new contents are never more open than meant.
    int fd = open(f->temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, replacing ? 0600 : new_mode);
    if (fd < 0) return fail(f, DURABLE_NO_TEMP);
    if ((replacing && fchmod(fd, old.st_mode & 07777) != 0) || !(f->out = fdopen(fd, "w"))) {
        const int error = errno;
        close(fd);
        errno = error;
        return fail(f, DURABLE_NO_TEMP);
    }
    return DURABLE_OK;
}

durable_result durable_reserve(durable_file* f, off_t size) {
    if (!f->out) {
        f->error = EBADF;
        return DURABLE_NO_WRITE;
    }
    int error = step_fault(DURABLE_STEP_RESERVE, f);
    if (!error) error = posix_fallocate(fileno(f->out), 0, size);
    if (!error) return DURABLE_OK;
    errno = error;
    return fail(f, DURABLE_NO_WRITE);
}

durable_result durable_commit(durable_file* f) { return durable_commit_held(f, nullptr, nullptr); }

durable_result durable_commit_held(durable_file* f, bool (*hold)(const char* path, void* context), void* context) {
    if (!f->out) {
        f->error = EBADF;
        return DURABLE_NO_WRITE;
    }
    if (int error = step_fault(DURABLE_STEP_FLUSH, f)) {
        errno = error;
        return fail(f, DURABLE_NO_WRITE);
    }
    if (fflush(f->out) != 0 || ferror(f->out) || fsync(fileno(f->out)) != 0) return fail(f, DURABLE_NO_WRITE);
    FILE* out = f->out;
    f->out = nullptr;
    if (fclose(out) != 0) return fail(f, DURABLE_NO_WRITE);
    if (int error = step_fault(DURABLE_STEP_RENAME, f)) {
        errno = error;
        return fail(f, DURABLE_NO_RENAME);
    }
    if (hold && hold(f->path, context)) {
        errno = EEXIST;
        return fail(f, DURABLE_KEPT);
    }
    if (rename(f->temp, f->path) != 0) return fail(f, DURABLE_NO_RENAME);
    forget(f);
    const int error = step_fault(DURABLE_STEP_FOLDER, f);
    if (error || !durable_sync_folder(f->path)) {
        f->error = error ? error : errno;
        return DURABLE_NO_FOLDER;
    }
    return DURABLE_OK;
}

void durable_discard(durable_file* f) {
    if (!f->out) return;
    fclose(f->out);
    f->out = nullptr;
    unlink(f->temp);
    forget(f);
}

durable_result durable_write(durable_file* f, const char* path, const void* data, size_t size, mode_t new_mode) {
    durable_result opened = durable_open(f, path, new_mode);
    if (opened != DURABLE_OK) return opened;
    if (size && fwrite(data, 1, size, f->out) != size) return fail(f, DURABLE_NO_WRITE);
    return durable_commit(f);
}
