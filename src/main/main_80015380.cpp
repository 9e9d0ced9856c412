// The game state's party, cards, creature stats, skills and totals, and the play time.
#include <cstring>

#include "runtime/core/log.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"

namespace {

// Limits that the functions below hold values to. Not every sum is held to them: the set bonuses
// in gamestate_creature_totals are added after the last cap. CLOCK_SECOND is 15360 units, a
// multiple of 256, which gamestate_play_time_tick relies on to keep a fraction with a mask.
enum : int32_t {
    LEVEL_MAX = 99,
    POINTS_MAX = 9999, // HP and MP
    STAT_MAX = 999,
    HOURS_MAX = 999,
    CLOCK_SECOND = 60 * 256, // clock units
    SKILL_FIRST = 3,         // ids 0 to 2 are not skills
};

// Changed from the console, which trusted its callers: a creature index outside 0 to 7 names
// no creature.
vexling_record* creature_of(int32_t n) {
    if (n < 0 || n >= (int32_t)GAMESTATE_CREATURES) {
        port_log("gamestate: creature %d does not exist", n);
        return nullptr;
    }
    return &gamestate_data.creatures[n].vexling;
}

// The limit goes by stat index: 0 and 1 stop at 99, 2 to 5 at 9999, and the rest at 999.
int32_t stat_max(int32_t s) { return s <= 1 ? LEVEL_MAX : s <= 5 ? POINTS_MAX : STAT_MAX; }

// The one place where gamestate_set_stat and gamestate_add_stat write a stat. The caller must have
// checked v and s. The value is cut to 16 bits before the range check, so 33000 turns negative and
// is stored as 0.
void store_stat(vexling_record* v, int32_t s, int32_t value) {
    int16_t x = (int16_t)value;
    if (x < 0) x = 0;
    if (x > stat_max(s)) x = (int16_t)stat_max(s);
    v->stats[s] = x;
}

// The answer points into the creature's own record, so callers can write through it or subtract
// v->skills to get the slot number. Ids below 3 are refused first, since an empty slot holds id 0
// and would otherwise match.
vexling_skill* learned_skill(vexling_record* v, int32_t id) {
    if (id < SKILL_FIRST) return nullptr;
    for (vexling_skill& skill : v->skills)
        if (skill.id == id) return &skill;
    return nullptr;
}

// The sum is made in 32 bits and capped before it is narrowed: 990 + 20 gives 999. There is no
// lower limit, so a negative value can take a total below 0.
int16_t add_capped(int16_t total, int32_t value) {
    int32_t x = total + value;
    return (int16_t)(x > STAT_MAX ? STAT_MAX : x);
}

// Low byte first, with the sign kept: bytes 0xFE 0xFF read as -2. The parts are read as bytes
// because data is a plain byte block.
int16_t equipment_i16(const uint8_t* data, uint32_t offset) { return (int16_t)(data[offset] | data[offset + 1] << 8); }

// Kinds 1 to 6 raise out[6] to out[11], kind 7 raises all six of these, and kinds 8 to 14 raise
// out[12] to out[18]. For example, kind 3 goes to out[8] and kind 8 to out[12]. Another kind
// changes nothing.
void apply_bonus(int16_t* out, uint8_t kind, int16_t value) {
    if (kind >= 1 && kind <= 6) {
        out[kind + 5] = add_capped(out[kind + 5], value);
    } else if (kind == 7) {
        for (int32_t i = 6; i <= 11; i++) out[i] = add_capped(out[i], value);
    } else if (kind >= 8 && kind <= 14) {
        out[kind + 4] = add_capped(out[kind + 4], value);
    }
}

// The bonus kinds at kind_a and kind_b take their values from offsets 6 and 8.
void apply_bonuses(int16_t* out, const uint8_t* data, uint32_t kind_a, uint32_t kind_b) {
    if (data[kind_a]) apply_bonus(out, data[kind_a], equipment_i16(data, 6));
    if (data[kind_b]) apply_bonus(out, data[kind_b], equipment_i16(data, 8));
}

// Adds one worn item to the totals. The item type decides where the main value and the bonus kinds
// lie in the equipment data, so an offset means different things for different types. An unknown
// item or one without equipment data adds nothing.
void apply_item(int16_t* out, int32_t id) {
    const records_item_record* item = records_item(id);
    if (!item || !item->equipment) return;
    const uint8_t* data = item->equipment;
    if (item->type >= 2 && item->type <= 14) {
        out[6] = add_capped(out[6], equipment_i16(data, 10));
        apply_bonuses(out, data, 12, 13);
    } else if (item->type >= 15 && item->type <= 20) {
        out[7] = add_capped(out[7], equipment_i16(data, 12));
        apply_bonuses(out, data, 10, 11);
    } else if (item->type >= 21 && item->type <= 24) {
        // These types have one bonus and no main value; the kind is at offset 8 and its value at
        // offset 6.
        if (data[8]) apply_bonus(out, data[8], equipment_i16(data, 6));
    } else {
        // Returns before the shared step below, so a type outside 2 to 24 does not raise out[11]
        // either.
        return;
    }
    out[11] = add_capped(out[11], equipment_i16(data, 0));
}

int16_t reduced(int16_t total, int16_t by) { return (int16_t)(total - by < 0 ? 0 : total - by); }

} // namespace

