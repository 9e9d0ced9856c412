// The KeyValues text reader: quoted strings with escapes, bare words, braced blocks, "//"
// comments, an optional byte order mark; errors carry the line where the read stopped.
#include "launcher/steam/vdf_text.h"

#include <utility>

namespace kestrune {

namespace {

struct TextReader {
    explicit TextReader(const std::string& input) : text(input) {}

    const std::string& text;
    size_t pos = 0;
    uint32_t line = 1;
    std::string error;

    bool fail(const std::string& what) {
        if (error.empty()) error = what + " on line " + std::to_string(line);
        return false;
    }

    bool at_end() const { return pos >= text.size(); }
    char peek() const { return text[pos]; }

    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skip_space_and_comments() {
        while (!at_end()) {
            char c = peek();
            if (is_space(c)) {
                if (c == '\n') ++line;
                ++pos;
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
                // The comment's line feed is left for the next round, which counts it.
                while (!at_end() && peek() != '\n') ++pos;
            } else {
                return;
            }
        }
    }

    bool read_quoted(std::string& out) {
        ++pos; // the opening quote
        out.clear();
        while (!at_end()) {
            char c = text[pos++];
            if (c == '"') return true;
            if (c == '\\' && !at_end()) {
                char escaped = text[pos++];
                c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            }
            if (c == '\n') ++line;
            out.push_back(c);
        }
        return fail("a string without its closing quote");
    }

    void read_bare(std::string& out) {
        size_t start = pos;
        while (!at_end()) {
            char c = peek();
            if (is_space(c) || c == '"' || c == '{' || c == '}') break;
            ++pos;
        }
        out.assign(text, start, pos - start);
    }

    bool read_token(std::string& out) {
        if (peek() == '"') return read_quoted(out);
        read_bare(out);
        return true;
    }

    // One pair at the read position (a key is known to start there), appended to parent.
    bool read_pair(VdfNode& parent, int depth) {
        std::string key;
        if (!read_token(key)) return false;
        skip_space_and_comments();
        if (at_end() || peek() == '}') return fail("a key without its value");
        if (peek() == '{') {
            ++pos;
            VdfNode block = vdf_map_node(std::move(key));
            if (!read_block(block, depth + 1)) return false;
            vdf_push(parent, std::move(block));
            return true;
        }
        std::string value;
        if (!read_token(value)) return false;
        vdf_push(parent, vdf_string_node(std::move(key), std::move(value)));
        return true;
    }

    // The pairs of a block whose opening brace is consumed, up to and including its closing
    // brace; depth 1 is a block at the top level.
    bool read_block(VdfNode& node, int depth) {
        if (depth > VDF_MAX_DEPTH) return fail("maps nested too deep");
        for (;;) {
            skip_space_and_comments();
            if (at_end()) return fail("a map without its closing brace");
            if (peek() == '}') {
                ++pos;
                return true;
            }
            if (peek() == '{') return fail("a map without a key");
            if (!read_pair(node, depth)) return false;
        }
    }

    bool read_document(VdfNode& root) {
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
        for (;;) {
            skip_space_and_comments();
            if (at_end()) return true;
            if (peek() == '}') return fail("a closing brace too many");
            if (peek() == '{') return fail("a map without a key");
            if (!read_pair(root, 0)) return false;
        }
    }
};

} // namespace

bool vdf_text_read(const std::string& text, VdfNode& out, std::string& error) {
    out = vdf_map_node("");
    TextReader reader(text);
    if (reader.read_document(out)) return true;
    error = reader.error;
    return false;
}

} // namespace kestrune
