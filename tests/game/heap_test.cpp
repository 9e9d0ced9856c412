// The game's heap as its callers see it: block sizes, splits and merges, freeing by owner,
// allocation from the top, the two entries that give null instead of evicting, and the two
// ways a bad call ends (out of memory, a second free).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "src/main/cdload.h"
#include "src/main/heap.h"

namespace { namespace QLM_UNIT {

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The arena is cleared first, because heap_init then writes its block headers into it.
        port_arena_clear();
        heap_funcs.heap_init();
    }

    static heap_block* header(void* payload) { return (heap_block*)payload - 1; }
    // The size is the distance to the next header, so it includes spare bytes left in the block,
    // not only what was requested.
    static uint32_t payload_of(void* payload) {
        heap_block* h = header(payload);
        return (uint32_t)((uint8_t*)h->next - (uint8_t*)payload);
    }
    static heap_block* first() { return heap_funcs.first; }
    static heap_block* sentinel() { return (heap_block*)heap_funcs.end - 1; }

    // The blocks from the first to the sentinel, as (tag, payload bytes).
    static std::vector<std::pair<int32_t, uint32_t>> blocks() {
        // Leaves the sentinel out. Each step also checks the back link, so every comparison of
        // block lists tests the chain too.
        std::vector<std::pair<int32_t, uint32_t>> list;
        for (heap_block* b = first(); b != sentinel(); b = b->next) {
            EXPECT_EQ(b->next->previous, b) << "the list links back";
            list.emplace_back(b->tag, (uint32_t)((uint8_t*)b->next - (uint8_t*)(b + 1)));
        }
        return list;
    }

    // Two headers go off: the one of the first block and the sentinel.
    static uint32_t whole_payload() { return (uint32_t)(HEAP_PS1_END - HEAP_PS1_START) - 2 * sizeof(heap_block); }
};

TEST_F(HeapTest, InitMakesOneFreeBlockBeforeTheSentinel) {
    EXPECT_EQ(PTR_TO_S32(first()), HEAP_PS1_START);
    EXPECT_EQ(heap_funcs.size, (int32_t)(HEAP_PS1_END - HEAP_PS1_START));
    // The first block points back to itself, so a walk backwards ends there and not at null.
    EXPECT_EQ(first()->previous, first());
    EXPECT_EQ(sentinel()->tag, HEAP_TAG_END);
    EXPECT_EQ(sentinel()->previous, first());
    EXPECT_EQ((uint8_t*)sentinel()->next, heap_funcs.end);
    EXPECT_EQ(blocks(), (std::vector<std::pair<int32_t, uint32_t>>{{HEAP_TAG_FREE, whole_payload()}}));
}

TEST_F(HeapTest, RequestsRoundUpToEightBytes) {
    struct {
        // A request of 0 still takes a 24-byte header and gives the address behind it; 9 rounds up
        // to 16 and 100 to 104.
        uint32_t size;
        uint32_t payload;
    } cases[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {100, 104}};
    for (const auto& c : cases) {
        heap_funcs.heap_init();
        void* p = heap_funcs.heap_alloc_tagged(c.size, HEAP_TAG_SCENE);
        EXPECT_EQ(PTR_TO_S32(p), HEAP_PS1_START + 24) << c.size;
        EXPECT_EQ(payload_of(p), c.payload) << "a request of " << c.size << " bytes";
        EXPECT_EQ((uintptr_t)p % 8, 0u);
    }
}

