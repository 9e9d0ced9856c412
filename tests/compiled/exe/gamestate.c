/* The game state's functions: a new game, the map fields, the party, cards, stats, skills,
   the creature totals with equipment and the play time. */
#include "gamestate.h"

#include "cdload.h"
#include "library.h"
#include "pad.h"
#include "records.h"

/* Builds and changes the saved game state in gamestate_data, and offers its functions through the
   slots at the end of that record. A new game clears the saved part, then fills in names, starter
   cards and base stats from loaded text and species tables. Map changes are made in two steps, a
   request and a later apply. Stats and totals are kept in range as they are written, and the skill
   functions share one search that decides what counts as learned. */
enum { NAME_TEXT_PLAYER = 134, NAME_TEXT_DECKS = 50, NAME_TEXT_SPECIES = 78, SKILL_FIRST = 3 };

/* Entry k of a text table: a count, then the entries' offsets from the table's start. */
static const char *text_entry(const uint8_t *table, int32_t k) {
    const int32_t *words = (const int32_t *)table;
    if (k < 0 || k > words[0]) return 0;
    /* Word 0 is the count, so entry 0 has its offset in word 1. Offsets are in bytes, hence the
       byte pointer. */
    return (const char *)table + words[k + 1];
}

/* Writes at most room - 1 characters and then the ending zero, so a 24-byte name keeps 23. Room
   must be at least 1. */
static void copy_text(char *to, const char *from, int32_t room) {
    while (--room > 0 && *from) *to++ = *from++;
    *to = 0;
}

static const char *language_text(int32_t base, int32_t k) {
    /* The files of one text lie in a row by language: base 50 with language 1 loads file 51. */
    return text_entry(cdload_module.cdload_load_file(base + records_language), k);
}

static void gamestate_default_names(void) {
    int32_t n, k;
    copy_text(gamestate_data.name, language_text(NAME_TEXT_PLAYER, 11), sizeof gamestate_data.name);
    for (k = 0; k < 3; k++) gamestate_data.party[k] = -1;
    for (k = 0; k < 3; k++)
        copy_text(gamestate_data.decks[k].name, language_text(NAME_TEXT_DECKS, 22 + k), sizeof gamestate_data.decks[k].name);
    /* Adds to the card counts, so it relies on the new game having cleared them first. */
    gamestate_data.funcs.gamestate_starter_cards();
    for (n = 0; n < GAMESTATE_CREATURES; n++) {
        const struct species_record *s = &records_species[n];
        struct vexling_record *v = &gamestate_data.creatures[n].record;
        copy_text(v->name, language_text(NAME_TEXT_SPECIES, s->name_text), sizeof v->name);
        v->stats[STAT_LEVEL] = 1;
        /* Current value and maximum start equal. Stat 1 isn't filled here and keeps the zero from
           the new game's clearing. */
        v->stats[2] = v->stats[3] = s->hp;
        v->stats[4] = v->stats[5] = s->mp;
        for (k = 0; k < 8; k++) v->stats[6 + k] = s->stats[k];
        for (k = 0; k < 4; k++) v->stats[14 + k] = s->stats14[k];
        v->stats[18] = s->stat18;
    }
}

static void gamestate_new_game(void) {
    /* Stops at current_map, so the function slots behind it survive. Fields from there on keep
       their old values unless set below. */
    memset(&gamestate_data, 0, offsetof(struct gamestate_record, current_map));
    gamestate_data.started = 1;
    gamestate_data.minus_one = -1;
    gamestate_data.current_map = gamestate_data.pending_map = 0x1600;
    gamestate_data.scene_param = 0;
    gamestate_data.countdown[0] = 1;
    gamestate_data.countdown[1] = 8;
    gamestate_data.countdown[2] = 0;
    gamestate_data.countdown[3] = 60;
    gamestate_default_names();
    /* Gives a start value from 512 to 1023. */
    gamestate_data.encounter_counter = 512 + (pad_random.pad_random_next() & 511);
}

static void gamestate_apply_pending_map(void) {
    /* 0 means no request, so map 0 can't be asked for. */
    if (!gamestate_data.pending_map) return;
    gamestate_data.previous_map = gamestate_data.current_map;
    gamestate_data.current_map = gamestate_data.pending_map;
    gamestate_data.pending_map = 0;
}

