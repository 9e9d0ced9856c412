// Memory-card access on card images held in memory: the polled transfers in 128-byte steps,
// retries and errors, create, format and directory, the card header and the save file names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/overlay.h"
#include "runtime/memcard/card_fs.h"
#include "runtime/psyq/libmcrd.h"
#include "runtime/psyq/psyq_trace.h"
#include "src/main/memcard.h"
#include "src/main/records.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The name the fixture looks the save file up by. Apart from the language test, the tests set no
// language, so they rely on the state after SetUp giving the name that belongs to language 2.
const char* const eur_name = "BESLES-09284QLMV-EUR";

// Each test gets a freshly formatted card in slot 0, held in `card` and attached by pointer. The
// vector must therefore keep its buffer while attached: tests that blank the card fill it in place
// instead of resizing or replacing it. Slot 1 stays empty, which the error tests use for their
// no-card answers.
class MemoryCard : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        overlay_reset();
        card.assign(CARD_IMAGE_SIZE, 0);
        cardfs_format_image(card.data());
        cardfs_attach_card(0, card.data(), nullptr);
        psyq_mcrd_reset();
        // A card still marked as new would end a test's first operation with answer 4, as
        // CardErrorsEndTheOperation shows.
        cardfs_set_present(0, 0); // the game has seen the card
        memcard_funcs.memcard_init();
    }

    void TearDown() override {
        // Detached here because the library side holds a raw pointer into `card`, which is
        // destroyed with the fixture right after.
        cardfs_attach_card(0, nullptr, nullptr);
        psyq_mcrd_reset();
        overlay_reset();
    }

    // Calls op once a frame until it answers; the answer, and how many calls it took.
    template <typename F>
    static int32_t until_done(F op, int* calls = nullptr) {
        for (int n = 1; n <= 100000; n++) {
            int32_t r = op();
            if (r != MEMCARD_RUNNING) {
                if (calls) *calls = n;
                return r;
            }
        }
        ADD_FAILURE() << "the operation never answered";
        return MEMCARD_RUNNING;
    }

    // The console libraries' trace of op's run.
    template <typename F>
    static std::string traced(F op, int32_t* result) {
        int before = psyq_trace_switch;
        psyq_set_trace(1, stderr);
        testing::internal::CaptureStderr();
        *result = until_done(op);
        std::string trace = testing::internal::GetCapturedStderr();
        psyq_set_trace(0, stderr);
        psyq_trace_switch = before;
        return trace;
    }

    // Makes a minimal header with empty icons. Tests call it for its frame count, which decides
    // where the parts start in the file: the first part follows 128 bytes of title and 128 bytes
    // per frame, so at 256 with one frame and at 512 with three.
    static void header(int32_t frames) {
        uint8_t palette[32] = {};
        const uint8_t* images[3] = {};
        memcard_funcs.memcard_make_header((const uint8_t*)"Q", palette, frames, images);
    }

    // The save file's bytes, created with a pattern.
    std::vector<uint8_t> file_with_pattern() {
        EXPECT_EQ(cardfs_create_file(card.data(), eur_name, 4), MCRD_DONE);
        std::vector<uint8_t> bytes(4 * CARD_BLOCK_SIZE);
        // The i / 256 term tells the 256-byte stretches apart, since i * 7 alone repeats after 256
        // bytes. As a result the 256 steps of 128 bytes in the file all start with a different
        // byte, and a transfer from a wrong step shows up in the comparison.
        for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 7 + i / 256);
        EXPECT_EQ(cardfs_rw(card.data(), cardfs_find_file(card.data(), eur_name), 0, bytes.data(), (int64_t)bytes.size(), true), 0);
        return bytes;
    }

    std::vector<uint8_t> file_bytes() {
        std::vector<uint8_t> bytes(4 * CARD_BLOCK_SIZE);
        EXPECT_EQ(cardfs_rw(card.data(), cardfs_find_file(card.data(), eur_name), 0, bytes.data(), (int64_t)bytes.size(), false), 0);
        return bytes;
    }

    std::vector<uint8_t> card;
};

