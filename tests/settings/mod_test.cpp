// mod.json: one fixture folder per rule with its exact message, and the option check.
#include "settings/mod.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/paths.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// A mod folder named `name` under a fresh directory, holding mod.json with `text`.
std::string mod_folder(const std::string& name, const std::string& text) {
    // Each call gets its own parent directory, so many tests can use the folder name m without
    // finding an earlier mod.json there.
    std::string dir = path_join(make_scratch_dir(), name);
    EXPECT_TRUE(create_directories(dir, nullptr));
    // The folder has to exist before the file is written into it. If either step fails the test
    // carries on, and mod_read then reports on whatever is there.
    EXPECT_TRUE(write_file_atomic(path_join(dir, "mod.json"), text, nullptr));
    return dir;
}

// A built-in mod "m" with the given extra top-level members.
std::string builtin(const std::string& extra) {
    // The conditional needs its parentheses because + binds tighter than ?:. A comma is added only
    // when there is something to follow it, since the parser rejects a trailing comma.
    return R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin")" + (extra.empty() ? "" : ", " + extra) + "}";
}

// The argument is what goes between the list's brackets: one object, several joined by commas, or
// something wrong such as a bare 3.
std::string with_options(const std::string& options) { return builtin("\"options\": [" + options + "]"); }

// Unlike a built-in mod, this one is not valid with nothing added: a data mod needs a textures
// object and may have neither options nor presets.
std::string data_mod(const std::string& extra) {
    return R"({"schema": 1, "id": "m", "name": "M", "kind": "data")" + (extra.empty() ? "" : ", " + extra) + "}";
}

// The range 1 to 10 lets a preset value of 11 fail. Being an int, this option also serves as an
// input_toggle that is refused for not being a bool.
const char* const SPEED = R"({"id": "speed", "name": "Speed", "type": "int", "min": 1, "max": 10, "default": 1})";
// The bool option that input_toggle in other fixtures names; those fixtures are valid only in a
// list that contains this one too.
const char* const TURBO = R"({"id": "turbo", "name": "Turbo", "type": "bool", "default": false})";
// Values up to slider_max 5 are free, and those above it up to max 10 need turbo set to true. A
// preset with rate 8 is therefore refused alone and accepted together with turbo: true.
const char* const SLIDER =
    R"({"id": "rate", "name": "Rate", "type": "float", "min": 0, "max": 10, "slider_max": 5, "input_toggle": "turbo", "default": 1})";
// A valid binding option, needed to show that a preset may not set a binding even when the value
// itself is a known key.
const char* const KEYS = R"({"id": "keys", "name": "Keys", "type": "binding", "default": "F2"})";

