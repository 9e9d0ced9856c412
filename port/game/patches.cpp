// The game patches' hooks and tables. Every hook that changes something logs it with the
// frame counter, so a run's log shows each intervention.
#include "port/game/patches.h"

#include <climits>
#include <cstring>

#include "port/game/game_links.h"
#include "runtime/core/log.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"

namespace {

// Holds the shared patch state and the hooks that act on it: a hook hands back a changed value,
// edits the game's memory in place, or just logs. The mods' callbacks fill patches beforehand, and
// apart from the global-save store and restore, the hooks do not test their mod's active switch
// themselves. Some work in pairs through remembered state: the save screen's origin is noted
// before the permission check, and knock-outs are noted before experience is shared out. The state
// starts zeroed except for two fields, and patches_clear returns to that.
patch_state power_on() {
    patch_state p{};
    p.tr_images = -1;
    p.preset_language_number = 2;
    return p;
}

} // namespace

patch_state patches = power_on();

namespace {

// Lies outside the range of a 16-bit script word, so it cannot be mistaken for a real argument,
// not even -1.
constexpr int32_t ABSENT = INT32_MIN; // a script argument past the word count
constexpr int64_t XP_MAX = 9999999;

// One destination, with a map number for each region but a single position that serves both.
struct fast_travel_area {
    uint16_t map[2]; // region 0, region 1
    int32_t x, y;    // 1/256 units
};

// Row order is the area number less one: area 12 is the twelfth row, which gives map 0x292 in
// region 1. Rows must not be sorted or dropped.
const fast_travel_area fast_travel_table[FAST_TRAVEL_AREAS] = {
    {{0x267, 0x2CF}, 38686, 178983},  {{0x266, 0x2CE}, 135635, 114668}, {{0x265, 0x2CD}, 175891, 76459},
    {{0x262, 0x2CA}, 221247, 143146}, {{0x264, 0x2CC}, 140088, 114794}, {{0x26F, 0x2D6}, 190842, 170543},
    {{0x228, 0x297}, 79728, 206286},  {{0x24D, 0x2B7}, 200458, 176851}, {{0x268, 0x2D0}, 32520, 87528},
    {{0x261, 0x2C9}, 209802, 104242}, {{0x263, 0x2CB}, 66356, 74958},   {{0x223, 0x292}, 103672, 85128},
    {{0x238, 0x2A5}, 124294, 91646},  {{0x225, 0x294}, 245462, 124066}, {{0x22E, 0x29C}, 139226, 119768},
    {{0x22B, 0x29A}, 131158, 208544}, {{0x24C, 0x2B6}, 119592, 214191}, {{0x220, 0x28F}, 160127, 175488},
    {{0x23D, 0x2AA}, 67512, 121476},  {{0x200, 0x270}, 186824, 102500}, {{0x222, 0x291}, 87454, 66170},
    {{0x21E, 0x28D}, 111434, 91323},  {{0x227, 0x296}, 93870, 160229},  {{0x229, 0x298}, 202275, 140071},
    {{0x22A, 0x299}, 124997, 169747}, {{0x249, 0x2B3}, 84211, 84884},   {{0x24B, 0x2B5}, 177438, 134580},
    {{0x247, 0x2B1}, 165214, 175746}, {{0x24A, 0x2B4}, 238112, 147459}, {{0x21D, 0x28C}, 225700, 164434},
    {{0x22C, 0x29B}, 121278, 67293},  {{0x232, 0x2A0}, 88798, 70093},   {{0x21F, 0x28E}, 152401, 96119},
    {{0x25D, 0x2C6}, 137276, 186980}, {{0x248, 0x2B2}, 151850, 133014}, {{0x242, 0x2AF}, 168262, 121823},
    {{0x239, 0x2A6}, 43514, 70079},   {{0x235, 0x2A3}, 234910, 67359},  {{0x25A, 0x2C3}, 125323, 133383},
    {{0x258, 0x2C1}, 134408, 109539}, {{0x23C, 0x2A9}, 153707, 128746}, {{0x23E, 0x2AB}, 151383, 184308},
    {{0x234, 0x2A2}, 253014, 128892}, {{0x237, 0x2A4}, 184837, 67238},  {{0x23A, 0x2A7}, 168058, 229804},
    {{0x23B, 0x2A8}, 276466, 169065},
};

struct inn_pair {
    int32_t field_map;
    int32_t inn_map;
};

// Pairs a map with the inn map whose save screen it uses. Maps of both fast travel regions appear,
// for example 0x223 and 0x292, each with its own inn map.
const inn_pair inn_table[] = {
    {0x20A, 0xC01}, {0x223, 0xC12}, {0x230, 0xC02}, {0x238, 0xC03}, {0x23F, 0xC04}, {0x247, 0xC05}, {0x249, 0xC14},
    {0x25B, 0xC13}, {0x25D, 0xC06}, {0x263, 0xC15}, {0x269, 0xC07}, {0x26D, 0xC08}, {0x26F, 0xC09}, {0x279, 0xC0A},
    {0x292, 0xC0B}, {0x29E, 0xC0C}, {0x2A5, 0xC16}, {0x2AC, 0xC0D}, {0x2B1, 0xC0E}, {0x2B3, 0xC18}, {0x2C4, 0xC17},
    {0x2C6, 0xC0F}, {0x2CB, 0xC19}, {0x2D1, 0xC10}, {0x2D6, 0xC11},
};

// Stands in for an inn's map when the player opens the save screen somewhere that has no entry in
// inn_table.
constexpr int32_t SAVE_SCREEN_MAP = 0xC00;

// Global-save record layout (inside the slot image, after the game's own bytes).
enum : uint32_t {
    // The seven words fill bytes 12 to 39, so GLOBAL_SAVE_RECORD_BYTES has to be at least 40. The
    // check byte sits at 5, before GS_CHECKED_FROM, and so never enters its own sum; the magic and
    // version are compared directly instead.
    GS_MAGIC = 0,
    GS_VERSION = 4,
    GS_CHECK = 5,
    GS_FLAGS_WORD = 8,
    GS_FLAGS_BYTE = 10,
    GS_MAP_WORDS = 12, // seven words
    GS_CHECKED_FROM = 8,
};
// Counts words 1 to 7. Word 0, the map number, is left out of the record and rebuilt from the
// player's map on restore.
constexpr int32_t MAP_STATE_WORDS = 7;

const char* const xp_kind_names[] = {"experience", "form experience", "bits"};
const char* const training_kind_names[] = {"round", "bonus round", "bonus round (twice in a row)"};

// Returns 0 for a map without an inn, which callers use as a plain yes or no.
int32_t inn_of(int32_t map) {
    for (const inn_pair& p : inn_table)
        if (p.field_map == map) return p.inn_map;
    return 0;
}

// Guards the upper end only; callers pass an index that is never negative.
int32_t word_at(const int16_t* script, int32_t count, int32_t i) { return i < count ? script[i] : ABSENT; }

// An XOR over the payload up to the record's end, unused bytes included. That is why the store
// clears the whole record first: leftovers there would otherwise count.
uint8_t record_check(const uint8_t* record) {
    uint8_t x = 0;
    for (uint32_t i = GS_CHECKED_FROM; i < GLOBAL_SAVE_RECORD_BYTES; i++) x ^= record[i];
    return x;
}

// Map-state word k (0 = the map it belongs to, 1 = layer, 2 = variant, 3 = depth, 5 = darkness,
// 6 = height).
uint8_t* map_state_word(int32_t k) { return game_gamestate() + GAMESTATE_MAP_STATE + 4 * (uint32_t)k; }

// The record's map-state word k as the game would read it.
int32_t record_word(const uint8_t* record, int32_t k) { return game_read_i32(record + GS_MAP_WORDS + 4 * (k - 1)); }

// The words the field takes as an index or a switch hold only what the game writes there: the
// layer picks one of the walk slots, the variant is 0 or 0x20, the darkness 0 or 1.
bool map_state_in_range(const uint8_t* record) {
    // Record words are numbered from 1, so layer, variant and darkness sit at offsets 12, 16 and
    // 28. The remaining words are not range-checked here.
    const int32_t layer = record_word(record, 1), variant = record_word(record, 2), dark = record_word(record, 5);
    return layer >= 0 && layer < (int32_t)FIELD_WALK_SLOTS && (variant == 0 || variant == 0x20) &&
           (dark == 0 || dark == 1);
}

int32_t player_map() { return game_read_i32(game_gamestate() + GAMESTATE_PLAYER_MAP); }

// An empty slot gives -1, which is lower than a real level and so cannot become the party's
// highest.
int32_t member_level(int32_t slot) {
    const int16_t* stats = game_creature_stats(game_party_member(slot));
    return stats ? stats[0] : -1;
}

} // namespace

