// The deck menu's cursor icon and its three deck panels: small tasks that open, show and close
// themselves on layer 256 while the deck menu of the card battle runs.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t { CARD_MENU_CATEGORIES = 6, CARD_MENU_PANEL_WINDOWS = 7 };
// How far an icon or a panel is open.
enum : uint8_t { CARD_MENU_OPENING = 0, CARD_MENU_OPEN = 1, CARD_MENU_CLOSING = 2 };

struct card_menu_icon {
    task_object task;
    int16_t x, y;
    int16_t scale_x, scale_y; // 4096 = 1.0
    int32_t clock;
    uint8_t mode; // CARD_MENU_*
    uint8_t picked;
    int16_t count, duration;
    void (*place)(card_menu_icon* icon, int32_t x, int32_t y);
    void (*pick)(card_menu_icon* icon);
    void (*close)(card_menu_icon* icon);
};

struct card_menu_panel {
    task_object task; // child places: window 0 the deck's name, 1-6 the category counts
    int16_t deck;
    int16_t x, y;
    int16_t scale_x, scale_y;
    int32_t clock;
    uint8_t mode;
    uint8_t picked;
    int16_t count, duration;
    uint8_t counts[CARD_MENU_CATEGORIES]; // the deck's cards of categories 1 to 6
    uint8_t name[23];                     // the saved name, ended
    void (*pick)(card_menu_panel* panel);
    void (*close)(card_menu_panel* panel);
};

void cardgame_80095E58(card_menu_icon* icon); // draws the icon when it has a size
void card_menu_icon_task(task_object* task, void* work);
void cardgame_80096144(card_menu_icon* icon, int32_t x, int32_t y); // place
void cardgame_80096150(card_menu_icon* icon);                       // picked
void cardgame_80096160(card_menu_icon* icon);                       // close
card_menu_icon* card_menu_icon_new(int32_t x, int32_t y);
void cardgame_800961F0(card_menu_panel* panel); // draws the frame and, once picked, the highlight
void card_menu_panel_task(task_object* task, void* work);
void cardgame_800967F8(card_menu_panel* panel); // picked
void cardgame_80096808(card_menu_panel* panel); // close
card_menu_panel* card_menu_panel_new(int32_t deck, int32_t x, int32_t y);