// The first broken rule decides the message, so rows that break several also fix the order of
// checks. With min 5, max 1 and default 1, the complaint is about min and max, not about the
// default being out of range. A bad option is likewise reported before an unknown kind.
TEST(ModRead, Messages) {
    // The std::string is needed because two char pointers cannot be added.
    const std::string options2 = std::string(SPEED) + ", " + TURBO;
    struct Case {
        const char* what;
        // The whole content of mod.json. In the row that is not JSON, the brace is the twelfth
        // character, which gives column 12 since columns count from 1.
        std::string text;
        // The exact message, or empty for a usable mod. A wrong schema is quoted as dumped, which
        // is why a line feed follows 2 and "1"; of the nine digits of 123456789 the first eight
        // are shown. The message for an unknown kind has no mod.json: prefix.
        std::string error;
    } cases[] = {
        {"usable built-in mod", builtin(""), ""},
        {"an array", "[]", "mod.json: not a JSON object"},
        {"not JSON", "{\"schema\": }", "mod.json: line 1 column 12: unexpected character '}'"},
        {"schema missing", R"({"id": "m"})", "mod.json: schema missing (this launcher reads schema 1)"},
        {"schema 2", R"({"schema": 2})", "mod.json: schema 2\n (this launcher reads schema 1)"},
        {"schema as a string", R"({"schema": "1"})", "mod.json: schema \"1\"\n (this launcher reads schema 1)"},
        {"schema long", R"({"schema": 123456789})", "mod.json: schema 12345678 (this launcher reads schema 1)"},
        {"schema 1.0", R"({"schema": 1.0, "id": "m", "name": "M", "kind": "builtin"})", ""},
        {"name missing", R"({"schema": 1, "id": "m", "kind": "builtin"})", "mod.json: name: missing"},
        {"name a number", R"({"schema": 1, "id": "m", "name": 5, "kind": "builtin"})", "mod.json: name: expected a string"},
        {"version null", builtin("\"version\": null"), "mod.json: version: expected a string"},
        {"id of another folder", R"({"schema": 1, "id": "pack_b", "name": "B", "kind": "builtin"})",
         "mod.json: id \"pack_b\" is not its directory's name (m)"},
        {"applies empty is live", builtin("\"applies\": \"\""), ""},
        {"applies unknown", builtin("\"applies\": \"never\""), "mod.json: applies: live or restart"},
        {"requires_port fraction", builtin("\"requires_port\": 1.5"), "mod.json: requires_port: expected a whole number"},
        {"requires_port negative", builtin("\"requires_port\": -1"), "mod.json: requires_port: expected a whole number"},
        {"requires_port string", builtin("\"requires_port\": \"1\""), "mod.json: requires_port: expected a whole number"},
        {"options not a list", builtin("\"options\": {}"), "mod.json: options: expected a list"},
        {"option not an object", with_options("3"), "mod.json: options: an entry is not an object"},
        {"option without id", with_options(R"({"name": "N", "type": "bool"})"), "mod.json: options[?].id: missing"},
        {"option type unknown", with_options(R"({"id": "o", "name": "N", "type": "list"})"),
         "mod.json: options[o].type: \"list\" is not bool, int, float, enum or binding"},
        {"option applies", with_options(R"({"id": "o", "name": "N", "type": "bool", "applies": "x", "default": true})"),
         "mod.json: options[o].applies: live or restart"},
        {"min not a number", with_options(R"({"id": "o", "name": "N", "type": "int", "min": "1", "default": 1})"),
         "mod.json: options[o].min: expected a number"},
        {"min and max on a bool are ignored",
         with_options(R"({"id": "o", "name": "N", "type": "bool", "min": "x", "max": [], "default": true})"), ""},
        {"min above max", with_options(R"({"id": "o", "name": "N", "type": "int", "min": 5, "max": 1, "default": 1})"),
         "mod.json: options[o].min is above max"},
        {"slider_max without toggle",
         with_options(R"({"id": "o", "name": "N", "type": "int", "min": 0, "max": 9, "slider_max": 5, "default": 1})"),
         "mod.json: options[o].slider_max and input_toggle go together"},
        {"toggle without slider_max",
         with_options(std::string(TURBO) + R"(, {"id": "o", "name": "N", "type": "int", "input_toggle": "turbo", "default": 1})"),
         "mod.json: options[o].slider_max and input_toggle go together"},
        {"slider_max equal to min",
         with_options(std::string(TURBO) +
                      R"(, {"id": "o", "name": "N", "type": "int", "min": 5, "max": 9, "slider_max": 5, "input_toggle": "turbo", "default": 5})"),
         "mod.json: options[o].slider_max: needs min and max, above min and at most max"},
        {"slider_max equal to max", with_options(std::string(TURBO) + ", " + SLIDER), ""},
        {"enum without values", with_options(R"({"id": "mode", "name": "N", "type": "enum", "default": "a"})"),
         "mod.json: options[mode].values: an enum needs a list of {id, label}"},
        {"enum value not an object", with_options(R"({"id": "mode", "name": "N", "type": "enum", "values": [1], "default": "a"})"),
         "mod.json: options[mode].values: an entry is not an object"},
        {"enum value without id",
         with_options(R"({"id": "mode", "name": "N", "type": "enum", "values": [{"label": "A"}], "default": "a"})"),
         "mod.json: options[mode].values.id: missing"},
        {"default missing", with_options(R"({"id": "o", "name": "N", "type": "bool"})"), "mod.json: options[o].default: missing"},
        {"int default 2.5", with_options(R"({"id": "o", "name": "N", "type": "int", "default": 2.5})"),
         "mod.json: options[o].default: expected a whole number"},
        {"int default out of range", with_options(R"({"id": "o", "name": "N", "type": "int", "min": 1, "max": 10, "default": 0})"),
         "mod.json: options[o].default: out of range"},
        {"binding default bad", with_options(R"({"id": "o", "name": "N", "type": "binding", "default": "pad:nope"})"),
         "mod.json: options[o].default: unknown input \"pad:nope\""},
        {"option called enabled", with_options(R"({"id": "enabled", "name": "N", "type": "bool", "default": true})"),
         "mod.json: option id \"enabled\" is used twice (or is \"enabled\")"},
        {"option id twice", with_options(std::string(SPEED) + ", " + SPEED),
         "mod.json: option id \"speed\" is used twice (or is \"enabled\")"},
        {"toggle names an int option",
         with_options(std::string(SPEED) +
                      R"(, {"id": "o", "name": "N", "type": "int", "min": 0, "max": 9, "slider_max": 5, "input_toggle": "speed", "default": 1})"),
         "mod.json: options[o].input_toggle: \"speed\" is not a bool option"},
        {"toggle names nothing",
         with_options(R"({"id": "o", "name": "N", "type": "int", "min": 0, "max": 9, "slider_max": 5, "input_toggle": "t", "default": 1})"),
         "mod.json: options[o].input_toggle: \"t\" is not a bool option"},
        {"presets not a list", builtin("\"presets\": 1"), "mod.json: presets: expected a list"},
        {"preset not an object", builtin("\"presets\": [1]"), "mod.json: presets: an entry is not an object"},
        {"preset without name", builtin(R"("presets": [{"id": "p"}])"), "mod.json: presets[].name: missing"},
        {"preset with empty values", builtin(R"("options": [)" + options2 + R"(], "presets": [{"id": "p", "name": "P", "values": {}}])"),
         "mod.json: presets[p].values: expected an object of option values"},
        {"preset id twice",
         builtin(R"("options": [)" + options2 +
                 R"(], "presets": [{"id": "p", "name": "P", "values": {"speed": 2}}, {"id": "p", "name": "Q", "values": {"speed": 3}}])"),
         "mod.json: presets[p].id: used twice"},
        {"preset of a binding",
         builtin(R"("options": [)" + std::string(KEYS) + R"(], "presets": [{"id": "p", "name": "P", "values": {"keys": "F3"}}])"),
         "mod.json: presets[p].values.keys: not an option (bindings cannot be preset)"},
        {"preset of no option",
         builtin(R"("options": [)" + options2 + R"(], "presets": [{"id": "p", "name": "P", "values": {"nope": 1}}])"),
         "mod.json: presets[p].values.nope: not an option (bindings cannot be preset)"},
        {"preset value out of range",
         builtin(R"("options": [)" + options2 + R"(], "presets": [{"id": "p", "name": "P", "values": {"speed": 11}}])"),
         "mod.json: presets[p].values.speed: out of range"},
        {"preset above slider_max without its toggle",
         builtin(R"("options": [)" + std::string(TURBO) + ", " + SLIDER +
                 R"(], "presets": [{"id": "p", "name": "P", "values": {"rate": 8}}])"),
         "mod.json: presets[p].values.rate: above slider_max without turbo: true"},
        {"preset above slider_max with its toggle",
         builtin(R"("options": [)" + std::string(TURBO) + ", " + SLIDER +
                 R"(], "presets": [{"id": "p", "name": "P", "values": {"rate": 8, "turbo": true}}])"),
         ""},
        {"unknown kind after options", R"({"schema": 1, "id": "m", "name": "M", "kind": "texture"})",
         "kind \"texture\": not a kind this launcher knows (builtin, data)"},
        {"options checked before the kind",
         R"({"schema": 1, "id": "m", "name": "M", "kind": "texture", "options": [3]})",
         "mod.json: options: an entry is not an object"},
        {"data mod with empty textures", data_mod("\"textures\": {}"), ""},
        {"data mod without textures", data_mod(""),
         "mod.json: textures: expected an object (a data mod is a texture pack so far)"},
        {"data mod with a cubic filter", data_mod(R"("textures": {"filter": "cubic"})"),
         "mod.json: textures.filter: \"linear\" or \"nearest\""},
        {"data mod with a numeric folder", data_mod(R"("textures": {"dir": 1})"), "mod.json: textures.dir: expected a string"},
        {"data mod with an option", data_mod(R"("textures": {}, "options": [)" + std::string(TURBO) + "]"),
         "mod.json: a data mod has no options or presets"},
        {"texture folder absolute", data_mod(R"("textures": {"dir": "/etc"})"),
         "mod.json: textures.dir: a folder inside the mod (not absolute, without \"..\" or a backslash)"},
        {"texture folder climbing out", data_mod(R"("textures": {"dir": "img/../../x"})"),
         "mod.json: textures.dir: a folder inside the mod (not absolute, without \"..\" or a backslash)"},
        {"texture folder with a backslash", data_mod(R"("textures": {"dir": "img\\hd"})"),
         "mod.json: textures.dir: a folder inside the mod (not absolute, without \"..\" or a backslash)"},
        {"texture folder nested", data_mod(R"("textures": {"dir": "img/hd", "filter": "nearest"})"), ""},
    };
    for (const Case& c : cases) {
        // The folder must be called m because a mod's id has to equal its directory's name; the
        // row with the id pack_b fails for that reason alone.
        Mod mod = mod_read(mod_folder("m", c.text));
        EXPECT_EQ(mod.error, c.error) << c.what;
        // The id is the folder's name whatever the file says, so it is m even for text that cannot
        // be parsed or that claims another id.
        EXPECT_EQ(mod.id, "m") << c.what;
    }
}

