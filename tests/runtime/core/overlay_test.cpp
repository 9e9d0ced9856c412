// Overlay loads, the resolver, data files and their CD time, and the start-up copies.
#include <gtest/gtest.h>

#include <cstring>

#include "game_data.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/vsync.h"
#include "standin_game.h"

extern int32_t fieldstg_entry_calls;

namespace { namespace QLM_UNIT {

class Overlay : public ::testing::Test {
protected:
    // Runs once for Overlay and once for its alias OverlayDeathTest. The later snapshot still sees
    // start-up data because TearDown has reset what the earlier tests changed.
    static void SetUpTestSuite() { overlay_snapshot(); }
    void SetUp() override {
        overlay_reset();
        port_arena_clear();
    }
    // The game's data and no current overlay, as at power-on, for the tests that follow.
    void TearDown() override {
        overlay_reset();
        port_arena_clear();
    }
    // Static, like load_fieldstg, so that the captureless lambdas of the death test can call it
    // without a fixture object.
    static uint8_t* tier1_slot() { return (uint8_t*)S32_TO_PTR(ARENA_TIER1_SLOT); }
    static void load_fieldstg() { overlay_load(1, STANDIN_FILE_FIELDSTG, tier1_slot(), nullptr, 0); }
};

TEST_F(Overlay, LoadingAgainRestoresTheOverlaysVariables) {
    // The second pass is the real check: the first leaves the counter at 1, so without a restore
    // it would start at 1 and end at 2.
    for (int load = 0; load < 2; load++) {
        load_fieldstg();
        EXPECT_EQ(fieldstg_entry_calls, 0) << "load " << load;
        overlay_resolve(1, 0x80090000)();
        EXPECT_EQ(fieldstg_entry_calls, 1) << "load " << load;
    }
    EXPECT_STREQ(overlay_current(1)->name, "FIELDSTG");
}

TEST_F(Overlay, ResolverFindsTheCurrentOverlaysFunctions) {
    load_fieldstg();
    const overlay_desc* d = overlay_current(1);
    // Walks the overlay's whole table, so a lookup that fails only at its first or last entry is
    // caught too.
    for (uint64_t i = 0; i < d->function_count; i++)
        EXPECT_EQ(overlay_resolve(1, d->functions[i].ps1_address), d->functions[i].function) << i;
}

// The first two addresses lie just outside the PS1's 2 MB of RAM at 0x80000000: one past its end
// and one before its start. No overlay is loaded here, so these must return before the lookup that
// makes 0x80090000 fatal in the death test.
TEST_F(Overlay, NativePointersPassThroughTheResolver) {
    for (uint64_t address : {0x80200000ull, 0x7FFFFFFFull, 0x401000ull})
        EXPECT_EQ((uint64_t)(uintptr_t)overlay_resolve(1, address), address);
}

TEST_F(Overlay, DataFileCostsOneVsyncPer56448Bytes) {
    struct row {
        uint32_t size;
        int32_t vsyncs;
    } rows[] = {{0, 0}, {56447, 0}, {56448, 1}, {112895, 1}, {143664, 2}};
    static uint8_t source[143664];
    for (const auto& r : rows) {
        // The counter runs on between rows, so a row measures the difference. 112895 is one byte
        // short of two units and costs 1; 143664 / 56448 is 2.5 and costs 2.
        int32_t before = psyq_vsync_count;
        overlay_load(1, STANDIN_FILE_DATA, tier1_slot(), source, r.size);
        EXPECT_EQ(psyq_vsync_count - before, r.vsyncs) << r.size << " bytes";
    }
    int32_t before = psyq_vsync_count;
    // 12 x 56448 = 677376. The source is null, so the size can count here only as CD time, not as
    // bytes to copy.
    overlay_load(1, STANDIN_FILE_FIELDSTG, tier1_slot(), nullptr, 677376);
    EXPECT_EQ(psyq_vsync_count - before, 12) << "an overlay of 677,376 bytes";
}

TEST_F(Overlay, DataFileIsCopiedAndLeavesTheTierEmpty) {
    load_fieldstg();
    // The first four bytes are 0x12345678 in little-endian order, which the tier's word 0 must
    // read back; the fifth makes the size no multiple of four.
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAA};
    EXPECT_EQ(overlay_load(1, STANDIN_FILE_DATA, tier1_slot(), bytes, sizeof bytes), tier1_slot());
    EXPECT_EQ(memcmp(tier1_slot(), bytes, sizeof bytes), 0);
    EXPECT_EQ(overlay_current(1), nullptr);
    EXPECT_EQ(overlay_word0_tier1(), 0x12345678u);
}

// The copy stops at the heap but the CD time does not: 170000 bytes cost 3 vsyncs, where the
// 166736 copied would cost 2. In tier 2, 12 sectors are 24576 bytes, 1504 more than the 23072 that
// fit.
TEST_F(Overlay, ADataFileIsCopiedOnlyUpToTheHeapsFirstByte) {
    struct row {
        const char* shows;
        uint32_t tier;
        uint32_t slot;
        uint32_t size;
        uint32_t copied;
        int32_t vsyncs; // the whole file's CD time
        const char* line;
    } rows[] = {
        {"12 sectors into the tier-2 slot", 2, ARENA_TIER2_SLOT, 12 * 2048, 23072, 0,
         "port: overlay: tier 2, file 0x2BC, data (23072 bytes into the slot; the 1504 bytes that would reach into the "
         "heap left out)\n"},
        {"a tier-2 file that just fits", 2, ARENA_TIER2_SLOT, 23072, 23072, 0,
         "port: overlay: tier 2, file 0x2BC, data (23072 bytes into the slot)\n"},
        {"a tier-1 file longer than its room", 1, ARENA_TIER1_SLOT, 170000, 166736, 3,
         "port: overlay: tier 1, file 0x2BC, data (166736 bytes into the slot; the 3264 bytes that would reach into "
         "the heap left out)\n"},
    };
    static uint8_t source[170000];
    memset(source, 0xC3, sizeof source);
    auto* heap = (uint8_t*)S32_TO_PTR(ARENA_HEAP);
    const uint8_t header[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (const auto& r : rows) {
        // Two rows fill the same tier-2 slot up to the same byte, so what the earlier one copied
        // must not satisfy the later check.
        port_arena_clear();
        memcpy(heap, header, sizeof header);
        auto* slot = (uint8_t*)S32_TO_PTR(r.slot);
        int32_t before = psyq_vsync_count;
        testing::internal::CaptureStderr();
        overlay_load(r.tier, STANDIN_FILE_DATA, slot, source, r.size);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line) << r.shows;
        EXPECT_EQ(psyq_vsync_count - before, r.vsyncs) << r.shows;
        EXPECT_EQ(memcmp(heap, header, sizeof header), 0) << r.shows << ": the heap's first header is unchanged";
        EXPECT_EQ(slot[r.copied - 1], 0xC3) << r.shows << ": the last byte before the heap";
    }
}

TEST_F(Overlay, CheckCountsBytesChangedSinceStartUp) {
    size_t total = 0;
    EXPECT_EQ(overlay_check(&total), 0u);
    EXPECT_GT(total, 0u);
    // Flipping the lowest bit changes exactly one byte whatever the element's width, so three
    // flips must count as 3.
    records_battle_results[3] ^= 1;
    records_battle_results[4] ^= 1;
    records_techniques[0] ^= 1;
    EXPECT_EQ(overlay_check(nullptr), 3u);
    overlay_reset();
    EXPECT_EQ(overlay_check(nullptr), 0u);
}

using OverlayDeathTest = Overlay;

// EXPECT_EXIT runs the act in a child process, so an overlay loaded by one row is not there for
// the next. The messages are regular expressions, hence the escaped parentheses.
TEST_F(OverlayDeathTest, InconsistenciesAreFatalWithTheirTexts) {
    // Static because a lambda that becomes a plain function pointer cannot capture a local.
    static uint8_t source[16];
    struct row {
        const char* shows;
        void (*act)();
        const char* message;
    } rows[] = {
        {"a resolve with no overlay", [] { overlay_resolve(1, 0x80090000); },
         "overlay: 0x80090000 of tier 1: no overlay is loaded there"},
        {"an address between two functions", [] { load_fieldstg(); overlay_resolve(1, 0x80090004); },
         "overlay: 0x80090004 is not a host function of FIELDSTG \\(tier 1\\): static, or still INCLUDE_ASM, or a data file"},
        {"a resolve after a data file", [] { load_fieldstg(); overlay_load(1, STANDIN_FILE_DATA, tier1_slot(), source, 4); overlay_resolve(1, 0x80090000); },
         "no overlay is loaded there"},
        {"a resolve in tier 3", [] { overlay_resolve(3, 0x80090000); }, "overlay: resolve tier 3"},
        {"a load in tier 0", [] { overlay_load(0, 1, tier1_slot(), source, 4); }, "overlay: load tier 0"},
        {"a data file without a source", [] { overlay_load(1, STANDIN_FILE_DATA, tier1_slot(), nullptr, 4); },
         "overlay: tier 1, file 0x2BC: no source buffer"},
        {"a data file reaching past the arena", [] { overlay_load(1, STANDIN_FILE_DATA, port_arena_base() + ARENA_SIZE - 8, source, 16); },
         "overlay: tier 1, file 0x2BC: 16 bytes at 0x[0-9a-f]+ are outside the arena"},
    };
    for (const auto& r : rows)
        EXPECT_EXIT(r.act(), ::testing::ExitedWithCode(1), std::string("port: fatal: .*") + r.message) << r.shows;
}

}} // namespace