TEST_F(HeapTest, AFreeBlockIsSplitOnlyWhenMoreThanThirtyTwoBytesWouldBeSpare) {
    // Spare bytes have to hold a 24-byte header and still leave a payload: 96 - 64 = 32 stays in
    // the block, while 104 - 64 = 40 is split into a header and 16 free bytes.
    struct {
        const char* shows;
        uint32_t hole;    // payload of the free block between two owned ones
        uint32_t request;
        std::vector<std::pair<int32_t, uint32_t>> middle; // the blocks where the hole was
    } cases[] = {
        {"exactly the request", 64, 64, {{HEAP_TAG_SCENE, 64}}},
        {"32 spare bytes stay inside", 96, 64, {{HEAP_TAG_SCENE, 96}}},
        {"40 spare bytes leave a free 16-byte block", 104, 64, {{HEAP_TAG_SCENE, 64}, {HEAP_TAG_FREE, 16}}},
    };
    for (const auto& c : cases) {
        heap_funcs.heap_init();
        // The two FILE blocks fence the hole in, so that freeing it cannot merge it with the free
        // rest of the heap and change its size.
        void* before = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_FILE);
        void* hole = heap_funcs.heap_alloc_tagged(c.hole, HEAP_TAG_SCENE);
        void* after = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_FILE);
        heap_funcs.heap_free(hole);
        void* taken = heap_funcs.heap_alloc_tagged(c.request, HEAP_TAG_SCENE);
        EXPECT_EQ(taken, hole) << c.shows;
        auto list = blocks();
        ASSERT_GE(list.size(), 3 + c.middle.size()) << c.shows;
        std::vector<std::pair<int32_t, uint32_t>> middle(list.begin() + 1, list.begin() + 1 + (long)c.middle.size());
        EXPECT_EQ(middle, c.middle) << c.shows;
        EXPECT_EQ(list[1 + c.middle.size()].first, HEAP_TAG_FILE) << c.shows;
        (void)before;
        (void)after;
    }
}

TEST_F(HeapTest, AllocClearsExactlyTheRequestedBytes) {
    void* p = heap_funcs.heap_alloc_tagged(16, HEAP_TAG_SCENE);
    memset(p, 0xAB, 16);
    heap_funcs.heap_free(p);
    // 13 bytes take a 16-byte block. The last three keep 0xAB from the earlier owner, so a caller
    // must not count on zeros past the size it asked for.
    auto* q = (uint8_t*)heap_funcs.heap_alloc(13, HEAP_TAG_SCENE);
    ASSERT_EQ((void*)q, p);
    for (int i = 0; i < 13; i++) EXPECT_EQ(q[i], 0) << i;
    for (int i = 13; i < 16; i++) EXPECT_EQ(q[i], 0xAB) << "past the request, at " << i;
}

TEST_F(HeapTest, FreeingTheMiddleOfThreeMergesAllThree) {
    void* a = heap_funcs.heap_alloc_tagged(32, HEAP_TAG_SCENE);
    void* b = heap_funcs.heap_alloc_tagged(48, HEAP_TAG_SCENE);
    void* c = heap_funcs.heap_alloc_tagged(64, HEAP_TAG_SCENE);
    void* d = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_FILE);
    heap_funcs.heap_free(a);
    heap_funcs.heap_free(c);
    // Freeing b last puts it between two free blocks, so one call has to join both sides. The two
    // headers swallowed become payload: 32 + 48 + 64 + 2 * 24 = 192.
    heap_funcs.heap_free(b);
    auto list = blocks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (std::pair<int32_t, uint32_t>{HEAP_TAG_FREE, 32u + 48 + 64 + 2 * 24}));
    EXPECT_EQ(list[1].first, HEAP_TAG_FILE);
    (void)d;
}

TEST_F(HeapTest, FreeingATagKeepsTheOtherOwnersAndMergesTheGaps) {
    void* s1 = heap_funcs.heap_alloc_tagged(40, HEAP_TAG_SCENE);
    void* f1 = heap_funcs.heap_alloc_tagged(16, HEAP_TAG_FILE);
    void* s2 = heap_funcs.heap_alloc_tagged(24, HEAP_TAG_SCENE);
    void* s3 = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_SCENE);
    void* f2 = heap_funcs.heap_alloc_tagged(16, HEAP_TAG_FILE);
    heap_funcs.heap_free_tag(HEAP_TAG_SCENE);
    // s2 and s3 lie side by side, so their payloads and the header between them become 24 + 24 + 8
    // = 56 bytes, while f1 keeps the 40 of s1 apart. The last block is short by the four headers
    // that follow the first one.
    EXPECT_EQ(blocks(), (std::vector<std::pair<int32_t, uint32_t>>{{HEAP_TAG_FREE, 40},
                                                                    {HEAP_TAG_FILE, 16},
                                                                    {HEAP_TAG_FREE, 24 + 24 + 8},
                                                                    {HEAP_TAG_FILE, 16},
                                                                    {HEAP_TAG_FREE, whole_payload() - 40 - 16 - 56 - 16 - 4 * 24}}));
    EXPECT_EQ(header(f1)->tag, HEAP_TAG_FILE);
    EXPECT_EQ(header(f2)->tag, HEAP_TAG_FILE);
    (void)s1;
    (void)s2;
    (void)s3;
}

