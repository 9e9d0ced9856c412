// JsonValue construction, lookup, editing, conversion from the reader's tree and the writer.
// Not a parser: reading goes through port_json_parse.
#include "settings/json_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrune {

namespace {

// The one-line form of an all-scalar array is used up to this many bytes.
constexpr size_t JSON_ONE_LINE_MAX = 72;

// Assigning a fresh value first clears whatever the old type held, so no stale text, elements or
// members remain under the new type.
void reset_to(JsonValue& value, uint32_t type) {
    value = JsonValue{};
    value.type = type;
}

// JSON has no spelling for infinity or NaN, so these are written as null and do not read back as
// numbers.
void dump_number(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char text[64];
    // Without a format, to_chars gives the shortest text that reads back exactly, plain or
    // scientific whichever is shorter.
    std::to_chars_result r = std::to_chars(text, text + sizeof text, number);
    // to_chars adds no terminating zero; r.ptr marks the end of the text.
    out.append(text, r.ptr);
}

void dump_string(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        // char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass the
        // control character test below. As unsigned it is copied unchanged.
        unsigned char byte = (unsigned char)c;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

bool is_scalar(const JsonValue& v) { return v.type != JSON_ARRAY && v.type != JSON_OBJECT; }

// Declared ahead because arrays and objects call it for their children while it calls them.
void dump_value(std::string& out, const JsonValue& v, int depth);

void dump_scalar(std::string& out, const JsonValue& v) {
    switch (v.type) {
    case JSON_BOOLEAN: out += v.boolean ? "true" : "false"; break;
    case JSON_NUMBER: dump_number(out, v.number); break;
    case JSON_STRING: dump_string(out, v.string); break;
    default: out += "null"; break;
    }
}

void indent(std::string& out, int depth) { out.append((size_t)depth * 2, ' '); }

// Tries the one-line form first if no element is an array or object; otherwise, or when that line
// is too long, each element gets a line of its own.
void dump_array(std::string& out, const JsonValue& v, int depth) {
    if (v.elements.empty()) {
        out += "[]";
        return;
    }
    bool all_scalar = true;
    for (const JsonValue& e : v.elements) all_scalar = all_scalar && is_scalar(e);
    if (all_scalar) {
        std::string line = "[";
        for (size_t i = 0; i < v.elements.size(); i++) {
            if (i > 0) line += ", ";
            dump_scalar(line, v.elements[i]);
        }
        line += "]";
        // Counts only the array's own text with its brackets, not the indentation or the key in
        // front of it.
        if (line.size() <= JSON_ONE_LINE_MAX) {
            out += line;
            return;
        }
    }
    out += "[\n";
    for (size_t i = 0; i < v.elements.size(); i++) {
        indent(out, depth + 1);
        dump_value(out, v.elements[i], depth + 1);
        out += i + 1 < v.elements.size() ? ",\n" : "\n";
    }
    indent(out, depth);
    out += "]";
}

// Members come out in stored order, so a value that is edited and written again keeps its layout.
// Unlike arrays, an object with members never takes the one-line form.
void dump_object(std::string& out, const JsonValue& v, int depth) {
    if (v.members.empty()) {
        out += "{}";
        return;
    }
    out += "{\n";
    for (size_t i = 0; i < v.members.size(); i++) {
        indent(out, depth + 1);
        dump_string(out, v.members[i].key);
        out += ": ";
        dump_value(out, v.members[i].value, depth + 1);
        out += i + 1 < v.members.size() ? ",\n" : "\n";
    }
    indent(out, depth);
    out += "}";
}

void dump_value(std::string& out, const JsonValue& v, int depth) {
    if (v.type == JSON_ARRAY) {
        dump_array(out, v, depth);
    } else if (v.type == JSON_OBJECT) {
        dump_object(out, v, depth);
    } else {
        dump_scalar(out, v);
    }
}

// The pointer leads into value.members and is good only until a member is added or erased. A value
// that is not an object has no members to find.
JsonMember* find_member(JsonValue& value, std::string_view key) {
    if (value.type != JSON_OBJECT) return nullptr;
    for (JsonMember& m : value.members) {
        if (m.key == key) return &m;
    }
    return nullptr;
}

}  // namespace

JsonValue json_bool(bool value) {
    JsonValue v;
    v.type = JSON_BOOLEAN;
    v.boolean = value;
    return v;
}

JsonValue json_number(double value) {
    JsonValue v;
    v.type = JSON_NUMBER;
    v.number = value;
    return v;
}

JsonValue json_string(std::string value) {
    JsonValue v;
    v.type = JSON_STRING;
    v.string = std::move(value);
    return v;
}

JsonValue json_array() {
    JsonValue v;
    v.type = JSON_ARRAY;
    return v;
}

JsonValue json_object() {
    JsonValue v;
    v.type = JSON_OBJECT;
    return v;
}

int json_as_int(const JsonValue& value, int fallback, int lo, int hi) {
    if (value.type != JSON_NUMBER) return fallback;
    double n = value.number;
    // NaN fails every comparison, so it falls through to the fallback.
    if (!(std::floor(n) == n) || !(n >= lo) || !(n <= hi)) return fallback;
    return (int)n;
}

JsonValue* json_find(JsonValue& value, std::string_view key) {
    JsonMember* m = find_member(value, key);
    return m ? &m->value : nullptr;
}

// The const_cast only reuses the lookup, which changes nothing, and the result is const again.
const JsonValue* json_find_const(const JsonValue& value, std::string_view key) {
    return json_find(const_cast<JsonValue&>(value), key);
}

// Arrays and objects are compared in order, so two objects with the same members in a different
// order count as different.
bool json_equal(const JsonValue& a, const JsonValue& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case JSON_NULL: return true;
    case JSON_BOOLEAN: return a.boolean == b.boolean;
    case JSON_NUMBER: return a.number == b.number;
    case JSON_STRING: return a.string == b.string;
    case JSON_ARRAY:
        if (a.elements.size() != b.elements.size()) return false;
        for (size_t i = 0; i < a.elements.size(); i++) {
            if (!json_equal(a.elements[i], b.elements[i])) return false;
        }
        return true;
    case JSON_OBJECT:
        if (a.members.size() != b.members.size()) return false;
        for (size_t i = 0; i < a.members.size(); i++) {
            if (a.members[i].key != b.members[i].key) return false;
            if (!json_equal(a.members[i].value, b.members[i].value)) return false;
        }
        return true;
    default: return false;
    }
}

