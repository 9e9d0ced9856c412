// The Settings page's Steam section over a fake home with fake providers: every failure and its
// status, nothing touched while Steam runs, Add into a file of two shortcuts and Remove giving
// its bytes back, Update after the launcher moved, a settings.json that cannot be saved, and
// names that must show as typed.
#include "launcher/steam_section.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app.h"
#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/harness.h"
#include "launcher/steam/shortcuts.h"
#include "menu/ui_style.h"
#include "runtime/textures/png_io.h"
#include "settings/paths.h"
#include "support/imgui_driver.h"
#include "support/launcher_window.h"
#include "support/test_support.h"
#include "support/web_requests.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Drives the Steam section both through its methods and through drawn frames, and compares its
// status, the files on disk and the settings record. SteamWorld makes the fake home and acts as
// the section's providers, so a test changes running, own_path or candidates and the next press
// sees it. SectionOnFile runs the section alone with a save that finishes at once, while the
// SteamSectionApp tests run it inside an App, where a save may have to wait for a later frame. A
// press needs look_for_steam before add; update and remove work from the record in settings.json.
const std::string kRunning =
    "Steam is running. Quit Steam first (Steam > Exit; on the Steam Deck, from the desktop), then press ";
const std::string kGone = "It was no longer in Steam's shortcuts (removed in Steam, or the account is gone); forgotten here.";

void put_file(const std::string& path, const std::string& bytes) {
    // ASSERT leaves just this helper; a caller continues after the failure is recorded.
    ASSERT_TRUE(create_directories(path_dir(path), nullptr));
    ASSERT_TRUE(write_file_atomic(path, bytes, nullptr));
}

// The path's kind, size and modification time in nanoseconds; "none" when it does not exist.
std::string stamp(const std::string& path) {
    struct stat st = {};
    // lstat describes a link itself and not its target, so a link replaced by a file changes the
    // stamp.
    if (lstat(path.c_str(), &st) != 0) return "none";
    // The time in nanoseconds makes a rewrite visible even when the new bytes equal the old ones,
    // which comparing contents would miss.
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

// Every path below the folder with its stamp.
std::string listing(const std::string& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        lines.push_back(entry.path().string() + " " + stamp(entry.path().string()));
    // The directory iterator promises no order, so without sorting two listings of an unchanged
    // folder could differ.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// A fake home: ~/.local/share/Steam with account 39734383 ("First Player", its shortcuts.vdf
// holding two shortcuts) and 39734494 (the most recent, no file), and Flatpak's Steam with the
// unnamed account 777; a settings folder; the providers' state.
struct SteamWorld {
    // The paths below are initialised in order from root, home and steam, so these must stay
    // declared before them.
    std::string root = make_scratch_dir();
    std::string home = path_join(root, "home");
    std::string steam = path_join(home, ".local/share/Steam");
    std::string settings = path_join(root, "settings");
    // The shortcuts file of account 39734383, which is where select(0, 0) leads in this world; g1
    // is the same account's picture folder.
    std::string c1 = shortcuts_path(steam, "39734383");
    std::string g1 = steam_grid_dir(steam, "39734383");
    // The launcher's path before a move, and e2 the path after it. The constructor makes neither
    // file; a test fakes the move by setting own_path.
    std::string e1 = path_join(root, "Games/quilmo-launcher");
    std::string e2 = path_join(root, "Moved/quilmo-launcher");
    // Counts the calls of the lookup provider, so a test can show that drawing alone does not
    // search for Steam.
    int lookups = 0;
    bool running = false;
    std::string own_path = e1;
    std::vector<SteamCandidate> candidates = steam_dir_candidates(home, "");

    SteamWorld() {
        std::string error;
        EXPECT_TRUE(selftest_steam_folder(steam, {"userdata/39734494/config"}, error)) << error;
        EXPECT_TRUE(selftest_steam_flatpak_folder(home, error)) << error;
        EXPECT_TRUE(create_directories(settings, nullptr));
        // Another game's picture in the same folder; Add and Remove must both leave it alone.
        put_file(path_join(g1, "12345p.png"), "another game's");
    }

    SteamOptions steam_options() {
        SteamOptions o;
        // The three providers hold a pointer to this world, so the world must outlive the section
        // and must not be moved. They read its fields when called, so changes take effect without
        // a new init.
        o.lookup = [this] {
            lookups++;
            return SteamLookup{candidates};
        };
        o.steam_running = [this] { return running; };
        o.own_path = [this] { return own_path; };
        // A suffix and the bytes to write: the file name is the appid followed by the suffix. The
        // bytes are plain words, which makes them easy to compare after they are written.
        o.pictures = {{"p.png", "capsule"}, {"_icon.png", "icon"}};
        return o;
    }
    AppOptions app_options() {
        AppOptions o;
        o.check_updates = false;
        o.echo_game_output = false;
        o.steam = steam_options();
        return o;
    }
    SettingsDir settings_dir() const { return SettingsDir{settings, SETTINGS_DIR_CONFIG_DIR, ""}; }
    std::string settings_json() const { return read_file(path_join(settings, "settings.json")); }
};

// The section over a SettingsFile of the world's settings folder, saved as the App saves it.
struct SectionOnFile {
    // Declared before section, which keeps a pointer to it: members are destroyed in reverse
    // order, so the file outlives the section.
    SettingsFile file;
    SteamSection section;
    explicit SectionOnFile(SteamWorld& world, const std::string& dir) {
        file.load(dir);
        // The section hands over a continuation to call with an empty string once saved, or with
        // the reason for the failure. Here it runs before the call returns, so add() and remove()
        // already have their final status when they come back.
        section.init(world.steam_options(), &file, [this](SteamSaved then) {
            std::string reason;
            then(file.save(&reason) ? "" : reason);
        });
    }
};

class SteamSectionApp : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the window
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.error; }
    // An App over the fixture's window and world. Calling it again stands for a restart: the new
    // App finds the earlier shortcut through settings.json. When the result is assigned to an
    // existing pointer, the new App is built before the old one is destroyed.
    std::unique_ptr<App> make_app(const SettingsDir& dir) {
        auto app = std::make_unique<App>(w.window, w.renderer, dir, world.app_options());
        app->page = PAGE_SETTINGS;
        return app;
    }
    LauncherWindow w;
    SteamWorld world;
};

