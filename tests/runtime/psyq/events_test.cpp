// BIOS events, root counters, critical sections and the runtime library's rand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/core/log.h"
#include "runtime/psyq/events.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/psyq/rand.h"
#include "runtime/psyq/vsync.h"

namespace { namespace QLM_UNIT {

// Global because event handlers are plain functions; SetUp zeroes it so that calls from one test
// do not show in the next.
int handler_calls;
void count_call() { handler_calls++; }

class Events : public ::testing::Test {
  protected:
    void SetUp() override {
        // With all events closed, the first one a test opens gets slot 0, which is why tests can
        // look at psyq_events[0] directly.
        psyq_events_reset();
        vsync_reset();
        handler_calls = 0;
    }
};

TEST_F(Events, SlotsRunOutAtThirtyThreeAndAClosedSlotIsReused) {
    for (uint32_t slot = 0; slot < 32; slot++)
        EXPECT_EQ(OpenEvent(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE, 0x2000, nullptr), EVENT_HANDLE_BASE + slot);
    // All 32 slots are taken, and the failure value cannot be mistaken for a handle.
    EXPECT_EQ(OpenEvent(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE, 0x2000, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CloseEvent(EVENT_HANDLE_BASE + 5), 1);
    EXPECT_EQ(CloseEvent(EVENT_HANDLE_BASE + 5), 0) << "already free";
    // Slot 5 is the only free one, so an event of another class now gets the same handle value. A
    // handle kept after closing may therefore name a different event.
    EXPECT_EQ(OpenEvent(EVENT_CLASS_HW_CARD, EVENT_SPEC_DONE, 0x2000, nullptr), EVENT_HANDLE_BASE + 5);
}

TEST_F(Events, BadAndFreeHandlesAreRefused) {
    // Keeps slot 0 in use, so that a lookup which merely masked off the extra bits of
    // EVENT_HANDLE_BASE + 32 would find a live event and fail the test.
    OpenEvent(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE, 0x2000, nullptr);
    struct row {
        const char* shows;
        uint32_t handle;
    } rows[] = {{"slot bits beyond 31", EVENT_HANDLE_BASE + 32},
                {"below the base", EVENT_HANDLE_BASE - 1},
                {"a free slot", EVENT_HANDLE_BASE + 1},
                {"zero", 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(EnableEvent(r.handle), 0) << r.shows;
        EXPECT_EQ(DisableEvent(r.handle), 0) << r.shows;
        EXPECT_EQ(CloseEvent(r.handle), 0) << r.shows;
        // Has to return at once, since no event could ever end the wait.
        EXPECT_EQ(WaitEvent(r.handle), 0) << r.shows;
        EXPECT_EQ(psyq_event_test(r.handle), 0) << r.shows;
    }
}

TEST_F(Events, ReadyEventIsTakenByWaitAtOnceAndStaysEnabled) {
    uint32_t h = OpenEvent(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE, 0x2000, nullptr);
    // Delivered before the event is enabled, so it is lost and not kept for later: the state is
    // still only enabled after EnableEvent.
    psyq_event_deliver(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE);
    EXPECT_EQ(psyq_events[0].state, (uint32_t)EVENT_DISABLED) << "a disabled event is not raised";
    EnableEvent(h);
    psyq_event_deliver(EVENT_CLASS_SW_CARD, EVENT_SPEC_ERROR);
    EXPECT_EQ(psyq_events[0].state, (uint32_t)EVENT_ENABLED) << "another spec";
    psyq_event_deliver(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE);
    EXPECT_EQ(psyq_events[0].state, (uint32_t)EVENT_READY);
    // Taking a ready event puts it back to enabled, so one delivery satisfies one wait or test,
    // and the test that follows finds nothing.
    EXPECT_EQ(WaitEvent(h), 1);
    EXPECT_EQ(psyq_vsync_count, 0) << "no vsync was needed";
    EXPECT_EQ(psyq_events[0].state, (uint32_t)EVENT_ENABLED);
    EXPECT_EQ(psyq_event_test(h), 0);
    psyq_event_deliver(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE);
    EXPECT_EQ(psyq_event_test(h), 1);
    EXPECT_EQ(psyq_event_test(h), 0);
    DisableEvent(h);
    // Waiting on a disabled event gives 0 instead of running vsyncs for a delivery that cannot be
    // recorded.
    EXPECT_EQ(WaitEvent(h), 0) << "disabled";
}

TEST_F(Events, HandlerModeCallsOnEachRaiseAndNeverBecomesReady) {
    // In this mode a delivery calls the function on the spot and leaves no ready state behind, so
    // polling such an event gives 0 even after two deliveries.
    uint32_t h = OpenEvent(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE, EVENT_MODE_CALL, count_call);
    EnableEvent(h);
    psyq_event_deliver(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE);
    psyq_event_deliver(EVENT_CLASS_SW_CARD, EVENT_SPEC_DONE);
    EXPECT_EQ(handler_calls, 2);
    EXPECT_EQ(psyq_event_test(h), 0);
}

TEST_F(Events, VsyncCounterCountsAndRaisesItsEventsWhenStartedWithEvents) {
    uint32_t counter = RCNT_BASE + 3;
    uint32_t h = OpenEvent(EVENT_CLASS_RCNT3, EVENT_SPEC_COUNTER, 0x2000, nullptr);
    EnableEvent(h);
    // The counter goes up at this vsync, but the open and enabled event is not raised, because the
    // counter has not been started with RCNT_EVENTS.
    vsync_tick();
    EXPECT_EQ(GetRCnt(counter), 1u) << "counts without being started";
    EXPECT_EQ(psyq_event_test(h), 0);
    EXPECT_EQ(SetRCnt(counter, 1, RCNT_EVENTS), 1);
    EXPECT_EQ(StartRCnt(counter), 1);
    // Nothing is ready yet, so the wait itself runs a vsync. That is the second one after the tick
    // above, and it raises the event.
    EXPECT_EQ(WaitEvent(h), 1);
    EXPECT_EQ(psyq_vsync_count, 2) << "raised at the next vsync";
    EXPECT_EQ(ResetRCnt(counter), 1);
    EXPECT_EQ(GetRCnt(counter), 0u);
    EXPECT_EQ(StopRCnt(counter), 1);
    vsync_tick();
    EXPECT_EQ(psyq_event_test(h), 0) << "stopped";
    // Set directly to get past 16 bits without 65,536 ticks.
    psyq_rcnt[3].count = 0x12345;
    EXPECT_EQ(GetRCnt(counter), 0x2345u) << "the low 16 bits";
}

TEST_F(Events, BadCountersAreRefused) {
    // One past the last counter, a counter number without the base, and one below the base.
    for (uint32_t counter : {RCNT_BASE + 4, (uint32_t)3, (uint32_t)RCNT_BASE - 1}) {
        EXPECT_EQ(SetRCnt(counter, 0, 0), 0);
        EXPECT_EQ(StartRCnt(counter), 0);
        EXPECT_EQ(StopRCnt(counter), 0);
        EXPECT_EQ(ResetRCnt(counter), 0);
        // Zero is a valid count, so failure is all ones, a value that a 16-bit count can never
        // have.
        EXPECT_EQ(GetRCnt(counter), 0xFFFFFFFFu);
    }
    EXPECT_EQ(SetRCnt(RCNT_BASE + 0, 100, 0), 1) << "storing a timer's target is harmless";
}

// The calls end the process, so EXPECT_EXIT runs each in a child process and checks its exit code
// and error output there.
TEST(EventsDeathTest, HardwareTimersEndTheRunAsUnimplemented) {
    struct row {
        const char* shows;
        void (*call)();
        // Matched as a regular expression, hence the escaped parentheses.
        const char* message;
    } rows[] = {
        {"StartRCnt 0", [] { StartRCnt(RCNT_BASE + 0); }, "StartRCnt: root counters 0-2 \\(hardware timers\\)"},
        {"GetRCnt 2", [] { GetRCnt(RCNT_BASE + 2); }, "GetRCnt: root counters 0-2 \\(hardware timers\\)"},
    };
    for (const auto& r : rows)
        EXPECT_EXIT(r.call(), ::testing::ExitedWithCode(PORT_EXIT_UNIMPLEMENTED), r.message) << r.shows;
}

TEST_F(Events, CriticalSectionDepthNeverGoesBelowZero) {
    EXPECT_EQ(EnterCriticalSection(), 1);
    // Only the outermost entry returns 1; a nested one returns 0 but still deepens the section.
    EXPECT_EQ(EnterCriticalSection(), 0);
    ExitCriticalSection();
    ExitCriticalSection();
    // One exit more than there were entries. The depth must stay at 0, or the next entry would not
    // be counted as an outermost one.
    ExitCriticalSection();
    EXPECT_EQ(psyq_crit_depth, 0);
    EXPECT_EQ(EnterCriticalSection(), 1);
}

TEST_F(Events, TraceLinesNameTheCallsAndTheirValues) {
    FILE* out = tmpfile();
    psyq_set_trace(1, out);
    uint32_t h = OpenEvent(EVENT_CLASS_SW_CARD, EVENT_SPEC_NEW_CARD, 0x2000, nullptr);
    EnableEvent(h);
    SetRCnt(RCNT_BASE + 3, 7, 0x1000);
    EnterCriticalSection();
    // Ticks on purpose between entry and exit, to get the line that reports a vsync inside a
    // critical section.
    vsync_tick();
    ExitCriticalSection();
    ChangeClearPad(1);
    psyq::srand(9);
    // Tracing stops before the file is read and closed, so nothing more can be written to it.
    psyq_set_trace(0, nullptr);
    std::string text(4096, 0);
    rewind(out);
    text.resize(fread(text.data(), 1, text.size(), out));
    fclose(out);
    // The whole text is compared, so an extra, missing or reordered line fails as well as a wrong
    // value.
    EXPECT_EQ(text, "psyq: OpenEvent F4000001 spec 2000 mode 2000 func 0 = F1000000\n"
                    "psyq: EnableEvent F1000000\n"
                    "psyq: SetRCnt F2000003 target 7 mode 1000\n"
                    "psyq: EnterCriticalSection (depth 1)\n"
                    "psyq: vsync tick inside a critical section (depth 1)\n"
                    "psyq: ExitCriticalSection (depth 0)\n"
                    "psyq: ChangeClearPad 1\n"
                    "psyq: srand 9\n");
}

TEST(Rand, SeedOneGivesTheConsoleSequence) {
    psyq::srand(1);
    // The new state is 1103515245 + 12345 = 1103527590, and shifted right by 16 that gives 16838.
    EXPECT_EQ(psyq_rand(), 16838);
    // The second state is 2524885223. Its upper half is 38526, and keeping 15 bits leaves 5758.
    EXPECT_EQ(psyq_rand(), 5758);
    // Unsigned arithmetic wraps at 32 bits just as the state does, and the state holds the full
    // value, not the 15 bits returned.
    EXPECT_EQ(rand_state_get(), 1103515245u * (1103515245u * 1u + 12345u) + 12345u);
    psyq_rand_reset();
    EXPECT_EQ(rand_state_get(), 0u);
    EXPECT_EQ(psyq_rand(), 0) << "state 0 gives 12345 >> 16";
}

}} // namespace
