// The launcher's one way to write a line on standard error.
#include "launcher/launcher_log.h"

#include <cstdio>
#include <string>

#include "runtime/core/printable.h"

namespace kestrune {

void launcher_log(std::string_view text) {
    const std::string line = "launcher: " + printable(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace kestrune
