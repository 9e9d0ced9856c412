// The animation-script task: a fighter's script from its species' script set, read command by
// command across frames; it moves the fighters' models, starts sprites, effects, flashes, sounds,
// camera moves and the other side's reaction, and waits for time or for its children. Scripts
// come from the disc: a script number past its set's table, or a script that starts off a word,
// ends the task at once, and the end of the script's entry (or a command cut off by it) acts as
// the end command.
#include "src/fightstg/fightstg_8008B69C.h"

#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/battle_status.h"
#include "src/fightstg/fightstg_8008B118.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"

// The party model's idle word, kept aside while arena 29 is shown.
GAME_BSS(fightstg) int32_t battle_anim_kept_idle;

namespace {

enum : int32_t { RUN_ON = BATTLE_ANIM_RUN_ON, WAIT = BATTLE_ANIM_WAIT, CUT = BATTLE_ANIM_CUT };

enum : int32_t {
    SCRIPT_LOADS_BANK = 12, // loads sound bank 70 before it runs
    SUBSTATE_CUT_SOUND = 2, // of the start: a script the mod cut waits for its timed hit sound
    SCRIPT_BANK = 70,
    MOD_FIRST_SCRIPT = 5,   // the battle-animations mod cuts scripts from here on
    ASK_EFFECT_INDEX = 56,
    ASK_SUB_KIND = 9999,
    SOUND_PER_HIT = 98,
    SOUND_LAST_HIT = 99,
    SOUND_MISSED = 56,
    OUTCOME_MISS = 3,
    ARENA_KEEP_IDLE = 29,
    ARENA_RESTORE_IDLE = 30,
    FORWARD = 10240, // of a model's step toward the other side
    CUSTOM_VIEW = 1,
    CUSTOM_VIEW_WORDS = 14,
    DEFEAT_VIEW = 11,
    DEFEAT_ARENA = 23,
    DEFEAT_FADE = 30,
    DEFEAT_SCRIPT = 3,
    DEFEAT_TICKS = 240,
};

task_object** places_of(battle_anim_state* a) { return (task_object**)a->anim.task.work; }

bool has(const battle_anim_state* a, int32_t words) { return a->end - a->cursor >= words; }

int16_t next(battle_anim_state* a) { return *a->cursor++; }

// The first empty place of first to last, or -1.
int32_t free_place(task_object** places, int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; n++)
        if (!places[n]) return n;
    return -1;
}

void put(task_object** places, int32_t n, task_object* task) {
    if (places[n]) heap_objects.task_kill(places[n]);
    places[n] = task;
}

// End: once no sprite set, reaction or running motion is left.
void end_command(battle_anim_state* a) {
    task_object** places = places_of(a);
    for (int32_t n = BATTLE_ANIM_SPRITES; n < BATTLE_ANIM_EFFECTS; n++)
        if (places[n]) return;
    if (places[BATTLE_ANIM_REACTION]) return;
    task_object* motion = places[BATTLE_ANIM_MOTION];
    if (motion && motion->state <= 1) return;
    a->anim.task.set_state(&a->anim.task, TASK_STATE_END);
}

// The other side's animation of a script in the reaction place.
void start_reaction(battle_anim_state* a, int32_t script) {
    battle_anim_task* r = battle_anim_new();
    r->enemy_flag = a->side ? 0 : 1;
    r->script = script;
    put(places_of(a), BATTLE_ANIM_REACTION, &r->task);
}

} // namespace

int32_t fightstg_8008B69C(battle_anim_state* a) {
    if (!has(a, 1)) return CUT;
    int16_t kind = next(a);
    if (kind == 0) {
        start_reaction(a, a->anim.outcomes[3] + 1);
    } else if (kind == 5) {
        int32_t k = a->reaction_count == 1 ? 1 : a->reaction_count == 2 ? 2 : 0;
        start_reaction(a, a->anim.outcomes[k] + 1);
        a->reaction_count++;
    }
    return RUN_ON;
}

