// The disc image: cue sheets, the SHA-1 check with its stamps cache, sector reads and the
// start-up messages of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/cd/disc_image.h"
#include "runtime/core/host.h"
#include "runtime/core/sha.h"
#include "support/disc_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Every sector carries its own index and one payload byte, so two images differ by fill or by
// length. The size is a whole number of sectors: 4 sectors make 4 * 2352 = 9408 bytes.
std::vector<uint8_t> small_image(uint32_t sectors, uint8_t fill) {
    std::vector<uint8_t> bytes((size_t)sectors * DISC_RAW_SECTOR);
    for (uint32_t i = 0; i < sectors; i++) disc_make_sector(bytes.data() + (size_t)i * DISC_RAW_SECTOR, i, 0, 0, DISC_SUB_DATA, 0, &fill, 1);
    return bytes;
}

std::string sha1_of(const std::vector<uint8_t>& bytes) { return sha1_text(bytes.data(), bytes.size()); }

// Each row is written to its own cue file and read back. The images named in the sheets are not
// created, so DISC_CUE_OK says that the sheet was understood, not that its image exists.
TEST(DiscCue, ReadsTheImagePathAndTracks) {
    std::string dir = make_scratch_dir();
    struct row {
        const char* shows;
        std::string cue_name;
        std::string text;
        disc_cue_result result;
        std::string image; // relative to dir unless absolute
        // tracks counts all TRACK lines, mode2 those in MODE2/2352, so a caller can tell a wrong
        // mode from an extra track.
        int tracks, mode2;
    };
    // Only the first 1000 characters are used, and that row expects the name to be accepted in
    // full.
    std::string long_name(4100, 'a');
    // Texts with a NUL are built with an explicit length, since a plain literal would end at the
    // NUL; change the length with the text. In the overlong row, "REM " and 1019 x make 1023
    // characters, what a 1024-byte fgets buffer holds, so a reader that took the rest as a new
    // line would pick tail.bin instead of x.bin.
    std::vector<row> rows = {
        {"quoted name with a space", "a.cue", "FILE \"My Disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n", DISC_CUE_OK, "My Disc.bin", 1, 1},
        {"bare name, tabs before", "b.cue", "\t FILE disc.bin BINARY\nTRACK 01 MODE2/2352\n", DISC_CUE_OK, "disc.bin", 1, 1},
        {"absolute bare name kept", "c.cue", "FILE /abs/disc.bin BINARY\nTRACK 01 MODE2/2352\n", DISC_CUE_OK, "/abs/disc.bin", 1, 1},
        {"later FILE lines ignored", "d.cue", "FILE one.bin BINARY\nTRACK 01 MODE2/2352\nFILE two.bin BINARY\nTRACK 02 AUDIO\n",
         DISC_CUE_OK, "one.bin", 2, 1},
        {"wrong mode counted", "e.cue", "FILE x.bin BINARY\nTRACK 01 MODE1/2048\n", DISC_CUE_OK, "x.bin", 1, 0},
        {"lower-case track is not a track", "f.cue", "FILE x.bin BINARY\ntrack 01 MODE2/2352\n", DISC_CUE_OK, "x.bin", 0, 0},
        {"bare name with CRLF", "g.cue", "FILE x.bin\r\nTRACK 01 MODE2/2352\r\n", DISC_CUE_OK, "x.bin", 1, 1},
        {"unclosed quote", "h.cue", "FILE \"x.bin BINARY\n", DISC_CUE_BAD_FILE_LINE, "", 0, 0},
        {"empty quoted name", "i.cue", "FILE \"\" BINARY\n", DISC_CUE_BAD_FILE_LINE, "", 0, 0},
        {"bare name at the end of the file", "j.cue", "FILE x.bin", DISC_CUE_BAD_FILE_LINE, "", 0, 0},
        {"no FILE line", "k.cue", "TRACK 01 MODE2/2352\n", DISC_CUE_NO_FILE_LINE, "", 1, 1},
        {"FILE without a blank is not one", "l.cue", "FILEx.bin\n", DISC_CUE_NO_FILE_LINE, "", 0, 0},
        {"overlong line's tail is not a line", "m.cue", "REM " + std::string(1019, 'x') + "FILE tail.bin BINARY\nFILE x.bin BINARY\n",
         DISC_CUE_OK, "x.bin", 0, 0},
        {"name too long for a path", "n.cue", "FILE \"" + long_name.substr(0, 1000) + "\" BINARY\n", DISC_CUE_OK,
         long_name.substr(0, 1000), 0, 0},
        {"a NUL is a byte of its line, the next line is read", "o.cue",
         std::string("REM a\0b\nFILE x.bin BINARY\nTRACK 01 MODE2/2352\n", 46), DISC_CUE_OK, "x.bin", 1, 1},
        {"a NUL in a track line", "p.cue", std::string("FILE x.bin BINARY\nTRACK 01 \0MODE2/2352\nTRACK 02 AUDIO\n", 54),
         DISC_CUE_OK, "x.bin", 2, 0},
        {"a NUL in the FILE line's quoted name", "q.cue", std::string("FILE \"x\0.bin\" BINARY\n", 21),
         DISC_CUE_BAD_FILE_LINE, "", 0, 0},
    };
    for (const row& r : rows) {
        std::string cue = dir + "/" + r.cue_name;
        ASSERT_TRUE(disc_write_file(cue, r.text));
        // One object serves all rows, so counts that did not start again from zero would show:
        // d.cue ends with 2 tracks and e.cue right after it expects 1.
        static disc_cue out;
        EXPECT_EQ(disc_cue_read(cue.c_str(), &out), r.result) << r.shows;
        // After a failure neither the path nor the counts are compared, so those columns have no
        // effect in the failing rows.
        if (r.result != DISC_CUE_OK) continue;
        // A relative name is joined to the folder of the cue sheet, not to the working directory;
        // an absolute one stays as written.
        std::string want = r.image[0] == '/' ? r.image : dir + "/" + r.image;
        EXPECT_EQ(out.image, want) << r.shows;
        EXPECT_EQ(out.tracks, r.tracks) << r.shows;
        EXPECT_EQ(out.mode2, r.mode2) << r.shows;
    }
}

