// Mesa's software Vulkan device for the tests, and the leak check's view of its driver.
#include "support/lavapipe.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

const char* const lavapipe_icd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

bool lavapipe_installed() {
    struct stat st;
    return stat(lavapipe_icd, &st) == 0;
}

namespace {

// The variables the start set because the environment had none: the stop removes them.
bool set_icd, set_driver;

// In the process's environment and in SDL's copy, which SDL reads once it has started.
bool set_unless_given(const char* name, const char* value) {
    if (getenv(name)) return false;
    SDL_setenv_unsafe(name, value, 1);
    return true;
}

} // namespace

bool lavapipe_video_start() {
    set_icd = set_unless_given("VK_ICD_FILENAMES", lavapipe_icd);
    set_driver = set_unless_given("SDL_VIDEO_DRIVER", "offscreen");
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

void lavapipe_video_stop() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (set_icd) SDL_unsetenv_unsafe("VK_ICD_FILENAMES");
    if (set_driver) SDL_unsetenv_unsafe("SDL_VIDEO_DRIVER");
    set_icd = set_driver = false;
}

std::string lavapipe_device_text() {
    const char* given = getenv("VK_ICD_FILENAMES");
    return !given || strcmp(given, lavapipe_icd) == 0 ? "vulkan, llvmpipe (" : "vulkan, ";
}

bool gpu_tests_off() {
    const char* off = getenv("QLM_TEST_NO_GPU");
    return off && strcmp(off, "1") == 0;
}

// The driver leaves its allocations to the process exit, and checking them in a child takes
// long enough to trip the watchdog: the leak check is off for those runs.
std::vector<std::string> lavapipe_env(std::vector<std::string> more) {
    const char* given = getenv("VK_ICD_FILENAMES");
    std::vector<std::string> env{std::string("VK_ICD_FILENAMES=") + (given ? given : lavapipe_icd),
                                 "ASAN_OPTIONS=detect_leaks=0"};
    const std::string driver = "SDL_VIDEO_DRIVER=";
    bool driver_given = getenv("SDL_VIDEO_DRIVER") != nullptr;
    for (const std::string& entry : more) driver_given = driver_given || entry.compare(0, driver.size(), driver) == 0;
    if (!driver_given) env.push_back(driver + "offscreen");
    env.insert(env.end(), more.begin(), more.end());
    return env;
}
