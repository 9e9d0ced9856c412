// The battle's sub-menus driven by the pad on synthetic records and text files: the item menu's
// pages and their arrows, empty list and row count kept in its layout; the technique menu's
// list, colours and paid costs; the switch menu's members, refusals and nobody line; the
// incoming-form menu's plain and joint rows; the form menu's choice and info panels; and the
// pick menu's shuffle, test and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_80094298.h"
#include "src/fightstg/fightstg_8009543C.h"
#include "src/fightstg/fightstg_80095E40.h"
#include "src/fightstg/fightstg_80096EC8.h"
#include "src/fightstg/fightstg_800979E4.h"
#include "src/fightstg/fightstg_8009A2DC.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Pad bits as frame() takes them; the tests press one button at a time and pass 0 for an idle
// frame.
enum : uint16_t { UP = 0x0010, DOWN = 0x0040, L1 = 0x0400, R1 = 0x0800, CIRCLE = 0x2000, CROSS = 0x4000 };
// Sound words as the recorder keeps them. The tests compare whole lists of them, so an extra sound
// fails a test as surely as a missing one.
enum : uint32_t { MOVE = 0x4001B, CONFIRM = 0x4001C, CANCEL = 0x800450BD };
enum : int32_t { PARTY = BATTLE_SIDE_PARTY };

// Blocks given to the heap's free since the last clear. The entries are only compared as
// addresses, never read, because the memory behind them is gone.
std::vector<void*> freed;
void (*kept_free)(void*) = nullptr;
// Stands in for the heap's free: it notes the address and then really frees the block through
// kept_free. SetUp must have filled kept_free before this is installed, since it is null until
// then.
void record_free(void* block) {
    freed.push_back(block);
    kept_free(block);
}

// What an info panel was made for: its first words after the task.
struct panel_words {
    // The task comes first so that a place's task pointer can be read as this struct. The three
    // words after it must keep the order and width of the panel's own fields, or the panel tests
    // read the wrong ones.
    task_object task;
    int32_t creature;
    int32_t page;
    int32_t row;
};

// The first byte decides whether the item menu lists an item: 0x02 gets it listed, while the 0x01
// below leaves it out.
const uint8_t usable_data[4] = {0x02};
const uint8_t other_data[4] = {0x01};
// Room for each item id once plus the 0 that ends the list. It has static storage because
// records_categories keeps a pointer to it after own_items returns.
uint16_t owned_list[RECORDS_ITEMS + 1];

// Stores the low 16 bits of a value, low byte first, one byte at a time, so the address needs no
// alignment. 400 (0x0190) becomes 0x90, 0x01.
void put16(uint8_t* at, int32_t v) {
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

// Runs one menu at a time under an idle root task. A test plants records and fighter slots, hands
// a new menu to open(), and then drives it with frame(), one call for each game frame. The menu
// writes its answer through the address of result, while its rows and captions are read back from
// the places at the start of its work. A menu that ends by itself leaves child() null; one still
// open is removed with close() before the next case.
class BattleSubmenus : public ::testing::Test {
protected:
    // Order matters here: the power-on state and files come first, then the hooks, then the
    // records and slots that the tests change. Each hook's old function is saved just before it is
    // replaced, so that TearDown can put it back.
    void SetUp() override {
        battle_power_on();
        battle_menu_files();
        pad_state.pad_reset_map(0);
        kept_play = sound_module.sound_play;
        sound_recorder_install();
        kept_free = heap_funcs.heap_free;
        heap_funcs.heap_free = record_free;
        freed.clear();
        const char* names[] = {"Ash", "Bree", "Cole"};
        // Species records 0 to 5: the creatures' base forms 383 to 385 and the forms 400 to
        // 402; record r's species name is text 10 + r.
        const uint16_t ids[] = {383, 384, 385, 400, 401, 402};
        for (uint32_t r = 0; r < 6; r++) {
            species_put(r, {ids[r]});
            // The joint tests use the same number to name a partner: 12 stands for record 2, the
            // form 385.
            records_species[r][SPECIES_NAME_TEXT] = (uint8_t)(10 + r);
        }
        for (int32_t k = 0; k < 3; k++) {
            // Party place, creature and battle slot share the index k, so the tests can use one
            // number for all three.
            gamestate_data.party[k] = k;
            vexling_record& v = gamestate_data.creatures[k].vexling;
            memset(v.skills, 0, sizeof v.skills);
            // -1 marks a set form as empty. set_form fills single entries later, and the form
            // lists show just those besides the base form.
            for (int16_t& s : v.set_skills) s = -1;
            strcpy(v.name, names[k]);
            fighter_slot& f = *battle_slot(PARTY, k);
            // Clears the status, the slot flag and the other fields first; the lines after it give
            // the fighter its base form with full points, 50 and 30, which the expected costs and
            // captions count on.
            f = {};
            f.species = (int16_t)(383 + k);
            f.max_hp = f.hp = 50;
            f.max_mp = f.mp = 30;
        }
        battle.current_fighter[0] = 0;
        root = battle_idle_task();
    }
    // Puts both hooks back before the final power-on, so that it runs with the real functions and
    // nothing is recorded into a later test.
    void TearDown() override {
        sound_module.sound_play = kept_play;
        heap_funcs.heap_free = kept_free;
        battle_power_on();
    }

    // The menu's link in the root's work, returned as a reference so that open() can plant a menu
    // there and close() can clear it. It is looked up anew on each call because frame() may
    // replace root.
    task_object*& child() { return ((task_object**)root->work)[0]; }
    // A menu's work starts with an array of task pointers, and a place without a task holds null.
    // The menu itself must still exist: after it has ended, child() is null and this would read
    // through it.
    task_object* place(int32_t n) { return ((task_object**)child()->work)[n]; }
    // The cursor is at place 0; the incoming-form menu's second list has its own at place 1.
    battle_cursor* cursor(int32_t n = 0) { return (battle_cursor*)place(n); }
    const message_window* window(int32_t n) { return (const message_window*)place(n); }
    // Asks for the window's texts up to the wanted record and returns the last of them, so record
    // 0 reads a single text.
    std::string text(int32_t n, int32_t record = 0) {
        return battle_caption_texts(child(), n, (size_t)record + 1)[(size_t)record];
    }
    // Runs one frame and keeps the root that comes back, which later look-ups go through.
    void frame(uint16_t pressed = 0) { root = battle_menu_frame(root, pressed); }
    // The argument is built before this body runs, so the check sees what the menu's constructor
    // left in result: a menu must not answer while it is being made. The frame without a press
    // then lets the menu and its cursor start before a test presses anything.
    void open(task_object* menu) {
        EXPECT_EQ(result, BATTLE_MENU_OPEN);
        child() = menu;
        frame();
    }
    // Kills the menu from outside, whatever state it is in. The link must be cleared as well, or
    // the next frame would run a dead task; a menu that has already ended leaves null and nothing
    // is killed.
    void close() {
        if (child()) heap_objects.task_kill(child());
        child() = nullptr;
    }
    // Creature c's set form k: the skill entry of species with up to six technique words.
    void set_form(int32_t c, int32_t k, int16_t species, std::vector<uint16_t> words = {}) {
        vexling_record& v = gamestate_data.creatures[c].vexling;
        // The entry is written as raw bytes: the species in bytes 0 and 1, and the technique words
        // from byte 8, so six words fill bytes 8 to 19. The clearing leaves unused words at 0,
        // which the technique menu does not list.
        auto* entry = (uint8_t*)&v.skills[k];
        memset(entry, 0, sizeof v.skills[k]);
        put16(entry, species);
        for (size_t w = 0; w < words.size(); w++) put16(entry + 8 + 2 * w, words[w]);
        // Naming the species here is what makes the form count as set; SetUp left -1.
        v.set_skills[k] = species;
    }
    // The items of category 1 in the bag (id n owned n % 9 + 1 times), usable or not.
    void own_items(const std::vector<std::pair<uint16_t, bool>>& items) {
        size_t n = 0;
        for (const auto& [id, usable] : items) {
            owned_list[n++] = id;
            // The count is never 0, so each listed item is owned, and it differs between
            // neighbours: id 30 gives 4 and id 32 gives 6. A caption that shows another item's
            // count is noticed.
            gamestate_data.bag[id] = (uint8_t)(id % 9 + 1);
            // Ids start at 1 and records at 0.
            records_items[id - 1].equipment = usable ? usable_data : other_data;
        }
        // The 0 ends the list. It also cuts off ids that a longer earlier call left behind it, so
        // a case may own fewer items than the one before.
        owned_list[n] = 0;
        records_categories[1] = owned_list;
        records_item_count = RECORDS_ITEMS;
    }
    void usable_items(int32_t count) {
        std::vector<std::pair<uint16_t, bool>> items;
        // Ids run from 20, so the item at index k answers 20 + k.
        for (int32_t k = 0; k < count; k++) items.push_back({(uint16_t)(20 + k), true});
        own_items(items);
    }
    // Writes the technique's whole record: the cost given here, with the fixture's defaults for
    // the rest.
    void cost(int32_t technique, int32_t mp_cost) {
        technique_fixture t;
        t.mp_cost = (uint16_t)mp_cost;
        technique_put(technique, t);
    }
    // Creature 0 in its form 400: techniques 11 (cost 5), 12 raised (8 + 8 / 5) and 13 (40).
    void three_techniques() {
        // Bit 14 marks the raised technique. Its extra fifth is a whole-number division, so 8
        // costs 8 + 1 = 9.
        set_form(0, 0, 400, {11, 12 | 0x4000, 13});
        // The fighter has to be in the form whose words are to be listed; in its base form it
        // would offer the one technique of its species record.
        battle_slot(PARTY, 0)->species = 400;
        cost(11, 5);
        cost(12, 8);
        cost(13, 40);
    }

    // The sound function that was in place before the recorder.
    int32_t (*kept_play)(uint32_t) = nullptr;
    task_object* root = nullptr;
    // Menus write their answer through this address. Loops set it back to 0 between cases so that
    // an old answer cannot be taken for a new one.
    int32_t result = 0;
    // Written by the switch menu together with an accepted member; it gets the row, not the slot.
    int32_t switch_state = 0;
};

// The item menu.

TEST_F(BattleSubmenus, ItemPagesHoldSevenAndTurnWithoutWrapping) {
    // Pages are counted by rounding up, so 15 items make (15 + 6) / 7 = 3 pages of 7, 7 and 1.
    // With three presses of R1 the page goes 1, 2, 2: the last press finds no page and makes no
    // sound, which leaves two move sounds.
    struct {
        const char* name;
        int32_t items;
        int32_t page_count;
        std::vector<uint16_t> presses;  // one frame each
        std::vector<int32_t> pages;     // after each
        std::vector<int32_t> rows;      // the cursor's rows after each
        size_t moves;                   // move sounds in all
    } cases[] = {
        {"7: one page, R1 and L1 do nothing", 7, 1, {R1, L1}, {0, 0}, {7, 7}, 0},
        {"8: the second page has one row", 8, 2, {R1, R1, L1, L1}, {1, 1, 0, 0}, {1, 1, 7, 7}, 2},
        {"15: three pages", 15, 3, {R1, R1, R1}, {1, 2, 2}, {7, 1, 1}, 2},
        {"1: one page of one row", 1, 1, {R1}, {0}, {1}, 0},
    };
    for (const auto& c : cases) {
        usable_items(c.items);
        open(battle_item_menu_new(&result));
        auto* menu = (battle_item_menu*)child();
        EXPECT_EQ(menu->page_count, c.page_count) << c.name;
        std::vector<int32_t> pages, rows;
        // Cleared after the opening, so that just the presses' sounds are counted.
        recorded_sounds().clear();
        for (uint16_t p : c.presses) {
            frame(p);
            pages.push_back(menu->page);
            // Read in the same frame as the press: a turn must change the cursor's row count at
            // once, or the cursor could stand on a row the shorter page does not have.
            rows.push_back(cursor()->layout.rows);
        }
        EXPECT_EQ(pages, c.pages) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(c.moves, MOVE)) << c.name;
        close();
    }
}

