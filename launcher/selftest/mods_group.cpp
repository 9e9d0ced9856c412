// The self-test's "mods" group: built-in and data-mod manifests read with their errors, the
// data mods' order, the enabled flags, option values and presets kept in a settings document,
// and the manifest rules of sliders, toggles and presets. No window, no App.
#include <string>
#include <vector>

#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "settings/json_value.h"
#include "settings/mod.h"
#include "settings/mod_values.h"
#include "settings/mods_dir.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// The listed mod's error contains the part; false when the mod is not listed.
bool error_contains(const std::vector<Mod>& mods, const char* id, const char* part) {
    const Mod* mod = selftest_find_mod(mods, id);
    return mod != nullptr && selftest_contains(mod->error, part);
}

// The expected text is parsed and compared as a value, so its spacing does not count. A parse
// error's reason is dropped: both literals and stored values must already be valid JSON.
bool equals_text(const JsonValue& value, const char* json) { return json_equal(value, json_from_text(json, nullptr)); }

// The manifests written into the user's data-mods folder: three usable packs, then a built-in
// mod, a bad filter and a data mod with options.
const std::pair<const char*, const char*> kDataManifests[] = {
    {"pack_b", "{\"schema\": 1, \"id\": \"pack_b\", \"name\": \"Pack B\", \"kind\": \"data\",\n"
               "                                 \"textures\": {\"dir\": \"png\", \"filter\": \"nearest\"}}"},
    {"pack_a", R"({"schema": 1, "id": "pack_a", "name": "Pack A", "kind": "data", "textures": {}})"},
    {"pack_c", R"({"schema": 1, "id": "pack_c", "name": "Pack C", "kind": "data", "textures": {}})"},
    {"code", R"({"schema": 1, "id": "code", "name": "Code", "kind": "builtin"})"},
    {"filter", "{\"schema\": 1, \"id\": \"filter\", \"name\": \"Bad filter\", \"kind\": \"data\",\n"
               "                                 \"textures\": {\"filter\": \"cubic\"}}"},
    {"opts", "{\"schema\": 1, \"id\": \"opts\", \"name\": \"Options\", \"kind\": \"data\", \"textures\": {},\n"
             "                               \"options\": [{\"id\": \"x\", \"name\": \"X\", \"type\": \"bool\", "
             "\"default\": false}]}"},
};

// The pieces the manifest-rule cases are joined from.
const std::string kHead = R"({"schema": 1, "id": "x", "name": "X", "kind": "builtin", )";
// Opens the options array and leaves it open, so the case that uses it has to close it.
const std::string kOpen = R"("options": [)";
// The option's object is left open too, so that a case can append more keys before its brace. The
// range 1 to 10 is what the cases' numbers are chosen against: 11 is past max, while 8 is inside
// the range but above a slider_max of 5.
const std::string kOptionR = R"({"id": "r", "name": "R", "type": "int", "min": 1, "max": 10, "default": 1)";
// Closes its own object, the options array and the whole manifest, so it can only come last in a
// joined text.
const std::string kOptionT = R"({"id": "t", "name": "T", "type": "bool", "default": false}]})";
// A complete and valid options part, for the cases whose fault is in the presets. It is joined
// from the three strings above when the program starts, and strings of one source file are
// initialised in the order they are written, so it must stay below them.
const std::string kOptionsO = kOpen + kOptionR + R"(, "slider_max": 5, "input_toggle": "t"},)" + kOptionT;

// Each case is a whole manifest with the id x, handed to selftest_bad_manifest_error under the
// same name. The error that comes back must contain the needle, so a manifest refused for another
// reason fails its case.
void manifest_rules(const std::string& folder) {
    struct Rule {
        const char* label;
        std::string manifest;
        const char* needle;
    };
    // Each manifest breaks one rule and keeps the others, so the needle tells which rule spoke. In
    // the second, input_toggle names r itself, an int. The preset with r at 8 is within 1 to 10
    // but above slider_max 5, and it does not set t, whose default is false. With r at 11 the
    // range error is expected, not the slider's. The presets stand before the options in the text,
    // so checking them cannot depend on the order of the keys.
    const Rule rules[] = {
        {"slider_max without input_toggle", kHead + kOpen + kOptionR + R"(, "slider_max": 5}]})", "together"},
        {"an input_toggle that is not a bool option",
         kHead + kOpen + kOptionR + R"(, "slider_max": 5, "input_toggle": "r"}]})", "not a bool"},
        {"a slider_max above max", kHead + kOpen + kOptionR + R"(, "slider_max": 11, "input_toggle": "t"},)" + kOptionT,
         "at most max"},
        {"a preset above a slider's top without its toggle",
         kHead + R"("presets": [{"id": "p", "name": "P", "values": {"r": 8}}], )" + kOptionsO, "above slider_max"},
        {"a preset of an unknown option",
         kHead + R"("presets": [{"id": "p", "name": "P", "values": {"q": 2}}], )" + kOptionsO, "not an option"},
        {"a preset value out of range",
         kHead + R"("presets": [{"id": "p", "name": "P", "values": {"r": 11}}], )" + kOptionsO, "out of range"},
    };
    for (const Rule& rule : rules)
        selftest_check(selftest_contains(selftest_bad_manifest_error(folder, "x", rule.manifest), rule.needle), rule.label);
}

