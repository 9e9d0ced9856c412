// STGMCARD, the memory-card screen: the entry and scene, the screen task (its files, music,
// scrolling backdrop and leaving), and the panel with the card choice, the card checks, the
// questions, the transfers of the save file and the error messages.
#include "src/stgmcard/stgmcard_80082DC8.h"

#include <cstring>
#include <initializer_list>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/memcard.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/screens/screen_scene.h"
#include "src/stgmcard/save_slot_windows.h"

namespace {

// The two slide distances work together: the panel is drawn at PANEL_Y plus the slide's value, so
// a slide from 151 to 0 carries it from y 240 up to 89.
enum : int32_t {
    ACTION_UP = 4,
    ACTION_DOWN = 6,
    ACTION_CONFIRM = 13,
    ACTION_BACK = 14,
    MAP_TITLE = 0x0E00,
    PANEL_X = 5,
    PANEL_Y = 89,
    PANEL_SLIDE_FROM = 151,
    PANEL_SLIDE_FRAMES = 10,
    LEAVE_FADE_FRAMES = 30,
    FRAME_BACKDROP = 30,
    FRAME_BACKDROP_TOP = 31,
    FRAME_PANEL = 33,
    FRAME_CARD_ICON = 29,
    FRAME_PROMPT = 10, // of the window sprites, file 646; frames 10 to 14 animate
    PROMPT_FRAMES = 5,
    PROMPT_TICKS = 3,
    BACKDROP_PERIOD = 96,
    SPIN_CARD = 76,
    SPIN_SAVE = 1267,
    SPIN_LOAD = 1240,
    SOURCE_TITLE_MOST = 48, // the message's codes converted for the title: at most 96 bytes
    PALETTE_Y = 496,
};

// A slot moves with the global-save record behind its image: the card's last 128-byte piece of
// the image holds it.
constexpr int32_t SLOT_TRANSFER_BYTES = (int32_t)SAVE_SLOT_IMAGE_BYTES + (int32_t)GLOBAL_SAVE_RECORD_BYTES;
// A slot's transfer includes the global-save record, so the sum must stay within the stored size
// of a slot. A larger image or record would otherwise run past the slot's own room on the card.
static_assert(SLOT_TRANSFER_BYTES <= SAVE_SLOT_STORED);

const screen_layer_spec stgmcard_layers[] = {{2, STGMCARD_LAYER_KEY}};
const screen_display_spec stgmcard_display = {0x5000, stgmcard_layers, 1, 0, 0, 0};

// Returns a reference, so the same helper reads a child task and installs one. The casts below are
// unchecked: each place number must keep the kind of task that its helper names.
task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }
message_window* window(save_panel_record* p, int32_t n) { return (message_window*)place(&p->task, n); }
message_cursor* cursor(save_panel_record* p) { return (message_cursor*)place(&p->task, PANEL_CURSOR); }
save_model_record* model(save_panel_record* p) { return (save_model_record*)place(&p->task, PANEL_MODEL); }
save_window_record* chooser(save_panel_record* p) { return (save_window_record*)place(&p->task, PANEL_CHOOSER); }
save_slot_list_record* slot_list(save_panel_record* p) { return (save_slot_list_record*)place(&p->task, PANEL_LIST); }
bool saving(const save_panel_record* p) { return p->screen->mode == SAVE_MODE_SAVE; }

// Confirm and Back are tested with this one, which leaves out auto-repeat, so holding a button
// does not answer the next question as well. The direction tests use moved, which adds the
// repeats.
uint16_t pressed() { return pad_state.pad_pressed(0); }
uint16_t moved() { return (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0)); }

// (s, n): the step's state and its stored next state.
void go(save_panel_record* p, int32_t state, int32_t next) {
    // The panel keeps its current step in the task's substate and the step to take afterwards in
    // the task's step field. Passing steps such as SAVE_STEP_PRESENCE and SAVE_STEP_CHOOSER_CLOSE
    // read the second one to know where to go on.
    p->task.substate = state;
    p->task.step = next;
}
// Leaves the stored next step untouched. SAVE_STEP_PRESENCE depends on this: it moves to
// SAVE_STEP_PRESENCE_DONE with this form, and the step its caller stored is still there to be
// read.
void go(save_panel_record* p, int32_t state) { p->task.substate = state; }
int32_t next_of(const save_panel_record* p) { return p->task.step; }

void show(message_window* w, int32_t entry) { save_text_entry(w, save_messages(), entry); }
// The number goes into the window before the entry is shown. Card numbers are passed as channel +
// 1, so channel 0 reads as card 1.
void show_number(message_window* w, int32_t entry, int32_t number) {
    w->message_set_number(w, 1, number);
    show(w, entry);
}

// Does nothing while the model's place is empty, which is the case until a card is first confirmed
// in card_choice.
void model_start(save_panel_record* p, int32_t mode, int32_t frames) {
    if (save_model_record* m = model(p)) m->model_start(m, mode, frames);
}
void model_reset(save_panel_record* p) {
    if (save_model_record* m = model(p)) m->model_reset(m);
}
// A panel without its card model (the card was never chosen) counts as settled.
bool model_settled(save_panel_record* p) { return !model(p) || model(p)->settled; }
// SAVE_STEP_ACCEPT runs again each frame until the card answers, and uses this to start the spin
// once instead of restarting it every frame.
bool model_idle(save_panel_record* p) { return !model(p) || model(p)->mode == MODEL_IDLE; }

void choice_lines(save_panel_record* p, int32_t choice) {
    show(window(p, PANEL_LINE_1), 22);
    show(window(p, PANEL_LINE_2), 23);
    p->choice = choice;
    message_cursor* c = cursor(p);
    c->cursor_set_position(c, 194, 189 + 14 * p->choice);
    c->cursor_set_visible(c, 1);
}
void lines_off(save_panel_record* p) {
    save_text_clear(window(p, PANEL_LINE_1));
    save_text_clear(window(p, PANEL_LINE_2));
    cursor(p)->cursor_set_visible(cursor(p), 0);
}
// Up and Down pick the first or second line, with the cursor sound on a change.
void choose_line(save_panel_record* p) {
    // Works on a copy, so that a press towards the line already chosen returns early with neither
    // sound nor cursor move. Up is tested first and wins if both directions are down.
    int32_t choice = p->choice;
    if (pad_action(moved(), ACTION_UP)) choice = 0;
    else if (pad_action(moved(), ACTION_DOWN)) choice = 1;
    if (choice == p->choice) return;
    p->choice = choice;
    sound_module.sound_play(SAVE_SOUND_CURSOR);
    cursor(p)->cursor_set_position(cursor(p), 194, 189 + 14 * p->choice);
}

