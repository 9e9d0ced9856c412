// Card image files: opening, creating, refusing wrong sizes, the write-back of a sequence of
// changes as one replacement, the cards that cannot be written (a read-only file, a folder
// made read-only, a full disk), the two slots on one file, and the lock that keeps a card
// file to one running game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/durable_file.h"
#include "runtime/core/log.h"
#include "runtime/memcard/card_fs.h"
#include "runtime/memcard/card_image.h"
#include "runtime/psyq/libmcrd.h"
#include "support/card_writes.h"
#include "support/debug_client.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::vector<uint8_t> formatted_card() {
    std::vector<uint8_t> image(CARD_IMAGE_SIZE);
    cardfs_format_image(image.data());
    return image;
}

TEST(CardImage, MissingFileIsCreatedFormattedAndTheCardIsFresh) {
    std::string path = make_scratch_dir() + "/card1.mcd";
    memcard_open(0, path.c_str());
    EXPECT_EQ(read_file_bytes(path), formatted_card()) << "written at once";
    EXPECT_FALSE(access(temp_of(path).c_str(), F_OK) == 0) << "no temporary file is left";
    EXPECT_TRUE(cardfs_card_present(0));
    EXPECT_TRUE(cardfs_is_formatted(cardfs_card(0)));
}

// "--memcard1 card1.mcd": a name without a folder is a file of the current folder, which is
// the folder whose lock its creation waits for.
TEST(CardImage, AMissingCardNamedWithoutAFolderIsCreatedInTheCurrentFolder) {
    const std::string dir = make_scratch_dir();
    held_folder_lock folder(dir);
    ASSERT_TRUE(folder.held()) << folder.why_not();
    char* before = getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::thread other_program([&folder] {
        usleep(200 * 1000);
        folder.release();
    });
    testing::internal::CaptureStderr();
    const bool opened = memcard_open(0, "card1.mcd");
    const std::string log = testing::internal::GetCapturedStderr();
    other_program.join();
    const int back = chdir(before);
    free(before);
    ASSERT_EQ(back, 0);
    EXPECT_TRUE(opened) << log;
    EXPECT_EQ(log, card_folder_waiting_line("card1.mcd", ".") + "\n" + "port: memcard 1: card1.mcd: a new formatted card\n");
    EXPECT_EQ(read_file_bytes(dir + "/card1.mcd"), formatted_card());
    EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{"card1.mcd"});
    memcard_open(0, nullptr);
}

std::vector<uint8_t> card_now(int slot) { return {cardfs_card(slot), cardfs_card(slot) + CARD_IMAGE_SIZE}; }

TEST(CardImage, ChangesAreHeldAndTheirSequenceIsWrittenBackAsOneReplacement) {
    std::string path = make_scratch_dir() + "/card2.mcd";
    std::vector<uint8_t> unformatted(CARD_IMAGE_SIZE, 0x5A);
    write_file(path, unformatted);
    memcard_open(1, path.c_str());
    ASSERT_NE(cardfs_card(1), nullptr);
    EXPECT_EQ(card_now(1), unformatted);
    replacement_count replaced;
    cardfs_format_image(cardfs_card(1));
    ASSERT_TRUE(cardfs_card_written(1));
    ASSERT_EQ(cardfs_create_file(cardfs_card(1), "SAVE", 2), MCRD_DONE);
    ASSERT_TRUE(cardfs_card_written(1));
    EXPECT_EQ(read_file_bytes(path), unformatted) << "held";
    EXPECT_EQ(replaced.count, 0);
    card_dir_entry listed[15];
    int32_t count = 0;
    EXPECT_EQ(MemCardGetDirentry(0x10, "*", listed, &count, 0, 15), MCRD_DONE);
    ASSERT_EQ(count, 1) << "the game reads the held changes";
    EXPECT_EQ(std::string(listed[0].name), "SAVE");
    ASSERT_TRUE(cardfs_card_settled(1));
    EXPECT_EQ(replaced.count, 1);
    EXPECT_EQ(read_file_bytes(path), card_now(1));
    EXPECT_FALSE(access(temp_of(path).c_str(), F_OK) == 0) << "no temporary file is left";
}

