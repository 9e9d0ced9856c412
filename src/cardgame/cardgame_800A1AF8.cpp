// The card battle's turn step, once a frame: the command step walks the match through its
// command states with an action between every two, the resolution step runs the script of the
// card on top of the play stack, and the battle menu suspends the running action.
#include "src/cardgame/cardgame_800A1AF8.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800954F8.h"
#include "src/cardgame/cardgame_80083E34.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_8009DEC4.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : int32_t { COMMAND_STATES = 11, COMMAND_NEXT = 10 };
enum : uint32_t { SOUND_CURSOR = 0x8004513E, SOUND_CANCEL = 0x800450BD, SOUND_CARD = 0x8004603C };
enum : int32_t {
    ACTION_GROW = 93,
    ACTION_REMOVE = 76,
    ACTION_TOTALS = 90,
    ACTION_VIEW_HAND = 155,
    ACTION_VIEW_RECORDS = 168,
    ACTION_VIEW_DISCARD = 156,
    MENU_ROWS = 5,
    MENU_RESUME_ROW = 3,
    QUIT_QUESTION = 44,
    PRESENT_POPUP = 2,
};

struct command_row {
    uint8_t action, next;
};
// For each command state that has just ended: the action to run and the state that follows.
GAME_DATA(cardgame) command_row card_command_table[COMMAND_NEXT] = {
    {0, 0}, {166, 2}, {160, 3}, {161, 4}, {162, 5}, {163, 6}, {164, 7}, {165, 8}, {160, 3}, {160, 3},
};

int8_t stack_depth(const card_battle_state* state) { return state->choice.depth; }

int32_t top_card(card_battle_state* state) {
    const card_stack_entry* top = card_top_entry(state);
    return top ? card_slot_index(state, top->slot) : -1;
}

void enter_command(card_battle_state* state, card_screen* screen, int32_t next) {
    switch (next) {
    case 1:
    case 2: cardgame_800A1B2C(state, screen); break;
    case 3:
    case 4:
    case 6: state->command_substep = 0; break;
    case 5:
    case 7: cardgame_800A0548(state, screen); break;
    case 8: cardgame_800A0F4C(state, screen); break;
    case 9: card_next_bout(state, screen); break;
    default: break;
    }
}

// Appends a resolved card to its side's discard list.
void discard_top(card_battle_state* state, const card_stack_entry& top) {
    card_battle_player& p = state->players[top.side & 1];
    if (p.discard_count < 0 || p.discard_count >= CARD_DECK_CARDS) return;
    p.discard[p.discard_count++] = top.slot;
}

// Brings the panels in unless they are, then presents the top card.
void to_presentation(card_battle_state* state, const card_screen* screen) {
    auto& rs = state->resolve;
    if (screen->panels[0].done == 0) {
        rs.step = 4;
        return;
    }
    rs.step_counter = 0;
    rs.two_entries = 0;
    rs.step = 5;
}

void save_menu_copy(card_battle_state* state, const card_screen* screen) {
    state->menu.saved_current = state->current_action;
    state->menu.saved_next = state->next_action;
    state->menu.saved_work = state->work;
    state->menu.saved_banner = screen->banner;
}

void restore_menu_copy(card_battle_state* state, card_screen* screen) {
    state->current_action = state->menu.saved_current;
    state->next_action = state->menu.saved_next;
    state->work = state->menu.saved_work;
    screen->banner = state->menu.saved_banner;
}

} // namespace

void cardgame_800A1AF8(card_battle_state* state, card_screen*) {
    const command_row& row = card_command_table[state->previous_command < COMMAND_NEXT ? state->previous_command : 0];
    state->action_status = CARD_STATUS_ACTION;
    state->next_action = row.action;
    state->next_command = row.next;
}

void cardgame_800A1B2C(card_battle_state* state, card_screen*) {
    state->command_substep = 0;
    state->command_counter = 0;
}

int32_t card_command_step(card_battle_state* state, card_screen* screen) {
    if (state->next_command != 0) {
        enter_command(state, screen, state->next_command);
        state->previous_command = state->current_command;
        state->current_command = state->next_command;
        state->next_command = 0;
    }
    switch (state->current_command) {
    case 1:
        if (state->command_substep == 0) {
            screen->fade_state = CARD_FADE_IN;
            state->command_substep = 1;
        }
        if (screen->fade_state == CARD_FADE_FULL) state->next_command = COMMAND_NEXT;
        return 0;
    case 2:
        if (card_command_menu(state, screen)) state->next_command = COMMAND_NEXT;
        return 0;
    case 3:
        if (cardgame_8009F8C0(state, screen)) state->next_command = COMMAND_NEXT;
        return 0;
    case 4: {
        int32_t r = cardgame_8009F910(state, screen);
        if (r < 0) return 1;
        if (r > 0) state->next_command = COMMAND_NEXT;
        return 0;
    }
    case 5:
    case 7:
        if (card_choose(state, screen)) state->next_command = COMMAND_NEXT;
        return 0;
    case 6:
        if (card_set_step(state, screen)) state->next_command = COMMAND_NEXT;
        return 0;
    case 8: {
        int32_t r = card_battle_step(state, screen);
        if (r == 1) state->next_command = 9;
        return r == 2;
    }
    case 9: state->next_command = COMMAND_NEXT; return 0;
    case COMMAND_NEXT: cardgame_800A1AF8(state, screen); return 0;
    default: return 0;
    }
}

