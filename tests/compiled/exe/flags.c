/* The story flags: a flag id's group (bits 9 to 15) says whether its index (bits 0 to 8) names
   a bit, a condition, an item, a card or an action. */
#include "gamestate.h"

#include "heap.h"
#include "records.h"

/* Tests and sets game state through numbered flags. A test splits the id into group and index,
   works out 0 or 1 from a bit, an item, a card, the mode or a condition, and compares that with
   the wanted value. A set uses the same split to change a bit or a count, or to start a battle,
   shop, event or screen. Conditions can test flags in turn, and some change the state while being
   tested. Everything works on the shared records gamestate_data and gamestate_flags. */
enum {
    GROUP_GAME_MODE = 48,
    GROUP_CONDITION = 56,
    GROUP_STRENGTH = 57,
    GROUP_BATTLE = 58,
    GROUP_CARD_BATTLE_ODD = 59,
    GROUP_CARD_BATTLE_EVEN = 60,
    GROUP_SHOP = 61,
    GROUP_SCREEN = 62,
    GROUP_GATE = 63,
    GROUP_ITEMS_FIRST = 64,
    GROUP_ITEMS_LAST = 71,
    GROUP_EVENT = 72,
    GROUP_CARDS = 73,
    GROUP_TRAINING = 74,
    CONDITION_END = 0xFF,
    MONEY_MOST = 9999999,
    TASK_CLASS_COMPANION = 22,
    ITEM_TWO_PLACES = 7,
};

/* The field's routines, called where FIELDSTG lies: leaving the map, starting the event of an
   event-id entry, opening its screen; and the slot of its battle request in its encounter
   table. */
#define FIELD_LEAVE ((void (*)(int32_t, int32_t, int32_t, int32_t, int32_t))0x8008B770)
#define FIELD_START_EVENT ((void (*)(int32_t))0x8008BFA4)
#define FIELD_OPEN_SCREEN ((void (*)(int32_t))0x8008C000)
/* Unlike the fixed routines above, this is a pointer read from memory at the moment of the call,
   so the current content of the slot decides what runs. */
#define FIELD_BATTLE_START_SLOT (*(void (**)(int32_t))0x80091C34)

/* Declared early because the calls form a loop: a flag test can run a condition, and a counting
   condition tests flags. The loop ends there, since the counted ids lie in bit groups 8 and 14. */
static int32_t gamestate_flag_test(int32_t id, int32_t want);

/* The byte of a bit group's flag, or null for a group without bits. */
static uint8_t *flag_byte(int32_t group, int32_t b) {
    uint8_t *base;
    /* The groups lie packed in flag_bytes and the index isn't checked against a group's size.
       Group 3 owns the single byte 0x14, so its indices end at 7; index 8 would be group 4's first
       flag. Moving an offset changes what existing saved bits mean. */
    switch (group) {
    case 0: base = gamestate_flags.bytes; break;
    case 1: base = gamestate_data.flag_bytes; break;
    case 2: base = gamestate_data.flag_bytes + 0x12; break;
    case 3: base = gamestate_data.flag_bytes + 0x14; break;
    case 4: base = gamestate_data.flag_bytes + 0x15; break;
    case 5: base = gamestate_data.flag_bytes + 0x16; break;
    case 6: base = gamestate_data.flag_bytes + 0x1A; break;
    case 7: base = gamestate_data.flag_bytes + 0x22; break;
    case 8: base = gamestate_data.flag_bytes + 0x2E; break;
    case 12: base = gamestate_data.flag_bytes + 0x32; break;
    case 13: base = gamestate_data.flag_bytes + 0x34; break;
    case 14: base = gamestate_data.flag_bytes + 0x3D; break;
    case 16: base = gamestate_data.flag_bytes + 0x48; break;
    case 32: base = gamestate_data.flag_bytes + 0x66; break;
    default: return 0;
    }
    /* Eight flags to a byte, lowest bit first: index 18 is byte 2, and the callers then pick bit
       18 & 7 = 2. */
    return base + (b >> 3);
}

static int32_t item_owned(int32_t item) { return gamestate_data.bag[item] || gamestate_data.equipped[item]; }

/* Empties the first place that wears the item: the party's places first, then those of every
   joined creature. A two-place item empties places 2 and 3. */
