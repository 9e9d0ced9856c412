// The frame log's blocks in a loaded state: the sequences, the checkpoints with their names
// and digests, and the sampling. A state is taken whole or refused with its "state" message,
// and the run record written afterwards is JSON.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/core/json.h"
#include "runtime/core/state_stream.h"
#include "runtime/debug/framelog.h"

namespace {

std::string record_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_allow_refusals();
    record_path = fuzz_scratch_dir() + "/record.json";
    framelog_check(nullptr, record_path.c_str());
    framelog_open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    state_stream s = fuzz_loading_stream(data, size);
    if (!fuzz_refusable([&] { framelog_state(&s); })) return 0;
    // What was taken goes into the run record as it does at exit.
    framelog_write_record(0, "fuzz");
    FILE* f = fopen(record_path.c_str(), "rb");
    FUZZ_CHECK(f);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    fclose(f);
    char err[160];
    json_node* root = port_json_parse(text.data(), text.size(), err, sizeof err);
    FUZZ_CHECK(root);
    port_json_free(root);
    return 0;
}
