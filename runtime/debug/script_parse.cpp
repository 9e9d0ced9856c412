// Reads and checks an input script's JSON into step records.
#include "runtime/debug/script_parse.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/json.h"
#include "runtime/debug/debug_request.h"
#include "runtime/debug/json_integer.h"

namespace {

// Eight digits reach 0xFFFFFFFF, so a hex text in a script never reads as negative; callers that
// want a signed word convert it themselves.
constexpr int script_hex_digits = 8;
constexpr int64_t max_count = 2147483647;
// Together with max_word this admits both spellings of a 32-bit word: -1 and 0xFFFFFFFF end up as
// the same int32_t.
constexpr int64_t min_word = -2147483648LL;
constexpr int64_t max_word = 0xFFFFFFFFLL;

// The position in this table is the step kind: kind_by_name turns an index into a script_step_kind
// and script_step_name goes the other way. The assert below checks the count alone, so a new name
// must be added at the place its enum value has.
const char* const step_names[] = {"wait_stage", "wait_map", "wait_mem", "wait_frames", "press",
                                  "walk",       "reset",    "checkpoint", "vram",      "write_mem"};
static_assert(sizeof step_names / sizeof step_names[0] == SCRIPT_NO_STEP);

// The bits are those the pad words carry, the same ones walk_step sets for its directions.
const struct {
    const char* name;
    uint16_t bit;
} button_names[] = {
    {"SELECT", 0x0001}, {"L3", 0x0002},     {"R3", 0x0004},       {"START", 0x0008},
    {"UP", 0x0010},     {"RIGHT", 0x0020},  {"DOWN", 0x0040},     {"LEFT", 0x0080},
    {"L2", 0x0100},     {"R2", 0x0200},     {"L1", 0x0400},       {"R1", 0x0800},
    {"TRIANGLE", 0x1000}, {"CIRCLE", 0x2000}, {"CROSS", 0x4000},  {"SQUARE", 0x8000},
};

// The members each step type reads besides "type" and "timeout", in step_names' order; a
// press's "until" reads those of its wait type besides "type".
const char* const step_members[][6] = {
    {"stage", "word0"},
    {"map"},
    {"addr", "size", "value", "signed"},
    {"frames"},
    {"buttons", "port", "frames", "release", "repeat", "until"},
    {"x", "y", "tol"},
    {},
    {"name", "image"},
    {"frames", "name"},
    {"addr", "data", "value", "size", "mask"},
};
static_assert(sizeof step_members / sizeof step_members[0] == SCRIPT_NO_STEP);
const char* const header_members[] = {"name", "max_frames", "default_timeout", "pad2", "steps"};

// Passed through every reading function. header must fill pad2 and default_timeout before the
// first step is read, since press and step depend on them.
struct parse_context {
    char (&error)[SCRIPT_ERROR_SIZE];
    int32_t pad2;
    int64_t default_timeout;
    script_unknown_member unknown;
    const void* unknown_context;
    int step; // 1-based; 0 for the file as a whole
    uint8_t* texts; // the program's texts, filled from texts_used on
    size_t texts_used;
};

// Skips null entries: the rows of step_members have six places, and the shorter rows leave the
// rest null.
template <size_t N>
bool listed(const char* const (&names)[N], const char* key) {
    for (const char* name : names)
        if (name && strcmp(name, key) == 0) return true;
    return false;
}

// Tells of each member of o that is none of the names (nor "type", nor "timeout" when a step
// may give one); prefix leads the member's name ("until.").
template <size_t N>
void tell_unknown(const parse_context& c, const json_node* o, const char* const (&names)[N], bool with_type,
                  bool with_timeout, const char* prefix) {
    // Unknown members are reported, not refused, and without a callback they pass in silence.
    if (!c.unknown) return;
    for (size_t i = 0; i < o->count; i++) {
        const char* key = o->keys[i];
        if (listed(names, key) || (with_type && strcmp(key, "type") == 0) ||
            (with_timeout && strcmp(key, "timeout") == 0))
            continue;
        char member[SCRIPT_ERROR_SIZE];
        snprintf(member, sizeof member, "%s%s", prefix, key);
        c.unknown(c.unknown_context, c.step, member);
    }
}

// Room for every step's name and data: at most what their strings hold (a name and its NUL,
// half a data string's hex digits).
size_t texts_room(const json_node* steps) {
    size_t room = 0;
    for (size_t i = 0; i < steps->count; i++) {
        const json_node* name = port_json_get(&steps->children[i], "name");
        const json_node* data = port_json_get(&steps->children[i], "data");
        if (name && name->kind == JSON_STRING) room += strlen(name->string) + 1;
        if (data && data->kind == JSON_STRING) room += strlen(data->string) / 2;
    }
    return room;
}

// A copy of bytes in the program's texts, within the room texts_room gave.
const uint8_t* keep(parse_context& c, const void* bytes, size_t size) {
    // The buffer is allocated once at its full size and never moved, so pointers handed out
    // earlier stay valid while more texts are added.
    uint8_t* at = c.texts + c.texts_used;
    memcpy(at, bytes, size);
    c.texts_used += size;
    return at;
}

bool fail(parse_context& c, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Always returns false, so a caller can write "return fail(...)". The text carries no step number;
// script_parse hands that back separately.
bool fail(parse_context& c, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(c.error, sizeof c.error, fmt, ap);
    va_end(ap);
    return false;
}

// An integer member between low and high; absent: the fallback, or an error when required.
bool integer(parse_context& c, const json_node* o, const char* name, int64_t low, int64_t high, const int64_t* fallback,
             int64_t* out) {
    const json_node* node = port_json_get(o, name);
    if (!node) {
        if (!fallback) return fail(c, "`%s` missing", name);
        *out = *fallback;
        return true;
    }
    // The range is checked after the read, against the plain value: 0xFFFFFFFF is 4294967295 here,
    // not -1.
    json_integer_result r = json_integer_read(node, script_hex_digits, out);
    if (r == JSON_INTEGER_FRACTION) return fail(c, "`%s`: not an integer", name);
    if (r != JSON_INTEGER_OK)
        return fail(c, "`%s`: a number or a hex string (\"0x...\", at most 8 digits) expected", name);
    if (*out < low || *out > high) return fail(c, "`%s`: %lld out of range", name, (long long)*out);
    return true;
}

bool required(parse_context& c, const json_node* o, const char* name, int64_t low, int64_t high, int64_t* out) {
    return integer(c, o, name, low, high, nullptr, out);
}

// The fallback is not held against low and high. Callers use this to mark an absent member with a
// value a script cannot give, such as -1 for "repeat" and "word0".
bool optional(parse_context& c, const json_node* o, const char* name, int64_t low, int64_t high, int64_t fallback,
              int64_t* out) {
    return integer(c, o, name, low, high, &fallback, out);
}

bool number(parse_context& c, const json_node* o, const char* name, const double* fallback, double* out) {
    const json_node* node = port_json_get(o, name);
    if (!node) {
        if (!fallback) return fail(c, "`%s` missing", name);
        *out = *fallback;
        return true;
    }
    if (node->kind != JSON_NUMBER) return fail(c, "`%s`: a number expected", name);
    *out = node->number;
    return true;
}

// 1 absent or false, 2 true, 0 another kind.
int flag(const json_node* o, const char* name, int fallback) {
    const json_node* node = port_json_get(o, name);
    // Absent follows the fallback: "image" is absent with fallback 1 and gives 2, "pad2" with
    // fallback 0 gives 1. The separate 0 lets callers refuse a text or number in place of true or
    // false.
    if (!node) return fallback ? 2 : 1;
    if (node->kind != JSON_BOOLEAN) return 0;
    return node->boolean ? 2 : 1;
}

// nullptr both when "type" is absent and when it is not a string; callers report the two alike.
const char* type_of(const json_node* o) {
    const json_node* type = port_json_get(o, "type");
    return type && type->kind == JSON_STRING ? type->string : nullptr;
}

bool address32(parse_context& c, const json_node* o, const char* kind, uint32_t* out) {
    int64_t address;
    // Reads with the full 64-bit range so that a value outside 32 bits gets the message below, in
    // hex, instead of the general "out of range".
    if (!required(c, o, "addr", INT64_MIN, INT64_MAX, &address)) return false;
    if (address < 0 || address > max_word)
        return fail(c, "%s: `addr` 0x%llX is not a 32-bit address", kind, (unsigned long long)address);
    *out = (uint32_t)address;
    return true;
}

// Reads a wait step and the "until" of a press alike. Callers pass one of the three wait kinds, so
// what is left after the first two is wait_mem.
bool condition(parse_context& c, const json_node* o, script_step_kind kind, script_condition* out) {
    int64_t v = 0;
    out->kind = kind;
    if (kind == SCRIPT_WAIT_STAGE) {
        if (!required(c, o, "stage", min_word, max_word, &v)) return false;
        // Goes through uint32_t to keep the bit pattern: 0xFFFFFFFF becomes -1, the same as a
        // script that writes -1.
        out->value = (int32_t)(uint32_t)v;
        int64_t word0 = -1;
        if (!optional(c, o, "word0", 0, max_word, -1, &word0)) return false;
        // A given word0 is at least 0, so the fallback of -1 can only mean that it is absent and
        // that the stage number alone decides.
        out->has_word0 = word0 >= 0;
        out->word0 = (uint32_t)word0;
        return true;
    }
    if (kind == SCRIPT_WAIT_MAP) {
        if (!required(c, o, "map", min_word, max_word, &v)) return false;
        out->value = (int32_t)(uint32_t)v;
        return true;
    }
    int64_t size;
    if (!address32(c, o, "wait_mem", &out->address) || !optional(c, o, "size", INT64_MIN, INT64_MAX, 4, &size))
        return false;
    if (size != 1 && size != 2 && size != 4) return fail(c, "wait_mem: `size` must be 1, 2 or 4");
    int is_signed = flag(o, "signed", 0);
    if (!is_signed) return fail(c, "wait_mem: `signed` must be true or false");
    if (!required(c, o, "value", min_word, max_word, &v)) return false;
    out->size = (uint32_t)size;
    out->is_signed = is_signed == 2;
    out->value = (int32_t)(uint32_t)v;
    return true;
}

// The comparison is exact, including case. SCRIPT_NO_STEP stands for an unknown name, and callers
// turn it into an error.
script_step_kind kind_by_name(const char* name) {
    for (uint32_t k = 0; k < sizeof step_names / sizeof step_names[0]; k++)
        if (strcmp(step_names[k], name) == 0) return (script_step_kind)k;
    return SCRIPT_NO_STEP;
}

bool buttons(parse_context& c, const json_node* o, uint16_t* out) {
    const json_node* list = port_json_get(o, "buttons");
    if (!list || list->kind != JSON_ARRAY) return fail(c, "press: `buttons` (an array of names) missing");
    *out = 0;
    // The bits are joined, so ["UP", "CROSS"] gives 0x4010 and a name given twice changes nothing.
    // An empty list is accepted and presses no button.
    for (size_t i = 0; i < list->count; i++) {
        const json_node& name = list->children[i];
        if (name.kind != JSON_STRING) return fail(c, "press: a button name is a string");
        bool known = false;
        for (const auto& b : button_names)
            if (strcmp(b.name, name.string) == 0) {
                *out |= b.bit;
                known = true;
            }
        if (!known) return fail(c, "press: unknown button \"%s\"", name.string);
    }
    return true;
}

bool press(parse_context& c, const json_node* o, script_step* s) {
    int64_t port;
    if (!buttons(c, o, &s->buttons) || !optional(c, o, "port", 0, max_count, 0, &port)) return false;
    // The wide range above lets a port of 2 reach this message, which names the "pad2" rule.
    if (port > 1 || (port == 1 && !c.pad2)) return fail(c, "press: `port` is 0, or 1 with the script's \"pad2\": true");
    s->port = (int32_t)port;
    if (!optional(c, o, "frames", 0, max_count, 2, &s->frames) ||
        !optional(c, o, "release", 0, max_count, 2, &s->release) ||
        !optional(c, o, "repeat", 0, max_count, -1, &s->repeat))
        return false;
    // press_step divides by this sum. Either one alone may be 0: no release keeps the buttons
    // down, no frames leaves them up.
    if (s->frames + s->release == 0) return fail(c, "press: `frames` + `release` is 0");
    // Has to be set by hand: the zero that calloc left is SCRIPT_WAIT_STAGE, and press_step would
    // take it for an "until" condition.
    s->condition.kind = SCRIPT_NO_STEP;
    const json_node* until = port_json_get(o, "until");
    if (!until) return true;
    if (until->kind != JSON_OBJECT) return fail(c, "press: `until` is an object (a wait condition)");
    const char* type = type_of(until);
    if (!type) return fail(c, "`type` (a string) missing");
    script_step_kind kind = kind_by_name(type);
    if (kind != SCRIPT_WAIT_STAGE && kind != SCRIPT_WAIT_MAP && kind != SCRIPT_WAIT_MEM)
        return fail(c, "`until` must be a wait_stage, wait_map or wait_mem condition, not %s", type);
    tell_unknown(c, until, step_members[kind], true, false, "until.");
    return condition(c, until, kind, &s->condition);
}

// Any string: the dump folder's check of a name that becomes a file name is the runner's.
bool step_name(parse_context& c, const json_node* o, const char* kind, const char** out) {
    const json_node* node = port_json_get(o, "name");
    if (!node) {
        *out = "unnamed";
        return true;
    }
    if (node->kind != JSON_STRING) return fail(c, "%s: `name` is a string", kind);
    *out = (const char*)keep(c, node->string, strlen(node->string) + 1);
    return true;
}

bool walk(parse_context& c, const json_node* o, script_step* s) {
    const double default_tol = 3;
    return number(c, o, "x", nullptr, &s->x) && number(c, o, "y", nullptr, &s->y) &&
           number(c, o, "tol", &default_tol, &s->tol);
}

// The image is taken unless the script says "image": false.
bool checkpoint(parse_context& c, const json_node* o, script_step* s) {
    if (!step_name(c, o, "checkpoint", &s->name)) return false;
    int image = flag(o, "image", 1);
    if (!image) return fail(c, "checkpoint: `image` is true or false");
    s->image = image == 2;
    return true;
}

bool vram(parse_context& c, const json_node* o, script_step* s) {
    if (!optional(c, o, "frames", 0, max_count, 1, &s->frames)) return false;
    // A vram step writes a picture on each vsync it runs, the first one included, so 0 frames
    // could not be kept.
    if (s->frames == 0) return fail(c, "vram: `frames` is 0");
    return step_name(c, o, "vram", &s->name);
}

bool write_data(parse_context& c, const json_node* data, script_step* s) {
    if (data->kind != JSON_STRING) return fail(c, "write_mem: `data` is a string of hex digit pairs");
    uint8_t bytes[SCRIPT_DATA_MAX];
    size_t count = 0;
    bool ok = debug_hex_decode(data->string, bytes, SCRIPT_DATA_MAX, &count);
    if (!ok) return fail(c, "write_mem: `data` is a string of hex digit pairs (1 to %d bytes)", (int)SCRIPT_DATA_MAX);
    // Decoded into a local buffer first, so that just the bytes found take up room: "0A1B" keeps
    // 2, half its length, as texts_room reckoned.
    s->data = keep(c, bytes, count);
    // write_mem_step tells the two forms apart by this count: anything but 0 means bytes, 0 means
    // value, size and mask.
    s->data_count = (uint32_t)count;
    return true;
}

bool write_mem(parse_context& c, const json_node* o, script_step* s) {
    if (!address32(c, o, "write_mem", &s->address)) return false;
    const json_node* data = port_json_get(o, "data");
    bool valued = port_json_get(o, "value") || port_json_get(o, "size") || port_json_get(o, "mask");
    if (data && valued) return fail(c, "write_mem: `data`, or `value` with `size` and `mask`, not both");
    if (data) return write_data(c, data, s);
    int64_t size, value, mask;
    if (!optional(c, o, "size", INT64_MIN, INT64_MAX, 4, &size)) return false;
    if (size != 1 && size != 2 && size != 4) return fail(c, "write_mem: `size` must be 1, 2 or 4");
    // The largest value of the size: 0xFF, 0xFFFF or 0xFFFFFFFF. The shift is done in 64 bits
    // because a shift by 32 would not fit a 32-bit type.
    int64_t all_ones = (int64_t)((1ULL << (8 * size)) - 1);
    if (!required(c, o, "value", INT64_MIN, INT64_MAX, &value)) return false;
    // Takes signed and unsigned spellings: for size 1, from -128 to 255. -1 is then cut down to
    // 0xFF by the mask with all_ones below.
    if (value < -(1LL << (8 * size - 1)) || value > all_ones)
        return fail(c, "write_mem: `value` %lld does not fit %d byte(s)", (long long)value, (int)size);
    // Without a mask all bits of the size are replaced.
    if (!optional(c, o, "mask", INT64_MIN, INT64_MAX, all_ones, &mask)) return false;
    if (mask < 0 || mask > all_ones)
        return fail(c, "write_mem: `mask` 0x%llX does not fit %d byte(s)", (unsigned long long)mask, (int)size);
    s->size = (uint32_t)size;
    s->value = (uint32_t)(value & all_ones);
    s->mask = (uint32_t)mask;
    return true;
}

bool step(parse_context& c, const json_node* o, script_step* s) {
    if (o->kind != JSON_OBJECT) return fail(c, "a step is an object");
    const char* type = type_of(o);
    if (!type) return fail(c, "`type` (a string) missing");
    s->kind = kind_by_name(type);
    if (s->kind == SCRIPT_NO_STEP) return fail(c, "unknown step type \"%s\"", type);
    // Told before the members are checked, so a misspelt name is reported even when the required
    // member it stood for is then found missing.
    tell_unknown(c, o, step_members[s->kind], true, true, "");
    // A negative default_timeout means there is no default: every step must then give its own,
    // also kinds that do not use one.
    if (!port_json_get(o, "timeout") && c.default_timeout < 0) return fail(c, "`timeout` missing");
    if (!optional(c, o, "timeout", 0, max_count, c.default_timeout, &s->timeout)) return false;
    switch (s->kind) {
    case SCRIPT_WAIT_STAGE:
    case SCRIPT_WAIT_MAP:
    case SCRIPT_WAIT_MEM: return condition(c, o, s->kind, &s->condition);
    case SCRIPT_WAIT_FRAMES: return required(c, o, "frames", 0, max_count, &s->frames);
    case SCRIPT_PRESS: return press(c, o, s);
    case SCRIPT_WALK: return walk(c, o, s);
    case SCRIPT_CHECKPOINT: return checkpoint(c, o, s);
    case SCRIPT_VRAM: return vram(c, o, s);
    case SCRIPT_WRITE_MEM: return write_mem(c, o, s);
    // A reset has no members of its own to read.
    default: return true;
    }
}

// The file's name without its directories and its last extension; a leading dot is part
// of the name.
void default_name(const char* path, char (&out)[SCRIPT_NAME_SIZE]) {
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const char* dot = strrchr(base, '.');
    // "runs/intro.v2.json" gives "intro.v2", and ".json" stays ".json" because its only dot leads
    // the name. A longer name is cut to SCRIPT_NAME_SIZE - 1 bytes.
    size_t length = dot && dot != base ? (size_t)(dot - base) : strlen(base);
    if (length >= SCRIPT_NAME_SIZE) length = SCRIPT_NAME_SIZE - 1;
    memcpy(out, base, length);
    out[length] = 0;
}

// Runs before any step is read, and copies into the context the two values the steps depend on. A
// given name that is too long is cut, not refused.
bool header(parse_context& c, const json_node* root, const char* path, script_program* out) {
    if (root->kind != JSON_OBJECT) return fail(c, "the script is an object");
    tell_unknown(c, root, header_members, false, false, "");
    const json_node* name = port_json_get(root, "name");
    if (name && name->kind != JSON_STRING) return fail(c, "`name` is a string");
    if (name) {
        snprintf(out->name, sizeof out->name, "%s", name->string);
    } else {
        default_name(path, out->name);
    }
    if (!optional(c, root, "max_frames", 0, max_count, 20000, &out->max_frames) ||
        !optional(c, root, "default_timeout", -max_count - 1, max_count, 3000, &out->default_timeout))
        return false;
    int pad2 = flag(root, "pad2", 0);
    if (!pad2) return fail(c, "`pad2`: true or false");
    out->pad2 = pad2 == 2;
    c.pad2 = out->pad2;
    c.default_timeout = out->default_timeout;
    return true;
}

} // namespace

// Returns 1 with a complete program, or 0 with the text in error and an empty program. error_step
// stays 0 for faults of the file as a whole. The JSON tree lives only during this call, so names
// and data bytes are copied out of it.
int script_parse(const char* text, size_t length, const char* path, script_program* out, int* error_step,
                 char (&error)[SCRIPT_ERROR_SIZE], script_unknown_member unknown, const void* unknown_context) {
    *out = {};
    *error_step = 0;
    char json_error[256];
    json_node* root = port_json_parse(text, length, json_error, sizeof json_error);
    if (!root) {
        snprintf(error, sizeof error, "not JSON: %s", json_error);
        return 0;
    }
    parse_context c = {error, 0, 0, unknown, unknown_context, 0, nullptr, 0};
    const json_node* steps = port_json_get(root, "steps");
    bool ok = header(c, root, path, out);
    if (ok && (!steps || steps->kind != JSON_ARRAY)) ok = fail(c, "`steps` (an array) missing");
    // An empty list is valid and allocates nothing; such a script ends on its first tick.
    if (ok && steps->count) {
        // Zeroed memory, so members that a step's kind does not read are 0 rather than undefined.
        out->steps = (script_step*)calloc(steps->count, sizeof(script_step));
        if (!out->steps) ok = fail(c, "out of memory");
    }
    // Measured over all the steps before any is read, because keep does not check the room and
    // cannot enlarge it.
    const size_t room = ok ? texts_room(steps) : 0;
    if (room) {
        c.texts = out->texts = (uint8_t*)malloc(room);
        if (!out->texts) ok = fail(c, "out of memory");
    }
    for (size_t i = 0; ok && i < steps->count; i++) {
        c.step = (int)i + 1;
        if (!step(c, &steps->children[i], &out->steps[i])) {
            *error_step = (int)i + 1;
            ok = false;
        }
    }
    // Set only when every step has been read, so a partly filled list never shows a count.
    if (ok) out->step_count = (int32_t)steps->count;
    port_json_free(root);
    if (!ok) script_program_free(out);
    return ok;
}

// The steps' names and data lie in texts or in literals, so these two blocks are all there is to
// free. The pointers are cleared, which makes a second call harmless.
void script_program_free(script_program* program) {
    free(program->steps);
    free(program->texts);
    program->steps = nullptr;
    program->texts = nullptr;
    program->step_count = 0;
}

// SCRIPT_NO_STEP equals the table's length, so it falls to "none" instead of reading past the end.
const char* script_step_name(script_step_kind kind) {
    return kind < sizeof step_names / sizeof step_names[0] ? step_names[kind] : "none";
}