TEST_F(HeapTest, TheTopAllocationCarvesFromTheLastFreeBlock) {
    auto* p = (uint8_t*)heap_funcs.heap_alloc_top(100, HEAP_TAG_SCENE);
    EXPECT_EQ(p + 104, (uint8_t*)sentinel()) << "the payload ends at the sentinel";
    EXPECT_EQ(blocks(), (std::vector<std::pair<int32_t, uint32_t>>{{HEAP_TAG_FREE, whole_payload() - 104 - 24},
                                                                    {HEAP_TAG_SCENE, 104}}));
    void* bottom = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_SCENE);
    EXPECT_EQ(PTR_TO_S32(bottom), HEAP_PS1_START + 24) << "the bottom stays for the bottom allocations";
}

TEST_F(HeapTest, TheTopAllocationTakesABlockWholeWithUpToThirtyTwoSpareBytes) {
    struct {
        uint32_t hole;
        uint32_t request;
        uint32_t payload; // of the block taken
    } cases[] = {{64, 64, 64}, {96, 64, 96}, {104, 64, 64}};
    for (const auto& c : cases) {
        heap_funcs.heap_init();
        void* hole = heap_funcs.heap_alloc_tagged(c.hole, HEAP_TAG_SCENE);
        // Takes exactly the space behind the hole, so that the hole is the only free block when
        // the top allocation looks for one.
        heap_funcs.heap_alloc_tagged(whole_payload() - c.hole - 24, HEAP_TAG_FILE); // the rest, whole
        heap_funcs.heap_free(hole);
        void* p = heap_funcs.heap_alloc_top(c.request, HEAP_TAG_SCENE);
        EXPECT_EQ(payload_of(p), c.payload) << "hole " << c.hole;
        // Equal sizes mean the hole was taken whole, at the same address. With 104 and 64 the
        // block is cut from the top: 16 bytes stay free, then comes a header, so p lies 40 bytes
        // above hole.
        if (c.payload == c.hole) {
            EXPECT_EQ(p, hole) << "hole " << c.hole;
        } else {
            EXPECT_EQ(header(hole)->tag, HEAP_TAG_FREE) << "the hole's bottom stays free";
        }
    }
}

