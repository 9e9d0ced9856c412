// The sub-pixel vertex store: a GTE-driven triangle found again by the GP0 intake, batches,
// shared and inexact results, table limits and the four-vsync table switch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/arena.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gte/gte.h"
#include "runtime/gte/subpixel_store.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"

namespace { namespace QLM_UNIT {

// The tests feed the store in three ways: by real GTE commands, by hand-made shadow entries
// recorded as stores, and by direct inserts under an address. The results are then looked up by
// address and word, or drawn so that the GP0 intake does the lookups. One buffer serves the whole
// file: the ordering table sits at word 0, most stored screen words start at word 100 and the
// primitive at word 200. Store, engine and counters are process-wide, so the fixture restarts
// tracking before each test and measures counters as differences.
alignas(64) uint32_t space[1024];

std::vector<gpu_prim_event>& events() {
    static std::vector<gpu_prim_event> list;
    return list;
}

// The event is copied, so a test can still read it after the draw has returned.
void record(const gpu_prim_event* e) { events().push_back(*e); }

uint32_t word_of(int32_t x, int32_t y) { return (uint32_t)(uint16_t)(y >> 16) << 16 | (uint16_t)(x >> 16); }

class SubpixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_start = port_tag_window_start();
        saved_size = port_tag_window_size();
        port_tag_window_set(space, space + 1024);
        fresh();
    }
    // The store, the engine and the space as at the test's start (a table's every case).
    void fresh() {
        memset(space, 0, sizeof space);
        gte_reset();
        subpixel_set_mode(0);
        subpixel_set_mode(1);
        // The baseline is taken after the restart, and delta() leaves it in place, so repeated
        // calls all count from here.
        subpixel_stats(&before);
        events().clear();
    }
    void TearDown() override {
        subpixel_set_mode(0);
        // Without this, draws in later tests would go on adding to the shared list.
        gpu_set_prim_hook(nullptr);
        port_tag_window_set(saved_start, saved_start + saved_size); // none when there was none
    }
    subpixel_counters delta() {
        subpixel_counters now;
        subpixel_stats(&now);
        return {now.lookups - before.lookups, now.hits - before.hits, now.shared_hits - before.shared_hits,
                now.dropped - before.dropped};
    }
    // Records a store of position p, as word, at address (register 14 reads shadow entry 2).
    // word_x, when given, chooses the stored word's X apart from the position.
    static void store(uint32_t* address, int32_t x, int32_t y, uint8_t exact, int32_t word_x) {
        // The push makes this position the newest, entry 2, which is the one the record call below
        // picks up. The push therefore has to come first.
        subpixel_fifo_push(exact, x, y, 100);
        *address = word_of(word_x, y);
        subpixel_record_store(address, *address, 14);
    }
    // A flat triangle at prim whose vertex words are copied from words, linked into a table.
    static uint32_t* link_f3(uint32_t* prim, const uint32_t* words) {
        prim_set_poly_f3(prim);
        prim[1] |= 0x00FFFFFF;
        // Plain assignments, which the store is not told about. A later lookup at the primitive's
        // own address can only succeed through the word's value and the batch it came from.
        for (int i = 0; i < 3; i++) prim[2 + i] = words[i];
        ot_clear(space, 1);
        ot_add_prim(space, prim);
        return prim;
    }
    static int lookup(const uint32_t* address, uint16_t* fx = nullptr) {
        uint16_t x, y, z;
        const int hit = subpixel_lookup_vertex(address, *address, &x, &y, &z);
        if (fx) *fx = x;
        return hit;
    }
    subpixel_counters before;
    uint8_t* saved_start = nullptr;
    uint32_t saved_size = 0;
};

TEST_F(SubpixelTest, GteTriangleIsFoundAgainByTheGpu) {
    // RT identity, H 1000, offset (160.5, 120.25): depths that give fractional screen positions.
    gte_ctc2(GTE_RT, 0x1000);
    // Control registers hold the matrix two elements each, so registers 0, 2 and 4 carry the
    // diagonal in their low halves. 0x1000 is 1.0 in 4.12 form.
    gte_ctc2(GTE_RT + 2, 0x1000);
    gte_ctc2(GTE_RT + 4, 0x1000);
    gte_ctc2(GTE_H, 1000);
    gte_ctc2(GTE_OFX, 160 << 16 | 0x8000);
    gte_ctc2(GTE_OFY, 120 << 16 | 0x4000);
    // Screen X is about 160.5 + 1000 x / z: vertex 0 lands near 117.64 and vertex 2 near 164.35.
    // Vertex 1 projects to about 50 whole pixels, so its fraction comes from the half pixel in
    // OFX.
    const int16_t v[3][3] = {{-30, -20, 700}, {45, -10, 900}, {5, 40, 1300}};
    for (uint32_t i = 0; i < 3; i++) {
        gte_mtc2(2 * i, (uint32_t)(uint16_t)v[i][0] | (uint32_t)(uint16_t)v[i][1] << 16);
        gte_mtc2(2 * i + 1, (uint32_t)v[i][2]);
    }
    gte_command(0x280030);
    subpixel_position expected[3];
    for (int i = 0; i < 3; i++) expected[i] = *subpixel_fifo_entry(i);
    uint32_t* stored = space + 100;
    for (uint32_t i = 0; i < 3; i++) gte_swc2(stored + i, GTE_SXY0 + i);
    link_f3(space + 200, stored);

    gpu_reset();
    gpu_set_prim_hook(record);
    DrawOTag(space);
    // An assertion that stops the test, because the loop below indexes the first event.
    ASSERT_EQ(events().size(), 1u);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(expected[i].x & 0xFFFF, 0) << "vertex " << i << " has a fraction";
        EXPECT_EQ(events()[0].vertex[i].sub_x, expected[i].x & 0xFFFF) << "vertex " << i;
        EXPECT_EQ(events()[0].vertex[i].sub_y, expected[i].y & 0xFFFF) << "vertex " << i;
        EXPECT_EQ(events()[0].vertex[i].sub_z, expected[i].z) << "vertex " << i;
    }
    EXPECT_EQ(delta().hits, 3u);
    EXPECT_EQ(delta().shared_hits, 0u);
}

