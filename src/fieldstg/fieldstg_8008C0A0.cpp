// The field's map data: the five-level attribute tree of a map-data entry, the map loader that
// brings a map's files in while the screen is covered, the map pieces with their frame and
// palette animation, and the table lookups of the field's function table.
#include "src/fieldstg/fieldstg_8008C0A0.h"

#include <initializer_list>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"

GAME_BSS(fieldstg) field_map_data_state field_map_data_open;
// The game's data: the stage scripts' lookup tables with their lengths.
GAME_BSS(fieldstg) field_entry_table field_entry_tables[MAP_ENTRY_TABLES];

namespace {

enum : int32_t {
    KIND_CLIMB_UP = 2,
    KIND_CLIMB_DOWN = 3,
    KIND_DROP = 4,
    KIND_GAUGE = 7,
    PIECES_PLACES = 1,
    PIECE_FRAME_SUBSTEPS = 256,
    SPOT_MARGIN_X = 50,
    SPOT_MARGIN_Y = 100,
    LOADER_DONE = 1,
    TEXTURE_X = 320,
    TEXTURE_Y = 256,
    TEXTURE_PALETTE_X = 0,
    TEXTURE_PALETTE_Y = 496,
};

// The maps that also need the signs' texts.
const int32_t sign_text_maps[] = {0x20A, 0x223, 0x22F, 0x238, 0x23F, 0x25B, 0x25D, 0x263, 0x26F, 0x26D, 0x279,
                                  0x292, 0x29D, 0x2A5, 0x2AC, 0x2C4, 0x2C6, 0x2CB, 0x2D6, 0x249, 0x2B3};
// The loader's two system images and where they go.
const int32_t loader_entries[][3] = {{2, 512, 256}, {3, 576, 256}};

GAME_BSS(fieldstg) tim_object field_map_tim;
GAME_BSS(fieldstg) sprite_object field_piece_sprite;

// The last map-data entry found damaged, and the last slot number past the slots, so that
// each is logged once.
GAME_BSS(fieldstg) int32_t field_map_data_rejected;
GAME_BSS(fieldstg) int32_t field_map_slot_rejected;

// Opens the entry when its header, its section offsets and its block bytes lie inside it.
// Changed from the console, which trusted the disc's offsets.
bool open_map_data(const uint8_t* entry) {
    uint32_t bytes = 0;
    if (!cdload_file_holding(entry, &bytes) || bytes < MAP_DATA_HEADER_BYTES) return false;
    field_map_data_state& m = field_map_data_open;
    for (int32_t s = 0; s < MAP_DATA_SECTIONS; s++) {
        uint32_t offset = le32(entry + 4 * s);
        if (offset > bytes) return false;
        m.sections[s] = entry + offset;
    }
    m.end = entry + bytes;
    if (m.end - m.sections[0] < 2) return false;
    m.width = m.sections[0][0];
    m.height = m.sections[0][1];
    return m.end - m.sections[0] >= 2 + m.width * m.height;
}

// The level's value at the index (bytes at levels 1 and 5, u16 at 2 to 4); false past the
// entry's end. Changed from the console, which read levels 2 to 4 signed and unchecked: a
// damaged value can name neither bytes before its section nor bytes past the entry.
bool tree_read(int32_t level, uint32_t index, uint32_t* value) {
    const field_map_data_state& m = field_map_data_open;
    uint32_t size = level >= 2 && level <= 4 ? 2 : 1;
    if ((uint64_t)(index + 1) * size > (uint64_t)(m.end - m.sections[level])) return false;
    const uint8_t* at = m.sections[level] + (size_t)index * size;
    *value = size == 2 ? le16(at) : *at;
    return true;
}

// The quarter of a node that the point lies in at that bit: top-left 0 to bottom-right 3.
uint32_t quarter(int32_t x, int32_t y, int32_t bit) { return (y & bit ? 2 : 0) + (x & bit ? 1 : 0); }

// Whether an object of the kind comes before the first of kind 0. Changed from the console, whose
// scan ran on until a record of kind 0: it ends at the table's last record too, since the bytes
// after it are another table's.
bool object_kind_present(int32_t kind) {
    const auto* objects = (const map_object*)field_stage_info.map_objects;
    if (!objects) return false;
    const int32_t records = field_object_records(field_stage_info.map_objects);
    for (int32_t i = 0; i < records && objects[i].kind != 0; i++)
        if (objects[i].kind == kind) return true;
    return false;
}

int32_t entry_file(int32_t entry) { return (uint32_t)entry >> 16; }

// The image id names the file (high half) and the entry the image came from.
void upload_at(const uint8_t* tim, int32_t id, int32_t x, int32_t y, bool texture_palette) {
    if (!tim) {
        port_log("field: file 0x%X: image %d is missing: not uploaded", (uint32_t)entry_file(id), id & 0xFFFF);
        return;
    }
    tim_object* previous = tim_module;
    tim_init(&field_map_tim);
    tim_set_image_pos(x, y);
    if (texture_palette) tim_set_palette_pos(TEXTURE_PALETTE_X, TEXTURE_PALETTE_Y);
    tim_upload(tim);
    tim_make_current(previous);
}

// Step 0: the system images of file 352.
bool load_system_images() {
    if (cdload_module.cdload_pending(MAP_LOADER_FILE)) return false;
    uint8_t* file = cdload_module.cdload_load_file(MAP_LOADER_FILE);
    for (const auto& e : loader_entries)
        upload_at(cdload_module.cdload_buffer_entry(e[0], file), MAP_LOADER_FILE << 16 | e[0], e[1], e[2], false);
    return true;
}

// Step 1, by sub-state: queue the map's texture and sprite files, upload the two textures,
// wait for the sprites.
bool load_textures(task_object* task) {
    const field_stage_info_record& info = field_stage_info;
    if (info.texture_entry == 0 && info.texture_file == 0) return true;
    switch (task->step) {
    case 0:
        for (int32_t file : {entry_file(info.texture_entry), entry_file(info.sprites_entry), info.texture_file})
            if (file) cdload_module.cdload_request(file);
        task->next_step(task);
        return false;
    case 1:
        if (info.texture_entry) {
            if (cdload_module.cdload_pending(entry_file(info.texture_entry))) return false;
            upload_at(cdload_module.cdload_get_entry(info.texture_entry), info.texture_entry, TEXTURE_X, TEXTURE_Y,
                      true);
        }
        task->next_step(task);
        return false;
    case 2:
        if (info.texture_file) {
            if (cdload_module.cdload_pending(info.texture_file)) return false;
            upload_at(cdload_module.cdload_load_file(info.texture_file), info.texture_file << 16, TEXTURE_X,
                      TEXTURE_Y, true);
        }
        task->next_step(task);
        return false;
    default:
        return !info.sprites_entry || !cdload_module.cdload_pending(entry_file(info.sprites_entry));
    }
}

void queue_map_files() {
    const field_stage_info_record& info = field_stage_info;
    cdload_module.cdload_request(MAP_FONT_FILE);
    if (info.text_file) cdload_module.cdload_request(info.text_file);
    cdload_module.cdload_request(records_language + MAP_TEXT_BASE);
    if (object_kind_present(KIND_CLIMB_UP) || object_kind_present(KIND_CLIMB_DOWN))
        cdload_module.cdload_request(MAP_CLIMB_FILE);
    if (object_kind_present(KIND_DROP)) cdload_module.cdload_request(MAP_DROP_FILE);
    if (object_kind_present(KIND_GAUGE)) cdload_module.cdload_request(MAP_GAUGE_FILE);
    int32_t map = gamestate_data.funcs.gamestate_current_map();
    for (int32_t m : sign_text_maps) {
        if (m != map) continue;
        cdload_module.cdload_request(records_language + MAP_SIGN_TEXT_BASE);
        break;
    }
}

// The pieces task's own fields.
struct pieces_task {
    task_object task;
    map_piece* pieces;
    int32_t sprites_entry;
};

bool piece_in_view(const map_piece* p, const vram_rect& view) {
    int32_t margin_x = p->margin, margin_y = p->margin;
    if (p->type == MAP_PIECE_SPOT) {
        margin_x = SPOT_MARGIN_X;
        margin_y = SPOT_MARGIN_Y;
    }
    return view.x - margin_x <= p->x && p->x <= view.x + view.w && view.y - margin_y <= p->y &&
           p->y <= view.y + view.h;
}

void draw_piece(const pieces_task* t, const map_piece* p, gfx_layer* layer, int32_t ot_entry) {
    const uint8_t* bank = cdload_module.cdload_get_entry(t->sprites_entry);
    if (!bank) return;
    sprite_object* previous = sprite_current;
    sprite_init(&field_piece_sprite);
    sprite_set_texture(TEXTURE_X, TEXTURE_Y);
    field_piece_sprite.palette4_x = TEXTURE_PALETTE_X;
    field_piece_sprite.palette4_y = TEXTURE_PALETTE_Y;
    sprite_set_palette8(TEXTURE_PALETTE_X, TEXTURE_PALETTE_Y);
    sprite_set_palette_row(p->palette_row);
    sprite_bind_layer_object(layer, ot_entry);
    if (field_stage_info.tint[3]) {
        const uint8_t* c = field_stage_info.tint;
        uint32_t colour = c[0] | c[1] << 8 | c[2] << 16;
        sprite_set_colour(&colour);
    }
    sprite_draw(bank, p->frame, p->x, p->y);
    sprite_make_current(previous);
}

// A depth-sorted piece, drawn when the layer runs its list.
void draw_sorted_piece(void* object, gfx_layer* layer, int32_t n) {
    auto* t = (pieces_task*)object;
    const map_piece* p = &t->pieces[n];
    draw_piece(t, p, layer, p->ot_entry);
}

bool table_has_spots(const map_piece* pieces) {
    for (const map_piece* p = pieces; p->margin; p++)
        if (p->type == MAP_PIECE_SPOT) return true;
    return false;
}

} // namespace

