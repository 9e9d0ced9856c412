// STFGTREP, the battle report: the scene, the report task with its set-up (the experience
// share), its steps (each panel's experience and growth, the money, the dropped item, the fade)
// and its drawing, the overlay's files and routine table.
#include "src/stfgtrep/stfgtrep_80082F6C.h"

#include <algorithm>
#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/screen_scene.h"
#include "src/stfgtrep/stfgtrep_80087000.h"
#include "src/stfgtrep/stfgtrep_80088000.h"

// Runs the screen after a battle: the scene creates one report task, which requests its files,
// waits for them, builds its windows and member panels, and then steps and draws once per call.
// The battle's outcome is read from the bytes of records_battle_results; experience is worked out
// during set-up, while money and the item reach gamestate_data as their dialogs open. The step
// number in the task's substate drives the order, and the panels, windows and fade live in the
// task's places, where later steps look them up. Loading and the window animations are called
// through this table.
GAME_DATA(stfgtrep) stfgtrep_screen_funcs_record stfgtrep_screen_funcs = {
    fight_report_load,
    fight_report_loading,
    window_anim_start,
    window_anim_step,
    slide_start,
    slide_step,
    fight_report_add_experience,
    fight_report_new_skill,
    fight_report_skill_experience,
    fight_report_skill_techniques,
    fight_report_skill_marks,
    fight_report_skill_gain,
};

