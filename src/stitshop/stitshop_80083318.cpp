// The item shop's stage: the scene, the shop task with its menu over the scrolling background,
// the stock, greeting and type-name tables, the files, and the money and count rules.
#include "src/stitshop/stitshop_80083318.h"

#include <iterator>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/screen_scene.h"
#include "src/stitshop/shop_windows.h"
#include "src/stitshop/stitshop_80085000.h"
#include "src/stitshop/stitshop_80086000.h"
#include "src/stitshop/stitshop_8008A000.h"

// shop 0
GAME_DATA(stitshop) uint16_t item_shop_stock_0[] = {
    92, 106, 157, 167, 190, 215, 226, 236, 249, 262, 275,
};
// shops 1, 8, 23
GAME_DATA(stitshop) uint16_t item_shop_stock_1[] = {
    292, 294, 296, 298, 300, 302, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313,
    314, 315,
};
// shops 2, 6, 9
GAME_DATA(stitshop) uint16_t item_shop_stock_2[] = {
    43, 66, 67, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
    82, 83, 84,
};
// shops 3, 20
GAME_DATA(stitshop) uint16_t item_shop_stock_3[] = {
    96, 110, 122, 134, 147, 161, 171, 178, 185, 194, 201, 209, 219, 230, 240, 253,
    266, 279,
};
// shop 4
GAME_DATA(stitshop) uint16_t item_shop_stock_4[] = {
    43, 44,
};
// shop 5
GAME_DATA(stitshop) uint16_t item_shop_stock_5[] = {
    93, 107, 158, 168, 191, 216, 227, 237, 250, 263, 276,
};
// shop 7
GAME_DATA(stitshop) uint16_t item_shop_stock_7[] = {
    94, 108, 159, 169, 192, 217, 228, 238, 251, 264, 277,
};
// shops 10, 11
GAME_DATA(stitshop) uint16_t item_shop_stock_10[] = {
    95, 109, 120, 132, 145, 160, 170, 176, 183, 193, 199, 207, 218, 229, 239, 252,
    265, 278,
};
// shops 12, 14, 21, 24, 27, 29
GAME_DATA(stitshop) uint16_t item_shop_stock_12[] = {
    43, 44, 66, 67, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    81, 82, 83, 84,
};
// shops 13, 22
GAME_DATA(stitshop) uint16_t item_shop_stock_13[] = {
    97, 111, 123, 135, 148, 162, 172, 179, 186, 195, 202, 210, 220, 231, 241, 254,
    267, 280,
};
// shop 15
GAME_DATA(stitshop) uint16_t item_shop_stock_15[] = {
    101, 115, 127, 140, 152, 166, 175, 182, 189, 198, 206, 214, 225, 235, 248, 261,
    274, 291,
};
// shop 16
GAME_DATA(stitshop) uint16_t item_shop_stock_16[] = {
    293, 295, 297, 299, 301, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313,
    314, 315,
};
// shop 17
GAME_DATA(stitshop) uint16_t item_shop_stock_17[] = {
    43, 44, 45, 66, 67, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84,
};
// shop 18
GAME_DATA(stitshop) uint16_t item_shop_stock_18[] = {
    98, 112, 124, 136, 137, 149, 163, 203, 211, 221, 222, 232, 242, 243, 244, 245,
    255, 256, 257, 258, 268, 269, 270, 271, 281, 282, 283, 284, 285, 286, 287, 288,
};
// shop 19
GAME_DATA(stitshop) uint16_t item_shop_stock_19[] = {
    47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
};
// shop 25
GAME_DATA(stitshop) uint16_t item_shop_stock_25[] = {
    99, 113, 125, 138, 150, 164, 173, 180, 187, 196, 204, 212, 223, 233, 246, 259,
    272, 289,
};
// shops 26, 28
GAME_DATA(stitshop) uint16_t item_shop_stock_26[] = {
    100, 114, 126, 139, 151, 165, 174, 181, 188, 197, 205, 213, 224, 234, 247, 260,
    273, 290,
};
// shop 30
GAME_DATA(stitshop) uint16_t item_shop_stock_30[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 360, 394, 395, 396, 397, 398,
    399, 400, 401, 402,
};

