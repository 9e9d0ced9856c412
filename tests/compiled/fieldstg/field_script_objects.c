/* The script objects 800 to 855: the field's own marks (803 to 806), effects (813) and lift
   (826); the others' routines lie at these addresses of the stage overlays that have them. */
#include "field.h"

#define STAGE(id) {id, (struct task_object * (*)(int32_t))(0x800A6800 + 8 * (id - 800)), \
                   (void (*)(struct task_object*, int32_t, int32_t))(0x800A6804 + 8 * (id - 800))}
#define MARK(id) {id, field_mark_new, field_mark_command}

const struct field_script_object field_script_objects[57] = {
    STAGE(800), STAGE(801), STAGE(802), MARK(803), MARK(804), MARK(805), MARK(806), STAGE(807),
    STAGE(808), STAGE(809), STAGE(810), STAGE(811), STAGE(812), {813, field_effects_new, field_effects_command},
    STAGE(814), STAGE(815), STAGE(816), STAGE(817), STAGE(818), STAGE(819), STAGE(820), STAGE(821),
    STAGE(822), STAGE(823), STAGE(824), STAGE(825), {826, field_lift_new, field_lift_command},
    STAGE(827), STAGE(828), STAGE(829), STAGE(830), STAGE(831), STAGE(832), STAGE(833), STAGE(834),
    STAGE(835), STAGE(836), STAGE(837), STAGE(838), STAGE(839), STAGE(840), STAGE(841), STAGE(842),
    STAGE(843), STAGE(844), STAGE(845), STAGE(846), STAGE(847), STAGE(848), STAGE(849), STAGE(850),
    STAGE(851), STAGE(852), STAGE(853), STAGE(854), STAGE(855), {0, 0, 0},
};
