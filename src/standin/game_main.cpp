// The stand-in game's entry and frame loop. Like the real game it sets the video mode,
// installs its vsync callback and then loops for ever; each frame it advances a few
// counters and acts on the command word in records_field_menu_choice.
//
// Tests write that word through the game view (debug channel, scripts) or plan commands
// with QLM_STANDIN_PLAN="FRAME:COMMAND[:ARGUMENT],...", where COMMAND is one of overlay,
// data, halt, unimplemented, spin, miss, return, stage, file, map, fibers, sound, picture,
// texture, card, noflush.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game_data.h"
#include "runtime/core/arena.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/fibers.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/tick.h"
#include "runtime/gpu/gp0_intake.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/psyq/libmcrd.h"
#include "runtime/psyq/vram_images.h"
#include "runtime/psyq/vsync.h"
#include "standin_game.h"

GAME_BSS(main) standin_calls standin_seen;

namespace {

struct planned_command {
    int64_t frame;
    int32_t command;
    int32_t argument;
    bool posted;
};

constexpr int max_plan = 32;
// The plan lives with the game's variables, so that a loaded state carries out the rest of it.
GAME_BSS(main) planned_command plan[max_plan];
GAME_BSS(main) int plan_count;
GAME_BSS(main) port_fiber* fibers[PORT_FIBER_MAX];
GAME_BSS(main) int32_t fiber_count;
GAME_BSS(main) int64_t fiber_sum;
GAME_BSS(main) int32_t picture_on;
GAME_BSS(main) int32_t texture_on;

const struct {
    const char* name;
    standin_command command;
} command_names[] = {
    {"overlay", STANDIN_LOAD_OVERLAY}, {"data", STANDIN_LOAD_DATA}, {"halt", STANDIN_HALT},
    {"unimplemented", STANDIN_UNIMPLEMENTED}, {"spin", STANDIN_SPIN}, {"miss", STANDIN_RESOLVE_MISS},
    {"return", STANDIN_RETURN}, {"stage", STANDIN_SET_STAGE}, {"file", STANDIN_SET_FILE}, {"map", STANDIN_SET_MAP},
    {"fibers", STANDIN_FIBERS}, {"sound", STANDIN_SOUND}, {"picture", STANDIN_PICTURE},
    {"texture", STANDIN_TEXTURE}, {"card", STANDIN_CARD}, {"noflush", STANDIN_NO_FOLDER_FLUSH},
};

int32_t command_by_name(const char* name, size_t length) {
    for (const auto& c : command_names)
        if (strlen(c.name) == length && strncmp(c.name, name, length) == 0) return c.command;
    port_fatal("standin: QLM_STANDIN_PLAN: unknown command %.*s", (int)length, name);
}

void read_plan() {
    const char* text = getenv("QLM_STANDIN_PLAN");
    for (const char* at = text; at && *at && plan_count < max_plan;) {
        char* end;
        planned_command& p = plan[plan_count++];
        p.frame = strtoll(at, &end, 0);
        if (*end != ':') port_fatal("standin: QLM_STANDIN_PLAN: FRAME:COMMAND[:ARGUMENT] expected at %s", at);
        const char* name = end + 1;
        size_t length = strcspn(name, ":,");
        p.command = command_by_name(name, length);
        at = name + length;
        p.argument = 0;
        if (*at == ':') p.argument = (int32_t)strtol(at + 1, (char**)&at, 0);
        if (*at == ',') at++;
    }
}

uint32_t tier_of_file(uint32_t file_id) { return file_id == STANDIN_FILE_WSTAG200 ? 2 : 1; }

void* slot_of_tier(uint32_t tier) { return S32_TO_PTR(tier == 2 ? ARENA_TIER2_SLOT : ARENA_TIER1_SLOT); }

// What the game's CD loader does once a file has been read: hand it to the overlay loader.
void load_file(uint32_t file_id, uint32_t size) {
    uint32_t tier = tier_of_file(file_id);
    // The bytes "read from the disc" wait in the heap, as the CD loader's buffer.
    void* buffer = S32_TO_PTR(ARENA_HEAP);
    overlay_load(tier, file_id, slot_of_tier(tier), buffer, size);
}

void load_overlay_and_enter(uint32_t file_id) {
    load_file(file_id, filetable_sectors_of((int32_t)file_id) * 2048u);
    const overlay_desc* d = overlay_current(tier_of_file(file_id));
    if (!d) port_fatal("standin: file 0x%X is not an overlay", file_id);
    overlay_resolve(d->tier, d->functions[0].ps1_address)();
}

void spin_without_waiting() {
    volatile uint32_t spins = 0;
    for (;;) spins = spins + 1;
}

// One turn of a fiber: a few calls deep, with values that live only in these frames across
// the switch back to the game's loop from the deepest one. The first fiber also runs a vsync
// down there, so ticks (and states) happen on its stack too.
int64_t fiber_turn(int32_t id, int32_t depth, int64_t carried) {
    volatile int64_t mine = carried * 3 + depth + id;
    if (depth > 0) return mine + fiber_turn(id, depth - 1, mine);
    if (id == 1) VSync(0);
    port_fiber_switch(port_fiber_main());
    return mine;
}

void fiber_task(void* user) {
    auto id = (int32_t)(intptr_t)user;
    int64_t total = id;
    for (;;) {
        total = fiber_turn(id, 4, total) & 0xFFFF;
        fiber_sum += total;
    }
}

void start_fibers(int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        port_fiber* f = port_fiber_create(fiber_task, (void*)(intptr_t)(fiber_count + 1)); // fatal beyond 64
        fibers[fiber_count++] = f;
    }
}

