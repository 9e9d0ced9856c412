// gte-run: runs geometry-engine commands on register sets read from standard input, for tests
// and for checking the engine against one's own vectors. Registers carry over between lines.
//
// Each line: 64 hexadecimal words (data registers 0-31, control registers 0-31) and a command
// word or "-" for none. Each output line: the 32 data then the 32 control registers as read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/gte/gte.h"

namespace {

bool parse_word(const char* token, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = strtoul(token, &end, 16);
    if (!*token || *end || v > 0xFFFFFFFFul) return false;
    *out = (uint32_t)v;
    return true;
}

// Returns 0 on success, else the reason.
const char* run_line(char* line) {
    uint32_t words[64];
    int n = 0;
    for (char* token = strtok(line, " \t\r\n"); token; token = strtok(nullptr, " \t\r\n")) {
        if (n < 64) {
            if (!parse_word(token, &words[n++])) return "a register is not a hexadecimal word";
            continue;
        }
        if (n > 64) return "more than 65 words";
        n++;
        for (uint32_t r = 0; r < 32; r++) gte_mtc2(r, words[r]);
        for (uint32_t r = 0; r < 32; r++) gte_ctc2(r, words[32 + r]);
        uint32_t command = 0;
        if (strcmp(token, "-") != 0) {
            if (!parse_word(token, &command)) return "the command is neither a hexadecimal word nor -";
            gte_command(command);
        }
    }
    if (n != 65) return "expected 64 register words and a command";
    for (uint32_t r = 0; r < 32; r++) printf("%s%08X", r ? " " : "", gte_mfc2(r));
    for (uint32_t r = 0; r < 32; r++) printf(" %08X", gte_cfc2(r));
    putchar('\n');
    return nullptr;
}

} // namespace

int main() {
    gte_reset();
    char line[2048];
    int number = 0;
    while (fgets(line, sizeof line, stdin)) {
        number++;
        if (strspn(line, " \t\r\n") == strlen(line)) continue;
        if (const char* error = run_line(line)) {
            fprintf(stderr, "gte-run: line %d: %s\n", number, error);
            return 1;
        }
    }
    return 0;
}