// The words a model sub-command reads after its target word.
static int32_t model_words(int32_t sub, const battle_anim_state* a) {
    switch (sub) {
    case 1:
    case 2:
    case 9: return 0;
    case 3:
    case 4: return 4;
    case 5: return has(a, 1) && a->cursor[0] == 4 ? 2 : 1;
    default: return 1;
    }
}

static void glide_to(battle_anim_state* a, battle_model_control* model, const int16_t* target, int32_t frames) {
    if (frames == 0) {
        std::memcpy(model->position, target, sizeof model->position);
        return;
    }
    put(places_of(a), BATTLE_ANIM_MOVER, battle_glide_new(model, target, frames));
}

int32_t fightstg_8008B7F4(battle_anim_state* a) {
    if (!has(a, 2)) return CUT;
    int16_t sub = next(a);
    int32_t key = fightstg_8008B630(next(a), a->side);
    int32_t words = model_words(sub, a);
    if (!has(a, words)) return CUT;
    const int16_t* w = a->cursor;
    battle_model_control* model = battle_scene_find(key);
    bool needs_model = sub != 6 && sub != 9;
    // A key without a model on the scene: the command is skipped.
    if (needs_model && !model) {
        a->cursor += words;
        return RUN_ON;
    }
    task_object** places = places_of(a);
    switch (sub) {
    case 0:
        if (w[0] == 0) {
            if (!model->finished) return WAIT;
        } else if (w[0] == 1) {
            model->finished = 0;
            model->requested = model->idle + 1;
        } else {
            model->restart = 1;
            model->finished = 0;
            model->requested = w[0] + 1;
        }
        break;
    case 1: model->pass_a.on = 1; break;
    case 2: model->pass_a.on = 0; break;
    case 3: {
        const int16_t target[3] = {w[0], (int16_t)-w[1], (int16_t)-w[2]};
        glide_to(a, model, target, w[3]);
        break;
    }
    case 4:
        model->rotation[0] = w[0];
        model->rotation[1] = (int16_t)-w[1];
        model->rotation[2] = (int16_t)-w[2];
        break;
    case 5:
        if (w[0] == 0) {
            task_object* motion = places[BATTLE_ANIM_MOTION];
            if (motion && motion->state <= 1) return WAIT;
        } else if (w[0] >= 1 && w[0] <= 6) {
            put(places, BATTLE_ANIM_MOTION, battle_motion_new(model, w[0], w[0] == 4 ? w[1] : 0));
        }
        break;
    case 6:
        if (a->anim.script == SCRIPT_LOADS_BANK) {
            int32_t file = battle_model_file(w[0]);
            if (file && cdload_module.cdload_pending(file)) return WAIT;
        }
        battle_scene_add(key, w[0], 0);
        break;
    case 7: glide_to(a, model, model->home_position, w[0]); break;
    case 8: {
        int16_t target[3] = {model->home_position[0], model->home_position[1], model->home_position[2]};
        target[2] = (int16_t)(target[2] + (model->key & 0x10 ? -FORWARD : FORWARD));
        glide_to(a, model, target, w[0]);
        break;
    }
    case 9: battle_scene_remove(key); break;
    default: break;
    }
    a->cursor += words;
    return RUN_ON;
}

