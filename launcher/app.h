// The launcher's application object: the five pages in one window with its header and status
// line, event handling and page keys, the file dialog, and the disc members. One instance at
// one address for its whole life (callbacks hold it). Not the event loop (launcher_main.h).
#pragma once
#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/app_options.h"
#include "launcher/app_play.h"
#include "launcher/app_update.h"
#include "launcher/disc_check.h"
#include "launcher/steam_section.h"
#include "menu/settings_pages.h"

namespace kestrune {

enum : int32_t { PAGE_PLAY = 0, PAGE_DISC = 1, PAGE_SETTINGS = 2, PAGE_CONTROLS = 3, PAGE_MODS = 4, PAGE_COUNT = 5 };
const char* page_name(int32_t page);

class App {
  public:
    App(SDL_Window* window, SDL_Renderer* renderer, const SettingsDir& settings_dir, const AppOptions& options);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // One complete frame; with a path, the frame is also written there as a PNG. Answers
    // SDL_RenderPresent's result.
    bool frame(const char* screenshot_path);
    // The parts of a frame before and inside Dear ImGui's frame: the background work's polls,
    // the file dialog's answer and the pages' frame; then the window with the page.
    void prepare_frame();
    void draw();
    void handle_event(const SDL_Event& event);
    // Saves the settings and waits out another program's lock in the call.
    void save_settings() { pages_save_now(pages); }
    // Saves the settings (pages_save_now's try: what changed, or a refused save's changes again)
    // and then runs then, when the save is done or refused (the pages' save_error says which).
    // The frames never wait for it: while another program holds the lock, then waits and each
    // frame tries the save again until the wait's end; what waits runs in the order given.
    void save_then(std::function<void()> then);
    // The window's close or a quit: the settings are saved, then quit is set; a refusal is
    // logged, as no later save will try it again. The frames go on meanwhile, taking no input.
    void close_launcher();
    bool open_url(const std::string& url);
    void choose_disc_file();
    // Play: saves the settings and starts their check; the frames go on with the save's wait,
    // the check and the run.
    void start_play();
    std::string crash_copy_text() const;
    void step_page(int delta) { page = (page + delta + PAGE_COUNT) % PAGE_COUNT; }
    // The status line's problem, the first there is: a screenshot that failed, a settings save
    // that failed, what the last settings save that succeeded had to say; "" for none.
    std::string status_message() const {
        if (!screenshot_error.empty()) return screenshot_error;
        return !pages.save_error.empty() ? pages.save_error : pages.file.save_warning;
    }
    // The warnings about the settings that the status bar names on every page, after its
    // errors: what the load of settings.json said of each value it could not use. The Settings
    // page lists the load's messages at its end, out of sight until scrolled to.
    std::vector<std::string> settings_warnings() const { return settings_file->messages; }
    // Background work runs (a settings save that waits for another program's lock is tried again
    // each frame): the main loop then waits for input at most 100 ms.
    bool busy() const;

    // The self-update (app_update.cpp): the plan, why "Update now" cannot be offered (empty
    // when it can, or when no newer release is known), the download and its endings, the
    // user's choices and a check on request.
    void plan_update();
    std::string update_now_reason() const;
    bool update_now_possible() const { return update_now_reason().empty(); }
    void start_update_download();
    void end_update(const std::string& message);
    void cancel_update_download();
    void update_action(UpdateAction action);
    void check_updates_now();

    DiscState disc_state() const;
    // Why the stored disc cannot be played in that state, for the line under its status: the
    // missing file or the refusal; "" in the other states.
    std::string disc_state_reason(DiscState state) const;
    // The maps the game cannot use on the stored disc in that state (none unless it is verified).
    UnusableMaps unusable_maps(DiscState state) const;
    void set_disc_path(const std::string& text);
    std::string disc_revision_name() const;
    bool dialog_is_open();
    // What SDL's file dialog calls back with, on any thread.
    static void SDLCALL dialog_callback(void* app, const char* const* files, int filter);

    SDL_Window* window;
    SDL_Renderer* renderer;
    SettingsPages pages;
    SettingsFile* settings_file;
    SettingsDir settings_dir;
    int32_t page = PAGE_PLAY;
    int32_t page_drawn = -1;  // the page the last frame drew
    bool closing = false;  // close_launcher() was called
    bool quit = false;     // the event loop is to end: set after the close's save, or by an update
    std::string screenshot_error;

    DiscCheck disc_check;
    // The last check that failed: the path checked, its BIN as it was then, and why. The stored
    // disc reads as refused while it is that path and its BIN keeps that size and time.
    struct DiscRefusal {
        std::string path;
        FileStamp stamp;
        std::string why;
    };
    DiscRefusal disc_refusal;
    std::string disc_message;
    bool disc_message_ok = false;
    char path_input[1024] = {};

    std::mutex dialog_mutex;
    bool dialog_open = false;
    bool dialog_done = false;
    std::string dialog_path;
    std::string dialog_error;

    LauncherPlay play;
    std::function<bool(const std::string& url)> url_opener;
    LauncherUpdate update;
    SteamSection steam;

  private:
    void draw_header();
    void draw_status_bar();
    void draw_settings_warnings(const std::vector<std::string>& warnings);
    void take_other_settings_save();
    void poll_settings_save();
    void take_dialog_result();
    void start_disc_check(const std::string& path);
    void poll_disc_check();
    void draw_disc_page();
    void poll_game();
    void start_game_after_check(const GameProbe& probe);
    void reload_settings();
    void draw_play_page();
    void draw_crash_panel();
    void poll_update_check();
    void poll_update_download();
    void draw_update_prompt();
    void draw_updates_section(float label_width);
    void close_update_prompt();
    void install_update_download(const std::string& digest);

    std::vector<std::function<void()>> after_save;  // what waits for the settings save (save_then)
};

}  // namespace kestrune
