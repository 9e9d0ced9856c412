// Save states: the header and the fixed block order, writing and reading state files, the
// state step of every tick (stack copy, scheduled and quick saves), and the runner that
// starts the game on its own stack or resumes a loaded state inside its saved tick.
#include "runtime/core/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/core/clock.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/fibers.h"
#include "runtime/core/hooks.h"
#include "runtime/core/host.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/output_file.h"
#include "runtime/core/overlay.h"
#include "runtime/core/reset.h"
#include "runtime/core/sha.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"
#include "runtime/core/whole_file.h"
#include "runtime/debug/debug_channel.h"
#include "runtime/debug/framelog.h"
#include "runtime/debug/input_script.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/spu/audio_output.h"
#include "runtime/spu/spu_core.h"

// Puts the running game, its stack included, into one byte stream and back. On a tick that needs
// it, state_vsync copies the stack, and state_save then runs state_blocks over the live data and
// writes the result to a file. Loading has two stages: state_read_file reads a file into loading
// and checks its header without touching the game, and later port_run puts the blocks in place and
// resumes on the loaded stack. The flags read_pending and resume_pending mark how far a load has
// come. A load asked for while the game runs reaches port_run through state_load_jump's long jump
// to main.
void game_main();

extern "C" {
// Saved as the last block and overwritten by a load, which then resumes from it.
// check_resume_context looks at three of its five words first.
uint64_t port_savestate_ctx[5];
void port_savestate_resume_point();
[[noreturn]] void port_savestate_resume(const uint64_t ctx[5], uint64_t guard);
uint64_t port_stack_guard();
void port_stack_copy(void* to, const void* from, size_t size);
}

