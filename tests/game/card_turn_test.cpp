// The card battle's turn step: the command walk, the ends of the match,
// the resolution of the play stack's top card, its presentation, the card conditions, the
// screen flash and the battle menu.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800954F8.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

class CardTurn : public CardActionTest {
protected:
    // A card of a side on the play stack's top, at depth 1.
    void top_card(int32_t card, uint8_t side = 0, int16_t slot = 0) {
        state->slot_map[slot] = (int16_t)card;
        state->stack[0] = {slot, 0, side, 9, 0};
        state->choice.depth = 1;
    }
    // Runs the resolution step from its start until it is over, noting the action codes that
    // ran; → the frames it took.
    int32_t resolve(uint16_t held = 0) {
        resolve_start();
        return resolve_from_here(held);
    }
    // The resolution step set to its start.
    void resolve_start() {
        state->resolve.step = 0;
        state->action_status = CARD_STATUS_RESOLVE;
    }
    // Runs the resolution step on from where it is until it is over; → the frames it took.
    int32_t resolve_from_here(uint16_t held = 0) {
        codes_run.clear();
        for (int32_t n = 0; n < 1500; n++) {
            frame(n % 2 ? held : 0);
            if (state->action_status == CARD_STATUS_ACTION && (codes_run.empty() || codes_run.back() != state->current_action))
                codes_run.push_back(state->current_action);
            if (state->action_status == CARD_STATUS_COMMAND) return n;
        }
        return -1;
    }
    std::vector<int32_t> codes_run;
};

TEST_F(CardTurn, TheCommandWalkPutsANoticeBetweenEveryTwoStates) {
    card_data_serve({{64, {}}, {128, {}}, {192, {}}, {256, {}}, {320, {}}}); // the match's pictures
    state->current_command = 1;
    std::vector<int32_t> walk = {1};
    int32_t last = 1;
    // In both choice phases the player, with no usable card, answers the question no by confirming,
    // and the computer passes.
    // Confirm every other frame answers the deck menu, the notices, the pick and the battle; in
    // the set phase the list of cards to put down is confirmed empty at once.
    for (int32_t n = 0; n < 3000 && walk.size() < 18; n++) {
        if (state->action_status == CARD_STATUS_ACTION && state->next_action != 0 && state->current_command == 10)
            walk.push_back(state->next_action);
        bool listing = state->action_status == CARD_STATUS_ACTION && state->current_action == 154 && state->work.step == 3;
        ASSERT_EQ(frame(n % 2 ? (listing ? PAD_SQUARE : PAD_CIRCLE) : 0), 0) << "the match does not end";
        if (state->current_command != last && state->current_command != 10) walk.push_back(state->current_command);
        last = state->current_command;
    }
    std::vector<int32_t> want = {1, 166, 2, 160, 3, 161, 4, 162, 5, 163, 6, 164, 7, 165, 8, 9, 160, 3};
    EXPECT_EQ(walk, want);
}

TEST_F(CardTurn, TheDealDecidesWhetherTheMatchGoesOn) {
    // The deal has run and left its result; the command state reads it.
    struct {
        int32_t result;
        int32_t over;        // the frame in which the turn step reports the end, -1 never
        int32_t next;        // the next command state requested
        uint8_t player_lost; // when it ends
        const char* what;
    } cases[] = {
        {0, -1, 10, 1, "both sides were dealt"},
        {1, 0, 0, 1, "side 0 could not be dealt: lost"},
        {2, 0, 0, 0, "side 1 could not be dealt: won"},
        {3, -1, 0, 1, "an unknown result keeps waiting"},
    };
    for (const auto& c : cases) {
        state->current_command = 4;
        state->next_command = 0;
        state->command_substep = 1;
        state->action_status = CARD_STATUS_COMMAND;
        state->player_lost = 1;
        state->work.selection_result = c.result;
        int32_t over = -1;
        for (int32_t n = 0; n < 1 && over < 0; n++)
            if (frame()) over = n;
        EXPECT_EQ(over, c.over) << c.what;
        if (c.over >= 0) {
            EXPECT_EQ(state->player_lost, c.player_lost) << c.what;
        } else {
            EXPECT_EQ(state->next_command, c.next) << c.what;
        }
    }
}

