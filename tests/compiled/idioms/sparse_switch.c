/* A switch over far-apart values, as a story flag's group chooses what the flag means. */
#include "idioms.h"

int32_t idiom_sparse_switch(int32_t group, int32_t b) {
    switch (group) {
    case 0: return b + 1;
    case 48: return b == idiom_sink;
    case 56: return idiom_sparse_table[b & 7];
    case 57: return b * 5;
    case 63: return b < 30 ? b + 1 : b - 29;
    case 73: return -b;
    case 200: return b >> 1;
    }
    return 1;
}
