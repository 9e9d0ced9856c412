// The card battle screen in the test process: its text windows and file loader, the picture
// upload, the methods' records and sounds, the card sprites' states, busy flags and drawing
// passes, the panels, banner, markers and background, and a whole table drawn by the software
// GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vsync.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

// Every frame id of both sheets is one 4-bit part of width id + 1 and height 4, so that a
// drawn packet's width names its frame.
enum : int32_t { SHEET_FRAMES = 100, PART_H = 4 };

// Frame f uses the single part f, which is f + 1 wide. Frame 16 therefore draws a packet 17 wide,
// and that width is what frame_at(16) searches for. SHEET_FRAMES may not exceed 256, because the
// frame stores f in a uint8_t.
std::vector<uint8_t> sheet_bank() {
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int32_t f = 0; f < SHEET_FRAMES; f++) {
        parts.push_back({0, (int16_t)(f % 8 * 8), (int16_t)(f + 1), PART_H, 0, 0, 0});
        frames.push_back({(uint8_t)f, 0, -1, {{(int16_t)f, 0, 0}}});
    }
    return sprite_bank_build(parts, frames);
}

// Entries that read their letter and number.
std::vector<std::string> numbered(char letter, int32_t count) {
    // The letter stands for the file and the number for the entry, so a window that reads M25
    // tells both which text file and which entry the screen chose.
    std::vector<std::string> entries;
    for (int32_t n = 0; n < count; n++) entries.push_back(letter + std::to_string(n));
    return entries;
}

// The loader hooks are plain function pointers, which cannot capture anything, so the recorded
// requests and the pending file live outside the tests. A test has to clear requests itself before
// it runs a loader.
std::vector<int32_t> requests;
void record_request(int32_t file) { requests.push_back(file); }
int32_t pending_file = -1; // the one file that cdload_pending still reports
int32_t report_pending(int32_t file) { return file == pending_file; }

// All five card data files, with the named cards' data bytes.
void card_files_serve(std::vector<std::pair<int32_t, card_data_bytes>> cards = {}) {
    // Adds card 64 of each file with zero bytes, so that all CARD_FILES files have a card named in
    // them even when the caller passes none. The list is taken by value, so the caller's own cards
    // stay as they were.
    for (int32_t k = 0; k < CARD_FILES; k++) cards.push_back({k * CARD_PICTURES_PER_FILE + 64, {}});
    card_data_serve(cards);
}

// The fixture makes a graphics layer, serves the sheet and text files, creates the screen and runs
// its first step. A test then arms something through the screen's methods, advances it with step()
// or steps_until(), and reads either the screen's records or the packets linked into the layer.
class CardScreen : public ::testing::Test {
protected:
    void SetUp() override {
        card_power_on();
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x20000);
        const vram_rect rect = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&rect, 3, CARD_LAYER_KEY);
        // The packet position is noted before anything is drawn. step() goes back to it, so a test
        // can run hundreds of steps without filling the buffer.
        packets = gfx_module.gfx_packet_ptr();
        // The files have to be served before the screen is created and takes its first step, in
        // which it makes the text windows.
        battle_file_serve(CARD_SPRITE_FILE, sheet_file());
        // Language 0 goes with text files 43, 15, 29 and 22. Another language uses other file
        // numbers, as the loader test shows: language 2 adds 2 to each of them.
        records_language = 0;
        battle_file_serve(15, string_table(numbered('M', 70)));
        battle_file_serve(22, string_table(numbered('C', 70)));
        battle_file_serve(29, string_table(numbered('D', 70)));
        battle_file_serve(43, string_table({"N0", "N1", "N2", "N3", "N4"}));
        sound_recorder_install();
        gfx_module.frame_ticks = 1;
        screen = card_screen_create(slot_map);
        step(); // makes the text windows
        // Tests compare the complete list of sounds, so anything recorded during the setup is
        // dropped here.
        recorded_sounds().clear();
    }
    void TearDown() override { card_power_on(); }
    // File 605: the two sheets' pictures, then their frame tables.
    virtual std::vector<uint8_t> sheet_file() const {
        // SetUp asks for the sheet through this virtual method. The object is complete by then, so
        // a derived fixture's override is the one that is served; a call from the base constructor
        // would not reach it.
        std::vector<uint8_t> sheet = tim_build({0, true, 64, 64, 16, 3});
        std::vector<uint8_t> bank = sheet_bank();
        return entry_file({sheet, sheet, bank, bank});
    }

    void step(int32_t frames = 1) {
        for (int32_t i = 0; i < frames; i++) {
            // The table is cleared before the packet position goes back. The old packets are about
            // to be overwritten, and a table that still linked them would mix two frames.
            layer->clear_ot(layer);
            gfx_module.gfx_set_packet_ptr(packets);
            // One tick per step makes the step counts in the tests equal to ticks. It is set again
            // before each call, so an earlier change to it does not carry over.
            gfx_module.frame_ticks = 1;
            screen->task.main_fn(&screen->task, screen->task.work);
        }
    }
    // Steps until the predicate holds; → the steps taken, or -1 after limit steps.
    template <typename F> int32_t steps_until(F done, int32_t limit = 200) {
        // The predicate is tested after a step, never before the first one. A condition that
        // already holds therefore gives 1, not 0, and a count of 12 means that it first held after
        // the twelfth step.
        for (int32_t n = 1; n <= limit; n++) {
            step();
            if (done()) return n;
        }
        return -1;
    }
    std::vector<std::vector<uint32_t>> drawn(int32_t depth) const {
        return linked_packets(layer->ot_entry(layer, depth), layer->ot_current(layer), (uint32_t)layer->length);
    }
    // The (x, y) of the drawn packets of sheet frame f at a depth, in drawing order.
    std::vector<std::pair<int32_t, int32_t>> frame_at(int32_t f, int32_t depth = CARD_SCREEN_DEPTH) const {
        std::vector<std::pair<int32_t, int32_t>> at;
        // A match is a textured rectangle of free size: four words, command 0x64 with its two low
        // option bits masked off. Word 1 holds y above x and word 3 height above width, so frame
        // 16 has width 17 and height PART_H. The casts to int16_t keep positions left of or above
        // the screen negative.
        for (const auto& p : drawn(depth))
            if (p.size() == 4 && (p[0] >> 24 & 0xFC) == 0x64 && (p[3] & 0xFFFF) == (uint32_t)(f + 1) && (p[3] >> 16) == PART_H)
                at.push_back({(int16_t)(p[1] & 0xFFFF), (int16_t)(p[1] >> 16)});
        return at;
    }
    card_sprite& card(int32_t n) { return screen->cards[n]; }

    gfx_layer* layer = nullptr;
    uint8_t* packets = nullptr; // each step draws from the buffer's start
    int16_t slot_map[CARD_MATCH_SLOTS] = {};
    card_screen* screen = nullptr;
};

