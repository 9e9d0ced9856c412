// Debug-channel requests as the channel reads one line: the JSON, the id, integer, flag and
// path members with their bounds, hex data, and every op that neither ends the run, writes
// files nor touches native memory. Texts for replies come out clean whatever they held.
#include <strings.h>

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "runtime/core/json.h"
#include "runtime/debug/debug_ops.h"
#include "runtime/debug/debug_request.h"

namespace {

// The ops a fuzzer must not run: they end the run, jump back to the reset point, write files,
// or read and write the process's own memory.
const char* const not_dispatched[] = {"quit", "reset", "load_state", "save_state", "screenshot", "peek", "poke"};

bool dispatched_op(const json_node* request) {
    const json_node* op = port_json_get(request, "op");
    if (!op || op->kind != JSON_STRING) return true; // refused by the dispatcher itself
    for (const char* name : not_dispatched)
        if (strcmp(op->string, name) == 0) return false;
    return true;
}

void read_members(const json_node* request) {
    char error[DEBUG_ERROR_SIZE];
    int64_t value;
    for (const char* name : {"address", "length", "frames", "port", "buttons", "fps", "value"}) {
        if (debug_member_required(request, name, -(1ll << 53), 1ll << 53, &value, error))
            FUZZ_CHECK(value >= -(1ll << 53) && value <= 1ll << 53);
        else
            FUZZ_CHECK(strlen(error) > 0);
        if (debug_member_optional(request, name, 0, 0xFFFF, 7, &value, error)) FUZZ_CHECK(value >= 0 && value <= 0xFFFF);
    }
    debug_member_flag(request, "sync");
    const char* path = nullptr;
    if (debug_member_path(request, 4095, &path, error))
        FUZZ_CHECK(path && *path && strlen(path) <= 4095 && !strpbrk(path, "\"\\\r\n\t"));
    const json_node* data = port_json_get(request, "data");
    static uint8_t bytes[4096];
    static char hex[2 * sizeof bytes + 1];
    size_t count = 0;
    if (data && data->kind == JSON_STRING && debug_hex_decode(data->string, bytes, sizeof bytes, &count)) {
        FUZZ_CHECK(count >= 1 && count <= sizeof bytes && strlen(data->string) == 2 * count);
        debug_hex_encode(bytes, count, hex);
        FUZZ_CHECK(strcasecmp(hex, data->string) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    debug_sanitize_text(text.data());
    for (const char* c = text.c_str(); *c; c++) FUZZ_CHECK((unsigned char)*c >= 0x20 && *c != '"' && *c != '\\');

    if (size && data[size - 1] == '\r') size--;
    char error[8];
    json_node* request = port_json_parse((const char*)data, size, error, sizeof error);
    if (!request) return 0;
    debug_request_id(request);
    read_members(request);
    if (dispatched_op(request)) debug_ops_handle(request);
    debug_ops_forget();
    port_json_free(request);
    return 0;
}
