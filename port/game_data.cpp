// The import of the game's data from the user's disc: each declared item located in the boot
// executable or an overlay file's slot image, checked, and copied into the game before the
// start-up snapshot; and the --print-game-data report of what was found.
#include "port/game_data.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "port/boot_executable.h"
#include "port/game_locate.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/bytes.h"
#include "runtime/core/arena.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/sha.h"

bool (*game_data_fixture_hook)();

namespace {

constexpr uint32_t sector_bytes = 2048;
constexpr uint32_t tim_id = 0x10;
constexpr uint32_t tim_has_clut = 0x08;
constexpr uint32_t tim_block_header = 12; // length, x, y, w, h

struct item_result {
    const boot_executable* image; // the executable, or the overlay's slot image, the item lies in
    const uint8_t* bytes;
    uint32_t address;
    uint32_t size;
    bool ok;
    char failure[192];
};

// One import: the executable and the overlay files' slot images live until it ends.
struct import_run {
    boot_executable exe;
    const char* exe_failure;
    std::vector<boot_executable> files; // reserved for every item: pointers into them stay
    std::vector<item_result> results;
};

__attribute__((format(printf, 2, 3))) void fail(item_result& r, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(r.failure, sizeof r.failure, format, args);
    va_end(args);
    r.ok = false;
}

void found(item_result& r, const uint8_t* bytes, uint32_t address, uint32_t size) {
    r.bytes = bytes;
    r.address = address;
    r.size = size;
    r.ok = true;
}

// A TIM's length from its header: the ID and flags words, the palette block when the flags
// name one, then the pixel block; 0 when the header does not fit what the executable holds.
uint32_t tim_length(const boot_executable& exe, uint32_t address) {
    const uint8_t* head = boot_executable_at(exe, address, 8);
    if (!head || le32(head) != tim_id) return 0;
    uint64_t length = 8;
    for (int block = (le32(head + 4) & tim_has_clut) ? 0 : 1; block < 2; block++) {
        const uint8_t* at = boot_executable_at(exe, address + (uint32_t)length, tim_block_header);
        if (!at || le32(at) < tim_block_header) return 0;
        length += le32(at);
        if (length > exe.size) return 0;
    }
    return boot_executable_at(exe, address, (uint32_t)length) ? (uint32_t)length : 0;
}

void locate_overlay_file(const game_data_catalog& c, const game_data_item& item, import_run& run, item_result& r) {
    uint32_t lba = 0, sectors = 0;
    c.locate_file(item.file_id, &lba, &sectors);
    if (lba == 0) return fail(r, "file %u has no first sector in the disc file table", item.file_id);
    uint64_t bytes = (uint64_t)sectors * sector_bytes;
    // A shorter tail past the slot is the last sector's padding; a whole sector more is not the
    // overlay's (on the console it would have run into the heap).
    if (bytes >= (uint64_t)item.size + sector_bytes)
        return fail(r, "file %u of %u sectors (%llu bytes) is longer than its slot (%u bytes) by a whole sector or more",
                    item.file_id, sectors, (unsigned long long)bytes, item.size);
    uint32_t kept = bytes < item.size ? (uint32_t)bytes : item.size;
    boot_executable& image = run.files.emplace_back();
    image.bytes.resize(kept);
    if (!disc_data_read(lba, image.bytes.data(), kept))
        return fail(r, "file %u: its sectors %u to %u cannot be read", item.file_id, lba, lba + sectors - 1);
    snprintf(image.path, sizeof image.path, "%s", item.name);
    image.address = item.address;
    image.size = kept;
    image.gp = run.exe.gp; // an overlay's code addresses the executable's small data as it does
    r.image = &image;
    found(r, image.bytes.data(), item.address, kept);
}

// A locator's failure, in an overlay's image named by it.
void fail_located(item_result& r, const game_data_item& item, const locate_result& where) {
    if (item.in_overlay) fail(r, "%s: %s", item.in_overlay, where.failure);
    else fail(r, "%s", where.failure);
}

// The index of the overlay item named in_overlay; the count when there is none.
uint32_t overlay_item(const game_data_catalog& c, const game_data_item& item) {
    for (uint32_t i = 0; i < c.count; i++)
        if (c.items[i].locator == GAME_DATA_OVERLAY_FILE && !strcmp(c.items[i].name, item.in_overlay)) return i;
    return c.count;
}

// The slot image of the overlay item named in_overlay, imported before the item.
const boot_executable* overlay_image(const game_data_catalog& c, const game_data_item& item, const import_run& run,
                                     item_result& r) {
    uint32_t i = overlay_item(c, item);
    if (i == c.count) fail(r, "it lies in %s, which is no overlay item", item.in_overlay);
    else if (!run.results[i].ok) fail(r, "it lies in %s, whose file was not found", item.in_overlay);
    return i < c.count && run.results[i].ok ? run.results[i].image : nullptr;
}

// The address of a field at offset bytes into the earlier item named within, which must have been found.
bool field_within(const game_data_catalog& c, const game_data_item& item, const import_run& run, item_result& r,
                  uint32_t* address) {
    const char* what = item.locator == GAME_DATA_POINTER_IN_EXECUTABLE ? "pointer" : "code's slot";
    for (uint32_t i = 0; i < c.count && &c.items[i] != &item; i++) {
        if (strcmp(c.items[i].name, item.within) != 0) continue;
        if (!run.results[i].ok) {
            fail(r, "its %s lies in %s, which was not found", what, item.within);
            return false;
        }
        *address = run.results[i].address + item.address;
        return true;
    }
    fail(r, "its %s lies in %s, which is no earlier item", what, item.within);
    return false;
}

// The one table of the function's records whose whole content passes the item's check.
bool locate_code_records(const game_data_item& item, const boot_executable& exe, uint32_t slot, item_result& r,
                         uint32_t* address, uint32_t* size) {
    locate_result where;
    std::vector<code_table> tables;
    if (!locate_code_tables(exe, slot, item.code_access, &tables, &where)) {
        fail_located(r, item, where);
        return false;
    }
    uint32_t function = where.address;
    if (item.code_callees) {
        code_follow_result code;
        if (!code_follow(exe, function, &code)) {
            fail(r, "the function 0x%08X of the slot at 0x%08X: %s", function, slot, code.failure);
            return false;
        }
        for (const code_call& call : code.calls) {
            if (!call.target || call.slot || !boot_executable_at(exe, call.target, 4)) continue;
            std::vector<code_table> more;
            if (!locate_code_tables(exe, call.target, item.code_access, &more, &where, true)) {
                fail_located(r, item, where);
                return false;
            }
            tables.insert(tables.end(), more.begin(), more.end());
        }
    }
    std::vector<code_table> plausible;
    char first_failure[sizeof r.failure] = "";
    for (const code_table& t : tables) {
        if (t.stride < item.code_stride) continue;
        uint32_t at = t.address + t.stride * item.code_lead_records;
        uint64_t bytes_long = (uint64_t)item.count * t.stride;
        const uint8_t* bytes = bytes_long <= exe.size ? boot_executable_at(exe, at, (uint32_t)bytes_long) : nullptr;
        char failure[sizeof r.failure] = "";
        if (!bytes) snprintf(failure, sizeof failure, "not in the executable");
        else if (!item.check || item.check(bytes, item.count * t.stride, failure, sizeof failure)) {
            plausible.push_back({at, t.stride});
            continue;
        }
        if (!first_failure[0])
            snprintf(first_failure, sizeof first_failure, "%u-byte records at 0x%08X: %s", t.stride, at, failure);
    }
    if (plausible.size() == 1) {
        *address = plausible[0].address;
        *size = item.count * plausible[0].stride;
        return true;
    }
    if (plausible.size() > 1)
        fail(r, "the function 0x%08X of the slot at 0x%08X: two plausible tables of records: %u bytes apart at 0x%08X "
                "and %u bytes apart at 0x%08X", function, slot, plausible[0].stride, plausible[0].address,
             plausible[1].stride, plausible[1].address);
    else if (first_failure[0])
        fail(r, "the function 0x%08X of the slot at 0x%08X: %s", function, slot, first_failure);
    else if (item.code_access)
        fail(r, "the function 0x%08X of the slot at 0x%08X uses no table of %u-byte values with a stride of %u or more",
             function, slot, item.code_access, item.code_stride);
    else
        fail(r, "the function 0x%08X of the slot at 0x%08X uses no table of addresses with a stride of %u or more",
             function, slot, item.code_stride);
    return false;
}

void locate(const game_data_catalog& c, const game_data_item& item, import_run& run, item_result& r) {
    if (item.locator == GAME_DATA_OVERLAY_FILE) return locate_overlay_file(c, item, run, r);
    const boot_executable* image = &run.exe;
    if (item.in_overlay) {
        if (!(image = overlay_image(c, item, run, r))) return;
    } else if (run.exe_failure) {
        if (item.locator == GAME_DATA_EXECUTABLE) return fail(r, "%s", run.exe_failure);
        return fail(r, "no executable");
    }
    r.image = image;
    const boot_executable& exe = *image;
    uint32_t size = item.size;
    uint32_t address = item.address;
    switch (item.locator) {
    case GAME_DATA_EXECUTABLE: return found(r, exe.bytes.data(), exe.address, exe.size);
    case GAME_DATA_CODE_IN_EXECUTABLE:
    case GAME_DATA_POINTER_IN_EXECUTABLE: {
        locate_result where;
        uint32_t field = item.address;
        if (item.within && !field_within(c, item, run, r, &field)) return;
        bool located = item.locator == GAME_DATA_CODE_IN_EXECUTABLE
                           ? locate_code(exe, field, {item.code_access, item.code_stride, item.code_at_function}, &where)
                           : locate_pointer(exe, field, &where);
        if (!located) return fail_located(r, item, where);
        address = where.address + item.code_stride * item.code_lead_records;
        if (item.locator == GAME_DATA_CODE_IN_EXECUTABLE && item.code_up_to_image_end && item.code_stride &&
            address >= exe.address && address - exe.address < exe.size) {
            uint32_t held = (exe.size - (address - exe.address)) / item.code_stride * item.code_stride;
            if (held && held < size) {
                size = held;
                port_log("game data: %s: %s ends after %u value(s): the rest read 0", item.name,
                         item.in_overlay ? item.in_overlay : "the executable", held / item.code_stride);
            }
        }
        break;
    }
    case GAME_DATA_CODE_RECORDS_IN_EXECUTABLE: {
        uint32_t slot = item.address;
        if (item.within && !field_within(c, item, run, r, &slot)) return;
        if (!locate_code_records(item, exe, slot, r, &address, &size)) return;
        break;
    }
    case GAME_DATA_CODE_VALUES_IN_EXECUTABLE: {
        locate_result where;
        code_values values;
        if (!locate_code_values(exe, item.address, item.code_use, item.code_index_loaded, &values, &where))
            return fail_located(r, item, where);
        if (item.values_found) *item.values_found = values;
        address = values.address;
        size = std::min(item.count, values.room) * values.width;
        break;
    }
    case GAME_DATA_SERIES: {
        locate_result where;
        uint32_t stride = 0;
        if (!locate_series(exe, item.series, item.series_count, item.code_stride, item.size, &stride, &where))
            return fail_located(r, item, where);
        address = where.address - item.series_first * stride;
        size = item.count * stride;
        break;
    }
    case GAME_DATA_TIM_IN_EXECUTABLE:
        size = tim_length(exe, item.address);
        if (!size) return fail(r, "no whole TIM image at 0x%08X in the executable", item.address);
        break;
    default: break;
    }
    const uint8_t* at = boot_executable_at(exe, address, size);
    if (!at)
        return fail(r, "0x%08X..0x%08X is not in %s (0x%08X..0x%08X)", address, address + size,
                    item.in_overlay ? item.in_overlay : "the executable", exe.address, exe.address + exe.size);
    found(r, at, address, size);
}

constexpr uint32_t console_code_start = 0x80010000; // where an executable's code may begin

bool is_slot_function(const game_data_item& item, void (*function)()) {
    for (uint32_t i = 0; i < item.count; i++)
        if (item.slot_functions[i] && item.slot_functions[i] == function) return true;
    return false;
}

bool slots_check(const game_data_item& item, item_result& r) {
    for (uint32_t i = 0; i < item.count; i++) {
        uint32_t address = le32(r.bytes + 4 * i);
        if (address < console_code_start || address >= CONSOLE_RAM_END || (address & 3)) {
            fail(r, "slot %u: 0x%08X is no function address", i, address);
            return false;
        }
        for (uint32_t j = 0; j < i; j++)
            if (le32(r.bytes + 4 * j) == address) {
                fail(r, "slots %u and %u both hold 0x%08X", j, i, address);
                return false;
            }
        for (uint32_t f = 0; f < game_exe_function_count; f++)
            if (game_exe_functions[f].ps1_address == address && !is_slot_function(item, game_exe_functions[f].function)) {
                fail(r, "slot %u: 0x%08X is another function's address", i, address);
                return false;
            }
    }
    return true;
}

// The executable's function table with the slot functions at the console's addresses, so that
// a saved game's image holds the console's slot words.
std::vector<host_fn> exe_functions;

void slots_bind(const game_data_item& item, const uint8_t* bytes) {
    std::vector<host_fn> table(game_exe_functions, game_exe_functions + game_exe_function_count);
    for (uint32_t i = 0; i < item.count; i++)
        for (host_fn& f : table)
            if (item.slot_functions[i] && f.function == item.slot_functions[i]) f.ps1_address = le32(bytes + 4 * i);
    std::sort(table.begin(), table.end(), [](const host_fn& a, const host_fn& b) { return a.ps1_address < b.ps1_address; });
    table.push_back({0, nullptr});
    exe_functions = std::move(table);
    game_exe_functions = exe_functions.data();
}

void store(const game_data_item& item, const boot_executable& exe, item_result& r) {
    if (item.slot_functions) slots_bind(item, r.bytes);
    if (item.destination) memcpy(item.destination, r.bytes, r.size);
    if (item.destination && item.code_up_to_image_end && r.size < item.size)
        memset((uint8_t*)item.destination + r.size, 0, item.size - r.size);
    if (item.convert && !item.convert(exe, r.bytes, r.address, r.size, r.failure, sizeof r.failure)) r.ok = false;
    if (item.power_on) port_arena_set_power_on(r.address, r.bytes, r.size);
}

// The run whose overlay images after_items reads.
const game_data_catalog* images_catalog;
const import_run* images_run;

const uint8_t* image_of(uint32_t file_id, uint32_t* size) {
    for (uint32_t i = 0; i < images_catalog->count; i++) {
        const game_data_item& item = images_catalog->items[i];
        const item_result& r = images_run->results[i];
        if (item.locator != GAME_DATA_OVERLAY_FILE || item.file_id != file_id || !r.ok) continue;
        *size = r.size;
        return r.bytes;
    }
    return nullptr;
}

void import_items(const game_data_catalog& c, import_run& run) {
    run.exe_failure = boot_executable_read(&run.exe);
    run.files.reserve(c.count);
    run.results.assign(c.count, item_result{});
    // An item in an overlay's image that comes before the overlay's file is taken after it.
    std::vector<uint32_t> order, later;
    for (uint32_t i = 0; i < c.count; i++) {
        uint32_t overlay = c.items[i].in_overlay ? overlay_item(c, c.items[i]) : c.count;
        (overlay > i && overlay < c.count ? later : order).push_back(i);
    }
    order.insert(order.end(), later.begin(), later.end());
    for (uint32_t i : order) {
        item_result& r = run.results[i];
        locate(c, c.items[i], run, r);
        if (r.ok && c.items[i].check && !c.items[i].check(r.bytes, r.size, r.failure, sizeof r.failure)) r.ok = false;
        if (r.ok && c.items[i].slot_functions && !slots_check(c.items[i], r)) r.ok = false;
        if (r.ok) store(c.items[i], *r.image, r);
    }
    if (!c.after_items) return;
    images_catalog = &c;
    images_run = &run;
    c.after_items(run.exe.gp, image_of);
    images_catalog = nullptr;
    images_run = nullptr;
}

// The executable and what lies in it identify the game's disc when the build has no digest.
bool identifies_the_disc(const game_data_item& item) {
    return item.locator != GAME_DATA_OVERLAY_FILE && item.required;
}

void write_item(FILE* out, const game_data_item& item, const item_result* r) {
    char locator[32];
    switch (item.locator) {
    case GAME_DATA_EXECUTABLE: snprintf(locator, sizeof locator, "boot executable"); break;
    case GAME_DATA_OVERLAY_FILE: snprintf(locator, sizeof locator, "file %u", item.file_id); break;
    case GAME_DATA_CODE_IN_EXECUTABLE:
    case GAME_DATA_CODE_RECORDS_IN_EXECUTABLE:
    case GAME_DATA_CODE_VALUES_IN_EXECUTABLE: snprintf(locator, sizeof locator, "code"); break;
    case GAME_DATA_POINTER_IN_EXECUTABLE: snprintf(locator, sizeof locator, "pointer"); break;
    case GAME_DATA_SERIES: snprintf(locator, sizeof locator, "series"); break;
    default: snprintf(locator, sizeof locator, "executable"); break;
    }
    bool ok = r && r->ok;
    fprintf(out, "    {\"name\": ");
    port_json_write_string(out, item.name);
    fprintf(out, ", \"owner\": ");
    port_json_write_string(out, item.owner);
    fprintf(out, ", \"locator\": \"%s\", \"address\": \"0x%08X\", \"size\": %u, \"count\": %u, \"required\": %s, ",
            locator, ok ? r->address : item.address, ok ? r->size : item.size, item.count,
            item.required ? "true" : "false");
    if (ok) {
        uint8_t sum[32];
        char hex[65];
        sha256_buffer(r->bytes, r->size, sum);
        sha256_hex(sum, hex);
        fprintf(out, "\"sha256\": \"%s\", \"status\": \"ok\"}", hex);
    } else {
        fprintf(out, "\"sha256\": null, \"status\": ");
        port_json_write_string(out, r ? r->failure : "no disc");
        fprintf(out, "}");
    }
}

} // namespace

