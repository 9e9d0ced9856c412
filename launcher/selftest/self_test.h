// The launcher's built-in self-test (--self-test DIR): its real code against fixtures it
// writes itself, its pages driven in a real window with pictures of each screen, one line
// per failed check and a count line. Not the checks' toolkit (harness.h) nor the fake modes.
#pragma once
#include <string>

namespace kestrune {

// Replaces DIR/launcher-self-test with this run's files and runs every group in its order;
// true when no check failed. Writes only below that folder and only to standard error.
bool run_self_test(const std::string& dir);

}  // namespace kestrune
