// The arena: the part of the console's RAM that data files, the game's heap and ordering
// tables use, at fixed PS1 addresses; and every conversion between native pointers and
// PS1-style words. Not the game's own variables (native globals, runtime/core/overlay.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct state_stream;

enum : uint32_t {
    ARENA_PS1_START = 0x80082CB0,
    ARENA_PS1_END = 0x804AB800,
    ARENA_SIZE = ARENA_PS1_END - ARENA_PS1_START, // 4,361,040 bytes
    ARENA_TIER1_SLOT = 0x80082CB0,
    ARENA_TIER1_SLOT_SIZE = 143664,
    ARENA_TIER2_SLOT = 0x800A5DE0,
    ARENA_TIER2_SLOT_SIZE = 23072,
    ARENA_HEAP = 0x800AB800,
    ARENA_HEAP_SIZE = 4194304,
    BIOS_PS1_START = 0x1FC00000,
    BIOS_PS1_END = 0x1FC01000,
    BIOS_ID_OFFSET = 300, // "PC-PORT-M1" at PS1 0x1FC0012C
};

void port_arena_init();
// Back to the power-on content: zero, with the power-on bytes written back (reset).
void port_arena_clear();
// Bytes the arena holds at power-on from address on (the boot picture the console's boot left
// in RAM); they are written now and at every clear. Set once at start-up, before the snapshot.
void port_arena_set_power_on(uint32_t address, const uint8_t* bytes, uint32_t size);
// Bytes of the arena that differ from its power-on content (the reset check).
size_t port_arena_power_on_differences();
// True when the power-on content holds more than zeros.
bool port_arena_has_power_on_bytes();
uint8_t* port_arena_base();
bool port_arena_contains(const void* p, size_t length);
void* port_ps1_ptr(uint32_t address, uint32_t size);
void port_tag_window_set(const void* start, const void* end);
void port_arena_state(state_stream* s);

uint32_t PTR_TO_S32(const void* p);
void* S32_TO_PTR(uint32_t address);
inline uint32_t PTR_TO_U32(const void* p);
void* BIOS_PTR(uint32_t address);

// While a watcher is set, PTR_TO_U32 shows it every pointer it converts whose packet's command
// byte (byte 7), masked, equals the value and after which a whole packet fits in the window:
// how the sub-pixel store sees each polygon linked into an ordering table.
using port_packet_watcher = void (*)(void* packet);
void port_watch_packets(port_packet_watcher watcher, uint8_t code_mask, uint8_t code_value);

// The tag window, for the ordering-table walkers that turn a tag back into a pointer.
uint8_t* port_tag_window_start();
uint32_t port_tag_window_size();

// What PTR_TO_U32 reads on every call (it converts each ordering-table entry every frame).
struct port_tag_window_record {
    uint8_t* start;
    uint32_t size;
    port_packet_watcher watcher;
    uint8_t code_mask, code_value;
};
extern port_tag_window_record port_tag_window;

enum : uint32_t { PORT_LARGEST_PACKET_BYTES = 56 };

// The fatal exit for a pointer outside the tag window or not word-aligned.
[[noreturn]] void port_tag_pointer_refused(const void* p);

// True when p, at offset bytes into the window, is word-aligned inside it (an offset below the
// window's start wraps past its size).
inline bool port_tag_offset_valid(uintptr_t offset) {
    return port_tag_window.start && offset < port_tag_window.size && offset % 4 == 0;
}

// PTR_TO_U32's look for the packet watcher at p, offset bytes into the window.
inline void port_watch_packet(const void* p, uintptr_t offset) {
    const port_tag_window_record& w = port_tag_window;
    if (w.watcher && w.size - offset >= PORT_LARGEST_PACKET_BYTES &&
        (((const uint8_t*)p)[7] & w.code_mask) == w.code_value)
        w.watcher((void*)p);
}

inline uint32_t PTR_TO_U32(const void* p) {
    const uintptr_t offset = (uintptr_t)p - (uintptr_t)port_tag_window.start;
    if (!port_tag_offset_valid(offset)) port_tag_pointer_refused(p);
    port_watch_packet(p, offset);
    return (uint32_t)(offset / 4);
}
