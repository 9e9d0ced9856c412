// The self-test's JSON cases (the reader and the one text layout of the writer) and its
// "files" group: settings.json read with a warning per bad value, written back with what the
// file held besides, the video filter sets, an unreadable file kept aside and a newer schema
// never overwritten.
#include <string>

#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "settings/json_value.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace kestrune {

namespace {

// A settings.json with members the model does not know ("window", "watchdog", "future"),
// bindings in every form and two mods' options; 808 bytes, all of them valid.
const char kSampleSettings[] = R"json({
  "schema": 1,
  "disc": { "path": "/games/game.cue", "sha1": "0123456789abcdef0123456789abcdef01234567" },
  "video": { "window": true, "scale": 4, "fullscreen": true, "refresh": 60, "renderer": "gpu", "internal_scale": 3 },
  "audio": { "mute": true },
  "memcard1": "cards/card1.mcd",
  "memcard2": null,
  "watchdog": 0,
  "input": {
    "keyboard": { "cross": "X", "start": ["Return", "Keypad Enter"] },
    "gamepad":  { "cross": "south", "up": ["dpup", "lefty-"] },
    "hotkeys":  { "pause": "P", "fullscreen": "F11" }
  },
  "mods": {
    "fast_forward":   { "enabled": true, "hold": [["pad:guide", "pad:south"], "Tab"] },
    "skip_dialogues": { "enabled": false, "toggle": "F2", "fast_forward_waits": false }
  },
  "launcher": { "last_dir": "/games" },
  "future": [1, 2.5, "x\ny", null, {}]
}
)json";

// The section's folder below the group's, made before its first write.
std::string section_dir(const std::string& folder, const char* name) {
    const std::string dir = path_join(folder, name);
    // An error is not reported here; it shows when the fixture's write, itself a counted check,
    // fails. Separate folders keep one section's settings.json, and anything a save leaves beside
    // it, out of the next section.
    create_directories(dir, nullptr);
    return dir;
}

// A settings file read afresh from folder: the defaults first, then the file.
void load_fresh(SettingsFile& file, const std::string& folder) {
    // The reset keeps a value set in an earlier step from passing for a default or for one just
    // read.
    file.settings = Settings();
    file.load(folder);
}

// The "video" object of the file's text on disk; null when the file, its JSON or the object is missing.
JsonValue saved_video(const SettingsFile& file) {
    JsonValue doc = json_from_text(selftest_read_text(file.path), nullptr);
    const JsonValue* video = json_find_const(doc, "video");
    // Returns a copy, because video points into doc, which is destroyed on return.
    return video != nullptr && video->type == JSON_OBJECT ? *video : JsonValue();
}

// The file on disk was read as a JSON object and its "video" object, if any, lacks the member:
// a file that cannot be read or parsed lacks nothing.
bool saved_video_lacks(const SettingsFile& file, const char* key) {
    const JsonValue doc = json_from_text(selftest_read_text(file.path), nullptr);
    if (doc.type != JSON_OBJECT) return false;
    const JsonValue* video = json_find_const(doc, "video");
    return video == nullptr || video->type != JSON_OBJECT || json_find_const(*video, key) == nullptr;
}

// The member's text in the object; "" when it is missing or no text.
std::string text_member(const JsonValue& object, const char* key) {
    const JsonValue* value = json_find_const(object, key);
    // Missing and empty look the same to the caller, so this suits only comparisons with a
    // non-empty text.
    return value != nullptr && value->type == JSON_STRING ? value->string : "";
}

// Writes folder/settings.json (a counted check), then loads it into a fresh file.
void write_and_load(SettingsFile& file, const std::string& folder, const std::string& text) {
    selftest_write_text(path_join(folder, "settings.json"), text);
    load_fresh(file, folder);
}

// The state alone is not enough: a file with bad values is also SETTINGS_READ, with its warnings
// in messages.
bool read_without_message(const SettingsFile& file) { return file.state == SETTINGS_READ && file.messages.empty(); }

