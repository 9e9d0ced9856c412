// Mesa's software Vulkan device (lavapipe) for the hardware renderer's tests: no GPU and no
// display needed.
#pragma once
#include <string>
#include <vector>

extern const char* const lavapipe_icd;
bool lavapipe_installed();

// Points this process's Vulkan loader at lavapipe and SDL at its offscreen driver (unless the
// environment already chose), then starts SDL's video part: true when it started.
bool lavapipe_video_start();
void lavapipe_video_stop();

// The environment of a child program drawing on lavapipe, followed by more.
std::vector<std::string> lavapipe_env(std::vector<std::string> more = {});
