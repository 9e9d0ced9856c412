#ifndef FIELD_TITLE_H
#define FIELD_TITLE_H
#include "field.h"

struct field_title_bar {
    int32_t active;
    int16_t x, y, w, h;
    uint32_t colour;
    int32_t mode;
    int32_t near_target, far_target;
    int32_t speed;
    int32_t unused;
};
struct field_title_caption {
    uint8_t name_entry, subtitle_entry;
    int16_t map;
};
extern const struct field_title_bar field_title_bars[10];
extern const struct field_title_caption field_title_captions[64];
#endif