// Reads the arrows from the drawing list itself instead of the menu's fields, so it checks what is
// really drawn at the end of the frame.
TEST_F(BattleSubmenus, PageArrowsBlinkTowardsTheOtherPages) {
    struct {
        const char* name;
        int32_t items;
        int32_t turns; // R1 presses
        bool blink;    // bit 4 of the clock
        bool back, on; // the arrows drawn
    } cases[] = {
        {"one page: no arrow", 7, 0, true, false, false},
        {"first of two: the arrow on", 8, 0, true, false, true},
        {"last of two: the arrow back", 8, 1, true, true, false},
        {"middle of three: both", 15, 1, true, true, true},
        {"blink bit clear: neither", 15, 1, false, false, false},
    };
    // The layer is read through below, so the test stops here if it is missing.
    gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_MENU_LAYER);
    ASSERT_NE(layer, nullptr);
    for (const auto& c : cases) {
        usable_items(c.items);
        open(battle_item_menu_new(&result));
        for (int32_t k = 0; k < c.turns; k++) frame(R1);
        // The arrows depend on bit 4 of the clock after its tick: 0x0F becomes 0x10, with the bit
        // set, and 0x1F becomes 0x20, with it clear.
        gfx_module.clock = c.blink ? 0x0F : 0x1F; // the frame adds one tick
        frame();
        // The sprites (0x64) by their place, x in the low half of the second word.
        std::set<std::pair<int32_t, int32_t>> places;
        for (const auto& p : linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length)) {
            // The top byte of the first word is the drawing command. Masking its low two bits
            // accepts 0x64 to 0x67, a textured sprite of free size with any blending or shading
            // choice. Such a packet has four words: colour, place, texture and size.
            if (p.size() != 4 || (p[0] >> 24 & 0xFC) != 0x64) continue;
            // Each half is cast to 16 bits with sign, so a place left of or above the origin stays
            // negative.
            places.insert({(int16_t)(p[1] & 0xFFFF), (int16_t)(p[1] >> 16)});
        }
        // These three frames are drawn in every case, blink or not. Finding them shows that the
        // packets were read properly, so a missing arrow below means one not drawn and not an
        // empty set.
        for (std::pair<int32_t, int32_t> frame_at : {std::pair{8, 62}, std::pair{166, 160}, std::pair{11, 188}})
            EXPECT_EQ(places.count(frame_at), 1u) << c.name << ": a frame at " << frame_at.first << "," << frame_at.second;
        EXPECT_EQ(places.count({16, 169}) == 1, c.back) << c.name;
        EXPECT_EQ(places.count({144, 169}) == 1, c.on) << c.name;
        close();
    }
}