// Part 1 starts after the header and takes 256 bytes, and parts 2, 3 and 4 follow 9984 bytes
// apart. With two frames part 4 is at 384 + 256 + 2 * 9984 = 20608. A part number above 4 is
// shifted right by 8 to give the offset itself, so part 9 reads from 0.
TEST_F(MemoryCard, APartIsReadIn128ByteStepsFromItsOffset) {
    struct {
        int32_t frames, part, length, offset;
    } cases[] = {
        {3, 2, 9984, 768}, {1, 1, 256, 256}, {2, 4, 9984, 20608}, {3, 3, 128, 10752}, {1, 9, 384, 0},
    };
    std::vector<uint8_t> file = file_with_pattern();
    for (const auto& c : cases) {
        header(c.frames);
        std::vector<uint8_t> buffer(c.length);
        int32_t result;
        std::string trace = traced([&] { return memcard_funcs.memcard_read(0, buffer.data(), c.length, c.part); }, &result);
        std::string shows = "part " + std::to_string(c.part) + " with " + std::to_string(c.frames) + " frames";
        EXPECT_EQ(result, MEMCARD_DONE) << shows;
        // One library read per step and no retries: 9984 bytes take 78 reads.
        EXPECT_EQ(count_lines_containing(trace, "MemCardReadFile"), c.length / 128) << shows;
        char first[64];
        // The text after the number keeps a short offset from matching a longer one: 0x300 for
        // offset 768 does not match a line with 0x3000.
        snprintf(first, sizeof first, "ofs 0x%X bytes 0x80", c.offset);
        EXPECT_EQ(count_lines_containing(trace, first), 1) << shows << "\n" << trace;
        // The card is tested once per transfer, not once per step.
        EXPECT_EQ(count_lines_containing(trace, "MemCardExist"), 1) << shows;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), file.begin() + c.offset)) << shows;
    }
}

TEST_F(MemoryCard, WritesReachTheFileAndAShortTailIsPaddedWithZeros) {
    file_with_pattern();
    header(1);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i + 1);
    EXPECT_EQ(until_done([&] { return memcard_funcs.memcard_write(0, data.data(), 300, 2); }), MEMCARD_DONE);
    std::vector<uint8_t> file = file_bytes();
    // Part 2 with one frame: title and icon take 256 bytes and part 1 takes another 256, which
    // gives 512.
    const size_t at = 384 + 128;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + at));
    // 300 bytes need three steps, or 384 bytes on the card, so the last 84 are padding.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + at + 300, file.begin() + at + 384), std::vector<uint8_t>(84, 0));
    // The pattern byte here, at 896, is 896 * 7 + 3 = 6275, or 131 in a byte. A zero would mean
    // that the padding ran on into a fourth step.
    EXPECT_NE(file[at + 384], 0) << "the step after stays: " << (int)file[at + 384];

    // A part above 4 carries its offset in its upper bits.
    EXPECT_EQ(until_done([&] { return memcard_funcs.memcard_write(0, data.data(), 128, 0x1800 << 8); }), MEMCARD_DONE);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 128, file_bytes().begin() + 0x1800));
}

// 300 bytes are two full steps and 44 bytes of a third, so the last step must be cut to what the
// caller asked for. The 100 guard bytes of 0xEE show whether the other 84 bytes of that step spill
// past the requested length.
TEST_F(MemoryCard, AShortReadLeavesTheBytesAfterTheBufferAlone) {
    std::vector<uint8_t> file = file_with_pattern();
    header(2);
    std::vector<uint8_t> buffer(300 + 100, 0xEE);
    EXPECT_EQ(until_done([&] { return memcard_funcs.memcard_read(0, buffer.data(), 300, 1); }), MEMCARD_DONE);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 300, file.begin() + 384));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 300, buffer.end()), std::vector<uint8_t>(100, 0xEE));
}

// A failed operation answers the library's result plus one, which keeps errors apart from
// MEMCARD_DONE. A failed card test ends the operation at once, while a failed file read is tried
// three times.
TEST_F(MemoryCard, CardErrorsEndTheOperation) {
    header(1);
    uint8_t buffer[128];
    int32_t result;

    cardfs_set_present(0, 1);
    std::string trace = traced([&] { return memcard_funcs.memcard_read(0, buffer, 128, 1); }, &result);
    EXPECT_EQ(result, 4) << "a new card answers 3 + 1";
    EXPECT_EQ(count_lines_containing(trace, "MemCardExist"), 1) << "no retry";
    EXPECT_EQ(count_lines_containing(trace, "MemCardReadFile"), 0);

    // The first read's answer has used up the new-card state, so the same call now passes the card
    // test and gets as far as the missing file.
    trace = traced([&] { return memcard_funcs.memcard_read(0, buffer, 128, 1); }, &result);
    EXPECT_EQ(result, 6) << "no save file: 5 + 1";
    EXPECT_EQ(count_lines_containing(trace, "MemCardReadFile"), 3) << "tried three times\n" << trace;

    trace = traced([&] { return memcard_funcs.memcard_read(1, buffer, 128, 1); }, &result);
    EXPECT_EQ(result, 2) << "no card in slot 2: 1 + 1";
    EXPECT_EQ(count_lines_containing(trace, "MemCardExist"), 1);
    // Back at idle after an error, so the next call starts a new operation.
    EXPECT_EQ(memcard_state.status, MEMCARD_IDLE);
}

