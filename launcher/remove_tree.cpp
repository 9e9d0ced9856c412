// Link-safe tree removal on the POSIX *at calls: every entry is looked at without following
// links and every folder is opened with O_NOFOLLOW, so the walk never leaves the tree.
#include "launcher/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrune {

namespace {

struct Removal {
    std::string first_error;

    void fail(const std::string& path, int error) {
        if (first_error.empty()) first_error = "cannot remove " + path + ": " + std::strerror(error);
    }

    // Removes the entry name of the folder parent (path names it for messages).
    void remove_at(int parent, const char* name, const std::string& path) {
        struct stat st;
        if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(path, errno);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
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
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        for (const std::string& child : names) remove_at(dirfd(dir), child.c_str(), path + "/" + child);
        closedir(dir);
    }
};

}  // namespace

bool remove_tree(const std::string& path, std::string* error) {
    Removal removal;
    removal.remove_at(AT_FDCWD, path.c_str(), path);
    if (removal.first_error.empty()) return true;
    if (error != nullptr) *error = removal.first_error;
    return false;
}

}  // namespace kestrune
