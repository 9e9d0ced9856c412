// The journey disc: one synthetic disc that a game plays on from power-on to a loaded save.
// Its executable and overlays are the compiled-code images of one variant (compiled_disc.h),
// so the program imports it as it would a user's disc; its data files are those the front end,
// the field, a battle, the status screen and the memory-card screen load, with pictures whose
// every frame shows a flat colour of its own (picture_builder.h), so that a screenshot shows
// which frame is drawn where.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/compiled_disc.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"

// A sheet of the disc: its frames and the seed of their colours. The seeds of the sheets one
// screen shows are distinct; screens that never show together share them.
struct journey_sheet {
    uint8_t seed;
    std::vector<flat_frame> frames;
};
// Puts the file into the recipe in place of a file of the same id.
void journey_put_file(game_disc_recipe& recipe, game_disc_file file);
// Puts the sheet as two files: entry 0 of one its frame table, entry 0 of the other its picture
// (with tim_list, a file of the one TIM, as the screen uploads it), the picture's palette lines
// holding palettes_per_line frames' palettes each (fewer make a narrower picture).
void journey_sheet_files(game_disc_recipe& recipe, int32_t frames_file, int32_t picture_file, const journey_sheet& sheet,
                         bool tim_list, int32_t palettes_per_line = 16);

// The colour frame id of the sheet shows in palette row row; the test fails when the sheet has
// no such frame.
std::array<int, 3> journey_colour(const journey_sheet& sheet, uint8_t id, int32_t row = 0);

// The country select's pictures (file 0x08A3): frame 0 the backdrop (128 x 96), 1 to 3 the title
// pieces (piece 1 left of its drawing place), 4 + n the highlight of choice n. The screens' own
// tests lay out their synthetic pictures with the frames of these sheets too.
journey_sheet journey_country_sheet();

// The title's pictures: the logo (file 0x094D, language 2's) of frames 0 to 22, 16 x 8 but the
// menu's highlight (24 x 10, 20 pixels right of its place), which shows beside the item it
// marks; the backdrop (file 0x0887) of three pages, each one frame 0 of 107 x 240 from x 107 x
// page, and the sparkles' frames 10k + 1 and 10k + 2 (k of 0 to 7, 8 x 8) that the backdrop's scripts show.
enum : uint8_t { JOURNEY_TITLE_HIGHLIGHT = 7 };
journey_sheet journey_logo_sheet();
journey_sheet journey_backdrop_sheet(int32_t page);
journey_sheet journey_sparkle_sheet();

// The intro movie of language 2 (stream file 2036): frames 1 to JOURNEY_MOVIE_FRAMES, each a
// flat grey of luma level JOURNEY_MOVIE_LEVEL.
enum : int32_t { JOURNEY_MOVIE_FRAMES = 150, JOURNEY_MOVIE_LEVEL = 200 };

// The new game's set-up (map 0x0500): its sheet (files 0x028A and 0x028B, at (640, 256)), its
// backdrop (0x02C4 and 0x08A7, at (448, 256)) and the naming keyboard's picture (0x0770 and
// 0x0771, at (320, 256)), with the frames the screen draws.
journey_sheet journey_new_game_sheet();
journey_sheet journey_new_game_backdrop();
journey_sheet journey_keyboard_sheet();

// The card battle's files: its sprite sheet (605), the opponent file (1956) whose opponent 1
// plays a deck of card 1 (plan group 0) and gives reward row 3, the card data files (2038 to
// 2042: every card of category 1, cost 0) and the texts it shows; the starter deck, the new
// game's deck 0, holds cards 1 to 40.
enum : int32_t { JOURNEY_CARD_REWARD_ROW = 3 };

// The first map, 0x0200 (WSTAG200's): JOURNEY_MAP_COLUMNS x JOURNEY_MAP_ROWS blocks of flat
// ground whose tile blocks each show a flat colour of their own (field_block_rgb), the map's
// sprite bank and picture, and the title card's name and subtitle texts.
enum : int32_t { JOURNEY_FIRST_MAP = 0x0200, JOURNEY_MAP_COLUMNS = 10, JOURNEY_MAP_ROWS = 4 };

