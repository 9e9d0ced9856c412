// The vibration test's editor labels come from SHOCKTST's file on the user's disc: in every
// variant of tests/compiled/ (code a real compiler laid out, the labels in other orders), the
// item finds the three texts the editor hands to its windows, each told by its window, and keeps
// them as they insert their numbers: a label that carries its insertion as it is, one without
// with the insertion of record 1 added; a damaged label fails the item by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "port/game_data.h"
#include "src/shocktst/shocktst_80082E98.h"
#include "support/compiled_disc.h"
#include "support/game_data_report.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A label as the editor keeps it: its bytes, zeros, and the record its number goes in.
struct kept_label {
    std::vector<uint8_t> text;
    int32_t number_record;
};
kept_label kept(std::vector<uint8_t> bytes, int32_t number_record) {
    bytes.resize(VIB_LABEL_ROOM, 0);
    return {bytes, number_record};
}

class ShocktstLabels : public testing::TestWithParam<std::string> {};

TEST_P(ShocktstLabels, AreTheTextsTheEditorHandsToItsWindows) {
    const compiled_images images = compiled_images_read(GetParam());
    ASSERT_TRUE(images.overlays.count("shocktst"));
    const game_data_item* item = game_data_item_named("vib_editor_labels");
    ASSERT_NE(item, nullptr);
    // tests/compiled/shocktst/shocktst_*_label*.c: each time label holds an extension glyph.
    const struct {
        const char* image;
        kept_label labels[VIB_LABELS];
    } cases[] = {
        {"shocktst",
         {kept({6, 7, 8, 2, 5, 1}, 1), kept({9, 1, 20, 10, 2, 5, 1}, 1), kept({11, 12, 13, 5, 2, 5, 1}, 1)}},
        {"shocktst_inserting",
         {kept({6, 7, 8, 2, 5, 1}, 1), kept({9, 2, 5, 2, 1, 20, 10}, 2), kept({11, 2, 5, 5, 12, 13}, 5)}},
    };
    const char* const names[VIB_LABELS] = {"the row label", "the time label", "the power label"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const elf_image overlay = c.image == std::string("shocktst") ? images.overlays.at("shocktst")
                                                                     : compiled_image_read(GetParam(), c.image);
        const boot_executable image = compiled_tier1_executable(images, overlay, "SHOCKTST");
        memset(vib_editor_labels, 0, sizeof vib_editor_labels);
        char failure[256] = "";
        ASSERT_TRUE(item->check(image, image.bytes.data(), image.address, image.size, failure, sizeof failure))
            << failure;
        ASSERT_TRUE(item->convert(image, image.bytes.data(), image.address, image.size, failure, sizeof failure))
            << failure;
        for (int32_t k = 0; k < VIB_LABELS; k++) {
            const vib_editor_label& got = vib_editor_labels[k];
            EXPECT_EQ(std::vector<uint8_t>(got.text, got.text + VIB_LABEL_ROOM), c.labels[k].text) << names[k];
            EXPECT_EQ(got.number_record, c.labels[k].number_record) << names[k];
        }
    }
    memset(vib_editor_labels, 0, sizeof vib_editor_labels);
}

// A failure names its variant (GetParam()).
INSTANTIATE_TEST_SUITE_P(Variants, ShocktstLabels, testing::ValuesIn(compiled_variants()));

