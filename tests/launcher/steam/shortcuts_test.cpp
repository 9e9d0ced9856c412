// Steam's shortcuts.vdf: the appid, the game's entry byte for byte, adding, replacing with the
// user's fields kept, removing, and the load and save with their one-time backup.
#include "launcher/steam/shortcuts.h"

#include "launcher/selftest/fixtures.h"

#include "settings/paths.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kestrune;

namespace {

// The files written byte by byte from the format's table, independently of vdf_write.
using Entry = SelftestShortcut;
// These constants are set up before main, by calls into another source file. The functions they
// call must therefore not depend on that file's own global objects, which may not be constructed
// yet.
const Entry kEmulator = selftest_emulator_shortcut();
const Entry kJeu = selftest_jeu_shortcut();
const Entry kGame = selftest_game_shortcut();

std::string document_of(const std::vector<Entry>& entries) { return selftest_shortcuts_document(entries); }

// kFixture holds the emulator's entry and then kJeu's; kAdded is the same file with the game's
// entry as the third. Tests go from one to the other by adding and removing the game.
const std::string kFixture = selftest_shortcuts_vdf();
const std::string kAdded = selftest_shortcuts_added_vdf();
const std::string kEmptyFile = selftest_steam_empty_vdf();

// Name and exe match kGame, so this shortcut gets the appid 0xEEEDDD90. Fields not set here keep
// their defaults, which the byte comparisons with kAdded rely on.
SteamShortcut game_shortcut() {
    SteamShortcut s;
    s.name = "A Game";
    s.exe = "/home/player/Games/a-game.AppImage";
    return s;
}

// EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed read
// the test goes on with whatever root holds.
VdfNode read_ok(const std::string& bytes) {
    VdfNode root;
    std::string error;
    EXPECT_TRUE(vdf_read(bytes, root, error)) << error;
    return root;
}

std::string file_bytes(const std::string& path) {
    std::string bytes;
    return read_text_file(path, bytes, nullptr) ? bytes : "(unreadable)";
}

void put_file(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(create_directories(path_dir(path), nullptr));
    ASSERT_TRUE(write_file_atomic(path, bytes, nullptr));
}

// The difference of 312 bytes is the game's entry. The empty file is a type byte, "shortcuts" with
// its NUL (10 bytes) and two end markers, 13 in all. Other tests cut the fixture at positions
// counted from these sizes.
TEST(Shortcuts, FixturesHaveTheirSizes) {
    EXPECT_EQ(kFixture.size(), 720u);
    EXPECT_EQ(kAdded.size(), 1032u);
    EXPECT_EQ(kEmptyFile.size(), 13u);
}

struct AppidCase {
    const char* shows;
    std::string exe, name;
    uint32_t appid;
};

// With the top bit set, an appid is at least 0x80000000 and so can't be 0. That leaves 0 free to
// mean "refused" or "no appid" elsewhere in these tests.
TEST(Shortcuts, AppidIsCrc32OfQuotedExeAndNameWithTopBit) {
    const std::vector<AppidCase> cases = {
        {"the game", kGame.exe, kGame.name, 0xEEEDDD90},
        {"an entry of Steam's own file", kEmulator.exe, kEmulator.name, 0xF7626028},
        {"a UTF-8 name enters as its bytes", kJeu.exe, kJeu.name, 0xE64EE536},
    };
    for (const AppidCase& c : cases) EXPECT_EQ(steam_appid(c.exe, c.name), c.appid) << c.shows;
}

TEST(Shortcuts, FixtureReadsAndWritesBackByteForByte) {
    VdfNode d = read_ok(kFixture);
    // Writing back without a change must give the same bytes, otherwise a save would alter entries
    // the launcher has no business with.
    EXPECT_EQ(vdf_write(d), kFixture);
    const VdfNode* map = vdf_find(d, "shortcuts");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->children.size(), 2u);
    const VdfNode& e0 = map->children[0];
    // The double quotes are part of the stored value; the reader does not strip them.
    EXPECT_EQ(vdf_get_string(e0, "exe", ""), "\"/opt/emulator/bin/emulator\"");
    EXPECT_EQ(vdf_get_string(e0, "LaunchOptions", "").size(), 24u);
    EXPECT_EQ(vdf_find(e0, "LastPlayTime")->number, 1760000000u);
    EXPECT_EQ(vdf_get_string(*vdf_find(e0, "tags"), "1", ""), "Favorites");
    // C3 A0 is one accented letter in UTF-8. The space behind it ends the hex escape.
    EXPECT_EQ(vdf_get_string(map->children[1], "AppName", ""), "Jeu \xC3\xA0 essayer");
}

