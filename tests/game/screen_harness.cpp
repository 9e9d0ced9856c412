/*
 * Plays one pass of the game's loop per call and keeps a record of it: the sounds, banks and maps
 * the game asked for, the windows and fades that changed, and the layers and primitives it drew.
 * The constructor powers the game on and puts recording functions into its module slots; these
 * write to the record that frame() has just opened, so they may run only inside a frame. Picture
 * sets build synthetic sprite files whose frames differ by place and colour, which lets a recorded
 * primitive or a screenshot pixel be traced back to a frame id. The remaining helpers build text
 * tables, a visible font and keyboard states, and check pixels in written screenshots. A set's
 * description must be made before its strips, its palette or its frame lookup are used.
 */
#include "game/screen_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/battle_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/psyq/pads.h"
#include "runtime/psyq/vram_images.h"
#include "runtime/psyq/vsync.h"
#include "runtime/video/window.h"
#include "src/main/game_main.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/screens/keyboard.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"
#include "src/main/message.h"
#include "src/main/sound.h"
#include "src/main/stage.h"
#include "src/main/task.h"
#include "src/stqltitl/stqltitl_80083028.h"
#include "support/game_disc.h"
#include "support/journey_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace {

// The record the game core's calls are written into: the harness's last frame.
screen_frame_record* current = nullptr;
void (*set_pending_map)(int32_t map, int32_t param) = nullptr;

// Points at the harness's own queue from the first frame with random_stubbed set. An exhausted
// queue gives 0, so a test has to list just the draws it cares about.
std::deque<uint16_t>* stubbed_draws = nullptr;
uint16_t stubbed_draw() {
    if (stubbed_draws->empty()) return 0;
    uint16_t v = stubbed_draws->front();
    stubbed_draws->pop_front();
    return v;
}

// Returns 0 as the result of the sound it only notes down.
int32_t record_play(uint32_t id) {
    current->sounds.push_back(id);
    return 0;
}
void record_stop_sequence(uint32_t id) { current->sounds_stopped.push_back(id); }
void record_stop_all() { current->stop_all++; }
// Banks are recorded, not loaded: the screens find them loaded at once.
void record_load_bank(int32_t bank) { current->banks_loaded.push_back(bank); }
void record_load_bank_into(int32_t slot, int32_t bank) { current->banks_loaded_into.push_back({slot, bank}); }
void record_stop(uint32_t id, int32_t handle) { current->sounds_keyed_off.push_back({id, handle}); }
// Records the request and then passes it on to the game's real function, so the scene change still
// happens in the frames that follow.
void record_map(int32_t map, int32_t param) {
    current->maps.push_back({map, param});
    set_pending_map(map, param);
}

// Low byte first, as the file formats here need it: 0x1234 becomes 34 12. put32 builds on this,
// low half first.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, (uint16_t)v);
    put16(b, (uint16_t)(v >> 16));
}

enum : int32_t {
    SET_SIDE = 256, // pixels of the set's picture, 4 to a unit of video memory
    SET_ROWS = 16,
    // The inside of a frame uses indices 1 to 14, so an outline pixel can't be taken for a frame's
    // fill.
    BORDER_INDEX = 15,
};

// Colour index i of palette row r: a colour of its own, darker by a sixteenth each row; index 0
// shows nothing.
uint16_t set_colour(int32_t i, int32_t r) {
    if (i == 0) return 0;
    // Row 0 gives 31, row 8 gives 15 and row 15 still gives 1, so the last row isn't quite black.
    const int32_t level = 31 * (SET_ROWS - r) / SET_ROWS;
    // The low three bits of i each keep one channel at the full level, and a clear bit dims it to
    // a third, a quarter or a half. Index 5 in row 0 has red 31, green 7 and blue 31, which packs
    // to 0x7CFF.
    const int32_t red = i == BORDER_INDEX ? level : (i & 1 ? level : level / 3);
    const int32_t green = i == BORDER_INDEX ? level : (i & 2 ? level : level / 4);
    const int32_t blue = i == BORDER_INDEX ? level : (i & 4 ? level : level / 2);
    return (uint16_t)(red | green << 5 | blue << 10);
}

// A 5-5-5 colour as a screenshot writes it: {r, g, b}, each channel widened to 8 bits.
std::vector<int> shown_rgb(uint16_t c) {
    // The top three bits are repeated at the bottom so that the range is filled: 31 becomes 255
    // and 16 becomes 132. Expected colours must be widened in just this way, since pixels are
    // compared for equality.
    auto widened = [](int32_t five_bits) { return five_bits << 3 | five_bits >> 2; };
    return {widened(c & 31), widened(c >> 5 & 31), widened(c >> 10 & 31)};
}

