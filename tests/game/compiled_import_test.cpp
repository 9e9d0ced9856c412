// The import on code a real compiler made: in every variant of tests/compiled/'s matrix, the
// compiled images are laid out as the console's (records at their pinned addresses, every
// module slot a function of its own, overlays entered where the stage table names them), and
// `quilmo --print-game-data` on the variant's disc finds every item of the executable and of the
// compiled overlays, each at its table's symbol, and takes every compiled stage script with its
// routines at their symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "port/game_data.h"
#include "runtime/core/arena.h"
#include "runtime/core/game_view.h"
#include "runtime/core/overlay.h"
#include "src/main/stage.h"
#include "support/compiled_disc.h"
#include "support/game_data_report.h"
#include "support/test_support.h"

namespace {

enum : uint32_t { EXE_START = 0x80010000, TIER1_SLOT = 0x80082CB0 };

// Items whose size is the room the import measures up to the next table, not the table's own,
// and the encounter record, whose item is its data before its slot.
const std::set<std::string> sized_by_room = {
    "gamestate_conditions", "gamestate_mode_ranges", "gamestate_prices_a",           "gamestate_prices_b",
    "gamestate_prices_c",   "records_state",         "gamestate_strength_thresholds",
};

std::string hex(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

uint32_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8 | (uint32_t)bytes[at + 2] << 16 |
           (uint32_t)bytes[at + 3] << 24;
}

// The disc of every variant: a condition table with records for only three of the conditions
// the game names (the others answer 0), and a random table whose first words read as a routine
// (jr ra, then a shift of $at into $zero) where the code written otherwise hands it to one.
game_disc_recipe compiled_recipe() {
    game_disc_recipe recipe = game_disc_playable_recipe();
    recipe.conditions = {0, 0x10, 1, 1, 0x30, 2, 5, 0x30, 0, 0xFF, 0, 0};
    std::vector<uint16_t>& values = recipe.random_table;
    const uint16_t first[] = {8, 992, 0, 1};
    for (size_t k = 0; k < std::size(first); k++)
        std::iter_swap(values.begin() + (ptrdiff_t)k, std::find(values.begin(), values.end(), first[k]));
    return recipe;
}

std::string variant_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class CompiledImages : public testing::TestWithParam<std::string> {};

TEST_P(CompiledImages, LieWhereTheConsoleHasThem) {
    const compiled_images images = compiled_images_read(GetParam());
    const elf_image& exe = images.exe;
    EXPECT_EQ(exe.entry, elf_symbol_of(exe, "_start").address);
    EXPECT_EQ(elf_image_start(exe), (uint32_t)EXE_START);
    EXPECT_LE(elf_image_end(exe), (uint32_t)TIER1_SLOT) << "the executable ends before the tier-1 slot";
    for (uint32_t i = 0; i < game_symbol_count; i++) {
        const auto found = exe.symbols.find(game_symbols[i].name);
        if (found == exe.symbols.end()) continue;
        EXPECT_EQ(hex(found->second.address), hex(game_symbols[i].ps1_address)) << game_symbols[i].name;
        EXPECT_EQ(found->second.size, game_symbols[i].ps1_size) << game_symbols[i].name;
    }

    // Every module record's slots, as the import declares them, hold functions of the image's
    // code, each slot its own.
    std::set<uint32_t> functions, seen;
    for (const auto& [name, symbol] : exe.symbols)
        if (symbol.address >= EXE_START && symbol.address < elf_symbol_of(exe, "__bss_start").address)
            functions.insert(symbol.address);
    const std::vector<uint8_t> body = elf_image_bytes(exe, EXE_START, TIER1_SLOT);
    const game_data_catalog catalog = game_data_declare();
    int slots = 0;
    for (uint32_t i = 0; i < catalog.count; i++) {
        const game_data_item& item = catalog.items[i];
        if (!item.slot_functions) continue;
        for (uint32_t k = 0; k < item.count; k++) {
            const uint32_t word = word_at(body, item.address - EXE_START + 4 * k);
            EXPECT_TRUE(functions.count(word)) << item.name << " slot " << k << " holds " << hex(word);
            EXPECT_TRUE(seen.insert(word).second) << item.name << " slot " << k << " holds " << hex(word) << " twice";
            slots++;
        }
    }
    EXPECT_EQ(slots, 134);
}

// Each overlay's image ends within its slot, and a stage overlay's entry lies where the stage
// table names it.
TEST_P(CompiledImages, OverlaysEnterWhereTheStageTableNamesThem) {
    const compiled_images images = compiled_images_read(GetParam());
    EXPECT_FALSE(images.overlays.empty());
    for (const auto& [name, image] : images.overlays) {
        const overlay_desc* overlay = compiled_overlay_of(name);
        const uint32_t slot = overlay->tier == 1 ? (uint32_t)ARENA_TIER1_SLOT : (uint32_t)ARENA_TIER2_SLOT;
        EXPECT_GE(image.entry, slot) << name;
        EXPECT_LE(elf_image_end(image), (uint32_t)ARENA_HEAP) << name;
        for (uint32_t stage = 0; stage < STAGE_COUNT; stage++) {
            if (overlay_stage_files[stage] != (int32_t)overlay->file_id) continue;
            EXPECT_EQ(hex(image.entry), hex(overlay_stage_entries[stage])) << name << ", stage " << stage;
        }
    }
}

class CompiledImport : public testing::TestWithParam<std::string> {};

// An item of the executable, of an overlay the disc holds a compiled image of, or an overlay's
// file: the others lie in numbered stand-in files without code.
bool checked(const json_node* item, const compiled_images& images) {
    const std::string owner = text_of(item, "owner");
    return owner == "main" || images.overlays.count(owner) ||
           text_of(item, "locator").rfind("file ", 0) == 0;
}

// The lines of the log that end the start-up.
std::string fatal_lines(const std::string& log) {
    std::string lines;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        if (log.compare(at, 12, "port: fatal:") == 0) lines += log.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return lines;
}

TEST_P(CompiledImport, FindsEveryItemAtItsSymbol) {
    // A module record's item is its function slots, which end the record.
    std::set<std::string> slot_records;
    const game_data_catalog catalog = game_data_declare();
    for (uint32_t i = 0; i < catalog.count; i++)
        if (catalog.items[i].slot_functions) slot_records.insert(catalog.items[i].name);
    const compiled_images images = compiled_images_read(GetParam());
    const game_disc disc = compiled_disc_build(images, compiled_recipe(), compiled_overlay_plants(images));
    std::vector<std::string> args = game_disc_write_plain(disc);
    args.push_back("--print-game-data");
    const program_run r = run_program(QLM_GAME_BINARY, args, {"XDG_CACHE_HOME=" + make_scratch_dir()});
    const game_data_report report(r.out);
    const json_node* items = port_json_get(report.root, "items");
    ASSERT_NE(items, nullptr) << r.err;

    std::string failures;
    for (size_t i = 0; i < items->count; i++) {
        const json_node* item = &items->children[i];
        const std::string name = text_of(item, "name"), status = text_of(item, "status");
        // The compiled executable holds no boot picture.
        if (!checked(item, images) || name == "boot_picture") continue;
        if (status != "ok") {
            failures += "\n  " + name + ": " + status;
            continue;
        }
        const elf_image* image = &images.exe;
        for (const auto& [overlay, elf] : images.overlays)
            if (text_of(item, "owner") == overlay) image = &elf;
        // An item read from the whole image (the lab's rows, searched by their species) has no
        // address of its own; its content check found it.
        const auto symbol = image->symbols.find(name);
        if (symbol == image->symbols.end() || text_of(item, "locator") == "boot executable") continue;
        if (slot_records.count(name)) {
            const double end = symbol->second.address + symbol->second.size;
            if (std::stoul(text_of(item, "address"), nullptr, 16) + number_of(item, "size") != end)
                failures += "\n  " + name + ": its slots at " + text_of(item, "address") + " do not end its record at " +
                            hex((uint32_t)end);
        } else if (text_of(item, "address") != hex(symbol->second.address))
            failures += "\n  " + name + ": found at " + text_of(item, "address") + ", not at its symbol " +
                        hex(symbol->second.address);
        else if (!sized_by_room.count(name) && number_of(item, "size") != symbol->second.size)
            failures += "\n  " + name + ": " + std::to_string((long)number_of(item, "size")) + " bytes, not its " +
                        std::to_string(symbol->second.size);
    }
    // Each compiled stage script is usable, its routines found at their symbols.
    const json_node* stages = port_json_get(report.root, "stages");
    const json_node* unusable = port_json_get(port_json_get(report.root, "stage_overlays"), "unusable");
    EXPECT_NE(unusable, nullptr) << "the report lists the unusable stage overlays";
    for (const auto& [name, image] : images.overlays) {
        if (compiled_overlay_of(name)->tier != 2) continue;
        std::string overlay = name;
        std::transform(overlay.begin(), overlay.end(), overlay.begin(), ::toupper);
        for (size_t i = 0; unusable && i < unusable->count; i++)
            if (text_of(&unusable->children[i], "name") == overlay)
                failures += "\n  " + overlay + " is unusable: " + text_of(&unusable->children[i], "reason");
        const json_node* roles = nullptr;
        for (size_t i = 0; stages && i < stages->count; i++)
            if (text_of(&stages->children[i], "name") == overlay) roles = port_json_get(&stages->children[i], "roles");
        for (size_t k = 0; roles && k < roles->count; k++) {
            // A role of the stage framework is its symbol; one of the overlay's own ("event 50
            // handler") is the overlay's symbol of that name ("wstag200_event_50_handler").
            std::string role = roles->keys[k];
            auto symbol = image.symbols.find(role);
            if (symbol == image.symbols.end()) {
                std::replace(role.begin(), role.end(), ' ', '_');
                symbol = image.symbols.find(name + "_" + role);
            }
            const std::string at = symbol == image.symbols.end() ? "no symbol" : hex(symbol->second.address);
            if (text_of(roles, roles->keys[k]) != at)
                failures += "\n  " + overlay + ": " + roles->keys[k] + " at " + text_of(roles, roles->keys[k]) + ", not at " + at;
        }
    }
    EXPECT_EQ(r.exit_status, 0) << fatal_lines(r.err);
    EXPECT_EQ(failures, "") << "in " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Variants, CompiledImages, testing::ValuesIn(compiled_variants()), variant_name);
INSTANTIATE_TEST_SUITE_P(Variants, CompiledImport, testing::ValuesIn(compiled_variants()), variant_name);

} // namespace