// A list longer than the menu's buffer (the import refuses one; planted here) keeps to it.
TEST_F(BattleSubmenus, ItemMenuOfAListLongerThanItsBufferKeepsToIt) {
    // Static because records_categories points into it, and that pointer is still there when the
    // test's body has returned.
    static std::vector<uint16_t> long_list;
    long_list.clear();
    // Ids repeat from 1 after 402, as n = 402 gives 1 + 0. Reaching 500 entries therefore takes
    // duplicates, which the menu lists like other entries.
    for (uint16_t n = 0; n < 500; n++) long_list.push_back((uint16_t)(1 + n % 402));
    long_list.push_back(0);
    std::vector<std::pair<uint16_t, bool>> every_item;
    // Each item is owned and usable, so the menu's filter drops nothing and just the size of its
    // buffer can limit the count.
    for (uint16_t id = 1; id <= RECORDS_ITEMS; id++) every_item.push_back({id, true});
    own_items(every_item);
    // Must follow own_items, which points the category at its own list.
    records_categories[1] = long_list.data();
    open(battle_item_menu_new(&result));
    auto* menu = (battle_item_menu*)child();
    EXPECT_EQ(menu->usable_count, (int32_t)RECORDS_CATEGORY_LIST_MOST);
    EXPECT_EQ(menu->items[RECORDS_CATEGORY_LIST_MOST], 0) << "the end after the buffer's last id";
    // Page count rounded up over seven rows, taken from the shortened count and not from the 500
    // ids.
    EXPECT_EQ(menu->page_count, ((int32_t)RECORDS_CATEGORY_LIST_MOST + 6) / 7);
}

// Places 1 to 7 hold the row names, 8 the description and 9 the owned count. Unusable items leave
// no gap: the second row is item 32, and rows past the count have empty texts.
TEST_F(BattleSubmenus, ItemMenuListsOnlyItemsUsableInBattle) {
    own_items({{30, true}, {31, false}, {32, true}, {33, false}, {34, true}});
    open(battle_item_menu_new(&result));
    EXPECT_EQ(((battle_item_menu*)child())->usable_count, 3);
    EXPECT_EQ(cursor()->layout.rows, 3);
    std::vector<std::string> rows;
    for (int32_t i = 1; i <= 7; i++) rows.push_back(text(i));
    EXPECT_EQ(rows, (std::vector<std::string>{"I30", "I32", "I34", "", "", "", ""}));
    EXPECT_EQ(text(8), "D30");
    EXPECT_EQ(text(9), num(30 % 9 + 1));
    // The cursor moves in this frame and the menu notices the new row in the next, so the captions
    // are read after a second, idle frame.
    frame(DOWN);
    frame();
    EXPECT_EQ(text(8), "D32") << "a row change rewrites the description";
    EXPECT_EQ(text(9), num(32 % 9 + 1));
    recorded_sounds().clear();
    frame(CIRCLE);
    EXPECT_EQ(result, 32);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{CONFIRM});
    // The answer is written one frame before the menu ends, so the menu can still be read here.
    // The pointer has to be taken now, because the next frame frees the menu.
    void* usable = ((battle_item_menu*)child())->usable;
    freed.clear(); // a block freed earlier may be where the array now is
    frame();
    EXPECT_EQ(child(), nullptr);
    EXPECT_NE(std::find(freed.begin(), freed.end(), usable), freed.end()) << "the array is freed when the menu ends";
}

// Row 0 of page 1 is index 7 * 1 + 0 = 7, the eighth item, with id 20 + 7 = 27. Using the row
// alone would answer 20.
TEST_F(BattleSubmenus, TheSecondPageAnswersItsItems) {
    usable_items(8);
    open(battle_item_menu_new(&result));
    frame(R1);
    frame(CIRCLE);
    EXPECT_EQ(result, 27);
}

// battle_item_layout is shared by successive item menus, so a count written by one opening is
// still there for the next. The first menu is left to end by itself and the second finds no usable
// item.
TEST_F(BattleSubmenus, AnEmptyItemListOpensKeepsTheLastRowCountAndOnlyCancels) {
    usable_items(3);
    open(battle_item_menu_new(&result));
    EXPECT_EQ(battle_item_layout.rows, 3) << "the count is written into the layout";
    frame(CROSS);
    EXPECT_EQ(result, BATTLE_MENU_CANCELLED);
    frame();
    // One item is owned but not usable, so the menu has an array to free at its end although it
    // lists nothing. A wholly empty bag is different and has its own test.
    own_items({{40, false}});
    result = 0;
    open(battle_item_menu_new(&result));
    EXPECT_EQ(cursor()->layout.rows, 3) << "an empty list reuses the last count";
    EXPECT_EQ(text(8), "M21");
    EXPECT_EQ(text(9), "M26");
    recorded_sounds().clear();
    // The cursor still confirms, with its sound, on a row that has no item behind it. The menu
    // must check its item count before it answers, and it stays in state 1.
    frame(CIRCLE);
    EXPECT_EQ(result, BATTLE_MENU_OPEN);
    EXPECT_EQ(child()->state, 1);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{CONFIRM});
    frame(CROSS);
    EXPECT_EQ(result, BATTLE_MENU_CANCELLED);
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{CONFIRM, CANCEL}));
    void* usable = ((battle_item_menu*)child())->usable;
    freed.clear(); // a block freed earlier may be where the array now is
    frame();
    EXPECT_EQ(child(), nullptr);
    EXPECT_NE(std::find(freed.begin(), freed.end(), usable), freed.end());
}

// No list has been counted since SetUp's power-on, so the row count is the layout's starting
// value, 1, where the test above finds a leftover 3.
TEST_F(BattleSubmenus, TheFirstEmptyOpeningHasOneRow) {
    own_items({});
    open(battle_item_menu_new(&result));
    EXPECT_EQ(cursor()->layout.rows, 1);
}

// With nothing in the list there is no array at all, and the menu must remember that when it ends.
TEST_F(BattleSubmenus, AnEmptyBagTakesNoArrayFromTheHeapAndFreesNone) {
    own_items({});
    open(battle_item_menu_new(&result));
    EXPECT_EQ(((battle_item_menu*)child())->usable, nullptr);
    EXPECT_EQ(text(8), "M21");
    frame(CROSS);
    EXPECT_EQ(result, BATTLE_MENU_CANCELLED);
    // Cleared before the frame that ends the menu. A free of null would be recorded as a null
    // entry, which the last check looks for.
    freed.clear();
    frame();
    EXPECT_EQ(child(), nullptr);
    EXPECT_EQ(std::find(freed.begin(), freed.end(), nullptr), freed.end()) << "no free of an array never taken";
}

// The technique menu.

