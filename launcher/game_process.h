// The game program as the launcher's child: where it is, the folders the launcher keeps for
// it, its command line, the settings check before a run, and the running game with its output
// (the run log, the last lines, the crash-report and version lines) and its end. Not the Play
// page nor the flow around a run (app_play.h).
#pragma once
#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_file.h"

namespace kestrune {

// The game program's file name and the development tree's build folder beside the launcher's.
constexpr const char* kGameFileName = "quilmo";
constexpr const char* kGameBuildFolder = "port-sdl";
// Output lines kept in memory by a run, and the longest one kept (the log gets every byte).
constexpr size_t kGameLinesKept = 200;
constexpr size_t kGameLineLimit = 64 << 10;
// The settings check: how long it may take, and how much of its output is kept.
constexpr Uint64 kProbeLimitMs = 20000;
constexpr size_t kProbeOutputLimit = 64 << 10;

// The game executable: the --game value alone when given; else $QLM_GAME (when not empty),
// launcher_dir/quilmo, then the development tree's build ../port-sdl/quilmo. Every path tried
// is appended to looked_at (when given) in order; "" when none is a regular file.
std::string find_game(const std::string& option, const std::string& launcher_dir,
                      std::vector<std::string>* looked_at);

// The folders of the settings directory that the launcher hands the game.
std::string launcher_mods_dir(const std::string& settings_dir);
std::string launcher_crashes_dir(const std::string& settings_dir);
std::string launcher_logs_dir(const std::string& settings_dir);

// A real run's command: game --config FILE --crash-dir DIR/crashes --mods-dir DIR/mods.
std::vector<std::string> game_argv(const std::string& game, const SettingsFile& file);

enum GameProbeKind : int32_t {
    PROBE_OK = 0,        // the game read the settings file and ended with status 0
    PROBE_REJECTED = 1,  // status 64 with the game's line that refused in text
    PROBE_TOO_OLD = 2,   // status 64 with a usage text that lacks an option the launcher passes
    PROBE_FAILED = 3,    // not started, timed out, or any other end; text says how
};

struct GameProbe {
    GameProbeKind kind = PROBE_FAILED;
    std::string text;    // empty for ok and too_old
    std::string output;  // what the check printed, as it printed it
};

// A short run of the game program beside the launcher's own work, without input, watched
// without blocking: its output is kept up to a limit, and a run that outlives its time limit
// is killed. Whoever ends it (stop, or this object going) kills it and reaps it at once.
class ChildRun {
  public:
    ChildRun() = default;
    ~ChildRun() { stop(); }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // with_errors: the child's standard error is kept with its output, else dropped. False
    // with SDL's reason when it could not be created.
    bool start(const std::vector<std::string>& args, bool with_errors, Uint64 limit_ms, size_t output_limit,
               std::string& error);
    // True while the child runs; the call that sees its end, or its time run out, reaps it.
    bool poll();
    // Kills and reaps a child still running.
    void stop();
    bool running() const { return process_ != nullptr; }
    bool timed_out() const { return timed_out_; }
    // The ended child's status (game_exit_text's convention); kGameStatusUnknown once killed.
    int32_t status() const { return status_; }
    const std::string& output() const { return output_; }

  private:
    void read_output();

    SDL_Process* process_ = nullptr;
    Uint64 started_ = 0;
    Uint64 limit_ms_ = 0;
    size_t output_limit_ = 0;
    bool timed_out_ = false;
    int32_t status_ = 0;
    std::string output_;
};

// The settings check: the game run once with --print-settings, watched without blocking. A
// check that outlives kProbeLimitMs is killed; its output beyond kProbeOutputLimit is dropped.
class GameProbeRun {
  public:
    // Starts the check; false when it could not be created (the result then says why).
    bool start(const std::string& game, const std::string& settings_path);
    // True while the check runs; the call that sees its end classifies it. Never blocks.
    bool poll();
    bool running() const { return child_.running(); }
    const GameProbe& result() const { return result_; }

  private:
    void finish();

    ChildRun child_;
    GameProbe result_;
};

// The check, waited for (polled every few milliseconds) with the same time limit.
GameProbe game_probe(const std::string& game, const std::string& settings_path);

// The running game. A run that is still going when this object goes is forgotten, never
// stopped: a game outlives the launcher that started it.
class GameProcess {
  public:
    GameProcess() = default;
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // args[0] is the program, which runs in the launcher's working directory (every path the
    // launcher passes is absolute); an empty log_path: no log. On false, error holds why ("the
    // game is already running" while one runs).
    bool start(const std::vector<std::string>& args, std::string& error, bool echo, const std::string& log_path);
    // True while the game runs; the call that sees its end takes the rest of the output and
    // the status. Never blocks.
    bool poll();
    // Ends a running child (killed, then waited for) and closes the log.
    void stop();
    bool running() const { return process != nullptr; }
    // Reads what the output pipe holds now.
    void read_output();
    // Output bytes to the log unchanged and to the line splitter.
    void take_output(const char* bytes, size_t count);

    // Variables given to the next child on top of the launcher's environment, as NAME, VALUE
    // pairs (QLM_LAUNCHER=1 is always given).
    std::vector<std::pair<std::string, std::string>> environment;
    SDL_Process* process = nullptr;
    int32_t exit_status = 0;  // of the finished run (game_exit_text's convention); 0 while running
    bool echo_output = false;
    std::string line;               // the bytes after the last line feed, at most kGameLineLimit
    std::string command;            // the arguments joined by single blanks, unquoted
    std::string crash_report_path;  // from the last "port: crash report: " line
    std::string version;            // from the first "port: version " line with text after it
    std::string log_path;
    SDL_IOStream* log = nullptr;
    std::deque<std::string> lines;  // the last kGameLinesKept complete lines, oldest first

  private:
    void end_line();
    void close_log();
};

}  // namespace kestrune
