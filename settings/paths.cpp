// Path texts and whole-file I/O on POSIX calls. Not a general file-system library: only
// what the settings file, the mods and the directory lookup need.
#include "settings/paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/core/durable_file.h"

namespace kestrune {

namespace {

// Set by fail and by write_file_atomic. One per thread, so a failure on one thread does not
// replace the reason another is about to read; a later success does not clear it.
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

// Returns false so that callers can report and leave in one statement. errno must still hold the
// failed call's value on entry; the reason is recorded even when error is null.
bool fail(std::string* error, const std::string& what, const std::string& path) {
    const std::string& reason = note_errno();
    if (error) *error = what + path + ": " + reason;
    return false;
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
    // The separator follows dir's own style: "C:\mods" gets a backslash, while "C:/mods" and a
    // plain "mods" get "/".
    bool backslash_only = dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
    return dir + (backslash_only ? "\\" : "/") + name;
}

std::string path_dir(const std::string& path) {
    size_t at = last_separator(path);
    if (at == std::string::npos) return "";
    // The root's separator is kept, so "/a" gives "/" and not the empty text that stands for a
    // path without a directory.
    if (at == 0) return path.substr(0, 1);
    // Likewise "C:\a" gives "C:\", since "C:" alone is not absolute by path_is_absolute.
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
        // The unsigned copy keeps the shift below from giving a negative index for bytes of 128
        // and above: byte 0xC3 comes out as %C3.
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

bool path_same_dir(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // Device and inode number are compared together, since the same inode number can occur on
    // another file system.
    return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
           S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool path_is_read_only(const std::string& path) { return durable_read_only(path.c_str()); }

bool create_directories(const std::string& path, std::string* error) {
    if (path.empty()) {
        errno = ENOENT;
        return fail(error, "cannot create ", path);
    }
    // Each prefix that ends before a separator is a parent to make first.
    for (size_t i = 1; i <= path.size(); i++) {
        // For "/a/b", mkdir runs on "/a" at i = 2 and on "/a/b" at i = 4. Starting at 1 leaves out
        // the empty prefix before a leading separator.
        if (i < path.size() && !is_separator(path[i])) continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return fail(error, "cannot create ", path);
    }
    // mkdir answers EEXIST for a plain file as well, so this makes sure that a directory stands at
    // path in the end.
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
            // close may change errno, which fail turns into the reason.
            int saved = errno;
            close(fd);
            errno = saved;
            return fail(error, "cannot read ", path);
        }
        if (n == 0) break;
        data.append(chunk, (size_t)n);
    }
    close(fd);
    // The caller's text is replaced only after the whole file has been read; a failure leaves it
    // as it was.
    text = std::move(data);
    return true;
}

bool write_file_atomic(const std::string& path, const std::string& data, std::string* error, std::string* warning) {
    durable_file f;
    durable_result result = durable_write(&f, path.c_str(), data.data(), data.size(), 0666);
    if (warning) warning->clear();
    if (result == DURABLE_OK) return true;
    // The rename took place: the new file stands, only a power loss now could bring the old back.
    if (result == DURABLE_NO_FOLDER) {
        if (warning)
            *warning = "saved " + path + ", but its folder could not be flushed to disk (" + strerror(f.error) +
                       "): after a power loss the previous file may be back";
        return true;
    }
    // The reason here is fixed text and not errno's words, so fail is bypassed and last_error set
    // directly.
    if (result == DURABLE_READ_ONLY) {
        last_error = "the file is read-only";
        if (error) *error = "cannot replace " + path + ": " + last_error;
        return false;
    }
    // fail takes its reason from errno, so the one kept in f has to be put there first.
    errno = f.error;
    if (result == DURABLE_NO_TEMP || result == DURABLE_NO_WRITE) return fail(error, "cannot write ", f.temp);
    return fail(error, "cannot replace ", path);
}

// A reference to this thread's own string: the next failure changes it, so copy the text to keep
// it.
const std::string& path_last_error() { return last_error; }

void path_set_last_error(const std::string& reason) { last_error = reason; }

}  // namespace kestrune
