// Mesa's software Vulkan device (lavapipe) for the hardware renderer's tests: no GPU and no
// display needed. The dependency script installs it, so a device, pipeline or presentation
// that fails to open fails the test, unless QLM_TEST_NO_GPU=1 says this machine has no Vulkan.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern const char* const lavapipe_icd;
bool lavapipe_installed();

// Points this process's Vulkan loader at lavapipe and SDL at its offscreen driver (unless the
// environment already chose), then starts SDL's video part: true when it started.
bool lavapipe_video_start();
// Stops SDL's video part and takes back the variables the start set.
void lavapipe_video_stop();

// The environment of a child program drawing on lavapipe (or on the device the test's own
// VK_ICD_FILENAMES names), on SDL's offscreen video driver unless the test's environment or
// more names one (a window under Xvfb names x11), followed by more.
std::vector<std::string> lavapipe_env(std::vector<std::string> more = {});

// The start of the device's description in the renderer's start-up lines ("DRIVER, DEVICE"):
// lavapipe's "vulkan, llvmpipe (", or only "vulkan, " when VK_ICD_FILENAMES names another driver.
std::string lavapipe_device_text();

// QLM_TEST_NO_GPU=1: the machine has no Vulkan device.
bool gpu_tests_off();

// Ends the test when the renderer could not open: a skip under QLM_TEST_NO_GPU=1, else a failure.
#define GPU_UNAVAILABLE(why)                                                                             \
    do {                                                                                                 \
        if (gpu_tests_off()) GTEST_SKIP() << "QLM_TEST_NO_GPU=1: " << (why);                             \
        FAIL() << "the renderer did not open (QLM_TEST_NO_GPU=1 on a machine without Vulkan): " << (why); \
    } while (0)
