/*
 * Defines the record that field_stage_of_map clears and begins to fill.
 */
#include "field.h"

struct field_stage_info_record field_stage_info;
