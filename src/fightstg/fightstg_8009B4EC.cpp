// The glide of a model place to a target position and the timed sound of the animation scripts,
// with their constructors and the battle's sound effects. Both run on the battle clock, so a
// paused clock holds the glide and keeps the sound going.
#include "src/fightstg/fightstg_8009B4EC.h"

#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_800A1E84.h"
#include "src/main/records.h"
#include "src/main/sound.h"

GAME_DATA(fightstg) uint32_t battle_sound_ids[BATTLE_SOUND_EFFECTS] = {
    0x6004001E, 0x4001C,    0x40004,    0x4000A,    0x4000B,    0x4000C,    0x4004000D, 0x40014,    0x4001A,    0x40019,
    0x40017,    0x40011,    0x4000F,    0x4001F,    0x40016,    0x40010,    0x4000E,    0x40012,    0x8004103C, 0x800410BD,
    0x8004213E, 0x800421BF, 0xA0042240, 0x80042342, 0x80042444, 0x8004293E, 0x800429BF, 0x80042A40, 0x40001,    0x80042B42,
    0x80042C44, 0x80042CC5, 0x80042D46, 0x80042DC7, 0x80042E48, 0xA0042F4A, 0xA0042FCB, 0xA004303C, 0x800430BD, 0x8004313E,
    0xA00431BF, 0xA0043240, 0x800432C1, 0x80043342, 0x800433C3, 0x800434C5, 0x80043546, 0xA00435C7, 0x80043648, 0x8004374A,
    0x800437CB, 0x8004383C, 0x80043A40, 0xA0043BC3, 0xA0043C44, 0x800440BD, 0x8004413E, 0x800441BF, 0x80044240, 0x800442C1,
    0x80044444, 0x800445C7, 0x80044648, 0x800446C9, 0x8004474A, 0x8004483C, 0x41180000, 0x8004503C, 0x800450BD, 0x8004513E,
    0x800452C6, 0x80045341, 0x4001B,    0x800454C4, 0x8004583C, 0x800458BD, 0x8004593E, 0x800459BF, 0x80045A40, 0x80045AC1,
    0x80045B42, 0x80045BC3, 0x80045C44, 0x80045CC5, 0x80045D46, 0x80045DC7, 0x8004603C, 0x800460BD, 0x8004613E, 0x20040006,
};

namespace {

enum : uint32_t { MUSIC_SEQUENCE = 0x20040006 };

} // namespace

void battle_glide_task(task_object* task, void*) {
    auto* glide = (battle_glide*)task;
    switch (task->state) {
    case 2:
    case TASK_STATE_END:
        return;
    case TASK_STATE_START:
        // The first frame already shows one step of the way.
        glide->progress = battle_frame_step * glide->speed;
        task->next_state(task);
        break;
    default:
        break;
    }
    battle_camera_interp(glide->from, glide->to, glide->progress, glide->object->position);
    glide->progress += battle_frame_step * glide->speed;
    if (glide->progress > BATTLE_PROGRESS_FULL - 1) {
        for (int32_t n = 0; n < 3; n++) glide->object->position[n] = glide->to[n];
        task->set_state(task, TASK_STATE_END);
    }
}

task_object* battle_glide_new(battle_model_control* object, const int16_t* target, int32_t frames) {
    if (frames <= 0) {
        // Only a script from the disc asks for this: a glide of no time is the move itself.
        port_log("battle: a glide of %d frames is applied at once", frames);
        std::memcpy(object->position, target, sizeof object->position);
        return nullptr;
    }
    auto* glide = (battle_glide*)task_create(battle_glide_task, (int32_t)sizeof(battle_glide), 0);
    glide->object = object;
    std::memcpy(glide->from, object->position, sizeof glide->from);
    std::memcpy(glide->to, target, sizeof glide->to);
    glide->progress = 0;
    glide->speed = BATTLE_PROGRESS_FULL / frames;
    if (glide->speed == 0) {
        // Past 4,096 frames the step would be nothing and the glide would never end.
        port_log("battle: a glide of %d frames moves one step a frame", frames);
        glide->speed = 1;
    }
    return &glide->task;
}

void battle_sound_timer_task(task_object* task, void*) {
    auto* timer = (battle_sound_timer*)task;
    if (task->state == 2 || task->state == TASK_STATE_END) return;
    timer->remaining -= battle_frame_step;
    if (timer->remaining > 0) return;
    sound_module.sound_stop(timer->sound, timer->handle);
    task->set_state(task, TASK_STATE_END);
}

task_object* battle_sound_new(int32_t effect, int32_t frames) {
    if (effect == BATTLE_SOUND_MUSIC_END) {
        sound_module.sound_stop_sequence(MUSIC_SEQUENCE);
        return nullptr;
    }
    if (effect < 0 || effect > BATTLE_SOUND_MUSIC_END) {
        port_log("battle: sound effect %d does not exist: nothing plays", effect);
        return nullptr;
    }
    uint32_t id = effect == BATTLE_SOUND_MUSIC ? (uint32_t)records_state.battle_music : battle_sound_ids[effect];
    if (frames == 0) {
        sound_module.sound_play(id);
        return nullptr;
    }
    auto* timer = (battle_sound_timer*)task_create(battle_sound_timer_task, (int32_t)sizeof(battle_sound_timer), 0);
    timer->sound = id;
    timer->handle = sound_module.sound_play(id);
    timer->remaining = frames;
    return &timer->task;
}
