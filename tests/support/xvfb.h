// An X server of a test's own (Xvfb on a free display number), for windowed tests that need
// X11: the GPU present on lavapipe, the in-game menu's screenshot. Stopped at the end of scope.
#pragma once
#include <sys/types.h>

#include <string>

struct xvfb {
    pid_t pid = -1;
    std::string display;  // ":N" once started
    ~xvfb() { stop(); }
    // "" when the server runs, else why not.
    std::string start();
    void stop();
};
