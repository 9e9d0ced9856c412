// Stand-in of the launcher's game: the program's path, the disc's state on the Play page, no
// start.
#include "launcher/app_play.h"

#include <imgui.h>

#include "launcher/app.h"
#include "menu/widgets.h"
#include "settings/paths.h"

namespace kestrune {

std::string find_game(const std::string& option, const std::string&, std::vector<std::string>& candidates) {
    candidates.clear();
    if (option.empty()) return "";
    candidates.push_back(option);
    return path_is_file(option) ? option : "";
}

std::string launcher_mods_dir(const std::string& settings_dir) { return path_join(settings_dir, "mods"); }

void App::poll_game() {}

void App::draw_play_page() {
    if (begin_info_table("play")) {
        info_row("Disc", disc_status_text(disc_state(), disc_revision_name()));
        info_row("Game", play.game_path.empty() ? "not found" : play.game_path);
        ImGui::EndTable();
    }
}

}  // namespace kestrune