TEST_F(SteamSectionApp, AddIntoTwoShortcutsThenRemoveGivesTheBytesBack) {
    auto app = make_app(world.settings_dir());
    SteamSection& s = app->steam;
    app->frame(nullptr);
    EXPECT_EQ(world.lookups, 0) << "showing the page looks for nothing";
    s.look_for_steam();
    ASSERT_EQ(s.folders.size(), 2u);
    EXPECT_EQ(s.selected_folder, 0);
    EXPECT_EQ(s.selected_account, 1) << "the most recent login user";
    // Switches from the default account to the one that already has a shortcuts file, so Add has
    // to extend a file and not create one.
    s.select(0, 0);
    ASSERT_TRUE(s.add()) << s.status;
    EXPECT_TRUE(s.status_ok);
    EXPECT_EQ(s.status, "Added to Steam for First Player (39734383). Start Steam: the game is in the library (with the "
                        "non-Steam games), and starts this launcher.");
    // The id is worked out from the launcher's path and the game's name, so the test can compute
    // it without asking the section.
    const uint32_t appid = steam_appid(world.e1, "Quillmoor");
    VdfNode document;
    std::string error;
    ASSERT_TRUE(shortcuts_load(world.c1, document, error)) << error;
    const VdfNode& map = shortcuts_root(document);
    ASSERT_EQ(map.children.size(), 3u);
    EXPECT_EQ(shortcut_entry_appid(map.children[2]), appid) << "the game's entry follows the others";
    EXPECT_EQ(vdf_get_string(map.children[2], "icon", ""), path_join(world.g1, std::to_string(appid) + "_icon.png"));
    // Taking the new entry out of a copy and writing the copy again must give the original bytes,
    // which shows that Add changed nothing in the other two entries.
    VdfNode others = document;
    shortcuts_remove(others, appid);
    EXPECT_EQ(vdf_write(others), selftest_shortcuts_vdf()) << "the other two byte for byte";
    // The backup holds the file as it was before the Add.
    EXPECT_EQ(read_file(world.c1 + ".bak"), selftest_shortcuts_vdf());
    EXPECT_EQ(read_file(path_join(world.g1, std::to_string(appid) + "p.png")), "capsule");
    EXPECT_EQ(read_file(path_join(world.g1, std::to_string(appid) + "_icon.png")), "icon");
    const std::string json = world.settings_json();
    EXPECT_NE(json.find("\"steam\""), std::string::npos) << json;
    EXPECT_NE(json.find(std::to_string(appid)), std::string::npos) << json;
    EXPECT_NE(json.find("39734383"), std::string::npos) << json;

    ASSERT_TRUE(s.remove()) << s.status;
    EXPECT_EQ(s.status, "Removed from Steam.");
    EXPECT_EQ(read_file(world.c1), selftest_shortcuts_vdf());
    // A second backup taken by Remove would hold three shortcuts, so the original bytes here show
    // that the first one was kept.
    EXPECT_EQ(read_file(world.c1 + ".bak"), selftest_shortcuts_vdf()) << "the backup is made once";
    EXPECT_FALSE(path_is_file(path_join(world.g1, std::to_string(appid) + "p.png")));
    EXPECT_EQ(read_file(path_join(world.g1, "12345p.png")), "another game's");
    // The whole steam part leaves the settings file; it does not stay behind with empty values.
    EXPECT_EQ(world.settings_json().find("\"steam\""), std::string::npos) << world.settings_json();
}

