/* The card icon (synthetic): frame k all colour k + 1 (twice per byte), a grey ramp of colours. */
#include "save.h"

#define GREY(i) (2 * (i) | 2 * (i) << 5 | 2 * (i) << 10)
#define COLOUR(i) GREY(i) & 0xFF, GREY(i) >> 8

const struct save_icon_data save_icon_frames = {
    {{[0 ... SAVE_ICON_BYTES - 1] = 0x11}, {[0 ... SAVE_ICON_BYTES - 1] = 0x22}, {[0 ... SAVE_ICON_BYTES - 1] = 0x33}},
    {COLOUR(0), COLOUR(1), COLOUR(2),  COLOUR(3),  COLOUR(4),  COLOUR(5),  COLOUR(6),  COLOUR(7),
     COLOUR(8), COLOUR(9), COLOUR(10), COLOUR(11), COLOUR(12), COLOUR(13), COLOUR(14), COLOUR(15)},
};
