// The battle's item menu: the owned items whose data marks them usable in battle, seven to a
// page turned by L1 and R1 without wrapping, with the description and owned count of the item
// under the cursor. Not the item's use: the dispatcher reports the chosen item.
#include "src/fightstg/fightstg_8009543C.h"

#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    COUNT_X = 120,
    COUNT_Y = 169,
    GLYPH_SET = 1,
    FIRST_ROW_PLACE = 1,
    DESCRIPTION_PLACE = 8,
    COUNT_PLACE = 9,
    ITEM_DESCRIPTIONS = 99,
    TEXT_NO_ITEM = 21,
    TEXT_NO_COUNT = 26,
    USABLE_IN_BATTLE = 0x02, // bit 1 of the item data's first byte
};
// battle_menu_page_windows puts the rows from place 1 and the description after them.
static_assert(FIRST_ROW_PLACE == 1 && DESCRIPTION_PLACE == FIRST_ROW_PLACE + (int32_t)BATTLE_ITEM_PAGE_ROWS);

int32_t rows_from(const battle_item_menu* m, int32_t page) {
    return battle_menu_page_rows(m->usable_count, page, BATTLE_ITEM_PAGE_ROWS);
}

// Shows the text and owned count for the item under the cursor. The cursor must already be in its
// place, and its row must lie within the current page's items.
void describe(battle_item_menu* m) {
    message_window* d = battle_menu_place(&m->task, DESCRIPTION_PLACE);
    message_window* n = battle_menu_place(&m->task, COUNT_PLACE);
    // With no usable item there is nothing to index, so both windows get fixed texts instead.
    if (m->usable_count == 0) {
        d->message_set_entry(d, battle_menu_file(BATTLE_CAPTION_MESSAGES), TEXT_NO_ITEM);
        n->message_set_entry(n, battle_menu_file(BATTLE_CAPTION_MESSAGES), TEXT_NO_COUNT);
        return;
    }
    // The list is flat: with seven rows to a page, row 2 of page 1 is entry 1 * 7 + 2 = 9.
    int32_t item = m->usable[m->page * BATTLE_ITEM_PAGE_ROWS + battle_menu_cursor(&m->task)->row];
    d->message_set_entry(d, battle_menu_file(ITEM_DESCRIPTIONS), item);
    n->message_set_number(n, 0, gamestate_data.bag[item]);
}

} // namespace

void battle_item_menu_draw(battle_item_menu* m) {
    const int32_t first = m->page * BATTLE_ITEM_PAGE_ROWS;
    // Stops at the page's last item, so a short last page gets no icons on its empty rows.
    for (int32_t i = 0; i < rows_from(m, m->page); i++)
        battle_menu_row_icon(&m->sprite, records_funcs.records_char_table(m->usable[first + i]), i);
    battle_menu_page_frames(&m->sprite, m->page, m->page_count);
}

// Opens the windows that the texts are written into, so it has to run before
// battle_item_menu_texts.
void battle_item_menu_open(battle_item_menu* m) {
    battle_menu_page_windows(&m->task, BATTLE_ITEM_PAGE_ROWS);
    auto** places = (task_object**)m->task.work;
    places[COUNT_PLACE] = &battle_menu_window(GLYPH_SET, COUNT_X, COUNT_Y)->task;
}

void battle_item_menu_texts(battle_item_menu* m) {
    const uint8_t* names = battle_menu_file(BATTLE_CAPTION_ITEM_NAMES);
    int32_t rows = rows_from(m, m->page);
    for (int32_t i = 0; i < BATTLE_ITEM_PAGE_ROWS; i++) {
        message_window* w = battle_menu_place(&m->task, FIRST_ROW_PLACE + i);
        if (i < rows) {
            w->message_set_entry(w, names, m->usable[m->page * BATTLE_ITEM_PAGE_ROWS + i]);
        } else {
            // Rows past the last item are blanked, or they would keep the names of the page shown
            // before.
            w->message_set_text(w, (const uint8_t*)"");
        }
    }
    describe(m);
}

