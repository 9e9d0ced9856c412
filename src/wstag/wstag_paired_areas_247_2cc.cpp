// The stage scripts of maps 0x247 to 0x264 and their counterparts 0x2B1 to 0x2CC (the maps 0x255
// and 0x25F with scripts of their own left out): inits by the common rules of a map data file,
// music by game mode, WSTAG615's map objects by game mode, a chain of events around map 0x24D,
// and on maps 0x248 and 0x257 to 0x25A, 0x2C1 and 0x2C2 the piece animator (wstag_piece_cycle)
// and the exits chosen by the gate values (wstag_exit_patch).
#include <climits>
#include <cstdint>
#include <iterator>

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field_encounters.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_exit_patch.h"
#include "src/wstag/wstag_init_row.h"
#include "src/wstag/wstag_piece_cycle.h"

namespace {

// Describes a set of stage scripts almost entirely as constant tables and hands them out through
// one group record. A row of descs ties a stage's init values and data tables to its slice of
// all_events and to the rules that choose an event when their tests pass. Finished events open
// later rules through flags and the game mode: 413 moves mode 15 to 16, 431 moves 16 to 17, 511
// moves 17 to 18 and 531 moves 18 to 19. The only code that runs per stage belongs to seven of
// them, whose first-frame routines start the piece animator, patch the exits, or do both.
enum : int32_t { MODE_LOWEST = INT32_MIN };

// Bank 31 in modes 15 to 23 and in 39 and 40.
constexpr wstag_choice MUSIC_C = wstag_music_also_in(15, 23);
// WSTAG615's map objects: the second table up to mode 20, the first from 21 on.
constexpr wstag_pick OBJECTS_20_21[] = {{{{WSTAG_TEST_MODE, MODE_LOWEST, 20}}, 1}, {{}, 0}};

// Only the addresses of these objects are used below, each in the descs row with the same number.
// They all share one type, so the compiler accepts a row that points at another stage's tables;
// check the number by eye when adding or copying a row.
GAME_DATA(wstag550) wstag_tables wstag550_tables;
GAME_DATA(wstag551) wstag_tables wstag551_tables;
GAME_DATA(wstag555) wstag_tables wstag555_tables;
GAME_DATA(wstag556) wstag_tables wstag556_tables;
GAME_DATA(wstag560) wstag_tables wstag560_tables;
GAME_DATA(wstag561) wstag_tables wstag561_tables;
GAME_DATA(wstag565) wstag_tables wstag565_tables;
GAME_DATA(wstag566) wstag_tables wstag566_tables;
GAME_DATA(wstag570) wstag_tables wstag570_tables;
GAME_DATA(wstag571) wstag_tables wstag571_tables;
GAME_DATA(wstag575) wstag_tables wstag575_tables;
GAME_DATA(wstag576) wstag_tables wstag576_tables;
GAME_DATA(wstag580) wstag_tables wstag580_tables;
GAME_DATA(wstag581) wstag_tables wstag581_tables;
GAME_DATA(wstag585) wstag_tables wstag585_tables;
GAME_DATA(wstag586) wstag_tables wstag586_tables;
GAME_DATA(wstag590) wstag_tables wstag590_tables;
GAME_DATA(wstag591) wstag_tables wstag591_tables;
GAME_DATA(wstag595) wstag_tables wstag595_tables;
GAME_DATA(wstag596) wstag_tables wstag596_tables;
GAME_DATA(wstag600) wstag_tables wstag600_tables;
GAME_DATA(wstag601) wstag_tables wstag601_tables;
GAME_DATA(wstag605) wstag_tables wstag605_tables;
GAME_DATA(wstag606) wstag_tables wstag606_tables;
GAME_DATA(wstag610) wstag_tables wstag610_tables;
GAME_DATA(wstag611) wstag_tables wstag611_tables;
GAME_DATA(wstag615) wstag_tables wstag615_tables;
GAME_DATA(wstag616) wstag_tables wstag616_tables;
GAME_DATA(wstag621) wstag_tables wstag621_tables;
GAME_DATA(wstag625) wstag_tables wstag625_tables;
GAME_DATA(wstag630) wstag_tables wstag630_tables;
GAME_DATA(wstag631) wstag_tables wstag631_tables;
GAME_DATA(wstag635) wstag_tables wstag635_tables;
GAME_DATA(wstag636) wstag_tables wstag636_tables;
GAME_DATA(wstag640) wstag_tables wstag640_tables;
GAME_DATA(wstag641) wstag_tables wstag641_tables;
GAME_DATA(wstag645) wstag_tables wstag645_tables;
GAME_DATA(wstag646) wstag_tables wstag646_tables;
GAME_DATA(wstag650) wstag_tables wstag650_tables;
GAME_DATA(wstag651) wstag_tables wstag651_tables;
GAME_DATA(wstag655) wstag_tables wstag655_tables;
GAME_DATA(wstag656) wstag_tables wstag656_tables;
GAME_DATA(wstag660) wstag_tables wstag660_tables;
GAME_DATA(wstag661) wstag_tables wstag661_tables;
GAME_DATA(wstag675) wstag_tables wstag675_tables;
GAME_DATA(wstag676) wstag_tables wstag676_tables;
GAME_DATA(wstag685) wstag_tables wstag685_tables;
GAME_DATA(wstag686) wstag_tables wstag686_tables;
GAME_DATA(wstag690) wstag_tables wstag690_tables;
GAME_DATA(wstag691) wstag_tables wstag691_tables;
GAME_DATA(wstag695) wstag_tables wstag695_tables;
GAME_DATA(wstag696) wstag_tables wstag696_tables;
GAME_DATA(wstag700) wstag_tables wstag700_tables;
GAME_DATA(wstag701) wstag_tables wstag701_tables;
GAME_DATA(wstag705) wstag_tables wstag705_tables;
GAME_DATA(wstag706) wstag_tables wstag706_tables;

// Rows stand in the order of descs, where a stage claims its events by a start index and a count.
// WSTAG580 starts at 12 and takes 7 rows, 440 to 520, so WSTAG585 starts at 12 + 7 = 19. One more
// row for WSTAG580 means a count of 8 and every start from 19 on raised by one; a start left
// behind still compiles and gives a stage its neighbour's event. The last field is the mode the
// completion moves to, and WSTAG_NO_MODE stands in the rows that name none.
constexpr wstag_event all_events[] = {
    {1225, 0x13C, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG550
    {1269, 0x13C, false, true, {0x4027, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG550
    {1270, 0x13C, false, true, {0x4028, 0x8027}, {}, WSTAG_NO_MODE}, // WSTAG550
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG550
    {1226, 0x13C, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG551
    {9000, 0, true, false, {}, {}, WSTAG_NO_MODE}, // WSTAG551
    {380, 0x13C, false, true, {0x400C}, {}, WSTAG_NO_MODE}, // WSTAG555
    {1459, 0x13C, false, true, {0x7C16}, {}, WSTAG_NO_MODE}, // WSTAG560
    {1463, 0x13C, false, true, {0x7C1A}, {}, WSTAG_NO_MODE}, // WSTAG561
    {1271, 0x13C, false, true, {0x4029, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG565
    {1272, 0x13C, false, true, {0x402A, 0x8026}, {}, WSTAG_NO_MODE}, // WSTAG565
    {422, 0x13C, false, true, {0x40A2}, {}, WSTAG_NO_MODE}, // WSTAG575
    {440, 0x13C, false, true, {0x403C, 0x1C1F}, {}, WSTAG_NO_MODE}, // WSTAG580
    {450, 0x13C, false, true, {0x4021, 0x1C20}, {}, WSTAG_NO_MODE}, // WSTAG580
    {470, 0x13C, false, true, {0x4034, 0x1C22}, {}, WSTAG_NO_MODE}, // WSTAG580
    {480, 0x13C, false, true, {0x4035, 0x1C23}, {}, WSTAG_NO_MODE}, // WSTAG580
    {490, 0x13C, false, true, {0x4036, 0x1C24}, {}, WSTAG_NO_MODE}, // WSTAG580
    {500, 0x13C, false, true, {0x4037, 0x1C25}, {}, WSTAG_NO_MODE}, // WSTAG580
    {520, 0x13C, false, true, {0x4038}, {}, WSTAG_NO_MODE}, // WSTAG580
    {460, 0x13C, false, true, {0x4033}, {}, WSTAG_NO_MODE}, // WSTAG585
    {510, 0x143, false, true, {0x40A6, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG605
    {511, 0x143, false, true, {0x8680}, {}, 18}, // WSTAG605
    {1289, 0x143, false, true, {0x407E, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG606
    {1290, 0x143, false, true, {0x407F, 0x8B0E}, {}, WSTAG_NO_MODE}, // WSTAG606
    {530, 0x143, false, true, {0x4039, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG615
    {531, 0x143, false, true, {}, {}, 19}, // WSTAG615
    {1291, 0x143, false, true, {0x4080, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG616
    {1292, 0x143, false, true, {0x4081, 0x8F42}, {}, WSTAG_NO_MODE}, // WSTAG616
    {552, 0x143, false, true, {0x403D, 0x8191}, {}, WSTAG_NO_MODE}, // WSTAG625
    {735, 0x143, false, true, {0x4049}, {}, WSTAG_NO_MODE}, // WSTAG646
    {1458, 0x143, false, true, {0x7C15}, {}, WSTAG_NO_MODE}, // WSTAG650
    {1462, 0x143, false, true, {0x7C19}, {}, WSTAG_NO_MODE}, // WSTAG651
    {430, 0x143, false, true, {0x403E, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG655
    {431, 0x143, false, true, {0x800B}, {}, 17}, // WSTAG655
    {736, 0x143, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG656
    {1231, 0x143, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG660
    {415, 0x143, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG660
    {1230, 0x143, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG661
    {390, 0x143, false, true, {0x4017}, {}, WSTAG_NO_MODE}, // WSTAG675
    {400, 0x143, false, true, {0x401A}, {}, WSTAG_NO_MODE}, // WSTAG675
    {410, 0x143, false, true, {0x401E, 0x1C26, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG675
    {411, 0x143, false, false, {}, {}, WSTAG_NO_MODE}, // WSTAG675
    {900, 0x143, false, true, {0x405A, 0x7400}, {}, WSTAG_NO_MODE}, // WSTAG676
    {901, 0x143, false, true, {0x8018}, {}, 35}, // WSTAG676
    {413, 0x143, false, true, {}, {}, 16}, // WSTAG685
    {421, 0x143, false, true, {0x4020}, {}, WSTAG_NO_MODE}, // WSTAG685
    {690, 0x143, false, true, {}, {}, 25}, // WSTAG685
    {1460, 0x14A, false, true, {0x7C17}, {}, WSTAG_NO_MODE}, // WSTAG700
    {1464, 0x14A, false, true, {0x7C1B}, {}, WSTAG_NO_MODE}, // WSTAG701
};

// Both flags come from this stage's own event rows: 1269 lists 0x4027 and 1270 lists 0x4028. The
// event therefore waits until 1269 has left its flag, and its own flag closes the rule afterwards.
// The 1 in front is the number of entries that follow and has to grow with them.
constexpr wstag_rule wstag550_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_FLAG_SET, 0x4027, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4028, 0}}, 1270, 0}}},
};
// The same two-step chain as on WSTAG550, with its own flags: 1271 lists 0x4029, which opens the
// rule, and 1272 lists 0x402A, which closes it. No mode is tested, so the second step can follow
// in whatever mode the first one was finished.
constexpr wstag_rule wstag565_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_FLAG_SET, 0x4029, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x402A, 0}}, 1272, 0}}},
};
// Both ends of a mode range count, so 16 to 16 passes in mode 16 alone. Row 422 names no next
// mode, which is why its flag 0x40A2 is tested as well: without that test the event would be
// chosen again for as long as the mode stays at 16.
constexpr wstag_rule wstag575_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 16, 16}, {WSTAG_TEST_FLAG_CLEAR, 0x40A2, 0}}, 422, 0}}},
};
// The two entries cannot pass together, since one wants mode 17 and the other mode 18; their order
// does not matter for that reason. Each also tests the flag listed in its own event's row, 0x403C
// for 440 and 0x4038 for 520, so neither repeats within its mode. The step from 17 to 18 comes
// from event 511 on WSTAG605, not from this stage. The other five events of the stage are not
// chosen by this rule.
constexpr wstag_rule wstag580_rules[] = {
    {{},
     2,
     {{{{WSTAG_TEST_MODE, 17, 17}, {WSTAG_TEST_FLAG_CLEAR, 0x403C, 0}}, 440, 0},
      {{{WSTAG_TEST_MODE, 18, 18}, {WSTAG_TEST_FLAG_CLEAR, 0x4038, 0}}, 520, 0}}},
};
// This rule continues a chain begun on another stage: 0x1C20 is listed by event 450, which belongs
// to WSTAG580, while 0x4033 is the flag of 460 itself. In order, 450 leaves 0x1C20, the rule
// passes, and 460 closes it with 0x4033. A change to either flag in all_events has to be repeated
// here.
constexpr wstag_rule wstag585_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_FLAG_CLEAR, 0x4033, 0}, {WSTAG_TEST_FLAG_SET, 0x1C20, 0}}, 460, 0}}},
};
// Flag 0x40A6 is listed by event 510 of the same stage, so 511 can only follow it. No flag has to
// be tested clear, because the row of 511 moves the mode to 18 and the test for 17 then fails.
// Setting that row to WSTAG_NO_MODE would take away what closes the rule.
constexpr wstag_rule wstag605_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 17, 17}, {WSTAG_TEST_FLAG_SET, 0x40A6, 0}}, 511, 0}}},
};
// A flag chain without a mode: 1289 lists 0x407E and so makes 1290 possible, and 1290 lists
// 0x407F, which is tested clear here. WSTAG605, the counterpart, closes its second step by the
// mode instead, so the two rules cannot simply be copied from one another.
constexpr wstag_rule wstag606_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_FLAG_SET, 0x407E, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x407F, 0}}, 1290, 0}}},
};
// Event 530 lists 0x4039 and prepares the step, and mode 18 is what 511 on WSTAG605 leaves behind.
// The row of 531 lists no flags at all, so its move to mode 19 is the one thing in the table that
// closes this rule.
constexpr wstag_rule wstag615_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 18, 18}, {WSTAG_TEST_FLAG_SET, 0x4039, 0}}, 531, 0}}},
};
// With 0x4080 from event 1291 set and 0x4081 from 1292 still clear, the second event is chosen.
// After 1292 both flags are set and the second test fails.
constexpr wstag_rule wstag616_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_FLAG_SET, 0x4080, 0}, {WSTAG_TEST_FLAG_CLEAR, 0x4081, 0}}, 1292, 0}}},
};
// The row of 552 leaves the mode alone, so its flag 0x403D has to keep the event from being chosen
// twice in mode 21. This entry ends in 1 where the entries of the other rules here end in 0; keep
// that difference when copying or reordering entries.
constexpr wstag_rule wstag625_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 21, 21}, {WSTAG_TEST_FLAG_CLEAR, 0x403D, 0}}, 552, 1}}},
};
// Needs 0x403E from event 430, then moves the mode from 16 to 17 through the row of 431. That step
// reaches other stages: it opens event 440 on WSTAG580 and the mode test of 511 on WSTAG605, and
// it shuts the rule for 422 on WSTAG575, which passes in mode 16 alone.
constexpr wstag_rule wstag655_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 16, 16}, {WSTAG_TEST_FLAG_SET, 0x403E, 0}}, 431, 0}}},
};
// Event 410 of this stage lists 0x401E, so 411 comes after it and only in mode 15. The row of 411
// carries neither a flag nor a next mode and does not close the rule by itself; the rule stops
// passing once the mode leaves 15, as it does when 413 on WSTAG685 completes.
constexpr wstag_rule wstag675_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 15, 15}, {WSTAG_TEST_FLAG_SET, 0x401E, 0}}, 411, 0}}},
};
// Event 900 lists 0x405A and leaves the mode alone; with the mode at 34 the rule then chooses 901,
// whose row moves it to 35. As 34 is both ends of the range, 35 no longer passes and no clear flag
// is needed.
constexpr wstag_rule wstag676_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 34, 34}, {WSTAG_TEST_FLAG_SET, 0x405A, 0}}, 901, 0}}},
};
// Every entry in mode 15; the completion moves the mode on, so the event runs once.
constexpr wstag_rule wstag685_rules[] = {
    {{}, 1, {{{{WSTAG_TEST_MODE, 15, 15}}, 413, 0}}},
};

