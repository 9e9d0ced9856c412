// The field's screen transitions: the area title card that covers the screen while a map is
// set up and then opens it, the closing iris around the player before a map change, and the
// battle transition that takes the map's last picture away cell by cell. Not the fade task or
// window animations (src/main/main_8001F000). A missing layer (the field's screen not set up)
// is skipped, as the tiles' curtain does.
#include <algorithm>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_transitions.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/records.h"
#include "src/main/sound.h"

// Templates only: state 0 of field_transition_task copies them into the card, so stepping a card's
// bars leaves these values as they are.
GAME_DATA(fieldstg) field_title_bar field_title_bars[FIELD_TITLE_BARS];
// An entry with map 0 ends the search in caption_of, so unused entries stay at the end and map 0
// itself can have no caption.
GAME_DATA(fieldstg) field_title_caption field_title_captions[FIELD_TITLE_CAPTIONS];
// Shared by all steps of the battle transition: battle_transition_start fills the cell positions
// and zeroes load_step, move_cells changes the positions and draw_cells reads them. Positions are
// the pixels of a cell's top left corner.
GAME_BSS(fieldstg) field_battle_cells_record field_battle_cells;

namespace {

enum : int32_t {
    SCREEN_W = 320,
    SCREEN_H = 240,
    FAST_SPEED = 1,
    INSTANT_SPEED = 2,
    // title card
    TITLE_ENTRY = 1,
    CAPTION_GLYPH_SET = 1,
    CAPTION_SPEED = 5,
    CAPTION_SPEED_FAST = 2,
    NAME_X = 128,
    NAME_Y = 26,
    SUBTITLE_X = 40,
    SUBTITLE_Y = 68,
    TITLE_HOLD = 60, // 1/60 s between the owner's word and the closing box
    BOX_STEP = 16,
    // The state after the box has shut, in which the task lowers transition_running.
    TITLE_CLOSING = 3,
    // iris
    IRIS_LEVEL_FULL = 0x8000,
    IRIS_LEVEL_STEP = 1024,
    IRIS_STEP_X = 10,
    IRIS_STEP_Y = 7,
    CURTAIN_STEP = 8,
    CURTAIN_END = 160,
    PLAYER_CLASS = 5,
    PLAYER_ID = 0,
    // battle transition
    CELL_W = 64,
    CELL_H = 40,
    CELL_ROWS = 6,
    CELL_COLUMNS = 5,
    CELL_SPEED = 40, // pixels per tick of a move frame
    // The cell without a move of its own, column 2, row 3: cells are numbered column by column,
    // six rows each, so 2 * 6 + 3 = 15.
    LAST_CELL = 2 * CELL_ROWS + 3,
    END_FRAMES = 15,
    END_STEP = 4096,
    SUBTRACT = 2,
    CAPTURE_X = 640,
    // The low four bits count pages of 64 pixels: 0xA is 10, and 10 * 64 = 640, the x of
    // CAPTURE_X. Adding a column number selects the page 64 pixels further right, which is that
    // column of the captured picture.
    CELL_PAGE = 0x10A, // 15-bit direct colour at x 640
    BATTLE_SOUND = 0x40005,
    DARKEN_GREY = 16,
    CELL_GREY = 128,
};

const int32_t battle_files[] = {459, 460, 463, 520, 359};

enum : int32_t { X = 0, Y = 1 };

} // namespace

