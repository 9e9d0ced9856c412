// The card album's screen: its windows and texts, the page and information panels, its sprites,
// its state machine over the pages and the cursor, and the leaving fade; then the overlay's file
// loading and its table of screen routines. The page view is stcrdabm_8008304C, the rules
// stcrdabm_80084BC8.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"
#include "src/screens/slide.h"

struct card_album_record;

enum : int32_t {
    CARD_ALBUM_TEXT_FILE = 36, // plus the language: the album's own texts
    CARD_ALBUM_SHEET_FILE = 1542,
    CARD_ALBUM_FRAMES_FILE = 1541,
    CARD_ALBUM_SHEET_X = 640,
    CARD_ALBUM_SHEET_Y = 0,
    CARD_ALBUM_ANIM_FRAMES = 8, // of both window animations
};

// The overlay's table of its screen routines.
struct stcrdabm_screen_funcs_record {
    void (*stcrdabm_load_files)();
    int32_t (*stcrdabm_files_pending)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames); // not used by the album
    int32_t (*slide_step)(slide_record* slide);
};
extern stcrdabm_screen_funcs_record stcrdabm_screen_funcs;

// Draws frame n of the album's sprite sheet on the screen's layer at the depth, with the palette
// row, scaled about the pivot.
void card_album_sheet_draw(int32_t n, int32_t x, int32_t y, int32_t depth, int32_t palette_row = 0,
                           int32_t scale_x = DRAW_SCALE_ONE, int32_t pivot_x = 0, int32_t pivot_y = 0);

void card_album_text(card_album_record* album);
void card_album_page_text(card_album_record* album, int32_t show);
void card_album_card_text(card_album_record* album, int32_t show);
void card_album_draw(card_album_record* album);
void card_album_step(card_album_record* album);
void card_album_task(task_object* task, void* work);
task_object* card_album_new();
void stcrdabm_load_files();
int32_t stcrdabm_files_pending();