// The first run builds the usable list, the cursor and the windows; state 1 draws and reads the
// pad on each run; the end state frees the list.
void battle_item_menu_task(task_object* task, void*) {
    auto* m = (battle_item_menu*)task;
    if (task->state == TASK_STATE_END) {
        if (m->usable) heap_funcs.heap_free(m->usable);
        // Cleared so that another run in this state does not free the block twice.
        m->usable = nullptr;
        return;
    }
    if (task->state == 0) {
        int32_t owned = records_list_owned_within(BATTLE_ITEM_CATEGORY, m->items, RECORDS_CATEGORY_LIST_MOST);
        m->items[owned] = 0;
        // An empty bag takes no block: the heap answers 0 bytes with a pointer at the next
        // block's header.
        if (owned)
            m->usable = (int16_t*)heap_funcs.heap_alloc_tagged((uint32_t)owned * 2, HEAP_TAG_SCENE);
        // The block has room for all owned items at two bytes each, and the loop adds at most one
        // entry per item, so it cannot overrun.
        m->usable_count = 0;
        for (int32_t k = 0; k < owned; k++) {
            const records_item_record* r = records_funcs.records_item(m->items[k]);
            // Items without a record or without data are left out, as there is no flag byte to
            // test.
            if (r && r->equipment && (r->equipment[0] & USABLE_IN_BATTLE)) m->usable[m->usable_count++] = (int16_t)m->items[k];
        }
        // Rounds up: 7 items give 1 page, 8 give (8 + 6) / 7 = 2, and none give 0.
        m->page_count = (m->usable_count + BATTLE_ITEM_PAGE_ROWS - 1) / BATTLE_ITEM_PAGE_ROWS;
        // Written into the layout itself: an empty list keeps the count of the last opening.
        if (m->usable_count) battle_item_layout.rows = rows_from(m, 0);
        ((task_object**)task->work)[0] = &battle_cursor_new(&battle_item_layout)->task;
        // The cursor is created above and the windows here, both before the texts, whose
        // description reads the cursor's row.
        battle_item_menu_open(m);
        battle_item_menu_texts(m);
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    battle_item_menu_draw(m);
    battle_cursor* cursor = battle_menu_cursor(&m->task);
    uint16_t pressed = pad_state.pad_pressed(0);
    // A turned page rewrites all rows and the description with them; otherwise only a moved cursor
    // calls for a new description.
    if (battle_menu_turn_page(cursor, pressed, &m->page, m->page_count, m->usable_count,
                              BATTLE_ITEM_PAGE_ROWS)) {
        battle_item_menu_texts(m);
        sound_module.sound_play(BATTLE_SOUND_MOVE);
    } else if (cursor->row != m->last_row) {
        describe(m);
    }
    m->last_row = cursor->row;
    if (pressed & BATTLE_PAD_CIRCLE) {
        sound_module.sound_play(BATTLE_SOUND_CONFIRM);
        // The sound has played, but an empty list has nothing to report, so the menu stays open.
        if (m->usable_count == 0) return;
        *m->result = m->usable[m->page * BATTLE_ITEM_PAGE_ROWS + cursor->row];
        // The cursor is a task of its own and is told separately that the menu has finished.
        cursor->done = 1;
        task->set_state(task, TASK_STATE_END);
    } else if (pressed & BATTLE_PAD_CROSS) {
        battle_menu_cancel(task, m->result);
    }
}

// The result is written through the caller's pointer on a later run, so it must stay valid until
// the menu ends. Until then it holds BATTLE_MENU_OPEN.
task_object* battle_item_menu_new(int32_t* result) {
    auto* m = (battle_item_menu*)task_create(battle_item_menu_task, (int32_t)sizeof(battle_item_menu),
                                             BATTLE_ITEM_MENU_PLACES * (int32_t)TASK_PLACE_SIZE);
    sprite_init(&m->sprite);
    *(m->result = result) = BATTLE_MENU_OPEN;
    return &m->task;
}
