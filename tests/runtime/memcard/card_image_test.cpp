// Card image files: opening, creating, refusing wrong sizes, the atomic write-back, and the
// two slots on one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/log.h"
#include "runtime/memcard/card_fs.h"
#include "runtime/memcard/card_image.h"
#include "support/test_support.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    EXPECT_EQ(read_file(path), formatted_card()) << "written at once";
    EXPECT_FALSE(access(temp_of(path).c_str(), F_OK) == 0) << "no temporary file is left";
    EXPECT_TRUE(cardfs_card_present(0));
    EXPECT_TRUE(cardfs_is_formatted(cardfs_card(0)));
}

TEST(CardImage, ExistingImageIsReadAsItIsAndChangesAreWrittenBack) {
    std::string path = make_scratch_dir() + "/card2.mcd";
    std::vector<uint8_t> unformatted(CARD_IMAGE_SIZE, 0x5A);
    write_file(path, unformatted);
    memcard_open(1, path.c_str());
    ASSERT_NE(cardfs_card(1), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(cardfs_card(1), cardfs_card(1) + CARD_IMAGE_SIZE), unformatted);
    cardfs_format_image(cardfs_card(1));
    ASSERT_EQ(cardfs_create_file(cardfs_card(1), "SAVE", 2), MCRD_DONE);
    cardfs_card_written(1);
    EXPECT_EQ(read_file(path), std::vector<uint8_t>(cardfs_card(1), cardfs_card(1) + CARD_IMAGE_SIZE));
}

TEST(CardImage, CardInMemoryIsFormattedAndFresh) {
    memcard_open(0, nullptr);
    ASSERT_NE(cardfs_card(0), nullptr);
    EXPECT_TRUE(cardfs_is_formatted(cardfs_card(0)));
    EXPECT_TRUE(cardfs_card_present(0));
    cardfs_card_written(0); // no file: nothing to write, and no failure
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
         "memcard 1: .*/short.mcd is not a raw 128 KB card image \\(.mcd\\)"},
        {"one byte long", dir + "/long.mcd", CARD_IMAGE_SIZE + 1,
         "memcard 1: .*/long.mcd is not a raw 128 KB card image \\(.mcd\\)"},
        {"a folder", dir, 0, "memcard 1: cannot open .*: Is a directory"},
        {"a missing folder", dir + "/none/card.mcd", 0, "memcard 1: cannot write .*/none/card.mcd.tmp[0-9]+: No such file"},
    };
    for (const auto& r : rows) {
        if (r.size) write_file(r.path, std::vector<uint8_t>(r.size));
        EXPECT_EXIT(memcard_open(0, r.path.c_str()), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                    "port: fatal: " + r.message)
            << r.shows;
    }
    EXPECT_EXIT(memcard_open(2, nullptr), ::testing::ExitedWithCode(PORT_EXIT_FATAL), "memcard: no slot 2");
}

TEST(CardImageDeathTest, FailedWriteBackLeavesTheOldFileIntact) {
    std::string path = make_scratch_dir() + "/card1.mcd";
    memcard_open(0, path.c_str());
    std::vector<uint8_t> old = read_file(path);
    // The temporary name of the child is taken by a folder, so the write-back cannot create it.
    EXPECT_EXIT(
        {
            if (mkdir(temp_of(path).c_str(), 0755) != 0) _exit(2);
            cardfs_create_file(cardfs_card(0), "LOST", 1);
            cardfs_card_written(0);
        },
        ::testing::ExitedWithCode(PORT_EXIT_FATAL), "memcard 1: cannot write .*card1.mcd.tmp[0-9]+: Is a directory");
    EXPECT_EQ(read_file(path), old);
}

TEST(CardImage, SlotsOnOneFileAreDetected) {
    std::string dir = make_scratch_dir();
    std::string a = dir + "/a.mcd", b = dir + "/b.mcd";
    write_file(a, formatted_card());
    ASSERT_EQ(symlink(a.c_str(), (dir + "/link.mcd").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    struct row {
        const char* shows;
        std::string path1, path2;
        bool clash;
    } rows[] = {
        {"the same existing path", a, a, true},
        {"a symbolic link to it", a, dir + "/link.mcd", true},
        {"a dotted path to a new file", b, dir + "/sub/../b.mcd", true},
        {"one new file spelled twice", dir + "/./b.mcd", b, true},
        {"one slot on the other's temporary file", b, temp_of(b), true},
        {"two files", a, b, false},
        {"same name in two folders", b, dir + "/sub/b.mcd", false},
    };
    for (const auto& r : rows) EXPECT_EQ(memcard_paths_clash(r.path1.c_str(), r.path2.c_str()), r.clash) << r.shows;
}

TEST(CardImage, ProgramRefusesBothSlotsOnOneFile) {
    std::string path = make_scratch_dir() + "/card.mcd";
    program_run run = run_program(QLM_STANDIN_BINARY, {"--memcard1", path, "--memcard2", path, "--max-frames", "1"});
    EXPECT_EQ(run.exit_status, PORT_EXIT_USAGE);
    EXPECT_NE(run.err.find("port: memory cards: slot 1 (" + path + ") and slot 2 (" + path + ") name one card file"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(access(path.c_str(), F_OK) == 0) << "nothing was written";
}

TEST(CardImage, ProgramCreatesAMissingCard) {
    std::string path = make_scratch_dir() + "/card1.mcd";
    program_run run = run_program(QLM_STANDIN_BINARY, {"--memcard1", path, "--memcard2", "none", "--max-frames", "2"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("port: memcard 1: " + path + ": a new formatted card"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(path), formatted_card());
}

} // namespace
