// The screen overlays' synthetic files.
#include "support/screen_overlay_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/soundtst/soundtst_80084410.h"
#include "support/mips_assembler.h"

namespace {

using namespace mips;


// Takes the first overlay of that name. The failure it adds doesn't stop the test, so an unknown
// name still returns, with -1 as the file id.
int32_t file_of(const char* name) {
    for (uint32_t i = 0; i < game_overlay_count; i++)
        if (!strcmp(game_overlays[i].name, name)) return (int32_t)game_overlays[i].file_id;
    ADD_FAILURE() << "no overlay " << name;
    return -1;
}

// Copies the values' memory as it lies, so T must be a plain type laid out as the console reads
// it, with the host's byte order the same as the console's: low byte first.
template <typename T>
console_bytes plant(uint32_t address, const std::vector<T>& values) {
    const uint8_t* at = (const uint8_t*)values.data();
    return {address, std::vector<uint8_t>(at, at + values.size() * sizeof(T))};
}

// A function that answers word a0 of the table at table (a lookup by a number from 1 names the
// table one word before its first).
std::vector<uint32_t> word_reader(uint32_t table) {
    // The word lies at table + 4 x a0: number 3 with a table at 0x80083400 reads 0x8008340C. The
    // nop fills the delay slot of jr.
    return {sll(t0, a0, 2), lui(t1, hi(table)), addu(t0, t0, t1), lw(v0, lo(table), t0), jr(ra), nop()};
}

// The image begins at the slot's own address, so plants keep their console addresses; 8 sectors
// make 16,384 bytes.
game_disc_file image_of(const char* name, uint32_t sectors, const std::vector<console_bytes>& plants) {
    return {file_of(name), console_image_write(ARENA_TIER1_SLOT, sectors * 2048, plants)};
}

game_disc_file report_file() {
    enum : uint32_t {
        REWARDS = SCREEN_DISC_REPORT_REWARDS,
        RULES = SCREEN_DISC_REPORT_RULES,
        ENTRY = SCREEN_DISC_REPORT_ENTRY,
        SECTORS = SCREEN_DISC_REPORT_SECTORS,
    };
    std::vector<screen_reward> rewards;
    // Rows 0 to 334 of 12 bytes end at 0x80084C64, 28 bytes before the rules. A longer table would
    // run into them.
    for (int32_t r = 0; r < 335; r++) rewards.push_back(screen_overlay_reward(r));
    // The fields fill 16 bytes without padding, which the entry's shift by 4 relies on: target at
    // 0, needs at 4, stat at 12 and least at 14.
    struct rule {
        int32_t target;
        int16_t needs[4], stat;
        uint16_t least;
    };
    // Each creature has 44 rules in a row, so creature 7's first is number 308. Rules not set
    // below stay all zero.
    std::vector<rule> rules(8 * 44, rule{0, {0, 0, 0, 0}, 0, 0});
    rules[0] = {9, {0, 0, 0, 0}, 7, 5};
    rules[1] = {12, {9, 3, 0, 0}, 2, 40};
    rules[7 * 44] = {9, {14, 20, 0, 0}, 0, 0};
    // (2 x a0 + a0) x 4 makes the 12-byte step of a reward, so row 10 is read at + 120; a1 x 16
    // makes the step of a rule. The two indexes stay in registers of their own.
    const std::vector<uint32_t> entry = {
        sll(t0, a0, 1), addu(t0, t0, a0), sll(t0, t0, 2), lui(t1, hi(REWARDS)), addu(t0, t0, t1),
        lw(v0, lo(REWARDS), t0), lw(v1, lo(REWARDS + 4), t0), lw(t2, lo(REWARDS + 8), t0),
        sll(t3, a1, 4), lui(t4, hi(RULES)), addu(t3, t3, t4), lw(t5, lo(RULES), t3),
        lh(t6, lo(RULES + 4), t3), lhu(t7, lo(RULES + 14), t3), jr(ra), nop()};
    return image_of("STFGTREP", SECTORS,
                    {plant(ENTRY, entry), plant(REWARDS, rewards), plant(RULES, rules)});
}

// The table's eight words fill 0x80083400 to 0x80083420, where script 0 begins. The longest script
// takes 28 bytes of its 0x40.
game_disc_file title_file() {
    enum : uint32_t {
        LISTS = SCREEN_DISC_TITLE_SCRIPT_LISTS,
        SCRIPTS = SCREEN_DISC_TITLE_SCRIPTS,
        ENTRY = SCREEN_DISC_TITLE_ENTRY,
        SECTORS = SCREEN_DISC_TITLE_SECTORS,
    };
    const std::vector<std::vector<uint16_t>> openings = {
        {300, 180, 0, 2, 1, 3, 2, 5}, {300, 240, 83, 1, 14, 1, 82, 1}, {15, 1, 14, 1, 16, 1},
        {300, 25, 50, 1, 14, 1},      {300, 240, 27, 1, 5, 1},         {300, 180, 41, 2, 5, 1},
        {300, 180, 0, 1, 5, 1, 0, 2}, {300, 120, 6, 1, 5, 1, 7, 1}};
    std::vector<console_bytes> plants;
    std::vector<uint32_t> table;
    for (uint32_t k = 0; k < 8; k++) {
        std::vector<uint16_t> script = openings[k];
        // Two pairs made from k follow the opening, so that no two scripts end alike: script 3
        // goes on with 31, 2, 32, 3. The pair 255, 0 closes each.
        script.insert(script.end(), {(uint16_t)(10 * k + 1), 2, (uint16_t)(10 * k + 2), 3, 255, 0});
        table.push_back(LISTS + 0x40 * k);
        plants.push_back(plant(table.back(), script));
    }
    plants.push_back(plant(SCRIPTS, table));
    plants.push_back(plant(ENTRY, word_reader(SCRIPTS)));
    return image_of("STQLTITL", SECTORS, plants);
}

// The 240 rows of 4 bytes end at 0x800833C0, before the icon at 0x80083400.
game_disc_file card_file() {
    enum : uint32_t {
        MAP_AREAS = SCREEN_DISC_CARD_MAP_AREAS,
        ICON = SCREEN_DISC_CARD_ICON,
        ENTRY = SCREEN_DISC_CARD_ENTRY,
        SECTORS = SCREEN_DISC_CARD_SECTORS,
    };
    std::vector<uint8_t> rows;
    // The map's number goes low byte first, as the entry's lhu at + 2 reads it: 0x0273 is stored
    // as 0x73, 0x02.
    auto row = [&](uint8_t area, uint8_t entry, uint16_t map) {
        rows.insert(rows.end(), {area, entry, (uint8_t)map, (uint8_t)(map >> 8)});
    };
    row(11, 0, 0x0200), row(3, 7, 0x0201), row(1, 1, 0x0203), row(6, 2, 0x0273), row(2, 3, 0x022F);
    row(17, 4, 0x02D7);
    for (uint16_t k = 0; k <= 14; k++) row(21, (uint8_t)(10 + k), (uint16_t)(0x02E0 + k));
    row(1, 6, 0x1500);
    // The 22 rows above are filled up with zero rows to the table's full 240.
    rows.resize(240 * 4);
    // Frame k all colour k + 1, a grey ramp of 16 colours.
    std::vector<uint8_t> icon;
    // The factor 0x11 puts the colour in both 4-bit pixels of a byte: frame 2 is 128 bytes of
    // 0x33. Three frames take 384 bytes, which is why the entry forms the palette's address at
    // ICON + 384.
    for (uint8_t k = 0; k < 3; k++) icon.insert(icon.end(), 128, (uint8_t)(0x11 * (k + 1)));
    for (uint16_t i = 0; i < 16; i++) {
        // 2 x i is at most 30, so it stays inside its 5-bit channel and the top bit stays clear:
        // colour 1 is 0x0842, colour 15 is 0x7BDE.
        const uint16_t grey = (uint16_t)(2 * i | 2 * i << 5 | 2 * i << 10);
        icon.insert(icon.end(), {(uint8_t)grey, (uint8_t)(grey >> 8)});
    }
    const std::vector<uint32_t> entry = {
        sll(t0, a0, 2), lui(t1, hi(MAP_AREAS)), addu(t0, t0, t1), lhu(v0, lo(MAP_AREAS + 2), t0),
        lbu(v1, lo(MAP_AREAS), t0), lui(a1, hi(ICON)), addiu(a1, a1, lo(ICON)),
        lui(a2, hi(ICON + 384)), addiu(a2, a2, lo(ICON + 384)), jr(ra), nop()};
    return image_of("STGMCARD", SECTORS, {plant(ENTRY, entry), plant(MAP_AREAS, rows), plant(ICON, icon)});
}

// The tables lie close together in the image: the 47 areas of 12 bytes end at 0x80083A74, 12 bytes
// before the next table. A row added to one can overwrite its neighbour.
game_disc_file status_file() {
    enum : uint32_t {
        OTHER_PAGES = SCREEN_DISC_STATUS_OTHER_PAGES,
        REGION_MAP = SCREEN_DISC_STATUS_REGION_MAP,
        PAGES = SCREEN_DISC_STATUS_PAGES,
        AREAS = SCREEN_DISC_STATUS_AREAS,
        AREA_OF_MAP = SCREEN_DISC_STATUS_AREA_OF_MAP,
        MARKER_LISTS = SCREEN_DISC_STATUS_MARKER_LISTS,
        MARKER_LIST = SCREEN_DISC_STATUS_MARKER_LIST,
        MARKER_PLACES = SCREEN_DISC_STATUS_MARKER_PLACES,
        ENTRY = SCREEN_DISC_STATUS_ENTRY,
        SECTORS = SCREEN_DISC_STATUS_SECTORS,
    };
    std::vector<console_bytes> plants;
    // The page constructors but the region map's return at once.
    for (uint32_t k = 0; k < 6; k++) plants.push_back(plant<uint32_t>(OTHER_PAGES + 8 * k, {jr(ra), nop()}));
    const auto page = [](uint32_t k) { return OTHER_PAGES + 8 * k; };
    // The region map stands at words 2 and 9. The second seven words repeat the first five of the
    // first seven and differ in the last two, where the first seven end with 0.
    plants.push_back(plant<uint32_t>(PAGES, {page(0), page(1), REGION_MAP, page(2), page(3), page(4), 0,
                                                    page(0), page(1), REGION_MAP, page(2), page(3), page(5),
                                                    page(4)}));
    plants.push_back(plant(ENTRY, word_reader(PAGES)));
    // Each table has an index register and a step of its own: a0 x 12 for areas, a1 x 1 for maps,
    // a2 x 4 for marker lists and a3 x 8 for marker places.
    plants.push_back(plant<uint32_t>(
        REGION_MAP,
        {sll(t0, a0, 1), addu(t0, t0, a0), sll(t0, t0, 2), lui(t1, hi(AREAS)), addu(t0, t0, t1),
         lw(v0, lo(AREAS), t0), lw(v1, lo(AREAS + 4), t0), lui(t2, hi(AREA_OF_MAP)),
         addu(t2, t2, a1), lbu(t3, lo(AREA_OF_MAP), t2), sll(t4, a2, 2), lui(t5, hi(MARKER_LISTS)),
         addu(t4, t4, t5), lw(t6, lo(MARKER_LISTS), t4), sll(t7, a3, 3), lui(t8, hi(MARKER_PLACES)),
         addu(t7, t7, t8), lw(t9, lo(MARKER_PLACES), t7), jr(ra), nop()}));
    std::vector<int32_t> areas = {0, 0, 0, 1, 60, 53, 2, 100, 59, 3, 126, 74, 4, 174, 79, 4, 208, 61,
                                  5, 209, 36, 6, 288, 52, 7, 59, 98, 8, 116, 102, 9, 149, 104};
    for (int32_t i = 11; i <= 45; i++)
        areas.insert(areas.end(), {10 + i % 20, 20 + 45 * ((i - 11) % 8), 140 + 24 * ((i - 11) / 8)});
    areas.insert(areas.end(), {37, 225, 253});
    plants.push_back(plant(AREAS, areas));
    std::vector<uint8_t> area_of_map;
    // The test for 0xFF comes first, as 0x05 would otherwise get area bits. Bit 7 marks region 1
    // and the low bits count areas from 0: 0x6F gives 19, 0xD6 gives 0x8A.
    for (int32_t n = 0; n < 240; n++)
        area_of_map.push_back(n == 0x05 || n > 0xD6 ? 0xFF
                              : n < 0x70            ? (uint8_t)(n % 46)
                                                    : (uint8_t)(0x80 | (n - 0x70) % 46));
    plants.push_back(plant(AREA_OF_MAP, area_of_map));
    // A 0 ends a list, so marker 0 can't be listed and list 0 is empty. The longest takes 23 bytes
    // of its 0x20.
    const std::vector<std::vector<uint8_t>> lists = {
        {0},
        {1, 2, 3, 4, 5, 7, 0},
        {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 0},
        {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17, 0},
        {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0}};
    for (uint32_t k = 0; k < lists.size(); k++) plants.push_back(plant(MARKER_LIST + 0x20 * k, lists[k]));
    const auto list = [](uint32_t k) { return MARKER_LIST + 0x20 * k; };
    // Ten words share the five lists, so several entries hold the same address; words 5 to 7 point
    // at the empty one.
    plants.push_back(plant<uint32_t>(
        MARKER_LISTS, {list(1), list(2), list(3), list(3), list(4), list(0), list(0), list(0), list(3), list(4)}));
    std::vector<int32_t> places = {0, 0};
    // Place 0 is only a filler that keeps marker n at row n. Marker 10, for one, is at (80, 300).
    for (int32_t n = 1; n < 23; n++) {
        const bool known = n == 1 || n == 2 || n == 22;
        places.insert(places.end(), {known ? (n == 1 ? 171 : n == 2 ? 154 : 198) : 8 * n,
                                     known ? (n == 1 ? 65 : n == 2 ? 123 : 36) : 300});
    }
    plants.push_back(plant(MARKER_PLACES, places));
    return image_of("STSTATUS", SECTORS, plants);
}

game_disc_file sound_test_file() {
    enum : uint32_t {
        LIST_STEP = SCREEN_DISC_SOUND_LIST_STEP,
        LISTS = SCREEN_DISC_SOUND_LISTS,
        NAME = SCREEN_DISC_SOUND_NAME,
        ROWS = SCREEN_DISC_SOUND_ROWS,
        SECTORS = SCREEN_DISC_SOUND_SECTORS,
    };
    // The common bank's system sounds from its 100th sound on.
    enum : int32_t { SYSTEM_FIRST = 99 };
    const uint32_t system[] = {0x8004503C, 0x800450BD, 0x8004513E, 0x40019,    0x4001A,
                               0x80045341, 0x4001B,    0x4001C,    0x800454C4, 0x800452C6};
    std::vector<console_bytes> plants;
    std::vector<uint32_t> lists, rows;
    for (int32_t b = 0; b < SOUNDTST_BANKS; b++) {
        // Taken before the bank's rows are added, so it is the address of its first row. rows
        // counts words, hence the 4.
        lists.push_back(ROWS + 4 * (uint32_t)rows.size());
        // The bank's size is the distance to the next bank's first sound, so the firsts need one
        // entry more than there are banks.
        for (int32_t n = 0; n < soundtst_sound_firsts[b + 1] - soundtst_sound_firsts[b]; n++) {
            // Counted from 0 through all banks, so the 100th sound is k = 99 and the ten system
            // sounds are 99 to 108.
            const int32_t k = soundtst_sound_firsts[b] + n;
            const bool known = k >= SYSTEM_FIRST && k < SYSTEM_FIRST + 10;
            rows.insert(rows.end(), {NAME, known ? system[k - SYSTEM_FIRST]
                                                      : 0x80000000u | (uint32_t)(b + 1) << 18 | (uint32_t)(n + 1),
                                     0, 0});
        }
        // A zero row ends each bank's list, even one without sounds.
        rows.insert(rows.end(), {0, 0, 0, 0});
    }
    // ＳＯＵＮＤ in Shift-JIS.
    plants.push_back(plant<uint8_t>(NAME, {0x82, 0x72, 0x82, 0x6E, 0x82, 0x74, 0x82, 0x6D, 0x82, 0x63, 0}));
    plants.push_back(plant(LISTS, lists));
    plants.push_back(plant(ROWS, rows));
    // Banks are numbered from 1, so the base lies a word before the table: bank 1 reads LISTS
    // itself.
    plants.push_back(plant(LIST_STEP, word_reader(LISTS - 4)));
    return image_of("SOUNDTST", SECTORS, plants);
}

} // namespace