TEST(Shortcuts, TheGamesEntryHasSteamsFieldsInSteamsOrder) {
    VdfNode root = vdf_map_node("");
    VdfNode entry = shortcut_entry(game_shortcut());
    // shortcut_entry does not know where the entry will go, so the caller sets the key, which is
    // the entry's position in the map. shortcuts_add does this itself.
    entry.key = "0";
    // The root has no "shortcuts" map yet; shortcuts_root adds one and returns it.
    vdf_push(shortcuts_root(root), std::move(entry));
    EXPECT_EQ(vdf_write(root), document_of({kGame}));

    SteamShortcut emulator;
    emulator.exe = "/opt/emulator/bin/emulator";
    VdfNode e = shortcut_entry(emulator);
    // The path has 26 characters, and the quotes around it make 28.
    EXPECT_EQ(vdf_get_string(e, "Exe", "").size(), 28u);
    EXPECT_EQ(vdf_get_string(e, "StartDir", ""), "\"/opt/emulator/bin/\"");
}

// A "shortcuts" value that is not a map stays as it is; the entry goes into a map of that
// name, and finding and removing look in that same map.
TEST(Shortcuts, AShortcutsValueThatIsNoMapIsLeftAndTheEntryIsFoundWhereItWasAdded) {
    VdfNode root = vdf_map_node("");
    vdf_push(root, vdf_string_node("shortcuts", "not a map"));
    // The 0 says that no older entry is to be replaced.
    const uint32_t appid = shortcuts_add(root, game_shortcut(), 0);
    ASSERT_NE(appid, 0u);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].string, "not a map");
    EXPECT_NE(shortcuts_find(root, appid), nullptr);
    EXPECT_EQ(shortcuts_remove(root, appid), 1);
    EXPECT_EQ(shortcuts_find(root, appid), nullptr);
}

struct StartDirCase {
    const char* shows;
    std::string exe, start_dir;
};

TEST(Shortcuts, StartDirIsTheFolderWithItsSeparator) {
    // The folder is cut just behind the last slash or backslash and then quoted. Keeping the
    // separator is what lets "/run" give "/" and not an empty folder; without any separator only
    // the two quotes remain.
    const std::vector<StartDirCase> cases = {
        {"a Linux path", "/a/b/run", "\"/a/b/\""},
        {"a file at the root", "/run", "\"/\""},
        {"a Windows path keeps backslashes", "C:\\Games\\q.exe", "\"C:\\Games\\\""},
        {"a drive root", "C:\\q.exe", "\"C:\\\""},
        {"no folder at all", "run", "\"\""},
    };
    for (const StartDirCase& c : cases) {
        SteamShortcut s;
        s.exe = c.exe;
        EXPECT_EQ(vdf_get_string(shortcut_entry(s), "StartDir", ""), c.start_dir) << c.shows;
    }
}

TEST(Shortcuts, AddFindRemoveOnTheFixture) {
    VdfNode d = read_ok(kFixture);
    EXPECT_EQ(shortcuts_add(d, game_shortcut()), 0xEEEDDD90u);
    EXPECT_EQ(vdf_write(d), kAdded);
    // The second add finds the entry by its appid and rewrites it, so the file neither grows nor
    // changes.
    EXPECT_EQ(shortcuts_add(d, game_shortcut()), 0xEEEDDD90u);
    EXPECT_EQ(vdf_write(d), kAdded) << "adding again replaces: one entry per appid";
    ASSERT_NE(shortcuts_find(d, 0xEEEDDD90), nullptr);
    EXPECT_EQ(vdf_get_string(*shortcuts_find(d, 0xEEEDDD90), "AppName", ""), "A Game");
    EXPECT_EQ(shortcuts_find(d, 0x80000001), nullptr);
    EXPECT_EQ(shortcuts_remove(d, 0xEEEDDD90), 1);
    // Adding and then removing gives back the first file byte for byte, so neither step may touch
    // the other entries.
    EXPECT_EQ(vdf_write(d), kFixture);
    // The result is the number of entries removed; an unknown appid gives 0 and is no error.
    EXPECT_EQ(shortcuts_remove(d, 0xEEEDDD90), 0);
    EXPECT_EQ(vdf_write(d), kFixture);
}

