// The memory-card screen through the screen harness on synthetic files and card images held
// in memory: making the save file and saving a slot on a real card (the card library's write
// log), loading it back, the global-save record, the error messages of every card step with
// scripted card results, damaged data, the failed writes, the title cut to the header, the
// screen's ways out, and the slot list drawn from what a card holds. Then saves on card files:
// one replacement of the file per save, the old card or the new one on disk at every moment of
// a save over a slot, and cards that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/overlay_functions.h"
#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "runtime/core/log.h"
#include "runtime/memcard/card_fs.h"
#include "runtime/memcard/card_image.h"
#include "runtime/psyq/libmcrd.h"
#include "runtime/psyq/psyq_trace.h"
#include "src/main/gamestate.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/stage.h"
#include "src/stgmcard/save_file.h"
#include "src/stgmcard/save_slot_windows.h"
#include "src/stgmcard/stgmcard_80082DC8.h"
#include "support/card_writes.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

constexpr int32_t LANGUAGE = 2;
enum : int32_t { RETURN_MAP = 0x0201, FIELD_MAP = 0x0203, SAVE_POINT_MAP = 0x0C05, CONTINUE_MAP = 0x0C00 };
// With a language other than 0 the game's pads turn the host's cross into circle (confirm)
// and triangle into cross (back).
enum : uint16_t { CONFIRM = PAD_CROSS, BACK = PAD_TRIANGLE, UP = PAD_UP, DOWN = PAD_DOWN, LEFT = PAD_LEFT, RIGHT = PAD_RIGHT };

const char* const file_name = "BESLES-09284QLMV-EUR";

std::string text_of(const message_window* w) {
    const message_text& t = w->texts[0];
    return w->visible && t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}
std::string entry(const char* kind, int32_t k) { return kind + std::to_string(k); }

// The steps whose card results a test scripts.
enum card_step { ACCEPT, DIRECTORY, READ_BLOCK, WRITE_SLOT, WRITE_BLOCK, READ_SLOT, FORMAT, CREATE, HEADER, ICON, EXIST };
const char* const step_names[] = {"accept",     "directory", "read block", "write slot", "write block", "read slot",
                                  "format",     "create",    "header",     "icon",       "exist"};
std::map<card_step, int32_t> scripted;
std::vector<std::string> card_calls;
memcard_funcs_record real_card;

int32_t card_answer(card_step step, const std::function<int32_t()>& real) {
    card_calls.push_back(step_names[step]);
    auto it = scripted.find(step);
    return it == scripted.end() ? real() : it->second;
}

card_step write_step(int32_t part) {
    if (part == 1) return WRITE_BLOCK;
    if (part >= 2 && part <= 4) return WRITE_SLOT;
    return part == 0 ? HEADER : ICON;
}

void script_card() {
    real_card = memcard_funcs;
    scripted.clear();
    card_calls.clear();
    memcard_funcs.memcard_accept = [](int32_t ch) { return card_answer(ACCEPT, [ch] { return real_card.memcard_accept(ch); }); };
    memcard_funcs.memcard_directory = [](int32_t ch) {
        return card_answer(DIRECTORY, [ch] { return real_card.memcard_directory(ch); });
    };
    memcard_funcs.memcard_format = [](int32_t ch) { return card_answer(FORMAT, [ch] { return real_card.memcard_format(ch); }); };
    memcard_funcs.memcard_create = [](int32_t ch) { return card_answer(CREATE, [ch] { return real_card.memcard_create(ch); }); };
    memcard_funcs.memcard_exist = [](int32_t ch) { return card_answer(EXIST, [ch] { return real_card.memcard_exist(ch); }); };
    memcard_funcs.memcard_read = [](int32_t ch, uint8_t* b, int32_t n, int32_t part) {
        return card_answer(part == 1 ? READ_BLOCK : READ_SLOT, [=] { return real_card.memcard_read(ch, b, n, part); });
    };
    memcard_funcs.memcard_write = [](int32_t ch, const uint8_t* b, int32_t n, int32_t part) {
        return card_answer(write_step(part), [=] { return real_card.memcard_write(ch, b, n, part); });
    };
}

// The screen's sprites: the panel (down to the screen's bottom, under the card icon), the
// backdrop's two, the card icon and the portraits.
screen_picture_set screen_set() {
    screen_picture_set set;
    set.frames = {{33, 250, 146}, {31, 200, 16}, {30, 48, 48}, {29, 24, 24}};
    for (uint8_t f = 40; f <= 47; f++) set.frames.push_back({f, 24, 24});
    return set;
}

std::vector<std::string> entries(const char* kind, int32_t n) {
    std::vector<std::string> e;
    for (int32_t k = 0; k < n; k++) e.push_back(entry(kind, k));
    return e;
}

// The overlay's tables, filled each time its stage loads (a load restores its initial data):
// two map areas and an icon of three frames with its palette.
int32_t icon_frames_wanted = SAVE_ICON_FRAMES;
void (*load_stage)();
void overlay_tables_fill() {
    save_map_area_table[0] = {11, 0, 0x0200};
    save_map_area_table[1] = {1, 0, FIELD_MAP};
    save_map_area_table[2] = {0, 0, 0};
    for (int32_t f = 0; f < SAVE_ICON_FRAMES; f++) memset(save_icon_frames.frames[f], 0x11 * (f + 1), SAVE_ICON_BYTES);
    for (int32_t i = 0; i < SAVE_PALETTE_BYTES; i++) save_icon_frames.palette[i] = (uint8_t)(0xC0 + i);
    save_icon_frame_count = icon_frames_wanted;
}

struct card_screen {
    screen_picture_set set = screen_set();
    std::vector<uint8_t> card;
    screen_harness h;

    // The screen on map, saving with a negative scene parameter, opened from the field map
    // (the menus' return map another); the card in slot 1 formatted or not; the title entry.
    card_screen(int32_t map, int32_t param, bool formatted = true, const std::string& title = entry("m", 39))
        : h(map) {
        records_language = LANGUAGE;
        gamestate_data.scene_param = param;
        gamestate_data.previous_map = FIELD_MAP;
        gamestate_data.return_map = RETURN_MAP;
        std::vector<std::string> messages = entries("m", 45);
        messages[39] = title;
        h.serve((int32_t)STGMCARD_MESSAGE_FILE + LANGUAGE, string_table(messages));
        h.serve((int32_t)STGMCARD_AREA_FILE + LANGUAGE, string_table(entries("a", 22)));
        h.serve((int32_t)STGMCARD_PLACE_FILE + LANGUAGE, string_table(entries("p", 70)));
        h.serve_pictures(STGMCARD_SPRITE_FILE, STGMCARD_IMAGE_FILE, set);
        h.serve(MESSAGE_GRAPHICS_FILE, entry_file({window_bank_build()}));
        icon_frames_wanted = SAVE_ICON_FRAMES;
        load_stage = overlay_module.overlay_load_stage;
        overlay_module.overlay_load_stage = [] {
            load_stage();
            overlay_tables_fill();
        };
        card.assign(CARD_IMAGE_SIZE, 0);
        if (formatted) cardfs_format_image(card.data());
        cardfs_attach_card(0, card.data(), nullptr);
        cardfs_attach_card(1, nullptr, nullptr);
        psyq_mcrd_reset();
        cardfs_set_present(0, 0); // the game has seen the card
        memcard_funcs.memcard_init();
        patches.global_save_active = 0;
        patches.gs_opened_from = 0;
        script_card();
    }
    ~card_screen() {
        cardfs_attach_card(0, nullptr, nullptr);
        psyq_mcrd_reset();
        patches.global_save_active = 0;
        patches.restore_map_state = 0;
    }

