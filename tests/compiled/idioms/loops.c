/* Loops whose bodies a compiler places below their test, reached only by the branch back from
   it: a loop whose exit test (a call) lies above its body, and one entered by a goto into it. */
#include "idioms.h"

int32_t idiom_loop_test_above(int32_t n) {
    int32_t sum = 0, i = 0;
    while (idiom_more(i, n)) {
        sum += idiom_loop_table[i];
        i += 1;
    }
    return sum;
}

int32_t idiom_goto_into_loop(int32_t n) {
    int32_t sum = 0, i = n;
    goto next;
body:
    sum ^= idiom_goto_table[i];
next:
    if (idiom_more(i--, n)) goto body;
    return sum;
}
