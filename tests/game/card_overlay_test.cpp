// CARDGAME in the game's overlay table: every console address of the card battle's functions
// resolves while it is current, none twice, and loading it again restores its variables.
#include <gtest/gtest.h>


#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800954F8.h"
#include "src/cardgame/cardgame_80083E34.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80086D78.h"
#include "src/cardgame/cardgame_80087DC8.h"
#include "src/cardgame/cardgame_800894E4.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/cardgame/cardgame_80095E58.h"
#include "src/cardgame/cardgame_8008F0B4.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_8008AD48.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/cardgame/cardgame_8009DEC4.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/cardgame/cardgame_800A0844.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/cardgame/cardgame_800A2F00.h"

namespace { namespace QLM_UNIT {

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
    // The choice phase's start and hand drop, the list view's count, the card list's and the
    // review's pieces.
    {0x800A0548, fn(cardgame_800A0548)},  {0x800A0590, fn(card_drop_marked)},   {0x8009DF68, fn(cardgame_8009DF68)},
    {0x80086F24, fn(cardgame_80086F24)},  {0x800870A4, fn(cardgame_800870A4)},  {0x8008722C, fn(cardgame_8008722C)},
    {0x80087308, fn(cardgame_80087308)},  {0x8008735C, fn(cardgame_8008735C)},  {0x80087458, fn(cardgame_80087458)},
    {0x800875AC, fn(cardgame_800875AC)},  {0x800878B4, fn(cardgame_800878B4)},  {0x80087B80, fn(cardgame_80087B80)},
    {0x80089ED4, fn(cardgame_80089ED4)},  {0x80089F18, fn(cardgame_80089F18)},
    // The card battle screen.
    {0x80096950, fn(card_screen_draw_background)},
    {0x80096A94, fn(card_sprite_digits)},
    {0x80096C20, fn(card_screen_draw_badge)},
    {0x80096CF0, fn(card_screen_step_badge)},
    {0x80096E24, fn(cardgame_80096E24)},
    {0x80096E8C, fn(card_screen_draw_popup)},
    {0x80097238, fn(cardgame_80097238)},
    {0x800973E4, fn(cardgame_800973E4)},
    {0x80097508, fn(card_screen_step_popup)},
    {0x800978F0, fn(cardgame_800978F0)},
    {0x80097958, fn(card_screen_draw_banner)},
    {0x80097A24, fn(cardgame_80097A24)},
    {0x80097ACC, fn(card_screen_step_banner)},
    {0x8009848C, fn(card_screen_draw_title)},
    {0x80098558, fn(card_screen_step_title)},
    {0x80098864, fn(card_screen_hand_offset)},
    {0x80098898, fn(card_screen_draw_panel)},
    {0x80099440, fn(card_screen_step_panel)},
    {0x800999A0, fn(card_screen_draw_label)},
    {0x80099BE4, fn(card_screen_step_label)},
    {0x80099D18, fn(cardgame_80099D18)},
    {0x80099DE8, fn(card_screen_draw_marker)},
    {0x80099ED4, fn(card_screen_step_markers)},
    {0x80099F60, fn(cardgame_80099F60)},
    {0x80099FFC, fn(card_sprite_move)},
    {0x8009A1A0, fn(card_sprite_arc)},
    {0x8009A454, fn(card_sprite_wobble)},
    {0x8009A540, fn(card_sprite_flash)},
    {0x8009A5B0, fn(card_sprite_hold)},
    {0x8009A62C, fn(card_sprite_shake)},
    {0x8009A75C, fn(card_sprite_flip)},
    {0x8009A82C, fn(card_sprite_picture)},
    {0x8009A998, fn(cardgame_8009A998)},
    {0x8009ACAC, fn(cardgame_8009ACAC)},
    {0x8009AF28, fn(cardgame_8009AF28)},
    {0x8009B028, fn(cardgame_8009B028)},
    {0x8009B168, fn(card_sprite_face)},
    {0x8009B678, fn(cardgame_8009B678)},
    {0x8009B76C, fn(cardgame_8009B76C)},
    {0x8009B890, fn(card_screen_step_card)},
    {0x8009BA3C, fn(card_screen_draw_card_sprite)},
    {0x8009BAC8, fn(card_screen_step_cards)},
    {0x8009BBA8, fn(card_screen_build)},
    {0x8009BE40, fn(card_screen_show_badge)},
    {0x8009BE78, fn(card_screen_hide_badge)},
    {0x8009BEAC, fn(card_screen_show_popup)},
    {0x8009BF5C, fn(card_screen_hide_popup)},
    {0x8009BFCC, fn(card_screen_place_marker)},
    {0x8009C010, fn(card_screen_move_marker)},
    {0x8009C054, fn(card_screen_show_banner)},
    {0x8009C0DC, fn(card_screen_hide_banner)},
    {0x8009C124, fn(card_screen_confirm_banner)},
    {0x8009C16C, fn(card_screen_set_banner_row)},
    {0x8009C174, fn(card_screen_show_title)},
    {0x8009C1CC, fn(card_screen_hide_title)},
    {0x8009C214, fn(card_screen_confirm_title)},
    {0x8009C25C, fn(card_screen_set_title_row)},
    {0x8009C264, fn(card_screen_panels_reset)},
    {0x8009C2D0, fn(card_screen_panels_in)},
    {0x8009C350, fn(card_screen_panels_out)},
    {0x8009C3C0, fn(card_screen_panel_in)},
    {0x8009C438, fn(card_screen_panel_out)},
    {0x8009C4A4, fn(card_screen_show_label)},
    {0x8009C4D8, fn(card_screen_hide_label)},
    {0x8009C510, fn(card_screen_init_card)},
    {0x8009C5D8, fn(card_screen_flip_card)},
    {0x8009C654, fn(card_screen_shake_card)},
    {0x8009C6E8, fn(card_screen_wobble_card)},
    {0x8009C770, fn(card_screen_flash_card)},
    {0x8009C7F8, fn(card_screen_hold_card)},
    {0x8009C898, fn(cardgame_8009C898)},
    {0x8009C904, fn(card_screen_scale_card)},
    {0x8009C938, fn(card_screen_zoom_card)},
    {0x8009C960, fn(cardgame_8009C960)},
    {0x8009C9A0, fn(card_screen_move_card)},
    {0x8009CA3C, fn(card_screen_slide_card)},
    {0x8009CA80, fn(card_screen_present_card)},
    {0x8009CAE0, fn(card_screen_set_panel_value)},
    {0x8009CC4C, fn(card_screen_set_marks)},
    {0x8009CDA4, fn(card_screen_clear_marks)},
    {0x8009CDFC, fn(card_screen_clear_card)},
    {0x8009CE28, fn(card_screen_glow_card)},
    {0x8009CE94, fn(card_screen_deal_row)},
    {0x8009CF60, fn(card_screen_card_code)},
    {0x8009CFBC, fn(card_screen_set_card_picture)},
    {0x8009D0B0, fn(cardgame_8009D0B0)},
    {0x8009D140, fn(cardgame_8009D140)},
    {0x8009D15C, fn(card_screen_upload_pictures)},
    {0x8009D310, fn(card_screen_create)},
    {0x8009D540, fn(card_load_task)},
    {0x8009D6B4, fn(card_load_task_new)},
    // The deck menu, first player and notices, and the bouts.
    {0x80087DC8, fn(cardgame_80087DC8)},   {0x800894E4, fn(card_phase_notice_start)}, {0x80089580, fn(card_phase_notice_step)},
    {0x800896F0, fn(cardgame_800896F0)},   {0x8008985C, fn(card_pick_first_player)}, {0x80089974, fn(card_pick_first_step)},
    {0x80095E58, fn(cardgame_80095E58)},   {0x80095FB4, fn(card_menu_icon_task)},   {0x80096144, fn(cardgame_80096144)},
    {0x80096150, fn(cardgame_80096150)},   {0x80096160, fn(cardgame_80096160)},     {0x80096180, fn(card_menu_icon_new)},
    {0x800961F0, fn(cardgame_800961F0)},   {0x80096418, fn(card_menu_panel_task)},  {0x800967F8, fn(cardgame_800967F8)},
    {0x80096808, fn(cardgame_80096808)},   {0x80096828, fn(card_menu_panel_new)},   {0x8009F110, fn(card_command_menu)},
    {0x800A0844, fn(card_grow_value)},     {0x800A09FC, fn(card_grow_values)},      {0x800A0ACC, fn(card_side_totals)},
    {0x800A0B80, fn(card_set_step)},       {0x800A0CD4, fn(card_find_series)},      {0x800A0F94, fn(card_battle_step)},
    {0x800A19F8, fn(cardgame_800A19F8)},   {0x800A1A5C, fn(card_next_bout)},
    // Zone moves, drawing, the deal and presentation, strikes and totals, cancelling and banners.
    {0x8008F0B4, fn(card_discard_hand_open)}, {0x8008F0F4, fn(card_discard_hand_step)}, {0x8008F750, fn(card_cancel_open)},
    {0x8008F790, fn(card_cancel_step)}, {0x8008F948, fn(card_note_special)}, {0x8008F978, fn(card_discard_chosen_open)},
    {0x8008FA9C, fn(card_discard_chosen_step)}, {0x8008FF08, fn(card_take_chosen_open)}, {0x80090058, fn(card_take_chosen_step)},
    {0x8009076C, fn(card_recycle_discard_open)}, {0x800907AC, fn(card_recycle_discard_step)}, {0x80090A6C, fn(card_draw_count_open)},
    {0x80090A90, fn(card_draw_mark)}, {0x80090BA0, fn(card_draw_marked_open)}, {0x80090CD8, fn(card_draw_marked_step)},
    {0x80092438, fn(card_show_open)}, {0x80092638, fn(card_show_step)}, {0x80092BA4, fn(card_deal_open)},
    {0x80092C54, fn(card_deal_six)}, {0x80092E60, fn(card_deal_step)}, {0x80093624, fn(card_attack_open)},
    {0x80093710, fn(card_attack_step)}, {0x80093BC4, fn(card_interpolate)}, {0x80093C18, fn(card_swap_totals_open)},
    {0x80093CAC, fn(card_swap_totals_step)}, {0x8009403C, fn(card_merge_open)}, {0x800942DC, fn(card_merge_step)},
    {0x80094828, fn(card_totals_open)}, {0x80094848, fn(card_totals_step)}, {0x80094B78, fn(card_round_end_open)},
    {0x80094B9C, fn(card_round_end_step)}, {0x80094FDC, fn(card_banner_open)}, {0x80095030, fn(card_banner_step)},
    {0x8009518C, fn(card_panel_hide_open)}, {0x80095208, fn(card_panel_hide_step)}, {0x80095274, fn(card_panel_show_open)},
    {0x800952F4, fn(card_panel_show_step)},
};

// The fixture adds no members, because what its tests touch is global: card variables are written
// directly by name, and overlay_load is called without any state object. Both hooks therefore make
// the same call, one ahead of each test body and one behind it, to bracket a body that leaves
// altered variables or a newly loaded overlay.
class CardOverlay : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each TEST_F, but globals such as card_table outlive
    // that object, so a new object alone gives no new start. The call stands here so that a test
    // need not depend on which tests ran before it, whatever the order or filter.
    void SetUp() override { card_power_on(); }
    // gtest runs TearDown even when an expectation in the body has failed, so this call is reached
    // also when a variable was not restored. Without it, a test elsewhere that does no setup of
    // its own could start with what this body left, such as the script value 99.
    void TearDown() override { card_power_on(); }
};

