// The inn: the inn's name and the party's money, the question whether to rest for the price,
// the shortage message, and after the payment a dark pause in which the party is healed. Not
// the field menu (main_8001F400).
#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/field_screens.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

// Runs the inn screen as one task that steps a state machine on each call and then draws its
// panels. fieldscreen_open creates the task, and its first run finds the current map's row in this
// table, counts the party and opens the text windows and the cursor, all hidden. From then on
// step_logic moves between substates, mostly waiting for a panel animation, a fade or a button
// before the next step. An answer leads to closing, to the shortage message and back to the
// question, or through payment and healing to the end.
GAME_DATA(main) const fieldscreen_inn fieldscreen_inns[FIELDSCREEN_INNS] = {
    {0x20A, 1, 8},   {0x223, 2, 12},  {0x22F, 3, 16},  {0x238, 4, 32},  {0x23F, 5, 36},  {0x25B, 6, 48},
    {0x25D, 7, 44},  {0x263, 8, 80},  {0x26F, 9, 84},  {0x26D, 10, 88}, {0x279, 11, 52}, {0x292, 2, 56},
    {0x29D, 12, 60}, {0x2A5, 4, 68},  {0x2AC, 13, 72}, {0x2C4, 6, 80},  {0x2C6, 14, 76}, {0x2CB, 8, 84},
    {0x2D6, 15, 88}, {0x249, 21, 44}, {0x2B3, 21, 76}, {0, 1, 1},
};