// The cue file itself can be opened, but its folder joined with the image name is too long. A path
// cut to fit could name some other file, so the result has to be an error.
TEST(DiscCue, APathThatDoesNotFitIsRefusedNotCut) {
    std::string dir = make_scratch_dir();
    std::string deep = dir;
    // Each step adds 201 characters, with every folder name below the usual limit of 255. At 3900
    // or more, the joined path has at least 3900 + 1 + 304 = 4205 characters, more than the 4096
    // of PATH_MAX on Linux.
    while (deep.size() < 3900) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(sys_make_dirs(deep.c_str()), 0);
    }
    std::string cue = deep + "/x.cue";
    ASSERT_TRUE(disc_write_file(cue, "FILE \"" + std::string(300, 'n') + ".bin\" BINARY\n"));
    static disc_cue out;
    EXPECT_EQ(disc_cue_read(cue.c_str(), &out), DISC_CUE_PATH_TOO_LONG);
    // A sheet that cannot be opened has its own result, so the caller can report it apart from a
    // path that is too long.
    EXPECT_EQ(disc_cue_read((dir + "/missing.cue").c_str(), &out), DISC_CUE_CANNOT_OPEN);
}

// Case does not matter and the dot is part of the ending. "cue" is shorter than the ending, so the
// length has to be checked before comparing from the end.
TEST(DiscCue, CueIsKnownByItsEnding) {
    EXPECT_TRUE(disc_path_is_cue("a.cue"));
    EXPECT_TRUE(disc_path_is_cue("A.CUE"));
    EXPECT_TRUE(disc_path_is_cue(".cue"));
    EXPECT_FALSE(disc_path_is_cue("cue"));
    EXPECT_FALSE(disc_path_is_cue("a.bin"));
}

