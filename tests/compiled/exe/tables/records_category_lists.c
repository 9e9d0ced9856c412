/* The item ids of the categories, each list ended by 0.
   A placeholder: the test's disc builder plants the data over it. */
#include "records.h"

const uint16_t records_category_lists[16] = {0};
