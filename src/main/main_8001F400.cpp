// The field menu: the options beside the three party panels that START opens on the map and
// the status stage shows again; choosing leaves for the status stage (or, with the global-save
// mod, its save screen), cancelling there goes back to the map; also the drawing start and
// money window the inn shares. Not the inn itself (main_8001FC00).
#include "port/game/patches.h"
#include "src/main/cdload.h"
#include "src/main/field_screens.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

// The ANIM numbers index the menu's three window animations. The option panel's sprite is chosen
// by subtraction: 5 options give 33 - 5 = 28 and 6 give 27. Seven options use 27 again, stretched
// in height.
enum : int32_t {
    ANIM_FRAMES = 10,
    ANIM_PANELS = 0,
    ANIM_OPTIONS = 1,
    ANIM_TITLE = 2,
    OPTIONS_BASE = 5,
    DISABLED_OPTION = 2,
    GREYED_ROW = 7,
    ENTRY_LABELS = 0, // to 4
    ENTRY_MONEY_LABEL = 5,
    ENTRY_OPTIONS = 6, // to 11
    ENTRY_EMPTY_NAME = 12,
    ENTRY_EMPTY_VALUE = 13,
    ENTRY_TITLE = 19,
    ENTRY_SAVE_OPTION = 1,
    OPTION_X = 189,
    OPTION_Y = 49,
    OPTION_STEP = 14,
    CURSOR_X = 176,
    PANEL_STEP = 46,
    SPRITE_PANEL_LEFT = 21,
    SPRITE_PANEL_RIGHT = 23,
    SPRITE_TITLE = 24,
    SPRITE_BOTTOM = 26,
    SPRITE_SEVEN_OPTIONS = 27,
    SPRITE_OPTIONS_BASE = 33, // minus the option count
    SEVEN_OPTIONS_STRETCH = 4681,
    BACKDROP_SPRITES = 6,
    BACKDROP_WAIT = 2, // clock units per palette step
};

// The values the five value windows show: totals 0, 2, 3, 4 and 5.
const int32_t panel_totals[FIELDMENU_PANEL_VALUES] = {0, 2, 3, 4, 5};
// The tops of the three party panels, shared by their windows, their sprites and the darkening
// backdrop, so a change here moves all of them together.
const int16_t panel_y[3] = {17, 63, 109};

message_window* window_of(fieldmenu_record* menu, int32_t place) {
    return (message_window*)task_places(&menu->task)[place];
}

message_cursor* cursor_of(fieldmenu_record* menu) {
    return (message_cursor*)task_places(&menu->task)[FIELDMENU_PLACE_CURSOR];
}

// Asks the loader at each use and keeps no pointer in the record; records_language selects the
// file by being added to its number.
const uint8_t* texts() { return cdload_module.cdload_load_file(records_language + FIELDMENU_TEXT_FILE); }

int32_t current_map() { return gamestate_data.funcs.gamestate_current_map(); }

bool on_status_map() { return current_map() == FIELDMENU_STATUS_MAP; }

// Opens the window hidden and files it under its place. All windows exist from the start, and
// run_open fills and shows them group by group.
message_window* open_at(fieldmenu_record* menu, int32_t place, int32_t set, int32_t x, int32_t y) {
    message_window* w = message_open(menu->layer_key, set, x, y);
    w->message_set_visible(w, 0);
    task_places(&menu->task)[place] = &w->task;
    return w;
}

// Needs option_count and cursor in their final form, so start calls it last. For the middle panel,
// y is 63: the name goes to 40, 67, the labels to x 40, 64, 88, 112 and 136 at y 85, and the
// values to x 60 up to 156 at y 95.
void build_windows(fieldmenu_record* menu) {
    open_at(menu, FIELDMENU_PLACE_TITLE, 1, 152, 19);
    for (int32_t i = 0; i < menu->option_count; i++)
        open_at(menu, FIELDMENU_PLACE_OPTIONS + i, 1, OPTION_X, OPTION_Y + OPTION_STEP * i);
    message_cursor* c = message_cursor_new(menu->layer_key, 0, CURSOR_X, OPTION_Y + OPTION_STEP * menu->cursor);
    c->cursor_set_visible(c, 0);
    task_places(&menu->task)[FIELDMENU_PLACE_CURSOR] = &c->task;
    open_at(menu, FIELDMENU_PLACE_MONEY_LABEL, 3, 70, 166);
    open_at(menu, FIELDMENU_PLACE_MONEY, 3, 66, 166);
    for (int32_t panel = 0; panel < 3; panel++) {
        int32_t base = FIELDMENU_PLACE_PANELS + FIELDMENU_PANEL_WINDOWS * panel;
        int32_t y = panel_y[panel];
        open_at(menu, base, 1, 40, y + 4);
        for (int32_t k = 0; k < FIELDMENU_PANEL_VALUES; k++) {
            open_at(menu, base + 1 + k, 3, 40 + 24 * k, y + 22);
            open_at(menu, base + 1 + FIELDMENU_PANEL_VALUES + k, 3, 60 + 24 * k, y + 32);
        }
    }
}