int32_t fightstg_8008BC80(battle_anim_state* a) {
    if (!has(a, 2)) return CUT;
    int16_t mode = a->cursor[0];
    int32_t key = a->cursor[1] == ASK_SUB_KIND ? a->anim.sub_kind : a->cursor[1];
    if (mode == 1) {
        // Load the sprite key's image set and wait until it is in video memory.
        uint32_t image = 0, second = 0;
        int16_t position[3] = {};
        fightstg_80089978(key, &image, &second, position);
        int32_t file = (int32_t)(image >> 16);
        if (image && a->image_step == 0) {
            cdload_module.cdload_request(file);
            a->image_step = 1;
        }
        if (image && a->image_step == 1) {
            if (cdload_module.cdload_pending(file)) return WAIT;
            tim_object tim;
            tim_init(&tim);
            tim_make_current(&tim);
            tim_set_image_pos(position[0], position[1]);
            if (const uint8_t* entry = cdload_module.cdload_get_entry((int32_t)image)) tim_upload(entry);
        }
        a->image_step = 0;
        a->cursor += 2;
        return RUN_ON;
    }
    if (!has(a, 5)) return CUT;
    const int16_t position[3] = {a->cursor[2], a->cursor[3], a->cursor[4]};
    a->cursor += 5;
    task_object** places = places_of(a);
    int32_t n = free_place(places, BATTLE_ANIM_SPRITES, BATTLE_ANIM_EFFECTS - 1);
    if (n >= 0) places[n] = fightstg_80089BE4(key, position);
    return RUN_ON;
}

int32_t fightstg_8008C2CC(battle_anim_state* a) {
    if (!has(a, 2)) return CUT;
    int16_t mode = a->cursor[0];
    int32_t arena = a->cursor[1] == ASK_EFFECT_INDEX ? a->anim.effect_index : a->cursor[1];
    if (arena == -1) {
        a->cursor += 2;
        return RUN_ON;
    }
    if (mode == 1) {
        // Made safe: an arena without a record or a file would wait on file 0, which never loads.
        int32_t file = arena != 0 ? battle_set_field6(arena) : 0;
        if (file && cdload_module.cdload_pending(file)) return WAIT;
        a->cursor += 2;
        return RUN_ON;
    }
    if (!has(a, 4)) return CUT;
    int32_t fade_out = a->cursor[2];
    int32_t fade_in = a->cursor[3];
    a->cursor += 4;
    task_object* object = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_ARENA, -1, -1);
    int32_t id = arena == 0 ? records_state.arena_id : arena;
    battle_set_change(object, id, fade_out, fade_in);
    battle_model_control* party = battle_scene_find(0);
    if (party && id == ARENA_KEEP_IDLE) {
        battle_anim_kept_idle = party->idle;
        party->idle = 0;
    } else if (party && id == ARENA_RESTORE_IDLE && battle_anim_kept_idle != 0) {
        party->requested = 2;
    }
    return RUN_ON;
}

int32_t fightstg_8008C004(battle_anim_state* a) {
    if (!has(a, 2)) return CUT;
    int16_t frames = a->cursor[0];
    int16_t kind = a->cursor[1];
    task_object* camera = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1);
    battle_view* view;
    if (kind == CUSTOM_VIEW) {
        if (!has(a, 2 + CUSTOM_VIEW_WORDS)) return CUT;
        const int16_t* w = a->cursor + 2;
        // Four triples read as (x, -y, -z), then the twist and the projection.
        int32_t triples[12];
        for (int32_t n = 0; n < 12; n++) triples[n] = n % 3 ? -w[n] : w[n];
        battle_view& v = a->view;
        v.vpx = triples[0], v.vpy = triples[1], v.vpz = triples[2];
        v.vrx = triples[3], v.vry = triples[4], v.vrz = triples[5];
        v.tx = triples[6], v.ty = triples[7], v.tz = triples[8];
        v.rx = (int16_t)triples[9], v.ry = (int16_t)triples[10], v.rz = (int16_t)triples[11];
        v.twist = w[12];
        v.projection = w[13];
        view = &a->view;
        a->cursor += 2 + CUSTOM_VIEW_WORDS;
    } else {
        if (!has(a, 3)) return CUT;
        int16_t v = a->cursor[2];
        a->cursor += 3;
        if (v >= 1 && v <= 4) view = battle_camera_fighter_view(camera, 0, v + 7);
        else if (v >= 5 && v <= 7) view = battle_camera_fighter_view(camera, 16, v - 5);
        else view = battle_camera_enemy_view(camera);
    }
    if (frames == 0) battle_camera_set(camera, view);
    else battle_camera_glide(camera, nullptr, view, frames);
    return RUN_ON;
}

