// BIOS events, root counters, the critical-section depth and ChangeClearPad. Events are
// raised by the card services and the vsync counter; nothing here runs on its own.
#include "runtime/psyq/events.h"

#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"

// Keeps a fixed table of events and four counters, and moves each event through its states. An
// event opens disabled, is enabled, becomes ready when psyq_event_deliver finds its class and
// spec, and goes back to enabled when WaitEvent or psyq_event_test takes it. WaitEvent drives
// vsync_tick itself, and psyq_rcnt_vsync_tick counts counter 3 and delivers its event. The state
// is global, cleared by psyq_events_reset and handed to the state stream as whole blocks.
bios_event psyq_events[EVENT_SLOTS];
root_counter psyq_rcnt[RCNT_COUNT];
// A nesting count that holds nothing back here: a vsync tick at depth 1 is traced, but still
// counts and delivers.
int32_t psyq_crit_depth;

namespace {

uint32_t clear_pad_value;

// The open record of a handle, or none: a handle outside the 32 slots or a free slot.
bios_event* open_event(uint32_t handle) {
    if (handle < EVENT_HANDLE_BASE || handle > EVENT_HANDLE_BASE + EVENT_SLOTS - 1) return nullptr;
    bios_event* e = &psyq_events[handle - EVENT_HANDLE_BASE];
    return e->state == EVENT_FREE ? nullptr : e;
}

// Counter n (0 to 3) of a counter name 0xF2000000 + n, or -1.
int counter_index(uint32_t counter) {
    return counter >= RCNT_BASE && counter < RCNT_BASE + RCNT_COUNT ? (int)(counter - RCNT_BASE) : -1;
}

} // namespace

// Takes the lowest free slot, so the handle of a closed event is given out again. Duplicates of a
// class and spec are accepted, and each gets its own delivery once enabled.
uint32_t OpenEvent(uint32_t event_class, uint32_t spec, uint32_t mode, event_handler handler) {
    for (int slot = 0; slot < EVENT_SLOTS; slot++) {
        bios_event* e = &psyq_events[slot];
        if (e->state != EVENT_FREE) continue;
        *e = bios_event{event_class, spec, mode, EVENT_DISABLED, handler};
        uint32_t handle = EVENT_HANDLE_BASE + (uint32_t)slot;
        PSYQ_TRACE("OpenEvent %08X spec %04X mode %04X func %u = %08X", event_class, spec, mode,
                   (uint32_t)(uintptr_t)handler, handle);
        return handle;
    }
    PSYQ_TRACE("OpenEvent %08X spec %04X: no free event", event_class, spec);
    return 0xFFFFFFFF;
}

int32_t CloseEvent(uint32_t handle) {
    PSYQ_TRACE("CloseEvent %08X", handle);
    bios_event* e = open_event(handle);
    if (!e) return 0;
    *e = bios_event{};
    return 1;
}

int32_t EnableEvent(uint32_t handle) {
    PSYQ_TRACE("EnableEvent %08X", handle);
    bios_event* e = open_event(handle);
    if (!e) return 0;
    // An event that is already ready keeps its mark, so enabling it twice loses no delivery.
    if (e->state == EVENT_DISABLED) e->state = EVENT_ENABLED;
    return 1;
}

int32_t DisableEvent(uint32_t handle) {
    PSYQ_TRACE("DisableEvent %08X", handle);
    bios_event* e = open_event(handle);
    if (!e) return 0;
    // This also drops a delivery not yet taken; after EnableEvent the event waits for a new one.
    e->state = EVENT_DISABLED;
    return 1;
}

// The test that does not wait. It takes the mark, so a second call returns 0 until the next
// delivery; two deliveries before one test count as one.
int32_t psyq_event_test(uint32_t handle) {
    bios_event* e = open_event(handle);
    if (!e || e->state != EVENT_READY) return 0;
    e->state = EVENT_ENABLED;
    return 1;
}

int32_t WaitEvent(uint32_t handle) {
    PSYQ_TRACE("WaitEvent %08X", handle);
    // Time passes only in vsync steps: the event can be raised (or closed by a handler) there.
    for (;;) {
        bios_event* e = open_event(handle);
        // Without this exit the loop would go on for an event that can no longer be marked.
        // Call-mode events are not marked ready by psyq_event_deliver, so waiting suits the other
        // modes.
        if (!e || e->state == EVENT_DISABLED) return 0;
        if (e->state == EVENT_READY) {
            e->state = EVENT_ENABLED;
            return 1;
        }
        vsync_tick();
    }
}