// The body loads nothing itself: it names the overlay and hands over the address table. Each row
// ties a console address to the host function that stands for it, so when a function is renamed
// only the fn() operand changes, while the address is the fixed half of the pair.
TEST_F(CardOverlay, EveryCardAddressResolvesWhileCardgameIsCurrent) {
    // No row count is passed; the size comes from the array itself, so a row appended to
    // card_functions is checked without touching this test. The four pick functions are not in
    // this table: the picks test hands its own short table to the same helper.
    expect_overlay_functions("CARDGAME", card_functions);
}

// The order is spoil, load, compare. Each written value differs from the one expected later, 99
// against 13, 7 against 361 and 0 against 0x5600, so a load that left the variables alone would
// fail all three checks. Keep the pairs different if the game data changes, or a check could pass
// without any restoring.
TEST_F(CardOverlay, LoadingCardgameAgainRestoresItsVariables) {
    // Entry 36 lies well inside the table, so restoring only its first entries would leave the 99
    // in place and be noticed.
    card_table[36].script[0] = 99;
    // A second, separate array is spoiled because restoring card_table says nothing about other
    // variables of the overlay.
    card_reward_items[2] = 7;
    // Zero is the value that cleared memory would also hold. As all three expected values are
    // nonzero, a load that merely cleared the variables would fail just like one that skipped
    // them.
    card_discard_piles[1].y = 0;
    // The arena slot is the only address passed in, and none of the three spoiled variables is
    // mentioned, so putting them back has to be the work of the load itself. The call must stay
    // between the writes and the checks: placed before the writes, it would leave 99, 7 and 0 to
    // be read below.
    overlay_load(1, 353, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    // These are EXPECT checks, not ASSERT, so one run reports on all three arrays and shows which
    // of them were not restored.
    EXPECT_EQ(card_table[36].script[0], 13);
    // 361 is 256 + 105 and needs two bytes. Restoring the low byte alone over the 7 would give
    // 105, so this check covers the full width of the value.
    EXPECT_EQ(card_reward_items[2], 361);
    // The low byte of 0x5600 is zero, just as in the value the test wrote, so only the high byte
    // 0x56 tells a restored y from a spoiled one. Compare the whole value, not a part of it.
    EXPECT_EQ(card_discard_piles[1].y, 0x5600);
}

}} // namespace