TEST(ModRead, Records) {
    // Only the parent directory exists here; the mod folder itself is not created, so there is no
    // mod.json to read.
    Mod missing = mod_read(path_join(make_scratch_dir(), "gone"));
    // Just the start of the message is fixed; passing the message along shows the rest if the
    // check fails.
    EXPECT_EQ(missing.error.rfind("cannot read ", 0), 0u) << missing.error;
    // With no file to take a name from, the folder's name stands in, so an unreadable mod can
    // still be listed under something.
    EXPECT_EQ(missing.name, "gone");

    // This mod is refused because its id does not match the folder, yet the name from the file is
    // kept and can be shown next to the error.
    Mod other = mod_read(mod_folder("pack_a", R"({"schema": 1, "id": "pack_b", "name": "Shown", "kind": "data"})"));
    EXPECT_EQ(other.name, "Shown");

    // One text fills nearly all fields of a built-in mod. Its options are turbo, rate and mode,
    // and rate comes with turbo because it names it as its toggle.
    std::string text = builtin(R"("version": "1.2", "applies": "restart", "requires_port": 3,
        "options": [)" + std::string(TURBO) + ", " + SLIDER + R"(,
          {"id": "mode", "name": "Mode", "group": "G", "type": "enum", "applies": "restart",
           "values": [{"id": "a"}, {"id": "b", "label": ""}, {"id": "c", "label": "See"}], "default": "b"}],
        "presets": [{"id": "fast", "name": "Fast", "values": {"mode": "c", "turbo": true}}])");
    Mod mod = mod_read(mod_folder("m", text));
    // Stops the test on an error, because the checks below index into lists that a refused mod may
    // not have filled.
    ASSERT_EQ(mod.error, "");
    EXPECT_EQ(mod.version, "1.2");
    // The mod has applies set to restart. Leaving it out is allowed, and an empty string passes as
    // live.
    EXPECT_TRUE(mod.restart);
    EXPECT_EQ(mod.requires_port, 3);
    // False here because the mod is a built-in one without textures; the data mod at the end gives
    // true.
    EXPECT_FALSE(mod.textures_ok);
    ASSERT_EQ(mod.options.size(), 3u);
    const ModOption* mode = mod.find_option("mode");
    // A name that is not found gives a null pointer, so the test must stop here before it reads
    // through mode.
    ASSERT_NE(mode, nullptr);
    // The option carries its own applies setting, separate from the mod's.
    EXPECT_TRUE(mode->restart);
    EXPECT_EQ(mode->group, "G");
    // The value a has no label and b has an empty one; both show their id instead, while c keeps
    // the label See.
    EXPECT_EQ(mode->values[0].label, "a");
    EXPECT_EQ(mode->values[1].label, "b");
    EXPECT_EQ(mode->values[2].label, "See");
    const ModOption* rate = mod.find_option("rate");
    EXPECT_TRUE(rate->has_slider_max && rate->has_min && rate->has_max);
    EXPECT_EQ(rate->slider_max, 5);
    // Options are found by id and with case respected: Mode is this option's display name, not its
    // id.
    EXPECT_EQ(mod.find_option("Mode"), nullptr);
    ASSERT_EQ(mod.presets.size(), 1u);
    // Preset values keep the order of the file, where mode comes first and turbo second.
    EXPECT_EQ(mod.presets[0].values[1].option_id, "turbo");

    Mod pack = mod_read(mod_folder("m", data_mod(R"("textures": {"dir": "hd", "filter": "nearest"})")));
    // Set once the textures object has passed its checks; the folder and filter are then stored as
    // written.
    EXPECT_TRUE(pack.textures_ok);
    EXPECT_EQ(pack.textures_dir, "hd");
    EXPECT_EQ(pack.textures_filter, "nearest");
}

