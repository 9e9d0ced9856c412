/* A search written as a do-while: each record is tested before the next one's end mark. */
#include "idioms.h"

int32_t idiom_do_while_search(int32_t id) {
    const struct idiom_search_record *r = idiom_do_while_table;
    do {
        if (r->id == id) return r->op << 8 | r->arg;
    } while ((++r)->id != 0xFF);
    return -1;
}
