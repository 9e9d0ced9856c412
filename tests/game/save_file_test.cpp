// The save file's layout over byte buffers: the fresh system block, a block read from a card,
// the summary and slot image of a game state, the checks that refuse a damaged or crafted
// slot, the free-space test, the title cut to the header's field and the map areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/main/gamestate.h"
#include "src/stgmcard/save_file.h"

namespace { namespace QLM_UNIT {

// A game state on map 0x0203 with a party of creatures 1 and 4 and an empty third place; the
// first and the last byte that a slot's check byte covers (4 and 9,923) are not zero.
gamestate_record& sample_state() {
    // There is one static record, wiped and refilled at each call, so a reference kept from an
    // earlier call sees the reset. A test may change it freely, since the next caller starts over.
    static gamestate_record g;
    g = gamestate_record{};
    g.started = 1;
    // The image's last offset less the array's own offset in the record gives the index into
    // flag_bytes, so the value lands on byte 9,923.
    g.flag_bytes[SAVE_SLOT_IMAGE_BYTES - 1 - GAMESTATE_FLAG_BYTES] = 0x81;
    g.return_map = 0x0203;
    memcpy(g.name, "PLAYER", 7);
    g.money = 123456;
    g.play_accumulator = 77;
    g.hours = 12;
    g.minutes = 34;
    g.seconds = 56;
    g.play_stopped = 1;
    g.party[0] = 1;
    g.party[1] = 4;
    // -1 marks an empty place. A summary must turn it into code 0 and level 0 rather than use it
    // as an index.
    g.party[2] = -1;
    // The codes differ from the indices (creature 1 has code 4, creature 4 has code 7), so a
    // summary that stored the index in place of the code would fail.
    g.creatures[1].code = 4;
    g.creatures[1].vexling.stats[0] = 17;
    g.creatures[4].code = 7;
    g.creatures[4].vexling.stats[0] = 33;
    g.creatures[4].vexling.equipped[5] = 402;
    return g;
}

// The buffer is longer than the image and starts as zeros, which lets a test see whether the build
// wrote past the image.
std::vector<uint8_t> slot_of(const gamestate_record& g) {
    std::vector<uint8_t> slot(SAVE_SLOT_STORED, 0);
    save_slot_build(slot.data(), g);
    return slot;
}

// memcpy stores the value at whatever offset a case names, with no demand on the pointer's
// alignment.
void put32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
void put16(uint8_t* p, int16_t v) { memcpy(p, &v, 2); }

TEST(SaveFile, AFreshBlockHoldsTheMagicTheVersionAndItsCheckByte) {
    save_system_block block;
    // The block starts as 0xAA so that a byte save_system_fresh failed to write would show as
    // nonzero.
    memset(&block, 0xAA, sizeof block);
    save_system_fresh(&block);
    const auto* b = (const uint8_t*)&block;
    EXPECT_EQ(std::string((const char*)b + 4, 4), "QLMV");
    EXPECT_EQ(b[2], 4);
    // 0x51 ^ 0x4C is 0x1D, ^ 0x4D is 0x50, ^ 0x56 is 0x06. The version 4 in byte 2 stays out of
    // the sum, which starts at byte 4; with it the result would be 0x02.
    EXPECT_EQ(b[0], 0x51 ^ 0x4C ^ 0x4D ^ 0x56) << "the XOR of the magic: every other byte is zero";
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[3], 0);
    for (int32_t i = 8; i < SAVE_SYSTEM_BYTES; i++) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(save_system_accept(&block), SAVE_BLOCK_OK);
}

TEST(SaveFile, ABlockReadFromACardIsTakenFreshOrRefusedByItsMagicAndCheckByte) {
    save_system_block written;
    save_system_fresh(&written);
    // Only the second and third slots are stored, each with its own area and place, so the fresh
    // case below can tell what was kept from what was cleared.
    save_system_store(&written, 1, sample_state(), 5, 44);
    save_system_store(&written, 2, sample_state(), 6, 45);
    struct {
        const char* shows;
        void (*damage)(uint8_t* b);
        save_block_result want;
    } cases[] = {
        {"a block as written", [](uint8_t*) {}, SAVE_BLOCK_OK},
        {"a wrong check byte", [](uint8_t* b) { b[0] ^= 1; }, SAVE_BLOCK_DAMAGED},
        {"a changed money word", [](uint8_t* b) { b[76 + 32] ^= 0x10; }, SAVE_BLOCK_DAMAGED},
        {"another version byte is not tested", [](uint8_t* b) { b[2] = 3; }, SAVE_BLOCK_OK},
        {"no magic: fresh", [](uint8_t* b) { b[4] = 'X'; }, SAVE_BLOCK_FRESH},
    };
    for (const auto& c : cases) {
        // Each case damages its own copy, because save_system_accept may also rewrite the block it
        // is given.
        save_system_block block = written;
        c.damage((uint8_t*)&block);
        EXPECT_EQ(save_system_accept(&block), c.want) << c.shows;
    }
    // Bytes 204 to 211, the last the check byte covers: the third summary's party levels (17, 33
    // and 0 here) and its last two bytes.
    for (int32_t at = 204; at < SAVE_SYSTEM_BYTES; at++) {
        // Flipping one bit of a covered byte flips the same bit of the XOR, so the damage shows
        // even where the byte was zero.
        save_system_block block = written;
        ((uint8_t*)&block)[at] ^= 0x04;
        EXPECT_EQ(save_system_accept(&block), SAVE_BLOCK_DAMAGED) << "a changed byte " << at;
    }

    save_system_block block = written;
    ((uint8_t*)&block)[4] = 0;
    // Slot 1 was never stored and its name is already zero; without these letters the check that
    // it shows empty would pass with nothing cleared.
    memset(block.summaries[0].name, 'Z', 4);
    ASSERT_EQ(save_system_accept(&block), SAVE_BLOCK_FRESH);
    const auto* b = (const uint8_t*)&block;
    EXPECT_EQ(std::string((const char*)b + 4, 4), "QLMV");
    EXPECT_EQ(b[2], 4);
    // The magic is back but its XOR, 0x06, is not filled in here, unlike after save_system_fresh.
    EXPECT_EQ(b[0], 0) << "bytes 0 to 67 are cleared; the block is not written yet";
    EXPECT_EQ(block.summaries[0].name[0], 0) << "slot 1 shows empty";
    // The summaries start at byte 8 and take 68 bytes each, so slot 1 spans 8 to 75 and clearing
    // up to 67 leaves its last 8 bytes.
    EXPECT_EQ(memcmp(b + 68, (const uint8_t*)&written + 68, SAVE_SYSTEM_BYTES - 68), 0)
        << "what the card holds from byte 68 on is kept: slot 1's last 8 bytes and slots 2 and 3";
    EXPECT_EQ(block.summaries[1].area, 5u);
    EXPECT_EQ(block.summaries[2].place, 45u);
}

TEST(SaveFile, ASummaryDescribesTheGameStateAndTheBlockStartsThereNext) {
    save_system_block block;
    save_system_fresh(&block);
    // Slots count from 0 here: index 2 is the third slot, and last_slot keeps the same index.
    save_system_store(&block, 2, sample_state(), 11, 47);
    const save_slot_summary& s = block.summaries[2];
    EXPECT_EQ(std::string((const char*)s.name), "PLAYER");
    EXPECT_EQ(s.area, 11u);
    EXPECT_EQ(s.place, 47u);
    EXPECT_EQ(s.money, 123456);
    EXPECT_EQ(s.play_fraction, 77);
    EXPECT_EQ(s.hours, 12);
    EXPECT_EQ(s.minutes, 34);
    // 56 in the low half and 1 in the high half make 65,592; a copy of the seconds alone would
    // read 56.
    EXPECT_EQ(s.seconds_word, 56u | 1u << 16) << "the seconds and the word after them";
    // Each party place leads to a creature and then to its code: place 0 holds 1, whose code is 4;
    // place 1 holds 4, whose code is 7; the empty place gives 0. The levels below follow the same
    // path to stats[0].
    EXPECT_EQ(std::vector<int32_t>(s.party_codes, s.party_codes + 3), (std::vector<int32_t>{4, 7, 0}));
    EXPECT_EQ(std::vector<int16_t>(s.party_levels, s.party_levels + 3), (std::vector<int16_t>{17, 33, 0}));
    EXPECT_EQ(block.last_slot, 2);
    EXPECT_EQ(save_system_accept(&block), SAVE_BLOCK_OK) << "the check byte covers the new summary";
    EXPECT_EQ(block.summaries[0].name[0], 0);
}

TEST(SaveFile, ASlotImageIsTheGameStateWithItsCheckByteAndVersion) {
    gamestate_record& g = sample_state();
    // The four header bytes get distinct values, so the checks below can tell the two that the
    // build replaces (0 and 2) from the two it copies.
    g.unknown0[0] = 0x5A;
    g.unknown0[1] = 0x11;
    g.unknown0[2] = 0x99;
    g.unknown0[3] = 0x22;
    std::vector<uint8_t> slot = slot_of(g);
    const auto* state = (const uint8_t*)&g;
    EXPECT_EQ(memcmp(slot.data() + 4, state + 4, SAVE_SLOT_IMAGE_BYTES - 4), 0);
    uint8_t x = 0;
    // The expected byte is worked out here from the state rather than with save_slot_check_byte,
    // so an error in that function cannot hide itself.
    for (int32_t i = 4; i < SAVE_SLOT_IMAGE_BYTES; i++) x ^= state[i];
    EXPECT_EQ(slot[0], x);
    EXPECT_EQ(slot[1], 0x11) << "bytes 1 and 3 are copied as they stand";
    EXPECT_EQ(slot[2], 4);
    EXPECT_EQ(slot[3], 0x22);
    EXPECT_EQ(slot[SAVE_SLOT_IMAGE_BYTES], 0) << "nothing past the image";
    EXPECT_EQ(save_slot_accept(slot.data()), SAVE_BLOCK_OK);
}

TEST(SaveFile, ADamagedOrCraftedSlotIsRefused) {
    const std::vector<uint8_t> good = slot_of(sample_state());
    // Byte offsets into the image: the first creature block, the size of a block, and the equipped
    // items counted from a block's start. Creature 2's second item is at 1888 + 2 * 988 + 968 + 2
    // = 4834, and a block's code is at its start.
    enum : int32_t { CREATURE = 0x760, BLOCK = 988, EQUIPPED = 8 + 960 };
    struct {
        const char* shows;
        void (*change)(uint8_t* s);
        bool recheck; // the check byte made right again after the change
        save_block_result want;
    } cases[] = {
        {"a wrong check byte", [](uint8_t* s) { s[0] ^= 0x40; }, false, SAVE_BLOCK_DAMAGED},
        {"a changed byte", [](uint8_t* s) { s[5000] ^= 1; }, false, SAVE_BLOCK_DAMAGED},
        {"a changed byte 4, the first the check byte covers", [](uint8_t* s) { s[4] ^= 1; }, false,
         SAVE_BLOCK_DAMAGED},
        {"a changed byte 9,923, the last", [](uint8_t* s) { s[SAVE_SLOT_IMAGE_BYTES - 1] ^= 0x10; }, false,
         SAVE_BLOCK_DAMAGED},
        {"version 3", [](uint8_t* s) { s[2] = 3; }, true, SAVE_BLOCK_DAMAGED},
        {"party slot 9", [](uint8_t* s) { put32(s + 0x70 + 4, 9); }, true, SAVE_BLOCK_DAMAGED},
        {"party slot -2", [](uint8_t* s) { put32(s + 0x70, -2); }, true, SAVE_BLOCK_DAMAGED},
        {"party slot 7", [](uint8_t* s) { put32(s + 0x70 + 8, 7); }, true, SAVE_BLOCK_OK},
        {"creature code 42", [](uint8_t* s) { put32(s + CREATURE + 3 * BLOCK, 42); }, true, SAVE_BLOCK_DAMAGED},
        {"creature code -1", [](uint8_t* s) { put32(s + CREATURE + 7 * BLOCK, -1); }, true, SAVE_BLOCK_DAMAGED},
        {"creature code 10", [](uint8_t* s) { put32(s + CREATURE + 7 * BLOCK, 10); }, true, SAVE_BLOCK_OK},
        {"equipped item 403", [](uint8_t* s) { put16(s + CREATURE + 2 * BLOCK + EQUIPPED + 2, 403); }, true,
         SAVE_BLOCK_DAMAGED},
        {"equipped item -5", [](uint8_t* s) { put16(s + CREATURE + EQUIPPED, -5); }, true, SAVE_BLOCK_DAMAGED},
        {"equipped item 402", [](uint8_t* s) { put16(s + CREATURE + 6 * BLOCK + EQUIPPED + 10, 402); }, true,
         SAVE_BLOCK_OK},
        {"resume map 0x7F00", [](uint8_t* s) { put32(s + 0x34, 0x7F00); }, true, SAVE_BLOCK_DAMAGED},
        {"resume map of stage 0", [](uint8_t* s) { put32(s + 0x34, 0x0005); }, true, SAVE_BLOCK_DAMAGED},
        {"resume map 0x1500", [](uint8_t* s) { put32(s + 0x34, 0x1500); }, true, SAVE_BLOCK_OK},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> slot = good;
        c.change(slot.data());
        // With the check byte made to match again, a refusal must come from the test of the value
        // itself. The rows without this step test the check byte.
        if (c.recheck) slot[0] = save_slot_check_byte(slot.data());
        EXPECT_EQ(save_slot_accept(slot.data()), c.want) << c.shows;
    }
}

TEST(SaveFile, TheFileFitsWhenTheCardsFilesLeaveFourBlocks) {
    auto entries = [](std::vector<uint32_t> sizes) {
        std::vector<card_dir_entry> e(sizes.size());
        for (size_t i = 0; i < sizes.size(); i++) e[i].size = sizes[i];
        return e;
    };
    // The full card holds 15 blocks and the save needs 4, so 11 used blocks leave just enough and
    // 12 leave too few. A size of 8192 * 11 + 8191 divides down to 11.
    struct {
        const char* shows;
        std::vector<uint32_t> sizes;
        int32_t used;
        bool room;
    } cases[] = {
        {"an empty card", {}, 0, true},
        {"11 blocks", {8192 * 3, 8192 * 8}, 11, true},
        {"12 blocks", {8192 * 3, 8192 * 8, 8192}, 12, false},
        {"part of a block counts as none", {8192 * 11 + 8191}, 11, true},
        {"a full card", {8192 * 15}, 15, false},
    };
    for (const auto& c : cases) {
        std::vector<card_dir_entry> e = entries(c.sizes);
        // For the empty card the count is 0 and data() may be null, so the entries must not be
        // read then.
        EXPECT_EQ(save_card_used_blocks(e.data(), (int32_t)e.size()), c.used) << c.shows;
        EXPECT_EQ(save_card_has_room(e.data(), (int32_t)e.size()), c.room) << c.shows;
    }
}

TEST(SaveFile, TheTitleIsCutToSixtyFourBytesOnACharacterBoundary) {
    // want is the number of bytes kept. With 63 letters before it, a two-byte character takes
    // bytes 63 and 64, so a cut at 64 would split it and the title ends at 63; with 62 letters it
    // ends exactly at 64.
    struct {
        const char* shows;
        std::string title;
        size_t want;
    } cases[] = {
        {"a short title", "\x82\x60\x82\x61", 4},
        {"70 one-byte characters", std::string(70, 'A'), 64},
        {"35 two-byte characters", [] {
             std::string s;
             for (int i = 0; i < 35; i++) s += "\x82\x60";
             return s;
         }(),
         64},
        {"a two-byte character across byte 64 goes whole", std::string(63, 'A') + "\x83\x40" + "BB", 63},
        {"exactly 64 bytes", std::string(62, 'A') + "\x83\x40", 64},
        {"a lead byte at the very end", std::string(10, 'A') + "\x82", 11},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> title(c.title.begin(), c.title.end());
        // Two zeros follow the text: one ends it, and the other keeps a readable byte behind that
        // end when the last byte is a lead byte with no partner.
        title.resize(title.size() + 2, 0);
        EXPECT_EQ(save_title_cut(title.data()), (int32_t)c.want) << c.shows;
        // Building the string from the buffer stops at the first zero byte, so this also shows
        // that the cut ended the title in place.
        EXPECT_EQ(std::string((const char*)title.data()), c.title.substr(0, c.want)) << c.shows;
    }
}

TEST(SaveFile, AMapsAreaIsTheLastRowNamingIt) {
    // 0x0203 has two rows, and the later one gives 7. The all-zero row ends the search, so 0x0300
    // behind it yields 0, as does 0x0201, which has no row.
    const save_map_area_row table[] = {
        {11, 1, 0x0200}, {1, 2, 0x0203}, {6, 3, 0x0273}, {7, 4, 0x0203}, {0, 0, 0}, {9, 5, 0x0300},
    };
    struct {
        int32_t map;
        uint32_t area;
    } cases[] = {{0x0200, 11}, {0x0203, 7}, {0x0273, 6}, {0x0201, 0}, {0x0300, 0}};
    for (const auto& c : cases) EXPECT_EQ(save_map_area(table, 6, c.map), c.area) << std::hex << c.map;
    // Two rows stop short of the second 0x0203, so the first one's area, 1, is the answer.
    EXPECT_EQ(save_map_area(table, 2, 0x0203), 1u) << "only the rows given are read";
}

TEST(SaveFile, EachErrorCodeHasItsMessage) {
    // The index is the error code. Codes outside 0 to 10 fall back to message 1, the same as code
    // 0, as the two checks after the loop show.
    const int32_t want[] = {1, 10, 27, 10, 11, 12, 28, 13, 38, 36, 37};
    for (int32_t code = 0; code <= 10; code++) EXPECT_EQ(save_error_message(code), want[code]) << code;
    EXPECT_EQ(save_error_message(11), 1);
    EXPECT_EQ(save_error_message(-1), 1);
}

TEST(SaveFile, ASummaryNameIsAtMostItsTwentyFourBytes) {
    save_slot_summary s = {};
    memcpy(s.name, "ABC", 4);
    EXPECT_EQ(save_summary_name_length(&s), 3);
    memset(s.name, 'N', sizeof s.name);
    // The name now fills its field with no zero byte, and these nonzero bytes in another field
    // would be counted too by a scan that ran on into them.
    s.area = 0x41414141;
    EXPECT_EQ(save_summary_name_length(&s), 24);
}

}} // namespace
