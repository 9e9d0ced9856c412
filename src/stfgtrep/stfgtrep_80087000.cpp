// The battle report's member panels: their windows, their steps through the growth rules with a
// dialog for each change, the experience roll and the drawing of the panel, its portrait and
// its flashes.
#include "src/stfgtrep/stfgtrep_80087000.h"

#include <algorithm>
#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/stfgtrep/stfgtrep_80082F6C.h"

namespace {

enum : int32_t {
    // Place numbers are offsets into the task's place array. The skill pairs run from 5 to 10: for
    // k = 2 the name is in place 9 and its level in place 10.
    PLACE_NAME = 0,
    PLACE_LEVEL = 1,
    PLACE_LEVEL_LABEL = 2,
    PLACE_EXPERIENCE = 3,
    PLACE_EXPERIENCE_LABEL = 4,
    PLACE_SKILLS = 5, // + 2k the name, + 2k + 1 the level
    PLACE_DIALOG = FIGHT_REPORT_MEMBER_PLACE_DIALOG,
    // Counts places 0 to 10 only. The dialog in place 11 lies outside it, so hiding the panel's
    // windows leaves the dialog's visibility alone.
    PANEL_WINDOWS = 11,
    ROW_HEIGHT = 50,
    ANIM_FRAMES = 10,
    // Ids up to 3 get no name or level in the panel, no arrow and no skill experience; 4 is the
    // lowest id that counts.
    SKILL_SHOWN_ABOVE = 3,
    // The report file's entries.
    ENTRY_EXP_LABEL = 1,
    ENTRY_LEVEL_LABEL = 3,
    ENTRY_SKILL_UP = 4,
    ENTRY_TECHNIQUE = 5,
    ENTRY_MARK = 6,
    ENTRY_LEVEL_UP = 7,
    ENTRY_NEW_SKILL = 8,
    ENTRY_MANY_SKILLS = 9,
    // The dialogs' kinds, kept in the step field while one shows.
    DIALOG_SKILL_UP = 0,
    DIALOG_TECHNIQUE = 1,
    DIALOG_MARK = 2,
    DIALOG_LEVEL_UP = 3,
    DIALOG_NEW_SKILL = 4,
    DIALOG_MANY_SKILLS = 5,
    SOUND_SKILL_UP = 0x4000C,
    SOUND_LEVEL_UP = 0x4000B,
    // Pictures of the report's sheet.
    FRAME_LEVEL_FLASH = 34,
    FRAME_SKILL_FLASH = 35,
    FRAME_HIGHLIGHT = 36,
    FRAME_ARROW = 37,
    FRAME_PANEL = 31,
    FRAME_SKILL_ROW = 32,
    // The count doubles as the palette number of the flash, so it stays at 10 once reached. A
    // flash below 10 holds growth back in substate 50.
    FLASH_MOST = 10,
    FLASH_CLOCK = 2,
    HIGHLIGHT_CLOCK = 4,
    PORTRAIT_CLOCK = 12,
    PORTRAIT_FRAMES = 7,
    GLYPHS_TEXT = 1,
    GLYPHS_NUMBERS = 3,
    DIALOG_LINES = 2,
};

// The walking portrait's frames by creature index; -1 ends a row.
const int8_t portrait_frames[8][PORTRAIT_FRAMES] = {
    {7, 8, 9, 10, 9, 8, -1},       {14, 15, 16, 15, -1, -1, -1}, {11, 12, 13, 12, -1, -1, -1},
    {3, 4, 5, 6, 5, 4, -1},        {25, 26, 27, 28, 27, 26, -1}, {0, 1, 2, 1, -1, -1, -1},
    {17, 18, 19, 20, 19, 18, -1},  {21, 22, 23, 24, 23, 22, -1},
};

// The cast relies on the task object being the first member of the report record.
fight_report_record* report_of(fight_report_member_record* p) { return (fight_report_record*)p->report; }
int32_t creature_of(fight_report_member_record* p) { return gamestate_data.funcs.gamestate_party_member(p->party_slot); }
// Top of the panel's row: party slot 2 starts at 100, so its name window lies at y 140.
int32_t top_of(fight_report_member_record* p) { return ROW_HEIGHT * p->party_slot; }

// Fills places 0 to 11, which the other methods look up by number, so it must run before any of
// them touches a window. Panel windows move down with the party slot, and skill rows are 15 apart:
// slot 1 puts its third skill name at 50 + 40 + 30 = 120.
void open_windows(fight_report_member_record* p) {
    const int32_t y0 = top_of(p);
    task_object** places = task_places(&p->task);
    auto open = [&](int32_t n, int32_t set, int32_t x, int32_t y) {
        places[n] = &message_open(p->layer_key, set, x, y)->task;
    };
    open(PLACE_NAME, GLYPHS_TEXT, 61, y0 + 40);
    open(PLACE_LEVEL_LABEL, GLYPHS_NUMBERS, 62, y0 + 56);
    open(PLACE_LEVEL, GLYPHS_NUMBERS, 91, y0 + 56);
    open(PLACE_EXPERIENCE, GLYPHS_NUMBERS, 103, y0 + 69);
    open(PLACE_EXPERIENCE_LABEL, GLYPHS_NUMBERS, 106, y0 + 69);
    for (int32_t k = 0; k < 3; k++) {
        open(PLACE_SKILLS + 2 * k, GLYPHS_TEXT, 141, y0 + 40 + 15 * k);
        open(PLACE_SKILLS + 2 * k + 1, GLYPHS_NUMBERS, 276, y0 + 44 + 15 * k);
    }
    // The position doesn't depend on the party slot: every panel's dialog opens at the same spot.
    open(PLACE_DIALOG, GLYPHS_TEXT, 20, 194);
    message_window* dialog = fight_report_window(&p->task, PLACE_DIALOG);
    dialog->message_set_lines(dialog, DIALOG_LINES);
}

// Writes the rolling value in shown, not the creature's stored experience, so a refresh in the
// middle of the roll doesn't jump to the final number. Visibility is left to the caller.
void show_experience(fight_report_member_record* p) {
    message_window* w = fight_report_window(&p->task, PLACE_EXPERIENCE);
    w->message_set_number(w, 0, p->shown);
    w->message_set_align(w, 1);
}

// Stops the panel's previous sound before starting the next one. The stop takes both the id and
// the voice, so both are kept; a negative voice means there is nothing to stop.
void play(fight_report_member_record* p, int32_t id) {
    if (p->last_voice >= 0) sound_module.sound_stop((uint32_t)p->last_sound, p->last_voice);
    p->last_sound = id;
    p->last_voice = (int16_t)sound_module.sound_play((uint32_t)id);
}

// Shows the report file's entry in the panel's dialog and goes to wait for it.
message_window* dialog(fight_report_member_record* p, int32_t entry, int32_t substate, int32_t kind) {
    message_window* d = fight_report_window(&p->task, PLACE_DIALOG);
    d->message_set_entry(d, fight_report_texts(), entry);
    d->message_set_speed(d, 6);
    p->task.substate = substate;
    p->task.step = kind;
    return d;
}

void reveal(message_window* d) { d->message_set_visible(d, 1); }

// The species-name file's entry of a skill's name, or -1.
int32_t skill_name_entry(int32_t skill) {
    // The record is looked up only for ids above 2; a smaller id or a missing record gives -1.
    const uint8_t* sp = skill > 2 ? records_get_vexling_func(skill) : nullptr;
    return sp ? sp[SPECIES_NAME_TEXT] : -1;
}

// Gives experience to the current set skill if the creature fought in it. The result of the
// experience call goes straight into the flash's active field, which substate 21 reads to choose
// between the dialog and the next skill, and which the drawing uses to start the flash.
void skill_step(fight_report_member_record* p, int32_t creature) {
    const int32_t k = p->current_skill;
    const int32_t id = p->skills[k];
    if (fight_report_fought_in(p->party_slot, k) && id > SKILL_SHOWN_ABOVE) {
        const int32_t base = fight_report_reward_at(fight_report_results_i16(RESULTS_REWARD)).skill_base;
        const int32_t x = stfgtrep_screen_funcs.fight_report_skill_gain(creature, id, base, report_of(p)->skills_used);
        p->skill_flashes[k].active = stfgtrep_screen_funcs.fight_report_skill_experience(creature, id, x);
    }
    p->task.substate = 21;
}

// Runs each frame while a dialog is up. Before the end of the text it only passes input on; at the
// end it hides the window and the continue cursor, then picks the next substate from the kind in
// step. Techniques, marks and new skills go back to the substate that raised them, so the same
// check runs again until it finds nothing more.
void dialog_done(fight_report_member_record* p) {
    message_window* d = fight_report_window(&p->task, PLACE_DIALOG);
    if (!d->message_end_reached(d)) {
        fight_report_dialog(report_of(p), d);
        return;
    }
    d->message_set_visible(d, 0);
    report_of(p)->continue_cursor = 0;
    switch (p->task.step) {
    case DIALOG_SKILL_UP:
    case DIALOG_TECHNIQUE: p->task.substate = 22; break;
    case DIALOG_MARK: p->task.substate = 23; break;
    case DIALOG_LEVEL_UP:
    case DIALOG_NEW_SKILL: p->task.substate = 41; break;
    default: p->task.substate = 50; break;
    }
    // Zero is also the value of DIALOG_SKILL_UP, so step names a dialog only while the substate is
    // 25 or 45.
    p->task.step = 0;
}

// True while an active flash has yet to reach 10. The counts advance in the drawing, so waiting on
// this needs fight_report_member_draw to keep running.
bool flashing(const fight_report_member_record* p) {
    if (p->level_up.active && p->level_up.count <= 9) return true;
    for (const fight_report_flash& f : p->skill_flashes)
        if (f.active && f.count <= 9) return true;
    return false;
}

// One step of growth per call. Each of the three skills goes 20 (experience), 21 (level dialog),
// 22 (techniques), 23 (marks) and 24 (next skill), but 21 skips to 24 when the skill has no flash.
// Then come 40 (creature experience), 41 (new skills), 42 (many-skills notice) and 50 (wait for
// flashes). Dialogs wait in 25 for skills and in 45 for the rest.
void grow_step(fight_report_member_record* p) {
    const int32_t creature = creature_of(p);
    task_object* task = &p->task;
    switch (task->substate) {
    case 20: skill_step(p, creature); return;
    case 21:
        if (!p->skill_flashes[p->current_skill].active) {
            task->substate = 24;
            return;
        }
        play(p, SOUND_SKILL_UP);
        reveal(dialog(p, ENTRY_SKILL_UP, 25, DIALOG_SKILL_UP));
        fight_report_member_show(p, 1);
        return;
    case 22:
    case 23: {
        const int32_t id = p->skills[p->current_skill];
        const bool techniques = task->substate == 22;
        const int32_t t = techniques ? stfgtrep_screen_funcs.fight_report_skill_techniques(creature, id)
                                     : stfgtrep_screen_funcs.fight_report_skill_marks(creature, id);
        // Zero means nothing was gained: techniques hand over to marks, and marks to the next
        // skill. Otherwise t is the entry of the name put into the dialog.
        if (t == 0) {
            task->substate = techniques ? 23 : 24;
            return;
        }
        message_window* d = dialog(p, techniques ? ENTRY_TECHNIQUE : ENTRY_MARK, 25,
                                   techniques ? DIALOG_TECHNIQUE : DIALOG_MARK);
        d->message_set_record_entry(d, fight_report_file(FIGHT_REPORT_TECHNIQUE_NAME_FILE), t, 1);
        reveal(d);
        return;
    }
    case 24:
        if (++p->current_skill > 2) {
            // With -1 the arrow beside the skill rows is no longer drawn.
            p->current_skill = -1;
            task->substate = 40;
        } else {
            task->substate = 20;
        }
        return;
    case 25:
    case 45: dialog_done(p); return;
    case 40: {
        // Adds the whole gain at once; the number on screen catches up separately through the
        // roll. Zero means no level-up, so only the panel is refreshed before the new-skill check.
        if (!stfgtrep_screen_funcs.fight_report_add_experience(creature, p->gain)) {
            fight_report_member_show(p, 1);
            task->substate = 41;
            return;
        }
        // Applies only when the patch is switched on, and only to a creature that has just
        // levelled up.
        if (patches.level_up_recover_active) patch_level_up_recover(creature);
        p->level_up.active = 1;
        play(p, SOUND_LEVEL_UP);
        message_window* d = dialog(p, ENTRY_LEVEL_UP, 45, DIALOG_LEVEL_UP);
        const vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
        if (v) {
            message_set_creature_name(d, v, 1);
            // Read after the experience was added, so the dialog shows the level reached.
            d->message_set_number(d, 2, v->stats[0]);
        }
        reveal(d);
        fight_report_member_show(p, 1);
        return;
    }
    case 41: {
        const int32_t f = stfgtrep_screen_funcs.fight_report_new_skill(creature);
        if (f == 0) {
            task->substate = p->new_skill ? 42 : 50;
            return;
        }
        message_window* d = dialog(p, ENTRY_NEW_SKILL, 45, DIALOG_NEW_SKILL);
        d->message_set_record_entry(d, fight_report_file(FIGHT_REPORT_SPECIES_NAME_FILE), skill_name_entry(f), 1);
        reveal(d);
        // Refreshes the panel after the new-skill call, since showing it reads the set skills
        // again.
        fight_report_member_show(p, 1);
        // Remembered so that the many-skills notice is considered only when this growth brought a
        // new skill.
        p->new_skill = 1;
        return;
    }
    case 42: {
        // Zero-filled, because the count below stops at the first zero or at the end of the array.
        // Four or more skills, more than the three rows of the panel, bring up the notice.
        int16_t learned[VEXLING_SKILLS] = {};
        gamestate_data.funcs.gamestate_list_skills(creature, learned);
        int32_t count = 0;
        while (count < (int32_t)VEXLING_SKILLS && learned[count] != 0) count++;
        if (count > 3) reveal(dialog(p, ENTRY_MANY_SKILLS, 45, DIALOG_MANY_SKILLS));
        else task->substate = 50;
        return;
    }
    case 50:
        // Growth may not end before the flashes do: they are drawn only above substate 19, so
        // leaving early would cut them off.
        if (flashing(p)) return;
        p->highlight = 0;
        task->substate = FIGHT_REPORT_MEMBER_SHOWN;
        return;
    default: return;
    }
}

// Draws a frame of the report's sheet in the panel's slot.
void draw_panel_frame(fight_report_member_record* p, int32_t frame, int32_t x, int32_t y, int32_t palette,
                      int32_t scale, int32_t pivot_x, int32_t pivot_y) {
    // Only the horizontal scale varies; the vertical one stays at full size, so frames widen from
    // their pivot without changing height.
    fight_report_draw_sheet(p->layer_key, cdload_module.cdload_get_entry(FIGHT_REPORT_SHEET_FILE << 16),
                            FIGHT_REPORT_SHEET_X, FIGHT_REPORT_SHEET_Y, frame, x, y, p->slot, palette, scale,
                            DRAW_SCALE_ONE, pivot_x, pivot_y);
}

// Counts a flash up to 10, one step when more than two clock units passed.
void count_flash(fight_report_flash& f, int32_t now) {
    // A step needs at least three clock units since the last one, whatever the frame rate.
    if (now - f.stamp <= FLASH_CLOCK) return;
    f.stamp = now;
    if (f.count < FLASH_MOST) f.count++;
}

} // namespace

