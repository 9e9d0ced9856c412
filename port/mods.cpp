// The built-in mods' registry and the two runtime mods, fast-forward and fast loading.
#include "port/mods.h"

#include <cstdlib>
#include <cstring>

#include "port/data_mods.h"
#include "port/settings_reader.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/clock.h"
#include "runtime/core/json.h"
#include "runtime/core/log.h"
#include "runtime/core/tick.h"
#include "runtime/input/bindings.h"
#include "runtime/spu/audio_output.h"
#include "runtime/video/video_options.h"
#include "runtime/video/window.h"

namespace {

// Keeps every built-in mod's record in one registry and moves settings through it: a parsed "mods"
// object becomes checked values in read_values, which are then copied into each mod's slots, where
// the callbacks read them. Settings have to be loaded before mods_start, which binds input actions
// and runs the start callbacks; mods_tick then runs once per vsync. Fast-forward works in two
// steps: ticks and skip_dialogues_set only record a wish in ff, and fast_forward_set turns a
// change of that wish into pace, video and audio calls. Live changes compare the old and new slots
// to decide which callbacks to run.
enum : int { NAME_MAX_TEXT = 160, TITLE_SIZE = 128, ENUM_LIST_SIZE = 256 };

// Indexed by builtin_option_type, so the order has to follow that enum.
const char* const type_names[] = {"bool", "int", "float", "enum", "binding"};

// fast_forward
const char* const ff_speeds[] = {"2x", "3x", "4x", "6x", "8x", "unlimited", nullptr};
// Parallel to ff_speeds and ff_factors: an enum option's stored value is the index into all three,
// so an entry added to one belongs at the same place in the others.
const char* const ff_speed_labels[] = {"2x", "3x", "4x", "6x", "8x", "Unlimited"};
// Multiples of port_rate; 0 stands for unlimited and makes the pace 0 in fast_forward_set.
const int64_t ff_factors[] = {2, 3, 4, 6, 8, 0};
// Positions in ff_options and so also in fast_forward_mod.slots; reordering the options means
// reordering these.
enum : int { FF_HOLD, FF_TOGGLE, FF_SPEED, FF_MUTE };
const builtin_mod_option ff_options[] = {
    {"hold", MOD_OPTION_BINDING, "\"Tab\"", 0, 0, 0, 0, nullptr, nullptr, "live", "Hold",
     "Fast-forward while this is held.", nullptr},
    {"toggle", MOD_OPTION_BINDING, "\"\"", 0, 0, 0, 0, nullptr, nullptr, "live", "Toggle", "Fast-forward on or off.",
     nullptr},
    {"speed", MOD_OPTION_ENUM, "\"4x\"", 0, 0, 0, 0, nullptr, ff_speeds, "live", "Speed",
     "How fast, as a multiple of the normal speed (50 frames a second, or 60).", ff_speed_labels},
    {"mute", MOD_OPTION_BOOL, "true", 0, 0, 0, 0, nullptr, nullptr, "live", "Mute", "No sound while fast-forwarding.",
     nullptr},
};

// fast_loading
const char* const fl_speeds[] = {"2x", "4x", "8x", "instant", nullptr};
const char* const fl_speed_labels[] = {"2x", "4x", "8x", "Instant"};
// Same order as fl_speeds; 0 is "instant". The default "4x" is stored as index 1 and gives factor
// 4.
const int32_t fl_factors[] = {2, 4, 8, 0};
const builtin_mod_option fl_options[] = {
    {"speed", MOD_OPTION_ENUM, "\"4x\"", 0, 0, 0, 0, nullptr, fl_speeds, "live", "Speed",
     "How much faster than the console's drive the disc's data is read; instant: no waiting at all.",
     fl_speed_labels},
};

// toggle and active are what the player asks for, applied is what was last sent to the clock,
// video and audio. Keeping them apart lets fast_forward_set act on changes only.
struct fast_forward_state {
    int32_t toggle;
    int32_t active;
    int32_t applied;
    // Set when fast-forward goes on and left alone when it goes off, so it has a meaning only
    // while applied is nonzero.
    int32_t applied_unlimited;
    int32_t wait_request; // skip_dialogues'
    int64_t pattern_on, pattern_off;
    // The pace found by mods_start, put back whenever fast-forward ends.
    int64_t start_pace;
    int64_t start_ns;
    char title[TITLE_SIZE];
    // The suffix last given to the window, compared with title so that an unchanged one is not
    // sent again.
    char shown_title[TITLE_SIZE];
};
fast_forward_state ff;
int32_t cd_factor = 1; // the CD's data-read factor, 1 at power-on

void ff_start(builtin_mod*);
void ff_tick(builtin_mod* m);
void fl_apply(builtin_mod* m);
void fl_stop(builtin_mod*);

// "live" is spelled out here because a mod with on_start and no on_stop would otherwise count as
// "restart". No on_stop is needed: fast_forward_set tests enabled itself and restores the pace
// once the mod is off.
builtin_mod fast_forward_mod = {
    "fast_forward", "0.1", ff_options, 4, ff_start, ff_tick, nullptr, 0, {}, "live", nullptr, "Fast-forward",
    "Runs the game faster while a key is held, or until it is pressed again. The game itself is unchanged: only the "
    "wall clock is faster.",
    nullptr, 0};
// fl_apply serves as both start and tick callback, which works because it does nothing when the
// factor is already in force. Having on_stop makes the implied rule give "live".
builtin_mod fast_loading_mod = {
    "fast_loading", "0.1", fl_options, 1, fl_apply, fl_apply, nullptr, 0, {}, nullptr, fl_stop, "Fast loading",
    "Reads the game's data from the disc faster than the console's drive, so loading takes less time.", nullptr,
    0};

builtin_mod* registry[BUILTIN_MODS_MAX];
// Zero means the registry is not built yet; build_registry uses it as its guard.
int32_t registry_count;

// The values one reading produces, before they are taken; the bindings are nodes of the tree
// that was read.
struct mod_values {
    int32_t enabled;
    double values[BUILTIN_MOD_OPTIONS_MAX];
    const json_node* bindings[BUILTIN_MOD_OPTIONS_MAX];
};
// Scratch space shared by loading and checking. Its binding pointers belong to the tree last read,
// so they are good only until that tree is freed.
mod_values read_values[BUILTIN_MODS_MAX];
// The state before a live change. Only enabled and values are filled in, not bindings.
mod_values kept_values[BUILTIN_MODS_MAX];

// Runs its body once; later calls return at the first test, so the public functions can call it
// freely. The limit of 30 game mods plus the two runtime mods exactly fills the 32 registry
// places. fast_forward has to stay at index 0, since fast_forward_title starts its loop at 1 to
// pass over it.
void build_registry() {
    if (registry_count) return;
    if (builtin_mods_count > BUILTIN_GAME_MODS_MAX)
        port_fatal("mods: %d game mods, at most %d", (int)builtin_mods_count, (int)BUILTIN_GAME_MODS_MAX);
    registry[registry_count++] = &fast_forward_mod;
    registry[registry_count++] = &fast_loading_mod;
    for (int32_t i = 0; i < builtin_mods_count; i++) registry[registry_count++] = builtin_mods_table[i];
}

// Writes the names as quoted JSON strings, such as "2x", "4x", for error messages and the printed
// registry. snprintf returns the length it wanted, so a list too long for out pushes used to size
// or beyond; the loop test then stops before size - used can wrap around.
void enum_list(const builtin_mod_option* o, char* out, size_t size) {
    size_t used = 0;
    out[0] = '\0';
    for (int i = 0; o->values[i] && used < size; i++)
        used += (size_t)snprintf(out + used, size - used, "%s\"%s\"", i ? ", " : "", o->values[i]);
}

// Checks option index's value v by the option's type and stores it in out.
void option_value(const builtin_mod_option* o, const json_node* v, const char* name, mod_values* out, int32_t index) {
    switch (o->type) {
    case MOD_OPTION_BOOL:
        if (v->kind != JSON_BOOLEAN) port_settings_error(name, "true or false");
        out->values[index] = v->boolean;
        return;
    case MOD_OPTION_INT:
    case MOD_OPTION_FLOAT: {
        // Integers are held as doubles too, so an int option needs the extra test that the number
        // survives a trip through int64_t: 2.5 becomes 2 and is refused, while 2.0 passes.
        bool integral = o->type == MOD_OPTION_INT;
        bool ok = v->kind == JSON_NUMBER && v->number >= o->min && v->number <= o->max &&
                  (!integral || v->number == (double)(int64_t)v->number);
        if (!ok) port_settings_error(name, "%s from %g to %g", integral ? "an integer" : "a number", o->min, o->max);
        out->values[index] = v->number;
        return;
    }
    case MOD_OPTION_ENUM:
        if (v->kind == JSON_STRING)
            for (int i = 0; o->values[i]; i++)
                if (strcmp(o->values[i], v->string) == 0) {
                    // The position is stored, not the name: "4x" in ff_speeds is stored as 2,
                    // which later picks ff_factors[2], 4.
                    out->values[index] = i;
                    return;
                }
        {
            char list[ENUM_LIST_SIZE];
            enum_list(o, list, sizeof list);
            port_settings_error(name, "one of %s", list);
        }
    default:
        if (v->kind != JSON_STRING && v->kind != JSON_ARRAY)
            port_settings_error(name, "a binding (a string or a list: docs/LAUNCHER.md \"Input bindings\")");
        input_binding_check(v, name);
        // Only borrowed from the tree; take_values makes the mod's own copy.
        out->bindings[index] = v;
        return;
    }
}

// Puts each default through the same check as a user's value, so a default outside its own range
// or enum is reported as well. Text that does not parse as JSON is fatal, because it comes from
// the program's tables and not from the user.
void default_values(const builtin_mod* m, mod_values* out) {
    out->enabled = 0;
    for (int32_t i = 0; i < m->option_count; i++) {
        const builtin_mod_option* o = &m->options[i];
        // option_value does not write a number for a binding, so this keeps an earlier reading's
        // value from staying in the reused array.
        out->values[i] = 0;
        char err[256];
        json_node* v = port_json_parse(o->default_text, strlen(o->default_text), err, sizeof err);
        if (!v) port_fatal("mods: %s.%s: the default %s: %s", m->id, o->id, o->default_text, err);
        char name[NAME_MAX_TEXT];
        snprintf(name, sizeof name, "(default) mods.%s.%s", m->id, o->id);
        option_value(o, v, name, out, i);
        // option_value has just stored a pointer into v here, and v is freed next.
        out->bindings[i] = nullptr; // a default lives in the option's text, not in a tree
        port_json_free(v);
    }
}

int32_t option_index(const builtin_mod* m, const char* id) {
    for (int32_t i = 0; i < m->option_count; i++)
        if (strcmp(m->options[i].id, id) == 0) return i;
    return -1;
}

// Lays the settings' members over the defaults already in out; an option that is not mentioned
// keeps its default. Members are taken in order, so if a key comes twice the later one wins.
void read_member(const builtin_mod* m, const json_node* member, mod_values* out, bool quiet) {
    char name[NAME_MAX_TEXT];
    snprintf(name, sizeof name, "mods.%s", m->id);
    if (member->kind != JSON_OBJECT) port_settings_error(name, "an object ({ \"enabled\": ..., options })");
    for (size_t i = 0; i < member->count; i++) {
        const char* key = member->keys[i];
        const json_node* v = &member->children[i];
        snprintf(name, sizeof name, "mods.%s.%s", m->id, key);
        if (strcmp(key, "enabled") == 0) {
            if (v->kind != JSON_BOOLEAN) port_settings_error(name, "true or false");
            out->enabled = v->boolean;
            continue;
        }
        int32_t index = option_index(m, key);
        if (index < 0) {
            if (!quiet) port_log("settings: %s: unknown option, ignored", name);
            continue;
        }
        option_value(&m->options[index], v, name, out, index);
    }
}

// Limits an option to slider_max while its bool partner is off. With a slider_max of 100, a value
// of 250 becomes 100 when the toggle is false and stays 250 when it is true. Only the upper end is
// limited. It has to run after all members are read, as the toggle may come after the value in the
// object.
void apply_toggles(const builtin_mod* m, mod_values* out, bool quiet) {
    for (int32_t i = 0; i < m->option_count; i++) {
        const builtin_mod_option* o = &m->options[i];
        if (!o->input_toggle) continue;
        int32_t t = option_index(m, o->input_toggle);
        // Tested on every reading, even when the settings do not name the mod, so a wrong
        // input_toggle in a table shows at the first load.
        if (t < 0 || m->options[t].type != MOD_OPTION_BOOL)
            port_fatal("mods: %s.%s: input_toggle %s is not a bool option", m->id, o->id, o->input_toggle);
        if (out->values[t] == 0 && out->values[i] > o->slider_max) {
            if (!quiet)
                port_log("settings: mods.%s.%s: %g is above %g without %s, %g used", m->id, o->id, out->values[i],
                         o->slider_max, o->input_toggle, o->slider_max);
            out->values[i] = o->slider_max;
        }
    }
}

// Searches the registry as it stands without building it; its callers have called build_registry
// before.
bool is_builtin(const char* id) {
    for (int32_t i = 0; i < registry_count; i++)
        if (strcmp(registry[i]->id, id) == 0) return true;
    return false;
}

// Order matters for each mod: defaults first, then the settings' member over them, then the toggle
// limits on the result. Nothing reaches the mods here, only out. quiet drops the log lines but not
// the errors.
void read_all(const json_node* mods, mod_values* out, bool quiet) {
    build_registry();
    for (int32_t i = 0; i < registry_count; i++) {
        const builtin_mod* m = registry[i];
        default_values(m, &out[i]);
        const json_node* member = port_json_get(mods, m->id);
        if (member) read_member(m, member, &out[i], quiet);
        apply_toggles(m, &out[i], quiet);
    }
    if (!mods || quiet) return;
    for (size_t i = 0; i < mods->count; i++)
        if (!is_builtin(mods->keys[i]) && !data_mods_known(mods->keys[i]))
            port_log("settings: mods.%s: no such mod in this build, ignored", mods->keys[i]);
}

// The mod keeps copies of its binding nodes: the tree they were read from is freed when the
// settings are read again, before the mods take the new values.
void take_values(builtin_mod* m, const mod_values* v) {
    m->enabled = v->enabled;
    for (int32_t i = 0; i < m->option_count; i++) {
        builtin_mod_slot* slot = &m->slots[i];
        // Releases the copy from the previous load before the slot is overwritten. The new slot's
        // action is -1, so an enabled mod needs bind_actions after every call of take_values.
        port_json_free(slot->binding);
        *slot = builtin_mod_slot{v->values[i], port_json_copy(v->bindings[i]), -1};
        // A null copy is a failure only if there was something to copy; options left at their
        // default have no node.
        if (v->bindings[i] && !slot->binding) port_fatal("mods: out of memory");
    }
}

// Registers each binding option under a name such as fast_forward.hold and keeps the returned
// index for the tick to query. The default text goes along because the slot's binding is null when
// the settings do not give one.
void bind_actions(builtin_mod* m) {
    for (int32_t i = 0; i < m->option_count; i++) {
        const builtin_mod_option* o = &m->options[i];
        if (o->type != MOD_OPTION_BINDING) continue;
        char name[NAME_MAX_TEXT], context[NAME_MAX_TEXT];
        snprintf(name, sizeof name, "%s.%s", m->id, o->id);
        snprintf(context, sizeof context, "mods.%s.%s", m->id, o->id);
        m->slots[i].action = input_action_add(name, m->slots[i].binding, context, o->default_text);
    }
}

// Bindings are left out: mods_apply_changes binds them anew anyway, so a changed key alone does
// not run on_start again.
bool values_changed(const builtin_mod* m, const mod_values* before) {
    for (int32_t i = 0; i < m->option_count; i++)
        if (m->options[i].type != MOD_OPTION_BINDING && m->slots[i].value != before->values[i]) return true;
    return false;
}

void indent(FILE* out, int32_t spaces) { fprintf(out, "%*s", (int)spaces, ""); }

// Writes the value as JSON in the form the settings use. Enums go back from index to name, 17
// significant digits let a double read back unchanged, and default_text can be printed as it is
// because it already is JSON.
void print_value(FILE* out, const builtin_mod_option* o, const builtin_mod_slot* slot) {
    switch (o->type) {
    case MOD_OPTION_BOOL: fputs(slot->value != 0 ? "true" : "false", out); break;
    case MOD_OPTION_INT: fprintf(out, "%lld", (long long)slot->value); break;
    case MOD_OPTION_FLOAT: fprintf(out, "%.17g", slot->value); break;
    case MOD_OPTION_ENUM: port_json_write_string(out, o->values[(int)slot->value]); break;
    default:
        if (slot->binding)
            port_json_write_value(out, slot->binding, 0, 0);
        else
            fputs(o->default_text, out);
    }
}

double seconds_since_start() { return (double)(clock_ns() - ff.start_ns) / 1e9; }

void ff_start(builtin_mod*) {
    // Cleared first, so that a missing or malformed variable leaves the pattern off.
    ff.pattern_on = ff.pattern_off = 0;
    const char* text = getenv("QLM_PORT_FAST_FORWARD");
    if (!text) return;
    char* end;
    // The whole text has to be two positive numbers with a colon between: "120:60" is taken, while
    // "120", "120:" and "120:60x" are ignored.
    long on = strtol(text, &end, 10);
    if (end == text || *end != ':') return;
    const char* rest = end + 1;
    long off = strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || on <= 0 || off <= 0) return;
    ff.pattern_on = on;
    ff.pattern_off = off;
    port_log("fast-forward: test pattern %ld vsyncs on, %ld off", on, off);
}