// A sequence the game gives up (a save that failed part way, a reset) replaces nothing: its
// temporary file goes, the file and the image stay the card saved last, and the next sequence
// is written back as ever.
TEST(CardImage, ASequenceGivenUpReplacesNothing) {
    const std::string path = make_scratch_dir() + "/card1.mcd";
    memcard_open(0, path.c_str());
    const std::vector<uint8_t> old = read_file_bytes(path);
    replacement_count replaced;
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "HALF", 1), MCRD_DONE);
    ASSERT_TRUE(cardfs_card_written(0));
    ASSERT_TRUE(access(temp_of(path).c_str(), F_OK) == 0) << "held in the temporary file";
    cardfs_card_discard(0);
    EXPECT_EQ(replaced.count, 0);
    EXPECT_FALSE(access(temp_of(path).c_str(), F_OK) == 0) << "no temporary file is left";
    EXPECT_EQ(read_file_bytes(path), old);
    EXPECT_EQ(card_now(0), old);
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "WHOLE", 1), MCRD_DONE);
    ASSERT_TRUE(cardfs_card_written(0));
    ASSERT_TRUE(cardfs_card_settled(0));
    EXPECT_EQ(replaced.count, 1);
    EXPECT_EQ(read_file_bytes(path), card_now(0));
    EXPECT_EQ(cardfs_find_file(card_now(0).data(), "HALF"), 0);
    EXPECT_NE(cardfs_find_file(card_now(0).data(), "WHOLE"), 0);
}

// A change that the card cannot take is refused with its reason, logged once however often it
// is tried; the image goes back to the card's last saved state and the file stays as it was.
// Once the cause is gone, the next change is written.
TEST(CardImage, ARefusedChangeKeepsTheFileAndTheLastSavedState) {
    std::string path = make_scratch_dir() + "/card1.mcd";
    memcard_open(0, path.c_str());
    const std::vector<uint8_t> old = read_file_bytes(path);
    // The temporary name is taken by a folder, so the write-back cannot make it.
    ASSERT_EQ(mkdir(temp_of(path).c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 3; attempt++) {
        ASSERT_EQ(cardfs_create_file(cardfs_card(0), "LOST", 1), MCRD_DONE);
        EXPECT_FALSE(cardfs_card_written(0)) << "attempt " << attempt;
        EXPECT_EQ(card_now(0), old) << "attempt " << attempt << ": the image is back at the saved card";
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(log, "port: memcard 1: cannot save to " + path +
                                              ": cannot write the new file beside it: Is a directory; the card keeps "
                                              "its last saved state"),
              1)
        << log;
    EXPECT_EQ(read_file_bytes(path), old);

    ASSERT_EQ(rmdir(temp_of(path).c_str()), 0);
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "SAVED", 1), MCRD_DONE);
    EXPECT_TRUE(cardfs_card_written(0));
    EXPECT_TRUE(cardfs_card_settled(0));
    EXPECT_NE(cardfs_find_file(read_file_bytes(path).data(), "SAVED"), 0);
}

TEST(CardImage, AReadOnlyCardIsReadAndEverySaveToItIsRefused) {
    std::string path = make_scratch_dir() + "/card1.mcd";
    std::vector<uint8_t> saved = formatted_card();
    ASSERT_EQ(cardfs_create_file(saved.data(), "SAVE", 1), MCRD_DONE);
    write_file(path, saved);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    testing::internal::CaptureStderr();
    memcard_open(0, path.c_str());
    EXPECT_EQ(card_now(0), saved) << "the game reads it";
    for (int attempt = 0; attempt < 2; attempt++) {
        cardfs_free_chain(cardfs_card(0), cardfs_find_file(cardfs_card(0), "SAVE"));
        EXPECT_FALSE(cardfs_card_written(0)) << "attempt " << attempt;
        EXPECT_EQ(card_now(0), saved) << "attempt " << attempt;
    }
    memcard_finish();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(log, "port: memcard 1: " + path +
                                              " (the file is read-only: the game reads it, and saves to it fail)"),
              1)
        << log;
    EXPECT_EQ(count_lines_containing(log, "port: memcard 1: cannot save to " + path +
                                              ": the file is read-only; the card keeps its last saved state"),
              1)
        << log;
    EXPECT_EQ(read_file_bytes(path), saved) << "byte for byte";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// How a disk refuses a save: fault() brings the cause about after the card was opened, clear()
