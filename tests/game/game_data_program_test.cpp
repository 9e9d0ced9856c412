// The game's data from the user's disc as the program imports it: --print-game-data's report,
// the failures that end the start-up, the disc identified by its data, the imported data in
// the snapshot, the boot picture of the executable, and the check of an item the import cannot
// reach yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/stage_script_fixtures.h"
#include "port/game_data.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/json.h"
#include "runtime/core/overlay.h"
#include "runtime/core/sha.h"
#include "support/debug_client.h"
#include "support/disc_builder.h"
#include "support/game_data_report.h"
#include "support/game_disc.h"
#include "support/mips_assembler.h"
#include "support/screen_overlay_files.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The underlying type is fixed to uint32_t so console addresses such as 0x800A5DE0 take part in
// unsigned arithmetic. The two file numbers share the type, which is why they are cast to int32_t
// wherever they meet a recipe file's signed id.
enum : uint32_t {
    SLOT_TIER2 = 0x800A5DE0,
    WSTAG200_FILE = 466,
    FIELDSTG_FILE = 358,
    // The two slot sizes cap how much of an overlay's file the import keeps. A file of one or two
    // sectors (2048 or 4096 bytes) stays under either cap and is kept whole; the twelve sectors of
    // WSTAG200 are 24576 bytes and are cut to the tier-2 slot's 23072.
    TIER1_SLOT_BYTES = 166736,
    TIER2_SLOT_BYTES = 23072,
    // The words of heap_funcs' and pad_state's tables of functions in the executable.
    HEAP_FUNCS_SLOTS = 0x8004B5DC + 12,
    // Tests plant words at this base plus 4 times a slot's number, so slot 6 lies 24 bytes in. The
    // report gives the same table as 17 slots, 68 bytes.
    PAD_STATE_SLOTS = 0x8004B7D0 + 992,
};

// The expected digests come from bytes the test itself holds, through the same hash functions the
// program links. The buffer of 65 characters takes 64 hexadecimal digits and the terminator at
// which the conversion to std::string stops.
std::string sha256_of(const uint8_t* data, size_t size) {
    uint8_t sum[32];
    char hex[65];
    sha256_buffer(data, size, sum);
    sha256_hex(sum, hex);
    return hex;
}

// Hashes the raw image as it is written to disc, sector framing included, because that is what the
// program's disc line and its report give. 20 bytes of sum become 40 digits and a terminator.
std::string sha1_of(const std::vector<uint8_t>& bytes) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, bytes.data(), bytes.size());
    uint8_t sum[20];
    char hex[41];
    sha1_final(&ctx, sum);
    sha1_hex(sum, hex);
    return hex;
}

// A file that cannot be opened yields an empty string, not an error. The caller has to notice:
// boot_rectangles finds no picture in an empty dump, and the check on the number of pictures then
// fails.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The SHA-256 of size bytes of the executable's body from a console address.
std::string executable_digest(const game_disc& disc, uint32_t address, size_t size) {
    // The load address comes from the executable's own header, so the helper works for any size of
    // body a recipe asks for. A console address lies its distance from that load address past the
    // header: with a body loaded at 0x80010000, 0x80030002 is 0x20002 bytes into it.
    const uint32_t load = le32(disc.executable.data() + PSX_EXE_ADDRESS);
    // The subtraction is unsigned, so an address below the load address wraps to a huge offset,
    // which the bound check below catches instead of reading before the body.
    const size_t at = PSX_EXE_HEADER + (size_t)(address - load);
    EXPECT_LE(at + size, disc.executable.size()) << "0x" << std::hex << address;
    // EXPECT_LE records the failure but lets the function go on, so this return is what keeps the
    // hash from reading past the vector. The empty string it gives equals no digest.
    if (at + size > disc.executable.size()) return "";
    return sha256_of(disc.executable.data() + at, size);
}

// A manifest's entry of an item.
std::string manifest_pin(const std::string& name, uint32_t address, size_t size, const std::string& sha,
                         uint32_t stride = 0) {
    // The address is written as a string of hexadecimal digits, the form the manifest's reader
    // asks for, while size and stride are plain numbers.
    char line[320];
    snprintf(line, sizeof line, "{\"name\": \"%s\", \"address\": \"0x%08X\", \"size\": %zu, ", name.c_str(), address,
             size);
    std::string entry = line;
    // A stride of 0 leaves the key out altogether. Tests depend on the difference: an entry for a
    // table of values without this key is refused for the missing width, not for a width of 0.
    if (stride) entry += "\"stride\": " + std::to_string(stride) + ", ";
    return entry + "\"sha256\": \"" + sha + "\"}";
}

// Manifests written one after another into a scratch folder of their own, each under a new name.
class manifest_files {
public:
    // The path of a new manifest holding text; "" when it cannot be written.
    std::string write(const std::string& text) {
        // The counter goes up even when the write fails, so a path is not handed out twice by one
        // object. The program's messages quote the manifest's path, and a path of its own ties
        // each expected message to the row that wrote it.
        const std::string path = dir_ + "/manifest" + std::to_string(written_++) + ".json";
        return disc_write_file(path, text) ? path : "";
    }

private:
    // The folder is made when the object is constructed, so a test keeps one object for all its
    // manifests and the numbering stays unique within it.
    std::string dir_ = make_scratch_dir();
    int written_ = 0;
};

// Every overlay's file: tier-1 files of two sectors, tier-2 files of one, and WSTAG200's of
// twelve (its last sector runs 1,504 bytes past the slot: padding, not kept).
game_disc_recipe complete_recipe() {
    game_disc_recipe r;
    r.files = game_disc_overlay_files(2, 1);
    // Twelve sectors are the longest file the tier-2 slot takes: the 1,504 bytes left over are
    // less than a sector. Thirteen would leave 3,552 over, which the import refuses; a later test
    // relies on that limit.
    for (auto& f : r.files)
        if (f.id == (int32_t)WSTAG200_FILE) f = game_disc_numbered_file(f.id, 12);
    return r;
}

// Gives a pointer into the recipe's vector, so it holds only until files are added or removed. For
// an unknown id the test is marked as failed and the first file is returned, which lets callers
// dereference the result without a null check.
game_disc_file* file_of(game_disc_recipe& r, int32_t id) {
    for (auto& f : r.files)
        if (f.id == id) return &f;
    ADD_FAILURE() << "no file " << id;
    return &r.files[0];
}

// A little-endian word written into the executable's header or body on the built image.
void patch_executable(game_disc& disc, uint32_t offset, uint32_t word) {
    // The offset counts from the start of the header, so 0x1C is a header field and 2048 the first
    // byte of the body. It is split into a sector and a place among that sector's 2048 data bytes,
    // which begin 24 bytes into each raw sector. A word must not straddle two sectors, since its
    // four bytes are written side by side.
    size_t sector = disc.executable_lba + offset / 2048;
    // Only the image changes; disc.executable keeps the bytes as built. A digest taken through
    // executable_digest after such a patch would still describe the old bytes.
    uint8_t* at = disc.image.data() + sector * DISC_RAW_SECTOR + 24 + offset % 2048;
    for (int i = 0; i < 4; i++) at[i] = (uint8_t)(word >> (8 * i));
}

// The end of the start-up's fatal line: the other required items the report gives as failed, counted.
std::string more_failed(const game_data_report& doc, const std::string& first) {
    // The count is taken from the report of the same disc, so the expected fatal line follows the
    // import's own results instead of a number fixed in each test. With two required items failed
    // and one of them named by first, the result speaks of 1 more.
    const json_node* items = port_json_get(doc.root, "items");
    int failed = 0;
    for (size_t i = 0; items && i < items->count; i++) {
        const json_node* item = &items->children[i];
        const json_node* required = port_json_get(item, "required");
        // Optional items are left out because they do not end the start-up, and the item the fatal
        // line already names is left out so it is not counted twice. The condition adds 1 or 0.
        failed += required && required->boolean && text_of(item, "status") != "ok" && text_of(item, "name") != first;
    }
    // With nothing else failed the text is empty, so the expected line ends right after the first
    // item's failure.
    return failed ? "; " + std::to_string(failed) + " more required item(s) failed (--trace or --print-game-data names them)"
                  : "";
}

// The arguments are taken by value, so a caller can keep one base list, such as the disc's, and
// extend it differently for a report and for a start-up without the options of one run leaking
// into the next.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Each test gets a cache folder of its own through XDG_CACHE_HOME, so nothing the program
// remembers about an image passes from one test to another or comes from the user's own cache.
// Runs within one test share the folder, which the test of the disc's stamp needs for its second
// run.
class GameData : public ::testing::Test {
protected:
    void SetUp() override { cache = "XDG_CACHE_HOME=" + make_scratch_dir(); }
    // Runs the game's binary as a separate process and gives back its exit status, standard output
    // and standard error. The environment list is a copy, so adding the cache to it does not alter
    // the caller's.
    program_run run(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        env.push_back(cache);
        return run_program(QLM_GAME_BINARY, args, env);
    }
    std::string cache;
};

