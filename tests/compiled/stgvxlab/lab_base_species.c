/* The base species of creatures 0 to 7. */
#include "lab.h"

const int32_t lab_base_species[8] = {383, 385, 384, 3, 145, 366, 373, 31};
