// The texture dump: keys, owners of video-memory pixels, identification of textured sprites,
// the PNG files (indexed with their palette, or RGBA) and the exact index.json, merged across
// runs and written under a temporary name.
#include <png.h>
#include <sys/stat.h>

#include <csetjmp>

#include "runtime/core/tick.h"
#include "runtime/textures/png_io.h"
#include "textures/texture_fixture.h"

namespace { namespace QLM_UNIT {

// A palette PNG as stored, with the indices not turned into colours. A colour_type of -1 means the
// file could not be opened or read.
struct indexed_png {
    int colour_type = -1;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> palette; // R | G << 8 | B << 16 | A << 24
    std::vector<uint8_t> indices;
};

// Does the libpng calls that can fail. An error jumps back to the setjmp and returns 0, so the
// results go straight into the caller's object and the caller keeps the file and the libpng
// structures to release. Rows are read without any transformation, so one byte per index holds
// only for 8-bit palette files.
int read_indexed_steps(png_structp png, png_infop info, FILE* f, indexed_png* out) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_init_io(png, f);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->colour_type = png_get_color_type(png, info);
    png_colorp plte = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &plte, &colours);
    png_bytep trns = nullptr;
    int alphas = 0;
    png_get_tRNS(png, info, &trns, &alphas, nullptr);
    // The tRNS chunk may be shorter than the palette; entries beyond its end are opaque. With 16
    // colours and 2 alphas, entries 2 to 15 get 255.
    for (int k = 0; k < colours; k++)
        out->palette.push_back(plte[k].red | plte[k].green << 8 | plte[k].blue << 16 | (uint32_t)(k < alphas ? trns[k] : 255) << 24);
    out->indices.resize((size_t)out->width * out->height);
    for (uint32_t y = 0; y < out->height; y++) png_read_row(png, out->indices.data() + y * out->width, nullptr);
    return 1;
}

indexed_png read_indexed(const std::string& path) {
    indexed_png out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error can strike after the colour type was stored, for example in a damaged row, so it is
    // set back to -1 here.
    if (!read_indexed_steps(png, info, f, &out)) out.colour_type = -1;
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return out;
}

// The RGBA value a 15-bit video-memory word should become. Each 5-bit channel repeats its top bits
// below, so 31 gives 255 and 16 gives 132. Only the word 0 is fully transparent; a set top bit
// gives alpha 128, so 0x8000 is half-transparent black.
uint32_t expected_colour(uint16_t w) {
    uint32_t r = w & 31, g = w >> 5 & 31, b = w >> 10 & 31;
    uint32_t a = w == 0 ? 0 : (w & 0x8000) ? 128 : 255;
    return (r << 3 | r >> 2) | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2) << 16 | a << 24;
}

// Pixel i of an RGBA picture as R | G << 8 | B << 16 | A << 24.
uint32_t rgba_at(const png_pixels& p, int i) {
    const uint8_t* c = &p.rgba[i * 4];
    return c[0] | c[1] << 8 | c[2] << 16 | (uint32_t)c[3] << 24;
}

// Gives each test its own dump path. The folder is only named here, not made, which leaves making
// it to texture_dump_start.
class TextureDumpTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        dir = make_scratch_dir() + "/dump";
    }
    std::string index_text() { return read_text(dir + "/index.json"); }
    std::string dir;
};

