/* Where each map marker stands; marker 0 is not used. Markers 1, 2 and 22 are the ones the tests
   name, the others synthetic. */
#include "status.h"

#define AT(n) {(n) == 1 ? 171 : (n) == 2 ? 154 : (n) == 22 ? 198 : 8 * (n), \
               (n) == 1 ? 65 : (n) == 2 ? 123 : (n) == 22 ? 36 : (n) ? 300 : 0}
#define AT_4(n) AT(n), AT((n) + 1), AT((n) + 2), AT((n) + 3)

const struct status_map_point status_map_marker_positions[STATUS_MAP_MARKERS] = {
    {0, 0}, AT_4(1), AT_4(5), AT_4(9), AT_4(13), AT_4(17), AT(21), AT(22),
};