// Steam matches keys ignoring case: a file whose map is keyed "Shortcuts" gets the entry in
// that map, with no second map beside it, and gives it back on removal.
TEST(ShortcutsFile, TheShortcutsMapIsFoundWhateverTheCaseOfItsKey) {
    for (const std::string key : {"Shortcuts", "SHORTCUTS"}) {
        // The map's key starts at byte 1 of both files.
        std::string fixture = kFixture, added = kAdded;
        // Byte 0 is the map's type. Both spellings have nine letters like "shortcuts", so the
        // replacement moves no other byte.
        fixture.replace(1, key.size(), key);
        added.replace(1, key.size(), key);
        const std::string path = shortcuts_path(make_scratch_dir(), "100");
        put_file(path, fixture);
        VdfNode d;
        std::string error;
        ASSERT_TRUE(shortcuts_load(path, d, error)) << key << ": " << error;
        EXPECT_EQ(shortcuts_add(d, game_shortcut()), 0xEEEDDD90u) << key;
        EXPECT_NE(shortcuts_find(d, 0xEEEDDD90u), nullptr) << key;
        ASSERT_TRUE(shortcuts_save(path, d, error)) << key << ": " << error;
        // The expected file still has the odd spelling: the key is matched ignoring case but
        // written back as it was read.
        EXPECT_EQ(file_bytes(path), added) << key;
        EXPECT_EQ(shortcuts_remove(d, 0xEEEDDD90u), 1) << key;
        ASSERT_TRUE(shortcuts_save(path, d, error)) << key << ": " << error;
        EXPECT_EQ(file_bytes(path), fixture) << key;
    }
}

TEST(Shortcuts, RemovingTheFirstRenumbersTheRestUnchanged) {
    VdfNode d = read_ok(kAdded);
    EXPECT_EQ(shortcuts_remove(d, kEmulator.appid), 1);
    // Keys are positions, so with the first entry gone "1" becomes "0" and "2" becomes "1". The
    // fields inside the entries stay.
    EXPECT_EQ(vdf_write(d), document_of({kJeu, kGame}));
}

TEST(Shortcuts, NoShortcutsMapGivesSteamsEmptyFile) {
    VdfNode root = vdf_map_node("");
    // Asking for the map is enough to create it, so this line changes root, and the next one finds
    // the empty file's 13 bytes.
    EXPECT_TRUE(shortcuts_root(root).children.empty());
    EXPECT_EQ(vdf_write(root), kEmptyFile);
    // Finding, unlike shortcuts_root, must cope with a document that has no map and answer null.
    EXPECT_EQ(shortcuts_find(vdf_map_node(""), 0xEEEDDD90), nullptr);

    // A "shortcuts" that is not a map stays where it is; the map is appended after it.
    VdfNode odd = vdf_map_node("");
    // The key matches when case is ignored, but the value is text. Matching by key alone would
    // pick this node and try to put entries into a string.
    vdf_push(odd, vdf_string_node("Shortcuts", "x"));
    EXPECT_EQ(shortcuts_add(odd, game_shortcut()), 0xEEEDDD90u);
    ASSERT_EQ(odd.children.size(), 2u);
    EXPECT_EQ(odd.children[0].string, "x");
    EXPECT_EQ(odd.children[1].children.size(), 1u);
}

// Entries are matched by a numeric appid and nothing else. A number stored as text reads as 0, and
// the same name "A Game" does not count, so both entries may be somebody else's and stay.
TEST(Shortcuts, EntriesWithoutAnInt32AppidAreNeverReplaced) {
    VdfNode d = read_ok(kEmptyFile);
    VdfNode text_appid = vdf_map_node("0");
    vdf_push(text_appid, vdf_string_node("appid", "3974815120"));
    VdfNode no_appid = vdf_map_node("1");
    vdf_push(no_appid, vdf_string_node("AppName", "A Game"));
    vdf_push(shortcuts_root(d), std::move(text_appid));
    vdf_push(shortcuts_root(d), std::move(no_appid));
    EXPECT_EQ(shortcut_entry_appid(shortcuts_root(d).children[0]), 0u);
    shortcuts_add(d, game_shortcut());
    ASSERT_EQ(shortcuts_root(d).children.size(), 3u);
    // The new entry goes behind the two others, so its key is the old count, 2.
    EXPECT_EQ(shortcuts_root(d).children[2].key, "2");
}

