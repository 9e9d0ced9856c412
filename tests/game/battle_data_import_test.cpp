// The battle's sprite table, image sets and effect table come from FIGHTSTG's file on the
// user's disc: found through the code of the functions that read them, checked by their counts,
// ends and known rows, and failing by name in the report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/import_scope.h"
#include "port/game_data.h"
#include "runtime/core/overlay.h"
#include "src/fightstg/fightstg_8008921C.h"
#include "support/game_data_report.h"
#include "support/game_disc.h"
#include "support/mips_assembler.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The tables lie 0x1000 apart, more than the longest one needs (148 sprite rows of 8 bytes are
// 0x4A0). 48 sectors are 0x18000 bytes, so the image runs to 0x8009ACB0 and holds the functions
// and the tables.
enum : uint32_t {
    SLOT = 0x80082CB0, // the tier-1 slot
    SPRITE_SET_NEW = 0x80089BE4,
    IMAGE_SET_OF = 0x80089978,
    EFFECT_NEW = 0x80089844,
    SPRITES = 0x8008C000,
    IMAGES = 0x8008D000,
    EFFECTS = 0x8008E000,
    SECTORS = 48,
};

// Lets the failure test check that damage to one table leaves the other two reported as ok.
const char* const battle_item_names[] = {"battle_sprite_table", "battle_image_sets", "battle_effect_table"};

// The tables of a synthetic FIGHTSTG: sprite row k (0 to 146) key k, image set k % 52, entry k
// of file 1949, then the end; image set k at (896, 256 + k); effect row k (0 to 83) key 39 + k,
// key 39 playing entry 26 of file 2061 on entry 0, the others entry k of file 2100, then the end.
struct battle_tables {
    std::vector<battle_sprite_row> sprites;
    std::vector<battle_image_set> images;
    std::vector<battle_effect_row> effects;
};

// A file word has the file number in its upper half and the entry in its lower half: entry 26 of
// file 2061 is 0x080D001A. The end rows count toward the table sizes, which is why both loops stop
// one row short of the row count.
battle_tables tables() {
    battle_tables t;
    for (int16_t k = 0; k < BATTLE_SPRITE_ROWS - 1; k++) t.sprites.push_back({k, (int16_t)(k % 52), 1949u << 16 | (uint32_t)k});
    t.sprites.push_back({BATTLE_SPRITE_END, 0, 0});
    for (int32_t k = 0; k < BATTLE_IMAGE_SETS; k++) t.images.push_back({1950u << 16 | (uint32_t)k, 1950u << 16, 896, 256 + k});
    // The row of key 39 is the one the import checks by its content, so it is written out and the
    // loop after it starts at k = 1, key 40.
    t.effects.push_back({39, 2061u << 16 | 26, 2061u << 16});
    for (int32_t k = 1; k < BATTLE_EFFECT_ROWS - 1; k++) t.effects.push_back({39 + k, 2100u << 16 | (uint32_t)k, 2100u << 16});
    t.effects.push_back({BATTLE_EFFECT_END, 0, 0});
    return t;
}

// Copies the rows as they lie in memory. This fits the planted code only while the structs have
// the sizes it scales by: 8, 16 and 12 bytes.
template <typename T>
std::vector<uint8_t> bytes_of(const std::vector<T>& rows) {
    std::vector<uint8_t> b(rows.size() * sizeof(T));
    std::memcpy(b.data(), rows.data(), b.size());
    return b;
}

