// The question of whether to use a card (action 152): a yes/no banner whose default answer says
// whether side 0 holds a usable card, with its layout switched by the shoulder buttons and the
// battle menu reachable in between.
#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80085F38.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

// LAYOUT_SWITCH is an XOR mask that flips the layout between 0 and 2. OPEN_AFTER is compared with
// a sum of card_ticks, not with a number of calls.
enum : int32_t { MODE_ANSWERS = 2, MODE_NO_ONLY = 3, OPEN_AFTER = 36, LAYOUT_SWITCH = 2 };
// These values serve both as the stored answer and as the banner row, so the two must keep the
// same numbering.
enum : int32_t { ANSWER_USE = 0, ANSWER_PASS = 1 };
enum : uint32_t { SOUND_CURSOR = 0x8004513E };
enum : uint8_t {
    STEP_WAIT,
    STEP_OPENING,
    STEP_ASKING,
    STEP_TO_MENU,
    STEP_FROM_MENU,
    STEP_PANELS_BACK,
    STEP_RELAYOUT,
    STEP_ANSWERED,
    STEP_DONE,
    STEP_PANELS_LEAVING,
};

// The question's message and banner layout (0 or 2), kept for the match.
GAME_BSS(cardgame) int32_t card_question_message;
GAME_BSS(cardgame) int32_t card_question_layout;

bool screen_idle(const card_battle_state* state, const card_screen* screen) {
    return state->view_state == 0 && !(screen->busy_flags & CARD_BUSY_ANIMATING);
}
// Used after card_screen_panels_out to wait until panel 0 is away and the view is at rest, before
// the menu takes over or the answer is returned.
bool panels_gone(const card_battle_state* state, const card_screen* screen) {
    return screen->panels[0].done == 0 && state->view_state == 0;
}

void open_banner(card_battle_state* state, card_screen* screen) {
    const card_action_work& w = state->work;
    screen->card_screen_show_banner(screen, card_question_message, w.mode, w.selection_result, card_question_layout);
}

// Turns the stored answer into the action's result, 1 to use and 2 to pass. Neither is 0, because
// card_ask_step returns 0 while the question is still running.
int32_t answer(const card_battle_state* state) { return state->work.selection_result != ANSWER_USE ? 2 : 1; }

// One input is handled per call, in the order of the tests, so confirm wins over cancel when both
// are pressed. Each branch that closes the banner also changes the step, and the next step waits
// for the banner to become idle.
void ask_input(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    if (pad_action_pressed(CARD_PAD_CONFIRM)) {
        screen->card_screen_confirm_banner(screen);
        w.step = STEP_ANSWERED;
    } else if (pad_action_pressed(CARD_PAD_CANCEL)) {
        // Cancel counts as passing: the row is moved there before the banner is confirmed, so the
        // banner and the stored answer agree.
        w.selection_result = ANSWER_PASS;
        screen->card_screen_set_banner_row(screen, ANSWER_PASS);
        screen->card_screen_confirm_banner(screen);
        w.step = STEP_ANSWERED;
    } else if (w.mode == MODE_ANSWERS && (pad_action_pressed(CARD_PAD_UP) || pad_action_pressed(CARD_PAD_DOWN))) {
        // Without a usable card the mode blocks the cursor, so the answer stays at pass.
        w.selection_result ^= 1;
        sound_module.sound_play(SOUND_CURSOR);
        screen->card_screen_set_banner_row(screen, w.selection_result);
    } else if ((pad_action_pressed(CARD_PAD_SHOULDER_A) && !pad_action_held(CARD_PAD_SHOULDER_B)) ||
               (pad_action_pressed(CARD_PAD_SHOULDER_B) && !pad_action_held(CARD_PAD_SHOULDER_A))) {
        screen->card_screen_hide_banner(screen);
        w.step = STEP_RELAYOUT;
    } else if (pad_action_pressed(CARD_PAD_MENU)) {
        screen->card_screen_hide_banner(screen);
        // Marks that the panels have not been sent out yet; STEP_TO_MENU sets it to 1 so that it
        // asks for this once.
        w.words[0] = 0;
        w.step = STEP_TO_MENU;
    }
}

} // namespace

