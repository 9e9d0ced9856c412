// BIOS file services and the card library on in-memory cards, with their events.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/psyq/bios_files.h"
#include "runtime/psyq/events.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"
#include "support/card_writes.h"

namespace { namespace QLM_UNIT {

// Runs card file calls and card library commands against a card that lives in a byte vector, then
// checks return values, image bytes, the writer's log and the events raised. The fixture formats
// the image, puts it in slot 0, leaves slot 1 empty and opens four software and four hardware card
// events. Synchronous calls show their result at once, while queued ones need a vsync_tick() or
// psyq_card_wait() before raised() can report how they ended. The card layer holds a pointer into
// the fixture's image and the log is a global, so both are set up again for each fixture test.
class BiosFiles : public ::testing::Test {
  protected:
    std::vector<uint8_t> image = std::vector<uint8_t>(CARD_IMAGE_SIZE);
    uint32_t sw_events[4], hw_events[4]; // done, no card, new card, error
    void SetUp() override {
        cardfs_format_image(image.data());
        cardfs_attach_card(0, image.data(), &logging_card_writer);
        cardfs_attach_card(1, nullptr, nullptr);
        psyq_card_reset();
        psyq_events_reset();
        vsync_reset();
        // Cleared after the format and the attach, so the counts a test reads start from zero and
        // hold nothing from an earlier test.
        card_writes = card_writer_log{};
        const uint32_t specs[4] = {EVENT_SPEC_DONE, EVENT_SPEC_NO_CARD, EVENT_SPEC_NEW_CARD, EVENT_SPEC_ERROR};
        for (int i = 0; i < 4; i++) {
            sw_events[i] = OpenEvent(EVENT_CLASS_SW_CARD, specs[i], 0x2000, nullptr);
            hw_events[i] = OpenEvent(EVENT_CLASS_HW_CARD, specs[i], 0x2000, nullptr);
            EnableEvent(sw_events[i]);
            EnableEvent(hw_events[i]);
        }
    }
    // The image goes with the test: no later test finds the card attached.
    void TearDown() override { cardfs_attach_card(0, nullptr, nullptr); }
    // Which software (0x100 + i) or hardware (0x200 + i) event is ready; 0 for none.
    int raised() {
        // Stops at the first ready event, trying software before hardware for each spec, so done
        // is reported ahead of new card or error. Testing an event also uses it up: a done seen by
        // one call does not hide a new card from the next. Events further along stay ready for a
        // later call.
        for (int i = 0; i < 4; i++) {
            if (psyq_event_test(sw_events[i])) return 0x100 + i;
            if (psyq_event_test(hw_events[i])) return 0x200 + i;
        }
        return 0;
    }
};

// The values follow raised(): base plus index into the specs, so SW_ERROR is 0x103 and HW_NO_CARD
// is 0x201.
enum { SW_DONE = 0x100, SW_NO_CARD, SW_NEW_CARD, SW_ERROR, HW_DONE = 0x200, HW_NO_CARD };

// Takes a plain function pointer, so a lambda passed here cannot capture; the calls must work with
// constants or globals. At most 8192 bytes of trace come back.
std::string traced(void (*calls)()) {
    FILE* out = tmpfile();
    psyq_set_trace(1, out);
    calls();
    // Tracing must stop before the file is read and closed, or later calls would write to a closed
    // stream.
    psyq_set_trace(0, nullptr);
    std::string text(8192, 0);
    rewind(out);
    // Cuts the buffer down to the bytes really read, so the text carries no trailing zeros into
    // find() or a failure message.
    text.resize(fread(text.data(), 1, text.size(), out));
    fclose(out);
    return text;
}

TEST(CardDevice, PathsSplitIntoDeviceNumberAndFile) {
    struct row {
        const char* path;
        bool ok;
        const char* device;
        uint32_t number;
        const char* file;
    } rows[] = {
        {"bu00:SAVE", true, "bu", 0x00, "SAVE"},   {"BU10:SAVE", true, "bu", 0x10, "SAVE"},
        {"bu1:SAVE", true, "bu", 0x01, "SAVE"},    {"bu:", true, "bu", 0, ""},
        {"cdrom:\\X;1", true, "cdrom", 0, "\\X;1"}, {"bu0g:SAVE", false, "", 0, ""},
        {"bu00SAVE", false, "", 0, ""},            {"abcdefgh:", false, "", 0, ""},
    };
    for (const auto& r : rows) {
        card_device_path d{};
        EXPECT_EQ(card_parse_device(r.path, &d), r.ok) << r.path;
        // For a refused path just the return value counts; what the parser left in the other
        // fields is not checked.
        if (!r.ok) continue;
        EXPECT_STREQ(d.device, r.device) << r.path;
        EXPECT_EQ(d.number, r.number) << r.path;
        EXPECT_STREQ(d.file, r.file) << r.path;
    }
}

TEST_F(BiosFiles, OpenCreatesOnceAndNamesAreCaseBlindOnlyInTheDevice) {
    // 0x200 asks for creation and the upper 16 bits give the size in blocks: 1 << 16 is one block,
    // hence the 8192 bytes below.
    int32_t fd = bios::open("bu00:SAVE", 0x200 | 1 << 16);
    ASSERT_EQ(fd, 2);
    EXPECT_EQ(psyq_card_files[fd].size, 8192u);
    EXPECT_EQ(card_writes.changes, 1);
    EXPECT_EQ(card_writes.settles, 0) << "held until the file is closed";
    EXPECT_EQ(bios::open("BU00:SAVE", 0), 3) << "the same file";
    EXPECT_EQ(bios::open("bu00:save", 0), -1) << "file names keep their case";
    // Creating a name that already exists is refused, and the trace carries the reason. The
    // descriptor is not needed, so the lambda drops the result.
    std::string trace = traced([] { bios::open("bu00:SAVE", 0x200 | 1 << 16); });
    EXPECT_NE(trace.find("psyq: open \"bu00:SAVE\": cannot create 1 block(s) (6)"), std::string::npos) << trace;
    // Each path fails for its own reason, among them a channel without a card, a bad digit, an
    // unknown device, an empty name, a name of 21 characters and a null pointer.
    for (const char* path : {"bu1:SAVE", "bu10:SAVE", "bu0g:SAVE", "mc00:SAVE", "bu00:", "bu00:ABCDEFGHIJKLMNOPQRSTU",
                             (const char*)nullptr})
        EXPECT_EQ(bios::open(path, 0), -1) << (path ? path : "(null)");
    EXPECT_EQ(bios::close(fd), fd);
    EXPECT_EQ(bios::close(fd), -1);
    EXPECT_EQ(bios::close(1), -1);
}

TEST_F(BiosFiles, DescriptorsRunOutAfterFifteen) {
    ASSERT_EQ(bios::open("bu00:SAVE", 0x200 | 1 << 16), 2);
    // Descriptors run from 2 to 15, and opens of the same file each take one. With all fourteen in
    // use, the next open fails.
    for (int32_t fd = 3; fd < 16; fd++) EXPECT_EQ(bios::open("bu00:SAVE", 0), fd);
    EXPECT_EQ(bios::open("bu00:SAVE", 0), -1);
}

TEST_F(BiosFiles, SynchronousReadsAndWritesInWholeFrames) {
    int32_t fd = bios::open("bu00:SAVE", 0x200 | 2 << 16);
    std::vector<uint8_t> out(256, 0x3C), in(256);
    // Makes the card count as new again, so the zero checked after the write is the write's doing
    // and not left from the creation.
    cardfs_set_present(0, 1);
    EXPECT_EQ(bios::write(fd, out.data(), 256), 256);
    EXPECT_EQ(psyq_mcrd_cards[0].fresh, 0u) << "a write makes the card known";
    EXPECT_EQ(psyq_card_files[fd].position, 256);
    EXPECT_EQ(bios::lseek(fd, 0, 0), 0);
    EXPECT_EQ(bios::read(fd, in.data(), 256), 256);
    EXPECT_EQ(in, out);
    struct row {
        const char* shows;
        int32_t seek;
        int32_t whence;
        int32_t seek_result;
        int32_t count;
        int32_t read_result;
    } rows[] = {
        {"position 64", 64, 0, 64, 128, -1},
        {"count not a frame", 0, 0, 0, 100, -1},
        {"no bytes", 0, 0, 0, 0, -1},
        {"up to the end", 16384 - 128, 0, 16384 - 128, 128, 128},
        {"past the end", 16384 - 128, 0, 16384 - 128, 256, -1},
        {"seek to the size", 16384, 0, 16384, 128, -1},
        {"seek one further", 16385, 0, -1, 128, 128},
        {"seek from the position", 128, 1, 256, 128, 128},
        {"bad whence", 0, 2, -1, 128, 128},
        {"back to the start", -128, 1, 0, 128, 128},
        {"before the start", -256, 1, -1, 128, 128},
    };
    for (const auto& r : rows) {
        // Every row starts from position 128. A refused seek leaves it there, which is why the
        // rows with a seek result of -1 still read 128 bytes. A read that would cross the end
        // fails whole: 16256 + 256 is 16512, past 16384, and no short count is returned.
        bios::lseek(fd, 128, 0);
        EXPECT_EQ(bios::lseek(fd, r.seek, r.whence), r.seek_result) << r.shows;
        EXPECT_EQ(bios::read(fd, in.data(), r.count), r.read_result) << r.shows;
    }
    EXPECT_EQ(bios::read(9, in.data(), 128), -1) << "not open";
}

TEST_F(BiosFiles, AsynchronousWriteChangesTheCardAtTheNextVsync) {
    int32_t fd = bios::open("bu00:SAVE", 0x200 | 1 << 16);
    EXPECT_EQ(bios::close(fd), fd);
    EXPECT_EQ(card_writes.settles, 1) << "closing the file wrote the card back";
    // The creation is already written back and its counts dropped, so the single change expected
    // below is the asynchronous write.
    card_writes = card_writer_log{};
    // 0x8000 makes reads and writes on this descriptor asynchronous: the call queues the work and
    // returns the full count.
    fd = bios::open("bu00:SAVE", 0x8000);
    std::vector<uint8_t> out(128, 0x99);
    EXPECT_EQ(bios::write(fd, out.data(), 128), 128);
    EXPECT_EQ(psyq_card_files[fd].position, 128) << "advanced at once";
    // Block 0 holds the directory, so the file's first data byte is at the start of block 1.
    EXPECT_EQ(image[CARD_BLOCK_SIZE], 0x00) << "not before the vsync";
    EXPECT_EQ(psyq_card_status(), 17);
    EXPECT_EQ(bios::write(fd, out.data(), 128), -1) << "one operation at a time";
    vsync_tick();
    EXPECT_EQ(image[CARD_BLOCK_SIZE], 0x99);
    EXPECT_EQ(card_writes.changes, 1);
    EXPECT_EQ(raised(), SW_DONE);
    EXPECT_EQ(psyq_card_status(), 1);
    EXPECT_EQ(psyq_card_last_channel(), 0x00u);
}

TEST_F(BiosFiles, AsynchronousWriteThroughABrokenChainRaisesTheErrorEvent) {
    int32_t fd = bios::open("bu00:SAVE", 0x200 | 2 << 16 | 0x8000);
    // Directory frame n describes block n, so frame 2 belongs to the file's second block.
    image[2 * CARD_FRAME_SIZE] = 0xA2; // the second block marked free under the file
    // Copied after the damage, so the comparison at the end shows that the failed write changed
    // nothing more.
    std::vector<uint8_t> before = image;
    std::vector<uint8_t> out(256, 0x99);
    // The call still returns the full count, since the chain is not followed until the vsync. The
    // 256 bytes would fit in the first block of 8192, yet the broken second link fails the write.
    EXPECT_EQ(bios::write(fd, out.data(), 256), 256);
    vsync_tick();
    EXPECT_EQ(raised(), SW_ERROR);
    EXPECT_TRUE(image == before);
}

TEST_F(BiosFiles, CardLibraryEventsFollowTheCardsState) {
    EXPECT_EQ(_card_info(0x00), 1);
    EXPECT_EQ(_card_load(0x00), 0) << "one command at a time";
    psyq_card_wait();
    EXPECT_EQ(raised(), SW_NEW_CARD);
    EXPECT_EQ(psyq_mcrd_cards[0].fresh, 1u) << "info leaves the card fresh";
    // Clearing makes the card known, so the same info command that raised new card above raises
    // done below.
    _card_clear(0x00);
    vsync_tick();
    EXPECT_EQ(raised(), HW_DONE);
    _card_info(0x00);
    vsync_tick();
    EXPECT_EQ(raised(), SW_DONE);
    _card_load(0x00);
    vsync_tick();
    EXPECT_EQ(raised(), SW_DONE) << "formatted";
    // Wiping the first frame is enough for the card to count as unformatted; the format further
    // down has to restore it.
    memset(image.data(), 0, CARD_FRAME_SIZE);
    _card_load(0x00);
    vsync_tick();
    EXPECT_EQ(raised(), SW_NEW_CARD) << "not formatted";
    _card_info(0x10);
    vsync_tick();
    EXPECT_EQ(raised(), SW_NO_CARD);
    EXPECT_EQ(psyq_card_last_channel(), 0x10u);
    _card_clear(0x01);
    vsync_tick();
    EXPECT_EQ(raised(), HW_NO_CARD);
    // Formatting finishes inside the call, so the image can be checked without a vsync.
    EXPECT_EQ(_card_format(0x00), 1);
    EXPECT_TRUE(cardfs_is_formatted(image.data()));
    EXPECT_EQ(_card_format(0x10), 0);
}

TEST_F(BiosFiles, DirectorySearchListsEveryFileThenStaysClosed) {
    for (const char* name : {"AA", "BB", "AC"}) bios::close(bios::open((std::string("bu00:") + name).c_str(), 0x200 | 1 << 16));
    card_dir_entry e;
    std::vector<std::string> names;
    // Both calls fill e and return null when nothing more matches. Files come in directory order,
    // here the order of creation, not sorted by name.
    for (card_dir_entry* f = bios::firstfile("bu00:", &e); f; f = bios::nextfile(&e)) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"AA", "BB", "AC"}));
    EXPECT_EQ(bios::nextfile(&e), nullptr);
    // The ? stands for one character, so the search passes over BB between AA and AC.
    ASSERT_NE(bios::firstfile("bu00:A?", &e), nullptr);
    EXPECT_EQ(std::string(e.name), "AA");
    EXPECT_EQ(e.head, 1u);
    ASSERT_NE(bios::nextfile(&e), nullptr);
    EXPECT_EQ(std::string(e.name), "AC");
    EXPECT_EQ(bios::firstfile("bu10:", &e), nullptr) << "no card";
    EXPECT_EQ(bios::nextfile(&e), nullptr) << "the refused search closed the old one";
}