TEST_F(BattleSubmenus, TechniqueRowsAreColouredByFlagsAndGreyedWhenTooDear) {
    // Costs are 5, 9 and 40. At 9 points the raised technique can just be paid, so equal is
    // enough; at 8 it turns grey. Palette row 0 is plain, 4 raised and 7 too dear, and too dear
    // wins over raised.
    three_techniques();
    struct {
        const char* name;
        int16_t mp;
        uint8_t slot_flag;
        std::vector<int32_t> colours;
    } cases[] = {
        {"all but the dearest", 30, 0, {0, 4, 7}},
        {"just enough for the raised one", 9, 0, {0, 4, 7}},
        {"one short of the raised one", 8, 0, {0, 7, 7}},
        {"none affordable", 4, 0, {7, 7, 7}},
        {"slot_flag checks no cost", 0, 1, {0, 4, 0}},
    };
    for (const auto& c : cases) {
        battle_slot(PARTY, 0)->mp = c.mp;
        battle_slot(PARTY, 0)->slot_flag = c.slot_flag;
        // Names the same form as species, so the flagged case lists the same three techniques
        // whichever of the two is read.
        battle_slot(PARTY, 0)->slot_word1 = 400;
        open(battle_technique_menu_new(&result));
        std::vector<int32_t> colours;
        for (int32_t i = 0; i < 3; i++) {
            // The names stay whether or not a technique can be paid; only the colour changes.
            EXPECT_EQ(text(1 + i), "K" + std::to_string(11 + i)) << c.name;
            colours.push_back(window(1 + i)->palette_row);
        }
        EXPECT_EQ(colours, c.colours) << c.name;
        close();
        result = 0;
    }
}

// Seven techniques (six of the set form, then the form's own one that the slot flag adds): six
// on page 0, one on page 1; a turn writes the new page's names with the cursor's sound, and a
// row answers the technique of its page.
TEST_F(BattleSubmenus, TechniquePagesHoldSixAndTurnWithoutWrapping) {
    set_form(0, 0, 400, {21, 22, 23, 24, 25, 26});
    battle_slot(PARTY, 0)->species = 400;
    battle_slot(PARTY, 0)->slot_flag = 1;
    // Record 3 is the form 400, and the word at byte 40 of a species record is the form's own
    // technique. As 27 is not among the six set words, the slot flag adds it as the seventh.
    put16(records_species[3] + 40, 27);
    open(battle_technique_menu_new(&result));
    // The steps share one menu, so each starts from the page the step before left. Changing their
    // order changes what they expect.
    struct {
        const char* name;
        uint16_t pressed;
        std::string first; // the name in row 0
        int32_t rows;
        size_t moves;
    } steps[] = {
        {"L1 on page 0 does nothing", L1, "K21", 6, 0},
        {"R1: page 1", R1, "K27", 1, 1},
        {"R1 on the last page does nothing", R1, "K27", 1, 0},
        {"L1: page 0", L1, "K21", 6, 1},
        {"R1: page 1 again", R1, "K27", 1, 1},
    };
    for (const auto& s : steps) {
        recorded_sounds().clear();
        frame(s.pressed);
        frame();
        EXPECT_EQ(text(1), s.first) << s.name;
        EXPECT_EQ(cursor()->layout.rows, s.rows) << s.name;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>(s.moves, MOVE)) << s.name;
    }
    // The index is page * 6 + row = 6, the added technique. Its answer is the bare number, without
    // the mark in bit 15.
    frame(CIRCLE);
    EXPECT_EQ(result, 27) << "row 0 of page 1";
}

// From 30 points, 5 leaves 25 and the raised 9 leaves 21. The 40 of row 2 cannot be paid: nothing
// is answered or taken, and message 84 stands in place of the description while the cost still
// shows.
TEST_F(BattleSubmenus, AChosenTechniqueIsPaidAndAnsweredByItsNumber) {
    three_techniques();
    struct {
        const char* name;
        int32_t row;
        int32_t answer;
        int16_t mp_after;
        std::string description, cost;
    } cases[] = {
        {"row 0 pays 5", 0, 11, 25, "T11", num(5)},
        {"row 1 pays its raised cost 9", 1, 12, 21, "T12", num(9)},
        {"row 2 is too dear: nothing", 2, BATTLE_MENU_OPEN, 30, "M84", num(40)},
    };
    for (const auto& c : cases) {
        // Restored for each case because an accepted technique has just been paid from it.
        battle_slot(PARTY, 0)->mp = 30;
        open(battle_technique_menu_new(&result));
        // One press a frame moves one row. The idle frame after the loop lets the captions catch
        // up with the last move.
        for (int32_t r = 0; r < c.row; r++) frame(DOWN);
        frame();
        EXPECT_EQ(text(7), c.description) << c.name;
        EXPECT_EQ(text(9), c.cost) << c.name;
        frame(CIRCLE);
        EXPECT_EQ(result, c.answer) << c.name;
        EXPECT_EQ(battle_slot(PARTY, 0)->mp, c.mp_after) << c.name;
        close();
        result = 0;
    }
}

// In its base form the fighter has no set words; the list is the single technique from its species
// record, marked with bit 15 and drawn in palette row 3. The mark is removed from the answer, and
// the cost is still paid: 30 - 3 = 27.
TEST_F(BattleSubmenus, TheBaseFormHasItsOneMarkedTechnique) {
    put16(records_species[0] + 40, 77);
    cost(77, 3);
    open(battle_technique_menu_new(&result));
    auto* menu = (battle_technique_menu*)child();
    // Stops the test if the list is empty, as the first entry is read next.
    ASSERT_EQ(menu->technique_count, 1);
    EXPECT_EQ(menu->techniques[0], 77 | 0x8000);
    EXPECT_EQ(window(1)->palette_row, 3);
    frame(CIRCLE);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(battle_slot(PARTY, 0)->mp, 27);
}

// The cursor needs at least one row, so it has one even with no technique. Confirming that row
// must therefore be checked against the count, or the menu would answer an entry that does not
// exist.
TEST_F(BattleSubmenus, AFormWithoutTechniquesOpensAndOnlyCancels) {
    set_form(0, 0, 400, {});
    battle_slot(PARTY, 0)->species = 400;
    open(battle_technique_menu_new(&result));
    EXPECT_EQ(cursor()->layout.rows, 1);
    EXPECT_EQ(text(7), "M19");
    frame(CIRCLE);
    EXPECT_EQ(result, BATTLE_MENU_OPEN);
    frame(CROSS);
    EXPECT_EQ(result, BATTLE_MENU_CANCELLED);
}

TEST_F(BattleSubmenus, TheSlotFlagsTechniqueIsMarkedOrAddedUpToEighteen) {
    // The list has room for 18, which is three set forms of six words. A technique found in it is
    // marked where it stands, so the order is kept; a missing one goes to the end if there is
    // room.
    struct {
        const char* name;
        int32_t set_forms;            // set forms 400 with the words
        std::vector<uint16_t> words;
        std::vector<uint16_t> list;   // expected
        int32_t full_lines;
    } cases[] = {
        {"found: marked", 1, {21, 99, 23}, {21, 99 | 0x8000, 23}, 0},
        {"missing: added marked", 1, {21, 22}, {21, 22, 99 | 0x8000}, 0},
        {"18 already: left out with one log line", 3, {21, 22, 23, 24, 25, 26},
         {21, 22, 23, 24, 25, 26, 21, 22, 23, 24, 25, 26, 21, 22, 23, 24, 25, 26}, 1},
    };
    for (const auto& c : cases) {
        // Forms set by an earlier case are never unset, so the cases must not go from more set
        // forms to fewer: the three-form case has to stay last.
        for (int32_t k = 0; k < c.set_forms; k++) set_form(0, k, 400, c.words);
        battle_slot(PARTY, 0)->species = 400;
        battle_slot(PARTY, 0)->slot_flag = 1;
        put16(records_species[3] + 40, 99);
        // The log may already hold such lines from earlier cases or tests, so the old ones are
        // counted first and taken off again below.
        int32_t lines_before = 0;
        for (int i = 0; i < log_ring_count(); i++) lines_before += strstr(log_ring_line(i), "technique list is full") != nullptr;
        open(battle_technique_menu_new(&result));
        int32_t lines = -lines_before;
        for (int i = 0; i < log_ring_count(); i++) lines += strstr(log_ring_line(i), "technique list is full") != nullptr;
        auto* menu = (battle_technique_menu*)child();
        EXPECT_EQ(std::vector<uint16_t>(menu->techniques, menu->techniques + menu->technique_count), c.list) << c.name;
        EXPECT_EQ(lines, c.full_lines) << c.name;
        close();
        result = 0;
    }
}

