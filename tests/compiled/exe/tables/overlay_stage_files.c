/* The disc file of each stage's overlay.
   A placeholder: the test's disc builder plants the data over it. */
#include "stage.h"

const int32_t overlay_stage_files[STAGE_COUNT] = {0};