TEST_F(CardScreen, TheFirstStepMakesAHiddenCursorAndThirteenWindowsWithTheirLineCounts) {
    auto* cursor = card_screen_cursor(screen);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->visible, 0);
    // Windows are counted from 1. Most take one line; window 11, in which popup 4 shows a card's
    // description, is one of the two with three.
    for (int32_t w = 1; w < CARD_SCREEN_WINDOWS; w++) {
        message_window* window = card_screen_window(screen, w);
        ASSERT_NE(window, nullptr) << w;
        int32_t lines = w == 7 || w == 11 ? 3 : w == 12 ? 5 : w == 13 ? 2 : 1;
        EXPECT_EQ(window->lines, lines) << "window " << w;
    }
    EXPECT_EQ(screen->task.state, 1);
}

TEST_F(CardScreen, TheLoaderRequestsItsFilesInOrderAndIsReadyAfterTheFifthPictureFile) {
    // The order is two text files, the five picture files 2038 to 2042, then three more files. The
    // picture files are the same for both languages, and the other five numbers move by the
    // language: 43 becomes 45 and 106 becomes 108.
    struct {
        int32_t language;
        std::vector<int32_t> files;
    } cases[] = {
        {0, {43, 15, 2038, 2039, 2040, 2041, 2042, 29, 22, 106}},
        {2, {45, 17, 2038, 2039, 2040, 2041, 2042, 31, 24, 108}},
    };
    for (const auto& c : cases) {
        records_language = c.language;
        requests.clear();
        cdload_module.cdload_request = record_request;
        cdload_module.cdload_pending = report_pending;
        auto* loader = (card_load_task_record*)card_load_task_new();
        std::vector<int32_t> ready_after; // the requests made when the ready flag first shows
        // The limit of 100 steps turns a loader that never ends into a failed check instead of a
        // hang.
        for (int32_t n = 0; n < 100 && loader->task.state != TASK_STATE_END; n++) {
            // In two steps of three the latest request is reported as pending, and in the third it
            // is released. A loader that did not wait would still produce the list of files, but
            // the ready flag is checked against the requests made so far.
            pending_file = requests.empty() ? -1 : requests.back();
            if (n % 3 == 2) pending_file = -1; // each file reports pending for a step first
            loader->task.main_fn(&loader->task, nullptr);
            if (loader->ready && ready_after.empty()) ready_after = requests;
        }
        EXPECT_EQ(requests, c.files) << "language " << c.language;
        // Seven requests are files 43 and 15 and the five picture files. The flag must therefore
        // show before file 29 is asked for, not at the end of the whole load.
        EXPECT_EQ(ready_after.size(), 7u) << "ready once the fifth picture file is in";
        EXPECT_EQ(loader->task.state, TASK_STATE_END);
    }
}

TEST_F(CardScreen, PicturesOfAllSlotsLandByTheUploadRule) {
    card_files_serve({{41, {7, 2, 3, 16, 0, 9}}});
    int16_t deck0[CARD_DECK_CARDS], deck1[CARD_DECK_CARDS];
    // A deck holds card indices from 0, one less than the card number. Deck 0 fills slots 0 to 39
    // and deck 1 slots 40 to 79, so slot 79 holds 64 + 39 = 103.
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) {
        deck0[i] = (int16_t)i;       // card i + 1: record i of the first file
        deck1[i] = (int16_t)(64 + i); // record i of the second
    }
    memset(gpu_vram, 0, sizeof gpu_vram);
    EXPECT_EQ(screen->card_screen_upload_pictures(screen, slot_map, deck0, deck1), CARD_MATCH_SLOTS);
    // Both ends of each range are tried. From slot 89 on come the hundred fixed cards that
    // cardgame_8009D140 lists: slot 89 is its entry 0, number 60, and slot 188 its entry 99,
    // number 314.
    struct {
        int32_t slot, number;
    } cases[] = {{0, 0}, {9, 9}, {39, 39}, {40, 64}, {79, 103}, {80, 80}, {88, 315}, {89, 60}, {188, 314}};
    for (const auto& c : cases) {
        EXPECT_EQ(slot_map[c.slot], c.number) << "slot " << c.slot;
        auto seed = (uint8_t)(c.number % 64); // card number + 1 is record number % 64 of its file
        std::vector<uint16_t> pixels = tim_pixel_units({1, true, 16, 32, 256, seed});
        std::vector<uint16_t> palette = tim_palette_units({1, true, 16, 32, 256, seed});
        // Pictures fill columns of eight slots, 16 VRAM units wide and 32 lines high. Slot 9 lies
        // at x 320 + 16 = 336, y 256 + 32 = 288. Slot 188 starts at x 688 and ends before 704,
        // clear of the palettes, which have one line per slot from x 768.
        int32_t x = 320 + 16 * (c.slot / 8), y = 256 + 32 * (c.slot % 8);
        // The first and the last pixel together show that the picture has the right place and
        // size; a wrong width or height would move the last one.
        EXPECT_EQ(gpu_vram[y * GPU_VRAM_WIDTH + x], pixels[0]) << "slot " << c.slot << " image";
        EXPECT_EQ(gpu_vram[(y + 31) * GPU_VRAM_WIDTH + x + 15], pixels.back()) << "slot " << c.slot << " image end";
        EXPECT_EQ(gpu_vram[(256 + c.slot) * GPU_VRAM_WIDTH + 768 + 5], palette[5]) << "slot " << c.slot << " palette";
    }
    // Slot 3 is pointed at index 40, card 41, whose bytes were served above. Category 7 gives face
    // frame 7 - 1 = 6, bytes 1 and 2 give the two numbers, type 16 makes the card numbered, and
    // byte 5 arrives as value5.
    slot_map[3] = 40;
    EXPECT_EQ(screen->card_screen_card_code(screen, 3), 7) << "byte 0 of the slot's card data";
    screen->card_screen_set_card_picture(screen, 4, 3);
    EXPECT_EQ(card(4).face_frame, 6);
    EXPECT_EQ(card(4).left_number, 2);
    EXPECT_EQ(card(4).right_number, 3);
    EXPECT_EQ(card(4).value5, 9);
    EXPECT_EQ(card(4).numbered, 1);
    EXPECT_EQ(card(4).picture_slot, 3);
}