TEST_F(CardTurn, TheBattleEndsTheMatchWhenItAnswers2) {
    struct {
        uint8_t substep; // of the battle, which answers
        int32_t answer;
        int32_t over, next;
    } cases[] = {{26, 1, 0, 9}, {25, 2, 1, 0}, {24, 0, 0, 0}};
    for (const auto& c : cases) {
        state->current_command = 8;
        state->next_command = 0;
        state->action_status = CARD_STATUS_COMMAND;
        state->command_substep = c.substep;
        EXPECT_EQ(frame(), c.over) << c.answer;
        EXPECT_EQ(state->next_command, c.next) << c.answer;
    }
}

// Card data: 7 numbered of category 6, 8 of category 5, 9 of category 1, 10 numbered of
// category 3.
const std::vector<std::pair<int32_t, card_data_bytes>> condition_cards = {
    {7, {6, 0, 0, 16}}, {8, {5}}, {9, {1}}, {10, {3, 0, 0, 16}}};

void give(card_battle_state* s, int16_t* list, int16_t& count, int16_t slot, int32_t number) {
    s->slot_map[slot] = (int16_t)(number - 1);
    list[count++] = slot;
}

// Side 0 acts: the state in which a condition holds, or a neighbour in which it does not.
void condition_state(card_battle_state* s, int32_t condition, bool holds) {
    card_battle_player& me = s->players[0];
    card_battle_player& them = s->players[1];
    s->slot_map[0] = 36;
    s->stack[0] = {0, 0, 0, 4, 3};
    s->choice.depth = 1;
    me.deck_position = 39;
    switch (condition) {
    case 1: them.hand_count = holds ? 0 : 1; break;
    case 2: give(s, them.hand, them.hand_count, 40, holds ? 9 : 7); break;
    case 3:
        give(s, them.hand, them.hand_count, 40, 8);
        if (!holds) give(s, them.hand, them.hand_count, 41, 9);
        break;
    case 4: me.discard_count = holds ? 0 : 1; break;
    case 5: me.deck_remaining = holds ? 0 : 1; break;
    case 6: them.deck_remaining = holds ? 0 : 1; break;
    case 7:
    case 8:
        me.deck_remaining = 1;
        s->slot_map[5] = (int16_t)(((condition == 7) == holds ? 9 : 10) - 1);
        me.deck[39] = 5;
        break;
    case 9:
        s->records[1].count = 2;
        s->records[1].records[1].serial = holds ? 4 : 3;
        break;
    case 10:
        s->records[1].count = 1;
        s->records[1].records[0].slot = 41;
        s->slot_map[41] = (int16_t)((holds ? 9 : 10) - 1);
        break;
    case 11: give(s, me.hand, me.hand_count, holds ? 4 : 3, 9); break;
    default: break;
    }
}

TEST_F(CardTurn, EachCardConditionHoldsAndFails) {
    card_data_serve(condition_cards);
    for (int32_t condition = 0; condition <= 12; condition++) {
        for (bool holds : {true, false}) {
            card_battle_state* s = card_match_new();
            condition_state(s, condition, holds);
            bool want = holds && condition >= 1 && condition <= 11;
            EXPECT_EQ(card_fail_test(s, card_game_screen(s), condition), want ? 1 : 0)
                << "condition " << condition << (holds ? " holding" : " not holding");
        }
    }
}

TEST_F(CardTurn, AFailingCardShowsItsMessageAndIsDiscardedWithoutItsScript) {
    top_card(24, 0, 7); // fails when the other hand is empty, message 58
    screen->panels[0].done = CARD_PANEL_ENTERED;
    EXPECT_GT(resolve(PAD_CIRCLE), 0);
    EXPECT_EQ(screen->banner.message, 58);
    EXPECT_EQ(codes_run, std::vector<int32_t>{}) << "no code of its script ran";
    EXPECT_EQ(state->players[0].discard_count, 1);
    EXPECT_EQ(state->players[0].discard[0], 7);
    EXPECT_EQ(state->choice.depth, 0);
}