// Coordinates are signed 16-bit halves, so a primitive left of the screen keeps its negative
// position: 0xFFF8 reads as -8.
int32_t xy_x(uint32_t word) { return (int16_t)(word & 0xFFFF); }
int32_t xy_y(uint32_t word) { return (int16_t)(word >> 16); }
// The palette of a texture word (the texture place in its low half, the palette in its high).
int32_t palette_x(uint32_t uv_word) { return (int32_t)(uv_word >> 16 & 0x3F) * 16; }
// The palette half holds x in units of 16 in its low six bits and y above them: 0x7C01 means the
// palette at (16, 496).
int32_t palette_y(uint32_t uv_word) { return (int32_t)(uv_word >> 22); }

// How much longer the edge from corner a to corner b is than its texture's, 4096 = as long.
// The texture's edge runs to the centre of its last texel, one short of the picture's width.
int32_t edge_scale(uint32_t a_xy, uint32_t b_xy, uint32_t a_uv, uint32_t b_uv) {
    // Lengths are taken with hypot, so a turned picture gives the same scale as an upright one. An
    // edge 32 pixels long whose texture runs from u 0 to 15 gives 32 * 4096 / 16 = 8192, twice the
    // size. The added 1 also keeps the divisor from being zero.
    const double drawn = std::hypot(xy_x(b_xy) - xy_x(a_xy), xy_y(b_xy) - xy_y(a_xy));
    const double texture = 1 + std::hypot((int32_t)(b_uv & 0xFF) - (int32_t)(a_uv & 0xFF),
                                          (int32_t)(b_uv >> 8 & 0xFF) - (int32_t)(a_uv >> 8 & 0xFF));
    return (int32_t)std::lround(drawn * 4096 / texture);
}

// Copies up to the zero byte, so the record stays valid when the game changes its text later; a
// text without data is recorded as empty.
std::string text_record(const message_text& t) { return t.data ? std::string((const char*)t.data) : std::string(); }

// Text 0 is the window's own; the others go into inserts in order, so insert n - 1 is the window's
// text n.
screen_text text_of(const message_window* w) {
    screen_text t = {&w->task, text_record(w->texts[0]), {}, w->palette_row};
    for (int32_t n = 1; n < MESSAGE_TEXTS; n++) t.inserts.push_back(text_record(w->texts[n]));
    return t;
}

// The fades the harness knows by their routine: the game core's and the title's.
screen_fade_seen core_fade_look(task_object* task) {
    // Progress is arranged to grow while a fade runs, whichever way it goes: the level rises in
    // direction 0 and falls in the other, where it is negated. A drop in progress then means that
    // the fade was started anew.
    const auto* f = (const fade_task_record*)task;
    return {task->state == FADE_RUNNING && task->substate != 0, f->direction, f->step,
            f->direction == 0 ? f->level : -f->level};
}
// This record gives no direction or step, so both stay 0 and a restart shows only by the counter
// falling back or by the fade having stopped in between.
screen_fade_seen title_fade_look(task_object* task) {
    const auto* f = (const title_fade_record*)task;
    return {task->state == 1 && task->substate == 1, 0, 0, f->counter};
}
// Pairs a task routine with the function that knows that task's layout. A look function casts the
// task, so it must be called only for tasks whose main_fn is its routine.
struct fade_kind {
    task_main_fn routine;
    screen_fade_seen (*look)(task_object* task);
};
// A fade with another routine goes unrecorded until it has a row here.
const fade_kind fade_kinds[] = {{fade_task, core_fade_look}, {title_fade_task, title_fade_look}};

} // namespace

// Lays the frames out left to right in rows, each row as tall as its tallest frame, and keeps the
// corners in us and vs and the pixels in pixels. strips(), tim(), load_palette() and frame_at()
// all read what this leaves behind, so it has to run first, and again after frames change.
std::vector<uint8_t> screen_picture_set::description() {
    us.assign(frames.size(), 0);
    vs.assign(frames.size(), 0);
    pixels.assign(SET_SIDE * SET_SIDE, 0);
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> sprite_frames;
    int32_t x = 0, y = first_v, shelf = 0;
    for (size_t k = 0; k < frames.size(); k++) {
        const screen_picture_frame& f = frames[k];
        // A frame that would cross the right edge opens a new row: at x = 200 a frame 60 wide
        // would reach 260, past 256, so it goes to x = 0 below the tallest frame so far.
        if (x + f.w > SET_SIDE) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // The expectation reports a full picture but doesn't stop the loop; the row test in the
        // loop below is what keeps the writes inside pixels.
        EXPECT_LE(y + f.h, SET_SIDE) << "the picture set is full at frame " << (int)f.id;
        us[k] = x;
        vs[k] = y;
        for (int32_t j = 0; j < f.h && y + j < SET_SIDE; j++)
            for (int32_t i = 0; i < f.w; i++) {
                bool border = i == 0 || j == 0 || i == f.w - 1 || j == f.h - 1;
                // The fill index cycles through 1 to 14: frame 0 gets 1, frame 13 gets 14 and
                // frame 14 gets 1 again. frame_rgb() repeats this formula, so the two must change
                // together.
                pixels[(size_t)(y + j) * SET_SIDE + x + i] = (uint8_t)(border ? (size_t)BORDER_INDEX : k % 14 + 1);
            }
        // A 4-bit part's palette lies at the image position plus the part's offset.
        parts.push_back({(int16_t)x, (int16_t)y, f.w, f.h, (int16_t)(palette_x - image_x),
                         (int16_t)(palette_y - image_y), 0});
        // Each frame has exactly one part, with the same index k, so parts and frames must be
        // pushed in step.
        sprite_frames.push_back({f.id, 0, -1, {{(int16_t)k, f.dx, f.dy}}});
        x += f.w;
        shelf = std::max<int32_t>(shelf, f.h);
    }
    return sprite_bank_build(parts, sprite_frames);
}

