// The screen harness: runs a stage of the game from its entry through the game's root task,
// headless, frame by frame, with scripted buttons on ports 0 and 1 read through the game's
// pads, and records per frame what the screen asked of the game core (sounds, map requests,
// message-window texts, fade starts, the layers and the pictures drawn). Synthetic picture
// sets stand in for the disc's picture files, and a frame's picture can be written as PPM for
// a person to look at.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/main/task.h"
#include "support/picture_builder.h"

struct keyboard;

struct screen_map_request {
    int32_t map, param;
    bool operator==(const screen_map_request&) const = default;
};

// A layer as the frame left it: its key, its ordering-table size class and clear colour.
struct screen_layer {
    int32_t key, cls;
    bool cleared;
    uint8_t r, g, b;
};

// A picture linked into a layer this frame: a sprite (kind 's'), a scaled or turned sprite
// ('q', its bounding box) or a flat quadrilateral ('f', its grey level in r). frame is the
// frame id of the registered picture set whose texture place it shows, -1 for none.
struct screen_draw {
    int32_t layer_key, slot;
    char kind;
    int32_t frame;
    int32_t x, y, w, h;
    int32_t palette_x, palette_y;
    uint8_t r;
    // Of a 'q': the length of its top and left edges against its texture's, 4096 = 1.
    int32_t scale_x = 0, scale_y = 0;
};

// A message window's text as the frame left it, recorded when it opens or changes: record 0
// (what it shows) and records 1 to 5 (its numbers and inserts, "" when unset), in the game's
// own bytes.
struct screen_text {
    const task_object* window;
    std::string text;
    std::vector<std::string> inserts;
    int32_t palette_row;
    bool operator==(const screen_text&) const = default;
};

// A fade that started this frame, or started anew: which routine runs it, its direction (0
// darkens, 1 brightens) and the game core fade's step per frame (0 for the title's, which
// follows its own curve).
struct screen_fade {
    task_main_fn routine;
    int32_t direction, step;
    bool operator==(const screen_fade&) const = default;
};

// What the harness saw of a fade after a frame, to tell a new start from its running on.
struct screen_fade_seen {
    bool running;
    int32_t direction, step;
    int32_t progress; // grows while one fade runs
};

struct screen_frame_record {
    std::vector<uint32_t> sounds;          // sound_play ids, in order
    std::vector<uint32_t> sounds_stopped;  // sound_stop_sequence ids
    int32_t stop_all = 0;                  // sound_stop_all calls
    std::vector<int32_t> banks_loaded;     // sound_load_bank banks
    std::vector<std::pair<int32_t, int32_t>> banks_loaded_into; // sound_load_bank_into (slot, bank)
    std::vector<std::pair<uint32_t, int32_t>> sounds_keyed_off; // sound_stop (id, handle)
    std::vector<screen_map_request> maps;  // gamestate_set_pending_map calls
    std::vector<screen_text> texts;        // windows opened or changed, in tree order
    std::vector<screen_fade> fades;        // fades started, in tree order
    std::vector<screen_layer> layers;      // in draw order, after the frame
    std::vector<screen_draw> draws;        // by layer, slot from high to low, in drawing order
};

// One frame's buttons (bit set = held) of ports 0 and 1 as the host holds them; the game's pads
// make the presses and repeats, and with records_language other than 0 turn the face buttons
// (the host's cross becomes circle, triangle cross, circle triangle).
struct screen_buttons {
    uint16_t port0 = 0, port1 = 0;
};

// A synthetic picture set: frames of one part each, laid out on a 256 x 256 4-bit picture,
// frame k filled with colour index k % 14 + 1 inside a border of index 15, its palette rows
// darker row by row. Its file holds entry 0 the sprite description and entry 1 the picture
// strips, which the screen uploads at (image_x, image_y) with the palette at (palette_x,
// palette_y).
using screen_picture_frame = flat_frame; // its id, size and its part's place from the drawing position
struct screen_picture_set {
    std::vector<screen_picture_frame> frames;
    int32_t palette_x = 0, palette_y = 496;
    int32_t image_x = 640, image_y = 0;
    int32_t first_v = 0; // where the layout starts, to keep sets that share a screen apart

