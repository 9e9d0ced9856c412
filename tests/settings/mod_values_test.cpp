// The mods' values in the settings document: on and off, stored values with their checks,
// the slider's top, bindings and presets; the document stays minimal.
#include "settings/mod_values.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace { namespace QLM_UNIT {

// A parse error is recorded as a failure but does not stop the test, so the checks after it still
// run on whatever value came back. The text is streamed to show which case text was at fault.
JsonValue parse(const std::string& text) {
    std::string error;
    JsonValue v = json_from_text(text, &error);
    EXPECT_EQ(error, "") << text;
    return v;
}

// The document's text on one line per json_dump, compared against a compact JSON text.
void expect_doc(const JsonValue& doc, const std::string& expected, const char* what) {
    // Both sides pass through json_dump, so the spacing of the expected text has no effect on the
    // result.
    EXPECT_EQ(json_dump(doc), json_dump(parse(expected))) << what;
}

// The id doubles as the display name. Ranges, enum values and the toggle keep ModOption's own
// defaults until the caller sets them.
ModOption option(const char* id, ModOptionType type, JsonValue default_value) {
    ModOption o;
    o.id = id;
    o.name = id;
    o.type = type;
    o.default_value = std::move(default_value);
    return o;
}

// fast_forward: speed (enum, "4x"), mute (bool, true), level (int 0-10, 3), rate (float
// 0-10, slider_max 5 lifted by t), t (bool, false), keys (binding, "F2").
Mod fast_forward() {
    Mod mod;
    mod.id = "fast_forward";
    mod.kind = "builtin";
    ModOption speed = option("speed", MOD_OPTION_ENUM, json_string("4x"));
    speed.values = {{"4x", "4x"}, {"8x", "8x"}};
    ModOption level = option("level", MOD_OPTION_INT, json_number(3));
    // min is not assigned here, so the lower bound is the one a new ModOption starts with.
    level.has_min = level.has_max = true;
    level.max = 10;
    ModOption rate = option("rate", MOD_OPTION_FLOAT, json_number(1));
    // The hard max and the slider's top differ on purpose: 8 is within 0-10 and may be stored, yet
    // lies above 5. SliderTopAndToggle depends on that gap.
    rate.has_min = rate.has_max = rate.has_slider_max = true;
    rate.max = 10;
    rate.slider_max = 5;
    // This is the id of another option of the same mod, added to the list below. Its default is
    // false, so the cap holds when the document says nothing about it.
    rate.input_toggle = "t";
    // The list takes copies of speed, level and rate, so their fields must be complete before this
    // statement; later changes to the locals would not reach the mod.
    mod.options = {speed, option("mute", MOD_OPTION_BOOL, json_bool(true)), level, rate,
                   option("t", MOD_OPTION_BOOL, json_bool(false)),
                   option("keys", MOD_OPTION_BINDING, json_string("F2"))};
    return mod;
}

// The result of find_option is dereferenced unchecked, so the id must be one that fast_forward
// defines.
const ModOption& opt(const Mod& mod, const char* id) { return *mod.find_option(id); }

