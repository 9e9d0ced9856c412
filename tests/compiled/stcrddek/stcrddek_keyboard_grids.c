/* The keyboard's character grids, by page, row and column. */
#include "keyboard.h"

const keyboard_page stcrddek_keyboard_grids[KEYBOARD_PAGES];
