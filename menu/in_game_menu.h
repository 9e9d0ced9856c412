// The game program's in-game menu: its one state record, the set-up on either renderer, the
// environment knobs read there, opening and closing with the save and live re-apply, which
// input it takes from the game, drawing the built frame, its one screenshot and shutdown.
// Building a frame is menu_frame.h; the Settings, Controls and Mods tabs are the pages.
#pragma once
#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

#include "menu/settings_pages.h"

// Gives the runtime this menu (menu_available answers 1 from here on); the programs' registration
// (menu_registration.cpp) calls it before main runs.
void menu_install();

// "QLM" + suffix: the menu's environment variables ("_PORT_MENU_SHOT" -> QLM_PORT_MENU_SHOT).
std::string port_env_name(const char* suffix);

// Set-up once the window and its renderer or GPU device exist; a second call does nothing.
void menu_init_renderer(SDL_Window* window, SDL_Renderer* renderer);
void menu_init_gpu(SDL_Window* window, SDL_GPUDevice* device);
int menu_is_open();
// Opening picks the start tab; closing saves a pending change and applies it live.
void menu_set_open(int shown);
// While open, every polled event: 1 when the game must not see it (a running capture took
// it, or a key or text went to a focused text field of the menu).
int menu_handle_event(const SDL_Event* event);
// 1 while a capture runs, its gamepad inputs are still held, or a text field has focus.
int menu_takes_input();
void menu_render_renderer(SDL_Renderer* renderer);
void menu_render_gpu(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target);
int menu_shot_due();
// pixels: width x height, 4 bytes each, B, G, R order when bgra is set, else R, G, B.
void menu_shot_from_pixels(const void* pixels, int width, int height, int bgra);
// Saves pending changes, shuts Dear ImGui down and forgets everything.
void menu_shutdown();

// The windows of the current Dear ImGui frame whose contents reach past their work
// rectangle, as "name (N px)" joined by ", " (child windows by their own name); "" when none.
std::string menu_wider_windows();

enum : int32_t { MENU_TAB_GAME = 0, MENU_TAB_SETTINGS = 1, MENU_TAB_CONTROLS = 2, MENU_TAB_MODS = 3, MENU_TABS = 4 };
extern const char* const menu_tab_names[MENU_TABS];

struct MenuState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;    // the software path
    SDL_GPUDevice* gpu_device = nullptr; // the GPU path
    bool initialised = false;
    bool open = false;
    bool frame_built = false;   // a frame was built since the last opening or closing
    bool focus_request = false; // the next Game tab frame focuses "Resume"
    float scale = 0;            // the UI scale last applied; 0: none yet
    std::string shot_path;      // empty: no screenshot
    bool shot_taken = false;
    int32_t frames_drawn = 0;   // since the last opening or closing
    kestrune::SettingsPages pages;
    bool settings_present = false; // started with --config: the settings tabs exist
    bool launcher = false;         // QLM_LAUNCHER set: "Quit to launcher"
    int32_t tab = MENU_TAB_GAME;
    int32_t start_tab = MENU_TAB_GAME;
};

// The one record of the run.
MenuState& menu_state();