// Builds a disc whose content the test knows in full, then holds the report against it: the disc's
// own digest, the tables in the executable, the screen overlays' tables, the optional items that
// cannot be found, and finally every overlay file of the recipe.
TEST_F(GameData, TheReportNamesEveryItemWithTheDigestOfItsBytes) {
    game_disc_recipe recipe = complete_recipe();
    game_disc disc = game_disc_build_bootable(recipe);
    std::string image;
    std::vector<std::string> args = game_disc_write_plain(disc, &image);
    // The check is off because a build configured with a digest would refuse this synthetic image
    // before any report. The report must still hash the image and say whether it would have been
    // accepted.
    program_run r = run(with(args, {"--no-disc-check", "--print-game-data"}));
    ASSERT_EQ(r.exit_status, 0) << r.err << r.out.substr(0, 3000);
    game_data_report doc(r.out);
    const json_node* d = port_json_get(doc.root, "disc");
    EXPECT_EQ(text_of(d, "sha1"), sha1_of(disc.image)) << "the image's digest, hashed though unchecked";
    EXPECT_EQ(number_of(d, "size"), (double)disc.image.size());
    const json_node* accepted = port_json_get(d, "accepted");
    ASSERT_NE(accepted, nullptr);
    // Both kinds of build are covered. With a digest configured, the synthetic image is not the
    // accepted one; without it the image is accepted, since all the required data is found on it.
    EXPECT_EQ(accepted->boolean, accepted_disc.sha1[0] ? 0 : 1) << "without a digest, identified by its data";
    // The reason beside it in the words of the log's disc line.
    EXPECT_EQ(text_of(d, "reason"), accepted_disc.sha1[0] ? "not the accepted disc: SHA-1 " + sha1_of(disc.image) +
                                                                ", expected " + accepted_disc.sha1 + " (" +
                                                                accepted_disc.label + ")"
                                                          : "no accepted digest in this build: identified by its data");
    EXPECT_NE(r.err.find(accepted_disc.sha1[0] ? "(not the accepted disc)\n"
                                                : "(no accepted digest in this build: identified by its data)\n"),
              std::string::npos)
        << r.err;

    // The body starts behind the 2048-byte header and is loaded at 0x80010000, so an item's bytes
    // lie at its address less that. The table at 0x80044F6C is thus 0x34F6C bytes into the body.
    const uint8_t* body = disc.executable.data() + 2048;
    // Sizes are in bytes, counts in entries as the report gives them. For filetable_lba 2382
    // entries of 4 bytes make 9528, which ends exactly where filetable_sectors begins, at
    // 0x800474A4. The count does not follow from the size everywhere: the price tables report 256
    // entries beside a size that is just the room up to the next table.
    struct {
        const char* name;
        uint32_t address, size, count;
    } exe_items[] = {
        {"executable", 0x80010000, 0x50000, 1},
        {"filetable_lba", 0x80044F6C, 9528, 2382},
        {"filetable_sectors", 0x800474A4, 4764, 2382},
        {"pad_random_table", GAME_DISC_RANDOM_TABLE, 8192, 4096},
        {"gamestate_data.funcs", GAME_DISC_GAMESTATE_SLOTS, 96, 24},
        {"message_code_lengths", GAME_DISC_MESSAGE_CODE_LENGTHS, 40, 10},
        {"gamestate_starter_list", GAME_DISC_STARTER_LIST, 160, 40},
        {"gamestate_equipment_sets", GAME_DISC_EQUIPMENT_SETS, 64, 8},
        {"gamestate_set_bonuses", GAME_DISC_SET_BONUSES, 96, 8},
        {"pad_state.funcs", PAD_STATE_SLOTS, 68, 17},
        {"records_state", 0x80042B1C, 84, 1}, // the encounter record's data before its slot
        {"records_get_vexling_func", 0x8005CCA0, 4, 1},
        {"gamestate_conditions", GAME_DISC_CONDITIONS, 765, 255},
        {"gamestate_mode_ranges", GAME_DISC_MODE_RANGES, 512, 256},
        {"gamestate_prices_a", GAME_DISC_PRICES_A, 64, 256},  // room up to B's table
        {"gamestate_prices_b", GAME_DISC_PRICES_B, 64, 256},  // 32 halfwords up to C's
        {"gamestate_prices_c", GAME_DISC_PRICES_C, 128, 256}, // 32 words up to the thresholds
        {"gamestate_strength_thresholds", GAME_DISC_STRENGTH, 1024, 512},
        {"gamestate_party_rows", GAME_DISC_PARTY_ROWS, 9, 3},
        {"fieldscreen_inns", GAME_DISC_INNS, 176, 22},
        {"overlay_stage_files", GAME_DISC_STAGE_FILES, 96, 24},
        {"message_glyph_sets", GAME_DISC_GLYPH_SETS, 96, 4},
        {"glyph_map_main", GAME_DISC_GLYPH_MAP_MAIN, 940, 235},
        {"glyph_map_ext", GAME_DISC_GLYPH_MAP_EXT, 464, 116},
        {"message_cursor_frames", GAME_DISC_CURSOR_FRAMES, 20, 5},
        {"records_species", GAME_DISC_SPECIES, 52 * 88, 52},
        {"records_items", GAME_DISC_ITEMS, 402 * 12, 402},
        {"records_categories", GAME_DISC_CATEGORIES, 20, 5},
        {"records_icons", GAME_DISC_ICONS, 256, 256},
        {"sound_bank_table", GAME_DISC_BANK_TABLE, 288, 72},
        {"records_techniques", 0x80042BDC, 7974, 443},
        {"font_glyphs_9_ext", 0x80050D20, 114 * 11, 114},
        {"message_dialog_layouts", 0x8004DCF4, 128, 4},
    };
    // An item found at its place with its size (null when it is not reported).
    auto found_at = [&](const char* name, uint32_t at, double size) {
        // Returns null for an item that is not reported and leaves the hard stop to the caller:
        // gtest's ASSERT macros return from the function they stand in, so they cannot be used in
        // a lambda that returns a value.
        const json_node* item = doc.item(name);
        if (!item) return item;
        char address[16];
        // The report writes addresses as eight upper-case hexadecimal digits after 0x, and the
        // comparison is between texts, so the format has to match to the letter.
        snprintf(address, sizeof address, "0x%08X", at);
        EXPECT_EQ(text_of(item, "status"), "ok") << name;
        EXPECT_EQ(text_of(item, "address"), address) << name;
        EXPECT_EQ(number_of(item, "size"), size) << name;
        return item;
    };
    // Beyond place and size, these items are compared by digest with the bytes the builder put in
    // the executable, so a table found at the right address but read from the wrong offset would
    // still fail.
    for (const auto& e : exe_items) {
        const json_node* item = found_at(e.name, e.address, e.size);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(number_of(item, "count"), e.count) << e.name;
        EXPECT_EQ(text_of(item, "sha256"), sha256_of(body + (e.address - 0x80010000), e.size)) << e.name;
    }
    // The body is 0x50000 bytes long and ends at 0x80060000, well before 0x800A5DE0, so no picture
    // can be there. This also shows that an optional item may fail while the report exits with 0.
    EXPECT_EQ(text_of(doc.item("boot_picture"), "status"), "no whole TIM image at 0x800A5DE0 in the executable")
        << "optional: the run still passes";
    // Two sectors are 0x1000 bytes, so an overlay loaded at 0x80082CB0 ends at 0x80083CB0. The
    // function that leads to this table lies beyond that, and the search stops there with the
    // range it had.
    EXPECT_EQ(text_of(doc.item("stcrddek_keyboard_grids"), "status"),
              "STCRDDEK: the function 0x800884E8: the code at 0x800884E8 is outside the executable "
              "(0x80082CB0..0x80083CB0)")
        << "optional: the deck editor's keyboard grids lie past the end of its two-sector file";
    // The screen overlays' tables, each found where its synthetic image holds it.
    const struct {
        const char* name;
        const char* owner;
        uint32_t address, size;
    } screen_items[] = {
        {"title_backdrop_scripts", "stqltitl", SCREEN_DISC_TITLE_SCRIPTS, 32},
        {"save_map_area_table", "stgmcard", SCREEN_DISC_CARD_MAP_AREAS, 960},
        {"save_icon_frames", "stgmcard", SCREEN_DISC_CARD_ICON, 416},
        {"status_page_table", "ststatus", SCREEN_DISC_STATUS_PAGES, 56},
        {"status_map_area_table", "ststatus", SCREEN_DISC_STATUS_AREAS, 47 * 12},
        {"status_map_area_of_map", "ststatus", SCREEN_DISC_STATUS_AREA_OF_MAP, 240},
        {"status_map_marker_lists", "ststatus", SCREEN_DISC_STATUS_MARKER_LISTS, 40},
        {"status_map_marker_positions", "ststatus", SCREEN_DISC_STATUS_MARKER_PLACES, 23 * 8},
        {"soundtst_sound_ids", "soundtst", SCREEN_DISC_SOUND_LISTS, 71 * 4},
        {"fight_report_rewards", "stfgtrep", SCREEN_DISC_REPORT_REWARDS, 335 * 12},
        {"skill_rules", "stfgtrep", SCREEN_DISC_REPORT_RULES, 8 * 44 * 16},
    };
    // For these tables place, size and owner are compared, the owner being the overlay whose image
    // holds the table. Their content is tested on its own by damaging it in a later test.
    for (const auto& e : screen_items) {
        const json_node* item = found_at(e.name, e.address, e.size);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(text_of(item, "owner"), e.owner) << e.name;
    }
    EXPECT_EQ(text_of(doc.item("lab_species_table"), "status"),
              "STGVXLAB: no 52 rows of 6 bytes hold the keys 383, 385 ... 394 at byte 0, each once, then a row of key 0")
        << "optional: the lab's overlay file holds no species table";
    EXPECT_EQ(text_of(doc.item("lab_species_table"), "owner"), "stgvxlab");
    const std::pair<const char*, const char*> battle_tables[] = {
        {"battle_sprite_table", "0x80089BE4"}, {"battle_image_sets", "0x80089978"}, {"battle_effect_table", "0x80089844"}};
    // All three functions lie above 0x80083CB0, so each fails in the same words with its own
    // address filled in. The item must still name its owner, though nothing of it was found.
    for (const auto& [name, function] : battle_tables) {
        EXPECT_EQ(text_of(doc.item(name), "status"), std::string("FIGHTSTG: the function ") + function +
                                                         ": the code at " + function +
                                                         " is outside the executable (0x80082CB0..0x80083CB0)")
            << "optional: " << name << "'s function lies past the end of FIGHTSTG's two-sector file";
        EXPECT_EQ(text_of(doc.item(name), "owner"), "fightstg") << name;
    }
    EXPECT_EQ(text_of(doc.item("card_shop_packs"), "status"),
              "STCRDSHP: the function 0x800844B8: the code at 0x800844B8 is outside the executable "
              "(0x80082CB0..0x80083CB0)")
        << "optional: the card shop's pack list lies past the end of its two-sector file";
    EXPECT_EQ(text_of(doc.item("card_shop_packs"), "owner"), "stcrdshp");

    // Counts the overlays matched, so that the comparison with 314 below also notices a recipe
    // that lost files: the loop alone would pass with fewer.
    int overlays = 0;
    const json_node* items = port_json_get(doc.root, "items");
    ASSERT_NE(items, nullptr);
    for (const auto& f : recipe.files) {
        const json_node* item = nullptr;
        // Overlay items are matched by their locator, the text "file" and the file's number,
        // because the recipe knows its files by number and not by the names the report uses.
        for (size_t i = 0; i < items->count; i++)
            if (text_of(&items->children[i], "locator") == "file " + std::to_string(f.id)) item = &items->children[i];
        ASSERT_NE(item, nullptr) << "file " << f.id;
        // The report's own address tells which of the two slots an overlay is loaded into:
        // 0x800A5DE0 is the tier-2 slot, and whatever lies elsewhere is measured against the
        // tier-1 slot.
        size_t slot = text_of(item, "address") == "0x800A5DE0" ? TIER2_SLOT_BYTES : TIER1_SLOT_BYTES;
        // The digest covers only what fits the slot, so the expected one is taken over the same
        // shortened length. For WSTAG200 that is min(24576, 23072) = 23072 bytes.
        size_t kept = std::min(f.data.size(), slot);
        EXPECT_EQ(text_of(item, "status"), "ok") << f.id;
        EXPECT_EQ(number_of(item, "size"), (double)kept) << f.id;
        EXPECT_EQ(text_of(item, "sha256"), sha256_of(f.data.data(), kept)) << f.id;
        overlays++;
    }
    EXPECT_EQ(overlays, 314);
    // The 314 overlays, the field's 22 tables and the 71 other items listed in the message add up
    // to 407. Adding an item to the import changes this number here and in the test of failed
    // items, which expects the same total.
    EXPECT_EQ(items->count, 407u) << "the executable, the encounter record's data, thirty-three tables, seventeen "
                                     "module records' slots, the boot "
                                     "picture, the deck editor's keyboard grids, the title's backdrop scripts, the "
                                     "memory-card screen's map areas and icon, the status screen's page table, the region "
                                     "map's four tables, the "
                                     "sound test's ids, the vibration test's labels, the battle report's rewards and "
                                     "skill rules, the lab's "
                                     "species table, the battle's sprite table, image sets and effect table, the "
                                     "card shop's packs, the overlays and the field's twenty-two tables";
    EXPECT_EQ(number_of(doc.item("WSTAG200"), "size"), TIER2_SLOT_BYTES) << "the padding past the slot is not kept";
    EXPECT_EQ(text_of(doc.item("FIELDSTG"), "owner"), "fieldstg");
    // The report describes each item by address, size and digest; no key that would carry the
    // bytes themselves may appear in it.
    EXPECT_EQ(r.out.find("\"data\""), std::string::npos);
}