// Indexed by shop number, so the order of the rows matters. Several shops share a list: rows 2, 6
// and 9 all point to item_shop_stock_2, and a change to that list changes all three. The counts
// come from the arrays themselves and follow when items are added or removed.
GAME_DATA(stitshop) item_shop_stock_record item_shop_stock_table[SHOP_COUNT] = {
    {std::size(item_shop_stock_0), item_shop_stock_0},
    {std::size(item_shop_stock_1), item_shop_stock_1},
    {std::size(item_shop_stock_2), item_shop_stock_2},
    {std::size(item_shop_stock_3), item_shop_stock_3},
    {std::size(item_shop_stock_4), item_shop_stock_4},
    {std::size(item_shop_stock_5), item_shop_stock_5},
    {std::size(item_shop_stock_2), item_shop_stock_2},
    {std::size(item_shop_stock_7), item_shop_stock_7},
    {std::size(item_shop_stock_1), item_shop_stock_1},
    {std::size(item_shop_stock_2), item_shop_stock_2},
    {std::size(item_shop_stock_10), item_shop_stock_10},
    {std::size(item_shop_stock_10), item_shop_stock_10},
    {std::size(item_shop_stock_12), item_shop_stock_12},
    {std::size(item_shop_stock_13), item_shop_stock_13},
    {std::size(item_shop_stock_12), item_shop_stock_12},
    {std::size(item_shop_stock_15), item_shop_stock_15},
    {std::size(item_shop_stock_16), item_shop_stock_16},
    {std::size(item_shop_stock_17), item_shop_stock_17},
    {std::size(item_shop_stock_18), item_shop_stock_18},
    {std::size(item_shop_stock_19), item_shop_stock_19},
    {std::size(item_shop_stock_3), item_shop_stock_3},
    {std::size(item_shop_stock_12), item_shop_stock_12},
    {std::size(item_shop_stock_13), item_shop_stock_13},
    {std::size(item_shop_stock_1), item_shop_stock_1},
    {std::size(item_shop_stock_12), item_shop_stock_12},
    {std::size(item_shop_stock_25), item_shop_stock_25},
    {std::size(item_shop_stock_26), item_shop_stock_26},
    {std::size(item_shop_stock_12), item_shop_stock_12},
    {std::size(item_shop_stock_26), item_shop_stock_26},
    {std::size(item_shop_stock_12), item_shop_stock_12},
    {std::size(item_shop_stock_30), item_shop_stock_30},
};

// Entry number in the greeting file for each shop: shop 0 uses entry 17, shop 2 entry 5. Shop 30
// and the last place have entry 0.
GAME_DATA(stitshop) uint32_t item_shop_greetings[SHOP_GREETINGS] = {
    17, 1, 5, 18, 6, 25, 13, 24, 4, 12, 29, 30, 16, 21, 9, 19, 2, 7, 20, 8, 26, 14, 23, 3, 11, 27, 28, 15, 22, 10, 0, 0,
};

// Set by each call of item_shop_stock and belongs to the list that call returned; asking for
// another shop overwrites it.
GAME_BSS(stitshop) int32_t item_shop_stock_count;

// Filled by position, so the order must match the fields of the record. The shop task calls its
// loading and window animation functions through this table rather than directly.
GAME_DATA(stitshop) stitshop_screen_funcs_record stitshop_screen_funcs = {
    item_shop_load, item_shop_loading, window_anim_start, window_anim_step, slide_start,
    slide_step,     item_shop_stock,   item_usable_by,    item_equip_slot,  item_equip,
};

