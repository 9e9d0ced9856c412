// Parses GP0 word lists line by line and feeds them to the intake.
#include "runtime/gpu/gp0_text.h"

#include <cstdint>

#include "runtime/gpu/gp0_intake.h"

static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one hexadecimal word of 1-8 digits at *p; false when there is none.
static bool read_word(const char*& p, uint32_t* word) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint32_t w = 0;
    int digits = 0;
    for (int d; (d = hex_digit(*p)) >= 0; p++, digits++) w = w << 4 | (uint32_t)d;
    *word = w;
    return digits >= 1 && digits <= 8;
}

// One line: 1 a word fed, 0 nothing to feed, -1 not a word.
static int feed_line(const char* p, const char* end) {
    while (p < end && is_space(*p)) p++;
    bool gp1 = false;
    if (end - p >= 4 && p[0] == 'G' && p[1] == 'P' && p[2] == '1' && is_space(p[3])) {
        gp1 = true;
        p += 4;
        while (p < end && is_space(*p)) p++;
    }
    if (p == end || *p == '#') return gp1 ? -1 : 0;
    uint32_t word;
    if (!read_word(p, &word)) return -1;
    while (p < end && is_space(*p)) p++;
    if (p != end && *p != '#') return -1;
    if (!gp1) gpu_write_gp0(word);
    return 1;
}

int gp0_feed_text(const char* text) {
    int number = 1;
    for (const char* p = text; *p; number++) {
        const char* end = p;
        while (*end && *end != '\n' && *end != '#') end++;
        if (feed_line(p, end) < 0) return number;
        while (*end && *end != '\n') end++;
        p = *end ? end + 1 : end;
    }
    return 0;
}