// Each row breaks one thing on an otherwise complete disc and says which item must fail and in
// what words. The same disc is then run twice: as a report, which has to list every item in spite
// of the failure, and as a start-up, which has to end in a single fatal line.
TEST_F(GameData, AFailedItemEndsTheStartUpAndFailsTheReport) {
    struct row {
        const char* shows;
        // A change alters the recipe before the disc is built, so the builder lays out the changed
        // content. It may be null. As a plain function pointer it takes only lambdas without
        // captures, which is why the values in the rows are written out as constants.
        void (*change)(game_disc_recipe&);
        // A damage is applied to the finished image, for faults the builder would not produce
        // itself, such as a wrong header word. It may be null as well.
        void (*damage)(game_disc&);
        std::string item, failure;
    };
    const row rows[] = {
        {"no SYSTEM.CNF", [](game_disc_recipe& r) { r.with_system_cnf = false; }, nullptr, "executable",
         "no SYSTEM.CNF on the disc"},
        {"no BOOT line", [](game_disc_recipe& r) { r.system_cnf = "TCB = 4\r\nSTACK = 801FFFF0\r\n"; }, nullptr,
         "executable", "SYSTEM.CNF has no BOOT line naming a file"},
        {"BOOT names a missing file, without a version",
         [](game_disc_recipe& r) { r.system_cnf = "BOOT=cdrom:\\MISSING.EXE\r\n"; }, nullptr, "executable",
         "SYSTEM.CNF's BOOT line names \\MISSING.EXE;1, which is not on the disc"},
        {"not a PS-X EXE", nullptr, [](game_disc& d) { patch_executable(d, 0, 0x4B4F4F42); }, "executable",
         "\\TEST.EXE;1 is not a PS-X EXE (no \"PS-X EXE\" at its start)"},
        {"size field past the file", nullptr, [](game_disc& d) { patch_executable(d, 0x1C, 0x50800); }, "executable",
         "\\TEST.EXE;1: its size field (329728 bytes) runs past the file (327680 bytes after the header)"},
        {"an executable short of the file table",
         [](game_disc_recipe& r) {
             // The shortened body ends at 0x80010000 + 0x36000 = 0x80046000, inside the first file
             // table, which runs from 0x80044F6C to 0x800474A4. The recipe leaves out the tables
             // that would otherwise be planted in the executable.
             r.exe_size = 0x36000;
             r.with_file_table = false;
             r.with_executable_tables = false;
         },
         nullptr, "filetable_lba", "0x80044F6C..0x800474A4 is not in the executable (0x80010000..0x80046000)"},
        {"an overlay without a first sector",
         [](game_disc_recipe& r) { r.table_overrides.push_back({(int32_t)WSTAG200_FILE, 0, 1}); }, nullptr, "WSTAG200",
         "file 466 has no first sector in the disc file table"},
        {"a tier-2 file of 13 sectors",
         [](game_disc_recipe& r) { *file_of(r, WSTAG200_FILE) = game_disc_numbered_file(WSTAG200_FILE, 13); }, nullptr,
         "WSTAG200", "file 466 of 13 sectors (26624 bytes) is longer than its slot (23072 bytes) by a whole sector or more"},
        {"sectors past the image's end",
         [](game_disc_recipe& r) { r.table_overrides.push_back({(int32_t)FIELDSTG_FILE, 90000, 2}); }, nullptr,
         "FIELDSTG", "file 358: its sectors 90000 to 90001 cannot be read"},
        {"a repeated random value", [](game_disc_recipe& r) { r.random_table[100] = r.random_table[200]; }, nullptr,
         "pad_random_table", "the table at 0x80030000: value 1645 occurs twice"},
        {"pad_random_next jumping through a register, its table never read",
         [](game_disc_recipe& r) {
             using namespace mips;
             // The function loads a word through its argument and jumps to it, so where it goes
             // cannot be read from the code and no table is reached. A MIPS processor executes the
             // instruction after a jump before the jump takes effect, hence the nop that closes
             // it.
             r.exe_plants.push_back({GAME_DISC_RANDOM_NEXT_CODE, bytes({lw(t0, 0, a0), jr(t0), nop()})});
         },
         nullptr, "pad_random_table", "the function 0x80020040 and its calls use no table of this form"},
        {"a gamestate_data slot of no function",
         [](game_disc_recipe& r) { r.exe_plants.push_back({GAME_DISC_GAMESTATE_SLOTS + 8, mips::bytes({0x80010002})}); },
         nullptr, "gamestate_data.funcs", "slot 2: 0x80010002 is no function of the executable"},
        {"two gamestate_data slots of one address",
         [](game_disc_recipe& r) {
             // Slot 9 is given the place of slot 4, so both hold 0x80025000 + 0x40 * 4 =
             // 0x80025100, while the other slots keep addresses 0x40 bytes apart and stay
             // distinct.
             for (uint32_t i = 0; i < 24; i++) r.gamestate_slots.push_back(0x80025000 + 0x40 * (i == 9 ? 4 : i));
         },
         nullptr, "gamestate_data.funcs", "slots 4 and 9 both hold 0x80025100"},
        {"a pad_state slot of no function",
         [](game_disc_recipe& r) { r.exe_plants.push_back({PAD_STATE_SLOTS + 4 * 6, mips::bytes({0x8001234A})}); },
         nullptr, "pad_state.funcs", "slot 6: 0x8001234A is no function of the executable"},
        {"heap_funcs' slot 9 holding slot 3's address",
         [](game_disc_recipe& r) {
             // Both slots receive the same address in the body, so each is a plausible function on
             // its own and it is the repetition within the table that must be reported, lower slot
             // first.
             r.exe_plants.push_back({HEAP_FUNCS_SLOTS + 4 * 3, mips::bytes({0x80021000})});
             r.exe_plants.push_back({HEAP_FUNCS_SLOTS + 4 * 9, mips::bytes({0x80021000})});
         },
         nullptr, "heap_funcs", "slots 3 and 9 both hold 0x80021000"},
        {"a condition testing the money against A's value past its room",
         [](game_disc_recipe& r) { r.conditions = game_disc_conditions({0, 0x20, 16}); }, nullptr, "gamestate_prices_a",
         "the table at 0x80039B00: a condition reads value 16, past the table's room of 16"},
        {"gamestate_flag_test subtracting the money given",
         [](game_disc_recipe& r) { r.money_given_by_subtract = true; }, nullptr, "gamestate_prices_b",
         "the function 0x80020200 and its calls read no table of values as this one is read"},
        {"gamestate_flag_test adding the money taken",
         [](game_disc_recipe& r) {
             // Replaces the thirtieth instruction of the planted function by an addition. The code
             // then reads the tables at 0x80039B40 and 0x80039B80 in the same way, and with two
             // places that pass, the import must refuse to choose.
             r.exe_plants.push_back({GAME_DISC_FLAG_TEST_CODE + 4 * 29, mips::bytes({mips::addu(mips::s0, mips::s0, mips::s3)})});
         },
         nullptr, "gamestate_prices_b",
         "the function 0x80020200 and its calls use 2 places that pass as this table: 0x80039B40, 0x80039B80"},
        {"gamestate_flag_test loading the strength thresholds without comparing them",
         [](game_disc_recipe& r) { r.exe_plants.push_back({GAME_DISC_FLAG_TEST_CODE + 4 * 37, mips::bytes({mips::nop()})}); },
         nullptr, "gamestate_strength_thresholds",
         "the function 0x80020200 and its calls read no table of values as this one is read"},
        {"a condition table without its end",
         [](game_disc_recipe& r) { r.conditions = std::vector<uint8_t>(765, 1); }, nullptr, "gamestate_conditions",
         "the table at 0x80039600: no end (an id of 0xFF) in 255 records"},
        {"a condition record of no kind",
         [](game_disc_recipe& r) { r.conditions = game_disc_conditions({4, 0x60, 0}); }, nullptr, "gamestate_conditions",
         "the table at 0x80039600: record 0 (id 4): op 0x60 is of no kind"},
        {"a game-mode range whose low mode is above its high one",
         [](game_disc_recipe& r) { r.mode_ranges = {0, 10, 11, 20, 30, 21}; }, nullptr, "gamestate_mode_ranges",
         "the table at 0x80039A00: range 2 runs from 30 down to 21"},
        {"species whose first id is 382", [](game_disc_recipe& r) { r.species[0] = 382 & 0xFF; }, nullptr,
         "records_species", "the table at 0x80033000: record 0 has id 382, not 383"},
        {"records_get_vexling reading no table",
         [](game_disc_recipe& r) {
             // The function is cut down to an immediate return, the nop filling the jump's delay
             // slot, so no table can be reached from it.
             r.exe_plants.push_back({GAME_DISC_GET_VEXLING_CODE, mips::bytes({mips::jr(mips::ra), mips::nop()})});
         },
         nullptr, "records_species",
         "the function 0x80020080 and its calls use no table of this form"},
        {"records_item indexing only an area of zeros",
         [](game_disc_recipe& r) {
             using namespace mips;
             // The code forms 3 times the id, shifts it left by 2 to get 12 times the id, and adds
             // 0x80040000; the last addition sits in the delay slot of the return and is still
             // executed. It therefore has the form of an item lookup with 12-byte records, but
             // points at zeros, which must not pass as the table.
             r.exe_plants.push_back({GAME_DISC_RECORDS_ITEM_CODE, bytes({sll(v0, a0, 1), addu(v0, v0, a0), sll(v0, v0, 2),
                                                                         lui(v1, 0x8004), jr(ra), addu(v0, v0, v1)})});
         },
         nullptr, "records_items",
         "the function 0x800200C0 and its calls use no table of this form"},
        {"records_item indexing no table",
         [](game_disc_recipe& r) {
             // The same failure text as for the area of zeros: a lookup that indexes nothing and
             // one that indexes something implausible both leave no candidate.
             r.exe_plants.push_back({GAME_DISC_RECORDS_ITEM_CODE, mips::bytes({mips::jr(mips::ra), mips::nop()})});
         },
         nullptr, "records_items",
         "the function 0x800200C0 and its calls use no table of this form"},
        {"two plausible item strides",
         [](game_disc_recipe& r) {
             using namespace mips;
             // The same items 16 bytes apart at 0x8003A000, and a lookup that indexes both tables.
             std::vector<uint8_t> wide(402 * 16);
             // Copies every 12-byte item to the start of a 16-byte step and leaves the other 4
             // bytes zero. The wide table therefore holds the same valid records, so neither copy
             // can be ruled out by content.
             for (size_t n = 0; n < 402; n++) std::copy_n(r.items.begin() + (ptrdiff_t)(n * 12), 12, wide.begin() + (ptrdiff_t)(n * 16));
             r.exe_plants.push_back({0x8003A000, wide});
             // The first half computes 12 * id + 0x800341F4, the second 16 * id + 0x80039FF0. For
             // id 1 these are 0x80034200 and 0x8003A000, the first records of the two tables,
             // which are the two places the failure names.
             r.exe_plants.push_back({GAME_DISC_RECORDS_ITEM_CODE,
                                     bytes({sll(v0, a0, 1), addu(v0, v0, a0), sll(v0, v0, 2), lui(v1, 0x8003),
                                            addiu(v1, v1, 0x41F4), addu(t0, v0, v1), sll(v0, a0, 4), lui(v1, 0x8004),
                                            addiu(v1, v1, -0x6010), addu(t1, v0, v1), jr(ra), nop()})});
         },
         nullptr, "records_items",
         "the function 0x800200C0 and its calls use 2 places that pass as this table: 0x80034200, 0x8003A000"},
        {"an item pointing between two equipment records",
         [](game_disc_recipe& r) { r.items[12 * 5] = 0x64; }, // item 6: record 6 + 4 bytes
         nullptr, "records_items",
         "the table at 0x80034200: equipment records 4 bytes apart: not 14 to 64 bytes"},
        {"equipment data spread wider than its room",
         [](game_disc_recipe& r) {
             // Writes 0x8005FFF0 as the little-endian word at the start of item 3, where items
             // point to their equipment data. That stretches the span to 10752 records of 16
             // bytes, 172032 bytes in all, against a limit of 25728, which is 402 records of the
             // largest size, 64 bytes.
             for (int i = 0; i < 4; i++) r.items[12 * 2 + i] = (uint8_t)(0x8005FFF0u >> (8 * i)); // item 3
         },
         nullptr, "records_items",
         "the table at 0x80034200: the equipment data spans 10752 records of 16 bytes, more than 25728 bytes"},
        {"an icon code outside the icons", [](game_disc_recipe& r) { r.icons[7] = 0x64; }, nullptr, "records_icons",
         "the function 0x80020180 and its calls use 2 places, none of them this table: 0x80039300: type 7: code 0x64 "
         "is no icon (0x4A to 0x63)"},
        {"the starter list naming card 317", [](game_disc_recipe& r) { r.starter_list[3] = 317; }, nullptr,
         "gamestate_starter_list", "the table at 0x80039000: id 317 at 3 is no card (0 to 316)"},
        {"an equipment set naming item 403", [](game_disc_recipe& r) { r.equipment_sets[4 * 5 + 2] = 403; }, nullptr,
         "gamestate_equipment_sets", "the table at 0x80039100: creature 5, place 2: 403 is no item id"},
        {"message_module pointing outside the executable",
         [](game_disc_recipe& r) { r.exe_plants.push_back({GAME_DISC_MESSAGE_MODULE, mips::bytes({0x80300000})}); },
         nullptr, "message_glyph_sets", "the pointer 0x80300000 at 0x8004DE00 points outside every image"},
        {"glyph set 2 of line height 12", [](game_disc_recipe& r) { r.glyph_sets[2 * 24 + 1] = 12; }, nullptr,
         "message_glyph_sets", "set 2: line height 12, not 11"},
        {"glyph set 3 pointing at the 11-pixel font",
         [](game_disc_recipe& r) {
             // A glyph set takes 24 bytes and holds a pointer to its glyphs at +4. Here set 3's
             // pointer is set to an address in another font, which must be refused for the set it
             // stands in although the address itself lies in the executable.
             for (int i = 0; i < 4; i++) r.glyph_sets[3 * 24 + 4 + (size_t)i] = (uint8_t)(0x8004F470u >> (8 * i));
         },
         nullptr,
         "message_glyph_sets", "glyph set 3: record 0: the pointer 0x8004F470 at +4 points into no font_glyphs_9 record"},
        {"glyph set 1 pointing five glyphs into its font",
         [](game_disc_recipe& r) {
             // 0x8004E5DB is 55 bytes past the font's start at 0x8004E5A4. The address lies within
             // the right font and on a glyph's boundary, so only the demand that a set point at
             // the font's very first glyph can refuse it.
             for (int i = 0; i < 4; i++) r.glyph_sets[24 + 4 + (size_t)i] = (uint8_t)(0x8004E5DBu >> (8 * i));
         },
         nullptr, "message_glyph_sets",
         "glyph set 1: its table at 0x8004E5DB is not the start of font_glyphs_14 at 0x8004E5A4"},
        {"glyph set 2's extension pointing one glyph into its table",
         [](game_disc_recipe& r) {
             // The pointer at +8 leads to the set's extension glyphs. It is moved 11 bytes, one
             // glyph, from 0x8004FE54 to 0x8004FE5F: the smallest step that still lands on a
             // glyph.
             for (int i = 0; i < 4; i++) r.glyph_sets[2 * 24 + 8 + (size_t)i] = (uint8_t)(0x8004FE5Fu >> (8 * i));
         },
         nullptr, "message_glyph_sets",
         "glyph set 2: its table at 0x8004FE5F is not the start of font_glyphs_11_ext at 0x8004FE54"},
        {"glyph set 3 with maps of its own",
         [](game_disc_recipe& r) { r.glyph_sets[3 * 24 + 16] = 0x04; }, nullptr, "message_glyph_sets",
         "set 3's map at 0x80032604 is not set 1's at 0x80032600"},
        {"the extension map ended early",
         [](game_disc_recipe& r) { r.glyph_map_ext[4 * 50] = r.glyph_map_ext[4 * 50 + 1] = 0xFF; }, nullptr,
         "glyph_map_ext", "record 50 is the end mark, before record 115"},
        {"the main map without its end mark", [](game_disc_recipe& r) { r.glyph_map_main[4 * 234] = 0xFE; }, nullptr,
         "glyph_map_main", "record 234 is no end mark"},
        {"a category list with no 0 in the image",
         [](game_disc_recipe& r) {
             // List 4's pointer is the word at +16 of the table. It is aimed at the last four
             // bytes of a body that ends at 0x80060000, so the search for the closing 0 runs into
             // the end of the image.
             r.exe_plants.push_back({GAME_DISC_CATEGORIES + 16, mips::bytes({0x8005FFFC})});
             // The four bytes are the halfwords 1 and 2, both plausible item ids, so the list
             // fails for its missing end and not for a bad id.
             r.exe_plants.push_back({0x8005FFFC, {1, 0, 2, 0}});
         },
         nullptr, "records_categories",
         "the table at 0x80037000: list 4 at 0x8005FFFC has no end (0) in the executable"},
        {"bank 1's head file 372", [](game_disc_recipe& r) { r.banks[0][1] = 372; }, nullptr, "sound_bank_table",
         "the table at 0x80038000: bank 1: body file 384, head file 372, entries 0x01730000 0x01800000 0x01730001 0x01730002 0x00000000: not body "
         "384 and head 371 with its SEPs at entries 1 and 2"},
        {"an overlay of no sectors",
         [](game_disc_recipe& r) { r.table_overrides.push_back({(int32_t)WSTAG200_FILE, 100, 0}); }, nullptr, "WSTAG200",
         "file 466 has no sectors in the disc file table"},
        {"a pad_state slot holding heap_funcs' slot 3",
         [](game_disc_recipe& r) {
             // The same address goes into a slot of heap_funcs and a slot of pad_state. Neither
             // table repeats an address within itself, so the failure can come only from comparing
             // one module's slots with another's.
             r.exe_plants.push_back({HEAP_FUNCS_SLOTS + 4 * 3, mips::bytes({0x80021000})});
             r.exe_plants.push_back({PAD_STATE_SLOTS + 4 * 6, mips::bytes({0x80021000})});
         },
         nullptr, "pad_state.funcs", "slot 6 holds 0x80021000, which heap_funcs's slot 3 holds too"},
        {"two species of one id",
         [](game_disc_recipe& r) {
             // Records are 88 bytes apart with the id in their first two bytes, low byte first.
             // 383 is 0x17F, so both bytes are written to give record 5 the id that record 0 has.
             r.species[88 * 5] = 383 & 0xFF;
             r.species[88 * 5 + 1] = 383 >> 8;
         },
         nullptr, "records_species", "the table at 0x80033000: records 0 and 5 both have id 383"},
        {"a set bonus past 999", [](game_disc_recipe& r) { r.set_bonuses[6 * 3 + 2] = 1000; }, nullptr,
         "gamestate_set_bonuses", "the table at 0x80039200: creature 3, bonus 2: 1000, not -999 to 999"},
        {"a starter list of zeros", [](game_disc_recipe& r) { r.starter_list.assign(40, 0); }, nullptr,
         "gamestate_starter_list", "the table at 0x80039000: every id is 0"},
        {"equipment sets of zeros", [](game_disc_recipe& r) { r.equipment_sets.assign(r.equipment_sets.size(), 0); },
         nullptr, "gamestate_equipment_sets", "the table at 0x80039100: no set names an item"},
        {"items without equipment data",
         [](game_disc_recipe& r) {
             // Clears the first word of each of the 402 items, the pointer to its equipment data,
             // and leaves the rest of the record alone, so the table fails for having no equipment
             // at all.
             for (size_t n = 0; n < 402; n++) std::fill_n(r.items.begin() + (ptrdiff_t)(12 * n), 4, 0);
         },
         nullptr, "records_items", "the table at 0x80034200: no item has equipment data"},
        {"a category list naming item 403", [](game_disc_recipe& r) { r.categories[2] = {403}; }, nullptr,
         "records_categories", "the table at 0x80037000: list 2 at 0x8003710E: 403 is no item id"},
        {"a price that is no amount of money",
         [](game_disc_recipe& r) {
             // The condition makes value 1 of A's table one that is read; the line after it turns
             // that value into -1 as a signed word. The bound on values is thus tested on an entry
             // the conditions name.
             r.conditions = game_disc_conditions({0, 0x20, 1});
             r.prices_a[1] = 0xFFFFFFFF;
         },
         nullptr, "gamestate_prices_a", "the table at 0x80039B00: value 1 is -1, no amount of money"},
        {"game-mode ranges of zeros", [](game_disc_recipe& r) { r.mode_ranges.assign(6, 0); }, nullptr,
         "gamestate_mode_ranges", "the table at 0x80039A00: every range the conditions name is game mode 0 alone"},
        {"bank 0 with a descriptor",
         [](game_disc_recipe& r) { r.exe_plants.push_back({GAME_DISC_BANK_TABLE, mips::bytes({GAME_DISC_BANK_DESCRIPTORS})}); },
         nullptr, "sound_bank_table", "the table at 0x80038000: bank 0: entry 0 is not null but 0x80038200"},
        {"glyph set 0 with glyphs", [](game_disc_recipe& r) { r.glyph_sets[4] = 1; }, nullptr, "message_glyph_sets",
         "set 0 is no placeholder: its word at +4 is 0x00000001"},
        {"pad_random_next's slot outside the executable",
         [](game_disc_recipe& r) { r.exe_plants.push_back({GAME_DISC_PAD_RANDOM + 8, mips::bytes({0x80300000})}); },
         nullptr, "pad_random_table",
         "the function 0x80300000: the code at 0x80300000 is outside the executable (0x80010000..0x80060000)"},
    };
    // Each row starts from a fresh complete recipe, so one row's fault cannot show up in the next.
    // The order is fixed: the recipe is changed before the build, and the image is damaged after
    // it.
    for (const row& c : rows) {
        game_disc_recipe recipe = complete_recipe();
        if (c.change) c.change(recipe);
        game_disc disc = game_disc_build_bootable(recipe);
        if (c.damage) c.damage(disc);
        std::vector<std::string> args = with(game_disc_write_plain(disc), {"--no-disc-check"});

        // The report goes on after a failure and prints its whole JSON, so it can be parsed
        // although the exit status is 1.
        program_run report = run(with(args, {"--print-game-data"}));
        EXPECT_EQ(report.exit_status, 1) << c.shows << "\n" << report.err;
        game_data_report doc(report.out);
        const json_node* items = port_json_get(doc.root, "items");
        ASSERT_NE(items, nullptr) << c.shows;
        // The total equals that of an intact disc: a failed item, and those that depend on it,
        // stay in the list with their reasons instead of dropping out.
        EXPECT_EQ(items->count, 407u) << c.shows << ": every item is reported";
        EXPECT_EQ(text_of(doc.item(c.item), "status"), c.failure) << c.shows;
        // A failed item has no digest. The key is still there with a JSON null, which tells apart
        // an item without bytes and a report of another form.
        EXPECT_EQ(port_json_get(doc.item(c.item), "sha256")->kind, (uint32_t)JSON_NULL) << c.shows;

        // A located item's failure names the manifest as the way out; a fixed place's does not. The
        // fatal line comes alone, counting the other failed items.
        const std::string locator = text_of(doc.item(c.item), "locator");
        // The locator is read from the report rather than kept in each row. An overlay such as
        // WSTAG200 has a locator of the form "file 466", so its fatal line is expected without the
        // hint about a manifest.
        const bool pinnable = locator == "code" || locator == "pointer" || locator == "series";
        program_run start = run(with(args, {"--max-frames", "5"}));
        EXPECT_EQ(start.exit_status, 1) << c.shows << "\n" << start.err;
        // Built up to its line end, so that text added after the count, or a missing hint, makes
        // the search fail. The count of other failures comes from the report of the same disc.
        std::string fatal = "port: fatal: game data: " + c.item + ": " + c.failure +
                            (pinnable ? " (--game-data-manifest FILE can pin it: port/README.md)" : "") +
                            more_failed(doc, c.item) + "\n";
        EXPECT_NE(start.err.find(fatal), std::string::npos) << c.shows << ": no line\n" << fatal << "in\n" << start.err;
        // One line containing "game data: " means that the other failures were counted in the
        // fatal line and not logged one by one; that needs --trace.
        EXPECT_EQ(count_lines_containing(start.err, "game data: "), 1) << c.shows << ": not alone\n" << start.err;
    }
}

