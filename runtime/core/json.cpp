// The JSON reader and writer: one pass over the caller's buffer into a tree of json_node.
// Not a schema checker; never prints or exits, errors go back to the caller as one line.
#include "runtime/core/json.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

enum : int { JSON_MAX_DEPTH = 64, JSON_NUMBER_MAX = 63 };
enum : size_t { JSON_FIRST_CHILDREN = 8, JSON_FIRST_STRING = 32 };

struct json_reader {
    const char* text;
    size_t length;
    size_t pos;
    char* err;
    size_t err_size;
};

// "line L column C: " + message for the byte at offset at; lines and columns count bytes.
__attribute__((format(printf, 3, 4))) bool json_fail_at(json_reader* r, size_t at, const char* fmt, ...) {
    if (r->err_size == 0) return false;
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < at; i++) {
        if (r->text[i] == '\n') {
            line++;
            line_start = i + 1;
        }
    }
    int used = snprintf(r->err, r->err_size, "line %zu column %zu: ", line, at - line_start + 1);
    if (used < 0 || (size_t)used >= r->err_size) return false;
    va_list args;
    va_start(args, fmt);
    vsnprintf(r->err + used, r->err_size - (size_t)used, fmt, args);
    va_end(args);
    return false;
}

bool json_at_end(const json_reader* r) { return r->pos >= r->length; }

int json_peek(const json_reader* r) { return json_at_end(r) ? -1 : (unsigned char)r->text[r->pos]; }

