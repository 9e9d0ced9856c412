// Runs an input script's steps once per vsync and owns both pads while it runs.
#include "runtime/debug/input_script.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/core/game_view.h"
#include "runtime/core/kept_files.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/reset.h"
#include "runtime/core/state_file.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"
#include "runtime/core/whole_file.h"
#include "runtime/debug/framelog.h"
#include "runtime/debug/script_parse.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/pads.h"

namespace {

// Bounds the work of one vsync: after 100 finished steps run_steps returns, and the next vsync
// goes on at the same index. Long runs of checkpoints, writes or conditions that already hold are
// therefore spread over vsyncs.
constexpr int steps_per_vsync = 100;
constexpr size_t vram_dump_bytes = 524288 * 2;

// STEP_DONE_AT_ONCE lets the next step start in the same vsync. STEP_DONE_AFTER_VSYNC also moves
// on to the next step but ends this vsync's work, so the pad words just set are applied before
// another step can change them.
enum step_outcome { STEP_WAITING, STEP_DONE_AT_ONCE, STEP_DONE_AFTER_VSYNC };

// State of the one script between ticks. Steps write the held words and apply_pads sends them out
// on every tick, so a word stays pressed across later steps until a step changes it.
struct runner {
    bool loaded;
    script_program program;
    // Position in program.steps; equal to step_count once the script is complete.
    int32_t index;
    int64_t started; // the current step's first frame; -1 before it starts
    uint16_t held[2];
    // Set by a reset step and consumed at the end of script_tick, after the pads have been
    // applied.
    int32_t reset_pending;
    // The frame max_frames is counted from: 0 in a fresh run, the loaded frame when a state makes
    // the script start again.
    int64_t frame0;
    // Counts every checkpoint step run, also those without an image, and numbers the dump files,
    // so the numbers in the folder can have gaps.
    int32_t checkpoints;
};

runner run;

// Ends the run with PORT_EXIT_SCRIPT and logs the script status beside the message. Timeouts and
// max_frames end here; unmapped addresses and unwritable dump files go to port_fatal instead.
[[noreturn]] void script_fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void script_fail(const char* fmt, ...) {
    char message[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    char status[128];
    script_status_text(status);
    port_log("script: fail: %s %s", message, status);
    port_exit(PORT_EXIT_SCRIPT, message);
}

// A variable set to an empty text counts as not set. With nullptr the dump functions return
// without writing anything.
const char* dump_dir() {
    const char* dir = getenv("QLM_PORT_CHECKPOINT_DIR");
    return dir && dir[0] ? dir : nullptr;
}

void dump_file(const char* path, const char* mode, const void* data, size_t size) {
    FILE* f = fopen(path, mode);
    bool ok = f && fwrite(data, 1, size, f) == size;
    // The close is checked too: buffered bytes may reach the disk only here, so a full disk can
    // show up after an fwrite that succeeded.
    if (f && fclose(f) != 0) ok = false;
    if (!ok) port_fatal("script: QLM_PORT_CHECKPOINT_DIR: cannot write %s: %s", path, strerror(errno));
}

// A checkpoint's or vram step's name is any text, but where it becomes a file name in the dump
// folder (cpNN_NAME.bin, vram_NAME.bin) it must be one: no "/", and no longer than the folder's
// file system takes. Checked at load, before the game runs, and only with a folder to dump to.
void check_dump_names(const char* path) {
    const char* dir = dump_dir();
    if (!dir) return;
    long name_max = pathconf(dir, _PC_NAME_MAX);
    // pathconf gives -1 on an error or when there is no fixed limit; the compile-time NAME_MAX
    // stands in for both.
    if (name_max <= 0) name_max = NAME_MAX;
    int checkpoints = 0;
    // Counts checkpoints without an image as well, because run.checkpoints does. The prefix grows
    // with the count: 12 checkpoints give "cp12_" (5 bytes), 120 give "cp120_" (6 bytes).
    for (int i = 0; i < run.program.step_count; i++) checkpoints += run.program.steps[i].kind == SCRIPT_CHECKPOINT;
    char widest[32];
    snprintf(widest, sizeof widest, "cp%02d_", checkpoints);
    for (int i = 0; i < run.program.step_count; i++) {
        const script_step& s = run.program.steps[i];
        // A checkpoint without an image writes no file, so its name may hold anything.
        if (!(s.kind == SCRIPT_CHECKPOINT && s.image) && s.kind != SCRIPT_VRAM) continue;
        const char* kind = script_step_name(s.kind);
        const char* file = s.kind == SCRIPT_CHECKPOINT ? "cpNN_NAME.bin" : "vram_NAME.bin";
        if (strchr(s.name, '/'))
            port_fatal("script %s: step %d: %s: `name` \"%s\" cannot be a file name in QLM_PORT_CHECKPOINT_DIR (%s): "
                       "it holds a \"/\"",
                       path, i + 1, kind, s.name, file);
        // With 12 checkpoints and a limit of 255 bytes, "cp12_" and ".bin" take 9, which leaves
        // 246 bytes for the name.
        const size_t around = (s.kind == SCRIPT_CHECKPOINT ? strlen(widest) : strlen("vram_")) + strlen(".bin");
        const size_t length = strlen(s.name);
        if (length + around > (size_t)name_max)
            port_fatal("script %s: step %d: %s: `name` of %zu bytes cannot be a file name in QLM_PORT_CHECKPOINT_DIR "
                       "(%s): it has room for %ld bytes",
                       path, i + 1, kind, length, file, name_max - (long)around);
    }
}

// Uses run.checkpoints as it stands, so the caller must count the checkpoint first; the first file
// is then cp01_NAME.bin.
void dump_checkpoint(const char* name) {
    const char* dir = dump_dir();
    if (!dir) return;
    char path[4096 + 512];
    snprintf(path, sizeof path, "%s/cp%02d_%s.bin", dir, run.checkpoints, name);
    dump_file(path, "wb", framelog_gamestate_copy(), GAMESTATE_SIZE);
}

// The first vsync of a vram step creates the file; each later one appends a picture.
void dump_vram(const char* name, bool first) {
    const char* dir = dump_dir();
    if (!dir) return;
    char path[4096 + 512];
    snprintf(path, sizeof path, "%s/vram_%s.bin", dir, name);
    // Each call adds 1,048,576 bytes, so a step of 3 frames leaves a file of 3,145,728. A later
    // vram step with the same name empties the file again on its first vsync.
    dump_file(path, first ? "wb" : "ab", gpu_vram_ptr(), vram_dump_bytes);
}

// Shared by the wait steps and by the "until" of a press. The step number serves the error text
// alone; a kind that is not a wait never holds.
bool condition_holds(const script_condition& c, int number) {
    switch (c.kind) {
    case SCRIPT_WAIT_STAGE: return game_stage() == c.value && (!c.has_word0 || overlay_word0_tier1() == c.word0);
    case SCRIPT_WAIT_MAP: return game_map() == c.value;
    case SCRIPT_WAIT_MEM: {
        int32_t value;
        // An address that cannot be read ends the run at once instead of counting as "not yet",
        // which would hide the mistake until the timeout.
        if (!game_data_read(c.address, c.size, c.is_signed, &value))
            port_fatal("script: step %d: wait_mem: 0x%08X (size %d) is not an address the port maps (port/game/state "
                       "maps only the layout-identical ranges)",
                       number, c.address, (int)c.size);
        return value == c.value;
    }
    default: return false;
    }
}

// The condition is tested before the timeout, so one that comes true on the timeout's own frame
// still passes, and a timeout of 0 gives exactly one test.
step_outcome wait_step(const script_step& s, int number, int64_t t) {
    if (condition_holds(s.condition, number)) return STEP_DONE_AT_ONCE;
    if (t >= s.timeout) script_fail("step %d (%s) timed out after %ld frames", number, script_step_name(s.kind), (long)t);
    return STEP_WAITING;
}

// One cycle is the pressed frames followed by the released ones; the parser refuses a sum of 0,
// which would divide by zero here. With frames 2, release 2 and repeat 3 the buttons are down at t
// = 0, 1, 4, 5, 8 and 9, and the step ends at t = 11.
step_outcome press_step(const script_step& s, int number, int64_t t) {
    int64_t cycle = s.frames + s.release;
    int64_t d = t / cycle, c = t % cycle;
    bool until = s.condition.kind != SCRIPT_NO_STEP;
    if (until) {
        if (condition_holds(s.condition, number)) {
            run.held[s.port] = 0;
            return STEP_DONE_AT_ONCE;
        }
        // The timeout is looked at only where a cycle begins, so a press is not cut off halfway:
        // with a cycle of 4 and a timeout of 10 the failure comes at t = 12.
        if (c == 0 && t >= s.timeout)
            script_fail("step %d (press until %s) timed out after %ld frames", number,
                        script_step_name(s.condition.kind), (long)t);
    }
    // With a release of 0 the last frame of the step still has the buttons down, and they stay
    // held into the following steps.
    run.held[s.port] = c < s.frames ? s.buttons : 0;
    if (c != cycle - 1) return STEP_WAITING;
    // A repeat of 0 runs one cycle, as 1 does. A negative repeat means one cycle without "until",
    // and cycles up to the condition or the timeout with it. When both are given, the step also
    // ends after the counted cycles though the condition never held.
    if (s.repeat >= 0 ? d >= s.repeat - 1 : !until) return STEP_DONE_AFTER_VSYNC;
    return STEP_WAITING;
}

step_outcome walk_step(const script_step& s, int number, int64_t t) {
    // Cleared before anything else, so that arriving, or not knowing the position, leaves no
    // direction held on either pad.
    run.held[0] = run.held[1] = 0;
    double x, y;
    bool known = game_player_position(&x, &y);
    if (known && std::fabs(x - s.x) <= s.tol && std::fabs(y - s.y) <= s.tol) return STEP_DONE_AT_ONCE;
    if (t >= s.timeout) {
        char at[64];
        if (known) {
            snprintf(at, sizeof at, "(%.14g, %.14g)", x, y);
        } else {
            snprintf(at, sizeof at, "(nil, nil)");
        }
        script_fail("step %d (walk to %.14g,%.14g) timed out after %ld frames at %s", number, s.x, s.y, (long)t, at);
    }
    // Without a known position no direction can be chosen; the step waits with released pads, and
    // the timeout above still runs.
    if (!known) return STEP_WAITING;
    uint16_t word = 0;
    // These tests are the exact opposite of the arrival test, so outside the tolerance at least
    // one direction is pressed, and two when both axes are off. For a target of (100, 50),
    // tolerance 3 and a player at (90, 52), x gives RIGHT and y gives nothing: 0x0020.
    if (s.x - x > s.tol) word |= 0x0020; // RIGHT
    if (x - s.x > s.tol) word |= 0x0080; // LEFT
    if (s.y - y > s.tol) word |= 0x0040; // DOWN
    if (y - s.y > s.tol) word |= 0x0010; // UP
    run.held[0] = word;
    return STEP_WAITING;
}

step_outcome write_mem_step(const script_step& s, int number) {
    if (s.data_count) {
        // Every address is looked up before the first byte is written, so a range that runs out of
        // mapped memory changes nothing. Each byte has its own lookup, so the range need not be
        // contiguous in the host's memory.
        for (uint32_t i = 0; i < s.data_count; i++)
            if (!port_ps1_ptr(s.address + i, 1))
                port_fatal("script: step %d: write_mem: 0x%08X is not an address the port maps", number, s.address + i);
        for (uint32_t i = 0; i < s.data_count; i++) *(uint8_t*)port_ps1_ptr(s.address + i, 1) = s.data[i];
        return STEP_DONE_AT_ONCE;
    }
    auto* p = (uint8_t*)port_ps1_ptr(s.address, s.size);
    if (!p)
        port_fatal("script: step %d: write_mem: 0x%08X (size %d) is not an address the port maps", number, s.address,
                   (int)s.size);
    // The word is put together and stored low byte first, whatever the host's byte order and
    // alignment. Bits outside the mask keep their old value: old 0x1234 with value 0x00FF and mask
    // 0x00FF gives 0x12FF, stored as FF 12.
    uint32_t old = 0;
    for (uint32_t i = 0; i < s.size; i++) old |= (uint32_t)p[i] << (8 * i);
    uint32_t word = (s.value & s.mask) | (old & ~s.mask);
    for (uint32_t i = 0; i < s.size; i++) p[i] = (uint8_t)(word >> (8 * i));
    return STEP_DONE_AT_ONCE;
}

step_outcome run_step(const script_step& s, int number, int64_t t) {
    switch (s.kind) {
    case SCRIPT_WAIT_STAGE:
    case SCRIPT_WAIT_MAP:
    case SCRIPT_WAIT_MEM: return wait_step(s, number, t);
    // Counts the vsync it starts in: 3 frames end at t = 2. A count of 0 also takes one vsync,
    // since the step ends at t = 0 either way.
    case SCRIPT_WAIT_FRAMES: return t >= s.frames - 1 ? STEP_DONE_AFTER_VSYNC : STEP_WAITING;
    case SCRIPT_PRESS: return press_step(s, number, t);
    case SCRIPT_WALK: return walk_step(s, number, t);
    case SCRIPT_RESET:
        // The next step starts after the reset, not in the vsync that asked for it.
        run.held[0] = run.held[1] = 0;
        run.reset_pending = 1;
        return STEP_DONE_AFTER_VSYNC;
    case SCRIPT_CHECKPOINT:
        // Counted before the dump, which puts the number in its file name.
        run.checkpoints++;
        framelog_checkpoint(s.name, s.image);
        if (s.image) dump_checkpoint(s.name);
        state_set_checkpoint(s.name);
        return STEP_DONE_AT_ONCE;
    case SCRIPT_VRAM:
        dump_vram(s.name, t == 0);
        return t >= s.frames - 1 ? STEP_DONE_AFTER_VSYNC : STEP_WAITING;
    case SCRIPT_WRITE_MEM: return write_mem_step(s, number);
    default: return STEP_DONE_AT_ONCE;
    }
}

// Runs steps from run.index until one has to wait, one ends the vsync, or the bound is reached.
// Each step gets t, the frames since its own start, so t is 0 on its first call.
void run_steps() {
    for (int finished = 0; finished < steps_per_vsync && run.index < run.program.step_count; finished++) {
        const script_step& s = run.program.steps[run.index];
        int number = run.index + 1;
        if (run.started < 0) {
            run.started = port_frames;
            char status[128];
            script_status_text(status);
            port_log("script: step %d %s %s", number, script_step_name(s.kind), status);
        }
        step_outcome outcome = run_step(s, number, port_frames - run.started);
        if (outcome == STEP_WAITING) return;
        run.index++;
        // Marks the next step as not started, so that it takes its own first frame and logs its
        // line when its turn comes.
        run.started = -1;
        if (outcome == STEP_DONE_AFTER_VSYNC) return;
    }
}

// Sends both held words every tick, also when no step changed them. Without "pad2" the second port
// is reported as not connected, with no buttons in the frame log.
void apply_pads() {
    int pad2 = run.program.pad2;
    pad_set_host_state(0, 1, run.held[0]);
    framelog_note_input(0, 1, run.held[0]);
    pad_set_host_state(1, pad2, run.held[1]);
    framelog_note_input(1, pad2, pad2 ? run.held[1] : 0);
}

// Named as the settings reader names a key it does not know: a misspelt member would
// otherwise leave its default in force without a word.
void log_unknown_member(const void* path, int step, const char* member) {
    if (step)
        port_log("script: %s: step %d: `%s`: unknown key, ignored", (const char*)path, step, member);
    else
        port_log("script: %s: `%s`: unknown key, ignored", (const char*)path, member);
}

} // namespace

void script_load(const char* path) {
    size_t length = 0;
    char* text;
    user_file_kind kind;
    const whole_file_result read = whole_file_read(path, SIZE_MAX - 1, &text, &length, &kind);
    if (read == WHOLE_FILE_OK) kept_files_add(path, KEPT_READ, "the input script");
    char refusal[256];
    // Asked before the read result, so a path of the wrong kind gets the text that explains it
    // rather than a bare "cannot read".
    if (user_file_refusal(kind, "the path of an input script (JSON)", refusal, sizeof refusal)) {
        free(text);
        port_fatal("script %s: %s", path, refusal);
    }
    if (read != WHOLE_FILE_OK) port_fatal("script %s: cannot read", path);
    int error_step = 0;
    char error[SCRIPT_ERROR_SIZE];
    int ok = script_parse(text, length, path, &run.program, &error_step, error, log_unknown_member, path);
    // The program holds its own copies of names and data, so nothing in it points into the text.
    free(text);
    if (!ok && error_step) port_fatal("script %s: step %d: %s", path, error_step, error);
    if (!ok) port_fatal("script %s: %s", path, error);
    // Needs the parsed steps, and comes before the script counts as loaded.
    check_dump_names(path);
    run.loaded = true;
    run.index = 0;
    run.started = -1;
    port_log("script: %s (%d steps, max %ld frames)", run.program.name, run.program.step_count,
             (long)run.program.max_frames);
}

// The order matters: the frame limit first, then the steps, then the pads with what the steps
// chose. A script with max_frames 100 fails once more than 100 frames have passed since frame0.
void script_tick() {
    if (!run.loaded) return;
    if (port_frames - run.frame0 > run.program.max_frames) script_fail("max_frames reached");
    run_steps();
    apply_pads();
    if (run.index >= run.program.step_count) port_exit(PORT_EXIT_OK, "script complete");
    if (run.reset_pending) {
        // Cleared before the jump, or a tick after the reset would ask for another one.
        run.reset_pending = 0;
        port_reset_jump();
    }
}

int script_running() { return run.loaded; }

void script_status_text(char (&out)[128]) {
    int n = snprintf(out, sizeof out, "frame=%ld stage=%d file=%d map=0x%X rnd=%d held=0x%04X", (long)port_frames,
                     game_stage(), (int)game_file(), (unsigned)game_map(), game_random_index(), run.held[0]);
    // snprintf returns the length it wanted to write, so the second part is added only when the
    // first one fitted; otherwise out + n would lie outside the buffer.
    if (run.program.pad2 && n > 0 && (size_t)n < sizeof out)
        snprintf(out + n, sizeof out - n, " held2=0x%04X", run.held[1]);
}

// A state continues the script at its saved step only under the same script; under
// another one the script starts again from its first step.
void script_state(state_stream* s) {
    // Works on local copies, so a loaded block does not reach the runner before the script's name
    // and the index have been checked. The array is zeroed because all its bytes go into the
    // state, also those after the name.
    char name[SCRIPT_NAME_SIZE] = {};
    if (run.loaded) snprintf(name, sizeof name, "%s", run.program.name);
    int32_t index = run.index, reset_pending = run.reset_pending;
    int64_t started = run.started, frame0 = run.frame0;
    uint16_t held[2] = {run.held[0], run.held[1]};
    state_block(s, "name", name, sizeof name);
    state_block(s, "index", &index, sizeof index);
    state_block(s, "started", &started, sizeof started);
    state_block(s, "held", held, sizeof held);
    state_block(s, "reset_pending", &reset_pending, sizeof reset_pending);
    state_block(s, "frame0", &frame0, sizeof frame0);
    // Saving is finished here. When loading without a script, the blocks have been read to keep
    // the stream in step and their values are dropped.
    if (!state_is_loading(s) || !run.loaded) return;
    // The bytes come from the file and may lack the closing NUL that strncmp and the log rely on.
    name[SCRIPT_NAME_SIZE - 1] = 0;
    // An empty name comes from a state saved while no script was loaded.
    if (!name[0] || strncmp(name, run.program.name, SCRIPT_NAME_SIZE - 1) != 0) {
        run.index = 0;
        run.started = -1;
        run.held[0] = run.held[1] = 0;
        run.reset_pending = 0;
        // Restarts the max_frames count; counted from 0, a late state could use up the limit at
        // once.
        run.frame0 = port_frames;
        port_log("script: %s starts at the loaded frame %ld", run.program.name, (long)port_frames);
        return;
    }
    // A state file is outside input: a step index this script does not have is refused.
    if (index < 0 || index > run.program.step_count)
        state_fail(s, "script: step index %d outside the script's %d steps", index, run.program.step_count);
    run.index = index;
    run.started = started;
    run.held[0] = held[0];
    run.held[1] = held[1];
    run.reset_pending = reset_pending != 0;
    run.frame0 = frame0;
    port_log("script: %s resumed at step %d of %d", run.program.name, index + 1, run.program.step_count);
}
