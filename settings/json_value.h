// The settings model's JSON document: a value tree read through the runtime's JSON reader,
// edited in place with ordered object members, and written in one fixed text layout.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/json.h"

namespace kestrune {

struct JsonMember;

// One JSON value; type is a json_kind (JSON_NULL ... JSON_OBJECT). Only the field that
// the type names is meaningful; the others stay empty.
struct JsonValue {
    uint32_t type = JSON_NULL;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> elements;
    std::vector<JsonMember> members;  // insertion order, no two with one key
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

JsonValue json_bool(bool value);
JsonValue json_number(double value);
JsonValue json_string(std::string value);
JsonValue json_array();
JsonValue json_object();

// The number as an int when it is whole and within lo..hi; the fallback otherwise.
int json_as_int(const JsonValue& value, int fallback, int lo, int hi);

// The value of the first member with exactly this key, or nullptr (also for a non-object).
JsonValue* json_find(JsonValue& value, std::string_view key);
const JsonValue* json_find_const(const JsonValue& value, std::string_view key);

// Deep equality; objects must hold the same members in the same order.
bool json_equal(const JsonValue& a, const JsonValue& b);

// Replaces the member's value in place or appends the member; a non-object first becomes
// an empty object.
void json_set(JsonValue& value, std::string_view key, JsonValue new_value);
// The member's value, appended as null when absent (a non-object becomes an object first).
JsonValue& json_member(JsonValue& value, std::string_view key);
// The member's value as an object: kept when it is one, replaced by an empty object when
// it is not, appended when absent (a non-object value becomes an object first).
JsonValue& json_object_member(JsonValue& value, std::string_view key);
// Appends an element; a non-array first becomes an empty array.
void json_push(JsonValue& value, JsonValue new_value);
// Removes the first member with the key, keeping the order of the others.
bool json_erase(JsonValue& value, std::string_view key);
// Applies to target what changed from before to after, member by member: a member added or
// changed in after is set in target, one that after lost is erased from it. Objects on both
// sides are compared inside, so target keeps every member that neither touched; an object that
// the erasing leaves empty goes too. Arrays and scalars are replaced whole.
void json_merge_changes(JsonValue& target, const JsonValue& before, const JsonValue& after);

JsonValue json_from_tree(const json_node* node);
// Parses a text; on failure the result is null and *error holds the reader's
// "line L column C: ..." message; on success *error is cleared.
JsonValue json_from_text(std::string_view text, std::string* error);
// The value in the model's one layout: two-space indentation, short scalar arrays on one
// line, shortest round-trip numbers, a final line feed.
std::string json_dump(const JsonValue& value);

}  // namespace kestrune