TEST_F(SubpixelTest, BindingRules) {
    struct bind_case {
        const char* shows;
        // Positions stored in one batch (x, y, exact, optionally the word's x), then the
        // stores whose words the triangle's three vertices copy.
        std::vector<std::vector<int32_t>> stores;
        int other_batch; // stores from this index go to a later, separate batch (-1: none)
        std::vector<int> vertex_sources;
        std::vector<int> hits;          // which vertices hit
        std::vector<uint16_t> fraction; // X fractions of hitting vertices
        uint64_t shared;
    };
    const int32_t f = 0x10000;
    // In the mean case, fractions 0x2000 and 0x6000 average to 0x4000. In the next, 10.875 and
    // 12.5 average to 11.6875, which is pixel 11 while the word says 10, so the fraction becomes
    // 0. A saturated result costs only its own vertex the hit, whereas a vertex from another batch
    // costs all three.
    const std::vector<bind_case> cases = {
        {"three exact results bind with their fractions",
         {{10 * f + 0x4000, 5 * f, 1}, {20 * f + 0x8000, 5 * f, 1}, {15 * f + 0x1000, 9 * f, 1}}, -1, {0, 1, 2},
         {1, 1, 1}, {0x4000, 0x8000, 0x1000}, 0},
        {"a vertex from an earlier batch leaves every vertex whole",
         {{10 * f + 0x4000, 5 * f, 1}, {20 * f + 0x8000, 5 * f, 1}, {15 * f + 0x1000, 9 * f, 1}}, 2, {0, 1, 2},
         {0, 0, 0}, {}, 0},
        {"two results on one word give their mean and shared hits",
         {{10 * f + 0x2000, 5 * f, 1}, {10 * f + 0x6000, 5 * f, 1}, {20 * f, 5 * f, 1}, {15 * f, 9 * f, 1}}, -1,
         {0, 2, 3}, {1, 1, 1}, {0x4000, 0, 0}, 1},
        {"a mean leaving the word's pixel keeps the first pixel, whole",
         {{10 * f + 0xE000, 5 * f, 1}, {12 * f + 0x8000, 5 * f, 1, 10 * f}, {20 * f, 5 * f, 1}, {15 * f, 9 * f, 1}}, -1,
         {0, 2, 3}, {1, 1, 1}, {0, 0, 0}, 1},
        {"a saturated result never hits",
         {{10 * f + 0x4000, 5 * f, 0}, {20 * f + 0x8000, 5 * f, 1}, {15 * f + 0x1000, 9 * f, 1}}, -1, {0, 1, 2},
         {0, 1, 1}, {0x8000, 0x1000}, 0},
    };
    for (const bind_case& c : cases) {
        fresh();
        uint32_t* stored = space + 100;
        for (size_t i = 0; i < c.stores.size(); i++) {
            // The batch is split by a gap in the addresses: with other_batch 2, the third store
            // goes to word 112 instead of 102, no longer following the second.
            uint32_t* at = stored + i + ((int)i >= c.other_batch && c.other_batch >= 0 ? 10 : 0);
            const std::vector<int32_t>& s = c.stores[i];
            store(at, s[0], s[1], (uint8_t)s[2], s.size() > 3 ? s[3] : s[0]);
        }
        uint32_t words[3];
        for (int i = 0; i < 3; i++) words[i] = word_of(c.stores[c.vertex_sources[i]][0], c.stores[c.vertex_sources[i]][1]);
        uint32_t* prim = link_f3(space + 200, words);
        size_t next_fraction = 0;
        for (int i = 0; i < 3; i++) {
            uint16_t fx = 0;
            EXPECT_EQ(lookup(prim + 2 + i, &fx), c.hits[i]) << c.shows << ": vertex " << i;
            // Fractions are listed for hitting vertices only, so the index advances on hits alone.
            // In the saturated case 0x8000 belongs to vertex 1, not vertex 0.
            if (c.hits[i] && next_fraction < c.fraction.size()) {
                EXPECT_EQ(fx, c.fraction[next_fraction++]) << c.shows << ": vertex " << i;
            }
        }
        EXPECT_EQ(delta().shared_hits, c.shared) << c.shows;
    }
}

