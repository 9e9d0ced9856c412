// The battle's small services: the form gauge, the weak pose, the damage limits and counters of
// the special battle kinds, and the technique animation's script, looks, arena, outcomes and
// bookkeeping.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightmn/wfightmn_800AA06C.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace { namespace QLM_UNIT {

// The sides serve both as arguments and as the keys of the models in the scene. TECH is the
// technique number used where the number itself has no special rule. The cases that depend on one,
// such as 437 or 100, pass their own.
enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY, TECH = 7 };

using arrange_fn = std::function<void(duel_fixture&)>;

// The battle lives in globals, so it is powered on again on both sides of each test. The table
// tests repeat this for every row, because one test body runs many cases and a queued event or a
// set flag would otherwise carry over into the next row.
class BattleServices : public ::testing::Test {
protected:
    void SetUp() override { battle_power_on(); }
    void TearDown() override { battle_power_on(); }
};

// The battle main task with a scene in place 5 that holds both fighters' models, and an even
// duel (both fighters 100 of 100). The models' idle words start at -1: not posed.
task_object* battle_with_scene(const arrange_fn& arrange = nullptr) {
    // The main task comes first because the scene is stored in its work area. Code that looks for
    // the scene through the main task finds nothing until that pointer is set.
    task_object* main = wfightmn_800A9FF0();
    task_object* scene = battle_scene_new();
    ((task_object**)main->work)[BATTLE_MAIN_SCENE] = scene;
    // The duel is a plain value until duel_put, so arrange has to change it before that call.
    // Tests that need a different hit point count or flag afterwards write to the live battle
    // state instead.
    duel_fixture d = duel_even();
    if (arrange) arrange(d);
    duel_put(d);
    battle_fighters_serve({DUEL_PARTY_SPECIES, DUEL_ENEMY_KEY});
    battle_scene_add(PARTY, DUEL_PARTY_SPECIES, 1);
    battle_scene_add(ENEMY, DUEL_ENEMY_KEY, 1);
    // Minus 1 differs from both poses the tests expect, 0 and 1. A model that was left alone can
    // therefore be told from one that was posed as not weak.
    battle_scene_find(PARTY)->idle = -1;
    battle_scene_find(ENEMY)->idle = -1;
    // The resolution is wiped last, so a case starts with no hits, effects or damage. Tests must
    // fill technique_result after calling this function, or their values are lost here.
    memset(&technique_result, 0, sizeof technique_result);
    return scene;
}

// The idle word (the pose) of a side's model.
int32_t pose_of(int32_t key) { return battle_scene_find(key)->idle; }

