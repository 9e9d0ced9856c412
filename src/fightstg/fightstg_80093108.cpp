// The battle's status window at the top of the screen: both sides' current fighters with their
// names, hit-point gauges that jump to a new fighter and glide to a new value, the party's hit
// points in numbers, the markers of every fighter and the party creature's form gauge. Not the
// menus below it (the dispatcher opens those beside it).
#include <cstdint>
#include <initializer_list>

#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_status.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/message.h"
#include "src/main/records.h"

namespace {

enum : int32_t {
    PARTY_NAME = 0,
    ENEMY_NAME = 1,
    SEPARATOR = 2,
    HP = 3,
    HP_MAX = 4,
    NAME_GLYPHS = 1,
    NUMBER_GLYPHS = 3,
    TEXT_SEPARATOR = 16,
    QUARTER_TURN = 1024,
    ONE = 4096,
    BAR_MIN = 3, // a gauge above 0 never shows less
    BAR_TOP = 37,
    BAR_BOTTOM = 43,
    PARTY_BAR_X = 175,
    ENEMY_BAR_X = 143, // the enemy's bar ends here and grows to the left
    FORM_BAR_X = 265,
    FORM_BAR_TOP = 62,
    FORM_BAR_BOTTOM = 70,
    FORM_BAR_STEP = 25, // gauge points per pixel
    MARKER_Y = 48,
    MARKER_CURRENT = 12,
    MARKER_OTHER = 60,
};

struct colour {
    uint8_t r, g, b;
};
// Upper and lower colour of a gauge bar: healthy above a quarter of the maximum, else low.
const colour healthy[2] = {{0, 113, 40}, {0, 200, 62}};
const colour low[2] = {{179, 55, 22}, {255, 55, 13}};

const int16_t party_marker_x[BATTLE_SIDE_FIGHTERS] = {271, 282, 293};
const int16_t enemy_marker_x[BATTLE_SIDE_FIGHTERS] = {37, 26, 15};

message_window* window_of(battle_hud* hud, int32_t n) { return (message_window*)((task_object**)hud->task.work)[n]; }

const uint8_t* text_file(int32_t base) { return cdload_module.cdload_load_file(base + records_language); }

message_window* open_window(battle_hud* hud, int32_t n, int32_t glyphs, int32_t x, int32_t y) {
    message_window* w = message_open(BATTLE_MENU_LAYER, glyphs, x, y);
    ((task_object**)hud->task.work)[n] = &w->task;
    return w;
}

// The bar from x0 to x1 on the menu layer, upper colour over lower colour.
void draw_bar(int32_t x0, int32_t x1, int32_t y0, int32_t y1, const colour (&c)[2]) {
    gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_MENU_LAYER);
    if (!layer) return;
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* q = (poly_g4_packet*)packet;
    prim_set_poly_g4(q);
    q->r0 = q->r1 = c[0].r;
    q->g0 = q->g1 = c[0].g;
    q->b0 = q->b1 = c[0].b;
    q->r2 = q->r3 = c[1].r;
    q->g2 = q->g3 = c[1].g;
    q->b2 = q->b3 = c[1].b;
    q->x0 = q->x2 = (int16_t)x0;
    q->x1 = q->x3 = (int16_t)x1;
    q->y0 = q->y1 = (int16_t)y0;
    q->y2 = q->y3 = (int16_t)y1;
    ot_add_prim(layer->ot_entry(layer, 0), q);
    gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_g4_packet));
}

void draw_gauge(const battle_hud_gauge& g, int32_t maximum, bool party) {
    int32_t t = battle_hud_bar_length(g.shown, maximum);
    if (t == 0) return;
    const colour(&c)[2] = g.shown > maximum / 4 ? healthy : low;
    if (party) draw_bar(PARTY_BAR_X, PARTY_BAR_X + t, BAR_TOP, BAR_BOTTOM, c);
    else draw_bar(ENEMY_BAR_X - t, ENEMY_BAR_X, BAR_TOP, BAR_BOTTOM, c);
}

