// Where the translated game's variables live: one data and one zero-filled section per
// overlay ("main" for the executable), so that the overlay loader, reset and save states
// find them through the linker's start and stop symbols. The runtime's own globals stay
// outside these sections.
#pragma once
#include <cstdint>

#define GAME_DATA(overlay) __attribute__((section("quilmo_data_" #overlay), used))
#define GAME_BSS(overlay) __attribute__((section("quilmo_bss_" #overlay), used))

// The bounds of an overlay's two sections, for its descriptor.
#define GAME_SECTION_BOUNDS(overlay)                                                        \
    extern "C" uint8_t __start_quilmo_data_##overlay[], __stop_quilmo_data_##overlay[];    \
    extern "C" uint8_t __start_quilmo_bss_##overlay[], __stop_quilmo_bss_##overlay[]

#define GAME_DATA_START(overlay) __start_quilmo_data_##overlay
#define GAME_DATA_END(overlay) __stop_quilmo_data_##overlay
#define GAME_BSS_START(overlay) __start_quilmo_bss_##overlay
#define GAME_BSS_END(overlay) __stop_quilmo_bss_##overlay

// The bounds of an overlay that may have no variables yet: the linker defines the bounds only
// of sections that exist, so these are weak, and a missing section reads as an empty range
// at a placeholder.
#define GAME_SECTION_BOUNDS_OPTIONAL(overlay)                                                                      \
    extern "C" __attribute__((weak)) uint8_t __start_quilmo_data_##overlay[], __stop_quilmo_data_##overlay[];      \
    extern "C" __attribute__((weak)) uint8_t __start_quilmo_bss_##overlay[], __stop_quilmo_bss_##overlay[]

inline uint8_t game_no_section[1];
#define GAME_OPTIONAL_BOUND(bound) ((bound) ? (bound) : game_no_section)
#define GAME_OPTIONAL_DATA_START(overlay) GAME_OPTIONAL_BOUND(__start_quilmo_data_##overlay)
#define GAME_OPTIONAL_DATA_END(overlay) GAME_OPTIONAL_BOUND(__stop_quilmo_data_##overlay)
#define GAME_OPTIONAL_BSS_START(overlay) GAME_OPTIONAL_BOUND(__start_quilmo_bss_##overlay)
#define GAME_OPTIONAL_BSS_END(overlay) GAME_OPTIONAL_BOUND(__stop_quilmo_bss_##overlay)
