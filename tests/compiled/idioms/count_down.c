/* Loops that count down: an index from the last record to the first, and a pointer from the
   table's end back to its start. */
#include "idioms.h"

int32_t idiom_count_down_index(void) {
    int32_t i, sum = 0;
    for (i = 15; i >= 0; i--) sum = sum * 3 + idiom_down_index_table[i];
    return sum;
}

int32_t idiom_count_down_pointer(void) {
    const int32_t *p = idiom_down_pointer_table + 10;
    int32_t sum = 0;
    while (p != idiom_down_pointer_table) sum = (sum << 1) ^ *--p;
    return sum;
}
