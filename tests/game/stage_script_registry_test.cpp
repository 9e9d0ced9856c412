// The registry of the stage scripts against the map series as they are listed: map ids in
// increasing order lead to the listed overlays and disc files, 0x210 to the field's built-in
// stage, and the table of game mode 45 only in that mode.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "runtime/core/overlay.h"
#include "src/wstag/wstag_registry.h"

namespace { namespace QLM_UNIT {

// One run of consecutive map ids. A pair's place in the text gives its id, so adding or dropping a
// pair shifts every later map of the same series.
struct series {
    int32_t first_map;
    const char* rows; // "NAME FILE, NAME FILE, ..."
};

// The three runs meet without a gap: 111 pairs plus the built-in stage fill 0x200 to 0x26F, 103
// pairs fill 0x270 to 0x2D6, and 24 pairs fill 0x2D7 to 0x2EE, which makes 239 rows.
const series first_table[] = {
    {0x200,
     "WSTAG200 466, WSTAG202 523, WSTAG205 467, WSTAG210 468, WSTAG212 536, WSTAG218 560, WSTAG220 469, "
     "WSTAG225 470, WSTAG230 471, WSTAG232 594, WSTAG235 472, WSTAG237 639, WSTAG240 473, WSTAG245 474, "
     "WSTAG250 475, WSTAG255 476, WSTAG270 478, WSTAG275 479, WSTAG280 480, WSTAG285 694, WSTAG290 685, "
     "WSTAG295 840, WSTAG300 848, WSTAG305 844, WSTAG310 836, WSTAG315 936, WSTAG320 677, WSTAG325 1031, "
     "WSTAG330 481, WSTAG335 482, WSTAG340 931, WSTAG345 935, WSTAG350 483, WSTAG355 484, WSTAG360 495, "
     "WSTAG365 541, WSTAG370 485, WSTAG375 486, WSTAG380 700, WSTAG385 1231, WSTAG395 493, "
     "WSTAG400 1035, WSTAG405 573, WSTAG410 926, WSTAG415 1259, WSTAG420 1260, WSTAG425 566, "
     "WSTAG430 496, WSTAG435 487, WSTAG440 894, WSTAG445 1298, WSTAG450 922, WSTAG455 914, WSTAG460 868, "
     "WSTAG465 488, WSTAG470 533, WSTAG475 497, WSTAG480 871, WSTAG485 951, WSTAG490 1024, WSTAG495 968, "
     "WSTAG500 1039, WSTAG505 540, WSTAG520 547, WSTAG525 964, WSTAG530 589, WSTAG535 661, "
     "WSTAG537 1365, WSTAG540 1402, WSTAG545 574, WSTAG550 1135, WSTAG555 544, WSTAG560 689, "
     "WSTAG565 1308, WSTAG570 1061, WSTAG575 1154, WSTAG580 1430, WSTAG585 1292, WSTAG590 1293, "
     "WSTAG595 1294, WSTAG600 1282, WSTAG605 1158, WSTAG610 1217, WSTAG615 1374, WSTAG620 1165, "
     "WSTAG625 1166, WSTAG630 1173, WSTAG635 1181, WSTAG640 1185, WSTAG645 1193, WSTAG650 1359, "
     "WSTAG655 1177, WSTAG660 1224, WSTAG675 1201, WSTAG680 1499, WSTAG685 1225, WSTAG690 1504, "
     "WSTAG695 1512, WSTAG700 1520, WSTAG705 1528, WSTAG710 681, WSTAG715 1540, WSTAG720 1544, "
     "WSTAG725 1556, WSTAG730 1564, WSTAG735 1572, WSTAG740 1619, WSTAG745 1621, WSTAG750 1623, "
     "WSTAG755 1624, WSTAG760 1626"},
    {0x270,
     "WSTAG201 522, WSTAG203 524, WSTAG206 525, WSTAG211 535, WSTAG219 564, WSTAG221 590, WSTAG226 592, "
     "WSTAG231 593, WSTAG233 595, WSTAG236 624, WSTAG238 667, WSTAG241 672, WSTAG246 697, WSTAG251 701, "
     "WSTAG256 658, WSTAG261 702, WSTAG271 711, WSTAG276 809, WSTAG281 810, WSTAG286 826, WSTAG291 830, "
     "WSTAG296 874, WSTAG301 875, WSTAG306 876, WSTAG311 877, WSTAG316 937, WSTAG321 1030, "
     "WSTAG326 1077, WSTAG331 1100, WSTAG336 1120, WSTAG341 1121, WSTAG346 1122, WSTAG351 1123, "
     "WSTAG356 1140, WSTAG361 1150, WSTAG366 1189, WSTAG371 1197, WSTAG376 1205, WSTAG381 1209, "
     "WSTAG386 1235, WSTAG396 1236, WSTAG401 1241, WSTAG406 1245, WSTAG411 1249, WSTAG421 1261, "
     "WSTAG426 1273, WSTAG431 1278, WSTAG436 1300, WSTAG441 1304, WSTAG446 1312, WSTAG451 1316, "
     "WSTAG456 1320, WSTAG466 1324, WSTAG471 1328, WSTAG476 1332, WSTAG481 1351, WSTAG486 1352, "
     "WSTAG491 1353, WSTAG496 1354, WSTAG501 1355, WSTAG506 1360, WSTAG521 1386, WSTAG526 1390, "
     "WSTAG531 1394, WSTAG538 1398, WSTAG551 1406, WSTAG556 1410, WSTAG561 1414, WSTAG566 1418, "
     "WSTAG571 1422, WSTAG576 1426, WSTAG581 1431, WSTAG586 1435, WSTAG591 1439, WSTAG596 1443, "
     "WSTAG601 1447, WSTAG606 1451, WSTAG611 1455, WSTAG616 1459, WSTAG621 1463, WSTAG631 1467, "
     "WSTAG636 1471, WSTAG641 1475, WSTAG646 1479, WSTAG651 1483, WSTAG656 1487, WSTAG661 1491, "
     "WSTAG676 1495, WSTAG686 1503, WSTAG691 1508, WSTAG696 1516, WSTAG701 1524, WSTAG706 1532, "
     "WSTAG711 1536, WSTAG716 1543, WSTAG721 1552, WSTAG726 1560, WSTAG731 1568, WSTAG736 1588, "
     "WSTAG741 1620, WSTAG746 1622, WSTAG756 1625, WSTAG761 1627"},
    {0x2D7,
     "WSTAG780 489, WSTAG785 490, WSTAG790 491, WSTAG795 1631, WSTAG800 1635, WSTAG805 1639, "
     "WSTAG810 1643, WSTAG815 1647, WSTAG820 1651, WSTAG825 1655, WSTAG830 1659, WSTAG835 1665, "
     "WSTAG840 1669, WSTAG845 1673, WSTAG850 1697, WSTAG855 1701, WSTAG860 1705, WSTAG865 1709, "
     "WSTAG870 1713, WSTAG875 1677, WSTAG880 1690, WSTAG885 1691, WSTAG890 1692, WSTAG895 1693"},
};

// The table is 0 or 45. The first test also passes it as the game mode of the lookup, so the value
// has to be a mode that selects that table.
struct expected_row {
    int32_t table, map;
    std::string overlay; // empty: the built-in stage
    int32_t file;
};

// Expands the lists into one row per map: first the table used outside mode 45, then the table of
// mode 45.
std::vector<expected_row> listed_rows() {
    std::vector<expected_row> rows;
    // Only the name and the decimal file number are captured. Commas and the breaks between string
    // literals fall between matches and need no handling.
    const std::regex pair("(WSTAG[0-9]+) ([0-9]+)");
    for (const series& s : first_table) {
        int32_t map = s.first_map;
        std::string text = s.rows;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it) {
            // The text has no pair for 0x210, so its row goes in when the counter gets there.
            // WSTAG255 is 0x20F, the built-in stage takes 0x210 with file 477, and the pair in
            // hand, WSTAG270, becomes 0x211.
            if (map == 0x210) rows.push_back({0, map++, "", 477});
            rows.push_back({0, map++, (*it)[1].str(), std::stoi((*it)[2].str())});
        }
    }
    // Game mode 45: maps 0x270 to 0x273, 0x275 to 0x282, 0x28A to 0x29F and 0x2E0 to 0x2EE lead to
    // WSTAG920 (file 1851), then WSTAG921 to WSTAG974 (files 2217 and 2219 to 2271).
    const int32_t spans[][2] = {{0x270, 0x273}, {0x275, 0x282}, {0x28A, 0x29F}, {0x2E0, 0x2EE}};
    // The number runs on across the gaps between the spans. They hold 4, 14, 22 and 15 maps, 55
    // together, so the last one, 0x2EE, gets WSTAG974.
    int32_t number = 920;
    for (const auto& span : spans)
        for (int32_t map = span[0]; map <= span[1]; map++, number++) {
            // File 2218 belongs to no row, so the steady count starts only at WSTAG922: 922 gives
            // 2219, and 974 gives 2219 + 52 = 2271.
            int32_t file = number == 920 ? 1851 : number == 921 ? 2217 : 2219 + (number - 922);
            rows.push_back({45, map, "WSTAG" + std::to_string(number), file});
        }
    return rows;
}

// Goes from the lists to the registry: each listed map must be found with its overlay and file.
// The counts at the end then rule out rows that the lists do not have.
TEST(StageScriptRegistry, EveryListedMapLeadsToItsOverlayAndFile) {
    std::vector<expected_row> rows = listed_rows();
    // A pair that the pattern failed to match would otherwise just be missing from the checks
    // below, so the size is settled first.
    ASSERT_EQ(rows.size(), 239u + 55u);
    for (const expected_row& e : rows) {
        const wstag_map_row* r = wstag_registry_find(e.map, e.table);
        ASSERT_NE(r, nullptr) << std::hex << e.map << " in table " << std::dec << e.table;
        // The built-in stage has a null overlay in the registry and an empty string in the
        // expected row. Mapping null to empty lets one comparison serve both.
        EXPECT_EQ(r->overlay ? std::string(r->overlay) : std::string(), e.overlay) << std::hex << e.map;
        EXPECT_EQ(r->file, e.file) << std::hex << e.map;
    }
    int32_t in_first = 0, in_45 = 0;
    // A lookup by map and mode cannot show a surplus or repeated row, so the rows are also counted
    // per table. Any table other than 45 counts as the first.
    for (const wstag_map_row& r : wstag_registry) (r.table == 45 ? in_45 : in_first)++;
    EXPECT_EQ(in_first, 239);
    EXPECT_EQ(in_45, 55);
}

// Goes the other way, from the overlays the program knows to the registry, so an overlay that no
// map leads to is noticed too.
TEST(StageScriptRegistry, EveryStageOverlayIsReachedByExactlyOneRowWithItsFile) {
    std::map<std::string, int32_t> reached;
    for (const wstag_map_row& r : wstag_registry)
        if (r.overlay) reached[r.overlay]++;
    int32_t stage_overlays = 0;
    for (uint32_t i = 0; i < game_overlay_count; i++) {
        const overlay_desc& d = game_overlays[i];
        if (strncmp(d.name, "WSTAG", 5) != 0) continue;
        stage_overlays++;
        // Indexing adds a zero entry for an overlay that no row names, so the mismatch is reported
        // by name here and does not show in the size checked at the end.
        EXPECT_EQ(reached[d.name], 1) << d.name;
        for (const wstag_map_row& r : wstag_registry) {
            if (!r.overlay || strcmp(r.overlay, d.name) != 0) continue;
            EXPECT_EQ((uint32_t)r.file, d.file_id) << d.name;
        }
    }
    // 293 is the 239 rows of the first table less the built-in stage, plus the 55 of mode 45. A
    // larger map size would mean that a row names an overlay that does not exist.
    EXPECT_EQ(stage_overlays, 293);
    EXPECT_EQ(reached.size(), 293u);
}

// Modes 44 and 46 stand on either side of 45, so a range test in place of equality would fail. Map
// 0x270 is in both tables and must change its overlay with the mode.
TEST(StageScriptRegistry, TheTableDependsOnGameMode45) {
    struct {
        const char* name;
        int32_t map, game_mode;
        const char* overlay; // null: the built-in stage
        int32_t file;
    } cases[] = {
        {"0x270 outside mode 45", 0x270, 44, "WSTAG201", 522},
        {"0x270 in mode 0", 0x270, 0, "WSTAG201", 522},
        {"0x270 in mode 45", 0x270, 45, "WSTAG920", 1851},
        {"0x210 is the built-in stage", 0x210, 3, nullptr, 477},
        {"0x2EE in mode 45", 0x2EE, 45, "WSTAG974", 2271},
        {"0x2EE in the first table", 0x2EE, 46, "WSTAG895", 1693},
    };
    for (const auto& c : cases) {
        const wstag_map_row* r = wstag_registry_find(c.map, c.game_mode);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->file, c.file) << c.name;
        if (c.overlay)
            EXPECT_STREQ(r->overlay, c.overlay) << c.name;
        else
            EXPECT_EQ(r->overlay, nullptr) << c.name;
    }
    // In mode 45 a miss must not fall back to the first table: 0x274 lies in the gap between two
    // spans and 0x200 before the first, yet both are found in other modes.
    struct {
        const char* name;
        int32_t map, game_mode;
    } misses[] = {
        {"0x274 is not in the table of mode 45", 0x274, 45},
        {"0x200 is not in the table of mode 45", 0x200, 45},
        {"0x1FF is no field map", 0x1FF, 3},
        {"0x2EF is past the last map", 0x2EF, 3},
    };
    for (const auto& m : misses) EXPECT_EQ(wstag_registry_find(m.map, m.game_mode), nullptr) << m.name;
}

}} // namespace
