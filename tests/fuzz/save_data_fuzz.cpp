// The game's save data as the memory-card screen loads it, with the global-save mod on: the
// system block accepted, then a slot accepted, copied into the game state and its global-save
// record restored; then what reads the restored state: the party's creatures and the field's
// walk map. Input: a flags byte (bit 0: the system block's check byte made right, bit 1 the
// slot's, bit 2 the global-save record's, so that changes get past the checks), the system
// block (212 bytes), the slot image with its record (9,964 bytes).
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "port/game/patches.h"
#include "port/game_data.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/main/gamestate.h"
#include "src/stgmcard/save_file.h"
#include "support/game_disc.h"

namespace {

enum : uint32_t {
    SLOT_BYTES = SAVE_SLOT_GAMESTATE_BYTES + GLOBAL_SAVE_RECORD_BYTES,
    RECORD_CHECK = 5,
    RECORD_CHECKED_FROM = 8,
    OUT_VALUES = 64,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_allow_refusals();
    overlay_snapshot();
    // The game's tables (the stage files a slot's resume map must name) from the synthetic
    // disc's import.
    game_power_on();
    game_disc_insert(game_disc_build_bootable(game_disc_playable_recipe()));
    game_data_import();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t flags = size ? data[0] : 0;
    static save_system_block block;
    static uint8_t slot[SLOT_BYTES];
    memset(&block, 0, sizeof block);
    memset(slot, 0, sizeof slot);
    const size_t after_flags = size ? size - 1 : 0;
    const size_t block_bytes = std::min<size_t>(after_flags, sizeof block);
    memcpy(&block, data + 1, block_bytes);
    memcpy(slot, data + 1 + block_bytes, std::min<size_t>(after_flags - block_bytes, sizeof slot));
    if (flags & 1) block.check = save_system_check_byte(&block);
    if (flags & 2) slot[0] = save_slot_check_byte(slot);
    if (flags & 4) {
        uint8_t* record = slot + SAVE_SLOT_GAMESTATE_BYTES;
        record[RECORD_CHECK] = 0;
        for (uint32_t i = RECORD_CHECKED_FROM; i < GLOBAL_SAVE_RECORD_BYTES; i++) record[RECORD_CHECK] ^= record[i];
    }

    patches_clear();
    patches.global_save_active = 1;
    patches.restore_map_state = 1;
    fuzz_refusable([&] {
        if (save_system_accept(&block) == SAVE_BLOCK_DAMAGED) return;
        if (save_slot_accept(slot) != SAVE_BLOCK_OK) return;
        memcpy((void*)&gamestate_data, slot, SAVE_SLOT_IMAGE_BYTES);
        patch_global_save_restore(slot);
        int16_t out[OUT_VALUES];
        for (int32_t k = 0; k < 3; k++) {
            const int32_t creature = gamestate_party_member(k);
            if (creature < 0) continue;
            gamestate_creature_totals(creature, out);
            gamestate_find_skills(creature, out);
            gamestate_list_skills(creature, out);
        }
        const int32_t point[2] = {16, 16};
        field_load_map_data(gamestate_data.walk_slot, point);
    });
    return 0;
}
