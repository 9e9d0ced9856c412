// The actors' animation and drawing on a synthetic animation file: which image each frame
// shows and uploads for the lists of every facing, restarting and one-shot lists, a missing
// animation number, the kind-2 actor's files, a turn, and the quad and shadow an actor draws,
// mirrored for facings 5 to 7; and, over frames the GPU draws, which characters stand on a
// shadow, the player's shadow that a stage script's object takes away until the player moves or
// is posed, the images of a character talked to and of an actor spinning on the transport, a map
// piece sorted behind or in front of a character by its depth, and the player's drop, fall and
// landing until the pad moves it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/log.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_80092000.h"
#include "src/fieldstg/fieldstg_80096800.h"
#include "src/fieldstg/fieldstg_80097C00.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wstag/wstag_moving_pieces.h"
#include "support/actor_anim_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using packets = std::vector<std::vector<uint32_t>>;

enum : int32_t {
    ANIM_FILE = 0x500,
    IMAGES = 16,     // entries 0 to 15; image n is 4 x (1 + n % 4) pixels wide and 8 + n lines high
    TABLE = 16,      // the animation table's entry
    LISTS = 17,      // facing k's list of animation 1 at entry 17 + k, its second of animation 2 at 22 + k
    ONE_SHOT = 27,   // (2, 1), (2, 2), end
    RESTART = 28,    // (6, 1), restart
    PAIR_LOOP = 29,  // (3, 1), (2, 2), restart
    BAD_IMAGE = 30,  // (3, -1), restart
    CUT_IMAGE = 31,  // a TIM whose pixel block passes its file's end
    CUT_LIST = 32,   // (2, 1), (2, 31), restart
    LEVEL = 4,
    SHEET_PAGE_X = 640,
    SHEET_PAGE_Y = 256,
    IMAGE_X = 704,
    IMAGE_Y = 300,
    SHEET_U = 8,
    SHEET_V = 44,
    PALETTE_X = 16,
    PALETTE_Y = 490,
    SHADOW_PAGE_X = 768,
    SHADOW_U = 32,
    SHADOW_V = 64,
    SHADOW_PALETTE_Y = 491,
};

int32_t image_w_units(int32_t n) { return 1 + n % 4; }

tim_spec image_spec(int32_t n) { return {0, true, (uint16_t)image_w_units(n), (uint16_t)(8 + n), 16, (uint8_t)(n + 1)}; }

std::vector<uint8_t> anim_file() {
    std::vector<std::vector<uint8_t>> entries;
    for (int32_t n = 0; n < IMAGES; n++) entries.push_back(tim_build(image_spec(n)));
    entries.push_back(actor_anim_table({
        {1, {LISTS, LISTS + 1, LISTS + 2, LISTS + 3, LISTS + 4}},
        {2, {LISTS + 5, LISTS + 6, LISTS + 7, LISTS + 8, LISTS + 9}},
        {3, {ONE_SHOT, ONE_SHOT, ONE_SHOT, ONE_SHOT, ONE_SHOT}},
        {4, {RESTART, RESTART, RESTART, RESTART, RESTART}},
        {5, {PAIR_LOOP, PAIR_LOOP, PAIR_LOOP, PAIR_LOOP, PAIR_LOOP}},
        {6, {BAD_IMAGE, BAD_IMAGE, BAD_IMAGE, BAD_IMAGE, BAD_IMAGE}},
        {7, {CUT_LIST, CUT_LIST, CUT_LIST, CUT_LIST, CUT_LIST}},
    }));
    // Animation 1: facing k shows image 1 + k for 3 ticks, then 6 + k for 2, again and again.
    for (int32_t k = 0; k < 5; k++) entries.push_back(actor_anim_frames({{3, 1 + k, -4, -30}, {2, 6 + k, -5, -31}, {0, 0, 0, 0}}));
    // Animation 2: image 11 + k for ever.
    for (int32_t k = 0; k < 5; k++) entries.push_back(actor_anim_frames({{5, 11 + k, 0, 0}, {-1, 0, 0, 0}}));
    entries.push_back(actor_anim_frames({{2, 1, 0, 0}, {2, 2, 0, 0}, {-1, 0, 0, 0}}));
    entries.push_back(actor_anim_frames({{6, 1, 0, 0}, {0, 0, 0, 0}}));
    entries.push_back(actor_anim_frames({{3, 1, 0, 0}, {2, 2, 0, 0}, {0, 0, 0, 0}}));
    entries.push_back(actor_anim_frames({{3, -1, 0, 0}, {0, 0, 0, 0}}));
    // Image 3 whose pixel block claims 500 lines, far past the file.
    std::vector<uint8_t> cut = tim_build(image_spec(3));
    const size_t pixels = 8 + (cut[8] | cut[9] << 8), lines = 500, bytes = 12 + 2 * image_w_units(3) * lines;
    cut[pixels] = (uint8_t)bytes;
    cut[pixels + 1] = (uint8_t)(bytes >> 8);
    cut[pixels + 10] = (uint8_t)lines;
    cut[pixels + 11] = (uint8_t)(lines >> 8);
    entries.push_back(cut);
    entries.push_back(actor_anim_frames({{2, 1, 0, 0}, {2, CUT_IMAGE, 0, 0}, {0, 0, 0, 0}}));
    return entry_file(entries);
}

