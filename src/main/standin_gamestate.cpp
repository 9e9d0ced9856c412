// Stand-in of the game state module: a new game sets the fields the scene change needs
// (the record cleared up to the map fields, both maps at the country select), the party
// reads from its three words, and every other slot only records its call.
#include <cstring>

#include "runtime/core/game_sections.h"
#include "src/main/gamestate.h"
#include "src/main/standin_calls.h"

// Binds one record that holds both the game state fields and the functions that work on them, so
// callers reach the functions through the data. gamestate_new_game and gamestate_party_member
// share the bytes of head: the first clears them and the second reads the party from them. The
// stat, card and skill functions log their arguments and leave the record alone. Where an answer
// is due they give 0, -1 or null, and they do not write to the buffers passed to them.
GAME_DATA(main) gamestate_record gamestate_data = {
    {}, 0, 0, 0, 0, {},
    {gamestate_new_game, gamestate_apply_pending_map, gamestate_current_map, gamestate_scene_param,
     gamestate_set_pending_map, gamestate_has_pending_map, gamestate_previous_map, gamestate_party_member,
     gamestate_select_party_row, gamestate_add_point, gamestate_starter_cards, gamestate_party_member_kind,
     gamestate_set_stat, gamestate_add_stat, gamestate_creature_totals, gamestate_find_skills, gamestate_set_skills,
     gamestate_list_skills, gamestate_learn_skill, gamestate_get_skill, gamestate_put_skill, gamestate_creature,
     gamestate_reset_clock, gamestate_play_time_tick},
};

namespace {

// Byte offset of the first party word from the start of head; slots 0, 1 and 2 lie at 0x70, 0x74
// and 0x78.
enum : uint32_t { PARTY = 0x70 };

} // namespace

void gamestate_new_game() {
    standin_call("gamestate_new_game");
    // The size is that of head alone. Clearing the whole record would also null the function slots
    // behind it, and the next call through the table would fail.
    memset(gamestate_data.head, 0, sizeof gamestate_data.head);
    gamestate_data.current_map = GAMESTATE_FIRST_MAP;
    gamestate_data.pending_map = GAMESTATE_FIRST_MAP;
    gamestate_data.scene_param = 0;
}

int32_t gamestate_party_member(int32_t slot) {
    standin_call("gamestate_party_member", "%d", slot);
    // Slots outside 0 to 2 leave before the offset is formed, so the cast to unsigned below does
    // not meet a negative number.
    if (slot < 0 || slot > 2) return -1;
    int32_t member;
    memcpy(&member, gamestate_data.head + PARTY + 4 * (uint32_t)slot, 4);
    return member;
}

void gamestate_select_party_row(int32_t row) { standin_call("gamestate_select_party_row", "%d", row); }
void gamestate_add_point(int32_t card, int32_t n) { standin_call("gamestate_add_point", "%d, %d", card, n); }
void gamestate_starter_cards() { standin_call("gamestate_starter_cards"); }

// Answers -1 for every slot, even for 0 to 2, where gamestate_party_member reads a stored word.
int32_t gamestate_party_member_kind(int32_t slot) {
    standin_call("gamestate_party_member_kind", "%d", slot);
    return -1;
}

void gamestate_set_stat(int32_t creature, int32_t stat, int32_t value) {
    standin_call("gamestate_set_stat", "%d, %d, %d", creature, stat, value);
}

void gamestate_add_stat(int32_t creature, int32_t stat, int32_t delta) {
    standin_call("gamestate_add_stat", "%d, %d, %d", creature, stat, delta);
}

void gamestate_creature_totals(int32_t creature, int16_t*) { standin_call("gamestate_creature_totals", "%d", creature); }

// The count is 0 and the list stays as the caller passed it, so its contents mean nothing after
// the call.
int32_t gamestate_find_skills(int32_t creature, int16_t*) {
    standin_call("gamestate_find_skills", "%d", creature);
    return 0;
}

void gamestate_set_skills(int32_t creature, const int16_t*) { standin_call("gamestate_set_skills", "%d", creature); }
void gamestate_list_skills(int32_t creature, int16_t*) { standin_call("gamestate_list_skills", "%d", creature); }

int32_t gamestate_learn_skill(int32_t creature, int32_t id) {
    standin_call("gamestate_learn_skill", "%d, %d", creature, id);
    return 0;
}

// With -1 the output bytes are left unwritten; a caller has to test the result before it reads
// them.
int32_t gamestate_get_skill(int32_t creature, int32_t id, uint8_t*) {
    standin_call("gamestate_get_skill", "%d, %d", creature, id);
    return -1;
}

int32_t gamestate_put_skill(int32_t creature, int32_t id, const uint8_t*) {
    standin_call("gamestate_put_skill", "%d, %d", creature, id);
    return -1;
}

// There is no record for any creature, so a caller must test for null before it reads a field.
vexling_record* gamestate_creature(int32_t creature) {
    standin_call("gamestate_creature", "%d", creature);
    return nullptr;
}

void gamestate_reset_clock() { standin_call("gamestate_reset_clock"); }
void gamestate_play_time_tick() { standin_call("gamestate_play_time_tick"); }