static int32_t gamestate_current_map(void) { return gamestate_data.current_map; }

static int32_t gamestate_scene_param(void) { return gamestate_data.scene_param; }

/* The parameter takes effect at once, while current_map changes only when the request is applied.
   A second request before then replaces the first. */
static void gamestate_set_pending_map(int32_t map, int32_t param) {
    gamestate_data.pending_map = map;
    gamestate_data.scene_param = param;
}

static int32_t gamestate_has_pending_map(void) { return gamestate_data.pending_map != 0; }

static int32_t gamestate_previous_map(void) { return gamestate_data.previous_map; }

static int32_t gamestate_party_member(int32_t slot) {
    /* The unsigned compare turns away negative slots along with those above 2. */
    if ((uint32_t)slot > 2) return -1;
    return gamestate_data.party[slot];
}

/* Also marks the row's three creatures as joined through their code. Creatures of the former row
   stay joined. */
static void gamestate_select_party_row(int32_t row) {
    const uint8_t *members = gamestate_party_rows[row];
    int32_t k;
    gamestate_data.party_row = row;
    for (k = 0; k < 3; k++) {
        int32_t c = members[k];
        gamestate_data.party[k] = c;
        gamestate_data.creatures[c].code = c + 3;
    }
}

static void gamestate_add_point(int32_t card, int32_t n) {
    int8_t count = (int8_t)(gamestate_data.cards[card] + n);
    /* Nine copies is the most: 8 + 3 is stored as 9. Only the upper end is held here; removal in
       flags.c stops at zero itself. */
    gamestate_data.cards[card] = count > 9 ? 9 : count;
    gamestate_data.card_marks[card] = 1;
}

/* The points go in from the list's last card back to its first; each deck takes the list by an
   index counting down. */
static void gamestate_starter_cards(void) {
    const int32_t *id = gamestate_starter_list + GAMESTATE_DECK_CARDS;
    /* The list's cards are counted once, though all three decks are filled with them. A card
       listed three times adds three copies. */
    int32_t d, k;
    while (id != gamestate_starter_list) gamestate_add_point(*--id, 1);
    for (d = 0; d < 3; d++)
        for (k = GAMESTATE_DECK_CARDS - 1; k >= 0; k--) gamestate_data.decks[d].cards[k] = (int16_t)gamestate_starter_list[k];
}

static int32_t gamestate_party_member_kind(int32_t slot) {
    if (slot > 2) return -1;
    /* Takes back the 3 added on joining: a code of 7 gives creature 4. */
    return gamestate_data.creatures[gamestate_data.party[slot]].code - 3;
}

/* Stats 0 and 1 end at 99, 2 to 5 at 9999 and the rest at 999. */
static int32_t stat_limit(int32_t stat) {
    if (stat < 2) return 99;
    if (stat < 6) return 9999;
    return 999;
}

static void stat_store(int32_t n, int32_t stat, int32_t value) {
    /* The value is cut to 16 bits before it is limited, so callers must stay within that range:
       40000 would turn negative and be stored as 0. */
    int16_t v = (int16_t)value;
    int32_t limit = stat_limit(stat);
    if (v < 0) v = 0;
    if (v > limit) v = (int16_t)limit;
    gamestate_data.creatures[n].record.stats[stat] = v;
}

static void gamestate_set_stat(int32_t n, int32_t stat, int32_t value) {
    if ((uint32_t)stat < STATS) stat_store(n, stat, value);
}

static void gamestate_add_stat(int32_t n, int32_t stat, int32_t delta) {
    /* The unsigned compare rejects negative stat numbers too. Lowering 30 by 50 stores 0. */
    if ((uint32_t)stat < STATS) stat_store(n, stat, gamestate_data.creatures[n].record.stats[stat] + delta);
}

static int16_t capped(int32_t value) { return (int16_t)(value > 999 ? 999 : value); }

static int16_t equipment_value(const uint8_t *data, int32_t offset) { return *(const int16_t *)(data + offset); }

