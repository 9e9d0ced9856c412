// The graphics library: ordering tables built with its initialisers and drawn through the GP0
// intake (checked as a picture), the walk's stops, the prim dump, environment packets, images
// and TIM files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/arena.h"
#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vram_images.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A synthetic arena of ordering tables and packets, made the tag window for each test.
alignas(64) uint32_t space[8192];

// The hook is a plain function with no user argument, so its events need storage outside the
// fixture. The list outlives each test, which is why SetUp empties it.
std::vector<gpu_prim_event>& events() {
    static std::vector<gpu_prim_event> list;
    return list;
}

// Copies the event, so the list does not depend on how long the pointer stays valid.
void record(const gpu_prim_event* e) { events().push_back(*e); }

class LibGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous window has to be read before it is replaced, because TearDown puts it back.
        saved_start = port_tag_window_start();
        saved_size = port_tag_window_size();
        // The end is exclusive, one past the last word. Tag links count words from space[0], so
        // the valid indices are 0 to 8191.
        port_tag_window_set(space, space + 8192);
        memset(space, 0, sizeof space);
        psyq_gpu_reset();
        gpu_set_walk_window(nullptr, 0);
        gpu_set_prim_hook(nullptr);
        events().clear();
        trace_file = tmpfile();
        psyq_set_trace(1, trace_file);
    }
    void TearDown() override {
        // The trace is detached before the file is closed, so the library does not keep a pointer
        // to a closed stream.
        psyq_set_trace(0, nullptr);
        fclose(trace_file);
        gpu_set_prim_hook(nullptr);
        port_tag_window_set(saved_start, saved_start + saved_size); // none when there was none
    }
    // Returns all that has been traced so far. Reading up to the end of the file leaves the
    // position there, and also lets the same stream be written again, so later trace lines are
    // appended.
    std::string trace() {
        fflush(trace_file);
        rewind(trace_file);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, trace_file)) > 0) text.append(buffer, n);
        return text;
    }
    uint8_t* saved_start = nullptr;
    uint32_t saved_size = 0;
    FILE* trace_file = nullptr;
};

// Packs a vertex with y in the high half and x in the low half. The 16-bit casts keep a negative x
// out of y: xy(-1, 0) is 0x0000FFFF.
uint32_t xy(int x, int y) { return (uint32_t)(uint16_t)y << 16 | (uint16_t)x; }

// A 16 x 16 tile of colour at (x, y), made with the library's initialiser.
uint32_t* tile16(uint32_t* at, uint32_t colour, int x, int y) {
    // The colour fills the whole word and so must be stored before the initialiser, which puts the
    // command code in the top byte. The packet takes three words: tag, colour and position.
    at[1] = colour;
    prim_set_tile16(at);
    at[2] = xy(x, y);
    return at;
}

