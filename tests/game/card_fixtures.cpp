// The test base of the card battle.
#include "game/card_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/battle_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vsync.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/cardgame/cardgame_80095BFC.h"
#include "src/main/draw_objects.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stcrddek/stcrddek_80088B34.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace {

enum : int32_t { CARDGAME_FILE = 353, STCRDDEK_FILE = 458 };

struct card_square {
    int32_t sheet, frame, x, y, w, h;
};
// A square's place among those of its own sheet picks its colour, so the order of this table
// matters to card_sheet and card_square_colour alike: frame 10 of sheet 1 is that sheet's third
// entry, k = 2. Frame numbers must not repeat within a sheet, or the first entry would answer for
// both.
const card_square card_squares[] = {
    {0, 4, 34, 40, 6, 6},  {0, 64, 34, 40, 6, 6}, {0, 16, 34, 40, 6, 6}, {0, 52, 3, 2, 6, 6},
    {0, 55, 0, 0, 6, 6},   {0, 56, 0, 0, 6, 6},   {0, 57, 0, 0, 6, 6},   {1, 8, 34, 0, 6, 6},
    {1, 9, 34, 24, 6, 6},  {1, 10, 34, 16, 6, 6}, {1, 30, 0, 0, 6, 6},   {1, 31, 0, 0, 4, 6},
    {1, 40, 34, 8, 6, 6},  {1, 41, 34, 8, 6, 6},  {1, 42, 34, 8, 6, 6},  {1, 43, 34, 8, 6, 6},
    {1, 44, 34, 8, 6, 6},  {1, 60, 34, 8, 6, 6},  {1, 70, 34, 8, 6, 6},
    {1, 20, 0, 0, 6, 6},   {1, 21, 0, 0, 6, 6},   {1, 22, 0, 0, 6, 6},   {1, 23, 0, 0, 6, 6},
    {1, 24, 0, 0, 6, 6},   {1, 25, 0, 0, 6, 6},   {1, 26, 0, 0, 6, 6},   {1, 27, 0, 0, 6, 6},
    {1, 28, 0, 0, 6, 6},   {1, 29, 0, 0, 6, 6},   {1, 6, 0, 0, 6, 6},    {1, 7, 0, 0, 6, 6},
    {0, 17, 0, 0, 6, 6},   {0, 18, 0, 0, 6, 6},
};
enum : uint8_t { SHEET_A_SEED = 1, SHEET_B_SEED = 2 };
// 12 palettes a line keep each sheet inside the 192 columns beside it.
enum : int32_t { SHEET_PALETTES_PER_LINE = 12, DRAWING_BUFFER_BYTES = 0x20000 };

flat_sheet card_sheet(int32_t sheet) {
    std::vector<flat_frame> frames;
    for (const card_square& q : card_squares)
        if (q.sheet == sheet) frames.push_back({(uint8_t)q.frame, (int16_t)q.w, (int16_t)q.h, (int16_t)q.x, (int16_t)q.y});
    return flat_sheet_build(frames, sheet == 0 ? SHEET_A_SEED : SHEET_B_SEED, SHEET_PALETTES_PER_LINE);
}

// The stage's layer and the packet buffer's start while the screen is drawn; null before
// card_drawing_on and after each power-on.
gfx_layer* drawing_layer = nullptr;
uint8_t* drawing_packets = nullptr;

// The game as at start-up with the overlay file loaded as the current tier-1 overlay, port 0's
// pad idle and one tick a frame.
void power_on_with(int32_t overlay_file) {
    overlay_snapshot();
    game_power_on();
    overlay_load(1, overlay_file, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    pad_controller& pad = pad_state.controllers[0];
    pad_state.pad_reset_map(0);
    pad.pressed = pad.held = pad.repeat = 0;
    gfx_module.frame_ticks = 1;
}

} // namespace

void card_power_on() {
    // card_drawing_frame_start runs in each CardActionTest frame and does nothing while the layer
    // is null, so drawing stays off after a power-on until card_drawing_on is called for the new
    // game.
    drawing_layer = nullptr;
    drawing_packets = nullptr;
    power_on_with(CARDGAME_FILE);
}

std::vector<uint8_t> card_flat_sheet_file() {
    flat_sheet a = card_sheet(0), b = card_sheet(1);
    return entry_file({a.picture, b.picture, a.bank, b.bank});
}

uint16_t card_square_colour(int32_t sheet, int32_t frame, int32_t row) {
    size_t k = 0;
    for (const card_square& q : card_squares) {
        if (q.sheet != sheet) continue;
        if (q.frame == frame) return flat_sheet_colour(sheet == 0 ? SHEET_A_SEED : SHEET_B_SEED, k, row);
        k++;
    }
    ADD_FAILURE() << "frame " << frame << " of sheet " << sheet << " is not in the test's sheets";
    return 0;
}

