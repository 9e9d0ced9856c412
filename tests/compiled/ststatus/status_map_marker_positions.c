/* Where each map marker stands; marker 0 is not used. */
#include "status.h"

const struct status_map_point status_map_marker_positions[STATUS_MAP_MARKERS];