TEST_F(SteamSectionApp, UpdateRewritesTheEntryInPlaceKeepingTheUsersFields) {
    std::unique_ptr<App> app = make_app(world.settings_dir());
    app->steam.look_for_steam();
    app->steam.select(0, 0);
    ASSERT_TRUE(app->steam.add()) << app->steam.status;
    const uint32_t a1 = steam_appid(world.e1, "Quillmoor");
    // The path is part of the id, so the moved launcher gets another id. Update must therefore
    // find the entry by the old id and write the new one.
    const uint32_t a2 = steam_appid(world.e2, "Quillmoor");
    // The user sets launch options and a tag on the game's entry in Steam.
    VdfNode document;
    std::string error;
    ASSERT_TRUE(shortcuts_load(world.c1, document, error)) << error;
    // A reference into document, so the edits below land in the tree that is saved.
    VdfNode& entry = shortcuts_root(document).children[2];
    // The result is used without a check for null: the test relies on Add having written
    // LaunchOptions and tags into its entry.
    vdf_find_mut(entry, "LaunchOptions")->string = "-fast";
    vdf_push(*vdf_find_mut(entry, "tags"), vdf_string_node("0", "Favorites"));
    ASSERT_TRUE(shortcuts_save(world.c1, document, error)) << error;

    // The new App has done no lookup, so Update below works from the saved record alone.
    app = make_app(world.settings_dir());
    SteamSection& s = app->steam;
    EXPECT_FALSE(s.exe_changed());
    world.own_path = world.e2;
    app->frame(nullptr);
    EXPECT_TRUE(s.exe_changed());

    world.running = true;
    // Taken after the frame above, so a difference could come just from the refused Update.
    const std::string before = listing(world.root);
    EXPECT_FALSE(s.update());
    EXPECT_EQ(s.status, kRunning + "Update shortcut again: Steam keeps its shortcuts in memory and writes them back "
                                   "when it exits, which would undo the change.");
    EXPECT_EQ(listing(world.root), before);

    world.running = false;
    ASSERT_TRUE(s.update()) << s.status;
    EXPECT_EQ(s.status, "The shortcut now starts " + world.e2 + ".");
    ASSERT_TRUE(shortcuts_load(world.c1, document, error)) << error;
    const VdfNode& map = shortcuts_root(document);
    ASSERT_EQ(map.children.size(), 3u);
    // A removal followed by an append would also end at index 2, since the game's entry is the
    // last. The user's fields checked below are what shows that the entry was changed and not made
    // anew.
    EXPECT_EQ(shortcut_entry_appid(map.children[2]), a2) << "in its place";
    EXPECT_EQ(vdf_get_string(map.children[2], "Exe", ""), shortcut_quote(world.e2));
    EXPECT_EQ(vdf_get_string(map.children[2], "LaunchOptions", ""), "-fast");
    EXPECT_EQ(vdf_get_string(*vdf_find(map.children[2], "tags"), "0", ""), "Favorites");
    // The pictures carry the id in their names, so they must exist under a2 and be gone under a1;
    // otherwise Steam would find none for the new id.
    EXPECT_EQ(read_file(path_join(world.g1, std::to_string(a2) + "p.png")), "capsule");
    EXPECT_FALSE(path_is_file(path_join(world.g1, std::to_string(a1) + "p.png")));
    EXPECT_EQ(app->settings_file->settings.launcher.steam.appid, a2);
    EXPECT_EQ(app->settings_file->settings.launcher.steam.exe, world.e2);
    EXPECT_NE(world.settings_json().find(world.e2), std::string::npos);
    EXPECT_FALSE(s.exe_changed());
}

TEST_F(SteamSectionApp, SteamRunningTouchesNothingForAnyButton) {
    // A recorded shortcut for the Remove and Update presses.
    std::unique_ptr<App> app = make_app(world.settings_dir());
    app->steam.look_for_steam();
    // No select() here, so the shortcut goes to the default account 39734494, which had no
    // shortcuts file before.
    ASSERT_TRUE(app->steam.add()) << app->steam.status;
    world.own_path = world.e2;
    world.running = true;
    // The label is the button's text, which the refusal repeats to say what to press again; press
    // is the method called for it.
    struct Case {
        const char* label;
        bool (SteamSection::*press)();
    };
    const Case cases[] = {{"Update shortcut", &SteamSection::update}, {"Remove from Steam", &SteamSection::remove}};
    for (const Case& c : cases) {
        const std::string before = listing(world.root);
        EXPECT_FALSE((app->steam.*c.press)()) << c.label;
        EXPECT_EQ(app->steam.status, kRunning + c.label +
                                         " again: Steam keeps its shortcuts in memory and writes them back when it "
                                         "exits, which would undo the change.");
        EXPECT_FALSE(app->steam.status_ok);
        EXPECT_EQ(listing(world.root), before) << c.label;
    }
    // Remove is allowed to succeed first, so that Add is tried with no shortcut recorded.
    world.running = false;
    ASSERT_TRUE(app->steam.remove()) << app->steam.status;
    world.running = true;
    // The lookup itself is allowed while Steam runs; the refusal comes at the press of Add.
    app->steam.look_for_steam();
    const std::string before = listing(world.root);
    EXPECT_FALSE(app->steam.add());
    EXPECT_NE(app->steam.status.find(kRunning + "Add to Steam again"), std::string::npos) << app->steam.status;
    EXPECT_TRUE(app->steam.looked_up) << "the chooser stays open";
    EXPECT_EQ(listing(world.root), before);
}