class FieldAnim : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        layer = field_map_layer_new();
        battle_file_serve(ANIM_FILE, anim_file());
        sheets = actor_sheet_record(SHADOW_PAGE_X, SHEET_PAGE_Y, 0, 0, SHADOW_U, SHADOW_V, 0, SHADOW_PALETTE_Y);
        std::vector<uint8_t> curtain(16, 0), actor =
            actor_sheet_record(SHEET_PAGE_X, SHEET_PAGE_Y, IMAGE_X, IMAGE_Y, SHEET_U, SHEET_V, PALETTE_X, PALETTE_Y);
        sheets.insert(sheets.end(), curtain.begin(), curtain.end());
        sheets.insert(sheets.end(), actor.begin(), actor.end());
        field_stage_info.sprite_sheets = sheets.data();
        owner = field_owner_new(4);
    }
    void TearDown() override { field_power_on(); }

    // An actor of the kind standing at the pixel position with animation anim of the test file.
    field_actor* actor(int32_t anim, int32_t facing = 0, int32_t kind = 12, int32_t x = 100, int32_t y = 120) {
        field_actor* a = field_actor_put(owner, 0, kind, 0, x, y);
        a->facing = facing;
        a->anim_entry = ANIM_FILE << 16 | TABLE;
        a->anim = anim;
        a->anim_active = 0;
        a->frame_index = a->frame_timer = 0;
        a->image = a->image_shown = -1;
        a->refresh = 0;
        a->anim_finished = 0;
        a->sheets = (const field_sprite_sheet*)sheets.data();
        a->sheet = a->sheets + 2;
        a->draw_level = LEVEL;
        a->shadow = 0;
        a->height = a->climb_offset = 0;
        return a;
    }

    // One animation step of ticks clock units; the image entry the sheet's place then holds.
    int32_t step(field_actor* a, int32_t ticks = 1) {
        gfx_module.frame_ticks = ticks;
        field_actor_animate(a);
        return (gpu_vram[IMAGE_Y * 1024 + IMAGE_X] - 0x800) / 4096 - 1;
    }

    packets linked(int32_t entry) {
        return linked_packets(layer->ot_entry(layer, entry), layer->ot_current(layer), (uint32_t)layer->length);
    }

    gfx_layer* layer = nullptr;
    task_object* owner = nullptr;
    std::vector<uint8_t> sheets;
};

TEST_F(FieldAnim, ListsShowTheirImagesForTheirTicksAndRestartOrEnd) {
    struct {
        const char* shows;
        int32_t anim, ticks;
        std::vector<int32_t> images; // per frame, as uploaded
        size_t finished_from;        // the frame from which the finished flag is set (images.size(): never)
    } cases[] = {
        {"a list of one quad and a restart shows its image on and on", 4, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 13},
        {"a restart goes back to the first quad", 5, 1, {1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 1}, 11},
        {"the time left over is dropped", 5, 3, {1, 2, 1, 2, 1}, 5},
        {"an end keeps the last image and sets the finished flag", 3, 1, {1, 1, 2, 2, 2, 2, 2}, 4},
        {"with many ticks a frame", 3, 4, {1, 2, 2}, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        field_actor* a = actor(k.anim);
        for (size_t n = 0; n < k.images.size(); n++) {
            EXPECT_EQ(step(a, k.ticks), k.images[n]) << "frame " << n + 1;
            EXPECT_EQ(a->anim_finished, n >= k.finished_from ? 1 : 0) << "frame " << n + 1;
        }
        task_destroy(&a->task);
        field_place(owner, 0) = nullptr;
    }
}

TEST_F(FieldAnim, TheRestartingListTakesSixTicksAQuad) {
    field_actor* a = actor(4);
    const int32_t timers[] = {5, 4, 3, 2, 1, 0, 5, 4};
    for (int32_t t : timers) {
        step(a);
        EXPECT_EQ(a->frame_timer, t);
        EXPECT_EQ(a->image, ANIM_FILE << 16 | 1);
    }
}

TEST_F(FieldAnim, EachFacingStepsItsListAndFacingsFiveToSevenThoseOfThreeToOne) {
    const int32_t first_image[8] = {1, 2, 3, 4, 5, 4, 3, 2};
    for (int32_t f = 0; f < 8; f++) {
        SCOPED_TRACE(f);
        field_actor* a = actor(1, f);
        EXPECT_EQ(step(a), first_image[f]);
        step(a);
        step(a);
        EXPECT_EQ(step(a), first_image[f] + 5) << "the list's second quad";
        task_destroy(&a->task);
        field_place(owner, 0) = nullptr;
    }
}

TEST_F(FieldAnim, ANewNumberIsLookedUpAndAMissingOneTakesTheFirstRecord) {
    field_actor* a = actor(2, 3);
    EXPECT_EQ(step(a), 14);
    EXPECT_EQ(a->anim_active, 2);
    EXPECT_EQ(a->frame_lists[0], ANIM_FILE << 16 | (LISTS + 5));
    EXPECT_EQ(a->frame_lists[4], ANIM_FILE << 16 | (LISTS + 9));
    a->anim = 99;
    a->frame_index = a->frame_timer = 0;
    EXPECT_EQ(step(a), 4) << "animation 1's list of facing 3";
    EXPECT_EQ(a->anim_active, 99);
    EXPECT_EQ(a->frame_lists[3], ANIM_FILE << 16 | (LISTS + 3));
}

TEST_F(FieldAnim, ANewNumberKeepsTheFrameIndexAndClearsTheFinishedFlag) {
    field_actor* a = actor(3);
    for (int32_t n = 0; n < 5; n++) step(a);
    ASSERT_EQ(a->anim_finished, 1);
    a->anim = 5;
    step(a);
    EXPECT_EQ(a->anim_finished, 0);
    EXPECT_EQ(a->frame_index, 2) << "not reset by the lookup: whoever sets the number resets it";
}

TEST_F(FieldAnim, AKind2ActorTakesItsTableFromTheFileOfTheMove) {
    struct {
        int32_t anim, entry;
    } cases[] = {
        {0, 0x1870070},  {1, 0x1870070},  {7, 0x1870070},  {8, 0x3CB001E},  {9, 0x3CA0064},
        {21, 0x3CA0064}, {22, 0x3C9000B}, {25, 0x3C9000B}, {26, 0x3CC0017}, {36, 0x3CC0017},
        {37, 0x3CA0064}, {69, 0x3CA0064},
    };
    for (const auto& k : cases) EXPECT_EQ(field_anim_entry_kind2(k.anim), k.entry) << "animation " << k.anim;
}

TEST_F(FieldAnim, AnImageIsUploadedToTheSheetOnlyWhenItChanges) {
    field_actor* a = actor(1, 2);
    step(a);
    const std::vector<uint16_t> pixels = tim_pixel_units(image_spec(3)), palette = tim_palette_units(image_spec(3));
    for (int32_t line = 0; line < 8 + 3; line++)
        for (int32_t u = 0; u < image_w_units(3); u++)
            ASSERT_EQ(gpu_vram[(IMAGE_Y + line) * 1024 + IMAGE_X + u], pixels[(size_t)(line * image_w_units(3) + u)]);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), &gpu_vram[PALETTE_Y * 1024 + PALETTE_X]));
    EXPECT_EQ(a->image_width, 4 * image_w_units(3)) << "4-bit pixels";
    EXPECT_EQ(a->image_height, 8 + 3);
    EXPECT_EQ(a->image_shown, ANIM_FILE << 16 | 3);
    gpu_vram[IMAGE_Y * 1024 + IMAGE_X] = 0;
    step(a);
    EXPECT_EQ(gpu_vram[IMAGE_Y * 1024 + IMAGE_X], 0) << "the same image is not uploaded again";
}

