// The game program as the launcher's child: the lookup, the folders and the command line, the
// settings check polled against its time limit, and the run's output split into lines.
#include "launcher/game_process.h"

#include <algorithm>
#include <cstdio>

#include "launcher/game_exit.h"
#include "launcher/launcher_log.h"
#include "runtime/core/printable.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Runs the game program as a child process and turns its output and its end into state the
// launcher can read. Both kinds of run create the child through create_child and empty its pipe
// with drain. ChildRun collects capped raw text and kills a child that outlives its limit;
// GameProbeRun wraps one and sorts its end into a GameProbe. GameProcess has no time limit and
// feeds the bytes to a log and a line splitter. In both, a non-null process pointer means
// "running", and poll must be called repeatedly, as it reads the pipe and notices the end.
constexpr size_t kPipeReadSize = 4096;
constexpr Uint32 kProbePollMs = 5;
constexpr const char* kCrashReportPrefix = "port: crash report: ";
constexpr const char* kVersionPrefix = "port: version ";

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A child with no input and its standard output read by the launcher; its standard error goes
// there too, or nowhere. The launcher's environment is copied, with QLM_LAUNCHER=1 and extra
// added, so that the launcher's own environment never changes.
SDL_Process* create_child(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& extra, bool with_errors = true) {
    // The pointers borrow from args, which must stay unchanged until the child is created; SDL
    // finds the end of the list by the null.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    // A copy of SDL's environment (what SDL_getenv reads and SDL_SetEnvironmentVariable
    // changes), not of the C library's.
    SDL_Environment* env = SDL_CreateEnvironment(false);
    if (env == nullptr) return nullptr;
    if (char** vars = SDL_GetEnvironmentVariables(SDL_GetEnvironment())) {
        for (char** var = vars; *var != nullptr; var++) {
            // Split at the first '=', so a value may hold more of them: "A=b=c" gives the name A
            // and the value "b=c".
            const char* equals = SDL_strchr(*var, '=');
            if (equals == nullptr) continue;
            const std::string name(*var, static_cast<size_t>(equals - *var));
            SDL_SetEnvironmentVariable(env, name.c_str(), equals + 1, true);
        }
        SDL_free(vars);
    }
    // Later settings overwrite earlier ones: the inherited value goes first, then this one, then
    // extra.
    SDL_SetEnvironmentVariable(env, "QLM_LAUNCHER", "1", true);
    for (const auto& [name, value] : extra) SDL_SetEnvironmentVariable(env, name.c_str(), value.c_str(), true);
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, argv.data());
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ENVIRONMENT_POINTER, env);
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDIN_NUMBER, SDL_PROCESS_STDIO_NULL);
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDOUT_NUMBER, SDL_PROCESS_STDIO_APP);
    // Sharing one pipe gives the caller a single text and leaves no second pipe to be drained.
    if (with_errors) SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_STDERR_TO_STDOUT_BOOLEAN, true);
    else SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDERR_NUMBER, SDL_PROCESS_STDIO_NULL);
    SDL_Process* process = SDL_CreateProcessWithProperties(props);
    // The properties only point at argv and env, so both have to last until the create call has
    // returned.
    SDL_DestroyProperties(props);
    SDL_DestroyEnvironment(env);
    return process;
}

// Calls take(bytes, count) for every chunk the child's output holds now.
template <typename Take>
void drain(SDL_Process* process, Take take) {
    // The pipe does not block: a read of 0 means either nothing to read yet or the end of output.
    // Only SDL_WaitProcess tells whether the child has ended.
    SDL_IOStream* out = SDL_GetProcessOutput(process);
    if (out == nullptr) return;
    char buffer[kPipeReadSize];
    size_t n;
    while ((n = SDL_ReadIO(out, buffer, sizeof buffer)) > 0) take(buffer, n);
}

void trim_line_ends(std::string& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

}  // namespace

std::string find_game(const std::string& option, const std::string& launcher_dir,
                      std::vector<std::string>* looked_at) {
    std::vector<std::string> candidates;
    // A given option is the sole candidate, so a mistyped path yields "" instead of quietly
    // starting another game. The search ends at the first hit, which is then the last entry added
    // to looked_at.
    if (!option.empty()) {
        candidates.push_back(option);
    } else {
        const char* env = SDL_getenv("QLM_GAME");
        if (env != nullptr && env[0] != '\0') candidates.push_back(env);
        candidates.push_back(path_join(launcher_dir, kGameFileName));
        candidates.push_back(path_join(path_join(path_dir(launcher_dir), kGameBuildFolder), kGameFileName));
    }
    for (const std::string& candidate : candidates) {
        if (looked_at != nullptr) looked_at->push_back(candidate);
        if (path_is_file(candidate)) return candidate;
    }
    return "";
}