    // The sprite description; it lays the frames out.
    std::vector<uint8_t> description();
    // The picture strips: an offset table and one TIM.
    std::vector<uint8_t> strips() const;
    // The picture alone as one TIM, as a file entry of its own: the strips without their table.
    std::vector<uint8_t> tim() const;
    std::vector<uint8_t> file();
    // The colour a picture shows inside frame id's border when drawn in palette row (0 to 15),
    // as a screenshot writes it ({r, g, b}). Other frames may show it too (there are fewer
    // colours than frames): a pixel names a frame by its place on the screen as well.
    std::vector<int> frame_rgb(int32_t id, int32_t palette_row = 0) const;
    // The frame whose part lies at (u, v) of the picture, or -1.
    int32_t frame_at(int32_t u, int32_t v) const;

    std::vector<int32_t> us, vs;
    std::vector<uint8_t> pixels;
};

// The naming keyboards' picture (file 0x0771) at (image_x, image_y) with its palette at (16, 496):
// the panel, the key grid, the name field and the function keys.
screen_picture_set keyboard_picture_set(int32_t image_x, int32_t image_y);

class screen_harness {
public:
    // The game as after power-on at 60 Hz, with map current: the stages' overlay files served.
    explicit screen_harness(int32_t map);
    ~screen_harness();

    // A data file in the game's file cache.
    void serve(int32_t file, const std::vector<uint8_t>& bytes);
    // A picture set as file, whose frames the recorded draws name.
    void serve_pictures(int32_t file, screen_picture_set& set);
    // A set whose description lies in another file, whose frames the recorded draws name too.
    void name_frames(const screen_picture_set& set);
    // A set whose description and picture strips are the one entries of two files of their own.
    void serve_pictures(int32_t description_file, int32_t strips_file, screen_picture_set& set);

    // One frame of the game's loop: the root task's tree, the frame's end, the pads, the
    // random numbers, the file cache. Returns that frame's record.
    const screen_frame_record& frame(screen_buttons buttons = {});
    // Loads the set's palette at its palette place, as a screen that uploads the set's picture
    // with the default palette place does not: once the screen has uploaded its pictures, this
    // makes them show. The set's description must have been made.
    static void load_palette(const screen_picture_set& set);
    // Frames until a map is requested or limit frames have run; whether one was.
    bool run_until_map(int32_t limit, screen_buttons buttons = {});
    void frames(int32_t n, screen_buttons buttons = {});
    // A press on port 0: buttons held for one frame and let go for the next (held stays down
    // through both, for a press made while another button is held); the sounds of both frames.
    std::vector<uint32_t> press(uint16_t buttons, uint16_t held = 0);
    // The presses one after another: how many times their frames played the sound, and in last
    // (when given) the sounds of the last press.
    int32_t press_all(const std::vector<uint16_t>& buttons, uint32_t sound, std::vector<uint32_t>* last = nullptr);

    // The picture on the screen after the last frame, as PPM: what the frame before it drew,
    // since a frame draws into the buffer that the next one shows. False when it cannot be
    // written.
    bool write_picture(const std::string& path);

    std::vector<screen_frame_record> records;
    // While random_stubbed, the draws of pad_random_next made by the stage's tasks (not the one
    // the game's loop makes at each frame's end) come from random_draws, 0 past its end.
    bool random_stubbed = false;
    std::deque<uint16_t> random_draws;
    task_object* root() const;
    // The root's place 0, the stage's scene task, or null.
    task_object* scene() const;

private:
    // The frame id of the registered set whose frame lies at (u, v) of its picture, or -1.
    int32_t frame_of_texture(uint32_t uv_word) const;
    // A drawing packet's words as a draw, or false for the draw modes and environments.
    bool decode_draw(int32_t layer_key, int32_t slot, const std::vector<uint32_t>& w, screen_draw& d) const;
    void record_draws();
    // Walks the task tree for message windows and fades that changed since the last frame.
    void record_windows_and_fades(task_object* task);