void show_entry(message_window* w, const uint8_t* table, int32_t entry) {
    w->message_set_entry(w, table, entry);
    w->message_set_visible(w, 1);
}

// The save option, if present, is the last one and takes its text from another file. With the
// extra option too, index 5 shows entry 11 and index 6 the save text; without it the save text
// stands at index 5.
void fill_options(fieldmenu_record* menu) {
    for (int32_t i = 0; i < menu->option_count; i++) {
        message_window* w = window_of(menu, FIELDMENU_PLACE_OPTIONS + i);
        if (menu->save_option && i == menu->option_count - 1)
            show_entry(w, cdload_module.cdload_load_file(records_language + FIELDMENU_SAVE_TEXT_FILE), ENTRY_SAVE_OPTION);
        else
            show_entry(w, texts(), ENTRY_OPTIONS + i);
        // Grey but still reachable: the cursor can rest on this option, and choose turns the
        // confirmation down.
        if (i == DISABLED_OPTION && !menu->option2_enabled) w->message_set_palette_row(w, GREYED_ROW);
    }
}

void hide_places(fieldmenu_record* menu, int32_t first, int32_t count) {
    for (int32_t place = first; place < first + count; place++) {
        message_window* w = window_of(menu, place);
        if (w) w->message_set_visible(w, 0);
    }
}

// Starts all three animations backwards and jumps to the first closing substate. Callers set
// ends_here as well, since run_open reads it when the closing is over.
void close_all(fieldmenu_record* menu) {
    for (int32_t n = 0; n < 3; n++) {
        window_anim_start_fade_steps(&menu->anims[n], 0);
        menu->anim_running[n] = 1;
    }
    menu->task.set_substate(&menu->task, 4);
}

// Has to match the rule in fill_options, which puts the save option last.
bool option_chosen_is_save(const fieldmenu_record* menu) {
    return menu->save_option && menu->cursor == menu->option_count - 1;
}

// The cursor moves on a press or a repeat and stops at both ends without wrapping; confirm and
// cancel react to a press only, so a held button does not trigger them again.
void choose(fieldmenu_record* menu) {
    uint16_t moved = (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0));
    int32_t cursor = menu->cursor;
    if (pad_action(moved, FIELDSCREEN_ACTION_UP) && cursor > 0) cursor--;
    if (pad_action(moved, FIELDSCREEN_ACTION_DOWN) && cursor < menu->option_count - 1) cursor++;
    if (cursor != menu->cursor) {
        menu->cursor = cursor;
        sound_module.sound_play(FIELDSCREEN_SOUND_CURSOR);
        cursor_of(menu)->cursor_set_position(cursor_of(menu), CURSOR_X, OPTION_Y + OPTION_STEP * cursor);
    }
    uint16_t pressed = pad_state.pad_pressed(0);
    if (pad_action(pressed, FIELDSCREEN_ACTION_CONFIRM)) {
        sound_module.sound_play(FIELDSCREEN_SOUND_CONFIRM);
        // Tested after the sound, so a greyed option still answers the button but leaves the menu
        // open and the recorded choice unchanged.
        if (!menu->option2_enabled && menu->cursor == DISABLED_OPTION) return;
        records_field_menu_choice[0] = menu->cursor;
        // On the status stage the chosen screen is already at hand, so the menu just ends.
        // Elsewhere it has to leave for that stage first.
        menu->ends_here = on_status_map();
        close_all(menu);
    } else if (pad_action(pressed, FIELDSCREEN_ACTION_CANCEL)) {
        sound_module.sound_play(FIELDSCREEN_SOUND_CANCEL);
        // The reverse of confirming: on the map cancelling just closes the menu, on the status
        // stage it has to travel back to the map.
        menu->ends_here = !on_status_map();
        close_all(menu);
    }
}