static void item_take_worn(int32_t item) {
    int32_t pass, k, place;
    /* Pass 0 walks the three party slots, pass 1 all creature blocks, so a party member loses the
       item before a creature outside the party does. */
    for (pass = 0; pass < 2; pass++)
        for (k = 0; k < (pass ? GAMESTATE_CREATURES : 3); k++) {
            int32_t c = pass ? k : gamestate_data.party[k];
            struct vexling_record *v;
            /* An empty party slot is -1. In pass 1 a code of 2 or less means not joined, as joined
               creatures have index + 3. */
            if (c < 0 || (pass && gamestate_data.creatures[c].code <= 2)) continue;
            v = &gamestate_data.creatures[c].record;
            for (place = 0; place < 6; place++) {
                if (v->equipped[place] != item) continue;
                if (records_funcs.records_item_is(item, ITEM_TWO_PLACES))
                    v->equipped[2] = v->equipped[3] = 0;
                else
                    v->equipped[place] = 0;
                /* Drops by one even when two places were emptied: a two-place item counts as one
                   worn copy. */
                gamestate_data.equipped[item]--;
                return;
            }
        }
}

static void item_take(int32_t item) {
    /* A copy in the bag goes first; worn equipment is touched when the bag has none. With neither,
       nothing changes. */
    if (gamestate_data.bag[item] > 0) {
        gamestate_data.bag[item]--;
        return;
    }
    if (gamestate_data.equipped[item]) item_take_worn(item);
}

static int32_t level_of(int32_t c) { return gamestate_data.creatures[c].record.stats[STAT_LEVEL]; }

/* Subs 3 and 8 change the state and then report success; the others just look. The meaning of a
   depends on sub: a party row, a creature index or a step of the level sum. */
static int32_t party_test(int32_t sub, int32_t a) {
    int32_t k, sum;
    switch (sub) {
    case 0:
        return a == gamestate_data.party_row;
    case 1:
        return gamestate_data.creatures[a].code != 0;
    case 2:
        for (k = 0; k < 3; k++)
            if (gamestate_data.party[k] == a) return 1;
        return 0;
    case 3:
        gamestate_data.creatures[a].code = a + 3;
        return 1;
    case 4:
        return gamestate_data.creatures[a].code != 0 && level_of(a) > 44;
    case 5:
        for (sum = 0, k = 0; k < 3; k++)
            if (gamestate_data.party[k] >= 0) sum += level_of(gamestate_data.party[k]);
        /* Compares the summed levels of the filled slots: a = 2 needs 60, which is three creatures
           at level 20. */
        return sum >= 15 * a + 30;
    case 6:
        return gamestate_data.creatures[a].code == 0;
    case 7:
        /* Creatures that haven't joined are skipped, so this fails at the first joined one of
           level 44 or below. */
        for (k = 0; k < GAMESTATE_CREATURES; k++)
            if (gamestate_data.creatures[k].code && level_of(k) <= 44) return 0;
        return 1;
    case 8:
        for (k = 0; k < 3; k++) {
            struct vexling_record *v;
            if (gamestate_data.party[k] < 0) continue;
            v = &gamestate_data.creatures[gamestate_data.party[k]].record;
            /* Entry 2 is the current value and entry 3 its maximum, and likewise 4 and 5. The
               maximum comes from the record itself, without equipment. */
            v->stats[STAT_HP] = v->stats[STAT_HP + 1];
            v->stats[STAT_MP] = v->stats[STAT_MP + 1];
        }
        return 1;
    case 9:
        for (k = 0; k < GAMESTATE_CREATURES; k++)
            if (!gamestate_data.creatures[k].code) return 0;
        return 1;
    default:
        return 0;
    }
}

/* Sub 0 compares; subs 1 and 2 pay in or out, held between 0 and MONEY_MOST. Those two return 0,
   so as a test they pass when the wanted value is 0, with the money already changed. */
static int32_t money_condition(int32_t sub, int32_t arg) {
    int32_t money = gamestate_data.money;
    switch (sub) {
    case 0:
        return money >= gamestate_prices_a[arg];
    case 1:
        money += gamestate_prices_b[arg];
        gamestate_data.money = money > MONEY_MOST ? MONEY_MOST : money;
        return 0;
    case 2:
        money -= gamestate_prices_c[arg];
        gamestate_data.money = money < 0 ? 0 : money;
        return 0;
    }
    return 0;
}

static int32_t flags_set_count(int32_t first, int32_t count) {
    int32_t n = 0;
    while (count--) n += gamestate_flag_test(first++, 1);
    return n;
}

static int32_t counting_condition(int32_t sub, int32_t arg) {
    int32_t n;
    /* 4109 is 8 * 512 + 13, so this asks for flags 13 to 16 of group 8 to be all set. */
    if (sub == 1) return flags_set_count(4109, 4) == 4;
    if (sub != 0) return 0;
    /* 7207 is 14 * 512 + 39: flags 39 to 45 of group 14. With 3 of them set, args 0 and 1 hold and
       arg 2 doesn't. */
    n = flags_set_count(7207, 7);
    if (arg == 0) return n >= 1;
    if (arg == 1) return n <= 5;
    if (arg == 2) return n == 6;
    return 0;
}