// The party creature's form gauge, 0 to 1000.
void draw_form_gauge() {
    int32_t m = gamestate_data.funcs.gamestate_party_member(battle_current(BATTLE_SIDE_PARTY));
    // Changed from the console, which read the gauge list at any index: only creatures 0 to 7
    // have a gauge, the others show an empty one.
    int32_t v = m >= 0 && m < (int32_t)GAMESTATE_CREATURES ? records_state.form_gauges[m] : 0;
    int32_t frame = gfx_module.gfx_clock() / 4 % 4;
    const uint8_t* bank = battle_interface_sprites();
    // One ordering-table entry draws what was linked last first: sprite 11, linked first, lies
    // over the frame, the bar and the cap.
    sprite_draw(bank, 11, 260, 61);
    sprite_draw(bank, 30, 260, 61);
    if (v < BATTLE_FORM_GAUGE_FULL) {
        // No colour is given for the form gauge's bar: it uses the hit-point gauge's green pair.
        if (v / FORM_BAR_STEP > 0)
            draw_bar(FORM_BAR_X, FORM_BAR_X + v / FORM_BAR_STEP, FORM_BAR_TOP, FORM_BAR_BOTTOM, healthy);
        sprite_draw(bank, 51 + frame, FORM_BAR_X, FORM_BAR_TOP);
    } else {
        sprite_draw(bank, 55 + frame, FORM_BAR_X, FORM_BAR_TOP);
    }
}

int32_t marker_state(const fighter_slot& f) {
    if (f.status != 0) return 3;
    if (f.hp == 0) return 2;
    if (f.hp < f.max_hp) return 1;
    return 0;
}

void draw_markers() {
    const uint8_t* bank = battle_interface_sprites();
    for (int32_t side : {BATTLE_SIDE_PARTY, BATTLE_SIDE_ENEMY}) {
        int32_t current = battle_current(side);
        for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++) {
            const fighter_slot& f = *battle_slot(side, k);
            if (f.species == 0) continue;
            if (side == BATTLE_SIDE_ENEMY && k != 0 && battle.battle_kind > BATTLE_KIND_UNHURT) continue;
            int32_t sprite = (k == current ? MARKER_CURRENT : MARKER_OTHER) + marker_state(f);
            sprite_draw(bank, sprite, side == BATTLE_SIDE_PARTY ? party_marker_x[k] : enemy_marker_x[k], MARKER_Y);
        }
    }
}

// One glide step of a gauge, by the eased value's rule.
void glide(battle_hud_gauge& g, int32_t ticks) {
    battle_eased e = {g.start, g.target, g.shown, g.active, g.timer, g.duration};
    battle_ease(&e, ticks);
    g.start = e.start;
    g.shown = e.value;
    g.active = e.active;
    g.timer = e.timer;
}

void jump(battle_hud_gauge& g, int32_t fighter, int32_t hp) {
    g.start = g.target = g.shown = hp;
    g.fighter = (int16_t)fighter;
    g.active = 0;
}

void retarget_side(battle_hud_gauge& g, int32_t side) {
    const fighter_slot& f = *battle_slot(side, g.fighter);
    int32_t v = f.hp < 0 ? 0 : f.hp > f.max_hp ? f.max_hp : f.hp;
    if (v == g.target) return;
    g.start = g.shown;
    g.target = v;
    g.timer = 0;
    g.duration = BATTLE_HUD_GLIDE;
    g.active = 1;
}

} // namespace

void battle_ease(battle_eased* e, int32_t ticks) {
    if (!e->active) return;
    e->timer = (int16_t)(e->timer + ticks);
    if (e->timer < e->duration) {
        int32_t eased = gte_sin(e->timer * QUARTER_TURN / e->duration) * e->duration / ONE;
        e->value = e->start + eased * (e->target - e->start) / e->duration;
    } else {
        e->value = e->start = e->target;
        e->active = 0;
    }
}

int32_t battle_hud_bar_length(int32_t shown, int32_t maximum) {
    // Changed from the console, which divided by the maximum as it was: a maximum of 0 shows
    // no bar.
    if (maximum <= 0 || shown <= 0) return 0;
    int32_t t = shown * BATTLE_HUD_BAR / maximum;
    if (t < BAR_MIN) return BAR_MIN;
    return t > BATTLE_HUD_BAR ? BATTLE_HUD_BAR : t;
}

