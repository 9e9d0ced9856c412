// The launcher's application object: construction, the frame, the window's layout, events,
// page keys, the file dialog and URLs.
#include "launcher/app.h"

#include <backends/imgui_impl_sdl3.h>
#include <backends/imgui_impl_sdlrenderer3.h>
#include <imgui.h>

#include <cstdio>
#include <vector>

#include "launcher/launcher_log.h"
#include "launcher/play_page.h"
#include "launcher/status_line.h"
#include "menu/binding_widgets.h"
#include "menu/page_controls.h"
#include "menu/page_mods.h"
#include "menu/page_video.h"
#include "menu/pages_capture.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "runtime/core/printable.h"
#include "runtime/textures/png_io.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// The renderer's whole target as a PNG file; false with the reason in error.
bool write_screenshot(SDL_Renderer* renderer, const char* path, std::string& error) {
    SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
    SDL_Surface* rgba = shot != nullptr ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32) : nullptr;
    SDL_DestroySurface(shot);
    if (rgba == nullptr) {
        error = SDL_GetError();
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; y++)
        SDL_memcpy(&pixels[static_cast<size_t>(y) * rgba->w * 4], static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                   static_cast<size_t>(rgba->w) * 4);
    char err[256] = "";
    bool written = png_write_rgba(path, pixels.data(), rgba->w, rgba->h, err, sizeof err) != 0;
    SDL_DestroySurface(rgba);
    if (!written) error = err;
    return written;
}

// What the status bar says while the frame's settings save waits for another program's lock.
std::string save_waiting_text(const std::string& path) {
    return "Waiting up to " + std::to_string(SETTINGS_LOCK_WAIT_SECONDS) + " seconds to save " + path +
           ": another program holds its lock";
}

}  // namespace

const char* page_name(int32_t page) {
    static const char* const names[PAGE_COUNT] = {"Play", "Disc", "Settings", "Controls", "Mods"};
    return page >= 0 && page < PAGE_COUNT ? names[page] : "?";
}

App::App(SDL_Window* window_, SDL_Renderer* renderer_, const SettingsDir& dir, const AppOptions& options)
    : window(window_), renderer(renderer_), settings_file(&pages.file), settings_dir(dir),
      disc_check(options.disc_revisions, "") {
    const char* base = SDL_GetBasePath();
    std::string launcher_dir = base != nullptr ? path_strip_slash(base) : "";
    play.game_path = find_game(options.game, launcher_dir, &play.game_candidates);
    play.echo_game_output = options.echo_game_output;
    disc_check.set_game(play.game_path);

    std::string data_mods = settings_dir.dir.empty() ? "" : launcher_mods_dir(settings_dir.dir);
    std::string builtin_mods = play.game_path.empty() ? "" : path_join(path_dir(play.game_path), "mods");
    pages_load(pages, settings_dir, builtin_mods, data_mods, !play.game_path.empty());
    SDL_strlcpy(path_input, settings_file->settings.disc.path.c_str(), sizeof path_input);
    url_opener = options.url_opener;
    pages.open_url = [this](const std::string& url) { open_url(url); };
    pages.log = [](const std::string& line) { launcher_log("settings: " + line); };

    update.check.reset(options.repository, options.version, options.releases_api);
    update.relaunch_args = options.args;
    update.system_provider = options.update_system_provider;
    update.update_now_answer = options.update_now;
    if (!update.check.repository.empty()) {
        plan_update();
        if (options.check_updates && settings_file->settings.launcher.updates.check) {
            update_check_start(update.check);
            update.prompt_after_check = true;
        }
    }

    steam.init(options.steam, settings_file, [this](SteamSaved then) {
        pages.changed = true;
        save_then([this, then = std::move(then)] {
            if (pages.settings_dir.dir.empty())
                then("there is no settings directory");
            else if (settings_file->state == SETTINGS_NEWER_SCHEMA)
                then("it was written by a newer version and is only read");
            else
                then(pages.save_error);
        });
    });
    // A build without an update source has no Updates section at all.
    pages.extra_sections = [this](float label_width) {
        if (!update.check.repository.empty()) draw_updates_section(label_width);
        steam.draw(label_width);
    };

    switch (disc_state()) {
    case DISC_NONE:
    case DISC_NOT_FOUND: page = PAGE_DISC; break;
    case DISC_NOT_CHECKED:
        page = PAGE_DISC;
        start_disc_check(settings_file->resolve_path(settings_file->settings.disc.path));
        break;
    default: break;
    }
}

