// The pages' state: loading settings.json and both mods directories, and the save rule that
// writes settings.json once per finished change, never during a drag, never over a newer
// file, keeping a failed save's reason without retrying it.
#include "menu/settings_pages.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "menu/page_parts.h"
#include "menu/ui_style.h"
#include "settings/paths.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Counts the times settings.json was written in a directory: each write ends in a rename
// onto the name or a close after writing it.
class WriteCounter {
  public:
    // Reads must not block, so that take() can read until the queue is empty. The directory has to
    // exist already, and only later writes are counted.
    explicit WriteCounter(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        // A rename onto settings.json arrives as IN_MOVED_TO and a write in place as
        // IN_CLOSE_WRITE. A temporary file closed under another name raises an event too, which
        // take() drops by its name.
        EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0) << dir;
    }
    ~WriteCounter() { close(fd_); }

    // The writes since the last call.
    int take() {
        int writes = 0;
        // Aligned for the record type it is cast to. A record with the longest file name takes
        // under 300 bytes, so one always fits.
        alignas(inotify_event) char buffer[4096];
        // An empty queue makes the non-blocking read return -1, which ends the loop.
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event without a name has len 0 and is not compared. Otherwise the name is
                // padded with null bytes up to len, and the string stops at the first of them.
                writes += event->len > 0 && std::string(event->name) == "settings.json";
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return writes;
    }

  private:
    int fd_;
};

// Gives each mod as "id:error" in list order, so one comparison checks order, ids and errors
// together. A usable mod ends at the colon, as in "fast:".
std::vector<std::string> ids_and_errors(const SettingsPages& pages) {
    std::vector<std::string> out;
    for (const Mod& mod : pages.mods) out.push_back(mod.id + ":" + mod.error);
    return out;
}

TEST(SettingsPagesLoad, EmptyDirectoriesGiveNoModsAndNoSelection) {
    SettingsPages pages;
    pages.selected_mod = "left over";
    pages_load(pages, SettingsDir(), "", "", false);
    EXPECT_TRUE(pages.mods.empty());
    EXPECT_EQ(pages.selected_mod, "");
    EXPECT_EQ(pages.file.state, SETTINGS_ABSENT);
    EXPECT_EQ(pages.file.settings.video.scale, Settings().video.scale);
}

TEST(SettingsPagesLoad, SettingsAndBothModDirectories) {
    const std::string root = make_scratch_dir();
    const std::string builtin = path_join(root, "builtin");
    const std::string data = path_join(root, "data");
    const std::string config = path_join(root, "config");
    put_file(path_join(builtin, "widescreen/mod.json"), mod_json("widescreen", "builtin"));
    put_file(path_join(builtin, "fast/mod.json"), mod_json("fast", "builtin"));
    put_file(path_join(data, "hd_pack/mod.json"), mod_json("hd_pack", "data"));
    put_file(path_join(data, "widescreen/mod.json"), mod_json("widescreen", "data"));
    // A built-in description in the data directory has an error of its own before any clash.
    put_file(path_join(data, "fast/mod.json"), mod_json("fast", "builtin"));
    put_file(path_join(config, "settings.json"), R"({"schema": 1, "video": {"scale": 3}})");

    SettingsPages pages;
    pages.changed = true;
    pages.in_game = true;
    pages_load(pages, settings_dir_at(config), builtin, data, true);
    // The built-in directory's mods come first, then the data directory's, each group in id order.
    // The data "fast" breaks two rules, the wrong kind and a taken id, and reports the kind; the
    // data "widescreen" has only the taken id to report.
    EXPECT_EQ(ids_and_errors(pages), (std::vector<std::string>{
                                         "fast:",
                                         "widescreen:",
                                         "fast:a built-in mod comes with the game; this directory holds data mods",
                                         "hd_pack:",
                                         "widescreen:the game has a mod with this id",
                                     }));
    EXPECT_EQ(pages.selected_mod, "fast");
    // The id stands at index 1 and again, with an error, at index 4.
    EXPECT_EQ(pages_find_mod(pages, "widescreen"), &pages.mods[1]) << "the first of the id";
    EXPECT_EQ(pages_find_mod(pages, "Widescreen"), nullptr) << "ids compare exactly";
    EXPECT_EQ(pages.file.state, SETTINGS_READ);
    EXPECT_EQ(pages.file.settings.video.scale, 3);
    EXPECT_TRUE(pages.game_found);
    EXPECT_EQ(pages.data_mods_dir, data);
    EXPECT_TRUE(pages.changed && pages.in_game) << "a load leaves the flags alone";

    // Loading again with other directories forgets the earlier file and mods.
    pages_select_mod(pages, "hd_pack");
    // With no built-in directory, nothing holds the id "widescreen" before the data mod does, so
    // its error goes. "fast" keeps its error, which depends on its own description.
    pages_load(pages, SettingsDir(), "", data, false);
    EXPECT_EQ(ids_and_errors(pages), (std::vector<std::string>{
                                         "fast:a built-in mod comes with the game; this directory holds data mods",
                                         "hd_pack:",
                                         "widescreen:",
                                     }));
    // "hd_pack" is in the new list too, yet the selection returns to the first mod.
    EXPECT_EQ(pages.selected_mod, "fast");
    EXPECT_EQ(pages.file.state, SETTINGS_ABSENT);
    EXPECT_EQ(pages.file.settings.video.scale, Settings().video.scale);
}

