// The game's built-in mods, in registry order, and their callbacks.
#include "port/mods.h"

#include <cstdlib>
#include <cstring>

#include "port/game/game_links.h"
#include "port/game/patches.h"
#include "port/text_pack.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/tick.h"
#include "runtime/input/bindings.h"
#include "runtime/video/video_options.h"
#include "runtime/video/window.h"

namespace {

// Turns mod settings into switches that the game patches read. Each mod is a record of options
// plus start, tick, describe and stop callbacks, some left null, and the table at the end lists
// the records. Start callbacks copy option values from the record's slots into the shared patches
// struct, tick callbacks follow keys, the loaded overlay or live settings, and stop callbacks put
// switches back to 0. Slots are found by position, so an option list and the index numbers used to
// read it have to change together.
enum : int32_t { WIDESCREEN_COLUMNS_MAX = 64 };

// The latched half of the skip state, flipped by the toggle key. It sits outside patches, so
// patches_clear does not touch it and skip_dialogues_stop has to reset it.
int32_t skip_toggle;

// With no overlay in tier 1 the result is still a non-null string, because the callers hand it
// straight to strcmp.
const char* tier1_name() {
    const overlay_desc* d = overlay_current(1);
    return d ? d->name : "";
}

// An enum option comes back as its position in the value list, for instance 2 for german. The cast
// drops any fraction, so the boost factors read their slots directly instead. The index is not
// checked against the option count.
int32_t value_of(const builtin_mod* m, int32_t option) { return (int32_t)m->slots[option].value; }

// Defaults are JSON text, so a bool is a bare true or false while bindings and enums carry their
// own inner quotes. The zeros and null pointers keep the places of the numeric limits, the
// unlocking option and the value list that other kinds fill in.
#define OPTION_BOOL(id, def, name, description) \
    {id, MOD_OPTION_BOOL, def, 0, 0, 0, 0, nullptr, nullptr, "live", name, description, nullptr}
#define OPTION_BINDING(id, def, name, description) \
    {id, MOD_OPTION_BINDING, def, 0, 0, 0, 0, nullptr, nullptr, "live", name, description, nullptr}
// The value list must end in nullptr, and the labels need one entry per value in the same order,
// because the two arrays are matched by position.
#define OPTION_ENUM(id, def, values, applies, name, description, labels) \
    {id, MOD_OPTION_ENUM, def, 0, 0, 0, 0, nullptr, values, applies, name, description, labels}
// A factor starts at 2 and runs from 1 to 10 in steps of 0.1, with 5 as the limit until the option
// called manual is on. A list that uses this macro therefore needs a bool with the id manual.
#define OPTION_BOOST(id, name, description) \
    {id, MOD_OPTION_FLOAT, "2", 1, 10, 0.1, 5, "manual", nullptr, "live", name, description, nullptr}

// skip_dialogues
enum : int32_t { SD_TOGGLE, SD_HOLD, SD_WAITS };
// Kept in the order of SD_TOGGLE, SD_HOLD and SD_WAITS. An option inserted in the middle shifts
// the slots the tick reads unless the enum moves with it.
const builtin_mod_option skip_dialogues_options[] = {
    OPTION_BINDING("toggle", "\"F2\"", "Toggle", "Skipping on or off."),
    OPTION_BINDING("hold", "\"\"", "Hold", "Skipping while this is held."),
    OPTION_BOOL("fast_forward_waits", "false", "Also fast-forward cutscene waits",
                "In the field, the game also runs fast while an event holds the player.")};

// Only the exact text 1 turns skipping on. The patch switch itself is left to the first tick,
// which sees the difference and logs it.
void skip_dialogues_start(builtin_mod*) {
    const char* env = getenv("QLM_PORT_SKIP_DIALOGUES");
    if (!env || strcmp(env, "1") != 0) return;
    skip_toggle = 1;
    port_log("skip dialogues: on from the start (QLM_PORT_SKIP_DIALOGUES)");
}

void skip_dialogues_tick(builtin_mod* m) {
    if (input_action_pressed(m->slots[SD_TOGGLE].action)) skip_toggle = !skip_toggle;
    // Holding only adds to the toggle: with the toggle on, letting go of the hold key changes
    // nothing; with it off, skipping ends on release.
    int32_t on = skip_toggle || input_action_held(m->slots[SD_HOLD].action);
    // Writing only on a change keeps the log to one line per switch instead of one per tick.
    if (on != patches.skip_dialogues_on) {
        patches.skip_dialogues_on = on;
        port_log("skip dialogues: %s at frame %ld", on ? "on" : "off", (long)port_frames);
    }
    // Waits are sped up only under all three conditions. The overlay test comes last and keeps
    // game_field_busy from being asked outside the field.
    bool field = on && value_of(m, SD_WAITS) && strcmp(tier1_name(), "FIELDSTG") == 0;
    // Called on each tick, with 0 too, so the fast run ends as soon as the event releases the
    // player, the overlay changes or skipping goes off.
    skip_dialogues_set(field ? game_field_busy() != 0 : 0);
}

const char* skip_dialogues_describe(builtin_mod*) { return patches.skip_dialogues_on ? "skip dialogues" : nullptr; }

// Clears the toggle, the patch switch and the fast run together, as there is no later tick to
// bring them back in line.
void skip_dialogues_stop(builtin_mod*) {
    skip_toggle = 0;
    patches.skip_dialogues_on = 0;
    skip_dialogues_set(0);
}

// battle_animations
const builtin_mod_option battle_animations_options[] = {
    OPTION_BOOL("hit_reaction", "true", "Show the target's reaction",
                "Off: the animation ends at the hit (a two-hit attack still shows it).")};
void battle_animations_start(builtin_mod* m) {
    patches.battle_animations_active = 1;
    // Slot 0 is hit_reaction. When it is 0, patch_battle_animations still keeps the reaction for
    // an attack whose hit count is 2.
    patches.hit_reaction = value_of(m, 0);
}
void battle_animations_stop(builtin_mod*) { patches.battle_animations_active = patches.hit_reaction = 0; }

// global_save
const builtin_mod_option global_save_options[] = {
    OPTION_BOOL("restore_map_state", "true", "Restore the map's state",
                "Loading puts the map back as it was when saved; off: a plain load.")};
// The option governs loading alone. patch_global_save_store writes the map state under either
// setting, so a slot saved with it off can still be restored in full later.
void global_save_start(builtin_mod* m) {
    patches.global_save_active = 1;
    patches.restore_map_state = value_of(m, 0);
}
void global_save_stop(builtin_mod*) { patches.global_save_active = patches.restore_map_state = 0; }

// preset_language
const char* const languages[] = {"english", "french", "german", "italian", "spanish", "usa", "japanese",
                                 "portuguese_br", nullptr};
const char* const language_labels[] = {"English", "French",         "German",   "Italian",
                                       "Spanish", "English (USA)", "Japanese", "Portuguese (Brazil)"};
// Runs parallel to languages: german is position 2 there and gives 5 here. The last entry repeats
// the number of english, since Portuguese is that language with a text pack on top.
const int32_t language_numbers[] = {2, 3, 5, 4, 6, 1, 0, 2};
enum : int32_t { LANGUAGE_PORTUGUESE_BR = 7 };
const builtin_mod_option preset_language_options[] = {
    OPTION_ENUM("language", "\"english\"", languages, "restart", "Language", nullptr, language_labels)};
void preset_language_start(builtin_mod* m) {
    // Used unchecked as an index into two arrays, so languages and language_numbers must stay
    // equally long, apart from the closing nullptr.
    int32_t language = value_of(m, 0);
    patches.preset_language_active = 1;
    patches.preset_language_number = language_numbers[language];
    port_log("preset language: %s (records_language %d), no language select screen", languages[language],
             patches.preset_language_number);
    // LANGUAGE_PORTUGUESE_BR is a position in languages, not a language number; moving the entry
    // means changing the enum too.
    if (language == LANGUAGE_PORTUGUESE_BR) textpack_load("pt_br.pack");
}

// party_xp
const builtin_mod_option party_xp_options[] = {
    {"share", MOD_OPTION_INT, "50", 0, 100, 5, 0, nullptr, nullptr, "live", "Share",
     "Percent of the fighters' experience that a member who sat out gets.", nullptr},
    OPTION_BOOL("knocked_out", "false", "Knocked-out members share too",
                "Off: a member knocked out in the battle gets nothing."),
    OPTION_BOOL("catch_up", "false", "Catch-up",
                "A member below the party's highest level gets 10% more per level behind, at most twice as much."),
};
void party_xp_start(builtin_mod* m) {
    patches.party_xp_active = 1;
    patches.party_xp_share = value_of(m, 0);
    patches.party_xp_knocked_out = value_of(m, 1);
    patches.party_xp_catch_up = value_of(m, 2);
}
// The share keeps its old number, which does no harm to the next run because party_xp_start writes
// it again.
void party_xp_stop(builtin_mod*) {
    patches.party_xp_active = patches.party_xp_knocked_out = patches.party_xp_catch_up = 0;
}

// xp_boost
const builtin_mod_option xp_boost_options[] = {
    OPTION_BOOST("exp", "Experience", "Times the experience a battle gives."),
    OPTION_BOOST("form_exp", "Form experience", "Times the form experience a battle gives."),
    OPTION_BOOST("bits", "Bits", "Times the bits a battle gives."),
    OPTION_BOOL("manual", "false", "Up to 10x", "Off: at most 5x. On: up to 10x, typed in.")};
// Each preset is a JSON object keyed by option id. The 10x one also sets manual, because its
// factors lie above the limit of 5 that holds without it.
const builtin_mod_preset xp_boost_presets[] = {
    {"normal", "1x", "The game's own amounts.", "{\"exp\": 1, \"form_exp\": 1, \"bits\": 1}"},
    {"double", "2x", nullptr, "{\"exp\": 2, \"form_exp\": 2, \"bits\": 2}"},
    {"five", "5x", nullptr, "{\"exp\": 5, \"form_exp\": 5, \"bits\": 5}"},
    {"ten", "10x", nullptr, "{\"exp\": 10, \"form_exp\": 10, \"bits\": 10, \"manual\": true}"},
};
void xp_boost_start(builtin_mod* m) {
    patches.xp_boost_active = 1;
    // Factors are kept as whole tenths so the hook can work in integers. Adding 0.5 rounds to the
    // nearest tenth: 2.5 gives 25, and a product that lands just under 23 still gives 23 rather
    // than 22. The loop relies on the three factors being the first three options.
    for (int32_t k = 0; k < 3; k++) patches.xb_tenths[k] = (int32_t)(m->slots[k].value * 10 + 0.5);
    const int32_t* t = patches.xb_tenths;
    port_log("xp boost: experience %d.%dx, form experience %d.%dx, bits %d.%dx", t[0] / 10, t[0] % 10, t[1] / 10,
             t[1] % 10, t[2] / 10, t[2] % 10);
}
void xp_boost_stop(builtin_mod*) { patches.xp_boost_active = 0; }

// level_up_recover
void level_up_recover_start(builtin_mod*) { patches.level_up_recover_active = 1; }
void level_up_recover_stop(builtin_mod*) { patches.level_up_recover_active = 0; }

// widescreen
const builtin_mod_option widescreen_options[] = {{"field", MOD_OPTION_BOOL, "true", 0, 0, 0, 0, nullptr, nullptr,
                                                  "restart", "Field", "The field's maps fill the width too.", nullptr}};
// Prepares the video side once; whether the picture is wide at a given moment is decided by the
// tick.
void widescreen_start(builtin_mod*) {
    widescreen_enable();
    video_enable_vram_ext();
}
void widescreen_tick(builtin_mod* m) {
    const char* stage = tier1_name();
    int32_t columns = 0;
    int32_t on = 0;
    // The field counts as wide only with its option on. With it off, the field falls through both
    // tests and gets 0 for the switch and the columns.
    if (value_of(m, 0) && strcmp(stage, "FIELDSTG") == 0) {
        on = 1;
        columns = widescreen_columns();
        if (columns > WIDESCREEN_COLUMNS_MAX) columns = WIDESCREEN_COLUMNS_MAX;
    } else if (strcmp(stage, "FIGHTSTG") == 0) {
        // Battles turn the wide picture on but leave columns at 0, since that number concerns the
        // field's maps alone.
        on = 1;
    }
    widescreen_apply(on);
    // Written on every tick, so leaving the field also puts the extra columns back to 0.
    patches.port_field_wide = columns;
}

// random_encounters
const builtin_mod_option random_encounters_options[] = {
    OPTION_BINDING("toggle", "\"\"", "Toggle", "Random encounters back on, or off again.")};
// The mod's own switch and the player's toggle are the same variable: starting turns encounters
// off, and the key flips that until the mod stops.
void random_encounters_start(builtin_mod*) { patches.encounters_off = 1; }
void random_encounters_tick(builtin_mod* m) {
    if (!input_action_pressed(m->slots[0].action)) return;
    patches.encounters_off = !patches.encounters_off;
    port_log("random encounters: %s at frame %ld", patches.encounters_off ? "off" : "on", (long)port_frames);
}
const char* random_encounters_describe(builtin_mod*) { return patches.encounters_off ? "no encounters" : nullptr; }
void random_encounters_stop(builtin_mod*) { patches.encounters_off = 0; }

// fast_transitions
const char* const transition_speeds[] = {"normal", "fast", "instant", nullptr};
const char* const transition_speed_labels[] = {"Normal", "Fast", "Instant"};
const builtin_mod_option fast_transitions_options[] = {
    OPTION_ENUM("speed", "\"normal\"", transition_speeds, "live", "Speed", nullptr, transition_speed_labels)};
void fast_transitions_start(builtin_mod* m) {
    patches.fast_transitions_speed = value_of(m, 0);
    port_log("fast transitions: %s", transition_speeds[patches.fast_transitions_speed]);
}
// Copied again each tick so that a change made during play takes effect without a restart of the
// mod.
void fast_transitions_tick(builtin_mod* m) { patches.fast_transitions_speed = value_of(m, 0); }
// The numbers are positions in transition_speeds. Normal speed yields nullptr, as there is nothing
// to report then.
const char* fast_transitions_describe(builtin_mod*) {
    switch (patches.fast_transitions_speed) {
    case 1: return "fast transitions";
    case 2: return "instant transitions";
    default: return nullptr;
    }
}
void fast_transitions_stop(builtin_mod*) { patches.fast_transitions_speed = 0; }

// fast_travel
void fast_travel_start(builtin_mod*) { patches.fast_travel_active = 1; }
void fast_travel_stop(builtin_mod*) { patches.fast_travel_active = 0; }

// training_success
const char* const bonus_rounds[] = {"game", "always", "repeat", nullptr};
const char* const bonus_round_labels[] = {"As the game decides", "Always", "Always, twice in a row"};
const builtin_mod_option training_success_options[] = {
    OPTION_ENUM("bonus_round", "\"always\"", bonus_rounds, "live", "Bonus round", "Whether a bonus round succeeds too.",
                bonus_round_labels)};
void training_success_start(builtin_mod* m) {
    patches.training_success_active = 1;
    patches.training_bonus_round = value_of(m, 0);
    port_log("training success: bonus round %s", bonus_rounds[patches.training_bonus_round]);
}
void training_success_stop(builtin_mod*) { patches.training_success_active = 0; }

// Works on true arrays only; given a pointer it would divide the pointer's size instead. Mods
// without options pass nullptr and 0.
#define COUNT(options) (int32_t)(sizeof options / sizeof options[0])

// The records are not const, because their slots hold the current values and actions. The empty
// braces are those slots, zeroed until they are filled in.
builtin_mod skip_dialogues = {"skip_dialogues", "0.1", skip_dialogues_options, COUNT(skip_dialogues_options),
                              skip_dialogues_start, skip_dialogues_tick, skip_dialogues_describe, 0, {}, nullptr,
                              skip_dialogues_stop, "Skip dialogues",
                              "Text appears at once and advances by itself. Choices still wait for you.", nullptr, 0};
builtin_mod battle_animations = {"battle_animations", "0.1", battle_animations_options,
                                 COUNT(battle_animations_options), battle_animations_start, nullptr, nullptr, 0, {},
                                 nullptr, battle_animations_stop, "Shorter battle animations",
                                 "An attack's animation is cut short where it reaches its target.", nullptr, 0};
builtin_mod global_save = {"global_save", "0.1", global_save_options, COUNT(global_save_options), global_save_start,
                           nullptr, nullptr, 0, {}, nullptr, global_save_stop, "Save anywhere",
                           "The field menu opens the save screen on any map, and the game goes on from that map.",
                           nullptr, 0};
// Marked restart and given no stop callback: the language matters when the game starts, so there
// is nothing to undo during a run. The widescreen record follows the same pattern.
builtin_mod preset_language = {"preset_language", "0.1", preset_language_options, COUNT(preset_language_options),
                               preset_language_start, nullptr, nullptr, 0, {}, "restart", nullptr, "Preset language",
                               "The game starts in this language, without its language select screen.", nullptr, 0};
builtin_mod party_xp = {"party_xp", "0.1", party_xp_options, COUNT(party_xp_options), party_xp_start, nullptr, nullptr,
                        0, {}, nullptr, party_xp_stop, "Party experience",
                        "The members who did not fight get a share of the fighters' experience.", nullptr, 0};
builtin_mod xp_boost = {"xp_boost", "0.1", xp_boost_options, COUNT(xp_boost_options), xp_boost_start, nullptr, nullptr,
                        0, {}, nullptr, xp_boost_stop, "Experience boost",
                        "Battles give more experience, form experience and bits.", xp_boost_presets,
                        COUNT(xp_boost_presets)};
builtin_mod level_up_recover = {"level_up_recover", "0.1", nullptr, 0, level_up_recover_start, nullptr, nullptr, 0, {},
                                nullptr, level_up_recover_stop, "Recover on level up",
                                "A Vexling that gains a level gets its HP and MP back in full.", nullptr, 0};
builtin_mod widescreen = {"widescreen", "0.2", widescreen_options, COUNT(widescreen_options), widescreen_start,
                          widescreen_tick, nullptr, 0, {}, "restart", nullptr, "Widescreen",
                          "Battles, and the field if chosen, fill a wide window instead of leaving bars at its sides.",
                          nullptr, 0};
builtin_mod random_encounters = {"random_encounters", "0.1", random_encounters_options,
                                 COUNT(random_encounters_options), random_encounters_start, random_encounters_tick,
                                 random_encounters_describe, 0, {}, nullptr, random_encounters_stop,
                                 "No random encounters", "Walking the maps starts no random battles.", nullptr, 0};
builtin_mod fast_transitions = {"fast_transitions", "0.1", fast_transitions_options, COUNT(fast_transitions_options),
                                fast_transitions_start, fast_transitions_tick, fast_transitions_describe, 0, {},
                                nullptr, fast_transitions_stop, "Fast transitions",
                                "Fades and the changes between scenes take less time.", nullptr, 0};
builtin_mod fast_travel = {"fast_travel", "0.1", nullptr, 0, fast_travel_start, nullptr, nullptr, 0, {}, nullptr,
                           fast_travel_stop, "Fast travel",
                           "An area chosen on the region map takes you there when the menus close.", nullptr, 0};
builtin_mod training_success = {"training_success", "0.1", training_success_options, COUNT(training_success_options),
                                training_success_start, nullptr, nullptr, 0, {}, nullptr, training_success_stop,
                                "Training success", "Training rounds always succeed.", nullptr, 0};

} // namespace

// A new mod needs an entry here as well as its record, and its position sets its place in the
// registry.
builtin_mod* const builtin_mods_table[] = {
    &skip_dialogues, &battle_animations, &global_save,       &preset_language,  &party_xp,    &xp_boost,
    &level_up_recover, &widescreen,      &random_encounters, &fast_transitions, &fast_travel, &training_success,
};
const int32_t builtin_mods_count = COUNT(builtin_mods_table);