// ---- the save's stretch (journey_disc_save.cpp)
// The window sheet (file 646, its picture 647): the message windows' pieces and the frames of
// the field menu's and the status pages' panels: the party panel's lower part (drawn over
// the upper bar's left) and side, the upper bar, the menu's title bar, bottom bar and the
// backdrops of its six options (with the save option) and five (on the status screen); and the
// colours of the fonts' glyphs, frames that nothing draws. The menu draws a backdrop at y 40
// and its rows from y 49, JOURNEY_MENU_ROW apart, and stretches the six options' backdrop by
// 8/7 for seven: each backdrop is a row taller than its rows, so that they lie inside it.
enum : uint8_t {
    JOURNEY_PANEL_LOWER = 21,
    JOURNEY_PANEL_SIDE = 22,
    JOURNEY_PANEL_UPPER = 23,
    JOURNEY_MENU_TITLE = 24,
    JOURNEY_MENU_BOTTOM = 26,
    JOURNEY_MENU_SIX_OPTIONS = 27,
    JOURNEY_MENU_FIVE_OPTIONS = 28,
    JOURNEY_GLYPH_CURSOR = 200,
    JOURNEY_GLYPH_NAME = 201,
};
enum : int32_t { JOURNEY_MENU_ROW = 14 };
journey_sheet journey_window_sheet();
// The fonts, the three glyph sets alike, drawn from the window picture as the font image (at
// (320, 0), where the message module uploads file 647). The cursor's glyphs, the extension
// glyphs of its frames' codes, are JOURNEY_CURSOR_W x JOURNEY_CURSOR_H pixels from the pen's
// place in frame JOURNEY_GLYPH_CURSOR's colour. The naming keyboard's first row of characters,
// text codes JOURNEY_NAME_FIRST_CODE to JOURNEY_NAME_LAST_CODE, are squares of
// JOURNEY_NAME_GLYPH_SIDE from the pen's place in frame JOURNEY_GLYPH_NAME's colour of palette
// row code - JOURNEY_NAME_FIRST_CODE, JOURNEY_NAME_GLYPH_ADVANCE apart. Both add the window's
// palette row; every other glyph is empty, so the disc's other texts draw nothing.
enum : int32_t {
    JOURNEY_CURSOR_W = 10,
    JOURNEY_CURSOR_H = 10,
    JOURNEY_NAME_GLYPH_SIDE = 12,
    JOURNEY_NAME_GLYPH_ADVANCE = 14,
};
enum : uint8_t { JOURNEY_NAME_FIRST_CODE = 0x0E, JOURNEY_NAME_LAST_CODE = 0x12 };
// Plants the fonts over the executable's glyph tables (their symbols in images.exe).
void journey_font_add(const compiled_images& images, game_disc_recipe& recipe);
// The status screen's sheet (0x404, its picture 0x405): the scrolling background, the walking
// portraits, the choice cursor, the text box and the menu box.
enum : uint8_t { JOURNEY_STATUS_BACKGROUND = 29 };
journey_sheet journey_status_sheet();
// The memory-card screen's sheet (669, picture 670): the scrolling background, the title bar,
// the panel, the card icon and the portraits.
enum : uint8_t {
    JOURNEY_CARD_BACKGROUND = 30,
    JOURNEY_CARD_TITLE = 31,
    JOURNEY_CARD_PANEL = 33,
    JOURNEY_CARD_ICON = 29,
};
journey_sheet journey_card_sheet();
// The memory-card screen's messages (file 122, language 2's): entry n reads the digits of n in
// base JOURNEY_CARD_MESSAGE_BASE, highest first, JOURNEY_CARD_MESSAGE_GLYPHS of them, digit d
// the name glyph of code JOURNEY_NAME_FIRST_CODE + d: a screenshot tells which message a window
// shows by the palette rows of its glyphs.
enum : int32_t { JOURNEY_CARD_MESSAGE_GLYPHS = 3, JOURNEY_CARD_MESSAGE_BASE = 5 };
std::vector<uint8_t> journey_card_message(int32_t entry);
// Puts the stretch's files on the disc, each in the place of the disc's own of its id.
void journey_save_files(game_disc_recipe& recipe);

// The stretch from the first map through a battle (journey_disc_battle.cpp). The player, actor
// kind 2, takes its moves from file 391 (its animation table entry 112, the per-kind table's
// value for kind 2): every move shows one image of JOURNEY_PLAYER_W x JOURNEY_PLAYER_H pixels in
// the flat colour journey_player_rgb(), which WSTAG200's sheet record 2 places.
enum : int32_t { JOURNEY_PLAYER_W = 16, JOURNEY_PLAYER_H = 24 };
std::array<int, 3> journey_player_rgb();
// Map 0x200's map-object map (entry 2 of file 407): object 1, which starts event 50, on every
// pixel left of x JOURNEY_EVENT_ZONE_X, no object elsewhere. Event 50's end asks for battle-list
// entry 1, battle JOURNEY_BATTLE (WSTAG200's data).
enum : int32_t { JOURNEY_EVENT_ZONE_X = 940, JOURNEY_BATTLE = 10 };
std::vector<uint8_t> journey_object_map();
// The battle's interface sprites (file 1109, its picture entry 1 of file 1110): the status
// window's halves 0 and 1, the portrait frame 10, the command rows' icon 34, the caption's frame
// 49 and the menus' other frames, each a flat colour of its own.
journey_sheet journey_battle_interface_sheet();
// The battle report's sprites (file 0x79F, its picture file 0x7A0): frames 0 to 28 the small
// pieces, 29 the bottom window, 30 the background tile, 31 a member's panel, 32 a skill row, 33
// the header, 34 to 37 the flashes, the highlight and the arrow, each a flat colour of its own.
journey_sheet journey_battle_report_sheet();
// The battle's 3-D scene: arena 1, the leading species and the enemy are cubes, each of one
// flat colour on every face, seen through the standard view from straight in front of the
// arena's centre, and the leader again through its portrait view. Both fighters stand on the
// upright axis about which the menus' idle camera turns, so they keep their places: the enemy
// above the arena's centre, the party's fighter below it, at the places below; the arena covers
// some 80 pixels round the screen's centre whichever way it is turned; the leader fills the
// portrait window. The rest of the screen shows the arena's background colour.
enum journey_battle_model { JOURNEY_ARENA, JOURNEY_PARTY_FIGHTER, JOURNEY_ENEMY };
enum : int32_t { JOURNEY_FIGHTER_X = 160, JOURNEY_ENEMY_Y = 93, JOURNEY_PARTY_FIGHTER_Y = 147 };
std::array<int, 3> journey_battle_rgb(journey_battle_model model);
std::array<int, 3> journey_arena_background_rgb();
// Adds the stretch's files to the recipe (the player's moves, the battle's files of
// battle_run_files with the 3-D scene above in place of its models, its interface sprites, the
// list cursor's marker pieces and the report's) and its values to FIELDSTG's
// plants: kind 2's animation table entry, and battle JOURNEY_BATTLE's one enemy, the battle
// files' enemy at level 1 with 1 hit point; and to the executable's: the leading species'
// attack, a physical technique of its own.
void journey_battle_add(const compiled_images& images, game_disc_recipe& recipe,
                        std::map<std::string, std::vector<console_bytes>>& plants);

game_disc journey_disc_build();