// The presets mod's values: none matches at the defaults, a preset writes its values only, a
// typed value above the slider's top counts only while the toggle is on.
void preset_steps(const Mod& presets) {
    // Both options are dereferenced in the steps below, so a missing one is reported once and ends
    // the function.
    const ModOption* rate = presets.find_option("rate");
    const ModOption* typed = presets.find_option("typed");
    if (rate == nullptr || typed == nullptr) {
        selftest_check(false, "the presets mod has its options rate and typed");
        return;
    }
    // Indexed without a test of the size: the caller must have seen that there are two presets.
    const ModPreset& low = presets.presets[0];
    const ModPreset& high = presets.presets[1];
    // One document runs through all the steps, each starting from what the last one left. Empty,
    // it stands for every option at its default.
    JsonValue doc = json_object();
    selftest_check(!mod_preset_matches(doc, presets, low) && !mod_option_toggle_state(doc, presets, *rate),
                   "no preset in place at the defaults");
    mod_preset_apply(doc, presets, low);
    selftest_check(mod_preset_matches(doc, presets, low) && !mod_preset_matches(doc, presets, high) &&
                       equals_text(doc, R"({"mods": {"presets": {"rate": 2}}})"),
                   [&] { return "a preset writes its values: " + json_dump(doc); });
    // Applied over what low wrote: rate goes from 2 to 8. The 8 is above the slider's top of 5 and
    // counts in full because this preset also leaves the toggle on.
    mod_preset_apply(doc, presets, high);
    selftest_check(mod_option_toggle_state(doc, presets, *rate) &&
                       json_equal(mod_option_effective(doc, presets, *rate), json_number(8)) &&
                       mod_preset_matches(doc, presets, high),
                   "a typed value above the slider's top, with the toggle on");
    // Only the toggle changes here. The stored rate is still 8, which mod_option_value returns,
    // while mod_option_effective gives the value that counts: 8 is held to the slider's top, 5.
    mod_option_store(doc, presets, *typed, json_bool(false));
    selftest_check(json_equal(mod_option_effective(doc, presets, *rate), json_number(5)) &&
                       json_equal(mod_option_value(doc, presets, *rate), json_number(8)),
                   "the toggle off: the value counts as the slider's top, and stays in the file");
}