// takes it away again; said is what the log line gives as the reason.
struct disk_refusal {
    const char* shows;
    std::function<void(const std::string& dir)> fault, clear;
    std::string said;
};

std::string cannot_write(const char* error) { return std::string("cannot write the new file beside it: ") + error; }

// A card in dir whose path is at least 200 characters long: the log line that names it once
// keeps its reason within the log's 511 characters.
std::string long_card_path(const std::string& dir) {
    enum : size_t { LENGTH = 200, SUFFIX = 5 }; // "/" and ".mcd"
    return dir + "/" + std::string(dir.size() + SUFFIX < LENGTH ? LENGTH - SUFFIX - dir.size() : 1, 'c') + ".mcd";
}

// The first change of a save is refused with the reason, the file stays byte for byte, and once
// the cause is gone the next change is written.
void expect_refused_then_written(const std::string& dir, const disk_refusal& r) {
    SCOPED_TRACE(r.shows);
    const std::string path = long_card_path(dir);
    memcard_open(0, path.c_str());
    const std::vector<uint8_t> old = read_file_bytes(path);
    ASSERT_EQ(old.size(), (size_t)CARD_IMAGE_SIZE);
    r.fault(dir);
    testing::internal::CaptureStderr();
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "SAVE", 1), MCRD_DONE);
    EXPECT_FALSE(cardfs_card_written(0));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(log, "port: memcard 1: cannot save to " + path + ": " + r.said +
                                              "; the card keeps its last saved state"),
              1)
        << log;
    EXPECT_EQ(card_now(0), old);

    r.clear(dir);
    EXPECT_EQ(read_file_bytes(path), old) << "byte for byte";
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "SAVE", 1), MCRD_DONE);
    EXPECT_TRUE(cardfs_card_written(0)) << "the next change is tried again";
    EXPECT_TRUE(cardfs_card_settled(0));
    EXPECT_EQ(read_file_bytes(path), card_now(0));
    EXPECT_NE(read_file_bytes(path), old);
}

// A disk that fills and a folder made read-only after the start, as the durable writer meets
// them (the room for the image refused, the temporary file refused, as a user who is not root
// sees it), wherever the tests run; and a folder that vanished.
TEST(CardImage, AFullDiskAndAFolderMadeReadOnlyRefuseTheSave) {
    std::optional<disk_fault> fault;
    const disk_refusal rows[] = {
        {"a full disk", [&](const std::string&) { fault.emplace(DURABLE_STEP_RESERVE, ENOSPC); },
         [&](const std::string&) { fault.reset(); },
         cannot_write("No space left on device")},
        {"a folder made read-only", [&](const std::string&) { fault.emplace(DURABLE_STEP_CREATE, EACCES); },
         [&](const std::string&) { fault.reset(); },
         cannot_write("Permission denied")},
        {"a folder that vanished",
         [](const std::string& dir) { ASSERT_EQ(rename(dir.c_str(), (dir + "-gone").c_str()), 0); },
         [](const std::string& dir) { ASSERT_EQ(rename((dir + "-gone").c_str(), dir.c_str()), 0); },
         "its folder does not exist"},
    };
    for (const disk_refusal& r : rows) expect_refused_then_written(make_scratch_dir(), r);
}

