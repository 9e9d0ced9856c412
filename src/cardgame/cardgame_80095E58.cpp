// The deck menu's cursor icon and deck panels: each opens by scaling in, is drawn from sheet A
// of file 605 every frame, blinks once picked and ends after scaling out.
#include "src/cardgame/cardgame_80095E58.h"

#include <algorithm>
#include <cstring>

#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/message.h"
#include "src/screens/card_info.h"

namespace {

// Runs the cursor icon and the deck panels as tasks with the same life: state 0 sets up the
// opening, state 1 steps the scale by mode and draws, and a finished close ends the task. The
// owner steers them through the function pointers set at creation, which only change mode, clock
// and counts for the next step to act on. The icon scales in y and the panel in x. A panel also
// owns seven text windows, which stay hidden unless it is fully open.
enum : int32_t { SHEET_A = 0, ICON_FRAME = 71, PANEL_FRAME = 69, HIGHLIGHT_FRAME = 70, ICON_DROP = 19 };
enum : int32_t { ICON_OPEN_TICKS = 10, ICON_CLOSE_TICKS = 5, PANEL_OPEN_TICKS = 12, PANEL_CLOSE_TICKS = 6 };
enum : int32_t { NAME_DX = 5, NAME_DY = 3, CATEGORY_FIRST = 1 };

// The six count windows' places inside a panel.
const int16_t count_places[CARD_MENU_CATEGORIES][2] = {{36, 20}, {71, 20}, {106, 20}, {141, 20}, {176, 20}, {211, 20}};

task_object*& child_place(card_menu_panel* panel, int32_t n) { return ((task_object**)panel->task.work)[n]; }
message_window* window(card_menu_panel* panel, int32_t n) { return (message_window*)child_place(panel, n); }

// Empty places are skipped, so a panel whose windows are not made yet can be closed too.
void show_windows(card_menu_panel* panel, int32_t on) {
    for (int32_t n = 0; n < CARD_MENU_PANEL_WINDOWS; n++)
        if (message_window* w = window(panel, n)) w->message_set_visible(w, on);
}

// The category (card data byte 0) of a card number, through the rules' one card data lookup.
int32_t category_of(int32_t number) {
    // Card numbers start at 1 and the lookup's index at 0, so number 1 becomes index 0. The lookup
    // takes an array and a slot, and the single local serves as slot 0. A failed lookup gives
    // category 0, which the panel does not count.
    const int16_t index = (int16_t)(number - 1);
    const uint8_t* data = card_slot_data(&index, 0);
    return data ? data[0] : 0;
}

} // namespace

void cardgame_80095E58(card_menu_icon* icon) {
    // With no size nothing is drawn and the clock stands still, so the palette cycle starts when
    // the icon first shows.
    if (icon->scale_x == 0 || icon->scale_y == 0) return;
    // The animation step is the sprite's palette row: a 16-row cycle, or a short blink once picked.
    int32_t step = icon->picked ? std::min(icon->clock / 2, 7) : icon->clock / 4 % 16;
    int32_t y = icon->y + ICON_DROP;
    // The pivot is the drawing position itself, so the icon grows and shrinks about that point.
    card_sheet_draw_scaled(SHEET_A, ICON_FRAME, icon->x, y, step, icon->scale_x, icon->scale_y, icon->x, y);
    icon->clock += card_ticks();
}

void card_menu_icon_task(task_object* task, void*) {
    auto* icon = (card_menu_icon*)task;
    if (task->state == 0) {
        task->next_state(task);
        icon->mode = CARD_MENU_OPENING;
        // count starts equal to duration, so the first opening step works out a scale of 0: 4096 -
        // 10 x 4096 / 10.
        icon->count = icon->duration = ICON_OPEN_TICKS;
        icon->scale_x = DRAW_SCALE_ONE;
        icon->scale_y = 0;
        return;
    }
    if (task->state != 1) return;
    if (icon->mode == CARD_MENU_OPENING) {
        if (card_open_step(icon->scale_y, icon->count, icon->duration)) icon->mode = CARD_MENU_OPEN;
    } else if (icon->mode == CARD_MENU_CLOSING) {
        // The step that spends the count ends the task before the draw below.
        if (card_close_step(icon->scale_y, icon->count, icon->duration)) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
    }
    cardgame_80095E58(icon);
}

void cardgame_80096144(card_menu_icon* icon, int32_t x, int32_t y) {
    icon->x = (int16_t)x;
    icon->y = (int16_t)y;
}

// The clock restarts so that the blink runs from step 0: it rises one palette row every 2 ticks
// and holds row 7 from tick 14 on.
void cardgame_80096150(card_menu_icon* icon) {
    icon->picked = 1;
    icon->clock = 0;
}