// Portable mode: the data mods directory is the built-in one, beside both programs. Its mods
// are listed once each, the built-in ones and the texture packs alike usable, whichever way
// the directory's two paths are written.
TEST(SettingsPagesLoad, OneDirectoryGivenTwiceIsReadOnce) {
    const std::string root = make_scratch_dir();
    const std::string mods = path_join(root, "mods");
    put_file(path_join(mods, "widescreen/mod.json"), mod_json("widescreen", "builtin"));
    put_file(path_join(mods, "fast/mod.json"), mod_json("fast", "builtin"));
    put_file(path_join(mods, "hd_pack/mod.json"), mod_json("hd_pack", "data"));
    const std::vector<std::string> once = {"fast:", "hd_pack:", "widescreen:"};
    // The three spellings name one directory, but the last two differ from mods as strings, so
    // comparing the paths as text would read it twice. The ids would then be listed again, with
    // errors.
    for (const std::string& data : {mods, mods + "/", path_join(root, "./mods")}) {
        SettingsPages pages;
        pages_load(pages, SettingsDir(), mods, data, true);
        EXPECT_EQ(ids_and_errors(pages), once) << data;
        EXPECT_EQ(pages.data_mods_dir, data) << "the pages still name it as the data mods directory";
    }
}

// A page of one slider and one checkbox over the loaded settings, saved as the hosts do.
class SaveRule : public testing::Test {
  protected:
    void SetUp() override {
        // The closure reaches pages through this on each frame, so a test may replace the whole
        // object between frames. The save comes after both widgets and so sees a change made in
        // the same frame.
        ui.draw = [this] {
            Settings& s = pages.file.settings;
            // Sixteen values share about 600 pixels, some 37 each, so each 45-pixel move of the
            // drag test reaches another value.
            ImGui::SetNextItemWidth(600);
            if (ImGui::SliderInt("Scale", &s.video.scale, 1, 16)) pages.changed = true;
            if (ImGui::Checkbox("Mute", &s.audio.mute)) pages.changed = true;
            pages_save_if_changed(pages);
        };
    }

    void load(const std::string& settings_text) {
        if (!settings_text.empty()) put_file(path_join(dir, "settings.json"), settings_text);
        pages_load(pages, settings_dir_at(dir), "", "", true);
    }

    std::string file_text() {
        std::string text;
        EXPECT_TRUE(read_text_file(path_join(dir, "settings.json"), text, nullptr));
        return text;
    }

    std::string dir = make_scratch_dir();
    SettingsPages pages;
    ImguiDriver ui;
};

TEST_F(SaveRule, ASliderDragIsWrittenOnceAfterTheRelease) {
    // The file is put in place before the counter starts watching, so the test's own write is not
    // counted.
    load(R"({"schema": 1})");
    WriteCounter writes(dir);
    ui.frame();
    ASSERT_TRUE(ui.press("Scale"));
    EXPECT_TRUE(pages.changed);
    EXPECT_EQ(writes.take(), 0) << "nothing while the slider is held";
    int previous = pages.file.settings.video.scale;
    for (int step = 1; step <= 5; ++step) {
        ui.mouse_move(ImVec2(ui.mouse().x + 45, ui.mouse().y));
        ui.frame();
        // Each frame has to bring a new value; otherwise the zero writes below would only show
        // that nothing had changed.
        EXPECT_NE(pages.file.settings.video.scale, previous) << "frame " << step << " changes the setting";
        previous = pages.file.settings.video.scale;
        EXPECT_TRUE(ui.last().item_active);
        EXPECT_EQ(writes.take(), 0) << "frame " << step;
    }
    ui.release();
    EXPECT_EQ(writes.take(), 1) << "one write once the slider is let go";
    EXPECT_FALSE(pages.changed);
    EXPECT_TRUE(pages.saved);
    EXPECT_EQ(pages.save_error, "");
    EXPECT_NE(file_text().find("\"scale\": " + std::to_string(previous)), std::string::npos) << file_text();
    ui.frames(3);
    EXPECT_EQ(writes.take(), 0) << "nothing more without a change";
}