namespace {

// The ANIM_ values come in pairs, greeting with money and menu with help, because anims() and
// anims_done() work on an index and the one after it. The STEP_ values are the flag carried in the
// step word through sub-states 20 and 21.
enum : int32_t {
    SCENE_PLACES = 8,
    ANIM_GREETING = 0,
    ANIM_MONEY = 1,
    ANIM_MENU = 2,
    ANIM_HELP = 3,
    ENTRY_MONEY = 2,
    ENTRY_BUY = 3,
    ENTRY_SELL = 4,
    ENTRY_HELP = 5,
    ENTRY_TYPE_NAMES = 35, // categories 1 to 8
    CURSOR_X = 176,
    CURSOR_Y = 47,
    CURSOR_STEP = 14,
    MENU_DEPTH = 1,
    BACKGROUND_DEPTH = 7,
    BACKGROUND_FRAME = 20,
    BACKGROUND_PERIOD = 96,
    FADE_DEPTH = 6,
    STEP_LEAVE = 0,
    STEP_OPEN = 1,
};

const screen_layer_spec shop_layers[] = {{3, SHOP_LAYER_KEY}};
const screen_display_spec shop_display = {0x14000, shop_layers, 1, 0, 0, 0};

// The text files, each + records_language, in the order they are requested.
const int32_t text_files[] = {SHOP_TEXT_FILE, SHOP_NAME_FILE, SHOP_ABOUT_FILE, SHOP_GREETING_FILE};

// The menu frames: frame, place and pivot.
struct menu_frame {
    int32_t frame, x, y, pivot_x, pivot_y;
};
// Row n is drawn with the animation value n, so the rows must stay in the order of the ANIM_
// values.
const menu_frame menu_frames[SHOP_ANIMS] = {
    {1, 22, 18, 87, 25}, {2, 214, 15, 320, 24}, {5, 169, 38, 320, 59}, {0, 198, 196, 320, 210}};

// The background picture, whole, scrolling diagonally by one pixel every other frame.
void draw_background(item_shop_task_record* s) {
    shop_frame_draw(BACKGROUND_FRAME, s->scroll, s->scroll, BACKGROUND_DEPTH, WINDOW_ANIM_OPEN, s->scroll, s->scroll);
    // The toggle returns to 0 on every second call and only then does scroll move on. It runs from
    // 0 to 95, so the pattern repeats after 192 calls.
    s->scroll_toggle ^= 1;
    if (s->scroll_toggle == 0 && ++s->scroll >= BACKGROUND_PERIOD) s->scroll = 0;
}

void draw_menu(item_shop_task_record* s) {
    // A frame whose animation value is 0 is skipped by shop_frame_draw, so closed windows need no
    // test here.
    for (int32_t n = 0; n < SHOP_ANIMS; n++) {
        const menu_frame& f = menu_frames[n];
        shop_frame_draw(f.frame, f.x, f.y, MENU_DEPTH, s->anims[n].value, f.pivot_x, f.pivot_y);
    }
    draw_background(s);
}

// Runs once, after the text files have arrived. The buy and sell windows are 14 pixels apart, at y
// 47 and 61, to match CURSOR_STEP.
void open_windows(item_shop_task_record* s) {
    task_object* task = &s->task;
    shop_window_open(task, SHOP_PLACE_GREETING, 1, 29, 20);
    shop_window_open(task, SHOP_PLACE_HELP, 1, 211, 204);
    shop_window_open(task, SHOP_PLACE_MONEY, 3, 279, 23);
    shop_window_open(task, SHOP_PLACE_MONEY_LABEL, 3, 282, 23);
    shop_window_open(task, SHOP_PLACE_BUY, 1, 190, 47);
    shop_window_open(task, SHOP_PLACE_SELL, 1, 190, 61);
    shop_cursor_open(task, SHOP_PLACE_CURSOR, 0, CURSOR_X, CURSOR_Y);
    for (window_anim& a : s->anims) a.frames = SHOP_ANIM_FRAMES;
}

// first must be ANIM_GREETING or ANIM_MENU; another value would mix the pairs or run past the
// array. Nonzero opens both, 0 closes both.
void anims(item_shop_task_record* s, int32_t first, int32_t open) {
    stitshop_screen_funcs.window_anim_start(&s->anims[first], open);
    stitshop_screen_funcs.window_anim_start(&s->anims[first + 1], open);
}

// Not a plain test: it also moves both animations on by one step. A sub-state that waits on it has
// to call it once per pass, and a pair nobody waits on stands still.
bool anims_done(item_shop_task_record* s, int32_t first) { return item_shop_anims_done(&s->anims[first], &s->anims[first + 1]); }

void menu_input(item_shop_task_record* s) {
    task_object* task = &s->task;
    int32_t choice = s->choice;
    // Up and down pick a fixed row, 0 for buying and 1 for selling, instead of stepping, so
    // pressing up on the first row changes nothing and makes no sound.
    if (pad_action_pressed(SHOP_ACTION_UP)) choice = 0;
    else if (pad_action_pressed(SHOP_ACTION_DOWN)) choice = 1;
    if (choice != s->choice) {
        s->choice = choice;
        sound_module.sound_play(SHOP_SOUND_CURSOR);
        message_cursor* c = shop_cursor(task, SHOP_PLACE_CURSOR);
        c->cursor_set_position(c, CURSOR_X, CURSOR_Y + CURSOR_STEP * choice);
    }
    if (pad_action_pressed(SHOP_ACTION_CONFIRM)) {
        sound_module.sound_play(SHOP_SOUND_CONFIRM);
        // Confirm and cancel both go through sub-state 20, since the menu closes the same way for
        // either. The flag says what follows once it is closed.
        shop_go(task, 20, STEP_OPEN);
    } else if (pad_action_pressed(SHOP_ACTION_CANCEL)) {
        sound_module.sound_play(SHOP_SOUND_CANCEL);
        shop_go(task, 20, STEP_LEAVE);
    }
}

void leave_or_open(item_shop_task_record* s) {
    task_object* task = &s->task;
    task_object** places = task_places(task);
    // Only leaving starts a fade, and it starts together with the closing windows. Its task is
    // kept in a place so that sub-state 23 can watch for its end.
    if (task->step == STEP_LEAVE) {
        task_object* fade = fade_new(SHOP_LAYER_KEY);
        ((fade_task_record*)fade)->ot_entry = FADE_DEPTH;
        places[SHOP_PLACE_FADE] = fade;
        ((fade_task_record*)fade)->fade_start(fade, 0, SHOP_FADE_STEPS);
    }
    anims(s, ANIM_MENU, 0);
    shop_window_hide(task, SHOP_PLACE_HELP);
    shop_window_hide(task, SHOP_PLACE_BUY);
    shop_window_hide(task, SHOP_PLACE_SELL);
    shop_cursor(task, SHOP_PLACE_CURSOR)->cursor_set_visible(shop_cursor(task, SHOP_PLACE_CURSOR), 0);
    // Uses shop_advance and not next_substate, because sub-state 21 still has to read the flag.
    shop_advance(task);
}

} // namespace