// Labels planted over the compiled row label, read as the import reads the image: each is kept
// as it inserts its number, up to the room's last byte.
TEST(ShocktstLabelsPlanted, AreKeptAsTheyInsertTheirNumber) {
    const compiled_images images = compiled_images_read("O2-gp-today");
    const elf_image& shocktst = images.overlays.at("shocktst");
    const uint32_t row = elf_symbol_of(shocktst, "vib_row_label").address;
    const game_data_item* item = game_data_item_named("vib_editor_labels");
    ASSERT_NE(item, nullptr);
    auto bytes = [](size_t characters, std::vector<uint8_t> after) {
        std::vector<uint8_t> label(characters, 7);
        label.insert(label.end(), after.begin(), after.end());
        return label;
    };
    const struct {
        const char* shows;
        std::vector<uint8_t> planted; // its end after it
        kept_label is;
    } cases[] = {
        {"an insertion alone", {2, 5, 4}, kept({2, 5, 4}, 4)},
        {"an insertion before the characters", {2, 5, 3, 6, 1, 9}, kept({2, 5, 3, 6, 1, 9}, 3)},
        {"one record inserted twice, which a draw shows once", {6, 2, 5, 2, 7, 2, 5, 2},
         kept({6, 2, 5, 2, 7, 2, 5, 2}, 2)},
        {"the longest label with its insertion", bytes(VIB_LABEL_BYTES - 4, {2, 5, 1}),
         kept(bytes(VIB_LABEL_BYTES - 4, {2, 5, 1}), 1)},
        {"the longest label without", bytes(VIB_LABEL_BYTES - 1, {}), kept(bytes(VIB_LABEL_BYTES - 1, {2, 5, 1}), 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        boot_executable image = compiled_tier1_executable(images, shocktst, "SHOCKTST");
        std::vector<uint8_t> label = c.planted;
        label.push_back(0);
        std::copy(label.begin(), label.end(), image.bytes.begin() + (row - image.address));
        memset(vib_editor_labels, 0, sizeof vib_editor_labels);
        char failure[256] = "";
        ASSERT_TRUE(item->convert(image, image.bytes.data(), image.address, image.size, failure, sizeof failure))
            << failure;
        const vib_editor_label& got = vib_editor_labels[VIB_LABEL_ROW];
        EXPECT_EQ(std::vector<uint8_t>(got.text, got.text + VIB_LABEL_ROOM), c.is.text);
        EXPECT_EQ(got.number_record, c.is.number_record);
    }
    memset(vib_editor_labels, 0, sizeof vib_editor_labels);
}

// A label that fills its room has no end within it whatever the byte after the room holds: an
// end there, a character or an escape.
TEST(ShocktstLabelsPlanted, TheByteAfterAFullRoomChangesNoAnswer) {
    const compiled_images images = compiled_images_read("O2-gp-today");
    const elf_image& shocktst = images.overlays.at("shocktst");
    const uint32_t row = elf_symbol_of(shocktst, "vib_row_label").address;
    const game_data_item* item = game_data_item_named("vib_editor_labels");
    ASSERT_NE(item, nullptr);
    char at[16];
    snprintf(at, sizeof at, "0x%08X", row);
    for (uint8_t after : {0, 7, 2}) {
        SCOPED_TRACE(after);
        boot_executable image = compiled_tier1_executable(images, shocktst, "SHOCKTST");
        std::vector<uint8_t> label(VIB_LABEL_BYTES, 7);
        label.push_back(after);
        std::copy(label.begin(), label.end(), image.bytes.begin() + (row - image.address));
        char failure[256] = "";
        EXPECT_FALSE(item->check(image, image.bytes.data(), image.address, image.size, failure, sizeof failure));
        EXPECT_EQ(std::string(failure),
                  std::string("SHOCKTST: the row label at ") + at + " has no end within 32 bytes");
    }
}

// A label the import refuses: the disc's report names the item and what is wrong with which
// label, and the start-up goes on without it (the item is optional). Of the control codes only
// the insertion of one record 1 to 5 belongs in a label; no byte of it lies past its room.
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
        {"a wait for a button", row, {6, 2, 2, 0, 7, 0},
         ": byte 1 is a wait for a button (control 2), no part of a label"},
        {"a timed pause", power, {11, 2, 6, 30, 0}, ": byte 1 is a timed pause (control 6), no part of a label"},
        {"a page break", power, {11, 12, 2, 3, 13, 0}, ": byte 2 is a page break (control 3), no part of a label"},
        {"a copy of the player's name", row, {6, 7, 2, 8, 1, 0},
         ": byte 2 is a copy of the player's name (control 8), no part of a label"},
        {"a control without a handler", row, {6, 2, 10, 0}, ": byte 1 is control 10, which has no handler"},
        {"an insertion of record 0", power, {11, 2, 5, 0, 12, 0}, ": byte 1 inserts record 0, not 1 to 5"},
        {"an insertion of record 6", row, {2, 5, 6, 6, 0}, ": byte 0 inserts record 6, not 1 to 5"},
        {"insertions of two records", power, {11, 2, 5, 1, 12, 2, 5, 2, 0},
         ": byte 5 inserts record 2 besides record 1: its window has one number"},
        {"an insertion whose record lies past the room", row,
         [] {
             std::vector<uint8_t> bytes(VIB_LABEL_BYTES - 2, 6);
             bytes.insert(bytes.end(), {2, 5});
             return bytes;
         }(),
         " has no end within 32 bytes"},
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