// A close starts from full size even if the icon was still opening. At one tick a step the 5 ticks
// show 4096, 3276, 2457 and 1638, and the fifth step ends the task.
void cardgame_80096160(card_menu_icon* icon) {
    icon->mode = CARD_MENU_CLOSING;
    icon->count = icon->duration = ICON_CLOSE_TICKS;
    icon->scale_y = DRAW_SCALE_ONE;
}

card_menu_icon* card_menu_icon_new(int32_t x, int32_t y) {
    auto* icon = (card_menu_icon*)task_create(card_menu_icon_task, (int32_t)sizeof(card_menu_icon), 0);
    icon->x = (int16_t)x;
    icon->y = (int16_t)y;
    icon->place = cardgame_80096144;
    icon->pick = cardgame_80096150;
    icon->close = cardgame_80096160;
    return icon;
}

void cardgame_800961F0(card_menu_panel* panel) {
    card_sheet_draw_scaled(SHEET_A, PANEL_FRAME, panel->x, panel->y, 0, panel->scale_x, panel->scale_y, panel->x,
                           panel->y);
    if (!panel->picked) return;
    card_sheet_draw_scaled(SHEET_A, HIGHLIGHT_FRAME, panel->x, panel->y, std::min(panel->clock / 2, 7), panel->scale_x,
                           panel->scale_y, panel->x, panel->y);
    // The clock moves only once the panel is picked, as nothing but the highlight uses it.
    panel->clock += card_ticks();
}

void card_menu_panel_task(task_object* task, void*) {
    auto* panel = (card_menu_panel*)task;
    if (task->state == 0) {
        panel->mode = CARD_MENU_OPENING;
        panel->count = panel->duration = PANEL_OPEN_TICKS;
        panel->scale_x = 0;
        panel->scale_y = DRAW_SCALE_ONE;
        // The position, name and counts read here are filled in by card_menu_panel_new after
        // task_create, so the task's first step has to come after that function is done.
        message_window* name = message_open(CARD_LAYER_KEY, 1, panel->x + NAME_DX, panel->y + NAME_DY);
        name->message_set_text(name, panel->name);
        child_place(panel, 0) = &name->task;
        for (int32_t k = 0; k < CARD_MENU_CATEGORIES; k++) {
            message_window* w = message_open(CARD_LAYER_KEY, 1, panel->x + count_places[k][0], panel->y + count_places[k][1]);
            w->message_set_number(w, 0, panel->counts[k]);
            child_place(panel, k + 1) = &w->task;
        }
        // The windows do not scale with the frame, so they stay hidden until the opening is
        // complete.
        show_windows(panel, 0);
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (panel->mode == CARD_MENU_OPENING) {
        if (card_open_step(panel->scale_x, panel->count, panel->duration)) {
            panel->mode = CARD_MENU_OPEN;
            show_windows(panel, 1);
        }
    } else if (panel->mode == CARD_MENU_CLOSING) {
        if (card_close_step(panel->scale_x, panel->count, panel->duration)) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
    }
    cardgame_800961F0(panel);
}

void cardgame_800967F8(card_menu_panel* panel) {
    panel->picked = 1;
    panel->clock = 0;
}

void cardgame_80096808(card_menu_panel* panel) {
    panel->mode = CARD_MENU_CLOSING;
    panel->count = panel->duration = PANEL_CLOSE_TICKS;
    panel->scale_x = DRAW_SCALE_ONE;
    // The texts go at once, before the frame begins to shrink beneath them.
    show_windows(panel, 0);
}

// The panel counts only card numbers (card_is_number): a saved deck is save data.
card_menu_panel* card_menu_panel_new(int32_t deck, int32_t x, int32_t y) {
    // The extra work space holds the seven child places: the name window and six count windows.
    auto* panel = (card_menu_panel*)task_create(card_menu_panel_task, (int32_t)sizeof(card_menu_panel),
                                                CARD_MENU_PANEL_WINDOWS * (int32_t)TASK_PLACE_SIZE);
    panel->deck = (int16_t)deck;
    panel->x = (int16_t)x;
    panel->y = (int16_t)y;
    const gamestate_deck& saved = gamestate_data.decks[deck];
    // The length is that of the saved name, which must therefore fit into the panel's 23 bytes.
    memcpy(panel->name, saved.name, sizeof saved.name);
    for (int16_t number : saved.cards) {
        if (!card_is_number(number)) continue;
        int32_t category = category_of(number);
        // Category 3 adds to counts[2]. A category outside 1 to 6 is skipped, which keeps the
        // index inside the array.
        if (category >= CATEGORY_FIRST && category < CATEGORY_FIRST + (int32_t)CARD_MENU_CATEGORIES) panel->counts[category - CATEGORY_FIRST]++;
    }
    panel->pick = cardgame_800967F8;
    panel->close = cardgame_80096808;
    return panel;
}