// Acts once in state 0: it sets up the display, puts the shop task into child place 0 and moves
// on, after which the scene itself does nothing.
void stitshop_scene(task_object* task, void*) {
    if (task->state != 0) return;
    screen_display_setup(shop_display);
    task_places(task)[0] = item_shop_task_new();
    task->next_state(task);
}

task_object* stitshop_entry() { return screen_scene_new(stitshop_scene, SCENE_PLACES); }

// Creates the task with room for SHOP_PLACES child places. A shop number out of range is only
// logged; the task still runs, with the lookups below giving no stock and greeting 0.
task_object* item_shop_task_new() {
    auto* s = (item_shop_task_record*)task_create(item_shop_task, (int32_t)sizeof(item_shop_task_record),
                                                  SHOP_PLACES * (int32_t)TASK_PLACE_SIZE);
    s->layer_key = SHOP_LAYER_KEY;
    s->shop = gamestate_data.funcs.gamestate_scene_param();
    // Changed from the console, whose stock lookup guards only negative indexes and which read
    // past its tables for others: a shop outside 0-30 has no stock and greeting 0.
    if (s->shop < 0 || s->shop >= SHOP_COUNT) port_log("stitshop: shop %d does not exist: no stock", s->shop);
    return &s->task;
}

// Sub-states 1 to 3 open the windows and run the menu, 10 and 11 hold a buy or sell screen, and 20
// to 23 close the menu and then either open that screen or leave. The numbers are also written out
// in menu_input and in the set_substate calls, so renumbering a case means changing those too.
void item_shop_step(item_shop_task_record* s) {
    task_object* task = &s->task;
    task_object** places = task_places(task);
    switch (task->substate) {
    case 1:
        if (!anims_done(s, ANIM_GREETING)) return;
        // The menu pair starts only after the greeting and money windows are open, and sub-state 2
        // then steps it.
        anims(s, ANIM_MENU, 1);
        shop_window_show(task, SHOP_PLACE_GREETING,
                         cdload_module.cdload_load_file(records_language + SHOP_GREETING_FILE),
                         item_shop_greeting(s->shop));
        shop_text_show(task, SHOP_PLACE_MONEY_LABEL, ENTRY_MONEY);
        item_shop_show_money(task);
        task->next_substate(task);
        return;
    case 2:
        if (!anims_done(s, ANIM_MENU)) return;
        shop_text_show(task, SHOP_PLACE_BUY, ENTRY_BUY);
        shop_text_show(task, SHOP_PLACE_SELL, ENTRY_SELL);
        shop_cursor(task, SHOP_PLACE_CURSOR)->cursor_set_visible(shop_cursor(task, SHOP_PLACE_CURSOR), 1);
        shop_text_show(task, SHOP_PLACE_HELP, ENTRY_HELP);
        task->next_substate(task);
        return;
    case 3: menu_input(s); return;
    case 10:
        // The new screen gets this task, and its place in the child list doubles as the sign that
        // it is still running.
        places[SHOP_PLACE_SCREEN] = s->choice == 1 ? item_shop_sell_new(task) : item_shop_buy_new(task);
        task->next_substate(task);
        return;
    case 11:
        // Waits until the place is empty again, which means the buy or sell screen is gone.
        if (places[SHOP_PLACE_SCREEN]) return;
        anims(s, ANIM_MENU, 1);
        // Goes back to 2 and not to 1, because the greeting and money windows were never closed.
        // Sub-state 2 shows the menu texts and cursor again, and s->choice still holds the last
        // row.
        task->set_substate(task, 2);
        return;
    case 20: leave_or_open(s); return;
    case 21:
        if (!anims_done(s, ANIM_MENU)) return;
        // The flag was set in menu_input and carried over by shop_advance. Opening a screen leaves
        // the greeting and money windows up; leaving closes them as well.
        if (task->step == STEP_OPEN) {
            task->set_substate(task, 10);
            return;
        }
        anims(s, ANIM_GREETING, 0);
        shop_window_hide(task, SHOP_PLACE_GREETING);
        shop_window_hide(task, SHOP_PLACE_MONEY_LABEL);
        shop_window_hide(task, SHOP_PLACE_MONEY);
        task->next_substate(task);
        return;
    case 22:
        if (anims_done(s, ANIM_GREETING)) task->next_substate(task);
        return;
    case 23:
        // The task ends only once the fade has finished, so the map change in its end state does
        // not cut it short.
        if (places[SHOP_PLACE_FADE] && places[SHOP_PLACE_FADE]->state == FADE_DONE)
            task->set_state(task, TASK_STATE_END);
        return;
    // Takes sub-state 0 and any number without a case of its own, and begins with the greeting
    // windows.
    default:
        anims(s, ANIM_GREETING, 1);
        task->set_substate(task, 1);
        return;
    }
}

