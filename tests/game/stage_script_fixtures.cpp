// The fake field of the stage-script tests and the loading of a stage script.
#include "game/stage_script_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/vram_images.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_far_sprites.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_import.h"
#include "src/wstag/wstag_registry.h"
#include "support/picture_builder.h"

namespace {

// Provides the stage-script tests with a field to run against, overlay images to import and
// readers for expectations written as text. A loaded overlay gets marker tables in its
// descriptor's data, then `stage_entry` fills `field_stage_info` and `stage_task` runs the first
// frame, after which the expectation helpers compare the results. While a `fake_field` lives, map
// and flag calls are recorded through this pointer, so one may exist at a time. In `stage_file`, a
// recipe is turned into machine code and tables at fixed addresses for the importer to read. Game
// mode, language and flags are global and must be set before the code that reads them.
fake_field* active;
// A copy of the function table taken before the hook goes in. `record_flag_set` writes through it;
// going through `gamestate_flags` would call the recorder again.
gamestate_flags_record real_flags;

// Only records: no map data is stored while the fake is in place.
void record_set_map_data(int32_t slot, int32_t value) { active->calls.push_back({"field_set_map_data", slot, value}); }

// The answer is 0 for any slot. The call has one argument, so the record's second value is 0, and
// expected calls must say the same.
int32_t record_map_is_new(int32_t slot) {
    active->calls.push_back({"field_map_is_new", slot, 0});
    return 0;
}

// Records the call and then really stores the flag, so a later `gamestate_flag_test` sees the
// value.
void record_flag_set(int32_t id, int32_t value) {
    active->calls.push_back({"gamestate_flag_set", id, value});
    real_flags.gamestate_flag_set(id, value);
}

// A lone end word. It gives scripted events a non-null script that holds no commands.
const int16_t end_script[] = {0x0000};

// An encounter record without areas or battle list: a flag of group 0x74 requests no battle.
const field_encounter_record stage_script_encounter_record = {};

} // namespace

// The map pieces' marker is a whole table that ends at once (margin 0), so a routine that walks
// the pieces reads none.
const uint8_t stage_script_map_sprites[sizeof(map_piece)] = {1};
// Markers are recognised by address: the init checks compare pointers and not contents, so each
// table needs an object of its own.
const uint8_t stage_script_map_objects[1] = {2}, stage_script_sheets[1] = {4};
const uint8_t* const stage_script_encounters = (const uint8_t*)&stage_script_encounter_record;
namespace {
// Separate objects, although their contents are equal, so that a test can tell by address which of
// the choices an init took.
const field_encounter_record second_encounter_set = {}, third_encounter_set = {};
const uint8_t second_map_objects[1] = {3};
} // namespace
// The first choice is the same object as the plain encounter table, so an init that keeps the
// first set gives the same pointer as one without a choice.
const uint8_t* const stage_script_encounter_sets[3] = {stage_script_encounters, (const uint8_t*)&second_encounter_set,
                                                       (const uint8_t*)&third_encounter_set};
const uint8_t* const stage_script_map_object_sets[2] = {stage_script_map_objects, second_map_objects};
// Holds just the null that closes a placement list, so no actor is placed.
const field_actor_placement* const stage_script_actors[1] = {nullptr};

// The member initialisers copy both function tables before the body replaces entries in them. The
// recorders append to `calls` through `active`, so that is set before they are installed.
fake_field::fake_field() : map_(field_map_funcs), flags_(gamestate_flags) {
    active = this;
    real_flags = gamestate_flags;
    field_map_funcs.field_set_map_data = record_set_map_data;
    field_map_funcs.field_map_is_new = record_map_is_new;
    gamestate_flags.gamestate_flag_set = record_flag_set;
}

// Puts back both whole tables, which also undoes any other change made to them during the fake's
// life.
fake_field::~fake_field() {
    field_map_funcs = map_;
    gamestate_flags = flags_;
    active = nullptr;
}

