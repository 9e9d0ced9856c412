/* The title card's ten bars, copied into the task when it starts. */
#include "field_title.h"

const struct field_title_bar field_title_bars[10];
