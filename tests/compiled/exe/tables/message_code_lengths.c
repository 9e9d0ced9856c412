/* The bytes of each control sequence, its escape included. The test's disc builder plants its
   recipe's values over them. */
#include "message.h"

const int32_t message_code_lengths[MESSAGE_CODES] = {1, 2, 3, 2, 5, 3, 3, 2, 3, 2};