// Also wipes what the mods' start callbacks wrote: xp_boost_active, for example, stays 0 until
// xp_boost_start runs again.
void patches_clear() { patches = power_on(); }

// Other rates leave the game's word as it is rather than clearing it.
void game_apply_rate(int64_t rate) {
    if (rate == 60) *game_records_60hz() = 1;
}

// Walks the script one command at a time, stepping over each command's arguments. The widths
// matter: a wrong one would take an argument for a command, and a 0 among the arguments would look
// like the end. For the words 1, 5, 10, 98, 7, 0 it reports a reaction, a multi-hit, sound 98 with
// argument 7, and length 6.
void battle_script_scan(const int16_t* script, int32_t count, int32_t caller, battle_script_scan_result* out) {
    *out = battle_script_scan_result{};
    bool sound_found = false;
    for (int32_t i = 0; i < count;) {
        int32_t w = script[i];
        // Both arguments are fetched before the command is known, so near the end of the count
        // they may be ABSENT.
        int32_t a1 = word_at(script, count, i + 1);
        int32_t a2 = word_at(script, count, i + 2);
        switch (w) {
        case 0:
        case 255:
            // Only an end command sets this. When a step runs past count, the loop just stops and
            // ended stays 0, which tells the caller the length is unknown.
            out->ended = 1;
            out->length = i + 1;
            return;
        case 1:
            // A missing argument counts as a reaction as well; only 5 marks a multi-hit.
            if (a1 == 0 || a1 == 5 || a1 == ABSENT) out->has_reaction = 1;
            if (a1 == 5) out->multi_hit = 1;
            i += 2;
            break;
        case 2:
            if (a1 == 3 || a1 == 4)
                i += 7;
            else if (a1 == 7 || a1 == 8)
                i += 4;
            else if (a1 == 1 || a1 == 2 || a1 == 9)
                i += 3;
            else if (a1 == 5 && word_at(script, count, i + 3) == 4)
                i += 5;
            else
                i += 4;
            break;
        case 3: i += a1 == 1 ? 3 : 6; break;
        case 6: i += a1 == 1 ? 3 : 9; break;
        case 4:
            // This test goes first because it fixes the width at three words whatever the first
            // argument is; caller matters nowhere else in the scan.
            if (a2 == -1 || (a2 == 56 && caller == -1))
                i += 3;
            else
                i += a1 == 1 ? 3 : 5;
            break;
        case 5: i += a2 == 1 ? 17 : 4; break;
        case 7: i += 3; break;
        case 11: i += 2; break;
        case 10:
            // Only the first 98 or 99 is kept. Later ones, and other values, are merely stepped
            // over.
            if ((a1 == 98 || a1 == 99) && !sound_found) {
                sound_found = true;
                out->sound = a1;
                // Keeps the ABSENT marker from leaking out as a sound argument.
                out->sound_argument = a2 == ABSENT ? 0 : a2;
            }
            i += 3;
            break;
        default: i += 1; break;
        }
    }
}