bool App::busy() const {
    return disc_check.state_field() == DISC_CHECK_RUNNING || play.running() || update.busy() ||
           pages_save_waiting(pages);
}

void App::prepare_frame() {
    take_other_settings_save();
    poll_settings_save();
    poll_disc_check();
    poll_game();
    poll_update_check();
    poll_update_download();
    take_dialog_result();
    pages_frame(pages);
}

bool App::frame(const char* screenshot_path) {
    prepare_frame();
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    // While an action waits for the settings save, that save takes this frame's changes too.
    if (after_save.empty()) pages_save_if_changed(pages);

    const ImGuiIO& io = ImGui::GetIO();
    SDL_SetRenderScale(renderer, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    const ImVec4& bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    SDL_SetRenderDrawColorFloat(renderer, bg.x, bg.y, bg.z, 1.0f);
    SDL_RenderClear(renderer);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
    if (screenshot_path != nullptr) {
        std::string error;
        if (!write_screenshot(renderer, screenshot_path, error))
            screenshot_error = std::string("screenshot ") + screenshot_path + ": " + error;
    }
    return SDL_RenderPresent(renderer);
}

// Another program (a second launcher, the game's menu, an editor) saved settings.json: the
// pages show what the file holds now, with this launcher's changes not saved yet over it.
void App::take_other_settings_save() {
    const std::string disc_path = settings_file->settings.disc.path;
    if (settings_file->take_other_save() && settings_file->settings.disc.path != disc_path)
        SDL_strlcpy(path_input, settings_file->settings.disc.path.c_str(), sizeof path_input);
}

void App::save_then(std::function<void()> then) {
    after_save.push_back(std::move(then));
    // Behind a save that waits already, the next frame's try is this one's too.
    if (after_save.size() == 1) poll_settings_save();
}

// The save that actions wait for: one try a frame until it is done or refused; then what
// waits runs, in order.
void App::poll_settings_save() {
    if (after_save.empty()) return;
    pages_save_now_try(pages);
    if (pages_save_waiting(pages)) return;
    std::vector<std::function<void()>> waiting;
    waiting.swap(after_save);
    for (const std::function<void()>& then : waiting) then();
}

void App::close_launcher() {
    if (closing) return;
    closing = true;
    save_then([this] {
        if (!pages.save_error.empty()) pages.log(pages_save_error_lost(pages, "launcher's"));
        quit = true;
    });
}

// The dialog's answer is acted on once, in the first frame that sees it; its texts are then
// cleared so that later frames do not start the same check again.
void App::take_dialog_result() {
    std::lock_guard<std::mutex> lock(dialog_mutex);
    if (!dialog_done) return;
    dialog_open = false;
    dialog_done = false;
    if (!dialog_error.empty()) {
        disc_message = "The file dialog is not available (" + dialog_error +
                       "). Drag the .cue or .bin onto this window, or type its path.";
        disc_message_ok = false;
    } else if (!dialog_path.empty()) {
        set_disc_path(dialog_path);
    }
    dialog_error.clear();
    dialog_path.clear();
}

void App::draw() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (!ImGui::IsAnyItemActive()) {
        const ImGuiIO& io = ImGui::GetIO();
        int step = 0;
        if ((io.KeyCtrl && ImGui::IsKeyPressed(ImGuiKey_PageDown, false)) ||
            ImGui::IsKeyPressed(ImGuiKey_GamepadR1, false))
            step = 1;
        else if ((io.KeyCtrl && ImGui::IsKeyPressed(ImGuiKey_PageUp, false)) ||
                 ImGui::IsKeyPressed(ImGuiKey_GamepadL1, false))
            step = -1;
        if (step != 0) {
            step_page(step);
            drop_key_navigation();
        }
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    float reserved = ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y;
    ImGui::BeginChild("nav", ImVec2(190.0f * style.FontScaleDpi, -reserved));
    draw_header();
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("page", ImVec2(0, -reserved), ImGuiChildFlags_AlwaysUseWindowPadding);
    ImGui::PushFont(nullptr, style.FontSizeBase * 1.45f);
    ImGui::TextUnformatted(page_name(page));
    ImGui::PopFont();
    ImGui::Separator();
    ImGui::Spacing();
    // The launcher turns the page by itself too (a refused Play, a dropped file): a capture
    // whose dialog goes with the page it was started on ends.
    if (page != page_drawn) capture_cancel(pages);
    page_drawn = page;
    switch (page) {
    case PAGE_PLAY: draw_play_page(); break;
    case PAGE_DISC: draw_disc_page(); break;
    case PAGE_SETTINGS: page_video(pages); break;
    case PAGE_CONTROLS: page_controls(pages); break;
    case PAGE_MODS: page_mods(pages); break;
    default: break;
    }
    ImGui::EndChild();
    ImGui::Spacing();
    draw_status_bar();
    draw_update_prompt();
    ImGui::End();
}

void App::draw_header() {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::Spacing();
    ImGui::PushFont(nullptr, style.FontSizeBase * 1.25f);
    ImGui::TextColored(rgb_color(UI_ACCENT), "  %s", "QUILMO");
    ImGui::PopFont();
    ImGui::TextDisabled("  PC port launcher");
    ImGui::Spacing();
    ImGui::Spacing();
    for (int32_t i = 0; i < PAGE_COUNT; i++) {
        char label[64];
        SDL_snprintf(label, sizeof label, "  %s", page_name(i));
        if (ImGui::Selectable(label, page == i, 0, ImVec2(0, ImGui::GetFrameHeight() * 1.35f))) page = i;
    }
}

void App::draw_status_bar() {
    const std::string problem = status_message();
    if (pages_save_waiting(pages)) {
        // The frame's save tries again each frame while the other program holds the lock.
        const std::string waiting = save_waiting_text(settings_file->path);
        draw_problem_line("", waiting, {}, printable(waiting), UI_ACCENT);
    } else if (!problem.empty()) {
        draw_problem_line("", problem, {}, printable(problem));
    } else if (const std::vector<std::string> warnings = settings_warnings(); !warnings.empty()) {
        draw_settings_warnings(warnings);
    } else if (!settings_dir.dir.empty()) {
        fit_text_front("Settings: ", settings_file->path);
    } else {
        const std::string line = "No settings directory: " + settings_dir.error;
        draw_problem_line("No settings directory: ", settings_dir.error, {},
                          printable(line) + "\n" + no_settings_dir_step());
    }
}

// The first warning on the one line there is, and how many more there are: the count shortened,
// then what is done about the warning cut, then the count dropped, before the setting or its
// fault lose anything; all of them in a tooltip.
void App::draw_settings_warnings(const std::vector<std::string>& warnings) {
    std::vector<std::string> more;
    if (warnings.size() > 1) {
        const std::string count = " (and " + std::to_string(warnings.size() - 1) + " more";
        more = {count + " at the end of the Settings page)", count + ")"};
    }
    std::string all;
    for (const std::string& warning : warnings) all += (all.empty() ? "" : "\n") + printable(warning);
    draw_problem_line("Settings: ", warnings[0], more, all);
}

void App::handle_event(const SDL_Event& event) {
    // A closing window only shows the wait of its save.
    if (closing) return;
    if (pages_capture_event(pages, event)) return;
    ImGui_ImplSDL3_ProcessEvent(&event);
    if (event.type == SDL_EVENT_QUIT) close_launcher();
    if (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && event.window.windowID == SDL_GetWindowID(window))
        close_launcher();
    if (event.type == SDL_EVENT_DROP_FILE && event.drop.data != nullptr && !play.running()) {
        page = PAGE_DISC;
        set_disc_path(event.drop.data);
    }
}

bool App::dialog_is_open() {
    std::lock_guard<std::mutex> lock(dialog_mutex);
    return dialog_open;
}

void App::choose_disc_file() {
    const Settings& settings = settings_file->settings;
    std::string folder = settings.launcher.last_dir;
    if (folder.empty() && !settings.disc.path.empty()) folder = path_dir(settings_file->resolve_path(settings.disc.path));
    {
        std::lock_guard<std::mutex> lock(dialog_mutex);
        dialog_path.clear();
        dialog_open = true;
        dialog_error.clear();
    }
    static const SDL_DialogFileFilter filters[] = {{"Disc image (.cue, .bin)", "cue;bin"}, {"All files", "*"}};
    SDL_ShowOpenFileDialog(dialog_callback, this, window, filters, 2, folder.empty() ? nullptr : folder.c_str(), false);
}

void SDLCALL App::dialog_callback(void* userdata, const char* const* files, int) {
    App* app = static_cast<App*>(userdata);
    std::lock_guard<std::mutex> lock(app->dialog_mutex);
    app->dialog_done = true;
    if (files == nullptr) app->dialog_error = SDL_GetError();
    else if (files[0] != nullptr) app->dialog_path = files[0];
}

bool App::open_url(const std::string& url) {
    launcher_log("opening " + url);
    return url_opener ? url_opener(url) : SDL_OpenURL(url.c_str());
}

}  // namespace kestrune