namespace {

enum : int32_t {
    ANIM_FRAMES = 10,
    PANEL_A = 0, // the inn's name and the money
    PANEL_B = 1, // the question
    PANEL_C = 2, // the message
    // Window numbers 1 to 6 are also place numbers in the task: open_windows stores windows[n] at
    // place 1 + n and window_of reads it back. They must stay consecutive, since hiding loops run
    // over ranges of them.
    WINDOW_NAME = 1,
    WINDOW_MONEY = 2,
    WINDOW_MONEY_LABEL = 3,
    WINDOW_TEXT = 4, // the question, or the shortage message
    WINDOW_YES = 5,
    WINDOW_NO = 6,
    ENTRY_MONEY_LABEL = 16,
    ENTRY_QUESTION = 17,
    ENTRY_YES = 18,
    ENTRY_NO = 19,
    ENTRY_SHORTAGE = 20,
    PRICE_RECORD = 1, // the question's insert record of the price
    CURSOR_X = 184,
    CURSOR_Y = 95,
    // Row 0 puts the cursor at y 95 and row 1 at 95 + 16 = 111, the same heights as the yes and no
    // windows in the table below.
    CURSOR_STEP = 16,
    SOUND_MESSAGE_CLOSED = 0x4001C,
    SOUND_PAYMENT = 0x4004000D,
    FADE_FRAMES = 20,
    FIRST_SPRITE = 65, // 65 and 66 the first panel, 67 the question's, 68 the message's
};

struct window_place {
    int16_t x, y, set;
};
// Windows 1 to 6: the name, the money, its label, the text, yes and no.
const window_place windows[6] = {{29, 20, 1}, {279, 23, 3}, {282, 23, 3}, {121, 52, 1}, {197, 95, 1}, {197, 111, 1}};

struct panel_sprite {
    // The panel field indexes the record's anims, so the two PANEL_A sprites open and close
    // together. The sprites of PANEL_B and PANEL_C share one position, which works because
    // step_logic opens either only after the other has closed.
    int16_t id, panel, x, y;
};
const panel_sprite panel_sprites[4] = {
    {FIRST_SPRITE, PANEL_A, 16, 12},
    {FIRST_SPRITE + 1, PANEL_A, 224, 12},
    {FIRST_SPRITE + 2, PANEL_B, 108, 44},
    {FIRST_SPRITE + 3, PANEL_C, 108, 44},
};

// The cast relies on the task being the first member of message_window, as the place holds a
// pointer to that task. Call it only after open_windows has filled the places.
message_window* window_of(fieldscreen_record* inn, int32_t n) { return (message_window*)task_places(&inn->task)[n]; }

message_cursor* cursor_of(fieldscreen_record* inn) {
    return (message_cursor*)task_places(&inn->task)[FIELDSCREEN_PLACE_CURSOR];
}

// The languages' text files have consecutive numbers, so the language is simply added to the first
// one.
const uint8_t* texts() { return cdload_module.cdload_load_file(records_language + FIELDSCREEN_TEXT_FILE); }

void show(fieldscreen_record* inn, int32_t n, int32_t visible) {
    message_window* w = window_of(inn, n);
    w->message_set_visible(w, visible);
}

void show_entry(fieldscreen_record* inn, int32_t n, int32_t entry) {
    message_window* w = window_of(inn, n);
    // The text is replaced before the window is shown, so a window used for two texts, such as
    // WINDOW_TEXT, does not appear with its former one.
    w->message_set_entry(w, texts(), entry);
    w->message_set_visible(w, 1);
}

void hide_question(fieldscreen_record* inn) {
    for (int32_t n = WINDOW_TEXT; n <= WINDOW_NO; n++) show(inn, n, 0);
    cursor_of(inn)->cursor_set_visible(cursor_of(inn), 0);
}

// A stopped animation may rest at either end, so both the running flag and the value are tested.
bool is_open(const window_anim& a) { return !a.running && a.value == WINDOW_ANIM_OPEN; }
bool is_closed(const window_anim& a) { return !a.running && a.value == 0; }

// The whole party's price: a row price of 8 with 3 creatures counted gives 24. The question itself
// inserts the row's price for one creature.
int32_t price_of(const fieldscreen_record* inn) { return fieldscreen_inns[inn->inn].price * inn->party_count; }



void open_windows(fieldscreen_record* inn) {
    for (int32_t n = 0; n < 6; n++) {
        message_window* w = message_open(inn->layer_key, windows[n].set, windows[n].x, windows[n].y);
        w->message_set_visible(w, 0);
        task_places(&inn->task)[1 + n] = &w->task;
    }
    message_cursor* c = message_cursor_new(inn->layer_key, 0, CURSOR_X, CURSOR_Y);
    c->cursor_set_visible(c, 0);
    task_places(&inn->task)[FIELDSCREEN_PLACE_CURSOR] = &c->task;
}

void choose(fieldscreen_record* inn) {
    task_object* task = &inn->task;
    // Fresh presses and held-button repeats both move the cursor, while confirm and cancel below
    // react to presses only.
    uint16_t moved = (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0));
    int32_t cursor = inn->cursor;
    if (pad_action(moved, FIELDSCREEN_ACTION_UP)) cursor = 0;
    // Tested after up, so down wins when both are given. Neither wraps around.
    if (pad_action(moved, FIELDSCREEN_ACTION_DOWN)) cursor = 1;
    if (cursor != inn->cursor) {
        inn->cursor = cursor;
        sound_module.sound_play(FIELDSCREEN_SOUND_CURSOR);
        cursor_of(inn)->cursor_set_position(cursor_of(inn), CURSOR_X, CURSOR_Y + CURSOR_STEP * cursor);
        // A move uses up this call, so a confirm pressed at the same moment is not taken for the
        // row just reached.
        return;
    }
    if (pad_action_pressed(FIELDSCREEN_ACTION_CONFIRM)) {
        sound_module.sound_play(FIELDSCREEN_SOUND_CONFIRM);
        // Money equal to the price is enough. This check comes before substate 20, and rest
        // subtracts the same product later without checking again.
        if (inn->cursor == 0 && gamestate_data.money >= price_of(inn)) {
            task->set_substate(task, 20);
            return;
        }
        // Yes gets here only when the money is short, so the flag is 1 for a refused yes and 0 for
        // no. Substate 11 reads it to choose between the message and leaving.
        inn->shortage = inn->cursor == 0;
        task->set_substate(task, 10);
    } else if (pad_action_pressed(FIELDSCREEN_ACTION_CANCEL)) {
        sound_module.sound_play(FIELDSCREEN_SOUND_CANCEL);
        task->set_substate(task, 10);
    }
}

fade_task_record* fade_of(fieldscreen_record* inn) {
    return (fade_task_record*)task_places(&inn->task)[FIELDSCREEN_PLACE_FADE];
}

// Rest: the price is paid and every party creature gets its HP and MP back, its reductions gone.
void rest(fieldscreen_record* inn) {
    gamestate_data.money -= price_of(inn);
    for (int32_t slot = 0; slot < 3; slot++) {
        int32_t creature = gamestate_data.funcs.gamestate_party_member(slot);
        // A negative slot is filtered out before the lookup. The test matches the one that counts
        // the party at the start, so the creatures charged for are the ones healed.
        vexling_record* v = creature < 0 ? nullptr : gamestate_data.funcs.gamestate_creature(creature);
        if (!v) continue;
        v->stats[2] = v->stats[3];
        v->stats[4] = v->stats[5];
        for (int16_t& r : v->reductions) r = 0;
    }
}