TEST_F(BiosFiles, EraseAndFormat) {
    bios::close(bios::open("bu00:SAVE", 0x200 | 3 << 16));
    cardfs_set_present(0, 1);
    card_writes = card_writer_log{};
    EXPECT_EQ(bios::erase("bu00:SAVE"), 1);
    // The state byte of the file's first directory frame turns from 0x51 to 0xA1; the erase marks
    // the entry instead of wiping it.
    EXPECT_EQ(image[1 * CARD_FRAME_SIZE], 0xA1);
    EXPECT_EQ(psyq_mcrd_cards[0].fresh, 0u);
    EXPECT_EQ(card_writes.changes, 1);
    EXPECT_EQ(card_writes.settles, 1) << "written back at once";
    EXPECT_EQ(bios::erase("bu00:SAVE"), 0);
    EXPECT_EQ(bios::format("cdrom:"), 0);
    EXPECT_EQ(bios::format("bu10:"), 0);
    EXPECT_EQ(bios::format(nullptr), 0);
    memset(image.data(), 0, CARD_FRAME_SIZE);
    EXPECT_EQ(bios::open("bu00:SAVE", 0x200 | 1 << 16), -1) << "not formatted";
    EXPECT_EQ(bios::format("bu00:"), 1);
    EXPECT_TRUE(cardfs_is_formatted(image.data()));
}