TEST_F(CardScreen, OpeningAndClosingRecordsTakeTheirFramesAndSounds) {
    // The rows share one screen and depend on their order: a close needs the open in the row above
    // it, and the title can be confirmed only once it is open. For the popup and the badge,
    // closing takes half the frames of opening.
    struct {
        const char* what;
        void (*arm)(card_screen*);
        int32_t frames;
        uint32_t sound; // 0: none
        int32_t (*state)(const card_screen*);
        int32_t end_state;
    } cases[] = {
        {"popup opens", [](card_screen* s) { s->card_screen_show_popup(s, 1, 1, 0, 10, 10); }, 12, 0x40019,
         [](const card_screen* s) -> int32_t { return s->popups[1].state; }, CARD_RECORD_OPEN},
        {"popup closes", [](card_screen* s) { s->card_screen_hide_popup(s, 1); }, 6, 0x4001A,
         [](const card_screen* s) -> int32_t { return s->popups[1].state; }, CARD_RECORD_IDLE},
        {"badge opens", [](card_screen* s) { s->card_screen_show_badge(s, 2, 1); }, 10, 0,
         [](const card_screen* s) -> int32_t { return s->badges[2].state; }, CARD_RECORD_OPEN},
        {"badge closes", [](card_screen* s) { s->card_screen_hide_badge(s, 2); }, 5, 0,
         [](const card_screen* s) -> int32_t { return s->badges[2].state; }, CARD_RECORD_IDLE},
        {"title opens", [](card_screen* s) { s->card_screen_show_title(s, 1); }, 12, 0x40019,
         [](const card_screen* s) -> int32_t { return s->title.state; }, CARD_RECORD_OPEN},
        {"title confirms and closes", [](card_screen* s) { s->card_screen_confirm_title(s); }, 11, 0x8004503C,
         [](const card_screen* s) -> int32_t { return s->title.state; }, CARD_RECORD_IDLE},
        {"label opens", [](card_screen* s) { s->card_screen_show_label(s, 1); }, 12, 0,
         [](const card_screen* s) -> int32_t { return s->panels[1].label_state; }, CARD_RECORD_OPEN},
    };
    for (const auto& c : cases) {
        recorded_sounds().clear();
        c.arm(screen);
        // The sound is checked before any step, so it must come from the arming call itself and
        // not from the animation that follows.
        EXPECT_EQ(recorded_sounds(), c.sound ? std::vector<uint32_t>{c.sound} : std::vector<uint32_t>{}) << c.what;
        EXPECT_EQ(steps_until([&] { return c.state(screen) == c.end_state; }), c.frames) << c.what;
    }
}

TEST_F(CardScreen, PanelValuesByKindAndTheHandOffsets) {
    // Kinds 0 to 6 go into the values array, while 7, 8 and 9 have fields of their own. The 70000
    // does not fit into 16 bits and the -3 needs a sign, so a field that is too narrow or unsigned
    // would fail here.
    struct {
        int32_t kind, value;
        int32_t (*read)(const card_panel&);
    } cases[] = {
        {0, 12, [](const card_panel& p) -> int32_t { return p.values[0]; }},
        {6, 99, [](const card_panel& p) -> int32_t { return p.values[6]; }},
        {7, 70000, [](const card_panel& p) -> int32_t { return p.value7; }},
        {8, 345, [](const card_panel& p) -> int32_t { return p.value8; }},
        {9, -3, [](const card_panel& p) -> int32_t { return p.value9; }},
    };
    for (const auto& c : cases) {
        screen->card_screen_set_panel_value(screen, 1, c.kind, c.value);
        EXPECT_EQ(c.read(screen->panels[1]), c.value) << "kind " << c.kind;
    }
    card_panel before = screen->panels[1];
    screen->card_screen_set_panel_value(screen, 1, 10, 5);
    screen->card_screen_set_panel_value(screen, 2, 0, 5); // no player 2: logged, nothing written
    EXPECT_EQ(memcmp(&before, &screen->panels[1], sizeof before), 0) << "kind 10 changes nothing";
    // Offsets are in 1/256 pixel. Up to six cards lie 41 px apart, and longer rows share 0xF600,
    // which is 246 px or 6 x 41. For seven cards 62976 / 7 is cut to 8996 before it is multiplied,
    // so card 6 lies at 6 x 8996 = 53976.
    struct {
        int32_t n, i, offset;
    } offsets[] = {{7, 1, 8996}, {7, 6, 6 * 8996}, {6, 1, 41 * 256}, {1, 0, 0}, {40, 39, 39 * (0xF600 / 40)}};
    for (const auto& o : offsets)
        EXPECT_EQ(screen->card_screen_hand_offset(screen, o.n, o.i), o.offset) << o.n << " cards, card " << o.i;
}

TEST_F(CardScreen, CardStatesRunTheirFramesAndEnd) {
    // The frames count up to the return to rest, including any state that follows on its own. A
    // flash takes 10 steps and then runs into an 11-step glow, so it rests after 21 and is
    // recognised by the glow it passes through.
    struct {
        const char* what;
        void (*arm)(card_screen*);
        int32_t frames;    // steps until the card rests again
        uint8_t via_state; // a state it passes through, or its own
    } cases[] = {
        {"turn", [](card_screen* s) { s->card_screen_flip_card(s, 3); }, 12, CARD_SPRITE_TURN},
        {"shake", [](card_screen* s) { s->card_screen_shake_card(s, 3); }, 12, CARD_SPRITE_SHAKE},
        {"wobble", [](card_screen* s) { s->card_screen_wobble_card(s, 3); }, 12, CARD_SPRITE_WOBBLE},
        {"flash, then glow", [](card_screen* s) { s->card_screen_flash_card(s, 3); }, 10 + 11, CARD_SPRITE_GLOW},
        {"hold", [](card_screen* s) { s->card_screen_hold_card(s, 3, 0); }, 36, CARD_SPRITE_HOLD},
        {"short hold", [](card_screen* s) { s->card_screen_hold_card(s, 3, 1); }, 28, CARD_SPRITE_SHORT_HOLD},
        {"glow", [](card_screen* s) { s->card_screen_glow_card(s, 3); }, 11, CARD_SPRITE_GLOW},
        {"move of 0 frames", [](card_screen* s) { s->card_screen_move_card(s, 3, 0, 0x1000, 0x2000); }, 1, CARD_SPRITE_MOVE},
        {"move of 8", [](card_screen* s) { s->card_screen_slide_card(s, 3, 8, 0x1000, 0x2000); }, 8, CARD_SPRITE_SLIDE},
    };
    for (const auto& c : cases) {
        // Each case starts again from the same place and at rest, so nothing is left over from the
        // animation before.
        screen->card_screen_init_card(screen, 3, 0x4000, 0x5000);
        c.arm(screen);
        // The state is looked at once before stepping, because a move of 0 frames is over after
        // its first step and steps_until would never see it.
        bool passed = card(3).state == c.via_state;
        int32_t n = steps_until([&] {
            passed |= card(3).state == c.via_state;
            return card(3).state == CARD_SPRITE_REST;
        });
        EXPECT_EQ(n, c.frames) << c.what;
        EXPECT_TRUE(passed) << c.what;
        // Whatever the animation was, a resting card is not busy, has no effect and is back at
        // full scale. An animation that ended without restoring these would leave the card
        // distorted or drawn out of order.
        EXPECT_EQ(card(3).busy, 0) << c.what;
        EXPECT_EQ(card(3).effect, 0) << c.what;
        EXPECT_EQ(card(3).scale_x, DRAW_SCALE_ONE) << c.what;
        EXPECT_EQ(card(3).scale_y, DRAW_SCALE_ONE) << c.what;
    }
    // Each case puts the card back to 0x4000, 0x5000 first, so these values come from the last row
    // alone. A row added after it has to end at the same target.
    EXPECT_EQ(card(3).x, 0x1000) << "the last move ends at its target";
    EXPECT_EQ(card(3).y, 0x2000);
}

