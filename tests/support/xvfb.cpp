// Starting and stopping a test's own Xvfb.
#include "support/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

std::string xvfb::start() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return "Xvfb is not installed";
    // The server picks a free display itself and names it on the pipe once it accepts
    // clients: tests running side by side never share one.
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for Xvfb";
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Not the test's output: a pipe reading it would wait for the server.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        const std::string fd = std::to_string(fds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
              (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid < 0 || number.empty() || c != '\n') {
        stop();
        return "no X display could be started";
    }
    display = ":" + number;
    return "";
}

void xvfb::stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}