    std::vector<const screen_picture_set*> sets_;
    std::map<const task_object*, screen_text> texts_seen_, texts_now_;
    std::map<const task_object*, screen_fade_seen> fades_seen_, fades_now_;
};

// An entry file (entry_file) whose entries listed point past its end, as a damaged disc's
// may: the file cache cannot read them.
std::vector<uint8_t> screen_damaged_entries(std::vector<uint8_t> file, const std::vector<int32_t>& entries);
// Every request of all frames so far, in order.
std::vector<screen_map_request> screen_maps(const std::vector<screen_frame_record>& records);
// A pixel a picture should show: what lies there and its colour.
struct screen_pixel {
    const char* what;
    int32_t x, y;
    int32_t r, g, b;
};
// Expects the 320 x 240 picture in the file to show each pixel.
void screen_expect_pixels(const std::string& path, const std::vector<screen_pixel>& pixels);
// Expects the 320 x 240 picture in the file to show none of the pixels: what does not lie there.
void screen_expect_no_pixels(const std::string& path, const std::vector<screen_pixel>& pixels);
// The task kept in place n of task.
task_object* screen_place(task_object* task, int32_t n);
// What the message window in a task's place showed last, as the harness recorded it; null when
// it recorded none. Its text ("?" for none) and its palette row (-1 for none).
const screen_text* screen_last_text(const screen_harness& h, task_object* task, int32_t place);
std::string screen_text_at(const screen_harness& h, task_object* task, int32_t place);
int32_t screen_palette_at(const screen_harness& h, task_object* task, int32_t place);

// The tiny font made to show on a picture: main glyphs 4 to 13 (the digits that
// message_set_number writes, and any one-byte text of those codes) are opaque solid blocks of
// 8 lines, as wide as the tiny font has them (code - 2), whose colour names the glyph and the
// window's palette row (screen_glyph_rgb). Glyphs and palettes lie where no screen's pictures do.
void screen_font_show();
// The colour a picture shows for glyph code (4 to 13) drawn in palette row (0 to 7).
std::vector<int> screen_glyph_rgb(int32_t code, int32_t palette_row);

// A keyboard's name as one code per place, lead byte high, for its first max_length places.
std::vector<uint16_t> keyboard_name_codes(const keyboard* k);
// Writes codes into a keyboard's name places, the places past them the full-width blank.
void keyboard_set_name_codes(keyboard* k, const std::vector<uint16_t>& codes);
// The font made to show (screen_font_show) for a naming keyboard: the full-width blank is the
// record 1 of the extension map, an empty glyph, as the name window's layout gives it.
void keyboard_font_show();
// A naming keyboard's text file for a language other than 0, whose one grid page's three texts
// (entries 8 to 10) are one glyph each of the codes given.
std::vector<uint8_t> keyboard_grid_texts(const std::vector<uint8_t>& grid);
// With a naming keyboard taking input (keyboard_font_show, the texts of keyboard_grid_texts,
// a language other than 0), expects its windows on screen in palette row 1, in two pictures
// named after what: each grid text's glyph at its window's place, (47, 91), (125, 91) and
// (203, 91), and the name's first code (one-byte) at (75, 64); then, with codes 7 and 6 typed,
// both in the name window, 19 pixels apart.
void keyboard_expect_windows(screen_harness& h, keyboard* k, const std::string& what, const std::vector<uint8_t>& grid,
                             uint8_t first);
// n short texts of the game's digit codes, for text files whose wording a test does not read.
std::vector<std::string> screen_filler_texts(int32_t n);
// A text file of count entries: entry n reads the letter and n, unless the test gives its wording.
std::vector<uint8_t> screen_lettered_texts(char letter, int32_t count = 120, const std::map<int32_t, std::string>& given = {});
// A text file of 120 entries: entry n reads n in the game's digit codes (4 + digit), which the
// font made to show (screen_font_show) draws.
std::vector<uint8_t> screen_numbered_texts();
