// Link-safe trees on the POSIX *at calls: every entry is looked at without following links and
// every folder is opened with O_NOFOLLOW, so a walk never leaves the tree.
#include "launcher/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrune {

namespace {

// The kind of the entry name of the folder parent (AT_FDCWD: name is a path), the one place
// that tells kinds apart; *error gets errno when it cannot be looked at.
PathKind kind_at(int parent, const char* name, int* error) {
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = errno;
        return PATH_MISSING;
    }
    *error = 0;
    if (S_ISREG(st.st_mode)) return PATH_FILE;
    if (S_ISDIR(st.st_mode)) return PATH_FOLDER;
    if (S_ISLNK(st.st_mode)) return PATH_LINK;
    return PATH_OTHER;
}

// The names of an open folder besides "." and ".."; the stream is left open.
std::vector<std::string> folder_names(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    return names;
}

struct Removal {
    std::string first_error;

    void fail(const std::string& path, int error) {
        if (first_error.empty()) first_error = "cannot remove " + path + ": " + std::strerror(error);
    }

    // Removes the entry name of the folder parent (path names it for messages).
    void remove_at(int parent, const char* name, const std::string& path) {
        int error = 0;
        const PathKind kind = kind_at(parent, name, &error);
        if (kind == PATH_MISSING) {
            if (error != ENOENT) fail(path, error);
            return;
        }
        if (kind != PATH_FOLDER) {
            if (unlinkat(parent, name, 0) != 0 && errno != ENOENT) fail(path, errno);
            return;
        }
        empty_folder(parent, name, path);
        if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) fail(path, errno);
    }

    void empty_folder(int parent, const char* name, const std::string& path) {
        int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A folder without the read permission opens once it has it.
            if (errno != EACCES || fchmodat(parent, name, S_IRWXU, 0) != 0 ||
                (fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
                fail(path, errno);
                return;
            }
        }
        struct stat st;
        if (fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, st.st_mode | S_IRWXU);
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            fail(path, errno);
            close(fd);
            return;
        }
        for (const std::string& child : folder_names(dir)) remove_at(dirfd(dir), child.c_str(), path + "/" + child);
        closedir(dir);
    }
};

// Appends the entries of the open folder fd (listed as prefix + name) and of its folders.
void list_into(int fd, const std::string& prefix, std::vector<TreeEntry>& list) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    for (const std::string& name : folder_names(dir)) {
        int error = 0;
        TreeEntry entry{prefix + name, kind_at(dirfd(dir), name.c_str(), &error)};
        list.push_back(entry);
        if (entry.kind != PATH_FOLDER) continue;
        int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) list_into(child, entry.path + "/", list);
    }
    closedir(dir);
}

}  // namespace

PathKind path_kind(const std::string& path) {
    int error = 0;
    return kind_at(AT_FDCWD, path.c_str(), &error);
}

std::vector<TreeEntry> list_tree(const std::string& folder) {
    std::vector<TreeEntry> list;
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) list_into(fd, "", list);
    std::sort(list.begin(), list.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return list;
}

bool remove_tree(const std::string& path, std::string* error) {
    Removal removal;
    removal.remove_at(AT_FDCWD, path.c_str(), path);
    if (removal.first_error.empty()) return true;
    if (error != nullptr) *error = removal.first_error;
    return false;
}

}  // namespace kestrune
