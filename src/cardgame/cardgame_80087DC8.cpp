// The zoom of a chosen card: up to 1.25 over 5 frames, a short hold, back to 1.0, a short hold.
#include "src/cardgame/cardgame_80087DC8.h"

#include "src/cardgame/card_screen.h"

namespace {

enum : int32_t { ZOOM_FRAMES = 5, ZOOM_UP = 5120, ZOOM_BACK = 4096, ZOOM_HOLD = 4 };

} // namespace

int32_t cardgame_80087DC8(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    switch (w.timer) {
    case 0:
    case 2: {
        int32_t v = w.timer == 0 ? ZOOM_UP : ZOOM_BACK;
        screen->card_screen_zoom_card(screen, w.cursor, ZOOM_FRAMES, v, v);
        w.words[0] = 0;
        w.timer++;
        return 0;
    }
    case 1:
    case 3:
        w.words[0] += card_ticks();
        if (w.words[0] <= ZOOM_HOLD) return 0;
        if (w.timer == 3) return 1;
        w.timer++;
        return 0;
    default: return 1;
    }
}
