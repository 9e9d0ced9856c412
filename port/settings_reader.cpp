// The settings reader: settings.json into port_settings, every value checked with a message
// that names its key; the protected re-read and live apply for the in-game menu; printing.
#include "port/settings_reader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "port/mods.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/whole_file.h"
#include "runtime/input/bindings.h"
#include "runtime/spu/audio_output.h"
#include "runtime/video/window.h"

namespace {

// The only value of "schema" that read_schema accepts. port_settings_print writes its 1 as literal
// text, so a change here needs the same change there.
constexpr int SCHEMA = 1;
// Sizes for stack buffers. PATH_MAX_TEXT counts the ending NUL, so the longest path that fits is
// 4095 bytes, the figure set_defaults reports. Longer messages and key paths are cut, not refused.
enum : int { MESSAGE_MAX = 511, KEY_MAX = 128, PATH_MAX_TEXT = 4096 };

// The one record the running game uses. port_settings_get hands out its address, which stays the
// same over a re-read while the texts and nodes inside are replaced.
port_settings loaded;
bool is_loaded;

// The file being read, for the start-up message; and the re-read's way back.
const char* reading_path = "";
// Chooses how port_settings_error leaves: true jumps back into port_settings_reread, false ends
// the process. It may be true only while that function is on the stack, because reread_jump is
// valid no longer than that.
bool rereading;
jmp_buf reread_jump;

// Keys each object may have. listed() stops at the nullptr, so every list must end with one. A key
// that gets a reader but no entry here would be read and still logged as unknown.
const char* const top_keys[] = {"schema", "disc", "video", "audio", "memcard1", "memcard2",
                                "watchdog", "input", "mods", "mod_order", "launcher", nullptr};
const char* const disc_keys[] = {"path", "sha1", nullptr};
const char* const video_keys[] = {"window", "scale", "fullscreen", "refresh", "renderer", "internal_scale",
                                  "scaling", "subpixel", "filter", "crt", "scene_2d", "menu_size", nullptr};
const char* const crt_keys[] = {"scanlines", "mask", "curvature", nullptr};
const char* const scene_2d_keys[] = {"filter", "crt", nullptr};
const char* const audio_keys[] = {"mute", nullptr};

// The position of a name is the number stored in the record, so the order is fixed by the field's
// meaning: "stretch" is 2. A new name also needs the count passed to read_choice and the range
// tests in port_settings_print changed.
const char* const scaling_names[] = {"fit", "integer", "stretch"};
const char* const subpixel_names[] = {"off", "on", "perspective"};
const char* const renderer_names[] = {"software", "gpu"};
// Indexed by filter_params::filter when printing; the 2D default of 4 comes out as "smooth".
const char* const filter_names[] = {"none", "sharp", "scanlines", "crt", "smooth"};

// A number outside the table prints as "none" instead of reading past its end.
const char* filter_name_of(int32_t filter) { return filter_names[filter >= 0 && filter <= 4 ? filter : 0]; }

// The caller owns the copy and frees it with free(). Callers use the result unchecked, so
// port_fatal must not return.
char* copy_text(const char* text) {
    char* copy = strdup(text);
    if (!copy) port_fatal("settings: out of memory");
    return copy;
}

// dir + "/" + name, one "/" between them (the root already ends with one).
char* join_path(const char* dir, const char* name) {
    size_t dir_length = strlen(dir);
    bool slash = dir_length > 0 && dir[dir_length - 1] == '/';
    // Room for both texts, a "/" and the NUL; when dir already ends with "/" one byte stays spare.
    size_t size = dir_length + 1 + strlen(name) + 1;
    char* out = (char*)malloc(size);
    if (!out) port_fatal("settings: out of memory");
    snprintf(out, size, "%s%s%s", dir, slash ? "" : "/", name);
    return out;
}

// Relative paths count from the settings file's folder, not the current directory: with the file
// in /home/a, "game.bin" becomes /home/a/game.bin. Either branch returns a new allocation, so the
// caller frees the result in both cases.
char* resolve_in(const port_settings* s, const char* path) {
    return path[0] == '/' ? copy_text(path) : join_path(s->directory, path);
}

const char* article(uint32_t kind) { return kind == JSON_ARRAY || kind == JSON_OBJECT ? "an" : "a"; }

bool listed(const char* const* list, const char* key) {
    for (; *list; list++)
        if (strcmp(*list, key) == 0) return true;
    return false;
}

// An unknown key is logged but does not fail the read, so a misspelled one leaves its default in
// force: "scal" under "video" logs "video.scal". The node must be an object, since keys is read
// for each child; callers check the kind first.
void log_unknown_keys(const json_node* node, const char* prefix, const char* const* known) {
    for (size_t i = 0; i < node->count; i++)
        if (!listed(known, node->keys[i]))
            port_log("settings: %s%s%s: unknown key, ignored", prefix, *prefix ? "." : "", node->keys[i]);
}

// A string member that must be one of names: its index, or -1 when absent.
int32_t read_choice(const json_node* node, const char* prefix, const char* key, const char* const* names, int count,
                    const char* message) {
    // Absent returns -1 so that the caller keeps its default. A string that matches no name never
    // returns, as port_settings_error does not come back.
    const json_node* m = port_settings_get_typed(node, prefix, key, JSON_STRING);
    if (!m) return -1;
    for (int i = 0; i < count; i++)
        if (strcmp(m->string, names[i]) == 0) return i;
    char full[KEY_MAX];
    port_settings_key(full, sizeof full, prefix, key);
    port_settings_error(full, message, m->string);
}

// Leaves *out alone when the key is absent, so the value from set_defaults stands.
void read_bool(const json_node* node, const char* prefix, const char* key, int32_t* out) {
    const json_node* m = port_settings_get_typed(node, prefix, key, JSON_BOOLEAN);
    if (m) *out = m->boolean;
}

// Sets only the kind. The strengths in the same set come from read_crt, and either may be absent
// without disturbing the other.
void read_filter_name(const json_node* node, const char* prefix, filter_params* set) {
    const json_node* m = port_settings_get_typed(node, prefix, "filter", JSON_STRING);
    if (!m) return;
    int kind = filter_from_name(m->string);
    if (kind < 0) {
        char full[KEY_MAX];
        port_settings_key(full, sizeof full, prefix, "filter");
        port_settings_error(full, "%s, not \"%s\"", filter_names_text(1), m->string);
    }
    set->filter = kind;
}

// Each strength is a whole number from 0 to 100. One that is left out keeps what the set already
// holds, so the defaults must be in place before this runs.
void read_crt(const json_node* node, const char* prefix, filter_params* set) {
    const json_node* crt = port_settings_get_typed(node, prefix, "crt", JSON_OBJECT);
    if (!crt) return;
    char key[KEY_MAX];
    port_settings_key(key, sizeof key, prefix, "crt");
    log_unknown_keys(crt, key, crt_keys);
    port_settings_get_int(crt, key, "scanlines", 0, 100, &set->scanlines);
    port_settings_get_int(crt, key, "mask", 0, 100, &set->mask);
    port_settings_get_int(crt, key, "curvature", 0, 100, &set->curvature);
}

// An empty path or sha1 leaves nullptr, the same as an absent one. port_settings_print writes
// nullptr as "", so a printed record reads back the same. The sha1 text is copied as written, with
// no check of its form here.
void read_disc(port_settings* s, const json_node* root) {
    const json_node* disc = port_settings_get_typed(root, "", "disc", JSON_OBJECT);
    if (!disc) return;
    log_unknown_keys(disc, "disc", disc_keys);
    const json_node* path = port_settings_get_typed(disc, "disc", "path", JSON_STRING);
    if (path && path->string[0]) s->disc_path = resolve_in(s, path->string);
    const json_node* sha1 = port_settings_get_typed(disc, "disc", "sha1", JSON_STRING);
    if (sha1 && sha1->string[0]) s->disc_sha1 = copy_text(sha1->string);
}

void read_video(port_settings* s, const json_node* root) {
    const json_node* video = port_settings_get_typed(root, "", "video", JSON_OBJECT);
    if (!video) {
        video_default_filter(&s->filter_3d, &s->filter_2d);
        return;
    }
    log_unknown_keys(video, "video", video_keys);
    read_bool(video, "video", "window", &s->window);
    port_settings_get_int(video, "video", "scale", 1, 16, &s->scale);
    read_bool(video, "video", "fullscreen", &s->fullscreen);
    // Two checks are needed because the range alone lets 51 to 59 through: 70 fails as outside 50
    // to 60, and 55 passes that test but fails the next one. The local copy keeps the record
    // unchanged until both have passed.
    int32_t refresh = s->refresh;
    port_settings_get_int(video, "video", "refresh", 50, 60, &refresh);
    if (refresh != 50 && refresh != 60) port_settings_error("video.refresh", "50 (PAL) or 60, not %d", refresh);
    s->refresh = refresh;
    int32_t renderer = read_choice(video, "video", "renderer", renderer_names, 2, "\"software\" or \"gpu\", not \"%s\"");
    if (renderer >= 0) s->renderer = renderer;
    port_settings_get_int(video, "video", "internal_scale", 1, 8, &s->internal_scale);
    int32_t scaling = read_choice(video, "video", "scaling", scaling_names, 3,
                                  "\"fit\", \"integer\" or \"stretch\", not \"%s\"");
    if (scaling >= 0) s->scaling = scaling;
    int32_t subpixel = read_choice(video, "video", "subpixel", subpixel_names, 3,
                                   "\"off\", \"on\" or \"perspective\", not \"%s\"");
    if (subpixel >= 0) s->subpixel = subpixel;
    read_filter_name(video, "video", &s->filter_3d);
    read_crt(video, "video", &s->filter_3d);
    // Fetched without a kind check and kept as a node, so a wrong kind here raises no settings
    // error.
    s->menu_size = port_json_get(video, "menu_size");
    // Has to stand between the two sets: it is handed the 3D set, so that is read first, and it
    // overwrites the whole 2D set, so running it after scene_2d would discard what the file says
    // there.
    video_default_filter(&s->filter_3d, &s->filter_2d);
    const json_node* scene = port_settings_get_typed(video, "video", "scene_2d", JSON_OBJECT);
    if (!scene) return;
    log_unknown_keys(scene, "video.scene_2d", scene_2d_keys);
    read_filter_name(scene, "video.scene_2d", &s->filter_2d);
    read_crt(scene, "video.scene_2d", &s->filter_2d);
}

// Three cases differ: an absent key keeps the default card from set_defaults, null means no card,
// and a non-empty string names an image. An empty string is an error, not "no card".
void read_memcard(port_settings* s, const json_node* root, int slot) {
    const char* key = slot == 0 ? "memcard1" : "memcard2";
    const json_node* m = port_json_get(root, key);
    if (!m) return;
    free(s->memcard_path[slot]);
    // Cleared before the checks below can fail. On a re-read the error path frees the whole
    // record, and a stale pointer here would be freed twice.
    s->memcard_path[slot] = nullptr;
    if (m->kind == JSON_NULL) return;
    if (m->kind != JSON_STRING || !m->string[0])
        port_settings_error(key, "a path to a .mcd image (relative to the settings file), or null for no card");
    s->memcard_path[slot] = resolve_in(s, m->string);
}

// These pointers borrow from s->tree and must not be freed or outlive it. Only the kind of each
// section is checked here; port_settings_reread has the contents of mods and input checked by
// their owners.
void read_sections(port_settings* s, const json_node* root) {
    s->input = port_settings_get_typed(root, "", "input", JSON_OBJECT);
    s->mods = port_settings_get_typed(root, "", "mods", JSON_OBJECT);
    s->mod_order = port_settings_get_typed(root, "", "mod_order", JSON_ARRAY);
    // The whole list is checked once here, so later users can read each child's string directly.
    // Whether an id belongs to an existing mod is not looked at.
    if (s->mod_order)
        for (size_t i = 0; i < s->mod_order->count; i++)
            if (s->mod_order->children[i].kind != JSON_STRING)
                port_settings_error("mod_order", "a list of data mods' ids");
    s->launcher = port_settings_get_typed(root, "", "launcher", JSON_OBJECT);
}

void read_schema(const json_node* root) {
    const json_node* schema = port_settings_get_typed(root, "", "schema", JSON_NUMBER);
    if (!schema) port_settings_error("schema", "missing (this game reads schema %d)", SCHEMA);
    // Compared as a number, so 1.0 is accepted as 1. A file with 2 gets the note about a newer
    // launcher; one with 0 is refused without it.
    if (schema->number != SCHEMA)
        port_settings_error("schema", "%g, but this game reads schema %d%s", schema->number, SCHEMA,
                            schema->number > SCHEMA ? " (the file is a newer launcher's)" : "");
}

// Expects a cleared record: old pointers are overwritten without being freed, and the fields not
// set here (fullscreen, scaling, renderer, mute, watchdog) rely on being zero already.
void set_defaults(port_settings* s, const char* path) {
    char absolute[PATH_MAX_TEXT];
    if (!port_settings_absolute(path, absolute, sizeof absolute)) {
        // The path last: a long one is cut at the log line's end, the reason is not.
        if (errno == ENAMETOOLONG)
            port_fatal("settings: the settings path made absolute is longer than %d bytes (%s): %s", PATH_MAX_TEXT - 1,
                       strerror(errno), path);
        port_fatal("settings: getcwd: %s", strerror(errno));
    }
    const char* last = strrchr(absolute, '/');
    if (!last) port_fatal("not a path: %s", absolute);
    s->path = copy_text(absolute);
    // For /home/a/settings.json the last "/" is at offset 7, giving /home/a. For /settings.json it
    // is at offset 0, and the length of 1 keeps "/" instead of an empty directory.
    size_t dir_length = last == absolute ? 1 : (size_t)(last - absolute);
    s->directory = strndup(absolute, dir_length);
    if (!s->directory) port_fatal("settings: out of memory");
    s->window = 1;
    s->scale = 2;
    s->refresh = 50;
    s->internal_scale = 1;
    s->subpixel = 1;
    s->filter_3d = filter_params{0, 50, 30, 0};
    video_default_filter(&s->filter_3d, &s->filter_2d);
    // The default cards lie beside the settings file. They are allocated even when the file names
    // others, which is why read_memcard frees them first.
    s->memcard_path[0] = join_path(s->directory, "card1.mcd");
    s->memcard_path[1] = join_path(s->directory, "card2.mcd");
}

// Returns a tree the caller owns. Every failure goes through port_settings_error or port_fatal, so
// the result is never nullptr.
json_node* parse_file(const char* path) {
    char* text;
    size_t size;
    user_file_kind kind;
    whole_file_result r = whole_file_read(path, SIZE_MAX - 1, &text, &size, &kind);
    if (r == WHOLE_FILE_NO_MEMORY) port_fatal("settings: out of memory");
    if (r == WHOLE_FILE_OK) kept_files_add(path, KEPT_READ, "the settings file");
    // Reported before any other call can change errno.
    if (r == WHOLE_FILE_NO_OPEN) port_settings_error(nullptr, "cannot read: %s", strerror(errno));
    char refusal[256];
    if (r == WHOLE_FILE_NOT_A_FILE &&
        user_file_refusal(kind, "the path of the settings file (settings.json)", refusal, sizeof refusal))
        port_settings_error(nullptr, "%s", refusal);
    if (r != WHOLE_FILE_OK) port_settings_error(nullptr, "cannot read");
    char err[256];
    json_node* root = port_json_parse(text, size, err, sizeof err);
    // Freed before the parse result is tested: on a re-read port_settings_error jumps out of this
    // function, and the text would then have no owner left to free it.
    free(text);
    if (!root)
        port_settings_error(nullptr, "not JSON: %s%s", err, kind == USER_FILE_EMPTY ? " (the file is empty)" : "");
    return root;
}

void write_filter(FILE* out, const filter_params& f) {
    fprintf(out, "{ \"scanlines\": %d, \"mask\": %d, \"curvature\": %d }", f.scanlines, f.mask, f.curvature);
}

void write_text_or_empty(FILE* out, const char* text) { port_json_write_string(out, text ? text : ""); }

// For the memory cards null and "" are not the same: read_memcard takes null as no card and
// refuses "", so a missing card must be written as null.
void write_text_or_null(FILE* out, const char* text) {
    if (text)
        port_json_write_string(out, text);
    else
        fputs("null", out);
}

} // namespace

