/* The sound banks' descriptors by bank id.
   A placeholder: the test's disc builder plants the data over it. */
#include "sound.h"

const struct sound_bank_descriptor *const sound_bank_table[SOUND_BANKS] = {
    0, &sound_bank_descriptors[0], &sound_bank_descriptors[1],
};