namespace {

// The step values are control flow, not just labels: fight_report_step moves on by adding 1, so a
// step inserted between neighbours such as 10, 11 and 12 changes what runs next. The jumps over
// gaps, such as 8 to 10 or 12 back to 6, are explicit.
enum : int32_t {
    SCENE_PLACES = 1,
    STATE_RUN = 1,
    STATE_LEAVE = 3,
    ANIM_FRAMES = 10,
    FADE_FRAMES = 30,
    BACKGROUND_PERIOD = 96,
    // The report's steps.
    STEP_OPEN_PANELS = 1,
    STEP_WAIT_PANELS = 4,
    STEP_WAIT_BOTTOM = 5,
    STEP_NEXT_MEMBER = 6,
    STEP_SHOW_EXPERIENCE = 7,
    STEP_EXPERIENCE_DIALOG = 8,
    STEP_GROW = 10,
    STEP_GROWN = 11,
    STEP_HEADER_CLOSED = 12,
    STEP_MONEY = 20,
    STEP_ITEM = 21,
    STEP_DIALOG = 25,
    STEP_FADE = 50,
    STEP_CLOSE_PANELS = 51,
    STEP_PANELS_CLOSED = 52,
    STEP_LEAVE = 53,
    // The report file's entries.
    ENTRY_EXP_LABEL = 1,
    ENTRY_EXPERIENCE = 2,
    ENTRY_MONEY = 10,
    ENTRY_ITEM = 11,
    // Pictures.
    CURSOR_X = 320,
    CURSOR_Y = 0,
    FRAME_CURSOR = 10,
    FRAME_BACKGROUND = 30,
    FRAME_BOTTOM = 29,
    FRAME_HEADER = 33,
    CURSOR_PALETTES = 5,
    CURSOR_CLOCK = 4,
    XP_BOOST_MONEY = 2,
    GLYPHS_DIALOG = 1,
    GLYPHS_NUMBERS = 3,
    DIALOG_LINES = 2,
};

const screen_layer_spec report_layers[] = {{3, FIGHT_REPORT_LAYER_KEY}};
const screen_display_spec report_display = {0x14000, report_layers, 1, 0, 0, 0};

// One scratch sprite reused by every fight_report_draw_sheet call; it is initialised again each
// time, so no setting carries over from one picture to the next.
GAME_BSS(stfgtrep) sprite_object report_sprite;

// Reads the place that set_up filled, so it is meant for slots below member_count once set_up has
// run.
fight_report_member_record* panel(fight_report_record* r, int32_t slot) {
    return (fight_report_member_record*)task_places(&r->task)[FIGHT_REPORT_PLACE_PANELS + slot];
}

// Runs once, after the files are in. The order matters: the participants must be counted before
// the share is computed, and the share before the panels are created with it.
void set_up(fight_report_record* r) {
    task_object** places = task_places(&r->task);
    places[FIGHT_REPORT_PLACE_EXP_NUMBER] = &message_open(r->layer_key, GLYPHS_NUMBERS, 66, 23)->task;
    places[FIGHT_REPORT_PLACE_EXP_LABEL] = &message_open(r->layer_key, GLYPHS_NUMBERS, 69, 23)->task;
    message_window* dialog = message_open(r->layer_key, GLYPHS_DIALOG, 20, 194);
    dialog->message_set_lines(dialog, DIALOG_LINES);
    places[FIGHT_REPORT_PLACE_DIALOG] = &dialog->task;
    // Every slot that holds a creature counts, past an empty one too; the panels then take the
    // slots from 0 up to that count.
    r->member_count = 0;
    for (int32_t s = 0; s < 3; s++) r->member_count += gamestate_data.funcs.gamestate_party_member(s) >= 0;
    int32_t participants = 0;
    // Counts the non-zero skill flags of the slots that took part, so the result lies between 0
    // and 9; flags of a slot that stayed out are ignored.
    r->skills_used = 0;
    for (int32_t s = 0; s < 3; s++) {
        if (!fight_report_took_part(s)) continue;
        participants++;
        for (int32_t k = 0; k < 3; k++) r->skills_used += fight_report_fought_in(s, k) != 0;
    }
    // The reward's experience is divided by the number of slots that took part: with slots 0 and 2
    // in the battle, participants is 2 and slot 1 gets a base of 0 below.
    const int32_t base =
        fight_report_share(fight_report_reward_at(fight_report_results_i16(RESULTS_REWARD)).experience, participants);
    for (int32_t s = 0; s < r->member_count; s++) {
        const int32_t took_part = fight_report_took_part(s);
        fight_report_member_record* p = fight_report_member_new(&r->task, s, took_part ? base : 0);
        places[FIGHT_REPORT_PLACE_PANELS + s] = &p->task;
        // A stored 0 has a second use: STEP_NEXT_MEMBER passes over such a member with no dialog
        // and no growth.
        r->experience[s] = took_part ? fight_report_member_gain(p) : 0;
    }
    // With the patch on, the gains are replaced for the members who stayed out as well.
    // fight_report_member_gain is asked again so that experience[], which the dialogs show and the
    // skip test reads, agrees with the panel's new gain.
    if (patches.party_xp_active) {
        for (int32_t s = 0; s < r->member_count; s++) {
            fight_report_member_record* p = panel(r, s);
            p->gain = patch_party_xp(s, fight_report_took_part(s), base);
            p->gain_fixed = 0;
            r->experience[s] = fight_report_member_gain(p);
        }
    }
    r->header.frames = ANIM_FRAMES;
    r->bottom.frames = ANIM_FRAMES;
}

// True when the existing panels have all reached the substate. A null panel is passed over, and
// with no members the answer is true at once, so the waiting steps cannot hang on an empty party.
bool panels_at(fight_report_record* r, int32_t substate) {
    for (int32_t s = 0; s < r->member_count; s++) {
        fight_report_member_record* p = panel(r, s);
        if (p && p->task.substate != substate) return false;
    }
    return true;
}

void panels_to(fight_report_record* r, int32_t substate) {
    for (int32_t s = 0; s < r->member_count; s++) {
        fight_report_member_record* p = panel(r, s);
        if (p) p->task.set_substate(&p->task, substate);
    }
}

// Moves to another step, keeping the task's step field (the slot index or the dialog's kind).
void to_step(task_object* task, int32_t step) {
    task->substate = step;
    task->counter = 0;
}

// Pays the reward and opens its dialog in the same call; it must run once only, which holds
// because it leaves STEP_MONEY at its end.
void money_step(fight_report_record* r) {
    const int32_t creature = gamestate_data.funcs.gamestate_party_member(fight_report_results_i16(RESULTS_MONEY_SLOT));
    const vexling_record* v = creature >= 0 ? gamestate_data.funcs.gamestate_creature(creature) : nullptr;
    int32_t m = fight_report_reward_at(fight_report_results_i16(RESULTS_REWARD)).money;
    // The item adds a fifth, rounded down: 103 becomes 103 + 20 = 123. Wearing it in both places
    // still adds it once. An empty money slot leaves v null and the amount unchanged.
    if (v && (v->equipped[4] == FIGHT_REPORT_MONEY_ITEM || v->equipped[5] == FIGHT_REPORT_MONEY_ITEM)) m += m / 5;
    if (patches.xp_boost_active) m = patch_xp_boost(XP_BOOST_MONEY, m);
    message_window* dialog = fight_report_window(&r->task, FIGHT_REPORT_PLACE_DIALOG);
    dialog->message_set_entry(dialog, fight_report_texts(), ENTRY_MONEY);
    dialog->message_set_number(dialog, 1, m);
    dialog->message_set_speed(dialog, 6);
    dialog->message_set_visible(dialog, 1);
    // The sum is made in 64 bits so that it cannot overflow before the cap is applied. The dialog
    // has already been given the full m, even if the cap cuts what is added.
    gamestate_data.money = (int32_t)std::min<int64_t>((int64_t)gamestate_data.money + m, FIGHT_REPORT_MONEY_MOST);
    // Marks the dialog as the money's, which sends STEP_DIALOG on to STEP_ITEM; item_step stores 1
    // instead, which leads to STEP_FADE.
    r->task.step = 0;
    to_step(&r->task, STEP_DIALOG);
}

void item_step(fight_report_record* r) {
    const int32_t item = fight_report_results_i16(RESULTS_ITEM);
    // No item, or a number outside the bag, skips the dialog and goes straight to the fade; the
    // check also guards the bag index below.
    if (item <= 0 || item >= (int32_t)GAMESTATE_ITEMS) {
        to_step(&r->task, STEP_FADE);
        return;
    }
    message_window* dialog = fight_report_window(&r->task, FIGHT_REPORT_PLACE_DIALOG);
    dialog->message_set_entry(dialog, fight_report_texts(), ENTRY_ITEM);
    dialog->message_set_record_entry(dialog, fight_report_file(FIGHT_REPORT_ITEM_NAME_FILE), item, 1);
    dialog->message_set_speed(dialog, 6);
    dialog->message_set_visible(dialog, 1);
    uint8_t& count = gamestate_data.bag[item];
    // count + 1 is computed as an int, so a count of 255 becomes 256 and is capped, where a byte
    // would wrap to 0.
    count = (uint8_t)std::min(count + 1, (int32_t)FIGHT_REPORT_ITEM_COUNT_MOST);
    r->task.step = 1;
    to_step(&r->task, STEP_DIALOG);
}

// Fills three windows from the same stored gain: the dialog's sentence takes it as number 1, the
// header's window as number 0, and the label beside it is plain text.
void show_experience(fight_report_record* r, int32_t i) {
    message_window* dialog = fight_report_window(&r->task, FIGHT_REPORT_PLACE_DIALOG);
    dialog->message_set_entry(dialog, fight_report_texts(), ENTRY_EXPERIENCE);
    dialog->message_set_number(dialog, 1, r->experience[i]);
    dialog->message_set_speed(dialog, 6);
    dialog->message_set_visible(dialog, 1);
    message_window* number = fight_report_window(&r->task, FIGHT_REPORT_PLACE_EXP_NUMBER);
    number->message_set_number(number, 0, r->experience[i]);
    number->message_set_align(number, 1);
    number->message_set_visible(number, 1);
    message_window* label = fight_report_window(&r->task, FIGHT_REPORT_PLACE_EXP_LABEL);
    label->message_set_entry(label, fight_report_texts(), ENTRY_EXP_LABEL);
    label->message_set_visible(label, 1);
}

// Ends a finished dialog: hidden, the cursor off. Whether it was finished.
bool dialog_finished(fight_report_record* r) {
    message_window* dialog = fight_report_window(&r->task, FIGHT_REPORT_PLACE_DIALOG);
    if (!dialog->message_end_reached(dialog)) {
        fight_report_dialog(r, dialog);
        return false;
    }
    r->continue_cursor = 0;
    dialog->message_set_visible(dialog, 0);
    return true;
}

} // namespace