// A caller that leaves an operation running and starts another: the library still holds the
// old command, whose result is collected first (a failure counts a try), then the new one runs.
TEST_F(MemoryCard, AnOperationStartedOverOneLeftRunningCollectsItsResultFirst) {
    header(1);
    uint8_t buffer[128];
    // A read of a card without the save file, left once its first step has started.
    for (int n = 0; n < 100 && memcard_state.status != MEMCARD_READING; n++)
        ASSERT_EQ(memcard_funcs.memcard_read(0, buffer, 128, 1), MEMCARD_RUNNING);
    ASSERT_EQ(memcard_state.status, MEMCARD_READING);
    ASSERT_EQ(memcard_state.retries, 0);
    // The first call collects the read's result, a failure that counts one try, and starts
    // the test; the test's success then clears the count.
    EXPECT_EQ(memcard_funcs.memcard_exist(0), MEMCARD_RUNNING);
    EXPECT_EQ(memcard_state.status, MEMCARD_EXISTING);
    EXPECT_EQ(memcard_state.last_result, 0) << "the read's result is not taken for the test's";
    EXPECT_EQ(memcard_state.retries, 1);
    EXPECT_EQ(until_done([&] { return memcard_funcs.memcard_exist(0); }), 1) << "the card is there";
    EXPECT_EQ(memcard_state.status, MEMCARD_IDLE);
    EXPECT_EQ(memcard_state.retries, 0);
    // So a new read of the missing file is tried three times in all.
    int32_t result;
    const std::string again = traced([&] { return memcard_funcs.memcard_read(0, buffer, 128, 1); }, &result);
    EXPECT_EQ(result, 6) << "no save file: 5 + 1";
    EXPECT_EQ(count_lines_containing(again, "MemCardReadFile"), 3) << again;
}

// Refusals come on the first call, with no polling, and leave the card and the idle status as they
// were. A missing header or buffer answers 9 and logs one line. Length 0 is settled before the
// header is looked at: it answers 1, logs nothing and needs no header.
TEST_F(MemoryCard, TransfersWithoutAHeaderOrABufferAreRefused) {
    file_with_pattern();
    uint8_t buffer[128] = {};
    struct {
        const char* shows;
        int32_t (*op)(uint8_t* buffer);
        bool with_header, with_buffer;
        int32_t length, want;
    } cases[] = {
        {"a read before a header", [](uint8_t* b) { return memcard_funcs.memcard_read(0, b, 128, 1); }, false, true, 128, 9},
        {"a write before a header", [](uint8_t* b) { return memcard_funcs.memcard_write(0, b, 128, 1); }, false, true, 128, 9},
        {"a read without a buffer", [](uint8_t*) { return memcard_funcs.memcard_read(0, nullptr, 128, 1); }, true, false, 128, 9},
        {"a write of length 0", [](uint8_t* b) { return memcard_funcs.memcard_write(0, b, 0, 1); }, false, true, 0, 1},
    };
    for (const auto& c : cases) {
        // Drops the header a previous case made, so that the cases do not depend on their order.
        memcard_funcs.memcard_init();
        if (c.with_header) header(1);
        std::vector<uint8_t> before = card;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.op(buffer), c.want) << c.shows;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(card, before) << c.shows;
        EXPECT_EQ(memcard_state.status, MEMCARD_IDLE) << c.shows;
        EXPECT_EQ(count_lines_containing(log, "port: memcard: memcard_"), c.want == 9 ? 1 : 0) << c.shows << ": " << log;
    }
    testing::internal::CaptureStderr();
    // The last case made no header after its init, so this read is refused too; here the wording
    // of the message is checked.
    memcard_funcs.memcard_read(0, buffer, 128, 1);
    EXPECT_EQ(count_lines_containing(testing::internal::GetCapturedStderr(),
                                     "port: memcard: memcard_read before a header was made"),
              1);
}