int32_t fightstg_8008BEA8(battle_anim_state* a) {
    if (!has(a, 2)) return CUT;
    int16_t mode = a->cursor[0];
    int16_t key = a->cursor[1];
    if (mode == 1) {
        int32_t file = fightstg_800897F8(key);
        if (file) {
            cdload_module.cdload_request(file);
            if (cdload_module.cdload_pending(file)) return WAIT;
        }
        a->cursor += 2;
        return RUN_ON;
    }
    if (!has(a, 8)) return CUT;
    const int16_t* w = a->cursor + 2;
    const int16_t position[3] = {w[0], (int16_t)-w[1], (int16_t)-w[2]};
    const int16_t rotation[3] = {w[3], (int16_t)-w[4], (int16_t)-w[5]};
    a->cursor += 8;
    task_object** places = places_of(a);
    int32_t n = free_place(places, BATTLE_ANIM_EFFECTS, BATTLE_ANIM_REACTION - 1);
    if (n >= 0) places[n] = fightstg_80089844(key, position, rotation);
    return RUN_ON;
}

int32_t fightstg_8008C514(battle_anim_state* a) {
    if (!has(a, 2)) return CUT;
    int16_t mode = next(a);
    int16_t n = next(a);
    task_object** places = places_of(a);
    if (mode == 0) put(places, BATTLE_ANIM_FLASH, &battle_flash_new(n)->task);
    else if (mode == 1 && places[BATTLE_ANIM_FLASH]) battle_flash_out((battle_flash*)places[BATTLE_ANIM_FLASH], n);
    return RUN_ON;
}

static void play_sound(battle_anim_state* a, int32_t effect, int32_t frames) {
    task_object** places = places_of(a);
    if (!places[BATTLE_ANIM_SOUND]) places[BATTLE_ANIM_SOUND] = battle_sound_new(effect, frames);
}

int32_t fightstg_8008C454(battle_anim_state* a) {
    if (!has(a, 2)) return CUT;
    int32_t effect = next(a);
    int16_t frames = next(a);
    if (effect == SOUND_PER_HIT || effect == SOUND_LAST_HIT) {
        // More sounds than outcomes: the last outcome answers for the rest.
        int32_t k = effect == SOUND_LAST_HIT || a->hit_count > 3 ? 3 : a->hit_count;
        effect = a->anim.outcomes[k] == OUTCOME_MISS ? SOUND_MISSED : a->anim.sound_effect;
        a->hit_count++;
    }
    play_sound(a, effect, frames);
    return RUN_ON;
}

int32_t fightstg_8008C220(battle_anim_state* a) {
    if (!has(a, 1)) return CUT;
    if (!a->waiting) {
        a->waiting = 1;
        a->wait_left = a->cursor[0];
        return WAIT;
    }
    // The wait counts real frame time: a slowed battle clock does not lengthen it.
    a->wait_left -= gfx_module.gfx_frame_ticks();
    if (a->wait_left > 0) return WAIT;
    a->waiting = 0;
    a->cursor++;
    return RUN_ON;
}

