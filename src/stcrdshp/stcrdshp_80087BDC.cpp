// The card shop's stage: the scene, the shop task with its menu over the scrolling background,
// the sub-screens it opens, leaving with its fade, and the overlay's files.
#include "src/stcrdshp/stcrdshp_80087BDC.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/screens/screen_scene.h"
#include "src/stcrdshp/card_shop_windows.h"
#include "src/stcrdshp/stcrdshp_8008300C.h"
#include "src/stcrdshp/stcrdshp_80086074.h"

// Runs the shop stage from its scene to the change of map. The scene creates one shop task, which
// requests its files, waits for the texts, and then steps its sub-states and draws on each call.
// The top frames open first and the menu after them; a chosen row closes the menu, waits for the
// sub-screen's task to leave its place, and opens the menu again. Leaving and the deck editor both
// end through a fade, and the ending task sets the next map. The row_chosen and deck_editor flags
// tell these ways out of the menu apart.
GAME_DATA(stcrdshp) stcrdshp_screen_funcs_record stcrdshp_screen_funcs = {
    card_shop_load, card_shop_files_pending, window_anim_start, window_anim_step, slide_start, slide_step,
};
GAME_DATA(stcrdshp) stcrdshp_stock_funcs_record stcrdshp_stock_funcs = {card_shop_stock, card_shop_price};

namespace {

// The drawing depths are ordered from back to front: background 7, frames 6, texts 5. A window
// moved to the frames' depth would compete with the frame it lies on.
enum : int32_t {
    SCENE_PLACES = 1,
    DEPTH_BACKGROUND = 7,
    DEPTH_FRAMES = 6,
    DEPTH_TEXTS = 5,
    ENTRY_MONEY_LABEL = 3,
    ENTRY_TITLE = 4,
    ENTRY_ROWS = 5, // and 6, 7
    ROW_X = 167,
    ROW_Y = 53,
    ROW_STEP = 14,
    CURSOR_X = 154,
    SCROLL_PERIOD = 96,
};

// The frames of the sheet the menu draws.
enum : int32_t {
    FRAME_BACKGROUND = 8,
    FRAME_MENU_ROWS = 47,
    FRAME_MENU_TITLE = 15,
    FRAME_GREETING = 40,
    FRAME_MONEY = 41,
    FRAME_MESSAGE = 44,
};

const screen_layer_spec shop_layers[] = {{3, CARD_SHOP_LAYER_KEY}};
const screen_display_spec shop_display = {0xF000, shop_layers, 1, 0, 0, 0};

// The text files, each plus the language, that the shop loads and waits for.
const int32_t text_files[] = {CARD_SHOP_TEXT_FILE, CARD_SHOP_CARD_NAME_FILE, CARD_SHOP_CARD_TEXT_FILE, CARD_SHOP_GREETING_FILE,
                              CARD_SHOP_ITEM_FILE};

window_anim* anim(card_shop_record* s, int32_t n) { return &s->anims[n]; }

void menu_input(card_shop_record* s) {
    task_object* task = &s->task;
    int32_t row = s->row;
    if (pad_action_moved(CARD_SHOP_ACTION_UP)) {
        // The row stops at both ends of the menu and does not wrap.
        if (row > 0) row--;
    } else if (pad_action_moved(CARD_SHOP_ACTION_DOWN)) {
        if (row < CARD_SHOP_ROWS - 1) row++;
    }
    if (row != s->row) {
        s->row = row;
        sound_module.sound_play(CARD_SHOP_SOUND_ITEM_MOVE);
        message_cursor* c = card_shop_cursor(task, CARD_SHOP_PLACE_CURSOR);
        c->cursor_set_position(c, CURSOR_X, ROW_Y + ROW_STEP * row);
        // A move ends the call, so a confirmation is never read together with a change of row.
        return;
    }
    card_shop_confirm_or_cancel(task);
}

void act_on_row(card_shop_record* s) {
    task_object* task = &s->task;
    task_object** places = task_places(task);
    switch (s->row) {
    case CARD_SHOP_ROW_BUY:
        places[CARD_SHOP_PLACE_SUBSCREEN] = card_shop_buy_new(task, s->scene_param);
        // With this flag set, sub-states 50 and 51 close only the menu and then wait for the
        // sub-screen, where a clear flag means leaving the shop.
        s->row_chosen = 1;
        task->set_substate(task, 50);
        return;
    case CARD_SHOP_ROW_PACKS:
        // Without packs no sub-screen is made; sub-state 20 shows the message and comes back to
        // the menu.
        if (card_shop_pack_items(s->packs) == 0) {
            task->set_substate(task, 20);
            return;
        }
        places[CARD_SHOP_PLACE_SUBSCREEN] = card_shop_list_new(task);
        s->row_chosen = 1;
        task->set_substate(task, 50);
        return;
    default:
        // The flag is read when the task ends, to choose the map. The menu stays open under the
        // fade, since sub-state 100 skips the closing steps.
        s->deck_editor = 1;
        task->set_substate(task, 100);
        return;
    }
}

void start_fade(card_shop_record* s, int32_t frames, bool at_frames_depth) {
    task_object* fade = stcrdshp_fade_new();
    // The leaving fade is put at the frames' depth; the deck editor's keeps the one it was created
    // with.
    if (at_frames_depth) ((fade_task_record*)fade)->ot_entry = DEPTH_FRAMES;
    // The fade has to be in its place, because sub-state 101 looks there for the end of it.
    task_places(&s->task)[CARD_SHOP_PLACE_FADE] = fade;
    ((fade_task_record*)fade)->fade_start(fade, 0, frames);
}

// Draws the frame scaled horizontally by an animation about the pivot, while it is not closed.
void draw_opening(int32_t frame, int32_t x, int32_t y, int32_t value, int32_t pivot_x, int32_t pivot_y) {
    // A closed frame has the value 0 and is left out, so the draw calls need no test of the
    // sub-state.
    if (value == 0) return;
    card_shop_sheet_draw(frame, x, y, DEPTH_FRAMES, 0, value, DRAW_SCALE_ONE, pivot_x, pivot_y);
}

} // namespace

