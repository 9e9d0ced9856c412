// The status screens' copy of the slide's start, the shared slide with its open sound.
#include "src/ststatus/ststatus_80099E5C.h"

void ststatus_slide_start(slide_record* slide, int32_t from, int32_t to, int32_t frames) {
    slide_start_variant(slide, from, to, frames, SLIDE_OPEN_SOUND);
}
