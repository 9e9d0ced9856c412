// The lab's skill chart screen: building the member's chart view, paging through the tiers,
// moving over the learned skills and the description of one.
#include "src/stgvxlab/stgvxlab_8008B000.h"

#include <initializer_list>

#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/stgvxlab/stgvxlab_80085000.h"
#include "src/ststatus/status_windows.h"

namespace {

// Runs the lab's skill chart as a task: it waits for the lab menu to go idle, builds the member's
// chart view once, then on each pass steps the panel animations, runs either the normal sub-states
// or a page change, and draws. The cursor is the tier, node and position in the record, and input,
// description and drawing all look skills up through these in the view. A page change and the way
// out share the same closing steps, told apart by the target tier. Text windows live in the task's
// child places and panel frames are drawn anew each pass, so the two are shown and hidden
// separately.
enum : int32_t {
    GLYPHS_TEXT = 1,
    PANEL_FRAMES = 8,
    PANEL_CHART = 0,
    PANEL_NODES = 1,
    PANEL_TITLE = 2,
    PANEL_HINTS = 3,
    PANEL_DESCRIPTION = 4,
    STATE_PAGE = 2,
    SUBSTATE_LEAVE = 7,
    LEAVE_MARK = -1, // the target tier while the screen leaves
    LAST_TIER = LAB_CHART_TIERS - 1,
    ENTRY_TITLE = 39,
    ENTRY_TIER = 40,
    ENTRY_EARLIER = 41,
    ENTRY_LATER = 42,
};

// The chart's pictures and frames, at places of this port's choosing (the lab's own frames and
// places are not known): the base species' picture on the chart panel at the left, each visible
// node a row of its learned skills' pictures on the node panel with the tier's complete mark at
// its end, the cursor round the skill under it (its four frames as palette rows 0 to 3), and the
// title, hint and description panels round their windows; all with the game's message-window
// frame but the pictures.
enum : int32_t {
    BASE_X = 20,
    BASE_Y = 52,
    NODE_X = 96,
    NODE_Y = 48,
    SKILL_STEP = 40,
    NODE_STEP = 36,
    COMPLETE_X = 290,
    COMPLETE_ROW = 2,
    CURSOR_TIME = 7,
    CURSOR_FRAMES = 4,
};
const screen_box chart_box = {12, 44, 72, 72};
const screen_box node_box = {NODE_X - 8, NODE_Y - 4, 222, NODE_STEP};
const screen_box complete_box = {COMPLETE_X, NODE_Y + 2, 16, 24};
const screen_box cursor_box = {NODE_X - 4, NODE_Y - 4, SKILL_STEP, NODE_STEP};
const screen_box title_box = {12, 20, 296, 20};
const screen_box earlier_box = {31, 192, 80, 18};
const screen_box later_box = {269, 192, 46, 18};
const screen_box description_box = {50, 51, 240, 36}; // nodes 2 and 3: 118 pixels lower
// Added to the description box's y while the cursor is on node 0 or 1, giving 51 + 118 = 169. On
// nodes 2 and 3 the box stays at 51, so it keeps off the row being described. The text windows in
// moving() keep the same distance: 55 and 173, 70 and 188.
const int32_t description_low_shift = 118;

// The box comes in by value, so the shared constants stay as they are.
screen_box shifted(screen_box box, int32_t dx, int32_t dy) {
    box.x += dx;
    box.y += dy;
    return box;
}

// Flag 1 opens the panel and 0 closes it; either way the animation then needs steps from
// lab_chart_task before done() can report it finished.
void open(lab_chart_record* c, int32_t panel, int32_t flag) { window_anim_start(&c->panels[panel], flag); }
bool done(const lab_chart_record* c, int32_t panel) { return !c->panels[panel].running; }

// Falls back to position 0 when the node holds no skill, so the result is a valid index but the id
// there may still be 0 or less.
int32_t first_filled(const lab_chart_record* c, int32_t node) {
    for (int32_t k = 0; k < LAB_CHART_IDS; k++)
        if (c->view.ids[c->tier][node][k] > 0) return k;
    return 0;
}

// Gives 0 for a hidden tier, whatever ids its view holds, so callers have to test for an id above
// 0.
int32_t id_at_cursor(const lab_chart_record* c) {
    if (lab_chart_tier_hidden(c->view, c->tier)) return 0;
    return c->view.ids[c->tier][c->node][c->position];
}

// Takes the tier as an argument because moving() calls it with the target tier before c->tier has
// changed. The two flags also decide in draw() whether the arrow panels appear. On tier 0 only the
// later arrow shows, on the last tier only the earlier one.
void hints(lab_chart_record* c, int32_t tier) {
    task_object* task = &c->task;
    const uint8_t* texts = lab_texts();
    c->earlier_arrow = tier > 0;
    c->later_arrow = tier < LAST_TIER;
    if (c->earlier_arrow) lab_window_show(task, LAB_CHART_PLACE_EARLIER, texts, ENTRY_EARLIER);
    else lab_window_hide(task, LAB_CHART_PLACE_EARLIER);
    if (c->later_arrow) lab_window_show(task, LAB_CHART_PLACE_LATER, texts, ENTRY_LATER);
    else lab_window_hide(task, LAB_CHART_PLACE_LATER);
}

// Tiers count from 0 in the record and from 1 on screen.
void tier_number(lab_chart_record* c, int32_t tier) { lab_window_number(&c->task, LAB_CHART_PLACE_TIER, tier + 1); }

// One pass of input in order of precedence: tier change, cancel, cursor movement, confirm. Each of
// the first three returns once it has acted, so a confirm pressed in the same pass as a cursor
// move is not looked at.
void moving(lab_chart_record* c) {
    task_object* task = &c->task;
    int32_t target = c->tier;
    // Holding the opposite shoulder button blocks a page change. At either end the target is
    // clamped to the current tier, so the test below finds no change and neither sound nor
    // animation starts.
    if (pad_action_moved(LAB_ACTION_L1) && !pad_action_held(LAB_ACTION_R1)) target = c->tier > 0 ? c->tier - 1 : 0;
    else if (pad_action_moved(LAB_ACTION_R1) && !pad_action_held(LAB_ACTION_L1))
        target = c->tier < LAST_TIER ? c->tier + 1 : LAST_TIER;
    if (target != c->tier) {
        c->target_tier = target;
        sound_module.sound_play(LAB_SOUND_LIST_MOVE);
        // The number and arrows already show the target tier while the old page closes; c->tier
        // itself follows in paging().
        tier_number(c, target);
        hints(c, target);
        task->set_state(task, STATE_PAGE);
        return;
    }
    if (pad_action_pressed(LAB_ACTION_CANCEL)) {
        sound_module.sound_play(LAB_SOUND_CANCEL);
        // Only the arrow texts go here. The arrow flags stay set, so their panels keep being drawn
        // until SUBSTATE_LEAVE closes them.
        lab_window_hide(task, LAB_CHART_PLACE_EARLIER);
        lab_window_hide(task, LAB_CHART_PLACE_LATER);
        c->target_tier = LEAVE_MARK;
        task->set_state(task, STATE_PAGE);
        return;
    }
    // A hidden tier has nothing to move over or describe, but the page change and cancel above
    // still work on it.
    if (lab_chart_tier_hidden(c->view, c->tier)) return;
    int32_t node = c->node, position = c->position;
    if (c->visible > 1 && pad_action_moved(LAB_ACTION_UP) && node > 0) node--;
    else if (c->visible > 1 && pad_action_moved(LAB_ACTION_DOWN) && node < c->visible - 1) node++;
    // A new node starts at its first filled place rather than in the same column, since that
    // column may be empty there. The left and right tests below need an unchanged node, so a
    // diagonal press moves only up or down.
    if (node != c->node) position = first_filled(c, node);
    const int32_t* ids = c->view.ids[c->tier][node];
    if (node == c->node && pad_action_moved(LAB_ACTION_LEFT)) {
        // Looks left past empty places for the next skill. With skills at 0 and 3 only, left from
        // 3 passes 2 and 1 and lands on 0. With none further left, k ends at -1 and the position
        // stays, so the cursor does not wrap.
        int32_t k = position - 1;
        while (k >= 0 && ids[k] <= 0) k--;
        position = k >= 0 ? k : ids[0] > 0 ? 0 : position;
    } else if (node == c->node && pad_action_moved(LAB_ACTION_RIGHT)) {
        // The mirror of the search to the left: k runs up to LAB_CHART_IDS when nothing filled is
        // left, and the cursor then stays where it is.
        int32_t k = position + 1;
        while (k < LAB_CHART_IDS && ids[k] <= 0) k++;
        position = k < LAB_CHART_IDS ? k : ids[LAB_CHART_IDS - 1] > 0 ? LAB_CHART_IDS - 1 : position;
    }
    if (node != c->node || position != c->position) {
        c->node = node;
        c->position = position;
        sound_module.sound_play(LAB_SOUND_LIST_MOVE);
        return;
    }
    if (pad_action_pressed(LAB_ACTION_CONFIRM)) {
        sound_module.sound_play(LAB_SOUND_LIST_CONFIRM);
        // The panel opens and the sub-state changes even when the cursor is on no known skill; the
        // name and text windows are then left hidden.
        open(c, PANEL_DESCRIPTION, 1);
        int32_t id = id_at_cursor(c);
        const uint8_t* species = id > 0 ? records_get_vexling_func(id) : nullptr;
        if (species) {
            // Uses the same test as draw(), node above 1, so the texts and the panel behind them
            // land in the same half of the screen.
            bool high = c->node > 1;
            lab_window_move(task, LAB_CHART_PLACE_NAME, 58, high ? 55 : 173);
            lab_window_move(task, LAB_CHART_PLACE_TEXT, 58, high ? 70 : 188);
            // One byte of the species record serves as the entry number in both the name table and
            // the text table.
            lab_window_show(task, LAB_CHART_PLACE_NAME, lab_species_names(), species[SPECIES_NAME_TEXT]);
            lab_window_show(task, LAB_CHART_PLACE_TEXT, lab_species_texts(), species[SPECIES_NAME_TEXT]);
        }
        task->set_substate(task, LAB_CHART_DESCRIBING);
    }
}

// The page change (state 2, by step), also the way out with the leave mark.
void paging(lab_chart_record* c) {
    // Steps 0 to 2 close the chart panel and then the node panel, steps 2 to 4 open both again on
    // the new tier. Steps that still wait return before next_step at the end, and so do those that
    // set a new state.
    task_object* task = &c->task;
    switch (task->step) {
    case 0: open(c, PANEL_CHART, 0); break;
    case 1:
        if (!done(c, PANEL_CHART)) return;
        open(c, PANEL_NODES, 0);
        // The leave mark must not reach c->tier, which draw() keeps using as an index into the
        // view while the panels close.
        if (c->target_tier != LEAVE_MARK) c->tier = c->target_tier;
        break;
    case 2:
        if (!done(c, PANEL_NODES)) return;
        // On the way out the panels stay closed: control goes back to state 1 at the sub-state
        // that hides the windows and closes the title and hints.
        if (c->target_tier == LEAVE_MARK) {
            task->set_state(task, 1);
            task->set_substate(task, SUBSTATE_LEAVE);
            return;
        }
        // c->tier was changed a step earlier, so first_filled already searches the new tier.
        c->node = 0;
        c->position = first_filled(c, 0);
        open(c, PANEL_CHART, 1);
        open(c, PANEL_NODES, 1);
        c->visible = c->view.visible[c->tier];
        break;
    case 3:
        if (!done(c, PANEL_CHART)) return;
        break;
    case 4:
        if (!done(c, PANEL_NODES)) return;
        task->set_state(task, 1);
        task->set_substate(task, LAB_CHART_MOVING);
        return;
    default: return;
    }
    task->next_step(task);
}

void draw(lab_chart_record* c) {
    const int32_t depth = c->ot_base;
    const int32_t now = gfx_module.gfx_clock();
    // The frame changes once more than 7 clock ticks have gone by, and runs 0, 1, 2, 3 and back to
    // 0.
    if (now - c->cursor_mark > CURSOR_TIME) {
        c->cursor_mark = now;
        c->cursor_frame = (c->cursor_frame + 1) % CURSOR_FRAMES;
    }
    // Everything that belongs to the nodes hangs on this flag, so a closed node panel or a hidden
    // tier leaves out pictures, cursor, marks and frames together.
    const bool nodes_shown = c->panels[PANEL_NODES].value > 0 && !lab_chart_tier_hidden(c->view, c->tier);
    for (int32_t n = 0; nodes_shown && n < c->visible; n++)
        for (int32_t k = 0; k < LAB_CHART_IDS; k++) {
            const int32_t id = c->view.ids[c->tier][n][k];
            if (id > 0) lab_frame_draw(1, stgvxlab_screen_funcs.lab_species_picture(id), NODE_X + SKILL_STEP * k,
                                       NODE_Y + NODE_STEP * n, depth);
        }
    // Linked after the pictures, the cursor lies under the one it marks.
    if (nodes_shown && c->task.substate == LAB_CHART_MOVING && c->task.state == 1)
        lab_panel_draw(c->panels[PANEL_NODES],
                       shifted(cursor_box, SKILL_STEP * c->position, NODE_STEP * c->node), depth, c->cursor_frame);
    for (int32_t n = 0; nodes_shown && c->view.complete[c->tier] && n < c->visible; n++)
        lab_panel_draw(c->panels[PANEL_NODES], shifted(complete_box, 0, NODE_STEP * n), depth, COMPLETE_ROW);
    // The creature is checked here because lab_base_species is indexed with it; lab_chart_task
    // falls back to chart 0 for such a creature, but no base picture is drawn.
    if (c->panels[PANEL_CHART].value > 0 && c->creature >= 0 && c->creature < LAB_CREATURES)
        lab_frame_draw(1, stgvxlab_screen_funcs.lab_species_picture(lab_base_species[c->creature]), BASE_X, BASE_Y,
                       depth);
    const bool high = c->node > 1;
    lab_panel_draw(c->panels[PANEL_DESCRIPTION], shifted(description_box, 0, high ? 0 : description_low_shift), depth);
    // The frames are linked after the pictures at the same depth, which puts them underneath;
    // drawing them first would cover the skills.
    for (int32_t n = 0; nodes_shown && n < c->visible; n++)
        lab_panel_draw(c->panels[PANEL_NODES], shifted(node_box, 0, NODE_STEP * n), depth);
    lab_panel_draw(c->panels[PANEL_CHART], chart_box, depth);
    if (c->earlier_arrow) lab_panel_draw(c->panels[PANEL_HINTS], earlier_box, depth);
    if (c->later_arrow) lab_panel_draw(c->panels[PANEL_HINTS], later_box, depth);
    lab_panel_draw(c->panels[PANEL_TITLE], title_box, depth);
}

// The places opened here must cover 0 to LAB_CHART_PLACES - 1, because SUBSTATE_LEAVE hides every
// one of them by number.
void windows_open(lab_chart_record* c) {
    task_object* task = &c->task;
    lab_window_open(task, LAB_CHART_PLACE_TITLE, GLYPHS_TEXT, 20, 25);
    lab_window_open(task, LAB_CHART_PLACE_TIER, GLYPHS_TEXT, 255, 25);
    lab_window_open(task, LAB_CHART_PLACE_LABEL, GLYPHS_TEXT, 257, 25);
    lab_window_open(task, LAB_CHART_PLACE_EARLIER, GLYPHS_TEXT, 39, 196);
    lab_window_open(task, LAB_CHART_PLACE_LATER, GLYPHS_TEXT, 277, 196);
    lab_window_open(task, LAB_CHART_PLACE_NAME, GLYPHS_TEXT, 58, 173);
    lab_window_open(task, LAB_CHART_PLACE_TEXT, GLYPHS_TEXT, 58, 188);
}

} // namespace

