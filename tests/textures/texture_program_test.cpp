// The texture dump and texture packs in a whole run of the stand-in game, which uploads a
// 4-bit texture and draws it as a sprite every frame.
#include <sys/stat.h>

#include "runtime/textures/png_io.h"
#include "support/lavapipe.h"
#include "textures/texture_fixture.h"

namespace { namespace QLM_UNIT {

const std::vector<std::string> TEXTURE_PLAN = {"QLM_STANDIN_PLAN=1:texture"};

// The value of the first "file" of an index.
std::string first_file(const std::string& index) {
    // A plain text search, not a JSON parser: it relies on one space after the colon and on a name
    // without quotes in it. An index with no entry gives an empty string, which callers must check
    // before using it as a path.
    const std::string field = "\"file\": \"";
    size_t at = index.find(field);
    if (at == std::string::npos) return "";
    at += field.size();
    return index.substr(at, index.find('"', at) - at);
}

// The program runs as a separate process, so all that can be checked is its exit status, its error
// output and the files it leaves.
TEST(TextureProgram, DumpWritesTheDrawnTextureAndItsIndex) {
    std::string dir = make_scratch_dir() + "/dump";
    program_run run = run_program(QLM_STANDIN_BINARY, {"--dump-textures", dir, "--max-frames", "5"}, TEXTURE_PLAN);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("port: textures: dumping to " + dir), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("port: textures: 1 keys in " + dir + "/index.json"), std::string::npos) << run.err;
    std::string index = read_text(dir + "/index.json");
    // The width in "vram" is counted in 16-bit words: 16 texels of 4 bits take 64 bits, or 4
    // words. The "uv" corners are inclusive, so 16 texels end at 15.
    EXPECT_NE(index.find("\"depth\": 4, \"size\": [16, 16], \"first_vsync\": 1, \"overlays\": [\"main\"], "
                         "\"vram\": [640, 0, 4, 16], \"clut_xy\": [0, 480], \"uv\": [0, 0, 15, 15]"),
              std::string::npos) << index;
    std::string file = first_file(index);
    // The picture lies in a folder named after the overlay given in the index.
    ASSERT_EQ(file.rfind("main/", 0), 0u) << index;
    png_pixels picture;
    char err[128];
    ASSERT_EQ(png_read_rgba((dir + "/" + file).c_str(), 16, 16, &picture, err, sizeof err), 1) << err;
    // Diagonal stripes: texel (x, y) holds CLUT entry (x + y) AND 15, red 2k and blue 31 - 2k.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // Texel (3, 5) has k = 8, so red is 16 and blue 15. Five bits are widened to eight by
            // repeating the top three at the bottom: 16 gives 128 | 4 = 132 and 15 gives 120 | 3 =
            // 123, so 31 reaches the full 255.
            int k = (x + y) & 15, red = k * 2, blue = 31 - k * 2;
            const uint8_t* p = picture.rgba + (y * 16 + x) * 4;
            ASSERT_EQ(p[0], (red << 3 | red >> 2)) << x << "," << y;
            ASSERT_EQ(p[2], (blue << 3 | blue >> 2)) << x << "," << y;
            ASSERT_EQ(p[3], 255) << x << "," << y;
        }
    png_pixels_free(&picture);