// The game's entry after the user changed it in Steam: launch options, hidden, overlay off,
// a play time, a tag and a field this launcher does not know.
VdfNode user_changed_entry(const std::string& key, uint32_t appid, const std::string& exe) {
    // The first four fields must stay in this order, because expected_after reaches them by index.
    // Fields added after them are the ones that have to survive a rewrite.
    VdfNode e = vdf_map_node(key);
    vdf_push(e, vdf_int_node("appid", appid));
    vdf_push(e, vdf_string_node("appname", "Old Name"));
    vdf_push(e, vdf_string_node("exe", shortcut_quote(exe)));
    vdf_push(e, vdf_string_node("StartDir", "\"/old/\""));
    vdf_push(e, vdf_string_node("LaunchOptions", "-x %command%"));
    vdf_push(e, vdf_int_node("IsHidden", 1));
    vdf_push(e, vdf_int_node("AllowOverlay", 0));
    vdf_push(e, vdf_int_node("LastPlayTime", 1760000001));
    vdf_push(e, vdf_string_node("sortas", "Quill"));
    VdfNode tags = vdf_map_node("tags");
    vdf_push(tags, vdf_string_node("0", "Mine"));
    vdf_push(e, std::move(tags));
    vdf_push(e, vdf_string_node("FutureField", "keep"));
    return e;
}

// The same entry as it must look after the launcher rewrote it for `shortcut`: only the
// launcher's fields changed, in place, with Steam's spelling of their keys; an icon appended
// when the shortcut has one.
VdfNode expected_after(const SteamShortcut& shortcut, VdfNode e) {
    VdfNode fresh = shortcut_entry(shortcut);
    // Index 0 is the appid in both nodes. The entry comes in by value, so the caller's copy is not
    // changed.
    e.children[0].number = fresh.children[0].number;
    e.children[1].string = shortcut.name;
    e.children[2].string = vdf_get_string(fresh, "Exe", "");
    e.children[3].string = vdf_get_string(fresh, "StartDir", "");
    // With no icon in the shortcut nothing is added, so an icon the user chose would stay. This
    // function does not handle an entry that already has an icon; the icon test checks that by
    // itself.
    if (!shortcut.icon.empty()) vdf_push(e, vdf_string_node("icon", shortcut.icon));
    return e;
}

TEST(Shortcuts, TheUsersIconStaysUnlessTheLauncherHasOne) {
    struct IconCase {
        const char* shows;
        std::string launcher_icon;
        uint32_t replaces; // 0: the same appid is added again
        std::string icon_after;
    };
    const std::vector<IconCase> cases = {
        {"added again without an icon", "", 0, "/home/player/my-icon.png"},
        {"moved without an icon", "", 0x80000001u, "/home/player/my-icon.png"},
        {"added again with an icon", "/grid/3974815120_icon.png", 0, "/grid/3974815120_icon.png"},
    };
    for (const IconCase& c : cases) {
        SteamShortcut game = game_shortcut();
        game.icon = c.launcher_icon;
        const uint32_t appid = steam_appid(game.exe, game.name);
        VdfNode d = read_ok(kEmptyFile);
        // For a move the user's entry carries the old appid, the one that is handed to
        // shortcuts_add as the entry to replace; otherwise it has the game's present appid.
        VdfNode user = user_changed_entry("0", c.replaces ? c.replaces : appid, game.exe);
        vdf_push(user, vdf_string_node("icon", "/home/player/my-icon.png"));
        vdf_push(shortcuts_root(d), std::move(user));
        ASSERT_EQ(shortcuts_add(d, game, c.replaces), appid) << c.shows;
        ASSERT_EQ(shortcuts_root(d).children.size(), 1u) << c.shows;
        const VdfNode& entry = shortcuts_root(d).children[0];
        EXPECT_EQ(vdf_get_string(entry, "icon", "(none)"), c.icon_after) << c.shows;
        int icons = 0;
        // The comparison adds 0 or 1. Looking the icon up by key would not show a second "icon"
        // field appended beside the user's.
        for (const VdfNode& field : entry.children) icons += field.key == "icon";
        EXPECT_EQ(icons, 1) << c.shows;
    }
}