void psyq_event_deliver(uint32_t event_class, uint32_t spec) {
    for (bios_event& e : psyq_events) {
        if (e.event_class != event_class || e.spec != spec) continue;
        // A delivery to a disabled event is lost, not kept for when it is enabled.
        if (e.state != EVENT_ENABLED && e.state != EVENT_READY) continue;
        if (e.mode == EVENT_MODE_CALL) {
            // The table is a fixed array, so a handler may open or close events during the pass. A
            // matching event it enables in a later slot gets this same delivery.
            if (e.handler) e.handler();
        } else {
            e.state = EVENT_READY;
        }
    }
}

// Leaves count and started as they were; use ResetRCnt to count from 0.
int32_t SetRCnt(uint32_t counter, uint32_t target, uint32_t mode) {
    PSYQ_TRACE("SetRCnt %08X target %u mode %04X", counter, target, mode);
    int n = counter_index(counter);
    if (n < 0) return 0;
    psyq_rcnt[n].target = target;
    psyq_rcnt[n].mode = mode;
    return 1;
}

int32_t StartRCnt(uint32_t counter) {
    PSYQ_TRACE("StartRCnt %08X", counter);
    int n = counter_index(counter);
    if (n < 0) return 0;
    if (n < 3) port_unimplemented("StartRCnt: root counters 0-2 (hardware timers)");
    psyq_rcnt[n].started = 1;
    return 1;
}

int32_t StopRCnt(uint32_t counter) {
    PSYQ_TRACE("StopRCnt %08X", counter);
    int n = counter_index(counter);
    if (n < 0) return 0;
    psyq_rcnt[n].started = 0;
    return 1;
}

uint32_t GetRCnt(uint32_t counter) {
    int n = counter_index(counter);
    if (n < 0) return 0xFFFFFFFF;
    if (n < 3) port_unimplemented("GetRCnt: root counters 0-2 (hardware timers)");
    // The count is kept in 32 bits but read as 16: after 65536 ticks it reads 0 again.
    return psyq_rcnt[n].count & 0xFFFF;
}

int32_t ResetRCnt(uint32_t counter) {
    PSYQ_TRACE("ResetRCnt %08X", counter);
    int n = counter_index(counter);
    if (n < 0) return 0;
    psyq_rcnt[n].count = 0;
    return 1;
}

void psyq_rcnt_vsync_tick() {
    root_counter& vsync_counter = psyq_rcnt[3];
    // Counts whether or not the counter was started; started and the mode bit decide only about
    // the event. The target is not compared, so the event comes on each tick.
    vsync_counter.count++;
    if (psyq_crit_depth > 0) PSYQ_TRACE("vsync tick inside a critical section (depth %d)", psyq_crit_depth);
    if (vsync_counter.started && (vsync_counter.mode & RCNT_EVENTS))
        psyq_event_deliver(EVENT_CLASS_RCNT3, EVENT_SPEC_COUNTER);
}

int32_t EnterCriticalSection() {
    // Returns 1 for the outermost entry and 0 for a nested one, so a caller can tell whether it
    // was the one that closed the section.
    int32_t was_open = psyq_crit_depth == 0;
    psyq_crit_depth++;
    PSYQ_TRACE("EnterCriticalSection (depth %d)", psyq_crit_depth);
    return was_open;
}

void ExitCriticalSection() {
    // An extra exit leaves the depth at 0, so the next entry still counts as the outermost.
    if (psyq_crit_depth > 0) psyq_crit_depth--;
    PSYQ_TRACE("ExitCriticalSection (depth %d)", psyq_crit_depth);
}

void ChangeClearPad(int32_t value) {
    PSYQ_TRACE("ChangeClearPad %d", value);
    clear_pad_value = (uint32_t)value;
}

void psyq_events_reset() {
    for (bios_event& e : psyq_events) e = bios_event{};
    for (root_counter& c : psyq_rcnt) c = root_counter{};
    psyq_crit_depth = 0;
    clear_pad_value = 0;
}

void psyq_events_state_register(state_stream* s) {
    // The tables go in as raw memory, so changing the fields of bios_event or root_counter changes
    // the saved layout.
    state_block(s, "psyq_events", psyq_events, sizeof psyq_events);
    state_block(s, "psyq_rcnt", psyq_rcnt, sizeof psyq_rcnt);
    state_block(s, "psyq_crit_depth", &psyq_crit_depth, 4);
    state_block(s, "psyq_clear_pad", &clear_pad_value, 4);
}