TEST_F(SteamSectionApp, ASettingsFileThatCannotBeSavedUndoesTheAdd) {
    // A folder at the place of settings.json makes the save fail after Steam's file has been
    // written, which is the point where Add has something to undo.
    ASSERT_TRUE(create_directories(path_join(world.settings, "settings.json"), nullptr));
    std::unique_ptr<App> app = make_app(world.settings_dir());
    SteamSection& s = app->steam;
    s.look_for_steam();
    s.select(0, 0);
    // The listing names what lies below the grid folder but not the folder itself, so the folder's
    // own time, which changes as pictures come and go, does not disturb the comparison.
    const std::string grid_before = listing(world.g1);
    EXPECT_FALSE(s.add());
    // rfind with position 0 tests for a prefix: it gives 0 when the text starts with it. The
    // system's reason stands between the brackets and is not compared.
    EXPECT_EQ(s.status.rfind("Not added: settings.json could not be saved (", 0), 0u) << s.status;
    EXPECT_NE(s.status.find("); Steam's shortcuts are as they were."), std::string::npos) << s.status;
    EXPECT_EQ(read_file(world.c1), selftest_shortcuts_vdf());
    EXPECT_EQ(listing(world.g1), grid_before);
    // An appid of 0 is how the record says that there is no shortcut.
    EXPECT_EQ(app->settings_file->settings.launcher.steam.appid, 0u);

    // A second account without a shortcuts file: the file the Add made is taken away again.
    s.select(0, 1);
    const std::string c2 = shortcuts_path(world.steam, "39734494");
    EXPECT_FALSE(s.add());
    // Undoing must restore the absence of the file; an empty shortcuts.vdf left behind would fail
    // here.
    EXPECT_FALSE(path_is_file(c2));
}

// Add while another program holds the lock of the settings folder: Steam's file is written
// first, then the frames go on with the status bar saying in orange that the save waits, and
// the section says nothing yet. Once the other lets go, the next frame saves the record, and
// the section says that the game was added.
TEST_F(SteamSectionApp, AnAddWhoseSaveWaitsForAnotherProgramsLockEndsWithTheSave) {
    std::unique_ptr<App> app = make_app(world.settings_dir());
    SteamSection& s = app->steam;
    app->frame(nullptr);
    s.look_for_steam();
    s.select(0, 0);
    // Held from before the Add until let_go() below, so the save cannot finish in the frames
    // between.
    LockHoldingProcess other(world.settings);
    ASSERT_TRUE(other.held());
    // Starts before the Add and ends after the final frame, so the outcome's log line is caught
    // whichever of the frames writes it.
    testing::internal::CaptureStderr();
    // False here does not mean a failure: the status is still empty below, whereas a refused Add
    // gives its reason there.
    EXPECT_FALSE(s.add()) << "not done before the save";
    app->frame(nullptr);
    const std::string folder = make_scratch_dir();
    png_pixels waiting = launcher_frame_picture(*app, folder + "/steam-waiting.png");
    // Counts pixels of the accent colour in the status bar of the saved picture; more than 100
    // means the message is drawn, with room for differences in how the letters come out.
    EXPECT_GT(launcher_status_bar_count(waiting, UI_ACCENT), 100) << "the status bar says so: " << folder;
    png_pixels_free(&waiting);
    EXPECT_EQ(s.status, "");
    const uint32_t appid = steam_appid(world.e1, "Quillmoor");
    VdfNode document;
    std::string error;
    ASSERT_TRUE(shortcuts_load(world.c1, document, error)) << error;
    EXPECT_EQ(shortcut_entry_appid(shortcuts_root(document).children.back()), appid) << "Steam's file first";
    // Shows the order of the two writes: Steam's file has the entry while the launcher's record
    // does not exist yet.
    EXPECT_FALSE(path_is_file(path_join(world.settings, "settings.json")));

    other.let_go();
    // The waiting save is tried again from the frame, so after the lock is free one frame must be
    // enough.
    app->frame(nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.status, "Added to Steam for First Player (39734383). Start Steam: the game is in the library (with the "
                        "non-Steam games), and starts this launcher.");
    EXPECT_TRUE(s.status_ok);
    EXPECT_FALSE(s.looked_up) << "the chooser closed";
    EXPECT_NE(world.settings_json().find(std::to_string(appid)), std::string::npos) << world.settings_json();
    EXPECT_NE(log.find("launcher: steam: Added to Steam for First Player"), std::string::npos) << log;
    // Loaded afresh after the save, since the undo of a failed Add would have taken the entry out
    // again.
    ASSERT_TRUE(shortcuts_load(world.c1, document, error)) << error;
    EXPECT_EQ(shortcut_entry_appid(shortcuts_root(document).children.back()), appid) << "Steam's file kept";
}

TEST_F(SteamSectionApp, ARemoveWhoseRecordCannotBeSavedSaysSo) {
    std::unique_ptr<App> app = make_app(world.settings_dir());
    app->steam.look_for_steam();
    ASSERT_TRUE(app->steam.add()) << app->steam.status;
    const std::string json = path_join(world.settings, "settings.json");
    ASSERT_TRUE(SDL_RemovePath(json.c_str()));
    // A folder with something in it now stands at the path of settings.json, so the save that
    // follows the removal fails.
    ASSERT_TRUE(create_directories(path_join(json, "in-the-way"), nullptr));
    // True even though the save fails: the entry is gone from Steam's file and is not put back,
    // unlike Add, which undoes its work. status_ok is false, so the outcome still shows as a
    // problem.
    EXPECT_TRUE(app->steam.remove());
    EXPECT_EQ(app->steam.status.rfind("Removed from Steam, but settings.json could not be saved (", 0), 0u)
        << app->steam.status;
    EXPECT_FALSE(app->steam.status_ok);
}