// Answers -1 for a bad slot, and also for an empty one, since gamestate_default_names fills the
// party with -1. Callers must check the answer before using it as an index.
int32_t gamestate_party_member(int32_t slot) {
    if (slot < 0 || slot > 2) return -1;
    return gamestate_data.party[slot];
}

// Changed from the console, which read past its three rows: another row changes nothing.
void gamestate_select_party_row(int32_t row) {
    if (row < 0 || row >= (int32_t)GAMESTATE_PARTY_ROWS) {
        port_log("gamestate: party row %d does not exist", row);
        return;
    }
    gamestate_data.party_row = row;
    for (int32_t k = 0; k < 3; k++) {
        int32_t n = gamestate_party_rows[row][k];
        gamestate_data.party[k] = n;
        // A code of n + 3 marks the creature as joined. Row 1 holds creatures 2, 3 and 6, which
        // get codes 5, 6 and 9. Creatures of the former party keep their codes.
        gamestate_data.creatures[n].code = n + 3;
    }
}

// Changed from the console: a card id outside the collection changes nothing.
void gamestate_add_point(int32_t card, int32_t n) {
    if (card < 0 || card >= (int32_t)GAMESTATE_CARDS) {
        port_log("gamestate: card %d does not exist", card);
        return;
    }
    int8_t count = (int8_t)(gamestate_data.cards[card] + n);
    gamestate_data.cards[card] = count > (int8_t)GAMESTATE_CARD_MAX ? (int8_t)GAMESTATE_CARD_MAX : count;
    // The mark is set whatever n is, and it stays when gamestate_flag_set later takes the card
    // away.
    gamestate_data.card_marks[card] = 1;
}

// Needs gamestate_starter_list filled. An id listed twice adds two cards, up to the cap, on top of
// what the collection already holds. The decks all receive the same list in the same order.
void gamestate_starter_cards() {
    for (int32_t id : gamestate_starter_list) gamestate_add_point(id, 1);
    for (gamestate_deck& deck : gamestate_data.decks)
        for (uint32_t i = 0; i < GAMESTATE_DECK_CARDS; i++) deck.cards[i] = (int16_t)gamestate_starter_list[i];
}

// Changed from the console, which read a block before the creatures for an empty slot: a slot
// without a creature answers -1 as a slot above 2 does.
int32_t gamestate_party_member_kind(int32_t slot) {
    int32_t n = gamestate_party_member(slot);
    if (n < 0 || n >= (int32_t)GAMESTATE_CREATURES) return -1;
    // Undoes the + 3 of gamestate_select_party_row: code 9 answers 6.
    return gamestate_data.creatures[n].code - 3;
}

void gamestate_set_stat(int32_t creature, int32_t stat, int32_t value) {
    vexling_record* v = creature_of(creature);
    if (!v || stat < 0 || stat >= (int32_t)VEXLING_STATS) return;
    store_stat(v, stat, value);
}

// The new value is held to the fixed limit of the stat, not to another stat: raising stats[2] does
// not stop at the maximum in stats[3]. Going down stops at 0, so 20 with a delta of -50 gives 0.
void gamestate_add_stat(int32_t creature, int32_t stat, int32_t delta) {
    vexling_record* v = creature_of(creature);
    if (!v || stat < 0 || stat >= (int32_t)VEXLING_STATS) return;
    store_stat(v, stat, v->stats[stat] + delta);
}

// Works on a copy, so the record stays as it is. The order matters: items are added with a cap,
// then reductions are taken off with a floor of 0, then the set bonus is added. out needs room for
// VEXLING_TOTALS values and is left unwritten when the creature does not exist.
void gamestate_creature_totals(int32_t creature, int16_t* out) {
    vexling_record* v = creature_of(creature);
    if (!v) return;
    memcpy(out, v->stats, sizeof v->stats);
    memcpy(out + VEXLING_STATS, v->reductions, sizeof v->reductions);
    for (int16_t id : v->equipped)
        if (id > 0) apply_item(out, id);
    out[6] = reduced(out[6], out[19]);
    out[7] = reduced(out[7], out[20]);
    out[10] = reduced(out[10], out[21]);
    // The four places must match the creature's set in order; the same items in other places earn
    // no bonus.
    if (memcmp(v->equipped, gamestate_equipment_sets[creature], sizeof gamestate_equipment_sets[creature]) != 0) return;
    // Added without a cap, so these six totals can end above 999.
    for (int32_t i = 0; i < 6; i++) out[6 + i] = (int16_t)(out[6 + i] + gamestate_set_bonuses[creature][i]);
}