// One cell moves at a time, in a spiral from the top right corner inward. An entry gives column,
// row, axis, direction and the coordinate at which the cell vanishes. The first takes cell (4, 0)
// from x 256 left to 192, where column 3 stands. The closing entry has direction 0, which
// move_cells takes as the end, so it must stay last.
const field_battle_move field_battle_moves[FIELD_BATTLE_MOVES] = {
    {4, 0, X, -1, 192}, {3, 0, X, -1, 128}, {2, 0, X, -1, 64},  {1, 0, X, -1, 0},   {0, 0, Y, 1, 40},
    {0, 1, Y, 1, 80},   {0, 2, Y, 1, 120},  {0, 3, Y, 1, 160},  {0, 4, Y, 1, 200},  {0, 5, X, 1, 64},
    {1, 5, X, 1, 128},  {2, 5, X, 1, 192},  {3, 5, X, 1, 256},  {4, 5, Y, -1, 160}, {4, 4, Y, -1, 120},
    {4, 3, Y, -1, 80},  {4, 2, Y, -1, 40},  {4, 1, X, -1, 192}, {3, 1, X, -1, 128}, {2, 1, X, -1, 64},
    {1, 1, Y, 1, 80},   {1, 2, Y, 1, 120},  {1, 3, Y, 1, 160},  {1, 4, X, 1, 128},  {2, 4, X, 1, 192},
    {3, 4, Y, -1, 120}, {3, 3, Y, -1, 80},  {3, 2, X, -1, 192}, {2, 2, Y, 1, 120},  {0, 0, X, 0, 0},
};

namespace {

// Child place 0 holds the name and place 1 the subtitle. The result is null when open_captions
// found no caption for the map.
message_window* caption_window(field_title_card* card, int32_t n) {
    return (message_window*)field_place(&card->task, n);
}

// A window that was never opened (a map without captions) counts as at its end.
bool caption_ended(message_window* w) { return !w || w->message_end_reached(w); }

const field_title_caption* caption_of(int32_t map) {
    for (const field_title_caption& c : field_title_captions) {
        if (c.map == 0) break;
        if (c.map == map) return &c;
    }
    return nullptr;
}

// Puts the windows in the card's child places, where title_opening looks for them. A map without a
// caption leaves both places alone, and the card then opens with bars only.
void open_captions(field_title_card* card) {
    const field_title_caption* c = caption_of(gamestate_data.funcs.gamestate_current_map());
    if (!c) return;
    int32_t speed = patches.fast_transitions_speed == FAST_SPEED ? CAPTION_SPEED_FAST : CAPTION_SPEED;
    const struct {
        int32_t x, y, file, entry;
    } windows[2] = {{NAME_X, NAME_Y, FIELD_TITLE_NAME_FILE, c->name_entry},
                    {SUBTITLE_X, SUBTITLE_Y, FIELD_TITLE_SUBTITLE_FILE, c->subtitle_entry}};
    for (int32_t n = 0; n < 2; n++) {
        message_window* w = message_open(FIELD_LAYER_FRONT, CAPTION_GLYPH_SET, windows[n].x, windows[n].y);
        field_place(&card->task, n) = &w->task;
        w->message_set_entry(w, cdload_module.cdload_load_file(records_language + windows[n].file), windows[n].entry);
        w->message_set_speed(w, speed);
    }
}

// Moves an edge toward its target by speed without passing it.
int32_t toward(int32_t edge, int32_t target, int32_t speed) {
    if (edge < target) return std::min(edge + speed, target);
    return std::max(edge - speed, target);
}

// Moves the two edges of a bar separately along one axis: x in mode 1, y in any other mode but 0.
// With near target 0, far target 320 and speed 40, a bar at x 0 with width 0 has width 40 after
// one step and comes to rest after eight. Mode 0 marks it at rest. The speed is per call and is
// not scaled by frame ticks.
void bar_step(field_title_bar* bar) {
    if (bar->mode == 0) return;
    int16_t& pos = bar->mode == 1 ? bar->x : bar->y;
    int16_t& size = bar->mode == 1 ? bar->w : bar->h;
    int32_t near_edge = toward(pos, bar->near_target, bar->speed);
    // The far edge needs the old position and size, so it is computed before either is written
    // back through the references.
    int32_t far_edge = toward(pos + size, bar->far_target, bar->speed);
    pos = (int16_t)near_edge;
    size = (int16_t)(far_edge - near_edge);
    if (near_edge == bar->near_target && far_edge == bar->far_target) bar->mode = 0;
}

void bar_draw(const field_title_bar* bar, ot_tag* entry) {
    int32_t x0 = bar->x, y0 = bar->y, x1 = bar->x + bar->w, y1 = bar->y + bar->h;
    // A bar that reaches the right edge reaches the widescreen edge too.
    if (bar->x > 0 && bar->w > 0 && x1 == SCREEN_W) x1 += screen_margin();
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* quad = (poly_f4_packet*)packet;
    prim_set_poly_f4(quad);
    quad->r = (uint8_t)bar->colour;
    quad->g = (uint8_t)(bar->colour >> 8);
    quad->b = (uint8_t)(bar->colour >> 16);
    // Corners go top left, top right, bottom left, bottom right, the order the GPU expects of a
    // quad; going round the outline instead would draw a crossed shape.
    const int32_t xy[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    for (int32_t i = 0; i < 8; i++) quad->xy[i] = (int16_t)xy[i];
    ot_add_prim(entry, quad);
    // Moves the packet pointer past the quad, so that the next primitive does not overwrite it
    // before the ordering table is drawn.
    gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_f4_packet));
}

