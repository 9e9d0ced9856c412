// The fixture texts of the self-test, byte for byte, and their writers.
#include "launcher/selftest/fixtures.h"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "launcher/selftest/harness.h"
#include "launcher/steam/steam_folders.h"
#include "launcher/update/download_verify.h"
#include "launcher/update/release_check.h"
#include "settings/mod.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// The default speed, 4x, is the third of six values, so a reader that fell back to the first value
// would give 2x and be noticed.
const char kFastForward[] = R"json({
  "schema": 1,
  "id": "fast_forward",
  "name": "Fast-forward",
  "version": "0.1",
  "kind": "builtin",
  "requires_port": 1,
  "description": "Runs the game faster while a key is held, or until it is pressed again. The game itself is unchanged: only the wall clock is faster.",
  "options": [
    { "id": "hold", "name": "Hold", "description": "Fast-forward while this is held.", "type": "binding",
      "default": "Tab", "group": "Controls", "applies": "live" },
    { "id": "toggle", "name": "Toggle", "description": "Fast-forward on or off.", "type": "binding",
      "default": "", "group": "Controls", "applies": "live" },
    { "id": "speed", "name": "Speed", "description": "How fast, as a multiple of the normal speed (50 frames a second, or 60).",
      "type": "enum", "default": "4x", "applies": "live",
      "values": [
        { "id": "2x", "label": "2x" }, { "id": "3x", "label": "3x" }, { "id": "4x", "label": "4x" },
        { "id": "6x", "label": "6x" }, { "id": "8x", "label": "8x" }, { "id": "unlimited", "label": "Unlimited" }
      ] },
    { "id": "mute", "name": "Mute", "description": "No sound while fast-forwarding.", "type": "bool",
      "default": true, "applies": "live" }
  ]
}
)json";

// Leaves out what the fast-forward manifest spells out: there is no requires_port, no group and no
// option description, and just the last option says when it applies. A reader has to cope with
// each of these being absent.
const char kSkipDialogues[] = R"json({
  "schema": 1, "id": "skip_dialogues", "name": "Skip dialogues", "version": "1.0", "kind": "builtin",
  "description": "Text appears at once and advances by itself. Choices still wait for you.",
  "options": [
    { "id": "toggle", "name": "Toggle", "type": "binding", "default": "F2" },
    { "id": "hold",   "name": "Hold",   "type": "binding", "default": "" },
    { "id": "fast_forward_waits", "name": "Also fast-forward cutscene waits", "type": "bool", "default": false,
      "applies": "live" }
  ]
}
)json";

// Besides one option of each type, it holds the less usual shapes: "free" has a step but neither
// min nor max, the enum value "b" has no label, and the binding's default is a list that mixes a
// two-button chord with a plain key name.
const char kEveryType[] = R"json({
  "schema": 1, "id": "every_type", "name": "Every option type", "version": "2.3", "kind": "builtin",
  "requires_port": 1, "description": "A test manifest: one option of each type.",
  "options": [
    { "id": "count", "name": "Count", "type": "int", "min": 1, "max": 9, "default": 3, "group": "Numbers" },
    { "id": "free", "name": "Unbounded", "type": "int", "step": 5, "default": 10, "group": "Numbers" },
    { "id": "ratio", "name": "Ratio", "type": "float", "min": 0, "max": 1, "step": 0.05, "default": 0.5,
      "group": "Numbers", "applies": "restart" },
    { "id": "mode", "name": "Mode", "type": "enum", "values": [ { "id": "a", "label": "First" }, { "id": "b" } ],
      "default": "b" },
    { "id": "flag", "name": "Flag", "type": "bool", "default": true, "description": "A checkbox." },
    { "id": "chord", "name": "Chord", "type": "binding", "default": [["pad:guide", "pad:south"], "F9"],
      "group": "Controls" }
  ]
}
)json";

// The rate has two upper limits, 5 for the slider and 10 for the value itself. The "high" preset
// sets 8, which lies between them, and turns on "typed", the option named by input_toggle. "low"
// sets 2 and says nothing of "typed".
const char kPresets[] = R"json({
  "schema": 1, "id": "presets", "name": "Presets", "kind": "builtin",
  "presets": [
    { "id": "low", "name": "Low", "values": { "rate": 2 } },
    { "id": "high", "name": "High", "description": "Typed.", "values": { "rate": 8, "typed": true } }
  ],
  "options": [
    { "id": "rate", "name": "Rate", "type": "float", "min": 1, "max": 10, "step": 0.1, "slider_max": 5,
      "input_toggle": "typed", "default": 1 },
    { "id": "typed", "name": "Typed", "type": "bool", "default": false }
  ]
}
)json";

