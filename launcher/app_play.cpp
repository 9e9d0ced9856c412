// The play flow: Play saves the settings (the frames go on while the save waits for another
// program's lock), has the game check them, prepares the run log and the crash folder and
// starts the game with the launcher hidden; each frame watches the check and the run, and
// after the end brings the launcher back with the settings as the game left them and, after a
// run that went wrong, the crash view.
#include "launcher/app_play.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "launcher/app.h"
#include "launcher/game_exit.h"
#include "launcher/launcher_log.h"
#include "settings/paths.h"

namespace kestrune {

std::string read_crash_report(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; a regular file ignores it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "(cannot read " + path + ": " + std::strerror(errno) + ")";
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return "(not a regular file: " + path + ")";
    }
    // One byte past the shown size tells a longer report from one of exactly that size.
    std::string text(kCrashReportShown + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            close(fd);
            return "(cannot read " + path + ": " + std::strerror(saved) + ")";
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(got);
    if (got > kCrashReportShown) {
        text.resize(kCrashReportShown);
        text += "\n(truncated)\n";
    }
    return text;
}

void App::start_play() {
    play.play_message.clear();
    play.message_in_view = false;
    play.last_lines.clear();
    if (play.running()) return;
    if (play.game_path.empty()) {
        play.play_message = "The game was not found.";
        return;
    }
    pages.changed = true;
    play.saving = true;
    save_then([this] {
        play.saving = false;
        // A save that waited may end with the player on another page: Play's refusal brings
        // back the page that says why.
        if (!pages.save_error.empty()) {
            play.play_message = "The settings could not be saved: " + pages.save_error;
            page = PAGE_PLAY;
            return;
        }
        // The check runs while the frames go on; poll_game carries on when it ends.
        if (!play.probe.start(play.game_path, settings_file->path)) {
            play.play_message = "The game could not be run: " + play.probe.result().text;
            page = PAGE_PLAY;
        }
    });
}

void App::start_game_after_check(const GameProbe& probe) {
    // A refusal comes back to the Play page, which says why, as a run that went wrong does: the
    // player may have turned to another page while the check ran. The page shows the line that
    // refused; the log has all the check said.
    if (probe.kind != PROBE_OK && play.echo_game_output)
        std::fwrite(probe.output.data(), 1, probe.output.size(), stderr);
    switch (probe.kind) {
    case PROBE_REJECTED:
        play.play_message = "The game does not accept the settings file" +
                            (probe.text.empty() ? "." : ":\n" + game_refusal(probe.text));
        break;
    case PROBE_TOO_OLD:
        play.play_message = "This game build is too old for the launcher: it has no --config. Rebuild it from the "
                            "current source (bash scripts/build.sh).";
        break;
    case PROBE_FAILED: play.play_message = "The game could not be run: " + probe.text; break;
    case PROBE_OK: break;
    }
    if (probe.kind != PROBE_OK) {
        page = PAGE_PLAY;
        return;
    }
    const std::vector<std::string> args = game_argv(play.game_path, *settings_file);
    std::string log_path;
    const std::string logs = launcher_logs_dir(settings_file->dir);
    if (create_directories(logs, nullptr)) {
        log_path = path_join(logs, "last-run.log");
        if (path_is_file(log_path)) SDL_RenamePath(log_path.c_str(), path_join(logs, "last-run.1.log").c_str());
    }
    create_directories(launcher_crashes_dir(settings_file->dir), nullptr);
    std::string error;
    if (!play.game.start(args, error, play.echo_game_output, log_path)) {
        play.play_message = error;
        page = PAGE_PLAY;
        return;
    }
    play.crash_report_path.clear();
    play.crash_report_text.clear();
    play.last_command = play.game.command;
    launcher_log("started " + play.last_command);
    SDL_HideWindow(window);
}

// The game may have changed settings.json in its own menu: the pages take the file as it is
// now, before anything of the launcher can save over it.
void App::reload_settings() {
    const std::string mod = pages.selected_mod;
    pages_load(pages, settings_dir, pages.builtin_mods_dir, pages.data_mods_dir, pages.game_found);
    if (pages_find_mod(pages, mod) != nullptr) pages_select_mod(pages, mod);
    SDL_strlcpy(path_input, settings_file->settings.disc.path.c_str(), sizeof path_input);
}

void App::poll_game() {
    if (play.probe.running()) {
        if (!play.probe.poll()) start_game_after_check(play.probe.result());
        return;
    }
    if (!play.game.running() || play.game.poll()) return;
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    const int32_t status = play.game.exit_status;
    launcher_log("the game " + game_exit_text(status));
    play.game_version = play.game.version;
    reload_settings();
    if (status == 0) return;

    const std::deque<std::string>& lines = play.game.lines;
    play.play_message = game_exit_message(status, lines);
    const size_t first = lines.size() > kPlayLinesShown ? lines.size() - kPlayLinesShown : 0;
    play.last_lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
    play.crash_report_path = play.game.crash_report_path;
    if (!play.crash_report_path.empty()) {
        play.crash_report_text = read_crash_report(play.crash_report_path);
        launcher_log("crash report: " + play.crash_report_path);
    }
    page = PAGE_PLAY;
}

}  // namespace kestrune
