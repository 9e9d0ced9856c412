// Scanning a mods directory and keeping the data-mod order. Reading one mod is mod.cpp's.
#include "settings/mods_dir.h"

#include <algorithm>
#include <dirent.h>
#include <strings.h>

#include "settings/paths.h"

namespace kestrune {

namespace {

// Shared by mod_order_get, which reads the list, and mod_order_move, which rewrites it; both must
// use the same key or a move would be lost at the next read.
constexpr const char* ORDER_KEY = "mod_order";

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Keeps a directory entry that holds a regular mod.json.
void mods_scan_visit(std::vector<std::string>& entries, const std::string& directory, const char* name) {
    std::string entry = path_join(directory, name);
    // Loose files in the directory drop out here too, since no mod.json can be found beneath them.
    if (path_is_file(path_join(entry, "mod.json"))) entries.push_back(entry);
}

// Equal names without regard to case are ordered by their bytes, then by id, so the
// list does not depend on the directory's order.
bool name_before(const Mod& a, const Mod& b) {
    int folded = strcasecmp(a.name.c_str(), b.name.c_str());
    if (folded != 0) return folded < 0;
    if (a.name != b.name) return a.name < b.name;
    return a.id < b.id;
}

}  // namespace

std::vector<Mod> mods_scan(const std::string& directory, bool data) {
    std::vector<Mod> mods;
    if (!path_is_dir(directory)) return mods;
    std::vector<std::string> entries;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* e = readdir(listing)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            mods_scan_visit(entries, directory, e->d_name);
        }
        closedir(listing);
    }
    for (const std::string& entry : entries) {
        Mod mod = mod_read(entry);
        // A read error is kept as it is; a mod that was read without one is rejected for its kind.
        // Rejected mods still go into the list with error set, so callers must look at error
        // before using one.
        if (data && mod.error.empty() && mod.kind != "data") {
            mod.error = "a built-in mod comes with the game; this directory holds data mods";
        }
        mods.push_back(std::move(mod));
    }
    std::sort(mods.begin(), mods.end(), name_before);
    return mods;
}

std::vector<std::string> mod_order_get(const JsonValue& document, const std::vector<std::string>& available) {
    std::vector<std::string> order;
    const JsonValue* listed = json_find_const(document, ORDER_KEY);
    if (listed && listed->type == JSON_ARRAY) {
        for (const JsonValue& e : listed->elements) {
            // Ids that are not available and repeats are passed over, so each id comes out once.
            // With available {a, b, c} and a stored list [c, x, c], order is {c} after this loop
            // and {c, a, b} at the end.
            if (e.type == JSON_STRING && contains(available, e.string) && !contains(order, e.string)) {
                order.push_back(e.string);
            }
        }
    }
    std::vector<std::string> rest;
    for (const std::string& id : available) {
        if (!contains(order, id) && !contains(rest, id)) rest.push_back(id);
    }
    std::sort(rest.begin(), rest.end());
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

void mod_order_move(JsonValue& document, const std::vector<std::string>& available, const std::string& mod_id,
                    int step) {
    std::vector<std::string> order = mod_order_get(document, available);
    auto at = std::find(order.begin(), order.end(), mod_id);
    if (at == order.end()) return;
    size_t from = (size_t)(at - order.begin());
    // Guards both the step down and the step up: from is unsigned, so 0 - 1 would wrap round to a
    // huge index.
    if (step < 0 ? from == 0 : from + 1 >= order.size()) return;
    size_t to = step < 0 ? from - 1 : from + 1;
    std::swap(order[from], order[to]);

    JsonValue written = json_array();
    for (const std::string& id : order) json_push(written, json_string(id));
    // Ids of mods that are not installed keep their place after the installed ones.
    const JsonValue* old = json_find_const(document, ORDER_KEY);
    // old points into the document, so its entries have to be copied into written before json_set
    // replaces the value.
    if (old && old->type == JSON_ARRAY) {
        for (const JsonValue& e : old->elements) {
            if (e.type == JSON_STRING && !contains(available, e.string)) json_push(written, e);
        }
    }
    json_set(document, ORDER_KEY, std::move(written));
}

}  // namespace kestrune