    save_screen_record* screen() const {
        task_object* scene = h.scene();
        return scene ? (save_screen_record*)screen_place(scene, 0) : nullptr;
    }
    save_panel_record* panel() const {
        save_screen_record* s = screen();
        return s ? (save_panel_record*)screen_place(&s->task, 0) : nullptr;
    }
    std::string window(int32_t n) const {
        save_panel_record* p = panel();
        return p ? text_of((message_window*)screen_place(&p->task, n)) : "";
    }
    // What the harness last saw the panel's window n show: its text and its inserts.
    screen_text seen(int32_t n) const {
        const screen_text* t = screen_last_text(h, &panel()->task, n);
        return t ? *t : screen_text{};
    }
    int32_t step() const { return panel() ? panel()->task.substate : -1; }
    // Frames until the panel's step is state; whether it got there.
    bool run_to(int32_t state, int32_t limit = 600) {
        for (int32_t n = 0; n < limit; n++) {
            if (panel() && panel()->task.state == 1 && step() == state) return true;
            h.frame();
        }
        return false;
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
    // From the card choice on card 1 to the slot choice.
    bool to_slot_choice() {
        if (!run_to(SAVE_STEP_CARD_CHOICE)) return false;
        press(CONFIRM);
        return run_to(SAVE_STEP_SLOT_CHOICE);
    }

    std::vector<uint8_t> file() const {
        std::vector<uint8_t> bytes(SAVE_FILE_BYTES);
        const int first = cardfs_find_file(card.data(), file_name);
        EXPECT_NE(first, 0) << "no save file";
        if (first) cardfs_rw(const_cast<uint8_t*>(card.data()), first, 0, bytes.data(), (int64_t)bytes.size(), false);
        return bytes;
    }
    void write_file(const std::vector<uint8_t>& bytes) {
        int first = cardfs_find_file(card.data(), file_name);
        if (!first) {
            ASSERT_EQ(cardfs_create_file(card.data(), file_name, SAVE_FILE_BLOCKS), MCRD_DONE);
            first = cardfs_find_file(card.data(), file_name);
        }
        ASSERT_EQ(cardfs_rw(card.data(), first, 0, const_cast<uint8_t*>(bytes.data()), (int64_t)bytes.size(), true), 0);
        // The card's saved state, as a save that ended leaves it.
        ASSERT_TRUE(cardfs_card_written(0));
        ASSERT_TRUE(cardfs_card_settled(0));
    }
};

// The card library's writes during what runs: (offset, bytes) of each command.
struct write_log {
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    std::string trace;
};
template <typename F>
write_log logged_writes(F run) {
    const int before = psyq_trace_switch;
    psyq_set_trace(1, stderr);
    testing::internal::CaptureStderr();
    run();
    write_log log;
    log.trace = testing::internal::GetCapturedStderr();
    psyq_set_trace(0, stderr);
    psyq_trace_switch = before;
    size_t at = 0;
    while ((at = log.trace.find("MemCardWriteFile", at)) != std::string::npos) {
        const size_t ofs = log.trace.find("ofs 0x", at);
        const size_t bytes = log.trace.find("bytes 0x", at);
        log.writes.push_back({(uint32_t)std::stoul(log.trace.substr(ofs + 6), nullptr, 16),
                              (uint32_t)std::stoul(log.trace.substr(bytes + 8), nullptr, 16)});
        at = bytes;
    }
    return log;
}

// Consecutive writes merged into runs of (offset, bytes).
std::vector<std::pair<uint32_t, uint32_t>> runs_of(const write_log& log) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const auto& [offset, bytes] : log.writes) {
        if (!runs.empty() && runs.back().first + runs.back().second == offset) runs.back().second += bytes;
        else runs.push_back({offset, bytes});
    }
    return runs;
}

// A game state worth saving: its name, money, time and a party of creatures 1 and 4.
void sample_game() {
    gamestate_record& g = gamestate_data;
    memcpy(g.name, "HERO", 5);
    g.money = 4321;
    g.hours = 3;
    g.minutes = 7;
    g.seconds = 9;
    g.party[0] = 1;
    g.party[1] = 4;
    g.party[2] = -1;
    g.creatures[1].code = 4;
    g.creatures[1].vexling.stats[0] = 12;
    g.creatures[4].code = 7;
    g.creatures[4].vexling.stats[0] = 30;
    for (int32_t i = 0x100; i < 0x600; i++) ((uint8_t*)&g)[i] = (uint8_t)(i * 13);
    // Owned counts above stay bytes; the creatures keep valid codes and items.
}

// The first differing byte of two game-state images, or -1.
int32_t first_difference(const uint8_t* a, const uint8_t* b) {
    for (int32_t i = 0; i < SAVE_SLOT_IMAGE_BYTES; i++)
        if (a[i] != b[i]) return i;
    return -1;
}

// A game-state image as it stands after the screen ran frames more frames: the play clock runs
// on in every screen, each frame's vsync adding 256 units to the play-time fraction (+0x48) at
// 60 Hz, the harness's rate; nothing else moves.
std::vector<uint8_t> clock_run(const uint8_t* image, size_t frames) {
    std::vector<uint8_t> later(image, image + SAVE_SLOT_IMAGE_BYTES);
    int32_t fraction;
    memcpy(&fraction, later.data() + 0x48, 4);
    fraction += (int32_t)(256 * frames);
    memcpy(later.data() + 0x48, &fraction, 4);
    return later;
}

class MemoryCardScreen : public ::testing::Test {};

TEST_F(MemoryCardScreen, TheScreensAddressesResolveWhileStgmcardIsCurrent) {
    card_screen s(CONTINUE_MAP, 0);
    s.h.frame();
    const overlay_function functions[] = {
        {0x80082DC8, fn(stgmcard_entry)}, {0x80087FDC, fn(stgmcard_slide_start)}, {0x8008801C, fn(slide_step)}};
    expect_overlay_functions("STGMCARD", functions);
}

TEST_F(MemoryCardScreen, MakingTheFileWritesTheHeaderTheIconsAndAFreshBlock) {
    card_screen s(SAVE_POINT_MAP, -1);
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << "a card without the file";
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 12)) << "no file";
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 26)) << "the create question";
    EXPECT_EQ(s.panel()->choice, 0) << "yes preselected";
    write_log log = logged_writes([&] {
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE));
    });
    EXPECT_EQ(runs_of(log), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 768}}))
        << "the header, three icon frames, then the block's 256 bytes\n" << log.trace;
    EXPECT_EQ(log.writes.size(), 6u);
    const std::vector<uint8_t> f = s.file();
    EXPECT_EQ(std::string((const char*)f.data(), 2), "SC");
    EXPECT_EQ(f[2], 0x13);
    EXPECT_EQ(f[3], 4);
    for (int32_t i = 68; i < 96; i++) EXPECT_EQ(f[i], 0) << i;
    for (int32_t i = 0; i < SAVE_PALETTE_BYTES; i++) EXPECT_EQ(f[96 + i], 0xC0 + i) << i;
    EXPECT_EQ(f[128], 0x33) << "the last frame first";
    EXPECT_EQ(f[255], 0x33);
    EXPECT_EQ(f[256], 0x22);
    EXPECT_EQ(f[384], 0x11);
    EXPECT_EQ(f[511], 0x11);
    EXPECT_EQ(std::string((const char*)f.data() + 516, 4), "QLMV");
    EXPECT_EQ(f[514], 4);
    EXPECT_EQ(f[512], 0x51 ^ 0x4C ^ 0x4D ^ 0x56);
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 6)) << "the slot choice";
}

TEST_F(MemoryCardScreen, SavingSlotTwoWritesTheSlotThenTheBlockAndNothingElse) {
    card_screen s(SAVE_POINT_MAP, -1);
    std::vector<uint8_t> pattern(SAVE_FILE_BYTES);
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = (uint8_t)(i * 7 + i / 256);
    save_system_block block;
    save_system_fresh(&block);
    memcpy(pattern.data() + 512, &block, sizeof block);
    s.write_file(pattern);
    sample_game();
    ASSERT_TRUE(s.to_slot_choice());
    s.press(RIGHT);
    EXPECT_EQ(save_selected_slot, 1);
    std::vector<uint8_t> before = s.file();
    std::vector<uint8_t> state; // the game state as the next frame builds the slot image from it
    write_log log = logged_writes([&] {
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_BUILD));
        state.assign((const uint8_t*)&gamestate_data, (const uint8_t*)&gamestate_data + SAVE_SLOT_IMAGE_BYTES);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE));
    });
    ASSERT_EQ(state.size(), (size_t)SAVE_SLOT_IMAGE_BYTES);
    EXPECT_EQ(runs_of(log), (std::vector<std::pair<uint32_t, uint32_t>>{{10752, 9984}, {512, 256}}))
        << "the slot, then the block";
    std::vector<uint8_t> after = s.file();
    for (size_t i = 0; i < after.size(); i++) {
        const bool slot = i >= 10752 && i < 10752 + 9984, system = i >= 512 && i < 768;
        if (!slot && !system) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    std::vector<uint8_t> image(after.begin() + 10752, after.begin() + 10752 + SAVE_SLOT_IMAGE_BYTES);
    EXPECT_EQ(image[2], 4);
    image[2] = state[2];
    image[0] = state[0];
    EXPECT_EQ(first_difference(image.data(), state.data()), -1) << "all of the game state, its play clock too";
    uint8_t x = 0;
    for (int32_t i = 4; i < SAVE_SLOT_IMAGE_BYTES; i++) x ^= after[10752 + i];
    EXPECT_EQ(after[10752], x);
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 9)) << "saved";
    const auto* written = (const save_system_block*)(after.data() + 512);
    EXPECT_EQ(written->last_slot, 1);
    EXPECT_EQ(std::string((const char*)written->summaries[1].name), "HERO");
    EXPECT_EQ(written->summaries[1].area, 1u) << "the area of the map the screen was opened from";
    EXPECT_EQ(written->summaries[1].place, 47u) << "the save point of map 0x0C05";
    EXPECT_EQ(memcmp(&s.panel()->block, written, sizeof *written), 0) << "the slot list shows the new summary";

    // Two Cross presses leave: the slot choice, then the card choice.
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE));
    s.press(BACK);
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
    s.press(BACK);
    ASSERT_TRUE(s.h.run_until_map(200));
    EXPECT_EQ(screen_maps(s.h.records), (std::vector<screen_map_request>{{FIELD_MAP, 0}})) << "the previous map";
}

