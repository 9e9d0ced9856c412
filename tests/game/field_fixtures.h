// The test base of the field: the game at start-up with FIELDSTG as the stage, the functions of
// an overlay swapped for a test's own, the field main task already running, and the actors and
// events a test names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/overlay.h"
#include "support/game_disc.h"

struct task_object;
struct field_actor;
struct field_main;

// The game as at start-up with FIELDSTG loaded as the current tier-1 overlay.
void field_power_on();

// The overlay named name resolves the rows (sorted, ended by a none function) until the
// object goes; then its own table is back.
class overlay_rows {
public:
    overlay_rows(const char* name, const host_fn* rows);
    ~overlay_rows();
    overlay_rows(const overlay_rows&) = delete;
    overlay_rows& operator=(const overlay_rows&) = delete;

private:
    overlay_desc* desc_;
    const host_fn* functions_;
    uint64_t count_;
};

// The value as a number window shows it: the game's digits are the codes 4 to 13.
std::string digits(int32_t value);

// An idle task with places for a test's children.
task_object* field_owner_new(int32_t places);
// The field main task in its running state with nothing open (game mode as given).
field_main* field_main_running(int32_t game_mode);
// A standing actor of that kind and id at the pixel position, in the owner's place.
field_actor* field_actor_put(task_object* owner, int32_t place, int32_t kind, int32_t id, int32_t x = 0,
                             int32_t y = 0);

struct map_piece;
struct map_object;

// A map-data entry of width x height 128-pixel blocks (at most MAP_DATA_BUILD_BLOCKS) whose
// attribute at (x, y) is pixels[y * width * 128 + x], packed into the five-level tree (equal
// 8 x 8 cells shared).
enum : int32_t { MAP_DATA_BUILD_BLOCKS = 64 };
std::vector<uint8_t> map_data_entry_build(int32_t width, int32_t height, const std::vector<uint8_t>& pixels);
// A map piece table: the pieces, then the end record (margin 0).
std::vector<uint8_t> map_pieces_build(const std::vector<map_piece>& pieces);
// A map object table: the records, then the end record (kind 0, no flags).
std::vector<uint8_t> map_objects_build(const std::vector<map_object>& objects);

// A rectangle of a map block's depth list: where in the block, where in its image, its size.
struct field_tile_rect_fixture {
    int16_t x, y, u, v, w, h;
};
// A block of a tiles file: an empty one has table offset 0 and no sectors of its own; count
// words of -1 take the list's length.
struct field_tile_block_fixture {
    bool empty = false;
    std::vector<uint8_t> image; // the block's TIM
    std::vector<field_tile_rect_fixture> depths[3];
    int32_t counts[3] = {-1, -1, -1};
};
// A block's unpacked bytes: the TIM's offset, the three depth lists, the TIM.
std::vector<uint8_t> field_tile_block_bytes(const field_tile_block_fixture& block);
// A tiles file: sector 0 the header (columns, 0, rows, block bytes, then per block of the list
// its byte offset, while the table fits the sector), block n "RLEN"-packed at sector
// 1 + n x block_bytes / 2048.
std::vector<uint8_t> field_tiles_file(int32_t columns, int32_t rows, int32_t block_bytes,
                                      const std::vector<field_tile_block_fixture>& blocks);

// A tiles file of columns x rows empty blocks.
std::vector<uint8_t> field_empty_tiles_file(int32_t columns, int32_t rows);
// A tiles file of columns x rows blocks, block n all of one flat colour: red from its column
// within a group of 8, green from the group; the colour as a screenshot shows it.
std::vector<uint8_t> field_coloured_tiles_file(int32_t columns, int32_t rows);
std::vector<int> field_block_rgb(int32_t n);

// The files the map loader reads on every map, so a run's map opens: the system images (file
// 352, images at entries 2 and 3) and the field's texts of the language (176 + 2).
std::vector<game_disc_file> field_loader_files();

// What the field menu and the inn read, served as loaded files: the window graphics (file 646,
// entry 0: 8 x 8 frames of ids FIELD_SCREEN_SPRITES) and the text files of the language with
// FIELD_SCREEN_TEXT_ENTRIES entries each: entry n of the menu's texts (176) reads "F<n>", of
// the save option's (120) "G<n>", of the inn's (92) "N<n>".
enum : int32_t { FIELD_SCREEN_TEXT_ENTRIES = 25 };
extern const uint8_t FIELD_SCREEN_SPRITES[10];
void field_screen_files_serve();

struct gfx_layer;
struct message_window;

// The field's drawing made anew: drawing buffers of buffer_bytes and the map layer
// (FIELD_LAYER_MAP, ordering-table class 4) over the screen; the layer.
gfx_layer* field_map_layer_new(int32_t buffer_bytes = 0x6400);

// A test of a field screen (the menu, the inn) that runs as the test's own task tree on the map
// layer, as the field opens them: the game powered on, the drawing made anew, the screens'
// files served (field_screen_files_serve), their sounds recorded, port 0's pad reset.
class FieldScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame with port 0's pad word.
    void frame(uint16_t word = 0);
    // A new press of the buttons, then their release (no frame after the screen has ended).
    void press(uint16_t word);
    // The screen's message window in its place, and the text of its record.
    message_window* window(int32_t place);
    std::string text(int32_t place, int32_t record = 0);

    task_object* root = nullptr;
};
