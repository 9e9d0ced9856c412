// The scroll bar task and its four setters, shared by every overlay's copy.
#include "src/screens/scroll_bar.h"

#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"

namespace {

// Shows a list's visible part as a bar, run by a task that waits until both the track and the
// counts are set. It then works out the unit and length once and redraws the bar on each later run
// from the current position. The setters only store values and flags, so a new position takes
// effect at the next draw, while a new track or count set after the start leaves unit and length
// as they were.
enum : int32_t { STATE_DRAWING = 1 };

void scrollbar_draw(scrollbar* bar) {
    if (bar->position >= bar->total - 1) {
        bar->y = bar->bottom - (bar->length >> 8);
    } else {
        // With a track of 40 to 140, unit 1280 and length 6400 (25 pixels), position 3 gives 40 +
        // 15 = 55. Position 16 would give 120, so the clamp holds the bar at 115, its end on the
        // track's bottom.
        bar->y = bar->top + ((bar->position * bar->unit) >> 8);
        if (bar->y > bar->bottom - (bar->length >> 8)) bar->y = bar->bottom - (bar->length >> 8);
    }
    gfx_layer* layer = gfx_module.gfx_find_layer(bar->layer_key);
    if (!layer) return;
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* quad = (poly_f4_packet*)packet;
    prim_set_poly_f4(quad);
    quad->r = quad->g = quad->b = 255;
    const auto x0 = (int16_t)bar->x, x1 = (int16_t)(bar->x + bar->width);
    const auto y0 = (int16_t)bar->y, y1 = (int16_t)(bar->y + bar->length / 256);
    const int16_t xy[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    for (int32_t i = 0; i < 8; i++) quad->xy[i] = xy[i];
    ot_add_prim(layer->ot_entry(layer, bar->depth), quad);
    gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_f4_packet));
}

} // namespace

task_object* scrollbar_new(int32_t depth) {
    auto* bar = (scrollbar*)task_create(scrollbar_task, (int32_t)sizeof(scrollbar), 0);
    bar->layer_key = SCROLLBAR_LAYER;
    bar->depth = depth;
    bar->scrollbar_set_frame = ::scrollbar_set_frame;
    bar->scrollbar_set_range = ::scrollbar_set_range;
    bar->scrollbar_set_count = ::scrollbar_set_count;
    bar->scrollbar_set_pos = ::scrollbar_set_pos;
    return &bar->task;
}

task_object* stcrddek_scrollbar_new() { return scrollbar_new(SCROLLBAR_DEPTH_DECK_EDITOR); }

task_object* scrollbar_new_at_depth_0() { return scrollbar_new(0); }

void scrollbar_task(task_object* task, void*) {
    auto* bar = (scrollbar*)task;
    switch (task->state) {
    case TASK_STATE_START:
        // An empty list has no bar: a total of 0 would divide by zero, so the bar waits.
        if (!bar->range_set || !bar->counts_set || bar->total == 0) break;
        // In 8.8, a track of 100 pixels and 20 entries give 25600 / 20 = 1280, 5 pixels an entry;
        // 5 visible entries then make a length of 6400.
        bar->unit = ((bar->bottom - bar->top) * 256) / bar->total;
        bar->length = bar->visible * bar->unit;
        task->next_state(task);
        break;
    case STATE_DRAWING: scrollbar_draw(bar); break;
    default: break;
    }
}

void scrollbar_set_frame(scrollbar* bar, int32_t x, int32_t width) {
    bar->x = x;
    bar->width = width;
}

void scrollbar_set_range(scrollbar* bar, int32_t top, int32_t bottom) {
    bar->top = top;
    bar->bottom = bottom;
    bar->range_set = 1;
}

void scrollbar_set_count(scrollbar* bar, int32_t visible, int32_t total) {
    bar->visible = visible;
    bar->total = total;
    bar->counts_set = 1;
}

void scrollbar_set_pos(scrollbar* bar, int32_t position) { bar->position = position; }