// Loads the overlay and then fills the tables that an import would fill, with markers instead of
// file contents. They belong to the descriptor and are shared, so a test's changes to a field set
// here last until the next load. A name without a descriptor or overlay fails the test and gives
// null.
const wstag_desc* stage_script_load(const char* name) {
    const wstag_desc* d = wstag_desc_named(name);
    if (!d) {
        ADD_FAILURE() << "no stage script " << name;
        return nullptr;
    }
    const overlay_desc* o = wstag_overlay(d);
    if (!o) {
        ADD_FAILURE() << "no overlay " << name;
        return nullptr;
    }
    overlay_load(2, o->file_id, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    wstag_tables* t = d->data;
    for (int32_t i = 0; i < d->event_count; i++) {
        // A constructed event has no script, and the null keeps it distinguishable from a scripted
        // one.
        t->scripts[i] = d->events[i].constructed ? nullptr : end_script;
        // Each event gets a number of its own, so a text attached to the wrong event shows up in
        // the comparison.
        t->text_entries[i] = (uint16_t)(STAGE_SCRIPT_TEXT_ENTRY + i);
    }
    t->map_sprites = stage_script_map_sprites;
    t->map_objects = stage_script_map_objects;
    t->encounter_areas = stage_script_encounters;
    t->sprite_sheets = stage_script_sheets;
    t->actors = stage_script_actors;
    for (int32_t i = 0; i < 3; i++) t->encounter_choices[i] = stage_script_encounter_sets[i];
    for (int32_t i = 0; i < 2; i++) t->map_object_choices[i] = stage_script_map_object_sets[i];
    // The start for overlays that take it from their data; `stage_table_start` expects the same
    // three constants for a cell that says "data".
    t->start[0] = STAGE_SCRIPT_START_X;
    t->start[1] = STAGE_SCRIPT_START_Y;
    t->start[2] = STAGE_SCRIPT_START_DIR;
    t->start_known = true;
    return d;
}

namespace stage_file {

// Cuts the words off at the end of the image and writes nothing when the address lies past it. Two
// words fit eight bytes before the end, and the rest are dropped, which lets a recipe build a
// short file.
void put_words(std::vector<uint8_t>& image, uint32_t address, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> b = bytes(words);
    size_t at = address - BASE;
    if (at >= image.size()) return;
    memcpy(image.data() + at, b.data(), std::min(b.size(), image.size() - at));
}

// Writes the low byte first, so 0x0102 becomes 02 01. There is no cut at the end of the image
// here: the caller must pass a list that fits.
void put16(std::vector<uint8_t>& image, uint32_t address, const std::vector<uint16_t>& halves) {
    for (size_t i = 0; i < halves.size(); i++) {
        image[address - BASE + 2 * i] = (uint8_t)halves[i];
        image[address - BASE + 2 * i + 1] = (uint8_t)(halves[i] >> 8);
    }
}

const std::vector<uint16_t> script_a = {0x0102, 2, 100, 200, 3, 0x0302, 2, 0x0000};
// Has no end word of its own. The image starts out as zeros, so the halfword after it reads as the
// end as long as nothing else is written there.
const std::vector<uint16_t> script_b = {0x0300, 30, 0x0304, 0x201, 10, 20, 0, 0x0101, 9, 9, 9};

// Values for a WSTAG200 file with two events. A text such as 274 << 16 | 0x21 means file 274,
// entry 0x21. Fields not set here keep the defaults of `stage_recipe`, and tests change single
// fields of the result to make variants.
stage_recipe wstag200_recipe() {
    stage_recipe r{};
    r.tiles = 406, r.sprites = 0x1970000, r.texture = 798, r.text_base = 197, r.start_x = 1000, r.start_y = 236;
    r.dir = 1;
    r.tint[0] = 84, r.tint[1] = 103, r.tint[2] = 150, r.tint[3] = 0;
    r.bank = 4, r.music = 0x60100000;
    r.second_pairs = {{31, 0x607C0000}};
    r.slots = {{0, 0x1970001}, {7, 0x1970002}};
    r.events = {{50, SCRIPT_A, 274u << 16 | 0x21, 0, HANDLER_50}, {52, SCRIPT_B, 274u << 16 | 0x22, 0, HANDLER_52}};
    return r;
}

stage_recipe wstag202_recipe() {
    stage_recipe r{};
    r.entry = 0x800A5E90;
    // The sprites are entry 1 of file 0x339 here, while slot 0 takes entry 0; in the WSTAG200
    // recipe it is the other way round.
    r.tiles = 824, r.sprites = 0x3390001, r.texture = 823, r.text_base = 197, r.start_x = 309, r.start_y = 293;
    r.tint[0] = 84, r.tint[1] = 103, r.tint[2] = 150;
    r.bank = 4, r.music = 0x60100000;
    r.second_pairs = {{31, 0x607C0000}};
    r.slots = {{0, 0x3390000}, {7, 0x3390002}};
    // Handler 0 makes an event without a completion.
    r.events = {{220, SCRIPT_A, 274u << 16 | 0x30, 0, 0}};
    return r;
}

// Builds an overlay file in memory: an entry routine that creates the stage task and calls the
// init, an init that stores each value into the field's info block, and the tables those stores
// point to. Everything goes to a fixed address, and a later write replaces an earlier one where
// they overlap, so the order of the writes matters when a test moves a table.
std::vector<uint8_t> stage_image(const stage_recipe& r) {
    std::vector<uint8_t> image(r.image_bytes, 0);
    code entry;
    entry.li(a0, r.stage_task);
    // The task creator is called through a pointer in memory, with the stage task's address in a0.
    // The nop after each jump fills its delay slot.
    entry.w.push_back(lui(t0, hi(TASK_CREATE_SLOT)));
    entry.w.push_back(lw(t0, lo(TASK_CREATE_SLOT), t0));
    entry.w.push_back(jalr(ra, t0));
    entry.w.push_back(nop());
    // Two ways to reach the same init: by its address loaded from `INIT_POINTER`, or by a direct
    // jump. The pointer is written to the image in both cases.
    if (r.init_through_table) {
        entry.w.push_back(lui(t1, hi(INIT_POINTER)));
        entry.w.push_back(lw(t1, lo(INIT_POINTER), t1));
        entry.w.push_back(jalr(ra, t1));
    } else {
        entry.w.push_back(jal(INIT));
    }
    entry.w.push_back(nop());
    entry.w.push_back(jr(ra));
    entry.w.push_back(nop());
    put_words(image, r.entry, entry.w);
    put_words(image, INIT_POINTER, {INIT});

    code init;
    // s0 holds the address of the info block throughout the init, and the stores below name
    // offsets from it.
    init.li(s0, INFO);
    init.store(0x08, (uint32_t)r.tiles);
    init.store(0x0C, (uint32_t)r.sprites);
    init.store(0x10, r.pieces);
    for (size_t i = 0; i < r.map_objects.size(); i++) {
        // The first address is stored unconditionally and a further one behind a branch, so it
        // replaces the first when the branch lets it through. The argument is the number of
        // instructions to skip: 3 for one store, 6 for two.
        if (i) init.unless_mode_below_20(3);
        init.store(0x14, r.map_objects[i]);
    }
    init.store(0x1C, (uint32_t)r.texture);
    init.store(0x28, r.sheets);
    init.store(0x4C, ACTORS);
    // Loads the language when the init runs and adds the text base, so with base 197 and language
    // 2 the text file is 199.
    init.w.push_back(lui(t1, hi(LANGUAGE)));
    init.w.push_back(lw(t1, lo(LANGUAGE), t1));
    init.w.push_back(addiu(t1, t1, (int16_t)r.text_base));
    init.w.push_back(sw(t1, 0x44, s0));
    for (size_t i = 0; i < r.encounters.size() && !r.encounter_lookup; i++) {
        if (i) init.unless_mode_below_20(3);
        init.store(0x20, r.encounters[i]);
    }
    // The other form: the init passes the first table and the halfword at `GATE_A` to a field
    // routine and stores the address it returns, instead of storing a constant.
    if (r.encounter_lookup) {
        init.w.push_back(lui(t2, hi(FIELD_TABLE_3 + 12)));
        init.w.push_back(lw(t2, lo(FIELD_TABLE_3 + 12), t2));
        init.li(a0, r.encounters[0]);
        init.w.push_back(lui(a1, hi(GATE_A)));
        init.w.push_back(lhu(a1, lo(GATE_A), a1));
        init.w.push_back(jalr(ra, t2));
        init.w.push_back(nop());
        init.w.push_back(sw(v0, 0x20, s0));
    }
    // Without events the info block's event pointer is not written at all.
    if (!r.events.empty()) init.store(0x24, r.events_at);
    // Positions are stored in 256ths, so 1000 becomes 256000. The fraction lets a test write an x
    // that is not a whole number.
    init.store(0x2C, (uint32_t)(r.start_x * 256 + r.start_x_fraction));
    init.store(0x30, (uint32_t)r.start_y * 256);
    init.store(0x34, (uint32_t)r.dir);
    // The four tint bytes share one word with the first lowest: 84, 103, 150, 0 gives 0x00966754.
    init.store(0x38, (uint32_t)(r.tint[0] | r.tint[1] << 8 | r.tint[2] << 16 | r.tint[3] << 24));
    // True when the second sound pair is worked into the stores of the loop below. Otherwise the
    // pair follows after the slot calls, behind a branch of its own.
    const bool pair_by_branch = r.sound_shape != stage_recipe::SOUND_SECOND_BEHIND_BRANCH;
    const uint32_t bank_2 = r.second_pairs.empty() ? 0 : (uint32_t)r.second_pairs[0].first;
    const uint32_t music_2 = r.second_pairs.empty() ? 0 : (uint32_t)r.second_pairs[0].second;
    for (uint32_t offset : {0x3Cu, 0x40u}) {
        const uint32_t first = offset == 0x3C ? (uint32_t)r.bank : (uint32_t)r.music;
        const uint32_t second = offset == 0x3C ? bank_2 : music_2;
        switch (r.sound_shape) {
        case stage_recipe::SOUND_SECOND_BEHIND_BRANCH: init.store(offset, first); break;
        case stage_recipe::SOUND_VALUE_BY_BRANCH: init.store_chosen(offset, first, second); break;
        case stage_recipe::SOUND_STORE_IN_EACH_SIDE: init.store_in_each_side(offset, first, second); break;
        case stage_recipe::SOUND_STORE_IN_EACH_SIDE_SECOND_FIRST: init.store_in_each_side(offset, second, first); break;
        }
    }
    // One call for each slot, in the recipe's order, through the first entry of the table; the
    // optional call after them uses the entry 16 bytes further on, with argument 0.
    for (const auto& [slot, value] : r.slots) init.call_slot(FIELD_TABLE_1, {(uint32_t)slot, (uint32_t)value});
    if (r.map_is_new) init.call_slot(FIELD_TABLE_1 + 16, {0});
    for (const auto& [bank, music] : r.second_pairs) {
        // The loop above has already written this pair, so writing it again would add stores that
        // the chosen shape does not have.
        if (pair_by_branch) break;
        init.unless_mode_below_20(6);
        init.store(0x3C, (uint32_t)bank);
        init.store(0x40, (uint32_t)music);
    }
    // Replaces the music alone; the bank stored before it stays.
    for (int32_t music : r.more_music) {
        init.unless_mode_below_20(3);
        init.store(0x40, (uint32_t)music);
    }
    init.w.push_back(jr(ra));
    init.w.push_back(nop());
    put_words(image, INIT, init.w);

    // Packed records hold their fields one after the other; wide ones give every pointer 8
    // bytes at a multiple of 8.
    uint32_t event_stride = r.event_stride ? r.event_stride : r.wide ? 40 : 20;
    // Runs one step past the events to write the closing record with id -1.
    for (size_t i = 0; i <= r.events.size(); i++) {
        event_recipe e = i < r.events.size() ? r.events[i] : event_recipe{-1, 0, 0, 0, 0};
        uint32_t at = r.events_at + event_stride * (uint32_t)i;
        if (r.wide) {
            // Each pointer is followed by a zero upper half, which makes ten words or 40 bytes a
            // record, against five words or 20 bytes in the packed form.
            put_words(image, at, {(uint32_t)e.id, 0, e.script, 0, e.text, 0, e.constructor, 0, e.handler, 0});
        } else {
            put_words(image, at, {(uint32_t)e.id, e.script, e.text, e.constructor, e.handler});
        }
    }
    put16(image, SCRIPT_A, script_a);
    // Writes up to three 18-byte records, stopping before one that would cross the end of the
    // image.
    for (uint32_t p = 0; p < 3 && r.pieces - BASE + 18 * (p + 1) <= image.size(); p++) {
        uint8_t* piece = image.data() + (r.pieces - BASE) + 18 * p;
        for (uint32_t k = 0; k < 18; k++) piece[k] = (uint8_t)(0x10 * p + k + 1);
        // Replaces the running pattern in byte 2 with 8, 9 and 0; the pattern alone would give
        // 0x23 in the third record.
        piece[2] = p < 2 ? (uint8_t)(8 + p) : 0;
    }
    // Each byte depends on its position, so a copy that is shifted or comes from another table
    // does not match. The sheets use a different pattern for the same reason.
    for (uint32_t k = 0; k < 0x80; k++) image[OBJECTS - BASE + k] = (uint8_t)(k ^ 0x5A);
    for (uint32_t k = 0; k < 0x40; k++) image[r.sheets - BASE + k] = (uint8_t)(k + 0x80);
    put16(image, r.script_b_at, script_b);
    // A null pointer here makes a placement without talks.
    const uint32_t talks = r.actor_talks ? (uint32_t)TALKS : 0u;
    const std::vector<uint16_t> placed = {r.actor_kind, r.actor_sheet, (uint16_t)r.actor_x, (uint16_t)r.actor_y, 2, 0,
                                          0, 0};
    if (r.wide) {
        // The two pointers take 16 bytes in the wide form and 8 in the packed one, so the
        // halfwords that follow start at +16 or +8.
        put_words(image, ACTORS, {r.placement, 0, 0, 0});
        put_words(image, PLACEMENT, {PLACEMENT_CONDITIONS, 0, talks, 0});
        put16(image, PLACEMENT + 16, placed);
        // Two records, the second with a null condition pointer. `talk_end_flags` stands in that
        // second record, where a recipe can set it.
        put_words(image, TALKS, {TALK_CONDITIONS, 0, TALK_FLAGS, 0, 7, 0, 0, 0, r.talk_end_flags, 0, 9, 0});
    } else {
        put_words(image, ACTORS, {r.placement, 0});
        put_words(image, PLACEMENT, {PLACEMENT_CONDITIONS, talks});
        put16(image, PLACEMENT + 8, placed);
        put_words(image, TALKS, {TALK_CONDITIONS, TALK_FLAGS, 7, 0, 0, r.talk_end_flags, 9, 0});
    }
    // Encounter records (48 bytes, 8-byte pointer fields), an area of rate class 2 whose eight
    // entries alternate the two battles, a battle list of the second battle then the first.
    for (size_t i = 0; i < r.encounter_keys.size() && i < r.encounters.size(); i++)
        for (size_t k = 0; k < r.encounter_keys[i].size(); k++)
            put_words(image, r.encounters[i] + 48 * (uint32_t)k,
                      {0, (uint32_t)r.encounter_keys[i][k], 0, 0, r.area, 0, 0, 0, 0, 0, BATTLE_LIST, 0});
    // The second battle's address comes from the recipe, so a test can point it elsewhere while
    // the first stays in place.
    const uint32_t entry_0 = BATTLE_ENTRIES, entry_1 = r.area_entry_1;
    if (r.wide) {
        put_words(image, AREA, {2, 0, entry_0, 0, entry_1, 0, entry_0, 0, entry_1, 0, entry_0, 0, entry_1, 0,
                                entry_0, 0, entry_1, 0});
        put_words(image, BATTLE_LIST, {0, 0, entry_1, 0, entry_0, 0});
    } else {
        put_words(image, AREA, {2, 0, entry_0, entry_1, entry_0, entry_1, entry_0, entry_1, entry_0, entry_1});
        put_words(image, BATTLE_LIST, {0, 0, entry_1, entry_0});
    }
    put_words(image, BATTLE_ENTRIES, {12, 3, 4, 300, 5, 6});
    // Each of these three lists is one pair of halfwords closed by 0xFFFF.
    put16(image, PLACEMENT_CONDITIONS, {0x400D, 0, 0xFFFF});
    put16(image, TALK_CONDITIONS, {0x1234, 1, 0xFFFF});
    put16(image, TALK_FLAGS, {0x4001, 1, 0xFFFF});
    return image;
}

// Goes from a descriptor back to a recipe, so that a file built from it agrees with what the
// import compares. Handler and constructor addresses are handed out in event order to the events
// that need one; when a list runs out, the remaining events get 0.
stage_recipe descriptor_recipe(const wstag_desc& d, const std::vector<uint32_t>& handlers,
                               const std::vector<uint32_t>& constructors) {
    const wstag_init& in = d.init;
    stage_recipe r{};
    r.tiles = in.tiles_file, r.sprites = in.sprites_entry, r.texture = in.texture_file, r.text_base = in.text_base;
    r.start_x = in.start_x, r.start_y = in.start_y, r.dir = in.start_dir;
    memcpy(r.tint, in.tint, sizeof r.tint);
    r.bank = in.sound_bank, r.music = in.music;
    if (in.choice.kind != WSTAG_CHOICE_NONE) r.second_pairs = {{in.choice.sound_bank, in.choice.music}};
    // A negative slot ends the array before its full length.
    for (const wstag_slot& s : in.slots) {
        if (s.slot < 0) break;
        r.slots.push_back({s.slot, s.entry});
    }
    // Cleared first, because a default-made recipe may already hold tables that this descriptor
    // does not have.
    r.encounters.clear();
    if (in.tables & WSTAG_HAS_ENCOUNTERS) {
        // The bit for three sets is tested before the bit for two, and with neither there is one
        // set. The address list is then cut to that number.
        const size_t sets = in.tables & WSTAG_ENCOUNTERS_THREE ? 3 : in.tables & WSTAG_ENCOUNTERS_TWO ? 2 : 1;
        r.encounters = std::vector<uint32_t>{ENCOUNTERS, ENCOUNTERS_2, ENCOUNTERS_3};
        r.encounters.resize(sets);
        // One record for each set, with a key of its own. `stage_image` stops at the number of
        // encounter tables, so spare keys do no harm.
        r.encounter_keys = {{7}, {8}, {9}};
    }
    r.map_objects.clear();
    if (in.tables & WSTAG_HAS_MAP_OBJECTS) r.map_objects = {OBJECTS};
    if (in.tables & WSTAG_MAP_OBJECTS_TWO) r.map_objects.push_back(OBJECTS_2);
    size_t handler = 0, constructor = 0;
    for (int32_t i = 0; i < d.event_count; i++) {
        const wstag_event& e = d.events[i];
        // The index moves on only for an event that has a handler, so events without one do not
        // use up an address.
        const uint32_t h = e.has_handler && handler < handlers.size() ? handlers[handler++] : 0u;
        const uint32_t c = e.constructed && constructor < constructors.size() ? constructors[constructor++] : 0u;
        // The text's lower half is the event index. An event without a text file gets 0 instead of
        // a file number of 0 with an index.
        r.events.push_back({e.id, e.constructed ? 0u : (uint32_t)SCRIPT_A,
                            e.text_file ? (uint32_t)e.text_file << 16 | (uint32_t)i : 0u, c, h});
    }
    return r;
}

// Writes a routine that loads each table's address into a1, passes each task's address to the task
// creator in a0, and returns. That leaves both kinds of address in the code where an import can
// find them.
void put_routine(std::vector<uint8_t>& image, const routine_recipe& r) {
    code c;
    for (uint32_t t : r.tables) c.li(a1, t);
    for (uint32_t t : r.tasks) {
        c.li(a0, t);
        c.w.push_back(lui(t0, hi(TASK_CREATE_SLOT)));
        c.w.push_back(lw(t0, lo(TASK_CREATE_SLOT), t0));
        c.w.push_back(jalr(ra, t0));
        c.w.push_back(nop());
    }
    c.w.push_back(jr(ra));
    c.w.push_back(nop());
    put_words(image, r.address, c.w);
}

// Builds a file whose tables are reached through routines. The stage task's routine goes in after
// the other tasks, because it names all of their addresses as well as its own tables; constructors
// are routines that only return.
std::vector<uint8_t> routines_file(const routines_file_recipe& f) {
    stage_recipe r = descriptor_recipe(*wstag_desc_named(f.name), f.handlers, f.constructors);
    r.stage_task = f.stage_task;
    r.events_at = f.events_at;
    r.wide = f.wide;
    r.image_bytes = f.bytes;
    r.more_music = f.more_music;
    std::vector<uint8_t> image = stage_image(r);
    std::vector<uint32_t> task_addresses;
    for (const routine_recipe& t : f.tasks) {
        put_routine(image, t);
        task_addresses.push_back(t.address);
    }
    put_routine(image, {f.stage_task, f.stage_tables, task_addresses});
    for (uint32_t a : f.constructors) put_routine(image, {a, {}, {}});
    return image;
}

// Overwrites the global object list from its start and closes it with an empty record, so the
// array needs room for one more than it is given.
void name_objects(const std::vector<field_script_object>& objects) {
    size_t n = 0;
    for (const field_script_object& o : objects) field_script_objects[n++] = o;
    field_script_objects[n] = {};
}

// Imports the image under the overlay's name and gives "" on success or the failure text, which
// must fit in 240 bytes. Standard error is captured so that expected failures do not fill the test
// output.
std::string import_image(const char* name, const std::vector<uint8_t>& image) {
    char text[240] = "";
    testing::internal::CaptureStderr();
    const bool ok = wstag_import_overlay(*wstag_desc_named(name), image.data(), (uint32_t)image.size(), 0, ENTRY, text,
                                         sizeof text);
    testing::internal::GetCapturedStderr();
    if (ok) {
        EXPECT_STREQ(text, "");
    }
    return ok ? "" : text;
}

// Works out the (a, b) pairs of the variants. Without a count, each key gets b from 1 to its
// `b_last`. With a count, each key first gets b = 1, then the first key takes its remaining
// values, and the rest go round the other keys. Three keys, a count of 7 and a first `b_last` of 3
// give b values 1 to 3, 1 to 2 and 1 to 2.
std::vector<std::pair<int16_t, int16_t>> maze_variant_keys(const wstag_gate_keys& keys) {
    const std::vector<wstag_gate_key> k(keys.keys, keys.keys + keys.key_count);
    std::vector<std::vector<int16_t>> b_of(k.size());
    if (!keys.variant_count) {
        for (size_t i = 0; i < k.size(); i++)
            for (int16_t b = 1; b <= k[i].b_last; b++) b_of[i].push_back(b);
    } else {
        int32_t left = keys.variant_count;
        for (size_t i = 0; i < k.size(); i++, left--) b_of[i].push_back(1);
        for (int16_t b = 2; b <= k[0].b_last && left > 0; b++, left--) b_of[0].push_back(b);
        for (int16_t b = 2; left > 0; b++)
            for (size_t i = 1; i < k.size() && left > 0; i++, left--) b_of[i].push_back(b);
    }
    std::vector<std::pair<int16_t, int16_t>> out;
    // The pairs come out grouped by key and not in the order in which they were handed out above.
    for (size_t i = 0; i < k.size(); i++)
        for (int16_t b : b_of[i]) out.push_back({k[i].a, b});
    return out;
}

// The descriptor's recipe with a single encounter table that the init reaches by a lookup, and
// with a larger image that has room for the variants and their patches.
stage_recipe maze_recipe(const wstag_desc& d) {
    const wstag_gate_keys& keys = *d.gate_keys;
    stage_recipe r = descriptor_recipe(d, {}, {});
    r.encounters = {MAZE_ENCOUNTERS};
    r.encounter_keys = {{}};
    // The keys are written last to first, so a record's position in the table differs from its
    // position in the descriptor and a reader has to go by the key.
    for (int32_t i = keys.key_count - 1; i >= 0; i--) r.encounter_keys[0].push_back(keys.keys[i].a);
    r.encounter_lookup = true;
    r.stage_task = MAZE_STAGE_TASK;
    r.image_bytes = MAZE_BYTES;
    return r;
}

// Lays out a null-ended list of variant addresses. Each variant holds its pair (a, b) and a
// pointer to a chain of patch records. The image must already come from `maze_recipe`, which sets
// its size and stage task.
void maze_put(std::vector<uint8_t>& image, const wstag_desc& d, const std::vector<std::vector<int16_t>>& first_doors) {
    const wstag_gate_keys& keys = *d.gate_keys;
    put_routine(image, {MAZE_STAGE_TASK, {MAZE_LIST}, {}});
    std::vector<std::pair<int16_t, int16_t>> variants = maze_variant_keys(keys);
    // Some mazes close with a variant for the pair (0, 0), added after the keyed ones.
    if (keys.zero_last) variants.push_back({0, 0});
    uint32_t patch = MAZE_PATCHES;
    for (size_t v = 0; v < variants.size(); v++) {
        const uint32_t variant = MAZE_VARIANTS + MAZE_VARIANT_BYTES * (uint32_t)v;
        const auto [a, b] = variants[v];
        put_words(image, MAZE_LIST + 4 * (uint32_t)v, {variant});
        put16(image, variant, {(uint16_t)a, (uint16_t)b, 0, 0});
        put_words(image, variant + 8, {patch});
        // The closing (0, 0) variant counts as a first one: it takes its patch values from variant
        // 0, so the two hold the same doors.
        const bool first = v == 0 || (keys.zero_last && v + 1 == variants.size());
        // `patch` runs on across variants, so the chains lie one after another: with two records
        // each, the second variant starts two records into the area.
        for (int32_t i = 0; i < keys.patch_records; i++, patch += MAZE_PATCH_BYTES) {
            const size_t from = first ? 0 : v;
            // The values vary with variant and record so that a mix-up shows. For variant 3,
            // record 2 the first is 0x2E0 + 5 = 0x2E5 and the last three are 120, 203 and 2; the
            // first wraps after 0x2EE.
            std::vector<int16_t> values = {(int16_t)(0x2E0 + (from + (size_t)i) % 15), variants[from].first,
                                           variants[from].second, (int16_t)(100 + 10 * i), (int16_t)(200 + from), (int16_t)i};
            // Doors given by the test replace the made-up ones, so `first_doors` needs an entry
            // for each patch record unless it is empty.
            if (first && !first_doors.empty()) values = first_doors[(size_t)i];
            put16(image, patch, std::vector<uint16_t>(values.begin(), values.end()));
            // The link to the next record is at +16, and 0 ends the chain.
            put_words(image, patch + 16, {i + 1 < keys.patch_records ? patch + MAZE_PATCH_BYTES : 0});
        }
    }
    put_words(image, MAZE_LIST + 4 * (uint32_t)variants.size(), {0});
}

std::vector<uint8_t> maze_file(const wstag_desc& d, const std::vector<std::vector<int16_t>>& first_doors) {
    std::vector<uint8_t> image = stage_image(maze_recipe(d));
    maze_put(image, d, first_doors);
    return image;
}

} // namespace stage_file

// Checks the link from both ends: the descriptor's overlay has the expected disc file, and the
// registry's row for the map in game mode 0 names this overlay.
void expect_stage_script_of_map(const char* overlay, int32_t disc_file, int32_t map) {
    SCOPED_TRACE(overlay);
    const wstag_desc* d = wstag_desc_named(overlay);
    ASSERT_NE(d, nullptr);
    const overlay_desc* o = wstag_overlay(d);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->file_id, (uint32_t)disc_file);
    const wstag_map_row* row = wstag_registry_find(map, 0);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->overlay, nullptr);
    EXPECT_STREQ(row->overlay, overlay);
}

