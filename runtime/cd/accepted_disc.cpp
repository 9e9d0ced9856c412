// The accepted disc's record, built into both programs.
#include "runtime/cd/accepted_disc.h"

const disc_info accepted_disc = {
    "Europe (SLES-09284), unpatched", "SLES-09284", QLM_ACCEPTED_DISC_SHA1, "quilmo.cue", "PAL", QLM_ACCEPTED_DISC_SIZE,
};
