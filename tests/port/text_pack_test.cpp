// The text pack: which packs are refused and why, and the rebuild of a string-table file and
// a block-table file in the CD loader's buffer, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game_data.h"
#include "port/text_pack.h"
#include "runtime/core/tick.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using bytes = std::vector<uint8_t>;

// Pads with zeros to whole 2048-byte sectors: 1 byte becomes 2048, 2048 stay 2048, and an empty
// input stays empty.
bytes sectors_of(bytes b) {
    b.resize((b.size() + 2047) / 2048 * 2048, 0);
    return b;
}

// A game heap block: the word 16 bytes before the data holds the address of its end.
struct heap_block {
    // 64-bit words keep the header word aligned. The extra word covers the division's rounding: a
    // capacity of 2048 gives (2048 + 16) / 8 + 1 = 259 words. Since data points into this vector,
    // a copied block would still refer to the original's storage.
    std::vector<uint64_t> words;
    uint8_t* data;
    explicit heap_block(size_t capacity) : words((capacity + 16) / 8 + 1, 0) {
        data = (uint8_t*)words.data() + 16;
        uint64_t end = (uint64_t)(uintptr_t)(data + capacity);
        memcpy(data - 16, &end, 8);
    }
};

const std::string long_text(2100, 'x'); // a translation longer than the English sector

struct fixture {
    bytes string_file;    // file 3: one string table
    bytes string_rebuilt;
    bytes block_file;     // file 346: a block table with a table, a hole and binary data
    bytes block_rebuilt;
    std::vector<pack_file_spec> files;
};

fixture make_fixture() {
    fixture f;
    f.string_file = sectors_of(string_table({"Yes", "No", "Maybe"}));
    // Entry 1 has no translation in the pack, so the rebuilt table must carry the English "No"
    // over.
    f.string_rebuilt = string_table({"Sim", "No", long_text});
    pad4(f.string_rebuilt);

    // The first word, 7, would need 4 * 7 + 4 = 32 after it to start a string table. It is
    // followed by 9, so these bytes have to be copied and not taken for text.
    const bytes binary = {7, 0, 0, 0, 9, 0, 0, 0, 1, 2, 3};
    bytes table = string_table({"A", "B"});
    pad4(table);
    bytes english;
    // The three words are offsets from the file's start. The first block follows them at 12, the 0
    // marks the hole, and the third moves with the length of the table before it.
    put_u32(english, 12);
    put_u32(english, 0);
    put_u32(english, 12 + (uint32_t)table.size());
    english.insert(english.end(), table.begin(), table.end());
    english.insert(english.end(), binary.begin(), binary.end());
    f.block_file = sectors_of(english);
    bytes new_table = string_table({"A", "Bem"});
    pad4(new_table);
    put_u32(f.block_rebuilt, 12);
    put_u32(f.block_rebuilt, 0);
    put_u32(f.block_rebuilt, 12 + (uint32_t)new_table.size());
    f.block_rebuilt.insert(f.block_rebuilt.end(), new_table.begin(), new_table.end());
    // Everything after the old table is copied, sector padding included, so the rebuilt size is
    // 2048 plus the change in the table's length. A longer translation could push it past the one
    // sector that the rebuild test expects.
    size_t binary_at = 12 + table.size();
    f.block_rebuilt.insert(f.block_rebuilt.end(), f.block_file.begin() + (long)binary_at, f.block_file.end());

    // Files are listed by rising id, and so are the entries within each, because the loader
    // refuses records out of order. An entry names its block and string; 0xFFFF stands in the
    // block's place for file 3, which has no block table.
    f.files = {
        {3, f.string_file, (uint32_t)f.string_rebuilt.size(), {{0xFFFF, 0, "Sim"}, {0xFFFF, 2, long_text}}},
        {346, f.block_file, (uint32_t)f.block_rebuilt.size(), {{0, 1, "Bem"}}},
    };
    // The loader compares the pack's sector counts with this global table, so it must be set
    // before load. Nothing here puts the old values back.
    filetable_sectors.sectors[3] = 1;
    filetable_sectors.sectors[346] = 1;
    return f;
}

// Set by load and read by the tests to build the expected messages, so those must be composed
// after the call.
std::string pack_path;

int32_t load(const bytes& pack) {
    pack_path = make_scratch_dir() + "/pt_br.pack";
    std::ofstream(pack_path, std::ios::binary).write((const char*)pack.data(), (std::streamsize)pack.size());
    // The variable gives the pack's full path. The fixture's pack_variable restores the earlier
    // value after the test, so load is meant to be called only from TextPack tests.
    setenv("QLM_PORT_TEXT_PACK", pack_path.c_str(), 1);
    return textpack_load("pt_br.pack");
}

