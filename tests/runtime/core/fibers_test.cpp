// Fibers and the context switch: nested calls and callee-saved registers across switches,
// the floating-point control state per fiber, signals arriving mid-switch, several
// suspended fibers, exit, destroy, preemption, and the fatal misuses with their texts.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cfenv>
#include <csetjmp>
#include <csignal>
#include <string>
#include <vector>

#include "runtime/core/fibers.h"
#include "runtime/core/tick.h"

namespace { namespace QLM_UNIT {

// Drives fibers by hand from the main fiber and checks what survives each switch: registers and
// stack values, the rounding mode, and results computed while a timer signal interrupts. The task
// functions mostly loop for ever and switch back to the main fiber, since an entry that returns is
// fatal. Results come back through the globals and statics here, which the test reads once the
// fiber has switched away. Misuses end the process, so each of them runs in a child.
std::vector<std::string> trace;

class Fibers : public testing::Test {
protected:
    // Without the reset, fibers left suspended by an earlier test would keep their slots, and the
    // ids expected below, which start at 1, would be wrong.
    void SetUp() override {
        port_fiber_reset();
        trace.clear();
    }
};

// Many values live across each switch, so the compiler keeps them in callee-saved
// registers; a switch that lost one would change the result. Unsigned: it wraps.
uint64_t nested(int depth, uint64_t seed, port_fiber* back) {
    uint64_t a = seed * 7 + 1, b = seed ^ 0x5555, c = seed + depth, d = a * b, e = c - a, f = d ^ e;
    if (depth == 0) {
        // The switch happens at the deepest call, so every outer frame is suspended with its six
        // values still needed for its sum.
        port_fiber_switch(back);
        return a + b + c + d + e + f;
    }
    uint64_t below = nested(depth - 1, f, back);
    return a + b * 3 + c * 5 + d * 7 + e * 11 + f * 13 + below;
}

// The same arithmetic without the switch. It must stay in step with nested, or each comparison of
// the two would fail.
uint64_t nested_reference(int depth, uint64_t seed) {
    uint64_t a = seed * 7 + 1, b = seed ^ 0x5555, c = seed + depth, d = a * b, e = c - a, f = d ^ e;
    if (depth == 0) return a + b + c + d + e + f;
    return a + b * 3 + c * 5 + d * 7 + e * 11 + f * 13 + nested_reference(depth - 1, f);
}

// Indexed by the number passed to the task, 1 or 2; entry 0 is unused.
uint64_t fiber_results[3];

void nested_task(void* user) {
    // The user pointer carries a small number, not an address, and must not be dereferenced.
    auto slot = (intptr_t)user;
    for (int round = 0;; round++) fiber_results[slot] = nested(12, slot * 1000 + round, port_fiber_main());
}

TEST_F(Fibers, NestedCallsKeepTheirValuesAcrossSwitches) {
    port_fiber* a = port_fiber_create(nested_task, (void*)1);
    port_fiber* b = port_fiber_create(nested_task, (void*)2);
    EXPECT_EQ(port_fiber_id(a), 1);
    EXPECT_EQ(port_fiber_id(b), 2);
    // Two suspended fibers, each 13 calls deep, resumed in turn.
    for (int round = 0; round < 50; round++) {
        int64_t here = round * 31 + 7; // lives in this frame across the switches
        port_fiber_switch(a);
        port_fiber_switch(b);
        EXPECT_EQ(here, round * 31 + 7);
        // The first switch only reaches the deepest call and gives no result. Each later one
        // finishes the round before: in round 1, slot 1 holds the result for seed 1000, and in
        // round 2 the one for 1001.
        if (round > 0) {
            EXPECT_EQ(fiber_results[1], nested_reference(12, 1000 + round - 1));
            EXPECT_EQ(fiber_results[2], nested_reference(12, 2000 + round - 1));
        }
    }
    EXPECT_EQ(port_fiber_self(), port_fiber_main());
    EXPECT_FALSE(port_fiber_on_task());
}

int fiber_rounding;

// The mode is set once, before the loop. From the second pass on, the value read shows what the
// switch restored, after the main fiber ran with its own mode.
void rounding_task(void*) {
    fesetround(FE_TOWARDZERO);
    for (;;) {
        fiber_rounding = fegetround();
        port_fiber_switch(port_fiber_main());
    }
}

TEST_F(Fibers, EachFiberKeepsItsOwnFloatingPointControl) {
    fesetround(FE_TONEAREST);
    port_fiber* f = port_fiber_create(rounding_task, nullptr);
    for (int i = 0; i < 3; i++) {
        port_fiber_switch(f);
        EXPECT_EQ(fiber_rounding, FE_TOWARDZERO);
        EXPECT_EQ(fegetround(), FE_TONEAREST);
    }
}

// The handler writes this while the test loop reads it, so it must be volatile and of a type that
// a signal handler may access.
volatile sig_atomic_t alarms;

void on_alarm(int) {
    // Runs on whatever stack the switch left: a fiber's or the test's.
    volatile double x = 1.5;
    // The volatile variable keeps the compiler from dropping the loop, so the handler really uses
    // floating-point registers while it interrupts a switch.
    for (int i = 0; i < 50; i++) x = x * 1.0001 + 0.25;
    alarms = alarms + 1;
}

int64_t ping_count[3];
int64_t ping_wrong[3];

// Each round's result, worked out again without switches: a context that a signal disturbed
// mid-switch would give another value.
void ping_task(void* user) {
    auto slot = (intptr_t)user;
    uint64_t local = 0;
    for (;;) {
        // Worked out before the call below, which overwrites local. Each result seeds the next
        // round, so a wrong value also changes the later inputs.
        const uint64_t expected = nested_reference(3, local) & 0xFFFFFF;
        local = nested(3, local, port_fiber_main()) & 0xFFFFFF;
        ping_wrong[slot] += local != expected;
        ping_count[slot]++;
    }
}

TEST_F(Fibers, SignalsDuringSwitchesLeaveEveryContextIntact) {
    struct sigaction sa = {};
    sa.sa_handler = on_alarm;
    sa.sa_flags = SA_RESTART;
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
    // The first expiry and the interval are both 200 microseconds, so signals keep landing at
    // changing points of the switches.
    itimerval every = {{0, 200}, {0, 200}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
    alarms = 0;
    port_fiber* a = port_fiber_create(ping_task, (void*)1);
    port_fiber* b = port_fiber_create(ping_task, (void*)2);
    ping_count[1] = ping_count[2] = 0;
    ping_wrong[1] = ping_wrong[2] = 0;
    const int64_t rounds = 200000;
    int64_t switches = 0, check = 0;
    // Both conditions must be met: at least 200000 switches, and more if fewer than 10 alarms have
    // arrived by then.
    for (; switches < rounds || alarms < 10; switches++) {
        port_fiber_switch(switches % 2 ? a : b);
        // This sum lives in the test's own frame. After 4 switches it would be 0 + 1 + 2 + 3 = 6,
        // which equals 4 * 3 / 2 as checked at the end.
        check += switches;
    }
    itimerval off = {};
    // The timer stops before the old handler returns; otherwise a late SIGALRM could meet the
    // default action, which ends the process.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_GE(alarms, 10);
    // The first switch into each fiber starts it; every later one completes one round.
    EXPECT_EQ(ping_count[1] + ping_count[2], switches - 2);
    EXPECT_EQ(ping_wrong[1] + ping_wrong[2], 0);
    EXPECT_EQ(check, switches * (switches - 1) / 2) << "the test's own registers across the switches";
}

void exiting_task(void*) {
    trace.push_back("runs");
    port_fiber_exit(port_fiber_main());
}

TEST_F(Fibers, AnExitedFiberFreesItsSlotAndTracesItsEnd) {
    port_trace = 1;
    testing::internal::CaptureStderr();
    port_fiber* f = port_fiber_create(exiting_task, nullptr);
    uint64_t before = port_fiber_switches();
    port_fiber_switch(f);
    std::string err = testing::internal::GetCapturedStderr();
    port_trace = 0;
    EXPECT_EQ(trace, std::vector<std::string>{"runs"});
    // The record may still be read after the exit, because the slot stays in the fiber table and
    // only its alive mark is cleared.
    EXPECT_EQ(f->alive, 0u);
    // One switch goes into the fiber, and the exit counts as the second one back.
    EXPECT_EQ(port_fiber_switches(), before + 2);
    // The entry's address changes from run to run, so only the text before its digits is compared.
    EXPECT_NE(err.find("port: fiber: create 1 (entry 0x"), std::string::npos) << err;
    for (const char* line : {"port: fiber: switch 0 -> 1\n", "port: fiber: exit 1\n", "port: fiber: switch 1 -> 0 (the first ends)\n"})
        EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(port_fiber_create(exiting_task, nullptr), f); // the slot is free again
}

void yielding_task(void* user) {
    for (;;) {
        trace.push_back((const char*)user);
        port_fiber_switch(port_fiber_main());
    }
}

// A preemption is a stored request that port_fiber_run_pending carries out once. Of the requests
// made here only the one for a runs, so the trace holds a single "a" until the direct switch at
// the end.
TEST_F(Fibers, PreemptionRunsAtTheEndOfTheTickAndOnlyForLiveTargets) {
    port_fiber* a = port_fiber_create(yielding_task, (void*)"a");
    port_fiber* b = port_fiber_create(yielding_task, (void*)"b");
    port_fiber_preempt(a);
    EXPECT_TRUE(trace.empty()); // nothing happens before the tick's end
    port_fiber_run_pending();
    port_fiber_run_pending(); // the request was used up
    port_fiber_preempt(port_fiber_main());
    port_fiber_run_pending(); // to the running fiber: nothing
    // This request is made while b is alive, so destroying b has to withdraw it; otherwise the run
    // below would switch to a dead fiber.
    port_fiber_preempt(b);
    port_fiber_destroy(b); // a destroyed target is no longer pending
    port_fiber_run_pending();
    EXPECT_EQ(trace, std::vector<std::string>{"a"});
    EXPECT_EQ(b->alive, 0u);
    port_fiber_destroy(port_fiber_main()); // ignored
    port_fiber_destroy(b);                 // already dead: ignored
    port_fiber_switch(a);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "a"}));
}