void stcrdshp_80087E8C(card_shop_record* s, int32_t show) {
    task_object* task = &s->task;
    if (!show) {
        card_shop_window_hide(task, CARD_SHOP_PLACE_GREETING);
        card_shop_window_hide(task, CARD_SHOP_PLACE_MONEY_LABEL);
        card_shop_window_hide(task, CARD_SHOP_PLACE_MONEY);
        return;
    }
    // The keeper's number picks the entry of the greeting file.
    card_shop_entry_show(task, CARD_SHOP_PLACE_GREETING, CARD_SHOP_GREETING_FILE, s->keeper);
    card_shop_entry_show(task, CARD_SHOP_PLACE_MONEY_LABEL, CARD_SHOP_TEXT_FILE, ENTRY_MONEY_LABEL);
    s->card_shop_show_money(task);
}

void stcrdshp_80087FAC(card_shop_record* s, int32_t show) {
    task_object* task = &s->task;
    message_cursor* c = card_shop_cursor(task, CARD_SHOP_PLACE_CURSOR);
    if (!show) {
        card_shop_windows_hide(task, CARD_SHOP_PLACE_ROWS, CARD_SHOP_ROWS);
        card_shop_window_hide(task, CARD_SHOP_PLACE_TITLE);
        c->cursor_set_visible(c, 0);
        return;
    }
    for (int32_t i = 0; i < CARD_SHOP_ROWS; i++)
        card_shop_entry_show(task, CARD_SHOP_PLACE_ROWS + i, CARD_SHOP_TEXT_FILE, ENTRY_ROWS + i);
    card_shop_entry_show(task, CARD_SHOP_PLACE_TITLE, CARD_SHOP_TEXT_FILE, ENTRY_TITLE);
    // The cursor is placed from the stored row, which may be the deck editor's on entry or the one
    // last used after a sub-screen.
    c->cursor_set_position(c, CURSOR_X, ROW_Y + ROW_STEP * s->row);
    c->cursor_set_visible(c, 1);
}

