// The self-test's "steam" group: KeyValues and shortcut documents in memory, the shortcuts file
// on disk with its one-time backup, and the text reader on Steam's account list and on broken
// texts; then the folder and system cases. No Steam client, window or network.
#include "launcher/selftest/steam_group.h"

#include <SDL3/SDL.h>

#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/steam/shortcuts.h"
#include "launcher/steam/vdf.h"
#include "launcher/steam/vdf_text.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// The appid of game_shortcut() as a literal, so steam_appid is compared with a fixed number and
// not with its own result. Its top bit is set, as the leading hex digit E (binary 1110) shows.
constexpr uint32_t kGameAppid = 0xEEEDDD90;

// The appid depends on both the name and the exe, so changing either also changes kGameAppid and
// the expected bytes of selftest_shortcuts_added_vdf(). The exe is given without quotes.
SteamShortcut game_shortcut() {
    SteamShortcut shortcut;
    shortcut.name = "A Game";
    shortcut.exe = "/home/player/Games/a-game.AppImage";
    return shortcut;
}

// A root holding only a copy of the entry, keyed "0".
std::string entry_alone(const VdfNode& entry) {
    // An entry's key is its position in the list, so the same shortcut at two positions is written
    // as different bytes. Giving both copies the key "0" leaves only their fields to compare.
    VdfNode root = vdf_map_node("");
    VdfNode copy = entry;
    copy.key = "0";
    vdf_push(root, std::move(copy));
    return vdf_write(root);
}

