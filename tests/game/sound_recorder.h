// Sounds recorded instead of played: the game tests point the sound module's play routine at
// the recorder and compare the ids it kept, in play order.
#pragma once
#include <cstdint>
#include <vector>

// Plays every sound into the record from now on, starting from an empty record.
void sound_recorder_install();
// The ids played since the recorder was installed or the record last cleared.
std::vector<uint32_t>& recorded_sounds();