// Writes a TIM image: the magic number, the flags for 4-bit pixels with a palette, then the
// palette block and the image block, wrapped as the only entry of an entry file.
std::vector<uint8_t> screen_picture_set::strips() const {
    std::vector<uint8_t> tim;
    put32(tim, 0x10);
    put32(tim, 0x8);
    // A block's length counts its own 12-byte header: 12 + 16 * 16 * 2 = 524 here, and 12 + 256 *
    // 256 / 2 = 32780 for the image.
    put32(tim, 12 + 16 * SET_ROWS * 2);
    for (int32_t v : {palette_x, palette_y, 16, (int32_t)SET_ROWS}) put16(tim, (uint16_t)v);
    for (int32_t r = 0; r < SET_ROWS; r++)
        for (int32_t i = 0; i < 16; i++) put16(tim, set_colour(i, r));
    put32(tim, 12 + SET_SIDE * SET_SIDE / 2);
    // The width is given in 16-bit units of video memory, each holding four pixels, so 256 pixels
    // make 64.
    for (int32_t v : {image_x, image_y, SET_SIDE / 4, (int32_t)SET_SIDE}) put16(tim, (uint16_t)v);
    // The left pixel of a pair goes into the low four bits: indices 3 and 15 give the byte 0xF3.
    // Comparing i + 1 with the size also copes with an empty picture, where size - 1 would wrap
    // round.
    for (size_t i = 0; i + 1 < pixels.size(); i += 2) tim.push_back((uint8_t)(pixels[i] | pixels[i + 1] << 4));
    return entry_file({tim});
}

// The entry file begins with the offset of its first entry, low byte first. As strips() has a
// single entry, everything from that offset on is the image.
std::vector<uint8_t> screen_picture_set::tim() const {
    const std::vector<uint8_t> all = strips();
    const uint32_t at = (uint32_t)all[0] | all[1] << 8 | all[2] << 16 | (uint32_t)all[3] << 24;
    return std::vector<uint8_t>(all.begin() + at, all.end());
}

std::vector<uint8_t> screen_picture_set::file() {
    // Made before strips() is called, because this call fills the pixels that strips() packs.
    std::vector<uint8_t> d = description();
    return entry_file({d, strips()});
}

// Gives the fill colour, not the outline's, so a test should sample a pixel at least one in from
// the frame's edge. An unknown id fails the test and returns an empty colour.
std::vector<int> screen_picture_set::frame_rgb(int32_t id, int32_t palette_row) const {
    for (size_t k = 0; k < frames.size(); k++)
        if (frames[k].id == id) return shown_rgb(set_colour((int32_t)(k % 14 + 1), palette_row));
    ADD_FAILURE() << "the picture set has no frame " << id;
    return {};
}

// Matches only a frame's exact top-left texel, not a point inside it. The result is -1 when
// nothing matches, which includes a set whose description has not been made.
int32_t screen_picture_set::frame_at(int32_t u, int32_t v) const {
    for (size_t k = 0; k < us.size(); k++)
        if (us[k] == u && vs[k] == v) return frames[k].id;
    return -1;
}

screen_harness::screen_harness(int32_t map) {
    overlay_snapshot();
    game_power_on();
    psyq_pad_reset();
    pad_state.pad_init(0, 18);
    // At 60 Hz a frame is one tick of the game's clock, so frames and ticks agree.
    records_60hz = 1;
    gfx_module.gfx_reset();
    SetDispMask(1);
    gfx_module.gfx_install_vsync_callback();
    sound_module.sound_play = record_play;
    sound_module.sound_stop_sequence = record_stop_sequence;
    sound_module.sound_stop_all = record_stop_all;
    sound_module.sound_load_bank = record_load_bank;
    sound_module.sound_load_bank_into = record_load_bank_into;
    sound_module.sound_stop = record_stop;
    // The real function has to be saved before the slot is replaced, since record_map() calls it
    // through this pointer.
    set_pending_map = gamestate_data.funcs.gamestate_set_pending_map;
    gamestate_data.funcs.gamestate_set_pending_map = record_map;
    // Goes straight to the real function: no frame record is open yet, and the first map should
    // not appear among the screens' requests. Applying it at once makes it the current map before
    // the first frame.
    set_pending_map(map, 0);
    gamestate_data.funcs.gamestate_apply_pending_map();
    // Every stage overlay file gets empty contents so that a load finds something to read; entries
    // of 0 name no file and are skipped.
    for (int32_t file : overlay_stage_files)
        if (file) serve(file, {});
    // Without a root task the first frame starts the scene afresh, as the pass after a root's end
    // does.
    game_root_task = nullptr;
}