TEST_F(CardTurn, ResolvedCardsGoToTheDiscardListButCard13) {
    // Card 35 sends the discard list back into the deck before it is discarded itself; card 13
    // takes the listed discard card into the hand and goes nowhere.
    struct {
        int32_t card;
        int16_t discards, hand;
    } cases[] = {{35, 1, 0}, {13, 0, 1}};
    card_data_serve({{1, {1}}}); // the discard list's card, which card 13's script lists
    for (const auto& c : cases) {
        SetUp();
        card_data_serve({{1, {1}}});
        state->players[0].deck_position = 10;
        state->players[0].deck_remaining = 30;
        state->players[0].discard_count = 1; // neither fails
        state->players[0].discard[0] = 20;
        top_card(c.card, 0, 3);
        screen->panels[0].done = CARD_PANEL_ENTERED;
        EXPECT_GT(resolve(PAD_CIRCLE), 0) << c.card << ": the player takes the listed card";
        EXPECT_FALSE(codes_run.empty()) << c.card << "'s script ran";
        const card_battle_player& p = state->players[0];
        EXPECT_EQ(p.discard_count, c.discards) << c.card;
        if (c.discards > 0) {
            EXPECT_EQ(p.discard[c.discards - 1], 3) << c.card << " itself";
        }
        EXPECT_EQ(p.hand_count, c.hand) << c.card;
        TearDown();
    }
}

TEST_F(CardTurn, ACounterCardTakesTheCardBelowOffTheStackWithIt) {
    state->slot_map[44] = 20;
    state->stack[0] = {44, 0, 1, 3, 0};
    state->slot_map[5] = 8; // script 65
    state->stack[1] = {5, 0, 0, 9, 0};
    state->choice.depth = 2;
    screen->panels[0].done = CARD_PANEL_ENTERED;
    EXPECT_GT(resolve(), 0);
    EXPECT_EQ(state->choice.depth, 0);
    EXPECT_EQ(state->stack[0].link, 0);
}

TEST_F(CardTurn, AResolvedCardTakesItsMarkerOffTheRecordsAndLeavesTheOthers) {
    // Card 4 (a counter + 1) on every level; the record sprites 0-11 and the stack sprites 12-14
    // show all three markers when the top card resolves.
    for (int8_t depth = 1; depth <= CARD_STACK_ENTRIES; depth++) {
        SetUp();
        for (int32_t e = 0; e < depth; e++) {
            state->slot_map[e] = 4;
            state->stack[e] = {(int16_t)e, 0, (uint8_t)(e % 2), 9, 0};
        }
        state->choice.depth = depth;
        for (int32_t sprite = 0; sprite < 15; sprite++)
            for (uint8_t& icon : screen->cards[sprite].icons) icon = 1;
        screen->panels[0].done = CARD_PANEL_ENTERED;
        EXPECT_GT(resolve(), 0) << "depth " << (int)depth;
        EXPECT_EQ(state->choice.depth, depth - 1);
        for (int32_t sprite = 0; sprite < 15; sprite++) {
            for (int32_t level = 0; level < CARD_STACK_ENTRIES; level++) {
                bool cleared = sprite < CARD_RECORD_PLACES && level == depth - 1;
                EXPECT_EQ(screen->cards[sprite].icons[level], cleared ? 0 : 1)
                    << "depth " << (int)depth << ", sprite " << sprite << ", level " << level;
            }
        }
        TearDown();
    }
}

// With the panels away the resolution brings them in, and the card is presented only once they
// are: the same card takes longer to resolve than with the panels in place.
TEST_F(CardTurn, ResolvingWithThePanelsAwayBringsThemInFirst) {
    card_data_serve({{4, {}}});
    top_card(4, 0, 3); // a counter + 1
    screen->panels[0].done = CARD_PANEL_ENTERED;
    const int32_t in_place = resolve();
    ASSERT_GT(in_place, 0);
    TearDown();
    SetUp();
    card_data_serve({{4, {}}});
    top_card(4, 0, 3);
    screen->panels[0].done = 0;
    resolve_start();
    int32_t n = 0;
    for (; n < 300 && state->resolve.step < 5; n++) frame(0);
    ASSERT_EQ(state->resolve.step, 5) << "the presentation starts";
    EXPECT_EQ(screen->panels[0].done, CARD_PANEL_ENTERED) << "the panels came in first";
    EXPECT_EQ(screen->popups[2].state, CARD_RECORD_IDLE) << "no card shown while they came";
    const int32_t away = resolve_from_here();
    ASSERT_GT(away, 0);
    EXPECT_GT(n + away, in_place);
    EXPECT_EQ(state->choice.depth, 0);
    EXPECT_EQ(state->players[0].discard_count, 1);
    EXPECT_EQ(state->players[0].discard[0], 3);
}