// Each pair is the folder's name and the text of its mod.json. The last three are the odd ones: a
// text that ends inside its object, an id "other" in a folder named "elsewhere", and a data mod
// without options. The count of writes given in the header is these seven plus the game file, so a
// new entry changes it.
const std::pair<const char*, const char*> kManifests[] = {
    {"fast_forward", kFastForward},
    {"skip_dialogues", kSkipDialogues},
    {"every_type", kEveryType},
    {"presets", kPresets},
    {"broken", "{ \"schema\": 1, "},  // cut off
    {"elsewhere", R"({"schema": 1, "id": "other", "name": "Wrong id", "kind": "builtin"})"},
    {"textures", R"({"schema": 1, "id": "textures", "name": "Texture pack", "kind": "data"})"},
};

// "{id}" stands for the package prefix and "0.5.0" for the version.
const char kReleaseTemplate[] = R"json({
  "url": "https://api.github.com/repos/owner/game/releases/1000",
  "assets_url": "https://api.github.com/repos/owner/game/releases/1000/assets",
  "html_url": "https://github.com/owner/game/releases/tag/v0.5.0",
  "id": 1000,
  "author": {
    "login": "owner",
    "id": 1,
    "type": "User",
    "site_admin": false
  },
  "tag_name": "v0.5.0",
  "target_commitish": "main",
  "name": "game v0.5.0",
  "draft": false,
  "immutable": false,
  "prerelease": false,
  "created_at": "2026-10-20T12:00:00Z",
  "published_at": "2026-10-20T12:30:00Z",
  "assets": [
    {
      "name": "{id}-0.5.0-windows-x86_64-symbols.zip",
      "label": "",
      "content_type": "application/zip",
      "state": "uploaded",
      "size": 8473285,
      "digest": "sha256:5168d734608f3312ad632e943589e0aa10100bf0fc35ba5b9a58c6a0f9f2aead",
      "download_count": 3,
      "browser_download_url": "https://github.com/owner/game/releases/download/v0.5.0/{id}-0.5.0-windows-x86_64-symbols.zip"
    },
    {
      "name": "{id}-0.5.0-windows-x86_64.zip",
      "label": "",
      "content_type": "application/zip",
      "state": "uploaded",
      "size": 4740723,
      "digest": "sha256:448B30B4FE6161925C020915ABB856D94CDFA4F11D4AF95D8717B1309B8E9A32",
      "download_count": 12,
      "browser_download_url": "https://github.com/owner/game/releases/download/v0.5.0/{id}-0.5.0-windows-x86_64.zip"
    },
    {
      "name": "{id}-0.5.0-x86_64.AppImage",
      "label": null,
      "content_type": "application/octet-stream",
      "state": "uploaded",
      "size": 5814776,
      "digest": "sha256:e641e9b3040cf50e7e8ac61c6eac622936e88b0fd07ff3b7e5656fbbcb793012",
      "download_count": 9,
      "browser_download_url": "https://github.com/owner/game/releases/download/v0.5.0/{id}-0.5.0-x86_64.AppImage"
    },
    {
      "name": "{id}-0.5.0-x86_64.debug",
      "size": 11524568,
      "digest": null,
      "browser_download_url": "https://github.com/owner/game/releases/download/v0.5.0/{id}-0.5.0-x86_64.debug"
    },
    {
      "name": "SHA256SUMS",
      "size": 187,
      "digest": "sha256:5aa2152c025aee014e623da10ac1b02edd542b785fccf92978a2391a88396bff",
      "browser_download_url": "https://github.com/owner/game/releases/download/v0.5.0/SHA256SUMS"
    }
  ],
  "tarball_url": "https://api.github.com/repos/owner/game/tarball/v0.5.0",
  "zipball_url": "https://api.github.com/repos/owner/game/zipball/v0.5.0",
  "body": "## What changed\r\n\r\n- The launcher checks for updates — at start.\r\n- 🎮 A pad fix.\r\n",
  "mentions_count": 0
}
)json";

