// The debug channel's socket: taking its path, listening, the one client, reading request
// lines, sending replies, dropping the client, and removing the socket and lock files at exit.
#include "runtime/debug/debug_channel.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "runtime/core/clock.h"
#include "runtime/core/file_lock.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/tick.h"
#include "runtime/debug/debug_ops.h"

namespace {

constexpr size_t buffer_size = 135168; // 0x21000: a peek of 65,536 bytes as hex fits a reply
constexpr size_t max_path = sizeof(sockaddr_un{}.sun_path) - 1;
constexpr int write_wait_ms = 1000;

struct channel {
    int listener = -1;
    int lock = -1;     // the lock file beside the socket, held from start-up to exit
    char path[max_path + 1];
    char lock_path[max_path + sizeof DEBUG_LOCK_SUFFIX];
    bool owns_path;    // the socket file at path is the one this run made
    dev_t path_device;
    ino_t path_inode;
    int client = -1;
    bool client_spoke; // the client sent a byte since it connected
    char* request;     // bytes read and not yet handled
    size_t request_length;
    char* reply;
    bool serving_paused;
};

channel ch;

void close_client() {
    close(ch.client);
    ch.client = -1;
    ch.request_length = 0;
}

// A client that never sent a byte changed nothing, so it leaves the pause it found: another
// game's start-up asks this way whether the path is in use, and must not start a held game.
void drop_client(const char* reason) {
    port_log("debug: client disconnected (%s)", reason);
    const bool spoke = ch.client_spoke;
    close_client();
    debug_ops_forget();
    if (spoke) port_resume();
}

// The whole line, or the client is dropped. MSG_NOSIGNAL: a client that went away must
// not end the game with SIGPIPE.
void send_line(size_t length) {
    size_t sent = 0;
    while (sent < length) {
        ssize_t n = send(ch.client, ch.reply + sent, length - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += (size_t)n;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            drop_client("write failed");
            return;
        }
        pollfd p = {ch.client, POLLOUT, 0};
        if (poll(&p, 1, write_wait_ms) <= 0) {
            drop_client("the client does not read");
            return;
        }
    }
}

void reply_line(debug_id id, bool ok, const char* fmt, va_list ap) {
    if (ch.client < 0) return;
    int at = id.present ? snprintf(ch.reply, buffer_size, "{\"id\": %lld, \"ok\": %s", (long long)id.value, ok ? "true" : "false")
                        : snprintf(ch.reply, buffer_size, "{\"id\": null, \"ok\": %s", ok ? "true" : "false");
    const char* lead = ok ? ", " : ", \"error\": \"";
    int lead_length = (int)strlen(lead);
    memcpy(ch.reply + at, lead, (size_t)lead_length);
    at += lead_length;
    int written = vsnprintf(ch.reply + at, buffer_size - at, fmt, ap);
    // A success without members ends right after "ok".
    if (ok && written == 0) at -= lead_length;
    at += written;
    // The longest reply (a peek of 65,536 bytes) fits with room to spare.
    if ((size_t)at > buffer_size - 3) at = (int)buffer_size - 3;
    if (!ok) ch.reply[at++] = '"';
    ch.reply[at++] = '}';
    ch.reply[at++] = '\n';
    send_line((size_t)at);
}

bool peer_is_this_user(int fd) {
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return peer.uid == geteuid();
}

// The channel reads and writes the whole process: a peer of another user is refused.
bool accept_client() {
    for (;;) {
        int fd = accept4(ch.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return false;
        if (!peer_is_this_user(fd)) {
            port_log("debug: refused a client of another user");
            close(fd);
            continue;
        }
        ch.client = fd;
        ch.client_spoke = false;
        ch.request_length = 0;
        port_log("debug: client connected (frame %ld)", (long)port_frames);
        return true;
    }
}

void handle_line(const char* line, size_t length) {
    if (length && line[length - 1] == '\r') length--;
    char error[8];
    json_node* request = port_json_parse(line, length, error, sizeof error);
    if (!request) {
        debug_reply_error({0, 0}, "malformed request");
        return;
    }
    debug_ops_handle(request);
    port_json_free(request);
}

// Handles the first buffered line; false when there is none.
bool take_line() {
    char* lf = (char*)memchr(ch.request, '\n', ch.request_length);
    if (!lf) return false;
    size_t length = (size_t)(lf - ch.request);
    handle_line(ch.request, length);
    if (ch.client < 0) return true;
    ch.request_length -= length + 1;
    memmove(ch.request, lf + 1, ch.request_length);
    return true;
}

// Reads what the socket has; false when it has nothing now or the client went away. A full
// buffer without a LF is answered and emptied, and the bytes after it start a new line: a
// client that was told its line is too long may send its next request at once.
bool read_more() {
    if (ch.request_length == buffer_size) {
        debug_reply_error({0, 0}, "request line longer than %d bytes", (int)buffer_size);
        ch.request_length = 0;
        return ch.client >= 0;
    }
    for (;;) {
        ssize_t n = recv(ch.client, ch.request + ch.request_length, buffer_size - ch.request_length, 0);
        if (n > 0) {
            ch.client_spoke = true;
            ch.request_length += (size_t)n;
            return true;
        }
        if (n == 0) {
            drop_client("closed");
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        drop_client(strerror(errno));
        return false;
    }
}

// Requests are handled strictly in order: one that leaves an operation pending holds back
// the lines after it until its reply was sent. Once a request ends the pause, the lines
// after it wait for the running tick, which is where their vsync state is.
void serve_requests() {
    if (ch.client < 0 && !accept_client()) return;
    while (ch.client >= 0 && !debug_ops_busy() && !(ch.serving_paused && !port_paused())) {
        if (take_line()) continue;
        if (!read_more()) return;
    }
}

// Another running game holds the path, and taking it would cut that game's channel off: the run
// is refused before it starts, as a card in use is, before its outputs are opened.
[[noreturn]] void refuse_path_in_use(const char* path) {
    char reason[max_path + 64];
    snprintf(reason, sizeof reason, "--debug: %s: another running game listens on this socket", path);
    port_exit(PORT_EXIT_USAGE, reason);
}

bool is_empty_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// The path belongs to the game that holds the lock file beside it, for its whole run: of two
// games that start at once exactly one takes it, wherever the other stands between the checks,
// the bind and the listen. A lock file that its name no longer names was removed by the game that
// held it as it ended: the lock is taken anew on the file made in its place.
void hold_path() {
    for (;;) {
        const int fd = open(ch.lock_path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) port_fatal("--debug: cannot make the lock file %s: %s", ch.lock_path, strerror(errno));
        // A file of the user's at that name (one that holds data) is never taken, nor removed.
        if (!is_empty_file(fd)) {
            close(fd);
            char reason[max_path + 96];
            snprintf(reason, sizeof reason, "--debug: %s is no empty lock file: it is kept; give another path",
                     ch.lock_path);
            port_exit(PORT_EXIT_USAGE, reason);
        }
        const int locked = file_lock_try(fd);
        if (locked == EWOULDBLOCK) {
            close(fd);
            refuse_path_in_use(ch.path);
        }
        if (locked != 0)
            port_log("debug: %s cannot be locked (%s): another game could take the path at the same time",
                     ch.lock_path, strerror(locked));
        if (locked != 0 || file_is_named(fd, ch.lock_path)) {
            ch.lock = fd;
            return;
        }
        close(fd);
    }
}

// With the lock held, a socket file already at the path is one that a game left behind when it
// was killed, and nothing answers on it: it is removed. One that answers belongs to a program
// outside the lock, which taking the path would cut off: refused as another game's. Any other
// answer (a socket of another user) leaves the file, and the bind says why it fails.
void take_path(const char* path, const sockaddr_un& address) {
    struct stat st;
    if (lstat(path, &st) != 0) return;
    if (!S_ISSOCK(st.st_mode)) port_fatal("--debug: %s exists and is not a socket: it is kept", path);
    // Non-blocking: a listener whose backlog is full answers EAGAIN instead of holding the probe.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) port_fatal("--debug: socket: %s", strerror(errno));
    const int answer = connect(probe, (const sockaddr*)&address, sizeof address) == 0 ? 0 : errno;
    close(probe);
    if (answer == ECONNREFUSED)
        unlink(path);
    else if (answer == 0 || answer == EAGAIN)
        refuse_path_in_use(path);
}

} // namespace

void debug_listen(const char* socket_path) {
    size_t length = strlen(socket_path);
    if (length > max_path) port_fatal("--debug: the socket path is longer than %zu bytes: %s", max_path, socket_path);
    ch.request = (char*)malloc(buffer_size);
    ch.reply = (char*)malloc(buffer_size);
    if (!ch.request || !ch.reply) port_fatal("--debug: out of memory");
    memcpy(ch.path, socket_path, length + 1);
    snprintf(ch.lock_path, sizeof ch.lock_path, "%s%s", socket_path, DEBUG_LOCK_SUFFIX);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, socket_path, length + 1);
    // Open from here on: an exit at any later step gives the lock file up (debug_close).
    ch.listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (ch.listener < 0) port_fatal("--debug: socket: %s", strerror(errno));
    hold_path();
    take_path(socket_path, address);
    // The socket file is made with mode 0600: the channel gives the whole process's memory.
    mode_t old_mask = umask(0177);
    int bound = bind(ch.listener, (const sockaddr*)&address, sizeof address);
    umask(old_mask);
    if (bound != 0 || listen(ch.listener, 1) != 0) port_fatal("--debug: cannot listen on %s: %s", socket_path, strerror(errno));
    struct stat st;
    if (lstat(socket_path, &st) == 0) {
        ch.owns_path = true;
        ch.path_device = st.st_dev;
        ch.path_inode = st.st_ino;
    }
    port_log("debug: listening on %s", socket_path);
}

int debug_open() { return ch.listener >= 0; }

void debug_wait(int32_t ms) {
    // Requests held back behind a pending operation stay unread: the socket would stay readable
    // and the wait would not last.
    if (!debug_open() || debug_ops_busy()) {
        sys_sleep_ms(ms);
        return;
    }
    pollfd p = {ch.client >= 0 ? ch.client : ch.listener, POLLIN, 0};
    if (poll(&p, 1, ms) < 0 && errno != EINTR) sys_sleep_ms(ms);
}

void debug_poll() {
    debug_ops_poll();
    serve_requests();
    debug_ops_take_jumps();
}

void debug_serve() {
    ch.serving_paused = true;
    serve_requests();
    ch.serving_paused = false;
}

void debug_take_jumps() { debug_ops_take_jumps(); }

void debug_state_saved() { debug_ops_state_saved(); }

void debug_close() {
    if (ch.client >= 0) close_client();
    close(ch.listener);
    ch.listener = -1;
    struct stat st;
    if (ch.owns_path && lstat(ch.path, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == ch.path_device &&
        st.st_ino == ch.path_inode)
        unlink(ch.path);
    ch.owns_path = false;
    // Removed while still held, and only when it is still the one this run locked: a game that
    // opened it meanwhile finds the lock taken, or, after the close, the name gone.
    if (ch.lock >= 0) {
        if (file_is_named(ch.lock, ch.lock_path) && is_empty_file(ch.lock)) unlink(ch.lock_path);
        close(ch.lock);
        ch.lock = -1;
    }
}

void debug_reply_ok(debug_id id, const char* members, ...) {
    va_list ap;
    va_start(ap, members);
    reply_line(id, true, members, ap);
    va_end(ap);
}

void debug_reply_error(debug_id id, const char* message, ...) {
    va_list ap;
    va_start(ap, message);
    reply_line(id, false, message, ap);
    va_end(ap);
}

int debug_serving_paused() { return ch.serving_paused; }
