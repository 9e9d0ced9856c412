/* The logo of each language: picture strips (entry 1) and sprite description (entry 0). */
#include "title.h"

#define LOGO(file) {(file) << 16 | 1, (file) << 16}

const struct title_logo_entries title_logo_table[TITLE_LANGUAGES] = {
    LOGO(0x0886), LOGO(0x08A4), LOGO(0x094D), LOGO(0x094D), LOGO(0x094D), LOGO(0x094D), LOGO(0x094D),
};
