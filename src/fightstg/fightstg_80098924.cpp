// The battle captions: the two message windows that tell an event, composed by caption kind
// from the battle message file and the name files, opened one after the other, held until
// CIRCLE (or let go at once while the skip-dialogues mod is on), and the caption's frame and
// prompt arrow. Not the events themselves: their handlers choose the kind and the words.
#include <cstdint>

#include "port/game/patches.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

// Tells an event in up to two windows a page and chains pages. battle_caption_show creates the
// task, hands it to the caller's place and calls start, which opens the windows, has compose fill
// them by kind and leaves them hidden. The task then reveals one window after another, shows the
// arrow and waits for the confirm button. go_on then reads the next kind from the pages array,
// where compose may have queued one with its arguments behind it, and a zero word ends the task.
enum : int32_t {
    UPPER = 0,
    LOWER = 1,
    WINDOW_X = 20,
    UPPER_Y = 194,
    LOWER_Y = 208,
    GLYPH_SET = 1,
    PROMPT_SPRITE = 10,
    PROMPT_X = 291,
    PROMPT_Y = 208,
    PROMPT_FRAMES = 5,
    PROMPT_FRAME_TIME = 3,
    FRAME_SPRITE = 49,
    FRAME_X = 11,
    FRAME_Y = 188,
    PARAMETER = 1,  // the text parameter a name or number fills
};

// Entries of the battle message file.
enum : int32_t {
    TEXT_NAMED = 22,
    TEXT_NAMES = 21, // + the number of names
    TEXT_NOBODY = 47,
    TEXT_USES = 9,
    TEXT_DAMAGE = 11,
    TEXT_TECHNIQUE = 10,
    TEXT_KIND6 = 37,
    TEXT_NUMBER = 34,
    TEXT_FIRST_PAGE = 39,
    TEXT_FORM = 55,
    TEXT_ARRIVES_HEAD = 78,
    TEXT_ARRIVES = 79,
    TEXT_STATUS_DAMAGE = 85,
    TEXT_PRODUCT = 35,
    TEXT_ITEM_HEAD = 38,
    TEXT_NUMBER_FLAGGED = 143,
    TEXT_STAT = 73,
    TEXT_LEARNT_HEAD = 140,
};

// Kind 9's conditions and the text that each one shows below the names.
enum : int32_t { CONDITION_STATUS_LAST = 3, CONDITION_ANY_STATUS = 4, CONDITION_DOWN = 5, CONDITION_PRESENT = 6,
                 CONDITION_ALIVE_LAST = 9 };
// Index 0 serves conditions outside 1 to 9, whose text takes a number. The others are plain:
// condition 5, fighters that are down, shows entry 45.
const int16_t condition_texts[CONDITION_ALIVE_LAST + 1] = {TEXT_NUMBER, 40, 41, 42, 44, 45, 46, 48, 49, 50};

// go_on passes this to start for a follow-up page, so compose can read args without a null check.
// Follow-up kinds take their real arguments from pages instead.
const int32_t no_args[BATTLE_CAPTION_ARGS] = {};

// Reads the caption's place array without a check, so battle_caption_start must have filled both
// places first.
message_window* window_of(battle_caption* c, int32_t n) { return (message_window*)((task_object**)c->task.work)[n]; }

const uint8_t* text_file(int32_t base) { return cdload_module.cdload_load_file(base + records_language); }

void set_text(message_window* w, int32_t entry) { w->message_set_entry(w, text_file(BATTLE_CAPTION_MESSAGES), entry); }

void set_name(message_window* w, int32_t base, int32_t entry) {
    w->message_set_record_entry(w, text_file(base), entry, PARAMETER);
}

void set_number(message_window* w, int32_t n, int32_t value) { w->message_set_number(w, n, value); }