void ff_tick(builtin_mod* m) {
    if (input_action_pressed(m->slots[FF_TOGGLE].action)) ff.toggle = !ff.toggle;
    // Computed afresh each tick, so letting go of the hold key ends fast-forward unless the toggle
    // is on.
    ff.active = ff.toggle || input_action_held(m->slots[FF_HOLD].action);
    // With 120:60 the remainder runs from 0 to 179, and frames 0 to 119 of each round are on. The
    // pattern can only switch fast-forward on; in its off part the keys still decide.
    if (ff.pattern_on > 0 && port_frames % (ff.pattern_on + ff.pattern_off) < ff.pattern_on) ff.active = 1;
}

void fl_apply(builtin_mod* m) {
    int32_t speed = (int32_t)m->slots[0].value;
    int32_t factor = fl_factors[speed];
    // Called every vsync through on_tick, so the drive is set and the log written only when the
    // factor differs.
    if (factor == cd_factor) return;
    fast_loading_set(factor);
    cd_factor = factor;
    port_log("fast loading: the CD's data reads %s at frame %ld", fl_speeds[speed], (long)port_frames);
}

void fl_stop(builtin_mod*) {
    if (cd_factor == 1) return;
    fast_loading_set(1);
    cd_factor = 1;
    port_log("fast loading: off at frame %ld", (long)port_frames);
}

} // namespace

