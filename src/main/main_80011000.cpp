// The game's entry: the console libraries and the game's modules brought up in the game's
// order, then the endless frame loop that restarts the scene whenever the root task ended.
#include "src/main/game_main.h"

#include "runtime/cd/cd_drive.h"
#include "runtime/core/arena.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libcd.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vram_images.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/main/stage.h"
#include "src/main/task.h"

GAME_BSS(main) task_object* game_root_task;

namespace {

enum : uint32_t {
    BOOT_PICTURE_TIM = STAGE_TIER2_SLOT + 4, // the header follows the TIM's ID word
    BOOT_PICTURE_BYTES = 320 * 480 * 2,
};

// The boot picture fills the fixed rectangle, whatever size its TIM gives; its pixels must
// lie in the arena (the TIM's own palette length places them).
void show_boot_picture() {
    gs_image image;
    GsGetTimInfo((const uint32_t*)S32_TO_PTR(BOOT_PICTURE_TIM), &image);
    VSync(0);
    if (!port_arena_contains(image.pixel, BOOT_PICTURE_BYTES))
        port_fatal("game: the boot picture's pixels at %p are outside the arena", (void*)image.pixel);
    const vram_rect picture{0, 0, 320, 480};
    LoadImage(&picture, image.pixel);
    DrawSync(0);
    VSync(0);
    SetDispMask(1);
}

} // namespace

void game_main() {
    SetVideoMode(records_60hz ? 0 : 1);
    ResetCallback();
    VSync(0);
    SetDispMask(0);
    ResetGraph(0);
    gfx_module.gfx_reset();
    gfx_module.gfx_install_vsync_callback();
    const vram_rect screens{0, 0, 640, 511};
    ClearImage(&screens, 0, 0, 0);
    DrawSync(0);
    GsInitGraph(320, 240, 1, 1, 0);
    GsInit3D();
    SsInit();
    InitGeom();
    gfx_module.gfx_init_display(320, 640, 1, 0);
    PutDispEnv(&gfx_module.display[0]);
    VSync(0);
    show_boot_picture();

    CdInit();
    CdSetDebug(0);
    SetGraphDebug(0);
    const uint8_t double_speed = 0x80;
    while (!CdControl(CD_CMD_SETMODE, &double_speed, nullptr)) port_wait();
    VSync(3);
    CdControlB(CD_CMD_PAUSE, nullptr, nullptr);

    heap_funcs.heap_init();
    sound_module.sound_init();
    pad_random.pad_random_seed(0);
    memcard_funcs.memcard_init();
    pad_state.pad_init(0, 18);
    gamestate_data.funcs.gamestate_new_game();
    message_module.message_init();

    for (;;) {
        game_run_tasks();
        game_end_pass();
    }
}

void game_run_tasks() {
    if (!game_root_task) {
        gfx_module.gfx_free_buffers();
        gfx_module.gfx_reset();
        heap_objects.heap_objects_clear();
        heap_funcs.heap_free_tag(HEAP_TAG_SCENE);
        gamestate_data.funcs.gamestate_apply_pending_map();
        game_root_task = overlay_create_root();
    }
    game_root_task = heap_objects.task_run(game_root_task);
}

void game_end_pass() {
    gfx_module.gfx_end_frame((int32_t)PTR_TO_S32(game_root_task));
    pad_state.pad_read();
    pad_random.pad_random_next();
    cdload_module.cdload_service();
    sound_module.sound_service();
}
