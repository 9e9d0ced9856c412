// The arena and the address conversions. Every conversion checks its input: a value outside
// its window means translated code handed over something that was never a console address.
#include "runtime/core/arena.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/game_view.h"
#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"

namespace {

alignas(4096) uint8_t arena[ARENA_SIZE];
uint8_t bios_region[BIOS_PS1_END - BIOS_PS1_START];
// The non-zero part of the power-on content: one range (the boot picture), copied at start-up.
uint8_t* power_on_bytes;
// Size 0 means no power-on content; the offset counts from the arena's start.
uint32_t power_on_offset, power_on_size;
constexpr size_t largest_tag_span = 0x3FFFFFB; // every word index stays below 0xFFFFFF

} // namespace

port_tag_window_record port_tag_window;

void port_arena_init() {
    // The 11 bytes include the terminating NUL.
    memcpy(bios_region + BIOS_ID_OFFSET, "PC-PORT-M1", 11);
    if (port_trace)
        port_log("arena: %p, %u KB (%d slots, %#x; heap %u KB%s)", (void*)arena, 4258u, 2, 0x28b50u, 4096u, "");
}

void port_arena_clear() {
    memset(arena, 0, sizeof arena);
    // The size test also keeps memcpy from a null source before any content has been set.
    if (power_on_size) memcpy(arena + power_on_offset, power_on_bytes, power_on_size);
}

void port_arena_set_power_on(uint32_t address, const uint8_t* bytes, uint32_t size) {
    // An address below the arena wraps to a huge offset and fails the same test as one above it.
    // Comparing size with the room left avoids an overflowing offset + size.
    uint32_t offset = address - ARENA_PS1_START;
    if (offset >= ARENA_SIZE || size > ARENA_SIZE - offset)
        port_fatal("arena: power-on bytes 0x%08X (%u bytes) are outside the arena", address, size);
    free(power_on_bytes);
    // The bytes are copied, so the caller keeps its own buffer. One byte is asked for when size is
    // 0, since malloc(0) may return null and would pass for a lack of memory.
    power_on_bytes = (uint8_t*)malloc(size ? size : 1);
    if (!power_on_bytes) port_fatal("arena: out of memory");
    memcpy(power_on_bytes, bytes, size);
    power_on_offset = offset;
    power_on_size = size;
    // This resets the whole arena, not just the range, so anything written there earlier is lost.
    port_arena_clear();
}

size_t port_arena_power_on_differences() {
    size_t n = 0;
    for (size_t i = 0; i < ARENA_SIZE; i++) {
        // Below the range the subtraction wraps to a huge value, so one comparison covers both
        // ends: with offset 100 and size 10, index 109 gives 9 and is inside, 110 gives 10 and is
        // not. With size 0 the pointer is never read.
        bool in_range = i - power_on_offset < power_on_size;
        n += arena[i] != (in_range ? power_on_bytes[i - power_on_offset] : 0);
    }
    return n;
}

bool port_arena_has_power_on_bytes() { return power_on_size != 0; }

uint8_t* port_arena_base() { return arena; }

bool port_arena_contains(const void* p, size_t length) {
    auto at = (uintptr_t)p;
    auto base = (uintptr_t)arena;
    // The length is tested first so that ARENA_SIZE - length cannot wrap. A zero length is
    // accepted even at the arena's very end.
    return length <= ARENA_SIZE && at >= base && at - base <= ARENA_SIZE - length;
}

void* port_ps1_ptr(uint32_t address, uint32_t size) {
    // Accesses of 1, 2 or 4 bytes try the game's data first and fall back to the arena; other
    // sizes look in the arena alone. An address that fits neither gives nullptr, not a fatal
    // error.
    if (size == 1 || size == 2 || size == 4) {
        if (void* p = game_data_ptr(address, size)) return p;
    }
    uint32_t offset = address - ARENA_PS1_START;
    if (offset >= ARENA_SIZE || size > ARENA_SIZE - offset) return nullptr;
    return arena + offset;
}

uint32_t PTR_TO_S32(const void* p) {
    if (!p) return 0;
    auto at = (uintptr_t)p;
    auto base = (uintptr_t)arena;
    // The pointer just past the arena is accepted, so an end pointer can be converted, but
    // S32_TO_PTR refuses the address it yields.
    if (at < base || at - base > ARENA_SIZE) port_fatal("PTR_TO_S32(%p): not an arena pointer", p);
    return (uint32_t)(at - base) + ARENA_PS1_START;
}

void* S32_TO_PTR(uint32_t address) {
    // Zero and nullptr map to each other in both directions, ahead of the range check.
    if (address == 0) return nullptr;
    uint32_t offset = address - ARENA_PS1_START;
    if (offset >= ARENA_SIZE) port_fatal("S32_TO_PTR(0x%08X): not an arena address", address);
    return arena + offset;
}

void port_tag_window_set(const void* start, const void* end) {
    auto s = (uintptr_t)start;
    auto e = (uintptr_t)end;
    // The end is exclusive. At the largest span the last aligned offset is 0x3FFFFF8, which is
    // word index 0xFFFFFE.
    if (e < s || e - s > largest_tag_span)
        port_fatal("tag window: %p..%p does not fit a 24-bit ordering-table tag of words (the game's data and "
                   "the arena must lie within 64 MB of each other)",
                   start, end);
    port_tag_window.start = (uint8_t*)start;
    port_tag_window.size = (uint32_t)(e - s);
    if (port_trace) port_log("tag window: %p, %u KB", start, port_tag_window.size / 1024);
}

// Works out why a pointer was refused and stops with that message: no window set, outside the
// window, or, when neither holds, misaligned.
void port_tag_pointer_refused(const void* p) {
    auto at = (uintptr_t)p;
    auto start = (uintptr_t)port_tag_window.start;
    if (!port_tag_window.start || at < start || at - start >= port_tag_window.size)
        port_fatal("PTR_TO_U32(%p): not in the tag window (%p, %u KB)", p, (void*)port_tag_window.start,
                   port_tag_window.size / 1024);
    port_fatal("PTR_TO_U32(%p): not word-aligned (an ordering-table entry or a primitive always is)", p);
}

// These fields share the window's record, but port_tag_window_set leaves them alone, so the two
// calls may come in either order.
void port_watch_packets(port_packet_watcher watcher, uint8_t code_mask, uint8_t code_value) {
    port_tag_window.watcher = watcher;
    port_tag_window.code_mask = code_mask;
    port_tag_window.code_value = code_value;
}

void* BIOS_PTR(uint32_t address) {
    // Only the address itself is checked; the caller must keep its reads within the region's end.
    if (address < BIOS_PS1_START || address >= BIOS_PS1_END)
        port_fatal("BIOS_PTR(0x%08X): outside the stand-in BIOS region (0x%08X..0x%08X)", address,
                   (uint32_t)BIOS_PS1_START, (uint32_t)BIOS_PS1_END);
    return bios_region + (address - BIOS_PS1_START);
}

uint8_t* port_tag_window_start() { return port_tag_window.start; }
uint32_t port_tag_window_size() { return port_tag_window.size; }

// Covers the arena's bytes only: the BIOS region, the power-on copy and the tag window are not in
// this block.
void port_arena_state(state_stream* s) { state_block(s, "arena", arena, sizeof arena); }