int32_t mods_registry_count() {
    build_registry();
    return registry_count;
}

builtin_mod* mods_registry_at(int32_t index) {
    build_registry();
    return index >= 0 && index < registry_count ? registry[index] : nullptr;
}

builtin_mod* mods_find(const char* id) {
    build_registry();
    for (int32_t i = 0; i < registry_count; i++)
        if (strcmp(registry[i]->id, id) == 0) return registry[i];
    return nullptr;
}

// type is used as an index without a test, so it has to be a builtin_option_type value.
const char* mods_option_type_name(int32_t type) { return type_names[type]; }

// A mod's own text wins. Otherwise a start callback with no stop callback to undo it means
// "restart", and every other combination means "live".
const char* mods_applies(const builtin_mod* m) {
    if (m->applies) return m->applies;
    return m->on_start && !m->on_stop ? "restart" : "live";
}

// The slots are filled for disabled mods too. fast_forward_set depends on that, as it reads the
// speed and mute slots even when only skip_dialogues asks for fast-forward.
void mods_load_settings(const json_node* mods) {
    read_all(mods, read_values, false);
    for (int32_t i = 0; i < registry_count; i++) take_values(registry[i], &read_values[i]);
}

// Overwrites read_values but leaves the mods' slots and enabled flags untouched.
void mods_check_settings(const json_node* mods) { read_all(mods, read_values, true); }