// Decides how a battle script is cut. The result is -1 for no cut, 0 for ending at the hit, or the
// hit count plus one when the target's reaction is to follow: a count of 2 gives 3. The sound
// outputs are cleared first, so they hold 0 on the -1 path, and they are filled for both kinds of
// cut. The script must be readable for BATTLE_SCRIPT_SCAN_MAX words unless it ends well before
// that.
int32_t patch_battle_animations(const int16_t* script, int32_t caller, const int32_t attack[4], int32_t default_sound,
                                int32_t* out_sound, int32_t* out_sound_argument) {
    *out_sound = 0;
    *out_sound_argument = 0;
    battle_script_scan_result r;
    battle_script_scan(script, BATTLE_SCRIPT_SCAN_MAX, caller, &r);
    int32_t hits = attack[3];
    if (!r.ended || hits > 3) return -1;
    const char* sound_note = "";
    if (r.sound) {
        // Sound 98 looks at the first attack number and 99 at the fourth; where that number is 3
        // the sound becomes 56, otherwise the caller's default.
        bool special = (r.sound == 98 && attack[0] == 3) || (r.sound == 99 && attack[3] == 3);
        *out_sound = special ? 56 : default_sound;
        *out_sound_argument = r.sound_argument;
        sound_note = ", its hit sound";
    }
    const char* multi = r.multi_hit ? " (multi-hit)" : "";
    if (r.has_reaction && (patches.hit_reaction || hits == 2)) {
        port_log("battle animations: frame %ld: a script of %d words cut%s; the target's reaction %d%s",
                 (long)port_frames, r.length, multi, hits + 1, sound_note);
        return hits + 1;
    }
    port_log("battle animations: frame %ld: a script of %d words cut%s; ended%s", (long)port_frames, r.length,
             r.has_reaction ? "" : " (no reaction in it)", sound_note);
    return 0;
}