// With the flag set there is neither a cost check nor a payment. The fighter has 0 points and
// technique 21 costs 10 before its raise, yet both rows answer. Each answer is the number with its
// flag bit removed.
TEST_F(BattleSubmenus, WithTheSlotFlagATechniqueIsAnsweredByItsNumberWithoutPaying) {
    struct {
        const char* name;
        int32_t row;
        int32_t answer;
    } cases[] = {
        {"a word with its flag bit 14", 0, 21},
        {"the form's own technique, added with bit 15", 1, 99},
    };
    for (const auto& c : cases) {
        set_form(0, 0, 400, {21 | 0x4000});
        battle_slot(PARTY, 0)->species = 400;
        battle_slot(PARTY, 0)->slot_flag = 1;
        battle_slot(PARTY, 0)->mp = 0;
        put16(records_species[3] + 40, 99);
        cost(21, 10);
        open(battle_technique_menu_new(&result));
        for (int32_t r = 0; r < c.row; r++) frame(DOWN);
        frame(CIRCLE);
        EXPECT_EQ(result, c.answer) << c.name;
        EXPECT_EQ(battle_slot(PARTY, 0)->mp, 0) << c.name;
        close();
        result = 0;
    }
}

// The switch menu.

TEST_F(BattleSubmenus, TheSwitchMenuListsTheOtherMembersWithTheirPoints) {
    battle_slot(PARTY, 2)->hp = 17;
    battle_slot(PARTY, 2)->mp = 4;
    open(battle_switch_menu_new(&result, &switch_state, 1));
    auto* menu = (battle_switch_menu*)child();
    EXPECT_EQ(std::vector<int32_t>(menu->members, menu->members + menu->member_count), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(cursor()->layout.rows, 2);
    std::vector<std::string> row1;
    // Each member takes nine windows: places 1 to 9 for the first and 10 to 18 for the second.
    // They hold the name, then hit points and magic points, each as a label, the current value, a
    // separator and the maximum.
    for (int32_t n = 10; n < 19; n++) row1.push_back(text(n));
    EXPECT_EQ(row1, (std::vector<std::string>{"Cole", "M14", num(17), "M16", num(50), "M13", num(4), "M16", num(30)}));
    EXPECT_EQ(text(1), "Bree");
}

TEST_F(BattleSubmenus, TheSwitchMenuAnswersAMemberStandingAndRefusesAFallenOne) {
    // The answer is the slot and switch_state is the row. From slot 1 the list is slots 0 and 2,
    // so row 1 answers slot 2 with state 1. An empty slot takes no row, so row 0 can also mean
    // slot 2.
    struct {
        const char* name;
        int32_t current;
        std::vector<int16_t> species; // slots 0 to 2
        std::vector<int16_t> hp;
        int32_t row;
        int32_t answer;
        int32_t switch_state;
        std::vector<int32_t> name_colours;
    } cases[] = {
        {"row 0 of slots 1 and 2", 0, {383, 384, 385}, {50, 50, 50}, 0, 1, 0, {0, 0}},
        {"row 1", 0, {383, 384, 385}, {50, 50, 50}, 1, 2, 1, {0, 0}},
        {"from slot 1: slots 0 and 2", 1, {383, 384, 385}, {50, 50, 50}, 1, 2, 1, {0, 0}},
        {"an empty slot is left out", 0, {383, 0, 385}, {50, 0, 50}, 0, 2, 0, {0}},
        {"a member at 0 hit points is refused", 0, {383, 384, 385}, {50, 50, 0}, 1, BATTLE_MENU_OPEN, -7, {0, 7}},
    };
    for (const auto& c : cases) {
        battle.current_fighter[0] = c.current;
        // All three slots are written for each case, because the case before may have emptied one
        // or left it without hit points.
        for (int32_t k = 0; k < 3; k++) {
            battle_slot(PARTY, k)->species = c.species[k];
            battle_slot(PARTY, k)->hp = c.hp[k];
        }
        // A value no row can have, so a refusal is seen to leave it untouched.
        switch_state = -7;
        open(battle_switch_menu_new(&result, &switch_state, 0));
        std::vector<int32_t> colours;
        // Name windows are nine places apart: 1, then 10.
        for (size_t i = 0; i < c.name_colours.size(); i++) colours.push_back(window(1 + 9 * (int32_t)i)->palette_row);
        EXPECT_EQ(colours, c.name_colours) << c.name;
        for (int32_t r = 0; r < c.row; r++) frame(DOWN);
        recorded_sounds().clear();
        frame(CIRCLE);
        EXPECT_EQ(result, c.answer) << c.name;
        EXPECT_EQ(switch_state, c.switch_state) << c.name;
        // The cursor confirms with its sound before the menu judges the member, so a refusal
        // sounds the same.
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{CONFIRM}) << c.name;
        close();
        result = 0;
    }
}

// When the switch is forced, the press is ignored altogether, without even the cancel sound.
TEST_F(BattleSubmenus, CrossCancelsOnlyAVoluntarySwitch) {
    struct {
        const char* name;
        int32_t cancel_allowed;
        int32_t answer;
        std::vector<uint32_t> sounds;
    } cases[] = {
        {"voluntary", 1, BATTLE_MENU_CANCELLED, {CANCEL}},
        {"forced", 0, BATTLE_MENU_OPEN, {}},
    };
    for (const auto& c : cases) {
        open(battle_switch_menu_new(&result, &switch_state, c.cancel_allowed));
        recorded_sounds().clear();
        frame(CROSS);
        EXPECT_EQ(result, c.answer) << c.name;
        EXPECT_EQ(recorded_sounds(), c.sounds) << c.name;
        close();
        result = 0;
    }
}

// A species of 0 marks an empty slot, so no member is left. The menu then goes to state 2, which
// has a message and no cursor, and CIRCLE closes it with the cancelled answer.
TEST_F(BattleSubmenus, WithNobodyToSendTheSwitchMenuShowsText20UntilCircle) {
    battle_slot(PARTY, 1)->species = 0;
    battle_slot(PARTY, 2)->species = 0;
    open(battle_switch_menu_new(&result, &switch_state, 1));
    EXPECT_EQ(child()->state, 2);
    EXPECT_EQ(text(1), "M20");
    EXPECT_EQ(place(0), nullptr) << "no cursor";
    frame();
    EXPECT_EQ(result, BATTLE_MENU_OPEN);
    frame(CIRCLE);
    EXPECT_EQ(result, BATTLE_MENU_CANCELLED);
}