// The error routine: the stored card result (or the screen's own value) less one is the code.
void error_routine(save_panel_record* p) {
    // Card answers are one above the error codes, so p->result must hold the raw answer on entry.
    // A caller with a code of its own adds one first: SAVE_ERROR_DAMAGED + 1 comes out here as
    // SAVE_ERROR_DAMAGED. Calling this on an already reduced result would show the wrong message.
    p->result -= 1;
    p->choice = 0;
    save_text_clear(window(p, PANEL_PROMPT));
    lines_off(p);
    model_reset(p);
    go(p, SAVE_STEP_ERROR);
}
// The chooser's form: the slot chooser closes before the message shows. The empty-slot message
// goes with window 2, so that a load after the error ends the screen as loads do.
void chooser_error(save_panel_record* p, int32_t code) {
    // Unlike error_routine, this takes the code already reduced and stores it as it is, so callers
    // holding a raw card answer pass it less one.
    p->result = code;
    save_text_clear(window(p, PANEL_PROMPT));
    p->empty_shown = 0;
    model_reset(p);
    save_window_set_input(chooser(p), 0);
    // The close step follows the stored next step, so the error message appears after the chooser
    // has been told to close.
    go(p, SAVE_STEP_CHOOSER_CLOSE, SAVE_STEP_ERROR);
}
// Not the console's: a save whose slot or block could not be written leaves the card as it was
// before it, the old save whole, not a new slot under the old summary or half a slot.
void save_failed(save_panel_record* p) {
    // Drops the writes made so far. p->result is still the raw answer here, hence the less one in
    // the next call.
    memcard_discard(p->channel);
    chooser_error(p, p->result - 1);
}
// While a choice or question is shown the card is tested for presence each frame.
bool card_gone(save_panel_record* p) {
    // An answer still running counts as present, so a check that spans several frames does not
    // raise a false error. Returns true once it has sent the panel to the error path.
    const int32_t r = memcard_funcs.memcard_exist(p->channel);
    if (r <= MEMCARD_DONE) return false;
    chooser_error(p, r - 1);
    return true;
}

// Writes the whole card choice afresh, including after an error or after backing out of the
// chooser. The cursor goes to p->channel, so it returns to the card last picked.
void card_choice_texts(save_panel_record* p) {
    save_text_clear(window(p, PANEL_STATUS));
    show(window(p, PANEL_CARD), saving(p) ? 2 : 15);
    show(window(p, PANEL_PROMPT), 29);
    show_number(window(p, PANEL_LINE_1), 3, 1);
    show_number(window(p, PANEL_LINE_2), 3, 2);
    cursor(p)->cursor_set_position(cursor(p), 194, 189 + 14 * p->channel);
    cursor(p)->cursor_set_visible(cursor(p), 1);
    p->card_icon = 1;
}

// The channel is 0 or 1 and selects the card in every later step. Confirm starts the checks of
// that card; Back leaves the screen.
void card_choice(save_panel_record* p) {
    const int32_t before = p->channel;
    if (pad_action(moved(), ACTION_UP)) p->channel = 0;
    else if (pad_action(moved(), ACTION_DOWN)) p->channel = 1;
    if (p->channel != before) {
        cursor(p)->cursor_set_position(cursor(p), 194, 189 + 14 * p->channel);
        sound_module.sound_play(SAVE_SOUND_CURSOR);
    }
    if (pad_action(pressed(), ACTION_CONFIRM)) {
        show(window(p, PANEL_STATUS), 4);
        show_number(window(p, PANEL_CARD), 40, p->channel + 1);
        lines_off(p);
        // The model is made at the first confirmed card and kept in its place, so choosing a card
        // again reuses it instead of creating a second one.
        if (!model(p)) place(&p->task, PANEL_MODEL) = save_model_new();
        model(p)->shown = 1;
        sound_module.sound_play(SAVE_SOUND_CONFIRM);
        go(p, SAVE_STEP_ACCEPT);
    } else if (pad_action(pressed(), ACTION_BACK)) {
        sound_module.sound_play(SAVE_SOUND_BACK);
        // The leave reason is stored in the screen task's step field, where save_screen_task reads
        // it after the fade to pick the next map.
        p->screen->task.step = SAVE_LEAVE_CANCELLED;
        p->panel_close(p);
    }
}

void slot_choice(save_panel_record* p) {
    // The summaries come from the panel's own copy of the block, and an empty name marks an empty
    // slot. A load goes on to SAVE_STEP_LOAD, a save over a used slot asks first, and a save into
    // an empty slot starts at once. Each of these passes through a presence check of the card.
    const save_slot_summary& s = p->block.summaries[save_selected_slot];
    if (pad_action(pressed(), ACTION_CONFIRM)) {
        sound_module.sound_play(SAVE_SOUND_ACKNOWLEDGE);
        // Input goes off before the presence check so the cursor cannot move to another slot
        // meanwhile; the later steps read save_selected_slot again instead of remembering the
        // confirmed slot.
        save_window_set_input(chooser(p), 0);
        if (!saving(p)) {
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_LOAD);
        } else if (s.name[0]) {
            show(window(p, PANEL_PROMPT), 7);
            choice_lines(p, 0);
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_OVERWRITE);
        } else {
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_SAVE);
        }
    } else if (pad_action(pressed(), ACTION_BACK)) {
        sound_module.sound_play(SAVE_SOUND_BACK);
        save_window_set_input(chooser(p), 0);
        slot_list(p)->active = 0;
        // SAVE_STEP_SLIDE doubles as the way back to the card choice, because it writes the card
        // choice texts again when the slide reports that it is finished.
        go(p, SAVE_STEP_CHOOSER_CLOSE, SAVE_STEP_SLIDE);
    } else {
        card_gone(p);
    }
}

// Answers the question raised by slot_choice. Accepting leaves the chooser's input off through the
// save until acknowledge_done turns it on again; declining or Back returns to the slot choice with
// nothing written.
void overwrite_question(save_panel_record* p) {
    choose_line(p);
    if (pad_action(pressed(), ACTION_CONFIRM)) {
        lines_off(p);
        sound_module.sound_play(SAVE_SOUND_CONFIRM);
        if (p->choice == 0) {
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_SAVE);
        } else {
            // SAVE_STEP_CHOOSER_READY does not go on while the chooser's input is off, so input
            // must be on again before the panel returns there.
            save_window_set_input(chooser(p), 1);
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_CHOOSER_READY);
        }
    } else if (pad_action(pressed(), ACTION_BACK)) {
        lines_off(p);
        sound_module.sound_play(SAVE_SOUND_BACK);
        save_window_set_input(chooser(p), 1);
        go(p, SAVE_STEP_PRESENCE, SAVE_STEP_CHOOSER_READY);
    } else {
        card_gone(p);
    }
}