namespace {

enum : uint32_t {
    STATE_FILE_MIN = 1 + 6 + 8 + STATE_HEADER_SIZE, // the header block alone: 159 bytes
    CTX_FP = 0,
    CTX_RESUME = 1,
    CTX_SP = 3,
    SAVE_POINT_FRAME = 64, // what port_savestate_point keeps above the saved stack pointer
};

// A saved stack holds pointers into itself, so a load needs this array at the same address; the
// header records it and check_header compares.
alignas(64) uint8_t game_stack[GAME_STACK_SIZE];

state_save_request saves[STATE_SAVES_MAX];
int save_count;
// Holds for one vsync: state_vsync clears it once the due saves are made.
const char* checkpoint_now;
int exit_after_saves;
const char* load_path;
const char* quick_path;
int states_on;
int quick_save_requested;
// Set while loading holds a state whose header passed. It is cleared before another file is read,
// since that read frees the earlier state even when it fails.
int read_pending;
state_stream loading; // a state read and checked, waiting to be loaded
uint8_t* loaded_low;  // where the loaded stack region begins
int resume_pending;   // a state is loaded whole: port_run resumes it
uint64_t resume_guard; // its thread's stack-protector guard
const char* const wanted = "the path of a file to save the state to";

// The stack as the last copying vsync left it. The buffer grows but does not shrink, and frame
// tells state_save_now whether the copy belongs to the current frame; -1 means none was taken.
struct stack_copy {
    uint8_t* bytes;
    size_t capacity;
    size_t length;
    uint8_t* low; // where the copied region began on the running stack
    int64_t frame;
} copy = {nullptr, 0, 0, nullptr, -1};

// The current fiber's stack if port_fiber_stack gives one, else the game's own.
void running_stack(uint8_t** start, size_t* size) {
    if (port_fiber_stack(start, size)) return;
    *start = game_stack;
    *size = GAME_STACK_SIZE;
}

void take_stack_copy(uint8_t* low, uint8_t* top) {
    size_t length = (size_t)(top - low);
    if (length > copy.capacity) {
        auto* grown = (uint8_t*)realloc(copy.bytes, length);
        if (!grown) port_fatal("state: out of memory");
        copy.bytes = grown;
        copy.capacity = length;
    }
    port_stack_copy(copy.bytes, low, length);
    copy.length = length;
    copy.low = low;
    copy.frame = port_frames;
}

// A save writes the copy, not the live stack, which changes while the save runs. lo is an offset
// from the stack's start: in a stack of 0x10000 bytes, lo 0x4000 goes with the 0xC000 bytes up to
// the top. On a load this must follow port_fiber_state, because running_stack asks the fibers
// which stack is in use.
void stack_blocks(state_stream* s) {
    uint8_t* start;
    size_t size;
    running_stack(&start, &size);
    uint64_t lo = s->loading ? 0 : (uint64_t)(copy.low - start);
    state_block(s, "lo", &lo, 8);
    if (!s->loading) {
        state_block(s, "stack", copy.bytes, copy.length);
        return;
    }
    // Checked before use, as size - lo would wrap round for a larger lo.
    if (lo >= size) state_fail(s, "the game stack's bound is outside the stack");
    loaded_low = start + lo;
    port_stack_unpoison(start + lo, size - lo);
    state_block(s, "stack", start + lo, size - lo);
}

// The saved overlays must be entries of this build's table: they are used as pointers.
void check_loaded_overlays(state_stream* s) {
    for (uint32_t tier = 1; tier <= 2; tier++) {
        const overlay_desc* d = overlay_current(tier);
        if (!d) continue;
        size_t offset = (size_t)((const char*)d - (const char*)game_overlays);
        // An address inside the table but between two entries is refused too.
        if (d < game_overlays || d >= game_overlays + game_overlay_count || offset % sizeof *d != 0) {
            overlay_reset(); // no report may follow the bad pointer
            state_fail(s, "the current overlay of tier %u is not one of this build's", tier);
        }
    }
}

// The resume must land on this build's resume point, on a frame inside the loaded stack.
void check_resume_context(state_stream* s) {
    uint8_t* start;
    size_t size;
    running_stack(&start, &size);
    uintptr_t low = (uintptr_t)loaded_low, top = (uintptr_t)(start + size);
    uint64_t sp = port_savestate_ctx[CTX_SP], fp = port_savestate_ctx[CTX_FP];
    if (port_savestate_ctx[CTX_RESUME] != (uint64_t)(uintptr_t)port_savestate_resume_point)
        state_fail(s, "the resume address is not this build's");
    // The pointer must be 16-byte aligned with SAVE_POINT_FRAME bytes between it and the top: for
    // a top at 0x8000 the highest accepted value is 0x7FC0. The frame pointer must lie above it
    // and below the top. loaded_low comes from stack_blocks, so that has to run first.
    if (sp < low || sp + SAVE_POINT_FRAME > top || sp % 16 != 0 || fp <= sp || fp >= top)
        state_fail(s, "the saved stack pointers are outside the running stack");
}

void release_loading() {
    free(loading.data);
    loading = state_stream{};
}

// Returns 0 so that a failing check can report and return in one statement; fmt takes the path as
// its one argument.
int fail_text(char* error, uint32_t error_size, const char* fmt, const char* path) {
    snprintf(error, error_size, fmt, path);
    return 0;
}

bool read_state_file(const char* path, state_stream* s) {
    char* data;
    size_t size;
    if (whole_file_read(path, SIZE_MAX - 1, &data, &size) != WHOLE_FILE_OK) return false;
    // The stream owns the buffer from here; release_loading frees it.
    s->data = (uint8_t*)data;
    s->length = size;
    s->capacity = size;
    return true;
}

int check_header(const char* path, const state_header& saved, char* error, uint32_t error_size) {
    state_header now;
    state_header_fill(&now);
    // Magic and format come first: the fields after them can be trusted to mean what state_header
    // says only when both match.
    if (memcmp(saved.magic, "PSXSTATE", 8) != 0) return fail_text(error, error_size, "%s: not a state file", path);
    if (saved.format != STATE_FORMAT) {
        snprintf(error, error_size, "%s: state format %u, this build reads %u", path, saved.format,
                 (unsigned)STATE_FORMAT);
        return 0;
    }
    // Comparisons and the message's precisions are bounded, as text from a file may lack its NUL.
    if (strncmp(saved.program, now.program, sizeof now.program) != 0 || saved.pointer_size != now.pointer_size ||
        memcmp(saved.sha1, now.sha1, 40) != 0) {
        snprintf(error, error_size,
                 "%s: saved by another binary (%.32s, %u-bit, sha1 %.12s; this is %s, %u-bit, %.12s): a state holds "
                 "the binary's own addresses, only the same build can load it",
                 path, saved.program, saved.pointer_size * 8, saved.sha1, now.program, now.pointer_size * 8, now.sha1);
        return 0;
    }
    // Three addresses stand for the code, the arena and the stack. The blocks hold raw pointers,
    // so one moved region is enough to refuse the state.
    if (saved.runner != now.runner || saved.arena != now.arena || saved.game_stack != now.game_stack) {
        snprintf(error, error_size,
                 "%s: saved with the image at another address (0x%llx, now 0x%llx; address space layout "
                 "randomisation): its pointers do not hold in this run",
                 path, (unsigned long long)saved.runner, (unsigned long long)now.runner);
        return 0;
    }
    if (saved.rate != now.rate) {
        snprintf(error, error_size, "%s: saved at %lld Hz, this run is at %lld Hz (--refresh %lld)", path,
                 (long long)saved.rate, (long long)now.rate, (long long)saved.rate);
        return 0;
    }
    return 1;
}

bool save_due(const state_save_request& r) {
    if (r.done) return false;
    // Frame 0 marks a request by checkpoint. A numbered request is due at exactly its frame, so a
    // run that starts past it does not save it.
    if (r.frame) return r.frame == port_frames;
    return checkpoint_now && strcmp(checkpoint_now, r.checkpoint) == 0;
}

bool all_saves_done() {
    for (int i = 0; i < save_count; i++)
        if (!saves[i].done) return false;
    return true;
}

// The two checks the hotkeys share; the text names "save" or "load".
bool quick_slot_usable(const char* what) {
    if (!states_on) {
        port_log("state: quick %s: save states are off in this run (see its log)", what);
        return false;
    }
    if (!quick_path) {
        port_log("state: quick %s: no slot in this run", what);
        return false;
    }
    return true;
}

// The state read is put in place whole: every block, then the resume point checked, so that a
// state that does not fit this build ends the run before anything of it runs.
void load_whole(int64_t started) {
    read_pending = 0;
    state_header header;
    state_blocks(&loading, &header);
    check_resume_context(&loading);
    port_log("state: frame %ld loaded from %s (%.1f ms)", (long)port_frames, loading.path,
             (double)(clock_ns() - started) / 1e6);
    // Comes after the log line, which still reads loading.path.
    release_loading();
    // The loaded frames carry the stack-protector value of the run that saved them; returning
    // through them under another value would abort the program.
    resume_guard = header.guard;
    resume_pending = 1;
}

int64_t header_frames(const state_stream* s) {
    state_header h;
    // The header's contents start at byte 15, after a name length (1), the name "header" (6) and a
    // size (8). The stream must have passed state_read_file, which checks that it is long enough.
    memcpy(&h, s->data + 15, sizeof h);
    return h.frames;
}

} // namespace