// Sets every field of the 2D set and takes nothing from the 3D one.
void video_default_filter(const filter_params*, filter_params* set2d) { *set2d = filter_params{4, 50, 30, 0}; }

bool port_settings_absolute(const char* path, char* out, size_t size) {
    char cwd[PATH_MAX_TEXT] = "";
    const bool relative = path[0] != '/';
    if (relative && !getcwd(cwd, sizeof cwd)) {
        // A current directory longer than the buffer, which is as long as the system's paths.
        if (errno == ERANGE) errno = ENAMETOOLONG;
        return false;
    }
    // For an absolute path cwd is empty, and the test on relative comes first so that cwd[-1] is
    // not read. In the root directory cwd is "/", and no second "/" is added.
    const bool slash = !relative || cwd[strlen(cwd) - 1] == '/';
    // snprintf returns the length it needed without the NUL, so a result equal to size means the
    // text was cut: 4096 characters do not fit a 4096-byte buffer.
    if ((size_t)snprintf(out, size, "%s%s%s", cwd, slash ? "" : "/", path) < size) return true;
    errno = ENAMETOOLONG;
    return false;
}

// Callers build the full key only for an error or a nested prefix. A result longer than the buffer
// is cut and still ends with a NUL.
void port_settings_key(char* out, size_t size, const char* prefix, const char* key) {
    if (prefix && *prefix)
        snprintf(out, size, "%s.%s", prefix, key);
    else
        snprintf(out, size, "%s", key);
}