// Joins two bytes, low byte first, and keeps the sign: 0x2C 0x01 gives 300, 0xFF 0xFF gives -1.
// Callers therefore check for negative values.
int32_t fight_report_results_i16(int32_t offset) {
    return (int16_t)(records_battle_results[offset] | records_battle_results[offset + 1] << 8);
}

int32_t fight_report_took_part(int32_t slot) { return records_battle_results[RESULTS_MEMBERS + 4 * slot]; }

// Each slot has four bytes: the took-part flag, then three flags for k from 0 to 2. Slot 2 with k
// 1 reads RESULTS_MEMBERS + 8 + 1 + 1.
int32_t fight_report_fought_in(int32_t slot, int32_t k) {
    return records_battle_results[RESULTS_MEMBERS + 4 * slot + 1 + k];
}

// An index outside the table gives an empty reward instead of reading past the array.
fight_report_reward fight_report_reward_at(int32_t index) {
    return index >= 0 && index < FIGHT_REPORT_REWARDS ? fight_report_rewards[index] : fight_report_reward{};
}

// The language versions of a file have consecutive numbers, so the current language is added to
// the base, just as fight_report_load does for its requests.
const uint8_t* fight_report_file(int32_t base) { return cdload_module.cdload_load_file(base + records_language); }

const uint8_t* fight_report_texts() { return fight_report_file(FIGHT_REPORT_TEXT_FILE); }

