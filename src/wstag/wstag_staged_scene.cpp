// The staged scene of map 0x22D: the scrolling backdrop, the falling object and the debris.
#include "src/wstag/wstag_staged_scene.h"

#include "src/fieldstg/field.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_piece_animators.h"

namespace {

enum : int32_t {
    // The backdrop.
    UPPER_FILE = 1897,
    LOWER_FILE = 1898,
    UPPER_BANK = 0x75E0002,
    LOWER_BANK = 0x75E0004,
    IMAGE_X = 640,
    LOWER_IMAGE_Y = 256,
    UPPER_PALETTE_Y = 240,
    LOWER_PALETTE_Y = 248,
    BACKDROP_OT_ENTRY = 7,
    SCROLL_X = 2048, // 1/256 pixel per frame
    SCROLL_Y = 1024,
    // Taken from the sideways speed each frame: 2048 / 16 brings the backdrop to rest in 128
    // frames.
    GLIDE_STEP = 16,
    WRAP_X = 0x1FFFF,      // past this the picture repeats: 512 pixels across
    WRAP_ACROSS = 0x20000, // and 256 down
    WRAP_DOWN = 0x10000,
    SUBSTATE_GLIDING = 1,
    // The falling object.
    DROP_PIECE_TYPE = 1,
    DROP_X = 150,
    DROP_TOP = 230,
    DROP_FLOOR = 430,
    // One less than DROP_FLOOR in 1/256 pixels: 430 * 256 - 1. The two have to change together.
    DROP_FLOOR_PASSED = 110079, // 1/256 pixel: past it the object stands on the floor
    DROP_GRAVITY = 48,
    // Compared with the speed in 1/256 pixel per frame, so a landing at 2 pixels per frame or
    // slower is silent.
    DROP_LOUD_LANDING = 512,
    DROP_DAMPING = 6,
    DROP_STILL_IMAGE = 50,
    DROP_SOUND_EVERY = 32, // frames
    // The debris.
    DEBRIS_TEXTURE_X = 320,
    DEBRIS_TEXTURE_Y = 256,
    DEBRIS_OT_ENTRY = 4,
    DEBRIS_PALETTE_Y = 496,
    DEBRIS_BOUNCE_SPEEDUP = 3,
};

constexpr uint32_t GLIDE_SOUND = 0x340003;
constexpr uint32_t LANDING_SOUND = 0x8004474A;
constexpr uint32_t MODE_2_SOUND = 0x800442C1;
constexpr uint32_t MODE_3_SOUND = 0x80044648; // also image 53 of mode 2
constexpr uint32_t IMAGE_59_SOUND = 0x340001;
constexpr uint32_t IMAGE_2_SOUND = 0x340002;
constexpr uint32_t KNOCK_SOUND = 0x40012; // mode 4's later sounds and a debris bounce

// --- the backdrop ---

void backdrop_upload(int32_t image_y, int32_t palette_y, int32_t file) {
    // Both positions are set before the upload, which places the picture and its palette by them.
    tim_set_image_pos(IMAGE_X, image_y);
    tim_set_palette_pos(0, palette_y);
    tim_upload_file(cdload_module.cdload_load_file(file));
}

// Each picture is drawn twice, the second copy 512 pixels left and 256 down. That is the same
// offset as the wrap in backdrop_frame, so after a wrap the first copy lands where the second one
// was and no jump shows.
void backdrop_draw(const wstag415_scroll_task* b) {
    // The shift rounds down for negative values too, which matters because y runs below zero:
    // -1024 gives -4.
    const int32_t x = b->x >> 8, y = b->y >> 8;
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_bind_layer(FIELD_LAYER_MAP, BACKDROP_OT_ENTRY);
    sprite_set_texture(IMAGE_X, 0);
    sprite_set_palette8(0, UPPER_PALETTE_Y);
    const uint8_t* upper = cdload_module.cdload_get_entry(UPPER_BANK);
    sprite_draw(upper, 0, x, y + 256);
    sprite_draw(upper, 0, x - 512, y + 512);
    sprite_set_texture(IMAGE_X, LOWER_IMAGE_Y);
    sprite_set_palette8(0, LOWER_PALETTE_Y);
    const uint8_t* lower = cdload_module.cdload_get_entry(LOWER_BANK);
    sprite_draw(lower, 0, x + 256, y + 256);
    sprite_draw(lower, 0, x - 256, y + 512);
    // The current sprite object is a local one until here. Without putting the previous one back,
    // later sprite calls would use an object that no longer exists.
    sprite_make_current(previous);
}

void backdrop_frame(wstag415_scroll_task* b) {
    // Sub-state 0 sets full speed again on each frame, so the slowing below can work only once the
    // sub-state has changed.
    if (b->task.substate == 0) {
        b->speed_x = SCROLL_X;
        b->speed_y = SCROLL_Y;
    } else if (b->speed_x != 0) {
        // The speed equals SCROLL_X just on the first frame of the glide, before the next line
        // lowers it, so the sound plays once. A backdrop that starts at rest has speed 0 and skips
        // this branch.
        if (b->speed_x == SCROLL_X) sound_module.sound_play(GLIDE_SOUND);
        b->speed_x -= GLIDE_STEP;
        if (b->speed_x < 0) b->speed_x = 0;
        // Keeping y at half of x holds the direction while slowing: 2032 across goes with 1016 up.
        b->speed_y = b->speed_x / 2;
    }
    b->x += b->speed_x;
    b->y -= b->speed_y;
    // From (0, 0) at full speed, x reaches 0x20000 after 64 frames and y is then -0x10000, so the
    // wrap brings both back to 0. One subtraction is enough, as a frame adds at most 2048.
    if (b->x > WRAP_X) {
        b->x -= WRAP_ACROSS;
        b->y += WRAP_DOWN;
    }
    backdrop_draw(b);
}

// --- the falling object ---

const frame_list_entry* drop_list(int32_t mode) { return wstag_list_of(WSTAG_LIST_DROP + mode - 2); }

// The falling object at rest at its top, as it starts (kind 0) and as command 817 puts it.
void drop_at_top(wstag415_drop_actor* d) {
    // Sets the fine position and speed but not pixel_x and pixel_y, which drop_fall derives from
    // them.
    d->x = DROP_X * 256;
    d->y = DROP_TOP * 256;
    d->speed_x = 0;
    d->speed_y = 0;
}

void drop_start(wstag415_drop_actor* d) {
    d->mode = 0;
    d->task.substate = 0;
    // Kind 1 starts on the floor, with its pixel position filled in at once because mode 0 does
    // not compute it.
    if (d->task.kind == 1) {
        d->x = DROP_X * 256;
        d->y = DROP_FLOOR * 256;
        d->pixel_x = DROP_X;
        d->pixel_y = DROP_FLOOR;
    } else {
        drop_at_top(d);
    }
    map_piece* first = nullptr;
    // The callback sees the pieces of this type one after another and keeps the first.
    wstag_pieces_of_type(DROP_PIECE_TYPE, [&](map_piece* p) {
        if (!first) first = p;
    });
    d->piece = first;
    // The object is left undrawn rather than written through a missing piece.
    if (!first) wstag_log_missing_pieces(&d->task, "falling object", 0, 1);
    else {
        first->x = (int16_t)d->pixel_x;
        first->y = (int16_t)d->pixel_y;
    }
    d->task.next_state(&d->task);
}

void drop_fall(wstag415_drop_actor* d) {
    // Gravity grows with the ticks of the frame, while the position moves by the speed once per
    // call.
    d->speed_y += DROP_GRAVITY * gfx_module.gfx_frame_ticks();
    d->x += d->speed_x;
    d->y += d->speed_y;
    // With one tick per frame, a fall from 230 crosses the floor on frame 46 at speed 2208. It
    // plays the sound and bounces at -368. The next landing comes at 352, below the loud limit, so
    // it is silent.
    if (d->y > DROP_FLOOR_PASSED) {
        // Puts the object exactly on pixel 430. At rest gravity pushes it past the limit again
        // each frame, and this line brings it back.
        d->y = DROP_FLOOR_PASSED + 1;
        if (d->speed_y > DROP_LOUD_LANDING) sound_module.sound_play(LANDING_SOUND);
        d->speed_y = -(d->speed_y / DROP_DAMPING);
    }
    d->pixel_x = d->x / 256;
    d->pixel_y = d->y / 256;
}

// Plays the sound when the image shows with the sound counter at `count`, and counts on.
bool sound_at(wstag415_drop_actor* d, int32_t count, int32_t image, int32_t wanted, uint32_t sound) {
    // The counter makes the sounds of a mode play in order and once each: an image held for
    // several frames no longer matches after the first.
    if (d->task.substate != count || image != wanted) return false;
    sound_module.sound_play(sound);
    d->task.substate = count + 1;
    return true;
}

void drop_animate(wstag415_drop_actor* d) {
    const frame_list_entry* list = drop_list(d->mode);
    if (!list) return; // a list the overlay's data lacks keeps the image
    d->image = frame_list_step(&d->stepper, list);
    if (d->mode == 2) {
        // The sound for image 59 waits for counter 1, so it plays only after the one for image 53
        // has.
        if (!sound_at(d, 0, d->image, 53, MODE_3_SOUND)) sound_at(d, 1, d->image, 59, IMAGE_59_SOUND);
    } else if (d->mode == 4) {
        if (sound_at(d, 0, d->image, 2, IMAGE_2_SOUND) || sound_at(d, 1, d->image, 32, KNOCK_SOUND)) return;
        if (sound_at(d, 2, d->image, 42, KNOCK_SOUND)) {
            // The step starts from 0 at the third sound. Two more knocks follow, 32 and 64 frames
            // later, and then the sub-state is 5 and the counting stops.
            d->task.step = 0;
        } else if (d->task.substate == 3 || d->task.substate == 4) {
            if (++d->task.step % DROP_SOUND_EVERY == 0) {
                sound_module.sound_play(KNOCK_SOUND);
                d->task.substate++;
            }
        }
    }
}

// Modes 2 to 4 change just the image; the object stays at the pixel position it had when the mode
// was selected.
void drop_frame(wstag415_drop_actor* d) {
    switch (d->mode) {
    case 0: d->image = DROP_STILL_IMAGE; break;
    case 1:
        d->image = DROP_STILL_IMAGE;
        drop_fall(d);
        break;
    case 2:
    case 3:
    case 4: drop_animate(d); break;
    default: break;
    }
    // Without a piece the mode still runs, so its movement and sounds go on and just the drawing
    // is dropped.
    if (!d->piece) return;
    d->piece->visible = 1;
    // The piece holds the image in one byte, so image numbers have to stay within 0 to 255.
    d->piece->frame = (uint8_t)d->image;
    d->piece->x = (int16_t)d->pixel_x;
    d->piece->y = (int16_t)d->pixel_y;
}

// Modes 2, 3 and 4 use the lists WSTAG_LIST_DROP, + 1 and + 2. If the list is missing, the mode
// still changes but the stepper is left alone, and drop_animate then keeps the last image.
void drop_select(wstag415_drop_actor* d, int32_t mode) {
    d->mode = (int16_t)mode;
    if (const frame_list_entry* list = drop_list(mode)) frame_list_reset(&d->stepper, list);
}

// --- the debris ---

const wstag_debris_kind* debris_kind(const task_object* task) {
    const wstag_tables& t = *wstag_current()->data;
    if (!wstag_table_present(WSTAG_TABLE_DEBRIS_KINDS, t.debris_kinds, "debris kind table")) return nullptr;
    // The kind comes from an object id, so it is checked against the table's own count; outside it
    // the result is null and the task ends itself.
    return task->kind >= 0 && task->kind < t.debris_kind_count ? &t.debris_kinds[task->kind] : nullptr;
}

// The callback that debris_frame puts in the layer's list. The object it is given is the debris
// task itself, from which it reads the image and pixel position.
void debris_draw(void* object, gfx_layer* layer, int32_t) {
    auto* d = (wstag415_debris_task*)object;
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_set_texture(DEBRIS_TEXTURE_X, DEBRIS_TEXTURE_Y);
    sprite_bind_layer_object(layer, DEBRIS_OT_ENTRY);
    sprite_set_palette_row(0);
    sprite_set_palette8(0, DEBRIS_PALETTE_Y);
    sprite_draw(cdload_module.cdload_get_entry(field_stage_info.sprites_entry), d->image, d->pixel_x, d->pixel_y);
    sprite_make_current(previous);
}

void debris_start(wstag415_debris_task* d, const wstag_debris_kind& k) {
    d->x = k.start_x * 256;
    d->y = k.start_y * 256;
    // The piece sets off level: the table gives the sideways speed, and gravity alone builds the
    // downward one.
    d->speed_x = k.speed;
    d->speed_y = 0;
    d->bounced = 0;
    // The stepper is left as the record was made (zeroed): the first step moves on to the
    // list's second entry.
    d->task.next_state(&d->task);
}

void debris_frame(wstag415_debris_task* d, const wstag_debris_kind& k) {
    // A kind without a list keeps its image. Image 0 is not drawn below.
    if (k.list) d->image = frame_list_step(&d->stepper, k.list);
    d->speed_y += k.gravity * gfx_module.gfx_frame_ticks();
    d->x += d->speed_x;
    d->y += d->speed_y;
    // Division rounds toward zero, unlike the shift used for the backdrop: -300 gives -1, not -2.
    d->pixel_x = d->x / 256;
    d->pixel_y = d->y / 256;
    // A divisor of 0 marks a kind that does not bounce, which also keeps it out of the division
    // below.
    if (k.divisor && !d->bounced && d->pixel_y >= k.floor_y) {
        d->y = k.floor_y * 256;
        d->pixel_y = k.floor_y;
        // With divisor 3, a fall at 900 turns into a rise at 300. The sideways speed is set from
        // the table value, so 200 becomes 600.
        d->speed_y = -(d->speed_y / k.divisor);
        d->speed_x = DEBRIS_BOUNCE_SPEEDUP * k.speed;
        // Allows a single bounce. On the next way down the piece passes floor_y and falls on until
        // the check at the end of this function ends it.
        d->bounced = 1;
        sound_module.sound_play(KNOCK_SOUND);
    }
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    // A missing layer skips just the drawing; the piece has already moved and can still reach its
    // end.
    if (d->image && layer) layer->list_insert(layer, debris_draw, d, d->pixel_y, 0);
    if (d->pixel_y > WSTAG415_DEBRIS_GONE_BELOW) d->task.set_state(&d->task, TASK_STATE_END);
}

} // namespace

