// The lab through the screen harness on synthetic files and records: the party compacted on
// opening, the lab menu and its creature picker, leaving, the party exchange, the skill view,
// the skill settings with the set-skill chooser, the technique slots and the skill chart; and
// the lab menu coming back at its picker after a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/menu_screen_names.h"
#include "game/screen_harness.h"
#include "port/game/patches.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stgvxlab/stgvxlab_80083040.h"
#include "src/stgvxlab/stgvxlab_80085000.h"
#include "src/stgvxlab/stgvxlab_80086000.h"
#include "src/stgvxlab/stgvxlab_80087000.h"
#include "src/stgvxlab/stgvxlab_80088000.h"
#include "src/stgvxlab/stgvxlab_80089000.h"
#include "src/stgvxlab/stgvxlab_8008B000.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

// The harness starts on LAB_MAP. FIELD_MAP is put in the state as the map to return to, and is
// what leaving the lab has to request.
enum : int32_t { LAB_MAP = 0x0D00, FIELD_MAP = 0x0203 };

// A number as the game's text holds it: digit d is d + 4.
std::string number(int32_t value) {
    // 40 becomes the two bytes 8 and 4. Only values from 0 up work, as a minus sign has no such
    // code.
    std::string digits = std::to_string(value);
    for (char& c : digits) c = (char)(c - '0' + 4);
    return digits;
}

// The skills of the fixture: species id 10 k names entry k of the species name file.
int16_t skill(int32_t k) { return (int16_t)(10 * k); }

// Creature n at the lab or in the party: its name "An", stats 0 and 2 to 5 of 5 + n, 40, 100,
// 20, 30, stat 6 of 100 + n, and its learned and set skills.
void creature(int32_t n, std::vector<int16_t> learned = {}, std::vector<int16_t> set = {}, int32_t active = 0) {
    // The whole block is cleared, so stats or technique slots changed by a test have to be set
    // after this call.
    gamestate_creature_block& b = gamestate_data.creatures[n];
    memset((void*)&b, 0, sizeof b);
    // A creature with code 0 does not count as owned, so the code is never left at 0 here.
    b.code = n + 3;
    b.active_skill = active;
    vexling_record& v = b.vexling;
    v.name[0] = 'A';
    v.name[1] = (char)('0' + n);
    v.stats[0] = (int16_t)(5 + n);
    v.stats[2] = 40;
    v.stats[3] = 100;
    v.stats[4] = 20;
    v.stats[5] = 30;
    v.stats[6] = (int16_t)(100 + n);
    // The level goes straight into byte 2 of the entry. It depends on the entry's position and not
    // on the skill: the first learned skill has level 10, the second 11.
    for (size_t k = 0; k < learned.size(); k++) {
        v.skills[k].id = learned[k];
        ((uint8_t*)&v.skills[k])[2] = (uint8_t)(10 + k); // the level
    }
    for (int32_t k = 0; k < 3; k++) v.set_skills[k] = k < (int32_t)set.size() ? set[k] : (int16_t)-1;
}

// The technique slots of a learned skill: bytes 8 to 19 of its entry.
void set_slots(int32_t n, int16_t id, const std::vector<uint16_t>& slots) {
    // Each slot is written as two bytes, the low one first: 0x4003 becomes 0x03, then 0x40. The
    // skill has to be learned already, since an id without an entry changes nothing.
    for (vexling_skill& s : gamestate_data.creatures[n].vexling.skills)
        if (s.id == id)
            for (size_t k = 0; k < slots.size(); k++) {
                ((uint8_t*)&s)[8 + 2 * k] = (uint8_t)slots[k];
                ((uint8_t*)&s)[9 + 2 * k] = (uint8_t)(slots[k] >> 8);
            }
}

uint16_t slot_of(int32_t n, int16_t id, int32_t k) {
    // Reads back the record's bytes that set_slots writes. 0xFFFF stands for a skill that has no
    // entry, so a test comparing with a real slot fails instead of matching an empty one.
    for (const vexling_skill& s : gamestate_data.creatures[n].vexling.skills)
        if (s.id == id) return (uint16_t)(((const uint8_t*)&s)[8 + 2 * k] | ((const uint8_t*)&s)[9 + 2 * k] << 8);
    return 0xFFFF;
}

// Runs the lab in the screen harness on made-up files and records. The constructor resets the
// global game state and serves the files, the test adds its creatures, and the helpers then press
// buttons and run frames until a wanted sub-state is reached. The picture sets are declared before
// the harness and are therefore destroyed after it.
struct lab_run {
    screen_picture_set sheet, pictures;
    screen_harness h;

    // The lab opened from the field map with the party given; the creatures are set by the test
    // before the first frame. Lab texts given take the place of the lettered ones (file 57).
    explicit lab_run(int32_t a, int32_t b = -1, int32_t c = -1, const std::vector<std::string>& lab_texts = {})
        : h(LAB_MAP) {
        records_language = 0;
        // The state is zeroed before the party and the return map are written. This also removes
        // the creatures of an earlier run, and is why the tests call creature() only after
        // constructing the run.
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        gamestate_data.return_map = FIELD_MAP;
        gamestate_data.party[0] = a;
        gamestate_data.party[1] = b;
        gamestate_data.party[2] = c;
        // The letter tells which file a shown text came from and the number which entry: "L27" is
        // entry 27 of file 57, "N2" entry 2 of file 78. The expectations in the tests depend on
        // these letters.
        const std::pair<int32_t, char> text_files[] = {{57, 'L'}, {78, 'N'}, {71, 'D'}, {162, 'T'}, {155, 'E'}};
        for (const auto& [file, letter] : text_files)
            h.serve(file, file == 57 && !lab_texts.empty() ? string_table(lab_texts) : screen_lettered_texts(letter));
        // The window file gets blank frames for the ids 0 to 70.
        std::vector<sprite_frame> window_frames;
        for (uint8_t id = 0; id <= 70; id++) window_frames.push_back({id, 0, -1, {{0, 0, 0}}});
        h.serve(646, entry_file({sprite_bank_build({{0, 0, 8, 8, 0, 0, 0}}, window_frames)}));
        // The sheet and the pictures have separate image columns, palette rows and first v values,
        // so neither set's data lands on the other's. The 52 pictures match the 52 rows of the
        // lab's species table.
        sheet.image_x = 640, sheet.image_y = 256, sheet.palette_y = 499, sheet.first_v = 0;
        for (uint8_t f = 0; f <= 62; f++) sheet.frames.push_back({f, 4, 4});
        pictures.image_x = 320, pictures.image_y = 256, pictures.palette_y = 498, pictures.first_v = 128;
        for (uint8_t f = 0; f < 52; f++) pictures.frames.push_back({f, 4, 4});
        h.serve(0x2C5, entry_file({sheet.description(), pictures.description()}));
        h.serve(0x2C6, entry_file({sheet.strips(), sheet.strips(), pictures.strips()}));
        // Naming the frames lets a recorded draw be matched by its frame number, as the arrow and
        // background tests do.
        h.name_frames(sheet);
        h.name_frames(pictures);
        memset(records_species, 0, sizeof records_species);
        // Nine species with ids 10 to 90, whose names are texts 1 to 9. So skill(k) shows as "N"
        // followed by k for k from 1 to 9; a test that needs names beyond that has to add records.
        records_species_count = 9;
        for (uint32_t k = 0; k < records_species_count; k++) {
            records_species[k][SPECIES_ID] = (uint8_t)(10 * (k + 1));
            records_species[k][SPECIES_NAME_TEXT] = (uint8_t)(k + 1);
        }
    }
    ~lab_run() {
        // The record tables are global and outlast the run, so they are emptied for the tests that
        // follow. The technique records are cleared as well, in case a test filled them.
        memset(records_species, 0, sizeof records_species);
        records_species_count = 0;
        memset(records_techniques, 0, sizeof records_techniques);
    }

    // The record is looked up again on each call and is null while there is no scene. The menu and
    // the screen below are found through it and are null as long as it is.
    lab_task_record* lab() const { return h.scene() ? (lab_task_record*)screen_place(h.scene(), 0) : nullptr; }
    lab_menu_record* menu() const { return lab() ? (lab_menu_record*)screen_place(&lab()->task, LAB_PLACE_MENU) : nullptr; }
    // Null while none of the menu's three screens is open, which the tests use to see that a
    // screen has closed.
    task_object* screen() const { return lab() ? screen_place(&lab()->task, LAB_PLACE_SCREEN) : nullptr; }
    // The cast is unchecked: T has to be the record of the screen that is open, and the result is
    // null when none is.
    template <typename T> T* screen_as() const { return (T*)screen(); }