TEST_F(Fibers, TheStackOfTheRunningFiber) {
    uint8_t* start = nullptr;
    size_t size = 0;
    // The main fiber runs on the process's own stack, so there is no fiber stack to report and the
    // result is 0.
    EXPECT_EQ(port_fiber_stack(&start, &size), 0);
    // Static, because a lambda used as a plain function pointer cannot capture locals.
    static uint8_t* seen_start;
    static size_t seen_size;
    static int seen_on_task;
    port_fiber* f = port_fiber_create(
        [](void*) {
            for (;;) {
                seen_on_task = port_fiber_on_task();
                port_fiber_stack(&seen_start, &seen_size);
                port_fiber_switch(port_fiber_main());
            }
        },
        nullptr);
    port_fiber_switch(f);
    EXPECT_EQ(seen_on_task, 1);
    EXPECT_EQ(seen_start, f->stack);
    EXPECT_EQ(seen_size, (size_t)PORT_FIBER_STACK_SIZE);
}

jmp_buf back_to_test;

TEST_F(Fibers, LeavingAFiberMakesTheMainFiberRunWithoutASwitch) {
    EXPECT_EQ(port_fiber_leave(), 0);
    port_fiber* f = port_fiber_create(
        [](void*) {
            // Leaving comes before the jump: longjmp moves only the stack and registers, and
            // without this call the fiber would still count as the running one.
            int left = port_fiber_leave();
            longjmp(back_to_test, 10 + left); // as a reset or a state load does
        },
        nullptr);
    // The direct call gives 0 and starts the fiber. The jump returns here a second time with 10 +
    // 1 = 11, where 1 says that a fiber was left; on the main fiber the same call gave 0.
    int jumped = setjmp(back_to_test);
    if (jumped == 0) port_fiber_switch(f);
    EXPECT_EQ(jumped, 11);
    EXPECT_EQ(port_fiber_self(), port_fiber_main());
}

