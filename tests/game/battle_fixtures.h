// The test base of the battle and card issues: small battle data files and game records built
// from the fields a test names, served through the game's file cache, and a runner of a task
// tree for a number of frames on a fixed random table and scripted pad words.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/battle_records.h"
#include "support/game_disc.h"

struct task_object;
struct battle_action;

// The game as at start-up with FIGHTSTG loaded as the current tier-1 overlay.
void battle_power_on();

// One record of the enemy table (file 463): the fields the battle reads, zero elsewhere.
struct enemy_fixture {
    int16_t key;
    uint16_t item = 0;
    int16_t drop_chance = 0; // also the weight of a steal
    int16_t technique = 0;   // byte 8: the enemy's plain attack
    int16_t stats[17] = {}; // stats 1 to 17: 1 to 5 scaled by the encounter
    uint8_t species_byte = 0;
    int16_t name = 0; // byte 6: its species name number
    int16_t technique_a = 0; // byte 10
    int16_t technique_b = 0; // byte 12
    // Bytes 50 to 65: the action choice's four entries, then bytes 66 to 69 the counter rule.
    struct action {
        uint8_t kind = 0;
        uint8_t condition = 0;
        int16_t argument = 0;
    };
    action actions[4] = {};
    action counter = {};
};
// 70-byte records, then a key-0 record unless ended is false (the records fill the file).
std::vector<uint8_t> enemy_table_file(const std::vector<enemy_fixture>& enemies, bool ended = true);

// One index entry of file 460 and its record's byte-12 reference.
struct fighter_data_fixture {
    int16_t id;
    uint8_t number; // in its table
    uint8_t kind;   // above 57: the 72-byte table
};
// File 460: header (base, index, 196-byte table, 72-byte table), the index ended by id 0, then
// long_records 196-byte and short_records 72-byte records. Record n of a table starts with the
// word 0x460000 + n (0x470000 + n for the short table) and refers at byte 12 to base + the
// offset of the n-th byte past the tables.
std::vector<uint8_t> fighter_data_file(int32_t base, const std::vector<fighter_data_fixture>& index,
                                       uint32_t long_records, uint32_t short_records);
// The file offset of a record of fighter_data_file's layout.
uint32_t fighter_data_record_offset(const std::vector<uint8_t>& file, bool short_table, uint32_t number);

// Camera views told apart by their projections in a 196-byte fighter record: party view n (0 to
// 11, byte 170 + 2n) has 1000 + n, enemy view n (0 to 2, byte 62 + 2n) 2000 + n, and byte 68
// calls for party view calls (from 1). Nothing else of the record is written.
enum : int32_t { PARTY_VIEW_MARK = 1000, ENEMY_VIEW_MARK = 2000 };
void fighter_views_put(uint8_t* record, int16_t calls);

// File 460 served with one 196-byte record per species in order (index kind 0), laid out as
// fighter_data_file does; → the file's bytes.
std::vector<uint8_t> battle_fighters_serve(const std::vector<int16_t>& species);

// File 459: 88-byte records as given (each padded or cut to 88 bytes).
std::vector<uint8_t> arena_table_file(const std::vector<std::vector<uint8_t>>& records);

