// The battle's command list: six rows from the battle message file under a list cursor, greyed
// and refused by the current fighter's status; the accepted row is the answer. No cancel. Then
// the frame of the menus' portrait window (battle_scene.h), the routine that follows it.
#include "src/fightstg/fightstg_80093CF4.h"

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    FIRST_TEXT = 1, // rows 0 to 5 show texts 1 to 6
    LAST_LOCKED_ROW = 2, // with status bit 3 rows 0 to 2 are refused
    FORM_ROW = 2,        // refused with status bit 5
    PORTRAIT_FRAME = 10,
    PORTRAIT_FRAME_X = 246,
    PORTRAIT_FRAME_Y = 74,
};

bool row_refused(int32_t row, uint8_t status) {
    if ((status & BATTLE_STATUS_12) && row <= LAST_LOCKED_ROW) return true;
    return (status & BATTLE_STATUS_17) && row == FORM_ROW;
}

} // namespace

void battle_command_open(battle_command* list) {
    auto** places = (task_object**)list->task.work;
    const uint8_t* texts = battle_menu_file(BATTLE_CAPTION_MESSAGES);
    uint8_t status = battle_current_slot(BATTLE_SIDE_PARTY)->status;
    for (int32_t i = 0; i < BATTLE_COMMAND_ROWS; i++) {
        message_window* w = battle_menu_row_window(i);
        w->message_set_entry(w, texts, FIRST_TEXT + i);
        if (row_refused(i, status)) w->message_set_palette_row(w, BATTLE_MENU_GREY);
        places[1 + i] = &w->task;
    }
}

void battle_command_task(task_object* task, void*) {
    auto* list = (battle_command*)task;
    auto** places = (task_object**)task->work;
    if (task->state == 0) {
        battle_cursor* cursor = battle_cursor_new(&battle_command_layout);
        cursor->row = list->start_row;
        places[0] = &cursor->task;
        battle_command_open(list);
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (!(pad_state.pad_pressed(0) & BATTLE_PAD_CIRCLE)) return;
    sound_module.sound_play(BATTLE_SOUND_CONFIRM);
    auto* cursor = (battle_cursor*)places[0];
    if (!cursor || row_refused(cursor->row, battle_current_slot(BATTLE_SIDE_PARTY)->status)) return;
    *list->result = cursor->row;
    cursor->done = 1;
    task->set_state(task, TASK_STATE_END);
}

task_object* battle_command_new(int32_t start_row, int32_t* result) {
    auto* list = (battle_command*)task_create(battle_command_task, (int32_t)sizeof(battle_command),
                                              BATTLE_COMMAND_PLACES * (int32_t)TASK_PLACE_SIZE);
    list->start_row = start_row;
    list->result = result;
    *result = BATTLE_MENU_OPEN;
    return &list->task;
}

// Its sprite object lives only for the call: the caller's is made current again, so that no later
// draw goes through it.
void battle_portrait_frame() {
    sprite_object* previous = sprite_current;
    sprite_object frame;
    sprite_init(&frame);
    sprite_bind_layer(BATTLE_MENU_LAYER, 0);
    sprite_draw(battle_interface_sprites(), PORTRAIT_FRAME, PORTRAIT_FRAME_X, PORTRAIT_FRAME_Y);
    sprite_make_current(previous);
}
