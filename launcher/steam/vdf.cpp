// Valve's KeyValues tree and its binary form: constructors, lookups, the writer and the reader.
// The reader accepts exactly what the writer produces, so a read document writes back unchanged.
#include "launcher/steam/vdf.h"

#include <SDL3/SDL.h>

#include <utility>

namespace kestrune {

// Builds a tree of nodes and converts it to and from bytes. Writing recurses through
// vdf_write_map, which emits a type byte, a key and a payload for each child; the root's own type
// and key are not written. Reading uses one BinaryReader, whose read_map and read_payload call
// each other for nested maps and share a position that only moves forward. A fault ends every
// level at once, and vdf_read passes its message to the caller.
VdfNode vdf_map_node(std::string key) {
    VdfNode node;
    node.type = VDF_MAP;
    node.key = std::move(key);
    return node;
}

VdfNode vdf_string_node(std::string key, std::string value) {
    VdfNode node;
    node.type = VDF_STRING;
    node.key = std::move(key);
    node.string = std::move(value);
    return node;
}

VdfNode vdf_int_node(std::string key, uint32_t value) {
    VdfNode node;
    node.type = VDF_INT32;
    node.key = std::move(key);
    node.number = value;
    return node;
}

// Growing the vector may move the children already there, so pointers obtained from vdf_find or
// vdf_find_mut on this parent must be looked up again after a push.
void vdf_push(VdfNode& parent, VdfNode&& child) { parent.children.push_back(std::move(child)); }

// Keys never hold a NUL byte, so SDL's comparison of C strings sees them whole.
bool vdf_key_equal(const std::string& a, const std::string& b) { return SDL_strcasecmp(a.c_str(), b.c_str()) == 0; }

const VdfNode* vdf_find(const VdfNode& node, const std::string& key) {
    for (const VdfNode& child : node.children)
        if (vdf_key_equal(child.key, key)) return &child;
    return nullptr;
}

VdfNode* vdf_find_mut(VdfNode& node, const std::string& key) {
    for (VdfNode& child : node.children)
        if (vdf_key_equal(child.key, key)) return &child;
    return nullptr;
}

std::string vdf_get_string(const VdfNode& node, const std::string& key, const std::string& fallback) {
    const VdfNode* child = vdf_find(node, key);
    // A child of another type gives the fallback too, not its unused empty string field.
    return child && child->type == VDF_STRING ? child->string : fallback;
}

static void append_le(std::string& out, uint64_t value, int bytes) {
    // Lowest byte first: 0x01020304 in 4 bytes is written as 04 03 02 01.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

static bool is_wide_type(uint8_t type) { return type == VDF_UINT64 || type == VDF_INT64; }

void vdf_write_map(const VdfNode& node, std::string& out) {
    for (const VdfNode& child : node.children) {
        // A string child with key "a" and value "b" becomes 01 61 00 62 00. No length is stored,
        // so a NUL inside a key or string would end it early for the reader.
        out.push_back(static_cast<char>(child.type));
        out += child.key;
        out.push_back('\0');
        if (child.type == VDF_MAP) {
            vdf_write_map(child, out);
        } else if (child.type == VDF_STRING) {
            out += child.string;
            out.push_back('\0');
        } else {
            append_le(out, child.number, is_wide_type(child.type) ? 8 : 4);
        }
    }
    // The root gets its marker here as well, so an empty document is the single byte 08.
    out.push_back(static_cast<char>(VDF_END));
}

std::string vdf_write(const VdfNode& root) {
    std::string out;
    vdf_write_map(root, out);
    return out;
}

namespace {

struct BinaryReader {
    explicit BinaryReader(const std::string& input) : bytes(input) {}

    // Held by reference: the input must outlive the reader.
    const std::string& bytes;
    size_t pos = 0;
    std::string error;

    bool fail(const std::string& what, size_t at) {
        if (error.empty()) error = what + " at byte " + std::to_string(at);
        return false;
    }

    // A NUL-terminated run of bytes from the read position; the position moves past the NUL.
    bool read_cstring(std::string& out) {
        size_t end = bytes.find('\0', pos);
        if (end == std::string::npos) return fail("a string without its end", pos);
        out.assign(bytes, pos, end - pos);
        pos = end + 1;
        return true;
    }

    bool read_le(uint64_t& out, size_t size) {
        // pos never passes the end, so the subtraction cannot wrap below zero.
        if (bytes.size() - pos < size) return fail("a value cut short", pos);
        out = 0;
        // Each byte goes through uint8_t first; where char is signed, a byte such as 0xFF would
        // otherwise widen to a value with all upper bits set.
        for (size_t i = 0; i < size; ++i)
            out |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[pos + i])) << (8 * i);
        pos += size;
        return true;
    }

    bool read_payload(VdfNode& node, int depth) {
        switch (node.type) {
        case VDF_MAP: return read_map(node, depth + 1);
        case VDF_STRING: return read_cstring(node.string);
        case VDF_INT32:
        case VDF_FLOAT32:
        case VDF_POINTER:
        case VDF_COLOR: return read_le(node.number, 4);
        case VDF_UINT64:
        case VDF_INT64: return read_le(node.number, 8);
        default:
            // The type byte, the key and its NUL are consumed: the offset is that NUL's.
            return fail("an unknown type byte " + std::to_string(node.type), pos - 1);
        }
    }

    // Reads entries into node up to and including its end marker; depth 0 is the document.
    bool read_map(VdfNode& node, int depth) {
        // The root is depth 0, so a map at depth 64 is still read and one at 65 is refused; this
        // also bounds the recursion.
        if (depth > VDF_MAX_DEPTH) return fail("maps nested too deep", pos);
        while (pos < bytes.size()) {
            uint8_t type = static_cast<uint8_t>(bytes[pos++]);
            if (type == VDF_END) {
                // Bytes after the root's marker have no place in the tree and would be lost when
                // the document is written back.
                if (depth == 0 && pos != bytes.size()) return fail("bytes after the end", pos);
                return true;
            }
            VdfNode child;
            // Set before the payload is read, because read_payload picks the form by node.type.
            child.type = type;
            if (!read_cstring(child.key) || !read_payload(child, depth)) return false;
            node.children.push_back(std::move(child));
        }
        // Empty input ends here as well, with the fault reported at byte 0.
        return fail("a map without its end", bytes.size());
    }
};

} // namespace

bool vdf_read(const std::string& bytes, VdfNode& out, std::string& error) {
    out = vdf_map_node("");
    BinaryReader reader(bytes);
    // After a fault out still holds the top-level entries completed before it, so the result must
    // be checked before out is used.
    if (reader.read_map(out, 0)) return true;
    error = reader.error;
    return false;
}

} // namespace kestrune
