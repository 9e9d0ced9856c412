/* Tables of one file that its functions reach from one anchor: compiled with -fsection-anchors,
   the compiler forms the address of the file's data once and reaches each table at its offset
   from it. It lays the tables out in the order its functions first read them, and the functions
   lie in the order ANCHORED_LAYOUT (an order variant's seed) picks: each table lies at the
   anchor or past it, a whole number of its records away or not, as the variant has it. The
   tables are writable, so that the compiler cannot fold a read of a constant place into its
   value, and declared nowhere else, so that no declaration orders them. */
#include "idioms.h"

#ifndef ANCHORED_LAYOUT
#define ANCHORED_LAYOUT 0
#endif

struct idiom_anchored_record {
    int16_t a, b, c;
};

int16_t idiom_anchored_lead[20] = {1, 2, 3};
struct idiom_anchored_record idiom_anchored_records[40] = {{4, 5, 6}};
int32_t idiom_anchored_words[12] = {7, 8, 9};
uint8_t idiom_anchored_bytes[37] = {10, 11, 12};

/* Two tables, each by an index. */
#define PAIR                                                                                       \
    int32_t idiom_anchored_pair(int32_t i, int32_t j) {                                            \
        return idiom_anchored_lead[i] + idiom_anchored_records[j].a;                               \
    }
#define BEYOND                                                                                     \
    int32_t idiom_anchored_beyond(int32_t i, int32_t j) {                                          \
        return idiom_anchored_words[i] + idiom_anchored_bytes[j];                                  \
    }
/* A loop over records of 6 bytes. */
#define WALK                                                                                       \
    int32_t idiom_anchored_walk(int32_t n) {                                                       \
        int32_t i, sum = 0;                                                                        \
        for (i = 0; i < n; i++) sum += idiom_anchored_records[i].a;                                \
        return sum;                                                                                \
    }

#if ANCHORED_LAYOUT % 6 == 0
PAIR BEYOND WALK
#elif ANCHORED_LAYOUT % 6 == 1
BEYOND WALK PAIR
#elif ANCHORED_LAYOUT % 6 == 2
WALK PAIR BEYOND
#elif ANCHORED_LAYOUT % 6 == 3
PAIR WALK BEYOND
#elif ANCHORED_LAYOUT % 6 == 4
BEYOND PAIR WALK
#else
WALK BEYOND PAIR
#endif

/* Constant places past the anchor: which table each lies in, only the layout tells. */
int32_t idiom_anchored_places(void) { return idiom_anchored_words[3] + idiom_anchored_records[2].a; }