// An existing key keeps its place and gets the new value, while a new key goes to the end. A value
// of another type loses its content and becomes an object first.
void json_set(JsonValue& value, std::string_view key, JsonValue new_value) {
    if (value.type != JSON_OBJECT) reset_to(value, JSON_OBJECT);
    if (JsonMember* m = find_member(value, key)) {
        m->value = std::move(new_value);
        return;
    }
    value.members.push_back(JsonMember{std::string(key), std::move(new_value)});
}

JsonValue& json_member(JsonValue& value, std::string_view key) {
    if (JsonMember* m = find_member(value, key)) return m->value;
    json_set(value, key, JsonValue{});
    // The key was missing, so json_set has just appended it and the last member is the right one.
    return value.members.back().value;
}

// A member of another type is replaced by an empty object, so its old content is lost. The
// reference holds until the members of value change.
JsonValue& json_object_member(JsonValue& value, std::string_view key) {
    JsonValue& member = json_member(value, key);
    if (member.type != JSON_OBJECT) member = json_object();
    return member;
}

void json_push(JsonValue& value, JsonValue new_value) {
    if (value.type != JSON_ARRAY) reset_to(value, JSON_ARRAY);
    value.elements.push_back(std::move(new_value));
}

// The pointer's distance from the start of the array is the index to erase. The order of the
// remaining members is kept.
bool json_erase(JsonValue& value, std::string_view key) {
    JsonMember* m = find_member(value, key);
    if (!m) return false;
    value.members.erase(value.members.begin() + (m - value.members.data()));
    return true;
}

