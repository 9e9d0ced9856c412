// Stand-in of the drawing objects: no record is made current.
#include "runtime/core/game_sections.h"
#include "src/main/draw_objects.h"

GAME_BSS(main) sprite_object* sprite_current;
GAME_BSS(main) tim_object* tim_module;
GAME_BSS(main) card_object* card_module;
GAME_BSS(main) font_object* font_module;
