/* The title card's ten bars, copied into the task when it starts: bar n is a row 24 pixels
   high at y 24n that grows from the left edge to the whole width at 160 pixels a frame. */
#include "field_title.h"

#define BAR(n) {0, 0, 24 * (n), 0, 24, 0x10 * ((n) + 1), 1, 0, 320, 160, 0}
const struct field_title_bar field_title_bars[10] = {BAR(0), BAR(1), BAR(2), BAR(3), BAR(4),
                                                     BAR(5), BAR(6), BAR(7), BAR(8), BAR(9)};
