// The region map page: visited areas, markers, the roaming and scrolling cursor, the hovered
// area's name, and the fast_travel mod's region switch and resume place.
#include "src/ststatus/ststatus_80093000.h"

#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/ststatus/status_windows.h"
#include "src/ststatus/ststatus_80083654.h"
#include "src/ststatus/ststatus_80085000.h"

// Indexed by area number from 1 to the last area; 0 means no area throughout this page.
GAME_DATA(ststatus) status_map_area status_map_area_table[STATUS_MAP_AREAS];
// Indexed by the low byte of a map number. The low seven bits of an entry are the area number less
// one.
GAME_DATA(ststatus) uint8_t status_map_area_of_map[STATUS_MAP_LOW_BYTES];
// The markers of each region and story stage: region 1 shows none before stage 3, then those of
// region 0's stage 2, and all 22 at stage 4.
GAME_DATA(ststatus) uint8_t status_map_marker_lists[STATUS_MAP_REGIONS][STATUS_MAP_STAGES][STATUS_MAP_MARKERS] = {
    {{1, 2, 3, 4, 5, 7},
     {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12},
     {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17},
     {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17},
     {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
    {{},
     {},
     {},
     {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17},
     {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
};
// Indexed by the marker number itself, while the marker's picture is the frame one below that
// number.
GAME_DATA(ststatus) status_map_point status_map_marker_positions[STATUS_MAP_MARKERS];

namespace {

// One sprite serves all the page's pictures: draw_frame sets it up afresh for each of them.
GAME_BSS(ststatus) sprite_object status_map_sprite;

enum : int32_t {
    AREA_BITS = 0x7F,
    // Joined with a map's low byte to form its visited flag: map 0x0275 has flag 0x2075.
    VISITED_FLAG = 0x2000,
    REGION0_FIRST = 0x0200,
    REGION1_FIRST = 0x0270,
    HOVER_LOW = 6, // a hover is within (x + 6, x + 18]
    HOVER_HIGH = 18,
    AREA_CENTRE = 12,
    NAME_X = 20,
    NAME_Y = 22,
    NAME_LOW_Y = 185,
    NAME_HIGH_Y = 25,
    NAME_BOX_X = 16,
    ANIM_TICKS = 3,
    CURSOR_STEPS = 4,
    BLINK_STEPS = 3,
    FRAME_PLAYER_LEFT = 53, // the cursor is left of the marker
    FRAME_PLAYER_RIGHT = 59,
    FRAME_CURSOR = 50,
    FRAME_CURSOR_HOVER = 56,
    FRAME_NAME_BOX = 59,
    PICTURE0_X = 640, // the map
    PICTURE0_Y = 0,
    PICTURE1_X = 896, // the area icons
    PICTURE2_X = 768, // the markers and cursors
    PICTURES_Y = 256,
};

// The text files of one region lie in a row, one for each language, so the language number is
// added to the region's base.
int32_t text_file_of(int32_t region) {
    return records_language + (region == 0 ? STATUS_MAP_REGION0_TEXT : STATUS_MAP_REGION1_TEXT);
}

// Sets the region and its file numbers together so they cannot disagree. It loads and uploads
// nothing; callers do that afterwards, from the new values.
void take_region(status_map_task* m, int32_t region) {
    m->region = region;
    m->picture_file = status_region_picture_file(region);
    m->data_file = status_region_data_file(region);
    m->text_file = text_file_of(region);
}

// The marker on the area's centre, shown on the region (-1 nowhere).
void marker_at(status_map_task* m, int32_t area, int32_t region) {
    const status_map_area& a = status_map_area_table[area];
    m->marker_x = a.x + AREA_CENTRE;
    m->marker_y = a.y + AREA_CENTRE;
    m->marker_region = region;
}

// Without a home area the marker gets region -1, which equals neither region, so draw leaves it
// out.
void marker_home(status_map_task* m) { marker_at(m, m->home_area, m->home_area ? m->home_region : -1); }

// The view on the marker: the cursor walked there from the middle, the map scrolled as far as
// it goes.
void place_view(status_map_task* m) {
    // Works on one axis. The offset that would put the target in the middle is limited to most
    // (negative) up to 0, and the cursor takes up the rest. Say middle is 160 and most -200:
    // target 100 gives offset 0 and cursor 100, target 300 gives -140 and 160, target 400 gives
    // -200 and 200. So the cursor is off the middle only when the map is at an end of its scroll,
    // which status_map_move relies on.
    auto place = [](int32_t target, int32_t middle, int32_t most, int32_t low, int32_t high, int32_t* cursor,
                    int32_t* offset) {
        int32_t o = middle - target;
        *offset = o > 0 ? 0 : o < most ? most : o;
        int32_t c = target + *offset;
        *cursor = c < low ? low : c > high ? high : c;
    };
    // No marker to look at, so the cursor simply starts in the middle.
    if (!m->home_area) {
        m->cursor_x = STATUS_MAP_MIDDLE_X;
        m->cursor_y = STATUS_MAP_MIDDLE_Y;
        return;
    }
    place(m->marker_x, STATUS_MAP_MIDDLE_X, STATUS_MAP_OFFSET_X_MOST, STATUS_MAP_CURSOR_LEFT, STATUS_MAP_CURSOR_RIGHT,
          &m->cursor_x, &m->offset_x);
    place(m->marker_y, STATUS_MAP_MIDDLE_Y, STATUS_MAP_OFFSET_Y_MOST, STATUS_MAP_CURSOR_TOP, STATUS_MAP_CURSOR_BOTTOM,
          &m->cursor_y, &m->offset_y);
}

message_window* name_window(status_map_task* m) { return status_window(&m->task, 0); }

// The array must be cleared first, because status_map_visited only sets entries and would leave
// those of the other region standing.
void mark_visited(status_map_task* m) {
    memset(m->visited, 0, sizeof m->visited);
    status_map_visited(m->region, m->visited);
}

// Regions are 0 and 1, so 1 minus the region is the other one. take_region comes first, since the
// upload and the visited areas depend on the new region. The cursor and the scroll stay as they
// are.
void switch_region(status_map_task* m) {
    sound_module.sound_play(STATUS_SOUND_CURSOR);
    take_region(m, 1 - m->region);
    status_region_upload(m->region);
    mark_visited(m);
    // Dropping the hover makes hover, which runs later in the same frame, look up the area under
    // the cursor again, even if the new region has the same number there.
    m->hovered = 0;
    status_window_hide(&m->task, 0);
    if (m->region == m->home_region) marker_home(m);
}

// The marker moves to the accepted area; it is still drawn only on the opened-from map's
// region, and a switch back to that region puts it on the opened-from area again.
void travel(status_map_task* m) {
    // The hovered area is the one found on the previous frame, since input is handled before
    // hover. The test for 0 comes first, so the patch is asked only about a real area.
    if (!m->hovered || !patch_fast_travel(m->region, m->hovered)) return;
    sound_module.sound_play(STATUS_MAP_TRAVEL_SOUND);
    marker_at(m, m->hovered, m->home_region);
}

// Acts only when the area under the cursor changes, so the sound and the text are not started
// again on each frame of a hover.
void hover(status_map_task* m) {
    // Taking off the offset turns a screen position into a map position: cursor 160 with offset
    // -40 is 200 on the map.
    int32_t area = status_map_hovered(m->cursor_x - m->offset_x, m->cursor_y - m->offset_y, m->visited);
    if (area == m->hovered) return;
    m->hovered = area;
    if (!area) {
        status_window_hide(&m->task, 0);
        return;
    }
    sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
    message_window* w = name_window(m);
    // The name goes to the half of the screen the cursor is not in, so it does not cover the
    // hovered area.
    w->message_set_position(w, NAME_BOX_X, m->cursor_y < STATUS_MAP_MIDDLE_Y ? NAME_LOW_Y : NAME_HIGH_Y);
    status_window_show(w, cdload_module.cdload_load_file(m->text_file), area);
}

// One frame of the data file's description k, on picture k's place in video memory.
void draw_frame(status_map_task* m, int32_t k, int32_t frame, int32_t x, int32_t y) {
    static const int32_t picture_x[3] = {PICTURE0_X, PICTURE1_X, PICTURE2_X};
    static const int32_t picture_y[3] = {PICTURE0_Y, PICTURES_Y, PICTURES_Y};
    const uint8_t* bank = cdload_module.cdload_get_entry(m->data_file << 16 | k);
    gfx_layer* layer = gfx_module.gfx_find_layer(m->layer_key);
    if (!bank || !layer) return;
    // The sprite that was current is kept and put back after drawing, so other drawing code finds
    // its own sprite again.
    sprite_object* previous = sprite_current;
    sprite_init(&status_map_sprite);
    sprite_set_texture(picture_x[k], picture_y[k]);
    sprite_bind_layer_object(layer, m->ot_slot);
    sprite_draw(bank, frame, x, y);
    sprite_make_current(previous);
}

// The cursor and the marker keep separate stamps, each advancing after at least three ticks. A
// stamp is set to the present time, so a long pause gives one step rather than several to catch
// up.
void animate(status_map_task* m) {
    int32_t now = gfx_module.gfx_clock();
    if (now - m->cursor_stamp >= ANIM_TICKS) {
        m->cursor_stamp = now;
        m->cursor_step = (m->cursor_step + 1) % CURSOR_STEPS;
    }
    if (now - m->blink_stamp >= ANIM_TICKS) {
        m->blink_stamp = now;
        m->blink_step = (m->blink_step + 1) % BLINK_STEPS;
    }
}

// What is drawn later in one slot lies under what was drawn before: the cursor first, the map
// last.
void draw(status_map_task* m) {
    animate(m);
    int32_t ox = m->offset_x, oy = m->offset_y;
    // Over an area the cursor picture is drawn at the area's centre, while the real cursor
    // position stays put; moving on therefore continues from where the cursor truly is.
    if (m->hovered) {
        const status_map_area& a = status_map_area_table[m->hovered];
        draw_frame(m, 2, FRAME_CURSOR_HOVER + m->cursor_step, a.x + AREA_CENTRE + ox, a.y + AREA_CENTRE + oy);
        const message_window* w = name_window(m);
        draw_frame(m, 2, FRAME_NAME_BOX, w->x, w->y);
    } else {
        draw_frame(m, 2, FRAME_CURSOR + m->cursor_step, m->cursor_x, m->cursor_y);
    }
    if (m->marker_region == m->region) {
        // The cursor is brought into map coordinates before the comparison, because the marker's
        // position is kept in them. The blink step is added to whichever frame set was chosen.
        int32_t frame = (m->cursor_x - ox < m->marker_x ? FRAME_PLAYER_LEFT : FRAME_PLAYER_RIGHT) + m->blink_step;
        draw_frame(m, 2, frame, m->marker_x + ox, m->marker_y + oy);
    }
    // A list ends at its first 0 or, when full, after its last entry; an empty list draws no
    // markers.
    for (const uint8_t* n = status_map_marker_lists[m->region][m->stage]; n < status_map_marker_lists[m->region][m->stage] + STATUS_MAP_MARKERS && *n; n++) {
        if (*n >= STATUS_MAP_MARKERS) continue;
        const status_map_point& at = status_map_marker_positions[*n];
        draw_frame(m, 2, *n - 1, at.x + ox, at.y + oy);
    }
    for (int32_t i = 1; i <= STATUS_MAP_LAST_AREA; i++) {
        if (!m->visited[i]) continue;
        const status_map_area& a = status_map_area_table[i];
        draw_frame(m, 1, a.frame, a.x + ox, a.y + oy);
    }
    draw_frame(m, 0, 0, ox, oy);
}

// Waits in the first sub-state until the region's text file is loaded, since hover needs it for
// the names. Then marker_home must run before place_view, which reads the marker's position.
void start(status_map_task* m) {
    task_object* task = &m->task;
    if (task->substate == 0) {
        if (!cdload_module.cdload_pending(m->text_file)) task->next_substate(task);
        return;
    }
    status_window_open(task, 0, m->layer_key, 1, NAME_X, NAME_Y);
    mark_visited(m);
    marker_home(m);
    place_view(m);
    task->next_state(task);
}

} // namespace

// Only the low byte counts, so maps that differ in the high byte alone give the same area. An
// entry whose low seven bits are 4 gives area 5; the top bit is dropped.
int32_t status_map_area_of(int32_t map) {
    int32_t low = map & 0xFF;
    // A low byte past the table, one without a field map, or an area past the table's last
    // record has no area, rather than reading past the tables.
    if (low >= STATUS_MAP_LOW_BYTES) return 0;
    int32_t byte = status_map_area_of_map[low];
    if (byte == STATUS_MAP_NO_FIELD) return 0;
    int32_t area = (byte & AREA_BITS) + 1;
    return area <= STATUS_MAP_LAST_AREA ? area : 0;
}

// Goes through the region's map numbers, both ends included, and sets the area of each map whose
// flag is set. Several maps may share an area, and one visited map is enough. Entries are never
// cleared, and the array must reach up to the last area's index.
void status_map_visited(int32_t region, uint8_t* visited) {
    int32_t first = region == 0 ? REGION0_FIRST : REGION1_FIRST;
    int32_t last = region == 0 ? STATUS_REGION0_LAST_MAP : STATUS_REGION1_LAST_MAP;
    for (int32_t map = first; map <= last; map++) {
        if (!gamestate_flags.gamestate_flag_test(VISITED_FLAG | (map & 0xFF), 1)) continue;
        int32_t area = status_map_area_of(map);
        if (area) visited[area] = 1;
    }
}

// The result is the second index of the marker lists, so it must stay between 0 and 4. Each limit
// belongs to the later stage: mode 6 gives 0, 7 gives 1, 15 gives 2, 27 gives 3, and 30 or more
// gives 4.
int32_t status_map_story_stage(int32_t game_mode) {
    if (game_mode < 7) return 0;
    if (game_mode < 15) return 1;
    if (game_mode < 27) return 2;
    if (game_mode < 30) return 3;
    return 4;
}

// Tests a square of 12 by 12 positions around the area's centre: with the area's x at 100, map x
// from 107 to 118 hits. If squares overlap, the lowest area number wins. Areas not visited cannot
// be hovered.
int32_t status_map_hovered(int32_t map_x, int32_t map_y, const uint8_t* visited) {
    for (int32_t i = 1; i <= STATUS_MAP_LAST_AREA; i++) {
        if (!visited[i]) continue;
        const status_map_area& a = status_map_area_table[i];
        if (a.x + HOVER_LOW < map_x && map_x <= a.x + HOVER_HIGH && a.y + HOVER_LOW < map_y && map_y <= a.y + HOVER_HIGH)
            return i;
    }
    return 0;
}

// A new press starts again at the starting speed, even if a repeat is reported with it. Each
// repeat then adds one up to the most, and frames in between keep the speed. Letting go gives 0.
int32_t status_map_speed(int32_t speed, bool held, bool pressed, bool repeat) {
    if (!held) return 0;
    if (pressed) return STATUS_MAP_SPEED_START;
    if (repeat) return speed + 1 > STATUS_MAP_SPEED_MOST ? STATUS_MAP_SPEED_MOST : speed + 1;
    return speed;
}

// Off the middle the cursor moves and the map stands; at the middle the map scrolls instead. Say
// middle is 160 and offset_most -100: moving right at speed 4 from 158, the cursor stops at 160,
// then the offset falls by 4 a frame to -100, where the cursor steps to 161 and walks on to high.
// Moving left runs the same way back, with 0 as the other end.
void status_map_move(int32_t* cursor, int32_t* offset, int32_t speed, int32_t dir, int32_t low, int32_t high,
                     int32_t middle, int32_t offset_most) {
    int32_t c = *cursor;
    if (dir < 0) {
        if (c > middle) {
            c -= speed;
            // The cursor has to stop exactly on the middle, as scrolling begins only when the two
            // are equal.
            if (c < middle) c = middle;
        } else if (c == middle) {
            *offset += speed;
            if (*offset >= 0) {
                *offset = 0;
                // At the end of the scroll the cursor leaves the middle by one, so the next call
                // takes the walking branch; otherwise it would stay stuck there.
                c = middle - 1;
            }
        } else {
            c -= speed;
            if (c < low) c = low;
        }
    } else {
        if (c < middle) {
            c += speed;
            if (c > middle) c = middle;
        } else if (c == middle) {
            *offset -= speed;
            if (*offset <= offset_most) {
                *offset = offset_most;
                c = middle + 1;
            }
        } else {
            c += speed;
            if (c > high) c = high;
        }
    }
    *cursor = c;
}

void status_map_step(status_map_task* m) {
    bool left = pad_action_held(STATUS_ACTION_LEFT), right = pad_action_held(STATUS_ACTION_RIGHT);
    bool up = pad_action_held(STATUS_ACTION_UP), down = pad_action_held(STATUS_ACTION_DOWN);
    auto pressed = [](int32_t a, int32_t b) { return pad_action_pressed(a) || pad_action_pressed(b); };
    auto repeat = [](int32_t a, int32_t b) { return pad_action_moved(a) || pad_action_moved(b); };
    // Speeds are worked out before the moves, so a press already moves in its first frame. The two
    // directions of an axis share one speed, and pressing the opposite one restarts it.
    m->speed_x = status_map_speed(m->speed_x, left || right, pressed(STATUS_ACTION_LEFT, STATUS_ACTION_RIGHT),
                                  repeat(STATUS_ACTION_LEFT, STATUS_ACTION_RIGHT));
    m->speed_y = status_map_speed(m->speed_y, up || down, pressed(STATUS_ACTION_UP, STATUS_ACTION_DOWN),
                                  repeat(STATUS_ACTION_UP, STATUS_ACTION_DOWN));
    // Left wins when both are held, as up does below. The axes are independent, so diagonal
    // movement is possible.
    if (left || right)
        status_map_move(&m->cursor_x, &m->offset_x, m->speed_x, left ? -1 : 1, STATUS_MAP_CURSOR_LEFT,
                        STATUS_MAP_CURSOR_RIGHT, STATUS_MAP_MIDDLE_X, STATUS_MAP_OFFSET_X_MOST);
    if (up || down)
        status_map_move(&m->cursor_y, &m->offset_y, m->speed_y, up ? -1 : 1, STATUS_MAP_CURSOR_TOP,
                        STATUS_MAP_CURSOR_BOTTOM, STATUS_MAP_MIDDLE_Y, STATUS_MAP_OFFSET_Y_MOST);
    if (patches.fast_travel_active) {
        if (pad_action_pressed(STATUS_ACTION_CONFIRM)) travel(m);
        else if (pad_action_pressed(STATUS_ACTION_SQUARE)) switch_region(m);
    }
    if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        m->task.set_state(&m->task, TASK_STATE_END);
    }
}

void status_map_page_task(task_object* task, void*) {
    auto* m = (status_map_task*)task;
    if (task->state == 0) {
        start(m);
        return;
    }
    if (task->state != 1) return;
    status_map_step(m);
    // Cancel ends the task inside the step above, so the state is tested again and the closing
    // page neither looks up a hover nor draws.
    if (task->state != 1) return;
    hover(m);
    draw(m);
}

// Only the single window place for the name is asked for. If the map to return to belongs to no
// region, the page shows region 1 with no home area and so no marker.
task_object* status_map_page_new(int32_t layer_key) {
    auto* m = (status_map_task*)task_create(status_map_page_task, (int32_t)sizeof(status_map_task), (int32_t)TASK_PLACE_SIZE);
    m->layer_key = layer_key;
    m->ot_slot = STATUS_MAP_DEPTH;
    m->home_region = status_region_of_map(gamestate_data.return_map);
    m->home_area = m->home_region == STATUS_NO_REGION ? 0 : status_map_area_of(gamestate_data.return_map);
    // Has to come before the upload and the request below, which use the region and the text file
    // number it sets.
    take_region(m, m->home_region == STATUS_NO_REGION ? 1 : m->home_region);
    m->stage = status_map_story_stage(gamestate_data.game_mode);
    // The upload is skipped when the patch already reports the region about to be shown.
    if (patch_fast_travel_get() != m->region) status_region_upload(m->region);
    cdload_module.cdload_request(m->text_file);
    // The other region's files are asked for now, because switch_region turns to them at once
    // without waiting for a load.
    if (patches.fast_travel_active) {
        int32_t other = 1 - m->region;
        cdload_module.cdload_request(status_region_picture_file(other));
        cdload_module.cdload_request(status_region_data_file(other));
        cdload_module.cdload_request(text_file_of(other));
    }
    return &m->task;
}
