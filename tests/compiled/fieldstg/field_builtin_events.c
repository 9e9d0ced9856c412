/* The built-in stage's events: their scripts lie in file 477, which the loader copies to the
   stage-script area; texts in file 281. */
#include "field.h"

/* Lists the stage's 68 event records, which field_event_new searches by id up to the -1 record. A
   scene takes four records, and its last id is also the next scene's first event: SCENE(0) ends
   with 1336, which is 1331 + 5 * 1. The prompt record has a null script, so the event task calls
   field_choice_new instead. */
struct task_object* field_choice_new(struct task_object* event);
/* The handler names must match those the ANSWERS macro makes in field_builtin.c. */
#define DECLARE(k) void field_answer_yes_##k(void); void field_answer_no_##k(void);
DECLARE(0) DECLARE(1) DECLARE(2) DECLARE(3) DECLARE(4) DECLARE(5) DECLARE(6) DECLARE(7)
DECLARE(8) DECLARE(9) DECLARE(10) DECLARE(11) DECLARE(12) DECLARE(13) DECLARE(14) DECLARE(15)

#define SCRIPT(n) ((const int16_t*)(0x800A5E00 + 64 * (n)))
#define SCENE(k)                                                                               \
    {1332 + 5 * (k), 0, 0x1190000 + 4 * (k) + 3, field_choice_new, 0},                         \
    {1333 + 5 * (k), SCRIPT(4 * (k) + 4), 0x1190000 + 4 * (k) + 4, 0, field_answer_yes_##k},   \
    {1334 + 5 * (k), SCRIPT(4 * (k) + 5), 0x1190000 + 4 * (k) + 5, 0, field_answer_no_##k},    \
    {1336 + 5 * (k), SCRIPT(4 * (k) + 6), 0x1190000 + 4 * (k) + 6, 0, 0},

const struct field_event_record field_builtin_events[68] = {
    {1320, SCRIPT(0), 0x1190000, 0, 0},
    {1325, SCRIPT(1), 0x1190001, 0, 0},
    {1331, SCRIPT(2), 0x1190002, 0, 0},
    SCENE(0) SCENE(1) SCENE(2) SCENE(3) SCENE(4) SCENE(5) SCENE(6) SCENE(7)
    SCENE(8) SCENE(9) SCENE(10) SCENE(11) SCENE(12) SCENE(13) SCENE(14) SCENE(15)
    {-1, 0, 0, 0, 0},
};