// A card holding a file with slot 2 saved from the sample game, the game state then changed.
std::vector<uint8_t> saved_file(bool global_save) {
    std::vector<uint8_t> file(SAVE_FILE_BYTES, 0);
    save_system_block block;
    save_system_fresh(&block);
    sample_game();
    gamestate_data.return_map = 0x0273;
    save_slot_build(file.data() + 10752, gamestate_data);
    if (global_save) {
        patches.global_save_active = 1;
        patch_global_save_store(file.data() + 10752);
    }
    save_system_store(&block, 1, gamestate_data, 6, 44);
    memcpy(file.data() + 512, &block, sizeof block);
    return file;
}

TEST_F(MemoryCardScreen, LoadingAUsedSlotReproducesTheGameStateAndLeavesToItsMap) {
    card_screen s(CONTINUE_MAP, 0);
    const std::vector<uint8_t> file = saved_file(false);
    s.write_file(file);
    memset((void*)&gamestate_data, 0x5A, SAVE_SLOT_IMAGE_BYTES);
    gamestate_data.return_map = 0x1600;
    ASSERT_TRUE(s.to_slot_choice());
    EXPECT_EQ(save_selected_slot, 1) << "the chooser starts on the slot saved last";
    // The frame that copies the slot into the game state, seen by the name it brings.
    s.h.frame({CONFIRM});
    size_t loaded = 0;
    while (!loaded && s.h.records.size() < 2000) {
        s.h.frame();
        if (gamestate_data.name[0] == 'H') loaded = s.h.records.size();
    }
    ASSERT_NE(loaded, 0u) << "the slot was not loaded";
    ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE));
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 18));
    // All 9,924 bytes with the check byte and version; the clock ran on from the loading frame's
    // vsync.
    const std::vector<uint8_t> expected = clock_run(file.data() + 10752, s.h.records.size() - loaded + 1);
    EXPECT_EQ(first_difference((const uint8_t*)&gamestate_data, expected.data()), -1);
    s.press(CONFIRM);
    card_calls.clear();
    ASSERT_TRUE(s.h.run_until_map(400));
    EXPECT_EQ(screen_maps(s.h.records), (std::vector<screen_map_request>{{0x0273, 0}})) << "the loaded game's map";
    EXPECT_FALSE(card_calls.empty()) << "the card is checked once more before the screen closes";
    for (const std::string& call : card_calls) EXPECT_EQ(call, "exist");
}

TEST_F(MemoryCardScreen, TheGlobalSaveRecordRoundTripsWithTheSlot) {
    card_screen s(CONTINUE_MAP, 0);
    const std::vector<uint8_t> file = saved_file(true);
    ASSERT_EQ(std::string((const char*)file.data() + 10752 + SAVE_SLOT_IMAGE_BYTES, 4), "GSAV");
    s.write_file(file);
    patches.global_save_active = 1;
    patches.restore_map_state = 1;
    const int32_t saved_walk_slot = gamestate_data.walk_slot;
    gamestate_data.walk_slot = saved_walk_slot + 5;
    ASSERT_TRUE(s.to_slot_choice());
    testing::internal::CaptureStderr();
    s.press(CONFIRM);
    const bool loaded = s.run_to(SAVE_STEP_ACKNOWLEDGE);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_NE(log.find("the map's state restored"), std::string::npos) << log;
    EXPECT_EQ(gamestate_data.walk_slot, saved_walk_slot) << "the map state came back from the record";

    // Saving with the mod on writes the record behind the image.
    card_screen t(SAVE_POINT_MAP, -1);
    t.write_file(file);
    patches.global_save_active = 1;
    ASSERT_TRUE(t.to_slot_choice());
    t.press(CONFIRM); // slot 2 is used: the overwrite question
    ASSERT_TRUE(t.run_to(SAVE_STEP_OVERWRITE));
    t.press(CONFIRM);
    ASSERT_TRUE(t.run_to(SAVE_STEP_ACKNOWLEDGE));
    const std::vector<uint8_t> after = t.file();
    EXPECT_EQ(std::string((const char*)after.data() + 10752 + SAVE_SLOT_IMAGE_BYTES, 4), "GSAV");
}

TEST_F(MemoryCardScreen, ASaveWithTheGlobalSaveModOffCarriesNoRecordThoughTheVisitsLastSaveDid) {
    // One visit saves slot 1 with the mod on, then slot 2 over the card's old save with it off.
    std::vector<uint8_t> after;
    {
        card_screen t(SAVE_POINT_MAP, -1);
        t.write_file(saved_file(false));
        sample_game();
        gamestate_data.walk_slot = 3; // the map state the record keeps
        gamestate_data.map_variant = 0;
        gamestate_data.darkness = 0;
        patches.global_save_active = 1;
        ASSERT_TRUE(t.to_slot_choice());
        t.press(LEFT); // slot 1, empty
        t.press(CONFIRM);
        ASSERT_TRUE(t.run_to(SAVE_STEP_ACKNOWLEDGE));
        t.press(CONFIRM);
        ASSERT_TRUE(t.run_to(SAVE_STEP_SLOT_CHOICE));
        patches.global_save_active = 0;
        memcpy(gamestate_data.name, "ZED", 4);
        t.press(RIGHT); // slot 2, used: the overwrite question
        t.press(CONFIRM);
        ASSERT_TRUE(t.run_to(SAVE_STEP_OVERWRITE));
        t.press(CONFIRM);
        ASSERT_TRUE(t.run_to(SAVE_STEP_ACKNOWLEDGE));
        for (int32_t n = 0; n < 10; n++) t.h.frame();
        after = t.file();
    }
    EXPECT_EQ(std::string((const char*)after.data() + 768 + SAVE_SLOT_IMAGE_BYTES, 4), "GSAV") << "slot 1, mod on";
    const size_t slot_2 = 10752 + SAVE_SLOT_IMAGE_BYTES;
    const std::vector<uint8_t> past_image(after.begin() + (long)slot_2, after.begin() + 10752 + SAVE_SLOT_STORED);
    EXPECT_EQ(past_image, std::vector<uint8_t>(SAVE_SLOT_STORED - SAVE_SLOT_IMAGE_BYTES, 0))
        << "slot 2, mod off: nothing behind the image";

    // A later load of slot 2 with the mod on is a plain one: the map state stays the running game's.
    card_screen s(CONTINUE_MAP, 0);
    s.write_file(after);
    patches.global_save_active = 1;
    patches.restore_map_state = 1;
    gamestate_data.walk_slot = 5;
    ASSERT_TRUE(s.to_slot_choice());
    EXPECT_EQ(save_selected_slot, 1) << "the chooser starts on the slot saved last";
    testing::internal::CaptureStderr();
    s.press(CONFIRM);
    const bool loaded = s.run_to(SAVE_STEP_ACKNOWLEDGE);
    for (int32_t n = 0; n < 10; n++) s.h.frame();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::string((const char*)gamestate_data.name), "ZED") << "slot 2 was loaded";
    EXPECT_NE(log.find("global save: frame"), std::string::npos) << log;
    EXPECT_NE(log.find("the slot carries no map state: a plain load"), std::string::npos) << log;
    EXPECT_EQ(gamestate_data.walk_slot, 5) << "no map state came back";
}

