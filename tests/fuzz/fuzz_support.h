// What the fuzz targets share: a way back from the one fatal exit, a scratch folder for the
// parsers that read files, and the check that ends a run with a finding.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/state_stream.h"

// The target's way back while work runs; exit() is wrapped at link time (-Wl,--wrap=exit).
extern jmp_buf* fuzz_exit_back;

// Runs work where the program would end with a fatal error or a refusal: such an input returns
// false here instead of ending the fuzzer. Targets that use it call fuzz_allow_refusals first.
template <typename Work> bool fuzz_refusable(Work&& work) {
    jmp_buf back;
    if (setjmp(back) != 0) return false;
    fuzz_exit_back = &back;
    work();
    fuzz_exit_back = nullptr;
    return true;
}

// For LLVMFuzzerInitialize: what a refused input had allocated is lost as it is in the program,
// so no allocation counts as a leak, and the crash reports of fatal errors go to the scratch
// folder.
void fuzz_allow_refusals();

// A save state being loaded whose bytes are the input ("fuzz.state" in messages).
state_stream fuzz_loading_stream(const uint8_t* data, size_t size);

// A folder of this fuzzer's own under $TMPDIR (made once), and a file written into it.
const std::string& fuzz_scratch_dir();
std::string fuzz_write_file(const std::string& name, const uint8_t* data, size_t size);

// A property the code under test must keep: when it does not, the input is a finding.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) fuzz_fail(__FILE__, __LINE__, #condition);                               \
    } while (0)
[[noreturn]] void fuzz_fail(const char* file, int line, const char* condition);