// FIGHTSTG's slot image: the three functions read their tables by a scaled index, as compiled
// code does (the base from lui, the index shifted and added, the fields loaded from the sum).
game_disc_file fightstg_file(const battle_tables& t) {
    using namespace mips;
    // The shifts follow the row sizes: 3 for 8 bytes, 4 for 16, and for 12 bytes the index times
    // 3, then shifted by 2. The loads add a signed 16-bit offset, so 0x8008C000 is reached as
    // 0x80090000 less 0x4000. The second function gets to the image table through the set number
    // at offset 2 of a sprite row.
    const std::vector<console_bytes> plants = {
        {SPRITE_SET_NEW, bytes({sll(t0, a0, 3), lui(t1, hi(SPRITES)), addu(t0, t0, t1), lh(v0, lo(SPRITES), t0),
                                lh(v1, (int16_t)(lo(SPRITES) + 2), t0), jr(ra), nop()})},
        {IMAGE_SET_OF, bytes({sll(t0, a0, 3), lui(t1, hi(SPRITES)), addu(t0, t0, t1),
                              lh(v1, (int16_t)(lo(SPRITES) + 2), t0), sll(t2, v1, 4), lui(t3, hi(IMAGES)),
                              addu(t2, t2, t3), lw(v0, lo(IMAGES), t2), lw(a2, (int16_t)(lo(IMAGES) + 4), t2),
                              lw(a3, (int16_t)(lo(IMAGES) + 8), t2), lw(t4, (int16_t)(lo(IMAGES) + 12), t2), jr(ra),
                              nop()})},
        {EFFECT_NEW, bytes({sll(t0, a0, 1), addu(t0, t0, a0), sll(t0, t0, 2), lui(t1, hi(EFFECTS)), addu(t0, t0, t1),
                            lw(v0, lo(EFFECTS), t0), lw(v1, (int16_t)(lo(EFFECTS) + 4), t0),
                            lw(a1, (int16_t)(lo(EFFECTS) + 8), t0), jr(ra), nop()})},
        {SPRITES, bytes_of(t.sprites)},
        {IMAGES, bytes_of(t.images)},
        {EFFECTS, bytes_of(t.effects)},
    };
    // The id comes from the overlay's name, so battle_disc() can match it against the ids in its
    // own list.
    return {(int32_t)overlay_named("FIGHTSTG")->file_id, console_image_write(SLOT, SECTORS * 2048, plants)};
}

// Starts from a full list of overlay files and swaps in the one with FIGHTSTG's id, leaving the
// others as they were.
game_disc battle_disc(const battle_tables& t) {
    game_disc_recipe recipe;
    recipe.files = game_disc_overlay_files(1, 1);
    game_disc_file fightstg = fightstg_file(t);
    for (auto& f : recipe.files)
        if (f.id == fightstg.id) f = fightstg;
    return game_disc_build_bootable(recipe);
}

// Runs the game program itself on a made-up disc and reads the report it prints, except in the
// last test, which imports inside the test process.
class BattleDataImport : public ::testing::Test {
protected:
    // A new cache directory for each test keeps what one test's runs store there away from the
    // next.
    void SetUp() override { cache = "XDG_CACHE_HOME=" + make_scratch_dir(); }
    // Writes the disc out as plain files, whose arguments come first, and adds the switch that
    // prints the report to standard output for game_data_report to parse.
    program_run report(const battle_tables& t) {
        std::vector<std::string> args = game_disc_write_plain(battle_disc(t));
        args.push_back("--no-disc-check");
        args.push_back("--print-game-data");
        return run_program(QLM_GAME_BINARY, args, {cache});
    }
    std::string cache;
};

// The report's addresses must equal the planted ones, which appear in the image only as lui and
// load offsets in the three functions. The counts include the end rows, 147 + 1 and 84 + 1; the
// image sets have no end row, so theirs is 52.
TEST_F(BattleDataImport, TheThreeTablesAreFoundThroughTheirFunctionsCode) {
    program_run r = report(tables());
    ASSERT_EQ(r.exit_status, 0) << r.err << r.out.substr(0, 3000);
    game_data_report doc(r.out);
    const struct {
        const char* name;
        uint32_t address;
        double count;
    } places[] = {
        {"battle_sprite_table", SPRITES, 148},
        {"battle_image_sets", IMAGES, 52},
        {"battle_effect_table", EFFECTS, 85},
    };
    for (const auto& p : places) {
        char address[16];
        snprintf(address, sizeof address, "0x%08X", p.address);
        EXPECT_EQ(doc.text(p.name, "status"), "ok") << p.name;
        EXPECT_EQ(doc.text(p.name, "owner"), "fightstg") << p.name;
        EXPECT_EQ(doc.text(p.name, "address"), address) << p.name;
        EXPECT_EQ(doc.number(p.name, "count"), p.count) << p.name;
    }
}

