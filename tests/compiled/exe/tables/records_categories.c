/* The item categories' lists.
   A placeholder: the test's disc builder plants the data over it. */
#include "records.h"

const uint16_t *const records_categories[RECORDS_CATEGORIES] = {
    records_category_lists, records_category_lists, records_category_lists, records_category_lists,
    records_category_lists,
};
