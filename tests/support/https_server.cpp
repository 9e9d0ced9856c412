// Starts the local HTTPS server script as a child process and reads the port it chose.
#include "support/https_server.h"

#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs a python3 child for the lifetime of one object, with a pipe on its stdin and another on its
// stdout. The constructor makes a scratch directory, spawns the script with that directory as its
// argument, and blocks until the first output line gives the port or startup fails. Failures end
// up in error_ rather than being thrown, so callers check it before using the URL.
extern char** environ;

namespace {

// Making the keys and starting python take well under a second; a loaded machine gets more.
constexpr int kStartTimeoutMs = 60000;

// The first line the child writes on fd, or "" when it ends or stays silent too long.
std::string read_first_line(int fd) {
    std::string line;
    pollfd watch{fd, POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        // The timeout restarts with each wait; a hangup also wakes poll, and read then returns 0.
        if (poll(&watch, 1, kStartTimeoutMs) != 1) return "";
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return "";
        line.append(buffer, static_cast<size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

LocalHttpsServer::LocalHttpsServer() {
    dir_ = make_scratch_dir();
    ca_file_ = dir_ + "/ca.pem";
    www_ = dir_ + "/www";
    mkdir(www_.c_str(), 0700);
    const std::string log = dir_ + "/server.log";

    int to_server[2], from_server[2];
    // Close-on-exec keeps the parent's pipe ends out of the child, which could otherwise hold its
    // own stdin open; the dup2 copies lose the flag.
    if (pipe2(to_server, O_CLOEXEC) != 0 || pipe2(from_server, O_CLOEXEC) != 0) {
        error_ = "no pipe for the server";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = "python3", script = QLM_HTTPS_SERVER_SCRIPT;
    char* argv[] = {program.data(), script.data(), dir_.data(), nullptr};
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_server[0]);
    // With this copy open, the read below would never see end of file if the child died.
    close(from_server[1]);
    input_ = to_server[1];
    if (spawned != 0) {
        // The destructor signals only a positive pid.
        pid_ = -1;
        error_ = "cannot start python3";
    } else {
        const std::string line = read_first_line(from_server[0]);
        if (line.rfind("port ", 0) == 0) {
            base_ = "https://127.0.0.1:" + line.substr(5);
        } else {
            std::ifstream said(log);
            std::stringstream text;
            text << said.rdbuf();
            error_ = "the server did not start: " + text.str();
        }
    }
    close(from_server[0]);
}

LocalHttpsServer::~LocalHttpsServer() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Reaps the child, so it has stopped writing before its directory is removed.
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string LocalHttpsServer::requests() const {
    std::ifstream log(dir_ + "/requests.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}