// Reads the frame counter at the time of the call, to match the frame number that the rebuild
// messages begin with.
std::string frame_text() { return "frame " + std::to_string(port_frames); }

// The pack's variable as it was before the test, and no pack in use after it, whatever failed.
class TextPack : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early, and before pack_variable is destroyed.
    void TearDown() override { textpack_unload(); }

    scoped_env pack_variable{"QLM_PORT_TEXT_PACK", nullptr};
};

TEST_F(TextPack, PacksThatDoNotValidateAreRefused) {
    fixture f = make_fixture();
    // Each spoil function changes one thing in a valid pack, so only the named check can refuse
    // it. The header takes 20 bytes and each of the two file records 20 more, so byte 20 starts
    // the first file record and byte 60 the first entry record.
    struct refusal {
        const char* shows;
        void (*spoil)(bytes& pack);
        const char* reason;
    } cases[] = {
        {"trailing bytes", [](bytes& p) { p.push_back(0); }, "its size is not the header's"},
        {"a file id that is no English text file", [](bytes& p) { p[20] = 4; }, "a file record that is no English text file, or not in order"},
        {"another magic", [](bytes& p) { p[0] = 'X'; }, "no QLMT header"},
        {"another language", [](bytes& p) { p[6] = 3; }, "another version or language"},
        {"no file records", [](bytes& p) { set_u32(p, 8, 0); }, "its counts are wrong"},
        {"a sector count of another game", [](bytes& p) { p[22] = 2; }, "a file's sector count is not this game's"},
        {"a string without its NUL", [](bytes& p) { p[p.size() - 1] = 'z'; }, "an entry outside the blob, or not ending in 0"},
        {"entries out of order", [](bytes& p) { p[20 + 40 + 4] = 3; }, "an entry record that is not its file's, or not in order"},
    };
    for (const auto& c : cases) {
        bytes pack = build_pack(f.files);
        c.spoil(pack);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load(pack), 0) << c.shows;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "port: text pack: " + pack_path + " is not a valid pack (" + c.reason +
                           "): the game plays in English\n")
            << c.shows;
        // The fixture's own count of 1 is returned. With the pack in use the same call gives 2.
        EXPECT_EQ(textpack_file_sectors(3), 1u) << c.shows << ": no pack in use";
    }
    f.files[1].entries.push_back({0, 2, "Cem"});
    bytes unowned = build_pack(f.files);
    // Offset 56 is the entry count in the second file record, which starts at 40. The files then
    // own 2 + 1 entries while the pack holds 4.
    set_u32(unowned, 20 + 20 + 16, 1); // file 346 owns one of its two entries
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(unowned), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "port: text pack: " + pack_path +
                                                          " is not a valid pack (entry records that no file owns): "
                                                          "the game plays in English\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(load({}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: text pack: " + pack_path +
                  " cannot be read (empty, over 64 MB or a read error): the game plays in English\n");
    testing::internal::CaptureStderr();
    // Sets the variable directly because load would create the file it names.
    pack_variable.set("/nonexistent/pt_br.pack");
    EXPECT_EQ(textpack_load("pt_br.pack"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: text pack: /nonexistent/pt_br.pack: No such file or directory: the game plays in English\n");
}

TEST_F(TextPack, FilesAreRebuiltInTheLoadersBuffer) {
    fixture f = make_fixture();
    testing::internal::CaptureStderr();
    ASSERT_EQ(load(build_pack(f.files)), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: text pack: " + pack_path + ": 3 entries in 2 English text files, replaced as the game loads them\n");
    // The 2100-character text alone exceeds one 2048-byte sector, and the whole rebuilt table fits
    // in two.
    EXPECT_EQ(textpack_file_sectors(3), 2u) << "room for the longer translation";
    EXPECT_EQ(textpack_file_sectors(346), 1u);
    EXPECT_EQ(textpack_file_sectors(10), 0u) << "a file the pack does not cover keeps the game's count";

    // The capacity comes from the end address stored before the data. It is too small for the
    // rebuilt file, so the English bytes must stay untouched.
    heap_block small(2048);
    memcpy(small.data, f.string_file.data(), 2048);
    testing::internal::CaptureStderr();
    text_pack_rebuild_file(3, small.data);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: text pack: " + frame_text() + ": file 0x003's buffer has 2048 bytes, not the " +
                  std::to_string(f.string_rebuilt.size()) + " it rebuilds to: left in English\n");
    EXPECT_EQ(memcmp(small.data, f.string_file.data(), 2048), 0);

    heap_block big(8192);
    // The 0xAA filling makes stray writes visible: after the rebuild it must be zeroed up to byte
    // 4096 and unchanged from there.
    memset(big.data, 0xAA, 8192);
    memcpy(big.data, f.string_file.data(), 2048);
    testing::internal::CaptureStderr();
    text_pack_rebuild_file(3, big.data);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: text pack: " + frame_text() + ": file 0x003: 2 entries replaced (2048 -> " +
                  std::to_string(f.string_rebuilt.size()) + " bytes)\n");
    EXPECT_EQ(bytes(big.data, big.data + f.string_rebuilt.size()), f.string_rebuilt);
    for (size_t i = f.string_rebuilt.size(); i < 4096; i++) ASSERT_EQ(big.data[i], 0) << "the rest is zeroed: " << i;
    EXPECT_EQ(big.data[4096], 0xAA) << "nothing past the two sectors the loader sized";

    // One sector is enough here, since this file's rebuilt size does not pass 2048 bytes.
    heap_block block(2048);
    memcpy(block.data, f.block_file.data(), 2048);
    testing::internal::CaptureStderr();
    text_pack_rebuild_file(346, block.data);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bytes(block.data, block.data + f.block_rebuilt.size()), f.block_rebuilt);
}