void json_skip_space(json_reader* r) {
    while (!json_at_end(r)) {
        char c = r->text[r->pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        r->pos++;
    }
}

bool json_is_digit(int c) { return c >= '0' && c <= '9'; }

int json_hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A growing NUL-terminated byte buffer for one string.
struct json_text {
    char* bytes;
    size_t length;
    size_t capacity;
};

bool json_text_put(json_text* t, char c) {
    if (t->length + 1 >= t->capacity) {
        size_t capacity = t->capacity * 2;
        char* grown = (char*)realloc(t->bytes, capacity);
        if (!grown) return false;
        t->bytes = grown;
        t->capacity = capacity;
    }
    t->bytes[t->length++] = c;
    t->bytes[t->length] = '\0';
    return true;
}

// The code point as UTF-8 (at most 0x10FFFF, from an escape or a surrogate pair).
bool json_text_put_code_point(json_text* t, unsigned long cp) {
    if (cp < 0x80) return json_text_put(t, (char)cp);
    if (cp < 0x800)
        return json_text_put(t, (char)(0xC0 | (cp >> 6))) && json_text_put(t, (char)(0x80 | (cp & 0x3F)));
    if (cp < 0x10000)
        return json_text_put(t, (char)(0xE0 | (cp >> 12))) && json_text_put(t, (char)(0x80 | ((cp >> 6) & 0x3F))) &&
               json_text_put(t, (char)(0x80 | (cp & 0x3F)));
    return json_text_put(t, (char)(0xF0 | (cp >> 18))) && json_text_put(t, (char)(0x80 | ((cp >> 12) & 0x3F))) &&
           json_text_put(t, (char)(0x80 | ((cp >> 6) & 0x3F))) && json_text_put(t, (char)(0x80 | (cp & 0x3F)));
}

// Four hex digits after "\u"; r->pos is at the backslash and moves past the digits.
bool json_read_u_escape(json_reader* r, unsigned long* value) {
    r->pos += 2;
    *value = 0;
    for (int i = 0; i < 4; i++) {
        int digit = json_hex_value(json_peek(r));
        if (digit < 0) return json_fail_at(r, r->pos, "bad \\u escape (four hex digits expected)");
        *value = *value * 16 + (unsigned long)digit;
        r->pos++;
    }
    return true;
}

bool json_next_is_u_escape(const json_reader* r) {
    return r->pos + 1 < r->length && r->text[r->pos] == '\\' && r->text[r->pos + 1] == 'u';
}

// A \u escape, or a surrogate pair of them, at r->pos (the backslash).
bool json_read_code_point(json_reader* r, json_text* t) {
    size_t start = r->pos;
    unsigned long cp;
    if (!json_read_u_escape(r, &cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return json_fail_at(r, start, "unpaired surrogate \\u%04lX", cp);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        unsigned long low;
        if (!json_next_is_u_escape(r)) return json_fail_at(r, start, "unpaired surrogate \\u%04lX", cp);
        if (!json_read_u_escape(r, &low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return json_fail_at(r, start, "unpaired surrogate \\u%04lX", cp);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (!json_text_put_code_point(t, cp)) return json_fail_at(r, start, "out of memory");
    return true;
}

// The byte that a one-character escape stands for, or -1.
int json_simple_escape(int c) {
    switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return 0x08;
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    default: return -1;
    }
}

// The string from its opening quote to past its closing one, decoded into t.
bool json_read_string_body(json_reader* r, json_text* t) {
    r->pos++;
    for (;;) {
        int c = json_peek(r);
        if (c < 0) return json_fail_at(r, r->pos, "unterminated string");
        if (c == '"') break;
        if (c < 0x20) return json_fail_at(r, r->pos, "control character 0x%02X in a string", (unsigned)c);
        if (c == '\\') {
            int next = r->pos + 1 < r->length ? (unsigned char)r->text[r->pos + 1] : -1;
            if (next == 'u') {
                if (!json_read_code_point(r, t)) return false;
                continue;
            }
            int byte = json_simple_escape(next);
            if (byte < 0) return json_fail_at(r, r->pos + 1, "bad escape in a string");
            c = byte;
            r->pos++;
        }
        if (!json_text_put(t, (char)c)) return json_fail_at(r, r->pos, "out of memory");
        r->pos++;
    }
    r->pos++;
    return true;
}

// *out owns the decoded bytes on success; the buffer grows by doubling from 32 bytes.
bool json_read_string(json_reader* r, char** out) {
    json_text t = {(char*)malloc(JSON_FIRST_STRING), 0, JSON_FIRST_STRING};
    if (!t.bytes) return json_fail_at(r, r->pos, "out of memory");
    t.bytes[0] = '\0';
    if (!json_read_string_body(r, &t)) {
        free(t.bytes);
        return false;
    }
    // The doubling buffer's spare room would stay with the tree for as long as it lives.
    char* fitted = (char*)realloc(t.bytes, t.length + 1);
    *out = fitted ? fitted : t.bytes;
    return true;
}

// Number conversion always uses '.' as the decimal point, whatever the user's locale.
locale_t json_c_locale() {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return c_locale;
}

bool json_skip_digits(json_reader* r) {
    if (!json_is_digit(json_peek(r))) return false;
    while (json_is_digit(json_peek(r))) r->pos++;
    return true;
}

bool json_read_number(json_reader* r, json_node* node) {
    size_t start = r->pos;
    if (json_peek(r) == '-') r->pos++;
    if (json_peek(r) == '0')
        r->pos++;
    else if (!json_skip_digits(r))
        return json_fail_at(r, r->pos, "bad number");
    if (json_peek(r) == '.') {
        r->pos++;
        if (!json_skip_digits(r)) return json_fail_at(r, r->pos, "bad number (a digit must follow the point)");
    }
    if (json_peek(r) == 'e' || json_peek(r) == 'E') {
        r->pos++;
        if (json_peek(r) == '+' || json_peek(r) == '-') r->pos++;
        if (!json_skip_digits(r)) return json_fail_at(r, r->pos, "bad number (a digit must follow the exponent)");
    }
    size_t length = r->pos - start;
    if (length > JSON_NUMBER_MAX) return json_fail_at(r, start, "number too long");
    char digits[JSON_NUMBER_MAX + 1];
    memcpy(digits, r->text + start, length);
    digits[length] = '\0';
    locale_t c_locale = json_c_locale();
    if (!c_locale) return json_fail_at(r, start, "out of memory");
    double value = strtod_l(digits, nullptr, c_locale);
    // The grammar admits no "inf", so an infinite result is an overflow: refused rather
    // than kept as an infinity that no JSON text can hold. Underflow to zero or a
    // subnormal is a fair reading of the text and is kept.
    if (std::isinf(value)) return json_fail_at(r, start, "number out of range");
    node->kind = JSON_NUMBER;
    node->number = value;
    return true;
}

bool json_read_literal(json_reader* r, json_node* node) {
    static const char* const names[] = {"true", "false", "null"};
    int which = r->text[r->pos] == 't' ? 0 : r->text[r->pos] == 'f' ? 1 : 2;
    for (const char* p = names[which]; *p; p++) {
        if (json_peek(r) != (unsigned char)*p) return json_fail_at(r, r->pos, "unexpected character");
        r->pos++;
    }
    node->kind = which == 2 ? JSON_NULL : JSON_BOOLEAN;
    node->boolean = which == 0;
    return true;
}

// Room for one more child (and key); the arrays grow by doubling from 8 entries.
bool json_reserve_child(json_node* node, size_t* capacity) {
    if (node->count < *capacity) return true;
    size_t grown_capacity = *capacity ? *capacity * 2 : JSON_FIRST_CHILDREN;
    json_node* children = (json_node*)realloc(node->children, grown_capacity * sizeof(json_node));
    if (!children) return false;
    node->children = children;
    if (node->kind == JSON_OBJECT) {
        char** keys = (char**)realloc(node->keys, grown_capacity * sizeof(char*));
        if (!keys) return false;
        node->keys = keys;
    }
    *capacity = grown_capacity;
    return true;
}

// A closed container keeps room for its own children only: a tree of many small objects (a
// long input script) would otherwise hold eight children's room in each.
void json_fit_children(json_node* node, size_t capacity) {
    if (node->count == capacity) return;
    json_node* children = (json_node*)realloc(node->children, node->count * sizeof(json_node));
    if (children) node->children = children;
    if (node->kind != JSON_OBJECT) return;
    char** keys = (char**)realloc(node->keys, node->count * sizeof(char*));
    if (keys) node->keys = keys;
}

// A new null child at the end; it counts at once, so a failure inside it is freed with
// the rest of the tree.
json_node* json_add_child(json_node* node, char* key) {
    node->children[node->count] = json_node{};
    if (node->kind == JSON_OBJECT) node->keys[node->count] = key;
    return &node->children[node->count++];
}

bool json_has_key(const json_node* node, const char* key) {
    for (size_t i = 0; i < node->count; i++)
        if (strcmp(node->keys[i], key) == 0) return true;
    return false;
}

bool json_read_value(json_reader* r, json_node* node, int depth);

// The key, ':' and the space around it, for the member about to be added.
bool json_read_key(json_reader* r, const json_node* object, char** key) {
    if (json_peek(r) != '"') return json_fail_at(r, r->pos, "a key (a string) expected");
    size_t start = r->pos;
    if (!json_read_string(r, key)) return false;
    if (json_has_key(object, *key)) {
        json_fail_at(r, start, "duplicate key \"%s\"", *key);
        free(*key);
        return false;
    }
    json_skip_space(r);
    if (json_peek(r) != ':') {
        free(*key);
        return json_fail_at(r, r->pos, "':' expected after a key");
    }
    r->pos++;
    json_skip_space(r);
    return true;
}

// An array or an object from its opening bracket; node->kind is already set.
bool json_read_container(json_reader* r, json_node* node, int depth) {
    bool object = node->kind == JSON_OBJECT;
    char close = object ? '}' : ']';
    size_t capacity = 0;
    r->pos++;
    json_skip_space(r);
    if (json_peek(r) == close) {
        r->pos++;
        return true;
    }
    for (;;) {
        char* key = nullptr;
        if (object && !json_read_key(r, node, &key)) return false;
        if (!json_reserve_child(node, &capacity)) {
            free(key);
            return json_fail_at(r, r->pos, "out of memory");
        }
        if (!json_read_value(r, json_add_child(node, key), depth + 1)) return false;
        json_skip_space(r);
        int c = json_peek(r);
        if (c == close) break;
        if (c != ',') return json_fail_at(r, r->pos, object ? "',' or '}' expected" : "',' or ']' expected");
        r->pos++;
        json_skip_space(r);
    }
    r->pos++;
    json_fit_children(node, capacity);
    return true;
}

// One value at r->pos (white space before it already skipped).
bool json_read_value(json_reader* r, json_node* node, int depth) {
    int c = json_peek(r);
    switch (c) {
    case -1: return json_fail_at(r, r->pos, "unexpected end of the text");
    case '{':
    case '[':
        if (depth >= JSON_MAX_DEPTH) return json_fail_at(r, r->pos, "nested deeper than %d", JSON_MAX_DEPTH);
        node->kind = c == '{' ? JSON_OBJECT : JSON_ARRAY;
        return json_read_container(r, node, depth);
    case '"':
        if (!json_read_string(r, &node->string)) return false;
        node->kind = JSON_STRING;
        return true;
    case 't':
    case 'f':
    case 'n': return json_read_literal(r, node);
    default:
        if (c == '-' || json_is_digit(c)) return json_read_number(r, node);
        return json_fail_at(r, r->pos, "unexpected character '%c'", c >= 0x20 && c <= 0x7E ? c : '?');
    }
}

void json_write_spaces(FILE* out, int count) {
    for (int i = 0; i < count; i++) fputc(' ', out);
}

// Integral values within +-2^53 as integers (-0 as 0); a value that is not finite as null, since
// JSON has no such number; all else as %.17g in the C locale.
void json_write_number(FILE* out, double value) {
    const double limit = 9007199254740992.0;
    if (!std::isfinite(value)) {
        fputs("null", out);
    } else if (value > -limit && value < limit && value == std::trunc(value)) {
        fprintf(out, "%lld", (long long)value);
    } else {
        char text[32];
        std::to_chars_result done = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
        fwrite(text, 1, (size_t)(done.ptr - text), out);
    }
}

void json_write_container(FILE* out, const json_node* node, int indent, int depth) {
    bool object = node->kind == JSON_OBJECT;
    if (node->count == 0) {
        fputs(object ? "{}" : "[]", out);
        return;
    }
    fputc(object ? '{' : '[', out);
    for (size_t i = 0; i < node->count; i++) {
        if (i > 0) fputc(',', out);
        if (indent > 0) {
            fputc('\n', out);
            json_write_spaces(out, indent * (depth + 1));
        } else if (i > 0) {
            fputc(' ', out);
        }
        if (object) {
            port_json_write_string(out, node->keys[i]);
            fputs(": ", out);
        }
        port_json_write_value(out, &node->children[i], indent, depth + 1);
    }
    if (indent > 0) {
        fputc('\n', out);
        json_write_spaces(out, indent * depth);
    }
    fputc(object ? '}' : ']', out);
}

// Fills a cleared record with a copy of node; on failure what was copied stays for the
// caller to free.
bool json_copy_into(json_node* out, const json_node* node) {
    out->kind = node->kind;
    out->boolean = node->boolean;
    out->number = node->number;
    if (node->string && !(out->string = strdup(node->string))) return false;
    if (node->count == 0) return true;
    out->children = (json_node*)calloc(node->count, sizeof(json_node));
    if (!out->children) return false;
    if (node->keys && !(out->keys = (char**)calloc(node->count, sizeof(char*)))) return false;
    out->count = node->count;
    for (size_t i = 0; i < node->count; i++) {
        if (node->keys && !(out->keys[i] = strdup(node->keys[i]))) return false;
        if (!json_copy_into(&out->children[i], &node->children[i])) return false;
    }
    return true;
}

} // namespace

json_node* port_json_parse(const char* text, size_t length, char* err, size_t err_size) {
    if (err_size > 0) err[0] = '\0';
    json_reader r = {text, length, 0, err, err_size};
    json_node* root = (json_node*)calloc(1, sizeof(json_node));
    if (!root) {
        json_fail_at(&r, 0, "out of memory");
        return nullptr;
    }
    json_skip_space(&r);
    bool ok = json_read_value(&r, root, 0);
    if (ok) {
        json_skip_space(&r);
        if (!json_at_end(&r)) ok = json_fail_at(&r, r.pos, "text after the value");
    }
    if (!ok) {
        port_json_free(root);
        return nullptr;
    }
    return root;
}

const json_node* port_json_get(const json_node* node, const char* key) {
    if (!node || node->kind != JSON_OBJECT) return nullptr;
    for (size_t i = 0; i < node->count; i++)
        if (strcmp(node->keys[i], key) == 0) return &node->children[i];
    return nullptr;
}

json_node* port_json_get(json_node* node, const char* key) {
    return const_cast<json_node*>(port_json_get(static_cast<const json_node*>(node), key));
}

const char* port_json_kind_name(uint32_t kind) {
    static const char* const names[] = {"null", "boolean", "number", "string", "array", "object"};
    return kind <= JSON_OBJECT ? names[kind] : "?";
}

void port_json_free_node(json_node* node) {
    for (size_t i = 0; i < node->count; i++) {
        port_json_free_node(&node->children[i]);
        if (node->keys) free(node->keys[i]);
    }
    free(node->string);
    free(node->children);
    free(node->keys);
    *node = json_node{};
}

json_node* port_json_copy(const json_node* node) {
    if (!node) return nullptr;
    json_node* root = (json_node*)calloc(1, sizeof(json_node));
    if (root && !json_copy_into(root, node)) {
        port_json_free(root);
        return nullptr;
    }
    return root;
}

void port_json_free(json_node* root) {
    if (!root) return;
    port_json_free_node(root);
    free(root);
}

void port_json_write_string(FILE* out, const char* text) {
    fputc('"', out);
    const char* run = text;
    for (const char* p = text; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        fwrite(run, 1, (size_t)(p - run), out);
        run = p + 1;
        switch (c) {
        case '"': fputs("\\\"", out); break;
        case '\\': fputs("\\\\", out); break;
        case '\n': fputs("\\n", out); break;
        case '\t': fputs("\\t", out); break;
        case '\r': fputs("\\r", out); break;
        default: fprintf(out, "\\u%04x", c); break;
        }
    }
    fputs(run, out);
    fputc('"', out);
}

void port_json_write_value(FILE* out, const json_node* node, int indent, int depth) {
    switch (node->kind) {
    case JSON_BOOLEAN: fputs(node->boolean ? "true" : "false", out); break;
    case JSON_NUMBER: json_write_number(out, node->number); break;
    case JSON_STRING: port_json_write_string(out, node->string); break;
    case JSON_ARRAY:
    case JSON_OBJECT: json_write_container(out, node, indent, depth); break;
    default: fputs("null", out); break;
    }
}
