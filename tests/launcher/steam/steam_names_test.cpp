// The outside names that may build a path into Steam's files: account ids, Steam folders and
// picture names; anything else is ignored with a message saying so.
#include "launcher/steam/steam_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Runs tables of names through the two validity checks, then through the location check that joins
// a Steam folder and an account id. NameCase serves both name tables, with shows printed when a
// case fails. The last test asks three things of each pair, the check's result, its message and
// the built path, and they must agree: a refused pair gives a message and an empty path.
struct NameCase {
    const char* shows;
    std::string name;
    bool valid;
};

TEST(SteamNames, AccountIds) {
    // Ten digits are not enough of a test: 4294967295 is 2^32 - 1 and passes, while 4294967296 has
    // the same length and does not. Leading zeros are allowed as long as the value is not 0, so
    // 00012 passes and 0000 fails.
    const std::vector<NameCase> cases = {
        {"a usual id", "39734383", true},
        {"one digit", "7", true},
        {"ten digits", "4294967295", true},
        {"leading zeros", "00012", true},
        {"eleven digits", "12345678901", false},
        {"the id 0", "0", false},
        {"0 with leading zeros", "0000", false},
        {"ten digits beyond 32 bits", "4294967296", false},
        {"the largest ten digits", "9999999999", false},
        {"empty", "", false},
        {"a word", "anonymous", false},
        {"a path", "1/../2", false},
        {"a sign", "-1", false},
        {"a space", "1 ", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(steam_account_id_valid(c.name), c.valid) << c.shows;
}

TEST(SteamNames, PlainFileNames) {
    // Two dots are refused wherever they stand, even in a..png, which is stricter than refusing
    // the parent folder alone. The NUL case gives its length of 3, since without it the string
    // would end at the NUL and be the valid name "a".
    const std::vector<NameCase> cases = {
        {"a picture name", "2147483649_hero.png", true},
        {"a leading dot", ".png", true},
        {"empty", "", false},
        {"a slash", "a/b.png", false},
        {"a backslash", "a\\b.png", false},
        {"two dots", "..", false},
        {"two dots inside", "a..png", false},
        {"a NUL byte", std::string("a\0b", 3), false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(steam_file_name_valid(c.name), c.valid) << c.shows;
}

struct LocationCase {
    const char* shows;
    std::string dir, account;
    std::string error; // empty when accepted
};

TEST(SteamNames, LocationsAreCheckedBeforeAnyPathIsBuilt) {
    const std::vector<LocationCase> cases = {
        {"a sound pair", "/home/p/.local/share/Steam", "39734383", ""},
        {"a Windows folder", "C:\\Program Files (x86)\\Steam", "1", ""},
        {"a relative folder", "Steam", "1", "the Steam folder \"Steam\" is not an absolute path; ignored"},
        {"an empty folder", "", "1", "the Steam folder \"\" is not an absolute path; ignored"},
        {"an account that climbs", "/s", "../../x",
         "the Steam account \"../../x\" is not an account id (1 to 10 digits, not 0, within 32 bits); ignored"},
        {"the account 0", "/s", "0", "the Steam account \"0\" is not an account id (1 to 10 digits, not 0, within 32 bits); ignored"},
    };
    for (const LocationCase& c : cases) {
        std::string error;
        EXPECT_EQ(steam_location_check(c.dir, c.account, &error), c.error.empty()) << c.shows;
        EXPECT_EQ(error, c.error) << c.shows;
        EXPECT_EQ(steam_account_dir(c.dir, c.account).empty(), !c.error.empty()) << c.shows;
    }
    // The slash at the folder's end is not doubled in the result.
    EXPECT_EQ(steam_account_dir("/s/", "12"), "/s/userdata/12");
}

}} // namespace
