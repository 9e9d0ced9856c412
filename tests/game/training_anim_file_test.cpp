// The training animation files over synthetic byte buffers: the parsing of a record with its
// bounds, the packed pictures unpacked into the work buffer, the TIM fit, and the texture-page
// and palette words of a cell's part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "src/main/draw_objects.h"
#include "src/stgtrain/stgtrain_80086000.h"
#include "src/stgtrain/stgtrain_80087000.h"
#include "support/picture_builder.h"
#include "support/training_anim_builder.h"

namespace { namespace QLM_UNIT {

// Stores v lowest byte first. The index is not checked, so the four bytes from at must already lie
// inside the buffer.
void set_u32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
// Stores only the low 16 bits of v, low byte first: 0x4000 becomes the bytes 00 40.
void set_u16(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

// A creature record with two cells, an idle and an attempt animation and one picture.
training_record_spec creature_spec() {
    training_record_spec r;
    r.present = true;
    r.cells = {{{0, 0, 0, 0, 0, 0, 16, 16}}, {{16, 0, 4, 4, 0, 0, 8, 8}, {0, 16, 0, 0, 0x8000, 1, 8, 8}}};
    // A frame holds its cell, its duration and an x and y shift. The attempt names cell 0 and then
    // cell 1, so the tests that change cell 1 reach the parser's checks through this animation's
    // second frame.
    r.animations = {{{0, 5, 0, 0}}, {{0, 5, 0, 0}, {1, 5, 2, 3}}};
    r.pictures = {training_picture(32, 32, 0x001F, 0x03E0)};
    r.unread = 0x1234;
    return r;
}

// The record's animation pointers point into the file's own bytes, so the buffer has to outlive
// the parsed record.
TEST(TrainingAnimFile, ARecordParsesIntoItsSetAnimationsAndPictures) {
    training_anim_layout file = training_anim_build({creature_spec()});
    training_anim_record rec;
    const char* why = nullptr;
    ASSERT_EQ(training_anim_parse_bytes(file.bytes.data(), (uint32_t)file.bytes.size(), 0, &rec, &why),
              TRAINING_ANIM_PRESENT);
    // n is the index of the last offset word: word 1 is the cell set, words 2 to 7 the animations,
    // and each picture adds one, so a single picture gives 8. The parameter and the unread word
    // follow the offsets, here as words 9 and 10.
    EXPECT_EQ(rec.n, 8);
    EXPECT_EQ(rec.parameter, 4);
    EXPECT_EQ(rec.unread, 0x1234u);
    EXPECT_EQ(rec.picture_count, 1);
    EXPECT_EQ(rec.animations[0], file.bytes.data() + file.animations[0][0]);
    EXPECT_EQ(rec.animations[1], file.bytes.data() + file.animations[0][1]);
    // The spec gives two animations only; a null pointer marks each one the record lacks.
    for (int a = 2; a < TRAINING_ANIMATIONS; a++) EXPECT_EQ(rec.animations[a], nullptr) << "animation " << a;
    // The picture is stored unpacked, so it starts with the TIM identifier 0x10 as a little-endian
    // word.
    EXPECT_EQ(memcmp(rec.pictures[0], "\x10\0\0\0", 4), 0);
}

TEST(TrainingAnimFile, RecordsWithoutContentAreAbsent) {
    training_anim_layout file = training_anim_build({creature_spec()}); // no apparatus, no other creature
    // Absent is a normal result, apart from refused: other creatures and the apparatus have their
    // own entries in the same table, and n stays 0 for an entry without content.
    for (int32_t r : {1, 7, (int32_t)TRAINING_ANIM_APPARATUS}) {
        training_anim_record rec;
        const char* why = nullptr;
        EXPECT_EQ(training_anim_parse_bytes(file.bytes.data(), (uint32_t)file.bytes.size(), r, &rec, &why),
                  TRAINING_ANIM_ABSENT)
            << "record " << r;
        EXPECT_EQ(rec.n, 0);
    }
}

// Each case breaks one place of a sound file. In the record, word 0 is n, word 1 the cell set,
// word 3 animation 1, word 8 the picture and word 9 the parameter; in an animation, the frame
// count stands at byte 2 and the first frame's cell at byte 4.
TEST(TrainingAnimFile, ARecordThatBreaksABoundIsRefused) {
    struct bound_case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; they find the
        // place to spoil from the offsets the builder recorded in the layout.
        void (*spoil)(training_anim_layout& f);
        // The whole message is compared, so a file refused for some other bound than the one
        // broken fails the case.
        std::string why;
    } cases[] = {
        {"its offset past the end of the file",
         [](training_anim_layout& f) { set_u32(f.bytes, 0, (uint32_t)f.bytes.size()); }, "its offset lies past the file"},
        {"n = 12", [](training_anim_layout& f) { set_u32(f.bytes, f.records[0], 12); },
         "its last offset index is not 0 or 7 to 11"},
        {"n = 6", [](training_anim_layout& f) { set_u32(f.bytes, f.records[0], 6); },
         "its last offset index is not 0 or 7 to 11"},
        {"a frame count that runs past the file",
         [](training_anim_layout& f) { set_u16(f.bytes, f.animations[0][1] + 2, 0x4000); },
         "an animation's frames run past the file"},
        {"an animation offset past the file",
         [](training_anim_layout& f) { set_u32(f.bytes, f.records[0] + 4 * 3, (uint32_t)f.bytes.size() + 8); },
         "an animation lies past the file"},
        {"a frame naming a cell the set does not hold",
         [](training_anim_layout& f) { set_u16(f.bytes, f.animations[0][1] + 4, 200); },
         "the cells its frames name run past the file"},
        {"a cell whose part count runs past the file",
         [](training_anim_layout& f) { set_u32(f.bytes, f.records[0] + 4 * 9, 0); /* parameter 0: the word before the cells */ },
         "the cells its frames name run past the file"},
        {"a cell set past the file",
         [](training_anim_layout& f) { set_u32(f.bytes, f.records[0] + 4, (uint32_t)f.bytes.size() + 1); },
         "its cell set lies past the file"},
        {"its words past the file", [](training_anim_layout& f) { f.bytes.resize(f.records[0] + 4 * 10); },
         "its words run past the file"},
        {"a frame naming a cell before the first",
         [](training_anim_layout& f) { set_u16(f.bytes, f.animations[0][1] + 4, 0xFFFF); },
         "a frame names a cell before the first"},
        {"a picture past the file",
         [](training_anim_layout& f) { set_u32(f.bytes, f.records[0] + 4 * 8, (uint32_t)f.bytes.size()); },
         "a picture lies past the file"},
    };
    for (const bound_case& c : cases) {
        // Built anew for each case, since spoil changes the bytes and may even shorten the file.
        training_anim_layout file = training_anim_build({creature_spec()});
        c.spoil(file);
        training_anim_record rec;
        const char* why = nullptr;
        EXPECT_EQ(training_anim_parse_bytes(file.bytes.data(), (uint32_t)file.bytes.size(), 0, &rec, &why),
                  TRAINING_ANIM_REFUSED)
            << c.what;
        EXPECT_EQ(std::string(why), c.why) << c.what;
        // A refusal has to leave an empty record, also in the picture case, where the animations
        // themselves are sound; otherwise a caller could play part of a refused record.
        EXPECT_EQ(rec.n, 0) << c.what;
        EXPECT_EQ(rec.animations[0], nullptr) << c.what;
    }
    // Record 0's own entry fits in these 20 bytes and is 0, which alone would not be an error; the
    // refusal comes from the table as a whole not fitting.
    std::vector<uint8_t> short_table(20, 0);
    training_anim_record rec;
    const char* why = nullptr;
    EXPECT_EQ(training_anim_parse_bytes(short_table.data(), 20, 0, &rec, &why), TRAINING_ANIM_REFUSED);
    EXPECT_EQ(std::string(why), "the record table runs past the file");
}

TEST(TrainingAnimFile, ACellWithMorePartsThanAFrameCanDrawIsRefused) {
    // A draw writes at most 40 bytes a part and 8 after the last: 511 parts fit in a quarter of
    // the screen's 81920-byte primitive buffer, 512 do not.
    struct parts_case {
        // A quarter of the buffer is 81920 / 4 = 20480 bytes: 511 parts need 511 * 40 + 8 = 20448,
        // while 512 need 20488.
        size_t parts;
        training_anim_status status;
        std::string why;
    } cases[] = {
        {511, TRAINING_ANIM_PRESENT, ""},
        {512, TRAINING_ANIM_REFUSED, "a cell holds more than 511 parts"},
        {4000, TRAINING_ANIM_REFUSED, "a cell holds more than 511 parts"},
    };
    for (const parts_case& c : cases) {
        training_record_spec spec = creature_spec();
        // The builder writes all these parts into the file, so no read leaves its bytes and only
        // the limit on parts can refuse the record.
        spec.cells[1].assign(c.parts, {0, 0, 0, 0, 0, 0, 8, 8}); // cell 1, which the attempt names
        training_anim_layout file = training_anim_build({spec});
        training_anim_record rec;
        const char* why = nullptr;
        EXPECT_EQ(training_anim_parse_bytes(file.bytes.data(), (uint32_t)file.bytes.size(), 0, &rec, &why), c.status)
            << c.parts << " parts";
        // why starts null and a std::string cannot be made from null, so the parser must set it on
        // success too, to an empty text.
        EXPECT_EQ(std::string(why), c.why) << c.parts << " parts";
        EXPECT_EQ(rec.animations[1] != nullptr, c.status == TRAINING_ANIM_PRESENT) << c.parts << " parts";
    }
}

// Pictures take the offset words from 8 on, so four of them make n = 7 + 4 = 11, the largest n
// accepted, and none leaves n = 7.
TEST(TrainingAnimFile, FourPicturesAreTheMost) {
    training_record_spec spec = creature_spec();
    spec.pictures.assign(4, training_picture(8, 8, 1, 2));
    training_anim_layout file = training_anim_build({spec});
    training_anim_record rec;
    const char* why = nullptr;
    ASSERT_EQ(training_anim_parse_bytes(file.bytes.data(), (uint32_t)file.bytes.size(), 0, &rec, &why),
              TRAINING_ANIM_PRESENT);
    EXPECT_EQ(rec.n, 11);
    EXPECT_EQ(rec.picture_count, 4);
    // The same record is parsed again, which shows that the picture count of 4 does not survive.
    // Replacing the file also ends the life of the bytes the record pointed into, so it must be
    // parsed again before use.
    spec.pictures.clear();
    file = training_anim_build({spec});
    ASSERT_EQ(training_anim_parse_bytes(file.bytes.data(), (uint32_t)file.bytes.size(), 0, &rec, &why),
              TRAINING_ANIM_PRESENT);
    EXPECT_EQ(rec.n, 7);
    EXPECT_EQ(rec.picture_count, 0);
}

TEST(TrainingAnimFile, PackedPicturesUnpackIntoTheWorkBuffer) {
    struct unpack_case {
        const char* what;
        // A control byte with its top bit set repeats the next byte, its low seven bits being the
        // count; one without copies that many bytes, and 0 ends the stream. So 2, 9, 8, 0x83, 5,
        // 1, 4, 0 gives 9, 8, then 5 three times, then 4.
        std::vector<uint8_t> stream; // after "RLEN" and the size word
        // The capacity passed to the unpacker: a run of five into 4 bytes is refused, and the
        // message names 43008 whatever capacity was passed.
        uint32_t work;
        std::vector<uint8_t> expected; // empty: refused
        std::string why;
    } cases[] = {
        {"a run", {0x84, 7, 0}, 16, {7, 7, 7, 7}, ""},
        {"a copy", {3, 1, 2, 3, 0}, 16, {1, 2, 3}, ""},
        {"runs and copies", {2, 9, 8, 0x83, 5, 1, 4, 0}, 16, {9, 8, 5, 5, 5, 4}, ""},
        {"the terminating 0 ends it before what follows", {0x82, 6, 0, 0x85, 1}, 16, {6, 6}, ""},
        {"an output past the work buffer", {0x85, 1, 0}, 4, {},
         "a packed picture unpacks past the 43008-byte work buffer"},
        {"a stream without its end", {0x82, 6}, 16, {}, "a packed picture's stream runs past the file"},
    };
    for (const unpack_case& c : cases) {
        // The size word at bytes 4 to 7 stays 0, so the size returned has to come from the stream
        // itself.
        std::vector<uint8_t> file(8 + c.stream.size(), 0);
        memcpy(file.data(), "RLEN", 4);
        std::copy(c.stream.begin(), c.stream.end(), file.begin() + 8);
        // Filled with a value that no case expects, so a byte counted in the size but never
        // written shows up in the comparison.
        std::vector<uint8_t> work(c.work, 0xEE);
        uint32_t size = 0;
        const char* why = "";
        const uint8_t* tim =
            training_picture_tim(file.data(), (uint32_t)file.size(), file.data(), work.data(), c.work, &size, &why);
        if (c.expected.empty()) {
            EXPECT_EQ(tim, nullptr) << c.what;
            EXPECT_EQ(std::string(why), c.why) << c.what;
            continue;
        }
        ASSERT_EQ(tim, work.data()) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(work.begin(), work.begin() + size), c.expected) << c.what;
    }
}

TEST(TrainingAnimFile, APackedPictureLargerThanTheWorkBufferIsRefused) {
    std::vector<uint8_t> big = training_picture(256, 256, 1, 2); // 32 KB of pixels, 8 bytes a line run
    // Padded with zeros to one byte over the limit; the unpacked size counts here, however short
    // the packed stream is.
    big.resize(TRAINING_ANIM_WORK_BYTES + 1, 0);
    std::vector<uint8_t> packed = rlen_pack(big);
    std::vector<uint8_t> work(TRAINING_ANIM_WORK_BYTES);
    uint32_t size = 0;
    const char* why = "";
    EXPECT_EQ(training_picture_tim(packed.data(), (uint32_t)packed.size(), packed.data(), work.data(),
                                   TRAINING_ANIM_WORK_BYTES, &size, &why),
              nullptr);
    EXPECT_EQ(std::string(why), "a packed picture unpacks past the 43008-byte work buffer");
    // Exactly the buffer's size still fits, so the limit itself is allowed.
    big.resize(TRAINING_ANIM_WORK_BYTES);
    packed = rlen_pack(big);
    EXPECT_EQ(training_picture_tim(packed.data(), (uint32_t)packed.size(), packed.data(), work.data(),
                                   TRAINING_ANIM_WORK_BYTES, &size, &why),
              work.data());
    EXPECT_EQ(size, (uint32_t)TRAINING_ANIM_WORK_BYTES);
}

TEST(TrainingAnimFile, ATimFitsOnlyWhenItsBlocksLieInItsBytes) {
    std::vector<uint8_t> tim = training_picture(16, 8, 1, 2, 48);
    // Starts at a value the picture does not hold, so 48 proves that the call wrote the palette's
    // x.
    int32_t palette_x = -1;
    EXPECT_TRUE(training_tim_fits(tim.data(), (uint32_t)tim.size(), &palette_x));
    EXPECT_EQ(palette_x, 48);
    // The cuts drop the last pixel byte, the whole image block after the 44-byte palette block (12
    // of header and 16 colours of 2 bytes), part of the colours, and the end of the 8-byte file
    // header.
    const uint32_t cut[] = {(uint32_t)tim.size() - 1, 8 + 44, 8 + 20, 7};
    for (uint32_t n : cut) EXPECT_FALSE(training_tim_fits(tim.data(), n, &palette_x)) << n << " bytes";
}

TEST(TrainingAnimFile, TheTexturePageAndPaletteWordsOfAPart) {
    struct words_case {
        uint16_t page_word, palette_word;
        // The places in video memory, in 16-bit units, of the record's first picture (px, py) and
        // of its palette (cx, cy); the part's words count from these.
        int32_t px, py, cx, cy;
        // The page number is x / 64, with bit 4 for y 256. The palette word is row * 64 + x / 16:
        // row 480 and a part two rows down give 482 * 64 = 0x7880.
        uint16_t tpage, clut;
    } cases[] = {
        // Pictures at (768, 0), palettes at (704, 0): page 12, palette x 704 / 16 = 44.
        {0x0000, 0x0000, 768, 0, 704, 0, 0x000C, 0x002C},
        // Page word's low bits move a page on per unit (64 pixels) and a palette 16 pixels on.
        {0x0001, 0x0000, 768, 0, 704, 0, 0x000D, 0x002D},
        {0x0002, 0x0040, 768, 0, 704, 0, 0x000E, 0x006E},
        // Its bits 5-8 (blend and depth) are kept.
        {0x0180, 0x0000, 768, 0, 704, 0, 0x018C, 0x002C},
        // Pictures at y 256 take the lower half's bit; palette rows count from cy.
        {0x0000, 0x0080, 640, 256, 0, 480, 0x001A, 0x7880},
        // y 512 sets the extended bit 11 only.
        {0x0000, 0x0000, 0, 512, 0, 0, 0x0800, 0x0000},
        // The palette word's semi-transparency bit is not part of the row.
        {0x0000, 0x8040, 0, 0, 0, 0, 0x0000, 0x0040},
    };
    for (const words_case& c : cases) {
        EXPECT_EQ(training_part_tpage(c.page_word, c.px, c.py), c.tpage)
            << std::hex << "page word " << c.page_word << " at " << std::dec << c.px << "," << c.py;
        // The palette needs the page word as well, because each page a part moves on also moves
        // its palette by 16 pixels: page word 2 with palette word 0x40 gives 44 + 2 + 64 = 0x6E.
        EXPECT_EQ(training_part_clut(c.palette_word, c.page_word, c.cx, c.cy), c.clut)
            << std::hex << "palette word " << c.palette_word << " page word " << c.page_word;
    }
}

}} // namespace