uint8_t field_map_attribute(int32_t x, int32_t y) {
    const field_map_data_state& m = field_map_data_open;
    if (!m.sections[0]) return 0;
    // Outside the map's blocks there is nothing to read.
    if (x < 0 || y < 0 || x / MAP_BLOCK_PIXELS >= m.width || y / MAP_BLOCK_PIXELS >= m.height) return 0;
    uint32_t b0 = m.sections[0][2 + (y / MAP_BLOCK_PIXELS) * m.width + x / MAP_BLOCK_PIXELS];
    uint32_t b1, b2, b3, b4, value;
    // A node that points past the entry's end reads as attribute 0.
    if (!tree_read(1, b0 * 4 + quarter(x, y, 64), &b1) || !tree_read(2, b1 * 4 + quarter(x, y, 32), &b2) ||
        !tree_read(3, b2 * 4 + quarter(x, y, 16), &b3) || !tree_read(4, b3 * 4 + quarter(x, y, 8), &b4) ||
        !tree_read(5, (b4 * 8 + (y & 7)) * 8 + (x & 7), &value))
        return 0;
    return (uint8_t)value;
}

uint8_t field_load_map_data(int32_t slot, const int32_t* point) {
    // Changed from the console, which read past the slots: the walk slot comes from map objects
    // and the game state, and a slot past the eight holds no map.
    if (slot < 0 || slot >= (int32_t)FIELD_MAP_DATA_SLOTS) {
        if (field_map_slot_rejected != slot) {
            port_log("field: map-data slot %d is not one of the %d: read as 0", slot, (int32_t)FIELD_MAP_DATA_SLOTS);
            field_map_slot_rejected = slot;
        }
        return 0;
    }
    int32_t id = field_map_data[slot];
    if (id == 0) return 0;
    const uint8_t* entry = cdload_module.cdload_get_entry(id);
    if (entry && open_map_data(entry)) return field_map_attribute(point[0], point[1]);
    // A missing or damaged entry leaves nothing open.
    if (entry && field_map_data_rejected != id) {
        port_log("field: map data 0x%X: its sections do not fit the entry: read as 0", (uint32_t)id);
        field_map_data_rejected = id;
    }
    field_map_data_open = {};
    return 0;
}

