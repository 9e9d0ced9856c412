// Links to the game's records and functions by symbol name, looked up once each.
#include "port/game/game_links.h"

#include <cstring>

#include "runtime/core/game_view.h"
#include "runtime/core/log.h"

namespace {

// Gives the port typed access to the game's records and function tables. Data found by name goes
// through symbol_named, and each caller keeps the result in a function static, so a name is
// searched once and a missing one is fatal at its first use. Function slots are indexed from zero
// here, so 4, 7 and 1 are the header's slots 5, 8 and 2.
enum : uint32_t {
    CREATURES_OFFSET = 0x760, // creature n's block at +0x760 + 988 n
    CREATURE_RECORD = 8,      // the vexling_record inside the block
    CREATURE_STATS = 28,
    CREATURE_COUNT = 8,
    RECORDS_60HZ_ADDRESS = 0x8005CCAC,
    FUNC_SET_PENDING_MAP = 4,
    FUNC_PARTY_MEMBER = 7,
    FILETABLE_SECTORS_OF = 1,
};

void* symbol_named(const char* name) {
    for (uint32_t i = 0; i < game_symbol_count; i++)
        if (strcmp(game_symbols[i].name, name) == 0) return game_symbols[i].native;
    port_fatal("game: no data symbol %s in config/symbol_addrs.txt", name);
}

} // namespace

uint8_t* game_gamestate() {
    static uint8_t* at = (uint8_t*)symbol_named("gamestate_data");
    return at;
}

uint8_t* game_story_flags() {
    static uint8_t* at = (uint8_t*)symbol_named("gamestate_flags");
    return at;
}

// Looked up by address on each call, not kept like the named symbols.
int32_t* game_records_60hz() { return (int32_t*)game_symbol_ptr(RECORDS_60HZ_ADDRESS, 4); }

int16_t* game_creature_stats(int32_t creature) {
    // Creatures 0 to 7 are valid. For creature 1 the stats start at 1888 + 988 + 8 + 28 = 2912
    // bytes into the game state.
    if (creature < 0 || creature >= (int32_t)CREATURE_COUNT) return nullptr;
    return (int16_t*)(game_gamestate() + CREATURES_OFFSET + VEXLING_RECORD_SIZE * (uint32_t)creature + CREATURE_RECORD +
                      CREATURE_STATS);
}

int32_t game_party_member(int32_t slot) {
    auto f = (int32_t(*)(int32_t))game_gamestate_funcs[FUNC_PARTY_MEMBER];
    return f(slot);
}

void game_set_pending_map(int32_t map_id, int32_t parameter) {
    auto f = (void (*)(int32_t, int32_t))game_gamestate_funcs[FUNC_SET_PENDING_MAP];
    f(map_id, parameter);
}

uint32_t game_file_sectors(uint32_t file_id) {
    static auto funcs = (game_file_sectors_fn**)symbol_named("filetable_funcs");
    return funcs[FILETABLE_SECTORS_OF]((int32_t)file_id);
}

int32_t game_field_busy() {
    int32_t busy = 0;
    // A failed read counts as not busy.
    if (!game_data_read(FIELD_BUSY_ADDRESS, 4, 1, &busy)) return 0;
    return busy;
}

int32_t game_read_i32(const uint8_t* at) {
    int32_t v;
    // memcpy allows an address that is not a multiple of 4 and avoids reading bytes through an
    // int32_t pointer. The value is in the host's byte order.
    memcpy(&v, at, 4);
    return v;
}

void game_write_i32(uint8_t* at, int32_t value) { memcpy(at, &value, 4); }
