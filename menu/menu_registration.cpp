// Linked into the game programs only: gives the runtime the in-game menu before main runs,
// so the port's entry never names a layer above it.
#include "menu/in_game_menu.h"

namespace {

const bool menu_installed = (menu_install(), true);

} // namespace
