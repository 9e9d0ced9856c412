// The vibration test's editor labels come from SHOCKTST's file on the user's disc: in every
// variant of tests/compiled/ (code a real compiler laid out, the labels in other orders), the
// item finds the three texts the editor hands to its windows, each told by its window, and keeps
// them with the insertion of their numbers; a damaged label fails the item by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "port/code_tables.h"
#include "port/game_data.h"
#include "runtime/core/arena.h"
#include "src/shocktst/shocktst_80082E98.h"
#include "support/compiled_disc.h"
#include "support/game_data_report.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The import's item of the labels; null when the catalogue has none.
const game_data_item* labels_item() {
    static const game_data_catalog catalog = game_data_declare();
    for (uint32_t i = 0; i < catalog.count; i++)
        if (!strcmp(catalog.items[i].name, "vib_editor_labels")) return &catalog.items[i];
    return nullptr;
}

// The image of a variant's SHOCKTST as the import reads it: its slot's whole sectors, with the
// executable's gp.
boot_executable shocktst_image(const compiled_images& images) {
    boot_executable exe;
    exe.address = elf_image_start(images.exe);
    exe.bytes = elf_image_bytes(images.exe, exe.address, elf_image_end(images.exe));
    exe.size = (uint32_t)exe.bytes.size();
    exe.pc = images.exe.entry;
    boot_executable image;
    snprintf(image.path, sizeof image.path, "SHOCKTST");
    image.address = ARENA_TIER1_SLOT;
    const uint32_t end = (elf_image_end(images.overlays.at("shocktst")) + 2047) / 2048 * 2048;
    image.bytes = elf_image_bytes(images.overlays.at("shocktst"), image.address, end);
    image.size = (uint32_t)image.bytes.size();
    image.gp = code_entry_gp(exe);
    return image;
}

// A label as the editor keeps it: its characters, the insertion of record 1, the end, zeros.
std::vector<uint8_t> kept(std::vector<uint8_t> characters) {
    characters.insert(characters.end(), {2, 5, 1});
    characters.resize(VIB_LABEL_ROOM, 0);
    return characters;
}

class ShocktstLabels : public testing::TestWithParam<std::string> {};

TEST_P(ShocktstLabels, AreTheTextsTheEditorHandsToItsWindows) {
    const compiled_images images = compiled_images_read(GetParam());
    ASSERT_TRUE(images.overlays.count("shocktst"));
    const boot_executable image = shocktst_image(images);
    ASSERT_NE(labels_item(), nullptr);
    const game_data_item& item = *labels_item();
    char failure[256] = "";
    ASSERT_TRUE(item.check(image, image.bytes.data(), image.address, image.size, failure, sizeof failure)) << failure;
    ASSERT_TRUE(item.convert(image, image.bytes.data(), image.address, image.size, failure, sizeof failure)) << failure;
    // tests/compiled/shocktst/shocktst_*_label.c: the time label holds an extension glyph.
    const std::vector<uint8_t> labels[VIB_LABELS] = {kept({6, 7, 8}), kept({9, 1, 20, 10}), kept({11, 12, 13, 5})};
    const char* const names[VIB_LABELS] = {"the row label", "the time label", "the power label"};
    for (int32_t k = 0; k < VIB_LABELS; k++)
        EXPECT_EQ(std::vector<uint8_t>(vib_editor_labels[k], vib_editor_labels[k] + VIB_LABEL_ROOM), labels[k])
            << names[k];
    memset(vib_editor_labels, 0, sizeof vib_editor_labels);
}

// A failure names its variant (GetParam()).
INSTANTIATE_TEST_SUITE_P(Variants, ShocktstLabels, testing::ValuesIn(compiled_variants()));

// A label the import refuses: the disc's report names the item and what is wrong with which
// label, and the start-up goes on without it (the item is optional).
TEST(ShocktstLabelsDamaged, RefuseTheItemByName) {
    const compiled_images images = compiled_images_read("O2-gp-today");
    const elf_image& shocktst = images.overlays.at("shocktst");
    const uint32_t row = elf_symbol_of(shocktst, "vib_row_label").address;
    const uint32_t power = elf_symbol_of(shocktst, "vib_power_label").address;
    char at[16];
    const struct {
        const char* shows;
        uint32_t address;
        std::vector<uint8_t> bytes;
        const char* failure; // after the label's address
    } cases[] = {
        {"a label without its end", row, std::vector<uint8_t>(VIB_LABEL_BYTES, 5), " has no end within 32 bytes"},
        {"a place that holds no text", power, {0xF0, 6, 0}, ": byte 0 is 0xF0, no character of the game's text"},
        {"an empty label", power, {0}, " is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        std::map<std::string, std::vector<console_bytes>> plants = compiled_overlay_plants(images);
        plants["shocktst"] = {{c.address, c.bytes}};
        const game_disc disc = compiled_disc_build(images, game_disc_playable_recipe(), plants);
        std::vector<std::string> args = game_disc_write_plain(disc);
        args.push_back("--print-game-data");
        const program_run r = run_program(QLM_GAME_BINARY, args, {"XDG_CACHE_HOME=" + make_scratch_dir()});
        EXPECT_EQ(r.exit_status, 0) << "the labels are optional\n" << r.err;
        snprintf(at, sizeof at, "0x%08X", c.address);
        const std::string what = c.address == row ? "the row label at " : "the power label at ";
        const game_data_report report(r.out);
        EXPECT_EQ(report.text("vib_editor_labels", "status"), "SHOCKTST: " + what + at + c.failure);
        EXPECT_EQ(report.text("vib_editor_labels", "owner"), "shocktst");
    }
}

}} // namespace
