/* The image's entry: calls each idiom once. */
#include "idioms.h"

/* Runs the idioms one after another, feeding many of them from the volatile idiom_sink so that
   their inputs are not compile-time constants. */
void game_main(void);

void game_main(void) {
    idiom_sink = idiom_jump_table(idiom_sink, 2) + idiom_pointer_walk(4) + idiom_table_in_callee(1) +
                 idiom_loop_test_above(idiom_sink) + idiom_goto_into_loop(idiom_sink) + idiom_tail_call_j(3) +
                 idiom_gp_relative(idiom_sink & 7) + idiom_same_shape(1, idiom_sink) + idiom_decoy(2) +
                 idiom_rotated_search(idiom_sink, 3) + idiom_count_down_index() + idiom_count_down_pointer() +
                 idiom_do_while_search(idiom_sink) + idiom_step_first_search(idiom_sink) + idiom_sparse_switch(idiom_sink, 5) + idiom_unrolled_sum() +
                 idiom_anchored_pair(idiom_sink, 1) + idiom_anchored_beyond(2, idiom_sink) +
                 idiom_anchored_walk(idiom_sink) + idiom_anchored_places();
    /* The handler stores three times its argument in idiom_sink, so the next call reads the
       tripled value. */
    idiom_tail_call_register(idiom_sink);
    idiom_branch_constant(idiom_sink);
    /* Never returns, so it must stay last. */
    idiom_unconditional_b();
}
