// The game view: PS1 data addresses mapped to native memory through the data-symbol table,
// the prefix variables and the field table, checked once against the program.
#include "runtime/core/game_view.h"

#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/overlay.h"

namespace {

// The fixed place and size the symbol table must give the memory-card record, because
// GAME_FIELD_TABLE writes the addresses of that record's fields as literals. A record that moved
// would leave those literals pointing at other data.
constexpr uint32_t memcard_state_address = 0x80048750;
constexpr uint32_t memcard_state_size = 0x328;
// Byte 9924, so the four-byte read in game_map ends at 9928, inside the 9980 data bytes that come
// before the function slots.
constexpr uint32_t map_id_offset = 0x26C4;
constexpr int32_t player_class = 5;
constexpr int32_t player_id = 0;

bool checked;
// Filled by check_prefixes and zero before that, so a lookup has to run game_symbols_check first.
uint32_t prefix_address[GAME_PREFIX_COUNT];

// Offsets into the gamestate image with the end excluded: {72, 84} covers bytes 72 to 83. They all
// end below 9980, so no range touches a function slot.
const byte_range volatile_ranges[] = {{0, 1}, {48, 52}, {72, 84}, {9964, 9968}};

// Matches only the exact start of a variable; a pointer into its middle finds nothing.
const game_symbol* symbol_at_native(const void* native) {
    for (uint32_t i = 0; i < game_symbol_count; i++)
        if (game_symbols[i].native == native) return &game_symbols[i];
    return nullptr;
}

const game_symbol* symbol_at_address(uint32_t address) {
    for (uint32_t i = 0; i < game_symbol_count; i++)
        if (game_symbols[i].ps1_address == address) return &game_symbols[i];
    return nullptr;
}

// The access [address, address + size) lies inside [start, start + length).
bool inside(uint32_t address, uint32_t size, uint32_t start, uint32_t length) {
    // The sum address + size is never formed, since it could wrap past 32 bits. The first test
    // keeps the subtraction from wrapping, and the size is then held against what remains: in a
    // 4-byte variable, 2 bytes at offset 2 fit, 4 bytes there do not.
    return address >= start && address - start <= length && size <= length - (address - start);
}

void* at_offset(const void* native, uint32_t offset) { return (uint8_t*)native + offset; }

void check_prefixes() {
    for (int i = 0; i < GAME_PREFIX_COUNT; i++) {
        const game_symbol* s = symbol_at_native(game_prefixes[i].native);
        if (!s || s->ps1_size < game_prefixes[i].bytes)
            port_fatal("state: prefix %d: not a sized EXE data symbol of config/symbol_addrs.txt", i);
        prefix_address[i] = s->ps1_address;
    }
}

void check_fields() {
    for (uint32_t i = 0; i < game_field_count; i++) {
        const game_field& f = game_fields[i];
        // Equal sizes let game_symbol_ptr bound an access by ps1_size alone and use the same
        // offset natively.
        if (f.ps1_size != f.native_size)
            port_fatal("state: field 0x%08X: 0x%X bytes on the PS1, 0x%X here", f.ps1_address, f.ps1_size,
                       f.native_size);
    }
}

const int32_t* overlay_module_words() {
    game_symbols_check();
    return (const int32_t*)game_prefixes[GAME_PREFIX_OVERLAY_MODULE].native;
}

const uint8_t* gamestate_bytes() {
    game_symbols_check();
    return (const uint8_t*)game_prefixes[GAME_PREFIX_GAMESTATE_DATA].native;
}

} // namespace

void game_symbols_check() {
    if (checked) return;
    // Has to come first: the gamestate lookup below uses its result without a null test, which
    // holds only because every prefix has been shown to have a symbol.
    check_prefixes();
    const game_symbol* memcard = symbol_at_address(memcard_state_address);
    if (!memcard || memcard->ps1_size != memcard_state_size)
        port_fatal("state: memcard_state is not at 0x%08X (size 0x%X) in config/symbol_addrs.txt",
                   memcard_state_address, memcard_state_size);
    check_fields();
    const game_symbol* gamestate = symbol_at_native(game_prefixes[GAME_PREFIX_GAMESTATE_DATA].native);
    if (gamestate->ps1_size != GAMESTATE_SIZE)
        port_fatal("state: gamestate_data is 0x%X bytes in config/symbol_addrs.txt, 0x%X here", gamestate->ps1_size,
                   (uint32_t)GAMESTATE_SIZE);
    checked = true;
}

