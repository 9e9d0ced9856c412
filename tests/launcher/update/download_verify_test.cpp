// A downloaded release against the digest of its listing: the SHA-256 of files read in chunks,
// and the refusals of a damaged file, a malformed digest and a file that cannot be read.
#include "launcher/update/download_verify.h"

#include "support/web_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Checks file_sha256 by itself and then verify_download, which has to accept a file only when the
// listing's digest is well formed and matches the file's bytes. Both answer with a return value
// and an error string, and the tests pin down the string too: it stays untouched on success and
// names the cause on a refusal. The files live in a ScratchDir made by each test. This digest,
// that of the three bytes abc, is what the good and the altered digests are derived from.
const std::string kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(FileSha256, TheStandardsSampleMessages) {
    ScratchDir dir;
    struct Case {
        const char* shows;
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", kAbcDigest.c_str()},
        {"one million 'a', read in 64 KiB chunks", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // At 64 KiB a chunk the million bytes make 15 full chunks and a last one of 16,960, so the
    // case covers both the carry from chunk to chunk and a short final read.
    for (const Case& c : cases) {
        const std::string path = dir / "file";
        write_file(path, c.bytes);
        std::string error = "untouched";
        EXPECT_EQ(file_sha256(path, error), c.digest) << c.shows;
        EXPECT_EQ(error, "untouched") << c.shows;
    }
}

TEST(FileSha256, WhatCannotBeReadGivesNoDigest) {
    ScratchDir dir;
    // The second path is the scratch folder itself: on Linux a folder can be opened for reading
    // while reading its bytes fails, which is another failure than a missing file.
    for (const std::string& path : std::vector<std::string>{dir / "missing", dir.path}) {
        std::string error;
        EXPECT_EQ(file_sha256(path, error), "") << path;
        EXPECT_EQ(error.rfind("cannot read " + path + ": ", 0), 0u) << error;
        EXPECT_GT(error.size(), ("cannot read " + path + ": ").size()) << "the reason follows";
    }
}

TEST(VerifyDownload, TheDigestDecidesAndEachRefusalSaysWhy) {
    ScratchDir dir;
    const std::string path = dir / "quilmo.AppImage";
    write_file(path, "abc");
    std::string upper = kAbcDigest;
    for (char& c : upper) c = static_cast<char>(toupper(c));
    std::string one_off = kAbcDigest;
    // Changes one digit whatever it was: index 10 holds 0 here and becomes 1. The text is still 64
    // hex digits, so only the comparison with the file can refuse it.
    one_off[10] = one_off[10] == '0' ? '1' : '0';
    // Begins with the quote that closes the digest quoted in the message, so a case appends it
    // directly to its digest.
    const std::string malformed = "\" is not \"sha256:\" and 64 hex digits";
    struct Case {
        const char* shows;
        std::string digest;
        bool accepted;
        std::string error;
    } cases[] = {
        {"lower case", "sha256:" + kAbcDigest, true, "untouched"},
        {"capitals", "sha256:" + upper, true, "untouched"},
        {"one digit off", "sha256:" + one_off, false,
         "the download " + path + " is damaged or not the release: its SHA-256 is " + kAbcDigest +
             ", the release's " + one_off},
        {"one digit off, in capitals: named in lower case", "sha256:" + std::string(one_off).replace(0, 2, "BA"),
         false,
         "the download " + path + " is damaged or not the release: its SHA-256 is " + kAbcDigest +
             ", the release's " + one_off},
        {"another algorithm", "sha1:a9993e364706816aba3e25717850c26c9cd0d89d", false,
         "the release's digest \"sha1:a9993e364706816aba3e25717850c26c9cd0d89d" + malformed},
        {"too short", "sha256:ba7816bf", false, "the release's digest \"sha256:ba7816bf" + malformed},
        {"one digit too many", "sha256:" + kAbcDigest + "0", false,
         "the release's digest \"sha256:" + kAbcDigest + "0" + malformed},
        {"not hex", "sha256:" + std::string(kAbcDigest).replace(5, 1, "g"), false,
         "the release's digest \"sha256:" + std::string(kAbcDigest).replace(5, 1, "g") + malformed},
        {"an upper-case prefix", "SHA256:" + kAbcDigest, false,
         "the release's digest \"SHA256:" + kAbcDigest + malformed},
        {"the digits alone", kAbcDigest, false, "the release's digest \"" + kAbcDigest + malformed},
        {"nothing after the prefix", "sha256:", false, "the release's digest \"sha256:" + malformed},
        {"empty", "", false, "the release's digest \"" + malformed},
    };
    for (const Case& c : cases) {
        std::string error = "untouched";
        EXPECT_EQ(verify_download(path, c.digest, error), c.accepted) << c.shows;
        EXPECT_EQ(error, c.error) << c.shows;
    }
    EXPECT_EQ(read_file(path), "abc") << "the file is left as it was";
}

// With a well-formed digest the reading is the one ground left for a refusal, and the message must
// say so instead of calling the download damaged.
TEST(VerifyDownload, AMissingFileIsRefusedEvenWithAWellFormedDigest) {
    ScratchDir dir;
    const std::string path = dir / "missing.AppImage";
    std::string error;
    EXPECT_FALSE(verify_download(path, "sha256:" + kAbcDigest, error));
    EXPECT_EQ(error.rfind("cannot read " + path + ": ", 0), 0u) << error;
}

}}  // namespace
