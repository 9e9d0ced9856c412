// A small strict JSON reader (RFC 8259) into a tree of json_node, and a writer back to stdio.
// Not a schema checker: callers check kinds and keys and word their own messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum json_kind : uint32_t {
    JSON_NULL = 0,
    JSON_BOOLEAN = 1,
    JSON_NUMBER = 2,
    JSON_STRING = 3,
    JSON_ARRAY = 4,
    JSON_OBJECT = 5,
};

struct json_node;

// Reads one value with optional white space around it. Returns the root (free it with
// port_json_free), or nullptr with "line %zu column %zu: <what>" in err (cut to err_size;
// err is set to "" first; nothing is written when err_size is 0). The text need not end
// in a NUL. A fault in a byte points at that byte (or the end of the text); a fault in a
// whole token (a number out of range or too long, a duplicate key) points at its start.
json_node* port_json_parse(const char* text, size_t length, char* err, size_t err_size);

// The member of an object with exactly this key; nullptr when node is nullptr, not an
// object, or has no such member.
const json_node* port_json_get(const json_node* node, const char* key);
json_node* port_json_get(json_node* node, const char* key);

// "null" ... "object" for kinds 0..5, "?" otherwise; for callers' type errors.
const char* port_json_kind_name(uint32_t kind);

// A copy of a whole tree, owned by its new root (free it with port_json_free); nullptr for
// nullptr or when memory runs out.
json_node* port_json_copy(const json_node* node);
// Frees a whole tree and its root record; nullptr is allowed.
void port_json_free(json_node* root);
// Frees what a node owns but not the record itself, which is left a null node.
void port_json_free_node(json_node* node);

// Writes a NUL-terminated text as a JSON string literal.
void port_json_write_string(FILE* out, const char* text);
// Writes a node as JSON, with no newline after it. indent 0 gives the one-line form; a
// positive indent the multi-line form with that many spaces per level, the node sitting
// at level depth (0 for a root). Non-finite numbers are written as null so the text
// always reads back.
void port_json_write_value(FILE* out, const json_node* node, int indent, int depth);

// One value. A tree is owned by its root: strings, keys and children arrays included.
struct json_node {
    uint32_t kind;        // json_kind
    int32_t boolean;      // 1 true, 0 false (JSON_BOOLEAN)
    double number;        // JSON_NUMBER
    char* string;         // UTF-8 as decoded, NUL-terminated (JSON_STRING)
    size_t count;         // elements of an array, members of an object
    json_node* children;  // count records, in text order
    char** keys;          // count keys parallel to children (objects only), no two equal
};