TEST_F(CardTurn, TheFirstCardIsPresentedFor35TicksOrAbout20WithConfirmHeld) {
    struct {
        uint16_t held;
        int32_t frames;
    } cases[] = {{0, 35}, {PAD_CIRCLE, 20}};
    for (const auto& c : cases) {
        top_card(40);
        state->resolve.step_counter = 0;
        screen->popups[2].state = CARD_RECORD_IDLE;
        int32_t n = 0;
        for (; n < 100 && screen->popups[2].state != CARD_RECORD_CLOSING; n++) {
            card_pad(c.held, c.held);
            gfx_module.frame_ticks = 1;
            card_present_top(state, screen);
        }
        EXPECT_EQ(n - 1, c.frames) << "held " << c.held;
    }
}

TEST_F(CardTurn, FlashCodesFlashInTheirRowsColour) {
    struct {
        int32_t code;
        int32_t rgb[3], blend, frames;
    } cases[] = {
        {106, {128, 128, 128}, 1, 10}, {107, {0, 0, 128}, 1, 10}, {108, {0, 128, 0}, 1, 10},
        {109, {128, 0, 0}, 1, 10},     {110, {128, 128, 128}, 2, 15}, {111, {128, 128, 0}, 1, 10},
    };
    top_card(40);
    for (const auto& c : cases) {
        state->next_action = (uint8_t)c.code;
        state->action_status = CARD_STATUS_ACTION;
        frame();
        frame();
        auto* fade = (card_fade*)card_game_place(state, CARD_CHILD_FADE);
        ASSERT_NE(fade, nullptr) << c.code;
        EXPECT_EQ(fade->blend, c.blend) << c.code;
        EXPECT_EQ(fade->frames, c.frames) << c.code;
        EXPECT_EQ(fade->end_when_done, 1) << c.code;
        for (int32_t k = 0; k < 3; k++) EXPECT_EQ(fade->start[k], c.rgb[k]) << c.code;
        EXPECT_EQ(state->flash_request, 0);
    }
}

// The battle menu from an interrupted action, with its work area and the banner saved.
class CardMenu : public CardTurn {
protected:
    void open_menu() {
        state->current_action = 152;
        state->next_action = 9;
        for (size_t i = 0; i < sizeof state->work; i++) ((uint8_t*)&state->work)[i] = (uint8_t)(i * 7 + 3);
        screen->banner = {1, 14, 0, 0, 1, CARD_RECORD_IDLE, 1};
        saved_work = state->work;
        saved_banner = screen->banner;
        state->action_status = CARD_STATUS_MENU;
        state->menu.step = 0;
        state->player_lost = 1;
    }
    // Frames without a button until the screen shows what a player waits for.
    template <typename F> void until(F shown) {
        for (int32_t n = 0; n < 30 && !shown(); n++) frame();
    }
    // The menu's first frames: the title bar opens and the menu takes the pad.
    void menu_ready() {
        frame();
        until([&] { return screen->title.state == CARD_RECORD_OPEN; });
        frame();
    }
    card_action_work saved_work{};
    card_banner_record saved_banner{};
};

TEST_F(CardMenu, CancelResumesTheInterruptedActionAsItWas) {
    open_menu();
    menu_ready();
    memset(&state->work, 0xEE, sizeof state->work); // what the menu's own views leave
    state->current_action = 168;
    frame(PAD_CROSS);
    EXPECT_EQ(state->menu.row, 3);
    for (int32_t n = 0; n < 20 && state->action_status == CARD_STATUS_MENU; n++) frame();
    EXPECT_EQ(state->action_status, CARD_STATUS_ACTION);
    EXPECT_EQ(state->current_action, 152);
    EXPECT_EQ(state->next_action, 9);
    EXPECT_EQ(memcmp(&state->work, &saved_work, sizeof saved_work), 0) << "the work area byte for byte";
    EXPECT_EQ(memcmp(&screen->banner, &saved_banner, sizeof saved_banner), 0);
    EXPECT_EQ(state->resolve.script_position, 0) << "no action ran: code 9 would have moved the script";
}

TEST_F(CardMenu, QuitEndsTheMatchLost) {
    open_menu();
    menu_ready();
    frame(PAD_UP); // row 0 wraps to the quit row 4
    EXPECT_EQ(state->menu.row, 4);
    frame(PAD_CIRCLE);
    until([&] { return screen->title.state == CARD_RECORD_IDLE; });
    frame();
    EXPECT_EQ(screen->banner.message, 44);
    until([&] { return screen->banner.state == CARD_RECORD_OPEN; });
    frame();
    int32_t over = 0;
    for (int32_t n = 0; n < 20 && !over; n++) over = frame(n == 0 ? PAD_CIRCLE : 0);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(state->player_lost, 1);
}

