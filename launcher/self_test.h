// The launcher's self-test and the two roles in which it runs the launcher in place of curl
// and of the game. Stand-in until the self-test is built: each says so and fails.
#pragma once
#include <string>

namespace kestrune {

bool run_self_test(const std::string& directory);
int selftest_fake_game(const std::string& mode, int argc, char** argv);
int selftest_fake_curl(const std::string& reply, int argc, char** argv);

}  // namespace kestrune
