// Stand-in for the in-game menu: every call is a no-op and the menu is never available.
#pragma once

int menu_available();
int menu_is_open();
void menu_set_open(int shown);
int menu_frame();
void menu_shutdown();
