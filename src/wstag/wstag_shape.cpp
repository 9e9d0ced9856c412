// The stage scripts that are the framework's shape alone: maps 0x200 to 0x287 that only set the
// field up, start at most one event on the first frame and set flags or game_mode when an
// event ends. Their tables (scripts, placements, encounter areas) are the overlays' data that
// the import fills. After them, the overlays whose stage tasks also start scenery of their own
// (sprite tasks, piece animators, prop actors: wstag_first_frames.cpp).
#include "src/wstag/wstag.h"

#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/wstag/wstag_prop_actor.h"
#include "src/wstag/wstag_sprite_task.h"

namespace {

// Describes a set of stage scripts as data: what each map sets up, which event may start on its
// first frame, and what the import has to fill in. Each overlay has a table object here, and its
// descriptor in shape_descs ties that object to a slice of the shared event array, to optional
// rules and routines, and to the items to be imported. The descriptors leave the file through
// wstag_shape_group. The table objects are writable because the import fills them, while the
// arrays that describe them are constant. Slices are given by offset and count, so array order
// matters.
GAME_DATA(wstag200) wstag_tables wstag200_tables;
GAME_DATA(wstag201) wstag_tables wstag201_tables;
GAME_DATA(wstag202) wstag_tables wstag202_tables;
GAME_DATA(wstag203) wstag_tables wstag203_tables;
GAME_DATA(wstag206) wstag_tables wstag206_tables;
GAME_DATA(wstag211) wstag_tables wstag211_tables;
GAME_DATA(wstag218) wstag_tables wstag218_tables;
// This overlay, WSTAG238 and WSTAG275 are the ones here whose descriptors leave out
// WSTAG_HAS_ACTORS, so no actor table should be expected in their objects.
GAME_DATA(wstag219) wstag_tables wstag219_tables;
GAME_DATA(wstag221) wstag_tables wstag221_tables;
GAME_DATA(wstag230) wstag_tables wstag230_tables;
GAME_DATA(wstag231) wstag_tables wstag231_tables;
GAME_DATA(wstag235) wstag_tables wstag235_tables;
GAME_DATA(wstag236) wstag_tables wstag236_tables;
GAME_DATA(wstag237) wstag_tables wstag237_tables;
GAME_DATA(wstag238) wstag_tables wstag238_tables;
GAME_DATA(wstag240) wstag_tables wstag240_tables;
GAME_DATA(wstag241) wstag_tables wstag241_tables;
GAME_DATA(wstag245) wstag_tables wstag245_tables;
GAME_DATA(wstag246) wstag_tables wstag246_tables;
GAME_DATA(wstag250) wstag_tables wstag250_tables;
GAME_DATA(wstag251) wstag_tables wstag251_tables;
GAME_DATA(wstag255) wstag_tables wstag255_tables;
GAME_DATA(wstag256) wstag_tables wstag256_tables;
GAME_DATA(wstag271) wstag_tables wstag271_tables;
GAME_DATA(wstag275) wstag_tables wstag275_tables;
GAME_DATA(wstag276) wstag_tables wstag276_tables;
GAME_DATA(wstag281) wstag_tables wstag281_tables;
GAME_DATA(wstag285) wstag_tables wstag285_tables;
GAME_DATA(wstag286) wstag_tables wstag286_tables;
GAME_DATA(wstag290) wstag_tables wstag290_tables;
GAME_DATA(wstag291) wstag_tables wstag291_tables;
GAME_DATA(wstag295) wstag_tables wstag295_tables;
GAME_DATA(wstag296) wstag_tables wstag296_tables;
GAME_DATA(wstag300) wstag_tables wstag300_tables;
GAME_DATA(wstag301) wstag_tables wstag301_tables;
// Besides the map's own tables, this object receives the lists that wstag310_items names: tiles,
// flame, burst and the two props.
GAME_DATA(wstag310) wstag_tables wstag310_tables;
GAME_DATA(wstag311) wstag_tables wstag311_tables;
// From here on the descriptors carry 0, 0 as the start point, and an item that reads stage_init
// supplies it.
GAME_DATA(wstag710) wstag_tables wstag710_tables;
GAME_DATA(wstag711) wstag_tables wstag711_tables;
GAME_DATA(wstag715) wstag_tables wstag715_tables;
GAME_DATA(wstag716) wstag_tables wstag716_tables;
GAME_DATA(wstag720) wstag_tables wstag720_tables;
GAME_DATA(wstag721) wstag_tables wstag721_tables;
GAME_DATA(wstag725) wstag_tables wstag725_tables;
GAME_DATA(wstag726) wstag_tables wstag726_tables;
GAME_DATA(wstag730) wstag_tables wstag730_tables;
GAME_DATA(wstag731) wstag_tables wstag731_tables;
// WSTAG735 and WSTAG736 share one item list but have an object each, so the import fills the same
// slots twice from different overlays.
GAME_DATA(wstag735) wstag_tables wstag735_tables;
GAME_DATA(wstag736) wstag_tables wstag736_tables;
GAME_DATA(wstag755) wstag_tables wstag755_tables;
GAME_DATA(wstag756) wstag_tables wstag756_tables;
GAME_DATA(wstag760) wstag_tables wstag760_tables;
GAME_DATA(wstag761) wstag_tables wstag761_tables;

// Rows of one overlay must stay next to each other, because a descriptor names its events by a
// start offset and a count. WSTAG206 uses all_events + 3 with a count of 3, which gives events
// 730, 921 and 922. Inserting or moving a row shifts the offsets of the overlays after it. The
// order is not that of the descriptors: WSTAG755 to WSTAG761 take rows 34 to 39, and WSTAG735 and
// WSTAG736 follow with rows 40 to 43. The flags in a row tie in with the rules below, which test
// many of them to tell which events have already ended.
constexpr wstag_event all_events[] = {
    {50, 274, false, true, {0x400D, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG200
    {52, 274, false, true, {}, {}, 4}, // WSTAG200
    {220, 274, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG202
    {730, 274, false, true, {0x7400}, {}, WSTAG_NO_MODE}, // WSTAG206
    {921, 274, false, true, {0x40CA}, {}, WSTAG_NO_MODE}, // WSTAG206
    {922, 274, false, true, {}, {}, 37}, // WSTAG206
    {925, 274, false, true, {0x0C23, 0x40A4, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG211
    {1200, 274, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG235
    {1201, 274, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG236
    {300, 274, false, true, {}, {}, 13}, // WSTAG237
    {1250, 274, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG245
    {1251, 274, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG245
    {40, 274, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG285
    {272, 274, false, true, {}, {0x4005}, WSTAG_NO_MODE}, // WSTAG285
    {340, 274, false, true, {0x1C0C}, {}, WSTAG_NO_MODE}, // WSTAG285
    {580, 274, false, true, {0x1C1A, 0x404D}, {}, WSTAG_NO_MODE}, // WSTAG295
    {891, 274, false, true, {0x4058}, {}, WSTAG_NO_MODE}, // WSTAG295
    {892, 274, false, true, {0x4059}, {}, WSTAG_NO_MODE}, // WSTAG295
    {349, 295, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG300
    {570, 295, false, true, {0x404A, 0x0C11, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG300
    {571, 295, false, true, {0x404B, 0x7402}, {}, WSTAG_NO_MODE}, // WSTAG300
    {572, 295, false, true, {0x404C}, {}, WSTAG_NO_MODE}, // WSTAG300
    {680, 295, false, true, {0x0C13, 0x7401, 0x404E}, {}, WSTAG_NO_MODE}, // WSTAG310
    {681, 295, false, true, {0x404F, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG310
    {682, 295, false, true, {0x4050}, {}, WSTAG_NO_MODE}, // WSTAG310
    {961, 295, false, true, {}, {}, 39}, // WSTAG310
    {931, 295, false, true, {0x405E, 0x0C33, 0x7401}, {}, WSTAG_NO_MODE}, // WSTAG311
    {932, 295, false, true, {0x4067, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG311
    {933, 295, false, true, {0x405F}, {}, WSTAG_NO_MODE}, // WSTAG311
    {934, 295, false, true, {0x4060}, {}, WSTAG_NO_MODE}, // WSTAG311
    {981, 295, false, true, {0x406C}, {}, WSTAG_NO_MODE}, // WSTAG311
    {982, 295, false, true, {}, {}, 40}, // WSTAG311
    {1235, 330, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG730
    {1236, 330, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG731
    {780, 330, false, true, {0x4001, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG755
    {781, 330, false, true, {0x800C}, {}, 31}, // WSTAG755
    {910, 330, false, true, {0x405B, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG756
    {911, 330, false, true, {0x8019}, {}, 36}, // WSTAG756
    {1240, 330, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG760
    {1241, 330, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG761
    {790, 330, false, true, {0x400E, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG735
    {791, 330, false, true, {0x8ADD, 0x4019}, {}, WSTAG_NO_MODE}, // WSTAG735
    {1293, 330, false, true, {0x4082, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG736
    {1294, 330, false, true, {0x4083, 0x8230}, {}, WSTAG_NO_MODE}, // WSTAG736
};

// In mode 3 the first visit finds flag 0x400D clear and picks event 50, whose own row lists that
// flag. Once it is set the first choice fails and the choice without a test picks event 52, whose
// row carries mode 4, so the guard no longer holds afterwards. The choice without a test has to
// stay last, since it would hide whatever followed it. Both events go into place 0.
constexpr wstag_rule wstag200_rules[] = {
    {{{WSTAG_TEST_MODE, 3, 3}},
     2,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x400D, 0}}, 50, 0},
      {{}, 52, 0}}},
};
// The same two steps as for WSTAG200, in mode 36: event 921 while 0x40CA is clear, then event 922,
// whose row carries mode 37 and so leads out of the guard. Event 730 belongs to this overlay too,
// but no rule picks it.
constexpr wstag_rule wstag206_rules[] = {
    {{{WSTAG_TEST_MODE, 36, 36}},
     2,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x40CA, 0}}, 921, 0},
      {{}, 922, 0}}},
};
// Here the guards do the choosing, and each rule has a single choice without a test. The first
// rule has no mode test, so while 0x4005 is clear event 40 comes before the events of modes 11 and
// 13. Event 272 is the one row of the event array that fills the second flag list, and it does so
// with this same 0x4005. Event 340 lists 0x1C0C, the flag its own guard needs clear, so it is not
// picked again after it has set it.
constexpr wstag_rule wstag285_rules[] = {
    {{{WSTAG_TEST_FLAG_CLEAR, 0x4005, 0}},
     1,
     {{{}, 40, 0}}},
    {{{WSTAG_TEST_MODE, 11, 11}},
     1,
     {{{}, 272, 0}}},
    {{{WSTAG_TEST_MODE, 13, 13}, {WSTAG_TEST_FLAG_CLEAR, 0x1C0C, 0}},
     1,
     {{{}, 340, 0}}},
};
// The later event is tested first on purpose. Event 891 needs 0x4057 and lists 0x4058, so after it
// has ended both flags can be set; the 0x4058 choice must then win to give event 892. In the
// opposite order 891 would be picked again. With neither flag set no event starts, and with 0x1C39
// set the guard fails before any choice is tried. Event 580 is in the overlay's slice but is not
// picked by this rule.
constexpr wstag_rule wstag295_rules[] = {
    {{{WSTAG_TEST_MODE, 33, 33}, {WSTAG_TEST_FLAG_CLEAR, 0x1C39, 0}},
     2,
     {{{{WSTAG_TEST_FLAG_SET, 0x4058, 0}}, 892, 0},
      {{{WSTAG_TEST_FLAG_SET, 0x4057, 0}}, 891, 0}}},
};
// Each choice tests a pair of flags, one set and one clear, so the events form a chain. Event 570
// lists 0x404A, which opens the way to 571; 571 lists 0x404B, which closes its own choice and
// opens that of 572; 572 lists 0x404C, after which neither choice holds and mode 22 starts
// nothing. For example, with 0x404A and 0x404B set and 0x404C clear, the first choice fails on
// 0x404B and the second gives 572.
constexpr wstag_rule wstag300_rules[] = {
    {{{WSTAG_TEST_MODE, 22, 22}},
     2,
     {{{{WSTAG_TEST_FLAG_SET, 0x404A, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x404B, 0}}, 571, 0},
      {{{WSTAG_TEST_FLAG_SET, 0x404B, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x404C, 0}}, 572, 0}}},
};
// In mode 23 the choices follow the flags in story order: 680 until 0x404E is set, then 681 until
// 0x404F is set, then 682 as the choice without a test. Mode 38 leads straight to 961, whose row
// carries mode 39. The events use place 5, the last of the six places that the descriptor asks
// for.
constexpr wstag_rule wstag310_rules[] = {
    {{{WSTAG_TEST_MODE, 23, 23}},
     3,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x404E, 0}}, 680, 5},
      {{{WSTAG_TEST_FLAG_CLEAR, 0x404F, 0}}, 681, 5},
      {{}, 682, 5}}},
    {{{WSTAG_TEST_MODE, 38, 38}},
     1,
     {{{}, 961, 5}}},
};
// Mode 37's four events in two rules of one guard: the first clear flag's event.
constexpr wstag_rule wstag311_rules[] = {
    {{{WSTAG_TEST_MODE, 37, 37}},
     3,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x405E, 0}}, 931, 6},
      {{{WSTAG_TEST_FLAG_CLEAR, 0x4067, 0}}, 932, 6},
      {{{WSTAG_TEST_FLAG_CLEAR, 0x405F, 0}}, 933, 6}}},
    {{{WSTAG_TEST_MODE, 37, 37}},
     1,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x4060, 0}}, 934, 6}}},
    {{{WSTAG_TEST_MODE, 39, 39}},
     2,
     {{{{WSTAG_TEST_FLAG_CLEAR, 0x406C, 0}}, 981, 6},
      {{}, 982, 6}}},
};
// The guard is empty, so the rule applies in whatever game mode the map is entered. Event 790
// lists 0x400E and event 791 lists 0x4019, so 791 can start only after 790 has set its flag and
// before 791 has set its own. It goes into place 10, the last of the descriptor's eleven places.
constexpr wstag_rule wstag735_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x400E, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4019, 0}}, 791, 10}}},
};
// The counterpart of the WSTAG735 rule, with 0x4082 and 0x4083 as the pair of flags: event 1293
// lists the first, event 1294 the second. A change to the pattern of one of these rules probably
// belongs in both, but the flags and events must stay separate.
constexpr wstag_rule wstag736_rules[] = {
    {{},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4082, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4083, 0}}, 1294, 10}}},
};
// With 0x4001 clear the guard can hold and still no event starts, since there is no choice without
// a test behind this one. The flag is listed by event 780, which no rule here picks. Event 781
// carries mode 31 and so moves the game out of the guard's mode when it ends.
constexpr wstag_rule wstag755_rules[] = {
    {{{WSTAG_TEST_MODE, 30, 30}},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x4001, 0}}, 781, 0}}},
};
// Event 352 is not in the table: its event task ends at once.
constexpr wstag_rule wstag756_rules[] = {
    {{{WSTAG_TEST_MODE, 13, 13}},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x1C0D, 0}}, 352, 0}}},
    {{{WSTAG_TEST_MODE, 35, 35}},
     1,
     {{{{WSTAG_TEST_FLAG_SET, 0x405B, 0}}, 911, 0}}},
};