// The status screen's and the battle's item menus take a category's owned items into buffers of
// 404 ids: a longer list is refused by name.
TEST_F(GameData, ACategoryListLongerThanTheItemMenusTakeIsRefusedByName) {
    const struct {
        size_t ids;
        int exit_status;
        std::string status;
    } rows[] = {
        {404, 0, "ok"},
        {405, 1, "the table at 0x80037000: list 1 at 0x80037108 holds 405 ids, more than the 404 the item menus take"},
    };
    // The two rows sit on either side of the limit: 404 ids pass and 405 are refused. Each id is
    // 7, so a longer list differs from a shorter one in nothing but its length.
    for (const auto& c : rows) {
        game_disc_recipe recipe = complete_recipe();
        // Only list 1 is replaced; the other lists keep the recipe's content, so the failure has
        // to name list 1 and its address.
        recipe.categories[1].assign(c.ids, 7);
        program_run report = run(with(game_disc_write_plain(game_disc_build_bootable(recipe)),
                                      {"--no-disc-check", "--print-game-data"}));
        EXPECT_EQ(report.exit_status, c.exit_status) << c.ids << "\n" << report.err;
        EXPECT_EQ(text_of(game_data_report(report.out).item("records_categories"), "status"), c.status) << c.ids;
    }
}

// The lookup yields two candidates 12 bytes a record: 12 * id + 0x800341F4 and 12 * id +
// 0x80040000. Only the first holds items, so exactly one place passes and the import takes it.
// This is the counterpart of the failure with two valid copies: extra candidates do no harm as
// long as their content rules them out.
TEST_F(GameData, AnAreaOfZerosTheItemLookupAlsoIndexesIsNoItemTable) {
    game_disc_recipe recipe = complete_recipe();
    using namespace mips;
    // The lookup indexes the items and, 12 bytes apart too, the zeros from 0x8004000C on.
    recipe.exe_plants.push_back({GAME_DISC_RECORDS_ITEM_CODE,
                                 bytes({sll(v0, a0, 1), addu(v0, v0, a0), sll(v0, v0, 2), lui(v1, 0x8003),
                                        addiu(v1, v1, 0x41F4), addu(t0, v0, v1), lui(v1, 0x8004), addu(t1, v0, v1),
                                        jr(ra), nop()})});
    std::vector<std::string> args = with(game_disc_write_plain(game_disc_build_bootable(recipe)), {"--no-disc-check"});
    program_run report = run(with(args, {"--print-game-data"}));
    ASSERT_EQ(report.exit_status, 0) << report.err;
    game_data_report doc(report.out);
    EXPECT_EQ(text_of(doc.item("records_items"), "status"), "ok");
    // The address is compared as well as the status, since an "ok" alone would not show which of
    // the two places was taken.
    EXPECT_EQ(text_of(doc.item("records_items"), "address"), "0x80034200");
}

// A condition without a record answers 0: a table that lacks records of conditions the game's
// code and stage scripts name is taken, and one line says how many.
TEST_F(GameData, AConditionTableWithoutRecordsOfNamedConditionsIsTakenAndLogsHowMany) {
    game_disc_recipe recipe = complete_recipe();
    const std::vector<uint8_t> named = game_disc_conditions({});
    // A condition record takes 3 bytes and the last one is the end mark, so the number of
    // conditions is the size over 3, less 1. With the empty table every one of them counts as
    // missing.
    const size_t all = named.size() / 3 - 1;
    std::vector<uint8_t> without_116;
    // Copies the table record by record and drops the one whose id is 0x74, which is 116. The end
    // mark is copied like any other record, so the shortened table is still properly closed.
    for (size_t i = 0; i < named.size(); i += 3)
        if (named[i] != 0x74)
            without_116.insert(without_116.end(), named.begin() + (ptrdiff_t)i, named.begin() + (ptrdiff_t)i + 3);
    const struct {
        const char* shows;
        std::vector<uint8_t> conditions;
        size_t missing;
    } rows[] = {
        {"an empty table", {0xFF, 0, 0}, all},
        {"a table without the record of a flag the built-in stage's scenes test", without_116, 1},
    };
    // The recipe is reused and only its conditions are replaced in each round, so the rows differ
    // in nothing else. The runs are start-ups, which must succeed and log the gap in a single
    // line.
    for (const auto& row : rows) {
        recipe.conditions = row.conditions;
        program_run start = run(with(game_disc_write_plain(game_disc_build_bootable(recipe)),
                                     {"--no-disc-check", "--max-frames", "5"}));
        EXPECT_EQ(start.exit_status, 0) << row.shows << "\n" << start.err;
        EXPECT_EQ(count_lines_containing(start.err, "game data: gamestate_conditions: " + std::to_string(row.missing) +
                                                        " of the " + std::to_string(all) +
                                                        " conditions the game names have no record: they answer 0"),
                  1)
            << row.shows << "\n" << start.err;
    }
    // The counter-check: with the full table back in the same recipe the line must be gone.
    // Without it, a program that always logged the line would pass the rows above if the numbers
    // fitted.
    recipe.conditions = named;
    program_run whole = run(with(game_disc_write_plain(game_disc_build_bootable(recipe)),
                                 {"--no-disc-check", "--max-frames", "5"}));
    EXPECT_EQ(whole.exit_status, 0) << whole.err;
    EXPECT_EQ(count_lines_containing(whole.err, "game data: gamestate_conditions:"), 0) << whole.err;
}

// This table is compiled into the game, and the disc's copy serves only for comparison. A
// difference is worth a line in the log but neither an exit status nor a change of the value in
// use.
TEST_F(GameData, MessageCodeLengthsThatDifferOnTheDiscAreLoggedAndTheCompiledOnesKept) {
    game_disc_recipe recipe = complete_recipe();
    // Code 4 becomes 6 where the game has 5, a single difference, so the log must hold one line
    // for this item and nothing about the other nine codes.
    recipe.message_code_lengths[4] = 6;
    game_disc disc = game_disc_build_bootable(recipe);
    program_run start = run(with(game_disc_write_plain(disc), {"--no-disc-check", "--max-frames", "5"}));
    EXPECT_EQ(start.exit_status, 0) << start.err;
    EXPECT_EQ(count_lines_containing(start.err, "game data: message_code_lengths: code 4 is 6 byte(s) on the disc, 5 "
                                                "here: the game keeps 5"),
              1)
        << start.err;
    EXPECT_EQ(count_lines_containing(start.err, "game data: message_code_lengths:"), 1) << "the others agree";

    // The second word of the message module is pointed outside the executable, so the disc's copy
    // of the table cannot be reached at all. The start-up must still succeed, since the game has
    // its own.
    recipe.exe_plants.push_back({GAME_DISC_MESSAGE_MODULE + 4, mips::bytes({0x80300000})});
    program_run lost = run(with(game_disc_write_plain(game_disc_build_bootable(recipe)), {"--no-disc-check",
                                                                                        "--max-frames", "5"}));
    EXPECT_EQ(lost.exit_status, 0) << "the compiled table does without the disc's copy\n" << lost.err;
}

// The same rule for four more tables of which the game holds its own copy. Each row changes one
// entry, and the expected line names the entry with both values, so a comparison that is off by
// one or reads the wrong width would show.
TEST_F(GameData, GivenTablesThatDifferOnTheDiscAreLoggedAndTheCompiledOnesKept) {
    struct row {
        const char* shows;
        // The rows address the recipe in its own units: party rows, stage files and cursor frames
        // by entry, the inns by byte, with 8 bytes to an inn and the price at +6. Inn 3's price is
        // therefore byte 8 * 3 + 6 = 30.
        void (*change)(game_disc_recipe&);
        std::string name, line;
    };
    const row rows[] = {
        {"party row 1's third creature", [](game_disc_recipe& r) { r.party_rows[5] = 5; }, "gamestate_party_rows",
         "game data: gamestate_party_rows: value 5 is 5 on the disc, 6 here: the game keeps 6"},
        {"stage 2's file", [](game_disc_recipe& r) { r.stage_files[2] = 300; }, "overlay_stage_files",
         "game data: overlay_stage_files: value 2 is 300 on the disc, 358 here: the game keeps 358"},
        {"the cursor's third frame", [](game_disc_recipe& r) { r.cursor_frames[2] = 0x8189; }, "message_cursor_frames",
         "game data: message_cursor_frames: frame 2 is 81 89 00 on the disc, 81 87 00 here: the game keeps it"},
        {"inn 3's price 33", [](game_disc_recipe& r) { r.inns[8 * 3 + 6] = 33; }, "fieldscreen_inns",
         "game data: fieldscreen_inns: inn 3 is map 0x238, entry 4, price 33 on the disc, map 0x238, entry 4, price 32 "
         "here: the game keeps its own"},
    };
    for (const row& c : rows) {
        game_disc_recipe recipe = complete_recipe();
        c.change(recipe);
        program_run start = run(with(game_disc_write_plain(game_disc_build_bootable(recipe)),
                                     {"--no-disc-check", "--max-frames", "5"}));
        EXPECT_EQ(start.exit_status, 0) << c.shows << "\n" << start.err;
        EXPECT_EQ(count_lines_containing(start.err, c.line), 1) << c.shows << "\n" << start.err;
        // The second count is by the item's name alone. Together with the count above it shows
        // that the one expected line is also the only line for that table.
        EXPECT_EQ(count_lines_containing(start.err, "game data: " + c.name + ":"), 1) << c.shows << ": the others agree";
    }
}

// A table the game holds whose disc copy is not found is named in the report; the game starts
// with its own.
TEST_F(GameData, AGivenTableThatIsNotFoundIsNamedAndTheGameStarts) {
    struct row {
        const char* shows;
        void (*change)(game_disc_recipe&);
        std::string failure;
    };
    // An inn's record is 8 bytes with the map's number in the first two, low byte first, and the
    // price at +6. Setting byte 1 of inn 4 to 3 gives map 0x33F, and setting byte 0 of inn 11 to
    // 0x23 gives 0x223, the map of inn 1. Record 21, the last of 22, is the end mark and has fixed
    // values of its own.
    const row rows[] = {
        {"an inn on map 0x300", [](game_disc_recipe& r) { r.inns[8 * 4 + 1] = 3; },
         "the table at 0x8003C000: inn 4 (map 0x33F, entry 5, price 36) is no inn of a field map"},
        {"an inn of price 0", [](game_disc_recipe& r) { r.inns[8 * 20 + 6] = 0; },
         "the table at 0x8003C000: inn 20 (map 0x2B3, entry 21, price 0) is no inn of a field map"},
        {"two inns on map 0x223", [](game_disc_recipe& r) { r.inns[8 * 11] = 0x23; },
         "the table at 0x8003C000: inns 1 and 11 both lie on map 0x223"},
        {"the end record of price 2", [](game_disc_recipe& r) { r.inns[8 * 21 + 6] = 2; },
         "the table at 0x8003C000: inn 21 (map 0x0, entry 1, price 2) is not the end (map 0, entry 1, price 1)"},
        {"an area of zeros", [](game_disc_recipe& r) { r.inns.assign(r.inns.size(), 0); },
         "the table at 0x8003C000: inn 0 (map 0x0, entry 0, price 0) is no inn of a field map"},
        {"fieldscreen_find_inn reading no table",
         [](game_disc_recipe& r) {
             // An immediate return with a nop in its delay slot: the function no longer leads to
             // the table, which is then missing for a reason in the code and not in the data.
             r.exe_plants.push_back({GAME_DISC_FIND_INN_CODE, mips::bytes({mips::jr(mips::ra), mips::nop()})});
         },
         "the function 0x8001FD80 and its calls use no table of this form"},
    };
    // The report and the start-up are both expected to succeed. The failure is visible in the
    // report's status; the start-up does not log it, so there is nothing for the disc's copy to be
    // compared with in its log.
    for (const row& c : rows) {
        game_disc_recipe recipe = complete_recipe();
        c.change(recipe);
        std::vector<std::string> args =
            with(game_disc_write_plain(game_disc_build_bootable(recipe)), {"--no-disc-check"});
        program_run report = run(with(args, {"--print-game-data"}));
        EXPECT_EQ(report.exit_status, 0) << c.shows << "\n" << report.err;
        game_data_report doc(report.out);
        EXPECT_EQ(text_of(doc.item("fieldscreen_inns"), "status"), c.failure) << c.shows;
        program_run start = run(with(args, {"--max-frames", "5"}));
        EXPECT_EQ(start.exit_status, 0) << c.shows << "\n" << start.err;
        EXPECT_EQ(count_lines_containing(start.err, "game data: fieldscreen_inns:"), 0) << c.shows << "\n" << start.err;
    }
}