TEST_F(FieldAnim, AnImageIndexBeyondTheFileUploadsNothing) {
    field_actor* a = actor(5);
    EXPECT_EQ(step(a), 1);
    a->anim = 6;
    a->frame_index = a->frame_timer = 0;
    EXPECT_EQ(step(a), 1) << "the last image stays";
    EXPECT_EQ(a->image, ANIM_FILE << 16 | 0xFFFF) << "an entry of the same file";
    EXPECT_EQ(a->image_shown, ANIM_FILE << 16 | 1);
}

TEST_F(FieldAnim, ARefusedImageKeepsTheLastImageAndItsSize) {
    field_actor* a = actor(7);
    EXPECT_EQ(step(a, 2), 1);
    EXPECT_EQ(a->image_width, 4 * image_w_units(1));
    EXPECT_EQ(a->image_height, 9);
    EXPECT_EQ(step(a, 2), 1) << "the cut image leaves image 1 in the sheet's place";
    EXPECT_EQ(a->image, ANIM_FILE << 16 | CUT_IMAGE);
    EXPECT_EQ(a->image_width, 4 * image_w_units(1)) << "not a 0 x 0 quad";
    EXPECT_EQ(a->image_height, 9);
    EXPECT_EQ(step(a, 2), 1) << "the list goes on";
}

TEST_F(FieldAnim, AnUploadLeavesTheCurrentTimObjectAsItFoundIt) {
    tim_object caller;
    tim_init(&caller);
    field_actor* a = actor(1);
    EXPECT_EQ(step(a), 1);
    EXPECT_EQ(tim_module, &caller);
}

TEST_F(FieldAnim, AListThatRunsToItsFilesEndEndsTheAnimationWithALogLine) {
    enum : int32_t { SHORT_FILE = 0x501 };
    // Entries: the table, image 1, a pad, then a list of one quad that ends the file's sector.
    std::vector<uint8_t> table = actor_anim_table({{1, {3, 3, 3, 3, 3}}}), image = tim_build(image_spec(1));
    std::vector<uint8_t> list = actor_anim_frames({{2, 1, 0, 0}});
    const size_t used = 4 * 5 + table.size() + image.size() + list.size();
    std::vector<uint8_t> file = entry_file({table, image, std::vector<uint8_t>(2048 - used, 0), list});
    ASSERT_EQ(file.size(), 2048u);
    battle_file_serve(SHORT_FILE, file);
    field_actor* a = actor(1);
    a->anim_entry = SHORT_FILE << 16;
    EXPECT_EQ(step(a), 1);
    EXPECT_EQ(step(a), 1);
    EXPECT_EQ(a->anim_finished, 0);
    EXPECT_EQ(step(a), 1) << "the last image stays";
    EXPECT_EQ(a->anim_finished, 1);
    EXPECT_EQ(std::string(log_ring_line(log_ring_count() - 1)),
              "field: frame list 0x5010003: quad 1 passes its file's end: the animation ends");
}

TEST_F(FieldAnim, ATurnTakesTheCurrentQuadOfTheNewFacingsList) {
    field_actor* a = actor(1, 0);
    step(a);
    step(a);
    a->facing = 4;
    a->refresh = 1;
    EXPECT_EQ(step(a), 5) << "facing 4's first quad";
    EXPECT_EQ(a->frame_timer, 3) << "with its whole time";
    EXPECT_EQ(a->frame_offset_x, -4);
    EXPECT_EQ(a->refresh, 0);
    const int32_t images[] = {5, 5, 5, 10, 10, 5};
    for (int32_t image : images) EXPECT_EQ(step(a), image);
}

TEST_F(FieldAnim, ATurnBetweenMirroredFacingsKeepsTheAnimationGoing) {
    field_actor* a = actor(1, 2);
    step(a);
    a->facing = 6;
    a->refresh = 1;
    const int32_t images[] = {3, 3, 3, 3, 8, 8, 3};
    for (int32_t image : images) EXPECT_EQ(step(a), image);
}

