// The update screen groups' App and its base options.
#include "launcher/selftest/update_screen_app.h"

#include "settings/paths.h"

namespace kestrune {

// Rebuilds the launcher App again and again on one window and one settings folder, so what one App
// saves is there for the next to load.
UpdateScreenApp::UpdateScreenApp(SDL_Window* window_, SDL_Renderer* renderer_, const std::string& settings_folder,
                                 const std::string& self_test_folder)
    : window(window_), renderer(renderer_), dir{settings_folder, 0, ""},
      pictures(path_join(self_test_folder, "screens")) {}

AppOptions UpdateScreenApp::options() {
    AppOptions o;
    o.repository = "owner/game";
    o.version = "0.4.1";
    o.echo_game_output = false;
    // The opener holds a pointer to this object, so the options and an App made from them must not
    // outlive it.
    o.url_opener = [this](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    return o;
}

App& UpdateScreenApp::make(const AppOptions& options) {
    // Assigning alone would build the new App while the old one still lived, with both on the same
    // window and settings folder.
    app.reset();
    app = std::make_unique<App>(window, renderer, dir, options);
    app->page = PAGE_PLAY;
    return *app;
}

void UpdateScreenApp::picture(const char* name) { app->frame(path_join(pictures, name).c_str()); }

}  // namespace kestrune
