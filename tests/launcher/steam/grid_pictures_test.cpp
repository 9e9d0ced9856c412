// The shortcut's grid pictures: written under the appid, a user's picture kept aside once,
// removed again by plain names only, and the paths built only from sound names.
#include "launcher/steam/grid_pictures.h"

#include "settings/paths.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// The eight bytes that open a PNG file. The pictures below add plain words to them, so copying
// must not depend on a picture that can be decoded.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8);

// The first member is the ending put behind the appid, so ".png" alone gives "2147483649.png".
// Each picture has its own data, which makes a swap visible, and the tests expect the written
// names in this order.
std::vector<SteamPicture> five_pictures() {
    return {{"p.png", kPng + "capsule"}, {".png", kPng + "wide"}, {"_hero.png", kPng + "hero"},
            {"_logo.png", kPng + "logo"}, {"_icon.png", kPng + "icon"}};
}

// A failed read gives a text that no test writes, so a comparison fails with a readable message.
std::string file_bytes(const std::string& path) {
    std::string bytes;
    return read_text_file(path, bytes, nullptr) ? bytes : "(missing)";
}

// A failing ASSERT leaves this helper but not the test that called it. The folder comes first
// because the tests name paths whose folders do not exist yet.
void put_file(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(create_directories(path_dir(path), nullptr));
    ASSERT_TRUE(write_file_atomic(path, bytes, nullptr));
}

TEST(GridPictures, GridFolderAndIconPath) {
    EXPECT_EQ(steam_grid_dir("/s", "39734383"), "/s/userdata/39734383/config/grid");
    // Account "0" is refused, and so is one that would climb out of userdata or a Steam folder
    // that is not absolute. The answer is then an empty path, which steam_copy_grid_pictures turns
    // into an error.
    EXPECT_EQ(steam_grid_dir("/s", "0"), "");
    EXPECT_EQ(steam_grid_dir("/s", "1/../.."), "");
    EXPECT_EQ(steam_grid_dir("s", "1"), "");
    // 2147483649 is 0x80000001, an appid with its top bit set. Printed as a signed number it would
    // become -2147483647 and the name would be wrong.
    EXPECT_EQ(steam_grid_icon_path("/g", 2147483649u, five_pictures()), "/g/2147483649_icon.png");
    EXPECT_EQ(steam_grid_icon_path("/g", 2147483649u, {{"p.png", kPng}, {"_hero.png", kPng}}), "");
}

TEST(GridPictures, NoPicturesWritesNothing) {
    const std::string grid = path_join(make_scratch_dir(), "grid");
    // A name left from an earlier call must not survive, since the list says what may be removed
    // later.
    std::vector<std::string> written = {"stale"};
    std::string error;
    EXPECT_TRUE(steam_copy_grid_pictures(grid, 2147483649u, {}, written, error));
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(path_is_dir(grid));
}

TEST(GridPictures, FivePicturesUnderTheAppidThenRemoved) {
    const std::string grid = path_join(make_scratch_dir(), "userdata/1/config/grid");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(steam_copy_grid_pictures(grid, 2147483649u, five_pictures(), written, error)) << error;
    EXPECT_EQ(written, (std::vector<std::string>{"2147483649p.png", "2147483649.png", "2147483649_hero.png",
                                                  "2147483649_logo.png", "2147483649_icon.png"}));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(file_bytes(path_join(grid, written[i])), five_pictures()[i].data) << written[i];

    // Writing the same pictures again replaces them without keeping anything aside.
    ASSERT_TRUE(steam_copy_grid_pictures(grid, 2147483649u, five_pictures(), written, error)) << error;
    EXPECT_EQ(written.size(), 5u);
    // A ".bak" here would hold the launcher's own picture and take the place meant for a user's.
    EXPECT_FALSE(path_is_file(path_join(grid, "2147483649p.png.bak")));

    grid_pictures_remove(grid, written);
    for (const std::string& name : written) EXPECT_FALSE(path_is_file(path_join(grid, name))) << name;
    grid_pictures_remove(grid, written); // already gone: nothing happens
}