void cardgame_800A1DB8(card_battle_state* state, card_screen* screen) {
    state->dim_request = CARD_DIM_CLEAR;
    state->view_request = CARD_VIEW_SHOW;
    screen->card_screen_panels_in(screen);
}

int32_t card_present_top(card_battle_state* state, card_screen* screen) {
    auto& rs = state->resolve;
    const card_stack_entry* top = card_top_entry(state);
    int32_t depth = stack_depth(state);
    rs.step_timer += card_ticks();
    switch (rs.step_counter) {
    case 0: {
        int32_t side = top ? top->side : 0;
        int32_t y = main_screen_pos == 0 ? (side == 0 ? 191 : 29) : (side == 0 ? 203 : 17);
        screen->card_screen_show_popup(screen, PRESENT_POPUP, 1, top_card(state) + 1, 130, y);
        rs.step_counter = 1;
        rs.step_timer = 0;
        return 0;
    }
    case 1:
        if (rs.step_timer > 19 && pad_action_held(CARD_PAD_CONFIRM)) rs.step_timer = 35;
        if (rs.step_timer > 34) {
            screen->card_screen_hide_popup(screen, PRESENT_POPUP);
            screen->card_screen_zoom_card(screen, depth + 11, 8, 0x1400, 0x1400);
            screen->card_screen_hide_badge(screen, depth - 1);
            sound_module.sound_play(SOUND_CARD);
            rs.step_counter = 2;
            rs.step_timer = 0;
        }
        return 0;
    case 2:
        if (rs.step_timer >= 8) {
            screen->card_screen_glow_card(screen, depth + 11);
            rs.step_counter = 3;
            rs.step_timer = 0;
        }
        return 0;
    case 3:
        if (rs.step_timer >= 15) {
            screen->card_screen_zoom_card(screen, depth + 11, 4, 0, 0);
            sound_module.sound_play(SOUND_CARD);
            rs.step_counter = 5;
            rs.step_timer = 0;
        }
        return 0;
    default: return rs.step_timer > 14;
    }
}

int32_t card_resolve_step(card_battle_state* state, card_screen* screen) {
    auto& rs = state->resolve;
    switch (rs.step) {
    case 1: card_start_action(state, ACTION_REMOVE); rs.step = 2; return 0;
    case 2: card_start_action(state, ACTION_TOTALS); rs.step = 3; return 0;
    case 3: to_presentation(state, screen); return 0;
    case 4:
        if (rs.step_counter == 0) {
            cardgame_800A1DB8(state, screen);
            rs.step_counter++;
        }
        if (screen->panels[0].done == CARD_PANEL_ENTERED && state->view_state == 0) {
            rs.step_counter = 0;
            rs.two_entries = 0;
            rs.step = 5;
        }
        return 0;
    case 5:
        if (card_present_top(state, screen) == 1) {
            rs.step = 6;
            rs.step_counter = 0;
            rs.step_timer = 0;
        }
        return 0;
    case 6: {
        int32_t card = top_card(state);
        if (card_fail_test(state, screen, card_table_field(card, CARD_FIELD_FAIL_TEST, 0))) {
            screen->card_screen_show_banner(screen, card_table_field(card, CARD_FIELD_FAIL_MESSAGE, 0), 0, 1, 1);
            rs.step = 8;
        } else {
            rs.script_position = 0;
            rs.step = 7;
        }
        return 0;
    }
    case 7: {
        int32_t code = card_table_field(top_card(state), CARD_FIELD_SCRIPT, rs.script_position);
        if (code != 0) {
            card_start_action(state, code);
            rs.script_position++;
            return 0;
        }
        int8_t depth = stack_depth(state);
        if (depth > 1 && depth <= CARD_STACK_ENTRIES) state->stack[depth - 2].link = 0;
        // The resolved card's marker (icon A, B or C by its level) leaves the record sprites.
        if (depth >= 1 && depth <= CARD_STACK_ENTRIES)
            for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) screen->cards[place].icons[depth - 1] = 0;
        rs.step = 10;
        return 0;
    }
    case 8: {
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_banner(screen);
            rs.step = 9;
        }
        return 0;
    }
    case 9:
        if (screen->banner.state == 0) rs.step = 12;
        return 0;
    case 10: card_start_action(state, ACTION_TOTALS); rs.step = 11; return 0;
    case 11: rs.step = 12; return 0;
    case 12: {
        const card_stack_entry* top = card_top_entry(state);
        if (top && top_card(state) != CARD_NOT_DISCARDED) discard_top(state, *top);
        state->choice.depth = (int8_t)(state->choice.depth - (rs.two_entries ? 2 : 1));
        if (state->choice.depth < 0) state->choice.depth = 0;
        rs.step = 13;
        rs.step_counter = 0;
        return 0;
    }
    case 13: card_show_counters(state, screen); rs.step = 14; return 0;
    case 14:
        if (card_grow_values(state, screen)) {
            card_start_action(state, ACTION_GROW);
            rs.step = 15;
            return 0;
        }
        return 1;
    case 15: card_start_action(state, ACTION_REMOVE); rs.step = 16; return 0;
    case 16: card_start_action(state, ACTION_TOTALS); rs.step = 17; return 0;
    case 17: return 1;
    default: // step 0, and any step past the last
        if (card_grow_values(state, screen)) {
            card_start_action(state, ACTION_GROW);
            rs.step = 1;
            return 0;
        }
        to_presentation(state, screen);
        return 0;
    }
}