    // Frames until the task is running in the sub-state; whether it got there.
    template <typename F> bool run_until(F at, int32_t limit = 200) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // limit turns a state that is not reached into a failed test instead of an endless loop.
        for (int32_t n = 0; n < limit; n++) {
            if (at()) return true;
            h.frame();
        }
        return false;
    }
    // State 1 is a running task. Checking it as well keeps a task that is opening or closing from
    // passing on its sub-state number alone, and a null task simply does not match.
    static bool in(const task_object* t, int32_t substate) { return t && t->state == 1 && t->substate == substate; }
    bool menu_at(int32_t substate) {
        // The menu is fetched anew on each pass because it may not exist yet when the waiting
        // starts.
        return run_until([&] { return in(menu() ? &menu()->task : nullptr, substate); });
    }
    bool screen_at(int32_t substate) {
        return run_until([&] { return in(screen(), substate); });
    }
    std::vector<uint32_t> press(uint16_t buttons) { return h.press(buttons); }
    // The menu's choice taken and the picker reached.
    bool to_picker(int32_t choice) {
        if (!menu_at(LAB_MENU_CHOOSING)) return false;
        // Down is counted from the first choice, so this works on a freshly opened menu and not on
        // one whose choice has moved.
        for (int32_t k = 0; k < choice; k++) press(DOWN);
        press(CIRCLE);
        return menu_at(LAB_MENU_PICKING);
    }
    // The picker's place taken for the choice's screen, which is then running.
    bool to_screen(int32_t choice, int32_t place = 0) {
        // Places are counted with Right from place 0. For the exchange they include empty places;
        // for the other two choices the picker goes through the filled ones only.
        if (!to_picker(choice)) return false;
        for (int32_t k = 0; k < place; k++) press(RIGHT);
        press(CIRCLE);
        // This waits only for the screen to be running. Each screen has its own sub-states, so the
        // caller waits for the one that takes input.
        return run_until([&] { return screen() && screen()->state == 1; });
    }
};

// The first sound of a press, which a window's opening or closing sound may follow.
uint32_t first_sound(const std::vector<uint32_t>& sounds) { return sounds.empty() ? 0 : sounds[0]; }

bool visible(task_object* task, int32_t place) {
    // False both for a hidden window and for a place that holds no window, so an expected false
    // does not prove that the window exists.
    auto* w = (message_window*)screen_place(task, place);
    return w && w->message_is_visible(w);
}

TEST(LabScreen, TheLabOpensWithThePartyCompactedAndItsMenu) {
    // The only member starts in the middle place, so finding it in place 0 shows that opening the
    // lab compacts the party.
    lab_run run(-1, 4, -1);
    creature(4);
    ASSERT_TRUE(run.menu_at(LAB_MENU_CHOOSING));
    EXPECT_EQ(gamestate_data.party[0], 4);
    EXPECT_EQ(gamestate_data.party[1], -1);
    EXPECT_EQ(gamestate_data.party[2], -1);
    EXPECT_EQ(run.lab()->party_count, 1);
    task_object* m = &run.menu()->task;
    EXPECT_EQ(screen_text_at(run.h, m, LAB_MENU_PLACE_TITLE), "L1");
    EXPECT_EQ(screen_text_at(run.h, m, LAB_MENU_PLACE_HELP), "L5");
    for (int32_t k = 0; k < 3; k++)
        EXPECT_EQ(screen_text_at(run.h, m, LAB_MENU_PLACE_CHOICES + k), "L" + std::to_string(2 + k));
}

TEST(LabScreen, TheMenuChoiceStaysWithinItsThreeChoices) {
    lab_run run(0);
    creature(0);
    ASSERT_TRUE(run.menu_at(LAB_MENU_CHOOSING));
    // The first Up and the third Down try to go past the ends: the choice stays and no sound is
    // played, as the menu does not wrap.
    const struct {
        uint16_t button;
        int32_t choice;
        bool sound;
    } steps[] = {{UP, 0, false}, {DOWN, 1, true}, {DOWN, 2, true}, {DOWN, 2, false}, {UP, 1, true}};
    for (const auto& s : steps) {
        std::vector<uint32_t> sounds = run.press(s.button);
        EXPECT_EQ(run.menu()->choice, s.choice);
        // The comparison is with exactly one cursor sound, so a second sound in the same press
        // would fail too.
        EXPECT_EQ(sounds == std::vector<uint32_t>{SOUND_CURSOR}, s.sound) << "to choice " << s.choice;
    }
}

TEST(LabScreen, LeavingFromTheMenuFadesOutFor30FramesAndRequestsTheOpenedFromMap) {
    lab_run run(0);
    creature(0);
    ASSERT_TRUE(run.menu_at(LAB_MENU_CHOOSING));
    // Remembers where the records stand, so that fades from the opening of the lab are not counted
    // below.
    size_t first = run.h.records.size();
    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    ASSERT_TRUE(run.h.run_until_map(120));
    std::vector<screen_fade> fades;
    for (size_t r = first; r < run.h.records.size(); r++)
        fades.insert(fades.end(), run.h.records[r].fades.begin(), run.h.records[r].fades.end());
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].direction, 0);
    // The step is full brightness spread over the 30 frames: 0xFF00 / 30 = 2176 a frame.
    EXPECT_EQ(fades[0].step, 0xFF00 / 30);
    EXPECT_EQ(screen_maps(run.h.records), (std::vector<screen_map_request>{{FIELD_MAP, 0}}));
    // The count takes in every frame since the button press, so it is a lower limit: a map
    // requested before the fade could finish would fail.
    EXPECT_GE(run.h.records.size() - first, 30u) << "the map follows the fade";
}

TEST(LabScreen, ThePickerOffersEveryPlaceForTheExchangeAndTheFilledOnesOtherwise) {
    // With two members the exchange still offers the empty third place, so that a creature can be
    // put there; the skill screens offer just the two members.
    const struct {
        int32_t choice, entries;
    } cases[] = {{0, 3}, {1, 2}, {2, 2}};
    for (const auto& c : cases) {
        lab_run run(0, 1);
        creature(0);
        creature(1);
        ASSERT_TRUE(run.to_picker(c.choice)) << c.choice;
        EXPECT_EQ(run.menu()->picker_entries, c.entries) << c.choice;
        EXPECT_EQ(run.lab()->selected_place, 0);
        // From place 0 Left wraps to the last entry, which is place 2 for the exchange and place 1
        // for the others. Right then wraps back, so both directions are tested at their ends.
        EXPECT_EQ(run.press(LEFT), std::vector<uint32_t>{SOUND_LIST_MOVE}) << c.choice;
        EXPECT_EQ(run.lab()->selected_place, c.entries - 1) << "Left on place 0 goes to the last entry";
        EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{SOUND_LIST_MOVE}) << c.choice;
        EXPECT_EQ(run.lab()->selected_place, 0) << "Right past the last goes to place 0";
        EXPECT_EQ(run.menu()->choice, c.choice);
    }
}

TEST(LabScreen, TheCreaturePanelShowsTheMemberOrTheEmptyPlace) {
    lab_run run(2);
    creature(2);
    ASSERT_TRUE(run.to_picker(0));
    task_object* m = &run.menu()->task;
    // The panel's places are counted from its first label: the five numbers begin at 5 and the
    // name is at 10.
    const int32_t numbers = LAB_MENU_PLACE_PANEL + 5, name = LAB_MENU_PLACE_PANEL + 10;
    // creature(2) gives stat 0 the value 5 + 2 = 7. Stat 1 is not on the panel, so the second
    // number is already stat 2.
    EXPECT_EQ(screen_text_at(run.h, m, numbers), number(7)) << "stat 0";
    EXPECT_EQ(screen_text_at(run.h, m, numbers + 1), number(40)) << "stat 2";
    EXPECT_EQ(screen_text_at(run.h, m, numbers + 4), number(30)) << "stat 5";
    EXPECT_EQ(screen_text_at(run.h, m, name), "A2");
    EXPECT_EQ(screen_palette_at(run.h, m, name), 0);
    EXPECT_EQ(screen_text_at(run.h, m, LAB_MENU_PLACE_PANEL), "L21") << "the first label";
    // Left from place 0 wraps to the empty place 2, whose panel shows fixed texts in place of the
    // name and the numbers.
    run.press(LEFT);
    EXPECT_EQ(screen_text_at(run.h, m, name), "L27");
    EXPECT_EQ(screen_palette_at(run.h, m, name), 7);
    EXPECT_EQ(screen_text_at(run.h, m, numbers), "L28");
    for (int32_t k = 1; k < 5; k++) EXPECT_EQ(screen_text_at(run.h, m, numbers + k), "L18") << k;
}

// A creature's name is its record's one-byte text: the panel's name window and the skill
// chart's title (lab text 39, which inserts text 1) show its glyphs, codes 6 and 8 here, in the
// font made to show.
TEST(LabScreen, TheCreaturesNameShowsInItsRecordsOneByteCodes) {
    std::vector<std::string> texts;
    for (int32_t n = 0; n < 120; n++) texts.push_back("L" + std::to_string(n));
    // Text 39 is replaced by codes that insert text 1, the creature's name, so that the chart's
    // title holds the name and nothing else.
    texts[39] = "\x02\x05\x01";
    const struct {
        const char* what;
        int32_t choice;
        bool chart;
        int32_t x, y; // the window
    } cases[] = {{"the creature panel's name", 1, false, 51, 23}, {"the skill chart's title", 2, true, 20, 25}};
    for (const auto& c : cases) {
        lab_run run(2, -1, -1, texts);
        creature(2, {386});
        // The name given by creature() is overwritten before the first frame. The whole field is
        // cleared first, so no older character follows the two codes.
        char* name = gamestate_data.creatures[2].vexling.name;
        memset(name, 0, 24);
        name[0] = 6;
        name[1] = 8;
        screen_font_show();
        // The two windows belong to different screens, so each case waits for its own to be ready
        // before the picture is taken.
        if (c.chart) {
            ASSERT_TRUE(run.to_screen(c.choice)) << c.what;
            ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING)) << c.what;
        } else {
            ASSERT_TRUE(run.to_picker(c.choice)) << c.what;
        }
        run.h.frames(2);
        const std::string path = make_scratch_dir() + "/lab_name_" + std::to_string(c.choice) + ".ppm";
        ASSERT_TRUE(run.h.write_picture(path));
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        // Glyph 6 (4 wide) one pixel right of the pen, glyph 8 (6 wide) 5 pixels further.
        const std::vector<int> first = screen_glyph_rgb(6, 0), second = screen_glyph_rgb(8, 0);
        // The sampled points are six pixels apart, one in each glyph, and each is compared with
        // its own glyph's colour. A wrong code, a swapped order or a shifted window therefore
        // shows.
        screen_expect_pixels(path, {{c.what, c.x + 2, c.y + 4, first[0], first[1], first[2]},
                                    {c.what, c.x + 8, c.y + 4, second[0], second[1], second[2]}});
    }
}