TEST(Shortcuts, ReplacingKeepsTheUsersFields) {
    SteamShortcut game = game_shortcut();
    game.icon = "/grid/3974815120_icon.png";
    // Launch options are set when an entry is made. Here the user's "-x %command%" must win, and
    // expected_after leaves that field alone.
    game.launch_options = "not applied to an existing entry";
    const uint32_t appid = steam_appid(game.exe, game.name);
    VdfNode d = read_ok(kFixture);
    vdf_push(shortcuts_root(d), user_changed_entry("2", appid, game.exe));
    // A copy, not a reference: shortcuts_add rewrites this very entry.
    const VdfNode before = shortcuts_root(d).children[2];

    EXPECT_EQ(shortcuts_add(d, game), appid);
    ASSERT_EQ(shortcuts_root(d).children.size(), 3u);
    VdfNode expected = expected_after(game, before);
    // vdf_write takes a whole document, so each entry is put into a root of its own. Comparing the
    // bytes covers keys, types, order and values at once.
    VdfNode got_root = vdf_map_node(""), expected_root = vdf_map_node("");
    vdf_push(got_root, VdfNode(shortcuts_root(d).children[2]));
    vdf_push(expected_root, std::move(expected));
    EXPECT_EQ(vdf_write(got_root), vdf_write(expected_root));
    // The other two entries keep every byte: the fixture up to its last two end markers.
    EXPECT_EQ(vdf_write(d).substr(0, kFixture.size() - 2), kFixture.substr(0, kFixture.size() - 2));
}

TEST(Shortcuts, MovingTheLauncherKeepsTheUsersFieldsAndItsPlace) {
    const SteamShortcut old_game = game_shortcut();
    SteamShortcut moved = game_shortcut();
    moved.exe = "/home/player/Apps/a-game.AppImage";
    const uint32_t old_appid = steam_appid(old_game.exe, old_game.name);
    const uint32_t new_appid = steam_appid(moved.exe, moved.name);
    ASSERT_NE(old_appid, new_appid);

    VdfNode d = read_ok(kEmptyFile);
    vdf_push(shortcuts_root(d), user_changed_entry("0", old_appid, old_game.exe));
    VdfNode other = read_ok(kFixture);
    // The copied entry brings its key "0" along, the same as the game's, so the keys are wrong
    // before the add; it must come out as "1".
    vdf_push(shortcuts_root(d), VdfNode(shortcuts_root(other).children[0]));
    vdf_push(shortcuts_root(d), user_changed_entry("2", old_appid, old_game.exe)); // a stale duplicate
    const VdfNode first = shortcuts_root(d).children[0];

    // The first entry with the old appid is updated where it stands and takes the new appid; the
    // duplicate behind it is removed. The list goes from game, emulator, game to game, emulator,
    // so the user's order is kept.
    EXPECT_EQ(shortcuts_add(d, moved, old_appid), new_appid);
    const VdfNode& map = shortcuts_root(d);
    ASSERT_EQ(map.children.size(), 2u) << "the stale entry of the old appid is gone";
    EXPECT_EQ(shortcut_entry_appid(map.children[0]), new_appid) << "updated in its place";
    EXPECT_EQ(shortcut_entry_appid(map.children[1]), kEmulator.appid);
    EXPECT_EQ(map.children[1].key, "1");
    VdfNode got_root = vdf_map_node(""), expected_root = vdf_map_node("");
    vdf_push(got_root, VdfNode(map.children[0]));
    vdf_push(expected_root, expected_after(moved, first));
    EXPECT_EQ(vdf_write(got_root), vdf_write(expected_root));
    EXPECT_EQ(shortcuts_find(d, old_appid), nullptr);
}

TEST(Shortcuts, MovingWithoutTheOldEntryAppends) {
    VdfNode d = read_ok(kFixture);
    // No entry has the appid 0x80000001, so the move turns into a plain add and gives the same
    // bytes as one.
    EXPECT_EQ(shortcuts_add(d, game_shortcut(), 0x80000001u), 0xEEEDDD90u);
    EXPECT_EQ(vdf_write(d), kAdded);
}