// Flattens a list into frame, duration, frame, duration, with the end entry included, so that the
// end's duration is compared too. A null list gives an empty result; any other must contain
// `FRAME_LIST_END`, which is what stops the loop.
std::vector<int16_t> stage_list_entries(const frame_list_entry* list) {
    std::vector<int16_t> out;
    if (!list) return out;
    for (size_t i = 0;; i++) {
        out.push_back(list[i].frame);
        out.push_back(list[i].duration);
        if (list[i].frame == FRAME_LIST_END) return out;
    }
}

// Like the check by map, but for a given game mode, and the disc file is compared with the
// registry row instead of a number from the test.
void expect_stage_script_in_registry(const std::string& overlay, int32_t map, int32_t game_mode) {
    SCOPED_TRACE(overlay);
    const wstag_desc* d = wstag_desc_named(overlay.c_str());
    ASSERT_NE(d, nullptr);
    const wstag_map_row* row = wstag_registry_find(map, game_mode);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->overlay, nullptr);
    EXPECT_EQ(row->overlay, overlay);
    ASSERT_NE(wstag_overlay(d), nullptr);
    EXPECT_EQ(wstag_overlay(d)->file_id, (uint32_t)row->file);
}

// Image n is a single part of height n + 1, so a drawn sprite shows which image it came from:
// height 41 means image 40. The added one keeps image 0 from having no height.
std::vector<uint8_t> stage_script_numbered_bank(int16_t count, int16_t width) {
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int16_t n = 0; n < count; n++) {
        parts.push_back({0, 0, width, (int16_t)(n + 1), 0, 0, 0});
        frames.push_back({(uint8_t)n, 0, -1, {{n, 0, 0}}});
    }
    return sprite_bank_build(parts, frames);
}