TEST(LabScreen, TriangleOpensTheSkillViewOnlyOnAFilledPlaceOfTheExchange) {
    const struct {
        const char* shows;
        int32_t choice, place;
        bool opens;
    } cases[] = {
        {"the exchange on a member", 0, 0, true},
        {"the exchange on an empty place", 0, 2, false},
        {"the skill settings", 1, 0, false},
        {"the skill chart", 2, 0, false},
    };
    for (const auto& c : cases) {
        lab_run run(0);
        creature(0, {skill(1)}, {skill(1)});
        ASSERT_TRUE(run.to_picker(c.choice)) << c.shows;
        // In the exchange Left from place 0 goes to place 2, which is empty here; this is how the
        // second case gets there.
        if (c.place) run.press(LEFT);
        std::vector<uint32_t> sounds = run.press(TRIANGLE);
        EXPECT_EQ(sounds == std::vector<uint32_t>{SOUND_LIST_CONFIRM}, c.opens) << c.shows;
        // The menu gets 30 frames before the check, so that a view that opens late is still
        // noticed in the cases where none may appear.
        run.h.frames(30);
        task_object* view = screen_place(&run.menu()->task, LAB_MENU_PLACE_VIEW);
        EXPECT_EQ(view != nullptr, c.opens) << c.shows;
        if (!c.opens) {
            EXPECT_EQ(run.menu()->task.substate, LAB_MENU_PICKING) << c.shows;
        }
    }
}

TEST(LabScreen, WithNoCreatureAtTheLabTheEmptyEntryEmptiesThePlaceAndTheMenuComesBack) {
    lab_run run(0, 1);
    creature(0);
    creature(1);
    ASSERT_TRUE(run.to_screen(0));
    ASSERT_TRUE(run.screen_at(LAB_PARTY_CHOOSING));
    auto* s = run.screen_as<lab_party_screen_record>();
    // Both creatures are in the party, so nobody is at the lab. The party has two members and the
    // place is filled, which leaves the empty entry, -1, as the only candidate.
    EXPECT_EQ(s->count, 1);
    EXPECT_EQ(s->candidates[0], -1);
    EXPECT_EQ(screen_text_at(run.h, &s->task, LAB_PARTY_PLACE_PANEL + 10), "L27") << "the empty entry's panel";
    EXPECT_TRUE(run.press(LEFT).empty()) << "one entry: Left does nothing";
    EXPECT_TRUE(run.press(RIGHT).empty()) << "one entry: Right does nothing";
    EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_LIST_CONFIRM});
    ASSERT_TRUE(run.menu_at(LAB_MENU_PICKING));
    EXPECT_EQ(run.screen(), nullptr);
    // Emptying place 0 leaves {-1, 1, -1}, which is compacted to {1, -1, -1}. The selected place
    // is still 0 but now holds creature 1, so the panel has to be filled again and shows "A1".
    EXPECT_EQ(gamestate_data.party[0], 1);
    EXPECT_EQ(gamestate_data.party[1], -1);
    EXPECT_EQ(run.lab()->party_count, 1);
    EXPECT_EQ(run.menu()->choice, 0) << "the same choice";
    EXPECT_EQ(run.lab()->selected_place, 0) << "the same place";
    EXPECT_EQ(screen_text_at(run.h, &run.menu()->task, LAB_MENU_PLACE_PANEL + 10), "A1") << "the panel refilled";
    // Going back to the picker stays inside the lab; no map may be requested.
    EXPECT_TRUE(screen_maps(run.h.records).empty());
}

TEST(LabScreen, TheLastMemberCannotBeRemovedAndAnEmptyPlaceCannotBeEmptied) {
    // Both cases give an empty candidate list for different reasons: in the first the party would
    // be left without a member, in the second there is nothing to remove and no creature to put
    // in.
    const struct {
        const char* shows;
        int32_t place;
    } cases[] = {{"a party of one: no empty entry, Circle refused", 0}, {"an empty place with no creature at the lab", 1}};
    for (const auto& c : cases) {
        lab_run run(0);
        creature(0);
        ASSERT_TRUE(run.to_screen(0, c.place)) << c.shows;
        ASSERT_TRUE(run.screen_at(LAB_PARTY_CHOOSING)) << c.shows;
        auto* s = run.screen_as<lab_party_screen_record>();
        EXPECT_EQ(s->count, 0) << c.shows;
        // With nothing to choose the help text takes palette 7, the one used for an empty place's
        // name.
        EXPECT_EQ(screen_palette_at(run.h, &s->task, LAB_PARTY_PLACE_HELP), 7) << c.shows;
        EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_CANCEL}) << c.shows;
        // The frames give a closing screen time to leave its choosing state, so that a refusal is
        // told from a slow exit.
        run.h.frames(20);
        EXPECT_EQ(run.screen()->substate, LAB_PARTY_CHOOSING) << c.shows;
        EXPECT_EQ(gamestate_data.party[0], 0) << c.shows;
        EXPECT_EQ(gamestate_data.party[1], -1) << c.shows;
    }
}

TEST(LabScreen, TheExchangeWithCreaturesAtTheLab) {
    lab_run run(0, 1);
    // Creatures 0 and 1 are the party, so 4 and 6 are at the lab and come first in the list, with
    // the empty entry last.
    for (int32_t n : {0, 1, 4, 6}) creature(n);
    ASSERT_TRUE(run.to_screen(0, 1));
    ASSERT_TRUE(run.screen_at(LAB_PARTY_CHOOSING));
    auto* s = run.screen_as<lab_party_screen_record>();
    ASSERT_EQ(s->count, 3);
    EXPECT_EQ(std::vector<int32_t>(s->candidates, s->candidates + 3), (std::vector<int32_t>{4, 6, -1}));
    EXPECT_EQ(screen_text_at(run.h, &s->task, LAB_PARTY_PLACE_PANEL + 10), "A4");
    EXPECT_EQ(run.press(LEFT), std::vector<uint32_t>{SOUND_LIST_MOVE});
    EXPECT_EQ(s->cursor, 2) << "wraps to the empty entry";
    EXPECT_TRUE(run.press(TRIANGLE).empty()) << "no skill view of the empty entry";
    // The second Left goes from the empty entry at index 2 to creature 6 at index 1.
    run.press(LEFT);
    EXPECT_EQ(screen_text_at(run.h, &s->task, LAB_PARTY_PLACE_PANEL + 10), "A6");
    run.press(CIRCLE);
    ASSERT_TRUE(run.menu_at(LAB_MENU_PICKING));
    // The chosen creature takes place 1 and the member in place 0 is untouched. Creature 1, no
    // longer in the party, is thereby at the lab.
    EXPECT_EQ(gamestate_data.party[0], 0);
    EXPECT_EQ(gamestate_data.party[1], 6);
    EXPECT_EQ(run.lab()->selected_place, 1);
}

