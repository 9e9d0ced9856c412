/* The items' equipment data.
   A placeholder: the test's disc builder plants the data over it. */
#include "records.h"

const equipment_record records_equipment[8] = {{0}};
