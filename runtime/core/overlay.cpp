// The overlays: start-up copies of every variable section, the loads the game's CD loader
// reports, the resolver, and the copies back to power-on. An overlay's code is native and
// always linked; loading one only makes it current and restores its variables.
#include "runtime/core/overlay.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"
#include "runtime/debug/framelog.h"
#include "runtime/psyq/vsync.h"

namespace {

// Keeps a start-up copy of the variable sections of the EXE and of each linked overlay, and writes
// the copies back when an overlay is loaded or the whole game is reset. overlay_snapshot has to
// run first, as it fills the ranges that loading, reset, the check and the saved state walk.
// overlay_load then either makes an overlay current for its tier or copies a plain data file into
// the arena, and overlay_resolve looks up console addresses in the table of the tier's current
// overlay.
struct snapshot_range {
    const char* name;
    const char* suffix; // for the check's lines: "", " .data" or " .bss"
    uint8_t* start;
    uint8_t* end;
    uint8_t* copy;
};

// Null until overlay_snapshot has run, which is also how that function knows that the copies
// exist.
snapshot_range* ranges;
uint32_t range_count;
// Indexed by the tier itself, 1 or 2, so entry 0 stays unused. An entry is null before the tier's
// first load, after a reset and while a data file fills the slot.
const overlay_desc* port_current[3];
uint32_t port_word0[3];

// A load costs the game one vsync per 56,448 bytes (12 vsyncs for 677,376), as the
// console's CD would have taken to read the file.
constexpr uint64_t cd_bytes_per_vsync = 677376 / 12;

size_t range_size(const snapshot_range& r) { return (size_t)(r.end - r.start); }

void add_range(const char* name, const char* suffix, uint8_t* start, uint8_t* end) {
    // Checked before any subtraction: reversed bounds would turn into a huge size_t in the
    // allocation and the copy.
    if (end < start) port_fatal("overlay: %s: bad section bounds", name);
    snapshot_range& r = ranges[range_count++];
    // An empty section still gets one byte, because malloc(0) may return null and the next line
    // would take that for a lack of memory.
    r = {name, suffix, start, end, (uint8_t*)malloc(end > start ? (size_t)(end - start) : 1)};
    if (!r.copy) port_fatal("overlay: out of memory");
    memcpy(r.copy, start, range_size(r));
}

void restore_range(const snapshot_range& r) { memcpy(r.start, r.copy, range_size(r)); }

// The overlay's two ranges follow the EXE's two, in descriptor order.
const snapshot_range* overlay_ranges(const overlay_desc* d) { return &ranges[2 + 2 * (d - game_overlays)]; }

// Finds the one span that covers the arena and every section that is not empty, wherever the
// linker placed them. An empty section is skipped so that its address cannot widen the span.
void set_tag_window() {
    uint8_t* low = port_arena_base();
    uint8_t* high = port_arena_base() + ARENA_SIZE;
    for (uint32_t i = 0; i < range_count; i++) {
        if (ranges[i].end == ranges[i].start) continue;
        if (ranges[i].start < low) low = ranges[i].start;
        if (ranges[i].end > high) high = ranges[i].end;
    }
    port_tag_window_set(low, high);
}

// A table the resolver can walk: ascending addresses, each with a function, then the none pair.
void check_functions(const char* name, const host_fn* functions, uint64_t count) {
    if (!functions) port_fatal("overlay: %s: no function table", name);
    for (uint64_t i = 0; i < count; i++) {
        if (!functions[i].function)
            port_fatal("overlay: %s: function table entry %llu (0x%08llX) has no function", name,
                       (unsigned long long)i, (unsigned long long)functions[i].ps1_address);
        // Equal addresses are refused as well as falling ones: overlay_resolve gives up at the
        // first address above the one it seeks.
        if (i > 0 && functions[i].ps1_address <= functions[i - 1].ps1_address)
            port_fatal("overlay: %s: function table not sorted: 0x%08llX after 0x%08llX", name,
                       (unsigned long long)functions[i].ps1_address, (unsigned long long)functions[i - 1].ps1_address);
    }
    // Reads one entry past count, so a table holds count + 1 entries. overlay_resolve walks
    // without a count and relies on this null function to stop.
    if (functions[count].function)
        port_fatal("overlay: %s: function table does not end with the none pair after %llu functions", name,
                   (unsigned long long)count);
}

// Null is an ordinary answer: overlay_load then treats the file as data.
const overlay_desc* find_overlay(uint32_t tier, uint32_t file_id) {
    for (uint32_t i = 0; i < game_overlay_count; i++)
        if (game_overlays[i].tier == tier && game_overlays[i].file_id == file_id) return &game_overlays[i];
    return nullptr;
}

void copy_data_file(uint32_t tier, uint32_t file_id, void* destination, const void* source, uint32_t size) {
    // The full size must fit the arena, even when the copy below is cut short at the heap.
    if (!port_arena_contains(destination, size))
        port_fatal("overlay: tier %d, file 0x%X: %u bytes at %p are outside the arena", tier, file_id, size,
                   destination);
    if (!source) port_fatal("overlay: tier %d, file 0x%X: no source buffer", tier, file_id);
    // The console copied the whole file, over the heap's first block header when the file was
    // longer than the room before the heap: the copy stops at the heap's first byte.
    auto* heap = (uint8_t*)S32_TO_PTR(ARENA_HEAP);
    auto* to = (uint8_t*)destination;
    // With a destination 0x100 bytes below the heap and a size of 0x180, room and copied are both
    // 0x100 and 0x80 bytes are left out. A destination at or above the heap's start has no room,
    // so nothing is copied.
    uint32_t room = to < heap ? (uint32_t)(heap - to) : 0;
    uint32_t copied = size < room ? size : room;
    memmove(destination, source, copied);
    // The slot now holds data, so resolving a console address in this tier is fatal until an
    // overlay is loaded there again.
    port_current[tier] = nullptr;
    if (copied == size)
        port_log("overlay: tier %d, file 0x%X, data (%u bytes into the slot)", tier, file_id, size);
    else
        port_log("overlay: tier %d, file 0x%X, data (%u bytes into the slot; the %u bytes that would reach into the "
                 "heap left out)",
                 tier, file_id, copied, size - copied);
}

void make_current(uint32_t tier, uint32_t file_id, const overlay_desc* d) {
    // d must point into game_overlays, since its index there selects the ranges: the overlay at
    // index 3 owns ranges 8 (.data) and 9 (.bss). Both are restored on every load, even when d is
    // already current, so its variables start afresh.
    const snapshot_range* r = overlay_ranges(d);
    restore_range(r[0]);
    restore_range(r[1]);
    port_current[tier] = d;
    port_log("overlay: tier %d, file 0x%X, %s (%d functions; .data %zu, .bss %zu bytes restored)", tier, file_id,
             d->name, (int)d->function_count, range_size(r[0]), range_size(r[1]));
}

} // namespace