struct RefusedShortcut {
    const char* shows;
    SteamShortcut shortcut;
    std::string error_part;
};

TEST(Shortcuts, ShortcutsSteamCannotHoldAreRefused) {
    SteamShortcut quoted = game_shortcut();
    // The path is stored between double quotes, so a quote inside it would end it early.
    quoted.exe = "/home/player/\"odd\"/a-game.AppImage";
    SteamShortcut nul_name = game_shortcut();
    // The explicit length keeps the NUL in the name. Strings in this binary format end at a NUL,
    // so Steam would read "A" and then take the rest for something else.
    nul_name.name = std::string("A\0Game", 6);
    SteamShortcut nul_tag = game_shortcut();
    nul_tag.tags = {std::string("a\0b", 3)};
    const std::vector<RefusedShortcut> cases = {
        {"a double quote in the launcher's path", quoted, "double quote"},
        {"a NUL byte in the name", nul_name, "NUL"},
        {"a NUL byte in a tag", nul_tag, "NUL"},
    };
    for (const RefusedShortcut& c : cases) {
        VdfNode d = read_ok(kFixture);
        std::string error;
        EXPECT_FALSE(shortcut_check(c.shortcut, &error)) << c.shows;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.shows << ": " << error;
        error.clear();
        EXPECT_EQ(shortcuts_add(d, c.shortcut, 0, &error), 0u) << c.shows;
        EXPECT_FALSE(error.empty()) << c.shows;
        // The check has to come before any change: a refused add leaves the document as it was,
        // and a caller that saves it anyway writes the same file.
        EXPECT_EQ(vdf_write(d), kFixture) << c.shows << ": nothing changed";
    }
    EXPECT_TRUE(shortcut_check(game_shortcut(), nullptr));
}

TEST(Shortcuts, PathOfAnAccountsFile) {
    EXPECT_EQ(shortcuts_path("/home/p/.local/share/Steam", "39734383"),
              "/home/p/.local/share/Steam/userdata/39734383/config/shortcuts.vdf");
    // A slash at the end of the Steam folder is not doubled.
    EXPECT_EQ(shortcuts_path("/s/", "1"), "/s/userdata/1/config/shortcuts.vdf");
    EXPECT_EQ(shortcuts_path("/s", "../../etc"), "");
    EXPECT_EQ(shortcuts_path("relative/Steam", "1"), "");
    VdfNode d;
    std::string error;
    // An empty path is what shortcuts_path gives for a refused account or folder. Load and save
    // turn it down themselves, so a caller can pass the result straight on.
    EXPECT_FALSE(shortcuts_load("", d, error));
    EXPECT_FALSE(shortcuts_save("", d, error));
    EXPECT_NE(error.find("ignored"), std::string::npos);
}

TEST(ShortcutsFile, MissingFileLoadsEmptyAndFirstSaveMakesFoldersWithoutBackup) {
    const std::string path = shortcuts_path(make_scratch_dir(), "100");
    VdfNode d;
    std::string error;
    ASSERT_TRUE(shortcuts_load(path, d, error)) << error;
    // A missing file is no error: an account without shortcuts simply starts with an empty map.
    EXPECT_TRUE(shortcuts_root(d).children.empty());
    ASSERT_TRUE(shortcuts_save(path, d, error)) << error;
    EXPECT_EQ(file_bytes(path), kEmptyFile);
    // With no earlier file there is nothing to keep.
    EXPECT_FALSE(path_is_file(path + ".bak"));
}