// Does not return, and callers depend on that: they go on as if the value were good. During a
// re-read the jump skips the rest of every caller, so whoever calls this must not hold memory that
// only a local points to, nor an object whose destructor has to run.
void port_settings_error(const char* key, const char* fmt, ...) {
    char message[MESSAGE_MAX + 1];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    const char* k = key ? key : "";
    const char* colon = key ? ": " : "";
    if (rereading) {
        port_log("settings: %s%s%s (re-read in the menu: the previous values stay)", k, colon, message);
        longjmp(reread_jump, 1);
    }
    port_log("settings %s: %s%s%s", reading_path, k, colon, message);
    exit(PORT_EXIT_USAGE);
}

void port_settings_type_error(const char* key, uint32_t expected, uint32_t found) {
    port_settings_error(key, "%s %s, not %s %s", article(expected), port_json_kind_name(expected), article(found),
                        port_json_kind_name(found));
}

// JSON null counts as present with another kind, so it is an error here and not the same as
// leaving the key out. The node returned belongs to the tree.
const json_node* port_settings_get_typed(const json_node* node, const char* prefix, const char* key, uint32_t kind) {
    const json_node* m = port_json_get(node, key);
    if (!m) return nullptr;
    if (m->kind != kind) {
        char full[KEY_MAX];
        port_settings_key(full, sizeof full, prefix, key);
        port_settings_type_error(full, kind, m->kind);
    }
    return m;
}