std::string launcher_mods_dir(const std::string& settings_dir) { return path_join(settings_dir, "mods"); }
std::string launcher_crashes_dir(const std::string& settings_dir) { return path_join(settings_dir, "crashes"); }
std::string launcher_logs_dir(const std::string& settings_dir) { return path_join(settings_dir, "logs"); }

std::vector<std::string> game_argv(const std::string& game, const SettingsFile& file) {
    return {game, "--config", file.path, "--crash-dir", launcher_crashes_dir(file.dir),
            "--mods-dir", launcher_mods_dir(file.dir)};
}

bool ChildRun::start(const std::vector<std::string>& args, bool with_errors, Uint64 limit_ms, size_t output_limit,
                     std::string& error) {
    // Has to come before the resets: it ends a run still going, whose handle would be overwritten
    // below, and sets status_ while doing so.
    stop();
    output_.clear();
    timed_out_ = false;
    status_ = 0;
    limit_ms_ = limit_ms;
    output_limit_ = output_limit;
    process_ = create_child(args, {}, with_errors);
    if (process_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    started_ = SDL_GetTicks();
    return true;
}

void ChildRun::read_output() {
    drain(process_, [this](const char* bytes, size_t n) {
        // Bytes past the limit are still read, only not kept, because a child facing a full pipe
        // would stall. With a limit of 65536 and 65000 bytes held, a chunk of 4096 adds 536.
        if (output_.size() < output_limit_) output_.append(bytes, std::min(n, output_limit_ - output_.size()));
    });
}

bool ChildRun::poll() {
    if (process_ == nullptr) return false;
    read_output();
    int status = 0;
    if (SDL_WaitProcess(process_, false, &status)) {
        // The child may have written between the first read and its end; this takes the rest
        // before the handle, and the pipe with it, goes.
        read_output();
        SDL_DestroyProcess(process_);
        process_ = nullptr;
        status_ = status;
        return false;
    }
    // Tested only after the wait found the child still running, so one that ended by itself keeps
    // its real status even when this poll comes late.
    if (SDL_GetTicks() - started_ < limit_ms_) return true;
    timed_out_ = true;
    stop();
    return false;
}

void ChildRun::stop() {
    // With no child left, status_ stays as poll set it; kGameStatusUnknown replaces it only when a
    // run is cut short here.
    if (process_ == nullptr) return;
    SDL_KillProcess(process_, true);
    // This wait blocks until the killed child is reaped.
    SDL_WaitProcess(process_, true, nullptr);
    SDL_DestroyProcess(process_);
    process_ = nullptr;
    status_ = kGameStatusUnknown;
}

bool GameProbeRun::start(const std::string& game, const std::string& settings_path) {
    // A fresh result is already PROBE_FAILED, so the failures below only fill in the text.
    result_ = GameProbe{};
    if (child_.running()) {
        result_.text = "the settings check is already running";
        return false;
    }
    const std::vector<std::string> args = {game, "--config", settings_path, "--mods-dir",
                                           launcher_mods_dir(path_dir(settings_path)), "--print-settings"};
    std::string error;
    if (!child_.start(args, true, kProbeLimitMs, kProbeOutputLimit, error)) {
        result_.text = "cannot run " + game + ": " + error;
        return false;
    }
    return true;
}

bool GameProbeRun::poll() {
    // Makes finish run once per check: after the poll that saw the end, further calls stop here
    // and the result stands.
    if (!child_.running()) return false;
    if (child_.poll()) return true;
    finish();
    return false;
}

void GameProbeRun::finish() {
    const std::string& output = child_.output();
    const int32_t status = child_.status();
    // Comes before the status tests, as a killed child has only kGameStatusUnknown, which would
    // end up in the last branch without naming the time limit.
    if (child_.timed_out()) {
        // A game that hangs in its check must not hold the launcher: it was killed and reaped.
        result_ = {PROBE_FAILED, "the settings check (--print-settings) did not end within " +
                                     std::to_string(kProbeLimitMs / 1000) + " s", output};
    } else if (status == 0) {
        result_ = {PROBE_OK, "", output};
    } else if (status == kGameStatusRejected) {
        // Status 64 covers both refused settings and an unknown option. A usage text without
        // --crash-dir counts as too old although this check never passes that option, because
        // game_argv does.
        const bool knows_all = output.find("--config") != std::string::npos &&
                               output.find("--crash-dir") != std::string::npos &&
                               output.find("--mods-dir") != std::string::npos;
        if (starts_with(output, "usage:") && !knows_all) result_ = {PROBE_TOO_OLD, "", output};
        else result_ = {PROBE_REJECTED, refusing_line(output), output};
    } else {
        result_ = {PROBE_FAILED, "the settings check (--print-settings) " + game_exit_text(status) + "\n" + output,
                   output};
    }
    trim_line_ends(result_.text);
}

GameProbe game_probe(const std::string& game, const std::string& settings_path) {
    GameProbeRun run;
    // When the start fails the loop is skipped and the result already holds the reason.
    if (run.start(game, settings_path))
        while (run.poll()) SDL_Delay(kProbePollMs);
    return run.result();
}

GameProcess::~GameProcess() {
    // Destroying the handle does not end the process, which is how the game outlives this object.
    if (process != nullptr) SDL_DestroyProcess(process);
    close_log();
}

void GameProcess::close_log() {
    if (log != nullptr) SDL_CloseIO(log);
    log = nullptr;
}

bool GameProcess::start(const std::vector<std::string>& args, std::string& error, bool echo,
                        const std::string& path) {
    // Refused before anything is reset, so the current run keeps its log, lines and paths.
    if (process != nullptr) {
        error = "the game is already running";
        return false;
    }
    close_log();
    log_path.clear();
    if (!path.empty()) {
        log = SDL_IOFromFile(path.c_str(), "wb");
        // A log that cannot be opened is reported but does not prevent the run; log_path then
        // stays empty.
        if (log != nullptr) log_path = path;
        else launcher_log("cannot write " + path + ": " + SDL_GetError());
    }
    crash_report_path.clear();
    version.clear();
    command.clear();
    for (size_t i = 0; i < args.size(); i++) command += (i == 0 ? "" : " ") + args[i];
    lines.clear();
    line.clear();
    exit_status = 0;
    echo_output = echo;
    if (args.empty()) {
        error = "cannot start the game: no program";
        return false;
    }
    process = create_child(args, environment);
    if (process == nullptr) {
        error = "cannot start " + args[0] + ": " + SDL_GetError();
        return false;
    }
    return true;
}

void GameProcess::read_output() {
    if (process == nullptr) return;
    drain(process, [this](const char* bytes, size_t n) {
        take_output(bytes, n);
        if (echo_output) std::fwrite(bytes, 1, n, stderr);
    });
}

void GameProcess::end_line() {
    // The game writes the path as one readable line (a folder's name may hold any bytes).
    if (starts_with(line, kCrashReportPrefix))
        crash_report_path = printable_decode(std::string_view(line).substr(SDL_strlen(kCrashReportPrefix)));
    else if (version.empty() && starts_with(line, kVersionPrefix)) version = line.substr(SDL_strlen(kVersionPrefix));
    // The prefixes are tested before this, since the move leaves line unspecified; the clear makes
    // it usable again.
    lines.push_back(std::move(line));
    line.clear();
    // One line is added per call, so removing one is enough: 201 becomes 200.
    if (lines.size() > kGameLinesKept) lines.pop_front();
}

void GameProcess::take_output(const char* bytes, size_t count) {
    if (count == 0) return;
    // Written before the splitting, so the log also gets the carriage returns and the overlong
    // tails dropped below.
    if (log != nullptr) SDL_WriteIO(log, bytes, count);
    // A line may span several calls: "ab\r\ncd" completes "ab" and leaves "cd" in line for the
    // next chunk. Past kGameLineLimit, bytes are dropped until the next line feed.
    for (size_t i = 0; i < count; i++) {
        const char c = bytes[i];
        if (c == '\n') end_line();
        else if (c != '\r' && line.size() < kGameLineLimit) line += c;
    }
}

bool GameProcess::poll() {
    if (process == nullptr) return false;
    read_output();
    int status = 0;
    if (!SDL_WaitProcess(process, false, &status)) return true;
    read_output();
    // A last line without a line feed would never reach end_line, and its crash report path or
    // version would be lost. The added line feed goes to the log too, so the log must still be
    // open.
    if (!line.empty()) take_output("\n", 1);
    exit_status = status;
    SDL_DestroyProcess(process);
    process = nullptr;
    close_log();
    return false;
}

void GameProcess::stop() {
    if (process != nullptr) {
        SDL_KillProcess(process, true);
        int status = 0;
        SDL_WaitProcess(process, true, &status);
        // The status comes from the wait, such as -9 after SIGKILL, where ChildRun::stop records
        // kGameStatusUnknown. Output still in the pipe is not read.
        exit_status = status;
        SDL_DestroyProcess(process);
        process = nullptr;
    }
    close_log();
}

}  // namespace kestrune
