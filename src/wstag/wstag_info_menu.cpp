// The information menu: a list of eight entries in a box and, for the chosen one, its description
// in a second box; the last entry or cancel closes it, which ends its event.
#include "runtime/core/game_sections.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_builtin.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/wstag/wstag_choice_menus.h"

namespace {

enum : int32_t {
    GLYPH_SET = 1,
    ENTRY_X = 189,
    ENTRY_Y = 33,
    LINE_STEP = 14,
    ENTRY_OT = 1,
    CURSOR_X = 175,
    TEXT_X = 18,
    TEXT_Y = 176,
    TEXT_LINES = 3,
    TEXT_SPEED = 6,
    FIRST_DESCRIPTION = 9, // line of entry 0's description
    HELD_ROW = 7,
    ANIM_FRAMES = 10,
    ACTION_UP = 4,
    ACTION_DOWN = 6,
    ACTION_CONFIRM = 13,
    ACTION_CANCEL = 14,
    // Drawing.
    ARROW_IMAGE = 10,
    ARROW_X = 292,
    ARROW_Y = 205,
    ARROW_ROWS = 5,
    ARROW_UNITS = 3, // the row moves once the clock is more than this past the mark
    LIST_X = 168,
    LIST_Y = 24,
    TEXT_BOX_IMAGE = 69,
    TEXT_BOX_X = 0,
    TEXT_BOX_Y = 172,
    PIVOT_X = 320,
    PIVOT_Y = 86,
    // A list of five entries takes the first image in list_images. With the eight entries opened
    // here, 8 - 5 = 3 picks image 36.
    FEWEST_ENTRIES = 5,
    // Sub-states of state 1.
    OPEN_LIST = 0,
    // The steps of each run, 1 to 2, 3 to 7 and 10 to 11, must stay consecutive because
    // next_substate moves between them. Jumps out of a run use set_substate.
    FILL_LIST = 1,
    CHOOSE = 2,
    OPEN_TEXT = 3,
    FILL_TEXT = 4,
    READ_TEXT = 5,
    CLOSE_TEXT = 6,
    TEXT_CLOSED = 7,
    CLOSE_LIST = 10,
    LIST_CLOSED = 11,
};

enum : uint32_t {
    SOUND_CURSOR = 0x8004513E,
    SOUND_CONFIRM = 0x8004503C,
    SOUND_CANCEL = 0x800450BD,
    SOUND_PAGE = 0x4001C,
};

// The list box's image by entry count, from 5 entries on.
const int32_t list_images[] = {28, 27, 25, 36};

// The texts of each menu event: (file, entry); the file is a base to which the language is added.
struct menu_texts {
    int32_t event;
    uint32_t file, entry;
};
// Matched on the event's id when the menu is created. The first row also serves an id that is not
// listed.
const menu_texts texts_of_events[] = {
    {8, 274, 1}, {1602, 0x158, 1}, {1604, 0x158, 2}, {1616, 0x158, 8}, {1618, 0x158, 9},
};

GAME_BSS(fieldstg) sprite_object info_menu_sprite;

// Valid because open stores the address of each window's task member in its place, so place
// numbers here must match those open fills.
message_window* window_at(task_object* task, int32_t place) { return (message_window*)field_place(task, place); }
message_cursor* cursor_of(task_object* task) { return (message_cursor*)field_place(task, WSTAG_INFO_MENU_CURSOR_PLACE); }

// Packs the file number into the upper 16 bits and the entry into the lower. For event 1616 in
// language 2, that is file 0x15A, entry 8, or 0x15A0008. Callers check the result for null before
// using it.
const uint8_t* texts(const wstag210_info_menu_task* m) {
    const menu_texts& t = texts_of_events[m->texts];
    return cdload_module.cdload_get_entry((int32_t)((t.file + (uint32_t)records_language) << 16 | t.entry));
}

// Moving accepts held-button repeats, while confirm and cancel need a fresh press. The cursor
// stops at both ends without wrapping. Up and down together cancel out in the middle of the list,
// but at entry 0 only down takes effect.
void choose(wstag210_info_menu_task* m) {
    task_object* task = &m->task;
    const uint16_t moved = (uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0));
    int32_t cursor = m->cursor;
    if (pad_action(moved, ACTION_UP) && cursor > 0) cursor--;
    if (pad_action(moved, ACTION_DOWN) && cursor < m->count - 1) cursor++;
    if (cursor != m->cursor) {
        m->cursor = cursor;
        sound_module.sound_play(SOUND_CURSOR);
        cursor_of(task)->cursor_set_position(cursor_of(task), CURSOR_X, ENTRY_Y + LINE_STEP * cursor);
        // A frame that moves the cursor ignores confirm and cancel, so a choice is never made on
        // an entry the player has only just reached.
        return;
    }
    const uint16_t now = pad_state.pad_pressed(0);
    if (pad_action(now, ACTION_CONFIRM)) {
        sound_module.sound_play(SOUND_CONFIRM);
        task->set_substate(task, m->cursor == m->count - 1 ? CLOSE_LIST : OPEN_TEXT);
    } else if (pad_action(now, ACTION_CANCEL)) {
        sound_module.sound_play(SOUND_CANCEL);
        task->set_substate(task, CLOSE_LIST);
    }
}

