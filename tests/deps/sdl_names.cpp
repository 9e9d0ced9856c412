// The settings model keeps SDL's scancode names without linking SDL: they must be SDL's.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "settings/scancodes.h"

TEST(SdlNames, ScancodeNamesAreSdls) {
    for (uint32_t code = 0; code < kestrune::SCANCODE_COUNT; code++) {
        const char* ours = kestrune::scancode_name(code);
        const char* sdls = SDL_GetScancodeName((SDL_Scancode)code);
        EXPECT_STREQ(ours, sdls) << "scancode " << code;
        if (!*sdls) continue;
        // The game asks SDL, the settings model its copy: every spelling finds the same key.
        std::string lower = sdls, upper = sdls;
        for (char& c : lower) c = (char)tolower((unsigned char)c);
        for (char& c : upper) c = (char)toupper((unsigned char)c);
        for (const std::string& spelling : {std::string(sdls), lower, upper})
            EXPECT_EQ(kestrune::scancode_from_name(spelling), (uint32_t)SDL_GetScancodeFromName(spelling.c_str())) << spelling;
    }
}