// The first failed item ends the start-up in one line that counts the others; --trace logs each
// of them before it.
TEST_F(GameData, TheFirstFailedItemEndsTheStartUpAndTraceLogsTheOthers) {
    game_disc_recipe recipe = complete_recipe();
    // The table is a permutation of 0 to 4095, so 4096 is the smallest value out of range.
    // Together with the overlay that has no first sector, two required items fail, and the fatal
    // line must name this one and count the other.
    recipe.random_table[7] = 4096;
    recipe.table_overrides.push_back({(int32_t)WSTAG200_FILE, 0, 1});
    game_disc disc = game_disc_build_bootable(recipe);
    const std::string other = "port: game data: WSTAG200: file 466 has no first sector in the disc file table\n";
    const std::string fatal = "port: fatal: game data: pad_random_table: the table at 0x80030000: value 4096 (at 7) "
                              "is not below 4096 (--game-data-manifest FILE can pin it: port/README.md); 1 more required "
                              "item(s) failed (--trace or --print-game-data names them)\n";
    // The same disc is started without and with --trace. The exit status and the fatal line stay
    // the same; the trace adds the other item's line, which makes two lines with "game data: "
    // instead of one.
    for (bool traced : {false, true}) {
        std::vector<std::string> args = with(game_disc_write_plain(disc), {"--no-disc-check", "--max-frames", "5"});
        if (traced) args.push_back("--trace");
        program_run start = run(args);
        EXPECT_EQ(start.exit_status, 1) << start.err;
        // Both positions are kept, so that the order can be compared when both lines are present.
        // In the run without a trace, logged is npos and only its absence is checked.
        const size_t logged = start.err.find(other), ended = start.err.find(fatal);
        EXPECT_NE(ended, std::string::npos) << start.err;
        EXPECT_EQ(logged != std::string::npos, traced) << start.err;
        if (traced) {
            EXPECT_LT(logged, ended) << "the other failure is logged before the first ends the run";
        }
        EXPECT_EQ(count_lines_containing(start.err, "game data: "), traced ? 2 : 1) << start.err;
    }
}

