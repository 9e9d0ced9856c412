// Valve's KeyValues tree and its binary form (Steam's shortcuts.vdf): read, written back byte
// for byte. Not the text form (vdf_text.h) and not the meaning of any document.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// One node: a map (type 0) holds children in file order, duplicates kept; a string (type 1)
// holds `string`; every other type holds its raw little-endian bytes in `number` (4-byte
// values zero-extended, float32 as its bit pattern). Keys and strings are raw bytes without NUL.
struct VdfNode {
    uint8_t type = 0;
    std::string key;
    std::string string;
    uint64_t number = 0;
    std::vector<VdfNode> children;
};

enum : uint8_t {
    VDF_MAP = 0x00,
    VDF_STRING = 0x01,
    VDF_INT32 = 0x02,
    VDF_FLOAT32 = 0x03,
    VDF_POINTER = 0x04,
    VDF_COLOR = 0x06,
    VDF_UINT64 = 0x07,
    VDF_END = 0x08,
    VDF_INT64 = 0x0A,
};

// The deepest map below the root that the readers accept.
inline constexpr int VDF_MAX_DEPTH = 64;

VdfNode vdf_map_node(std::string key);
VdfNode vdf_string_node(std::string key, std::string value);
VdfNode vdf_int_node(std::string key, uint32_t value);
// Appends the child, taking it over.
void vdf_push(VdfNode& parent, VdfNode&& child);

// Keys match ignoring case, with SDL's case folding (UTF-8 letters too). Only direct children
// are searched.
bool vdf_key_equal(const std::string& a, const std::string& b);
const VdfNode* vdf_find(const VdfNode& node, const std::string& key);
VdfNode* vdf_find_mut(VdfNode& node, const std::string& key);
// The first child with that key when it is a string, else the fallback; later duplicates are
// never looked at.
std::string vdf_get_string(const VdfNode& node, const std::string& key, const std::string& fallback);

// The binary document of a root: its children as entries, then the end marker.
std::string vdf_write(const VdfNode& root);
void vdf_write_map(const VdfNode& node, std::string& out);

// Reads a complete binary document into out (replaced by an empty root first). On a fault
// returns false and sets error to "<what> at byte <offset>"; error is untouched on success.
bool vdf_read(const std::string& bytes, VdfNode& out, std::string& error);

} // namespace kestrune