message_window* fight_report_window(task_object* task, int32_t n) { return (message_window*)task_places(task)[n]; }

void fight_report_draw_sheet(int32_t layer_key, const uint8_t* bank, int32_t image_x, int32_t image_y, int32_t frame,
                             int32_t x, int32_t y, int32_t slot, int32_t palette, int32_t scale_x, int32_t scale_y,
                             int32_t pivot_x, int32_t pivot_y) {
    gfx_layer* layer = gfx_module.gfx_find_layer(layer_key);
    if (!bank || !layer || frame < 0) return;
    // The sprite calls below take no object and work on the current one, so the caller's sprite is
    // remembered here and made current again at the end.
    sprite_object* previous = sprite_current;
    sprite_init(&report_sprite);
    sprite_set_texture(image_x, image_y);
    sprite_bind_layer_object(layer, slot);
    sprite_set_palette_row(palette);
    sprite_set_scale(scale_x, scale_y, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, frame, x, y);
    sprite_make_current(previous);
}

void stfgtrep_scene(task_object* task, void*) {
    // The report is created in state 0 only; next_state below keeps later calls from creating
    // another.
    if (task->state != 0) return;
    screen_display_setup(report_display);
    task_places(task)[0] = fight_report_new(FIGHT_REPORT_LAYER_KEY, FIGHT_REPORT_BASE_SLOT);
    task->next_state(task);
}

task_object* stfgtrep_entry() { return screen_scene_new(stfgtrep_scene, SCENE_PLACES); }

task_object* fight_report_new(int32_t layer_key, int32_t base_slot) {
    auto* r = (fight_report_record*)task_create(fight_report_task, (int32_t)sizeof(fight_report_record),
                                                FIGHT_REPORT_PLACES * (int32_t)TASK_PLACE_SIZE);
    r->layer_key = layer_key;
    r->base_slot = base_slot;
    return &r->task;
}

void fight_report_load() {
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    const uint8_t* picture = cdload_module.cdload_get_entry(FIGHT_REPORT_PICTURE_FILE << 16);
    if (picture) {
        tim_set_image_pos(FIGHT_REPORT_SHEET_X, FIGHT_REPORT_SHEET_Y);
        tim_upload(picture);
    }
    // tim is a local object, so the previous one must be current again before returning, or the
    // module would keep a pointer to a dead stack frame.
    tim_make_current(previous);
    for (int32_t file : {FIGHT_REPORT_TEXT_FILE, FIGHT_REPORT_SPECIES_NAME_FILE, FIGHT_REPORT_ITEM_NAME_FILE})
        cdload_module.cdload_request(file + records_language);
}

// Returns 1 while at least one of the three files is pending. Results other than 1 count as
// finished. The list must match the one requested in fight_report_load.
int32_t fight_report_loading() {
    for (int32_t file : {FIGHT_REPORT_TEXT_FILE, FIGHT_REPORT_SPECIES_NAME_FILE, FIGHT_REPORT_ITEM_NAME_FILE})
        if (cdload_module.cdload_pending(file + records_language) == 1) return 1;
    return 0;
}