TEST_F(LibGpuTest, OrderingTableDrawsAPicture) {
    ot_tag* ot = space;
    ot_clear(ot, 8);
    // A drawing environment over the first 320 x 240 with a dark-blue fill.
    // The environment record lies in the window too, as the game's records do.
    auto* env = (draw_env*)(space + 512);
    // Word 512 is clear of the table in words 0 to 7 and of the packets that start at word 64.
    // SetDefDrawEnv comes first because it writes defaults; the background fields are set after
    // it.
    SetDefDrawEnv(env, 0, 0, 320, 240);
    env->isbg = 1;
    env->b0 = 0x60;
    // Sent before the table is drawn, since its background fill would otherwise cover the
    // primitives.
    PutDrawEnv(env);

    uint32_t* p = space + 64;
    // Flat, gouraud and flat quad polygons, a line and tiles at different depths.
    uint32_t* f3 = p;
    prim_set_poly_f3(f3);
    // The initialiser has already put the command code in the top byte, so the colour is merged in
    // beneath it. A plain store would erase the code.
    f3[1] = (f3[1] & 0xFF000000) | 0x0000E0E0;
    f3[2] = xy(20, 20), f3[3] = xy(150, 40), f3[4] = xy(60, 200);
    ot_add_prim(&ot[5], f3);
    uint32_t* g3 = p + 8;
    prim_set_poly_g3(g3);
    g3[1] = (g3[1] & 0xFF000000) | 0x0000FF;
    // Later vertices have colour words of their own, at 3 and 5. These carry no command code, so
    // they are stored whole.
    g3[2] = xy(170, 30), g3[3] = 0x00FF00, g3[4] = xy(300, 60), g3[5] = 0xFF0000, g3[6] = xy(220, 220);
    ot_add_prim(&ot[3], g3);
    uint32_t* f4 = p + 16;
    prim_set_poly_f4(f4);
    f4[1] = (f4[1] & 0xFF000000) | 0x808000;
    f4[2] = xy(100, 100), f4[3] = xy(200, 100), f4[4] = xy(100, 160), f4[5] = xy(200, 160);
    prim_set_semitrans(f4, 1);
    ot_add_prim(&ot[2], f4);
    uint32_t* line = p + 24;
    prim_set_line_f2(line);
    line[1] = (line[1] & 0xFF000000) | 0xFFFFFF;
    line[2] = xy(0, 239), line[3] = xy(319, 0);
    ot_add_prim(&ot[7], line);
    // Four tiles share entry 1. They lie four words apart, which leaves room for the three words
    // each of them uses.
    for (int i = 0; i < 4; i++) ot_add_prim(&ot[1], tile16(p + 32 + 4 * i, 0x00FFFF, 10 + 20 * i, 215));
    // The walk goes from entry 0 upwards, so the tiles are drawn first, then f4, g3, f3 and
    // finally the line; later primitives cover earlier ones.
    DrawOTag(ot);

    uint32_t count = 0;
    gpu_take_prim_hash(&count);
    EXPECT_EQ(count, 9u); // the environment packet, four polygons and lines, four tiles
    const std::string path = make_scratch_dir() + "/ordering_table.ppm";
    // The picture is written before the checksum is compared, so a mismatch leaves an image to
    // look at.
    ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0);
    EXPECT_EQ(gpu_vram_crc32(), 0x5ACDE2C9u) << "picture: " << path;
    EXPECT_NE(trace().find("DrawOTag"), std::string::npos);
}

TEST_F(LibGpuTest, WalksVisitEntriesInTableOrder) {
    struct order_case {
        const char* shows;
        bool reverse;
        std::vector<uint32_t> xs; // tile x of each visited entry
    };
    const std::vector<order_case> cases = {
        {"ot_clear walks entries 0 to 3", false, {0, 16, 32, 48}},
        {"ot_clear_reverse walks entries 3 to 0", true, {48, 32, 16, 0}},
    };
    for (const order_case& c : cases) {
        ot_tag* ot = space;
        if (c.reverse) ot_clear_reverse(ot, 4);
        else ot_clear(ot, 4);
        // Each tile's x is 16 times its entry number, so the recorded positions spell out the
        // order of the visit: 32 means entry 2.
        for (int i = 0; i < 4; i++) ot_add_prim(&ot[i], tile16(space + 16 + 4 * i, 0xFF, 16 * i, 0));
        events().clear();
        gpu_set_prim_hook(record);
        // A reversed table links downwards, so its walk has to start at the last entry. Starting
        // at entry 0 would visit that entry alone.
        DrawOTag(c.reverse ? &ot[3] : &ot[0]);
        gpu_set_prim_hook(nullptr);
        std::vector<uint32_t> xs;
        for (const gpu_prim_event& e : events()) xs.push_back(e.rect_x);
        EXPECT_EQ(xs, c.xs) << c.shows;
    }
}

TEST_F(LibGpuTest, TablesOfNoEntriesAreUntouched) {
    // A marker in the first word shows that a count of zero or below writes no tag at all.
    space[0] = 0x12345678;
    ot_clear(space, 0);
    ot_clear_reverse(space, -1);
    EXPECT_EQ(space[0], 0x12345678u);
}

