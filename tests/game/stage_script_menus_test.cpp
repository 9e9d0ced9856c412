// The stage scripts' questions, driven by buttons frame by frame: the choice prompts of WSTAG210,
// WSTAG220, WSTAG270 and WSTAG280 with their questions and answer events, and the information
// menu of WSTAG210, WSTAG924 and WSTAG935 (entries, cursor, descriptions, the blinking arrow).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "game/battle_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_builtin.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_choice_menus.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

// Button bits as frame() writes them to the first pad's pressed mask. They are 16 bits wide, and 0
// stands for a frame with no new press.
enum : uint16_t { UP = 1 << 4, DOWN = 1 << 6, CONFIRM = 1 << 13, CANCEL = 1 << 14 };
// EVENT_PLACE and MAIN_PLACE index the owner's places; place 0 takes the stage's own task.
// LANGUAGE is added to a text file's number, so file 274 is served as 276, while the window bank
// keeps its number as it is.
enum : int32_t { EVENT_PLACE = 1, MAIN_PLACE = 2, LANGUAGE = 2, WINDOW_BANK_FILE = 0x286 };

// A text of the tiny font: glyphs 4 and on.
std::string glyphs(const std::vector<int>& codes) {
    // Each code is cut to one char, so it must fit a byte. text_of(53, 1) gives the two codes 4 +
    // 13 = 17 and 4 + 1 = 5.
    std::string s;
    for (int c : codes) s += (char)c;
    return s;
}
// Text n of an entry: two glyphs naming it.
std::string text_of(int32_t entry, int32_t n) { return glyphs({4 + entry % 40, 4 + n}); }

// A text file whose entries 0 to `count` - 1 hold texts 0 to 16 each (text_of); the menu's
// description `waiting` (if any) of entry `menu_entry` waits for confirm after its glyph.
std::vector<uint8_t> text_file(int32_t count, int32_t menu_entry = -1, int32_t waiting = -1) {
    std::vector<std::vector<uint8_t>> entries;
    for (int32_t e = 0; e < count; e++) {
        std::vector<std::string> texts;
        for (int32_t n = 0; n <= 16; n++) texts.push_back(text_of(e, n));
        // A button wait of kind 0 (confirm) ends the text: its argument is the terminator.
        if (e == menu_entry && waiting >= 0) texts[(size_t)waiting] = glyphs({6, 2, 2});
        entries.push_back(string_table(texts));
    }
    return entry_file(entries);
}

// The place must already hold a message window, as the cast is unchecked. The stored length bounds
// the copy, and a window without text gives an empty string, which equals no text_of result.
std::string window_text(task_object* owner, int32_t place) {
    const message_text& t = ((message_window*)field_place(owner, place))->texts[0];
    return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}

class StageMenus : public ::testing::Test {
protected:
    // Tests that loop over cases call power_on() again for each row, on top of this first call.
    // That replaces `layer` and `owner`, so task pointers taken before it must not be used
    // afterwards.
    void SetUp() override { power_on(); }
    void TearDown() override { field_power_on(); }

    // A powered-on game with the menus' fonts, window bank, screen layer and a running field: each
    // test starts from it, and each row of a table of cases too.
    void power_on() {
        // The reset comes first because the steps below install onto the state it leaves: fonts,
        // pad map, sounds, files and the owner with its places.
        field_power_on();
        tiny_font_install();
        for (glyph_set& set : message_glyph_sets) set.blend = 255;
        pad_state.pad_reset_map(0);
        sound_recorder_install();
        layer = field_map_layer_new(32768);
        // Starting the clock from 0 gives each case the same timing, which matters for what steps
        // by clock units, such as the arrow.
        gfx_module.clock = 0;
        records_language = LANGUAGE;
        battle_file_serve(WINDOW_BANK_FILE, entry_file({window_bank_build()}));
        // Three places, 0 to 2: stage task, event and main task. Places 0 and 1 are filled later
        // by start().
        owner = field_owner_new(3);
        // Events run while the field's main task runs.
        field_place(owner, MAIN_PLACE) = &field_main_running(45)->task;
    }