// Shows the message for p->result and decides how it is answered. While loading, an error just
// waits for the button. While saving, an unformatted card offers to format it and a missing file
// offers to create it. The conditions here must match those in error_acknowledge, which tells a
// question from a plain message by the same codes.
void error_message(save_panel_record* p) {
    const int32_t code = p->result;
    // The card-full message names the blocks the file needs.
    if (code == SAVE_ERROR_CARD_FULL) show_number(window(p, PANEL_STATUS), save_error_message(code), SAVE_FILE_BLOCKS);
    else show(window(p, PANEL_STATUS), save_error_message(code));
    show_number(window(p, PANEL_CARD), 40, p->channel + 1);
    if (!saving(p)) {
        p->button_prompt = 1;
    } else if (code == SAVE_ERROR_UNFORMATTED) {
        show(window(p, PANEL_PROMPT), 25);
        // The cursor starts on the declining line, so a hasty Confirm does not format the card.
        // The create question below starts on the accepting line.
        choice_lines(p, 1);
    } else if (code == SAVE_ERROR_NO_FILE) {
        // There is no use offering to create a file that does not fit. The code becomes card-full
        // and the step stays SAVE_STEP_ERROR, so the next frame runs this method again and shows
        // the card-full message with its block count and the button prompt.
        if (!save_card_has_room(memcard_state.entries, memcard_state.entry_count)) {
            save_text_clear(window(p, PANEL_STATUS));
            p->result = SAVE_ERROR_CARD_FULL;
            return;
        }
        show(window(p, PANEL_PROMPT), 26);
        choice_lines(p, 0);
    } else {
        p->button_prompt = 1;
    }
    go(p, SAVE_STEP_ERROR_SHOWN);
}

void error_acknowledge(save_panel_record* p) {
    // After error_message has turned a missing file into a card-full error, this is false and the
    // message is acknowledged with the button alone.
    const bool question = saving(p) && (p->result == SAVE_ERROR_UNFORMATTED || p->result == SAVE_ERROR_NO_FILE);
    if (!question) {
        if (pad_action(pressed(), ACTION_CONFIRM)) {
            sound_module.sound_play(SAVE_SOUND_ACKNOWLEDGE);
            p->button_prompt = 0;
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_SLIDE);
        }
        return;
    }
    choose_line(p);
    if (pad_action(pressed(), ACTION_CONFIRM)) {
        sound_module.sound_play(SAVE_SOUND_CONFIRM);
        for (int32_t n : {PANEL_STATUS, PANEL_PROMPT, PANEL_CARD}) save_text_clear(window(p, n));
        lines_off(p);
        if (p->choice == 0) {
            // Read now, because the presence check that comes next overwrites p->result with its
            // own answer. The choice between formatting and creating is therefore already made in
            // the stored next step.
            const bool format = p->result == SAVE_ERROR_UNFORMATTED;
            show(window(p, PANEL_STATUS), format ? 30 : 31);
            model_start(p, MODEL_SPIN, SPIN_CARD);
            go(p, SAVE_STEP_PRESENCE, format ? SAVE_STEP_FORMAT : SAVE_STEP_CREATE_START);
        } else {
            model_reset(p);
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_SLIDE);
        }
    } else if (pad_action(pressed(), ACTION_BACK)) {
        sound_module.sound_play(SAVE_SOUND_BACK);
        for (int32_t n : {PANEL_STATUS, PANEL_PROMPT, PANEL_CARD}) save_text_clear(window(p, n));
        lines_off(p);
        go(p, SAVE_STEP_PRESENCE, SAVE_STEP_SLIDE);
    } else {
        const int32_t r = memcard_funcs.memcard_exist(p->channel);
        if (r > MEMCARD_DONE) {
            // Stored raw, since error_routine takes the one off itself. The chooser is not open at
            // this point, so the form that closes it first is not needed.
            p->result = r;
            error_routine(p);
        }
    }
}

// Ends three messages. After a save the chooser becomes active again, so another slot can be saved
// in the same visit. After the empty-slot message the slot choice comes back. After a finished
// load the screen leaves.
void acknowledge_done(save_panel_record* p) {
    if (pad_action(pressed(), ACTION_CONFIRM)) {
        sound_module.sound_play(SAVE_SOUND_ACKNOWLEDGE);
        p->button_prompt = 0;
        if (saving(p)) {
            save_window_set_input(chooser(p), 1);
            // The stored step is read before go replaces it with 0. After a save that step is
            // SAVE_STEP_CHOOSER_READY, set by done.
            go(p, next_of(p), 0);
        } else if (p->empty_shown) {
            save_text_clear(window(p, PANEL_PROMPT));
            p->empty_shown = 0;
            save_window_set_input(chooser(p), 1);
            go(p, SAVE_STEP_CHOOSER_READY, 0);
        } else {
            // The card is checked once more before the chooser closes and the screen leaves.
            save_text_clear(window(p, PANEL_PROMPT));
            go(p, SAVE_STEP_PRESENCE, SAVE_STEP_LEAVE);
        }
        return;
    }
    if (memcard_funcs.memcard_exist(p->channel) > MEMCARD_DONE) chooser_error(p, SAVE_ERROR_NO_CARD);
}

// A card operation's answer: 0 while it runs.
bool answered(save_panel_record* p, int32_t r) {
    // The caller simply breaks, stays in its step and makes the same call again on the next frame.
    // p->result changes only when there is a final answer, so it can be trusted to belong to the
    // operation that has just ended.
    if (r == MEMCARD_RUNNING) return false;
    p->result = r;
    return true;
}

// The read's answer has waited in p->result while the model settled. The block is accepted before
// it is copied, so a damaged one does not reach the slot list.
void block_read(save_panel_record* p) {
    if (!model_settled(p)) return;
    if (p->result != MEMCARD_DONE) {
        error_routine(p);
        return;
    }
    auto* block = (save_system_block*)save_system_buffer;
    if (save_system_accept(block) == SAVE_BLOCK_DAMAGED) {
        p->result = SAVE_ERROR_DAMAGED + 1;
        error_routine(p);
        return;
    }
    // From here on p->block stands for what the card holds. The buffer is working space that a
    // save changes before anything is written.
    memcpy(&p->block, block, sizeof p->block);
    // A crafted block's slot index would point the chooser past its three slots.
    save_last_slot = p->block.last_slot < SAVE_SLOTS ? p->block.last_slot : 0;
    save_text_clear(window(p, PANEL_STATUS));
    save_text_clear(window(p, PANEL_CARD));
    model_reset(p);
    go(p, SAVE_STEP_CHOOSER_OPEN);
}