// Both animation calls go through the screen table, for the shop's own frames as for those of its
// sub-screens.
void card_shop_anim(window_anim* a, int32_t open) { stcrdshp_screen_funcs.window_anim_start(a, open); }
// This call also advances the animation by a step, so it must be repeated on each run until it
// returns true.
bool card_shop_anim_done(window_anim* a) { return stcrdshp_screen_funcs.window_anim_step(a) != 0; }

void stcrdshp_scene(task_object* task, void*) {
    // The state moves on after the first run, so the display is set up and the shop created just
    // once.
    if (task->state != 0) return;
    screen_display_setup(shop_display);
    task_places(task)[0] = card_shop_new();
    task->next_state(task);
}

task_object* stcrdshp_entry() { return screen_scene_new(stcrdshp_scene, SCENE_PLACES); }

void card_shop_text(card_shop_record* s) {
    task_object* task = &s->task;
    card_shop_window_open(task, CARD_SHOP_PLACE_GREETING, 1, 29, 22);
    card_shop_window_open(task, CARD_SHOP_PLACE_TITLE, 1, 211, 204);
    card_shop_window_open(task, CARD_SHOP_PLACE_MONEY_LABEL, 3, 282, 28);
    card_shop_window_open(task, CARD_SHOP_PLACE_MONEY, 3, 279, 28);
    for (int32_t i = 0; i < CARD_SHOP_ROWS; i++)
        card_shop_window_open(task, CARD_SHOP_PLACE_ROWS + i, 1, ROW_X, ROW_Y + ROW_STEP * i);
    card_shop_cursor_open(task, CARD_SHOP_PLACE_CURSOR, DEPTH_TEXTS, ROW_X, ROW_Y + ROW_STEP * s->row);
    card_shop_window_open(task, CARD_SHOP_PLACE_MESSAGE, 1, 154, 113);
    // The loop counts on every place from the greeting up to the one before the cursor holding a
    // message window; another kind of object put between them would be used as one.
    for (int32_t n = CARD_SHOP_PLACE_GREETING; n < CARD_SHOP_PLACE_CURSOR; n++) {
        message_window* w = card_shop_window(task, n);
        w->message_set_ot_entry(w, DEPTH_TEXTS);
    }
}

void card_shop_draw(card_shop_record* s) {
    card_shop_sheet_draw(FRAME_BACKGROUND, s->scroll, s->scroll, s->depth);
    // The same offset serves x and y, so the background drifts diagonally; after 95 it starts
    // again from 0.
    s->scroll = (s->scroll + 1) % SCROLL_PERIOD;
    int32_t top = anim(s, CARD_SHOP_ANIM_TOP)->value;
    draw_opening(FRAME_GREETING, 22, 20, top, 87, 27);
    // A pivot at x 320 makes the frame grow leftward from there: half open, its left edge lies at
    // 320 - (320 - 214) / 2 = 267 before it reaches 214.
    draw_opening(FRAME_MONEY, 214, 21, top, 320, 29);
    int32_t menu = anim(s, CARD_SHOP_ANIM_MENU)->value;
    draw_opening(FRAME_MENU_ROWS, 146, 46, menu, 320, 73);
    draw_opening(FRAME_MENU_TITLE, 198, 196, menu, 320, 210);
    draw_opening(FRAME_MESSAGE, 123, 107, anim(s, CARD_SHOP_ANIM_MESSAGE)->value, 320, 119);
}