TEST_F(MemoryCardScreen, EveryCardStepShowsTheMessageOfItsResult) {
    struct step_case {
        card_step step;
        bool save;          // the mode that reaches it
        bool fixed_message; // header and icon failures have their own
    } steps[] = {{ACCEPT, false, false},     {DIRECTORY, false, false}, {READ_BLOCK, false, false},
                 {READ_SLOT, false, false},  {WRITE_SLOT, true, false}, {WRITE_BLOCK, true, false},
                 {FORMAT, true, false},      {CREATE, true, false},     {HEADER, true, true},
                 {ICON, true, true}};
    const int32_t messages[] = {1, 10, 27, 10, 11, 12, 28, 13, 38, 36, 37};
    for (const step_case& c : steps)
        for (int32_t r = 2; r <= 9; r++) {
            if (c.step == ACCEPT && r == 4) continue; // a new card is a good one
            const bool unformatted = c.step == FORMAT, creating = c.step == CREATE || c.step == HEADER || c.step == ICON;
            card_screen s(c.save ? SAVE_POINT_MAP : CONTINUE_MAP, c.save ? -1 : 0, !unformatted);
            if (!unformatted && !creating) s.write_file(saved_file(false));
            scripted[c.step] = r;
            const std::string shows = std::string(step_names[c.step]) + " answering " + std::to_string(r);
            ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << shows;
            s.press(CONFIRM);
            if (unformatted || creating) {
                ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << shows;
                s.press(UP); // yes
                s.press(CONFIRM);
                if (unformatted) {
                    ASSERT_TRUE(s.run_to(SAVE_STEP_FORMAT)) << shows;
                }
            } else if (c.step == READ_SLOT || c.step == WRITE_SLOT || c.step == WRITE_BLOCK) {
                ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE)) << shows;
                s.press(CONFIRM);
                if (c.save) {
                    ASSERT_TRUE(s.run_to(SAVE_STEP_OVERWRITE)) << shows;
                    s.press(CONFIRM);
                }
            }
            ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << shows;
            const int32_t code = c.fixed_message ? (c.step == HEADER ? 9 : 10) : r - 1;
            EXPECT_EQ(s.window(PANEL_STATUS), entry("m", messages[code])) << shows;
            // A question (save mode, codes 4 and 5) is declined; any other message is acknowledged.
            s.press(c.save && (code == 4 || code == 5) ? BACK : CONFIRM);
            ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << shows << ": the card choice follows";
            EXPECT_EQ(card_calls.back(), "exist") << shows << ": the card is checked again";
        }
}

TEST_F(MemoryCardScreen, DamagedDataIsRefusedAndTheGameStateStaysAsItWas) {
    enum : int32_t { SLOT = 10752 };
    struct {
        const char* shows;
        void (*damage)(std::vector<uint8_t>& f);
        bool recheck; // the slot's check byte made right again after the change
    } cases[] = {
        {"a system block with a wrong check byte", [](std::vector<uint8_t>& f) { f[512] ^= 1; }, false},
        {"a slot with a wrong check byte", [](std::vector<uint8_t>& f) { f[SLOT] ^= 1; }, false},
        {"version 3", [](std::vector<uint8_t>& f) { f[SLOT + 2] = 3; }, true},
        {"party slot 9", [](std::vector<uint8_t>& f) { f[SLOT + 0x74] = 9; }, true},
        {"creature code 42", [](std::vector<uint8_t>& f) { f[SLOT + 0x760] = 42; }, true},
        {"equipped item 403",
         [](std::vector<uint8_t>& f) {
             f[SLOT + 0x760 + 8 + 960] = 403 & 0xFF;
             f[SLOT + 0x760 + 8 + 961] = 403 >> 8;
         },
         true},
        {"resume map 0x7F00",
         [](std::vector<uint8_t>& f) {
             f[SLOT + 0x34] = 0x00;
             f[SLOT + 0x35] = 0x7F;
         },
         true},
    };
    for (const auto& c : cases) {
        card_screen s(CONTINUE_MAP, 0);
        std::vector<uint8_t> file = saved_file(false);
        c.damage(file);
        if (c.recheck) file[SLOT] = save_slot_check_byte(file.data() + SLOT);
        s.write_file(file);
        for (int32_t i = 0; i < SAVE_SLOT_IMAGE_BYTES; i++) ((uint8_t*)&gamestate_data)[i] = (uint8_t)(i * 3);
        const std::vector<uint8_t> state((uint8_t*)&gamestate_data, (uint8_t*)&gamestate_data + SAVE_SLOT_IMAGE_BYTES);
        const size_t start = s.h.records.size();
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << c.shows;
        s.press(CONFIRM);
        // A damaged block stops before the slot choice; a damaged slot is refused on loading.
        while (s.step() != SAVE_STEP_SLOT_CHOICE && s.step() != SAVE_STEP_ERROR_SHOWN && s.h.records.size() < 2000)
            s.h.frame();
        if (s.step() == SAVE_STEP_SLOT_CHOICE) s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << c.shows;
        EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 38)) << c.shows;
        const std::vector<uint8_t> expected = clock_run(state.data(), s.h.records.size() - start);
        EXPECT_EQ(first_difference(expected.data(), (const uint8_t*)&gamestate_data), -1) << c.shows;
    }
}

TEST_F(MemoryCardScreen, AFailedSlotWriteLeavesTheBlockAsItWas) {
    card_screen s(SAVE_POINT_MAP, -1);
    s.write_file(saved_file(false));
    const std::vector<uint8_t> before = s.file();
    scripted[WRITE_SLOT] = MEMCARD_REFUSED;
    ASSERT_TRUE(s.to_slot_choice());
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_OVERWRITE));
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 38)) << "code 8";
    const std::vector<uint8_t> after = s.file();
    EXPECT_TRUE(std::equal(after.begin() + 512, after.begin() + 768, before.begin() + 512)) << "the block is untouched";
    EXPECT_EQ(std::count(card_calls.begin(), card_calls.end(), std::string("write block")), 0);
}

TEST_F(MemoryCardScreen, ALongTitleIsCutAndARefusedHeaderWritesNothing) {
    // Entry 39 is 35 characters that each become the two-byte code 0x8260: 70 bytes.
    {
        card_screen s(SAVE_POINT_MAP, -1, true, std::string(35, 'A'));
        glyph_map_main[GLYPH_MAIN_FIRST] = {0x8260, 'A', 0};
        glyph_map_main[GLYPH_MAIN_FIRST + 1] = {GLYPH_MAP_END, 0, 0};
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << "no file: the create question";
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE)) << "the file was made";
        const std::vector<uint8_t> f = s.file();
        std::string want;
        for (int i = 0; i < 32; i++) want += "\x82\x60";
        EXPECT_EQ(std::string((const char*)f.data() + 4, 64), want);
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE));
        EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 9)) << "saved";
    }
    {
        card_screen s(SAVE_POINT_MAP, -1);
        icon_frames_wanted = 0;
        scripted[READ_BLOCK] = MCRD_NO_FILE + 1;
        scripted[CREATE] = MEMCARD_DONE;
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
        s.press(CONFIRM);
        write_log log = logged_writes([&] { ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)); });
        EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 36)) << "code 9";
        EXPECT_TRUE(log.writes.empty()) << log.trace;
        EXPECT_EQ(std::count(card_calls.begin(), card_calls.end(), std::string("header")), 1);
        EXPECT_EQ(std::count(card_calls.begin(), card_calls.end(), std::string("write block")), 0);
    }
}

TEST_F(MemoryCardScreen, CancellingAtTheCardChoiceLeavesByTheMode) {
    struct {
        const char* shows;
        int32_t map, param;
        int32_t want;
    } cases[] = {{"load mode", CONTINUE_MAP, 0, 0x0E00}, {"save mode", SAVE_POINT_MAP, -1, FIELD_MAP}};
    for (const auto& c : cases) {
        card_screen s(c.map, c.param);
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << c.shows;
        s.press(BACK);
        ASSERT_TRUE(s.h.run_until_map(200)) << c.shows;
        EXPECT_EQ(screen_maps(s.h.records), (std::vector<screen_map_request>{{c.want, 0}})) << c.shows;
    }
}

TEST_F(MemoryCardScreen, LoadingAnEmptySlotReturnsToTheSlotChoice) {
    card_screen s(CONTINUE_MAP, 0);
    s.write_file(saved_file(false));
    ASSERT_TRUE(s.to_slot_choice());
    s.press(LEFT);
    EXPECT_EQ(save_selected_slot, 0);
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE));
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 24));
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE));
    EXPECT_EQ(std::count(card_calls.begin(), card_calls.end(), std::string("read slot")), 0);
}