void wstag415_scroll_task_main(task_object* task, void*) {
    auto* b = (wstag415_scroll_task*)task;
    switch (task->state) {
    case TASK_STATE_START: {
        // The uploads go through a local object, so the previous one is put back before this block
        // ends.
        tim_object* previous = tim_module;
        tim_object tim;
        tim_init(&tim);
        backdrop_upload(0, UPPER_PALETTE_Y, UPPER_FILE);
        backdrop_upload(LOWER_IMAGE_Y, LOWER_PALETTE_Y, LOWER_FILE);
        tim_make_current(previous);
        task->next_state(task);
        // A later visit's backdrop stands still.
        if (task->kind != 0) task->next_substate(task);
        break;
    }
    case 1: backdrop_frame(b); break;
    default: break;
    }
}

void wstag415_drop_actor_main(task_object* task, void*) {
    auto* d = (wstag415_drop_actor*)task;
    switch (task->state) {
    case TASK_STATE_START: drop_start(d); break;
    case 1: drop_frame(d); break;
    default: break;
    }
}

void wstag415_debris_task_main(task_object* task, void*) {
    auto* d = (wstag415_debris_task*)task;
    // Checked before the table lookup, so a piece that has ended does not ask for its kind again.
    if (task->state == TASK_STATE_END) return;
    // The kind is looked up on each call and not kept in the task, so the table has to stay in
    // place while debris is flying.
    const wstag_debris_kind* k = debris_kind(task);
    // A kind the overlay's data lacks has nowhere to fly: the piece ends.
    if (!k) {
        task->set_state(task, TASK_STATE_END);
        return;
    }
    switch (task->state) {
    case TASK_STATE_START: debris_start(d, *k); break;
    case 1: debris_frame(d, *k); break;
    default: break;
    }
}