// The routines that the field's script-object table names.
const wstag_routine wstag310_routines[] = {
    {"object 831 constructor", (void (*)())wstag310_prop_new},
    {"object 831 command", (void (*)())wstag310_prop_command},
    {"object 832 constructor", (void (*)())wstag310_prop_new},
    {"object 832 command", (void (*)())wstag310_prop_command},
    {"object 852 constructor", (void (*)())wstag310_burst_new},
};
// The descriptor gives the length of this array as a plain 1, and that of wstag310_routines as a
// plain 5. A routine added here needs that number raised as well, or it gets no role and its
// address is reported as unknown when the function table is bound. The role text must match the
// import's role exactly, because the two are compared as strings.
const wstag_routine wstag311_routines[] = {
    {"object 838 constructor", (void (*)())wstag311_object_838_new},
};

// The tables every one of these maps has, and the sound choices they make.
constexpr uint8_t MAP_TABLES = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS;
// The ranges {1, 0} are empty: the low end lies above the high end, so no mode falls inside. This
// choice leaves a map with the one sound pair of its own descriptor.
constexpr wstag_choice NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};
// The last two values form a second sound pair of the same make as the pair in each descriptor:
// the second number is 0x60000000 plus the first times 0x40000. So 31 gives 0x607C0000, and the 4
// of WSTAG200 gives 0x60100000. Change both numbers together. Here the pair is tied to modes 20 to
// 23 and 39 to 40, with both ends of a range included.
constexpr wstag_choice SECOND_PAIR_IN_MODES = {WSTAG_CHOICE_SOUND_IN_MODES, {{20, 23}, {39, 40}}, 0, 0, 31, 0x607C0000};
// Flag 0x1A0A decides instead of the mode, so both mode ranges are left empty. The pair itself is
// the one that the mode-driven choices use.
constexpr wstag_choice SECOND_PAIR_UNLESS_1A0A = {WSTAG_CHOICE_SOUND_UNLESS_FLAG, {{1, 0}, {1, 0}}, 38, 0x1A0A, 31,
                                                  0x607C0000};