// Each case damages one table and leaves the functions alone, so the table is still found and the
// failure can name its address. The status of the damaged item is the failure text itself, and the
// program still exits with 0.
TEST_F(BattleDataImport, ATableWithoutItsEndOrKnownRowFailsByName) {
    struct row {
        const char* shows;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*change)(battle_tables&);
        const char* item;
        const char* failure;
    };
    const row rows[] = {
        {"a sprite table without its end", [](battle_tables& t) { t.sprites.back().key = 147; },
         "battle_sprite_table", "FIGHTSTG: the table at 0x8008C000: row 147 is key 147, not the end -1"},
        {"a sprite table that ends early", [](battle_tables& t) { t.sprites[100].key = -1; }, "battle_sprite_table",
         "FIGHTSTG: the table at 0x8008C000: row 100 ends the table early"},
        {"key 39 playing file 2062", [](battle_tables& t) { t.effects[0].model = 2062u << 16 | 26; },
         "battle_effect_table", "FIGHTSTG: the table at 0x8008E000: key 39 plays 0x080E001A on 0x080D0000, not 0x080D001A on 0x080D0000"},
        {"key 39 on another base", [](battle_tables& t) { t.effects[0].base = 2061u << 16 | 1; }, "battle_effect_table",
         "FIGHTSTG: the table at 0x8008E000: key 39 plays 0x080D001A on 0x080D0001, not 0x080D001A on 0x080D0000"},
        {"no key 39", [](battle_tables& t) { t.effects[0].key = 400; }, "battle_effect_table", "FIGHTSTG: the table at 0x8008E000: no row of key 39"},
        {"an effect table without its end", [](battle_tables& t) { t.effects.back().key = 500; },
         "battle_effect_table", "FIGHTSTG: the table at 0x8008E000: row 84 is key 500, not the end 0"},
        {"an image set past video memory", [](battle_tables& t) { t.images[7].x = 1024; }, "battle_image_sets",
         "FIGHTSTG: the table at 0x8008D000: set 7 is at (1024, 263), outside video memory"},
    };
    for (const row& c : rows) {
        // Built anew for each case, so one case's damage does not carry into the next.
        battle_tables t = tables();
        c.change(t);
        program_run r = report(t);
        EXPECT_EQ(r.exit_status, 0) << c.shows << ": the tables are optional\n" << r.err;
        game_data_report doc(r.out);
        EXPECT_EQ(doc.text(c.item, "status"), c.failure) << c.shows;
        for (const char* name : battle_item_names) {
            if (std::string(name) == c.item) continue;
            EXPECT_EQ(doc.text(name, "status"), "ok") << c.shows << ": " << name;
        }
    }
}

// Compares the battle's arrays byte for byte with the planted rows, end rows included. The size is
// that of the battle's array, so the vectors must be at least as long.
TEST_F(BattleDataImport, TheImportedTablesAreTheBattlesOwn) {
    import_scope scope; // the import writes the battle's own tables: the other tests get theirs back
    battle_tables t = tables();
    game_disc disc = battle_disc(t);
    game_disc_eject();
    game_power_on();
    game_disc_insert(disc);
    // The import reads the inserted disc, so it has to come after the power on and the insertion.
    game_data_import();
    EXPECT_EQ(std::memcmp(battle_sprite_table, t.sprites.data(), sizeof battle_sprite_table), 0);
    EXPECT_EQ(std::memcmp(battle_image_sets, t.images.data(), sizeof battle_image_sets), 0);
    EXPECT_EQ(std::memcmp(battle_effect_table, t.effects.data(), sizeof battle_effect_table), 0);
}

}} // namespace
