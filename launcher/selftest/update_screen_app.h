// What the update screen groups share: the window, the App's settings folder, the pictures
// folder, the URLs the App was asked to open, and the App itself, made anew for each start.
#pragma once
#include <SDL3/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/app.h"

namespace kestrune {

struct UpdateScreenApp {
    UpdateScreenApp(SDL_Window* window, SDL_Renderer* renderer, const std::string& settings_folder,
                    const std::string& self_test_folder);

    // The groups' base options: the repository "owner/game", the version "0.4.1", the game's
    // output not echoed, and every URL to open recorded in opened.
    AppOptions options();
    // The App destroyed and made again with these options, on the Play page; no frame yet.
    App& make(const AppOptions& options);
    // One frame, written as the picture of this name.
    void picture(const char* name);

    SDL_Window* window;
    SDL_Renderer* renderer;
    SettingsDir dir;
    std::string pictures;
    std::vector<std::string> opened;
    std::unique_ptr<App> app;
};

}  // namespace kestrune
