// The library side of the vsync and the "psyq: " trace switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/vsync.h"

namespace { namespace QLM_UNIT {

TEST(PsyqTrace, EnvironmentDecidesTheSwitch) {
    // Only unset, empty and exactly "0" mean off; the text is not read as a number, so "00" and
    // "0x" switch tracing on.
    struct row {
        const char* value; // nullptr: unset
        int on;
    } rows[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"00", 1}, {"01", 1}, {"1", 1}, {"yes", 1}, {"0x", 1}};
    for (const auto& r : rows) {
        if (r.value)
            setenv("QLM_PORT_TRACE", r.value, 1);
        else
            unsetenv("QLM_PORT_TRACE");
        // -1 marks the switch as undecided; otherwise psyq_tracing() would keep the answer of the
        // row before.
        psyq_trace_switch = -1;
        EXPECT_EQ(psyq_trace_from_env(), r.on) << (r.value ? r.value : "(unset)");
        EXPECT_EQ(psyq_tracing(), r.on == 1) << "decided once";
    }
    unsetenv("QLM_PORT_TRACE");
    psyq_set_trace(0, nullptr);
}

// Returns what the calls trace, up to 4096 bytes. Tracing is switched off before the file is read
// and closed, so the library is not left writing to a closed file.
std::string traced(void (*calls)()) {
    FILE* out = tmpfile();
    psyq_set_trace(1, out);
    calls();
    psyq_set_trace(0, nullptr);
    std::string text(4096, 0);
    rewind(out);
    text.resize(fread(text.data(), 1, text.size(), out));
    fclose(out);
    return text;
}

TEST(PsyqTrace, ResetTracesBeforeResettingTheLibraries) {
    // The sound library's own reset line follows the one of the whole reset.
    EXPECT_EQ(traced([] { psyq_reset(); }), "psyq: reset\npsyq: reset()\n");
}

TEST(Vsync, CountsDecideHowManyStepsRun) {
    // A count of 1 or below zero runs no step and returns 0; 0 runs one step, and 2 or more runs
    // that many.
    struct row {
        int32_t count;
        int32_t steps;
        bool returns_count;
    } rows[] = {{1, 0, false}, {-1, 0, false}, {0, 1, true}, {3, 3, true}, {2, 2, true}};
    for (const auto& r : rows) {
        // Starting from zero makes the running count equal this call's steps.
        vsync_reset();
        int32_t result = VSync(r.count);
        EXPECT_EQ(psyq_vsync_count, r.steps) << "VSync(" << r.count << ")";
        EXPECT_EQ(result, r.returns_count ? r.steps : 0) << "VSync(" << r.count << ")";
    }
}

// At namespace scope because the callback is a plain function pointer, whose lambda cannot capture
// a local.
int callback_calls;

TEST(Vsync, CallbackRunsOncePerStepAndModeIsKept) {
    vsync_reset();
    callback_calls = 0;
    VSyncCallback([] { callback_calls++; });
    VSync(4);
    EXPECT_EQ(callback_calls, 4);
    // SetVideoMode returns the mode it replaces: first 1, then the 0 set here.
    EXPECT_EQ(SetVideoMode(0), 1) << "mode 1 at power-on";
    EXPECT_EQ(SetVideoMode(1), 0);
    std::string trace = traced([] { VSync(1); SetVideoMode(0); ResetCallback(); });
    EXPECT_EQ(trace, "psyq: VSync 1\npsyq: SetVideoMode 0\npsyq: ResetCallback\n");
    // The traced calls left mode 0, so reading 1 below shows that the reset restores it.
    vsync_reset();
    EXPECT_EQ(psyq_vsync_handler, nullptr);
    EXPECT_EQ(psyq_video_mode, 1);
}

}} // namespace