// A model file of the battle's own format whose one part is a cube: entry 0 the header (texture
// entry 4 when textured, else none; part 1 of parent 0 with mesh entry 1 and key entry 2), entry
// 1 the mesh (eight corners at +-half, x, y and z from bits 0, 1 and 2 of the corner's number;
// six normals; six textured gouraud quads with a normal per corner, in the order -z, +z, -x, +x,
// -y, +y, each wound to face outwards; the nine bounding points: the corners and the centre),
// entry 2 the part's key lists, entry 3 the sequence table (sequence s its list s - 1 of
// (index, count, a, b) records, the end record added), entry 4 a texture_w x 16 15-bit TIM (of
// one colour, texel, when that is not 0).
struct model_key_fixture {
    int16_t x, y, z, frame;
};
struct model_record_fixture {
    int16_t index, count, a, b;
};
struct cube_fixture {
    int16_t half = 100;
    bool textured = false;
    std::vector<model_key_fixture> translation = {{0, 0, 0, 0}, {0, 0, 0, 100}};
    std::vector<model_key_fixture> rotation = {{0, 0, 0, 0}, {0, 0, 0, 100}};
    std::vector<model_key_fixture> scale = {{4096, 4096, 4096, 0}, {4096, 4096, 4096, 100}};
    // Sequences 1 and 2: ten key frames from 0, then a loop back to step 1.
    std::vector<std::vector<model_record_fixture>> sequences = {{{0, 10, 0, 1}, {1, 0, -32768, 1}},
                                                                 {{0, 10, 0, 1}, {1, 0, -32768, 1}}};
    std::vector<uint8_t> stream; // empty: the six quads
    int32_t header_at = 0;       // above 4: the header's entry (entry 0 then stays empty)
    uint16_t texel = 0;          // not 0: the texture's one colour
    int16_t texture_w = 16;      // the texture's width in units of video memory
};
enum : int32_t { CUBE_FACES = 6 };
std::vector<uint8_t> battle_cube_model_file(const cube_fixture& cube);
// The cube's face stream: modes (quads, texture coordinates, normals, gouraud), a texture
// command, colour register 0, then the six faces.
std::vector<uint8_t> battle_cube_stream();
// The six quads unlit and flat in colour register 0, (128, 128, 128), which leaves the texture's
// colours as they are: a textured cube of one texel colour shows that colour on every face.
std::vector<uint8_t> battle_cube_flat_stream();

// A file whose entry 0 is an animation-script set: its table of offsets, then each script's
// 16-bit words, laid out in the order of the numbers in order (empty: by number). When next_entry
// is not empty, the file's entry 1 holds those words right after the set.
std::vector<uint8_t> script_set_file(const std::vector<std::vector<int16_t>>& scripts,
                                     const std::vector<size_t>& order = {}, const std::vector<int16_t>& next_entry = {});

// A file whose entry 0 is a sprite set's animation data: the block of track offsets ended by 0,
// then each track's 16-bit words; entry 1 the given bytes (a sprite bank) when not empty.
std::vector<uint8_t> sprite_animation_file(const std::vector<std::vector<int16_t>>& tracks,
                                           const std::vector<uint8_t>& bank = {});

// The bytes as the loaded file of that id: a heap buffer of whole sectors in the file cache.
void battle_file_serve(int32_t file, const std::vector<uint8_t>& bytes);


// Party slot p holds creature c with the 19 stats and six item slots.
void party_put(int32_t slot, int32_t creature, const int16_t (&stats)[19], const int16_t (&items)[6] = {});


// A duel of two current fighters: party slot 0 holds creature 0 of species record 0 (id 383)
// whose built stats are party[0..17] (13 to 17 from the species' resistance bytes, 0 to 255),
// enemy slot 0 the enemy-table key 500 at scale 16 with the built stats enemy[0..17]. Both have
// max_hp and hp 100, and max_mp and mp 100 for the party.
struct duel_fixture {
    int16_t party[18] = {};
    int16_t enemy[18] = {};
    int16_t party_items[6] = {};
    uint8_t party_species_byte = 0;
    enemy_fixture enemy_record{500};
};
enum : int16_t { DUEL_PARTY_SPECIES = 383, DUEL_ENEMY_KEY = 500 };
void duel_put(const duel_fixture& duel);
// Both fighters with every stat 10 (the party's resistances 0).
duel_fixture duel_even();

