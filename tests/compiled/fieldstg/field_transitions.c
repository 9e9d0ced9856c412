/* The area title card that opens a map, and the two closing transitions. The four routines lie
   where the field's callers expect them, 128 bytes apart, so their work is done by helpers that
   are never inlined. */
#include "field_title.h"

/* The task must stay the first member, because field_transition_task casts the task pointer to
   this type. */
struct field_title_card {
    struct task_object task;
    struct field_title_bar bars[10];
    int16_t clip[4];
};

void field_transition_task(struct task_object* task, void* work);

/* Returns 0 for a map the table lacks; the entry with map 0 ends the search. */
static const struct field_title_caption* caption_of(int32_t map) {
    const struct field_title_caption* c = field_title_captions;
    while (c->map && c->map != map) c++;
    return c->map ? c : 0;
}

static struct task_object* caption_open(uint32_t entry, int32_t y) {
    struct message_window* window = message_open(0x1003, 1, 160, y);
    message_show_entry(window, cdload_module.cdload_get_entry(entry), -1);
    return &window->task;
}

static void title_open(struct field_title_card* t, struct task_object** places) {
    const struct field_title_caption* c;
    int32_t i;
    /* bar_step moves the edges in place, so it needs a copy of the constant table. */
    for (i = 0; i < 10; i++) t->bars[i] = field_title_bars[i];
    c = caption_of(gamestate_data.funcs.gamestate_current_map());
    if (!c) return;
    /* The file number goes in the upper 16 bits and the entry in the lower: language 0 with name
       entry 2 gives 0x00A90002. A map without a caption has returned above and opens no windows. */
    places[0] = caption_open((records_language + 169) << 16 | c->name_entry, 96);
    places[1] = caption_open((records_language + 183) << 16 | c->subtitle_entry, 120);
}

/* Stops at the target instead of passing it: from 300 toward 320 at speed 160 the result is 320,
   not 460. */
static int32_t edge_toward(int32_t edge, int32_t target, int32_t speed) {
    if (edge < target) return edge + speed > target ? target : edge + speed;
    return edge - speed < target ? target : edge - speed;
}

/* Moves the bar's two edges toward their targets; 1 once it rests. */
static int32_t bar_step(struct field_title_bar* b) {
    int32_t near_edge, far_edge;
    /* Mode 1 moves the left and right edges, mode 2 the top and bottom. Size is worked out again
       from the two edges, so both may move at once: with targets 0 and 320 and speed 160, an empty
       bar at 0 is 160 wide after one call and 320 after two. */
    switch (b->mode) {
    case 1:
        near_edge = edge_toward(b->x, b->near_target, b->speed);
        far_edge = edge_toward(b->x + b->w, b->far_target, b->speed);
        b->x = (int16_t)near_edge;
        b->w = (int16_t)(far_edge - near_edge);
        break;
    case 2:
        near_edge = edge_toward(b->y, b->near_target, b->speed);
        far_edge = edge_toward(b->y + b->h, b->far_target, b->speed);
        b->y = (int16_t)near_edge;
        b->h = (int16_t)(far_edge - near_edge);
        break;
    default:
        return 1;
    }
    /* Mode 0 marks the bar as resting, so later calls return 1 without moving it. */
    if (near_edge == b->near_target && far_edge == b->far_target) b->mode = 0;
    return b->mode == 0;
}

__attribute__((noinline)) static void title_step(struct field_title_card* t, struct task_object** places) {
    struct task_object* task = &t->task;
    int32_t i, rest = 1;
    switch (task->state) {
    case 0:
        /* Kind 0 skips the bars and captions and goes straight to the waiting state. */
        if (task->kind == 0) {
            task->set_state(task, 2);
            return;
        }
        title_open(t, places);
        task->next_state(task);
        break;
    case 1:
        /* An inactive bar counts as resting. The active ones are all stepped in the same call,
           since the loop does not stop at one that still moves. */
        for (i = 0; i < 10; i++)
            if (t->bars[i].active) rest &= bar_step(&t->bars[i]);
        if (rest) task->set_state(task, 2);
        break;
    case 2:
        /* The card holds in state 2 until its substate is set to 1 from outside this routine; only
           then does transition_running drop. */
        if (task->substate == 1) {
            field_stage_info.transition_running = 0;
            task->set_state(task, 3);
        }
        break;
    }
}

PINNED_CODE(field_transition_new) struct task_object* field_transition_new(int32_t kind) {
    struct task_object* t = task_create_registered(field_transition_task, sizeof(struct field_title_card), 2 * 8, 9);
    t->kind = kind;
    /* Raised at creation, so the flag already holds before the task first runs. */
    field_stage_info.transition_running = 1;
    return t;
}

PINNED_CODE(field_transition_task) void field_transition_task(struct task_object* task, void* work) {
    title_step((struct field_title_card*)task, work);
}

__attribute__((noinline)) static void iris_step(struct field_main* m) {
    /* The level falls by 8 a call, whatever the frame ticks: 128 takes 16 calls, and the 17th
       requests the next map. */
    if (m->iris_level > 0) {
        m->iris_level -= 8;
        return;
    }
    gamestate_data.funcs.gamestate_set_pending_map(m->next_map, m->scene_param);
}

PINNED_CODE(field_exit_iris) void field_exit_iris(struct field_main* m) { iris_step(m); }

/* One move frame: the current move's cell steps its way until it reaches its limit and is gone;
   the end record requests the battle. */
__attribute__((noinline)) static void battle_cells_step(struct field_main* m, void* work) {
    const struct field_battle_move* move;
    (void)work;
    /* The first call only leaves substate 0; the cells start to move on the next one. */
    if (m->task.substate == 0) {
        m->task.next_substate(&m->task);
        return;
    }
    /* The task's counter picks the move, so the cells go one after another in table order. */
    move = &field_battle_moves[m->task.counter];
    /* The counter stays on the end record, so further calls repeat the request. */
    if (!move->direction) {
        gamestate_data.funcs.gamestate_set_pending_map(m->next_map, 0);
        return;
    }
    *move->coordinate += 40 * gfx_module.gfx_frame_ticks() * move->direction;
    /* The side of the limit to test depends on the way: at two ticks a call a cell moving by -1
       goes from 100 to 20 to -60, and is gone there if its limit is -40. */
    if (move->direction < 0 ? *move->coordinate <= move->limit : *move->coordinate >= move->limit) {
        *move->coordinate = 512;
        m->task.count(&m->task);
    }
}

PINNED_CODE(field_battle_transition) void field_battle_transition(struct field_main* m, void* work) {
    battle_cells_step(m, work);
}
