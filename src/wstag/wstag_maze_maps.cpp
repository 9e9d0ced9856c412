// The maze maps 0x2E0 to 0x2EE, in both map tables (WSTAG825 to WSTAG895 one every five, and
// WSTAG960 to WSTAG974 in game mode 45): one body of code with the maps' own data. The encounter
// record is looked up by gate value A, and the first frame patches the doors by both gate values
// (wstag_exit_patch), so each door hands the next map the values that choose its variant.
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "runtime/core/game_sections.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_exit_patch.h"
#include "src/wstag/wstag_init_row.h"

namespace {

enum : int32_t {
    MAIN_TEXT = 0xE1,
    MODE_45_TEXT = 0x104,
    DIM_BANK = 29, // maps 0x2E0 to 0x2E7, tinted
    DARK_BANK = 30,
};
// A maze map's init: the common rules for map file `file`, with the text base and the sound bank
// given, and its map file's entries in slots 0, 7 and 4.
constexpr wstag_init_row maze_row(int32_t file, int32_t x, int32_t y, int32_t bank, int32_t text_base, int32_t walk,
                                  int32_t objects, int32_t encounters) {
    return wstag_init_row(file, x, y, bank, text_base).slots({{0, walk}, {7, objects}, {4, encounters}});
}
// The main table's map: the map file's entries 0 to 3; the first eight dim, the rest dark.
constexpr wstag_init main_init(int32_t texture, int32_t tiles, int32_t file, int32_t x, int32_t y, bool dim) {
    const wstag_init_row r = maze_row(file, x, y, dim ? DIM_BANK : DARK_BANK, MAIN_TEXT, 1, 2, 3).tiles(tiles).texture(texture);
    return dim ? r.tint(WSTAG_TINT_DIM_ON).in : r.in;
}
// Game mode 45's map: the tiles, start, sound bank (so music) and tint of the main table's map of
// the same id; the first map's entries 0 to 3, the others' 4 to 7.
constexpr wstag_init mode_45_init(const wstag_init& main, int32_t texture, int32_t file, bool first) {
    const wstag_init_row r = first ? maze_row(file, main.start_x, main.start_y, main.sound_bank, MODE_45_TEXT, 2, 3, 1)
                                   : maze_row(file, main.start_x, main.start_y, main.sound_bank, MODE_45_TEXT, 6, 7, 5).sprites(4);
    return r.tiles(main.tiles_file).texture(texture).tint(main.tint).in;
}

int32_t gate_value_a() { return gamestate_data.gate_a; }


GAME_DATA(wstag825) wstag_tables wstag825_tables;
GAME_DATA(wstag830) wstag_tables wstag830_tables;
GAME_DATA(wstag835) wstag_tables wstag835_tables;
GAME_DATA(wstag840) wstag_tables wstag840_tables;
GAME_DATA(wstag845) wstag_tables wstag845_tables;
GAME_DATA(wstag850) wstag_tables wstag850_tables;
GAME_DATA(wstag855) wstag_tables wstag855_tables;
GAME_DATA(wstag860) wstag_tables wstag860_tables;
GAME_DATA(wstag865) wstag_tables wstag865_tables;
GAME_DATA(wstag870) wstag_tables wstag870_tables;
GAME_DATA(wstag875) wstag_tables wstag875_tables;
GAME_DATA(wstag880) wstag_tables wstag880_tables;
GAME_DATA(wstag885) wstag_tables wstag885_tables;
GAME_DATA(wstag890) wstag_tables wstag890_tables;
GAME_DATA(wstag895) wstag_tables wstag895_tables;
GAME_DATA(wstag960) wstag_tables wstag960_tables;
GAME_DATA(wstag961) wstag_tables wstag961_tables;
GAME_DATA(wstag962) wstag_tables wstag962_tables;
GAME_DATA(wstag963) wstag_tables wstag963_tables;
GAME_DATA(wstag964) wstag_tables wstag964_tables;
GAME_DATA(wstag965) wstag_tables wstag965_tables;
GAME_DATA(wstag966) wstag_tables wstag966_tables;
GAME_DATA(wstag967) wstag_tables wstag967_tables;
GAME_DATA(wstag968) wstag_tables wstag968_tables;
GAME_DATA(wstag969) wstag_tables wstag969_tables;
GAME_DATA(wstag970) wstag_tables wstag970_tables;
GAME_DATA(wstag971) wstag_tables wstag971_tables;
GAME_DATA(wstag972) wstag_tables wstag972_tables;
GAME_DATA(wstag973) wstag_tables wstag973_tables;
GAME_DATA(wstag974) wstag_tables wstag974_tables;

constexpr wstag_init wstag825_init = main_init(0x69e, 0x69f, 0x6a0, 157, 383, true);
constexpr wstag_init wstag830_init = main_init(0x6ff, 0x700, 0x701, 219, 291, true);
constexpr wstag_init wstag835_init = main_init(0x6e3, 0x6e4, 0x6e5, 199, 365, true);
constexpr wstag_init wstag840_init = main_init(0x749, 0x74a, 0x74b, 339, 313, true);
constexpr wstag_init wstag845_init = main_init(0x703, 0x704, 0x705, 229, 361, true);
constexpr wstag_init wstag850_init = main_init(0x6df, 0x6e0, 0x6e1, 576, 338, true);
constexpr wstag_init wstag855_init = main_init(0x6ef, 0x6f0, 0x6f1, 307, 315, true);
constexpr wstag_init wstag860_init = main_init(0x6f3, 0x6f4, 0x6f5, 236, 333, true);
constexpr wstag_init wstag865_init = main_init(0x6ae, 0x6af, 0x6b0, 249, 320, false);
constexpr wstag_init wstag870_init = main_init(0x6b2, 0x6b3, 0x6b4, 377, 371, false);
constexpr wstag_init wstag875_init = main_init(0x68a, 0x68b, 0x68c, 512, 185, false);
constexpr wstag_init wstag880_init = main_init(0x68e, 0x68f, 0x690, 235, 501, false);
constexpr wstag_init wstag885_init = main_init(0x691, 0x692, 0x693, 882, 462, false);
constexpr wstag_init wstag890_init = main_init(0x694, 0x695, 0x696, 386, 126, false);
constexpr wstag_init wstag895_init = main_init(0x697, 0x698, 0x699, 315, 528, false);

// The keys of the doors' variants and of the encounter records. Values A in spans (first, last),
// each with values B 1 to b_last.
constexpr wstag_gate_keys spans(std::initializer_list<std::pair<int16_t, int16_t>> values_a, int16_t b_last) {
    wstag_gate_keys k{};
    for (const auto& [first, last] : values_a)
        for (int16_t a = first; a <= last; a++) k.keys[k.key_count++] = {a, b_last};
    return k;
}
constexpr wstag_gate_keys keys(std::initializer_list<wstag_gate_key> each) {
    wstag_gate_keys k{};
    for (const wstag_gate_key& key : each) k.keys[k.key_count++] = key;
    return k;
}
// A list of exactly the keys' variants with chains of `records`; the main table's first eight
// maps end it with (0, 0), the doors of its first variant again.
constexpr wstag_gate_keys exactly(wstag_gate_keys k, int32_t records, bool zero_last = false) {
    k.patch_records = records;
    k.zero_last = zero_last;
    return k;
}
// A list of `variants` among the keys' variants, with chains of `records`.
constexpr wstag_gate_keys among(wstag_gate_keys k, int32_t variants, int32_t records) {
    k.variant_count = variants;
    k.patch_records = records;
    return k;
}

constexpr wstag_gate_keys gates_825 = exactly(spans({{1, 2}, {7, 8}, {11, 12}, {17, 18}}, 1), 2, true);
constexpr wstag_gate_keys gates_830 = exactly(spans({{2, 2}, {12, 12}}, 1), 3, true);
constexpr wstag_gate_keys gates_835 = exactly(spans({{3, 5}, {7, 9}, {13, 15}, {17, 19}}, 1), 2, true);
constexpr wstag_gate_keys gates_840 = exactly(spans({{3, 6}, {9, 9}, {13, 16}, {19, 19}}, 1), 2, true);
constexpr wstag_gate_keys gates_845 = exactly(spans({{1, 1}, {4, 6}, {11, 11}, {14, 16}}, 1), 2, true);
constexpr wstag_gate_keys gates_850 = exactly(keys({{1, 2}, {4, 1}, {11, 2}, {14, 1}}), 3, true);
constexpr wstag_gate_keys gates_855 =
    exactly(spans({{1, 1}, {3, 3}, {5, 5}, {9, 9}, {11, 11}, {13, 13}, {15, 15}, {19, 19}}, 1), 2, true);
constexpr wstag_gate_keys gates_860 = exactly(spans({{1, 1}, {6, 6}, {11, 11}, {16, 16}}, 1), 1, true);
constexpr wstag_gate_keys gates_865 = among(spans({{1, 13}, {15, 26}, {28, 30}}, 5), 44, 2);
constexpr wstag_gate_keys gates_870 = among(spans({{1, 6}, {8, 14}, {27, 27}, {30, 30}}, 4), 32, 2);
constexpr wstag_gate_keys gates_875 =
    among(spans({{2, 2}, {4, 6}, {9, 9}, {12, 14}, {16, 16}, {19, 21}, {25, 25}, {27, 30}}, 2), 25, 1);
constexpr wstag_gate_keys gates_880 = among(spans({{1, 1}, {4, 4}, {7, 7}, {12, 30}}, 7), 42, 1);
constexpr wstag_gate_keys gates_885 = among(spans({{1, 3}, {5, 13}, {18, 24}, {28, 30}}, 9), 62, 2);
constexpr wstag_gate_keys gates_890 =
    among(spans({{1, 6}, {8, 14}, {16, 16}, {19, 20}, {25, 25}, {27, 30}}, 6), 47, 3);
constexpr wstag_gate_keys gates_895 = among(spans({{1, 13}, {16, 16}, {19, 23}, {25, 25}, {28, 30}}, 5), 42, 3);
constexpr wstag_gate_keys gates_960 = exactly(spans({{2, 3}, {5, 5}}, 1), 2);
constexpr wstag_gate_keys gates_961 = exactly(spans({{1, 1}}, 1), 3);
constexpr wstag_gate_keys gates_962 = exactly(spans({{2, 2}}, 1), 2);
constexpr wstag_gate_keys gates_963 = exactly(spans({{1, 1}, {4, 4}}, 1), 2);
constexpr wstag_gate_keys gates_964 = exactly(keys({{2, 4}, {3, 1}, {4, 1}, {5, 3}}), 2);
constexpr wstag_gate_keys gates_965 = exactly(spans({{3, 3}}, 1), 3);
constexpr wstag_gate_keys gates_966 = exactly(keys({{2, 3}, {3, 1}, {4, 1}, {5, 1}}), 2);
constexpr wstag_gate_keys gates_967 = exactly(spans({{3, 5}}, 1), 1);
constexpr wstag_gate_keys gates_968 = exactly(keys({{1, 2}, {3, 1}, {4, 1}, {5, 1}}), 2);
constexpr wstag_gate_keys gates_969 = exactly(spans({{2, 4}, {6, 6}}, 1), 2);
constexpr wstag_gate_keys gates_970 = exactly(keys({{1, 3}, {2, 6}, {3, 1}, {4, 1}, {5, 3}, {6, 1}}), 1);
constexpr wstag_gate_keys gates_971 = exactly(keys({{1, 6}, {5, 3}, {6, 1}}), 1);
constexpr wstag_gate_keys gates_972 = exactly(keys({{1, 8}, {2, 2}, {3, 8}, {4, 7}, {5, 5}, {6, 4}}), 2);
constexpr wstag_gate_keys gates_973 = exactly(keys({{1, 5}, {2, 4}, {3, 3}, {4, 3}, {5, 6}, {6, 8}}), 3);
constexpr wstag_gate_keys gates_974 = exactly(keys({{1, 4}, {2, 9}, {3, 5}, {4, 3}, {5, 5}, {6, 9}}), 3);

// The doors' variant list is the first table the stage task's code addresses.
constexpr wstag_item exit_items[] = {{WSTAG_ITEM_EXIT_VARIANTS, "stage_task", 0, 0, 0, 0}};

// A maze overlay: no child places, no rules, no events; the encounter record by gate value A.
constexpr wstag_desc maze(const char* name, const wstag_init& in, wstag_tables* data, const wstag_gate_keys& gates) {
    return {name, 0, in, nullptr, 0, nullptr, 0, nullptr, 0, data, exit_items, (int32_t)std::size(exit_items), nullptr, 0,
            nullptr, 0, nullptr, 0, nullptr, 0, nullptr, gate_value_a, &gates};
}

const wstag_desc descs[] = {
    maze("WSTAG825", wstag825_init, &wstag825_tables, gates_825),
    maze("WSTAG830", wstag830_init, &wstag830_tables, gates_830),
    maze("WSTAG835", wstag835_init, &wstag835_tables, gates_835),
    maze("WSTAG840", wstag840_init, &wstag840_tables, gates_840),
    maze("WSTAG845", wstag845_init, &wstag845_tables, gates_845),
    maze("WSTAG850", wstag850_init, &wstag850_tables, gates_850),
    maze("WSTAG855", wstag855_init, &wstag855_tables, gates_855),
    maze("WSTAG860", wstag860_init, &wstag860_tables, gates_860),
    maze("WSTAG865", wstag865_init, &wstag865_tables, gates_865),
    maze("WSTAG870", wstag870_init, &wstag870_tables, gates_870),
    maze("WSTAG875", wstag875_init, &wstag875_tables, gates_875),
    maze("WSTAG880", wstag880_init, &wstag880_tables, gates_880),
    maze("WSTAG885", wstag885_init, &wstag885_tables, gates_885),
    maze("WSTAG890", wstag890_init, &wstag890_tables, gates_890),
    maze("WSTAG895", wstag895_init, &wstag895_tables, gates_895),
    maze("WSTAG960", mode_45_init(wstag825_init, 0x92e, 0x92f, true), &wstag960_tables, gates_960),
    maze("WSTAG961", mode_45_init(wstag830_init, 0x930, 0x931, false), &wstag961_tables, gates_961),
    maze("WSTAG962", mode_45_init(wstag835_init, 0x932, 0x933, false), &wstag962_tables, gates_962),
    maze("WSTAG963", mode_45_init(wstag840_init, 0x934, 0x935, false), &wstag963_tables, gates_963),
    maze("WSTAG964", mode_45_init(wstag845_init, 0x936, 0x937, false), &wstag964_tables, gates_964),
    maze("WSTAG965", mode_45_init(wstag850_init, 0x938, 0x939, false), &wstag965_tables, gates_965),
    maze("WSTAG966", mode_45_init(wstag855_init, 0x93a, 0x93b, false), &wstag966_tables, gates_966),
    maze("WSTAG967", mode_45_init(wstag860_init, 0x93c, 0x93d, false), &wstag967_tables, gates_967),
    maze("WSTAG968", mode_45_init(wstag865_init, 0x93e, 0x93f, false), &wstag968_tables, gates_968),
    maze("WSTAG969", mode_45_init(wstag870_init, 0x940, 0x941, false), &wstag969_tables, gates_969),
    maze("WSTAG970", mode_45_init(wstag875_init, 0x942, 0x943, false), &wstag970_tables, gates_970),
    maze("WSTAG971", mode_45_init(wstag880_init, 0x944, 0x945, false), &wstag971_tables, gates_971),
    maze("WSTAG972", mode_45_init(wstag885_init, 0x946, 0x947, false), &wstag972_tables, gates_972),
    maze("WSTAG973", mode_45_init(wstag890_init, 0x948, 0x949, false), &wstag973_tables, gates_973),
    maze("WSTAG974", mode_45_init(wstag895_init, 0x94a, 0x94b, false), &wstag974_tables, gates_974),
};

void patch_exits(task_object*, int32_t) { wstag635_patch_map_exits(); }

const wstag_first_frame first_frames[] = {
    {"WSTAG825", patch_exits},
    {"WSTAG830", patch_exits},
    {"WSTAG835", patch_exits},
    {"WSTAG840", patch_exits},
    {"WSTAG845", patch_exits},
    {"WSTAG850", patch_exits},
    {"WSTAG855", patch_exits},
    {"WSTAG860", patch_exits},
    {"WSTAG865", patch_exits},
    {"WSTAG870", patch_exits},
    {"WSTAG875", patch_exits},
    {"WSTAG880", patch_exits},
    {"WSTAG885", patch_exits},
    {"WSTAG890", patch_exits},
    {"WSTAG895", patch_exits},
    {"WSTAG960", patch_exits},
    {"WSTAG961", patch_exits},
    {"WSTAG962", patch_exits},
    {"WSTAG963", patch_exits},
    {"WSTAG964", patch_exits},
    {"WSTAG965", patch_exits},
    {"WSTAG966", patch_exits},
    {"WSTAG967", patch_exits},
    {"WSTAG968", patch_exits},
    {"WSTAG969", patch_exits},
    {"WSTAG970", patch_exits},
    {"WSTAG971", patch_exits},
    {"WSTAG972", patch_exits},
    {"WSTAG973", patch_exits},
    {"WSTAG974", patch_exits},
};

} // namespace

extern const wstag_group wstag_maze_maps_group;
const wstag_group wstag_maze_maps_group = {descs, (int32_t)std::size(descs), nullptr, 0, first_frames, (int32_t)std::size(first_frames)};