void mods_start(int32_t on) {
    build_registry();
    // Taken before any mod starts, so that it is the normal pace and not one a mod has set.
    ff.start_pace = port_pace();
    ff.start_ns = clock_ns();
    for (int32_t i = 0; i < registry_count; i++) {
        builtin_mod* m = registry[i];
        if (!on) {
            // The slots keep the loaded values; only the flag is cleared, which is enough to stop
            // mods_tick from calling the mod.
            m->enabled = 0;
            continue;
        }
        if (!m->enabled) continue;
        bind_actions(m);
        port_log("mods: %s on", m->id);
        if (m->on_start) m->on_start(m);
    }
}

void mods_tick() {
    for (int32_t i = 0; i < registry_count; i++) {
        builtin_mod* m = registry[i];
        if (m->enabled && m->on_tick) m->on_tick(m);
    }
    // After the whole loop, so a request that any mod makes in its tick takes effect in the same
    // vsync. The title comes last because it shows the applied state.
    fast_forward_set();
    fast_forward_title();
}

// Switches the mods to new settings while the game runs. Each mod takes one path: a "restart" mod
// keeps its running state, a newly enabled one is bound and started, one that stays on is bound
// again and restarted only if a value changed, and one turned off is stopped. on_start can
// therefore run again with no on_stop between, and callbacks have to allow for that.
void mods_apply_changes(const json_node* mods) {
    build_registry();
    for (int32_t i = 0; i < registry_count; i++) {
        // Has to come before mods_load_settings, which overwrites the slots and flags.
        kept_values[i].enabled = registry[i]->enabled;
        for (int32_t k = 0; k < registry[i]->option_count; k++) kept_values[i].values[k] = registry[i]->slots[k].value;
    }
    mods_load_settings(mods);
    for (int32_t i = 0; i < registry_count; i++) {
        builtin_mod* m = registry[i];
        const mod_values* before = &kept_values[i];
        bool changed = values_changed(m, before);
        if (strcmp(mods_applies(m), "restart") == 0) {
            if (m->enabled != before->enabled || (m->enabled && changed))
                port_log("mods: %s: %s at the next start (it applies at the start)", m->id,
                         m->enabled != before->enabled ? (m->enabled ? "on" : "off") : "the new values");
            // Puts the old flag and numbers back, so the mod goes on as it was started. Bindings
            // are not put back: a running "restart" mod gets its new keys at once.
            m->enabled = before->enabled;
            for (int32_t k = 0; k < m->option_count; k++) m->slots[k].value = before->values[k];
            if (m->enabled) bind_actions(m);
        } else if (m->enabled && !before->enabled) {
            bind_actions(m);
            port_log("mods: %s %s", m->id, "on");
            if (m->on_start) m->on_start(m);
        } else if (m->enabled) {
            // Needed even when nothing changed, because loading has reset every action index to
            // -1.
            bind_actions(m);
            if (changed) {
                port_log("mods: %s %s", m->id, "values changed");
                if (m->on_start) m->on_start(m);
            }
        } else if (before->enabled) {
            port_log("mods: %s off", m->id);
            if (m->on_stop) m->on_stop(m);
        }
    }
    // fast_forward_set reads the speed and mute only when fast-forward goes on. Clearing both
    // wishes ends a run the player started, so the next one, from a key still held for example,
    // uses the new values. A run started by the toggle has to be toggled again.
    ff.toggle = 0;
    ff.active = 0;
    fast_forward_set();
    fast_forward_title();
}