    // One frame: the clock and frame time move by one unit, these buttons newly pressed.
    void frame(uint16_t pressed = 0) {
        // Clock and buttons are set before the tasks run, so the tasks see them in this same
        // frame.
        gfx_module.clock += 1;
        gfx_module.frame_ticks = 1;
        pad_state.controllers[0].pressed = pressed;
        // With repeat at 0 a button acts through its new press alone, so the number of cursor
        // steps follows from the pads a test lists.
        pad_state.controllers[0].repeat = 0;
        // The layer is emptied before the tasks draw. After frame() returns it therefore holds
        // this frame's sprites, which the drawing tests read back.
        layer->clear_ot(layer);
        // Packets start again at the head of the drawing buffer. Without this, the packets of
        // hundreds of test frames would pile up behind one another.
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        heap_objects.task_run(owner);
        // Loading is serviced after the tasks, so a file requested during a frame can arrive no
        // earlier than its end. This is one reason the tests wait in loops instead of counting
        // exact frames.
        cdload_module.cdload_service();
    }
    // One frame per element: {DOWN, 0, DOWN} is two presses with an idle frame between them.
    void frames(const std::vector<uint16_t>& pads) {
        for (uint16_t p : pads) frame(p);
    }

    // Enters the overlay's map and starts the event into the owner's place: its constructed child.
    task_object* start(const char* overlay, int32_t event) {
        // The caller must have served the text file already, since the event may ask for it in the
        // frames run here. The result is null when the overlay does not load or when no child
        // appears within ten frames.
        gamestate_data.game_mode = 45;
        if (!stage_script_load(overlay)) return nullptr;
        field_place(owner, 0) = stage_entry(owner);
        field_place(owner, EVENT_PLACE) = &field_event_new(event)->task;
        for (int32_t f = 0; f < 10; f++) {
            frame();
            // The event is read from its place again after each frame, because the place becomes
            // empty when the event ends.
            task_object* ev = field_place(owner, EVENT_PLACE);
            if (ev && field_place(ev, 0)) return field_place(ev, 0);
        }
        return nullptr;
    }
    bool event_running() { return field_place(owner, EVENT_PLACE) != nullptr; }

    gfx_layer* layer = nullptr;
    task_object* owner = nullptr;
};

// The prompts as written: overlay, event, question (file + language, entry), the answers' events.
const struct {
    // answers[0] belongs to the first choice and answers[1] to the second: event 9 leads to 13 or,
    // after one step down, to 14.
    const char* overlay;
    int32_t event, file, entry, answers[2];
} prompts[] = {
    {"WSTAG210", 9, 274, 2, {13, 14}},       {"WSTAG210", 1510, 274, 53, {58, 1511}},
    {"WSTAG220", 1512, 274, 54, {53, 1513}}, {"WSTAG220", 1514, 274, 55, {55, 1515}},
    {"WSTAG220", 1516, 274, 56, {56, 1517}}, {"WSTAG270", 1518, 288, 5, {59, 1519}},
    {"WSTAG270", 1520, 288, 6, {65, 1521}},  {"WSTAG280", 1522, 274, 57, {57, 1523}},
};

TEST_F(StageMenus, EachPromptAsksItsQuestionAndItsAnswerStartsTheTablesEvent) {
    for (const auto& p : prompts)
        for (int32_t cursor : {0, 1}) {
            power_on();
            const std::string row = std::string(p.overlay) + " event " + std::to_string(p.event) + " cursor " +
                                    std::to_string(cursor);
            // Sixty entries reach past 57, the highest one the table of prompts names.
            battle_file_serve(p.file + LANGUAGE, text_file(60));
            auto* prompt = (field_choice*)start(p.overlay, p.event);
            ASSERT_NE(prompt, nullptr) << row;
            // Substate 2 is where the prompt takes input; buttons sent earlier would not test the
            // choice. The limit of 40 frames makes a stuck prompt fail instead of hanging.
            for (int32_t f = 0; f < 40 && prompt->task.substate != 2; f++) frame();
            ASSERT_EQ(prompt->task.substate, 2) << row;
            EXPECT_EQ(window_text(&prompt->task, 0), text_of(p.entry, 1)) << row << ": the question is line 1";
            EXPECT_EQ(window_text(&prompt->task, 1), text_of(p.entry, 2)) << row;
            EXPECT_EQ(window_text(&prompt->task, 2), text_of(p.entry, 3)) << row;
            frames(cursor ? std::vector<uint16_t>{DOWN, 0, CONFIRM} : std::vector<uint16_t>{CONFIRM});
            field_event* answer = nullptr;
            // The answer's event appears in place 4 of the prompt some frames after confirm. The
            // loop stops in the first frame it is there, so its id is read before it runs any
            // further.
            for (int32_t f = 0; f < 40 && !answer; f++) {
                frame();
                answer = (field_event*)field_place(&prompt->task, 4);
            }
            ASSERT_NE(answer, nullptr) << row;
            EXPECT_EQ(answer->id, p.answers[cursor]) << row;
        }
}

