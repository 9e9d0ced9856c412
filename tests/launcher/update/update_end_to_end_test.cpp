// The launcher program updating itself end to end, on an X server of the test's own, with the
// real curl against a local HTTPS server that counts its requests: a fake AppImage (a copy of
// the launcher in a folder of its own, named by APPIMAGE with that folder as APPDIR) answered
// with "Update now" by QLM_LAUNCHER_UPDATE_NOW, a release whose package records how it was
// started, and the refusals that must download nothing. The update source is the option's:
// without it, or with --no-update-check, nothing is asked.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/update/download_verify.h"
#include "support/web_requests.h"
#include "support/xvfb.h"

extern char** environ;

namespace { namespace QLM_UNIT {

const std::string kRepository = "owner/game";
const std::string kApi = "/repos/owner/game/releases/latest";
const std::string kPackage = "quilmo-9.9.9-x86_64.AppImage";
const std::string kDownload = "/dl/" + kPackage;

// The launcher started in the background with its standard error in a file; stopped with
// SIGTERM (SDL turns it into a quit) unless it has ended by itself.
class BackgroundLauncher {
  public:
    BackgroundLauncher(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& err_path)
        : err_path_(err_path) {
        std::vector<std::string> entries;
        for (char** e = environ; *e != nullptr; e++) entries.push_back(*e);
        entries.insert(entries.end(), env.begin(), env.end());
        std::vector<std::string> argv_text = {program};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundLauncher() { stop(); }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::string err() const { return read_file(err_path_); }
    // Waits up to a minute for the text in its standard error, or for its end.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 1200; i++) {
            if (err().find(text) != std::string::npos) return true;
            if (ended()) return err().find(text) != std::string::npos;
            SDL_Delay(50);
        }
        return false;
    }
    // Waits up to a minute for the process to end by itself; its exit status, or -1.
    int wait_exit() {
        for (int i = 0; i < 1200 && !ended(); i++) SDL_Delay(50);
        return exit_status_;
    }
    // SIGTERM, then its exit status (-1 when a signal ended it).
    int stop() {
        if (!ended() && pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            if (waitpid(pid_, &status, 0) == pid_) record(status);
        }
        return exit_status_;
    }

  private:
    bool ended() {
        if (pid_ <= 0 || done_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        record(status);
        return true;
    }
    void record(int status) {
        done_ = true;
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err_path_;
    pid_t pid_ = -1;
    bool done_ = false;
    int exit_status_ = -1;
};

std::string release_answer(const std::string& size_member, const std::string& digest, const std::string& url) {
    return "{\"tag_name\":\"v9.9.9\",\"html_url\":\"https://github.com/kestrune/quilmo/releases/tag/v9.9.9\","
           "\"assets\":[{\"name\":\"" + kPackage + "\"" + size_member + ",\"digest\":\"sha256:" + digest +
           "\",\"browser_download_url\":\"" + url + "\"}]}";
}

int count_of(const std::string& lines, const std::string& line) {
    int count = 0;
    for (size_t at = lines.find(line + "\n"); at != std::string::npos; at = lines.find(line + "\n", at + 1))
        if (at == 0 || lines[at - 1] == '\n') count++;
    return count;
}

// The fake AppImage install, the release's package (a script that records its arguments and
// environment) on the server, and the launcher's settings folder.
class LauncherUpdatesItself : public CurlToLocalServer {
  protected:
    void SetUp() override {
        CurlToLocalServer::SetUp();
        ASSERT_EQ(display.start(), "") << "(Xvfb comes with scripts/deps.sh)";
        std::filesystem::create_directories(app_dir);
        std::filesystem::copy_file(QLM_LAUNCHER_BINARY, appimage);
        std::filesystem::permissions(appimage, std::filesystem::perms::owner_all);
        original = read_file(appimage);
        package = "#!/bin/sh\n{ for a; do echo \"arg $a\"; done; env; echo end; } > '" + record + "'\n";
        std::filesystem::create_directories(server.www() + "/dl");
        write_file(server.www() + kDownload, package);
        std::string error;
        package_digest = kestrune::file_sha256(server.www() + kDownload, error);
        ASSERT_EQ(error, "");
    }
    void answer(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(server.www() + kApi).parent_path());
        write_file(server.www() + kApi, text);
    }
    std::vector<std::string> environment(bool update_now) const {
        std::vector<std::string> env = {"DISPLAY=" + display.display,
                                        "SDL_VIDEO_DRIVER=x11",
                                        "SDL_RENDER_DRIVER=software",
                                        "APPIMAGE=" + appimage,
                                        "APPDIR=" + app_dir,
                                        "QLM_LAUNCHER_RELEASES_API=" + server.base(),
                                        "QLM_GAME=" + app_dir + "/no-game",
                                        "ASAN_OPTIONS=detect_leaks=0"};
        if (update_now) env.push_back("QLM_LAUNCHER_UPDATE_NOW=1");
        return env;
    }
    // With the update source given, unless with_source is false (this build's: none).
    BackgroundLauncher start(const std::vector<std::string>& extra_args, bool update_now = true,
                             const std::string& err_name = "launcher.err", bool with_source = true) {
        std::vector<std::string> args = {"--config-dir", settings};
        if (with_source) args.insert(args.end(), {"--update-repository", kRepository});
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        return BackgroundLauncher(appimage, args, environment(update_now), dir / err_name);
    }
    // A download of the release in the settings folder, or the new image beside the old one.
    bool download_left() const {
        if (file_exists(app_dir + "/.quilmo.AppImage.update")) return true;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(settings, error))
            if (entry.path().filename().string().rfind("quilmo-update-", 0) == 0) return true;
        return false;
    }

