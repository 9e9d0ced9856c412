// Steam's folders and accounts on a fake home: the candidate places, each real folder once
// (the usual ~/.steam/steam link), account ids in numeric order, names from loginusers.vdf.
#include "launcher/steam/steam_folders.h"

#include "launcher/selftest/fixtures.h"

#include "settings/paths.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Builds small folder trees below scratch directories and compares what the Steam lookup functions
// return for them. Candidate places are worked out from strings and need not exist on disk;
// steam_lookup then turns a list of candidates into real folders, and steam_read_accounts fills a
// folder with ids and names. The lookup tests share the FakeHome fixture, which lays out its tree
// in its constructor and hands out the paths to compare with. The last test goes through the
// environment variables, where the earlier ones pass the home and XDG paths directly.
void make_dirs(const std::string& base, const std::vector<std::string>& names) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // a failure recorded and the remaining folders unmade.
    for (const std::string& name : names) ASSERT_TRUE(create_directories(path_join(base, name), nullptr)) << name;
}

void put_file(const std::string& path, const std::string& bytes) {
    // The parent comes first, so a caller can name a file such as config/loginusers.vdf in a
    // folder that does not exist yet.
    ASSERT_TRUE(create_directories(path_dir(path), nullptr));
    ASSERT_TRUE(write_file_atomic(path, bytes, nullptr));
}

// Keeps the order of folder.accounts, so comparing the result with a list checks the sorting as
// well as the ids.
std::vector<std::string> ids_of(const SteamFolder& folder) {
    std::vector<std::string> ids;
    for (const SteamAccount& a : folder.accounts) ids.push_back(a.id);
    return ids;
}

// A fake home: a native Steam folder (S), ~/.steam/steam linking to it, a Flatpak Steam
// folder with one account and no loginusers.vdf, and an XDG folder without userdata.
struct FakeHome {
    // Members are initialised in the order they are declared and the paths below are built from
    // this one, so root must stay first.
    std::string root = make_scratch_dir();
    std::string home = path_join(root, "home");
    std::string xdg = path_join(root, "xdg");
    std::string native = path_join(home, ".local/share/Steam");
    std::string flatpak = path_join(home, std::string(".var/app/") + kSteamFlatpakId + "/.local/share/Steam");

    // The checks are EXPECT because a gtest ASSERT returns from its function and does not compile
    // in a constructor. A failed step therefore does not stop the test that uses this home.
    FakeHome() {
        std::string error;
        // The names 0 and anonymous are here to be left out of the accounts. Account 39734383,
        // which the tests also expect, is not in this list: the fixture function adds it.
        EXPECT_TRUE(selftest_steam_folder(
            native, {"userdata/39734494/config", "userdata/12345", "userdata/0", "userdata/anonymous"}, error))
            << error;
        EXPECT_TRUE(selftest_steam_flatpak_folder(home, error)) << error;
        EXPECT_TRUE(selftest_steam_link(home, error)) << error;
        // The XDG candidate exists on disk but has config alone, so a lookup that merely asked
        // whether the folder exists would wrongly return it.
        make_dirs(xdg, {"Steam/config"});
    }
};

// One input pair and the full list it must give, in order; the order matters because an earlier
// candidate wins when two name the same folder.
struct CandidateCase {
    const char* shows;
    std::string home, xdg;
    std::vector<SteamCandidate> expected;
};

TEST(SteamFolders, CandidatesInTheirOrder) {
    const std::string flatpak = std::string("/h/.var/app/") + kSteamFlatpakId + "/.local/share/Steam";
    // None of these paths exist, so the cases also show that candidates are listed without looking
    // at the disk. The XDG folder "/x/" ends in a slash and must still give "/x/Steam", with one
    // slash.
    const std::vector<CandidateCase> cases = {
        {"no home: nothing, whatever XDG says", "", "/x", {}},
        {"no XDG folder: three places",
         "/h",
         "",
         {{"/h/.local/share/Steam", "~/.local/share/Steam"}, {"/h/.steam/steam", "~/.steam/steam"}, {flatpak, "Flatpak"}}},
        {"XDG first",
         "/h",
         "/x/",
         {{"/x/Steam", "$XDG_DATA_HOME/Steam"},
          {"/h/.local/share/Steam", "~/.local/share/Steam"},
          {"/h/.steam/steam", "~/.steam/steam"},
          {flatpak, "Flatpak"}}},
    };
    for (const CandidateCase& c : cases) {
        std::vector<SteamCandidate> got = steam_dir_candidates(c.home, c.xdg);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.expected.size()) << c.shows;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, c.expected[i].path) << c.shows;
            EXPECT_EQ(got[i].label, c.expected[i].label) << c.shows;
        }
    }
}

