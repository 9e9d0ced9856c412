/* A search over 3-byte records by a pointer that steps to the end mark. */
#include "idioms.h"

int32_t idiom_pointer_walk(int32_t id) {
    const struct idiom_search_record *r;
    for (r = idiom_search_table; r->id != 0xFF; r++)
        if (r->id == id) return r->op << 8 | r->arg;
    return -1;
}