void state_binary_sha1(char out[41]) {
    static char sha1[41];
    // Worked out once and kept: an empty string means not yet, and later calls just copy it.
    if (!sha1[0]) {
        char path[4096];
        int fd = sys_exe_path(path, sizeof path) ? sys_open_read(path) : -1;
        if (fd < 0) port_fatal("state: the program file cannot be read for its SHA-1");
        sha1_ctx ctx;
        sha1_init(&ctx);
        static uint8_t chunk[65536];
        int64_t at = 0, n;
        // Ends on 0 at the end of the file or on a negative error; the two are told apart after
        // the file is closed.
        while ((n = sys_pread(fd, chunk, sizeof chunk, at)) > 0) {
            sha1_update(&ctx, chunk, (size_t)n);
            at += n;
        }
        sys_close(fd);
        if (n < 0) port_fatal("state: the program file cannot be read for its SHA-1");
        uint8_t digest[20];
        sha1_final(&ctx, digest);
        sha1_hex(digest, sha1);
    }
    memcpy(out, sha1, 41);
}

void state_header_fill(state_header* out) {
    *out = state_header{};
    memcpy(out->magic, "PSXSTATE", 8);
    out->format = STATE_FORMAT;
    out->pointer_size = sizeof(void*);
    state_binary_sha1(out->sha1);
    strcpy(out->program, "quilmo");
    // The address of a function shows where the image was loaded in this run.
    out->runner = (uint64_t)(uintptr_t)port_run;
    out->arena = (uint64_t)(uintptr_t)port_arena_base();
    out->game_stack = (uint64_t)(uintptr_t)game_stack;
    out->rate = port_rate;
    out->frames = port_frames;
    out->guard = port_stack_guard();
}