// Adds access to the menu's windows and cursor. The tests follow the menu by its substate: 2 while
// the list waits for a choice, 3 in the frame an entry with a description is confirmed, 5 while
// the description is shown.
class InfoMenu : public StageMenus {
protected:
    // The menu of the overlay's event, waiting for a choice; its texts are entry `entry` of
    // `file` + language.
    wstag210_info_menu_task* open(const char* overlay, int32_t event, int32_t file, int32_t entry,
                                  int32_t waiting = -1) {
        // Twelve entries cover the highest one a menu here reads, which is 9.
        battle_file_serve(file + LANGUAGE, text_file(12, entry, waiting));
        auto* m = (wstag210_info_menu_task*)start(overlay, event);
        if (!m) return nullptr;
        for (int32_t f = 0; f < 40 && m->task.substate != 2; f++) frame();
        // An EXPECT, because the fatal ASSERT macros need a function returning void. A menu that
        // did not get this far is still returned, with the failure recorded.
        EXPECT_EQ(m->task.substate, 2);
        // Sounds from opening are dropped, so each test counts just those its own buttons cause.
        recorded_sounds().clear();
        return m;
    }
    message_cursor* cursor(wstag210_info_menu_task* m) {
        return (message_cursor*)field_place(&m->task, WSTAG_INFO_MENU_CURSOR_PLACE);
    }
    message_window* window(wstag210_info_menu_task* m, int32_t n) { return (message_window*)field_place(&m->task, n); }
    // Frames until the menu waits for a choice again (or has ended); false when it does not.
    bool back_to_list(wstag210_info_menu_task* m) {
        for (int32_t f = 0; f < 200; f++) {
            // The event is tested first, so that `m` is not read once its event has ended.
            if (!event_running() || m->task.substate == 2) return true;
            frame();
        }
        return false;
    }
};

TEST_F(InfoMenu, TheEntriesStandInAColumnAndTheCursorBesideTheFirst) {
    wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 8);
    for (int32_t i = 0; i < 8; i++) {
        EXPECT_EQ(window(m, i)->x, 189) << i;
        // Lines stand 14 apart: the first entry is at 33 and the eighth at 33 + 14 * 7 = 131.
        EXPECT_EQ(window(m, i)->y, 33 + 14 * i) << i;
        EXPECT_EQ(window(m, i)->visible, 1) << i;
        EXPECT_EQ(window_text(&m->task, i), text_of(1, i + 1)) << "entry " << i << " is line " << i + 1;
    }
    EXPECT_EQ(cursor(m)->x, 175);
    EXPECT_EQ(cursor(m)->y, 33);
    EXPECT_EQ(cursor(m)->visible, 1);
}