TEST(LabScreen, TheSkillViewScrollsOnlyALongListAndStopsAtItsEnds) {
    // Three rows are visible. With five entries the cursor goes down two rows first, then the list
    // moves by two, to first = 5 - 3 = 2; shorter lists keep first at 0.
    const struct {
        const char* shows;
        int32_t skills;
        bool scrollbar;
        int32_t row, first;
    } cases[] = {
        {"three entries: no scroll bar, Down stops at row 2", 3, false, 2, 0},
        {"two entries: Down stops at row 1", 2, false, 1, 0},
        {"five entries: a scroll bar, the list moves", 5, true, 2, 2},
    };
    for (const auto& c : cases) {
        lab_run run(0);
        std::vector<int16_t> learned;
        for (int32_t k = 1; k <= c.skills; k++) learned.push_back(skill(k));
        creature(0, learned, {skill(1)});
        ASSERT_TRUE(run.to_picker(0)) << c.shows;
        run.press(TRIANGLE);
        // The view is looked up again on each use because it is gone after Cross, and a kept
        // pointer would outlive it.
        auto view = [&] { return (lab_skill_view_record*)screen_place(&run.menu()->task, LAB_MENU_PLACE_VIEW); };
        ASSERT_TRUE(run.run_until([&] { return view() && lab_run::in(&view()->task, LAB_VIEW_BROWSING); })) << c.shows;
        EXPECT_EQ(view()->count, c.skills) << c.shows;
        EXPECT_EQ(screen_place(&view()->task, LAB_VIEW_PLACE_SCROLLBAR) != nullptr, c.scrollbar) << c.shows;
        // Five presses are more than any of the lists needs, the longest taking four, so the
        // checks after them are made at the end of the list.
        for (int32_t k = 0; k < 5; k++) run.press(DOWN);
        EXPECT_EQ(view()->row, c.row) << c.shows;
        EXPECT_EQ(view()->first, c.first) << c.shows;
        EXPECT_TRUE(run.press(DOWN).empty()) << c.shows << ": at the end Down does nothing";
        EXPECT_EQ(screen_text_at(run.h, &view()->task, LAB_VIEW_PLACE_ROWS), "N" + std::to_string(c.first + 1))
            << c.shows;
        // Up walks back to the first row, and the list with it to its first entry.
        for (int32_t k = 0; k < c.row + c.first; k++)
            EXPECT_EQ(run.press(UP), std::vector<uint32_t>{SOUND_CURSOR}) << c.shows << ", up " << k;
        EXPECT_EQ(view()->row, 0) << c.shows;
        EXPECT_EQ(view()->first, 0) << c.shows;
        EXPECT_TRUE(run.press(UP).empty()) << c.shows << ": at the top Up does nothing";
        EXPECT_EQ(screen_text_at(run.h, &view()->task, LAB_VIEW_PLACE_ROWS), "N1") << c.shows;
        // Cross closes the view, and the menu's picker comes back.
        EXPECT_EQ(first_sound(run.press(CROSS)), SOUND_CANCEL) << c.shows;
        ASSERT_TRUE(run.menu_at(LAB_MENU_PICKING)) << c.shows;
        EXPECT_EQ(view(), nullptr) << c.shows;
    }
}

TEST(LabScreen, TheSkillViewsDetailsAddTheSpeciesBonusUpTo999) {
    lab_run run(0);
    creature(0, {skill(2), skill(1)}, {skill(2)}, skill(2));
    // Chosen so that one stat passes the limit and the other does not: 990 + 20 would be 1010 and
    // shows 999, while 50 + 5 shows 55.
    gamestate_data.creatures[0].vexling.stats[6] = 990;
    gamestate_data.creatures[0].vexling.stats[7] = 50;
    // Species 20 (record 1): stat 6's bonus 20, stat 7's 5; technique 3 in its first slot, on.
    records_species[1][2] = 20;
    records_species[1][4] = 5;
    // Bit 14 in 0x4003 marks technique 3 as on and bit 15 in 0x8001 marks technique 1 as fixed.
    // The four zero slots between them stay empty.
    set_slots(0, skill(2), {0x4003, 0, 0, 0, 0, 0x8001});
    ASSERT_TRUE(run.to_picker(0));
    run.press(TRIANGLE);
    auto view = [&] { return screen_place(&run.menu()->task, LAB_MENU_PLACE_VIEW); };
    ASSERT_TRUE(run.run_until([&] { return lab_run::in(view(), LAB_VIEW_BROWSING); }));
    task_object* v = view();
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_TITLE), "L31");
    // Skill 20 is first because it is set, and skill 10 follows as a learned one. The first
    // palette differs because skill 20 is also the active skill.
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_ROWS), "N2");
    EXPECT_EQ(screen_palette_at(run.h, v, LAB_VIEW_PLACE_ROWS), 1) << "the active skill";
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_ROWS + 1), "N1");
    EXPECT_EQ(screen_palette_at(run.h, v, LAB_VIEW_PLACE_ROWS + 1), 0);
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_NAME), "N2");
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_LEVEL_LABEL), "L19");
    // The level comes from the learned entry of the skill shown; skill 20 is the first entry and
    // so has level 10.
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_LEVEL), number(10));
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_STATS), number(999)) << "990 + 20";
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_STATS + 1), number(55)) << "50 + 5";
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_TECHNIQUES), "T3");
    EXPECT_EQ(screen_palette_at(run.h, v, LAB_VIEW_PLACE_TECHNIQUES), 4) << "switched on";
    EXPECT_EQ(screen_text_at(run.h, v, LAB_VIEW_PLACE_TECHNIQUES + 5), "T1");
    EXPECT_EQ(screen_palette_at(run.h, v, LAB_VIEW_PLACE_TECHNIQUES + 5), 3) << "fixed";
    EXPECT_FALSE(visible(v, LAB_VIEW_PLACE_TECHNIQUES + 1)) << "an empty slot";
}

TEST(LabScreen, ASkillViewWithoutSetSkillsShowsEntry30AndOneNotClosableIgnoresCross) {
    lab_run run(0);
    creature(0, {skill(1), skill(2)}, {});
    ASSERT_TRUE(run.menu_at(LAB_MENU_CHOOSING));
    run.menu()->task.hold = -1; // the menu sits still, so that only the view takes the buttons
    // The view is made directly, not through the menu, because the menu opens one that Cross can
    // close.
    task_object* view = lab_skill_view_new(0, 0, 0);
    // Only a task placed in the scene is run by the frames below. Place 1 is used because the lab
    // itself sits in place 0.
    task_places(run.h.scene())[1] = view;
    ASSERT_TRUE(run.run_until([&] { return lab_run::in(view, LAB_VIEW_BROWSING); }));
    // Two skills are learned but none is set, and this view lists the set ones only, so it is
    // empty and shows text 27 in its first row.
    EXPECT_EQ(((lab_skill_view_record*)view)->count, 0);
    EXPECT_EQ(screen_text_at(run.h, view, LAB_VIEW_PLACE_TITLE), "L30");
    EXPECT_EQ(screen_text_at(run.h, view, LAB_VIEW_PLACE_ROWS), "L27");
    EXPECT_FALSE(visible(view, LAB_VIEW_PLACE_ROWS + 1));
    // Without entries the cursor has nowhere to go, and Cross has to be ignored: no sound, and the
    // view still running in the same sub-state.
    for (uint16_t b : {UP, DOWN, CROSS}) EXPECT_TRUE(run.press(b).empty()) << b;
    EXPECT_EQ(view->state, 1);
    EXPECT_EQ(view->substate, LAB_VIEW_BROWSING);
    EXPECT_EQ(((lab_skill_view_record*)view)->row, 0);
}

// The skill settings screen of the lab, opened on the first member.
struct settings_run : lab_run {
    using lab_run::lab_run;
    lab_skill_settings_record* settings() const { return screen_as<lab_skill_settings_record>(); }
    // The settings are the menu's second choice. The picker's place stays 0, so a test for another
    // member goes through to_screen itself.
    bool open() { return to_screen(1) && screen_at(LAB_SETTINGS_CHOOSING); }
    // Null while the screen is not open or has no task in that place, so the tests can wait both
    // for a child to appear and for it to be gone.
    task_object* child(int32_t place) const { return settings() ? screen_place(&settings()->task, place) : nullptr; }
    lab_skill_view_record* view() const { return (lab_skill_view_record*)child(LAB_SETTINGS_PLACE_VIEW); }
    lab_slots_record* slots() const { return (lab_slots_record*)child(LAB_SETTINGS_PLACE_SLOTS); }
    // Frames until the settings' skill view takes input; whether it does.
    bool view_browsing() {
        // The check for null comes first because the view is taken away and made again when a
        // chooser or the slots screen opens and closes.
        return run_until([&] { return view() && in(&view()->task, LAB_VIEW_BROWSING); });
    }
    // Frames until the technique slots screen runs in the sub-state; whether it does.
    bool slots_at(int32_t substate) {
        return run_until([&] { return slots() && in(&slots()->task, substate); });
    }
    // The action taken and a set skill chosen in the settings' skill view.
    bool pick(int32_t action, int32_t row = 0) {
        // Action 0 replaces a set skill and action 1 opens the technique slots. The row is that of
        // the set skill, counted from the first.
        if (!open()) return false;
        for (int32_t k = 0; k < action; k++) press(DOWN);
        press(CIRCLE);
        if (!screen_at(LAB_SETTINGS_PICKING)) return false;
        auto* view = (lab_skill_view_record*)child(LAB_SETTINGS_PLACE_VIEW);
        // The settings reach their picking state before the view is ready to take buttons, so both
        // have to be waited for; an early press could be lost.
        if (!run_until([&] { return in(&view->task, LAB_VIEW_BROWSING); })) return false;
        for (int32_t k = 0; k < row; k++) press(DOWN);
        press(CIRCLE);
        // True means only that Circle was pressed. What opens next, a chooser, the slots or a
        // message, is for the caller to wait for.
        return true;
    }
};

