// The launcher program's entry: its arguments, the settings directory, the window with its
// renderer and Dear ImGui, and the event loop that waits for input when nothing moves.
#pragma once
#include <SDL3/SDL.h>

#include <string>

namespace kestrune {

int launcher_main(int argc, char** argv);
void launcher_usage(const char* program);
bool launcher_window_create(SDL_Window** window, SDL_Renderer** renderer, std::string& error);
void launcher_window_destroy(SDL_Window* window, SDL_Renderer* renderer);

}  // namespace kestrune
