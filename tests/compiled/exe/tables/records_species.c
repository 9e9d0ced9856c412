/* The creature species.
   A placeholder: the test's disc builder plants the data over it. */
#include "records.h"

const struct species_record records_species[RECORDS_SPECIES] = {{0}};