// Follows one texture from its first draw to the finished index. The file name joins the image
// key, the CLUT key, the depth and the size in texels, and the whole index text is compared, so a
// change to its spacing or field order fails here too.
TEST_F(TextureDumpTest, FourBitSpriteIsDumpedOnceAsAnIndexedPngWithTheExactIndex) {
    ASSERT_EQ(texture_dump_start(dir.c_str()), 1);
    std::vector<uint16_t> clut = pattern(16, 1, 7);
    clut[0] = 0;      // transparent
    clut[1] |= 0x8000; // semi-transparent
    std::vector<uint16_t> image = pattern(4, 4, 3);
    upload_words(0, 480, 16, 1, clut);
    upload_words(640, 0, 4, 4, image);
    set_page(640, 0, 0);
    // The frame counter is read before the draw, because the record must carry the frame of the
    // texture's first use.
    int64_t first = port_frames;
    sprite(100, 100, 16, 4, 0, 0, 0, 480);
    texture_dump_tick();

    std::string name = hex_key(key_of(image)) + "-" + hex_key(key_of(clut)) + "-4bpp-16x4.png";
    // Sizes come in two units: "size" and "uv" count texels while "vram" counts 16-bit words, so
    // the 4-word upload is 16 texels wide at 4 bits. The last two "uv" numbers are inclusive.
    auto expected_index = [&](int draws, const char* semi) {
        return "{\n  \"schema\": 1,\n  \"textures\": [\n    { \"file\": \"main/" + name + "\", \"image\": \"" +
               hex_key(key_of(image)) + "\", \"clut\": \"" + hex_key(key_of(clut)) +
               "\", \"depth\": 4, \"size\": [16, 4], \"first_vsync\": " + std::to_string(first) +
               ", \"overlays\": [\"main\"], \"vram\": [640, 0, 4, 4], \"clut_xy\": [0, 480], \"uv\": [0, 0, 15, 3], "
               "\"draws\": " + std::to_string(draws) + ", \"semi\": " + semi + " }\n  ]\n}\n";
    };
    EXPECT_EQ(index_text(), expected_index(1, "false")) << "the tick writes a new texture's index at once";

    // This sprite samples u 4 to 7 and v 0 to 3, inside the range already recorded. The "uv" field
    // therefore stays as it is and only the draw count and the semi-transparency flag can change.
    sprite(200, 100, 4, 4, 4, 0, 0, 480, true);
    texture_dump_tick();
    EXPECT_EQ(index_text(), expected_index(1, "false")) << "a use alone waits for the exit";
    texture_dump_finish();
    EXPECT_EQ(index_text(), expected_index(2, "true"));
    EXPECT_FALSE(file_exists(temp_of(dir + "/index.json")));

    indexed_png png = read_indexed(dir + "/main/" + name);
    ASSERT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.width, 16u);
    ASSERT_EQ(png.height, 4u);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int k = 0; k < 16; k++) EXPECT_EQ(png.palette[k], expected_colour(clut[k])) << "palette entry " << k;
    // The two special entries are also checked against plain numbers, so their alphas do not rest
    // on expected_colour alone.
    EXPECT_EQ(png.palette[0] >> 24, 0u);
    EXPECT_EQ(png.palette[1] >> 24, 128u);
    // A word holds four texels, lowest bits first. Texel 6 of row 1 is in word 1 + 4 = 5, in bits
    // 8 to 11.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 16; j++)
            ASSERT_EQ(png.indices[i * 16 + j], (image[(j >> 2) + i * 4] >> (4 * (j & 3))) & 15) << "texel " << j << "," << i;
}

// At 15 bits a word is a texel, so the 8 x 2 upload gives an 8 x 2 picture and the name has no
// CLUT part. No tick runs here: texture_dump_finish alone must write both the picture and the
// index. The pattern has words with and without the top bit, so both alpha 128 and alpha 255 are
// compared.
TEST_F(TextureDumpTest, FifteenBitTextureIsAnRgbaPng) {
    ASSERT_EQ(texture_dump_start(dir.c_str()), 1);
    std::vector<uint16_t> image = pattern(8, 2, 5);
    upload_words(704, 256, 8, 2, image);
    set_page(704, 256, 2);
    sprite(0, 0, 8, 2, 0, 0);
    texture_dump_finish();
    std::string path = dir + "/main/" + hex_key(key_of(image)) + "-15bpp-8x2.png";
    png_pixels pixels;
    char err[128];
    ASSERT_EQ(png_read_rgba(path.c_str(), 64, 64, &pixels, err, sizeof err), 1) << err;
    ASSERT_EQ(pixels.width, 8);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(rgba_at(pixels, i), expected_colour(image[i])) << "pixel " << i;
    }
    png_pixels_free(&pixels);
    EXPECT_NE(index_text().find("\"depth\": 15, \"size\": [8, 2]"), std::string::npos);
    EXPECT_EQ(index_text().find("clut"), std::string::npos) << "no CLUT for 15-bit textures";
}

