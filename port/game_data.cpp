// The import of the game's data from the user's disc: each declared item located in the boot
// executable or an overlay file's slot image (or pinned by the manifest), checked, and copied
// into the game before the start-up snapshot; and the --print-game-data report of what was found.
#include "port/game_data.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/boot_executable.h"
#include "port/code_index.h"
#include "port/game_locate.h"
#include "port/mips_decode.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/game_view.h"
#include "runtime/core/json.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/sha.h"
#include "runtime/core/tick.h"
#include "runtime/core/whole_file.h"

bool (*game_data_fixture_hook)();

namespace {

constexpr uint32_t sector_bytes = 2048;
constexpr uint32_t tim_id = 0x10;
constexpr uint32_t tim_has_clut = 0x08;
constexpr uint32_t tim_block_header = 12; // length, x, y, w, h
constexpr size_t candidates_named = 4;    // places a failure lists

struct item_result {
    const boot_executable* image; // the executable, or the overlay's slot image, the item lies in
    const uint8_t* bytes;
    uint32_t address;
    uint32_t size;
    uint32_t stride;  // the record stride or value width found; 0: none
    bool sign_extends; // values read as signed
    bool pinned;       // taken from the manifest
    bool by_manifest;  // the manifest names it: a failure is the manifest's, not the disc's
    bool ok;
    char failure[400];
};

// An item the manifest pins: where it lies and the digest its bytes must have.
struct manifest_entry {
    std::string name;
    uint32_t address = 0, size = 0, stride = 0;
    bool sign_extends = false;
    std::string sha256;
};

// One import: the executable, the overlay files' slot images and the code indexes live until it ends.
struct import_run {
    boot_executable exe;
    const char* exe_failure;
    std::vector<boot_executable> files; // reserved for every item: pointers into them stay
    std::vector<item_result> results;
    std::map<const boot_executable*, std::unique_ptr<code_index>> indexes;
    std::vector<manifest_entry> manifest;
    // The tables the code locators took so far, by item: no other item's table lies in them.
    struct span {
        const boot_executable* image;
        uint32_t address, size;
    };
    std::vector<std::pair<span, const char*>> taken;
};

// The build's manifest unless the command line names another.
const char* manifest_path = QLM_GAME_DATA_MANIFEST[0] ? QLM_GAME_DATA_MANIFEST : nullptr;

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
    // An overlay of no bytes is none: taken, the game would run the slot's code on nothing.
    if (sectors == 0) return fail(r, "file %u has no sectors in the disc file table", item.file_id);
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

const char* image_name(const game_data_item& item) { return item.in_overlay ? item.in_overlay : "the executable"; }

// A locator's failure, in an overlay's image named by it.
void fail_located(item_result& r, const game_data_item& item, const char* failure) {
    if (item.in_overlay) fail(r, "%s: %s", item.in_overlay, failure);
    else fail(r, "%s", failure);
}

// The index of the overlay item named in_overlay; the count when there is none.
uint32_t overlay_item(const game_data_catalog& c, const char* name) {
    for (uint32_t i = 0; i < c.count; i++)
        if (c.items[i].locator == GAME_DATA_OVERLAY_FILE && !strcmp(c.items[i].name, name)) return i;
    return c.count;
}

// The slot image of the overlay item named in_overlay, imported before the item.
const boot_executable* overlay_image(const game_data_catalog& c, const game_data_item& item, const import_run& run,
                                     item_result& r) {
    uint32_t i = overlay_item(c, item.in_overlay);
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

bool is_code_item(const game_data_item& item) {
    return item.locator == GAME_DATA_CODE_IN_EXECUTABLE || item.locator == GAME_DATA_CODE_RECORDS_IN_EXECUTABLE ||
           item.locator == GAME_DATA_CODE_VALUES_IN_EXECUTABLE;
}

// The function whose tables an item's candidates come from: its slot's word, or the one it names.
bool item_function(const game_data_catalog& c, const game_data_item& item, const import_run& run,
                   const boot_executable& image, item_result& r, uint32_t* function) {
    uint32_t address = item.address;
    if (item.within && !field_within(c, item, run, r, &address)) return false;
    if (item.code_at_function) {
        *function = address;
        return true;
    }
    const uint8_t* word = boot_executable_at(image, address, 4);
    if (!word) {
        char what[96];
        snprintf(what, sizeof what, "the slot 0x%08X is not in %s", address, image_name(item));
        fail_located(r, item, what);
        return false;
    }
    *function = le32(word);
    return true;
}

// The functions known of an image without reading its code: the executable's entry and the
// words of its module records' slots, and every function an item names in the image (its own
// address, or the word of the slot it gives). An overlay's functions as the game's descriptors
// list them are not taken: some of those addresses are the port's own.
std::vector<uint32_t> index_seeds(const game_data_catalog& c, const import_run& run, const boot_executable& image) {
    std::vector<uint32_t> seeds;
    const bool exe = &image == &run.exe;
    if (exe) seeds.push_back(image.pc);
    if (!exe && c.entries_of)
        for (uint32_t i = 0; i < c.count; i++)
            if (c.items[i].locator == GAME_DATA_OVERLAY_FILE && !strcmp(c.items[i].name, image.path)) {
                uint32_t entries[8];
                uint32_t n = std::min<uint32_t>(c.entries_of(c.items[i].file_id, entries, 8), 8);
                seeds.insert(seeds.end(), entries, entries + n);
            }
    for (uint32_t i = 0; i < c.count; i++) {
        const game_data_item& item = c.items[i];
        const bool here = item.in_overlay ? !exe && !strcmp(item.in_overlay, image.path) : exe;
        if (!here) continue;
        if (item.slot_functions)
            for (uint32_t s = 0; s < item.count; s++)
                if (const uint8_t* word = boot_executable_at(image, item.address + 4 * s, 4)) seeds.push_back(le32(word));
        if (!is_code_item(item) || item.code_whole_image) continue;
        item_result scratch{};
        uint32_t function = 0;
        if (item_function(c, item, run, image, scratch, &function)) seeds.push_back(function);
    }
    return seeds;
}

// The image's index, extended when the items found since name functions it does not know.
code_index& index_of(const game_data_catalog& c, import_run& run, const boot_executable& image) {
    std::unique_ptr<code_index>& index = run.indexes[&image];
    std::vector<uint32_t> seeds = index_seeds(c, run, image);
    if (!index) {
        index = std::make_unique<code_index>();
        code_index_build(index.get(), image, seeds);
    } else {
        code_index_extend(index.get(), seeds);
    }
    return *index;
}

// A data symbol of the game other than the item's own that holds any of size bytes from
// address: the game's records are not the disc's tables.
const game_symbol* symbol_over(const game_data_item& item, uint32_t address, uint32_t size) {
    if (item.in_overlay) return nullptr; // the symbols are the executable's
    for (uint32_t i = 0; i < game_symbol_count; i++) {
        const game_symbol& s = game_symbols[i];
        if (!strcmp(s.name, item.name)) continue;
        if ((uint64_t)address < (uint64_t)s.ps1_address + s.ps1_size && s.ps1_address < (uint64_t)address + size)
            return &s;
    }
    return nullptr;
}

// Whether the code uses a table's values as asked: compared and never added or subtracted; added
// and never subtracted; subtracted and never added.
bool used_as(uint8_t use, uint8_t uses) {
    if (use == CODE_USE_COMPARED) return uses == CODE_USE_COMPARED;
    uint8_t other = use == CODE_USE_ADDED ? CODE_USE_SUBTRACTED : CODE_USE_ADDED;
    return (uses & use) && !(uses & other);
}

// Whether a candidate's stride fits a record size: equal, a field's step inside it, or a whole
// number of records.
bool stride_fits(uint32_t stride, uint32_t record) {
    return !stride || !record || record % stride == 0 || stride % record == 0;
}

// One place a code locator may take an item from: its address, stride and how its loads read it.
struct candidate {
    uint32_t address;
    uint32_t stride;
    uint32_t width;
    bool sign_extends;
    uint32_t function = 0; // the function whose code reads it
    uint32_t table = 0;    // where the code's lineage of it starts (its reads: the refs of that table)
};

// Why a candidate cannot be the item's, before its check: outside the image, in its code, in a
// record of the game's or in a table another item took; nullptr when none of these.
const char* refused(const game_data_item& item, const import_run& run, const code_index& index, uint32_t address,
                    uint32_t size, char* why, size_t why_size) {
    const boot_executable& image = *index.image;
    if (!size || !boot_executable_at(image, address, size)) {
        snprintf(why, why_size, "0x%08X..0x%08X is not in %s", address, address + size, image_name(item));
        return why;
    }
    // A table whose room is more than its length is judged by its first record where it lies.
    const uint32_t extent = item.code_room && item.code_stride ? std::min(size, item.code_stride) : size;
    if (code_index_is_code(index, address, extent)) {
        snprintf(why, why_size, "0x%08X..0x%08X holds code", address, address + extent);
        return why;
    }
    if (const game_symbol* s = symbol_over(item, address, extent)) {
        snprintf(why, why_size, "0x%08X..0x%08X lies in the game's %s", address, address + extent, s->name);
        return why;
    }
    for (const auto& [taken, name] : run.taken)
        if (taken.image == &image && address < taken.address + taken.size && taken.address < address + extent) {
            snprintf(why, why_size, "0x%08X..0x%08X lies in %s", address, address + extent, name);
            return why;
        }
    return nullptr;
}

// The one candidate whose bytes pass the check. Each candidate is a table of the code's (its
// fields and records are not candidates of their own), checked whatever lies next to it.
bool choose(const game_data_item& item, const import_run& run, const code_index& index, const std::vector<candidate>& all,
            const std::function<uint32_t(const candidate&)>& size_of, uint32_t record, uint32_t function,
            item_result& r, candidate* chosen, uint32_t* chosen_size) {
    std::vector<candidate> sorted = all;
    std::sort(sorted.begin(), sorted.end(), [](const candidate& a, const candidate& b) {
        return a.address != b.address ? a.address < b.address : a.stride < b.stride;
    });
    std::vector<std::pair<candidate, uint32_t>> passed;
    // What failed: the first candidate whose bytes the check refused (one the code indexes by the
    // item's own record size before others), else the first refused for where it lies.
    char checked[256] = "", placed[256] = "";
    uint32_t failed_checks = 0;
    bool checked_by_record = false;
    // A place the code reaches in several ways (its address formed, then loaded by an index)
    // is one candidate while it gives the same bytes.
    std::vector<std::pair<uint32_t, uint32_t>> tried;
    for (const candidate& k : sorted) {
        const uint32_t size = size_of(k);
        if (std::find(tried.begin(), tried.end(), std::make_pair(k.address, size)) != tried.end()) continue;
        tried.push_back({k.address, size});
        char why[200] = "";
        if (refused(item, run, index, k.address, size, why, sizeof why)) {
            if (!placed[0]) snprintf(placed, sizeof placed, "0x%08X: %s", k.address, why);
            continue;
        }
        if (item.values_found) *item.values_found = {k.address, k.width, k.sign_extends, size / k.width};
        if (!item.check ||
            item.check(*index.image, boot_executable_at(*index.image, k.address, size), k.address, size, why, sizeof why)) {
            passed.push_back({k, size});
            continue;
        }
        const bool by_record = record && k.stride == record;
        if (!failed_checks++ || (by_record && !checked_by_record)) {
            snprintf(checked, sizeof checked, "0x%08X: %s", k.address, why);
            checked_by_record = by_record;
        }
    }
    char where[64];
    if (function) snprintf(where, sizeof where, "the function 0x%08X and its calls", function);
    else snprintf(where, sizeof where, "the code of %s", image_name(item));
    // Of several that pass, the one that ranks highest when no other ranks as high.
    if (passed.size() > 1 && item.rank) {
        std::vector<uint32_t> ranks;
        for (const auto& [k, bytes] : passed)
            ranks.push_back(item.rank(boot_executable_at(*index.image, k.address, bytes), bytes));
        const uint32_t best = *std::max_element(ranks.begin(), ranks.end());
        if (std::count(ranks.begin(), ranks.end(), best) == 1) {
            const size_t i = (size_t)(std::find(ranks.begin(), ranks.end(), best) - ranks.begin());
            passed = {passed[i]};
        }
    }
    // Of several that pass, the one the code indexes by whole records when it reads each other
    // one only at constant places (a word of a function table, a field read alone).
    if (passed.size() > 1 && record) {
        const auto indexed = [&](const std::pair<candidate, uint32_t>& p) {
            return std::any_of(all.begin(), all.end(), [&](const candidate& k) {
                return k.address == p.first.address && k.stride && k.stride % record == 0;
            });
        };
        const auto at_constants = [&](const std::pair<candidate, uint32_t>& p) {
            return std::all_of(all.begin(), all.end(), [&](const candidate& k) {
                return k.address != p.first.address || !k.stride;
            });
        };
        const auto by_records = std::find_if(passed.begin(), passed.end(), indexed);
        if (std::count_if(passed.begin(), passed.end(), indexed) == 1 &&
            std::all_of(passed.begin(), passed.end(), [&](const auto& p) { return indexed(p) || at_constants(p); }))
            passed = {*by_records};
    }
    if (passed.size() == 1) {
        *chosen = passed[0].first;
        *chosen_size = passed[0].second;
        return true;
    }
    if (passed.empty()) {
        const char* first = failed_checks ? checked : placed;
        if (tried.empty()) {
            if (item.locator == GAME_DATA_CODE_VALUES_IN_EXECUTABLE)
                fail_located(r, item, (std::string(where) + " read no table of values as this one is read").c_str());
            else
                fail_located(r, item, (std::string(where) + " use no table of this form").c_str());
        } else if (tried.size() == 1 || failed_checks == 1) {
            fail_located(r, item, (std::string("the table at ") + first).c_str());
        } else {
            std::string what = std::string(where) + " use " + std::to_string(tried.size()) +
                               " places, none of them this table: " + first;
            fail_located(r, item, what.c_str());
        }
        return false;
    }
    std::string list;
    for (size_t i = 0; i < passed.size() && i < candidates_named; i++) {
        char one[24];
        snprintf(one, sizeof one, "%s0x%08X", i ? ", " : "", passed[i].first.address);
        list += one;
    }
    char what[240];
    snprintf(what, sizeof what, "%s use %zu places that pass as this table: %s%s", where, passed.size(), list.c_str(),
             passed.size() > candidates_named ? ", ..." : "");
    fail_located(r, item, what);
    return false;
}

// Whether a read of width bytes at offset bytes into the records of the layout, in a form whose
// record divides the stride (a loop unrolled steps by several), starts at a field and ends at the
// end of one: a field, or fields side by side copied at once, never part of a pointer.
bool on_fields(const record_layout& layout, uint32_t stride, uint32_t offset, uint32_t width) {
    for (record_form form : {RECORD_PACKED, RECORD_WIDE}) {
        const uint32_t record = record_stride(layout, form);
        if (!stride || !record || stride % record) continue;
        const uint32_t from = offset % record, to = from + width;
        bool starts = false, ends = false, cuts = false;
        for (uint32_t f = 0; f < layout.count; f++) {
            const uint32_t at = record_offset(layout, form, f);
            // The console reads a pointer as a word, whatever room the form gives it.
            const uint32_t width_read = layout.widths[f] == RECORD_POINTER ? 4 : record_field_width(layout.widths[f], form);
            const uint32_t end = at + width_read;
            starts |= at == from;
            ends |= end == to;
            cuts |= at < to && from < end && (at < from || end > to);
        }
        if (starts && ends && !cuts) return true;
    }
    return false;
}

// Reads of one table's fields through constants of their own are that table's: a candidate every
// read of whose lineage lies, in the records from another candidate the same function reads by
// the same stride on, on whole fields of that record is not a table of its own.
void one_record_reads(const game_data_item& item, const std::vector<code_candidate>& refs,
                      std::vector<candidate>* all) {
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::pair<uint32_t, uint32_t>>> reads;
    for (const code_candidate& k : refs)
        if (k.ref.access && !k.ref.store) reads[{k.function, k.ref.table}].push_back({k.ref.address, k.ref.access});
    std::vector<bool> part(all->size(), false);
    for (size_t b = 0; b < all->size(); b++) {
        const candidate& base = (*all)[b];
        const uint64_t end = base.address + (uint64_t)item.count * base.stride;
        for (size_t k = 0; k < all->size() && base.stride; k++) {
            const candidate& other = (*all)[k];
            if (k == b || other.function != base.function || (other.stride && other.stride != base.stride) ||
                other.address == base.address)
                continue;
            const auto& of = reads[{other.function, other.table}];
            part[k] = part[k] || (!of.empty() && std::all_of(of.begin(), of.end(), [&](const auto& r) {
                return r.first >= base.address && r.first < end &&
                       on_fields(*item.code_layout, base.stride, r.first - base.address, r.second);
            }));
        }
    }
    std::vector<candidate> kept;
    for (size_t k = 0; k < all->size(); k++)
        if (!part[k]) kept.push_back((*all)[k]);
    *all = std::move(kept);
}

bool code_candidates(const game_data_catalog& c, const game_data_item& item, import_run& run,
                     const boot_executable& image, item_result& r, std::vector<code_candidate>* out,
                     uint32_t* function) {
    if (item.code_whole_image) {
        *function = 0;
        code_index& index = index_of(c, run, image);
        out->clear();
        for (const auto& [entry, f] : index.functions)
            for (const code_table_ref& ref : f.code.refs) out->push_back({ref, entry, 0});
        return true;
    }
    if (!item_function(c, item, run, image, r, function)) return false;
    char failure[192];
    if (!code_index_candidates(index_of(c, run, image), *function, item.code_depth, item.code_routines, out, failure,
                               sizeof failure)) {
        fail_located(r, item, failure);
        return false;
    }
    return true;
}

// The tables of a given form: loads (or computed addresses) of the item's access width whose
// stride fits its record size.
void locate_code_table(const game_data_catalog& c, const game_data_item& item, import_run& run,
                       const boot_executable& image, item_result& r, bool by_records) {
    std::vector<code_candidate> refs;
    uint32_t function = 0;
    if (!code_candidates(c, item, run, image, r, &refs, &function)) return;
    std::vector<uint32_t> addressed;
    for (const code_candidate& k : refs) addressed.push_back(k.ref.address);
    std::sort(addressed.begin(), addressed.end());
    auto fields_addressed = [&](uint32_t address) {
        for (uint32_t f = 0; f < item.code_field_count; f++)
            if (!std::binary_search(addressed.begin(), addressed.end(), address + item.code_fields[f])) return false;
        return true;
    };
    std::vector<candidate> all;
    for (const code_candidate& k : refs) {
        const code_table_ref& t = k.ref;
        // Loads of the item's width, or any address the code forms when the item names none;
        // read as the item's values are used, when it says how.
        if (t.store || (item.code_access && t.access != item.code_access)) continue;
        if (item.code_use && !used_as(item.code_use, t.uses)) continue;
        if (item.code_index_loaded && t.index_access != 1) continue;
        if (by_records ? t.stride < item.code_stride : !stride_fits(t.stride, item.code_stride)) continue;
        const uint32_t record = by_records ? t.stride : item.code_stride;
        const uint32_t records = by_records ? item.count : item.code_room || !record ? 0 : item.size / record;
        // Where the code's lineage starts the table; read by an index the code does not know from
        // the start, the lead records after the place the index counts from.
        const uint32_t start = t.indexed ? t.indexed + record * item.code_lead_records : code_table_start(t, record, records);
        all.push_back({start, t.stride, t.access, t.sign_extends, k.function, t.table});
    }
    std::erase_if(all, [&](const candidate& k) { return !fields_addressed(k.address); });
    if (item.code_layout) one_record_reads(item, refs, &all);
    candidate chosen;
    uint32_t size = 0;
    const code_index& index = index_of(c, run, image);
    // A table whose length nothing gives takes what the image holds of it.
    auto size_of = [&](const candidate& k) {
        if (by_records) return item.count * k.stride;
        if (item.code_room && k.address >= image.address && k.address - image.address < image.size)
            return std::min(item.size, image.size - (k.address - image.address));
        if (!item.code_up_to_image_end || !item.code_stride || k.address < image.address ||
            k.address - image.address >= image.size)
            return item.size;
        uint32_t held = (image.size - (k.address - image.address)) / item.code_stride * item.code_stride;
        return held && held < item.size ? held : item.size;
    };
    if (!choose(item, run, index, all, size_of, item.code_stride, function, r, &chosen, &size)) return;
    r.stride = chosen.stride;
    found(r, boot_executable_at(image, chosen.address, size), chosen.address, size);
}

// A table of values: read by loads of their width indexed by that width, used as the item says.
void locate_code_values(const game_data_catalog& c, const game_data_item& item, import_run& run,
                        const boot_executable& image, item_result& r) {
    std::vector<code_candidate> refs;
    uint32_t function = 0;
    if (!code_candidates(c, item, run, image, r, &refs, &function)) return;
    struct table {
        candidate k;
        uint8_t uses, index_access;
        bool mixed;
    };
    std::vector<table> tables;
    for (const code_candidate& k : refs) {
        const code_table_ref& t = k.ref;
        if (t.store || !t.access || t.stride != t.access || t.access == 3 || t.access > 4) continue;
        auto same = std::find_if(tables.begin(), tables.end(), [&](const table& x) { return x.k.address == t.table; });
        if (same == tables.end()) {
            tables.push_back({{t.table, t.stride, t.access, t.sign_extends}, t.uses, t.index_access, false});
            continue;
        }
        same->mixed |= same->k.width != t.access || same->k.sign_extends != t.sign_extends;
        same->uses |= t.uses;
        same->index_access = std::max(same->index_access, t.index_access);
    }
    std::vector<candidate> all;
    for (const table& t : tables)
        if (!t.mixed && used_as(item.code_use, t.uses) &&
            (item.code_index_loaded ? t.index_access == 1 : t.index_access == 0))
            all.push_back(t.k);
    const code_index& index = index_of(c, run, image);
    // A table's room runs to the next address the image's code uses.
    auto values_size = [&](const candidate& k) {
        uint32_t next = code_index_next_address(index, k.address);
        return std::min(item.count, (next - k.address) / k.width) * k.width;
    };
    candidate chosen;
    uint32_t size = 0;
    if (!choose(item, run, index, all, values_size, 0, function, r, &chosen, &size)) return;
    r.stride = chosen.width;
    r.sign_extends = chosen.sign_extends;
    if (item.values_found) *item.values_found = {chosen.address, chosen.width, chosen.sign_extends, size / chosen.width};
    found(r, boot_executable_at(image, chosen.address, size), chosen.address, size);
}

// What keeps size bytes of the stride given (the record stride or value width) from being the
// item's table as its locator would find it, written after "but"; false when they can be. A table
// the image or the code's data ends holds at most its room, in whole values; a table of values
// takes 1, 2 or 4 bytes a value; records hold their count of records of a stride the item's
// records can have; a TIM is as long as its header says; any other table is of its item's size.
bool table_misfit(const game_data_item& item, const boot_executable& image, uint32_t address, uint32_t size,
                  uint32_t stride, char* why, size_t why_size) {
    const uint64_t bytes = size;
    switch (item.locator) {
    case GAME_DATA_CODE_RECORDS_IN_EXECUTABLE:
    case GAME_DATA_SERIES: {
        const bool series = item.locator == GAME_DATA_SERIES;
        if (series && (stride < item.code_stride || stride > item.size || (stride - item.code_stride) % 4)) {
            snprintf(why, why_size, "its records are %u to %u bytes in steps of 4, not %u (\"stride\")",
                     item.code_stride, item.size, stride);
            return true;
        }
        if (!stride || stride < item.code_stride) {
            snprintf(why, why_size, "its records are %u bytes or more, not %u (\"stride\")", item.code_stride, stride);
            return true;
        }
        if (bytes == (uint64_t)item.count * stride) return false;
        snprintf(why, why_size, "its %u records of %u bytes hold %llu bytes", item.count, stride,
                 (unsigned long long)item.count * stride);
        return true;
    }
    case GAME_DATA_CODE_VALUES_IN_EXECUTABLE:
        if (stride != 1 && stride != 2 && stride != 4) {
            snprintf(why, why_size, "its values are 1, 2 or 4 bytes wide, not %u (\"stride\")", stride);
            return true;
        }
        if (bytes % stride == 0 && bytes <= (uint64_t)item.count * stride) return false;
        snprintf(why, why_size, "its table holds at most %u values of %u bytes", item.count, stride);
        return true;
    case GAME_DATA_TIM_IN_EXECUTABLE: {
        const uint32_t length = tim_length(image, address);
        if (length && size == length) return false;
        if (length) snprintf(why, why_size, "the TIM image there is %u bytes long", length);
        else snprintf(why, why_size, "no whole TIM image lies there");
        return true;
    }
    case GAME_DATA_CODE_IN_EXECUTABLE:
        if (!stride_fits(stride, item.code_stride)) {
            snprintf(why, why_size, "a stride of %u does not fit its records of %u bytes (\"stride\")", stride,
                     item.code_stride);
            return true;
        }
        if (item.code_room && bytes <= item.size) return false;
        if (item.code_up_to_image_end && item.code_stride && bytes <= item.size && bytes % item.code_stride == 0)
            return false;
        if (item.code_room || item.code_up_to_image_end) {
            snprintf(why, why_size, "its table holds at most %u bytes", item.size);
            if (item.code_up_to_image_end && item.code_stride)
                snprintf(why + strlen(why), why_size - strlen(why), ", whole values of %u bytes", item.code_stride);
            return true;
        }
        break;
    default: break;
    }
    if (bytes == item.size) return false;
    snprintf(why, why_size, "its table holds %u bytes", item.size);
    return true;
}

const manifest_entry* pin_of(const import_run& run, const game_data_item& item) {
    for (const manifest_entry& m : run.manifest)
        if (m.name == item.name) return &m;
    return nullptr;
}

// An item the manifest pins: its bytes where the manifest says, with the digest it gives. What
// fails is the manifest's, and its file is named.
void locate_pinned(const game_data_item& item, const manifest_entry& m, const boot_executable& image, item_result& r) {
    r.by_manifest = true;
    const uint8_t* at = boot_executable_at(image, m.address, m.size);
    if (!at || !m.size)
        return fail(r, "the game data manifest %s pins 0x%08X..0x%08X, which is not in %s", manifest_path, m.address,
                    m.address + m.size, image_name(item));
    if (item.values_found && !m.stride)
        return fail(r, "the game data manifest %s pins it without the width of its values (\"stride\")", manifest_path);
    // Before any check reads the bytes: a check or a conversion reads as much as the item's table holds.
    char why[160];
    if (table_misfit(item, image, m.address, m.size, m.stride, why, sizeof why))
        return fail(r, "the game data manifest %s pins 0x%08X (%u bytes), but %s", manifest_path, m.address, m.size,
                    why);
    uint8_t sum[32];
    char hex[65];
    sha256_buffer(at, m.size, sum);
    sha256_hex(sum, hex);
    if (m.sha256 != hex)
        return fail(r, "the game data manifest %s pins 0x%08X (%u bytes) with SHA-256 %s, but the disc's bytes there have %s",
                    manifest_path, m.address, m.size, m.sha256.c_str(), hex);
    r.pinned = true;
    r.stride = m.stride;
    r.sign_extends = m.sign_extends;
    if (item.values_found && m.stride) *item.values_found = {m.address, m.stride, m.sign_extends, m.size / m.stride};
    found(r, at, m.address, m.size);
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
    if (item.locator != GAME_DATA_EXECUTABLE)
        if (const manifest_entry* m = pin_of(run, item)) return locate_pinned(item, *m, exe, r);
    uint32_t size = item.size;
    uint32_t address = item.address;
    switch (item.locator) {
    case GAME_DATA_EXECUTABLE: return found(r, exe.bytes.data(), exe.address, exe.size);
    case GAME_DATA_CODE_IN_EXECUTABLE:
        locate_code_table(c, item, run, exe, r, false);
        if (r.ok && r.size < item.size)
            port_log("game data: %s: %s ends after %u value(s): the rest read 0", item.name, image_name(item),
                     r.size / item.code_stride);
        return;
    case GAME_DATA_CODE_RECORDS_IN_EXECUTABLE: return locate_code_table(c, item, run, exe, r, true);
    case GAME_DATA_CODE_VALUES_IN_EXECUTABLE: return locate_code_values(c, item, run, exe, r);
    case GAME_DATA_POINTER_IN_EXECUTABLE: {
        locate_result where;
        uint32_t field = item.address;
        if (item.within && !field_within(c, item, run, r, &field)) return;
        if (!locate_pointer(exe, field, &where)) return fail_located(r, item, where.failure);
        address = where.address;
        break;
    }
    case GAME_DATA_SERIES: {
        locate_result where;
        uint32_t stride = 0;
        if (!locate_series(exe, item.series, item.series_count, item.code_stride, item.size, &stride, &where))
            return fail_located(r, item, where.failure);
        address = where.address - item.series_first * stride;
        size = item.count * stride;
        r.stride = stride;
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
        return fail(r, "0x%08X..0x%08X is not in %s (0x%08X..0x%08X)", address, address + size, image_name(item),
                    exe.address, exe.address + exe.size);
    uint32_t stride = r.stride;
    found(r, at, address, size);
    r.stride = stride;
}

// The module records' slots: each a word-aligned address of an instruction of the executable,
// no two alike. The disc's functions lie where its compiler put them: nothing here knows their
// addresses beforehand.
bool slots_check(const game_data_item& item, const boot_executable& exe, item_result& r,
                 const std::map<uint32_t, std::string>& bound) {
    for (uint32_t i = 0; i < item.count; i++) {
        uint32_t address = le32(r.bytes + 4 * i);
        const uint8_t* code = (address & 3) ? nullptr : boot_executable_at(exe, address, 4);
        if (!code || mips_decode(le32(code)).op == MIPS_UNKNOWN) {
            fail(r, "slot %u: 0x%08X is no function of the executable", i, address);
            return false;
        }
        for (uint32_t j = 0; j < i; j++)
            if (le32(r.bytes + 4 * j) == address) {
                fail(r, "slots %u and %u both hold 0x%08X", j, i, address);
                return false;
            }
        if (auto other = bound.find(address); other != bound.end()) {
            fail(r, "slot %u holds 0x%08X, which %s holds too", i, address, other->second.c_str());
            return false;
        }
    }
    return true;
}

// The executable's function table with the slot functions at the disc's addresses, so that a
// saved game's image holds the console's slot words. A function no slot binds keeps its own
// address unless a bound one took it; then it moves to a free word at the top of the console's
// RAM, where no code of the disc lies.
std::vector<host_fn> exe_functions;

void slots_bind(const std::vector<std::pair<void (*)(), uint32_t>>& bindings) {
    std::vector<host_fn> table(game_exe_functions, game_exe_functions + game_exe_function_count);
    std::map<void (*)(), uint32_t> disc(bindings.begin(), bindings.end());
    std::vector<uint32_t> taken;
    for (host_fn& f : table)
        if (auto it = disc.find(f.function); it != disc.end()) f.ps1_address = it->second, taken.push_back(it->second);
    std::sort(taken.begin(), taken.end());
    uint32_t spare = CONSOLE_RAM_END - 4;
    for (host_fn& f : table) {
        if (disc.count(f.function) || !std::binary_search(taken.begin(), taken.end(), (uint32_t)f.ps1_address)) continue;
        while (std::any_of(table.begin(), table.end(), [&](const host_fn& g) { return g.ps1_address == spare; }))
            spare -= 4;
        f.ps1_address = spare;
    }
    std::sort(table.begin(), table.end(), [](const host_fn& a, const host_fn& b) { return a.ps1_address < b.ps1_address; });
    table.push_back({0, nullptr});
    exe_functions = std::move(table);
    game_exe_functions = exe_functions.data();
}

void store(const game_data_item& item, const boot_executable& exe, item_result& r) {
    // Every locator bounds what it finds by the item's table; this holds whatever one may find.
    if (item.destination && r.size > item.size)
        return fail(r, "%u bytes at 0x%08X are more than the %u its table has room for", r.size, r.address, item.size);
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

uint32_t hex_number(const json_node* node, bool* ok) {
    if (!node || node->kind != JSON_STRING) return *ok = false, 0;
    char* end = nullptr;
    unsigned long v = strtoul(node->string, &end, 16);
    if (!end || *end || v > 0xFFFFFFFFul) *ok = false;
    return (uint32_t)v;
}

uint32_t whole_number(const json_node* node, bool* ok) {
    if (!node) return 0;
    if (node->kind != JSON_NUMBER || node->number < 0 || node->number > 0xFFFFFFFFu ||
        node->number != (double)(uint32_t)node->number)
        return *ok = false, 0;
    return (uint32_t)node->number;
}

// Reads the manifest: an object whose "items" name items with their "address" (hexadecimal),
// "size", "sha256" and, for records or values, "stride" and "signed" (the report's own form, so
// a report of a disc whose items were all found serves as one; an entry whose "status" is not
// "ok" pins nothing). A manifest that cannot be read is fatal: the import would otherwise
// quietly locate what the user meant to pin.
void manifest_read(const char* path, std::vector<manifest_entry>* out) {
    char* text;
    size_t size;
    user_file_kind kind;
    const whole_file_result read = whole_file_read(path, SIZE_MAX - 1, &text, &size, &kind);
    if (read == WHOLE_FILE_OK) kept_files_add(path, KEPT_READ, "the game data manifest");
    char refusal[256];
    if (read == WHOLE_FILE_NOT_A_FILE &&
        user_file_refusal(kind, "the path of a game data manifest (JSON)", refusal, sizeof refusal))
        port_fatal("game data: the game data manifest %s: %s", path, refusal);
    if (read != WHOLE_FILE_OK) port_fatal("game data: the game data manifest %s cannot be opened", path);
    char err[160];
    json_node* root = port_json_parse(text, size, err, sizeof err);
    free(text);
    if (!root)
        port_fatal("game data: the game data manifest %s: %s%s", path, err,
                   kind == USER_FILE_EMPTY ? " (the file is empty)" : "");
    const json_node* items = port_json_get(root, "items");
    if (!items || items->kind != JSON_ARRAY) {
        port_json_free(root);
        port_fatal("game data: the game data manifest %s has no \"items\" list", path);
    }
    for (size_t i = 0; i < items->count; i++) {
        const json_node* e = &items->children[i];
        const json_node* name = port_json_get(e, "name");
        const json_node* status = port_json_get(e, "status");
        if (status && !(status->kind == JSON_STRING && !strcmp(status->string, "ok"))) continue;
        const json_node* sha = port_json_get(e, "sha256");
        bool ok = name && name->kind == JSON_STRING && sha && sha->kind == JSON_STRING && strlen(sha->string) == 64;
        manifest_entry m;
        if (ok) {
            m.name = name->string;
            m.sha256 = sha->string;
            m.address = hex_number(port_json_get(e, "address"), &ok);
            const json_node* bytes = port_json_get(e, "size");
            m.size = whole_number(bytes, &ok);
            // A pin of no bytes pins nothing: its size is required, as its address is.
            ok = ok && bytes && m.size;
            m.stride = whole_number(port_json_get(e, "stride"), &ok);
            const json_node* sign = port_json_get(e, "signed");
            m.sign_extends = sign && sign->kind == JSON_BOOLEAN && sign->boolean;
        }
        if (!ok) {
            port_json_free(root);
            port_fatal("game data: the game data manifest %s: item %zu needs a \"name\", an \"address\" such as "
                       "\"0x80012345\", a \"size\" of 1 byte or more and a \"sha256\" of 64 hexadecimal digits",
                       path, i);
        }
        out->push_back(m);
    }
    port_json_free(root);
}

bool item_named(const game_data_catalog& c, const char* name) {
    for (uint32_t i = 0; i < c.count; i++)
        if (!strcmp(c.items[i].name, name)) return true;
    return false;
}

// Bytes taken where the manifest pins them that the item then refuses: the pin is at fault.
void blame_pin(item_result& r) {
    char place[48];
    snprintf(place, sizeof place, " pins it at 0x%08X (%u bytes), where ", r.address, r.size);
    const std::string what = std::string("the game data manifest ") + manifest_path + place + r.failure;
    snprintf(r.failure, sizeof r.failure, "%s", what.c_str());
}

void import_items(const game_data_catalog& c, import_run& run) {
    run.exe_failure = boot_executable_read(&run.exe);
    if (!run.exe_failure) run.exe.gp = code_entry_gp(run.exe);
    run.files.reserve(c.count);
    run.results.assign(c.count, item_result{});
    if (manifest_path) manifest_read(manifest_path, &run.manifest);
    // An item in an overlay's image that comes before the overlay's file is taken after it.
    std::vector<uint32_t> order, later;
    for (uint32_t i = 0; i < c.count; i++) {
        uint32_t overlay = c.items[i].in_overlay ? overlay_item(c, c.items[i].in_overlay) : c.count;
        (overlay > i && overlay < c.count ? later : order).push_back(i);
    }
    order.insert(order.end(), later.begin(), later.end());
    std::map<uint32_t, std::string> bound; // slot words taken, by the record that holds them
    std::vector<std::pair<void (*)(), uint32_t>> bindings;
    for (uint32_t i : order) {
        const game_data_item& item = c.items[i];
        item_result& r = run.results[i];
        locate(c, item, run, r);
        // The code locators ran the check on their candidates already.
        if (r.ok && item.check && !is_code_item(item) &&
            !item.check(*r.image, r.bytes, r.address, r.size, r.failure, sizeof r.failure))
            r.ok = false;
        if (r.ok && item.check && is_code_item(item) && r.pinned &&
            !item.check(*r.image, r.bytes, r.address, r.size, r.failure, sizeof r.failure))
            r.ok = false;
        if (r.ok && item.slot_functions) {
            if (!slots_check(item, *r.image, r, bound)) {
                r.ok = false;
            } else {
                for (uint32_t s = 0; s < item.count; s++) {
                    char who[96];
                    snprintf(who, sizeof who, "%s's slot %u", item.name, s);
                    bound[le32(r.bytes + 4 * s)] = who;
                    if (item.slot_functions[s]) bindings.push_back({item.slot_functions[s], le32(r.bytes + 4 * s)});
                }
            }
        }
        if (r.ok) store(item, *r.image, r);
        if (r.ok && is_code_item(item) && !item.code_room && item.locator != GAME_DATA_CODE_VALUES_IN_EXECUTABLE)
            run.taken.push_back({{r.image, r.address, r.size}, item.name});
        if (!r.ok && r.pinned) blame_pin(r);
    }
    if (!bindings.empty()) slots_bind(bindings);
    // The manifest's names are the report's: an entry of an item that the disc's file table
    // places (the executable, an overlay's file) pins nothing and passes quietly.
    for (const manifest_entry& m : run.manifest)
        if (!item_named(c, m.name.c_str()))
            port_log("game data: the game data manifest %s names %s, which is no item of this build", manifest_path,
                     m.name.c_str());
}

// The data that needs several items at once, once the items are in.
void import_after_items(const game_data_catalog& c, const import_run& run) {
    if (!c.after_items) return;
    images_catalog = &c;
    images_run = &run;
    c.after_items(run.exe.gp, image_of);
    images_catalog = nullptr;
    images_run = nullptr;
}

// A failure of an item the manifest named is the manifest's: one line each, with its file.
void log_manifest_failures(const game_data_catalog& c, const import_run& run, uint32_t except) {
    for (uint32_t i = 0; i < c.count; i++)
        if (i != except && run.results[i].by_manifest && !run.results[i].ok)
            port_log("game data: %s: %s", c.items[i].name, run.results[i].failure);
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
    if (ok && r->pinned) snprintf(locator, sizeof locator, "manifest");
    fprintf(out, "    {\"name\": ");
    port_json_write_string(out, item.name);
    fprintf(out, ", \"owner\": ");
    port_json_write_string(out, item.owner);
    fprintf(out, ", \"locator\": \"%s\", \"address\": \"0x%08X\", \"size\": %u, \"count\": %u, ", locator,
            ok ? r->address : item.address, ok ? r->size : item.size, item.count);
    if (ok && r->stride) fprintf(out, "\"stride\": %u, ", r->stride);
    if (ok && item.locator == GAME_DATA_CODE_VALUES_IN_EXECUTABLE)
        fprintf(out, "\"signed\": %s, ", r->sign_extends ? "true" : "false");
    fprintf(out, "\"required\": %s, ", item.required ? "true" : "false");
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

void game_data_manifest_set(const char* path) { manifest_path = path && *path ? path : nullptr; }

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
    // The first failed required item ends the start-up in one line, which counts the others: on a
    // disc that is not the game's nearly every item fails. --trace names each, as the report does.
    uint32_t first_failed = c.count, more_failed = 0;
    for (uint32_t i = 0; i < c.count; i++) {
        if (run.results[i].ok || !c.items[i].required) continue;
        if (first_failed == c.count) {
            first_failed = i;
            continue;
        }
        more_failed++;
        if (port_trace && !run.results[i].by_manifest) port_log("game data: %s: %s", c.items[i].name, run.results[i].failure);
    }
    log_manifest_failures(c, run, first_failed);
    if (first_failed == c.count) {
        import_after_items(c, run);
        port_log("game data: %u item(s) from the disc, the executable %s at 0x%08X (%u bytes, gp 0x%08X)", c.count,
                 run.exe.path, run.exe.address, run.exe.size, run.exe.gp);
        return;
    }
    const game_data_item& item = c.items[first_failed];
    const item_result& r = run.results[first_failed];
    char more[128] = "";
    if (more_failed)
        snprintf(more, sizeof more, "; %u more required item(s) failed (--trace or --print-game-data names them)",
                 more_failed);
    // A pin's failure is the manifest's (its text names it); a located item may be pinned.
    const bool located =
        is_code_item(item) || item.locator == GAME_DATA_POINTER_IN_EXECUTABLE || item.locator == GAME_DATA_SERIES;
    const char* pin = !r.by_manifest && located ? " (--game-data-manifest FILE can pin it: port/README.md)" : "";
    // Unchecked, the same required item fails the same way: --no-disc-check is no way out here.
    if (!r.by_manifest && disc_identified_by_data() && identifies_the_disc(item))
        port_fatal("disc: %s is not an accepted Quillmoor disc: %s: %s%s%s", disc_image_path(), item.name, r.failure,
                   pin, more);
    port_fatal("game data: %s: %s%s%s", item.name, r.failure, pin, more);
}

int game_data_print(FILE* out) {
    game_data_catalog c = game_data_declare();
    import_run run;
    bool disc = cd_has_sector_reader();
    if (disc) {
        import_items(c, run);
        import_after_items(c, run);
        log_manifest_failures(c, run, c.count);
    }
    bool required_found = true;
    uint32_t unidentified = c.count; // the first item whose failure tells the disc is not the game's
    for (uint32_t i = 0; i < c.count; i++) {
        bool ok = disc && run.results[i].ok;
        if (!ok && c.items[i].required) required_found = false;
        // A pin that fails is the manifest's fault, not the disc's.
        if (!ok && identifies_the_disc(c.items[i]) && !(disc && run.results[i].by_manifest) && unidentified == c.count)
            unidentified = i;
    }
    fprintf(out, "{\n  \"disc\": ");
    if (disc_image_path()) {
        // "accepted" means what the start-up means by it, and the reason says which check decided,
        // in the log's words: the build's digest, or without one the disc's data.
        bool accepted;
        char reason[600];
        if (accepted_disc.sha1[0]) {
            accepted = disc_checked() != nullptr;
            if (accepted)
                snprintf(reason, sizeof reason, "its SHA-1 is the accepted digest (%s)", accepted_disc.label);
            else
                snprintf(reason, sizeof reason, "not the accepted disc: SHA-1 %s, expected %s (%s)", disc_digest(),
                         accepted_disc.sha1, accepted_disc.label);
        } else if ((accepted = unidentified == c.count)) {
            snprintf(reason, sizeof reason, "no accepted digest in this build: identified by its data");
        } else {
            const char* what = disc ? run.results[unidentified].failure : "no disc";
            snprintf(reason, sizeof reason, "no accepted digest in this build, and its data is not the game's: %s: %s",
                     c.items[unidentified].name, what);
            port_log("disc: %s is not an accepted Quillmoor disc: %s: %s", disc_image_path(), c.items[unidentified].name,
                     what);
        }
        fprintf(out, "{\"sha1\": \"%s\", \"size\": %llu, \"accepted\": %s, \"reason\": ", disc_digest(),
                (unsigned long long)disc_image_bytes(), accepted ? "true" : "false");
        port_json_write_string(out, reason);
        fprintf(out, "},\n");
    } else {
        fprintf(out, "null,\n");
    }
    if (disc && !run.exe_failure) fprintf(out, "  \"executable\": {\"gp\": \"0x%08X\"},\n", run.exe.gp);
    fprintf(out, "  \"items\": [");
    for (uint32_t i = 0; i < c.count; i++) {
        fprintf(out, i ? ",\n" : "\n");
        write_item(out, c.items[i], disc ? &run.results[i] : nullptr);
    }
    fprintf(out, "%s]", c.count ? "\n  " : "");
    if (c.stages_write) {
        fprintf(out, ",\n  \"stages\": [");
        if (disc) c.stages_write(out);
        fprintf(out, "]");
    }
    if (c.unusable_count) {
        uint32_t unusable = disc ? c.unusable_count() : 0;
        fprintf(out, ",\n  \"stage_overlays\": {\"usable\": %u, \"unusable\": [", disc ? c.stages_usable() : 0);
        for (uint32_t i = 0; i < unusable; i++) {
            fprintf(out, "%s\n    {\"name\": ", i ? "," : "");
            port_json_write_string(out, c.unusable_name(i));
            fprintf(out, ", \"reason\": ");
            port_json_write_string(out, c.unusable_reason(i));
            fprintf(out, "}");
        }
        fprintf(out, "%s]}", unusable ? "\n  " : "");
    }
    fprintf(out, "\n}\n");
    fflush(out);
    return required_found ? 0 : 1;
}