screen_harness::~screen_harness() {
    vsync_reset();
    pad_set_host_state(0, 0, 0);
    pad_set_host_state(1, 0, 0);
    psyq_pad_reset();
    game_root_task = nullptr;
    // The record belongs to this harness and is destroyed with it, so the pointer must not outlive
    // it.
    current = nullptr;
    game_power_on();
}

screen_picture_set keyboard_picture_set(int32_t image_x, int32_t image_y) {
    screen_picture_set s;
    s.image_x = image_x;
    s.image_y = image_y;
    s.palette_x = 16;
    s.palette_y = 496;
    s.frames = journey_keyboard_sheet().frames;
    return s;
}

void screen_harness::serve(int32_t file, const std::vector<uint8_t>& bytes) { battle_file_serve(file, bytes); }

// Only a pointer to the set is kept, so the set must live as long as frames are run. It is not
// const because making the file also lays out its frames.
void screen_harness::serve_pictures(int32_t file, screen_picture_set& set) {
    serve(file, set.file());
    sets_.push_back(&set);
}

// For a set whose files reach the game some other way; its description must have been made, or no
// texture place will match it.
void screen_harness::name_frames(const screen_picture_set& set) { sets_.push_back(&set); }

void screen_harness::serve_pictures(int32_t description_file, int32_t strips_file, screen_picture_set& set) {
    serve(description_file, entry_file({set.description()}));
    serve(strips_file, entry_file({set.strips()}));
    name_frames(set);
}

void screen_harness::load_palette(const screen_picture_set& set) {
    ASSERT_FALSE(set.pixels.empty()) << "the set's description is made before its palette is loaded";
    const std::vector<uint8_t> strips = set.strips();
    // The loader works on whichever object is current. The temporary one lives on this function's
    // stack, so the game's own is put back before returning.
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    tim_set_image_pos(set.image_x, set.image_y);
    tim_set_palette_pos(set.palette_x, set.palette_y);
    tim_upload_file(strips.data());
    tim_make_current(previous);
}

// The returned reference is good only until the next call, because adding a record can move the
// earlier ones. A caller that needs two frames must copy from the first.
const screen_frame_record& screen_harness::frame(screen_buttons buttons) {
    records.emplace_back();
    current = &records.back();
    // The buttons are held through this frame's vsync; the pads read them at its end, so the
    // screens see them from the next frame on, as on the console.
    pad_set_host_state(0, 1, buttons.port0);
    pad_set_host_state(1, 1, buttons.port1);
    // One pass of game_main's endless loop, which a test cannot enter.
    uint16_t (*random_next)() = pad_random.pad_random_next;
    // The replacement covers only the running of the tasks. The function found in the slot is put
    // back right after, so draws made while the pass ends don't use up the test's queue.
    if (random_stubbed) {
        stubbed_draws = &random_draws;
        pad_random.pad_random_next = stubbed_draw;
    }
    game_run_tasks();
    pad_random.pad_random_next = random_next;
    texts_now_.clear();
    fades_now_.clear();
    // When the root has ended nothing is visited, so both maps are left empty and the next scene's
    // windows and fades all count as new.
    if (game_root_task) record_windows_and_fades(game_root_task);
    // This frame's looks become the ones the next frame compares with. Swapping, rather than
    // merging, drops tasks that are gone, so a later task at the same address isn't compared with
    // them.
    texts_seen_.swap(texts_now_);
    fades_seen_.swap(fades_now_);
    // Must come before the pass is ended, while the tables the tasks have just filled are there to
    // be read.
    record_draws();
    game_end_pass();
    return *current;
}

// Sets are asked in the order they were added, and the first match wins. Only the place within the
// texture page is compared, so two sets with a frame at the same corner resolve to the earlier
// set.
int32_t screen_harness::frame_of_texture(uint32_t uv_word) const {
    for (const screen_picture_set* s : sets_) {
        const int32_t frame = s->frame_at((int32_t)(uv_word & 0xFF), (int32_t)(uv_word >> 8 & 0xFF));
        if (frame >= 0) return frame;
    }
    return -1;
}

