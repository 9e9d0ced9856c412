// Integer members of the tools' JSON (debug requests, input scripts): a JSON number without
// a fraction, at most 2^53 in magnitude, or "0x" and 1 to a given count of hex digits.
#pragma once
#include <cstdint>

struct json_node;

enum json_integer_result { JSON_INTEGER_OK, JSON_INTEGER_FRACTION, JSON_INTEGER_NOT_A_NUMBER };

// Hex texts of 16 digits keep their 64 bits: "0xFFFFFFFFFFFFFFFF" reads as -1.
json_integer_result json_integer_read(const json_node* node, int max_hex_digits, int64_t* out);