TEST_F(InfoMenu, TheCursorMovesWithinTheEightEntriesWithItsSound) {
    struct {
        const char* shows;
        std::vector<uint16_t> pads;
        int32_t cursor;
        // Counts the moves, not the presses: eight presses of DOWN from the first entry make seven
        // moves and seven sounds.
        size_t sounds;
    } cases[] = {
        {"down moves one entry", {DOWN}, 1, 1},
        {"up on the first entry changes nothing and plays nothing", {UP}, 0, 0},
        {"down and up again", {DOWN, 0, UP}, 0, 2},
        {"down seven times reaches the last", {DOWN, 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN}, 7, 7},
        {"down on the last entry changes nothing and plays nothing",
         {DOWN, 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN, 0, DOWN}, 7, 7},
    };
    for (const auto& c : cases) {
        power_on();
        wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1);
        ASSERT_NE(m, nullptr) << c.shows;
        frames(c.pads);
        EXPECT_EQ(m->cursor, c.cursor) << c.shows;
        EXPECT_EQ(cursor(m)->x, 175) << c.shows;
        EXPECT_EQ(cursor(m)->y, 33 + 14 * c.cursor) << c.shows;
        // The round brackets choose the constructor taking a count and a value, so a count of 0
        // expects an empty list.
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(c.sounds, 0x8004513E)) << c.shows;
        EXPECT_EQ(m->task.substate, 2) << c.shows;
    }
}

TEST_F(InfoMenu, ConfirmingTheEighthEntryClosesTheMenuAndEndsItsEvent) {
    wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1);
    ASSERT_NE(m, nullptr);
    // Seven steps lead from entry 0 to entry 7, the one that has no description and closes the
    // menu.
    for (int32_t n = 0; n < 7; n++) frames({DOWN, 0});
    recorded_sounds().clear();
    frame(CONFIRM);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x8004503C});
    // The press itself only plays the sound as far as is checked above; the hiding is looked for
    // one frame later.
    frame();
    EXPECT_EQ(window(m, 0)->visible, 0) << "the entries hide as the box starts closing";
    EXPECT_EQ(cursor(m)->visible, 0);
    for (int32_t f = 0; f < 40 && event_running(); f++) frame();
    EXPECT_FALSE(event_running()) << "the menu ended, and with it its event";
}

TEST_F(InfoMenu, CancelClosesTheMenuFromAnyEntry) {
    // First, middle and last entry; the last matters because confirm acts differently there.
    for (int32_t entry : {0, 3, 7}) {
        power_on();
        wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1);
        ASSERT_NE(m, nullptr);
        for (int32_t n = 0; n < entry; n++) frames({DOWN, 0});
        recorded_sounds().clear();
        frame(CANCEL);
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x800450BD}) << entry;
        for (int32_t f = 0; f < 40 && event_running(); f++) frame();
        EXPECT_FALSE(event_running()) << entry;
    }
}

TEST_F(InfoMenu, AnotherEntryShowsItsDescriptionAndReturnsToTheListWhenItHasRunToItsEnd) {
    for (int32_t entry : {0, 2, 6}) {
        power_on();
        wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1);
        ASSERT_NE(m, nullptr);
        for (int32_t n = 0; n < entry; n++) frames({DOWN, 0});
        recorded_sounds().clear();
        frame(CONFIRM);
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x8004503C}) << entry;
        EXPECT_EQ(m->task.substate, 3);
        frame();
        EXPECT_EQ(cursor(m)->hold, 1) << entry << ": the cursor holds";
        EXPECT_EQ(cursor(m)->palette_row, 7) << entry;
        for (int32_t f = 0; f < 40 && m->task.substate != 5; f++) frame();
        ASSERT_EQ(m->task.substate, 5) << entry;
        message_window* text = window(m, WSTAG_INFO_MENU_TEXT_PLACE);
        EXPECT_EQ(window_text(&m->task, WSTAG_INFO_MENU_TEXT_PLACE), text_of(1, entry + 9))
            << "entry " << entry << "'s description is line " << entry + 9;
        EXPECT_EQ(text->x, 18);
        EXPECT_EQ(text->y, 176);
        EXPECT_EQ(text->speed, 6);
        // back_to_list() is also true when the event has ended, so the two checks after it are
        // what prove that the menu went on.
        EXPECT_TRUE(back_to_list(m)) << entry;
        EXPECT_TRUE(event_running()) << entry << ": the menu goes on";
        EXPECT_EQ(m->task.substate, 2) << entry;
        EXPECT_EQ(cursor(m)->hold, 0) << entry;
        EXPECT_EQ(cursor(m)->palette_row, 0) << entry;
        EXPECT_EQ(text->visible, 0) << entry;
        EXPECT_EQ(m->cursor, entry) << entry;
    }
}