// This order is the file format: changing it makes every older state unreadable.
void state_blocks(state_stream* s, state_header* header) {
    // On a load this fills the caller's header from the stream, which is how load_whole gets the
    // guard.
    state_block(s, "header", header, sizeof *header);
    state_block(s, "port_frames", &port_frames, sizeof port_frames);
    audio_state_register(s);
    overlay_state(s);
    if (s->loading) check_loaded_overlays(s);
    port_arena_state(s);
    psyq_state_register(s);
    spu_state_register(s);
    framelog_state(s);
    script_state(s);
    // The hook may add blocks of its own here, so the loading run needs the same hook as the
    // saving one.
    if (runtime_hooks_now().patches_state) runtime_hooks_now().patches_state(s);
    port_fiber_state(s);
    stack_blocks(s);
    state_block(s, "port_savestate_ctx", port_savestate_ctx, sizeof port_savestate_ctx);
    // Bytes left over mean that the file holds more than this sequence of blocks took.
    if (s->loading && s->cursor != s->length)
        state_fail(s, "%zu bytes after the last block: not a state of this build", s->length - s->cursor);
}

// Needs a stack copy of the current frame. The whole state is gathered in memory before the output
// is opened.
int state_save(const char* path, char* error, uint32_t error_size) {
    int64_t started = clock_ns();
    state_stream s{};
    s.path = path;
    state_header header;
    state_header_fill(&header);
    state_blocks(&s, &header);
    output_file f;
    char why[DURABLE_PATH_SIZE + 128];
    // Either step may fail and leaves its reason in why, which the message below reports.
    bool saved = output_file_prepare(&f, "--save-state", path, OUTPUT_STATE, wanted, why, sizeof why) &&
                 output_file_open(&f, why, sizeof why);
    if (saved) {
        // A short write marks the output as failed, and the close that follows reports it.
        if (fwrite(s.data, 1, s.length, f.stream) != s.length) output_file_failed(&f);
        const int closed = output_file_close(&f);
        if (closed) output_file_reason(&f, closed, why, sizeof why);
        saved = closed == 0;
    }
    free(s.data);
    if (!saved) {
        snprintf(error, error_size, "%s: cannot write: %s", path, why);
        return 0;
    }
    port_log("state: frame %ld saved to %s (%zu KB, %.1f ms; on fiber %d)", (long)port_frames, path, s.length / 1024,
             (double)(clock_ns() - started) / 1e6, port_fiber_id(port_fiber_self()));
    return 1;
}

// Frees a state that was still waiting, so callers clear read_pending first. The path is kept by
// pointer and must stay valid until the load has logged it.
int state_read_file(const char* path, char* error, uint32_t error_size) {
    release_loading();
    if (!read_state_file(path, &loading)) return fail_text(error, error_size, "%s: cannot read", path);
    // No output lands on a state loaded but a state saved.
    kept_files_add(path, KEPT_STATE, "a state loaded");
    loading.loading = 1;
    loading.path = path;
    // 6 is the length of the name "header". The minimum length makes the copy from byte 15 below
    // stay inside the data.
    if (loading.length < STATE_FILE_MIN || loading.data[0] != 6 || memcmp(loading.data + 1, "header", 6) != 0) {
        release_loading();
        return fail_text(error, error_size, "%s: not a state file", path);
    }
    state_header saved;
    memcpy(&saved, loading.data + 15, sizeof saved);
    if (!check_header(path, saved, error, error_size)) {
        release_loading();
        return 0;
    }
    return 1;
}

// The first code on the game stack: it completes the move begun in port_run_on_game_stack. When
// game_main returns, the program exits here instead of unwinding to the former stack.
void port_call_game_main() {
    port_stack_move_end(nullptr);
    game_main();
    port_exit(0, "game_main returned");
}

void port_run_on_game_stack() {
    port_stack_move_begin(nullptr, game_stack, GAME_STACK_SIZE);
    // The stack grows downwards, so the call starts near the array's end, GAME_STACK_TOP_GAP bytes
    // below it.
    port_stack_call(game_stack + GAME_STACK_SIZE - GAME_STACK_TOP_GAP, port_call_game_main);
}

