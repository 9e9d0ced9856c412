/* Shapes of compiled code that a follower of the code must see through, each a small function
   and the tables it reads (in tables.c, out of the functions' sight). */
#ifndef IDIOMS_H
#define IDIOMS_H
#include "console.h"

/* Records of 8 bytes, read by one case of a switch of 8. */
struct idiom_switch_record {
    int32_t value;
    int16_t low, high;
};
extern const struct idiom_switch_record idiom_switch_table[8];
int32_t idiom_jump_table(int32_t kind, int32_t i);

/* Records of 3 bytes, searched by their id up to an id of 0xFF. */
struct idiom_search_record {
    uint8_t id, op, arg;
};
extern const struct idiom_search_record idiom_search_table[6];
int32_t idiom_pointer_walk(int32_t id);

/* Records of 6 bytes, read by the function that idiom_table_in_callee calls. */
struct idiom_callee_record {
    int16_t a, b, c;
};
extern const struct idiom_callee_record idiom_callee_table[10];
int32_t idiom_table_in_callee(int32_t i);
int32_t idiom_callee(int32_t i);

/* Halfwords summed by a loop whose exit test lies above its body, and words read in a loop
   entered by a goto; both loops ask idiom_more whether to go on. */
int32_t idiom_more(int32_t i, int32_t n);
extern const int16_t idiom_loop_table[32];
int32_t idiom_loop_test_above(int32_t n);
extern const int32_t idiom_goto_table[16];
int32_t idiom_goto_into_loop(int32_t n);

/* A function that never returns, its loop closed by an unconditional branch, followed by one
   that reads a table of its own. */
extern const uint16_t idiom_forever_table[12];
extern const uint16_t idiom_decoy_table[12];
extern volatile int32_t idiom_sink;
void idiom_unconditional_b(void);
int32_t idiom_decoy(int32_t i);

/* Tail calls: a direct one, and one through a slot of a module record. */
int32_t idiom_tail_call_j(int32_t x);
int32_t idiom_tail_target(int32_t x);
struct idiom_module_record {
    int32_t data;
    void (*handler)(int32_t x);
};
extern struct idiom_module_record idiom_module;
void idiom_tail_call_register(int32_t x);
void idiom_handler(int32_t x);

/* Halfwords in the small data that $gp reaches, whatever the variant's -G. */
extern const int16_t idiom_gp_table[8] __attribute__((section(".sdata")));
int32_t idiom_gp_relative(int32_t i);

/* Records of 36 bytes whose index is a constant chosen by a branch. */
struct idiom_slot_record {
    int32_t bank;
    int16_t vab, count;
    int16_t ids[4];
    uint8_t *buffer;
    uint32_t address;
    int32_t spare[3];
};
extern struct idiom_slot_record idiom_slot_table[3];
extern int32_t idiom_last_slot;
void idiom_branch_constant(int32_t bank);

/* Two tables of one shape, read alike. */
extern const int16_t idiom_shape_a[16];
extern const int16_t idiom_shape_b[16];
int32_t idiom_same_shape(int32_t i, int32_t which);

/* Records of 3 bytes searched by a loop that the compiler rotates, the record found naming a
   pair of bytes of a table that lies just below the records. */
struct idiom_pair {
    uint8_t low, high;
};
extern const struct idiom_pair idiom_pair_table[4];
extern const struct idiom_search_record idiom_rotated_table[6];
int32_t idiom_rotated_search(int32_t id, int32_t value);

/* Loops that count down: by an index over halfwords, by a pointer over words. */
extern const int16_t idiom_down_index_table[16];
extern const int32_t idiom_down_pointer_table[10];
int32_t idiom_count_down_index(void);
int32_t idiom_count_down_pointer(void);

/* A search written as a do-while over records of 3 bytes. */
extern const struct idiom_search_record idiom_do_while_table[5];
int32_t idiom_do_while_search(int32_t id);
extern const struct idiom_search_record idiom_step_first_table[5];
int32_t idiom_step_first_search(int32_t id);

/* A switch over far-apart values, one case of which reads a table. */
extern const int16_t idiom_sparse_table[8];
int32_t idiom_sparse_switch(int32_t group, int32_t b);

/* Halfwords summed by a loop of a fixed count, which compilers unroll. */
extern const int16_t idiom_unrolled_table[24];
int32_t idiom_unrolled_sum(void);

/* Functions that reach the tables of their file from one anchor (tables declared nowhere else:
   the compiler lays them out in the order it first meets them). */
int32_t idiom_anchored_pair(int32_t i, int32_t j);
int32_t idiom_anchored_beyond(int32_t i, int32_t j);
int32_t idiom_anchored_walk(int32_t n);
int32_t idiom_anchored_places(void);

#endif