bool screen_harness::decode_draw(int32_t layer_key, int32_t slot, const std::vector<uint32_t>& w,
                                 screen_draw& d) const {
    // The mask drops the two low bits of the command, which switch semi-transparency and texture
    // shading, so 0x64 to 0x67 are all taken as sprites.
    const uint32_t code = w.empty() ? 0 : (w[0] >> 24 & 0xFC);
    // Starts with no frame (-1) and zeros for what a shape does not have; the last value is the
    // low byte of the first word, the red of its colour.
    d = {layer_key, slot, 0, -1, 0, 0, 0, 0, 0, 0, w.empty() ? (uint8_t)0 : (uint8_t)w[0]};
    if (code == 0x64 && w.size() >= 4) {
        // A sprite: position, texture place and palette, size.
        d.kind = 's';
        d.frame = frame_of_texture(w[2]);
        d.x = xy_x(w[1]);
        d.y = xy_y(w[1]);
        d.w = xy_x(w[3]);
        d.h = xy_y(w[3]);
        d.palette_x = palette_x(w[2]);
        d.palette_y = palette_y(w[2]);
        return true;
    }
    const bool textured = code == 0x2C && w.size() >= 9;
    // A flat quadrilateral needs the command and four corners, 5 words; a textured one has a
    // texture word after each corner, 9 in all. Any other primitive, or a shorter packet, is
    // turned down.
    if (!textured && !(code == 0x28 && w.size() >= 5)) return false;
    // A quadrilateral: four corners, each followed by its texture place when textured.
    const size_t step = textured ? 2 : 1;
    // Starting from opposite extremes lets the first corner set all four bounds. The box does not
    // depend on the corners' order, so mirrored or turned pictures still get a positive size.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (size_t i = 1; i < 1 + 4 * step; i += step) {
        x0 = std::min(x0, xy_x(w[i]));
        y0 = std::min(y0, xy_y(w[i]));
        x1 = std::max(x1, xy_x(w[i]));
        y1 = std::max(y1, xy_y(w[i]));
    }
    d.kind = textured ? 'q' : 'f';
    d.x = x0;
    d.y = y0;
    d.w = x1 - x0;
    d.h = y1 - y0;
    if (textured) {
        // The first corner's texture word also carries the palette. The frame is found only if
        // that corner shows the picture's top-left texel.
        d.frame = frame_of_texture(w[2]);
        d.palette_x = palette_x(w[2]);
        d.palette_y = palette_y(w[2]);
        // Corners 0 and 1 make the top edge, 0 and 2 the left one.
        d.scale_x = edge_scale(w[1], w[3], w[2], w[4]);
        d.scale_y = edge_scale(w[1], w[5], w[2], w[6]);
    }
    return true;
}

// Lists the layers in their order in the game's table, and the draws from each layer's highest
// slot down to 0.
void screen_harness::record_draws() {
    for (int32_t p = 0; p < (int32_t)GFX_LAYERS; p++) {
        gfx_layer* l = gfx_module.layers[p];
        if (!l) continue;
        current->layers.push_back({gfx_module.keys[p], l->cls, l->env.isbg != 0, l->env.r0, l->env.g0, l->env.b0});
        // The layer itself is still recorded; without a packet buffer there are no primitives to
        // follow.
        if (!gfx_module.packet) continue;
        for (int32_t slot = l->length - 1; slot >= 0; slot--)
            for (const std::vector<uint32_t>& w :
                 linked_packets(l->ot_entry(l, slot), l->ot_current(l), (uint32_t)l->length)) {
                screen_draw d;
                // Primitives that decode_draw() doesn't know are left out, so an empty list
                // doesn't prove that nothing was drawn.
                if (decode_draw(gfx_module.keys[p], slot, w, d)) current->draws.push_back(d);
            }
    }
}

// Walks the task tree, parents before children. A window is recorded when first seen or when its
// text, inserts or palette row differ from the last frame's; an unchanged window adds nothing,
// even if its text was set again to the same value.
void screen_harness::record_windows_and_fades(task_object* task) {
    if (task->main_fn == message_window_task) {
        const screen_text now = text_of((const message_window*)task);
        const auto seen = texts_seen_.find(task);
        if (seen == texts_seen_.end() || !(seen->second == now)) current->texts.push_back(now);
        texts_now_[task] = now;
    }
    for (const fade_kind& kind : fade_kinds) {
        if (task->main_fn != kind.routine) continue;
        const screen_fade_seen now = kind.look(task);
        const auto seen = fades_seen_.find(task);
        // A start is recognised by comparing two looks. Levels of 60928 and then 56576 in a
        // brightening fade give progress -60928 and -56576, which grows, so it is the same run;
        // back at a higher level the progress falls, and that is a new one.
        const bool anew = seen == fades_seen_.end() || !seen->second.running ||
                          seen->second.direction != now.direction || seen->second.step != now.step ||
                          now.progress < seen->second.progress;
        if (now.running && anew) current->fades.push_back({kind.routine, now.direction, now.step});
        // Stored even when the fade isn't running, so that the same fade started again after it
        // has ended is seen as new.
        fades_now_[task] = now;
    }
    for (int32_t i = 0; i < task->places; i++)
        if (task_object* child = task_places(task)[i]) record_windows_and_fades(child);
}

// Stops on the very frame that made the request, so records.back() holds it and the game has not
// yet acted on it.
bool screen_harness::run_until_map(int32_t limit, screen_buttons buttons) {
    for (int32_t n = 0; n < limit; n++)
        if (!frame(buttons).maps.empty()) return true;
    return false;
}

void screen_harness::frames(int32_t n, screen_buttons buttons) {
    for (int32_t i = 0; i < n; i++) frame(buttons);
}

