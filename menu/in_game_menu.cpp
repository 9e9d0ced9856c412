// The in-game menu's shell around its frames: set-up on the software or GPU renderer, the
// QLM_PORT_MENU_* knobs, opening and closing, input routing, drawing, the screenshot and
// shutdown. Runs on the main thread alone.
#include "menu/in_game_menu.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlgpu3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <vector>

#include "menu/menu_frame.h"
#include "menu/pages_capture.h"
#include "port/data_mods.h"
#include "port/settings_reader.h"
#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/core/tick.h"
#include "runtime/textures/png_io.h"
#include "settings/paths.h"

// Runs a Dear ImGui menu in the game's window, reached through the table of hooks that
// menu_install registers. One of the two init functions must come first; it creates the context,
// reads the environment knobs, loads the pages and attaches the matching backend. While the menu
// is open, events go to a running capture and then to Dear ImGui, and a built frame is drawn over
// the game's picture by the render function of that backend. All state is in the one MenuState,
// whose initialised, open and frame_built flags make calls that come too early or too late do
// nothing. Closing and shutdown both save the settings.
const char* const menu_tab_names[MENU_TABS] = {"Game", "Settings", "Controls", "Mods"};

namespace {

// Null when the variable is not set; one set to nothing gives an empty text, which still counts as
// set.
const char* env(const char* suffix) { return SDL_getenv(port_env_name(suffix).c_str()); }

// The start tab and the pages' detail of QLM_PORT_MENU_SCREEN: "tab" or "tab:detail", where
// the detail of "controls:" names a Controls table and any other names a mod.
void read_screen_knob(MenuState& m, std::string* mod_request, std::string* controls_request) {
    const char* value = env("_PORT_MENU_SCREEN");
    if (!value) return;
    const std::string text = value;
    const size_t colon = text.find(':');
    // Without a colon the count is npos and the whole text is the tab's name.
    const std::string name = text.substr(0, colon);
    // "controls:pad" puts "pad" into controls_request, while "mods:abc" puts "abc" into
    // mod_request. The detail is kept even when no tab has the name before the colon.
    if (colon != std::string::npos)
        *(SDL_strncasecmp(value, "controls:", 9) == 0 ? controls_request : mod_request) = text.substr(colon + 1);
    // The position in menu_tab_names is the tab's number. A name that matches none leaves
    // start_tab as it was.
    for (int32_t i = 0; i < MENU_TABS; i++)
        if (SDL_strcasecmp(name.c_str(), menu_tab_names[i]) == 0) m.start_tab = i;
}

void read_window_knob(MenuState& m) {
    const std::string name = port_env_name("_PORT_MENU_WINDOW");
    const char* value = SDL_getenv(name.c_str());
    int w = 0, h = 0;
    // "1280x720" yields two numbers; "1280" yields one and is ignored, as is a size of zero or
    // less.
    if (!value || SDL_sscanf(value, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return;
    SDL_SetWindowSize(m.window, w, h);
    // SDL may carry out a resize later; this waits for it, so that what follows sees the new size.
    SDL_SyncWindow(m.window);
    port_log("menu: window %dx%d (%s)", w, h, name.c_str());
}

// The settings file the game was started with, and the mods beside the program and in the
// data mods directory, loaded into the pages.
void load_pages(MenuState& m, const std::string& mod_request, const std::string& controls_request) {
    kestrune::SettingsDir dir;
    const port_settings* settings = port_settings_get();
    m.settings_present = settings != nullptr;
    if (settings) {
        // The pages read and write the very file the game re-reads, whatever its name.
        dir.dir = kestrune::path_strip_slash(settings->directory);
        dir.file = kestrune::path_base(settings->path);
        dir.source = kestrune::SETTINGS_DIR_GAME_CONFIG;
    }
    const char* base = SDL_GetBasePath();
    const std::string exe_dir = base ? kestrune::path_strip_slash(base) : std::string();
    // Without a program folder the path stays empty; joining would point to a "mods" folder
    // relative to the working directory.
    const std::string builtin_mods = exe_dir.empty() ? std::string() : kestrune::path_join(exe_dir, "mods");
    const std::string data_mods = mods_dir() ? mods_dir() : "";
    kestrune::pages_load(m.pages, dir, builtin_mods, data_mods, true);
    m.pages.in_game = true;
    m.pages.open_url = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
    m.pages.log = [](const std::string& line) { port_log("settings: %s", line.c_str()); };
    // A save that waits for another program's lock, when the menu closes or the game ends, is
    // no stuck game.
    m.pages.between_tries = [] { watchdog_rearm(); };
    // The knobs' requests come after pages_load, because a mod can be selected only once the mods
    // are loaded.
    if (!mod_request.empty()) kestrune::pages_select_mod(m.pages, mod_request);
    if (!controls_request.empty()) m.pages.controls_tab = controls_request;
    if (settings)
        port_log("menu: settings %s, mods beside %s%s%s", settings->path, exe_dir.c_str(),
                 data_mods.empty() ? "" : ", data mods in ", data_mods.c_str());
    else
        port_log("menu: no settings file (started without --config): Resume and Quit only");
}

// The set-up both renderers share; false when it ran before.
bool menu_init(SDL_Window* window) {
    MenuState& m = menu_state();
    // A second set-up stops here, before it replaces the context; the callers then skip attaching
    // a backend too.
    if (m.initialised) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // Keeps Dear ImGui from writing its window layout to an imgui.ini in the working directory.
    io.IniFilename = nullptr;
    // The built-in font: Dear ImGui 1.92 draws it at any size.
    io.Fonts->AddFontDefault();
    m.window = window;
    m.initialised = true;
    m.scale = 0;
    if (const char* shot = env("_PORT_MENU_SHOT")) m.shot_path = shot;
    m.launcher = env("_LAUNCHER") != nullptr;
    std::string mod_request, controls_request;
    read_screen_knob(m, &mod_request, &controls_request);
    // Needs m.window, which is set above.
    read_window_knob(m);
    load_pages(m, mod_request, controls_request);
    return true;
}

// The screenshot, once a run whatever happens, then the width check of the frame just drawn.
void menu_shot_write(SDL_Surface* surface) {
    MenuState& m = menu_state();
    // Set before anything can fail, so a failed shot is not tried again on every later frame.
    m.shot_taken = true;
    char err[512] = "";
    bool written = false;
    // A null surface, from a failed read-back, takes the same path as a failed conversion and is
    // logged with SDL's error.
    SDL_Surface* rgba = surface ? SDL_ConvertSurface(surface, SDL_PIXELFORMAT_RGBA32) : nullptr;
    if (!rgba) {
        SDL_snprintf(err, sizeof err, "%s", SDL_GetError());
    } else {
        // Packed rows, every pixel opaque: the menu blends into the target's alpha too.
        std::vector<uint8_t> pixels((size_t)rgba->w * rgba->h * 4);
        // Copied row by row because a surface's pitch may be larger than its pixels: a row of 3
        // pixels has 12 bytes but may take up 16.
        for (int y = 0; y < rgba->h; y++)
            SDL_memcpy(&pixels[(size_t)y * rgba->w * 4], (const uint8_t*)rgba->pixels + (size_t)y * rgba->pitch,
                       (size_t)rgba->w * 4);
        // In RGBA order the alpha bytes are at 3, 7, 11 and so on.
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        written = png_write_rgba(m.shot_path.c_str(), pixels.data(), rgba->w, rgba->h, err, sizeof err);
        if (written) port_log("menu: shot: %dx%d -> %s", rgba->w, rgba->h, m.shot_path.c_str());
        SDL_DestroySurface(rgba);
    }
    if (!written) port_log("menu: shot %s: %s", m.shot_path.c_str(), err);
    const std::string wider = menu_wider_windows();
    port_log("menu: shot: %s", wider.empty() ? "nothing wider than its window" : ("wider than its window: " + wider).c_str());
}

// Waits for the second drawn frame of an opening, as Dear ImGui sizes some windows from what they
// held the frame before.
bool shot_pending(const MenuState& m) { return !m.shot_path.empty() && !m.shot_taken && m.frames_drawn > 1; }

// Filled by position, so the order must be that of the members of menu_hooks. Several entries have
// the same signature, and swapping those would still compile.
const menu_hooks in_game_menu = {
    menu_is_open,        menu_set_open,      menu_frame,    menu_shutdown,        menu_init_renderer,
    menu_init_gpu,       menu_handle_event,  menu_takes_input, menu_render_renderer, menu_render_gpu,
    menu_shot_due,       menu_shot_from_pixels,
};

} // namespace

MenuState& menu_state() {
    // Built at the first call and kept for the whole run; menu_shutdown sets it back to a fresh
    // state but does not destroy it.
    static MenuState state;
    return state;
}

void menu_install() { menu_hooks_install(&in_game_menu); }

std::string port_env_name(const char* suffix) { return std::string("QLM") + suffix; }

void menu_init_renderer(SDL_Window* window, SDL_Renderer* renderer) {
    if (!menu_init(window)) return;
    // Kept for two later choices: menu_render_renderer draws only on this renderer, and
    // menu_shutdown takes a set renderer as the sign of which backend to end.
    menu_state().renderer = renderer;
    ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
    ImGui_ImplSDLRenderer3_Init(renderer);
    port_log("menu: Dear ImGui %s on SDL_Renderer", IMGUI_VERSION);
}

void menu_init_gpu(SDL_Window* window, SDL_GPUDevice* device) {
    if (!menu_init(window)) return;
    menu_state().gpu_device = device;
    ImGui_ImplSDL3_InitForSDLGPU(window);
    ImGui_ImplSDLGPU3_InitInfo info;
    info.Device = device;
    // The backend builds its pipeline for this format, so the target given to menu_render_gpu must
    // have it as well. SDL needs the window to be claimed by the device before it can tell.
    info.ColorTargetFormat = SDL_GetGPUSwapchainTextureFormat(device, window);
    info.MSAASamples = SDL_GPU_SAMPLECOUNT_1;
    ImGui_ImplSDLGPU3_Init(&info);
    port_log("menu: Dear ImGui %s on SDL_GPU", IMGUI_VERSION);
}

int menu_is_open() { return menu_state().initialised && menu_state().open; }

void menu_set_open(int shown) {
    MenuState& m = menu_state();
    // Asking for the state the menu is already in does nothing, so a repeated close does not save
    // again.
    if (!m.initialised || m.open == (shown != 0)) return;
    m.open = shown != 0;
    // Stops the render functions from drawing what is left of the previous opening before a new
    // frame is built.
    m.frame_built = false;
    m.frames_drawn = 0;
    m.focus_request = m.open;
    if (m.open) {
        // Without a settings file the start tab is ignored and the Game tab is shown.
        m.tab = m.settings_present ? m.start_tab : MENU_TAB_GAME;
        ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_AutoAll);
    } else {
        // Told when this closing's own save (of a change, or a refused save's again) failed.
        if (kestrune::pages_save_now(m.pages) && !m.pages.save_error.empty())
            port_log("menu: the settings could not be saved: %s", m.pages.save_error.c_str());
        if (m.pages.saved) {
            // Cleared so that the next closing does not apply the same save again.
            m.pages.saved = false;
            port_settings_apply_live();
        }
    }
    port_log("menu: %s", m.open ? "shown" : "hidden");
}

int menu_handle_event(const SDL_Event* event) {
    MenuState& m = menu_state();
    if (!m.initialised || !m.open) return 0;
    // The capture is asked first, and what it takes never reaches Dear ImGui; a captured key would
    // otherwise also move through the menu or press a button.
    if (kestrune::pages_capture_event(m.pages, *event)) return 1;
    ImGui_ImplSDL3_ProcessEvent(event);
    const bool typing = event->type == SDL_EVENT_KEY_DOWN || event->type == SDL_EVENT_TEXT_INPUT;
    // Only key presses and text are claimed, and only while a text field wants them. A key release
    // returns 0 even then, although Dear ImGui has been given it.
    return typing && ImGui::GetIO().WantTextInput;
}

int menu_takes_input() {
    const MenuState& m = menu_state();
    if (!m.initialised || !m.open) return 0;
    return m.pages.capture.active || m.pages.pad_nav_held || ImGui::GetIO().WantTextInput;
}

void menu_render_renderer(SDL_Renderer* renderer) {
    MenuState& m = menu_state();
    if (!m.initialised || !m.open || !m.frame_built || renderer != m.renderer) return;
    ImDrawData* draw_data = ImGui::GetDrawData();
    if (!draw_data) return;
    ImGui_ImplSDLRenderer3_RenderDrawData(draw_data, renderer);
    // Counted before the test below, so the shot is taken in the same call that draws the second
    // frame.
    m.frames_drawn++;
    if (!shot_pending(m)) return;
    // Read before the frame is presented, since the back buffer's content is not defined
    // afterwards. A failure gives null, which menu_shot_write logs and SDL_DestroySurface accepts.
    SDL_Surface* picture = SDL_RenderReadPixels(renderer, nullptr);
    menu_shot_write(picture);
    SDL_DestroySurface(picture);
}

void menu_render_gpu(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target) {
    MenuState& m = menu_state();
    if (!m.initialised || !m.open || !m.frame_built || !m.gpu_device || !target) return;
    ImDrawData* draw_data = ImGui::GetDrawData();
    if (!draw_data) return;
    // This uploads the vertices in a copy pass, which cannot run inside a render pass, so it has
    // to come before the pass begins.
    ImGui_ImplSDLGPU3_PrepareDrawData(draw_data, commands);
    SDL_GPUColorTargetInfo colour = {};
    colour.texture = target;
    // Loading keeps the game's picture under the menu; clearing would wipe it.
    colour.load_op = SDL_GPU_LOADOP_LOAD;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    if (SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, nullptr)) {
        ImGui_ImplSDLGPU3_RenderDrawData(draw_data, commands, pass);
        SDL_EndGPURenderPass(pass);
    }
    m.frames_drawn++;
}