// Points the cache folder into a scratch folder, so the stamps file starts absent and the user's
// own cache is not touched. Tests change the image or the stamps on disk between calls of
// verify(), then read the verdict and the stamps text.
class DiscVerify : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_scratch_dir();
        const char* old = getenv("XDG_CACHE_HOME");
        // The value is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        saved = old ? old : "";
        // Kept apart from saved, since an unset variable and an empty one would both leave saved
        // empty; TearDown must unset the first and restore the second.
        had = old != nullptr;
        setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
        image = dir + "/disc.bin";
        bytes = small_image(4, 0x5A);
        ASSERT_TRUE(disc_write_file(image, bytes));
        digest = sha1_of(bytes);
    }
    void TearDown() override {
        if (had)
            setenv("XDG_CACHE_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    // Opens the image and takes its file status anew on every call, so a rewritten image is seen
    // with its current state. An empty accepted stands for a build without a digest. computed
    // receives the digest that disc_verify hands out, whatever the verdict.
    disc_verdict verify(const std::string& accepted, std::string* computed = nullptr) {
        int fd = sys_open_read(image.c_str());
        sys_stat st;
        EXPECT_EQ(sys_file_stat(fd, &st), 0);
        // 40 hex digits and the closing NUL.
        char out[41] = "";
        int error = 0;
        disc_verdict v = disc_verify(fd, image.c_str(), st, accepted.c_str(), out, &error);
        sys_close(fd);
        if (computed) *computed = out;
        return v;
    }
    std::string stamps() { return read_text(dir + "/cache/quilmo-port/disc-stamps"); }
    std::string dir, image, saved, digest;
    bool had = false;
    std::vector<uint8_t> bytes;
};

// The first call finds no stamp, hashes and writes one; the second is answered from it. The
// unchanged text shows that a hit neither adds a line nor alters the old one.
TEST_F(DiscVerify, HashesOnceThenTrustsTheStamp) {
    std::string computed;
    EXPECT_EQ(verify(digest, &computed), DISC_ACCEPTED);
    EXPECT_EQ(computed, digest);
    std::string text = stamps();
    // The blank after the digest is part of the search because a stamp line starts with the digest
    // and a blank.
    EXPECT_EQ(count_lines_containing(text, digest + " "), 1) << text;
    EXPECT_EQ(verify(digest), DISC_ACCEPTED_BY_STAMP);
    EXPECT_EQ(stamps(), text);
}

// The computed digest is returned on refusal too, so that the message can show it. No stamp is
// left behind for a refused image.
TEST_F(DiscVerify, RefusesAnotherDigestAndWritesNothing) {
    std::string computed;
    EXPECT_EQ(verify(std::string(40, '0'), &computed), DISC_REFUSED);
    EXPECT_EQ(computed, digest);
    EXPECT_EQ(stamps(), "");
}

TEST_F(DiscVerify, AStampWithAnotherDigestDoesNotVouch) {
    ASSERT_EQ(verify(digest), DISC_ACCEPTED);
    std::string text = stamps();
    // Only the 40 digest characters change; the file's fields and path still match. The verdict
    // must therefore come from comparing digests, and DISC_ACCEPTED instead of
    // DISC_ACCEPTED_BY_STAMP shows that the image was hashed again.
    std::string forged = std::string(40, 'f') + text.substr(40);
    ASSERT_TRUE(disc_write_file(dir + "/cache/quilmo-port/disc-stamps", forged));
    EXPECT_EQ(verify(digest), DISC_ACCEPTED);
    // Rewritten: the line of the same path replaced, not duplicated.
    EXPECT_EQ(stamps(), text);
}

TEST_F(DiscVerify, AChangedImageIsHashedAgainAndItsLineReplaced) {
    ASSERT_EQ(verify(digest), DISC_ACCEPTED);
    std::string old_line = stamps();
    // The path contains a blank, so a line has to be kept with its path running to the end of the
    // line, not to the next blank.
    std::string other_line = std::string(40, 'e') + " 1 2.000000003 4 5 /some/other path.bin\n";
    std::string overlong_line = std::string(40, 'c') + " " + std::string(5000, 'z') + "\n";
    // The foreign and the overlong line come first, so the rewrite must get past both to reach the
    // line it replaces.
    ASSERT_TRUE(disc_write_file(dir + "/cache/quilmo-port/disc-stamps", other_line + overlong_line + old_line));
    // One bit changes and the size stays 9408 bytes, so a stamp that compared only path and size
    // would still vouch for the old content.
    bytes[100] ^= 1;
    ASSERT_TRUE(disc_write_file(image, bytes));
    digest = sha1_of(bytes);
    EXPECT_EQ(verify(digest), DISC_ACCEPTED);
    std::string text = stamps();
    EXPECT_EQ(text.find(old_line), std::string::npos) << text;
    EXPECT_EQ(text.find(std::string(40, 'c')), std::string::npos) << "the overlong line is dropped";
    // rfind with position 0 matches only at the start of the text: the foreign line is still first
    // and unchanged.
    EXPECT_EQ(text.rfind(other_line, 0), 0u) << text;
    EXPECT_EQ(count_lines_containing(text, digest), 1) << text;
}

// With nothing to compare against, a stamp that matches the file is taken at its word, unlike in
// the test with an accepted digest. The forged digest makes this visible, since hashing would have
// returned the real one.
TEST_F(DiscVerify, WithoutAnAcceptedDigestTheImageIsHashedOnceAndStamped) {
    std::string computed;
    EXPECT_EQ(verify("", &computed), DISC_NOT_COMPARED);
    EXPECT_EQ(computed, digest);
    std::string text = stamps();
    EXPECT_EQ(count_lines_containing(text, digest + " "), 1) << text;
    std::string forged = std::string(40, 'f') + text.substr(40);
    ASSERT_TRUE(disc_write_file(dir + "/cache/quilmo-port/disc-stamps", forged));
    EXPECT_EQ(verify("", &computed), DISC_NOT_COMPARED);
    EXPECT_EQ(computed, std::string(40, 'f')) << "the stamp vouches for the digest it holds: nothing hashed";
    EXPECT_EQ(stamps(), forged);
}

TEST_F(DiscVerify, ALineWithANulNeitherHidesTheNextNorLosesItsBytes) {
    ASSERT_EQ(verify(digest), DISC_ACCEPTED);
    const std::string own_line = stamps();
    // 28 is the length with the NUL and the newline counted; without it the string would stop at
    // "/a" and lose its line end.
    const std::string nul_line = std::string(40, 'e') + std::string(" 1 2.000000003 4 5 /a\0b.bin\n", 28);
    // The line with the NUL goes first, so a reader that lost its place there would miss the
    // image's own line and hash again.
    ASSERT_TRUE(disc_write_file(dir + "/cache/quilmo-port/disc-stamps", nul_line + own_line));
    EXPECT_EQ(verify(digest), DISC_ACCEPTED_BY_STAMP) << "the line after the NUL vouches";
    // Changing the image forces a rewrite of the stamps, which shows whether foreign lines are
    // written by length or cut at the NUL.
    bytes[100] ^= 1;
    ASSERT_TRUE(disc_write_file(image, bytes));
    digest = sha1_of(bytes);
    EXPECT_EQ(verify(digest), DISC_ACCEPTED);
    const std::string text = stamps();
    EXPECT_EQ(text.rfind(nul_line, 0), 0u) << "the other path's line is kept whole";
    EXPECT_EQ(count_lines_containing(text, digest), 1) << text;
    EXPECT_EQ(text.find(own_line), std::string::npos) << text;
}

TEST_F(DiscVerify, ACacheThatCannotBeWrittenOnlyCostsAHash) {
    // A plain file takes the place of the cache folder, so no stamp can be stored. Both calls
    // return DISC_ACCEPTED, the verdict of a fresh hash, and the failed write is not an error.
    ASSERT_TRUE(disc_write_file(dir + "/cache", "a file where the folder should be"));
    EXPECT_EQ(verify(digest), DISC_ACCEPTED);
    EXPECT_EQ(verify(digest), DISC_ACCEPTED);
}

// Runs the real program once per row and looks for one exact line in its error output, together
// with the exit status.
TEST(DiscProgram, StartUpMessages) {
    std::string dir = make_scratch_dir();
    std::vector<uint8_t> img = small_image(10, 1);
    // 100 extra bytes give 10 * 2352 + 100 = 23620, so the same image serves the count of 10 whole
    // sectors and the size warning.
    img.resize(img.size() + 100);
    ASSERT_TRUE(disc_write_file(dir + "/odd.bin", img));
    ASSERT_TRUE(disc_write_file(dir + "/two.cue", "FILE odd.bin BINARY\nTRACK 01 MODE2/2352\nTRACK 02 AUDIO\n"));
    ASSERT_TRUE(disc_write_file(dir + "/audio.cue", "FILE \"odd.bin\" BINARY\nTRACK 01 AUDIO\n"));
    ASSERT_TRUE(disc_write_file(dir + "/bad.cue", "FILE \"odd.bin BINARY\n"));
    ASSERT_TRUE(disc_write_file(dir + "/none.cue", "REM nothing\n"));
    struct row {
        const char* shows;
        std::vector<std::string> args;
        // 0 for a run that starts, with or without warnings, 1 for a fatal disc error, and 64, the
        // customary usage code, for a bad option.
        int status;
        std::string line;
    };
    std::string odd = dir + "/odd.bin";
    // Each row checks a single line, so a run that prints several is listed once per line, as with
    // the first two rows.
    std::vector<row> rows = {
        {"no check", {"--disc", odd, "--no-disc-check"}, 0, "port: disc: " + odd + ": 10 sectors, SHA-1 not checked (--no-disc-check)"},
        {"size warning", {"--disc", odd, "--no-disc-check"}, 0,
         "port: disc: warning: " + odd + ": 23620 bytes is not a whole number of 2352-byte sectors"},
        {"two tracks warn", {"--disc", dir + "/two.cue", "--no-disc-check"}, 0,
         "port: disc: warning: " + dir + "/two.cue: expected one MODE2/2352 track, found 2 track(s)"},
        {"wrong mode warns", {"--disc", dir + "/audio.cue", "--no-disc-check"}, 0,
         "port: disc: warning: " + dir + "/audio.cue: expected one MODE2/2352 track, found 1 track(s) and no MODE2/2352"},
        // A build with an accepted digest refuses any other image; one without hands the choice to
        // the game's data, of which the stand-in declares none.
        accepted_disc.sha1[0]
            ? row{"refused", {"--disc", odd}, 1,
                  "port: fatal: disc: " + odd + " is not an accepted Quillmoor disc: SHA-1 " + sha1_of(img) +
                      ", expected " + accepted_disc.sha1 + " (" + accepted_disc.label + ") (--no-disc-check runs it anyway)"}
            : row{"identified by its data", {"--disc", odd}, 0,
                  "port: disc: " + odd + ": 10 sectors, SHA-1 " + sha1_of(img) +
                      " (no accepted digest in this build: identified by its data)"},
        {"missing image", {"--disc", dir + "/gone.bin"}, 1,
         "port: fatal: disc: cannot open " + dir + "/gone.bin: No such file or directory"},
        {"a folder", {"--disc", dir}, 1,
         "port: fatal: disc: " + dir + ": a folder, not a file: give the path of the disc's .bin image"},
        {"bad FILE line", {"--disc", dir + "/bad.cue"}, 1,
         "port: fatal: disc: " + dir + "/bad.cue: cannot read the FILE line: FILE \"odd.bin BINARY"},
        {"no FILE line", {"--disc", dir + "/none.cue"}, 1, "port: fatal: disc: " + dir + "/none.cue: no FILE line"},
        {"unknown speed", {"--cd-speed", "fast"}, 64, "port: --cd-speed: unknown speed fast (realistic or instant)"},
    };
    for (const row& r : rows) {
        std::vector<std::string> args = r.args;
        // Ends a run that gets past the disc checks after two frames; without it the rows with
        // status 0 might not finish.
        args.insert(args.end(), {"--max-frames", "2"});
        // The cache lies in the scratch folder here too, so the hashed row leaves no stamp in the
        // user's cache.
        program_run run = run_program(QLM_STANDIN_BINARY, args, {"XDG_CACHE_HOME=" + dir + "/cache"});
        EXPECT_EQ(run.exit_status, r.status) << r.shows << "\n" << run.err;
        // The line end belongs to the search, so a message with more text after the expected one
        // fails.
        EXPECT_NE(run.err.find(r.line + "\n"), std::string::npos) << r.shows << ": no line\n" << r.line << "\nin\n" << run.err;
    }
}

TEST(DiscRead, SectorsBelowTheCountOnly) {
    std::string dir = make_scratch_dir();
    std::vector<uint8_t> img = small_image(10, 7);
    img.resize(img.size() + 100);
    ASSERT_TRUE(disc_write_file(dir + "/d.bin", img));
    // disc_open installs the reader; the unchecked path keeps the test free of the digest.
    disc_open((dir + "/d.bin").c_str(), 0);
    uint8_t raw[DISC_RAW_SECTOR];
    EXPECT_EQ(disc_sector_count(), 10u);
    ASSERT_TRUE(disc_read_sector(9, raw));
    EXPECT_EQ(memcmp(raw, img.data() + 9 * DISC_RAW_SECTOR, DISC_RAW_SECTOR), 0);
    // The file holds 100 bytes of sector 10, but a partial sector is not counted and cannot be
    // read.
    EXPECT_FALSE(disc_read_sector(10, raw));
    // Adding 1 to this number in 32 bits gives 0, so a bounds check of the form lba + 1 <= count
    // would let it through.
    EXPECT_FALSE(disc_read_sector(0xFFFFFFFF, raw));
    EXPECT_EQ(disc_checked(), nullptr);
}

}} // namespace