TEST_F(LibGpuTest, WalkStopsAtCyclesAndAtPacketsLeavingTheWindow) {
    struct stop_case {
        const char* shows;
        std::vector<uint32_t> words; // laid out from space[0]
        uint32_t first;              // word index of the first tag
        const char* message;
        uint32_t primitives;
    };
    // A tag's top byte holds the number of words that follow and its low 24 bits the link. tile |
    // 3 is thus a two-word packet linking to word 3, whose zero tag leads back to word 0.
    const uint32_t tile = 0x02000000; // a tile packet's tag: two words follow
    // In the two-entry loop one link in two carries the tile. The walk gives up after more than
    // 0x400000 links, so the tile is drawn 0x200001 times. In the fourth case word 0 is a valid
    // link to the last word, whose five-word packet would then run past the end.
    const std::vector<stop_case> cases = {
        {"an entry linking to itself is a cycle", {0x000000}, 0, "more than 4M links from", 0},
        {"a two-entry loop with a primitive on it", {tile | 3, 0x780000FF, 0, 0x000000}, 0,
         "more than 4M links from", 0x200001},
        {"a link past the window", {0x7FFFFF}, 0, "tag 7fffff at", 0},
        {"a packet whose words run out of the window", {8191, 0, 0, 0}, 0, "tag 001fff at", 0},
        {"a first tag whose length leaves the window", {}, 8191, "points outside the walkable window; stopped", 0},
    };
    for (const stop_case& c : cases) {
        memset(space, 0, sizeof space);
        for (size_t i = 0; i < c.words.size(); i++) space[i] = c.words[i];
        // Written after the case's own words, and again for each case, because the memset clears
        // it. The first three cases do not reach it.
        space[8191] = 0x05FFFFFF; // a packet that would run past the window's end
        psyq_gpu_reset();
        // The stream must be moved back as well as the file cut: with truncation alone, later
        // writes would go on at the old offset and an earlier case's text could not be told from a
        // gap.
        rewind(trace_file);
        ASSERT_EQ(ftruncate(fileno(trace_file), 0), 0);
        DrawOTag(space + c.first);
        const std::string text = trace();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.shows << "\n" << text;
        // The closing line names the table by the low 32 bits of its address, in decimal. Its
        // primitive count must agree with the one returned by gpu_take_prim_hash below.
        const std::string closing = "DrawOTag " + std::to_string((uint32_t)(uintptr_t)(space + c.first)) + ": " +
                                    std::to_string(c.primitives) + " primitives, hash ";
        EXPECT_NE(text.find(closing), std::string::npos) << c.shows << ": the walk's closing line comes after a stop too\n"
                                                         << text;
        uint32_t count = 0;
        gpu_take_prim_hash(&count);
        EXPECT_EQ(count, c.primitives) << c.shows;
    }
}

TEST_F(LibGpuTest, HashIgnoresBitsThatNeverReachThePicture) {
    // FT3 with a 15-bit page: the palette and the third texture word's high half do not count.
    auto frame_hash = [&](uint32_t palette, uint32_t third_high) {
        // Each call rebuilds the same table and packet from scratch, so the two arguments are the
        // only difference between frames.
        ot_tag* ot = space;
        ot_clear(ot, 1);
        uint32_t* ft3 = space + 8;
        prim_set_poly_ft3(ft3);
        ft3[1] = (ft3[1] & 0xFF000000) | 0x808080;
        ft3[2] = xy(0, 0), ft3[3] = palette << 16, ft3[4] = xy(8, 0);
        // Mode 2 selects direct 15-bit texels, which need no palette. The page word travels in the
        // high half of the second texture word.
        ft3[5] = (uint32_t)gpu_tpage_word(2, 0, 640, 0) << 16, ft3[6] = xy(0, 8), ft3[7] = third_high << 16 | 0x0808;
        ot_add_prim(ot, ft3);
        DrawOTag(ot);
        // Taking the hash also starts a new one, so the two frames can be compared without a reset
        // between them.
        return gpu_take_prim_hash(nullptr);
    };
    const uint32_t base = frame_hash(0, 0);
    EXPECT_EQ(frame_hash(0x7FC0, 0x1234), base);
    EXPECT_NE(base, PRIM_HASH_BASIS);
    psyq_gpu_reset();
    // Starts at 1 so that the expected 0 has to be written by the call.
    uint32_t count = 1;
    EXPECT_EQ(gpu_take_prim_hash(&count), PRIM_HASH_BASIS);
    EXPECT_EQ(count, 0u);
}