TEST(LabScreen, ASkillSettingsActionWithoutEnoughSkillsShowsItsMessage) {
    // With three learned skills, all of them set, no other skill is left to swap in. With none
    // learned there is no skill whose technique slots could be shown.
    const struct {
        const char* shows;
        std::vector<int16_t> learned;
        int32_t action;
        std::string message;
    } cases[] = {
        {"three learned skills: no chooser", {skill(1), skill(2), skill(3)}, 0, "L36"},
        {"no learned skill: no technique slots", {}, 1, "L37"},
    };
    for (const auto& c : cases) {
        settings_run run(0);
        // The learned skills are also passed as the set ones, so each case has no learned skill
        // that is not set.
        creature(0, c.learned, c.learned);
        ASSERT_TRUE(run.open()) << c.shows;
        if (c.action) run.press(DOWN);
        EXPECT_EQ(first_sound(run.press(CIRCLE)), SOUND_CONFIRM) << c.shows;
        ASSERT_TRUE(run.screen_at(LAB_SETTINGS_MESSAGE)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, run.screen(), LAB_SETTINGS_PLACE_MESSAGE), c.message) << c.shows;
        EXPECT_EQ(run.child(LAB_SETTINGS_PLACE_CHOOSER), nullptr) << c.shows;
        EXPECT_EQ(first_sound(run.press(CIRCLE)), SOUND_LIST_CONFIRM) << c.shows;
        EXPECT_TRUE(run.screen_at(LAB_SETTINGS_CHOOSING)) << c.shows;
    }
}

TEST(LabScreen, ASetSkillWithoutTechniqueSlotsShowsEntry37) {
    settings_run run(0);
    creature(0, {skill(1), skill(2)}, {skill(1), skill(2)});
    // Only the second skill gets a slot. The first keeps its zeroed slots and has to give the
    // message; the second shows that the picking still works afterwards.
    set_slots(0, skill(2), {0x4001});
    ASSERT_TRUE(run.pick(1));
    ASSERT_TRUE(run.screen_at(LAB_SETTINGS_SLOTS_MESSAGE));
    EXPECT_EQ(screen_text_at(run.h, run.screen(), LAB_SETTINGS_PLACE_MESSAGE), "L37");
    EXPECT_EQ(run.child(LAB_SETTINGS_PLACE_SLOTS), nullptr);
    // While the message is up the skill view stays open with its cursor hidden, so that one Circle
    // does not act on both.
    EXPECT_EQ(run.child(LAB_SETTINGS_PLACE_VIEW)->substate, LAB_VIEW_CURSOR_HIDDEN);
    run.press(CIRCLE);
    ASSERT_TRUE(run.screen_at(LAB_SETTINGS_PICKING));
    // The second set skill has a slot: its technique slots open.
    run.h.frames(5);
    run.press(DOWN);
    run.press(CIRCLE);
    EXPECT_TRUE(run.run_until([&] { return run.child(LAB_SETTINGS_PLACE_SLOTS) != nullptr; }));
}

TEST(LabScreen, ReplacingTheActiveSkillAsksForTheNewOne) {
    // Skill 10 is both active and in the replaced first place, so it can no longer be active once
    // it is replaced, and a new one is asked for.
    const struct {
        const char* shows;
        std::vector<uint16_t> answer;
        int32_t active;
    } cases[] = {
        {"Cross: no active skill", {CROSS}, 0},
        {"the second set skill", {DOWN, CIRCLE}, skill(2)},
        {"the fourth choice: none", {DOWN, DOWN, DOWN, CIRCLE}, 0},
    };
    for (const auto& c : cases) {
        settings_run run(0);
        // Four learned skills with three set leave exactly one, skill 40, that can be chosen.
        creature(0, {skill(1), skill(2), skill(3), skill(4)}, {skill(1), skill(2), skill(3)}, skill(1));
        ASSERT_TRUE(run.pick(0)) << c.shows;
        auto chooser = [&] { return (lab_skill_chooser_record*)run.child(LAB_SETTINGS_PLACE_CHOOSER); };
        ASSERT_TRUE(run.run_until([&] { return chooser() && lab_run::in(&chooser()->task, LAB_CHOOSER_LISTING); }))
            << c.shows;
        // The chooser has two columns. Down and Right lead from index 0 to 1 + 2 * 1 = 3, the
        // fourth learned skill.
        EXPECT_EQ(run.press(DOWN), std::vector<uint32_t>{SOUND_CURSOR}) << c.shows;
        EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{SOUND_CURSOR}) << c.shows;
        EXPECT_EQ(chooser()->column, 1) << c.shows;
        EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_CONFIRM}) << c.shows;
        // The new set skill is in the record as soon as Circle is pressed, before the question is
        // answered; Cross on the question therefore does not undo the replacement.
        EXPECT_EQ(gamestate_data.creatures[0].vexling.set_skills[0], skill(4)) << c.shows;
        ASSERT_TRUE(run.run_until([&] { return chooser() && lab_run::in(&chooser()->task, LAB_CHOOSER_ASKING); }))
            << c.shows;
        task_object* t = &chooser()->task;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_CHOOSER_PLACE_QUESTION), "L43") << "the question, " << c.shows;
        // The choices are the three set skills after the change, with none as the fourth. That is
        // why the first one is already skill 40 and one Down leads to skill 20.
        EXPECT_EQ(screen_text_at(run.h, t, LAB_CHOOSER_PLACE_CHOICES), "N4") << "the new first set skill, " << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_CHOOSER_PLACE_CHOICES + 3), "L44") << "no active skill, " << c.shows;
        for (uint16_t b : c.answer) run.press(b);
        EXPECT_EQ(gamestate_data.creatures[0].active_skill, c.active) << c.shows;
        // Every answer, Cross included, has to close the chooser.
        EXPECT_TRUE(run.run_until([&] { return chooser() == nullptr; })) << c.shows;
    }
}

TEST(LabScreen, ReplacingAnotherSkillKeepsTheActiveOneAndASetSkillCannotBeChosenTwice) {
    settings_run run(0);
    creature(0, {skill(1), skill(2), skill(3), skill(4)}, {skill(1), skill(2), skill(3)}, skill(1));
    // Row 1 is skill 20, which is not the active one, so no question may follow the replacement.
    ASSERT_TRUE(run.pick(0, 1));
    auto chooser = [&] { return (lab_skill_chooser_record*)run.child(LAB_SETTINGS_PLACE_CHOOSER); };
    ASSERT_TRUE(run.run_until([&] { return chooser() && lab_run::in(&chooser()->task, LAB_CHOOSER_LISTING); }));
    EXPECT_EQ(chooser()->row_replaced, 1);
    // The cursor starts on the first learned skill, which is in the set already. The refusal
    // leaves the chooser open, so the next presses go on from there.
    EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_CANCEL}) << "skill 10 is set already";
    run.press(DOWN);
    run.press(RIGHT);
    EXPECT_EQ(first_sound(run.press(CIRCLE)), SOUND_CONFIRM);
    // Waiting for the chooser to vanish without giving an answer also shows that the question did
    // not come up.
    EXPECT_TRUE(run.run_until([&] { return chooser() == nullptr; }));
    const int16_t* set = gamestate_data.creatures[0].vexling.set_skills;
    // Only the replaced row changes; the other two set skills keep their places.
    EXPECT_EQ(std::vector<int16_t>(set, set + 3), (std::vector<int16_t>{skill(1), skill(4), skill(3)}));
    EXPECT_EQ(gamestate_data.creatures[0].active_skill, skill(1));
    // The set skills come back in the skill view, the new one in the replaced row; Cross there
    // returns to the actions, which list the new set skills.
    ASSERT_TRUE(run.view_browsing());
    EXPECT_EQ(run.settings()->task.substate, LAB_SETTINGS_PICKING);
    EXPECT_EQ(run.view()->row, 1) << "on the replaced row";
    EXPECT_EQ(screen_text_at(run.h, &run.view()->task, LAB_VIEW_PLACE_ROWS + 1), "N4");
    EXPECT_EQ(first_sound(run.press(CROSS)), SOUND_CANCEL);
    ASSERT_TRUE(run.screen_at(LAB_SETTINGS_CHOOSING));
    EXPECT_EQ(run.view(), nullptr);
    // The settings screen has its own list of the set skills, which has to be refilled from the
    // record after the change.
    EXPECT_EQ(screen_text_at(run.h, run.screen(), LAB_SETTINGS_PLACE_SKILLS + 1), "N4");
    EXPECT_TRUE(visible(run.screen(), LAB_SETTINGS_PLACE_SKILLS + 1));
}

