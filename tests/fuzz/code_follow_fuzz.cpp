// The code follower alone over a small image (code_image.h), as a stage's import follows its
// entries: the gp the start-up code sets, then the entry's code to every return, with the tables
// it addresses and where each starts. The seeds are the compiled test images' functions with the
// tables they read (fuzz-game-seeds); code_index_fuzz.cpp runs the same images through the index.
#include <algorithm>
#include <vector>

#include "code_image.h"
#include "fuzz_support.h"
#include "port/code_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static boot_executable exe;
    if (!code_image_read(data, size, &exe)) return 0;
    exe.gp = code_entry_gp(exe);
    code_follow_result r;
    if (!code_follow(exe, exe.pc, &r)) return 0;
    // Instructions of the image, each once and in order; every call made by one of them.
    const std::vector<uint32_t>& at = r.visited;
    FUZZ_CHECK(std::adjacent_find(at.begin(), at.end(), std::greater_equal<uint32_t>()) == at.end());
    for (uint32_t a : at) FUZZ_CHECK(!(a & 3) && boot_executable_at(exe, a, 4));
    for (const code_call& c : r.calls) FUZZ_CHECK(std::binary_search(at.begin(), at.end(), c.at));
    for (const code_table_ref& t : r.refs) code_table_start(t, t.stride, 2);
    return 0;
}
