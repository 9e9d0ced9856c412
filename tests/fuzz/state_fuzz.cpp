// Save-state files: the header check that any file meets before a load, and the framing of
// the blocks that follow (length byte, tag, size, payload), where a fault is a refusal with
// its "state" message, never a read outside the file.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "runtime/core/state_file.h"
#include "runtime/core/state_stream.h"

namespace {

// The first blocks a state of this build holds, in their order.
struct expected_block {
    const char* tag;
    size_t size;
};
const expected_block blocks[] = {
    {"header", sizeof(state_header)}, {"port_frames", 8}, {"audio_vsync", 8}, {"count", 8}, {"checkpoint_name", 0},
    {"port_sampled", 4},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_allow_refusals();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_file("fuzz.state", data, size);
    char error[4400] = "";
    if (!state_read_file(path.c_str(), error, sizeof error)) FUZZ_CHECK(strncmp(error, path.c_str(), path.size()) == 0);

    static uint8_t payload[sizeof(state_header)];
    state_stream s = fuzz_loading_stream(data, size);
    fuzz_refusable([&] {
        for (const expected_block& b : blocks) {
            state_block(&s, b.tag, payload, b.size);
            FUZZ_CHECK(s.cursor <= s.length);
        }
    });
    return 0;
}