int menu_shot_due() {
    const MenuState& m = menu_state();
    // One frame less than shot_pending asks for: when this is asked ahead of the second frame the
    // count is 1, menu_render_gpu raises it to 2, and menu_shot_from_pixels then accepts the
    // picture.
    return m.initialised && m.open && m.frame_built && ImGui::GetDrawData() && m.gpu_device && !m.shot_path.empty() &&
           !m.shot_taken && m.frames_drawn >= 1;
}

void menu_shot_from_pixels(const void* pixels, int width, int height, int bgra) {
    if (!shot_pending(menu_state())) return;
    // The surface borrows the caller's memory, which must hold packed rows of width * 4 bytes and
    // stay valid until the surface is destroyed. Null pixels still go through menu_shot_write, so
    // the failure is logged and the shot counts as taken.
    SDL_Surface* picture =
        pixels ? SDL_CreateSurfaceFrom(width, height, bgra ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_XBGR8888,
                                       const_cast<void*>(pixels), width * 4)
               : nullptr;
    menu_shot_write(picture);
    SDL_DestroySurface(picture);
}

void menu_shutdown() {
    MenuState& m = menu_state();
    if (!m.initialised) return;
    // The run ends here: no later save will try a refused one again.
    if (kestrune::pages_save_now(m.pages) && !m.pages.save_error.empty())
        port_log("settings: %s", kestrune::pages_save_error_lost(m.pages, "menu's").c_str());
    // Only one init function can have got past menu_init, so no renderer means the GPU backend.
    // The renderer backend ends first, then the SDL3 one, and the context they both use last.
    if (m.renderer)
        ImGui_ImplSDLRenderer3_Shutdown();
    else
        ImGui_ImplSDLGPU3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    // Drops the pages too, so the save must come before it. With initialised false again, the
    // other hooks do nothing and a new set-up is possible.
    m = MenuState();
}

std::string menu_wider_windows() {
    std::string items;
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        // WasActive tells of the frame before the one just drawn, so a window in its very first
        // frame is not measured.
        if (!window->WasActive || window->Hidden) continue;
        // How far the content reached past the right edge of the window's work area: 812 against
        // 800 gives 12 and is shown as "(12 px)". Content that fits gives zero or less, and
        // fractions of a pixel are let through.
        const float overflow = window->DC.CursorMaxPos.x - window->WorkRect.Max.x;
        if (overflow < 1) continue;
        std::string name = window->Name;
        // "Menu/list_1A2B3C4D" first becomes "list_1A2B3C4D"; its ninth character from the end is
        // "_", so the cut below leaves "list".
        if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
        // Dear ImGui names a child window "parent/name_XXXXXXXX".
        if (name.size() >= 9 && name[name.size() - 9] == '_') name.resize(name.size() - 9);
        char px[32];
        SDL_snprintf(px, sizeof px, " (%.0f px)", overflow);
        items += (items.empty() ? "" : ", ") + name + px;
    }
    return items;
}