/* Kinds 1 to 6 raise one total from 6 on, 7 all of 6 to 11, 8 to 14 one from 12 on. */
static void totals_bonus(int16_t *out, int32_t kind, int32_t value) {
    int32_t i;
    if (kind >= 1 && kind <= 6) {
        /* Kind 1 reaches out[6] and kind 6 out[11]; from kind 8 the step is 4, so kind 10 reaches
           out[14]. */
        out[kind + 5] = capped(out[kind + 5] + value);
    } else if (kind == 7) {
        for (i = 6; i <= 11; i++) out[i] = capped(out[i] + value);
    } else if (kind >= 8 && kind <= 14) {
        out[kind + 4] = capped(out[kind + 4] + value);
    }
}

/* The item's type decides how its equipment bytes are read. Types 2 to 14 keep their main value at
   10 and bonus kinds at 12 and 13; types 15 to 20 have the main value at 12 and the kinds at 10
   and 11. A kind of 0 means no bonus. */
static void totals_item(int16_t *out, int32_t id) {
    const struct item_record *item = records_funcs.records_item(id);
    const uint8_t *e = item->equipment;
    int32_t type = item->type;
    if (type >= 2 && type <= 14) {
        out[6] = capped(out[6] + equipment_value(e, 10));
        if (e[12]) totals_bonus(out, e[12], equipment_value(e, 6));
        if (e[13]) totals_bonus(out, e[13], equipment_value(e, 8));
    } else if (type >= 15 && type <= 20) {
        out[7] = capped(out[7] + equipment_value(e, 12));
        if (e[10]) totals_bonus(out, e[10], equipment_value(e, 6));
        if (e[11]) totals_bonus(out, e[11], equipment_value(e, 8));
    } else if (type >= 21 && type <= 24) {
        if (e[8]) totals_bonus(out, e[8], equipment_value(e, 6));
    } else {
        /* Leaves before the shared addition to out[11], so other types change no total. */
        return;
    }
    out[11] = capped(out[11] + equipment_value(e, 0));
}

static int16_t lowered(int16_t total, int16_t by) { return total > by ? (int16_t)(total - by) : 0; }

/* The order matters: base stats, equipment capped at 999, reductions, then the set bonus. A total
   of 990 with 20 from an item becomes 999, and a reduction of 100 leaves 899. The caller's array
   must hold TOTALS entries. */
static void gamestate_creature_totals(int32_t n, int16_t *out) {
    const struct vexling_record *v = &gamestate_data.creatures[n].record;
    int32_t i;
    for (i = 0; i < STATS; i++) out[i] = v->stats[i];
    for (i = 0; i < 3; i++) out[STATS + i] = v->reductions[i];
    for (i = 0; i < 6; i++)
        if (v->equipped[i] > 0) totals_item(out, v->equipped[i]);
    out[6] = lowered(out[6], out[19]);
    out[7] = lowered(out[7], out[20]);
    out[10] = lowered(out[10], out[21]);
    /* The first four places must match the creature's set place by place; one difference ends the
       function without the bonus. */
    for (i = 0; i < 4; i++)
        if (v->equipped[i] != gamestate_equipment_sets[n][i]) return;
    /* Added after the cap, so a total can pass 999 here. */
    for (i = 0; i < 6; i++) out[6 + i] += gamestate_set_bonuses[n][i];
}

static struct vexling_skill *learned(struct vexling_record *v, int32_t id) {
    struct vexling_skill *s;
    /* Keeps the 0 of a free slot and the -1 of an empty choice from matching. */
    if (id < SKILL_FIRST) return 0;
    for (s = v->skills; s < v->skills + GAMESTATE_SKILLS; s++)
        if (s->id == id) return s;
    return 0;
}

static int32_t gamestate_find_skills(int32_t n, int16_t *out) {
    struct vexling_record *v = &gamestate_data.creatures[n].record;
    int32_t k, count = 0;
    /* Closes gaps: choices 5, -1, 9 come out as 5, 9, -1 with a count of 2, if both are learned. */
    for (k = 0; k < 3; k++)
        if (learned(v, v->set_skills[k])) out[count++] = v->set_skills[k];
    for (k = count; k < 3; k++) out[k] = -1;
    return count;
}

static void gamestate_set_skills(int32_t n, const int16_t *ids) {
    struct vexling_record *v = &gamestate_data.creatures[n].record;
    int32_t k;
    /* Choices keep their places here, and one that isn't learned becomes -1. */
    for (k = 0; k < 3; k++) v->set_skills[k] = learned(v, ids[k]) ? ids[k] : -1;
}