// The name of a side's fighter as text parameter n of a window.
void write_name(message_window* w, int32_t side, int32_t index, int32_t n) {
    // Party fighters carry their own name in their record, which is passed directly with entry -1.
    // Enemies are named from the species names file. When no record is found for a party member,
    // the parameter is left as it was.
    if (side == BATTLE_SIDE_PARTY) {
        const vexling_record* v =
            gamestate_data.funcs.gamestate_creature(gamestate_data.funcs.gamestate_party_member(index));
        if (v) w->message_set_record_entry(w, (const uint8_t*)v->name, -1, n);
        return;
    }
    int16_t name = battle_enemy_name(battle_slot(side, index)->species);
    w->message_set_record_entry(w, text_file(BATTLE_CAPTION_SPECIES_NAMES), name, n);
}

// The upper window's heading with the fighter's name.
void heading(battle_caption* c, int32_t side, int32_t index) {
    set_text(window_of(c, UPPER), TEXT_NAMED);
    battle_caption_name(c, side, index);
}

void heading_current(battle_caption* c, int32_t side) { heading(c, side, battle_current(side)); }

// A follow-up word; past the array reads as 0, which ends the caption.
int32_t page_word(const battle_caption* c, int32_t n) {
    return n >= 0 && n < BATTLE_CAPTION_PAGES ? c->pages[n] : 0;
}

// Conditions 1 to 3 test one status bit each: condition 2 shifts by 1 and so tests bit 1. Apart
// from 5 and 6, each condition demands hp above zero, and a number outside 1 to 9 falls through to
// the last line, which picks living fighters below their maximum hp.
bool condition_met(const fighter_slot& f, int32_t condition) {
    if (condition >= 1 && condition <= CONDITION_STATUS_LAST) return f.hp != 0 && (f.status >> (condition - 1) & 1);
    if (condition == CONDITION_ANY_STATUS) return f.hp != 0 && f.status != 0;
    if (condition == CONDITION_DOWN) return f.hp == 0;
    if (condition == CONDITION_PRESENT) return true;
    if (condition > CONDITION_PRESENT && condition <= CONDITION_ALIVE_LAST) return f.hp != 0;
    return f.hp != 0 && f.hp < f.max_hp;
}