// An event with code 18 is expected when the gauge arrives at 1000, and none at 999. The last four
// rows each break one condition while the gauge stands one point short, so a hit of 5 would
// trigger it if that condition were ignored.
TEST_F(BattleServices, TheFormGaugeFillsWithHitsAndTriggersAtAThousand) {
    // Against 100 hit points a hit of 5 adds 1 to the gauge, one of 10 adds 5.
    struct {
        const char* shows;
        int16_t gauge;
        uint8_t flag;
        int32_t damage;
        int16_t hp;
        uint8_t slot_flag;
        int16_t want;
        int32_t events;
    } cases[] = {
        {"999 + 1", 999, 1, 5, 100, 0, 1000, 1},
        {"995 + 5", 995, 1, 10, 100, 0, 1000, 1},
        {"994 + 5 stops short", 994, 1, 10, 100, 0, 999, 0},
        {"0 + 5", 0, 1, 10, 100, 0, 5, 0},
        {"flag 0", 999, 0, 5, 100, 0, 999, 0},
        {"no damage", 999, 1, 0, 100, 0, 999, 0},
        {"the fighter is down", 999, 1, 5, 0, 0, 999, 0},
        {"the fighter is in its changed form", 999, 1, 5, 100, 1, 999, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        // These writes come after the scene is built, since building it puts the even duel in
        // place and would overwrite them.
        battle.fighters[0].hp = c.hp;
        battle.fighters[0].slot_flag = c.slot_flag;
        records_state.form_gauges[0] = c.gauge;
        // A second gauge holds 3 as a control. It must come through unchanged, which shows that
        // the hit is credited to one creature's gauge and not to the whole table.
        records_state.form_gauges[1] = 3;
        wfightmn_800AA110(c.flag, c.damage);
        EXPECT_EQ(records_state.form_gauges[0], c.want) << c.shows;
        EXPECT_EQ(records_state.form_gauges[1], 3) << c.shows;
        EXPECT_EQ(queued_count(18), c.events) << c.shows;
    }
}

// The creature number in the first party place picks the gauge. With eight gauges the valid
// numbers are 0 to 7, so -1 and 8 lie just outside either end and must leave all eight at 0. A hit
// of 10 adds 5 to gauge 7.
TEST_F(BattleServices, TheFormGaugeIsTheCreaturesOwn) {
    struct {
        int32_t creature;
        std::array<int16_t, 8> want;
    } cases[] = {
        {7, {0, 0, 0, 0, 0, 0, 0, 5}},
        {-1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {8, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        gamestate_data.party[0] = c.creature;
        wfightmn_800AA110(1, 10);
        std::array<int16_t, 8> got;
        // The length is taken from the source, so the array must hold exactly as many gauges as
        // records_state does. Comparing the whole copy also catches a write to a neighbouring
        // gauge.
        memcpy(got.data(), records_state.form_gauges, sizeof records_state.form_gauges);
        EXPECT_EQ(got, c.want) << c.creature;
    }
}

// The test is hit points minus the amount against a quarter of the maximum, rounded down, with
// equality counting as weak. For 40 the limit is 10: 20 less 10 is weak, 11 is not. For 41 it is
// still 10, so 11 is not weak. A negative amount is a recovery and raises the hit points before
// the comparison.
TEST_F(BattleServices, AFighterIsWeakAtAQuarterOfItsHitPoints) {
    struct {
        const char* shows;
        int32_t side;
        int16_t kind;
        uint8_t code24_flag;
        int16_t max_hp, hp;
        int32_t amount;
        // The answer and the pose are separate expectations because they can differ. In kind 6
        // before code 24 the enemy at 40 of 40 is answered as weak, yet its model gets pose 0.
        int32_t want;
        int32_t pose;
    } cases[] = {
        {"40 with 10: weak", PARTY, 0, 0, 40, 10, 0, 1, 1},
        {"40 with 11: not", PARTY, 0, 0, 40, 11, 0, 0, 0},
        {"41 rounds down to 10", ENEMY, 0, 0, 41, 11, 0, 0, 0},
        {"after an amount", ENEMY, 0, 0, 40, 20, 10, 1, 1},
        {"after a recovery", PARTY, 0, 0, 40, 1, -9999, 0, 0},
        {"kind 6, the party: as ever", PARTY, 6, 1, 40, 40, 0, 0, 0},
        {"kind 6, the enemy before code 24", ENEMY, 6, 0, 40, 40, 0, 1, 0},
        {"kind 6, the enemy after code 24", ENEMY, 6, 1, 40, 1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        battle.battle_kind = c.kind;
        battle.code24_flag = c.code24_flag;
        // The slot pointer leads into the live battle state, so the row's hit points are what the
        // call under test reads.
        fighter_slot* slot = battle_current_slot(c.side);
        slot->max_hp = c.max_hp;
        slot->hp = c.hp;
        EXPECT_EQ(wfightmn_800AA9F0((uint8_t)c.side, c.amount), c.want) << c.shows;
        EXPECT_EQ(pose_of(c.side), c.pose) << c.shows;
        // Subtracting from the enemy's number gives the opposite side only while the party's
        // number is 0.
        EXPECT_EQ(pose_of(BATTLE_SIDE_ENEMY - c.side), -1) << c.shows << ": the other side is not posed";
    }
}

// The main task's pointer to the scene is cleared, but the scene and its models still exist and
// can be found by key. The answer must still be worked out from the hit points, while the pose has
// to go through the main task's pointer and so does not happen.
TEST_F(BattleServices, WithoutASceneThereIsNoPoseButStillAnAnswer) {
    battle_with_scene();
    ((task_object**)heap_objects_find(BATTLE_TASK_CLASS_MAIN, -1, -1)->work)[BATTLE_MAIN_SCENE] = nullptr;
    // 10 of 100 is below the limit of 25, so the answer is weak.
    battle.fighters[0].hp = 10;
    EXPECT_EQ(wfightmn_800AA9F0(PARTY, 0), 1);
    EXPECT_EQ(pose_of(PARTY), -1) << "the scene outside the battle task is not posed";
}

// In kinds 1 and 2 the party's blow may take only what lies above a floor: 80 for a maximum of
// 880, 0 for a maximum of 10. With 100 left, 20 can be taken, so 50 becomes 20. At or below the
// floor the result is 0, never negative.
TEST_F(BattleServices, TheSpecialKindsLimitTheDamage) {
    struct {
        const char* shows;
        int16_t kind;
        int32_t side;
        int16_t max_hp, hp;
        // The damage is per hit, and so is the result. Three hits of 10 would take 30 where 20 is
        // left, so each becomes 20 / 3 = 6 and the total is 18. Two hits take exactly 20 and stay
        // at 10. A count of 0 is handled as one blow.
        int32_t damage, hits;
        int32_t want;
    } cases[] = {
        {"kind 1: down to the floor of 80", 1, PARTY, 880, 100, 50, 0, 20},
        {"kind 2: the same", 2, PARTY, 880, 100, 50, 0, 20},
        {"kind 1: exactly to the floor", 1, PARTY, 880, 100, 20, 0, 20},
        {"kind 1: above the floor", 1, PARTY, 880, 100, 5, 0, 5},
        {"kind 1: at the floor", 1, PARTY, 880, 80, 5, 0, 0},
        {"kind 2: below the floor", 2, PARTY, 880, 79, 5, 0, 0},
        {"kind 1: 3 hits of 10 share what is left", 1, PARTY, 880, 100, 10, 3, 6},
        {"kind 1: 2 hits of 10 reach the floor", 1, PARTY, 880, 100, 10, 2, 10},
        {"kind 2: a floor of 0", 2, PARTY, 10, 5, 50, 0, 5},
        {"kind 1: the enemy's blow", 1, ENEMY, 880, 100, 50, 0, 50},
        {"kind 3: the party does nothing", 3, PARTY, 880, 800, 50, 2, 0},
        {"kind 3: the enemy's blow", 3, ENEMY, 880, 100, 50, 0, 50},
        {"kind 0", 0, PARTY, 880, 100, 50, 0, 50},
        {"kind -1", -1, PARTY, 880, 100, 50, 0, 50},
        {"kind 4", 4, PARTY, 880, 100, 50, 0, 50},
        {"kind 6", 6, PARTY, 880, 100, 50, 0, 50},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        battle.battle_kind = c.kind;
        // The party's blows are limited by this fighter's hit points. The enemy rows use the same
        // 100 of 880 and still expect the full 50, so it is the attacking side that switches the
        // limit off.
        battle.fighters[3].max_hp = c.max_hp;
        battle.fighters[3].hp = c.hp;
        EXPECT_EQ(wfightmn_800AABF0(c.side, c.damage, c.hits), c.want) << c.shows;
    }
}

// In kind 6 kind_flag works as a hit counter. Going from 2 to 3 queues code 24, and going from 1
// to 2 only counts. A set flag, an event already queued, a zero amount or another kind leaves the
// counter at 2, so none of these can complete the series.
TEST_F(BattleServices, TheThirdHitOfKindSixQueuesCode24) {
    struct {
        const char* shows;
        int16_t kind;
        uint8_t flag, code24_flag, kind_flag;
        int32_t amount;
        uint8_t want_flag;
        int32_t events;
    } cases[] = {
        {"the third hit", 6, 0, 0, 2, 30, 3, 1},
        {"the second hit", 6, 0, 0, 1, 30, 2, 0},
        {"flag 1", 6, 1, 0, 2, 30, 2, 0},
        {"code 24 already queued", 6, 0, 1, 2, 30, 2, 0},
        {"no amount", 6, 0, 0, 2, 0, 2, 0},
        {"kind 5", 5, 0, 0, 2, 30, 2, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        battle.battle_kind = c.kind;
        battle.code24_flag = c.code24_flag;
        battle.kind_flag = c.kind_flag;
        wfightmn_800AAB10(c.flag, c.amount);
        EXPECT_EQ(battle.kind_flag, c.want_flag) << c.shows;
        EXPECT_EQ(queued_count(24), c.events) << c.shows;
        // The enemy's pose changes together with the event and not with the count: the second hit
        // is counted but leaves the model at -1. Pose 1 is expected here although the enemy still
        // has its full 100 hit points.
        if (c.events) {
            EXPECT_EQ(pose_of(ENEMY), 1) << "the enemy is posed: " << c.shows;
        } else {
            EXPECT_EQ(pose_of(ENEMY), -1) << c.shows;
        }
        EXPECT_EQ(pose_of(PARTY), -1) << c.shows;
    }
}

// A code-24 event due at 3000.
void queue_code24() {
    // The entry is built in the shared staging area and then handed to the queue. The time of 3000
    // is far from the 1 that the marker sets, so a moved event cannot be mistaken for an unmoved
    // one.
    battle_action_staging = {24, 3000, -1, 0, 0, 0, nullptr};
    battle_queue_funcs.battle_queue_add(&battle_action_staging);
}

// Returns the time of the first code-24 entry. Minus 1 means there is none, which keeps a lost
// event distinct from both expected times, 1 and 3000.
int16_t code24_time() {
    for (const battle_action& e : battle_queue.entries)
        if (e.code == 24) return e.time;
    return -1;
}

// All three conditions must hold together: kind 6, flag 0 and code24_flag set. Each of the other
// rows changes one of them and expects the queued time to stay at 3000.
TEST_F(BattleServices, TheKindSixMarkerMakesCode24Next) {
    struct {
        int16_t kind;
        uint8_t flag, code24_flag;
        int16_t want;
    } cases[] = {{6, 0, 1, 1}, {6, 1, 1, 3000}, {6, 0, 0, 3000}, {5, 0, 1, 3000}};
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        queue_code24();
        battle.battle_kind = c.kind;
        battle.code24_flag = c.code24_flag;
        wfightmn_800AABA0(c.flag);
        EXPECT_EQ(code24_time(), c.want) << c.kind << " " << (int)c.flag << " " << (int)c.code24_flag;
    }
}

// What a technique's animation is set up with.
struct look {
    int32_t script, sub_kind, sound_effect;
};

// The fixture's slot receives only the item's number, while the item's own data is registered
// under that number. Both are needed for worn gear to have an effect.
void wear(duel_fixture& d, int32_t slot, int16_t id, const item_fixture& item) {
    d.party_items[slot] = id;
    item_put(id, item);
}

void wear_316(duel_fixture& d) { wear(d, 4, 316, {}); }

// Worn gear of type 2 whose effect byte names a species class.
arrange_fn gear_effect(uint8_t effect, uint8_t enemy_class) {
    // The values are captured by copy because the function returned here runs later, after these
    // parameters are gone.
    return [effect, enemy_class](duel_fixture& d) {
        wear(d, 0, 20, {.type = 2, .effect = effect});
        d.enemy_record.species_byte = enemy_class;
    };
}

// The enemy takes its technique's own values. For the party, script 5 becomes 6 when a status from
// 2 to 12 took hold or the gear names the target's class. Gear 316 overrides that with script 8
// and keeps the technique's own look, even when a status took hold.
TEST_F(BattleServices, TheTechniqueChoosesItsScriptSpritesAndSound) {
    auto tech = [](uint8_t motion, uint8_t type, uint8_t target) {
        technique_fixture t;
        t.motion_kind = motion;
        t.effect_type = type;
        t.attack_kind = target;
        // 33 and 44 are the same in every row, so any other sprite or sound in the result must
        // come from the status. A status without a look gives 0 and 0 instead of falling back to
        // these.
        t.sprite_key = 33;
        t.sound = 44;
        return t;
    };
    struct {
        const char* shows;
        int32_t side;
        technique_fixture t;
        arrange_fn arrange;
        std::vector<int> effects;
        look want;
    } cases[] = {
        {"the enemy: bytes 16, 14 and 15", ENEMY, tech(9, 3, 2), wear_316, {3}, {9, 33, 44}},
        {"the enemy's script 5 stays 5", ENEMY, tech(5, 3, 2), nullptr, {3}, {5, 33, 44}},
        {"script 5, status 3 took hold", PARTY, tech(5, 3, 2), nullptr, {3}, {6, 20, 26}},
        {"script 5, the first status in order", PARTY, tech(5, 3, 2), nullptr, {12, 4}, {6, 21, 27}},
        {"script 5, status 11", PARTY, tech(5, 3, 2), nullptr, {11}, {6, 0, 59}},
        {"script 5, status 12", PARTY, tech(5, 3, 2), nullptr, {12}, {6, 31, 58}},
        {"script 5, status 7 has no look", PARTY, tech(5, 3, 2), nullptr, {7}, {6, 0, 0}},
        {"script 5, effects outside 2 to 12 do not count", PARTY, tech(5, 3, 2), nullptr, {1, 13}, {5, 33, 44}},
        {"script 5 with gear 316", PARTY, tech(5, 3, 2), wear_316, {3}, {8, 33, 44}},
        {"script 5, gear naming the enemy's class", PARTY, tech(5, 3, 2), gear_effect(4, 4), {}, {6, 33, 44}},
        {"script 5, gear naming another class", PARTY, tech(5, 3, 2), gear_effect(4, 5), {}, {5, 33, 44}},
        {"a plain physical attack of script 6 with gear 316", PARTY, tech(6, 0, 2), wear_316, {}, {8, 33, 44}},
        {"type 1 the same", PARTY, tech(6, 1, 2), wear_316, {}, {8, 33, 44}},
        {"without gear 316", PARTY, tech(6, 0, 2), nullptr, {}, {6, 33, 44}},
        {"a technique (byte 4 = 3)", PARTY, tech(6, 0, 3), wear_316, {}, {6, 33, 44}},
        {"another script", PARTY, tech(7, 0, 2), wear_316, {}, {7, 33, 44}},
        {"another type", PARTY, tech(6, 2, 2), wear_316, {}, {6, 33, 44}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene(c.arrange);
        technique_put(TECH, c.t);
        // The effects are set after the scene is built, which clears them. The order in the list
        // does not matter: with 12 and 4 both set, the look of status 4 is expected.
        for (int e : c.effects) technique_result.effect[e] = 1;
        battle_anim_task* anim = wfightmn_800AA1F0((uint8_t)c.side, TECH);
        // The checks below read through this pointer, so a null result has to end the test here.
        ASSERT_NE(anim, nullptr) << c.shows;
        EXPECT_EQ(anim->task.main_fn, fightstg_8008C590) << c.shows << ": an animation-script task";
        EXPECT_EQ(anim->task.places, (int32_t)BATTLE_ANIM_PLACES) << c.shows;
        EXPECT_EQ(anim->enemy_flag, c.side) << c.shows;
        EXPECT_EQ(anim->script, c.want.script) << c.shows;
        EXPECT_EQ(anim->sub_kind, c.want.sub_kind) << c.shows;
        EXPECT_EQ(anim->sound_effect, c.want.sound_effect) << c.shows;
    }
}

// The arena ends up in effect_index, with -1 for none. A technique's own arena needs an element or
// a matching target class, and when it applies it wins over the accessory. The strength of
// accessory 342 turns between 63 and 64, which moves the result from 36 to 37.
TEST_F(BattleServices, TheTechniqueChoosesItsArena) {
    auto tech = [](uint8_t element, uint8_t bane, uint8_t arena) {
        technique_fixture t;
        t.element = element;
        t.bane = bane;
        t.anim_arena = arena;
        t.attack_kind = 2;
        t.motion_kind = 7;
        return t;
    };
    // The item number and value are captured by copy because the inner function is called later,
    // while the duel is being arranged.
    auto accessory = [](int16_t id, int16_t value) {
        return [id, value](duel_fixture& d) { wear(d, 5, id, {.value = value}); };
    };
    auto species_class = [](uint8_t b) { return [b](duel_fixture& d) { d.enemy_record.species_byte = b; }; };
    struct {
        const char* shows;
        int32_t side;
        technique_fixture t;
        arrange_fn arrange;
        int32_t want;
    } cases[] = {
        {"an element: byte 13", ENEMY, tech(3, 0, 40), nullptr, 40},
        {"no element: none", ENEMY, tech(0, 0, 40), nullptr, -1},
        {"byte 9 names the target's class", PARTY, tech(0, 4, 41), nullptr, -1},
        {"byte 9 names the target's class (enemy hit)", PARTY, tech(0, 4, 41), species_class(4), 41},
        {"accessory 342 (group 3) strong: 3 + 34", PARTY, tech(0, 0, 0), accessory(342, 64), 37},
        {"accessory 342 weak: 3 + 33", PARTY, tech(0, 0, 0), accessory(342, 63), 36},
        {"element 4 with byte 13 of 0 takes k from the element", PARTY, tech(4, 0, 0), accessory(339, 10), 39},
        {"byte 13 above 0 wins over the accessory", PARTY, tech(4, 0, 40), accessory(339, 10), 40},
        {"the enemy has no accessory rule", ENEMY, tech(0, 0, 0), nullptr, -1},
        {"gear effect 2 on a class-2 target", PARTY, tech(0, 0, 0), gear_effect(2, 2), 53},
        {"gear effect 10 on a class-10 target", PARTY, tech(0, 0, 0), gear_effect(10, 10), 54},
        {"gear effect 2 on a class-10 target", PARTY, tech(0, 0, 0), gear_effect(2, 10), -1},
        {"byte 9 above 1 leaves the gear out", PARTY, tech(0, 3, 0), gear_effect(2, 2), -1},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene(c.arrange);
        technique_put(TECH, c.t);
        battle_anim_task* anim = wfightmn_800AA1F0((uint8_t)c.side, TECH);
        EXPECT_EQ(anim->effect_index, c.want) << c.shows;
    }
}

// The resolved outcome a technique's animation reads.
struct resolved {
    // At most four hits are kept, although a series may have more attempts. The counts are
    // therefore given separately: a series of 7 has only four hit flags here. Flags left out of a
    // row are zero, which reads as a miss.
    std::array<uint8_t, 4> hits;
    int16_t landed, attempts;
    int32_t damage;
    std::vector<int> effects;
    int32_t second_damage[2];
};

// In the first three outcomes 0 is a hit and 3 a miss. The last one tells how it ends: 2 when the
// target goes down, 3 for a miss and usually 1 for a hit it survives. A series multiplies the
// damage by the landed hits: 5 of 10 make 50 and are survived, 3 of 40 make 120 and bring down
// 100. The returned amount stays that of one hit.
TEST_F(BattleServices, TheOutcomesAndAmountComeFromTheResolution) {
    auto typed = [](uint8_t type, uint8_t target) {
        technique_fixture t;
        t.effect_type = type;
        t.attack_kind = target;
        return t;
    };
    struct {
        const char* shows;
        int32_t technique;
        technique_fixture t;
        // Type 31 decides a fall from the sum of second_damage, not from damage: 60 + 40 reaches
        // the target's 100, 30 does not. The amount is still the 5 in damage, or 0 when nothing
        // landed.
        resolved r;
        std::array<int32_t, 4> outcomes;
        int32_t amount;
    } cases[] = {
        {"technique 437", 437, typed(2, 2), {{0}, 0, 0, 5, {}, {}}, {0, 0, 0, 1}, 9999},
        {"type 31, nothing landed", TECH, typed(31, 2), {{1, 1}, 0, 2, 5, {}, {}}, {3, 0, 0, 3}, 0},
        {"type 31, both hits bring it down", TECH, typed(31, 2), {{1, 1}, 2, 2, 5, {}, {60, 40}}, {0, 0, 0, 2}, 5},
        {"type 31, one hit brings it down", TECH, typed(31, 2), {{0, 1}, 1, 2, 5, {}, {100, 0}}, {3, 0, 0, 2}, 5},
        {"type 31, the first hits", TECH, typed(31, 2), {{1, 0}, 1, 2, 5, {}, {30, 0}}, {0, 0, 0, 3}, 5},
        {"type 31, the second hits", TECH, typed(31, 2), {{0, 1}, 1, 2, 5, {}, {0, 30}}, {3, 0, 0, 0}, 5},
        {"a series of 7 attempts survived", TECH, typed(2, 2), {{1, 0, 1, 1}, 5, 7, 10, {9}, {}}, {0, 3, 0, 1}, 10},
        {"a series whose last kept hit missed", TECH, typed(2, 2), {{1, 0, 1, 0}, 5, 7, 10, {9}, {}}, {0, 3, 0, 3}, 10},
        {"a series of 2", TECH, typed(2, 2), {{0, 1}, 1, 2, 10, {9}, {}}, {3, 0, 0, 1}, 10},
        {"a series of 0 attempts reads the first hit", TECH, typed(2, 2), {{1}, 0, 0, 10, {9}, {}}, {0, 0, 0, 1}, 10},
        {"a series of 3 that brings it down", TECH, typed(2, 2), {{1, 0, 1}, 3, 3, 40, {9}, {}}, {0, 3, 0, 2}, 40},
        {"a series of 7 that brings it down", TECH, typed(2, 2), {{1, 1, 0, 1}, 7, 7, 20, {9}, {}}, {0, 0, 3, 2}, 20},
        {"a knock-out", TECH, typed(2, 2), {{1}, 1, 1, 5, {6}, {}}, {0, 0, 0, 2}, 9999},
        {"type 35 that took hold", TECH, typed(35, 2), {{1}, 1, 1, 5, {35}, {}}, {0, 0, 0, 1}, 5},
        {"type 35 that did not", TECH, typed(35, 2), {{1}, 1, 1, 5, {}, {}}, {0, 0, 0, 1}, 5},
        {"a hit", TECH, typed(2, 3), {{1}, 1, 1, 30, {}, {}}, {0, 0, 0, 1}, 30},
        {"a hit that brings it down", TECH, typed(2, 2), {{1}, 1, 1, 100, {}, {}}, {0, 0, 0, 2}, 100},
        {"a miss", TECH, typed(2, 2), {{0}, 0, 1, 30, {}, {}}, {0, 0, 0, 3}, 0},
        {"technique 100 on the own side", 100, typed(2, 0), {{1}, 1, 1, 30, {}, {}}, {0, 0, 0, 0}, -9999},
        {"technique 375 on the own side", 375, typed(2, 1), {{1}, 1, 1, 30, {}, {}}, {0, 0, 0, 0}, -9999},
        {"another on the own side", TECH, typed(2, 0), {{1}, 1, 1, 30, {}, {}}, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        technique_put(c.technique, c.t);
        technique_result.damage = c.r.damage;
        memcpy(technique_result.hits, c.r.hits.data(), 4);
        technique_result.landed = c.r.landed;
        technique_result.attempts = c.r.attempts;
        for (int e : c.r.effects) technique_result.effect[e] = 1;
        technique_result.second_damage[0] = c.r.second_damage[0];
        technique_result.second_damage[1] = c.r.second_damage[1];
        // A zeroed local task is enough for the direct call. Outcomes that the function does not
        // write read as 0, which the expected rows rely on.
        battle_anim_task anim = {};
        EXPECT_EQ(technique_anim_outcomes(&anim, PARTY, c.technique), c.amount) << c.shows;
        // The four values are copied into an array so that they can be compared at once. The outer
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ((std::array<int32_t, 4>{anim.outcomes[0], anim.outcomes[1], anim.outcomes[2], anim.outcomes[3]}),
                  c.outcomes)
            << c.shows;
        // The same resolution is run again through the full entry point, to check that the task it
        // creates carries the last outcome too.
        battle_anim_task* task = wfightmn_800AA1F0(PARTY, c.technique);
        EXPECT_EQ(task->outcomes[3], c.outcomes[3]) << "the animation gets them: " << c.shows;
    }
}

TEST_F(BattleServices, AHealingTechniqueShowsItsHealingAsANegativeAmount) {
    for (int32_t t : {184, 188, 400}) {
        battle_power_on();
        battle_with_scene([](duel_fixture& d) { d.party[3] = 40; });
        technique_fixture heal;
        heal.power = 50;
        technique_put(t, heal);
        battle_anim_task anim = {};
        int32_t amount = technique_anim_outcomes(&anim, PARTY, t);
        // The sign is checked on its own, because the comparison below would also pass if both the
        // amount and the healing were 0.
        EXPECT_LT(amount, 0) << t;
        EXPECT_EQ(amount, -battle_heal_amount(PARTY, t)) << t;
    }
}

// Kind 4 stores the technique's number in kind_word for a party technique aimed at the opponent,
// unless its script or type keeps it out. Kind 6 leaves that word alone and counts the hit in
// kind_flag, queuing code 24 at the third. The rows use the full entry point, so they also check
// that it passes on the right side and amount.
TEST_F(BattleServices, TheTechniqueKeepsTheBattleKindsBooks) {
    auto tech = [](uint8_t target, uint8_t motion, uint8_t type, uint8_t element) {
        technique_fixture t;
        t.attack_kind = target;
        t.motion_kind = motion;
        t.effect_type = type;
        t.element = element;
        return t;
    };
    struct {
        const char* shows;
        int16_t kind;
        int32_t side;
        technique_fixture t;
        uint8_t code24_flag, kind_flag;
        int16_t want_word;
        uint8_t want_flag;
        int32_t code24_events;
    } cases[] = {
        {"kind 4: a party technique of type 2", 4, PARTY, tech(2, 7, 2, 0), 0, 1, TECH, 1, 0},
        {"kind 4: type 13", 4, PARTY, tech(3, 7, 13, 0), 0, 1, TECH, 1, 0},
        {"kind 4: a plain attack", 4, PARTY, tech(2, 7, 0, 0), 0, 1, 77, 1, 0},
        {"kind 4: types 9, 10 and 12 are kept out", 4, PARTY, tech(2, 7, 10, 0), 0, 1, 77, 1, 0},
        {"kind 4: a plain attack with an element", 4, PARTY, tech(2, 7, 0, 3), 0, 1, TECH, 1, 0},
        {"kind 4: script 5", 4, PARTY, tech(2, 5, 2, 3), 0, 1, 77, 1, 0},
        {"kind 4: script 12", 4, PARTY, tech(2, 12, 2, 3), 0, 1, 77, 1, 0},
        {"kind 4: the enemy's", 4, ENEMY, tech(2, 7, 2, 0), 0, 1, 77, 1, 0},
        {"kind 4: the own side", 4, PARTY, tech(0, 7, 2, 3), 0, 1, 77, 1, 0},
        {"kind 6: the third hit", 6, PARTY, tech(2, 7, 2, 0), 0, 2, 77, 3, 1},
        {"kind 6: the second hit", 6, PARTY, tech(2, 7, 2, 0), 0, 1, 77, 2, 0},
        {"kind 6: after code 24", 6, PARTY, tech(2, 7, 2, 0), 1, 2, 77, 2, 0},
        {"kind 6: the enemy's", 6, ENEMY, tech(2, 7, 2, 0), 0, 2, 77, 2, 0},
        {"kind 6: the own side", 6, PARTY, tech(1, 7, 2, 0), 0, 2, 77, 2, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        technique_put(TECH, c.t);
        // A landed hit with damage is needed because kind 6 does not count a zero amount. Without
        // these two lines the third-hit row would stay at 2.
        technique_result.damage = 30;
        technique_result.hits[0] = 1;
        battle.battle_kind = c.kind;
        // 77 differs from TECH, so an untouched word can be told from one that was written.
        battle.kind_word = 77;
        battle.kind_flag = c.kind_flag;
        battle.code24_flag = c.code24_flag;
        wfightmn_800AA1F0((uint8_t)c.side, TECH);
        EXPECT_EQ(battle.kind_word, c.want_word) << c.shows;
        EXPECT_EQ(battle.kind_flag, c.want_flag) << c.shows;
        EXPECT_EQ(queued_count(24), c.code24_events) << c.shows;
    }
}

// The enemy has 100 hit points and is weak at 25: a hit of 80 leaves 20, one of 70 leaves 30. The
// own-side row sets a damage of 80 that must not be used, since 60 less 80 would give the actor
// the weak pose instead of 0.
TEST_F(BattleServices, TheTechniquePosesTheFightersItTouches) {
    auto tech = [](uint8_t target) {
        technique_fixture t;
        t.attack_kind = target;
        t.motion_kind = 7;
        t.effect_type = 2;
        return t;
    };
    struct {
        const char* shows;
        int32_t side;
        uint8_t target;
        int32_t damage, drained;
        bool drain;
        int32_t key, pose;
    } cases[] = {
        {"a hit of 80 leaves the enemy weak", PARTY, 2, 80, 0, false, ENEMY, 1},
        {"a hit of 70 does not", PARTY, 2, 70, 0, false, ENEMY, 0},
        {"the enemy's hit poses the party", ENEMY, 3, 80, 0, false, PARTY, 1},
        {"a drain then poses the actor with minus the amount", PARTY, 2, 80, 50, true, PARTY, 0},
        {"an own-side technique poses the actor", PARTY, 0, 80, 0, false, PARTY, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        // With 60 hit points the sign of the drain shows in the pose: 60 + 50 is well above 25,
        // while 60 - 50 = 10 would be weak.
        battle_current_slot(PARTY)->hp = 60; // weak after 35
        technique_put(TECH, tech(c.target));
        technique_result.damage = c.damage;
        technique_result.hits[0] = 1;
        technique_result.amount = c.drained;
        // Effect 8 marks the drain, and the drained quantity is read from amount and not from
        // damage.
        technique_result.effect[8] = c.drain;
        wfightmn_800AA1F0((uint8_t)c.side, TECH);
        EXPECT_EQ(pose_of(c.key), c.pose) << c.shows;
    }
}

// This follows the marker through the full entry point. The event moves to time 1 for the party's
// technique on its own side, and stays at 3000 when the enemy acts or the party aims at its
// opponent.
TEST_F(BattleServices, AnOwnSideTechniqueOfThePartyMarksCode24InKindSix) {
    struct {
        int32_t side;
        uint8_t target;
        int16_t want;
    } cases[] = {{PARTY, 0, 1}, {ENEMY, 0, 3000}, {PARTY, 2, 3000}};
    for (const auto& c : cases) {
        battle_power_on();
        battle_with_scene();
        // The event must already be queued when the technique runs, since the marker changes the
        // time of an existing entry.
        queue_code24();
        battle.battle_kind = 6;
        battle.code24_flag = 1;
        technique_fixture t;
        t.attack_kind = c.target;
        technique_put(TECH, t);
        wfightmn_800AA1F0((uint8_t)c.side, TECH);
        EXPECT_EQ(code24_time(), c.want) << c.side << " " << (int)c.target;
    }
}

}} // namespace
