// Synthetic card data for tests.
#include "support/card_data_builder.h"

#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

std::vector<uint8_t> card_record_build(const card_data_bytes& data, uint8_t seed) {
    std::vector<uint8_t> b(data.begin(), data.end());
    // 8-bit pixels: 32 pixels are 16 units; a 256-colour palette.
    std::vector<uint8_t> tim = tim_build({1, true, 16, 32, 256, seed});
    b.insert(b.end(), tim.begin(), tim.end());
    // A TIM of this shape takes 8 bytes of header, 524 of palette and 1036 of pixels, which with
    // the 12 data bytes makes exactly 1580.
    b.resize(CARD_RECORD_FIXTURE_BYTES);
    return b;
}

std::vector<uint8_t> card_file_build(int32_t k, const std::vector<std::pair<int32_t, card_data_bytes>>& cards) {
    std::vector<uint8_t> file;
    for (uint32_t i = 0; i < CARD_FILE_FIXTURE_RECORDS; i++) {
        // Card numbers run on from file to file: record 0 of file 2 is card 2 * 64 + 0 + 1 = 129.
        int32_t number = k * (int32_t)CARD_FILE_FIXTURE_RECORDS + (int32_t)i + 1;
        card_data_bytes data{};
        // When a number is listed twice the last one counts, and numbers outside this file's 64
        // are passed over.
        for (const auto& c : cards)
            if (c.first == number) data = c.second;
        std::vector<uint8_t> record = card_record_build(data, (uint8_t)i);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

std::vector<uint8_t> opponent_file_build(const std::vector<opponent_fixture>& opponents) {
    std::vector<uint8_t> file;
    for (const opponent_fixture& o : opponents) {
        std::vector<uint8_t> r;
        for (const opponent_deck_entry& e : o.deck) {
            put_u16(r, e.word);
            r.push_back(e.availability);
            r.push_back(e.group);
        }
        // Always twenty words: missing counters become 0 and those after the twentieth are
        // dropped.
        for (size_t i = 0; i < 20; i++) put_u16(r, i < o.counters.size() ? o.counters[i] : 0);
        r.push_back(o.banner);
        // The deck's 160 bytes, 40 of counters and the banner make 201; zeros fill up to 204,
        // where the reward starts.
        r.resize(OPPONENT_FIXTURE_BYTES - 4); // the reward is the record's last word
        put_u32(r, (uint32_t)o.reward);
        file.insert(file.end(), r.begin(), r.end());
    }
    return file;
}