TEST_F(FieldAnim, AnActorIsDrawnAsOneQuadAboveItsShadowMirroredForFacingsFiveToSeven) {
    layer->set_pos(layer, 10 << 8, 20 << 8);
    struct {
        const char* shows;
        int32_t facing;
        int16_t left, right;   // the quad's x0 and x1
        uint8_t u_left, u_right; // the texture at x0 and x1
    } cases[] = {
        {"facing 2: at x plus the frame offset", 2, 86, 102, SHEET_U, SHEET_U + 15},
        {"facing 6: facing 2's list, left of x by the offset plus the width, read right to left", 6, 78, 94,
         SHEET_U + 15, SHEET_U},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        field_actor* a = actor(1, k.facing);
        a->height = 10 * 256 + 128;
        a->climb_offset = 3 * 256;
        a->shadow = 1;
        step(a);
        ASSERT_EQ(a->image_width, 16);
        ASSERT_EQ(a->image_height, 11);
        layer->clear_ot(layer);
        field_actor_draw(a, layer, 0);
        packets quad = linked(LEVEL);
        ASSERT_EQ(quad.size(), 1u);
        const std::vector<uint32_t>& q = quad[0];
        ASSERT_EQ(q.size(), 9u);
        EXPECT_EQ(q[0], 0x2C808080u) << "opaque, neutral colour";
        auto xy = [](uint32_t w) { return std::make_pair((int16_t)(w & 0xFFFF), (int16_t)(w >> 16)); };
        EXPECT_EQ(xy(q[1]), std::make_pair(k.left, (int16_t)60)) << "y: 120 - 20 - 10 - 30";
        EXPECT_EQ(xy(q[3]), std::make_pair(k.right, (int16_t)60));
        EXPECT_EQ(xy(q[5]), std::make_pair(k.left, (int16_t)71));
        EXPECT_EQ(xy(q[7]), std::make_pair(k.right, (int16_t)71));
        EXPECT_EQ(q[2] & 0xFF, k.u_left);
        EXPECT_EQ(q[4] & 0xFF, k.u_right);
        EXPECT_EQ(q[2] >> 8 & 0xFF, (uint32_t)SHEET_V);
        EXPECT_EQ(q[6] >> 8 & 0xFF, (uint32_t)SHEET_V + 10);
        EXPECT_EQ(q[2] >> 16, (uint32_t)(PALETTE_Y << 6 | PALETTE_X >> 4));
        EXPECT_EQ(q[4] >> 16 & 0x1FF, (uint32_t)(SHEET_PAGE_Y / 256 << 4 | SHEET_PAGE_X / 64)) << "4-bit page";

        packets shadow = linked(LEVEL + 1);
        ASSERT_EQ(shadow.size(), 2u);
        EXPECT_EQ(shadow[0][0] >> 24, 0xE1u) << "its own page first";
        EXPECT_EQ(shadow[0][0] & 0x1FF, (uint32_t)(SHEET_PAGE_Y / 256 << 4 | SHADOW_PAGE_X / 64));
        const std::vector<uint32_t>& s = shadow[1];
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(s[0] >> 24 & 0xFC, 0x64u);
        EXPECT_EQ(xy(s[1]), std::make_pair((int16_t)74, (int16_t)95)) << "16 left of x, 8 above the ground";
        EXPECT_EQ(s[2] & 0xFFFF, (uint32_t)(SHADOW_V << 8 | SHADOW_U));
        EXPECT_EQ(s[2] >> 16, (uint32_t)(SHADOW_PALETTE_Y << 6));
        EXPECT_EQ(s[3], (uint32_t)(16 << 16 | 32));
        task_destroy(&a->task);
        field_place(owner, 0) = nullptr;
    }
}

TEST_F(FieldAnim, AFacingPastSevenFromTheStageDataNamesTheFacingOfItsLowThreeBits) {
    struct {
        int32_t facing, image;
        int16_t left, right;   // the quad's x0 and x1
        uint8_t u_left;        // the texture at x0
    } cases[] = {
        {9, 2, 96, 108, SHEET_U},       // facing 1: image 2, 12 wide, at x plus the offset
        {14, 3, 88, 104, SHEET_U + 15}, // facing 6: facing 2's list, mirrored
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.facing);
        field_actor* a = actor(1, k.facing);
        EXPECT_EQ(step(a), k.image);
        layer->clear_ot(layer);
        field_actor_draw(a, layer, 0);
        packets quad = linked(LEVEL);
        ASSERT_EQ(quad.size(), 1u);
        ASSERT_EQ(quad[0].size(), 9u);
        EXPECT_EQ((int16_t)(quad[0][1] & 0xFFFF), k.left);
        EXPECT_EQ((int16_t)(quad[0][3] & 0xFFFF), k.right);
        EXPECT_EQ(quad[0][2] & 0xFF, k.u_left);
        task_destroy(&a->task);
        field_place(owner, 0) = nullptr;
    }
}

TEST_F(FieldAnim, ADrawLevelWhoseEntryOrShadowEntryIsOutsideTheLayerDrawsNothing) {
    ASSERT_EQ(layer->length, 16);
    struct {
        int32_t level;
        size_t packets; // linked in the whole layer: the quad, and the shadow's page and quad
    } cases[] = {{-1, 0}, {15, 0}, {16, 0}, {14, 3}, {0, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.level);
        field_actor* a = actor(1, 0);
        a->shadow = 1;
        step(a);
        a->draw_level = k.level;
        layer->clear_ot(layer);
        field_actor_draw(a, layer, 0);
        size_t all = 0;
        for (int32_t entry = 0; entry < layer->length; entry++) all += linked(entry).size();
        EXPECT_EQ(all, k.packets);
        if (k.packets) {
            EXPECT_EQ(linked(k.level).size(), 1u) << "the quad at its level";
            EXPECT_EQ(linked(k.level + 1).size(), 2u) << "the shadow below it";
        }
        task_destroy(&a->task);
        field_place(owner, 0) = nullptr;
    }
}

TEST_F(FieldAnim, NoShadowWithoutTheFlagAndNothingOutsideStateOne) {
    field_actor* a = actor(1, 0);
    step(a);
    layer->clear_ot(layer);
    field_actor_draw(a, layer, 0);
    EXPECT_EQ(linked(LEVEL).size(), 1u);
    EXPECT_TRUE(linked(LEVEL + 1).empty());
    for (int32_t state : {0, 2, 3}) {
        a->task.state = state;
        layer->clear_ot(layer);
        field_actor_draw(a, layer, 0);
        EXPECT_TRUE(linked(LEVEL).empty()) << "state " << state;
    }
}

// Actors as the field makes them, run frame by frame: the map layer draws its sorted list and
// the GPU draws what it was given, the bodies' quads and the shadows' rectangles. The shadow's
// image is 32 x 16 texels of palette index 1, one colour; its palette and the actors' lie below
// the two drawing buffers. A second file holds animations 1 (stand) and 4 (walk): facing k shows
// image k for 5 ticks and keeps it.
class FieldActorFrames : public FieldAnim {
protected:
    enum : int32_t { SHADOW_PALETTE_ROW = 500, ACTOR_PALETTE_ROW = 501, GROUND_Y = 120 };
    enum : int32_t { HELD_FILE = 0x502, HELD_TABLE = 5, HELD_LISTS = 6 };
    enum : uint16_t { SHADOW_COLOUR = 0x7C1F };

    struct body {
        int32_t w, h;
        bool operator==(const body&) const = default;
    };
    struct drawn {
        std::vector<int32_t> shadows; // the screen x of each shadow's centre
        std::vector<body> bodies;
        std::vector<std::array<int32_t, 2>> corners; // each body's top-left corner on the screen
    };

