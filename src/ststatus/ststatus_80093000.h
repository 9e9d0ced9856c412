// The region map page: the map of one region with its visited areas, the story's map markers
// and the player's marker, a roaming cursor that scrolls the map, the hovered area's name, and
// with the fast_travel mod the region switch and the choice of where the game resumes. And its
// rules and the disc's tables it reads.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    STATUS_MAP_AREAS = 47, // record 0 is not used
    STATUS_MAP_LAST_AREA = 46,
    STATUS_MAP_LOW_BYTES = 240, // field map low bytes 0x00 to 0xEF
    STATUS_MAP_NO_FIELD = 0xFF,
    STATUS_MAP_REGIONS = 2,
    STATUS_MAP_STAGES = 5,
    STATUS_MAP_MARKERS = 23, // marker 0 is not used
    STATUS_MAP_CURSOR_LEFT = 22,
    STATUS_MAP_CURSOR_RIGHT = 298,
    STATUS_MAP_CURSOR_TOP = 15,
    STATUS_MAP_CURSOR_BOTTOM = 194, // 240 - 16 - 30
    STATUS_MAP_MIDDLE_X = 160,
    STATUS_MAP_MIDDLE_Y = 120,
    STATUS_MAP_OFFSET_X_MOST = -72,
    STATUS_MAP_OFFSET_Y_MOST = -96,
    STATUS_MAP_SPEED_START = 2,
    STATUS_MAP_SPEED_MOST = 4,
    STATUS_MAP_REGION0_TEXT = 8, // + records_language
    STATUS_MAP_REGION1_TEXT = 1, // + records_language
    STATUS_MAP_DEPTH = 5,
    STATUS_MAP_TRAVEL_SOUND = (int32_t)0x8004503C,
};

// An area's icon frame and the top-left corner of its icon on the map.
struct status_map_area {
    int32_t frame, x, y;
};
static_assert(sizeof(status_map_area) == 12);

struct status_map_point {
    int32_t x, y;
};
static_assert(sizeof(status_map_point) == 8);

// The disc's tables: the areas, the area of each field map's low byte (bits 0-6 the record
// minus 1, bit 7 region 1, 0xFF no field map) and the markers' places; and the game's own
// markers by region and story stage (each list ended by 0).
extern status_map_area status_map_area_table[STATUS_MAP_AREAS];
extern uint8_t status_map_area_of_map[STATUS_MAP_LOW_BYTES];
extern uint8_t status_map_marker_lists[STATUS_MAP_REGIONS][STATUS_MAP_STAGES][STATUS_MAP_MARKERS];
extern status_map_point status_map_marker_positions[STATUS_MAP_MARKERS];

// The area record (1 to 46) of a field map, 0 for a map that has none.
int32_t status_map_area_of(int32_t map);
// Marks the areas of region 0 or 1 whose maps' story flags (0x2000 | low byte) are set.
void status_map_visited(int32_t region, uint8_t* visited);
// The story stage 0 to 4 of the game mode word.
int32_t status_map_story_stage(int32_t game_mode);
// The first visited area whose icon holds the cursor in map coordinates, 0 for none.
int32_t status_map_hovered(int32_t map_x, int32_t map_y, const uint8_t* visited);
// An axis's speed: 0 unless held, 2 on a new press, one more per repeat pulse up to 4.
int32_t status_map_speed(int32_t speed, bool held, bool pressed, bool repeat);
// Moves the cursor along one axis by the speed (dir -1 or 1): up to the middle, then the map
// scrolls until its offset reaches 0 or its most, then the cursor goes on to its limit.
void status_map_move(int32_t* cursor, int32_t* offset, int32_t speed, int32_t dir, int32_t low, int32_t high,
                     int32_t middle, int32_t offset_most);

struct status_map_task {
    task_object task;
    int32_t layer_key;
    int32_t ot_slot;
    int32_t region;      // shown: 0 or 1
    // The opened-from map's region (-1 above both) and area (0 for none).
    int32_t home_region;
    int32_t home_area;
    int32_t picture_file, data_file, text_file;
    int32_t cursor_x, cursor_y;
    int32_t speed_x, speed_y;
    int32_t offset_x, offset_y;
    uint8_t visited[STATUS_MAP_AREAS + 1];
    int32_t hovered;
    int32_t marker_region;    // the opened-from region, where the player's marker is shown; -1 nowhere
    int32_t marker_x, marker_y;
    int32_t stage;
    int32_t cursor_step, blink_step;
    int32_t cursor_stamp, blink_stamp;
};
static_assert(offsetof(status_map_task, layer_key) == sizeof(task_object));

task_object* status_map_page_new(int32_t layer_key);
void status_map_page_task(task_object* task, void* work);
void status_map_step(status_map_task* m);
