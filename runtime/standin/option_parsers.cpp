// Stand-in for the option parsers of the video options: they check the text and keep the
// requests in small tables. Not the screenshots themselves.
#include "runtime/standin/option_parsers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns option text into numbers: filter choices go into the caller's filter_params, while
// screenshot requests are appended to two fixed tables that the count and at functions read back.
// The number helpers return the character after the value, or nullptr on failure, so the caller
// checks the separator and goes on from there. Option functions that refuse a request leave the
// tables as they were.
struct filter_kind {
    const char* name;
    const char* keys; // the keys it takes, joined by ", "
};

// The position is the filter number that filter_from_name returns, so the order must match the
// FILTER_ constants: scanlines at 2, crt at 3. The keys column is used for messages and the
// no-parameters test; filter_key decides separately which keys are accepted, and the two must
// agree.
const filter_kind filter_kinds[] = {
    {"none", ""}, {"sharp", ""}, {"scanlines", "scanlines"}, {"crt", "scanlines, mask, curvature"}, {"smooth", ""},
};
const char filter_names[] = "none, sharp, scanlines, crt or smooth";
enum : int { FILTER_SCANLINES = 2, FILTER_CRT = 3, FILTER_SMOOTH = 4, FILTER_NAME_MAX = 31 };

// Only the first screenshots_used entries are valid; a reset clears the counter and leaves old
// entries to be overwritten.
screenshot_request screenshots[SCREENSHOT_REQUESTS_MAX];
int screenshots_used;
gpu_screenshot_request gpu_screenshots[SCREENSHOT_REQUESTS_MAX];
int gpu_screenshots_used;

int is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The parameter a key names, when the filter takes that key.
int32_t* filter_key(filter_params* set, int kind, const char* key) {
    if ((kind == FILTER_SCANLINES || kind == FILTER_CRT) && strcmp(key, "scanlines") == 0)
        return &set->scanlines;
    if (kind == FILTER_CRT && strcmp(key, "mask") == 0)
        return &set->mask;
    if (kind == FILTER_CRT && strcmp(key, "curvature") == 0)
        return &set->curvature;
    return nullptr;
}

// A strength value: decimal digits with an optional sign, up to "," or the end, 0..100.
// Returns the character after it, or nullptr.
const char* filter_value(const char* v, int32_t* out) {
    int negative = *v == '-';
    if (*v == '-' || *v == '+')
        v++;
    const char* d = v;
    int64_t value = 0;
    // All digits are consumed even after the value is too large: "1000" goes 1, 10, 100, 1000 and
    // is refused below.
    for (; is_digit(*d); d++)
        if (value <= 100) // stays above 100 once there, without overflowing
            value = value * 10 + (*d - '0');
    if (negative)
        value = -value;
    // d == v catches a missing number, such as a lone sign. "-0" passes because its value is 0,
    // while "-5" fails. The output is written after this test, so a refused value leaves the field
    // alone.
    if (d == v || (*d != ',' && *d != '\0') || value < 0 || value > 100)
        return nullptr;
    *out = (int32_t)value;
    return d;
}

// Decimal digits only, 1..max. Returns the character after them, or nullptr.
const char* decimal_in_range(const char* s, int64_t max, int64_t* out) {
    int64_t value = 0;
    const char* d = s;
    for (; is_digit(*d); d++) {
        int digit = *d - '0';
        // Tests before multiplying that the result stays within max. With max 8192 and value 819,
        // digit 2 passes because (8192 - 2) / 10 is 819, but digit 3 fails because (8192 - 3) / 10
        // is 818.
        if (value > (max - digit) / 10)
            return nullptr;
        value = value * 10 + digit;
    }
    if (d == s || value < 1)
        return nullptr;
    *out = value;
    return d;
}

// A screenshot's FRAME: decimal, 0x hexadecimal or leading-zero octal, at least 1.
const char* screenshot_frame(const char* s, int64_t* out) {
    if (!is_digit(*s)) // strtoll would also take blanks and a sign
        return nullptr;
    char* end;
    // strtoll reports overflow through errno and does not clear it on success, so an old error
    // would otherwise refuse a good number. Base 0 picks the notation: "010" is 8 and "0x10" is
    // 16.
    errno = 0;
    long long value = strtoll(s, &end, 0);
    if (errno != 0 || value < 1)
        return nullptr;
    *out = value;
    return end;
}

} // namespace

int filter_from_name(const char* name) {
    for (int i = 0; i < (int)(sizeof filter_kinds / sizeof filter_kinds[0]); i++)
        if (strcmp(filter_kinds[i].name, name) == 0)
            return i;
    return -1;
}

