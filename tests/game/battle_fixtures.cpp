// The battle test base: data files laid out from the fields a test names, served as loaded
// files of the game's file cache, the game records a fighter is built from, and a frame runner.
#include "game/battle_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/vsync.h"
#include "src/fightstg/battle.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/task.h"
#include "src/wfightmn/wfightmn_800A5ECC.h"
#include "support/battle_tables.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace {

// Low byte first, as the game's data is stored. Bits above the low 16 are dropped, so -1 becomes
// FF FF. It writes in place, so the vector must already reach at + 2.
void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

// Also low byte first and in place. The cast to unsigned comes before the shift, so a negative
// value such as -1 gives FF FF FF FF.
void put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)((uint32_t)v >> (8 * i));
}

enum : int32_t { BATTLE_OVERLAY_FILE = 359 };
// The strides of the record tables. An enemy's last field, the argument of its fifth action, sits
// at 52 + 4 * 4 = 68, which gives the 70 bytes.
enum : uint32_t { ENEMY_BYTES = 70, LONG_BYTES = 196, SHORT_BYTES = 72, ARENA_BYTES = 88, HEADER_BYTES = 16 };
// The scripted battle's files.
enum : int32_t {
    RUN_ARENA_MODEL_FILE = 2302,
    RUN_SCRIPT_FILE = 2303,
    RUN_PARTY_MODEL_FILE = 2307,
    RUN_SECOND_MODEL_FILE = 2308,
    RUN_ENEMY_MODEL_FILE = 2309,
    RUN_DEFEAT_ARENA_MODEL_FILE = 2310,
    RUN_SCRIPTS = 20,
    RUN_RECORD_SEQUENCES = 4, // a fighter record's word: its model's sequence table
    RUN_RECORD_SCRIPTS = 8,   // and its script set's entry
    RUN_RECORD_DISTANCE = 16, // i16: added to the side's distance from the scene's centre
    RUN_RECORD_HEIGHT = 24,   // i16: how far above the ground the fighter stands
    RUN_RECORD_BLOCK = 12,    // the reference of its model's texture animation block
    RUN_NO_TEXTURE_ANIMATION = 255, // a block that ends at once
    // The three view tables of a long record join without a gap for 12 views: 26 + 6 * 12 = 98, 98
    // + 6 * 12 = 170, and 170 + 2 * 12 = 194 stays within the 196 bytes.
    RUN_RECORD_VIEW_POINT = 26, // party view n: its view point (x, -y, -z) at + 6n
    RUN_RECORD_REFERENCE = 98,  // its reference point at + 6n
    RUN_RECORD_PROJECTION = 170, // its projection at + 2n
    RUN_RECORD_CALLS = 68,       // an enemy's record: the party view (from 1) it calls for
    RUN_MODEL_SEQUENCES = 20,
    RUN_SIDE_DISTANCE = 5120,
    RUN_LOOK_AHEAD = 1000, // a view's reference point beyond its view point
    RUN_BASE = 0x10000,    // the fighters file's base value
    ARENA_BACKGROUND = 12, // r, g, b of an arena's record
};
// The scene's flat colours: those of a flat sheet of their own (support/picture_builder.h).
enum : uint8_t { SCENE_SEED = 6 };
const uint8_t arena_backgrounds[2][3] = {{0x30, 0x60, 0x90}, {0x70, 0x20, 0x40}}; // arena 1, arena 23
// The marker pieces' colours: those of a flat sheet of their own (support/picture_builder.h).
enum : uint8_t { MARKER_SEED = 5 };

} // namespace