// The steps share the document d and depend on their order: it starts as the fixture, gains the
// game, has it replaced, then loses it and must equal the fixture again.
void test_steam_vdf() {
    const std::string fixture = selftest_shortcuts_vdf();
    const std::string added = selftest_shortcuts_added_vdf();
    VdfNode d;
    std::string error;
    steam_check(vdf_read(fixture, d, error), {"the fixture shortcuts.vdf reads: ", error});
    // The later checks compare whole files as bytes, which means something only if reading and
    // writing alone change nothing.
    steam_check(vdf_write(d) == fixture, "shortcuts.vdf is written back byte for byte");
    VdfNode* map = vdf_find_mut(d, "shortcuts");
    // Without exactly these two entries the rest of the test has nothing to index, so it stops
    // here.
    if (!steam_check(map != nullptr && map->children.size() == 2 && map->children[0].key == "0" &&
                         map->children[1].key == "1",
                     "two shortcuts, numbered 0 and 1"))
        return;
    // These are copies because shortcuts_add and shortcuts_remove change the children of d later
    // on, which could leave a reference dangling. e0 is still needed after that, and tags and
    // last_play point into the copy.
    const VdfNode e0 = map->children[0];
    const VdfNode e1 = map->children[1];
    const VdfNode* tags = vdf_find(e0, "tags");
    const VdfNode* last_play = vdf_find(e0, "LastPlayTime");
    steam_check(vdf_get_string(e0, "AppName", "") == "An Emulator" &&
                    vdf_get_string(e0, "exe", "") == "\"/opt/emulator/bin/emulator\"" &&
                    vdf_get_string(e0, "LaunchOptions", "") == "--fullscreen \"%command%\"" && tags != nullptr &&
                    tags->children.size() == 2 && vdf_get_string(*tags, "1", "") == "Favorites" &&
                    last_play != nullptr && last_play->number == 1760000000,
                "the first shortcut's fields (keys found case-insensitively)");
    // The overlay field has to be present with the value 0; a missing field fails the check as
    // well.
    const VdfNode* overlay = vdf_find(e1, "AllowOverlay");
    steam_check(vdf_get_string(e1, "AppName", "") == "Jeu \xC3\xA0 essayer" && overlay != nullptr &&
                    overlay->number == 0,
                "the second shortcut's UTF-8 name and its overlay off");
    // The entry stores its exe in quotes while the path is passed here without them, so
    // steam_appid has to add the quotes itself before hashing.
    steam_check(steam_appid("/opt/emulator/bin/emulator", "An Emulator") == shortcut_entry_appid(e0) &&
                    steam_appid(game_shortcut().exe, game_shortcut().name) == kGameAppid,
                "the appid is CRC-32 of the quoted exe and the name, top bit set (as zlib computes it)");
    steam_check(shortcuts_add(d, game_shortcut()) == kGameAppid && vdf_write(d) == added,
                "adding the shortcut gives shortcuts_added.vdf byte for byte (Steam's fields, order and defaults)");
    shortcuts_add(d, game_shortcut());
    steam_check(vdf_write(d) == added, "adding it again replaces it: one entry per appid");
    steam_check(shortcuts_find(d, kGameAppid) != nullptr && shortcuts_find(d, 0x80000001) == nullptr,
                "the shortcut is found by its appid");
    // The return value is the number of entries removed: 1 here, then 0 when the same appid is
    // asked for again.
    steam_check(shortcuts_remove(d, kGameAppid) == 1 && vdf_write(d) == fixture,
                "removing it gives the fixture back byte for byte");
    steam_check(shortcuts_remove(d, kGameAppid) == 0 && vdf_write(d) == fixture, "removing it again removes nothing");

    VdfNode d2;
    vdf_read(added, d2, error);
    const VdfNode* d2_map = vdf_find(d2, "shortcuts");
    // d2 holds three entries, and r is a copy of the middle one, taken before the removal shifts
    // it. The fallback to an empty node avoids indexing a list that is missing or too short.
    const VdfNode r = d2_map != nullptr && d2_map->children.size() > 1 ? d2_map->children[1] : VdfNode{};
    steam_check(shortcuts_remove(d2, shortcut_entry_appid(e0)) == 1, "the first shortcut removed");
    // Looked up again because the removal has changed the tree the earlier pointer led into. The
    // former entry 1 must now be entry 0, with the same fields as r.
    d2_map = vdf_find(d2, "shortcuts");
    steam_check(d2_map != nullptr && d2_map->children.size() == 2 && d2_map->children[0].key == "0" &&
                    d2_map->children[1].key == "1" && entry_alone(d2_map->children[0]) == entry_alone(r),
                "the others are numbered 0 and 1 again, their fields unchanged");

    VdfNode empty = vdf_map_node("");
    // Called for its effect on the root: it puts in the "shortcuts" map that a bare root lacks, so
    // the result is not used.
    shortcuts_root(empty);
    steam_check(vdf_write(empty) == selftest_steam_empty_vdf(), "no shortcuts: Steam's empty file");

    // error_part is a piece of text the message must contain; an empty one asks for no particular
    // wording, only that the read fails.
    struct Broken {
        const char* label;
        std::string bytes;
        const char* error_part;
    };
    std::string unknown_type = fixture;
    // The file opens with a type byte, the nine letters of "shortcuts" and a NUL, which fill bytes
    // 0 to 10. Byte 11 is therefore the type of the first entry, and 0x05 is a type the reader
    // must refuse.
    unknown_type[11] = 0x05;
    const Broken broken[] = {
        {"a truncated file: ", fixture.substr(0, fixture.size() - 1), "byte"},
        {"bytes after the end: ", fixture + "x", ""},
        {"an unknown type: ", unknown_type, "type"},
        {"an empty file: ", "", ""},
    };
    for (const Broken& b : broken) {
        VdfNode out;
        error.clear();
        const bool read = vdf_read(b.bytes, out, error);
        steam_check(!read && selftest_contains(error, b.error_part), {b.label, error});
    }

    // float32 "f" 1.0, uint64 "u" 0x0807060504030201, int64 "i" -1.
    const std::string numbers("\x03" "f\0\x00\x00\x80\x3F"
                              "\x07u\0\x01\x02\x03\x04\x05\x06\x07\x08"
                              "\x0Ai\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x08",
                              30);
    // The bytes add up to 7 + 11 + 11 + 1 = 30: each value has a type byte, a one-letter key and
    // its NUL, then 4 or 8 bytes, and 0x08 closes the root. The length is passed because the text
    // contains NULs. "\x03" stands in a literal of its own, as the f after it would otherwise be
    // read as a hex digit.
    VdfNode n;
    error.clear();
    const bool read = vdf_read(numbers, n, error);
    const VdfNode* u = vdf_find_mut(n, "u");
    // The number is also checked by itself, since a reader and writer with the same wrong byte
    // order would still round-trip. Little-endian bytes 01 to 08 make 0x0807060504030201.
    steam_check(read && vdf_write(n) == numbers && u != nullptr && u->number == 0x0807060504030201ULL,
                {"float32, uint64 and int64 values round-trip: ", error});
}