// Activates the bars; true once the last of them is at rest.
bool bars_rest(field_title_card* card, std::initializer_list<int32_t> bars) {
    for (int32_t n : bars) card->bars[n].active = 1;
    // Only the last bar listed is waited for, so the slowest belongs at the end of the list, and
    // the list must not be empty. Bars stay active afterwards and go on being drawn at rest.
    return card->bars[*(bars.end() - 1)].mode == 0;
}

// Brings in the bars in three groups, each started when the last bar of the group before is at
// rest, then waits for both captions. Sub-states run 0, 1, 3, 4. The bars activated here are moved
// and drawn later in the same call by field_transition_task.
void title_opening(field_title_card* card) {
    task_object* task = &card->task;
    switch (task->substate) {
    case 0:
        if (bars_rest(card, {0, 5})) task->set_substate(task, 1);
        break;
    case 1:
        if (bars_rest(card, {1, 2, 3, 6, 7, 8, 9})) task->set_substate(task, 3);
        break;
    case 3:
        if (bars_rest(card, {4})) task->set_substate(task, 4);
        break;
    case 4: {
        message_window* name = caption_window(card, 0);
        message_window* subtitle = caption_window(card, 1);
        if (patches.fast_transitions_speed == INSTANT_SPEED) {
            for (message_window* w : {name, subtitle})
                if (w) w->message_reveal_page(w);
        }
        if (caption_ended(name) && caption_ended(subtitle)) task->set_state(task, FIELD_TITLE_SHOWN);
        break;
    }
    default: break;
    }
}

// Sub-state 0 has no case, so the open card stays on screen until its sub-state is set to 1. Then
// come the hold, the setting of the clip to the full screen, and the shrinking of the front
// layer's clip.
void title_closing(field_title_card* card) {
    task_object* task = &card->task;
    int16_t* clip = card->clip;
    switch (task->substate) {
    case 1:
        task->counter += gfx_module.gfx_frame_ticks();
        if (task->counter >= patch_fade_speed(TITLE_HOLD)) task->next_substate(task);
        break;
    case 2:
        clip[0] = 0;
        clip[1] = 0;
        clip[2] = SCREEN_W;
        clip[3] = SCREEN_H;
        task->next_substate(task);
        break;
    case 3: {
        int32_t d = patch_fade_delay(clip[3], BOX_STEP);
        // The top moves down by half of what the height loses, which keeps the box centred. With d
        // at 0 each step adds 8 to y and takes 16 from the height, so 15 steps lead from (0, 240)
        // to (120, 0); d adds that many further steps at once.
        clip[1] = (int16_t)(clip[1] + BOX_STEP / 2 + BOX_STEP / 2 * d);
        clip[3] = (int16_t)(clip[3] - BOX_STEP - BOX_STEP * d);
        if (gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_FRONT)) {
            layer->set_clip_pos(layer, clip[0], clip[1]);
            layer->set_clip_size(layer, clip[2], clip[3]);
        }
        if (clip[3] <= 0) task->set_state(task, TITLE_CLOSING);
        break;
    }
    default: break;
    }
}