// Packs the set skills that are still learned to the front: 7, -1, 9 becomes 7, 9, -1 with a count
// of 2. For a creature that does not exist it answers 0 and leaves out unwritten.
int32_t gamestate_find_skills(int32_t creature, int16_t* out) {
    vexling_record* v = creature_of(creature);
    if (!v) return 0;
    int32_t count = 0;
    for (int16_t id : v->set_skills)
        if (learned_skill(v, id)) out[count++] = id;
    for (int32_t k = count; k < 3; k++) out[k] = -1;
    return count;
}

// Reads three ids. One that is not learned becomes -1 in its own place, so gaps stay until
// gamestate_find_skills packs them. The same id may be set twice.
void gamestate_set_skills(int32_t creature, const int16_t* ids) {
    vexling_record* v = creature_of(creature);
    if (!v) return;
    for (int32_t k = 0; k < 3; k++) v->set_skills[k] = learned_skill(v, ids[k]) ? ids[k] : (int16_t)-1;
}

// out needs VEXLING_SKILLS entries. The unused end is filled with 0, unlike gamestate_find_skills,
// which uses -1.
void gamestate_list_skills(int32_t creature, int16_t* out) {
    vexling_record* v = creature_of(creature);
    if (!v) return;
    int32_t count = 0;
    for (const vexling_skill& skill : v->skills)
        if (skill.id >= SKILL_FIRST) out[count++] = skill.id;
    for (int32_t k = count; k < (int32_t)VEXLING_SKILLS; k++) out[k] = 0;
}

// Takes the first slot with id 0 and answers 1. The answer is 0 when the skill is already known,
// when no slot is free or when the creature does not exist. Only id and learned are written; the
// slot's other fields keep their values.
int32_t gamestate_learn_skill(int32_t creature, int32_t id) {
    vexling_record* v = creature_of(creature);
    if (!v || learned_skill(v, id)) return 0;
    for (vexling_skill& skill : v->skills) {
        if (skill.id != 0) continue;
        skill.id = (int16_t)id;
        skill.learned = 1;
        return 1;
    }
    return 0;
}

// Copies the whole skill record to out and answers its slot number, or -1 with out unwritten.
int32_t gamestate_get_skill(int32_t creature, int32_t id, uint8_t* out) {
    vexling_record* v = creature_of(creature);
    vexling_skill* skill = v ? learned_skill(v, id) : nullptr;
    if (!skill) return -1;
    memcpy(out, skill, sizeof *skill);
    return (int32_t)(skill - v->skills);
}

// The whole record is replaced, its id included, so in must carry the same id for later lookups to
// find the skill.
int32_t gamestate_put_skill(int32_t creature, int32_t id, const uint8_t* in) {
    vexling_record* v = creature_of(creature);
    vexling_skill* skill = v ? learned_skill(v, id) : nullptr;
    if (!skill) return -1;
    memcpy(skill, in, sizeof *skill);
    return (int32_t)(skill - v->skills);
}

// Hands out the live record, not a copy; null for an index outside 0 to 7.
vexling_record* gamestate_creature(int32_t creature) { return creature_of(creature); }

void gamestate_reset_clock() {
    gamestate_data.play_accumulator = 0;
    gamestate_data.hours = gamestate_data.minutes = gamestate_data.seconds = 0;
    gamestate_data.play_stopped = 0;
}

// At most one second a call; whole units beyond it are dropped.
void gamestate_play_time_tick() {
    if (gamestate_data.play_accumulator < CLOCK_SECOND) return;
    // Keeps the part below 256, which is right because a second is 60 * 256 units: 15400 leaves
    // 40. From 31000 one second is counted and 24 units stay.
    gamestate_data.play_accumulator &= 255;
    uint16_t seconds = gamestate_data.seconds + 1, minutes = gamestate_data.minutes, hours = gamestate_data.hours;
    if (seconds == 60) {
        seconds = 0;
        minutes++;
    }
    if (minutes == 60) {
        minutes = 0;
        hours++;
    }
    // The clock stops at 999:59:59. A further tick carries to hour 1000 and lands here again, so
    // the time stays put.
    if (hours > HOURS_MAX) {
        hours = HOURS_MAX;
        minutes = seconds = 59;
        gamestate_data.play_stopped = 1;
    }
    gamestate_data.hours = hours;
    gamestate_data.minutes = minutes;
    gamestate_data.seconds = seconds;
}
