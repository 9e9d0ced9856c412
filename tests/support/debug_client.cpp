// A client of the debug channel over a real Unix socket, and the program it talks to.
#include "support/debug_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/test_support.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// The pointers lead into the strings of words, so these must live unchanged until the spawn; the
// null at the end is what argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> p;
    for (auto& w : words) p.push_back(w.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

// Starts the program with its error output going to the file that log() reads. A failed spawn
// leaves pid at -1, which connect_client and wait_exit take as no child to wait for.
debugged_program::debugged_program(const std::string& binary, std::vector<std::string> extra,
                                   std::vector<std::string> env) {
    dir = make_scratch_dir();
    socket_path = dir + "/sock";
    err_path = dir + "/err";
    dir_fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The program runs in the directory: the socket's name alone is its path there.
    std::vector<std::string> words{binary, "--debug", "sock", "--debug-hold"};
    for (auto& word : extra) {
        // Only the first {dir} of a word is replaced.
        size_t at = word.find("{dir}");
        if (at != std::string::npos) word.replace(at, 5, dir);
        words.push_back(word);
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e; e++) environment.push_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    auto argv = pointers(words);
    auto envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In its scratch folder, like run_program's children.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

// The wait after the kill collects the child, so no zombie is left behind.
debugged_program::~debugged_program() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (dir_fd >= 0) close(dir_fd);
}

// Going through the open directory keeps the path short however deep the scratch folder lies,
// since sun_path holds only about a hundred bytes.
std::string debugged_program::socket_address() const { return "/proc/self/fd/" + std::to_string(dir_fd) + "/sock"; }

int debugged_program::connect_client() {
    // The socket appears some time after the spawn, so this tries up to 2000 times, 10 ms apart:
    // about 20 seconds.
    for (int attempt = 0; attempt < 2000; attempt++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_address().c_str());
        if (connect(fd, (const sockaddr*)&a, sizeof a) == 0) return fd;
        close(fd);
        // WNOHANG gives the pid once the child has ended, so a dead program stops the tries early;
        // its status stays in exit_raw for wait_exit.
        if (pid <= 0 || waitpid(pid, &exit_raw, WNOHANG) == pid) {
            pid = -1;
            return -1;
        }
        usleep(10000);
    }
    return -1;
}

int debugged_program::wait_exit() {
    if (pid > 0) {
        waitpid(pid, &exit_raw, 0);
        pid = -1;
    }
    // A program ended by a signal gives -1, not an exit code.
    return WIFEXITED(exit_raw) ? WEXITSTATUS(exit_raw) : -1;
}

// Looks at the log every 10 ms for about a minute. Finding the line is not enough: the child must
// still be running then, which waitpid shows by returning 0.
bool debugged_program::shows_while_running(const std::string& line) {
    for (int attempt = 0; attempt < 6000; attempt++) {
        if (count_lines_containing(log(), line) > 0) return waitpid(pid, &exit_raw, WNOHANG) == 0;
        if (pid <= 0 || waitpid(pid, &exit_raw, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        usleep(10000);
    }
    return false;
}

std::string debugged_program::log() const {
    std::ifstream f(err_path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void send_text(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // One send may take only part of the text, hence the loop; MSG_NOSIGNAL turns a closed
        // peer into an error instead of a SIGPIPE that would end the tests.
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += (size_t)n;
    }
}

// Reads byte by byte so that nothing after the newline is taken and the next call starts at the
// next line. The wait applies to each byte, not to the whole line, and a timeout or a closed
// socket returns what has come so far.
std::string read_line(int fd, int wait_ms) {
    std::string line;
    char c;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0) return line;
        if (recv(fd, &c, 1, 0) != 1) return line;
        if (c == '\n') return line;
        line += c;
    }
}

std::string request(int fd, const std::string& line) {
    send_text(fd, line + "\n");
    return read_line(fd);
}

// A reply with "frame": 12 gives 12; one without the field gives -1, the same as a frame of -1.
long frame_of(const std::string& reply) {
    std::smatch m;
    if (!std::regex_search(reply, m, std::regex("\"frame\": (-?[0-9]+)"))) return -1;
    return std::stol(m[1]);
}