// The end test comes first, so a finished text goes straight to closing. Otherwise confirm acts by
// the window's condition: while it waits, it sounds and hides the arrow; while text is still
// appearing, it reveals the rest of the page.
void read_text(wstag210_info_menu_task* m) {
    task_object* task = &m->task;
    message_window* text = window_at(task, WSTAG_INFO_MENU_TEXT_PLACE);
    if (text->message_end_reached(text)) {
        task->next_substate(task);
        return;
    }
    const bool confirm = pad_action(pad_state.pad_pressed(0), ACTION_CONFIRM);
    if (text->message_is_waiting(text)) {
        if (confirm) {
            sound_module.sound_play(SOUND_PAGE);
            m->arrow = 0;
        } else {
            m->arrow = 1;
        }
    } else if (confirm) {
        text->message_reveal_page(text);
    }
}

void run(wstag210_info_menu_task* m) {
    task_object* task = &m->task;
    message_cursor* cursor = cursor_of(task);
    message_window* text = window_at(task, WSTAG_INFO_MENU_TEXT_PLACE);
    switch (task->substate) {
    case FILL_LIST:
        // Texts and cursor stay hidden until the box has finished opening, so nothing shows
        // outside a half-grown frame.
        if (!window_anim_step(&m->list_box)) break;
        for (int32_t i = 0; i < m->count; i++) {
            message_window* w = window_at(task, i);
            if (const uint8_t* t = texts(m)) w->message_set_entry(w, t, i + 1);
            w->message_set_visible(w, 1);
        }
        cursor->cursor_set_visible(cursor, 1);
        task->next_substate(task);
        break;
    case CHOOSE: choose(m); break;
    case OPEN_TEXT:
        // The cursor stays visible on the chosen entry, held and in another palette row, until
        // TEXT_CLOSED undoes both.
        cursor->cursor_set_hold(cursor, 1);
        cursor->cursor_set_palette_row(cursor, HELD_ROW);
        window_anim_start(&m->text_box, 1);
        task->next_substate(task);
        break;
    case FILL_TEXT:
        if (!window_anim_step(&m->text_box)) break;
        if (const uint8_t* t = texts(m)) text->message_set_entry(text, t, m->cursor + FIRST_DESCRIPTION);
        text->message_set_speed(text, TEXT_SPEED);
        text->message_set_visible(text, 1);
        task->next_substate(task);
        break;
    case READ_TEXT: read_text(m); break;
    case CLOSE_TEXT:
        window_anim_start(&m->text_box, 0);
        // Hidden as the closing starts, the reverse of opening, where the text appears only after
        // the box is done.
        text->message_set_visible(text, 0);
        task->next_substate(task);
        break;
    case TEXT_CLOSED:
        if (!window_anim_step(&m->text_box)) break;
        cursor->cursor_set_hold(cursor, 0);
        cursor->cursor_set_palette_row(cursor, 0);
        task->set_substate(task, CHOOSE);
        break;
    case CLOSE_LIST:
        for (int32_t i = 0; i < m->count; i++) window_at(task, i)->message_set_visible(window_at(task, i), 0);
        cursor->cursor_set_visible(cursor, 0);
        window_anim_start(&m->list_box, 0);
        task->next_substate(task);
        break;
    case LIST_CLOSED:
        if (window_anim_step(&m->list_box)) task->set_state(task, TASK_STATE_END);
        break;
    // OPEN_LIST arrives here, as it has no case of its own.
    default:
        window_anim_start(&m->list_box, 1);
        task->set_substate(task, FILL_LIST);
        break;
    }
}

