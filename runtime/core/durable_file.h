// Files that replace an earlier version whole (save states, card images, the disc stamps, the
// texture index, the settings file, the run record and screenshots: output_file.h): written
// under a temporary name beside the file, flushed, renamed over it and the folder flushed, so
// that a crash at any moment leaves the old file or the new one, never a part. Not for logs,
// traces and recordings, written at their paths as they go, nor crash reports.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

enum : int { DURABLE_PATH_SIZE = 4096 };

enum durable_result : int {
    DURABLE_OK,
    DURABLE_NO_TEMP,   // the temporary file cannot be made
    DURABLE_NO_WRITE,  // writing or flushing the temporary file failed
    DURABLE_NO_RENAME, // the temporary file cannot take the file's place
    DURABLE_NO_FOLDER, // the new file is in place, but its folder could not be flushed
    DURABLE_READ_ONLY, // the file has no write permission for anyone: it is kept (error EACCES)
    DURABLE_KEPT,      // the commit's hold kept the file at path (error EEXIST)
};

struct durable_file {
    FILE* out;                         // the new contents go here until the commit
    char path[DURABLE_PATH_SIZE];      // the file replaced: the path given, or what its links name
    char temp[DURABLE_PATH_SIZE + 32]; // path + ".tmp" + the process id
    int error;                         // errno of the step that failed
};

// Opens the temporary file for path. A symbolic link at path keeps being a link: its target
// is replaced. The new file keeps the mode of the file it replaces; a first one gets new_mode
// (less the umask). A file made read-only is refused (DURABLE_READ_ONLY): a rename would
// replace it whatever its mode, and root passes permissions, so the mode itself says what the
// user wants. On failure nothing is left behind. Temporary files of path that writers killed
// before their rename left behind ("PATH.tmpPID" of a process that is gone) are removed.
durable_result durable_open(durable_file* f, const char* path, mode_t new_mode);
// Takes room for size bytes in the temporary file, so that a full disk refuses the
// replacement here rather than at its commit. On failure the temporary file is given up.
durable_result durable_reserve(durable_file* f, off_t size);
// Flushes and closes the temporary file, renames it over the file and flushes the folder.
// Any failure before the file is replaced removes the temporary file.
durable_result durable_commit(durable_file* f);
// durable_commit with a look at the file right before the rename: when hold(path, context) is
// true, the new contents are given up and the file at path stays as it was (DURABLE_KEPT). For
// an output that must not land on a file the run reads or keeps (output_file.h).
durable_result durable_commit_held(durable_file* f, bool (*hold)(const char* path, void* context), void* context);
// Gives the new contents up: the temporary file is closed and removed.
void durable_discard(durable_file* f);
// An opened file is known to this process (at most 16 at once) from before its temporary
// file is made until its commit or discard, which must come before the record goes. A run
// that ends without them (a second stop signal, a crash) calls durable_abandon_open_files
// from its signal handler: each known temporary file is removed, so that the file stays as it
// was. Only calls that are safe in a signal handler.
void durable_abandon_open_files();
// durable_open, size bytes of data, durable_commit; f says what failed.
durable_result durable_write(durable_file* f, const char* path, const void* data, size_t size, mode_t new_mode);

// True when the file at path (its links followed) exists and has no write permission for
// anyone: durable_open keeps such a file.
bool durable_read_only(const char* path);

// "PATH.tmpPID", the temporary name of path in this process; false when it does not fit.
bool durable_temp_path(const char* path, char* out, size_t size);
// The file a replacement of path lands on: path with its symbolic links followed, also to a
// target that does not exist yet. False with errno set (a loop, a name too long).
bool durable_final_path(const char* path, char* out, size_t size);
// Removes the temporary files of path that writers killed before their rename left behind, as
// durable_open does: for an owner that holds path for a whole run and cleans up when it starts.
void durable_remove_stale_temps(const char* path);

// For a file that another writer made under a name of its own and renames into place itself:
// its data flushed before the rename, and the folder that holds path flushed after it. Each is
// false with errno set; a folder its file system cannot flush counts as flushed.
bool durable_sync_file(const char* path);
bool durable_sync_folder(const char* path);

// The steps of a replacement that touch the disk, in their order.
enum durable_step : int {
    DURABLE_STEP_CREATE,  // making the temporary file
    DURABLE_STEP_RESERVE, // taking room for the contents (durable_reserve)
    DURABLE_STEP_FLUSH,   // flushing the contents to the disk
    DURABLE_STEP_RENAME,  // the flushed temporary file taking the file's place
    DURABLE_STEP_FOLDER,  // flushing the folder that holds the renamed file
};
// Where tests stand in for the disk: called before each step; an errno returned makes the step
// fail as that error of the system would (ENOSPC a full disk, EACCES a folder made read-only),
// 0 lets it run. Tests also stop the process here before the rename.
extern int (*durable_step_hook)(durable_step step, const durable_file* f);
