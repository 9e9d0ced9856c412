/* An index chosen by a branch, then scaled by a record's 36 bytes. */
#include "idioms.h"

int32_t idiom_last_slot;

void idiom_branch_constant(int32_t bank) {
    int32_t slot = idiom_last_slot == 1 ? 2 : 1;
    idiom_slot_table[slot].bank = bank;
    idiom_slot_table[slot].vab = -1;
    idiom_last_slot = slot;
}
