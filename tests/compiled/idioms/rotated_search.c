/* A search by id whose loop the compiler rotates: the first record's id is read once in front of
   the loop, each next record's inside it. The record found names a pair of game modes. */
#include "idioms.h"

int32_t idiom_rotated_search(int32_t id, int32_t value) {
    const struct idiom_search_record *r;
    const struct idiom_pair *pair;
    for (r = idiom_rotated_table; r->id != 0xFF; r++)
        if (r->id == id) break;
    if (r->id == 0xFF) return 0;
    pair = &idiom_pair_table[r->arg];
    return pair->low <= value && value <= pair->high;
}
