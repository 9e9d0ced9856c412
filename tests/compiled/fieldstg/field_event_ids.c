/* The events the flags of group 72 start, by the flag's index. */
#include "field.h"

int16_t field_event_ids[124];
