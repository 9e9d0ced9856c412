// One line of readable text from any bytes: the escapes that keep a path with a line break or
// bytes of another encoding in its message's line.
#include "runtime/core/printable.h"

#include <cstdint>
#include <cstring>

namespace {

// The length of the valid UTF-8 character at text[at], or 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
size_t utf8_length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return (uint8_t)text[at + i]; };
    const uint8_t lead = byte(0);
    size_t length;
    uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; i++)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// The escape of the character of length n at text[at] ("" when it stands as it is); the C1
// controls (U+0080 to U+009F) steer terminals as the C0 ones do.
size_t escape_of(std::string_view text, size_t at, size_t n, char (&out)[16]) {
    const auto byte = [&](size_t i) { return (uint8_t)text[at + i]; };
    static const char hex[] = "0123456789ABCDEF";
    const auto bytes = [&](size_t count) {
        size_t w = 0;
        for (size_t i = 0; i < count; i++) {
            out[w++] = '\\';
            out[w++] = 'x';
            out[w++] = hex[byte(i) >> 4];
            out[w++] = hex[byte(i) & 15];
        }
        return w;
    };
    if (n == 0) return bytes(1);
    if (n == 2 && byte(0) == 0xC2 && byte(1) < 0xA0) return bytes(2);
    if (n != 1) return 0;
    const char c = text[at];
    // A backslash stays as it is (a disc's "\\TEST.EXE;1"), but where what follows would read as
    // an escape.
    const char after = at + 1 < text.size() ? text[at + 1] : 0;
    const bool reads_as_escape = after == '\\' || after == 'n' || after == 'r' || after == 't' || after == 'x';
    const char* named = c == '\\' && reads_as_escape ? "\\\\"
                        : c == '\n'                  ? "\\n"
                        : c == '\r'                  ? "\\r"
                        : c == '\t'                  ? "\\t"
                                                     : nullptr;
    if (named) {
        memcpy(out, named, 2);
        return 2;
    }
    return byte(0) < 0x20 || byte(0) == 0x7F ? bytes(1) : 0;
}

// Calls take(piece, length) for each character of text, or its escape, in order, until take
// answers false.
template <typename Take> void each_piece(std::string_view text, Take take) {
    for (size_t at = 0; at < text.size();) {
        const size_t n = utf8_length(text, at);
        char escape[16];
        const size_t escaped = escape_of(text, at, n, escape);
        if (!take(escaped ? escape : text.data() + at, escaped ? escaped : n)) return;
        at += n ? n : 1;
    }
}

} // namespace

char* printable_into(std::string_view text, char* out, size_t size) {
    size_t written = 0;
    each_piece(text, [&](const char* piece, size_t length) {
        if (written + length >= size) return false;
        memcpy(out + written, piece, length);
        written += length;
        return true;
    });
    out[written] = 0;
    return out;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    each_piece(text, [&](const char* piece, size_t length) {
        out.append(piece, length);
        return true;
    });
    return out;
}

std::string printable_decode(std::string_view line) {
    const auto hex_digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    out.reserve(line.size());
    for (size_t at = 0; at < line.size(); at++) {
        const char next = at + 1 < line.size() ? line[at + 1] : 0;
        if (line[at] != '\\' || !next) {
            out += line[at];
            continue;
        }
        const char named = next == '\\' ? '\\' : next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : 0;
        if (named) {
            out += named;
            at++;
        } else if (next == 'x' && at + 3 < line.size() && hex_digit(line[at + 2]) >= 0 &&
                   hex_digit(line[at + 3]) >= 0) {
            out += (char)(hex_digit(line[at + 2]) << 4 | hex_digit(line[at + 3]));
            at += 3;
        } else {
            out += line[at];
        }
    }
    return out;
}