TEST_F(LibGpuTest, PrimDumpPrintsTheChosenFramesPacketsAsHashed) {
    // The dump reads its frame once per process: the frames run in a child process, whose
    // standard error goes to a file the parent reads.
    scoped_death_test_style run_anew("threadsafe");
    // The threadsafe style runs the test program again for the child, and that run executes this
    // function from its top. The variable hands it the parent's directory; without it the child
    // would create one of its own and the parent would find no output.
    const char* inherited = getenv("QLM_PRIM_DUMP_TEST_DIR");
    const std::string dir = inherited ? inherited : make_scratch_dir();
    scoped_env shared_dir("QLM_PRIM_DUMP_TEST_DIR", dir.c_str());
    const std::string path = dir + "/stderr.txt";
    // One walk followed by one taking of the hash makes a frame here. The packet is rebuilt each
    // time, because linking it changes its tag.
    auto draw_frame = [&](bool textured) {
        ot_tag* ot = space;
        ot_clear(ot, 1);
        uint32_t* p = space + 8;
        if (textured) {
            // A 15-bit page: the palette and the third texture word's high half are not hashed.
            prim_set_poly_ft3(p);
            p[1] = (p[1] & 0xFF000000) | 0x808080;
            p[2] = xy(0, 0), p[3] = 0x7FC0u << 16, p[4] = xy(8, 0);
            p[5] = (uint32_t)gpu_tpage_word(2, 0, 640, 0) << 16, p[6] = xy(0, 8), p[7] = 0x1234u << 16 | 0x0808;
        } else {
            prim_set_poly_f3(p);
            p[1] = (p[1] & 0xFF000000) | 0x0000FF;
            p[2] = xy(0, 0), p[3] = xy(4, 0), p[4] = xy(0, 4);
        }
        ot_add_prim(ot, p);
        DrawOTag(ot);
        gpu_take_prim_hash(nullptr);
    };
    // The dump setting is made inside the child, so the parent's environment stays as it was. Exit
    // code 2 sets a failed redirection apart from a normal end. Frames 1 and 3 draw an untextured
    // triangle, so dumping the wrong frame would give a different line.
    EXPECT_EXIT(
        {
            setenv("QLM_PORT_PRIM_DUMP", "2", 1);
            if (!freopen(path.c_str(), "w", stderr)) exit(2);
            draw_frame(false);
            draw_frame(true);
            draw_frame(false);
            fflush(stderr);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    std::string dumped;
    size_t at = 0;
    const std::string text(bytes.begin(), bytes.end());
    // Splits the text into lines and keeps each newline; a last line without one is still taken.
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        // Keeps lines that begin with the dump's prefix, so other output on standard error does
        // not disturb the comparison.
        if (line.rfind("prim frame", 0) == 0) dumped += line;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    // The palette 0x7FC0 and the 0x1234 above the third texture coordinate appear as zeros. The
    // page word is 2 << 7 | 640 / 64 = 0x10A, seen in the high half of the fifth word.
    EXPECT_EQ(dumped, "prim frame 2: 24808080 00000000 00000000 00000008 010a0000 00080000 00000808\n")
        << "frame 2 alone, its packet as hashed";
}

TEST_F(LibGpuTest, PrimitiveWordsAndMerging) {
    uint32_t p[16] = {};
    prim_set_poly_gt4(p);
    // The tag counts the words after it: four vertices with colour, position and texture make 12.
    EXPECT_EQ(p[0], 0x0C000000u);
    EXPECT_EQ(p[1], 0x3C000000u);
    prim_set_line_g3(p);
    // A connected line ends with this terminator word, stored after three pairs of colour and
    // position.
    EXPECT_EQ(p[7], 0x55555555u);
    // Runs over three edges of video memory. The left edge -5 becomes 0, the right edge -5 + 2000
    // - 1 = 1994 becomes 1023, and the bottom 10 + 600 - 1 = 609 becomes 511.
    vram_rect area = {-5, 10, 2000, 600};
    prim_set_draw_area(p, &area);
    EXPECT_EQ(p[1], 0xE3000000u | 10 << 10 | 0);
    EXPECT_EQ(p[2], 0xE4000000u | 511 << 10 | 1023);
    vram_rect window = {16, 32, 64, 128};
    // The fields are in units of 8 pixels: offsets 32 / 8 = 4 and 16 / 8 = 2. The masks are the
    // negated sizes within 256: (256 - 128) / 8 = 16 and (256 - 64) / 8 = 24.
    EXPECT_EQ(gpu_tex_window_word(&window), 0xE2000000u | 4 << 15 | 2 << 10 | 16 << 5 | 24);
    // The page x is in units of 64, so 640 gives 10, and y 256 sets bit 4. In the next line y 512
    // goes to bit 11 instead.
    EXPECT_EQ(gpu_tpage_word(2, 1, 640, 256), 2 << 7 | 1 << 5 | 16 | 10);
    EXPECT_EQ(gpu_tpage_word(0, 0, 0, 512), 1 << 11);
    EXPECT_EQ(gpu_clut_word(480, 511), 511 << 6 | 30);
    // All page bits are set on input, yet the top four must not get through into the command word.
    EXPECT_EQ(gpu_draw_mode_word(1, 1, 0xFFFF), 0xE10007FFu | 0x800);

    // Merging turns b's tag into a data word of a, so the length is 5 + 10 + 1 = 16. That tag is
    // zeroed and a keeps its own link, 0x10.
    uint32_t a[1] = {0x05000010}, b[1] = {0x0A000020};
    EXPECT_EQ(prim_merge(a, b), 0);
    EXPECT_EQ(a[0], 0x10000010u);
    EXPECT_EQ(b[0], 0u);
    // One word more gives 6 + 10 + 1 = 17, over the limit of 16. The merge is refused and both
    // tags must stay as they were.
    uint32_t c[1] = {0x06000000}, d[1] = {0x0A000000};
    EXPECT_EQ(prim_merge(c, d), -1);
    EXPECT_EQ(c[0], 0x06000000u);
    EXPECT_EQ(d[0], 0x0A000000u);
}

TEST_F(LibGpuTest, EnvironmentPackets) {
    struct env_case {
        const char* shows;
        vram_rect clip;
        bool put;
        std::vector<uint32_t> clear_words; // words 7-9, none without isbg
    };
    // The first clear word is command, blue, green, red. The fill takes an absolute position,
    // hence 0x40 for x 64. The rectangle is placed relative to the drawing offset that the packet
    // has just set, hence 0. The size word is 240 << 16 | 256.
    const std::vector<env_case> cases = {
        {"PutDrawEnv at x 64 clears with the fill command", {64, 0, 256, 240}, true,
         {0x02030201, 0x00000040, 0x00F00100}},
        {"PutDrawEnv at x 10 clears with a rectangle at the new offset", {10, 0, 256, 240}, true,
         {0x60030201, 0x00000000, 0x00F00100}},
        {"SetDrawEnv always uses the rectangle", {64, 0, 256, 240}, false, {0x60030201, 0x00000000, 0x00F00100}},
    };
    for (const env_case& c : cases) {
        draw_env env;
        memset(&env, 0, sizeof env);
        SetDefDrawEnv(&env, c.clip.x, c.clip.y, c.clip.w, c.clip.h);
        // Set after SetDefDrawEnv, which fills the record with defaults. Three different
        // components show the byte order in the clear word.
        env.isbg = 1, env.r0 = 1, env.g0 = 2, env.b0 = 3;
        draw_env_packet packet = {};
        draw_env_packet* built = &packet;
        if (c.put) {
            PutDrawEnv(&env);
            // PutDrawEnv builds the packet inside the environment record, which must therefore
            // stay in place while the packet is in use. Its link of 0xFFFFFF marks the end of a
            // list.
            built = &env.dr_env;
            EXPECT_EQ(built->tag & 0xFFFFFF, 0xFFFFFFu) << c.shows;
        } else {
            SetDrawEnv(&packet, &env);
        }
        // Six state words and three clear words make nine.
        EXPECT_EQ(built->tag >> 24, 9u) << c.shows;
        const std::vector<uint32_t> head = {gpu_area_top_left(c.clip.x, 0), 0xE4000000u | 239 << 10 | (uint32_t)(c.clip.x + 255),
                                            0xE5000000u | (uint32_t)c.clip.x, 0xE100060A, 0xE2000000, 0xE6000000};
        EXPECT_EQ(std::vector<uint32_t>(built->code, built->code + 6), head) << c.shows;
        EXPECT_EQ(std::vector<uint32_t>(built->code + 6, built->code + 9), c.clear_words) << c.shows;
    }
    draw_env tall;
    SetDefDrawEnv(&tall, 0, 0, 640, 480);
    // 480 lines do not fit one field, so dfe is 0; with 240 lines it is 1.
    EXPECT_EQ(tall.dfe, 0);
    SetDefDrawEnv(&tall, 0, 0, 320, 240);
    EXPECT_EQ(tall.dfe, 1);
    EXPECT_EQ(tall.tpage, 0x0A);
}

TEST_F(LibGpuTest, DisplayStateAndResetGraph) {
    disp_env d;
    SetDefDispEnv(&d, 0, 256, 320, 240);
    d.isinter = 1;
    PutDispEnv(&d);
    SetDispMask(1);
    gpu_disp_state s;
    gpu_get_disp_state(&s);
    EXPECT_EQ(s.y, 256);
    EXPECT_EQ(s.w, 320);
    EXPECT_EQ(s.isinter, 1);
    EXPECT_EQ(s.enabled, 1);
    // Mode 1 keeps the display on and the stored environment unchanged. Mode 0, tested below,
    // turns the display off and marks the stored environment as unset with x = -1.
    ResetGraph(1);
    gpu_get_disp_state(&s);
    EXPECT_EQ(s.enabled, 1);
    disp_env kept;
    gpu_get_dispenv(&kept);
    EXPECT_EQ(memcmp(&kept, &d, sizeof d), 0);
    ResetGraph(0);
    gpu_get_disp_state(&s);
    EXPECT_EQ(s.enabled, 0);
    gpu_get_dispenv(&kept);
    EXPECT_EQ(kept.disp.x, -1);
}

TEST_F(LibGpuTest, LoadStoreMoveAndClearImages) {
    const uint16_t pixels[6] = {1, 2, 3, 4, 5, 6};
    vram_rect r = {1022, 511, 3, 2}; // wraps at the right edge and the bottom on store
    LoadImage(&r, pixels);
    EXPECT_EQ(gpu_vram[511 * 1024 + 1023], 2);

    uint16_t out[8];
    // The fill pattern shows how far StoreImage writes. Three pixels are an odd number, so a zero
    // halfword completes the last 32-bit word, and the fifth halfword keeps 0xAAAA.
    memset(out, 0xAA, sizeof out);
    vram_rect one_line = {1022, 511, 3, 1};
    EXPECT_EQ(StoreImage(&one_line, out), 0);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 5), (std::vector<uint16_t>{1, 2, gpu_vram[511 * 1024], 0, 0xAAAA}));

    vram_rect src = {1022, 511, 2, 1};
    EXPECT_EQ(MoveImage(&src, 10, 20), 0);
    EXPECT_EQ(gpu_vram[20 * 1024 + 10], 1);
    EXPECT_EQ(gpu_vram[20 * 1024 + 11], 2);
    vram_rect empty = {0, 0, 0, 4};
    gpu_set_prim_hook(record);
    // A rectangle of no width is refused with -1, and the empty event list shows that no primitive
    // was issued. The hook stays installed for the clears below.
    EXPECT_EQ(MoveImage(&empty, 10, 20), -1);
    EXPECT_TRUE(events().empty());

    // The game's drawing area (20, 30)-(219, 129) and offset (20, 30).
    for (uint32_t w : {0xE3000000u | 30 << 10 | 20, 0xE4000000u | 129 << 10 | 219, 0xE5000000u | 30 << 11 | 20})
        gpu_write_gp0(w);
    uint32_t before[4], after[4];
    gpu_read_env_words(&before[0], &before[1], &before[2], &before[3]);
    // The first rectangle is aligned and is cleared by the fill command; the second is not and
    // needs a drawn rectangle. Both lie outside the game's drawing area, so the clear has to widen
    // that area for a moment and put it back.
    vram_rect aligned = {64, 0, 64, 4}, odd = {3, 8, 5, 2};
    ClearImage(&aligned, 0xFF, 0, 0);
    ClearImage(&odd, 0, 0xFF, 0);
    gpu_read_env_words(&after[0], &after[1], &after[2], &after[3]);
    EXPECT_EQ(std::vector<uint32_t>(after + 1, after + 4), std::vector<uint32_t>(before + 1, before + 4))
        << "the game's drawing area and offset are back after a clear outside them";
    // 8-bit components shrink to 5 bits: red 0xFF gives 0x1F, and green gives 31 << 5 = 0x3E0. (7,
    // 9) is the last pixel of the odd rectangle and (8, 9) the first one past it.
    EXPECT_EQ(gpu_vram[0 * 1024 + 64], 0x1F);
    EXPECT_EQ(gpu_vram[9 * 1024 + 7], 0x3E0);
    EXPECT_EQ(gpu_vram[9 * 1024 + 8], 0);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0].kind, (uint32_t)GPU_PRIM_FILL);
    EXPECT_EQ(events()[1].kind, (uint32_t)GPU_PRIM_RECT);
}