void mods_print_registry(FILE* out) {
    build_registry();
    fputs("[", out);
    for (int32_t i = 0; i < registry_count; i++) {
        const builtin_mod* m = registry[i];
        fprintf(out, "%s\n  { \"id\": \"%s\", \"version\": \"%s\", \"kind\": \"builtin\", \"requires_port\": %d, ",
                i ? "," : "", m->id, m->version, (int)BUILTIN_MODS_INTERFACE);
        fprintf(out, "\"applies\": \"%s\", \"options\": [", mods_applies(m));
        for (int32_t k = 0; k < m->option_count; k++) {
            const builtin_mod_option* o = &m->options[k];
            // default_text is printed without added quotes because it is JSON already; a string
            // default carries its own.
            fprintf(out, "%s\n    { \"id\": \"%s\", \"type\": \"%s\", \"default\": %s, \"applies\": \"%s\"", k ? "," : "",
                    o->id, mods_option_type_name(o->type), o->default_text, o->applies);
            if (o->type == MOD_OPTION_INT || o->type == MOD_OPTION_FLOAT)
                fprintf(out, ", \"min\": %.17g, \"max\": %.17g, \"step\": %.17g", o->min, o->max, o->step);
            if (o->input_toggle)
                fprintf(out, ", \"slider_max\": %.17g, \"input_toggle\": \"%s\"", o->slider_max, o->input_toggle);
            if (o->type == MOD_OPTION_ENUM) {
                char list[ENUM_LIST_SIZE];
                enum_list(o, list, sizeof list);
                fprintf(out, ", \"values\": [%s]", list);
            }
            fputs(" }", out);
        }
        fputs("\n  ] }", out);
    }
    fputs("\n]\n", out);
}

