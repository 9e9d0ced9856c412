// Texture packs: the file-name grammar, mod.json and folder checks (hostile packs included),
// precedence between packs and regions, decoding with its limits, and the memory budget, with
// a recording uploader in place of the GPU.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>

#include "runtime/textures/png_io.h"
#include "textures/texture_fixture.h"

namespace { namespace QLM_UNIT {

// Only the size and the first pixel of an upload are kept: the test pictures have one colour
// throughout, so one pixel tells them apart. An entry is marked released rather than removed,
// because its place in the vector is the texture's handle.
struct fake_upload {
    int32_t width, height;
    uint32_t first_pixel; // R | G << 8 | B << 16 | A << 24
    bool released;
};

// Shared by every test in the file and emptied by SetUp. Between those points entries are only
// appended, so index i always belongs to handle i + 1.
std::vector<fake_upload> uploads;

// The handle handed back is the size after the push, that is index + 1, so the first upload gives
// 1 and no upload looks like a null texture. The alpha byte is widened before its shift because
// 255 << 24 does not fit a signed int. The device is ignored, which lets the tests pass null for
// it.
SDL_GPUTexture* record_upload(SDL_GPUDevice*, const uint8_t* rgba, int32_t width, int32_t height, const char*) {
    uploads.push_back({width, height, rgba[0] | rgba[1] << 8 | rgba[2] << 16 | (uint32_t)rgba[3] << 24, false});
    return (SDL_GPUTexture*)(uintptr_t)uploads.size();
}

// Undoes the + 1 of record_upload. The index is not checked, so the handle must come from
// record_upload since the last SetUp.
void record_release(SDL_GPUDevice*, SDL_GPUTexture* texture) { uploads[(uintptr_t)texture - 1].released = true; }

const texture_pack_uploader recording_uploader = {record_upload, record_release};

// A null texture wraps to a huge index here, and at() then throws instead of reading outside the
// vector. The reference is good only until the next upload, which may move the vector's storage.
const fake_upload& upload_of(const texture_replacement& r) { return uploads.at((uintptr_t)r.texture - 1); }

// Fills the whole picture with one colour, lowest byte first: 0xFF0000FF becomes the bytes FF 00
// 00 FF, opaque red. A failed ASSERT leaves this helper only; the calling test carries on with its
// failure recorded.
void write_png(const std::string& path, int w, int h, uint32_t colour) {
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < 4; c++) rgba[i + c] = (uint8_t)(colour >> (8 * c));
    char err[128];
    ASSERT_EQ(png_write_rgba(path.c_str(), rgba.data(), w, h, err, sizeof err), 1) << err;
}

// A sound 4 x 4 PNG whose header claims w x h: a reader refuses it before decoding anything.
void write_png_claiming(const std::string& path, uint32_t w, uint32_t h) {
    // The real picture is small, so whatever the claimed size, the file on disk stays tiny. Only
    // the header is changed below.
    write_png(path, 4, 4, 0xFF0000FF);
    std::string bytes = read_text(path);
    // In a PNG the header chunk comes first, with the width at byte 16 and the height at byte 20,
    // both with the high byte first. A width of 100000 is 0x000186A0 and is stored as 00 01 86 A0.
    for (int i = 0; i < 4; i++) {
        bytes[16 + i] = (char)(w >> (24 - 8 * i));
        bytes[20 + i] = (char)(h >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
    // stored right behind them at byte 29. It has to be computed after the size is patched: with a
    // stale checksum the file could be refused for damage, and the size limit would go untested.
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)bytes.data() + 12, 17);
    for (int i = 0; i < 4; i++) bytes[29 + i] = (char)(crc >> (24 - 8 * i));
    write_text(path, bytes);
}

// The second %s lands inside the braces of "textures", so callers pass bare members such as
// "filter": "nearest", or nothing for an empty object.
const char* const DATA_MOD = R"({"schema": 1, "kind": "data", "id": "%s", "textures": {%s}})";

// Both strings go in as they are, without JSON escaping, and snprintf cuts the result at 511
// characters, so they must be short and already valid JSON.
std::string mod_json(const std::string& id, const std::string& textures) {
    char text[512];
    snprintf(text, sizeof text, DATA_MOD, id.c_str(), textures.c_str());
    return text;
}

// A pack folder with its mod.json and a textures folder.
std::string make_pack(const std::string& id, const std::string& textures = "") {
    // The id doubles as the folder's name, so log lines can be matched against both. Tests that
    // need a bad mod.json call this first and then overwrite the file.
    std::string dir = make_scratch_dir() + "/" + id;
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/textures").c_str(), 0755);
    // With no textures given the file holds "textures": {}, which is still a loadable pack: the
    // member has to be an object but may be empty.
    write_text(dir + "/mod.json", mod_json(id, textures));
    return dir;
}

// Same byte order as fake_upload::first_pixel, so a test can compare the two directly. The top
// byte is alpha, and all three are opaque.
const uint32_t RED = 0xFF0000FF, BLUE = 0xFFFF0000, GREEN = 0xFF00FF00;

// The tests share one routine: put a known image in video memory, write a PNG whose name is that
// image's key, load the pack, upload the same words again and draw a sprite over them. The second
// upload matters because a load turns the tracking on, and the words uploaded before it went
// unseen.
class TexturePacksTest : public TextureTest {
protected:
    // The base class sets up first, then the recorder is emptied, so handles start from 1 in each
    // test and upload counts can be compared with exact numbers.
    void SetUp() override {
        TextureTest::SetUp();
        uploads.clear();
        texture_packs_set_uploader(&recording_uploader);
    }
    // A 15-bit image of w x h at (x, 0) and its page; returns its name stem "KEY-15bpp-WxH".
    static std::string direct_image(int x, int w, int h, uint16_t seed) {
        // The key is computed from the same generated words that are uploaded, not read back from
        // video memory, so a later upload of pattern(w, h, seed) at the same place matches the
        // file name again. Tests with several images pass x as the seed to give each its own
        // content.
        upload_words(x, 0, w, h, pattern(w, h, seed));
        // The page stays on this image after the return. A test that creates several must call
        // set_page again before drawing any but the last.
        set_page(x, 0, 2);
        return hex_key(key_of(pattern(w, h, seed))) + "-15bpp-" + std::to_string(w) + "x" + std::to_string(h);
    }
    // The event of a raw sprite sampling (u, v) over w x h texels, noted by the tracking.
    static gpu_prim_event sprite_event(int u, int v, int w, int h) {
        // Static because the hook is a plain function pointer: the lambda may not capture, but it
        // can reach a static variable.
        static gpu_prim_event seen;
        // The installed hook is put back after the draw, so the rest of the test runs with the
        // tracking as it was. Meanwhile the lambda calls texture_dump_note itself, since it cannot
        // capture the saved pointer; without that call the sprite would go unnoted and could not
        // be matched to its upload.
        gpu_prim_hook tracking = gpu_hook;
        gpu_set_prim_hook([](const gpu_prim_event* e) {
            if (e->kind == GPU_PRIM_RECT) seen = *e;
            texture_dump_note(e);
        });
        sprite(100, 100, w, h, u, v);
        gpu_set_prim_hook(tracking);
        return seen;
    }
    static int replace(int u, int v, int w, int h, texture_replacement* out) {
        // Draws on the current page first and then asks for a replacement for that very event, so
        // set_page and the uploads must come before. The result is 1 with *out filled in, or 0
        // when the sprite keeps its own texture.
        gpu_prim_event e = sprite_event(u, v, w, h);
        return texture_packs_decode(nullptr, &e, out);
    }
};

// Names are parsed alone, with no file or pack behind them. The refusals fall into three kinds:
// the text does not have the shape of a key, the shape is right but a number does not fit 32 bits,
// or the numbers fit but the region is empty or leaves the texture.
TEST(TexturePackNames, GrammarAsATable) {
    struct name_case {
        const char* name;
        texture_pack_name_result result;
        // Expected fields, read only for accepted names and left at 0 for the others. A name
        // without a region must report one that covers everything: 32x16 gives 0, 0, 32, 16.
        int depth, width, height;
        int region_x, region_y, region_w, region_h;
        const char* shows;
    };
    // The region cases sit on the edges. At x 16 a region 16 wide ends at 32, exactly the
    // texture's width, and is accepted; at x 20 it would end at 36. With x 2147483647 and width 1
    // the sum passes the largest signed 32-bit value, so a check that let it wrap would accept the
    // region. 2147483648 is already one too many for a number by itself.
    const std::vector<name_case> cases = {
        {"0123456789abcdef-15bpp-32x16.png", PACK_NAME_OK, 15, 32, 16, 0, 0, 32, 16, "15-bit, whole texture"},
        {"0123456789ABCDEF-FEDCBA9876543210-4bpp-64x64.PNG", PACK_NAME_OK, 4, 64, 64, 0, 0, 64, 64, "upper-case keys and extension"},
        {"0123456789abcdef-fedcba9876543210-8bpp-64x32@8,4,16x8.png", PACK_NAME_OK, 8, 64, 32, 8, 4, 16, 8, "a region"},
        {"0123456789abcdef-15bpp-32x16@16,0,16x16.png", PACK_NAME_OK, 15, 32, 16, 16, 0, 16, 16, "a region to the edge"},
        {"grass.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "a word"},
        {"0123456789abcde-15bpp-32x16.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "a key of 15 digits"},
        {"0123456789abcdef0-15bpp-32x16.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "a key of 17 digits"},
        {"0123456789abcdeg-15bpp-32x16.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "a digit that is not hexadecimal"},
        {"0123456789abcdef-fedcba9876543210-2bpp-8x8.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "2 bits a texel"},
        {"0123456789abcdef-15bpp-0x16.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "width 0"},
        {"0123456789abcdef-15bpp--4x16.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "a sign"},
        {"0123456789abcdef-15bpp-32x16.png.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "more after the extension"},
        {"0123456789abcdef-15bpp-32x16 .png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "a space"},
        {"0123456789abcdef-15bpp-32x16@0,0,16.png", PACK_NAME_NOT_KEY, 0, 0, 0, 0, 0, 0, 0, "a region without its height"},
        {"0123456789abcdef-15bpp-99999999999x16.png", PACK_NAME_BAD_NUMBER, 0, 0, 0, 0, 0, 0, 0, "a width beyond 32 bits"},
        {"0123456789abcdef-15bpp-32x16@0,0,2147483648x1.png", PACK_NAME_BAD_NUMBER, 0, 0, 0, 0, 0, 0, 0, "a region width beyond 32 bits"},
        {"0123456789abcdef-15bpp-32x16@20,0,16x16.png", PACK_NAME_BAD_REGION, 0, 0, 0, 0, 0, 0, 0, "a region past the right edge"},
        {"0123456789abcdef-15bpp-32x16@2147483647,0,1x1.png", PACK_NAME_BAD_REGION, 0, 0, 0, 0, 0, 0, 0, "x + width beyond 32 bits"},
        {"0123456789abcdef-15bpp-32x16@0,0,0x16.png", PACK_NAME_BAD_REGION, 0, 0, 0, 0, 0, 0, 0, "an empty region"},
    };
    for (const name_case& c : cases) {
        texture_pack_name n;
        // ASSERT, because after a wrong result the fields below would mean nothing.
        ASSERT_EQ(texture_pack_name_parse(c.name, &n), c.result) << c.shows;
        if (c.result != PACK_NAME_OK) continue;
        // Every accepted name carries the same image key, in lower or upper case, and both
        // spellings must give the same number.
        EXPECT_EQ(n.image, 0x0123456789ABCDEFull) << c.shows;
        // A 15-bit texture has no palette, so its name has a single key and the palette key must
        // read as 0.
        EXPECT_EQ(n.clut, c.depth == 15 ? 0 : 0xFEDCBA9876543210ull) << c.shows;
        EXPECT_EQ(n.depth, c.depth) << c.shows;
        EXPECT_EQ(n.width, c.width) << c.shows;
        EXPECT_EQ(n.height, c.height) << c.shows;
        // Region fields are filled in either way, so this flag is what tells a region file from
        // one for the whole texture.
        EXPECT_EQ(n.has_region, strchr(c.name, '@') != nullptr) << c.shows;
        EXPECT_EQ(n.region_x, c.region_x) << c.shows;
        EXPECT_EQ(n.region_y, c.region_y) << c.shows;
        EXPECT_EQ(n.region_w, c.region_w) << c.shows;
        EXPECT_EQ(n.region_h, c.region_h) << c.shows;
    }
}

// Every bad pack must be refused with a reason that names its folder, leave nothing behind, and
// not stop a sound pack loaded afterwards in the same process.
TEST_F(TexturePacksTest, RefusedPacksAreLoggedAndLaterPacksStillLoad) {
    // A folder that really exists, so the link in the last case resolves and is refused for where
    // it leads, not for being broken.
    std::string outside = make_scratch_dir();
    struct refusal_case {
        const char* shows;
        // Builds the bad pack and returns its folder. A plain function pointer cannot capture, so
        // the outside folder comes in as an argument.
        std::string (*make)(const std::string& outside);
        // A part of the expected log line that follows the folder's name. For the parse error it
        // stops at "column", which leaves the exact column open.
        const char* message;
    };
    const std::vector<refusal_case> cases = {
        {"no mod.json", [](const std::string&) {
             // Left empty: this folder is the one case not made by make_pack.
             std::string d = make_scratch_dir();
             return d;
         }, ": no mod.json; ignored"},
        {"schema 2", [](const std::string&) {
             std::string d = make_pack("s2");
             write_text(d + "/mod.json", R"({"schema": 2, "kind": "data", "textures": {}})");
             return d;
         }, "/mod.json: not schema 1, kind \"data\" with \"textures\"; ignored"},
        {"a built-in mod", [](const std::string&) {
             std::string d = make_pack("bi");
             write_text(d + "/mod.json", R"({"schema": 1, "kind": "builtin", "textures": {}})");
             return d;
         }, "/mod.json: not schema 1, kind \"data\" with \"textures\"; ignored"},
        {"textures not an object", [](const std::string&) {
             std::string d = make_pack("to");
             write_text(d + "/mod.json", R"({"schema": 1, "kind": "data", "textures": "yes"})");
             return d;
         }, "/mod.json: not schema 1, kind \"data\" with \"textures\"; ignored"},
        {"a parse error", [](const std::string&) {
             std::string d = make_pack("pe");
             // The text breaks off after a comma, so this fails in the JSON parser before any
             // member is looked at.
             write_text(d + "/mod.json", R"({"schema": 1,)");
             return d;
         }, "/mod.json: line 1 column"},
        {"dir with ..", [](const std::string&) { return make_pack("up", R"("dir": "../x")"); },
         "/mod.json: textures.dir \"../x\" leaves the pack's folder; ignored"},
        {"an absolute dir", [](const std::string&) { return make_pack("abs", R"("dir": "/tmp")"); },
         "/mod.json: textures.dir \"/tmp\" leaves the pack's folder; ignored"},
        {"a dir that links outside", [](const std::string& out) {
             std::string d = make_pack("link", R"("dir": "elsewhere")");
             // The name "elsewhere" has neither ".." nor a leading slash. Only following the link
             // shows that it leaves the pack, so a check of the text alone would let it through.
             EXPECT_EQ(symlink(out.c_str(), (d + "/elsewhere").c_str()), 0);
             return d;
         }, "/mod.json: textures.dir \"elsewhere\" leaves the pack's folder; ignored"},
    };
    for (const refusal_case& c : cases) {
        std::string dir = c.make(outside);
        // Captured around the load only, so that each case sees its own message and none from the
        // pack being built.
        testing::internal::CaptureStderr();
        EXPECT_EQ(texture_packs_load(dir.c_str()), 0) << c.shows;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("port: texture packs: " + dir), std::string::npos) << c.shows << ": " << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.shows << ": " << log;
        EXPECT_EQ(texture_packs_count(), 0) << c.shows;
    }
    // Tracking is tied to a successful load: eight refusals must leave it off, and the one good
    // pack below turns it on.
    EXPECT_EQ(texture_tracking_on(), 0) << "no refused pack starts tracking";
    std::string good = make_pack("good");
    EXPECT_EQ(texture_packs_load(good.c_str()), 1);
    EXPECT_EQ(texture_packs_count(), 1);
    EXPECT_EQ(texture_tracking_on(), 1);
}

// One folder holds every kind of entry the scan must tell apart: two usable files, a word for a
// name, a number out of range, a file that is no PNG, and a link to a picture outside.
TEST_F(TexturePacksTest, FolderIsIndexedWithIgnoredNamesCountedAndLinksOutsideRefused) {
    std::string outside = make_scratch_dir();
    write_png(outside + "/0123456789abcdef-15bpp-8x8.png", 8, 8, RED);
    std::string dir = make_pack("mine", R"("filter": "nearest")");
    std::string tex = dir + "/textures/";
    write_png(tex + "0123456789abcdef-15bpp-4x4.png", 4, 4, RED);
    mkdir((tex + "sub").c_str(), 0755);
    // Upper-case digits, an upper-case extension and a sub-folder in one file. It differs from the
    // first texture in height, 8 against 4, so the two are separate entries although they share a
    // key.
    write_png(tex + "sub/0123456789ABCDEF-15bpp-4x8.PNG", 4, 8, RED);
    write_png(tex + "grass.png", 4, 4, RED);
    // This name has the right shape, so it earns a log line with its path, whereas grass.png falls
    // under the general remark about names that are not keys.
    write_png(tex + "0123456789abcdef-15bpp-99999999999x4.png", 4, 4, RED);
    write_text(tex + "notes.txt", "not a picture");
    // The link's own name is a valid key and its target a valid picture; only where it leads makes
    // it unacceptable.
    ASSERT_EQ(symlink((outside + "/0123456789abcdef-15bpp-8x8.png").c_str(), (tex + "0123456789abcdef-15bpp-8x8.png").c_str()), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    std::string log = testing::internal::GetCapturedStderr();
    // The two textures are the 4x4 file and the 4x8 one in the sub-folder.
    EXPECT_NE(log.find("texture packs: mine (" + dir + "): 2 textures, nearest, other PNGs ignored: names that are not keys"),
              std::string::npos) << log;
    EXPECT_NE(log.find(tex + "0123456789abcdef-15bpp-99999999999x4.png: a number in the name is out of range; ignored"),
              std::string::npos) << log;
    EXPECT_NE(log.find(tex + "0123456789abcdef-15bpp-8x8.png: leaves the pack's folder; ignored"), std::string::npos) << log;
    EXPECT_NE(texture_packs_find(0x0123456789ABCDEFull, 0, 15, 4, 8), 0) << "files in sub-folders count";
    EXPECT_EQ(texture_packs_find(0x0123456789ABCDEFull, 0, 15, 8, 8), 0) << "the link leaving the pack is not indexed";
    EXPECT_EQ(texture_packs_statistics().files, 2);
}

// A missing filter means linear without a word; an unknown string or a value of another type also
// means linear, but with a warning.
TEST_F(TexturePacksTest, FilterValues) {
    struct filter_case {
        const char* textures;
        int linear;
        bool warned;
    };
    const std::vector<filter_case> cases = {
        {"", 1, false}, {R"("filter": "linear")", 1, false}, {R"("filter": "nearest")", 0, false},
        {R"("filter": "bilinear")", 1, true}, {R"("filter": 0)", 1, true},
    };
    for (const filter_case& c : cases) {
        // SetUp runs once for the whole test, so each turn of the loop has to drop the last pack,
        // end the tracking and reset the GPU itself. Otherwise the packs would pile up, and since
        // the first loaded wins, the first case's filter would answer for all.
        texture_packs_clear();
        texture_dump_finish();
        gpu_reset();
        feed_words({0xE3000000, 0xE407FFFF});
        std::string dir = make_pack("f");
        write_text(dir + "/mod.json", mod_json("f", c.textures));
        std::string stem = direct_image(640, 4, 4, 1);
        write_png(dir + "/textures/" + stem + ".png", 4, 4, RED);
        testing::internal::CaptureStderr();
        ASSERT_EQ(texture_packs_load(dir.c_str()), 1) << c.textures;
        std::string log = testing::internal::GetCapturedStderr();
        // Compares presence with expectation, so a warning where none belongs fails as well.
        EXPECT_EQ(log.find("textures.filter is \"linear\" or \"nearest\"; linear") != std::string::npos, c.warned) << c.textures;
        upload_words(640, 0, 4, 4, pattern(4, 4, 1)); // tracking started with the pack
        texture_replacement r;
        ASSERT_EQ(replace(0, 0, 4, 4, &r), 1) << c.textures;
        EXPECT_EQ(r.linear, c.linear) << c.textures;
    }
}

// The second pack is given every advantage: a larger picture, and a region file that covers the
// sprite exactly. Within one pack a region beats the whole texture, but the order of loading is
// settled before that.
TEST_F(TexturePacksTest, FirstLoadedPackWins) {
    std::string first = make_pack("first"), second = make_pack("second");
    std::string stem = direct_image(640, 4, 4, 1);
    write_png(first + "/textures/" + stem + ".png", 4, 4, RED);
    write_png(second + "/textures/" + stem + ".png", 8, 8, BLUE);
    write_png(second + "/textures/" + stem + "@0,0,2x2.png", 2, 2, GREEN);
    ASSERT_EQ(texture_packs_load(first.c_str()), 1);
    ASSERT_EQ(texture_packs_load(second.c_str()), 1);
    // The same words as in direct_image, uploaded now that tracking is on, so their key matches
    // the file names.
    upload_words(640, 0, 4, 4, pattern(4, 4, 1));
    texture_replacement r;
    ASSERT_EQ(replace(0, 0, 2, 2, &r), 1);
    EXPECT_EQ(upload_of(r).first_pixel, RED) << "the first pack, even against a region of a later one";
    // One upload in all: the losing pack's pictures are not even decoded.
    EXPECT_EQ(uploads.size(), 1u);
}

TEST_F(TexturePacksTest, RegionFileBeatsWholeTextureWhereItCoversTheSprite) {
    std::string dir = make_pack("regions");
    // Loaded once while still empty, to turn the tracking on before direct_image uploads its
    // words.
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    std::string stem = direct_image(640, 32, 32, 3);
    // Twice the size of the 32 x 32 texture it stands for, so a result given in picture pixels
    // instead of texels would show up below as 64.
    write_png(dir + "/textures/" + stem + ".png", 64, 64, RED);
    write_png(dir + "/textures/" + stem + "@0,0,16x16.png", 16, 16, GREEN);
    write_png(dir + "/textures/" + stem + "@16,0,16x8.png", 16, 8, BLUE);
    // Files are indexed at load, so the pack must be dropped and loaded again to find the three
    // written since. The words are not uploaded again: what the tracking knows of them outlives
    // the clear.
    texture_packs_clear();
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    struct region_case {
        // The sprite's texels, then the colour expected, then in rep_* the part of the texture
        // that the chosen picture covers, in texels.
        int u, v, w, h;
        uint32_t colour;
        int rep_u, rep_v, rep_w, rep_h;
        const char* shows;
    };
    // A region serves only if it holds every texel of the sprite. From u 8 with width 13 the last
    // texel is 8 + 13 - 1 = 20, past the region's last one, 15, so the whole texture is used. From
    // u 20 with width 8 the last is 27, inside 16..31, and rows 2..5 lie inside 0..7.
    const std::vector<region_case> cases = {
        {0, 0, 16, 16, GREEN, 0, 0, 16, 16, "texels 0..15 lie in the region"},
        {4, 4, 8, 8, GREEN, 0, 0, 16, 16, "inside the region"},
        {8, 8, 13, 4, RED, 0, 0, 32, 32, "texel 20 lies outside it"},
        {16, 16, 16, 16, RED, 0, 0, 32, 32, "beside the region"},
        {20, 2, 8, 4, BLUE, 16, 0, 16, 8, "a region away from the corner covers its own texels"},
    };
    for (const region_case& c : cases) {
        texture_replacement r;
        ASSERT_EQ(replace(c.u, c.v, c.w, c.h, &r), 1) << c.shows;
        EXPECT_EQ(upload_of(r).first_pixel, c.colour) << c.shows;
        EXPECT_EQ(r.u, c.rep_u) << c.shows;
        EXPECT_EQ(r.v, c.rep_v) << c.shows;
        EXPECT_EQ(r.width, c.rep_w) << c.shows;
        EXPECT_EQ(r.height, c.rep_h) << c.shows;
    }
    // Five draws but three pictures: the green and the red one are each used twice from the first
    // decode.
    EXPECT_EQ(uploads.size(), 3u) << "each image is decoded once";
}

TEST_F(TexturePacksTest, TextureWindowIsNeverReplaced) {
    std::string dir = make_pack("window");
    std::string stem = direct_image(640, 16, 16, 4);
    write_png(dir + "/textures/" + stem + ".png", 16, 16, RED);
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    upload_words(640, 0, 16, 16, pattern(16, 16, 4));
    texture_replacement r;
    // The same sprite is replaced before the window is set, so the 0 that follows can only come
    // from the window.
    ASSERT_EQ(replace(0, 0, 16, 16, &r), 1);
    set_window(0x1F, 0x1F, 0, 0);
    EXPECT_EQ(replace(0, 0, 16, 16, &r), 0);
}

// The pack itself loads; its pictures fail only when a sprite first needs them. Each must then
// fail with one log line, leave the sprite its own texture, and not be tried again.
TEST_F(TexturePacksTest, HostileImagesAreRefusedOnceAndTheGameGoesOn) {
    std::string dir = make_pack("hostile");
    std::string tex = dir + "/textures/";
    struct hostile_case {
        // Where the image lies in video memory, and also its seed, so every case has its own page
        // and its own key.
        int x;
        const char* shows;
        void (*write)(const std::string& path);
        const char* message;
    };
    const std::vector<hostile_case> cases = {
        {704, "a truncated file", [](const std::string& p) {
             write_png(p, 4, 4, RED);
             std::string bytes = read_text(p);
             // The closing chunk of a PNG takes 12 bytes, so cutting 30 also damages what stands
             // before it. The decoder words this error itself, hence the bare ": " expected.
             write_text(p, bytes.substr(0, bytes.size() - 30));
         }, ": "},
        {768, "not a PNG at all", [](const std::string& p) { write_text(p, "GIF89a"); }, ": not a PNG file"},
        {832, "beyond the fixed limit", [](const std::string& p) { write_png_claiming(p, 100000, 4); },
         ": Image width exceeds user limit"},
    };
    std::vector<std::string> stems;
    for (const hostile_case& c : cases) {
        stems.push_back(direct_image(c.x, 4, 4, (uint16_t)c.x));
        c.write(tex + stems.back() + ".png");
    }
    // Returns 1 although no picture in the pack can be decoded: loading goes by the names and does
    // not open the images.
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    for (size_t i = 0; i < cases.size(); i++) {
        const hostile_case& c = cases[i];
        upload_words(c.x, 0, 4, 4, pattern(4, 4, (uint16_t)c.x));
        // Needed for every case, since the page was left on the last image by the loop above.
        set_page(c.x, 0, 2);
        texture_replacement r;
        testing::internal::CaptureStderr();
        EXPECT_EQ(replace(0, 0, 4, 4, &r), 0) << c.shows;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("texture packs: " + tex + stems[i] + ".png" + c.message), std::string::npos) << c.shows << ": " << log;
        // The same sprite again: still no replacement, and an empty log, because the failure is
        // remembered. Otherwise a bad file would be read and logged at every draw.
        testing::internal::CaptureStderr();
        EXPECT_EQ(replace(0, 0, 4, 4, &r), 0) << c.shows;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.shows << ": tried once only";
    }
    // Nothing reached the uploader and nothing was charged to the budget.
    EXPECT_TRUE(uploads.empty());
    EXPECT_EQ(texture_packs_statistics().bytes, 0u);
}

// An image is taken at its own size however large beside its texture, up to the reader's
// limit on a side; its bytes count against the budget at that size.
TEST_F(TexturePacksTest, ImagesAreTakenAtTheirOwnSizeUpToTheReadersLimit) {
    std::string dir = make_pack("large");
    struct size_case {
        int x;
        const char* shows;
        // PNG_LIMIT_SIDE is the last size accepted, and one more on either side is refused, so the
        // limit is tested from both directions.
        int width, height; // of the image, for a 4 x 4 texture
        bool taken;
        const char* message; // logged when refused
    };
    const std::vector<size_case> cases = {
        {640, "16 times the texture on each side", 64, 64, true, ""},
        {704, "512 times as wide as the texture", 2048, 4, true, ""},
        {768, "as wide as the reader reads", PNG_LIMIT_SIDE, 1, true, ""},
        {832, "one texel wider", PNG_LIMIT_SIDE + 1, 1, false, ": Image width exceeds user limit"},
        {896, "one texel taller", 1, PNG_LIMIT_SIDE + 1, false, ": Image height exceeds user limit"},
    };
    std::vector<std::string> paths;
    for (const size_case& c : cases) {
        paths.push_back(dir + "/textures/" + direct_image(c.x, 4, 4, (uint16_t)c.x) + ".png");
        // Too large to write: a small image whose header claims the size.
        if (c.taken) write_png(paths.back(), c.width, c.height, GREEN);
        else write_png_claiming(paths.back(), (uint32_t)c.width, (uint32_t)c.height);
    }
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    // Grows with each accepted picture. No frame ends in this test, so the earlier ones stay
    // resident and the statistics must show the sum.
    uint64_t bytes = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        const size_case& c = cases[i];
        upload_words(c.x, 0, 4, 4, pattern(4, 4, (uint16_t)c.x));
        set_page(c.x, 0, 2);
        texture_replacement r;
        testing::internal::CaptureStderr();
        EXPECT_EQ(replace(0, 0, 4, 4, &r), c.taken ? 1 : 0) << c.shows;
        std::string log = testing::internal::GetCapturedStderr();
        if (!c.taken) {
            EXPECT_NE(log.find("texture packs: " + paths[i] + c.message), std::string::npos) << c.shows << ": " << log;
            // A refused picture adds no bytes, and r is not read because no replacement was given.
            continue;
        }
        EXPECT_EQ(upload_of(r).width, c.width) << c.shows;
        EXPECT_EQ(upload_of(r).height, c.height) << c.shows;
        EXPECT_EQ(upload_of(r).first_pixel, GREEN) << c.shows;
        EXPECT_EQ(r.width, 4) << c.shows << ": it covers the whole texture";
        // Four bytes a pixel and a third on top, 16 / 3 together. The product comes before the
        // division: 64 x 64 gives 65536 / 3 = 21845, rounded down once for each picture.
        bytes += (uint64_t)c.width * c.height * 16 / 3;
        EXPECT_EQ(texture_packs_statistics().bytes, bytes) << c.shows;
    }
    EXPECT_EQ(uploads.size(), 3u);
}

TEST_F(TexturePacksTest, BudgetReleasesTheOldestImagesNotDrawnInTheLastFrame) {
    texture_packs_set_slow_decode(INT64_MAX); // however busy the machine, no decode is slow
    std::string dir = make_pack("budget");
    const int xs[3] = {640, 704, 768};
    for (int x : xs) write_png(dir + "/textures/" + direct_image(x, 4, 4, (uint16_t)x) + ".png", 4, 4, RED);
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    for (int x : xs) upload_words(x, 0, 4, 4, pattern(4, 4, (uint16_t)x));
    // 256 / 3, that is 85 bytes, so the budget of two pictures set below is 170.
    const uint64_t image_bytes = 4 * 4 * 16 / 3;
    texture_packs_set_budget(image_bytes * 2);
    // Returns the place in uploads of the texture drawn. A resident picture gives its old number
    // again and a fresh decode gives a new one, which shows whether a release really happened.
    auto draw = [](int x) {
        set_page(x, 0, 2);
        texture_replacement r;
        EXPECT_EQ(replace(0, 0, 4, 4, &r), 1);
        return (size_t)((uintptr_t)r.texture - 1);
    };
    size_t a = draw(640);
    texture_packs_frame(nullptr);
    size_t b = draw(704);
    texture_packs_frame(nullptr);
    size_t c = draw(768);
    // Three pictures make 255 bytes against a budget of 170, and all are still there: the budget
    // is applied when a frame ends, not while drawing.
    EXPECT_EQ(texture_packs_statistics().bytes, image_bytes * 3);
    // Releasing one picture brings 255 down to 170, which fits, so just the oldest goes.
    texture_packs_frame(nullptr);
    EXPECT_TRUE(uploads[a].released) << "the oldest goes";
    EXPECT_FALSE(uploads[b].released);
    EXPECT_FALSE(uploads[c].released);
    EXPECT_EQ(texture_packs_statistics().bytes, image_bytes * 2);

    // Uploads 0, 1 and 2 were the first three, so the new decode is number 3. It brings the total
    // to 255 again, and the next frame must choose between 704 and 768, neither drawn since; 704
    // was drawn earlier.
    size_t again = draw(640);
    EXPECT_EQ(again, 3u) << "a released image is decoded again when drawn";
    texture_packs_frame(nullptr);
    EXPECT_TRUE(uploads[b].released) << "now the oldest not drawn in the last frame";
    EXPECT_FALSE(uploads[c].released);

    // Everything drawn in one frame: nothing can go, the budget stays exceeded.
    texture_packs_set_budget(image_bytes);
    // Of these three only 704 has to be decoded again, as the fifth upload; the other two are
    // still resident. All three are then in use by the frame that ends, so none may be released
    // even with room for just one.
    draw(640);
    draw(704);
    draw(768);
    texture_packs_frame(nullptr);
    EXPECT_EQ(texture_packs_statistics().resident, 3);

    testing::internal::CaptureStderr();
    // The report also ends the work of the packs: it gives the totals and releases every texture
    // still resident, as the checks after it show. The five uploads are the first three and one
    // repeat each of 640 and 704.
    texture_packs_report(nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("texture packs: 5 textures uploaded (0 slow decodes)"), std::string::npos) << log;
    EXPECT_EQ(texture_packs_statistics().bytes, 0u);
    for (const fake_upload& u : uploads) EXPECT_TRUE(u.released);
}

// Extreme limits keep real time out of the test: nothing takes longer than INT64_MAX, and any
// decode takes longer than -1.
TEST_F(TexturePacksTest, DecodesOverTheLimitAreCountedAndLogged) {
    std::string dir = make_pack("slow");
    const int xs[2] = {640, 704};
    for (int x : xs) write_png(dir + "/textures/" + direct_image(x, 4, 4, (uint16_t)x) + ".png", 4, 4, RED);
    ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    for (int x : xs) upload_words(x, 0, 4, 4, pattern(4, 4, (uint16_t)x));
    struct row {
        int64_t limit;
        int x;
        int slow; // the count after this decode
        bool logged;
    };
    // Each row draws a different image, because one already resident would not be decoded a second
    // time. The count runs on from row to row.
    const row rows[] = {{INT64_MAX, 640, 0, false}, {-1, 704, 1, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.limit);
        // Has to be set before the draw, as the time is judged during the decode.
        texture_packs_set_slow_decode(r.limit);
        set_page(r.x, 0, 2);
        testing::internal::CaptureStderr();
        texture_replacement replacement;
        EXPECT_EQ(replace(0, 0, 4, 4, &replacement), 1);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture_packs_statistics().slow, r.slow);
        const std::string line = "port: texture packs: " + dir + "/textures/";
        // rfind with position 0 only matches at the very start, so the log must open with the
        // picture's path as well as mention the time.
        EXPECT_EQ(log.rfind(line, 0) == 0 && log.find(" decoded in ") != std::string::npos, r.logged) << log;
    }
    testing::internal::CaptureStderr();
    texture_packs_report(nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("texture packs: 2 textures uploaded (1 slow decodes)"), std::string::npos) << log;
}

// The same folder is loaded each time: a repeated pack is not recognised as such and takes a place
// of its own, so one folder is enough to fill the table. The next load is refused with a message
// and the return value 0.
TEST_F(TexturePacksTest, AtMostThirtyTwoPacks) {
    std::string dir = make_pack("many");
    for (int i = 0; i < TEXTURE_PACKS_MAX; i++) ASSERT_EQ(texture_packs_load(dir.c_str()), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(texture_packs_load(dir.c_str()), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("texture packs: at most 32; " + dir + " ignored"), std::string::npos) << log;
}

}} // namespace
