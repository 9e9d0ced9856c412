// The card table and its reader: fields of chosen cards, script ends, and reads outside the
// table that answer 0.
#include <gtest/gtest.h>

#include "game/card_fixtures.h"
#include "runtime/core/log.h"
#include "src/cardgame/cardgame_80083E34.h"
#include "src/main/draw_objects.h"

namespace { namespace QLM_UNIT {

class CardTable : public ::testing::Test {
protected:
    void SetUp() override { card_power_on(); }
};

TEST_F(CardTable, FieldsOfChosenCards) {
    struct {
        int32_t card, field, n, want;
        const char* what;
    } cases[] = {
        {0, CARD_FIELD_PLAY_CODE, 0, 145, "card 0's play code"},
        {0, CARD_FIELD_FAIL_TEST, 0, 10, "card 0's fail test"},
        {24, CARD_FIELD_FAIL_MESSAGE, 0, 58, "card 24's message"},
        {6, CARD_FIELD_KIND, 0, 5, "card 6's kind"},
        {13, CARD_FIELD_FAIL_TEST, 0, 4, "card 13 tests the discard list"},
        {13, CARD_FIELD_FAIL_MESSAGE, 0, 0, "and shows message 0"},
        {35, CARD_FIELD_FAIL_MESSAGE, 0, 0, "card 35 as well"},
        {59, CARD_FIELD_SCRIPT, 1, 100, "the last card's second code"},
        {36, CARD_FIELD_SCRIPT, 31, 17, "card 36's last code"},
        {36, CARD_FIELD_SCRIPT, 32, 0, "card 36's end"},
        {5, 5, 0, 0, "field 5"},
        {5, -1, 0, 0, "a negative field"},
        {60, CARD_FIELD_PLAY_CODE, 0, 0, "an index past the table"},
        {-1, CARD_FIELD_KIND, 0, 0, "a negative index"},
        {36, CARD_FIELD_SCRIPT, 40, 0, "script byte 40"},
        {36, CARD_FIELD_SCRIPT, -1, 0, "script byte -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(card_table_field(c.card, c.field, c.n), c.want) << c.what;
}

int32_t script_length(int32_t card) {
    int32_t n = 0;
    while (n < CARD_SCRIPT_BYTES && card_table_field(card, CARD_FIELD_SCRIPT, n) != 0) n++;
    return n;
}

TEST_F(CardTable, Card36HasTheLongestScript) {
    EXPECT_EQ(script_length(36), 32);
    for (int32_t card = 0; card < CARD_TABLE_CARDS; card++) EXPECT_LE(script_length(card), 32) << card;
}

TEST_F(CardTable, EveryByteAfterAScriptEndIsZero) {
    for (int32_t card = 0; card < CARD_TABLE_CARDS; card++)
        for (int32_t n = script_length(card); n < CARD_SCRIPT_BYTES; n++)
            EXPECT_EQ(card_table_field(card, CARD_FIELD_SCRIPT, n), 0) << card << " byte " << n;
}

TEST_F(CardTable, SkipScriptsEndOnePastTheirZero) {
    for (int32_t card : {32, 37, 45}) {
        int32_t end = script_length(card);
        EXPECT_EQ(card_table_field(card, CARD_FIELD_SCRIPT, end - 2), 2) << card << " skips two";
        EXPECT_EQ(card_table_field(card, CARD_FIELD_SCRIPT, end + 1), 0) << card << " lands on a 0";
    }
}

TEST_F(CardTable, PlayCodesAndKindsAgree) {
    for (int32_t card = 0; card < CARD_TABLE_CARDS; card++) {
        int32_t code = card_table_field(card, CARD_FIELD_PLAY_CODE, 0);
        int32_t kind = card_table_field(card, CARD_FIELD_KIND, 0);
        EXPECT_GE(code, 112) << card;
        EXPECT_LE(code, 150) << card;
        if (code >= 142 && code <= 149) EXPECT_EQ(kind, code - 141) << card;
        else if (code >= 133 && code <= 140) EXPECT_EQ(kind, 0) << card;
        else EXPECT_EQ(kind, 9) << card;
    }
}

}} // namespace

namespace { namespace QLM_UNIT {

// Numbered cards go on the table, never into the card table: the card object gives them class 0
// without a log line, while any other class byte past the table is logged.
TEST_F(CardTable, NumberedCardsAreOfClass0) {
    card_data_serve({{5, {6, 30, 40, 16}}, {6, {1, 0, 0, 4}}, {7, {1, 0, 0, 20}}});
    card_object card;
    card_object* previous = card_module;
    card_init(&card);
    struct {
        int32_t number, cls;
        const char* last_line; // the log's last line after the class is read
        const char* shows;
    } cases[] = {
        {5, 0, "marker", "a numbered card: class 0, nothing logged"},
        {6, 2, "marker", "class byte 4: class 2, nothing logged"},
        {7, 0, "card: picture class 20 is past the class table", "class byte 20: class 0, logged"},
    };
    for (const auto& c : cases) {
        card_select_picture(c.number);
        port_log("marker");
        EXPECT_EQ(card_picture_class(), c.cls) << c.shows;
        EXPECT_STREQ(log_ring_line(log_ring_count() - 1), c.last_line) << c.shows;
    }
    card_make_current(previous);
}

}} // namespace