TEST_F(InfoMenu, ConfirmWhileADescriptionIsStillWrittenShowsTheRestOfItsPageAtOnce) {
    wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1);
    ASSERT_NE(m, nullptr);
    frame(CONFIRM);
    message_window* text = window(m, WSTAG_INFO_MENU_TEXT_PLACE);
    for (int32_t f = 0; f < 40 && m->task.substate != 5; f++) frame();
    ASSERT_EQ(m->task.substate, 5);
    // The description's glyphs drawn this frame, below the list.
    auto glyphs_drawn = [&] {
        size_t n = 0;
        // The last list entry stands at y 131 and the description window at 176, so this limit
        // keeps the list's glyphs out of the count.
        for (const stage_drawn_sprite& d : stage_script_drawn_sprites(layer, text->ot_entry)) n += d.y >= 176;
        return n;
    };
    // The description is a text_of string of two glyphs and no control codes, so its length in
    // bytes equals the number of sprites expected.
    const size_t whole = window_text(&m->task, WSTAG_INFO_MENU_TEXT_PLACE).size();
    frame();
    ASSERT_LT(glyphs_drawn(), whole) << "at speed 6 the description is still being written";
    recorded_sounds().clear();
    frame(CONFIRM);
    EXPECT_EQ(glyphs_drawn(), whole) << "the whole page shows in the frame of the press";
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{}) << "no page sound: the text did not wait";
    EXPECT_EQ(m->arrow, 0);
    frame();
    EXPECT_EQ(glyphs_drawn(), whole) << "and stays whole";
    EXPECT_TRUE(back_to_list(m));
    EXPECT_EQ(m->task.substate, 2);
}

TEST_F(InfoMenu, WhileADescriptionWaitsForAButtonTheArrowBlinksThroughFivePaletteRows) {
    // Entry 1's description (line 10) waits for confirm after its glyph.
    wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1, 10);
    ASSERT_NE(m, nullptr);
    frames({DOWN, 0, CONFIRM});
    message_window* text = window(m, WSTAG_INFO_MENU_TEXT_PLACE);
    for (int32_t f = 0; f < 100 && !text->message_is_waiting(text); f++) frame();
    ASSERT_TRUE(text->message_is_waiting(text));
    frame();
    ASSERT_EQ(m->arrow, 1) << "the arrow shows while the text waits";
    // From the first frame of a new row on, one step after every 4 clock units.
    int32_t row = m->arrow_row;
    // Sampling has to begin on the first frame of a row. A row lasts 4 units at one unit a frame,
    // so at most four frames bring the next change.
    for (int32_t f = 0; f < 4 && m->arrow_row == row; f++) frame();
    std::vector<int32_t> rows;
    // 24 frames are six steps of four, enough to pass through all five rows and wrap. Starting
    // from row 3, the steps show 3, 4, 0, 1, 2, 3.
    for (int32_t f = 0; f < 24; f++) {
        rows.push_back(m->arrow_row);
        frame();
    }
    const int32_t first = rows[0];
    for (int32_t f = 0; f < 24; f++) EXPECT_EQ(rows[(size_t)f], (first + f / 4) % 5) << "frame " << f;
    recorded_sounds().clear();
    frame(CONFIRM);
    EXPECT_EQ(m->arrow, 0) << "confirm clears the arrow";
    // The page sound, which is heard here because the text was waiting; confirming a description
    // still being written plays none.
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x4001C});
    EXPECT_TRUE(back_to_list(m));
    EXPECT_EQ(m->task.substate, 2);
}