// The copies are taken once, before any game code runs, and never change.
void overlay_snapshot() {
    // A second call must not copy again: it would take variables the game has changed for their
    // start-up values.
    if (ranges) return;
    ranges = (snapshot_range*)calloc(2 + 2 * (size_t)game_overlay_count, sizeof *ranges);
    if (!ranges) port_fatal("overlay: out of memory");
    check_functions("EXE", game_exe_functions, game_exe_function_count);
    add_range("EXE .data", "", game_exe.data_start, game_exe.data_end);
    add_range("EXE .bss", "", game_exe.zero_start, game_exe.zero_end);
    size_t total = range_size(ranges[0]) + range_size(ranges[1]);
    for (uint32_t i = 0; i < game_overlay_count; i++) {
        const overlay_desc& d = game_overlays[i];
        if (d.data_end < d.data_start || d.zero_end < d.zero_start)
            port_fatal("overlay: %s: bad section bounds", d.name);
        check_functions(d.name, d.functions, d.function_count);
        add_range(d.name, " .data", d.data_start, d.data_end);
        add_range(d.name, " .bss", d.zero_start, d.zero_end);
        total += (size_t)(d.data_end - d.data_start) + (size_t)(d.zero_end - d.zero_start);
    }
    if (port_trace)
        port_log("overlay: the EXE's and %d overlays' .data/.bss snapshotted (%zu bytes)", (int)game_overlay_count,
                 total);
    // Comes last because it walks the ranges added above.
    set_tag_window();
}

