// A stand-in of the deck editor's keyboard copy: recorded with its initial text; it is finished
// on its first frame with the initial text unchanged, and closed as soon as it is asked to.
#include <cstring>

#include "src/main/standin_calls.h"
#include "src/screens/keyboard.h"

namespace {

enum : int32_t { NAME_BYTES = 20 };

struct standin_keyboard {
    keyboard k;
    uint8_t text[NAME_BYTES];
};

void finished_at_once(task_object* task, void*) {
    if (task->state == 0) task->set_substate(task, KEYBOARD_FINISHED);
}

void take_text(task_object* task, uint8_t* out) {
    memset(out, 0, NAME_BYTES);
    memcpy(out, ((standin_keyboard*)task)->text, NAME_BYTES);
}

void finish(task_object* task) { task->set_state(task, KEYBOARD_CLOSED); }

} // namespace

task_object* stcrddek_keyboard_new(const uint8_t* text) {
    standin_call("stcrddek_keyboard_new", "%s", (const char*)text);
    auto* s = (standin_keyboard*)task_create(finished_at_once, (int32_t)sizeof(standin_keyboard), 0);
    for (int32_t i = 0; i < NAME_BYTES && text[i]; i++) s->text[i] = text[i];
    s->k.keyboard_take_text = take_text;
    s->k.keyboard_finish = finish;
    return &s->k.task;
}