// Substates 0 to 2 open the menu, 3 takes input and 4 to 6 close it. The three animations start
// together with the same frame count and so finish in the same run; the groups of windows then
// follow one another a run apart.
void run_open(fieldmenu_record* menu) {
    task_object* task = &menu->task;
    for (int32_t n = 0; n < 3; n++)
        if (window_anim_step(&menu->anims[n])) menu->anim_running[n] = 0;
    switch (task->substate) {
    case 0:
        fieldmenu_party_panel(menu, 0);
        show_entry(window_of(menu, FIELDMENU_PLACE_TITLE), texts(), ENTRY_TITLE);
        sound_module.sound_play(WINDOW_ANIM_OPEN_SOUND);
        task->next_substate(task);
        break;
    case 1:
        if (menu->anim_running[ANIM_PANELS]) break;
        fieldmenu_party_panel(menu, 1);
        fill_options(menu);
        sound_module.sound_play(WINDOW_ANIM_OPEN_SOUND);
        task->next_substate(task);
        break;
    case 2: {
        if (menu->anim_running[ANIM_TITLE]) break;
        fieldmenu_party_panel(menu, 2);
        show_entry(window_of(menu, FIELDMENU_PLACE_MONEY_LABEL), texts(), ENTRY_MONEY_LABEL);
        fieldscreen_show_money(window_of(menu, FIELDMENU_PLACE_MONEY));
        cursor_of(menu)->cursor_set_visible(cursor_of(menu), 1);
        task->next_substate(task);
        break;
    }
    case 3: choose(menu); break;
    case 4:
        if (menu->anim_running[ANIM_PANELS]) break;
        hide_places(menu, FIELDMENU_PLACE_PANELS, 3 * FIELDMENU_PANEL_WINDOWS);
        // The count of 2 takes in the money window as well, which relies on its place following
        // directly on that of its label.
        hide_places(menu, FIELDMENU_PLACE_MONEY_LABEL, 2);
        sound_module.sound_play(WINDOW_ANIM_CLOSE_SOUND);
        task->next_substate(task);
        break;
    case 5:
        if (menu->anim_running[ANIM_OPTIONS]) break;
        hide_places(menu, FIELDMENU_PLACE_OPTIONS, menu->option_count);
        cursor_of(menu)->cursor_set_visible(cursor_of(menu), 0);
        sound_module.sound_play(WINDOW_ANIM_CLOSE_SOUND);
        task->next_substate(task);
        break;
    case 6:
        if (menu->anim_running[ANIM_TITLE]) break;
        hide_places(menu, FIELDMENU_PLACE_TITLE, 1);
        menu->clock_mark = gfx_module.gfx_clock(); // the first darkening step waits too
        task->set_state(task, menu->ends_here ? (int32_t)TASK_STATE_END : (int32_t)FIELDMENU_LEAVING);
        break;
    default: break;
    }
}

// A width of 0 or less draws nothing, as at the start of an opening. The pivot is the sprite's own
// position, so a panel unrolls from its x and does not slide.
void draw_sprite(fieldmenu_record* menu, int32_t id, int32_t x, int32_t y, int32_t sx, int32_t sy) {
    if (sx <= 0) return;
    sprite_set_pivot(x, y);
    sprite_set_scale(sx, sy, DRAW_SCALE_ONE);
    sprite_draw(menu->bank, id, x, y);
}

bool begin_drawing(fieldmenu_record* menu) {
    return fieldscreen_begin_drawing(&menu->sprite, menu->bank, menu->layer_key, menu->ot_entry);
}