// The empty-slot message taken away by a pulled card is no longer shown: the load after the
// card is back ends the screen on the loaded game's map, not in the slot choice.
TEST_F(MemoryCardScreen, AnEmptySlotMessageThatAPulledCardEndedIsNotShownAnyMore) {
    card_screen s(CONTINUE_MAP, 0);
    s.write_file(saved_file(false));
    gamestate_data.return_map = 0x1600;
    ASSERT_TRUE(s.to_slot_choice());
    s.press(LEFT);
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE));
    ASSERT_EQ(s.window(PANEL_PROMPT), entry("m", 24)) << "the empty-slot message";
    scripted[EXIST] = MCRD_NO_CARD + 1;
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 10)) << "no card";
    EXPECT_EQ(s.window(PANEL_PROMPT), "") << "the empty-slot message is gone";
    scripted.erase(EXIST);
    s.press(CONFIRM);
    ASSERT_TRUE(s.to_slot_choice());
    EXPECT_EQ(save_selected_slot, 1) << "the slot saved last, used";
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE));
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 18)) << "loaded";
    s.press(CONFIRM);
    ASSERT_TRUE(s.h.run_until_map(400)) << "the screen ends";
    EXPECT_EQ(screen_maps(s.h.records), (std::vector<screen_map_request>{{0x0273, 0}})) << "the loaded game's map";
}

TEST_F(MemoryCardScreen, AnUnformattedCardAsksToFormatThenToCreate) {
    card_screen s(SAVE_POINT_MAP, -1, false);
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 11));
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 25));
    EXPECT_EQ(s.panel()->choice, 1) << "no preselected";
    s.press(UP);
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 12)) << "the card has no file now";
    EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 26));
    EXPECT_EQ(s.panel()->choice, 0) << "yes preselected";
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE));
    EXPECT_NE(cardfs_find_file(s.card.data(), file_name), 0);
}

TEST_F(MemoryCardScreen, ANewCardIsAGoodOneAndAPulledCardIsNoticed) {
    card_screen s(CONTINUE_MAP, 0);
    s.write_file(saved_file(false));
    scripted[ACCEPT] = MCRD_NEW_CARD + 1;
    ASSERT_TRUE(s.to_slot_choice()) << "accept answering 4 goes on";
    scripted[EXIST] = MCRD_NO_CARD + 1;
    s.h.frame();
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 10)) << "code 1";
}

TEST_F(MemoryCardScreen, ACardWithoutRoomShowsTheCardFullMessageWithTheNumberFour) {
    struct {
        int32_t used;
        bool full;
    } cases[] = {{11, false}, {12, true}};
    for (const auto& c : cases) {
        card_screen s(SAVE_POINT_MAP, -1);
        char name[21];
        for (int32_t k = 0, left = c.used; left > 0; k++) {
            snprintf(name, sizeof name, "OTHER%02d", k);
            const int32_t blocks = left > 5 ? 5 : left;
            ASSERT_EQ(cardfs_create_file(s.card.data(), name, blocks), MCRD_DONE);
            left -= blocks;
        }
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
        const std::string shows = std::to_string(c.used) + " blocks used";
        if (c.full) {
            EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 13)) << shows;
            const screen_text status = s.seen(PANEL_STATUS);
            EXPECT_EQ(status.text, entry("m", 13)) << shows;
            ASSERT_EQ(status.inserts.size(), 5u) << shows;
            EXPECT_EQ(status.inserts[0], "\x08") << shows << ": the number 4 in the game's digit codes";
            EXPECT_EQ(s.window(PANEL_PROMPT), "") << shows << ": no question";
        } else {
            EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 26)) << shows << ": the create question";
            s.press(CONFIRM);
            ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE)) << shows;
        }
    }
}

// Up and Down choose the card, a change with the cursor's sound; Circle checks the card chosen
// and names it: card 2, which is not there, gives the no-card message, card 1 its slots.
TEST_F(MemoryCardScreen, UpAndDownChooseTheCardThatCircleChecks) {
    const struct {
        const char* shows;
        std::vector<uint16_t> moves;
        int32_t cursor_sounds;
        bool card_two;
    } cases[] = {
        {"down", {DOWN}, 1, true},
        {"down twice", {DOWN, DOWN}, 1, true},
        {"down, then up", {DOWN, UP}, 2, false},
        {"up on card 1", {UP}, 0, false},
    };
    for (const auto& c : cases) {
        card_screen s(CONTINUE_MAP, 0);
        s.write_file(saved_file(false));
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << c.shows;
        EXPECT_EQ(s.h.press_all(c.moves, SAVE_SOUND_CURSOR), c.cursor_sounds) << c.shows;
        s.press(CONFIRM);
        const screen_text card = s.seen(PANEL_CARD);
        EXPECT_EQ(card.text, entry("m", 40)) << c.shows;
        ASSERT_FALSE(card.inserts.empty()) << c.shows;
        EXPECT_EQ(card.inserts[0], c.card_two ? "\x06" : "\x05") << c.shows << ": the card's number in the game's digit codes";
        if (c.card_two) {
            ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << c.shows;
            EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 10)) << c.shows << ": no card";
        } else {
            EXPECT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE)) << c.shows << ": card 1's slots";
        }
    }
}

// The overwrite question answered no (Down, then Circle) or with Cross goes back to the slot
// choice and writes nothing; Down then Up answers yes and saves.
TEST_F(MemoryCardScreen, DecliningTheOverwriteReturnsToTheSlotChoiceAndWritesNothing) {
    const struct {
        const char* shows;
        std::vector<uint16_t> answer;
        int32_t cursor_sounds;
        uint32_t sound; // of the last press
        bool saved;
    } cases[] = {
        {"no", {DOWN, CONFIRM}, 1, SAVE_SOUND_CONFIRM, false},
        {"cross", {BACK}, 0, SAVE_SOUND_BACK, false},
        {"down, up, yes", {DOWN, UP, CONFIRM}, 2, SAVE_SOUND_CONFIRM, true},
    };
    for (const auto& c : cases) {
        card_screen s(SAVE_POINT_MAP, -1);
        s.write_file(saved_file(false));
        const std::vector<uint8_t> before = s.file();
        ASSERT_TRUE(s.to_slot_choice()) << c.shows;
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_OVERWRITE)) << c.shows;
        EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 7)) << c.shows;
        std::vector<uint32_t> last;
        EXPECT_EQ(s.h.press_all(c.answer, SAVE_SOUND_CURSOR, &last), c.cursor_sounds) << c.shows;
        EXPECT_EQ(std::count(last.begin(), last.end(), c.sound), 1) << c.shows;
        if (c.saved) {
            ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE)) << c.shows;
            EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 9)) << c.shows << ": saved";
            continue;
        }
        ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE)) << c.shows;
        EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 6)) << c.shows << ": the slot choice again";
        EXPECT_EQ(s.window(PANEL_LINE_1), "") << c.shows << ": the answers are gone";
        EXPECT_EQ(std::count_if(card_calls.begin(), card_calls.end(), [](const std::string& k) { return k.rfind("write", 0) == 0; }), 0)
            << c.shows;
        EXPECT_EQ(s.file(), before) << c.shows;
    }
}

// The format and create questions answered no go back to the card choice and leave the card
// as it was.
TEST_F(MemoryCardScreen, NoToTheFormatOrCreateQuestionLeavesTheCardAsItWas) {
    const struct {
        const char* shows;
        bool formatted;
        std::vector<uint16_t> answer;
        card_step not_called;
    } cases[] = {
        {"format: no, preselected", false, {CONFIRM}, FORMAT},
        {"create: down to no", true, {DOWN, CONFIRM}, CREATE},
    };
    for (const auto& c : cases) {
        card_screen s(SAVE_POINT_MAP, -1, c.formatted);
        const std::vector<uint8_t> before = s.card;
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << c.shows;
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << c.shows;
        for (uint16_t b : c.answer) s.press(b);
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << c.shows;
        EXPECT_EQ(s.window(PANEL_STATUS), "") << c.shows;
        EXPECT_EQ(std::count(card_calls.begin(), card_calls.end(), std::string(step_names[c.not_called])), 0) << c.shows;
        EXPECT_EQ(s.card, before) << c.shows << ": the card is untouched";
    }
}

// A card pulled while the create question waits is noticed by the question's poll.
TEST_F(MemoryCardScreen, ACardPulledDuringAQuestionIsNoticed) {
    card_screen s(SAVE_POINT_MAP, -1);
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    ASSERT_EQ(s.window(PANEL_PROMPT), entry("m", 26)) << "the create question";
    scripted[EXIST] = MCRD_NO_CARD + 1;
    s.h.frames(3);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 10)) << "no card";
    EXPECT_EQ(s.window(PANEL_PROMPT), "") << "the question is gone";
    EXPECT_EQ(std::count(card_calls.begin(), card_calls.end(), std::string("create")), 0);
}