TEST_F(LibGpuTest, ReadTimFollowsPaletteAndPixelBlocks) {
    // Two TIMs back to back: 4-bit with a palette, then 16-bit without.
    std::vector<uint32_t> file = {0x10, 0x08, 12 + 8, xy(0, 480), xy(16, 1), 0x11111111, 0x22222222,
                                  12 + 4, xy(640, 0), xy(2, 2), 0x33333333,
                                  0x10, 0x02, 12 + 4, xy(320, 0), xy(1, 2), 0x44444444, 0x10};
    // Each block starts with its length in bytes, which includes the 12-byte header: 12 + 8 means
    // two data words. The first TIM takes 11 words, 100 to 110, so the second starts at word 111.
    memcpy(space + 100, file.data(), 4 * file.size());
    tim_cursor_set(space + 100);
    tim_image tim;
    ASSERT_EQ(ReadTIM(&tim), &tim);
    EXPECT_EQ(tim.mode, 8u);
    ASSERT_TRUE(tim.crect);
    EXPECT_EQ(tim.crect->y, 480);
    EXPECT_EQ(tim.crect->w, 16);
    EXPECT_EQ(tim.caddr[1], 0x22222222u);
    EXPECT_EQ(tim.prect->x, 640);
    EXPECT_EQ(tim.paddr[0], 0x33333333u);
    // There is no call to set the cursor here: the first read must have left it just after its
    // last block.
    ASSERT_EQ(ReadTIM(&tim), &tim);
    EXPECT_EQ(tim.mode, 2u);
    // The record is reused, so the palette pointer of the first TIM must be cleared when the
    // second has none.
    EXPECT_EQ(tim.crect, nullptr);
    EXPECT_EQ(tim.prect->x, 320);
    EXPECT_EQ(tim.paddr[0], 0x44444444u);
    // The next word is 0x10 but nothing valid follows: a word other than 0x10 stops.
    tim_cursor_set(space + 110);
    // Word 110 is 0x33333333, the last pixel word of the first image, so it cannot start a TIM.
    EXPECT_EQ(ReadTIM(&tim), nullptr);
    // With no cursor set, the read must also return null rather than follow the pointer.
    tim_cursor_set(nullptr);
    EXPECT_EQ(ReadTIM(&tim), nullptr);
    EXPECT_NE(trace().find("ReadTIM mode 8 image 640,0 2x2"), std::string::npos);
}

}} // namespace
