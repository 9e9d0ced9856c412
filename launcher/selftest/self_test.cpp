// The self-test's driver: the environment and the self-test folder, the groups in their
// fixed order, the "update-settings" group, the driver's own screens and the count line.
#include "launcher/selftest/self_test.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <memory>

#include "launcher/app.h"
#include "launcher/launcher_main.h"
#include "launcher/remove_tree.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "settings/json_value.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace kestrune {

namespace {

// The groups before the screens: the folder a group works in is the self-test folder joined
// with its label (no label: no folder); they run in this order.
struct CheckGroup {
    // Null means the group needs no folder: run_self_test then passes an empty string. With
    // "files" it passes DIR/launcher-self-test/files. The driver joins the path but does not
    // create that folder, so a group that writes there makes it first, as selftest_update_settings
    // does.
    const char* label;
    void (*run)(const std::string& folder);
};

// The screen groups share the one window; the driver's own screens come first.
struct ScreenGroup {
    // The window and renderer are borrowed: run_screens destroys both after the last group, so a
    // group must hold nothing that uses them once it has returned.
    void (*run)(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);
};

// These three adapters drop the folder argument, so that groups which take none fit the function
// pointer in CheckGroup.
void run_paths(const std::string&) { selftest_paths(); }
void run_settings_json(const std::string&) { selftest_settings_json(); }
void run_versions(const std::string&) { selftest_versions(); }

}  // namespace

// launcher.updates read, written back with what the file held besides, left out when it has
// its defaults, and its bad values warned about. Leaves the last fixture behind.
void selftest_update_settings(const std::string& folder) {
    create_directories(folder, nullptr);
    const std::string path = path_join(folder, "settings.json");
    SettingsFile file;
    // Refers to the member inside file, so each later load() and save() works on the same object
    // the checks look at.
    Settings& settings = file.settings;

    // Both known members differ from the defaults (true and empty), so passing shows they were
    // read. "last_dir" and "future" are there for the write-back check below.
    selftest_write_text(path, R"({"schema":1,"launcher":{"last_dir":"/x","updates":{"check":false,"skipped":"v0.5.0","future":1}}})");
    file.load(folder);
    selftest_check(file.messages.empty() && !settings.launcher.updates.check &&
                       settings.launcher.updates.skipped == "v0.5.0",
                   "launcher.updates is read");

    // Both members go back to their defaults, yet the saved file treats them differently: "check"
    // has to stay, now true, while an empty skipped has to take its member out.
    settings.launcher.updates.check = true;
    settings.launcher.updates.skipped.clear();
    std::string error;
    selftest_check(file.save(&error), {"saving launcher.updates: ", error});
    const JsonValue saved = json_from_text(selftest_read_text(path), nullptr);
    // A missing level makes the pointers below it null, so a wrong file fails the check instead of
    // crashing it. A non-null check also implies a non-null updates, which is why the condition
    // tests check before it dereferences updates.
    const JsonValue* launcher = json_find_const(saved, "launcher");
    const JsonValue* updates = launcher != nullptr ? json_find_const(*launcher, "updates") : nullptr;
    const JsonValue* check = updates != nullptr ? json_find_const(*updates, "check") : nullptr;
    const JsonValue* last_dir = launcher != nullptr ? json_find_const(*launcher, "last_dir") : nullptr;
    selftest_check(check != nullptr && check->type == JSON_BOOLEAN && check->boolean &&
                       json_find_const(*updates, "skipped") == nullptr && json_find_const(*updates, "future") != nullptr &&
                       last_dir != nullptr && last_dir->type == JSON_STRING && last_dir->string == "/x",
                   "launcher.updates is written back (skipped gone, an unknown member and last_dir kept)");

    selftest_write_text(path, R"({"schema":1})");
    file.load(folder);
    // An unrelated value is changed so that the save has something to write while launcher.updates
    // stays at its defaults.
    settings.video.scale = 3;
    bool saved_defaults = file.save(&error);
    // The save's own result counts too: the fixture has no "launcher" either, so a failed save
    // would look the same. The pointer into the temporary document is compared with null before
    // the statement ends and the document is destroyed.
    selftest_check(saved_defaults &&
                       json_find_const(json_from_text(selftest_read_text(path), nullptr), "launcher") == nullptr,
                   "the defaults write no launcher.updates");

    selftest_write_text(path, R"({"schema":1,"launcher":{"updates":{"check":"no","skipped":5}}})");
    file.load(folder);
    selftest_check(file.messages.size() == 2 && settings.launcher.updates.check &&
                       settings.launcher.updates.skipped.empty(),
                   "bad launcher.updates values: a warning each, the defaults");

    // One message after the two of the load before: this also needs load() to start its message
    // list afresh.
    selftest_write_text(path, R"({"schema":1,"launcher":{"updates":3}})");
    file.load(folder);
    selftest_check(file.messages.size() == 1, "launcher.updates not an object: a warning");
}

