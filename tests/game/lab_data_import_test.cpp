// The lab's species table comes from STGVXLAB's file on the user's disc: found by its 52
// species ids in any order and its end row, checked by its picture frames and values, failing
// by name in the report, and read by the lab's picture and value look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/import_scope.h"
#include "port/game_data.h"
#include "runtime/core/overlay.h"
#include "src/stgvxlab/stgvxlab_80083040.h"
#include "support/game_data_report.h"
#include "support/game_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The slot holds SECTORS * 2048 = 0x1000 bytes, so it ends at 0x80083CB0 and both table places lie
// inside it. A table of 53 six-byte rows takes 0x13E bytes: the one at 0x80082E00 ends at
// 0x80082F3E, before TABLE begins. Keep that gap when moving either address, or the two copies
// would overwrite each other.
enum : uint32_t {
    SLOT = 0x80082CB0, // the tier-1 slot
    TABLE = 0x80083000,
    SECOND_TABLE = 0x80082E00,
    SECTORS = 2,
};

// The lab's 52 species.
const int16_t species_ids[52] = {383, 385, 384, 3,   145, 366, 373, 31,  5,   6,   12,  19,  20,  26,  27,  56,  59, 66,
                                 144, 148, 150, 151, 196, 211, 213, 214, 230, 234, 254, 259, 260, 267, 359, 367, 368, 369,
                                 372, 374, 375, 376, 377, 378, 381, 386, 387, 388, 389, 390, 391, 392, 393, 394};

// The disc's table: the species from the last to the first, row i showing picture (7 i) % 52
// with value 256 + i; then the end row.
std::vector<lab_species_row> table() {
    std::vector<lab_species_row> rows;
    // 7 and 52 share no factor, so 7 i % 52 gives each picture 0 to 51 exactly once. Row 51, for
    // example, holds species 383, picture 357 % 52 = 45 and value 307, inside the accepted 256 to
    // 309.
    for (int16_t i = 0; i < 52; i++) rows.push_back({species_ids[51 - i], (int16_t)(7 * i % 52), (int16_t)(256 + i)});
    rows.push_back({0, 0, 0});
    return rows;
}

// The rows are copied as they lie in memory, so the struct's layout and the host's byte order
// become those of the planted table.
std::vector<uint8_t> bytes_of(const std::vector<lab_species_row>& rows) {
    std::vector<uint8_t> b(rows.size() * sizeof(lab_species_row));
    std::memcpy(b.data(), rows.data(), b.size());
    return b;
}

game_disc lab_disc(const std::vector<lab_species_row>& rows, bool twice = false) {
    std::vector<console_bytes> plants = {{TABLE, bytes_of(rows)}};
    if (twice) plants.push_back({SECOND_TABLE, bytes_of(rows)});
    game_disc_recipe recipe;
    recipe.files = game_disc_overlay_files(1, 1);
    const int32_t id = (int32_t)overlay_named("STGVXLAB")->file_id;
    // Only STGVXLAB's file is replaced; the rest of the recipe stays as game_disc_overlay_files
    // made it.
    for (auto& f : recipe.files)
        if (f.id == id) f = {id, console_image_write(SLOT, SECTORS * 2048, plants)};
    return game_disc_build_bootable(recipe);
}

std::string status_of(const std::string& report, const char* key) {
    return game_data_report(report).text("lab_species_table", key);
}

class LabDataImport : public ::testing::Test {
protected:
    // A new cache directory for each test keeps out whatever an earlier test's run stored; the
    // discs within one test share it.
    void SetUp() override { cache = "XDG_CACHE_HOME=" + make_scratch_dir(); }
    program_run report(const game_disc& disc) {
        std::vector<std::string> args = game_disc_write_plain(disc);
        args.push_back("--no-disc-check");
        args.push_back("--print-game-data");
        return run_program(QLM_GAME_BINARY, args, {cache});
    }
    std::string cache;
};

TEST_F(LabDataImport, TheTableIsFoundByItsSpeciesInAnyOrderOrFailsByName) {
    struct row {
        const char* shows;
        // Called on the finished table just before the disc is built. As a plain function pointer
        // it takes only lambdas without captures.
        void (*change)(std::vector<lab_species_row>&);
        bool twice;
        const char* status;
    };
    // The messages name rows by their place on the disc, which runs backwards through species_ids:
    // row 9 is species_ids[42] = 381 and row 51 is species 383. Copying row 4's picture into row 5
    // repeats 7 * 4 = 28, the value the message names.
    const row rows[] = {
        {"the table", [](std::vector<lab_species_row>&) {}, false, "ok"},
        {"a picture frame twice", [](std::vector<lab_species_row>& t) { t[5].picture = t[4].picture; }, false,
         "the pictures of the rows at 0x80083000: value 28 occurs twice"},
        {"a picture frame past the last", [](std::vector<lab_species_row>& t) { t[0].picture = 52; }, false,
         "the pictures of the rows at 0x80083000: value 52 (at 0) is not below 52"},
        {"a value above 309", [](std::vector<lab_species_row>& t) { t[9].value = 310; }, false,
         "row 9 (species 381): value 310, not 256 to 309"},
        {"a value below 256", [](std::vector<lab_species_row>& t) { t[51].value = 255; }, false,
         "row 51 (species 383): value 255, not 256 to 309"},
        {"no end row", [](std::vector<lab_species_row>& t) { t[52].species = 7; }, false,
         "STGVXLAB: no 52 rows of 6 bytes hold the keys 383, 385 ... 394 at byte 0, each once, then a row of key 0"},
        {"a species missing, another twice", [](std::vector<lab_species_row>& t) { t[0].species = t[1].species; },
         false, "STGVXLAB: no 52 rows of 6 bytes hold the keys 383, 385 ... 394 at byte 0, each once, then a row of key 0"},
        {"the table twice", [](std::vector<lab_species_row>&) {}, true,
         "STGVXLAB: the rows lie at 0x80082E00 and at 0x80083000"},
    };
    for (const row& c : rows) {
        std::vector<lab_species_row> t = table();
        c.change(t);
        program_run r = report(lab_disc(t, c.twice));
        // A bad table still lets the program end with status 0; the failure shows only in the
        // report's status text.
        EXPECT_EQ(r.exit_status, 0) << c.shows << ": the table is optional\n" << r.err;
        EXPECT_EQ(status_of(r.out, "status"), c.status) << c.shows;
        EXPECT_EQ(status_of(r.out, "owner"), "stgvxlab") << c.shows;
    }
}

TEST_F(LabDataImport, TheLabShowsTheImportedPicturesAndValues) {
    import_scope scope; // the import writes the lab's own table: the other tests get theirs back
    game_disc disc = lab_disc(table());
    // Ejecting and powering on come first, so that the import reads this disc into a fresh state.
    game_disc_eject();
    game_power_on();
    game_disc_insert(disc);
    game_data_import();
    const struct {
        int32_t species, picture, value;
    } cases[] = {
        {394, 0, 256},  // row 0
        {393, 7, 257},  // row 1
        {383, 45, 307}, // row 51: 357 % 52
        {3, 24, 304},   // row 48: 336 % 52
        {4, 0, 0},      // not a lab species
    };
    // Species 4 gives 0 from both look-ups. Picture 0 is also a real picture, that of species 394,
    // so only the value tells a missing species from a found one.
    for (const auto& c : cases) {
        EXPECT_EQ(lab_species_picture(c.species), c.picture) << c.species;
        EXPECT_EQ(lab_species_value(c.species), c.value) << c.species;
    }
}

}} // namespace
