// The field's tables come from FIELDSTG's file on the user's disc: found in its slot image,
// checked and converted before the game starts; a table that does not hold what the field
// relies on ends the start-up with its name and what is wrong.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "port/game_data.h"
#include "runtime/core/json.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_builtin.h"
#include "support/game_disc.h"
#include "support/mips_assembler.h"
#include "support/test_support.h"

namespace {

const char* const field_item_names[] = {
    "field_map_table",
    "field_map_table_45",
};

// A bootable disc of every overlay's file with FIELDSTG's built from the field recipe.
game_disc field_disc(const game_disc_field_recipe& field) {
    game_disc_recipe recipe;
    recipe.files = game_disc_overlay_files(1, 1);
    for (auto& f : recipe.files)
        if (f.id == (int32_t)GAME_DISC_FIELDSTG_FILE) f = game_disc_fieldstg(field);
    return game_disc_build_bootable(recipe);
}

struct json_doc {
    json_node* root = nullptr;
    explicit json_doc(const std::string& text) {
        char err[128];
        root = port_json_parse(text.data(), text.size(), err, sizeof err);
        EXPECT_NE(root, nullptr) << err << "\n" << text.substr(0, 2000);
    }
    ~json_doc() { port_json_free(root); }
    std::string field(const std::string& name, const char* key) const {
        const json_node* items = port_json_get(root, "items");
        for (size_t i = 0; items && i < items->count; i++) {
            if (name != port_json_get(&items->children[i], "name")->string) continue;
            const json_node* n = port_json_get(&items->children[i], key);
            return n && n->kind == JSON_STRING ? n->string : "(none)";
        }
        return "(no item)";
    }
};

class FieldDataImport : public ::testing::Test {
protected:
    void SetUp() override { cache = "XDG_CACHE_HOME=" + make_scratch_dir(); }
    program_run run(const game_disc& disc, std::vector<std::string> more) {
        std::vector<std::string> args = game_disc_write_plain(disc);
        args.push_back("--no-disc-check");
        args.insert(args.end(), more.begin(), more.end());
        return run_program(QLM_GAME_BINARY, args, {cache});
    }
    std::string cache;
};

TEST_F(FieldDataImport, EveryFieldItemIsFoundAtItsPlaceInTheImage) {
    program_run r = run(field_disc(game_disc_field_tables()), {"--print-game-data"});
    ASSERT_EQ(r.exit_status, 0) << r.err << r.out.substr(0, 3000);
    json_doc doc(r.out);
    const struct {
        const char* name;
        uint32_t address;
    } places[] = {
        {"field_map_table", GAME_DISC_FIELD_MAP_TABLE},
        {"field_map_table_45", GAME_DISC_FIELD_MAP_TABLE_45},
    };
    for (const char* name : field_item_names) {
        EXPECT_EQ(doc.field(name, "status"), "ok") << name;
        EXPECT_EQ(doc.field(name, "owner"), "fieldstg") << name;
    }
    for (const auto& p : places) {
        char address[16];
        snprintf(address, sizeof address, "0x%08X", p.address);
        EXPECT_EQ(doc.field(p.name, "address"), address) << p.name;
    }
}

// A row of a map table: the first table's row of map, or the second's.
std::array<uint32_t, 3>& map_row(game_disc_field_recipe& r, uint32_t map, bool table_45 = false) {
    auto& rows = table_45 ? r.map_rows_45 : r.map_rows;
    for (auto& row : rows)
        if (row[0] == map) return row;
    ADD_FAILURE() << "no row for map 0x" << std::hex << map;
    return rows[0];
}

TEST_F(FieldDataImport, ATamperedTableIsANamedFailureAtStartUp) {
    struct row {
        const char* shows;
        void (*change)(game_disc_field_recipe&);
        std::string item, failure;
    };
    const row rows[] = {
        {"map 0x201 naming WSTAG203's file", [](game_disc_field_recipe& r) { map_row(r, 0x201)[1] = 524; },
         "field_map_table", "row 0x201 names file 524, not WSTAG202's 523"},
        {"an entry past the stage slot's routines", [](game_disc_field_recipe& r) { map_row(r, 0x2A0)[2] = 0x800A7600; },
         "field_map_table", "row 0x2A0: entry 0x800A7600 of WSTAG441 is not in 0x800A5E28..0x800A75B0"},
        {"WSTAG200's entry moved", [](game_disc_field_recipe& r) { map_row(r, 0x200)[2] = 0x800A5E80; },
         "field_map_table", "row 0x200: entry 0x800A5E80 is not WSTAG200's 0x800A5E7C"},
        {"the built-in stage's entry outside the field",
         [](game_disc_field_recipe& r) { map_row(r, 0x210)[2] = 0x800A5E7C; }, "field_map_table",
         "row 0x210: entry 0x800A5E7C is no function of FIELDSTG"},
        {"the second table's entry at 0x800A5E24",
         [](game_disc_field_recipe& r) { map_row(r, 0x2EE, true)[2] = 0x800A5E24; }, "field_map_table_45",
         "row 0x2EE: entry 0x800A5E24 of WSTAG974 is not in 0x800A5E28..0x800A75B0"},
        {"the first table without its end record",
         [](game_disc_field_recipe& r) {
             r.plants.push_back({GAME_DISC_FIELD_MAP_TABLE + 16 * 239, mips::bytes({0x2EF, 1, 0x800A6000, 0})});
         },
         "field_map_table", "the record after row 0x2EE has map id 0x2EF, not the end (0)"},
        {"a map id missing from the second table",
         [](game_disc_field_recipe& r) { map_row(r, 0x28A, true)[0] = 0x28B; }, "field_map_table_45",
         "no 55 records of 12 to 32 bytes begin with the words 0x270, 0x271 ... 0x2EE"},
    };
    for (const row& c : rows) {
        game_disc_field_recipe field = game_disc_field_tables();
        c.change(field);
        game_disc disc = field_disc(field);

        program_run start = run(disc, {"--max-frames", "5"});
        EXPECT_EQ(start.exit_status, 1) << c.shows << "\n" << start.err;
        std::string fatal = "port: fatal: game data: " + c.item + ": " + c.failure + "\n";
        EXPECT_NE(start.err.find(fatal), std::string::npos) << c.shows << ": no line\n" << fatal << "in\n" << start.err;

        program_run report = run(disc, {"--print-game-data"});
        EXPECT_EQ(report.exit_status, 1) << c.shows << "\n" << report.err;
        json_doc doc(report.out);
        EXPECT_EQ(doc.field(c.item, "status"), c.failure) << c.shows;
        for (const char* name : field_item_names) {
            if (name == c.item) continue;
            EXPECT_EQ(doc.field(name, "status"), "ok") << c.shows << ": " << name;
        }
    }
}

// The import in this process: the converted tables as the field reads them.
class FieldDataInProcess : public ::testing::Test {
protected:
    void TearDown() override {
        game_disc_eject();
        memset(field_map_table, 0, sizeof field_map_table);
        memset(field_map_table_45, 0, sizeof field_map_table_45);
    }
    void import(const game_disc_field_recipe& field) {
        game_disc disc = field_disc(field);
        game_power_on();
        game_disc_insert(disc);
        game_data_import();
    }
};

TEST_F(FieldDataInProcess, MapTablesHoldTheDiscsRowsAndTheFieldsOwnEntry) {
    import(game_disc_field_tables());
    const struct {
        const field_map_record* table;
        uint32_t row;
        int32_t map, file;
        uint64_t entry;
    } cases[] = {
        {field_map_table, 0, 0x200, 466, 0x800A5E7C},
        {field_map_table, 1, 0x201, 523, 0x800A5E30},
        {field_map_table, 0x10, 0x210, 477, (uint64_t)(uintptr_t)field_builtin_stage_entry},
        {field_map_table, 238, 0x2EE, 1693, 0x800A5E28 + 8 * 238},
        {field_map_table, 239, 0, 0, 0},
        {field_map_table_45, 0, 0x270, 1851, 0x800A6000},
        {field_map_table_45, 54, 0x2EE, 2271, 0x800A6000 + 8 * 54},
        {field_map_table_45, 55, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        EXPECT_EQ(c.table[c.row].map, c.map);
        EXPECT_EQ(c.table[c.row].file, c.file);
        EXPECT_EQ(c.table[c.row].entry, c.entry);
    }
    EXPECT_EQ(overlay_resolve(2, field_map_table[0x10].entry), (void (*)())field_builtin_stage_entry)
        << "the field's own entry passes the resolver unchanged";
}

} // namespace
