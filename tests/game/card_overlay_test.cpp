// CARDGAME in the game's overlay table: every console address of the card battle's functions
// resolves while it is current, none twice, and loading it again restores its variables.
#include <gtest/gtest.h>


#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/cardgame/card_standin.h"
#include "src/cardgame/cardgame_800954F8.h"
#include "src/cardgame/cardgame_80083E34.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_8009DEC4.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/cardgame/cardgame_800A2F00.h"

namespace {

// Every console address of the card battle's functions; later card work extends the list.
const overlay_function card_functions[] = {
    {0x80083E34, fn(card_table_field)},   {0x80083F48, fn(card_score_test)},    {0x80083F84, fn(cardgame_80083F84)},
    {0x80083FC8, fn(cardgame_80083FC8)},  {0x8008400C, fn(cardgame_8008400C)},  {0x8008404C, fn(cardgame_8008404C)},
    {0x80084090, fn(cardgame_80084090)},  {0x800840D0, fn(cardgame_800840D0)},  {0x800840F0, fn(cardgame_800840F0)},
    {0x80084188, fn(cardgame_80084188)},  {0x8008423C, fn(cardgame_8008423C)},  {0x80084320, fn(card_run_action)},
    {0x800954F8, fn(card_fail_test)},     {0x80095BFC, fn(cardgame_scene)},     {0x80095E2C, fn(cardgame_entry)},
    {0x8009D6E0, fn(card_opponent_setup)}, {0x8009DEC4, fn(cardgame_8009DEC4)}, {0x8009E560, fn(cardgame_8009E560)},
    {0x8009E62C, fn(cardgame_8009E62C)},  {0x8009F8C0, fn(cardgame_8009F8C0)},  {0x8009F910, fn(cardgame_8009F910)},
    {0x800A0F4C, fn(cardgame_800A0F4C)},  {0x800A1AF8, fn(cardgame_800A1AF8)},  {0x800A1B2C, fn(cardgame_800A1B2C)},
    {0x800A1B48, fn(card_command_step)},  {0x800A1DB8, fn(cardgame_800A1DB8)},  {0x800A1E60, fn(card_present_top)},
    {0x800A2180, fn(card_resolve_step)},  {0x800A2608, fn(card_battle_menu)},   {0x800A2DF8, fn(card_turn_step)},
    {0x800A2F00, fn(card_game_task)},     {0x800A3240, fn(card_game_new)},      {0x800A32D8, fn(card_fade_draw)},
    {0x800A3488, fn(card_fade_step)},     {0x800A3548, fn(card_fade_set_colour)}, {0x800A3558, fn(card_fade_start)},
    {0x800A35A4, fn(card_fade_is_idle)},  {0x800A35B0, fn(card_fade_finish)},   {0x800A35BC, fn(card_fade_task)},
    {0x800A367C, fn(card_fade_new)},
};

class CardOverlay : public ::testing::Test {
protected:
    void SetUp() override { card_power_on(); }
    void TearDown() override { card_power_on(); }
};

TEST_F(CardOverlay, EveryCardAddressResolvesWhileCardgameIsCurrent) {
    expect_overlay_functions("CARDGAME", card_functions);
}

TEST_F(CardOverlay, LoadingCardgameAgainRestoresItsVariables) {
    card_table[36].script[0] = 99;
    card_reward_items[2] = 7;
    card_standin.results[20] = 0;
    overlay_load(1, 353, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    EXPECT_EQ(card_table[36].script[0], 13);
    EXPECT_EQ(card_reward_items[2], 361);
    EXPECT_EQ(card_standin.results[20], 1);
}

} // namespace
