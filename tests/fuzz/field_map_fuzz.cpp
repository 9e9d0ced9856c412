// The field's map data and map tiles as the field reads them: a map-data entry (its sections
// and attribute tree) read at points across and around the map through the walk slot, and a
// tiles file (header, block table and packed blocks) read from a synthetic disc by the tiles
// task while the camera pans over it. Input: the map-data entry's length (4 bytes), the entry,
// the tiles file.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "port/game/patches.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/core/arena.h"
#include "runtime/psyq/vsync.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "support/field_tables.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"

namespace {

enum : int32_t {
    MAP_FILE = 700,
    TILES_FILE = 600,
    FRAMES = 120,
    SHEET_PAGE_X = 512,
    SHEET_PAGE_Y = 256,
    SHEET_U = 8,
    SHEET_V = 16,
    SHEET_PALETTE_Y = 480,
};

void read_attributes(const std::vector<uint8_t>& entry) {
    battle_file_serve(MAP_FILE, entry_file({{0}, entry}));
    field_map_data[0] = MAP_FILE << 16 | 1;
    gamestate_data.walk_slot = 0;
    for (int32_t y = -64; y < 4096; y += 97)
        for (int32_t x = -64; x < 4096; x += 89) {
            const int32_t point[2] = {x, y};
            field_map_funcs.field_load_map_data(gamestate_data.walk_slot, point);
        }
}

void run_tiles(const std::vector<uint8_t>& tiles) {
    game_disc_insert(game_disc_build({{TILES_FILE, tiles}}));
    vsync_set_post_hook([] { cd_tick(); });
    gfx_module.gfx_reset();
    gfx_module.gfx_install_vsync_callback(); // a frame ends on the game's vsync
    gfx_module.gfx_create_buffers(0x6400);
    const vram_rect screen = {0, 0, 320, 240};
    gfx_layer* layer = gfx_module.gfx_add_layer(&screen, 4, FIELD_LAYER_MAP);
    static int16_t sheets[16];
    const int16_t curtain[8] = {SHEET_PAGE_X, SHEET_PAGE_Y, 0, 0, SHEET_U, SHEET_V, 0, SHEET_PALETTE_Y};
    memcpy(sheets + 8, curtain, sizeof curtain);
    field_stage_info.sprite_sheets = (uint8_t*)sheets;
    task_object* task = field_tiles_new(TILES_FILE);
    for (int32_t n = 0; n < FRAMES && task; n++) {
        layer->set_pos(layer, (n * 37 % 2048) << 8, (n * 23 % 1024) << 8);
        task = heap_objects.task_run(task);
        gfx_module.gfx_end_frame((int32_t)PTR_TO_S32(task));
        cdload_module.cdload_service();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_allow_refusals();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t entry_bytes = 0;
    if (size >= 4) memcpy(&entry_bytes, data, 4);
    const size_t after = size >= 4 ? size - 4 : 0;
    const size_t n = entry_bytes < after ? entry_bytes : after;
    const std::vector<uint8_t> entry(data + (size - after), data + (size - after) + n);
    const std::vector<uint8_t> tiles(data + (size - after) + n, data + size);

    field_power_on();
    field_tables_take(field_tables_synthetic());
    patches.port_field_wide = 0;
    fuzz_refusable([&] {
        read_attributes(entry);
        run_tiles(tiles);
    });
    vsync_reset();
    vsync_set_post_hook(nullptr);
    game_disc_eject();
    return 0;
}