// Takes two frames, because the screens see a button only in the frame after the one it is given
// to. The second frame lets go of it, so a repeated press counts as new, while the buttons in held
// stay down throughout.
std::vector<uint32_t> screen_harness::press(uint16_t buttons, uint16_t held) {
    // A copy, since the next frame can move the record these sounds are in.
    std::vector<uint32_t> sounds = frame({(uint16_t)(buttons | held)}).sounds;
    const std::vector<uint32_t>& more = frame({held}).sounds;
    sounds.insert(sounds.end(), more.begin(), more.end());
    return sounds;
}

// Counts how often the sound was played over all the presses. Each press overwrites last, so it
// ends with the sounds of the final one; with no buttons it is left as it was.
int32_t screen_harness::press_all(const std::vector<uint16_t>& buttons, uint32_t sound, std::vector<uint32_t>* last) {
    int32_t n = 0;
    for (uint16_t b : buttons) {
        const std::vector<uint32_t> sounds = press(b);
        n += (int32_t)std::count(sounds.begin(), sounds.end(), sound);
        if (last) *last = sounds;
    }
    return n;
}

bool screen_harness::write_picture(const std::string& path) {
    video_display_rgb();
    int w = 0, h = 0;
    return screenshot_write(path.c_str(), &w, &h) == 1;
}

task_object* screen_harness::root() const { return game_root_task; }

// Null in the frames where the root has ended and the next one hasn't started, so check it after a
// scene change.
task_object* screen_harness::scene() const { return game_root_task ? screen_place(game_root_task, 0) : nullptr; }

// Replaces the chosen entries' offsets with 0x7FFFFFFF, which lies far past the end of the file
// but is still positive as a signed number. It works on a copy; each n must be an entry the file
// has, as its offset is written at 4 * n unchecked.
std::vector<uint8_t> screen_damaged_entries(std::vector<uint8_t> file, const std::vector<int32_t>& entries) {
    for (int32_t n : entries) {
        std::vector<uint8_t> past;
        put32(past, 0x7FFFFFFF);
        std::copy(past.begin(), past.end(), file.begin() + 4 * n);
    }
    return file;
}

std::vector<screen_map_request> screen_maps(const std::vector<screen_frame_record>& records) {
    std::vector<screen_map_request> all;
    for (const screen_frame_record& r : records) all.insert(all.end(), r.maps.begin(), r.maps.end());
    return all;
}

namespace {

// Expects each pixel shown in the 320 x 240 picture in the file, or each not.
void expect_pixels(const std::string& path, const std::vector<screen_pixel>& pixels, bool shown) {
    const ppm_picture p = read_ppm(path);
    ASSERT_EQ(p.width, 320) << path;
    // A picture of another size ends the check here, before any pixel is looked up; the calling
    // test itself carries on.
    ASSERT_EQ(p.height, 240) << path;
    for (const screen_pixel& s : pixels) {
        const std::vector<int> at = p.at(s.x, s.y), rgb = {s.r, s.g, s.b};
        if (shown)
            EXPECT_EQ(at, rgb) << s.what << " at (" << s.x << ", " << s.y << "), " << path;
        else
            EXPECT_NE(at, rgb) << s.what << " at (" << s.x << ", " << s.y << "), " << path;
    }
}

} // namespace

void screen_expect_pixels(const std::string& path, const std::vector<screen_pixel>& pixels) {
    expect_pixels(path, pixels, true);
}

void screen_expect_no_pixels(const std::string& path, const std::vector<screen_pixel>& pixels) {
    expect_pixels(path, pixels, false);
}

namespace {

enum : int32_t {
    SHOWN_GLYPH_FIRST = 4,
    SHOWN_GLYPH_LAST = 13,
    // Ten glyphs of 12 texels make a strip 120 wide, which fits in the 256 texels a texture
    // coordinate can reach.
    SHOWN_GLYPH_STEP = 12, // texels between two glyphs, past the widest (11)
    SHOWN_GLYPH_PAGE = 1,  // the texture page right of the font's (320, 0), which the window graphics fill
    SHOWN_GLYPH_V = 160,
    SHOWN_GLYPH_LINES = 8,
    SHOWN_PALETTE_X = 240, // from the font's x: palettes at (560, 168 + row)
    SHOWN_PALETTE_Y = 168,
    SHOWN_PALETTE_ROWS = 8,
};

// Red tells the palette row and green the code: code 4 in row 1 is red 7, green 2. The largest
// values, red 25 and green 20, still fit in five bits, so a wider range of codes or rows needs
// this checked again.
uint16_t shown_glyph_colour(int32_t code, int32_t palette_row) {
    const int32_t r = 4 + 3 * palette_row, g = 2 + 2 * (code - SHOWN_GLYPH_FIRST), b = 31;
    return (uint16_t)(r | g << 5 | b << 10);
}

} // namespace