task_object* wstag415_backdrop_new(int32_t kind) {
    task_object* task = task_create_registered(wstag415_scroll_task_main, WSTAG415_BACKDROP_BYTES, 0,
                                               WSTAG415_BACKDROP_OBJECT);
    // The task's start state reads the kind to choose between scrolling and standing still, so it
    // is set here, right after creation.
    task->kind = kind;
    return task;
}

void wstag415_backdrop_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG415_BACKDROP_STOP) return;
    // Sending the command again sets the same sub-state and does not restart the glide, as the
    // speed is left alone.
    task->set_substate(task, SUBSTATE_GLIDING);
}

task_object* wstag415_drop_new(int32_t kind) {
    task_object* task = task_create_registered(wstag415_drop_actor_main, WSTAG415_DROP_BYTES, 0, WSTAG415_DROP_OBJECT);
    task->kind = kind;
    return task;
}

// The id is ignored: an object made through this constructor is of kind 0 and starts at the top.
task_object* wstag415_drop_construct(int32_t) { return wstag415_drop_new(0); }

void wstag415_drop_command(task_object* task, int32_t a, int32_t) {
    if (!task) return;
    auto* d = (wstag415_drop_actor*)task;
    switch (a) {
    case WSTAG415_DROP_FALL:
        // Resets position and speed first, so the command restarts the fall from the top even if
        // the object is already falling or lying on the floor.
        drop_at_top(d);
        d->mode = 1;
        break;
    case WSTAG415_DROP_MODE_2:
        sound_module.sound_play(MODE_2_SOUND);
        // The sub-state counts the sounds played, so it goes back to 0 to let the sounds of this
        // mode play from the first.
        task->substate = 0;
        drop_select(d, 2);
        break;
    // Mode 3 has no sounds tied to images, so its one sound is played here and the counter is left
    // as it is.
    case WSTAG415_DROP_MODE_3:
        sound_module.sound_play(MODE_3_SOUND);
        drop_select(d, 3);
        break;
    case WSTAG415_DROP_MODE_4:
        task->substate = 0;
        drop_select(d, 4);
        break;
    default: break;
    }
}

task_object* wstag415_debris_new(int32_t id) {
    task_object* task = task_create_registered(wstag415_debris_task_main, WSTAG415_DEBRIS_BYTES, 0, id);
    // Object 820 gives kind 4. The id is not checked here; a kind outside the table makes the task
    // end on its first run.
    task->kind = id - WSTAG415_DEBRIS_FIRST;
    return task;
}