void port_settings_get_int(const json_node* node, const char* prefix, const char* key, int32_t min, int32_t max,
                           int32_t* out) {
    const json_node* m = port_settings_get_typed(node, prefix, key, JSON_NUMBER);
    if (!m) return;
    double v = m->number;
    // Written as a negated range so that a NaN fails too. The range is tested first, which keeps
    // the cast to int64_t within bounds; the cast then drops any fraction, so 2.5 becomes 2,
    // differs and is refused.
    if (!(v >= min && v <= max) || v != (double)(int64_t)v) {
        char full[KEY_MAX];
        port_settings_key(full, sizeof full, prefix, key);
        port_settings_error(full, "an integer from %d to %d, not %g", min, max, v);
    }
    *out = (int32_t)v;
}

// Later steps overwrite what earlier ones set: defaults first, then the file's values. The schema
// is checked before the unknown keys, so a file of another schema gives one clear error and no
// list of keys.
void port_settings_read(port_settings* s, const char* path) {
    set_defaults(s, path);
    // From here messages name the absolute path. The pointer is borrowed from the record, so it
    // has to be reset if that record is freed.
    reading_path = s->path;
    // Stored in the record at once, so that an error in any later check leaves the tree where
    // port_settings_free finds it.
    s->tree = parse_file(path);
    const json_node* root = s->tree;
    if (root->kind != JSON_OBJECT)
        port_settings_error(nullptr, "the settings are an object, not %s %s", article(root->kind),
                            port_json_kind_name(root->kind));
    read_schema(root);
    log_unknown_keys(root, "", top_keys);
    read_disc(s, root);
    read_video(s, root);
    const json_node* audio = port_settings_get_typed(root, "", "audio", JSON_OBJECT);
    if (audio) {
        log_unknown_keys(audio, "audio", audio_keys);
        read_bool(audio, "audio", "mute", &s->mute);
    }
    read_memcard(s, root, 0);
    read_memcard(s, root, 1);
    port_settings_get_int(root, "", "watchdog", 0, 3600, &s->watchdog);
    read_sections(s, root);
}

