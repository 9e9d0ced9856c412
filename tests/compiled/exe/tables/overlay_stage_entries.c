/* The entry of each stage's overlay.
   A placeholder: the test's disc builder plants the data over it. */
#include "stage.h"

const stage_entry overlay_stage_entries[STAGE_COUNT] = {0};