void card_ask_start(card_battle_state* state, card_screen* screen, int32_t message, int32_t) {
    card_action_work& w = state->work;
    w.step = STEP_WAIT;
    if (screen->panels[0].done == 0) screen->card_screen_panels_in(screen);
    w.timer = 0;
    card_question_message = message;
    const card_battle_player& side0 = state->players[0];
    bool usable = false;
    // Stops at the first usable card. An empty hand never enters the loop and gets the pass answer
    // alone.
    for (int32_t i = 0; i < side0.hand_count && i < CARD_HAND_SLOTS && !usable; i++)
        usable = cardgame_80085FD0(state, &side0, side0.hand[i]) != 0;
    w.selection_result = usable ? ANSWER_USE : ANSWER_PASS;
    w.mode = usable ? MODE_ANSWERS : MODE_NO_ONLY;
}

int32_t card_ask_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    switch (w.step) {
    case STEP_WAIT:
        w.timer += card_ticks();
        // The timer and the screen must both be ready, and the timer keeps growing while an
        // animation holds the question back.
        if (w.timer < OPEN_AFTER || !screen_idle(state, screen)) return 0;
        w.timer = 0;
        // With a nonzero choice depth and nothing to use, the banner is skipped and the next call
        // returns 2.
        if (state->choice.depth != 0 && w.mode == MODE_NO_ONLY) {
            w.step = STEP_DONE;
            return 0;
        }
        open_banner(state, screen);
        w.step = STEP_OPENING;
        return 0;
    case STEP_OPENING:
        if (screen->banner.state == CARD_RECORD_OPEN) w.step = STEP_ASKING;
        return 0;
    case STEP_ASKING: ask_input(state, screen); return 0;
    case STEP_TO_MENU:
        if (screen->banner.state != CARD_RECORD_IDLE) return 0;
        if (!w.words[0]) {
            screen->card_screen_panels_out(screen);
            w.words[0] = 1;
            return 0;
        }
        if (!panels_gone(state, screen)) return 0;
        // The battle menu runs on a copy of this work area and resumes it at the next step.
        w.step = STEP_FROM_MENU;
        // The step is moved on before the menu starts, so that this action resumes at
        // STEP_FROM_MENU and does not open the menu again.
        state->action_status = CARD_STATUS_MENU;
        state->menu.step = 0;
        return 0;
    case STEP_FROM_MENU:
        // The table comes back with the panels: the menu's lists took its sprites.
        cardgame_800A1DB8(state, screen);
        w.timer = 0;
        w.step = STEP_PANELS_BACK;
        return 0;
    case STEP_PANELS_BACK:
        if (screen->panels[0].done != CARD_PANEL_ENTERED || state->view_state != 0) return 0;
        open_banner(state, screen);
        w.step = STEP_OPENING;
        return 0;
    case STEP_RELAYOUT:
        if (screen->banner.state != CARD_RECORD_IDLE) return 0;
        // The banner must be idle before it reopens in the other layout. Mode and answer live in
        // the work area, so the cursor comes back on the row it left.
        card_question_layout ^= LAYOUT_SWITCH;
        open_banner(state, screen);
        w.step = STEP_OPENING;
        return 0;
    case STEP_ANSWERED:
        if (screen->banner.state != CARD_RECORD_IDLE) return 0;
        // Passing ends the question with the panels still in place, while using a card first waits
        // for them to leave.
        if (w.selection_result != ANSWER_USE) {
            w.step = STEP_DONE;
            return 0;
        }
        screen->card_screen_panels_out(screen);
        w.step = STEP_PANELS_LEAVING;
        return 0;
    case STEP_DONE: return answer(state);
    case STEP_PANELS_LEAVING: return panels_gone(state, screen) ? answer(state) : 0;
    default: return 0;
    }
}