void card_drawing_on() {
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(DRAWING_BUFFER_BYTES);
    const vram_rect rect = {0, 0, 320, 240};
    drawing_layer = gfx_module.gfx_add_layer(&rect, 3, CARD_LAYER_KEY);
    drawing_packets = gfx_module.gfx_packet_ptr();
    battle_file_serve(CARD_SPRITE_FILE, card_flat_sheet_file());
    // Cleared before the uploads, which write the two sheets into the same memory; clearing later
    // would wipe them.
    memset(gpu_vram, 0, sizeof gpu_vram);
    card_upload_sheet(0, CARD_SHEET_A_X);
    card_upload_sheet(1, CARD_SHEET_B_X);
}

void card_drawing_frame_start() {
    if (!drawing_layer) return;
    // Each frame starts with an empty ordering table and writes its packets from the buffer's
    // start again. Without the rewind the packets of successive frames would pile up in the fixed
    // buffer of 0x20000 bytes.
    drawing_layer->clear_ot(drawing_layer);
    gfx_module.gfx_set_packet_ptr(drawing_packets);
}

std::string card_drawing_picture(const char* name) {
    if (!drawing_layer) {
        ADD_FAILURE() << "card_drawing_on was not called";
        return "";
    }
    // The layer clears no background: the frame is drawn on an emptied screen area.
    const int32_t top = gfx_module.drawing_index == 1 ? 256 : 0;
    for (int32_t y = top; y < top + 240; y++) memset(&gpu_vram[y * GPU_VRAM_WIDTH], 0, 320 * sizeof gpu_vram[0]);
    drawing_layer->draw(drawing_layer);
    // Waits for the drawing to finish, as the file below and card_drawn_pixel take the pixels
    // straight from VRAM.
    DrawSync(0);
    const std::string path = make_scratch_dir() + "/" + name + ".ppm";
    EXPECT_EQ(gpu_write_vram_ppm(path.c_str()), 0) << path;
    return path;
}

uint16_t card_drawn_pixel(int32_t x, int32_t y) {
    const int32_t top = gfx_module.drawing_index == 1 ? 256 : 0;
    return gpu_vram[(top + y) * GPU_VRAM_WIDTH + x];
}

uint16_t card_drawn_pixel_of(const card_screen* screen, int32_t card, int32_t dx, int32_t dy) {
    const card_sprite& c = screen->cards[card];
    // Drops the 8 fractional bits of the card's position, then adds 3 to land inside a 6 by 6
    // square whose corner is at dx, dy. For a card at x 0x2900, dx 34 reads column 41 + 34 + 3 =
    // 78.
    return card_drawn_pixel((c.x >> 8) + dx + 3, (c.y >> 8) + dy + 3);
}

bool card_drawn_dimmed(const card_screen* screen, int32_t card, const std::string& what) {
    // The mark is frame 10 of sheet 1 at 34, 16. The face square at 34, 40 must then be frame 64
    // of sheet 0, and frame 4 when there is no mark, so a mark without its face, or the reverse,
    // fails.
    const bool mark = card_drawn_pixel_of(screen, card, 34, 16) == card_square_colour(1, 10);
    EXPECT_EQ(card_drawn_pixel_of(screen, card, 34, 40), card_square_colour(0, mark ? 64 : 4))
        << what << ": card " << card << "'s face is drawn as its mark says";
    return mark;
}

card_battle_state* card_match_new(int32_t opponent) {
    auto* state = (card_battle_state*)card_game_new(opponent);
    card_screen* screen = card_screen_create(state->slot_map);
    card_game_place(state, CARD_CHILD_SCREEN) = &screen->task;
    return state;
}

void card_data_serve(const std::vector<std::pair<int32_t, card_data_bytes>>& cards) {
    for (int32_t k = 0; k < CARD_FILES; k++) {
        bool used = false;
        // Card numbers count from 1, so the 1 comes off before the division; otherwise the last
        // card of a file would fall into the next one. A file with no listed card is not served.
        for (const auto& c : cards) used |= (c.first - 1) / CARD_PICTURES_PER_FILE == k;
        if (used) battle_file_serve(CARD_FILE_FIRST + k, card_file_build(k, cards));
    }
}

void card_stage_files_serve(uint8_t banner) {
    std::vector<uint8_t> sheet = tim_build({2, false, 4, 4, 0, 7});
    battle_file_serve(CARD_SPRITE_FILE, entry_file({sheet, sheet}));
    opponent_fixture opponent;
    opponent.banner = banner;
    battle_file_serve(CARD_OPPONENT_FILE, opponent_file_build({opponent}));
}

void card_text_files_serve() {
    // The files are served for the language set at the time of the call, so a test that changes
    // records_language has to serve them again.
    for (int32_t file : {15, 22, 29, 43, 106})
        battle_file_serve(file + records_language, string_table(std::vector<std::string>(120, "AB")));
}

void card_pad(uint16_t held, uint16_t previous) {
    pad_controller& pad = pad_state.controllers[0];
    pad.held = held;
    // A button is pressed when it was not down before: held 0x60 after 0x40 gives pressed 0x20.
    // repeat copies pressed, so a button kept down does not repeat here.
    pad.pressed = (uint16_t)(held & ~previous);
    pad.repeat = pad.pressed;
}