// Prefixes are tried first, then table symbols, then fields. One entry must hold the whole access;
// one that straddles two variables gives null, as neighbours on the console need not be neighbours
// natively.
void* game_symbol_ptr(uint32_t address, uint32_t size) {
    game_symbols_check();
    for (int i = 0; i < GAME_PREFIX_COUNT; i++)
        if (inside(address, size, prefix_address[i], game_prefixes[i].bytes))
            return at_offset(game_prefixes[i].native, address - prefix_address[i]);
    for (uint32_t i = 0; i < game_symbol_count; i++) {
        const game_symbol& s = game_symbols[i];
        // The bound is readable rather than ps1_size, so records that hold pointers are not
        // exposed at console offsets.
        if (s.readable && inside(address, size, s.ps1_address, s.readable))
            return at_offset(s.native, address - s.ps1_address);
    }
    const overlay_desc* tier1 = overlay_current(1);
    for (uint32_t i = 0; i < game_field_count; i++) {
        const game_field& f = game_fields[i];
        if (!inside(address, size, f.ps1_address, f.ps1_size)) continue;
        // The first field that covers the address decides: when its overlay is not the current
        // tier-1 one, the search ends with null.
        if (f.overlay && (!tier1 || strcmp(tier1->name, f.overlay) != 0)) return nullptr;
        return at_offset(f.native, address - f.ps1_address);
    }
    return nullptr;
}

void* game_data_ptr(uint32_t address, uint32_t size) {
    // game_data_read relies on this limit, as its last branch takes any size other than 1 or 2 to
    // be 4.
    return size == 1 || size == 2 || size == 4 ? game_symbol_ptr(address, size) : nullptr;
}

int game_data_read(uint32_t address, uint32_t size, int is_signed, int32_t* out) {
    const void* p = game_data_ptr(address, size);
    // On failure *out keeps its old value.
    if (!p) return 0;
    if (size == 1) {
        uint8_t v = *(const uint8_t*)p;
        *out = is_signed ? (int32_t)(int8_t)v : (int32_t)v;
    } else if (size == 2) {
        uint16_t v;
        // Alignment is not checked, so the bytes are copied instead of read through a wider
        // pointer. A stored 0xFFFF gives -1 when signed and 65535 when not.
        memcpy(&v, p, 2);
        *out = is_signed ? (int32_t)(int16_t)v : (int32_t)v;
    } else {
        memcpy(out, p, 4);
    }
    return 1;
}

int32_t game_stage() { return overlay_module_words()[0]; }
uint32_t game_file() { return (uint32_t)overlay_module_words()[1]; }

int32_t game_map() {
    int32_t map;
    memcpy(&map, gamestate_bytes() + map_id_offset, 4);
    return map;
}

int32_t game_random_index() {
    game_symbols_check();
    return *(const int32_t*)game_prefixes[GAME_PREFIX_PAD_RANDOM].native;
}

int game_scene_is_2d() {
    const overlay_desc* tier1 = overlay_current(1);
    // With no tier-1 overlay loaded the answer is 1 as well.
    return !(tier1 && strcmp(tier1->name, "FIGHTSTG") == 0);
}

uint32_t gamestate_size() { return GAMESTATE_SIZE; }
int gamestate_volatile_count() { return (int)(sizeof volatile_ranges / sizeof volatile_ranges[0]); }
const byte_range* gamestate_volatile_ranges() { return volatile_ranges; }

// The image the console's memory would hold: the data as it is, and each function slot as
// the PS1 address of its function.
void gamestate_snapshot(uint8_t out[GAMESTATE_SIZE]) {
    memcpy(out, gamestate_bytes(), GAMESTATE_DATA_BYTES);
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++) {
        void (*f)() = game_gamestate_funcs[i];
        uint32_t address = 0;
        if (f) {
            address = (uint32_t)overlay_exe_address_of(f);
            // A zero in the image thus stands only for an empty slot; a function without an
            // address ends the run.
            if (!address)
                port_fatal("state: gamestate_data.funcs[%d] is not an EXE function of config/symbol_addrs.txt", (int)i);
        }
        // Slots are 4 bytes wide here whatever the native pointer size: slot 23 starts at 9980 +
        // 92 = 10072 and ends at 10076, GAMESTATE_SIZE.
        memcpy(out + GAMESTATE_DATA_BYTES + 4 * i, &address, 4);
    }
}

// Takes the first registry entry with the player's class and id, skipping empty ones. The fields
// count in 1/256 units, so 384 becomes 1.5. When none matches, x and y are left untouched.
int game_player_position(double* x, double* y) {
    for (uint32_t i = 0; i < GAME_HEAP_OBJECTS; i++) {
        if (!game_heap_objects[i]) continue;
        game_task_view task;
        game_task_view_of(game_heap_objects[i], &task);
        if (task.cls != player_class || task.id != player_id) continue;
        *x = task.field0 / 256.0;
        *y = task.field1 / 256.0;
        return 1;
    }
    return 0;
}