// Whole documents are compared, so a leftover member fails a case just as a missing one does. The
// rules at work: a value equal to the option's default is not stored, and an entry that says no
// more than "off" is removed, together with a mods object left empty.
TEST(ModValues, EnabledAndStoredValuesKeepTheDocumentMinimal) {
    Mod mod = fast_forward();
    struct Case {
        const char* what;
        const char* before;
        // A plain function pointer, so the lambdas in the table can capture nothing and must take
        // the document and the mod as parameters.
        void (*change)(JsonValue&, const Mod&);
        const char* after;
    } cases[] = {
        {"on and a value", "{}",
         [](JsonValue& d, const Mod& m) {
             mod_enabled_write(d, m.id, true);
             mod_option_store(d, m, opt(m, "speed"), json_string("8x"));
         },
         R"({"mods": {"fast_forward": {"enabled": true, "speed": "8x"}}})"},
        {"the default again removes the value", R"({"mods": {"fast_forward": {"enabled": true, "speed": "8x"}}})",
         [](JsonValue& d, const Mod& m) { mod_option_store(d, m, opt(m, "speed"), json_string("4x")); },
         R"({"mods": {"fast_forward": {"enabled": true}}})"},
        {"off keeps the options", R"({"mods": {"fast_forward": {"enabled": true, "mute": false}}})",
         [](JsonValue& d, const Mod& m) { mod_enabled_write(d, m.id, false); },
         R"({"mods": {"fast_forward": {"mute": false, "enabled": false}}})"},
        {"clearing the last option of an off mod removes all", R"({"a": 1, "mods": {"fast_forward": {"mute": false, "enabled": false}}})",
         [](JsonValue& d, const Mod& m) { mod_option_clear(d, m.id, opt(m, "mute")); }, R"({"a": 1})"},
        {"clearing keeps a bare on", R"({"mods": {"fast_forward": {"mute": false, "enabled": true}}})",
         [](JsonValue& d, const Mod& m) { mod_option_clear(d, m.id, opt(m, "mute")); },
         R"({"mods": {"fast_forward": {"enabled": true}}})"},
        {"off without an entry adds nothing", R"({"x": 1})",
         [](JsonValue& d, const Mod& m) { mod_enabled_write(d, m.id, false); }, R"({"x": 1})"},
        {"unknown members survive",
         R"({"mods": {"fast_forward": {"enabled": true, "speed": "9x", "future": 1}, "other": {"enabled": true}}})",
         [](JsonValue& d, const Mod& m) { mod_option_store(d, m, opt(m, "speed"), json_string("8x")); },
         R"({"mods": {"fast_forward": {"enabled": true, "speed": "8x", "future": 1}, "other": {"enabled": true}}})"},
        {"mods of the wrong type is replaced", R"({"mods": 5})",
         [](JsonValue& d, const Mod& m) { mod_enabled_write(d, m.id, true); },
         R"({"mods": {"fast_forward": {"enabled": true}}})"},
        {"an entry of the wrong type is replaced", R"({"mods": {"fast_forward": [1], "b": {"enabled": true}}})",
         [](JsonValue& d, const Mod& m) { mod_option_store(d, m, opt(m, "level"), json_number(7)); },
         R"({"mods": {"fast_forward": {"level": 7}, "b": {"enabled": true}}})"},
        {"on replaces enabled in place", R"({"mods": {"fast_forward": {"enabled": "yes", "level": 7}}})",
         [](JsonValue& d, const Mod& m) { mod_enabled_write(d, m.id, true); },
         R"({"mods": {"fast_forward": {"enabled": true, "level": 7}}})"},
        {"clearing without an entry does nothing", R"({"mods": 3})",
         [](JsonValue& d, const Mod& m) { mod_option_clear(d, m.id, opt(m, "level")); }, R"({"mods": 3})"},
    };
    // For example, clearing mute from {"mute": false, "enabled": false} leaves just enabled false,
    // which means the same as no entry. The entry goes, then the empty mods, and {"a": 1} remains.
    // With enabled true the entry has to stay, because on is not the default state.
    for (const Case& c : cases) {
        JsonValue doc = parse(c.before);
        c.change(doc, mod);
        expect_doc(doc, c.after, c.what);
    }
}

