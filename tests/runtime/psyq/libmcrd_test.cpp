// The memory-card library: queueing, polling counts, results and listings on in-memory cards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/psyq/libmcrd.h"
#include "support/card_writes.h"

namespace { namespace QLM_UNIT {

class MemCard : public ::testing::Test {
  protected:
    // The whole card is this zeroed buffer, so tests can look at its bytes directly or change
    // them.
    std::vector<uint8_t> image = std::vector<uint8_t>(CARD_IMAGE_SIZE);
    // The image is formatted before it is attached. The library's reset comes after that, as it
    // marks the cards it finds in the slots as new, and the write log is cleared last so that it
    // counts only what the test does.
    void SetUp() override {
        cardfs_format_image(image.data());
        cardfs_attach_card(0, image.data(), &logging_card_writer);
        cardfs_attach_card(1, nullptr, nullptr);
        psyq_mcrd_reset();
        card_writes = card_writer_log{};
    }
    // The image goes with the test: no later test finds the card attached.
    void TearDown() override { cardfs_attach_card(0, nullptr, nullptr); }
    void accept_new_card() {
        cardfs_set_present(0, 0);
    }
    // Polls with mode 1 until done: the number of calls and the result.
    std::pair<int, int32_t> poll_until_done() {
        // The count includes the call that reports completion. A command that never completes, or
        // none pending at all, ends in {-1, -1} after 999 calls instead of hanging the test.
        int32_t command = 0, result = -1;
        for (int calls = 1; calls < 1000; calls++)
            if (MemCardSync(1, &command, &result) == 1) return {calls, result};
        return {-1, -1};
    }
};

TEST_F(MemCard, FreshCardAnswersNewCardOnceThenExistCompletes) {
    // With nothing pending the answer is -1, apart from 0 for still busy and 1 for done.
    EXPECT_EQ(MemCardSync(1, nullptr, nullptr), -1) << "nothing pending";
    EXPECT_EQ(MemCardExist(0x00), 1);
    int32_t command = 0, result = -1;
    EXPECT_EQ(MemCardSync(1, &command, &result), 0);
    EXPECT_EQ(MemCardSync(1, &command, &result), 1);
    EXPECT_EQ(command, (int32_t)MCRD_EXIST);
    EXPECT_EQ(result, MCRD_NEW_CARD);
    // The new-card answer is used up by the first MemCardExist, so the same question now gives
    // MCRD_DONE, again on the second poll.
    EXPECT_EQ(MemCardExist(0x00), 1);
    EXPECT_EQ(poll_until_done(), (std::pair<int, int32_t>{2, MCRD_DONE}));
}

TEST_F(MemCard, OneCommandAtATime) {
    EXPECT_EQ(MemCardExist(0x00), 1);
    // A command is refused with 0 while another is pending; it is not queued behind it.
    EXPECT_EQ(MemCardAccept(0x00), 0);
    MemCardInit(0);
    EXPECT_EQ(MemCardSync(0, nullptr, nullptr), -1) << "MemCardInit drops the pending command";
}

TEST_F(MemCard, ReadsAndWritesCheckTheRequestAndCountPolls) {
    accept_new_card();
    ASSERT_EQ(MemCardCreateFile(0x00, "SAVE", 1), MCRD_DONE);
    EXPECT_EQ(card_writes.changes, 1);
    EXPECT_EQ(card_writes.settles, 0) << "a creation is held: the file's first writes follow";
    // 8320 bytes is one block of 8192 and one frame of 128 more, so even the row that asks for too
    // much has enough source data.
    std::vector<uint8_t> data(8320, 0xAB);
    // A transfer takes one poll for each frame of 128 bytes and one more: 8192 / 128 + 1 = 65. The
    // count follows the size asked for even if the request fails, so 8320 bytes take 66 polls and
    // no bytes take 1.
    struct row {
        const char* shows;
        int32_t channel;
        const char* name;
        int32_t offset, bytes;
        int polls;
        int32_t result;
    } rows[] = {
        {"a whole block", 0x00, "SAVE", 0, 8192, 65, MCRD_DONE},
        {"offset not a frame", 0x00, "SAVE", 64, 128, 2, MCRD_BAD_REQUEST},
        {"beyond the file", 0x00, "SAVE", 0, 8320, 66, MCRD_BAD_REQUEST},
        {"no bytes", 0x00, "SAVE", 0, 0, 1, MCRD_BAD_REQUEST},
        {"no such file", 0x00, "LOAD", 0, 128, 2, MCRD_NO_FILE},
        {"channel 0x01", 0x01, "SAVE", 0, 128, 2, MCRD_NO_CARD},
        {"channel 0x20", 0x20, "SAVE", 0, 128, 2, MCRD_NO_CARD},
        {"slot 2 is empty", 0x10, "SAVE", 0, 128, 2, MCRD_NO_CARD},
    };
    for (const auto& r : rows) {
        card_writes.changes = 0;
        // Queueing answers 1 even for a bad request or an empty slot; the error arrives only as
        // the result of the finished command.
        ASSERT_EQ(MemCardWriteFile(r.channel, r.name, data.data(), r.offset, r.bytes), 1) << r.shows;
        EXPECT_EQ(poll_until_done(), (std::pair<int, int32_t>{r.polls, r.result})) << r.shows << ": write";
        // A whole block is logged as a single change, not one for each frame, and a failed write
        // changes nothing.
        EXPECT_EQ(card_writes.changes, r.result == MCRD_DONE ? 1 : 0) << r.shows;
        std::vector<uint8_t> back(8320);
        ASSERT_EQ(MemCardReadFile(r.channel, r.name, back.data(), r.offset, r.bytes), 1) << r.shows;
        EXPECT_EQ(MemCardSync(0, nullptr, nullptr), 1) << r.shows << ": mode 0 completes at once";
        if (r.result == MCRD_DONE) {
            EXPECT_TRUE(std::equal(data.begin(), data.begin() + r.bytes, back.begin())) << r.shows;
        }
    }
    // Block 0 holds the card's directory, so the first file's data starts one block in; this is
    // byte 100 of SAVE.
    EXPECT_EQ(image[CARD_BLOCK_SIZE + 100], 0xAB);
}

// A card's name field holds up to 20 characters and a zero; a name is compared with all 21
// bytes, so a name longer than a file's is never taken for it.
TEST_F(MemCard, NamesAreComparedWithTheWholeNameField) {
    const std::string twenty = "BASLUS-0000012345678";
    struct row {
        const char* shows;
        uint8_t byte_21; // the name field's 21st byte, after the file's 20 characters `twenty`
        std::string asked;
        int32_t result;
    } rows[] = {
        {"the 20-character name finds its file", 0, twenty, MCRD_DONE},
        {"a 21-character name does not find the 20-character file", 0, twenty + "X", MCRD_NO_FILE},
        {"nor does a shorter name", 0, twenty.substr(0, 19), MCRD_NO_FILE},
        {"a name field of 21 characters is found by all 21", 'X', twenty + "X", MCRD_DONE},
        {"and not by its first 20, which the listing gives", 'X', twenty, MCRD_NO_FILE},
    };
    accept_new_card();
    for (const auto& r : rows) {
        // Formatting is not relied on to clear old file data. Without this fill, 0x5A from the row
        // before could remain where a row that finds no file expects 0.
        std::fill(image.begin(), image.end(), 0);
        cardfs_format_image(image.data());
        ASSERT_EQ(MemCardCreateFile(0x00, twenty.c_str(), 1), MCRD_DONE) << r.shows;
        // The library is given only 20 characters, so the 21st byte is put straight into the
        // image. The first file's entry is in the frame after the header frame, with its name 10
        // bytes in.
        image[CARD_FRAME_SIZE + 10 + CARD_NAME_MAX] = r.byte_21;
        const std::vector<uint8_t> data(128, 0x5A);
        ASSERT_EQ(MemCardWriteFile(0x00, r.asked.c_str(), data.data(), 0, 128), 1) << r.shows;
        EXPECT_EQ(poll_until_done().second, r.result) << r.shows << ": write";
        // A write under the wrong name must leave the file untouched, not merely report an error.
        EXPECT_EQ(image[CARD_BLOCK_SIZE], r.result == MCRD_DONE ? 0x5A : 0) << r.shows << ": the file's first byte";
        std::vector<uint8_t> back(128);
        ASSERT_EQ(MemCardReadFile(0x00, r.asked.c_str(), back.data(), 0, 128), 1) << r.shows;
        EXPECT_EQ(poll_until_done().second, r.result) << r.shows << ": read";
        EXPECT_EQ(back[0], r.result == MCRD_DONE ? 0x5A : 0) << r.shows;
    }
}

TEST_F(MemCard, UnformatThenExistGivesNewCardThenDoneAndAcceptGivesUnformatted) {
    // MemCardUnformat, MemCardFormat and MemCardCreateFile return their result directly, with no
    // MemCardSync to follow.
    EXPECT_EQ(MemCardUnformat(0x00), MCRD_DONE);
    EXPECT_FALSE(cardfs_is_formatted(image.data()));
    EXPECT_EQ(card_writes.changes, 1);
    EXPECT_EQ(card_writes.settles, 1) << "written back at once";
    int32_t result = -1;
    // MemCardExist tells only whether a card is there and whether it is new, so an erased card
    // still ends in MCRD_DONE. It takes MemCardAccept to find out that the format is gone, and
    // that needs four polls instead of two.
    MemCardExist(0x00);
    MemCardSync(0, nullptr, &result);
    EXPECT_EQ(result, MCRD_NEW_CARD);
    MemCardExist(0x00);
    MemCardSync(0, nullptr, &result);
    EXPECT_EQ(result, MCRD_DONE);
    MemCardAccept(0x00);
    EXPECT_EQ(poll_until_done(), (std::pair<int, int32_t>{4, MCRD_UNFORMATTED}));
    EXPECT_EQ(MemCardCreateFile(0x00, "SAVE", 1), MCRD_UNFORMATTED);
    EXPECT_EQ(MemCardFormat(0x00), MCRD_DONE);
    EXPECT_EQ(MemCardFormat(0x10), MCRD_NO_CARD);
    EXPECT_EQ(MemCardCreateFile(0x00, "SAVE", 1), MCRD_DONE);
    EXPECT_EQ(MemCardCreateFile(0x00, "SAVE", 1), MCRD_FILE_EXISTS);
    // A card has 15 blocks for files and SAVE holds one, so 15 more cannot fit.
    EXPECT_EQ(MemCardCreateFile(0x00, "BIG", 15), MCRD_CARD_FULL);
}

TEST_F(MemCard, DirectoryListingSkipsAndCounts) {
    // One block each, in order: BASAVE0 in block 1, OTHER in 2, BASAVE1 in 3 and BASAVE2 in 4.
    for (const char* name : {"BASAVE0", "OTHER", "BASAVE1", "BASAVE2"}) ASSERT_EQ(MemCardCreateFile(0x00, name, 1), 0);
    card_dir_entry entries[15];
    int32_t count = -1;
    // Three names match BA*. The 1 passes over BASAVE0, which leaves two entries, the first of
    // them starting at block 3.
    EXPECT_EQ(MemCardGetDirentry(0x00, "BA*", entries, &count, 1, 15), MCRD_DONE);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(entries[0].name), "BASAVE1");
    EXPECT_EQ(entries[0].head, 3u);
    EXPECT_EQ(entries[0].size, 8192u);
    EXPECT_EQ(entries[0].attribute, 0x51u);
    EXPECT_EQ(std::string(entries[1].name), "BASAVE2");
    EXPECT_EQ(MemCardGetDirentry(0x00, "*", entries, &count, 0, 2), MCRD_DONE);
    EXPECT_EQ(count, 2) << "max";
    // On an empty slot the count is set to 0, so the 2 from the call before does not linger.
    EXPECT_EQ(MemCardGetDirentry(0x10, "*", entries, &count, 0, 15), MCRD_NO_CARD);
    EXPECT_EQ(count, 0);
    MemCardUnformat(0x00);
    EXPECT_EQ(MemCardGetDirentry(0x00, "*", entries, &count, 0, 15), MCRD_UNFORMATTED);
}

// A card that cannot keep a change (a card file refuses a sequence's first change) answers as a
// card error does: result 2, the card as it was saved last. The next change is tried again.
TEST_F(MemCard, ACardThatRefusesAChangeAnswersACardError) {
    accept_new_card();
    ASSERT_EQ(MemCardCreateFile(0x00, "SAVE", 1), MCRD_DONE);
    // The commit ends the sequence that the creation began. The write below is then the first
    // change of a new sequence, the point at which the card's writer can refuse.
    ASSERT_EQ(psyq_mcrd_commit(0x00), MCRD_DONE);
    const std::vector<uint8_t> saved = image;
    card_writes.refusing = true;
    std::vector<uint8_t> data(128, 0xAB);
    // The request itself is still accepted; the refusal shows only when the command completes,
    // whereas MemCardCreateFile below reports it at once.
    ASSERT_EQ(MemCardWriteFile(0x00, "SAVE", data.data(), 0, 128), 1);
    EXPECT_EQ(poll_until_done(), (std::pair<int, int32_t>{2, MCRD_BAD_REQUEST})) << "a write";
    EXPECT_TRUE(image == saved) << "the card as it was saved last";
    EXPECT_EQ(MemCardCreateFile(0x00, "MORE", 1), MCRD_BAD_REQUEST);
    EXPECT_TRUE(image == saved) << "no file MORE";
    card_writes.refusing = false;
    ASSERT_EQ(MemCardWriteFile(0x00, "SAVE", data.data(), 0, 128), 1);
    EXPECT_EQ(poll_until_done().second, MCRD_DONE) << "the next change is tried again";
    ASSERT_EQ(psyq_mcrd_commit(0x00), MCRD_DONE);
    // An erase and a format are refused the same way.
    card_writes.refusing = true;
    EXPECT_EQ(MemCardFormat(0x00), MCRD_BAD_REQUEST);
    EXPECT_EQ(MemCardUnformat(0x00), MCRD_BAD_REQUEST);
    // The two are the commits that followed the creation and the repeated write.
    EXPECT_EQ(card_writes.settles, 2) << "the two sequences ended above; nothing refused is written";
}

// The game's save complete: the changes the card held since it began are written back at once,
// and nothing is left for the idle vsyncs to write later; a write-back that fails answers as a
// card error does, and a channel without a card "no card".
TEST_F(MemCard, ACommitWritesTheHeldChangesBackAtOnce) {
    accept_new_card();
    ASSERT_EQ(MemCardCreateFile(0x00, "SAVE", 1), MCRD_DONE);
    std::vector<uint8_t> data(256, 0xAB);
    ASSERT_EQ(MemCardWriteFile(0x00, "SAVE", data.data(), 0, 256), 1);
    ASSERT_EQ(poll_until_done().second, MCRD_DONE);
    EXPECT_EQ(card_writes.settles, 0) << "held";
    EXPECT_EQ(psyq_mcrd_commit(0x00), MCRD_DONE);
    EXPECT_EQ(card_writes.settles, 1);
    EXPECT_EQ(psyq_mcrd_commit(0x00), MCRD_DONE) << "nothing held";
    // Twice the idle time passes, more than enough for a held change to be written back if the
    // commit had left one.
    for (int v = 0; v < 2 * CARD_IDLE_VSYNCS; v++) cardfs_vsync();
    EXPECT_EQ(card_writes.settles, 1) << "one write-back";
    EXPECT_EQ(psyq_mcrd_commit(0x10), MCRD_NO_CARD) << "slot 2 is empty";
    EXPECT_EQ(psyq_mcrd_commit(0x01), MCRD_NO_CARD) << "a channel of no slot";

    // This writer accepts a change but fails to write it back, so the error can appear only at the
    // commit. It is static because TearDown detaches the card after the test's locals are gone.
    static const card_writer failing = {[](int) { return true; }, [](int) { return false; }, [](int) {}};
    // Attaching the same image again keeps its contents, so SAVE is still there to be written.
    cardfs_attach_card(0, image.data(), &failing);
    accept_new_card();
    ASSERT_EQ(MemCardWriteFile(0x00, "SAVE", data.data(), 0, 128), 1);
    ASSERT_EQ(poll_until_done().second, MCRD_DONE);
    EXPECT_EQ(psyq_mcrd_commit(0x00), MCRD_BAD_REQUEST) << "the card file could not take the save";
}

// The game's save failed part way, or a reset cut it short: the changes the card held since it
// began are undone, and the card's writer gives its sequence up without writing it.
TEST_F(MemCard, ADiscardOrAResetUndoesTheHeldChanges) {
    const struct {
        const char* shows;
        void (*give_up)();
    } cases[] = {{"a discard", [] { psyq_mcrd_discard(0x00); }}, {"a reset", psyq_mcrd_reset}};
    // Each case formats and attaches the card anew, so the second does not depend on what the
    // first left behind.
    for (const auto& c : cases) {
        cardfs_format_image(image.data());
        cardfs_attach_card(0, image.data(), &logging_card_writer);
        accept_new_card();
        ASSERT_EQ(MemCardCreateFile(0x00, "SAVE", 1), MCRD_DONE);
        ASSERT_EQ(psyq_mcrd_commit(0x00), MCRD_DONE);
        // The log is cleared after the commit, so the counts below cover only the write and its
        // undoing.
        card_writes = card_writer_log{};
        const std::vector<uint8_t> saved = image;
        std::vector<uint8_t> data(256, 0xAB);
        ASSERT_EQ(MemCardWriteFile(0x00, "SAVE", data.data(), 0, 256), 1);
        ASSERT_EQ(poll_until_done().second, MCRD_DONE);
        // This makes sure the write did reach the image; otherwise the comparison after the undo
        // would pass without proving anything.
        ASSERT_NE(image, saved);
        c.give_up();
        EXPECT_TRUE(image == saved) << c.shows;
        EXPECT_EQ(card_writes.given_up, 1) << c.shows;
        // After the undo a commit still succeeds, because having nothing held is not an error.
        EXPECT_EQ(psyq_mcrd_commit(0x00), MCRD_DONE);
        EXPECT_EQ(card_writes.settles, 0) << c.shows << ": nothing held, nothing written";
    }
}

TEST_F(MemCard, ResetDropsTheCommandAndMakesCardsFreshAgain) {
    accept_new_card();
    // The command is left pending on purpose, so that the reset has something to drop.
    MemCardExist(0x00);
    psyq_mcrd_reset();
    EXPECT_EQ(psyq_mcrd_cmd.active, 0u);
    EXPECT_EQ(psyq_mcrd_cards[0].fresh, 1u);
    EXPECT_EQ(psyq_mcrd_cards[1].fresh, 0u) << "no card in slot 2";
}

}} // namespace
