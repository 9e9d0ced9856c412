// The status line's texts: paths in the home folder written from "~", and a problem cut to a
// width in its order (the path's folders, what is done, the words before the place, a count
// after it), each room given as the width of the text expected, so that the font does not
// matter.
#include "launcher/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/imgui_driver.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

TEST(StatusLine, HomeToTilde) {
    struct Case {
        const char* what;
        const char* text;
        const char* home;
        const char* expected;
    } cases[] = {
        {"a path at the front", "/home/ann/.local/share/quilmo/settings.json: bad", "/home/ann",
         "~/.local/share/quilmo/settings.json: bad"},
        {"a path after a blank, home with a slash", "cannot create /home/ann/x: No", "/home/ann/", "cannot create ~/x: No"},
        {"every path", "/home/ann/a as /home/ann/a.broken", "/home/ann", "~/a as ~/a.broken"},
        {"another user's folder that begins alike", "/home/anna/x", "/home/ann", "/home/anna/x"},
        {"home inside a word", "x/home/ann/y", "/home/ann", "x/home/ann/y"},
        {"home alone, not a path in it", "/home/ann: gone", "/home/ann", "/home/ann: gone"},
        {"no home", "/home/ann/x", "", "/home/ann/x"},
        {"home the root", "/x", "/", "/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(home_to_tilde(c.text, c.home), c.expected) << c.what;
}

TEST(StatusLine, AProblemLosesFoldersThenWhatIsDoneThenItsFrontWords) {
    ImguiDriver ui;  // a context with a font, for the widths
    ui.frame();
    struct Case {
        const char* what;
        std::string text;
        std::string shown;  // also the room: its width
    } cases[] = {
        {"it fits", "/a/settings.json: bad; used", "/a/settings.json: bad; used"},
        {"the outermost folder goes", "/first-folder/second/settings.json: bad; the defaults are used",
         ".../second/settings.json: bad; the defaults are used"},
        {"down to the file name", "/first-folder/second/settings.json: bad; the defaults are used",
         "settings.json: bad; the defaults are used"},
        {"then what is done", "/first-folder/second/settings.json: line 1 column 65: too deep; the defaults are used",
         "settings.json: line 1 column 65: too deep; ..."},
        {"then the words before the path", "no per-user directory: cannot create /sys/quilmo: Operation not permitted",
         "no per-user direct.../sys/quilmo: Operation not permitted"},
        {"without a path, the words before the cause name what it is about: the cause is cut",
         "no per-user directory: neither XDG_DATA_HOME nor HOME is set", "no per-user directory: neither XDG_DATA_HOME n..."},
        {"a setting: what is done first", "video.scale: expected a whole number from 1 to 16; using 2",
         "video.scale: expected a whole number from 1 to 16; ..."},
        {"last, the end, the setting kept", "video.scale: expected a whole number from 1 to 16; using 2",
         "video.scale: exp..."},
    };
    for (const Case& c : cases) {
        const float room = ImGui::CalcTextSize(c.shown.c_str()).x;
        EXPECT_EQ(fit_problem(c.text, room), c.shown) << c.what;
    }
}

// A warning followed by how many more there are: the count's long form, then its short one, go
// before anything of the warning; what is done about it is cut with the short count kept; then
// the count goes, before the setting or its fault lose anything.
TEST(StatusLine, ACountAfterAWarningGoesBeforeTheSettingAndItsFault) {
    ImguiDriver ui;
    ui.frame();
    const std::string warning = "video.scale: expected a whole number from 1 to 16; using 2";
    const std::vector<std::string> counts = {" (and 2 more at the end of the Settings page)", " (and 2 more)"};
    struct Case {
        const char* what;
        std::string shown;  // also the room: its width
    } cases[] = {
        {"all of it", warning + counts[0]},
        {"the short count", warning + counts[1]},
        {"what is done cut", "video.scale: expected a whole number from 1 to 16; ..." + counts[1]},
        {"the count gone", "video.scale: expected a whole number from 1 to 16; ..."},
        {"last, the fault's end", "video.scale: expected a whole nu..."},
    };
    for (const Case& c : cases) {
        const float room = ImGui::CalcTextSize(c.shown.c_str()).x;
        EXPECT_EQ(fit_problem_line(warning, counts, room), c.shown) << c.what;
    }
    const float room = ImGui::CalcTextSize(warning.c_str()).x;
    EXPECT_EQ(fit_problem_line(warning, {}, room), warning) << "nothing after it";
}

}}  // namespace
}  // namespace kestrune