fight_report_member_record* fight_report_member_new(task_object* report, int32_t party_slot, int32_t gain) {
    auto* p = (fight_report_member_record*)task_create(fight_report_member_task,
                                                       (int32_t)sizeof(fight_report_member_record),
                                                       FIGHT_REPORT_MEMBER_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->report = report;
    p->layer_key = FIGHT_REPORT_LAYER_KEY;
    p->slot = FIGHT_REPORT_MEMBER_SLOT;
    p->party_slot = party_slot;
    p->gain = gain;
    p->last_voice = -1;
    return p;
}

// The bonus uses whole division: a gain of 104 becomes 104 + 20 = 124. Wearing the item in both
// places still adds one fifth. The flag is set even without a bonus, so repeated calls return the
// same amount.
int32_t fight_report_member_gain(fight_report_member_record* p) {
    if (!p->gain_fixed) {
        const int32_t creature = creature_of(p);
        const vexling_record* v = creature >= 0 ? gamestate_data.funcs.gamestate_creature(creature) : nullptr;
        if (v && (v->equipped[4] == FIGHT_REPORT_EXPERIENCE_ITEM || v->equipped[5] == FIGHT_REPORT_EXPERIENCE_ITEM))
            p->gain += p->gain / 5;
        p->gain_fixed = 1;
    }
    return p->gain;
}

void fight_report_member_highlight(fight_report_member_record* p) { p->highlight = 1; }

// State 0 sets the panel up and returns without drawing; state 1 steps first and then draws, so a
// frame shows the state just reached.
void fight_report_member_task(task_object* task, void*) {
    auto* p = (fight_report_member_record*)task;
    if (task->state == 0) {
        task->next_state(task);
        open_windows(p);
        message_window* d = fight_report_window(&p->task, PLACE_DIALOG);
        d->message_set_visible(d, 0);
        p->anim.frames = ANIM_FRAMES;
        const int32_t creature = creature_of(p);
        const vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
        const int32_t experience = v ? v->experience : 0;
        p->shown = experience;
        // A creature already at the limit starts with the roll used up, so its number never spins.
        if (experience > FIGHT_REPORT_EXPERIENCE_MOST - 1) p->rolls = FIGHT_REPORT_ROLLS;
        // Must come before the target, which needs the gain with its bonus included.
        fight_report_member_gain(p);
        // The sum is taken in 64 bits so it can't overflow before it is capped.
        p->target = (int32_t)std::min<int64_t>((int64_t)p->gain + experience, FIGHT_REPORT_EXPERIENCE_MOST);
        gamestate_data.funcs.gamestate_find_skills(creature, p->skills);
        return;
    }
    if (task->state != 1) return;
    fight_report_member_step(p);
    fight_report_member_draw(p);
}

void fight_report_member_show(fight_report_member_record* p, int32_t show) {
    if (!show) {
        for (int32_t n = 0; n < PANEL_WINDOWS; n++) {
            message_window* w = fight_report_window(&p->task, n);
            w->message_set_visible(w, 0);
        }
        return;
    }
    const int32_t creature = creature_of(p);
    const vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    // Without a creature record the windows keep what they had.
    if (!v) return;
    const uint8_t* texts = fight_report_texts();
    message_window* w = fight_report_window(&p->task, PLACE_NAME);
    message_set_creature_name(w, v, 0);
    w->message_set_visible(w, 1);
    w = fight_report_window(&p->task, PLACE_LEVEL);
    w->message_set_number(w, 0, v->stats[0]);
    w->message_set_align(w, 1);
    w->message_set_visible(w, 1);
    w = fight_report_window(&p->task, PLACE_LEVEL_LABEL);
    w->message_set_entry(w, texts, ENTRY_LEVEL_LABEL);
    w->message_set_visible(w, 1);
    w = fight_report_window(&p->task, PLACE_EXPERIENCE);
    w->message_set_spacing(w, 7, 0);
    show_experience(p);
    w->message_set_visible(w, 1);
    w = fight_report_window(&p->task, PLACE_EXPERIENCE_LABEL);
    w->message_set_entry(w, texts, ENTRY_EXP_LABEL);
    w->message_set_visible(w, 1);
    gamestate_data.funcs.gamestate_find_skills(creature, p->skills);
    for (int32_t k = 0; k < 3; k++) {
        message_window* skill_name = fight_report_window(&p->task, PLACE_SKILLS + 2 * k);
        message_window* skill_level = fight_report_window(&p->task, PLACE_SKILLS + 2 * k + 1);
        const int32_t id = p->skills[k];
        const int32_t entry = id > SKILL_SHOWN_ABOVE ? skill_name_entry(id) : -1;
        fight_report_skill_entry e = {};
        // A row is hidden when its id is too low, its name is missing or the creature has no entry
        // for the skill. The level shown comes from the entry this call fills.
        if (entry < 0 || gamestate_data.funcs.gamestate_get_skill(creature, id, (uint8_t*)&e) < 0) {
            skill_name->message_set_visible(skill_name, 0);
            skill_level->message_set_visible(skill_level, 0);
            continue;
        }
        skill_name->message_set_entry(skill_name, fight_report_file(FIGHT_REPORT_SPECIES_NAME_FILE), entry);
        skill_name->message_set_visible(skill_name, 1);
        skill_level->message_set_number(skill_level, 0, e.level);
        skill_level->message_set_align(skill_level, 1);
        skill_level->message_set_visible(skill_level, 1);
    }
}

// Opening runs 1, 2, 5 and closing runs 11, 12, 15. The windows are filled only once the panel has
// finished opening and are hidden as soon as it starts to close, so text never stands on a partly
// open panel.
void fight_report_member_step(fight_report_member_record* p) {
    task_object* task = &p->task;
    switch (task->substate) {
    case FIGHT_REPORT_MEMBER_OPEN:
        stfgtrep_screen_funcs.window_anim_start(&p->anim, 1);
        task->substate = 2;
        return;
    case 2:
        if (!stfgtrep_screen_funcs.window_anim_step(&p->anim)) return;
        fight_report_member_show(p, 1);
        task->substate = FIGHT_REPORT_MEMBER_SHOWN;
        return;
    case FIGHT_REPORT_MEMBER_CLOSE:
        stfgtrep_screen_funcs.window_anim_start(&p->anim, 0);
        fight_report_member_show(p, 0);
        task->substate = 12;
        return;
    case 12:
        if (stfgtrep_screen_funcs.window_anim_step(&p->anim)) task->substate = FIGHT_REPORT_MEMBER_CLOSED;
        return;
    default: break;
    }
    // The resting substates 5 and 15 stop here; growth and the roll run only from 20 up.
    if (task->substate <= 19) return;
    grow_step(p);
    // The roll advances alongside growth, even while a dialog waits. Its sound bypasses play, so
    // it neither stops the level-up sound nor replaces the remembered voice.
    if (fight_report_exp_roll(p)) sound_module.sound_play((uint32_t)FIGHT_REPORT_ROLL_SOUND);
}

// Adds a one for each digit of the target, with ordinary carries. For target 1234, ones is 1111
// and power 10000: 950 becomes 2061, while 9500 gives 10611, above 9999, and wraps to 611. The
// result is only for show and may pass the target.
int32_t fight_report_roll_value(int32_t shown, int32_t target) {
    int32_t ones = 0, power = 1;
    for (int32_t t = target; t > 0; t /= 10) {
        ones = ones * 10 + 1;
        power *= 10;
    }
    const int32_t rolled = shown + ones;
    return rolled > power - 1 ? rolled - power : rolled;
}

int32_t fight_report_exp_roll(fight_report_member_record* p) {
    // Starting from zero, nine calls roll and the tenth sets the exact value. Later calls keep
    // writing the target and return 0, so the sound stays off.
    if (++p->rolls > FIGHT_REPORT_ROLLS - 1) {
        p->shown = p->target;
        show_experience(p);
        return 0;
    }
    p->shown = fight_report_roll_value(p->shown, p->target);
    show_experience(p);
    return 1;
}

void fight_report_member_draw(fight_report_member_record* p) {
    const int32_t y0 = top_of(p);
    const int32_t now = gfx_module.gfx_clock();
    // Flashes and the arrow belong to growth only, though the highlight can show without it.
    const bool growing = p->task.substate > 19;
    if (growing && p->level_up.active) {
        draw_panel_frame(p, FRAME_LEVEL_FLASH, 99, y0 + 43, p->level_up.count, DRAW_SCALE_ONE, 0, 0);
        count_flash(p->level_up, now);
    }
    for (int32_t k = 0; k < 3; k++) {
        fight_report_flash& f = p->skill_flashes[k];
        if (!growing || !f.active) continue;
        draw_panel_frame(p, FRAME_SKILL_FLASH, 239, y0 + 35 + 15 * k, f.count, DRAW_SCALE_ONE, 0, 0);
        count_flash(f, now);
    }
    if (p->highlight) {
        draw_panel_frame(p, FRAME_HIGHLIGHT, 17, y0 + 38, p->highlight_palette, DRAW_SCALE_ONE, 0, 0);
        if (now - p->highlight_stamp > HIGHLIGHT_CLOCK) {
            p->highlight_stamp = now;
            // Cycles through palettes 0 to 3.
            p->highlight_palette = (p->highlight_palette + 1) % 4;
        }
        const int32_t k = p->current_skill;
        if (growing && k >= 0 && p->skills[k] > SKILL_SHOWN_ABOVE)
            draw_panel_frame(p, FRAME_ARROW, 135, y0 + 38 + 15 * k, 0, DRAW_SCALE_ONE, 0, 0);
    }
    const int32_t value = p->anim.value;
    // A fully closed panel draws neither portrait, frame nor skill rows.
    if (value == 0) return;
    // Capped so that a larger animation value can't stretch the panel past full size.
    const int32_t scale = std::min<int32_t>(value, DRAW_SCALE_ONE);
    const int32_t creature = creature_of(p);
    // Only indexes 0 to 7 have a row in the portrait table; others get a panel without a portrait.
    if (creature >= 0 && creature < 8) {
        if (p->portrait_index < 0 || p->portrait_index >= PORTRAIT_FRAMES ||
            portrait_frames[creature][p->portrait_index] < 0)
            p->portrait_index = 0;
        // Pivots on x 17, the panel's left edge, rather than on its own, so the portrait widens
        // together with the panel.
        draw_panel_frame(p, portrait_frames[creature][p->portrait_index], 20, y0 + 40, 0, scale, 17, y0 + 58);
        if (now - p->portrait_stamp > PORTRAIT_CLOCK) {
            p->portrait_stamp = now;
            // The index wraps at the row's first -1: the second row plays 14, 15, 16, 15 and
            // starts over.
            p->portrait_index++;
            if (p->portrait_index >= PORTRAIT_FRAMES || portrait_frames[creature][p->portrait_index] < 0)
                p->portrait_index = 0;
        }
    }
    // The flash stays active after growth, so a panel that levelled up keeps the last palette it
    // reached.
    draw_panel_frame(p, FRAME_PANEL, 17, y0 + 38, p->level_up.active ? p->level_up.count : 0, scale, 17, y0 + 58);
    for (int32_t k = 0; k < 3; k++) {
        const fight_report_flash& f = p->skill_flashes[k];
        draw_panel_frame(p, FRAME_SKILL_ROW, 135, y0 + 38 + 15 * k, f.active ? f.count : 0, scale, 135,
                         y0 + 45 + 15 * k);
    }
}
