// Stand-in for the in-game menu: never available, never shown.
#include "runtime/standin/menu.h"

int menu_available() { return 0; }
int menu_is_open() { return 0; }
void menu_set_open(int) {}
int menu_frame() { return 0; }
void menu_shutdown() {}