TEST(ShortcutsFile, SavesKeepTheFirstBackupAndLeaveNoTemporaryFile) {
    const std::string path = shortcuts_path(make_scratch_dir(), "100");
    put_file(path, kFixture);
    VdfNode d;
    std::string error;
    ASSERT_TRUE(shortcuts_load(path, d, error)) << error;
    EXPECT_EQ(vdf_write(d), kFixture);
    shortcuts_add(d, game_shortcut());
    ASSERT_TRUE(shortcuts_save(path, d, error)) << error;
    EXPECT_EQ(file_bytes(path), kAdded);
    // The backup holds the file as it was before the launcher's first save.
    EXPECT_EQ(file_bytes(path + ".bak"), kFixture);

    // These three steps leave the document without the game. The file on disk is kAdded at this
    // point, so a save that renewed the backup would put kAdded there, and the check below would
    // see it.
    shortcuts_remove(d, 0xEEEDDD90);
    shortcuts_add(d, game_shortcut());
    shortcuts_remove(d, 0xEEEDDD90);
    ASSERT_TRUE(shortcuts_save(path, d, error)) << error;
    EXPECT_EQ(file_bytes(path), kFixture);
    EXPECT_EQ(file_bytes(path + ".bak"), kFixture) << "a later save leaves the backup alone";
    EXPECT_FALSE(path_is_file(temp_of(path)));
}

TEST(ShortcutsFile, TheSaveAndItsBackupKeepTheFilesPermissions) {
    const std::string path = shortcuts_path(make_scratch_dir(), "100");
    put_file(path, kFixture);
    // Owner-only rights differ from what a new file usually gets, so a replacement that does not
    // copy the mode shows up.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // The document is read from memory: a save works from its arguments and needs no load of the
    // same path before it.
    VdfNode d = read_ok(kFixture);
    shortcuts_add(d, game_shortcut());
    std::string error;
    ASSERT_TRUE(shortcuts_save(path, d, error)) << error;
    for (const std::string& file : {path, path + ".bak"}) {
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
}

struct DamagedFile {
    const char* shows;
    std::string bytes;
    std::string reader_message;
};

TEST(ShortcutsFile, DamagedFilesAreRefusedAndLeftAsTheyAre) {
    // In the text, 'n' is taken for a type byte, so a key starts at byte 1 and its NUL never
    // comes. The second case loses the last of the 720 bytes, the document's end marker. An empty
    // file lacks that marker from byte 0, so it is refused, unlike a missing file.
    const std::vector<DamagedFile> cases = {
        {"a text", "not a vdf", "a string without its end at byte 1"},
        {"a file cut short", kFixture.substr(0, 719), "a map without its end at byte 719"},
        {"an empty file", "", "a map without its end at byte 0"},
    };
    for (const DamagedFile& c : cases) {
        const std::string path = shortcuts_path(make_scratch_dir(), "100");
        put_file(path, c.bytes);
        VdfNode d;
        std::string error;
        EXPECT_FALSE(shortcuts_load(path, d, error)) << c.shows;
        EXPECT_EQ(error, path + ": not a shortcuts file Steam wrote (" + c.reader_message + "); left as it is")
            << c.shows;
        EXPECT_EQ(file_bytes(path), c.bytes) << c.shows;
        // Loading never makes a backup here; that belongs to a save.
        EXPECT_FALSE(path_is_file(path + ".bak")) << c.shows;
    }
}

TEST(ShortcutsFile, AFileTooLargeIsNotRead) {
    const std::string path = shortcuts_path(make_scratch_dir(), "100");
    put_file(path, "");
    // The limit is 64 << 20 = 67108864 bytes, and the file gets one more. truncate grows it
    // without writing that much data; put_file came first because truncate does not create a file.
    ASSERT_EQ(truncate(path.c_str(), (64 << 20) + 1), 0);
    VdfNode d;
    std::string error;
    EXPECT_FALSE(shortcuts_load(path, d, error));
    EXPECT_EQ(error, path + ": not a shortcuts file Steam wrote (larger than 64 MiB); left as it is");
}

TEST(ShortcutsFile, AFailedSaveLeavesTheFileAsItWas) {
    // The folder where the file belongs is a file: nothing can be written there.
    const std::string dir = make_scratch_dir();
    put_file(path_join(dir, "userdata/100/config"), "in the way");
    const std::string path = shortcuts_path(dir, "100");
    // A sound document, so the failure can come from the path alone.
    VdfNode d = read_ok(kFixture);
    std::string error;
    EXPECT_FALSE(shortcuts_save(path, d, error));
    // The text names the folder that could not be made. The system's reason follows and is not
    // compared.
    EXPECT_EQ(error.rfind("cannot create " + path_dir(path) + ": ", 0), 0u) << error;
    EXPECT_EQ(file_bytes(path_join(dir, "userdata/100/config")), "in the way");
}

} // namespace