// The checks come before the copy, so a slot that failed to read or was found damaged leaves the
// running game state as it was.
void slot_read(save_panel_record* p) {
    if (p->result != MEMCARD_DONE) {
        chooser_error(p, p->result - 1);
        return;
    }
    if (save_slot_accept(save_slot_buffer) != SAVE_BLOCK_OK) {
        chooser_error(p, SAVE_ERROR_DAMAGED);
        return;
    }
    // Copies the image alone. The transfer was longer by the global-save record, which lies behind
    // the image in the buffer and is restored separately when that mod is on.
    memcpy((void*)&gamestate_data, save_slot_buffer, SAVE_SLOT_IMAGE_BYTES);
    if (patches.global_save_active) patch_global_save_restore(save_slot_buffer);
    model_start(p, MODEL_SETTLE, MODEL_SETTLE_FRAMES);
    go(p, SAVE_STEP_DONE);
}

// Called after each icon picture is written. Until the last one it returns without changing the
// step, so SAVE_STEP_ICON writes the next picture with the raised icon_frame. After the last it
// prepares an empty block both in the buffer, for writing, and in p->block, for the chooser.
void icon_written(save_panel_record* p) {
    if (p->result != MEMCARD_DONE) {
        // The raw card answer is replaced, so a failure here is reported as an icon error whatever
        // its cause.
        p->result = SAVE_ERROR_ICON + 1;
        error_routine(p);
        return;
    }
    if (++p->icon_frame < memcard_state.frames) return;
    auto* block = (save_system_block*)save_system_buffer;
    save_system_fresh(block);
    memcpy(&p->block, block, sizeof p->block);
    go(p, SAVE_STEP_FRESH_BLOCK);
}

// Holds the closing message back until the model has settled. For a save, the buffer now matches
// the card, so it becomes the panel's copy and the list is refreshed from it. The mode comes from
// the screen's record, so it still holds after a load has replaced the game state.
void done(save_panel_record* p) {
    if (!model_settled(p)) return;
    if (saving(p)) {
        memcpy(&p->block, save_system_buffer, sizeof p->block);
        p->panel_refresh_list(p);
        show(window(p, PANEL_PROMPT), 9);
        go(p, SAVE_STEP_ACKNOWLEDGE, SAVE_STEP_CHOOSER_READY);
    } else {
        show(window(p, PANEL_PROMPT), 18);
        go(p, SAVE_STEP_ACKNOWLEDGE, SAVE_STEP_PRESENCE);
    }
    model_reset(p);
    p->button_prompt = 1;
}

// No slot has the number -1, so whichever slot is selected differs from the one noted as shown.
void panel_refresh_list(save_panel_record* p) { slot_list(p)->shown_slot = -1; }

void panel_close(save_panel_record* p) {
    // This walks the places by number, so those from PANEL_TITLE to PANEL_CARD must all hold
    // message windows. Another kind of task placed between them would be cleared as a window.
    for (int32_t n = PANEL_TITLE; n <= PANEL_CARD; n++) save_text_clear(window(p, n));
    cursor(p)->cursor_set_visible(cursor(p), 0);
    p->card_icon = 0;
    p->button_prompt = 0;
    // save_screen_task waits for this state before it starts the fade.
    p->task.set_state(&p->task, 2);
}

// The card icon and the button prompt lie over the panel: linked into its slot before the panel,
// they are drawn after it.
void panel_draw(save_panel_record* p) {
    const uint8_t* sprites = save_sprites();
    if (!sprites) return;
    if (p->button_prompt) {
        // The prompt moves on after at least three clock ticks and then runs through frames 10 to
        // 14: from prompt_frame 4 the next is (4 + 1) % 5 = 0, so frame 10 again.
        if (gfx_module.gfx_clock() - p->prompt_mark >= PROMPT_TICKS) {
            p->prompt_mark = gfx_module.gfx_clock();
            p->prompt_frame = (p->prompt_frame + 1) % PROMPT_FRAMES;
        }
        if (const uint8_t* prompt = cdload_module.cdload_get_entry(MESSAGE_GRAPHICS_FILE << 16)) {
            // The prompt's picture lies on the message font's page, not on the screen's own, so it
            // needs a sprite object bound to that texture.
            sprite_object b;
            sprite_init(&b);
            b.sprite_bind_layer(STGMCARD_LAYER_KEY, SAVE_SLOT_PANEL);
            b.sprite_set_texture(MESSAGE_FONT_X, MESSAGE_FONT_Y);
            b.sprite_draw(prompt, FRAME_PROMPT + p->prompt_frame, 294, 208);
        }
    }
    sprite_object s;
    save_sprite_begin(&s, SAVE_SLOT_PANEL);
    if (p->card_icon) s.sprite_draw(sprites, FRAME_CARD_ICON, 188, 185);
    s.sprite_draw(sprites, FRAME_PANEL, PANEL_X, PANEL_Y + p->slide.value);
}

// Makes the card header: the title is message entry 39 in Shift-JIS, the icon frames in the
// order the file holds them (the last first).
void make_header() {
    // One byte longer than the most that is copied, and zeroed, so the codes stay terminated even
    // when all 48 are taken. If the entry is missing, the title converted below is empty.
    uint8_t source[SOURCE_TITLE_MOST + 1] = {};
    if (const uint8_t* entry = font_table_entry(save_messages(), 39))
        for (int32_t i = 0; i < SOURCE_TITLE_MOST && entry[i]; i++) source[i] = entry[i];
    uint8_t title[4 * SOURCE_TITLE_MOST + 2] = {};
    font_object font;
    font_init(&font);
    font.font_convert(title, source, 0);
    save_title_cut(title);
    const uint8_t* frames[SAVE_ICON_FRAMES];
    for (int32_t i = 0; i < SAVE_ICON_FRAMES; i++) frames[i] = save_icon_frames.frames[SAVE_ICON_FRAMES - 1 - i];
    memcard_funcs.memcard_make_header(title, save_icon_frames.palette, save_icon_frame_count, frames);
}