// A manifest pins items by address, size and digest: the import takes them from there (even where
// its code would not lead), fails one whose bytes differ by name, blaming the manifest (on standard
// error too, and at start-up instead of the disc), and logs a name no item has.
TEST_F(GameData, AManifestPinsItemsByAddressAndDigest) {
    game_disc_recipe recipe = complete_recipe();
    // pad_random_next reads no table: located, the random table is not found.
    recipe.exe_plants.push_back({GAME_DISC_RANDOM_NEXT_CODE, mips::bytes({mips::jr(mips::ra), mips::nop()})});
    // Rebuilds the bytes of the table as they lie on the disc: each 16-bit value with its low byte
    // first, 8192 bytes for 4096 values.
    std::vector<uint8_t> table;
    for (uint16_t v : recipe.random_table) table.insert(table.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
    const std::string digest = sha256_of(table.data(), table.size());
    std::vector<uint8_t> other = table;
    // Exchanges the low bytes of the first two values. The result serves only for a well-formed
    // digest that does not match the disc, so those two bytes have to differ.
    std::swap(other[0], other[2]);
    manifest_files manifests;
    // Wraps the entries in the object with the "items" list that the reader expects. The check is
    // an EXPECT because the lambda returns the path, and an ASSERT cannot leave a function that
    // returns a value.
    auto manifest = [&](const std::string& items) {
        const std::string path = manifests.write("{\"items\": [" + items + "]}");
        EXPECT_NE(path, "");
        return path;
    };
    // A pin without a stride: the table pinned here is of a fixed length and its entry needs no
    // record width.
    const auto pin = [](const char* name, uint32_t address, size_t size, const std::string& sha) {
        return manifest_pin(name, address, size, sha);
    };
    const game_disc built = game_disc_build_bootable(recipe);
    std::vector<std::string> disc = game_disc_write_plain(built);
    const std::string unpinned = "the function 0x80020040 and its calls use no table of this form";
    const std::string wrong_digest = manifest(
        pin("pad_random_table", GAME_DISC_RANDOM_TABLE, table.size(), sha256_of(other.data(), other.size())));
    // A halfword on: the table's last 4095 values and the next table's first halfword.
    const std::string refused = manifest(pin("pad_random_table", GAME_DISC_RANDOM_TABLE + 2, table.size(),
                                             executable_digest(built, GAME_DISC_RANDOM_TABLE + 2, table.size())));
    // One byte more than the table holds, whose 4096 halfwords still are a permutation: never copied.
    const std::string over = manifest(pin("pad_random_table", GAME_DISC_RANDOM_TABLE, table.size() + 1,
                                          executable_digest(built, GAME_DISC_RANDOM_TABLE, table.size() + 1)));
    // The digest is the right one for the 8191 bytes, so the pin can be refused for its length and
    // nothing else.
    const std::string short_of = manifest(pin("pad_random_table", GAME_DISC_RANDOM_TABLE, table.size() - 1,
                                              executable_digest(built, GAME_DISC_RANDOM_TABLE, table.size() - 1)));
    // One valid pin and one name that belongs to no item, in one manifest. The valid one must
    // still take effect, which the row shows by a table found through the manifest.
    const std::string unknown = manifest(pin("pad_random_table", GAME_DISC_RANDOM_TABLE, table.size(), digest) + ", " +
                                         pin("no_such_table", 0x80030000, 4, digest));
    const struct {
        const char* shows;
        std::string manifest; // empty: none
        // The exit status expected of the report: 1 wherever the table, a required item, is not
        // taken.
        int status;
        // The locator tells where the table came from: "manifest" for a pin that was taken, while
        // a refused pin leaves the item's usual "code". An empty logged text means that standard
        // error must not mention the manifest at all.
        std::string random_status, random_locator, logged;
    } rows[] = {
        {"without a manifest the table is not found", "", 1, unpinned, "code", ""},
        {"pinned, it is taken from there", manifest(pin("pad_random_table", GAME_DISC_RANDOM_TABLE, table.size(), digest)),
         0, "ok", "manifest", ""},
        {"pinned with another digest, it fails by name and by the manifest's file", wrong_digest, 1,
         "the game data manifest " + wrong_digest + " pins 0x80030000 (8192 bytes) with SHA-256 " +
             sha256_of(other.data(), other.size()) + ", but the disc's bytes there have " + digest,
         "code", "port: game data: pad_random_table: the game data manifest " + wrong_digest + " pins 0x80030000"},
        {"pinned where its bytes are no permutation, the item's check still refuses it", refused, 1,
         "the game data manifest " + refused + " pins it at 0x80030002 (8192 bytes), where value 1 occurs twice",
         "code", "port: game data: pad_random_table: the game data manifest " + refused + " pins it at 0x80030002"},
        {"pinned one byte over its table, it is refused before its bytes are read", over, 1,
         "the game data manifest " + over + " pins 0x80030000 (8193 bytes), but its table holds 8192 bytes", "code",
         "port: game data: pad_random_table: the game data manifest " + over + " pins 0x80030000 (8193 bytes), but"},
        {"pinned one byte short of it, so too", short_of, 1,
         "the game data manifest " + short_of + " pins 0x80030000 (8191 bytes), but its table holds 8192 bytes", "code",
         "port: game data: pad_random_table: the game data manifest " + short_of +
             " pins 0x80030000 (8191 bytes), but"},
        {"a name no item has is logged and passed over", unknown, 0, "ok", "manifest",
         "port: game data: the game data manifest " + unknown + " names no_such_table, which is no item of this build"},
    };
    // The same disc is used for every row, and the table cannot be found on it through the code.
    // What changes from row to row is therefore due to the manifest alone.
    for (const auto& c : rows) {
        std::vector<std::string> call = with(disc, {"--no-disc-check", "--print-game-data"});
        if (!c.manifest.empty()) call = with(call, {"--game-data-manifest", c.manifest});
        program_run report = run(call);
        EXPECT_EQ(report.exit_status, c.status) << c.shows << "\n" << report.err;
        game_data_report doc(report.out);
        EXPECT_EQ(doc.text("pad_random_table", "status"), c.random_status) << c.shows;
        EXPECT_EQ(doc.text("pad_random_table", "locator"), c.random_locator) << c.shows;
        // Counts the lines that mention a manifest in any way, before the exact text is looked
        // for, so a second complaint about the same file would fail the row.
        EXPECT_EQ(count_lines_containing(report.err, "game data manifest"), c.logged.empty() ? 0 : 1)
            << c.shows << "\n" << report.err;
        if (!c.logged.empty()) {
            EXPECT_EQ(count_lines_containing(report.err, c.logged), 1) << c.shows << "\n" << report.err;
        }
        // Identified by its data, the disc stays accepted under a wrong pin: the manifest is at fault.
        const json_node* accepted = port_json_get(port_json_get(doc.root, "disc"), "accepted");
        ASSERT_NE(accepted, nullptr) << c.shows;
        if (!accepted_disc.sha1[0]) {
            // Without a manifest the required table is missing, so the data does not identify the
            // disc and accepted is false. With any of the manifests it is true, even if the pin
            // fails, as a failed pin says something about the manifest and nothing about the disc.
            EXPECT_EQ((bool)accepted->boolean, !c.manifest.empty()) << c.shows;
        }
    }
    // Started on the disc checked by its data, a wrong pin ends the run by the manifest's name, not
    // the disc's (a build with a digest refuses this disc by it: there it runs unchecked).
    for (const std::string& path : {wrong_digest, refused, over}) {
        // In a build without a digest the disc check stays on here, so the start-up goes through
        // the identification by data, where a failure could have been put down to the disc.
        std::vector<std::string> args = with(disc, {"--max-frames", "5", "--game-data-manifest", path});
        if (accepted_disc.sha1[0]) args.push_back("--no-disc-check");
        program_run start = run(args);
        EXPECT_EQ(start.exit_status, 1) << start.err;
        const std::string fatal = "port: fatal: game data: pad_random_table: the game data manifest " + path + " pins ";
        EXPECT_EQ(count_lines_containing(start.err, fatal), 1) << start.err;
        // The two counts belong together: the manifest is blamed, and the sentence that refuses a
        // disc does not appear.
        EXPECT_EQ(count_lines_containing(start.err, "not an accepted Quillmoor disc"), 0) << start.err;
        EXPECT_EQ(count_lines_containing(start.err, "game data: "), 1) << "the fatal comes alone\n" << start.err;
    }
}

// A pin is a table the item can have, or the manifest's failure before its bytes are read: a table
// of a fixed length is pinned at that length, one the code's data ends at most its room, values
// of a width of 1, 2 or 4 bytes up to their count, records as many as the item has of a stride
// its records can have, a TIM as long as its header says. A pin exactly at the room is taken.
TEST_F(GameData, APinHoldsWhatTheItemsTableCanHold) {
    game_disc_recipe recipe = complete_recipe();
    // The body is lengthened to 0x96000 bytes so that it ends at 0x800A6000. The picture's 28
    // bytes at 0x800A5DE0 end at 0x800A5DFC and so fit; in a body of the usual length the item
    // could not be found.
    recipe.exe_size = 0x800A6000 - 0x80010000;
    // A 16-bit TIM of 2 x 2 pixels: 28 bytes.
    std::vector<uint8_t> tim = {0x10, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0};
    // The 20 bytes above are the file's 8-byte header and the pixel block's own 12 bytes; the 8
    // bytes of the 2 x 2 pixels are filled in here. The block's length field says 20, its 12 bytes
    // and the 8 of pixels, which gives 28 for the whole image.
    tim.resize(28, 0x5A);
    recipe.exe_plants.push_back({SLOT_TIER2, tim});
    const game_disc built = game_disc_build_bootable(recipe);
    const std::vector<std::string> args = with(game_disc_write_plain(built), {"--no-disc-check", "--print-game-data"});
    program_run first = run(args);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    // The first report is the reference: places, sizes and strides of the pins are taken from it
    // and then altered, so the rows need no addresses of their own and follow the builder if it
    // moves a table.
    game_data_report found(first.out);
    const struct {
        const char* shows;
        const char* item;
        uint32_t size; // 0: as found
        int32_t more;  // bytes added to it
        uint32_t stride; // 0: as found
        // The exit status does not simply follow from the pin being refused. The code lengths and
        // the boot picture do not stop the game when they fail, so their refused rows still expect
        // 0.
        int status;
        std::string but; // after "pins 0x... (N bytes), but "; empty: taken
    } rows[] = {
        {"records of the stride found, one byte over", "records_items", 0, 1, 0, 1,
         "its 402 records of 12 bytes hold 4824 bytes"},
        {"records of a stride under their own", "records_items", 0, 0, 8, 1,
         "its records are 12 bytes or more, not 8 (\"stride\")"},
        {"records exactly", "records_items", 0, 0, 0, 0, ""},
        {"values 3 bytes wide", "gamestate_prices_b", 0, 0, 3, 1,
         "its values are 1, 2 or 4 bytes wide, not 3 (\"stride\")"},
        {"values, one more than their count", "gamestate_prices_b", 2 * 257, 0, 2, 1,
         "its table holds at most 256 values of 2 bytes"},
        {"values, half a value more than found", "gamestate_prices_b", 0, 1, 2, 1,
         "its table holds at most 256 values of 2 bytes"},
        {"values, as many as their count", "gamestate_prices_b", 2 * 256, 0, 2, 0, ""},
        // Taken whole, as many as the room holds: one more would be written past the game's table.
        {"thresholds, one more than their count", "gamestate_strength_thresholds", 2 * 513, 0, 2, 1,
         "its table holds at most 512 values of 2 bytes"},
        {"thresholds, as many as their count", "gamestate_strength_thresholds", 2 * 512, 0, 2, 0, ""},
        {"a table the code's data ends, one byte over its room", "records_icons", 0, 1, 0, 1,
         "its table holds at most 256 bytes"},
        {"such a table at its room", "records_icons", 0, 0, 0, 0, ""},
        {"a table of a fixed length, a value short", "message_code_lengths", 0, -4, 0, 0, "its table holds 40 bytes"},
        {"a TIM longer than its header says", "boot_picture", 0, 1, 0, 0, "the TIM image there is 28 bytes long"},
        {"a TIM as long as its header says", "boot_picture", 0, 0, 0, 0, ""},
        {"series records of a stride out of their steps", "field_map_table", 0, 0, 22, 1,
         "its records are 12 to 32 bytes in steps of 4, not 22 (\"stride\")"},
        {"a table the image may end, over its room", "field_actor_sprite_entries", 0, 4, 0, 1,
         "its table holds at most 1600 bytes, whole values of 4 bytes"},
        {"such a table, not in whole values", "field_actor_sprite_entries", 0, -2, 0, 1,
         "its table holds at most 1600 bytes, whole values of 4 bytes"},
        {"such a table, a value short of its room", "field_actor_sprite_entries", 0, -4, 0, 0, ""},
    };
    manifest_files manifests;
    for (const auto& c : rows) {
        // The report gives the address as text; base 16 lets stoul accept its 0x prefix.
        const uint32_t address = (uint32_t)std::stoul(found.text(c.item, "address"), nullptr, 16);
        // The change may be negative. Added to an unsigned size it wraps to the smaller number
        // that is meant: a table of 40 bytes with -4 is pinned at 36.
        const uint32_t size = (uint32_t)((c.size ? c.size : (uint32_t)found.number(c.item, "size")) + c.more);
        // Takes the row's stride if it gives one, otherwise the one reported. The maximum with 0
        // keeps a negative reading from being converted to an unsigned number, which is undefined
        // for a double; the entry is then written without a stride.
        const uint32_t stride = c.stride ? c.stride : (uint32_t)std::max(0.0, found.number(c.item, "stride"));
        // A refused pin fails before its digest is compared: only a taken one needs the disc's.
        std::string sha(64, '0');
        // A pin that is to be taken needs the digest of its real bytes. A table owned by fieldstg
        // lies in that overlay's file, not in the executable, so its offset is measured from the
        // tier-1 slot the overlay is loaded into.
        if (c.but.empty() && found.text(c.item, "owner") == "fieldstg") {
            const std::vector<uint8_t>& field = file_of(recipe, FIELDSTG_FILE)->data;
            const size_t at = address - ARENA_TIER1_SLOT;
            ASSERT_LE(at + size, field.size()) << c.shows;
            sha = sha256_of(field.data() + at, size);
        } else if (c.but.empty()) {
            // The other taken pins lie in the executable, and their digest is computed over the
            // altered size, not over the size found.
            sha = executable_digest(built, address, size);
        }
        const std::string path = manifests.write("{\"items\": [" + manifest_pin(c.item, address, size, sha, stride) + "]}");
        ASSERT_NE(path, "") << c.shows;
        program_run report = run(with(args, {"--game-data-manifest", path}));
        EXPECT_EQ(report.exit_status, c.status) << c.shows << "\n" << report.err;
        game_data_report doc(report.out);
        char pinned[96];
        snprintf(pinned, sizeof pinned, " pins 0x%08X (%u bytes), but ", address, size);
        // Built for taken pins too, where it ends in "but " and serves only for the count at the
        // end, which must then be 0.
        const std::string failure = "the game data manifest " + path + pinned + c.but;
        EXPECT_EQ(doc.text(c.item, "status"), c.but.empty() ? "ok" : failure) << c.shows;
        // A refused pin does not change how the item is described: its locator stays what it was
        // without a manifest.
        EXPECT_EQ(doc.text(c.item, "locator"), c.but.empty() ? "manifest" : found.text(c.item, "locator")) << c.shows;
        if (c.but.empty()) {
            EXPECT_EQ(doc.number(c.item, "size"), size) << c.shows;
        }
        EXPECT_EQ(count_lines_containing(report.err, "game data manifest"), c.but.empty() ? 0 : 1)
            << c.shows << "\n" << report.err;
        EXPECT_EQ(count_lines_containing(report.err, "port: game data: " + std::string(c.item) + ": " + failure),
                  c.but.empty() ? 0 : 1)
            << c.shows << "\n" << report.err;
    }
}

// A pin its item cannot be fails by the manifest's name before its bytes are read: outside the
// image, values without their width, a record stride that does not fit the records, a TIM where
// none lies.
TEST_F(GameData, APinItsItemCannotBeFailsByTheManifestsName) {
    // One intact disc serves every row, so a failure stems from the pin. Its executable ends at
    // 0x80060000, which puts 0x80300000 outside it.
    const std::vector<std::string> args =
        with(game_disc_write_plain(game_disc_build_bootable(complete_recipe())), {"--no-disc-check", "--print-game-data"});
    const struct {
        const char* shows;
        const char* item;
        uint32_t address, size, stride;
        // The three required items fail the report with 1; the boot picture is optional, so its
        // bad pin is reported and the exit status stays 0.
        int status;
        std::string what; // after "the game data manifest FILE "
    } rows[] = {
        {"past the executable's end", "pad_random_table", 0x80300000, 8192, 0, 1,
         "pins 0x80300000..0x80302000, which is not in the executable"},
        {"values without their width", "gamestate_prices_b", GAME_DISC_PRICES_B, 6, 0, 1,
         "pins it without the width of its values (\"stride\")"},
        {"records of a stride that does not fit them", "gamestate_equipment_sets", GAME_DISC_EQUIPMENT_SETS, 64, 3, 1,
         "pins 0x80039100 (64 bytes), but a stride of 3 does not fit its records of 8 bytes (\"stride\")"},
        {"a TIM where none lies", "boot_picture", GAME_DISC_RANDOM_TABLE, 28, 0, 0,
         "pins 0x80030000 (28 bytes), but no whole TIM image lies there"},
    };
    manifest_files manifests;
    // Each manifest holds a single entry, so the one line expected on standard error can only be
    // about that item. The same sentence is expected twice: as the item's status in the report
    // and, after the item's name, in the log.
    for (const auto& c : rows) {
        const std::string path = manifests.write(
            "{\"items\": [" + manifest_pin(c.item, c.address, c.size, std::string(64, '0'), c.stride) + "]}");
        ASSERT_NE(path, "") << c.shows;
        program_run report = run(with(args, {"--game-data-manifest", path}));
        EXPECT_EQ(report.exit_status, c.status) << c.shows << "\n" << report.err;
        const std::string failure = "the game data manifest " + path + " " + c.what;
        EXPECT_EQ(game_data_report(report.out).text(c.item, "status"), failure) << c.shows;
        EXPECT_EQ(count_lines_containing(report.err, "port: game data: " + std::string(c.item) + ": " + failure), 1)
            << c.shows << "\n" << report.err;
    }
}

// A manifest whose items cannot be read ends the run in one line that says what an item needs:
// left alone, the import would locate what the user meant to pin.
TEST_F(GameData, AManifestWhoseItemsCannotBeReadEndsTheRun) {
    const std::vector<std::string> args =
        with(game_disc_write_plain(game_disc_build_bootable(complete_recipe())), {"--no-disc-check", "--print-game-data"});
    // The digest is shared by the rows whose fault lies elsewhere, so each entry has exactly one
    // thing wrong with it.
    const std::string sha = "\"sha256\": \"" + std::string(64, '0') + "\"";
    // One sentence answers every incomplete or ill-formed entry by stating all that an item needs,
    // with the entry's position counted from 0. The rows with a bad size, address or digest
    // therefore all expect the same text.
    const std::string needs = ": item 0 needs a \"name\", an \"address\" such as \"0x80012345\", a \"size\" of 1 byte or "
                              "more and a \"sha256\" of 64 hexadecimal digits";
    const struct {
        const char* shows;
        std::string text;
        std::string fatal; // after "the game data manifest FILE"
    } rows[] = {
        {"no items list", "{\"item\": []}", " has no \"items\" list"},
        {"an empty file", "", ": line 1 column 1: unexpected end of the text (the file is empty)"},
        {"an item without its size",
         "{\"items\": [{\"name\": \"pad_random_table\", \"address\": \"0x80030000\", " + sha + "}]}", needs},
        {"an item of no bytes",
         "{\"items\": [{\"name\": \"pad_random_table\", \"address\": \"0x80030000\", \"size\": 0, " + sha + "}]}", needs},
        {"an item of a negative size",
         "{\"items\": [{\"name\": \"pad_random_table\", \"address\": \"0x80030000\", \"size\": -4, " + sha + "}]}", needs},
        {"an address past 32 bits",
         "{\"items\": [{\"name\": \"pad_random_table\", \"address\": \"0x180030000\", \"size\": 4, " + sha + "}]}", needs},
        {"a digest too short",
         "{\"items\": [{\"name\": \"pad_random_table\", \"address\": \"0x80030000\", \"size\": 4, \"sha256\": \"00\"}]}",
         needs},
    };
    manifest_files manifests;
    // Among the rows, the address 0x180030000 deserves notice: cut to 32 bits it would be
    // 0x80030000, the table's real place, so a reader that dropped the upper digits would accept
    // the entry.
    for (const auto& c : rows) {
        const std::string path = manifests.write(c.text);
        ASSERT_NE(path, "") << c.shows;
        program_run report = run(with(args, {"--game-data-manifest", path}));
        EXPECT_EQ(report.exit_status, 1) << c.shows << "\n" << report.err;
        // Standard output must be empty, which shows that the manifest is read in full before
        // anything is reported. A caller that pipes the output to a file gets no partial JSON.
        EXPECT_EQ(report.out, "") << c.shows << ": no report of a half-read manifest";
        EXPECT_EQ(count_lines_containing(report.err, "port: fatal: game data: the game data manifest " + path + c.fatal),
                  1)
            << c.shows << "\n" << report.err;
    }
}

// The report of a disc whose items were all found pins each of them as it was found, and is taken
// without a line: every name it wrote is an item of the build, the executable's and the files'
// included, on the report's run and at start-up.
TEST_F(GameData, AReportServesAsTheManifestOfItsDisc) {
    std::vector<std::string> disc = game_disc_write_plain(game_disc_build_bootable(complete_recipe()));
    std::vector<std::string> args = with(disc, {"--no-disc-check", "--print-game-data"});
    program_run first = run(args);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    const std::string path = make_scratch_dir() + "/report.json";
    // The output is written to the file just as it was printed. The report thus has to be a valid
    // manifest without any editing, its additional keys included.
    ASSERT_TRUE(disc_write_file(path, first.out));
    program_run second = run(with(args, {"--game-data-manifest", path}));
    ASSERT_EQ(second.exit_status, 0) << second.err;
    // No line may mention the manifest, neither a refused pin nor an unknown name. The report also
    // lists optional items that this disc lacks, such as the boot picture, and their entries must
    // be passed over in silence too.
    EXPECT_EQ(count_lines_containing(second.err, "manifest"), 0) << second.err;
    program_run start = run(with(disc, {"--no-disc-check", "--max-frames", "2", "--game-data-manifest", path}));
    EXPECT_EQ(start.exit_status, 0) << start.err;
    EXPECT_EQ(count_lines_containing(start.err, "manifest"), 0) << start.err;
    game_data_report before(first.out), after(second.out);
    // A selection of tables of different forms: a permutation of fixed length, records, prices,
    // thresholds and two of the field's tables. For each the second run must say that it came from
    // the manifest and yet give the same place, size and digest as the search did.
    for (const char* name : {"pad_random_table", "records_items", "gamestate_prices_b", "gamestate_strength_thresholds",
                             "field_map_table", "field_battles"}) {
        EXPECT_EQ(after.text(name, "locator"), "manifest") << name;
        for (const char* key : {"address", "sha256", "status"}) EXPECT_EQ(after.text(name, key), before.text(name, key)) << name;
        EXPECT_EQ(after.number(name, "size"), before.number(name, "size")) << name;
    }
}

// A disc whose stage overlays are usable but one (WSTAG202's file holds its stage script, the
// others' files none): the report counts the usable one and lists every other with what
// failed, and still exits 0. The start-up, and the report's run, log one line with how many
// and the first three names; --trace logs what failed for each. So for the script objects whose
// routines those overlays would have held.
TEST_F(GameData, UnusableStageOverlaysAreListedInTheReportAndCountedInOneLogLine) {
    game_disc_recipe recipe = complete_recipe();
    stage_file::stage_recipe wstag202 = stage_file::wstag202_recipe();
    wstag202.entry = 0x800A5E30; // the disc's map table's entry of map 0x201
    // The file's whole content is replaced by an image with a stage script. The change has to come
    // before the build, as the disc's file table is made from the recipe's files.
    file_of(recipe, 523)->data = stage_file::stage_image(wstag202);
    std::vector<std::string> args = with(game_disc_write_plain(game_disc_build_bootable(recipe)), {"--no-disc-check"});
    program_run report = run(with(args, {"--print-game-data"}));
    ASSERT_EQ(report.exit_status, 0) << report.err;
    game_data_report doc(report.out);
    const json_node* overlays = port_json_get(doc.root, "stage_overlays");
    EXPECT_EQ(number_of(overlays, "usable"), 1);
    const json_node* unusable = port_json_get(overlays, "unusable");
    ASSERT_NE(unusable, nullptr) << report.out.substr(0, 2000);
    // The log line names three overlays and counts the rest. With three or fewer, the expected
    // text built below would have no rest to count, and its subtraction from an unsigned size
    // could wrap.
    ASSERT_GT(unusable->count, 3u);
    // Name and reason are copied out in the report's order. The log must use the same order, since
    // the first three names are taken from this list.
    std::vector<std::pair<std::string, std::string>> listed;
    for (size_t i = 0; i < unusable->count; i++)
        listed.push_back({text_of(&unusable->children[i], "name"), text_of(&unusable->children[i], "reason")});
    for (const auto& [name, reason] : listed) {
        EXPECT_EQ(name.substr(0, 5), "WSTAG") << name;
        EXPECT_NE(name, "WSTAG202");
        EXPECT_NE(reason, "(none)") << name;
    }
    // The total is the unusable ones and the single usable one. If 10 were listed, the line would
    // read 10 of 11, name three and end with 7 more.
    const std::string line = "port: game data: " + std::to_string(listed.size()) + " of " +
                             std::to_string(listed.size() + 1) + " stage overlays are unusable: " + listed[0].first +
                             ", " + listed[1].first + ", " + listed[2].first + " and " +
                             std::to_string(listed.size() - 3) +
                             " more (entering one of their maps stops the game; --print-game-data or --trace tells "
                             "what failed)\n";
    const struct {
        const char* run;
        std::vector<std::string> more;
        // True where the run must also log a line for each unusable overlay, which only the traced
        // start-up does.
        bool each;
    } cases[] = {
        {"the report", {"--print-game-data"}, false},
        {"the start-up", {"--max-frames", "2"}, false},
        {"the start-up traced", {"--max-frames", "2", "--trace"}, true},
    };
    for (const auto& c : cases) {
        // The report has already been run above and is used again here; only the start-ups are new
        // runs.
        program_run r = c.more[0] == "--print-game-data" ? report : run(with(args, c.more));
        EXPECT_EQ(r.exit_status, 0) << c.run << "\n" << r.err.substr(0, 3000);
        EXPECT_EQ(count_lines_containing(r.err, " stage overlays are unusable: "), 1) << c.run;
        EXPECT_NE(r.err.find(line), std::string::npos) << c.run << ": no line\n" << line;
        // The singular "is unusable" occurs in the lines about one overlay, while the summary says
        // "are unusable", so the two counts do not mix.
        EXPECT_EQ(count_lines_containing(r.err, " is unusable: "), c.each ? (int)listed.size() : 0) << c.run;
        for (const auto& [name, reason] : listed) {
            const bool logged = r.err.find("port: game data: " + name + " is unusable: " + reason + "\n") != std::string::npos;
            EXPECT_EQ(logged, c.each) << c.run << ": " << name;
        }
        // The script objects whose routines lie in the unusable overlays: one line counts them.
        std::smatch counted;
        // How many routines are affected depends on the synthetic files, so the number is captured
        // from the line instead of being fixed here. The match refers into r.err, which has to
        // stay unchanged while counted is used.
        ASSERT_TRUE(std::regex_search(r.err, counted,
                                      std::regex("\nport: game data: ([0-9]+) script-object routines in the stage slot "
                                                 "are no stage script's routine: object [0-9]+'s [a-z]+ at 0x800A[0-9A-F]{4}, "
                                                 "[^\n]* and [0-9]+ more \\(--trace names each\\)\n")))
            << c.run << "\n" << r.err.substr(0, 3000);
        EXPECT_EQ(count_lines_containing(r.err, "script-object routines"), 1) << c.run;
        // Under --trace the number of single lines must equal the number the summary claimed; in
        // the other runs there must be none.
        EXPECT_EQ(count_lines_containing(r.err, "port: game data: script object "), c.each ? std::stoi(counted[1]) : 0)
            << c.run;
    }
}

// Covers the identification from both sides: a disc with the game's data is accepted and logged as
// such, and the same disc with a damaged executable is refused in the report and at start-up. The
// test has meaning only in a build without a digest and is skipped otherwise.
TEST_F(GameData, WithoutADigestTheDiscIsIdentifiedByItsData) {
    if (accepted_disc.sha1[0]) GTEST_SKIP() << "this build is configured with an accepted digest";
    game_disc disc = game_disc_build_bootable(complete_recipe());
    std::string image;
    std::vector<std::string> args = with(game_disc_write_plain(disc, &image), {"--max-frames", "5"});
    // The number of sectors is the image's size over the size of a raw sector, and the digest
    // covers the raw image, so the line can be foretold from the built disc.
    std::string identified = "port: disc: " + image + ": " + std::to_string(disc.image.size() / DISC_RAW_SECTOR) +
                             " sectors, SHA-1 " + sha1_of(disc.image) +
                             " (no accepted digest in this build: identified by its data)\n";
    // The same command is run twice with the same cache. The first run has to hash the image; the
    // second may rely on what the first left in the cache, and must print the same line, digest
    // included.
    for (const char* start : {"hashed", "vouched for by its stamp"}) {
        program_run r = run(args);
        EXPECT_EQ(r.exit_status, 0) << start << "\n" << r.err;
        EXPECT_NE(r.err.find(identified), std::string::npos) << start << ": no line\n" << identified << r.err;
    }

    // A disc that is not the game's: the report says why it is not accepted, and its log says so as
    // the start-up does.
    patch_executable(disc, 0, 0x4B4F4F42);
    // Writes the damaged image and stores its path in image again, because the expected messages
    // quote the path of the disc in use. The argument list is a new one for the same reason.
    std::vector<std::string> damaged = game_disc_write_plain(disc, &image);
    const std::string what = "executable: \\TEST.EXE;1 is not a PS-X EXE (no \"PS-X EXE\" at its start)";
    const std::string refused = "disc: " + image + " is not an accepted Quillmoor disc: " + what;
    program_run report = run(with(damaged, {"--print-game-data"}));
    EXPECT_EQ(report.exit_status, 1) << report.err;
    game_data_report doc(report.out);
    const json_node* d = port_json_get(doc.root, "disc");
    ASSERT_NE(port_json_get(d, "accepted"), nullptr) << report.out.substr(0, 300);
    EXPECT_FALSE(port_json_get(d, "accepted")->boolean);
    EXPECT_EQ(text_of(d, "reason"), "no accepted digest in this build, and its data is not the game's: " + what);
    EXPECT_NE(report.err.find("port: " + refused + "\n"), std::string::npos) << report.err;
    // The start-up ends in that line alone, counting the other items; it suggests no --no-disc-check,
    // since unchecked the run ends the same way, also in one line.
    const std::string more = more_failed(doc, "executable");
    // Without an executable there are no tables in it either, so other required items fail as
    // well. Were the text empty, the comparison of the fatal lines below would not test the count.
    EXPECT_NE(more, "") << "the other items fail without an executable";
    const struct {
        const char* run;
        std::vector<std::string> more;
        std::string fatal;
        const char* alone;
    } starts[] = {
        {"checked", {}, "port: fatal: " + refused + more + "\n", "not an accepted Quillmoor disc"},
        {"unchecked", {"--no-disc-check"}, "port: fatal: game data: " + what + more + "\n", "game data: "},
    };
    for (const auto& c : starts) {
        program_run r = run(with(with(damaged, {"--max-frames", "5"}), c.more));
        EXPECT_EQ(r.exit_status, 1) << c.run << "\n" << r.err;
        EXPECT_NE(r.err.find(c.fatal), std::string::npos) << c.run << ": no line\n" << c.fatal << r.err;
        // The two counts are added because the checked run speaks of the disc and the unchecked
        // one of the game data. A sum of 1 means that one such line was written, whichever of the
        // two it was.
        EXPECT_EQ(count_lines_containing(r.err, "game data: ") + count_lines_containing(r.err, "Quillmoor disc"), 1)
            << c.run << ": the fatal comes alone\n" << r.err;
    }
}

// Works within the test's own process and not through the binary, because the digest of a
// synthetic disc has to be put in place of the one compiled in. The built image must be accepted
// under it, and an image that differs in one bit refused.
TEST(GameDataDigest, ABuildWithADigestAcceptsThatImageAndRefusesAnother) {
    std::string cache = make_scratch_dir();
    game_disc disc = game_disc_build_bootable(complete_recipe());
    std::string image, other;
    game_disc_write_plain(disc, &image);
    // The digest is taken before the image is altered, so it stands for the first file written.
    // The second file is written after the change.
    std::string digest = sha1_of(disc.image);
    // Flips one bit of the last byte. The size stays the same, so the second image can be told
    // from the first only by hashing it to its end.
    disc.image[disc.image.size() - 1] ^= 1;
    game_disc_write_plain(disc, &other);
    // Starts from the compiled-in description, so the label stays, and replaces digest and size.
    // The digest is held as a pointer into the local string, which must therefore live and stay
    // unchanged until both checks are done.
    static disc_info configured = accepted_disc;
    configured.sha1 = digest.c_str();
    configured.size = disc.image.size();
    // EXPECT_EXIT runs the block in a child process, so its environment, its open disc and its
    // exit do not touch the test. Status 0 is given only if the disc was checked against exactly
    // this description; 2 would mean that another one was used.
    EXPECT_EXIT(
        {
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            disc_open_as(image.c_str(), DISC_CHECK_ON, configured);
            exit(disc_checked() == &configured ? 0 : 2);
        },
        testing::ExitedWithCode(0), "sectors, SHA-1 " + digest + " \\(Europe \\(SLES-09284\\), unpatched\\)");
    // exit(0) is reached only if the altered image is let through. The status 1 that is expected
    // must thus come from the opening itself, whose message gives both digests. At this point
    // sha1_of sees the altered image, the one in other.
    EXPECT_EXIT(
        {
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            disc_open_as(other.c_str(), DISC_CHECK_ON, configured);
            exit(0);
        },
        testing::ExitedWithCode(1),
        "is not an accepted Quillmoor disc: SHA-1 " + sha1_of(disc.image) + ", expected " + digest);
}

// A screen overlay's table damaged on the disc: its item fails with what is wrong with it (each
// optional: the run still passes), and the other items of the overlay stay found.
TEST_F(GameData, AScreenTableDamagedOnTheDiscFailsByWhatIsWrong) {
    const struct {
        const char* item;
        const char* overlay;
        // The address is built from the table's start, the record's size and the field's offset.
        // Rewards, for instance, are rows of three 4-byte numbers, so + 12 * 10 + 4 is the second
        // number of reward 10. A size above 4 fills a whole stretch, which is how the cases
        // without an end mark or with a blank frame are made.
        uint32_t address, size, value; // size bytes of the value's, repeated
        const char* failure;
    } cases[] = {
        {"fight_report_rewards", "STFGTREP", SCREEN_DISC_REPORT_REWARDS + 12 * 10 + 4, 4, 717,
         "reward 10: (35, 717, 1490), not (35, 718, 1490)"},
        {"fight_report_rewards", "STFGTREP", SCREEN_DISC_REPORT_REWARDS + 12 * 5 + 8, 4, 5476,
         "reward 5: money 5476, not 0 to 5475"},
        {"skill_rules", "STFGTREP", SCREEN_DISC_REPORT_RULES + 7 * 44 * 16 + 6, 2, 19,
         "creature 7's first rule differs from the game's"},
        {"skill_rules", "STFGTREP", SCREEN_DISC_REPORT_RULES + 3 * 16 + 12, 2, 15, "creature 0, rule 3: out of range"},
        {"title_backdrop_scripts", "STQLTITL", SCREEN_DISC_TITLE_SCRIPT_LISTS + 2 * 0x40, 2, 16,
         "script 2 at 0x800834A0: pair 0 is not (15, 1)"},
        {"title_backdrop_scripts", "STQLTITL", SCREEN_DISC_TITLE_SCRIPT_LISTS + 5 * 0x40 + 4 * 5, 4, 0x10007,
         "script 5 at 0x80083560: pair 6 lasts no time"},
        {"save_map_area_table", "STGMCARD", SCREEN_DISC_CARD_MAP_AREAS + 4 * 5, 1, 16, "map 0x02D7: area 16, not 17"},
        {"save_map_area_table", "STGMCARD", SCREEN_DISC_CARD_MAP_AREAS + 4 * 1 + 2, 2, 0x0300,
         "row 1: map 0x0300, no field map"},
        {"save_icon_frames", "STGMCARD", SCREEN_DISC_CARD_ICON + 128, 128, 0, "frame 1 is blank"},
        {"status_page_table", "STSTATUS", SCREEN_DISC_STATUS_PAGES + 4 * 6, 4, SCREEN_DISC_STATUS_OTHER_PAGES,
         "row 0, choice 6 is not empty"},
        {"status_map_area_table", "STSTATUS", SCREEN_DISC_STATUS_AREAS + 12 * 46 + 4, 4, 226,
         "area 46: (37, 226, 253), not (37, 225, 253)"},
        {"status_map_area_table", "STSTATUS", SCREEN_DISC_STATUS_AREAS + 12 * 20, 12, 400,
         "area 20: (400, 400, 400) off the map"},
        {"status_map_area_of_map", "STSTATUS", SCREEN_DISC_STATUS_AREA_OF_MAP + 0x70, 1, 5,
         "low byte 0x70: region 0, not 1"},
        {"status_map_area_of_map", "STSTATUS", SCREEN_DISC_STATUS_AREA_OF_MAP + 0x70, 1, 0x80 | 46,
         "low byte 0x70: area 47, not 1 to 46"},
        {"status_map_area_of_map", "STSTATUS", SCREEN_DISC_STATUS_AREA_OF_MAP + 0x70, 0xD7 - 0x70, 0xFFFFFFFF,
         "region 1 has no field map"},
        {"status_map_marker_lists", "STSTATUS", SCREEN_DISC_STATUS_MARKER_LIST + 0x20 * 4 + 3, 1, 23,
         "marker 23, not 1 to 22"},
        {"status_map_marker_positions", "STSTATUS", SCREEN_DISC_STATUS_MARKER_PLACES + 8 * 22 + 4, 4, 37,
         "marker 22: (198, 37), not (198, 36)"},
        {"status_map_marker_positions", "STSTATUS", SCREEN_DISC_STATUS_MARKER_PLACES + 8 * 5, 8, 400,
         "marker 5: (400, 400) off the map"},
        {"title_backdrop_scripts", "STQLTITL", SCREEN_DISC_TITLE_SCRIPT_LISTS + 7 * 0x40, 4 * 64, 0x10005,
         "script 7 at 0x800835E0: no end within 64 pairs"},
        {"save_map_area_table", "STGMCARD", SCREEN_DISC_CARD_MAP_AREAS, 4 * 240, 0x0200000B,
         "no row with map 0 ends the table"},
        {"save_icon_frames", "STGMCARD", SCREEN_DISC_CARD_ICON + 64, 4, SCREEN_DISC_CARD_MAP_AREAS,
         "byte 64 holds the address 0x80083000"},
        {"status_page_table", "STSTATUS", SCREEN_DISC_STATUS_PAGES + 4 * (7 + 3), 4, SCREEN_DISC_STATUS_REGION_MAP,
         "choice 3 differs between the rows"},
        {"status_page_table", "STSTATUS", SCREEN_DISC_STATUS_PAGES + 4 * (7 + 6), 4, SCREEN_DISC_STATUS_REGION_MAP,
         "the option and card pages are not as the game's"},
        {"status_map_marker_lists", "STSTATUS", SCREEN_DISC_STATUS_MARKER_LIST + 0x20 * 4, 23, 0x01010101,
         "at 0x80083C40: no end within 23 markers"},
        {"soundtst_sound_ids", "SOUNDTST", SCREEN_DISC_SOUND_LISTS, 4, 0x80300000,
         "bank 1: its 113 sounds at 0x80300000 are not in the image"},
        {"soundtst_sound_ids", "SOUNDTST", SCREEN_DISC_SOUND_ROWS + 16 * 99 + 4, 4, 0x8004503D,
         "bank 1: sound 99 is 0x8004503D"},
        {"soundtst_sound_ids", "SOUNDTST", SCREEN_DISC_SOUND_ROWS + 16 * 113 + 4, 4, 0x80040001,
         "bank 1: no end after its 113 sounds at 0x80084800"},
    };
    // Every case builds its own disc from a fresh recipe with one place damaged, so the failure
    // can have no other cause. The damage is made in the overlay's file before the build.
    for (const auto& c : cases) {
        game_disc_recipe recipe = complete_recipe();
        screen_overlay_damage(recipe.files, c.overlay, c.address, c.size, c.value);
        std::vector<std::string> args = game_disc_write_plain(game_disc_build_bootable(recipe));
        program_run r = run(with(args, {"--no-disc-check", "--print-game-data"}));
        EXPECT_EQ(r.exit_status, 0) << c.item << ": optional";
        game_data_report doc(r.out);
        const std::string status = text_of(doc.item(c.item), "status");
        // Looks for the reason within the status instead of comparing the whole, since the text
        // may begin with the overlay or the place at which the table was examined.
        EXPECT_NE(status.find(c.failure), std::string::npos) << c.item << ": " << status;
        for (const char* other : {"fight_report_rewards", "skill_rules", "save_map_area_table", "save_icon_frames",
                                  "status_page_table", "status_map_area_of_map", "soundtst_sound_ids"}) {
            // A neighbour is an item of the same owner, and it must still be found beside the
            // damaged one. Cases that damage status_page_table are left out of this comparison.
            if (strcmp(other, c.item) != 0 && text_of(doc.item(other), "owner") == text_of(doc.item(c.item), "owner") &&
                strcmp(c.item, "status_page_table") != 0) {
                EXPECT_EQ(text_of(doc.item(other), "status"), "ok") << other << " beside the damaged " << c.item;
            }
        }
    }
}

// The battle rewards' check, called as the import calls it on each candidate: a table of 335
// rewards of skill base, experience and money whose rows 0, 1, 2, 10, 324 and 334 are the game's
// passes; a table that differs in one of those rows, or holds a value past the game's largest
// (99, 2,365 and 5,475) or below 0, or zeros, is refused.
TEST(GameDataChecks, BattleRewardsAreKnownByTheirRowsAndRanges) {
    // The item is fetched by name from the program's own list, so the check under test is the one
    // registered for the import. The size is asserted too: 335 rows of 12 bytes, on which the
    // tables built below depend.
    const game_data_item* rewards = game_data_item_named("fight_report_rewards");
    ASSERT_NE(rewards, nullptr);
    ASSERT_NE(rewards->check, nullptr);
    ASSERT_EQ(rewards->size, 335u * 12);
    const struct {
        const char* shows;
        // A case changes one field of one row: 0 is the skill base, 1 the experience and 2 the
        // money.
        uint32_t reward, field;
        int32_t value;
        const char* failure; // null: accepted
    } cases[] = {
        {"the game's rows", 3, 0, 50, nullptr},
        {"the largest skill base", 7, 0, 99, nullptr},
        {"the largest experience", 7, 1, 2365, nullptr},
        {"the largest money", 333, 2, 5475, nullptr},
        {"money past the largest", 333, 2, 5476, "reward 333: money 5476, not 0 to 5475"},
        {"negative experience", 7, 1, -1, "reward 7: experience -1, not 0 to 2365"},
        {"a skill base past the largest", 5, 0, 100, "reward 5: skill base 100, not 0 to 99"},
        {"the least integer as money", 12, 2, INT32_MIN, "reward 12: money -2147483648, not 0 to 5475"},
        {"row 10's experience changed", 10, 1, 717, "reward 10: (35, 717, 1490), not (35, 718, 1490)"},
        {"row 334's money changed", 334, 2, 471, "reward 334: (47, 235, 471), not (47, 235, 470)"},
        {"row 0 not empty", 0, 1, 1, "reward 0: (0, 1, 0), not (0, 0, 0)"},
    };
    // Each entry is a row's number followed by its three values. Row 0 is not listed because it
    // must be all zeros, which a new vector already is.
    const int32_t known[][4] = {{1, 12, 120, 240}, {2, 14, 140, 280}, {10, 35, 718, 1490}, {324, 68, 4, 0}, {334, 47, 235, 470}};
    // Writes the value with its low byte first. The conversion to unsigned makes the shifts well
    // defined for negative numbers, so -1 becomes four bytes of 0xFF.
    auto put = [](std::vector<uint8_t>& table, uint32_t at, int32_t value) {
        for (uint32_t b = 0; b < 4; b++) table[at + b] = (uint8_t)((uint32_t)value >> (8 * b));
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> table(335 * 12);
        // The order of the three writes matters: first harmless filler (10, 11, 12) in every row
        // but 0, then the fixed rows over it, and last the case's own value, which would be lost
        // if it were written earlier. Filler is needed because it keeps the rows in between within
        // the allowed ranges.
        for (uint32_t r = 1; r < 335; r++)
            for (uint32_t f = 0; f < 3; f++) put(table, 12 * r + 4 * f, 10 + (int32_t)f);
        for (const auto& k : known)
            for (uint32_t f = 0; f < 3; f++) put(table, 12 * (uint32_t)k[0] + 4 * f, k[1 + f]);
        put(table, 12 * c.reward + 4 * c.field, c.value);
        char failure[128] = "";
        const bool accepted = rewards->check(boot_executable{}, table.data(), 0, (uint32_t)table.size(), failure, sizeof failure);
        EXPECT_EQ(accepted, c.failure == nullptr) << c.shows;
        // A check that accepts must leave the message untouched, so the empty string it was given
        // is expected back.
        EXPECT_EQ(std::string(failure), c.failure ? c.failure : "") << c.shows;
    }
    const std::vector<uint8_t> zeros(335 * 12);
    char failure[128] = "";
    EXPECT_FALSE(rewards->check(boot_executable{}, zeros.data(), 0, (uint32_t)zeros.size(), failure, sizeof failure));
    // Row 0 is meant to be zero and passes, so the first row to give away a blank table is row 1.
    EXPECT_STREQ(failure, "reward 1: (0, 0, 0), not (12, 120, 240)");
}

// The arena and game data checked at start-up and after a reset, with a planted entry of the
// imported file table changed between them.
TEST_F(GameData, ImportedDataIsInTheSnapshot) {
    game_disc disc = game_disc_build_bootable(complete_recipe());
    game_disc_entry wstag200 = game_disc_entry_of(disc, WSTAG200_FILE);
    // The debug client shows memory as two hexadecimal digits a byte in memory order. The poked
    // text is the word 0x12345678 with its low byte first, and planted needs 9 characters for 8
    // digits and a terminator.
    char planted[9], poked[] = "78563412";
    // The first sector that the builder assigned is spelled out low byte first, as it lies in the
    // console's memory, so it can be compared with the reply as text.
    snprintf(planted, sizeof planted, "%02x%02x%02x%02x", wstag200.lba & 0xFF, wstag200.lba >> 8 & 0xFF,
             wstag200.lba >> 16 & 0xFF, wstag200.lba >> 24);
    char address[16];
    // The table holds one 4-byte first sector per file, so the entry of file 466 is at 0x80044F6C
    // + 1864 = 0x800456B4.
    snprintf(address, sizeof address, "0x%08X", 0x80044F6C + 4 * WSTAG200_FILE);
    std::string peek = std::string(R"({"op": "peek_ps1", "addr": ")") + address + R"(", "len": 4})";
    debugged_program game(QLM_GAME_BINARY, with(game_disc_write_plain(disc), {"--no-disc-check"}),
                          {"QLM_PORT_RESET_CHECK=1", cache});
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    request(fd, R"({"op": "step", "frames": 5})");
    // The frames stepped before this let the start-up finish its import. The value is read once
    // before anything is changed, which shows that the address is right.
    EXPECT_NE(request(fd, peek).find(std::string("\"data\": \"") + planted + "\""), std::string::npos) << "imported";
    request(fd, std::string(R"({"op": "poke_ps1", "addr": ")") + address + R"(", "data": ")" + poked + "\"}");
    // Confirms that the poke took effect. Without it, finding the imported value after the reset
    // would prove nothing, since it might never have been gone.
    EXPECT_NE(request(fd, peek).find(std::string("\"data\": \"") + poked + "\""), std::string::npos);
    EXPECT_NE(request(fd, R"({"op": "reset"})").find("\"ok\": true"), std::string::npos);
    request(fd, R"({"op": "step", "frames": 5})");
    EXPECT_NE(request(fd, peek).find(std::string("\"data\": \"") + planted + "\""), std::string::npos)
        << "the reset brings the imported value back";
    request(fd, R"({"op": "quit"})");
    // The exit is awaited before the log is read, so the lines of both checks have been written by
    // then.
    EXPECT_EQ(game.wait_exit(), 0) << game.log();
    std::string log = game.log();
    for (const char* label : {"startup", "reset"})
        EXPECT_EQ(count_lines_containing(log, std::string("port: reset: check (") + label), 1) << label << "\n" << log;
    // One line for the start-up and one for the reset: the memory has to match its power-on state
    // both times, in spite of the entry changed in between.
    EXPECT_EQ(count_lines_containing(log, "as at power-on"), 2) << log;
}

// A 16-bit TIM of 320 x 480: bands of colour that change along both axes.
std::vector<uint8_t> boot_tim() {
    // 8 bytes of file header, 12 of the pixel block's header and 2 bytes for each pixel, 307,220
    // in all. The pixels therefore begin at byte 20, which the loops below and the comparison in
    // the test both rely on.
    std::vector<uint8_t> tim(8 + 12 + 320 * 480 * 2);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) tim[at + (size_t)i] = (uint8_t)(v >> (8 * i));
    };
    put32(0, 0x10);
    put32(4, 2);
    // The block's length includes its own 12 bytes of header. The words after it are the picture's
    // position, (0, 0), and its size, with the width in the lower half and the height in the
    // upper.
    put32(8, 12 + 320 * 480 * 2);
    put32(12, 0);
    put32(16, 320 | 480u << 16);
    for (uint32_t y = 0; y < 480; y++)
        for (uint32_t x = 0; x < 320; x++) {
            // Each colour takes 5 bits. The divisors spread the picture over the full range: x /
            // 10, y / 15 and (x + y) / 25 each run from 0 to 31. As the colours depend on both
            // axes, a picture that is shifted, cut or swapped in its axes does not compare equal.
            uint16_t p = (uint16_t)((x / 10 & 31) | (y / 15 & 31) << 5 | ((x + y) / 25 & 31) << 10);
            tim[20 + (y * 320 + x) * 2] = (uint8_t)p;
            tim[21 + (y * 320 + x) * 2] = (uint8_t)(p >> 8);
        }
    return tim;
}

