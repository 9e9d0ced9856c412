// Keyboard scancode numbers and names as SDL3 gives them (SDL_Scancode values,
// SDL_GetScancodeName texts), so bindings are checked and captured without linking SDL.
#pragma once
#include <cstdint>
#include <string_view>

namespace kestrune {

enum : uint32_t {
    SCANCODE_UNKNOWN = 0,     // SDL_SCANCODE_UNKNOWN
    SCANCODE_ESCAPE = 41,     // SDL_SCANCODE_ESCAPE
    SCANCODE_COUNT = 512,     // SDL_SCANCODE_COUNT
};

// SDL's name of a scancode; "" for one without a name (as SDL_GetScancodeName).
const char* scancode_name(uint32_t scancode);
// The first scancode whose name equals the text without regard to ASCII case, or
// SCANCODE_UNKNOWN (as SDL_GetScancodeFromName).
uint32_t scancode_from_name(std::string_view name);

}  // namespace kestrune