void item_shop_task(task_object* task, void*) {
    auto* s = (item_shop_task_record*)task;
    switch (task->state) {
    case 0:
        // The files are requested in one pass and polled from the next. The substate keeps the
        // request from being repeated while they load.
        if (task->substate == 0) {
            stitshop_screen_funcs.item_shop_load();
            task->next_substate(task);
            return;
        }
        if (stitshop_screen_funcs.item_shop_loading()) return;
        // Comes after loading because the sub-states that follow show texts from these files
        // without testing for them.
        open_windows(s);
        task->next_state(task);
        return;
    case 1:
        item_shop_step(s);
        // Drawn after the step on every pass of state 1, so the background keeps scrolling while a
        // buy or sell screen is open.
        draw_menu(s);
        return;
    case TASK_STATE_END:
        // Leaving the shop hands the map to return to over to the game state.
        gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        return;
    default: return;
    }
}

void item_shop_show_money(task_object* shop) { shop_number_show(shop, SHOP_PLACE_MONEY, gamestate_data.money); }

void item_shop_load() {
    const uint8_t* sheet = cdload_module.cdload_get_entry(SHOP_SHEET_FILE << 16);
    if (sheet) {
        tim_object* previous = tim_module;
        // This object lives only in this function, so the previous one must be made current again
        // before it returns; otherwise tim_module would be left pointing at a dead local.
        tim_object tim;
        tim_init(&tim);
        tim_set_image_pos(SHOP_SHEET_X, SHOP_SHEET_Y);
        tim_upload(sheet);
        tim_make_current(previous);
    }
    // The language is added to the base file number here, in item_shop_loading and in the getters
    // below. All of them must form the same number, or a file would be polled or read that was
    // never requested.
    for (int32_t file : text_files) cdload_module.cdload_request(records_language + file);
}