gfx_layer* stage_script_map_layer(int32_t entries) {
    gfx_layer* layer = field_map_layer_new();
    layer->list_create(layer, entries);
    return layer;
}

// Undoes the numbering of `stage_script_numbered_bank`, so the result makes sense only for sprites
// from such a bank.
std::vector<stage_sprite_drawn> stage_script_sprites_drawn(gfx_layer* layer, int32_t entry) {
    std::vector<stage_sprite_drawn> out;
    for (const stage_drawn_sprite& d : stage_script_drawn_sprites(layer, entry)) out.push_back({d.height - 1, d.x, d.y});
    return out;
}

// Draws one frame of one tick and returns the top row of the screen it went to. The packet pointer
// is reset and the ordering table cleared before the tasks run, because the tasks add to both.
int32_t stage_script_screen_frame(gfx_layer* layer, const std::vector<task_object*>& tasks) {
    gfx_module.frame_ticks = 1;
    gfx_module.packet = gfx_module.buffers[gfx_module.drawing_index];
    layer->clear_ot(layer);
    for (task_object* t : tasks) heap_objects.task_run(t);
    // The two screens lie one above the other in video memory, and the drawing index selects row 0
    // or row 256.
    const int16_t top = gfx_module.drawing_index ? 256 : 0;
    const vram_rect screen = {0, top, 320, 240};
    ClearImage(&screen, 0, 0, 0);
    layer->draw(layer);
    // Waits until drawing has finished, so that the caller can read the pixels.
    DrawSync(0);
    return top;
}

