/* Movement per facing for each ground type: row 0 flat ground. */
#include "field.h"

int32_t field_walk_rows[8][8][2];
