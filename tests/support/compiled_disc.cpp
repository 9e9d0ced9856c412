// Discs of the compiled images of tests/compiled/.
#include "support/compiled_disc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "port/code_tables.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/screens/keyboard.h"
#include "src/wstag/wstag_registry.h"
#include "support/keyboard_grids.h"

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string lower(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return name;
}

// A failed read marks the test as failed but does not stop it: the caller still gets an image and
// goes on with it.
elf_image image_read(const std::string& path) {
    elf_image image;
    std::string error;
    EXPECT_TRUE(elf_image_read(path, &image, &error)) << error;
    return image;
}

// Each plant starts at a symbol of the image and ends within it.
void expect_plants_on_symbols(const elf_image& image, const std::string& name, const std::vector<console_bytes>& plants) {
    for (const console_bytes& p : plants) {
        // The symbol must start exactly at the planted address; one without a size is passed over,
        // as it gives no bound to check the bytes against.
        const auto symbol = std::find_if(image.symbols.begin(), image.symbols.end(), [&](const auto& s) {
            return s.second.address == p.address && s.second.size > 0;
        });
        if (symbol == image.symbols.end()) {
            ADD_FAILURE() << name << ": bytes planted at 0x" << std::hex << p.address << " on no table";
        } else {
            EXPECT_LE(p.bytes.size(), symbol->second.size)
                << name << ": " << symbol->first << " is too small for the test's data";
        }
    }
}

// Rounds up to a multiple of 2048: 1 gives 2048, 2048 stays as it is and 2049 gives 4096.
uint32_t whole_sectors(uint32_t bytes) { return (bytes + 2047) / 2048 * 2048; }

// Fits the field recipe to the compiled images: the addresses inside its tables are rewritten
// first, then the places of the tables themselves are looked up by symbol, and both go to
// game_disc_field_table_plants. The variant must have fieldstg, since at() throws otherwise;
// compiled_overlay_plants checks this before the call.
std::vector<console_bytes> fieldstg_plants(const compiled_images& images) {
    const elf_image& field = images.overlays.at("fieldstg");
    auto at_symbol = [&](const char* name) { return elf_symbol_of(field, name).address; };
    game_disc_field_recipe recipe = game_disc_field_tables();
    recipe.packed = true;
    // Each row of a compiled stage names its entry.
    size_t rows[2] = {0, 0};
    // The registry mixes the rows of both map tables, so each table has its own counter. The
    // counter moves on for every row, even one whose entry is left alone; otherwise the later rows
    // would get their neighbours' entries.
    for (const wstag_map_row& row : wstag_registry) {
        auto& entry = (row.table ? recipe.map_rows_45 : recipe.map_rows)[rows[row.table ? 1 : 0]++][2];
        // A row without an overlay gets the built-in stage's entry. A row whose overlay this
        // variant lacks keeps the address the recipe gave it.
        if (!row.overlay) entry = at_symbol("field_builtin_entry");
        else if (images.overlays.count(lower(row.overlay)))
            entry = elf_symbol_of(images.overlays.at(lower(row.overlay)), "stage_entry").address;
    }
    const uint32_t enemies = at_symbol("field_battle_enemies");
    // Keeps each enemy's offset and moves only the base: GAME_DISC_FIELD_ENEMIES + 0x20 becomes
    // enemies + 0x20.
    for (auto& battle : recipe.battle_enemies)
        for (uint32_t& enemy : battle) enemy = enemies + (enemy - GAME_DISC_FIELD_ENEMIES);
    recipe.kind_entries_at = at_symbol("field_actor_sprite_entries");
    recipe.kind_sizes_at = at_symbol("field_actor_sizes");
    game_disc_field_at at;
    at.map_table = at_symbol("field_map_table");
    at.map_table_45 = at_symbol("field_map_table_45");
    at.event_ids = at_symbol("field_event_ids");
    at.scenes = at_symbol("field_builtin_scenes");
    at.prompts = at_symbol("field_choice_records");
    at.walk_rows = at_symbol("field_walk_rows");
    at.battles = at_symbol("field_battles");
    at.enemies = enemies;
    at.builtin_pieces = at_symbol("field_builtin_pieces");
    at.builtin_objects = at_symbol("field_builtin_objects");
    at.builtin_sheets = at_symbol("field_builtin_sheets");
    return game_disc_field_table_plants(recipe, at);
}

} // namespace