// The same on a real disk that fills and a file system made read-only, a tmpfs of the test's
// own (root writes into a read-only folder, not into a read-only file system).
TEST(CardImage, AFullTmpfsAndAReadOnlyTmpfsRefuseTheSave) {
    SKIP_WITHOUT_OWN_TMPFS();
    const disk_refusal rows[] = {
        {"a full disk",
         [](const std::string& dir) { write_file(dir + "/filler", std::vector<uint8_t>(160 * 1024, 1)); },
         [](const std::string& dir) { ASSERT_EQ(unlink((dir + "/filler").c_str()), 0); },
         cannot_write("No space left on device")},
        {"a file system made read-only",
         [](const std::string& dir) { ASSERT_TRUE(remount_tmpfs(dir, true)) << strerror(errno); },
         [](const std::string& dir) { ASSERT_TRUE(remount_tmpfs(dir, false)) << strerror(errno); },
         cannot_write("Read-only file system")},
    };
    for (const disk_refusal& r : rows) {
        const std::string dir = make_scratch_dir();
        in_own_tmpfs(dir, 320 * 1024, [&] { expect_refused_then_written(dir, r); });
    }
}

// The replacement refused between the first change of a sequence and its end: the image goes
// back to the saved card, the file stays, and the next sequence is written once the cause is
// gone. fault() sets the durable writer's step hook.
void expect_write_back_refused(const std::string& dir, const std::function<void()>& fault,
                               const std::function<void()>& clear, const std::string& reason) {
    const std::string path = long_card_path(dir);
    memcard_open(0, path.c_str());
    const std::vector<uint8_t> old = read_file_bytes(path);
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "SAVE", 1), MCRD_DONE);
    ASSERT_TRUE(cardfs_card_written(0));
    fault();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cardfs_card_settled(0));
    durable_step_hook = nullptr;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(log, "port: memcard 1: cannot save to " + path +
                                              ": cannot rename the new file over it: " + reason +
                                              "; the card keeps its last saved state"),
              1)
        << log;
    EXPECT_EQ(card_now(0), old) << "back at the saved card";
    EXPECT_EQ(read_file_bytes(path), old);

    clear();
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "SAVE", 1), MCRD_DONE);
    ASSERT_TRUE(cardfs_card_written(0));
    EXPECT_TRUE(cardfs_card_settled(0));
    EXPECT_EQ(read_file_bytes(path), card_now(0));
    EXPECT_NE(read_file_bytes(path), old);
    EXPECT_FALSE(access(temp_of(path).c_str(), F_OK) == 0) << "no temporary file is left";
}

// The folder made read-only at the end of the sequence, as a user who is not root meets it.
TEST(CardImage, AWriteBackRefusedAtTheEndOfItsSequenceKeepsTheSavedCard) {
    std::optional<disk_fault> fault;
    expect_write_back_refused(
        make_scratch_dir(), [&] { fault.emplace(DURABLE_STEP_RENAME, EACCES); }, [&] { fault.reset(); },
        "Permission denied");
}

// The same with the tmpfs that holds the card remounted read-only just before the rename.
TEST(CardImage, AWriteBackRefusedByATmpfsMadeReadOnlyKeepsTheSavedCard) {
    SKIP_WITHOUT_OWN_TMPFS();
    const std::string dir = make_scratch_dir();
    in_own_tmpfs(dir, 512 * 1024, [&] {
        static std::string folder;
        folder = dir;
        expect_write_back_refused(
            dir,
            [] {
                durable_step_hook = [](durable_step step, const durable_file*) {
                    if (step == DURABLE_STEP_RENAME) remount_tmpfs(folder, true);
                    return 0;
                };
            },
            [&] { ASSERT_TRUE(remount_tmpfs(dir, false)) << strerror(errno); }, "Read-only file system");
    });
}

// The temporary files of the card at path ("card1.mcd.tmpPID"), by name.
std::vector<std::string> temps_of(const std::string& path) {
    const std::string dir = path.substr(0, path.rfind('/')), prefix = path.substr(dir.size() + 1) + ".tmp";
    std::vector<std::string> names;
    for (const std::string& name : names_in_folder(dir))
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
}

