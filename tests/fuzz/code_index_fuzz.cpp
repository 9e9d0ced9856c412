// The code index as the disc import's code locators build it, over a small image
// (code_image.h): the gp the start-up code sets, the image's functions followed from its entry
// and every call, the registers each writes, and the candidates of the entry's tables to a few
// calls away (tasks' routines too) with where each starts. The seeds are those of
// code_follow_fuzz.cpp.
#include <algorithm>
#include <vector>

#include "code_image.h"
#include "fuzz_support.h"
#include "port/code_index.h"
#include "port/code_tables.h"

namespace {

constexpr uint32_t candidate_depth = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static boot_executable exe;
    if (!code_image_read(data, size, &exe)) return 0;
    exe.gp = code_entry_gp(exe);
    code_index index;
    code_index_build(&index, exe, {exe.pc});
    FUZZ_CHECK(std::is_sorted(index.addresses.begin(), index.addresses.end()));
    for (size_t i = 1; i < index.code.size(); i++) FUZZ_CHECK(index.code[i - 1].second < index.code[i].first);
    std::vector<uint32_t> entries;
    for (const auto& [entry, f] : index.functions) entries.push_back(entry);
    for (uint32_t entry : entries) code_index_written(index, entry);
    std::vector<code_candidate> candidates;
    char failure[192];
    if (!code_index_candidates(index, exe.pc, candidate_depth, true, &candidates, failure, sizeof failure)) return 0;
    for (const code_candidate& k : candidates) {
        code_index_is_code(index, k.ref.table, k.ref.access ? k.ref.access : 4);
        FUZZ_CHECK(code_index_next_address(index, k.ref.table) > k.ref.table || k.ref.table >= exe.address + exe.size);
        code_table_start(k.ref, k.ref.stride, 2);
    }
    return 0;
}
