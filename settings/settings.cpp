// settings.json <-> Settings: typed reading with exact messages and a merging write that
// spares defaults the file never had. File handling is settings_file's.
#include "settings/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "settings/paths.h"

namespace kestrune {

namespace {

// Collects the messages of one read; a read without a list says nothing.
struct Reader {
    std::vector<std::string>* messages;

    void note(std::string message) const {
        if (messages) messages->push_back(std::move(message));
    }
};

bool one_of(const std::string& value, std::initializer_list<const char*> accepted) {
    for (const char* a : accepted) {
        if (value == a) return true;
    }
    return false;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Leaves field alone when the key is absent or the value fails, so field must hold the default on
// entry; the message names that default.
void read_int(const Reader& r, const JsonValue& object, const std::string& section, const char* key, int lo, int hi,
              int32_t& field) {
    const JsonValue* v = json_find_const(object, key);
    if (!v) return;
    // lo - 1 is the failure mark, as it lies just outside the accepted range: for scale, 1 to 16,
    // it is 0, and for scanlines, 0 to 100, it is -1.
    int value = json_as_int(*v, lo - 1, lo, hi);
    if (value == lo - 1) {
        r.note(section + "." + key + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
               "; using " + std::to_string(field));
        return;
    }
    field = value;
}

void read_bool(const Reader& r, const JsonValue& object, const std::string& section, const char* key, bool& field) {
    const JsonValue* v = json_find_const(object, key);
    if (!v) return;
    if (v->type != JSON_BOOLEAN) {
        r.note(section + "." + key + ": expected true or false; using " + (field ? "true" : "false"));
        return;
    }
    field = v->boolean;
}

void read_string(const Reader& r, const JsonValue& object, const std::string& section, const char* key,
                 std::string& field) {
    const JsonValue* v = json_find_const(object, key);
    if (!v) return;
    if (v->type != JSON_STRING) {
        r.note(section + "." + key + ": expected a string; using " + quoted(field));
        return;
    }
    field = v->string;
}

// A top-level section: the object, or nullptr (with a message when present otherwise).
const JsonValue* read_section(const Reader& r, const JsonValue& document, const char* key) {
    const JsonValue* v = json_find_const(document, key);
    if (!v) return nullptr;
    if (v->type != JSON_OBJECT) {
        r.note(std::string(key) + ": expected an object; using the defaults");
        return nullptr;
    }
    return v;
}

// Keeps `field` when the value is not one of `accepted`, with the given message.
void restrict_to(const Reader& r, std::string& field, std::initializer_list<const char*> accepted, const char* fallback,
                 const std::string& message) {
    // A value in accepted stays; anything else becomes fallback and gives message. That message is
    // the caller's whole text, so the word it names after "using" must match fallback. After a
    // wrong type read_string has kept the default, which passes here, so one mistake gives one
    // message.
    if (one_of(field, accepted)) return;
    r.note(message);
    field = fallback;
}

bool filter_name_known(const std::string& name) { return one_of(name, {"none", "sharp", "scanlines", "crt", "smooth"}); }

// Serves both video itself and video.scene_2d; section only goes into the messages. The filter's
// name and the crt figures are checked separately, so a bad one does not cost the others.
void read_filter(const Reader& r, const JsonValue& object, const std::string& section, VideoFilter& filter) {
    // read_string overwrites the field before the name is checked, so the earlier value is saved
    // to be put back for an unknown name such as "blur".
    std::string kept = filter.filter;
    read_string(r, object, section, "filter", filter.filter);
    if (!filter_name_known(filter.filter)) {
        r.note(section + ".filter: expected a filter's name (docs/LAUNCHER.md \"Members\"); using " + quoted(kept));
        filter.filter = kept;
    }
    const JsonValue* crt = json_find_const(object, "crt");
    if (!crt) return;
    if (crt->type != JSON_OBJECT) {
        r.note(section + ".crt: expected an object; using the defaults");
        return;
    }
    read_int(r, *crt, section + ".crt", "scanlines", 0, 100, filter.scanlines);
    read_int(r, *crt, section + ".crt", "mask", 0, 100, filter.mask);
    read_int(r, *crt, section + ".crt", "curvature", 0, 100, filter.curvature);
}

void read_video(const Reader& r, const JsonValue& video, Settings::Video& out) {
    read_int(r, video, "video", "scale", 1, 16, out.scale);
    read_bool(r, video, "video", "fullscreen", out.fullscreen);
    read_int(r, video, "video", "refresh", 50, 60, out.refresh);
    // read_int lets every whole number from 50 to 60 through, so 55 arrives here and is turned
    // back to 50. A value outside the range, such as 75, was reported by read_int already and left
    // the default 50, which passes.
    if (out.refresh != 50 && out.refresh != 60) {
        r.note("video.refresh: expected 50 or 60; using 50");
        out.refresh = 50;
    }
    read_string(r, video, "video", "renderer", out.renderer);
    restrict_to(r, out.renderer, {"software", "gpu"}, "software",
                "video.renderer: expected \"software\" or \"gpu\"; using \"software\"");
    read_int(r, video, "video", "internal_scale", 1, 8, out.internal_scale);
    read_string(r, video, "video", "subpixel", out.subpixel);
    restrict_to(r, out.subpixel, {"off", "on", "perspective"}, "on",
                "video.subpixel: expected \"off\", \"on\" or \"perspective\"; using \"on\"");
    read_filter(r, video, "video", out.filter);
    if (const JsonValue* scene_2d = json_find_const(video, "scene_2d")) {
        if (scene_2d->type == JSON_OBJECT) {
            read_filter(r, *scene_2d, "video.scene_2d", out.scene_2d);
        } else {
            r.note("video.scene_2d: expected an object; using the defaults");
        }
    }
    read_string(r, video, "video", "scaling", out.scaling);
    restrict_to(r, out.scaling, {"fit", "integer", "stretch"}, "fit",
                "video.scaling: expected \"fit\", \"integer\" or \"stretch\"; using \"fit\"");
    read_string(r, video, "video", "menu_size", out.menu_size);
    restrict_to(r, out.menu_size, {"smaller", "auto", "larger"}, "auto",
                "video.menu_size: expected \"smaller\", \"auto\" or \"larger\"; using \"auto\"");
}

// Only ids from pad_buttons are looked up, so others in the file are neither read nor reported.
// The map gets an entry only for a list that parses; a button without one takes its default in
// keyboard_binding or gamepad_binding.
void read_input_lists(const Reader& r, const JsonValue& input, const char* kind, bool gamepad,
                      std::map<std::string, InputList>& map) {
    const JsonValue* lists = json_find_const(input, kind);
    if (!lists) return;
    if (lists->type != JSON_OBJECT) {
        r.note(std::string("input.") + kind + ": expected an object; using the defaults");
        return;
    }
    for (const PadButtonInfo& button : pad_buttons()) {
        const JsonValue* v = json_find_const(*lists, button.id);
        if (!v) continue;
        InputList list;
        std::string error;
        if (input_list_parse(*v, gamepad, list, error)) {
            map[button.id] = std::move(list);
        } else {
            r.note(std::string("input.") + kind + "." + button.id + ": " + error + "; using the default");
        }
    }
}

void read_input(const Reader& r, const JsonValue& input, Settings::Input& out) {
    read_input_lists(r, input, "keyboard", false, out.keyboard);
    read_input_lists(r, input, "gamepad", true, out.gamepad);
    read_string(r, input, "input", "player2", out.player2);
    restrict_to(r, out.player2, {"off", "first", "second"}, "off",
                "input.player2: expected \"off\", \"first\" or \"second\"; using \"off\"");
    // Hotkeys come last because the early returns below leave the whole function; anything read
    // after them would be skipped for a file without hotkeys.
    const JsonValue* hotkeys = json_find_const(input, "hotkeys");
    if (!hotkeys) return;
    if (hotkeys->type != JSON_OBJECT) {
        r.note("input.hotkeys: expected an object; using the defaults");
        return;
    }
    for (const HotkeyInfo& action : hotkey_actions()) {
        const JsonValue* v = json_find_const(*hotkeys, action.id);
        if (!v) continue;
        Binding binding;
        std::string error;
        if (binding_parse(*v, binding, error)) {
            out.hotkeys[action.id] = std::move(binding);
        } else {
            r.note("input.hotkeys." + action.id + ": " + error + "; using the default");
        }
    }
}

// The game program keeps at most 128 pad map entries: the keyboard and gamepad inputs of all
// the PS1 buttons together, the defaults of the buttons the file leaves alone included.
void check_pad_map(const Reader& r, const Settings& s) {
    // Counted through the binding lookups, not the maps, which hold only what the file sets. The
    // excess is reported and nothing is cut: 130 entries give a message and all stay in the
    // record, while exactly 128 passes.
    constexpr size_t pad_map_max = 128;
    size_t entries = 0;
    for (const PadButtonInfo& button : pad_buttons())
        entries += s.keyboard_binding(button.id).size() + s.gamepad_binding(button.id).size();
    if (entries > pad_map_max)
        r.note("input: " + std::to_string(entries) + " pad map entries (the keyboard and gamepad inputs of the PS1 " +
               "buttons), more than " + std::to_string(pad_map_max) + "; the game program refuses it");
}

// Whole numbers from 2^31 to 2^32 - 1, that is 32-bit values with the top bit set. This makes the
// cast to uint32_t in read_steam exact and leaves 0 free to mean no shortcut in write_launcher.
bool is_shortcut_appid(double appid) { return std::floor(appid) == appid && appid >= 2147483648.0 && appid <= 4294967295.0; }

// The shortcut is taken only whole; the Steam code builds paths from its dir and account,
// so those must be an absolute folder and a decimal id.
void read_steam(const Reader& r, const JsonValue* steam, SteamShortcutSettings& out) {
    // Everything is gathered here and moved to out only when the checks pass, so out does not mix
    // parts of a broken entry with its defaults. An appid that is absent or no number stays 0,
    // which is_shortcut_appid rejects.
    SteamShortcutSettings scratch;
    double appid = 0;
    if (steam->type == JSON_OBJECT) {
        const JsonValue* id = json_find_const(*steam, "appid");
        if (id && id->type == JSON_NUMBER) appid = id->number;
        read_string(r, *steam, "launcher.steam", "dir", scratch.dir);
        read_string(r, *steam, "launcher.steam", "account", scratch.account);
        read_string(r, *steam, "launcher.steam", "account_name", scratch.account_name);
        read_string(r, *steam, "launcher.steam", "exe", scratch.exe);
        read_string(r, *steam, "launcher.steam", "name", scratch.name);
        const JsonValue* art = json_find_const(*steam, "art");
        // Elements of art that are no strings are dropped without a message.
        if (art && art->type == JSON_ARRAY) {
            for (const JsonValue& e : art->elements) {
                if (e.type == JSON_STRING) scratch.art.push_back(e.string);
            }
        }
        // dir, account, appid and exe decide; account_name, name and art may be missing.
        bool whole = is_shortcut_appid(appid) && !scratch.dir.empty() && !scratch.exe.empty() &&
                     path_is_absolute(scratch.dir) && steam_account_id_valid(scratch.account);
        if (whole) {
            scratch.appid = (uint32_t)appid;
            out = std::move(scratch);
            return;
        }
    }
    r.note("launcher.steam: expected the shortcut's dir, account, appid and exe; ignored (the shortcut, if there is one, "
           "stays in Steam)");
}

bool is_sha1_text(const std::string& text) {
    if (text.size() != 40) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A whole decimal number, optionally negative, that fits 64 bits.
bool parse_int64(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    // strtoll reports overflow through errno and does not reset it on success, so it is cleared
    // first. The end check refuses trailing text such as "12x" and a lone "-"; the check of the
    // first character refuses the leading blanks and "+" that strtoll would accept.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        return false;
    out = value;
    return true;
}

// A null pointer is no count, so callers can pass a lookup's result directly. The limit is 2^53:
// up to there a double holds every whole number exactly, and the later casts to int64_t lose
// nothing.
bool is_count(const JsonValue* value) {
    return value && value->type == JSON_NUMBER && value->number >= 0 && value->number <= 9007199254740992.0 &&
           std::floor(value->number) == value->number;
}

// Names as texts, no more of them than count.
bool read_names(const JsonValue* names, double count, std::vector<std::string>& out) {
    // count is an upper bound, not the exact length: a count of 5 with 3 names passes, a count of
    // 2 with 3 names does not. On failure out may already hold some names, so the caller passes a
    // scratch list.
    if (!names || names->type != JSON_ARRAY || static_cast<double>(names->elements.size()) > count) return false;
    for (const JsonValue& e : names->elements) {
        if (e.type != JSON_STRING) return false;
        out.push_back(e.string);
    }
    return true;
}

// Taken only whole: a part of a proof proves nothing (one without the unusable maps was made
// before the game told them).
void read_identified_disc(const Reader& r, const JsonValue& disc, IdentifiedDisc& out) {
    const JsonValue* sha1 = json_find_const(disc, "sha1");
    const JsonValue* size = json_find_const(disc, "size");
    const JsonValue* modified = json_find_const(disc, "modified");
    const JsonValue* maps = json_find_const(disc, "unusable_maps");
    // parse_int64 and read_names write into this copy during the check, and out is assigned only
    // after it succeeds. The order of the terms matters: is_count(maps) has to come before
    // maps->number, as maps may be null.
    IdentifiedDisc read;
    const bool whole = sha1 && sha1->type == JSON_STRING && is_sha1_text(sha1->string) && is_count(size) &&
                       modified && modified->type == JSON_STRING && parse_int64(modified->string, read.modified) &&
                       is_count(maps) &&
                       read_names(json_find_const(disc, "unusable_map_names"), maps->number, read.unusable_maps.names);
    if (!whole) {
        r.note("launcher.identified_disc: expected the disc image's sha1, size, modified time and unusable maps; "
               "ignored (the disc counts as not checked)");
        return;
    }
    read.sha1 = sha1->string;
    read.size = static_cast<int64_t>(size->number);
    read.unusable_maps.count = static_cast<int64_t>(maps->number);
    out = read;
}

void read_launcher(const Reader& r, const JsonValue& launcher, Settings::Launcher& out) {
    read_string(r, launcher, "launcher", "last_dir", out.last_dir);
    if (const JsonValue* disc = json_find_const(launcher, "identified_disc"))
        read_identified_disc(r, *disc, out.identified_disc);
    if (const JsonValue* updates = json_find_const(launcher, "updates")) {
        if (updates->type == JSON_OBJECT) {
            read_bool(r, *updates, "launcher.updates", "check", out.updates.check);
            read_string(r, *updates, "launcher.updates", "skipped", out.updates.skipped);
        } else {
            r.note("launcher.updates: expected an object; using the defaults");
        }
    }
    if (const JsonValue* steam = json_find_const(launcher, "steam")) read_steam(r, steam, out.steam);
}

void read_memcard(const Reader& r, const JsonValue& document, const char* key, MemoryCardSetting& card) {
    const JsonValue* v = json_find_const(document, key);
    if (!v) return;
    // null means an empty slot, and card.file keeps its default name. An empty string does not say
    // the same: it gets the message and the slot keeps its default card.
    if (v->type == JSON_NULL) {
        card.inserted = false;
    } else if (v->type == JSON_STRING && !v->string.empty()) {
        card.file = v->string;
    } else {
        r.note(std::string(key) + ": expected a file name or null; using " + quoted(card.file));
    }
}

// Keys the record does not hold but the game program refuses at start-up: said here so
// that the user hears of them before the game stops on them.
void check_game_keys(const Reader& r, const JsonValue& document) {
    static const char* const refused = "; the game program refuses it";
    const JsonValue* video = json_find_const(document, "video");
    // A video that is no object was reported by read_section already, so it is passed over here.
    const JsonValue* window = video && video->type == JSON_OBJECT ? json_find_const(*video, "window") : nullptr;
    if (window && window->type != JSON_BOOLEAN) r.note(std::string("video.window: expected true or false") + refused);
    const JsonValue* watchdog = json_find_const(document, "watchdog");
    if (watchdog && json_as_int(*watchdog, -1, 0, 3600) < 0) {
        r.note(std::string("watchdog: expected a whole number from 0 to 3600") + refused);
    }
    const JsonValue* mods = json_find_const(document, "mods");
    if (mods && mods->type != JSON_OBJECT) r.note(std::string("mods: expected an object") + refused);
    if (mods && mods->type == JSON_OBJECT) {
        for (const JsonMember& entry : mods->members) {
            const std::string key = "mods." + entry.key;
            if (entry.value.type != JSON_OBJECT) {
                r.note(key + ": expected an object" + refused);
                continue;
            }
            const JsonValue* enabled = json_find_const(entry.value, "enabled");
            if (enabled && enabled->type != JSON_BOOLEAN) r.note(key + ".enabled: expected true or false" + refused);
        }
    }
    const JsonValue* order = json_find_const(document, "mod_order");
    // An absent list is fine. One element that is no string spoils the whole list, and the flag
    // keeps it to a single message however many there are.
    bool order_ok = !order || order->type == JSON_ARRAY;
    if (order && order_ok) {
        for (const JsonValue& e : order->elements) order_ok = order_ok && e.type == JSON_STRING;
    }
    if (!order_ok) r.note(std::string("mod_order: expected a list of data mods' ids") + refused);
}

bool has_member(const JsonValue& object, const char* key) { return json_find_const(object, key) != nullptr; }

void write_crt(JsonValue& parent, const VideoFilter& filter) {
    const JsonValue* old = json_find_const(parent, "crt");
    // A crt of another type is taken out first so that the three figures go into a proper object;
    // an existing object is kept, and with it members not known here.
    if (old && old->type != JSON_OBJECT) json_erase(parent, "crt");
    JsonValue& crt = json_object_member(parent, "crt");
    json_set(crt, "scanlines", json_number(filter.scanlines));
    json_set(crt, "mask", json_number(filter.mask));
    json_set(crt, "curvature", json_number(filter.curvature));
}

// The settings from scale to subpixel are written on every save. The rest are written when they
// differ from the default or when the file has the key already: scaling "fit" adds nothing to a
// file without it, while "stretch" changed back to "fit" is written over the old value.
void write_video(JsonValue& video, const Settings::Video& v) {
    json_set(video, "scale", json_number(v.scale));
    json_set(video, "fullscreen", json_bool(v.fullscreen));
    json_set(video, "refresh", json_number(v.refresh));
    json_set(video, "renderer", json_string(v.renderer));
    json_set(video, "internal_scale", json_number(v.internal_scale));
    json_set(video, "subpixel", json_string(v.subpixel));
    if (v.filter.filter != "none" || has_member(video, "filter")) json_set(video, "filter", json_string(v.filter.filter));
    // These figures and the words "none", "fit" and "auto" have to agree with what Settings()
    // sets. If the constructor took "integer" for scaling while "fit" were still tested here, a
    // chosen "fit" would not reach a file without the key and would read back as "integer".
    VideoFilter crt_defaults;
    bool crt_default = v.filter.scanlines == crt_defaults.scanlines && v.filter.mask == crt_defaults.mask &&
                       v.filter.curvature == crt_defaults.curvature;
    if (!crt_default || has_member(video, "crt")) write_crt(video, v.filter);
    if (v.scaling != "fit" || has_member(video, "scaling")) json_set(video, "scaling", json_string(v.scaling));
    if (v.menu_size != "auto" || has_member(video, "menu_size")) json_set(video, "menu_size", json_string(v.menu_size));
    if (v.scene_2d != default_scene_2d_filter() || has_member(video, "scene_2d")) {
        const JsonValue* old = json_find_const(video, "scene_2d");
        if (old && old->type != JSON_OBJECT) json_erase(video, "scene_2d");
        JsonValue& scene_2d = json_object_member(video, "scene_2d");
        json_set(scene_2d, "filter", json_string(v.scene_2d.filter));
        write_crt(scene_2d, v.scene_2d);
    }
}

// One kind of input.keyboard, input.gamepad or input.hotkeys: entries of the map are
// set, ids without an entry removed, and an emptied kind removed.
template <typename Map, typename Table, typename ToJson>
void write_input_kind(JsonValue& input, const char* kind, const Map& map, const Table& table, ToJson to_json) {
    // table gives the ids this code knows. Only those are set or erased, so another id in the file
    // survives and also keeps the kind from being removed as empty. to_json hides the map's value
    // type, which lets buttons and hotkeys share this code.
    const JsonValue* old = json_find_const(input, kind);
    if (!old && map.empty()) return;
    JsonValue& object = json_object_member(input, kind);
    for (const auto& row : table) {
        auto entry = map.find(row.id);
        if (entry != map.end()) {
            json_set(object, row.id, to_json(entry->second));
        } else {
            json_erase(object, row.id);
        }
    }
    // object is a reference into input and must not be used once the kind is erased, so this comes
    // last.
    if (object.members.empty()) json_erase(input, kind);
}

void write_input(JsonValue& document, const Settings::Input& in) {
    // With every default in place and no "input" in the file, none is made. When the file has one,
    // the steps below still have to run, to remove entries that were reset.
    bool nothing = in.keyboard.empty() && in.gamepad.empty() && in.hotkeys.empty() && in.player2 == "off";
    if (nothing && !has_member(document, "input")) return;
    JsonValue& input = json_object_member(document, "input");
    write_input_kind(input, "keyboard", in.keyboard, pad_buttons(), input_list_to_json);
    write_input_kind(input, "gamepad", in.gamepad, pad_buttons(), input_list_to_json);
    write_input_kind(input, "hotkeys", in.hotkeys, hotkey_actions(), binding_to_json);
    if (in.player2 != "off" || has_member(input, "player2")) json_set(input, "player2", json_string(in.player2));
    if (input.members.empty()) json_erase(document, "input");
}

void write_launcher(JsonValue& document, const Settings::Launcher& l) {
    const JsonValue* old_launcher = json_find_const(document, "launcher");
    if (!l.last_dir.empty() || (old_launcher && has_member(*old_launcher, "last_dir"))) {
        json_set(json_object_member(document, "launcher"), "last_dir", json_string(l.last_dir));
    }
    const IdentifiedDisc& disc = l.identified_disc;
    // An empty sha1 marks a disc that is not identified. The old entry is then erased, such as one
    // that read_identified_disc refused.
    if (!disc.sha1.empty()) {
        JsonValue identified = json_object();
        json_set(identified, "sha1", json_string(disc.sha1));
        json_set(identified, "size", json_number(static_cast<double>(disc.size)));
        // Kept as text because a JSON number is a double here and is exact only up to 2^53;
        // parse_int64 reads all 64 bits back.
        json_set(identified, "modified", json_string(std::to_string(disc.modified)));
        json_set(identified, "unusable_maps", json_number(static_cast<double>(disc.unusable_maps.count)));
        JsonValue names = json_array();
        for (const std::string& name : disc.unusable_maps.names) names.elements.push_back(json_string(name));
        json_set(identified, "unusable_map_names", std::move(names));
        json_set(json_object_member(document, "launcher"), "identified_disc", std::move(identified));
    } else if (JsonValue* launcher = json_find(document, "launcher")) {
        json_erase(*launcher, "identified_disc");
    }
    // Looked up anew: the steps above may have created "launcher" or changed its members, so the
    // pointer from the start can no longer be relied on.
    old_launcher = json_find_const(document, "launcher");
    const JsonValue* old_updates = old_launcher ? json_find_const(*old_launcher, "updates") : nullptr;
    if (!l.updates.check || !l.updates.skipped.empty() || old_updates) {
        JsonValue& launcher = json_object_member(document, "launcher");
        if (old_updates && old_updates->type != JSON_OBJECT) json_erase(launcher, "updates");
        JsonValue& updates = json_object_member(launcher, "updates");
        json_set(updates, "check", json_bool(l.updates.check));
        if (!l.updates.skipped.empty()) {
            json_set(updates, "skipped", json_string(l.updates.skipped));
        } else {
            json_erase(updates, "skipped");
        }
    }
    const SteamShortcutSettings& s = l.steam;
    // A nonzero appid marks a shortcut; read_steam sets it only with a whole entry. The object is
    // built afresh and replaces the old one, so members of an earlier shortcut, such as its art,
    // do not linger.
    if (s.appid != 0) {
        JsonValue steam = json_object();
        json_set(steam, "dir", json_string(s.dir));
        json_set(steam, "account", json_string(s.account));
        json_set(steam, "account_name", json_string(s.account_name));
        json_set(steam, "appid", json_number(s.appid));
        json_set(steam, "exe", json_string(s.exe));
        json_set(steam, "name", json_string(s.name));
        if (!s.art.empty()) {
            JsonValue art = json_array();
            for (const std::string& file : s.art) json_push(art, json_string(file));
            json_set(steam, "art", std::move(art));
        }
        json_set(json_object_member(document, "launcher"), "steam", std::move(steam));
        return;
    }
    JsonValue* launcher = json_find(document, "launcher");
    const JsonValue* steam = launcher ? json_find_const(*launcher, "steam") : nullptr;
    const JsonValue* appid = steam ? json_find_const(*steam, "appid") : nullptr;
    // Without a shortcut in the record, an entry is erased only if its appid is a number; any
    // other is left in the document as it was. launcher cannot be null here, as appid was found
    // through it.
    if (appid && appid->type == JSON_NUMBER) json_erase(*launcher, "steam");
}

// The counterpart of read_memcard. The file name of an empty slot is not written, so it does not
// survive a save and a read.
JsonValue memcard_json(const MemoryCardSetting& card) { return card.inserted ? json_string(card.file) : JsonValue{}; }

}  // namespace

bool steam_account_id_valid(const std::string& id) {
    // Ten digits are the length of 4294967295, and a ten-digit value cannot overflow the 64-bit
    // sum. The loop refuses signs and blanks; the range check refuses 0 and, for example,
    // 4294967296.
    if (id.empty() || id.size() > 10) return false;
    uint64_t value = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (uint64_t)(c - '0');
    }
    return value != 0 && value <= 0xFFFFFFFFull;
}

VideoFilter default_scene_2d_filter() { return VideoFilter{"smooth", 50, 30, 0}; }

// The values the readers fall back to, since from_json starts from such an object. The input maps
// stay empty, which stands for the default bindings.
Settings::Settings() {
    video.scale = 2;
    video.fullscreen = false;
    video.scaling = "fit";
    video.refresh = 50;
    video.renderer = "software";
    video.internal_scale = 1;
    video.subpixel = "on";
    video.filter = VideoFilter{"none", 50, 30, 0};
    video.scene_2d = default_scene_2d_filter();
    video.menu_size = "auto";
    audio.mute = false;
    memcard1 = MemoryCardSetting{true, "card1.mcd"};
    memcard2 = MemoryCardSetting{true, "card2.mcd"};
    launcher.updates.check = true;
    input.player2 = "off";
}

// A document with mistakes still gives complete Settings: what a reader does not accept leaves the
// default in place and adds a message, and the remaining parts are read all the same.
Settings Settings::from_json(const JsonValue& document, std::vector<std::string>* messages) {
    Reader r{messages};
    Settings s;
    if (const JsonValue* disc = read_section(r, document, "disc")) {
        read_string(r, *disc, "disc", "path", s.disc.path);
        read_string(r, *disc, "disc", "sha1", s.disc.sha1);
    }
    if (const JsonValue* video = read_section(r, document, "video")) read_video(r, *video, s.video);
    if (const JsonValue* audio = read_section(r, document, "audio")) read_bool(r, *audio, "audio", "mute", s.audio.mute);
    if (const JsonValue* input = read_section(r, document, "input")) read_input(r, *input, s.input);
    // Needs s.input filled first, and also runs without an "input" section, when it counts the
    // defaults.
    check_pad_map(r, s);
    if (const JsonValue* launcher = read_section(r, document, "launcher")) read_launcher(r, *launcher, s.launcher);
    read_memcard(r, document, "memcard1", s.memcard1);
    read_memcard(r, document, "memcard2", s.memcard2);
    check_game_keys(r, document);
    return s;
}

// Merges into the given document, so top-level members this code does not write remain. Anything
// other than an object is replaced by an empty one first.
void Settings::to_json(JsonValue& document) const {
    if (document.type != JSON_OBJECT) document = json_object();
    json_set(document, "schema", json_number(1));
    // This reference is used up before later calls add members to document, which may move the
    // ones already there.
    JsonValue& disc_object = json_object_member(document, "disc");
    json_set(disc_object, "path", json_string(disc.path));
    json_set(disc_object, "sha1", json_string(disc.sha1));
    write_video(json_object_member(document, "video"), video);
    json_set(json_object_member(document, "audio"), "mute", json_bool(audio.mute));
    json_set(document, "memcard1", memcard_json(memcard1));
    json_set(document, "memcard2", memcard_json(memcard2));
    write_input(document, input);
    write_launcher(document, launcher);
}

// An entry in the map wins even when its list is empty; the default is used only when there is no
// entry at all. write_input_kind relies on the same difference when it erases a button's key.
InputList Settings::keyboard_binding(const std::string& button_id) const {
    auto entry = input.keyboard.find(button_id);
    return entry != input.keyboard.end() ? entry->second : default_keyboard_inputs(button_id);
}

InputList Settings::gamepad_binding(const std::string& button_id) const {
    auto entry = input.gamepad.find(button_id);
    return entry != input.gamepad.end() ? entry->second : default_gamepad_inputs(button_id);
}

Binding Settings::hotkey_binding(const std::string& action_id) const {
    auto entry = input.hotkeys.find(action_id);
    return entry != input.hotkeys.end() ? entry->second : hotkey_default_binding(action_id);
}

}  // namespace kestrune
