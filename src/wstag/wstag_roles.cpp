// The stage scripts' function tables, built from role and console-address pairs.
#include "src/wstag/wstag_roles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_registry.h"

namespace {

// Binds an overlay's routines to console addresses by matching role names. The expected roles are
// collected from the overlay's descriptor, each is looked up among the given pairs, and the
// matches go into a static table that is sorted and then handed to the overlay. Mismatches on
// either side are logged and left out, so a partial set of pairs still gives a usable table.
enum : int32_t { ROLE_NAME_MOST = 40, DESCS_MOST = WSTAG_REGISTRY_MAPS + WSTAG_REGISTRY_MAPS_45 };

struct role_function {
    char role[ROLE_NAME_MOST];
    void (*function)();
};

// The roles of an overlay: the framework's three routines, a handler per event that has one,
// then its own routines.
int32_t roles_of(const wstag_desc& d, role_function* out) {
    int32_t n = 0;
    auto add = [&](const char* role, void (*function)()) {
        if (n >= WSTAG_ROLES_MOST) port_fatal("wstag: %s has more than %d routines", d.name, (int)WSTAG_ROLES_MOST);
        // Names are cut to 39 characters, and the cut name is what the pairs are compared with.
        snprintf(out[n].role, sizeof out[n].role, "%s", role);
        out[n].function = function;
        n++;
    };
    add("stage_entry", (void (*)())stage_entry);
    add("stage_init", stage_init);
    add("stage_task", (void (*)())stage_task);
    for (int32_t i = 0; i < d.event_count; i++) {
        if (!d.events[i].has_handler) continue;
        char role[ROLE_NAME_MOST];
        snprintf(role, sizeof role, "event %d handler", (int)d.events[i].id);
        add(role, wstag_event_handler(wstag_event_index(&d.events[i])));
    }
    for (int32_t i = 0; i < d.routine_count; i++) add(d.routines[i].role, d.routines[i].function);
    return n;
}

// One row per stage script, static because the overlay keeps a pointer into it. The extra entry
// leaves room for the terminator when all 64 roles are bound.
host_fn tables[DESCS_MOST][WSTAG_ROLES_MOST + 1];

} // namespace

void wstag_bind(const char* name, const wstag_role_address* pairs, int32_t count) {
    const wstag_desc* d = wstag_desc_named(name);
    overlay_desc* o = d ? wstag_overlay(d) : nullptr;
    if (!d || !o) {
        port_log("wstag: %s is not a stage script", name);
        return;
    }
    role_function roles[WSTAG_ROLES_MOST];
    int32_t role_count = roles_of(*d, roles);
    int32_t index = wstag_desc_index(d);
    if (index < 0 || index >= DESCS_MOST) port_fatal("wstag: %s is stage script %d of at most %d", name, (int)index, (int)DESCS_MOST);
    host_fn* table = tables[index];
    int32_t n = 0;
    for (int32_t r = 0; r < role_count; r++) {
        const wstag_role_address* pair = nullptr;
        // The first pair with the role wins; a later duplicate is ignored without a log line,
        // since its role is known.
        for (int32_t i = 0; i < count && !pair; i++)
            if (strcmp(pairs[i].role, roles[r].role) == 0) pair = &pairs[i];
        if (!pair) {
            port_log("wstag: %s: no address for the role \"%s\"", name, roles[r].role);
            continue;
        }
        table[n++] = {pair->address, roles[r].function};
    }
    for (int32_t i = 0; i < count; i++) {
        bool known = false;
        for (int32_t r = 0; r < role_count && !known; r++) known = strcmp(pairs[i].role, roles[r].role) == 0;
        if (!known) port_log("wstag: %s has no role \"%s\" (0x%08X left out)", name, pairs[i].role, pairs[i].address);
    }
    std::sort(table, table + n, [](const host_fn& a, const host_fn& b) { return a.ps1_address < b.ps1_address; });
    // The zero entry ends the table and is not part of function_count.
    table[n] = {0, nullptr};
    o->functions = table;
    o->function_count = (uint64_t)n;
}