// erase finds the file by the whole name field (20 characters and a zero): a longer name
// leaves the file whose name is its first 20 characters.
TEST_F(BiosFiles, EraseComparesTheWholeNameField) {
    const std::string twenty = "BASLUS-0000012345678";
    struct row {
        const char* shows;
        std::string asked;
        int32_t result;
        uint8_t state; // the file's first frame afterwards
    } rows[] = {
        {"a 21-character name leaves the 20-character file", twenty + "X", 0, 0x51},
        {"the 20-character name erases it", twenty, 1, 0xA1},
    };
    for (const auto& r : rows) {
        // A fresh format for each row puts the file in block 1 again, so frame 1 is the one to
        // look at whatever the row before did.
        cardfs_format_image(image.data());
        ASSERT_EQ(cardfs_create_file(image.data(), twenty.c_str(), 1), MCRD_DONE) << r.shows;
        EXPECT_EQ(bios::erase(("bu00:" + r.asked).c_str()), r.result) << r.shows;
        EXPECT_EQ(image[1 * CARD_FRAME_SIZE], r.state) << r.shows;
    }
}

// A card that cannot keep a change (a card file refuses a sequence's first change): each change
// fails as a card error, and the card stays new to the game and as it was saved last; the next
// change is tried again.
TEST_F(BiosFiles, ACardThatRefusesAChangeFailsTheCall) {
    const int32_t fd = bios::open("bu00:SAVE", 0x200 | 1 << 16);
    const int32_t async_fd = bios::open("bu00:SAVE", 0x8000);
    // The refusal hits the first change of a sequence, so the creation must not still be held when
    // the writer starts refusing.
    ASSERT_TRUE(cardfs_card_settled(0)) << "the file's creation written back, as a close does";
    const std::vector<uint8_t> saved = image;
    card_writes.refusing = true;
    cardfs_set_present(0, 1);
    std::vector<uint8_t> out(128, 0x99);
    EXPECT_EQ(bios::write(fd, out.data(), 128), -1) << "a write";
    // A queued write cannot report the refusal in its return value: it returns 128 and the error
    // event follows at the vsync.
    EXPECT_EQ(bios::write(async_fd, out.data(), 128), 128) << "queued";
    vsync_tick();
    EXPECT_EQ(raised(), SW_ERROR) << "an asynchronous write";
    EXPECT_EQ(bios::open("bu00:MORE", 0x200 | 1 << 16), -1) << "a new file";
    EXPECT_EQ(psyq_mcrd_cards[0].fresh, 1u);
    EXPECT_TRUE(image == saved) << "the card as it was saved last";
    card_writes.refusing = false;
    // Puts the retry at the start of the file, wherever the refused write left the position.
    bios::lseek(fd, 0, 0);
    EXPECT_EQ(bios::write(fd, out.data(), 128), 128) << "the next change is tried again";
    ASSERT_TRUE(cardfs_card_settled(0));
    // An erase and a format are refused the same way.
    card_writes.refusing = true;
    cardfs_set_present(0, 1);
    EXPECT_EQ(bios::erase("bu00:SAVE"), 0);
    EXPECT_EQ(bios::format("bu00:"), 0);
    EXPECT_EQ(_card_format(0x00), 0);
    EXPECT_EQ(psyq_mcrd_cards[0].fresh, 1u);
}