// Global because the layer's `get_pos` is a plain function pointer, and the lambda set there
// cannot capture anything.
int32_t stage_script_layer_position[2];

gfx_layer* stage_script_fixed_map_layer() {
    gfx_layer* layer = stage_script_map_layer();
    layer->get_pos = [](gfx_layer*, int32_t* out) {
        out[0] = stage_script_layer_position[0];
        out[1] = stage_script_layer_position[1];
    };
    return layer;
}

std::vector<stage_drawn_sprite> stage_script_drawn_far_sprites(gfx_layer* layer) {
    return stage_script_drawn_sprites(layer, WSTAG_FAR_OT_ENTRY);
}

std::vector<stage_drawn_sprite> stage_script_drawn_sprites(gfx_layer* layer, int32_t entry) {
    std::vector<stage_drawn_sprite> seen;
    // Keeps four-word packets with command 0x64, the textured sprite of free size; the mask
    // ignores the command's two lowest bits. Word 1 holds y and x, word 3 height and width, and
    // the upper half of word 2 the palette position: 0x7803 there means x 3 * 16 = 48 and y 480.
    for (const auto& w : linked_packets(layer->ot_entry(layer, entry), layer->ot_current(layer), (uint32_t)layer->length))
        if (w.size() == 4 && (w[0] >> 24 & 0xFC) == 0x64)
            seen.push_back({(int16_t)(w[1] & 0xFFFF), (int16_t)(w[1] >> 16), (int32_t)(w[3] & 0xFFFF),
                            (int32_t)(w[3] >> 16), (int32_t)(w[2] >> 16 & 0x3F) * 16, (int32_t)(w[2] >> 22 & 0x1FF)});
    return seen;
}

