/* Two tables of one shape, read alike: only their content tells them apart. */
#include "idioms.h"

int32_t idiom_same_shape(int32_t i, int32_t which) { return which ? idiom_shape_b[i] : idiom_shape_a[i]; }
