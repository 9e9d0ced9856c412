// The card file system on images built in the test: format bytes, files, chains, patterns.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/memcard/card_fs.h"
#include "support/card_writes.h"

namespace { namespace QLM_UNIT {

// Checks the card file system on raw card images held in memory. The tests start from a freshly
// formatted image, let the cardfs functions change it, and read directory frames and data blocks
// directly to compare bytes. Directory frame n describes data block n, so a file is a chain of
// frames that starts at the number cardfs_find_file returns. The slot tests attach the image by
// pointer, and the calls that reach the logging writer are counted in the shared card_writes, so
// they clear that log after attaching and detach the slot before they end.
struct card {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(CARD_IMAGE_SIZE);
    card() { cardfs_format_image(bytes.data()); }
    uint8_t* image() { return bytes.data(); }
    // Frames 0 to 63 fill block 0 (64 * 128 = 8192 bytes), so frame 64 would already be the first
    // data block.
    uint8_t* frame(int n) { return bytes.data() + n * CARD_FRAME_SIZE; }
    // XOR of the first 127 bytes, which byte 127 of a directory frame must equal. The header frame
    // shows it: 'M' ^ 'C' is 0x4D ^ 0x43 = 0x0E.
    uint8_t check_of(int n) {
        uint8_t x = 0;
        for (int i = 0; i < 127; i++) x ^= frame(n)[i];
        return x;
    }
    // Stores the link low byte first and leaves the check byte at 127 as it was.
    void set_link(int n, uint16_t link) {
        frame(n)[8] = (uint8_t)link;
        frame(n)[9] = (uint8_t)(link >> 8);
    }
};

// Copies the bytes into a vector so that EXPECT_EQ compares contents; two raw pointers would be
// compared as addresses.
std::vector<uint8_t> bytes_of(const uint8_t* at, size_t n) { return {at, at + n}; }

TEST(CardFs, FormattedDirectoryBlockHasTheExactBytes) {
    card c;
    std::vector<uint8_t> header(128);
    header[0] = 'M';
    header[1] = 'C';
    header[127] = 0x0E;
    EXPECT_EQ(bytes_of(c.frame(0), 128), header);
    EXPECT_EQ(bytes_of(c.frame(63), 128), header) << "frame 63 copies frame 0";
    std::vector<uint8_t> free_frame(128);
    free_frame[0] = 0xA0;
    free_frame[8] = free_frame[9] = 0xFF;
    // The two 0xFF link bytes cancel in the XOR, so the check byte equals the state byte 0xA0.
    free_frame[127] = 0xA0;
    for (int n = 1; n <= 15; n++) EXPECT_EQ(bytes_of(c.frame(n), 128), free_frame) << "frame " << n;
    std::vector<uint8_t> spare(128);
    // Six 0xFF bytes cancel in pairs, so the check byte of these frames stays 0.
    spare[0] = spare[1] = spare[2] = spare[3] = spare[8] = spare[9] = 0xFF;
    for (int n = 16; n <= 35; n++) EXPECT_EQ(bytes_of(c.frame(n), 128), spare) << "frame " << n;
    for (int n = 36; n <= 62; n++) EXPECT_EQ(bytes_of(c.frame(n), 128), std::vector<uint8_t>(128)) << "frame " << n;
    EXPECT_TRUE(cardfs_is_formatted(c.image()));
}

TEST(CardFs, FormatKeepsTheDataBlocks) {
    card c;
    // Block 0 holds the directory, so this byte lies in data block 1, which a format must leave
    // alone, while the state of frame 1 set below must be reset.
    c.bytes[CARD_BLOCK_SIZE + 5] = 0x77;
    c.frame(1)[0] = 0x51;
    cardfs_format_image(c.image());
    EXPECT_EQ(c.bytes[CARD_BLOCK_SIZE + 5], 0x77);
    EXPECT_EQ(c.frame(1)[0], 0xA0);
}

TEST(CardFs, CreatingAThreeBlockFileChainsFramesOneToThree) {
    card c;
    ASSERT_EQ(cardfs_create_file(c.image(), "BASLUS-00001SAVE", 3), MCRD_DONE);
    // State 0x51 marks the first block, 0x52 a middle one and 0x53 the last. A link counts from
    // zero, so it is the next frame's number minus one: frame 1 holds 1 to reach frame 2, and
    // 0xFFFF ends the chain.
    struct row {
        int frame;
        uint8_t state;
        uint16_t link;
    } rows[] = {{1, 0x51, 1}, {2, 0x52, 2}, {3, 0x53, 0xFFFF}};
    for (const auto& r : rows) {
        EXPECT_EQ(c.frame(r.frame)[0], r.state) << r.frame;
        EXPECT_EQ(c.frame(r.frame)[8] | c.frame(r.frame)[9] << 8, r.link) << r.frame;
        EXPECT_EQ(c.frame(r.frame)[127], c.check_of(r.frame)) << r.frame;
    }
    uint32_t size;
    // The size is a 32-bit number at offset 4 of the first frame and counts whole blocks: 3 * 8192
    // = 24576.
    memcpy(&size, c.frame(1) + 4, 4);
    EXPECT_EQ(size, 24576u);
    EXPECT_STREQ((const char*)c.frame(1) + 10, "BASLUS-00001SAVE");
    EXPECT_EQ(cardfs_find_file(c.image(), "BASLUS-00001SAVE"), 1);
    EXPECT_EQ(cardfs_chain_blocks(c.image(), 1), 3);

    // Freeing changes the upper digit of each state from 5 to A and keeps the lower one, so 0x51,
    // 0x52, 0x53 become 0xA1, 0xA2, 0xA3. The check byte has to be renewed with it.
    cardfs_free_chain(c.image(), 1);
    EXPECT_EQ(c.frame(1)[0], 0xA1);
    EXPECT_EQ(c.frame(2)[0], 0xA2);
    EXPECT_EQ(c.frame(3)[0], 0xA3);
    EXPECT_EQ(c.frame(3)[127], c.check_of(3));
    // 0 can stand for "not found" because files start at frame 1 or later.
    EXPECT_EQ(cardfs_find_file(c.image(), "BASLUS-00001SAVE"), 0);
    ASSERT_EQ(cardfs_create_file(c.image(), "ONE", 1), MCRD_DONE);
    EXPECT_EQ(cardfs_find_file(c.image(), "ONE"), 1) << "a freed frame is taken again";
    EXPECT_EQ(c.frame(1)[0], 0x51) << "a single block is a first block";
}

TEST(CardFs, CreateRefusesBadRequestsAndChangesNothing) {
    // The card has 15 blocks, and TAKEN uses 2 of them before each row runs. A request for 14 is
    // therefore valid in itself but exceeds the 13 left, whereas 16 could not fit on an empty card
    // and is a bad request.
    struct row {
        const char* shows;
        const char* name;
        int32_t blocks;
        int32_t expected;
    } rows[] = {
        {"no blocks", "A", 0, MCRD_BAD_REQUEST},
        {"sixteen blocks", "A", 16, MCRD_BAD_REQUEST},
        {"21 characters", "ABCDEFGHIJKLMNOPQRSTU", 1, MCRD_BAD_REQUEST},
        {"20 characters fit", "ABCDEFGHIJKLMNOPQRST", 1, MCRD_DONE},
        {"the name exists", "TAKEN", 1, MCRD_FILE_EXISTS},
        {"more than the free blocks", "BIG", 14, MCRD_CARD_FULL},
    };
    // Each row gets its own card, so the file made by the accepted row cannot affect the row after
    // it.
    for (const auto& r : rows) {
        card c;
        ASSERT_EQ(cardfs_create_file(c.image(), "TAKEN", 2), MCRD_DONE);
        // Copying the card copies its vector, so later changes to c do not reach this snapshot.
        card before = c;
        EXPECT_EQ(cardfs_create_file(c.image(), r.name, r.blocks), r.expected) << r.shows;
        if (r.expected != MCRD_DONE) {
            EXPECT_TRUE(c.bytes == before.bytes) << r.shows;
        }
    }
}

TEST(CardFs, ReadsAndWritesFollowTheChain) {
    card c;
    // FILLER takes frame 1 and SAVE takes 2 and 3. Freeing FILLER leaves a hole in front of SAVE,
    // so the next two-block file gets blocks that are not adjacent.
    ASSERT_EQ(cardfs_create_file(c.image(), "FILLER", 1), MCRD_DONE);
    ASSERT_EQ(cardfs_create_file(c.image(), "SAVE", 2), MCRD_DONE);
    cardfs_free_chain(c.image(), 1);
    ASSERT_EQ(cardfs_create_file(c.image(), "LATE", 2), MCRD_DONE); // frames 1 and 4
    int first = cardfs_find_file(c.image(), "LATE");
    ASSERT_EQ(first, 1);
    std::vector<uint8_t> out(256), in(256);
    for (size_t i = 0; i < in.size(); i++) in[i] = (uint8_t)i;
    // Offset 8064 leaves 128 bytes in the first block: in[0] to in[127] end block 1, and in[128]
    // onwards must continue in block 4, not in the neighbouring block 2 that belongs to SAVE.
    EXPECT_EQ(cardfs_rw(c.image(), first, 8192 - 128, in.data(), 256, true), 0) << "across the block boundary";
    EXPECT_EQ(c.bytes[1 * 8192 + 8191], in[127]);
    EXPECT_EQ(c.bytes[4 * 8192 + 0], in[128]) << "the second block is frame 4";
    EXPECT_EQ(cardfs_rw(c.image(), first, 8192 - 128, out.data(), 256, false), 0);
    EXPECT_EQ(out, in);
}

TEST(CardFs, BrokenAndLoopingChainsAreRefusedBeforeAWrite) {
    // A write checks the whole chain first, even where the target block itself can be reached.
    // Link 0 on frame 3 leads back to frame 1, link 15 leads to frame 16 outside the directory,
    // and link 3 on frame 2 leads to OTHER's first frame. Setting size byte 5 to 0x80 turns 0x6000
    // into 0x8000, four blocks for a chain of three.
    struct row {
        const char* shows;
        int first;   // 1: the 3-block file SAVE; 4: the 1-block file OTHER
        void (*damage)(card&);
        int64_t offset;
        int32_t chain; // what the chain check answers
        // True requires the read to fail as well; false leaves the read unchecked and does not
        // claim that it succeeds.
        bool read_fails;
    } rows[] = {
        {"past a one-block file", 4, [](card&) {}, 8192, 1, true},
        {"looping back to itself", 1, [](card& c) { c.set_link(3, 0); }, 2 * 8192, -1, false},
        {"link out of range", 1, [](card& c) { c.set_link(2, 15); }, 2 * 8192, -1, true},
        {"middle frame marked free", 1, [](card& c) { c.frame(2)[0] = 0xA2; }, 8192, -1, false},
        {"size larger than the chain", 1, [](card& c) { c.frame(1)[5] = 0x80; }, 0, -1, false},
        {"link into another file", 1, [](card& c) { c.set_link(2, 3); }, 2 * 8192, -1, false},
    };
    for (const auto& r : rows) {
        card c;
        ASSERT_EQ(cardfs_create_file(c.image(), "SAVE", 3), MCRD_DONE);
        ASSERT_EQ(cardfs_create_file(c.image(), "OTHER", 1), MCRD_DONE); // frame 4
        // The damage comes before the snapshot, so the comparison below shows only what the
        // refused write did.
        r.damage(c);
        card before = c;
        // The data blocks of a new card are zero, so the leading 1 makes a write visible in the
        // comparison.
        uint8_t buffer[128] = {1};
        EXPECT_EQ(cardfs_rw(c.image(), r.first, r.offset, buffer, 128, true), -1) << r.shows;
        EXPECT_TRUE(c.bytes == before.bytes) << r.shows << ": nothing written";
        if (r.read_fails) {
            EXPECT_EQ(cardfs_rw(c.image(), r.first, r.offset, buffer, 128, false), -1) << r.shows;
        }
        EXPECT_EQ(cardfs_chain_blocks(c.image(), r.first), r.chain) << r.shows;
    }
}

TEST(CardFs, FirstBlockOutsideTheCardIsRefused) {
    card c;
    uint8_t buffer[128];
    // Block 0 is the directory, 16 is one past the last block, and -1 covers negative numbers.
    // Freeing such a chain reports nothing, so the image is compared with a new card afterwards.
    for (int32_t block : {0, 16, -1}) {
        EXPECT_EQ(cardfs_rw(c.image(), block, 0, buffer, 128, false), -1) << block;
        EXPECT_EQ(cardfs_chain_blocks(c.image(), block), -1) << block;
        cardfs_free_chain(c.image(), block);
    }
    EXPECT_TRUE(c.bytes == card().bytes);
}

TEST(CardFs, NamePatterns) {
    // A star matches any rest of the name, even an empty one; a question mark stands for exactly
    // one character; other characters must match up to the end of the name.
    struct row {
        const char* pattern;
        const char* name;
        bool match;
    } rows[] = {
        {"BA*", "BASLUS", true},     {"BA*", "BA", true},       {"BA*", "XBA", false},
        {"BA??", "BASL", true},      {"BA??", "BAS", false},    {"BA??", "BASLU", false},
        {"", "", true},              {"", "A", false},          {"*", "", true},
        {"SAVE", "SAVE", true},      {"SAVE", "SAVE1", false},  {"S?VE", "SAVE", true},
    };
    for (const auto& r : rows) EXPECT_EQ(card_name_match(r.pattern, r.name), r.match) << r.pattern << " / " << r.name;
}

TEST(CardFs, DirectoryEntriesOfFirstFramesOnly) {
    card c;
    ASSERT_EQ(cardfs_create_file(c.image(), "ABCDEFGHIJKLMNOPQRST", 2), MCRD_DONE);
    // Room for the longest name, 20 characters, and its terminating zero.
    char name[21];
    uint32_t size = 0, state = 0;
    ASSERT_TRUE(cardfs_dir_entry(c.image(), 1, name, &size, &state));
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(size, 16384u);
    EXPECT_EQ(state, 0x51u);
    EXPECT_FALSE(cardfs_dir_entry(c.image(), 2, name, &size, &state)) << "a middle block";
    EXPECT_FALSE(cardfs_dir_entry(c.image(), 16, name, &size, &state)) << "not a directory frame";
    card_dir_entry e;
    cardfs_fill_entry(c.image(), 1, &e);
    // Takes exactly 20 bytes, so the check does not rely on a terminator after a name of full
    // length.
    EXPECT_EQ(std::string(e.name, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(e.attribute, 0x51u);
    EXPECT_EQ(e.size, 16384u);
    EXPECT_EQ(e.head, 1u);
    EXPECT_EQ(e.next, 0u);
}

TEST(CardFs, SlotsAttachAndReportTheFreshFlag) {
    card c;
    cardfs_attach_card(1, c.image(), &logging_card_writer);
    card_writes = card_writer_log{};
    EXPECT_EQ(cardfs_card(1), c.image());
    EXPECT_TRUE(cardfs_card_present(1)) << "fresh on attach";
    cardfs_set_present(1, 0);
    EXPECT_FALSE(cardfs_card_present(1));
    // Leaves a change held on purpose: the detach below must drop it without a settle call to the
    // writer.
    EXPECT_TRUE(cardfs_card_written(1));
    EXPECT_EQ(card_writes.changes, 1);
    EXPECT_EQ(cardfs_card(2), nullptr);
    EXPECT_EQ(cardfs_card(-1), nullptr);
    cardfs_attach_card(1, nullptr, nullptr);
    EXPECT_EQ(psyq_mcrd_cards[1].fresh, 0u);
    EXPECT_EQ(card_writes.settles, 0) << "a new attach forgets what was held";
}

// A sequence of changes ends when the game says so or after CARD_IDLE_VSYNCS vsyncs without a
// change; a refused change holds nothing; a card kept in memory accepts every change.
TEST(CardFs, HeldChangesAreWrittenBackWhenTheirSequenceEnds) {
    card c;
    cardfs_attach_card(0, c.image(), &logging_card_writer);
    card_writes = card_writer_log{};
    EXPECT_TRUE(cardfs_card_settled(0)) << "nothing held";
    EXPECT_EQ(card_writes.settles, 0);
    // Each change restarts the idle count. The three rounds together pass 3 * (CARD_IDLE_VSYNCS -
    // 1) vsyncs, yet none reaches the bound; after the last round a single vsync is missing.
    for (int k = 0; k < 3; k++) {
        EXPECT_TRUE(cardfs_card_written(0));
        for (int v = 0; v < CARD_IDLE_VSYNCS - 1; v++) cardfs_vsync();
    }
    EXPECT_EQ(card_writes.settles, 0) << "each change came before the sequence was idle long enough";
    cardfs_vsync();
    EXPECT_EQ(card_writes.settles, 1) << "idle for " << CARD_IDLE_VSYNCS << " vsyncs";
    for (int v = 0; v < 3 * CARD_IDLE_VSYNCS; v++) cardfs_vsync();
    EXPECT_EQ(card_writes.settles, 1) << "once";

    EXPECT_TRUE(cardfs_card_written(0));
    EXPECT_TRUE(cardfs_card_settled(0));
    EXPECT_EQ(card_writes.settles, 2) << "the game ended the sequence";
    for (int v = 0; v < CARD_IDLE_VSYNCS; v++) cardfs_vsync();
    EXPECT_EQ(card_writes.settles, 2) << "nothing left for the idle end";

    card_writes.refusing = true;
    EXPECT_FALSE(cardfs_card_written(0));
    for (int v = 0; v < CARD_IDLE_VSYNCS; v++) cardfs_vsync();
    EXPECT_EQ(card_writes.settles, 2) << "a refused change holds nothing";
    card_writes.refusing = false;

    cardfs_attach_card(0, c.image(), nullptr);
    EXPECT_TRUE(cardfs_card_written(0)) << "a card in memory";
    EXPECT_TRUE(cardfs_card_settled(0));
    // Three changes from the loop and one before the explicit settle. The refused change is not
    // counted, and the card in memory has no writer to count its own.
    EXPECT_EQ(card_writes.changes, 4);
    cardfs_attach_card(0, nullptr, nullptr);
}

// A sequence the game gives up is undone: the image goes back to what the last sequence's end
// left, the writer gives its sequence up without writing it, and nothing is left for the idle
// end. A card kept in memory goes back too; with nothing held nothing changes.
TEST(CardFs, ASequenceGivenUpGoesBackToTheLastSavedState) {
    // The image must be restored in both cases; the expected counts are 0 for the card in memory
    // because no writer is there to be called.
    const struct {
        const char* shows;
        const card_writer* writer;
        int settles, given_up; // of the writer: the sequence ended, the one given up
    } cases[] = {{"a card with a writer", &logging_card_writer, 1, 1}, {"a card in memory", nullptr, 0, 0}};
    for (const auto& k : cases) {
        card c;
        cardfs_attach_card(0, c.image(), k.writer);
        card_writes = card_writer_log{};
        c.bytes[CARD_BLOCK_SIZE] = 1;
        ASSERT_TRUE(cardfs_card_written(0));
        ASSERT_TRUE(cardfs_card_settled(0));
        // Taken after the settle, so it includes the first change, which the discard must keep.
        const std::vector<uint8_t> saved = c.bytes;
        c.bytes[CARD_BLOCK_SIZE + 1] = 2;
        ASSERT_TRUE(cardfs_card_written(0));
        // A second change in another block, so the discard has to undo the whole sequence and not
        // just the latest change.
        c.bytes[2 * CARD_BLOCK_SIZE] = 3;
        ASSERT_TRUE(cardfs_card_written(0));
        cardfs_card_discard(0);
        EXPECT_TRUE(c.bytes == saved) << k.shows << ": the sequence's changes undone, the one before kept";
        EXPECT_EQ(card_writes.settles, k.settles) << k.shows;
        EXPECT_EQ(card_writes.given_up, k.given_up) << k.shows;
        for (int v = 0; v < 2 * CARD_IDLE_VSYNCS; v++) cardfs_vsync();
        EXPECT_EQ(card_writes.settles, k.settles) << k.shows << ": nothing left for the idle end";
        // Changed without a call to cardfs_card_written, so no sequence is open. An undo would
        // bring back the saved 0 here.
        c.bytes[CARD_BLOCK_SIZE + 1] = 4;
        cardfs_card_discard(0);
        EXPECT_EQ(c.bytes[CARD_BLOCK_SIZE + 1], 4) << k.shows << ": nothing held, nothing undone";
    }
    cardfs_attach_card(0, nullptr, nullptr);
}

}} // namespace
