// The game view: lookups by PS1 address at the edges of symbols, prefixes and fields, and
// the saved-game image.
#include <gtest/gtest.h>

#include <cstring>

#include "game_data.h"
#include "runtime/core/arena.h"
#include "runtime/core/game_view.h"
#include "runtime/core/overlay.h"
#include "runtime/core/sha.h"
#include "standin_game.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Checks the read-only view that turns a PS1 address and a size into a host pointer, a data value
// or an accessor result. A test loads an overlay or writes straight into the game's global
// records, then asks the view and compares. Later tests take a snapshot of the saved-game image
// and look at its bytes or digest. The globals and the current overlay are shared by the tests, so
// the fixture resets the overlays on both sides of each one.
constexpr uint32_t gamestate_address = 0x80048D34;
constexpr uint32_t pad_random_address = 0x8004DC04;
constexpr uint32_t field_busy_address = 0x80099DD8;

class GameView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { overlay_snapshot(); }
    // After this reset no tier-1 overlay is current, and tests that expect a null overlay field or
    // the default scene rely on that.
    void SetUp() override { overlay_reset(); }
    void TearDown() override { overlay_reset(); }
};

TEST_F(GameView, LookupsAtTheEdgesOfWhatIsReadable) {
    // FIELDSTG must be current before the table is checked, or the busy-word row would find
    // nothing.
    overlay_load(1, STANDIN_FILE_FIELDSTG, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    struct row {
        const char* shows;
        uint32_t address, size;
        // A lookup must fit as a whole: 2 bytes at offset 9978 end at 9980, where the function
        // slots begin, while 4 bytes from the same start would run into them and give null.
        // Likewise, offset 80 of the records state is the last readable word before the slot at
        // 84.
        const void* expected;
    } rows[] = {
        {"the random index", pad_random_address, 4, &pad_random.index},
        {"8 bytes at the random index pass its prefix", pad_random_address, 8, nullptr},
        {"the last 2 bytes before the function slots", gamestate_address + 9978, 2, gamestate_data.data + 9978},
        {"4 bytes reaching the function slots", gamestate_address + 9978, 4, nullptr},
        {"the stage in overlay_module", 0x80055D28, 4, &overlay_module.stage},
        {"the tier-2 file in overlay_module", 0x80055D2C, 4, &overlay_module.tier2_file},
        {"overlay_module past its prefix", 0x80055D30, 4, nullptr},
        {"a readable symbol", 0x8005CCAC, 4, &records_60hz},
        {"the second word of a readable symbol", 0x8005CCF4, 4, &records_field_menu_choice[1]},
        {"a record of native pointers", 0x80042B98, 4, nullptr},
        {"the last word before a record's function slot", 0x80042B1C + 80, 4, (const uint8_t*)&records_state + 80},
        {"a record at its function slot", 0x80042B1C + 84, 4, nullptr},
        {"a memory-card field", 0x800487E4, 4, &memcard_state.directory[1]},
        {"inside the memory-card title", 0x80048760 + 127, 1, &memcard_state.title[127]},
        {"FIELDSTG's busy word while it is current", field_busy_address, 4, &fieldstg_vars.field_busy},
        {"an address no symbol holds", 0x80010000, 4, nullptr},
    };
    for (const auto& r : rows) EXPECT_EQ(game_symbol_ptr(r.address, r.size), r.expected) << r.shows;
}

TEST_F(GameView, OverlayFieldsExistOnlyWhileTheirOverlayIsCurrent) {
    EXPECT_EQ(game_symbol_ptr(field_busy_address, 4), nullptr) << "no tier-1 overlay";
    overlay_load(1, STANDIN_FILE_FIGHTSTG, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    EXPECT_EQ(game_symbol_ptr(field_busy_address, 4), nullptr) << "the battle is current";
    EXPECT_EQ(game_scene_is_2d(), 0);
    // Loading the second overlay into the same slot replaces the first, so the address that was
    // null a moment ago now resolves.
    overlay_load(1, STANDIN_FILE_FIELDSTG, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    EXPECT_NE(game_symbol_ptr(field_busy_address, 4), nullptr);
    EXPECT_EQ(game_scene_is_2d(), 1);
}

TEST_F(GameView, DataReadsExtendBySignedness) {
    // Bytes 2 and 3 hold 00 80, which read little-endian as 0x8000: -32768 when sign-extended from
    // 16 bits and 32768 when zero-extended. The single byte 0xFE gives -2 or 254 in the same way.
    records_battle_results[0] = 0xFE;
    records_battle_results[2] = 0x00;
    records_battle_results[3] = 0x80;
    struct row {
        uint32_t address, size;
        int is_signed;
        int32_t value;
    } rows[] = {
        {0x80042B84, 1, 1, -2}, {0x80042B84, 1, 0, 254}, {0x80042B86, 2, 1, -32768}, {0x80042B86, 2, 0, 32768},
    };
    for (const auto& r : rows) {
        int32_t v = 0;
        ASSERT_EQ(game_data_read(r.address, r.size, r.is_signed, &v), 1);
        EXPECT_EQ(v, r.value) << std::hex << r.address << " size " << r.size << " signed " << r.is_signed;
    }
    int32_t v;
    EXPECT_EQ(game_data_read(0x80042B84, 8, 0, &v), 0) << "8 bytes is not a data read";
    EXPECT_EQ(game_data_read(0x80010000, 4, 0, &v), 0) << "unmapped";
}

TEST_F(GameView, AccessorsReadTheGamesRecords) {
    overlay_module.stage = 7;
    overlay_module.tier2_file = -1;
    int32_t map = 0x0E01;
    // The map number sits at byte offset 0x26C4 of the raw data, so it is copied in as bytes.
    memcpy(gamestate_data.data + 0x26C4, &map, 4);
    pad_random.index = 33;
    EXPECT_EQ(game_stage(), 7);
    // The file number comes back unsigned, so a stored -1 reads as 0xFFFFFFFF.
    EXPECT_EQ(game_file(), 0xFFFFFFFFu);
    EXPECT_EQ(game_map(), 0x0E01);
    EXPECT_EQ(game_random_index(), 33);
    EXPECT_EQ(game_scene_is_2d(), 1) << "no tier-1 overlay";
}

// Hashes a fresh snapshot, optionally with the volatile ranges zeroed first. The ranges are
// half-open: start is cleared and end is not.
std::string image_digest(bool clear_volatile) {
    uint8_t image[GAMESTATE_SIZE];
    gamestate_snapshot(image);
    if (clear_volatile)
        for (int i = 0; i < gamestate_volatile_count(); i++) {
            const byte_range& r = gamestate_volatile_ranges()[i];
            memset(image + r.start, 0, r.end - r.start);
        }
    return sha1_text(image, sizeof image);
}

TEST_F(GameView, SavedGameImageIgnoresVolatileBytesOnlyWhenCleared) {
    EXPECT_EQ(image_digest(false), image_digest(false)) << "twice in one frame";
    std::string before = image_digest(true);
    // These four offsets lie in volatile ranges, so the cleared digest must not move; offset 1,
    // changed below, lies outside them.
    gamestate_data.data[0]++;
    gamestate_data.data[49]++;
    gamestate_data.data[80]++;
    gamestate_data.data[9967]++;
    EXPECT_EQ(image_digest(true), before);
    gamestate_data.data[1]++;
    EXPECT_NE(image_digest(true), before) << "a byte with meaning";
}

TEST_F(GameView, SavedGameImageHoldsFunctionSlotsAsPs1Addresses) {
    uint8_t image[GAMESTATE_SIZE];
    gamestate_snapshot(image);
    uint32_t slot4, slot7, slot0;
    // Slots are 4 bytes each behind the data bytes, so slot 4 is at 16 and slot 7 at 28.
    memcpy(&slot0, image + GAMESTATE_DATA_BYTES, 4);
    memcpy(&slot4, image + GAMESTATE_DATA_BYTES + 16, 4);
    memcpy(&slot7, image + GAMESTATE_DATA_BYTES + 28, 4);
    EXPECT_EQ(slot0, 0u) << "an empty slot";
    EXPECT_EQ(slot4, overlay_exe_address_of((void (*)())gamestate_set_pending_map));
    EXPECT_EQ(slot7, overlay_exe_address_of((void (*)())gamestate_party_member));
    // Without this check, the comparison for slot 4 would also pass if both sides were 0.
    EXPECT_NE(slot4, 0u);
}

TEST_F(GameView, PlayerPositionComesFromThePlayersTask) {
    double x = 0, y = 0;
    EXPECT_EQ(game_player_position(&x, &y), 0) << "no task";
    // Positions are in 256ths: 640 / 256 = 2.5 and -128 / 256 = -0.5. The other task shares the
    // first field and has the lower index, so taking the first match on that field alone would
    // give 1.0 and 1.0.
    standin_task other{5, 1, 256, 256}, player{5, 0, 640, -128};
    heap_objects[3] = &other;
    heap_objects[9] = &player;
    EXPECT_EQ(game_player_position(&x, &y), 1);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, -0.5);
    // The tasks are locals, so the global table must drop its pointers before they go out of
    // scope.
    heap_objects[3] = heap_objects[9] = nullptr;
}

TEST_F(GameView, ForeignFunctionInASlotIsFatal) {
    // The statement runs in a child process, so neither the foreign function nor the exit reaches
    // the other tests. The expected message is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(
        {
            gamestate_data.funcs[2] = [] {};
            uint8_t image[GAMESTATE_SIZE];
            gamestate_snapshot(image);
        },
        ::testing::ExitedWithCode(1),
        "port: fatal: state: gamestate_data.funcs\\[2\\] is not an EXE function of config/symbol_addrs.txt");
}

}} // namespace