// Only the table's name is put in lower case, so an image name with a capital finds nothing. The
// result points into game_overlays and is not the caller's to free.
const overlay_desc* compiled_overlay_of(const std::string& image) {
    for (uint32_t i = 0; i < game_overlay_count; i++)
        if (lower(game_overlays[i].name) == image) return &game_overlays[i];
    return nullptr;
}

// Splits the build's list at its commas: "a,b" gives "a" and "b". An empty list gives no variants,
// and a comma at the very end adds no empty name, because the loop stops once it is past the text.
std::vector<std::string> compiled_variants() {
    std::vector<std::string> variants;
    std::string list = QLM_COMPILED_VARIANTS;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        variants.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return variants;
}

compiled_images compiled_images_read(const std::string& variant) {
    compiled_images images;
    images.variant = variant;
    const std::filesystem::path dir = std::filesystem::path(QLM_COMPILED_DIR) / variant;
    images.exe = image_read((dir / "exe.elf").string());
    std::error_code error;
    // With the error code given, a directory that cannot be opened yields an empty loop instead of
    // an exception, and the expectation after the loop reports it.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string stem = entry.path().stem().string();
        // Only files named after a known overlay are kept, which lets compiled_disc_build use the
        // result of compiled_overlay_of without a null check. An overlay built under another name
        // is read with compiled_image_read.
        if (entry.path().extension() == ".elf" && compiled_overlay_of(stem))
            images.overlays[stem] = image_read(entry.path().string());
    }
    EXPECT_FALSE(error) << dir << ": " << error.message();
    return images;
}

elf_image compiled_image_read(const std::string& variant, const std::string& name) {
    return image_read((std::filesystem::path(QLM_COMPILED_DIR) / variant / (name + ".elf")).string());
}

// The executable is put together here only for its gp: code_entry_gp works on a boot_executable,
// so address, bytes and pc are filled in before that call.
boot_executable compiled_tier1_executable(const compiled_images& images, const elf_image& overlay, const char* path) {
    boot_executable exe;
    exe.address = elf_image_start(images.exe);
    exe.bytes = elf_image_bytes(images.exe, exe.address, elf_image_end(images.exe));
    exe.size = (uint32_t)exe.bytes.size();
    exe.pc = images.exe.entry;
    boot_executable image;
    snprintf(image.path, sizeof image.path, "%s", path);
    image.address = ARENA_TIER1_SLOT;
    // The size counts from the slot's address, not from the overlay's first byte, so the overlay
    // must be linked for the tier-1 slot; an end below the slot would wrap round to a huge size.
    const uint32_t end = image.address + whole_sectors(elf_image_end(overlay) - image.address);
    image.bytes = elf_image_bytes(overlay, image.address, end);
    image.size = (uint32_t)image.bytes.size();
    image.gp = code_entry_gp(exe);
    return image;
}

game_disc_tables_at compiled_tables_at(const elf_image& exe) {
    game_disc_tables_at at;
    // Each row pairs a symbol of the executable with the member of the result that takes its
    // address, and the loop below writes through these pointers. A further table needs just one
    // more row.
    const struct {
        const char* symbol;
        uint32_t* place;
    } tables[] = {
        {"pad_random_table", &at.random_table},
        {"message_code_lengths", &at.code_lengths},
        {"records_species", &at.species},
        {"records_items", &at.items},
        {"records_equipment", &at.equipment},
        {"records_icons", &at.icons},
        {"records_categories", &at.categories},
        {"records_category_lists", &at.category_lists},
        {"sound_bank_table", &at.bank_table},
        {"sound_bank_descriptors", &at.bank_descriptors},
        {"message_glyph_sets", &at.glyph_sets},
        {"glyph_map_main", &at.glyph_map_main},
        {"glyph_map_ext", &at.glyph_map_ext},
        {"message_cursor_texts", &at.cursor_texts},
        {"gamestate_starter_list", &at.starter_list},
        {"gamestate_equipment_sets", &at.equipment_sets},
        {"gamestate_set_bonuses", &at.set_bonuses},
        {"gamestate_party_rows", &at.party_rows},
        {"fieldscreen_inns", &at.inns},
        {"overlay_stage_files", &at.stage_files},
        {"gamestate_conditions", &at.conditions},
        {"gamestate_mode_ranges", &at.mode_ranges},
        {"gamestate_prices_a", &at.prices_a},
        {"gamestate_prices_b", &at.prices_b},
        {"gamestate_prices_c", &at.prices_c},
        {"gamestate_strength_thresholds", &at.strength},
    };
    for (const auto& t : tables) *t.place = elf_symbol_of(exe, t.symbol).address;
    return at;
}