// The section nodes are not freed one by one since they lie inside the tree. Clearing the record
// at the end makes a second call harmless; the first port_settings_load already passes an empty
// one, so port_json_free must accept nullptr.
void port_settings_free(port_settings* s) {
    free(s->path);
    free(s->directory);
    free(s->disc_path);
    free(s->disc_sha1);
    free(s->memcard_path[0]);
    free(s->memcard_path[1]);
    port_json_free(s->tree);
    *s = port_settings{};
}

void port_settings_load(const char* path) {
    port_settings_free(&loaded);
    reading_path = path;
    port_settings_read(&loaded, path);
    // Reached only after a complete read, because an error in port_settings_read ends the process
    // here.
    is_loaded = true;
    port_log("settings: %s", loaded.path);
}

const port_settings* port_settings_get() { return is_loaded ? &loaded : nullptr; }

int port_settings_reread() {
    if (!is_loaded) return 0;
    // Static: a long jump back leaves locals of this frame indeterminate.
    static port_settings fresh;
    static char* path;
    fresh = port_settings{};
    // A copy, so that the path being read does not depend on the record that this function
    // replaces.
    path = copy_text(loaded.path);
    rereading = true;
    // Returns 0 when first called and 1 when port_settings_error jumps back. The failure branch
    // then frees the partly filled record and points reading_path back at loaded.path, since it
    // may still point into the record being freed.
    if (setjmp(reread_jump) != 0) {
        rereading = false;
        reading_path = loaded.path;
        port_settings_free(&fresh);
        free(path);
        return 0;
    }
    port_settings_read(&fresh, path);
    // The mods' values and the bindings are checked here too, so that a bad one keeps the old
    // record whole instead of ending the run when they are applied.
    mods_check_settings(fresh.mods);
    // Both checks must run while rereading is still true; otherwise a problem they report through
    // port_settings_error would end the game.
    input_check_bindings(fresh.input);
    rereading = false;
    free(path);
    // Texts and nodes taken from the old record are invalid after this, so code that kept one must
    // fetch it again from the new record.
    port_settings_free(&loaded);
    // A plain copy of the pointers, which moves ownership to loaded. Clearing fresh afterwards
    // leaves one owner, and reading_path stays valid because the path text itself did not move.
    loaded = fresh;
    fresh = port_settings{};
    port_log("settings: re-read %s", loaded.path);
    return 1;
}