void draw(wstag210_info_menu_task* m) {
    if (m->arrow) {
        const int32_t now = gfx_module.gfx_clock();
        // With a limit of 3, the row changes once 4 or more units have passed, then cycles 0 to 4.
        if (now - m->arrow_mark > ARROW_UNITS) {
            m->arrow_mark = now;
            m->arrow_row = (m->arrow_row + 1) % ARROW_ROWS;
        }
    }
    sprite_object* previous = sprite_current;
    const uint8_t* bank = field_window_sprites(&info_menu_sprite);
    if (!bank) return;
    if (m->arrow) {
        sprite_set_palette_row(m->arrow_row);
        sprite_draw(bank, ARROW_IMAGE, ARROW_X, ARROW_Y);
        // Back to row 0 so the boxes are not drawn in the arrow's colours.
        sprite_set_palette_row(0);
    }
    field_window_box(bank, m->list_box, list_images[m->count - FEWEST_ENTRIES], LIST_X, LIST_Y, PIVOT_X, PIVOT_Y);
    field_window_box(bank, m->text_box, TEXT_BOX_IMAGE, TEXT_BOX_X, TEXT_BOX_Y, PIVOT_X, PIVOT_Y);
    sprite_make_current(previous);
}

// Creates every window hidden, leaving run to show them once their box is open. Entry rows are 14
// apart, from y 33 to 131 for the eighth.
void open(wstag210_info_menu_task* m) {
    task_object* task = &m->task;
    task->set_state(task, 1);
    m->list_box.frames = ANIM_FRAMES;
    m->text_box.frames = ANIM_FRAMES;
    for (int32_t i = 0; i < WSTAG_INFO_MENU_ENTRIES; i++) {
        message_window* w = message_open(FIELD_LAYER_MAP, GLYPH_SET, ENTRY_X, ENTRY_Y + LINE_STEP * i);
        w->message_set_ot_entry(w, ENTRY_OT);
        w->message_set_visible(w, 0);
        field_place(task, i) = &w->task;
    }
    message_cursor* cursor = message_cursor_new(FIELD_LAYER_MAP, GLYPH_SET, CURSOR_X, ENTRY_Y);
    cursor->cursor_set_visible(cursor, 0);
    field_place(task, WSTAG_INFO_MENU_CURSOR_PLACE) = &cursor->task;
    message_window* text = message_open(FIELD_LAYER_MAP, GLYPH_SET, TEXT_X, TEXT_Y);
    text->message_set_lines(text, TEXT_LINES);
    text->message_set_visible(text, 0);
    field_place(task, WSTAG_INFO_MENU_TEXT_PLACE) = &text->task;
    m->count = WSTAG_INFO_MENU_ENTRIES;
}

} // namespace

void wstag210_info_menu(task_object* task, void*) {
    auto* m = (wstag210_info_menu_task*)task;
    switch (task->state) {
    case TASK_STATE_START: open(m); break;
    case 1:
        run(m);
        // run may have just ended the task, in which case the menu must not be drawn again.
        if (task->state == 1) draw(m);
        break;
    default: break;
    }
}

// Picks the texts row now, before the task's first run, since texts indexes the table with it
// unchecked. The event passed must be a field_event.
task_object* wstag210_info_menu_new(task_object* event) {
    auto* m = (wstag210_info_menu_task*)task_create(wstag210_info_menu, WSTAG_INFO_MENU_BYTES,
                                                    WSTAG_INFO_MENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    const int32_t id = ((field_event*)event)->id;
    m->texts = 0;
    for (int32_t i = 0; i < (int32_t)(sizeof texts_of_events / sizeof texts_of_events[0]); i++)
        if (texts_of_events[i].event == id) m->texts = i;
    return &m->task;
}
