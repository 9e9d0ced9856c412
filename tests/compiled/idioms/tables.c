/* The idioms' tables, out of the sight of the functions that read them. */
#include "idioms.h"

const struct idiom_switch_record idiom_switch_table[8] = {{1, 2, 3}};
const struct idiom_search_record idiom_search_table[6] = {{1, 2, 3}, {4, 5, 6}, {0xFF, 0, 0}};
const struct idiom_callee_record idiom_callee_table[10] = {{1, 2, 3}};
const int16_t idiom_loop_table[32] = {1, 2, 3};
const int32_t idiom_goto_table[16] = {4, 5, 6};
const uint16_t idiom_forever_table[12] = {7, 8, 9};
const uint16_t idiom_decoy_table[12] = {10, 11, 12};
const int16_t idiom_gp_table[8] __attribute__((section(".sdata"))) = {13, 14, 15};
struct idiom_slot_record idiom_slot_table[3] = {{.bank = 16}};
const int16_t idiom_shape_a[16] = {17, 18};
const int16_t idiom_shape_b[16] = {19, 20};
/* The pairs lie just below the records the rotated search reads (the compiler puts the tables
   of a file in the reverse order of their definitions). */
const struct idiom_search_record idiom_rotated_table[6] = {{3, 0x30, 1}, {1, 0x30, 0}, {0xFF, 0, 0}};
const struct idiom_pair idiom_pair_table[4] = {{1, 5}, {6, 9}};
const int16_t idiom_down_index_table[16] = {21, 22, 23};
const int32_t idiom_down_pointer_table[10] = {24, 25, 26};
const struct idiom_search_record idiom_do_while_table[5] = {{7, 8, 9}, {0xFF, 0, 0}};
const struct idiom_search_record idiom_step_first_table[5] = {{4, 5, 6}, {0xFF, 0, 0}};
const int16_t idiom_sparse_table[8] = {27, 28};
const int16_t idiom_unrolled_table[24] = {29, 30};
