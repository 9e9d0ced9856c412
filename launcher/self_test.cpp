// Stand-in of the self-test: every entry reports that it is not built and fails.
#include "launcher/self_test.h"

#include <cstdio>

namespace kestrune {

bool run_self_test(const std::string& directory) {
    std::fprintf(stderr, "launcher: self-test: not built into this launcher (%s left alone)\n", directory.c_str());
    return false;
}

int selftest_fake_game(const std::string& mode, int, char**) {
    std::fprintf(stderr, "launcher: fake game \"%s\": not built into this launcher\n", mode.c_str());
    return 1;
}

int selftest_fake_curl(const std::string& reply, int, char**) {
    std::fprintf(stderr, "launcher: fake curl \"%s\": not built into this launcher\n", reply.c_str());
    return 1;
}

}  // namespace kestrune