// Two readers run on the same document: mod_option_value yields a usable value even for bad input,
// while mod_option_stored_value tells whether the stored one passed its checks and why not.
TEST(ModValues, ReadingWithChecks) {
    Mod mod = fast_forward();
    struct Case {
        const char* what;
        const char* doc;
        const char* option;
        // Compact JSON text, so an enum value carries its own quotes.
        const char* value;    // mod_option_value
        const char* warning;  // mod_option_stored_value's warning; "" for none
    } cases[] = {
        {"no mods", "{}", "speed", "\"4x\"", ""},
        {"mods not an object", R"({"mods": 5})", "speed", "\"4x\"", ""},
        {"a valid value", R"({"mods": {"fast_forward": {"speed": "8x"}}})", "speed", "\"8x\"", ""},
        {"an unknown enum value", R"({"mods": {"fast_forward": {"speed": "9x"}}})", "speed", "\"4x\"",
         "mods.fast_forward.speed: not one of the option's values; the default is shown"},
        {"a fraction for an int", R"({"mods": {"fast_forward": {"level": 2.5}}})", "level", "3",
         "mods.fast_forward.level: expected a whole number; the default is shown"},
        {"above max", R"({"mods": {"fast_forward": {"level": 11}}})", "level", "3",
         "mods.fast_forward.level: out of range; the default is shown"},
    };
    for (const Case& c : cases) {
        JsonValue doc = parse(c.doc);
        const ModOption& o = opt(mod, c.option);
        // json_dump ends its text with a newline, hence the one added to the expected value.
        EXPECT_EQ(json_dump(mod_option_value(doc, mod, o)), std::string(c.value) + "\n") << c.what;
        std::string warning;
        const JsonValue* stored = mod_option_stored_value(doc, mod, o, &warning);
        EXPECT_EQ(warning, c.warning) << c.what;
        // A null pointer has two causes: the value was rejected, which gives a warning, or nothing
        // is stored. "9x" is stored but warned about, so null; "{}" has no warning and no value,
        // so null; "8x" is neither, so the pointer must be set.
        EXPECT_EQ(stored == nullptr, std::string(c.warning) != "" || !mod_option_has_value(doc, mod.id, o)) << c.what;
    }
    JsonValue bad = parse(R"({"mods": {"fast_forward": {"speed": "9x"}}})");
    // Presence alone counts here: "9x" is not a valid speed, but the option still has a stored
    // value.
    EXPECT_TRUE(mod_option_has_value(bad, mod.id, opt(mod, "speed")));
    EXPECT_FALSE(mod_option_has_value(bad, mod.id, opt(mod, "level")));
    // Both pointers are dereferenced unchecked, which works because the document above has this
    // entry and its speed member.
    EXPECT_EQ(json_find_const(*mod_entry_find(bad, mod.id), "speed")->string, "9x") << "a bad value stays stored";
    // The number 1 does not count as on; enabled has to be the JSON value true.
    EXPECT_FALSE(mod_enabled_read(parse(R"({"mods": {"fast_forward": {"enabled": 1}}})"), mod.id));
    EXPECT_TRUE(mod_enabled_read(parse(R"({"mods": {"fast_forward": {"enabled": true}}})"), mod.id));
}

// The effective rate is the stored one, limited to slider_max unless the toggle is on. The limit
// applies on reading and leaves the document as it is.
TEST(ModValues, SliderTopAndToggle) {
    Mod mod = fast_forward();
    struct Case {
        const char* what;
        const char* doc;
        double effective;
        bool toggle;
    } cases[] = {
        {"8 capped while the toggle is off", R"({"mods": {"fast_forward": {"rate": 8}}})", 5, false},
        {"8 in effect with the toggle on", R"({"mods": {"fast_forward": {"rate": 8, "t": true}}})", 8, true},
        {"a toggle stored as a number reads as its default", R"({"mods": {"fast_forward": {"rate": 8, "t": 1}}})", 5, false},
        {"below the top", R"({"mods": {"fast_forward": {"rate": 4.5}}})", 4.5, false},
    };
    // With slider_max 5, a stored 8 gives 5 while t is absent and 8 once t is true. A t of 1 is no
    // bool, so its default false applies and the result is 5 again. 4.5 is below the top and
    // passes unchanged.
    for (const Case& c : cases) {
        JsonValue doc = parse(c.doc);
        JsonValue v = mod_option_effective(doc, mod, opt(mod, "rate"));
        // Exact comparison of doubles is fine here, because 5, 8 and 4.5 have exact binary forms.
        EXPECT_EQ(v.number, c.effective) << c.what;
        EXPECT_EQ(mod_option_toggle_state(doc, mod, opt(mod, "rate")), c.toggle) << c.what;
        // mod_option_value ignores the slider's top, so it returns 8 even where the effective
        // value is 5. Each row must store a rate, since the lookup is dereferenced.
        EXPECT_EQ(mod_option_value(doc, mod, opt(mod, "rate")).number, json_find_const(*mod_entry_find(doc, mod.id), "rate")->number)
            << c.what << ": the stored value stays";
    }
    // level names no input_toggle, so there is no state to read and the answer is false.
    EXPECT_FALSE(mod_option_toggle_state(parse("{}"), mod, opt(mod, "level"))) << "no toggle";
}