void patch_global_save_screen() {
    int32_t map = player_map();
    // Remembered for patch_global_save_allowed, where 0 means the screen was not opened through
    // this hook.
    patches.gs_opened_from = map;
    int32_t inn = inn_of(map);
    game_set_pending_map(inn ? inn : SAVE_SCREEN_MAP, -1);
    port_log("global save: frame %ld: the save screen from map 0x%X%s", (long)port_frames, (unsigned)map,
             inn ? " (an inn's map)" : "");
}

int32_t patch_global_save_allowed(int32_t allowed) {
    if (patches.gs_opened_from == 0) return allowed;
    int32_t from = patches.gs_opened_from;
    // Cleared on first use, so a later visit to the save screen by the game's own route gets its
    // answer unchanged.
    patches.gs_opened_from = 0;
    // The game's answer stands only if the starting map has an inn; from elsewhere it is forced to
    // 0.
    return inn_of(from) ? allowed : 0;
}

// Appends the record behind the game's own bytes, so the image needs room for both. The check byte
// is written last, since it covers the flags and map words copied before it.
void patch_global_save_store(uint8_t* slot_image) {
    if (!patches.global_save_active) return;
    uint8_t* record = slot_image + SAVE_SLOT_GAMESTATE_BYTES;
    memset(record, 0, GLOBAL_SAVE_RECORD_BYTES);
    memcpy(record + GS_MAGIC, "GSAV", 4);
    record[GS_VERSION] = 1;
    const uint8_t* flags = game_story_flags();
    memcpy(record + GS_FLAGS_WORD, flags, 2);
    record[GS_FLAGS_BYTE] = flags[2];
    for (int32_t k = 0; k < MAP_STATE_WORDS; k++) memcpy(record + GS_MAP_WORDS + 4 * k, map_state_word(k + 1), 4);
    record[GS_CHECK] = record_check(record);
    port_log("global save: frame %ld: the map's state saved with the slot (map 0x%X, layer %d, depth %d)",
             (long)port_frames, (unsigned)player_map(), game_read_i32(map_state_word(1)),
             game_read_i32(map_state_word(3)));
}

