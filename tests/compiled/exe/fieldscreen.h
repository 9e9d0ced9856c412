/* The inn screen's table of inns and its lookup. */
#ifndef FIELDSCREEN_H
#define FIELDSCREEN_H
#include "console.h"

enum { FIELDSCREEN_INNS = 22 }; /* 21 inns and the end record */

struct fieldscreen_inn {
    int32_t map;
    int16_t name_entry;
    int16_t price; /* per creature */
};

extern const struct fieldscreen_inn fieldscreen_inns[FIELDSCREEN_INNS];

/* The row of the table for the map: its own, else the end record. */
PINNED_CODE(fieldscreen_find_inn) int32_t fieldscreen_find_inn(int32_t map);

#endif