// One string-valued video setting across its sections' five steps: never chosen, read, written,
// refused.
struct ChoiceSection {
    const char* folder;
    const char* key;  // the member of "video"
    // A pointer to the member, used as video.*s.field, lets one function read and set whichever
    // setting the section is about.
    std::string Settings::Video::*field;
    // The default, expected both when the file lacks the member and when its value is refused.
    const char* fallback;
    // A valid value that differs from fallback; otherwise reading it would prove nothing.
    const char* good;
    // A second valid value, different from good, so that the file must change when it is saved.
    const char* other;
    // Well-formed text that the loader must refuse, so that the value is at fault and not the
    // JSON.
    const char* bad;
    const char* never_label;
};

// The steps share one file and one object. Write_and_load replaces both the text and the settings,
// so the first, second and last steps start clean; the writing step instead builds on the file
// that was just read.
void choice_section(const std::string& base, const ChoiceSection& s) {
    const std::string folder = section_dir(base, s.folder);
    const std::string key = s.key;
    // Ends inside the value's opening quote; a step adds the value and the closing quote and
    // braces, as in {"schema":1,"video":{"scaling":"integer"}}. Nothing is escaped, so the values
    // and the key must hold no quote or backslash.
    const std::string prefix = std::string("{\"schema\":1,\"video\":{\"") + s.key + "\":\"";
    std::string err;
    SettingsFile file;

    write_and_load(file, folder, "{\"schema\":1}");
    // Taken before the save, so that it tells what loading gave.
    const bool fallback = file.settings.video.*s.field == s.fallback;
    // Another setting changes, so the save has a reason to write while this one stays unchosen.
    file.settings.audio.mute = true;
    const bool saved = file.save(&err);
    // The save must have succeeded as well: the fixture has no "video", so an untouched file would
    // lack the member too.
    selftest_check(fallback && saved && saved_video_lacks(file, s.key), s.never_label);

    write_and_load(file, folder, prefix + s.good + "\"}}");
    selftest_check(read_without_message(file) && file.settings.video.*s.field == s.good,
                   [&] { return "video." + key + " \"" + s.good + "\" is read"; });

    // The file still holds the good value here, so finding the other one on disk shows that the
    // save replaced it.
    file.settings.video.*s.field = s.other;
    selftest_check(file.save(&err) && text_member(saved_video(file), s.key) == s.other,
                   [&] { return "video." + key + " is written"; });

    write_and_load(file, folder, prefix + s.bad + "\"}}");
    // Exactly one warning: a second would mean that one bad value is reported twice. For scaling,
    // "zoom" has to end as "fit".
    selftest_check(file.messages.size() == 1 && file.settings.video.*s.field == s.fallback,
                   [&] { return "a bad video." + key + ": one warning, \"" + s.fallback + "\""; });
}

}  // namespace

// Works on text in memory alone, so it needs no folder.
void selftest_settings_json() {
    std::string json_err;
    const JsonValue sample_doc = json_from_text(kSampleSettings, &json_err);
    selftest_check(sample_doc.type == JSON_OBJECT && json_err.empty(), {"the sample settings parse: ", json_err});
    const JsonValue reread_doc = json_from_text(json_dump(sample_doc), nullptr);
    selftest_check(json_equal(reread_doc, sample_doc), "dump() reads back equal");
    // Equal values do not prove equal text, so the two dumps are compared as strings too: reading
    // and dumping again must not change the layout.
    selftest_check(json_dump(sample_doc) == json_dump(reread_doc), "dump() is stable");
    // The sample's first and last members stand for the order. The empty test comes first because
    // front() and back() need at least one member.
    selftest_check(!sample_doc.members.empty() && sample_doc.members.front().key == "schema" &&
                       sample_doc.members.back().key == "future",
                   "member order kept");

    // json_err was empty after the sample parsed, so text in it now comes from this parse. A
    // failed parse also has to give a null value, which the helpers above rely on.
    const JsonValue trailing = json_from_text("{\"a\":1,}", &json_err);
    selftest_check(trailing.type == JSON_NULL && !json_err.empty(), "a trailing comma is an error");

    // 0.1 has no exact binary form: 17 digits would give 0.10000000000000001, while "0.1" already
    // reads back as the same number. The dump ends with a newline, hence the one in the expected
    // text.
    const JsonValue tenth = json_number(0.1);
    const std::string tenth_text = json_dump(tenth);
    selftest_check(json_equal(json_from_text(tenth_text, nullptr), tenth) && tenth_text == "0.1\n",
                   "numbers: the shortest text that reads back");
    selftest_check(json_dump(json_number(3.0)) == "3\n", "whole numbers without a fraction");
    selftest_check(json_dump(json_string("a\"\\\x01\xC3\xA9")) == "\"a\\\"\\\\\\u0001\xC3\xA9\"\n", "string escapes");
}

