// One frame of the open in-game menu: its UI scale, the backdrop, the menu window with its
// tab list, the chosen tab (the Game tab here, the settings pages otherwise), and the save
// and live re-apply of what the frame changed.
#pragma once
#include <cstdint>
#include <string>

enum : int32_t { MENU_STAY = 0, MENU_RESUME = 1, MENU_QUIT = 2 };

// The UI scale for a window of width x height pixels and a "Menu size" text: at least 1, at
// most 4, no larger than the 640 x 480 fit, otherwise the 960 x 620 fit times the size's factor.
float menu_scale(int width, int height, const std::string& menu_size);

// Builds one frame while the menu is open: MENU_STAY, MENU_RESUME or MENU_QUIT.
int menu_frame();

struct MenuState;
// Between Dear ImGui's NewFrame and Render: the backdrop, the menu window with its tab list
// and the chosen tab; the Game tab's answer.
int menu_draw(MenuState& m);