namespace {

// Offset word n of a block's table (a negative one reads as too large to lie inside).
uint32_t offset_at(const uint8_t* block, uint32_t n) {
    int32_t offset;
    std::memcpy(&offset, block + 4 * n, 4);
    return (uint32_t)offset;
}

// The end of the block's entry at start: the lowest offset in the table above it, else room.
// Entries need not lie in the order of their numbers.
uint32_t entry_end(const uint8_t* block, uint32_t table, uint32_t start, uint32_t room) {
    uint32_t end = room;
    for (uint32_t n = 0; n < table / 4; n++) {
        uint32_t at = offset_at(block, n);
        if (at > start && at < end) end = at;
    }
    return end;
}

// The script of the task's side and number; false when there is none to play.
bool find_script(battle_anim_state* a) {
    battle_model_control* model = battle_scene_find(a->side);
    if (!model) return false;
    a->species = model->attachment;
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(a->species);
    if (!record) return false;
    std::memcpy(&a->set_entry, record + BATTLE_ANIM_SET_WORD, 4);
    const uint8_t* set = cdload_module.cdload_get_entry((int32_t)a->set_entry);
    uint32_t room = battle_entry_bytes(set);
    uint32_t table = battle_offset_table_bytes(set, room);
    int32_t n = a->anim.script;
    if (n < 0 || (uint32_t)n >= table / 4) return false;
    // A script lies past the table, within the set, and starts on a word.
    uint32_t start = offset_at(set, (uint32_t)n);
    if (start < table || start > room || (uintptr_t)(set + start) % alignof(int16_t) != 0) return false;
    a->cursor = (const int16_t*)(set + start);
    a->end = a->cursor + (entry_end(set, table, start, room) - start) / 2;
    return true;
}

// The battle-animations mod: → false when the task has ended or restarts next frame.
bool apply_mod(battle_anim_state* a) {
    // The mod reads a whole window of words: it gets the script's words, then end commands.
    int16_t words[BATTLE_SCRIPT_SCAN_MAX] = {};
    int64_t count = a->end - a->cursor;
    if (count > BATTLE_SCRIPT_SCAN_MAX) count = BATTLE_SCRIPT_SCAN_MAX;
    std::memcpy(words, a->cursor, (size_t)count * sizeof(int16_t));
    int32_t sound = 0, frames = 0;
    int32_t r = patch_battle_animations(words, a->anim.effect_index, a->anim.outcomes, a->anim.sound_effect, &sound,
                                        &frames);
    if (r < 0) return true;
    if (sound) play_sound(a, sound, frames);
    task_object* task = &a->anim.task;
    if (r == 0) {
        // Its end would take the sound's timer with it, and the sound would never be stopped:
        // with one the task ends once the timer has stopped it.
        if (places_of(a)[BATTLE_ANIM_SOUND]) task->set_substate(task, SUBSTATE_CUT_SOUND);
        else task->set_state(task, TASK_STATE_END);
        return false;
    }
    a->anim.script = r;
    a->anim.effect_index = 0;
    a->anim.sub_kind = 0;
    std::memset(a->anim.outcomes, 0, sizeof a->anim.outcomes);
    a->anim.sound_effect = 0;
    a->anim.enemy_flag = a->anim.enemy_flag ? 0 : 1;
    return false;
}

void start(battle_anim_state* a) {
    task_object* task = &a->anim.task;
    if (task->substate == SUBSTATE_CUT_SOUND) {
        if (!places_of(a)[BATTLE_ANIM_SOUND]) task->set_state(task, TASK_STATE_END);
        return;
    }
    if (task->substate == 0) {
        a->side = a->anim.enemy_flag ? 16 : 0;
        a->scene = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
        if (!find_script(a)) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        if (patches.battle_animations_active && a->anim.script >= MOD_FIRST_SCRIPT && !apply_mod(a)) return;
        if (a->anim.script == SCRIPT_LOADS_BANK) {
            sound_module.sound_load_bank(SCRIPT_BANK);
            task->set_substate(task, 1);
        }
    }
    if (task->substate == 1 && sound_module.sound_busy()) return;
    task->next_state(task);
}

int32_t run_command(battle_anim_state* a, int32_t opcode) {
    switch (opcode) {
    case 1: return fightstg_8008B69C(a);
    case 2: return fightstg_8008B7F4(a);
    case 3: return fightstg_8008BC80(a);
    case 4: return fightstg_8008C2CC(a);
    case 5: return fightstg_8008C004(a);
    case 6: return fightstg_8008BEA8(a);
    case 7: return fightstg_8008C514(a);
    case 10: return fightstg_8008C454(a);
    case 11: return fightstg_8008C220(a);
    default: return RUN_ON; // 8, 9 and unknown opcodes: one word
    }
}

} // namespace