// The game's changes are held until the file is closed, or until the card has had no change
// for a while.
TEST_F(BiosFiles, AHeldSequenceEndsAtACloseOrAfterIdleVsyncs) {
    const int32_t fd = bios::open("bu00:SAVE", 0x200 | 1 << 16);
    std::vector<uint8_t> out(128, 0x99);
    for (int32_t k = 0; k < 4; k++) {
        EXPECT_EQ(bios::write(fd, out.data(), 128), 128);
        // One vsync short of the limit after each write. The next write starts the idle count
        // again, so four rounds pass without a write back, and the single tick after the loop
        // completes the last count.
        for (int32_t v = 0; v < CARD_IDLE_VSYNCS - 1; v++) vsync_tick();
    }
    EXPECT_EQ(card_writes.changes, 5) << "the creation and four writes";
    EXPECT_EQ(card_writes.settles, 0) << "each change came before the sequence was idle long enough";
    vsync_tick();
    EXPECT_EQ(card_writes.settles, 1) << CARD_IDLE_VSYNCS << " vsyncs without a change";
    for (int32_t v = 0; v < 2 * CARD_IDLE_VSYNCS; v++) vsync_tick();
    EXPECT_EQ(bios::close(fd), fd);
    EXPECT_EQ(card_writes.settles, 1) << "nothing held: nothing to write back";
}

TEST(BiosFilesDeathTest, TheDiscDeviceIsUnimplemented) {
    // The call ends the process, so it runs in a child that must exit with code 3. The expected
    // text is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(bios::open("cdrom:\\DATA.BIN;1", 1), ::testing::ExitedWithCode(3),
                "the BIOS's cdrom: device \\(open/firstfile on the disc\\)");
}

}} // namespace