// Builds a state in which the branch at `index` is the one taken, then one further case for each
// of its conditions with that condition alone made false. Flags start out set, the branch's own
// conditions are made true, and earlier branches are blocked. For WSTAG620's event 551, 0x403A
// stays set so that 540, which needs it clear, cannot come first.
std::vector<std::pair<std::string, stage_flag_state>> stage_branch_cases(
    const std::vector<std::vector<stage_condition>>& overlay_branches, size_t index) {
    const std::vector<stage_condition>& own = overlay_branches[index];
    stage_flag_state holds{0, {}};
    for (const auto& other : overlay_branches)
        for (const stage_condition& c : other)
            if (c.kind != 'm') holds.flags.push_back({c.value, true});
    // Sets one condition to true or false. A flag named by several branches is listed several
    // times, and each copy is updated so that they agree.
    auto put = [&](const stage_condition& c, bool make_true) {
        if (c.kind == 'm') holds.game_mode = make_true ? c.value : c.value + 1;
        for (auto& f : holds.flags)
            if (c.kind != 'm' && f.first == c.value) f.second = (c.kind == 's') == make_true;
    };
    // Tells whether this branch tests the same flag, because changing that flag to block an
    // earlier branch would break the branch under test.
    auto tested_by_own = [&](const stage_condition& c) {
        for (const stage_condition& o : own)
            if (o.kind != 'm' && c.kind != 'm' && o.value == c.value) return true;
        return false;
    };
    for (const stage_condition& c : own) put(c, true);
    // One false condition is enough to block a branch, hence the break. Game-mode conditions are
    // left alone, since the mode belongs to the branch under test.
    for (size_t earlier = 0; earlier < index; earlier++)
        for (const stage_condition& c : overlay_branches[earlier])
            if (c.kind != 'm' && !tested_by_own(c)) {
                put(c, false);
                break;
            }
    std::vector<std::pair<std::string, stage_flag_state>> cases = {{"all conditions hold", holds}};
    // Each case starts again from the state where all conditions hold, so exactly one condition
    // differs.
    for (const stage_condition& c : own) {
        stage_flag_state s = holds;
        if (c.kind == 'm') s.game_mode = c.value + 1;
        for (auto& f : s.flags)
            if (c.kind != 'm' && f.first == c.value) f.second = !f.second;
        cases.push_back({std::string("condition ") + c.kind + " " + std::to_string(c.value) + " false", s});
    }
    return cases;
}

// Base 0 reads both "0x1c1c" and "574". The number is read as 64 bits first, so a hexadecimal
// value above 0x7FFFFFFF does not throw.
int32_t stage_table_number(const std::string& s) { return (int32_t)std::stoll(s, nullptr, 0); }

// Turns a completion's description into the flag calls and game mode it should cause. "sets flags
// 0x4051 and 0x7400" gives two calls with value 1 in that order, and "`game_mode` = 27" gives no
// call and mode 27. A mode of -1 means that the completion leaves it alone.
std::vector<fake_field_call> stage_completion_calls(const std::string& text, int32_t* game_mode) {
    std::vector<fake_field_call> calls;
    *game_mode = -1;
    std::smatch m;
    if (std::regex_match(text, m, std::regex("`game_mode` = ([0-9]+)"))) {
        *game_mode = stage_table_number(m[1]);
        return calls;
    }
    if (std::regex_match(text, m, std::regex("(.*), `game_mode` = ([0-9]+)"))) {
        // The part before the comma is read by the same function, which resets the mode to -1, so
        // the mode is stored after this call.
        calls = stage_completion_calls(m[1].str(), game_mode);
        *game_mode = stage_table_number(m[2]);
        return calls;
    }
    if (text == "-" || text == "constructed") return calls;
    const int32_t value = text.rfind("sets", 0) == 0 ? 1 : 0;
    // Wording other than setting or clearing flags fails the test here; otherwise it would be
    // taken for clearing.
    EXPECT_TRUE(text.rfind("sets flag", 0) == 0 || text.rfind("clears flag", 0) == 0) << text;
    const std::regex flag("0x[0-9a-fA-F]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), flag); it != std::sregex_iterator(); ++it)
        calls.push_back({"gamestate_flag_set", stage_table_number(it->str()), value});
    EXPECT_FALSE(calls.empty()) << "no flag in: " << text;
    return calls;
}

// Splits a table row at its bars and trims spaces: "| WSTAG545 | 3 |" gives "WSTAG545" and "3".
// The search starts after the leading bar, text after the last bar is dropped, and a blank cell
// stays as an empty string so that later columns keep their position.
std::vector<std::string> stage_table_cells(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 1;
    while (true) {
        size_t bar = line.find('|', at);
        if (bar == std::string::npos) break;
        std::string c = line.substr(at, bar - at);
        c.erase(0, c.find_first_not_of(' '));
        c.erase(c.find_last_not_of(' ') + 1);
        out.push_back(c);
        at = bar + 1;
    }
    return out;
}

// "language + 239" gives 239. A cell in another form fails the test and gives 0.
int32_t stage_table_text_base(const std::string& cell) {
    std::smatch m;
    if (!std::regex_match(cell, m, std::regex("(records_)?language \\+ ([0-9]+)"))) {
        ADD_FAILURE() << "cannot read the text file: " << cell;
        return 0;
    }
    return stage_table_number(m[2]);
}

stage_table_start_point stage_table_start(const std::string& cell) {
    // The overlay reads its start from its data, where `stage_script_load` has put these
    // constants.
    if (cell == "data") return {STAGE_SCRIPT_START_X, STAGE_SCRIPT_START_Y, STAGE_SCRIPT_START_DIR};
    std::smatch m;
    if (!std::regex_match(cell, m, std::regex("\\(([0-9]+), ([0-9]+)\\), ([0-9])"))) {
        ADD_FAILURE() << "cannot read the start: " << cell;
        return {};
    }
    return {stage_table_number(m[1]), stage_table_number(m[2]), stage_table_number(m[3])};
}

// Writes all four bytes or, when the cell cannot be read, none of them.
void stage_table_tint(const std::string& cell, uint8_t tint[4]) {
    std::smatch m;
    if (!std::regex_match(cell, m, std::regex("([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)"))) {
        ADD_FAILURE() << "cannot read the tint: " << cell;
        return;
    }
    for (int i = 0; i < 4; i++) tint[i] = (uint8_t)stage_table_number(m[i + 1]);
}

std::pair<int32_t, int32_t> stage_table_sound(const std::string& cell) {
    std::smatch m;
    if (!std::regex_match(cell, m, std::regex("([0-9]+), (0x[0-9A-Fa-f]+)"))) {
        ADD_FAILURE() << "cannot read the sound pair: " << cell;
        return {};
    }
    return {stage_table_number(m[1]), stage_table_number(m[2])};
}

std::vector<std::pair<int32_t, int32_t>> stage_table_slots(const std::string& cell) {
    std::vector<std::pair<int32_t, int32_t>> out;
    // The hexadecimal form is tried first; with the decimal one in front, 0x2760001 would be read
    // as 0.
    const std::regex slot("([0-9]+) ?[:=] (0x[0-9A-Fa-f]+|[0-9]+)");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), slot); it != std::sregex_iterator(); ++it)
        out.push_back({stage_table_number((*it)[1]), stage_table_number((*it)[2])});
    return out;
}

