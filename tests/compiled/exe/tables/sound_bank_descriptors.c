/* The sound banks' files and entries.
   A placeholder: the test's disc builder plants the data over it. */
#include "sound.h"

const struct sound_bank_descriptor sound_bank_descriptors[2] = {{0}};
