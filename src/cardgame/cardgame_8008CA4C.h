// The play confirmation: the card the player is playing shows large with what it will act on
// pointed out, until the player confirms (chooser result 1) or takes it back (0). Its entries and
// per-frame routines are card_actions.h's handlers.
#pragma once
#include <cstdint>

// Marks of the panels (card_screen_set_marks) that name a zone which must not be empty for a
// confirmation: bit 2n + s is panel mark n of side s.
enum : int32_t {
    CARD_ZONE_MARK_DISCARD_0 = 0x400,
    CARD_ZONE_MARK_DECK_0 = 0x1000,
    CARD_ZONE_MARK_DECK_1 = 0x2000,
    CARD_ZONE_MARK_HAND_0 = 0x4000,
    CARD_ZONE_MARK_HAND_1 = 0x8000,
};