void state_read_load_file() {
    if (!load_path || read_pending) return;
    char error[4400];
    // A state named at the start that cannot be loaded ends the run, while a failed quick load is
    // just logged.
    if (!state_read_file(load_path, error, sizeof error)) port_fatal("state: %s", error);
    load_path = nullptr;
    read_pending = 1;
}

void state_load_pending() {
    if (read_pending) load_whole(clock_ns());
}

void port_run() {
    port_stack_move_end(nullptr); // after a long jump back to main

    // A load asked for while the game ran (the quick slot, the debug channel).
    state_load_pending();
    if (!resume_pending) {
        // The static stack is used when save states are on, as its address can be compared between
        // runs; otherwise game_main runs on the caller's stack.
        if (states_on) port_run_on_game_stack();
        game_main();
        return;
    }
    resume_pending = 0;
    uint8_t* start;
    size_t size;
    // Asked after the load, so this is the stack that the loaded state was running on.
    running_stack(&start, &size);
    // The loaded stack is this vsync's copy now: a save before the next vsync ends (in the pause
    // that the state resumes into) writes the loaded state, not the stack from before the load.
    take_stack_copy(loaded_low, start + size);
    port_stack_move_begin(nullptr, start, size);
    port_savestate_resume(port_savestate_ctx, resume_guard);
}

// Takes "WHEN:PATH", split at the first colon, so the path may hold more of them. "120:a.state"
// saves at frame 120; "boot:a.state" saves at the checkpoint boot. Returns 0 for an empty half, a
// bad frame number or a full table.
int state_parse_save_option(const char* text) {
    const char* colon = strchr(text, ':');
    if (!colon || colon == text || colon[1] == '\0' || save_count == STATE_SAVES_MAX) return 0;
    size_t when_length = (size_t)(colon - text);
    state_save_request r{};
    if (strspn(text, "0123456789") >= when_length) {
        int64_t frame = 0;
        for (const char* d = text; d < colon; d++) {
            // Tested before the multiplication, which would otherwise overflow a signed value.
            if (frame > (INT64_MAX - (*d - '0')) / 10) return 0; // beyond any frame number
            frame = frame * 10 + (*d - '0');
        }
        // Frame 0 is refused because save_due reads it as a request by checkpoint.
        if (frame <= 0) return 0;
        r.frame = frame;
    } else {
        r.checkpoint = strndup(text, when_length);
        if (!r.checkpoint) port_fatal("state: out of memory");
    }
    // Points into text, which must outlive the request; the checkpoint name is a copy that
    // state_saves_reset frees.
    r.path = colon + 1;
    saves[save_count++] = r;
    return 1;
}

int state_save_count() { return save_count; }
// i must be from 0 to state_save_count() - 1.
const state_save_request* state_save_at(int i) { return &saves[i]; }

void state_saves_reset() {
    for (int i = 0; i < save_count; i++) free(saves[i].checkpoint);
    save_count = 0;
}

int state_path_check(const char* path, char* why, size_t size) {
    return output_file_check(path, OUTPUT_STATE, wanted, why, size);
}

void state_report_unsaved() {
    // A start refused before its first frame says nothing of its outputs.
    if (!port_outputs_open) return;
    for (int i = 0; i < save_count; i++)
        if (!saves[i].done) port_log("state: %s: not saved: its frame or checkpoint never came", saves[i].path);
}

void state_set_exit_after_saves(int on) { exit_after_saves = on; }
void state_set_load_path(const char* path) { load_path = path; }
void state_set_quick_path(const char* path) { quick_path = path; }
const char* state_quick_path() { return quick_path; }
// Keeps the pointer, so the name must stay valid until the next state_vsync has compared it.
void state_set_checkpoint(const char* name) { checkpoint_now = name; }

// state_read_load_file clears load_path, so a run with just a load to make answers 0 once the file
// is read.
int state_wanted() { return save_count > 0 || load_path != nullptr; }

// Must come before port_run, which picks the game's stack by this flag.
void state_enable() {
    states_on = 1;
    port_fiber_set_main_stack(game_stack, GAME_STACK_SIZE);
}