// The return point that the next map's field reads: the map left and where the player stood.
void save_return_point(field_main* main) {
    gamestate_data.return_map = gamestate_data.funcs.gamestate_current_map();
    auto* player = (field_actor*)field_place(&main->task, FIELD_PLACE_PLAYER);
    // Without a player only the map is stored, and the position and facing keep their earlier
    // values.
    if (!player) return;
    gamestate_data.return_x = player->x;
    gamestate_data.return_y = player->y;
    gamestate_data.return_facing = player->facing;
}

} // namespace

// Raises transition_running at once, before the task first runs; the task lowers it in its last
// state. The two child places are for the caption windows.
task_object* field_transition_new(int32_t kind) {
    field_stage_info.transition_running = 1;
    task_object* task = task_create_registered(field_transition_task, (int32_t)sizeof(field_title_card),
                                               2 * (int32_t)TASK_PLACE_SIZE, FIELD_TITLE_CLASS);
    task->kind = kind;
    return task;
}

void field_transition_task(task_object* task, void*) {
    auto* card = (field_title_card*)task;
    switch (task->state) {
    case 0:
        // Kind 0 has no bars and no captions: it starts as if already open and only runs the
        // closing box.
        if (task->kind == 0) {
            task->set_state(task, FIELD_TITLE_SHOWN);
            return;
        }
        for (int32_t n = 0; n < FIELD_TITLE_BARS; n++) {
            card->bars[n] = field_title_bars[n];
            // The card's own copy of the speed is adjusted, so the adjustment does not build up in
            // the template from one card to the next.
            card->bars[n].speed = patch_fade_limit(card->bars[n].speed);
        }
        open_captions(card);
        task->next_state(task);
        return;
    case 1: title_opening(card); break;
    case FIELD_TITLE_SHOWN: title_closing(card); break;
    case TITLE_CLOSING: field_stage_info.transition_running = 0; return;
    default: return;
    }
    // The state is read again because the steps above may have changed it: a card that has just
    // become fully open is still drawn in this call, one whose box has just shut is not.
    if (task->kind == 0 || (task->state != 1 && task->state != FIELD_TITLE_SHOWN)) return;
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_FRONT);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, TITLE_ENTRY);
    // All bars go into one ordering table entry, which draws the latest added first, so a bar with
    // a lower number covers one with a higher number.
    for (field_title_bar& bar : card->bars) {
        if (!bar.active) continue;
        bar_step(&bar);
        bar_draw(&bar, entry);
    }
}