int32_t card_battle_menu(card_battle_state* state, card_screen* screen) {
    auto& m = state->menu;
    switch (m.step) {
    case 0:
    case 1:
        save_menu_copy(state, screen);
        m.row = 0;
        screen->card_screen_show_title(screen, m.row);
        m.step = 2;
        return 0;
    case 2:
        if (screen->title.state == CARD_RECORD_OPEN) m.step = 3;
        return 0;
    case 3:
        if (pad_action_moved(CARD_PAD_UP)) {
            m.row = m.row == 0 ? MENU_ROWS - 1 : m.row - 1;
            sound_module.sound_play(SOUND_CURSOR);
        } else if (pad_action_moved(CARD_PAD_DOWN)) {
            m.row = m.row == MENU_ROWS - 1 ? 0 : m.row + 1;
            sound_module.sound_play(SOUND_CURSOR);
        }
        if (pad_action_pressed(CARD_PAD_CONFIRM)) {
            screen->card_screen_confirm_title(screen);
            m.step = 4;
        } else if (pad_action_pressed(CARD_PAD_CANCEL)) {
            sound_module.sound_play(SOUND_CANCEL);
            screen->card_screen_hide_title(screen);
            m.row = MENU_RESUME_ROW;
            m.step = 4;
        }
        screen->card_screen_set_title_row(screen, m.row);
        return 0;
    case 4:
        if (screen->title.state != CARD_RECORD_IDLE) return 0;
        switch (m.row) {
        case 0: m.step = 5; break;
        case 1: m.step = 6; break;
        case 2: m.step = 7; break;
        case 3: m.step = 15; break;
        default:
            screen->card_screen_show_banner(screen, QUIT_QUESTION, 1, 0, 1);
            m.step = 8;
            break;
        }
        return 0;
    case 5: card_start_action(state, ACTION_VIEW_HAND); m.step = 11; return 0;
    case 6: card_start_action(state, ACTION_VIEW_RECORDS); m.step = 12; return 0;
    case 7: card_start_action(state, ACTION_VIEW_DISCARD); m.step = 13; return 0;
    case 8:
        if (screen->banner.state == CARD_RECORD_OPEN) m.step = 9;
        return 0;
    case 9:
        if (pad_action_moved(CARD_PAD_UP) && screen->banner.row != 0) {
            screen->card_screen_set_banner_row(screen, 0);
            sound_module.sound_play(SOUND_CURSOR);
        } else if (pad_action_moved(CARD_PAD_DOWN) && screen->banner.row != 1) {
            screen->card_screen_set_banner_row(screen, 1);
            sound_module.sound_play(SOUND_CURSOR);
        }
        if (pad_action_pressed(CARD_PAD_CONFIRM)) {
            screen->card_screen_confirm_banner(screen);
            m.step = 10;
        } else if (pad_action_pressed(CARD_PAD_CANCEL)) {
            sound_module.sound_play(SOUND_CANCEL);
            screen->card_screen_set_banner_row(screen, 1);
            screen->card_screen_confirm_banner(screen);
            m.step = 10;
        }
        return 0;
    case 10:
        if (screen->banner.state != 0) return 0;
        if (screen->banner.row == 0) return 2;
        m.step = 14;
        return 0;
    case 11:
    case 12:
    case 13:
    case 14:
        screen->card_screen_show_title(screen, m.row);
        m.step = 2;
        return 0;
    case 15:
        restore_menu_copy(state, screen);
        m.step = 0;
        return 1;
    default: return 0;
    }
}

int32_t card_turn_step(card_battle_state* state, card_screen* screen) {
    cardgame_8009E62C(state, screen);
    card_view_step(state, screen);
    cardgame_8009E560(state, screen);
    switch (state->action_status) {
    case CARD_STATUS_COMMAND: return card_command_step(state, screen) != 0;
    case CARD_STATUS_ACTION: card_run_action(state, screen); return 0;
    case CARD_STATUS_RESOLVE:
        if (card_resolve_step(state, screen)) state->action_status = CARD_STATUS_COMMAND;
        return 0;
    case CARD_STATUS_MENU: {
        int32_t r = card_battle_menu(state, screen);
        if (r == 1) state->action_status = CARD_STATUS_ACTION;
        return r == 2;
    }
    default: return 0;
    }
}