// Writes the texts of one page and sets how many windows it opens. Most kinds put the fighter's
// name in the upper window and the event in the lower. Kinds 10 and 20 also queue a second page,
// and kinds 11 and 21 are those second pages.
void compose(battle_caption* c, int32_t kind, const int32_t* args) {
    message_window* upper = window_of(c, UPPER);
    message_window* lower = window_of(c, LOWER);
    // Position of the current kind in pages. Kinds 11 and 21 find their arguments in the words
    // right after it.
    int32_t i = c->page_index;
    c->window_count = 2;
    switch (kind) {
    case 1:
        set_text(upper, args[0]);
        // With one window, caption_step goes to the prompt without revealing the lower one.
        c->window_count = 1;
        break;
    case 2:
        heading_current(c, args[1]);
        set_text(lower, args[0]);
        break;
    case 3:
        heading_current(c, args[0]);
        set_text(lower, TEXT_USES);
        set_name(lower, BATTLE_CAPTION_TECHNIQUE_NAMES, args[1]);
        break;
    case 4:
        heading_current(c, args[0]);
        set_text(lower, TEXT_DAMAGE);
        set_number(lower, 1, args[1]);
        break;
    case 5:
        heading_current(c, args[0]);
        set_text(lower, TEXT_TECHNIQUE);
        set_name(lower, BATTLE_CAPTION_TECHNIQUE_NAMES, args[1]);
        break;
    case 6:
        heading_current(c, args[0]);
        set_text(lower, TEXT_KIND6);
        break;
    case 7:
        heading(c, args[1], args[2]);
        set_text(lower, args[0]);
        break;
    case 8:
        heading_current(c, args[0]);
        set_text(lower, TEXT_NUMBER);
        set_number(lower, 1, args[1]);
        break;
    case 9:
        battle_caption_select(c, args[0], args[1]);
        battle_caption_list(c, args[0], args[1], args[2]);
        break;
    case 10:
        heading(c, args[0], args[1]);
        set_text(lower, TEXT_FIRST_PAGE);
        // Queues kind 11 behind this page and copies the whole args array after it. The caller
        // must therefore supply BATTLE_CAPTION_ARGS readable words even though this page itself
        // uses two.
        c->pages[1] = 11;
        for (int32_t k = 0; k < BATTLE_CAPTION_ARGS; k++) c->pages[2 + k] = args[k];
        break;
    case 11:
        heading(c, page_word(c, i + 1), page_word(c, i + 2));
        set_text(lower, TEXT_NUMBER);
        set_number(lower, 1, page_word(c, i + 3));
        // Skips the three arguments so that go_on's increment lands on the next kind. Queued by
        // kind 10, this page sits at 1 with arguments in 2 to 4; the index becomes 4 and go_on
        // reads word 5.
        c->page_index += 3;
        break;
    case 12:
        heading_current(c, args[0]);
        set_text(lower, TEXT_FORM);
        set_name(lower, BATTLE_CAPTION_SPECIES_NAMES, args[1]);
        break;
    case 13:
        set_text(upper, TEXT_ARRIVES_HEAD);
        set_text(lower, TEXT_ARRIVES);
        set_name(lower, BATTLE_CAPTION_SPECIES_NAMES, args[0]);
        break;
    case 14:
        heading_current(c, args[0]);
        set_text(lower, TEXT_USES);
        set_name(lower, BATTLE_CAPTION_ITEM_NAMES, args[1]);
        break;
    case 15:
        heading(c, args[0], args[1]);
        set_text(lower, TEXT_STATUS_DAMAGE);
        set_number(lower, 1, args[2]);
        break;
    case 16:
        heading_current(c, args[0]);
        set_text(lower, TEXT_PRODUCT);
        set_number(lower, 1, args[1]);
        set_number(lower, 2, args[2]);
        // The third number is worked out here from the other two: arguments 3 and 20 are shown
        // with 60.
        set_number(lower, 3, args[1] * args[2]);
        break;
    case 17:
        set_text(upper, TEXT_ITEM_HEAD);
        set_text(lower, TEXT_USES);
        set_name(lower, BATTLE_CAPTION_ITEM_NAMES, args[0]);
        break;
    case 18:
        heading_current(c, args[0]);
        set_text(lower, args[2] ? TEXT_NUMBER_FLAGGED : TEXT_NUMBER);
        set_number(lower, 1, args[1]);
        break;
    case 19:
        heading_current(c, args[0]);
        // The argument is an offset into consecutive entries, so 2 selects entry 75.
        set_text(lower, TEXT_STAT + args[1]);
        break;
    case 20:
        // The first page is a plain kind 4. The queued kind 21 then shows the same number under
        // the current fighter of the opposite side.
        compose(c, 4, args);
        c->pages[1] = 21;
        c->pages[2] = args[0] == BATTLE_SIDE_PARTY ? BATTLE_SIDE_ENEMY : BATTLE_SIDE_PARTY;
        c->pages[3] = args[1];
        break;
    case 21:
        heading_current(c, page_word(c, i + 1));
        set_text(lower, TEXT_NUMBER);
        set_number(lower, 1, page_word(c, i + 2));
        // Skips two arguments: from position 1 the index becomes 3, and go_on looks for the next
        // kind at 4.
        c->page_index += 2;
        break;
    case 22:
        set_text(upper, TEXT_LEARNT_HEAD);
        set_text(lower, TEXT_USES);
        set_name(lower, BATTLE_CAPTION_TECHNIQUE_NAMES, args[0]);
        break;
    default: break;
    }
}

// The page is finished: the next one starts, or the caption ends.
void go_on(battle_caption* c) {
    // Steps past the finished kind. Kinds with queued arguments have already moved the index over
    // them, so this lands on a kind or on the closing zero.
    c->page_index++;
    int32_t kind = page_word(c, c->page_index);
    c->prompt_shown = 0;
    if (kind) {
        c->start(c, kind, no_args);
        // start has already set started and reset window_index, so the next step begins revealing
        // the new page from its upper window.
        c->task.set_substate(&c->task, CAPTION_WAIT_START);
    } else {
        c->task.set_state(&c->task, TASK_STATE_END);
    }
}

