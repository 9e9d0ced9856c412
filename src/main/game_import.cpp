// The import step: nothing is taken from the disc yet; a fixture hook runs when set.
#include "src/main/game_import.h"

#include "runtime/core/overlay.h"

void (*game_import_hook)();

void game_import() {
    if (game_import_hook) game_import_hook();
}