TEST_F(CardScreen, ATurnSwapsTheFaceInItsSeventhStep) {
    screen->card_screen_init_card(screen, 0, 0, 0);
    screen->card_screen_flip_card(screen, 0);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x8004613E});
    std::vector<int32_t> faces, scales;
    for (int32_t n = 0; n < 12; n++) {
        step();
        faces.push_back(card(0).face);
        scales.push_back(card(0).scale_x);
    }
    // Index 5 is the sixth step, in which the card has no width and still has its old face. The
    // new face appears in the seventh, so the swap happens while nothing of the card can be seen.
    EXPECT_EQ(faces, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(scales[5], 0) << "edge-on at 6 of 12";
    EXPECT_EQ(scales[11], DRAW_SCALE_ONE);
}

TEST_F(CardScreen, ShakeAndWobbleOffsetsReadTheShakeTable) {
    // The table is filled with multiples of 3, so successive random values are 0, 3, 6 and so on,
    // and the shake entry picked in each step can be told in advance.
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) pad_random_table[i] = (uint16_t)(i * 3);
    // The index stands on the last value, so the next draw wraps round to entry 0 and the sequence
    // starts at random 0.
    pad_random.index = PAD_RANDOM_VALUES - 1;
    const int32_t start = 0x8000;
    screen->card_screen_init_card(screen, 1, start, start);
    screen->card_screen_shake_card(screen, 1);
    std::vector<int32_t> xs, ys;
    // Eleven steps are recorded, because the twelfth ends the shake and puts the card back on its
    // exact start, which is checked further down.
    for (int32_t n = 0; n < 11; n++) {
        step();
        xs.push_back(card(1).x - start);
        ys.push_back(card(1).y - start);
    }
    std::vector<int32_t> seen = xs;
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{-1024, -768, -512, -256, 256, 512, 768, 1024})) << "all eight entries";
    // The y offset takes one random value per step. With the table order seen in the wobble below,
    // entries 0, 3 and 6 are -1024, 1024 and -768, that is 4, 4 and 3 px.
    EXPECT_EQ(ys[0], card_shake_offsets[0]) << "random 0";
    EXPECT_EQ(ys[1], card_shake_offsets[3]) << "random 3";
    EXPECT_EQ(ys[2], card_shake_offsets[6]) << "random 6";
    step();
    EXPECT_EQ(card(1).x, start);
    EXPECT_EQ(card(1).y, start);

    screen->card_screen_wobble_card(screen, 1);
    xs.clear();
    for (int32_t n = 0; n < 11; n++) {
        step();
        xs.push_back(card(1).x - start);
    }
    // Entries 5, 6, 7, then 0 on: the table read cyclically past its end.
    EXPECT_EQ(xs, (std::vector<int32_t>{768, -768, 256, -1024, 512, -512, 1024, -256, 768, -768, 256}));
}

TEST_F(CardScreen, APresentGrowsArcsAndComesBackTwoAndAHalfTimesSlower) {
    screen->card_screen_init_card(screen, 2, 100 << 8, 150 << 8);
    screen->card_screen_present_card(screen, 2, 10, 100 << 8, 50 << 8);
    // The lead-in takes 16 steps and adds 192 to the scale in each: 4096 + 16 x 192 = 7168, which
    // is 1.75 times 4096. The loop stops one short so that the last step can be checked by itself.
    for (int32_t n = 1; n < 16; n++) {
        step();
        EXPECT_EQ(card(2).scale_x, 4096 + 192 * n) << "lead-in step " << n;
    }
    // Cleared just before the sixteenth step, so the sound found after it belongs to the end of
    // the lead-in.
    recorded_sounds().clear();
    step();
    EXPECT_EQ(card(2).scale_x, 7168) << "1.75 at the end of the lead-in";
    // Bits 0 and 2 of highlight are both on while the card is on its way, and both are off again
    // once it turns back.
    EXPECT_EQ(card(2).highlight & 5, 5);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x8004603C});
    int32_t highest_lift = 0; // below the straight way
    std::vector<uint32_t> flags;
    for (int32_t n = 1; n <= 10; n++) {
        step();
        // The flags are stored before the break, because the step that leaves the present state is
        // the one that carries bit 1, and it must be in the list.
        flags.push_back(screen->busy_flags);
        if (card(2).state != CARD_SPRITE_PRESENT) break;
        // The straight way at step n, y growing downwards. At step 5 of 10 from 150 to 50 px it is
        // at 100 px, so with the 28 px dip the card is at 128 px there.
        int32_t straight = (50 << 8) - ((50 << 8) - (150 << 8)) * (10 - n) / 10;
        highest_lift = std::max(highest_lift, card(2).y - straight);
    }
    EXPECT_EQ(highest_lift, 28 << 8) << "a card that moves up dips by 28 px in the middle of its way";
    std::vector<uint32_t> want(9, CARD_BUSY_ANIMATING);
    want.push_back(CARD_BUSY_ANIMATING | CARD_BUSY_PRESENTED);
    EXPECT_EQ(flags, want) << "bit 1 only in the step in which the arc ends";
    EXPECT_EQ(card(2).state, CARD_SPRITE_MOVE);
    // The way back takes 10 x 2.5 = 25 steps as an ordinary move, aimed at the place where the
    // card stood before it was presented.
    EXPECT_EQ(card(2).duration, 25);
    EXPECT_EQ(card(2).target_y, 150 << 8) << "back where it came from";
    EXPECT_EQ(card(2).highlight & 5, 0);
    EXPECT_EQ(steps_until([&] { return card(2).state == CARD_SPRITE_REST; }), 25);
    // The busy flags are read one step after the move has ended, in a step during which no card
    // animates any more.
    step();
    EXPECT_EQ(screen->busy_flags, 0u) << "nothing animates";
}

TEST_F(CardScreen, APresentOfNoFramesEndsItsArcInItsFirstStep) {
    screen->card_screen_init_card(screen, 0, 0, 0);
    screen->card_screen_present_card(screen, 0, 0, 10 << 8, 10 << 8);
    // Sixteen steps of lead-in come first even when the arc has no frames. With a length of 0
    // there is nothing to divide the way by, so the seventeenth step must put the card on its
    // target and report bit 1 at once.
    step(16);
    step();
    EXPECT_EQ(card(0).state, CARD_SPRITE_MOVE);
    EXPECT_EQ(card(0).x, 10 << 8);
    EXPECT_EQ(screen->busy_flags, CARD_BUSY_ANIMATING | CARD_BUSY_PRESENTED);
}