    void SetUp() override {
        FieldAnim::SetUp();
        sheets = actor_sheet_record(SHADOW_PAGE_X, SHEET_PAGE_Y, 0, 0, SHADOW_U, SHADOW_V, 0, SHADOW_PALETTE_ROW);
        std::vector<uint8_t> curtain(16, 0), sheet = actor_sheet_record(SHEET_PAGE_X, SHEET_PAGE_Y, IMAGE_X, IMAGE_Y,
                                                                        SHEET_U, SHEET_V, PALETTE_X, ACTOR_PALETTE_ROW);
        sheets.insert(sheets.end(), curtain.begin(), curtain.end());
        sheets.insert(sheets.end(), sheet.begin(), sheet.end());
        field_stage_info.sprite_sheets = sheets.data();
        const int32_t texel_x = SHADOW_PAGE_X + SHADOW_U / 4, texel_y = SHEET_PAGE_Y + SHADOW_V;
        for (int32_t line = 0; line < 16; line++)
            for (int32_t unit = 0; unit < 8; unit++) gpu_vram[(texel_y + line) * 1024 + texel_x + unit] = 0x1111;
        gpu_vram[SHADOW_PALETTE_ROW * 1024 + 1] = SHADOW_COLOUR;
        battle_file_serve(HELD_FILE, held_file());
        layer->list_create(layer, 50);
        seen() = {};
        gpu_set_prim_hook(record);
    }
    void TearDown() override {
        gpu_set_prim_hook(nullptr);
        FieldAnim::TearDown();
    }

    static std::vector<uint8_t> held_file() {
        std::vector<std::vector<uint8_t>> entries;
        for (int32_t n = 0; n < 5; n++) entries.push_back(tim_build(image_spec(n)));
        const int16_t lists[5] = {HELD_LISTS, HELD_LISTS + 1, HELD_LISTS + 2, HELD_LISTS + 3, HELD_LISTS + 4};
        entries.push_back(actor_anim_table({{1, {lists[0], lists[1], lists[2], lists[3], lists[4]}},
                                            {4, {lists[0], lists[1], lists[2], lists[3], lists[4]}}}));
        for (int32_t k = 0; k < 5; k++) entries.push_back(actor_anim_frames({{5, k, 0, 0}, {-1, 0, 0, 0}}));
        return entry_file(entries);
    }
    // The image a facing shows in the held file: facings 5 to 7 those of 3 to 1.
    static int32_t held_image(int32_t facing) { return facing > 4 ? 8 - facing : facing; }
    static body size_of(int32_t image) { return {4 * image_w_units(image), 8 + image}; }

    static drawn& seen() {
        static drawn d;
        return d;
    }
    static void record(const gpu_prim_event* e) {
        if (e->kind == GPU_PRIM_RECT && e->rect_w == 32 && e->rect_h == 16 && e->clut_y == SHADOW_PALETTE_ROW)
            seen().shadows.push_back((int32_t)e->rect_x + 16);
        // A quad is drawn as two triangles, each spanning the whole quad; the first starts at
        // its top-left corner.
        if (e->kind == GPU_PRIM_TRIANGLE && e->clut_y == ACTOR_PALETTE_ROW) {
            int32_t x0 = e->vertex[0].x, x1 = x0, y0 = e->vertex[0].y, y1 = y0;
            for (const gpu_vertex& v : e->vertex) {
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            }
            if (e->vertex[0].x == x0 && e->vertex[0].y == y0) {
                seen().bodies.push_back({x1 - x0, y1 - y0});
                seen().corners.push_back({x0, y0});
            }
        }
    }
    // One frame as the game runs it; what the GPU drew in it.
    drawn frame(uint16_t pad = 0) {
        seen() = {};
        battle_run_frames(owner, 1, {pad});
        return seen();
    }
    // Both drawing buffers cleared and drawn again over two frames.
    void redraw_both_buffers() {
        for (int16_t top : {0, 256}) {
            const vram_rect buffer = {0, top, 320, 240};
            ClearImage(&buffer, 0, 0, 0);
        }
        battle_run_frames(owner, 2);
    }
    // Left of an actor's feet, where no body lies, in the drawing buffer from line top: its
    // shadow's colour, or nothing.
    static uint16_t beside_feet(const field_actor* a, int32_t top) {
        return gpu_vram[(top + a->pixel_y + 4) * 1024 + a->pixel_x - 12] & 0x7FFF;
    }
    // The image in the actors' sheet, which their quads show.
    static int32_t sheet_image() { return (gpu_vram[IMAGE_Y * 1024 + IMAGE_X] - 0x800) / 4096 - 1; }

    // A map character of the kind made from its placement at (x, y), in place n.
    field_actor* character(int32_t n, int16_t kind, int16_t x, int16_t y = GROUND_Y, int16_t facing = 0,
                           int32_t anim_entry = ANIM_FILE << 16 | TABLE) {
        field_actor_sprite_entries[kind] = anim_entry;
        field_actor_sizes[kind] = 16;
        placements[n] = {nullptr, nullptr, kind, 0, x, y, facing, {}};
        field_actor* a = field_player_new(kind, ACTOR_ID_CHARACTER, 0, &placements[n]);
        field_place(owner, n) = &a->task;
        return a;
    }

    field_actor_placement placements[4] = {};
};

TEST_F(FieldActorFrames, CharactersOfTheKindsWithoutAShadowStandWalkAndPoseWithoutOneAndOthersKeepTheirs) {
    const struct {
        const char* name;
        int16_t kind, x;
        bool shadow;
    } characters[] = {
        {"an ordinary character", 90, 60, true},
        {"kind 130", 130, 120, false},
        {"kind 131", 131, 180, false},
        {"kind 287", 287, 240, false},
    };
    field_actor* actors[4];
    std::vector<int32_t> with_shadow;
    for (int32_t n = 0; n < 4; n++) {
        actors[n] = character(n, characters[n].kind, characters[n].x);
        if (characters[n].shadow) with_shadow.push_back(characters[n].x);
    }
    const struct {
        const char* name;
        void (*start)(field_actor* a);
    } phases[] = {
        {"standing from the first frame", [](field_actor*) {}},
        {"walking at a script's word", [](field_actor* a) { a->methods.actor_walk_to(a, a->pixel_x, GROUND_Y + 20, 0); }},
        {"posed by a script (sub-state 0)", [](field_actor* a) { a->methods.actor_set_pose(a, 1, 2); }},
    };
    std::string picture;
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        for (field_actor* a : actors) phase.start(a);
        for (int32_t n = 0; n < 8; n++) {
            std::vector<int32_t> shadows = frame().shadows;
            for (field_actor* a : actors) ASSERT_EQ(a->task.state, 1);
            std::sort(shadows.begin(), shadows.end());
            EXPECT_EQ(shadows, with_shadow) << "frame " << n + 1 << ": the shadows the GPU drew, by x";
        }
        redraw_both_buffers();
        for (int32_t n = 0; n < 4; n++)
            for (int32_t top : {0, 256})
                EXPECT_EQ(beside_feet(actors[n], top), characters[n].shadow ? SHADOW_COLOUR : 0)
                    << characters[n].name << " in the buffer at line " << top;
        picture = std::string((const char*)gpu_vram, 1024 * 512 * 2);
    }
    EXPECT_TRUE(vram_picture_write(picture, 0, 0, 320, 240, make_scratch_dir() + "/shadows.ppm"));
}