TEST_F(SteamSectionApp, NoSettingsDirectoryRefusesAddUpFront) {
    // An empty directory path means that settings have no place to be saved.
    std::unique_ptr<App> app = make_app(SettingsDir{"", SETTINGS_DIR_PER_USER, "no home"});
    app->steam.look_for_steam();
    const std::string before = listing(world.root);
    EXPECT_FALSE(app->steam.add());
    EXPECT_EQ(app->steam.status,
              "Not added: there is no settings directory, so the launcher could not remember the shortcut.");
    // The refusal comes before Steam's file is touched, so there is nothing to undo.
    EXPECT_EQ(listing(world.root), before);
}

TEST(SteamSection, FailuresOfAddAndTheirStatus) {
    struct Case {
        const char* shows;
        // Called after the lookup and the selection, so the chooser still shows a state that no
        // longer holds, as when something changes between opening it and pressing Add.
        std::function<void(SteamWorld&)> arrange;
        std::string status;  // the start of the status; the record stays empty
    };
    const std::vector<Case> cases = {
        {"the account's folder gone",
         [](SteamWorld& w) { std::filesystem::remove_all(path_join(w.steam, "userdata/39734383")); },
         "Not added: Steam's folder for the account is gone (" },
        {"a damaged shortcuts file", [](SteamWorld& w) { put_file(w.c1, "garbage"); }, "Not added: "},
        {"no own path", [](SteamWorld& w) { w.own_path = ""; }, "Not added: the launcher's own path could not be found."},
        {"a double quote in the launcher's path", [](SteamWorld& w) { w.own_path = "/a\"b/quilmo-launcher"; },
         "Not added: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // A new world for each case, because arrange damages it.
        SteamWorld world;
        SectionOnFile on(world, world.settings);
        on.section.look_for_steam();
        on.section.select(0, 0);
        c.arrange(world);
        const std::string file_before = read_file(world.c1);
        // Taken after arrange, so the damage itself does not count as a change made by the
        // section.
        const std::string before = listing(world.root);
        EXPECT_FALSE(on.section.add());
        // Compares the start alone, since some cases go on with a path or a reason that is known
        // at run time.
        EXPECT_EQ(on.section.status.rfind(c.status, 0), 0u) << on.section.status;
        EXPECT_FALSE(on.section.status_ok);
        EXPECT_TRUE(on.section.looked_up) << "the chooser stays open";
        EXPECT_EQ(on.file.settings.launcher.steam.appid, 0u);
        EXPECT_EQ(listing(world.root), before) << "nothing written";
        EXPECT_EQ(read_file(world.c1), file_before);
    }
    // Two of the cases above share the bare start "Not added: ", so this part checks the words
    // that tell them apart.
    SteamWorld world;
    put_file(world.c1, "garbage");
    SectionOnFile on(world, world.settings);
    on.section.look_for_steam();
    on.section.select(0, 0);
    EXPECT_FALSE(on.section.add());
    EXPECT_NE(on.section.status.find("left as it is"), std::string::npos) << on.section.status;
    world.own_path = "/a\"b/quilmo-launcher";
    // A sound file again, so that the quote in the launcher's path is the one thing left to
    // refuse. The earlier refusal kept the chooser open, so no second lookup is needed.
    put_file(world.c1, selftest_shortcuts_vdf());
    EXPECT_FALSE(on.section.add());
    EXPECT_NE(on.section.status.find("double quote"), std::string::npos) << on.section.status;
}

TEST(SteamSection, PicturesPartlyWrittenIsASuccessWithANote) {
    SteamWorld world;
    SectionOnFile on(world, world.settings);
    // Changed after init and still used, since the section reads its options when Add is pressed.
    // The second suffix gives a name such as 123/x.png, whose slash makes it no plain file name,
    // so one picture is written and one is not.
    on.section.options.pictures = {{"p.png", "capsule"}, {"/x.png", "odd"}};
    on.section.look_for_steam();
    on.section.select(0, 0);
    ASSERT_TRUE(on.section.add()) << on.section.status;
    EXPECT_TRUE(on.section.status_ok);
    EXPECT_NE(on.section.status.find("and starts this launcher. Its pictures could not all be written ("),
              std::string::npos)
        << on.section.status;
    EXPECT_NE(on.section.status.find("): Steam shows its own for those."), std::string::npos);
    const uint32_t appid = steam_appid(world.e1, "Quillmoor");
    // The record lists just the pictures that were written, so Remove knows which files are the
    // launcher's own.
    EXPECT_EQ(on.file.settings.launcher.steam.art, std::vector<std::string>{std::to_string(appid) + "p.png"});
}

TEST(SteamSection, RemoveFindingNoFileOrNoEntryForgetsTheShortcut) {
    struct Case {
        const char* shows;
        bool keep_file;
    };
    for (const Case c : {Case{"no entry", true}, Case{"no file", false}}) {
        SCOPED_TRACE(c.shows);
        SteamWorld world;
        SectionOnFile on(world, world.settings);
        on.section.look_for_steam();
        on.section.select(0, 0);
        ASSERT_TRUE(on.section.add()) << on.section.status;
        // Read before the Remove, which sets the recorded id back to 0; the picture's name is
        // built from it below.
        const uint32_t appid = on.file.settings.launcher.steam.appid;
        // Two ways of losing the entry behind the launcher's back: the file is put back without
        // it, or the file is gone.
        if (c.keep_file)
            put_file(world.c1, selftest_shortcuts_vdf());
        else
            ASSERT_TRUE(SDL_RemovePath(world.c1.c_str()));
        // For the missing file this is "none", so the same comparison after the Remove also shows
        // that no new file was made.
        const std::string file_before = stamp(world.c1);
        ASSERT_TRUE(on.section.remove()) << on.section.status;
        EXPECT_EQ(on.section.status, kGone);
        EXPECT_TRUE(on.section.status_ok);
        EXPECT_EQ(on.file.settings.launcher.steam.appid, 0u);
        EXPECT_FALSE(path_is_file(path_join(world.g1, std::to_string(appid) + "p.png")));
        EXPECT_EQ(read_file(path_join(world.g1, "12345p.png")), "another game's");
        EXPECT_EQ(read_file(path_join(world.settings, "settings.json")).find("\"steam\""), std::string::npos);
        EXPECT_EQ(stamp(world.c1), file_before) << "the shortcuts file is neither rewritten nor made";
        EXPECT_EQ(read_file(world.c1), c.keep_file ? selftest_shortcuts_vdf() : "");
    }
}

TEST(SteamSection, LookupOutcomes) {
    struct Case {
        const char* shows;
        // Called before the lookup here, since the cases differ in what there is to find.
        std::function<void(SteamWorld&)> arrange;
        std::string status;
        // A folder without accounts is still counted as found, which is why its message differs
        // and asks for a login instead of an installation.
        size_t folders;
    };
    const std::vector<Case> cases = {
        {"no Steam folder",
         [](SteamWorld& w) { w.candidates = {{path_join(w.root, "a"), "A"}, {path_join(w.root, "b"), "B"}}; },
         "Steam was not found (looked in {root}/a, {root}/b). Install Steam and log in once, then try again.", 0},
        {"no candidate at all", [](SteamWorld& w) { w.candidates = {}; },
         "Steam was not found. Install Steam and log in once, then try again.", 0},
        {"a folder without accounts",
         [](SteamWorld& w) {
             ASSERT_TRUE(create_directories(path_join(w.root, "empty/userdata"), nullptr));
             w.candidates = {{path_join(w.root, "empty"), "E"}};
         },
         "No account has logged in to Steam here yet ({root}/empty). Log in once, then try again.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        SteamWorld world;
        c.arrange(world);
        SectionOnFile on(world, world.settings);
        on.section.look_for_steam();
        std::string expected = c.status;
        // The scratch directory is known at run time, so the cases write {root} for it. The 6 is
        // the length of that word, and the loop goes on until none is left, as the first case has
        // two.
        for (size_t at; (at = expected.find("{root}")) != std::string::npos;) expected.replace(at, 6, world.root);
        EXPECT_EQ(on.section.status, expected);
        EXPECT_FALSE(on.section.status_ok);
        EXPECT_EQ(on.section.folders.size(), c.folders);
        // No folder can be chosen, so the index is -1 and the add() below must return false
        // without using it.
        EXPECT_EQ(on.section.selected_folder, -1);
        EXPECT_FALSE(on.section.add());

        ImguiDriver ui([&] { on.section.draw(150.0f); });
        ui.frames(2);
        // Looks for the first 20 characters, such as "No account has logge", enough to tell the
        // message apart on the drawn page.
        EXPECT_TRUE(ui.last().shows(expected.substr(0, 20))) << ui.last().text;
        EXPECT_EQ(ui.last().find("Add"), nullptr);
        ASSERT_TRUE(ui.click("Close")) << ui.last().text;
        // The click changes the state, and the frame after it draws the result; the button is
        // looked for in that new frame.
        ui.frame();
        EXPECT_FALSE(on.section.looked_up);
        EXPECT_TRUE(on.section.status.empty());
        EXPECT_NE(ui.last().find("Add to Steam"), nullptr) << "back to Not in Steam";
    }
}

// The outcome of a press is the status line under the section, a failure in the accent
// colour and a success in the text's, and the same line on standard error.
TEST(SteamSection, TheStatusLineShowsTheOutcomeInItsColourAndIsLogged) {
    SteamWorld world;
    // Index 2 is Flatpak when no XDG folder is given: the native folder, the link, then Flatpak.
    world.candidates = {steam_dir_candidates(world.home, "")[2]};  // Flatpak's, account 777 alone
    SectionOnFile on(world, world.settings);
    ImguiDriver ui([&] { on.section.draw(150.0f); });
    ui.frame();
    ASSERT_TRUE(ui.click("Add to Steam")) << ui.last().text;
    ui.frame();
    const ImU32 accent = ImGui::ColorConvertFloat4ToU32(rgb_color(0xE8873A));
    const ImU32 text = ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_Text]);
    // Were the two colours equal, the comparisons below would pass without showing anything.
    ASSERT_NE(accent, text);

    world.running = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ui.click("Add")) << ui.last().text;
    std::string log = testing::internal::GetCapturedStderr();
    // Drawn after the click, because the status set by the press first shows in a later frame.
    const UiFrame& refused = ui.frame();
    EXPECT_EQ(refused.color_of("Steam is running."), accent) << refused.text;
    EXPECT_NE(log.find("launcher: steam: " + kRunning + "Add to Steam again: "), std::string::npos) << log;

    world.running = false;
    testing::internal::CaptureStderr();
    // The same chooser is used again: a refusal because Steam runs leaves it open, so Add can be
    // pressed once Steam has quit.
    ASSERT_TRUE(ui.click("Add")) << ui.last().text;
    log = testing::internal::GetCapturedStderr();
    const UiFrame& added = ui.frame();
    EXPECT_EQ(added.color_of("Added to Steam for account 777."), text) << added.text;
    EXPECT_NE(log.find("launcher: steam: Added to Steam for account 777. Start Steam: "), std::string::npos) << log;
}