// Every `from` replaced left to right; an inserted text is never searched again.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // Going on after the inserted text is what ends the loop: with "10.5.0" put in for "0.5.0", a
    // search from the same place would find "0.5.0" again one character further on, for ever. For
    // the same reason `from` must not be empty, since an empty text is found at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The value at the end of a path of object members in a JSON text; none when any is missing.
std::optional<JsonValue> json_value_at(const std::string& text, std::initializer_list<const char*> keys) {
    // The parsed value stays in this local for the whole walk, because the pointer that follows
    // the keys points into it.
    JsonValue value = json_from_text(text, nullptr);
    const JsonValue* at = &value;
    for (const char* key : keys)
        if ((at = json_find_const(*at, key)) == nullptr) return std::nullopt;
    // Returns a copy, as the tree the pointer leads into ends with this function.
    return *at;
}

}  // namespace

std::string selftest_mod_fixtures(const std::string& folder) {
    const std::string game_dir = path_join(folder, "gamedir");
    const std::string mods = path_join(game_dir, "mods");
    // Comes before the game file is written, because that file lies in gamedir, the parent of this
    // folder.
    create_directories(mods, nullptr);
    const std::string game = path_join(game_dir, "quilmo");
    selftest_write_text(game, "");
    // The manifests go beside the game file, in the mods folder next to it, which is also where
    // the "game" group looks for a real game's manifests.
    for (const auto& [id, content] : kManifests) selftest_write_manifest(mods, id, content);
    return game;
}

std::string selftest_bad_manifest_error(const std::string& folder, const std::string& id, const std::string& text) {
    // A folder of its own, apart from gamedir/mods, so that a scan of the seven shared manifests
    // never meets the bad one.
    const std::string bad = path_join(folder, "bad");
    selftest_write_manifest(bad, id, text);
    // The mod reader is given the mod's folder, not the path of its mod.json.
    return mod_read(path_join(bad, id)).error;
}

std::string selftest_release_json(const std::string& version) {
    // The prefix is filled in first and the version second, so a version is never searched for
    // "{id}". For 0.6.0, "{id}-0.5.0-x86_64.AppImage" becomes "quilmo-0.6.0-x86_64.AppImage".
    // Sizes, digests and dates stay the same for every version, so they don't describe a real
    // package.
    return replace_all(replace_all(kReleaseTemplate, "{id}", "quilmo"), "0.5.0", version);
}

std::string selftest_release_json_compact(const std::string& version, const std::string& package_file,
                                          const std::string& digest_json) {
    // The name comes from the launcher's own function, so the asset carries the name that function
    // gives for this version.
    const std::string asset = build_asset_name(version);
    SDL_PathInfo info;
    // The size is kept as text because it is pasted into the JSON. The -1 is still a valid JSON
    // number, but no file can have that size.
    const std::string size =
        SDL_GetPathInfo(package_file.c_str(), &info) ? std::to_string(info.size) : std::string("-1");
    const std::string web = std::string(kReleasesWeb) + "/owner/game/releases/";
    // The pieces are joined without any escaping, so version and digest_json must already be fit
    // to stand in JSON. That lets a caller pass null, without quotes, as the digest, or the text
    // from selftest_digest_text, which brings its own quotes.
    return "{\"tag_name\":\"v" + version + "\",\"name\":\"game v" + version + "\",\"html_url\":\"" + web + "tag/v" +
           version + "\",\"assets\":[{\"name\":\"" + asset + "\",\"size\":" + size + ",\"digest\":" + digest_json +
           ",\"browser_download_url\":\"" + web + "download/v" + version + "/" + asset + "\"}]}";
}

std::string selftest_digest_text(const std::string& file) {
    std::string error;
    return "\"sha256:" + file_sha256(file, error) + "\"";
}

std::string selftest_skipped_of(const std::string& folder) {
    std::optional<JsonValue> skipped =
        json_value_at(selftest_read_text(path_join(folder, "settings.json")), {"launcher", "updates", "skipped"});
    // A missing member and a stored empty string give the same result, so a check on an empty
    // answer can't tell them apart.
    return skipped ? skipped->string : "";
}

