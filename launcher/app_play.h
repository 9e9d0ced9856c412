// The launcher's game: where the program is, its process and how its run ended. Stand-in
// until playing is built: it finds the program given by --game and never starts it.
#pragma once
#include <string>
#include <vector>

namespace kestrune {

struct LauncherPlay {
    std::string game_path;  // "" when no game program was found
    bool echo_game_output = true;
    std::vector<std::string> game_candidates;  // the paths looked at, in order
    std::string play_message;

    // A game process is running.
    bool running() const { return false; }
};

// The game program: the --game value when it names a file; the candidates looked at go to
// candidates.
std::string find_game(const std::string& option, const std::string& launcher_dir,
                      std::vector<std::string>& candidates);
// The data mods of the launcher's settings directory.
std::string launcher_mods_dir(const std::string& settings_dir);

}  // namespace kestrune
