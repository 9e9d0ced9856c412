/* A search written as a do-while: each record is tested before the next one's end mark. */
#include "idioms.h"

int32_t idiom_do_while_search(int32_t id) {
    const struct idiom_search_record *r = idiom_do_while_table;
    do {
        if (r->id == id) return r->op << 8 | r->arg;
    } while ((++r)->id != 0xFF);
    return -1;
}

/* A search that steps to a record before it tests it: the compiler forms the address one record
   below the table and reads each id 3 bytes above the pointer. */
int32_t idiom_step_first_search(int32_t id) {
    const struct idiom_search_record *r = idiom_step_first_table - 1;
    do
        r++;
    while (r->id != 0xFF && r->id != id);
    return r->id == id ? r->op : -1;
}