/* The first record whose id byte equals b; the table ends at an id of 0xFF. */
#ifndef CODE_WRITTEN_OTHERWISE
static const struct condition_record *condition_find(int32_t b) {
    const struct condition_record *c;
    /* The end record is checked before the comparison, so index 255 finds nothing. Where ids
       repeat, the earlier record hides the later one. */
    for (c = gamestate_conditions; c->id != CONDITION_END; c++)
        if (c->id == b) return c;
    return 0;
}
#else
/* Written as a do-while that steps to a record before it tests it: the compiler forms the
   address one record below the table and reads the first id 3 bytes above it. */
static const struct condition_record *condition_find(int32_t b) {
    const struct condition_record *c = gamestate_conditions - 1;
    do
        c++;
    while (c->id != CONDITION_END && c->id != b);
    return c->id == b ? c : 0;
}
#endif

/* The high half of op picks the kind of condition and the low half its variant: op 0x17 calls
   party_test with sub 7. Running a condition may pay money, heal or join a creature, so a test
   isn't free of effects. */
static int32_t condition_run(int32_t b, int32_t want) {
    const struct condition_record *c = condition_find(b);
    const struct mode_range *range;
    struct task_object *task;
    int32_t r, sub;
    /* An index without a record counts as false: it passes when 0 is wanted and fails when 1 is. */
    if (!c) return want == 0;
    sub = c->op & 0x0F;
    switch (c->op >> 4) {
    case 0:
        if (sub == 0)
            r = item_owned(7) && item_owned(89) && item_owned(167);
        else if (sub == 1)
            r = item_owned(105) && item_owned(119) && item_owned(131) && item_owned(144) && item_owned(156);
        else
            r = 0;
        break;
    case 1:
        r = party_test(sub, c->arg);
        break;
    case 2:
        r = money_condition(sub, c->arg);
        break;
    case 3:
        /* Both ends belong to the range, and arg must be a valid row of the table. */
        range = &gamestate_mode_ranges[c->arg];
        r = range->low <= gamestate_data.game_mode && gamestate_data.game_mode <= range->high;
        break;
    case 4:
        r = counting_condition(sub, c->arg);
        break;
    case 5:
        /* This kind acts instead of asking: it moves the companion task to substate 3 and then
           counts as true. */
        task = heap_objects.heap_objects_find(TASK_CLASS_COMPANION, -1, -1);
        task->set_substate(task, 3);
        r = 1;
        break;
    default:
        r = 0;
        break;
    }
    return r == want;
}

static int32_t party_strength(void) {
    /* Needs all TOTALS entries, since gamestate_creature_totals also writes the three reductions
       behind the 19 stats. */
    int16_t totals[TOTALS];
    int32_t k, sum = 0;
    for (k = 0; k < 3; k++) {
        if (gamestate_data.party[k] < 0) continue;
        gamestate_data.funcs.gamestate_creature_totals(gamestate_data.party[k], totals);
        sum += totals[11];
    }
    return sum;
}

static int32_t gamestate_flag_test(int32_t id, int32_t want) {
    int32_t group = id >> 9 & 0x7F, b = id & 0x1FF, r;
    uint8_t *byte;
    /* Brings any nonzero value to 1, because the results below are 0 or 1 and are compared for
       equality. */
    want = want != 0;
    switch (group) {
    case GROUP_GAME_MODE:
        r = gamestate_data.game_mode == b;
        break;
    case GROUP_CONDITION:
        return condition_run(b, want);
    case GROUP_STRENGTH:
        r = party_strength() >= gamestate_strength_thresholds[b];
        break;
    case GROUP_GATE:
        /* One index range covers two counters: 0 to 29 ask for gate_a of 1 to 30, and from 30 on
           for gate_b from 1 up. A gate of 0 matches no index. */
        r = b < 30 ? gamestate_data.gate_a == b + 1 : gamestate_data.gate_b == b - 29;
        break;
    /* The index alone names the item, so 64 * 512 + 7 and 65 * 512 + 7 both mean item 7. */
    case GROUP_ITEMS_FIRST ... GROUP_ITEMS_LAST:
        r = item_owned(b);
        break;
    case GROUP_CARDS:
        r = gamestate_data.cards[b] != 0;
        break;
    default:
        byte = flag_byte(group, b);
        /* Groups that can only be set, such as battles and shops, end up here and pass whatever
           value is wanted. */
        if (!byte) return 1;
        r = *byte >> (b & 7) & 1;
        break;
    }
    return r == want;
}

