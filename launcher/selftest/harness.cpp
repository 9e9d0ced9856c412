// The self-test's toolkit: counting, frames, synthetic input, environment scopes and files.
#include "launcher/selftest/harness.h"

#include <cstdio>

#include "launcher/app.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Drives an App one frame at a time without a user. Synthetic input goes into SDL's queue or a
// virtual joystick, and the App learns of it only when a frame helper empties the queue and then
// calls frame(), so input must be followed by frames. Checks made by the helpers themselves, such
// as a failed push or file write, count into the same process-wide counters as a group's own. The
// environment and gamepad classes change outside state when built and undo it when destroyed, so
// their scope has to enclose the code that relies on them.
void drain_events(App& app) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) app.handle_event(event);
}

void push_key(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod, bool down) {
    // Zeroed first, so fields not set below, such as the repeat flag, stay 0 and the event reads
    // as a first press.
    SDL_Event event = {};
    event.key.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.scancode = scancode;
    // The keycode is looked up without modifiers: Shift with the A key gives the code of plain a,
    // and the Shift shows only in mod.
    event.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
    event.key.mod = mod;
    event.key.down = down;
    bool pushed = SDL_PushEvent(&event);
    selftest_check(pushed, [] { return std::string("SDL_PushEvent: ") + SDL_GetError(); });
}

}  // namespace

SelftestCount& selftest_count() {
    // A function-local static is built on the first call and is one object for all callers,
    // whichever source file they are in.
    static SelftestCount count;
    return count;
}

void selftest_fail(const char* label) {
    selftest_count().failures++;
    std::fprintf(stderr, "self-test: FAILED: %s\n", label);
}

bool selftest_check(bool ok, const SelftestLabel& label) {
    selftest_count().checks++;
    // The label's text is built here, while the caller's full expression still lasts, so the
    // strings the label refers to are still alive.
    if (!ok) selftest_fail(label.text().c_str());
    return ok;
}

void selftest_pump_frame(App& app) {
    drain_events(app);
    app.frame(nullptr);
}

void selftest_two_frames(App& app) {
    selftest_pump_frame(app);
    selftest_pump_frame(app);
}

void selftest_run_frames(App& app) {
    // Only a pass that finds the queue empty runs a frame and counts, so events pushed during one
    // frame reach the App before the next.
    for (int frames = 0; frames < 3;) {
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            app.handle_event(event);
        } else {
            app.frame(nullptr);
            frames++;
        }
    }
}

void selftest_run_until(App& app, const std::function<bool()>& done, int limit) {
    // done() is asked before each pass, and nothing tells the caller whether it held or the limit
    // ran out; the caller has to check the outcome itself.
    for (int pass = 0; pass < limit && !done(); pass++) {
        selftest_pump_frame(app);
        SDL_Delay(5);
    }
}

void selftest_wait_update_check(App& app) {
    selftest_run_until(app, [&app] { return app.update.check.state != CheckState::checking; }, 4000);
    selftest_run_frames(app);
}

void selftest_wait_update_check_on_play(App& app) {
    app.page = PAGE_PLAY;
    selftest_wait_update_check(app);
}

void selftest_key_down(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod) {
    push_key(window, scancode, mod, true);
}

void selftest_key_up(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod) {
    push_key(window, scancode, mod, false);
}

void selftest_press_key(App& app, SDL_Scancode scancode, SDL_Keymod mod) {
    selftest_key_down(app.window, scancode, mod);
    // The frame between the two events lets the App see the key held; pushed together, both would
    // be drained before the same frame.
    selftest_pump_frame(app);
    selftest_key_up(app.window, scancode, mod);
    selftest_two_frames(app);
}

void selftest_scroll(SDL_Window* window, App& app, float amount) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const float x = 0.6f * static_cast<float>(w), y = 0.5f * static_cast<float>(h);
    SDL_Event motion = {};
    motion.motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    // The pointer's new place is handed over and two frames run before the first wheel event
    // arrives.
    selftest_two_frames(app);
    // An amount of 25 gives steps of 10, 10 and 5; 50 gives four steps of 10 and drops the rest; 0
    // or less only moves the pointer.
    for (int step = 0; step < 4 && amount > 0; step++, amount -= 10) {
        SDL_Event wheel = {};
        wheel.wheel.type = SDL_EVENT_MOUSE_WHEEL;
        wheel.wheel.windowID = SDL_GetWindowID(window);
        wheel.wheel.y = amount > 10 ? -10.0f : -amount;
        wheel.wheel.mouse_x = x;
        wheel.wheel.mouse_y = y;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&wheel);
        selftest_two_frames(app);
    }
}

SelftestGamepad::SelftestGamepad() {
    SDL_VirtualJoystickDesc desc;
    // This clears the whole struct and fills in its version, so it has to come before the fields
    // below.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = "kestrune launcher self-test";
    id_ = SDL_AttachVirtualJoystick(&desc);
    // SDL gives 0 for a failed attach; joystick_ then stays null and opened() is false.
    if (id_ != 0) joystick_ = SDL_OpenJoystick(id_);
    selftest_check(joystick_ != nullptr, [] { return std::string("a virtual gamepad: ") + SDL_GetError(); });
}

SelftestGamepad::~SelftestGamepad() {
    // A pad that was attached but did not open stays attached until SDL ends.
    if (joystick_ == nullptr) return;
    SDL_CloseJoystick(joystick_);
    SDL_DetachVirtualJoystick(id_);
}

void SelftestGamepad::press(App& app, int button) {
    // SDL applies a virtual button's state when it next updates its joysticks, which polling
    // events does, so without frames between down and up the press would be lost.
    SDL_SetJoystickVirtualButton(joystick_, button, true);
    selftest_two_frames(app);
    SDL_SetJoystickVirtualButton(joystick_, button, false);
    selftest_two_frames(app);
}

SelftestEnv::SelftestEnv(const char* name, const char* value) : name_(name) {
    // Copied, because SDL's pointer need not outlive the change that follows. An empty old_ means
    // the variable was unset, which differs from set to an empty text.
    if (const char* old = SDL_getenv(name)) old_ = old;
    set(value);
}

SelftestEnv::~SelftestEnv() { set(old_ ? old_->c_str() : nullptr); }

void SelftestEnv::set(const char* value) {
    if (value != nullptr) SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name_.c_str(), value, true);
    else SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name_.c_str());
}

std::string selftest_launcher_exe() {
    const char* base = SDL_GetBasePath();
    return path_join(base != nullptr ? base : "", "quilmo-launcher");
}

void selftest_write_text(const std::string& path, const std::string& content) {
    bool written = SDL_SaveFile(path.c_str(), content.data(), content.size());
    selftest_check(written, [&path] { return "write " + path + ": " + SDL_GetError(); });
}

void selftest_write_manifest(const std::string& folder, const std::string& id, const std::string& content) {
    const std::string dir = path_join(folder, id);
    // The result is not looked at: if the folder cannot be made, the write below fails its counted
    // check.
    create_directories(dir, nullptr);
    selftest_write_text(path_join(dir, "mod.json"), content);
}

std::string selftest_read_text(const std::string& path) {
    std::string text;
    read_text_file(path, text, nullptr);
    return text;
}

// The pointer leads into the caller's vector, so it holds only while that list is neither changed
// nor destroyed; null when no id matches.
const Mod* selftest_find_mod(const std::vector<Mod>& mods, const std::string& id) {
    for (const Mod& mod : mods)
        if (mod.id == id) return &mod;
    return nullptr;
}

bool selftest_contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace kestrune