TEST_F(BattleSubmenus, JointMarkersNameTheCurrentFightersPartner) {
    // Species 383's partner is name number 12: species record 2, creature 2's base form 385.
    records_species[0][BATTLE_SPECIES_PARTNER] = 12;
    // The entries of joint follow the rows: the first is slot 1 and the second slot 2. A partner's
    // row holds its name number, here 12, and other rows hold 0.
    struct {
        const char* name;
        int32_t cancel_allowed;
        uint8_t slot_flag;
        std::vector<int32_t> joint;
    } cases[] = {
        {"voluntary: slot 2 is the partner", 1, 0, {0, 12}},
        {"forced: none", 0, 0, {0, 0}},
        {"slot_flag: none", 1, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        battle_slot(PARTY, 0)->slot_flag = c.slot_flag;
        open(battle_switch_menu_new(&result, &switch_state, c.cancel_allowed));
        auto* menu = (battle_switch_menu*)child();
        EXPECT_EQ(std::vector<int32_t>(menu->joint, menu->joint + 2), c.joint) << c.name;
        close();
        result = 0;
    }
    // The slot flag is still set from the last case, and the check below finds the partner all the
    // same: leaving the markers out under that flag is the menu's doing, not the check's.
    set_form(1, 0, 402); // creature 1's set form 402 is name number 15
    records_species[0][BATTLE_SPECIES_PARTNER] = 15;
    EXPECT_EQ(battle_joint_check(1), 15) << "a set form counts";
    // Creature 2 was the partner while the number was 12; with 15 neither its base form nor a set
    // form matches.
    EXPECT_EQ(battle_joint_check(2), 0);
}

// The incoming-form menu.

class BattleIncoming : public BattleSubmenus {
protected:
    void SetUp() override {
        // The base SetUp must run first, because it writes the species records that are changed
        // below.
        BattleSubmenus::SetUp();
        // Species 383's partner is name number 12 (creature 2's base form 385) and its joint
        // technique 50 costs 10.
        records_species[0][BATTLE_SPECIES_PARTNER] = 12;
        put16(records_species[0] + BATTLE_SPECIES_JOINT, 50);
        cost(50, 10);
    }
    // Opens the menu for slot 2, confirms its first form and moves to row (0 plain, 1 joint).
    void choose(int32_t row, bool with_address = true) {
        // The second constructor takes no address for the joint technique; it is the one for a
        // forced switch.
        open(with_address ? battle_incoming_menu_new(2, 2, &result, &joint) : battle_incoming_menu_new2(2, 2, &result));
        frame(CIRCLE);
        // The second list takes over in the frame after the first is confirmed, so a DOWN sent
        // earlier would not reach its cursor. When the list has a single row, DOWN changes
        // nothing.
        frame();
        for (int32_t r = 0; r < row; r++) frame(DOWN);
    }
    fighter_slot& current() { return *battle_slot(PARTY, 0); }
    fighter_slot& incoming() { return *battle_slot(PARTY, 2); }
    // Receives the number of the joint technique when one is chosen, and stays 0 otherwise.
    int32_t joint = 0;
};

// The two fighters are not judged alike: BATTLE_STATUS_12 on the current fighter blocks the joint
// row, but on the incoming one it does not. BATTLE_STATUS_17 and 0 hit points block it on either
// side.
TEST_F(BattleIncoming, TheJointRowNeedsBothFightersAbleAndThenBothPay) {
    struct {
        const char* name;
        int16_t mp_a, mp_b;
        uint8_t status_a, status_b;
        int16_t hp_a, hp_b;
        bool accepted;
    } cases[] = {
        {"both able", 30, 30, 0, 0, 50, 50, true},
        {"exactly the cost", 10, 10, 0, 0, 50, 50, true},
        {"the current fighter one short", 9, 30, 0, 0, 50, 50, false},
        {"the incoming fighter one short", 30, 9, 0, 0, 50, 50, false},
        {"status bit 5 on the current fighter", 30, 30, BATTLE_STATUS_17, 0, 50, 50, false},
        {"status bit 5 on the incoming fighter", 30, 30, 0, BATTLE_STATUS_17, 50, 50, false},
        {"status bit 3 on the current fighter", 30, 30, BATTLE_STATUS_12, 0, 50, 50, false},
        {"status bit 3 on the incoming fighter only", 30, 30, 0, BATTLE_STATUS_12, 50, 50, true},
        {"the incoming fighter at 0 hit points", 30, 30, 0, 0, 50, 0, false},
        {"the current fighter at 0 hit points", 30, 30, 0, 0, 0, 50, false},
    };
    for (const auto& c : cases) {
        // Set before the menu opens, so that the row's colour and its answer are judged on the
        // same values. Points must be written for each case, since an accepted one has taken 10
        // from both fighters.
        current().mp = c.mp_a;
        incoming().mp = c.mp_b;
        current().status = c.status_a;
        incoming().status = c.status_b;
        current().hp = c.hp_a;
        incoming().hp = c.hp_b;
        joint = 0;
        choose(1);
        // A refused joint row is still listed, in grey, so there are two rows in every case here.
        ASSERT_EQ(cursor(1)->layout.rows, 2) << c.name;
        EXPECT_EQ(text(8), "M28") << c.name;
        EXPECT_EQ(window(8)->palette_row, c.accepted ? 0 : 7) << c.name;
        EXPECT_EQ(text(10), num(10)) << c.name << ": the cost";
        frame(CIRCLE);
        // The answer packs the form above a low bit that means joint: 385 * 16 = 6160, plus 1
        // gives 6161. A plain choice leaves the bit clear.
        EXPECT_EQ(result, c.accepted ? (385 << 4 | 1) : BATTLE_MENU_OPEN) << c.name;
        EXPECT_EQ(joint, c.accepted ? 50 : 0) << c.name;
        // Either both pay or neither does. With exactly 10 points each, both end at 0.
        EXPECT_EQ(current().mp, c.accepted ? c.mp_a - 10 : c.mp_a) << c.name;
        EXPECT_EQ(incoming().mp, c.accepted ? c.mp_b - 10 : c.mp_b) << c.name;
        EXPECT_EQ(child()->substate, c.accepted ? 0 : 1) << c.name << ": an answer goes back to the form list";
        close();
        result = 0;
    }
}

// The plain row depends on BATTLE_STATUS_16 alone and costs nothing. The last case sets the two
// other bits, which matter to the joint row, and the plain row must ignore them.
TEST_F(BattleIncoming, ThePlainRowIsRefusedWhileEitherHasStatusBit4) {
    struct {
        const char* name;
        uint8_t status_a, status_b;
        bool accepted;
    } cases[] = {
        {"no status", 0, 0, true},
        {"bit 4 on the current fighter", BATTLE_STATUS_16, 0, false},
        {"bit 4 on the incoming fighter", 0, BATTLE_STATUS_16, false},
        {"other bits", BATTLE_STATUS_17, BATTLE_STATUS_12, true},
    };
    for (const auto& c : cases) {
        current().status = c.status_a;
        incoming().status = c.status_b;
        choose(0);
        EXPECT_EQ(text(7), "M27") << c.name;
        EXPECT_EQ(window(7)->palette_row, c.accepted ? 0 : 7) << c.name;
        frame(CIRCLE);
        EXPECT_EQ(result, c.accepted ? 385 << 4 : BATTLE_MENU_OPEN) << c.name;
        EXPECT_EQ(current().mp, 30) << c.name;
        close();
        result = 0;
    }
}

TEST_F(BattleIncoming, WithoutAPartnerOnlyThePlainRowShows) {
    // 13 is record 3, the form 400, which creature 2 neither is nor has set, so it cannot be the
    // partner.
    records_species[0][BATTLE_SPECIES_PARTNER] = 13;
    choose(1);
    EXPECT_EQ(cursor(1)->layout.rows, 1);
    EXPECT_EQ(cursor(1)->row, 0) << "DOWN cannot reach a joint row";
    EXPECT_EQ(window(8)->visible, 0);
}

// The joint choice is still answered with its low bit set, but this menu was given no address for
// the technique, so the fixture's value stays 0.
TEST_F(BattleIncoming, TheForcedSwitchRecordsNoJointTechnique) {
    choose(1, false);
    frame(CIRCLE);
    EXPECT_EQ(result, 385 << 4 | 1);
    EXPECT_EQ(joint, 0);
}

// The incoming form's info panel follows R1 and L1 (wrapping over its three pages, with the
// cursor's sound) and the row, in either list.
TEST_F(BattleIncoming, TheInfoPanelFollowsThePageAndTheRow) {
    // Gives creature 2 a second form, so that the first list has a row 1 to move to.
    set_form(2, 0, 400);
    open(battle_incoming_menu_new(2, 2, &result, &joint));
    struct {
        const char* name;
        uint16_t pressed;
        int32_t page, row;
    } steps[] = {
        {"R1: page 1", R1, 1, 0},
        {"L1: page 0", L1, 0, 0},
        {"L1: wraps to page 2", L1, 2, 0},
        {"R1: wraps to page 0", R1, 0, 0},
        {"DOWN: row 1", DOWN, 0, 1},
        {"R1 on row 1", R1, 1, 1},
        {"CIRCLE: the second list keeps the panel", CIRCLE, 1, 1},
        {"R1 in the second list", R1, 2, 1},
    };
    for (const auto& s : steps) {
        recorded_sounds().clear();
        // Three frames let a change settle: the press, the frame in which the menu sees a moved
        // cursor and makes the new panel, and the one in which the old panel leaves. Checking
        // sooner could find two panels.
        frame(s.pressed);
        frame();
        frame();
        std::vector<const panel_words*> panels;
        // A new panel goes into whichever of the two places the old one does not hold, so the test
        // looks in both and expects a single task.
        for (int32_t n : {15, 16})
            if (place(n)) panels.push_back((const panel_words*)place(n));
        ASSERT_EQ(panels.size(), 1u) << s.name << ": one panel, the replaced one gone";
        EXPECT_EQ(panels[0]->creature, 2) << s.name;
        EXPECT_EQ(panels[0]->page, s.page) << s.name;
        EXPECT_EQ(panels[0]->row, s.row) << s.name;
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{s.pressed == CIRCLE ? CONFIRM : MOVE}) << s.name;
    }
}