const char* filter_names_text(int quoted) {
    static const char quoted_names[] = "\"none\", \"sharp\", \"scanlines\", \"crt\" or \"smooth\"";
    return quoted ? quoted_names : filter_names;
}

int filter_option(const char* text, filter_params* out, char* err, size_t err_size) {
    const char* colon = strchr(text, ':');
    size_t name_len = colon ? (size_t)(colon - text) : strlen(text);
    // Cutting the name keeps it inside the buffer and cannot create a false match, since the known
    // names are all far shorter than 31 characters.
    if (name_len > FILTER_NAME_MAX)
        name_len = FILTER_NAME_MAX;
    char name[FILTER_NAME_MAX + 1];
    memcpy(name, text, name_len);
    name[name_len] = '\0';

    int kind = filter_from_name(name);
    if (kind < 0) {
        snprintf(err, err_size, "%s, not \"%s\"", filter_names, name);
        return 0;
    }
    const char* keys = filter_kinds[kind].keys;
    if (!colon) {
        // A bare name changes only the filter number; the strengths keep their current values.
        out->filter = kind;
        return 1;
    }
    // For "crt:mask=50,curvature=20" the first pass stores 50 and stops at the comma, and the
    // second stores 20 and ends at the terminator. A trailing comma leads to one more pass, which
    // fails for want of "=".
    for (const char* item = colon + 1;;) {
        const char* eq = strchr(item, '=');
        if (!*keys) {
            snprintf(err, err_size, "%s takes no parameters", name);
            return 0;
        }
        size_t key_len = eq ? (size_t)(eq - item) : 0;
        // strchr may find the "=" of a later item: "mask,curvature=20" would give the key
        // "mask,curvature", which the search for a comma refuses.
        if (!eq || key_len == 0 || key_len > FILTER_NAME_MAX || memchr(item, ',', key_len)) {
            snprintf(err, err_size, "%s: KEY=V,... (%s)", name, keys);
            return 0;
        }
        char key[FILTER_NAME_MAX + 1];
        memcpy(key, item, key_len);
        key[key_len] = '\0';
        int32_t* field = filter_key(out, kind, key);
        if (!field) {
            snprintf(err, err_size, "%s takes %s, not %s", name, keys, key);
            return 0;
        }
        // Items before a failing one keep what they stored, as the real parser does.
        const char* next = filter_value(eq + 1, field);
        if (!next) {
            snprintf(err, err_size, "%s: %s from 0 to 100", name, key);
            return 0;
        }
        if (*next == '\0')
            break;
        item = next + 1;
    }
    // Set only once all items have passed, so a failed option keeps the previous filter number.
    out->filter = kind;
    return 1;
}

int scaling_option(const char* text) {
    static const char* const names[] = {"fit", "integer", "stretch"};
    for (int i = 0; i < 3; i++)
        if (strcmp(text, names[i]) == 0)
            return i;
    return -1;
}

int screenshot_option(const char* arg) {
    int64_t frame;
    const char* end = screenshot_frame(arg, &frame);
    if (!end || end[0] != ':' || end[1] == '\0' || screenshots_used == SCREENSHOT_REQUESTS_MAX)
        return 0;
    // The path starts after the first colon that follows the frame, so any later colon belongs to
    // the path.
    screenshots[screenshots_used++] = screenshot_request{frame, end + 1};
    return 1;
}

int gpu_screenshot_option(const char* arg) {
    int64_t frame, width = 0, height = 0;
    const char* end = screenshot_frame(arg, &frame);
    if (!end || gpu_screenshots_used == SCREENSHOT_REQUESTS_MAX)
        return 0;
    // "120@640x480:a.ppm" gives frame 120, width 640 and height 480. Without "@" both sizes stay
    // 0.
    if (*end == '@') {
        enum : int { SIZE_MAX_PIXELS = 8192 };
        end = decimal_in_range(end + 1, SIZE_MAX_PIXELS, &width);
        if (!end || *end != 'x')
            return 0;
        end = decimal_in_range(end + 1, SIZE_MAX_PIXELS, &height);
        if (!end)
            return 0;
    }
    if (end[0] != ':' || end[1] == '\0')
        return 0;
    gpu_screenshots[gpu_screenshots_used++] = gpu_screenshot_request{frame, (int32_t)width, (int32_t)height, end + 1};
    return 1;
}

int screenshot_count() {
    return screenshots_used;
}

const screenshot_request* screenshot_at(int i) {
    // i must be from 0 to screenshot_count() - 1; the index is not checked here.
    return &screenshots[i];
}

int gpu_screenshot_count() {
    return gpu_screenshots_used;
}

const gpu_screenshot_request* gpu_screenshot_at(int i) {
    return &gpu_screenshots[i];
}

void option_parsers_reset() {
    screenshots_used = 0;
    gpu_screenshots_used = 0;
}