// A settings.json of a newer version is only read: the section shows, but nothing in it can be
// pressed, so no shortcut is written that the launcher could not record.
TEST(SteamSection, ASettingsFileOfANewerVersionDisablesTheSection) {
    SteamWorld world;
    // Written before SectionOnFile is made, since its constructor loads the file and the state is
    // settled there.
    put_file(path_join(world.settings, "settings.json"), "{\"schema\": 2}");
    SectionOnFile on(world, world.settings);
    ASSERT_EQ(on.file.state, SETTINGS_NEWER_SCHEMA);
    ImguiDriver ui([&] { on.section.draw(150.0f); });
    const UiFrame& frame = ui.frame();
    EXPECT_TRUE(frame.shows("Not in Steam")) << frame.text;
    const UiItem* add = frame.find("Add to Steam");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->disabled);
    // The click finds the button and returns true, but being disabled it does nothing, as the
    // lookup count of 0 shows.
    ASSERT_TRUE(ui.click("Add to Steam"));
    ui.frame();
    EXPECT_EQ(world.lookups, 0);
    EXPECT_FALSE(on.section.looked_up);
}

TEST(SteamSection, AFolderWithoutAccountsIsADisabledComboItem) {
    SteamWorld world;
    ASSERT_TRUE(create_directories(path_join(world.root, "empty/userdata"), nullptr));
    // Put first on purpose: a choice that simply took index 0 would land on the folder that cannot
    // be used.
    world.candidates.insert(world.candidates.begin(), {path_join(world.root, "empty"), "Empty"});
    SectionOnFile on(world, world.settings);
    ImguiDriver ui([&] { on.section.draw(150.0f); });
    ui.frame();
    ASSERT_TRUE(ui.click("Add to Steam"));
    ASSERT_EQ(on.section.folders.size(), 3u);
    EXPECT_EQ(on.section.selected_folder, 1) << "the first folder with an account";
    ui.frame();
    ASSERT_TRUE(ui.click("##steam_dir"));
    const UiFrame& open = ui.frame();
    const std::vector<const UiItem*> items = open.find_all("##item");
    // Fatal, because the items are read by index below. Item 0 is the folder without accounts and
    // item 1 the native one, in the order of the candidates.
    ASSERT_GE(items.size(), 3u);
    EXPECT_TRUE(items[0]->disabled);
    EXPECT_FALSE(items[1]->disabled);
    EXPECT_TRUE(open.shows("Empty: " + path_join(world.root, "empty"))) << open.text;
    EXPECT_TRUE(open.shows("~/.local/share/Steam: " + world.steam)) << open.text;
}

