// The data mods' scan, order and hand-over to the texture packs.
#include "port/data_mods.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "port/mods.h"
#include "port/settings_reader.h"
#include "runtime/core/json.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/whole_file.h"
#include "runtime/video/video_options.h"
#include "runtime/video/window.h"

namespace {

// Finds the mod folders in one directory, keeps those whose mod.json passes the checks in a fixed
// table, and passes the enabled ones to the texture packs. data_mods_scan empties the table and
// gives each directory entry to consider_entry, which records the mod, counts it as a built-in
// mod's manifest, or logs why it is ignored. A scan leaves its mods disabled, so data_mods_order
// has to apply the settings before data_mods_apply can start anything. Pointers from data_mods_at
// lead into the table: sorting changes which mod they show, and clearing frees the directory text.
constexpr size_t MOD_JSON_MAX_BYTES = 1u << 20;

// Only the first table_count records are valid, and each owns its directory string. They stand in
// directory order until data_mods_order sorts them.
data_mod table[DATA_MODS_MAX];
int32_t table_count;
int32_t builtin_manifests; // the game's own built-in mods' manifests the scan passed over
char* scanned_dir;

// The manifest the build writes for one of its own built-in mods (portable mode keeps them in
// the data mods' directory): no stray folder, so passed over without a line.
bool is_own_builtin_manifest(const json_node* root, const char* entry) {
    // All three must hold: the kind is "builtin", the id equals the folder's name, and this build
    // knows a mod of that name. A manifest for an unknown built-in mod is therefore still reported
    // as refused.
    const json_node* kind = port_json_get(root, "kind");
    const json_node* id = port_json_get(root, "id");
    return kind && kind->kind == JSON_STRING && strcmp(kind->string, "builtin") == 0 && id &&
           id->kind == JSON_STRING && strcmp(id->string, entry) == 0 && mods_find(entry) != nullptr;
}

// The reason a mod.json is refused, or nullptr when it describes a data mod of this build.
const char* refusal(const json_node* root, const char* entry) {
    // The first failed check supplies the reason. Requiring the id to equal the folder's name also
    // keeps ids unique, because a directory cannot hold one name twice.
    const json_node* schema = port_json_get(root, "schema");
    if (!schema || schema->kind != JSON_NUMBER || schema->number != 1) return "not schema 1";
    const json_node* id = port_json_get(root, "id");
    if (!id || id->kind != JSON_STRING || strcmp(id->string, entry) != 0) return "its id is not its directory's name";
    // add_record copies the id into DATA_MOD_ID_SIZE bytes, so 63 characters is the longest that
    // is not cut.
    if (strlen(entry) >= DATA_MOD_ID_SIZE) return "its id is too long";
    const json_node* kind = port_json_get(root, "kind");
    if (!kind || kind->kind != JSON_STRING || strcmp(kind->string, "data") != 0)
        return "not a data mod (a built-in mod comes with the game)";
    const json_node* requires_port = port_json_get(root, "requires_port");
    // The member is optional: absent or 1 is accepted, while 2, or a value that is not a number,
    // is refused.
    if (requires_port && (requires_port->kind != JSON_NUMBER || requires_port->number > 1))
        return "it needs a newer game (requires_port)";
    return nullptr;
}

// Needs a free record, which data_mods_scan checks before each entry, and an entry that refusal
// accepted. It copies what it keeps, so the caller can free the JSON tree afterwards.
void add_record(const char* dir, const char* entry, const json_node* root) {
    data_mod* m = &table[table_count];
    *m = data_mod{};
    snprintf(m->id, sizeof m->id, "%s", entry);
    // dir already ends with "/", so only the zero is added: "mods/" and "hd" need 5 + 2 + 1 = 8
    // bytes.
    size_t size = strlen(dir) + strlen(entry) + 1;
    m->directory = (char*)malloc(size);
    if (!m->directory) port_fatal("mods: out of memory");
    snprintf(m->directory, size, "%s%s", dir, entry);
    const json_node* textures = port_json_get(root, "textures");
    m->has_textures = textures && textures->kind == JSON_OBJECT;
    m->order = DATA_MODS_MAX;
    table_count++;
}

void consider_entry(const char* dir, const char* entry) {
    char path[DATA_MOD_PATH_SIZE];
    int length = snprintf(path, sizeof path, "%s%s/mod.json", dir, entry);
    // A cut path would name another file: the folder is refused instead. The entry alone is
    // named, since the whole path does not fit a log line.
    if (length < 0 || (size_t)length >= sizeof path) {
        port_log("mods: %s: its mod.json's path is longer than %d bytes; ignored", entry, (int)sizeof path - 1);
        return;
    }
    char* text;
    size_t size;
    whole_file_result r = whole_file_read(path, MOD_JSON_MAX_BYTES, &text, &size);
    // A folder without a mod.json, or a plain file lying in the directory, ends here without a log
    // line.
    if (r == WHOLE_FILE_NO_OPEN) return;
    // Read, whatever it holds: no output of the run replaces a mod's manifest.
    kept_files_add(path, KEPT_READ, KEPT_ROLE_DATA_MOD_MANIFEST);
    if (r != WHOLE_FILE_OK) {
        port_log("mods: %s: unreadable; ignored", path);
        return;
    }
    char err[256];
    json_node* root = port_json_parse(text, size, err, sizeof err);
    free(text);
    if (!root) {
        port_log("mods: %s: %s; ignored", path, err);
        return;
    }
    const char* reason = refusal(root, entry);
    // Tested only after a refusal, which loses nothing: a "builtin" kind always fails refusal's
    // demand for "data".
    if (reason && is_own_builtin_manifest(root, entry))
        builtin_manifests++;
    else if (reason)
        port_log("mods: %s: %s; ignored", path, reason);
    else
        add_record(dir, entry, root);
    port_json_free(root);
}

int compare_mods(const void* a, const void* b) {
    const data_mod* x = (const data_mod*)a;
    const data_mod* y = (const data_mod*)b;
    if (x->order != y->order) return x->order < y->order ? -1 : 1;
    // qsort is not stable, so mods with equal order, such as all the unlisted ones, are settled by
    // their id. The result then does not depend on the directory's listing order.
    return strcmp(x->id, y->id);
}

} // namespace

