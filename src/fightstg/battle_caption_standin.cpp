// A stand-in of the battle's captions: a started caption records its kind and words and ends
// on its next frame.
#include "src/fightstg/battle_caption.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

namespace {

void caption_start(battle_caption* caption, int32_t kind, const int32_t* args) {
    standin_call("battle_caption_start", "%d, %d, %d, %d", kind, args[0], args[1], args[2]);
    caption->kind = kind;
    for (int32_t i = 0; i < BATTLE_CAPTION_ARGS; i++) caption->args[i] = args[i];
}

void caption_show_timed(battle_caption*) { standin_call("battle_caption_show_timed"); }

} // namespace

battle_caption* battle_caption_new() {
    standin_call("battle_caption_new");
    auto* caption = (battle_caption*)battle_standin_task((int32_t)sizeof(battle_caption), BATTLE_CAPTION_PLACES);
    caption->start = caption_start;
    caption->show_timed = caption_show_timed;
    return caption;
}