// A Steam folder whose path holds "##", with the accounts 5 ("%s%n", the most recent) and 6
// ("a##b"), listed before the native one.
std::string add_odd_folder(SteamWorld& world) {
    // Dear ImGui hides what follows "##" in a label, and its text functions read "%s" as a format.
    // These names go wrong on the page if they are passed as either.
    const std::string odd = path_join(world.root, "odd##dir/Steam");
    EXPECT_TRUE(create_directories(path_join(odd, "userdata/5"), nullptr));
    EXPECT_TRUE(create_directories(path_join(odd, "userdata/6"), nullptr));
    // Accounts 5 and 6 as SteamID64 76561197960265733 and ...734.
    put_file(path_join(odd, "config/loginusers.vdf"),
             "\"users\" { \"76561197960265733\" { \"PersonaName\" \"%s%n\" \"MostRecent\" \"1\" } "
             "\"76561197960265734\" { \"PersonaName\" \"a##b\" } }");
    // Replaces the whole candidate list, so Flatpak is not looked at and the odd folder has index
    // 0.
    world.candidates = {{odd, "Odd"}, {world.steam, "Native"}};
    return odd;
}

TEST(SteamSection, NamesAndPathsShowAsTyped) {
    SteamWorld world;
    const std::string odd = add_odd_folder(world);
    SectionOnFile on(world, world.settings);
    ImguiDriver ui([&] { on.section.draw(150.0f); });
    ui.frame();
    on.section.look_for_steam();
    const UiFrame& chooser = ui.frames(2);
    EXPECT_TRUE(chooser.shows("Odd: " + odd)) << chooser.text;
    EXPECT_TRUE(chooser.shows("%s%n (5)")) << chooser.text;
    ASSERT_TRUE(ui.click("##steam_account"));
    const UiFrame& open = ui.frame();
    EXPECT_TRUE(open.shows("%s%n (5)")) << open.text;
    EXPECT_TRUE(open.shows("a##b (6)")) << open.text;
    // The items share the visible part of their label, so without an ID for each one ImGui could
    // not tell which was pressed.
    EXPECT_EQ(open.find_all("##item").size(), 2u) << "each item its own ID";
    // Closes the open combo, so that it does not cover or take input from the frames below.
    ui.tap(ImGuiKey_Escape);

    // Account 6 is second after 5. Its name holds "##", so the recorded state and the status line
    // are tested with it too.
    on.section.select(0, 1);
    ASSERT_TRUE(on.section.add()) << on.section.status;
    const UiFrame& added = ui.frames(2);
    EXPECT_TRUE(added.shows("In Steam, for a##b (6)")) << added.text;
    EXPECT_TRUE(added.shows("Added to Steam for a##b (6).")) << added.text;
    EXPECT_TRUE(added.shows("odd##dir")) << added.text;
}