TEST_F(TextPack, AnotherEnglishFileIsLeftAloneOnce) {
    fixture f = make_fixture();
    testing::internal::CaptureStderr();
    ASSERT_EQ(load(build_pack(f.files)), 1);
    heap_block buffer(8192);
    memcpy(buffer.data, f.string_file.data(), 2048);
    // One flipped bit is enough to change the checksum, so the file no longer matches the one the
    // pack was built against.
    buffer.data[100] ^= 1;
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    text_pack_rebuild_file(3, buffer.data);
    // The second call must print nothing, as the expected output holds the message once.
    text_pack_rebuild_file(3, buffer.data);
    std::string err = testing::internal::GetCapturedStderr();
    char crcs[64];
    // The checksum is taken after both calls, so it also fails the comparison if a rebuild has
    // altered the buffer.
    snprintf(crcs, sizeof crcs, "(CRC-32 %08X, the pack's %08X)", textpack_crc32(buffer.data, 2048),
             textpack_crc32(f.string_file.data(), 2048));
    EXPECT_EQ(err, "port: text pack: " + frame_text() + ": file 0x003 is not the English file the pack was built against " +
                       crcs + ": left in English\n");
}

TEST_F(TextPack, AnEntryBeyondTheTableFailsTheRebuild) {
    fixture f = make_fixture();
    // The English table has strings 0 to 2. The pack still loads, because the missing string 3
    // shows only when the entry meets the game's file.
    f.files[0].entries.push_back({0xFFFF, 3, "extra"});
    testing::internal::CaptureStderr();
    ASSERT_EQ(load(build_pack(f.files)), 1);
    heap_block buffer(8192);
    memcpy(buffer.data, f.string_file.data(), 2048);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    text_pack_rebuild_file(3, buffer.data);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: text pack: " + frame_text() + ": file 0x003 does not rebuild to the pack's " +
                  std::to_string(f.string_rebuilt.size()) + " bytes (entries it lacks): left in English\n");
    // The failed rebuild must leave no partly written text in the buffer.
    EXPECT_EQ(memcmp(buffer.data, f.string_file.data(), 2048), 0);
}

TEST_F(TextPack, StringTablesAreRecognisedByTheirThreeConditions) {
    // In the bad cases, a count of 1 needs a first offset of 8, not 12; a count of 2 has the right
    // 12 but the file ends at 8; and 0x1388 is 5000, whose offset 0x4E24 = 4 * 5000 + 4 is
    // consistent, so the offset rule does not refuse it.
    struct table_case {
        const char* shows;
        bytes file;
        uint32_t count;
    } cases[] = {
        {"a table", string_table({"a", "b"}), 2},
        {"a count of 0", bytes{0, 0, 0, 0, 4, 0, 0, 0}, 0},
        {"a first offset that is not 4n + 4", bytes{1, 0, 0, 0, 12, 0, 0, 0}, 0},
        {"offsets past the file", bytes{2, 0, 0, 0, 12, 0, 0, 0}, 0},
        {"a count above 4,999", bytes{0x88, 0x13, 0, 0, 0x24, 0x4E, 0, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(textpack_table_count(c.file.data(), c.file.size(), 0), c.count) << c.shows;
    const char check[] = "123456789";
    EXPECT_EQ(textpack_crc32((const uint8_t*)check, 9), 0xCBF43926u) << "zlib's check value";
}

}} // namespace