// Calls mod_option_check directly with options built by hand, so no mod.json is read and the
// messages come without the options[...] prefix that mod_read puts in front.
TEST(ModRead, OptionCheck) {
    ModOption int_opt;
    int_opt.type = MOD_OPTION_INT;
    // The limits count only when these flags are set; min and max alone would not say whether a
    // bound was given.
    int_opt.has_min = int_opt.has_max = true;
    int_opt.min = 0;
    int_opt.max = 9;
    // Copies the range 0 to 9, so the int and float rows differ in the type and not in the limits.
    ModOption float_opt = int_opt;
    float_opt.type = MOD_OPTION_FLOAT;
    float_opt.has_slider_max = true;
    // Not a limit for this check: 8 is above 5 but within max 9 and passes. The rule that ties
    // such a value to the toggle needs the other values as well and is applied when presets are
    // read.
    float_opt.slider_max = 5;
    ModOption enum_opt;
    enum_opt.type = MOD_OPTION_ENUM;
    // Pairs of id and label. The value under test is matched against these entries, so 8x passes
    // and 9x does not.
    enum_opt.values = {{"4x", "4x"}, {"8x", "8x"}};
    // With no entries nothing can match, not even an empty string.
    ModOption empty_enum;
    empty_enum.type = MOD_OPTION_ENUM;
    // A new ModOption is a bool option by default, which is why no type is set here.
    ModOption bool_opt;
    ModOption binding_opt;
    binding_opt.type = MOD_OPTION_BINDING;
    // A list with two alternatives: the chord of guide and south pressed together, or the single
    // key F9. The inner brackets are what make the first two one chord.
    JsonValue chord_binding = json_from_text(R"([["pad:guide", "pad:south"], "F9"])", nullptr);
    struct Case {
        const char* what;
        // A reference, so the options above must be declared before the table and live as long as
        // it does.
        const ModOption& option;
        // For an int option wholeness is checked before the range: 2.5 lies within 0 to 9 but is
        // reported as not whole, while 1e300 counts as whole and fails as out of range.
        JsonValue value;
        std::string message;  // "" when it passes
    } cases[] = {
        {"bool", bool_opt, json_bool(false), ""},
        {"bool given a number", bool_opt, json_number(1), "expected true or false"},
        {"int", int_opt, json_number(9), ""},
        {"int above max", int_opt, json_number(10), "out of range"},
        {"int fraction", int_opt, json_number(2.5), "expected a whole number"},
        {"int as text", int_opt, json_string("3"), "expected a whole number"},
        {"huge numbers count as whole", int_opt, json_number(1e300), "out of range"},
        {"float fraction", float_opt, json_number(2.5), ""},
        {"float above the slider but within max", float_opt, json_number(8), ""},
        {"float as text", float_opt, json_string("x"), "expected a number"},
        {"enum", enum_opt, json_string("8x"), ""},
        {"enum unknown", enum_opt, json_string("9x"), "not one of the option's values"},
        {"enum of nothing", empty_enum, json_string(""), "not one of the option's values"},
        {"binding chord", binding_opt, chord_binding, ""},
        {"binding bad", binding_opt, json_number(3), "expected an input, a chord or a list of them"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from one row cannot be taken for the next
        // row's.
        std::string message;
        EXPECT_EQ(mod_option_check(c.option, c.value, message), c.message.empty()) << c.what;
        // The return value and the message must agree: a passing value returns true and leaves the
        // message empty.
        EXPECT_EQ(message, c.message) << c.what;
    }
}

}}  // namespace
}  // namespace kestrune