TEST_F(FieldActorFrames, ACharacterTalkedToShowsTheImageOfItsNewFacing) {
    // The player below the character, facing up at it; the character faces left, showing the
    // image it keeps.
    field_actor* player = field_actor_put(owner, 0, 12, ACTOR_ID_PLAYER, 100, GROUND_Y + 16);
    player->facing = 4;
    field_actor* c = character(1, 90, 100, GROUND_Y, 2, HELD_FILE << 16 | HELD_TABLE);
    for (int32_t n = 0; n < 10; n++) frame();
    ASSERT_EQ(sheet_image(), 2);
    EXPECT_EQ(frame().bodies, std::vector<body>{size_of(2)});
    frame(PAD_CIRCLE);
    ASSERT_EQ(c->facing, 0) << "turned to the player";
    for (int32_t n = 0; n < 10; n++) {
        drawn d = frame();
        EXPECT_EQ(sheet_image(), 0) << "frame " << n + 1;
        EXPECT_EQ(d.bodies, std::vector<body>{size_of(0)}) << "frame " << n + 1;
    }
}

// A map piece with a sort depth stands in the map layer's sorted list with the actors: a
// depth above a character's feet draws it behind the character, one below them in front. The
// piece is an 8 x 8 square of one colour (texels of index 1 at the map's picture (320, 256),
// palette (0, 496)) half over the character's body, half beside it.
TEST_F(FieldActorFrames, ASortedPieceIsDrawnBehindOrInFrontOfACharacterByItsDepth) {
    enum : int32_t { PIECE_FILE = 0x503, PIECE_FRAME = 7, PIECE_SIDE = 8 };
    enum : uint16_t { PIECE_COLOUR = 0x03E0 };
    const sprite_part part = {0, 0, PIECE_SIDE, PIECE_SIDE, 0, 0, 0};
    battle_file_serve(PIECE_FILE, entry_file({sprite_bank_build({part}, {{PIECE_FRAME, 0, -1, {{0, 0, 0}}}})}));
    for (int32_t line = 0; line < PIECE_SIDE; line++)
        for (int32_t unit = 0; unit < PIECE_SIDE / 4; unit++) gpu_vram[(256 + line) * 1024 + 320 + unit] = 0x1111;
    gpu_vram[496 * 1024 + 1] = PIECE_COLOUR;
    field_actor* c = character(0, 90, 100, GROUND_Y, 2, HELD_FILE << 16 | HELD_TABLE);
    map_piece hidden{};
    hidden.type = 1;
    hidden.margin = 16;
    hidden.frame = PIECE_FRAME;
    std::vector<uint8_t> table = map_pieces_build({hidden});
    auto* piece = (map_piece*)table.data();
    field_place(owner, 1) = field_map_pieces_new(table.data(), PIECE_FILE << 16);
    for (int32_t n = 0; n < 10; n++) frame();
    redraw_both_buffers();
    // The character's body alone: its pixels other than the shadow's, near its feet.
    auto body_pixel = [](int32_t x, int32_t y) {
        const uint16_t v = gpu_vram[y * 1024 + x] & 0x7FFF;
        return v != 0 && v != SHADOW_COLOUR && v != PIECE_COLOUR;
    };
    int32_t left = 320, top = 240;
    for (int32_t y = GROUND_Y - 40; y <= GROUND_Y; y++)
        for (int32_t x = 100 - 20; x <= 100 + 20; x++)
            if (body_pixel(x, y)) left = std::min(left, x), top = std::min(top, y);
    ASSERT_LT(left, 320) << "the character's body is drawn";
    struct {
        const char* name;
        int16_t depth;
        bool in_front;
    } cases[] = {
        {"a depth above the feet: behind", (int16_t)(GROUND_Y - 1), false},
        {"a depth below the feet: in front", (int16_t)(GROUND_Y + 1), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        piece->visible = 1;
        piece->x = (int16_t)(left - PIECE_SIDE / 2);
        piece->y = (int16_t)top;
        piece->ot_entry = (uint8_t)c->draw_level;
        piece->depth = k.depth;
        redraw_both_buffers();
        for (int32_t buffer : {0, 256}) {
            int32_t piece_pixels = 0, body_pixels = 0;
            for (int32_t y = top; y < top + PIECE_SIDE; y++)
                for (int32_t x = left - PIECE_SIDE / 2; x < left + PIECE_SIDE / 2; x++) {
                    piece_pixels += (gpu_vram[(buffer + y) * 1024 + x] & 0x7FFF) == PIECE_COLOUR;
                    body_pixels += body_pixel(x, buffer + y);
                }
            EXPECT_EQ(piece_pixels == PIECE_SIDE * PIECE_SIDE, k.in_front) << "the buffer at line " << buffer;
            EXPECT_EQ(body_pixels > 0, !k.in_front) << "the buffer at line " << buffer;
            EXPECT_GT(piece_pixels, 0) << "the buffer at line " << buffer << ": the piece shows";
        }
        EXPECT_TRUE(gpu_vram_picture_write(0, 0, 320, 240,
                                           make_scratch_dir() + (k.in_front ? "/piece_in_front.ppm" : "/piece_behind.ppm")));
    }
}

// A stage script's sprite task: in state 2 it plays for a frame, then goes back to 1.
void sprite_plays(task_object* t, void*) {
    if (t->state == FIELD_SPRITE_TASK_ACTIVE) t->set_state(t, 1);
}

TEST_F(FieldActorFrames, AnActorCarriedByTheTransportShowsEachFacingOfItsSpin) {
    field_actor* a = field_actor_put(owner, 0, 12, ACTOR_ID_PLAYER, 100, GROUND_Y);
    a->anim_entry = HELD_FILE << 16 | HELD_TABLE;
    // The sprite task's point (its x + 20, y + 13) is where the actor stands: no walk.
    task_object* sprite = task_create_registered(sprite_plays, sizeof(task_object), 0, FIELD_SPRITE_TASK_CLASS);
    sprite->kind = 80;
    sprite->id = GROUND_Y - 13;
    sprite->set_state(sprite, 1);
    field_place(owner, 1) = sprite;
    const uint16_t record[7] = {0, 200, GROUND_Y, 0, 0, 0, 0};
    a->methods.actor_record_move(a, record);
    std::set<int32_t> images;
    int32_t facing = a->facing, glide_frames = 0;
    for (int32_t n = 0; n < 60; n++) {
        drawn d = frame();
        auto* t = (field_transport*)field_place(&a->task, FIELD_TRANSPORT_PLACE);
        if (!t || t->task.substate != 2 || t->task.counter == 0) { // not gliding yet
            facing = a->facing;
            continue;
        }
        // The frame's animation step takes the facing the transport left the frame before.
        if (glide_frames++ > 0) {
            EXPECT_EQ(sheet_image(), held_image(facing)) << "frame " << n + 1 << ", facing " << facing;
            EXPECT_EQ(d.bodies, std::vector<body>{size_of(held_image(facing))}) << "frame " << n + 1;
            images.insert(sheet_image());
        }
        EXPECT_TRUE(d.shadows.empty()) << "frame " << n + 1 << ": no shadow while it glides";
        facing = a->facing;
    }
    EXPECT_GT(glide_frames, 40);
    EXPECT_EQ(images, (std::set<int32_t>{0, 1, 2, 3, 4})) << "every image of the spin shown";
}

// Map 0x25F's event sends object 814 (the moving pieces) code 835: the player, held standing by
// the event, is drawn without its shadow; the shadow is back once the player's state machine sets
// it again, when the event walks it (walking is entered) or poses it (a pose sets it each frame).
TEST_F(FieldActorFrames, AfterObject835ThePlayerStandsWithoutItsShadowUntilItWalksOrIsPosed) {
    enum : int16_t { KIND = 12, WAIT = 40 };
    const struct {
        const char* name;
        std::vector<int16_t> command; // after the wait
        int32_t substate;             // the player's, once the shadow is back
        const char* picture;
    } ways[] = {
        {"a scripted walk", {0x0102, KIND, 100, GROUND_Y + 60, 0}, ACTOR_WALK, "shadow_back_walking.ppm"},
        {"a script's pose", {0x0101, KIND, 1, 0}, ACTOR_NOTHING, "shadow_back_posed.ppm"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SetUp();
        field_main_running(5);
        field_script_objects[0] = {814, 0, (uint64_t)wstag680_spawn_actor, (uint64_t)wstag680_pieces_command};
        field_script_objects[1] = {};
        std::vector<int16_t> script = {0x0101, 814, 835, 0, 0x0300, WAIT};
        script.insert(script.end(), way.command.begin(), way.command.end());
        script.insert(script.end(), {0x0300, 0});
        const size_t at_wait = 4, at_end = script.size() - 2;
        const field_event_record events[] = {{412, 0, script.data(), 0, 0, nullptr, nullptr},
                                             {-1, 0, nullptr, 0, 0, nullptr, nullptr}};
        field_stage_info.events = events;
        field_actor* player = field_actor_put(owner, 0, KIND, ACTOR_ID_PLAYER, 100, GROUND_Y);
        player->anim_entry = HELD_FILE << 16 | HELD_TABLE;
        player->task.set_substate(&player->task, ACTOR_STAND); // as the field makes it
        // The player's shadow in both drawing buffers, drawn again, or nothing.
        auto expect_beside_feet = [&](uint16_t want, const char* when) {
            redraw_both_buffers();
            for (int32_t top : {0, 256}) EXPECT_EQ(beside_feet(player, top), want) << when << ", in the buffer at line " << top;
        };

        for (int32_t n = 0; n < 3; n++)
            EXPECT_EQ(frame().shadows, std::vector<int32_t>{100}) << "standing, frame " << n + 1;
        expect_beside_feet(SHADOW_COLOUR, "standing");
        field_place(owner, 1) = &field_event_new(412)->task;
        auto cursor = [&] {
            auto* ev = (field_event*)field_place(owner, 1);
            return ev && ev->cursor ? (size_t)(ev->cursor - script.data()) : 0;
        };
        for (int32_t n = 0; n < 5 && cursor() != at_wait; n++) frame();
        ASSERT_EQ(cursor(), at_wait) << "code 835 was sent";
        ASSERT_NE(heap_objects.heap_objects_find(814, -1, -1), nullptr) << "object 814 made";
        for (int32_t n = 0; n < 10; n++) {
            drawn d = frame();
            EXPECT_EQ(player->task.substate, ACTOR_STAND) << "frame " << n + 1;
            EXPECT_TRUE(d.shadows.empty()) << "frame " << n + 1 << " of the wait";
            EXPECT_EQ(d.bodies.size(), 1u) << "frame " << n + 1 << ": the player is drawn";
        }
        expect_beside_feet(0, "standing after code 835");
        ASSERT_EQ(cursor(), at_wait);
        EXPECT_TRUE(gpu_vram_picture_write(0, 0, 320, 240, make_scratch_dir() + "/shadow_after_835.ppm"));

        for (int32_t n = 0; n < WAIT && cursor() != at_end; n++) frame();
        // The player ran before the event in the frame that sent the command: the frames after it
        // show the shadow.
        ASSERT_EQ(cursor(), at_end) << "the walk or the pose was sent";
        for (int32_t n = 0; n < 10; n++) {
            drawn d = frame();
            EXPECT_EQ(player->task.substate, way.substate) << "frame " << n + 1;
            EXPECT_EQ(d.shadows, std::vector<int32_t>{player->pixel_x}) << "frame " << n + 1 << ": the shadow is back";
        }
        expect_beside_feet(SHADOW_COLOUR, "after the shadow came back");
        EXPECT_TRUE(gpu_vram_picture_write(0, 0, 320, 240, make_scratch_dir() + "/" + way.picture));
        TearDown();
    }
}

// What a frame showed of one actor: the image its body's size names, the body's top-left corner,
// whether a shadow was drawn; and the sounds requested in the frame.
struct look {
    int32_t image, x, y;
    bool shadow;
    std::vector<uint32_t> sounds;
    bool operator==(const look&) const = default;
};
void PrintTo(const look& l, std::ostream* out) {
    *out << "{image " << l.image << " at (" << l.x << ", " << l.y << ")" << (l.shadow ? " shadow" : "");
    for (uint32_t id : l.sounds) *out << std::hex << " sound 0x" << id << std::dec;
    *out << "}";
}

// The player's drop on screen, frame by frame, on a file whose animations 22 (the drop), 23 (its
// end) and 25 (the landing) show images 2, 3 and 5 for 4 ticks and end, 24 (the fall) image 4, 1
// (standing) image 0 and 5 (running) image 1 again and again (image n is 4 x (1 + n % 4) pixels
// wide and 8 + n lines high). Dropped 48 pixels facing down from (100, 120), the player is drawn
// 16 pixels left, still at 120 and without its shadow while the drop plays; with the drop's end it
// shows 23 and its shadow and from the next frame falls 3 pixels a frame, showing 24 once it has
// fallen more than 24 pixels; at the foot it shows 25 and the landing sound plays, once. Right
// held meanwhile moves nothing. Once the landing has played it stands under the pad again, and
// right runs it 4 pixels a frame over flat ground.
TEST_F(FieldActorFrames, ADroppedPlayerFallsLandsWithItsSoundAndRunsUnderThePadAgain) {
    enum : int32_t { DROP_FILE = 0x504, TABLE = 6, LISTS = 7, WALK_FILE = 0x505, WALK_SLOT = 3 };
    enum : int32_t { X = 100, Y = 120, DEPTH = 48, SPEED_PIXELS = 4 };
    enum : uint32_t { LANDING_SOUND = 0x8004593E, STEP_SOUND = 0x8004583C };
    std::vector<std::vector<uint8_t>> entries;
    for (int32_t n = 0; n < 6; n++) entries.push_back(tim_build(image_spec(n)));
    const struct {
        int16_t anim;
        int32_t image, end; // end: -1 after 4 ticks, 0 again and again
    } anims[] = {{1, 0, 0}, {5, 1, 0}, {22, 2, -1}, {23, 3, -1}, {24, 4, 0}, {25, 5, -1}};
    std::vector<actor_anim_record> records;
    for (int16_t k = 0; k < 6; k++) {
        const int16_t list = (int16_t)(LISTS + k);
        records.push_back({anims[k].anim, {list, list, list, list, list}});
    }
    entries.push_back(actor_anim_table(records));
    for (const auto& a : anims) entries.push_back(actor_anim_frames({{4, a.image, 0, 0}, {a.end, 0, 0, 0}}));
    battle_file_serve(DROP_FILE, entry_file(entries));
    // Flat ground (attribute 1) over 512 x 256 pixels.
    battle_file_serve(WALK_FILE, entry_file({{0}, map_data_entry_build(4, 2, std::vector<uint8_t>((size_t)512 * 256, 1))}));
    field_map_data[WALK_SLOT] = WALK_FILE << 16 | 1;
    gamestate_data.walk_slot = WALK_SLOT;
    records_60hz = 1;
    sound_recorder_install();
    field_actor* player = field_actor_put(owner, 0, 12, ACTOR_ID_PLAYER, X, Y);
    player->anim_entry = DROP_FILE << 16 | TABLE;
    player->task.set_substate(&player->task, ACTOR_STAND); // as the field makes it

    auto frame_look = [&](uint16_t pad) {
        recorded_sounds().clear();
        const drawn d = frame(pad);
        look l = {-1, -1, -1, !d.shadows.empty(), recorded_sounds()};
        if (d.bodies.size() != 1) return l;
        for (int32_t n = 0; n < 6; n++)
            if (d.bodies[0] == size_of(n)) l.image = n;
        l.x = d.corners[0][0];
        l.y = d.corners[0][1] % 256; // the second drawing buffer lies 256 lines below the first
        return l;
    };
    ASSERT_EQ(frame_look(0), (look{0, X, Y, true, {}})) << "standing";
    player->methods.actor_drop_move(player, 0, 0, DEPTH);
    std::vector<look> want, seen_looks;
    for (int32_t n = 0; n < 5; n++) want.push_back({2, X - 16, Y, false, {}}); // the drop, then its end read
    want.push_back({3, X - 16, Y, true, {}});
    for (int32_t fall = 3; fall < DEPTH; fall += 3) want.push_back({fall > 24 ? 4 : 3, X - 16, Y + fall, true, {}});
    want.push_back({5, X - 16, Y + DEPTH, true, {LANDING_SOUND}});
    for (int32_t n = 0; n < 5; n++) want.push_back({5, X - 16, Y + DEPTH, true, {}}); // the landing plays
    want.push_back({0, X - 16, Y + DEPTH, true, {}});                                 // standing
    // Right held up to the frame in which the landing has played.
    for (size_t n = 0; n < want.size(); n++) seen_looks.push_back(frame_look(n + 1 < want.size() ? PAD_RIGHT : 0));
    EXPECT_EQ(seen_looks, want);
    redraw_both_buffers();
    EXPECT_TRUE(gpu_vram_picture_write(0, 0, 320, 240, make_scratch_dir() + "/landed.ppm"));

    // Facing right, the body is drawn mirrored: its left edge its width left of its place.
    std::vector<look> running;
    for (int32_t n = 1; n <= 8; n++)
        running.push_back({1, X - 16 + SPEED_PIXELS * n - size_of(1).w, Y + DEPTH, true, {}});
    running[0].sounds = {STEP_SOUND}; // the running step on the first frame
    std::vector<look> ran;
    for (int32_t n = 0; n < 8; n++) ran.push_back(frame_look(PAD_RIGHT));
    EXPECT_EQ(ran, running) << "right runs the player again";
    EXPECT_EQ(field_stage_info.special_move, 0) << "the special move has ended";
}

}} // namespace