TEST_F(MemoryCard, CreateMakesTheFourBlockFileOnce) {
    EXPECT_EQ(until_done([] { return memcard_funcs.memcard_create(0); }), MEMCARD_DONE);
    int frame = cardfs_find_file(card.data(), eur_name);
    // cardfs_find_file gives 0 when the name is not in the directory.
    ASSERT_NE(frame, 0);
    char name[CARD_NAME_MAX + 1];
    uint32_t size, state;
    ASSERT_TRUE(cardfs_dir_entry(card.data(), frame, name, &size, &state));
    // Four blocks of 8192 bytes.
    EXPECT_EQ(size, 32768u);
    EXPECT_EQ(until_done([] { return memcard_funcs.memcard_create(0); }), 7) << "the file exists: 6 + 1";
}

TEST_F(MemoryCard, FormatFormatsOnlyAnUnformattedCard) {
    std::vector<uint8_t> before = card;
    EXPECT_EQ(until_done([] { return memcard_funcs.memcard_format(0); }), MEMCARD_DONE);
    // Comparing the whole image also catches a format that would only rewrite the same directory,
    // since any changed byte fails.
    EXPECT_EQ(card, before) << "a formatted card is left alone";

    std::fill(card.begin(), card.end(), 0);
    EXPECT_FALSE(cardfs_is_formatted(card.data()));
    EXPECT_EQ(until_done([] { return memcard_funcs.memcard_format(0); }), MEMCARD_DONE);
    EXPECT_TRUE(cardfs_is_formatted(card.data()));
}

// The listing covers files of other games as well, here in the order they were created, and the
// save file is second. A failed call keeps the earlier listing, so its answer must be checked
// before entry_count is used.
TEST_F(MemoryCard, TheDirectoryListsTheCardsFiles) {
    ASSERT_EQ(cardfs_create_file(card.data(), "BESLES-00001OTHER", 1), MCRD_DONE);
    ASSERT_EQ(cardfs_create_file(card.data(), eur_name, 4), MCRD_DONE);
    EXPECT_EQ(until_done([] { return memcard_funcs.memcard_directory(0); }), MEMCARD_DONE);
    ASSERT_EQ(memcard_state.entry_count, 2);
    EXPECT_STREQ(memcard_state.entries[0].name, "BESLES-00001OTHER");
    EXPECT_EQ(memcard_state.entries[1].size, 32768u);

    std::fill(card.begin(), card.end(), 0);
    EXPECT_EQ(until_done([] { return memcard_funcs.memcard_directory(0); }), 5) << "unformatted: 4 + 1";
    EXPECT_EQ(memcard_state.entry_count, 2) << "the accept failed before the listing";
}

// The header is one 128-byte step: the mark, 0x10 plus the frame count, the four blocks of the
// file, the title from byte 4 and the 32-byte palette from 0x60 to the end. Frame counts 1 to 3
// and titles up to 64 bytes are taken; the cases below refuse the values just outside.
TEST_F(MemoryCard, TheHeaderHoldsItsMarkFramesTitleAndPalette) {
    uint8_t palette[32];
    for (int i = 0; i < 32; i++) palette[i] = (uint8_t)(0x80 + i);
    uint8_t icons[3][128] = {};
    const uint8_t* images[3] = {icons[0], icons[1], icons[2]};
    memcard_funcs.memcard_make_header((const uint8_t*)"QUILL SAVE", palette, 2, images);
    std::vector<uint8_t> want(128, 0);
    want[0] = 'S', want[1] = 'C', want[2] = 0x12, want[3] = 4;
    memcpy(want.data() + 4, "QUILL SAVE", 10);
    memcpy(want.data() + 0x60, palette, 32);
    EXPECT_EQ(std::vector<uint8_t>(memcard_state.title, memcard_state.title + 128), want);
    EXPECT_EQ(memcard_state.frames, 2);
    EXPECT_EQ(memcard_state.images[1], icons[1]);
    // An icon was passed here as well, but with two frames the third is not kept.
    EXPECT_EQ(memcard_state.images[2], nullptr);

    std::string title64(64, 'T'), title65(65, 'T');
    struct {
        const char* shows;
        const std::string& title;
        int32_t frames;
        bool made;
    } cases[] = {
        {"four frames", title64, 4, false}, {"no frame", title64, 0, false}, {"a 65-byte title", title65, 3, false},
        {"a 64-byte title", title64, 3, true},
    };
    for (const auto& c : cases) {
        // A refused header must leave the whole state as it was, so the record is compared byte by
        // byte with a copy taken before the call. The accepted case comes last because the checks
        // after the loop look at its result.
        memcard_state_record before = memcard_state;
        memcard_funcs.memcard_make_header((const uint8_t*)c.title.c_str(), palette, c.frames, images);
        EXPECT_EQ(memcmp(&before, &memcard_state, sizeof before) != 0, c.made) << c.shows;
    }
    EXPECT_EQ(memcard_state.title[2], 0x13);
    EXPECT_EQ(memcmp(memcard_state.title + 4, title64.data(), 64), 0);
}