int32_t card_turn_frames(card_battle_state* state, int32_t frames) {
    gfx_module.frame_ticks = 1;
    card_pad(0);
    // The result is the number of the frame in which the step reported the end, counted from 0, so
    // 0 is the first frame and -1 means that the end did not come within the limit. The screen
    // task is not run.
    for (int32_t frame = 0; frame < frames; frame++)
        if (card_turn_step(state, card_game_screen(state))) return frame;
    return -1;
}

std::vector<int32_t> card_marked(const card_battle_state* state, int32_t count) {
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < count && i < CARD_LIST_POSITIONS; i++)
        if (state->work.marks[i]) positions.push_back(i);
    return positions;
}

void CardMatchTest::new_match() {
    card_power_on();
    card_text_files_serve();
    state = card_match_new();
    screen = card_game_screen(state);
}

int32_t CardActionTest::frame(uint16_t held) {
    card_pad(held, last_held);
    last_held = held;
    gfx_module.frame_ticks = 1;
    int32_t over = card_turn_step(state, screen);
    // Goes before the screen task, which links this frame's packets: clearing after it would lose
    // them.
    card_drawing_frame_start();
    screen->task.main_fn(&screen->task, nullptr);
    return over;
}

void CardActionTest::start(int32_t code) {
    state->next_action = (uint8_t)code;
    state->action_status = CARD_STATUS_ACTION;
    // Set again for each action so that no result of an earlier chooser carries over.
    state->choice.chooser_result = 255;
}

void CardActionTest::hand(int32_t side, const std::vector<int32_t>& numbers) {
    card_battle_player& p = state->players[side];
    p.hand_count = 0;
    for (int32_t number : numbers) {
        // Slots run on from the side's first, and the slot map holds the number less one: cards 1
        // and 3 on side 1 lie in slots 40 and 41 with map values 0 and 2.
        int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + p.hand_count);
        state->slot_map[slot] = (int16_t)(number - 1);
        p.hand[p.hand_count++] = slot;
    }
}

void deck_editor_power_on() { power_on_with(STCRDDEK_FILE); }

std::vector<deck_editor_sprite> deck_editor_sprites_at(int32_t depth) {
    gfx_layer* layer = gfx_module.gfx_find_layer(DECK_EDIT_LAYER_KEY);
    std::vector<deck_editor_sprite> out;
    for (const auto& p : linked_packets(layer->ot_entry(layer, depth), layer->ot_current(layer), (uint32_t)layer->length)) {
        // 0x64 to 0x67 are the GPU's textured rectangles of free size; the mask drops the two low
        // option bits. The width less one is the frame number, because deck_editor_files_serve
        // makes each frame one pixel wider than its number: width 13 is frame 12.
        if ((p[0] >> 24 & 0xFC) != 0x64) continue;
        out.push_back({(int32_t)(p[3] & 0xFFFF) - 1, (int16_t)(p[1] & 0xFFFF), (int16_t)(p[1] >> 16), (uint16_t)(p[2] >> 16)});
    }
    return out;
}

void deck_editor_files_serve(const std::vector<std::pair<int32_t, card_data_bytes>>& cards, int32_t text_entries) {
    battle_file_serve(1602, entry_file({tim_build({2, false, 4, 4, 0, 7})}));
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int16_t id = 0; id < 100; id++) {
        parts.push_back({0, 0, (int16_t)(id + 1), 1, 0, 0, 1});
        frames.push_back({(uint8_t)id, 0, -1, {{id, 0, 0}}});
    }
    battle_file_serve(1598, entry_file({sprite_bank_build(parts, frames)}));
    for (int32_t k = 0; k < CARD_FILES; k++) battle_file_serve(CARD_FILE_FIRST + k, card_file_build(k, cards));
    battle_file_serve(1905, entry_file({entry_file({tim_build({2, false, 4, 4, 0, 8})})}));
    battle_file_serve(1904, entry_file({sprite_bank_build(parts, frames)}));
    std::vector<std::string> entries;
    for (int32_t n = 0; n < text_entries; n++) entries.push_back("T" + std::to_string(n));
    for (int32_t file : {22, 29, 50, 134}) battle_file_serve(file + records_language, string_table(entries));
}

task_object* card_screen_frame(task_object* root, uint16_t pressed, uint16_t held, uint16_t repeat) {
    gfx_module.gfx_install_vsync_callback(); // a frame ends on the vsync that shows it
    pad_controller& pad = pad_state.controllers[0];
    pad.pressed = pressed;
    // A pressed button is also held and repeating in the same frame, so a caller need name it just
    // once.
    pad.held = (uint16_t)(held | pressed);
    pad.repeat = (uint16_t)(repeat | pressed);
    // The root that task_run hands back replaces the one passed in, which is why it is returned:
    // the caller gives it to the next frame.
    root = heap_objects.task_run(root);
    gfx_module.gfx_end_frame((int32_t)PTR_TO_S32(root));
    cdload_module.cdload_service();
    vsync_reset();
    return root;
}