void fight_report_task(task_object* task, void*) {
    auto* r = (fight_report_record*)task;
    switch (task->state) {
    case 0:
        // The request is made once; the substate then moves on, and later calls only poll until
        // nothing is pending.
        if (task->substate == 0) {
            stfgtrep_screen_funcs.fight_report_load();
            task->next_substate(task);
            return;
        }
        if (stfgtrep_screen_funcs.fight_report_loading() == 1) return;
        task->next_state(task);
        set_up(r);
        return;
    case STATE_RUN:
        fight_report_step(r);
        fight_report_draw(r);
        return;
    // Repeats on each call while the task remains in this state.
    case STATE_LEAVE: gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0); return;
    default: return;
    }
}

// Handles confirm while a dialog is open. On a waiting page it plays the sound, and without
// confirm it turns the continue cursor on; on a page still being written out, confirm reveals the
// rest.
void fight_report_dialog(fight_report_record* r, message_window* dialog) {
    const bool confirm = pad_action_pressed(FIGHT_REPORT_CONFIRM_ACTION);
    if (dialog->message_is_waiting(dialog)) {
        if (confirm) sound_module.sound_play(FIGHT_REPORT_LIST_CONFIRM_SOUND);
        else r->continue_cursor = 1;
    } else if (confirm) {
        dialog->message_reveal_page(dialog);
    }
}

void fight_report_step(fight_report_record* r) {
    task_object* task = &r->task;
    const int32_t i = task->step;
    // A break moves to the next step number at the bottom; a return stays on this step or keeps
    // the jump already made. Numbers without a case, such as 2 and 3, take the default and pass in
    // one call.
    switch (task->substate) {
    case STEP_OPEN_PANELS:
        panels_to(r, FIGHT_REPORT_MEMBER_OPEN);
        break;
    case STEP_WAIT_PANELS:
        if (!panels_at(r, FIGHT_REPORT_MEMBER_SHOWN)) return;
        stfgtrep_screen_funcs.window_anim_start(&r->bottom, 1);
        break;
    case STEP_WAIT_BOTTOM:
        if (!stfgtrep_screen_funcs.window_anim_step(&r->bottom)) return;
        break;
    case STEP_NEXT_MEMBER:
        if (i >= r->member_count) {
            to_step(task, STEP_MONEY);
            return;
        }
        // The substate is left alone here, so the next call tests the following member: each
        // member without experience costs one call.
        if (r->experience[i] == 0) {
            task->step = i + 1;
            return;
        }
        stfgtrep_screen_funcs.window_anim_start(&r->header, 1);
        fight_report_member_highlight(panel(r, i));
        break;
    case STEP_SHOW_EXPERIENCE:
        if (!stfgtrep_screen_funcs.window_anim_step(&r->header)) return;
        show_experience(r, i);
        break;
    case STEP_EXPERIENCE_DIALOG:
        if (!dialog_finished(r)) return;
        to_step(task, STEP_GROW);
        return;
    case STEP_GROW:
        panel(r, i)->task.set_substate(&panel(r, i)->task, FIGHT_REPORT_MEMBER_GROW);
        break;
    case STEP_GROWN: {
        // SHOWN is both the panel's resting state and the sign that growth has ended. The test
        // works because STEP_GROW set GROW in an earlier call.
        if (panel(r, i)->task.substate != FIGHT_REPORT_MEMBER_SHOWN) return;
        stfgtrep_screen_funcs.window_anim_start(&r->header, 0);
        message_window* number = fight_report_window(&r->task, FIGHT_REPORT_PLACE_EXP_NUMBER);
        message_window* label = fight_report_window(&r->task, FIGHT_REPORT_PLACE_EXP_LABEL);
        number->message_set_visible(number, 0);
        label->message_set_visible(label, 0);
        // The slot moves on before the header has closed; to_step keeps the field, so
        // STEP_NEXT_MEMBER finds the new index.
        task->step = i + 1;
        break;
    }
    case STEP_HEADER_CLOSED:
        if (!stfgtrep_screen_funcs.window_anim_step(&r->header)) return;
        to_step(task, STEP_NEXT_MEMBER);
        return;
    case STEP_MONEY: money_step(r); return;
    case STEP_ITEM: item_step(r); return;
    case STEP_DIALOG:
        if (!dialog_finished(r)) return;
        to_step(task, i == 1 ? STEP_FADE : STEP_ITEM);
        return;
    case STEP_FADE: {
        task_object* fade = fade_new(r->layer_key);
        // Kept in a place so that STEP_LEAVE can check it; the bottom frame and the panels close
        // while the fade runs.
        task_places(task)[FIGHT_REPORT_PLACE_FADE] = fade;
        ((fade_task_record*)fade)->ot_entry = r->base_slot - 1;
        fade_start(fade, 0, FADE_FRAMES);
        stfgtrep_screen_funcs.window_anim_start(&r->bottom, 0);
        message_window* dialog = fight_report_window(&r->task, FIGHT_REPORT_PLACE_DIALOG);
        dialog->message_set_visible(dialog, 0);
        break;
    }
    case STEP_CLOSE_PANELS:
        if (!stfgtrep_screen_funcs.window_anim_step(&r->bottom)) return;
        panels_to(r, FIGHT_REPORT_MEMBER_CLOSE);
        break;
    case STEP_PANELS_CLOSED:
        if (!panels_at(r, FIGHT_REPORT_MEMBER_CLOSED)) return;
        break;
    case STEP_LEAVE: {
        task_object* fade = task_places(task)[FIGHT_REPORT_PLACE_FADE];
        // Leaving needs both the closed panels, awaited one step earlier, and the finished fade; a
        // missing fade does not hold the report up.
        if (!fade || fade->state == FADE_DONE) task->set_state(task, STATE_LEAVE);
        return;
    }
    default: break;
    }
    to_step(task, task->substate + 1);
}