/* Packs the learned ids in slot order and fills up with zeros, so out must hold GAMESTATE_SKILLS
   entries. */
static void gamestate_list_skills(int32_t n, int16_t *out) {
    const struct vexling_record *v = &gamestate_data.creatures[n].record;
    int32_t k, count = 0;
    for (k = 0; k < GAMESTATE_SKILLS; k++)
        if (v->skills[k].id >= SKILL_FIRST) out[count++] = v->skills[k].id;
    while (count < GAMESTATE_SKILLS) out[count++] = 0;
}

/* Returns 0 both when the skill is already known and when no slot is free. The id must be 3 or
   more, or the other functions won't find it. */
static int32_t gamestate_learn_skill(int32_t n, int32_t id) {
    struct vexling_record *v = &gamestate_data.creatures[n].record;
    int32_t k;
    if (learned(v, id)) return 0;
    for (k = 0; k < GAMESTATE_SKILLS; k++)
        if (v->skills[k].id == 0) {
            v->skills[k].id = (int16_t)id;
            v->skills[k].learned = 1;
            return 1;
        }
    return 0;
}

/* Copies the whole 20-byte skill and returns its slot; on -1 out is left untouched. */
static int32_t gamestate_get_skill(int32_t n, int32_t id, uint8_t *out) {
    struct vexling_record *v = &gamestate_data.creatures[n].record;
    struct vexling_skill *s = learned(v, id);
    if (!s) return -1;
    memcpy(out, s, sizeof *s);
    return s - v->skills;
}

static int32_t gamestate_put_skill(int32_t n, int32_t id, const uint8_t *in) {
    struct vexling_record *v = &gamestate_data.creatures[n].record;
    struct vexling_skill *s = learned(v, id);
    if (!s) return -1;
    /* Overwrites the id as well, so the bytes must carry the same id or the slot becomes another
       skill. */
    memcpy(s, in, sizeof *s);
    return s - v->skills;
}

/* Points into the live state: writes through it skip the limits of stat_store. */
static struct vexling_record *gamestate_creature(int32_t n) { return &gamestate_data.creatures[n].record; }

static void gamestate_reset_clock(void) {
    gamestate_data.play_acc = 0;
    gamestate_data.hours = gamestate_data.minutes = gamestate_data.seconds = 0;
    gamestate_data.stopped = 0;
}

static void gamestate_play_time_tick(void) {
    /* play_acc has 8 fraction bits, and 60 * 256 = 15360 makes one second. At 15400 the mask below
       leaves 40 for the next second. */
    if (gamestate_data.play_acc < 60 * 256) return;
    gamestate_data.play_acc &= 0xFF;
    if (++gamestate_data.seconds < 60) return;
    gamestate_data.seconds = 0;
    if (++gamestate_data.minutes < 60) return;
    gamestate_data.minutes = 0;
    /* After 999:59:59 the hours would reach 1000, so the clock is put back to that time and marked
       stopped. */
    if (gamestate_data.hours + 1 < 1000) {
        gamestate_data.hours++;
        return;
    }
    gamestate_data.hours = 999, gamestate_data.minutes = 59, gamestate_data.seconds = 59;
    gamestate_data.stopped = 1;
}

/* The function slots are filled by position; two with the same signature, such as current map and
   scene parameter, could be swapped without a compile error. */
struct gamestate_record gamestate_data PINNED(gamestate_data) = {
    .funcs = {
        gamestate_new_game, gamestate_apply_pending_map, gamestate_current_map, gamestate_scene_param,
        gamestate_set_pending_map, gamestate_has_pending_map, gamestate_previous_map, gamestate_party_member,
        gamestate_select_party_row, gamestate_add_point, gamestate_starter_cards, gamestate_party_member_kind,
        gamestate_set_stat, gamestate_add_stat, gamestate_creature_totals, gamestate_find_skills,
        gamestate_set_skills, gamestate_list_skills, gamestate_learn_skill, gamestate_get_skill,
        gamestate_put_skill, gamestate_creature, gamestate_reset_clock, gamestate_play_time_tick,
    },
};