bool confirm_pressed() { return pad_state.pad_pressed(0) & BATTLE_CAPTION_CONFIRM; }

// Runs one substate a call: wait for start, show a window, let the delay pass, then repeat for the
// next window or go to the prompt. CAPTION_TIMED stands apart and is entered through show_timed.
void caption_step(battle_caption* c) {
    task_object* task = &c->task;
    switch (task->substate) {
    case CAPTION_WAIT_START:
        if (c->started) task->set_substate(task, CAPTION_OPEN);
        break;
    case CAPTION_OPEN: {
        c->open_time = gfx_module.gfx_clock();
        c->open_delay = BATTLE_CAPTION_OPEN_DELAY;
        message_window* w = window_of(c, c->window_index);
        w->message_set_visible(w, 1);
        task->set_substate(task, CAPTION_OPENING);
        break;
    }
    case CAPTION_OPENING:
        // Leaves only when the clock has moved by more than open_delay. The delay also follows the
        // last window, so the prompt does not appear together with it.
        if (gfx_module.gfx_clock() - c->open_time <= c->open_delay) break;
        c->window_index++;
        if (c->window_index < c->window_count) {
            task->set_substate(task, CAPTION_OPEN);
        } else {
            task->set_substate(task, CAPTION_PROMPT);
            c->prompt_shown = 1;
        }
        break;
    case CAPTION_PROMPT:
        // The skip-dialogues mod is read each time: it can be switched while a caption waits.
        if (patches.skip_dialogues_on) {
            go_on(c);
        } else if (confirm_pressed()) {
            sound_module.sound_play(BATTLE_CAPTION_SOUND);
            go_on(c);
        }
        break;
    case CAPTION_TIMED:
        // A timed caption ends by itself or on the button, whichever comes first. It plays no
        // sound and goes to the end state directly, so queued pages are not told.
        if (gfx_module.gfx_clock() - task->step > BATTLE_CAPTION_TIMED || confirm_pressed())
            task->set_state(task, TASK_STATE_END);
        break;
    default: break;
    }
}

// State 0 moves to 1 and runs it in the same frame; the ending states do nothing.
bool running(task_object* task) {
    if (task->state == TASK_STATE_START) task->next_state(task);
    return task->state == 1;
}

} // namespace

// The arrow's animation frames are palette rows 0 to 4 of one sprite. The counters belong to the
// caller, so each user keeps its own animation, and the frame moves by one at most per call
// however long the gap. The caller must have bound its sprite and layer already.
void battle_caption_prompt(int32_t* frame, int32_t* time) {
    if (gfx_module.gfx_clock() - *time > PROMPT_FRAME_TIME) {
        *frame = (*frame + 1) % PROMPT_FRAMES;
        *time = gfx_module.gfx_clock();
    }
    sprite_set_palette_row(*frame);
    sprite_draw(battle_shared_sprites(), PROMPT_SPRITE, PROMPT_X, PROMPT_Y);
    // Puts the row back so that later sprites are not drawn with the arrow's colours.
    sprite_set_palette_row(0);
}

// Binds the sprite and layer first, because both the arrow and the frame are drawn through
// whatever is bound.
void battle_caption_draw(battle_caption* c) {
    sprite_make_current(&c->sprite);
    sprite_bind_layer(BATTLE_CAPTION_LAYER, 0);
    if (c->prompt_shown) battle_caption_prompt(&c->prompt_frame, &c->prompt_time);
    sprite_set_palette_row(0);
    sprite_draw(battle_interface_sprites(), FRAME_SPRITE, FRAME_X, FRAME_Y);
}

// Runs the same steps as battle_caption_task without drawing the frame or the arrow. The windows
// still open in turn and the caption still waits at the prompt.
void battle_caption_task2(task_object* task, void*) {
    if (running(task)) caption_step((battle_caption*)task);
}

