// The settings model keeps SDL's scancode names without linking SDL: they must be SDL's.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "settings/scancodes.h"

TEST(SdlNames, ScancodeNamesAreSdls) {
    for (uint32_t code = 0; code < kestrune::SCANCODE_COUNT; code++) {
        const char* ours = kestrune::scancode_name(code);
        const char* sdls = SDL_GetScancodeName((SDL_Scancode)code);
        EXPECT_STREQ(ours, sdls) << "scancode " << code;
        if (*sdls) {
            EXPECT_EQ(kestrune::scancode_from_name(sdls), (uint32_t)SDL_GetScancodeFromName(sdls)) << sdls;
        }
    }
}