// Asks the lab menu to close and returns at once. State 0 of the task does the waiting, so nothing
// of the chart appears before the menu is idle.
task_object* lab_chart_new(lab_task_record* lab) {
    auto* c = (lab_chart_record*)task_create(lab_chart_task, (int32_t)sizeof(lab_chart_record),
                                             LAB_CHART_PLACES * (int32_t)TASK_PLACE_SIZE);
    c->lab = lab;
    c->layer_key = LAB_LAYER_KEY;
    c->ot_base = 2;
    c->tier_count = LAB_CHART_TIERS;
    lab->lab_menu_call_close(lab);
    return &c->task;
}

// State 0 sets up once, state 1 runs the sub-states and STATE_PAGE the page change.
void lab_chart_task(task_object* task, void*) {
    auto* c = (lab_chart_record*)task;
    switch (task->state) {
    case 0: {
        if (!c->lab->lab_menu_idle(c->lab)) return;
        c->creature = gamestate_data.funcs.gamestate_party_member(c->lab->selected_place);
        c->learned_count = lab_learned_list(c->creature, c->learned);
        // Keeps the chart index in range when the party place gives no usable creature.
        int32_t chart = c->creature >= 0 && c->creature < LAB_CREATURES ? c->creature : 0;
        lab_chart_build(lab_skill_charts[chart], c->learned, c->learned_count, &c->view);
        c->tier = 0;
        c->visible = c->view.visible[0];
        c->node = 0;
        c->position = first_filled(c, 0);
        for (window_anim& a : c->panels) a.frames = PANEL_FRAMES;
        for (int32_t p : {PANEL_CHART, PANEL_NODES, PANEL_TITLE, PANEL_HINTS}) open(c, p, 1);
        windows_open(c);
        task->next_state(task);
        return;
    }
    case 1:
    case STATE_PAGE:
        // The panels are stepped before the logic, so done() answers for this pass. Both states
        // share this, which keeps the description panel closing even if a page change starts
        // meanwhile.
        for (window_anim& a : c->panels) stgvxlab_screen_funcs.window_anim_step(&a);
        if (task->state == STATE_PAGE) paging(c);
        else lab_chart_step(c);
        // The step above may have just ended the task, in which case nothing more is drawn.
        if (task->state != TASK_STATE_END) draw(c);
        return;
    default: return;
    }
}

