// STPLNMET, the new game set-up: the opening message, the player's name on the keyboard, the
// choice of one of three starting parties, the confirmation with its count, and the backdrop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"

// Describes the records behind the set-up's tasks, together with the place numbers and results
// through which they cooperate. Each record begins with its task_object, so the same address
// serves as the task handed to the task functions and as the record they cast it to. The main
// record finds its dialogs through the place numbers, calls them through function pointers in
// their records and reads their results from the task's substate. The data shared between dialogs,
// such as row and name, is copied or pointed to by the main task before it activates the next one.
enum : int32_t {
    NEW_GAME_LAYER_KEY = 0x1001,
    NEW_GAME_PLACES = 10,
    NEW_GAME_PLACE_MESSAGE = 0,
    NEW_GAME_PLACE_KEYBOARD = 1,
    NEW_GAME_PLACE_PARTY = 2,
    NEW_GAME_PLACE_CONFIRM = 3,
    NEW_GAME_PLACE_SCROLLER = 4,
    NEW_GAME_PLACE_ORNAMENTS = 5,
    NEW_GAME_PLACE_ANIMATION = 6,
    NEW_GAME_PLACE_LABELS = 7, // three
    // Shares the substate field with the dialogs' own working values, which are 0 for the party
    // and 0, 1, 2, 50 and 51 for the confirmation. The two results must stay different from all of
    // these.
    NEW_GAME_CHOSEN = 100,
    NEW_GAME_CANCELLED = 200,
    NEW_GAME_MEMBERS = 3,
    NEW_GAME_NEXT_MAP = 0x02D8,
};

struct new_game_record {
    task_object task;
    int32_t layer_key;
    int32_t depth;
    // Selects the lit label and is added to 12 for the banner's picture, so its order is also that
    // of the pictures.
    int32_t panel; // 0 name, 1 party, 2 confirmation
    window_anim banner;
};
static_assert(offsetof(new_game_record, layer_key) == sizeof(task_object));

struct new_game_message_record {
    task_object task;
    new_game_record* owner;
    int32_t frame; // 0 to 7: the box fades in over 0 to 3, out over 4 to 7
};

struct new_game_party_record {
    task_object task;
    new_game_record* owner;
    int32_t layer_key;
    int32_t depth;
    int32_t icon_frames[NEW_GAME_MEMBERS];
    int32_t icon_clock;
    int32_t row; // 0 to 2
    // The blink is an index from 0 to 5 into the palette cycle, not a palette row itself.
    int32_t cursor_blink, cursor_clock;
    // A flag of 0 shows the dialog and starts its input; any other value hides it.
    void (*activate)(task_object* task, int32_t flag);
};
static_assert(offsetof(new_game_party_record, owner) == sizeof(task_object));

struct new_game_confirm_record {
    task_object task;
    new_game_record* owner;
    int32_t layer_key;
    int32_t depth;
    // Copied from the party dialog before each activation. It is not changed here.
    int32_t row;
    int32_t choice; // 0 yes, 1 no
    int32_t name_blink, name_clock;
    const uint8_t* name; // the keyboard's buffer, two-byte codes
    int32_t icon_frames[NEW_GAME_MEMBERS];
    int32_t icon_clock;
    int32_t count; // 0 to 100
    // Open from the start and animated only when the dialog closes for good.
    window_anim name_panel, members_panel;
    void (*activate)(task_object* task, int32_t flag);
    void (*close)(task_object* task);
};
static_assert(offsetof(new_game_confirm_record, owner) == sizeof(task_object));

struct new_game_scroller_record {
    task_object task;
    int32_t image_x, image_y;
    // Holds the task in its start state until set_picture has been called.
    int32_t loaded;
    int32_t layer_key, slot;
    // One clock for each of the two drifting pictures, as they move at different intervals.
    int32_t clocks[2];
    struct {
        int32_t x, y;
    } positions[2];
    void (*set_picture)(task_object* task, int32_t x, int32_t y);
    void (*set_layer)(task_object* task, int32_t key, int32_t slot);
};

struct new_game_ornaments_record {
    task_object task;
    int32_t frame; // 24 to 35
    int32_t clock;
};

struct new_game_animation_record {
    task_object task;
    int32_t index;
    int32_t clock;
};

// The overlay's shared routines; the screen's own code does not use the slide's two.
struct stplnmet_screen_funcs_record {
    // The order of the fields must match the initialiser of stplnmet_screen_funcs, which fills
    // them by position.
    void (*stplnmet_load_files)();
    int32_t (*stplnmet_files_pending)();
    void (*window_anim_start)(void* anim, int32_t open);
    // Tested for nonzero as the sign that the animation has finished.
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
};
extern stplnmet_screen_funcs_record stplnmet_screen_funcs;

// The progress bar's width at a count of 0 to 100.
int32_t new_game_progress_width(int32_t count);

task_object* stplnmet_entry();
void stplnmet_scene(task_object* task, void* work);
task_object* new_game_new();
void new_game_task(task_object* task, void* work);
void newgame_choose_party(new_game_record* g);
void new_game_labels_update(new_game_record* g, int32_t visible);
void new_game_banner_draw(new_game_record* g);
task_object* new_game_message_new(new_game_record* owner);
void new_game_message_task(task_object* task, void* work);
task_object* new_game_party_new(new_game_record* owner);
void new_game_party_task(task_object* task, void* work);
void new_game_party_activate(task_object* task, int32_t flag);
void new_game_party_show(new_game_party_record* p, int32_t show);
void new_game_party_input(new_game_party_record* p);
void new_game_party_draw(new_game_party_record* p);
task_object* new_game_confirm_new(new_game_record* owner);
void new_game_confirm_task(task_object* task, void* work);
void new_game_confirm_activate(task_object* task, int32_t flag);
void new_game_confirm_close(task_object* task);
void new_game_confirm_show(new_game_confirm_record* c, int32_t show);
void new_game_confirm_input(new_game_confirm_record* c);
void new_game_confirm_draw(new_game_confirm_record* c);
task_object* new_game_scroller_new();
void new_game_scroller_task(task_object* task, void* work);
void new_game_scroller_set_picture(task_object* task, int32_t x, int32_t y);
void new_game_scroller_set_layer(task_object* task, int32_t key, int32_t slot);
task_object* new_game_ornaments_new();
void new_game_ornaments_task(task_object* task, void* work);
task_object* new_game_animation_new();
void new_game_animation_task(task_object* task, void* work);
void stplnmet_load_files();
int32_t stplnmet_files_pending();
