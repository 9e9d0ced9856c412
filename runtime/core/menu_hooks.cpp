// The record of the in-game menu's calls and the no-menu record that stands in without one.
#include "runtime/core/menu_hooks.h"

namespace {

const menu_hooks no_menu = {
    [] { return 0; },
    [](int) {},
    [] { return 0; },
    [] {},
    [](SDL_Window*, SDL_Renderer*) {},
    [](SDL_Window*, SDL_GPUDevice*) {},
    [](const SDL_Event*) { return 0; },
    [] { return 0; },
    [](SDL_Renderer*) {},
    [](SDL_GPUCommandBuffer*, SDL_GPUTexture*) {},
    [] { return 0; },
    [](const void*, int, int, int) {},
};

const menu_hooks* installed = nullptr;

} // namespace

void menu_hooks_install(const menu_hooks* hooks) { installed = hooks; }

int menu_available() { return installed != nullptr; }

const menu_hooks& game_menu() { return installed ? *installed : no_menu; }