TEST(SteamFolders, WindowsCandidates) {
    std::vector<SteamCandidate> both = steam_dir_candidates_windows("C:\\Steam", "C:\\Program Files (x86)");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].path, "C:\\Steam");
    EXPECT_EQ(both[0].label, "the registry");
    // The separator follows the base path: a backslash is put after "C:\Program Files (x86)",
    // while "/pf" below is joined with a slash.
    EXPECT_EQ(both[1].path, "C:\\Program Files (x86)\\Steam");
    EXPECT_EQ(both[1].label, "Program Files (x86)");
    // An empty first argument drops the registry entry instead of giving an empty path, so the
    // Program Files place moves up to index 0.
    ASSERT_EQ(steam_dir_candidates_windows("", "/pf").size(), 1u);
    EXPECT_EQ(steam_dir_candidates_windows("", "/pf")[0].path, "/pf/Steam");
    EXPECT_TRUE(steam_dir_candidates_windows("", "").empty());
}

TEST(SteamFolders, EachRealFolderOnceAndOnlyWithUserdata) {
    FakeHome fake;
    std::vector<SteamFolder> folders = steam_lookup({steam_dir_candidates(fake.home, fake.xdg)});
    // Four candidates shrink to two: XDG is dropped for lack of userdata, the native folder is
    // kept, ~/.steam/steam is dropped as the same real folder, and Flatpak is kept.
    ASSERT_EQ(folders.size(), 2u) << "XDG has no userdata; the link is the native folder";
    EXPECT_EQ(folders[0].path, fake.native);
    EXPECT_EQ(folders[0].label, "~/.local/share/Steam");
    EXPECT_EQ(folders[1].path, fake.flatpak);
    EXPECT_EQ(folders[1].label, "Flatpak");

    // The link listed first keeps its own path: the folder is not shown resolved.
    std::vector<SteamFolder> link_first =
        steam_lookup({{{path_join(fake.home, ".steam/steam/"), "link"}, {fake.native, "native"}}});
    ASSERT_EQ(link_first.size(), 1u);
    // The candidate was given with a slash at its end; the returned path has none.
    EXPECT_EQ(link_first[0].path, path_join(fake.home, ".steam/steam"));
    EXPECT_EQ(link_first[0].label, "link");

    // With XDG_DATA_HOME at ~/.local/share the first two candidates are the same path under two
    // labels. The earlier one is kept, which leaves that folder and Flatpak's.
    std::vector<SteamFolder> same =
        steam_lookup({steam_dir_candidates(fake.home, path_join(fake.home, ".local/share"))});
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].label, "$XDG_DATA_HOME/Steam") << "XDG_DATA_HOME naming the same folder wins";

    EXPECT_TRUE(steam_lookup({steam_dir_candidates("", "")}).empty());
    EXPECT_TRUE(steam_lookup({steam_dir_candidates_windows("", path_join(fake.root, "nowhere"))}).empty());
    // Both places lead to the native folder, the second by adding Steam to ~/.local/share, so one
    // folder remains, under the label listed first.
    std::vector<SteamFolder> windows = steam_lookup({steam_dir_candidates_windows(fake.native, path_join(fake.home, ".local/share"))});
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].label, "the registry");
}

TEST(SteamFolders, AccountsInIdOrderNamedFromLoginUsers) {
    FakeHome fake;
    std::vector<SteamFolder> folders = steam_lookup({steam_dir_candidates(fake.home, fake.xdg)});
    ASSERT_EQ(folders.size(), 2u);
    // A reference into the vector, so folders must stay alive and unchanged while it is used.
    const SteamFolder& native = folders[0];
    ASSERT_EQ(ids_of(native), (std::vector<std::string>{"12345", "39734383", "39734494"}));
    // An account for which no name is found is still listed, with an empty name and not marked as
    // most recent.
    EXPECT_EQ(native.accounts[0].name, "");
    EXPECT_FALSE(native.accounts[0].most_recent);
    EXPECT_EQ(native.accounts[1].name, "First Player");
    EXPECT_FALSE(native.accounts[1].most_recent);
    // The quotes are part of the name, so the escapes in the file must be decoded.
    EXPECT_EQ(native.accounts[2].name, "Second \"Quoted\" Player");
    EXPECT_TRUE(native.accounts[2].most_recent);
    // The result is an index into accounts, not an id: 39734494 is the most recent and stands
    // third, so 2.
    EXPECT_EQ(steam_default_account(native), 2);

    const SteamFolder& flatpak = folders[1];
    ASSERT_EQ(ids_of(flatpak), std::vector<std::string>{"777"});
    EXPECT_EQ(flatpak.accounts[0].name, "");
    // No account here is marked most recent, so the first one is the default; a folder without
    // accounts gives -1 below, which must not be used as an index.
    EXPECT_EQ(steam_default_account(flatpak), 0);
    EXPECT_EQ(steam_default_account(SteamFolder{}), -1);
}