// Gives 1 as long as at least one of the text files is pending, 0 when none is.
int32_t item_shop_loading() {
    for (int32_t file : text_files)
        if (cdload_module.cdload_pending(records_language + file)) return 1;
    return 0;
}

// Asks the loader at each call instead of keeping a pointer.
const uint8_t* item_shop_texts() { return cdload_module.cdload_load_file(records_language + SHOP_TEXT_FILE); }
const uint8_t* item_shop_names() { return cdload_module.cdload_load_file(records_language + SHOP_NAME_FILE); }
const uint8_t* item_shop_about() { return cdload_module.cdload_load_file(records_language + SHOP_ABOUT_FILE); }

const uint16_t* item_shop_stock(int32_t shop) {
    // Cleared before the checks, so a failed lookup leaves a count of 0 beside the null pointer
    // and not the count of the previous shop.
    item_shop_stock_count = 0;
    if (shop < 0 || shop >= SHOP_COUNT) return nullptr;
    const item_shop_stock_record& r = item_shop_stock_table[shop];
    if (!r.items) return nullptr;
    item_shop_stock_count = (int32_t)r.count;
    return r.items;
}

// A shop outside the table gets entry 0. For shop 4 the result is 6.
int32_t item_shop_greeting(int32_t shop) {
    return shop >= 0 && shop < SHOP_GREETINGS ? (int32_t)item_shop_greetings[shop] : 0;
}

// Category 1 gives entry 35, category 3 gives 35 + 3 - 1 = 37 and category 8 gives 42. Anything
// else gives 0.
int32_t item_shop_type_name(int32_t category) {
    return category >= 1 && category <= 8 ? (int32_t)ENTRY_TYPE_NAMES + category - 1 : 0;
}

bool item_shop_anims_done(window_anim* first, window_anim* second) {
    // Both steps are taken before the results are joined. Written as one && expression, the second
    // animation would not move until the first had finished.
    bool a = stitshop_screen_funcs.window_anim_step(first) != 0;
    bool b = stitshop_screen_funcs.window_anim_step(second) != 0;
    return a && b;
}