TEST_F(CardScreen, DealRowSpacesLongRowsAndResetsTheRecordsWithoutFrames) {
    // Eight cards are given leftovers but only seven are dealt. The first seven show that dealing
    // clears them, and the eighth that it stops at the end of the row.
    for (int32_t i = 0; i < 8; i++) {
        card(i).effect = 3;
        card(i).highlight = 2;
        card(i).icons[1] = 1;
    }
    // With 0 frames the cards are put in place directly, with no sound. Seven cards exceed the six
    // that fit at full distance, so they lie 0xF600 / 7 = 8996 apart.
    screen->card_screen_deal_row(screen, 0, 7, 10 << 8, 20 << 8);
    EXPECT_TRUE(recorded_sounds().empty());
    for (int32_t i = 0; i < 7; i++) {
        EXPECT_EQ(card(i).x, (10 << 8) + i * (0xF600 / 7)) << i;
        EXPECT_EQ(card(i).y, 20 << 8);
        EXPECT_EQ(card(i).state, CARD_SPRITE_REST);
        EXPECT_EQ(card(i).face, CARD_FACE_UP);
        EXPECT_EQ(card(i).index, i);
        EXPECT_EQ(card(i).effect + card(i).highlight + card(i).icons[1], 0) << "cleared";
    }
    EXPECT_EQ(card(7).effect, 3) << "past the row untouched";
    screen->card_screen_deal_row(screen, 5, 3, 0, 0);
    // A deal over time plays one sound per card. Three cards get the full distance of 41 px, so
    // card 2 goes to 2 x 0x2900, and it sets out from where the first deal left it.
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(3, 0x8004603C));
    EXPECT_EQ(card(2).target_x, 2 * 0x2900);
    EXPECT_EQ(card(2).start_x, (10 << 8) + 2 * (0xF600 / 7));
    EXPECT_EQ(steps_until([&] { return card(0).state == CARD_SPRITE_REST; }), 5);
}

// The console's own routines beside the methods: a new scale alone (flag 1) or with a zoom in
// place, a new target place that keeps the card's state, and the hundred fixed card numbers.
TEST_F(CardScreen, ARetargetKeepsTheStateAndAScaleAloneStartsNoZoom) {
    screen->card_screen_init_card(screen, 3, 40 << 8, 60 << 8);
    // With flag 1 the start and target scales are stored, but the card stays at rest and is not
    // busy, so no zoom begins.
    cardgame_8009C898(screen, 3, 7, 2048, 1024, 1);
    EXPECT_EQ(card(3).state, CARD_SPRITE_REST) << "a scale alone";
    EXPECT_EQ(card(3).target_scale_x, 2048);
    EXPECT_EQ(card(3).start_scale_x, DRAW_SCALE_ONE);
    EXPECT_EQ(card(3).busy, 0);
    // With flag 0 the same call starts a move whose target is the card's own place, so over its 7
    // frames only the scale changes.
    cardgame_8009C898(screen, 3, 7, 4096, 4096, 0);
    EXPECT_EQ(card(3).state, CARD_SPRITE_MOVE) << "a zoom";
    EXPECT_EQ(card(3).remaining, 7);
    EXPECT_EQ(card(3).target_x, 40 << 8) << "in place";
    EXPECT_EQ(card(3).busy, 1);
    screen->card_screen_init_card(screen, 4, 10 << 8, 20 << 8);
    // The new target and length are stored, and the way starts from the card's present place, but
    // the state is not touched: a card at rest stays at rest.
    cardgame_8009C960(screen, 4, 9, 30 << 8, 50 << 8);
    EXPECT_EQ(card(4).state, CARD_SPRITE_REST) << "the state stays";
    EXPECT_EQ(card(4).remaining, 9);
    EXPECT_EQ(card(4).duration, 9);
    EXPECT_EQ(card(4).target_x, 30 << 8);
    EXPECT_EQ(card(4).start_y, 20 << 8);
    // Entries 0, 1 and 99 lie inside the list, and 100 and -1 just outside it at either end; both
    // of those give 0.
    const struct {
        int32_t i, number;
    } fixed[] = {{0, 60}, {1, 61}, {99, 314}, {100, 0}, {-1, 0}};
    for (const auto& f : fixed) EXPECT_EQ(cardgame_8009D140(f.i), f.number) << f.i;
}

TEST_F(CardScreen, ScaleZeroDrawsNothingAndBusyCardsAreDrawnFirst) {
    screen->card_screen_init_card(screen, 5, 40 << 8, 60 << 8);
    screen->card_screen_init_card(screen, 30, 140 << 8, 60 << 8);
    card(5).face = card(30).face = CARD_FACE_BACK; // sheet A frame 16
    step();
    // Linked at the entry's head: the first submitted is drawn last, in front.
    auto backs = frame_at(16);
    ASSERT_EQ(backs.size(), 2u);
    EXPECT_EQ(backs[0].first, 40) << "card 5 submitted after card 30";
    // Cards are submitted in two rounds, the busy ones first. What is submitted first ends up in
    // front, so a moving card passes over the resting ones whatever its index.
    card(5).busy = 1;
    step();
    backs = frame_at(16);
    ASSERT_EQ(backs.size(), 2u);
    EXPECT_EQ(backs[0].first, 140) << "the busy card 5 goes first, in front";
    // A scale of 0 on either axis is enough to leave the card out, as for a turning card seen
    // edge-on. The one packet left is card 30.
    struct {
        int16_t sx, sy;
    } zero[] = {{0, 4096}, {4096, 0}};
    for (const auto& z : zero) {
        card(5).scale_x = z.sx;
        card(5).scale_y = z.sy;
        step();
        EXPECT_EQ(frame_at(16).size(), 1u) << z.sx << " x " << z.sy;
    }
}

TEST_F(CardScreen, PanelsSlideToTheirPlaces) {
    // The cases run on from one another: the panels come in, go out, then player 0 alone comes in
    // and goes out. A panel travels 100 px each way, and a single panel takes half the frames of
    // the pair. The number and the tab move only with the pair.
    struct {
        const char* what;
        void (*arm)(card_screen*);
        int32_t frames;
        int16_t y0, y1, number_x, tab_x, tab_y0;
        int16_t done0; // in the step after the slide
    } cases[] = {
        {"both in", [](card_screen* s) { s->card_screen_panels_in(s); }, 20, 141, 0, 288, 275, 189, CARD_PANEL_ENTERED},
        {"both out", [](card_screen* s) { s->card_screen_panels_out(s); }, 10, 241, -100, 327, 314, 314, CARD_PANEL_LEFT},
        {"player 0 in", [](card_screen* s) { s->card_screen_panel_in(s, 0); }, 10, 141, -100, 327, 314, 314, CARD_PANEL_ENTERED},
        {"player 0 out", [](card_screen* s) { s->card_screen_panel_out(s, 0); }, 5, 241, -100, 327, 314, 314, CARD_PANEL_LEFT},
    };
    screen->card_screen_panels_reset(screen);
    for (const auto& c : cases) {
        c.arm(screen);
        EXPECT_EQ(steps_until([&] { return screen->panels[0].state == CARD_PANEL_IDLE || screen->panels[0].state == CARD_PANEL_AT_REST; }),
                  c.frames)
            << c.what;
        EXPECT_EQ(screen->panels[0].y, c.y0) << c.what;
        EXPECT_EQ(screen->panels[1].y, c.y1) << c.what;
        EXPECT_EQ(screen->panels[0].number_x, c.number_x) << c.what;
        EXPECT_EQ(screen->panels[0].tab_x, c.tab_x) << c.what;
        EXPECT_EQ(screen->panels[0].tab_y, c.tab_y0) << c.what;
        EXPECT_EQ(screen->panels[0].done, c.done0) << c.what;
        step();
        // The mark that a panel has left lasts for a single step and then falls back to 0, while
        // the mark that it has entered stays. Code that waits for a panel to leave has to look in
        // each step.
        EXPECT_EQ(screen->panels[0].done, c.done0 == CARD_PANEL_LEFT ? 0 : c.done0) << c.what << ": one step later";
    }
}