// Sub-state 0 sets up, 1 shrinks the map layer's clip, 2 closes the layer under it from both sides
// and requests the next map. Sub-state 3 has no case, so the request is made once.
void field_exit_iris(field_main* main) {
    task_object* task = &main->task;
    switch (task->substate) {
    case 0: {
        cdload_module.cdload_mark_all();
        auto* player = (field_actor*)heap_objects.heap_objects_find(PLAYER_CLASS, -1, PLAYER_ID);
        // Decided once at the start: without a player, or with one whose x is below one pixel, the
        // iris closes on the middle of the screen throughout.
        main->player_seen = player && (player->x >> 8) != 0;
        main->iris_width = SCREEN_W;
        main->iris_height = SCREEN_H;
        task->next_substate(task);
        break;
    }
    case 1: {
        gfx_layer* map = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
        if (map) map->set_background(map, 1, 1, 1);
        int32_t d = patch_fade_delay(main->iris_width, IRIS_STEP_X);
        // The tests for the full level are for equality, so the level has to land exactly on
        // 0x8000. From 0 and with d at 0 that takes 32 calls of 1024, the same 32 that bring the
        // width from 320 to 0 in steps of 10.
        if (main->iris_level != IRIS_LEVEL_FULL) main->iris_level += IRIS_LEVEL_STEP * d;
        main->iris_width -= IRIS_STEP_X + IRIS_STEP_X * d;
        main->iris_height -= IRIS_STEP_Y + IRIS_STEP_Y * d;
        if (main->iris_width <= 0) {
            if (map) map->set_background(map, 0, 0, 0);
            // The width alone decides the end. After 32 steps of 7 the height is still 16, so both
            // are set to 0, which sub-state 2 also relies on. The rest of this case still runs and
            // gives the map an empty clip.
            main->iris_width = main->iris_height = 0;
            task->next_substate(task);
        }
        int32_t cx = SCREEN_W / 2, cy = SCREEN_H / 2;
        auto* player = (field_actor*)heap_objects.heap_objects_find(PLAYER_CLASS, -1, PLAYER_ID);
        if (main->player_seen && player) {
            int32_t pos[2] = {0, 0};
            if (map) map->get_pos(map, pos);
            // Player positions are in 1/256 pixel on the map; subtracting the layer's position
            // turns them into screen pixels.
            cx = (player->x >> 8) - pos[0];
            cy = (player->y >> 8) - pos[1];
        }
        // Keeps the box on the screen. With the centre at x 300 and a width of 100, it starts at
        // 250 and is cut to 70. At the left edge the start stops at 0 and the width is not cut.
        int32_t x = std::max(cx - main->iris_width / 2, 0);
        int32_t y = std::max(cy - main->iris_height / 2, 0);
        if (map) {
            map->set_clip_pos(map, x, y);
            map->set_clip_size(map, std::min(main->iris_width, SCREEN_W - x), std::min(main->iris_height, SCREEN_H - y));
        }
        field_curtain(FIELD_LAYER_UNDER, main->iris_level);
        if (main->iris_level != IRIS_LEVEL_FULL) main->iris_level += IRIS_LEVEL_STEP;
        break;
    }
    case 2: {
        // The width word holds the curtain's margin; the iris left it and the height at 0.
        int32_t& margin = main->iris_width;
        // The first argument is what is left until the margin passes 160. With d at 0 the margin
        // reaches 160 on the twentieth step and 168 on the next, which ends the curtain.
        int32_t d = patch_fade_delay(CURTAIN_END + 1 - margin, CURTAIN_STEP);
        margin += CURTAIN_STEP + CURTAIN_STEP * d;
        if (gfx_layer* under = gfx_module.gfx_find_layer(FIELD_LAYER_UNDER)) {
            under->set_clip_pos(under, margin, 0);
            // The last step passes the middle: the size stops at nothing instead of going negative.
            under->set_clip_size(under, std::max(SCREEN_W - 2 * margin, 0), SCREEN_H);
        }
        if (margin > CURTAIN_END) {
            gamestate_data.funcs.gamestate_set_pending_map(main->next_map, main->scene_param);
            save_return_point(main);
            task->next_substate(task);
        }
        field_curtain(FIELD_LAYER_UNDER, IRIS_LEVEL_FULL);
        break;
    }
    default: break;
    }
}

