/* The game's entry: the modules' start-up, then the endless loop of scenes, each a root task
   run once a frame until its stage ends. */
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "memcard.h"
#include "message.h"
#include "pad.h"
#include "sound.h"
#include "stage.h"

void game_main(void);

void game_main(void) {
    struct task_object *root;
    heap_funcs.heap_init();
    gfx_module.gfx_reset();
    gfx_module.gfx_install_vsync_callback();
    pad_state.pad_init(0, 18);
    sound_module.sound_init();
    message_module.message_init();
    memcard_funcs.memcard_init();
    gamestate_data.funcs.gamestate_new_game();
    for (;;) {
        root = overlay_create_root();
        while (root) {
            root = heap_objects.task_run(root);
            gfx_module.gfx_end_frame(1);
            pad_state.pad_read();
            pad_random.pad_random_next();
            cdload_module.cdload_service();
            sound_module.sound_service();
        }
        gfx_module.gfx_reset();
        heap_objects.heap_objects_clear();
        heap_funcs.heap_free_tag(2);
        gamestate_data.funcs.gamestate_apply_pending_map();
    }
}
