// The battle's display tasks: the status window at the top of the screen (both current fighters
// with their names, gliding hit-point gauges, the party's markers and the creature's form
// gauge), the info panel that the form menus show beside their list, and the white flash of the
// entrances, transformations and animation scripts. The flash is in fightstg_80092E18.cpp, the
// status window in fightstg_80093108.cpp, the info panel in fightstg_80094878.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/fightstg/battle_menu.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_FLASH_LAYER = 0x1006,
    BATTLE_HUD_PLACES = 5, // the two name windows, the separator, the hit points and the maximum
    BATTLE_HUD_GLIDE = 30, // frame ticks of a gauge's glide
    BATTLE_HUD_RETARGET = 8,
    BATTLE_HUD_BAR = 128, // pixels of a full gauge
    BATTLE_FORM_GAUGE_FULL = 1000,
    BATTLE_INFO_PLACES = 24,
    BATTLE_INFO_ROWS = 6, // technique rows of pages 1 and 2
    BATTLE_INFO_GATHERED = 10, // technique words a page-2 panel gathers at most
    BATTLE_INFO_STAT_CAP = 999,
    BATTLE_FLASH_FULL = 255,
};

// One side's hit-point gauge: it jumps to a new fighter and glides to a new value.
struct battle_hud_gauge {
    int32_t start;
    int32_t target;
    int32_t shown;
    int16_t fighter; // whose hit points it shows
    int16_t active;
    int16_t timer;
    int16_t duration;
};
static_assert(sizeof(battle_hud_gauge) == 20);

// A value easing from start to target over duration frame ticks.
struct battle_eased {
    int32_t start;
    int32_t target;
    int32_t value;
    int16_t active;
    int16_t timer;
    int16_t duration;
};
static_assert(sizeof(battle_eased) == 20);
static_assert(offsetof(battle_eased, active) == 12 && offsetof(battle_eased, duration) == 16);

struct battle_hud {
    task_object task;
    int32_t shown_party; // fighter index whose name is shown, -1 at start
    int32_t shown_enemy;
    battle_hud_gauge party;
    battle_hud_gauge enemy;
    int32_t tick_sum; // frame ticks since the last re-targeting
    int32_t tick_period;
    sprite_object sprite;
};

struct battle_info_panel {
    task_object task;
    int32_t creature;
    int32_t page; // BATTLE_INFO_* of battle_menu.h
    int32_t row;  // 0 the base form, r the creature's r-th set form
    int32_t level; // of the form, -1 none
    int16_t stats[22];
    int16_t techniques[BATTLE_INFO_ROWS]; // technique words, 0 for an empty row
    sprite_object sprite;
};

struct battle_flash {
    task_object task;
    int32_t step;  // level change per frame tick
    int32_t level; // 0 to 255
};

// The flash: drawn as full-screen additive white of its level; it rises by its step every frame
// tick to full white and holds there until battle_flash_out fades it out and it ends.
void battle_flash_draw(battle_flash* flash);
void battle_flash_task(task_object* task, void* work);
// Fades the flash out over n frame ticks.
void battle_flash_out(battle_flash* flash, int32_t n);
// A flash that rises to full white over n frame ticks.
battle_flash* battle_flash_new(int32_t n);

// The status window.
void battle_hud_retarget(battle_hud* hud);
// Rewrites a side's name window when its current fighter has changed.
void battle_hud_names(battle_hud* hud);
void battle_hud_draw(battle_hud* hud);
void battle_hud_task(task_object* task, void* work);
battle_hud* battle_hud_new();
// One step of an eased value: ticks more along a quarter sine wave from start to target; at the
// end the value is the target and the value is no longer active. An inactive value stays.
void battle_ease(battle_eased* eased, int32_t ticks);
// The pixels of a gauge showing shown hit points of maximum: 0 for none.
int32_t battle_hud_bar_length(int32_t shown, int32_t maximum);

// The info panel (battle_info_panel_new in battle_menu.h) draws these.
void battle_info_panel_arrows(battle_info_panel* panel);
void battle_info_panel_headers(battle_info_panel* panel);
void battle_info_panel_stats_frame(battle_info_panel* panel);
void battle_info_panel_stats(battle_info_panel* panel);
void battle_info_panel_icons(battle_info_panel* panel);
void battle_info_panel_techniques(battle_info_panel* panel);
void battle_info_panel_task(task_object* task, void* work);