void patch_global_save_restore(const uint8_t* slot_image) {
    if (!patches.global_save_active) return;
    const uint8_t* record = slot_image + SAVE_SLOT_GAMESTATE_BYTES;
    // An older or ordinary slot fails here and loads as the game would load it. All tests come
    // before the first write, so a refused record changes nothing.
    if (memcmp(record + GS_MAGIC, "GSAV", 4) != 0 || record[GS_VERSION] != 1 || record[GS_CHECK] != record_check(record)) {
        port_log("global save: frame %ld: the slot carries no map state: a plain load", (long)port_frames);
        return;
    }
    if (!patches.restore_map_state) {
        port_log("global save: frame %ld: the slot's map state not restored (restore_map_state off)", (long)port_frames);
        return;
    }
    // A card made outside the game can carry any words behind a right check byte.
    if (!map_state_in_range(record)) {
        port_log("global save: frame %ld: the slot's map state is out of range (layer %d, variant 0x%X, darkness %d): "
                 "a plain load",
                 (long)port_frames, record_word(record, 1), (unsigned)record_word(record, 2), record_word(record, 5));
        return;
    }
    uint8_t* flags = game_story_flags();
    memcpy(flags, record + GS_FLAGS_WORD, 2);
    flags[2] = record[GS_FLAGS_BYTE];
    for (int32_t k = 0; k < MAP_STATE_WORDS; k++) memcpy(map_state_word(k + 1), record + GS_MAP_WORDS + 4 * k, 4);
    int32_t map = player_map();
    // The record has no map number, so word 0 is taken from the player's map. The slot's game
    // state must therefore already be in place when this runs.
    game_write_i32(map_state_word(0), map);
    port_log("global save: frame %ld: the map's state restored (map 0x%X, layer %d, depth %d, height 0x%X)",
             (long)port_frames, (unsigned)map, game_read_i32(map_state_word(1)), game_read_i32(map_state_word(3)),
             (unsigned)game_read_i32(map_state_word(6)));
}

// Slots outside 0 to 2 are ignored. A note stays until the next one for that slot, so it must be
// given before patch_party_xp for the same battle.
void patch_party_xp_note(int32_t slot, int32_t knocked_out) {
    if (slot >= 0 && slot < 3) patches.px_ko[slot] = knocked_out != 0;
}

int32_t patch_party_xp(int32_t slot, int32_t took_part, int32_t experience) {
    int32_t level = member_level(slot);
    bool knocked_out = slot >= 0 && slot < 3 && patches.px_ko[slot];
    int64_t result;
    const char* text;
    // A fighter who was knocked out does not get the full amount but is treated like a member who
    // sat out, if the option allows a share at all.
    if (took_part && !knocked_out) {
        result = experience;
        text = "took part";
    } else {
        text = knocked_out ? "knocked out" : "sat out";
        if (knocked_out && !patches.party_xp_knocked_out) {
            result = 0;
        } else {
            // Rounds down in 64 bits, so a large amount cannot overflow: 50 percent of 250 is 125.
            result = (int64_t)experience * patches.party_xp_share / 100;
            // A share too small to survive the division becomes 1, unless the share is set to 0
            // percent.
            if (result == 0 && experience > 0) result = patches.party_xp_share > 0 ? 1 : 0;
        }
    }
    const char* note = "";
    if (patches.party_xp_catch_up && result > 0) {
        // Starting from the member's own level keeps the gap from going negative.
        int32_t top = level;
        for (int32_t s = 0; s < 3; s++) {
            int32_t l = member_level(s);
            if (l > top) top = l;
        }
        int32_t gap = top - level;
        // Ten percent per level, capped at 100 from ten levels on. Three levels behind, 125 gains
        // 37 and becomes 162. Fighters receive this bonus too.
        int64_t bonus = 10 * (int64_t)gap < 100 ? 10 * (int64_t)gap : 100;
        result += result * bonus / 100;
        if (gap > 0) note = " (catch-up)";
    }
    port_log("party xp: frame %ld: slot %d (level %d) %s: %d of the fighters' %d%s", (long)port_frames, slot, level,
             text, (int)result, experience, note);
    return (int32_t)result;
}

int32_t patch_xp_boost(int32_t kind, int32_t amount) {
    if (kind < 0 || kind > 2 || amount < 1) return amount;
    // Tenths times amount in 64 bits, rounded down: 35 at 15 tenths gives 52. The tenths must have
    // been set first, as zeros would turn the amount into 0.
    int64_t result = (int64_t)amount * patches.xb_tenths[kind] / 10;
    if (result > XP_MAX) result = XP_MAX;
    port_log("xp boost: frame %ld: %s %d -> %lld", (long)port_frames, xp_kind_names[kind], amount, (long long)result);
    return (int32_t)result;
}