// As SECOND_PAIR_IN_MODES but without modes 20 to 23; the unused second range is written as the
// empty {1, 0}, because {0, 0} would include mode 0.
constexpr wstag_choice SECOND_PAIR_IN_39_40 = {WSTAG_CHOICE_SOUND_IN_MODES, {{39, 40}, {1, 0}}, 0, 0, 31, 0x607C0000};
// Encounter areas are not part of this set because WSTAG730, WSTAG731 and WSTAG760 have none; the
// other later maps add that bit in their descriptors. The set is held in eight bits, so a table
// bit above 0x80 would be lost here without an error.
constexpr uint8_t LATER_MAP_TABLES = MAP_TABLES | WSTAG_HAS_ACTORS;

// What the import fills of the scenery overlays' data (wstag_item). The later maps' start point is
// what their stage_init stores. The sprite task's code addresses its palette list (the same on
// every map, compiled in) before its flame; the stage tasks with scenery create the image
// animator first, then the sprite task; the prop actors' lists are opening of slots 0 and 1,
// closing of slots 0 and 1, then the steady rows of slots 2 and 3.
constexpr wstag_item START = {WSTAG_ITEM_START, "stage_init", 0, 0, 0, 0};
// Says where the import finds one list and where it puts it. The role names the routine to start
// from, task counts the tasks which that routine creates, and table counts the tables in the order
// that task's code reads them. In WSTAG310, "stage_task" with task 2 and table 1 therefore means
// the sprite task, created after the image animator, and its flame, read after the palette list.
// The slot is the destination in the overlay's lists. The count stays 0, since a list is given
// without a length.
constexpr wstag_item list(wstag_item_form form, const char* role, int32_t task, int32_t table, int32_t slot) {
    return {form, role, task, table, slot, 0};
}
// Task 0 means that the records are found from the stage task's own code and not from a task it
// creates. Unlike a list, the records need their count given here: 2 for WSTAG310, 3 for WSTAG311
// and 10 for WSTAG735 and WSTAG736.
constexpr wstag_item records(int32_t count) { return {WSTAG_ITEM_SPRITE_RECORDS, "stage_task", 0, 0, 0, count}; }
// Short names that keep the rows below on one line. Movements that play through once, such as a
// prop's opening and closing, use ONE_SHOT; tiles, the burst's palette and the steady rows of the
// props use LOOPING.
constexpr wstag_item_form LOOPING = WSTAG_ITEM_LOOPING_LIST, ONE_SHOT = WSTAG_ITEM_ONE_SHOT_LIST;
// For each prop, table n goes to slot n of that prop's block, so the order of the constructor's
// reads is also the order of the slots. Table 2 of object 831, for instance, is the closing list
// of its swing slot 0 and lands in WSTAG_LIST_PROP_831 + 2. A prop takes six consecutive list
// slots, and the two blocks must not overlap. Objects 831 and 832 share one constructor function
// in this program but are looked up under their own roles, because each has lists of its own. The
// burst differs from the stage's sprite task in that its palette list is imported too, as table 0.
const wstag_item wstag310_items[] = {
    records(2),
    list(LOOPING, "stage_task", 1, 0, WSTAG_LIST_TILES),
    list(LOOPING, "stage_task", 1, 1, WSTAG_LIST_TILES + 1),
    list(LOOPING, "stage_task", 1, 2, WSTAG_LIST_TILES + 2),
    list(LOOPING, "stage_task", 1, 3, WSTAG_LIST_TILES + 3),
    list(ONE_SHOT, "stage_task", 2, 1, WSTAG_LIST_FLAME),
    list(LOOPING, "object 852 constructor", 1, 0, WSTAG_LIST_BURST_PALETTE),
    list(ONE_SHOT, "object 852 constructor", 1, 1, WSTAG_LIST_BURST_FLAME),
    list(ONE_SHOT, "object 831 constructor", 1, 0, WSTAG_LIST_PROP_831),
    list(ONE_SHOT, "object 831 constructor", 1, 1, WSTAG_LIST_PROP_831 + 1),
    list(ONE_SHOT, "object 831 constructor", 1, 2, WSTAG_LIST_PROP_831 + 2),
    list(ONE_SHOT, "object 831 constructor", 1, 3, WSTAG_LIST_PROP_831 + 3),
    list(LOOPING, "object 831 constructor", 1, 4, WSTAG_LIST_PROP_831 + 4),
    list(LOOPING, "object 831 constructor", 1, 5, WSTAG_LIST_PROP_831 + 5),
    list(ONE_SHOT, "object 832 constructor", 1, 0, WSTAG_LIST_PROP_832),
    list(ONE_SHOT, "object 832 constructor", 1, 1, WSTAG_LIST_PROP_832 + 1),
    list(ONE_SHOT, "object 832 constructor", 1, 2, WSTAG_LIST_PROP_832 + 2),
    list(ONE_SHOT, "object 832 constructor", 1, 3, WSTAG_LIST_PROP_832 + 3),
    list(LOOPING, "object 832 constructor", 1, 4, WSTAG_LIST_PROP_832 + 4),
    list(LOOPING, "object 832 constructor", 1, 5, WSTAG_LIST_PROP_832 + 5),
};
// The same tiles and flame as in WSTAG310, but with three sprite records and without props or a
// burst. Object 838 has a constructor in the routines yet no item here, so nothing is imported
// through its role.
const wstag_item wstag311_items[] = {
    records(3),
    list(LOOPING, "stage_task", 1, 0, WSTAG_LIST_TILES),
    list(LOOPING, "stage_task", 1, 1, WSTAG_LIST_TILES + 1),
    list(LOOPING, "stage_task", 1, 2, WSTAG_LIST_TILES + 2),
    list(LOOPING, "stage_task", 1, 3, WSTAG_LIST_TILES + 3),
    list(ONE_SHOT, "stage_task", 2, 1, WSTAG_LIST_FLAME),
};
// The flame is found through task 1 here and not through task 2 as in WSTAG310 and WSTAG311: there
// are no tile lists on these maps, and the sprite task is the first one that the stage task
// creates. The table number stays 1, because the palette list is still read before the flame. Both
// WSTAG735 and WSTAG736 point at this array, so a change affects the two of them.
const wstag_item wstag735_items[] = {START, records(10), list(ONE_SHOT, "stage_task", 1, 1, WSTAG_LIST_FLAME)};
// Shared by the later maps that have no scenery of their own. The role "stage_init" is looked up
// in each overlay separately, so one item gives every map its own start point. The descriptors
// that use this array state its length as a plain 1, so a second item would also need that number
// changed in each of them.
const wstag_item later_map_items[] = {START};

} // namespace