uint8_t* field_find_type(int32_t type) {
    auto* p = (map_piece*)field_stage_info.map_sprites;
    for (; p && p->margin; p++)
        if (p->type == type) return (uint8_t*)p;
    return nullptr;
}

const uint8_t* field_find_entry(const uint8_t* table, int32_t key) {
    if (!table) return nullptr;
    // A table of known length is scanned only that far: a shorter one is followed by other data.
    int32_t records = MAP_ENTRY_RECORDS;
    for (const field_entry_table& t : field_entry_tables)
        if (t.table == table) records = t.records;
    for (int32_t n = 0; n < records; n++) {
        const uint8_t* r = table + n * MAP_ENTRY_RECORD_BYTES;
        if ((int32_t)le32(r + 4) == key) return r;
    }
    return nullptr;
}

void map_piece_step(map_piece* p) {
    int32_t back = p->counter & MAP_PIECE_BACK;
    int32_t count = p->counter & ~MAP_PIECE_BACK;
    if (count >= PIECE_FRAME_SUBSTEPS) {
        p->counter = (uint16_t)((count - PIECE_FRAME_SUBSTEPS) | back);
        return;
    }
    switch (p->mode) {
    case 1:
        p->frame = p->frame >= p->last ? p->first : (uint8_t)(p->frame + 1);
        break;
    case 2:
        p->palette_row = p->palette_row >= p->last ? p->first : (uint8_t)(p->palette_row + 1);
        break;
    case 3:
        if (!back) {
            if (p->palette_row >= p->last) {
                p->palette_row = (uint8_t)(p->last - 1);
                back = MAP_PIECE_BACK;
            } else {
                p->palette_row++;
            }
        } else if (p->palette_row <= p->first) {
            p->palette_row = (uint8_t)(p->first + 1);
            back = 0;
        } else {
            p->palette_row--;
        }
        break;
    default: return;
    }
    p->counter = (uint16_t)((p->frames_per_step * PIECE_FRAME_SUBSTEPS) | back);
}