// Follows one path through its life: missing, created, replaced by the fixture, saved twice over,
// then damaged. Each check relies on what the step before left on disk.
void test_steam_shortcuts_file(const std::string& folder) {
    const std::string fixture = selftest_shortcuts_vdf();
    const std::string p = path_join(folder, "userdata/100/config/shortcuts.vdf");
    const std::string bak = p + ".bak";
    VdfNode d;
    std::string error;
    const bool missing_loads = shortcuts_load(p, d, error);
    steam_check(missing_loads && shortcuts_root(d).children.empty(),
                {"a missing shortcuts.vdf is an empty one: ", error});
    shortcuts_add(d, game_shortcut());
    // There was no earlier file, so there is nothing to back up and no .bak may appear.
    const bool first = shortcuts_save(p, d, error);
    steam_check(first && !path_is_file(bak), {"saving creates the file and its folder, with no backup: ", error});
    // Written directly, not through shortcuts_save, so still no backup exists. The next save is
    // the first to find a file of the player's in its way.
    steam_check(steam_test_write(p, fixture), "the fixture written");
    steam_check(shortcuts_load(p, d, error), {"the fixture loads: ", error});
    shortcuts_add(d, game_shortcut());
    const bool second = shortcuts_save(p, d, error);
    steam_check(second && selftest_read_text(bak) == fixture && selftest_read_text(p) == selftest_shortcuts_added_vdf(),
                {"the first save keeps shortcuts.vdf.bak as it was: ", error});
    shortcuts_remove(d, kGameAppid);
    const bool third = shortcuts_save(p, d, error);
    // Before this save the file held the added game, so a backup renewed on every save would now
    // contain the game and differ from the fixture. No .tmp file may be left behind either.
    steam_check(third && selftest_read_text(p) == fixture && selftest_read_text(bak) == fixture && !path_is_file(p + ".tmp"),
                {"a later save leaves the backup alone: ", error});
    steam_check(steam_test_write(p, "not a vdf"), "a damaged file written");
    error.clear();
    const bool damaged = shortcuts_load(p, d, error);
    // The load has to fail instead of giving an empty document, because saving that would replace
    // the player's shortcuts.
    steam_check(!damaged && selftest_contains(error, "left as it is") && selftest_read_text(p) == "not a vdf",
                {"a damaged shortcuts.vdf is refused, untouched: ", error});
}

void test_steam_text() {
    VdfNode t;
    std::string error;
    steam_check(vdf_text_read(selftest_loginusers_vdf(), t, error), {"loginusers.vdf reads: ", error});
    const VdfNode* users = vdf_find_mut(t, "users");
    const VdfNode* second = users != nullptr ? vdf_find(*users, "76561198000000222") : nullptr;
    steam_check(users != nullptr && users->children.size() == 3 && second != nullptr &&
                    vdf_get_string(*second, "PersonaName", "") == "Second \"Quoted\" Player",
                "three users; an escaped quote");
    // The doubled backslash puts a backslash and a t into the text, which the reader must turn
    // into a tab. The last pair has no quotes at all, and the closing brace follows after a space.
    const std::string corners = "\xEF\xBB\xBF// c\nkey { \"k\" \"v\\tw\" // trailing\n bare word }";
    const bool read = vdf_text_read(corners, t, error);
    // The text says "key" and the lookup asks for "KEY", so this also tests that case is ignored.
    const VdfNode* key = vdf_find_mut(t, "KEY");
    steam_check(read && key != nullptr && vdf_get_string(*key, "k", "") == "v\tw" &&
                    vdf_get_string(*key, "bare", "") == "word",
                {"a byte order mark, comments, bare words, escapes: ", error});
    struct Broken {
        const char* label;
        const char* text;
        const char* error_part;
    };
    const Broken broken[] = {
        {"a map without its closing brace: ", "\"users\" { \"a\" \"b\"", "line 1"},
        {"a closing brace too many: ", "\"a\" \"b\" }", ""},
        {"a string without its quote: ", "\"a\" \"b", ""},
    };
    for (const Broken& b : broken) {
        error.clear();
        const bool ok = vdf_text_read(b.text, t, error);
        steam_check(!ok && selftest_contains(error, b.error_part), {b.label, error});
    }
}

}  // namespace

// The label is captured by reference and turned into text inside the callback, so the callback
// must not be kept beyond this call. Callers use the returned ok to guard code that needs the
// check to have held.
bool steam_check(bool ok, const SelftestLabel& label) {
    return selftest_check(ok, [&label] { return "steam: " + label.text(); });
}

// Passing the size explicitly writes bytes after a NUL too, which binary shortcuts files contain.
// A folder that can't be made is reported only through the false result.
bool steam_test_write(const std::string& path, const std::string& bytes) {
    return create_directories(path_dir(path), nullptr) && SDL_SaveFile(path.c_str(), bytes.data(), bytes.size());
}

// The cases that write files keep apart by folder: "files", "find", and for the system cases
// "record" and "art" directly below the group's folder. The in-memory document cases come first,
// as the later ones build on the same reader and writer.
void selftest_steam(const std::string& folder) {
    test_steam_vdf();
    test_steam_shortcuts_file(path_join(folder, "files"));
    test_steam_text();
    steam_test_folders(path_join(folder, "find"));
    steam_test_system(folder);
}

}  // namespace kestrune