// An orderly exit or a kill in the middle of a sequence (a save half written) leaves the card
// saved last, whole; the exit says so. A sequence that ended before the exit stays written; a
// kill's temporary file goes at the next start.
TEST(CardImageDeathTest, AnExitOrAKillDuringASequenceLeavesTheSavedCard) {
    scoped_death_test_style forked("fast");
    const std::string path = make_scratch_dir() + "/card1.mcd";
    memcard_open(0, path.c_str());
    const std::vector<uint8_t> old = read_file_bytes(path);
    EXPECT_EXIT(
        {
            cardfs_create_file(cardfs_card(0), "HELD", 1);
            cardfs_card_written(0);
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(read_file_bytes(path), old);
    EXPECT_EQ(temps_of(path).size(), 1u) << "the kill left the save's temporary file";
    memcard_open(0, path.c_str());
    EXPECT_EQ(temps_of(path), std::vector<std::string>{}) << "the next start removes it";
    EXPECT_EXIT(
        {
            cardfs_create_file(cardfs_card(0), "HELD", 1);
            cardfs_card_written(0);
            port_exit(0, "a test's end");
        },
        ::testing::ExitedWithCode(0),
        "port: memcard 1: the run ended during a save to " + path +
            ": the save being written is not kept; the card keeps its last saved state\n");
    EXPECT_EQ(read_file_bytes(path), old) << "byte for byte";
    EXPECT_FALSE(access(temp_of(path).c_str(), F_OK) == 0) << "no temporary file is left";
    EXPECT_EXIT(
        {
            cardfs_create_file(cardfs_card(0), "SAVED", 1);
            cardfs_card_written(0);
            cardfs_card_settled(0);
            port_exit(0, "a test's end");
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<uint8_t> saved = read_file_bytes(path);
    ASSERT_EQ(saved.size(), (size_t)CARD_IMAGE_SIZE);
    EXPECT_NE(cardfs_find_file(saved.data(), "SAVED"), 0);
}

TEST(CardImage, CardInMemoryIsFormattedAndFresh) {
    memcard_open(0, nullptr);
    ASSERT_NE(cardfs_card(0), nullptr);
    EXPECT_TRUE(cardfs_is_formatted(cardfs_card(0)));
    EXPECT_TRUE(cardfs_card_present(0));
    EXPECT_TRUE(cardfs_card_written(0)) << "no file: nothing to write, and no failure";
    EXPECT_TRUE(cardfs_card_settled(0));
}

TEST(CardImageDeathTest, WrongSizesAndBadPathsAreFatal) {
    std::string dir = make_scratch_dir();
    struct row {
        const char* shows;
        std::string path;
        size_t size; // 0: do not create
        std::string message;
    } rows[] = {
        {"one byte short", dir + "/short.mcd", CARD_IMAGE_SIZE - 1,
         "memcard 1: .*/short.mcd is not a raw 128 KB card image \\(.mcd\\): 131071 bytes, not 131072\n"},
        {"one byte long", dir + "/long.mcd", CARD_IMAGE_SIZE + 1,
         "memcard 1: .*/long.mcd is not a raw 128 KB card image \\(.mcd\\): 131073 bytes, not 131072\n"},
        {"a missing folder", dir + "/none/card.mcd", 0,
         "memcard 1: cannot create " + dir + "/none/card.mcd: its folder does not exist\n"},
        {"a file where a folder belongs", dir + "/long.mcd/card.mcd", 0,
         "memcard 1: cannot open " + dir + "/long.mcd/card.mcd: Not a directory\n"},
    };
    for (const auto& r : rows) {
        if (r.size) write_file(r.path, std::vector<uint8_t>(r.size));
        EXPECT_EXIT(memcard_open(0, r.path.c_str()), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                    "port: fatal: " + r.message)
            << r.shows;
    }
    EXPECT_EXIT(memcard_open(2, nullptr), ::testing::ExitedWithCode(PORT_EXIT_FATAL), "memcard: no slot 2");
}

// A path that names no file is refused at once, without waiting for a FIFO's writer: one line
// that says what the path is, and no card in the slot (the start-up then ends with status 64).
TEST(CardImage, APathThatNamesNoFileIsRefused) {
    const std::string dir = make_scratch_dir(), fifo = dir + "/card.mcd", link = dir + "/link.mcd";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    const std::string give = ", not a file: give the path of a .mcd card image";
    const struct {
        const char* shows;
        std::string path, line;
    } rows[] = {
        {"a FIFO", fifo, "port: memcard 1: " + fifo + ": a FIFO (a named pipe)" + give},
        {"a link to a FIFO", link, "port: memcard 1: " + link + ": a FIFO (a named pipe)" + give},
        {"a folder", dir, "port: memcard 1: " + dir + ": a folder" + give},
        {"a device", "/dev/zero", "port: memcard 1: /dev/zero: a device" + give},
    };
    for (const auto& r : rows) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(memcard_open(0, r.path.c_str())) << r.shows;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line + "\n") << r.shows;
        EXPECT_EQ(cardfs_card(0), nullptr) << r.shows;
    }
    EXPECT_EQ(names_in_folder(dir), (std::vector<std::string>{"card.mcd", "link.mcd"}));
    memcard_open(0, nullptr);
}

// Both slots on one file, spelled alike or through a link to a file that does not exist yet,
// which the card's creation would make.
TEST(CardImage, ProgramRefusesBothSlotsOnOneFile) {
    const std::string dir = make_scratch_dir(), path = dir + "/card.mcd", link = dir + "/link.mcd";
    ASSERT_EQ(symlink("card.mcd", link.c_str()), 0);
    for (const std::string& other : {path, link}) {
        program_run run =
            run_program(QLM_STANDIN_BINARY, {"--memcard1", other, "--memcard2", path, "--max-frames", "1"});
        EXPECT_EQ(run.exit_status, PORT_EXIT_USAGE) << other;
        EXPECT_TRUE(has_line(run.err, "port: --memcard1 " + other + " and --memcard2 " + path +
                                          " name one file: give each its own path"))
            << run.err;
        EXPECT_FALSE(access(path.c_str(), F_OK) == 0) << other << ": nothing was written";
    }
}

// In one process, as from another: a card file opened in one slot is refused to the other,
// from its creation on and after each save, whose new file takes the lock over; the slot
// opened again on another card lets it go.
TEST(CardImage, AnOpenCardIsLockedThroughItsSaves) {
    const std::string dir = make_scratch_dir(), path = dir + "/card.mcd", other = dir + "/other.mcd";
    ASSERT_TRUE(memcard_open(0, path.c_str())) << "created";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(memcard_open(1, path.c_str())) << "held since its creation";
    EXPECT_EQ(cardfs_card(1), nullptr) << "no card in the refused slot";
    ASSERT_EQ(cardfs_create_file(cardfs_card(0), "SAVE", 1), MCRD_DONE);
    ASSERT_TRUE(cardfs_card_written(0));
    EXPECT_FALSE(memcard_open(1, path.c_str())) << "held during a save";
    ASSERT_TRUE(cardfs_card_settled(0));
    ASSERT_NE(cardfs_find_file(read_file_bytes(path).data(), "SAVE"), 0) << "the save replaced the file";
    EXPECT_FALSE(memcard_open(1, path.c_str())) << "held after the save";
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(log, "port: memcard 2: " + path + ": another running game uses this card file"), 3)
        << log;
    ASSERT_TRUE(memcard_open(0, other.c_str()));
    EXPECT_TRUE(memcard_open(1, path.c_str())) << "let go";
    EXPECT_NE(cardfs_find_file(cardfs_card(1), "SAVE"), 0);
    memcard_open(1, nullptr);
}

// The two games of the user who lost a save: A holds shared.mcd; B, naming it directly, through
// a link, or in its other slot, stops before its game starts with one line and status 64, and
// writes nothing (no crash report, the card as A keeps it). After a save of A's, whose new file
// took the card's name, B is still refused; once A has ended, B runs on the card A saved.
TEST(CardImage, ProgramRefusesACardThatAnotherRunningGameUses) {
    const std::string dir = make_scratch_dir(), card = dir + "/shared.mcd", link = dir + "/link.mcd";
    const std::string crashes = make_scratch_dir();
    ASSERT_EQ(symlink(card.c_str(), link.c_str()), 0);
    debugged_program a(QLM_STANDIN_BINARY, {"--memcard1", card, "--memcard2", "none"}, {"QLM_STANDIN_PLAN=2:card"});
    const int fd = a.connect_client();
    ASSERT_GE(fd, 0) << a.log();
    struct row {
        const char* shows;
        std::vector<std::string> args;
        std::string named; // the card as B's line names it
        int slot;
    };
    const row rows[] = {
        {"the same path", {"--memcard1", card, "--memcard2", "none"}, card, 1},
        {"a link to it", {"--memcard1", link, "--memcard2", "none"}, link, 1},
        {"in the other slot", {"--memcard1", "none", "--memcard2", card}, card, 2},
    };
    auto expect_refused = [&](const char* when) {
        for (const row& r : rows) {
            std::vector<std::string> args = r.args;
            args.insert(args.end(), {"--max-frames", "1", "--crash-dir", crashes});
            const std::vector<uint8_t> before = read_file_bytes(card);
            program_run b = run_program(QLM_STANDIN_BINARY, args);
            EXPECT_EQ(b.exit_status, PORT_EXIT_USAGE) << when << ", " << r.shows << "\n" << b.err;
            EXPECT_EQ(count_lines_containing(b.err, "port: memcard " + std::to_string(r.slot) + ": " + r.named +
                                                        ": another running game uses this card file"),
                      1)
                << when << ", " << r.shows << "\n" << b.err;
            EXPECT_EQ(count_lines_containing(b.err, "port: exit"), 0) << "the game never started\n" << b.err;
            EXPECT_EQ(read_file_bytes(card), before) << when << ", " << r.shows;
        }
    };
    expect_refused("while A starts");
    // A's save: the file made at frame 2 is written back when its sequence ends, by a rename.
    ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": 60})")), 61) << a.log();
    ASSERT_NE(cardfs_find_file(read_file_bytes(card).data(), "STANDIN"), 0) << "A saved\n" << a.log();
    expect_refused("after A's save");
    EXPECT_EQ(request(fd, R"({"id": 1, "op": "quit"})"), R"({"id": 1, "ok": true})");
    EXPECT_EQ(a.wait_exit(), 0) << a.log();
    close(fd);
    EXPECT_EQ(names_in_folder(crashes), std::vector<std::string>{}) << "no crash report";

    program_run after = run_program(QLM_STANDIN_BINARY, {"--memcard1", link, "--memcard2", "none", "--max-frames", "2"});
    EXPECT_EQ(after.exit_status, 0) << after.err;
    EXPECT_NE(after.err.find("\nport: memcard 1: " + link + "\n"), std::string::npos) << after.err;
    EXPECT_NE(cardfs_find_file(read_file_bytes(card).data(), "STANDIN"), 0) << "A's save is there";
}