void game_data_import() {
    if (game_data_fixture_hook && game_data_fixture_hook()) return;
    game_data_catalog c = game_data_declare();
    if (!c.count) return;
    if (!cd_has_sector_reader()) {
        port_log("game data: no disc: the game runs without its data");
        return;
    }
    import_run run;
    import_items(c, run);
    uint32_t first_failed = c.count;
    for (uint32_t i = 0; i < c.count; i++) {
        if (run.results[i].ok || !c.items[i].required) continue;
        if (first_failed == c.count) first_failed = i;
        else port_log("game data: %s: %s", c.items[i].name, run.results[i].failure);
    }
    if (first_failed < c.count) {
        const game_data_item& item = c.items[first_failed];
        const item_result& r = run.results[first_failed];
        if (disc_identified_by_data() && identifies_the_disc(item))
            port_fatal("disc: %s is not an accepted Quillmoor disc: %s: %s (--no-disc-check runs it anyway)",
                       disc_image_path(), item.name, r.failure);
        port_fatal("game data: %s: %s", item.name, r.failure);
    }
    port_log("game data: %u item(s) from the disc, the executable %s at 0x%08X (%u bytes)", c.count, run.exe.path,
             run.exe.address, run.exe.size);
}

int game_data_print(FILE* out) {
    game_data_catalog c = game_data_declare();
    import_run run;
    bool disc = cd_has_sector_reader();
    if (disc) import_items(c, run);
    bool required_found = true, identified = true;
    for (uint32_t i = 0; i < c.count; i++) {
        bool ok = disc && run.results[i].ok;
        if (!ok && c.items[i].required) required_found = false;
        if (!ok && identifies_the_disc(c.items[i])) identified = false;
    }
    fprintf(out, "{\n  \"disc\": ");
    if (disc_image_path()) {
        // Without an accepted digest in the build, the disc is the game's when its data is.
        bool accepted = accepted_disc.sha1[0] ? disc_checked() != nullptr : identified;
        fprintf(out, "{\"sha1\": \"%s\", \"size\": %llu, \"accepted\": %s},\n", disc_digest(),
                (unsigned long long)disc_image_bytes(), accepted ? "true" : "false");
    } else {
        fprintf(out, "null,\n");
    }
    fprintf(out, "  \"items\": [");
    for (uint32_t i = 0; i < c.count; i++) {
        fprintf(out, i ? ",\n" : "\n");
        write_item(out, c.items[i], disc ? &run.results[i] : nullptr);
    }
    fprintf(out, "%s]", c.count ? "\n  " : "");
    if (c.unusable_count) {
        uint32_t unusable = disc ? c.unusable_count() : 0;
        fprintf(out, ",\n  \"unusable\": [");
        for (uint32_t i = 0; i < unusable; i++) {
            fprintf(out, i ? ",\n    " : "\n    ");
            port_json_write_string(out, c.unusable(i));
        }
        fprintf(out, "%s]", unusable ? "\n  " : "");
    }
    fprintf(out, "\n}\n");
    fflush(out);
    return required_found ? 0 : 1;
}
