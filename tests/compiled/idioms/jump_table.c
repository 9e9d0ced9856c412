/* A switch of eight dense cases, one of which reads a table. */
#include "idioms.h"

int32_t idiom_jump_table(int32_t kind, int32_t i) {
    switch (kind) {
    case 0: return i + 7;
    case 1: return i * 3;
    case 2: return i - 100;
    case 3: return idiom_switch_table[i].value;
    case 4: return i << 4;
    case 5: return i ^ 0x55;
    case 6: return -i;
    case 7: return i >> 2;
    }
    return 0;
}