    // A second run continues the dump: the key is known, the PNG is not written again.
    struct stat before, after;
    // Taken between the runs. Both parts of the time are compared afterwards, because two short
    // runs can fall within the same second.
    ASSERT_EQ(stat((dir + "/" + file).c_str(), &before), 0);
    run = run_program(QLM_STANDIN_BINARY, {"--dump-textures", dir, "--max-frames", "5"}, TEXTURE_PLAN);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("index.json: 1 keys from earlier dumps"), std::string::npos) << run.err;
    ASSERT_EQ(stat((dir + "/" + file).c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST(TextureProgram, HostilePackIsRefusedAndAGoodOneLoads) {
    std::string good = make_scratch_dir() + "/good";
    mkdir(good.c_str(), 0755);
    mkdir((good + "/textures").c_str(), 0755);
    write_text(good + "/mod.json", R"({"schema": 1, "kind": "data", "id": "good", "textures": {}})");
    // The name is a valid key, and that is enough to be indexed: the expected line counts one
    // texture although the content is no picture.
    write_text(good + "/textures/0123456789abcdef-15bpp-4x4.png", "not really a picture");
    program_run run = run_program(QLM_STANDIN_BINARY, {"--texture-pack", good, "--max-frames", "3"}, TEXTURE_PLAN);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("port: texture packs: good (" + good + "): 1 textures"), std::string::npos) << run.err;

    std::string hostile = make_scratch_dir() + "/hostile";
    mkdir(hostile.c_str(), 0755);
    // This folder has no textures of its own; the pack is refused on the ".." in "dir".
    write_text(hostile + "/mod.json", R"({"schema": 1, "kind": "data", "textures": {"dir": "../good/textures"}})");
    run = run_program(QLM_STANDIN_BINARY, {"--texture-pack", hostile, "--max-frames", "3"}, TEXTURE_PLAN);
    EXPECT_NE(run.err.find("textures.dir \"../good/textures\" leaves the pack's folder; ignored"), std::string::npos)
        << run.err;
    // On the command line a refused pack is fatal: the load logs its reason, then the program
    // names the option and exits with 1.
    EXPECT_NE(run.err.find("--texture-pack: not a texture pack"), std::string::npos) << run.err;
    EXPECT_EQ(run.exit_status, 1) << "refused, not crashed\n" << run.err;
}

// The stand-in's texture, dumped by one run, replaced through a pack in a second run with the
// hardware renderer on lavapipe: the screenshot shows the pack's yellow where the sprite is.
// The 2D filter is off: a smoothed 2D scene is shown from the software picture.
TEST(TextureProgram, ReplacedTextureIsVisibleInAGpuScreenshot) {
    if (!lavapipe_installed()) GPU_UNAVAILABLE(std::string("Mesa's lavapipe is not installed: ") + lavapipe_icd);
    std::string dump = make_scratch_dir() + "/dump";
    // The first run exists to learn the texture's key: the pack's file must carry exactly the name
    // the dump gave it.
    program_run run = run_program(QLM_STANDIN_BINARY, {"--dump-textures", dump, "--max-frames", "3"}, TEXTURE_PLAN);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string file = first_file(read_text(dump + "/index.json"));
    ASSERT_FALSE(file.empty());
    std::string pack = make_scratch_dir() + "/pack";
    mkdir(pack.c_str(), 0755);
    mkdir((pack + "/textures").c_str(), 0755);
    write_text(pack + "/mod.json", R"({"schema": 1, "kind": "data", "id": "yellow", "textures": {"filter": "nearest"}})");
    // 32 x 32 for a texture of 16 x 16, so the sprite also shows a picture larger than its
    // original.
    std::vector<uint8_t> yellow(32 * 32 * 4);
    for (size_t i = 0; i < yellow.size(); i += 4) {
        yellow[i] = yellow[i + 1] = 255;
        yellow[i + 2] = 0;
        yellow[i + 3] = 255;
    }
    char err[128];
    // Drops the overlay's folder, so "main/KEY.png" becomes "KEY.png" directly under the pack's
    // textures.
    std::string name = file.substr(file.find('/') + 1);
    ASSERT_EQ(png_write_rgba((pack + "/textures/" + name).c_str(), yellow.data(), 32, 32, err, sizeof err), 1) << err;

    std::string shot = make_scratch_dir() + "/replaced.ppm";
    // The screenshot is asked for at 8 and the run ends at 10, by which time the plan has long
    // moved from the picture to the texture at 2.
    run = run_program(QLM_STANDIN_BINARY,
                      {"--renderer", "gpu", "--filter-2d", "none", "--texture-pack", pack, "--gpu-screenshot", "8:" + shot,
                       "--max-frames", "10"},
                      lavapipe_env({"QLM_STANDIN_PLAN=1:picture,2:texture", "SDL_VIDEO_DRIVER=offscreen"}));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // A run whose GPU renderer could not start still exits with 0, so this has to be looked for
    // before the upload and the screenshot are expected.
    if (run.err.find("port: renderer: gpu unavailable") != std::string::npos) GPU_UNAVAILABLE(run.err);
    EXPECT_NE(run.err.find("texture packs: 1 textures uploaded"), std::string::npos) << run.err;
    std::string ppm = read_text(shot);
    // The whole header is compared, as the pixel offsets below depend on its length and on a width
    // of 320.
    const std::string header = "P6\n320 240\n255\n";
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0) << shot;
    auto rgb = [&](int x, int y) {
        // Three bytes a pixel, row by row. Each goes through uint8_t first: where char is signed,
        // 0xFF would otherwise spread ones over the higher bits.
        const char* p = ppm.data() + header.size() + (y * 320 + x) * 3;
        return (uint32_t)(uint8_t)p[0] << 16 | (uint32_t)(uint8_t)p[1] << 8 | (uint8_t)p[2];
    };
    // The sprite takes 16 x 16 screen pixels from (128, 128). The larger picture must fill that
    // square and not grow past it, which the pixel at x 127 checks next.
    for (int y = 128; y < 144; y++)
        for (int x = 128; x < 144; x++) ASSERT_EQ(rgb(x, y), 0xFFFF00u) << x << "," << y << " in " << shot;
    EXPECT_EQ(rgb(127, 136), rgb(100, 150)) << "the dark field around the sprite";
    EXPECT_NE(rgb(100, 150), 0xFFFF00u);
}

}} // namespace