// Page keys and shoulder buttons step through every page and wrap, closing the window quits,
// and a first run that changed nothing writes nothing and shows no error.
void selftest_driver_screens(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder) {
    const std::string screens = path_join(self_test_folder, "screens");
    const std::string ui = path_join(self_test_folder, "ui");
    AppOptions options;
    options.check_updates = false;  // the self-test never reaches the network
    // The "ui" folder holds no settings.json at this point, because run_self_test cleared the
    // whole tree, so the App sees a first run. It is destroyed when this function returns, while
    // the window still exists.
    auto app = std::make_unique<App>(window, renderer, SettingsDir{ui, SETTINGS_DIR_CONFIG_DIR, ""}, options);
    selftest_check(app->page == PAGE_DISC, "a first run starts on the disc screen");
    selftest_run_frames(*app);

    // The expected page wraps by the modulo: with 5 pages and a start of 3 it runs 3, 4, 0, 1, 2.
    // The key press that ends one turn is checked at the top of the next, and the last press by
    // the wrap-around check after the loop.
    const int32_t start = app->page;
    for (int32_t i = start; i < start + PAGE_COUNT; i++) {
        const int32_t page = i % PAGE_COUNT;
        selftest_check(app->page == page, [&] { return std::string("Ctrl+PageDown reaches ") + page_name(page); });
        selftest_two_frames(*app);
        const std::string picture =
            path_join(screens, std::to_string(app->page) + "-" + page_name(app->page) + ".png");
        app->frame(picture.c_str());
        selftest_check(path_is_file(picture), [&] { return std::string("a picture of ") + page_name(app->page); });
        selftest_press_key(*app, SDL_SCANCODE_PAGEDOWN, SDL_KMOD_LCTRL);
    }
    selftest_check(app->page == start, "Ctrl+PageDown wraps around");
    selftest_press_key(*app, SDL_SCANCODE_PAGEUP, SDL_KMOD_LCTRL);
    // PAGE_COUNT is added before the remainder is taken because C++ keeps the sign: from page 0 of
    // 5, (0 + 5 - 1) % 5 is 4, whereas -1 % 5 would be -1.
    selftest_check(app->page == (start + PAGE_COUNT - 1) % PAGE_COUNT, "Ctrl+PageUp goes back");
    const int32_t before = app->page;
    selftest_press_key(*app, SDL_SCANCODE_PAGEDOWN, SDL_KMOD_NONE);
    selftest_check(app->page == before, "PageDown alone keeps the screen");

    {
        SelftestGamepad pad;
        // Where no virtual gamepad can be opened, its two checks are skipped, not failed, so the
        // total in the count line can differ between machines.
        if (pad.opened()) {
            // A frame is counted only when the event queue is empty, so queued events, such as
            // SDL's notice of a new gamepad, reach the app before the first button press.
            for (int frames = 0; frames < 4;) {
                SDL_Event event;
                if (SDL_PollEvent(&event)) {
                    app->handle_event(event);
                } else {
                    app->frame(nullptr);
                    frames++;
                }
            }
            const int32_t p = app->page;
            pad.press(*app, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
            selftest_check(app->page == (p + 1) % PAGE_COUNT, "the gamepad's R1 goes to the next screen");
            pad.press(*app, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
            selftest_check(app->page == p, "the gamepad's L1 goes back");
        }
    }
    selftest_two_frames(*app);

    // SDL copies a pushed event into its queue, so a local is enough. It carries this window's ID,
    // and the app sees it once the next pumped frame takes it from the queue.
    SDL_Event close = {};
    close.window.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    close.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&close);
    selftest_pump_frame(*app);
    selftest_check(app->quit, "closing the window quits");
    // Saving is asked for outright, so a missing file means that there was nothing to write. The
    // status bar check after it rules out a save that failed.
    app->save_settings();
    selftest_check(!path_is_file(path_join(ui, "settings.json")), "an unchanged first run writes no file");
    selftest_check(app->status_message().empty(),
                   [&] { return "no error in the status bar: " + app->status_message(); });
}

namespace {

// A label doubles as a folder name, so it must be unique here: two groups with the same one would
// find each other's files.
const CheckGroup kCheckGroups[] = {
    {nullptr, run_paths},
    {nullptr, run_settings_json},
    {"lookup", test_lookup},
    {"files", selftest_settings},
    {"controls", selftest_bindings},
    {"mods", test_mods},
    {"disc", selftest_disc},
    {"game", selftest_game},
    {nullptr, run_versions},
    {"update-settings", selftest_update_settings},
    {"http", selftest_curl_args},
    {"update", selftest_update},
    {"steam", selftest_steam},
};

// Nothing is reset between these groups: the window goes to the next one in the state the last one
// left it.
const ScreenGroup kScreenGroups[] = {
    {selftest_driver_screens},
    {selftest_play},
    {selftest_mods_ui},
    {selftest_update_window},
    {selftest_update_flow},
    {selftest_steam_window},
};

void run_screens(const std::string& self_test_folder) {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    // Without a window the screen groups are skipped, and the one failed check recorded here keeps
    // the run from passing.
    if (!launcher_window_create(&window, &renderer, error)) {
        selftest_check(false, error);
        return;
    }
    std::fprintf(stderr, "self-test: video driver %s, renderer %s\n", SDL_GetCurrentVideoDriver(),
                 SDL_GetRendererName(renderer));
    create_directories(path_join(self_test_folder, "screens"), nullptr);
    for (const ScreenGroup& group : kScreenGroups) group.run(window, renderer, self_test_folder);
    launcher_window_destroy(window, renderer);
}

}  // namespace

bool run_self_test(const std::string& dir) {
    std::string absolute = dir;
    if (!path_is_absolute(dir)) {
        // SDL allocates the returned string, so it is freed here. If SDL cannot tell the
        // directory, the path stays relative as given.
        if (char* cwd = SDL_GetCurrentDirectory()) {
            absolute = path_join(cwd, dir);
            SDL_free(cwd);
        }
    }
    // The fixed name below DIR limits the removal further down: with DIR "out" in /work, only
    // /work/out/launcher-self-test is deleted, not /work/out.
    const std::string folder = path_join(absolute, "launcher-self-test");
    selftest_count() = {};

    // Overriding, so that no variable a group sets later outranks the chosen driver.
    const char* driver = SDL_getenv("QLM_SELFTEST_VIDEO_DRIVER");
    // An empty variable counts as unset. The hint has to be in place before run_screens creates
    // the window, since SDL reads it when its video part starts.
    if (driver != nullptr && driver[0] != '\0') SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, driver, SDL_HINT_OVERRIDE);
    // Every curl run of the launcher starts the launcher itself, which finds no network.
    SelftestEnv fake_curl("QLM_LAUNCHER_FAKE_CURL", selftest_launcher_exe());
    // Both settings are named locals, so they last until this function returns and cover the check
    // groups and the screens alike.
    SelftestEnv curl_reply("QLM_SELFTEST_CURL_REPLY", "offline");

    remove_tree(folder, nullptr);
    std::string error;
    // Without the folder no group runs and no count line is printed; the error and the false
    // result are all the caller gets.
    if (!create_directories(folder, &error)) {
        std::fprintf(stderr, "self-test: %s\n", error.c_str());
        return false;
    }
    for (const CheckGroup& group : kCheckGroups) group.run(group.label ? path_join(folder, group.label) : "");
    run_screens(folder);

    const SelftestCount& count = selftest_count();
    // Passed checks are derived, not counted: 200 checks with 3 failures print as 197 of 200.
    std::fprintf(stderr, "self-test: %d of %d checks passed; pictures in %s\n", count.checks - count.failures,
                 count.checks, path_join(folder, "screens").c_str());
    return count.failures == 0;
}

}  // namespace kestrune