// Works before the first scan too, since the count is 0 and free accepts a null pointer.
void data_mods_clear() {
    for (int32_t i = 0; i < table_count; i++) free(table[i].directory);
    table_count = 0;
    builtin_manifests = 0;
    free(scanned_dir);
    scanned_dir = nullptr;
}

// dir must not be the pointer from mods_dir(), because the old copy is freed before the new one is
// made. The new copy stays even when listing fails, so mods_dir() still names the directory.
int32_t data_mods_scan(const char* dir) {
    data_mods_clear();
    scanned_dir = strdup(dir);
    if (!scanned_dir) port_fatal("mods: out of memory");
    size_t length = strlen(dir);
    char listed[DATA_MOD_PATH_SIZE];
    int n = snprintf(listed, sizeof listed, "%s%s", dir, length && dir[length - 1] == '/' ? "" : "/");
    if (n < 0 || (size_t)n >= sizeof listed) {
        port_log("mods: %s: %s (no data mods)", dir, strerror(ENAMETOOLONG));
        return 0;
    }
    DIR* d = opendir(dir);
    if (!d) {
        port_log("mods: %s: %s (no data mods)", dir, strerror(errno));
        return 0;
    }
    for (dirent* e; (e = readdir(d));) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // Checked before the entry is looked at, so add_record never writes past the table.
        // readdir promises no order, so which mods are left out depends on the file system.
        if (table_count == DATA_MODS_MAX) {
            port_log("mods: more than %d data mods in %s; %s and later ones ignored", (int)DATA_MODS_MAX, dir, e->d_name);
            break;
        }
        consider_entry(listed, e->d_name);
    }
    closedir(d);
    if (builtin_manifests)
        port_log("mods: %s: %d data mod%s (beside the manifests of %d of the game's built-in mods)", dir,
                 (int)table_count, table_count == 1 ? "" : "s", (int)builtin_manifests);
    else
        port_log("mods: %s: %d data mod%s", dir, (int)table_count, table_count == 1 ? "" : "s");
    return 1;
}

int32_t data_mods_known(const char* id) {
    for (int32_t i = 0; i < table_count; i++)
        if (strcmp(table[i].id, id) == 0) return 1;
    return 0;
}

void data_mods_order(const json_node* mods, const json_node* mod_order) {
    for (int32_t i = 0; i < table_count; i++) {
        data_mod* m = &table[i];
        // Reset first, so a second call with other settings keeps nothing of the first. A mod not
        // named in "mods", or named without "enabled", stays off.
        m->enabled = 0;
        m->order = DATA_MODS_MAX;
        const json_node* member = port_json_get(mods, m->id);
        if (member) {
            // The longest name is "mods." + 63 + ".enabled" = 76 characters, which fits the 80
            // bytes.
            char name[DATA_MOD_ID_SIZE + 16];
            snprintf(name, sizeof name, "mods.%.63s", m->id);
            if (member->kind != JSON_OBJECT) port_settings_error(name, "an object ({ \"enabled\": ... })");
            const json_node* enabled = port_json_get(member, "enabled");
            if (enabled) {
                snprintf(name, sizeof name, "mods.%.63s.enabled", m->id);
                if (enabled->kind != JSON_BOOLEAN) port_settings_error(name, "true or false");
                m->enabled = enabled->boolean;
            }
        }
        for (size_t k = 0; mod_order && k < mod_order->count; k++) {
            const json_node* v = &mod_order->children[k];
            if (v->kind == JSON_STRING && strcmp(v->string, m->id) == 0) {
                m->order = (int32_t)k;
                // The first mention counts when an id is listed twice. With the order ["b", "a"],
                // b gets 0, a gets 1 and an unlisted c keeps 64, so the table becomes b, a, c.
                break;
            }
        }
    }
    qsort(table, (size_t)table_count, sizeof table[0], compare_mods);
}

void data_mods_apply(int32_t on) {
    if (!on) return;
    for (int32_t i = 0; i < table_count; i++) {
        const data_mod* m = &table[i];
        if (!m->enabled) continue;
        if (!m->has_textures) {
            port_log("mods: %s: nothing this game can use (only \"textures\" data mods so far); ignored", m->id);
            continue;
        }
        // A pack that fails to start is only logged, and the mods after it still get their turn.
        if (!texture_packs_start(m->directory)) port_log("mods: %s: not loaded", m->id);
    }
}

const char* mods_dir() { return scanned_dir; }
int32_t data_mods_count() { return table_count; }
const data_mod* data_mods_at(int32_t index) { return index >= 0 && index < table_count ? &table[index] : nullptr; }
