// The built-in mods' manifests that the build writes beside the game program: one per mod of
// the game's registry and no other, each read by the pages' reader as usable and describing
// the registry's options (types, limits, defaults, enum values) and presets exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/mods.h"
#include "settings/mods_dir.h"
#include "settings/paths.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Holds two descriptions of the built-in mods against each other: the manifests scanned from the
// mods folder next to the game binary, and the registry reached through port/mods.h. The test
// walks the registry, finds the manifest with the same id, compares the mod's own fields, passes
// each option to expect_option and then compares the presets. The registry keeps defaults and
// preset values as JSON text, so parsed turns them into values before they are compared.
const std::string kBesideTheGame = path_join(path_dir(QLM_GAME_BINARY), "mods");

JsonValue parsed(const char* text) {
    std::string error;
    JsonValue value = json_from_text(text, &error);
    EXPECT_EQ(error, "") << text;
    return value;
}

// A failed ASSERT in here leaves only this function, and the test goes on with the mod's next
// option.
void expect_option(const Mod& mod, const builtin_mod_option& o) {
    SCOPED_TRACE(std::string(mod.id) + "." + o.id);
    const ModOption* option = mod.find_option(o.id);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->name, o.name);
    // The registry may leave a description null, which the manifest's reader must show as an empty
    // string.
    EXPECT_EQ(option->description, o.description ? o.description : "");
    // The two option types are separate enums compared by number, so their values have to stay in
    // step.
    EXPECT_EQ(static_cast<int32_t>(option->type), o.type);
    EXPECT_EQ(option->restart, std::string(o.applies) == "restart");
    EXPECT_TRUE(json_equal(option->default_value, parsed(o.default_text))) << json_dump(option->default_value);
    const bool number = o.type == ::MOD_OPTION_INT || o.type == ::MOD_OPTION_FLOAT;
    EXPECT_EQ(option->has_min, number);
    EXPECT_EQ(option->has_max, number);
    if (number) {
        EXPECT_EQ(option->min, o.min);
        EXPECT_EQ(option->max, o.max);
        EXPECT_EQ(option->step, o.step);
    }
    EXPECT_EQ(option->input_toggle, o.input_toggle ? o.input_toggle : "");
    // A slider maximum belongs only to an option with an input toggle; otherwise the flag is false
    // and the value 0.
    EXPECT_EQ(option->has_slider_max, o.input_toggle != nullptr);
    EXPECT_EQ(option->slider_max, o.input_toggle ? o.slider_max : 0);
    std::vector<std::string> values, labels;
    // The registry's values end at a null pointer, and the labels run parallel to them. An option
    // without labels uses each value as its own label.
    for (int32_t i = 0; o.values && o.values[i]; i++) {
        values.push_back(o.values[i]);
        labels.push_back(o.labels ? o.labels[i] : o.values[i]);
    }
    std::vector<std::string> read_values, read_labels;
    for (const ModEnumValue& value : option->values) {
        read_values.push_back(value.id);
        read_labels.push_back(value.label);
    }
    EXPECT_EQ(read_values, values);
    EXPECT_EQ(read_labels, labels);
}

TEST(BuiltinManifests, BesideTheGameIsTheRegistryWholeAndNothingElse) {
    const std::vector<Mod> mods = mods_scan(kBesideTheGame, false);
    // Both counts are fixed, so adding a built-in mod means changing them here. Equal counts, with
    // every registry mod found below, leave no room for an extra manifest.
    ASSERT_EQ(mods_registry_count(), 14);
    ASSERT_EQ(mods.size(), 14u) << kBesideTheGame;
    for (int32_t i = 0; i < mods_registry_count(); i++) {
        const builtin_mod& m = *mods_registry_at(i);
        SCOPED_TRACE(m.id);
        const Mod* mod = nullptr;
        for (const Mod& scanned : mods)
            if (scanned.id == m.id) mod = &scanned;
        ASSERT_NE(mod, nullptr);
        EXPECT_EQ(mod->error, "");
        EXPECT_EQ(mod->kind, "builtin");
        EXPECT_EQ(mod->name, m.name);
        EXPECT_EQ(mod->description, m.description);
        EXPECT_EQ(mod->version, m.version);
        EXPECT_EQ(mod->requires_port, BUILTIN_MODS_INTERFACE);
        EXPECT_EQ(mod->restart, std::string(mods_applies(&m)) == "restart");
        // The sizes are asserted first because the loop indexes both lists by the same position.
        ASSERT_EQ(mod->options.size(), static_cast<size_t>(m.option_count));
        for (int32_t k = 0; k < m.option_count; k++) {
            EXPECT_EQ(mod->options[k].id, m.options[k].id) << "in the registry's order";
            expect_option(*mod, m.options[k]);
        }
        ASSERT_EQ(mod->presets.size(), static_cast<size_t>(m.preset_count));
        for (int32_t k = 0; k < m.preset_count; k++) {
            const builtin_mod_preset& p = m.presets[k];
            const ModPreset& preset = mod->presets[k];
            EXPECT_EQ(preset.id, p.id);
            EXPECT_EQ(preset.name, p.name);
            EXPECT_EQ(preset.description, p.description ? p.description : "");
            // A preset's values are one JSON object in text form. Its members are compared by
            // position, so the manifest must keep their order too.
            const JsonValue values = parsed(p.values);
            ASSERT_EQ(preset.values.size(), values.members.size()) << p.id;
            for (size_t v = 0; v < values.members.size(); v++) {
                EXPECT_EQ(preset.values[v].option_id, values.members[v].key) << p.id;
                EXPECT_TRUE(json_equal(preset.values[v].value, values.members[v].value)) << p.id;
            }
        }
    }
}

}}  // namespace
}  // namespace kestrune