// What a caption reads, served as loaded files: the battle message file and the species,
// technique and item name files (each + records_language) of 200 entries whose entry n reads
// "M<n>", "S<n>", "K<n>" and "I<n>", the window sprite bank (file 646) and a bank holding the
// caption frame's sprite 49 (file 1109); and the battle's drawing layers.
enum : int32_t { CAPTION_TEXT_ENTRIES = 200 };
void battle_caption_files();
// The battle's text files of a language as files of the disc: the battle message file and the
// species, technique, item, item description and technique description files (each + language)
// of CAPTION_TEXT_ENTRIES entries, entry n reading "M<n>", "S<n>", "K<n>", "I<n>", "D<n>" and
// "T<n>".
std::vector<std::pair<int32_t, std::vector<uint8_t>>> battle_text_files(int32_t language);
// File 1109 as battle_menu_files serves it: a bank of the battle interface sprites that holds
// every sprite the menus draw.
std::vector<uint8_t> battle_menu_sprite_file();
// What the battle menus read besides: the caption's files, the item and technique description
// files (+ records_language) whose entry n reads "D<n>" and "T<n>", and a bank of the battle
// interface sprites (file 1109) that holds every sprite the menus draw.
void battle_menu_files();
// What the battle menus offer the party, on top of battle_menu_files: creatures 0 to 2 "Ash",
// "Bree" and "Cole" in party slots 0 to 2 with their base forms 383 to 385 (species records 0 to
// 2, whose species names are 10 to 12) at 100 of 100 hit points and 30 of 30 technique points,
// slot 0 the current fighter; creature 0 with the set form 401 (species record 3, name 13); the
// base form 383's technique 7 and its joint partner, name 12 (creature 2's base form 385), with
// the joint technique 50, both costing 10; item 20 owned three times and usable in battle. Only
// the bytes named are written into species record 0, so a duel's record keeps the rest.
void battle_menu_party_put();
// One frame of a menu's tree: the clock moves on by ticks and the frame time is ticks, port 0's
// buttons are newly pressed and repeating as given, then the tree runs on a cleared layer 4101;
// → the root (null once it has ended).
task_object* battle_menu_frame(task_object* root, uint16_t pressed = 0, uint16_t repeat = 0, int32_t ticks = 1);
// What a window (0 upper, 1 lower) of a caption task shows: its record 0 (the text entry, as
// "M<n>"), then its parameters 1 to count - 1 (names, and numbers as the window stores them).
std::vector<std::string> battle_caption_texts(const task_object* caption, int32_t window, size_t count);

// The runner's pads give words[frame] (the last word repeats) as pressed, held and repeat words
// of port 0.
// Runs the tree of root for frames frames as the game's frame loop does (the tree, the frame's
// end, one random value, the file cache), with the vsync callback installed only meanwhile;
// → the root after them (null once it has ended).
task_object* battle_run_frames(task_object* root, int32_t frames, const std::vector<uint16_t>& pad_words = {});

// Place n of a task's work area: the task it keeps there.
task_object*& place(task_object* task, int32_t n = 0);
// The first used entry of the battle queue with that code, or null; how many entries have it.
const battle_action* queued(int32_t code);
int32_t queued_count(int32_t code);
// Message entry n as a caption window reads it ("M<n>"); a number as a window stores it (digit
// d as the code d + 4).
std::string entry(int32_t n);
std::string num(int32_t value);
// A task that does nothing each frame, with places task places (a root for a test's children,
// or a stand-in child with none).
task_object* battle_idle_task(int32_t places = 1);

// The scripted battle's files on a disc of the program tests (with the "battle" provider's
// tables, support/battle_tables.h): the battle's three overlays; the 3-D scene below; the enemy's
// record (a plain attack, always; every stat 10; its item dropped at chance 1023); the fighters'
// animation scripts (in time units of 1/60 s): script 0, the plain attack, sets the camera on the
// standard view at once, steps the attacker forward to the leap's spot over 20, stays there 60,
// starts the other side's reaction (on a hit script 2, a hop of motion kind 1; on a fall script 3)
// and waits 20, goes back home over 20 and waits 25 more; every other script waits 5; the sprite
// and effect files; the battle's pictures (files 1110, its entry 0 the marker picture below, 1950,
// 1966, 2017, 2019), the window sprite bank (646), the menus' sprites (1109) and the battle's text
// files of the language.
std::vector<game_disc_file> battle_run_files(int32_t language);