struct misuse_case {
    const char* shows;
    void (*run)();
    const char* message;
};

// Messages are regular expressions matched against the child's stderr. Where a text names fiber 1,
// it relies on the reset in the child, which makes the first fiber created there number 1.
TEST(FibersDeathTest, MisusesAreFatalWithTheirText) {
    // A zeroed record of the right type that is not in the fiber table, so a switch to it must be
    // refused by its place.
    static port_fiber bogus;
    const misuse_case cases[] = {
        {"a 65th fiber",
         [] {
             for (int i = 0; i < 65; i++) port_fiber_create(yielding_task, nullptr);
         },
         "fiber: more than 64 fibers alive \\(PORT_FIBER_MAX\\)"},
        {"an entry that returns",
         [] { port_fiber_switch(port_fiber_create([](void*) {}, nullptr)); },
         "fiber 1: its entry returned \\(a task ends with port_fiber_exit\\)"},
        {"a switch to a record outside the table", [] { port_fiber_switch(&bogus); },
         "fiber: switch to a fiber that does not exist"},
        {"a switch to a dead fiber",
         [] {
             port_fiber* f = port_fiber_create(yielding_task, nullptr);
             port_fiber_destroy(f);
             port_fiber_switch(f);
         },
         "fiber: switch to a fiber that does not exist"},
        {"a preemption to a dead fiber",
         [] {
             port_fiber* f = port_fiber_create(yielding_task, nullptr);
             port_fiber_destroy(f);
             port_fiber_preempt(f);
         },
         "fiber: preempt to a fiber that does not exist"},
        {"the main fiber exiting", [] { port_fiber_exit(port_fiber_create(yielding_task, nullptr)); },
         "fiber: the main fiber cannot exit \\(game_main returns instead\\)"},
        {"an exit into itself",
         [] {
             // The fiber has to be running to name itself, so the misuse happens inside its entry
             // after a switch to it.
             port_fiber_switch(port_fiber_create([](void*) { port_fiber_exit(port_fiber_self()); }, nullptr));
         },
         "fiber: exit into the exiting fiber 1"},
        {"a fiber destroying itself",
         [] {
             port_fiber_switch(port_fiber_create([](void*) { port_fiber_destroy(port_fiber_self()); }, nullptr));
         },
         "fiber: destroy of the running fiber 1 \\(port_fiber_exit ends it\\)"},
    };
    for (const misuse_case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EXIT(
            {
                port_fiber_reset();
                c.run();
            },
            testing::ExitedWithCode(1), c.message);
    }
}

}} // namespace