TEST_F(HeapTest, TheEntriesThatDoNotEvictAllocateAsTheOthersAndGiveNullWhenNothingFits) {
    // Static, because the lambda below must have no captures to fit the function pointer
    // cdload_evict.
    static int evictions;
    evictions = 0;
    // Put back even when an assertion ends the test early.
    struct kept_evict {
        // Saved when kept is made, which is why kept stands before the line that replaces the
        // pointer.
        void (*evict)() = cdload_module.cdload_evict;
        ~kept_evict() { cdload_module.cdload_evict = evict; }
    } kept;
    cdload_module.cdload_evict = [] { evictions++; };
    struct {
        const char* name;
        void* (*alloc)(uint32_t, int32_t);
        bool from_top;
    } cases[] = {{"from the bottom", heap_alloc_tagged_or_null, false}, {"from the top", heap_alloc_top_or_null, true}};
    for (const auto& c : cases) {
        heap_funcs.heap_init();
        auto* p = (uint8_t*)c.alloc(100, HEAP_TAG_SCENE);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(payload_of(p), 104u) << c.name;
        if (c.from_top)
            EXPECT_EQ(p + 104, (uint8_t*)sentinel()) << "the payload ends at the sentinel";
        else
            EXPECT_EQ(PTR_TO_S32(p), HEAP_PS1_START + 24) << "the first block";
        // Leaves exactly 64 free bytes behind a header, too few for the 104 of the next request
        // but enough for the last one.
        heap_funcs.heap_alloc_tagged(whole_payload() - 104 - 24 - 64 - 24, HEAP_TAG_FILE);
        const auto before = blocks();
        EXPECT_EQ(c.alloc(100, HEAP_TAG_SCENE), nullptr) << c.name << ": 64 free bytes";
        EXPECT_EQ(blocks(), before) << c.name << ": nothing changes";
        EXPECT_NE(c.alloc(64, HEAP_TAG_SCENE), nullptr) << c.name << ": the last 64 bytes";
    }
    EXPECT_EQ(evictions, 0) << "the file cache keeps its files";
}

TEST_F(HeapTest, SetTagMarksASoundBodyAndBack) {
    void* p = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_SCENE);
    // The second argument is a switch and not a tag value: 1 gives HEAP_TAG_SOUND, 0 gives
    // HEAP_TAG_SCENE.
    heap_funcs.heap_set_tag(p, 1);
    EXPECT_EQ(header(p)->tag, HEAP_TAG_SOUND);
    heap_funcs.heap_set_tag(p, 0);
    EXPECT_EQ(header(p)->tag, HEAP_TAG_SCENE);
}

TEST_F(HeapTest, ZeroAndFillTouchOnlyTheirCount) {
    auto* p = (uint8_t*)heap_funcs.heap_alloc(16, HEAP_TAG_SCENE);
    heap_funcs.heap_fill(p, 0x5A, 6);
    // A count of -3 or 0 writes nothing. Bytes 6 and 7 are expected to be 0 because heap_alloc
    // cleared them.
    heap_funcs.heap_fill(p + 6, 0x11, -3);
    heap_funcs.heap_zero(p + 1, 2);
    heap_funcs.heap_zero(p + 4, 0);
    const uint8_t want[8] = {0x5A, 0, 0, 0x5A, 0x5A, 0x5A, 0, 0};
    EXPECT_EQ(memcmp(p, want, 8), 0);
}

TEST_F(HeapTest, FreeingNullDoesNothingAndASecondFreeIsLogged) {
    heap_funcs.heap_free(nullptr);
    void* a = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_SCENE);
    // b keeps the freed a from merging with the rest of the heap, so the header of a is still in
    // the list at the second free.
    void* b = heap_funcs.heap_alloc_tagged(8, HEAP_TAG_SCENE);
    heap_funcs.heap_free(a);
    auto before = blocks();
    testing::internal::CaptureStderr();
    heap_funcs.heap_free(a);
    std::string err = testing::internal::GetCapturedStderr();
    char line[64];
    snprintf(line, sizeof line, "port: heap: block 0x%08X freed twice\n", PTR_TO_S32(a));
    EXPECT_EQ(err, line);
    EXPECT_EQ(blocks(), before) << "a second free changes nothing";
    (void)b;
}

TEST_F(HeapTest, AnAllocationThatFitsNowhereEndsTheRun) {
    // Leaves 64 bytes, a header and 40 free, so the 104 needed fit nowhere.
    heap_funcs.heap_alloc_tagged(whole_payload() - 64, HEAP_TAG_SCENE);
    // EXPECT_EXIT runs the statement in a child process, so the second call meets the same heap.
    // The text is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(heap_funcs.heap_alloc_tagged(100, HEAP_TAG_SCENE), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                "port: fatal: heap: out of memory \\(100 bytes, tag 2\\)");
    EXPECT_EXIT(heap_funcs.heap_alloc_top(100, 3), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                "port: fatal: heap: out of memory \\(100 bytes, tag 3\\)");
}

}} // namespace