// A card pulled just as the player chooses a used slot to load: the failed check cleans up and
// the load goes on to read the slot, whose failure shows the no-card message; the game state
// stays as it was.
TEST_F(MemoryCardScreen, ACardPulledAsASlotIsChosenIsReportedByTheRead) {
    card_screen s(CONTINUE_MAP, 0);
    s.write_file(saved_file(false));
    // The game differs from the slot's: a load would bring back 4321 and map 0x0273.
    gamestate_data.money = 1234;
    gamestate_data.return_map = 0x1600;
    ASSERT_TRUE(s.to_slot_choice());
    s.h.frame({CONFIRM}); // seen at the frame's end
    scripted[EXIST] = MCRD_NO_CARD + 1;
    scripted[READ_SLOT] = MCRD_NO_CARD + 1;
    card_calls.clear();
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 10)) << "no card";
    ASSERT_GE(card_calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(card_calls.begin(), card_calls.begin() + 2), (std::vector<std::string>{"exist", "read slot"}));
    EXPECT_EQ(gamestate_data.money, 1234);
    EXPECT_EQ(gamestate_data.return_map, 0x1600);
}

// Making the save file ends with the fresh block's write: when that fails, its message shows
// instead of the slot choice.
TEST_F(MemoryCardScreen, AFailedBlockWriteAfterMakingTheFileShowsItsMessage) {
    const struct {
        int32_t result;
        const char* message;
    } cases[] = {{MCRD_NO_CARD + 1, "m10"}, {MEMCARD_REFUSED, "m38"}};
    for (const auto& c : cases) {
        card_screen s(SAVE_POINT_MAP, -1);
        scripted[WRITE_BLOCK] = c.result;
        ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN));
        s.press(CONFIRM); // yes: make the file
        ASSERT_TRUE(s.run_to(SAVE_STEP_FRESH_BLOCK)) << c.result;
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << c.result;
        EXPECT_EQ(s.window(PANEL_STATUS), c.message) << c.result;
        EXPECT_EQ(std::count(card_calls.begin(), card_calls.end(), std::string("write block")), 1) << c.result;
    }
}

// The card icon (sprite 29 at (188, 185)) lies over the panel, which reaches from (5, 89) to the
// screen's bottom: its white edge shows beside the cursor from the card choice on.
TEST_F(MemoryCardScreen, TheCardIconLiesOverThePanel) {
    card_screen s(SAVE_POINT_MAP, -1);
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
    s.h.frames(2);
    const std::string path = make_scratch_dir() + "/memory_card_icon.ppm";
    ASSERT_TRUE(s.h.write_picture(path));
    std::fprintf(stderr, "picture: %s\n", path.c_str());
    screen_expect_pixels(path, {{"the card icon's left edge", 188, 200, 255, 255, 255},
                                {"the card icon's lower edge", 200, 208, 255, 255, 255}});
}

TEST_F(MemoryCardScreen, ASlotBoxShowsThePortraitOfItsFirstMembersCodeAndNoneForOtherCodes) {
    struct {
        int32_t code, portrait; // -1: none drawn
    } cases[] = {{3, 42}, {4, 44}, {5, 43},  {6, 41},  {7, 47},  {8, 40}, {9, 45},
                 {10, 46}, {0, -1}, {2, -1}, {11, -1}, {-1, -1}, {42, -1}};
    for (const auto& c : cases) {
        card_screen s(CONTINUE_MAP, 0);
        std::vector<uint8_t> file = saved_file(false);
        auto* block = (save_system_block*)(file.data() + 512);
        block->summaries[1].party_codes[0] = c.code;
        block->check = save_system_check_byte(block);
        s.write_file(file);
        ASSERT_TRUE(s.to_slot_choice()) << "code " << c.code;
        s.h.frames(20);
        std::vector<std::vector<int32_t>> portraits;
        for (const screen_draw& d : s.h.records.back().draws)
            if (d.frame >= 40 && d.frame <= 47) portraits.push_back({d.frame, d.x, d.y});
        const std::vector<std::vector<int32_t>> expected =
            c.portrait < 0 ? std::vector<std::vector<int32_t>>{} : std::vector<std::vector<int32_t>>{{c.portrait, 177, 35}};
        EXPECT_EQ(portraits, expected) << "code " << c.code << " in slot 2's box";
    }
}

TEST_F(MemoryCardScreen, TheArrowBesideTheSelectionSwingsTenPixelsAndFollowsIt) {
    card_screen s(CONTINUE_MAP, 0);
    s.write_file(saved_file(false));
    auto chooser = [&] { return (save_window_record*)screen_place(&s.panel()->task, PANEL_CHOOSER); };
    auto arrow = [&] { return (message_cursor*)screen_place(&chooser()->task, 1); };
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
    EXPECT_FALSE(arrow()->visible) << "hidden while the chooser is closed";
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE));
    s.h.frame();
    ASSERT_TRUE(arrow()->visible) << "shown with the boxes";
    // Slot 2 is selected (the last saved): the frame stands at 177; the arrow swings from 22
    // pixels left of it, a pixel every 3 clock units, out to 10 and back.
    std::set<int32_t> xs;
    for (int32_t n = 0; n < 120; n++) {
        s.h.frame();
        xs.insert(arrow()->x);
        EXPECT_EQ(arrow()->y, 35 + 14);
    }
    EXPECT_EQ(*xs.begin(), 177 - 22);
    EXPECT_EQ(*xs.rbegin(), 177 - 22 + 10);
    EXPECT_EQ(xs.size(), 11u) << "every offset of 0 to 10";
    s.press(RIGHT);
    s.h.frames(10);
    EXPECT_GE(arrow()->x, 245 - 22) << "beside slot 3's box once the frame has slid there";
    EXPECT_LE(arrow()->x, 245 - 22 + 10);
    s.press(BACK);
    s.h.frames(30);
    EXPECT_FALSE(arrow()->visible) << "hidden as the chooser closes";
}

TEST_F(MemoryCardScreen, SummariesFromACardAreDrawnDefensively) {
    card_screen s(CONTINUE_MAP, 0);
    std::vector<uint8_t> file = saved_file(false);
    auto* block = (save_system_block*)(file.data() + 512);
    memcpy(block->magic, "NONE", 4); // no magic: slot 1 shows empty
    memset(block->summaries[0].name, 'Q', SAVE_NAME_BYTES);
    memset(block->summaries[1].name, 'N', SAVE_NAME_BYTES);
    block->summaries[1].area = 200;
    block->summaries[1].place = 44;
    block->summaries[1].party_codes[0] = 42;
    block->summaries[2] = block->summaries[1];
    block->summaries[2].area = 3;
    block->summaries[2].party_codes[0] = 10;
    s.write_file(file);
    ASSERT_TRUE(s.to_slot_choice());
    EXPECT_EQ(save_selected_slot, 0);
    auto* list = (save_slot_list_record*)screen_place(&s.panel()->task, PANEL_LIST);
    auto list_text = [&](int32_t n) { return text_of((message_window*)screen_place(&list->task, n)); };
    s.h.frame();
    EXPECT_EQ(list_text(STGMCARD_LIST_LABELS + 2), "") << "slot 1 is empty";
    EXPECT_EQ(list_text(0), entry("m", 32)) << "its labels";
    s.press(RIGHT);
    s.h.frame();
    EXPECT_EQ(list_text(STGMCARD_LIST_LABELS + 2), std::string(24, 'N')) << "24 bytes without a terminator";
    EXPECT_EQ(list_text(STGMCARD_LIST_LABELS), "") << "area 200 draws nothing";
    EXPECT_EQ(list_text(STGMCARD_LIST_LABELS + 1), entry("p", 44));
    s.press(RIGHT);
    s.h.frame();
    EXPECT_EQ(list_text(STGMCARD_LIST_LABELS), entry("a", 3));
    EXPECT_EQ(save_portrait_frame(42), -1);
    EXPECT_EQ(save_portrait_frame(2), -1);
    EXPECT_EQ(save_portrait_frame(10), 46);
    EXPECT_EQ(save_portrait_frame(3), 42);

    // The slot list's picture: slot 2's box without a portrait, slot 3's with one.
    s.h.frames(20);
    std::vector<std::vector<int32_t>> portraits;
    for (const screen_draw& d : s.h.records.back().draws)
        if (d.frame >= 40 && d.frame <= 47) portraits.push_back({d.frame, d.x, d.y});
    EXPECT_EQ(portraits, (std::vector<std::vector<int32_t>>{{46, 245, 35}})) << "only code 10 of slot 3, in its box";
    // The layer is not cleared: the backdrop's 48 x 48 tile covers the whole screen every frame,
    // wherever its scroll stands, so nothing drawn before shows through.
    for (size_t f = s.h.records.size() - 3; f < s.h.records.size(); f++) {
        std::vector<uint8_t> covered(320 * 240, 0);
        for (const screen_draw& d : s.h.records[f].draws) {
            if (d.frame != 30) continue;
            EXPECT_EQ(d.w, 48) << "one whole tile";
            EXPECT_EQ(d.h, 48);
            for (int32_t y = std::max(d.y, 0); y < std::min(d.y + d.h, 240); y++)
                for (int32_t x = std::max(d.x, 0); x < std::min(d.x + d.w, 320); x++) covered[y * 320 + x] = 1;
        }
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 0), 0) << "frame " << f << ": pixels without backdrop";
    }
    const std::string picture = make_scratch_dir() + "/memory_card_slot_list.ppm";
    ASSERT_TRUE(s.h.write_picture(picture));
    std::fprintf(stderr, "picture: %s\n", picture.c_str());
}