TEST_F(CardMenu, TheQuitQuestionQuitsOnYesAndGoesBackToTheMenuOtherwise) {
    // The banner's confirmation and the title bar's opening play their own sounds.
    constexpr uint32_t cursor = 0x8004513E, cancel = 0x800450BD, confirm = 0x8004503C, opening = 0x40019;
    struct {
        std::vector<uint16_t> presses;
        bool quits;
        std::vector<uint32_t> sounds;
        const char* what;
    } cases[] = {
        {{PAD_CIRCLE}, true, {confirm}, "yes, the answer it opens with"},
        {{PAD_DOWN, PAD_CIRCLE}, false, {cursor, confirm, opening}, "no"},
        {{PAD_DOWN, PAD_DOWN, PAD_CIRCLE}, false, {cursor, confirm, opening}, "no, a second down plays nothing"},
        {{PAD_DOWN, PAD_UP, PAD_CIRCLE}, true, {cursor, cursor, confirm}, "back to yes"},
        {{PAD_CROSS}, false, {cancel, confirm, opening}, "cancel answers no"},
    };
    for (const auto& c : cases) {
        new_match();
        open_menu();
        menu_ready();
        frame(PAD_UP); // the quit row
        frame(PAD_CIRCLE);
        until([&] { return screen->banner.state == CARD_RECORD_OPEN; });
        frame();
        ASSERT_EQ(screen->banner.message, 44) << c.what;
        sound_recorder_install();
        int32_t over = 0;
        for (uint16_t button : c.presses) {
            over |= frame(button);
            over |= frame();
        }
        for (int32_t n = 0; n < 30 && !over && state->menu.step != 3; n++) over = frame();
        EXPECT_EQ(recorded_sounds(), c.sounds) << c.what;
        EXPECT_EQ(over, c.quits ? 1 : 0) << c.what;
        if (c.quits) continue;
        // The match goes on: the menu opens again on the quit row and takes the pad.
        EXPECT_EQ(state->action_status, CARD_STATUS_MENU) << c.what;
        EXPECT_EQ(screen->title.state, CARD_RECORD_OPEN) << c.what;
        EXPECT_EQ(screen->title.row, 4) << c.what;
        frame(PAD_CROSS);
        for (int32_t n = 0; n < 20 && state->action_status == CARD_STATUS_MENU; n++) frame();
        EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << c.what << ": cancel resumes the match";
        EXPECT_EQ(state->current_action, 152) << c.what;
    }
}

TEST_F(CardMenu, TheViewRowsRunTheirViewsAndComeBack) {
    struct {
        int32_t downs, action;
    } cases[] = {{0, 155}, {1, 168}, {2, 156}};
    for (const auto& c : cases) {
        open_menu();
        card_data_serve({{1, {}}}); // the pictures of the listed cards
        menu_ready();
        for (int32_t d = 0; d < c.downs; d++) {
            frame(PAD_DOWN);
            frame();
        }
        frame(PAD_CIRCLE);
        if (c.action == 168) {
            // The review of an empty table says so until a press.
            for (int32_t n = 0; n < 60 && screen->banner.state != CARD_RECORD_OPEN; n++) frame();
            EXPECT_EQ(state->current_action, 168);
            EXPECT_EQ(screen->banner.message, 23);
            frame();
            frame(PAD_CIRCLE);
            for (int32_t n = 0; n < 30 && state->action_status != CARD_STATUS_MENU; n++) frame();
        } else {
            // The list of side 0's hand or discard list is browsed, then cancelled.
            for (int32_t n = 0; n < 60 && !(state->current_action == c.action && state->work.step == 3); n++) frame();
            ASSERT_EQ(state->current_action, c.action);
            EXPECT_EQ(screen->popups[0].value, c.action == 156 ? 27 : 25) << "the list's message";
            frame(PAD_CROSS);
            for (int32_t n = 0; n < 60 && state->action_status != CARD_STATUS_MENU; n++) frame();
        }
        EXPECT_EQ(state->action_status, CARD_STATUS_MENU) << "the view ends back in the menu";
        frame();
        EXPECT_EQ(screen->title.state, CARD_RECORD_OPENING) << "the title bar opens again";
        frame(PAD_CROSS);
        for (int32_t n = 0; n < 5 && state->action_status == CARD_STATUS_MENU; n++) frame();
    }
}

}} // namespace
