// The battle's pick menu of status 11: the shuffled choices, one success test per confirmation,
// and the message of a success with the party fighter's name. Not the status turn itself: the
// dispatcher reports the answer (0 a failed test, 1 a success told).
#include "src/fightstg/fightstg_8009A2DC.h"

#include "runtime/core/game_sections.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

// Runs a menu whose outcome is written to the caller's result. State 0 shuffles this array, then
// creates the cursor and the row windows. State 1 waits for CIRCLE and makes the test: a failure
// writes 0 and ends, while a success closes cursor and rows and waits for their places to empty.
// The message then takes over two of those places, and state 2 reveals its windows before writing
// 1. The confirmed row is an index into this array both when the rows are written and when the
// message is chosen.
GAME_DATA(fightstg) int16_t battle_pick_choices[BATTLE_PICK_CHOICES] = {7, 1, 0, 3, 2, 5, 4, 6};

namespace {

enum : int32_t {
    GLYPH_SET = 1,
    UPPER = 1,
    LOWER = 2,
    WINDOW_X = 20,
    UPPER_Y = 194,
    LOWER_Y = 208,
    FRAME_SPRITE = 49,
    FRAME_X = 11,
    FRAME_Y = 188,
    TEXT_FIRST_CHOICE = 107,
    TEXT_NAMED = 22,
    TEXT_FIRST_RESULT = 115, // + 2 x choice + one random bit
    NAME_PARAMETER = 1,
    WINDOWS = 2,
    CHOOSE = 0,
    WAIT_CLOSED = 1,
    TELL = 2,
};

task_object** places_of(battle_pick* p) { return (task_object**)p->task.work; }

void end_task(task_object* task) {
    if (task) task->set_state(task, TASK_STATE_END);
}

} // namespace

// Row i shows the entry for the choice at position i: a choice of 7 gives 107 + 7 = 114. The first
// six positions are shown and the last two stay out of this use. The shuffle must come first, or
// the rows would not match the order read later.
void battle_pick_open(battle_pick* p) {
    const uint8_t* texts = battle_menu_file(BATTLE_CAPTION_MESSAGES);
    for (int32_t i = 0; i < BATTLE_PICK_ROWS; i++) {
        message_window* w = battle_menu_row_window(i);
        w->message_set_entry(w, texts, TEXT_FIRST_CHOICE + battle_pick_choices[i]);
        places_of(p)[1 + i] = &w->task;
    }
}

// battle_caption_prompt binds nothing itself, so the menu's sprite is bound just before it. The
// frame's helper does its own binding.
void battle_pick_draw(battle_pick* p) {
    if (p->prompt_shown) {
        battle_menu_bind(&p->sprite);
        battle_caption_prompt(&p->prompt_frame, &p->prompt_time);
    }
    battle_menu_sprite(&p->sprite, FRAME_SPRITE, FRAME_X, FRAME_Y);
}

// window_index starts at -1, so the first call skips the delay and shows the upper window at once.
// At 0 and 1 a call returns early until the delay has passed; then the index moves on, showing the
// lower window at 1 and the arrow at 2. From there only CIRCLE gives 1.
int32_t battle_pick_pages(battle_pick* p) {
    if (p->window_index < WINDOWS) {
        if (p->window_index >= 0 && gfx_module.gfx_clock() - p->open_time <= BATTLE_CAPTION_OPEN_DELAY) return 0;
        p->window_index++;
        if (p->window_index < WINDOWS) {
            message_window* w = battle_menu_place(&p->task, UPPER + p->window_index);
            w->message_set_visible(w, 1);
            p->open_time = gfx_module.gfx_clock();
        } else {
            p->prompt_shown = 1;
        }
        return 0;
    }
    if (!(pad_state.pad_pressed(0) & BATTLE_PAD_CIRCLE)) return 0;
    sound_module.sound_play(BATTLE_SOUND_CONFIRM);
    return 1;
}

// Finds the upper window through its place, so battle_pick_message has to store the window before
// calling this. Without a record the name parameter is not written.
void battle_pick_name(battle_pick* p) {
    message_window* w = battle_menu_place(&p->task, UPPER);
    const vexling_record* v =
        gamestate_data.funcs.gamestate_creature(gamestate_data.funcs.gamestate_party_member(battle_current(BATTLE_SIDE_PARTY)));
    if (v) w->message_set_record_entry(w, (const uint8_t*)v->name, -1, NAME_PARAMETER);
}