// ---- saves on card files

// Card 1 becomes the file at path, with the bytes of the screen's card and the mode given.
void card_from_file(card_screen& s, const std::string& path, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary).write((const char*)s.card.data(), (std::streamsize)s.card.size());
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    memcard_open(0, path.c_str());
    cardfs_set_present(0, 0); // the game has seen the card
}

// Card 1 becomes the file at path holding slot 2 saved by HERO (saved_file), and the game to
// save over it is NEWER; the file's bytes.
std::vector<uint8_t> hero_card_on_file(card_screen& s, const std::string& path) {
    s.write_file(saved_file(false));
    card_from_file(s, path);
    memcpy(gamestate_data.name, "NEWER", 6);
    return read_file_bytes(path);
}

// The name in the summary of slot k (0 to 2) of a card's save file.
std::string summary_name(const std::vector<uint8_t>& image, int32_t k) {
    std::vector<uint8_t> copy = image;
    const int first = cardfs_find_file(copy.data(), file_name);
    save_system_block block{};
    if (!first || cardfs_rw(copy.data(), first, 512, &block, sizeof block, false) != 0) return "no save file";
    return std::string((const char*)block.summaries[k].name, strnlen((const char*)block.summaries[k].name, SAVE_NAME_BYTES));
}

// The name of the game that the load screen loads from the card's slot saved last, or "" when
// it refuses the slot.
std::string loaded_name(const std::vector<uint8_t>& image) {
    card_screen s(CONTINUE_MAP, 0);
    std::copy(image.begin(), image.end(), s.card.begin());
    memset(gamestate_data.name, 0, sizeof gamestate_data.name);
    if (!s.to_slot_choice()) return "";
    s.press(CONFIRM);
    while (s.step() != SAVE_STEP_ACKNOWLEDGE && s.step() != SAVE_STEP_ERROR_SHOWN && s.h.records.size() < 3000)
        s.h.frame();
    if (s.window(PANEL_PROMPT) != entry("m", 18)) return "";
    return std::string((const char*)gamestate_data.name);
}

// A save over slot 2, saved before by HERO, by NEWER: after every frame of it the card file
// holds the old card or the new one, and it is replaced once, when the save has ended (a kill
// at any moment leaves what is on disk then: the write-back itself is one durable replacement).
// Both cards load.
TEST_F(MemoryCardScreen, ASaveOverASlotLeavesTheOldCardOrTheNewAtEveryMoment) {
    const std::string path = make_scratch_dir() + "/card1.mcd";
    std::vector<uint8_t> old_card, new_card;
    {
        card_screen s(SAVE_POINT_MAP, -1);
        old_card = hero_card_on_file(s, path);
        // The new game differs from the saved one over many of the slot's 128-byte frames.
        for (int32_t i = 0x100; i < 0x600; i++) ((uint8_t*)&gamestate_data)[i] = (uint8_t)(i * 17);
        ASSERT_TRUE(s.to_slot_choice());
        EXPECT_EQ(save_selected_slot, 1);
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_OVERWRITE));
        replacement_count replaced;
        std::vector<std::vector<uint8_t>> on_disk = {old_card};
        int32_t frames = 0, acknowledged_at = -1;
        for (s.h.frame({CONFIRM}); frames < 3000; frames++) {
            s.h.frame();
            std::vector<uint8_t> now = read_file_bytes(path);
            if (now != on_disk.back()) on_disk.push_back(now);
            if (acknowledged_at < 0 && s.step() == SAVE_STEP_ACKNOWLEDGE) acknowledged_at = frames;
            if (acknowledged_at >= 0 && frames > acknowledged_at + CARD_IDLE_VSYNCS) break;
        }
        ASSERT_GE(acknowledged_at, 0) << "the save never ended";
        EXPECT_EQ(s.window(PANEL_PROMPT), entry("m", 9)) << "saved";
        EXPECT_EQ(replaced.count, 1);
        ASSERT_EQ(on_disk.size(), 2u) << "the old card, then the new one, and nothing between";
        new_card = on_disk[1];
        EXPECT_EQ(new_card, std::vector<uint8_t>(cardfs_card(0), cardfs_card(0) + CARD_IMAGE_SIZE));
    }
    EXPECT_EQ(summary_name(old_card, 1), "HERO");
    EXPECT_EQ(summary_name(new_card, 1), "NEWER");
    EXPECT_EQ(loaded_name(old_card), "HERO") << "the old card loads";
    EXPECT_EQ(loaded_name(new_card), "NEWER") << "the new card loads";
}

// What an orderly exit taken now leaves: a child forked here ends through port_exit (the one
// exit of a closed window, a stop signal, the frame cap or a fatal error), its standard error
// going to a file. The child's end removes the temporary file of a save this process holds,
// which is also this process's own: a second name keeps it, and gives it back afterwards.
struct exit_outcome {
    int status = -1;
    std::vector<uint8_t> card; // the card file after the exit
    std::string log;
};
exit_outcome exit_now(const std::string& path) {
    const std::string temp = temp_of(path), kept = temp + "-kept", err = make_scratch_dir() + "/err";
    const bool holding = access(temp.c_str(), F_OK) == 0;
    if (holding) {
        EXPECT_EQ(link(temp.c_str(), kept.c_str()), 0) << strerror(errno);
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0) _exit(100);
        skip_leak_check_at_exit();
        port_exit(PORT_EXIT_OK, "an exit of the test");
    }
    exit_outcome out;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.card = read_file_bytes(path);
    const std::vector<uint8_t> log = read_file_bytes(err);
    out.log.assign(log.begin(), log.end());
    if (holding && access(temp.c_str(), F_OK) != 0) {
        EXPECT_EQ(rename(kept.c_str(), temp.c_str()), 0) << strerror(errno);
    }
    unlink(kept.c_str());
    return out;
}

// An orderly exit at every frame of a save over slot 2, taken in a child forked at that frame:
// each leaves the old card or the new one, never the half-written save that the changes held
// until then make; while they are held the exit says that the save was not kept. The card file
// is new from the frame the save's last write is done, before the screen says it is saved: an
// exit at any frame that shows the saved message leaves the new card.
TEST_F(MemoryCardScreen, AnExitAtEveryFrameOfASaveLeavesTheOldCardOrTheNew) {
    const std::string path = make_scratch_dir() + "/card1.mcd";
    card_screen s(SAVE_POINT_MAP, -1);
    const std::vector<uint8_t> old_card = hero_card_on_file(s, path);
    ASSERT_TRUE(s.to_slot_choice());
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_OVERWRITE));
    const std::string not_kept = "port: memcard 1: the run ended during a save to " + path +
                                 ": the save being written is not kept; the card keeps its last saved state";
    std::vector<std::vector<uint8_t>> on_disk = {old_card};
    int32_t held = 0, frames = 0, new_since = -1, saved_since = -1;
    for (s.h.frame({CONFIRM}); frames < 3000 && (saved_since < 0 || frames < saved_since + CARD_IDLE_VSYNCS);
         frames++) {
        const int32_t writing = s.step();
        s.h.frame();
        const std::vector<uint8_t> before = read_file_bytes(path);
        if (before != on_disk.back()) on_disk.push_back(before);
        if (on_disk.size() > 1 && new_since < 0) {
            new_since = frames;
            EXPECT_EQ(writing, SAVE_STEP_WRITE_BLOCK) << "the file is new in the frame of the save's last write";
        }
        const bool saved = s.window(PANEL_PROMPT) == entry("m", 9);
        if (saved && saved_since < 0) saved_since = frames;
        const exit_outcome e = exit_now(path);
        const std::string shows = "an exit " + std::to_string(frames) + " frames into the save";
        ASSERT_EQ(e.status, 0) << shows << "\n" << e.log;
        ASSERT_EQ(e.card, before) << shows << ": the exit left the card on disk as it was\n" << e.log;
        EXPECT_FALSE(saved && e.card == old_card) << shows << ": the screen says saved, the card is the old\n" << e.log;
        const bool says = count_lines_containing(e.log, not_kept) == 1;
        EXPECT_FALSE(says && before != old_card) << shows << ": nothing was held any more\n" << e.log;
        held += says;
    }
    ASSERT_EQ(on_disk.size(), 2u) << "the old card, then the new one";
    EXPECT_EQ(summary_name(on_disk[1], 1), "NEWER");
    EXPECT_GT(held, 100) << "the save's changes are held for most of its frames";
    ASSERT_GE(saved_since, 0) << "saved";
    EXPECT_GT(saved_since, new_since) << "the card file is new before the screen says saved";
    EXPECT_EQ(loaded_name(read_file_bytes(path)), "NEWER") << "the new card loads";
}

