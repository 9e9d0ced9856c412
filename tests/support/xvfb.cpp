// Starting and stopping a test's own Xvfb.
#include "support/xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

std::string xvfb::start() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return "Xvfb is not installed";
    for (int n = 140; n < 200; n++) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
        display = ":" + std::to_string(n);
        pid = fork();
        if (pid == 0) {
            // Not the test's output: a pipe reading it would wait for the server.
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                  (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 500 && access(socket.c_str(), F_OK) != 0; i++) usleep(10000);
        if (access(socket.c_str(), F_OK) == 0) return "";
        stop();
    }
    return "no X display could be started";
}

void xvfb::stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}