TEST(LabScreen, TheChoosersCursorKeepsToFilledEntriesScrollsByRowsAndCrossChangesNothing) {
    settings_run run(0);
    // Eleven skills, all named: six rows of pairs, the last holding one.
    records_species_count = 11;
    for (uint32_t k = 9; k < 11; k++) {
        records_species[k][SPECIES_ID] = (uint8_t)(10 * (k + 1));
        records_species[k][SPECIES_NAME_TEXT] = (uint8_t)(k + 1);
    }
    std::vector<int16_t> learned;
    for (int32_t k = 1; k <= 11; k++) learned.push_back(skill(k));
    creature(0, learned, {skill(1), skill(2), skill(3)}, skill(1));
    ASSERT_TRUE(run.pick(0));
    auto chooser = [&] { return (lab_skill_chooser_record*)run.child(LAB_SETTINGS_PLACE_CHOOSER); };
    ASSERT_TRUE(run.run_until([&] { return chooser() && lab_run::in(&chooser()->task, LAB_CHOOSER_LISTING); }));
    // Six rows of pairs with five visible let the list scroll by one. Entry 11, at row 4 of pair
    // 1, is alone in its row: Right would be index 11 and Down index 12, both past the end, so
    // neither moves. Scrolling starts only at the first and last visible rows, where the row stays
    // and the pair changes.
    const struct {
        const char* shows;
        uint16_t button;
        int32_t column, row, pair;
        bool moved;
    } steps[] = {
        {"Up at the top", UP, 0, 0, 0, false},
        {"Down", DOWN, 0, 1, 0, true},
        {"Down", DOWN, 0, 2, 0, true},
        {"Down", DOWN, 0, 3, 0, true},
        {"Down to the last row", DOWN, 0, 4, 0, true},
        {"Down on the last row scrolls by one pair", DOWN, 0, 4, 1, true},
        {"Down onto the empty entries past the end", DOWN, 0, 4, 1, false},
        {"Right onto the empty entry", RIGHT, 0, 4, 1, false},
        {"Up", UP, 0, 3, 1, true},
        {"Right", RIGHT, 1, 3, 1, true},
        {"Left", LEFT, 0, 3, 1, true},
        {"Left in the left column", LEFT, 0, 3, 1, false},
        {"Up", UP, 0, 2, 1, true},
        {"Up", UP, 0, 1, 1, true},
        {"Up to the first row", UP, 0, 0, 1, true},
        {"Up on the first row scrolls back", UP, 0, 0, 0, true},
    };
    task_object* t = &chooser()->task;
    for (const auto& s : steps) {
        // Each accepted move makes exactly one cursor sound and each refused one makes none.
        EXPECT_EQ(run.press(s.button), s.moved ? std::vector<uint32_t>{SOUND_CURSOR} : std::vector<uint32_t>{}) << s.shows;
        EXPECT_EQ(chooser()->column, s.column) << s.shows;
        EXPECT_EQ(chooser()->row, s.row) << s.shows;
        EXPECT_EQ(chooser()->pair, s.pair) << s.shows;
        // The list shows the pairs from the first visible one; the details the entry under the cursor.
        EXPECT_EQ(screen_text_at(run.h, t, LAB_CHOOSER_PLACE_LIST), "N" + std::to_string(2 * s.pair + 1)) << s.shows;
        // At column 1, row 3 and pair 1 the index is 1 + 2 * 4 = 9, and the name is "N10" because
        // names count from 1.
        EXPECT_EQ(screen_text_at(run.h, t, LAB_CHOOSER_PLACE_NAME),
                  "N" + std::to_string(s.column + 2 * (s.pair + s.row) + 1))
            << s.shows;
    }
    EXPECT_EQ(first_sound(run.press(CROSS)), SOUND_CANCEL);
    ASSERT_TRUE(run.run_until([&] { return chooser() == nullptr; }));
    // Cross leaves both the set skills and the active skill as they were before the chooser
    // opened.
    const int16_t* set = gamestate_data.creatures[0].vexling.set_skills;
    EXPECT_EQ(std::vector<int16_t>(set, set + 3), (std::vector<int16_t>{skill(1), skill(2), skill(3)}));
    EXPECT_EQ(gamestate_data.creatures[0].active_skill, skill(1));
    EXPECT_TRUE(run.view_browsing()) << "the set skills come back";
}

TEST(LabScreen, SwitchingASlotOnAsksFirstAndTheSetSkillsComeBackAfterwards) {
    // 0x2001 is technique 1 with bit 13, so it may be switched on; yes adds bit 14 and gives
    // 0x6001, with bit 13 kept. No and Cross leave the slot alone. Yes is under the cursor when
    // the question opens, so No needs a Down first.
    const struct {
        const char* shows;
        std::vector<uint16_t> answer;
        uint16_t slot;
    } cases[] = {
        {"yes", {CIRCLE}, 0x6001},
        {"no", {DOWN, CIRCLE}, 0x2001},
        {"Cross", {CROSS}, 0x2001},
    };
    for (const auto& c : cases) {
        settings_run run(0);
        creature(0, {skill(1)}, {skill(1)});
        // The second slot is on from the start, so the count begins at 1 and goes to 2 only after
        // yes.
        set_slots(0, skill(1), {0x2001, 0x4002});
        ASSERT_TRUE(run.pick(1)) << c.shows;
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
        task_object* t = &run.slots()->task;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_ON_COUNT), number(1)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_WORDS), "L18") << c.shows;
        EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_CONFIRM}) << c.shows;
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_ASKING_ON)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_MESSAGE), "L8") << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_YES), "L12") << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_NO), "L13") << c.shows;
        for (uint16_t b : c.answer) run.press(b);
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
        bool on = c.slot & 0x4000;
        // This reads the open screen's own entry, while slot_of further down reads the creature's
        // record after the screen has closed.
        EXPECT_EQ(lab_slots_slot(run.slots(), 0), c.slot) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_WORDS), on ? "L17" : "L18") << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_ON_COUNT), number(on ? 2 : 1)) << c.shows;
        // The technique's name changes palette at once, from 0 for a slot that may be switched on
        // to 4 for one that is on.
        EXPECT_EQ(screen_palette_at(run.h, t, LAB_SLOTS_PLACE_TECHNIQUES), on ? 4 : 0) << c.shows;
        EXPECT_EQ(first_sound(run.press(CROSS)), SOUND_CANCEL) << c.shows;
        // The slots are written back on leaving, so the record is checked only once the screen is
        // gone.
        ASSERT_TRUE(run.run_until([&] { return run.slots() == nullptr; })) << c.shows;
        EXPECT_EQ(slot_of(0, skill(1), 0), c.slot) << c.shows;
        // The set skills come back, and Circle opens the technique slots again.
        ASSERT_TRUE(run.view_browsing()) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, &run.view()->task, LAB_VIEW_PLACE_ROWS), "N1") << c.shows;
        run.press(CIRCLE);
        EXPECT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
        // The screen is a new one that has read its slots from the record, which shows that the
        // written entry is what the next opening starts from.
        EXPECT_EQ(lab_slots_slot(run.slots(), 0), c.slot) << c.shows << ": read from the record";
    }
}

TEST(LabScreen, R1InAChooserOf11EntriesMovesToTheLastPair) {
    settings_run run(0);
    std::vector<int16_t> learned;
    for (int32_t k = 1; k <= 11; k++) learned.push_back(skill(k));
    creature(0, learned, {skill(1), skill(2), skill(3)});
    ASSERT_TRUE(run.pick(0));
    auto chooser = [&] { return (lab_skill_chooser_record*)run.child(LAB_SETTINGS_PLACE_CHOOSER); };
    ASSERT_TRUE(run.run_until([&] { return chooser() && lab_run::in(&chooser()->task, LAB_CHOOSER_LISTING); }));
    // Eleven entries make six rows, so the first pair can be at most 6 - 5 = 1: R1 stops there
    // instead of moving on by five, a second R1 stays, and L1 returns to 0.
    const struct {
        uint16_t button;
        int32_t pair;
    } steps[] = {{R1, 1}, {R1, 1}, {L1, 0}};
    for (const auto& s : steps) {
        run.press(s.button);
        EXPECT_EQ(chooser()->pair, s.pair);
    }
}

TEST(LabScreen, TheChoosersDownArrowShowsForMoreThan9EntriesOnTheLastPageToo) {
    // The down arrow depends on the number of entries alone and not on whether the list can still
    // move: with 10 entries all five rows are visible and it shows, and with 11 it stays on the
    // last page.
    const struct {
        const char* shows;
        int32_t entries;
        uint16_t to_last_page; // 0: the list's one page
        int32_t pair;
        bool arrow;
    } cases[] = {
        {"9 entries", 9, 0, 0, false},
        {"10 entries, one page", 10, 0, 0, true},
        {"11 entries, R1 to the last page", 11, R1, 1, true},
    };
    for (const auto& c : cases) {
        settings_run run(0);
        std::vector<int16_t> learned;
        for (int32_t k = 1; k <= c.entries; k++) learned.push_back(skill(k));
        creature(0, learned, {skill(1), skill(2), skill(3)});
        ASSERT_TRUE(run.pick(0)) << c.shows;
        auto chooser = [&] { return (lab_skill_chooser_record*)run.child(LAB_SETTINGS_PLACE_CHOOSER); };
        ASSERT_TRUE(run.run_until([&] { return chooser() && lab_run::in(&chooser()->task, LAB_CHOOSER_LISTING); }))
            << c.shows;
        if (c.to_last_page) run.press(c.to_last_page);
        EXPECT_EQ(chooser()->pair, c.pair) << c.shows;
        // The arrows blink every 8 clock units: 40 frames see them on.
        int32_t down = 0, up = 0;
        for (int32_t n = 0; n < 40; n++)
            for (const screen_draw& d : run.h.frame().draws) {
                // Draws of other layers or in other columns are ignored. Within column 291 the
                // frame and the height tell the two arrows apart: 53 at y 85 is the lower, 52 at y
                // 19 the upper.
                if (d.layer_key != LAB_LAYER_KEY || d.x != 291) continue;
                if (d.frame == 53 && d.y == 85) down++;
                if (d.frame == 52 && d.y == 19) up++;
            }
        // Because the arrows blink, only whether one was drawn at all in the 40 frames counts, not
        // how often.
        EXPECT_EQ(down > 0, c.arrow) << c.shows;
        EXPECT_EQ(up > 0, c.pair > 0) << c.shows << ": the up arrow below the first pair";
    }
}

