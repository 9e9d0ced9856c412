// Stand-in of memory-card access: every operation answers "no card" (1) at once.
#include "runtime/core/game_sections.h"
#include "src/main/memcard.h"
#include "src/main/standin_calls.h"

// Answers the card functions without reading or writing the buffers passed to them. The operations
// that take a channel share no_card, which logs the call and gives the one result. Callers reach
// the functions through the memcard_funcs table.
GAME_BSS(main) memcard_state_record memcard_state;
GAME_DATA(main) memcard_funcs_record memcard_funcs = {
    memcard_init,   memcard_save_prefix, memcard_make_header, memcard_exist,  memcard_accept,
    memcard_read,   memcard_write,       memcard_directory,   memcard_create, memcard_format,
    memcard_two,    memcard_checksum_ok, memcard_checksum,
};

namespace {

enum : int32_t { NO_CARD = 1 };

// name is what the log shows, so an operation that uses this helper has to pass its own name.
int32_t no_card(const char* name, int32_t channel) {
    standin_call(name, "%d", channel);
    return NO_CARD;
}

} // namespace

void memcard_init() { standin_call("memcard_init"); }

// Returns a string literal: the pointer stays valid for the whole run and is not the caller's to
// free.
const char* memcard_save_prefix() {
    standin_call("memcard_save_prefix");
    return "";
}

void memcard_make_header(const uint8_t*, const uint8_t*, int32_t frames, const uint8_t*) {
    standin_call("memcard_make_header", "%d", frames);
}

int32_t memcard_exist(int32_t channel) { return no_card("memcard_exist", channel); }
int32_t memcard_accept(int32_t channel) { return no_card("memcard_accept", channel); }
int32_t memcard_read(int32_t channel, uint8_t*, int32_t, int32_t) { return no_card("memcard_read", channel); }
int32_t memcard_write(int32_t channel, const uint8_t*, int32_t, int32_t) { return no_card("memcard_write", channel); }
int32_t memcard_directory(int32_t channel) { return no_card("memcard_directory", channel); }
int32_t memcard_create(int32_t channel) { return no_card("memcard_create", channel); }
int32_t memcard_format(int32_t channel) { return no_card("memcard_format", channel); }
// Leaves no trace in the call log, unlike the other functions here.
int32_t memcard_two() { return 2; }

// Answers 0 even when check is the 0 that memcard_checksum gives, so a sum taken with one does not
// pass the other.
int32_t memcard_checksum_ok(const uint8_t*, int32_t n, int32_t check) {
    standin_call("memcard_checksum_ok", "%d, %d", n, check);
    return 0;
}

int32_t memcard_checksum(const uint8_t*, int32_t n) {
    standin_call("memcard_checksum", "%d", n);
    return 0;
}