// Two runs share one folder. The first records one image; the second draws a new image and then
// the old one again, and must extend the earlier record instead of replacing it or adding another.
TEST_F(TextureDumpTest, SecondRunMergesWithTheEarlierIndex) {
    std::vector<uint16_t> clut = pattern(16, 1, 1), first = pattern(4, 4, 2), second = pattern(4, 4, 9);
    ASSERT_EQ(texture_dump_start(dir.c_str()), 1);
    upload_words(0, 480, 16, 1, clut);
    upload_words(640, 0, 4, 4, first);
    set_page(640, 0, 0);
    sprite(100, 100, 16, 4, 0, 0, 0, 480);
    texture_dump_finish();

    testing::internal::CaptureStderr();
    ASSERT_EQ(texture_dump_start(dir.c_str()), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("textures: " + dir + "/index.json: 1 keys from earlier dumps"), std::string::npos) << log;
    // There is no set_page in this run: the sprites below rely on the page set during the first
    // one.
    upload_words(0, 480, 16, 1, clut);
    // The new image is drawn before the old one, so an index ordered by this run's draws would
    // fail the order check below.
    upload_words(640, 0, 4, 4, second);
    sprite(100, 100, 16, 4, 0, 0, 0, 480);
    upload_words(640, 0, 4, 4, first);
    sprite(100, 100, 16, 4, 0, 0, 0, 480);
    texture_dump_finish();

    std::string text = index_text();
    size_t at_first = text.find(hex_key(key_of(first))), at_second = text.find(hex_key(key_of(second)));
    ASSERT_NE(at_first, std::string::npos);
    ASSERT_NE(at_second, std::string::npos);
    EXPECT_LT(at_first, at_second) << "earlier records come first";
    // The new image was drawn once, so a count of 2 can only be the old record's: one draw from
    // each run.
    EXPECT_NE(text.find("\"draws\": 2"), std::string::npos) << "the earlier record's draws go on counting";
    // A record holds its image key twice, in the file name and 60 characters later under "image".
    // Searching from 100 characters on passes both, so another hit would mean a second record.
    EXPECT_EQ(text.find(hex_key(key_of(first)), at_first + 100), std::string::npos) << "no duplicate record";
}

// Makes one index write fail between two that succeed. The failed one must leave the earlier index
// untouched and report the temporary name it could not write.
TEST_F(TextureDumpTest, IndexIsWrittenUnderATemporaryNameAndRenamed) {
    ASSERT_EQ(texture_dump_start(dir.c_str()), 1);
    upload_words(704, 0, 4, 4, pattern(4, 4, 4));
    set_page(704, 0, 2);
    sprite(0, 0, 4, 4, 0, 0);
    texture_dump_tick();
    std::string before = index_text();
    ASSERT_FALSE(before.empty());
    // A folder in the temporary file's place: the write fails and the index stays whole.
    ASSERT_EQ(mkdir(temp_of(dir + "/index.json").c_str(), 0755), 0);
    upload_words(768, 0, 4, 4, pattern(4, 4, 5));
    set_page(768, 0, 2);
    testing::internal::CaptureStderr();
    sprite(0, 0, 4, 4, 0, 0);
    texture_dump_tick();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("textures: cannot write " + temp_of(dir + "/index.json")), std::string::npos) << log;
    EXPECT_EQ(index_text(), before);
    // With the folder out of the way the final write can succeed. It must include the second
    // texture, so a failed write may not make the dump forget what is still waiting to be written.
    rmdir(temp_of(dir + "/index.json").c_str());
    texture_dump_finish();
    EXPECT_NE(index_text().find(hex_key(key_of(pattern(4, 4, 5)))), std::string::npos);
}