// The most a buyer can take is limited by money first and by room in the bag second. With 1000
// money and a price of 300 it is 3, or less if fewer than 3 fit below SHOP_OWNED_MOST. With the
// bag already at that limit it is 0.
int32_t item_shop_most(int32_t money, int32_t price, int32_t owned) {
    // A price of 0 or less counts as 1, which avoids a division by zero.
    int32_t n = money / (price > 0 ? price : 1);
    if (owned + n >= SHOP_OWNED_MOST + 1) n = SHOP_OWNED_MOST - owned;
    return n;
}

int32_t item_shop_quantity_step(int32_t quantity, int32_t most, int32_t action) {
    switch (action) {
    case SHOP_ACTION_UP: return quantity < most ? quantity + 1 : quantity;
    case SHOP_ACTION_DOWN: return quantity > 1 ? quantity - 1 : quantity;
    // A step of ten down lands on 1 whenever the result would be 9 or less: 25 goes to 15, 20 to
    // 10, but 19 to 1.
    case SHOP_ACTION_LEFT: return quantity - 10 <= 9 ? 1 : quantity - 10;
    // A step of ten up stops at the limit: with a most of 25, 12 goes to 22 and 22 to 25.
    case SHOP_ACTION_RIGHT: return quantity < most ? (quantity + 10 < most ? quantity + 10 : most) : quantity;
    default: return quantity;
    }
}

// Does not look at whether the money is enough, and charges for all n even where the bag count is
// capped. The caller therefore has to keep n within what item_shop_most allows. Item 0, ids past
// the bag and ids without a record change nothing.
void item_shop_buy_items(int32_t item, int32_t n) {
    const records_item_record* r = records_funcs.records_item(item);
    if (!r || item <= 0 || item >= (int32_t)GAMESTATE_ITEMS) return;
    // Added up as a 32-bit number and capped before the cast, so the byte in the bag cannot wrap
    // around.
    int32_t owned = gamestate_data.bag[item] + n;
    gamestate_data.bag[item] = (uint8_t)(owned >= SHOP_OWNED_MOST + 1 ? SHOP_OWNED_MOST : owned);
    gamestate_data.money -= r->value0 * n;
}

// Pays value1 for each of the n items, while buying charges value0. All n are paid for even if
// fewer are owned, so n must not exceed the bag count.
void item_shop_sell_items(int32_t item, int32_t n) {
    const records_item_record* r = records_funcs.records_item(item);
    if (!r || item <= 0 || item >= (int32_t)GAMESTATE_ITEMS) return;
    // Worked out in 64 bits so that a large sale cannot overflow before the cap at SHOP_MONEY_MOST
    // is applied.
    int64_t money = (int64_t)gamestate_data.money + (int64_t)r->value1 * n;
    gamestate_data.money = (int32_t)(money > SHOP_MONEY_MOST ? (int64_t)SHOP_MONEY_MOST : money);
    int32_t owned = gamestate_data.bag[item] - n;
    gamestate_data.bag[item] = (uint8_t)(owned < 0 ? 0 : owned);
}

// Copies the sellable ids in their listed order and returns how many there are. The caller's array
// needs room for SHOP_LIST_MOST ids; places after the returned count are not written.
int32_t item_shop_sellable(int32_t list, uint16_t* out) {
    // A list read from the disc may be longer than the sell list: the owned ids of the longest
    // are all looked at, and the sell list keeps its first SHOP_LIST_MOST sellable ones.
    uint16_t raw[RECORDS_LIST_MOST];
    int32_t listed = records_funcs.records_list_owned(list, raw);
    int32_t count = 0;
    for (int32_t i = 0; i < listed && count < SHOP_LIST_MOST; i++) {
        const records_item_record* r = records_funcs.records_item(raw[i]);
        // A sale value of 0 marks an item that cannot be sold; ids without a record are passed
        // over too.
        if (r && r->value1 != 0) out[count++] = raw[i];
    }
    return count;
}

// Choices count from 0 and lists from 1, so choice 0 gives list 1.
int32_t item_shop_sell_list(int32_t choice) { return choice + 1; }