void battle_pick_message(battle_pick* p) {
    const uint8_t* texts = battle_menu_file(BATTLE_CAPTION_MESSAGES);
    message_window* upper = battle_menu_window(GLYPH_SET, WINDOW_X, UPPER_Y);
    message_window* lower = battle_menu_window(GLYPH_SET, WINDOW_X, LOWER_Y);
    places_of(p)[UPPER] = &upper->task;
    places_of(p)[LOWER] = &lower->task;
    upper->message_set_entry(upper, texts, TEXT_NAMED);
    battle_pick_name(p);
    // Each choice has two neighbouring result texts and the bit picks one. Choice 3 gives 115 + 6
    // = 121, or 122 with the bit set.
    int32_t bit = pad_random.pad_random_next() & 1;
    lower->message_set_entry(lower, texts, TEXT_FIRST_RESULT + 2 * battle_pick_choices[p->choice] + bit);
    upper->message_set_visible(upper, 0);
    lower->message_set_visible(lower, 0);
    // Makes battle_pick_pages open the first window without waiting.
    p->window_index = -1;
}

void battle_pick_task(task_object* task, void*) {
    auto* p = (battle_pick*)task;
    if (task->state == 0) {
        for (int32_t i = 0; i < BATTLE_PICK_CHOICES; i++) {
            // Each position is swapped with a random one of all eight, itself included. Swapping
            // keeps every choice in the array exactly once, so no two rows show the same one.
            int32_t j = pad_random.pad_random_next() % BATTLE_PICK_CHOICES;
            int16_t kept = battle_pick_choices[i];
            battle_pick_choices[i] = battle_pick_choices[j];
            battle_pick_choices[j] = kept;
        }
        places_of(p)[0] = &battle_cursor_new(&battle_pick_layout)->task;
        battle_pick_open(p);
        task->next_state(task);
        return;
    }
    if (task->state == TELL) {
        battle_pick_draw(p);
        if (battle_pick_pages(p)) {
            *p->result = 1;
            task->set_state(task, TASK_STATE_END);
        }
        return;
    }
    if (task->state != 1) return;
    if (task->substate == WAIT_CLOSED) {
        // Places 1 and 2 held row windows and are about to hold the message windows. Filling them
        // while the ended rows are still there would overwrite their pointers.
        if (places_of(p)[UPPER] || places_of(p)[LOWER]) return;
        battle_pick_message(p);
        task->set_state(task, TELL);
        return;
    }
    if (!(pad_state.pad_pressed(0) & BATTLE_PAD_CIRCLE)) return;
    sound_module.sound_play(BATTLE_SOUND_CONFIRM);
    auto* cursor = (battle_cursor*)places_of(p)[0];
    // Stops the cursor from reading the pad, so the row cannot change any more.
    cursor->done = 1;
    // A failed test ends the menu at once and leaves the portrait view and the idle camera
    // running.
    if (!battle_formulas.battle_status11_turn_test(BATTLE_SIDE_PARTY)) {
        *p->result = 0;
        task->set_state(task, TASK_STATE_END);
        return;
    }
    // Taken before the cursor is ended in the loop below, since the message needs the row
    // afterwards.
    p->choice = cursor->row;
    for (int32_t n = 0; n <= BATTLE_PICK_ROWS; n++) end_task(places_of(p)[n]);
    end_task(p->portrait_view);
    end_task(p->idle_camera);
    // Both tasks are ending, so the menu keeps no pointer to them.
    p->portrait_view = p->idle_camera = nullptr;
    task->next_substate(task);
}

// result is written again when the menu finishes, so it must stay valid as long as the task runs.
// Until then it holds BATTLE_MENU_OPEN. Either task pointer may be null, since end_task skips
// null.
task_object* battle_pick_new(int32_t* result, task_object* portrait_view, task_object* idle_camera) {
    auto* p = (battle_pick*)task_create(battle_pick_task, (int32_t)sizeof(battle_pick),
                                        BATTLE_PICK_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->portrait_view = portrait_view;
    p->idle_camera = idle_camera;
    sprite_init(&p->sprite);
    *(p->result = result) = BATTLE_MENU_OPEN;
    return &p->task;
}