// Starts a dump over existing index files, good and bad. None of them may stop it:
// texture_dump_start must return 1 each time, and the log tells whether the old records were kept
// or dropped.
TEST_F(TextureDumpTest, EarlierIndexIsReadOrStartedOver) {
    struct index_case {
        const char* text;
        const char* message;
        const char* shows;
    };
    // Problems are handled at two levels. Text that cannot be parsed or has no list discards the
    // whole index, while a faulty element is skipped alone: the first case keeps 3 of its 4
    // elements. Those three also show that "clut" and "uv" may be absent. For the parse error only
    // the end of the message is compared.
    const std::vector<index_case> cases = {
        {R"({"schema": 1, "textures": [
            {"file": "main/a.png", "image": "00000000000000a1", "depth": 15, "size": [4, 4]},
            {"file": "main/b.png", "image": "00000000000000b2", "clut": "0c", "depth": 4, "size": [16, 4]},
            {"file": "main/c.png", "image": "00000000000000c3", "depth": 8, "size": [8, 4], "uv": [0, 0, 7, 3]},
            {"file": "main/d.png", "image": "00000000000000d4", "depth": 15}]})",
         "index.json: 3 keys from earlier dumps", "an element without size is skipped"},
        {R"({"schema": 1, "textures": [)", "; started over", "a parse error"},
        {R"({"schema": 1})", "index.json: no \"textures\" list; started over", "no list"},
        {"", "index.json: unreadable; started over", "an empty file"},
        {R"({"textures": [{"file": "x", "image": "01", "depth": 1e300, "size": [4, 4]}]})",
         "index.json: 0 keys from earlier dumps", "a number beyond 32 bits is not taken"},
    };
    // Each case gets a fresh folder and ends its dump, so no records pass from one case to the
    // next.
    for (const index_case& c : cases) {
        std::string d = make_scratch_dir();
        write_text(d + "/index.json", c.text);
        testing::internal::CaptureStderr();
        ASSERT_EQ(texture_dump_start(d.c_str()), 1);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << c.shows << ": " << log;
        texture_dump_finish();
    }
}

