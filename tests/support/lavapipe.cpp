// Mesa's software Vulkan device for the tests, and the leak check's view of its driver.
#include "support/lavapipe.h"

#include <SDL3/SDL.h>
#include <dlfcn.h>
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
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

#ifdef __SANITIZE_ADDRESS__
// In the test program itself the driver's compiled shaders live until the process ends. The
// driver is kept loaded after the Vulkan loader lets go of it, so that those blocks carry its
// name and the leak check can leave them out; they are the driver's, not the renderer's.
namespace {
void* const software_driver = dlopen("/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
// SDL loads the X11 client libraries for a window and unloads them when its video part stops;
// the blocks Xlib keeps for the life of the process, referenced from the libraries' own data,
// would then look lost to the leak check. Kept loaded, they stay reachable. D-Bus, which SDL's
// X11 driver starts, drops one block of its own on the way.
void* const x11_libraries[] = {
    dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE),     dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_NODELETE),
    dlopen("libxcb.so.1", RTLD_NOW | RTLD_NODELETE),     dlopen("libXext.so.6", RTLD_NOW | RTLD_NODELETE),
    dlopen("libXcursor.so.1", RTLD_NOW | RTLD_NODELETE), dlopen("libXi.so.6", RTLD_NOW | RTLD_NODELETE),
    dlopen("libXfixes.so.3", RTLD_NOW | RTLD_NODELETE),  dlopen("libXrandr.so.2", RTLD_NOW | RTLD_NODELETE),
    dlopen("libXss.so.1", RTLD_NOW | RTLD_NODELETE),
};
} // namespace
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libdbus-1.so\n";
}
#endif
