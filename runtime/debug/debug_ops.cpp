// What each debug request does, and the operations that finish in a later vsync.
#include "runtime/debug/debug_ops.h"

#include <cstdint>
#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/core/game_view.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/reset.h"
#include "runtime/core/state_file.h"
#include "runtime/core/tick.h"
#include "runtime/debug/debug_channel.h"
#include "runtime/debug/framelog.h"
#include "runtime/debug/input_script.h"
#include "runtime/psyq/pads.h"
#include "runtime/video/window.h"

namespace {

// Bounds data_bytes and, at two digits a byte, data_hex: 65,536 bytes become 131,072 digits, which
// the channel's reply buffer of 135,168 bytes must still hold with the rest of the line.
constexpr int64_t max_len = 65536;
constexpr int64_t max_count = 2147483647;
constexpr int64_t max_native = INT64_MAX;
constexpr int64_t max_ps1 = 0xFFFFFFFF;
constexpr size_t max_state_path = 4095;

// At most one is pending, because debug_ops_busy keeps the channel from taking another request.
// Step, wait and pad end in debug_ops_poll, a save in debug_ops_state_saved.
enum pending_kind { PENDING_NONE, PENDING_STEP, PENDING_WAIT, PENDING_PAD, PENDING_SAVE };
enum watch_kind { WATCH_NATIVE, WATCH_PS1, WATCH_STAGE, WATCH_MAP };

// What a pending wait compares at each poll. address, size and is_signed matter for WATCH_NATIVE
// and WATCH_PS1 only; timeout is a number of polls.
struct watch {
    watch_kind kind;
    uint64_t address;
    uint32_t size;
    int32_t is_signed;
    int64_t expected;
    int64_t timeout;
    int64_t polls;
};

// A press in progress: buttons down for hold_left frames, then none for release_left frames, both
// counted down by apply_pad.
struct debug_pad {
    uint16_t buttons;
    int64_t hold_left;
    int64_t release_left;
    int32_t held; // a press without a length: until pad_free or the client leaves
    int64_t applied_frame;
};

struct ops_state {
    pending_kind pending;
    debug_id pending_id;
    int64_t steps_left;
    watch w;
    int32_t pad_port;
    bool pad_was_paused;
    char save_path[max_state_path + 1];
    char load_path[max_state_path + 1]; // the loader keeps the path until the jump
    // Kept apart from pending because their replies have already gone out; they still count as
    // busy until debug_ops_take_jumps runs.
    bool reset_pending, load_pending;
    bool jump_was_paused;
    debug_pad pads[2];
    uint32_t owned; // bit 0 port 0, bit 1 port 1
};

ops_state ops;
// Both buffers are shared by all peeks and pokes, which works because a request is finished before
// the next is handled.
uint8_t data_bytes[max_len];
char data_hex[2 * max_len + 1];

// ---- pads

void apply_pad(int port) {
    // Each call uses up one frame of the press. With frames 2 and release 1, op_pad's own call
    // sends the buttons and leaves hold_left 1, the next poll sends them again, the one after
    // sends 0 and uses up the release, and the poll after that finds press_ended true.
    debug_pad& p = ops.pads[port];
    uint16_t word = 0;
    if (p.held) {
        word = p.buttons;
    } else if (p.hold_left > 0) {
        p.hold_left--;
        word = p.buttons;
    } else if (p.release_left > 0) {
        p.release_left--;
    }
    pad_set_host_state(port, 1, word);
    framelog_note_input(port, 1, word);
    // Marks the frame as served, so that debug_ops_poll does not count a second frame off the
    // press in the same vsync.
    p.applied_frame = port_frames;
}

// A held press does not end by itself, so nothing may wait on one.
bool press_ended(const debug_pad& p) { return !p.held && p.hold_left == 0 && p.release_left == 0; }

// Port 0 stays connected with no buttons; port 1 is disconnected.
void give_back(int port) {
    // The counts in pads may stay as they are: debug_ops_poll skips a port whose bit is clear, and
    // op_pad overwrites them.
    ops.owned &= ~(1u << port);
    pad_set_host_state(port, port == 0, 0);
    framelog_note_input(port, port == 0, 0);
}

// The order is the precedence: a running script hides the channel's bit, and the window is named
// only when neither holds the port.
const char* pad_owner(int port) {
    if (script_running()) return "script";
    if (ops.owned & (1u << port)) return "debug";
    if (port_window_open) return "window";
    return "none";
}

// ---- memory

int read_watched(int64_t* value) {
    // Looks the address up anew at each call, since a range mapped at one poll may be gone at the
    // next; returns 0 without touching value when it is unmapped.
    const watch& w = ops.w;
    if (w.kind == WATCH_STAGE) {
        *value = game_stage();
        return 1;
    }
    if (w.kind == WATCH_MAP) {
        *value = game_map();
        return 1;
    }
    const void* p = nullptr;
    if (w.kind == WATCH_PS1) {
        p = port_ps1_ptr((uint32_t)w.address, w.size);
    } else if (debug_native_range_ok(w.address, w.size, 0)) {
        p = (const void*)(uintptr_t)w.address;
    }
    if (!p) return 0;
    uint32_t raw = 0;
    // memcpy because the address need not be aligned. The size must be 1, 2 or 4: raw has four
    // bytes, and another size would leave value unset.
    memcpy(&raw, p, w.size);
    if (w.size == 1) *value = w.is_signed ? (int64_t)(int8_t)raw : (int64_t)(uint8_t)raw;
    // The same two bytes 0xFFFF give -1 when signed and 65535 otherwise, so the expected value
    // must be written in the matching form.
    if (w.size == 2) *value = w.is_signed ? (int64_t)(int16_t)raw : (int64_t)(uint16_t)raw;
    if (w.size == 4) *value = w.is_signed ? (int64_t)(int32_t)raw : (int64_t)raw;
    return 1;
}

// Where a peek or poke goes: a native range checked against the process's map, or a PS1
// address through the port's lookup; nullptr when unmapped.
void* range_of(bool ps1, int64_t address, int64_t length, int writable) {
    if (ps1) return port_ps1_ptr((uint32_t)address, (uint32_t)length);
    if (!debug_native_range_ok((uint64_t)address, (uint64_t)length, writable)) return nullptr;
    return (void*)(uintptr_t)address;
}

void do_peek(const json_node* r, debug_id id, bool ps1) {
    char error[DEBUG_ERROR_SIZE];
    int64_t address, length;
    if (!debug_member_required(r, "addr", 0, ps1 ? max_ps1 : max_native, &address, error) ||
        !debug_member_required(r, "len", 1, max_len, &length, error))
        return debug_reply_error(id, "%s", error);
    const void* p = range_of(ps1, address, length, 0);
    if (!p) return debug_reply_error(id, "unmapped");
    memcpy(data_bytes, p, (size_t)length);
    debug_hex_encode(data_bytes, (size_t)length, data_hex);
    debug_reply_ok(id, "\"data\": \"%s\"", data_hex);
}

void do_poke(const json_node* r, debug_id id, bool ps1) {
    char error[DEBUG_ERROR_SIZE];
    int64_t address;
    if (!debug_member_required(r, "addr", 0, ps1 ? max_ps1 : max_native, &address, error))
        return debug_reply_error(id, "%s", error);
    const json_node* data = port_json_get(r, "data");
    if (!data || data->kind != JSON_STRING) return debug_reply_error(id, "data (a hex string) missing");
    size_t count = 0;
    // The data is decoded in full before the target is looked up, so bad digits leave memory
    // untouched, and the decoded count sets the length of the range checked.
    if (!debug_hex_decode(data->string, data_bytes, max_len, &count))
        return debug_reply_error(id, "data: an even number of hex digits (1..%d bytes) expected", (int)max_len);
    void* p = range_of(ps1, address, (int64_t)count, 1);
    if (!p) return debug_reply_error(id, "unmapped");
    memcpy(p, data_bytes, count);
    debug_reply_ok(id, "\"len\": %zu", count);
}

// ---- ops

void reply_frame(debug_id id) { debug_reply_ok(id, "\"frame\": %ld", (long)port_frames); }

void op_status(const json_node*, debug_id id) {
    debug_reply_ok(id,
                   "\"frame\": %ld, \"stage\": %d, \"file\": %d, \"map\": %u, \"slot1_word0\": %u, \"paused\": %d, "
                   "\"pace\": %ld, \"rate\": %ld, \"window\": %d, \"script\": %d, \"pad_owner\": \"%s\", \"pad\": %u, "
                   "\"pad2_owner\": \"%s\", \"pad2\": %u, \"pad2_connected\": %d",
                   (long)port_frames, game_stage(), (int)game_file(), (unsigned)game_map(), overlay_word0_tier1(),
                   port_paused() ? 1 : 0, (long)port_pace(), (long)port_rate, port_window_open ? 1 : 0,
                   script_running(), pad_owner(0), (unsigned)framelog_last_buttons(0), pad_owner(1),
                   (unsigned)framelog_last_buttons(1), pad_host_connected(1));
}

void op_pause(const json_node*, debug_id id) {
    port_pause();
    reply_frame(id);
}

void op_resume(const json_node*, debug_id id) {
    port_resume();
    reply_frame(id);
}

void op_step(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    int64_t frames;
    if (!debug_member_optional(r, "frames", 1, max_count, 1, &frames, error)) return debug_reply_error(id, "%s", error);
    // No reply here: finish sends it. With frames 3, the third debug_ops_poll from here brings
    // steps_left to 0, pauses the game and answers.
    ops.pending = PENDING_STEP;
    ops.pending_id = id;
    ops.steps_left = frames;
    port_resume();
}

void op_peek(const json_node* r, debug_id id) { do_peek(r, id, false); }
void op_peek_ps1(const json_node* r, debug_id id) { do_peek(r, id, true); }
void op_poke(const json_node* r, debug_id id) { do_poke(r, id, false); }
void op_poke_ps1(const json_node* r, debug_id id) { do_poke(r, id, true); }

void op_pad(const json_node* r, debug_id id) {
    if (script_running()) return debug_reply_error(id, "script owns the pad");
    char error[DEBUG_ERROR_SIZE];
    int64_t buttons, frames, release, port;
    if (!debug_member_required(r, "buttons", 0, 0xFFFF, &buttons, error) ||
        !debug_member_optional(r, "frames", 0, max_count, 0, &frames, error) ||
        !debug_member_optional(r, "release", 0, max_count, 0, &release, error) ||
        !debug_member_optional(r, "port", 0, 1, 0, &port, error))
        return debug_reply_error(id, "%s", error);
    int sync = debug_member_flag(r, "sync");
    ops.owned |= 1u << port;
    // Replaces any press still running on the port. frames 0 sets held, and release then has no
    // effect until a new press.
    ops.pads[port] = {(uint16_t)buttons, frames, release, frames == 0, 0};
    // Applied at once instead of at the next poll, so this counts as the first frame of the press.
    apply_pad((int)port);
    // A held press has no end to wait for, so sync is ignored when frames is 0.
    if (!sync || frames == 0) return reply_frame(id);
    ops.pending = PENDING_PAD;
    ops.pending_id = id;
    ops.pad_port = (int32_t)port;
    // The press needs running frames to count down, so the game is resumed, and finish pauses it
    // again only if it was paused before.
    ops.pad_was_paused = port_paused();
    port_resume();
}

// Only ports the channel holds are given back: a script's or the window's stay theirs.
void op_pad_free(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    // -1 stands for both ports.
    int64_t port = -1;
    if (!debug_member_optional(r, "port", 0, 1, -1, &port, error)) return debug_reply_error(id, "%s", error);
    for (int p = 0; p < 2; p++)
        if ((port < 0 || port == p) && (ops.owned & (1u << p))) give_back(p);
    debug_reply_ok(id, "%s", "");
}

// The first of addr, ps1, ps1_stage and ps1_map decides what is watched.
int watch_target(const json_node* r, watch* w, char (&error)[DEBUG_ERROR_SIZE]) {
    int64_t address = 0;
    if (port_json_get(r, "addr")) {
        w->kind = WATCH_NATIVE;
        if (!debug_member_required(r, "addr", 0, max_native, &address, error)) return 0;
    } else if (port_json_get(r, "ps1")) {
        w->kind = WATCH_PS1;
        // The full range is accepted here so that a value outside 32 bits, such as -1, gets the
        // wording below.
        if (!debug_member_required(r, "ps1", INT64_MIN, INT64_MAX, &address, error)) return 0;
        if (address < 0 || address > max_ps1) {
            snprintf(error, sizeof error, "ps1: not a 32-bit address");
            return 0;
        }
    } else if (port_json_get(r, "ps1_stage")) {
        w->kind = WATCH_STAGE;
    } else if (port_json_get(r, "ps1_map")) {
        w->kind = WATCH_MAP;
    } else {
        snprintf(error, sizeof error, "one of addr, ps1, ps1_stage, ps1_map expected");
        return 0;
    }
    w->address = (uint64_t)address;
    return 1;
}

void op_wait(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    watch w = {};
    int64_t size;
    if (!watch_target(r, &w, error) || !debug_member_optional(r, "size", 1, 4, 4, &size, error) ||
        !debug_member_required(r, "value", INT64_MIN, INT64_MAX, &w.expected, error) ||
        !debug_member_optional(r, "timeout", 0, max_count, 600, &w.timeout, error))
        return debug_reply_error(id, "%s", error);
    // The range check of 1 to 4 lets 3 through, which read_watched cannot handle.
    if (size == 3) return debug_reply_error(id, "size: 1, 2 or 4");
    w.size = (uint32_t)size;
    w.is_signed = debug_member_flag(r, "signed");
    // Stored before the first read because read_watched works on ops.w. polls starts at 0 from the
    // empty initialiser.
    ops.w = w;
    int64_t value;
    if (!read_watched(&value)) return debug_reply_error(id, "unmapped");
    // A value that already matches is answered without letting a frame run, and the game is left
    // paused just as after a later hit.
    if (value == w.expected) {
        port_pause();
        return debug_reply_ok(id, "\"frame\": %ld, \"hit\": %d", (long)port_frames, 1);
    }
    ops.pending = PENDING_WAIT;
    ops.pending_id = id;
    port_resume();
}

void op_screenshot(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    const char* path;
    if (!debug_member_path(r, 0, &path, error)) return debug_reply_error(id, "%s", error);
    const json_node* renderer = port_json_get(r, "renderer");
    // Without a renderer member the software picture is written; a member that is neither of the
    // two names is an error, not a fallback.
    bool gpu = renderer && renderer->kind == JSON_STRING && strcmp(renderer->string, "gpu") == 0;
    if (renderer && !gpu && (renderer->kind != JSON_STRING || strcmp(renderer->string, "software") != 0))
        return debug_reply_error(id, "renderer: \"software\" or \"gpu\"");
    int width = 0, height = 0;
    int written = gpu ? gpu_screenshot_write(path, &width, &height) : screenshot_write(path, &width, &height);
    if (written < 0) return debug_reply_error(id, "no GPU renderer in this run (start it with --renderer gpu)");
    if (written == 0) return debug_reply_error(id, "cannot write the file");
    debug_reply_ok(id, "\"w\": %d, \"h\": %d, \"path\": \"%s\"", width, height, path);
}

void op_hash(const json_node*, debug_id id) {
    char sha1[41], stable[41];
    framelog_gamestate_sha1(sha1, stable);
    debug_reply_ok(id, "\"frame\": %ld, \"sha1\": \"%s\", \"stable_sha1\": \"%s\"", (long)port_frames, sha1, stable);
}

void op_pace(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    int64_t fps;
    if (!debug_member_required(r, "fps", 0, 100000, &fps, error)) return debug_reply_error(id, "%s", error);
    port_set_pace(fps);
    debug_reply_ok(id, "\"pace\": %ld", (long)port_pace());
}

void op_reset(const json_node*, debug_id id) {
    // Answered now, because the jump is taken later, in debug_ops_take_jumps, which sends no
    // reply.
    reply_frame(id);
    ops.reset_pending = true;
    ops.jump_was_paused = port_paused();
    // Ends a pause so that control gets to debug_ops_take_jumps; jump_was_paused lets it set the
    // pause again.
    port_resume();
}

void reply_saved(debug_id id, const char* path) {
    // Room for the longest path plus the words around it.
    char error[max_state_path + 256];
    if (!state_save_now(path, error, sizeof error)) {
        debug_sanitize_text(error);
        return debug_reply_error(id, "%s", error);
    }
    debug_reply_ok(id, "\"frame\": %ld, \"path\": \"%s\"", (long)port_frames, path);
}

// A state is taken only at the end of a vsync: while running, the save waits for this
// vsync's save-state step. With states off the save answers at once with its error.
void op_save_state(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    const char* path;
    if (!debug_member_path(r, max_state_path, &path, error)) return debug_reply_error(id, "%s", error);
    if (debug_serving_paused() || !state_enabled()) return reply_saved(id, path);
    ops.pending = PENDING_SAVE;
    ops.pending_id = id;
    // Copied because the channel frees the request once the op returns, while the save happens
    // later. The buffer holds 4095 bytes and the NUL, the limit passed to debug_member_path.
    memcpy(ops.save_path, path, strlen(path) + 1);
}

void op_load_state(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    const char* path;
    if (!debug_member_path(r, max_state_path, &path, error)) return debug_reply_error(id, "%s", error);
    char load_error[max_state_path + 256];
    int64_t frame = 0;
    memcpy(ops.load_path, path, strlen(path) + 1);
    // Gets the copy in ops, which outlives the request. A refused load is answered here and leaves
    // load_pending clear, so the game goes on undisturbed.
    if (!state_request_load(ops.load_path, &frame, load_error, sizeof load_error)) {
        debug_sanitize_text(load_error);
        return debug_reply_error(id, "%s", load_error);
    }
    // The frame is the one state_request_load filled in, not the current port_frames.
    debug_reply_ok(id, "\"frame\": %ld", (long)frame);
    ops.load_pending = true;
    ops.jump_was_paused = port_paused();
    port_resume();
}

void op_quit(const json_node* r, debug_id id) {
    char error[DEBUG_ERROR_SIZE];
    int64_t status;
    if (!debug_member_optional(r, "status", 0, 255, 0, &status, error)) return debug_reply_error(id, "%s", error);
    // Has to go out before port_exit, which does not return.
    debug_reply_ok(id, "%s", "");
    port_exit((int)status, "debug quit");
}

// Searched by name in debug_ops_handle. An op must either reply or leave something pending with
// its id, since the client expects one line for each request.
const struct {
    const char* name;
    void (*run)(const json_node* request, debug_id id);
} op_table[] = {
    {"status", op_status}, {"pause", op_pause}, {"resume", op_resume}, {"step", op_step},
    {"peek", op_peek}, {"peek_ps1", op_peek_ps1}, {"poke", op_poke}, {"poke_ps1", op_poke_ps1},
    {"pad", op_pad}, {"pad_free", op_pad_free}, {"wait", op_wait}, {"screenshot", op_screenshot},
    {"hash", op_hash}, {"pace", op_pace}, {"reset", op_reset}, {"save_state", op_save_state},
    {"load_state", op_load_state}, {"quit", op_quit},
};

// The order counts. A reply that cannot be sent drops the client, which forgets the pending
// operation and resumes the game; pausing after the reply would leave the game paused with no
// client to resume it. members_hit must take a long and an int; nullptr gives a reply with the
// frame alone.
void finish(bool pause_first, const char* members_hit, int64_t hit) {
    if (pause_first) port_pause();
    ops.pending = PENDING_NONE;
    if (members_hit) {
        debug_reply_ok(ops.pending_id, members_hit, (long)port_frames, (int)hit);
    } else {
        reply_frame(ops.pending_id);
    }
}

void poll_wait() {
    int64_t value;
    // The value is tested before the timeout, so a match on the last allowed poll is still a hit.
    // An address that has become unmapped counts as a miss and the wait goes on.
    if (read_watched(&value) && value == ops.w.expected) return finish(true, "\"frame\": %ld, \"hit\": %d", 1);
    ops.w.polls++;
    // With timeout 2, the second miss brings polls to 2 and answers hit 0. Timeout 0 ends at the
    // first poll.
    if (ops.w.polls >= ops.w.timeout) finish(true, "\"frame\": %ld, \"hit\": %d", 0);
}

} // namespace