namespace {

// Returns a reference, so callers both read and write the position through it. Cells lie column by
// column: column 4, row 5 is 4 * 6 + 5 = 29, the last.
int32_t& cell_word(int32_t column, int32_t row, int32_t axis) {
    return field_battle_cells.cells[column * CELL_ROWS + row][axis];
}

// Called on each frame of the transition but requests the files once. The first call that finds
// the loader idle only raises load_step to 1, the next idle one requests all five, and at 2
// nothing more happens.
void request_battle_files() {
    field_battle_cells_record& b = field_battle_cells;
    if (b.load_step >= 2 || cdload_reader.cdload_busy()) return;
    if (b.load_step == 1)
        for (int32_t file : battle_files) cdload_module.cdload_request(file);
    b.load_step++;
}

// One move frame; true once the scene change is requested.
bool move_cells(task_object* task) {
    const field_battle_move& m = field_battle_moves[task->counter];
    if (m.direction != 0) {
        int32_t& word = cell_word(m.column, m.row, m.axis);
        word += CELL_SPEED * gfx_module.gfx_frame_ticks() * m.direction;
        if (m.direction < 0 ? word <= m.limit : word >= m.limit) {
            word = FIELD_BATTLE_CELL_GONE;
            task->count(task);
        }
        return false;
    }
    // Reached only at the closing entry. The last cell vanishes, and the step then counts the
    // frames the empty screen is held: starting from 0, the sixteenth call returns true.
    field_battle_cells.cells[LAST_CELL][X] = FIELD_BATTLE_CELL_GONE;
    task->step++;
    return task->step > END_FRAMES;
}

// Drawn in the reverse of building order: the darkening quad goes over everything, cells included.
void draw_cells() {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, 0);
    draw_flat_quad(entry, DARKEN_GREY, DARKEN_GREY, DARKEN_GREY, vram_rect{0, 0, SCREEN_W, SCREEN_H}, 1,
                   gpu_tpage_word(0, SUBTRACT, SCREEN_W, 0));
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    for (int32_t r = 0; r < CELL_ROWS; r++) {
        for (int32_t c = 0; c < CELL_COLUMNS; c++) {
            int32_t x = cell_word(c, r, X), y = cell_word(c, r, Y);
            if (x == FIELD_BATTLE_CELL_GONE || y == FIELD_BATTLE_CELL_GONE) continue;
            auto* cell = (poly_ft4_packet*)packet;
            prim_set_poly_ft4(cell);
            prim_set_semitrans(cell, 1);
            // 128 is the neutral brightness for a textured primitive, so the captured picture
            // keeps its colours.
            cell->r = cell->g = cell->b = CELL_GREY;
            cell->x0 = cell->x2 = (int16_t)x;
            cell->x1 = cell->x3 = (int16_t)(x + CELL_W);
            cell->y0 = cell->y1 = (int16_t)y;
            cell->y2 = cell->y3 = (int16_t)(y + CELL_H);
            cell->u0 = cell->u2 = 0;
            cell->u1 = cell->u3 = CELL_W;
            cell->v0 = cell->v1 = (uint8_t)(CELL_H * r);
            // Row 5 gives 200 + 40 = 240, which still fits the 8-bit texture coordinate.
            cell->v2 = cell->v3 = (uint8_t)(CELL_H * r + CELL_H);
            cell->clut = 0;
            cell->tpage = (uint16_t)(CELL_PAGE + c);
            ot_add_prim(entry, cell);
            packet += sizeof(poly_ft4_packet);
        }
    }
    gfx_module.gfx_set_packet_ptr(packet);
}

void battle_transition_start(field_main* main) {
    task_object* task = &main->task;
    cdload_module.cdload_mark_all();
    const vram_rect screen = {0, 0, SCREEN_W, SCREEN_H};
    // Copies the picture on the screen beside the frame buffers, where draw_cells takes its
    // textures from. This comes before the layers and children are changed, so the cells show the
    // map as it was left.
    MoveImage(&screen, CAPTURE_X, 0);
    for (int32_t key : {(int32_t)FIELD_LAYER_BACK, (int32_t)FIELD_LAYER_MAP}) {
        if (gfx_layer* layer = gfx_module.gfx_find_layer(key)) layer->set_background(layer, 0, 0, 0);
    }
    // Has to come before the loop that ends the children, since the player is one of them and its
    // position is read here.
    save_return_point(main);
    for (int32_t c = 0; c < CELL_COLUMNS; c++) {
        for (int32_t r = 0; r < CELL_ROWS; r++) {
            cell_word(c, r, X) = CELL_W * c;
            cell_word(c, r, Y) = CELL_H * r;
        }
    }
    sound_module.sound_stop_all();
    sound_module.sound_play(BATTLE_SOUND);
    for (int32_t n = 0; n < task->places; n++)
        if (task_object* child = field_place(task, n)) child->set_state(child, TASK_STATE_END);
    field_battle_cells.load_step = 0;
    task->next_substate(task);
}

} // namespace

// The set-up and the first frame of sub-state 1 happen in the same call. Cells move only on frames
// with drawing_index 0 but are drawn on the others too. Once the map change is requested, the
// sub-state leaves 1 and further calls do nothing.
void field_battle_transition(field_main* main, void*) {
    task_object* task = &main->task;
    if (task->substate == 0) battle_transition_start(main);
    if (task->substate != 1) return;
    request_battle_files();
    if (gfx_module.drawing_index == 0 && move_cells(task)) {
        gamestate_data.funcs.gamestate_set_pending_map(main->next_map, main->scene_param);
        task->step = END_STEP;
        task->next_substate(task);
        return;
    }
    draw_cells();
}