namespace {

// The number after the name is how many places the stage keeps for tasks, and it must be larger
// than any place its rules use: WSTAG311 asks for 7 because its events go into place 6. In the map
// data, the slot list ends at the entry with slot -1. After the rules, the events and the routines
// comes the length of each, written by hand in most rows; a null array goes with length 0. Where
// tables or events are shared by offset, check the row against all_events after any change there.
const wstag_desc shape_descs[] = {
    {"WSTAG200", 1,
     {406, 0x1970000, 798, 197, 1000, 236, 1, {84, 103, 150, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x1970001}, {7, 0x1970002}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     wstag200_rules, 1, all_events + 0, 2, nullptr, 0, &wstag200_tables, nullptr, 0},
    {"WSTAG201", 0,
     {1313, 0x5220000, 1315, 218, 363, 645, 0, {128, 128, 128, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x5220001}, {7, 0x5220002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag201_tables, nullptr, 0},
    {"WSTAG202", 0,
     {824, 0x3390001, 823, 197, 309, 293, 0, {84, 103, 150, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x3390000}, {7, 0x3390002}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     nullptr, 0, all_events + 2, 1, nullptr, 0, &wstag202_tables, nullptr, 0},
    {"WSTAG203", 0,
     {1322, 0x52B0000, 1321, 218, 300, 289, 0, {128, 128, 128, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x52B0001}, {7, 0x52B0002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag203_tables, nullptr, 0},
    {"WSTAG206", 1,
     {1195, 0x4AC0000, 1194, 218, 739, 238, 0, {128, 128, 128, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x4AC0001}, {7, 0x4AC0002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     wstag206_rules, 1, all_events + 3, 3, nullptr, 0, &wstag206_tables, nullptr, 0},
    {"WSTAG211", 0,
     {1187, 0x4A40000, 1186, 218, 331, 308, 0, {128, 128, 128, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x4A40001}, {7, 0x4A40002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, all_events + 6, 1, nullptr, 0, &wstag211_tables, nullptr, 0},
    {"WSTAG218", 0,
     {828, 0x33D0000, 827, 232, 276, 193, 0, {84, 103, 150, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x33D0001}, {7, 0x33D0002}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag218_tables, nullptr, 0},
    {"WSTAG219", 0,
     {1330, 0x5330000, 1329, 218, 228, 215, 0, {128, 128, 128, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x5330001}, {7, 0x5330002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag219_tables, nullptr, 0},
    {"WSTAG221", 0,
     {1247, 0x4E00000, 1246, 218, 261, 351, 0, {128, 128, 128, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x4E00001}, {7, 0x4E00002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag221_tables, nullptr, 0},
    {"WSTAG230", 0,
     {416, 0x1A10000, 918, 232, 222, 222, 0, {0, 0, 0, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x1A10001}, {7, 0x1A10003}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag230_tables, nullptr, 0},
    {"WSTAG231", 0,
     {1203, 0x4B40000, 1202, 218, 219, 223, 0, {0, 0, 0, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x4B40001}, {7, 0x4B40002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag231_tables, nullptr, 0},
    {"WSTAG235", 0,
     {418, 0x1A30000, 974, 232, 188, 182, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x1A30002}, {7, 0x1A30001}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 7, 1, nullptr, 0, &wstag235_tables, nullptr, 0},
    {"WSTAG236", 0,
     {1239, 0x4D80000, 1238, 218, 146, 316, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x4D80001}, {7, 0x4D80002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 8, 1, nullptr, 0, &wstag236_tables, nullptr, 0},
    {"WSTAG237", 0,
     {695, 0x2B80000, 831, 232, 89, 300, 0, {0, 0, 0, 0}, 4, 0x60100000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x2B80001}, {7, 0x2B80002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 9, 1, nullptr, 0, &wstag237_tables, nullptr, 0},
    {"WSTAG238", 0,
     {1233, 0x4D20000, 1232, 218, 237, 233, 0, {0, 0, 0, 0}, 31, 0x607C0000,
      MAP_TABLES,
      {{0, 0x4D20001}, {7, 0x4D20002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag238_tables, nullptr, 0},
    {"WSTAG240", 0,
     {420, 0x1A50000, 706, 232, 179, 255, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x1A50001}, {7, 0x1A50002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag240_tables, nullptr, 0},
    {"WSTAG241", 0,
     {1257, 0x4EA0000, 1256, 218, 183, 265, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x4EA0001}, {7, 0x4EA0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag241_tables, nullptr, 0},
    {"WSTAG245", 1,
     {422, 0x1A70000, 803, 232, 346, 398, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x1A70002}, {7, 0x1A70001}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 10, 2, nullptr, 0, &wstag245_tables, nullptr, 0},
    {"WSTAG246", 0,
     {1254, 0x4E70000, 1253, 218, 348, 395, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x4E70001}, {7, 0x4E70002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag246_tables, nullptr, 0},
    {"WSTAG250", 0,
     {424, 0x1A90000, 975, 232, 317, 367, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x1A90001}, {7, 0x1A90002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag250_tables, nullptr, 0},
    {"WSTAG251", 0,
     {1251, 0x4E40000, 1250, 218, 289, 381, 0, {0, 0, 0, 0}, 7, 0x601C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x4E40001}, {7, 0x4E40002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag251_tables, nullptr, 0},
    {"WSTAG255", 0,
     {426, 0x1AB0000, 976, 232, 267, 300, 0, {0, 0, 0, 0}, 8, 0x60200000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x1AB0002}, {7, 0x1AB0001}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag255_tables, nullptr, 0},
    {"WSTAG256", 0,
     {656, 0x2910001, 977, 218, 251, 309, 0, {0, 0, 0, 0}, 8, 0x60200000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x2910000}, {7, 0x2910002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag256_tables, nullptr, 0},
    {"WSTAG271", 0,
     {1800, 0x7090000, 1799, 218, 192, 285, 0, {0, 0, 0, 0}, 8, 0x60200000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x7090001}, {7, 0x7090002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag271_tables, nullptr, 0},
    {"WSTAG275", 0,
     {432, 0x1B10000, 728, 232, 253, 461, 0, {84, 103, 150, 0}, 44, 0x60B00000,
      MAP_TABLES,
      {{0, 0x1B10001}, {7, 0x1B10002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag275_tables, nullptr, 0},
    {"WSTAG276", 0,
     {1326, 0x52F0000, 1325, 218, 257, 456, 0, {128, 128, 128, 0}, 44, 0x60B00000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x52F0001}, {7, 0x52F0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag276_tables, nullptr, 0},
    {"WSTAG281", 0,
     {1302, 0x5170000, 1301, 218, 288, 308, 0, {0, 0, 0, 0}, 8, 0x60200000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x5170001}, {7, 0x5170002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag281_tables, nullptr, 0},
    {"WSTAG285", 1,
     {692, 0x2B50000, 813, 232, 569, 671, 0, {0, 0, 0, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x2B50002}, {7, 0x2B50001}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     wstag285_rules, 3, all_events + 12, 3, nullptr, 0, &wstag285_tables, nullptr, 0},
    {"WSTAG286", 0,
     {1310, 0x51F0000, 1309, 218, 499, 639, 0, {0, 0, 0, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x51F0001}, {7, 0x51F0002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag286_tables, nullptr, 0},
    {"WSTAG290", 0,
     {683, 0x2AC0000, 814, 232, 480, 468, 0, {0, 0, 0, 0}, 6, 0x60180000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x2AC0001}, {7, 0x2AC0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag290_tables, nullptr, 0},
    {"WSTAG291", 0,
     {1276, 0x4FD0000, 1275, 218, 368, 413, 0, {0, 0, 0, 0}, 6, 0x60180000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x4FD0001}, {7, 0x4FD0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag291_tables, nullptr, 0},
    {"WSTAG295", 1,
     {1550, 0x60F0000, 1549, 232, 388, 228, 0, {0, 0, 0, 0}, 31, 0x607C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x60F0001}, {7, 0x60F0002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag295_rules, 1, all_events + 15, 3, nullptr, 0, &wstag295_tables, nullptr, 0},
    {"WSTAG296", 0,
     {1346, 0x5430000, 1345, 218, 347, 213, 0, {0, 0, 0, 0}, 31, 0x607C0000,
      MAP_TABLES | WSTAG_HAS_ACTORS,
      {{0, 0x5430001}, {7, 0x5430002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag296_tables, nullptr, 0},
    {"WSTAG300", 1,
     {846, 0x34F0000, 845, 232, 1179, 521, 0, {0, 0, 0, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x34F0001}, {7, 0x34F0002}, {-1, 0}}, SECOND_PAIR_IN_MODES},
     wstag300_rules, 1, all_events + 18, 4, nullptr, 0, &wstag300_tables, nullptr, 0},
    {"WSTAG301", 0,
     {1075, 0x4340001, 1074, 218, 1181, 515, 0, {0, 0, 0, 0}, 5, 0x60140000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x4340000}, {7, 0x4340002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag301_tables, nullptr, 0},
    {"WSTAG310", 6,
     {0x342, 0x3430000, 0x341, 232, 318, 408, 0, {0, 0, 0, 0}, 42, 0x60A80000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x3430001}, {7, 0x3430002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag310_rules, 2, all_events + 22, 4, wstag310_routines, 5, &wstag310_tables, 
     wstag310_items, (int32_t)std::size(wstag310_items)},
    {"WSTAG311", 7,
     {0x53C, 0x53D0000, 0x53B, 218, 309, 413, 0, {0, 0, 0, 0}, 42, 0x60A80000,
      MAP_TABLES | WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x53D0001}, {7, 0x53D0002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag311_rules, 3, all_events + 26, 6, wstag311_routines, 1, &wstag311_tables, 
     wstag311_items, (int32_t)std::size(wstag311_items)},
    {"WSTAG710", 0,
     {0x2A7, 0x2A80000, 0x31D, 211, 0, 0, 0, {0, 0, 0, 0}, 47, 0x60BC0000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x2A80001}, {7, 0x2A80002}, {4, 0x2A80003}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag710_tables, later_map_items, 1},
    {"WSTAG711", 0,
     {0x65D, 0x65E0000, 0x65C, 246, 0, 0, 0, {0, 0, 0, 0}, 47, 0x60BC0000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x65E0001}, {7, 0x65E0002}, {4, 0x65E0003}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag711_tables, later_map_items, 1},
    {"WSTAG715", 0,
     {0x735, 0x7360000, 0x734, 211, 0, 0, 0, {0, 0, 0, 0}, 62, 0x60F80000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x7360001}, {7, 0x7360002}, {4, 0x7360003}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag715_tables, later_map_items, 1},
    {"WSTAG716", 0,
     {0x67F, 0x6800000, 0x67E, 246, 0, 0, 0, {0, 0, 0, 0}, 62, 0x60F80000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6800001}, {7, 0x6800002}, {4, 0x6800003}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag716_tables, later_map_items, 1},
    {"WSTAG720", 0,
     {0x66D, 0x66E0000, 0x66C, 211, 0, 0, 0, {0, 0, 0, 0}, 24, 0x60600000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x66E0001}, {7, 0x66E0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag720_tables, later_map_items, 1},
    {"WSTAG721", 0,
     {0x675, 0x6760000, 0x674, 246, 0, 0, 0, {0, 0, 0, 0}, 24, 0x60600000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6760001}, {7, 0x6760002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag721_tables, later_map_items, 1},
    {"WSTAG725", 0,
     {0x6A3, 0x6A40000, 0x6A2, 211, 0, 0, 0, {0, 0, 0, 0}, 63, 0x60FC0000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6A40001}, {7, 0x6A40002}, {4, 0x6A40003}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag725_tables, later_map_items, 1},
    {"WSTAG726", 0,
     {0x687, 0x6880000, 0x686, 246, 0, 0, 0, {0, 0, 0, 0}, 63, 0x60FC0000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6880001}, {7, 0x6880002}, {4, 0x6880003}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag726_tables, later_map_items, 1},
    {"WSTAG730", 1,
     {0x679, 0x67A0000, 0x678, 211, 0, 0, 0, {0, 0, 0, 0}, 8, 0x60200000,
      LATER_MAP_TABLES,
      {{0, 0x67A0001}, {7, 0x67A0002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 32, 1, nullptr, 0, &wstag730_tables, later_map_items, 1},
    {"WSTAG731", 1,
     {0x6C6, 0x6C70000, 0x6C5, 246, 0, 0, 0, {0, 0, 0, 0}, 8, 0x60200000,
      LATER_MAP_TABLES,
      {{0, 0x6C70001}, {7, 0x6C70002}, {-1, 0}}, NO_SECOND_PAIR},
     nullptr, 0, all_events + 33, 1, nullptr, 0, &wstag731_tables, later_map_items, 1},
    {"WSTAG735", 11,
     {0x6BA, 0x6BB0000, 0x6B9, 211, 0, 0, 0, {0, 0, 0, 0}, 25, 0x60640000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6BB0001}, {7, 0x6BB0002}, {4, 0x6BB0003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag735_rules, 1, all_events + 40, 2, nullptr, 0, &wstag735_tables, 
     wstag735_items, (int32_t)std::size(wstag735_items)},
    {"WSTAG736", 11,
     {0x6C9, 0x6CA0000, 0x6C8, 246, 0, 0, 0, {0, 0, 0, 0}, 25, 0x60640000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6CA0001}, {7, 0x6CA0002}, {4, 0x6CA0003}, {-1, 0}}, NO_SECOND_PAIR},
     wstag736_rules, 1, all_events + 42, 2, nullptr, 0, &wstag736_tables, 
     wstag735_items, (int32_t)std::size(wstag735_items)},
    {"WSTAG755", 1,
     {0x6D1, 0x6D20000, 0x6D0, 204, 0, 0, 0, {128, 128, 128, 0}, 47, 0x60BC0000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6D20001}, {7, 0x6D20002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag755_rules, 1, all_events + 34, 2, nullptr, 0, &wstag755_tables, later_map_items, 1},
    {"WSTAG756", 1,
     {0x6D4, 0x6D50000, 0x6D3, 218, 0, 0, 0, {128, 128, 128, 0}, 47, 0x60BC0000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6D50001}, {7, 0x6D50002}, {-1, 0}}, NO_SECOND_PAIR},
     wstag756_rules, 2, all_events + 36, 2, nullptr, 0, &wstag756_tables, later_map_items, 1},
    {"WSTAG760", 0,
     {0x718, 0x7190000, 0x717, 204, 0, 0, 0, {0, 0, 0, 0}, 26, 0x60680000,
      LATER_MAP_TABLES,
      {{0, 0x7190001}, {7, 0x7190002}, {-1, 0}}, SECOND_PAIR_IN_39_40},
     nullptr, 0, all_events + 38, 1, nullptr, 0, &wstag760_tables, later_map_items, 1},
    {"WSTAG761", 0,
     {0x6D7, 0x6D80000, 0x6D6, 218, 0, 0, 0, {0, 0, 0, 0}, 26, 0x60680000,
      LATER_MAP_TABLES | WSTAG_HAS_ENCOUNTERS,
      {{0, 0x6D80001}, {7, 0x6D80002}, {-1, 0}}, SECOND_PAIR_UNLESS_1A0A},
     nullptr, 0, all_events + 39, 1, nullptr, 0, &wstag761_tables, later_map_items, 1},
};

} // namespace

// A const object at namespace scope is private to its source file in C++; this declaration ahead
// of the definition gives the group external linkage, so that other files can refer to it.
extern const wstag_group wstag_shape_group;
// The group passes on the whole event array and not just the slices, since the descriptors point
// into it. The final null and 0 mean that this group brings no first-frame functions with it,
// unlike the group of the scene maps; the scenery of WSTAG310 and its kind is started from
// elsewhere.
const wstag_group wstag_shape_group = {shape_descs,          (int32_t)std::size(shape_descs),
                                       all_events,           (int32_t)std::size(all_events),
                                       nullptr,              0};