void battle_hud_retarget(battle_hud* hud) {
    hud->tick_sum += gfx_module.gfx_frame_ticks();
    for (int32_t side : {BATTLE_SIDE_PARTY, BATTLE_SIDE_ENEMY}) {
        battle_hud_gauge& g = side == BATTLE_SIDE_PARTY ? hud->party : hud->enemy;
        int32_t current = battle_current(side);
        if (current != g.fighter) jump(g, current, battle_slot(side, current)->hp);
    }
    if (hud->tick_sum <= hud->tick_period) return;
    hud->tick_sum -= hud->tick_period;
    retarget_side(hud->party, BATTLE_SIDE_PARTY);
    retarget_side(hud->enemy, BATTLE_SIDE_ENEMY);
}

void battle_hud_names(battle_hud* hud) {
    int32_t party = battle_current(BATTLE_SIDE_PARTY);
    if (party != hud->shown_party) {
        hud->shown_party = party;
        message_window* w = window_of(hud, PARTY_NAME);
        int32_t creature = gamestate_data.funcs.gamestate_party_member(party);
        const vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
        if (v) w->message_set_record_entry(w, (const uint8_t*)v->name, -1, 0);
    }
    int32_t enemy = battle_current(BATTLE_SIDE_ENEMY);
    if (enemy != hud->shown_enemy) {
        hud->shown_enemy = enemy;
        message_window* w = window_of(hud, ENEMY_NAME);
        int16_t name = battle_enemy_name(records_state.enemies[enemy].species);
        w->message_set_entry(w, text_file(BATTLE_CAPTION_SPECIES_NAMES), name);
    }
}

void battle_hud_draw(battle_hud* hud) {
    sprite_make_current(&hud->sprite);
    sprite_bind_layer(BATTLE_MENU_LAYER, 0);
    const uint8_t* bank = battle_interface_sprites();
    sprite_draw(bank, 0, 8, 15);
    sprite_draw(bank, 1, 161, 15);
    battle_hud_names(hud);
    const fighter_slot& party = *battle_current_slot(BATTLE_SIDE_PARTY);
    battle_menu_number(window_of(hud, HP), hud->party.shown);
    battle_menu_number(window_of(hud, HP_MAX), party.max_hp);
    draw_gauge(hud->party, party.max_hp, true);
    draw_gauge(hud->enemy, battle_current_slot(BATTLE_SIDE_ENEMY)->max_hp, false);
    draw_form_gauge();
    draw_markers();
}

void battle_hud_task(task_object* task, void*) {
    auto* hud = (battle_hud*)task;
    if (task->state == 2 || task->state == TASK_STATE_END) return;
    if (task->state != 1) {
        open_window(hud, PARTY_NAME, NAME_GLYPHS, 174, 21);
        open_window(hud, ENEMY_NAME, NAME_GLYPHS, 17, 21);
        battle_hud_names(hud);
        message_window* separator = open_window(hud, SEPARATOR, NUMBER_GLYPHS, 268, 26);
        separator->message_set_entry(separator, text_file(BATTLE_CAPTION_MESSAGES), TEXT_SEPARATOR);
        const fighter_slot& party = *battle_current_slot(BATTLE_SIDE_PARTY);
        battle_menu_number(open_window(hud, HP, NUMBER_GLYPHS, 267, 26), party.hp);
        battle_menu_number(open_window(hud, HP_MAX, NUMBER_GLYPHS, 302, 26), party.max_hp);
        jump(hud->party, battle_current(BATTLE_SIDE_PARTY), party.hp);
        jump(hud->enemy, battle_current(BATTLE_SIDE_ENEMY), battle_current_slot(BATTLE_SIDE_ENEMY)->hp);
        hud->tick_sum = 0;
        hud->tick_period = BATTLE_HUD_RETARGET;
        task->next_state(task);
        return;
    }
    battle_hud_retarget(hud);
    int32_t ticks = gfx_module.gfx_frame_ticks();
    glide(hud->party, ticks);
    glide(hud->enemy, ticks);
    battle_hud_draw(hud);
}

battle_hud* battle_hud_new() {
    auto* hud = (battle_hud*)task_create(battle_hud_task, (int32_t)sizeof(battle_hud),
                                         BATTLE_HUD_PLACES * (int32_t)TASK_PLACE_SIZE);
    hud->shown_party = hud->shown_enemy = -1;
    sprite_init(&hud->sprite);
    return hud;
}