TEST_F(SubpixelTest, DirectScreenWritesMakeTheShadowInexact) {
    subpixel_fifo_push(1, 1, 1, 1);
    subpixel_fifo_push(1, 2, 2, 2);
    subpixel_fifo_push(1, 3, 3, 3);
    gte_mtc2(GTE_SXY1, 0);
    EXPECT_EQ(subpixel_fifo_entry(1)->exact, 0);
    EXPECT_EQ(subpixel_fifo_entry(2)->exact, 1);
    // A write to SXYP pushes the FIFO, unlike the write to SXY1. The old newest entry moves down
    // to entry 1, and entry 2 keeps the same X of 3 but loses its exactness.
    gte_mtc2(GTE_SXYP, 0);
    EXPECT_EQ(subpixel_fifo_entry(2)->exact, 0);
    EXPECT_EQ(subpixel_fifo_entry(2)->x, 3) << "the newest entry keeps its values";
    EXPECT_EQ(subpixel_fifo_entry(1)->x, 3);
}

TEST_F(SubpixelTest, TrackingOffRecordsNothing) {
    subpixel_set_mode(0);
    gte_swc2(space + 100, GTE_SXY2);
    link_f3(space + 200, space + 100);
    subpixel_set_mode(1);
    // Word 202 is the primitive's first vertex. Its word was stored while tracking was off, so
    // turning tracking on again must not find it.
    EXPECT_EQ(lookup(space + 202), 0);
}

TEST_F(SubpixelTest, FullTableDropsAndCounts) {
    const subpixel_position p = {0, 0, 0, 1, 0};
    // The made-up addresses serve as keys only. They are 4 bytes apart, so each insert needs a
    // slot of its own.
    for (uint32_t i = 0; i < SUBPIXEL_MAX_SLOTS_IN_USE; i++)
        subpixel_store_insert((const void*)(uintptr_t)(0x100000 + 4 * i), 0, &p, 0);
    EXPECT_EQ(delta().dropped, 0u);
    subpixel_store_insert((const void*)(uintptr_t)0x900000, 0, &p, 0);
    EXPECT_EQ(delta().dropped, 1u);
    subpixel_store_insert((const void*)(uintptr_t)0x100000, 0, &p, 0);
    EXPECT_EQ(delta().dropped, 1u) << "an address already held is overwritten, not dropped";
}

TEST_F(SubpixelTest, FullValuesTableDropsAndItsPolygonIsDrawnAtWholePixels) {
    // One batch of distinct screen words: the values table takes 3072 of them.
    static uint32_t batch[SUBPIXEL_MAX_VALUES_IN_USE + 1];
    for (uint32_t i = 0; i <= SUBPIXEL_MAX_VALUES_IN_USE; i++) {
        // Each word must be distinct, since a repeated one would share a value instead of taking a
        // new place. Index 1025 gives pixel (1, 1), and the last index, 3072, gives (0, 3).
        const int32_t x = (int32_t)(i % 1024) << 16 | 0x8000, y = (int32_t)(i / 1024) << 16 | 0x8000;
        store(batch + i, x, y, 1, x);
    }
    EXPECT_EQ(delta().dropped, 1u) << "the 3073rd word";
    struct polygon_case {
        const char* shows;
        uint32_t first; // the vertex words are batch[first .. first + 2]
        int hits;
    };
    // The second triangle copies words 3070, 3071 and 3072. Only the last was dropped, yet the two
    // held ones must miss as well.
    const polygon_case cases[] = {{"three held words bind", 0, 3},
                                  {"a dropped word leaves every vertex whole", SUBPIXEL_MAX_VALUES_IN_USE - 2, 0}};
    // No restart between cases, as the table has to stay full. The same primitive is rewritten
    // with other words, so the second case also needs its vertices bound afresh.
    for (const polygon_case& c : cases) {
        const uint32_t* prim = link_f3(space + 200, batch + c.first);
        int hits = 0;
        for (int i = 0; i < 3; i++) hits += lookup(prim + 2 + i);
        EXPECT_EQ(hits, c.hits) << c.shows;
    }
}

TEST_F(SubpixelTest, PositionsLastFourToEightVsyncs) {
    // Starting right after a switch gives the insert its longest life, eight vsyncs. One made just
    // before a switch would last little more than four.
    for (int i = 0; i < 4; i++) subpixel_frame(); // the fourth switches tables
    uint32_t* at = space + 300;
    *at = word_of(3 << 16, 4 << 16);
    const subpixel_position p = {3 << 16 | 0x100, 4 << 16, 9, 1, 0};
    subpixel_store_insert(at, *at, &p, 0);
    EXPECT_EQ(lookup(at), 1);
    for (int i = 0; i < 4; i++) subpixel_frame();
    EXPECT_EQ(lookup(at), 1) << "found in the other table";
    // This switch comes back to the table that held the position, and its old contents must be
    // gone.
    for (int i = 0; i < 4; i++) subpixel_frame();
    EXPECT_EQ(lookup(at), 0) << "gone after eight";
}

}} // namespace