TEST(LabScreen, TheTechniqueSlotsScreenSwitchesSlotsOnACopyAndWritesItBackOnLeaving) {
    // The two cases differ only in the sixth slot. Both make the same sound, but only the slot
    // with a technique opens a message; for the empty one the window keeps text 38.
    const struct {
        const char* shows;
        uint16_t last_slot;
        std::vector<uint32_t> sounds;
        std::string message;
    } cases[] = {
        {"a slot without bit 13 or 14", 0x0006, {SOUND_CONFIRM}, "L10"},
        {"an empty slot: the confirm sound and nothing else", 0, {SOUND_CONFIRM}, "L38"},
    };
    for (const auto& c : cases) {
        settings_run run(0);
        creature(0, {skill(1)}, {skill(1)});
        // The slots are in order: three that are on, one that may be switched on, one that is
        // fixed and the case's own. One pass down the list meets each kind of refusal.
        set_slots(0, skill(1), {0x4001, 0x4002, 0x4003, 0x2004, 0x8005, c.last_slot});
        ASSERT_TRUE(run.pick(1)) << c.shows;
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
        task_object* t = &run.slots()->task;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_ON_COUNT), number(3)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_WORDS), "L17") << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_WORDS + 3), "L18") << c.shows;
        // Three on: the slot that may be switched on is refused.
        for (int32_t k = 0; k < 3; k++) run.press(DOWN);
        EXPECT_EQ(run.press(CIRCLE), std::vector<uint32_t>{SOUND_CONFIRM}) << c.shows;
        // The slot has bit 13 and would normally ask, but three are on already, so text 9 is shown
        // instead of the question.
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_REFUSED)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_MESSAGE), "L9") << c.shows;
        EXPECT_EQ(lab_slots_slot(run.slots(), 3), 0x2004) << "refused: the slot stays off, " << c.shows;
        run.press(CIRCLE);
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
        // Next is 0x8005: bit 15 makes it fixed, so it is refused with text 11 whatever the number
        // of slots on.
        run.press(DOWN);
        run.press(CIRCLE);
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_REFUSED)) << c.shows;
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_MESSAGE), "L11") << "a fixed slot, " << c.shows;
        run.press(CIRCLE);
        ASSERT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
        run.press(DOWN);
        EXPECT_EQ(run.press(CIRCLE), c.sounds) << c.shows;
        run.h.frames(3);
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_MESSAGE), c.message) << c.shows;
        // A refusal has to be closed with Circle before the cursor moves again. After the empty
        // slot nothing is open, and a further Circle would only choose it again.
        if (c.last_slot) {
            run.press(CIRCLE);
            ASSERT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
        } else {
            EXPECT_EQ(t->substate, LAB_SLOTS_CHOOSING) << c.shows;
        }
        // Five presses lead from the sixth slot back to the first.
        for (int32_t k = 0; k < 5; k++) run.press(UP);
        EXPECT_EQ(run.slots()->row, 0) << c.shows;
        // The question to switch slot 0 off: No, then Cross, leave it on; Yes switches it off.
        for (uint16_t answer : {(uint16_t)DOWN, (uint16_t)CROSS, (uint16_t)CIRCLE}) {
            run.press(CIRCLE);
            ASSERT_TRUE(run.slots_at(LAB_SLOTS_ASKING_OFF)) << c.shows;
            EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_MESSAGE), "L7") << c.shows;
            EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_YES), "L12") << c.shows;
            // The question opens on Yes, so a bare Circle switches off; No takes a Down and then
            // Circle. The loop has Yes last because it changes the slot that the other two answers
            // need to be on.
            if (answer == DOWN) {
                run.press(DOWN);
                run.press(CIRCLE);
            } else {
                run.press(answer);
            }
            ASSERT_TRUE(run.slots_at(LAB_SLOTS_CHOOSING)) << c.shows;
            // Switching off clears bit 14 only: 0x4001 becomes 0x0001. With neither bit 13 nor 14
            // left, this slot would be refused if it were chosen again.
            EXPECT_EQ(lab_slots_slot(run.slots(), 0), answer == CIRCLE ? 0x0001 : 0x4001) << c.shows;
        }
        EXPECT_EQ(screen_text_at(run.h, t, LAB_SLOTS_PLACE_ON_COUNT), number(2)) << c.shows;
        // The record still has the old slot while the screen shows the new count of two, which
        // proves that the screen works on a copy.
        EXPECT_EQ(slot_of(0, skill(1), 0), 0x4001) << "the record is unchanged while the screen is open, " << c.shows;
        EXPECT_EQ(first_sound(run.press(CROSS)), SOUND_CANCEL) << c.shows;
        ASSERT_TRUE(run.run_until([&] { return run.slots() == nullptr; })) << c.shows;
        EXPECT_EQ(slot_of(0, skill(1), 0), 0x0001) << "the edited entry is written back, " << c.shows;
        // Slots that were refused or empty come back unchanged when the entry is written.
        EXPECT_EQ(slot_of(0, skill(1), 5), c.last_slot) << c.shows;
    }
}

TEST(LabScreen, TheSkillChartHidesTiersWithoutALearnedKeyAndPagesBetweenTiers0And3) {
    lab_run run(0);
    // Creature 0's chart: tier 0 holds 386 389 392 (3), 5 12 213 150 (4), 0 26 267 (2); the
    // keys of tiers 1 to 3 are not learned.
    creature(0, {386, 5, 12});
    ASSERT_TRUE(run.to_screen(2));
    auto* chart = run.screen_as<lab_chart_record>();
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    task_object* t = &chart->task;
    // 386 and 5 are learned keys and show their nodes. The third node starts with 0, so its key is
    // 26, which is not learned.
    EXPECT_EQ(chart->view.visible[0], 2);
    EXPECT_EQ(chart->view.complete[0], 0) << "386's node has one of three";
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_EARLIER)) << "no earlier tier";
    EXPECT_TRUE(visible(t, LAB_CHART_PLACE_LATER));
    // The tier is shown counting from 1, although the record counts from 0.
    EXPECT_EQ(screen_text_at(run.h, t, LAB_CHART_PLACE_TIER), number(1));
    EXPECT_EQ(run.press(DOWN), std::vector<uint32_t>{SOUND_LIST_MOVE});
    // The second node has 5 and 12 learned but not 213 and 150. So Right moves once, to position
    // 1, and then finds no later learned skill.
    EXPECT_EQ(chart->node, 1);
    EXPECT_EQ(run.press(RIGHT), std::vector<uint32_t>{SOUND_LIST_MOVE});
    EXPECT_EQ(chart->position, 1);
    EXPECT_TRUE(run.press(RIGHT).empty()) << "no later learned skill in the node";
    EXPECT_EQ(run.press(LEFT), std::vector<uint32_t>{SOUND_LIST_MOVE});
    EXPECT_EQ(chart->position, 0);
    EXPECT_TRUE(run.press(LEFT).empty()) << "no earlier learned skill in the node";
    EXPECT_EQ(chart->position, 0);
    EXPECT_TRUE(run.press(DOWN).empty()) << "the last visible node";
    EXPECT_TRUE(run.press(L1).empty()) << "no tier before 0";

    EXPECT_EQ(run.press(R1), std::vector<uint32_t>{SOUND_LIST_MOVE});
    // A change of tier takes some frames, and the chart takes buttons again only when it is back
    // in the moving state; without the wait the next press might be lost.
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    EXPECT_EQ(chart->tier, 1);
    EXPECT_TRUE(chart->view.ids[1][0][0] == -1) << "hidden";
    EXPECT_TRUE(visible(t, LAB_CHART_PLACE_EARLIER));
    EXPECT_TRUE(visible(t, LAB_CHART_PLACE_LATER));
    // A hidden tier has no node for the cursor, so the direction buttons do nothing, while R1 and
    // L1 still work.
    for (uint16_t b : {UP, DOWN, LEFT, RIGHT}) EXPECT_TRUE(run.press(b).empty()) << "a hidden tier, button " << b;
    for (int32_t tier : {2, 3}) {
        EXPECT_EQ(run.press(R1), std::vector<uint32_t>{SOUND_LIST_MOVE});
        ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
        EXPECT_EQ(chart->tier, tier);
    }
    // The hints follow the tier's number and not whether the neighbouring tiers are visible: the
    // later one is gone only at tier 3, the earlier one only at tier 0.
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_LATER)) << "no later tier";
    EXPECT_TRUE(visible(t, LAB_CHART_PLACE_EARLIER));
    EXPECT_TRUE(run.press(R1).empty()) << "no tier after 3";
    EXPECT_EQ(chart->tier, 3);

    EXPECT_EQ(run.press(CROSS), std::vector<uint32_t>{SOUND_CANCEL});
    ASSERT_TRUE(run.menu_at(LAB_MENU_PICKING));
    EXPECT_EQ(run.menu()->choice, 2);
    // The first learned entry is read again to show that looking at the chart did not alter the
    // record.
    EXPECT_EQ(gamestate_data.creatures[0].vexling.skills[0].id, 386) << "the chart changes nothing";
}

