// The self-test's toolkit: the failure line and counters, frames with waiting events, the
// wheel steps, key checks, environment scopes and the fixture files.
#include "launcher/selftest/harness.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "launcher/app.h"
#include "settings/paths.h"
#include "support/launcher_window.h"
#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// What the code run inside writes to standard error.
std::string stderr_of(const std::function<void()>& run) {
    ScratchDir dir;
    // Text already buffered for the real standard error has to leave before the descriptor is
    // swapped, or it would land in the scratch file and be taken for output of the run.
    std::fflush(stderr);
    int saved = dup(2);
    std::FILE* file = std::fopen((dir / "err").c_str(), "w");
    // The swap is made on descriptor 2 itself, so output that goes round the stdio stream is
    // caught too; the duplicate in saved is the only way back to the original.
    dup2(fileno(file), 2);
    run();
    // This second flush has to come before descriptor 2 is restored, otherwise text still buffered
    // would go to the real standard error and be absent from the returned string.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    return read_file(dir / "err");
}

TEST(SelftestHarness, AFailedCheckPrintsItsLabelVerbatimAndCounts) {
    const SelftestCount before = selftest_count();
    std::string err = stderr_of([] {
        selftest_check(true, "never printed");
        // The percent signs show that a label is printed as plain text: used as a format, %s and
        // %n would read arguments that were never passed.
        selftest_fail("%s%n");
        selftest_check(false, "100% sure: ");
    });
    EXPECT_EQ(err, "self-test: FAILED: %s%n\nself-test: FAILED: 100% sure: \n");
    // Three calls but two checks: both selftest_check calls count, while selftest_fail adds a
    // failure without adding a check. The failures are that one and the false check.
    EXPECT_EQ(selftest_count().checks - before.checks, 2);
    EXPECT_EQ(selftest_count().failures - before.failures, 2);
}

// A label is made into its text after the checked call has run, whatever order the arguments
// were evaluated in, so the reason that call wrote is the one printed; a text computed among the
// arguments, which GCC builds before the call beside it, does not compile.
static_assert(!std::is_convertible_v<std::string, SelftestLabel>);
static_assert(!std::is_constructible_v<SelftestLabel, const char*, std::string>);
// A named string is accepted because it outlives the call, so the label can refer to it and read
// it late.
static_assert(std::is_convertible_v<std::string&, SelftestLabel>);

TEST(SelftestHarness, ALabelReadsTheReasonItsCheckedCallWrote) {
    // This starting text must not appear in the output; it would if a label copied the reason
    // before fails_with replaced it.
    std::string reason = "the reason before";
    const auto fails_with = [&reason](const char* why) {
        reason = why;
        return false;
    };
    std::string err = stderr_of([&] {
        selftest_check(fails_with("its own reason"), {"a label and a reason: ", reason});
        selftest_check(fails_with("a built label"), [&] { return "a function: " + reason; });
        selftest_check(fails_with("a named label"), reason);
        // A label given as a function is called for a failing check only, so this one reports a
        // test failure if it is ever run.
        selftest_check(true, [] {
            ADD_FAILURE() << "a passing check builds no label";
            return std::string();
        });
    });
    EXPECT_EQ(err, "self-test: FAILED: a label and a reason: its own reason\n"
                   "self-test: FAILED: a function: a built label\n"
                   "self-test: FAILED: a named label\n");
}

// Variables are set and read through SDL's own environment, which SDL keeps apart from the C
// library's once it is created; setting them with setenv here might not be seen by SDL_getenv.
TEST(SelftestHarness, AnEnvironmentScopePutsTheVariableBack) {
    SDL_Environment* env = SDL_GetEnvironment();
    struct Case {
        const char* what;
        const char* before;  // null: unset
        const char* inside;
    };
    const Case cases[] = {
        {"set over an unset variable", nullptr, "x"},
        {"unset a set variable", "old", nullptr},
        {"set over a set variable", "old", ""},
    };
    for (const Case& c : cases) {
        if (c.before) SDL_SetEnvironmentVariable(env, "QLM_HARNESS_TEST", c.before, true);
        else SDL_UnsetEnvironmentVariable(env, "QLM_HARNESS_TEST");
        {
            SelftestEnv scope("QLM_HARNESS_TEST", c.inside);
            const char* now = SDL_getenv("QLM_HARNESS_TEST");
            // A null value is compared as "(unset)", so an unset variable and an empty one stay
            // distinct: the third case sets "" inside and must read back "", not "(unset)".
            EXPECT_EQ(now ? std::string(now) : "(unset)", c.inside ? c.inside : "(unset)") << c.what;
        }
        const char* after = SDL_getenv("QLM_HARNESS_TEST");
        EXPECT_EQ(after ? std::string(after) : "(unset)", c.before ? c.before : "(unset)") << c.what;
    }
    SDL_UnsetEnvironmentVariable(env, "QLM_HARNESS_TEST");
}

TEST(SelftestHarness, FixtureFilesAreWrittenAndReadWhole) {
    ScratchDir dir;
    const SelftestCount before = selftest_count();
    std::string err = stderr_of([&] {
        selftest_write_manifest(dir / "a/b", "mod", "{}");
        // The folder "missing" is never made, so this write fails, whereas the manifest above gets
        // its folders created. Each write is one check, which gives two checks and one failure.
        selftest_write_text(dir / "missing/file", "x");
    });
    EXPECT_EQ(read_file(dir / "a/b/mod/mod.json"), "{}") << "the manifest's folders are made";
    // Only the start of the line is compared, since the reason after the path comes from the
    // system.
    EXPECT_EQ(err.rfind("self-test: FAILED: write " + dir / "missing/file" + ": ", 0), 0u) << err;
    EXPECT_EQ(selftest_count().checks - before.checks, 2);
    EXPECT_EQ(selftest_count().failures - before.failures, 1);
    EXPECT_EQ(selftest_read_text(dir / "a/b/mod/mod.json"), "{}");
    EXPECT_EQ(selftest_read_text(dir / "none"), "");
    EXPECT_EQ(path_base(selftest_launcher_exe()), "quilmo-launcher");
}