// The layer is not cleared between frames: the backdrop's tile is repeated by its size over the
// whole screen, from the scrolled corner, so that nothing drawn before shows through.
void draw_backdrop(const uint8_t* sprites, int32_t scroll) {
    sprite_object b;
    save_sprite_begin(&b, SAVE_SLOT_BACKDROP);
    // Drawn before the tiles in the same slot, which puts it in front of them, as with the icon
    // and the panel in panel_draw.
    b.sprite_draw(sprites, FRAME_BACKDROP_TOP, 25, 0);
    int32_t w = 0, h = 0;
    // Without a size the loops below would step by 0 and not end, so the tiles are left out.
    if (!sprite_frame_size(sprites, FRAME_BACKDROP, &w, &h)) return;
    // Scroll runs from 0 to 95, so the first tile starts between -96 and -1 and the top and left
    // edges stay covered. When scroll wraps from 95 to 0 the start jumps from -1 to -96; the jump
    // stays unseen as long as the tile's width and height divide 96.
    for (int32_t y = scroll - BACKDROP_PERIOD; y < SCREEN_H; y += h)
        for (int32_t x = scroll - BACKDROP_PERIOD; x < SCREEN_W; x += w) b.sprite_draw(sprites, FRAME_BACKDROP, x, y);
}

} // namespace

// The entries are given by position, so their order must follow the fields of the record. The
// screen and panel tasks reach loading, freeing and sliding through this table.
GAME_DATA(stgmcard) stgmcard_funcs_record stgmcard_screen_funcs = {
    stgmcard_load,    stgmcard_files_pending, stgmcard_free_buffers, window_anim_start_fade_steps,
    window_anim_step, stgmcard_slide_start,   slide_step,
};
GAME_DATA(stgmcard) save_map_area_row save_map_area_table[SAVE_MAP_AREA_ROWS];
GAME_DATA(stgmcard) save_icon_data save_icon_frames;
GAME_DATA(stgmcard) int32_t save_icon_frame_count = SAVE_ICON_FRAMES;
// Entry 0 for the title's continue, entry n for the save point of map 0x0Cnn.
GAME_DATA(stgmcard) uint32_t save_place_table[SAVE_PLACES] = {
    43, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67,
};
// Indexes the block's summaries and gives the slot's position on the card as slot + 2, since 0 is
// the header and 1 the system block. It must therefore stay within the three slots, 0 to 2.
GAME_BSS(stgmcard) int32_t save_selected_slot;
GAME_BSS(stgmcard) int32_t save_previous_slot;
GAME_BSS(stgmcard) int32_t save_last_slot;
// Both buffers belong to the screen: stgmcard_load allocates them and stgmcard_free_buffers
// releases them, so they hold nothing usable outside a visit.
GAME_BSS(stgmcard) uint8_t* save_system_buffer;
GAME_BSS(stgmcard) uint8_t* save_slot_buffer;

const uint8_t* save_messages() {
    // The text files of the languages are numbered one after another, so the language is added to
    // the base file number. Requests and pending checks must add it in the same way.
    return cdload_module.cdload_load_file(records_language + STGMCARD_MESSAGE_FILE);
}

const uint8_t* save_sprites() { return cdload_module.cdload_get_entry(STGMCARD_SPRITE_FILE << 16); }

void save_sprite_begin(sprite_object* s, int32_t slot) {
    sprite_init(s);
    s->sprite_bind_layer(STGMCARD_LAYER_KEY, slot);
    s->sprite_set_texture(SAVE_IMAGE_X, SAVE_IMAGE_Y);
}

task_object* stgmcard_entry() { return screen_scene_new(stgmcard_scene, 8); }

void stgmcard_scene(task_object* task, void* work) {
    (void)work;
    // The scene has work in its first state alone; next_state at the end keeps a second screen
    // task from being made on the following frame.
    if (task->state != 0) return;
    screen_display_setup(stgmcard_display);
    place(task, 0) = save_screen_new();
    task->next_state(task);
}

task_object* save_screen_new() {
    auto* s = (save_screen_record*)task_create(save_screen_task, (int32_t)sizeof(save_screen_record),
                                               STGMCARD_SCREEN_PLACES * (int32_t)TASK_PLACE_SIZE);
    // Mode, area and place are fixed when the screen is made. A negative scene parameter means
    // saving, any other means loading.
    s->mode = gamestate_data.funcs.gamestate_scene_param() < 0 ? SAVE_MODE_SAVE : SAVE_MODE_LOAD;
    s->area = save_map_area(save_map_area_table, SAVE_MAP_AREA_ROWS, gamestate_data.funcs.gamestate_previous_map());
    // The low byte of the map picks the place: map 0x0C03 gives 3 and so place text 45. A low byte
    // past the end of the table gives 0 instead of reading beyond it.
    const int32_t low = gamestate_data.funcs.gamestate_current_map() & 0xFF;
    s->place = (uint32_t)patch_global_save_allowed((int32_t)(low < SAVE_PLACES ? save_place_table[low] : 0));
    s->depth = 4096;
    return &s->task;
}

// Runs once, in the first frame of the screen task. The header is made here, ahead of any card
// step, because creating a file later writes the title and icons prepared by it.
void stgmcard_load() {
    tim_object tim;
    tim_init(&tim);
    tim.tim_set_image_pos(SAVE_IMAGE_X, SAVE_IMAGE_Y);
    tim.tim_set_palette_pos(0, PALETTE_Y);
    if (const uint8_t* strips = screen_entry("stgmcard", STGMCARD_IMAGE_FILE << 16, "nothing uploaded"))
        tim.tim_upload_file(strips);
    make_header();
    // Releases buffers still held from an earlier visit before the pointers are replaced;
    // otherwise their memory would be lost.
    stgmcard_free_buffers();
    save_slot_buffer = (uint8_t*)heap_funcs.heap_alloc(SAVE_SLOT_BUFFER_BYTES, HEAP_TAG_SCENE);
    save_system_buffer = (uint8_t*)heap_funcs.heap_alloc(SAVE_SYSTEM_BUFFER_BYTES, HEAP_TAG_SCENE);
    for (int32_t file : {STGMCARD_MESSAGE_FILE, STGMCARD_AREA_FILE, STGMCARD_PLACE_FILE})
        cdload_module.cdload_request(records_language + file);
    sound_module.sound_load_bank(STGMCARD_SOUND_BANK);
}

