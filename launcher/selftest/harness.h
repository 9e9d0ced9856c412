// The self-test's toolkit: the two counters and the failure line, frames of a launcher App
// with the events that are waiting, synthetic keys, wheel steps and a virtual gamepad,
// scoped changes of SDL's environment, fixture files, and the launcher's own path. Not the
// groups of checks (each has its own file) nor the fixtures' texts (fixtures.h).
#pragma once
#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "settings/mod.h"

namespace kestrune {

class App;

// Every check of a run counts into these; they only grow while a run lasts.
struct SelftestCount {
    int32_t checks = 0;
    int32_t failures = 0;
};
SelftestCount& selftest_count();

// A check's label, made into its text only when the check fails, so after the checked
// operation has run whatever order the arguments were evaluated in: a reason that operation
// wrote is the one printed (GCC builds a label argument before the call beside it). It is a
// text as it stands, a named text, a text followed by a named reason ({"the save: ", error}),
// or a function that builds it; a text computed among the arguments does not compile.
class SelftestLabel {
  public:
    SelftestLabel(const char* text) : build_([text] { return std::string(text); }) {}
    SelftestLabel(const std::string& text) : build_([&text] { return text; }) {}
    SelftestLabel(const std::string&&) = delete;
    SelftestLabel(const char* text, const std::string& reason)
        : build_([text, &reason] { return text + reason; }) {}
    SelftestLabel(const char* text, const std::string&&) = delete;
    template <class Build>
        requires std::is_invocable_r_v<std::string, Build&>
    SelftestLabel(Build build) : build_(std::move(build)) {}

    std::string text() const { return build_(); }

  private:
    std::function<std::string()> build_;
};

// Counts one failure and prints "self-test: FAILED: <label>"; the caller counts the check.
void selftest_fail(const char* label);
// Counts one check; a false ok fails it with the label. Returns ok.
bool selftest_check(bool ok, const SelftestLabel& label);
// Whether the text holds the part anywhere.
bool selftest_contains(const std::string& text, const std::string& part);

// Events waiting in SDL's queue go to the App, then one frame runs.
void selftest_pump_frame(App& app);
void selftest_two_frames(App& app);
// Three frames, every event that waits before each handed to the App first.
void selftest_run_frames(App& app);
// Frames 5 ms apart until done() holds, at most limit of them; none when it already holds.
void selftest_run_until(App& app, const std::function<bool()>& done, int limit);

// Frames until the App's update check no longer runs (at most 4000 of them, 5 ms apart), then
// three.
void selftest_wait_update_check(App& app);
// The Play page shown, then selftest_wait_update_check.
void selftest_wait_update_check_on_play(App& app);

// One pushed key event for the window: a counted check, failed with SDL's reason.
void selftest_key_down(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod);
void selftest_key_up(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod);
// A key pressed and let go as a user does it: down, a frame, up, two frames.
void selftest_press_key(App& app, SDL_Scancode scancode, SDL_Keymod mod);
// The pointer moved right of the window's centre, then the page scrolled down by amount
// lines in wheel steps of at most 10, at most four of them.
void selftest_scroll(SDL_Window* window, App& app, float amount);

// The self-test's virtual gamepad, attached and opened for one scope: a counted check says
// whether it opened; a pad that opened is closed and detached when the scope ends.
class SelftestGamepad {
  public:
    SelftestGamepad();
    ~SelftestGamepad();
    SelftestGamepad(const SelftestGamepad&) = delete;
    SelftestGamepad& operator=(const SelftestGamepad&) = delete;

    bool opened() const { return joystick_ != nullptr; }
    // The button down, two frames, up, two frames (SDL_GamepadButton numbers).
    void press(App& app, int button);

  private:
    SDL_JoystickID id_ = 0;
    SDL_Joystick* joystick_ = nullptr;
};

// A variable of SDL's environment (what SDL_getenv reads and child processes inherit) set or
// unset for one scope and put back as it was when the scope ends. Groups change variables
// only through it, so none leaks into the next group.
class SelftestEnv {
  public:
    // A null value unsets the variable.
    SelftestEnv(const char* name, const char* value);
    SelftestEnv(const char* name, const std::string& value) : SelftestEnv(name, value.c_str()) {}
    ~SelftestEnv();
    SelftestEnv(const SelftestEnv&) = delete;
    SelftestEnv& operator=(const SelftestEnv&) = delete;

    void set(const char* value);
    void set(const std::string& value) { set(value.c_str()); }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// "quilmo-launcher" in the running program's folder; whether it exists is not looked at.
std::string selftest_launcher_exe();

// The whole file replaced in one write: a counted check, failed with SDL's reason.
void selftest_write_text(const std::string& path, const std::string& content);
// folder/id/mod.json, the folder made first: a mod's folder is named by its id.
void selftest_write_manifest(const std::string& folder, const std::string& id, const std::string& content);
// The file's text; empty when it cannot be read (a check comparing it then fails).
std::string selftest_read_text(const std::string& path);
// The first mod of the list with exactly this id.
const Mod* selftest_find_mod(const std::vector<Mod>& mods, const std::string& id);

}  // namespace kestrune
