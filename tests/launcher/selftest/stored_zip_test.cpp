// The stand-in tar's zips: the packed bytes, what unpacking refuses (names that leave the
// folder, bad CRCs, archives cut anywhere) and what it writes.
#include "launcher/selftest/stored_zip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Two digits make one byte, so "2f" becomes '/'. An odd digit at the end is dropped by the i + 1
// bound, and std::stoi throws when a pair does not start with a hex digit.
std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The folder "d" holding the file "a" with "hi": the folder's entry, the file's, the central
// directory and the end record, every field as a zip reader expects it.
const std::string kOneFileZip = from_hex(
    "504b03041400000000000000210000000000000000000000000002000000642f"
    "504b030414000000000000002100ac2a93d8020000000200000003000000642f"
    "616869504b010214001400000000000000210000000000000000000000000002"
    "0000000000000000001000000000000000642f504b0102140014000000000000"
    "002100ac2a93d802000000020000000300000000000000000000000000200000"
    "00642f61504b0506000000000200020061000000430000000000");

// Little-endian, as zip fields are: 0x0021 goes out as 21 00. Bits above the sixteenth are lost in
// the cast, so a caller passes values up to 0xFFFF.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// The low half goes first, so 0xD8932AAC goes out as AC 2A 93 D8, the order seen for the file's
// CRC in kOneFileZip.
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One local entry as another zip writer might make it.
std::string local_entry(const std::string& name, const std::string& data, uint32_t method = 0, uint32_t flags = 0,
                        int32_t crc_change = 0, const std::string& extra = "") {
    // The fixed part built here is 30 bytes: the signature's 4, five 16-bit fields, three 32-bit
    // ones and the two lengths. The cut positions in the refusal cases count on that size.
    std::string out = "PK\x03\x04";
    put16(out, 20);
    put16(out, flags);
    put16(out, method);
    put16(out, 0);
    // In the bits of a DOS date 0x21 is month 1, day 1 (1 << 5 | 1); a zero would name month 0.
    put16(out, 0x21);
    // The cast lets a negative crc_change wrap around; 0 leaves the CRC right and any other value
    // makes it wrong.
    put32(out, zip_crc32(data) + static_cast<uint32_t>(crc_change));
    // Packed and unpacked size are both the data's size even when method is not 0, so a case with
    // another method differs from a good entry in that field alone.
    put32(out, static_cast<uint32_t>(data.size()));
    put32(out, static_cast<uint32_t>(data.size()));
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, static_cast<uint32_t>(extra.size()));
    return out + name + extra + data;
}

// Packing and unpacking get relative paths here, and the paths become the entry names, so each
// test runs inside its own scratch folder. The working folder belongs to the whole process, so
// TearDown must put it back. That happens before the member dir is destroyed.
class StoredZip : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string cwd_before;

    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        cwd_before = cwd;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(cwd_before.c_str()), 0); }
};

// The expected number is a constant on purpose: local_entry calls zip_crc32 too, so a wrong
// function would agree with itself in the tests below.
TEST_F(StoredZip, ACrcOfTheCheckValue) { EXPECT_EQ(zip_crc32("123456789"), 0xCBF43926u); }

TEST_F(StoredZip, AOneFileFolderPacksToItsKnownBytes) {
    ASSERT_EQ(mkdir("d", 0755), 0);
    write_file("d/a", "hi");
    std::string archive, error;
    ASSERT_TRUE(stored_zip_pack("d", archive, error)) << error;
    // The folder's entry takes 30 + 2 = 32 bytes and the file's 30 + 3 + 2 = 35, so the file's
    // central entry points at offset 32 and the end record at 67. The date field is fixed as well:
    // storing the file's real modification time would break the match.
    EXPECT_EQ(archive, kOneFileZip);
}