// The exits' variant list is the first table the stage task's code addresses.
const wstag_item exit_items[] = {{WSTAG_ITEM_EXIT_VARIANTS, "stage_task", 0, 0, 0, 0}};

// Event 9000's constructor is the field's.
const wstag_routine field_battle_routines[] = {
    {"event 9000 constructor", (void (*)())field_battle_five},
};

// Fields go by position, with rules, events and items each given as a pointer and its count. A row
// may stop early, but a pair in the middle cannot be skipped: WSTAG550 writes out empty pairs to
// reach its routines, as WSTAG615 does to reach OBJECTS_20_21. WSTAG615 is also the one row that
// calls two_map_object_sets, so keep the two together. Each init chain ends in .in, which takes
// the finished record out of the builder. Rows that drop WSTAG_HAS_ENCOUNTERS do not call
// encounter_map either.
const wstag_desc descs[] = {
    {"WSTAG550", 1, wstag_init_row(0x46E, 278, 262, 20, 0xEF).encounter_map().tint(WSTAG_TINT_DIM).choice(WSTAG_MUSIC_A).in,
     wstag550_rules, (int32_t)std::size(wstag550_rules), all_events + 0, 4, nullptr, 0, &wstag550_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG551", 0, wstag_init_row(0x5D2, 202, 152, 20, 0xF6).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, all_events + 4, 2, nullptr, 0, &wstag551_tables, nullptr, 0,
     nullptr, 0, nullptr, 0, field_battle_routines, (int32_t)std::size(field_battle_routines)},
    {"WSTAG555", 2, wstag_init_row(0x244, 1239, 1207, 56, 0xEF).slots({{0, 2}, {7, 1}, {4, 3}}).texture(0x321).in,
     nullptr, 0, all_events + 6, 1, nullptr, 0, &wstag555_tables, nullptr, 0},
    {"WSTAG556", 0, wstag_init_row(0x5E3, 256, 1283, 56, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag556_tables, nullptr, 0},
    {"WSTAG560", 0, wstag_init_row(0x2B0, 601, 427, 65, 0xEF).encounter_map().texture(0x324).tint(WSTAG_TINT_DIM).in,
     nullptr, 0, all_events + 7, 1, nullptr, 0, &wstag560_tables, nullptr, 0},
    {"WSTAG561", 0, wstag_init_row(0x5D6, 623, 479, 65, 0xF6).encounter_map().in,
     nullptr, 0, all_events + 8, 1, nullptr, 0, &wstag561_tables, nullptr, 0},
    {"WSTAG565", 1, wstag_init_row(0x51B, 199, 485, 20, 0xEF).encounter_map().choice(WSTAG_MUSIC_A).in,
     wstag565_rules, (int32_t)std::size(wstag565_rules), all_events + 9, 2, nullptr, 0, &wstag565_tables, nullptr, 0},
    {"WSTAG566", 0, wstag_init_row(0x6C4, 1285, 903, 20, 0xF6).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag566_tables, nullptr, 0},
    {"WSTAG570", 0, wstag_init_row(0x424, 666, 244, 20, 0xEF).encounter_map().tiles(0x422).texture(0x423).tint(WSTAG_TINT_DIM).choice(WSTAG_MUSIC_A).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag570_tables, nullptr, 0},
    {"WSTAG571", 0, wstag_init_row(0x5DA, 201, 235, 20, 0xF6).encounter_map().choice(WSTAG_MUSIC_B).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag571_tables, nullptr, 0},
    {"WSTAG575", 1, wstag_init_row(0x481, 348, 248, 57, 0xEF).encounter_map().in,
     wstag575_rules, (int32_t)std::size(wstag575_rules), all_events + 11, 1, nullptr, 0, &wstag575_tables, nullptr, 0},
    {"WSTAG576", 0, wstag_init_row(0x5DE, 512, 166, 57, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag576_tables, nullptr, 0},
    {"WSTAG580", 1, wstag_init_row(0x780, 246, 946, 57, 0xEF).encounter_map().in,
     wstag580_rules, (int32_t)std::size(wstag580_rules), all_events + 12, 7, nullptr, 0, &wstag580_tables, nullptr, 0},
    {"WSTAG581", 0, wstag_init_row(0x77A, 260, 941, 57, 0xF6).encounter_map().without(WSTAG_HAS_ACTORS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag581_tables, nullptr, 0},
    {"WSTAG585", 1, wstag_init_row(0x505, 306, 347, 57, 0xEF).encounter_map().in,
     wstag585_rules, (int32_t)std::size(wstag585_rules), all_events + 19, 1, nullptr, 0, &wstag585_tables, nullptr, 0},
    {"WSTAG586", 0, wstag_init_row(0x5EB, 300, 340, 57, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag586_tables, nullptr, 0},
    {"WSTAG590", 0, wstag_init_row(0x50B, 306, 347, 57, 0xEF).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag590_tables, nullptr, 0},
    {"WSTAG591", 0, wstag_init_row(0x5E7, 295, 346, 57, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag591_tables, nullptr, 0},
    {"WSTAG595", 0, wstag_init_row(0x508, 306, 347, 57, 0xEF).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag595_tables, nullptr, 0},
    {"WSTAG596", 0, wstag_init_row(0x5F3, 300, 340, 57, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag596_tables, nullptr, 0},
    {"WSTAG600", 0, wstag_init_row(0x501, 308, 351, 57, 0xEF).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag600_tables, nullptr, 0},
    {"WSTAG601", 0, wstag_init_row(0x5EF, 300, 340, 57, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag601_tables, nullptr, 0},
    {"WSTAG605", 1, wstag_init_row(0x485, 488, 320, 57, 0xEF).encounter_map().in,
     wstag605_rules, (int32_t)std::size(wstag605_rules), all_events + 20, 2, nullptr, 0, &wstag605_tables, nullptr, 0},
    {"WSTAG606", 1, wstag_init_row(0x613, 704, 604, 57, 0xF6).encounter_map().in,
     wstag606_rules, (int32_t)std::size(wstag606_rules), all_events + 22, 2, nullptr, 0, &wstag606_tables, nullptr, 0},
    {"WSTAG610", 0, wstag_init_row(0x4C0, 211, 609, 58, 0xEF).encounter_map().tiles(0x4BA).texture(0x4BF).without(WSTAG_HAS_ACTORS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag610_tables, nullptr, 0},
    {"WSTAG611", 0, wstag_init_row(0x61B, 189, 600, 58, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag611_tables, nullptr, 0},
    {"WSTAG615", 1, wstag_init_row(0x55D, 191, 687, 58, 0xEF).encounter_map().tint(WSTAG_TINT_NEUTRAL).two_map_object_sets().in,
     wstag615_rules, (int32_t)std::size(wstag615_rules), all_events + 24, 2, nullptr, 0, &wstag615_tables, nullptr, 0,
     nullptr, 0, OBJECTS_20_21, (int32_t)std::size(OBJECTS_20_21), nullptr, 0},
    {"WSTAG616", 1, wstag_init_row(0x623, 183, 690, 58, 0xF6).encounter_map().tint(WSTAG_TINT_NEUTRAL).in,
     wstag616_rules, (int32_t)std::size(wstag616_rules), all_events + 26, 2, nullptr, 0, &wstag616_tables, nullptr, 0},
    {"WSTAG621", 0, wstag_init_row(0x617, 540, 387, 21, 0xF6).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag621_tables, nullptr, 0},
    {"WSTAG625", 2, wstag_init_row(0x48C, 514, 374, 21, 0xD3).without(WSTAG_HAS_ENCOUNTERS).in,
     wstag625_rules, (int32_t)std::size(wstag625_rules), all_events + 28, 1, nullptr, 0, &wstag625_tables, nullptr, 0},
    {"WSTAG630", 1, wstag_init_row(0x494, 431, 280, 56, 0xD3).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag630_tables, nullptr, 0},
    {"WSTAG631", 0, wstag_init_row(0x61F, 352, 561, 56, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag631_tables, nullptr, 0},
    {"WSTAG635", 1, wstag_init_row(0x49C, 521, 795, 56, 0xD3).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag635_tables, exit_items, (int32_t)std::size(exit_items)},
    {"WSTAG636", 0, wstag_init_row(0x637, 287, 753, 56, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag636_tables, exit_items, (int32_t)std::size(exit_items)},
    {"WSTAG640", 1, wstag_init_row(0x4A0, 500, 800, 56, 0xEF).encounter_map().without(WSTAG_HAS_ACTORS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag640_tables, exit_items, (int32_t)std::size(exit_items)},
    {"WSTAG641", 0, wstag_init_row(0x633, 245, 762, 56, 0xF6).encounter_map().without(WSTAG_HAS_ACTORS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag641_tables, exit_items, (int32_t)std::size(exit_items)},
    {"WSTAG645", 1, wstag_init_row(0x4A8, 396, 557, 56, 0xD3).encounter_map().without(WSTAG_HAS_ACTORS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag645_tables, nullptr, 0},
    {"WSTAG646", 0, wstag_init_row(0x62B, 713, 571, 56, 0xF6).encounter_map().in,
     nullptr, 0, all_events + 29, 1, nullptr, 0, &wstag646_tables, nullptr, 0},
    {"WSTAG650", 0, wstag_init_row(0x54E, 239, 600, 22, 0xD3).choice(MUSIC_C).in,
     nullptr, 0, all_events + 30, 1, nullptr, 0, &wstag650_tables, nullptr, 0},
    {"WSTAG651", 0, wstag_init_row(0x62F, 459, 529, 22, 0xF6).in,
     nullptr, 0, all_events + 31, 1, nullptr, 0, &wstag651_tables, nullptr, 0},
    {"WSTAG655", 1, wstag_init_row(0x497, 121, 208, 22, 0xD3).texture(0x498).choice(WSTAG_MUSIC_A).in,
     wstag655_rules, (int32_t)std::size(wstag655_rules), all_events + 32, 2, nullptr, 0, &wstag655_tables, nullptr, 0},
    {"WSTAG656", 0, wstag_init_row(0x627, 242, 303, 22, 0xF6).in,
     nullptr, 0, all_events + 34, 1, nullptr, 0, &wstag656_tables, nullptr, 0},
    {"WSTAG660", 0, wstag_init_row(0x4C7, 504, 738, 23, 0xCC).tint(WSTAG_TINT_DIM).without(WSTAG_HAS_ENCOUNTERS).choice(MUSIC_C).in,
     nullptr, 0, all_events + 35, 2, nullptr, 0, &wstag660_tables, nullptr, 0},
    {"WSTAG661", 0, wstag_init_row(0x666, 506, 734, 23, 0xDA).tint(WSTAG_TINT_NEUTRAL).without(WSTAG_HAS_ENCOUNTERS).choice(WSTAG_MUSIC_B).in,
     nullptr, 0, all_events + 37, 1, nullptr, 0, &wstag661_tables, nullptr, 0},
    {"WSTAG675", 1, wstag_init_row(0x4B0, 368, 480, 61, 0xCC).choice(MUSIC_C).in,
     wstag675_rules, (int32_t)std::size(wstag675_rules), all_events + 38, 4, nullptr, 0, &wstag675_tables, nullptr, 0},
    {"WSTAG676", 1, wstag_init_row(0x662, 334, 489, 23, 0xDA).choice(WSTAG_MUSIC_B).in,
     wstag676_rules, (int32_t)std::size(wstag676_rules), all_events + 42, 2, nullptr, 0, &wstag676_tables, nullptr, 0},
    {"WSTAG685", 1, wstag_init_row(0x4C4, 567, 431, 60, 0xCC).without(WSTAG_HAS_ENCOUNTERS).in,
     wstag685_rules, (int32_t)std::size(wstag685_rules), all_events + 44, 3, nullptr, 0, &wstag685_tables, nullptr, 0},
    {"WSTAG686", 0, wstag_init_row(0x5FF, 978, 314, 60, 0xDA).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag686_tables, nullptr, 0},
    {"WSTAG690", 0, wstag_init_row(0x641, 1214, 730, 61, 0xD3).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag690_tables, nullptr, 0},
    {"WSTAG691", 0, wstag_init_row(0x630, 1140, 693, 61, 0xF6).encounter_map().tiles(0x62C).texture(0x628).in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag691_tables, nullptr, 0},
    {"WSTAG695", 0, wstag_init_row(0x76E, 818, 213, 47, 0xD3).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag695_tables, nullptr, 0},
    {"WSTAG696", 0, wstag_init_row(0x603, 186, 585, 47, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag696_tables, nullptr, 0},
    {"WSTAG700", 0, wstag_init_row(0x645, 256, 293, 7, 0xD3).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 47, 1, nullptr, 0, &wstag700_tables, nullptr, 0},
    {"WSTAG701", 0, wstag_init_row(0x66A, 324, 247, 7, 0xF6).without(WSTAG_HAS_ENCOUNTERS).in,
     nullptr, 0, all_events + 48, 1, nullptr, 0, &wstag701_tables, nullptr, 0},
    {"WSTAG705", 0, wstag_init_row(0x649, 1252, 123, 62, 0xD3).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag705_tables, nullptr, 0},
    {"WSTAG706", 0, wstag_init_row(0x684, 1214, 136, 62, 0xF6).encounter_map().in,
     nullptr, 0, nullptr, 0, nullptr, 0, &wstag706_tables, nullptr, 0},
};

// Index of the stage task's place that holds the piece animator. The assignment replaces whatever
// pointer the place held, so a stage using animate_pieces must not keep another task there.
enum : int32_t { FIRST_PLACE = 0 };

// The piece animator into the first place; on maps 0x258 and 0x259 the exits are patched next.
void animate_pieces(task_object* stage, int32_t) { field_place(stage, FIRST_PLACE) = wstag555_piece_animator_new(); }
// A row of first_frames holds a single function, so the stages that need both jobs get them joined
// here. The event number is passed on only to fit the signature; animate_pieces does not read it.
void animate_pieces_and_patch_exits(task_object* stage, int32_t event) {
    animate_pieces(stage, event);
    wstag635_patch_map_exits();
}
// Adapts the exit patch, which takes no arguments, to the signature first_frames expects. WSTAG636
// and WSTAG641 use it alone: they need their exits patched but start no piece animator.
void patch_exits(task_object*, int32_t) { wstag635_patch_map_exits(); }

// Stages are named by the same strings as in descs, and nothing ties the two at compile time, so a
// renamed stage has to be changed in both. The four rows that patch exits, WSTAG635, WSTAG636,
// WSTAG640 and WSTAG641, are also the four that carry exit_items in descs; give a new stage of
// that kind both.
const wstag_first_frame first_frames[] = {
    {"WSTAG555", animate_pieces},
    {"WSTAG630", animate_pieces},
    {"WSTAG635", animate_pieces_and_patch_exits},
    {"WSTAG636", patch_exits},
    {"WSTAG640", animate_pieces_and_patch_exits},
    {"WSTAG641", patch_exits},
    {"WSTAG645", animate_pieces},
};

} // namespace

// A const object at namespace scope has internal linkage in C++ unless it was declared extern
// before. Without this declaration the definition below would be private to its source file, and
// other files naming the group would fail to link.
extern const wstag_group wstag_paired_areas_247_2cc_group;
// The group points at the tables instead of copying them, which holds because they live for the
// whole program even though their names are private to this file. The counts come from std::size,
// so added rows are picked up without a change here.
const wstag_group wstag_paired_areas_247_2cc_group = {descs,        (int32_t)std::size(descs), all_events,
                                                      (int32_t)std::size(all_events), first_frames,
                                                      (int32_t)std::size(first_frames)};