std::vector<std::pair<int32_t, std::string>> stage_table_events(const std::string& text) {
    std::vector<std::pair<int32_t, std::string>> out;
    // An event's text runs up to the next semicolon, so it may contain commas, as in a completion
    // that sets flags and the game mode.
    const std::regex event("([0-9]+): ([^;]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), event); it != std::sregex_iterator(); ++it)
        out.push_back({stage_table_number((*it)[1]), (*it)[2].str()});
    return out;
}

// Turns a sound rule into cases of game mode, whether flag 0x1A0A is set, and whether the second
// pair is expected. Ranges are tested on both sides of each end: 20-37 gives 19 no, 20 yes, 37 yes
// and 38 no. The rule "-" expects the first pair throughout.
std::vector<stage_sound_case> stage_sound_cases(const std::string& rule) {
    std::smatch m;
    if (rule == "-")
        return {{0, false, false}, {20, false, false}, {21, false, false}, {38, false, false}, {38, true, false},
                {45, false, false}};
    if (std::regex_match(rule, m, std::regex("31, 0x607C0000 in `game_mode` ([0-9]+)-([0-9]+), ([0-9]+)-([0-9]+)"))) {
        const int32_t a = stage_table_number(m[1]), b = stage_table_number(m[2]);
        const int32_t c = stage_table_number(m[3]), d = stage_table_number(m[4]);
        return {{a - 1, false, false}, {a, false, true}, {b, false, true}, {b + 1, false, false},
                {c - 1, false, false}, {c, false, true}, {d, false, true}, {d + 1, false, false}};
    }
    if (std::regex_match(rule, m, std::regex("31, 0x607C0000 in `game_mode` ([0-9]+)-([0-9]+)"))) {
        const int32_t low = stage_table_number(m[1]), high = stage_table_number(m[2]);
        return {{low - 1, false, false}, {low, false, true}, {high, false, true}, {high + 1, false, false}};
    }
    if (std::regex_match(rule, m, std::regex("31, 0x607C0000 unless `game_mode` ([0-9]+) and flag 0x1a0a set"))) {
        const int32_t mode = stage_table_number(m[1]);
        // Only the named mode together with the flag keeps the first pair. For mode 38 the flag is
        // also set in 37 and 39, where the second pair must still come.
        return {{mode, true, false}, {mode, false, true}, {mode - 1, true, true}, {mode + 1, true, true}};
    }
    ADD_FAILURE() << "cannot read the second pair: " << rule;
    return {};
}

// A flag that the state does not list counts as clear, and an empty condition list holds.
bool stage_conditions_hold(const std::vector<stage_condition>& conditions, const stage_flag_state& s) {
    auto flag = [&](int32_t id) {
        for (auto [f, set] : s.flags)
            if (f == id) return set;
        return false;
    };
    bool holds = true;
    for (const stage_condition& c : conditions) {
        if (c.kind == 'm') holds &= s.game_mode == c.value;
        if (c.kind == 's') holds &= flag(c.value);
        if (c.kind == 'c') holds &= !flag(c.value);
    }
    return holds;
}

// Language and game mode are set before `stage_entry`, because the init reads them. Flags are left
// as they are, so a caller can set them beforehand. Gives null when the overlay cannot be loaded.
task_object* stage_script_enter(const char* overlay, int32_t game_mode, int32_t language,
                                stage_script_prepare prepare) {
    records_language = language;
    gamestate_data.game_mode = game_mode;
    const wstag_desc* d = stage_script_load(overlay);
    if (!d) return nullptr;
    // Runs after the load has written the marker tables and before the init reads them, so a
    // test's own tables take effect.
    if (prepare) prepare(d);
    return stage_entry(field_owner_new(1));
}

task_object* stage_script_enter_with_flags(const char* overlay, int32_t game_mode, const std::vector<int32_t>& flags_set,
                                           int32_t language, stage_script_prepare prepare) {
    // The power-on comes before the flags, so they are set on a fresh state. The info block is
    // cleared so that only what this stage writes is found in it.
    field_power_on();
    for (int32_t f : flags_set) gamestate_flags.gamestate_flag_set(f, 1);
    memset(&field_stage_info, 0, sizeof field_stage_info);
    return stage_script_enter(overlay, game_mode, language, prepare);
}

std::string stage_start_case_name(const stage_start_case& c) {
    std::string name = std::string(c.overlay) + " mode " + std::to_string(c.game_mode) + " flags set:";
    // The flags appear in decimal, so 0x4051 shows as 16465.
    for (int32_t f : c.flags_set) name += " " + std::to_string(f);
    return name;
}

// Goes by the task's main function, so actors and other tasks standing in places are not taken for
// events.
bool stage_script_any_event(task_object* stage) {
    for (int32_t p = 0; p < stage->places; p++)
        if (field_place(stage, p) && field_place(stage, p)->main_fn == field_event_task) return true;
    return false;
}

namespace {

std::vector<void*> first_frame_allocations;
void* (*heap_alloc_unrecorded)(uint32_t, int32_t);
// Passes the request on to the saved allocator and notes the block, so the task under test still
// gets real memory. `heap_alloc_unrecorded` must be set before this is installed.
void* recording_alloc(uint32_t size, int32_t tag) {
    void* p = heap_alloc_unrecorded(size, tag);
    first_frame_allocations.push_back(p);
    return p;
}

// Runs the stage task's first frame and gives the blocks the heap handed out meanwhile, in order.
std::vector<void*> first_frame_blocks(task_object* stage) {
    first_frame_allocations.clear();
    heap_alloc_unrecorded = heap_funcs.heap_alloc;
    heap_funcs.heap_alloc = recording_alloc;
    stage_task(stage, stage->work);
    // The allocator is put back at once, so that only blocks from this frame are in the list.
    heap_funcs.heap_alloc = heap_alloc_unrecorded;
    return first_frame_allocations;
}

} // namespace

// Gives the stage's places in the order in which their tasks were allocated, by matching each
// block with the place that points to it. Blocks that stand in no place are left out.
std::vector<int32_t> stage_first_frame_order(task_object* stage) {
    std::vector<int32_t> order;
    for (void* p : first_frame_blocks(stage))
        for (int32_t place = 0; place < stage->places; place++)
            if (field_place(stage, place) == p) order.push_back(place);
    return order;
}

// Runs the first frame and checks the event it starts. Here a negative event means that none is
// expected. The stage is returned for further checks, or null when the stage or the expected event
// is not there.
task_object* expect_stage_start(const stage_start_case& c, stage_script_prepare prepare) {
    task_object* stage = stage_script_enter_with_flags(c.overlay, c.game_mode, c.flags_set, 0, prepare);
    EXPECT_NE(stage, nullptr);
    if (!stage) return nullptr;
    // Cleared just before the frame, so a value of 1 afterwards comes from this frame.
    field_stage_info.event_running = 0;
    stage_task(stage, stage->work);
    EXPECT_EQ(stage->state, 1);
    if (c.event < 0) {
        EXPECT_EQ(field_stage_info.event_running, 0) << "no event was started";
        return stage;
    }
    task_object* placed = field_place(stage, c.place);
    EXPECT_NE(placed, nullptr);
    if (!placed) return nullptr;
    EXPECT_EQ(((field_event*)placed)->id, c.event);
    EXPECT_NE(placed->state, TASK_STATE_END) << "a listed event";
    EXPECT_EQ(field_stage_info.event_running, 1);
    return stage;
}

// The calls an init should make: its slots in order, then the question whether the map in slot 0
// is new.
std::vector<fake_field_call> stage_map_data_calls(const std::vector<std::pair<int32_t, int32_t>>& slots) {
    std::vector<fake_field_call> calls;
    for (auto [slot, entry] : slots) calls.push_back({"field_set_map_data", slot, entry});
    calls.push_back({"field_map_is_new", 0, 0});
    return calls;
}

// Enters the stage in game mode 0 with the calls recorded and compares the whole info block. Table
// pointers are compared by address with the markers, so `want` must name the marker objects or
// whatever `prepare` put in their place.
void expect_stage_init(const char* overlay, int32_t language, const stage_init_expectation& want,
                       stage_script_prepare prepare) {
    SCOPED_TRACE(std::string(overlay) + " language " + std::to_string(language));
    field_power_on();
    memset(&field_stage_info, 0, sizeof field_stage_info);
    // Installed before the stage is entered so that the init's calls go to the recorders; its
    // destructor restores the function tables when the check ends.
    fake_field field;
    records_language = language;
    gamestate_data.game_mode = 0;
    const wstag_desc* d = stage_script_load(overlay);
    ASSERT_NE(d, nullptr);
    if (prepare) prepare(d);
    task_object* parent = field_owner_new(1);
    task_object* task = stage_entry(parent);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(((wstag_stage*)task)->parent, parent);
    EXPECT_EQ(task->places, want.places);
    EXPECT_EQ(field_stage_info.tiles_file, want.tiles_file);
    EXPECT_EQ(field_stage_info.sprites_entry, want.sprites_entry);
    EXPECT_EQ(field_stage_info.texture_file, want.texture_file);
    EXPECT_EQ(field_stage_info.text_file, language + want.text_base);
    EXPECT_EQ(field_stage_info.start_x, want.start_x * 256);
    EXPECT_EQ(field_stage_info.start_y, want.start_y * 256);
    EXPECT_EQ(field_stage_info.start_dir, want.start_dir);
    EXPECT_EQ(memcmp(field_stage_info.tint, want.tint, 4), 0);
    // A caller whose sound depends on mode or flags can leave this off and check the pair
    // separately.
    if (want.sound_checked) {
        EXPECT_EQ(field_stage_info.sound_bank, want.sound_bank);
        EXPECT_EQ(field_stage_info.music, want.music);
    }
    EXPECT_EQ(field_stage_info.map_sprites, stage_script_map_sprites);
    EXPECT_EQ(field_stage_info.map_objects, want.map_objects);
    EXPECT_EQ(field_stage_info.sprite_sheets, stage_script_sheets);
    EXPECT_EQ(field_stage_info.actors, want.actors);
    EXPECT_EQ(field_stage_info.encounter_areas, want.encounter_areas);
    EXPECT_EQ(field.calls, want.calls);
    // The block was zeroed above, so a 0 here shows that the init did not write to this field.
    EXPECT_EQ(field_stage_info.script_file, 0) << "the field's own fields stay";
}

void expect_stage_completion(const char* overlay, int32_t id, const std::vector<fake_field_call>& calls,
                             int32_t game_mode, const std::vector<int32_t>& set_before) {
    field_power_on();
    // 99 marks the game mode: if the completion leaves the mode alone, 99 is still there
    // afterwards.
    ASSERT_NE(stage_script_enter(overlay, 99), nullptr);
    for (int32_t f : set_before) gamestate_flags.gamestate_flag_set(f, 1);
    const field_event_record* e = field_stage_info.events;
    ASSERT_NE(e, nullptr);
    while (e->id != -1 && e->id != id) e++;
    ASSERT_EQ(e->id, id);
    // No calls and no mode mean that the event should have no completion at all, not one that does
    // nothing.
    if (calls.empty() && game_mode < 0) {
        EXPECT_EQ(e->completion, nullptr);
        return;
    }
    ASSERT_NE(e->completion, nullptr);
    // Created after `set_before` has been written, so those writes are not among the recorded
    // calls.
    fake_field field;
    e->completion();
    EXPECT_EQ(field.calls, calls);
    EXPECT_EQ(gamestate_data.game_mode, game_mode < 0 ? 99 : game_mode);
    // Flags of groups 56 (conditions) and 57 (party strength) only test the game state: a write
    // to them stores nothing.
    for (const fake_field_call& c : calls) {
        // The group is the id divided by 512: 0x7000 falls in group 56 and is skipped, while
        // 0x7400 falls in group 58 and must read back.
        if (c.a >> 9 != 56 && c.a >> 9 != 57) {
            EXPECT_EQ(gamestate_flags.gamestate_flag_test(c.a, c.b), 1) << std::hex << c.a;
        }
    }
}

void expect_stage_completion(const char* overlay, int32_t id, const std::string& text) {
    int32_t game_mode;
    const std::vector<fake_field_call> calls = stage_completion_calls(text, &game_mode);
    expect_stage_completion(overlay, id, calls, game_mode);
}

// Loads an overlay with a test's own sprite records, flame list and sprite banks. The records are
// copied into a member because the tables keep a pointer to them, so this object must outlive the
// stage. Pieces from an earlier load are dropped.
const wstag_desc* stage_scenery_map::load(const char* name, const std::vector<wstag_sprite_record>& records,
                                          const frame_list_entry* flame,
                                          const std::vector<std::vector<uint8_t>>& banks) {
    const wstag_desc* d = stage_script_load(name);
    if (!d) return nullptr;
    records_ = records;
    wstag_tables& t = *d->data;
    t.sprite_records = records_.data();
    t.sprite_record_count = (int32_t)records_.size();
    t.frame_lists[WSTAG_LIST_FLAME] = flame;
    pieces_.clear();
    field_stage_info.map_sprites = nullptr;
    field_stage_info.sprites_entry = d->init.sprites_entry;
    // The banks are served under the file number in the entry's upper half, so 0x63D0000 is
    // answered by file 0x63D.
    battle_file_serve(d->init.sprites_entry >> 16, entry_file(banks));
    return d;
}

// Returns the table that the field points to, so a test can change pieces in place. The next call
// replaces it, and the old pointer must not be used after that.
map_piece* stage_scenery_map::put_pieces(const std::vector<map_piece>& pieces) {
    pieces_ = map_pieces_build(pieces);
    field_stage_info.map_sprites = pieces_.data();
    return (map_piece*)pieces_.data();
}

task_object* stage_scenery_map::enter(int32_t game_mode) {
    gamestate_data.game_mode = game_mode;
    task_object* stage = stage_entry(field_owner_new(1));
    // The init has just pointed the field at the marker table, so the test's pieces are put in
    // after `stage_entry` and before the first frame reads them.
    field_stage_info.map_sprites = pieces_.empty() ? nullptr : pieces_.data();
    field_stage_info.sprites_entry = wstag_current()->init.sprites_entry;
    stage_task(stage, stage->work);
    return stage;
}
