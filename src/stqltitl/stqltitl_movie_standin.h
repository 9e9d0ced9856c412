// The movies' place of the title stage: a stand-in until the movies are built.
#pragma once
#include <cstdint>

struct task_object;

// A task that records the movie asked for and requests the title at once.
task_object* movie_scene_task_new(int32_t movie);