TEST_F(SaveRule, NoWriteOverANewerSchemaOrWithoutADirectory) {
    struct Case {
        const char* what;
        bool with_dir;
        std::string settings_text;
    } cases[] = {
        {"a file of a newer schema", true, R"({"schema": 2})"},
        {"no settings directory", false, ""},
    };
    for (const Case& c : cases) {
        dir = make_scratch_dir();
        // The counter starts before load() here, so it sees the test's own settings.json being
        // written; the take() after the load discards that.
        WriteCounter writes(dir);
        pages = SettingsPages();
        if (c.with_dir) {
            load(c.settings_text);
            writes.take();
        } else {
            pages_load(pages, SettingsDir(), "", "", true);
        }
        ui.frame();
        ASSERT_TRUE(ui.click("Mute")) << c.what;
        EXPECT_TRUE(pages.file.settings.audio.mute) << c.what;
        EXPECT_TRUE(pages.changed) << c.what << ": the change stays unsaved";
        // The explicit save is held to the same refusal as the one in draw: nothing is written and
        // changed stays set.
        pages_save_now(pages);
        EXPECT_TRUE(pages.changed) << c.what;
        EXPECT_FALSE(pages.saved) << c.what;
        EXPECT_EQ(pages.save_error, "") << c.what << ": no attempt, no failure";
        EXPECT_EQ(writes.take(), 0) << c.what;
    }
    EXPECT_FALSE(path_is_file(path_join(dir, "settings.json")));
}

TEST_F(SaveRule, AFailedSaveKeepsItsReasonAndWaitsForTheNextChange) {
    const std::string path = path_join(dir, "settings.json");
    // The directory takes the name settings.json itself, so neither opening that path for writing
    // nor renaming a file onto it can succeed.
    ASSERT_TRUE(create_directories(path, nullptr)) << "a folder stands where the file goes";
    load("");
    ui.frame();
    ASSERT_TRUE(ui.click("Mute"));
    EXPECT_FALSE(pages.changed) << "the attempt clears it";
    EXPECT_FALSE(pages.saved);
    EXPECT_NE(pages.save_error.find(path), std::string::npos) << pages.save_error;
    const std::string reason = pages.save_error;
    ui.frames(3);
    EXPECT_EQ(pages.save_error, reason) << "no retry on its own";

    // rmdir removes only an empty directory, so this also shows that the failed save left nothing
    // inside.
    ASSERT_EQ(rmdir(path.c_str()), 0);
    ASSERT_TRUE(ui.click("Mute"));
    EXPECT_TRUE(pages.saved) << "the next change writes";
    EXPECT_EQ(pages.save_error, "");
    EXPECT_NE(file_text().find("\"mute\": false"), std::string::npos) << file_text();
}

TEST_F(SaveRule, AReadOnlyFileIsNotReplacedAndThePageShowsWhy) {
    const std::string path = path_join(dir, "settings.json");
    const std::string text = R"({"schema": 1})";
    load(text);
    // This takes write permission from the file alone. A rename onto the name needs it on the
    // directory, so the mode by itself would not stop a replacement.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    pages.in_game = true;
    // The note is drawn before the save, so a reason set at the end of one frame shows from the
    // next one, and the test runs another frame before it reads the text.
    ui.draw = [this] {
        pages_restart_note(pages);
        if (ImGui::Checkbox("Mute", &pages.file.settings.audio.mute)) pages.changed = true;
        pages_save_if_changed(pages);
    };
    WriteCounter writes(dir);
    ui.frame();
    ASSERT_TRUE(ui.click("Mute"));
    EXPECT_EQ(pages.save_error, "cannot replace " + path + ": the file is read-only");
    EXPECT_EQ(writes.take(), 0);
    EXPECT_EQ(file_text(), text) << "byte for byte";
    const UiFrame& f = ui.frame();
    EXPECT_TRUE(f.shows("The settings could not be saved: cannot replace " + path + ": the file is read-only"))
        << f.text;
    EXPECT_EQ(f.color_of("The settings could not be saved"), ImGui::ColorConvertFloat4ToU32(rgb_color(UI_WARNING)));
}

TEST_F(SaveRule, SaveNowWritesWhileAWidgetIsHeld) {
    load(R"({"schema": 1})");
    WriteCounter writes(dir);
    ui.frame();
    ASSERT_TRUE(ui.press("Scale"));
    ASSERT_TRUE(ui.last().item_active);
    EXPECT_EQ(writes.take(), 0);
    // The press left a change pending, which the save in draw holds back while the slider is
    // active. This call does not wait for the release, and it clears the change for the second
    // call.
    pages_save_now(pages);
    EXPECT_EQ(writes.take(), 1);
    EXPECT_TRUE(pages.saved);
    pages_save_now(pages);
    EXPECT_EQ(writes.take(), 0) << "nothing changed since";
}

}}  // namespace
}  // namespace kestrune