std::vector<console_bytes> stcrddek_plants(const compiled_images& images) {
    keyboard_grids grids;
    keyboard_grids_fill(&grids);
    const auto* bytes = (const uint8_t*)&grids;
    // The grids are copied into the plant byte for byte as they lie in memory, so the plant stays
    // valid after the local struct is gone.
    return {{elf_symbol_of(images.overlays.at("stcrddek"), "stcrddek_keyboard_grids").address,
             {bytes, bytes + sizeof grids}}};
}

std::map<std::string, std::vector<console_bytes>> compiled_overlay_plants(const compiled_images& images) {
    const struct {
        const char* image;
        std::vector<console_bytes> (*plants)(const compiled_images& images);
    } overlays[] = {{"fieldstg", fieldstg_plants}, {"stcrddek", stcrddek_plants}};
    // A plant function runs only when its image was read, because it looks that image up with
    // at().
    std::map<std::string, std::vector<console_bytes>> plants;
    for (const auto& o : overlays)
        if (images.overlays.count(o.image)) plants[o.image] = o.plants(images);
    return plants;
}

// The recipe is a copy, so the caller's stays as it was. The executable's fields are set before
// the recipe is passed on to make the table plants, and the overlays then take the place of files
// by id.
game_disc compiled_disc_build(const compiled_images& images, game_disc_recipe recipe,
                              const std::map<std::string, std::vector<console_bytes>>& overlay_plants) {
    const uint32_t start = elf_image_start(images.exe);
    recipe.with_executable_tables = false;
    recipe.exe_address = start;
    // Whole sectors from the image's first address: an image of 5000 bytes takes 3 sectors, or
    // 6144 bytes, and the body is read to that same length.
    recipe.exe_size = whole_sectors(elf_image_end(images.exe) - start);
    recipe.exe_pc = images.exe.entry;
    recipe.exe_body = elf_image_bytes(images.exe, start, start + recipe.exe_size);
    std::vector<console_bytes> tables = game_disc_table_plants(recipe, compiled_tables_at(images.exe));
    expect_plants_on_symbols(images.exe, images.variant + "/exe", tables);
    // The tables go in front of the plants the recipe already has, which keep their order behind
    // them.
    recipe.exe_plants.insert(recipe.exe_plants.begin(), tables.begin(), tables.end());
    for (const auto& [name, image] : images.overlays) {
        const overlay_desc* overlay = compiled_overlay_of(name);
        const uint32_t slot = overlay->tier == 1 ? (uint32_t)ARENA_TIER1_SLOT : (uint32_t)ARENA_TIER2_SLOT;
        const uint32_t size = whole_sectors(elf_image_end(image) - slot);
        const auto plants = overlay_plants.find(name);
        const std::vector<console_bytes> over = plants == overlay_plants.end() ? std::vector<console_bytes>{} : plants->second;
        expect_plants_on_symbols(image, images.variant + "/" + name, over);
        game_disc_file file{(int32_t)overlay->file_id,
                            console_image_write(slot, size, over, elf_image_bytes(image, slot, slot + size))};
        // The recipe's own file with this id goes first, so that the compiled image is the only
        // one left under it.
        std::erase_if(recipe.files, [&](const game_disc_file& f) { return f.id == file.id; });
        recipe.files.push_back(std::move(file));
    }
    return game_disc_build_bootable(recipe);
}