// Nothing is applied unless the whole file passed, so the running game never gets half of a bad
// file. The values are taken from loaded after the swap, so the nodes passed on belong to the tree
// that stays.
int port_settings_apply_live() {
    if (!port_settings_reread()) return 0;
    const port_settings* s = &loaded;
    video_apply_settings(s->scale, s->fullscreen, s->scaling, &s->filter_3d, &s->filter_2d, s->subpixel);
    audio_apply_settings(s->mute);
    input_load_bindings(s->input);
    mods_apply_changes(s->mods);
    port_log("settings: applied live (the disc, the renderer, the rate, the memory cards and the data mods at the "
             "next start)");
    return 1;
}

// Writes the values in force, defaults included, rather than the file's own text. Disc and card
// paths come out resolved, so they still lead to the same files if the output is saved in another
// folder.
void port_settings_print(FILE* out, const port_settings* s) {
    fputs("{\n  \"schema\": 1,\n  \"disc\": {\n    \"path\": ", out);
    write_text_or_empty(out, s->disc_path);
    fputs(",\n    \"sha1\": ", out);
    write_text_or_empty(out, s->disc_sha1);
    fprintf(out, "\n  },\n  \"video\": {\n    \"window\": %s,\n    \"scale\": %d,\n    \"fullscreen\": %s,\n",
            s->window ? "true" : "false", s->scale, s->fullscreen ? "true" : "false");
    fprintf(out, "    \"refresh\": %d,\n    \"renderer\": \"%s\",\n    \"internal_scale\": %d,\n", s->refresh,
            renderer_names[s->renderer ? 1 : 0], s->internal_scale);
    // Out-of-range numbers fall back to the defaults of set_defaults, 0 for scaling and 1 for
    // subpixel, so the printed name is one the reader accepts.
    fprintf(out, "    \"scaling\": \"%s\",\n    \"subpixel\": \"%s\",\n    \"filter\": ",
            scaling_names[s->scaling >= 0 && s->scaling <= 2 ? s->scaling : 0],
            subpixel_names[s->subpixel >= 0 && s->subpixel <= 2 ? s->subpixel : 1]);
    fprintf(out, "\"%s\",\n    \"crt\": ", filter_name_of(s->filter_3d.filter));
    write_filter(out, s->filter_3d);
    fprintf(out, ",\n    \"scene_2d\": { \"filter\": \"%s\", \"crt\": ", filter_name_of(s->filter_2d.filter));
    write_filter(out, s->filter_2d);
    fputs(" }", out);
    // Optional sections are written only when the file had them. Each one writes its own leading
    // comma, so leaving one out still gives valid JSON.
    if (s->menu_size) {
        fputs(",\n    \"menu_size\": ", out);
        port_json_write_value(out, s->menu_size, 2, 2);
    }
    fprintf(out, "\n  },\n  \"audio\": {\n    \"mute\": %s\n  },\n  \"memcard1\": ", s->mute ? "true" : "false");
    write_text_or_null(out, s->memcard_path[0]);
    fputs(",\n  \"memcard2\": ", out);
    write_text_or_null(out, s->memcard_path[1]);
    fprintf(out, ",\n  \"watchdog\": %d", s->watchdog);
    if (s->input) {
        fputs(",\n  \"input\": ", out);
        port_json_write_value(out, s->input, 2, 1);
    }
    fputs(",\n  \"mods\": ", out);
    port_settings_print_mods(out, 1);
    if (s->mod_order) {
        fputs(",\n  \"mod_order\": ", out);
        port_json_write_value(out, s->mod_order, 2, 1);
    }
    if (s->launcher) {
        fputs(",\n  \"launcher\": ", out);
        port_json_write_value(out, s->launcher, 2, 1);
    }
    fputs("\n}\n", out);
}
