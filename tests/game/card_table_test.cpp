// The card table and its reader: fields of chosen cards, script ends, and reads outside the
// table that answer 0.
#include <gtest/gtest.h>

#include <string>

#include "game/card_fixtures.h"
#include "runtime/core/log.h"
#include "src/cardgame/cardgame_80083E34.h"
#include "src/main/draw_objects.h"

namespace { namespace QLM_UNIT {

// Reads the card table only through card_table_field and compares the answers with literal
// numbers, so a change to the table or to its reader's bounds shows up here. A first test samples
// single fields and out-of-range reads, and record_read then turns whole cards into text for
// comparison with a full listing. script_length finds where a script ends, and the tests on script
// lengths, trailing zeros and skips build on it. The last test leaves the table and checks,
// through a card object and the log, which class a picture's class byte gives.
class CardTable : public ::testing::Test {
protected:
    void SetUp() override { card_power_on(); }
};

TEST_F(CardTable, FieldsOfChosenCards) {
    struct {
        // n picks a byte within the script; the cases for other fields pass 0.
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
    // A failed case does not stop the loop, so one run reports every wrong field by its text.
    for (const auto& c : cases) EXPECT_EQ(card_table_field(c.card, c.field, c.n), c.want) << c.what;
}

// A card's record as the reader gives it: its play code, fail test, fail message and kind, then
// its script up to the first 0 (EveryByteAfterAScriptEndIsZero reads the rest).
std::string record_read(int32_t card) {
    // Still empty when the first field is added, which is how the loop below knows to leave out
    // the leading space.
    std::string out;
    // The order here fixes the order of the numbers in the expected listing, so both must change
    // together.
    for (int32_t field : {CARD_FIELD_PLAY_CODE, CARD_FIELD_FAIL_TEST, CARD_FIELD_FAIL_MESSAGE, CARD_FIELD_KIND})
        out += (out.empty() ? "" : " ") + std::to_string(card_table_field(card, field, 0));
    // Added even when no script follows, so a card with an empty script would read as four numbers
    // and a bare slash.
    out += " /";
    // The length bound ends the loop for a script that fills its whole space and has no 0 in it.
    for (int32_t n = 0; n < CARD_SCRIPT_BYTES && card_table_field(card, CARD_FIELD_SCRIPT, n) != 0; n++)
        out += " " + std::to_string(card_table_field(card, CARD_FIELD_SCRIPT, n));
    return out;
}

// The whole table, card by card: play code, fail test, fail message, kind / script.
TEST_F(CardTable, EveryCardsRecordIsTheRulesOwn) {
    // Card 3 reads "133 9 47 0 / 91 95": play code 133, fail test 9, message 47, kind 0, then the
    // script codes 91 and 95. An entry's position is its card index, so a line put in or taken out
    // shifts all the cards after it. Card 36 is two joined literals, the second opening with a
    // space so that 17 and 13 stay separate numbers.
    const char* const want[CARD_TABLE_CARDS] = {
        "145 10 47 4 / 106 92 89 77 76", // 0
        "112 0 0 9 / 3 16 49 61 174 77 76 79 6", // 1
        "142 10 47 1 / 92 94", // 2
        "133 9 47 0 / 91 95", // 3
        "115 0 0 9 / 30", // 4
        "112 0 0 9 / 16 49 61 174 77 76 80", // 5
        "146 10 47 5 / 107 92 78 76 3 9 8 47 43 55 170 7 44 63 10 17 6", // 6
        "136 9 47 0 / 16 49 61 174 77 76 91 87 76", // 7
        "131 0 0 9 / 65", // 8
        "139 9 47 0 / 91 78 76 3 9 8 47 43 55 170 7 44 63 10 17 6", // 9
        "116 0 0 9 / 31", // 10
        "112 0 0 9 / 16 49 61 174 77 76 81", // 11
        "147 10 47 6 / 108 92 96", // 12
        "129 4 0 9 / 45 58 171 67 46", // 13
        "117 0 0 9 / 33", // 14
        "133 9 47 0 / 91 97", // 15
        "117 0 0 9 / 32", // 16
        "112 0 0 9 / 16 49 61 174 77 76 82", // 17
        "148 10 47 7 / 109 92 88 101 77 76", // 18
        "149 10 47 8 / 92 89 77 76", // 19
        "144 10 47 3 / 92 88 102 77 76", // 20
        "136 9 47 0 / 91 88 103 77 76", // 21
        "118 0 0 9 / 34", // 22
        "112 0 0 9 / 16 49 61 174 77 76 83", // 23
        "127 3 58 9 / 110 57 74 62 15", // 24
        "130 5 53 9 / 45 50 172 66 46 9 8 47 43 55 170 7 44 63 10", // 25
        "137 9 47 0 / 91 89 77 76", // 26
        "127 1 51 9 / 7 47 7 43 54 169 7 44 62", // 27
        "119 0 0 9 / 35", // 28
        "112 0 0 9 / 16 49 61 174 77 76 84", // 29
        "144 10 47 3 / 111 92 89 77 76", // 30
        "126 0 0 9 / 111 42", // 31
        "114 6 53 9 / 111 4 8 47 43 51 173 7 44 64 14 48 2 6", // 32
        "130 5 53 9 / 111 73 45 71 72 46", // 33
        "125 0 0 9 / 111 41", // 34
        "128 4 0 9 / 68", // 35
        "112 0 0 9 / 13 45 70 72 46 11 8 47 43 55 170 7 44 63 12 17"
        " 13 45 70 72 46 11 8 47 43 55 170 7 44 63 12 17", // 36
        "114 6 53 9 / 5 51 75 64 14 48 2 6", // 37
        "143 10 47 2 / 92 105", // 38
        "150 11 47 9 / 16 49 61 174 77 76 86", // 39
        "135 9 47 0 / 91 98", // 40
        "130 5 53 9 / 45 69 72 46 9 8 47 43 55 170 7 44 63 10", // 41
        "130 7 54 9 / 45 52 172 66 46 9 8 47 43 55 170 7 44 63 10", // 42
        "130 8 55 9 / 45 53 172 66 46 9 8 47 43 55 170 7 44 63 10", // 43
        "130 5 53 9 / 45 50 172 66 46 8 47 43 55 170 7 44 63", // 44
        "114 6 53 9 / 3 51 75 64 14 48 2 6", // 45
        "138 9 47 0 / 91 88 103 77 76", // 46
        "132 0 0 9 / 65", // 47
        "127 2 56 9 / 7 47 7 43 56 169 7 44 62", // 48
        "112 0 0 9 / 3 16 49 61 174 77 76 85 6", // 49
        "120 0 0 9 / 36", // 50
        "121 0 0 9 / 37", // 51
        "122 0 0 9 / 38", // 52
        "123 0 0 9 / 39", // 53
        "124 0 0 9 / 40", // 54
        "140 9 47 0 / 91 78 76 3 9 8 47 43 55 170 7 44 63 10 17 6", // 55
        "139 9 47 0 / 91 88 104 77 76", // 56
        "138 9 47 0 / 91 77 76", // 57
        "133 9 47 0 / 91 99", // 58
        "133 9 47 0 / 91 100", // 59
    };
    for (int32_t card = 0; card < CARD_TABLE_CARDS; card++) EXPECT_EQ(record_read(card), want[card]) << "card " << card;
}

// Counts the codes before the first 0, so it is also the index of that 0: card 3 with 91 95 gives
// 2. A script without a 0 gives CARD_SCRIPT_BYTES.
int32_t script_length(int32_t card) {
    int32_t n = 0;
    while (n < CARD_SCRIPT_BYTES && card_table_field(card, CARD_FIELD_SCRIPT, n) != 0) n++;
    return n;
}

TEST_F(CardTable, Card36HasTheLongestScript) {
    // Its listing is the same 16 codes twice, so they take bytes 0 to 31 and the first 0 is byte
    // 32.
    EXPECT_EQ(script_length(36), 32);
    // The bound lets another card tie with 32, but not exceed it.
    for (int32_t card = 0; card < CARD_TABLE_CARDS; card++) EXPECT_LE(script_length(card), 32) << card;
}

// Starts at the terminating 0 itself. record_read stops there, so stray bytes behind it would pass
// the listing unseen.
TEST_F(CardTable, EveryByteAfterAScriptEndIsZero) {
    for (int32_t card = 0; card < CARD_TABLE_CARDS; card++)
        for (int32_t n = script_length(card); n < CARD_SCRIPT_BYTES; n++)
            EXPECT_EQ(card_table_field(card, CARD_FIELD_SCRIPT, n), 0) << card << " byte " << n;
}

TEST_F(CardTable, SkipScriptsEndOnePastTheirZero) {
    // These are the cards whose listed scripts end in 48 2 6. In card 37 the 2 is byte 6 and the
    // script's 0 is byte 8; two bytes skipped from byte 7 lead to byte 9, which is end + 1. That
    // byte has to be 0 too, or a script walk landing there would find another code.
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
        // Play codes 142 to 149 map to kinds 1 to 8, so card 0 with code 145 has kind 4. Codes 133
        // to 140 share kind 0. Whatever is left in the range, 141 and 150 included, must have kind
        // 9.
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
    // The fourth byte is the class byte: 16 marks the numbered card, 4 lies within the class table
    // and 20 past it.
    card_data_serve({{5, {6, 30, 40, 16}}, {6, {1, 0, 0, 4}}, {7, {1, 0, 0, 20}}});
    card_object card;
    // card_init makes its record the current one, so the earlier pointer has to be kept first.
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
        // Logged between selecting and reading the class, so it stays the last line unless the
        // class read itself logs something.
        port_log("marker");
        EXPECT_EQ(card_picture_class(), c.cls) << c.shows;
        EXPECT_STREQ(log_ring_line(log_ring_count() - 1), c.last_line) << c.shows;
    }
    // The local record ends with this test, and card_module must not go on pointing at it.
    card_make_current(previous);
}

}} // namespace