// Must check the same list that stgmcard_load requests. A file added only there would not be
// waited for, and the panel could start before its text has arrived.
int32_t stgmcard_files_pending() {
    for (int32_t file : {STGMCARD_MESSAGE_FILE, STGMCARD_AREA_FILE, STGMCARD_PLACE_FILE})
        if (cdload_module.cdload_pending(records_language + file)) return 1;
    return 0;
}

void stgmcard_free_buffers() {
    heap_funcs.heap_free(save_slot_buffer);
    heap_funcs.heap_free(save_system_buffer);
    // Clearing the pointers matters because this runs both on loading and on leaving: the second
    // call must not free the same memory again.
    save_slot_buffer = nullptr;
    save_system_buffer = nullptr;
}

void stgmcard_slide_start(slide_record* slide, int32_t from, int32_t to, int32_t frames) {
    slide_start_variant(slide, from, to, frames, SLIDE_FRAMES_THROUGH_FADE_STEPS);
}

// State 0 loads and waits. State 1 makes the panel, waits for it to close and then waits for the
// fade, drawing the backdrop in each of these frames. The last state stops the music, names the
// next map and frees the buffers.
void save_screen_task(task_object* task, void* work) {
    (void)work;
    auto* s = (save_screen_record*)task;
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            stgmcard_screen_funcs.stgmcard_load();
            task->next_substate(task);
        } else if (!stgmcard_screen_funcs.stgmcard_files_pending() && !sound_module.sound_busy()) {
            // The sound module is idle by now, so the bank asked for in stgmcard_load is in before
            // the music starts. The panel is not made until state 1, so no text is needed earlier
            // either.
            sound_module.sound_play(STGMCARD_MUSIC);
            task->set_state(task, 1);
        }
        return;
    case 1: {
        if (task->substate == 0) {
            place(task, 0) = save_panel_new(s);
            task->next_substate(task);
        } else if (task->substate == 1) {
            // State 2 is the closed state set by panel_close. The fade is started once, since the
            // substate moves on with it.
            if (place(task, 0) && place(task, 0)->state == 2) {
                auto* fade = (fade_task_record*)fade_new(STGMCARD_LAYER_KEY);
                place(task, 1) = &fade->task;
                fade->fade_start(&fade->task, 0, LEAVE_FADE_FRAMES);
                task->substate = 2; // not through the method, which would clear the leave reason
            }
        } else if (place(task, 1) && place(task, 1)->state == FADE_DONE) {
            // Set directly for the same reason: state 3 reads the leave reason.
            task->state = TASK_STATE_END;
        }
        // The scroll advances by one pixel every second frame, so the 96-pixel cycle takes 192
        // frames.
        if (++s->frame_counter % 2 == 0) s->scroll = (s->scroll + 1) % BACKDROP_PERIOD;
        if (const uint8_t* sprites = save_sprites()) draw_backdrop(sprites, s->scroll);
        return;
    }
    case TASK_STATE_END:
        sound_module.sound_stop_sequence(STGMCARD_MUSIC);
        // A finished visit goes to the return map held in the game state. A cancelled one goes to
        // the title map when loading and back to the previous map when saving.
        if (task->step == SAVE_LEAVE_FINISHED)
            gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        else
            gamestate_data.funcs.gamestate_set_pending_map(
                s->mode == SAVE_MODE_LOAD ? MAP_TITLE : gamestate_data.funcs.gamestate_previous_map(), 0);
        stgmcard_screen_funcs.stgmcard_free_buffers();
        return;
    default:
        return;
    }
}

task_object* save_panel_new(save_screen_record* screen) {
    auto* p = (save_panel_record*)task_create(save_panel_task, (int32_t)sizeof(save_panel_record),
                                              STGMCARD_PANEL_PLACES * (int32_t)TASK_PLACE_SIZE);
    // The panel reads the mode, area and place through this pointer and writes the leave reason
    // back through it, so the screen's record must outlive the panel.
    p->screen = screen;
    p->panel_refresh_list = panel_refresh_list;
    p->panel_close = panel_close;
    return &p->task;
}

void save_panel_task(task_object* task, void* work) {
    (void)work;
    auto* p = (save_panel_record*)task;
    switch (task->state) {
    case 0: {
        // Starts as far below its final place as the panel does, 249 instead of 98, and follows
        // the same slide value, so title and panel rise together.
        place(task, PANEL_TITLE) = &message_open(STGMCARD_LAYER_KEY, 1, 205, 98 + PANEL_SLIDE_FROM)->task;
        place(task, PANEL_STATUS) = &message_open(STGMCARD_LAYER_KEY, 2, 20, 129)->task;
        window(p, PANEL_STATUS)->message_set_lines(window(p, PANEL_STATUS), 5);
        place(task, PANEL_PROMPT) = &message_open(STGMCARD_LAYER_KEY, 2, 20, 192)->task;
        window(p, PANEL_PROMPT)->message_set_lines(window(p, PANEL_PROMPT), 2);
        place(task, PANEL_LINE_1) = &message_open(STGMCARD_LAYER_KEY, 2, 207, 189)->task;
        place(task, PANEL_LINE_2) = &message_open(STGMCARD_LAYER_KEY, 2, 207, 203)->task;
        place(task, PANEL_CARD) = &message_open(STGMCARD_LAYER_KEY, 2, 20, 113)->task;
        // One slot below the panel's. Lower slots are drawn later, so the cursor appears in front
        // of the panel.
        message_cursor* c = message_cursor_new(STGMCARD_LAYER_KEY, SAVE_SLOT_PANEL - 1, 194, 189);
        c->cursor_set_visible(c, 0);
        place(task, PANEL_CURSOR) = &c->task;
        place(task, PANEL_CHOOSER) = save_window_new(p);
        stgmcard_screen_funcs.slide_start(&p->slide, PANEL_SLIDE_FROM, 0, PANEL_SLIDE_FRAMES);
        task->next_state(task);
        return;
    }
    case 1:
        // The step runs before the drawing, so a slide value or flag changed in this frame shows
        // in the same frame.
        save_panel_step(p);
        panel_draw(p);
        return;
    case 2:
        if (!p->title_cleared) {
            save_text_clear(window(p, PANEL_TITLE));
            p->title_cleared = 1;
        }
        // The steps have stopped but the panel is still drawn, so it stays in view while the
        // screen fades.
        panel_draw(p);
        return;
    default:
        return;
    }
}