// The first CROSS only goes back from the second list to the first, without an answer; the second
// CROSS cancels the menu. Each has its own cancel sound.
TEST_F(BattleIncoming, CrossLeavesTheSecondListThenCancels) {
    choose(0);
    // Drops the confirm sound that choose() made when it entered the second list.
    recorded_sounds().clear();
    frame(CROSS);
    EXPECT_EQ(child()->substate, 0);
    EXPECT_EQ(result, BATTLE_MENU_OPEN);
    frame();
    EXPECT_EQ(window(7)->visible, 0) << "the second list's texts are hidden";
    EXPECT_EQ(window(2)->visible, 1) << "the form names show again";
    EXPECT_NE(place(0), nullptr) << "the first cursor again";
    frame(CROSS);
    EXPECT_EQ(result, BATTLE_MENU_CANCELLED);
    EXPECT_EQ(recorded_sounds(), (std::vector<uint32_t>{CANCEL, CANCEL}));
}

// The form menu.

TEST_F(BattleSubmenus, TheFormMenuAnswersAnotherFormOnly) {
    // With two forms set the rows are the base form 383, then 400 and 401, named by texts 10, 13
    // and 14.
    set_form(0, 0, 400);
    set_form(0, 1, 401);
    // The current form is highlighted with palette row 3 and cannot be chosen. With the slot flag,
    // slot_word1 says which form is current: at 401, row 2 is refused and row 0 answers 383,
    // although species is 383 too.
    struct {
        const char* name;
        int16_t species;
        uint8_t slot_flag;
        int16_t slot_word1;
        int32_t row;
        int32_t answer;
        int32_t highlighted;
    } cases[] = {
        {"the current base form: nothing", 383, 0, 0, 0, BATTLE_MENU_OPEN, 0},
        {"another form", 383, 0, 0, 1, 400, 0},
        {"the current set form: nothing", 400, 0, 0, 1, BATTLE_MENU_OPEN, 1},
        {"the base form from a set form", 400, 0, 0, 0, 383, 1},
        {"slot_flag: slot_word1 is the current form", 383, 1, 401, 2, BATTLE_MENU_OPEN, 2},
        {"slot_flag: the species is not", 383, 1, 401, 0, 383, 2},
    };
    for (const auto& c : cases) {
        battle_slot(PARTY, 0)->species = c.species;
        battle_slot(PARTY, 0)->slot_flag = c.slot_flag;
        battle_slot(PARTY, 0)->slot_word1 = c.slot_word1;
        open(battle_form_menu_new(0, &result));
        EXPECT_EQ(cursor()->layout.rows, 3) << c.name;
        std::vector<std::string> names;
        std::vector<int32_t> colours;
        for (int32_t i = 1; i <= 3; i++) {
            names.push_back(text(i));
            colours.push_back(window(i)->palette_row);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"S10", "S13", "S14"})) << c.name;
        std::vector<int32_t> expected = {0, 0, 0};
        expected[(size_t)c.highlighted] = 3;
        EXPECT_EQ(colours, expected) << c.name;
        EXPECT_EQ(window(4)->visible, 0) << c.name << ": no fourth form";
        for (int32_t r = 0; r < c.row; r++) frame(DOWN);
        frame(CIRCLE);
        EXPECT_EQ(result, c.answer) << c.name;
        close();
        result = 0;
    }
}

TEST_F(BattleSubmenus, TheFormMenuReplacesItsInfoPanelOnEveryRowOrPageChange) {
    set_form(0, 0, 400);
    open(battle_form_menu_new(0, &result));
    // One menu goes through all the steps, so the page carries over from step to step: UP still
    // shows page 2. Pages run 0 to 2 and wrap both ways. The panels take places 5 and 6 in turn,
    // starting from the opening panel at 5.
    struct {
        const char* name;
        uint16_t pressed;
        int32_t page, row;
        int32_t new_place;
    } steps[] = {
        {"DOWN: row 1", DOWN, 0, 1, 6},
        {"R1: page 1", R1, 1, 1, 5},
        {"R1: page 2", R1, 2, 1, 6},
        {"R1: wraps to page 0", R1, 0, 1, 5},
        {"L1: wraps to page 2", L1, 2, 1, 6},
        {"UP: row 0", UP, 2, 0, 5},
    };
    ASSERT_NE(place(5), nullptr);
    EXPECT_EQ(((panel_words*)place(5))->page, 0);
    EXPECT_EQ(((panel_words*)place(5))->row, 0);
    // A cursor move is seen by the menu in the frame after it, and a panel that leaves ends in
    // the frame after that.
    for (const auto& s : steps) {
        recorded_sounds().clear();
        frame(s.pressed);
        frame();
        frame();
        ASSERT_NE(place(s.new_place), nullptr) << s.name;
        const auto* panel = (const panel_words*)place(s.new_place);
        EXPECT_EQ(panel->creature, 0) << s.name;
        EXPECT_EQ(panel->page, s.page) << s.name;
        EXPECT_EQ(panel->row, s.row) << s.name;
        EXPECT_EQ(place(s.new_place == 5 ? 6 : 5), nullptr) << s.name << ": the old panel left";
        EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{MOVE}) << s.name;
    }
    // Changing pages and rows must not have answered or ended the menu: it can still be cancelled.
    frame(CROSS);
    EXPECT_EQ(result, BATTLE_MENU_CANCELLED);
}