// A save over slot 2 cut short by the card, swapped for another (it answers "new card") while
// the slot is half written or once the slot is written and the block not: the screen shows the
// new card's message, and the card, on disk and as the game reads it, is the old one byte for
// byte, long after the save stopped; never half a slot, nor a new slot under the old summary.
TEST_F(MemoryCardScreen, ASaveCutShortLeavesTheOldSaveWhole) {
    const struct {
        const char* shows;
        int32_t step;   // the save's step at which the card is swapped
        int32_t frames; // frames into it
    } cases[] = {{"the slot half written", SAVE_STEP_WRITE_SLOT, 20}, {"the slot written", SAVE_STEP_WRITE_BLOCK, 0}};
    for (const auto& c : cases) {
        const std::string path = make_scratch_dir() + "/card1.mcd";
        card_screen s(SAVE_POINT_MAP, -1);
        const std::vector<uint8_t> old_card = hero_card_on_file(s, path);
        // The new game differs from the saved one from the slot's first frames to its last.
        for (int32_t i = 0x100; i < 0x600; i++) ((uint8_t*)&gamestate_data)[i] = (uint8_t)(i * 17);
        for (uint32_t i = GAMESTATE_FLAG_BYTES; i < GAMESTATE_FLAG_BYTES + 99; i++) ((uint8_t*)&gamestate_data)[i] ^= 0x5A;
        ASSERT_TRUE(s.to_slot_choice()) << c.shows;
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(SAVE_STEP_OVERWRITE)) << c.shows;
        s.press(CONFIRM);
        ASSERT_TRUE(s.run_to(c.step)) << c.shows;
        s.h.frames(c.frames);
        ASSERT_EQ(s.step(), c.step) << c.shows;
        cardfs_set_present(0, 1);
        ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << c.shows;
        EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 10)) << c.shows << ": code 3, a new card";
        s.h.frames(2 * CARD_IDLE_VSYNCS);
        const std::vector<uint8_t> on_disk = read_file_bytes(path);
        EXPECT_TRUE(on_disk == old_card) << c.shows << ": the card file";
        EXPECT_TRUE(std::vector<uint8_t>(cardfs_card(0), cardfs_card(0) + CARD_IMAGE_SIZE) == old_card)
            << c.shows << ": the card the game reads";
        EXPECT_EQ(summary_name(on_disk, 1), "HERO") << c.shows;
        EXPECT_EQ(loaded_name(on_disk), "HERO") << c.shows << ": the old save loads";
    }
}

// On a new card: making the save file (its header, icons and fresh block) replaces the card
// file once, and the save into a slot once more.
TEST_F(MemoryCardScreen, MakingTheSaveFileAndEachSaveReplaceTheCardFileOnce) {
    const std::string path = make_scratch_dir() + "/card1.mcd";
    card_screen s(SAVE_POINT_MAP, -1);
    memcard_open(0, path.c_str()); // creates the file, formatted
    cardfs_set_present(0, 0);
    replacement_count replaced;
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE));
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ERROR_SHOWN)) << "no file: the create question";
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_SLOT_CHOICE));
    EXPECT_EQ(replaced.count, 1) << "the new file, before the slot choice shows";
    EXPECT_NE(cardfs_find_file(read_file_bytes(path).data(), file_name), 0);
    sample_game();
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_ACKNOWLEDGE));
    EXPECT_EQ(replaced.count, 2) << "the save, before the screen says it is saved";
    EXPECT_EQ(summary_name(read_file_bytes(path), 0), "HERO");
    s.h.frames(CARD_IDLE_VSYNCS);
    EXPECT_EQ(replaced.count, 2) << "nothing held is written later";
}

// How a card file cannot be written: its mode, what fault() does to its folder once the game
// has the card, and the reason the log gives.
struct unwritable_card {
    const char* shows;
    mode_t mode;
    std::function<void(const std::string& dir)> fault;
    const char* reason;
};

// The save is refused as a card error is on the console, the screen says so and goes on, the
// log gives the reason once, and the file stays byte for byte.
void expect_save_refused(const std::string& dir, const unwritable_card& r) {
    SCOPED_TRACE(r.shows);
    const std::string path = dir + "/card1.mcd";
    card_screen s(SAVE_POINT_MAP, -1);
    s.write_file(saved_file(false));
    card_from_file(s, path, r.mode);
    r.fault(dir);
    const std::vector<uint8_t> old = read_file_bytes(path);
    memcpy(gamestate_data.name, "NEWER", 6);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.to_slot_choice());
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_OVERWRITE));
    s.press(CONFIRM);
    const bool refused = s.run_to(SAVE_STEP_ERROR_SHOWN);
    s.h.frames(CARD_IDLE_VSYNCS);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(refused);
    EXPECT_EQ(s.window(PANEL_STATUS), entry("m", 27)) << "the card error's message (code 2)";
    EXPECT_EQ(count_lines_containing(log, "port: memcard 1: cannot save to " + path + ": "), 1) << log;
    EXPECT_EQ(count_lines_containing(log, r.reason), 1) << log;
    EXPECT_EQ(read_file_bytes(path), old) << "byte for byte";
    EXPECT_EQ(std::vector<uint8_t>(cardfs_card(0), cardfs_card(0) + CARD_IMAGE_SIZE), old)
        << "the card is the saved one";
    s.press(CONFIRM);
    ASSERT_TRUE(s.run_to(SAVE_STEP_CARD_CHOICE)) << "the screen goes on";
    EXPECT_EQ(summary_name(old, 1), "HERO");
}

// A read-only card file, a folder made read-only after the start and a full disk, the last two
// as the durable writer meets them (the temporary file refused, as a user who is not root sees
// it; the room for the image refused), wherever the tests run; and a disk that fails when the
// whole save is written back (its flush, its rename): the screen never says it is saved.
TEST_F(MemoryCardScreen, ACardFileThatCannotBeWrittenRefusesTheSaveAndTheGameGoesOn) {
    std::optional<disk_fault> fault;
    const unwritable_card rows[] = {
        {"a read-only card file", 0444, [](const std::string&) {}, "the file is read-only"},
        {"a folder made read-only after the start", 0644,
         [&](const std::string&) { fault.emplace(DURABLE_STEP_CREATE, EACCES); }, "Permission denied"},
        {"a full disk", 0644, [&](const std::string&) { fault.emplace(DURABLE_STEP_RESERVE, ENOSPC); },
         "No space left on device"},
        {"a disk error as the save is written back", 0644,
         [&](const std::string&) { fault.emplace(DURABLE_STEP_FLUSH, EIO); }, "Input/output error"},
        {"the save's file refused its place", 0644,
         [&](const std::string&) { fault.emplace(DURABLE_STEP_RENAME, EACCES); }, "cannot rename"},
    };
    for (const unwritable_card& r : rows) {
        expect_save_refused(make_scratch_dir(), r);
        fault.reset();
    }
}

// The same on a real disk: a tmpfs of the test's own that a read-only remount makes read-only
// for root too, and that another file fills.
TEST_F(MemoryCardScreen, ACardOnATmpfsMadeReadOnlyOrFullRefusesTheSave) {
    SKIP_WITHOUT_OWN_TMPFS();
    const unwritable_card rows[] = {
        {"a file system made read-only after the start", 0644,
         [](const std::string& dir) { ASSERT_TRUE(remount_tmpfs(dir, true)) << strerror(errno); },
         "Read-only file system"},
        {"a full disk", 0644,
         [](const std::string& dir) { std::ofstream(dir + "/filler", std::ios::binary) << std::string(160 * 1024, 'x'); },
         "No space left on device"},
    };
    for (const unwritable_card& r : rows) {
        const std::string dir = make_scratch_dir();
        in_own_tmpfs(dir, 320 * 1024, [&] { expect_save_refused(dir, r); });
    }
}

}} // namespace
