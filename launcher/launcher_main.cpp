// The launcher's start-up, main loop and shutdown.
#include "launcher/launcher_main.h"

#include <backends/imgui_impl_sdl3.h>
#include <backends/imgui_impl_sdlrenderer3.h>
#include <imgui.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/app.h"
#include "launcher/app_update.h"
#include "launcher/launcher_log.h"
#include "launcher/selftest/fake_modes.h"
#include "launcher/selftest/self_test.h"
#include "menu/ui_style.h"
#include "settings/settings_dir.h"

namespace kestrune {

namespace {

// Frames drawn without waiting after an event: enough for Dear ImGui to settle its layout.
constexpr int kFollowUpFrames = 4;

void run_event_loop(App& app) {
    int idle_iterations = 0;
    while (!app.quit) {
        SDL_Event event;
        bool got = idle_iterations <= 0 ? SDL_WaitEventTimeout(&event, app.busy() ? 100 : 250) : SDL_PollEvent(&event);
        if (got) {
            app.handle_event(event);
            while (SDL_PollEvent(&event)) app.handle_event(event);
            idle_iterations = kFollowUpFrames;
        } else if (idle_iterations > 0) {
            idle_iterations--;
        }
        app.frame(nullptr);
    }
}

// What is wrong with an argument the loop did not take: an option's missing or refused value, or
// a word that is no option.
std::string option_error(const std::string& arg, const char* value) {
    static const struct {
        const char* name;
        const char* value;
    } with_values[] = {{"--config-dir", "DIR"}, {"--game", "PATH"}, {"--update-repository", "OWNER/NAME"},
                       {"--self-test", "DIR"}};
    for (const auto& option : with_values)
        if (arg == option.name && value == nullptr) return arg + ": the value " + option.value + " is missing";
    if (arg == "--update-repository")
        return arg + ": " + value + " is not OWNER/NAME (letters, digits, '-', '_' and '.'), nor \"\"";
    return arg + ": unknown option";
}

}  // namespace

void launcher_usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--config-dir DIR] [--game PATH] [--no-update-check] [--update-repository OWNER/NAME]\n"
                 "       [--self-test DIR] [-h | --help]\n"
                 "  --config-dir DIR  the settings directory (else $%s, portable.txt beside the launcher, a\n"
                 "                    settings.json in the current directory, the per-user directory)\n"
                 "  --game PATH       the game's executable (else $%s, %s beside the launcher,\n"
                 "                    ../port-sdl/%s from the launcher's directory)\n"
                 "  --no-update-check no check for a newer release at start (Settings' Check now still works)\n"
                 "  --update-repository OWNER/NAME\n"
                 "                    update from this repository's releases, not this build's (%s); \"\": none\n"
                 "  --self-test DIR   run the self-test (it writes into DIR/launcher-self-test/, replacing it),\n"
                 "                    in a window of any video driver: $QLM_SELFTEST_VIDEO_DRIVER chooses one\n"
                 "                    (offscreen needs no display; CI runs it in Xvfb); exit 0 = passed\n"
                 "  -h, --help        this text; exit 0\n",
                 program, "QLM_CONFIG_DIR", "QLM_GAME", "quilmo", "quilmo",
                 kUpdateRepository[0] != '\0' ? kUpdateRepository : "none");
}

bool launcher_window_create(SDL_Window** window, SDL_Renderer** renderer, std::string& error) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    float scale = SDL_GetDisplayContentScale(SDL_GetPrimaryDisplay());
    if (scale <= 0.0f) scale = 1.0f;
    *window = SDL_CreateWindow("Quillmoor launcher", static_cast<int>(960 * scale), static_cast<int>(620 * scale),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (*window == nullptr) {
        error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    // SDL chooses the renderer: a forced "vulkan" one crashes on software Vulkan drivers.
    *renderer = SDL_CreateRenderer(*window, nullptr);
    if (*renderer == nullptr) {
        error = std::string("SDL_CreateRenderer: ") + SDL_GetError();
        SDL_DestroyWindow(*window);
        *window = nullptr;
        return false;
    }
    SDL_SetRenderVSync(*renderer, 1);
    SDL_SetWindowMinimumSize(*window, static_cast<int>(640 * scale), static_cast<int>(420 * scale));
    SDL_SetWindowPosition(*window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(*window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    io.IniFilename = nullptr;
    apply_ui_style(scale);
    io.Fonts->AddFontDefault();
    ImGui_ImplSDL3_InitForSDLRenderer(*window, *renderer);
    ImGui_ImplSDLRenderer3_Init(*renderer);
    return true;
}

void launcher_window_destroy(SDL_Window* window, SDL_Renderer* renderer) {
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

int launcher_main(int argc, char** argv) {
    // As in the game: a write past the file-size limit (ulimit -f) fails with EFBIG, as a write
    // to a full disk fails, and takes that file's error and clean-up (a settings save refused
    // with its reason, no temporary file left) instead of ending the launcher without a word.
    signal(SIGXFSZ, SIG_IGN);
    const char* curl_reply = SDL_getenv("QLM_SELFTEST_CURL_REPLY");
    if (curl_reply != nullptr && argc > 1 && std::strcmp(argv[1], "-fsSL") == 0)
        return selftest_fake_curl(curl_reply, argc, argv);
    if (const char* fake_game = SDL_getenv("QLM_LAUNCHER_FAKE_GAME")) return selftest_fake_game(fake_game, argc, argv);

    AppOptions options;
    std::string config_dir, self_test_dir;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--config-dir" && has_value) config_dir = argv[++i];
        else if (arg == "--game" && has_value) options.game = argv[++i];
        else if (arg == "--no-update-check") options.check_updates = false;
        else if (arg == "--update-repository" && has_value && update_repository_valid(argv[i + 1]))
            options.repository = argv[++i];
        else if (arg == "--self-test" && has_value) self_test_dir = argv[++i];
        else if (arg == "--help" || arg == "-h") {
            launcher_usage(argv[0]);
            return 0;
        } else {
            // The word not understood comes first: the usage after it is long.
            launcher_log(option_error(arg, has_value ? argv[i + 1] : nullptr));
            launcher_usage(argv[0]);
            return 64;
        }
    }
    if (!self_test_dir.empty()) return run_self_test(self_test_dir) ? 0 : 1;
    options.args.assign(argv + 1, argv + argc);
    if (const char* now = SDL_getenv("QLM_LAUNCHER_UPDATE_NOW")) options.update_now = std::strcmp(now, "1") == 0;
    options.releases_api = releases_api_from_environment(options.releases_api);

    SettingsDir settings_dir = settings_dir_resolve(dir_lookup_from_system(config_dir));
    update_cleanup_at_start(settings_dir.dir);
    if (!settings_dir.dir.empty())
        launcher_log("settings in " + settings_dir.dir + " (" + settings_dir_source_name(settings_dir.source) + ")");
    else
        launcher_log(settings_dir.error);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    if (!launcher_window_create(&window, &renderer, error)) {
        launcher_log(error);
        return 1;
    }
    {
        auto app = std::make_unique<App>(window, renderer, settings_dir, options);
        // The loop ends once the close's save is done or refused (App::close_launcher), its
        // frames going on while the save waits for another program's lock.
        run_event_loop(*app);
    }
    launcher_window_destroy(window, renderer);
    return 0;
}

}  // namespace kestrune
