// The tables a scripted battle reads from the executable and the battle overlay, for a run of
// quilmo-fixtures (provider "battle"): the eight species records that seed the creatures, record
// n of id BATTLE_RUN_PARTY_SPECIES + n, name text 0 and the plain attack technique 1 (a single
// blow of power 40, full accuracy); the enemy's attack technique 2 (the same); item
// BATTLE_RUN_DROP_ITEM; every random value 0 (each roll draws its lowest value); the battle
// overlay's sprite table, image sets and effect table, each row naming the one sprite file or
// effect model file the disc holds; and the encounter record: battle BATTLE_RUN_ID on arena 1
// without music, its one enemy BATTLE_RUN_ENEMY_KEY at level 1 with 1 hit point.
#pragma once
#include <cstdint>

enum : int32_t {
    BATTLE_RUN_ID = 42,
    BATTLE_RUN_PARTY_SPECIES = 383,
    BATTLE_RUN_ENEMY_KEY = 500,
    BATTLE_RUN_ENEMY_HP = 1,
    BATTLE_RUN_ARENA = 1,
    BATTLE_RUN_PARTY_TECHNIQUE = 1,
    BATTLE_RUN_ENEMY_TECHNIQUE = 2,
    BATTLE_RUN_DROP_ITEM = 33,
    BATTLE_RUN_SPRITE_FILE = 2300, // entry 0 a sprite set's animation data
    BATTLE_RUN_EFFECT_FILE = 2301, // a model whose entry 3 is its sequence table
    BATTLE_RUN_ITEM_ICON = 60,     // battle_pictures_fill: the drop item's icon
};

void battle_tables_fill();
// Provider "battle_pictures": battle_tables_fill, and what the menus' pictures need besides: the
// drop item (type 1, icon BATTLE_RUN_ITEM_ICON) usable in battle and the one item of category 1,
// and the party species' base-form technique BATTLE_RUN_PARTY_TECHNIQUE.
void battle_pictures_fill();
