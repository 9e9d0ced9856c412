// The status screens' copy of the slide: a move starts with the window-open sound.
#pragma once
#include <cstdint>

#include "src/screens/slide.h"

void ststatus_slide_start(slide_record* slide, int32_t from, int32_t to, int32_t frames);
