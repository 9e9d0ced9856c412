/* The map markers by region and story stage. */
#include "status.h"

/* Gives the markers to draw as lists ended by 0; stages 2 and 3 share one in region 0, and region
   1 has no markers before stage 3. */
static const uint8_t none[] = {0};
static const uint8_t stage_0[] = {1, 2, 3, 4, 5, 7, 0};
static const uint8_t stage_1[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 0};
static const uint8_t stage_2[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17, 0};
static const uint8_t stage_4[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0};

const uint8_t* const status_map_marker_lists[2][5] = {
    {stage_0, stage_1, stage_2, stage_2, stage_4},
    {none, none, none, stage_2, stage_4},
};
