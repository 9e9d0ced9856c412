// The list animators of map pieces: the image animator, the one-shot piece animation and the
// sub-list animator. They write the images (and palette rows) into the pieces' bytes, which the
// field's pieces task draws.
#include "src/wstag/wstag_piece_lists.h"

#include <cstdio>

#include "src/main/sound.h"

namespace {

enum : int32_t {
    IMAGE_PIECE_TYPE = 1,
    ONCE_PIECE_TYPE = 1,
    SUBSTATE_RESET = 0,
    SUBSTATE_PLAYING = 1,
    // A sub-list stepper's place in the framework's walk: the sub-list above, the step below.
    STEP_BITS = 8,
    STEPS_MOST = 1 << STEP_BITS,
    SUB_LISTS_MOST = INT16_MAX >> STEP_BITS,
};
// The import takes no list beyond what the place holds.
static_assert((int32_t)WSTAG_SUB_STEPS_MOST == (int32_t)STEPS_MOST &&
              (int32_t)WSTAG_SUB_LISTS_MOST == (int32_t)SUB_LISTS_MOST);

const wstag_sub_step* const* sub_lists_of(const frame_list_form& f) { return (const wstag_sub_step* const*)f.list; }
const wstag_sub_step& sub_step_at(const frame_list_form& f, int32_t i) {
    return sub_lists_of(f)[i >> STEP_BITS][i & (STEPS_MOST - 1)];
}
int32_t sub_image(const frame_list_form& f, int32_t i) { return sub_step_at(f, i).image; }
int32_t sub_duration(const frame_list_form& f, int32_t i) { return sub_step_at(f, i).duration; }

frame_list_landing sub_next(const frame_list_form& f, int32_t i) {
    const wstag_sub_step* const* lists = sub_lists_of(f);
    int32_t sub = i >> STEP_BITS, step = (i & (STEPS_MOST - 1)) + 1;
    if (sub_step_at(f, i).last) {
        sub++;
        step = 0;
        if (sub >= SUB_LISTS_MOST || !lists[sub]) sub = 0;
    }
    if (step >= STEPS_MOST) return {i, 0, false, true};
    const int32_t at = sub << STEP_BITS | step;
    return {at, sub_duration(f, at), false, false};
}

// Every type-1 piece shows the next frame of the list; its stepper moves on once per piece.
void step_images(wstag405_image_animator* a) {
    const frame_list_entry* list = wstag_list_of(WSTAG_LIST_PIECE_IMAGES);
    if (!list) return;
    wstag_pieces_of_type(IMAGE_PIECE_TYPE, [&](map_piece* p) { p->frame = (uint8_t)frame_list_step(&a->stepper, list); });
}

void sub_list_reset(wstag_sub_list_state* state, const wstag_sub_step* const* list) {
    *state = {0, 0, list && list[0] ? list[0][0].duration : 0};
}

} // namespace

void wstag405_image_task(task_object* task, void*) {
    auto* a = (wstag405_image_animator*)task;
    switch (task->state) {
    case TASK_STATE_START:
        if (const frame_list_entry* list = wstag_list_of(WSTAG_LIST_PIECE_IMAGES)) frame_list_reset(&a->stepper, list);
        task->next_state(task);
        break;
    case 1: step_images(a); break;
    default: break;
    }
}

task_object* wstag405_image_animator_new() { return task_create(wstag405_image_task, WSTAG_IMAGE_TASK_BYTES, 0); }

void wstag455_piece_once_task(task_object* task, void*) {
    auto* o = (wstag455_piece_once*)task;
    const frame_list_entry* list = wstag_list_of(WSTAG_LIST_PIECE_ONCE);
    switch (task->state) {
    case TASK_STATE_START:
        wstag_channel_bind(&o->channel, ONCE_PIECE_TYPE, list);
        task->next_state(task);
        break;
    case 1: {
        if (task->substate == SUBSTATE_RESET) {
            if (list) frame_list_reset(&o->channel.state, list);
            task->set_substate(task, SUBSTATE_PLAYING);
            sound_module.sound_play(WSTAG_ONCE_SOUND);
        }
        // A map without its list has nothing to play: the piece is hidden as at the list's end.
        const int32_t image = list ? frame_list_step_once(&o->channel.state, list) : FRAME_LIST_END;
        // A map without a type-1 piece binds none: nothing is written, where the game would write
        // through a null piece.
        map_piece* p = o->channel.piece;
        if (image == FRAME_LIST_END) {
            if (p) p->visible = 0;
            task->set_state(task, TASK_STATE_END);
            break;
        }
        if (p) {
            p->visible = 1;
            p->frame = (uint8_t)image;
        }
        break;
    }
    default: break;
    }
}

task_object* wstag455_piece_once_new(int32_t id) {
    return task_create_registered(wstag455_piece_once_task, WSTAG_ONCE_TASK_BYTES, 0, id);
}

const wstag_sub_step* wstag_sub_list_step(wstag_sub_list_state* state, const wstag_sub_step* const* list) {
    if (!list || !list[0]) return nullptr;
    frame_list_form form = {list, true, sub_image, sub_duration, nullptr, sub_next};
    frame_list_state walk = {(int16_t)(state->sub_list << STEP_BITS | state->step), (int16_t)state->remaining};
    frame_list_walk(&walk, form);
    state->sub_list = (int16_t)(walk.index >> STEP_BITS);
    state->step = (int16_t)(walk.index & (STEPS_MOST - 1));
    state->remaining = walk.remaining;
    return &list[state->sub_list][state->step];
}

void wstag480_sub_list_task(task_object* task, void*) {
    auto* a = (wstag480_sub_list_animator*)task;
    const wstag_tables& t = *wstag_current()->data;
    switch (task->state) {
    case TASK_STATE_START:
        for (int32_t n = 0; n < WSTAG_SUB_LIST_TYPES; n++) {
            // A piece type without its list is left alone.
            char what[40];
            snprintf(what, sizeof what, "sub-list list for piece type %d", (int)n + 1);
            wstag_table_present(WSTAG_TABLE_SUB_LISTS + n, t.sub_lists[n], what);
            sub_list_reset(&a->states[n], t.sub_lists[n]);
        }
        task->next_state(task);
        break;
    case 1:
        for (int32_t n = 0; n < WSTAG_SUB_LIST_TYPES; n++)
            wstag_pieces_of_type(n + 1, [&](map_piece* p) {
                if (const wstag_sub_step* s = wstag_sub_list_step(&a->states[n], t.sub_lists[n])) {
                    p->frame = s->image;
                    p->palette_row = s->palette_row;
                }
            });
        break;
    default: break;
    }
}

task_object* wstag480_sub_list_animator_new() {
    return task_create(wstag480_sub_list_task, WSTAG_SUB_LIST_TASK_BYTES, 0);
}