    xvfb display;
    ScratchDir dir;
    std::string app_dir = dir / "Apps";
    std::string appimage = dir / "Apps/quilmo.AppImage";
    std::string settings = dir / "settings";
    std::string record = dir / "relaunched.txt";
    std::string original, package, package_digest;
};

TEST_F(LauncherUpdatesItself, DownloadsVerifiesReplacesTheAppImageAndStartsIt) {
    answer(release_answer(",\"size\":" + std::to_string(package.size()), package_digest, server.url(kDownload)));
    BackgroundLauncher run = start({"--game", app_dir + "/no-game"});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.wait_exit(), 0) << run.err();
    const std::string err = run.err();
    EXPECT_NE(err.find("launcher: update: Update now, answered by QLM_LAUNCHER_UPDATE_NOW\n"), std::string::npos) << err;
    EXPECT_NE(err.find(" matches the release's SHA-256\n"), std::string::npos) << err;

    std::string recorded;
    for (int i = 0; i < 400 && (recorded = read_file(record)).find("\nend\n") == std::string::npos; i++) SDL_Delay(50);
    EXPECT_EQ(read_file(appimage), package) << "the new AppImage is in place";
    EXPECT_EQ(recorded.rfind("arg --config-dir\narg " + settings + "\narg --update-repository\narg " + kRepository +
                                 "\narg --game\narg " + app_dir + "/no-game\n",
                             0),
              0u)
        << recorded;
    EXPECT_EQ(recorded.find("QLM_LAUNCHER_UPDATE_NOW"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("APPIMAGE=" + appimage), std::string::npos) << recorded;
    const std::string requests = server.requests();
    EXPECT_EQ(count_of(requests, kApi), 1) << requests;
    EXPECT_EQ(count_of(requests, kDownload), 1) << requests;
    EXPECT_FALSE(download_left());
}

TEST_F(LauncherUpdatesItself, RefusesOrRejectsWhatCannotBeVerifiedAndLeavesTheAppImage) {
    struct Case {
        const char* what;
        std::string answer;
        std::string message;
        int downloads;
    };
    const std::string size = ",\"size\":" + std::to_string(package.size());
    const std::vector<Case> cases = {
        {"a wrong digest", release_answer(size, std::string(64, '0'), server.url(kDownload)),
         "launcher: update: The download did not pass its check (the download " + settings +
             "/quilmo-update-PID.AppImage is damaged or not the release: its SHA-256 is " + package_digest,
         1},
        {"an http address", release_answer(size, package_digest, "http://127.0.0.1:9/" + kPackage),
         "launcher: update: The release's package address is not https (http://127.0.0.1:9/" + kPackage +
             "): nothing was downloaded or changed.\n",
         0},
        {"no size", release_answer("", package_digest, server.url(kDownload)),
         "launcher: update: The release gives no size for " + kPackage +
             ", so a download could not be bounded: nothing was downloaded or changed.\n",
         0},
    };
    for (const Case& c : cases) {
        answer(c.answer);
        const std::string before = server.requests();
        BackgroundLauncher run = start({});
        ASSERT_TRUE(run.started()) << c.what;
        // The download is named after the launcher that writes it.
        std::string message = c.message;
        if (const size_t at = message.find("PID"); at != std::string::npos)
            message.replace(at, 3, std::to_string(run.pid()));
        EXPECT_TRUE(run.wait_for(message)) << c.what << "\n" << run.err();
        EXPECT_EQ(run.stop(), 0) << c.what << "\n" << run.err();
        const std::string requests = server.requests().substr(before.size());
        EXPECT_EQ(count_of(requests, kApi), 1) << c.what << "\n" << requests;
        EXPECT_EQ(count_of(requests, kDownload), c.downloads) << c.what << "\n" << requests;
        EXPECT_FALSE(download_left()) << c.what;
        EXPECT_EQ(read_file(appimage), original) << c.what;
        EXPECT_FALSE(file_exists(record)) << c.what;
    }
}

TEST_F(LauncherUpdatesItself, NoUpdateCheckOrNoSourceMakesNoRequest) {
    answer(release_answer(",\"size\":" + std::to_string(package.size()), package_digest, server.url(kDownload)));
    for (bool no_check : {true, false}) {
        SCOPED_TRACE(no_check ? "--no-update-check" : "no source");
        BackgroundLauncher run = no_check ? start({"--no-update-check"}) : start({}, true, "launcher.err", false);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for("launcher: settings in " + settings)) << run.err();
        // A launcher with the source, started after it in the same environment, reaches the
        // server and finds the release: the first had every chance to ask as well.
        const size_t before = count_of(server.requests(), kApi);
        BackgroundLauncher control = start({}, false, "control.err");
        ASSERT_TRUE(control.started());
        ASSERT_TRUE(control.wait_for("launcher: update check (owner/game): 9.9.9 is available")) << control.err();
        EXPECT_EQ(count_of(server.requests(), kApi), before + 1) << server.requests();
        // Status 0: the first launcher built its App, where a check would have started.
        EXPECT_EQ(run.stop(), 0) << run.err();
        EXPECT_EQ(count_of(server.requests(), kApi), before + 1) << server.requests();
        EXPECT_EQ(run.err().find("launcher: update check ("), std::string::npos) << run.err();
        EXPECT_EQ(read_file(appimage), original);
        EXPECT_EQ(control.stop(), 0) << control.err();
    }
}

}}  // namespace