// The values of fast_forward and every_type in a settings document of the group's own.
void value_steps(const Mod* ff, const Mod* every_type) {
    // A null ff makes both options null, so the one test below covers a missing mod as well as a
    // missing option, and ff can be dereferenced after it.
    const ModOption* speed = ff != nullptr ? ff->find_option("speed") : nullptr;
    const ModOption* mute = ff != nullptr ? ff->find_option("mute") : nullptr;
    if (speed == nullptr || mute == nullptr) {
        selftest_check(false, "fast_forward has its options speed and mute");
        return;
    }
    JsonValue doc = json_object();
    selftest_check(!mod_enabled_read(doc, "fast_forward") &&
                       json_equal(mod_option_value(doc, *ff, *speed), json_string("4x")),
                   "defaults");
    mod_enabled_write(doc, "fast_forward", true);
    mod_option_store(doc, *ff, *speed, json_string("8x"));
    selftest_check(equals_text(doc, R"({"mods": {"fast_forward": {"enabled": true, "speed": "8x"}}})"),
                   [&] { return "enabled and a changed option are written: " + json_dump(doc); });
    // The first check found 4x to be the default, so storing it takes the key away instead of
    // writing it. The entry stays, because enabled is still in it.
    mod_option_store(doc, *ff, *speed, json_string("4x"));
    selftest_check(equals_text(doc, R"({"mods": {"fast_forward": {"enabled": true}}})"),
                   "an option set back to its default is removed");
    // By the rule just tested, a default would not be written. That false stays in the document
    // for mute therefore also shows that its default is something else.
    mod_option_store(doc, *ff, *mute, json_bool(false));
    mod_enabled_write(doc, "fast_forward", false);
    selftest_check(equals_text(doc, R"({"mods": {"fast_forward": {"mute": false, "enabled": false}}})"),
                   [&] { return "a mod turned off keeps its options, and says it is off: " + json_dump(doc); });
    // Clearing mute leaves an entry with nothing but enabled set to false. That says no more than
    // a missing entry does, so the entry goes, and with it the mods object that held nothing else.
    mod_option_clear(doc, "fast_forward", *mute);
    selftest_check(json_equal(doc, json_object()), "nothing left: the mods object goes");

    // A fresh document with three things this mod's manifest does not know: 9x is not one of
    // speed's values, future is not an option of the mod, and other is a mod without a manifest
    // here.
    doc = json_from_text(
        R"({"mods": {"fast_forward": {"enabled": true, "speed": "9x", "future": 1}, "other": {"enabled": true}}})", nullptr);
    std::string reason;
    // Two ways to read the same bad value: mod_option_stored_value returns null and gives a reason
    // that names the option, while mod_option_value falls back to the default, 4x.
    selftest_check(mod_option_stored_value(doc, *ff, *speed, &reason) == nullptr && selftest_contains(reason, "speed") &&
                       json_equal(mod_option_value(doc, *ff, *speed), json_string("4x")),
                   "an invalid stored value: the default, and why");
    // A valid value replaces the bad one. The lookups come after this store, so they show what a
    // write does to the neighbours it does not understand.
    mod_option_store(doc, *ff, *speed, json_string("2x"));
    const JsonValue* mods = json_find_const(doc, "mods");
    const JsonValue* ff_entry = mod_entry_find(doc, "fast_forward");
    selftest_check(mods != nullptr && json_find_const(*mods, "other") != nullptr && ff_entry != nullptr &&
                       json_find_const(*ff_entry, "future") != nullptr,
                   "unknown mods and options are kept");

    const ModOption* count = every_type != nullptr ? every_type->find_option("count") : nullptr;
    std::string why;
    // The edge of the range is between 9, which is accepted, and 10, which is not. 2.5 fails for
    // not being whole, and the text "3" for its type, though it reads as a number.
    selftest_check(count != nullptr && mod_option_check(*count, json_number(9), why) &&
                       !mod_option_check(*count, json_number(10), why) &&
                       !mod_option_check(*count, json_number(2.5), why) &&
                       !mod_option_check(*count, json_string("3"), why),
                   "int: whole, in range");
    const ModOption* chord = every_type != nullptr ? every_type->find_option("chord") : nullptr;
    // A binding is a list whose items are single inputs or, as nested lists, several inputs held
    // together. The document has no entry for every_type, so mod_option_binding gives the default,
    // which must also have two items.
    selftest_check(chord != nullptr &&
                       mod_option_check(*chord, json_from_text(R"([["pad:guide", "pad:south"], "F9"])", nullptr), why) &&
                       mod_option_binding(doc, *every_type, *chord).size() == 2,
                   "a binding option's default chord");
}

}  // namespace