TEST(LabScreen, AHiddenTierBetweenVisibleOnesTakesNoMoveAndPagingStopsAtItsEnds) {
    lab_run run(0);
    // Creature 0's chart: the keys 386 (tier 0) and 234 and 20 (tier 2, two nodes) are learned;
    // tiers 1 and 3 are hidden.
    creature(0, {386, 234, 20});
    ASSERT_TRUE(run.to_screen(2));
    auto* chart = run.screen_as<lab_chart_record>();
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    task_object* t = &chart->task;
    EXPECT_TRUE(run.press(L1).empty()) << "no tier before 0";
    EXPECT_EQ(chart->tier, 0);
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_EARLIER));

    EXPECT_EQ(run.press(R1), std::vector<uint32_t>{SOUND_LIST_MOVE});
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    ASSERT_EQ(chart->tier, 1);
    // Circle is included here: with no skill under the cursor it must not open a description, and
    // the sub-state is checked because silence alone would not show that.
    for (uint16_t b : {UP, DOWN, LEFT, RIGHT, CIRCLE}) {
        EXPECT_TRUE(run.press(b).empty()) << "a hidden tier, button " << b;
        EXPECT_EQ(t->substate, LAB_CHART_MOVING) << "no description on a hidden tier, button " << b;
    }
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_NAME));

    EXPECT_EQ(run.press(R1), std::vector<uint32_t>{SOUND_LIST_MOVE}) << "paging goes on past the hidden tier";
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    ASSERT_EQ(chart->tier, 2);
    // The two learned keys of tier 2 give two visible nodes, so Down has somewhere to go once the
    // hidden tier is passed.
    EXPECT_EQ(chart->view.visible[2], 2);
    EXPECT_EQ(run.press(DOWN), std::vector<uint32_t>{SOUND_LIST_MOVE}) << "a visible tier takes moves again";
    EXPECT_EQ(chart->node, 1);

    EXPECT_EQ(run.press(R1), std::vector<uint32_t>{SOUND_LIST_MOVE});
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    EXPECT_TRUE(run.press(R1).empty()) << "no tier after 3";
    EXPECT_EQ(chart->tier, 3);
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_LATER));
    EXPECT_TRUE(visible(t, LAB_CHART_PLACE_EARLIER));
    // The way back passes the hidden tier 1 as well, so paging has to stop at each tier in both
    // directions.
    for (int32_t tier : {2, 1, 0}) {
        EXPECT_EQ(run.press(L1), std::vector<uint32_t>{SOUND_LIST_MOVE}) << tier;
        ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING)) << tier;
        EXPECT_EQ(chart->tier, tier);
    }
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_EARLIER)) << "the earlier hint gone again at tier 0";
    EXPECT_TRUE(visible(t, LAB_CHART_PLACE_LATER));
}

TEST(LabScreen, ACandidatesSkillViewKeepsTheExchangeOpen) {
    lab_run run(0, 1);
    // Creature 5 is not in the party and so is the first candidate. All three have a set skill, so
    // the view has something to list.
    for (int32_t n : {0, 1, 5}) creature(n, {skill(1)}, {skill(1)});
    ASSERT_TRUE(run.to_screen(0));
    ASSERT_TRUE(run.screen_at(LAB_PARTY_CHOOSING));
    auto* s = run.screen_as<lab_party_screen_record>();
    EXPECT_EQ(s->candidates[0], 5);
    EXPECT_EQ(run.press(TRIANGLE), std::vector<uint32_t>{SOUND_LIST_CONFIRM});
    auto view = [&] { return (lab_skill_view_record*)screen_place(&s->task, LAB_PARTY_PLACE_VIEW); };
    // The exchange stays open under the view, which is its child, so the pointer s remains usable
    // throughout.
    ASSERT_TRUE(run.run_until([&] { return view() && lab_run::in(&view()->task, LAB_VIEW_BROWSING); }));
    EXPECT_EQ(view()->creature, 5);
    // The position is 0 while the view is open and 1 again after it closes, which puts the panel
    // back where it was.
    EXPECT_EQ(s->position, 0) << "the panel moves up";
    std::vector<uint32_t> sounds = run.press(CROSS);
    // The closing panels may add sounds of their own, so only the cancel sounds are counted; two
    // would mean that Cross had also reached the exchange.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SOUND_CANCEL), 1) << "the view's, as its panel and the screen's close";
    ASSERT_TRUE(run.screen_at(LAB_PARTY_CHOOSING));
    EXPECT_EQ(view(), nullptr);
    EXPECT_EQ(s->position, 1);
    // The cursor is still on the same candidate, so the player goes on where the view was opened.
    EXPECT_EQ(s->cursor, 0);
    EXPECT_EQ(gamestate_data.party[0], 0) << "looking changes nothing";
    EXPECT_EQ(gamestate_data.party[1], 1);
}

TEST(LabScreen, LeavingTheSkillSettingsBringsThePickerBack) {
    settings_run run(0, 1);
    creature(0, {skill(1)}, {skill(1)});
    creature(1, {skill(2)}, {skill(2)});
    // The second argument takes the picker to place 1, so the settings show creature 1, whose stat
    // 6 is 100 + 1 = 101.
    ASSERT_TRUE(run.to_screen(1, 1));
    ASSERT_TRUE(run.screen_at(LAB_SETTINGS_CHOOSING));
    EXPECT_EQ(screen_text_at(run.h, run.screen(), LAB_SETTINGS_PLACE_SKILLS), "N2") << "the second member's set skill";
    EXPECT_EQ(screen_text_at(run.h, run.screen(), LAB_SETTINGS_PLACE_STATS), number(101)) << "its stat 6";
    EXPECT_EQ(first_sound(run.press(CROSS)), SOUND_CANCEL);
    ASSERT_TRUE(run.menu_at(LAB_MENU_PICKING));
    EXPECT_EQ(run.screen(), nullptr);
    EXPECT_EQ(run.menu()->choice, 1);
    // The picker returns to the place that was taken and not to the first, and its panel shows
    // that member again.
    EXPECT_EQ(run.lab()->selected_place, 1);
    EXPECT_EQ(screen_text_at(run.h, &run.menu()->task, LAB_MENU_PLACE_PANEL + 10), "A1");
}

TEST(LabScreen, TheSkillSettingsShowAStatTotalAbove999As999) {
    settings_run run(0);
    creature(0, {skill(1)}, {skill(1)});
    // 1500 lies above the limit and 999 exactly on it, so both the cut and the highest value shown
    // uncut are tested. The stats are set after creature(), which would overwrite them.
    gamestate_data.creatures[0].vexling.stats[6] = 1500;
    gamestate_data.creatures[0].vexling.stats[7] = 999;
    ASSERT_TRUE(run.open());
    EXPECT_EQ(screen_text_at(run.h, run.screen(), LAB_SETTINGS_PLACE_STATS), number(999)) << "1500";
    EXPECT_EQ(screen_text_at(run.h, run.screen(), LAB_SETTINGS_PLACE_STATS + 1), number(999)) << "999";
}

TEST(LabScreen, TheChartDescribesTheSkillUnderTheCursor) {
    lab_run run(0);
    // 386, the key of creature 0's first node, named by entry 9 of the species files.
    creature(0, {386});
    // 386 is 0x182 and does not fit in one byte, so the id is stored as 0x82 and then 0x01. The
    // record used had id 40 before, a skill that this test does not need.
    records_species[3][SPECIES_ID] = 386 & 0xFF;
    records_species[3][SPECIES_ID + 1] = 386 >> 8;
    records_species[3][SPECIES_NAME_TEXT] = 9;
    ASSERT_TRUE(run.to_screen(2));
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    task_object* t = run.screen();
    EXPECT_EQ(first_sound(run.press(CIRCLE)), SOUND_LIST_CONFIRM);
    ASSERT_TRUE(run.screen_at(LAB_CHART_DESCRIBING));
    EXPECT_EQ(screen_text_at(run.h, t, LAB_CHART_PLACE_NAME), "N9");
    // The name and the description come from different files under the same entry number, 9.
    EXPECT_EQ(screen_text_at(run.h, t, LAB_CHART_PLACE_TEXT), "D9");
    EXPECT_TRUE(visible(t, LAB_CHART_PLACE_NAME));
    run.press(CIRCLE);
    ASSERT_TRUE(run.screen_at(LAB_CHART_MOVING));
    // The windows are hidden and not judged by their texts, which may still be those of the last
    // skill described.
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_NAME));
    EXPECT_FALSE(visible(t, LAB_CHART_PLACE_TEXT));
}

TEST(LabScreen, TheBackgroundScrollsDiagonallyEverySecondFrame) {
    lab_run run(0);
    creature(0);
    ASSERT_TRUE(run.menu_at(LAB_MENU_CHOOSING));
    std::vector<int32_t> xs;
    for (int32_t n = 0; n < 5; n++) {
        const screen_frame_record& r = run.h.frame();
        for (const screen_draw& d : r.draws)
            if (d.layer_key == LAB_LAYER_KEY && d.slot == 7 && d.frame == 55) {
                EXPECT_EQ(d.x, d.y) << "drawn at (n, n)";
                xs.push_back(d.x);
            }
        // Exactly one background has to be found in each frame. Stopping here also keeps xs[4]
        // below from being read when a frame had none.
        ASSERT_EQ(xs.size(), (size_t)n + 1) << "one background a frame";
    }
    // Five frames hold four steps, and any four steps in a row contain two moves, so the result
    // does not depend on which frame the count starts at.
    EXPECT_EQ(xs[4] - xs[0], 2) << "one pixel every second frame";
}

}} // namespace
