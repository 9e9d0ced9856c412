// The run's kept files and opened outputs, found by device and inode, with the labels the lines
// name them by.
#include "runtime/core/kept_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/log.h"

namespace {

struct kept_file {
    bool open;              // held open by its owner: device and inode are the file's
    uint64_t device, inode; // else the file is what path names when an output is held
    kept_kind kind;
    char* path;
    char* role;  // nullptr where an option names the path
    char* label; // made on first use
};

struct path_label {
    char* path;
    char* label;
};

kept_file* files;
size_t file_count, file_capacity;
path_label* names;
size_t name_count, name_capacity;

char* copy(const char* text) {
    if (!text) return nullptr;
    char* c = strdup(text);
    if (!c) port_fatal("kept files: out of memory");
    return c;
}

template <typename T>
T* room_for_one(T* items, size_t count, size_t* capacity) {
    if (count < *capacity) return items;
    *capacity = *capacity ? *capacity * 2 : 16;
    T* more = (T*)realloc(items, *capacity * sizeof(T));
    if (!more) port_fatal("kept files: out of memory");
    return more;
}

const char* label_of(kept_file& f) {
    if (f.label) return f.label;
    for (size_t i = 0; i < name_count; i++)
        if (strcmp(names[i].path, f.path) == 0) return f.label = copy(names[i].label);
    if (!f.role) return f.label = copy(f.path);
    const size_t size = strlen(f.path) + strlen(f.role) + 4;
    f.label = (char*)malloc(size);
    if (!f.label) port_fatal("kept files: out of memory");
    snprintf(f.label, size, "%s (%s)", f.path, f.role);
    return f.label;
}

// Whether an output of kind may share the file of kept: a state saved over a state, one stream
// that the shell gave to two outputs.
bool may_share(kept_kind kind, kept_kind kept) {
    return (kind == KEPT_STATE && kept == KEPT_STATE) || (kind == KEPT_STREAM && kept == KEPT_STREAM);
}

// A file read and closed may be gone from its path, and its inode another file's by now: it is
// what its path names.
bool is_file(const kept_file& f, uint64_t device, uint64_t inode) {
    if (f.open) return f.device == device && f.inode == inode;
    struct stat now;
    return stat(f.path, &now) == 0 && (uint64_t)now.st_dev == device && (uint64_t)now.st_ino == inode;
}

void add(bool open, uint64_t device, uint64_t inode, kept_kind kind, const char* path, const char* role) {
    for (size_t i = 0; i < file_count; i++) {
        const kept_file& f = files[i];
        if (f.open == open && f.device == device && f.inode == inode && f.kind == kind && strcmp(f.path, path) == 0)
            return;
    }
    files = room_for_one(files, file_count, &file_capacity);
    files[file_count++] = kept_file{open, device, inode, kind, copy(path), copy(role), nullptr};
}

} // namespace

void kept_files_add(const char* path, kept_kind kind, const char* role) { add(false, 0, 0, kind, path, role); }

void kept_files_add_open(uint64_t device, uint64_t inode, kept_kind kind, const char* path, const char* role) {
    add(true, device, inode, kind, path, role);
}

void kept_files_closed(uint64_t device, uint64_t inode, const char* path) {
    for (size_t i = 0; i < file_count; i++) {
        kept_file& f = files[i];
        if (f.open && f.device == device && f.inode == inode && strcmp(f.path, path) == 0) {
            f.open = false;
            f.device = f.inode = 0;
        }
    }
}

void kept_files_name(const char* path, const char* label) {
    for (size_t i = 0; i < name_count; i++)
        if (strcmp(names[i].path, path) == 0) return;
    names = room_for_one(names, name_count, &name_capacity);
    names[name_count++] = path_label{copy(path), copy(label)};
}

const char* kept_files_shared(uint64_t device, uint64_t inode, kept_kind kind) {
    for (size_t i = 0; i < file_count; i++)
        if (!may_share(kind, files[i].kind) && is_file(files[i], device, inode)) return label_of(files[i]);
    return nullptr;
}

const char* kept_files_shared_at(const char* path, kept_kind kind) {
    struct stat st;
    if (stat(path, &st) != 0 || S_ISCHR(st.st_mode)) return nullptr;
    return kept_files_shared((uint64_t)st.st_dev, (uint64_t)st.st_ino, kind);
}