void patch_level_up_recover(int32_t creature) {
    int16_t* stats = game_creature_stats(creature);
    if (!stats) return;
    // Logged before the writes, while the old HP and MP are still there to show.
    port_log("level up recover: frame %ld: Vexling %d level %d: HP %d -> %d, MP %d -> %d", (long)port_frames, creature,
             stats[0], stats[2], stats[3], stats[4], stats[5]);
    stats[2] = stats[3];
    stats[4] = stats[5];
}

void patch_encounter_skipped(int32_t map_id, int32_t area) {
    port_log("random encounters: frame %ld: map 0x%X, area %d: the encounter skipped", (long)port_frames,
             (unsigned)map_id, area);
}

int32_t patch_fade_steps(int32_t n) {
    int32_t s = patches.fast_transitions_speed;
    if (n <= 1 || s == 0) return n;
    // Rounding up keeps at least one step: 5 becomes 3 and 2 becomes 1.
    return s == 1 ? (n + 1) / 2 : 1;
}

int32_t patch_fade_delay(int32_t remaining, int32_t step) {
    int32_t s = patches.fast_transitions_speed;
    if (s == 0 || step <= 0 || step >= remaining) return 0;
    // The steps needed to cover the rest, rounded up, less the last one. With 100 remaining and a
    // step of 30 that is 3, which leaves 10 for a final step.
    int32_t q = (remaining + step - 1) / step - 1;
    return s == 1 ? 1 : q;
}

int32_t patch_fade_speed(int32_t n) {
    int32_t s = patches.fast_transitions_speed;
    // Halving rounds down, so 1 already becomes 0 at fast speed.
    return s == 0 ? n : s == 1 ? n / 2 : 0;
}

int32_t patch_fade_limit(int32_t n) {
    int32_t s = patches.fast_transitions_speed;
    return s == 0 ? n : s == 1 ? 2 * n : 1024;
}

int32_t patch_fast_travel(int32_t region, int32_t area) {
    // Areas count from 1 and regions from 0. Anything else returns 0 before the game state is
    // touched.
    if (area < 1 || area > FAST_TRAVEL_AREAS || region < 0 || region > 1) return 0;
    const fast_travel_area& a = fast_travel_table[area - 1];
    uint8_t* g = game_gamestate();
    game_write_i32(g + GAMESTATE_PLAYER_MAP, a.map[region]);
    game_write_i32(g + GAMESTATE_PLAYER_X, a.x);
    game_write_i32(g + GAMESTATE_PLAYER_Y, a.y);
    port_log("fast travel: frame %ld: area %d of region %d: map 0x%X at (%d, %d) on leaving the menus",
             (long)port_frames, area, region, (unsigned)a.map[region], a.x / 256, a.y / 256);
    return 1;
}

// Keeps a region number for patch_fast_travel_get; before the first call that returns -1, the
// power-on value.
void patch_fast_travel_set(int32_t region) { patches.tr_images = region; }
int32_t patch_fast_travel_get() { return patches.tr_images; }

int32_t patch_training_success(int32_t chance, int32_t kind) {
    int32_t result;
    switch (kind) {
    case 0: result = 100; break;
    case 1: result = patches.training_bonus_round >= 1 ? 100 : chance; break;
    case 2: result = patches.training_bonus_round == 2 ? 100 : chance; break;
    // Returns before the log line, because training_kind_names has names for kinds 0 to 2 only.
    default: return chance;
    }
    port_log("training success: frame %ld: %s chance %d -> %d", (long)port_frames, training_kind_names[kind], chance,
             result);
    return result;
}

// Covers values that carry over between frames, along with the boost tenths. Switches such as
// xp_boost_active and encounters_off are not among the blocks.
void patches_state(state_stream* s) {
    state_block(s, "gs_opened_from", &patches.gs_opened_from, 4);
    state_block(s, "px_ko", patches.px_ko, sizeof patches.px_ko);
    state_block(s, "xb_tenths", patches.xb_tenths, sizeof patches.xb_tenths);
    state_block(s, "tr_images", &patches.tr_images, 4);
    state_block(s, "port_field_slots", patches.port_field_slots, sizeof patches.port_field_slots);
    state_block(s, "port_field_wide", &patches.port_field_wide, 4);
}