TEST_F(StoredZip, AnEmptySubFolderIsAnEntryOfItsOwn) {
    ASSERT_EQ(system("mkdir -p d/empty"), 0);
    std::string archive, error;
    ASSERT_TRUE(stored_zip_pack("d", archive, error)) << error;
    // The central entry of "d/empty/": its name after the 46 bytes, attributes at 38.
    const size_t name_at = archive.find("PK\x01\x02", 0) + 46;
    // The search starts behind the first central signature, otherwise it would find the entry of
    // "d/" again.
    const size_t second = archive.find("PK\x01\x02", name_at);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(archive.substr(second + 46, 8), "d/empty/");
    // 0x10 is the DOS attribute of a folder. The length 4 is given because the zero bytes would
    // end a plain C string.
    EXPECT_EQ(archive.substr(second + 38, 4), std::string("\x10\0\0\0", 4));

    // No file "x.zip" exists here: the bytes come from archive, and the first argument is the name
    // that error texts show. "out" does not exist yet either, so unpacking has to make it.
    ASSERT_TRUE(stored_zip_extract("x.zip", archive, "out", error)) << error;
    struct stat st;
    ASSERT_EQ(stat("out/d/empty", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(StoredZip, PackingRefusesALinkAndNeverReadsThroughIt) {
    ASSERT_EQ(system("mkdir -p d outside && echo secret > outside/s"), 0);
    // The target is relative to the link's own folder, so it resolves to the real folder
    // "outside". Code that followed links would see a folder there and pack the secret.
    ASSERT_EQ(symlink("../outside", "d/link"), 0);
    std::string archive, error;
    EXPECT_FALSE(stored_zip_pack("d", archive, error));
    EXPECT_EQ(error, "cannot pack d/link: neither a file nor a folder");
}

TEST_F(StoredZip, UnpacksWhatItPacked) {
    ASSERT_EQ(system("mkdir -p tree/sub/deeper"), 0);
    write_file("tree/top", "top");
    // A NUL and a byte above 0x7F show that contents pass through as bytes, not as text.
    write_file("tree/sub/deeper/bin", std::string("\0\xff\x01", 3));
    std::string archive, error;
    ASSERT_TRUE(stored_zip_pack("tree", archive, error)) << error;
    ASSERT_TRUE(stored_zip_extract("t.zip", archive, "out", error)) << error;
    EXPECT_EQ(read_file("out/tree/top"), "top");
    EXPECT_EQ(read_file("out/tree/sub/deeper/bin"), std::string("\0\xff\x01", 3));
    struct stat st;
    ASSERT_EQ(stat("out/tree/top", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "an unpacked launcher can run";
}

TEST_F(StoredZip, RefusesWhatItCannotTrust) {
    const std::string good = local_entry("ok", "fine");
    struct Case {
        const char* shows;
        std::string archive;
        std::string error;  // after "stand-in tar: "
    };
    // good is 30 + 2 + 4 = 36 bytes and the second entry 30 + 6 + 4 = 40. Cutting at good + 3
    // leaves three bytes of the signature, at good + 20 part of the header, and at good + 33 the
    // header with three of the name's six letters.
    const std::string whole = good + local_entry("second", "data");
    const std::vector<Case> cases = {
        {"a name going up", local_entry("../x", "x"), "z.zip: a bad entry"},
        {"\"..\" deeper in a name", local_entry("a/../../x", "x"), "z.zip: a bad entry"},
        {"an absolute name", local_entry("/x", "x"), "z.zip: a bad entry"},
        {"an empty name", local_entry("", "x"), "z.zip: a bad entry"},
        {"a bad CRC", local_entry("x", "x", 0, 0, 1), "z.zip: a bad entry"},
        {"a compressed entry after a good one", good + local_entry("c", "x", 8), "z.zip: not a stored zip entry"},
        {"a trailing data descriptor", local_entry("d", "x", 0, 8), "z.zip: not a stored zip entry"},
        {"cut inside the second header", whole.substr(0, good.size() + 20), "z.zip: not a stored zip entry"},
        {"cut inside the second signature", whole.substr(0, good.size() + 3), "z.zip: not a stored zip entry"},
        {"cut inside the second name", whole.substr(0, good.size() + 33), "z.zip: not a stored zip entry"},
        {"cut inside an extra field", local_entry("e", "x", 0, 0, 0, "EXTRA").substr(0, 33),
         "z.zip: not a stored zip entry"},
        {"cut inside the data", whole.substr(0, whole.size() - 1), "z.zip: not a stored zip entry"},
        {"text", "not a zip at all, just some words", "Error opening archive: z.zip is not a zip"},
        {"shorter than a header", "PK\x03\x04", "Error opening archive: z.zip is not a zip"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(stored_zip_extract("z.zip", c.archive, "out", error)) << c.shows;
        EXPECT_EQ(error, "stand-in tar: " + c.error) << c.shows;
        // From "out", both "../x" and "a/../../x" would land on this path.
        EXPECT_FALSE(file_exists(dir / "x")) << c.shows << ": nothing outside the folder";
    }
    // Entries are written as they are reached and stay when a later one is refused, so a failed
    // unpacking can leave files behind.
    EXPECT_EQ(read_file("out/ok"), "fine") << "what came before a bad entry stays";
}

TEST_F(StoredZip, EndsAtTheCentralDirectoryOrTheEndOfTheEntries) {
    std::string error;
    const std::string entries = local_entry("a", "1") + local_entry("b", "2");
    EXPECT_TRUE(stored_zip_extract("z.zip", entries, "bare", error)) << "no central directory: " << error;
    EXPECT_EQ(read_file("bare/b"), "2");
    // The text after the signature is no real central directory, so the signature alone must end
    // the unpacking, with nothing behind it checked. In the string a space follows \x02, which
    // ends the hex escape.
    EXPECT_TRUE(stored_zip_extract("z.zip", entries + "PK\x01\x02 the rest", "with", error)) << error;
    EXPECT_EQ(read_file("with/b"), "2");
}

}}  // namespace