void step_logic(fieldscreen_record* inn) {
    task_object* task = &inn->task;
    window_anim* a = inn->anims;
    switch (task->substate) {
    case 0:
        window_anim_start_fade_steps(&a[PANEL_A], 1);
        task->set_substate(task, 1);
        break;
    case 1: {
        // Text waits until its panel is fully open, because the windows are separate tasks that do
        // not scale with the panel sprites.
        if (!is_open(a[PANEL_A])) break;
        message_window* name = window_of(inn, WINDOW_NAME);
        name->message_set_entry(name, texts(), fieldscreen_inns[inn->inn].name_entry);
        name->message_set_visible(name, 1);
        fieldscreen_show_money(window_of(inn, WINDOW_MONEY));
        show_entry(inn, WINDOW_MONEY_LABEL, ENTRY_MONEY_LABEL);
        window_anim_start_fade_steps(&a[PANEL_B], 1);
        task->set_substate(task, 2);
        break;
    }
    case 2: {
        if (!is_open(a[PANEL_B])) break;
        show_entry(inn, WINDOW_TEXT, ENTRY_QUESTION);
        message_window* question = window_of(inn, WINDOW_TEXT);
        // Fills insert record 1, apart from the question text in record 0. It is set again each
        // time the question returns after a shortage.
        question->message_set_number(question, PRICE_RECORD, fieldscreen_inns[inn->inn].price);
        show_entry(inn, WINDOW_YES, ENTRY_YES);
        show_entry(inn, WINDOW_NO, ENTRY_NO);
        cursor_of(inn)->cursor_set_visible(cursor_of(inn), 1);
        task->set_substate(task, 3);
        break;
    }
    case 3: choose(inn); break;
    case 10:
        window_anim_start_fade_steps(&a[PANEL_B], 0);
        // The texts vanish at once, while the panel behind them is still closing.
        hide_question(inn);
        task->set_substate(task, 11);
        break;
    case 11:
        if (!is_closed(a[PANEL_B])) break;
        // With no shortage the first panel closes too and the task ends. Otherwise the name and
        // money stay on screen while the message panel opens.
        if (!inn->shortage) {
            window_anim_start_fade_steps(&a[PANEL_A], 0);
            for (int32_t n = WINDOW_NAME; n <= WINDOW_MONEY_LABEL; n++) show(inn, n, 0);
            task->set_substate(task, 12);
        } else {
            window_anim_start_fade_steps(&a[PANEL_C], 1);
            task->set_substate(task, 30);
        }
        break;
    case 12:
        if (is_closed(a[PANEL_A])) task->set_state(task, TASK_STATE_END);
        break;
    case 30:
        if (!is_open(a[PANEL_C])) break;
        show_entry(inn, WINDOW_TEXT, ENTRY_SHORTAGE);
        // Cleared once used; otherwise a later cancel, which does not write the flag, would bring
        // the message up again instead of leaving.
        inn->shortage = 0;
        task->set_substate(task, 31);
        break;
    case 31:
        if (!pad_action_pressed(FIELDSCREEN_ACTION_CONFIRM)) break;
        sound_module.sound_play(SOUND_MESSAGE_CLOSED);
        show(inn, WINDOW_TEXT, 0);
        window_anim_start_fade_steps(&a[PANEL_C], 0);
        task->set_substate(task, 32);
        break;
    case 32:
        if (!is_closed(a[PANEL_C])) break;
        window_anim_start_fade_steps(&a[PANEL_B], 1);
        // Back to the question with the cursor still on yes, since only a refused yes leads here.
        task->set_substate(task, 2);
        break;
    case 20: {
        // Read before the payment sound is played, so it keeps the earlier value, which substate
        // 23 plays again if it is not 0.
        inn->kept_sound = sound_module.exclusive;
        // The dark time is measured from here, so it includes the fade-out and not just the pause
        // after it.
        inn->clock_mark = gfx_module.gfx_clock();
        sound_module.sound_play(SOUND_PAYMENT);
        task_object* fade = fade_new(inn->layer_key);
        task_places(task)[FIELDSCREEN_PLACE_FADE] = fade;
        ((fade_task_record*)fade)->fade_start(fade, 0, FADE_FRAMES);
        task->set_substate(task, 21);
        break;
    }
    case 21:
        if (!fade_of(inn) || fade_of(inn)->task.state != FADE_DONE) break;
        // The panels are set to closed directly, with no animation, as the screen is already dark.
        // draw_panels skips a value of 0, so they are gone when the picture returns.
        a[PANEL_A].value = a[PANEL_B].value = 0;
        for (int32_t n = WINDOW_NAME; n <= WINDOW_NO; n++) show(inn, n, 0);
        cursor_of(inn)->cursor_set_visible(cursor_of(inn), 0);
        // Runs once, because the substate changes in the same call.
        rest(inn);
        task->set_substate(task, 22);
        break;
    case 22:
        if (gfx_module.gfx_clock() - inn->clock_mark <= FIELDSCREEN_DARK_TIME) break;
        if (fade_task_record* fade = fade_of(inn)) fade->fade_start(&fade->task, 1, FADE_FRAMES);
        task->set_substate(task, 23);
        break;
    case 23:
        if (!fade_of(inn) || fade_of(inn)->task.state != FADE_DONE) break;
        if (inn->kept_sound) sound_module.sound_play(inn->kept_sound);
        task->set_state(task, TASK_STATE_END);
        break;
    default: break;
    }
}