TEST(GridPictures, AUsersPictureIsKeptAsideOnceThenLeftAlone) {
    const std::string grid = path_join(make_scratch_dir(), "grid");
    const std::string hero = path_join(grid, "2147483649_hero.png");
    put_file(hero, "the user's own hero");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(steam_copy_grid_pictures(grid, 2147483649u, five_pictures(), written, error)) << error;
    // The hero counts as written although a user's picture was there, because that one was moved
    // aside first.
    EXPECT_EQ(written.size(), 5u);
    EXPECT_EQ(file_bytes(hero), kPng + "hero");
    EXPECT_EQ(file_bytes(hero + ".bak"), "the user's own hero");

    // The user puts another picture there while the ".bak" still holds the first: both stay,
    // and the launcher neither writes nor records that picture.
    put_file(hero, "a second picture of the user");
    ASSERT_TRUE(steam_copy_grid_pictures(grid, 2147483649u, five_pictures(), written, error)) << error;
    // The call succeeds without the hero, and the name that was in the list before is gone from
    // it. That matters because the list is what grid_pictures_remove is given: a recorded hero
    // would mean deleting the user's picture.
    EXPECT_EQ(written, (std::vector<std::string>{"2147483649p.png", "2147483649.png", "2147483649_logo.png",
                                                  "2147483649_icon.png"}));
    EXPECT_EQ(file_bytes(hero), "a second picture of the user");
    EXPECT_EQ(file_bytes(hero + ".bak"), "the user's own hero");
}

TEST(GridPictures, RemovingTouchesOnlyPlainNamesInsideTheGrid) {
    const std::string dir = make_scratch_dir();
    const std::string grid = path_join(dir, "grid");
    put_file(path_join(dir, "outside.png"), "keep");
    put_file(path_join(grid, "2147483649_hero.png"), "ours");
    put_file(path_join(grid, "2147483650_hero.png"), "another shortcut's");
    put_file(path_join(grid, "sub/b.png"), "deeper");
    // The empty name would stand for the grid folder itself, and a backslash counts as a separator
    // too. The one valid name comes last, so a refused or missing name must not end the loop.
    grid_pictures_remove(grid, {"", "../outside.png", "..", "sub/b.png", "sub\\b.png", "missing.png",
                                "2147483649_hero.png"});
    EXPECT_EQ(file_bytes(path_join(dir, "outside.png")), "keep");
    EXPECT_EQ(file_bytes(path_join(grid, "2147483650_hero.png")), "another shortcut's");
    EXPECT_EQ(file_bytes(path_join(grid, "sub/b.png")), "deeper");
    EXPECT_FALSE(path_is_file(path_join(grid, "2147483649_hero.png")));
    // There is nothing to compare here; the call with an empty folder just has to return.
    grid_pictures_remove("", {"outside.png"});
}

// error_start is the beginning of the text, since the reason behind it may come from the system.
// written is the number of names recorded before the failure.
struct FailedWrite {
    const char* shows;
    std::string grid;
    std::vector<SteamPicture> pictures;
    std::string error_start;
    size_t written;
};

TEST(GridPictures, FailuresStopWithTheirTextAndKeepWhatWasWritten) {
    const std::string dir = make_scratch_dir();
    // A plain file where a parent folder is needed makes creating "a-file/grid" fail.
    put_file(path_join(dir, "a-file"), "x");
    const std::string grid = path_join(dir, "grid");
    const std::vector<FailedWrite> cases = {
        {"a grid folder that cannot be made", path_join(dir, "a-file/grid"), five_pictures(),
         "cannot create " + path_join(dir, "a-file/grid") + ": ", 0},
        {"a refused Steam folder or account", "", five_pictures(), "no grid folder", 0},
        {"a suffix that is no plain name", grid, {{"p.png", kPng}, {"/../../x.png", kPng}},
         "the picture name \"2147483649/../../x.png\" is not a plain file name; ignored", 1},
    };
    for (const FailedWrite& c : cases) {
        std::vector<std::string> written;
        std::string error;
        EXPECT_FALSE(steam_copy_grid_pictures(c.grid, 2147483649u, c.pictures, written, error)) << c.shows;
        // rfind with position 0 can match at the start only, so this asks whether error begins
        // with error_start.
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.shows << ": " << error;
        EXPECT_EQ(written.size(), c.written) << c.shows;
    }
    // From the third case: its first picture was written before the second one's name was refused,
    // and it is not taken back.
    EXPECT_TRUE(path_is_file(path_join(grid, "2147483649p.png")));
}

}} // namespace