// A plain file stands where the parent folder should be, so the dump folder cannot be made. The
// start must then return 0 and leave tracking off, not half started.
TEST_F(TextureDumpTest, UnmakeableDirectoryStopsTheDump) {
    std::string file = make_scratch_dir() + "/plain";
    write_text(file, "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(texture_dump_start((file + "/dump").c_str()), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("textures: cannot make " + file + "/dump"), std::string::npos) << log;
    EXPECT_EQ(texture_tracking_on(), 0);
}

// Covers two things: one image drawn with two palettes gives two pictures, and an image uploaded
// while only tracking was on can be identified by its key but not written as a picture.
TEST_F(TextureDumpTest, SameImageWithTwoCluts_AndAnImageUploadedEarlier) {
    std::vector<uint16_t> early = pattern(4, 4, 11);
    texture_tracking_start(); // as texture packs do
    upload_words(832, 0, 4, 4, early); // before the dump: no pixels kept
    ASSERT_EQ(texture_dump_start(dir.c_str()), 1);
    std::vector<uint16_t> clut_a = pattern(16, 1, 20), clut_b = pattern(16, 1, 21), image = pattern(4, 4, 12);
    upload_words(0, 480, 16, 1, clut_a);
    upload_words(16, 480, 16, 1, clut_b);
    upload_words(640, 0, 4, 4, image);
    set_page(640, 0, 0);
    // These two draws differ only in their CLUT, at x 0 and x 16 of row 480, so the records must
    // be told apart by the CLUT key as well as the image key.
    sprite(100, 100, 16, 4, 0, 0, 0, 480);
    sprite(100, 100, 16, 4, 0, 0, 16, 480);
    set_page(832, 0, 2);
    sprite(100, 100, 4, 4, 0, 0);
    texture_dump_finish();
    std::string main = dir + "/main/";
    EXPECT_TRUE(file_exists(main + hex_key(key_of(image)) + "-" + hex_key(key_of(clut_a)) + "-4bpp-16x4.png"));
    EXPECT_TRUE(file_exists(main + hex_key(key_of(image)) + "-" + hex_key(key_of(clut_b)) + "-4bpp-16x4.png"));
    std::string early_name = hex_key(key_of(early)) + "-15bpp-4x4.png";
    EXPECT_FALSE(file_exists(main + early_name)) << "its pixels were not kept";
    EXPECT_NE(index_text().find(early_name), std::string::npos) << "but it is listed";
}

TEST_F(TextureDumpTest, SpriteThroughATextureWindowIsDumpedWithTheWindowsTexels) {
    ASSERT_EQ(texture_dump_start(dir.c_str()), 1);
    std::vector<uint16_t> image = pattern(32, 16, 6);
    upload_words(640, 0, 32, 16, image);
    set_page(640, 0, 2);
    // Mask 0xF0 and offset 16 on u: u' = (u AND 15) OR 16, the image's right half over and
    // over; no window on v.
    set_window(0x1E, 0, 0x02, 0);
    // The sprite asks for u 0 to 47, which the window folds onto 16 to 31 three times, and for v 4
    // to 11. The index must show the folded range, 16,4 to 31,11, and not the coordinates in the
    // command.
    sprite(100, 100, 48, 8, 0, 4);
    texture_dump_finish();
    std::string name = hex_key(key_of(image)) + "-15bpp-32x16.png";
    EXPECT_NE(index_text().find("\"size\": [32, 16]"), std::string::npos) << index_text();
    EXPECT_NE(index_text().find("\"uv\": [16, 4, 31, 11], \"draws\": 1"), std::string::npos) << index_text();
    png_pixels pixels;
    char err[128];
    ASSERT_EQ(png_read_rgba((dir + "/main/" + name).c_str(), 64, 64, &pixels, err, sizeof err), 1) << err;
    ASSERT_EQ(pixels.width, 32);
    ASSERT_EQ(pixels.height, 16);
    // The picture holds the whole upload, including the left half and the rows that the sprite
    // never sampled.
    for (int i = 0; i < 32 * 16; i++) {
        ASSERT_EQ(rgba_at(pixels, i), expected_colour(image[i])) << "pixel " << i;
    }
    png_pixels_free(&pixels);
}

// Identification without dumping, as texture packs use it.
class TextureIdentifyTest : public TextureTest {};

// Runs each scene after the two uploads, draws one sprite and asks which upload its texels came
// from. An answer is expected only when the whole sampled range lies in one upload and nothing has
// overwritten that part since.
TEST_F(TextureIdentifyTest, SpriteIsIdentifiedOnlyFromOneIntactUpload) {
    struct identify_case {
        const char* shows;
        // Scenes are plain function pointers, so their lambdas cannot capture anything and must
        // spell out their coordinates.
        void (*scene)();
        int u, v, w, h;
        bool identified;
        // The inclusive texel range expected within the page, compared only when identified is
        // true.
        int u_min, v_min, u_max, v_max;
    };
    // Every scene: two 16 x 16 15-bit images side by side at (640, 0) and (656, 0), page (640, 0).
    const std::vector<identify_case> cases = {
        {"inside the first image", [] {}, 2, 3, 4, 5, true, 2, 3, 5, 7},
        {"inside the second image", [] {}, 16, 0, 16, 16, true, 16, 0, 31, 15},
        {"across both uploads", [] {}, 12, 0, 8, 4, false, 0, 0, 0, 0},
        {"over pixels never uploaded", [] {}, 0, 16, 4, 4, false, 0, 0, 0, 0},
        {"part overwritten by drawing, sampled", [] { feed_words({0x60FFFFFF, xy(640, 8), 4u << 16 | 4u}); }, 0, 6, 4, 4, false, 0, 0, 0, 0},
        {"part overwritten by drawing, untouched part", [] { feed_words({0x60FFFFFF, xy(640, 8), 4u << 16 | 4u}); }, 8, 0, 8, 8, true, 8, 0, 15, 7},
        {"after a fill over it", [] { feed_words({0x02000000, xy(640, 0), 16u << 16 | 16u}); }, 0, 0, 4, 4, false, 0, 0, 0, 0},
        {"after a reset", [] { gpu_reset(); feed_words({0xE3000000, 0xE407FFFF}); set_page(640, 0, 2); }, 0, 0, 4, 4, false, 0, 0, 0, 0},
        {"texture window limits the range", [] { set_window(0x1F, 0x1F, 0x01, 0x01); }, 0, 0, 16, 16, true, 8, 8, 15, 15},
    };
    for (const identify_case& c : cases) {
        gpu_reset();
        // Opens the drawing area to the whole 1024 x 512 video memory after the reset.
        feed_words({0xE3000000, 0xE407FFFF});
        texture_dump_finish();
        // Tracking starts before the uploads, since identification depends on having seen them.
        texture_tracking_start();
        upload_words(640, 0, 16, 16, pattern(16, 16, 1));
        upload_words(656, 0, 16, 16, pattern(16, 16, 2));
        set_page(640, 0, 2);
        c.scene();
        std::vector<gpu_prim_event> seen;
        // The hook is a plain function pointer, so its lambda reaches the local list through a
        // static pointer. The hook has to be removed before the list goes out of scope at the end
        // of the pass.
        static std::vector<gpu_prim_event>* sink;
        sink = &seen;
        // Takes a copy of the event for the check below and still passes it to texture_dump_note,
        // so tracking goes on seeing the primitives while this hook is in place.
        gpu_set_prim_hook([](const gpu_prim_event* e) {
            if (e->kind == GPU_PRIM_RECT) sink->push_back(*e);
            texture_dump_note(e);
        });
        // Drawn at (100, 100), well away from the images, so that the sprite does not overwrite
        // the texels it is being identified by.
        sprite(100, 100, c.w, c.h, c.u, c.v);
        gpu_set_prim_hook(nullptr);
        ASSERT_EQ(seen.size(), 1u) << c.shows;
        texture_identified t;
        ASSERT_EQ(texture_identify(&seen[0], &t), c.identified ? 1 : 0) << c.shows;
        if (!c.identified) continue;
        EXPECT_EQ(t.depth, 15) << c.shows;
        EXPECT_EQ(t.width, 16) << c.shows;
        // The origin is the upload's left edge in texels from the page's left edge: 0 for the
        // first image, and 656 - 640 = 16 for the second.
        EXPECT_EQ(t.origin_u, c.u >= 16 && c.u_min >= 16 ? 16 : 0) << c.shows;
        EXPECT_EQ(t.image, key_of(pattern(16, 16, c.u_min >= 16 ? 2 : 1))) << c.shows;
        EXPECT_EQ(t.u_min, c.u_min) << c.shows;
        EXPECT_EQ(t.v_min, c.v_min) << c.shows;
        EXPECT_EQ(t.u_max, c.u_max) << c.shows;
        EXPECT_EQ(t.v_max, c.v_max) << c.shows;
    }
}

// Vertex coordinates name the far edge of a triangle, which is not drawn, so the sampled range
// ends one texel before the largest u and v. Without that, the common case of u running from 0 to
// 16 would seem to touch the neighbouring image.
TEST_F(TextureIdentifyTest, TriangleLeavesOutItsLastTexelColumnAndRow) {
    struct triangle_case {
        int u_max, v_max;
        bool identified;
        const char* shows;
    };
    // A 16 x 16 15-bit image at (640, 0) and another beside it at (656, 0).
    const std::vector<triangle_case> cases = {
        {16, 16, true, "u and v up to 16 sample texels 0..15"},
        {17, 16, false, "u up to 17 reaches the next image"},
        {15, 15, true, "inside"},
    };
    for (const triangle_case& c : cases) {
        texture_dump_finish();
        texture_tracking_start();
        upload_words(640, 0, 16, 16, pattern(16, 16, 1));
        upload_words(656, 0, 16, 16, pattern(16, 16, 2));
        static gpu_prim_event seen;
        gpu_set_prim_hook([](const gpu_prim_event* e) {
            if (e->kind == GPU_PRIM_TRIANGLE) seen = *e;
            texture_dump_note(e);
        });
        const uint32_t page = 10 | 2 << 7; // (640, 0), 15-bit
        // The second vertex carries the texture page, so no set_page is needed. The triangle is 16
        // pixels wide and high, the same as the image.
        feed_words({0x25808080, xy(200, 200), uv(0, 0), xy(216, 200), uv(c.u_max, 0, page), xy(200, 216), uv(0, c.v_max)});
        gpu_set_prim_hook(nullptr);
        texture_identified t;
        ASSERT_EQ(texture_identify(&seen, &t), c.identified ? 1 : 0) << c.shows;
        if (!c.identified) continue;
        EXPECT_EQ(t.u_max, c.u_max - 1) << c.shows;
        EXPECT_EQ(t.v_max, c.v_max - 1) << c.shows;
        EXPECT_EQ(t.image, key_of(pattern(16, 16, 1))) << c.shows;
    }
}

// Uploads are placed in words but identified in texels. At 4 bits the 8 words from the page's edge
// to the upload become an origin of 32, and its 8-word width becomes 32 texels. The sprite's u 40
// to 47 and v 17 to 18 lie inside that area.
TEST_F(TextureIdentifyTest, FourBitTextureWidthAndOriginAreInTexels) {
    texture_tracking_start();
    upload_words(0, 480, 16, 1, pattern(16, 1, 3));
    upload_words(648, 16, 8, 4, pattern(8, 4, 4)); // 8 words = 32 texels, 8 words into the page
    set_page(640, 0, 0);
    std::vector<gpu_prim_event> seen;
    static std::vector<gpu_prim_event>* sink;
    sink = &seen;
    gpu_set_prim_hook([](const gpu_prim_event* e) {
        if (e->kind == GPU_PRIM_RECT) sink->push_back(*e);
        texture_dump_note(e);
    });
    sprite(100, 100, 8, 2, 40, 17, 0, 480);
    gpu_set_prim_hook(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    texture_identified t;
    ASSERT_EQ(texture_identify(&seen[0], &t), 1);
    EXPECT_EQ(t.depth, 4);
    EXPECT_EQ(t.width, 32);
    EXPECT_EQ(t.height, 4);
    EXPECT_EQ(t.origin_u, 32);
    EXPECT_EQ(t.origin_v, 16);
    EXPECT_EQ(t.clut, key_of(pattern(16, 1, 3)));
}

// Checks when a cached CLUT key is worked out again: after a write to its own part of the row, but
// not after one elsewhere in the same row.
TEST_F(TextureIdentifyTest, ClutKeyFollowsItsRowsWrites) {
    upload_words(0, 480, 16, 1, pattern(16, 1, 1));
    texture_key first = texture_key_clut(0, 480, 16);
    EXPECT_EQ(first, key_of(pattern(16, 1, 1)));
    // The changed word stays in memory, so any recalculation would give a different key. That is
    // how the next two checks can tell a cached answer from a fresh one.
    gpu_vram[480 * GPU_VRAM_WIDTH] ^= 1; // unstamped: the cache cannot see it
    EXPECT_EQ(texture_key_clut(0, 480, 16), first) << "cached";
    upload_words(64, 480, 16, 1, pattern(16, 1, 9));
    EXPECT_EQ(texture_key_clut(0, 480, 16), first) << "another block of the row changed only";
    upload_words(0, 480, 16, 1, pattern(16, 1, 2));
    EXPECT_EQ(texture_key_clut(0, 480, 16), key_of(pattern(16, 1, 2))) << "its own block changed";
    std::vector<uint16_t> wrapped = pattern(16, 1, 5);
    // The palette's first 8 words fill x 1016 to 1023 and the other 8 continue at x 0 of the same
    // row, not of the next.
    upload_words(1016, 481, 8, 1, std::vector<uint16_t>(wrapped.begin(), wrapped.begin() + 8));
    upload_words(0, 481, 8, 1, std::vector<uint16_t>(wrapped.begin() + 8, wrapped.end()));
    EXPECT_EQ(texture_key_clut(1016, 481, 16), key_of(wrapped)) << "x wraps at 1024";
}

}} // namespace