void debug_ops_handle(const json_node* request) {
    // Only an object can carry an id; the reply to anything else has a null one.
    debug_id id = request->kind == JSON_OBJECT ? debug_request_id(request) : debug_id{0, 0};
    const json_node* op = port_json_get(request, "op");
    if (!op || op->kind != JSON_STRING) return debug_reply_error(id, "op (a string) missing");
    for (const auto& entry : op_table)
        if (strcmp(entry.name, op->string) == 0) return entry.run(request, id);
    debug_reply_error(id, "unknown op");
}

// While this is nonzero the channel leaves further request lines unread, and debug_wait sleeps
// instead of polling the socket.
int debug_ops_busy() { return ops.pending != PENDING_NONE || ops.reset_pending || ops.load_pending; }

void debug_ops_poll() {
    // Tested before the pads are applied, so the last frame of the press has lasted a whole vsync
    // when the reply goes out.
    if (ops.pending == PENDING_PAD && press_ended(ops.pads[ops.pad_port])) finish(ops.pad_was_paused, nullptr, 0);
    // Skips a port that op_pad already applied in this frame.
    for (int port = 0; port < 2; port++)
        if ((ops.owned & (1u << port)) && ops.pads[port].applied_frame != port_frames) apply_pad(port);
    // The count goes down only while a step is pending, as the left test guards the decrement.
    if (ops.pending == PENDING_STEP && --ops.steps_left == 0) finish(true, nullptr, 0);
    if (ops.pending == PENDING_WAIT) poll_wait();
}

void debug_ops_take_jumps() {
    if (!ops.reset_pending && !ops.load_pending) return;
    bool reset = ops.reset_pending;
    // Cleared before the jump, or the channel would stay busy and the same jump would be taken
    // again.
    ops.reset_pending = ops.load_pending = false;
    // The pause is set before jumping, so a game that was held when the request came is held again
    // afterwards.
    if (ops.jump_was_paused) port_pause();
    if (reset) port_reset_jump();
    state_load_jump();
}

void debug_ops_state_saved() {
    if (ops.pending != PENDING_SAVE) return;
    // Cleared before the reply, so that requests are taken again whether the save works or fails.
    ops.pending = PENDING_NONE;
    reply_saved(ops.pending_id, ops.save_path);
}

// Run when the client is dropped. A reset or load already answered stays pending and is still
// carried out; the pads go back so that a held button does not stay down.
void debug_ops_forget() {
    ops.pending = PENDING_NONE;
    for (int port = 0; port < 2; port++)
        if (ops.owned & (1u << port)) give_back(port);
}

// The range is tested first because shifting by a negative or too large port is undefined.
int debug_ops_owns_pad(int port) { return port >= 0 && port < 2 && (ops.owned & (1u << port)) != 0; }
