// Reads the integer members of debug requests and input scripts.
#include "runtime/debug/json_integer.h"

#include <cmath>

#include "runtime/core/json.h"

namespace {

constexpr double exact_limit = 9007199254740992.0; // 2^53: every integer up to it is exact

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

json_integer_result read_hex(const char* text, int max_digits, int64_t* out) {
    // An empty text fails on its first character, so text[1] is read only after a '0'. A capital
    // "0X" is refused.
    if (text[0] != '0' || text[1] != 'x') return JSON_INTEGER_NOT_A_NUMBER;
    uint64_t value = 0;
    int digits = 0;
    for (const char* at = text + 2; *at; at++, digits++) {
        int d = hex_digit(*at);
        // Leading zeros count as digits: with a limit of 8, "0x000000001" is refused although its
        // value is 1.
        if (d < 0 || digits == max_digits) return JSON_INTEGER_NOT_A_NUMBER;
        value = value << 4 | (uint64_t)d;
    }
    if (digits == 0) return JSON_INTEGER_NOT_A_NUMBER;
    *out = (int64_t)value;
    return JSON_INTEGER_OK;
}

} // namespace

json_integer_result json_integer_read(const json_node* node, int max_hex_digits, int64_t* out) {
    if (node->kind == JSON_STRING) return read_hex(node->string, max_hex_digits, out);
    // Written as a negated comparison so that NaN is refused too. Whatever passes fits in 64 bits,
    // which the conversion below needs.
    if (node->kind != JSON_NUMBER || !(std::fabs(node->number) <= exact_limit)) return JSON_INTEGER_NOT_A_NUMBER;
    if (node->number != std::trunc(node->number)) return JSON_INTEGER_FRACTION;
    *out = (int64_t)node->number;
    return JSON_INTEGER_OK;
}