void screen_font_show() {
    tiny_font_install();
    for (glyph_set& set : message_glyph_sets) set.blend = 255;
    // All three font sizes get the same glyphs, so one expected colour and shape serves whichever
    // size a window uses.
    for (font_glyph* glyphs : {font_glyphs_14, font_glyphs_11, font_glyphs_9})
        for (int32_t c = SHOWN_GLYPH_FIRST; c <= SHOWN_GLYPH_LAST; c++)
            glyphs[c - GLYPH_MAIN_FIRST] = {SHOWN_GLYPH_PAGE,
                                            (uint8_t)(SHOWN_GLYPH_STEP * (c - SHOWN_GLYPH_FIRST)),
                                            SHOWN_GLYPH_V,
                                            SHOWN_PALETTE_X,
                                            SHOWN_PALETTE_Y,
                                            (uint8_t)(c - 2),
                                            SHOWN_GLYPH_LINES,
                                            1,
                                            0,
                                            (uint8_t)(c - 2),
                                            0};
    // Glyph c's texels all hold index c - 3; four 4-bit texels to a unit of video memory.
    const int16_t units = SHOWN_GLYPH_STEP * (SHOWN_GLYPH_LAST - SHOWN_GLYPH_FIRST + 1) / 4;
    std::vector<uint16_t> texels((size_t)units * SHOWN_GLYPH_LINES);
    for (int32_t line = 0; line < SHOWN_GLYPH_LINES; line++)
        for (int32_t u = 0; u < units * 4; u++) {
            // Texel u belongs to glyph u / 12: u = 0 gives index 1 for code 4 and u = 119 gives 10
            // for code 13. Index 0 stays unused, and the palettes below put each code's colour at
            // the same c - 3.
            const uint16_t index = (uint16_t)(u / SHOWN_GLYPH_STEP + SHOWN_GLYPH_FIRST - 3);
            // The units start at zero, so four indices can be merged into each, the leftmost in
            // the lowest bits.
            texels[(size_t)(line * units + u / 4)] |= (uint16_t)(index << (4 * (u % 4)));
        }
    const vram_rect glyph_place = {(int16_t)((int32_t)MESSAGE_FONT_X + 64 * SHOWN_GLYPH_PAGE),
                                   (int16_t)((int32_t)MESSAGE_FONT_Y + SHOWN_GLYPH_V), units, SHOWN_GLYPH_LINES};
    LoadImage(&glyph_place, texels.data());
    std::vector<uint16_t> palettes((size_t)16 * SHOWN_PALETTE_ROWS, 0);
    for (int32_t row = 0; row < SHOWN_PALETTE_ROWS; row++)
        for (int32_t c = SHOWN_GLYPH_FIRST; c <= SHOWN_GLYPH_LAST; c++)
            palettes[(size_t)(16 * row + c - 3)] = shown_glyph_colour(c, row);
    const vram_rect palette_place = {(int16_t)((int32_t)MESSAGE_FONT_X + SHOWN_PALETTE_X),
                                     (int16_t)((int32_t)MESSAGE_FONT_Y + SHOWN_PALETTE_Y), 16, SHOWN_PALETTE_ROWS};
    LoadImage(&palette_place, palettes.data());
}

// Holds for codes 4 to 13 and palette rows 0 to 7, the only ones screen_font_show() makes colours
// for.
std::vector<int> screen_glyph_rgb(int32_t code, int32_t palette_row) {
    return shown_rgb(shown_glyph_colour(code, palette_row));
}

// Reads the task's work area as an array of child pointers. n is not checked, so it must be below
// the task's number of places; an empty place gives null.
task_object* screen_place(task_object* task, int32_t n) { return ((task_object**)task->work)[n]; }

std::vector<uint16_t> keyboard_name_codes(const keyboard* k) {
    std::vector<uint16_t> codes;
    // A name place holds its code high byte first; keyboard_set_name_codes() writes it the same
    // way.
    for (int32_t i = 0; i < k->max_length; i++) codes.push_back((uint16_t)(k->name[i][0] << 8 | k->name[i][1]));
    return codes;
}

// Searches from the newest record back. Windows are recorded only when they change, so the first
// match is what the window shows now, however old the record. An empty place gives null, and the
// pointer is lost once another frame is run.
const screen_text* screen_last_text(const screen_harness& h, task_object* task, int32_t place) {
    const task_object* w = screen_place(task, place);
    for (auto r = h.records.rbegin(); r != h.records.rend(); ++r)
        for (auto t = r->texts.rbegin(); t != r->texts.rend(); ++t)
            if (t->window == w) return &*t;
    return nullptr;
}

// The question mark stands for a window never recorded, which a test can then tell from one with
// an empty text.
std::string screen_text_at(const screen_harness& h, task_object* task, int32_t place) {
    const screen_text* t = screen_last_text(h, task, place);
    return t ? t->text : "?";
}

int32_t screen_palette_at(const screen_harness& h, task_object* task, int32_t place) {
    const screen_text* t = screen_last_text(h, task, place);
    return t ? t->palette_row : -1;
}