TEST(SelftestHarness, FindsAModByItsExactId) {
    std::vector<Mod> mods(3);
    mods[0].id = "a";
    mods[1].id = "B";
    mods[2].id = "B";
    // With two mods of the same id the first one wins, and the result points into the vector
    // itself, so it is valid only while the vector is not resized.
    EXPECT_EQ(selftest_find_mod(mods, "B"), &mods[1]);
    EXPECT_EQ(selftest_find_mod(mods, "b"), nullptr);
}

// Gives each test an App on a real window with its settings in a scratch folder. The members are
// destroyed in reverse order, so the App goes before the window and renderer it was given, and the
// folder goes last.
class HarnessWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error;
        AppOptions options;
        options.check_updates = false;
        app = std::make_unique<App>(w.window, w.renderer, SettingsDir{dir.path, SETTINGS_DIR_CONFIG_DIR, ""}, options);
        // Creating the window and the App can queue events of their own; they are dropped so that
        // a test starts from an empty queue.
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    }
    void push_user_events(int count) {
        for (int i = 0; i < count; i++) {
            SDL_Event event = {};
            event.type = SDL_EVENT_USER;
            ASSERT_TRUE(SDL_PushEvent(&event));
        }
    }
    // Peeking with a null buffer only counts the matching events and leaves them in the queue.
    int waiting_user_events() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_USER, SDL_EVENT_USER); }

    ScratchDir dir;
    LauncherWindow w;
    std::unique_ptr<App> app;
};

TEST_F(HarnessWindow, RunFramesHandsEveryEventOverAndRunsThreeFrames) {
    // Ten events against three frames: handing over one event a frame would leave seven waiting.
    push_user_events(10);
    const int frames = ImGui::GetFrameCount();
    selftest_run_frames(*app);
    EXPECT_EQ(ImGui::GetFrameCount() - frames, 3);
    EXPECT_EQ(waiting_user_events(), 0);
}

TEST_F(HarnessWindow, RunUntilRunsNoFrameOnceItsConditionHolds) {
    struct Case {
        const char* what;
        int true_after;  // the condition holds from this call on
        int limit;
        int frames;
    };
    const Case cases[] = {
        {"already true", 0, 10, 0},
        {"true after two frames", 2, 10, 2},
        {"never true: the limit", 1000, 4, 4},
    };
    for (const Case& c : cases) {
        int calls = 0;
        const int frames = ImGui::GetFrameCount();
        // The condition is asked before each frame. With true_after 2, calls 0 and 1 answer false
        // and run a frame each, and call 2 answers true, so two frames run; with 1000 the limit of
        // 4 ends the loop first.
        selftest_run_until(*app, [&] { return calls++ >= c.true_after; }, c.limit);
        EXPECT_EQ(ImGui::GetFrameCount() - frames, c.frames) << c.what;
    }
}

TEST_F(HarnessWindow, ScrollSendsWheelStepsOfAtMostTen) {
    struct Case {
        float amount;
        std::vector<float> steps;
    };
    // A positive amount turns the wheel by negative steps. 25 gives 10, 10 and 5; 100 stops after
    // four steps, so one call scrolls 40 at most; 0 sends no step, yet the mouse is still moved
    // once.
    const Case cases[] = {{25, {-10, -10, -5}}, {100, {-10, -10, -10, -10}}, {0, {}}};
    for (const Case& c : cases) {
        std::vector<float> steps;
        int motions = 0;
        auto watch = [&](const SDL_Event& e) {
            if (e.type == SDL_EVENT_MOUSE_WHEEL) steps.push_back(e.wheel.y);
            if (e.type == SDL_EVENT_MOUSE_MOTION) motions++;
        };
        using Watch = decltype(watch);
        // SDL takes a plain function pointer, so this lambda captures nothing and reaches the
        // counting closure through the data pointer.
        SDL_EventFilter filter = [](void* data, SDL_Event* e) {
            (*static_cast<Watch*>(data))(*e);
            return true;
        };
        SDL_AddEventWatch(filter, &watch);
        selftest_scroll(w.window, *app, c.amount);
        // The watch points at locals of this loop pass and has to be removed before they go out of
        // scope.
        SDL_RemoveEventWatch(filter, &watch);
        EXPECT_EQ(steps, c.steps) << c.amount;
        EXPECT_EQ(motions, 1) << c.amount;
    }
}

TEST_F(HarnessWindow, APressedKeyIsTwoPassedChecks) {
    const SelftestCount before = selftest_count();
    const int32_t page = app->page;
    selftest_press_key(*app, SDL_SCANCODE_PAGEDOWN, SDL_KMOD_LCTRL);
    EXPECT_EQ(selftest_count().checks - before.checks, 2);
    EXPECT_EQ(selftest_count().failures, before.failures);
    // The modulo covers a start on the last page, where the next page is the first.
    EXPECT_EQ(app->page, (page + 1) % PAGE_COUNT);
}

}}  // namespace