// The rectangle (0, 0)-(320, 480) of each picture in a vram dump; the first one written as a PPM
// to look at.
std::vector<std::vector<uint8_t>> boot_rectangles(const std::string& dump, const std::string& ppm) {
    std::vector<std::vector<uint8_t>> pictures;
    // A picture in the dump is the whole video memory, 1024 x 512 pixels of 2 bytes, 1,048,576
    // bytes in all. A line is 2048 bytes long, of which the first 640 are the 320 pixels wanted.
    const size_t picture = 1024 * 512 * 2;
    // Takes whole pictures only; an incomplete one at the end of the dump is left out. An empty
    // dump gives an empty list, and the caller's check on its size reports it.
    for (size_t at = 0; at + picture <= dump.size(); at += picture) {
        std::vector<uint8_t>& r = pictures.emplace_back();
        for (size_t y = 0; y < 480; y++)
            r.insert(r.end(), dump.begin() + (ptrdiff_t)(at + y * 2048), dump.begin() + (ptrdiff_t)(at + y * 2048 + 640));
    }
    if (!pictures.empty()) {
        EXPECT_TRUE(vram_picture_write(dump, 0, 0, 320, 480, ppm));
    }
    return pictures;
}

// The picture is compared pixel by pixel in video memory, once after the start and once after a
// reset, since a reset has to bring it back from the imported data. The second case has no picture
// in the executable and must leave the same area black.
TEST_F(GameData, TheBootPictureShowsAtStartUpAndAfterAReset) {
    std::vector<uint8_t> tim = boot_tim();
    struct {
        const char* shows;
        bool planted;
    } cases[] = {{"a TIM in the executable", true}, {"none: black", false}};
    for (const auto& c : cases) {
        game_disc_recipe recipe = complete_recipe();
        // The body is made to end at 0x800F1000. The picture starts at 0x800A5DE0 and, being
        // 307,220 bytes long, ends at 0x800F0DF4, just within it.
        recipe.exe_size = 0x800F1000 - 0x80010000;
        if (c.planted) recipe.exe_plants.push_back({SLOT_TIER2, tim});
        game_disc disc = game_disc_build_bootable(recipe);
        std::string dir = make_scratch_dir();
        // The script waits the same 12 frames before each capture, on either side of the reset, so
        // the two dumps show the same moment of the start-up. Their names become part of the file
        // names read below.
        ASSERT_TRUE(disc_write_file(dir + "/script.json", std::string(R"({"steps": [
            {"type": "wait_frames", "frames": 12}, {"type": "vram", "frames": 1, "name": "boot"},
            {"type": "reset"}, {"type": "wait_frames", "frames": 12}, {"type": "vram", "frames": 1, "name": "again"}]})")));
        program_run r = run(with(game_disc_write_plain(disc), {"--no-disc-check", "--script", dir + "/script.json"}),
                            {"QLM_PORT_CHECKPOINT_DIR=" + dir, "QLM_PORT_RESET_CHECK=1"});
        ASSERT_EQ(r.exit_status, 0) << c.shows << "\n" << r.err;
        // Starts out as zeros, which is black, and remains so in the case without a picture.
        // Otherwise it becomes the TIM's pixels without the 20 bytes of headers.
        std::vector<uint8_t> want(320 * 480 * 2);
        if (c.planted) want.assign(tim.begin() + 20, tim.end());
        for (const char* name : {"boot", "again"}) {
            auto pictures = boot_rectangles(read_file(dir + "/vram_" + name + ".bin"), dir + "/" + name + ".ppm");
            // Each capture was asked for one frame, so there must be exactly one picture; the
            // assertion also protects the access to the first one.
            ASSERT_EQ(pictures.size(), 1u) << c.shows << " " << name;
            // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both vectors of
            // 307,200 bytes on a failure. The message points to the PPM instead, which can be
            // looked at.
            EXPECT_TRUE(pictures[0] == want) << c.shows << ": " << name << ", see " << dir << "/" << name << ".ppm";
        }
        // The check of the memory must pass twice, at start-up and after the reset. With a picture
        // the slot is not zero at power-on, and the log has to allow for that in its wording;
        // without one the memory is zero throughout.
        EXPECT_EQ(count_lines_containing(r.err, c.planted ? "zero but the boot picture) as at power-on"
                                                           : "(4361040 bytes, zero) as at power-on"),
                  2)
            << c.shows << "\n" << r.err;
    }
}

}} // namespace
