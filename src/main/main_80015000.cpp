// A new game: the game state record cleared and set up with the default names, the starter
// cards and the eight creatures seeded from the species table.
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"

GAME_DATA(main) gamestate_record gamestate_data = {};

const uint8_t gamestate_party_rows[GAMESTATE_PARTY_ROWS][3] = {{0, 6, 7}, {2, 3, 6}, {1, 5, 7}};
GAME_BSS(main) int32_t gamestate_starter_list[GAMESTATE_DECK_CARDS];
GAME_BSS(main) int16_t gamestate_equipment_sets[GAMESTATE_CREATURES][4];
GAME_BSS(main) int16_t gamestate_set_bonuses[GAMESTATE_CREATURES][6];

namespace {

// Text files by base id; the file of the current language is base + records_language.
enum : int32_t {
    TEXTS_PLAYER = 134,
    TEXTS_DECKS = 50,
    TEXTS_SPECIES = 78,
    TEXT_PLAYER_NAME = 11,
    TEXT_FIRST_DECK = 22,
    ENCOUNTER_BASE = 512,
};

const uint8_t* text_file(int32_t base) { return cdload_module.cdload_load_file(base + records_language); }

// The game's own encoding, byte for byte. Made safe: the copy stops at the field's end, and a
// missing entry leaves the field empty.
void copy_text(char* field, size_t room, const uint8_t* table, int32_t k) {
    const uint8_t* text = font_table_entry(table, k);
    if (!text) {
        port_log("gamestate: text %d of a name file is missing", k);
        return;
    }
    size_t n = strnlen((const char*)text, room - 1);
    memcpy(field, text, n);
    field[n] = 0;
}

int16_t species_i16(const uint8_t* species, uint32_t offset) {
    return (int16_t)(species[offset] | species[offset + 1] << 8);
}

void seed_creature(vexling_record* v, const uint8_t* species, const uint8_t* names) {
    copy_text(v->name, sizeof v->name, names, species[SPECIES_NAME_TEXT]);
    v->stats[0] = 1;
    v->stats[2] = v->stats[3] = species[SPECIES_HP];
    v->stats[4] = v->stats[5] = species[SPECIES_MP];
    for (uint32_t i = 0; i < 8; i++) v->stats[6 + i] = species_i16(species, SPECIES_STATS_6 + 2 * i);
    for (uint32_t i = 0; i < 4; i++) v->stats[14 + i] = species_i16(species, SPECIES_STATS_14 + 2 * i);
    v->stats[18] = species_i16(species, SPECIES_STAT_18);
}

} // namespace

void gamestate_new_game() {
    memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
    gamestate_data.started = 1;
    gamestate_data.word0c = -1;
    gamestate_data.current_map = GAMESTATE_FIRST_MAP;
    gamestate_data.pending_map = GAMESTATE_FIRST_MAP;
    gamestate_data.scene_param = 0;
    const uint8_t countdown[4] = {1, 8, 0, 60}; // 180 seconds
    memcpy(gamestate_data.countdown, countdown, sizeof countdown);
    gamestate_default_names();
    gamestate_data.encounter_counter = ENCOUNTER_BASE + (pad_random.pad_random_next() & 511);
}

void gamestate_default_names() {
    copy_text(gamestate_data.name, sizeof gamestate_data.name, text_file(TEXTS_PLAYER), TEXT_PLAYER_NAME);
    for (int32_t& member : gamestate_data.party) member = -1;
    const uint8_t* decks = text_file(TEXTS_DECKS);
    for (int32_t k = 0; k < 3; k++)
        copy_text(gamestate_data.decks[k].name, sizeof gamestate_data.decks[k].name, decks, TEXT_FIRST_DECK + k);
    gamestate_starter_cards();
    const uint8_t* names = text_file(TEXTS_SPECIES);
    if (records_species_count < SPECIES_SEEDED)
        port_log("gamestate: the creatures need %u species records, the table holds %u", (unsigned)SPECIES_SEEDED,
                 (unsigned)records_species_count);
    for (uint32_t n = 0; n < SPECIES_SEEDED && n < records_species_count; n++)
        seed_creature(&gamestate_data.creatures[n].vexling, records_species[n], names);
}