TEST(SteamFolders, OnlyShortDecimalNamesAreAccountsSortedNumerically) {
    const std::string dir = make_scratch_dir();
    make_dirs(path_join(dir, "userdata"),
              {"12345", "777", "0", "anonymous", "39734494", "00012", "12345678901", "1a", "4294967295"});
    // The expected order is by length and then by text: 777 has three characters and comes before
    // 00012 with five, though 00012 is 12 as a number. For ids without leading zeros this is
    // numeric order. Dropped are 0, the two names with letters and the eleven digits of
    // 12345678901, while 4294967295, the largest 32-bit value, stays.
    EXPECT_EQ(ids_of({dir, "", steam_read_accounts(dir)}),
              (std::vector<std::string>{"777", "00012", "12345", "39734494", "4294967295"}));
    // A folder that does not exist gives an empty list, the same as one without accounts.
    EXPECT_TRUE(steam_read_accounts(path_join(dir, "missing")).empty());
}

// The text of one loginusers.vdf and what account 1 must look like after reading it.
struct LoginUsersCase {
    const char* shows;
    std::string text;
    std::string name;
    bool most_recent;
};

// A SteamID64 of this kind is 76561197960265728 plus the account id, so the one ending in 729
// belongs to userdata/1. The folder decides that the account exists, and the file adds just its
// name and the most recent mark; a damaged file therefore costs the name but not the account.
TEST(SteamFolders, LoginUsersEntriesAndBrokenFiles) {
    // Account 1 is SteamID64 76561197960265729.
    const std::vector<LoginUsersCase> cases = {
        {"persona name", "users { 76561197960265729 { AccountName login PersonaName Persona MostRecent 1 } }",
         "Persona", true},
        {"no persona name: the login name", "users { 76561197960265729 { AccountName login MostRecent 1 } }",
         "login", true},
        {"an empty persona name stays empty", "users { 76561197960265729 { AccountName login PersonaName \"\" } }", "",
         false},
        {"MostRecent must be exactly 1", "users { 76561197960265729 { MostRecent 01 } }", "", false},
        {"the users key in another case", "USERS { 76561197960265729 { PersonaName P } }", "P", false},
        {"a file that does not parse", "users { 76561197960265729 { PersonaName P }", "", false},
        {"no users map", "other { 76561197960265729 { PersonaName P } }", "", false},
    };
    for (const LoginUsersCase& c : cases) {
        // A new directory for each case, so no loginusers.vdf of an earlier case can supply the
        // name.
        const std::string dir = make_scratch_dir();
        make_dirs(dir, {"userdata/1"});
        put_file(path_join(dir, "config/loginusers.vdf"), c.text);
        std::vector<SteamAccount> accounts = steam_read_accounts(dir);
        ASSERT_EQ(accounts.size(), 1u) << c.shows;
        EXPECT_EQ(accounts[0].name, c.name) << c.shows;
        EXPECT_EQ(accounts[0].most_recent, c.most_recent) << c.shows;
    }
}

TEST(SteamFolders, TheSystemLookupUsesHomeAndXdgDataHome) {
    FakeHome fake;
    {
        scoped_env home("HOME", fake.home.c_str());
        scoped_env xdg("XDG_DATA_HOME", nullptr);
        SteamLookup lookup = steam_lookup_from_system();
        // Three places, as in the case above without an XDG folder, so the native folder is first.
        ASSERT_EQ(lookup.candidates.size(), 3u);
        EXPECT_EQ(lookup.candidates[0].path, fake.native);
    }
    {
        scoped_env home("HOME", fake.home.c_str());
        scoped_env xdg("XDG_DATA_HOME", fake.xdg.c_str());
        EXPECT_EQ(steam_lookup_from_system().candidates[0].path, path_join(fake.xdg, "Steam"));
    }
    {
        scoped_env home("HOME", nullptr);
        scoped_env xdg("XDG_DATA_HOME", fake.xdg.c_str());
        // Without HOME the list is empty even though XDG_DATA_HOME is set, the same rule as in the
        // first candidate case.
        EXPECT_TRUE(steam_lookup_from_system().candidates.empty());
    }
}

}} // namespace