task_object* field_map_pieces_new(const uint8_t* map_sprites, int32_t sprites_entry) {
    auto* t = (pieces_task*)task_create(field_pieces_task, sizeof(pieces_task),
                                        PIECES_PLACES * (int32_t)TASK_PLACE_SIZE);
    // The table lives in the stage overlay's data, which the pieces change in place.
    t->pieces = (map_piece*)const_cast<uint8_t*>(map_sprites);
    t->sprites_entry = sprites_entry;
    return &t->task;
}

void field_pieces_task(task_object* task, void*) {
    auto* t = (pieces_task*)task;
    if (task->state == TASK_STATE_END) return;
    if (task->state == TASK_STATE_START) {
        if (table_has_spots(t->pieces)) field_place(task, 0) = field_spots_new();
        task->next_state(task);
    }
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    vram_rect view;
    layer->get_rect(layer, &view);
    for (int32_t n = 0; t->pieces[n].margin; n++) {
        map_piece* p = &t->pieces[n];
        if (!p->visible || !piece_in_view(p, view)) continue;
        map_piece_step(p);
        if (p->depth == 0)
            draw_piece(t, p, layer, p->ot_entry);
        else
            layer->list_insert(layer, draw_sorted_piece, t, p->depth, n);
    }
}

task_object* field_map_loader_new() { return task_create(field_map_loader, sizeof(task_object), 0); }

void field_map_loader(task_object* task, void*) {
    if (task->state == TASK_STATE_END) return;
    if (field_map_loader_step(task) == LOADER_DONE) task->set_state(task, TASK_STATE_END);
}

// The loader's step is its sub-state; step 1 counts its own steps.
int32_t field_map_loader_step(task_object* task) {
    switch (task->substate) {
    case 0:
        if (load_system_images()) task->next_substate(task);
        return 0;
    case 1:
        if (!load_textures(task)) return 0;
        task->set_step(task, 0);
        task->next_substate(task);
        return 0;
    case 2:
        if (field_stage_info.texture_file) cdload_module.cdload_free(field_stage_info.texture_file);
        task->next_substate(task);
        return 0;
    default:
        queue_map_files();
        return LOADER_DONE;
    }
}
