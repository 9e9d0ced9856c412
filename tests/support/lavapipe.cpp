// Mesa's software Vulkan device for the tests, and the leak check's view of its driver.
#include "support/lavapipe.h"

#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

const char* const lavapipe_icd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

bool lavapipe_installed() {
    struct stat st;
    return stat(lavapipe_icd, &st) == 0;
}

bool lavapipe_video_start() {
    setenv("VK_ICD_FILENAMES", lavapipe_icd, 0);
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

void lavapipe_video_stop() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

// The driver leaves its allocations to the process exit, and checking them in a child takes
// long enough to trip the watchdog: the leak check is off for those runs.
std::vector<std::string> lavapipe_env(std::vector<std::string> more) {
    std::vector<std::string> env{std::string("VK_ICD_FILENAMES=") + lavapipe_icd, "ASAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

#ifdef __SANITIZE_ADDRESS__
// In the test program itself the driver's compiled shaders live until the process ends. The
// driver is kept loaded after the Vulkan loader lets go of it, so that those blocks carry its
// name and the leak check can leave them out; they are the driver's, not the renderer's.
namespace {
void* const software_driver = dlopen("/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
} // namespace
extern "C" const char* __lsan_default_suppressions() { return "leak:libvulkan_lvp.so\nleak:libLLVM\n"; }
#endif
