// The battle list cursor's bar: an animated 12 x 12 marker copied within video memory beside the
// cursor's row, into both display buffers, once per displayed frame from the draw hook.
#include "runtime/core/arena.h"
#include "runtime/core/game_sections.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "runtime/psyq/vsync.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009ADD4.h"

namespace {

enum : int32_t {
    MARKER_FRAMES = 12,
    MARKER_SIZE = 12,
    MARKER_Y = 244,   // frame f at x = 12 f
    BLANK_X = 144,    // the piece that clears an old place
    SECOND_BUFFER = 256, // lines below the first display buffer
    HOOK_OT_ENTRIES = 2,
    HOOK_MOVES = 4,
};

// A video-memory move primitive: its tag and five words.
struct move_packet {
    ot_tag tag;
    uint32_t words[5];
};
static_assert(sizeof(move_packet) == 24);

} // namespace

GAME_BSS(fightstg) ot_tag battle_cursor_bar_ot[HOOK_OT_ENTRIES];
GAME_BSS(fightstg) move_packet battle_cursor_bar_moves[HOOK_MOVES];

namespace {

// Two moves of a marker piece at x to (x, y) in both buffers, linked at the head of the table.
void move_piece(move_packet* moves, int32_t piece_x, int32_t x, int32_t y) {
    vram_rect piece = {(int16_t)piece_x, MARKER_Y, MARKER_SIZE, MARKER_SIZE};
    prim_set_draw_move(&moves[0], &piece, x, y);
    prim_set_draw_move(&moves[1], &piece, x, y + SECOND_BUFFER);
    ot_add_prim(&battle_cursor_bar_ot[0], &moves[0]);
    ot_add_prim(&battle_cursor_bar_ot[0], &moves[1]);
}

} // namespace

void battle_cursor_bar_hook(int32_t cursor_word) {
    auto* cursor = (battle_cursor*)S32_TO_PTR((uint32_t)cursor_word);
    void* interrupted = BreakDraw();
    if (interrupted != (void*)-1) {
        cursor->bar_frame++;
        if (cursor->bar_frame > MARKER_FRAMES - 1) cursor->bar_frame = 0;
        ot_clear(battle_cursor_bar_ot, HOOK_OT_ENTRIES);
        const battle_cursor_layout& l = cursor->layout;
        move_piece(&battle_cursor_bar_moves[0], MARKER_SIZE * cursor->bar_frame, l.bar_x,
                   l.bar_y + cursor->row * l.bar_step);
        // Linked ahead of the marker, so the old place is cleared before the new one is drawn.
        if (cursor->previous_row != cursor->row)
            move_piece(&battle_cursor_bar_moves[2], BLANK_X, l.bar_x, l.bar_y + cursor->previous_row * l.bar_step);
        while (IsIdleGPU(0)) port_wait();
        ContinueDraw(battle_cursor_bar_ot, (const ot_tag*)interrupted);
    }
    cursor->previous_row = cursor->row;
}
