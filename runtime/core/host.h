// The Linux process and file services the runtime uses: paths ("/" only), directories,
// positional reads, the cache folder. Not for the console's files (the BIOS file services).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct sys_stat;

bool path_is_separator(char c);
bool sys_path_is_absolute(const char* path);
// The last "/" of the path, or nullptr.
const char* sys_path_last_separator(const char* path);
// The folder that holds path ("." for a bare name, "/" for a name in the root), cut to fit out.
void sys_path_folder(const char* path, char* out, size_t size);
// The canonical absolute path; false when it cannot be resolved or does not fit out with its NUL.
bool sys_realpath(const char* path, char* out, size_t size);
// "$XDG_CACHE_HOME/quilmo-port", else "$HOME/.cache/quilmo-port", each only when absolute;
// false when neither is, or the text does not fit (out is then the empty string).
bool cache_dir(char* out, size_t size);
// Creates the parents (mode 0755) and the path; 0 when the path now is a directory, else -1
// with errno (ENAMETOOLONG beyond 4,095 characters).
int sys_make_dirs(const char* path);
int sys_rename(const char* from, const char* to);
int64_t sys_getpid();
// The running program's path; false when empty or when it would fill the whole buffer.
bool sys_exe_path(char* out, size_t size);
// Read-only, close-on-exec; -1 on failure.
int sys_open_read(const char* path);
int sys_file_stat(int fd, sys_stat* out);
// A positional read, retried while a signal interrupts it; bytes read (0 at the end) or -1.
int64_t sys_pread(int fd, void* buffer, size_t size, int64_t offset);
void sys_close(int fd);
// Line-buffered output (standard error at start-up, the frame log).
void stream_set_buffer(FILE* stream);

struct sys_stat {
    uint64_t size;
    int32_t is_regular;   // 1 for a regular file
    int64_t mtime_sec;
    int64_t mtime_nsec;
    uint64_t inode;
    uint64_t device;
};