TEST_F(CardScreen, TheScreenPositionMovesThePanelBodiesTowardsTheMiddle) {
    screen->card_screen_panels_reset(screen);
    screen->card_screen_panels_in(screen);
    // Twenty steps is the length of the slide, so both bodies stand at their final places before
    // the screen position is varied.
    step(20);
    for (int32_t pos : {0, 1}) {
        main_screen_pos = pos;
        step();
        // Body frames 14 (player 0) and 15 (player 1).
        ASSERT_EQ(frame_at(14).size(), 1u);
        ASSERT_EQ(frame_at(15).size(), 1u);
        // Position 1 adds 12 to player 0's drawn y, 141 to 153, and takes 12 from player 1's, 0 to
        // -12. The negative value can be compared because frame_at keeps the sign.
        EXPECT_EQ(frame_at(14)[0].second, 141 + 12 * pos) << "pos " << pos;
        EXPECT_EQ(frame_at(15)[0].second, 0 - 12 * pos) << "pos " << pos;
    }
    main_screen_pos = 0;
}

TEST_F(CardScreen, BannersShowTheirCursorTextsAndNumbers) {
    // Banner 62 puts these numbers into its windows, so they are set before it is shown. The
    // first, 5, picks a name by (5 + 1) / 2 = 3, and the second is written out as digits.
    screen->banner_numbers[0] = 5;
    screen->banner_numbers[1] = 77;
    message_cursor* cursor = card_screen_cursor(screen);
    screen->card_screen_show_banner(screen, 62, 0, 0, 1);
    step(12);
    ASSERT_EQ(screen->banner.state, CARD_RECORD_OPEN);
    EXPECT_EQ(cursor->visible, 0) << "style 0 has no cursor";
    message_window* number = card_screen_window(screen, 1);
    message_window* name = card_screen_window(screen, 2);
    EXPECT_STREQ((const char*)number->texts[0].data, "\x0B\x0B") << "the second banner number, 77 in the game's digit codes";
    EXPECT_STREQ((const char*)name->texts[0].data, "N3") << "message (5 + 1) / 2 of file 43";
    EXPECT_EQ(number->visible, 1);
    screen->card_screen_confirm_banner(screen);
    // Confirming does not close the banner at once. It runs for 11 steps, as the title does, and
    // only then are its text windows hidden.
    EXPECT_EQ(steps_until([&] { return screen->banner.state == CARD_RECORD_IDLE; }), 11) << "confirms, then closes";
    EXPECT_EQ(cursor->visible, 0);
    EXPECT_EQ(number->visible, 0);

    screen->card_screen_show_banner(screen, 19, 1, 1, 0);
    step(12);
    EXPECT_EQ(cursor->visible, 1) << "style 1 shows the cursor";
    EXPECT_EQ(cursor->y, 138 + 14 + 17);
}

TEST_F(CardScreen, EachPopupShowsItsMessageInItsWindowUntilItCloses) {
    // The letter in the text tells the source: M is file 15, C file 22 and D file 29. Texts start
    // 4 px in from the popup's corner, except for popup 0 and for message 60 in popup 5, which
    // start 24 px in.
    struct {
        int32_t popup, style, value, window;
        const char* text;
        int16_t x, y;
        const char* what;
    } cases[] = {
        {0, 0, 25, 8, "M25", 10 + 24, 30 + 4, "the list message"},
        {2, 1, 12, 10, "C12", 10 + 4, 30 + 4, "the card's name"},
        {3, 1, 38, 9, "M38", 10 + 4, 30 + 4, "the card's icon message"},
        {4, 2, 7, 11, "D7", 10 + 4, 30 + 4, "the card's description"},
        {5, 4, 36, 6, "M36", 10 + 4, 30 + 4, "the count"},
        {5, 4, 60, 6, "M60", 10 + 24, 30 + 4, "a message of popup 5"},
    };
    for (const auto& c : cases) {
        screen->card_screen_show_popup(screen, c.popup, c.style, c.value, 10, 30);
        // A popup needs twelve steps to open, as the test of the opening records shows. The
        // thirteenth is a step in the open state, after which its window is read.
        step(13);
        ASSERT_EQ(screen->popups[c.popup].state, CARD_RECORD_OPEN) << c.what;
        message_window* window = card_screen_window(screen, c.window);
        EXPECT_EQ(window->visible, 1) << c.what;
        EXPECT_STREQ((const char*)window->texts[0].data, c.text) << c.what;
        EXPECT_EQ(window->x, c.x) << c.what;
        EXPECT_EQ(window->y, c.y) << c.what;
        screen->card_screen_hide_popup(screen, c.popup);
        // A positive count means only that the popup closed within the 200 steps allowed; how long
        // closing takes is checked elsewhere.
        EXPECT_GT(steps_until([&] { return screen->popups[c.popup].state == CARD_RECORD_IDLE; }), 0) << c.what;
        EXPECT_EQ(window->visible, 0) << c.what << ": closing hides it";
    }
}

TEST_F(CardScreen, AMarkerMovedOverNoFramesArrivesInItsNextStep) {
    struct {
        int32_t frames, steps;
    } cases[] = {{0, 1}, {1, 1}, {6, 6}};
    for (const auto& c : cases) {
        // The marker is put back to 10, 20 for each case, so reaching 70, 80 is a real move each
        // time. Lengths 0 and 1 both arrive in one step.
        screen->card_screen_place_marker(screen, 11, 10, 20);
        screen->card_screen_move_marker(screen, 11, c.frames, 70, 80);
        EXPECT_EQ(steps_until([&] { return screen->markers[11].state == 1; }), c.steps) << c.frames << " frames";
        EXPECT_EQ(screen->markers[11].x, 70);
        EXPECT_EQ(screen->markers[11].y, 80);
    }
    screen->card_screen_place_marker(screen, 12, 0, 0); // past the twelve: logged, nothing written
    // No popup is shown in this test, so popup 0 must still be in state 0 after the refused call.
    EXPECT_EQ(screen->popups[0].state, 0);
}