std::string selftest_scene_2d_text(const SettingsFile& file) {
    // Reads the file again rather than file.settings, so a change that was made in memory but not
    // saved doesn't show here. Dumping the value lets a check compare a member of whatever JSON
    // type as plain text.
    std::optional<JsonValue> scene_2d = json_value_at(selftest_read_text(file.path), {"video", "scene_2d"});
    return scene_2d ? json_dump(*scene_2d) : "";
}

namespace {

// The binary encoding of Steam's KeyValues, from the format's table.
std::string kv_string(const std::string& key, const std::string& value) {
    // A type byte, then the key and the value, each ended by a zero byte. The zeros are added as
    // characters: a "\0" literal would count as an empty C string and add nothing. Neither text
    // may hold a zero byte itself, as it would end there.
    return std::string(1, '\x01') + key + '\0' + value + '\0';
}
std::string kv_int(const std::string& key, uint32_t v) {
    std::string out = std::string(1, '\x02') + key + '\0';
    // Lowest byte first, whatever the byte order of the machine: 0xF7626028 is written as 28 60 62
    // F7.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}
std::string kv_map(const std::string& key, const std::string& body) {
    // The body is a run of already encoded members, put in as it is, and the byte 08 closes the
    // map. An empty body is allowed and leaves just the opening, the key and that closing byte.
    return std::string(1, '\0') + key + '\0' + body + '\x08';
}

std::string entry_bytes(const SelftestShortcut& e) {
    std::string tags;
    // Steam's list is a map keyed by position, so the emulator's tags become "0" for Emulation and
    // "1" for Favorites. Without tags the map is still written, empty.
    for (size_t i = 0; i < e.tags.size(); ++i) tags += kv_string(std::to_string(i), e.tags[i]);
    // The order and the letter case of the keys are part of the expected bytes. Exe and StartDir
    // are stored within double quotes, which are added here, so the struct holds the bare paths.
    return kv_int("appid", e.appid) + kv_string("AppName", e.name) + kv_string("Exe", "\"" + e.exe + "\"") +
           kv_string("StartDir", "\"" + e.start_dir + "\"") + kv_string("icon", e.icon) +
           kv_string("ShortcutPath", "") + kv_string("LaunchOptions", e.launch_options) + kv_int("IsHidden", 0) +
           kv_int("AllowDesktopConfig", e.desktop_config) + kv_int("AllowOverlay", e.overlay) + kv_int("OpenVR", 0) +
           kv_int("Devkit", 0) + kv_string("DevkitGameID", "") + kv_int("DevkitOverrideAppID", 0) +
           kv_int("LastPlayTime", e.last_play) + kv_string("FlatpakAppID", "") + kv_string("sortas", "") +
           kv_map("tags", tags);
}

}  // namespace

SelftestShortcut selftest_emulator_shortcut() {
    // The values follow the order of the struct's fields. The numbers before the tags are
    // desktop_config, overlay and last_play, all of one type, so swapping two of them would still
    // compile. The appid is above 0x7FFFFFFF, so it would turn negative if read as a signed
    // number. Strings here end at a zero byte, so the quotes in the launch options need no
    // escaping.
    return {0xF7626028, "An Emulator", "/opt/emulator/bin/emulator", "/opt/emulator/bin/",
            "/opt/emulator/share/icon.png", "--fullscreen \"%command%\"", 1, 1, 1760000000, {"Emulation", "Favorites"}};
}

SelftestShortcut selftest_jeu_shortcut() {
    // The two escapes are the UTF-8 bytes of one letter, so the name is one byte longer than it
    // looks. The space after \xA0 also ends the escape, which would otherwise take in any hex
    // digit that followed.
    return {0xE64EE536, "Jeu \xC3\xA0 essayer", "/home/player/Games/jeu/start.sh", "/home/player/Games/jeu/", "", "",
            0, 0, 0, {}};
}

SelftestShortcut selftest_game_shortcut() {
    return {0xEEEDDD90, "A Game", "/home/player/Games/a-game.AppImage", "/home/player/Games/", "", "", 1, 1, 0, {}};
}

std::string selftest_shortcuts_document(const std::vector<SelftestShortcut>& entries) {
    std::string body;
    for (size_t i = 0; i < entries.size(); ++i) body += kv_map(std::to_string(i), entry_bytes(entries[i]));
    // The last byte closes the nameless outermost map, which has a closing byte but no opening
    // one. It comes on top of the 08 that kv_map already wrote for "shortcuts".
    return kv_map("shortcuts", body) + '\x08';
}

std::string selftest_shortcuts_vdf() {
    return selftest_shortcuts_document({selftest_emulator_shortcut(), selftest_jeu_shortcut()});
}

std::string selftest_shortcuts_added_vdf() {
    // The game's entry gets the key "2" and stands before the two closing bytes, so this is not
    // the shorter document with an entry appended to its end.
    return selftest_shortcuts_document({selftest_emulator_shortcut(), selftest_jeu_shortcut(), selftest_game_shortcut()});
}

// The 13 bytes are a type byte, the nine letters of "shortcuts", a zero, the 08 that closes that
// map and the 08 that closes the document.
std::string selftest_steam_empty_vdf() { return selftest_shortcuts_document({}); }

std::string selftest_loginusers_vdf() {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Values are written out below without escaping, so they stand here as the file has them: the
    // backslashes around Quoted belong to the file's text. The most recent user is the middle one,
    // so taking the first or the last of the list gives a wrong answer.
    const std::vector<std::pair<std::string, Pairs>> users = {
        {"76561198000000111",
         {{"AccountName", "first_account"}, {"PersonaName", "First Player"}, {"RememberPassword", "1"},
          {"WantsOfflineMode", "0"}, {"SkipOfflineModeWarning", "0"}, {"AllowAutoLogin", "1"},
          {"MostRecent", "0"}, {"Timestamp", "1750000000"}}},
        {"76561198000000222",
         {{"AccountName", "second_account"}, {"PersonaName", "Second \\\"Quoted\\\" Player"},
          {"RememberPassword", "1"}, {"MostRecent", "1"}, {"Timestamp", "1760000000"}}},
        {"76561198000000333",
         {{"AccountName", "no_userdata"}, {"PersonaName", "Never Played Here"}, {"MostRecent", "0"},
          {"Timestamp", "1700000000"}}},
    };
    std::string text = "\"users\"\n{\n";
    for (const auto& [id, pairs] : users) {
        text += "\t\"" + id + "\"\n\t{\n";
        for (const auto& [key, value] : pairs) text += "\t\t\"" + key + "\"\t\t\"" + value + "\"\n";
        text += "\t}\n";
    }
    return text + "}\n";
}

namespace {

bool write_fixture(const std::string& path, const std::string& bytes, std::string& error) {
    // The folder is made first, and a failure there skips the write, so the error keeps the reason
    // of the step that failed.
    return create_directories(path_dir(path), &error) && write_file_atomic(path, bytes, &error);
}

}  // namespace

bool selftest_steam_folder(const std::string& steam_dir, const std::vector<std::string>& folders, std::string& error) {
    if (!write_fixture(path_join(steam_dir, "config/loginusers.vdf"), selftest_loginusers_vdf(), error)) return false;
    // The folder's number is the first user's: 76561198000000111 less 76561197960265728, the base
    // of Steam's individual accounts, is 39734383. The other two users get no shortcuts.vdf here.
    if (!write_fixture(path_join(steam_dir, "userdata/39734383/config/shortcuts.vdf"), selftest_shortcuts_vdf(), error))
        return false;
    // These paths are relative to the Steam folder. A failure returns at once and leaves in place
    // what was made before it.
    for (const std::string& folder : folders) {
        if (!create_directories(path_join(steam_dir, folder), &error)) return false;
    }
    return true;
}

bool selftest_steam_flatpak_folder(const std::string& home, std::string& error) {
    return create_directories(
        path_join(home, std::string(".var/app/") + kSteamFlatpakId + "/.local/share/Steam/userdata/777"), &error);
}

bool selftest_steam_link(const std::string& home, std::string& error) {
    if (!create_directories(path_join(home, ".steam"), &error)) return false;
    const std::string link = path_join(home, ".steam/steam");
    // A relative target is resolved from the folder that holds the link, home/.steam, and so leads
    // to home/.local/share/Steam. The call doesn't need the target to exist, but it fails when the
    // link is already there, so this works once for each home.
    if (symlink("../.local/share/Steam", link.c_str()) != 0) {
        error = link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace kestrune
