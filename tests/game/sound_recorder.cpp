/*
 * Points the sound module's play routine at a function that only keeps the ids, in one list shared
 * program-wide.
 */
#include "game/sound_recorder.h"

#include "src/main/sound.h"

namespace {

int32_t record_sound(uint32_t id) {
    recorded_sounds().push_back(id);
    return 0;
}

} // namespace

void sound_recorder_install() {
    sound_module.sound_play = record_sound;
    recorded_sounds().clear();
}

std::vector<uint32_t>& recorded_sounds() {
    static std::vector<uint32_t> played;
    return played;
}
