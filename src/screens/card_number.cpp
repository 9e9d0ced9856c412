// The card screens' range of card numbers.
#include "src/screens/card_number.h"

#include "src/screens/card_info.h"

bool card_number_valid(int32_t number) { return number >= 1 && number <= CARD_INFO_LAST_CARD; }