TEST_F(InfoMenu, ItsBoxesAndItsBlinkingArrowAreDrawnAtTheirPlacesOnTheMapLayer) {
    // The window sprites as numbered images: a drawn rectangle's height names its image.
    for (cdload_slot& slot : cdload_module.slots) {
        if (slot.file != WINDOW_BANK_FILE) continue;
        heap_funcs.heap_free(slot.buffer);
        slot = {};
    }
    battle_file_serve(WINDOW_BANK_FILE, entry_file({stage_script_numbered_bank(70, 8)}));
    // Entry 1's description (line 10) waits for confirm after its glyph.
    wstag210_info_menu_task* m = open("WSTAG210", 8, 274, 1, 10);
    ASSERT_NE(m, nullptr);
    // Reads the layer anew at each call, so the helpers below describe the latest frame run.
    auto drawn = [&] { return stage_script_drawn_sprites(layer, 2); };
    auto image_at = [&](int32_t image, int32_t x, int32_t y) {
        for (const stage_drawn_sprite& d : drawn())
            if (d.height - 1 == image && d.x == x && d.y == y) return true;
        return false;
    };
    auto any_image = [&](int32_t image) {
        for (const stage_drawn_sprite& d : drawn())
            if (d.height - 1 == image) return true;
        return false;
    };
    frame();
    EXPECT_TRUE(image_at(36, 168, 24)) << "the open list box of eight entries";
    EXPECT_FALSE(any_image(69)) << "no description box yet";
    EXPECT_FALSE(any_image(10)) << "no arrow yet";
    frames({DOWN, 0, CONFIRM});
    message_window* text = window(m, WSTAG_INFO_MENU_TEXT_PLACE);
    for (int32_t f = 0; f < 100 && !text->message_is_waiting(text); f++) frame();
    ASSERT_TRUE(text->message_is_waiting(text));
    frame();
    EXPECT_TRUE(image_at(36, 168, 24));
    EXPECT_TRUE(image_at(69, 0, 172)) << "the open description box";
    ASSERT_TRUE(image_at(10, 292, 205)) << "the arrow while the description waits";
    // The arrow's palette row is the list box's plus the arrow's row of the frame.
    std::vector<int32_t> rows;
    // Twelve frames span several rows at four units each. The sprites are compared before frame()
    // moves on, so the drawn row and m->arrow_row belong to the same frame.
    for (int32_t f = 0; f < 12; f++) {
        // -1 marks a sprite not found, which the two ASSERT_GE lines turn into a failure before
        // the subtraction.
        int32_t box = -1, arrow = -1;
        for (const stage_drawn_sprite& d : drawn()) {
            if (d.height - 1 == 36) box = d.clut_y;
            if (d.height - 1 == 10) arrow = d.clut_y;
        }
        ASSERT_GE(box, 0);
        ASSERT_GE(arrow, 0);
        EXPECT_EQ(arrow - box, m->arrow_row) << "frame " << f;
        rows.push_back(arrow - box);
        frame();
    }
    // If the row of the first sample filled the whole list, the arrow would not have changed at
    // all.
    EXPECT_NE(std::count(rows.begin(), rows.end(), rows[0]), (long)rows.size()) << "the arrow blinks";
    frame(CONFIRM);
    EXPECT_FALSE(any_image(10)) << "confirm takes the arrow away";
}

TEST_F(InfoMenu, TheMode45MenusReadTheirEntryOfFile0x158AndEntry8OrCancelEndsTheEvent) {
    const struct {
        const char* overlay;
        // Each event has its own entry in the shared file, served as 0x158 + 2 = 0x15A.
        int32_t event, entry;
    } menus[] = {{"WSTAG924", 1602, 1}, {"WSTAG924", 1604, 2}, {"WSTAG935", 1616, 8}, {"WSTAG935", 1618, 9}};
    for (const auto& c : menus)
        for (bool cancel : {false, true}) {
            power_on();
            const std::string row = std::string(c.overlay) + " event " + std::to_string(c.event);
            wstag210_info_menu_task* m = open(c.overlay, c.event, 0x158, c.entry);
            ASSERT_NE(m, nullptr) << row;
            for (int32_t i = 0; i < 8; i++) EXPECT_EQ(window_text(&m->task, i), text_of(c.entry, i + 1)) << row;
            // Cancel is pressed on the second entry, confirm on the eighth; both must end the
            // event.
            if (cancel) {
                frames({DOWN, 0, CANCEL});
            } else {
                for (int32_t n = 0; n < 7; n++) frames({DOWN, 0});
                frame(CONFIRM);
            }
            for (int32_t f = 0; f < 40 && event_running(); f++) frame();
            EXPECT_FALSE(event_running()) << row << (cancel ? ": cancel" : ": entry 8");
        }
}

}} // namespace