// Applies to target only what differs between before and after, and leaves the rest of target
// alone. With before {"a":1,"b":2}, after {"a":1,"b":3} and target {"a":9,"b":2}, the result is
// {"a":9,"b":3}: b changed, while a did not and keeps the target's own 9.
void json_merge_changes(JsonValue& target, const JsonValue& before, const JsonValue& after) {
    // Stands in for a missing object, so that one recursion handles added and removed objects as
    // well.
    static const JsonValue none = json_object();
    if (before.type != JSON_OBJECT || after.type != JSON_OBJECT) {
        if (!json_equal(before, after)) target = after;
        return;
    }
    for (const JsonMember& m : after.members) {
        const JsonValue* was = json_find_const(before, m.key);
        if (was != nullptr && json_equal(*was, m.value)) continue;
        // There is nothing to merge member by member when either side is not an object, so the new
        // value replaces the target's as a whole.
        if (m.value.type != JSON_OBJECT || (was != nullptr && was->type != JSON_OBJECT)) {
            json_set(target, m.key, m.value);
            continue;
        }
        // Only the changes inside: an object that target lacks is made for them, and goes again
        // when they were removals only.
        JsonValue& there = json_object_member(target, m.key);
        json_merge_changes(there, was != nullptr ? *was : none, m.value);
        // The second test spares an object that is empty in after itself; that one is a wanted
        // value and stays.
        if (there.members.empty() && !m.value.members.empty()) json_erase(target, m.key);
    }
    // Second pass, for removals: keys that before had and after lacks.
    for (const JsonMember& m : before.members) {
        if (json_find_const(after, m.key) != nullptr) continue;
        JsonValue* there = json_find(target, m.key);
        if (there == nullptr) continue;
        if (m.value.type == JSON_OBJECT && there->type == JSON_OBJECT) {
            // Removes just the members that before knew. If before has {"k":{"a":1}}, after is
            // empty and target has {"k":{"a":1,"z":2}}, then k stays with z alone.
            json_merge_changes(*there, m.value, none);
            if (there->members.empty()) json_erase(target, m.key);
        } else {
            json_erase(target, m.key);
        }
    }
}

// Copies the whole tree, strings included, so the result does not depend on the nodes afterwards.
// A null node gives a default JsonValue.
JsonValue json_from_tree(const json_node* node) {
    JsonValue v;
    if (!node) return v;
    switch (node->kind) {
    case JSON_BOOLEAN: return json_bool(node->boolean != 0);
    case JSON_NUMBER: return json_number(node->number);
    case JSON_STRING: return json_string(node->string ? std::string(node->string) : std::string());
    case JSON_ARRAY:
        v.type = JSON_ARRAY;
        for (size_t i = 0; i < node->count; i++) json_push(v, json_from_tree(&node->children[i]));
        return v;
    case JSON_OBJECT:
        v.type = JSON_OBJECT;
        // Going through json_set means that a repeated key keeps its first position but ends up
        // with the last value.
        for (size_t i = 0; i < node->count; i++) json_set(v, node->keys[i], json_from_tree(&node->children[i]));
        return v;
    default: return v;
    }
}

// error may be null. Otherwise it gets the parser's message on failure and is cleared on success,
// so a caller can tell the two apart by it.
JsonValue json_from_text(std::string_view text, std::string* error) {
    char message[256] = {};
    json_node* tree = port_json_parse(text.data(), text.size(), message, sizeof message);
    if (!tree) {
        if (error) *error = message;
        return JsonValue{};
    }
    JsonValue v = json_from_tree(tree);
    // The tree belongs to this function and is freed once the copy is made.
    port_json_free(tree);
    if (error) error->clear();
    return v;
}

// The text ends with a newline, ready to be written as a file.
std::string json_dump(const JsonValue& value) {
    std::string out;
    dump_value(out, value, 0);
    out += '\n';
    return out;
}

}  // namespace kestrune