// Fills every place: those past the given codes get the space, so nothing of an earlier name
// remains, and codes beyond the last place are ignored.
void keyboard_set_name_codes(keyboard* k, const std::vector<uint16_t>& codes) {
    for (int32_t i = 0; i < KEYBOARD_NAME_PLACES; i++) {
        uint16_t c = i < (int32_t)codes.size() ? codes[i] : (uint16_t)KEYBOARD_SPACE;
        k->name[i][0] = (uint8_t)(c >> 8);
        k->name[i][1] = (uint8_t)c;
    }
}

void keyboard_font_show() {
    screen_font_show();
    glyph_map_ext[1] = {KEYBOARD_SPACE, 1, 0};
    font_glyphs_14_ext[0].width = 0;
}

// The grid's texts start at entry 8 of 20, so three codes replace entries 8 to 10. At most twelve
// fit.
std::vector<uint8_t> keyboard_grid_texts(const std::vector<uint8_t>& grid) {
    std::vector<std::string> texts = screen_filler_texts(20);
    for (size_t n = 0; n < grid.size(); n++) texts[8 + n] = code_text({grid[n]});
    return string_table(texts);
}

// Checks the screen twice, first with the name as it stands and then after typing two keys. The
// font must be the one made to show, since the pixels expected are its colours in palette row 1.
void keyboard_expect_windows(screen_harness& h, keyboard* k, const std::string& what, const std::vector<uint8_t>& grid,
                             uint8_t first) {
    static const char* const grid_what[] = {"grid window 2", "grid window 3", "grid window 4"};
    static const char* const name_what[] = {"the name's place 0", "the name's place 1"};
    const int32_t grid_x[] = {47, 125, 203};
    // A glyph of the font made to show stands one pixel right of the pen, code - 2 pixels wide
    // and 8 lines high: its two corners pin it to its place.
    std::vector<screen_pixel> pixels;
    // Code 7 at x = 75, y = 64 is 5 pixels wide, so its corners are (76, 64) and (80, 71).
    auto glyph = [&pixels](const char* label, int32_t x, int32_t y, uint8_t code) {
        const std::vector<int> c = screen_glyph_rgb(code, 1);
        pixels.push_back({label, x + 1, y, c[0], c[1], c[2]});
        pixels.push_back({label, x + code - 2, y + 7, c[0], c[1], c[2]});
    };
    auto expect = [&](const std::string& name, const std::vector<uint8_t>& codes) {
        // The grid cursor off the grid texts' row, on the space key.
        k->grid_column = 10;
        k->grid_row = 5;
        // Two frames, because the screen shows what was drawn in the frame before: the first draws
        // with the cursor moved away and the second brings that to the screen.
        h.frames(2);
        const std::string path = make_scratch_dir() + "/" + what + "_" + name + ".ppm";
        ASSERT_TRUE(h.write_picture(path));
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        pixels.clear();
        for (size_t n = 0; n < grid.size() && n < 3; n++) glyph(grid_what[n], grid_x[n], 91, grid[n]);
        for (size_t n = 0; n < codes.size() && n < 2; n++) glyph(name_what[n], 75 + 19 * (int32_t)n, 64, codes[n]);
        screen_expect_pixels(path, pixels);
    };
    expect("windows", {first});
    // Code 7 (row 0, column 13) typed over place 0, code 6 (column 12) into place 1; with a
    // language other than 0 the host's cross is circle.
    for (int32_t column : {13, 12}) {
        k->grid_column = column;
        k->grid_row = 0;
        // The keyboard sees this press in the next frame, which also releases the button so that
        // the second key is a fresh press.
        h.frame({PAD_CROSS});
        h.frame();
    }
    expect("typed", {7, 6});
}

// Each text is code 4 followed by one of 5 to 8 in turn, so text 3 is 4, 8 and text 4 is 4, 5
// again. These codes all have glyphs in the font made to show.
std::vector<std::string> screen_filler_texts(int32_t n) {
    std::vector<std::string> e;
    for (int32_t i = 0; i < n; i++) e.push_back(code_text({4, (uint8_t)(5 + i % 4)}));
    return e;
}

// Entry n reads as the letter and its number, so a recorded text names the entry it came from: 'a'
// with count 3 gives a0, a1, a2. A given number outside the count throws instead of writing past
// the list.
std::vector<uint8_t> screen_lettered_texts(char letter, int32_t count, const std::map<int32_t, std::string>& given) {
    std::vector<std::string> entries;
    for (int32_t n = 0; n < count; n++) entries.push_back(letter + std::to_string(n));
    for (const auto& [n, text] : given) entries.at((size_t)n) = text;
    return string_table(entries);
}

std::vector<uint8_t> screen_numbered_texts() {
    std::vector<std::string> entries;
    for (int32_t n = 0; n < 120; n++) {
        std::string digits = std::to_string(n);
        // Turns each digit into its glyph code, counted from GLYPH_MAIN_FIRST for 0, so entry 12
        // holds that code plus 1 and then plus 2.
        for (char& c : digits) c = (char)(c - '0' + GLYPH_MAIN_FIRST);
        entries.push_back(digits);
    }
    return string_table(entries);
}
