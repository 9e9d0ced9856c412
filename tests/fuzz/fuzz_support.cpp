// The fuzz targets' exit wrapper, scratch folder and failed checks.
#include "fuzz_support.h"

#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>

#include "port/crash_report.h"
#include "port/hooks.h"
#include "runtime/core/hooks.h"

jmp_buf* fuzz_exit_back;

// Every target runs the port's code with the hooks set as main sets them (a settings problem
// met while re-reading is the menu's to report, not a fatal error).
static const bool port_hooks_set = (runtime_set_hooks(&port_hooks), true);

extern "C" [[noreturn]] void __real_exit(int status);

// Every exit() of the linked code lands here: inside fuzz_refusable it goes back to the target,
// anywhere else (the fuzzer's own end, an unexpected fatal error) it exits.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (jmp_buf* back = fuzz_exit_back) {
        fuzz_exit_back = nullptr;
        longjmp(*back, 1);
    }
    __real_exit(status);
}

void fuzz_allow_refusals() {
    crash_set_directory(fuzz_scratch_dir().c_str());
    __lsan_disable();
}

state_stream fuzz_loading_stream(const uint8_t* data, size_t size) {
    state_stream s{};
    s.loading = 1;
    s.path = "fuzz.state";
    s.data = const_cast<uint8_t*>(data);
    s.length = size;
    s.capacity = size;
    return s;
}

const std::string& fuzz_scratch_dir() {
    static std::string dir;
    if (dir.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quilmo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            perror("fuzz: mkdtemp");
            abort();
        }
        dir = pattern;
    }
    return dir;
}

std::string fuzz_write_file(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = fuzz_scratch_dir() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) {
        perror(path.c_str());
        abort();
    }
    return path;
}

void fuzz_fail(const char* file, int line, const char* condition) {
    fprintf(stderr, "fuzz: %s:%d: the check failed: %s\n", file, line, condition);
    abort();
}