static void gamestate_flag_set(int32_t id, int32_t value) {
    int32_t group = id >> 9 & 0x7F, b = id & 0x1FF;
    uint8_t *byte;
    switch (group) {
    case GROUP_CONDITION:
        /* Run for its effects; the result is dropped and value plays no part. */
        condition_run(b, 1);
        break;
    case GROUP_BATTLE:
        FIELD_BATTLE_START_SLOT(b);
        break;
    case GROUP_CARD_BATTLE_ODD:
        /* The two groups split the numbers between them: index 4 gives 9 here and 10 in the even
           group. */
        FIELD_LEAVE(0x0700, 2 * b + 1, 0, 0, 0);
        break;
    case GROUP_CARD_BATTLE_EVEN:
        FIELD_LEAVE(0x0700, 2 * b + 2, 0, 0, 0);
        break;
    case GROUP_SHOP:
        /* Indices 30 to 48, 68, 69 and those from 75 up fall through to the screen call. */
        if (b <= 29)
            FIELD_LEAVE(0x0F00, b, 0, 0, 0);
        else if ((b >= 49 && b <= 67) || (b >= 70 && b <= 74))
            FIELD_LEAVE(0x1300, b, 0, 0, 0);
        else
            FIELD_OPEN_SCREEN(b);
        break;
    case GROUP_SCREEN:
        if (b == 0) FIELD_LEAVE(0x0D00, 0, 0, 0, 0);
        if (b == 1) FIELD_LEAVE(0x0B00, 0, 0, 0, 0);
        break;
    case GROUP_ITEMS_FIRST ... GROUP_ITEMS_LAST:
        /* Clearing takes one copy, not all of them, so the flag can still test as set afterwards.
           Setting adds one copy to the bag up to 99. */
        if (!value)
            item_take(b);
        else if (gamestate_data.bag[b] < 99)
            gamestate_data.bag[b]++;
        break;
    case GROUP_EVENT:
        FIELD_START_EVENT(b);
        break;
    case GROUP_CARDS:
        if (value)
            gamestate_data.funcs.gamestate_add_point(b, 1);
        else if (gamestate_data.cards[b] > 0)
            gamestate_data.cards[b]--;
        break;
    case GROUP_TRAINING:
        FIELD_LEAVE(0x0A00, b, 0, 0, 0);
        break;
    default:
        byte = flag_byte(group, b);
        /* Groups that can only be tested, such as the game mode, have no byte, so setting them
           does nothing. */
        if (!byte) break;
        if (value)
            *byte |= (uint8_t)(1 << (b & 7));
        else
            *byte &= (uint8_t) ~(1 << (b & 7));
        break;
    }
}

/* Pairs of id and wanted value, ended by 0xFFFF in the id's place. It stops at the first failure,
   so conditions with effects further on don't run; an empty list passes. */
static int32_t gamestate_flag_test_list(const uint16_t *list) {
    for (; list[0] != 0xFFFF; list += 2)
        if (!gamestate_flag_test(list[0], list[1])) return 0;
    return 1;
}

static void gamestate_flag_set_list(const uint16_t *list) {
    for (; *list != 0xFFFF; list += 2) gamestate_flag_set(list[0], list[1]);
}

static void gamestate_map_enter_flags(void) {
    /* The last four bytes of group 0 double as a 32-bit result, so flags 32 to 63 of that group
       share its storage. */
    int32_t *result = (int32_t *)(gamestate_flags.bytes + 4);
    if (gamestate_data.new_map) {
        /* Clears flags 0 to 23 of group 0. This has to come before the block below, which sets 16
           to 18 again. */
        gamestate_flags.bytes[0] = gamestate_flags.bytes[1] = gamestate_flags.bytes[2] = 0;
        gamestate_flag_set(18, 0);
    }
    /* 0x0700 is the value the card battle groups hand to FIELD_LEAVE; coming from any other map
       leaves the result alone. */
    if (gamestate_data.previous_map != 0x0700) return;
    gamestate_flag_set(17, 1);
    gamestate_flag_set(18, 1);
    /* The result is turned into flag 16 before it is zeroed, so it is reported once. */
    gamestate_flag_set(16, *result != 0);
    *result = 0;
}

/* The slots are filled by position and must keep the order of the struct in gamestate.h. */
struct gamestate_flags_record gamestate_flags PINNED(gamestate_flags) = {
    {0}, gamestate_flag_test_list, gamestate_flag_set, gamestate_flag_test, gamestate_flag_set_list,
    gamestate_map_enter_flags,
};
