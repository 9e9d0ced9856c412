// Path texts and whole-file I/O on POSIX calls. Not a general file-system library: only
// what the settings file, the mods and the directory lookup need.
#include "settings/paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {

namespace {

thread_local std::string last_error;

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_drive_root(const std::string& path) {
    return path.size() == 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
}

size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

// Records errno's words as this thread's last error and returns them.
const std::string& note_errno() {
    last_error = strerror(errno);
    return last_error;
}

bool fail(std::string* error, const std::string& what, const std::string& path) {
    const std::string& reason = note_errno();
    if (error) *error = what + path + ": " + reason;
    return false;
}

// Follows symbolic links from path to the file they name, so that a replacement lands on
// the target and the link stays a link. Stops at the first name that is not a link.
bool follow_links(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[PATH_MAX];
        ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        std::string next(link, (size_t)n);
        target = path_is_absolute(next) ? next : path_join(path_dir(target), next);
    }
    errno = ELOOP;
    return false;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Flushes a folder's entries; file systems that cannot sync a folder say EINVAL, which
// is no loss of data.
bool sync_dir(const std::string& dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

}  // namespace

bool path_is_absolute(const std::string& path) {
    if (path.empty()) return false;
    if (is_separator(path[0])) return true;
    return path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
}

std::string path_join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (name.empty()) return dir;
    if (path_is_absolute(name)) return name;
    if (is_separator(dir.back())) return dir + name;
    bool backslash_only = dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
    return dir + (backslash_only ? "\\" : "/") + name;
}

std::string path_dir(const std::string& path) {
    size_t at = last_separator(path);
    if (at == std::string::npos) return "";
    if (at == 0) return path.substr(0, 1);
    if (at == 2 && is_ascii_letter(path[0]) && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, at);
}

std::string path_base(const std::string& path) {
    size_t at = last_separator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string path_strip_slash(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && is_separator(p.back()) && !is_drive_root(p)) p.pop_back();
    return p;
}

std::string path_resolve(const std::string& base, const std::string& path) {
    return path_is_absolute(path) ? path : path_join(base, path);
}

std::string path_to_url(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    bool drive = path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0]);
    std::string url = drive ? "file:///" : "file://";
    for (char c : path) {
        unsigned char byte = (unsigned char)c;
        if (c == '\\') {
            url += '/';
        } else if (is_ascii_letter(c) || (c >= '0' && c <= '9') || (c != '\0' && strchr("/-._~:", c))) {
            url += c;
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 15];
        }
    }
    return url;
}

bool path_is_file(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_is_dir(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool create_directories(const std::string& path, std::string* error) {
    if (path.empty()) {
        errno = ENOENT;
        return fail(error, "cannot create ", path);
    }
    // Each prefix that ends before a separator is a parent to make first.
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && !is_separator(path[i])) continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return fail(error, "cannot create ", path);
    }
    if (!path_is_dir(path)) {
        errno = ENOTDIR;
        return fail(error, "cannot create ", path);
    }
    return true;
}

bool read_text_file(const std::string& path, std::string& text, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot read ", path);
    std::string data;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return fail(error, "cannot read ", path);
        }
        if (n == 0) break;
        data.append(chunk, (size_t)n);
    }
    close(fd);
    text = std::move(data);
    return true;
}

bool write_file_atomic(const std::string& path, const std::string& data, std::string* error) {
    std::string target;
    if (!follow_links(path, target)) return fail(error, "cannot write ", path + ".tmp");
    std::string temp = target + ".tmp";
    struct stat old;
    bool had_file = stat(target.c_str(), &old) == 0;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(error, "cannot write ", temp);
    // The replacement keeps the permissions of the file it replaces.
    bool ok = (!had_file || fchmod(fd, old.st_mode & 07777) == 0) && write_all(fd, data) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    std::string dir = path_dir(temp);
    if (ok) {
        ok = sync_dir(dir);
        saved = errno;
    }
    if (!ok) {
        errno = saved;
        fail(error, "cannot write ", temp);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        fail(error, "cannot replace ", path);
        unlink(temp.c_str());
        return false;
    }
    if (!sync_dir(dir)) return fail(error, "cannot replace ", path);
    return true;
}

const std::string& path_last_error() { return last_error; }

void path_set_last_error(const std::string& reason) { last_error = reason; }

}  // namespace kestrune
