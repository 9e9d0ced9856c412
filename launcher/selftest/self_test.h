// The launcher's built-in self-test (--self-test DIR): its real code against fixtures it
// writes itself, its pages driven in a real window with pictures of each screen, one line
// per failed check and a count line. Not the checks' toolkit (harness.h) nor the fake modes.
#pragma once
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace kestrune {

// Replaces DIR/launcher-self-test with this run's files and runs every group in its order;
// true when no check failed. Writes only below that folder and only to standard error.
bool run_self_test(const std::string& dir);

// The driver's own checks, which run_self_test runs in their places among the groups:
// launcher.updates read, written back and warned about, in folder (leaves its last fixture).
void selftest_update_settings(const std::string& folder);
// The pages stepped through by keys and a virtual gamepad with a picture of each, the window
// closed, and a first run that writes nothing; the App's settings in self_test_folder/ui.
void selftest_driver_screens(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);

}  // namespace kestrune