void* overlay_load(uint32_t tier, uint32_t file_id, void* destination, const void* source, uint32_t size) {
    if (tier != 1 && tier != 2) port_fatal("overlay: load tier %d", (int)tier);
    const overlay_desc* d = find_overlay(tier, file_id);
    // Cleared first, so that a load without a source, or of fewer than 4 bytes, leaves 0 and not
    // the previous file's word.
    port_word0[tier] = 0;
    if (source && size > 3) memcpy(&port_word0[tier], source, 4);
    framelog_load(tier, file_id, d ? d->name : nullptr, port_word0[tier], size);
    if (d)
        make_current(tier, file_id, d);
    else
        copy_data_file(tier, file_id, destination, source, size);
    // Rounds down: 100,000 bytes wait one vsync, and a file under 56,448 bytes waits none. The
    // load has already taken effect when the first wait begins.
    uint64_t waits = size / cd_bytes_per_vsync;
    for (uint64_t i = 0; i < waits; i++) port_wait();
    return destination;
}

void (*overlay_resolve(uint32_t tier, uint64_t address))() {
    // Anything outside the 2 MB from 0x80000000 is taken for a host function pointer and returned
    // as it is, before the tier is even checked.
    if (address < 0x80000000u || address > 0x801FFFFFu) return (void (*)())(uintptr_t)address;
    if (tier != 1 && tier != 2) port_fatal("overlay: resolve tier %d", (int)tier);
    const overlay_desc* d = port_current[tier];
    if (!d) port_fatal("overlay: 0x%08X of tier %d: no overlay is loaded there", (uint32_t)address, (int)tier);
    // The table ascends, so the walk ends at the first higher address or at the none pair, and
    // both lead to the fatal line below.
    for (const host_fn* f = d->functions; f->function && f->ps1_address <= address; f++) {
        if (f->ps1_address != address) continue;
        if (port_trace) port_log("overlay: 0x%08X -> %s", (uint32_t)address, d->name);
        return f->function;
    }
    port_fatal("overlay: 0x%08X is not a host function of %s (tier %d): static, or still INCLUDE_ASM, or a data file",
               (uint32_t)address, d->name, (int)tier);
}

const overlay_desc* overlay_current(uint32_t tier) { return tier == 1 || tier == 2 ? port_current[tier] : nullptr; }

overlay_desc* overlay_named(const char* name) {
    for (uint32_t i = 0; i < game_overlay_count; i++)
        if (strcmp(game_overlays[i].name, name) == 0) return &game_overlays[i];
    return nullptr;
}

uint32_t overlay_word0_tier1() { return port_word0[1]; }

// Restores the EXE's sections along with the overlays'. The copies are only read, so a reset can
// be repeated; afterwards no tier has a current overlay until the next load.
void overlay_reset() {
    for (uint32_t i = 0; i < range_count; i++) restore_range(ranges[i]);
    memset(port_current, 0, sizeof port_current);
    memset(port_word0, 0, sizeof port_word0);
}

// Returns how many bytes differ from the start-up copies, and reports them as runs of neighbouring
// bytes. If bytes 4, 5, 6 and 9 of a section differ, that makes two runs, +0x4 with 3 bytes and
// +0x9 with 1, and adds 4 to the result.
size_t overlay_check(size_t* total_size) {
    constexpr int logged_runs = 8;
    int runs = 0;
    size_t differing = 0, total = 0;
    for (uint32_t i = 0; i < range_count; i++) {
        const snapshot_range& r = ranges[i];
        size_t n = range_size(r);
        total += n;
        for (size_t at = 0; at < n;) {
            if (r.start[at] == r.copy[at]) {
                at++;
                continue;
            }
            size_t run = at;
            while (run < n && r.start[run] != r.copy[run]) run++;
            // Only the first 8 runs over all sections are logged; later ones still count towards
            // the result.
            if (runs++ < logged_runs)
                port_log("overlay: check: %s%s+0x%zX: 0x%zX byte(s) differ from startup", r.name, r.suffix, at,
                         run - at);
            differing += run - at;
            at = run;
        }
    }
    if (total_size) *total_size = total;
    return differing;
}

void overlay_state(state_stream* s) {
    // An overlay's .data and .bss go out under the same name, .data first, so the order of the
    // ranges is what tells the two blocks apart.
    for (uint32_t i = 0; i < range_count; i++) state_block(s, ranges[i].name, ranges[i].start, range_size(ranges[i]));
    state_block(s, "port_current", port_current, sizeof port_current);
    state_block(s, "port_word0", port_word0, sizeof port_word0);
}

// The table is sorted by address, not by function, hence the full scan; 0 means that the function
// is not in the EXE's table.
uint64_t overlay_exe_address_of(void (*function)()) {
    for (uint32_t i = 0; i < game_exe_function_count; i++)
        if (game_exe_functions[i].function == function) return game_exe_functions[i].ps1_address;
    return 0;
}