void card_shop_step(card_shop_record* s) {
    task_object* task = &s->task;
    task_object** places = task_places(task);
    switch (task->substate) {
    case 1:
        // This sub-state is entered again after a sub-screen, when the top frames are already
        // open; the wait then passes and the menu opens.
        if (!card_shop_anim_done(anim(s, CARD_SHOP_ANIM_TOP))) return;
        stcrdshp_80087E8C(s, 1);
        card_shop_anim(anim(s, CARD_SHOP_ANIM_MENU), 1);
        task->next_substate(task);
        return;
    case 2:
        if (!card_shop_anim_done(anim(s, CARD_SHOP_ANIM_MENU))) return;
        stcrdshp_80087FAC(s, 1);
        task->next_substate(task);
        return;
    case CARD_SHOP_SUBSTATE_MENU: menu_input(s); return;
    case 10: act_on_row(s); return;
    case 11:
        // An occupied place means that the sub-screen still runs, and the shop only draws
        // meanwhile.
        if (places[CARD_SHOP_PLACE_SUBSCREEN]) return;
        // Cleared so that the next closing of the menu can mean leaving again.
        s->row_chosen = 0;
        task->set_substate(task, 1);
        return;
    case 20:
        // Only the cursor is hidden; the rows stay visible beside the message and need no new
        // texts afterwards.
        card_shop_cursor_show(task, CARD_SHOP_PLACE_CURSOR, 0);
        card_shop_anim(anim(s, CARD_SHOP_ANIM_MESSAGE), 1);
        task->next_substate(task);
        return;
    case 21:
        if (!card_shop_anim_done(anim(s, CARD_SHOP_ANIM_MESSAGE))) return;
        card_shop_entry_show(task, CARD_SHOP_PLACE_MESSAGE, CARD_SHOP_TEXT_FILE, CARD_SHOP_ENTRY_NO_PACKS);
        task->next_substate(task);
        return;
    case 22:
        if (!pad_action_pressed(CARD_SHOP_ACTION_CONFIRM)) return;
        sound_module.sound_play(CARD_SHOP_SOUND_CONFIRM);
        card_shop_window_hide(task, CARD_SHOP_PLACE_MESSAGE);
        card_shop_anim(anim(s, CARD_SHOP_ANIM_MESSAGE), 0);
        task->next_substate(task);
        return;
    case 23:
        if (!card_shop_anim_done(anim(s, CARD_SHOP_ANIM_MESSAGE))) return;
        card_shop_cursor_show(task, CARD_SHOP_PLACE_CURSOR, 1);
        task->set_substate(task, CARD_SHOP_SUBSTATE_MENU);
        return;
    case 50:
        // When leaving, the fade starts together with the closing of the menu, and sub-state 101
        // later waits for whatever is left of it.
        if (!s->row_chosen) start_fade(s, CARD_SHOP_LEAVE_FADE, true);
        stcrdshp_80087FAC(s, 0);
        card_shop_anim(anim(s, CARD_SHOP_ANIM_MENU), 0);
        task->next_substate(task);
        return;
    case 51:
        if (!card_shop_anim_done(anim(s, CARD_SHOP_ANIM_MENU))) return;
        // For a sub-screen the way ends here with the greeting and money left on show; otherwise
        // the top frames close as well.
        if (s->row_chosen) {
            task->set_substate(task, 11);
            return;
        }
        stcrdshp_80087E8C(s, 0);
        card_shop_anim(anim(s, CARD_SHOP_ANIM_TOP), 0);
        task->next_substate(task);
        return;
    case 52:
        if (card_shop_anim_done(anim(s, CARD_SHOP_ANIM_TOP))) task->set_substate(task, 101);
        return;
    case 100:
        start_fade(s, CARD_SHOP_DECK_EDITOR_FADE, false);
        task->next_substate(task);
        return;
    case 101:
        // Ending before the fade is done would set the next map while the screen is still partly
        // visible.
        if (places[CARD_SHOP_PLACE_FADE] && places[CARD_SHOP_PLACE_FADE]->state == FADE_DONE)
            task->set_state(task, TASK_STATE_END);
        return;
    default:
        card_shop_anim(anim(s, CARD_SHOP_ANIM_TOP), 1);
        task->set_substate(task, 1);
        return;
    }
}

