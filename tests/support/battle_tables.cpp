// The scripted battle's tables (battle_tables.h), put into the game before the start-up snapshot.
#include "support/battle_tables.h"

#include "src/fightstg/fightstg_8008921C.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "support/battle_records.h"

namespace {

enum : uint32_t { EFFECT_SEQUENCES = 3 }; // the effect model's entry of its sequence table

// A single blow (attack kind 3) of power 40 and accuracy 100; no sprite, sound or arena of its
// own.
const technique_fixture single_blow = {.power = 40, .attack_kind = 3, .accuracy = 100, .hit_count = 1};

} // namespace

void battle_tables_fill() {
    battle_random_table({0});
    for (uint32_t n = 0; n < SPECIES_SEEDED; n++)
        species_put(n, {.id = (uint16_t)(BATTLE_RUN_PARTY_SPECIES + n), .attack = BATTLE_RUN_PARTY_TECHNIQUE});
    records_species_count = SPECIES_SEEDED; // the table holds these alone, whatever it held before
    technique_put(BATTLE_RUN_PARTY_TECHNIQUE, single_blow);
    technique_put(BATTLE_RUN_ENEMY_TECHNIQUE, single_blow);
    item_put(BATTLE_RUN_DROP_ITEM, {.type = 1});
    records_item_count = BATTLE_RUN_DROP_ITEM;

    for (int32_t k = 0; k < BATTLE_SPRITE_ROWS; k++)
        battle_sprite_table[k] = {(int16_t)(k + 1 < BATTLE_SPRITE_ROWS ? k + 1 : BATTLE_SPRITE_END), 0,
                                  (uint32_t)BATTLE_RUN_SPRITE_FILE << 16};
    for (battle_image_set& set : battle_image_sets) set = {0, 0, 640, 0};
    for (int32_t k = 0; k < BATTLE_EFFECT_ROWS; k++)
        battle_effect_table[k] = {k + 1 < BATTLE_EFFECT_ROWS ? k + 1 : BATTLE_EFFECT_END,
                                  (uint32_t)BATTLE_RUN_EFFECT_FILE << 16,
                                  (uint32_t)BATTLE_RUN_EFFECT_FILE << 16 | EFFECT_SEQUENCES};

    records_state.battle_id = BATTLE_RUN_ID;
    records_state.arena_id = BATTLE_RUN_ARENA;
    records_state.battle_music = 0;
    encounter_enemy_put(0, BATTLE_RUN_ENEMY_KEY, 1, 16, BATTLE_RUN_ENEMY_HP);
}

void battle_pictures_fill() {
    enum : uint32_t { USABLE_IN_BATTLE = 0x02, ITEM_TYPE = 1, ITEM_CATEGORY = 1, SPECIES_TECHNIQUE = 40 };
    static const uint16_t category[] = {BATTLE_RUN_DROP_ITEM, 0};
    battle_tables_fill();
    item_put(BATTLE_RUN_DROP_ITEM, {.type = ITEM_TYPE, .use_flags = USABLE_IN_BATTLE});
    records_categories[ITEM_CATEGORY] = category;
    records_icons[ITEM_TYPE] = BATTLE_RUN_ITEM_ICON;
    records_icon_count = ITEM_TYPE + 1;
    for (uint32_t n = 0; n < SPECIES_SEEDED; n++) records_species[n][SPECIES_TECHNIQUE] = BATTLE_RUN_PARTY_TECHNIQUE;
}
