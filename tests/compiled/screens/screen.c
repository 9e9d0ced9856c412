/* The scene's display and the pad's actions. */
#include "screen.h"

#include "gfx.h"
#include "pad.h"

/* Resets the graphics module, then creates buffers, display and one full-screen layer in that
   order; also tests an action's bit. */
void screen_display(int32_t buffers, int32_t n, int32_t key) {
    static const int16_t whole[4] = {0, 0, 320, 240};
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(buffers);
    gfx_module.gfx_init_display(320, 240, 0, 0);
    gfx_module.gfx_add_layer(whole, n, key);
}

/* Returns the masked bit itself, not 1. */
int32_t screen_action(uint16_t buttons, int32_t action) { return buttons & pad_state.pad_action_bit(0, action); }