TEST_F(CardScreen, TheBackgroundFadesInOverElevenLevelsAndDriftsEvery128Ticks) {
    std::vector<int32_t> levels;
    screen->fade_state = CARD_FADE_IN;
    // Eleven levels of four ticks make 44 steps. The limit of 48 leaves a little room, so a fade
    // that is too slow fails on its state or its count instead of running on.
    for (int32_t n = 0; n < 48 && screen->fade_state != CARD_FADE_FULL; n++) {
        step();
        levels.push_back(screen->fade_level);
    }
    EXPECT_EQ(screen->fade_state, CARD_FADE_FULL);
    EXPECT_EQ(levels.size(), 44u) << "a level every 4 ticks";
    EXPECT_EQ(levels.back(), 11);
    EXPECT_EQ(levels[3], 1);
    // The drift is clock % 128 / 2, the same for x and y: 127 gives 63, 128 starts again at 0, and
    // 130 gives 2 / 2 = 1.
    struct {
        uint32_t clock;
        int32_t at;
    } drift[] = {{0, 0}, {2, 1}, {127, 63}, {128, 0}, {130, 1}};
    for (const auto& d : drift) {
        // For clock 0 this wraps round to the largest uint32_t, which is well defined for an
        // unsigned value, and the step's tick brings it back to 0.
        screen->clock = d.clock - 1; // the step adds one tick
        step();
        auto bg = frame_at(0, CARD_BACKGROUND_DEPTH);
        ASSERT_EQ(bg.size(), 1u);
        EXPECT_EQ(bg[0], std::make_pair(d.at, d.at)) << "clock " << d.clock;
    }
}

TEST_F(CardScreen, ASyntheticTableDrawsTheSameFrameTwiceWithItsPictures) {
    int16_t deck[CARD_DECK_CARDS] = {};
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) deck[i] = (int16_t)(i % 2);
    // Builds the whole table from nothing and returns the hash and the number of primitives of one
    // drawn frame. Anything left over from the first run that reached the second would make the
    // two differ.
    auto table_frame = [&]() {
        card_power_on();
        SetUp();
        card_files_serve({{1, {1, 3, 4, 16}}, {2, {2}}});
        memset(gpu_vram, 0, sizeof gpu_vram);
        screen->card_screen_upload_pictures(screen, slot_map, deck, deck);
        screen->card_screen_panels_reset(screen);
        screen->card_screen_panels_in(screen);
        screen->card_screen_set_panel_value(screen, 0, 5, 12);
        screen->card_screen_set_marks(screen, 0x15);
        for (int32_t i = 0; i < 6; i++) {
            screen->card_screen_init_card(screen, i, (20 + 48 * i) << 8, 90 << 8);
            screen->card_screen_set_card_picture(screen, i, i);
        }
        card(2).face = CARD_FACE_BACK;
        card(4).highlight = 2;
        screen->card_screen_show_popup(screen, 1, 1, 0, 20, 30);
        screen->card_screen_show_banner(screen, 0, 0, 0, 2);
        screen->fade_state = CARD_FADE_FULL;
        // Twenty-five steps outlast the 20-step slide of the panels and the 12 steps in which the
        // popup and the banner open, so the frame shows everything settled.
        step(25);
        // The hash is taken once before drawing and thrown away, so the second taking covers this
        // frame's primitives alone.
        gpu_take_prim_hash(nullptr);
        uint32_t count = 0;
        layer->draw(layer);
        DrawSync(0);
        // make_pair takes count by reference and copies it after both arguments have been
        // evaluated, so the pair holds the number that the call has just written.
        return std::make_pair(gpu_take_prim_hash(&count), count);
    };
    auto first = table_frame();
    const std::string path = make_scratch_dir() + "/card_table.ppm";
    // The picture has to be written before the second table is built, because that clears VRAM.
    ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0);
    auto second = table_frame();
    EXPECT_GT(first.second, 40u) << "picture: " << path;
    EXPECT_EQ(first, second) << "picture: " << path;
    for (int32_t k : {0, 1, 45, 80}) {
        // Deck slots alternate between indices 0 and 1, so slot 45, entry 5 of the second deck,
        // holds 1. Slot 80 lies past the decks and holds number 80, whose picture has seed 80 % 64
        // = 16.
        int32_t number = k < 80 ? k % 2 : 80;
        std::vector<uint16_t> pixels = tim_pixel_units({1, true, 16, 32, 256, (uint8_t)(number % 64)});
        EXPECT_EQ(gpu_vram[(256 + 32 * (k % 8) + 7) * GPU_VRAM_WIDTH + 320 + 16 * (k / 8) + 3], pixels[7 * 16 + 3]) << "slot " << k;
    }
}

// The same screen with sheets in which a frame is a square of one colour, set by sheet, frame and
// palette. A single pixel of the drawn picture then tells which frame was drawn there and in which
// palette.
class CardSprites : public CardScreen {
protected:
    std::vector<uint8_t> sheet_file() const override { return card_flat_sheet_file(); }
    uint16_t pixel(int32_t x, int32_t y) const { return card_drawn_pixel(x, y); }
};