TEST(ModValues, Bindings) {
    Mod mod = fast_forward();
    const ModOption& keys = opt(mod, "keys");
    // A single string becomes one inner list with one name, here from the option's default.
    EXPECT_EQ(mod_option_binding(parse("{}"), mod, keys), (Binding{{"F2"}}));
    // An array may mix inner arrays and bare strings: the pair stays together and "F9" becomes a
    // list of its own. The parentheses around Binding keep the macro from splitting its arguments
    // at the commas inside the braces.
    EXPECT_EQ(mod_option_binding(parse(R"({"mods": {"fast_forward": {"keys": [["pad:guide", "pad:south"], "F9"]}}})"), mod, keys),
              (Binding{{"pad:guide", "pad:south"}, {"F9"}}));
    // A name that is not a known key makes the stored binding unusable, and the default F2 is read
    // instead.
    EXPECT_EQ(mod_option_binding(parse(R"({"mods": {"fast_forward": {"keys": "NotAKey"}}})"), mod, keys), (Binding{{"F2"}}));
}

TEST(ModValues, Presets) {
    Mod mod = fast_forward();
    // speed is set to its default here, while mute and level are not, so applying this preset has
    // to remove one stored value and add two.
    ModPreset loud{"loud", "Loud", "", {{"mute", json_bool(false)}, {"speed", json_string("4x")}, {"level", json_number(5)}}};
    ModPreset lifted{"lifted", "Lifted", "", {{"rate", json_number(8)}, {"t", json_bool(true)}}};
    ModPreset empty{"none", "None", "", {}};
    // The mod has no option with this id.
    ModPreset stranger{"s", "S", "", {{"gone", json_number(1)}}};

    JsonValue doc = parse(R"({"mods": {"fast_forward": {"enabled": true, "speed": "8x"}}})");
    EXPECT_FALSE(mod_preset_matches(doc, mod, loud));
    // A preset without values has nothing that could differ, so it matches any document.
    EXPECT_TRUE(mod_preset_matches(doc, mod, empty));
    // A value for an option the mod lacks can never be met, so the preset does not match.
    EXPECT_FALSE(mod_preset_matches(doc, mod, stranger));
    // speed goes from "8x" to its default "4x" and its member disappears; mute false and level 5
    // differ from their defaults and are written. enabled is not part of the preset and keeps its
    // value.
    mod_preset_apply(doc, mod, loud);
    expect_doc(doc, R"({"mods": {"fast_forward": {"enabled": true, "mute": false, "level": 5}}})", "apply stores non-defaults");
    EXPECT_TRUE(mod_preset_matches(doc, mod, loud));

    // Applied on top of loud, without a reset: mute and level are not named by this preset and
    // stay, as the last document shows.
    mod_preset_apply(doc, mod, lifted);
    // Without t the stored 8 would take effect as 5; with t true it is 8, the preset's number.
    EXPECT_TRUE(mod_preset_matches(doc, mod, lifted)) << "the toggle lifts the cap";
    mod_preset_apply(doc, mod, stranger);
    expect_doc(doc, R"({"mods": {"fast_forward": {"enabled": true, "mute": false, "level": 5, "rate": 8, "t": true}}})",
               "unknown options are skipped");
}

}}  // namespace
}  // namespace kestrune
