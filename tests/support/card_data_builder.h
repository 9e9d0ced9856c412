// Synthetic card data for tests: card data records (the 12 data bytes and a 32 x 32 8-bit
// TIM), the card data files of 64 records and opponent records of the opponent file.
#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

enum : uint32_t { CARD_RECORD_FIXTURE_BYTES = 1580, CARD_FILE_FIXTURE_RECORDS = 64, OPPONENT_FIXTURE_BYTES = 208 };

using card_data_bytes = std::array<uint8_t, 12>;

// One card data record: the data bytes, then a TIM whose units are seeded with seed.
std::vector<uint8_t> card_record_build(const card_data_bytes& data, uint8_t seed = 1);
// Card data file k (0 to 4 for files 2038 to 2042): 64 records, card number 64k + i + 1 at
// record i; the cards named get their data bytes, the others zero bytes.
std::vector<uint8_t> card_file_build(int32_t k, const std::vector<std::pair<int32_t, card_data_bytes>>& cards);

struct opponent_deck_entry {
    uint16_t word = 1; // bits 0-11 the card number, bit 15 the plan flag
    uint8_t availability = 0;
    uint8_t group = 0;
};
struct opponent_fixture {
    std::array<opponent_deck_entry, 40> deck{};
    std::vector<uint16_t> counters; // written as given, then 0 when there is room
    uint8_t banner = 0;
    int32_t reward = 0;
};
// The opponent file: one 208-byte record per opponent, opponent k + 1 at record k.
std::vector<uint8_t> opponent_file_build(const std::vector<opponent_fixture>& opponents);