void card_shop_show_money(task_object* shop) {
    message_window* w = card_shop_window(shop, CARD_SHOP_PLACE_MONEY);
    // The window keeps the number given here, so this has to run after each change of the money,
    // as the purchase does following a sale.
    w->message_set_number(w, 0, gamestate_data.money);
    w->message_set_align(w, 1);
    w->message_set_visible(w, 1);
}

void card_shop_task(task_object* task, void*) {
    auto* s = (card_shop_record*)task;
    switch (task->state) {
    case 0:
        // The first run only sends the requests, and the later ones ask whether the files have
        // come.
        if (task->substate == 0) {
            stcrdshp_screen_funcs.card_shop_load();
            task->next_substate(task);
            return;
        }
        if (stcrdshp_screen_funcs.card_shop_files_pending()) return;
        // The windows are opened only once no text file is pending, so the entries shown later can
        // be found.
        card_shop_text(s);
        for (window_anim& a : s->anims) a.frames = CARD_SHOP_ANIM_FRAMES;
        task->next_state(task);
        return;
    case 1:
        card_shop_step(s);
        card_shop_draw(s);
        return;
    case TASK_STATE_END:
        // The deck editor gets the current scene parameter handed on, while the map returned to
        // gets 0.
        if (s->deck_editor)
            gamestate_data.funcs.gamestate_set_pending_map(CARD_SHOP_DECK_EDITOR_MAP,
                                                           gamestate_data.funcs.gamestate_scene_param());
        else
            gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        return;
    default: return;
    }
}

task_object* card_shop_new() {
    auto* s = (card_shop_record*)task_create(card_shop_task, (int32_t)sizeof(card_shop_record),
                                             CARD_SHOP_PLACES * (int32_t)TASK_PLACE_SIZE);
    s->layer_key = CARD_SHOP_LAYER_KEY;
    s->depth = DEPTH_BACKGROUND;
    s->card_shop_show_money = card_shop_show_money;
    // The scene parameter is kept as the key of the stock that the purchase opens.
    s->scene_param = gamestate_data.funcs.gamestate_scene_param();
    s->keeper = card_shop_keeper(gamestate_data.return_map);
    // Coming back from the deck editor, the cursor starts on the row that led there.
    if (gamestate_data.funcs.gamestate_previous_map() == CARD_SHOP_DECK_EDITOR_MAP) s->row = CARD_SHOP_ROW_DECK_EDITOR;
    for (int32_t k = 0; k < CARD_FILES; k++) cdload_module.cdload_request(CARD_FILE_FIRST + k);
    // The card names and texts are requested early here; card_shop_load asks for them again with
    // the other text files, and the shop waits for them there.
    cdload_module.cdload_request(records_language + CARD_SHOP_CARD_NAME_FILE);
    cdload_module.cdload_request(records_language + CARD_SHOP_CARD_TEXT_FILE);
    return &s->task;
}

void card_shop_load() {
    // The file number goes into the upper 16 bits, which leaves entry 0 in the lower ones.
    const uint8_t* sheet = cdload_module.cdload_get_entry(CARD_SHOP_SHEET_FILE << 16);
    if (sheet) {
        // The picture object is local, so the one that was current must be put back before this
        // block ends.
        tim_object* previous = tim_module;
        tim_object tim;
        tim_init(&tim);
        tim_set_image_pos(CARD_SHOP_SHEET_X, CARD_SHOP_SHEET_Y);
        tim_upload(sheet);
        tim_make_current(previous);
    }
    for (int32_t file : text_files) cdload_module.cdload_request(records_language + file);
}

int32_t card_shop_files_pending() {
    // The same list serves the requests and this test, so a file added to it is also waited for;
    // one pending file is enough to answer 1.
    for (int32_t file : text_files)
        if (cdload_module.cdload_pending(records_language + file)) return 1;
    return 0;
}

task_object* stcrdshp_fade_new() { return fade_new(CARD_SHOP_LAYER_KEY); }
