/* The inn screen's lookup of the current map's inn, at its console address (exe.ld). */
#include "fieldscreen.h"

PINNED_CODE(fieldscreen_find_inn) int32_t fieldscreen_find_inn(int32_t map) {
    int32_t n = 0;
    while (fieldscreen_inns[n].map != 0 && fieldscreen_inns[n].map != map) n++;
    return n;
}
