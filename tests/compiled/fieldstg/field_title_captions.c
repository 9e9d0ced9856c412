/* The maps' captions: name and subtitle entries by map, ended by map 0. */
#include "field_title.h"

const struct field_title_caption field_title_captions[257] = {{2, 0, 0x2FF}, {1, 3, 0x200}};