// The title shares the first animation with the top panel, the options the second with the middle
// panel, and the bottom strip the third with the lowest panel.
void draw_panels(fieldmenu_record* menu) {
    if (!begin_drawing(menu)) return;
    const window_anim* a = menu->anims;
    for (int32_t panel = 0; panel < 3; panel++) {
        draw_sprite(menu, SPRITE_PANEL_LEFT, 0, panel_y[panel], a[panel].value, DRAW_SCALE_ONE);
        draw_sprite(menu, SPRITE_PANEL_RIGHT, 0, panel_y[panel], a[panel].value, DRAW_SCALE_ONE);
    }
    draw_sprite(menu, SPRITE_TITLE, 34, 13, a[0].value, DRAW_SCALE_ONE);
    if (menu->option_count == FIELDMENU_OPTIONS_MAX)
        draw_sprite(menu, SPRITE_SEVEN_OPTIONS, 168, 40, a[1].value, SEVEN_OPTIONS_STRETCH);
    else
        draw_sprite(menu, SPRITE_OPTIONS_BASE - menu->option_count, 168, 40, a[1].value, DRAW_SCALE_ONE);
    draw_sprite(menu, SPRITE_BOTTOM, 0, 158, a[2].value, DRAW_SCALE_ONE);
    sprite_set_scale(DRAW_SCALE_ONE, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
}

// The six backdrop sprites are the party panels' halves: sub-states 0 to 2 darken the left
// halves through palette rows 1 to 7, 3 to 5 the right halves through rows 9 to 15.
int32_t backdrop_first_row(int32_t sprite) { return sprite < 3 ? 1 : 9; }

// Sprites before the current one keep their darkest row, the current one is on its way, later ones
// are still at row 0. In substate 4 with fade_step 2, sprites 0 to 2 use row 7, sprite 3 row 15,
// sprite 4 row 9 + 2 = 11 and sprite 5 row 0. From substate 6 on all are dark.
void draw_backdrop(fieldmenu_record* menu) {
    if (!begin_drawing(menu)) return;
    int32_t current = menu->task.substate;
    for (int32_t n = 0; n < BACKDROP_SPRITES; n++) {
        int32_t row = 0;
        if (n < current) row = backdrop_first_row(n) + 6;
        if (n == current) row = backdrop_first_row(n) + menu->fade_step;
        sprite_set_palette_row(row);
        draw_sprite(menu, n < 3 ? SPRITE_PANEL_LEFT : SPRITE_PANEL_RIGHT, 0, panel_y[n % 3], DRAW_SCALE_ONE,
                    DRAW_SCALE_ONE);
    }
    sprite_set_palette_row(0);
}

// One palette step of the current sprite; its seventh moves on to the next sprite.
void darken_step(fieldmenu_record* menu) {
    task_object* task = &menu->task;
    if (++menu->fade_step < 7) return;
    menu->fade_step = 0;
    task->next_substate(task);
}

// Darkens the six sprites, asks for the next map or screen once, and then keeps drawing the dark
// backdrop until the change happens. The full darkening is 6 * 7 = 42 steps.
void leave(fieldmenu_record* menu) {
    task_object* task = &menu->task;
    if (task->substate < BACKDROP_SPRITES) {
        // At this speed all steps are taken in one run. The loop ends because each seventh step
        // advances substate; the request for the map follows in the next run.
        if (patches.fast_transitions_speed == 2) {
            while (task->substate < BACKDROP_SPRITES) darken_step(menu);
        } else if (gfx_module.gfx_clock() - menu->clock_mark >= patch_fade_speed(BACKDROP_WAIT)) {
            menu->clock_mark = gfx_module.gfx_clock();
            darken_step(menu);
        }
    } else if (task->substate == BACKDROP_SPRITES) {
        // The save option is tested first because it leads to a screen and not to a map. On the
        // status stage this point is reached by cancelling, since confirming there ends the menu,
        // so the way leads back to return_map.
        if (option_chosen_is_save(menu))
            patch_global_save_screen();
        else if (on_status_map())
            gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        else
            gamestate_data.funcs.gamestate_set_pending_map(FIELDMENU_STATUS_MAP, 0);
        // Moves past the last case tested above, so the request is not made again in later runs.
        task->next_substate(task);
    }
    draw_backdrop(menu);
}

// The order matters: the options are counted, the cursor is fitted to the count, and the windows
// are then built from both.
void start(fieldmenu_record* menu) {
    task_object* task = &menu->task;
    for (int32_t n = 0; n < 3; n++) {
        window_anim_start_fade_steps(&menu->anims[n], 1);
        menu->anim_running[n] = 1;
    }
    menu->extra_option = gamestate_data.bag[FIELDMENU_EXTRA_ITEM] != 0;
    menu->option_count = OPTIONS_BASE + menu->extra_option;
    // Written at every opening so a flag of an earlier opening never names an option this menu lacks.
    records_field_menu_choice[1] = menu->extra_option;
    menu->save_option = patches.global_save_active && !on_status_map();
    // The flags count as 0 or 1, so there are 5 to 7 options.
    menu->option_count += menu->save_option;
    // The kept cursor may name an option of an earlier, longer menu (the save option).
    if (menu->cursor > menu->option_count - 1) menu->cursor = menu->option_count - 1;
    if (menu->cursor < 0) menu->cursor = 0;
    // On the status stage the current map is the stage itself, so the limit is tested against the
    // map the player came from. Option 2 is thus the same in both places.
    int32_t map = on_status_map() ? gamestate_data.return_map : current_map();
    menu->option2_enabled = map <= FIELDMENU_LAST_FULL_MAP;
    menu->bank = cdload_module.cdload_get_entry(MESSAGE_GRAPHICS_FILE << 16);
    // Comes before the texture and scroll settings, which name no sprite and apply to the current
    // one.
    sprite_init(&menu->sprite);
    sprite_set_texture(MESSAGE_FONT_X, MESSAGE_FONT_Y);
    // The panels lie on the screen: on the field the layer's position is the map's scroll.
    sprite_set_follow_scroll(0);
    build_windows(menu);
    task->next_state(task);
}

} // namespace