// Every fiber takes its turn; what they add up shows in the map id.
void run_fibers() {
    if (fiber_count == 0) return;
    for (int32_t i = 0; i < fiber_count; i++) port_fiber_switch(fibers[i]);
    int32_t map = (int32_t)(fiber_sum & 0xFFFF);
    memcpy(gamestate_data.data + 0x26C4, &map, 4);
}

void show_picture() {
    disp_env disp;
    SetDefDispEnv(&disp, 0, 0, 320, 240);
    PutDispEnv(&disp);
    SetDispMask(1);
    picture_on = 1;
}

// A dark blue field, a red and a green block, and a white 8 x 8 marker on line 200 whose x is
// 8 times the frame it was drawn in, modulo 320: a screenshot shows which frame it holds.
void draw_picture() {
    const vram_rect field{0, 0, 320, 240}, red{32, 32, 96, 64}, green{192, 32, 96, 64};
    const vram_rect marker{(int16_t)(port_frames * 8 % 320), 200, 8, 8};
    ClearImage(&field, 0, 0, 64);
    ClearImage(&red, 255, 0, 0);
    ClearImage(&green, 0, 255, 0);
    ClearImage(&marker, 255, 255, 255);
}

// A 16 x 16 4-bit texture at (640, 0) with its CLUT at (0, 480), uploaded once, and drawn
// every frame as a sprite at (128, 128): diagonal stripes, red rising and blue falling.
void draw_texture() {
    if (!texture_on) {
        uint16_t clut[16], texels[4 * 16];
        for (int k = 0; k < 16; k++) clut[k] = (uint16_t)(k * 2 | (31 - k * 2) << 10);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 4; x++) {
                uint16_t word = 0;
                for (int n = 0; n < 4; n++) word |= (uint16_t)(((x * 4 + n + y) & 15) << (4 * n));
                texels[y * 4 + x] = word;
            }
        const vram_rect clut_rect{0, 480, 16, 1}, image_rect{640, 0, 4, 16};
        LoadImage(&clut_rect, clut);
        LoadImage(&image_rect, texels);
        texture_on = 1;
    }
    // Page (640, 0) 4-bit, the drawing area 320 x 240, and a raw-textured 16 x 16 sprite.
    const uint32_t words[] = {0xE100000A, 0xE3000000, 0xE4000000 | 239 << 10 | 319, 0xE5000000,
                              0x65808080, 128 << 16 | 128, (480u << 6) << 16, 16 << 16 | 16};
    gpu_write_gp0_block(words, sizeof words / sizeof words[0]);
}