// Two changes in a row leave no idle frame for the first replaced panel to finish. Both old panels
// must still be freed and one panel kept, or a panel would be lost without an owner.
TEST_F(BattleSubmenus, PageChangesInConsecutiveFramesEndEveryReplacedPanel) {
    set_form(0, 0, 400);
    struct {
        const char* name;
        uint16_t first, second;
        int32_t page;
    } cases[] = {
        {"R1 twice", R1, R1, 2},
        {"L1 twice", L1, L1, 1},
        {"R1 then L1", R1, L1, 0},
    };
    for (const auto& c : cases) {
        open(battle_form_menu_new(0, &result));
        // Cleared after the opening, so that just the frees caused by the page changes count.
        freed.clear();
        // Held as bare addresses: both panels are gone by the end, and the pointers are then only
        // looked up in freed.
        task_object* opening = place(5);
        frame(c.first);
        task_object* replaced = place(6);
        ASSERT_NE(replaced, nullptr) << c.name;
        frame(c.second);
        // The panel in use when the second change comes is told to leave and keeps its place for
        // its leaving frame, whatever state the first panel is in by then.
        EXPECT_EQ(std::find(freed.begin(), freed.end(), replaced), freed.end()) << c.name;
        EXPECT_EQ(place(6), replaced) << c.name << ": the panel in use keeps its place while it leaves";
        // Time for the panels that were told to leave to end and be freed.
        frame();
        frame();
        for (task_object* panel : {opening, replaced})
            EXPECT_NE(std::find(freed.begin(), freed.end(), panel), freed.end()) << c.name << ": a replaced panel is freed";
        std::vector<task_object*> left;
        for (int32_t n : {5, 6})
            if (place(n)) left.push_back(place(n));
        ASSERT_EQ(left.size(), 1u) << c.name << ": one panel stays";
        // The page left follows both presses: L1 twice goes from 0 to 2 and then to 1, and R1 then
        // L1 comes back to 0.
        EXPECT_EQ(((const panel_words*)left[0])->page, c.page) << c.name;
        close();
        result = 0;
    }
}

// The pick menu.

class BattlePick : public BattleSubmenus {
protected:
    void SetUp() override {
        BattleSubmenus::SetUp();
        duel_put(duel_even());
        // Nine fixed draws, used in turn and started again from the first. A shuffle takes eight,
        // so after one opening entry 8 (1) comes next and then entry 0 (5) again. Code that draws
        // once more or once less shifts all the later results.
        battle_random_table({5, 2, 7, 0, 1, 3, 6, 4, 1});
        // These two are not linked under the root, so frame() does not run them. Their state
        // changes only if the pick menu writes it.
        portrait = battle_idle_task(0);
        camera = battle_idle_task(0);
    }
    // A copy of the shared order, so that later shuffles do not change what was read.
    std::vector<int16_t> choices() { return std::vector<int16_t>(battle_pick_choices, battle_pick_choices + 8); }
    task_object* portrait = nullptr;
    task_object* camera = nullptr;
};

TEST_F(BattlePick, ShufflesItsChoicesWithEightSwapsAndKeepsTheOrderWithinABattle) {
    // The order after power-on, before any shuffle.
    EXPECT_EQ(choices(), (std::vector<int16_t>{7, 1, 0, 3, 2, 5, 4, 6}));
    open(battle_pick_new(&result, portrait, camera));
    // Entry i is swapped with the entry drawn for it. The first draw, 5, swaps entries 0 and 5 and
    // gives 5 1 0 3 2 7 4 6; the second, 2, gives 5 0 1 3 2 7 4 6; after all eight the order is
    // the one expected here.
    EXPECT_EQ(choices(), (std::vector<int16_t>{3, 2, 6, 7, 1, 5, 4, 0}));
    std::vector<std::string> rows;
    // Six of the eight choices are shown, each as text 107 + choice: choice 3 is M110.
    for (int32_t i = 1; i <= 6; i++) rows.push_back(text(i));
    EXPECT_EQ(rows, (std::vector<std::string>{"M110", "M109", "M113", "M114", "M108", "M112"}));
    close();
    result = 0;
    open(battle_pick_new(&result, portrait, camera));
    // The draws go on from entry 8: 1, 5, 2, 7, 0, 1, 3, 6. The first swaps entries 0 and 1 of the
    // last order, so 3 2 becomes 2 3.
    EXPECT_EQ(choices(), (std::vector<int16_t>{1, 3, 6, 4, 2, 5, 7, 0})) << "shuffled from the last order";
}

TEST_F(BattlePick, AFailedTestAnswers0AtOnce) {
    // With no strength the test cannot succeed against the draw that follows the shuffle.
    battle_slot(PARTY, 0)->status11_strength = 0;
    open(battle_pick_new(&result, portrait, camera));
    recorded_sounds().clear();
    frame(CIRCLE);
    EXPECT_EQ(result, 0);
    // A failure has no message to show, so the menu ends in the very frame of the press and marks
    // its cursor done with it.
    EXPECT_EQ(child()->state, TASK_STATE_END);
    EXPECT_EQ(cursor()->done, 1);
    EXPECT_EQ(portrait->state, 0) << "the dispatcher's tasks stay";
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{CONFIRM});
}

// A success has three steps: the press ends the portrait and camera tasks, the rows close, and the
// message is shown until CIRCLE. The answer 1 comes only with that last press.
TEST_F(BattlePick, ASuccessTellsItsMessageThenAnswers1) {
    battle_slot(PARTY, 0)->status11_strength = 120;
    open(battle_pick_new(&result, portrait, camera));
    // Moves to row 1, so that the message depends on the choice there and not on the first one.
    frame(DOWN);
    frame(CIRCLE); // the test draws entry 8 (1): a success
    EXPECT_EQ(result, BATTLE_MENU_OPEN);
    EXPECT_EQ(portrait->state, TASK_STATE_END);
    EXPECT_EQ(camera->state, TASK_STATE_END);
    EXPECT_EQ(child()->substate, 1);
    frame();
    ASSERT_EQ(child()->state, 2) << "the rows have closed: the message is composed";
    // Row 1 holds choice 2; the random bit is entry 9 (5): text 115 + 4 + 1.
    EXPECT_EQ(battle_caption_texts(child(), 1, 2), (std::vector<std::string>{"M22", "Ash"}));
    EXPECT_EQ(text(2), "M120");
    // Waits for the prompt for 20 frames at most, so a message that never finishes fails the
    // checks below and does not hang the test.
    for (int32_t n = 0; n < 20 && !((battle_pick*)child())->prompt_shown; n++) frame();
    EXPECT_EQ(window(1)->visible, 1);
    EXPECT_EQ(window(2)->visible, 1);
    EXPECT_EQ(result, BATTLE_MENU_OPEN);
    frame(CIRCLE);
    EXPECT_EQ(result, 1);
}

}} // namespace