// The scripted battle's 3-D scene: the arenas and the fighters are cubes of one flat colour on
// every face (battle_run_rgb), whose sequences loop ten key frames without moving. Arena 1, the
// battle's, stands at the scene's centre with the background colour battle_run_background_rgb;
// arena 23, to which a defeat changes, is another cube of the same size. The party's species
// (BATTLE_RUN_PARTY_SPECIES, record 0 of file 460), the enemy (record 1) and the party's second
// species (BATTLE_RUN_PARTY_SPECIES + 1, record 2) start BATTLE_RUN_FIGHTER_Z from the centre on
// the z axis, the enemy at +z, BATTLE_RUN_ENEMY_HEIGHT above the ground (y 0), the party's at -z
// on the ground; an attacker's leap takes it BATTLE_RUN_LEAP toward the other side. Every party
// record holds the same views, and the enemy's calls for party view 0; no record animates its
// model's texture. battle_run_background_rgb: arena 1's or arena 23's background colour as the
// screen shows it.
enum battle_run_model {
    BATTLE_RUN_ARENA_MODEL,
    BATTLE_RUN_DEFEAT_ARENA_MODEL,
    BATTLE_RUN_PARTY_MODEL,
    BATTLE_RUN_SECOND_MODEL,
    BATTLE_RUN_ENEMY_MODEL,
};
enum : int32_t {
    BATTLE_RUN_DEFEAT_ARENA = 23,
    BATTLE_RUN_ARENA_HALF = 2560,
    BATTLE_RUN_FIGHTER_HALF = 768,
    BATTLE_RUN_FIGHTER_Z = 6120, // a record's distance of 1000 and the side's 5120
    BATTLE_RUN_ENEMY_HEIGHT = 2500,
    BATTLE_RUN_LEAP = 10240,
};
std::array<int, 3> battle_run_rgb(battle_run_model model);
std::array<int, 3> battle_run_background_rgb(int32_t arena);
// A party view of the scene: from its view point it looks straight along +z (its reference
// point lies further along z), with its projection distance. Views 0 (the standard view), 6 and 7
// (the portrait's, of a fighter not weak and weak), 10 (a party fighter's entrance) and 11 (the
// defeat's) are written; the others are left empty.
struct battle_run_view {
    int16_t x, y, z, projection;
};
enum : int32_t { BATTLE_RUN_STANDARD_VIEW = 0, BATTLE_RUN_PORTRAIT_VIEW = 6, BATTLE_RUN_ENTRANCE_VIEW = 10,
                 BATTLE_RUN_DEFEAT_VIEW = 11 };
battle_run_view battle_run_party_view(int32_t n);
// The scripted battle's files of the scene, as battle_run_files lays them out, drawn with other
// models: a model file of a cube of half `half` that shows one 15-bit colour on every face,
// unlit, whose every sequence loops ten key frames; the arena table of arena 1 and arena 23,
// cubes of the files given (arena 23 of arena 1's when defeat_model_file is 0); the fighters file
// of the party's species, the enemy and the party's second species (of the party's model when
// second_model_file is 0).
std::vector<uint8_t> battle_run_flat_model_file(uint16_t colour, int16_t half);
std::vector<uint8_t> battle_run_arena_file(int32_t model_file, int32_t defeat_model_file = 0);
std::vector<uint8_t> battle_run_fighters_file(int32_t party_model_file, int32_t enemy_model_file,
                                              int32_t second_model_file = 0);

// File 1110's entry 0, which the battle puts at (0, 244): a 16-bit picture of the list cursor's
// marker pieces, 12 x 12 each, frame f (0 to 11) at x 12 f and the blank piece at x 144, each
// in battle_marker_rgb of its number (the blank's 12).
enum : int32_t { BATTLE_MARKER_FRAMES = 12, BATTLE_MARKER_SIDE = 12 };
std::vector<uint8_t> battle_marker_picture();
std::array<int, 3> battle_marker_rgb(int32_t piece);