// Takes the overlay snapshot, powers the game on and then loads the battle overlay's file into the
// tier 1 slot, so code of that overlay is in place when a test starts.
void battle_power_on() {
    overlay_snapshot();
    game_power_on();
    overlay_load(1, BATTLE_OVERLAY_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
}

// Lays the enemies out as consecutive 70-byte records in the given order. With ended set, one more
// record follows and stays zero-filled, so its key reads 0.
std::vector<uint8_t> enemy_table_file(const std::vector<enemy_fixture>& enemies, bool ended) {
    std::vector<uint8_t> file((enemies.size() + (ended ? 1 : 0)) * ENEMY_BYTES);
    for (size_t n = 0; n < enemies.size(); n++) {
        const enemy_fixture& e = enemies[n];
        size_t at = n * ENEMY_BYTES;
        put16(file, at, e.key);
        put16(file, at + 2, e.item);
        put16(file, at + 4, e.drop_chance);
        put16(file, at + 8, e.technique);
        // The 17 values fill bytes 14 to 47, right up to the species byte at 48. Byte 49 is left
        // zero.
        for (int k = 0; k < 17; k++) put16(file, at + 14 + 2 * k, e.stats[k]);
        file[at + 48] = e.species_byte;
        put16(file, at + 6, e.name);
        put16(file, at + 10, e.technique_a);
        put16(file, at + 12, e.technique_b);
        // The counter is stored as a fifth action straight after the four regular ones: k = 4 puts
        // its kind at 66, its condition at 67 and its argument at 68.
        for (int k = 0; k < 5; k++) {
            const enemy_fixture::action& a = k < 4 ? e.actions[k] : e.counter;
            file[at + 50 + 4 * k] = a.kind;
            file[at + 51 + 4 * k] = a.condition;
            put16(file, at + 52 + 4 * k, a.argument);
        }
    }
    return file;
}

// Lays out a header, the index, the long records, the short records and one block byte per record.
// With 3 index entries, 3 long and 0 short records the index is at 16, the long table at 32, the
// short table and the blocks both at 620, and the file is 623 bytes long.
std::vector<uint8_t> fighter_data_file(int32_t base, const std::vector<fighter_data_fixture>& index,
                                       uint32_t long_records, uint32_t short_records) {
    uint32_t index_at = HEADER_BYTES;
    // The extra index entry is never written, so a zero entry follows the last fighter.
    uint32_t long_at = index_at + 4 * ((uint32_t)index.size() + 1);
    uint32_t short_at = long_at + long_records * LONG_BYTES;
    uint32_t blocks_at = short_at + short_records * SHORT_BYTES;
    std::vector<uint8_t> file(blocks_at + long_records + short_records);
    // The base is the value that references inside records count from. The three header words
    // after it are plain offsets from the start of the file.
    put32(file, 0, base);
    put32(file, 4, (int32_t)index_at);
    put32(file, 8, (int32_t)long_at);
    put32(file, 12, (int32_t)short_at);
    for (size_t n = 0; n < index.size(); n++) {
        put16(file, index_at + 4 * n, index[n].id);
        file[index_at + 4 * n + 2] = index[n].number;
        file[index_at + 4 * n + 3] = index[n].kind;
    }
    for (uint32_t n = 0; n < long_records + short_records; n++) {
        bool is_short = n >= long_records;
        uint32_t number = is_short ? n - long_records : n;
        uint32_t at = is_short ? short_at + number * SHORT_BYTES : long_at + number * LONG_BYTES;
        // A marker that tells which record was picked: long record 2 starts with 0x460002, short
        // record 2 with 0x470002.
        put32(file, at, (int32_t)((is_short ? 0x470000u : 0x460000u) + number));
        // Stored as base + offset, not as a plain offset, so whoever wants the block in these
        // bytes must subtract the base first, as battle_run_fighters_file does.
        put32(file, at + 12, base + (int32_t)(blocks_at + n));
        // The block bytes count on from the long records into the short ones, so the first short
        // record after three long ones gets 0xB3.
        file[blocks_at + n] = (uint8_t)(0xB0 + n);
    }
    return file;
}

// Reads the table's place back from the header, so it holds for any index size. The number is not
// checked against the record count.
uint32_t fighter_data_record_offset(const std::vector<uint8_t>& file, bool short_table, uint32_t number) {
    uint32_t table = le32(file.data() + (short_table ? 12 : 8));
    return table + number * (short_table ? SHORT_BYTES : LONG_BYTES);
}

// Fills a record with recognisable view values instead of real cameras. The last projection ends
// at byte 193, so the record must be a long one; a short record's 72 bytes would be overrun.
void fighter_views_put(uint8_t* record, int16_t calls) {
    auto mark = [record](int32_t at, int32_t v) {
        record[at] = (uint8_t)v;
        record[at + 1] = (uint8_t)(v >> 8);
    };
    // Twelve projections, one per party view, with the view's number added to the mark so that a
    // test can tell which view was taken.
    for (int32_t n = 0; n < 12; n++) mark(170 + 2 * n, PARTY_VIEW_MARK + n);
    for (int32_t n = 0; n < 3; n++) mark(62 + 2 * n, ENEMY_VIEW_MARK + n);
    mark(68, calls);
}

// Record n belongs to species[n], and the bytes that were served are returned as well, so a test
// can find a record in them with fighter_data_record_offset. The record number is one byte, so at
// most 256 species can be told apart.
std::vector<uint8_t> battle_fighters_serve(const std::vector<int16_t>& species) {
    std::vector<fighter_data_fixture> index;
    for (size_t n = 0; n < species.size(); n++) index.push_back({species[n], (uint8_t)n, 0});
    std::vector<uint8_t> file = fighter_data_file(0x10000, index, (uint32_t)species.size(), 0);
    battle_file_serve(460, file);
    return file;
}

// A record's place in the list is its arena number. A short record is padded with zeros to 88
// bytes and a longer one is cut there.
std::vector<uint8_t> arena_table_file(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> file(records.size() * ARENA_BYTES);
    for (size_t n = 0; n < records.size(); n++)
        if (!records[n].empty()) // an empty record stays zero-filled
            memcpy(file.data() + n * ARENA_BYTES, records[n].data(), std::min<size_t>(records[n].size(), ARENA_BYTES));
    return file;
}

namespace {

// A file or sub-file of entries: the table of offsets, then each entry aligned to 4 bytes.
std::vector<uint8_t> entries_file(const std::vector<std::vector<uint8_t>>& entries) {
    // Entries of 5 and 3 bytes give an 8-byte table, the first entry at 8, padding up to 16, the
    // second entry at 16 and a file of 20 bytes. An empty entry takes no room and shares its
    // offset with whatever follows.
    std::vector<uint8_t> file(4 * entries.size());
    for (size_t n = 0; n < entries.size(); n++) {
        while (file.size() % 4) file.push_back(0);
        // The offset is taken after the padding and before the entry is appended, so it names the
        // entry's first byte.
        put32(file, 4 * n, (int32_t)file.size());
        file.insert(file.end(), entries[n].begin(), entries[n].end());
    }
    while (file.size() % 4) file.push_back(0);
    return file;
}

void push16(std::vector<uint8_t>& b, int32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

// A 16-bit count, four zero bytes, then x, y, z as 16-bit words, so point 0 starts at byte 6. The
// cube's 8 corners take 6 + 8 * 6 = 54 bytes.
std::vector<uint8_t> point_list(const std::vector<std::array<int16_t, 3>>& points) {
    std::vector<uint8_t> list;
    push16(list, (int32_t)points.size());
    for (int i = 0; i < 4; i++) list.push_back(0);
    for (const auto& p : points)
        for (int16_t v : p) push16(list, v);
    return list;
}

// A 16-bit TIM of w x h pixels, without a palette block.
std::vector<uint8_t> direct_tim(int32_t w, int32_t h, const std::function<uint16_t(int32_t x, int32_t y)>& pixel) {
    // 8 bytes of file header and 12 of image block header come before the pixels. Bytes 12 to 15,
    // the picture's place in video memory, stay zero.
    std::vector<uint8_t> tim(20 + (size_t)(w * h) * 2);
    put32(tim, 0, 0x10);
    put32(tim, 4, 2);
    // The block's length counts its own 12-byte header: a 16 x 16 picture gives 12 + 512 = 524, in
    // a file of 532 bytes.
    put32(tim, 8, 12 + w * h * 2);
    put32(tim, 16, w | h << 16);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) put16(tim, 20 + 2 * (size_t)(y * w + x), pixel(x, y));
    return tim;
}

// Four 16-bit words per key with the frame last. Neither a count nor an end mark is written.
std::vector<uint8_t> key_list(const std::vector<model_key_fixture>& keys) {
    std::vector<uint8_t> list;
    for (const auto& k : keys)
        for (int16_t v : {k.x, k.y, k.z, k.frame}) push16(list, v);
    return list;
}

} // namespace

namespace {

// The cube's six faces after the given modes, texture and colour commands; lit faces carry a
// normal per corner.
std::vector<uint8_t> cube_faces(std::vector<uint8_t> s, bool lit) {
    // Corners per face, wound so that (corner 0, 2, 1) turns positively when the face looks at
    // the viewer; normal n is face n's.
    const uint8_t faces[CUBE_FACES][4] = {{0, 2, 1, 3}, {4, 5, 6, 7}, {0, 4, 2, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 6, 3, 7}};
    // A face takes 17 bytes when lit (a zero byte, 4 corners, 4 normals, 4 texture pairs) and 13
    // when not. Whether the normals belong there depends on the modes in s, so lit must agree with
    // them.
    for (int f = 0; f < CUBE_FACES; f++) {
        s.push_back(0x00);
        for (uint8_t v : faces[f]) s.push_back(v);
        if (lit)
            for (int c = 0; c < 4; c++) s.push_back((uint8_t)f);
        // The pairs are the corners of a 16 x 16 square, given in the same order as the face's
        // four corners.
        const uint8_t uv[4][2] = {{0, 0}, {0, 15}, {15, 0}, {15, 15}};
        for (const auto& p : uv) s.insert(s.end(), {p[0], p[1]});
    }
    // Closes the stream after the sixth face. A lit stream is then 15 + 6 * 17 + 1 = 118 bytes
    // long.
    s.push_back(0xFF);
    return s;
}

} // namespace

// The uneven colour 200, 100, 50 keeps the three channels apart in a result.
std::vector<uint8_t> battle_cube_stream() {
    return cube_faces({0x81, 0x91, 0xC1, 0xD1, 0x01, 0, 0, 0, 0, 0, 2, 0x02, 200, 100, 50}, true);
}

// Differs from the lit stream in the C0 and D0 modes, which go with faces without normals, and in
// the colour: 128 is the level at which the PlayStation leaves a texel's colour unchanged.
std::vector<uint8_t> battle_cube_flat_stream() {
    return cube_faces({0x81, 0x91, 0xC0, 0xD0, 0x01, 0, 0, 0, 0, 0, 2, 0x02, 128, 128, 128}, false);
}

// Nests three layers of entries_file: the mesh, the keys and the sequence lists are each a
// sub-file with its own offset table, and they become entries 1, 2 and 3 beside the header at 0
// and the picture at 4.
std::vector<uint8_t> battle_cube_model_file(const cube_fixture& cube) {
    const int16_t h = cube.half;
    std::vector<std::array<int16_t, 3>> corners;
    // The bits of n choose the signs of x, y and z: corner 5 (binary 101) is (h, -h, h). The
    // corner numbers in cube_faces rely on this order.
    for (int n = 0; n < 8; n++)
        corners.push_back({(int16_t)(n & 1 ? h : -h), (int16_t)(n & 2 ? h : -h), (int16_t)(n & 4 ? h : -h)});
    // The corners plus the centre, written below as bare coordinates without the count that
    // point_list puts in front.
    std::vector<std::array<int16_t, 3>> bounds = corners;
    bounds.push_back({0, 0, 0});
    // Unit length is 4096. The order follows the faces of cube_faces: face 0 has corners 0, 2, 1,
    // 3, all at z = -h, and so takes normal 0, which points to -z.
    const std::vector<std::array<int16_t, 3>> normals = {{0, 0, -4096}, {0, 0, 4096}, {-4096, 0, 0},
                                                         {4096, 0, 0},  {0, -4096, 0}, {0, 4096, 0}};
    std::vector<uint8_t> bound_bytes;
    for (const auto& p : bounds)
        for (int16_t v : p) push16(bound_bytes, v);
    // The stream is sub-entry 2. The two empty lists hold sub-entries 3 and 4 open, so that the
    // bounds come out as number 5.
    std::vector<uint8_t> mesh = entries_file({point_list(corners), point_list(normals),
                                              cube.stream.empty() ? battle_cube_stream() : cube.stream, {}, {},
                                              bound_bytes});
    std::vector<uint8_t> keys = entries_file({key_list(cube.translation), key_list(cube.rotation), key_list(cube.scale)});
    std::vector<std::vector<uint8_t>> lists;
    for (const auto& sequence : cube.sequences) {
        std::vector<uint8_t> list;
        for (const auto& r : sequence)
            for (int16_t v : {r.index, r.count, r.a, r.b}) push16(list, v);
        // A row starting with 0x7FFF closes a sequence, so a sequence without rows still gives a
        // list of 8 bytes.
        for (int16_t v : {(int16_t)0x7FFF, (int16_t)0, (int16_t)0, (int16_t)0}) push16(list, v);
        lists.push_back(list);
    }
    std::vector<uint8_t> header(20);
    // When textured, the word is 4, which is also the picture's entry number in the file.
    put32(header, 0, cube.textured ? 4 : 0);
    put32(header, 4, 1);
    put32(header, 8, 0);
    put32(header, 12, 1);
    put32(header, 16, 2);
    const std::vector<uint8_t> tim = direct_tim(cube.texture_w, 16, [&](int32_t x, int32_t y) {
        // Without a fixed texel a pixel carries its own byte offset, counted for a picture 16
        // wide: pixel (0, 1) is at 20 + 32 = 52 and becomes 0x7C34. Since 0 selects this pattern,
        // a texel of 0 cannot be asked for.
        return cube.texel ? cube.texel : (uint16_t)(0x7C00 | ((20 + 2 * (y * 16 + x)) & 0x3FF));
    });
    std::vector<std::vector<uint8_t>> entries = {header, mesh, keys, entries_file(lists), tim};
    // Entries 1 to 4 are taken, so the header moves only to a number beyond them. With header_at =
    // 6 there are 7 entries: number 0 and number 5 are empty and number 6 is the header.
    if (cube.header_at > 4) {
        entries.resize((size_t)cube.header_at + 1);
        entries.back() = header;
        entries[0] = {};
    }
    return entries_file(entries);
}

// The order changes where the scripts lie, not their numbers: script order[k] is written as the
// k-th one while its offset goes into table word order[k]. A given order must name each script
// once, or a table word is left 0.
std::vector<uint8_t> script_set_file(const std::vector<std::vector<int16_t>>& scripts, const std::vector<size_t>& order,
                                     const std::vector<int16_t>& next_entry) {
    std::vector<uint8_t> set(4 * scripts.size());
    for (size_t k = 0; k < scripts.size(); k++) {
        size_t n = order.empty() ? k : order[k];
        // Offsets count from the start of the set, not of the file, so the set can be placed
        // behind the file's own table unchanged.
        uint32_t offset = (uint32_t)set.size();
        memcpy(set.data() + 4 * n, &offset, 4);
        for (int16_t w : scripts[n]) {
            set.push_back((uint8_t)w);
            set.push_back((uint8_t)((uint16_t)w >> 8));
        }
    }
    // The file's own table has one word for the set alone and a second one when another entry
    // follows it.
    uint32_t table = next_entry.empty() ? 4 : 8;
    std::vector<uint8_t> file(table);
    put32(file, 0, (int32_t)table); // the file's entry 0
    file.insert(file.end(), set.begin(), set.end());
    if (!next_entry.empty()) {
        put32(file, 4, (int32_t)file.size());
        for (int16_t w : next_entry) {
            file.push_back((uint8_t)w);
            file.push_back((uint8_t)((uint16_t)w >> 8));
        }
    }
    return file;
}

std::vector<uint8_t> sprite_animation_file(const std::vector<std::vector<int16_t>>& tracks,
                                           const std::vector<uint8_t>& bank) {
    // One table word more than there are tracks; the last stays zero. Without tracks the block is
    // just that one zero word.
    std::vector<uint8_t> block(4 * (tracks.size() + 1));
    for (size_t j = 0; j < tracks.size(); j++) {
        put32(block, 4 * j, (int32_t)block.size());
        for (int16_t w : tracks[j]) {
            block.push_back((uint8_t)w);
            block.push_back((uint8_t)((uint16_t)w >> 8));
        }
    }
    if (bank.empty()) return entry_file({block});
    return entry_file({block, bank});
}

// Gives the file a place in the disc tables and a loaded slot in the cache, with a buffer from the
// game's own heap, so the heap must be running. It does not look for a slot that already holds the
// same file; the old one has to be cleared first, as battle_menu_files does.
void battle_file_serve(int32_t file, const std::vector<uint8_t>& bytes) {
    uint32_t sectors = (uint32_t)(bytes.size() + CDLOAD_SECTOR_BYTES - 1) / CDLOAD_SECTOR_BYTES;
    // An empty file still takes one sector, so the buffer has a size and the slot something to
    // point at.
    if (sectors == 0) sectors = 1;
    filetable_lba[file] = 100 + file;
    filetable_sectors[file] = (uint16_t)sectors;
    auto* buffer = (uint8_t*)heap_funcs.heap_alloc_tagged(sectors * CDLOAD_SECTOR_BYTES, HEAP_TAG_FILE);
    // The assertion leaves this function, not the test. The caller goes on with the disc tables
    // set but no slot filled.
    ASSERT_NE(buffer, nullptr) << "no heap room for file " << file;
    memset(buffer, 0, sectors * CDLOAD_SECTOR_BYTES);
    if (!bytes.empty()) memcpy(buffer, bytes.data(), bytes.size());
    for (cdload_slot& slot : cdload_module.slots) {
        // A file number of 0 marks a free slot, so file 0 itself cannot be served this way.
        if (slot.file) continue;
        slot = {CDLOAD_LOADED, 0, file, 0, buffer};
        return;
    }
    FAIL() << "the file cache is full";
}

// Replaces the stats and equipped items of a creature record and leaves its other fields as they
// were.
void party_put(int32_t slot, int32_t creature, const int16_t (&stats)[19], const int16_t (&items)[6]) {
    gamestate_data.party[slot] = creature;
    vexling_record& v = gamestate_data.creatures[creature].vexling;
    memcpy(v.stats, stats, sizeof v.stats);
    memcpy(v.equipped, items, sizeof v.equipped);
}

// Sets up one party fighter against one enemy from two lists of 18 numbers. The numbers are spread
// over the creature record, the species record, the enemy file and the encounter, and both
// fighters start with full points of 100.
void duel_put(const duel_fixture& duel) {
    int16_t stats[19] = {};
    // Where the first 13 party numbers go: party[1] lands in stats[6] and party[12] in stats[18].
    // Stats 1 to 5 and 11 have no number here and stay 0.
    static const int8_t creature_stat[13] = {0, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18};
    for (int k = 0; k < 13; k++) stats[creature_stat[k]] = duel.party[k];
    party_put(0, 0, stats, duel.party_items);
    species_fixture species{(uint16_t)DUEL_PARTY_SPECIES};
    // The last five party numbers, 13 to 17, belong to the species and not to the creature.
    for (int k = 0; k < 5; k++) species.resist[k] = (uint8_t)duel.party[13 + k];
    species.byte86 = duel.party_species_byte;
    species_put(0, species);
    enemy_fixture enemy = duel.enemy_record;
    // The key and the stats replace whatever the fixture's enemy_record holds, so that the record
    // served is the one the encounter asks for.
    enemy.key = DUEL_ENEMY_KEY;
    // enemy[0] is no stat of the record: it goes to encounter_enemy_put below, and enemy[1] to
    // enemy[17] fill the 17 stats.
    for (int k = 0; k < 17; k++) enemy.stats[k] = duel.enemy[1 + k];
    battle_file_serve(463, enemy_table_file({enemy}));
    encounter_enemy_put(0, DUEL_ENEMY_KEY, duel.enemy[0], 16);
    battle.current_fighter[0] = battle.current_fighter[1] = 0;
    fighter_slot& p = battle.fighters[0];
    p = {};
    p.species = DUEL_PARTY_SPECIES;
    p.max_hp = p.hp = p.max_mp = p.mp = 100;
    // Slot 3 holds the enemy and slot 0 the party's fighter. The enemy gets no magic points, so
    // they stay 0 after the reset.
    fighter_slot& e = battle.fighters[3];
    e = {};
    e.species = DUEL_ENEMY_KEY;
    e.max_hp = e.hp = 100;
}

// Equal numbers on both sides, so a test can change one and see its effect alone. The party's five
// resistances start at 0; the enemy's 18 numbers are all 10.
duel_fixture duel_even() {
    duel_fixture d;
    for (int k = 0; k < 18; k++) {
        d.party[k] = k < 13 ? 10 : 0;
        d.enemy[k] = 10;
    }
    return d;
}

namespace {

// A battle text file: its base file id (the language is added) and the letter its entries
// begin with.
struct battle_text {
    int32_t base;
    char letter;
};
const battle_text caption_texts[] = {{127, 'M'}, {78, 'S'}, {162, 'K'}, {106, 'I'}}; // what a caption reads
const battle_text menu_texts[] = {{99, 'D'}, {155, 'T'}};                            // what only the menus read

// An entry reads as its file's letter and its own number, such as K12, so a text on the screen
// shows which file and entry it came from. Base 127 in language 1 is file 128.
std::pair<int32_t, std::vector<uint8_t>> battle_text_file(const battle_text& text, int32_t language) {
    std::vector<std::string> entries;
    for (int32_t n = 0; n < CAPTION_TEXT_ENTRIES; n++) entries.push_back(text.letter + std::to_string(n));
    return {text.base + language, string_table(entries)};
}

} // namespace

// Returns the files without serving them, which lets battle_run_files put them on a disc.
std::vector<std::pair<int32_t, std::vector<uint8_t>>> battle_text_files(int32_t language) {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> files;
    for (const battle_text& text : caption_texts) files.push_back(battle_text_file(text, language));
    for (const battle_text& text : menu_texts) files.push_back(battle_text_file(text, language));
    return files;
}

// All the frames show the same 8 x 8 part. Their ids matter more than their looks, since a frame
// can only be found if its id is in the bank.
std::vector<uint8_t> battle_menu_sprite_file() {
    const sprite_part part = {0, 0, 8, 8, 0, 0, 0};
    std::vector<sprite_frame> frames;
    for (uint8_t id : {2, 31, 32, 34, 36, 39, 40, 41, 43, 47, 48, 49}) frames.push_back({id, 0, -1, {{0, 0, 0}}});
    return entry_file({sprite_bank_build({part}, frames)});
}

void battle_caption_files() {
    for (const battle_text& text : caption_texts) {
        // The file number depends on records_language, so the language must be set before this
        // runs.
        const auto [file, bytes] = battle_text_file(text, records_language);
        battle_file_serve(file, bytes);
    }
    battle_file_serve(646, entry_file({window_bank_build()}));
    const sprite_part part = {0, 0, 8, 8, 0, 0, 0};
    // A bank with frame 49 alone. battle_menu_sprite_file holds the same frame among others.
    battle_file_serve(1109, entry_file({sprite_bank_build({part}, {{49, 0, -1, {{0, 0, 0}}}})}));
    wfightmn_screen_build();
}

void battle_menu_files() {
    battle_caption_files();
    for (const battle_text& text : menu_texts) {
        const auto [file, bytes] = battle_text_file(text, records_language);
        battle_file_serve(file, bytes);
    }
    // The caption's bank of file 1109 gives way to the menus' fuller one.
    for (cdload_slot& slot : cdload_module.slots) {
        if (slot.file != 1109) continue;
        // The buffer goes back to the heap before the slot is cleared, as the slot holds the
        // pointer to it. The cleared slot can then be taken by battle_file_serve.
        heap_funcs.heap_free(slot.buffer);
        slot = {};
    }
    battle_file_serve(1109, battle_menu_sprite_file());
}

void battle_menu_party_put() {
    enum : uint32_t { BASE_TECHNIQUE = 40, JOINT_TECHNIQUE = 42, PARTNER = 61 };
    // Static, like the list below, because the records keep pointers to both after this function
    // has returned.
    static const uint8_t usable_in_battle[4] = {0x02};
    static uint16_t owned[] = {20, 0};
    // The first three are the species of the party's members; 401 is also the id of the skill that
    // the first member gets below.
    const uint16_t ids[] = {383, 384, 385, 401};
    for (uint32_t r = 0; r < 4; r++) {
        uint8_t* record = records_species[r];
        record[SPECIES_ID] = (uint8_t)ids[r];
        record[SPECIES_ID + 1] = (uint8_t)(ids[r] >> 8);
        record[SPECIES_NAME_TEXT] = (uint8_t)(10 + r);
        // The count is raised to cover these four records but not lowered, so species put in
        // earlier stay within it.
        if (records_species_count < r + 1) records_species_count = r + 1;
    }
    records_species[0][BASE_TECHNIQUE] = 7;
    records_species[0][BASE_TECHNIQUE + 1] = 0;
    records_species[0][PARTNER] = 12;
    records_species[0][JOINT_TECHNIQUE] = 50;
    records_species[0][JOINT_TECHNIQUE + 1] = 0;
    // Both techniques cost 10, and the fighters below get 30 magic points, enough for either.
    for (int32_t t : {7, 50}) {
        technique_fixture tech;
        tech.mp_cost = 10;
        technique_put(t, tech);
    }
    const char* names[] = {"Ash", "Bree", "Cole"};
    for (int32_t k = 0; k < 3; k++) {
        gamestate_data.party[k] = k;
        vexling_record& v = gamestate_data.creatures[k].vexling;
        strcpy(v.name, names[k]);
        memset(v.skills, 0, sizeof v.skills);
        // -1 marks an unused place among the set skills.
        for (int16_t& id : v.set_skills) id = -1;
        fighter_slot& f = *battle_slot(BATTLE_SIDE_PARTY, k);
        f.species = (int16_t)ids[k];
        f.max_hp = f.hp = 100;
        f.max_mp = f.mp = 30;
    }
    vexling_record& ash = gamestate_data.creatures[0].vexling;
    ash.skills[0].id = 401;
    ash.set_skills[0] = 401;
    battle.current_fighter[0] = 0;
    // Three of item 20, whose record is the one at index 19: item numbers count from 1.
    gamestate_data.bag[20] = 3;
    records_items[19].equipment = usable_in_battle;
    records_item_count = RECORDS_ITEMS;
    records_categories[1] = owned;
}

// Runs one pass of the tasks with exactly the given input and time. Unlike battle_run_frames it
// ends no frame and swaps no buffers, so what was drawn can still be examined afterwards.
task_object* battle_menu_frame(task_object* root, uint16_t pressed, uint16_t repeat, int32_t ticks) {
    gfx_module.clock += ticks;
    gfx_module.frame_ticks = ticks;
    pad_controller& pad = pad_state.controllers[0];
    pad.pressed = pressed;
    pad.repeat = repeat;
    pad.held = (uint16_t)(pressed | repeat);
    // The layer may not exist yet, hence the test. Clearing it drops the previous pass's drawing,
    // which would otherwise stay linked.
    gfx_layer* layer = gfx_module.gfx_find_layer(4101);
    if (layer) layer->clear_ot(layer);
    // Packets start again at the head of the drawing buffer, so repeated calls do not run on
    // through it.
    gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
    return heap_objects.task_run(root);
}

// The caption's work area is read as an array of pointers, and window picks one of them. The count
// must not exceed the window's texts. A text without data comes back as an empty string, so
// positions in the result match those in the window.
std::vector<std::string> battle_caption_texts(const task_object* caption, int32_t window, size_t count) {
    const auto* w = (const message_window*)((task_object**)caption->work)[window];
    std::vector<std::string> out;
    for (size_t n = 0; n < count; n++) {
        const message_text& t = w->texts[n];
        out.push_back(t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string());
    }
    return out;
}

// Plays whole frames, from the tasks to the loader, and returns the root that the last pass gave.
// A null root means the tasks ended, and the loop stops early.
task_object* battle_run_frames(task_object* root, int32_t frames, const std::vector<uint16_t>& pad_words) {
    gfx_module.gfx_install_vsync_callback(); // a frame ends on the vsync that shows it
    for (int32_t frame = 0; frame < frames && root; frame++) {
        // One word per frame, with the last one kept for the remaining frames. To let go of a
        // button at the end, the list must finish with 0.
        uint16_t word = pad_words.empty() ? 0 : pad_words[std::min<size_t>((size_t)frame, pad_words.size() - 1)];
        pad_controller& pad = pad_state.controllers[0];
        uint16_t previous = pad.held;
        pad.held = word;
        // Just the buttons that were up a frame ago: holding 0x4000 for two frames presses it in
        // the first alone. A second press needs a frame without the button in between.
        pad.pressed = (uint16_t)(word & ~previous);
        pad.repeat = pad.pressed;
        root = heap_objects.task_run(root);
        gfx_module.gfx_end_frame((int32_t)PTR_TO_S32(root));
        pad_random.pad_random_next();
        // File loads move on once per frame, after the tasks have asked for them.
        cdload_module.cdload_service();
    }
    vsync_reset();
    return root;
}

// Returns a reference into the task's work area, so a test can both read and replace the task held
// there. The number is not checked.
task_object*& place(task_object* task, int32_t n) { return ((task_object**)task->work)[n]; }

// Looks through the whole array and gives the first match in array order, or null when no entry
// has the code. The pointer leads into the queue itself and shows later changes.
const battle_action* queued(int32_t code) {
    for (const battle_action& e : battle_queue.entries)
        if (e.code == code) return &e;
    return nullptr;
}

int32_t queued_count(int32_t code) {
    int32_t n = 0;
    for (const battle_action& e : battle_queue.entries) n += e.code == code;
    return n;
}

// The text that battle_text_file gives entry n of the caption file with letter M.
std::string entry(int32_t n) { return "M" + std::to_string(n); }

// Digits as the game's text codes, where 0 is code 4: 12 becomes the bytes 5 and 6.
std::string num(int32_t value) {
    std::string s = std::to_string(value);
    for (char& c : s) c = (char)(c - '0' + 4);
    return s;
}

// A task that does nothing itself, with room in its work area for the given number of child tasks.
task_object* battle_idle_task(int32_t places) {
    return task_create([](task_object*, void*) {}, (int32_t)sizeof(task_object), places * (int32_t)TASK_PLACE_SIZE);
}

// A cube whose texels share one colour, drawn unlit, so a screen pixel inside it has a known
// value. The colour must not be 0, which battle_cube_model_file takes as a request for its
// pattern.
std::vector<uint8_t> battle_run_flat_model_file(uint16_t colour, int16_t half) {
    cube_fixture cube;
    cube.half = half;
    cube.textured = true;
    cube.texel = colour;
    cube.stream = battle_cube_flat_stream();
    // The default cube's first sequence is repeated 20 times, so that any sequence number below 20
    // plays the same thing.
    cube.sequences.assign(RUN_MODEL_SEQUENCES, cube.sequences[0]);
    return battle_cube_model_file(cube);
}

namespace {

std::vector<uint8_t> arena_record(int32_t model_file, const uint8_t (&background)[3]) {
    std::vector<uint8_t> arena(ARENA_BYTES);
    // A reference holds the file number in its high half and the entry in its low half. File 2302
    // gives 0x08FE0000 for the header, entry 0, and 0x08FE0003 below for the sequences, entry 3.
    put32(arena, 0, model_file << 16);
    put32(arena, 4, model_file << 16 | 3);
    // -1 stands for no ambient sound.
    put32(arena, 8, -1);
    std::copy_n(background, 3, arena.begin() + ARENA_BACKGROUND);
    return arena;
}

} // namespace

// Uses the same seed and index as the colour battle_run_files gives the model, so the expected and
// the drawn colour cannot drift apart.
std::array<int, 3> battle_run_rgb(battle_run_model model) { return flat_sheet_rgb(SCENE_SEED, model); }

std::array<int, 3> battle_run_background_rgb(int32_t arena) {
    const uint8_t(&c)[3] = arena_backgrounds[arena == BATTLE_RUN_DEFEAT_ARENA ? 1 : 0];
    std::array<int, 3> rgb;
    for (size_t k = 0; k < 3; k++) {
        // 0x60 is 96: 96 >> 3 = 12, and 12 << 3 | 12 >> 2 = 99, the value to expect on the screen
        // instead of 96.
        const int five = c[k] >> 3; // the clear colour's 5 bits, widened again
        rgb[k] = five << 3 | five >> 2;
    }
    return rgb;
}

// Gives the view points in scene coordinates, for the fighters file and the tests alike. Numbers
// without a view give all zeros, and battle_run_fighters_file does not write those.
battle_run_view battle_run_party_view(int32_t n) {
    enum : int16_t { PROJECTION = 256 };
    switch (n) {
    case BATTLE_RUN_STANDARD_VIEW: return {3000, -1500, -16000, PROJECTION}; // behind the party, right and above
    case BATTLE_RUN_PORTRAIT_VIEW:
    case BATTLE_RUN_PORTRAIT_VIEW + 1: return {0, 0, -BATTLE_RUN_FIGHTER_Z - 5700, PROJECTION};
    case BATTLE_RUN_ENTRANCE_VIEW: return {0, 0, -BATTLE_RUN_FIGHTER_Z - 4000, PROJECTION};
    case BATTLE_RUN_DEFEAT_VIEW: return {0, -1000, -14000, PROJECTION};
    default: return {};
    }
}

// Arena 1 and arena 23 the cubes of the files, no ambient sound (the others empty).
std::vector<uint8_t> battle_run_arena_file(int32_t model_file, int32_t defeat_model_file) {
    // The table must reach up to the defeat arena, whose number is its place in it.
    std::vector<std::vector<uint8_t>> arenas(BATTLE_RUN_DEFEAT_ARENA + 1);
    arenas[1] = arena_record(model_file, arena_backgrounds[0]);
    // Without a model of its own (0) the defeat arena uses the first arena's, and just the
    // background tells the two apart.
    arenas[BATTLE_RUN_DEFEAT_ARENA] =
        arena_record(defeat_model_file ? defeat_model_file : model_file, arena_backgrounds[1]);
    return arena_table_file(arenas);
}

// The fighters play the scripts of RUN_SCRIPT_FILE and stand RUN_SIDE_DISTANCE + their records'
// distance from the centre; the party's records hold the views.
std::vector<uint8_t> battle_run_fighters_file(int32_t party_model_file, int32_t enemy_model_file,
                                              int32_t second_model_file) {
    std::vector<uint8_t> file = fighter_data_file(RUN_BASE,
                                                  {{BATTLE_RUN_PARTY_SPECIES, 0, 0},
                                                   {BATTLE_RUN_ENEMY_KEY, 1, 0},
                                                   {BATTLE_RUN_PARTY_SPECIES + 1, 2, 0}},
                                                  3, 0);
    // In the order of the index above: first party species, enemy, second party species. A second
    // model of 0 falls back to the first party model.
    const int32_t models[3] = {party_model_file, enemy_model_file,
                               second_model_file ? second_model_file : party_model_file};
    for (uint32_t n = 0; n < 3; n++) {
        const uint32_t record = fighter_data_record_offset(file, false, n);
        put32(file, record, models[n] << 16);
        put32(file, record + RUN_RECORD_SEQUENCES, models[n] << 16 | 3);
        // The low half is 0 because the script set is entry 0 of its file.
        put32(file, record + RUN_RECORD_SCRIPTS, RUN_SCRIPT_FILE << 16);
        // The record holds a difference, since the side's distance of 5120 is added to it; it may
        // be negative.
        put16(file, record + RUN_RECORD_DISTANCE, (int32_t)BATTLE_RUN_FIGHTER_Z - (int32_t)RUN_SIDE_DISTANCE);
        // The reference includes the file's base, so taking RUN_BASE away gives the place in these
        // bytes. The marker byte that fighter_data_file put there is replaced.
        file[le32(file.data() + record + RUN_RECORD_BLOCK) - RUN_BASE] = RUN_NO_TEXTURE_ANIMATION;
        // The enemy must skip the views: its call word at 68 shares its place with the view point
        // of party view 7, as 26 + 6 * 7 = 68.
        if (n == 1) {
            put16(file, record + RUN_RECORD_HEIGHT, BATTLE_RUN_ENEMY_HEIGHT);
            // Party views are called for by numbers from 1, hence the + 1.
            put16(file, record + RUN_RECORD_CALLS, BATTLE_RUN_STANDARD_VIEW + 1);
            continue;
        }
        const int32_t written[] = {BATTLE_RUN_STANDARD_VIEW, BATTLE_RUN_PORTRAIT_VIEW, BATTLE_RUN_PORTRAIT_VIEW + 1,
                                   BATTLE_RUN_ENTRANCE_VIEW, BATTLE_RUN_DEFEAT_VIEW};
        for (int32_t v : written) {
            const battle_run_view view = battle_run_party_view(v);
            // y and z are kept negated.
            const int32_t point[3] = {view.x, -view.y, -view.z};
            for (uint32_t k = 0; k < 3; k++) {
                put16(file, record + RUN_RECORD_VIEW_POINT + 6 * (uint32_t)v + 2 * k, point[k]);
                // Lowering the negated z moves the reference point forward in the scene: the
                // standard view's -16000 is stored as 16000 and its reference point as 15000, with
                // x and y unchanged.
                const int32_t reference = point[k] - (k == 2 ? RUN_LOOK_AHEAD : 0);
                put16(file, record + RUN_RECORD_REFERENCE + 6 * (uint32_t)v + 2 * k, reference);
            }
            put16(file, record + RUN_RECORD_PROJECTION + 2 * (uint32_t)v, view.projection);
        }
    }
    return file;
}

std::vector<uint8_t> battle_marker_picture() {
    const int32_t width = (BATTLE_MARKER_FRAMES + 1) * BATTLE_MARKER_SIDE; // the frames and the blank
    return direct_tim(width, BATTLE_MARKER_SIDE, [](int32_t x, int32_t) {
        // The column's piece is x / BATTLE_MARKER_SIDE, so the blank is piece
        // BATTLE_MARKER_FRAMES. battle_marker_rgb takes the same numbers.
        return flat_sheet_colour(MARKER_SEED, (size_t)(x / BATTLE_MARKER_SIDE), 0);
    });
}

std::array<int, 3> battle_marker_rgb(int32_t piece) { return flat_sheet_rgb(MARKER_SEED, (size_t)piece); }

namespace {

// The attack: the camera on the standard view at once (command 5), forward (model command 2,
// sub-command 8, the own side) over 20 time units, a wait, the other side's reaction (command 1)
// and a wait, home (sub-command 7) over 20 and a wait; the hit reaction: a hop (sub-command 5,
// motion kind 1), waited for by the end; every other script a wait of 5 (command 11).
std::vector<std::vector<int16_t>> battle_run_scripts() {
    std::vector<std::vector<int16_t>> scripts(RUN_SCRIPTS, {11, 5, 0});
    // Read in groups: 5 0 0 0, then 2 8 0 20, 11 80, 1 0, 11 20, 2 7 0 20, 11 25 and the closing
    // 0. The waits of 80, 20 and 25 add up to 125 time units.
    scripts[0] = {5, 0, 0, 0, 2, 8, 0, 20, 11, 80, 1, 0, 11, 20, 2, 7, 0, 20, 11, 25, 0};
    scripts[2] = {2, 5, 0, 1, 0};
    return scripts;
}

} // namespace

// Collects what a scripted battle reads from the disc. The three overlays are fetched by
// game_disc_numbered_file and the rest is built here. The parts refer to each other by file
// number, so a number changed in one place must change in the records that name it.
std::vector<game_disc_file> battle_run_files(int32_t language) {
    std::vector<game_disc_file> files;
    for (int32_t overlay : {359, 520, 465}) files.push_back(game_disc_numbered_file(overlay, 1));
    files.push_back({459, battle_run_arena_file(RUN_ARENA_MODEL_FILE, RUN_DEFEAT_ARENA_MODEL_FILE)});
    files.push_back({460, battle_run_fighters_file(RUN_PARTY_MODEL_FILE, RUN_ENEMY_MODEL_FILE, RUN_SECOND_MODEL_FILE)});
    enemy_fixture enemy{(int16_t)BATTLE_RUN_ENEMY_KEY};
    enemy.item = BATTLE_RUN_DROP_ITEM;
    enemy.drop_chance = 1023;
    enemy.technique = BATTLE_RUN_ENEMY_TECHNIQUE;
    enemy.actions[0].kind = 1; // a plain attack, always (condition 0)
    // All the enemy's stats are 10, as in duel_even.
    for (int16_t& s : enemy.stats) s = 10;
    files.push_back({463, enemy_table_file({enemy})});
    const std::pair<int32_t, battle_run_model> models[] = {
        {RUN_ARENA_MODEL_FILE, BATTLE_RUN_ARENA_MODEL}, {RUN_DEFEAT_ARENA_MODEL_FILE, BATTLE_RUN_DEFEAT_ARENA_MODEL},
        {RUN_PARTY_MODEL_FILE, BATTLE_RUN_PARTY_MODEL}, {RUN_SECOND_MODEL_FILE, BATTLE_RUN_SECOND_MODEL},
        {RUN_ENEMY_MODEL_FILE, BATTLE_RUN_ENEMY_MODEL}};
    for (const auto& [file, model] : models) {
        const bool arena = model == BATTLE_RUN_ARENA_MODEL || model == BATTLE_RUN_DEFEAT_ARENA_MODEL;
        // The model's enum value is its index on the flat sheet, the same one battle_run_rgb looks
        // up.
        files.push_back({file, battle_run_flat_model_file(flat_sheet_colour(SCENE_SEED, model, 0),
                                                          arena ? BATTLE_RUN_ARENA_HALF : BATTLE_RUN_FIGHTER_HALF)});
    }
    files.push_back({BATTLE_RUN_EFFECT_FILE, battle_cube_model_file({})});
    files.push_back({RUN_SCRIPT_FILE, script_set_file(battle_run_scripts())});
    // An animation file without tracks or a bank: a single entry of four zero bytes.
    files.push_back({BATTLE_RUN_SPRITE_FILE, sprite_animation_file({})});
    const std::vector<uint8_t> sheet = tim_build({2, false, 4, 4, 0, 7});
    // The marker picture has to be entry 0 and the plain sheet entry 1; the files in the next line
    // carry the sheet alone.
    files.push_back({1110, entry_file({battle_marker_picture(), sheet})});
    for (int32_t file : {1950, 1966, 2017, 2019}) files.push_back({file, entry_file({sheet})});
    files.push_back({646, entry_file({window_bank_build()})});
    // The fuller bank goes in from the start, since it also holds frame 49, the one
    // battle_caption_files gives its own.
    files.push_back({1109, battle_menu_sprite_file()});
    for (auto& [file, bytes] : battle_text_files(language)) files.push_back({file, bytes});
    return files;
}