// Runs one step per frame. The usual path goes from the title and card choice through the card
// checks and the system block to the slot choice, then through a save or load to its
// acknowledgement. Errors lead to SAVE_STEP_ERROR, from which the panel returns to the card choice
// or goes on to format the card or create the file.
void save_panel_step(save_panel_record* p) {
    const int32_t ch = p->channel;
    switch (p->task.substate) {
    case SAVE_STEP_TITLE:
        show(window(p, PANEL_TITLE), saving(p) ? 1 : 14);
        place(&p->task, PANEL_LIST) = save_slot_list_new(p);
        go(p, SAVE_STEP_SLIDE);
        break;
    case SAVE_STEP_SLIDE:
        if (stgmcard_screen_funcs.slide_step(&p->slide)) {
            card_choice_texts(p);
            go(p, SAVE_STEP_CARD_CHOICE);
        }
        window(p, PANEL_TITLE)->message_set_position(window(p, PANEL_TITLE), 205, 98 + p->slide.value);
        break;
    case SAVE_STEP_CARD_CHOICE: card_choice(p); break;
    case SAVE_STEP_ACCEPT:
        if (model_idle(p)) model_start(p, MODEL_SPIN, SPIN_CARD);
        if (answered(p, memcard_funcs.memcard_accept(ch))) {
            // The new-card answer is not a failure here: the directory is read just as for a plain
            // success. Other answers stay in p->result and are judged in SAVE_STEP_CHECKED.
            if (p->result == MEMCARD_DONE || p->result == MCRD_NEW_CARD + 1) {
                go(p, SAVE_STEP_DIRECTORY);
            } else {
                model_start(p, MODEL_SETTLE, MODEL_SETTLE_FRAMES);
                go(p, SAVE_STEP_CHECKED);
            }
        }
        break;
    case SAVE_STEP_DIRECTORY:
        if (answered(p, memcard_funcs.memcard_directory(ch))) {
            model_start(p, MODEL_SETTLE, MODEL_SETTLE_FRAMES);
            go(p, SAVE_STEP_CHECKED);
        }
        break;
    case SAVE_STEP_CHECKED:
        // The answer is already known, but acting on it waits until the model has settled, so the
        // next text does not cut the animation short.
        if (!model_settled(p)) break;
        if (p->result == MEMCARD_DONE) go(p, SAVE_STEP_READ_BLOCK_START);
        else error_routine(p);
        break;
    case SAVE_STEP_READ_BLOCK_START:
        if (!model_settled(p)) break;
        show(window(p, PANEL_STATUS), 5);
        show_number(window(p, PANEL_CARD), 40, ch + 1);
        model_start(p, MODEL_SPIN, SPIN_CARD);
        go(p, SAVE_STEP_READ_BLOCK);
        break;
    case SAVE_STEP_READ_BLOCK:
        if (answered(p, memcard_funcs.memcard_read(ch, save_system_buffer, SAVE_SYSTEM_BYTES, 1))) {
            model_start(p, MODEL_SETTLE, MODEL_SETTLE_FRAMES);
            go(p, SAVE_STEP_BLOCK_READ);
        }
        break;
    case SAVE_STEP_BLOCK_READ: block_read(p); break;
    case SAVE_STEP_CHOOSER_OPEN:
        save_text_clear(window(p, PANEL_STATUS));
        save_text_clear(window(p, PANEL_CARD));
        save_window_open(chooser(p));
        p->panel_refresh_list(p);
        go(p, SAVE_STEP_CHOOSER_OPENING);
        break;
    case SAVE_STEP_CHOOSER_OPENING: {
        save_window_record* c = chooser(p);
        // Nothing is started while a part still moves. Each time the chooser comes to rest its
        // mark tells which part opened last, so the title bar, the boxes and finally the cursor
        // and input follow in order.
        if (save_window_busy(c)) break;
        if (c->mark == CHOOSER_MARK_NONE) {
            save_window_open_title(c);
        } else if (c->mark == CHOOSER_MARK_TITLE_OPENED) {
            save_window_open_boxes(c);
        } else if (c->mark == CHOOSER_MARK_BOXES_OPENED) {
            save_window_set_cursor(c, save_last_slot);
            save_previous_slot = 0;
            save_window_set_input(c, 1);
            go(p, SAVE_STEP_CHOOSER_READY);
        }
        break;
    }
    case SAVE_STEP_CHOOSER_READY:
        if (!chooser(p)->input) break;
        show(window(p, PANEL_PROMPT), saving(p) ? 6 : 16);
        slot_list(p)->active = 1;
        go(p, SAVE_STEP_SLOT_CHOICE, 0);
        break;
    case SAVE_STEP_SLOT_CHOICE: slot_choice(p); break;
    case SAVE_STEP_OVERWRITE: overwrite_question(p); break;
    case SAVE_STEP_SAVE:
        show(window(p, PANEL_PROMPT), 8);
        model_start(p, MODEL_SPIN, SPIN_SAVE);
        go(p, SAVE_STEP_BUILD);
        break;
    case SAVE_STEP_BUILD: {
        // Changed from the console, which left the buffer's bytes past the image as they were: a
        // save with the global-save mod off carried the record of an earlier save of the visit,
        // which a later load with the mod on restored. They are cleared, so only the mod writes one.
        memset(save_slot_buffer + SAVE_SLOT_IMAGE_BYTES, 0, SAVE_SLOT_BUFFER_BYTES - SAVE_SLOT_IMAGE_BYTES);
        save_slot_build(save_slot_buffer, gamestate_data);
        // Must follow the clearing and the building of the image. With the mod off the bytes
        // behind the image stay zero.
        if (patches.global_save_active) patch_global_save_store(save_slot_buffer);
        auto* block = (save_system_block*)save_system_buffer;
        // The new summary is put into the buffer, not into p->block. If a write fails, the panel's
        // copy still describes the old save; done takes the buffer over after success.
        memcpy(block, &p->block, sizeof p->block);
        save_system_store(block, save_selected_slot, gamestate_data, p->screen->area, p->screen->place);
        go(p, SAVE_STEP_WRITE_SLOT);
        break;
    }
    // Changed from the console, which wrote the block first: a failed slot write then left a
    // summary describing a slot that was never replaced. Now the block follows the slot.
    case SAVE_STEP_WRITE_SLOT:
        if (!answered(p, memcard_funcs.memcard_write(ch, save_slot_buffer, SLOT_TRANSFER_BYTES,
                                                     save_selected_slot + 2)))
            break;
        // The block is written only after its slot, and a failure goes to save_failed, which
        // discards what was already written.
        if (p->result == MEMCARD_DONE) go(p, SAVE_STEP_WRITE_BLOCK);
        else save_failed(p);
        break;
    // Not the console's: the card file takes the save as soon as it is whole, before the screen
    // says so, and a file that cannot take it fails the save as a card error does.
    case SAVE_STEP_WRITE_BLOCK:
        if (!answered(p, memcard_funcs.memcard_write(ch, save_system_buffer, SAVE_SYSTEM_BYTES, 1))) break;
        // The commit's answer replaces the write's, so a file that cannot take the save goes down
        // the same failure path as a failed write.
        if (p->result == MEMCARD_DONE) p->result = memcard_commit(ch);
        if (p->result == MEMCARD_DONE) {
            model_start(p, MODEL_SETTLE, MODEL_SETTLE_FRAMES);
            go(p, SAVE_STEP_DONE);
        } else {
            save_failed(p);
        }
        break;
    case SAVE_STEP_LOAD:
        if (p->block.summaries[save_selected_slot].name[0]) {
            show(window(p, PANEL_PROMPT), 17);
            model_start(p, MODEL_SPIN, SPIN_LOAD);
            go(p, SAVE_STEP_READ_SLOT);
        } else {
            show(window(p, PANEL_PROMPT), 24);
            p->button_prompt = 1;
            // Tells acknowledge_done that nothing was loaded, so the button returns to the slot
            // choice instead of leaving the screen.
            p->empty_shown = 1;
            go(p, SAVE_STEP_ACKNOWLEDGE, SAVE_STEP_CHOOSER_READY);
        }
        break;
    case SAVE_STEP_READ_SLOT:
        // Reads the same length from the same position as a save writes, so the global-save record
        // arrives behind the image.
        if (answered(p, memcard_funcs.memcard_read(ch, save_slot_buffer, SLOT_TRANSFER_BYTES,
                                                   save_selected_slot + 2)))
            slot_read(p);
        break;
    case SAVE_STEP_CHOOSER_CLOSE:
        // Waits for any movement to end before closing. The step then goes on at once, without
        // waiting for the closing itself to finish.
        if (save_window_busy(chooser(p))) break;
        save_window_close(chooser(p));
        slot_list(p)->active = 0;
        go(p, next_of(p));
        break;
    case SAVE_STEP_ERROR: error_message(p); break;
    case SAVE_STEP_ERROR_SHOWN: error_acknowledge(p); break;
    case SAVE_STEP_FORMAT:
        if (!answered(p, memcard_funcs.memcard_format(ch))) break;
        if (p->result == MEMCARD_DONE) {
            model_start(p, MODEL_SETTLE, MODEL_SETTLE_FRAMES);
            go(p, SAVE_STEP_FORMATTED);
        } else {
            // The raw answer is passed on as it is. The success path instead makes its own result
            // in SAVE_STEP_FORMATTED, which leads to the create question.
            error_routine(p);
        }
        break;
    case SAVE_STEP_FORMATTED:
        if (!model_settled(p)) break;
        // The card now has no file: the create question follows.
        p->result = SAVE_ERROR_NO_FILE + 1;
        error_routine(p);
        break;
    case SAVE_STEP_CREATE_START: go(p, SAVE_STEP_CREATE); break;
    case SAVE_STEP_CREATE:
        if (!answered(p, memcard_funcs.memcard_create(ch))) break;
        if (p->result == MEMCARD_DONE) go(p, SAVE_STEP_HEADER);
        else error_routine(p);
        break;
    case SAVE_STEP_HEADER:
        if (!answered(p, memcard_funcs.memcard_write(ch, memcard_state.title, MEMCARD_HEADER_BYTES, 0))) break;
        if (p->result == MEMCARD_DONE) {
            // The pictures are written one at a time from 0, and icon_written raises this count.
            p->icon_frame = 0;
            go(p, SAVE_STEP_ICON);
        } else {
            p->result = SAVE_ERROR_HEADER + 1;
            error_routine(p);
        }
        break;
    case SAVE_STEP_ICON:
        // The position is the frame number plus one, shifted by 15: 32768 for frame 0 and 65536
        // for frame 1. That keeps it apart from the small positions 0, 1 and slot + 2 used by the
        // other writes.
        if (answered(p, memcard_funcs.memcard_write(ch, memcard_state.images[p->icon_frame], SAVE_ICON_BYTES,
                                                    (p->icon_frame + 1) << 15)))
            icon_written(p);
        break;
    case SAVE_STEP_FRESH_BLOCK:
        if (answered(p, memcard_funcs.memcard_write(ch, save_system_buffer, SAVE_SYSTEM_BYTES, 1))) {
            // A failed write keeps its own answer and is not committed. Either way the result is
            // judged in SAVE_STEP_CREATED, after the model has settled.
            if (p->result == MEMCARD_DONE) p->result = memcard_commit(ch); // the new file, as a save
            model_start(p, MODEL_SETTLE, MODEL_SETTLE_FRAMES);
            go(p, SAVE_STEP_CREATED);
        }
        break;
    case SAVE_STEP_CREATED:
        if (!model_settled(p)) break;
        model_reset(p);
        // The chooser opens without reading the block back, because icon_written has already put
        // the fresh one into p->block.
        if (p->result == MEMCARD_DONE) go(p, SAVE_STEP_CHOOSER_OPEN);
        else error_routine(p);
        break;
    case SAVE_STEP_PRESENCE:
        // Overwrites p->result, so a step that goes through this check cannot leave an earlier
        // result for the step that follows.
        if (answered(p, memcard_funcs.memcard_exist(ch))) go(p, SAVE_STEP_PRESENCE_DONE);
        break;
    case SAVE_STEP_PRESENCE_DONE:
        // A card gone by now is cleaned up after; the step goes on all the same, and the next
        // card operation reports it.
        if (p->result > MEMCARD_DONE) {
            p->choice = 0;
            save_text_clear(window(p, PANEL_PROMPT));
            lines_off(p);
            model_reset(p);
        }
        go(p, next_of(p));
        break;
    case SAVE_STEP_DONE: done(p); break;
    case SAVE_STEP_ACKNOWLEDGE: acknowledge_done(p); break;
    case SAVE_STEP_LEAVE:
        // Closes the chooser as SAVE_STEP_CHOOSER_CLOSE does, but goes on to close the whole
        // panel.
        if (save_window_busy(chooser(p))) break;
        save_window_close(chooser(p));
        slot_list(p)->active = 0;
        go(p, SAVE_STEP_CLOSE);
        break;
    // Leaves the screen's leave reason as it stands, whereas Back in card_choice marks it as
    // cancelled before closing.
    case SAVE_STEP_CLOSE: p->panel_close(p); break;
    default: break;
    }
}
