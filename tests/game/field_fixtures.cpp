// The field test base: FIELDSTG as the stage, overlay function tables swapped per test, the
// field main task running and actors standing where a test puts them.
#include "game/field_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "game/battle_fixtures.h"
#include "game/sound_recorder.h"
#include "runtime/core/arena.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace {

enum : int32_t { FIELD_OVERLAY_FILE = 358 };

void idle(task_object*, void*) {}

} // namespace

// Sets the starting state for the field fixtures and also serves as their teardown, so what a test
// changed does not carry over into the next one. The game is powered on before the overlay is
// loaded, because FIELDSTG has to be the stage of the freshly started game.
void field_power_on() {
    overlay_snapshot();
    game_power_on();
    overlay_load(1, FIELD_OVERLAY_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
}

// Keeps the pointer to the rows and does not copy them, so they must outlive this object. An
// unknown name adds a test failure but does not stop the test; desc_ then stays null and the
// destructor has nothing to put back.
overlay_rows::overlay_rows(const char* name, const host_fn* rows) : desc_(overlay_named(name)) {
    if (!desc_) {
        ADD_FAILURE() << "no overlay " << name;
        return;
    }
    functions_ = desc_->functions;
    count_ = desc_->function_count;
    // The closing none row ends the count and is not part of it: three rows and the end row give a
    // count of 3. Without that end row the loop would run on past the array.
    uint64_t n = 0;
    while (rows[n].function) n++;
    desc_->functions = rows;
    desc_->function_count = n;
}

// Puts back the table that was found at construction. Two objects on the same overlay must
// therefore go in the reverse order of their making, which nested scopes give by themselves.
overlay_rows::~overlay_rows() {
    if (!desc_) return;
    desc_->functions = functions_;
    desc_->function_count = count_;
}

// Works on the decimal text, character by character: 27 becomes the two bytes 6 and 11. It is
// meant for values from zero up, as a minus sign is no digit.
std::string digits(int32_t value) {
    std::string out;
    for (char c : std::to_string(value)) out += (char)(c - '0' + 4);
    return out;
}

// The owner's own function does nothing, so whatever a test observes comes from the children it
// puts in the places.
task_object* field_owner_new(int32_t places) {
    return task_create(idle, sizeof(task_object), places * (int32_t)TASK_PLACE_SIZE);
}

// The mode is stored before field_start so that the start already finds it. State 1 is then set by
// hand, which spares a test the frames of the opening.
field_main* field_main_running(int32_t game_mode) {
    gamestate_data.game_mode = game_mode;
    field_main* main = field_start();
    main->task.set_state(&main->task, 1);
    return main;
}

// The position is kept twice, in 1/256 pixels and in whole pixels, and both are written so that
// readers of either form agree: x = 40 gives 10240 and 40. A test that moves the actor later must
// keep the two in step in the same way.
field_actor* field_actor_put(task_object* owner, int32_t place, int32_t kind, int32_t id, int32_t x, int32_t y) {
    field_actor* a = field_player_new(kind, id, 0, nullptr);
    a->x = x * 256;
    a->y = y * 256;
    a->pixel_x = x;
    a->pixel_y = y;
    a->task.set_state(&a->task, 1);
    field_place(owner, place) = &a->task;
    return a;
}

// Walks the blocks row by row and halves each one four times, from 128 pixels down to cells of 8.
// For (72, 40) in block 0 the quarters are 1 (x bit 64), 2 (y bit 32), 0, and 3 (both 8 bits),
// then row 0, column 0 of the cell. With 64 blocks the S1 numbers end at 255, and there are at
// most 16,384 cells, which fit 16 bits.
std::vector<uint8_t> map_data_entry_build(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
    // Level-1 nodes are numbered in bytes, four per block.
    if (width * height > MAP_DATA_BUILD_BLOCKS) {
        ADD_FAILURE() << "a map-data fixture holds at most " << MAP_DATA_BUILD_BLOCKS << " blocks, not "
                      << width * height;
        return {};
    }
    const int32_t stride = width * 128;
    std::vector<uint8_t> s0 = {(uint8_t)width, (uint8_t)height}, s1, s5;
    std::vector<uint8_t> s2, s3, s4;
    std::map<std::vector<uint8_t>, int32_t> cells;
    int32_t n1 = 0, n2 = 0, n3 = 0;
    // Each node's four quarters in the order top-left, top-right, bottom-left, bottom-right.
    const int32_t qx[4] = {0, 1, 0, 1}, qy[4] = {0, 0, 1, 1};
    for (int32_t by = 0; by < height; by++) {
        for (int32_t bx = 0; bx < width; bx++) {
            s0.push_back((uint8_t)(by * width + bx));
            for (int32_t a = 0; a < 4; a++) {
                s1.push_back((uint8_t)n1++);
                for (int32_t b = 0; b < 4; b++) {
                    put_u16(s2, n2++);
                    for (int32_t c = 0; c < 4; c++) {
                        put_u16(s3, n3++);
                        for (int32_t d = 0; d < 4; d++) {
                            int32_t x0 = bx * 128 + qx[a] * 64 + qx[b] * 32 + qx[c] * 16 + qx[d] * 8;
                            int32_t y0 = by * 128 + qy[a] * 64 + qy[b] * 32 + qy[c] * 16 + qy[d] * 8;
                            std::vector<uint8_t> cell;
                            for (int32_t y = 0; y < 8; y++)
                                for (int32_t x = 0; x < 8; x++) cell.push_back(pixels[(y0 + y) * stride + x0 + x]);
                            // A new cell takes the count of cells so far as its number and adds
                            // its 64 bytes to S5 in the same step, so cell n starts at byte 64 * n
                            // of S5. An equal cell met later only repeats the number.
                            auto found = cells.find(cell);
                            if (found == cells.end()) {
                                found = cells.emplace(cell, (int32_t)cells.size()).first;
                                s5.insert(s5.end(), cell.begin(), cell.end());
                            }
                            put_u16(s4, found->second);
                        }
                    }
                }
            }
        }
    }
    std::vector<uint8_t> out(24);
    size_t s = 0;
    for (const std::vector<uint8_t>* section : {&s0, &s1, &s2, &s3, &s4, &s5}) {
        while (out.size() % 4) out.push_back(0);
        // The offset is taken after the padding, so each section starts on a word. A 1 x 1 map has
        // S0 at 24, S1 at 28, S2 at 32, S3 at 64, S4 at 192 and S5 at 704.
        set_u32(out, 4 * s++, (uint32_t)out.size());
        out.insert(out.end(), section->begin(), section->end());
    }
    return out;
}

std::vector<uint8_t> map_pieces_build(const std::vector<map_piece>& pieces) {
    // One record more than asked for, left all zero, is the end record. With no pieces the table
    // is that record alone, and the copy is skipped because an empty vector's data may be null.
    std::vector<uint8_t> out((pieces.size() + 1) * sizeof(map_piece));
    if (!pieces.empty()) memcpy(out.data(), pieces.data(), pieces.size() * sizeof(map_piece));
    return out;
}

std::vector<uint8_t> map_objects_build(const std::vector<map_object>& objects) {
    std::vector<uint8_t> out((objects.size() + 1) * sizeof(map_object));
    if (!objects.empty()) memcpy(out.data(), objects.data(), objects.size() * sizeof(map_object));
    map_object end{};
    // The end record needs 0xFFFF in both flags, so unlike the piece table's end it cannot be left
    // as zero bytes.
    end.flag_a = end.flag_b = 0xFFFF;
    memcpy(out.data() + objects.size() * sizeof(map_object), &end, sizeof end);
    return out;
}

std::vector<uint8_t> field_tile_block_bytes(const field_tile_block_fixture& block) {
    std::vector<uint8_t> lists;
    for (int d = 0; d < 3; d++) {
        // A count given by the test is written as it stands while the rectangles still follow in
        // full, so a test can make the count and the list disagree.
        put_u32(lists, (uint32_t)(block.counts[d] >= 0 ? block.counts[d] : (int32_t)block.depths[d].size()));
        for (const field_tile_rect_fixture& r : block.depths[d])
            for (int16_t v : {r.x, r.y, r.u, r.v, r.w, r.h}) put_u16(lists, (uint16_t)v);
    }
    std::vector<uint8_t> b;
    // Counted from the block's start, with these 4 bytes included: three empty lists are 12 bytes
    // of counts and put the image at 16, and each rectangle moves it on by 12.
    put_u32(b, 4 + (uint32_t)lists.size());
    b.insert(b.end(), lists.begin(), lists.end());
    b.insert(b.end(), block.image.begin(), block.image.end());
    return b;
}

std::vector<uint8_t> field_tiles_file(int32_t columns, int32_t rows, int32_t block_bytes,
                                      const std::vector<field_tile_block_fixture>& blocks) {
    std::vector<uint8_t> file;
    for (int32_t v : {columns, 0, rows, block_bytes}) put_u32(file, (uint32_t)v);
    const size_t sector = 2048, block_sectors = (size_t)block_bytes / sector;
    // The 16 header bytes leave room for 508 offsets in the sector. Blocks after those still get
    // their data but no offset. With 3 sectors a block, blocks 0, 1 and 2 are at bytes 2048, 8192
    // and 14336.
    for (size_t n = 0; n < blocks.size() && file.size() < sector; n++)
        put_u32(file, blocks[n].empty ? 0 : (uint32_t)((1 + n * block_sectors) * sector));
    file.resize(sector);
    for (size_t n = 0; n < blocks.size(); n++) {
        if (blocks[n].empty) continue;
        std::vector<uint8_t> packed = rlen_pack(field_tile_block_bytes(blocks[n]));
        EXPECT_LE(packed.size(), (size_t)block_bytes) << "block " << n << " does not fit its sectors";
        // The resize fills the gap up to the block's own sector with zeros. It would also cut the
        // tail off a previous block that was too long, which is why the size is checked first.
        file.resize((1 + n * block_sectors) * sector);
        file.insert(file.end(), packed.begin(), packed.end());
    }
    // Room is kept for empty blocks at the end too: four empty blocks of 2048 bytes still give a
    // file of 5 sectors.
    file.resize(std::max((file.size() + sector - 1) / sector, 1 + blocks.size() * block_sectors) * sector);
    return file;
}

std::vector<uint8_t> field_empty_tiles_file(int32_t columns, int32_t rows) {
    field_tile_block_fixture empty;
    empty.empty = true;
    return field_tiles_file(columns, rows, 2048, std::vector<field_tile_block_fixture>((size_t)(columns * rows), empty));
}

namespace {
// Five bits a channel, red lowest. Block 9 is column 1 of group 1: red 6, green 8, blue 16. Green
// reaches 26 in group 4 and would no longer fit in group 5, so the colours hold for blocks 0 to
// 39.
uint16_t block_colour(int32_t n) { return (uint16_t)((n % 8 * 4 + 2) | (n / 8 * 6 + 2) << 5 | 16 << 10); }
} // namespace

std::vector<uint8_t> field_coloured_tiles_file(int32_t columns, int32_t rows) {
    std::vector<field_tile_block_fixture> blocks;
    for (int32_t n = 0; n < columns * rows; n++) {
        // An 8-bit image of 128 x 32 pixels, every pixel palette entry 1, drawn four times down
        // the block.
        field_tile_block_fixture b;
        b.image = tim_build({1, true, 64, 32, 256, 1});
        // The palette starts after the 8-byte file header and a 12-byte block header; its 256
        // colours take 512 bytes, and another 12-byte header comes before the pixels, at byte 544.
        // Entry 1 is the two bytes at palette + 2, low byte first.
        const size_t palette = 8 + 12, pixels = palette + 512 + 12;
        std::fill(b.image.begin() + palette, b.image.begin() + pixels - 12, 0);
        b.image[palette + 2] = (uint8_t)block_colour(n);
        b.image[palette + 3] = (uint8_t)(block_colour(n) >> 8);
        std::fill(b.image.begin() + pixels, b.image.end(), 1);
        for (int16_t y = 0; y < 128; y += 32) b.depths[0].push_back({0, y, 0, 0, 128, 32});
        blocks.push_back(b);
    }
    return field_tiles_file(columns, rows, 3 * 2048, blocks);
}

std::vector<int> field_block_rgb(int32_t n) {
    const uint16_t c = block_colour(n);
    // Widens 5 bits to 8 by repeating the top bits below, so 0 stays 0 and 31 becomes 255. Block 9
    // gives {49, 66, 132}.
    auto shown = [](int v) { return v << 3 | v >> 2; };
    return {shown(c & 31), shown(c >> 5 & 31), shown(c >> 10 & 31)};
}

std::vector<game_disc_file> field_loader_files() {
    // One small image serves as both entry 2 and entry 3; the entries before them are single
    // filler bytes that only keep the numbering.
    const tim_spec image = {0, true, 4, 4, 16, 1};
    return {{352, entry_file({{0}, {0}, tim_build(image), tim_build(image)})}, {178, entry_file({{0}})}};
}

const uint8_t FIELD_SCREEN_SPRITES[10] = {21, 23, 24, 26, 27, 28, 65, 66, 67, 68};

void field_screen_files_serve() {
    const std::pair<int32_t, char> texts[] = {{176, 'F'}, {120, 'G'}, {92, 'N'}};
    for (const auto& [base, letter] : texts) {
        std::vector<std::string> entries;
        for (int32_t n = 0; n < FIELD_SCREEN_TEXT_ENTRIES; n++) entries.push_back(letter + std::to_string(n));
        battle_file_serve(base + records_language, string_table(entries));
    }
    std::vector<sprite_frame> frames;
    // The ten frames share the bank's single part, so they differ in id alone.
    for (uint8_t id : FIELD_SCREEN_SPRITES) frames.push_back({id, 0, -1, {{0, 0, 0}}});
    battle_file_serve(646, entry_file({sprite_bank_build({{0, 0, 8, 8, 0, 0, 0}}, frames)}));
}

gfx_layer* field_map_layer_new(int32_t buffer_bytes) {
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(buffer_bytes);
    const vram_rect screen = {0, 0, 320, 240};
    return gfx_module.gfx_add_layer(&screen, 4, FIELD_LAYER_MAP);
}

void FieldScreenTest::SetUp() {
    field_power_on();
    field_map_layer_new(0x8000);
    field_screen_files_serve();
    sound_recorder_install();
    pad_state.pad_reset_map(0);
}

void FieldScreenTest::TearDown() { field_power_on(); }

// The root is replaced by what the run returns, which is null once the screen has ended. That is
// why press looks at it before the release frame, and why window and text may only be used while
// the screen lives.
void FieldScreenTest::frame(uint16_t word) { root = battle_run_frames(root, 1, {word}); }

void FieldScreenTest::press(uint16_t word) {
    frame(word);
    if (root) frame(0);
}

message_window* FieldScreenTest::window(int32_t place) { return (message_window*)((task_object**)root->work)[place]; }

std::string FieldScreenTest::text(int32_t place, int32_t record) {
    const message_text& t = window(place)->texts[record];
    return t.data ? std::string((const char*)t.data, (size_t)t.length) : std::string();
}
