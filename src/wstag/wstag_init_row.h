// The common rules of the stage scripts' inits that name one map data file F (sprites F:0, walk
// map F:1, map objects F:2, encounter map F:3, tiles F - 1, texture F - 2, the bank's first
// sequence as music, every table), which a row overrides, and the music choices such inits make by
// game mode. Not the framework that runs the inits (wstag.h).
#pragma once
#include <cstdint>
#include <initializer_list>

#include "src/wstag/wstag.h"

enum : int32_t {
    WSTAG_MUSIC_BASE = 0x60000000, // a bank's first sequence as the map's music
    WSTAG_MUSIC_BANK_STEP = 0x40000,
    WSTAG_LATE_BANK = 31,
    WSTAG_LATE_MUSIC = WSTAG_MUSIC_BASE + WSTAG_LATE_BANK * WSTAG_MUSIC_BANK_STEP,
};

inline constexpr uint8_t WSTAG_ALL_TABLES = WSTAG_HAS_MAP_SPRITES | WSTAG_HAS_MAP_OBJECTS | WSTAG_HAS_SPRITE_SHEETS |
                                            WSTAG_HAS_ACTORS | WSTAG_HAS_ENCOUNTERS;
inline constexpr uint8_t WSTAG_TINT_DIM[4] = {0x54, 0x67, 0x96, 0}, WSTAG_TINT_NEUTRAL[4] = {0x80, 0x80, 0x80, 0};
// The dim tint with its fourth byte 1.
inline constexpr uint8_t WSTAG_TINT_DIM_ON[4] = {0x54, 0x67, 0x96, 1};

// The music choices: bank 31 in modes 39 and 40 (A); always but in mode 38 with flag 0x1A0A set
// (B).
inline constexpr wstag_choice WSTAG_NO_SECOND_PAIR = {WSTAG_CHOICE_NONE, {{1, 0}, {1, 0}}, 0, 0, 0, 0};
inline constexpr wstag_choice WSTAG_MUSIC_A = {
    WSTAG_CHOICE_SOUND_IN_MODES, {{39, 40}, {1, 0}}, 0, 0, WSTAG_LATE_BANK, WSTAG_LATE_MUSIC};
inline constexpr wstag_choice WSTAG_MUSIC_B = {
    WSTAG_CHOICE_SOUND_UNLESS_FLAG, {{1, 0}, {1, 0}}, 38, 0x1A0A, WSTAG_LATE_BANK, WSTAG_LATE_MUSIC};
// Bank 31 in modes 39 and 40 and in the range [first, last].
constexpr wstag_choice wstag_music_also_in(int32_t first, int32_t last) {
    return {WSTAG_CHOICE_SOUND_IN_MODES, {{first, last}, {39, 40}}, 0, 0, WSTAG_LATE_BANK, WSTAG_LATE_MUSIC};
}

// An init by the common rules for map data file F; each override returns the changed row.
struct wstag_init_row {
    wstag_init in;
    int32_t file;
    constexpr wstag_init_row(int32_t f, int32_t x, int32_t y, int32_t bank, int32_t text_base)
        : in{f - 1, f << 16, f - 2, text_base, x, y, 0, {0, 0, 0, 0}, bank, WSTAG_MUSIC_BASE + bank * WSTAG_MUSIC_BANK_STEP,
             WSTAG_ALL_TABLES, {{0, f << 16 | 1}, {7, f << 16 | 2}, {-1, 0}, {-1, 0}}, WSTAG_NO_SECOND_PAIR},
          file(f) {}
    // Slot 4 (the encounter map) after the others: F:3.
    constexpr wstag_init_row encounter_map() const {
        wstag_init_row r = *this;
        r.in.slots[2] = {4, file << 16 | 3};
        return r;
    }
    // The slots in the order set, each with its entry of F.
    constexpr wstag_init_row slots(std::initializer_list<wstag_slot> list) const {
        wstag_init_row r = *this;
        int32_t i = 0;
        for (const wstag_slot& s : list) r.in.slots[i++] = {s.slot, file << 16 | s.entry};
        for (; i < WSTAG_SLOTS_MOST; i++) r.in.slots[i] = {-1, 0};
        return r;
    }
    constexpr wstag_init_row sprites(int32_t entry) const {
        wstag_init_row r = *this;
        r.in.sprites_entry = file << 16 | entry;
        return r;
    }
    constexpr wstag_init_row tiles(int32_t id) const {
        wstag_init_row r = *this;
        r.in.tiles_file = id;
        return r;
    }
    constexpr wstag_init_row texture(int32_t id) const {
        wstag_init_row r = *this;
        r.in.texture_file = id;
        return r;
    }
    constexpr wstag_init_row tint(const uint8_t (&rgb)[4]) const {
        wstag_init_row r = *this;
        for (int32_t i = 0; i < 4; i++) r.in.tint[i] = rgb[i];
        return r;
    }
    constexpr wstag_init_row without(uint8_t tables) const {
        wstag_init_row r = *this;
        r.in.tables = (uint8_t)(r.in.tables & ~tables);
        return r;
    }
    // Two or three encounter tables, chosen by game mode.
    template <int32_t N> constexpr wstag_init_row encounter_sets() const {
        static_assert(N == 2 || N == 3, "an overlay picks among two or three encounter tables");
        wstag_init_row r = *this;
        r.in.tables |= N == 3 ? WSTAG_ENCOUNTERS_THREE : WSTAG_ENCOUNTERS_TWO;
        return r;
    }
    // Two map-object tables, chosen by game mode.
    constexpr wstag_init_row two_map_object_sets() const {
        wstag_init_row r = *this;
        r.in.tables |= WSTAG_MAP_OBJECTS_TWO;
        return r;
    }
    constexpr wstag_init_row choice(const wstag_choice& c) const {
        wstag_init_row r = *this;
        r.in.choice = c;
        return r;
    }
};
