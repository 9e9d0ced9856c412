/* The vibration test's pattern editor and its labels. */
#ifndef SHOCKTST_H
#define SHOCKTST_H
#include "cdload.h"
#include "gamestate.h"
#include "heap.h"
#include "memcard.h"
#include "objects.h"
#include "pad.h"

/* A label's room: its characters in the game's one-byte text (with the insertion of its
   window's number where it carries one), then its end (0) and nothing after it. */
enum { VIB_LABEL_BYTES = 32 };

/* The labels of the editor's windows: beside the pattern number, the times and the powers. */
extern const uint8_t vib_row_label[VIB_LABEL_BYTES];
extern const uint8_t vib_time_label[VIB_LABEL_BYTES];
extern const uint8_t vib_power_label[VIB_LABEL_BYTES];

struct vib_pattern {
    struct task_object task;
    uint8_t *file;
    int32_t layer_key, column, row;
    int32_t counters[2], running[2];
    int32_t pattern, count;
    uint8_t *arrays[2];
};

#endif