TEST(SteamSection, AnAccountWithoutANameIsAccountAndItsId) {
    SteamWorld world;
    world.candidates = {steam_dir_candidates(world.home, "")[2]};  // Flatpak's, account 777 alone
    // The list is indexed by a fixed number above, and this check stops the test if the order of
    // the candidates changes.
    ASSERT_EQ(world.candidates[0].label, "Flatpak");
    SectionOnFile on(world, world.settings);
    ImguiDriver ui([&] { on.section.draw(150.0f); });
    on.section.look_for_steam();
    EXPECT_TRUE(ui.frames(2).shows("For account 777")) << ui.last().text;
    EXPECT_NE(ui.last().find("Cancel"), nullptr);
    ASSERT_TRUE(ui.click("Add"));
    EXPECT_EQ(on.section.status.rfind("Added to Steam for account 777. ", 0), 0u) << on.section.status;
    EXPECT_TRUE(ui.frame().shows("In Steam, for account 777")) << ui.last().text;

    // Two accounts: the unnamed one reads the same in the combo.
    SteamWorld two;
    SectionOnFile on2(two, two.settings);
    ImguiDriver ui2([&] { on2.section.draw(150.0f); });
    // Made after the section but before the lookup, which is when accounts are read from the disk.
    ASSERT_TRUE(create_directories(path_join(two.steam, "userdata/12345"), nullptr));
    on2.section.look_for_steam();
    ui2.frame();
    // The most recent account is the one preselected, so 12345 shows just when the combo is open.
    ASSERT_TRUE(ui2.click("##steam_account"));
    EXPECT_TRUE(ui2.frame().shows("account 12345")) << ui2.last().text;
}

TEST(SteamSection, ARecordedShortcutShowsWithoutLookingForSteam) {
    SteamWorld world;
    {
        // The inner block ends the first section before the second is made, so what the second
        // knows comes from settings.json.
        SectionOnFile first(world, world.settings);
        first.section.look_for_steam();
        ASSERT_TRUE(first.section.add()) << first.section.status;
    }
    world.lookups = 0;
    SectionOnFile on(world, world.settings);
    ImguiDriver ui([&] { on.section.draw(150.0f); });
    const UiFrame& frame = ui.frames(2);
    EXPECT_EQ(world.lookups, 0);
    // The account's name is shown without reading Steam's files, so it must be part of the record.
    EXPECT_TRUE(frame.shows("In Steam, for Second \"Quoted\" Player (39734494)")) << frame.text;
    EXPECT_NE(frame.find("Remove from Steam"), nullptr);
    // Update is offered just when the recorded path differs from the launcher's own; here both are
    // still e1.
    EXPECT_EQ(frame.find("Update shortcut"), nullptr);
    // The section was not initialised again, so the next frame must ask for the launcher's path
    // itself.
    world.own_path = world.e2;
    const UiFrame& moved = ui.frame();
    EXPECT_TRUE(moved.shows("The launcher has moved since it was added")) << moved.text;
    EXPECT_EQ(moved.color_of("The launcher has moved"), ImGui::ColorConvertFloat4ToU32(rgb_color(0xE8873A)));
    EXPECT_NE(moved.find("Update shortcut"), nullptr);
}

// The section's states in the launcher's window, for a look at them: the chooser with odd
// names, the recorded state and the moved launcher.
TEST_F(SteamSectionApp, PicturesOfTheSection) {
    // Must come before the lookup, which reads the candidate list it replaces.
    add_odd_folder(world);
    std::unique_ptr<App> app = make_app(world.settings_dir());
    SteamSection& s = app->steam;
    s.look_for_steam();
    const std::string folder = make_scratch_dir();
    // An ASSERT inside the lambda leaves the lambda alone, so after one bad picture the test still
    // tries the next.
    auto shot = [&](const char* name) {
        selftest_scroll(w.window, *app, 40);  // to the page's end, where the section is
        selftest_scroll(w.window, *app, 40);
        const std::string path = folder + "/" + name;
        ASSERT_TRUE(app->frame(path.c_str()));
        png_pixels picture = {};
        char err[256] = "";
        // Reading the file back shows that a whole PNG was written; its pixels are not compared
        // with a stored picture, so changes in the look do not fail this test.
        ASSERT_EQ(png_read_rgba(path.c_str(), 4096, 4096, &picture, err, sizeof err), 1) << err;
        png_pixels_free(&picture);
    };
    shot("steam-section-choose.png");
    s.select(0, 1);
    ASSERT_TRUE(s.add()) << s.status;
    // The stored name keeps its "##" unchanged; handling it is left to the drawing.
    EXPECT_EQ(app->settings_file->settings.launcher.steam.account_name, "a##b");
    shot("steam-section-added.png");
    world.own_path = world.e2;
    shot("steam-section-moved.png");
}

}}  // namespace
}  // namespace kestrune