// A file of the wrong size, an empty one too, is no card: the game stops on it, naming what it
// holds, and leaves it as it is (an empty file is not taken for a missing card).
TEST(CardImage, ProgramRefusesAFileOfAnotherSizeNamingItsSize) {
    const std::string dir = make_scratch_dir();
    const struct {
        size_t size;
        std::string holds;
    } rows[] = {
        {0, "the file is empty"},
        {CARD_IMAGE_SIZE - 1, "131071 bytes, not 131072"},
        {CARD_IMAGE_SIZE + 1, "131073 bytes, not 131072"},
        {3 * CARD_IMAGE_SIZE, "393216 bytes, not 131072"},
    };
    for (const auto& r : rows) {
        const std::string path = dir + "/card" + std::to_string(r.size) + ".mcd";
        const std::vector<uint8_t> bytes(r.size, 0x5A);
        write_file(path, bytes);
        program_run run = run_program(QLM_STANDIN_BINARY, {"--memcard1", path, "--memcard2", "none", "--max-frames", "2",
                                                           "--crash-dir", test_crash_dir()});
        EXPECT_EQ(run.exit_status, PORT_EXIT_FATAL) << r.size << "\n" << run.err;
        const std::string line = "port: fatal: memcard 1: " + path + " is not a raw 128 KB card image (.mcd): " + r.holds;
        EXPECT_NE(run.err.find("\n" + line + "\n"), std::string::npos) << r.size << "\n" << run.err;
        EXPECT_EQ(read_file_bytes(path), bytes) << r.size;
    }
}

