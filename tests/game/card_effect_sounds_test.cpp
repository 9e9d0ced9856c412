// The sounds of the battle screen's card effects, asked where the rules make a card shake,
// wobble or flash: a shaking or wobbling card asks for sound 0x9C0003 and a flashing one for
// 0x40014, once, in the frame the effect starts, whichever rule starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

enum : uint32_t { SOUND_SHAKE = 0x9C0003, SOUND_FLASH = 0x40014 };

class CardEffectSounds : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        card_data_serve({{1, {1, 10, 10}}});
        sound_recorder_install();
    }
    // A record of side 0 or 1 at its next place, with its values, its sprite laid out on the
    // table.
    void record(int32_t side, int16_t first, int16_t second) {
        card_side_records& rs = state->records[side];
        const int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + 30 + rs.count);
        state->slot_map[slot] = 0;
        rs.records[rs.count++] = {slot, 0, 0, first, second, (int16_t)side, 0};
        card_view_records(state, screen);
    }
};

struct effect_counts {
    int32_t shakes = 0, flashes = 0; // cards that started to shake or wobble, to flash
    int32_t shake_sounds = 0, flash_sounds = 0;
};

int32_t count_of(uint32_t id) {
    return (int32_t)std::count(recorded_sounds().begin(), recorded_sounds().end(), id);
}

TEST_F(CardEffectSounds, EachCardThatStartsToShakeWobbleOrFlashAsksItsSoundInThatFrame) {
    struct {
        const char* what;
        int32_t code;
        std::vector<std::pair<int16_t, int16_t>> side0, side1; // the rows' values
        std::vector<int32_t> marked;                            // places
        int32_t shakes, flashes;
    } cases[] = {
        {"a raise of the marked records' values flashes them", 94, {{10, 20}, {30, 40}}, {{5, 5}}, {0, 1}, 0, 2},
        {"a lowering of the marked records' values wobbles them", 101, {{10, 20}}, {{5, 50}, {6, 50}}, {6, 7}, 2, 0},
        {"cards sent to the discard list wobble one after the other", 77, {{1, 1}, {2, 2}, {3, 3}}, {}, {0, 1, 2}, 3, 0},
        {"a strike shakes the struck row each time a striker lands", 21, {{10, 10}, {20, 5}}, {{1, 1}, {2, 2}}, {}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const auto& v : c.side0) record(0, v.first, v.second);
        for (const auto& v : c.side1) record(1, v.first, v.second);
        for (int32_t place : c.marked) state->work.marks[place] = 1;
        state->players[0].first_total = 30;
        state->players[1].second_total = 50;
        start(c.code);
        effect_counts total;
        for (int32_t n = 1; n <= 1000 && state->action_status == CARD_STATUS_ACTION; n++) {
            uint8_t before[CARD_SCREEN_CARDS];
            for (int32_t k = 0; k < CARD_SCREEN_CARDS; k++) before[k] = screen->cards[k].state;
            recorded_sounds().clear();
            frame(n % 2 ? PAD_CIRCLE : 0); // a strike's end waits for confirm
            effect_counts now;
            for (int32_t k = 0; k < CARD_SCREEN_CARDS; k++) {
                const uint8_t s = screen->cards[k].state;
                if (s == before[k]) continue;
                now.shakes += s == CARD_SPRITE_SHAKE || s == CARD_SPRITE_WOBBLE;
                now.flashes += s == CARD_SPRITE_FLASH;
            }
            now.shake_sounds = count_of(SOUND_SHAKE);
            now.flash_sounds = count_of(SOUND_FLASH);
            EXPECT_EQ(now.shake_sounds, now.shakes) << "frame " << n << ": 0x9C0003 once for each card that starts to shake";
            EXPECT_EQ(now.flash_sounds, now.flashes) << "frame " << n << ": 0x40014 once for each card that starts to flash";
            total.shakes += now.shakes;
            total.flashes += now.flashes;
            total.shake_sounds += now.shake_sounds;
            total.flash_sounds += now.flash_sounds;
        }
        EXPECT_NE(state->action_status, CARD_STATUS_ACTION) << "the action ends";
        EXPECT_EQ(total.shakes, c.shakes);
        EXPECT_EQ(total.flashes, c.flashes);
        EXPECT_EQ(total.shake_sounds, c.shakes);
        EXPECT_EQ(total.flash_sounds, c.flashes);
        TearDown();
    }
}

}} // namespace