uint32_t battle_offset_table_bytes(const uint8_t* block, uint32_t room) {
    uint32_t lowest = room, n = 0;
    for (; 4 * n + 4 <= lowest; n++) {
        uint32_t at = offset_at(block, n);
        if (at >= 4 * n + 4 && at < lowest) lowest = at;
    }
    return 4 * n;
}

uint32_t battle_entry_bytes(const uint8_t* entry) {
    uint32_t room = 0;
    int32_t file = entry ? cdload_file_holding(entry, &room) : 0;
    uint32_t file_room = file ? cdload_file_bytes(file) : 0;
    if (file_room < room) return 0;
    const uint8_t* buffer = entry + room - file_room;
    uint32_t at = file_room - room;
    return entry_end(buffer, battle_offset_table_bytes(buffer, file_room), at, file_room) - at;
}

void fightstg_8008C590(task_object* task, void*) {
    auto* a = (battle_anim_state*)task;
    if (task->state == TASK_STATE_START) {
        start(a);
        return;
    }
    if (task->state != 1) return;
    for (;;) {
        const int16_t* at = a->cursor;
        if (!has(a, 1)) {
            end_command(a);
            return;
        }
        int32_t opcode = next(a);
        if (opcode == 0 || opcode == 255) {
            a->cursor = at;
            end_command(a);
            return;
        }
        int32_t r = run_command(a, opcode);
        if (r == RUN_ON) continue;
        a->cursor = at;
        if (r == CUT) end_command(a);
        return;
    }
}

battle_anim_task* battle_anim_new() {
    return (battle_anim_task*)task_create(fightstg_8008C590, (int32_t)sizeof(battle_anim_state),
                                          BATTLE_ANIM_PLACES * (int32_t)TASK_PLACE_SIZE);
}

void fightstg_8008C93C(task_object* task, void* work) {
    auto* d = (battle_defeat*)task;
    switch (task->state) {
    case TASK_STATE_START: {
        d->camera = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1);
        // Without a camera or its view the fallen fighter is not circled; the rest still plays.
        d->view = d->camera ? battle_camera_fighter_view(d->camera, 0, DEFEAT_VIEW) : nullptr;
        if (d->view) battle_camera_set(d->camera, d->view);
        battle_set_change(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_ARENA, -1, -1), DEFEAT_ARENA, DEFEAT_FADE,
                          DEFEAT_FADE);
        if (battle_model_control* enemy = battle_scene_find(16)) enemy->pass_a.on = 0;
        battle_clock_set_mode(BATTLE_CLOCK_SLOW);
        battle_anim_task* downed = battle_anim_new();
        downed->enemy_flag = 0;
        downed->script = DEFEAT_SCRIPT;
        ((task_object**)work)[0] = &downed->task;
        task->next_state(task);
        return;
    }
    case 1:
        d->ticks += gfx_module.gfx_frame_ticks();
        if (d->ticks > DEFEAT_TICKS - 1) task->next_state(task);
        [[fallthrough]];
    case 2:
        // The camera circles the fallen fighter.
        if (!d->view) return;
        d->view->ry = (int16_t)(d->view->ry + 2 * gfx_module.gfx_frame_ticks());
        battle_camera_set(d->camera, d->view);
        return;
    default:
        battle_clock_set_mode(BATTLE_CLOCK_NORMAL);
        return;
    }
}

task_object* battle_anim2_new() {
    return task_create(fightstg_8008C93C, (int32_t)sizeof(battle_defeat), (int32_t)TASK_PLACE_SIZE);
}