// The save complete, the card file takes the changes held since it began, at once: the answer
// is 1, or a card error's (3) when the file cannot take them; a card that is not there answers 2.
TEST_F(MemoryCard, ACommitWritesTheSaveBackAtOnce) {
    struct writer_log {
        int settles = 0;
        bool failing = false;
    };
    // Static so that the lambdas can use it without a capture, which they need to become plain
    // function pointers. The writer is static too, as the card stays attached to it until
    // TearDown, after this body has returned.
    static writer_log log;
    static const card_writer writer = {[](int) { return true; },
                                       [](int) {
                                           log.settles++;
                                           return !log.failing;
                                       },
                                       [](int) {}};
    // A static keeps its values when the test is repeated in one process, so the count starts over
    // here.
    log = writer_log{};
    file_with_pattern();
    cardfs_attach_card(0, card.data(), &writer);
    cardfs_set_present(0, 0);
    header(3);
    const std::vector<uint8_t> part(256, 0x5A);
    ASSERT_EQ(until_done([&] { return memcard_funcs.memcard_write(0, part.data(), 256, 1); }), MEMCARD_DONE);
    // A finished write has not settled the card file yet; that waits for the commit, which is
    // called once without polling.
    EXPECT_EQ(log.settles, 0) << "held";
    EXPECT_EQ(memcard_commit(0), MEMCARD_DONE);
    EXPECT_EQ(log.settles, 1);
    log.failing = true;
    ASSERT_EQ(until_done([&] { return memcard_funcs.memcard_write(0, part.data(), 256, 1); }), MEMCARD_DONE);
    EXPECT_EQ(memcard_commit(0), MCRD_BAD_REQUEST + 1);
    EXPECT_EQ(memcard_commit(1), MCRD_NO_CARD + 1) << "no card 2";
}

// Languages 2 and 6 share the European name, and values outside the range, such as 7 and -1, fall
// back to the name for 0. The call also stores the name in memcard_state, so both places are
// checked.
TEST_F(MemoryCard, TheSaveFileIsNamedForTheLanguage) {
    struct {
        int32_t language;
        const char* want;
    } cases[] = {
        {0, "BISLPS-09173QLMV-JPN"}, {1, "BASLUS-09395QLMV-USA"}, {2, "BESLES-09284QLMV-EUR"},
        {6, "BESLES-09284QLMV-EUR"}, {7, "BISLPS-09173QLMV-JPN"}, {-1, "BISLPS-09173QLMV-JPN"},
    };
    for (const auto& c : cases) {
        records_language = c.language;
        EXPECT_STREQ(memcard_funcs.memcard_save_prefix(), c.want) << c.language;
        EXPECT_STREQ(memcard_state.name, c.want) << c.language;
    }
}

// The first three bytes give 0x01 ^ 0x02 ^ 0x04 = 0x07, and 0xF0 makes that 0xF7. With no data the
// result is 0. The check function takes the expected byte last and answers 1 for a match and 0
// otherwise.
TEST_F(MemoryCard, TheCheckByteIsTheXorOfTheData) {
    const uint8_t data[] = {0x01, 0x02, 0x04, 0xF0};
    EXPECT_EQ(memcard_funcs.memcard_checksum(data, 4) & 0xFF, 0xF7);
    EXPECT_EQ(memcard_funcs.memcard_checksum(data, 0), 0);
    EXPECT_EQ(memcard_funcs.memcard_checksum_ok(data, 3, 0x07), 1);
    EXPECT_EQ(memcard_funcs.memcard_checksum_ok(data, 3, 0x06), 0);
    EXPECT_EQ(memcard_funcs.memcard_two(), 2);
}

}} // namespace