void act_on(int32_t command, int32_t argument) {
    switch (command) {
    case STANDIN_LOAD_OVERLAY: load_overlay_and_enter((uint32_t)argument); break;
    case STANDIN_LOAD_DATA: load_file(STANDIN_FILE_DATA, (uint32_t)argument); break;
    case STANDIN_HALT: PLATFORM_HALT();
    case STANDIN_UNIMPLEMENTED: port_unimplemented("standin: a part the runtime does not provide");
    case STANDIN_SPIN: spin_without_waiting(); break;
    case STANDIN_RESOLVE_MISS: overlay_resolve(1, (uint32_t)argument); break;
    case STANDIN_SET_STAGE: overlay_module.stage = argument; break;
    case STANDIN_SET_FILE: overlay_module.tier2_file = argument; break;
    case STANDIN_SET_MAP: memcpy(gamestate_data.data + 0x26C4, &argument, 4); break;
    case STANDIN_FIBERS: start_fibers(argument); break;
    case STANDIN_SOUND: standin_sound(argument); break;
    case STANDIN_PICTURE: show_picture(); break;
    case STANDIN_TEXTURE: draw_texture(); break;
    case STANDIN_CARD: MemCardCreateFile(0, "STANDIN", 1); break;
    case STANDIN_NO_FOLDER_FLUSH:
        durable_step_hook = [](durable_step step, const durable_file*) { return step == DURABLE_STEP_FOLDER ? EIO : 0; };
        break;
    default: break;
    }
}

// A command is posted at the first frame loop that starts at or after its frame (a load
// may have spent the frames in between).
void post_planned_commands() {
    for (int i = 0; i < plan_count; i++)
        if (!plan[i].posted && plan[i].frame <= port_frames) {
            plan[i].posted = true;
            records_field_menu_choice[0] = plan[i].command;
            records_field_menu_choice[1] = plan[i].argument;
            return;
        }
}

// Counters that change every frame, as the real game's do.
void advance_counters() {
    gamestate_data.data[0]++;
    gamestate_data.data[48]++;
    pad_random.index = (pad_random.index + 1) & 0xFF;
}

} // namespace

void gfx_vsync_callback() {
    standin_seen.vsync_callbacks++;
    standin_sound_tick();
}

uint16_t filetable_sectors_of(int32_t file_id) {
    standin_seen.sectors_of_file = (uint32_t)file_id;
    return file_id >= 0 && file_id < 2382 ? filetable_sectors.sectors[file_id] : 0;
}

void gamestate_set_pending_map(int32_t map_id, int32_t parameter) {
    standin_seen.pending_map = map_id;
    standin_seen.pending_parameter = parameter;
}

int32_t standin_party[3] = {0, -1, -1};

int32_t gamestate_party_member(int32_t slot) { return slot >= 0 && slot < 3 ? standin_party[slot] : -1; }

void game_main() {
    SetVideoMode(records_60hz ? 0 : 1);
    ResetCallback();
    VSync(0);
    VSyncCallback(gfx_vsync_callback);
    if (plan_count == 0) read_plan();
    for (;;) {
        post_planned_commands();
        advance_counters();
        int32_t command = records_field_menu_choice[0];
        int32_t argument = records_field_menu_choice[1];
        records_field_menu_choice[0] = STANDIN_NONE;
        if (command == STANDIN_RETURN) return;
        act_on(command, argument);
        run_fibers();
        if (picture_on) draw_picture();
        if (texture_on) draw_texture();
        VSync(0);
    }
}