// On false the caller must not draw: no sprite has been made current, so the drawing would go to
// whatever was used before. The scale is not set here and is left to the caller.
bool fieldscreen_begin_drawing(sprite_object* sprite, const uint8_t* bank, int32_t layer_key, int32_t ot_entry) {
    if (!bank) return false;
    gfx_layer* layer = gfx_module.gfx_find_layer(layer_key);
    if (!layer) return false;
    sprite_make_current(sprite);
    sprite_bind_layer_object(layer, ot_entry);
    sprite_set_palette_row(0);
    return true;
}

// Copies the amount as it is now; after the money changes this has to be called again.
void fieldscreen_show_money(message_window* money) {
    money->message_set_number(money, 0, gamestate_data.money);
    money->message_set_align(money, 1);
    money->message_set_visible(money, 1);
}

// Only fills in the record. The options are counted and the windows built in the task's first run,
// which also starts the animations and therefore needs their frame counts set here.
task_object* fieldmenu_open(int32_t layer_key, int32_t cursor) {
    auto* menu = (fieldmenu_record*)task_create(fieldmenu_task, (int32_t)sizeof(fieldmenu_record),
                                                FIELDMENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    menu->layer_key = layer_key;
    menu->ot_entry = 1;
    menu->cursor = cursor;
    for (window_anim& a : menu->anims) a.frames = ANIM_FRAMES;
    return &menu->task;
}

void fieldmenu_task(task_object* task, void*) {
    auto* menu = (fieldmenu_record*)task;
    switch (task->state) {
    case TASK_STATE_START: start(menu); break;
    case 1:
        run_open(menu);
        // run_open may just have ended the menu or sent it to leaving; the panels are then not
        // drawn again in that run.
        if (task->state == 1) draw_panels(menu);
        break;
    case FIELDMENU_LEAVING: leave(menu); break;
    default: break;
    }
}

// Fills one panel and shows it. The labels appear in any case; an empty slot gets the placeholder
// name and values, and the return keeps the creature code below from seeing a null record.
void fieldmenu_party_panel(fieldmenu_record* menu, int32_t slot) {
    const uint8_t* table = texts();
    int32_t base = FIELDMENU_PLACE_PANELS + FIELDMENU_PANEL_WINDOWS * slot;
    message_window* name = window_of(menu, base);
    int32_t creature = gamestate_data.funcs.gamestate_party_member(slot);
    for (int32_t k = 0; k < FIELDMENU_PANEL_VALUES; k++) show_entry(window_of(menu, base + 1 + k), table, ENTRY_LABELS + k);
    // A slot naming no creature of the save (outside 0 to 7) shows as empty, not as a wild read.
    const vexling_record* v = creature < 0 ? nullptr : gamestate_data.funcs.gamestate_creature(creature);
    if (!v) {
        show_entry(name, table, ENTRY_EMPTY_NAME);
        for (int32_t k = 0; k < FIELDMENU_PANEL_VALUES; k++)
            show_entry(window_of(menu, base + 1 + FIELDMENU_PANEL_VALUES + k), table, ENTRY_EMPTY_VALUE);
        return;
    }
    message_set_creature_name(name, v, 0);
    name->message_set_visible(name, 1);
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(creature, totals);
    for (int32_t k = 0; k < FIELDMENU_PANEL_VALUES; k++) {
        message_window* w = window_of(menu, base + 1 + FIELDMENU_PANEL_VALUES + k);
        // panel_totals maps the window to the total it shows: window 1 shows total 2, window 4
        // total 5. Total 1 has no window.
        w->message_set_number(w, 0, totals[panel_totals[k]]);
        w->message_set_visible(w, 1);
    }
}