void test_mods(const std::string& folder) {
    const std::string game = selftest_mod_fixtures(folder);
    // The built-in mods lie in a mods folder beside the game's file. The pointers found in this
    // list are used down to the end of the function, so the list has to live as long.
    const std::vector<Mod> builtin = mods_scan(path_join(path_dir(game), "mods"), false);
    // The seven are the ids looked up in this function, and three of them must carry an error: a
    // manifest that cannot be used is still listed, not dropped.
    selftest_check(builtin.size() == 7, [&] { return "seven manifests found: " + std::to_string(builtin.size()); });

    const Mod* ff = selftest_find_mod(builtin, "fast_forward");
    const ModOption* speed = ff != nullptr ? ff->find_option("speed") : nullptr;
    const ModOption* hold = ff != nullptr ? ff->find_option("hold") : nullptr;
    selftest_check(ff != nullptr && ff->error.empty() && ff->options.size() == 4 && ff->requires_port == 1 &&
                       speed != nullptr && speed->type == MOD_OPTION_ENUM && speed->values.size() == 6 &&
                       hold != nullptr && hold->group == "Controls",
                   [&] {
                       return "path B's fast_forward manifest reads: " +
                              (ff != nullptr ? ff->error : std::string("missing"));
                   });
    const Mod* skip = selftest_find_mod(builtin, "skip_dialogues");
    selftest_check(skip != nullptr && skip->error.empty(), "the documented example reads");
    const Mod* every_type = selftest_find_mod(builtin, "every_type");
    const ModOption* ratio = every_type != nullptr ? every_type->find_option("ratio") : nullptr;
    const ModOption* mode = every_type != nullptr ? every_type->find_option("mode") : nullptr;
    // The step is compared exactly, which holds as long as it is read straight from the manifest's
    // 0.05 and not calculated. The size is tested before the second value is indexed.
    selftest_check(every_type != nullptr && every_type->error.empty() && ratio != nullptr && ratio->restart &&
                       ratio->step == 0.05 && mode != nullptr && mode->values.size() >= 2 &&
                       mode->values[1].label == "b",
                   [&] {
                       return "every option type reads: " + (every_type != nullptr ? every_type->error : std::string());
                   });
    const Mod* broken = selftest_find_mod(builtin, "broken");
    selftest_check(broken != nullptr && !broken->error.empty(), "a manifest that is not JSON is listed, unusable");
    selftest_check(error_contains(builtin, "elsewhere", "directory"), "an id that is not its directory's name");
    selftest_check(error_contains(builtin, "textures", "textures"), "a data mod without \"textures\": unusable");

    const std::string usermods = path_join(folder, "usermods");
    create_directories(usermods, nullptr);
    for (const auto& [id, text] : kDataManifests) selftest_write_manifest(usermods, id, text);
    // The second argument is true for the user's folder and false for the game's own. The same
    // kind of manifest is judged differently by it: a built-in mod is an error here.
    const std::vector<Mod> data = mods_scan(usermods, true);
    const Mod* pack_b = selftest_find_mod(data, "pack_b");
    const Mod* pack_a = selftest_find_mod(data, "pack_a");
    // All six are counted, the three unusable ones too. pack_b names its directory and filter,
    // while pack_a has an empty textures object and so shows the defaults, "textures" and
    // "linear".
    selftest_check(data.size() == 6 && pack_b != nullptr && pack_b->error.empty() && pack_b->kind == "data" &&
                       path_dir(pack_b->dir) == usermods && pack_b->textures_ok && pack_b->textures_dir == "png" &&
                       pack_b->textures_filter == "nearest" && pack_a != nullptr &&
                       pack_a->textures_dir == "textures" && pack_a->textures_filter == "linear",
                   "the user's data mods read, with their textures' directory and filter");
    selftest_check(error_contains(data, "code", "comes with the game"), "a built-in mod in the user's mods/: unusable");
    selftest_check(error_contains(data, "filter", "filter") && error_contains(data, "opts", "no options"),
                   "a data mod with a bad filter or with options: unusable");

    JsonValue order = json_from_text(R"({"mod_order": ["gone", "pack_c"]})", nullptr);
    // Given neither by id nor in the stored order, so the result cannot come from simply passing
    // this list through. Of mod_order, gone is skipped as not installed and pack_c comes first;
    // pack_a and pack_b follow by id.
    const std::vector<std::string> installed = {"pack_b", "pack_a", "pack_c"};
    using Ids = std::vector<std::string>;
    selftest_check(mod_order_get(order, installed) == Ids{"pack_c", "pack_a", "pack_b"},
                   "the data mods' order: mod_order's first, then by id");
    // pack_b is third in the order just checked, so one step earlier swaps it with pack_a. Until
    // now neither was in mod_order; the move has to write both, or their new order would be lost
    // to the sort by id.
    mod_order_move(order, installed, "pack_b", -1);
    const JsonValue* stored = json_find_const(order, "mod_order");
    selftest_check(mod_order_get(order, installed) == Ids{"pack_c", "pack_b", "pack_a"} && stored != nullptr &&
                       equals_text(*stored, R"(["pack_c", "pack_b", "pack_a", "gone"])"),
                   "a move writes the whole order, an id not installed kept at its end");
    // Both moves go past an end of the list and must leave the order as it is.
    mod_order_move(order, installed, "pack_c", -1);
    mod_order_move(order, installed, "pack_a", +1);
    selftest_check(mod_order_get(order, installed) == Ids{"pack_c", "pack_b", "pack_a"},
                   "the first cannot go earlier, the last not later");

    // The folder does not exist. The result is still a Mod, with the reason in its error, so a
    // caller has to look at error before using the rest.
    selftest_check(!mod_read(path_join(folder, "nowhere")).error.empty(), "a missing manifest");
    value_steps(ff, every_type);

    const Mod* presets = selftest_find_mod(builtin, "presets");
    const ModOption* rate = presets != nullptr ? presets->find_option("rate") : nullptr;
    const bool presets_usable = presets != nullptr && presets->error.empty();
    selftest_check(presets_usable && presets->presets.size() == 2 && rate != nullptr && rate->has_slider_max &&
                       rate->slider_max == 5 && rate->input_toggle == "typed",
                   [&] {
                       return "slider_max, input_toggle and presets read: " +
                              (presets != nullptr ? presets->error : std::string("missing"));
                   });
    // Repeats the conditions of the check above, because preset_steps indexes both presets without
    // testing for them.
    if (presets_usable && presets->presets.size() == 2) preset_steps(*presets);

    manifest_rules(folder);
}

}  // namespace kestrune