void draw_panels(fieldscreen_record* inn) {
    // Animations advance before the drawing check, so they go on even in a frame where drawing
    // cannot begin and step_logic does not get stuck waiting.
    for (window_anim& a : inn->anims) window_anim_step(&a);
    if (!fieldscreen_begin_drawing(&inn->sprite, inn->bank, inn->layer_key, inn->ot_entry)) return;
    for (const panel_sprite& s : panel_sprites) {
        int32_t value = inn->anims[s.panel].value;
        if (value <= 0) continue;
        // With the pivot at the sprite's own position, the changing first scale factor stretches
        // the panel from that point instead of shifting it.
        sprite_set_pivot(s.x, s.y);
        sprite_set_scale(value, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
        sprite_draw(inn->bank, s.id, s.x, s.y);
    }
    // Restores full scale, so sprites drawn later do not inherit the last panel's width.
    sprite_set_scale(DRAW_SCALE_ONE, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
}

} // namespace

// Returns the row of the map, or the closing row with map 0 if none matches. That row is still
// usable: its price and name entry are both 1, so an unlisted map charges a party of three 3.
int32_t fieldscreen_find_inn(int32_t map) {
    int32_t n = 0;
    while (fieldscreen_inns[n].map != 0 && fieldscreen_inns[n].map != map) n++;
    return n;
}

task_object* fieldscreen_open(int32_t layer_key) {
    auto* inn = (fieldscreen_record*)task_create(fieldscreen_main, (int32_t)sizeof(fieldscreen_record),
                                                 FIELDSCREEN_PLACES * (int32_t)TASK_PLACE_SIZE);
    inn->layer_key = layer_key;
    inn->ot_entry = 1;
    for (window_anim& a : inn->anims) a.frames = ANIM_FRAMES;
    return &inn->task;
}

void fieldscreen_task(fieldscreen_record* inn) {
    task_object* task = &inn->task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        inn->inn = fieldscreen_find_inn(gamestate_data.funcs.gamestate_current_map());
        inn->party_count = 0;
        // A slot naming no creature of the save (outside 0 to 7) is neither charged nor healed.
        for (int32_t slot = 0; slot < 3; slot++) {
            int32_t creature = gamestate_data.funcs.gamestate_party_member(slot);
            if (creature >= 0 && gamestate_data.funcs.gamestate_creature(creature)) inn->party_count++;
        }
        // The file number goes in the high half and the entry in the low half, here entry 0, the
        // window sprite bank.
        inn->bank = cdload_module.cdload_get_entry(MESSAGE_GRAPHICS_FILE << 16);
        sprite_init(&inn->sprite);
        sprite_set_texture(MESSAGE_FONT_X, MESSAGE_FONT_Y);
        // The panels lie on the screen beside the windows: the field opens the inn on its map
        // layer, whose position is the map's scroll.
        sprite_set_follow_scroll(0);
        open_windows(inn);
        break;
    case 1: step_logic(inn); break;
    default: break;
    }
}

void fieldscreen_main(task_object* task, void*) {
    auto* inn = (fieldscreen_record*)task;
    fieldscreen_task(inn);
    // The state is read after the step, so the call in which step_logic ends the task no longer
    // draws the panels.
    if (task->state == 1) draw_panels(inn);
}