TEST(CardImage, ProgramCreatesAMissingCard) {
    std::string path = make_scratch_dir() + "/card1.mcd";
    program_run run = run_program(QLM_STANDIN_BINARY, {"--memcard1", path, "--memcard2", "none", "--max-frames", "2"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("port: memcard 1: " + path + ": a new formatted card"), std::string::npos) << run.err;
    EXPECT_EQ(read_file_bytes(path), formatted_card());
}

// Another program holds the lock of the folder of a missing card (a game stopped by Ctrl+Z while
// it creates its own card there): the game says at once that it waits, and for what. Let go in
// time, the game creates the card and runs; still held after the wait's bound, the game stops
// before it starts with one line more and status 64, as for a card in use, leaving nothing in
// the folder and no crash report.
TEST(CardImage, ProgramWaitsABoundedTimeForTheLockOfAMissingCardsFolder) {
    const struct {
        const char* shows;
        bool let_go;
    } rows[] = {{"let go while the game waits", true}, {"held past the bound", false}};
    for (const auto& r : rows) {
        const std::string dir = make_scratch_dir(), card = dir + "/card1.mcd", crashes = make_scratch_dir();
        held_folder_lock folder(dir);
        ASSERT_TRUE(folder.held()) << folder.why_not();
        debugged_program game(QLM_GAME_BINARY, {"--memcard1", card, "--memcard2", "none", "--crash-dir", crashes}, {});
        ASSERT_TRUE(game.shows_while_running(card_folder_waiting_line(card, dir))) << r.shows << "\n" << game.log();
        const std::string gave_up = "port: memcard 1: " + card + ": another program still holds the lock of its folder " +
                                    dir + " after 5 seconds: the card cannot be created";
        if (r.let_go) {
            folder.release();
            const int fd = game.connect_client();
            ASSERT_GE(fd, 0) << r.shows << "\n" << game.log();
            EXPECT_EQ(request(fd, R"({"id": 1, "op": "quit"})"), R"({"id": 1, "ok": true})");
            EXPECT_EQ(game.wait_exit(), 0) << r.shows << "\n" << game.log();
            close(fd);
            EXPECT_EQ(count_lines_containing(game.log(), "port: memcard 1: " + card + ": a new formatted card"), 1)
                << game.log();
            EXPECT_EQ(count_lines_containing(game.log(), gave_up), 0) << game.log();
            EXPECT_EQ(read_file_bytes(card), formatted_card()) << r.shows;
        } else {
            EXPECT_EQ(game.wait_exit(), PORT_EXIT_USAGE) << r.shows << "\n" << game.log();
            EXPECT_TRUE(game.log().ends_with("\n" + gave_up + "\n")) << r.shows << ": the last line\n" << game.log();
            EXPECT_EQ(count_lines_containing(game.log(), "port: exit"), 0) << "the game never started\n" << game.log();
            EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{}) << r.shows << ": no card, no temporary file";
        }
        EXPECT_EQ(names_in_folder(crashes), std::vector<std::string>{}) << r.shows << ": no crash report";
    }
}

// A card in a folder that does not exist: the line names the card and says so, not the
// temporary file the program would have written first.
TEST(CardImage, ProgramRefusesACardInAMissingFolderSayingSo) {
    const std::string dir = make_scratch_dir() + "/none", path = long_card_path(dir);
    program_run run = run_program(QLM_STANDIN_BINARY, {"--memcard1", path, "--memcard2", "none", "--max-frames", "2",
                                                       "--crash-dir", test_crash_dir()});
    EXPECT_EQ(run.exit_status, PORT_EXIT_FATAL) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: fatal: memcard 1: cannot create " + path +
                                                  ": its folder does not exist"),
              1)
        << run.err;
    EXPECT_EQ(count_lines_containing(run.err, ".mcd.tmp"), 0) << run.err;
    EXPECT_FALSE(access(dir.c_str(), F_OK) == 0) << "no folder was made";
}

}} // namespace
