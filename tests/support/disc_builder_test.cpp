// The synthetic disc builder itself: sector headers, the volume descriptor, file placement
// and raw sectors appended after the files.
#include <gtest/gtest.h>

#include <cstring>

#include "support/disc_builder.h"

namespace { namespace QLM_UNIT {

TEST(DiscBuilder, LaysOutTheVolumeFilesAndExtraSectors) {
    disc_builder b;
    // Adding the file also makes the directories A and A\B. With the root at 18 they take sectors
    // 19 and 20, and the file takes 21 and 22.
    disc_add_file(b, "A\\B\\C.BIN;1", std::vector<uint8_t>(3000, 9));
    uint8_t raw[DISC_RAW_SECTOR];
    uint8_t groups[18 * 128] = {};
    disc_make_xa_sector(raw, 0, 1, 2, 0x01, groups);
    disc_add_raw(b, raw);
    std::vector<uint8_t> image = disc_build(b);
    auto sector = [&](uint32_t lba) { return image.data() + (size_t)lba * DISC_RAW_SECTOR; };

    ASSERT_EQ(image.size() % DISC_RAW_SECTOR, 0u);
    uint32_t file = disc_lba_of(b, "A\\B\\C.BIN;1");
    EXPECT_GT(file, disc_lba_of(b, "A\\B"));
    EXPECT_EQ(b.extra_lba, file + 2) << "3000 bytes take two sectors";
    EXPECT_EQ(image.size() / DISC_RAW_SECTOR, b.extra_lba + 1u);
    // Bytes 17 and 18 of a raw sector are the channel and submode, which must survive the append
    // unchanged.
    EXPECT_EQ(sector(b.extra_lba)[18], DISC_SUB_AUDIO | DISC_SUB_REALTIME);
    EXPECT_EQ(sector(b.extra_lba)[17], 2);

    const uint8_t* pvd = sector(16) + 24;
    EXPECT_EQ(pvd[0], 1);
    EXPECT_EQ(memcmp(pvd + 1, "CD001", 5), 0);
    EXPECT_EQ(pvd[156 + 2], 18) << "root directory extent";
    EXPECT_EQ(sector(17)[24], 255) << "terminator";

    const uint8_t* header = sector(file + 1) + 12;
    // The file's second sector is 22, so a is 172 and its frame 22, stored as 0x22.
    uint32_t a = file + 1 + 150;
    EXPECT_EQ(header[2], ((a % 75) / 10) << 4 | (a % 75) % 10) << "BCD frame";
    EXPECT_EQ(header[3], 2) << "mode 2";
    // The second sector holds 952 bytes of data: index 951 is the last of them and 952 the first
    // padding byte.
    EXPECT_EQ(sector(file + 1)[24 + 3000 - 2048 - 1], 9);
    EXPECT_EQ(sector(file + 1)[24 + 3000 - 2048], 0);
}

TEST(DiscBuilder, GroupPacking) {
    uint8_t params[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int8_t n[8][28] = {};
    n[0][0] = -1;
    n[1][0] = 7;
    n[7][27] = -8;
    uint8_t group[128];
    disc_xa_group_4bit(group, params, n);
    EXPECT_EQ(group[4], 1);
    EXPECT_EQ(group[11], 8);
    // -1 is the nibble F in the low half, 7 goes in the high half.
    EXPECT_EQ(group[16], 0x7F) << "unit 0 low nibble, unit 1 high nibble";
    // -8 is the nibble 8 in the high half of the group's last byte; unit 6 leaves the low half 0.
    EXPECT_EQ(group[16 + 4 * 27 + 3], 0x80);
}

}} // namespace
