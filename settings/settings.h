// The settings record of settings.json (schema 1): reading a parsed document into it with
// one message per refused value, and writing it back into the same document. Not the file.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "settings/bindings.h"
#include "settings/json_value.h"

namespace kestrune {

struct VideoFilter {
    std::string filter = "none";  // "none", "sharp", "scanlines", "crt" or "smooth"
    int32_t scanlines = 50;       // percent, 0-100
    int32_t mask = 30;
    int32_t curvature = 0;

    bool operator==(const VideoFilter&) const = default;
};

// "smooth", 50, 30, 0.
VideoFilter default_scene_2d_filter();

struct MemoryCardSetting {
    bool inserted = true;
    std::string file;  // relative names are taken from the settings directory
};

// An account id as Steam names its userdata folder: 1 to 10 decimal digits, not 0, within 32
// bits. The one rule for the recorded shortcut and for the Steam code's paths.
bool steam_account_id_valid(const std::string& id);

// The Steam shortcut the launcher made; appid 0 means none is recorded.
struct SteamShortcutSettings {
    std::string dir;
    std::string account;  // the account's decimal id
    std::string account_name;
    uint32_t appid = 0;
    std::string exe;
    std::string name;
    std::vector<std::string> art;
};

// The maps the game program found it cannot use on a disc (their stage overlays): how many,
// and the names of the first few.
struct UnusableMaps {
    int64_t count = 0;
    std::vector<std::string> names;
};

// The disc image that a build without the disc's digest had the game program identify by its
// data, as its BIN was then: SHA-1, size and modification time (SDL's nanoseconds, kept as
// decimal text), and the maps the game found it cannot use there. The proof holds while the
// BIN keeps that size and time. Empty sha1: none.
struct IdentifiedDisc {
    std::string sha1;
    int64_t size = 0;
    int64_t modified = 0;
    UnusableMaps unusable_maps;
};

struct Settings {
    struct Disc {
        std::string path;
        std::string sha1;
    };
    struct Video {
        int32_t scale;
        bool fullscreen;
        std::string scaling;
        int32_t refresh;
        std::string renderer;
        int32_t internal_scale;
        std::string subpixel;
        VideoFilter filter;    // video.filter and video.crt
        VideoFilter scene_2d;  // video.scene_2d
        std::string menu_size;
    };
    struct Audio {
        bool mute;
    };
    struct Updates {
        bool check;
        std::string skipped;
    };
    struct Launcher {
        std::string last_dir;
        IdentifiedDisc identified_disc;
        Updates updates;
        SteamShortcutSettings steam;
    };
    // Only the buttons and actions the file sets; the others have their defaults.
    struct Input {
        std::map<std::string, InputList> keyboard;
        std::map<std::string, InputList> gamepad;
        std::map<std::string, Binding> hotkeys;
        std::string player2;  // "off", "first" or "second"
    };

    Disc disc;
    Video video;
    Audio audio;
    MemoryCardSetting memcard1;
    MemoryCardSetting memcard2;
    Launcher launcher;
    Input input;

    Settings();

    // Never fails: a refused value keeps its default and appends one message.
    static Settings from_json(const JsonValue& document, std::vector<std::string>* messages);
    // Writes the record into the document it was read from; keys it does not own stay.
    void to_json(JsonValue& document) const;

    InputList keyboard_binding(const std::string& button_id) const;
    InputList gamepad_binding(const std::string& button_id) const;
    Binding hotkey_binding(const std::string& action_id) const;
};

}  // namespace kestrune