// Writes the values in force, taken from the slots. The opening brace is not indented, as it
// follows the member's name on the same line; at level 1 the mod ids stand at 4 spaces, their
// options at 6 and the closing brace at 2.
void port_settings_print_mods(FILE* out, int32_t level) {
    build_registry();
    fputs("{", out);
    for (int32_t i = 0; i < registry_count; i++) {
        const builtin_mod* m = registry[i];
        fputs(i ? ",\n" : "\n", out);
        indent(out, 2 * level + 2);
        port_json_write_string(out, m->id);
        fputs(": {\n", out);
        indent(out, 2 * level + 4);
        fprintf(out, "\"enabled\": %s", m->enabled ? "true" : "false");
        for (int32_t k = 0; k < m->option_count; k++) {
            fputs(",\n", out);
            indent(out, 2 * level + 4);
            port_json_write_string(out, m->options[k].id);
            fputs(": ", out);
            print_value(out, &m->options[k], &m->slots[k]);
        }
        fputs("\n", out);
        indent(out, 2 * level + 2);
        fputs("}", out);
    }
    // Members that are not built-in mods have no slots, so they are copied from the settings tree
    // as they were read. The comma before each is right because the registry always holds at least
    // the two runtime mods.
    const port_settings* s = port_settings_get();
    const json_node* mods = s ? s->mods : nullptr;
    for (size_t i = 0; mods && i < mods->count; i++) {
        if (is_builtin(mods->keys[i])) continue;
        fputs(",\n", out);
        indent(out, 2 * level + 2);
        port_json_write_string(out, mods->keys[i]);
        fputs(": ", out);
        port_json_write_value(out, &mods->children[i], 2, level + 1);
    }
    fputs("\n", out);
    indent(out, 2 * level);
    fputs("}", out);
}

