// The leak check's view of the video drivers that tests start in this process: Mesa's software
// Vulkan driver and the X11 client libraries. Linked only into the test programs that start
// SDL's video part in-process: loading the driver costs every test process of the program
// almost a second under the sanitizers.
#include <dlfcn.h>

#include "runtime/core/sanitizer.h"

#ifdef QLM_ADDRESS_SANITIZER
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
// The leak check's list of the suppressions it used would end up in the error output of the
// death tests that run after a driver was loaded, where the tests compare it whole.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