void lab_chart_step(lab_chart_record* c) {
    task_object* task = &c->task;
    switch (task->substate) {
    case 0: {
        // The texts wait for their panels to be fully open.
        if (!done(c, PANEL_TITLE) || !done(c, PANEL_HINTS)) return;
        const uint8_t* texts = lab_texts();
        message_window* title = status_window(task, LAB_CHART_PLACE_TITLE);
        vexling_record* v = gamestate_data.funcs.gamestate_creature(c->creature);
        // The name is handed to the window before the title entry is shown. Without a creature
        // record the title still appears, only without a name being set.
        if (v) message_set_creature_name(title, v, 1);
        lab_window_show(task, LAB_CHART_PLACE_TITLE, texts, ENTRY_TITLE);
        tier_number(c, c->tier);
        lab_window_show(task, LAB_CHART_PLACE_LABEL, texts, ENTRY_TIER);
        hints(c, c->tier);
        task->set_substate(task, LAB_CHART_MOVING);
        return;
    }
    case LAB_CHART_MOVING: moving(c); return;
    case LAB_CHART_DESCRIBING:
        // Confirm alone closes the description; cancel and the direction buttons do nothing here.
        if (!pad_action_pressed(LAB_ACTION_CONFIRM)) return;
        open(c, PANEL_DESCRIPTION, 0);
        lab_window_hide(task, LAB_CHART_PLACE_NAME);
        lab_window_hide(task, LAB_CHART_PLACE_TEXT);
        task->set_substate(task, LAB_CHART_MOVING);
        return;
    // Reached only from paging() with the leave mark, when the chart and node panels are already
    // closed.
    case SUBSTATE_LEAVE:
        for (int32_t n = 0; n < LAB_CHART_PLACES; n++) lab_window_hide(task, n);
        open(c, PANEL_TITLE, 0);
        open(c, PANEL_HINTS, 0);
        task->next_substate(task);
        return;
    case SUBSTATE_LEAVE + 1:
        if (!done(c, PANEL_TITLE) || !done(c, PANEL_HINTS)) return;
        task->set_state(task, TASK_STATE_END);
        return;
    default: return;
    }
}