// Only stores the request; fast_forward_set acts on it. It works even when the fast_forward mod is
// disabled.
void skip_dialogues_set(int32_t on) { ff.wait_request = on; }

void fast_forward_set() {
    int32_t wanted = (fast_forward_mod.enabled && ff.active) || ff.wait_request;
    // Acts on changes only, so the speed is read once, when fast-forward goes on.
    if (wanted == ff.applied) return;
    ff.applied = wanted;
    int64_t pace = ff.start_pace;
    const char* note = "";
    if (wanted) {
        int32_t speed = (int32_t)fast_forward_mod.slots[FF_SPEED].value;
        // With a port_rate of 50, "4x" gives 200 and "unlimited" gives 0.
        pace = ff_factors[speed] * port_rate;
        ff.applied_unlimited = ff_factors[speed] == 0;
        // The note marks a run that only skip_dialogues asked for, with the player's own
        // fast-forward not active.
        if (!(fast_forward_mod.enabled && ff.active)) note = " (a cutscene's waits)";
    }
    port_set_pace(pace);
    video_set_fast_forward(wanted ? 60 : 0);
    audio_set_fast_forward(wanted && fast_forward_mod.slots[FF_MUTE].value != 0);
    port_log("fast-forward: %s at frame %ld, %.3f s (pace %ld)%s", wanted ? "on" : "off", (long)port_frames,
             seconds_since_start(), (long)pace, note);
}

void fast_forward_title() {
    size_t used = 0;
    ff.title[0] = '\0';
    if (ff.applied) used = (size_t)snprintf(ff.title, sizeof ff.title, "%s", ff.applied_unlimited ? "fast-forward, unlimited" : "fast-forward");
    // Index 0 is fast_forward itself, whose text has just been written from the applied state.
    for (int32_t i = 1; i < registry_count; i++) {
        builtin_mod* m = registry[i];
        const char* text = m->enabled && m->describe ? m->describe(m) : nullptr;
        if (!text) continue;
        // Counts the ", " separator, needed only after earlier text. After "fast-forward", 12
        // characters, a text of 10 needs 12 more.
        size_t need = (used ? 2 : 0) + strlen(text);
        // One byte stays free for the terminator, so 127 characters fit. The first text that does
        // not fit ends the list, so texts are left out whole and not cut, and later, shorter ones
        // are not tried.
        if (used + need > TITLE_SIZE - 1) break;
        used += (size_t)snprintf(ff.title + used, sizeof ff.title - used, "%s%s", used ? ", " : "", text);
    }
    // Runs every vsync, so the window is called only when the text differs.
    if (strcmp(ff.title, ff.shown_title) == 0) return;
    memcpy(ff.shown_title, ff.title, sizeof ff.title);
    window_set_title_suffix(ff.title);
}

// Points at the static buffer, whose text changes with the next new title; copy it to keep it.
const char* fast_forward_suffix() { return ff.shown_title; }
