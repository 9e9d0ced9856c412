// A program run to its end with its output collected: the tar of a release-folder install and
// the self-test's children. Not for programs that run beside the launcher (see curl.h).
#pragma once
#include <string>
#include <vector>

namespace kestrune {

// Runs args[0] (a path) with args (no input; standard error joined to standard output) in
// working_folder (empty: the launcher's own), appends all its output to output and sets
// status to its exit status (-1 when none was obtained). False when it cannot be started:
// output then gets "cannot run <program>: <reason>" and status is left alone.
bool run_and_capture(const std::vector<std::string>& args, const std::string& working_folder, std::string& output,
                     int& status);

}  // namespace kestrune