void fight_report_draw(fight_report_record* r) {
    const uint8_t* sheet = cdload_module.cdload_get_entry(FIGHT_REPORT_SHEET_FILE << 16);
    const int32_t slot = r->base_slot;
    if (r->continue_cursor) {
        const int32_t now = gfx_module.gfx_clock();
        // The palette changes only when more than 4 clock units have passed, at the earliest on
        // the fifth, and runs through 0 to 4.
        if (now - r->cursor_stamp > CURSOR_CLOCK) {
            r->cursor_stamp = now;
            r->cursor_palette = (r->cursor_palette + 1) % CURSOR_PALETTES;
        }
        fight_report_draw_sheet(r->layer_key, cdload_module.cdload_get_entry(FIGHT_REPORT_CURSOR_FILE << 16), CURSOR_X,
                                CURSOR_Y, FRAME_CURSOR, 291, 208, slot - 2, r->cursor_palette, DRAW_SCALE_ONE,
                                DRAW_SCALE_ONE, 0, 0);
    }
    fight_report_draw_sheet(r->layer_key, sheet, FIGHT_REPORT_SHEET_X, FIGHT_REPORT_SHEET_Y, FRAME_BACKGROUND,
                            r->background, r->background, slot, 0, DRAW_SCALE_ONE, DRAW_SCALE_ONE, 0, 0);
    r->half_rate ^= 1;
    // half_rate flips on each call, so the background moves one pixel right and down on every
    // second call. It returns to 0 on reaching 96, a full cycle of 192 calls.
    if (r->half_rate == 0 && ++r->background >= BACKGROUND_PERIOD) r->background = 0;
    // The animation value is used directly as a scale: the header stretches across its width and
    // the bottom frame in its height. At 0 they are closed and not drawn.
    if (r->header.value != 0)
        fight_report_draw_sheet(r->layer_key, sheet, FIGHT_REPORT_SHEET_X, FIGHT_REPORT_SHEET_Y, FRAME_HEADER, 0, 15,
                                slot - 1, 0, r->header.value, DRAW_SCALE_ONE, 0, 24);
    if (r->bottom.value != 0)
        fight_report_draw_sheet(r->layer_key, sheet, FIGHT_REPORT_SHEET_X, FIGHT_REPORT_SHEET_Y, FRAME_BOTTOM, 11, 188,
                                slot - 1, 0, DRAW_SCALE_ONE, r->bottom.value, 160, 206);
}