// The default rows have a skill base of 1 to 90, never 0 as in row 0: row 3 is {4, 16, 26}.
screen_reward screen_overlay_reward(int32_t row) {
    switch (row) {
    case 0: return {0, 0, 0};
    case 1: return {12, 120, 240};
    case 2: return {14, 140, 280};
    case 10: return {35, 718, 1490};
    case 324: return {68, 4, 0};
    case 334: return {47, 235, 470};
    default: return {row % 90 + 1, 3 * row + 7, 5 * row + 11};
    }
}

// Builds the files anew at each call, so damage done to one set doesn't reach another.
std::vector<game_disc_file> screen_overlay_files() {
    return {report_file(), title_file(), card_file(), status_file(), sound_test_file()};
}

// The lowest byte goes first and the pattern starts at address, whatever its alignment: 0x11223344
// over 6 bytes writes 44 33 22 11 44 33. A range that leaves the file's data throws from at().
void screen_overlay_damage(std::vector<game_disc_file>& files, const char* overlay, uint32_t address, uint32_t size,
                           uint32_t value) {
    const int32_t id = file_of(overlay);
    for (game_disc_file& f : files) {
        if (f.id != id) continue;
        for (uint32_t b = 0; b < size; b++)
            f.data.at(address - ARENA_TIER1_SLOT + b) = (uint8_t)(value >> (8 * (b % 4)));
        return;
    }
    ADD_FAILURE() << "no file of " << overlay;
}