void battle_caption_task(task_object* task, void*) {
    if (!running(task)) return;
    auto* c = (battle_caption*)task;
    // Drawn before the step, so an arrow switched on by this step appears at the next call.
    battle_caption_draw(c);
    caption_step(c);
}

void battle_caption_name(battle_caption* c, int32_t side, int32_t index) {
    write_name(window_of(c, UPPER), side, index, PARAMETER);
}

// Collects the slot indices of the matching fighters in slot order, starting from an empty list.
// Slots with species 0 are empty and skipped.
void battle_caption_select(battle_caption* c, int32_t side, int32_t condition) {
    c->name_count = 0;
    for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++) {
        const fighter_slot& f = *battle_slot(side, k);
        if (f.species != 0 && condition_met(f, condition)) c->names[c->name_count++] = k;
    }
}

// Shows the result of battle_caption_select, which must have run first for the same side, since
// names and name_count are taken as they stand. The number is used only for conditions outside 1
// to 9.
void battle_caption_list(battle_caption* c, int32_t side, int32_t condition, int32_t number) {
    message_window* upper = window_of(c, UPPER);
    message_window* lower = window_of(c, LOWER);
    if (c->name_count == 0) {
        set_text(upper, TEXT_NOBODY);
        c->window_count = 1;
        return;
    }
    // Each count of names has its own entry: one name uses 22, the plain heading, and three use
    // 24. The names then fill parameters 1 upwards.
    set_text(upper, TEXT_NAMES + c->name_count);
    for (int32_t k = 0; k < c->name_count; k++) write_name(upper, side, c->names[k], PARAMETER + k);
    bool known = condition >= 1 && condition <= CONDITION_ALIVE_LAST;
    set_text(lower, condition_texts[known ? condition : 0]);
    if (!known) set_number(lower, 1, number);
}

// Called for the first page and again by go_on for each later one. The windows are opened once and
// reused, and they must exist before compose writes into them. A kind outside 1 to
// BATTLE_CAPTION_KINDS composes nothing and leaves the previous texts and window count.
void battle_caption_start(battle_caption* c, int32_t kind, const int32_t* args) {
    task_object** places = (task_object**)c->task.work;
    if (!places[UPPER]) places[UPPER] = &message_open(BATTLE_CAPTION_LAYER, GLYPH_SET, WINDOW_X, UPPER_Y)->task;
    if (!places[LOWER]) places[LOWER] = &message_open(BATTLE_CAPTION_LAYER, GLYPH_SET, WINDOW_X, LOWER_Y)->task;
    c->started = 1;
    c->window_index = 0;
    if (kind >= 1 && kind <= BATTLE_CAPTION_KINDS) compose(c, kind, args);
    // Both are hidden after composing, so a reused window disappears until its turn in
    // CAPTION_OPEN.
    for (int32_t n = UPPER; n <= LOWER; n++) {
        message_window* w = window_of(c, n);
        w->message_set_visible(w, 0);
    }
}

// Switches a caption from waiting for the player to ending by the clock. The task's step field
// holds the starting time that CAPTION_TIMED compares against.
void battle_caption_show_timed(battle_caption* c) {
    c->task.set_substate(&c->task, CAPTION_TIMED);
    c->prompt_shown = 0;
    c->task.step = gfx_module.gfx_clock();
}

battle_caption* battle_caption_new() {
    auto* c = (battle_caption*)task_create(battle_caption_task, (int32_t)sizeof(battle_caption),
                                           BATTLE_CAPTION_PLACES * (int32_t)TASK_PLACE_SIZE);
    // go_on opens later pages through this pointer, so it must be set before the task first runs.
    c->start = battle_caption_start;
    c->show_timed = battle_caption_show_timed;
    sprite_init(&c->sprite);
    return c;
}

// The place receives the task before start runs, so the caller can follow or end the caption from
// there. args must be readable for the kind given.
void battle_caption_show(task_object** place, int32_t kind, const int32_t* args) {
    battle_caption* c = battle_caption_new();
    *place = &c->task;
    c->start(c, kind, args);
}