TEST_F(CardSprites, EveryLayerOfACardIsDrawnAtItsPlaceAndScaledAboutTheCardsPivot) {
    enum : int32_t { CARD_X = 100, CARD_Y = 80, BACK_X = 200, PICTURE_SEED = 5 };
    // Card number 6 (record 5 of the first file, its picture seeded 5): category 5, numbers 37
    // and 5, numbered.
    card_files_serve({{6, {5, 37, 5, 16}}});
    int16_t deck[CARD_DECK_CARDS];
    // Both decks consist of index 5, so whichever slot a card is given from them, it shows card 6.
    for (int16_t& n : deck) n = 5;
    struct {
        const char* what;
        int16_t sx, sy;
    } cases[] = {
        {"at rest", 4096, 4096},
        {"a strike's jump at 1.75", 7168, 7168},
        {"turned half over", 2048, 4096},
        {"stretched tall", 4096, 6144},
    };
    for (const auto& c : cases) {
        // Uploads and drawing share VRAM, so each case clears it and then loads the sheets and the
        // pictures again; otherwise pixels of the last case could pass for this one's.
        memset(gpu_vram, 0, sizeof gpu_vram);
        card_upload_sheet(0, CARD_SHEET_A_X);
        card_upload_sheet(1, CARD_SHEET_B_X);
        screen->card_screen_upload_pictures(screen, slot_map, deck, deck);
        screen->card_screen_panels_reset(screen); // the panels wait off the screen
        screen->card_screen_init_card(screen, 0, CARD_X << 8, CARD_Y << 8);
        screen->card_screen_set_card_picture(screen, 0, 0);
        card_sprite& face = card(0);
        face.highlight = 2; // the steady outline, palette 4
        face.icons[0] = face.icons[1] = face.icons[2] = 1;
        face.overlay = 1;
        face.effect = 1;
        face.mark = 1;
        screen->card_screen_glow_card(screen, 0);
        face.scale_x = c.sx;
        face.scale_y = c.sy;
        screen->card_screen_init_card(screen, 1, BACK_X << 8, CARD_Y << 8);
        card(1).face = CARD_FACE_BACK;
        card(1).scale_x = c.sx;
        card(1).scale_y = c.sy;
        step();
        layer->draw(layer);
        DrawSync(0);
        const std::string path = make_scratch_dir() + "/card_layers.ppm";
        ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0);

        // The pixel at the middle of a w x h square at (dx, dy) of a card at (x0, y0), scaled
        // about the card's pivot (x0 + 20, y0 + 23).
        auto at = [&](int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t w = 6, int32_t h = 6) {
            // At scale 1.75 the square at dx 34 of the card at x 100 has its middle at 137, 17
            // right of the pivot at 120. Scaled, that is 29.75, so the pixel at x 149 is read. The
            // middle keeps the rounding away from the edges.
            const double px = x0 + 20, py = y0 + 23;
            const double mx = px + (x0 + dx + w / 2.0 - px) * c.sx / 4096.0;
            const double my = py + (y0 + dy + h / 2.0 - py) * c.sy / 4096.0;
            return pixel((int32_t)mx, (int32_t)my);
        };
        // The clock is read after the step, since the step's own tick decided which of the four
        // frames was drawn. The frame changes every four ticks.
        const int32_t effect_frame = 40 + (int32_t)((screen->clock >> 2) & 3);
        // Category 5 gives face frame 4, and the mark adds 60. Digits are sheet B frames 20 plus
        // the digit, so 37 is frames 23 and 27. A colour of 0 means that nothing was drawn there,
        // which is how the missing leading zero of the right number is checked.
        const struct {
            const char* layer;
            int32_t dx, dy, w;
            uint16_t colour;
        } layers[] = {
            {"steady outline, sheet B frame 8 in palette 4", 34, 0, 6, card_square_colour(1, 8, 4)},
            {"effect 1, sheet B frames 40 to 43 by the clock", 34, 8, 6, card_square_colour(1, effect_frame)},
            {"mark, sheet B frame 10", 34, 16, 6, card_square_colour(1, 10)},
            {"glow, sheet B frame 9 in palette 0 after one tick", 34, 24, 6, card_square_colour(1, 9)},
            {"marked face, sheet A frame 4 + 60", 34, 40, 6, card_square_colour(0, 64)},
            {"overlay 1, sheet A frame 52 at (3, 2)", 3, 2, 6, card_square_colour(0, 52)},
            {"icon A, sheet A frame 55 at (3, 21)", 3, 21, 6, card_square_colour(0, 55)},
            {"icon B, sheet A frame 56 at (11, 21)", 11, 21, 6, card_square_colour(0, 56)},
            {"icon C, sheet A frame 57 at (19, 21)", 19, 21, 6, card_square_colour(0, 57)},
            {"left number's 3 at (4, 33)", 4, 33, 6, card_square_colour(1, 23)},
            {"left number's 7 at (11, 33)", 11, 33, 6, card_square_colour(1, 27)},
            {"divider, sheet B frame 31 at (18, 33)", 18, 33, 4, card_square_colour(1, 31)},
            {"right number's tens 0 left out at (23, 33)", 23, 33, 6, 0},
            {"right number's 5 at (30, 33)", 30, 33, 6, card_square_colour(1, 25)},
        };
        for (const auto& l : layers)
            EXPECT_EQ(at(CARD_X, CARD_Y, l.dx, l.dy, l.w), l.colour) << c.what << ": " << l.layer << "; picture: " << path;
        // The picture lies behind the rest: a pixel of its palette right of the icons.
        EXPECT_EQ((at(CARD_X, CARD_Y, 24, 9) & 0x7FFF) >> 8, PICTURE_SEED) << c.what << ": the picture; picture: " << path;
        // The second card shows its back, which must scale about its own pivot in the same way as
        // the layered face.
        EXPECT_EQ(at(BACK_X, CARD_Y, 34, 40), card_square_colour(0, 16)) << c.what << ": the back, sheet A frame 16";
    }
}

TEST_F(CardSprites, TheOutlineAndTheEffectTakeTheirFramesAndPalettesFromTheirFields) {
    enum : int32_t { CARD_X = 60, CARD_Y = 40 };
    card_files_serve({{6, {5, 37, 5, 16}}});
    int16_t deck[CARD_DECK_CARDS];
    for (int16_t& n : deck) n = 5;
    // The outline's palette goes up and down again, one place every four ticks. Clocks 0, 8 and 12
    // are cycle places 0, 2 and 3, so the blinking outline is expected in rows 0, 2 and 3 and the
    // second colour set in rows 5, 7 and 8.
    const uint8_t cycle[6] = {0, 1, 2, 3, 2, 1};
    // A row sets either the outline or the effect and leaves the other at 0, so the square checked
    // belongs to one layer. The effect rows expect their first frame at all three clocks, one step
    // after the effect is set.
    struct {
        const char* what;
        uint8_t highlight, effect;
        int32_t dy; // of the square checked: 0 the outline, 8 the effect
        int32_t frame;
        int32_t (*row)(int32_t cycle_row); // the palette row by the clock's cycle row
    } cases[] = {
        {"the blinking outline cycles its palette", 1, 0, 0, 8, [](int32_t c) { return c; }},
        {"the outline in the second colour set", 4, 0, 0, 8, [](int32_t c) { return 5 + c; }},
        {"effect 2 starts at sheet B frame 44", 0, 2, 8, 44, [](int32_t) { return 0; }},
        {"effect 3 starts at sheet B frame 60", 0, 3, 8, 60, [](int32_t) { return 0; }},
        {"effect 4 starts at sheet B frame 70", 0, 4, 8, 70, [](int32_t) { return 0; }},
    };
    for (const auto& c : cases) {
        for (uint32_t clock : {0u, 8u, 12u}) {
            memset(gpu_vram, 0, sizeof gpu_vram);
            card_upload_sheet(0, CARD_SHEET_A_X);
            card_upload_sheet(1, CARD_SHEET_B_X);
            screen->card_screen_upload_pictures(screen, slot_map, deck, deck);
            screen->card_screen_panels_reset(screen);
            screen->card_screen_init_card(screen, 0, CARD_X << 8, CARD_Y << 8);
            screen->card_screen_set_card_picture(screen, 0, 0);
            card(0).highlight = c.highlight;
            card(0).effect = c.effect;
            // As in the background test, clock 0 wraps round here and is brought back by the
            // step's tick.
            screen->clock = clock - 1; // the step adds one tick
            step();
            layer->draw(layer);
            DrawSync(0);
            const int32_t row = c.row(cycle[screen->clock / 4 % 6]);
            // The squares are 6 px wide and start at x 34 of the card, so 34 + 3 = 37 and dy + 3
            // is the middle. At full scale no correction for the pivot is needed.
            EXPECT_EQ(pixel(CARD_X + 37, CARD_Y + c.dy + 3), card_square_colour(1, c.frame, row))
                << c.what << " at clock " << screen->clock;
        }
    }
}

}} // namespace