int state_enabled() { return states_on; }

void state_vsync() {
    // The copy starts at this routine's own frame: it holds the save point, the tick and
    // every caller above them.
    auto* low = (uint8_t*)((uintptr_t)__builtin_frame_address(0) & ~(uintptr_t)63);
    uint8_t* start;
    size_t size;
    running_stack(&start, &size);
    if (low < start || low >= start + size) port_fatal("state: the vsync is not on the game stack or a fiber's (%p)", (void*)low);
    bool due[STATE_SAVES_MAX];
    bool any_due = false;
    // Settled for all requests before the copy, so that a tick with nothing to save can skip it;
    // several requests may be due at once.
    for (int i = 0; i < save_count; i++) any_due |= due[i] = save_due(saves[i]);
    // An open debug channel or a pause also takes a copy, because state_save_now may be called
    // later in this frame and relies on it.
    if (any_due || quick_save_requested || debug_open() || port_paused()) take_stack_copy(low, start + size);
    char error[4400];
    for (int i = 0; i < save_count; i++) {
        if (!due[i]) continue;
        saves[i].done = 1;
        // A scheduled save that fails ends the run; a failed quick save below is logged and the
        // game goes on.
        if (!state_save(saves[i].path, error, sizeof error)) port_fatal("state: %s", error);
    }
    checkpoint_now = nullptr;
    if (quick_save_requested) {
        quick_save_requested = 0;
        if (!state_save(quick_path, error, sizeof error)) port_log("state: quick save: %s", error);
    }
    if (debug_open()) debug_state_saved();
    // Asked on a tick that had a save due, so an empty list does not end the run.
    if (any_due && exit_after_saves && all_saves_done()) port_exit(0, "state saved");
}

void state_log_resumed() {
    port_stack_move_end(nullptr);
    port_log("state: resumed at the end of frame %ld", (long)port_frames);
}

int state_save_now(const char* path, char* error, uint32_t error_size) {
    if (!states_on) {
        snprintf(error, error_size, "save states are off in this run (see its log)");
        return 0;
    }
    // A copy from frame 300 is refused once port_frames is 301: its stack would not match the rest
    // of the data.
    if (!copy.bytes || copy.frame != port_frames) {
        snprintf(error, error_size, "no copy of this vsync's stack (no vsync has ended yet)");
        return 0;
    }
    return state_save(path, error, error_size);
}

// Reads and checks the file at once but changes nothing of the game, so after a failure it can go
// on. frame is written on success.
int state_request_load(const char* path, int64_t* frame, char* error, uint32_t error_size) {
    if (!states_on) {
        snprintf(error, error_size, "save states are off in this run (see its log)");
        return 0;
    }
    read_pending = 0;
    if (!state_read_file(path, error, error_size)) return 0;
    read_pending = 1;
    *frame = header_frames(&loading);
    return 1;
}

void state_load_jump() {
    port_log("state: loading %s: back to main", loading.path ? loading.path : "(none)");
    port_fiber_leave();
    port_stack_move_begin(nullptr, nullptr, 0);
    // Does not return. main's setjmp sees RESET_JUMP_STATE_LOAD, and the waiting state is put in
    // place by port_run, off the stack that it overwrites.
    longjmp(port_reset_point, RESET_JUMP_STATE_LOAD);
}

void port_reset_leave_fiber() { port_fiber_leave(); }

void state_quick_save(int from_pause) {
    if (!quick_slot_usable("save")) return;
    // In a running game the next state_vsync makes the save with a fresh stack copy. In a pause
    // the copy from the vsync that it follows is used at once.
    if (!from_pause) {
        quick_save_requested = 1;
        return;
    }
    char error[4400];
    if (!state_save_now(quick_path, error, sizeof error)) port_log("state: quick save: %s", error);
}

// A result of 1 means that the state is read and waiting; the game is unchanged until port_run
// loads it.
int state_quick_load() {
    if (!quick_slot_usable("load")) return 0;
    read_pending = 0;
    char error[4400];
    if (!state_read_file(quick_path, error, sizeof error)) {
        port_log("state: quick load: %s", error);
        return 0;
    }
    read_pending = 1;
    return 1;
}
