/* The items 1 to 402.
   A placeholder: the test's disc builder plants the data over it. */
#include "records.h"

const struct item_record records_items[RECORDS_ITEMS] = {{0}};