void selftest_settings(const std::string& folder) {
    std::string err;

    // A missing file, then the first save with a relative disc path.
    const std::string fresh_dir = path_join(folder, "new/settings");
    // Used again in the filter section as a saved file in which no filter was ever chosen, so
    // nothing in between may set one on it.
    SettingsFile file1;
    load_fresh(file1, fresh_dir);
    selftest_check(file1.state == SETTINGS_ABSENT && file1.settings.video.scale == 2 &&
                       file1.settings.memcard1.file == "card1.mcd" && file1.settings.memcard2.file == "card2.mcd" &&
                       file1.settings.memcard2.inserted,
                   "a missing file gives the defaults");
    // Kept as typed: the file read back below must hold the same relative text, not a resolved
    // path.
    file1.settings.disc.path = "../disc/game.cue";
    selftest_check(file1.save(&err), {"the first save: ", err});
    selftest_check(path_is_file(path_join(fresh_dir, "settings.json")), "the first save writes settings.json");
    selftest_check(file1.resolve_path("card1.mcd") == path_join(fresh_dir, "card1.mcd"),
                   "paths resolve against the file's directory");
    selftest_check(file1.resolve_path("/abs/x.mcd") == "/abs/x.mcd", "absolute paths stay");
    // A second object, so that the values can only have come from the disk.
    SettingsFile file2;
    load_fresh(file2, fresh_dir);
    selftest_check(read_without_message(file2) && file2.settings.disc.path == "../disc/game.cue",
                   "the saved file reads back");
    const JsonValue first_doc = json_from_text(selftest_read_text(file2.path), nullptr);
    const JsonValue* schema = json_find_const(first_doc, "schema");
    selftest_check(schema != nullptr && json_as_int(*schema, 0, 0, 99) == 1, "the file has its schema number");

    // The sample: read whole, written back with one change and nothing else moved.
    const std::string sample_dir = section_dir(folder, "sample");
    SettingsFile file3;
    write_and_load(file3, sample_dir, kSampleSettings);
    const Settings& s3 = file3.settings;
    selftest_check(read_without_message(file3), "the sample loads without a warning");
    // Scale, fullscreen, refresh, renderer, internal_scale and memcard2 differ here from the
    // defaults (2, off, 50, software, 1, inserted), so a member that was skipped would show. A
    // null memcard2 means that no card is inserted.
    selftest_check(s3.disc.path == "/games/game.cue" && s3.video.scale == 4 && s3.video.fullscreen &&
                       s3.video.refresh == 60 && s3.video.renderer == "gpu" && s3.video.internal_scale == 3 &&
                       s3.audio.mute && s3.memcard1.inserted && s3.memcard1.file == "cards/card1.mcd" &&
                       !s3.memcard2.inserted,
                   "the sample's values");
    file3.settings.video.scale = 2;
    selftest_check(file3.save(&err), {"saving the sample: ", err});
    const JsonValue sample_doc = json_from_text(kSampleSettings, nullptr);
    JsonValue saved_doc = json_from_text(selftest_read_text(file3.path), nullptr);
    // Points into saved_doc and is not const, so the edits below change the document that is then
    // compared.
    JsonValue* saved_video_member = json_find(saved_doc, "video");
    const JsonValue* saved_scale = saved_video_member != nullptr ? json_find_const(*saved_video_member, "scale") : nullptr;
    selftest_check(saved_scale != nullptr && json_as_int(*saved_scale, 0, 0, 99) == 2, "the change is written");
    // Takes back what the save may change: the scale goes from 2 to 4 again, and a "subpixel"
    // member, which the sample does not have, is dropped. Any other difference from the sample
    // then fails the comparison.
    if (saved_video_member != nullptr) {
        json_set(*saved_video_member, "scale", json_number(4));
        json_erase(*saved_video_member, "subpixel");
    }
    selftest_check(json_equal(saved_doc, sample_doc),
                   "everything else is kept as it was (input, mods, an unknown member, the order)");

    // Eight bad values: a warning and the default each.
    const std::string bad_dir = section_dir(folder, "bad");
    SettingsFile file4;
    // Five bad members in "video", plus "audio" as a number, "memcard1" as a number and "memcard2"
    // as an empty text make eight. An empty text is an error and gives the default card, unlike
    // null, which means no card.
    write_and_load(file4, bad_dir,
                   R"({"schema":1,"video":{"scale":99,"refresh":55,"fullscreen":"yes","renderer":"vulkan","internal_scale":9},"audio":3,"memcard1":7,"memcard2":""})");
    const Settings& s4 = file4.settings;
    selftest_check(file4.state == SETTINGS_READ && file4.messages.size() == 8, "eight warnings for eight bad values");
    selftest_check(s4.video.scale == 2 && s4.video.refresh == 50 && !s4.video.fullscreen &&
                       s4.video.renderer == "software" && s4.video.internal_scale == 1 &&
                       s4.memcard1.file == "card1.mcd" && s4.memcard2.file == "card2.mcd",
                   "bad values fall back to the defaults");

    // video.subpixel: written back once the file has it, even at its default.
    const std::string subpixel_dir = section_dir(folder, "subpixel");
    SettingsFile file5;
    write_and_load(file5, subpixel_dir, R"({"schema":1,"video":{"subpixel":"off"}})");
    selftest_check(file5.messages.empty() && file5.settings.video.subpixel == "off", "video.subpixel \"off\" is read");
    // "on" is the default, yet it must reach the file, because the file already had the member.
    file5.settings.video.subpixel = "on";
    selftest_check(file5.save(&err), {"saving video.subpixel: ", err});
    selftest_check(text_member(saved_video(file5), "subpixel") == "on", "video.subpixel is written");
    write_and_load(file5, subpixel_dir, R"({"schema":1,"video":{"subpixel":"perspective"}})");
    selftest_check(file5.messages.empty() && file5.settings.video.subpixel == "perspective",
                   "video.subpixel \"perspective\" is read");
    write_and_load(file5, subpixel_dir, R"({"schema":1,"video":{"subpixel":"smooth"}})");
    selftest_check(file5.messages.size() == 1 && file5.settings.video.subpixel == "on",
                   "a bad video.subpixel: one warning, \"on\"");

    // In field order: "fit" is the default, "integer" is read, "stretch" is written and "zoom" is
    // refused.
    choice_section(folder, {"scaling", "scaling", &Settings::Video::scaling, "fit", "integer", "stretch", "zoom",
                            "a file that never chose a scaling gets no video.scaling"});
    choice_section(folder, {"menu_size", "menu_size", &Settings::Video::menu_size, "auto", "larger", "smaller", "huge",
                            "a file that never chose a menu size gets no video.menu_size"});

    // The 3D filter set.
    selftest_check(saved_video_lacks(file1, "filter"), "a file that never chose a filter gets no video.filter");
    const std::string filter_dir = section_dir(folder, "filter");
    const std::string filter_path = path_join(filter_dir, "settings.json");
    SettingsFile file6;
    // Refers to the member inside file6.settings, so it shows the current values after each load
    // and edit below.
    const VideoFilter& f6 = file6.settings.video.filter;
    write_and_load(file6, filter_dir, R"({"schema":1,"video":{"renderer":"gpu","filter":"sharp"}})");
    selftest_check(file6.messages.empty() && f6.filter == "sharp", "video.filter is read");
    // "none" is the default, so this tells a chosen default from a filter that was never chosen.
    file6.settings.video.filter.filter = "none";
    selftest_check(file6.save(&err), {"saving the filter: ", err});
    selftest_check(text_member(saved_video(file6), "filter") == "none",
                   "a filter the file had is written back, \"none\" too");
    selftest_write_text(filter_path, R"({"schema":1,"video":{"filter":"blur"}})");
    file6.load(filter_dir);
    selftest_check(file6.messages.size() == 1 && f6.filter == "none", "a bad filter: a warning, \"none\"");
    // Three different numbers, so members read into each other's place would show.
    selftest_write_text(filter_path, R"({"schema":1,"video":{"filter":"crt","crt":{"scanlines":80,"mask":10,"curvature":25}}})");
    file6.load(filter_dir);
    selftest_check(file6.messages.empty() && f6.filter == "crt" && f6.scanlines == 80 && f6.mask == 10 &&
                       f6.curvature == 25,
                   "video.crt is read");
    // Only the mask changes, from 10 to 60; the scanlines must still be 80 in the file, so the
    // save may not reset its neighbours.
    file6.settings.video.filter.mask = 60;
    selftest_check(file6.save(&err), {"saving video.crt: ", err});
    // Kept in a named local because crt, mask and scanlines point into it.
    const JsonValue crt_video = saved_video(file6);
    const JsonValue* crt = json_find_const(crt_video, "crt");
    const JsonValue* mask = crt != nullptr ? json_find_const(*crt, "mask") : nullptr;
    const JsonValue* scanlines = crt != nullptr ? json_find_const(*crt, "scanlines") : nullptr;
    selftest_check(crt != nullptr && crt->type == JSON_OBJECT && mask != nullptr && scanlines != nullptr &&
                       json_as_int(*mask, 0, 0, 100) == 60 && json_as_int(*scanlines, 0, 0, 100) == 80,
                   "video.crt is written back");
    // The two values lie just outside 0 to 100. This load follows without a reset, with 80 and 60
    // still in the settings, so load() itself has to bring back 50 and 30 and not keep the old
    // numbers.
    selftest_write_text(filter_path, R"({"schema":1,"video":{"crt":{"scanlines":101,"mask":-1}}})");
    file6.load(filter_dir);
    selftest_check(file6.messages.size() == 2 && f6.scanlines == 50 && f6.mask == 30,
                   "bad video.crt values: a warning each, the defaults");

    // The 2D filter set: its own default, written only once chosen, then always whole.
    const VideoFilter default_2d = default_scene_2d_filter();
    const std::string scene_dir = section_dir(folder, "scene_2d");
    const std::string scene_path = path_join(scene_dir, "settings.json");
    SettingsFile file7;
    // The 3D set differs from the 2D default, so a loader that copied it into the 2D set would
    // fail the check.
    write_and_load(file7, scene_dir, R"({"schema":1,"video":{"filter":"crt","crt":{"scanlines":70}}})");
    selftest_check(file7.messages.empty() && file7.settings.video.filter.filter == "crt" &&
                       file7.settings.video.scene_2d == default_2d,
                   "a file without video.scene_2d: the 2D set is its own default, not the 3D set");
    // A change elsewhere makes the save write while the 2D set stays unchosen.
    file7.settings.audio.mute = true;
    selftest_check(file7.save(&err) && saved_video_lacks(file7, "scene_2d"),
                   "a file that never chose a 2D set gets no video.scene_2d");
    // Only the filter and the scanlines are set. The mask and the curvature are left alone, so the
    // check that they are in the file shows that the whole set is written.
    file7.settings.video.scene_2d.filter = "scanlines";
    file7.settings.video.scene_2d.scanlines = 90;
    selftest_check(file7.save(&err), {"saving video.scene_2d: ", err});
    // Another object reads the same folder, so comparing it with file7 tests the trip through the
    // disk and not the values in memory.
    SettingsFile file8;
    load_fresh(file8, scene_dir);
    selftest_check(file8.messages.empty() && file8.settings.video.scene_2d == file7.settings.video.scene_2d &&
                       file8.settings.video.filter == file7.settings.video.filter,
                   "video.scene_2d is written and read back, the 3D set as it was");
    const std::string text_2d = selftest_scene_2d_text(file8);
    const JsonValue set_2d = json_from_text(text_2d, nullptr);
    const JsonValue* crt_2d = json_find_const(set_2d, "crt");
    selftest_check(crt_2d != nullptr && crt_2d->type == JSON_OBJECT && json_find_const(*crt_2d, "mask") != nullptr &&
                       json_find_const(*crt_2d, "curvature") != nullptr,
                   {"video.scene_2d is written whole: ", text_2d});
    const std::string text_2d_before = selftest_scene_2d_text(file8);
    // Mute was saved as true, so this is a real change; the 2D set's text, taken before the save,
    // has to come out the same after it.
    file8.settings.audio.mute = false;
    selftest_check(file8.save(&err) && selftest_scene_2d_text(file8) == text_2d_before,
                   "an untouched video.scene_2d stays as it was");
    // Back to the default, but the file already has the member, so it must not vanish from it as
    // if it had never been chosen.
    file8.settings.video.scene_2d = default_2d;
    selftest_check(file8.save(&err) && !selftest_scene_2d_text(file8).empty(),
                   "a video.scene_2d the file had is written back, the default too");
    selftest_write_text(scene_path, R"({"schema":1,"video":{"filter":"sharp","scene_2d":{"filter":"crt"}}})");
    file8.load(scene_dir);
    // The missing numbers come from the defaults: 50 for the scanlines, 30 for the mask and 0 for
    // the curvature. The 3D set's "sharp" must not reach the 2D set.
    selftest_check(file8.messages.empty() && file8.settings.video.scene_2d == VideoFilter{"crt", 50, 30, 0},
                   "a partial video.scene_2d: its missing members are what an absent one means");
    // Two faults at different depths, an unknown filter and a mask of 101, have to give two
    // separate warnings.
    selftest_write_text(scene_path, R"({"schema":1,"video":{"scene_2d":{"filter":"blur","crt":{"mask":101}}}})");
    file8.load(scene_dir);
    selftest_check(file8.messages.size() == 2 && file8.settings.video.scene_2d == default_2d,
                   "bad video.scene_2d members: a warning each, the defaults");
    selftest_write_text(scene_path, R"({"schema":1,"video":{"scene_2d":"crt"}})");
    file8.load(scene_dir);
    // One warning for the whole member: with no object there are no inner values to complain
    // about.
    selftest_check(file8.messages.size() == 1 && file8.settings.video.scene_2d == default_2d,
                   "a video.scene_2d that is not an object: a warning, the default");

    // An unreadable file is kept aside by the save that replaces it.
    const std::string broken_dir = section_dir(folder, "broken");
    // Cut off in the middle of the object, so it cannot be parsed although it starts like a
    // settings file.
    const char broken_text[] = "{ \"schema\": 1, oops";
    SettingsFile file9;
    write_and_load(file9, broken_dir, broken_text);
    selftest_check(file9.state == SETTINGS_UNREADABLE && file9.messages.size() == 1, "a broken file is reported");
    selftest_check(file9.save(&err), {"saving over a broken file: ", err});
    // Compared as whole text: what the user had must survive unchanged, although the save has
    // already put a new file in its place.
    selftest_check(selftest_read_text(path_join(broken_dir, "settings.json.broken")) == broken_text,
                   "the broken file is kept as settings.json.broken");
    // An object on disk shows that the save went on to write the new settings after it had put the
    // old file aside.
    selftest_check(json_from_text(selftest_read_text(file9.path), nullptr).type == JSON_OBJECT,
                   "a valid file replaces it");

    // A newer schema is read but never written.
    const std::string newer_dir = section_dir(folder, "newer");
    // One above the schema number 1 that the first save wrote. Its scale of 5 differs from the
    // default 2, so the check can tell that the values are still read.
    const char newer_text[] = "{\"schema\":2,\"video\":{\"scale\":5}}";
    SettingsFile file10;
    write_and_load(file10, newer_dir, newer_text);
    selftest_check(file10.state == SETTINGS_NEWER_SCHEMA && file10.settings.video.scale == 5,
                   "a newer schema is read");
    // Gives the save something to write; with unchanged settings, an untouched file would not show
    // that the save was refused.
    file10.settings.video.scale = 1;
    // Both halves matter: the caller must be told that the save failed, and the text on disk must
    // be the same as before.
    selftest_check(!file10.save(&err) && selftest_read_text(file10.path) == newer_text,
                   "a newer schema is never written");
}

}  // namespace kestrune
