/* The cursor's frames, each one two-byte character.
   A placeholder: the test's disc builder plants the data over it. */
#include "message.h"

const char message_cursor_texts[CURSOR_FRAMES][4] = {{0}};
